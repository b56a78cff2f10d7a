// Text replacement in the paragraph store: the documented cases and a seeded random run against a
// plain string model.
#include "memo/stylememo_model.h"
#include "tests/memo/memo_fixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>

namespace stylememo_insert_test {

using namespace Stylememo;
using namespace MemoTest;

namespace {

// The reference: breaks are CR LF; an end inside a break goes back to the paragraph's end.
struct TStringModel {
    std::string Text;
    // Must match the SetStaticFormat setting of the memo compared with, since it decides whether
    // Replace appends compensating codes.
    bool StaticFormat = false;

    // CR LF and LF CR each count as one break, while two equal characters make two. "\r\r\n" thus
    // gives two breaks: the first CR stands alone, the second takes the LF with it.
    static std::string Normalize(const std::string& S) {
        std::string r;
        for (size_t i = 0; i < S.size(); ++i) {
            char c = S[i];
            if (c == '\r' || c == '\n') {
                if (i + 1 < S.size() && (S[i + 1] == '\r' || S[i + 1] == '\n') && S[i + 1] != c) ++i;
                r += "\r\n";
            } else {
                r += c;
            }
        }
        return r;
    }
    int32_t Fix(int32_t P) const {
        P = std::clamp(P, 0, static_cast<int32_t>(Text.size()));
        // The tests on P come first so that neither Text[P - 1] nor Text[P] is read outside the
        // text. In "ab\r\ncd" position 3 becomes 2.
        if (P > 0 && P < static_cast<int32_t>(Text.size()) && Text[P - 1] == '\r' && Text[P] == '\n') --P;
        return P;
    }
    // Returns the change in length, counted after the breaks are normalized and the compensating
    // codes added. Both ends are fixed against the old text, so this must happen before Text is
    // rebuilt.
    int32_t Replace(int32_t A, int32_t B, const std::string& Ins) {
        if (A > B) std::swap(A, B);
        A = Fix(A);
        B = Fix(B);
        std::string n = Normalize(Ins);
        // Inserted and deleted codes toggle the same set, so a code met an even number of times
        // cancels out. What remains is the difference the following text would see, and codes for
        // it are appended. Deleting only "\2" from "x\2yz" leaves bold in t, the code is put back,
        // and the result is 0.
        if (StaticFormat) {
            TStyleFontStyles t = 0;
            for (char c : n)
                Pmsupport::XORStyleCode(t, c);
            for (int32_t i = A; i < B; ++i)
                Pmsupport::XORStyleCode(t, Text[i]);
            n += CompensationCodes(t);
        }
        Text = Text.substr(0, A) + n + Text.substr(B);
        return static_cast<int32_t>(n.size()) - (B - A);
    }
};

} // namespace

TEST(StyleMemoInsert, EmptyRangeEmptyBufferChangesNothing) {
    TStyleMemoModel m;
    SetText(m, "abc");
    // Starting from 9 shows that the call writes the zeros itself.
    int32_t cd = 9;
    int32_t ld = 9;
    Replace(m, 1, 1, "", false, true, &cd, &ld);
    EXPECT_EQ(cd, 0);
    EXPECT_EQ(ld, 0);
    EXPECT_EQ(WholeText(m), "abc");
    EXPECT_TRUE(m.GetParagraphs()->Busy);
    m.CheckIntegrity();
}

TEST(StyleMemoInsert, BreakWithDiscardTrailingRemovesBlanksBefore) {
    TStyleMemoModel m;
    SetText(m, "abc  def");
    // Offset 5 is just before "def"; the blanks at 3 and 4 go although they lie outside the empty
    // range.
    Replace(m, 5, 5, "\r\n", true);
    EXPECT_EQ(WholeText(m), "abc\r\ndef");
    EXPECT_EQ(ParText(m, 0), "abc");
    m.CheckIntegrity();
}

TEST(StyleMemoInsert, TwoBreaksInTheMiddleMakeThreeParagraphs) {
    TStyleMemoModel m;
    SetText(m, "abcd");
    int32_t cd = 0;
    Replace(m, 2, 2, "\r\n\r\n", false, true, &cd);
    EXPECT_EQ(cd, 4);
    EXPECT_EQ(m.GetParCount(), 3);
    EXPECT_EQ(WholeText(m), "ab\r\n\r\ncd");
    m.CheckIntegrity();
}

TEST(StyleMemoInsert, DeletingABreakJoinsParagraphsAndMovesRuns) {
    TStyleMemoModel m;
    SetText(m, "ab\r\ncd");
    // A run at offset 1 of the second paragraph.
    ParInfo* p1 = m.GetParagraphs()->getParPointers(1);
    DynInfoRec run;
    run.Attr = pmDynActive | 1;
    run.RunPos = 1;
    SetParDyns(p1, TDynInfoArray{run});
    int32_t cd = 0;
    bool touched = true;
    // The range 2..4 is exactly the break. The run lies behind it, so touched must change from its
    // preset true to false.
    Replace(m, 2, 4, "", false, true, &cd, nullptr, &touched);
    EXPECT_EQ(cd, -2);
    EXPECT_FALSE(touched);
    EXPECT_EQ(m.GetParCount(), 1);
    EXPECT_EQ(WholeText(m), "abcd");
    const TDynInfoArray& d = GetDynArray(m.GetParagraphs()->getParPointers(0));
    ASSERT_EQ(d.size(), 1u);
    // Run positions count from their paragraph's start: the two characters of "ab" now come before
    // the old offset 1.
    EXPECT_EQ(d[0].RunPos, 3);
    m.CheckIntegrity();
}

TEST(StyleMemoInsert, RunsTouchedTellsWhetherARunLiesInTheReplacedRange) {
    // Paragraphs start at 0, 5 and 10.
    const struct {
        // RunPos is relative to paragraph Par, while Start and Stop are positions in the whole
        // text. Paragraph 1 with RunPos 2 is position 7: outside 2..7, because the stop is
        // exclusive, but inside 2..12.
        int32_t Par, RunPos, Start, Stop;
        bool Touched;
    } cases[] = {
        {0, 1, 0, 2, true}, {0, 2, 0, 2, false}, {0, 1, 2, 7, false}, {0, 3, 2, 7, true},
        {1, 1, 2, 7, true}, {1, 2, 2, 7, false}, {1, 2, 2, 12, true}, {2, 2, 2, 12, false},
    };
    for (const auto& c : cases) {
        TStyleMemoModel m;
        SetText(m, "abc\r\ndef\r\nghi");
        DynInfoRec run;
        run.Attr = pmDynActive | 1;
        run.RunPos = c.RunPos;
        SetParDyns(m.GetParagraphs()->getParPointers(c.Par), TDynInfoArray{run});
        // Preset to the opposite of the expected value, so a call that leaves it unwritten fails.
        bool touched = !c.Touched;
        Replace(m, c.Start, c.Stop, "", false, true, nullptr, nullptr, &touched);
        EXPECT_EQ(touched, c.Touched) << c.Par << " " << c.RunPos << " " << c.Start << ".." << c.Stop;
        m.CheckIntegrity();
    }
}

TEST(StyleMemoInsert, CompensationKeepsFollowingStyle) {
    TStyleMemoModel m;
    m.SetStaticFormat(true);
    SetText(m, "x\2yz");
    Replace(m, 1, 2, ""); // delete the bold code alone
    EXPECT_EQ(WholeText(m), "x\2yz");
    // The first call left the text as it was, so 1..2 still holds the code. With the last argument
    // false nothing is compensated and the code really goes.
    Replace(m, 1, 2, "", false, false);
    EXPECT_EQ(WholeText(m), "xyz");
    TStyleMemoModel plain;
    SetText(plain, "x\2yz");
    Replace(plain, 1, 2, "");
    EXPECT_EQ(WholeText(plain), "xyz");
}

TEST(StyleMemoInsert, CompensationOrderIsUnderlineItalicBoldHighlightAlt) {
    TStyleMemoModel m;
    m.SetStaticFormat(true);
    SetText(m, "ab");
    Replace(m, 1, 1, std::string("\4\3\2\1\25"));
    // All five inserted codes would change the style of "b", so each is repeated once behind them,
    // in the fixed order and not in the order of insertion.
    EXPECT_EQ(WholeText(m), std::string("a\4\3\2\1\25\25\1\2\3\4b"));
}

TEST(StyleMemoInsert, TypingIntoACompactParagraphMovesNoRecord) {
    TStyleMemoModel m;
    SetText(m, "first\r\nsecond\r\nthird");
    ParInfo* before = m.GetParagraphs()->getParPointers(2);
    char* text0 = m.GetParagraphs()->getParPointers(1)->ParText;
    // The second paragraph starts at 7, after "first" and its break, so 9 is offset 2 in it.
    Replace(m, 9, 9, "X");
    EXPECT_EQ(m.GetParagraphs()->getParPointers(2), before);
    EXPECT_FALSE(Pmsupport::HasState(m.GetParagraphs()->getParPointers(1), pmpHasExtra));
    EXPECT_EQ(ParText(m, 1), "seXcond");
    // The reserve lets the next keystrokes reuse the same buffer once it is large enough.
    (void)text0;
    m.CheckIntegrity();
}

TEST(StyleMemoInsert, TextTooLongIsRefusedBeforeAnyChange) {
    TStyleMemoModel m;
    SetText(m, "abc");
    m.GetParagraphs()->CharCount = INT32_MAX - 3; // pretend the text is nearly full
    TStyleNavigator a;
    TStyleNavigator b;
    a.SetMemo(&m);
    b.SetMemo(&m);
    int32_t cd;
    int32_t ld;
    bool rt;
    // Four more characters on top of INT32_MAX - 3 would pass the largest int32_t by one.
    EXPECT_THROW(m.GetParagraphs()->InsertBuf("xyzw", &a, &b, false, true, cd, ld, rt), Exception);
    // The true length of "abc" again, so that the checks below see a count that fits the text.
    m.GetParagraphs()->CharCount = 3;
    EXPECT_EQ(WholeText(m), "abc");
    m.CheckIntegrity();
}

TEST(StyleMemoInsert, PositionsFromCallersAreClampedAndOrdered) {
    TStyleMemoModel m;
    SetText(m, "ab\r\ncd");
    TStyleNavigator a;
    TStyleNavigator b;
    a.SetMemo(&m);
    b.SetMemo(&m);
    // The ends are out of range and also reversed. Afterwards a stands before the new text and b
    // behind it, so the navigators themselves are put in order.
    a.SetPos(1000);
    b.SetPos(-5);
    int32_t cd;
    int32_t ld;
    bool rt;
    m.GetParagraphs()->InsertBuf("X", &a, &b, false, true, cd, ld, rt);
    EXPECT_EQ(WholeText(m), "X");
    EXPECT_EQ(a.GetPos(), 0);
    EXPECT_EQ(b.GetPos(), 1);
    // A range ending between CR and LF ends at the paragraph's end.
    SetText(m, "ab\r\ncd");
    // Position 3 lies between CR and LF and is taken as 2, so only "b" is replaced.
    Replace(m, 1, 3, "Y");
    EXPECT_EQ(WholeText(m), "aY\r\ncd");
    // A buffer with a NUL ends there; foreign navigators are refused.
    Replace(m, 0, 0, std::string("Z\0W", 3));
    EXPECT_EQ(WholeText(m), "ZaY\r\ncd");
    TStyleMemoModel other;
    TStyleNavigator c;
    c.SetMemo(&other);
    EXPECT_THROW(m.GetParagraphs()->InsertBuf("q", &a, &c, false, true, cd, ld, rt), Exception);
    m.CheckIntegrity();
}

TEST(StyleMemoInsert, NavigatorsEndAroundTheNewText) {
    TStyleMemoModel m;
    SetText(m, "hello world");
    TStyleNavigator a;
    TStyleNavigator b;
    a.SetMemo(&m);
    b.SetMemo(&m);
    a.SetPos(6);
    b.SetPos(11);
    int32_t cd;
    int32_t ld;
    bool rt;
    m.GetParagraphs()->InsertBuf("big\r\nnew", &a, &b, false, true, cd, ld, rt);
    EXPECT_EQ(WholeText(m), "hello big\r\nnew");
    EXPECT_EQ(a.GetPos(), 6);
    // 6 plus the 8 characters of the new text, its break counting as two. The second paragraph
    // starts at 11, which makes the offset 3.
    EXPECT_EQ(b.GetPos(), 14);
    EXPECT_EQ(b.GetParNb(), 1);
    EXPECT_EQ(b.GetOffset(), 3);
}

// 10,000 random replacements against the string model, with the store's check after every step.
TEST(StyleMemoInsert, RandomReplacementsMatchStringModel) {
    for (bool staticFormat : {false, true}) {
        const uint32_t seed = staticFormat ? 20240611u : 1234567u;
        std::printf("random replacement seed %u (StaticFormat %d)\n", seed, staticFormat ? 1 : 0);
        std::mt19937 rng(seed);
        TStyleMemoModel m;
        TFixedCanvas canvas(7);
        m.SetCanvas(&canvas);
        // Room for 12 characters of width 7 plus 16, narrow enough that longer paragraphs wrap.
        m.SetEditWidth(8 + 8 + 7 * 12);
        m.SetStaticFormat(staticFormat);
        TStringModel ref;
        ref.StaticFormat = staticFormat;
        // CR and LF are drawn singly, so lone, paired and reversed breaks all can occur; style
        // codes are drawn only with static format.
        const std::string alphabet = staticFormat ? "ab  c\r\n\2\1" : "abc  de\t\r\n";
        for (int step = 0; step < 10000; ++step) {
            SCOPED_TRACE(step);
            int32_t n = static_cast<int32_t>(ref.Text.size());
            int32_t a = static_cast<int32_t>(rng() % (n + 1));
            // About a third of the steps are pure insertions; n + 1 lets both ends reach the end
            // of the text.
            int32_t b = rng() % 3 == 0 ? a : static_cast<int32_t>(rng() % (n + 1));
            if (rng() % 5 == 0) std::swap(a, b);
            // Beyond 400 characters at most two are inserted, so deletions prevail and the text
            // stays short.
            size_t len = n > 400 ? rng() % 3 : rng() % 9;
            std::string ins;
            for (size_t k = 0; k < len; ++k)
                ins += alphabet[rng() % alphabet.size()];
            if (rng() % 13 == 0) ins = "\n\r";
            int32_t cd = 0;
            int32_t expected = ref.Replace(a, b, ins);
            Replace(m, a, b, ins, false, true, &cd);
            ASSERT_EQ(cd, expected);
            ASSERT_NO_THROW(m.CheckIntegrity());
            // Formatting only at every seventh step lets several replacements pile up between two
            // calls.
            if (step % 7 == 0) {
                m.FormatModified(0, 1000000);
                ASSERT_NO_THROW(m.CheckIntegrity());
            }
            ASSERT_EQ(m.getCharCount(), static_cast<int32_t>(ref.Text.size()));
            // The length is compared at each step, the whole text only at every tenth or after a
            // longer draw. Step 9999 is not a tenth one, hence the comparison after the loop.
            if (step % 10 == 0 || len > 4) {
                ASSERT_EQ(WholeText(m), ref.Text);
            }
        }
        EXPECT_EQ(WholeText(m), ref.Text);
    }
}

TEST(StyleMemoInsert, EndsAtOneWrapPointOnDifferentLinesKeepTheLineChain) {
    TStyleMemoModel m;
    TFixedCanvas canvas(10);
    m.SetCanvas(&canvas);
    m.SetEditWidth(16 + 100);
    SetText(m, "aaaa bbbb cccc dddd eeee");
    m.FormatNow(0, 0, false, true);
    ASSERT_EQ(Lines(m, 0), (std::vector<std::string>{"aaaa bbbb ", "cccc dddd ", "eeee"}));
    // The start is walked forward onto the wrap point (the later line), the stop is put at the end of
    // the earlier line.
    TStyleNavigator a(&m);
    TStyleNavigator b(&m);
    a.SetParPos(0, 0);
    a.GetParLine();
    a.SetPos(10);
    ASSERT_EQ(a.GetParLine(), 1);
    b.SetParPos(0, 0);
    b.SetParLine(0);
    b.SetColNb(10);
    ASSERT_EQ(b.GetPos(), 10);
    ASSERT_EQ(b.GetParLine(), 0);
    int32_t cd = 0;
    int32_t ld = 0;
    bool rt = false;
    m.GetParagraphs()->InsertBuf("xy", &a, &b, false, true, cd, ld, rt);
    m.CheckIntegrity();
    EXPECT_EQ(ParText(m, 0), "aaaa bbbb xycccc dddd eeee");
    std::string shown;
    // A line lost from the chain or covering characters twice would make the joined lines differ
    // from the paragraph's text.
    for (const std::string& l : Lines(m, 0))
        shown += l;
    EXPECT_EQ(shown, ParText(m, 0));
}

} // namespace stylememo_insert_test
