// Helpers of the JPEG tests: the libjpeg tools (cjpeg, djpeg, jpeginfo, exiftool), picture comparison,
// the segments of a JPEG file and test pictures.
#pragma once

#include "imaging/io/pxjpeg.h"
#include "pxcodec_fixtures.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

// A stream that takes only so many bytes, as a full disk does.
class TShortStream : public TMemoryStream {
public:
    explicit TShortStream(int64_t Room) : FRoom(Room) {}
    int32_t Write(const void* Buffer, int32_t Count) override {
        const int32_t n = int32_t(std::clamp<int64_t>(FRoom - GetSize(), 0, Count));
        return n > 0 ? TMemoryStream::Write(Buffer, n) : 0;
    }

private:
    int64_t FRoom;
};

// A picture with smooth areas, edges and colours: a photograph's mix rather than a chart's.
inline void FillScene(TPxBitmap& B, int32_t W, int32_t H) {
    B.Allocate(W, H, px24RGB);
    for (int32_t y = 0; y < H; ++y) {
        auto* row = static_cast<TRGB*>(B.GetScanLine(y));
        for (int32_t x = 0; x < W; ++x) {
            const double fx = double(x) / W, fy = double(y) / H;
            uint8_t r = uint8_t(40 + 180 * fx), g = uint8_t(60 + 150 * fy),
                    b = uint8_t(128 + 100 * std::sin(6 * fx * fy));
            if ((x / 40 + y / 30) % 7 == 0) r = g = b = 20;
            if (std::abs(x - y) < 3) r = g = b = 250;
            row[x] = TRGB{b, g, r};
        }
    }
}

// The picture in grey levels of JPEG's luminance.
inline void ToLuma(TPxBitmap& B) {
    for (int32_t y = 0; y < B.GetHeight(); ++y)
        for (int32_t x = 0; x < B.GetWidth(); ++x) {
            const TRGB c = B.GetPixels(x, y);
            const auto l = uint8_t(std::lround(0.299 * c.r + 0.587 * c.g + 0.114 * c.b));
            B.SetPixels_ie24RGB(x, y, TRGB{l, l, l});
        }
}

// The peak signal-to-noise ratio of B against A over every sample, in dB.
inline double Psnr(TPxBitmap& A, TPxBitmap& B) {
    double se = 0;
    uint64_t n = 0;
    for (int32_t y = 0; y < A.GetHeight(); ++y)
        for (int32_t x = 0; x < A.GetWidth(); ++x) {
            const TRGB a = A.GetPixels(x, y), b = B.GetPixels(x, y);
            for (const auto& [u, v] : {std::pair{a.r, b.r}, std::pair{a.g, b.g}, std::pair{a.b, b.b}})
                se += (double(u) - v) * (double(u) - v);
            n += 3;
        }
    return se == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / (se / double(n)));
}

// The largest difference of any sample of B from A's.
inline int MaxDifference(TPxBitmap& A, TPxBitmap& B) {
    int d = 0;
    for (int32_t y = 0; y < A.GetHeight(); ++y)
        for (int32_t x = 0; x < A.GetWidth(); ++x) {
            const TRGB a = A.GetPixels(x, y), b = B.GetPixels(x, y);
            d = std::max({d, std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
        }
    return d;
}

// One marker segment of a JPEG file: its code and payload (the length field left out), and where
// its 255 byte is.
struct TSegment {
    uint8_t Code = 0;
    std::vector<uint8_t> Data;
    size_t At = 0;
};

// The segments before the first scan's data (SOS included), of a well-formed file.
inline std::vector<TSegment> Segments(const std::vector<uint8_t>& F) {
    std::vector<TSegment> r;
    size_t p = 2;
    while (p + 4 <= F.size() && F[p] == 0xFF) {
        TSegment s;
        s.At = p;
        s.Code = F[p + 1];
        const size_t len = size_t(F[p + 2]) << 8 | F[p + 3];
        if (len < 2 || p + 2 + len > F.size()) break;
        s.Data.assign(F.begin() + long(p + 4), F.begin() + long(p + 2 + len));
        r.push_back(std::move(s));
        if (F[p + 1] == 0xDA) break;
        p += 2 + len;
    }
    return r;
}

inline std::vector<uint8_t> SegmentCodes(const std::vector<uint8_t>& F) {
    std::vector<uint8_t> r;
    for (const TSegment& s : Segments(F))
        r.push_back(s.Code);
    return r;
}

// The JPEG the codec writes of a bitmap with the parameters given.
inline std::vector<uint8_t> EncodeJpeg(TPxBitmap& B, TIOParamsVals& Params) {
    TMemoryStream s;
    std::atomic<bool> abort{false};
    TProgressRec pr;
    pr.Aborting = &abort;
    Pxjpeg::WriteJPegStream(&s, &B, Params, pr);
    EXPECT_FALSE(abort.load()) << pr.ErrorText;
    return StreamBytes(s);
}

// The outcome of a direct read.
struct TJpegRead {
    bool Aborted = false;
    AnsiString Error;
};
inline TJpegRead DecodeJpeg(const std::vector<uint8_t>& F, TPxBitmap& B, TIOParamsVals& Params,
                            bool ParamsOnly = false) {
    TMemoryStream s;
    if (!F.empty()) s.WriteBuffer(F.data(), int64_t(F.size()));
    s.SetPosition(0);
    std::atomic<bool> abort{false};
    TProgressRec pr;
    pr.Aborting = &abort;
    Pxjpeg::ReadJPegStream(&s, nullptr, &B, Params, pr, ParamsOnly, false);
    return {abort.load(), pr.ErrorText};
}
