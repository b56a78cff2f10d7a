// Stream helpers the image codecs share: exact reads, little-endian fields written into byte buffers, the
// 24-bit and 1-bit pictures a writer works from, a writer that turns a short write into the progress
// record's abort flag with the codec's reason, and the message a caught failure carries.
#pragma once

#include "imaging/core/pxdefs.h"
#include "imaging/core/pxutils.h"
#include "platform/rtl/classes.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <vector>

namespace Pxcodecio {

// Reads Count bytes at the stream's position; false when fewer were there.
inline bool ReadExact(TStream* Stream, void* Buffer, int64_t Count) {
    auto* p = static_cast<uint8_t*>(Buffer);
    while (Count > 0) {
        const int32_t n = Stream->Read(p, int32_t(std::min<int64_t>(Count, int64_t(1) << 30)));
        if (n <= 0) return false;
        p += n;
        Count -= n;
    }
    return true;
}

// Little-endian fields written into byte buffers. Fields are read through the bounds-checked reader
// (platform/rtl/bytereader.h), never from raw buffers.
inline void Set16(uint8_t* P, uint32_t V) {
    P[0] = uint8_t(V);
    P[1] = uint8_t(V >> 8);
}
inline void Set32(uint8_t* P, uint32_t V) {
    Set16(P, V);
    Set16(P + 2, V >> 16);
}

// A device-independent bitmap header's resolution (pixels per metre) in dots per inch; System when the
// header states none or less than half a dot per inch.
inline int32_t PpmToDpi(int32_t Ppm, int32_t System) {
    const int64_t dpi = Ppm > 0 ? System::Round(double(Ppm) * 2.54 / 100.0) : 0;
    return dpi > 0 ? int32_t(dpi) : System;
}
// Dots per inch as pixels per metre for such a header (0 when none is known).
inline int32_t DpiToPpm(int32_t Dpi) {
    return Dpi > 0 ? int32_t(System::Round(double(Dpi) / 2.54 * 100.0)) : 0;
}

// A 24-bit picture of the bitmap for a writer: the bitmap itself, or Copy converted from its format.
inline TPxBitmap* Rgb24(TPxBitmap* Bitmap, TPxBitmap& Copy) {
    if (Bitmap->GetPixelFormat() == px24RGB) return Bitmap;
    Copy.Assign(Bitmap);
    Copy.SetPixelFormat(px24RGB);
    return &Copy;
}

// A 1-bit copy of a picture for a format that stores 1-bit pixels: a picture of exactly two colours
// keeps them apart (the darker one black) and, when Colours is given, puts them there, the darker first;
// any other is reduced by the bitmap's dither method and leaves Colours as it was.
std::unique_ptr<TPxBitmap> ToOneBit(TPxBitmap& Src, std::array<TRGB, 2>* Colours = nullptr);

// Writes through a stream until a write comes up short; from then on nothing more is written and the
// abort flag is set with Why.
class TCodecWriter {
public:
    TCodecWriter(TStream* Stream, TProgressRec& Progress, const char* Why)
        : FStream(Stream), FProgress(Progress), FWhy(Why) {}

    bool Failed() const { return FFailed; }
    void Put(const void* Buffer, size_t Count) {
        if (FFailed || Count == 0) return;
        const auto* p = static_cast<const uint8_t*>(Buffer);
        while (Count > 0) {
            const int32_t n = FStream->Write(p, int32_t(std::min<size_t>(Count, size_t(1) << 30)));
            if (n <= 0) {
                FFailed = true;
                FProgress.SetAborting(FWhy);
                return;
            }
            p += n;
            Count -= size_t(n);
        }
    }
    void Put(const std::vector<uint8_t>& Bytes) { Put(Bytes.data(), Bytes.size()); }

private:
    TStream* FStream;
    TProgressRec& FProgress;
    const char* FWhy;
    bool FFailed = false;
};

// Writes a picture's rows from the top: Row(y, bytes) appends the file bytes of bitmap row y to an empty
// vector, which then goes out through Out. One progress step per row; stops at the abort flag or at a
// failed write.
template <typename TRowFn>
void PutRowsFromTop(TCodecWriter& Out, TProgressRec& Progress, int32_t Height, TRowFn&& Row) {
    std::vector<uint8_t> bytes;
    Progress.Begin(100.0 / Height);
    for (int32_t y = 0; y < Height && !Out.Failed(); ++y) {
        if (Progress.IsAborting()) return;
        bytes.clear();
        Row(y, bytes);
        Out.Put(bytes);
        Progress.Step();
    }
}

// The message a failure carries (a library exception's, a standard exception's what()), Unknown for
// anything else.
AnsiString MessageOf(const std::exception_ptr& Failure, const char* Unknown = "Unknown exception");

} // namespace Pxcodecio
