// Fixtures of the image view tests: a view on a borderless form shown headless, pictures of known
// pixels, and the view rendered into a bitmap of its client size.
#pragma once

#include "imaging/views/pximageview.h"
#include "tests/support/controltest.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace PxViewTest {

using ControlTest::Rgb;

// The picture's triple of a 0x00RRGGBB pixel.
inline TRGB Triple(uint32_t Px) {
    return TRGB{uint8_t(Px), uint8_t(Px >> 8), uint8_t(Px >> 16)};
}

// Gives the view a 24-bit picture of W x H whose pixel (x, y) is Colour(x, y) (0x00RRGGBB) and updates it.
inline void SetPicture(TPxImageView* View, int W, int H, const std::function<uint32_t(int, int)>& Colour) {
    TPxBitmap* b = View->GetPxBitmap();
    b->Allocate(W, H, px24RGB);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            b->SetPixels_ie24RGB(x, y, Triple(Colour(x, y)));
    View->Update();
}

// A picture whose every pixel has its own colour: red = x, green = y, blue 0x80.
inline uint32_t Coded(int X, int Y) {
    return uint32_t(X) << 16 | uint32_t(Y) << 8 | 0x80;
}

// The view rendered into a 24-bit bitmap of its client size.
inline Goldenimage::TImageData Rendered(TPxImageView* View) {
    TBitmap b;
    b.SetPixelFormat(pf24bit);
    b.SetSize(View->GetClientWidth(), View->GetClientHeight());
    View->PaintToEx(&b, nullptr, nullptr);
    return Goldenimage::FromBitmap(&b);
}

} // namespace PxViewTest

// A view without a border or scroll bars, W x H at (10, 10) of a borderless form that is shown.
class PxImageViewShown : public ControlTest::ControlOnFormTest<TPxImageView> {
protected:
    PxImageViewShown()
        : ControlOnFormTest(Types::Bounds(10, 10, 100, 100), Types::Bounds(40, 40, 620, 620)) {}
    void SetUp() override {
        ControlOnFormTest::SetUp();
        View = Control;
        View->SetBorderStyle(bsNone);
        View->SetScrollBars(ssNone);
        View->SetBackGround(clWhite);
        Show();
    }
    void Size(int W, int H) {
        View->SetBounds(10, 10, W, H);
        Pump();
    }
    // What the view shows on the screen (its client area).
    Goldenimage::TImageData Shown() { return ControlTest::ImageOf(ControlTest::Client(View)); }
    TPxImageView* View = nullptr;
};
