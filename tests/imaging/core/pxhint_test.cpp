// The image views' hint window and drawn hints: sizes from the text, placement inside the area, what a
// drawn hint saves and paints, and the hint window's pixels against the same look drawn with the
// platform's primitives.
#include "imaging/core/pxhint.h"

#include "platform/gui/graphics.h"
#include "tests/support/controltest.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace pxhint_test {

using ControlTest::Rgb;

namespace {

std::unique_ptr<TFont> HintFont() {
    auto f = std::make_unique<TFont>();
    f->SetName("DejaVu Sans");
    f->SetHeight(-11);
    return f;
}

// A canvas of its own that measures texts in Font.
struct TMeasure {
    explicit TMeasure(TFont* Font) {
        Probe.SetPixelFormat(pf24bit);
        Probe.SetSize(4, 4);
        Probe.GetCanvas()->SetFont(Font);
    }
    int Width(const AnsiString& Text) { return Probe.GetCanvas()->TextWidth(Text); }
    int Height(const AnsiString& Text) { return Probe.GetCanvas()->TextHeight(Text); }
    TBitmap Probe;
};

TEST(PxHint, StartsHiddenInLightYellowAndSizesItselfToItsText) {
    TPxHint hint(nullptr);
    EXPECT_FALSE(hint.GetVisible());
    EXPECT_EQ(hint.GetColor(), TColor(0xE0FFFF));
    EXPECT_EQ(hint.GetFont()->GetColor(), clBlack);
    auto font = HintFont();
    font->SetColor(TColor(0x000080));
    hint.SetFont(font.get());
    hint.SetFont(nullptr);
    EXPECT_EQ(hint.GetFont()->GetColor(), TColor(0x000080));
    EXPECT_EQ(hint.GetFont()->GetName(), "DejaVu Sans");
    TMeasure m(font.get());
    for (const char* text : {"Zoom 150 %", "W", "x: 1810  y: 1000  (255, 128, 0)", ""}) {
        hint.SetText(text);
        EXPECT_EQ(hint.GetText(), text);
        // A text w x h pixels makes the window (w + 4) x (h + 4), as 50 x 13 makes 54 x 17.
        EXPECT_EQ(hint.GetWidth(), m.Width(text) + 4) << text;
        EXPECT_EQ(hint.GetHeight(), m.Height(text) + 4) << text;
    }
}

TEST(PxHint, APopUpToolWindowThatLetsTheMouseThrough) {
    TPxHint hint(nullptr);
    const HWND h = hint.GetHandle();
    const auto style = Windows::GetWindowLong(h, GWL_STYLE);
    EXPECT_EQ(style & (WS_POPUP | WS_BORDER), WS_POPUP | WS_BORDER);
    EXPECT_NE(Windows::GetWindowLong(h, GWL_EXSTYLE) & WS_EX_TOOLWINDOW, 0);
    EXPECT_NE(Windows::GetClassLong(h, GCL_STYLE) & CS_SAVEBITS, 0);
    EXPECT_EQ(Windows::SendMessage(h, WM_NCHITTEST, 0, 0), HTTRANSPARENT);
}

TEST(PxHint, ShowsItsTextInsideARaisedEdge) {
    // A view shows its hint as a pop-up of its own window, placed in screen coordinates.
    std::unique_ptr<TForm> owner = ControlTest::NewBorderlessForm(Types::Bounds(40, 40, 300, 200));
    GuiTest::ShowAndPaint(owner.get());
    TPxHint hint(nullptr);
    hint.SetParentWindow(owner->GetHandle());
    auto font = HintFont();
    hint.SetFont(font.get());
    hint.SetText("Gale 9 at 1200");
    hint.SetLeft(120);
    hint.SetTop(90);
    hint.SetVisible(true);
    GuiTest::ShowAndPaint(&hint);
    const GuiTest::TPixels shown = ControlTest::Window(&hint);
    ASSERT_EQ(shown.Width, hint.GetWidth());
    ASSERT_EQ(shown.Height, hint.GetHeight());

    // The same look from the primitives: the light yellow face, the text at (1, 1) of the client area
    // (inside the one-pixel border), and a raised outer edge around the whole window.
    TBitmap expected;
    expected.SetPixelFormat(pf24bit);
    expected.SetSize(shown.Width, shown.Height);
    TCanvas* c = expected.GetCanvas();
    c->GetBrush()->SetColor(TColor(0xE0FFFF));
    c->FillRect(TRect{0, 0, shown.Width, shown.Height});
    c->SetFont(font.get());
    c->GetBrush()->SetStyle(bsClear);
    c->TextOut(2, 2, "Gale 9 at 1200");
    TRect edge{0, 0, shown.Width, shown.Height};
    Windows::DrawEdge(c->GetHandle(), &edge, BDR_RAISEDOUTER, BF_RECT);
    EXPECT_TRUE(ControlTest::PixelsAre(shown, [&](int x, int y) { return Rgb(c->GetPixel(x, y)); }));
    // Painting changes nothing of the hint.
    EXPECT_TRUE(ControlTest::PaintIsReadOnly(&hint, [&] {
        return hint.GetText() + " " + std::to_string(hint.GetWidth()) + "x" +
               std::to_string(hint.GetHeight()) + " " + std::to_string(hint.GetFont()->GetColor());
    }));
    hint.SetVisible(false);
}

TEST(PxDrawHint, TheBoxStaysInsideTheAreaWhereItFits) {
    auto font = HintFont();
    TMeasure m(font.get());
    // A text 40 pixels wide (runs of two letters, searched in the test's font): its box is 52 wide, so x
    // 500 on a 510-pixel area becomes 510 - 52 - 1 = 457.
    std::string forty;
    for (const char* a : {"n", "o", "x", "i", "l"})
        for (const char* b : {"i", "l", "t", "r"})
            for (std::string s = a; forty.empty() && m.Width(s) <= 40; s = a + s)
                for (std::string t = s; forty.empty() && m.Width(t) <= 40; t += b)
                    if (m.Width(t) == 40) forty = t;
    ASSERT_FALSE(forty.empty());
    const std::string text = "Force 8";
    const int w = m.Width(text) + 12, h = m.Height(text) + 12;
    const struct {
        int32_t X, Y, ExpectX, ExpectY;
    } cases[] = {
        {500, 10, 510 - w - 1, 10},
        {-20, -5, 0, 0},
        {100, 100, 100, 100},
        {509, 299, 510 - w - 1, 300 - h - 1},
    };
    for (const auto& c : cases) {
        TBitmap area;
        area.SetPixelFormat(pf24bit);
        area.SetSize(510, 300);
        TBrush brush;
        TBitmap saved;
        int32_t x = c.X, y = c.Y;
        Pxhint::PxDrawHint(area.GetCanvas(), x, y, text, font.get(), &brush, &saved, 510, 300, clWhite,
                           clGray);
        EXPECT_EQ(x, c.ExpectX) << c.X;
        EXPECT_EQ(y, c.ExpectY) << c.Y;
    }
    {
        int32_t x = 500, y = 0;
        TBitmap area;
        area.SetSize(510, 100);
        Pxhint::PxDrawHint(area.GetCanvas(), x, y, forty, font.get(), nullptr, nullptr, 510, 100, clWhite,
                           clGray);
        EXPECT_EQ(x, 457);
    }
}

TEST(PxDrawHint, SavesWhatItCoversAndDrawsAFramedBoxSixPixelsIn) {
    auto font = HintFont();
    TBitmap area;
    area.SetPixelFormat(pf24bit);
    area.SetSize(200, 120);
    // A background whose every pixel tells its place.
    auto background = [](int x, int y) { return TColor(uint32_t(x) | uint32_t(y) << 8 | 0x400000u); };
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 200; ++x)
            area.GetCanvas()->SetPixel(x, y, background(x, y));
    TBrush brush;
    brush.SetColor(TColor(0xC0F0FF));
    TBitmap saved;
    int32_t x = 30, y = 40;
    const std::string text = "NAVTEX";
    Pxhint::PxDrawHint(area.GetCanvas(), x, y, text, font.get(), &brush, &saved, 200, 120, clWhite,
                       TColor(0x808080));
    TMeasure m(font.get());
    const int w = m.Width(text) + 12, h = m.Height(text) + 12;
    ASSERT_EQ(saved.GetWidth(), w);
    ASSERT_EQ(saved.GetHeight(), h);
    EXPECT_EQ(saved.GetPixelFormat(), pf24bit);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            ASSERT_EQ(saved.GetCanvas()->GetPixel(i, j), background(30 + i, 40 + j)) << i << "," << j;
    TCanvas* c = area.GetCanvas();
    // The six pixels before the box keep the background.
    EXPECT_EQ(c->GetPixel(30, 40), background(30, 40));
    EXPECT_EQ(c->GetPixel(35, 60), background(35, 60));
    // The frame: light on the left and top edges, dark on the bottom and right ones.
    EXPECT_EQ(c->GetPixel(36, 50), clWhite);
    EXPECT_EQ(c->GetPixel(45, 46), clWhite);
    EXPECT_EQ(c->GetPixel(45, 40 + h - 1), TColor(0x808080));
    EXPECT_EQ(c->GetPixel(30 + w - 1, 50), TColor(0x808080));
    // The face between the frame and the text, and past the box the background again.
    EXPECT_EQ(c->GetPixel(37, 47), TColor(0xC0F0FF));
    EXPECT_EQ(c->GetPixel(30 + w, 50), background(30 + w, 50));
    // Some of the text is drawn from (39, 49) on.
    int ink = 0;
    for (int j = 49; j < 40 + h - 1; ++j)
        for (int i = 39; i < 30 + w - 1; ++i)
            ink += c->GetPixel(i, j) != TColor(0xC0F0FF);
    EXPECT_GT(ink, 10);
}

} // namespace
} // namespace pxhint_test
