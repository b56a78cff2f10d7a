// Cross-window drawing on the top-level overlay, and the caret.
#include "win_testutil.h"

namespace win_overlay_test {

using namespace WinTest;
using GuiTest::ReadScreen;
using GuiTest::ReadWindow;

namespace {

class OverlayTest : public FormTest {};

// An XOR line drawn on a child's parent-clipped DC crosses its siblings; drawn twice it is gone.
TEST_F(OverlayTest, ParentClipXorLineCrossesSiblingsAndUndoesItself) {
    TProbe* header = AddProbe(0, 0, 200, 20);
    TProbe* rows = AddProbe(0, 20, 200, 100);
    rows->FillColor = RGB(200, 200, 200);
    Show();
    auto before = ReadScreen(Top());
    auto line = [&] {
        HDC dc = Windows::GetDCEx(header->GetHandle(), nullptr, DCX_PARENTCLIP | DCX_CACHE);
        ASSERT_NE(dc, nullptr);
        Windows::PatBlt(dc, 50, 0, 1, 120, DSTINVERT);
        Windows::ReleaseDC(header->GetHandle(), dc);
    };
    line();
    auto during = ReadScreen(Top());
    EXPECT_EQ(during.At(50, 5), before.At(50, 5) ^ 0xFFFFFFu);
    EXPECT_EQ(during.At(50, 60), before.At(50, 60) ^ 0xFFFFFFu) << "over the sibling below";
    EXPECT_EQ(during.At(51, 60), before.At(51, 60));
    // The windows' own images are untouched.
    EXPECT_EQ(ReadWindow(rows->GetHandle()).At(50, 40), Rgb(RGB(200, 200, 200)));
    line();
    EXPECT_TRUE(ReadScreen(Top()) == before);
}

// A drag image saves what is under it, draws, and restores it with the saved pixels.
TEST_F(OverlayTest, LockWindowUpdateDrawingRestoresExactly) {
    TProbe* a = AddProbe(0, 0, 100, 100);
    TProbe* b = AddProbe(100, 0, 100, 100);
    b->FillColor = RGB(0, 0, 255);
    Show();
    (void)a;
    auto before = ReadScreen(Top());
    ASSERT_TRUE(Windows::LockWindowUpdate(Top()));
    HDC dc = Windows::GetDCEx(Top(), nullptr, DCX_WINDOW | DCX_CACHE | DCX_LOCKWINDOWUPDATE);
    HDC save = Windows::CreateCompatibleDC(dc);
    HBITMAP bmp = Windows::CreateCompatibleBitmap(dc, 40, 40);
    HGDIOBJ old = Windows::SelectObject(save, bmp);
    Windows::BitBlt(save, 0, 0, 40, 40, dc, 80, 30, SRCCOPY);
    TRect img{80, 30, 120, 70};
    HBRUSH red = Windows::CreateSolidBrush(RGB(255, 0, 0));
    Windows::FillRect(dc, &img, red);
    Windows::DeleteObject(red);
    auto during = ReadScreen(Top());
    EXPECT_EQ(during.At(90, 40), 0xFF0000u);
    EXPECT_EQ(during.At(110, 40), 0xFF0000u);
    Windows::BitBlt(dc, 80, 30, 40, 40, save, 0, 0, SRCCOPY);
    EXPECT_TRUE(ReadScreen(Top()) == before);
    Windows::SelectObject(save, old);
    Windows::DeleteObject(bmp);
    Windows::DeleteDC(save);
    Windows::ReleaseDC(Top(), dc);
    Windows::LockWindowUpdate(nullptr);
}

TEST_F(OverlayTest, CaretInvertsAndHidesAroundPainting) {
    TProbe* p = AddProbe(0, 0, 60, 40);
    Show();
    HWND h = p->GetHandle();
    auto before = ReadWindow(h);
    ASSERT_TRUE(Windows::CreateCaret(h, nullptr, 2, 10));
    Windows::SetCaretPos(5, 5);
    Windows::ShowCaret(h);
    auto shown = ReadWindow(h);
    EXPECT_EQ(shown.At(5, 5), before.At(5, 5) ^ 0xFFFFFFu);
    EXPECT_EQ(shown.At(6, 14), before.At(6, 14) ^ 0xFFFFFFu);
    EXPECT_EQ(shown.At(7, 5), before.At(7, 5));
    // A repaint does not leave a stale caret behind: it is taken off and put back.
    p->FillColor = RGB(10, 20, 30);
    p->Invalidate();
    p->Update();
    auto repainted = ReadWindow(h);
    EXPECT_EQ(repainted.At(5, 5), Rgb(RGB(10, 20, 30)) ^ 0xFFFFFFu);
    EXPECT_EQ(repainted.At(30, 30), Rgb(RGB(10, 20, 30)));
    Windows::SetCaretPos(20, 5);
    auto moved = ReadWindow(h);
    EXPECT_EQ(moved.At(5, 5), Rgb(RGB(10, 20, 30)));
    EXPECT_EQ(moved.At(20, 5), Rgb(RGB(10, 20, 30)) ^ 0xFFFFFFu);
    Windows::HideCaret(h);
    EXPECT_EQ(ReadWindow(h).At(20, 5), Rgb(RGB(10, 20, 30)));
    Windows::DestroyCaret();
}

} // namespace
} // namespace win_overlay_test
