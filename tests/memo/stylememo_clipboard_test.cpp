// The memo and the clipboard: style codes in copies, column blocks with their block-type entry, the
// availability queries, the memo's code page, and pastes of any clipboard text.
#include "tests/memo/memo_control_fixture.h"

#include "platform/gui/clipbrd.h"
#include "platform/gui/menus.h"
#include "platform/rtl/winbase.h"

#include <algorithm>
#include <random>

namespace stylememo_clipboard_test {

namespace {

// The clipboard's bytes of Format (empty when absent).
std::string ClipboardBytes(UINT Format) {
    std::string r;
    if (!Windows::OpenClipboard(nullptr)) return r;
    if (HANDLE h = Windows::GetClipboardData(Format)) {
        const auto* p = static_cast<const char*>(Windows::GlobalLock(h));
        r.assign(p, Windows::GlobalSize(h));
        Windows::GlobalUnlock(h);
    }
    Windows::CloseClipboard();
    return r;
}

// Puts Bytes as CF_TEXT (with a NUL after them), and the block-type entry when Block is not empty.
void PutClipboard(const std::string& Bytes, const std::string& Block = std::string()) {
    TClipboard* c = Clipbrd::Clipboard();
    c->Open();
    c->SetBuffer(CF_TEXT, Bytes.c_str(), Bytes.size() + 1);
    if (!Block.empty()) c->SetBuffer(Stylememo::GetBlockTypeFormat(), Block.data(), Block.size());
    c->Close();
}

} // namespace

TEST_F(MemoFormTest, CopiesKeepStyleCodesUnlessThePlainClipboardOption) {
    Memo->SetStaticFormat(true);
    Load("a\x02"
         "bold\x02 c");
    Memo->setSelStart(0);
    Memo->setSelLength(Memo->getCharCount());
    Memo->CopyToClipboard();
    EXPECT_EQ(Clipbrd::Clipboard()->GetAsText(), "a\x02"
                                                 "bold\x02 c");
    EXPECT_FALSE(Clipbrd::Clipboard()->HasFormat(Stylememo::GetBlockTypeFormat()));
    Memo->SetOptions(Memo->GetOptions() + pmoPlainClipboard);
    Memo->CopyToClipboard();
    EXPECT_EQ(Clipbrd::Clipboard()->GetAsText(), "abold c");
    // Nothing selected: the clipboard stays as it was.
    Memo->setSelStart(1);
    Memo->CopyToClipboard();
    EXPECT_EQ(Clipbrd::Clipboard()->GetAsText(), "abold c");
}

TEST_F(MemoFormTest, ColumnBlocksTravelWithTheBlockTypeEntry) {
    PlainLook();
    Memo->GetFont()->SetName("Courier New");
    Memo->SetWordWrap(false);
    Memo->SetOptions(Memo->GetOptions() + pmoBlockSelection + pmoKeepColumnPos);
    Show();
    Load("abX\r\ncdY");
    Memo->SelectBlock(0, 0, 1, 2);
    EXPECT_TRUE(Memo->GetColumnBlock());
    EXPECT_EQ(Memo->getSelText(), "ab\r\ncd\r\n");
    Memo->CopyToClipboard();
    EXPECT_EQ(Clipbrd::Clipboard()->GetAsText(), "ab\r\ncd\r\n");
    EXPECT_EQ(ClipboardBytes(Stylememo::GetBlockTypeFormat()), std::string(1, '\x02'));
    char name[64] = {};
    Windows::GetClipboardFormatName(Stylememo::GetBlockTypeFormat(), name, sizeof name);
    EXPECT_STREQ(name, "Borland IDE Block Type");

    // Pasted at column 3 of "x": the rows go in at that column, short paragraphs padded, a paragraph
    // added for the second row.
    Load("x");
    Memo->setSelCol(3);
    ASSERT_EQ(Memo->GetPadSpaces(), "  ");
    Memo->PasteFromClipboard();
    EXPECT_EQ(Memo->GetTextContent(), "x  ab\r\n   cd");
    Memo->CheckIntegrity();
    // One undo takes back the whole block.
    Memo->Undo();
    EXPECT_EQ(Memo->GetTextContent(), "x");
    // Without pmoBlockSelection the text goes in as ordinary text at the caret.
    Memo->SetOptions(Memo->GetOptions() - pmoBlockSelection);
    Memo->setSelStart(1);
    Memo->PasteFromClipboard();
    EXPECT_EQ(Memo->GetTextContent(), "xab\r\ncd\r\n");
    // A block-type entry that is empty or not 2 makes a plain paste.
    Memo->SetOptions(Memo->GetOptions() + pmoBlockSelection);
    for (const std::string& block : {std::string("\x01"), std::string("\x03\x02")}) {
        Load("x");
        PutClipboard("ab\r\ncd", block);
        Memo->setSelStart(1);
        Memo->PasteFromClipboard();
        EXPECT_EQ(Memo->GetTextContent(), "xab\r\ncd");
    }
    // Deleting a column block takes its piece of every row.
    Load("abX\r\ncdY\r\nef");
    Memo->SelectBlock(1, 0, 1, 2);
    Memo->CutToClipboard();
    EXPECT_EQ(Memo->GetTextContent(), "aX\r\ncY\r\nef");
    EXPECT_EQ(Clipbrd::Clipboard()->GetAsText(), "b\r\nd\r\n");
}

TEST_F(MemoFormTest, WhatMenusMayOffer) {
    Load("text");
    Clipbrd::Clipboard()->Clear();
    struct TCase {
        bool ReadOnly;
        bool DisplayOnly;
        bool Selection;
        bool Cut, Copy, Paste, SelectAll;
    };
    const TCase cases[] = {
        {false, false, false, false, false, true, true}, // Paste whatever the clipboard holds
        {false, false, true, true, true, true, true},
        {true, false, true, false, true, false, true},
        {false, true, true, false, false, false, false},
    };
    for (const TCase& c : cases) {
        Memo->SetReadOnly(c.ReadOnly);
        Memo->SetDisplayOnly(c.DisplayOnly);
        Memo->setSelStart(0);
        Memo->setSelLength(c.Selection ? 2 : 0);
        EXPECT_EQ(Memo->CanCut(), c.Cut);
        EXPECT_EQ(Memo->CanDelete(), c.Cut);
        EXPECT_EQ(Memo->CanCopy(), c.Copy);
        EXPECT_EQ(Memo->CanPaste(), c.Paste);
        EXPECT_EQ(Memo->CanSelectAll(), c.SelectAll);
    }
    // The popup menu's Paste looks at the clipboard.
    Memo->SetReadOnly(false);
    Memo->SetDisplayOnly(false);
    TPopupMenu* menu = Memo->getInternalPopup();
    menu->GetOnPopup()(menu);
    EXPECT_FALSE(menu->GetItems()->GetItem(5)->GetEnabled());
    // Cut by program works on a read-only memo; paste too.
    Memo->SetReadOnly(true);
    Memo->setSelStart(0);
    Memo->setSelLength(2);
    Memo->CutToClipboard();
    EXPECT_EQ(Memo->GetTextContent(), "xt");
    Memo->PasteFromClipboard();
    EXPECT_EQ(Memo->GetTextContent(), "text");
    Memo->SetReadOnly(false);
    // The clipboard messages.
    Memo->SelectAll();
    Memo->Perform(WM_COPY, 0, 0);
    EXPECT_EQ(Clipbrd::Clipboard()->GetAsText(), "text");
    Memo->Perform(WM_CUT, 0, 0);
    EXPECT_EQ(Memo->getCharCount(), 0);
    Memo->Perform(WM_PASTE, 0, 0);
    EXPECT_EQ(Memo->GetTextContent(), "text");
    Memo->Perform(WM_UNDO, 0, 0);
    EXPECT_EQ(Memo->getCharCount(), 0);
}

TEST_F(MemoFormTest, ClipboardTextIsInTheMemosCodePage) {
    // A memo in the Cyrillic character set holds Windows-1251 text: other programs see its letters.
    Memo->GetFont()->SetCharset(RUSSIAN_CHARSET);
    Load("\xCF\xF0\xE8\xE2\xE5\xF2"); // "Привет"
    Memo->SelectAll();
    Memo->CopyToClipboard();
    const std::string wide = ClipboardBytes(CF_UNICODETEXT);
    ASSERT_GE(wide.size(), 4u);
    EXPECT_EQ(static_cast<uint8_t>(wide[0]), 0x1F);
    EXPECT_EQ(static_cast<uint8_t>(wide[1]), 0x04) << "U+041F";
    // Text from elsewhere comes in as the memo's letters; what its code page lacks as '?'.
    Clipbrd::Clipboard()->SetAsText("\xE9t\xE9");
    Load("");
    Memo->PasteFromClipboard();
    EXPECT_EQ(Memo->GetTextContent(), "?t?");
    Memo->GetFont()->SetCharset(DEFAULT_CHARSET);
    Load("");
    Memo->PasteFromClipboard();
    EXPECT_EQ(Memo->GetTextContent(), "\xE9t\xE9");
}

// Any clipboard text pasted anywhere in any mode keeps the paragraph store consistent.
TEST_F(MemoFormTest, PastingAnyClipboardTextKeepsTheStoreConsistent) {
    Memo->GetStartStopKeys()->AddStartStopKey("/*", "*/", TWordOptions{}, TFontStyles{}, 1, 0, clNone, clNone,
                                              false);
    Memo->GetKeywords()->AddKeyWord("if", TWordOptions{}, TFontStyles{fsBold}, 2, 0, clNone, clNone);
    const std::string alphabet =
        std::string("\0\r\n\r\n\t \x01\x02\x03\x04\x05\x15\x1F\x7F\xFF", 16) + "ab/*if";
    for (uint32_t seed : {11u, 12u, 13u, 14u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        if (seed == 13) {
            PlainLook();
            Show();
        }
        Memo->SetStaticFormat(seed % 2 == 0);
        TStyleMemoOptions options = Memo->GetOptions() + pmoBlockSelection;
        if (seed >= 12) options = options + pmoDiscardTrailingSpaces + pmoKeepColumnPos;
        if (seed == 14) options = options + pmoNoOverwriteBlocks + pmoPersistentBlocks;
        Memo->SetWordWrap(seed != 13);
        Memo->SetOptions(options);
        Load("first /* line\r\nsecond\x02 if\r\n\r\nlast");
        for (int step = 0; step < 150; ++step) {
            // Now and then a long text without NUL (one paragraph beyond 65535 characters, or many).
            std::string bytes;
            const bool large = step % 25 == 0;
            const int len = std::uniform_int_distribution<int>(0, large ? 70000 : 12)(rng);
            for (int i = 0; i < len; ++i)
                bytes +=
                    alphabet[std::uniform_int_distribution<size_t>(large ? 1 : 0, alphabet.size() - 1)(rng)];
            if (large && step % 50 == 0)
                for (char& c : bytes)
                    if (c == '\r' || c == '\n') c = ' ';
            const bool column = std::uniform_int_distribution<int>(0, 3)(rng) == 0;
            PutClipboard(bytes, column ? std::string(1, '\x02') : std::string());
            const int32_t n = Memo->getCharCount();
            Memo->setSelStart(std::uniform_int_distribution<int32_t>(0, n)(rng));
            if (step % 3 == 0) Memo->setSelLength(std::uniform_int_distribution<int32_t>(-5, 5)(rng));
            if (step % 5 == 0) Memo->setSelCol(std::uniform_int_distribution<int32_t>(0, 12)(rng));
            if (step % 11 == 0 && !Memo->GetWordWrap())
                Memo->SelectBlock(0, 0, std::uniform_int_distribution<int32_t>(0, 3)(rng), 3);
            const AnsiString before = Memo->GetTextContent();
            Memo->PasteFromClipboard();
            ASSERT_NO_THROW(Memo->CheckIntegrity()) << "step " << step;
            if (step % 10 == 9 && Memo->GetTextContent() != before) {
                // Undo gives the text back exactly.
                Memo->Undo();
                ASSERT_NO_THROW(Memo->CheckIntegrity()) << "undo after step " << step;
                const AnsiString after = Memo->GetTextContent();
                const size_t d =
                    std::mismatch(after.begin(), after.end(), before.begin(), before.end()).first -
                    after.begin();
                ASSERT_TRUE(after == before) << "undo after step " << step << " differs at " << d << ": ["
                                             << after.substr(d > 10 ? d - 10 : 0, 30) << "] ["
                                             << before.substr(d > 10 ? d - 10 : 0, 30) << "]";
            }
            // The pasted text holds no NUL and no part after one.
            ASSERT_EQ(Memo->GetTextContent().find('\0'), AnsiString::npos);
            if (seed >= 13) GuiTest::PumpUntilIdle();
        }
    }
}

// An edit whose text the control balanced with style codes, cleaned of code pairs or stripped of blanks,
// and a text put over a column block, are each taken back whole by one Undo.
TEST_F(MemoFormTest, UndoTakesBackAPasteExactly) {
    struct TCase {
        const char* What;
        bool StaticFormat;
        bool Discard;
        std::string Text;
        int32_t Caret;
        std::string Clip;
        std::string After;
    };
    const TCase cases[] = {
        // The pasted code is balanced by another after it, which cancels the code that followed.
        {"balanced and cleaned codes", true, false, "ab\x02", 2, "X\x02", "abX\x02"},
        // A line break after blanks takes the blanks; the joined line keeps its tab when undone.
        {"blanks before a break", false, true, "a \tb", 3, "\r\n", "a\r\nb"},
        {"blanks before a break and text", false, true, "a \tx\r\nb", 3, "\r\nc", "a\r\ncx\r\nb"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        Memo->SetStaticFormat(c.StaticFormat);
        TStyleMemoOptions o = Memo->GetOptions() - pmoDiscardTrailingSpaces;
        Memo->SetOptions(c.Discard ? o + pmoDiscardTrailingSpaces : o);
        Load(c.Text);
        PutClipboard(c.Clip);
        Memo->setSelStart(c.Caret);
        Memo->PasteFromClipboard();
        EXPECT_EQ(Memo->GetTextContent(), c.After);
        Memo->Undo();
        EXPECT_EQ(Memo->GetTextContent(), c.Text);
        Memo->Redo();
        EXPECT_EQ(Memo->GetTextContent(), c.After);
        Memo->CheckIntegrity();
    }
    // A column block pasted where blocks are kept: the paste's bracket and the block's are one.
    Memo->SetStaticFormat(false);
    Memo->SetOptions(Memo->GetOptions() - pmoDiscardTrailingSpaces + pmoBlockSelection +
                     pmoNoOverwriteBlocks + pmoPersistentBlocks);
    Load("abc\r\ndef");
    PutClipboard("X\r\nY", std::string(1, '\x02'));
    Memo->setSelStart(1);
    Memo->setSelLength(1);
    Memo->MoveCp(3);
    Memo->PasteFromClipboard();
    EXPECT_EQ(Memo->GetUpdateCount(), 0);
    EXPECT_EQ(Memo->GetTextContent(), "abcX\r\ndefY");
    EXPECT_EQ(Memo->getSelText(), "b") << "the kept block";
    Memo->Undo();
    EXPECT_EQ(Memo->GetTextContent(), "abc\r\ndef");
    Memo->SetOptions(Memo->GetOptions() - pmoNoOverwriteBlocks - pmoPersistentBlocks);

    // Text typed over a column block replaces the block's pieces in one edit.
    Memo->SetStaticFormat(false);
    Memo->SetWordWrap(false);
    Memo->SetOptions(Memo->GetOptions() - pmoDiscardTrailingSpaces + pmoBlockSelection);
    Load("abX\r\ncdY");
    Memo->SelectBlock(0, 0, 1, 2);
    Memo->setSelText("Z");
    EXPECT_EQ(Memo->GetTextContent(), "X\r\nZY");
    Memo->Undo();
    EXPECT_EQ(Memo->GetTextContent(), "abX\r\ncdY");
}

} // namespace stylememo_clipboard_test
