// DrawTextW: line breaks, tabs, the "&" prefix, alignment, ellipses and measuring. The expected pixels
// are the platform's plain text output of the lines the rules give, at the places the rules give.
#include "controls/foundation/clvclutils.h"
#include "tests/controls/foundation/cldraw_fixtures.h"

#include <string>

namespace clvclutils_text_test {

using namespace ClDraw;
using Clvclutils::DrawTextW;

namespace {

constexpr uint32_t Ink = 0x000000;
const GoldenTest::TArtLegend TextLegend{{'.', Background}, {'#', Ink}};

// A surface with a font selected, drawing black text on a transparent background.
class TTextSurface : public TSurface {
public:
    TTextSurface(int W, int H, const char* Face = "Courier New", int Height = -13) : TSurface(W, H) {
        FFont = Windows::CreateFont(Height, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, Face);
        FOldFont = Windows::SelectObject(DC, FFont);
        Windows::SetBkMode(DC, TRANSPARENT);
        Windows::SetTextColor(DC, 0);
        Windows::GetTextMetricsW(DC, &Metrics);
    }
    ~TTextSurface() {
        Windows::SelectObject(DC, FOldFont);
        Windows::DeleteObject(FFont);
    }
    int TextWidth(const std::u16string& S) const {
        SIZE size;
        Windows::GetTextExtentPoint32W(DC, S.data(), int(S.size()), &size);
        return size.cx;
    }
    // The expected picture: plain text output and a one-pixel underline.
    void Text(int X, int Y, const std::u16string& S) {
        Windows::ExtTextOutW(DC, X, Y, 0, nullptr, S.data(), UINT(S.size()), nullptr);
    }
    void Underline(int X1, int X2, int Y) {
        for (int x = X1; x < X2; ++x)
            Set(x, Y, Ink);
    }
    TEXTMETRICW Metrics;

private:
    HFONT FFont;
    HGDIOBJ FOldFont;
};

::testing::AssertionResult SamePixels(const TTextSurface& Actual, const TTextSurface& Expected,
                                      const std::string& Name) {
    return GoldenTest::MatchesArt(Actual.Image(), GoldenTest::ToArt(Expected.Image(), TextLegend), TextLegend,
                                  Name);
}

int Draw(TTextSurface& S, const std::u16string& Text, TRect R, uint32_t Format) {
    return DrawTextW(S.DC, Text.data(), int(Text.size()), R, Format);
}

int Measure(TTextSurface& S, const std::u16string& Text, TRect& R, uint32_t Format) {
    return DrawTextW(S.DC, Text.data(), int(Text.size()), R, Format);
}

// Text output is clipped to R grown by one pixel: blanks what lies right of it.
void ClipRight(TTextSurface& S, int Right) {
    for (int y = 0; y < S.Height(); ++y)
        for (int x = Right + 1; x < S.Width(); ++x)
            S.Set(x, y, Background);
}

class ClDrawText : public ::testing::Test {
protected:
    void SetUp() override { FObjects = Gdi::ObjectCount(); }
    void TearDown() override { EXPECT_EQ(Gdi::ObjectCount(), FObjects); }

private:
    int FObjects = 0;
};

} // namespace

TEST_F(ClDrawText, PrefixUnderlinesTheNextCharacter) {
    struct {
        std::u16string Text;
        uint32_t Flags;
        std::u16string Shown;
        int Underlined; // index in Shown of the underlined character, -1 for none
        bool TextDrawn;
    } cases[] = {
        {u"&File", 0, u"File", 0, true},
        {u"&&File", 0, u"&File", -1, true},
        {u"&File", DT_NOPREFIX, u"&File", -1, true},
        {u"Fi&le", DT_HIDEPREFIX, u"File", -1, true},
        {u"Fi&le", DT_PREFIXONLY, u"File", 2, false},
        {u"&a&bc", 0, u"abc", 1, true}, // the last prefix of a line wins
        {u"ab&", 0, u"ab&", -1, true},  // a final "&" is a character
    };
    for (const auto& c : cases) {
        TTextSurface actual(80, 20), expected(80, 20);
        int h = Draw(actual, c.Text, {2, 1, 78, 19}, c.Flags | DT_SINGLELINE);
        EXPECT_EQ(h, expected.Metrics.tmHeight);
        if (c.TextDrawn) expected.Text(2, 1, c.Shown);
        if (c.Underlined >= 0) {
            int start = expected.TextWidth(c.Shown.substr(0, size_t(c.Underlined)));
            int end = expected.TextWidth(c.Shown.substr(0, size_t(c.Underlined) + 1)) - 1;
            expected.Underline(2 + start, 2 + end + 1, 1 + expected.Metrics.tmAscent + 1);
        }
        EXPECT_TRUE(SamePixels(actual, expected, "prefix"));
    }
}

TEST_F(ClDrawText, TabsExpandToTabStops) {
    TTextSurface probe(10, 10);
    const int o = probe.TextWidth(u"o"), space = probe.TextWidth(u" "), a = probe.TextWidth(u"a");
    struct {
        std::u16string Text;
        uint32_t Flags;
        std::u16string Shown;
    } cases[] = {
        // "b" at the first stop, 8 widths of "o", as near as whole spaces reach.
        {u"a\tb", DT_EXPANDTABS, u"a" + std::u16string(size_t((8 * o - a) / space), u' ') + u"b"},
        // A tab size of 4 in bits 8..15; those bits (DT_CALCRECT among them) are not flags then.
        {u"a\tb", DT_EXPANDTABS | DT_TABSTOP | (4u << 8),
         u"a" + std::u16string(size_t((4 * o - a) / space), u' ') + u"b"},
        // Text wider than a stop goes on to the next stop.
        {u"abcdefghij\tb", DT_EXPANDTABS | DT_TABSTOP | (4u << 8),
         u"abcdefghij" + std::u16string(size_t((12 * o - probe.TextWidth(u"abcdefghij")) / space), u' ') +
             u"b"},
        // The stop counts from the end of the previous tab's spaces.
        {u"a\tb\tc", DT_EXPANDTABS,
         u"a" + std::u16string(size_t((8 * o - a) / space), u' ') + u"b" +
             std::u16string(size_t((8 * o - probe.TextWidth(u"b")) / space), u' ') + u"c"},
    };
    for (const auto& c : cases) {
        TTextSurface actual(160, 16), expected(160, 16);
        Draw(actual, c.Text, {0, 0, 160, 16}, c.Flags);
        expected.Text(0, 0, c.Shown);
        EXPECT_TRUE(SamePixels(actual, expected, "tabs"));
    }
    // In this font the spaces land exactly on the stop.
    EXPECT_EQ((8 * o - a) % space, 0);
}

TEST_F(ClDrawText, WordBreak) {
    TTextSurface probe(10, 10);
    const int lh = probe.Metrics.tmHeight;
    struct {
        std::u16string Text;
        int Width;
        std::vector<std::u16string> Lines;
    } cases[] = {
        // The space where the line breaks belongs to neither line.
        {u"one two three", probe.TextWidth(u"one two"), {u"one two", u"three"}},
        {u"one two three", probe.TextWidth(u"one two") - 1, {u"one", u"two", u"three"}},
        // A word wider than the line is cut after the first character that does not fit.
        {u"abcdefghij", probe.TextWidth(u"abc") + 1, {u"abcd", u"efgh", u"ij"}},
        // Line ends: CR LF is one, LF CR two with an empty line between.
        {u"ab\r\ncd", 200, {u"ab", u"cd"}},
        {u"ab\n\rcd", 200, {u"ab", u"", u"cd"}},
        {u"ab\r\n", 200, {u"ab"}},
    };
    for (const auto& c : cases) {
        TTextSurface actual(100, 70), expected(100, 70);
        int h = Draw(actual, c.Text, {0, 0, c.Width, 70}, DT_WORDBREAK);
        EXPECT_EQ(h, lh * int(c.Lines.size()));
        for (size_t i = 0; i < c.Lines.size(); ++i)
            expected.Text(0, int(i) * lh, c.Lines[i]);
        ClipRight(expected, c.Width);
        EXPECT_TRUE(SamePixels(actual, expected, "wordbreak"));
    }
}

TEST_F(ClDrawText, Ellipses) {
    TTextSurface probe(10, 10);
    const int cw = probe.TextWidth(u"x");
    ASSERT_EQ(probe.TextWidth(u"xxxxxxxxxx"), 10 * cw); // a fixed-pitch font keeps the counting simple
    struct {
        std::u16string Text;
        uint32_t Flags;
        int Chars; // width of R in characters
        std::u16string Shown;
    } cases[] = {
        // The beginning of the path, "...", and the file part.
        {u"C:\\dir\\sub\\file.txt", DT_PATH_ELLIPSIS, 14, u"C:...\\file.txt"},
        {u"C:/dir/sub/file.txt", DT_PATH_ELLIPSIS, 16, u"C:/d.../file.txt"},
        // Not even the file part fits: the file part is cut and "..." follows it.
        {u"C:\\dir\\sub\\file.txt", DT_PATH_ELLIPSIS, 8, u"\\file..."},
        {u"abcdefghij", DT_END_ELLIPSIS, 6, u"abc..."},
        {u"abcdefghij", DT_END_ELLIPSIS, 2, u"..."},
        {u"abcdefghij", DT_END_ELLIPSIS, 10, u"abcdefghij"},
        {u"one two three", DT_WORD_ELLIPSIS, 10, u"one two..."},
    };
    for (const auto& c : cases) {
        TTextSurface actual(140, 20), expected(140, 20);
        WideString text = c.Text;
        TRect r{0, 0, c.Chars * cw, 20};
        DrawTextW(actual.DC, text, r, c.Flags | DT_SINGLELINE | DT_MODIFYSTRING);
        EXPECT_EQ(text, c.Shown);
        expected.Text(0, 0, c.Shown);
        ClipRight(expected, c.Chars * cw);
        EXPECT_TRUE(SamePixels(actual, expected, "ellipsis"));
    }
    // Several lines: the end ellipsis shortens only the text's last line.
    TTextSurface actual(120, 40), expected(120, 40);
    const int lh = probe.Metrics.tmHeight;
    Draw(actual, u"abcdefgh\nabcdefgh", {0, 0, 6 * cw, 40}, DT_END_ELLIPSIS);
    expected.Text(0, 0, u"abcdefgh");
    expected.Text(0, lh, u"abc...");
    ClipRight(expected, 6 * cw);
    EXPECT_TRUE(SamePixels(actual, expected, "ellipsis_lines"));
}

TEST_F(ClDrawText, AShortenedTextLongerThanTheOriginalGrowsTheString) {
    // "ab" where not even one character fits beside the ellipsis becomes "...": one character more
    // than the caller's text, which the string takes by growing.
    TTextSurface s(100, 20);
    const int cw = s.TextWidth(u"x");
    for (uint32_t flags : {DT_SINGLELINE | DT_END_ELLIPSIS, DT_SINGLELINE | DT_PATH_ELLIPSIS,
                           DT_WORD_ELLIPSIS, DT_END_ELLIPSIS}) {
        WideString text = u"ab";
        TRect r{0, 0, cw, 20};
        DrawTextW(s.DC, text, r, flags | DT_MODIFYSTRING);
        EXPECT_EQ(text, u"...") << std::hex << flags;
    }
    // Without DT_MODIFYSTRING the string is left as it was.
    WideString text = u"abcdefghij";
    TRect r{0, 0, 4 * cw, 20};
    DrawTextW(s.DC, text, r, DT_SINGLELINE | DT_END_ELLIPSIS);
    EXPECT_EQ(text, u"abcdefghij");
}

TEST_F(ClDrawText, TheCallNeverWritesIntoAConstantText) {
    TTextSurface s(100, 20);
    const char16_t text[] = u"abcdefghij";
    TRect r{0, 0, 4 * s.TextWidth(u"x"), 20};
    DrawTextW(s.DC, text, -1, r, DT_SINGLELINE | DT_END_ELLIPSIS | DT_MODIFYSTRING);
    EXPECT_EQ(std::u16string(text), u"abcdefghij");
    // A text that fits is left alone by the string form.
    WideString fits = u"ab";
    r = {0, 0, 100, 20};
    DrawTextW(s.DC, fits, r, DT_SINGLELINE | DT_END_ELLIPSIS | DT_MODIFYSTRING);
    EXPECT_EQ(fits, u"ab");
}

TEST_F(ClDrawText, AlignmentAndVerticalPlacement) {
    TTextSurface probe(10, 10);
    const int w = probe.TextWidth(u"abc"), lh = probe.Metrics.tmHeight;
    struct {
        uint32_t Flags;
        TRect R;
        int X, Y;
    } cases[] = {
        {DT_CENTER, {10, 5, 110, 45}, (10 + 110 - w) / 2, 5},
        {DT_RIGHT, {10, 5, 110, 45}, 110 - w, 5},
        {DT_CENTER, {10, 5, 10 + w - 4, 45}, 10, 5}, // wider than R: starts at R.Left
        {DT_RIGHT, {10, 5, 10 + w - 4, 45}, 10, 5},
        {DT_SINGLELINE | DT_VCENTER, {10, 5, 110, 45}, 10, 5 + 20 - lh / 2},
        {DT_SINGLELINE | DT_BOTTOM, {10, 5, 110, 45}, 10, 45 - lh},
        {DT_VCENTER, {10, 5, 110, 45}, 10, 5}, // only for a single line
    };
    for (const auto& c : cases) {
        TTextSurface actual(140, 60), expected(140, 60);
        Draw(actual, u"abc", c.R, c.Flags | DT_NOCLIP);
        expected.Text(c.X, c.Y, u"abc");
        EXPECT_TRUE(SamePixels(actual, expected, "align")) << std::hex << c.Flags;
    }
}

TEST_F(ClDrawText, MeasuringAndClipping) {
    TTextSurface s(60, 40);
    const int lh = s.Metrics.tmHeight;
    TRect r{5, 7, 100, 100};
    EXPECT_EQ(Measure(s, u"ab\r\ncdef", r, DT_CALCRECT), 2 * lh);
    EXPECT_EQ(r, (TRect{5, 7, 5 + s.TextWidth(u"cdef"), 7 + 2 * lh}));
    EXPECT_EQ(s.Count(Background), 60 * 40); // measuring draws nothing
    // A zero right edge measures with a width of 32767 - Left: no break here.
    r = {5, 7, 0, 0};
    const std::u16string words = u"one two three four five six seven";
    EXPECT_EQ(Measure(s, words, r, DT_CALCRECT | DT_WORDBREAK), lh);
    EXPECT_EQ(r.Right, 5 + s.TextWidth(words));
    // Empty and missing text.
    r = {5, 7, 50, 60};
    EXPECT_EQ(Measure(s, u"", r, DT_CALCRECT), 0);
    EXPECT_EQ(r, (TRect{5, 7, 5, 7}));
    r = {5, 7, 50, 60};
    EXPECT_EQ(DrawTextW(s.DC, nullptr, 3, r, 0), 0);
    EXPECT_EQ(r, (TRect{5, 7, 50, 60}));
    // Count -1 runs to the terminating zero.
    r = {0, 0, 100, 100};
    EXPECT_EQ(DrawTextW(s.DC, u"ab\ncd\nef", -1, r, DT_CALCRECT), 3 * lh);

    // Lines stop before one whose whole height would not fit, unless clipping is off.
    TTextSurface clipped(30, 50), expected(30, 50);
    EXPECT_EQ(Draw(clipped, u"a\nb\nc", {0, 0, 50, lh + lh / 2}, 0), lh);
    expected.Text(0, 0, u"a");
    EXPECT_TRUE(SamePixels(clipped, expected, "clipped"));
    TTextSurface unclipped(30, 50);
    EXPECT_EQ(Draw(unclipped, u"a\nb\nc", {0, 0, 50, lh + lh / 2}, DT_NOCLIP), 3 * lh);
}

TEST_F(ClDrawText, SampleSheet) {
    // The routine's looks in the dialog font, kept as a golden image.
    TTextSurface s(240, 150, "MS Sans Serif", -11);
    Windows::SetBkMode(s.DC, TRANSPARENT);
    const int lh = s.Metrics.tmHeight;
    int y = 2;
    auto line = [&](const std::u16string& Text, uint32_t Flags, int Height = 0) {
        TRect r{4, y, 236, y + (Height > 0 ? Height : lh)};
        Draw(s, Text, r, Flags);
        y += (Height > 0 ? Height : lh) + 2;
    };
    line(u"&File and E&xit, &&Co", DT_SINGLELINE);
    line(u"Name:\tKelvor\tReceiver", DT_EXPANDTABS);
    line(u"Centred text", DT_CENTER | DT_SINGLELINE);
    line(u"Right-aligned text", DT_RIGHT | DT_SINGLELINE);
    line(u"C:\\Program Files\\Kelvor\\Messages\\240101-120000-AB12.TXT", DT_PATH_ELLIPSIS | DT_SINGLELINE);
    line(u"A long caption that does not fit in the width of its cell", DT_END_ELLIPSIS | DT_SINGLELINE);
    line(u"Word wrapping breaks a long sentence at its spaces so that every line fits.", DT_WORDBREAK,
         3 * lh);
    EXPECT_TRUE(GoldenTest::MatchesGolden(s.Image(), "clvclutils_drawtextw"));
}

} // namespace clvclutils_text_test
