// Helpers of the BMP and Targa tests: the outside tools (ImageMagick, netpbm), raw pictures for them,
// a codec run on bytes in memory, and little-endian building of test files.
#pragma once

#include "pxpng_fixtures.h"

#include "imaging/core/pximageproc_routines.h"

#include <cstring>
#include <string>
#include <vector>

// netpbm's programs, or empty when netpbm is missing.
inline std::string Netpbm(const char* Program) {
    return Tool((std::string("/usr/bin/") + Program).c_str());
}
// The tests that compare with ImageMagick or netpbm skip when a tool is missing.
#define REQUIRE_TOOLS(...)                                                                                   \
    for (const std::string& tool_ : {__VA_ARGS__})                                                           \
    SKIP_WITHOUT(tool_, "ImageMagick or netpbm")

// A picture as width, height and rows of blue, green, red.
struct TRaw {
    int32_t Width = 0;
    int32_t Height = 0;
    std::vector<TRGB> Pixels;
    TRGB At(int32_t X, int32_t Y) const { return Pixels[size_t(Y) * size_t(Width) + size_t(X)]; }
};

inline TRaw RawOf(TPxBitmap& B) {
    TRaw r{B.GetWidth(), B.GetHeight(), {}};
    for (int32_t y = 0; y < r.Height; ++y)
        for (int32_t x = 0; x < r.Width; ++x) {
            const TRGB c = B.GetPixelFormat() == px1g
                               ? (Pximageproc::_GetPixelbw(static_cast<const uint8_t*>(B.GetScanLine(y)), x)
                                      ? TRGB{255, 255, 255}
                                      : TRGB{0, 0, 0})
                               : B.GetPixels_ie24RGB(x, y);
            r.Pixels.push_back(c);
        }
    return r;
}

inline void BitmapOf(const TRaw& R, TPxBitmap& B) {
    B.Allocate(R.Width, R.Height, px24RGB);
    for (int32_t y = 0; y < R.Height; ++y)
        for (int32_t x = 0; x < R.Width; ++x)
            B.SetPixels_ie24RGB(x, y, R.At(x, y));
}

inline bool operator==(const TRaw& A, const TRaw& B) {
    return A.Width == B.Width && A.Height == B.Height && A.Pixels == B.Pixels;
}

// The first pixel where two pictures differ, for messages.
inline std::string FirstDifference(const TRaw& A, const TRaw& B) {
    if (A.Width != B.Width || A.Height != B.Height)
        return std::to_string(A.Width) + "x" + std::to_string(A.Height) + " against " +
               std::to_string(B.Width) + "x" + std::to_string(B.Height);
    for (int32_t y = 0; y < A.Height; ++y)
        for (int32_t x = 0; x < A.Width; ++x)
            if (!(A.At(x, y) == B.At(x, y))) {
                const TRGB a = A.At(x, y), b = B.At(x, y);
                return "at " + std::to_string(x) + "," + std::to_string(y) + ": rgb " + std::to_string(a.r) +
                       " " + std::to_string(a.g) + " " + std::to_string(a.b) + " against " +
                       std::to_string(b.r) + " " + std::to_string(b.g) + " " + std::to_string(b.b);
            }
    return "none";
}

// A binary PPM (maxval 255) of the picture, and the picture of one (P6, or P5 taken as grey).
inline std::vector<uint8_t> Ppm(const TRaw& R) {
    const std::string head = "P6\n" + std::to_string(R.Width) + " " + std::to_string(R.Height) + "\n255\n";
    std::vector<uint8_t> f(head.begin(), head.end());
    for (const TRGB& c : R.Pixels)
        f.insert(f.end(), {c.r, c.g, c.b});
    return f;
}
// The width, height and maxval of a binary PNM header, comments skipped; P is left on the first
// sample byte.
inline void PnmNumbers(const std::vector<uint8_t>& F, size_t& P, int32_t (&V)[3]) {
    P = 2;
    for (int32_t& n : V) {
        n = 0;
        while (P < F.size() && (std::isspace(F[P]) || F[P] == '#')) {
            if (F[P] == '#')
                while (P < F.size() && F[P] != '\n')
                    ++P;
            else
                ++P;
        }
        while (P < F.size() && std::isdigit(F[P]))
            n = n * 10 + (F[P++] - '0');
    }
    ++P;
}
inline TRaw FromPnm(const std::vector<uint8_t>& F) {
    TRaw r;
    size_t p = 0;
    int32_t v[3];
    PnmNumbers(F, p, v);
    const bool grey = F.size() > 1 && F[1] == '5';
    r.Width = v[0];
    r.Height = v[1];
    const size_t n = size_t(r.Width) * size_t(r.Height);
    if (F.size() < 2 || v[2] != 255 || F.size() < p + n * (grey ? 1 : 3)) return TRaw{};
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* s = &F[p + i * (grey ? 1 : 3)];
        r.Pixels.push_back(grey ? TRGB{s[0], s[0], s[0]} : TRGB{s[2], s[1], s[0]});
    }
    return r;
}

// The same for bitmaps: a PPM of the bitmap; the bitmap (px24RGB) of a P5 or P6 file, false when the
// file is not one.
inline std::vector<uint8_t> Ppm(TPxBitmap& B) {
    return Ppm(RawOf(B));
}
inline bool FromPnm(const std::vector<uint8_t>& F, TPxBitmap& B) {
    const TRaw r = FromPnm(F);
    if (r.Width <= 0 || r.Height <= 0) return false;
    BitmapOf(r, B);
    return true;
}

// A picture of few colours with a little of everything a codec meets: runs, single pixels, odd
// sizes. Colours (at most 16) from a fixed list.
inline TRaw Pattern(int32_t W, int32_t H, int32_t Colours) {
    static const TRGB list[16] = {{0, 0, 0},     {255, 255, 255}, {0, 0, 255},   {0, 255, 0},
                                  {255, 0, 0},   {40, 80, 120},   {200, 10, 90}, {12, 34, 56},
                                  {128, 128, 0}, {0, 128, 128},   {90, 200, 30}, {7, 7, 7},
                                  {250, 240, 5}, {60, 60, 200},   {33, 99, 165}, {222, 111, 1}};
    TRaw r{W, H, {}};
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            int32_t k = (x / 5 + y / 3) % Colours;
            if ((x * 7 + y * 3) % 11 == 0) k = (k + 1) % Colours;
            r.Pixels.push_back(list[k]);
        }
    return r;
}

// A photo-like 24-bit picture: smooth gradients with a few edges.
inline TRaw Gradient(int32_t W, int32_t H) {
    TRaw r{W, H, {}};
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x)
            r.Pixels.push_back(TRGB{uint8_t(x * 255 / std::max(1, W - 1)), uint8_t((x + y) & 255),
                                    uint8_t(y * 255 / std::max(1, H - 1) ^ (x / 8 % 2 ? 0x40 : 0))});
    return r;
}

// Little-endian fields appended to a file being built.
inline void Put16(std::vector<uint8_t>& F, uint32_t V) {
    F.push_back(uint8_t(V));
    F.push_back(uint8_t(V >> 8));
}
inline void Put32(std::vector<uint8_t>& F, uint32_t V) {
    Put16(F, V);
    Put16(F, V >> 16);
}
inline uint32_t Get32At(const std::vector<uint8_t>& F, size_t At) {
    return uint32_t(F[At]) | uint32_t(F[At + 1]) << 8 | uint32_t(F[At + 2]) << 16 | uint32_t(F[At + 3]) << 24;
}
inline uint16_t Get16At(const std::vector<uint8_t>& F, size_t At) {
    return uint16_t(F[At] | F[At + 1] << 8);
}

inline TMemoryStream* Fill(TMemoryStream& S, const std::vector<uint8_t>& Bytes) {
    if (!Bytes.empty()) S.WriteBuffer(Bytes.data(), int64_t(Bytes.size()));
    S.SetPosition(0);
    return &S;
}

// A codec call's outcome: the abort flag and its reason.
struct TOutcome {
    bool Aborted = false;
    std::string Why;
};
struct TProgressRun {
    std::atomic<bool> Abort{false};
    TProgressRec Rec;
    TProgressRun() { Rec.Aborting = &Abort; }
    TOutcome Outcome() const { return TOutcome{Abort.load(), Rec.ErrorText}; }
};
