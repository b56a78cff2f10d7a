// The button glyph engine: the number of images worked out from the bitmap's shape, the layout of
// picture and caption with automatic margin and spacing, the width a button needs, pictures shrunk to
// fit (keeping their proportions, nothing in a face of 2 pixels or less), the shared glyph lists, the
// disabled looks and the caption's drawing flags. Expected pixels are worked out in the test from the
// rules of the disabled looks, never taken from the engine's output.
#include "controls/standard/clpopbtn.h"

#include "platform/gui/goldenimage.h"
#include "tests/controls/foundation/clthemes_fixtures.h"
#include "tests/platform/gui/gdi_testutil.h"
#include "tests/support/controltest.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace clpopbtn_glyph_test {

using ControlTest::Rgb;

namespace {

// A bitmap drawn from character art: one string per row; '.' olive (the strip's background), 'K'
// black, 'W' white, 'G' grey (0x808080), 'R' red, 'B' blue.
std::unique_ptr<TBitmap> Art(const std::vector<std::string>& Rows) {
    static const std::map<char, TColor> colours = {{'.', clOlive}, {'K', clBlack}, {'W', clWhite},
                                                   {'G', clGray},  {'R', clRed},   {'B', clBlue}};
    auto b = std::make_unique<TBitmap>();
    b->SetPixelFormat(pf24bit);
    b->SetSize(int(Rows[0].size()), int(Rows.size()));
    for (size_t y = 0; y < Rows.size(); ++y)
        for (size_t x = 0; x < Rows[y].size(); ++x)
            b->GetCanvas()->SetPixel(int(x), int(y), colours.at(Rows[y][x]));
    return b;
}

// A plain bitmap of W x H in one colour.
std::unique_ptr<TBitmap> Solid(int W, int H, TColor Color = clRed) {
    auto b = std::make_unique<TBitmap>();
    b->SetPixelFormat(pf24bit);
    b->SetSize(W, H);
    b->GetCanvas()->GetBrush()->SetColor(Color);
    b->GetCanvas()->FillRect(TRect{0, 0, W, H});
    return b;
}

// A surface to paint on, filled with a colour no rule produces.
constexpr TColor Paper = TColor(0x563412);

std::unique_ptr<TBitmap> Surface(int W, int H) {
    return Solid(W, H, Paper);
}

Goldenimage::TImageData Pixels(TBitmap& B) {
    return Goldenimage::FromBitmap(&B);
}

// Compares two pictures pixel by pixel, naming the first few that differ.
void ExpectSame(const Goldenimage::TImageData& Got, const Goldenimage::TImageData& Want) {
    ASSERT_EQ(Got.Width, Want.Width);
    ASSERT_EQ(Got.Height, Want.Height);
    int reported = 0;
    for (int y = 0; y < Want.Height; ++y)
        for (int x = 0; x < Want.Width; ++x)
            if (Got.At(x, y) != Want.At(x, y) && reported++ < 8)
                ADD_FAILURE() << "pixel (" << x << ", " << y << "): " << std::hex << Got.At(x, y)
                              << " instead of " << Want.At(x, y);
}

// The engraved look of a Size x Size picture drawn at (1, 1) on paper Side x Side: its ink pixels in the
// button shadow, each with a highlight one pixel down and right where no ink is; the rest is paper.
Goldenimage::TImageData Engraved(int Side, int Size, const std::function<bool(int, int)>& Ink) {
    Goldenimage::TImageData want = Goldenimage::FromBitmap(Surface(Side, Side).get());
    auto ink = [&](int x, int y) { return x >= 0 && y >= 0 && Ink(x, y); };
    for (int y = 0; y < Size; ++y)
        for (int x = 0; x < Size; ++x) {
            uint32_t& p = want.Pixels[size_t((y + 1) * Side + x + 1)];
            if (ink(x, y))
                p = Rgb(clBtnShadow);
            else if (ink(x - 1, y - 1))
                p = Rgb(clBtnHighlight);
        }
    return want;
}

// Captions measured by the theme come out 40 x 13, whatever they say.
HRESULT FixedExtent(HTHEME, HDC, int, int, const char16_t*, int, DWORD, const RECT*, RECT* Extent) {
    *Extent = TRect{Extent->Left, Extent->Top, Extent->Left + 40, Extent->Top + 13};
    return S_OK;
}

class ClButtonGlyph : public ClThemes::TFakeThemesTest {
protected:
    void SetUp() override {
        TFakeThemesTest::SetUp();
        Cluxtheme::GetThemeTextExtent = FixedExtent;
        Canvas = Surface(8, 8);
    }
    void TearDown() override {
        Gdi::ResetSysColors();
        TFakeThemesTest::TearDown();
    }
    // A face whose caption the fake theme measures 40 x 13.
    static TClButtonFace ThemedFace(const TRect& Client, const WideString& Caption = u"Caption") {
        TClButtonFace f;
        f.Client = Client;
        f.Caption = Caption;
        f.UseThemes = true;
        f.Theme = reinterpret_cast<HTHEME>(intptr_t(1));
        return f;
    }
    std::unique_ptr<TBitmap> Canvas;
};

} // namespace

TEST_F(ClButtonGlyph, TheNumberOfImagesFollowsTheBitmapsShape) {
    struct Case {
        int Width, Height, Before, Expected;
    } cases[] = {
        {64, 16, 1, 4},                 // four square images
        {32, 16, 1, 2}, {80, 16, 1, 1}, // five would be more than a strip holds
        {48, 20, 2, 2},                 // not a multiple of the height: unchanged
        {16, 16, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Width) + " x " + std::to_string(c.Height));
        TClButtonGlyph g;
        g.SetNumGlyphs(c.Before);
        g.SetGlyph(Solid(c.Width, c.Height).get());
        EXPECT_EQ(g.GetNumGlyphs(), c.Expected);
    }
    TClButtonGlyph g;
    g.SetGlyph(Solid(64, 16).get());
    g.SetGlyph(nullptr); // an empty bitmap holds one (empty) image
    EXPECT_EQ(g.GetNumGlyphs(), 1);
    EXPECT_EQ(g.GetGlyphSize(), (TRect{0, 0, 0, 0}));
    // A number given explicitly stands over the one worked out from the shape.
    g.SetGlyph(Solid(64, 16).get());
    g.SetNumGlyphs(2);
    EXPECT_EQ(g.GetNumGlyphs(), 2);
    EXPECT_EQ(g.GetGlyphSize(), (TRect{0, 0, 32, 16}));
    g.SetNumGlyphs(0);
    g.SetNumGlyphs(5);
    EXPECT_EQ(g.GetNumGlyphs(), 2);
}

TEST_F(ClButtonGlyph, PictureAndCaptionAreLaidOutByMarginAndSpacing) {
    struct Case {
        const char* Name;
        TButtonLayout Layout;
        int Margin, Spacing;
        TRect Client;
        WideString Caption;
        TPoint Glyph, Text;
    } cases[] = {
        // 100 - (16 + 40) = 44 shared in thirds: margin and spacing 14.
        {"left, automatic", blGlyphLeft, -1, -1, {0, 0, 100, 20}, u"Caption", {14, 2}, {44, 3}},
        {"left, margin 4", blGlyphLeft, 4, -1, {0, 0, 100, 20}, u"Caption", {4, 2}, {40, 3}},
        {"left, spacing 4", blGlyphLeft, -1, 4, {0, 0, 100, 20}, u"Caption", {20, 2}, {40, 3}},
        {"right, automatic", blGlyphRight, -1, -1, {0, 0, 100, 20}, u"Caption", {70, 2}, {16, 3}},
        {"top, automatic", blGlyphTop, -1, -1, {0, 0, 60, 100}, u"Caption", {22, 23}, {10, 62}},
        {"bottom, margin 0, spacing 0", blGlyphBottom, 0, 0, {0, 0, 60, 100}, u"Caption", {22, 84}, {10, 71}},
        // No caption: no spacing, so only the margin is automatic and the picture is centred.
        {"left, no caption", blGlyphLeft, -1, -1, {0, 0, 100, 20}, u"", {42, 2}, {58, 10}},
        // The client's corner and the offset move both.
        {"moved", blGlyphLeft, -1, -1, {10, 5, 110, 25}, u"Caption", {25, 8}, {55, 9}},
    };
    TClButtonGlyph g;
    g.SetGlyph(Solid(16, 16).get());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TClButtonFace f = ThemedFace(c.Client, c.Caption);
        f.Layout = c.Layout;
        f.Margin = c.Margin;
        f.Spacing = c.Spacing;
        if (std::string(c.Name) == "moved") f.Offset = TPoint{1, 1};
        TClButtonPlacement p = g.CalcButtonLayout(Canvas->GetCanvas(), f);
        EXPECT_EQ(p.GlyphPos, c.Glyph);
        EXPECT_EQ(p.TextBounds.TopLeft(), c.Text);
        if (!c.Caption.empty()) {
            EXPECT_EQ(p.TextBounds.Width(), 40);
            EXPECT_EQ(p.TextBounds.Height(), 13);
        }
        EXPECT_FALSE(g.GetScaled());
    }
    // A plain caption is measured by its font: the same rule with its own width.
    TClButtonFace f;
    f.Client = TRect{0, 0, 100, 20};
    f.Caption = u"Open";
    TRect measured{0, 0, 100, 0};
    Clvclutils::DrawTextW(Canvas->GetCanvas()->GetHandle(), f.Caption.c_str(), -1, measured,
                          DT_CALCRECT | DT_SINGLELINE);
    TClButtonPlacement p = g.CalcButtonLayout(Canvas->GetCanvas(), f);
    const int margin = (100 - 16 - measured.Width()) / 3;
    EXPECT_EQ(p.GlyphPos.X, margin);
    EXPECT_EQ(p.TextBounds.Left, margin + 16 + margin);
    EXPECT_EQ(p.TextBounds.Width(), measured.Width());
}

TEST_F(ClButtonGlyph, ButtonWidthHoldsPictureCaptionMarginsAndArrow) {
    TClButtonGlyph g;
    g.SetGlyph(Solid(16, 16).get());
    TClButtonFace f = ThemedFace(TRect{});
    int32_t height = 0;
    EXPECT_EQ(g.CalcButtonWidth(Canvas->GetCanvas(), height, f), 40 + 16 + 4 + 2);
    EXPECT_EQ(height, 16 + 4);
    f.ArrowWidth = 9;
    height = 0;
    EXPECT_EQ(g.CalcButtonWidth(Canvas->GetCanvas(), height, f), 62 + 9);
    // Picture over caption: the wider of the two, the heights added.
    f.Layout = blGlyphTop;
    height = 0;
    EXPECT_EQ(g.CalcButtonWidth(Canvas->GetCanvas(), height, f), 40 + 4 + 9);
    EXPECT_EQ(height, 13 + 16 + 4 + 2);
    // A given height stays and shrinks a taller picture by its own proportions.
    g.SetGlyph(Solid(32, 32).get());
    f = ThemedFace(TRect{}, u"");
    height = 20;
    EXPECT_EQ(g.CalcButtonWidth(Canvas->GetCanvas(), height, f), 18 + 4);
    EXPECT_EQ(height, 20);
    EXPECT_TRUE(g.GetScaled());
    EXPECT_EQ(g.GetScaledWidth(), 18);
    EXPECT_EQ(g.GetScaledHeight(), 18);
}

TEST_F(ClButtonGlyph, ShrunkPicturesKeepTheirProportionsAndTinyFacesShowNone) {
    struct Case {
        int PicW, PicH;
        TRect Client;
        int W, H; // the painted size, 0 x 0 for none
    } cases[] = {
        {32, 32, {0, 0, 100, 20}, 18, 18}, // too high
        {32, 32, {0, 0, 20, 100}, 18, 18}, // too wide
        {64, 16, {0, 0, 40, 20}, 38, 10},  // too wide, not square
        {32, 32, {0, 0, 100, 3}, 1, 1},    {32, 32, {0, 0, 100, 2}, 0, 0},
        {32, 32, {0, 0, 100, 0}, 0, 0},    {32, 32, {0, 0, 0, 0}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.PicW) + " x " + std::to_string(c.PicH) + " in " +
                     std::to_string(c.Client.Width()) + " x " + std::to_string(c.Client.Height()));
        TClButtonGlyph g;
        g.SetGlyph(Solid(c.PicW, c.PicH).get());
        g.SetNumGlyphs(1);
        TClButtonFace f;
        f.Client = c.Client;
        f.ShowText = false;
        g.CalcButtonLayout(Canvas->GetCanvas(), f);
        EXPECT_TRUE(g.GetScaled());
        EXPECT_EQ(g.GetScaledWidth(), c.W);
        EXPECT_EQ(g.GetScaledHeight(), c.H);
        TPoint size;
        g.GetPaintGlyphSize(c.Client, size);
        EXPECT_EQ(size, (TPoint{c.W, c.H}));
    }
}

TEST_F(ClButtonGlyph, AShrunkPictureIsDrawnAtItsScaledSizeAndNothingIntoATinyFace) {
    // A red picture framed in olive (its bottom-left pixel, so transparent).
    std::vector<std::string> rows(32, std::string(32, 'R'));
    rows.front() = rows.back() = std::string(32, '.');
    for (std::string& r : rows)
        r.front() = r.back() = '.';
    TClButtonGlyph g;
    g.SetGlyph(Art(rows).get());
    auto s = Surface(100, 20);
    TClButtonFace f;
    f.Client = TRect{0, 0, 100, 20};
    f.ShowText = false;
    TRect text;
    g.Draw(s->GetCanvas(), f, text);
    // With no caption there is no spacing and the picture is centred: ((100 - 18) / 2, 1) at 18 x 18, red
    // only inside that square.
    const Goldenimage::TImageData got = Pixels(*s);
    int left = 100, right = -1, top = 20, bottom = -1;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 100; ++x) {
            if (got.At(x, y) == Rgb(Paper)) continue;
            EXPECT_EQ(got.At(x, y), Rgb(clRed)) << x << ", " << y;
            left = std::min(left, x), right = std::max(right, x), top = std::min(top, y),
            bottom = std::max(bottom, y);
        }
    EXPECT_GE(left, 41);
    EXPECT_LE(right, 41 + 17);
    EXPECT_GE(top, 1);
    EXPECT_LE(bottom, 1 + 17);
    EXPECT_GE(right - left, 14); // nearly the whole square, as wide as high
    EXPECT_EQ(right - left, bottom - top);
    // A face 0 or 2 pixels high draws no picture.
    for (int h : {0, 2}) {
        auto t = Surface(100, 4);
        f.Client = TRect{0, 0, 100, h};
        g.Draw(t->GetCanvas(), f, text);
        ExpectSame(Pixels(*t), Pixels(*Surface(100, 4)));
    }
}

TEST_F(ClButtonGlyph, GlyphsOfOnePictureShareItsImagesUntilTheLastLetsGo) {
    ASSERT_EQ(Clpopbtn::GlyphImages().GetCount(), 0);
    {
        auto a = std::make_unique<TClButtonGlyph>();
        auto b = std::make_unique<TClButtonGlyph>();
        auto c = std::make_unique<TClButtonGlyph>();
        auto blue = Solid(32, 16, clBlue); // two images of 16 x 16
        blue->GetCanvas()->SetPixel(0, 15, clOlive);
        a->SetGlyph(blue.get());
        b->SetGlyph(blue.get());
        c->SetGlyph(Solid(20, 20).get());
        // Nothing is built before a layout asks for it.
        EXPECT_EQ(a->GetStateImage(ebsUp), nullptr);
        EXPECT_EQ(Clpopbtn::GlyphImages().GetCount(), 0);
        const TClGlyphImage* up = a->CreateButtonGlyph(ebsUp);
        ASSERT_NE(up, nullptr);
        EXPECT_EQ(up->GetWidth(), 16);
        EXPECT_EQ(up->GetHeight(), 16);
        EXPECT_EQ(a->CreateButtonGlyph(ebsUp), up) << "built once";
        EXPECT_EQ(b->CreateButtonGlyph(ebsUp), up) << "the same picture shares the image";
        EXPECT_NE(b->CreateButtonGlyph(ebsDisabled), up);
        EXPECT_EQ(b->GetStateImage(ebsDown), up) << "a strip without a down image shows the up one";
        c->CreateButtonGlyph(ebsUp);
        EXPECT_NE(c->GetStateImage(ebsUp), up);
        EXPECT_EQ(Clpopbtn::GlyphImages().GetCount(), 3);
        // A dropped image is only let go: the other holder keeps it.
        a->Repaint();
        EXPECT_EQ(a->GetStateImage(ebsUp), nullptr);
        EXPECT_EQ(b->GetStateImage(ebsUp), up);
        EXPECT_EQ(Clpopbtn::GlyphImages().GetCount(), 3);
        auto s = Surface(16, 16);
        TClButtonFace f;
        f.Client = TRect{0, 0, 16, 16};
        f.ShowText = false;
        TRect text;
        a->Draw(s->GetCanvas(), f, text);
        EXPECT_EQ(Pixels(*s).At(8, 8), Rgb(clBlue));
        EXPECT_EQ(a->GetStateImage(ebsUp), up) << "the layout took the shared image again";
        a.reset();
        EXPECT_EQ(Clpopbtn::GlyphImages().GetCount(), 3);
        b.reset(); // the last holder of the blue images
        EXPECT_EQ(Clpopbtn::GlyphImages().GetCount(), 1);
        // A picture changed in place is another picture: its images are built anew.
        c->GetGlyph()->GetCanvas()->SetPixel(3, 3, clBlue);
        EXPECT_EQ(c->GetStateImage(ebsUp), nullptr);
        c->CreateButtonGlyph(ebsUp);
        EXPECT_EQ(Clpopbtn::GlyphImages().GetCount(), 1);
        c->Repaint();
        EXPECT_EQ(Clpopbtn::GlyphImages().GetCount(), 0);
    }
    EXPECT_EQ(Clpopbtn::GlyphImages().GetCount(), 0);
}

// The disabled looks take the system's colours at the time they are built: a change of them builds
// new images, while what a glyph still holds stays as it was drawn.
TEST_F(ClButtonGlyph, ImagesFollowTheSystemColours) {
    TClButtonGlyph g, h;
    g.SetGlyph(Art({"K.", ".."}).get());
    h.SetGlyph(Art({"K.", ".."}).get());
    const TClGlyphImage* before = g.CreateButtonGlyph(ebsDisabled);
    const int elements[] = {COLOR_BTNSHADOW};
    const COLORREF values[] = {0x224466};
    Windows::SetSysColors(1, elements, values);
    const TClGlyphImage* after = h.CreateButtonGlyph(ebsDisabled);
    EXPECT_NE(after, before);
    auto s = Surface(4, 4);
    h.DrawButtonGlyph(s->GetCanvas(), TPoint{1, 1}, ebsDisabled, true, clNone, false);
    EXPECT_EQ(Pixels(*s).At(1, 1), Rgb(clBtnShadow));
}

TEST_F(ClButtonGlyph, TheStatesShowTheirImagesOfTheStrip) {
    // Two images: up red, disabled blue (bottom-left olive in both).
    TClButtonGlyph g;
    g.SetGlyph(Art({"RRBB", "..BB"}).get());
    ASSERT_EQ(g.GetNumGlyphs(), 2);
    struct Case {
        TClButtonState State;
        TColor Shows;
    } cases[] = {{ebsUp, clRed}, {ebsDown, clRed}, {ebsExclusive, clRed}, {ebsArrDown, clRed}};
    for (const Case& c : cases) {
        auto s = Surface(2, 2);
        ASSERT_NE(g.CreateButtonGlyph(c.State), nullptr);
        g.DrawButtonGlyph(s->GetCanvas(), TPoint{}, c.State, true, clNone, false);
        EXPECT_EQ(Pixels(*s).At(0, 0), Rgb(c.Shows));
        EXPECT_EQ(Pixels(*s).At(0, 1), Rgb(Paper)); // the transparent colour
    }
    // Drawn opaque over a background colour the transparent pixels take that colour.
    auto s = Surface(2, 2);
    g.DrawButtonGlyph(s->GetCanvas(), TPoint{}, ebsUp, false, clYellow, false);
    EXPECT_EQ(Pixels(*s).At(0, 1), Rgb(clYellow));
}

TEST_F(ClButtonGlyph, OneImageIsEngravedForTheDisabledLook) {
    const std::vector<std::string> art = {
        "......", //
        ".KK...", //
        ".KRK..", //
        "...K..", //
        ".B..K.", //
        "......",
    };
    TClButtonGlyph g;
    g.SetGlyph(Art(art).get());
    auto s = Surface(8, 8);
    ASSERT_NE(g.CreateButtonGlyph(ebsDisabled), nullptr);
    g.DrawButtonGlyph(s->GetCanvas(), TPoint{1, 1}, ebsDisabled, true, clNone, false);
    // The black pixels are the ink; every other pixel of the picture (the background and the other
    // colours alike) leaves the paper.
    ExpectSame(Pixels(*s), Engraved(8, 6, [&](int x, int y) { return art[size_t(y)][size_t(x)] == 'K'; }));
}

TEST_F(ClButtonGlyph, TheStripsOwnDisabledImageTakesTheButtonColours) {
    // Colours that differ from white and grey, so that every recolouring shows.
    const int elements[] = {COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW, COLOR_BTNFACE};
    const COLORREF values[] = {0x00AADD, 0x224466, 0x998877};
    Windows::SetSysColors(3, elements, values);
    const std::vector<std::string> art = {
        "RRRRWGR.", //
        "RRRRGWB.", //
        "RRRRRRW.", //
        "........",
    };
    TClButtonGlyph g;
    g.SetGlyph(Art(art).get());
    ASSERT_EQ(g.GetNumGlyphs(), 2);
    auto s = Surface(4, 4);
    ASSERT_NE(g.CreateButtonGlyph(ebsDisabled), nullptr);
    g.DrawButtonGlyph(s->GetCanvas(), TPoint{}, ebsDisabled, true, clNone, false);
    // White to the highlight, grey to the shadow, the strip's transparent colour to the face, which as
    // the image's bottom-left colour is left out; other colours stay.
    Goldenimage::TImageData want = Pixels(*Surface(4, 4));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const char c = art[size_t(y)][size_t(x + 4)];
            uint32_t& p = want.Pixels[size_t(y * 4 + x)];
            p = c == 'W'   ? Rgb(clBtnHighlight)
                : c == 'G' ? Rgb(clBtnShadow)
                : c == 'R' ? Rgb(clRed)
                : c == 'B' ? Rgb(clBlue)
                           : p;
        }
    ExpectSame(Pixels(*s), want);
}

TEST_F(ClButtonGlyph, AnImageListPictureIsEmbossedWhenDisabled) {
    TImageList list(nullptr, 5, 5);
    auto entry = Art({
        "WWWWW", //
        "WRRWW", //
        "WRBWW", //
        "WWWKW", //
        "WWWWW",
    });
    list.AddMasked(entry.get(), clOlive);
    TClButtonGlyph g;
    g.SetUseImageList(true);
    g.SetImageList(&list);
    EXPECT_EQ(g.GetGlyphSize(), (TRect{0, 0, 0, 0})); // no entry chosen yet
    g.SetImageIndex(0);
    EXPECT_EQ(g.GetGlyphSize(), (TRect{0, 0, 5, 5}));
    auto s = Surface(7, 7);
    g.DrawButtonGlyph(s->GetCanvas(), TPoint{1, 1}, ebsDisabled, true, clNone, false);
    // Every non-white pixel is ink; the white ones leave the paper.
    const Goldenimage::TImageData picture = Pixels(*entry);
    ExpectSame(Pixels(*s), Engraved(7, 5, [&](int x, int y) { return picture.At(x, y) != Rgb(clWhite); }));
    // Enabled, the entry itself; index -1 draws nothing.
    s = Surface(7, 7);
    g.DrawButtonGlyph(s->GetCanvas(), TPoint{1, 1}, ebsUp, true, clNone, false);
    EXPECT_EQ(Pixels(*s).At(3, 3), Rgb(clBlue));
    g.SetImageIndex(-1);
    s = Surface(7, 7);
    g.DrawButtonGlyph(s->GetCanvas(), TPoint{1, 1}, ebsUp, true, clNone, false);
    ExpectSame(Pixels(*s), Pixels(*Surface(7, 7)));
}

TEST_F(ClButtonGlyph, PictureChangesNotifyTheOwner) {
    TClButtonGlyph g;
    int changes = 0;
    g.SetOnChange([&](TObject* Sender) {
        EXPECT_EQ(Sender, &g);
        ++changes;
    });
    g.SetGlyph(Solid(16, 16).get());
    EXPECT_GE(changes, 1);
    g.CreateButtonGlyph(ebsUp);
    EXPECT_NE(g.GetStateImage(ebsUp), nullptr);
    changes = 0;
    g.SetImageIndex(3);
    g.SetImageIndex(3); // unchanged: nothing
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(g.GetStateImage(ebsUp), nullptr); // every change drops the built images
    g.SetUseIcon(true);
    EXPECT_EQ(changes, 1);
    TImageList icons(nullptr, 8, 8);
    icons.AddMasked(Solid(8, 8).get(), clOlive);
    icons.GetIcon(0, g.GetIcon());
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(g.GetGlyphSize(), (TRect{0, 0, 8, 8}));
    // An icon that becomes empty switches itself off.
    g.GetIcon()->SetHandle(nullptr);
    EXPECT_FALSE(g.GetUseIcon());
    EXPECT_EQ(changes, 3);
    // A bitmap changed in place is taken up again.
    g.GetGlyph()->SetSize(48, 16);
    EXPECT_EQ(g.GetNumGlyphs(), 3);
}

TEST_F(ClButtonGlyph, CaptionFlagsFollowThemeLinesAndAccelerators) {
    TClButtonGlyph g;
    struct Case {
        bool MultiLine, ShowAccel;
        TAlignment Alignment;
        DWORD Flags;
    } cases[] = {
        {false, true, taLeftJustify, 0x25}, {false, false, taLeftJustify, 0x25 | 0x100000},
        {true, true, taLeftJustify, 0x4},   {true, true, taRightJustify, 0x6},
        {true, true, taCenter, 0x5},
    };
    for (const Case& c : cases) {
        ClThemes::Log().Calls.clear();
        TClButtonFace f = ThemedFace(TRect{0, 0, 60, 20}, u"Go");
        f.MultiLine = c.MultiLine;
        f.ShowAccel = c.ShowAccel;
        f.Alignment = c.Alignment;
        g.DrawButtonText(Canvas->GetCanvas(), f, TRect{0, 0, 60, 20});
        ASSERT_EQ(ClThemes::Log().Calls.size(), 1u);
        EXPECT_EQ(ClThemes::Log().Calls[0], "text 0 0 Go 2 " + std::to_string(c.Flags) + " 0");
    }
}

TEST_F(ClButtonGlyph, ADisabledCaptionIsEmbossed) {
    TClButtonGlyph g;
    TClButtonFace f;
    f.Client = TRect{0, 0, 60, 20};
    f.Caption = u"Off";
    f.ShowGlyph = false;
    f.TextState = ebsDisabled;
    auto s = Surface(60, 20);
    TRect bounds;
    g.Draw(s->GetCanvas(), f, bounds);
    // Drawn the way the rule says: once one pixel down and right in the highlight, then in place in the
    // shadow, centred on one line with an ellipsis where it does not fit.
    auto want = Surface(60, 20);
    TCanvas* c = want->GetCanvas();
    c->GetBrush()->SetStyle(bsClear);
    TRect r = bounds;
    Types::OffsetRect(r, 1, 1);
    c->GetFont()->SetColor(clBtnHighlight);
    Clvclutils::DrawTextW(c->GetHandle(), u"Off", -1, r, 0x8025);
    r = bounds;
    c->GetFont()->SetColor(clBtnShadow);
    Clvclutils::DrawTextW(c->GetHandle(), u"Off", -1, r, 0x8025);
    ExpectSame(Pixels(*s), Pixels(*want));
    EXPECT_NE(Pixels(*s), Pixels(*Surface(60, 20)));
}

TEST_F(ClButtonGlyph, AnAlphaPictureIsBlendedByEachPixelsAlpha) {
    GdiTest::TMemSurface src(2, 1, 32);
    src.Set(0, 0, 0x80FF0000u); // half-transparent red
    src.Set(1, 0, 0xFF0000FFu); // opaque blue
    TImageList list(nullptr, 2, 1);
    ASSERT_EQ(Windows::ImageList_Add(list.GetHandle(), src.Bitmap(), nullptr), 0);
    TClButtonGlyph g;
    g.SetUseImageList(true);
    g.SetImageList(&list);
    g.SetImageIndex(0);
    auto s = Surface(2, 1);
    g.DrawButtonGlyph(s->GetCanvas(), TPoint{}, ebsUp, true, clNone, true);
    // Each channel: (picture x alpha + paper x (256 - alpha)) / 256.
    auto blend = [](uint32_t Pic, uint32_t Under, uint32_t A) {
        uint32_t r = 0;
        for (int sh : {0, 8, 16})
            r |= ((((Pic >> sh) & 0xFF) * A + ((Under >> sh) & 0xFF) * (256 - A)) >> 8) << sh;
        return r;
    };
    EXPECT_EQ(Pixels(*s).At(0, 0), blend(0xFF0000, Rgb(Paper), 0x80));
    EXPECT_EQ(Pixels(*s).At(1, 0), blend(0x0000FF, Rgb(Paper), 0xFF));
}

TEST_F(ClButtonGlyph, AnIconIsDrawnAtItsSizeOrShrunk) {
    TImageList icons(nullptr, 8, 8);
    icons.AddMasked(Solid(8, 8, clBlue).get(), clOlive);
    TClButtonGlyph g;
    icons.GetIcon(0, g.GetIcon());
    g.SetUseIcon(true);
    g.SetGlyph(Solid(16, 16).get()); // the icon wins over the bitmap
    EXPECT_EQ(g.GetGlyphSize(), (TRect{0, 0, 8, 8}));
    struct Case {
        int Height, Side; // face height, painted side
    } cases[] = {{20, 8}, {6, 4}};
    for (const Case& c : cases) {
        auto s = Surface(20, 20);
        TClButtonFace f;
        f.Client = TRect{0, 0, 20, c.Height};
        f.ShowText = false;
        TRect text;
        g.Draw(s->GetCanvas(), f, text);
        const TPoint at = g.CalcButtonLayout(s->GetCanvas(), f).GlyphPos;
        const Goldenimage::TImageData got = Pixels(*s);
        int blue = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) {
                const bool inside = x >= at.X && x < at.X + c.Side && y >= at.Y && y < at.Y + c.Side;
                EXPECT_EQ(got.At(x, y), inside ? Rgb(clBlue) : Rgb(Paper)) << x << ", " << y;
                blue += inside;
            }
        EXPECT_EQ(blue, c.Side * c.Side);
    }
}

} // namespace clpopbtn_glyph_test
