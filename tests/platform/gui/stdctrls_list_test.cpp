// List boxes and combo boxes: items kept in their windows, selection by mouse and keyboard, multiple
// selection, scrolling, owner drawing, and the combo's drop-down list with its events.
#include "stdctrls_testutil.h"

namespace stdctrls_list_test {

using namespace CtlTest;

namespace {

// An empty subclass that names the suite. The tests aim at a row by its height: in an unscrolled
// list the middle of row i is at i * h + h / 2, where h comes from GetItemHeight. Column lists and
// dropped combo lists use the same idea with a column width or a border added.
class ListTest : public CtlFormTest {};

// Rows are numbered from 0, so the text of an item names its index and a check on one confirms the
// other.
void Fill(TStrings* S, int N, const char* Prefix = "item ") {
    for (int i = 0; i < N; ++i)
        S->Add(Prefix + std::to_string(i));
}

TEST_F(ListTest, ItemsSortingAndItemIndex) {
    auto* l = Add<TListBox>(10, 10, 150, 120);
    TStrings* items = l->GetItems();
    items->Add("pear");
    items->Add("apple");
    items->Insert(0, "fig");
    EXPECT_EQ(items->GetCount(), 3);
    EXPECT_EQ(items->Get(0), "fig");
    // The search ignores case. The order here is fig, pear, apple, because "fig" was inserted in
    // front.
    EXPECT_EQ(items->IndexOf("APPLE"), 2);
    EXPECT_EQ(l->GetItemIndex(), -1);
    l->SetItemIndex(1);
    EXPECT_EQ(l->GetItemIndex(), 1);
    // Sorting recreates the window, which keeps the items.
    l->SetSorted(true);
    items->Add("banana");
    EXPECT_EQ(items->GetCommaText(), "apple,banana,fig,pear")
        << "the new window sorts the items it takes back";
    // The list is filled again from empty while it is already sorted, so this time each Add has to
    // find its place without a new window.
    items->Clear();
    items->Add("pear");
    items->Add("apple");
    items->Add("fig");
    EXPECT_EQ(items->GetCommaText(), "apple,fig,pear");
    // An index past the last row raises an exception and doesn't return an empty string.
    EXPECT_THROW(items->Get(7), EListError);
    items->Delete(0);
    EXPECT_EQ(items->GetCount(), 2);
}

TEST_F(ListTest, MouseAndKeyboardSelectAndRaiseEvents) {
    auto* l = Add<TListBox>(10, 10, 150, 120);
    Fill(l->GetItems(), 5);
    int clicks = 0, dbl = 0;
    l->SetOnClick([&](TObject*) { ++clicks; });
    l->SetOnDblClick([&](TObject*) { ++dbl; });
    Show();
    int h = l->GetItemHeight();
    // Two and a half row heights down is the middle of row 2, the third one.
    Click(l, 20, h * 2 + h / 2);
    EXPECT_EQ(l->GetItemIndex(), 2);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(l->Focused());
    Key(GuiTest::QtKeys::Down);
    EXPECT_EQ(l->GetItemIndex(), 3);
    Key(GuiTest::QtKeys::End);
    EXPECT_EQ(l->GetItemIndex(), 4);
    Key(GuiTest::QtKeys::Home);
    EXPECT_EQ(l->GetItemIndex(), 0);
    // Keyboard moves raise OnClick as the mouse does: one click and the Down, End and Home keys
    // make four.
    EXPECT_EQ(clicks, 4);
    DoubleClick(l, 20, h + h / 2);
    EXPECT_EQ(dbl, 1);
    EXPECT_EQ(l->GetItemIndex(), 1);
    // The selected row shows in the selection colour, the others on the window colour.
    EXPECT_EQ(PixelAt(l, 120, h + h / 2), Rgb(clHighlight));
    // At x 120 the point is right of the short item text, so the pixel shows the row's background
    // and no glyph.
    EXPECT_EQ(PixelAt(l, 120, h * 3 + h / 2), Rgb(clWindow));
}

TEST_F(ListTest, ExtendedAndMultipleSelection) {
    auto* l = Add<TListBox>(10, 10, 150, 150);
    l->SetMultiSelect(true);
    Fill(l->GetItems(), 6);
    Show();
    int h = l->GetItemHeight();
    // The plain click selects row 0 and makes it the anchor for the Shift-click below.
    Click(l, 20, h / 2);
    // Sends press and release itself, because both have to carry the same modifier keys. The
    // release comes 10 after the press on the clock that NextTime advances.
    auto clickWith = [&](int Y, uint32_t Modifiers) {
        TPoint p = At(l, 20, Y);
        uint64_t t = NextTime();
        GuiTest::QtMousePress(Top(), p.X, p.Y, GuiTest::LeftButton, Modifiers, t);
        GuiTest::QtMouseRelease(Top(), p.X, p.Y, GuiTest::LeftButton, Modifiers, t + 10);
        GuiTest::PumpUntilIdle();
    };
    // Shift-click extends from the anchor; Ctrl-click toggles one row.
    clickWith(h * 3 + h / 2, GuiTest::ShiftModifier);
    // Rows 0 to 3 are selected; the Ctrl-click that follows takes row 1 out and leaves 0, 2 and 3.
    EXPECT_EQ(l->GetSelCount(), 4);
    clickWith(h + h / 2, GuiTest::ControlModifier);
    EXPECT_EQ(l->GetSelCount(), 3);
    EXPECT_FALSE(l->GetSelected(1));
    EXPECT_TRUE(l->GetSelected(3));
    // Selecting a row in code adds it to the others, and the row is used below to see whether the
    // selection outlives a new window.
    l->SetSelected(5, true);
    EXPECT_TRUE(l->GetSelected(5));
    EXPECT_THROW(l->GetSelected(9), EListError);
    // Plain multiple selection: every click toggles its row.
    l->SetExtendedSelect(false);
    EXPECT_EQ(l->GetItems()->GetCount(), 6) << "the items survive the new window";
    EXPECT_TRUE(l->GetSelected(5)) << "and so does the selection";
    // Row 4 was off and goes on; row 5, still selected from before, goes off.
    Click(l, 20, h * 4 + h / 2);
    Click(l, 20, h * 5 + h / 2);
    EXPECT_TRUE(l->GetSelected(4));
    EXPECT_FALSE(l->GetSelected(5));
}

TEST_F(ListTest, ScrollingTopIndexAndItemAtPos) {
    auto* l = Add<TListBox>(10, 10, 150, 100);
    Fill(l->GetItems(), 30);
    Show();
    int h = l->GetItemHeight();
    SCROLLINFO si;
    si.fMask = SIF_ALL;
    ASSERT_TRUE(Windows::GetScrollInfo(l->GetHandle(), SB_VERT, si));
    // nMax is the index of the last row, 29 for 30 rows, and the page is the number of whole rows
    // that fit the client height.
    EXPECT_EQ(si.nMax, 29);
    EXPECT_EQ(static_cast<int>(si.nPage), l->GetClientHeight() / h);
    l->SetTopIndex(10);
    EXPECT_EQ(l->GetTopIndex(), 10);
    // Positions are relative to the client area, so half a row down hits the top row, 10. For the
    // same reason row 11 starts at y h.
    EXPECT_EQ(l->ItemAtPos({5, h / 2}, true), 10);
    EXPECT_EQ(l->ItemAtPos({5, -3}, true), -1);
    EXPECT_EQ(l->ItemRect(11).Top, h);
    // The keyboard brings the selected row into view.
    l->SetFocus();
    Key(GuiTest::QtKeys::End);
    EXPECT_EQ(l->GetItemIndex(), 29);
    // The list is far lower than 30 rows, so showing row 29 has to move the top row past 20.
    EXPECT_GT(l->GetTopIndex(), 20);
    // An empty list: no row anywhere.
    l->Clear();
    EXPECT_EQ(l->ItemAtPos({5, 5}, true), -1);
    // With false the answer for a point below the rows is the index after the last one, which is 0
    // in an empty list.
    EXPECT_EQ(l->ItemAtPos({5, 5}, false), 0);
}

TEST_F(ListTest, OwnerDrawnRowsAreDrawnByOnDrawItem) {
    auto* l = Add<TListBox>(10, 10, 150, 120);
    l->SetStyle(lbOwnerDrawFixed);
    l->SetItemHeight(20);
    Fill(l->GetItems(), 3);
    std::vector<int> drawn;
    // The selected state is tested before the row's parity, so red wins over yellow and aqua. The
    // handler holds references to locals of the test and is good while the test body runs.
    l->SetOnDrawItem([&](TWinControl* C, int Index, const TRect& R, TOwnerDrawState State) {
        drawn.push_back(Index);
        TCanvas* c = static_cast<TListBox*>(C)->GetCanvas();
        c->GetBrush()->SetColor(State.Contains(odSelected) ? clRed : (Index % 2 == 0 ? clYellow : clAqua));
        c->FillRect(R);
    });
    Show();
    EXPECT_EQ(l->GetItemHeight(), 20);
    // With rows 20 high, y 10, 30 and 50 are the middles of rows 0, 1 and 2.
    EXPECT_EQ(PixelAt(l, 50, 10), Rgb(clYellow));
    EXPECT_EQ(PixelAt(l, 50, 30), Rgb(clAqua));
    EXPECT_EQ(PixelAt(l, 50, 50), Rgb(clYellow));
    EXPECT_FALSE(drawn.empty());
    l->SetItemIndex(1);
    GuiTest::PumpUntilIdle();
    // Row 1 was aqua until it was selected; the pump lets the repaint happen first.
    EXPECT_EQ(PixelAt(l, 50, 30), Rgb(clRed));
}

// A list box whose window lays rows out in columns, and that records the owner-draw requests it gets.
class TColumnListBox : public TListBox {
public:
    using TListBox::TListBox;
    // Read in CreateParams, so a change takes effect when the window is next created.
    bool Columns = false;
    // Copies of the requests in the order they came. The device context in a copy belongs to the
    // message that brought it and isn't for later drawing.
    std::vector<DRAWITEMSTRUCT> Draws;

protected:
    // The base class fills in the style first and the column bit is added to it; the other way
    // round the base could overwrite the bit.
    void CreateParams(TCreateParams& Params) override {
        TListBox::CreateParams(Params);
        if (Columns) Params.Style |= LBS_MULTICOLUMN;
    }
    // Records the request before the list box handles it, and copies the structure because the
    // pointer is good just for the length of the message. The message then goes on, so normal
    // drawing still takes place.
    void WndProc(TMessage& Message) override {
        if (Message.Msg == CN_DRAWITEM && Message.LParam != 0)
            Draws.push_back(*reinterpret_cast<const DRAWITEMSTRUCT*>(Message.LParam));
        TListBox::WndProc(Message);
    }
};

TEST_F(ListTest, SeveralColumnsRunDownThenAcrossAndScrollSideways) {
    auto* l = Add<TColumnListBox>(10, 10, 150, 100);
    l->Columns = true;
    l->SetStyle(lbOwnerDrawFixed);
    l->SetItemHeight(20);
    Fill(l->GetItems(), 25);
    Show();
    HWND w = l->GetHandle();
    Windows::SendMessage(w, LB_SETCOLUMNWIDTH, 50, 0);
    // Rows per column come from the real client height, as the border takes some of the 100
    // pixels.
    const int rows = l->GetClientHeight() / 20;
    // With a single row per column, item 1 would not stand below item 0 and the cases below would
    // no longer test running down.
    ASSERT_GE(rows, 2);
    // Row I stands in column I div rows, at line I mod rows.
    for (int i : {0, 1, rows, rows + 1, 2 * rows}) {
        const TRect r = l->ItemRect(i);
        EXPECT_EQ(r.Left, (i / rows) * 50) << i;
        EXPECT_EQ(r.Top, (i % rows) * 20) << i;
        EXPECT_EQ(r.Width(), 50) << i;
        // The reverse way: a point just inside the corner has to give the same item again.
        EXPECT_EQ(l->ItemAtPos({r.Left + 3, r.Top + 3}, true), i);
    }
    // The list scrolls by whole columns with the horizontal bar; there is no vertical one.
    SCROLLINFO si;
    si.fMask = SIF_ALL;
    ASSERT_TRUE(Windows::GetScrollInfo(w, SB_HORZ, si));
    // The number of columns is rounded up and the last one's index is expected: with 4 rows, 25
    // items need 7 columns and nMax is 6.
    EXPECT_EQ(si.nMax, (25 + rows - 1) / rows - 1);
    EXPECT_EQ(static_cast<int>(si.nPage), l->GetClientWidth() / 50);
    Windows::SendMessage(w, WM_HSCROLL, SB_LINERIGHT, 0);
    // One step right moves by a column, so the first visible item is the first of column 1.
    EXPECT_EQ(l->GetTopIndex(), rows);
    EXPECT_EQ(l->ItemRect(rows).Left, 0);
    Windows::SendMessage(w, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 0), 0);
    EXPECT_EQ(l->GetTopIndex(), 0) << "the thumb position the message carries";
    // Right moves the selection a column on.
    l->SetFocus();
    l->SetItemIndex(1);
    Key(GuiTest::QtKeys::Right);
    // The next column at the same line is one column's worth of rows further on.
    EXPECT_EQ(l->GetItemIndex(), 1 + rows);
}

TEST_F(ListTest, AnEmptyFocusedOwnerDrawnListAsksForTheFocusOfNoRow) {
    // Used here for its recording; Columns stays false, so the rows run in one column.
    auto* l = Add<TColumnListBox>(10, 10, 150, 100);
    l->SetStyle(lbOwnerDrawFixed);
    l->SetItemHeight(18);
    Show();
    l->SetFocus();
    l->Draws.clear();
    GuiTest::PumpUntilIdle();
    l->Invalidate();
    GuiTest::PumpUntilIdle();
    // The vector has to hold something before back() is called on it.
    ASSERT_FALSE(l->Draws.empty());
    // A reference into Draws, so it is not to be used after the clear further down.
    const DRAWITEMSTRUCT& d = l->Draws.back();
    // itemID is unsigned; the cast turns its largest value into -1, meaning no row.
    EXPECT_EQ(static_cast<int>(d.itemID), -1);
    EXPECT_NE(d.itemState & ODS_FOCUS, 0u);
    EXPECT_EQ(d.rcItem.Top, 0);
    // The rectangle is the place where row 0 would stand, one item height of 18.
    EXPECT_EQ(d.rcItem.Bottom, 18);
    // With a row, the row is drawn instead.
    l->GetItems()->Add("row");
    l->Draws.clear();
    GuiTest::PumpUntilIdle();
    ASSERT_FALSE(l->Draws.empty());
    EXPECT_EQ(l->Draws.back().itemID, 0u);
}

// An empty subclass that names the combo tests. The combo, its drop-down list and its edit are
// separate windows, and the tests get the inner handles from GetComboBoxInfo or GetEditHandle.
// They ask after SetStyle, because a new style can give the combo a new window.
class ComboTest : public CtlFormTest {};

TEST_F(ComboTest, DropDownListSelectsWithTheMouseAndRaisesItsEvents) {
    auto* c = Add<TComboBox>(10, 10, 150, 21);
    c->SetStyle(csDropDownList);
    Fill(c->GetItems(), 5, "choice ");
    std::vector<std::string> log;
    c->SetOnDropDown([&](TObject*) { log.push_back("dropdown"); });
    c->SetOnCloseUp([&](TObject*) { log.push_back("closeup"); });
    c->SetOnSelect([&](TObject*) { log.push_back("select " + std::to_string(c->GetItemIndex())); });
    c->SetOnChange([&](TObject*) { log.push_back("change"); });
    Show();
    EXPECT_EQ(c->GetHeight(), 21) << "a drop-down combo is as high as its field";
    // Choosing an item in code raises none of the logged events; the log checked at the end starts
    // with the drop-down.
    c->SetItemIndex(1);
    EXPECT_EQ(c->GetText(), "choice 1");
    COMBOBOXINFO info;
    ASSERT_TRUE(Windows::GetComboBoxInfo(c->GetHandle(), info));
    Click(c, info.rcButton.Left + 5, info.rcButton.Top + 5);
    EXPECT_TRUE(c->GetDroppedDown());
    EXPECT_TRUE(Windows::IsWindowVisible(info.hwndList));
    TRect lr;
    Windows::GetWindowRect(info.hwndList, lr);
    TRect cr;
    Windows::GetWindowRect(c->GetHandle(), cr);
    // Both rectangles are in screen coordinates, so they compare directly.
    EXPECT_EQ(lr.Top, cr.Bottom) << "the list drops below the field";
    EXPECT_EQ(lr.Left, cr.Left);
    // A click on the fourth row chooses it and closes the list.
    int ih = static_cast<int>(Windows::SendMessage(info.hwndList, LB_GETITEMHEIGHT, 0, 0));
    // The click goes straight to the list's window. The 1 skips its top border, and three and a
    // half rows further is the middle of row 3.
    GuiTest::QtMouseClick(info.hwndList, 20, 1 + ih * 3 + ih / 2, GuiTest::LeftButton, NextTime());
    GuiTest::PumpUntilIdle();
    EXPECT_FALSE(c->GetDroppedDown());
    EXPECT_FALSE(Windows::IsWindowVisible(info.hwndList));
    EXPECT_EQ(c->GetItemIndex(), 3);
    EXPECT_EQ(c->GetText(), "choice 3");
    // The whole log is compared, so order matters: the list closes before OnSelect, and OnChange
    // isn't raised. The "3" is read inside the handler, which shows that ItemIndex is already the
    // new one by then.
    EXPECT_EQ(log, (std::vector<std::string>{"dropdown", "closeup", "select 3"}));
}

TEST_F(ComboTest, EscapeAndAClickOutsideCancelTheDroppedList) {
    auto* c = Add<TComboBox>(10, 10, 150, 21);
    c->SetStyle(csDropDownList);
    Fill(c->GetItems(), 5);
    int selects = 0;
    c->SetOnSelect([&](TObject*) { ++selects; });
    Show();
    c->SetItemIndex(0);
    c->SetFocus();
    c->SetDroppedDown(true);
    EXPECT_TRUE(c->GetDroppedDown());
    COMBOBOXINFO info;
    Windows::GetComboBoxInfo(c->GetHandle(), info);
    int ih = static_cast<int>(Windows::SendMessage(info.hwndList, LB_GETITEMHEIGHT, 0, 0));
    // Moving over a row highlights it; Escape closes without choosing.
    GuiTest::QtMouseMove(info.hwndList, 20, 1 + ih * 2 + ih / 2);
    GuiTest::PumpUntilIdle();
    // The highlight moves in the list's window alone; the combo's own index is still 0 after
    // Escape.
    EXPECT_EQ(Windows::SendMessage(info.hwndList, LB_GETCURSEL, 0, 0), 2);
    Key(GuiTest::QtKeys::Escape, u"\x1b");
    EXPECT_FALSE(c->GetDroppedDown());
    EXPECT_EQ(c->GetItemIndex(), 0);
    c->SetDroppedDown(true);
    Click(c, 0, 150); // far below the list
    EXPECT_FALSE(c->GetDroppedDown());
    // Neither way of cancelling counts as a selection, so the Down key below accounts for the
    // single one.
    EXPECT_EQ(selects, 0);
    // The keyboard changes the selection without dropping the list.
    Key(GuiTest::QtKeys::Down);
    EXPECT_EQ(c->GetItemIndex(), 1);
    EXPECT_EQ(selects, 1);
}

TEST_F(ComboTest, DropDownEditTypesTextAndArrowsSelectItems) {
    auto* c = Add<TComboBox>(10, 10, 150, 21);
    Fill(c->GetItems(), 3, "row ");
    int changes = 0, selects = 0;
    c->SetOnChange([&](TObject*) { ++changes; });
    c->SetOnSelect([&](TObject*) { ++selects; });
    Show();
    ASSERT_NE(c->GetEditHandle(), nullptr);
    c->SetFocus();
    EXPECT_EQ(Windows::GetFocus(), c->GetEditHandle()) << "the combo hands the focus to its edit";
    Type(u"hi");
    EXPECT_EQ(c->GetText(), "hi");
    EXPECT_EQ(changes, 2);
    // Typed text picks no item, so the Down key that follows starts from no selection and lands on
    // row 0.
    EXPECT_EQ(c->GetItemIndex(), -1);
    Key(GuiTest::QtKeys::Down);
    EXPECT_EQ(c->GetItemIndex(), 0);
    EXPECT_EQ(c->GetText(), "row 0");
    EXPECT_EQ(selects, 1);
    EXPECT_EQ(c->GetSelLength(), 5) << "the chosen text is selected";
    c->SetText("free text");
    EXPECT_EQ(c->GetText(), "free text");
    // The count was 2 after typing "hi", so the Down key raised OnSelect without an OnChange as
    // well.
    EXPECT_EQ(changes, 2) << "text set in code raises no OnChange";
    // The item is dropped first, so "typed" belongs to no row and has to be carried to the new
    // window as text.
    c->SetItemIndex(-1);
    c->SetText("typed");
    c->SetStyle(csSimple);
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(c->GetText(), "typed") << "the combo's new window shows the text of the old one";
    EXPECT_EQ(changes, 2);
}

TEST_F(ComboTest, DropDownCountLimitsTheListsRows) {
    auto* c = Add<TComboBox>(10, 10, 150, 21);
    c->SetStyle(csDropDownList);
    Fill(c->GetItems(), 12);
    c->SetDropDownCount(4);
    Show();
    c->SetDroppedDown(true);
    COMBOBOXINFO info;
    Windows::GetComboBoxInfo(c->GetHandle(), info);
    TRect lr;
    Windows::GetWindowRect(info.hwndList, lr);
    int ih = static_cast<int>(Windows::SendMessage(info.hwndList, LB_GETITEMHEIGHT, 0, 0));
    // Four rows plus a border of one pixel above and below.
    EXPECT_EQ(lr.Height(), 4 * ih + 2);
    SCROLLINFO si;
    si.fMask = SIF_ALL;
    EXPECT_TRUE(Windows::GetScrollInfo(info.hwndList, SB_VERT, si));
    // The scroll range still covers all 12 items, although four rows show.
    EXPECT_EQ(si.nMax, 11);
    // The list is closed before the count changes, and its new height is read after the next drop.
    c->SetDroppedDown(false);
    c->SetDropDownCount(20);
    c->SetDroppedDown(true);
    Windows::GetWindowRect(info.hwndList, lr);
    // A limit of 20 doesn't stretch the list past its 12 items.
    EXPECT_EQ(lr.Height(), 12 * ih + 2);
    c->SetDroppedDown(false);
}

TEST_F(ComboTest, PaintsTheFieldTheButtonAndTheFocusedSelection) {
    auto* c = Add<TComboBox>(10, 10, 150, 21);
    c->SetStyle(csDropDownList);
    c->GetItems()->Add("Alpha");
    auto* other = Add<TButton>(10, 60, 75, 25);
    Show();
    c->SetItemIndex(0);
    // The button holds the focus for the first checks, because a focused field paints its text
    // selected.
    other->SetFocus();
    GuiTest::PumpUntilIdle();
    COMBOBOXINFO info;
    Windows::GetComboBoxInfo(c->GetHandle(), info);
    EXPECT_EQ(PixelAt(c, info.rcButton.Left + 3, info.rcButton.Top + 3), Rgb(clBtnFace));
    EXPECT_EQ(PixelAt(c, 0, 0), Rgb(clBtnShadow)) << "sunken frame";
    // Four pixels from the right end of the field is past the short text, so this is plain
    // background.
    EXPECT_EQ(PixelAt(c, info.rcItem.Right - 4, 10), Rgb(clWindow));
    c->SetFocus();
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(PixelAt(c, info.rcItem.Left + 2, info.rcItem.Top + 3), Rgb(clHighlight))
        << "a focused drop-down list shows its text selected";
}

} // namespace
} // namespace stdctrls_list_test
