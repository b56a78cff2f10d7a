// The list box's rows: the background or the selection colour, the row's image, its check box in each
// state and the text after them, as the row layout places them; an empty box, a zero-size box, a tiled
// picture anchored to the client area however the rows scroll, and painting that leaves every visual
// state of the box as it was. Expected pixels are drawn in the test with the platform's
// own primitives at the places the row layout gives.
#include "controls/standard/clactrls_list.h"
#include "controls/standard/cllistbox.h"

#include "controls/foundation/climgfrm.h"
#include "controls/foundation/clvclutils.h"
#include "platform/gui/gdi.h"
#include "platform/gui/gdiguards.h"
#include "platform/gui/imglist.h"
#include "tests/controls/standard/clstandard_snapshots.h"
#include "tests/platform/gui/gdi_testutil.h"
#include "tests/support/controltest.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace cllistbox_paint_test {

using ControlTest::Rgb;

namespace {

constexpr int ImageSize = 8;
const TColor ImageColors[] = {clRed, clBlue};

// What one row shows.
struct TRow {
    std::u16string Text;
    TCheckBoxState State;
    int32_t Image; // -1: none
    bool Selected;
};

// The client area as the row layout draws it: each row filled (the window colour, or SelectedColor
// when selected), its image at 1 pixel from the left and centred, its 13 x 13 check box 2 pixels after
// the image's room (image width + 3), and the text 2 pixels after the check box's right edge + 1,
// centred on one line; below the last row the window colour.
GuiTest::TPixels Expected(TCustomClListBox* L, const std::vector<TRow>& Rows, int RowHeight) {
    const TRect client = L->GetClientRect();
    GdiTest::TMemSurface s(std::max(client.Width(), 1), std::max(client.Height(), 1));
    s.Fill(Rgb(L->GetColor()));
    const TSelectObject font(s.DC, L->GetFont()->GetHandle());
    for (size_t i = 0; i < Rows.size(); ++i) {
        const TRow& row = Rows[i];
        TRect r{0, int(i) * RowHeight, client.Width(), int(i + 1) * RowHeight};
        const TGdiObject<HBRUSH> fill(Windows::CreateSolidBrush(
            Graphics::ColorToRGB(row.Selected ? L->GetSelectedColor() : L->GetColor())));
        Windows::FillRect(s.DC, &r, fill.Get());
        if (row.Image >= 0) {
            const TRect image =
                Types::Bounds(r.Left + 1, r.Top + (RowHeight - ImageSize) / 2, ImageSize, ImageSize);
            const TGdiObject<HBRUSH> ink(
                Windows::CreateSolidBrush(Graphics::ColorToRGB(ImageColors[row.Image])));
            Windows::FillRect(s.DC, &image, ink.Get());
        }
        r.Left += ImageSize + 3;
        TRect box = Types::Bounds(r.Left + 2, r.Top + (RowHeight - 13) / 2, 13, 13);
        const UINT look[] = {DFCS_BUTTONCHECK, DFCS_BUTTONCHECK | DFCS_CHECKED,
                             DFCS_BUTTONCHECK | DFCS_CHECKED | DFCS_BUTTON3STATE};
        Windows::DrawFrameControl(s.DC, &box, DFC_BUTTON, look[row.State]);
        r.Left = box.Right + 1 + 2;
        Windows::SetBkMode(s.DC, TRANSPARENT);
        Windows::SetTextColor(
            s.DC, Graphics::ColorToRGB(row.Selected ? L->GetSelectedFontColor() : L->GetFont()->GetColor()));
        Clvclutils::DrawTextW(s.DC, row.Text.c_str(), int(row.Text.size()), r,
                              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
    return s.Pixels();
}

// A list box without a border on a form, shown with the focus on another control (no focus
// rectangle in the pictures).
class ClListBoxPaint : public ControlTest::ControlOnFormTest<TClListBox> {
protected:
    ClListBoxPaint() : ControlOnFormTest(Types::Bounds(10, 10, 160, 90)) {}
    void SetUp() override {
        ControlOnFormTest::SetUp();
        Control->SetBorderStyle(bsNone);
        Control->GetFont()->SetName("Arial");
        Control->GetFont()->SetHeight(-13);
        Away = Add<TClListBox>(230, 150, 40, 30);
        Images = std::make_unique<TImageList>(nullptr);
        Images->SetSize(ImageSize, ImageSize);
        for (TColor c : ImageColors) {
            TBitmap b;
            b.SetWidth(ImageSize);
            b.SetHeight(ImageSize);
            b.GetCanvas()->GetBrush()->SetColor(c);
            b.GetCanvas()->FillRect(TRect{0, 0, ImageSize, ImageSize});
            Images->Add(&b, nullptr);
        }
    }
    void TearDown() override {
        Control->SetImages(nullptr);
        ControlOnFormTest::TearDown();
    }
    void ShowAway() {
        Show();
        Away->SetFocus();
        Pump();
    }
    std::unique_ptr<TImageList> Images;
    TClListBox* Away = nullptr;
};

TEST_F(ClListBoxPaint, RowsShowImageCheckBoxAndTextInTheirColours) {
    const std::vector<TRow> rows = {
        {u"alpha", cbUnchecked, 0, false},
        {u"beta", cbChecked, -1, true},
        {u"\u0433\u0430\u043c\u043c\u0430", cbGrayed, 1, false},
    };
    Control->SetImages(Images.get());
    Control->SetShowCheckBox(true);
    Control->SetAllowGrayed(true);
    for (size_t i = 0; i < rows.size(); ++i) {
        Control->GetItems()->Add(rows[i].Text);
        Control->SetState(int32_t(i), rows[i].State);
        Control->SetImageIndex(int32_t(i), rows[i].Image);
    }
    ShowAway();
    Control->SetItemIndex(1);
    Pump();
    const int h = Control->GetItemHeight();
    ASSERT_GT(h, 13);
    EXPECT_TRUE(ControlTest::PixelsAre(
        ControlTest::Client(Control), [e = Expected(Control, rows, h)](int X, int Y) { return e.At(X, Y); }));
    // Another selection colour and font colour.
    Control->SetSelectedColor(clYellow);
    Control->SetSelectedFontColor(clNavy);
    Pump();
    EXPECT_TRUE(ControlTest::PixelsAre(
        ControlTest::Client(Control), [e = Expected(Control, rows, h)](int X, int Y) { return e.At(X, Y); }));
}

TEST_F(ClListBoxPaint, RowsOverATiledPictureAndAnInvertedSelection) {
    // A 4 x 4 picture of two colours, tiled from the client area's origin behind every row; the selected
    // row under InvertSelection shows it inverted.
    TBitmap picture;
    picture.SetWidth(4);
    picture.SetHeight(4);
    const uint32_t a = 0x336699, b = 0xCC9933;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            picture.GetCanvas()->SetPixel(x, y, ControlTest::ColorOf((x + y) % 3 == 0 ? a : b));
    Control->SetBackground(&picture);
    Control->SetUseBackground(true);
    Control->SetInvertSelection(true);
    for (int i = 0; i < 3; ++i)
        Control->GetItems()->Add(u"");
    ShowAway();
    Control->SetItemIndex(1);
    Pump();
    const int h = Control->GetItemHeight();
    const GuiTest::TPixels shown = ControlTest::Client(Control);
    const TRect rows{0, 0, shown.Width, 3 * h};
    for (int y = rows.Top; y < rows.Bottom; ++y)
        for (int x = rows.Left; x < rows.Right; ++x) {
            const uint32_t tile = (x % 4 + y % 4) % 3 == 0 ? a : b;
            const uint32_t expected = y >= h && y < 2 * h ? (~tile & 0xFFFFFF) : tile;
            ASSERT_EQ(shown.At(x, y), expected) << "pixel (" << x << ", " << y << ")";
        }
}

TEST_F(ClListBoxPaint, EmptyAndZeroSizeBoxes) {
    ShowAway();
    EXPECT_TRUE(ControlTest::Filled(ControlTest::Client(Control), Control->GetClientRect(), Rgb(clWindow)));
    Control->SetBounds(10, 10, 0, 0);
    Control->GetItems()->Add(u"row");
    Pump();
    ControlTest::PaintNow(Control);
    EXPECT_EQ(Control->ItemAtPos(TPoint{0, 0}, true), -1);
}

// A 4 x 4 picture of two colours.
std::unique_ptr<TBitmap> TwoColourTile() {
    auto picture = std::make_unique<TBitmap>();
    picture->SetWidth(4);
    picture->SetHeight(4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            picture->GetCanvas()->SetPixel(x, y,
                                           ControlTest::ColorOf((x + y) % 3 == 0 ? 0x336699 : 0xCC9933));
    return picture;
}

// In every visual state a paint of the whole box leaves every named state part of the box and what its
// window holds as they were, and leaves nothing to paint.
TEST_F(ClListBoxPaint, PaintingLeavesEveryVisualStateAsItWas) {
    auto rows = [](TClListBox* L, int Count, const std::u16string& Text = u"row with some text") {
        for (int i = 0; i < Count; ++i)
            L->GetItems()->Add(Text + u" " + std::u16string(1, char16_t(u'a' + i % 26)));
    };
    struct TState {
        const char* Name;
        std::function<void(TClListBox*)> Set;
    };
    const TState states[] = {
        {"empty", [](TClListBox*) {}},
        {"images and check boxes, one selected",
         [&](TClListBox* L) {
             L->SetImages(Images.get());
             L->SetShowCheckBox(true);
             L->SetAllowGrayed(true);
             rows(L, 12);
             L->SetState(1, cbChecked);
             L->SetState(2, cbGrayed);
             L->SetImageIndex(0, 1);
             L->SetItemIndex(3);
         }},
        {"flat and focused, flat check boxes",
         [&](TClListBox* L) {
             L->SetBorderStyle(bsSingle);
             L->SetFlat(true);
             L->SetShowCheckBox(true);
             rows(L, 3);
             L->SetFocus();
         }},
        {"flat under the mouse, coloured lines",
         [&](TClListBox* L) {
             L->SetBorderStyle(bsSingle);
             L->SetFlat(true);
             L->SetActiveBorderType(fbtColorLineBorder);
             L->SetLineBorderActiveColor(clRed);
             L->SetShowCheckBox(true);
             rows(L, 20);
             L->Perform(CM_MOUSEENTER, 0, 0);
         }},
        {"tiled background, scrolled",
         [&](TClListBox* L) {
             const std::unique_ptr<TBitmap> tile = TwoColourTile();
             L->SetBackground(tile.get());
             L->SetUseBackground(true);
             rows(L, 30);
             L->SetTopIndex(5);
         }},
        {"horizontal scroll, scrolled sideways",
         [&](TClListBox* L) {
             L->SetHorizontalScroll(true);
             rows(L, 8, u"a row far wider than the box that holds it, so that it scrolls");
             L->Perform(WM_HSCROLL, SB_LINEDOWN, 0);
         }},
        {"multi-select, inverted",
         [&](TClListBox* L) {
             L->SetMultiSelect(true);
             L->SetInvertSelection(true);
             rows(L, 6);
             L->SetSelected(1, true);
             L->SetSelected(4, true);
         }},
        {"selected font, transparent selection",
         [&](TClListBox* L) {
             L->SetUseSelectedFont(true);
             L->GetSelectedFont()->SetStyle(TFontStyles{fsBold});
             L->SetTransparentSelection(true);
             rows(L, 4);
             L->SetItemIndex(2);
         }},
        {"transparent",
         [&](TClListBox* L) {
             L->SetTransparent(true);
             rows(L, 3);
         }},
        {"image form background",
         [&](TClListBox* L) {
             auto* imageForm = new TClImageForm(Form);
             const std::unique_ptr<TBitmap> tile = TwoColourTile();
             imageForm->SetBackground(tile.get());
             imageForm->SetBackgroundType(bgtTileBitmap);
             L->SetImageForm(imageForm);
             rows(L, 3);
         }},
        {"owner-drawn rows of their own heights",
         [&](TClListBox* L) {
             L->SetOnMeasureItem([](TWinControl*, int Index, int& Height) { Height = 14 + Index % 3 * 4; });
             L->SetOnDrawItem([L](TWinControl*, int Index, const TRect& R, TOwnerDrawState) {
                 L->GetCanvas()->TextOut(R.Left, R.Top, "row " + std::to_string(Index));
             });
             L->SetStyle(lbOwnerDrawVariable);
             rows(L, 9);
         }},
        {"columns",
         [&](TClListBox* L) {
             L->SetColumns(3);
             rows(L, 25);
         }},
        {"line hint pending",
         [&](TClListBox* L) {
             L->SetShowLineHint(true);
             rows(L, 4, u"a row far wider than the box that holds it");
             L->Perform(WM_MOUSEMOVE, 0, MAKELPARAM(20, 5));
         }},
        {"zero size",
         [&](TClListBox* L) {
             rows(L, 3);
             L->SetBounds(10, 10, 0, 0);
         }},
    };
    for (const TState& state : states) {
        SCOPED_TRACE(state.Name);
        TearDown();
        SetUp();
        ShowAway();
        state.Set(Control);
        Pump();
        EXPECT_TRUE(ControlTest::PaintKeepsParts(Control, Control->GetParts()));
        const ClStandardTest::TListBoxSnapshot before = ClStandardTest::Snapshot(Control);
        EXPECT_TRUE(ControlTest::PaintIsReadOnly(
            Control, [&] { return ClStandardTest::Changes(before, ClStandardTest::Snapshot(Control)); }));
        TRect left;
        EXPECT_FALSE(Windows::GetUpdateRect(Control->GetHandle(), &left, false)) << "the paint invalidated";
    }
}

// A setter draws nothing inside its call, the loop shows what it changed, and a setter or row change
// that a paint reaches is reported, naming the box.
TEST_F(ClListBoxPaint, SettersOnlyScheduleAndAreReportedInsideAPaint) {
    for (int i = 0; i < 3; ++i)
        Control->GetItems()->Add(u"row");
    auto* painting = Add<ControlTest::TChangeInPaint>(180, 10, 40, 40);
    ShowAway();
    Control->SetItemIndex(1);
    Pump();
    struct TCase {
        const char* Call;
        std::function<void()> Change;
    };
    const TCase cases[] = {
        {"SetSelectedColor", [this] { Control->SetSelectedColor(clRed); }},
        {"SetSelectedFontColor", [this] { Control->SetSelectedFontColor(clYellow); }},
        {"SetInvertSelection", [this] { Control->SetInvertSelection(true); }},
        {"SetShowCheckBox", [this] { Control->SetShowCheckBox(true); }},
        {"SetState", [this] { Control->SetState(0, cbChecked); }},
        {"SetAllowGrayed",
         [this] {
             Control->SetAllowGrayed(true);
             Control->SetState(2, cbGrayed);
         }},
        // The window's bar comes with the frame the loop draws.
        {"rows past the height show the vertical bar",
         [this] {
             for (int i = 0; i < 8; ++i)
                 Control->GetItems()->Add(u"row");
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Call);
        EXPECT_TRUE(ControlTest::DrawnByTheLoopOnly(Control, c.Change));
    }
    EXPECT_EQ(ControlTest::ScrollBarsShown(Control), "V");
    if constexpr (!Paintcheck::Enabled) GTEST_SKIP() << "a Release build has no paint check";
    const TCase inPaint[] = {
        {"SetSelectedColor", [this] { Control->SetSelectedColor(clLime); }},
        {"SetAllowGrayed", [this] { Control->SetAllowGrayed(false); }},
        {"SetImageIndex", [this] { Control->SetImageIndex(0, 1); }},
        {"RowInserted", [this] { Control->GetItems()->Insert(0, u"new"); }},
        {"SetShowLineHint", [this] { Control->SetShowLineHint(true); }},
    };
    for (const TCase& c : inPaint)
        EXPECT_TRUE(ControlTest::Reported(ControlTest::ReportsOfChangeInPaint(painting, c.Change),
                                          std::string(c.Call) + " of TClListBox"));
}

// Both list boxes' flat bars follow a dragged thumb through the frame's one route, named as the box's
// own change when a paint reaches it.
TEST_F(ClListBoxPaint, AThumbDraggedInsideAPaintRedrawsTheFrameAsTheBoxs) {
    if constexpr (!Paintcheck::Enabled) GTEST_SKIP() << "a Release build has no paint check";
    auto* painting = Add<ControlTest::TChangeInPaint>(180, 10, 40, 40);
    auto* advanced = Add<TClAdvancedListBox>(10, 110, 100, 40);
    const std::pair<TWinControl*, const char*> boxes[] = {{Control, "TClListBox"},
                                                          {advanced, "TClAdvancedListBox"}};
    Control->SetFlat(true);
    advanced->SetFlat(true);
    ShowAway();
    for (const auto& [box, name] : boxes) {
        SCOPED_TRACE(name);
        const std::vector<std::string> reports = ControlTest::ReportsOfChangeInPaint(
            painting, [box = box] { box->Perform(WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 0), 0); });
        EXPECT_TRUE(ControlTest::Reported(reports, std::string("TrackedBorderChanged of ") + name));
        box->Perform(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 0), 0);
    }
}

// The frame of the box as its window shows it: the window's pixels with the client area blanked.
GuiTest::TPixels FrameOf(TCustomClListBox* L) {
    GuiTest::TPixels shown = ControlTest::Window(L);
    const Clvclutils::TFrameRects r = Clvclutils::FrameRects(L->GetHandle());
    for (int y = std::max(r.Client.Top, 0); y < std::min(r.Client.Bottom, shown.Height); ++y)
        for (int x = std::max(r.Client.Left, 0); x < std::min(r.Client.Right, shown.Width); ++x)
            shown.Data[size_t(y) * size_t(shown.Width) + size_t(x)] = 0;
    return shown;
}

// The flat border is active while the box itself has the focus or the mouse is over it: the frame shows
// the active kind then, and the inactive kind otherwise. The bars are drawn flat while the border is
// inactive, and while it is active only with FlatFocusedScrollBars; a change of that option while the
// border is active, also by the mouse alone, schedules the frame (drawing nothing inside the call), and
// the loop repaints it.
TEST_F(ClListBoxPaint, TheFlatBorderFollowsTheBoxsOwnFocusAndMouse) {
    enum TActivity { Inactive, Focused, MouseOver };
    const char* const names[] = {"inactive", "focused", "under the mouse"};
    auto make = [&](TActivity A, bool FlatFocusedBars) {
        TearDown();
        SetUp();
        Control->SetBorderStyle(bsSingle);
        Control->SetFlat(true);
        Control->SetActiveBorderType(fbtSunken);
        Control->SetInactiveBorderType(fbtFlat);
        Control->SetFlatFocusedScrollBars(FlatFocusedBars);
        for (int i = 0; i < 30; ++i)
            Control->GetItems()->Add(u"row");
        ShowAway();
        if (A == Focused) Control->SetFocus();
        if (A == MouseOver) Control->Perform(CM_MOUSEENTER, 0, 0);
        Pump();
    };
    GuiTest::TPixels frames[3];
    for (int a = Inactive; a <= MouseOver; ++a)
        for (bool flatFocusedBars : {false, true}) {
            SCOPED_TRACE(std::string(names[a]) + (flatFocusedBars ? ", flat focused bars" : ""));
            make(TActivity(a), flatFocusedBars);
            ASSERT_EQ(Control->IsActive(), a != Inactive);
            ASSERT_EQ(Control->Focused(), a == Focused);
            const TClFlatBorderLook look =
                Clflatborder::LookOf(Control, Control->GetOptions().Border, Control->IsActive());
            EXPECT_EQ(look.Bars, a == Inactive || flatFocusedBars);
            frames[a] = FrameOf(Control);
        }
    EXPECT_TRUE(frames[Focused] == frames[MouseOver]);
    EXPECT_FALSE(frames[Focused] == frames[Inactive]) << "the frame shows the active kind while inactive";
    // The option changed while the border is active.
    for (int a : {Focused, MouseOver})
        for (bool flatFocusedBars : {false, true}) {
            SCOPED_TRACE(std::string(names[a]) + (flatFocusedBars ? ", option set" : ", option cleared"));
            make(TActivity(a), !flatFocusedBars);
            EXPECT_TRUE(ControlTest::SchedulesFrame(
                Control, [&] { Control->SetFlatFocusedScrollBars(flatFocusedBars); }));
        }
}

// The tiled picture is anchored to the client area, not to the rows: however the rows scroll (the bar,
// the wheel, the program), after the loop the tiles start at the client area's origin again.
TEST_F(ClListBoxPaint, TheTiledPictureStaysAnchoredWhenTheRowsScroll) {
    const std::unique_ptr<TBitmap> tile = TwoColourTile();
    Control->SetBackground(tile.get());
    Control->SetUseBackground(true);
    for (int i = 0; i < 40; ++i)
        Control->GetItems()->Add(u"");
    ShowAway();
    const int h = Control->GetItemHeight();
    auto anchored = [&] {
        const GuiTest::TPixels shown = ControlTest::Client(Control);
        const int rows = shown.Height / h * h;
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < shown.Width; ++x) {
                const uint32_t tileColour = (x % 4 + y % 4) % 3 == 0 ? 0x336699 : 0xCC9933;
                if (shown.At(x, y) != tileColour)
                    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ")";
            }
        return ::testing::AssertionSuccess();
    };
    ASSERT_TRUE(anchored());
    struct TScroll {
        const char* How;
        std::function<void()> Do;
    } scrolls[] = {
        {"a line", [&] { Control->Perform(WM_VSCROLL, SB_LINEDOWN, 0); }},
        {"a page", [&] { Control->Perform(WM_VSCROLL, SB_PAGEDOWN, 0); }},
        {"the thumb", [&] { Control->Perform(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 2), 0); }},
        {"the wheel",
         [&] { Control->Perform(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<uint16_t>(-120)), 0); }},
        {"the program", [&] { Control->SetTopIndex(1); }},
    };
    for (const TScroll& scroll : scrolls) {
        SCOPED_TRACE(scroll.How);
        const int32_t top = Control->GetTopIndex();
        scroll.Do();
        EXPECT_NE(Control->GetTopIndex(), top);
        EXPECT_TRUE(anchored());
    }
}

} // namespace
} // namespace cllistbox_paint_test
