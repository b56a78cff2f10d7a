// The receive pane: decoded text arrives at the end without moving a reader who scrolled back or losing
// the reader's selection; a pane at the end follows the new lines; a button held in the pane keeps the
// caret; Save Buffer and Clear Buffer; the pane's font and colours from the settings.
#include "rxform_fixture.h"

#include "platform/gui/gdi.h"

namespace rxform_pane_test {

using namespace rxwin;
namespace fs = std::filesystem;

namespace {

// Lines "line <k> of the test text" for k = From .. From + Count - 1, each ended by a line break.
std::string Lines(int From, int Count) {
    std::string s;
    for (int k = From; k < From + Count; ++k)
        s += "line " + std::to_string(k) + " of the test text\r\n";
    return s;
}

GuiTest::TPixels PaneImage(TRxForm* Form) {
    GuiTest::PumpUntilIdle();
    return GuiTest::ReadWindow(Form->RxMemo->GetHandle(), true);
}

} // namespace

class RxPaneTest : public RxFormTest {
protected:
    TStyleMemo* Pane() { return Form->RxMemo; }
    void Receive(const std::string& Text) { Form->GetReceiver().PutString(Text.c_str()); }
    // The pane shows its last display line.
    bool ShowsTheEnd() {
        const int32_t rows = Pane()->GetHeight() / Pane()->getLineHeight();
        return Pane()->getTopLine() + rows - 1 >= Pane()->GetLines()->GetCount() - 1;
    }
};

TEST_F(RxPaneTest, ThePaneStartsWithItsFirstLine) {
    Start();
    EXPECT_EQ(Pane()->GetTextContent(), "Kelvor V2.65\r\n");
    EXPECT_TRUE(Pane()->GetReadOnly());
    EXPECT_EQ(Pane()->GetScrollBars(), ssVertical);
    EXPECT_TRUE(Pane()->GetOptions().Contains(pmoNoLineSelection));
    EXPECT_EQ(Pane()->GetFont()->GetCharset(), RUSSIAN_CHARSET);
    EXPECT_FALSE(Pane()->CanUndo());
}

// A reader who scrolled up sees no movement and keeps the selection while 1000 lines arrive.
TEST_F(RxPaneTest, AReaderWhoScrolledUpIsNotDisturbed) {
    Start();
    Receive(Lines(0, 60));
    ASSERT_TRUE(ShowsTheEnd());
    Pane()->setTopLine(10);
    Pane()->setSelStart(Pane()->getParsOffset(12) + 5);
    Pane()->setSelLength(30);
    const AnsiString selected = Pane()->getSelText();
    const GuiTest::TPixels before = PaneImage(Form);
    Receive(Lines(60, 1000));
    EXPECT_EQ(Pane()->getTopLine(), 10);
    EXPECT_EQ(Pane()->getSelStart(), Pane()->getParsOffset(12) + 5);
    EXPECT_EQ(Pane()->getSelLength(), 30);
    EXPECT_EQ(Pane()->getSelText(), selected);
    EXPECT_TRUE(PaneImage(Form) == before);
    EXPECT_EQ(Pane()->GetParCount(), 1 + 1060 + 1);
    // A selection made from the end backwards is kept too.
    Pane()->setSelStart(Pane()->getParsOffset(20));
    Pane()->setSelLength(-7);
    Receive("more");
    EXPECT_EQ(Pane()->getSelStart(), Pane()->getParsOffset(20));
    EXPECT_EQ(Pane()->getSelLength(), -7);
    EXPECT_EQ(Pane()->getTopLine(), 10);
}

// A pane at the end keeps the last line in view: each new line scrolls in.
TEST_F(RxPaneTest, APaneAtTheEndFollowsTheNewLines) {
    Start();
    for (int k = 0; k < 1000; ++k) {
        Receive(Lines(k, 1));
        if (k % 97 == 0) {
            EXPECT_TRUE(ShowsTheEnd()) << k;
        }
    }
    GuiTest::PumpUntilIdle();
    EXPECT_TRUE(ShowsTheEnd());
    EXPECT_GT(Pane()->getTopLine(), 900);
    // The caret follows the end as long as nothing is selected.
    EXPECT_EQ(Pane()->getSelStart(), Pane()->getCharCount());
    // Received without line breaks, a long line wraps and the pane still shows its end.
    Receive(std::string(3000, 'x'));
    EXPECT_TRUE(ShowsTheEnd());
}

// While a mouse button is held in the pane, the caret stays where it was put; after its release the
// caret follows the end again.
TEST_F(RxPaneTest, AButtonHeldInThePaneKeepsTheCaret) {
    Start();
    Receive(Lines(0, 3));
    GuiTest::PumpUntilIdle();
    const HWND h = Pane()->GetHandle();
    GuiTest::PostMouse(h, WM_MOUSEMOVE, 20, 3, 0);
    GuiTest::PostMouse(h, WM_LBUTTONDOWN, 20, 3, MK_LBUTTON);
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(Form->MemoMouseHeld, 1);
    EXPECT_EQ(Form->GetReceiver().DisplayPause, 0);
    const int32_t caret = Pane()->getSelStart();
    ASSERT_LT(caret, 14);
    Receive("abc\r\ndef");
    EXPECT_EQ(Pane()->getSelStart(), caret);
    EXPECT_EQ(Pane()->getSelLength(), 0);
    GuiTest::PostMouse(h, WM_LBUTTONUP, 20, 3, 0);
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(Form->MemoMouseHeld, 0);
    Receive("g");
    EXPECT_EQ(Pane()->getSelStart(), Pane()->getCharCount());
}

// Save Buffer writes CharCount bytes: the whole text with CR LF breaks; an empty pane makes an empty
// file; Alt+S saves too. Clear Buffer empties the pane.
TEST_F(RxPaneTest, SaveBufferAndClearBuffer) {
    Start();
    Receive("ZCZC AB12\r\nfirst line\r\n\x02"
            "codes stay\x02\r\nlast");
    DialogFile = (Folder / "buffer.txt").string();
    Form->SaveBuffer1Click(nullptr);
    const std::string saved = ReadFile(Folder / "buffer.txt");
    EXPECT_EQ(saved.size(), size_t(Pane()->getCharCount()));
    EXPECT_EQ(saved, Pane()->GetTextContent());
    EXPECT_EQ(saved, "Kelvor V2.65\r\nZCZC AB12\r\nfirst line\r\n\x02"
                     "codes stay\x02\r\nlast");
    EXPECT_TRUE(Boxes.empty());
    EXPECT_EQ(Form->SavingBuffer, 0);
    // Saved again over the file, which keeps its permissions.
    ASSERT_EQ(::chmod((Folder / "buffer.txt").c_str(), 0600), 0);
    Form->SaveBuffer1Click(nullptr);
    EXPECT_EQ(ReadFile(Folder / "buffer.txt"), saved);
    EXPECT_EQ(fs::status(Folder / "buffer.txt").permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
    // Cancelled: nothing is written.
    DialogFile.clear();
    fs::remove(Folder / "buffer.txt");
    Form->SaveBuffer1Click(nullptr);
    EXPECT_FALSE(fs::exists(Folder / "buffer.txt"));
    EXPECT_EQ(Form->SavingBuffer, 0);

    Form->GetReceiver().DisplayPause = 30;
    Form->ClearBuffer1Click(nullptr);
    EXPECT_EQ(Pane()->getCharCount(), 0);
    EXPECT_EQ(Form->GetReceiver().DisplayPause, 0);
    DialogFile = (Folder / "empty.txt").string();
    uint16_t key = 'S';
    Form->FormKeyDown(Form, key, TShiftState{ssAlt});
    ASSERT_TRUE(fs::exists(Folder / "empty.txt"));
    EXPECT_EQ(fs::file_size(Folder / "empty.txt"), 0u);
    // A folder that does not exist: "File Open Error!", and nothing is left behind.
    DialogFile = (Folder / "no" / "such" / "file.txt").string();
    Form->SaveBuffer1Click(nullptr);
    EXPECT_TRUE(HasBox("File Error: File Open Error!"));
    EXPECT_EQ(Form->SavingBuffer, 0);
    // A written file that cannot take the chosen name (a folder of that name that is not empty): the
    // save's own message "Error while saving buffer!", the written file is gone, the folder stays, and
    // the next save works.
    fs::create_directories(Folder / "taken.txt" / "inside");
    DialogFile = (Folder / "taken.txt").string();
    Form->SaveBuffer1Click(nullptr);
    EXPECT_TRUE(HasBox("File Error: Error while saving buffer!"));
    EXPECT_FALSE(fs::exists(Folder / "taken.txt.~tmp"));
    EXPECT_TRUE(fs::is_directory(Folder / "taken.txt" / "inside"));
    EXPECT_EQ(Form->SavingBuffer, 0);
    DialogFile = (Folder / "again.txt").string();
    Form->SaveBuffer1Click(nullptr);
    EXPECT_TRUE(fs::exists(Folder / "again.txt"));
}

// The pane's font and colours come from the section RxFont; style-code highlighting uses its colours.
TEST_F(RxPaneTest, FontAndColoursFromTheSettings) {
    WriteFile(Folder / "KELVOR.INI", "[RxFont]\nName=Courier New\nCharset=0\nColor=255\nHeight=-11\nPitch=0\n"
                                     "Size=9\nStyle=2\nBackColor=65535\n");
    Start();
    TFont* f = Pane()->GetFont();
    EXPECT_EQ(f->GetName(), "Courier New");
    EXPECT_EQ(f->GetCharset(), 0);
    EXPECT_EQ(f->GetColor(), TColor(255));
    EXPECT_EQ(f->GetSize(), 9);
    EXPECT_EQ(f->GetStyle(), TFontStyles{fsItalic});
    EXPECT_EQ(Pane()->GetColor(), TColor(65535));
    EXPECT_EQ(Pane()->GetHighlightColor(), TColor(255));
    EXPECT_EQ(Pane()->GetHighlightBackgnd(), TColor(65535));
}

} // namespace rxform_pane_test
