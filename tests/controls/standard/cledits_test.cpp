// The library's edit: the line store (paragraphs, wrapping, insertion, numbering, against a reference
// model), the caret over wrapped lines and paragraph ends, selections and character indexes, undo,
// SetText with its notification and undo record, and the text messages.
#include "controls/standard/cledits.h"

#include "tests/platform/gui/win_testutil.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace cledits_test {

namespace {

std::vector<WideString> ParagraphsOf(TClEditStrings* S) {
    std::vector<WideString> r;
    for (int32_t i = 0; i < S->GetCount(); ++i)
        r.push_back(S->Get(i));
    return r;
}

std::vector<WideString> LinesOf(TClEditStrings* S) {
    std::vector<WideString> r;
    for (int32_t i = 0; i < S->GetParaCount(); ++i)
        r.push_back(S->GetParaString(i));
    return r;
}

} // namespace

class ClEditTest : public WinTest::FormTest {
protected:
    TClEdit* MakeEdit(bool Multiline = true) {
        auto* e = new TClEdit(Form);
        e->SetParent(Form);
        e->SetMultiline(Multiline);
        return e;
    }
    // A multi-line edit that wraps at a fixed number of characters.
    TClEdit* WrappingEdit(int32_t Chars) {
        TClEdit* e = MakeEdit(true);
        e->GetStrings()->SetTextFit([Chars](const WideString&) { return Chars; });
        e->SetWordWrap(true);
        return e;
    }
    // The undo actions from the oldest.
    static std::vector<WideString> UndoTexts(TCustomClEdit* E) {
        std::vector<WideString> r;
        for (int32_t i = 0; i < E->GetUndoList()->GetCount(); ++i)
            r.push_back(E->GetUndoList()->GetAction(i)->Text);
        return r;
    }
};

TEST_F(ClEditTest, NewEditIsEmptyWithTheCaretAtTheStart) {
    TClEdit* e = MakeEdit(false);
    EXPECT_EQ(e->GetText(), u"");
    EXPECT_EQ(e->GetCaretXY(), (TPoint{0, 0}));
    EXPECT_FALSE(e->GetCaret().HasSelection);
    EXPECT_EQ(e->GetTabString(), u"    ");
    EXPECT_EQ(e->GetInput().DeadKeyCount, 1);
    EXPECT_EQ(e->GetCursor(), crIBeam);
    e->SelectAll();
    EXPECT_TRUE(e->GetCaret().HasSelection);
    EXPECT_EQ(e->GetSelectedText(), u"");
    EXPECT_EQ(e->GetSelLength(), 0);
    EXPECT_EQ(e->GetCaretXY(), (TPoint{0, 0}));
}

TEST_F(ClEditTest, TextSplitsIntoParagraphsAtEveryKindOfBreak) {
    struct Case {
        bool Multiline;
        WideString Text;
        std::vector<WideString> Paragraphs;
        WideString Back;
    };
    const Case cases[] = {
        {true, u"a\r\nb\r\n", {u"a", u"b", u""}, u"a\r\nb\r\n"},
        {true, u"a\nb", {u"a", u"b"}, u"a\r\nb"},
        {true, u"a\rb", {u"a", u"b"}, u"a\r\nb"},
        {true, u"a\n\rb", {u"a", u"", u"b"}, u"a\r\n\r\nb"},
        // A break at the end is kept (as CR LF), whatever its kind.
        {true, u"a\n", {u"a", u""}, u"a\r\n"},
        {true, u"\r\n", {u"", u""}, u"\r\n"},
        {true, u"", {}, u""},
        // A single-line edit keeps breaks as characters of its one line.
        {false, u"a\r\nb\nc", {u"a\r\nb\nc"}, u"a\r\nb\nc"},
    };
    for (const Case& c : cases) {
        TClEdit* e = MakeEdit(c.Multiline);
        e->GetLines()->SetTextStr(c.Text);
        SCOPED_TRACE(std::string(c.Text.begin(), c.Text.end()));
        EXPECT_EQ(ParagraphsOf(e->GetStrings()), c.Paragraphs);
        EXPECT_EQ(e->GetText(), c.Back);
        EXPECT_EQ(e->GetStrings()->GetTextLength(), static_cast<int32_t>(c.Back.size()));
        EXPECT_EQ(e->GetLinesCount(), static_cast<int32_t>(c.Paragraphs.size()));
        EXPECT_NO_THROW(e->GetStrings()->CheckInvariants());
        delete e;
    }
}

TEST_F(ClEditTest, WrappingCutsAfterTheLastBlankThatFitsAndBreaksLongWords) {
    struct Case {
        int32_t Fit;
        WideString Text;
        std::vector<WideString> Lines;
    };
    const WideString face = u"\xD83D\xDE00"; // one character, two units
    const Case cases[] = {
        {10, u"hello world foo bar", {u"hello ", u"world foo ", u"bar"}},
        {10, u"abcdefghijklmnop", {u"abcdefghij", u"klmnop"}},
        {10, u"short", {u"short"}},
        // Nothing fits: one character per line, and the loop ends.
        {0, u"abc", {u"a", u"b", u"c"}},
        // A surrogate pair is never parted.
        {2, u"a" + face + u"b", {u"a", face, u"b"}},
    };
    for (const Case& c : cases) {
        TClEdit* e = WrappingEdit(c.Fit);
        e->GetLines()->SetTextStr(c.Text + u"\r\nn");
        SCOPED_TRACE(std::string(c.Text.begin(), c.Text.end()));
        std::vector<WideString> expected = c.Lines;
        expected.push_back(u"n");
        EXPECT_EQ(LinesOf(e->GetStrings()), expected);
        EXPECT_EQ(e->GetStrings()->Paragraph(1)->FirstLine, static_cast<int32_t>(c.Lines.size()));
        EXPECT_EQ(e->GetText(), c.Text + u"\r\nn");
        EXPECT_NO_THROW(e->GetStrings()->CheckInvariants());
        delete e;
    }
}

// Right-to-left content wraps in text order and keeps the character at each cut: the lines still make
// the paragraph, and each wrap is recorded by its display line.
TEST_F(ClEditTest, RightToLeftWrappingKeepsEveryCharacter) {
    TClEdit* e = WrappingEdit(6);
    e->SetRTLContent(true);
    const WideString text =
        u"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD \u05D2\u05D3\u05D5\u05DC\u05D9\u05DD";
    e->GetLines()->SetTextStr(text + u"\r\nn");
    const std::vector<WideString> lines = LinesOf(e->GetStrings());
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0] + lines[1] + lines[2], text);
    EXPECT_EQ(lines[0], text.substr(0, 5));
    EXPECT_EQ(e->GetText(), text + u"\r\nn");
    TStringList* breaks = e->GetStrings()->GetRTLBreaks();
    ASSERT_EQ(breaks->GetCount(), 2);
    EXPECT_EQ(breaks->Get(0), "0");
    EXPECT_EQ(breaks->Get(1), "1");
    EXPECT_NO_THROW(e->GetStrings()->CheckInvariants());
}

TEST_F(ClEditTest, StoreMapsDisplayLinesAndTextPositions) {
    TClEdit* e = WrappingEdit(6);
    TClEditStrings* s = e->GetStrings();
    s->SetTextStr(u"hello world\r\nab");
    ASSERT_EQ(LinesOf(s), (std::vector<WideString>{u"hello ", u"world", u"ab"}));
    EXPECT_EQ(s->IndexToParagraph(1), (TClLineLocation{0, 1}));
    EXPECT_EQ(s->IndexToParagraph(2), (TClLineLocation{1, 0}));
    // A line outside the text maps to the first line.
    EXPECT_EQ(s->IndexToParagraph(3), (TClLineLocation{0, 0}));
    EXPECT_EQ(s->CaretToParagraph(2, 1), (TClTextPosition{8, 0}));
    EXPECT_EQ(s->CaretToParagraph(99, 1), (TClTextPosition{11, 0}));
    // An offset at a wrap point is the end of the earlier line.
    EXPECT_EQ(s->CaretFromParagraph(0, 6), (TPoint{6, 0}));
    EXPECT_EQ(s->CaretFromParagraph(0, 7), (TPoint{1, 1}));
    EXPECT_EQ(s->GetParaCount(), 3);
}

TEST_F(ClEditTest, InsertTextSplitsAtBreaksAndReturnsThePositionAfterIt) {
    struct Case {
        WideString Start;
        TPoint At;
        WideString Inserted;
        std::vector<WideString> Paragraphs;
        TPoint After;
    };
    const Case cases[] = {
        {u"ab", {2, 0}, u"x\r\n", {u"abx", u""}, {0, 1}},
        {u"ab", {1, 0}, u"1\r\n2\n3", {u"a1", u"2", u"3b"}, {1, 2}},
        {u"ab\r\ncd", {1, 1}, u"xy", {u"ab", u"cxyd"}, {3, 1}},
        {u"", {0, 0}, u"x", {u"x"}, {1, 0}},
        {u"", {0, 0}, u"\r\n", {u"", u""}, {0, 1}},
    };
    for (const Case& c : cases) {
        TClEdit* e = MakeEdit(true);
        TClEditStrings* s = e->GetStrings();
        s->SetTextStr(c.Start);
        EXPECT_EQ(s->InsertText(c.At, c.Inserted), c.After);
        EXPECT_EQ(ParagraphsOf(s), c.Paragraphs);
        EXPECT_NO_THROW(s->CheckInvariants());
        delete e;
    }
}

TEST_F(ClEditTest, StoreListOperations) {
    TClEdit* e = MakeEdit(true);
    TClEditStrings* s = e->GetStrings();
    EXPECT_THROW(s->SetParaString(1, u"x"), EClEditorError);
    s->SetParaString(0, u"first");
    EXPECT_EQ(ParagraphsOf(s), (std::vector<WideString>{u"first"}));
    s->Add(u"c\r\nb");
    s->Insert(1, u"a");
    EXPECT_EQ(ParagraphsOf(s), (std::vector<WideString>{u"first", u"a", u"c", u"b"}));
    s->Exchange(0, 3);
    s->Delete(3);
    EXPECT_EQ(ParagraphsOf(s), (std::vector<WideString>{u"b", u"a", u"c"}));
    s->Sort();
    EXPECT_EQ(ParagraphsOf(s), (std::vector<WideString>{u"a", u"b", u"c"}));
    int32_t index = -1;
    EXPECT_TRUE(s->Find(u"b", index));
    EXPECT_EQ(index, 1);
    EXPECT_FALSE(s->Find(u"bb", index));
    EXPECT_EQ(index, 2);
    s->Put(1, u"x\r\ny");
    EXPECT_EQ(ParagraphsOf(s), (std::vector<WideString>{u"a", u"x", u"y", u"c"}));
    EXPECT_NO_THROW(s->CheckInvariants());
    // Lines.Add on a single-line edit changes nothing.
    TClEdit* single = MakeEdit(false);
    single->SetText(u"one");
    single->GetLines()->Add(u"two");
    EXPECT_EQ(single->GetText(), u"one");
}

// The store against a plain list of paragraphs under random edits, with and without wrapping.
// Without wrapping the horizontal scroll range is that of the longest paragraph, also after the longest
// one got shorter or went.
TEST_F(ClEditTest, TheLongestParagraphIsFoundAgainWhenItShrinks) {
    TClEdit* e = MakeEdit(true);
    TClEditStrings* s = e->GetStrings();
    s->SetTextStr(u"longest line\r\nmiddle\r\nx");
    EXPECT_EQ(s->GetLongestLength(), 12);
    s->SetParaString(0, u"ab");
    EXPECT_EQ(s->GetLongestLength(), 6);
    EXPECT_EQ(s->GetLongestIndex(), 1);
    EXPECT_EQ(s->GetLongestText(), u"middle");
    s->DeleteRange(TClTextPosition{1, 1}, TClTextPosition{6, 1});
    EXPECT_EQ(s->GetLongestLength(), 2);
    EXPECT_EQ(s->GetLongestText(), u"ab");
    EXPECT_NO_THROW(s->CheckInvariants());
    delete e;
}

TEST_F(ClEditTest, StoreFollowsAReferenceModelUnderRandomEdits) {
    for (int32_t fit : {1000, 3}) {
        const uint32_t seed = 4711u + static_cast<uint32_t>(fit);
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        TClEdit* e = fit < 1000 ? WrappingEdit(fit) : MakeEdit(true);
        TClEditStrings* s = e->GetStrings();
        std::vector<WideString> model;
        const WideString pieces[] = {u"a", u"b c", u" ", u"\r\n", u"\n", u"\xD83D\xDE00", u"word"};
        auto randomText = [&] {
            WideString t;
            for (int k = static_cast<int>(rng() % 4); k > 0; --k)
                t += pieces[rng() % 7];
            return t;
        };
        auto split = [](const WideString& T) {
            std::vector<WideString> r{WideString()};
            for (size_t i = 0; i < T.size(); ++i) {
                if (T[i] == u'\r' || T[i] == u'\n') {
                    if (T[i] == u'\r' && i + 1 < T.size() && T[i + 1] == u'\n') ++i;
                    r.emplace_back();
                } else {
                    r.back() += T[i];
                }
            }
            return r;
        };
        for (int step = 0; step < 400; ++step) {
            const uint32_t op = rng() % 6;
            if (op == 0 && step % 50 == 0) {
                const WideString t = randomText();
                s->SetTextStr(t);
                model = t.empty() ? std::vector<WideString>{} : split(t);
            } else if (op <= 2) {
                if (model.empty()) model.emplace_back();
                const int32_t p = static_cast<int32_t>(rng() % model.size());
                const size_t o = rng() % (model[p].size() + 1);
                if (o > 0 && o < model[p].size() && model[p][o] >= 0xDC00 && model[p][o] <= 0xDFFF) continue;
                const WideString t = randomText();
                s->InsertText(s->CaretFromParagraph(p < s->GetCount() ? p : 0, static_cast<int32_t>(o)), t);
                std::vector<WideString> parts = split(t);
                const WideString tail = model[p].substr(o);
                model[p] = model[p].substr(0, o) + parts[0];
                for (size_t k = 1; k < parts.size(); ++k)
                    model.insert(model.begin() + p + k, parts[k]);
                model[p + parts.size() - 1] += tail;
            } else if (op == 3 && !model.empty()) {
                const int32_t p1 = static_cast<int32_t>(rng() % model.size());
                const int32_t p2 = p1 + static_cast<int32_t>(rng() % std::min<size_t>(3, model.size() - p1));
                const int32_t o1 = static_cast<int32_t>(rng() % (model[p1].size() + 1));
                int32_t o2 = static_cast<int32_t>(rng() % (model[p2].size() + 1));
                if (p1 == p2 && o2 < o1) o2 = o1;
                auto inPair = [](const WideString& T, int32_t O) {
                    return O > 0 && O < static_cast<int32_t>(T.size()) && T[O] >= 0xDC00 && T[O] <= 0xDFFF;
                };
                if (inPair(model[p1], o1) || inPair(model[p2], o2)) continue;
                s->DeleteRange(TClTextPosition{o1, p1}, TClTextPosition{o2, p2});
                model[p1] = model[p1].substr(0, o1) + model[p2].substr(o2);
                model.erase(model.begin() + p1 + 1, model.begin() + p2 + 1);
            } else if (op == 4 && model.size() >= 2) {
                const int32_t a = static_cast<int32_t>(rng() % model.size());
                const int32_t b = static_cast<int32_t>(rng() % model.size());
                s->Exchange(a, b);
                std::swap(model[a], model[b]);
            } else if (op == 5 && !model.empty()) {
                const int32_t p = static_cast<int32_t>(rng() % model.size());
                s->Delete(p);
                model.erase(model.begin() + p);
            }
            ASSERT_EQ(ParagraphsOf(s), model) << "step " << step;
            ASSERT_NO_THROW(s->CheckInvariants()) << "step " << step;
        }
        delete e;
    }
}

TEST_F(ClEditTest, CaretStepsOverWrappedLineEndsAndParagraphBreaks) {
    TClEdit* e = WrappingEdit(6);
    e->SetText(u"hello world\r\nab\r\ncd");
    ASSERT_EQ(LinesOf(e->GetStrings()), (std::vector<WideString>{u"hello ", u"world", u"ab", u"cd"}));
    struct Case {
        TPoint From;
        int32_t X;
        TPoint To;
    };
    const Case cases[] = {
        {{3, 0}, 7, {1, 1}},  // beyond a wrapped line's end: one character into the next line
        {{3, 0}, 6, {0, 1}},  // at its end: the same text position at the next line's start
        {{0, 1}, -1, {5, 0}}, // before a continuation line's start: one character before the wrap
        {{1, 2}, 3, {0, 3}},  // beyond a paragraph's end: past the break
        {{1, 2}, 2, {2, 2}},  // at a paragraph's end: stays there
        {{0, 3}, -1, {2, 2}}, // before a paragraph's start: the previous paragraph's end
        {{1, 3}, 9, {2, 3}},  // the last line: clamped
        {{1, 0}, -5, {0, 0}}, // the first line: clamped
    };
    for (const Case& c : cases) {
        e->SetCaretXY(c.From);
        ASSERT_EQ(e->GetCaretXY(), c.From);
        e->SetCaretX(c.X);
        EXPECT_EQ(e->GetCaretXY(), c.To) << "from " << c.From.X << "," << c.From.Y << " to x " << c.X;
    }
    // The end of a wrapped line and the next line's start are one character index.
    EXPECT_EQ(e->CharFromCaret(6, 0), e->CharFromCaret(0, 1));
    EXPECT_EQ(e->CharFromCaret(0, 2), 13);
    EXPECT_EQ(e->CaretFromChar(13), (TPoint{0, 2}));
    // An index on a break's CR or LF, and one past the end.
    EXPECT_EQ(e->CaretFromChar(16), (TPoint{0, 3}));
    EXPECT_EQ(e->CaretFromChar(1000), (TPoint{2, 3}));
}

TEST_F(ClEditTest, CaretNeverStandsInsideASurrogatePair) {
    TClEdit* e = MakeEdit(true);
    e->SetText(u"a\xD83D\xDE00z");
    e->SetCaretXY({1, 0});
    e->SetCaretX(2);
    EXPECT_EQ(e->GetCaretX(), 3);
    e->SetCaretX(2);
    EXPECT_EQ(e->GetCaretX(), 1);
    // Nor does a selection end: an index inside the pair selects it whole, so deleting the selection
    // leaves no half of it behind.
    e->SetSelStart(0);
    e->SetSelLength(2);
    EXPECT_EQ(e->GetSelectedText(), u"a\xD83D\xDE00");
    EXPECT_EQ(e->GetCaretX(), 3);
    e->Perform(EM_SETSEL, 2, 4);
    EXPECT_EQ(e->GetSelectedText(), u"z");
    e->DeleteSelection();
    EXPECT_EQ(e->GetText(), u"a\xD83D\xDE00");
}

TEST_F(ClEditTest, SelectionByLengthAndAcrossParagraphs) {
    TClEdit* e = MakeEdit(true);
    e->SetText(u"0123456789abc");
    e->SetSelStart(10);
    e->SetSelLength(-3);
    EXPECT_EQ(e->GetSelectedText(), u"789");
    EXPECT_EQ(e->GetCaret().SelFirst, (TPoint{7, 0}));
    EXPECT_EQ(e->GetCaret().SelLast, (TPoint{10, 0}));
    EXPECT_EQ(e->GetCaretXY(), (TPoint{7, 0}));
    // The selection start is the moving end (the caret), not the first selected character.
    e->SetSelStart(2);
    e->SetSelLength(3);
    EXPECT_EQ(e->GetSelStart(), 5);
    EXPECT_EQ(e->GetSelLength(), 3);

    e->SetText(u"ab\r\ncd\r\nef");
    e->SetSelStart(1);
    e->SetSelLength(8);
    EXPECT_EQ(e->GetSelectedText(), u"b\r\ncd\r\ne");
    EXPECT_EQ(e->GetSelLength(), 8);
    e->UnSelect();
    EXPECT_FALSE(e->GetCaret().HasSelection);
    EXPECT_EQ(e->GetSelectedText(), u"");
}

TEST_F(ClEditTest, DeletingASelectionIsUndoneWithTheTextSelectedAgain) {
    TClEdit* e = MakeEdit(true);
    e->SetText(u"ab\r\ncd\r\nef");
    e->GetUndoList()->Clear();
    int selectionEvents = 0;
    e->SetOnSelectionChange([&](TObject*) { ++selectionEvents; });
    e->SetSelStart(1);
    e->SetSelLength(8);
    e->DeleteSelection();
    EXPECT_EQ(e->GetText(), u"af");
    EXPECT_EQ(e->GetCaretXY(), (TPoint{1, 0}));
    EXPECT_FALSE(e->GetCaret().HasSelection);
    EXPECT_GE(selectionEvents, 2);
    ASSERT_EQ(e->GetUndoList()->GetCount(), 1);
    EXPECT_EQ(e->GetUndoList()->PeekItem()->ActionType, atDeleteSel);
    e->Undo();
    EXPECT_EQ(e->GetText(), u"ab\r\ncd\r\nef");
    EXPECT_EQ(e->GetSelectedText(), u"b\r\ncd\r\ne");
    EXPECT_FALSE(e->GetModified());
    EXPECT_NO_THROW(e->GetStrings()->CheckInvariants());
}

TEST_F(ClEditTest, SetSelTextReplacesTheSelectionAndSelectsTheInsertedText) {
    TClEdit* e = MakeEdit(true);
    e->SetText(u"hello world");
    e->SetSelStart(6);
    e->SetSelLength(5);
    e->SetSelText(u"there\r\nnow");
    EXPECT_EQ(e->GetText(), u"hello there\r\nnow");
    EXPECT_EQ(e->GetSelectedText(), u"there\r\nnow");
    EXPECT_EQ(e->GetCaretXY(), (TPoint{3, 1}));
}

TEST_F(ClEditTest, WordsForwardAndBackward) {
    TClEdit* e = MakeEdit(true);
    e->SetText(u"one  two\tthree\r\nfour");
    struct Case {
        bool Next;
        TPoint From;
        TPoint To;
    };
    const Case cases[] = {
        {true, {0, 0}, {5, 0}},  {true, {3, 0}, {5, 0}},    {true, {9, 0}, {14, 0}},
        {true, {14, 0}, {0, 1}}, {true, {2, 1}, {4, 1}},    {false, {6, 0}, {5, 0}},
        {false, {4, 0}, {0, 0}}, {false, {-1, 1}, {14, 0}}, {false, {-1, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        const TPoint got = c.Next ? e->GetNextWord(c.From) : e->GetPrevWord(c.From);
        EXPECT_EQ(got, c.To) << (c.Next ? "next" : "prev") << " from " << c.From.X << "," << c.From.Y;
    }
}

TEST_F(ClEditTest, SetTextIsUndoneToTheOldTextAndNotifiesOnlyOnChange) {
    TClEdit* e = MakeEdit(true);
    int changes = 0;
    e->SetOnChange([&](TObject*) { ++changes; });
    e->SetText(u"first\r\nline");
    e->SetText(u"second");
    EXPECT_EQ(changes, 0); // NotifyUserChangeOnly: a program's SetText is not a user's change
    const int32_t recorded = e->GetUndoList()->GetCount();
    e->SetText(u"second");
    EXPECT_EQ(e->GetUndoList()->GetCount(), recorded);

    e->Undo();
    EXPECT_EQ(e->GetText(), u"first\r\nline");
    EXPECT_TRUE(e->GetModified());
    e->Undo();
    EXPECT_EQ(e->GetText(), u"");
    EXPECT_FALSE(e->GetModified());
    EXPECT_FALSE(e->GetCanUndo());

    e->SetNotifyUserChangeOnly(false);
    e->SetText(u"x");
    EXPECT_GE(changes, 1);
    const int before = changes;
    e->SetText(u"x");
    EXPECT_EQ(changes, before);
}

TEST_F(ClEditTest, AnOnChangeHandlerMaySetTheTextAgain) {
    TClEdit* e = MakeEdit(true);
    e->SetNotifyUserChangeOnly(false);
    e->SetText(u"start");
    e->SetOnChange([e](TObject*) {
        if (e->GetText() == u"abc") e->SetText(u"ABC");
    });
    e->SetText(u"abc");
    EXPECT_EQ(e->GetText(), u"ABC");
    // Each SetText is one undo step (the handler would set "ABC" again on the undo's own change).
    e->SetOnChange(nullptr);
    e->Undo();
    EXPECT_EQ(e->GetText(), u"abc");
    e->Undo();
    EXPECT_EQ(e->GetText(), u"start");
}

// A change or selection handler may free the edit: SetText (with and without a window), Undo and a new
// selection raise their events last or stop touching the edit once it is gone.
TEST_F(ClEditTest, HandlersMayFreeTheEditFromTextAndSelectionEvents) {
    struct TCase {
        const char* What;
        bool Window, OnSelection;
        std::function<void(TClEdit*)> Act;
    };
    const TCase cases[] = {
        {"SetText", false, false, [](TClEdit* e) { e->SetText(u"new"); }},
        {"SetText, window", true, false, [](TClEdit* e) { e->SetText(u"new"); }},
        {"SetText, window, selection event", true, true, [](TClEdit* e) { e->SetText(u"new"); }},
        {"Undo", false, false, [](TClEdit* e) { e->Undo(); }},
        {"Undo, window", true, false, [](TClEdit* e) { e->Undo(); }},
        // Undoing SetText first takes the new text away as a selection: that selection's end frees it.
        {"Undo, selection event", true, true, [](TClEdit* e) { e->Undo(); }},
        {"EM_SETSEL", true, true, [](TClEdit* e) { e->Perform(EM_SETSEL, 1, 3); }},
        {"SelLength", false, true, [](TClEdit* e) { e->SetSelLength(2); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TClEdit* e = MakeEdit(true);
        if (c.Window) e->HandleNeeded();
        e->SetNotifyUserChangeOnly(false);
        e->SetText(u"old text");
        e->SetSelStart(0);
        e->SetText(u"second text");
        bool freed = false;
        // The handler lives in the edit it frees: it reads nothing of itself after the delete.
        const TNotifyEvent free = [&e, &freed](TObject*) {
            freed = true;
            delete std::exchange(e, nullptr);
        };
        if (c.OnSelection)
            e->SetOnSelectionChange(free);
        else
            e->SetOnChange(free);
        c.Act(e);
        EXPECT_TRUE(freed);
        if (!freed) delete e;
    }
}

TEST_F(ClEditTest, UndoLimitKeepsTheNewestActions) {
    TClEdit* e = MakeEdit(true);
    TClActionList* u = e->GetUndoList();
    for (int i = 0; i < 5; ++i)
        u->AddAction(atInsert, {}, {}, WideString(1, static_cast<WideChar>(u'a' + i)));
    e->SetMaxUndoLevel(6);
    e->SetMaxUndoLevel(0);
    EXPECT_EQ(u->GetCount(), 5);
    e->SetMaxUndoLevel(2);
    EXPECT_EQ(UndoTexts(e), (std::vector<WideString>{u"d", u"e"}));
    u->AddAction(atInsert, {}, {}, u"f");
    EXPECT_EQ(UndoTexts(e), (std::vector<WideString>{u"e", u"f"}));
    u->Lock();
    u->AddAction(atInsert, {}, {}, u"g");
    u->UnLock();
    u->UnLock();
    EXPECT_EQ(u->GetLockCount(), 0);
    EXPECT_EQ(UndoTexts(e), (std::vector<WideString>{u"e", u"f"}));
    u->Clear();
    EXPECT_THROW(u->PeekItem(), EClStackError);
    // A SetText step cut in half by the limit is dropped, not half undone (which would delete the text).
    e->SetMaxUndoLevel(2);
    e->SetText(u"kept");
    e->Undo();
    EXPECT_EQ(e->GetText(), u"kept");
    EXPECT_FALSE(e->GetCanUndo());
    e->SetMaxUndoLevel(0);
    // Undo with nothing recorded still resets Modified.
    e->SetModified(true);
    e->Undo();
    EXPECT_FALSE(e->GetModified());
}

TEST_F(ClEditTest, UndoOfATypedGroupAndOfDeletions) {
    TClEdit* e = MakeEdit(true);
    e->SetText(u"ab");
    e->GetUndoList()->Clear();
    // A typed "x" at the end, recorded as the keyboard does: one group.
    const TPoint start = e->GetStrings()->CaretFromParagraph(0, 2);
    const TPoint after = e->GetStrings()->InsertText(start, u"x");
    e->GetUndoList()->AddAction(atGroupBreak, {}, {}, u"");
    e->GetUndoList()->AddAction(atInsert, start, after, u"x");
    e->GetUndoList()->AddAction(atGroupBreak, {}, {}, u"");
    // A Backspace joining two paragraphs, undone by putting CR LF back.
    e->GetStrings()->InsertText(after, u"\r\nc");
    e->GetStrings()->DeleteRange({3, 0}, {0, 1});
    e->GetUndoList()->AddAction(atBackSpace, {0, 1}, {3, 0}, u"\r\n");
    ASSERT_EQ(e->GetText(), u"abxc");
    e->Undo();
    EXPECT_EQ(e->GetText(), u"abx\r\nc");
    EXPECT_EQ(e->GetCaretXY(), (TPoint{0, 1}));
    e->Undo();
    EXPECT_EQ(e->GetText(), u"ab\r\nc");
    EXPECT_EQ(e->GetCaretXY(), (TPoint{2, 0}));
    EXPECT_FALSE(e->GetCanUndo());
}

TEST_F(ClEditTest, CharCaseConvertsTheTextOnceAndStays) {
    TClEdit* e = MakeEdit(true);
    e->SetText(u"Mixed \x00E4");
    e->SetCharCase(eecUpperCase);
    EXPECT_EQ(e->GetText(), u"MIXED \x00C4");
    e->SetCharCase(eecNormal);
    EXPECT_EQ(e->GetText(), u"MIXED \x00C4");
    e->SetCharCase(eecLowerCase);
    e->SetText(u"ABC");
    EXPECT_EQ(e->GetText(), u"abc");
}

TEST_F(ClEditTest, MultilineSwitchResplitsTheText) {
    TClEdit* e = MakeEdit(false);
    e->SetText(u"a\r\nb");
    EXPECT_EQ(e->GetStrings()->GetCount(), 1);
    e->SetMultiline(true);
    EXPECT_EQ(ParagraphsOf(e->GetStrings()), (std::vector<WideString>{u"a", u"b"}));
    e->SetMultiline(false);
    EXPECT_EQ(ParagraphsOf(e->GetStrings()), (std::vector<WideString>{u"a\r\nb"}));
    EXPECT_FALSE(e->GetAlignBottom());
}

TEST_F(ClEditTest, TextMessagesAnswerTheFrameworkAndAnsiCallers) {
    TClEdit* e = MakeEdit(true);
    e->HandleNeeded();
    e->SetText(u"ab\r\ncd\r\nef");
    // The framework's ANSI text goes through WM_GETTEXTLENGTH and WM_GETTEXT.
    EXPECT_EQ(e->TControl::GetText(), "ab\r\ncd\r\nef");
    char buffer[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(e->Perform(WM_GETTEXT, 4, reinterpret_cast<LPARAM>(buffer)), 3);
    EXPECT_STREQ(buffer, "ab\r");
    EXPECT_EQ(e->Perform(WM_GETTEXT, 0, reinterpret_cast<LPARAM>(buffer)), 0);
    e->Perform(WM_SETTEXT, 0, reinterpret_cast<LPARAM>("caf\xE9"));
    EXPECT_EQ(e->GetText(), u"caf\x00E9");
    EXPECT_EQ(e->GetCaretXY(), (TPoint{0, 0}));
}

TEST_F(ClEditTest, LineBreakConversionsAndCopiedLines) {
    struct Case {
        WideString In;
        WideString CrLf;
        WideString Breaks;
    };
    const Case cases[] = {
        {u"a\rb", u"a\r\nb", u"a\r\nb"},
        {u"a\r\nb", u"a\r\nb", u"a\r\nb"},
        {u"a\nb\r", u"a\nb\r\n", u"a\r\nb\r\n"},
        {u"", u"", u""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TCustomClEdit::ConvertToCRLF(c.In), c.CrLf);
        EXPECT_EQ(TCustomClEdit::ConvertBreaksFormat(c.In), c.Breaks);
    }
    TClEdit* e = MakeEdit(true);
    TClWideStringList other;
    other.Add(u"one");
    other.Add(u"two");
    e->SetLines(&other);
    EXPECT_EQ(e->GetText(), u"one\r\ntwo\r\n");
    EXPECT_EQ(e->GetLinesCount(), 3);
}

} // namespace cledits_test
