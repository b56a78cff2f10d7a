// Cell styles and cell controls: the progress bar's range and percentage (an empty or reversed range
// shows 0 % and an empty bar, a range as wide as 32 bits counts) and its pixels with the percentage
// readable over the fill, the check box's steps on clicks through the view, the push button down while
// pressed or sticky, disabled controls that take no part in the mouse, a hidden control's cell painted
// again, the style's ownership of its control and which of its changes repaint, copying controls, the
// button unit's shared pattern, a handler that deletes the item under the mouse, and a column sized to
// a control; the check box placed and the progress bar's texts measured by the view's layout step (the
// paint only draws from it), the controls' setters drawing nothing at once, and a change a cell control
// makes while the view paints reported naming the control.
#include "cltree_control_fixture.h"

#include "controls/foundation/clvclutils.h"
#include "controls/standard/clpopbtn.h"
#include "platform/rtl/winbase.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace cltree_cellctl_test {

using namespace ClTreeTest;
using ControlTest::Rgb;

namespace {

// A tree with three columns (the main one 100 pixels wide, then two of 80) and three items; the first
// item uses styles, with a control in each of the two other columns as a test puts it there.
class ClTreeCells : public ControlTest::ControlOnFormTest<TClTree> {
protected:
    ClTreeCells() : ControlOnFormTest(Types::Bounds(10, 10, 320, 120), Types::Bounds(40, 40, 400, 200)) {}
    void SetUp() override {
        ControlOnFormTest::SetUp();
        Tree = Control;
        Tree->SetBorderStyle(bsNone);
        Tree->SetHideHorzScrollBar(true);
        Tree->SetHideVertScrollBar(true);
        TClHeaderSections* sections = Tree->GetHeaderSections();
        for (int width : {100, 80, 80})
            sections->AddSection()->SetWidth(width);
        Tree->SetAutoResizeColumns(false);
        Tree->SetShowColumns(true);
        Made = Fill(Tree, 3, 0);
        Made[0]->SetUseStyles(true);
        for (int i = 0; i < 2; ++i) {
            TClCellStyle* style = Made[0]->AddStyle();
            style->SetOwnerColors(false);
        }
        Show();
    }
    // Puts Control into column Column (1 or 2) of the first item.
    template <typename T> T* Put(int Column, T* Control) {
        Made[0]->GetStyles(Column - 1)->SetControl(Control);
        Pump();
        return Control;
    }
    HWND View() { return Tree->GetView()->GetHandle(); }
    // The rectangle the view paints Control in (its cell less its border width), as laid out.
    TRect PaintedIn(TClCellControl* Control) {
        for (const TClRowLayout& row : Tree->GetView()->GetLayout().Rows)
            for (const TClColumnCell& cell : row.Columns)
                if (cell.Control == Control) {
                    TRect r = cell.Cell;
                    Types::InflateRect(r, -Control->GetBorderWidth(), -Control->GetBorderWidth());
                    return r;
                }
        ADD_FAILURE() << "the control is in no cell of the layout";
        return TRect{};
    }
    bool ViewInvalid() {
        TRect r;
        return Windows::GetUpdateRect(View(), &r, false);
    }
    void Post(UINT Msg, int X, int Y, WPARAM Keys = 0) {
        GuiTest::PostMouse(View(), Msg, X, Y, Keys);
        Pump();
    }
    void Click(int X, int Y) {
        Post(WM_LBUTTONDOWN, X, Y, MK_LBUTTON);
        Post(WM_LBUTTONUP, X, Y);
    }
    // The middle of the first row's cell in Column.
    TPoint CellMiddle(int Column) {
        TClHeaderSection* section = Tree->GetHeaderSections()->GetSection(Column);
        TRect row = Tree->GetView()->GetItemRect(0);
        return TPoint{(section->GetLeft() + section->GetRight()) / 2, (row.Top + row.Bottom) / 2};
    }

    TClTree* Tree = nullptr;
    std::vector<TClTreeItem*> Made;
};

// A check box that notes when it goes.
class TNotedCheckBox : public TClCellCheckBox {
public:
    TNotedCheckBox(bool& Gone) : TClCellCheckBox(nullptr), FGone(Gone) {}
    ~TNotedCheckBox() override { FGone = true; }

private:
    bool& FGone;
};

// A cell control that makes a change while it paints, once (as a program's subclass might).
template <typename TBase> class TChangingInPaint : public TBase {
public:
    TChangingInPaint() : TBase(nullptr) {}
    std::function<void()> InPaint;
    void Paint(TCanvas* Canvas, const TRect& Rect) override {
        if (auto run = std::move(InPaint)) {
            InPaint = nullptr;
            run();
        }
        TBase::Paint(Canvas, Rect);
    }
};

std::string StateName(TCheckBoxState State) {
    return State == cbChecked ? "checked" : State == cbGrayed ? "grayed" : "unchecked";
}

} // namespace

// The range, the stored value and the percentage: Value is kept inside MinValue..MaxValue, and an
// empty or reversed range (MaxValue not above MinValue) shows 0 % and no bar instead of dividing by
// zero.
TEST(ClCellProgressBar, RangeValueAndPercentage) {
    struct TCase {
        int32_t Min, Max, Value;
        int32_t Stored, Percent, Filled; // Filled: of a bar 100 pixels long
    };
    const TCase cases[] = {
        {0, 100, 0, 0, 0, 0},
        {0, 100, 40, 40, 40, 40},
        {50, 150, 100, 100, 50, 50},
        {50, 150, 200, 150, 100, 100},
        {50, 150, -5, 50, 0, 0},
        {0, 300, 100, 100, 33, 33},
        {20, 20, 20, 20, 0, 0},
        {80, 20, 50, 80, 0, 0},
        // Ranges wider than 32 bits can count.
        {-2000000000, 2000000000, 0, 0, 50, 50},
        {-2000000000, 2000000000, 1000000000, 1000000000, 75, 75},
        {-2000000000, 2000000000, -1999999999, -1999999999, 0, 0},
        {INT32_MIN, INT32_MAX, INT32_MAX, INT32_MAX, 100, 100},
        {0, INT32_MAX, INT32_MAX / 3, INT32_MAX / 3, 33, 33},
    };
    for (const TCase& c : cases) {
        TClCellProgressBar bar(nullptr);
        bar.SetMinValue(c.Min);
        bar.SetMaxValue(c.Max);
        bar.SetValue(c.Value);
        EXPECT_EQ(bar.GetValue(), c.Stored) << c.Min << ".." << c.Max << " " << c.Value;
        EXPECT_EQ(bar.Percent(), c.Percent) << c.Min << ".." << c.Max << " " << c.Value;
        EXPECT_EQ(bar.FilledLength(100), c.Filled) << c.Min << ".." << c.Max << " " << c.Value;
    }
}

// A bar from 50 to 150 at 100 paints a frame, the left half of its inside in the bar colour and "50%"
// centred over the cell, in the highlight's text colour where it crosses the fill and in the font's
// elsewhere, as drawn here from the description; an empty range paints the frame with
// nothing filled; a text at the left takes the width of "100%" and two pixels more from the bar.
TEST(ClCellProgressBar, PaintsHalfABarWithItsPercentage) {
    constexpr int W = 100, H = 17;
    auto pixels = [](const std::function<void(TCanvas*)>& Draw) {
        TBitmap picture;
        picture.SetPixelFormat(pf24bit);
        picture.SetSize(W, H);
        TCanvas* c = picture.GetCanvas();
        c->GetBrush()->SetColor(clWhite);
        c->FillRect(TRect{0, 0, W, H});
        Draw(c);
        std::vector<uint32_t> out;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                out.push_back(Rgb(c->GetPixel(x, y)) & 0xFFFFFF);
        return out;
    };
    // The frame over [BarLeft, W), filled up to BarLeft + Filled, and Text drawn in Place: in the font's
    // colour, and where it crosses the filled part in the highlight's text colour.
    auto expected = [&](int BarLeft, int Filled, const WideString& Text, const TRect& Place,
                        uint32_t Format) {
        return pixels([&](TCanvas* c) {
            c->GetBrush()->SetColor(clWindow);
            c->GetPen()->SetColor(clWindowText);
            c->Rectangle(TRect{BarLeft, 0, W, H});
            c->GetBrush()->SetColor(clHighlight);
            const TRect fill{BarLeft + 1, 1, BarLeft + Filled, H - 1};
            if (Filled > 1) c->FillRect(fill);
            TFont font;
            font.SetColor(clBtnText);
            c->SetFont(&font);
            c->GetBrush()->SetStyle(bsClear);
            TRect r = Place;
            Clvclutils::DrawTextW(c->GetHandle(), Text.c_str(), static_cast<int>(Text.size()), r, Format);
            if (Filled <= 1) return;
            const int saved = Windows::SaveDC(c->GetHandle());
            Windows::IntersectClipRect(c->GetHandle(), fill.Left, fill.Top, fill.Right, fill.Bottom);
            c->GetFont()->SetColor(clHighlightText);
            r = Place;
            Clvclutils::DrawTextW(c->GetHandle(), Text.c_str(), static_cast<int>(Text.size()), r, Format);
            Windows::RestoreDC(c->GetHandle(), saved);
        });
    };
    const uint32_t centred = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;

    TClCellProgressBar bar(nullptr);
    bar.SetMinValue(50);
    bar.SetMaxValue(150);
    bar.SetValue(100);
    // As the view does it: the control is laid out for its cell, then paints inside it.
    auto paint = [&bar](TCanvas* C) {
        bar.LayOut(TRect{0, 0, W, H});
        bar.Paint(C, TRect{0, 0, W, H});
    };
    std::vector<uint32_t> shown = pixels(paint);
    EXPECT_EQ(shown, expected(0, 50, u"50%", TRect{0, 0, W, H}, centred));
    auto at = [&](int X, int Y) { return shown[static_cast<size_t>(Y * W + X)]; };
    EXPECT_EQ(at(0, 8), Rgb(clWindowText));
    // Above the text.
    EXPECT_EQ(at(10, 1), Rgb(clHighlight));
    EXPECT_EQ(at(49, 1), Rgb(clHighlight));
    EXPECT_EQ(at(50, 1), Rgb(clWindow));
    EXPECT_EQ(at(98, 1), Rgb(clWindow));
    EXPECT_EQ(at(99, 1), Rgb(clWindowText));
    // "50%" crosses the edge of the fill: it reads on both sides.
    int onFill = 0, onFace = 0;
    for (int y = 1; y < H - 1; ++y)
        for (int x = 1; x < W - 1; ++x) {
            if (x < 50 && at(x, y) == Rgb(clHighlightText)) ++onFill;
            if (x >= 50 && at(x, y) == Rgb(clBtnText)) ++onFace;
        }
    EXPECT_GT(onFill, 0);
    EXPECT_GT(onFace, 0);

    bar.SetMaxValue(50);
    shown = pixels(paint);
    EXPECT_EQ(shown, expected(0, 0, u"0%", TRect{0, 0, W, H}, centred));

    bar.SetMaxValue(150);
    bar.SetTextAlignment(taLeftJustify);
    TBitmap measure;
    measure.SetSize(1, 1);
    TFont font;
    measure.GetCanvas()->SetFont(&font);
    TRect m{0, 0, 0, 0};
    Clvclutils::DrawTextW(measure.GetCanvas()->GetHandle(), u"100%", 4, m,
                          DT_SINGLELINE | DT_CALCRECT | DT_NOPREFIX);
    const int w = m.Width();
    ASSERT_GT(w, 0);
    shown = pixels(paint);
    int barWidth = W - (w + 2);
    EXPECT_EQ(shown, expected(w + 2, Windows::MulDiv(barWidth, 50, 100), u"50%", TRect{0, 0, w, H},
                              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX));
}

// In a cell too narrow for "100%", a percentage at the side is left out and the bar takes the cell: a
// full bar is filled inside its frame, whose lines stand at the cell's first and last pixel column.
TEST(ClCellProgressBar, ATextThatDoesNotFitIsLeftOut) {
    TClCellProgressBar bar(nullptr);
    bar.SetValue(100);
    bar.SetTextAlignment(taRightJustify);
    TBitmap picture;
    picture.SetPixelFormat(pf24bit);
    picture.SetSize(21, 17);
    TCanvas* c = picture.GetCanvas();
    c->GetBrush()->SetColor(clWhite);
    c->FillRect(TRect{0, 0, 21, 17});
    bar.LayOut(TRect{0, 0, 20, 17});
    bar.Paint(c, TRect{0, 0, 20, 17});
    for (int x = 1; x < 19; ++x)
        EXPECT_EQ(Rgb(c->GetPixel(x, 8)) & 0xFFFFFF, Rgb(clHighlight)) << x;
    EXPECT_EQ(Rgb(c->GetPixel(0, 8)) & 0xFFFFFF, Rgb(clWindowText));
    EXPECT_EQ(Rgb(c->GetPixel(19, 8)) & 0xFFFFFF, Rgb(clWindowText));
    EXPECT_EQ(Rgb(c->GetPixel(20, 8)) & 0xFFFFFF, Rgb(clWhite)) << "nothing outside the cell";
}

// Clicks on a check box in a cell step it on: unchecked, checked, unchecked; with AllowGrayed
// unchecked, grayed, checked, unchecked. Each click raises the control's OnClick; the row is not
// selected by the click. State := cbGrayed is ignored while AllowGrayed is off, and turning
// AllowGrayed off unchecks a grayed box.
TEST_F(ClTreeCells, CheckBoxClicksStepThroughTheStates) {
    auto* box = Put(1, new TClCellCheckBox(nullptr));
    int clicks = 0;
    box->SetOnClick([&](TObject* Sender) {
        EXPECT_EQ(Sender, box);
        ++clicks;
    });
    TPoint at = CellMiddle(1);
    std::vector<std::string> seen;
    for (int i = 0; i < 2; ++i) {
        Click(at.X, at.Y);
        seen.push_back(StateName(box->GetState()));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"checked", "unchecked"}));
    EXPECT_EQ(clicks, 2);
    EXPECT_FALSE(Made[0]->GetSelected());

    box->SetState(cbGrayed);
    EXPECT_EQ(box->GetState(), cbUnchecked);
    box->SetAllowGrayed(true);
    seen.clear();
    for (int i = 0; i < 3; ++i) {
        Click(at.X, at.Y);
        seen.push_back(StateName(box->GetState()));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"grayed", "checked", "unchecked"}));
    box->SetState(cbGrayed);
    box->SetAllowGrayed(false);
    EXPECT_EQ(box->GetState(), cbUnchecked);
}

// A button is down while it is pressed; a StickyDown button stays down after its click and comes up
// with the next one. A press released outside the control brings a plain button up all the same, and
// only a release on the pressed control makes a click.
TEST_F(ClTreeCells, ButtonDownWhilePressedOrSticky) {
    auto* button = Put(2, new TClCellButton(nullptr));
    button->SetCaption(u"Go");
    std::vector<std::string> log;
    button->SetOnMouseDown([&](TObject*, TMouseButton, TShiftState, int X, int Y) {
        log.push_back("down " + std::to_string(X) + "," + std::to_string(Y));
    });
    button->SetOnMouseUp([&](TObject*, TMouseButton, TShiftState, int X, int Y) {
        log.push_back("up " + std::to_string(X) + "," + std::to_string(Y));
    });
    button->SetOnClick([&](TObject*) { log.push_back("click"); });
    TPoint at = CellMiddle(2);
    TRect row = Tree->GetView()->GetItemRect(0);
    int left = Tree->GetHeaderSections()->GetSection(2)->GetLeft();

    Post(WM_LBUTTONDOWN, at.X, at.Y, MK_LBUTTON);
    EXPECT_TRUE(button->GetDown());
    Post(WM_LBUTTONUP, at.X, at.Y);
    EXPECT_FALSE(button->GetDown());
    std::string x = std::to_string(at.X - left), y = std::to_string(at.Y - row.Top);
    EXPECT_EQ(log, (std::vector<std::string>{"down " + x + "," + y, "up " + x + "," + y, "click"}));

    log.clear();
    Post(WM_LBUTTONDOWN, at.X, at.Y, MK_LBUTTON);
    Post(WM_LBUTTONUP, 20, at.Y);
    EXPECT_FALSE(button->GetDown());
    EXPECT_EQ(log, (std::vector<std::string>{"down " + x + "," + y, "up -1,-1"}));

    button->SetStickyDown(true);
    Click(at.X, at.Y);
    EXPECT_TRUE(button->GetDown());
    Click(at.X, at.Y);
    EXPECT_FALSE(button->GetDown());
    Click(at.X, at.Y);
    EXPECT_TRUE(button->GetDown());
}

// In a selected row the percentage still reads over the bar: over the bar's face in the font's colour
// (the row's selection colours lie under the bar, not under the text), over the fill in the highlight's
// text colour.
TEST_F(ClTreeCells, ThePercentageOfASelectedRowReadsOverTheBar) {
    auto* bar = Put(2, new TClCellProgressBar(nullptr));
    bar->SetValue(50);
    Tree->SetRowSelect(true);
    Tree->SetFocused(Made[0]);
    Tree->SetFocus();
    Pump();
    ASSERT_TRUE(Made[0]->GetSelected());
    const TRect cell = PaintedIn(bar);
    const GuiTest::TPixels shown = GuiTest::ReadWindowArea(View(), cell);
    const int fillEnd = bar->FilledLength(cell.Width() + 1);
    int onFill = 0, onFace = 0;
    for (int y = 1; y < shown.Height - 1; ++y)
        for (int x = 1; x < shown.Width - 1; ++x) {
            if (x < fillEnd && shown.At(x, y) == Rgb(clHighlightText)) ++onFill;
            if (x >= fillEnd && shown.At(x, y) == Rgb(clBtnText)) ++onFace;
        }
    EXPECT_GT(onFill, 0);
    EXPECT_GT(onFace, 0);
}

// A disabled control takes no part in the mouse: a click on a disabled check box leaves its state, on a
// disabled sticky button leaves it up, and neither raises an event of its own; the press goes to the cell
// as if it held no control (it focuses the row). Enabled again, each reacts.
TEST_F(ClTreeCells, DisabledControlsDoNotReact) {
    struct TCase {
        const char* Name;
        std::function<TClCellControl*()> Make;
        // What the control shows: its state, or whether it is down.
        std::function<std::string(TClCellControl*)> Shows;
        std::string Clicked;
    };
    const TCase cases[] = {
        {"a check box", [] { return new TClCellCheckBox(nullptr); },
         [](TClCellControl* C) { return StateName(static_cast<TClCellCheckBox*>(C)->GetState()); },
         "checked"},
        {"a sticky button",
         [] {
             auto* button = new TClCellButton(nullptr);
             button->SetStickyDown(true);
             return button;
         },
         [](TClCellControl* C) {
             return std::string(static_cast<TClCellButton*>(C)->GetDown() ? "down" : "up");
         },
         "down"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TClCellControl* control = Put(1, c.Make());
        const std::string before = c.Shows(control);
        std::vector<std::string> events;
        control->SetOnClick([&](TObject*) { events.push_back("click"); });
        control->SetOnMouseDown(
            [&](TObject*, TMouseButton, TShiftState, int, int) { events.push_back("down"); });
        control->SetOnMouseUp([&](TObject*, TMouseButton, TShiftState, int, int) { events.push_back("up"); });
        control->SetEnabled(false);
        Tree->SetFocused(Made[1]);
        Pump();
        TPoint at = CellMiddle(1);
        Post(WM_LBUTTONDOWN, at.X, at.Y, MK_LBUTTON);
        EXPECT_EQ(c.Shows(control), before) << "while pressed";
        Post(WM_LBUTTONUP, at.X, at.Y);
        EXPECT_EQ(c.Shows(control), before);
        EXPECT_TRUE(events.empty());
        EXPECT_EQ(Tree->GetFocused(), Made[0]) << "the press went to the row";

        control->SetEnabled(true);
        Pump();
        Click(at.X, at.Y);
        EXPECT_EQ(c.Shows(control), c.Clicked);
        EXPECT_EQ(events, (std::vector<std::string>{"down", "up", "click"}));
    }
}

// A hidden control leaves its cell: the cell is painted again without it.
TEST_F(ClTreeCells, AHiddenControlLeavesItsCell) {
    auto* bar = Put(2, new TClCellProgressBar(nullptr));
    bar->SetValue(100);
    Pump();
    const TPoint at = CellMiddle(2);
    const TRect probe = Types::Bounds(PaintedIn(bar).Left + 3, at.Y - 5, 1, 1);
    ASSERT_EQ(GuiTest::ReadWindowArea(View(), probe).At(0, 0), Rgb(clHighlight)) << "the filled bar";
    bar->SetVisible(false);
    Pump();
    EXPECT_EQ(GuiTest::ReadWindowArea(View(), probe).At(0, 0), Rgb(Tree->GetBkColor()));
}

// A handler of the control's press that deletes the item under the mouse leaves the view without the
// control and without a crash.
TEST_F(ClTreeCells, AHandlerThatDeletesTheItemUnderTheControl) {
    auto* box = Put(1, new TClCellCheckBox(nullptr));
    box->SetOnMouseDown(
        [this](TObject*, TMouseButton, TShiftState, int, int) { Tree->GetItems()->Delete(Made[0]); });
    TPoint at = CellMiddle(1);
    Click(at.X, at.Y);
    EXPECT_EQ(Tree->GetItems()->GetCount(), 2);
    EXPECT_EQ(Tree->GetView()->GetCapturedControl(), nullptr);
}

// A style owns its control: setting another frees the old one and repaints the item; a control freed
// by the program leaves its style. A style's change repaints only when it shows in the cell: the text
// colour of a picture cell is stored without a repaint.
TEST_F(ClTreeCells, TheStyleOwnsItsControlAndRepaintsWhatShows) {
    TClCellStyle* style = Made[0]->GetStyles(0);
    bool gone = false;
    style->SetControl(new TNotedCheckBox(gone));
    int painted = 0;
    Tree->SetOnItemPostDraw([&](TObject*, TCanvas*, TClTreeItem* Item, const TRect&, bool&) {
        if (Item == Made[0]) ++painted;
    });
    // Whether Change repaints the first row.
    auto repaints = [&](const std::function<void()>& Change) {
        Pump();
        painted = 0;
        Change();
        Pump();
        return painted > 0;
    };
    auto* bar = new TClCellProgressBar(nullptr);
    EXPECT_TRUE(repaints([&] { style->SetControl(bar); }));
    EXPECT_TRUE(gone);
    EXPECT_EQ(bar->GetOwner(), style);
    EXPECT_TRUE(repaints([&] { bar->SetValue(30); }));

    EXPECT_TRUE(repaints([&] { style->SetStyle(ElhsPictureOnly); }));
    EXPECT_FALSE(repaints([&] { style->SetTextColor(clRed); }));
    EXPECT_EQ(style->GetTextColor(), clRed);
    EXPECT_FALSE(repaints([&] { style->SetCellType(sftNumber); }));
    EXPECT_TRUE(repaints([&] { style->SetCellBkColor(clBlue); }));
    // Hiding the control repaints its cell, which shows it no more.
    EXPECT_TRUE(repaints([&] { bar->SetVisible(false); }));
    EXPECT_FALSE(repaints([&] { bar->SetValue(60); })) << "a hidden control asks for no repaint";
    Tree->SetOnItemPostDraw(nullptr);

    delete bar;
    EXPECT_EQ(style->GetControl(), nullptr);
}

// Copying: a check box takes another's state, a progress bar another's range and colours, a button
// another's stickiness and state; a control of another class cannot be copied.
TEST(ClCellControls, CopyingControls) {
    TClCellProgressBar from(nullptr), to(nullptr);
    from.SetMaxValue(200);
    from.SetValue(150);
    from.SetBarColor(clRed);
    from.SetTextAlignment(taLeftJustify);
    to.Assign(&from);
    EXPECT_EQ(to.GetMaxValue(), 200);
    EXPECT_EQ(to.GetValue(), 150);
    EXPECT_EQ(to.GetBarColor(), clRed);
    EXPECT_EQ(to.GetTextAlignment(), taLeftJustify);

    TClCellButton button(nullptr), copy(nullptr);
    button.SetStickyDown(true);
    button.SetDown(true);
    copy.Assign(&button);
    EXPECT_TRUE(copy.GetStickyDown());
    EXPECT_TRUE(copy.GetDown());

    TClCellCheckBox box(nullptr), twin(nullptr);
    box.SetAllowGrayed(true);
    box.SetState(cbGrayed);
    twin.Assign(&box);
    EXPECT_EQ(twin.GetState(), cbGrayed);
    EXPECT_THROW(to.Assign(&button), EAbstractError);
    EXPECT_THROW(box.Assign(&to), EAbstractError);
}

// The cell buttons count themselves among the users of the button unit's shared pattern; the last one
// to go frees it.
TEST(ClCellControls, ButtonsShareTheBrushPattern) {
    const int32_t before = Clpopbtn::ButtonCount();
    auto first = std::make_unique<TClCellButton>(nullptr);
    auto second = std::make_unique<TClCellButton>(nullptr);
    EXPECT_EQ(Clpopbtn::ButtonCount(), before + 2);
    TBitmap* pattern = Clpopbtn::CreateBrushPattern();
    ASSERT_NE(pattern, nullptr);
    EXPECT_EQ(Clpopbtn::CreateBrushPattern(), pattern);
    EXPECT_EQ(pattern->GetWidth(), 8);
    EXPECT_EQ(Rgb(pattern->GetCanvas()->GetPixel(0, 0)) & 0xFFFFFF, Rgb(clBtnFace));
    EXPECT_EQ(Rgb(pattern->GetCanvas()->GetPixel(1, 0)) & 0xFFFFFF, Rgb(clBtnHighlight));
    first.reset();
    if (before == 0) {
        EXPECT_EQ(Clpopbtn::Pattern(), pattern);
    }
    second.reset();
    EXPECT_EQ(Clpopbtn::ButtonCount(), before);
    if (before == 0) {
        EXPECT_EQ(Clpopbtn::Pattern(), nullptr);
    }
}

// A column with a control in one of its cells is sized to its own width by that cell.
TEST_F(ClTreeCells, AColumnKeepsItsWidthForAControl) {
    Put(2, new TClCellProgressBar(nullptr));
    TPoint size;
    Tree->MeasureCell(Made[0], 2, size);
    EXPECT_EQ(size.X, 80);
    EXPECT_EQ(size.Y, Tree->GetLineHeight());
}

// The view lays the check box out with its cell: the box (15 pixels, the system's frame control) stands
// 2 pixels inside the left edge for a caption on the right, inside the right edge for one on the left,
// in the middle for a centred one (right-aligned text swaps the sides), centred vertically in the cell
// taken one pixel larger; the paint draws it there and changes none of the control's parts.
TEST_F(ClTreeCells, TheCheckBoxIsPlacedByTheLayoutAndPaintedThere) {
    auto* box = Put(1, new TClCellCheckBox(nullptr));
    box->SetCaption(u"On");
    box->SetBorderWidth(1);
    enum TSide { Left, Middle, Right };
    struct TCase {
        const char* Name;
        TAlignment Alignment;
        bool RightAlignedText;
        TCheckBoxState State;
        TSide Side;
    };
    const TCase cases[] = {
        {"caption right", taRightJustify, false, cbUnchecked, Left},
        {"caption left", taLeftJustify, false, cbChecked, Right},
        {"centred", taCenter, false, cbUnchecked, Middle},
        {"caption right, right-aligned text", taRightJustify, true, cbChecked, Right},
        {"caption left, right-aligned text", taLeftJustify, true, cbUnchecked, Left},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        box->SetAlignment(c.Alignment);
        box->SetState(c.State);
        Tree->SetRightAlignedText(c.RightAlignedText);
        Pump();
        const TClCellCheckBoxLayout& layout = box->GetBoxParts().Layout();
        ASSERT_EQ(layout.Look, cblFrame);
        const TRect cell = PaintedIn(box);
        const int32_t width = cell.Width() + 1, height = cell.Height() + 1;
        const int32_t left = c.Side == Left ? 2 : c.Side == Right ? width - 2 - 15 : width / 2 - 15 / 2;
        const TRect expected = Types::Bounds(cell.Left + left, cell.Top + height / 2 - 15 / 2, 15, 15);
        TRect placed = layout.Box;
        Types::OffsetRect(placed, cell.Left, cell.Top);
        EXPECT_EQ(placed, expected);

        // The view shows the system's box there.
        TBitmap drawn;
        drawn.SetPixelFormat(pf24bit);
        drawn.SetSize(15, 15);
        RECT r{0, 0, 15, 15};
        Windows::DrawFrameControl(drawn.GetCanvas()->GetHandle(), &r, DFC_BUTTON,
                                  DFCS_BUTTONCHECK | (c.State == cbChecked ? DFCS_CHECKED : 0u));
        EXPECT_TRUE(ControlTest::PixelsAre(GuiTest::ReadWindowArea(View(), expected), [&](int X, int Y) {
            return Rgb(drawn.GetCanvas()->GetPixel(X, Y)) & 0xFFFFFF;
        }));

        EXPECT_TRUE(ControlTest::PaintKeepsParts(Tree->GetView(), box->GetBoxParts()));
        EXPECT_TRUE(ControlTest::PaintKeepsParts(Tree->GetView(), box->GetParts()));
    }
}

// The view lays the progress bar out with its cell: the layout measures the bar's text (the percentage
// or the caption) and the room a text at one side takes (the width of "100%", or of the caption) in the
// bar's font, again when the font, the caption or the value changes; the paint places the bar after
// that room and changes none of the control's parts.
TEST_F(ClTreeCells, TheProgressBarIsMeasuredByTheLayoutAndPaintedFromIt) {
    auto* bar = Put(1, new TClCellProgressBar(nullptr));
    // A width measured here in the bar's font, as the layout should have measured it.
    auto widthOf = [bar](const WideString& Text) {
        TBitmap measure;
        measure.SetSize(1, 1);
        measure.GetCanvas()->SetFont(bar->GetFont());
        TRect m{0, 0, 0, 0};
        Clvclutils::DrawTextW(measure.GetCanvas()->GetHandle(), Text.c_str(), static_cast<int>(Text.size()),
                              m, DT_SINGLELINE | DT_CALCRECT | DT_NOPREFIX);
        return m.Width();
    };
    struct TCase {
        const char* Name;
        std::function<void()> Change;
        WideString Text, Side;
    };
    const TCase cases[] = {
        {"a centred percentage", [bar] { bar->SetValue(40); }, u"40%", u"100%"},
        {"the percentage at the left", [bar] { bar->SetTextAlignment(taLeftJustify); }, u"40%", u"100%"},
        {"a larger font", [bar] { bar->GetFont()->SetSize(14); }, u"40%", u"100%"},
        {"a caption at the right",
         [bar] {
             bar->SetTextAlignment(taRightJustify);
             bar->SetCaption(u"copy");
         },
         u"copy", u"copy"},
        {"a longer caption", [bar] { bar->SetCaption(u"copying"); }, u"copying", u"copying"},
        {"a value under the caption", [bar] { bar->SetValue(90); }, u"copying", u"copying"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Change();
        Pump();
        const TClCellProgressBarLayout& layout = bar->GetBarParts().Layout();
        EXPECT_EQ(layout.Text, c.Text);
        EXPECT_EQ(layout.TextWidth, widthOf(c.Text));
        EXPECT_EQ(layout.SideWidth, widthOf(c.Side));
        // The bar's frame stands beside the room its text at one side takes.
        const TRect cell = PaintedIn(bar);
        const int32_t y = (cell.Top + cell.Bottom) / 2;
        const TAlignment alignment = bar->GetTextAlignment();
        if (alignment != taCenter) {
            const int32_t frame = alignment == taLeftJustify ? cell.Left + layout.SideWidth + 2
                                                             : cell.Right - 1 - layout.SideWidth - 2;
            EXPECT_EQ(GuiTest::ReadWindowArea(View(), Types::Bounds(frame, y, 1, 1)).At(0, 0),
                      Rgb(clWindowText));
        }
        EXPECT_TRUE(ControlTest::PaintKeepsParts(Tree->GetView(), bar->GetBarParts()));
        EXPECT_TRUE(ControlTest::PaintKeepsParts(Tree->GetView(), bar->GetParts()));
    }
}

// A full bar in a column keeps its frame whole: the right frame line is drawn in the frame colour in the
// cell's last pixel column, the fill stops inside it, and the column divider after the cell (when
// shown) keeps its own colour.
TEST_F(ClTreeCells, AFullBarsRightFrameLineStandsBeforeTheDivider) {
    auto* bar = Put(1, new TClCellProgressBar(nullptr));
    bar->SetShowProgressText(false);
    bar->SetValue(100);
    Tree->SetVertDivLinesColor(clRed);
    for (const bool lines : {false, true}) {
        SCOPED_TRACE(lines ? "with dividers" : "without dividers");
        Tree->SetVerticalLines(lines);
        Pump();
        const TRect cell = PaintedIn(bar);
        TClHeaderSection* section = Tree->GetHeaderSections()->GetSection(1);
        EXPECT_EQ(cell.Right, section->GetRight() - (lines ? 1 : 0));
        const int32_t y = (cell.Top + cell.Bottom) / 2;
        const GuiTest::TPixels row =
            GuiTest::ReadWindowArea(View(), Types::Rect(cell.Left, y, cell.Right + 1, y + 1));
        const int32_t last = cell.Width() - 1;
        EXPECT_EQ(row.At(0, 0), Rgb(clWindowText)) << "the left frame line";
        for (int32_t x = 1; x < last; ++x)
            EXPECT_EQ(row.At(x, 0), Rgb(clHighlight)) << "the fill at " << x;
        EXPECT_EQ(row.At(last, 0), Rgb(clWindowText)) << "the right frame line";
        if (lines) {
            EXPECT_EQ(row.At(last + 1, 0), Rgb(clRed)) << "the divider";
        }
    }
}

// A setter of a cell control stores, asks for the cell to be painted and draws nothing inside the call;
// the loop paints it.
TEST_F(ClTreeCells, SettersDrawNothingAtOnce) {
    struct TCase {
        const char* Name;
        std::function<TClCellControl*()> Make;
        std::function<void(TClCellControl*)> Change;
        bool Shows;
    };
    auto box = [](TClCellControl* C) { return static_cast<TClCellCheckBox*>(C); };
    auto button = [](TClCellControl* C) { return static_cast<TClCellButton*>(C); };
    auto bar = [](TClCellControl* C) { return static_cast<TClCellProgressBar*>(C); };
    auto makeBox = [] { return new TClCellCheckBox(nullptr); };
    auto makeButton = [] { return new TClCellButton(nullptr); };
    auto makeBar = [] { return new TClCellProgressBar(nullptr); };
    const TCase cases[] = {
        {"a check box's state", makeBox, [&](TClCellControl* C) { box(C)->SetState(cbChecked); }, true},
        {"a check box's alignment", makeBox, [&](TClCellControl* C) { box(C)->SetAlignment(taLeftJustify); },
         true},
        {"a check box's caption", makeBox, [](TClCellControl* C) { C->SetCaption(u"Mark"); }, true},
        {"a check box's font", makeBox, [](TClCellControl* C) { C->GetFont()->SetColor(clRed); }, true},
        {"a button going down", makeButton, [&](TClCellControl* C) { button(C)->SetDown(true); }, true},
        {"a button's layout", makeButton, [&](TClCellControl* C) { button(C)->SetLayout(blGlyphTop); }, true},
        {"a button made sticky", makeButton, [&](TClCellControl* C) { button(C)->SetStickyDown(true); },
         false},
        {"a button disabled", makeButton, [](TClCellControl* C) { C->SetEnabled(false); }, true},
        {"a bar's value", makeBar, [&](TClCellControl* C) { bar(C)->SetValue(70); }, true},
        {"a bar's colour", makeBar, [&](TClCellControl* C) { bar(C)->SetBarColor(clRed); }, true},
        {"a bar's border", makeBar, [](TClCellControl* C) { C->SetBorderWidth(3); }, true},
        {"a check box hidden", makeBox, [](TClCellControl* C) { C->SetVisible(false); }, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TClCellControl* control = Put(1, c.Make());
        Pump();
        EXPECT_EQ(ControlTest::PixelsDrawnBy(Tree->GetView(), [&] { c.Change(control); }), 0);
        EXPECT_EQ(ViewInvalid(), c.Shows);
    }
}

// A change that a cell control makes while the view paints - a setter, an event it raises, its layout
// step - is reported naming the cell control, not only the view's invalidation it leads to.
TEST_F(ClTreeCells, AChangeInsideACellControlsPaintNamesTheControl) {
    if constexpr (!Paintcheck::Enabled) GTEST_SKIP() << "a Release build has no paint check";
    struct TCase {
        const char* Name;
        std::function<void()> Arrange;
        std::string Report;
    };
    const TCase cases[] = {
        {"a check box's state",
         [this] {
             auto* c = Put(1, new TChangingInPaint<TClCellCheckBox>);
             c->InPaint = [c] { c->SetState(cbChecked); };
         },
         "SetState of TClCellCheckBox while TClTreeView paints (WM_PAINT)"},
        {"a check box laid out in its paint",
         [this] {
             auto* c = Put(1, new TChangingInPaint<TClCellCheckBox>);
             c->InPaint = [c] { c->LayOut(TRect{0, 0, 40, 12}); };
         },
         "layout of TClCellCheckBox while TClTreeView paints (WM_PAINT)"},
        {"a button's caption",
         [this] {
             auto* c = Put(1, new TChangingInPaint<TClCellButton>);
             c->InPaint = [c] { c->SetCaption(u"Stop"); };
         },
         "SetCaption of TClCellButton while TClTreeView paints (WM_PAINT)"},
        {"a button's click",
         [this] {
             auto* c = Put(1, new TChangingInPaint<TClCellButton>);
             c->InPaint = [c] { c->TriggerClickEvent(); };
         },
         "OnClick of TClCellButton while TClTreeView paints (WM_PAINT)"},
        {"a bar's value",
         [this] {
             auto* c = Put(2, new TChangingInPaint<TClCellProgressBar>);
             c->InPaint = [c] { c->SetValue(60); };
         },
         "SetValue of TClCellProgressBar while TClTreeView paints (WM_PAINT)"},
        {"a bar laid out in its paint",
         [this] {
             auto* c = Put(2, new TChangingInPaint<TClCellProgressBar>);
             c->InPaint = [c] {
                 c->SetCaption(u"copy");
                 c->LayOut(TRect{0, 0, 60, 12});
             };
         },
         "layout of TClCellProgressBar while TClTreeView paints (WM_PAINT)"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Arrange();
        const std::vector<std::string> reports = ControlTest::ReportsDuring([this] {
            Tree->GetView()->Invalidate();
            Pump();
        });
        EXPECT_TRUE(ControlTest::Reported(reports, c.Report));
    }
}

} // namespace cltree_cellctl_test
