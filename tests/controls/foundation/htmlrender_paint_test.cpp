// The HTML renderer's layout, painting and hit testing. The expected pictures are drawn with the
// platform's plain text output at the places the layout rules give: every run one pixel wider than its
// text, lines as high as their tallest item (at least the default height, a later paragraph 3/2 of
// it), text on the line's baseline (the line's largest descent above its bottom), alignment inside the
// painted rectangle.
#include "controls/foundation/clvclutils.h"
#include "controls/foundation/htmlrender.h"
#include "tests/controls/foundation/cldraw_fixtures.h"
#include "tests/controls/foundation/htmlrender_fixtures.h"

#include <algorithm>

namespace htmlrender_paint_test {

using namespace ClDraw;

namespace {

// These values hold red in the high byte, whereas a TColor holds it in the low byte. ColorOf
// stands between the two wherever such a value goes to a canvas, a brush or the renderer.
constexpr uint32_t Ink = 0x000000, Purple = 0x800080, Yellow = 0xFFFF00, Paper = 0xF0F0E0;

// A font of the kind the renderer sets up for a run.
struct TSpec {
    // A negative height asks for the character height without the font's internal leading, so the
    // cell height in tmHeight can exceed 11. That is why the tests take the larger of 11 and the
    // measured height.
    int Height = -11;
    TFontStyles Style;
    const char* Face = "MS Sans Serif";
};

// A surface that draws what the rules say the renderer draws, and measures as the layout measures.
class TPage : public TSurface {
public:
    // Both pages of a comparison start filled with Paper, so a pixel the renderer should have left
    // alone shows up as a difference.
    TPage(int W, int H) : TSurface(W, H, Paper) {}

    // The stock font goes back into the device context before the local font is destroyed, because
    // a font must not be deleted while it is selected. Width and Text end the same way.
    TEXTMETRICW Metrics(const TSpec& Spec) {
        TFont font;
        Use(font, Spec);
        TEXTMETRICW tm;
        Windows::GetTextMetricsW(DC, &tm);
        Windows::SelectObject(DC, Windows::GetStockObject(SYSTEM_FONT));
        return tm;
    }
    using TSurface::Height;
    using TSurface::Width;
    // This overload would hide the surface's own Height() but for the using-declaration above, and
    // Box needs that one for clipping.
    int Height(const TSpec& Spec) { return Metrics(Spec).tmHeight; }
    int Descent(const TSpec& Spec) { return Metrics(Spec).tmDescent; }
    // A run's width: the measured text and one pixel.
    int Width(const TSpec& Spec, const std::u16string& Text) {
        // DT_CALCRECT draws nothing and only grows the empty rectangle to the text. DT_NOPREFIX
        // makes an ampersand count as a character instead of as an underline mark.
        TFont font;
        Use(font, Spec);
        TRect r{0, 0, 0, 0};
        Clvclutils::DrawTextW(DC, Text.data(), int(Text.size()), r,
                              DT_SINGLELINE | DT_CALCRECT | DT_NOPREFIX);
        Windows::SelectObject(DC, Windows::GetStockObject(SYSTEM_FONT));
        return r.Right - r.Left + 1;
    }
    // Text with its baseline at Y; Back clNone: transparent.
    void Text(const TSpec& Spec, int X, int Baseline, const std::u16string& S, TColor Color,
              TColor Back = clNone) {
        TFont font;
        Use(font, Spec);
        // Baseline alignment lets runs of different fonts be placed with one common Y, without
        // knowing each font's ascent.
        Windows::SetTextAlign(DC, TA_BASELINE);
        // System colours such as clWindowText are only indexes until ColorToRGB resolves them, and
        // GDI takes plain colour values.
        Windows::SetTextColor(DC, Graphics::ColorToRGB(Color));
        Windows::SetBkMode(DC, Back == clNone ? TRANSPARENT : OPAQUE);
        if (Back != clNone) Windows::SetBkColor(DC, Graphics::ColorToRGB(Back));
        Windows::ExtTextOutW(DC, X, Baseline, 0, nullptr, S.data(), UINT(S.size()), nullptr);
        // DrawText expects top alignment, and Width is often called on the same page between two
        // calls of Text, so the default has to be restored here.
        Windows::SetTextAlign(DC, TA_TOP);
        Windows::SelectObject(DC, Windows::GetStockObject(SYSTEM_FONT));
    }
    // X2 and Y2 are excluded: Box(30, 0, 70, 10, Red) fills columns 30 to 69 and rows 0 to 9.
    // Parts outside the surface are clipped.
    void Box(int X1, int Y1, int X2, int Y2, uint32_t Rgb) {
        for (int y = std::max(Y1, 0); y < std::min(Y2, Height()); ++y)
            for (int x = std::max(X1, 0); x < std::min(X2, Width()); ++x)
                Set(x, y, Rgb);
    }

private:
    // The caller owns the font and must keep it alive until it has selected another one, which is
    // why the font is passed in rather than made here.
    void Use(TFont& Font, const TSpec& Spec) {
        Font.SetName(Spec.Face);
        Font.SetHeight(Spec.Height);
        Font.SetStyle(Spec.Style);
        Windows::SelectObject(DC, Font.GetHandle());
    }
};

// Maps each colour a picture may hold to a character. A test with further colours passes them as
// Extra, and they get 'A', 'B' and so on in the order given.
GoldenTest::TArtLegend Legend(std::initializer_list<TColor> Extra = {}) {
    GoldenTest::TArtLegend l{{'.', Paper},
                             {'#', Ink},
                             {'r', Red},
                             {'b', Blue},
                             {'g', Green},
                             {'p', Purple},
                             {'y', Yellow},
                             {'s', Rgb(clBtnShadow)},
                             {'f', Rgb(clBtnFace)},
                             {'w', Rgb(clWindowText)}};
    char c = 'A';
    for (TColor x : Extra)
        l.emplace(c++, Rgb(x));
    return l;
}

::testing::AssertionResult Same(const TPage& Actual, const TPage& Expected, const std::string& Name,
                                const GoldenTest::TArtLegend& L = Legend()) {
    // The expected page is turned into art with the same legend that reads the actual one, so no
    // test needs a picture typed in by hand, and the font installed may have any metrics.
    return GoldenTest::MatchesArt(Actual.Image(), GoldenTest::ToArt(Expected.Image(), L), L, Name);
}

class HtmlPaint : public ::testing::Test {
protected:
    void SetUp() override {
        // Counted before the renderer exists, so that the count in TearDown can only match if the
        // renderer has given back every object it made.
        FObjects = Gdi::ObjectCount();
        R = std::make_unique<TClHTMLRender>();
    }
    void TearDown() override {
        // The renderer has to go before the count. The pages, bitmaps and fonts of a test are
        // locals of its body and are already gone by now.
        R.reset();
        EXPECT_EQ(Gdi::ObjectCount(), FObjects) << "the renderer deletes what it makes";
    }
    // Parses the text and checks the structure of the result, so a test may rely on item 0 being
    // the first line's break item. A fatal failure in the check only leaves the helper, and the
    // test body still runs on.
    TClHTMLData& Prepare(const std::u16string& Text) {
        R->PrepareText(Text, 0, false);
        HtmlTest::ExpectInvariants(*R->GetCurrentData());
        return *R->GetCurrentData();
    }
    // Paints the prepared text on a page through a canvas over the page's device context.
    void Paint(TPage& Page, const TPoint& S, const TRect& Area, TColor Adjust = clNone) {
        // The canvas only borrows the page's device context. It is detached again before the
        // canvas is destroyed, since the page still needs the context for Image(). Right and
        // Bottom of Area are painted too, so a page 60 pixels wide is covered by a Right of 59.
        TCanvas canvas;
        canvas.SetHandle(Page.DC);
        R->DrawText(&canvas, S, Area, Adjust);
        canvas.SetHandle(nullptr);
    }
    std::unique_ptr<TClHTMLRender> R;

private:
    int FObjects = 0;
};

TEST_F(HtmlPaint, OneLineSitsOnItsBaseline) {
    TClHTMLData& d = Prepare(u"abc");
    TPage actual(60, 24), expected(60, 24);
    const TSpec f;
    // With a tmHeight of 13 and a descent of 3, h is 13 and the baseline in a rectangle starting
    // at 3 lies at 3 + 13 - 3 = 13.
    const int h = std::max(11, expected.Height(f)), descent = expected.Descent(f);
    EXPECT_EQ(d.TextHeight, h);
    EXPECT_EQ(d.TextWidth, expected.Width(f, u"abc"));
    // The break item that opens a line carries the line's measures, so the descent is read from
    // item 0 and not from the run.
    EXPECT_EQ(static_cast<TClHTMLBreakItem*>(d.Item(0))->GetLineDescent(), descent);
    EXPECT_EQ(R->GetTextSize(), (TSize{d.TextWidth, d.TextHeight}));

    Paint(actual, {0, 0}, {5, 3, 55, 23});
    expected.Text(f, 5, 3 + h - descent, u"abc", clWindowText);
    EXPECT_TRUE(Same(actual, expected, "html_one_line"));
    // Painting records in the data the rectangle it was given.
    EXPECT_EQ(d.DrawRect, (TRect{5, 3, 55, 23}));
}

TEST_F(HtmlPaint, LinesStackAndALaterParagraphIsTaller) {
    TClHTMLData& d = Prepare(u"one<p>two<br>three");
    TPage actual(60, 60), expected(60, 60);
    const TSpec f;
    const int th = expected.Height(f), descent = expected.Descent(f);
    // Three halves of 11 is 16.5, expected as 17. Only the line begun by the later paragraph gets
    // it: with a 13 pixel font the lines are 13, 17 and 13 high.
    const int h1 = std::max(11, th), h2 = std::max(17, th), h3 = std::max(11, th);
    EXPECT_EQ(d.TextHeight, h1 + h2 + h3);
    EXPECT_EQ(d.LineCount(), 3);

    Paint(actual, {0, 0}, {0, 0, 59, 59});
    expected.Text(f, 0, h1 - descent, u"one", clWindowText);
    // The paragraph's additional height lies above its text, because the baseline is still
    // measured from the line's bottom.
    expected.Text(f, 0, h1 + h2 - descent, u"two", clWindowText);
    expected.Text(f, 0, h1 + h2 + h3 - descent, u"three", clWindowText);
    EXPECT_TRUE(Same(actual, expected, "html_lines"));
}

TEST_F(HtmlPaint, RunsOfSeveralFontsShareTheLinesBaseline) {
    Prepare(u"a<font size=+6>B</font><b>c</b><i>d</i>");
    TPage actual(80, 40), expected(80, 40);
    const TSpec small, big{-19, {}}, bold{-11, {fsBold}}, italic{-11, {fsItalic}};
    const int h = std::max({11, expected.Height(small), expected.Height(big), expected.Height(bold)});
    // The line's height and its descent are separate maxima and may come from different runs.
    // Taking both from the tallest run would put the baseline wrong when another font reaches
    // further down.
    const int descent = std::max({expected.Descent(small), expected.Descent(big), expected.Descent(bold)});
    Paint(actual, {0, 0}, {0, 0, 79, 39});
    int x = 0;
    expected.Text(small, x, h - descent, u"a", clWindowText);
    // x first moves on by the width of the run before, measured in that run's own font. No other
    // argument reads x, so the order in which the arguments are evaluated does not matter.
    expected.Text(big, x += expected.Width(small, u"a"), h - descent, u"B", clWindowText);
    expected.Text(bold, x += expected.Width(big, u"B"), h - descent, u"c", clWindowText);
    expected.Text(italic, x += expected.Width(bold, u"c"), h - descent, u"d", clWindowText);
    EXPECT_TRUE(Same(actual, expected, "html_fonts"));
}

TEST_F(HtmlPaint, AlignmentInsideTheRectangle) {
    Prepare(u"<p align=center>xy<br>wide text<p align=right>r");
    TPage actual(120, 60), expected(120, 60);
    const TSpec f;
    const int th = expected.Height(f), descent = expected.Descent(f);
    // The text opens with a paragraph tag, yet its first line has only the default minimum of 11.
    // The higher minimum of 17 applies to the second paragraph, the third line.
    const int h1 = std::max(11, th), h2 = std::max(11, th), h3 = std::max(17, th);
    const int w1 = expected.Width(f, u"xy"), w2 = expected.Width(f, u"wide text"),
              w3 = expected.Width(f, u"r");
    // R is 100 pixels wide: the painted area, and so the width aligned in, is 101.
    Paint(actual, {0, 0}, {10, 0, 110, 59});
    // The division rounds down: a run 15 pixels wide starts at 10 + (101 - 1 - 15) / 2 = 52.
    expected.Text(f, 10 + (101 - 1 - w1) / 2, h1 - descent, u"xy", clWindowText);
    expected.Text(f, 10 + (101 - 1 - w2) / 2, h1 + h2 - descent, u"wide text", clWindowText);
    // One column stays free at the right: a run 5 pixels wide starts at 10 + 101 - 5 - 1 = 105 and
    // ends at 109, while the area's last column is 110.
    expected.Text(f, 10 + 101 - w3 - 1, h1 + h2 + h3 - descent, u"r", clWindowText);
    EXPECT_TRUE(Same(actual, expected, "html_align"));
}

// The figures of a centred line: a first line 40 pixels wide in an R 100 pixels wide starts at 30 when
// painted and at 29 when hit. The picture is the one the program gave while the text was parsed:
// painting asks for none.
TEST_F(HtmlPaint, ACentredLineIsPaintedAt30AndHitFrom29) {
    TBitmap picture;
    picture.SetPixelFormat(pf32bit);
    picture.SetSize(40, 10);
    picture.GetCanvas()->GetBrush()->SetColor(ColorOf(Red));
    picture.GetCanvas()->FillRect({0, 0, 40, 10});
    // Only this one pixel is blue, so exactly one pixel of the picture is left out when painted,
    // and the expected page has Paper at (30, 9).
    picture.GetCanvas()->SetPixel(0, 9, ColorOf(Blue)); // the transparent colour
    int asked = 0;
    // The handler refers to locals of this test, while R lives on until TearDown. The counter
    // tells parsing from painting: it must be 1 after Prepare and still 1 after Paint.
    R->SetOnImageNeeded([&](TObject*, const TClFString&, TBitmap*& Image) {
        ++asked;
        Image = &picture;
    });
    TClHTMLData& d = Prepare(u"<p align=center><img src=p>");
    // A picture's width is taken as it is, without the one pixel added to a run of text. Its 10
    // rows are less than the default height, so the line stays 11 high.
    ASSERT_EQ(d.Item(0)->TokenWidth, 40);
    const int h = d.Item(0)->TokenHeight;
    ASSERT_EQ(h, 11);
    EXPECT_EQ(asked, 1);

    TPage actual(120, 20), expected(120, 20);
    Paint(actual, {0, 0}, {0, 0, 100, 19});
    EXPECT_EQ(asked, 1) << "painting asked for the picture";
    // (101 - 1 - 40) / 2 gives the 30. The picture is painted in rows 0 to 9, whereas the hit test
    // below finds it in rows 1 to 10, so the two sets of numbers must not be derived from one
    // another.
    expected.Box(30, 0, 70, 10, Red);
    expected.Set(30, 9, Paper);
    EXPECT_TRUE(Same(actual, expected, "html_centred_image"));

    const TRect r{0, 0, 100, 19};
    EXPECT_EQ(R->FindItemAt({28, 5}, {0, 0}, r), nullptr);
    // Both ends count as hits: columns 29 to 69 are 41 columns for a picture 40 wide.
    EXPECT_EQ(R->FindItemAt({29, 5}, {0, 0}, r), d.Item(1));
    EXPECT_EQ(R->FindItemAt({69, 5}, {0, 0}, r), d.Item(1));
    EXPECT_EQ(R->FindItemAt({70, 5}, {0, 0}, r), nullptr);
    // The image stands on the line's bottom: 10 pixels from 1 to 11.
    EXPECT_EQ(R->FindItemAt({40, 0}, {0, 0}, r), nullptr);
    EXPECT_EQ(R->FindItemAt({40, 1}, {0, 0}, r), d.Item(1));
    EXPECT_EQ(R->FindItemAt({40, 10}, {0, 0}, r), d.Item(1));
    EXPECT_EQ(R->FindItemAt({40, 11}, {0, 0}, r), nullptr) << "below the last line";
    // The stale value shows that a failed query empties the string instead of leaving the caller
    // with an earlier link.
    WideString href = u"stale";
    EXPECT_FALSE(R->IsCursorOverLink({40, 5}, {0, 0}, r, href)) << "an image is no link";
    EXPECT_TRUE(href.empty());
}

TEST_F(HtmlPaint, ColoursOfRunsLinksAndTheCaller) {
    const std::u16string text = u"<font color=#FF0000>r</font><a href=x>L</a>d<font bgcolor=#00FF00>g</font>";
    TClHTMLData& d = Prepare(text);
    TPage probe(10, 10);
    const TSpec f, link{-11, {fsUnderline}};
    // The probe page serves only for measuring. All four pages share the one parse, so the
    // positions are worked out once, with the link measured in its underlined font.
    const int h = std::max(11, probe.Height(f)), base = h - probe.Descent(f);
    const int xr = 0, xl = xr + probe.Width(f, u"r"), xd = xl + probe.Width(link, u"L"),
              xg = xd + probe.Width(f, u"d");

    {
        TPage actual(50, 20), expected(50, 20);
        Paint(actual, {0, 0}, {0, 0, 49, 19});
        expected.Text(f, xr, base, u"r", ColorOf(Red));
        expected.Text(link, xl, base, u"L", clBlue);
        expected.Text(f, xd, base, u"d", clWindowText);
        expected.Text(f, xg, base, u"g", clWindowText, ColorOf(Green));
        EXPECT_TRUE(Same(actual, expected, "html_colours"));
    }
    {
        // The caller's colours replace those of runs without colours of their own; a link keeps its text
        // colour and takes the caller's background.
        TPage actual(50, 20), expected(50, 20);
        TCanvas canvas;
        canvas.SetHandle(actual.DC);
        R->DrawTextEx(&canvas, {0, 0}, {0, 0, 49, 19}, true, ColorOf(Purple), ColorOf(Yellow), 0, 0, clNone);
        canvas.SetHandle(nullptr);
        // A single colour of its own is enough to shut out both of the caller's: "r" sets only its
        // text colour and yet stays transparent, and "g" sets only its background and yet keeps
        // clWindowText.
        expected.Text(f, xr, base, u"r", ColorOf(Red));
        expected.Text(link, xl, base, u"L", clBlue, ColorOf(Yellow));
        expected.Text(f, xd, base, u"d", ColorOf(Purple), ColorOf(Yellow));
        expected.Text(f, xg, base, u"g", clWindowText, ColorOf(Green));
        EXPECT_TRUE(Same(actual, expected, "html_colours_caller"));
    }
    {
        // A white AdjustColor darkens every text colour to half.
        TPage actual(50, 20), expected(50, 20);
        Paint(actual, {0, 0}, {0, 0, 49, 19}, clWhite);
        const TColor half[] = {Clvclutils::ColorDarker(ColorOf(Red), 50), Clvclutils::ColorDarker(clBlue, 50),
                               Clvclutils::ColorDarker(clWindowText, 50)};
        // Half of 255 is 127.5, which comes out as 0x80. The red sits in the low byte, as in every
        // TColor.
        EXPECT_EQ(half[0], TColor(0x000080)) << "each component halved";
        expected.Text(f, xr, base, u"r", half[0]);
        expected.Text(link, xl, base, u"L", half[1]);
        expected.Text(f, xd, base, u"d", half[2]);
        // The adjustment touches the text only; the run's own background stays full green.
        expected.Text(f, xg, base, u"g", half[2], ColorOf(Green));
        // The darkened red and blue are not in the standard legend, so they are added as 'A' and
        // 'B'.
        EXPECT_TRUE(Same(actual, expected, "html_colours_adjusted", Legend({half[0], half[1]})));
    }
    {
        // The selected link in the data's highlight colours.
        d.SelectedItem = d.Item(2);
        d.HighlightColor = ColorOf(Yellow);
        d.HighlightBgColor = ColorOf(Purple);
        TPage actual(50, 20), expected(50, 20);
        Paint(actual, {0, 0}, {0, 0, 49, 19});
        expected.Text(f, xr, base, u"r", ColorOf(Red));
        expected.Text(link, xl, base, u"L", ColorOf(Yellow), ColorOf(Purple));
        expected.Text(f, xd, base, u"d", clWindowText);
        expected.Text(f, xg, base, u"g", clWindowText, ColorOf(Green));
        EXPECT_TRUE(Same(actual, expected, "html_colours_selected"));
    }
}

TEST_F(HtmlPaint, TheShiftScrollsTheTextInsideR) {
    Prepare(u"first<br>second<br>third");
    TPage actual(40, 20), expected(40, 20);
    const TSpec f;
    const int h = std::max(11, expected.Height(f)), descent = expected.Descent(f);
    // The shift takes the first line wholly out at the top and cuts into the second. With h = 13
    // it is 16, and the lines start at -16, -3 and 10, so clipping at the upper edge is covered
    // too.
    const TPoint s{4, h + 3};
    Paint(actual, s, {0, 0, 39, 19});
    expected.Text(f, -s.X, h - descent - s.Y, u"first", clWindowText);
    expected.Text(f, -s.X, 2 * h - descent - s.Y, u"second", clWindowText);
    expected.Text(f, -s.X, 3 * h - descent - s.Y, u"third", clWindowText);
    EXPECT_TRUE(Same(actual, expected, "html_shifted"));
}

TEST_F(HtmlPaint, ListBulletsAndRules) {
    TClHTMLData& d = Prepare(u"<ul><li>item</ul>a<hr>b");
    // The places worked out below depend on this sequence: leaving the list starts a new line, and
    // the rule has a line break on either side.
    ASSERT_EQ(HtmlTest::Describe(d),
              (std::vector<std::string>{"para", "ul", "li", "'item'", "br", "'a'", "br", "hr", "br", "'b'"}));
    TPage actual(60, 80), expected(60, 80);
    const TSpec f;
    const TEXTMETRICW tm = expected.Metrics(f);
    const int th = tm.tmHeight, descent = tm.tmDescent;
    const int h = std::max(11, th);
    // The list's indent is the font's widest character and the bullet's diameter its average one,
    // so both follow the installed font.
    const int indent = tm.tmMaxCharWidth, d0 = tm.tmAveCharWidth;
    Paint(actual, {0, 0}, {0, 0, 59, 79});

    // Line 1 holds the nesting item only; line 2 the bullet and the item; line 3 (after "/ul") "a".
    int y2 = 11;
    auto* li = static_cast<TClHTMLBreakItem*>(d.Item(2));
    ASSERT_EQ(li->Indent, indent);
    ASSERT_EQ(li->TokenHeight, h);
    // The bullet is centred in the part of the line above the descent, then moved down by the
    // descent. With h = 13, a descent of 3 and a diameter of 5 its top is 11 + 3 + (13 - 3 - 5) /
    // 2 = 16.
    int bulletTop = y2 + descent + (h - descent - d0) / 2;
    {
        // A real ellipse is drawn, because the pixels of so small a circle depend on GDI's own
        // rounding. Its right edge stops short of the text at indent.
        HBRUSH brush = Windows::CreateSolidBrush(Graphics::ColorToRGB(clWindowText));
        HGDIOBJ oldBrush = Windows::SelectObject(expected.DC, brush);
        HGDIOBJ oldPen = Windows::SelectObject(expected.DC, Windows::GetStockObject(BLACK_PEN));
        Windows::Ellipse(expected.DC, indent - d0 - 1, bulletTop, indent - 1, bulletTop + d0);
        // The old pen and brush go back first, since a brush still selected cannot be deleted and
        // would upset the object count in TearDown.
        Windows::SelectObject(expected.DC, oldPen);
        Windows::SelectObject(expected.DC, oldBrush);
        Windows::DeleteObject(brush);
    }
    expected.Text(f, indent, y2 + h - descent, u"item", clWindowText);
    int y3 = y2 + h;
    expected.Text(f, 0, y3 + h - descent, u"a", clWindowText);
    // The rule's line: a line break of the default height, the rule halfway down it over the full width.
    int y4 = y3 + h;
    // 11 / 2 is 5, so the rule takes the sixth and seventh rows of its line, the shadow colour
    // above the face colour.
    int ruleTop = y4 + 11 / 2;
    expected.Box(0, ruleTop, 60, ruleTop + 1, Rgb(clBtnShadow));
    expected.Box(0, ruleTop + 1, 60, ruleTop + 2, Rgb(clBtnFace));
    int y5 = y4 + 11;
    expected.Text(f, 0, y5 + h - descent, u"b", clWindowText);
    EXPECT_TRUE(Same(actual, expected, "html_list_rule"));
}

TEST_F(HtmlPaint, SubscriptAndSuperscript) {
    TClHTMLData& d = Prepare(u"x<sub>2</sub>y<sup>3</sup>");
    TPage actual(60, 30), expected(60, 30);
    const TSpec f, small{-9, {}};
    const int th = expected.Height(f), ts = expected.Height(small);
    // Layout: a subscript reaches a quarter of its height further down, a superscript is two thirds
    // taller and reaches half its height less far down.
    const int subHeight = ts + ts / 4, supHeight = ts + 2 * ts / 3;
    const int h = std::max({11, th, subHeight, supHeight});
    // With ts = 11 and descents of 3 for the normal font and 2 for the small one, the candidates
    // are 3, 2 + 2 = 4 and 2 - 5 = -3. The subscript decides, and the whole line's baseline moves
    // up.
    const int descent =
        std::max({expected.Descent(f), expected.Descent(small) + ts / 4, expected.Descent(small) - ts / 2});
    auto runs = HtmlTest::Runs(d);
    EXPECT_EQ(runs[1]->TokenHeight, subHeight);
    EXPECT_EQ(runs[3]->TokenHeight, supHeight);
    EXPECT_EQ(d.Item(0)->TokenHeight, h);

    Paint(actual, {0, 0}, {0, 0, 59, 29});
    const int base = h - descent;
    int x = 0;
    expected.Text(f, x, base, u"x", clWindowText);
    expected.Text(small, x += expected.Width(f, u"x"), base + ts / 4, u"2", clWindowText);
    expected.Text(f, x += expected.Width(small, u"2"), base, u"y", clWindowText);
    expected.Text(small, x += expected.Width(f, u"y"), base - ts / 2, u"3", clWindowText);
    EXPECT_TRUE(Same(actual, expected, "html_sub_super"));

    // Hit testing takes a superscript half its height up.
    const TRect r{0, 0, 59, 29};
    // x still stands at the start of the superscript, the last run drawn, so this is one pixel
    // inside it.
    const int xs = x + 1;
    // Both ends of the band count. With h = 18 and ts = 11 it runs from row 2 to row 13, and row
    // 14 already misses.
    EXPECT_EQ(R->FindItemAt({xs, h - ts / 2}, {0, 0}, r), runs[3]);
    EXPECT_EQ(R->FindItemAt({xs, h - ts / 2 - ts}, {0, 0}, r), runs[3]);
    EXPECT_EQ(R->FindItemAt({xs, h - ts / 2 + 1}, {0, 0}, r), nullptr);
}

TEST_F(HtmlPaint, LinksUnderThePointAndLinkSelection) {
    TClHTMLData& d = Prepare(u"go <a href=one>first</a> or <a href=two>second</a>");
    TPage probe(10, 10);
    const TSpec f, link{-11, {fsUnderline}};
    const int xFirst = probe.Width(f, u"go "), xOr = xFirst + probe.Width(link, u"first");
    const int xSecond = xOr + probe.Width(f, u" or ");
    const TRect r{0, 0, 200, 20};
    WideString href;
    EXPECT_TRUE(R->IsCursorOverLink({xFirst + 1, 5}, {0, 0}, r, href));
    EXPECT_EQ(href, u"one");
    EXPECT_TRUE(R->IsCursorOverLink({xSecond + 2, 5}, {0, 0}, r, href));
    EXPECT_EQ(href, u"two");
    // The shift of 10 turns xSecond - 8 into xSecond + 2, the same spot as in the query before.
    EXPECT_TRUE(R->IsCursorOverLink({xSecond - 8, 5}, {10, 0}, r, href)) << "the shift is added";
    EXPECT_EQ(href, u"two");
    EXPECT_FALSE(R->IsCursorOverLink({xOr + 2, 5}, {0, 0}, r, href)) << "over a run that is no link";
    EXPECT_TRUE(href.empty());
    EXPECT_FALSE(R->IsCursorOverLink({190, 5}, {0, 0}, r, href)) << "over empty space";
    EXPECT_FALSE(R->IsCursorOverLink({5, 30}, {0, 0}, r, href)) << "below the text";

    // The runs are "go ", "first", " or " and "second", so the links are 1 and 3. These pointers
    // belong to this parse and are not used after the next Prepare.
    auto runs = HtmlTest::Runs(d);
    R->SelectNextLink();
    EXPECT_EQ(d.SelectedItem, runs[1]) << "with nothing selected, the first link";
    R->SelectNextLink();
    EXPECT_EQ(d.SelectedItem, runs[3]);
    R->SelectNextLink();
    EXPECT_EQ(d.SelectedItem, runs[3]) << "no link after the last";
    R->SelectPrevLink();
    EXPECT_EQ(d.SelectedItem, runs[1]);
    R->SelectPrevLink();
    EXPECT_EQ(d.SelectedItem, runs[1]) << "no link before the first";
    R->SelectLinkAt({xOr + 2, 5}, {0, 0}, r);
    EXPECT_EQ(d.SelectedItem, runs[2]) << "SelectLinkAt takes whatever item is there";
    R->SelectLinkAt({190, 5}, {0, 0}, r);
    EXPECT_EQ(d.SelectedItem, nullptr);
    R->SelectPrevLink();
    EXPECT_EQ(d.SelectedItem, nullptr) << "going back needs a selection";
    Prepare(u"<a href=x>again</a>");
    EXPECT_EQ(R->GetCurrentData()->SelectedItem, nullptr) << "every parse clears the selection";
}

// A rectangle or a line wider than any surface (a long picture or rule, a large indent) paints the part
// that the canvas shows, where the rules put it in the whole rectangle.
TEST_F(HtmlPaint, ALineWiderThanAnySurfacePaintsWhatTheCanvasShows) {
    const TSpec f;
    TPage measure(10, 10);
    const int h = std::max(11, measure.Height(f)), descent = measure.Descent(f),
              tw = measure.Width(f, u"abc");
    {
        Prepare(u"<p indent=5>abc<img src=a width=65535>");
        TPage actual(120, 30), expected(120, 30);
        Paint(actual, {0, 0}, {0, 3, 69999, 23});
        expected.Text(f, 5, 3 + h - descent, u"abc", clWindowText);
        EXPECT_TRUE(Same(actual, expected, "html_wide_left"));
    }
    {
        // Right-aligned in a rectangle 70000 pixels wide whose right end is at 99: X = 70000 - tw - 1.
        Prepare(u"<p align=right>abc");
        TPage actual(120, 30), expected(120, 30);
        Paint(actual, {0, 0}, {-69900, 3, 99, 23});
        // The area's left edge plus its width is 100, so with tw = 19 the text starts at 100 - 19
        // - 1 = 80, well inside the page.
        expected.Text(f, -69900 + 70000 - tw - 1, 3 + h - descent, u"abc", clWindowText);
        EXPECT_TRUE(Same(actual, expected, "html_wide_right"));
    }
}

TEST_F(HtmlPaint, NothingCurrentOrNothingToPaint) {
    // One page takes all three paints, so anything drawn by an earlier one also fails the later
    // comparisons.
    TPage page(20, 20), blank(20, 20);
    Prepare(u"");
    Paint(page, {0, 0}, {0, 0, 19, 19});
    EXPECT_TRUE(Same(page, blank, "html_empty"));
    Prepare(u"abc");
    Paint(page, {0, 0}, {10, 10, 5, 5}); // an inverted rectangle paints nothing
    EXPECT_TRUE(Same(page, blank, "html_inverted"));
    R->DestroyData(R->GetCurrentData());
    R->SetData(R->CreateData());
    TClHTMLData* made = R->GetCurrentData();
    // The data is destroyed while it is current. Painting, hit testing and both link moves must
    // then find nothing to work on rather than follow the old pointer.
    R->DestroyData(made);
    Paint(page, {0, 0}, {0, 0, 19, 19});
    EXPECT_TRUE(Same(page, blank, "html_no_data"));
    EXPECT_EQ(R->FindItemAt({1, 1}, {0, 0}, {0, 0, 19, 19}), nullptr);
    R->SelectNextLink();
    R->SelectPrevLink();
}

} // namespace
} // namespace htmlrender_paint_test
