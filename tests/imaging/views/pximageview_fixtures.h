// Fixtures of the image view tests: a view on a borderless form shown headless, pictures of known
// pixels, and the view rendered into a bitmap of its client size.
#pragma once

#include "imaging/views/pximageview.h"
#include "platform/gui/forms.h"
#include "platform/gui/goldenimage.h"
#include "platform/gui/testsupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace PxViewTest {

// 0x00RRGGBB of a colour.
inline uint32_t Px(TColor C) {
    const COLORREF c = Graphics::ColorToRGB(C);
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

inline TRGB Rgb(uint32_t Px) {
    return TRGB{uint8_t(Px), uint8_t(Px >> 8), uint8_t(Px >> 16)};
}

// Gives the view a 24-bit picture of W x H whose pixel (x, y) is Colour(x, y) (0x00RRGGBB) and updates it.
inline void SetPicture(TPxImageView* View, int W, int H, const std::function<uint32_t(int, int)>& Colour) {
    TPxBitmap* b = View->GetPxBitmap();
    b->Allocate(W, H, px24RGB);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            b->SetPixels_ie24RGB(x, y, Rgb(Colour(x, y)));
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
class PxImageViewShown : public ::testing::Test {
protected:
    void SetUp() override {
        Form = new TForm(nullptr);
        Form->SetBorderStyle(bsNone);
        Form->SetBounds(40, 40, 620, 620);
        View = new TPxImageView(Form);
        View->SetParent(Form);
        View->SetBorderStyle(bsNone);
        View->SetScrollBars(ssNone);
        View->SetBackGround(clWhite);
        View->SetBounds(10, 10, 100, 100);
        GuiTest::ShowAndPaint(Form);
        GuiTest::PumpUntilIdle();
    }
    void TearDown() override {
        delete Form;
        GuiTest::PumpUntilIdle();
    }
    void Size(int W, int H) {
        View->SetBounds(10, 10, W, H);
        GuiTest::PumpUntilIdle();
    }
    // What the view shows on the screen (its client area).
    Goldenimage::TImageData Screen() {
        GuiTest::PumpUntilIdle();
        GuiTest::TPixels px = GuiTest::ReadWindow(View->GetHandle(), true);
        Goldenimage::TImageData img;
        img.Width = px.Width;
        img.Height = px.Height;
        img.Pixels = px.Data;
        return img;
    }
    TForm* Form = nullptr;
    TPxImageView* View = nullptr;
};
