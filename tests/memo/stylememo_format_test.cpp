// Display lines and word wrap: the formatter, incremental reformatting and background slices.
#include "memo/stylememo_model.h"
#include "tests/memo/memo_fixtures.h"

#include <gtest/gtest.h>

namespace stylememo_format_test {

using namespace Stylememo;
using namespace MemoTest;
using Lines_t = std::vector<std::string>;

namespace {

// A memo whose text area is Chars characters of 10 pixels wide.
struct TFormatFixture {
    TStyleMemoModel M;
    TFixedCanvas Canvas{10};
    explicit TFormatFixture(int32_t Chars = 10) {
        M.SetCanvas(&Canvas);
        SetChars(Chars);
    }
    void SetChars(int32_t Chars) { M.SetEditWidth(8 + 8 + 10 * Chars); }
    void SetText(const std::string& Text) {
        Replace(M, 0, M.getCharCount(), Text, false, false);
        FormatAll();
    }
    void FormatAll() {
        M.FormatModified(0, INT32_MAX);
        M.GetParagraphs()->MarkUnformatted();
        M.FormatNow(0, M.GetParCount() - 1, false, true);
        M.CheckIntegrity();
    }
    // Replaces a range and runs the end-of-batch formatting, as the control does.
    TpmFormatResult Edit(int32_t A, int32_t B, const std::string& Text) {
        Replace(M, A, B, Text);
        TpmFormatResult r = M.FormatModified(0, 1000000);
        M.CheckIntegrity();
        return r;
    }
};

} // namespace

TEST(StyleMemoFormat, EmptyParagraphHasOneEmptyLine) {
    TFormatFixture f;
    f.SetText("");
    EXPECT_EQ(Lines(f.M, 0), Lines_t{""});
    EXPECT_EQ(f.M.getTotalLineCount(), 1);
}

TEST(StyleMemoFormat, ColumnWrapExample) {
    TFormatFixture f(100);
    f.M.SetColumnWrap(10);
    f.SetText("aaaa bbbb cccc");
    EXPECT_EQ(Lines(f.M, 0), (Lines_t{"aaaa bbbb ", "cccc"}));
}

TEST(StyleMemoFormat, BlanksHangAtTheWrapPoint) {
    TFormatFixture f(10);
    f.SetText("aaaa bbbb     cc");
    EXPECT_EQ(Lines(f.M, 0), (Lines_t{"aaaa bbbb     ", "cc"}));
    LineInfo l = f.M.GetParagraphs()->getParPointers(0)->LenOrExtra.Extra->FirstLineInfo;
    EXPECT_EQ(l.TextWidth, 90);
    EXPECT_EQ(l.FullWidth, 140);
    EXPECT_EQ(l.Blanks, 1);
}

TEST(StyleMemoFormat, LongWordsAreBrokenByCharacters) {
    TFormatFixture f(4);
    f.SetText("abcdefghij xy");
    EXPECT_EQ(Lines(f.M, 0), (Lines_t{"abcd", "efgh", "ij ", "xy"}));
    // At least one character stays on a line, however narrow the window.
    f.SetChars(0);
    f.FormatAll();
    EXPECT_EQ(Lines(f.M, 0).size(), 12u);
}

TEST(StyleMemoFormat, WordWrapCharsBreakInsideWords) {
    TFormatFixture f(8);
    f.SetText("well-known fact");
    EXPECT_EQ(Lines(f.M, 0), (Lines_t{"well-kno", "wn fact"}));
    f.M.SetWordWrapChars("-");
    f.FormatAll();
    EXPECT_EQ(Lines(f.M, 0), (Lines_t{"well-", "known ", "fact"}));
    f.SetChars(11);
    f.FormatAll();
    EXPECT_EQ(Lines(f.M, 0), (Lines_t{"well-known ", "fact"}));
    f.SetChars(7);
    f.M.SetWordWrapChars("");
    f.FormatAll();
    EXPECT_EQ(Lines(f.M, 0), (Lines_t{"well-kn", "own ", "fact"}));
    f.M.SetWordWrapChars("-");
    f.FormatAll();
    EXPECT_EQ(Lines(f.M, 0), (Lines_t{"well-", "known ", "fact"}));
}

TEST(StyleMemoFormat, AlignmentDecidesWrappingWithoutWordWrap) {
    TFormatFixture f(5);
    f.M.SetWordWrap(false);
    f.SetText("aaa bbb ccc");
    EXPECT_EQ(Lines(f.M, 0).size(), 1u);
    f.M.SetAlignment(taCenter);
    f.FormatAll();
    EXPECT_EQ(Lines(f.M, 0), (Lines_t{"aaa ", "bbb ", "ccc"}));
    // A paragraph marked not wrapable never wraps.
    Pmsupport::IncludeState(f.M.GetParagraphs()->getParPointers(0), pmpNoWrap);
    f.FormatAll();
    EXPECT_EQ(Lines(f.M, 0).size(), 1u);
}

TEST(StyleMemoFormat, LongParagraphAtSeveralWidths) {
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += std::string(1 + (i * 7) % 9, static_cast<char>('a' + i % 26)) + " ";
    for (int width : {1, 5, 9, 10, 17, 40, 79, 200, 5000}) {
        SCOPED_TRACE(width);
        TFormatFixture f(width);
        f.SetText(text);
        Lines_t lines = Lines(f.M, 0);
        std::string joined;
        for (size_t k = 0; k < lines.size(); ++k) {
            const std::string& l = lines[k];
            joined += l;
            std::string visible = l.substr(0, l.find_last_not_of(' ') + 1);
            // Every line fits unless it is one piece of a broken word; no line starts with a blank.
            EXPECT_TRUE(static_cast<int>(visible.size()) <= std::max(width, 1)) << l;
            if (k > 0) {
                EXPECT_NE(l.front(), ' ');
            }
            // Greedy: the next line's first word would not have fitted after this line's blanks.
            if (k + 1 < lines.size() && l.back() == ' ') {
                std::string next = lines[k + 1].substr(0, lines[k + 1].find(' '));
                EXPECT_GT(static_cast<int>(l.size() + next.size()), std::max(width, 1)) << l << "|" << next;
            }
        }
        EXPECT_EQ(joined, text);
    }
}

TEST(StyleMemoFormat, StyleCodesTakeNoRoomOnlyWithStaticFormat) {
    TFormatFixture f(10);
    const std::string text = std::string("\2\1\3\4\25aaaa bbbb");
    f.SetText(text);
    EXPECT_EQ(Lines(f.M, 0), (Lines_t{std::string("\2\1\3\4\25aaaa "), "bbbb"}));
    f.M.SetStaticFormat(true);
    f.FormatAll();
    EXPECT_EQ(Lines(f.M, 0), (Lines_t{text}));
    // The bold code sets the bold font up: wider characters (2 more pixels each) wrap earlier.
    f.Canvas.BoldExtra = 3;
    f.SetText(std::string("aaaa \2bbbb"));
    EXPECT_EQ(Lines(f.M, 0), (Lines_t{std::string("aaaa \2"), "bbbb"}));
    EXPECT_EQ(f.M.GetParagraphs()->getParPointers(0)->LenOrExtra.Extra->MoreLines[0].StartStyle,
              Pmsupport::Bit(pmfsBold));
}

TEST(StyleMemoFormat, DeletingAWordPullsTheNextOneUp) {
    TFormatFixture f(10);
    f.SetText("aaaa bbbbbb cc dddd");
    EXPECT_EQ(Lines(f.M, 0), (Lines_t{"aaaa ", "bbbbbb cc ", "dddd"}));
    f.Edit(5, 12, "");
    EXPECT_EQ(Lines(f.M, 0), (Lines_t{"aaaa cc ", "dddd"}));
    // The same text formatted whole gives the same lines.
    Lines_t incremental = Lines(f.M, 0);
    f.FormatAll();
    EXPECT_EQ(Lines(f.M, 0), incremental);
}

TEST(StyleMemoFormat, IncrementalReformatTouchesOnlyWhatItMust) {
    TFormatFixture f(20);
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += "line " + std::to_string(i) + " with some words to wrap around\r\n";
    f.SetText(text);
    const int32_t lines = f.M.getTotalLineCount();
    // Typing one character in paragraph 100: only that paragraph is formatted, from the edited line on.
    int32_t pos = f.M.GetParagraphs()->getParPointers(100)->StartPos + 2;
    f.Canvas.Calls = 0;
    TpmFormatResult r = f.Edit(pos, pos, "x");
    EXPECT_EQ(r.FirstPar, 100);
    EXPECT_EQ(r.LastPar, 100);
    EXPECT_LT(f.Canvas.Calls, 40);
    EXPECT_EQ(f.M.getTotalLineCount(), lines);
    // The screen ends at line 30: an edit at the top formats the modified paragraph and the
    // unformatted ones on screen, and leaves the rest to later slices.
    f.M.GetParagraphs()->MarkUnformatted();
    f.M.GetParagraphs()->UnformattedFirst = 50;
    r = (Replace(f.M, 0, 0, "y"), f.M.FormatModified(0, 30));
    EXPECT_EQ(r.FirstPar, 0);
    EXPECT_LT(r.LastPar, 20);
    EXPECT_TRUE(r.WorkRemains);
    f.M.CheckIntegrity();
    // Deleting a whole paragraph moves the later lines up.
    int32_t start = f.M.GetParagraphs()->getParPointers(10)->StartPos;
    int32_t stop = f.M.GetParagraphs()->getParPointers(11)->StartPos;
    int32_t before = f.M.GetParagraphs()->VisibleLines;
    int32_t parLines = GetLineCount(f.M.GetParagraphs()->getParPointers(10));
    f.M.FormatNow(0, f.M.GetParCount() - 1, false, true);
    before = f.M.GetParagraphs()->VisibleLines;
    parLines = GetLineCount(f.M.GetParagraphs()->getParPointers(10));
    f.Edit(start, stop, "");
    EXPECT_EQ(f.M.GetParagraphs()->VisibleLines, before - parLines);
}

TEST(StyleMemoFormat, BackgroundSlicesStopAtTheBudget) {
    TFormatFixture f(20);
    std::string text;
    for (int i = 0; i < 1000; ++i)
        text += "paragraph number " + std::to_string(i) + " to be wrapped\r\n";
    Replace(f.M, 0, 0, text, false, false);
    f.M.GetParagraphs()->MarkUnformatted();
    // A clock that advances 1 ms per reading: a slice of 25 ms formats about 12 paragraphs.
    uint32_t now = 0;
    f.M.SetTickSource([&]() { return now++; });
    int progress = 0;
    f.M.SetProgressInterval(100);
    f.M.SetOnProgress([&](TObject*) { ++progress; });
    TpmFormatResult r = f.M.FormatSlice(25);
    EXPECT_TRUE(r.WorkRemains);
    EXPECT_GT(r.LastPar, 5);
    EXPECT_LT(r.LastPar, 30);
    EXPECT_LT(f.M.getFormatCompleted(), 5);
    f.M.CheckIntegrity();
    int slices = 1;
    int32_t pct = f.M.getFormatCompleted();
    while (f.M.FormatSlice(25).WorkRemains) {
        ++slices;
        EXPECT_GE(f.M.getFormatCompleted(), pct);
        pct = f.M.getFormatCompleted();
        EXPECT_LT(pct, 100);
    }
    EXPECT_EQ(f.M.getFormatCompleted(), 100);
    EXPECT_GT(slices, 30);
    EXPECT_GT(progress, 1);
    f.M.CheckIntegrity();
    EXPECT_GT(f.M.getTotalLineCount(), 1001);
    // Inside an update bracket a slice does nothing.
    f.M.GetParagraphs()->MarkUnformatted();
    f.M.BeginUpdate();
    EXPECT_FALSE(f.M.FormatSlice(25).Formatted);
    f.M.EndUpdate();
}

TEST(StyleMemoFormat, WithoutCanvasEveryParagraphIsOneLine) {
    TStyleMemoModel m;
    Replace(m, 0, 0, std::string(500, 'a') + "\r\nb", false, false);
    m.GetParagraphs()->MarkUnformatted();
    m.FormatNow(0, 1, false, true);
    EXPECT_EQ(m.getTotalLineCount(), 2);
    m.CheckIntegrity();
}

TEST(StyleMemoFormat, FormatThreadWorksOffTheRangeOnTheMainThread) {
    TFormatFixture f(20);
    std::string text;
    for (int i = 0; i < 3000; ++i)
        text += "background formatting of paragraph " + std::to_string(i) + "\r\n";
    Replace(f.M, 0, 0, text, false, false);
    f.M.GetParagraphs()->MarkUnformatted();
    auto thread = std::make_unique<TpmFormatThread>(&f.M);
    thread->Start();
    thread->Signal();
    for (int k = 0; k < 20000 && f.M.getFormatCompleted() < 100; ++k)
        Thread::CheckSynchronize(10);
    EXPECT_EQ(f.M.getFormatCompleted(), 100);
    f.M.CheckIntegrity();
    thread.reset();
}

TEST(StyleMemoFormat, AParagraphEditedBelowTheScreenIsRewrappedByTheSlices) {
    TFormatFixture f(10);
    std::string text;
    for (int i = 0; i < 60; ++i)
        text += "aaaa bbbb\r\n";
    f.SetText(text);
    // One batch types into paragraph 0 and into paragraph 50; the screen shows lines 0 to 9, so the
    // end of the batch leaves paragraph 50 to the background slices.
    int32_t p50 = f.M.GetParagraphs()->getParPointers(50)->StartPos;
    Replace(f.M, p50 + 9, p50 + 9, " cccc");
    Replace(f.M, 2, 2, "xx");
    f.M.FormatModified(0, 9);
    while (f.M.FormatSlice(25).WorkRemains) {
    }
    f.M.CheckIntegrity();
    EXPECT_EQ(Lines(f.M, 50), (Lines_t{"aaaa bbbb ", "cccc"}));
    EXPECT_EQ(Lines(f.M, 0), (Lines_t{"aaxxaa ", "bbbb"}));
}

TEST(StyleMemoFormat, BatchFormattingSetsTheFontOfEveryParagraphItFormats) {
    // Bold characters are 3 pixels wider. Paragraph 0 ends in bold, paragraph 1 (already formatted)
    // switches bold off again, so paragraph 2 starts in the normal font.
    TFormatFixture f(10);
    f.Canvas.BoldExtra = 3;
    f.M.SetStaticFormat(true);
    f.SetText(std::string("x\2y\r\nz\2\r\naaaa bbbb cccc"));
    for (bool slices : {false, true}) {
        SCOPED_TRACE(slices ? "background slices" : "format now");
        TParagraphsList* s = f.M.GetParagraphs();
        Pmsupport::ExcludeState(s->getParPointers(0), pmpFormatted);
        Pmsupport::ExcludeState(s->getParPointers(2), pmpFormatted);
        s->UnformattedFirst = 0;
        s->UnformattedLast = 2;
        if (slices) {
            while (f.M.FormatSlice(25).WorkRemains) {
            }
        } else {
            f.M.FormatNow(0, 2, false, false);
        }
        f.M.CheckIntegrity();
        EXPECT_EQ(Lines(f.M, 2), (Lines_t{"aaaa bbbb ", "cccc"}));
    }
}

TEST(StyleMemoFormat, ColumnWrapPullsUpWithoutCountingStyleCodes) {
    TFormatFixture f(100);
    f.M.SetColumnWrap(10);
    f.M.SetStaticFormat(true);
    f.SetText(std::string("aa\2\2\2\2 bbbb cccc dd"));
    EXPECT_EQ(Lines(f.M, 0), (Lines_t{std::string("aa\2\2\2\2 bbbb "), "cccc dd"}));
    // Deleting "cccc " pulls "dd" up: the line above holds 8 columns, the codes take none.
    f.Edit(12, 17, "");
    EXPECT_EQ(Lines(f.M, 0), (Lines_t{std::string("aa\2\2\2\2 bbbb dd")}));
}

TEST(StyleMemoFormat, IncrementalReformatLeavesNoEmptyLineOrPatchedWrap) {
    TFormatFixture f(10);
    f.SetText("aaaaaa bb cccccc dd eeeeee");
    EXPECT_EQ(Lines(f.M, 0), (Lines_t{"aaaaaa bb ", "cccccc dd ", "eeeeee"}));
    f.Edit(7, 20, "");
    EXPECT_EQ(Lines(f.M, 0), (Lines_t{"aaaaaa ", "eeeeee"}));
    // A deletion that leaves the line after the edit short: the next word comes up into it, although
    // the new first line ends where the old one (patched by the edit) ended.
    f.SetText("aaaaaa bb cccccc dd ee ff");
    EXPECT_EQ(Lines(f.M, 0), (Lines_t{"aaaaaa bb ", "cccccc dd ", "ee ff"}));
    f.Edit(7, 12, "");
    EXPECT_EQ(Lines(f.M, 0), (Lines_t{"aaaaaa ", "cccc dd ee ", "ff"}));
}

} // namespace stylememo_format_test
