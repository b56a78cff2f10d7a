// Support unit: style codes, text and wide-string routines, and the drawing routines on a bitmap.
#include "memo/pmsupport.h"
#include "memo/stylememo_model.h"
#include "platform/gui/gdi.h"
#include "platform/gui/graphics.h"
#include "tests/memo/memo_fixtures.h"

#include <gtest/gtest.h>

namespace pmsupport_test {

using namespace Pmsupport;

// Checks the helpers under the memo, from byte routines up to measuring and drawing. The drawing
// tests paint into a white bitmap held by TBitmapFixture and then look for pixels that are no
// longer white, so each drawing gets a fresh fixture. The last two tests go through
// TStyleMemoCanvas, where SetupFont selects the font the following TextExtent measures with; the
// final one lets a TStyleMemoModel wrap text with that canvas.
TEST(PmSupport, StyleCodeTable) {
    const std::pair<char, TStyleFontStyle> codes[] = {
        {1, pmfsItalic}, {2, pmfsBold}, {3, pmfsHighlight}, {4, pmfsAltFont}, {21, pmfsUnderline}};
    for (const auto& [c, style] : codes) {
        TStyleFontStyles s = 0;
        EXPECT_TRUE(XORStyleCode(s, c));
        EXPECT_EQ(s, Bit(style));
        EXPECT_TRUE(XORStyleCode(s, c));
        EXPECT_EQ(s, 0);
    }
    // The other 251 byte values are not style codes: the call returns false and leaves the set as
    // it was.
    for (int c = 0; c < 256; ++c) {
        if (c == 1 || c == 2 || c == 3 || c == 4 || c == 21) continue;
        TStyleFontStyles s = 0x3F;
        EXPECT_FALSE(XORStyleCode(s, static_cast<char>(c)));
        EXPECT_EQ(s, 0x3F);
    }
    // Lengths are passed because the text holds a zero byte. Of its 15 bytes the five codes go
    // (octal 25 is 21), while byte 5 and the zero stay, which leaves 10.
    EXPECT_EQ(StripCodes(std::string("a\1b\2c\3d\4e\25f\5g\0h", 15)), std::string("abcdef\5g\0h", 10));
}

TEST(PmSupport, ExtendedStyleOfRunsAndCodes) {
    // Codes toggle against the base style in the last argument: bold on a bold base gives 0,
    // italic on a bold base gives 3, bold 1 plus italic 2. Once the run has pmDynActive set, its
    // own bits decide and the italic code no longer shows.
    EXPECT_EQ(AttrToExtFontStyles(Bit(pmfsBold), 0, Bit(pmfsBold)), 0);
    EXPECT_EQ(AttrToExtFontStyles(Bit(pmfsItalic), 0, Bit(pmfsBold)), 3);
    EXPECT_EQ(AttrToExtFontStyles(Bit(pmfsItalic), pmDynActive | 0x04, 0), 0x04);
    EXPECT_EQ(AttrToExtFontStyles(0, pmDynActive | 0x19, 0), 0x81);
}

TEST(PmSupport, TextRoutines) {
    const char* t = "abcabc";
    EXPECT_EQ(pmStrScan(t, 'c'), t + 2);
    EXPECT_EQ(pmStrScan(t, 'x'), nullptr);
    EXPECT_EQ(pmStrScan(nullptr, 'a'), nullptr);
    // Upper case follows Windows-1252 and not a fixed offset: E9 becomes C9, but FF becomes 9F and
    // 9A becomes 8A. The buffer is changed in place.
    char up[] = "ab\xe9\xff\x9a!";
    pmCharUpper(up);
    EXPECT_STREQ(up, "AB\xc9\x9f\x8a!");
    EXPECT_EQ(pmCharUpper(nullptr), nullptr);
    TRect r{-40000, -40000, 40000, 40000};
    // Only left and right are limited to the signed 16-bit range; top and bottom keep their
    // values.
    pmRect16(r);
    EXPECT_EQ(r, (TRect{-32768, -40000, 32767, 40000}));
    EXPECT_EQ(pmMaxOf(3, -2), 3);
    EXPECT_EQ(pmMinOf(3, -2), -2);
}

TEST(PmSupport, WideStrings) {
    char16_t* a = WideStrNew(u"hello");
    EXPECT_EQ(WideStrLen(a), 5u);
    EXPECT_EQ(WideStrBufSize(a), 6u);
    EXPECT_EQ(WideStrComp(a, u"hello"), 0);
    // The result only tells equal from different: both orders give 1, so it cannot serve for
    // sorting.
    EXPECT_EQ(WideStrComp(u"a", u"b"), 1);
    EXPECT_EQ(WideStrComp(u"b", u"a"), 1);
    EXPECT_EQ(WideStrScan(a, u'l'), a + 2);
    EXPECT_EQ(WideStrPos(a, u"lo"), a + 3);
    EXPECT_EQ(WideStrPos(a, u"x"), nullptr);
    // Unlike pmCharUpper, this routine leaves accented letters as they are.
    char16_t acc[] = u"\u00e9a\u00e0z";
    WideStrUpper(acc);
    EXPECT_EQ(std::u16string(acc), u"\u00e9A\u00e0Z");
    WideStrDispose(a);
    char16_t* e = WideStrNew(nullptr);
    EXPECT_EQ(WideStrLen(e), 0u);
    WideStrDispose(e);
    char16_t buf[8];
    WideStrPCopy(buf, u"xyz");
    EXPECT_EQ(std::u16string(buf), u"xyz");
    EXPECT_EQ(WideStringOfChar(u'q', 3), u"qqq");
    EXPECT_EQ(WideStringOfChar(u'q', -1), u"");
    EXPECT_EQ(WideStrLen(nullptr), 0u);
}

namespace {

struct TBitmapFixture {
    TBitmap Bmp;
    TBitmapFixture() {
        Bmp.SetPixelFormat(pf32bit);
        Bmp.SetSize(200, 40);
        TCanvas* c = Bmp.GetCanvas();
        c->GetBrush()->SetColor(clWhite);
        c->FillRect(TRect{0, 0, 200, 40});
        c->GetPen()->SetColor(clBlack);
        c->GetFont()->SetColor(clBlack);
        c->GetFont()->SetHeight(-13);
        Windows::SetBkMode(c->GetHandle(), TRANSPARENT);
    }
    HDC DC() { return Bmp.GetCanvas()->GetHandle(); }
    // Only the low 24 bits are compared, and any shade other than pure white counts as dark, so
    // softened glyph edges count too.
    bool Dark(int X, int Y) { return (Windows::GetPixel(DC(), X, Y) & 0xFFFFFF) != 0xFFFFFF; }
    int DarkInColumns(int X1, int X2) {
        int n = 0;
        for (int x = X1; x < X2; ++x)
            for (int y = 0; y < 40; ++y)
                n += Dark(x, y) ? 1 : 0;
        return n;
    }
};

} // namespace

TEST(PmSupport, WavyLineZigzagsBetweenTheRows) {
    TBitmapFixture f;
    WavyLine(f.DC(), 10, 30, 10, 4);
    // With Y 10 and H 4 the line starts on the lower row, 10 + 4 = 14, climbs to row 10 in 4
    // pixels and is down again at x 18.
    EXPECT_TRUE(f.Dark(10, 14));
    EXPECT_TRUE(f.Dark(14, 10));
    EXPECT_TRUE(f.Dark(18, 14));
    for (int x = 10; x < 30; ++x) {
        bool any = false;
        for (int y = 0; y < 40; ++y) {
            if (f.Dark(x, y)) {
                any = true;
                EXPECT_GE(y, 10);
                EXPECT_LE(y, 14);
            }
        }
        EXPECT_TRUE(any) << x;
    }
    EXPECT_EQ(f.DarkInColumns(31, 200), 0);
    // Nothing is drawn when X1 is not left of X2; the pen is moved to (X1, Y+H).
    TBitmapFixture g;
    WavyLine(g.DC(), 50, 50, 10, 4);
    EXPECT_EQ(g.DarkInColumns(0, 200), 0);
    POINT p{};
    Windows::GetCurrentPositionEx(g.DC(), &p);
    EXPECT_EQ(p, (POINT{50, 14}));
}

TEST(PmSupport, TextWidthInChunksAndPutText) {
    TBitmapFixture f;
    const char* text = "Chunked measuring of text";
    int32_t n = static_cast<int32_t>(strlen(text));
    int32_t whole = GetTextWidth(f.DC(), text, n, 4096);
    EXPECT_GT(whole, 50);
    // The 25 characters are measured as eight pieces of 3 and one of 1; the call with chunk 3 must
    // add up to the same total.
    int32_t sum = 0;
    for (int32_t i = 0; i < n; i += 3)
        sum += GetTextWidth(f.DC(), text + i, std::min(3, n - i), 4096);
    EXPECT_EQ(GetTextWidth(f.DC(), text, n, 3), sum);
    EXPECT_EQ(GetTextWidth(f.DC(), text, 0, 3), 0);

    TPoint pt{5, 5};
    PutText(f.DC(), pt, "ab", 2, 4096, 200, false, 0);
    EXPECT_EQ(pt.X, 5 + GetTextWidth(f.DC(), "ab", 2, 4096));
    EXPECT_GT(f.DarkInColumns(5, pt.X), 0);

    // Blanks shown as middle dots advance by the blank width.
    TBitmapFixture g;
    TPoint q{10, 5};
    PutText(g.DC(), q, "  ", 2, 4096, 200, true, 20);
    // Two blanks of 20 pixels move the point from 10 to 50, and each 20-pixel cell must hold its
    // own dot.
    EXPECT_EQ(q.X, 50);
    EXPECT_GT(g.DarkInColumns(10, 30), 0);
    EXPECT_GT(g.DarkInColumns(30, 50), 0);
    // Text left of -16384 is only measured; drawing stops at the clip.
    TBitmapFixture h;
    TPoint far{-20000, 5};
    PutText(h.DC(), far, text, n, 1, 200, false, 0);
    // The point still advances by the full width. The total from pieces of 3 serves here for chunk
    // 1, so both ways of cutting the text must measure alike.
    EXPECT_EQ(far.X, -20000 + sum);
    EXPECT_EQ(h.DarkInColumns(0, 200), 0);
}

TEST(PmSupport, MemoCanvasMeasuresStylesAndFonts) {
    TBitmap bmp;
    bmp.SetSize(10, 10);
    TFont font;
    font.SetHeight(-13);
    TFont alt;
    alt.SetHeight(-26);
    TStyleMemoCanvas canvas(bmp.GetCanvas(), &font, &alt);
    int32_t plain = 0;
    int32_t big = 0;
    canvas.SetupFont(0);
    ASSERT_TRUE(canvas.TextExtent("WWWW", 4, plain));
    canvas.SetupFont(0x20);
    ASSERT_TRUE(canvas.TextExtent("WWWW", 4, big));
    EXPECT_GT(big, plain);
    canvas.SetupFont(0x01);
    EXPECT_TRUE(bmp.GetCanvas()->GetFont()->GetStyle().Contains(fsBold));
    canvas.SetChunk(1);
    int32_t chunked = 0;
    // Bold is still selected from the check above, so the plain font must be set again before
    // widths are compared.
    canvas.SetupFont(0);
    ASSERT_TRUE(canvas.TextExtent("WWWW", 4, chunked));
    EXPECT_EQ(chunked, plain);
    EXPECT_EQ(canvas.FontStyle(), 0);
}

TEST(PmSupport, RealFontWordWrapKeepsLinesInsideTheWidth) {
    TBitmap bmp;
    bmp.SetSize(10, 10);
    TFont font;
    font.SetHeight(-13);
    TStyleMemoCanvas canvas(bmp.GetCanvas(), &font, nullptr);
    TStyleMemoModel m;
    m.SetCanvas(&canvas);
    // Margins take 16 of the 216 pixels, hence the limit of 200 for each line below.
    m.SetEditWidth(216);
    std::string text;
    for (int i = 0; i < 60; ++i)
        text += "word" + std::to_string(i * 37 % 1000) + " ";
    MemoTest::Replace(m, 0, 0, text, false, false);
    m.FormatNow(0, 0, false, true);
    m.CheckIntegrity();
    ParInfo* p = m.GetParagraphs()->getParPointers(0);
    EXPECT_GT(Stylememo::GetLineCount(p), 5);
    TLinesList view;
    view.SetPar(p);
    for (int32_t k = 0; k < view.GetCount(); ++k) {
        LineInfo l = view.GetItem(k);
        // Blanks at the end of a line may reach past the width, so they are cut off before
        // measuring; the test against Start stops the loop on a line of blanks only.
        int32_t visible = l.Stop;
        while (visible > l.Start && p->ParText[visible - 1] == ' ')
            --visible;
        canvas.SetupFont(0);
        int32_t w = 0;
        canvas.TextExtent(p->ParText + l.Start, visible - l.Start, w);
        EXPECT_LE(w, 200) << k;
    }
}

} // namespace pmsupport_test
