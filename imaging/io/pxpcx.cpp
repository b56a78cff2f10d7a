// The PCX codec.
#include "imaging/io/pxpcx.h"

#include "imaging/core/neurquant.h"
#include "imaging/io/pxcodecio.h"
#include "platform/rtl/bytereader.h"
#include "platform/rtl/sysutils.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <vector>

namespace Pxpcx {

namespace {

using namespace Pxcodecio;

constexpr uint8_t Manufacturer = 10;
// The byte before the trailing palette of 8-bit images.
constexpr uint8_t PaletteMarker = 12;
// A run-length count byte has its two top bits set; its low six bits are the count.
constexpr uint8_t RunFlag = 0xC0;
constexpr uint32_t MaxRun = 63;
// The decoded bytes of a whole image (every plane line of every row) a read accepts.
constexpr uint64_t MaxImageBytes = uint64_t(1) << 30;

// Offsets in the header.
enum : int32_t {
    HdVersion = 1,
    HdEncoding = 2,
    HdBits = 3,
    HdBounds = 4,
    HdDpi = 12,
    HdPalette = 16,
    HdPlanes = 65,
    HdBytesPerLine = 66,
    HdPaletteInfo = 68
};

// The pixel layouts the codec reads, by planes and bits per plane.
enum TLayout : uint8_t { lyNone, lyMono, lyNibbles, lyIndexed, lyPlanar16, lyRgb };

TLayout LayoutOf(uint8_t Planes, uint8_t Bits) {
    if (Planes == 1) return Bits == 1 ? lyMono : Bits == 4 ? lyNibbles : Bits == 8 ? lyIndexed : lyNone;
    if (Planes == 3 && Bits == 8) return lyRgb;
    if (Planes == 4 && Bits == 1) return lyPlanar16;
    return lyNone;
}

struct THeader {
    uint8_t Version = 0;
    uint8_t Encoding = 0;
    uint8_t Bits = 0;
    uint8_t Planes = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    uint16_t DpiX = 0;
    uint16_t DpiY = 0;
    uint16_t BytesPerLine = 0;
    TLayout Layout = lyNone;
};

// The bytes one plane line needs for Width pixels.
int64_t LineNeeds(TLayout Layout, int64_t Width) {
    switch (Layout) {
    case lyMono:
    case lyPlanar16:
        return (Width + 7) / 8;
    case lyNibbles:
        return (Width + 1) / 2;
    default:
        return Width;
    }
}

// The header's fields, or the reason it is refused.
const char* ParseHeader(TByteReader In, THeader& H) {
    if (In.ReadU8() != Manufacturer) return "not a PCX file";
    H.Version = In.ReadU8();
    H.Encoding = In.ReadU8();
    H.Bits = In.ReadU8();
    In.Seek(HdPlanes);
    H.Planes = In.ReadU8();
    if (H.Encoding > 1) return "unknown encoding";
    H.Layout = LayoutOf(H.Planes, H.Bits);
    if (H.Layout == lyNone) return "unsupported layout of planes and bits";
    In.Seek(HdBounds);
    const int32_t xmin = In.ReadU16LE(), ymin = In.ReadU16LE();
    const int32_t xmax = In.ReadU16LE(), ymax = In.ReadU16LE();
    if (xmax < xmin || ymax < ymin) return "the image bounds are reversed";
    H.Width = xmax - xmin + 1;
    H.Height = ymax - ymin + 1;
    if (H.Width > MaxSide || H.Height > MaxSide || uint64_t(H.Width) * uint64_t(H.Height) > MaxPixels)
        return "the image is too large";
    H.DpiX = In.ReadU16LE();
    H.DpiY = In.ReadU16LE();
    In.Seek(HdBytesPerLine);
    H.BytesPerLine = In.ReadU16LE();
    if (H.BytesPerLine < LineNeeds(H.Layout, H.Width)) return "the lines are too short for the width";
    return nullptr;
}

// Count palette entries stored red, green, blue.
void TakePalette(TByteReader In, int32_t Count, TRGB* Into) {
    for (int32_t i = 0; i < Count; ++i) {
        Into[i].r = In.ReadU8();
        Into[i].g = In.ReadU8();
        Into[i].b = In.ReadU8();
    }
}

struct TRead {
    TRead(TStream* S, TIOParamsVals& P, TProgressRec& Pr) : Stream(S), Params(P), Progress(Pr) {}
    TStream* Stream;
    TIOParamsVals& Params;
    TProgressRec& Progress;
    int64_t Start = 0;
    int64_t Size = 0;
    THeader H;
    std::array<TRGB, 16> Palette16{};
    std::array<TRGB, 256> Palette256{};

    bool Fail(const AnsiString& Why) {
        Progress.SetAborting("PCX: " + Why);
        return false;
    }
};

// The header and the palettes, or the reason they are refused.
bool ReadHeaderAndPalettes(TRead& R) {
    uint8_t b[HeaderSize];
    if (R.Size < HeaderSize || !ReadExact(R.Stream, b, HeaderSize)) return R.Fail("the file is too short");
    const TByteReader header(b, sizeof b);
    if (const char* refused = ParseHeader(header, R.H)) return R.Fail(refused);
    TByteReader palette = header;
    palette.Seek(HdPalette);
    TakePalette(palette, 16, R.Palette16.data());
    if (R.H.Layout == lyIndexed) {
        // The palette takes the last bytes; a file too short to hold it after the header is damaged.
        if (R.Size < HeaderSize + PaletteBytes) return R.Fail("the file is too short for its palette");
        uint8_t p[PaletteBytes];
        R.Stream->SetPosition(R.Start + R.Size - PaletteBytes);
        if (!ReadExact(R.Stream, p, PaletteBytes)) return R.Fail("the file is too short for its palette");
        TakePalette(TByteReader(p, sizeof p), 256, R.Palette256.data());
        R.Stream->SetPosition(R.Start + HeaderSize);
    }
    return true;
}

// The image against the data there: a file cut short still shows what it has, but a few bytes never
// allocate a large picture (a two-byte run gives at most 63 bytes).
bool CheckSize(TRead& R) {
    const THeader& h = R.H;
    const uint64_t there = uint64_t(R.Size - HeaderSize);
    const uint64_t need = uint64_t(h.BytesPerLine) * h.Planes * uint64_t(h.Height);
    if (need > MaxImageBytes) return R.Fail("the image is too large");
    if (h.Encoding == 1 ? need > (there + 1) / 2 * MaxRun : there * 2 < need)
        return R.Fail("the file is much shorter than its image");
    return true;
}

void FillParams(const TRead& R) {
    const THeader& h = R.H;
    TIOParamsVals& p = R.Params;
    p.BitsPerSample = h.Bits;
    p.SamplesPerPixel = h.Planes;
    p.Width = h.Width;
    p.Height = h.Height;
    p.PCX_Version = h.Version;
    p.DpiX = h.DpiX;
    p.DpiY = h.DpiY;
    if (h.DpiX == 0 || h.DpiY == 0) {
        p.DpiX = Pximageio::gSystemDPIX;
        p.DpiY = Pximageio::gSystemDPIY;
    }
    p.ColorMap.clear();
    switch (h.Layout) {
    case lyIndexed:
        p.ColorMap.assign(R.Palette256.begin(), R.Palette256.end());
        break;
    case lyPlanar16:
        p.ColorMap.assign(R.Palette16.begin(), R.Palette16.end());
        p.BitsPerSample = 4;
        p.SamplesPerPixel = 1;
        break;
    case lyMono:
    case lyNibbles:
        p.ColorMap.assign(R.Palette16.begin(), R.Palette16.begin() + (1 << h.Bits));
        break;
    default:
        break;
    }
}

// Plane lines out of the image data. A run that passes the end of a line is cut there and the rest
// continues the next line (the next plane or row), however many lines it covers.
class TLineDecoder {
public:
    TLineDecoder(TByteReader& In, bool Rle) : FIn(In), FRle(Rle) {}

    // Fills Line with its Count bytes; the reason when the data does not hold them.
    const char* Line(uint8_t* Line, size_t Count) {
        if (!FRle) {
            if (!FIn.CanRead(Count)) return "the file ends before the last row";
            FIn.Read(Line, Count);
            return nullptr;
        }
        size_t n = 0;
        while (n < Count) {
            if (FCarry > 0) {
                const size_t k = std::min<size_t>(FCarry, Count - n);
                std::memset(Line + n, FValue, k);
                FCarry -= uint32_t(k);
                n += k;
                continue;
            }
            if (FIn.AtEnd()) return "the file ends before the last row";
            const uint8_t b = FIn.ReadU8();
            if ((b & RunFlag) != RunFlag) {
                Line[n++] = b;
                continue;
            }
            if ((b & MaxRun) == 0) return "a run of length 0";
            if (FIn.AtEnd()) return "the file ends before the last row";
            FCarry = b & MaxRun;
            FValue = FIn.ReadU8();
        }
        return nullptr;
    }

private:
    TByteReader& FIn;
    bool FRle;
    uint32_t FCarry = 0;
    uint8_t FValue = 0;
};

// One decoded row (the plane lines one after the other) into bitmap row D.
void PutRow(const TRead& R, const uint8_t* Lines, uint8_t* D) {
    const THeader& h = R.H;
    const size_t bpl = h.BytesPerLine;
    const int32_t w = h.Width;
    auto* px = reinterpret_cast<TRGB*>(D);
    switch (h.Layout) {
    case lyMono:
        std::memcpy(D, Lines, size_t(LineNeeds(lyMono, w)));
        break;
    case lyNibbles:
        for (int32_t x = 0; x < w; ++x)
            px[x] = R.Palette16[(x & 1) == 0 ? Lines[x >> 1] >> 4 : Lines[x >> 1] & 15];
        break;
    case lyIndexed:
        for (int32_t x = 0; x < w; ++x)
            px[x] = R.Palette256[Lines[x]];
        break;
    case lyRgb:
        for (int32_t x = 0; x < w; ++x)
            px[x] = TRGB{Lines[2 * bpl + size_t(x)], Lines[bpl + size_t(x)], Lines[x]};
        break;
    case lyPlanar16:
        for (int32_t x = 0; x < w; ++x) {
            int32_t index = 0;
            for (size_t k = 0; k < 4; ++k)
                if ((Lines[k * bpl + size_t(x >> 3)] & (0x80 >> (x & 7))) != 0) index |= 1 << k;
            px[x] = R.Palette16[size_t(index)];
        }
        break;
    case lyNone:
        break;
    }
}

// Decodes the image into the bitmap.
void ReadPixels(TRead& R, TPxBitmap* Bitmap) {
    const THeader& h = R.H;
    const uint64_t there = uint64_t(R.Size - HeaderSize);
    const uint64_t rowBytes = uint64_t(h.BytesPerLine) * h.Planes;
    const uint64_t need = rowBytes * uint64_t(h.Height);
    const bool rle = h.Encoding == 1;
    // No line takes more than two bytes of code per byte: the data beyond that is never looked at.
    std::vector<uint8_t> data(size_t(std::min(there, rle ? 2 * need : need)));
    if (!ReadExact(R.Stream, data.data(), int64_t(data.size()))) {
        R.Fail("the file could not be read");
        return;
    }
    Bitmap->Allocate(h.Width, h.Height, h.Layout == lyMono ? px1g : px24RGB);
    if (Bitmap->GetWidth() != h.Width || Bitmap->GetHeight() != h.Height) {
        R.Fail("the image could not be allocated");
        return;
    }
    TByteReader in(data);
    TLineDecoder decoder(in, rle);
    std::vector<uint8_t> lines(static_cast<size_t>(rowBytes));
    R.Progress.Begin(100.0 / h.Height);
    for (int32_t y = 0; y < h.Height; ++y) {
        if (R.Progress.IsAborting()) return;
        for (size_t k = 0; k < h.Planes; ++k)
            if (const char* why = decoder.Line(lines.data() + k * h.BytesPerLine, h.BytesPerLine)) {
                R.Fail(why);
                return;
            }
        PutRow(R, lines.data(), static_cast<uint8_t*>(Bitmap->GetScanLine(y)));
        R.Progress.Step();
    }
}

// ---------------------------------------------------------------------------------------------------
// Writing

// The depth written for a requested one: the next the format stores.
int32_t ModeFor(const TIOParamsVals& Params) {
    if (Params.BitsPerSample == 1) return 1;
    // Parameters taken from another file may hold any 16-bit counts: the product needs 64 bits.
    const int64_t mode = int64_t(Params.BitsPerSample) * Params.SamplesPerPixel;
    return mode <= 4 ? 4 : mode <= 8 ? 8 : 24;
}

// Appends one plane line of Count samples, Stride bytes apart, padded to the even BytesPerLine: as
// runs of up to 63 equal values (a lone value of 192 or more as a run of 1 as it must be) and literals,
// or raw.
void EncodeLine(const uint8_t* Samples, int32_t Count, size_t Stride, int32_t BytesPerLine, bool Rle,
                std::vector<uint8_t>& Out) {
    if (!Rle) {
        for (int32_t i = 0; i < Count; ++i)
            Out.push_back(Samples[size_t(i) * Stride]);
        Out.insert(Out.end(), size_t(BytesPerLine - Count), 0);
        return;
    }
    for (int32_t i = 0; i < Count;) {
        const uint8_t v = Samples[size_t(i) * Stride];
        int32_t run = 1;
        while (i + run < Count && run < int32_t(MaxRun) && Samples[size_t(i + run) * Stride] == v)
            ++run;
        if (run > 1 || (v & RunFlag) == RunFlag) Out.push_back(uint8_t(RunFlag | run));
        Out.push_back(v);
        i += run;
    }
    if (Count < BytesPerLine) Out.push_back(0);
}

struct TWrite {
    TIOParamsVals& Params;
    TProgressRec& Progress;
    TCodecWriter Out;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Mode = 24;
    bool Rle = true;
    int32_t BytesPerLine = 0;
};

std::array<uint8_t, HeaderSize> MakeHeader(const TWrite& W, const TRGB* Palette, int32_t Colours) {
    std::array<uint8_t, HeaderSize> h{};
    h[0] = Manufacturer;
    h[HdVersion] = uint8_t(W.Params.PCX_Version);
    h[HdEncoding] = W.Rle ? 1 : 0;
    h[HdBits] = W.Mode == 1 ? 1 : W.Mode == 4 ? 4 : 8;
    Set16(h.data() + HdBounds + 4, uint32_t(W.Width - 1));
    Set16(h.data() + HdBounds + 6, uint32_t(W.Height - 1));
    Set16(h.data() + HdDpi, uint32_t(std::clamp(W.Params.DpiX, 0, 65535)));
    Set16(h.data() + HdDpi + 2, uint32_t(std::clamp(W.Params.DpiY, 0, 65535)));
    for (int32_t i = 0; i < Colours; ++i) {
        h[size_t(HdPalette + 3 * i)] = Palette[i].r;
        h[size_t(HdPalette + 3 * i + 1)] = Palette[i].g;
        h[size_t(HdPalette + 3 * i + 2)] = Palette[i].b;
    }
    h[HdPlanes] = W.Mode == 24 ? 3 : 1;
    Set16(h.data() + HdBytesPerLine, uint32_t(W.BytesPerLine));
    Set16(h.data() + HdPaletteInfo, W.Mode == 24 ? 0 : 1);
    return h;
}

// The rows from the top; Row(y, bytes) appends the coded plane lines of bitmap row y.
template <typename TRowFn> void PutRows(TWrite& W, TRowFn&& Row) {
    PutRowsFromTop(W.Out, W.Progress, W.Height, Row);
}

void WriteOneBit(TWrite& W, TPxBitmap* Bitmap) {
    // A 1-bit bitmap is black and white; another one keeps its two colours, the darker as 0, or is
    // reduced to black and white when it has more.
    std::array<TRGB, 2> palette = {TRGB{0, 0, 0}, TRGB{255, 255, 255}};
    std::unique_ptr<TPxBitmap> copy;
    TPxBitmap* src = Bitmap;
    if (Bitmap->GetPixelFormat() != px1g) {
        copy = ToOneBit(*Bitmap, &palette);
        src = copy.get();
    }
    const auto h = MakeHeader(W, palette.data(), 2);
    W.Out.Put(h.data(), h.size());
    const int32_t bytes = (W.Width + 7) / 8;
    // The bits past the last pixel are written clear.
    const auto lastMask = uint8_t(0xFF << ((8 - W.Width % 8) % 8));
    std::vector<uint8_t> line(static_cast<size_t>(bytes), 0);
    PutRows(W, [&](int32_t Y, std::vector<uint8_t>& Out) {
        std::memcpy(line.data(), src->GetScanLine(Y), line.size());
        line.back() &= lastMask;
        EncodeLine(line.data(), bytes, 1, W.BytesPerLine, W.Rle, Out);
    });
}

// 4 and 8 bits: quantized colours, in the header palette or after the image.
void WriteIndexed(TWrite& W, TPxBitmap* Bitmap) {
    TPxBitmap copy;
    TPxBitmap* src = Rgb24(Bitmap, copy);
    const int32_t colours = 1 << W.Mode;
    std::vector<TRGB> map(static_cast<size_t>(colours));
    TPxQuantizer q(src, map.data(), colours);
    const auto h = MakeHeader(W, map.data(), W.Mode == 4 ? 16 : 0);
    W.Out.Put(h.data(), h.size());
    const int32_t samples = W.Mode == 4 ? (W.Width + 1) / 2 : W.Width;
    std::vector<uint8_t> line(static_cast<size_t>(samples));
    PutRows(W, [&](int32_t Y, std::vector<uint8_t>& Out) {
        const auto* s = static_cast<const TRGB*>(src->GetScanLine(Y));
        std::fill(line.begin(), line.end(), 0);
        for (int32_t x = 0; x < W.Width; ++x) {
            const auto i = uint8_t(q.GetRGBIndex(s[x]));
            if (W.Mode == 8)
                line[size_t(x)] = i;
            else
                line[size_t(x) / 2] |= uint8_t((x & 1) == 0 ? i << 4 : i);
        }
        EncodeLine(line.data(), samples, 1, W.BytesPerLine, W.Rle, Out);
    });
    if (W.Mode != 8 || W.Out.Failed() || W.Progress.IsAborting()) return;
    std::vector<uint8_t> tail = {PaletteMarker};
    for (const TRGB& c : map)
        tail.insert(tail.end(), {c.r, c.g, c.b});
    W.Out.Put(tail);
}

void WriteRgb(TWrite& W, TPxBitmap* Bitmap) {
    TPxBitmap copy;
    TPxBitmap* src = Rgb24(Bitmap, copy);
    const auto h = MakeHeader(W, nullptr, 0);
    W.Out.Put(h.data(), h.size());
    PutRows(W, [&](int32_t Y, std::vector<uint8_t>& Out) {
        const auto* s = static_cast<const uint8_t*>(src->GetScanLine(Y));
        // Red, green, blue planes; the bitmap holds blue, green, red.
        for (size_t plane : {2, 1, 0})
            EncodeLine(s + plane, W.Width, 3, W.BytesPerLine, W.Rle, Out);
    });
}

} // namespace

// ---------------------------------------------------------------------------------------------------

void ReadPcxStream(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals& Params, int64_t DataSize,
                   TProgressRec& Progress, bool Preview) {
    TRead r(Stream, Params, Progress);
    try {
        r.Start = Stream->GetPosition();
        const int64_t left = Classes::BytesLeft(Stream);
        r.Size = DataSize <= 0 ? left : std::min(DataSize, left);
        if (!ReadHeaderAndPalettes(r) || (!Preview && !CheckSize(r))) return;
        FillParams(r);
        if (!Preview) ReadPixels(r, Bitmap);
    } catch (const Exception& e) {
        r.Fail(e.Message());
    } catch (const std::exception& e) {
        r.Fail(e.what());
    }
}

void ReadPcx(const AnsiString& FileName, TPxBitmap* Bitmap, TIOParamsVals& Params, TProgressRec& Progress) {
    TFileStream fs(FileName, fmOpenRead | fmShareDenyWrite);
    ReadPcxStream(&fs, Bitmap, Params, fs.GetSize(), Progress, false);
}

void WritePcxStream(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals& Params, TProgressRec& Progress) {
    TWrite w{Params, Progress,
             TCodecWriter(Stream, Progress, "PCX: the file could not be written completely")};
    if (Bitmap == nullptr || Bitmap->GetWidth() < 1 || Bitmap->GetHeight() < 1 ||
        Bitmap->GetPixelFormat() == pxnull) {
        Progress.SetAborting("PCX: there is no picture to write");
        return;
    }
    w.Width = Bitmap->GetWidth();
    w.Height = Bitmap->GetHeight();
    w.Mode = ModeFor(Params);
    w.Rle = Params.PCX_Compression != ioPCX_UNCOMPRESSED;
    const int32_t samples = w.Mode == 1 ? (w.Width + 7) / 8 : w.Mode == 4 ? (w.Width + 1) / 2 : w.Width;
    w.BytesPerLine = (samples + 1) / 2 * 2;
    // The header holds the last column and row and the bytes per line in 16 bits each.
    if (w.Width > MaxSide || w.Height > MaxSide || w.BytesPerLine > 65535) {
        Progress.SetAborting("PCX: the picture is too large for the format");
        return;
    }
    switch (w.Mode) {
    case 1:
        WriteOneBit(w, Bitmap);
        break;
    case 24:
        WriteRgb(w, Bitmap);
        break;
    default:
        WriteIndexed(w, Bitmap);
        break;
    }
}

void WritePcx(const AnsiString& FileName, TPxBitmap* Bitmap, TIOParamsVals& Params, TProgressRec& Progress) {
    Pxutils::TSafeFileWriter out(FileName);
    WritePcxStream(out.Stream(), Bitmap, Params, Progress);
    // A write that failed leaves the old file as it was.
    if (Progress.IsAborting())
        out.Discard();
    else
        out.Commit();
}

TPxCodec Codec() {
    TPxCodec c;
    c.Read = [](TPxReadArgs& A) {
        ReadPcxStream(A.Stream, A.Bitmap, *A.Params, A.DataLength, *A.Progress, A.Preview);
    };
    c.Write = [](TPxWriteArgs& A) { WritePcxStream(A.Stream, A.Bitmap, *A.Params, *A.Progress); };
    return c;
}

} // namespace Pxpcx
