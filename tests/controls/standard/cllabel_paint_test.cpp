// The effect label's pixels, each picture composed here from the text's one-bit picture by the drawing
// rules: plain text; embossed and recessed copies at (-1, -1) and (+1, +1) under the text; four outline
// copies at the corners; a shadow at its offset; ten extrusion copies graded from the far colour at
// (10, 10) to the near one at (1, 1); a disabled label's highlight copy at (+1, +1) whatever the style;
// the text moved down by half the free height (rounded down) or all of it; Color behind an opaque label,
// the parent behind a transparent one, and a themed parent's background behind either. Painting changes
// no state of the label in any of these looks.
#include "controls/foundation/cluxtheme.h"
#include "tests/controls/foundation/clthemes_fixtures.h"
#include "tests/controls/standard/cllabel_fixtures.h"

#include <gtest/gtest.h>

#include <set>

namespace cllabel_paint_test {

using ClLabelFixtures::Compose;
using ClLabelFixtures::TCopy;
using ControlTest::Rgb;

namespace {

constexpr TColor FormColour = clYellow;
constexpr TColor Ink = clNavy;
const WideString Caption = u"Gale W 8\u00B0";

class ClLabelPaintTest : public ControlTest::FormTest {
protected:
    ClLabelPaintTest() : FormTest(Types::Bounds(40, 40, 300, 200), FormColour) {}
    TClLabel* NewLabel(int Left = 20, int Top = 20) {
        auto* l = Add<TClLabel>(Left, Top, 10, 10);
        l->GetFont()->SetColor(Ink);
        l->SetCaption(Caption);
        return l;
    }
    // What the form shows where the label is.
    GuiTest::TPixels Shown(TClLabel* L) { return Screen().Crop(L->GetBoundsRect()); }
    ClLabelFixtures::TInk InkOf(TClLabel* L) {
        return ClLabelFixtures::InkOf(L, Caption, L->GetWidth(), L->GetHeight());
    }
    // The label shows the picture, and painting it again changes nothing the label holds.
    void ExpectShows(TClLabel* L, const GuiTest::TPixels& Expected) {
        const GuiTest::TPixels shown = Shown(L);
        ASSERT_EQ(shown.Width, Expected.Width);
        ASSERT_EQ(shown.Height, Expected.Height);
        EXPECT_TRUE(ControlTest::PixelsAre(shown, [&](int X, int Y) { return Expected.At(X, Y); }));
        EXPECT_TRUE(ControlTest::PaintIsReadOnly(Form, [L] { return ClLabelFixtures::Snapshot(L); }));
        EXPECT_FALSE(L->Painting()) << "the paint buffer lives only while the label paints";
    }
    TPoint PlainSize(TClLabel* L) { return ClLabelFixtures::TextSize(L, Caption); }
};

// The grey of channel value V.
uint32_t Grey(int V) {
    return uint32_t(V) * 0x010101u;
}

// N x Copy / Depth rounded to the nearest integer, halves to even (exact in integers).
int GradedChannel(int Far, int Copy, int Depth) {
    const int num = Far * Copy, q = num / Depth, rem = num % Depth;
    return 2 * rem > Depth || (2 * rem == Depth && q % 2 == 1) ? q + 1 : q;
}

} // namespace

TEST_F(ClLabelPaintTest, PlainTextStandsOnWhatTheParentShows) {
    TClLabel* l = NewLabel();
    Show();
    const TPoint size = PlainSize(l);
    EXPECT_EQ(l->GetWidth(), size.X);
    EXPECT_EQ(l->GetHeight(), size.Y);
    const ClLabelFixtures::TInk ink = InkOf(l);
    ASSERT_GT(ink.Count(), 20);
    ExpectShows(l, Compose(ink, Rgb(FormColour), {{0, 0, Rgb(Ink)}}));
}

// The raised and outlined styles: their copies in order, then the text in the font's colour; the label
// is one pixel larger than the text (the copies' part left of and above it is cut off).
TEST_F(ClLabelPaintTest, RaisedAndOutlinedStylesDrawTheirCopiesUnderTheText) {
    const uint32_t light = Rgb(clAqua), dark = Rgb(clMaroon), outline = Rgb(clLime), ink = Rgb(Ink);
    struct TCase {
        TClLabelTextStyle Style;
        std::vector<TCopy> Copies;
    } cases[] = {
        {ltsEmbossed, {{-1, -1, light}, {1, 1, dark}, {0, 0, ink}}},
        {ltsRecessed, {{-1, -1, dark}, {1, 1, light}, {0, 0, ink}}},
        {ltsOutlined, {{-1, -1, outline}, {-1, 1, outline}, {1, -1, outline}, {1, 1, outline}, {0, 0, ink}}},
    };
    std::vector<TClLabel*> labels;
    for (size_t i = 0; i < std::size(cases); ++i) {
        TClLabel* l = NewLabel(20, 20 + int(i) * 30);
        l->SetLightColor(clAqua);
        l->SetDarkColor(clMaroon);
        l->SetOutlineColor(clLime);
        l->SetStyle(cases[i].Style);
        labels.push_back(l);
    }
    Show();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(int(cases[i].Style));
        TClLabel* l = labels[i];
        const TPoint size = PlainSize(l);
        EXPECT_EQ(l->GetWidth(), size.X + 1);
        EXPECT_EQ(l->GetHeight(), size.Y + 1);
        ExpectShows(l, Compose(InkOf(l), Rgb(FormColour), cases[i].Copies));
    }
}

TEST_F(ClLabelPaintTest, AShadowLiesUnderTheTextAtItsOffset) {
    TClLabel* l = NewLabel();
    l->SetShadowColor(clGray);
    l->SetEffect(lesShadow);
    Show();
    const TPoint size = PlainSize(l);
    EXPECT_EQ(l->GetWidth(), size.X + 2);
    EXPECT_EQ(l->GetHeight(), size.Y + 2);
    ExpectShows(l, Compose(InkOf(l), Rgb(FormColour), {{2, 2, Rgb(clGray)}, {0, 0, Rgb(Ink)}}));
    // A new offset moves the shadow but leaves the size alone.
    l->SetXOffset(3);
    l->SetYOffset(1);
    EXPECT_EQ(l->GetWidth(), size.X + 2);
    ExpectShows(l, Compose(InkOf(l), Rgb(FormColour), {{3, 1, Rgb(clGray)}, {0, 0, Rgb(Ink)}}));
}

// Depth 10 to the lower right, black near the text and white far from it: copy i stands at (i, i) in the
// grey 255 x i / 10 (copy 10 white, copy 5 128, copy 1 26: halves go to the even neighbour), the
// farthest drawn first; the label grows by 10 both ways. Depth 0 draws no copy and adds nothing.
TEST_F(ClLabelPaintTest, AnExtrusionGradesItsCopiesFromFarToNear) {
    TClLabel* l = NewLabel();
    l->SetNearColor(clBlack);
    l->SetFarColor(clWhite);
    l->SetEffect(lesExtrude);
    TClLabel* flat = NewLabel(20, 100);
    flat->SetEffect(lesExtrude);
    flat->SetDepth(0);
    Show();
    const TPoint size = PlainSize(l);
    EXPECT_EQ(l->GetWidth(), size.X + 10);
    EXPECT_EQ(l->GetHeight(), size.Y + 10);
    EXPECT_EQ(GradedChannel(255, 10, 10), 255);
    EXPECT_EQ(GradedChannel(255, 5, 10), 128);
    EXPECT_EQ(GradedChannel(255, 1, 10), 26);
    std::vector<TCopy> copies;
    for (int i = 10; i >= 1; --i)
        copies.push_back({i, i, Grey(GradedChannel(255, i, 10))});
    copies.push_back({0, 0, Rgb(Ink)});
    ExpectShows(l, Compose(InkOf(l), Rgb(FormColour), copies));
    // Every copy shows somewhere: the copies do not cover each other completely.
    const GuiTest::TPixels shown = Shown(l);
    const std::set<uint32_t> colours(shown.Data.begin(), shown.Data.end());
    for (int i = 1; i <= 10; ++i)
        EXPECT_TRUE(colours.count(Grey(GradedChannel(255, i, 10)))) << "copy " << i;

    EXPECT_EQ(flat->GetWidth(), size.X);
    EXPECT_EQ(flat->GetHeight(), size.Y);
    ExpectShows(flat, Compose(InkOf(flat), Rgb(FormColour), {{0, 0, Rgb(Ink)}}));
}

// The other directions step by their own unit: three copies up and to the left of the text; the label
// does not grow for them.
TEST_F(ClLabelPaintTest, AnExtrusionUpAndLeftIsCutOffAtTheLabel) {
    TClLabel* l = NewLabel();
    l->SetFarColor(clRed);
    l->SetNearColor(clRed);
    l->SetDepth(3);
    l->SetExtrudePosition(lepLeftTop);
    l->SetEffect(lesExtrude);
    Show();
    const TPoint size = PlainSize(l);
    EXPECT_EQ(l->GetWidth(), size.X);
    EXPECT_EQ(l->GetHeight(), size.Y);
    ExpectShows(
        l, Compose(InkOf(l), Rgb(FormColour),
                   {{-3, -3, Rgb(clRed)}, {-2, -2, Rgb(clRed)}, {-1, -1, Rgb(clRed)}, {0, 0, Rgb(Ink)}}));
}

// Disabled, every style draws the same: a DisabledLightColor copy one pixel right and down, the text in
// DisabledDarkColor over it; an effect still lies under both.
TEST_F(ClLabelPaintTest, ADisabledLabelDrawsItsHighlightCopyWhateverTheStyle) {
    const TClLabelTextStyle styles[] = {ltsNormal, ltsEmbossed, ltsRecessed, ltsOutlined};
    std::vector<TClLabel*> labels;
    for (size_t i = 0; i < std::size(styles); ++i) {
        TClLabel* l = NewLabel(20, 10 + int(i) * 30);
        l->SetAutoSize(false);
        l->SetBounds(20, 10 + int(i) * 30, 120, 25);
        l->SetStyle(styles[i]);
        l->SetDisabledLightColor(clFuchsia);
        l->SetDisabledDarkColor(clTeal);
        l->SetEnabled(false);
        labels.push_back(l);
    }
    labels[3]->SetShadowColor(clSilver);
    labels[3]->SetEffect(lesShadow);
    Show();
    for (size_t i = 0; i < std::size(styles); ++i) {
        SCOPED_TRACE(int(styles[i]));
        std::vector<TCopy> copies;
        if (i == 3) copies.push_back({2, 2, Rgb(clSilver)});
        copies.push_back({1, 1, Rgb(clFuchsia)});
        copies.push_back({0, 0, Rgb(clTeal)});
        ExpectShows(labels[i], Compose(InkOf(labels[i]), Rgb(FormColour), copies));
    }
}

// Layout: the text moves down by the free height below it (tlBottom) or half of it rounded toward zero
// (tlCenter); 7 free pixels put a centred text 3 down.
TEST_F(ClLabelPaintTest, LayoutMovesTheTextByTheFreeHeight) {
    struct TCase {
        TTextLayout Layout;
        int Down;
    } cases[] = {{tlTop, 0}, {tlCenter, 3}, {tlBottom, 7}};
    std::vector<TClLabel*> labels;
    for (size_t i = 0; i < std::size(cases); ++i) {
        TClLabel* l = NewLabel(20, 10 + int(i) * 40);
        l->SetAutoSize(false);
        const TPoint size = PlainSize(l);
        l->SetBounds(20, 10 + int(i) * 40, size.X + 5, size.Y + 7);
        l->SetLayout(cases[i].Layout);
        labels.push_back(l);
    }
    Show();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(int(cases[i].Layout));
        ExpectShows(labels[i], Compose(InkOf(labels[i]), Rgb(FormColour), {{0, cases[i].Down, Rgb(Ink)}}));
    }
}

// A right-to-left label on the screen is drawn again at once in its new direction: its text, left-aligned,
// stands at the label's right edge (a word of Latin letters reads the same in either order), and back.
TEST_F(ClLabelPaintTest, ANewDirectionShowsAtOnce) {
    const WideString word = u"Gale";
    TClLabel* l = NewLabel();
    l->SetCaption(word);
    l->SetAutoSize(false);
    const TPoint size = ClLabelFixtures::TextSize(l, word);
    constexpr int Free = 17;
    l->SetBounds(20, 20, size.X + Free, size.Y);
    Show();
    const ClLabelFixtures::TInk ink = ClLabelFixtures::InkOf(l, word, l->GetWidth(), l->GetHeight());
    ASSERT_GT(ink.Count(), 20);
    ExpectShows(l, Compose(ink, Rgb(FormColour), {{0, 0, Rgb(Ink)}}));
    l->SetBiDiMode(bdRightToLeft);
    ExpectShows(l, Compose(ink, Rgb(FormColour), {{Free, 0, Rgb(Ink)}}));
    l->SetBiDiMode(bdLeftToRight);
    ExpectShows(l, Compose(ink, Rgb(FormColour), {{0, 0, Rgb(Ink)}}));
}

// An opaque label fills itself with Color; a transparent one (the default) shows the parent.
TEST_F(ClLabelPaintTest, AnOpaqueLabelFillsItselfWithItsColour) {
    TClLabel* l = NewLabel();
    EXPECT_TRUE(l->GetTransparent());
    l->SetColor(clSilver);
    l->SetTransparent(false);
    Show();
    ExpectShows(l, Compose(InkOf(l), Rgb(clSilver), {{0, 0, Rgb(Ink)}}));
    l->SetTransparent(true);
    ExpectShows(l, Compose(InkOf(l), Rgb(FormColour), {{0, 0, Rgb(Ink)}}));
}

// On a parent with visual-style data the parent's own background shows behind the label, even an
// opaque one; UseXPThemes off gives Color back.
class ClLabelThemedParentTest : public ClThemes::TThemedFormTest {};

TEST_F(ClLabelThemedParentTest, AThemedParentsBackgroundShowsEvenBehindAnOpaqueLabel) {
    static HWND themedWindow = nullptr;
    Cluxtheme::GetWindowTheme = [](HWND Wnd) {
        return Wnd != nullptr && Wnd == themedWindow ? reinterpret_cast<HTHEME>(intptr_t(0x77))
                                                     : HTHEME(nullptr);
    };
    Form->SetColor(clYellow);
    auto* l = new TClLabel(Form);
    l->SetParent(Form);
    l->SetBounds(20, 20, 10, 10);
    l->GetFont()->SetColor(Ink);
    l->SetCaption(Caption);
    l->SetColor(clSilver);
    l->SetTransparent(false);
    Form->Show();
    themedWindow = Form->GetHandle();
    Windows::InvalidateRect(Form->GetHandle(), nullptr, true);
    GuiTest::PumpUntilIdle();
    auto shown = [&] { return GuiTest::ReadWindow(Form->GetHandle(), true).Crop(l->GetBoundsRect()); };
    const ClLabelFixtures::TInk ink = ClLabelFixtures::InkOf(l, Caption, l->GetWidth(), l->GetHeight());
    const GuiTest::TPixels themed = Compose(ink, Rgb(clYellow), {{0, 0, Rgb(Ink)}});
    EXPECT_TRUE(ControlTest::PixelsAre(shown(), [&](int X, int Y) { return themed.At(X, Y); }));
    EXPECT_TRUE(ControlTest::PaintIsReadOnly(Form, [l] { return ClLabelFixtures::Snapshot(l); }));

    l->SetUseXPThemes(false);
    GuiTest::PumpUntilIdle();
    const GuiTest::TPixels own = Compose(ink, Rgb(clSilver), {{0, 0, Rgb(Ink)}});
    EXPECT_TRUE(ControlTest::PixelsAre(shown(), [&](int X, int Y) { return own.At(X, Y); }));
    themedWindow = nullptr;
}

// A label of no size paints nothing and survives its paint.
TEST_F(ClLabelPaintTest, AZeroSizeLabelPaintsNothing) {
    TClLabel* l = NewLabel();
    l->SetAutoSize(false);
    l->SetBounds(20, 20, 0, 0);
    l->SetEffect(lesExtrude);
    Show();
    EXPECT_TRUE(ControlTest::PaintIsReadOnly(Form, [l] { return ClLabelFixtures::Snapshot(l); }));
    EXPECT_TRUE(ControlTest::Filled(Screen(), Types::Rect(0, 0, 300, 200), Rgb(FormColour)));
}

// The caption is measured by one layout step, read by AutoSize and by paint: a change of caption, font,
// effect or layout marks it stale, and the size and the next paint follow the new measurement.
TEST_F(ClLabelPaintTest, AChangeIsMeasuredOnceAndReadBySizeAndPaint) {
    TClLabel* l = NewLabel();
    Show();
    EXPECT_FALSE(l->LayoutStale()) << "the paint measured the label";
    const TPoint size = PlainSize(l);
    EXPECT_EQ(l->GetTextLayout().Bounds, (TRect{0, 0, size.X, size.Y}));

    // A new caption sizes the label from the new measurement, and the paint shows it.
    const WideString longer = u"Sturm NW 10\u00B0";
    l->SetCaption(longer);
    const TPoint longSize = ClLabelFixtures::TextSize(l, longer);
    EXPECT_EQ(l->GetWidth(), longSize.X);
    EXPECT_EQ(l->GetHeight(), longSize.Y);
    Pump();
    EXPECT_FALSE(l->LayoutStale());
    ExpectShows(l, Compose(ClLabelFixtures::InkOf(l, longer, l->GetWidth(), l->GetHeight()), Rgb(FormColour),
                           {{0, 0, Rgb(Ink)}}));
    l->SetCaption(Caption);

    // A larger font: measured anew before AutoSize reads it.
    l->GetFont()->SetSize(l->GetFont()->GetSize() + 6);
    const TPoint bigSize = PlainSize(l);
    ASSERT_GT(bigSize.Y, size.Y);
    EXPECT_EQ(l->GetWidth(), bigSize.X);
    EXPECT_EQ(l->GetHeight(), bigSize.Y);

    // A shadow's offset moves its measured area but leaves the size alone.
    l->SetEffect(lesShadow);
    EXPECT_EQ(l->GetWidth(), bigSize.X + 2);
    l->SetXOffset(5);
    EXPECT_TRUE(l->LayoutStale());
    EXPECT_EQ(l->GetTextLayout().Effect, (TRect{5, 2, bigSize.X + 5, bigSize.Y + 2}));
    EXPECT_EQ(l->GetWidth(), bigSize.X + 2);
    l->SetEffect(lesNone);

    // The framework label's Layout, set without the label hearing of it, is read by the next paint.
    l->SetAutoSize(false);
    l->SetBounds(20, 20, bigSize.X, bigSize.Y + 9);
    Pump();
    EXPECT_EQ(l->GetTextLayout().TextTop, 0);
    l->SetLayout(tlBottom);
    Pump();
    EXPECT_EQ(l->GetTextLayout().TextTop, 9);
    ExpectShows(l, Compose(InkOf(l), Rgb(FormColour), {{0, 9, Rgb(Ink)}}));
}

} // namespace cllabel_paint_test
