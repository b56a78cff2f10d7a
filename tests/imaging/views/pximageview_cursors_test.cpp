// The image view's cursors and keys: the 18 cursors are our own pictures registered under their
// numbers, the pointer over a grip or a movable selection shows the cursor of what a drag would do,
// Shift shows the "add" cursor, and the arrows, Home, End and the page keys reach the view instead of
// moving the focus.
#include "pximageview_fixtures.h"

#include "imaging/io/pxpng.h"
#include "platform/gui/forms.h"
#include "platform/gui/gdi.h"
#include "platform/gui/stdctrls.h"
#include "platform/rtl/classes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace pximageview_cursors_test {

using namespace PxViewTest;

namespace {

// Every opaque pixel of the picture file is the cursor's pixel, and the hot spot is where the view
// expects it.
TEST(PxImageViewCursors, CursorsAreOurPicturesUnderTheirNumbers) {
    TPxImageView v(nullptr); // the first view makes them
    struct TEntry {
        TCursor Number;
        const char* Resource;
        const char* File;
        int HotX, HotY;
    };
    const TEntry entries[] = {
        {1778, "ZOOMMENO", "zoommeno", 12, 12},   {1779, "ZOOMPIU", "zoompiu", 12, 12},
        {1780, "CROCE", "croce", 15, 15},         {1781, "GOMMA", "gomma", 10, 26},
        {1782, "MANO", "mano", 15, 15},           {1783, "PENNA", "penna", 1, 30},
        {1784, "CROCE1", "croce1", 15, 15},       {1785, "CROCE3", "croce3", 15, 15},
        {1786, "MOVE2", "move2", 15, 15},         {1787, "MOVEY", "movey", 15, 15},
        {1788, "MOVE1", "move1", 15, 15},         {1789, "MOVEX", "movex", 15, 15},
        {1790, "MOVE", "move", 15, 15},           {1791, "CROCE3+", "croce3plus", 15, 15},
        {1792, "CROCE3-", "croce3minus", 15, 15}, {1793, "CROCE2", "croce2", 15, 15},
        {1794, "CROCE2+", "croce2plus", 15, 15},  {1795, "CROCE2-", "croce2minus", 15, 15},
    };
    for (const TEntry& e : entries) {
        SCOPED_TRACE(e.Resource);
        HCURSOR c = Windows::LoadCursor(HInstance, e.Resource);
        ASSERT_NE(c, nullptr);
        // The handle found by resource name must be the very one Screen holds under the number, so
        // a picture registered under a neighbour's number fails here.
        EXPECT_EQ(Forms::Screen->GetCursors(e.Number), c);
        ICONINFO info;
        ASSERT_TRUE(Windows::GetIconInfo(c, &info));
        EXPECT_EQ(int(info.xHotspot), e.HotX);
        EXPECT_EQ(int(info.yHotspot), e.HotY);
        // A monochrome cursor has no colour bitmap, and the pixel comparison below reads its
        // colours from this one.
        ASSERT_NE(info.hbmColor, nullptr);

        std::ifstream f(std::string(KELVOR_SOURCE_DIR) + "/imaging/views/cursors/" + e.File + ".png",
                        std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        // A file that could not be opened also yields an empty string, so this one check covers a
        // missing picture as well.
        ASSERT_FALSE(bytes.empty());
        TMemoryStream s;
        s.WriteBuffer(bytes.data(), int64_t(bytes.size()));
        // Writing left the position at the end; the decoder has to start at the first byte.
        s.SetPosition(0);
        TPxBitmap picture;
        TIOParamsVals params(nullptr);
        std::atomic<bool> aborting{false};
        TProgressRec progress;
        progress.Aborting = &aborting;
        std::unique_ptr<TPxMask> alpha;
        Pxpng::ReadPNGStream(&s, &picture, params, progress, false, alpha, false);
        ASSERT_FALSE(aborting.load());
        ASSERT_TRUE(alpha);
        // Each bitmap gets its own memory context, because a context holds one bitmap at a time
        // and the loop reads mask and colour for the same pixel.
        HDC dc = Windows::CreateCompatibleDC(nullptr);
        HGDIOBJ old = Windows::SelectObject(dc, info.hbmColor);
        HDC maskDc = Windows::CreateCompatibleDC(nullptr);
        HGDIOBJ oldMask = Windows::SelectObject(maskDc, info.hbmMask);
        int opaque = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                // A set mask bit reads back as white and leaves the screen showing; a clear one
                // reads as 0 and belongs to the cursor.
                const bool transparent = Windows::GetPixel(maskDc, x, y) != 0;
                // The mask has one bit per pixel, so the file's alpha is cut at 128: 127 must be
                // transparent, 128 opaque.
                EXPECT_EQ(transparent, alpha->GetPixel(x, y) < 128) << x << ',' << y;
                if (transparent) continue;
                ++opaque;
                const TRGB p = picture.GetPixels_ie24RGB(x, y);
                // COLORREF keeps red in the lowest byte: r 0x12, g 0x34, b 0x56 gives 0x563412.
                EXPECT_EQ(Windows::GetPixel(dc, x, y), COLORREF(p.r | p.g << 8 | p.b << 16)) << x << ',' << y;
            }
        // Without this, a fully transparent cursor and file would agree without one colour having
        // been compared.
        EXPECT_GT(opaque, 20);
        // The old bitmaps go back first, since a bitmap still selected into a context cannot be
        // deleted. GetIconInfo made both bitmaps as copies for the caller to free; the cursor
        // itself stays.
        Windows::SelectObject(maskDc, oldMask);
        Windows::SelectObject(dc, old);
        Windows::DeleteDC(maskDc);
        Windows::DeleteDC(dc);
        Windows::DeleteObject(info.hbmColor);
        Windows::DeleteObject(info.hbmMask);
    }
    EXPECT_EQ(v.GetCursor(), 1785);
}

class PxImageViewKeys : public PxImageViewShown {
protected:
    void SetUp() override {
        PxImageViewShown::SetUp();
        SetPicture(View, 300, 300, [](int, int) { return 0x808080u; });
        const TPoint inside = View->ClientToScreen(TPoint{50, 50});
        Windows::SetCursorPos(inside.X, inside.Y);
        Pump();
    }
    // Pumps after each message, so the view has handled it before the next one or a check. Keys is
    // the button state sent along: MK_LBUTTON makes a move part of a drag, 0 a plain hover.
    void Post(UINT Msg, int X, int Y, WPARAM Keys = 0) {
        GuiTest::PostMouse(View->GetHandle(), Msg, X, Y, Keys);
        Pump();
    }
    TCursor Shows() { return static_cast<TControl*>(View)->GetCursor(); }
};

TEST_F(PxImageViewKeys, ThePointerOverGripsAndSelectionsShowsWhatADragWouldDo) {
    View->SetMouseInteract({miSelect});
    Post(WM_LBUTTONDOWN, 10, 10, MK_LBUTTON);
    Post(WM_MOUSEMOVE, 40, 40, MK_LBUTTON);
    Post(WM_LBUTTONUP, 40, 40);
    std::vector<int32_t> grips;
    // Set only after the drag, so that grips records the hovers below and nothing from making the
    // selection.
    View->SetOnMouseInResizingGrip([&](TObject*, int32_t Grip) { grips.push_back(Grip); });
    struct TCase {
        TPoint At;
        TCursor Cursor;
    };
    // The drag ran from 10 to 40; the far edges are probed at 41 and the middles at 25. Opposite
    // corners share a cursor, as do opposite edges; then come the inside and a point outside.
    const TCase cases[] = {{{10, 10}, 1786}, {{41, 41}, 1786}, {{41, 10}, 1788}, {{10, 41}, 1788},
                           {{10, 25}, 1789}, {{41, 25}, 1789}, {{25, 10}, 1787}, {{25, 41}, 1787},
                           {{25, 25}, 1790}, {{60, 60}, 1785}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.At.X * 100 + c.At.Y);
        Post(WM_MOUSEMOVE, c.At.X, c.At.Y);
        EXPECT_EQ(Shows(), c.Cursor);
    }
    // One call per move, in case order: corners 0 to 3 run clockwise from the top left, then left
    // 4, right 5, top 6, bottom 7. Inside and outside both report -1, so only the cursor tells
    // them apart.
    EXPECT_EQ(grips, (std::vector<int32_t>{0, 2, 1, 3, 4, 5, 6, 7, -1, -1}));
    // Without pxsoMoveable a selection cannot be dragged: the view's own cursor.
    View->SetSelectionOptions({pxsoAnimated, pxsoSizeable});
    // The same point showed 1790 above, so the changed options alone account for the difference.
    Post(WM_MOUSEMOVE, 25, 25);
    EXPECT_EQ(Shows(), 1785);
}

TEST_F(PxImageViewKeys, ShiftShowsTheAddCursor) {
    View->SetFocus();
    Pump();
    for (TCursor own : {TCursor(1785), TCursor(1793), TCursor(1780)}) {
        SCOPED_TRACE(own);
        View->SetCursor(own);
        EXPECT_EQ(Shows(), own);
        GuiTest::QtKeyPress(Top(), GuiTest::QtKeys::Shift, GuiTest::ShiftModifier);
        Pump();
        // 1785 turns into 1791 and 1793 into 1794; 1780 stands for a cursor without an "add" form
        // and must stay as it is.
        EXPECT_EQ(Shows(), own == 1785 ? 1791 : own == 1793 ? 1794 : own);
        GuiTest::QtKeyRelease(Top(), GuiTest::QtKeys::Shift, 0);
        Pump();
        EXPECT_EQ(Shows(), own);
    }
    View->SetCursor(1785);
}

TEST_F(PxImageViewKeys, ArrowsHomeEndAndPageKeysReachTheView) {
    // A second control that can take the focus; without it the focus checks at the end would prove
    // little.
    auto* edit = Add<TEdit>(120, 10, 80, 20);
    Pump();
    View->SetFocus();
    Pump();
    std::vector<uint16_t> keys;
    View->SetOnKeyDown([&](TObject*, uint16_t& Key, TShiftState) { keys.push_back(Key); });
    using namespace GuiTest::QtKeys;
    for (int k : {Left, Right, Up, Down, Home, End, PageUp, PageDown})
        Key(k);
    // Comparing the whole list also catches a key that arrives twice or out of order.
    EXPECT_EQ(keys,
              (std::vector<uint16_t>{VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN, VK_HOME, VK_END, VK_PRIOR, VK_NEXT}));
    EXPECT_TRUE(View->Focused());
    EXPECT_FALSE(edit->Focused());
    // The handler refers to the local keys, which ends with this body while the view lives on
    // until the fixture is torn down.
    View->SetOnKeyDown(nullptr);
}

} // namespace
} // namespace pximageview_cursors_test
