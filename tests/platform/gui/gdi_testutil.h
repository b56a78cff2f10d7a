// Helpers of the drawing tests: a memory DC over a DIB section whose pixels the test reads directly.
#pragma once

#include "platform/gui/gdi.h"
#include "tests/support/controltest.h"

#include <cstring>
#include <vector>

namespace GdiTest {

// A framework colour as the pixel value of a 32-bit DIB (0x00RRGGBB).
using ControlTest::Rgb;

class TMemSurface {
public:
    TMemSurface(int W, int H, int Bpp = 32, bool TopDown = true, const std::vector<RGBQUAD>& Colors = {})
        : FW(W), FH(H) {
        std::vector<uint8_t> buf(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
        auto* bi = reinterpret_cast<BITMAPINFO*>(buf.data());
        bi->bmiHeader = BITMAPINFOHEADER();
        bi->bmiHeader.biWidth = W;
        bi->bmiHeader.biHeight = TopDown ? -H : H;
        bi->bmiHeader.biBitCount = WORD(Bpp);
        bi->bmiHeader.biClrUsed = DWORD(Colors.size());
        for (size_t i = 0; i < Colors.size(); ++i)
            bi->bmiColors[i] = Colors[i];
        void* bits = nullptr;
        FBitmap = Windows::CreateDIBSection(nullptr, bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        FBits = static_cast<uint8_t*>(bits);
        FStride = ((W * Bpp + 31) / 32) * 4;
        FTopDown = TopDown;
        DC = Windows::CreateCompatibleDC(nullptr);
        FOld = Windows::SelectObject(DC, FBitmap);
    }
    ~TMemSurface() {
        Windows::SelectObject(DC, FOld);
        Windows::DeleteObject(FBitmap);
        Windows::DeleteDC(DC);
    }
    TMemSurface(const TMemSurface&) = delete;
    TMemSurface& operator=(const TMemSurface&) = delete;

    // The 32-bit pixel at (X, Y) without its high byte (0x00RRGGBB).
    uint32_t At(int X, int Y) const { return Row32(Y)[X] & 0xFFFFFF; }
    uint32_t Raw(int X, int Y) const { return Row32(Y)[X]; }
    void Set(int X, int Y, uint32_t V) { Row32(Y)[X] = V; }
    void Fill(uint32_t V) {
        for (int y = 0; y < FH; ++y)
            for (int x = 0; x < FW; ++x)
                Set(x, y, V);
    }
    uint8_t* Row(int Y) const { return FBits + size_t(FTopDown ? Y : FH - 1 - Y) * size_t(FStride); }
    std::vector<uint8_t> Bytes() const {
        return std::vector<uint8_t>(FBits, FBits + size_t(FStride) * size_t(FH));
    }
    int Width() const { return FW; }
    int Height() const { return FH; }
    HBITMAP Bitmap() const { return FBitmap; }
    // The surface as a picture to compare with what a window shows.
    GuiTest::TPixels Pixels() const {
        GuiTest::TPixels p;
        p.Width = FW;
        p.Height = FH;
        for (int y = 0; y < FH; ++y)
            for (int x = 0; x < FW; ++x)
                p.Data.push_back(At(x, y));
        return p;
    }
    // Number of pixels equal to V in the rectangle.
    int Count(uint32_t V, int L = 0, int T = 0, int R = -1, int B = -1) const {
        if (R < 0) R = FW;
        if (B < 0) B = FH;
        int n = 0;
        for (int y = T; y < B; ++y)
            for (int x = L; x < R; ++x)
                n += At(x, y) == V;
        return n;
    }

    HDC DC = nullptr;

private:
    uint32_t* Row32(int Y) const { return reinterpret_cast<uint32_t*>(Row(Y)); }
    int FW, FH, FStride = 0;
    bool FTopDown = true;
    uint8_t* FBits = nullptr;
    HBITMAP FBitmap = nullptr;
    HGDIOBJ FOld = nullptr;
};

} // namespace GdiTest
