// The memo's editing core: every change through SetSelTextBuf, the undo list with its grouping and
// limits, style toggles, navigators following edits, and the undo stream (hostile streams refused).
#include "tests/memo/memo_control_fixture.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

namespace stylememo_undo_test {

using namespace MemoTest;

namespace {

// Builds undo streams by hand: 32-bit integers in the machine's own byte order, then Tail. A
// stream starts with the undo position and the record count. A record is its size, start, end and
// group, then the removed text and a NUL. The size leaves out its own four bytes, so a record
// without text has 3 * 4 + 1 = 13.
std::string Bytes(std::initializer_list<int32_t> Ints, const std::string& Tail = "") {
    std::string s;
    for (int32_t v : Ints)
        s.append(reinterpret_cast<const char*>(&v), 4);
    return s + Tail;
}

} // namespace

TEST_F(MemoFormTest, TypingMakesOneRecordAndUndoTakesItBack) {
    Load("xy");
    Memo->setSelStart(1);
    // Characters typed in a row extend one record: it covers 1 to 4, the range the inserted text
    // now takes.
    Type("abc");
    EXPECT_EQ(Memo->GetTextContent(), "xabcy");
    ASSERT_EQ(Memo->getUndoCount(), 1);
    EXPECT_EQ(Memo->getUndoList(0).StartPos, 1);
    EXPECT_EQ(Memo->getUndoList(0).EndPos, 4);
    EXPECT_TRUE(Memo->CanUndo());
    EXPECT_FALSE(Memo->CanRedo());
    Memo->Undo();
    EXPECT_EQ(Memo->GetTextContent(), "xy");
    EXPECT_TRUE(Memo->CanRedo());
    Memo->Redo();
    EXPECT_EQ(Memo->GetTextContent(), "xabcy");
    // Moving the caret between the characters starts a new record each time.
    Load("");
    for (char c : std::string("abc")) {
        // Setting the caret ends the running record even when the caret is already there, so the
        // next character cannot join it.
        Memo->setSelStart(Memo->getCharCount());
        Memo->setSelText(std::string(1, c));
    }
    EXPECT_EQ(Memo->getUndoCount(), 3);
    // An insertion over no selection removes nothing, so each record has only its fixed 13 bytes.
    EXPECT_EQ(Memo->GetUndoBytes(), 3 * 13);
    Memo->Undo();
    EXPECT_EQ(Memo->GetTextContent(), "ab");
}

TEST_F(MemoFormTest, DeletingAndReplacingRecordTheRemovedText) {
    Load("hello world");
    Memo->setSelStart(5);
    Memo->setSelLength(6);
    Memo->ClearSelection();
    EXPECT_EQ(Memo->GetTextContent(), "hello");
    ASSERT_EQ(Memo->getUndoCount(), 1);
    // A record keeps the text that was removed; its six characters are added to the fixed 13
    // bytes.
    EXPECT_EQ(Memo->getUndoList(0).Text, " world");
    EXPECT_EQ(Memo->GetUndoBytes(), 6 + 13);
    Memo->setSelStart(0);
    Memo->setSelLength(5);
    Memo->setSelText("bye\r\nnow");
    EXPECT_EQ(Memo->GetTextContent(), "bye\r\nnow");
    EXPECT_EQ(Memo->GetParCount(), 2);
    // The break counts as two characters: 3 + 2 + 3 = 8.
    EXPECT_EQ(Memo->getSelStart(), 8); // after the inserted text
    Memo->Undo();
    EXPECT_EQ(Memo->GetTextContent(), "hello");
    Memo->Undo();
    EXPECT_EQ(Memo->GetTextContent(), "hello world");
    EXPECT_FALSE(Memo->CanUndo());
    // Redo goes forward in the order of the edits: first the deletion, then the replacement.
    Memo->Redo();
    Memo->Redo();
    EXPECT_EQ(Memo->GetTextContent(), "bye\r\nnow");
    // A new edit drops what could be redone.
    Memo->Undo();
    Memo->setSelStart(0);
    Memo->setSelText("!");
    EXPECT_FALSE(Memo->CanRedo());
    // Nothing selected and nothing to insert: no change, no record.
    const int32_t records = Memo->getUndoCount();
    Memo->setSelStart(2);
    // A null pointer and an empty string both mean that there is nothing to insert.
    Memo->SetSelTextBuf(nullptr);
    Memo->SetSelTextBuf("");
    EXPECT_EQ(Memo->getUndoCount(), records);
    Memo->CheckIntegrity();
}

TEST_F(MemoFormTest, OneUndoTakesBackAWholeUpdateBracket) {
    Load("0123456789");
    Memo->BeginUpdate();
    // The edits go from back to front, because each one makes the text longer and would shift the
    // positions after it. The text becomes "01234567<>9", then "0123<>567<>9", then
    // "0<>23<>567<>9".
    for (int32_t at : {8, 4, 1}) {
        Memo->setSelStart(at);
        Memo->setSelLength(1);
        Memo->setSelText("<>");
    }
    Memo->EndUpdate();
    EXPECT_EQ(Memo->GetTextContent(), "0<>23<>567<>9");
    ASSERT_EQ(Memo->getUndoCount(), 3);
    // Records of one bracket share a group number other than 0, and Undo takes back the whole
    // group as one step.
    EXPECT_NE(Memo->getUndoList(0).Group, 0);
    for (int k = 1; k < 3; ++k)
        EXPECT_EQ(Memo->getUndoList(k).Group, Memo->getUndoList(0).Group);
    Memo->Undo();
    EXPECT_EQ(Memo->GetTextContent(), "0123456789");
    EXPECT_FALSE(Memo->CanUndo());
    Memo->Redo();
    EXPECT_EQ(Memo->GetTextContent(), "0<>23<>567<>9");
    // The next bracket is a step of its own: one Undo does not take back the one before.
    Memo->BeginUpdate();
    Memo->setSelStart(0);
    Memo->setSelText("[");
    // The count is read after "[" went in, so "]" lands at the very end. The two records lie next
    // to those of the first bracket, and only a different group number keeps the two steps apart.
    Memo->setSelStart(Memo->getCharCount());
    Memo->setSelText("]");
    Memo->EndUpdate();
    EXPECT_EQ(Memo->GetTextContent(), "[0<>23<>567<>9]");
    Memo->Undo();
    EXPECT_EQ(Memo->GetTextContent(), "0<>23<>567<>9");
    Memo->Undo();
    EXPECT_EQ(Memo->GetTextContent(), "0123456789");
}

TEST_F(MemoFormTest, UndoLimits) {
    Load("");
    Memo->setUndoMaxLevel(2);
    for (const char* t : {"a", "b", "c"}) {
        Memo->setSelStart(Memo->getCharCount());
        Memo->setSelText(t);
    }
    EXPECT_EQ(Memo->getUndoCount(), 2);
    EXPECT_EQ(Memo->getUndoList(0).StartPos, 1); // the first was removed when the third came
    // Lowering the level trims the list at once, and the newest record is the one kept.
    Memo->setUndoMaxLevel(1);
    EXPECT_EQ(Memo->getUndoCount(), 1);
    EXPECT_EQ(Memo->getUndoList(0).StartPos, 2);
    EXPECT_THROW(Memo->setUndoMaxLevel(134217728), EListError);
    // A refused level leaves the old one in force.
    EXPECT_EQ(Memo->GetUndoMaxLevel(), 1);
    try {
        Memo->setUndoMaxLevel(134217728);
    } catch (const EListError& e) {
        EXPECT_STREQ(e.what(), "Undo set too high");
    }
    // Level 0 records nothing.
    Memo->setUndoMaxLevel(0);
    Memo->setSelText("d");
    // The record that was kept under level 1 is gone as well, so nothing remains to undo.
    EXPECT_EQ(Memo->getUndoCount(), 0);

    // A record larger than the byte limit goes again: the edit cannot be undone.
    Memo->setUndoMaxLevel(65536);
    Load("0123456789abc");
    // Deleting ten characters makes a record of 10 + 13 = 23 bytes, over this limit of 20. The
    // edit itself still goes through.
    Memo->setUndoMaxSpace(20);
    Memo->setSelStart(0);
    Memo->setSelLength(10);
    Memo->ClearSelection();
    EXPECT_EQ(Memo->GetTextContent(), "abc");
    EXPECT_EQ(Memo->getUndoCount(), 0);
    EXPECT_EQ(Memo->GetUndoBytes(), 0);
    EXPECT_FALSE(Memo->CanUndo());
    // Small records fit; the oldest go first.
    Memo->setSelStart(0);
    Memo->setSelText("x");
    EXPECT_EQ(Memo->getUndoCount(), 1);
    Memo->setSelStart(0);
    Memo->setSelText("y");
    // Two insertions would take 13 + 13 = 26 bytes, so the record of "y" pushes out that of "x".
    EXPECT_EQ(Memo->getUndoCount(), 1);
    EXPECT_LE(Memo->GetUndoBytes(), 20);
}

TEST_F(MemoFormTest, AppendingAfterMovingTheCaretMakesSmallRecords) {
    Load("start");
    for (int k = 0; k < 5; ++k) {
        Memo->setSelStart(Memo->getCharCount());
        Memo->setSelText("z");
    }
    ASSERT_EQ(Memo->getUndoCount(), 5);
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(Memo->getUndoList(k).Size(), 13);
        // "start" has five characters, so the appended ones begin at 5, 6, 7, 8 and 9.
        EXPECT_EQ(Memo->getUndoList(k).StartPos, 5 + k);
    }
}

TEST_F(MemoFormTest, UndoStreamRoundTrip) {
    Load("abc");
    Memo->setSelStart(1);
    Type("xyz");
    Memo->setSelStart(0);
    Memo->setSelLength(2);
    Memo->setSelText("Q\r\nR");
    // One of the two records is undone before saving, so the stream must carry a position in the
    // middle of the list and a record that can still be redone.
    Memo->Undo();
    TMemoryStream ms;
    Memo->SaveUndo(&ms);
    auto* other = new TStyleMemo(Form);
    // Writing left the stream at its end, so it is rewound before each reading.
    ms.SetPosition(0);
    other->LoadUndo(&ms);
    ASSERT_EQ(other->getUndoCount(), Memo->getUndoCount());
    EXPECT_EQ(other->GetUndoPos(), Memo->GetUndoPos());
    EXPECT_EQ(other->GetUndoBytes(), Memo->GetUndoBytes());
    for (int32_t k = 0; k < Memo->getUndoCount(); ++k) {
        EXPECT_EQ(other->getUndoList(k).StartPos, Memo->getUndoList(k).StartPos);
        EXPECT_EQ(other->getUndoList(k).EndPos, Memo->getUndoList(k).EndPos);
        EXPECT_EQ(other->getUndoList(k).Group, Memo->getUndoList(k).Group);
        EXPECT_EQ(other->getUndoList(k).Text, Memo->getUndoList(k).Text);
    }
    // A bracket made after loading is a group of its own, apart from the groups read.
    {
        TStyleMemo* third = new TStyleMemo(Form);
        third->setTextContent("0123");
        third->ClearUndo();
        // One record, already done, covering 0 to 1 in group 1, with no removed text. This memo
        // has made no bracket itself, so its next group number must take the loaded one into
        // account.
        const std::string bracketed = Bytes({1, 1}) + Bytes({13, 0, 1, 1}, std::string(1, '\0'));
        TStringStream in(bracketed);
        third->LoadUndo(&in);
        third->BeginUpdate();
        third->setSelStart(4);
        third->setSelText("!");
        third->EndUpdate();
        ASSERT_EQ(third->getUndoCount(), 2);
        EXPECT_NE(third->getUndoList(1).Group, third->getUndoList(0).Group);
        third->Undo();
        // The position goes from 2 to 1: only the "!" is taken back, and the loaded record stays
        // done.
        EXPECT_EQ(third->GetUndoPos(), 1);
        EXPECT_EQ(third->GetTextContent(), "0123");
    }
    // The loaded list works on the same text.
    other->setTextContent(Memo->GetTextContent());
    other->ClearUndo();
    ms.SetPosition(0);
    other->LoadUndo(&ms);
    other->Redo();
    Memo->Redo();
    EXPECT_EQ(other->GetTextContent(), Memo->GetTextContent());
}

TEST_F(MemoFormTest, HostileUndoStreamsAreRefusedWhole) {
    Load("abc");
    // This leaves a record in the list, so the first refused stream must show that the old list is
    // dropped and not kept.
    Type("x");
    // Position 1 of 2 records: one of 13 bytes without text, and one of 13 + 2 = 15 with "ab". The
    // NULs are added as characters because a literal's own ending NUL would not reach the string.
    const std::string good = Bytes({1, 2}) + Bytes({13, 0, 1, 0}, std::string(1, '\0')) +
                             Bytes({15, 1, 1, 0}, std::string("ab") + '\0');
    struct TCase {
        const char* What;
        std::string Stream;
    };
    // Each entry breaks one rule. For instance, size 15 promises two characters and a NUL after
    // the three integers, but "abc" puts a letter where the NUL belongs. The calls to
    // good.substr(8) drop the two leading integers, so that other ones can stand before sound
    // records.
    const TCase cases[] = {
        {"record size below 13", Bytes({1, 1, 12, 0, 0, 0})},
        {"record size negative", Bytes({0, 1, -20})},
        {"size beyond the stream", Bytes({1, 1, 1000, 0, 0, 0}, std::string(1, '\0'))},
        {"text without its NUL", Bytes({1, 1, 15, 0, 2, 0}, "abc")},
        {"NUL inside the text", Bytes({1, 1, 16, 0, 3, 0}, std::string("a\0b\0", 4))},
        {"undo position beyond the count", Bytes({3, 2}) + good.substr(8)},
        {"negative undo position", Bytes({-1, 2}) + good.substr(8)},
        {"negative count", Bytes({0, -1})},
        {"count beyond the stream", Bytes({0, 100000000})},
        {"end before start", Bytes({1, 1, 13, 5, 2, 0}, std::string(1, '\0'))},
        {"negative position", Bytes({1, 1, 13, -4, 2, 0}, std::string(1, '\0'))},
        {"truncated", good.substr(0, good.size() - 3)},
        {"empty", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TStringStream in(c.Stream);
        EXPECT_THROW(Memo->LoadUndo(&in), EReadError);
        // A refused stream leaves the list empty: no record read before the error stays, nor does
        // the earlier list.
        EXPECT_EQ(Memo->getUndoCount(), 0);
        EXPECT_EQ(Memo->GetUndoPos(), 0);
        EXPECT_EQ(Memo->GetUndoBytes(), 0);
        EXPECT_FALSE(Memo->CanUndo());
    }
    // The byte total is counted from the records, whatever the stream claims.
    TStringStream in(good);
    Memo->LoadUndo(&in);
    EXPECT_EQ(Memo->getUndoCount(), 2);
    EXPECT_EQ(Memo->GetUndoPos(), 1);
    // The same memo loads a good stream after all the refusals, and the total is 28.
    EXPECT_EQ(Memo->GetUndoBytes(), 13 + 15);
}

TEST(StyleMemoUndoStream, KeptMalformedStreamsGiveACleanError) {
    const std::filesystem::path dir =
        std::filesystem::path(KELVOR_SOURCE_DIR) / "tests/data/malformed/stylememo";
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream f(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        TStringStream in(bytes);
        TUndoRecords records;
        // An arbitrary start value shows that ReadUndo does not touch the position when it raises.
        // The caller's record list must stay empty as well, so no half-read result gets out.
        int32_t pos = 7;
        EXPECT_THROW(Stylememo::ReadUndo(&in, records, pos), EReadError);
        EXPECT_TRUE(records.empty());
        EXPECT_EQ(pos, 7);
        ++files;
    }
    // Without this the test would pass on an empty folder, having checked nothing.
    EXPECT_GE(files, 3);
}

TEST_F(MemoFormTest, BoldToggleWrapsTheSelectionOrPutsTheCaretBetweenCodes) {
    Memo->SetStaticFormat(true);
    Load("plain");
    Memo->setSelStart(5);
    Memo->SetBold();
    EXPECT_EQ(Memo->GetTextContent(), std::string("plain\2\2"));
    // The caret stands between the two codes, at 5 + 1, so the text inserted next becomes bold.
    // The empty pair is left in place for that.
    EXPECT_EQ(Memo->getSelStart(), 6);
    Memo->setSelText("x");
    EXPECT_EQ(Memo->GetTextContent(), std::string("plain\2x\2"));
    // A selection is wrapped in the codes and stays selected, the caret where it was.
    Load("one two");
    Memo->setSelStart(7);
    // A negative length selects backwards, here from 7 to 4, which is "two".
    Memo->setSelLength(-3);
    Memo->SetItalic();
    EXPECT_EQ(Memo->GetTextContent(), std::string("one \1two\1"));
    // The selection grows to take in both new codes.
    EXPECT_EQ(Memo->getSelText(), std::string("\1two\1"));
    Memo->CheckIntegrity();
    // Redundant pairs of codes go after an edit: inserting code 2, x, code 2 between two code 2.
    Load(std::string("a\2\2b"));
    Memo->setSelStart(2);
    // The text would become a, 2, 2, x, 2, 2, b. On each side of x two equal codes meet, and those
    // pairs have to go.
    Memo->setSelText(std::string("\2x\2"));
    const std::string t = Memo->GetTextContent();
    for (size_t i = 0; i + 1 < t.size(); ++i) {
        size_t k = i + 1;
        // Skips codes of other kinds, so a pair counts as redundant also when only such codes
        // stand between its halves. An ordinary character ends the search.
        while (k < t.size() && Pmsupport::IsStyleCode(t[k]) && t[k] != t[i])
            ++k;
        EXPECT_FALSE(Pmsupport::IsStyleCode(t[i]) && k < t.size() && t[k] == t[i]) << "pair at " << i;
    }
    EXPECT_NE(t.find('x'), std::string::npos);
    Memo->CheckIntegrity();
}

TEST_F(MemoFormTest, AnEndInsideALineBreakGoesBackToItsParagraph) {
    Load("ab\r\ncd");
    Memo->setSelStart(1);
    // The selection runs from 1 to 3. Its end is taken back to 2, so only "b" is replaced and the
    // break stays whole.
    Memo->setSelLength(2); // ends between CR and LF
    Memo->setSelText("X");
    EXPECT_EQ(Memo->GetTextContent(), "aX\r\ncd");
}

TEST_F(MemoFormTest, NavigatorsFollowEdits) {
    Load("one two three");
    auto* after = new TStyleNavigator(static_cast<TStyleMemoModel*>(Memo));
    auto* inside = new TStyleNavigator(static_cast<TStyleMemoModel*>(Memo));
    auto* forward = new TStyleNavigator(static_cast<TStyleMemoModel*>(Memo));
    auto* freed = new TStyleNavigator(static_cast<TStyleMemoModel*>(Memo));
    bool gone = false;
    freed->FreeOnDelete = true;
    freed->OnFree = [&](TObject*) { gone = true; };
    // Forward decides where a navigator goes when the text around it is replaced: to the end of
    // the new text if set, otherwise to its start.
    forward->Forward = true;
    after->SetPos(8);   // "three"
    inside->SetPos(5);  // inside "two"
    forward->SetPos(5); // inside "two"
    freed->SetPos(6);
    Memo->setSelStart(4);
    Memo->setSelLength(3);
    // Three characters give way to four, counting the break as two. So 8 moves to 9, while the two
    // navigators at 5 go to 4 and to 4 + 4 = 8.
    Memo->setSelText("2\r\n2");
    EXPECT_EQ(Memo->GetTextContent(), "one 2\r\n2 three");
    EXPECT_EQ(after->GetPos(), 9);
    EXPECT_EQ(Memo->getChar(after->GetPos()), 't');
    EXPECT_EQ(inside->GetPos(), 4);
    EXPECT_EQ(forward->GetPos(), 8);
    // The navigator at 6 stood in the replaced text and was freed with it, so its pointer must not
    // be used from here on.
    EXPECT_TRUE(gone);
    EXPECT_EQ(after->GetParNb(), 1);
    Memo->CheckIntegrity();
}

TEST_F(MemoFormTest, BeforeChangeMayReplaceTheText) {
    Load("ab");
    Memo->SetOnBeforeChange([](TObject*, const char*& Txt) {
        // Txt is tested for null first, as a change may come without text. The handler changes the
        // caller's pointer itself, and a literal outlives the call.
        if (Txt != nullptr && Txt[0] == '?') Txt = "!";
    });
    Memo->setSelStart(1);
    Memo->setSelText("?");
    EXPECT_EQ(Memo->GetTextContent(), "a!b");
}

TEST_F(MemoFormTest, RandomEditsUndoAndRedoStepByStep) {
    Memo->setUpdateMode(umImmediate);
    Show();
    // The fixed seed gives the same edits on every run, so a failing step can be repeated.
    std::mt19937 rng(20240612);
    std::printf("random undo seed 20240612\n");
    // Brings text to the form the memo gives back. Two different break characters in a row are one
    // break, two equal ones are two, and each break comes out as CR LF. For example "\n\r\r"
    // becomes two breaks.
    auto normalize = [](const std::string& S) {
        std::string r;
        for (size_t i = 0; i < S.size(); ++i) {
            if (S[i] == '\r' || S[i] == '\n') {
                if (i + 1 < S.size() && (S[i + 1] == '\r' || S[i + 1] == '\n') && S[i + 1] != S[i]) ++i;
                r += "\r\n";
            } else {
                r += S[i];
            }
        }
        return r;
    };
    auto randomText = [&](int N) {
        // The pieces include bare CR and LF, which may meet and join into one break. The index
        // below is taken modulo 8, the number of pieces.
        static const char* const pieces[] = {"a", "bc", " ", "word ", "\r\n", "\n", "\r", "xyz"};
        std::string s;
        for (int k = 0; k < N; ++k)
            s += pieces[rng() % 8];
        return s;
    };
    std::string text = normalize(randomText(60));
    Load(text);
    ASSERT_EQ(Memo->GetTextContent(), text);
    std::vector<std::string> states{text};
    // A position of the text that does not split a line break.
    auto position = [&]() {
        int32_t p = static_cast<int32_t>(rng() % (text.size() + 1));
        // A position between CR and LF moves back before the CR. An edit there would be shifted by
        // the memo, and the plain string kept here would no longer match.
        if (p > 0 && p < static_cast<int32_t>(text.size()) && text[p - 1] == '\r' && text[p] == '\n') --p;
        return p;
    };
    auto edit = [&]() {
        int32_t a = position();
        // One time in three both ends are equal, which makes a pure insertion; an empty ins makes
        // a pure deletion. When both happen nothing would change, so the edit is skipped.
        int32_t b = rng() % 3 == 0 ? a : position();
        if (a > b) std::swap(a, b);
        const std::string ins = normalize(rng() % 4 == 0 ? std::string() : randomText(1 + rng() % 4));
        if (a == b && ins.empty()) return;
        // Setting the caret before each edit also keeps an insertion from joining the record of
        // the one before.
        Memo->setSelStart(a);
        Memo->setSelLength(b - a);
        Memo->setSelText(ins);
        // Both the text and ins hold only whole CR LF breaks, and no cut splits one, so joining
        // the parts needs no further normalizing.
        text = text.substr(0, a) + ins + text.substr(b);
    };
    for (int step = 0; step < 150; ++step) {
        if (rng() % 4 == 0) {
            // Several edits in one bracket are one step of undo.
            Memo->BeginUpdate();
            for (int k = 0; k < 3; ++k)
                edit();
            Memo->EndUpdate();
        } else {
            edit();
        }
        ASSERT_EQ(Memo->GetTextContent(), text) << "step " << step;
        if (text != states.back()) states.push_back(text);
        Memo->CheckIntegrity();
    }
    // Walks back to states[0], the loaded text, with one Undo for each stored state.
    for (size_t k = states.size() - 1; k > 0; --k) {
        Memo->Undo();
        ASSERT_EQ(Memo->GetTextContent(), states[k - 1]) << "undo to state " << k - 1;
        Memo->CheckIntegrity();
    }
    // No step may be left over once the first text is back, so the undo steps and the stored
    // states match in number.
    EXPECT_FALSE(Memo->CanUndo());
    for (size_t k = 1; k < states.size(); ++k) {
        Memo->Redo();
        ASSERT_EQ(Memo->GetTextContent(), states[k]) << "redo to state " << k;
    }
    EXPECT_FALSE(Memo->CanRedo());
    Memo->CheckIntegrity();
}

} // namespace stylememo_undo_test
