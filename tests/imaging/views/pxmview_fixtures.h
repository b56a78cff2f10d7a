// Fixtures of the thumbnail view tests: a view on a borderless form shown headless, images with solid
// pictures, and input as window messages.
#pragma once

#include "imaging/core/pxutils.h"
#include "imaging/views/pxmview.h"
#include "tests/support/controltest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace PxMViewTest {

using ControlTest::Rgb;

// A W x H 24-bit picture of one colour (0x00RRGGBB).
inline void Solid(TPxBitmap& B, int32_t W, int32_t H, uint32_t Colour) {
    B.Allocate(W, H, px24RGB);
    const TRGB c{uint8_t(Colour), uint8_t(Colour >> 8), uint8_t(Colour >> 16)};
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x)
            B.SetPixels_ie24RGB(x, y, c);
}

// Appends Count images, image i with a W x H picture of Colours[i % size].
inline void AddSolids(TPxImageMView* V, int32_t Count, int32_t W, int32_t H,
                      const std::vector<uint32_t>& Colours) {
    V->LockPaint();
    for (int32_t i = 0; i < Count; ++i) {
        const int32_t at = V->AppendImage();
        TPxBitmap b;
        Solid(b, W, H, Colours[size_t(i) % Colours.size()]);
        V->SetPxBitmapEx(at, &b);
    }
    V->UnLockPaint();
}

} // namespace PxMViewTest

// A thumbnail view without a border or scroll bars, W x H at (10, 10) of a borderless form that is
// shown; nothing selected, a white background.
class PxMViewShown : public ControlTest::ControlOnFormTest<TPxImageMView> {
protected:
    PxMViewShown() : ControlOnFormTest(Types::Bounds(10, 10, 240, 130), Types::Bounds(40, 40, 620, 620)) {}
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
    void Post(UINT Msg, int X, int Y, WPARAM Keys = 0) {
        GuiTest::PostMouse(View->GetHandle(), Msg, X, Y, Keys);
        Pump();
    }
    void ClickAt(int X, int Y, WPARAM Keys = 0) {
        Post(WM_LBUTTONDOWN, X, Y, MK_LBUTTON | Keys);
        Post(WM_LBUTTONUP, X, Y, Keys);
    }
    void Wheel(int Delta) {
        const TPoint centre =
            View->ClientToScreen(TPoint{View->GetClientWidth() / 2, View->GetClientHeight() / 2});
        Windows::SendMessage(View->GetHandle(), WM_MOUSEWHEEL, MAKEWPARAM(0, uint16_t(int16_t(Delta))),
                             MAKELPARAM(centre.X, centre.Y));
    }
    // The client centre of image Index's cell.
    TPoint CellCentre(int32_t Index) {
        return TPoint{View->GetImageX(Index) - View->GetViewX() + View->GetThumbWidth() / 2,
                      View->GetImageY(Index) - View->GetViewY() + View->GetThumbHeight() / 2};
    }
    std::vector<int32_t> MultiSelected() {
        std::vector<int32_t> r;
        for (int32_t i = 0; i < View->GetMultiSelectedImagesCount(); ++i)
            r.push_back(View->GetMultiSelectedImages(i));
        return r;
    }
    TPxImageMView* View = nullptr;
};
