// Measuring the edit's text: the password mask, tabs as blanks, fit counts from both ends (a tab only
// whole, a surrogate pair never split), one line's layout for every alignment, and hit testing on the
// blanks of a tab. Expected widths come from the platform's own extent of the plain characters.
#include "controls/standard/cledits_measure.h"

#include "tests/platform/gui/gdi_testutil.h"

#include <gtest/gtest.h>

#include <string>

namespace cledits_measure_test {

using namespace Cledits;

namespace {

// A memory DC holding a proportional font, so that different characters have different widths.
class TArialSurface : public GdiTest::TMemSurface {
public:
    TArialSurface() : GdiTest::TMemSurface(200, 60) {
        FFont = Windows::CreateFont(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
        FOld = Windows::SelectObject(DC, FFont);
    }
    ~TArialSurface() {
        Windows::SelectObject(DC, FOld);
        Windows::DeleteObject(FFont);
    }
    int W(const std::u16string& S) const {
        SIZE size;
        Windows::GetTextExtentPoint32W(DC, S.data(), int(S.size()), &size);
        return size.cx;
    }

private:
    HFONT FFont = nullptr;
    HGDIOBJ FOld = nullptr;
};

const std::u16string Pair = u"\U0001D11E"; // one character, two UTF-16 units

} // namespace

TEST(ClEditsMeasure, MaskAndTabExpansion) {
    struct Case {
        std::u16string S;
        char16_t Mask;
        std::u16string Masked;
    } cases[] = {
        {u"ab\r\ncd", u'*', u"**\r\n**"}, {u"a\tb", u'*', u"***"}, {u"abc", 0, u"abc"}, {u"", u'*', u""}};
    for (const Case& c : cases)
        EXPECT_EQ(StringToPassword(c.S, c.Mask), c.Masked);
    EXPECT_EQ(ExpandTabbedString(u"\ta\t", 4), u"    a    ");
    EXPECT_EQ(ExpandTabbedString(u"\t", 2), u"  ");
    EXPECT_EQ(ExpandTabbedString(u"none", 4), u"none");
}

TEST(ClEditsMeasure, TextSizeMasksAndExpandsTabs) {
    TArialSurface dc;
    EXPECT_EQ(TextSize(dc.DC, u"\t", {0, 4}).cx, dc.W(u"    "));
    EXPECT_EQ(TextSize(dc.DC, u"Wil", {u'*', 4}).cx, dc.W(u"***"));
    EXPECT_GT(TextSize(dc.DC, u"Wil", {}).cy, 0);
    // Without a device context (no window) every measurement is zero.
    EXPECT_EQ(TextSize(nullptr, u"abc", {}), TSize{});
    EXPECT_EQ(CharsFitRight(nullptr, 100, u"abc", 0, {}), 0);
    EXPECT_EQ(CharsFitLeft(nullptr, 100, u"abc", 3, {}), 0);
}

TEST(ClEditsMeasure, ExtentsAreCumulativeWithTabsAsBlanks) {
    TArialSurface dc;
    const std::vector<int32_t> r = Extents(dc.DC, u"xW\tiy", 1, 4, {0, 4});
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0], dc.W(u"W"));
    EXPECT_EQ(r[1], dc.W(u"W    "));
    EXPECT_EQ(r[2], dc.W(u"W    i"));
    // Both units of a pair end where the character ends.
    const std::vector<int32_t> p = Extents(dc.DC, u"a" + Pair, 0, 3, {});
    EXPECT_EQ(p[1], p[2]);
    EXPECT_EQ(p[2], dc.W(u"a" + Pair));
}

TEST(ClEditsMeasure, FitCountsFromEitherEnd) {
    TArialSurface dc;
    const std::u16string s = u"Wi\tmx";
    const TMeasureStyle st{0, 4};
    const int wi = dc.W(u"Wi"), tab = dc.W(u"    ");
    struct Case {
        int Width, Start, Right;
    } right[] = {
        {0, 0, 0},    {-5, 0, 0},  {wi, 0, 2},   {wi + tab - 1, 0, 2}, {wi + tab, 0, 3},
        {1000, 0, 5}, {tab, 2, 1}, {1000, 5, 0}, {1000, 9, 0},         {dc.W(u"i") - 1, 1, 0},
    };
    for (const Case& c : right)
        EXPECT_EQ(CharsFitRight(dc.DC, c.Width, s, c.Start, st), c.Right) << c.Width << " from " << c.Start;
    const int mx = dc.W(u"mx");
    struct LeftCase {
        int Width, End, Left;
    } left[] = {
        {mx, 5, 2}, {mx + tab - 1, 5, 2}, {mx + tab, 5, 3}, {1000, 5, 5}, {1000, 2, 2},
        {0, 5, 0},  {100, 0, 0},
    };
    for (const LeftCase& c : left)
        EXPECT_EQ(CharsFitLeft(dc.DC, c.Width, s, c.End, st), c.Left) << c.Width << " before " << c.End;
}

TEST(ClEditsMeasure, SurrogatePairsFitWhole) {
    TArialSurface dc;
    const std::u16string s = u"a" + Pair + u"b";
    const int a = dc.W(u"a"), ap = dc.W(u"a" + Pair);
    EXPECT_EQ(CharsFitRight(dc.DC, ap - 1, s, 0, {}), 1);
    EXPECT_EQ(CharsFitRight(dc.DC, ap, s, 0, {}), 3);
    const int pb = dc.W(Pair + u"b"), b = dc.W(u"b");
    EXPECT_EQ(CharsFitLeft(dc.DC, pb - 1, s, 4, {}), 1);
    EXPECT_EQ(CharsFitLeft(dc.DC, pb, s, 4, {}), 3);
    EXPECT_EQ(CharsFitLeft(dc.DC, b, s, 4, {}), 1);
    // A hit on the right half of the pair lands after it, never between its units.
    TLineGeometry g;
    g.EditRect = {0, 0, 200, 40};
    g.LineHeight = 15;
    const TLineLayout l = LayoutLine(dc.DC, s, 0, 0, {}, g);
    EXPECT_EQ(l.HitColumn(l.X0 + ap - 1), 3);
    EXPECT_EQ(l.HitColumn(l.X0 + a + 1), 1);
}

// A line holding one tab is as wide as four blanks; a hit on the second blank puts the caret before the
// tab, a hit on the fourth after it; the caret after the tab stands after the four blanks.
TEST(ClEditsMeasure, TabHitsAndCaret) {
    TArialSurface dc;
    TLineGeometry g;
    g.EditRect = {3, 2, 180, 50};
    g.LineHeight = 15;
    const TLineLayout l = LayoutLine(dc.DC, u"\t", 0, 0, {0, 4}, g);
    const int blank = dc.W(u" ");
    EXPECT_EQ(l.Width, dc.W(u"    "));
    EXPECT_EQ(l.X0, 3 + 1);
    EXPECT_EQ(l.HitColumn(l.X0 + blank + blank / 2), 0);
    EXPECT_EQ(l.HitColumn(l.X0 + 3 * blank + blank / 2), 1);
    EXPECT_EQ(l.CaretX(1), l.X0 + 4 * blank);
    EXPECT_EQ(l.CaretX(0), l.X0);
    // Past the end of the text a hit gives the line's length.
    EXPECT_EQ(l.HitColumn(170), 1);
}

TEST(ClEditsMeasure, LineGeometryByAlignment) {
    TArialSurface dc;
    TLineGeometry g;
    g.EditRect = {2, 4, 152, 64};
    g.LeftMargin = 1;
    g.RightMargin = 2;
    g.TopMargin = 3;
    g.LineHeight = 15;
    g.TopLine = 1;
    const std::u16string text = u"Wiki";
    const int w = dc.W(text);
    struct Case {
        TAlignment A;
        int Left;
    } cases[] = {
        {taLeftJustify, 2 + 1},
        // Right-aligned text ends 2 pixels before the text area's right edge.
        {taRightJustify, 152 - 2 - 2 - w},
        {taCenter, (152 - 2) / 2 - w / 2 + 1},
    };
    for (const Case& c : cases) {
        g.Alignment = c.A;
        const TLineLayout l = LayoutLine(dc.DC, text, 2, 0, {}, g);
        EXPECT_EQ(l.X0, c.Left) << int(c.A);
        EXPECT_EQ(l.CaretX(4), c.Left + w);
        EXPECT_EQ(l.HitColumn(c.Left), 0);
        EXPECT_EQ(l.HitColumn(c.Left + w - 1), 4);
        EXPECT_EQ(l.Top, 4 + 3 + 15);
        EXPECT_EQ(l.Bottom, 4 + 3 + 30);
    }
    EXPECT_EQ(g.LineAt(4 + 3), 1);
    EXPECT_EQ(g.LineAt(4 + 3 + 15 + 14), 2);
    EXPECT_EQ(g.LineAt(4 + 3 - 1), 0);
}

TEST(ClEditsMeasure, ScrolledLineShowsWhatFits) {
    TArialSurface dc;
    TLineGeometry g;
    g.EditRect = {0, 0, 0, 30};
    g.LineHeight = 15;
    const std::u16string text = u"abcdefghij";
    g.EditRect.Right = 1 + dc.W(u"cde") + 1;
    const TLineLayout l = LayoutLine(dc.DC, text, 0, 2, {}, g);
    EXPECT_EQ(l.FitChars, 3);
    EXPECT_EQ(l.Width, dc.W(u"cde"));
    EXPECT_EQ(l.CaretX(2), l.X0);
    EXPECT_EQ(l.CaretX(4), l.X0 + dc.W(u"cd"));
    // Columns beyond the shown part are still measured (the caret may stand there, out of view).
    EXPECT_EQ(l.CaretX(10), l.X0 + dc.W(u"cdefghij"));
    // A text area narrower than nothing fits nothing.
    g.EditRect.Right = 1;
    EXPECT_EQ(LayoutLine(dc.DC, text, 0, 0, {}, g).FitChars, 0);
}

TEST(ClEditsMeasure, PasswordMaskMeasuresAsterisks) {
    TArialSurface dc;
    TLineGeometry g;
    g.EditRect = {0, 0, 190, 30};
    g.LineHeight = 15;
    const TLineLayout l = LayoutLine(dc.DC, u"Wm\tq", 0, 0, {u'*', 4}, g);
    EXPECT_EQ(l.Masked, u"****");
    EXPECT_EQ(l.Width, dc.W(u"****"));
    EXPECT_EQ(l.CaretX(2), l.X0 + dc.W(u"**"));
}

TEST(ClEditsMeasure, DrawTabbedTextClipsToTheTextArea) {
    TArialSurface dc;
    dc.Fill(0xFFFFFF);
    Windows::SetBkMode(dc.DC, TRANSPARENT);
    Windows::SetTextColor(dc.DC, 0);
    const TRect clip{10, 0, 40, 60};
    const TSize size = DrawTabbedText(dc.DC, 0, 5, u"\tMMMMMMMMMM", 4, clip);
    EXPECT_EQ(size.cx, dc.W(u"    MMMMMMMMMM"));
    EXPECT_EQ(dc.Count(0xFFFFFF, 0, 0, 10, 60), 10 * 60);
    EXPECT_EQ(dc.Count(0xFFFFFF, 40, 0, 200, 60), 160 * 60);
    EXPECT_LT(dc.Count(0xFFFFFF, 10, 0, 40, 60), 30 * 60);
}

TEST(ClEditsMeasure, FontContextMeasuresInTheFont) {
    TFont font;
    font.SetName("Arial");
    font.SetHeight(-13);
    TArialSurface like;
    const Cledits::TFontDC dc(&font, true);
    EXPECT_EQ(TextSize(dc.Get(), u"Wiki", {}).cx, like.W(u"Wiki"));
    EXPECT_EQ(Cledits::TFontDC(&font, false).Get(), nullptr);
}

} // namespace cledits_measure_test
