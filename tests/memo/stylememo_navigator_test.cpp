// Text navigator: positions, text access, runs, words and display coordinates.
#include "memo/stylememo_model.h"
#include "tests/memo/memo_fixtures.h"

#include <gtest/gtest.h>

namespace stylememo_navigator_test {

using namespace Stylememo;
using namespace MemoTest;

namespace {

// Builds the separator set for the word tests. It holds both break characters as well as blank,
// tab, comma and full stop, so a word also ends where its paragraph ends.
TpmCharSet Seps() {
    TpmCharSet s;
    for (char c : std::string(" \t\r\n,."))
        s.Include(static_cast<uint8_t>(c));
    return s;
}

} // namespace

// The two break characters count as positions of the paragraph they close: "ab" covers 0 to 3 and
// "cd" starts at 4. Position 6, after the last character, is valid too and reads as '\r' although
// no break is stored there.
TEST(StyleNavigator, PositionsInsideBreaksBelongToTheParagraph) {
    TStyleMemoModel m;
    SetText(m, "ab\r\ncd");
    TStyleNavigator n(&m);
    const struct {
        int32_t Pos, Par, Offset;
        char Text;
    } cases[] = {{0, 0, 0, 'a'}, {2, 0, 2, '\r'}, {3, 0, 3, '\n'}, {4, 1, 0, 'c'}, {6, 1, 2, '\r'}};
    for (const auto& c : cases) {
        n.SetPos(c.Pos);
        EXPECT_EQ(n.GetParNb(), c.Par) << c.Pos;
        EXPECT_EQ(n.GetOffset(), c.Offset) << c.Pos;
        EXPECT_EQ(n.GetText(), c.Text) << c.Pos;
    }
    // Moving backwards and far forwards finds the right paragraph again.
    n.SetPos(5);
    n.SetPos(1);
    EXPECT_EQ(n.GetParNb(), 0);
    // Positions outside the text are clamped to 0 and 6 instead of being rejected.
    n.SetPos(99);
    EXPECT_EQ(n.GetPos(), 6);
    n.SetPos(-4);
    EXPECT_EQ(n.GetPos(), 0);
}

TEST(StyleNavigator, GetTextBufProducesBreaksAndStopsAtTheEnd) {
    TStyleMemoModel m;
    SetText(m, "ab\r\ncd");
    TStyleNavigator n(&m);
    char buf[16];
    EXPECT_EQ(n.GetTextBuf(buf, 6), 6);
    EXPECT_STREQ(buf, "ab\r\ncd");
    n.SetPos(3);
    // From position 3 just "\ncd" is left, so a request for 100 characters returns 3 and writes
    // four bytes with the terminator, which fits the 16-byte buffer.
    EXPECT_EQ(n.GetTextBuf(buf, 100), 3);
    EXPECT_STREQ(buf, "\ncd");
    EXPECT_EQ(n.GetTextBuf(buf, -1), 0);
    EXPECT_STREQ(buf, "");
}

TEST(StyleNavigator, EmptyMemoAndParagraphSetters) {
    TStyleMemoModel m;
    TStyleNavigator n(&m);
    n.SetPos(m.getCharCount());
    EXPECT_EQ(n.GetParNb(), 0);
    EXPECT_EQ(n.GetOffset(), 0);
    SetText(m, "abc\r\ndef");
    n.setParNb(1);
    EXPECT_EQ(n.GetPos(), 5);
    // The offset is clamped to the paragraph's three characters, giving 5 + 3 = 8. A paragraph
    // number out of range throws instead.
    n.setParOffset(99);
    EXPECT_EQ(n.GetPos(), 8);
    EXPECT_THROW(n.setParNb(2), ERangeError);
}

// Two runs start at offsets 2 and 4 of "abcdef". The run number counts the runs to the left of the
// navigator, and 0 means the text before the first one.
TEST(StyleNavigator, RunNumbers) {
    TStyleMemoModel m;
    SetText(m, "abcdef");
    ParInfo* p = m.GetParagraphs()->getParPointers(0);
    DynInfoRec r1;
    r1.Attr = pmDynActive | 1;
    r1.RunPos = 2;
    r1.ContextNo = 7;
    DynInfoRec r2 = r1;
    r2.RunPos = 4;
    r2.ContextNo = 9;
    SetParDyns(p, TDynInfoArray{r1, r2});
    TStyleNavigator n(&m);
    n.SetPos(3);
    EXPECT_EQ(n.GetDynNb(), 1);
    EXPECT_EQ(n.GetContext(), 7);
    // SetPos on the start of a run stops on its left side, so the run does not count yet.
    // RightOfDyn crosses it without changing the position.
    n.SetPos(2);
    EXPECT_EQ(n.GetDynNb(), 0);
    EXPECT_EQ(n.GetContext(), 0);
    n.RightOfDyn();
    EXPECT_EQ(n.GetDynNb(), 1);
    n.setDynNb(5); // above the run count: unchanged
    EXPECT_EQ(n.GetPos(), 2);
    n.setDynNb(2);
    EXPECT_EQ(n.GetPos(), 4);
    EXPECT_EQ(n.GetContext(), 9);
    EXPECT_TRUE(n.PreviousDyn());
    EXPECT_EQ(n.GetPos(), 2);
    EXPECT_TRUE(n.NextDyn());
    EXPECT_EQ(n.GetPos(), 4);
    EXPECT_FALSE(n.NextDyn());
    // RemoveDyn needs a run starting at the current position. Offset 3 lies inside a run and
    // throws, while SetPos(4) stands directly before the second run and can remove it.
    n.SetPos(3);
    EXPECT_THROW(n.RemoveDyn(), Exception);
    n.SetPos(4);
    n.RemoveDyn();
    EXPECT_EQ(GetDynCount(p), 1);
    m.CheckIntegrity();
}

TEST(StyleNavigator, Words) {
    TStyleMemoModel m;
    SetText(m, "one two, three\r\nfour");
    TStyleNavigator n(&m);
    // A position just behind a word still belongs to it, so the blank at 3 yields "one".
    n.SetPos(3); // the blank after "one"
    EXPECT_EQ(n.GetWord(Seps()), "one");
    n.SetPos(5);
    EXPECT_EQ(n.GetWord(Seps()), "two");
    n.SetPos(0);
    n.ToNextWord(Seps());
    EXPECT_EQ(n.GetPos(), 4);
    // Comma and blank are skipped together, from "two" at 4 to "three" at 9.
    n.ToNextWord(Seps());
    EXPECT_EQ(n.GetPos(), 9);
    n.ToNextWord(Seps());
    EXPECT_EQ(n.GetPos(), 16); // over the break to "four"
    n.ToPreviousWord(Seps());
    EXPECT_EQ(n.GetPos(), 9);
    n.ToEndOfWord(Seps());
    EXPECT_EQ(n.GetPos(), 14);
    n.SetPos(11);
    n.ToStartOfWord(Seps());
    EXPECT_EQ(n.GetPos(), 9);
}

// The control characters are ordinary text until static format is switched on. Then a code takes
// effect behind itself: position 1 stands before \1 and still has style 0, position 3 has italic.
TEST(StyleNavigator, StyleCodesToggleOnlyWithStaticFormat) {
    TStyleMemoModel m;
    SetText(m, std::string("a\1b\2c\3d\4e\25f"));
    TStyleNavigator n(&m);
    n.SetPos(11);
    EXPECT_EQ(n.GetStyle(), 0);
    m.SetStaticFormat(true);
    // The navigator has already worked out style 0 at this position under the old setting, so it
    // is invalidated before styles are read again.
    n.Invalidate();
    const std::pair<int32_t, TStyleFontStyles> expect[] = {
        {1, 0},
        {3, Pmsupport::Bit(pmfsItalic)},
        {5, Pmsupport::Bit(pmfsItalic) | Pmsupport::Bit(pmfsBold)},
        {7, Pmsupport::Bit(pmfsItalic) | Pmsupport::Bit(pmfsBold) | Pmsupport::Bit(pmfsHighlight)},
        {9, 0x33},
        {11, 0x37},
    };
    for (const auto& [pos, style] : expect) {
        n.SetPos(pos);
        EXPECT_EQ(n.GetStyle(), style) << pos;
    }
}

TEST(StyleNavigator, DisplayCoordinatesWithFixedPitch) {
    TStyleMemoModel m;
    TFixedCanvas canvas(10);
    m.SetCanvas(&canvas);
    m.SetCharWidth(10);
    // Margins of 8 on both sides leave 100 pixels, so the first paragraph wraps after "aaaa bbbb "
    // and its second display line starts at position 10.
    m.SetEditWidth(8 + 8 + 100); // ten characters
    m.SetLineHeight(20);
    m.SetBaseline(15);
    SetText(m, "aaaa bbbb cccc\r\nx\ty");
    m.FormatNow(0, m.GetParCount() - 1, false, true);
    m.CheckIntegrity();
    TStyleNavigator n(&m);
    n.SetPos(11); // "c" on the second display line
    EXPECT_EQ(n.GetParLine(), 1);
    EXPECT_EQ(n.getVisibleLineNumber(), 1);
    EXPECT_EQ(n.GetDisplayX(), 8 + 10);
    EXPECT_EQ(n.GetDisplayY(), 20 + 15);
    EXPECT_EQ(n.GetColNb(), 1);
    // A pixel position goes to the nearest character boundary: 34 pixels into the text is 3.4
    // characters and gives 3, while 36 gives 4.
    n.SetDisplayPos(TPoint{8 + 34, 5});
    EXPECT_EQ(n.GetPos(), 3);
    n.SetDisplayPos(TPoint{8 + 36, 5});
    EXPECT_EQ(n.GetPos(), 4);
    n.setDisplayY(1000);
    EXPECT_EQ(n.GetPos(), m.getCharCount());
    // Tab to the next stop: 8 columns of 10 pixels.
    n.SetPos(18);
    EXPECT_EQ(n.GetDisplayX(), 8 + 80);
    // The tab starts after "x" at 10 and reaches to the stop at 80, hence its width of 70.
    n.SetPos(17);
    EXPECT_EQ(n.getDisplayWidth(), 70);
    n.SetLineNb(2);
    EXPECT_EQ(n.GetPos(), 16);
    n.setVisibleLineNumber(1);
    EXPECT_EQ(n.GetPos(), 10);
    // Right alignment and centring move the origin.
    m.SetAlignment(taRightJustify);
    n.SetPos(16);
    // The line is 90 pixels wide, 80 up to the tab stop plus 10 for "y", so it starts at 18.
    // Centring halves the 10 spare pixels and starts it at 13, without the navigator being moved
    // again.
    EXPECT_EQ(n.GetDisplayX(), 116 - 8 - 90);
    m.SetAlignment(taCenter);
    EXPECT_EQ(n.GetDisplayX(), 8 + (100 - 90) / 2);
}

TEST(StyleNavigator, DisplayXTakesPairWidthsIntoAccount) {
    // "AV" and "VA" are kerned 2 pixels tighter than their characters' widths.
    class TKernedCanvas : public TFixedCanvas {
    public:
        bool TextExtent(const char* Text, int32_t Len, int32_t& W) override {
            TFixedCanvas::TextExtent(Text, Len, W);
            // Takes off 2 pixels for a kerned pair inside the measured string, so the result
            // depends on measuring characters together.
            for (int32_t i = 1; i < Len; ++i)
                if ((Text[i - 1] == 'A' && Text[i] == 'V') || (Text[i - 1] == 'V' && Text[i] == 'A')) W -= 2;
            return true;
        }
    };
    TStyleMemoModel m;
    TKernedCanvas canvas;
    m.SetCanvas(&canvas);
    m.SetCharWidth(10);
    m.SetEditWidth(8 + 8 + 100);
    SetText(m, "AVAxV");
    m.FormatNow(0, m.GetParCount() - 1, false, true);
    TStyleNavigator n(&m);
    // Offsets are widths of the text before the position: "AV" is 20 - 2 = 18 and "AVA" is 30 - 4
    // = 26. Adding up single characters would give 20 and 30. "xV" is not a kerned pair, so the
    // last steps are a full 10.
    const int32_t expect[] = {0, 10, 18, 26, 36, 46};
    for (int32_t pos = 0; pos <= 5; ++pos) {
        n.SetPos(pos);
        EXPECT_EQ(n.GetDisplayX(), 8 + expect[pos]) << pos;
    }
}

TEST(StyleNavigator, RegisteredNavigatorsAreFreedWithTheMemo) {
    // Declared outside the block because the callback writes to it while the memo is being
    // destroyed.
    bool freed = false;
    {
        TStyleMemoModel m;
        auto* n = new TStyleNavigator(&m);
        n->OnFree = [&](TObject*) { freed = true; };
        EXPECT_EQ(m.GetNavigators().size(), 1u);
        auto* k = new TStyleNavigator(&m);
        // A navigator deleted early takes itself off the memo's list, leaving just the first one
        // for the memo to free.
        delete k;
        EXPECT_EQ(m.GetNavigators().size(), 1u);
    }
    EXPECT_TRUE(freed);
    TComponent plain(nullptr);
    try {
        TStyleNavigator bad(&plain);
        // Reached only if the constructor accepts a component that is not a memo.
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Internal error: component is not a TStyleMemo");
    }
}

} // namespace stylememo_navigator_test
