// The mouse, through the platform's own dispatch of posted mouse messages: selecting characters, words
// (double click) and lines (left margin), extending with Shift, dragging beyond an edge with automatic
// scrolling, moving and copying text by dragging it, read-only panes, the context of style runs, and the
// cases every control meets (empty text, zero-size client, a handler that empties the memo).
#include "tests/memo/memo_control_fixture.h"

#include "platform/gui/gdi.h"

namespace stylememo_input_test {

using namespace MemoTest;
using GuiTest::PostMouse;

namespace {

// The window that the release timer sends the button's release to.
HWND GReleaseTarget = nullptr;
TPoint GReleaseAt{0, 0};

void ReleaseButton(HWND Wnd, UINT, UINT_PTR Id, DWORD) {
    Windows::KillTimer(Wnd, Id);
    PostMouse(GReleaseTarget, WM_LBUTTONUP, GReleaseAt.X, GReleaseAt.Y, 0);
}

} // namespace

class MemoMouseTest : public MemoFormTest {
protected:
    void SetUp() override {
        MemoFormTest::SetUp();
        PlainLook();
    }
    HWND H() { return Memo->GetHandle(); }
    // The x of the boundary before character Offset of Line's text, as the painter places it.
    int X(const std::string& LineText, size_t Offset) {
        TCanvas* c = Memo->GetCanvas();
        c->GetFont()->Assign(Memo->GetFont());
        return Memo->GetLeftMargin() + c->TextWidth(LineText.substr(0, Offset));
    }
    static int Y(int Line) { return Line * 16 + 8; }
    void Down(int X, int Y, WPARAM Keys = 0) { PostMouse(H(), WM_LBUTTONDOWN, X, Y, MK_LBUTTON | Keys); }
    void Move(int X, int Y, WPARAM Keys = MK_LBUTTON) { PostMouse(H(), WM_MOUSEMOVE, X, Y, Keys); }
    void Up(int X, int Y, WPARAM Keys = 0) { PostMouse(H(), WM_LBUTTONUP, X, Y, Keys); }
    // A click, then the second press of a double click (the button stays down).
    void DoubleDown(int X, int Y) {
        Down(X, Y);
        Up(X, Y);
        PostMouse(H(), WM_LBUTTONDBLCLK, X, Y, MK_LBUTTON);
    }
    void Pump() { GuiTest::PumpUntilIdle(); }
    // Holds the button beyond an edge at (X, Y) for about Ms milliseconds, then releases it.
    void HoldAt(int X, int Y, UINT Ms) {
        GReleaseTarget = H();
        GReleaseAt = TPoint{X, Y};
        Windows::SetTimer(H(), 0x7E57, Ms, ReleaseButton);
        Move(X, Y);
        Pump();
    }
};

// Press, drag and release select characters; the caret ends where the button came up, the selection
// reaching back to where it went down. Shift+click extends from the anchor end; a click below the text
// puts the caret at its end.
TEST_F(MemoMouseTest, DraggingSelectsCharacters) {
    Show();
    const std::string line = "hello wide world";
    Load(line + "\r\nsecond");
    Down(X(line, 2), Y(0));
    Move(X(line, 5), Y(0));
    Move(X(line, 7), Y(0));
    Up(X(line, 7), Y(0));
    Pump();
    EXPECT_EQ(Memo->getSelStart(), 7);
    EXPECT_EQ(Memo->getSelLength(), -5);
    EXPECT_EQ(Memo->getSelText(), "llo w");
    // Shift+click: from the anchor (2) to the click.
    Down(X(line, 12), Y(0), MK_SHIFT);
    Up(X(line, 12), Y(0), MK_SHIFT);
    Pump();
    EXPECT_EQ(Memo->getSelStart(), 12);
    EXPECT_EQ(Memo->getSelLength(), -10);
    // Backwards over the line break.
    Down(X("second", 3), Y(1));
    Move(X(line, 13), Y(0));
    Up(X(line, 13), Y(0));
    Pump();
    EXPECT_EQ(Memo->getSelStart(), 13);
    EXPECT_EQ(Memo->getSelText(), "rld\r\nsec");
    // Below the last line: the end of the text.
    Down(20, Y(5));
    Up(20, Y(5));
    Pump();
    EXPECT_EQ(Memo->getSelStart(), Memo->getCharCount());
    EXPECT_EQ(Memo->getSelLength(), 0);
}

// A double click selects the word under the mouse; dragging with the button still down extends by whole
// words; with pmoLargeWordSelect the blanks after a word come with it.
TEST_F(MemoMouseTest, DoubleClickSelectsWords) {
    Show();
    const std::string line = "alpha beta gamma delta";
    Load(line);
    const int x = X(line, 8); // inside "beta"
    DoubleDown(x, Y(0));
    Up(x, Y(0));
    Pump();
    EXPECT_EQ(Memo->getSelText(), "beta");
    EXPECT_EQ(Memo->getSelStart(), 6);
    // Double click held and dragged into "delta": whole words up to its end.
    DoubleDown(x, Y(0));
    Move(X(line, 19), Y(0));
    Up(X(line, 19), Y(0));
    Pump();
    EXPECT_EQ(Memo->getSelText(), "beta gamma delta");
    // And back to the left of the anchor word: from the start of "alpha" to the end of the anchor word.
    DoubleDown(x, Y(0));
    Move(X(line, 2), Y(0));
    Up(X(line, 2), Y(0));
    Pump();
    EXPECT_EQ(Memo->getSelText(), "alpha beta");
    EXPECT_EQ(Memo->getSelStart(), 0);

    Memo->SetOptions(Memo->GetOptions() + pmoLargeWordSelect);
    DoubleDown(x, Y(0));
    Up(x, Y(0));
    Pump();
    EXPECT_EQ(Memo->getSelText(), "beta ");
}

// From the left margin whole display lines are selected, with the break after a paragraph's last line;
// dragging adds lines. With pmoNoLineSelection (the receiver's panes) a margin click places the caret.
TEST_F(MemoMouseTest, TheLeftMarginSelectsLines) {
    Show();
    Load("zero\r\none\r\ntwo\r\nthree");
    Move(2, Y(1), 0);
    Pump();
    EXPECT_EQ(Memo->GetLineSelectLine(), 1);
    Down(2, Y(1));
    Up(2, Y(1));
    Pump();
    EXPECT_EQ(Memo->getSelText(), "one\r\n");
    EXPECT_EQ(Memo->getSelStart(), 6);
    Move(2, Y(1), 0);
    Down(2, Y(1));
    Move(2, Y(2));
    Up(2, Y(2));
    Pump();
    EXPECT_EQ(Memo->getSelText(), "one\r\ntwo\r\n");
    // The last line has no break after it.
    Move(2, Y(3), 0);
    Down(2, Y(3));
    Up(2, Y(3));
    Pump();
    EXPECT_EQ(Memo->getSelText(), "three");
    // Out of the margin the line selection ends.
    Move(60, Y(3), 0);
    Pump();
    EXPECT_EQ(Memo->GetLineSelectLine(), -1);

    Memo->SetOptions(Memo->GetOptions() + pmoNoLineSelection);
    Move(2, Y(1), 0);
    Down(2, Y(1));
    Up(2, Y(1));
    Pump();
    EXPECT_EQ(Memo->GetLineSelectLine(), -1);
    EXPECT_EQ(Memo->getSelLength(), 0);
    EXPECT_EQ(Memo->getSelStart(), 6);
}

// Held beyond the bottom edge the memo scrolls and the selection follows the text; the farther beyond
// the edge, the shorter the pause between steps (24 pixels or more: none). Beyond the top edge it
// scrolls back. The pauses run on the test clock.
TEST_F(MemoMouseTest, HoldingBeyondAnEdgeScrolls) {
    TTestClock clock;
    Show();
    Load(NumberedLines(1000));
    const int h = Memo->GetClientHeight();
    ASSERT_EQ(Memo->getTopLine(), 0);
    // Fast: 30 pixels below, no pause at all: released after eight steps, no time has passed.
    int steps = 0;
    const TWndMethod plain = Memo->GetWindowProc();
    Memo->SetWindowProc([&](TMessage& M) {
        plain(M);
        if (M.Msg == WM_VSCROLL && ++steps == 8) Up(40, h + 30);
    });
    const uint64_t t0 = Windows::GetTickCount64();
    Down(40, Y(2));
    Move(40, h + 30);
    Pump();
    Memo->SetWindowProc(plain);
    EXPECT_EQ(Windows::GetTickCount64(), t0);
    const int32_t fast = Memo->getTopLine();
    EXPECT_EQ(fast, 8);
    EXPECT_EQ(Memo->GetMouseScroll(), msNoScroll);
    // The selection reaches from line 2 to the last line on the screen.
    EXPECT_LT(Memo->getSelLength(), 0);
    EXPECT_GE(Memo->getSelLine(), fast + h / 16 - 2);
    EXPECT_EQ(Memo->GetParFromOffset(Memo->GetSelStartNav()->GetPos()), 2);
    // Slow: 5 pixels below waits 400 ms between steps, so a short hold scrolls one line.
    Memo->setTopLine(100);
    const int32_t top = Memo->getTopLine();
    Down(40, Y(3));
    HoldAt(40, h + 5, 150);
    EXPECT_EQ(Memo->getTopLine(), top + 1);
    // Up: 5 pixels above the top keeps scrolling up, one line each 400 ms: at 0, 400 and 800 ms of a
    // hold of 900 ms.
    Memo->setTopLine(200);
    const int32_t before = Memo->getTopLine();
    int upSteps = 0;
    Memo->SetWindowProc([&](TMessage& M) {
        plain(M);
        if (M.Msg == WM_VSCROLL && M.WParam == SB_LINEUP) ++upSteps;
    });
    Down(40, Y(3));
    HoldAt(40, -5, 900);
    Memo->SetWindowProc(plain);
    EXPECT_EQ(upSteps, 3);
    EXPECT_GE(before - Memo->getTopLine(), upSteps);
    EXPECT_LE(before - Memo->getTopLine(), upSteps + 1)
        << "the release may bring the line it is at into view";
    EXPECT_EQ(Memo->GetParFromOffset(Memo->getSelStart()), Memo->getTopLine());
}

// Dragging the selection moves it; with Ctrl it is copied; dropped onto itself only the caret moves. A
// read-only memo starts no drag: pressing inside the selection selects anew.
TEST_F(MemoMouseTest, DraggingTheSelectionMovesOrCopiesIt) {
    Show();
    const std::string line = "move this here";
    Load(line);
    Memo->setSelStart(5);
    Memo->setSelLength(5); // "this "
    Move(X(line, 7), Y(0), 0);
    Pump();
    EXPECT_EQ(Memo->GetCursor(), crArrow);
    Down(X(line, 7), Y(0));
    Move(X(line, 12), Y(0));
    Move(X(line, 14), Y(0));
    Up(X(line, 14), Y(0));
    Pump();
    EXPECT_EQ(Memo->GetTextContent(), "move herethis ");
    EXPECT_EQ(Memo->getSelText(), "this ");
    EXPECT_EQ(Memo->getSelStart(), 14);
    // Ctrl copies.
    Load(line);
    Memo->setSelStart(0);
    Memo->setSelLength(4);
    Move(X(line, 2), Y(0), 0);
    Down(X(line, 2), Y(0));
    Move(X(line, 14), Y(0), MK_LBUTTON | MK_CONTROL);
    Up(X(line, 14), Y(0), MK_CONTROL);
    Pump();
    EXPECT_EQ(Memo->GetTextContent(), "move this heremove");
    // Onto itself: the caret only.
    Memo->setSelStart(0);
    Memo->setSelLength(4);
    Move(X(line, 1), Y(0), 0);
    Down(X(line, 1), Y(0));
    Move(X(line, 3), Y(0));
    Up(X(line, 3), Y(0));
    Pump();
    EXPECT_EQ(Memo->GetTextContent(), "move this heremove");
    EXPECT_EQ(Memo->getSelLength(), 0);
    EXPECT_EQ(Memo->getSelStart(), 3);

    Memo->SetReadOnly(true);
    const TCursor before = Memo->GetCursor();
    Memo->setSelStart(0);
    Memo->setSelLength(4);
    Move(X(line, 2), Y(0), 0);
    Pump();
    EXPECT_EQ(Memo->GetCursor(), before);
    Down(X(line, 2), Y(0));
    Move(X(line, 9), Y(0));
    Up(X(line, 9), Y(0));
    Pump();
    EXPECT_EQ(Memo->GetTextContent(), "move this heremove");
    EXPECT_EQ(Memo->getSelText(), "ve this");
}

// A click on a style run with a context reports it with where the run starts and where the next begins.
TEST_F(MemoMouseTest, AClickOnARunReportsItsContext) {
    Show();
    const std::string line = "plain linked plain";
    Load(line);
    Memo->SetDynStyle(6, 12, 4, -1, clBlue, 77, crHandPoint, 0);
    int32_t context = 0;
    int32_t start = -1;
    int32_t stop = -1;
    Memo->SetOnContext([&](TObject*, int32_t C, int32_t Start, int32_t Stop) {
        context = C;
        start = Start;
        stop = Stop;
    });
    Move(X(line, 8), Y(0), 0);
    Down(X(line, 8), Y(0));
    Up(X(line, 8), Y(0));
    Pump();
    EXPECT_EQ(context, 77);
    EXPECT_EQ(stop, 6);
    EXPECT_EQ(start, 12);
    context = 0;
    Down(X(line, 2), Y(0));
    Up(X(line, 2), Y(0));
    Pump();
    EXPECT_EQ(context, 0);
}

// Empty text, a window without client area, and a handler that empties the memo while the button is
// down; the dialog code.
TEST_F(MemoMouseTest, EmptyZeroSizeAndAHandlerThatEmptiesTheMemo) {
    Show();
    Down(50, 50);
    Move(80, 90);
    Up(80, 90);
    Pump();
    EXPECT_EQ(Memo->getSelStart(), 0);
    EXPECT_EQ(Memo->getSelLength(), 0);
    Load("some text\r\nmore text");
    Memo->SetOnAfterMouseDown([&](TObject*, TMouseButton, TShiftState, int, int) { Memo->Clear(); });
    Down(X("some text", 4), Y(0));
    Move(X("more text", 6), Y(1));
    Up(X("more text", 6), Y(1));
    Pump();
    EXPECT_EQ(Memo->getCharCount(), 0);
    EXPECT_EQ(Memo->getSelStart(), 0);
    Memo->SetOnAfterMouseDown(nullptr);
    Load("text");
    Memo->SetBounds(10, 10, 0, 0);
    Down(0, 0);
    Move(30, 30);
    Up(30, 30);
    Pump();
    Memo->CheckIntegrity();
    EXPECT_EQ(Windows::SendMessage(H(), WM_GETDLGCODE, 0, 0),
              DLGC_WANTARROWS | DLGC_WANTALLKEYS | DLGC_WANTCHARS | DLGC_WANTTAB);
    Memo->SetWantTabs(false);
    EXPECT_EQ(Windows::SendMessage(H(), WM_GETDLGCODE, 0, 0), 133);
}

} // namespace stylememo_input_test
