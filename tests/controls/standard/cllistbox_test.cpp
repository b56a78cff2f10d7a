// The library's list box: the store and the window's rows, check states and image indexes that stay
// with their items (against a reference model), sorting, the horizontal extent, row geometry, the
// check-box clicks, selection notifications, a new window, and line hints.
#include "controls/standard/cllistbox.h"

#include "controls/foundation/clstrutils.h"
#include "controls/foundation/clvclutils.h"
#include "platform/gui/gdi.h"
#include "platform/gui/imglist.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/testclock.h"
#include "tests/platform/gui/win_testutil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace cllistbox_test {

namespace {

// Makes a row's text from its number, so different numbers give different texts: Name(12) is "item
// 12". Sorted as text the numbers do not run in counting order, since "item 10" comes before "item
// 2".
WideString Name(int I) {
    return u"item " + Codepages::AnsiToWide(std::to_string(I));
}

// The helpers here ask the window itself by message, while the tests read the items through
// GetItems. A store and a window that have drifted apart therefore show up as a difference between
// the two.
class ClListBoxTest : public WinTest::FormTest {
protected:
    // The items are added one by one through the store, before the test shows the form. With Items
    // = 3 the rows read "item 0", "item 1" and "item 2"; Width and Height matter wherever a test
    // counts on rows being too wide or too many.
    TClListBox* MakeList(int Items = 0, int Width = 150, int Height = 120) {
        auto* l = Add<TClListBox>(10, 10, Width, Height);
        for (int i = 0; i < Items; ++i)
            l->GetItems()->Add(Name(i));
        return l;
    }
    int32_t WindowRows(TCustomClListBox* L) {
        return static_cast<int32_t>(Windows::SendMessage(L->GetHandle(), LB_GETCOUNT, 0, 0));
    }
    // The width in pixels that the window scrolls over sideways, as the window holds it, to be
    // compared with GetItemWidth of the widest row.
    int32_t Extent(TCustomClListBox* L) {
        return static_cast<int32_t>(Windows::SendMessage(L->GetHandle(), LB_GETHORIZONTALEXTENT, 0, 0));
    }
    // The middle of a row's check box, in the box's client coordinates.
    TPoint CheckBoxAt(TCustomClListBox* L, int32_t Row) {
        // The check box is 13 pixels wide and starts 2 pixels into the row, so in a row starting
        // at 0 the click lands at x = 2 + 6 = 8. This holds only for a box without images, whose
        // room would push the check box to the right.
        const TRect r = L->ItemRect(Row);
        return TPoint{r.Left + 2 + 13 / 2, (r.Top + r.Bottom) / 2};
    }
};

TEST_F(ClListBoxTest, ANewBoxHasThePublishedLook) {
    TClListBox* l = MakeList();
    EXPECT_FALSE(l->GetAllowGrayed()) << "a new box starts without grayed states";
    // Has to be read before anything below asks for the window's handle.
    EXPECT_EQ(l->GetItemHeight(), 16) << "the stored height while there is no window";
    EXPECT_TRUE(l->GetExtendedSelect());
    EXPECT_EQ(l->GetSelectedColor(), clHighlight);
    EXPECT_EQ(l->GetSelectedFontColor(), clHighlightText);
    EXPECT_EQ(l->GetLineHintRow(), -1);
    l->SetTabWidth(-5);
    EXPECT_EQ(l->GetTabWidth(), 0) << "a negative tab width reads 0";
    l->SetTabWidth(8);
    EXPECT_EQ(l->GetTabWidth(), 8);
    // The window's rows follow the store, one per item, without text.
    l->GetItems()->Add(u"\u0416\u0443\u0440\u043d\u0430\u043b");
    l->GetItems()->Add(u"second");
    EXPECT_EQ(WindowRows(l), 2);
    // The first item has six letters, yet its window row has length 0. The text is kept in the
    // store alone, so code that asks the window for a row's text gets nothing.
    EXPECT_EQ(Windows::SendMessage(l->GetHandle(), LB_GETTEXTLEN, 0, 0), 0);
    EXPECT_EQ(l->GetItems()->Get(0), u"\u0416\u0443\u0440\u043d\u0430\u043b");
}

// Check states and image indexes belong to items: every change of the items carries them along. A
// seeded sequence of inserts, deletes, moves, exchanges and sorts is compared with a plain model.
TEST_F(ClListBoxTest, RowDataStaysWithItsItemsAgainstAModel) {
    TClListBox* l = MakeList();
    TClWideStrings* items = l->GetItems();
    struct TEntry {
        WideString Text;
        TCheckBoxState State;
        int32_t Image;
    };
    std::vector<TEntry> model;
    std::mt19937 rng(4812); // fixed seed
    int next = 0;
    // Compares all rows after each change. The counts are asserted first, so the loop below never
    // reads past the model; a failed ASSERT leaves only this lambda, and the sequence of steps
    // goes on.
    auto check = [&](const char* Step) {
        ASSERT_EQ(items->GetCount(), static_cast<int32_t>(model.size())) << Step;
        ASSERT_EQ(WindowRows(l), items->GetCount()) << Step;
        for (int32_t i = 0; i < items->GetCount(); ++i) {
            ASSERT_EQ(items->Get(i), model[static_cast<size_t>(i)].Text) << Step << " row " << i;
            ASSERT_EQ(l->GetState(i), model[static_cast<size_t>(i)].State) << Step << " row " << i;
            ASSERT_EQ(l->GetImageIndex(i), model[static_cast<size_t>(i)].Image) << Step << " row " << i;
        }
    };
    for (int step = 0; step < 400; ++step) {
        const auto n = static_cast<int32_t>(model.size());
        const int op = static_cast<int>(rng() % 6);
        // Fewer than two rows always leads to an insert, whatever operation was drawn. The other
        // branches can therefore count on n being at least 2 and never take a remainder by zero.
        if (op == 0 || n < 2) {
            // There are n + 1 places for a new row; at == n adds it after the last one.
            const int32_t at = static_cast<int32_t>(rng() % static_cast<uint32_t>(n + 1));
            const WideString text = Name(next++);
            items->Insert(at, text);
            model.insert(model.begin() + at, TEntry{text, cbUnchecked, -1});
            // Give the new row data of its own.
            const auto state = static_cast<TCheckBoxState>(rng() % 3);
            // Gives -1 to 3, so some rows are explicitly set to have no image.
            const auto image = static_cast<int32_t>(rng() % 5) - 1;
            // AllowGrayed is still false in this test, yet a grayed state set here must read back
            // as grayed. The option does not filter what SetState stores.
            l->SetState(at, state);
            l->SetImageIndex(at, image);
            model[static_cast<size_t>(at)].State = state;
            model[static_cast<size_t>(at)].Image = image;
            check("insert");
        } else if (op == 1) {
            const int32_t at = static_cast<int32_t>(rng() % static_cast<uint32_t>(n));
            items->Delete(at);
            model.erase(model.begin() + at);
            check("delete");
        } else if (op == 2) {
            const int32_t a = static_cast<int32_t>(rng() % static_cast<uint32_t>(n));
            const int32_t b = static_cast<int32_t>(rng() % static_cast<uint32_t>(n));
            // a and b may be the same row, which must then stay as it is.
            items->Exchange(a, b);
            std::swap(model[static_cast<size_t>(a)], model[static_cast<size_t>(b)]);
            check("exchange");
        } else if (op == 3) {
            const int32_t from = static_cast<int32_t>(rng() % static_cast<uint32_t>(n));
            const int32_t to = static_cast<int32_t>(rng() % static_cast<uint32_t>(n));
            items->Move(from, to);
            // A copy, because the erase below destroys the entry it is taken from.
            const TEntry e = model[static_cast<size_t>(from)];
            model.erase(model.begin() + from);
            // The target index counts after the row was taken out. Moving 1 to 3 in A B C D first
            // leaves A C D, then puts B at index 3: A C D B. As the target is at most n - 1, the
            // place exists even after the erase.
            model.insert(model.begin() + to, e);
            check("move");
        } else if (op == 4 && step % 5 == 0) {
            // Drawn on only a fifth of the steps, so that the rows are out of order for most of
            // the sequence and the other operations work on mixed data.
            static_cast<TClListBoxStrings*>(items)->Sort();
            // The numbers in the names are not reused, not even after a clear, so no two texts are
            // equal and the sorted order has just one form to compare with.
            std::stable_sort(model.begin(), model.end(), [](const TEntry& A, const TEntry& B) {
                return Clstrutils::WideCompareText(A.Text, B.Text) < 0;
            });
            check("sort");
        } else if (op == 5 && step % 40 == 0) {
            // Leaves no rows, so the next step is bound to insert into an emptied box, where data
            // left over from the old rows would show.
            items->Clear();
            model.clear();
            check("clear");
        }
    }
}

TEST_F(ClListBoxTest, DeletingRowTwoOfFiveKeepsEachItemsState) {
    TClListBox* l = MakeList(5);
    const TCheckBoxState states[] = {cbChecked, cbGrayed, cbUnchecked, cbChecked, cbGrayed};
    for (int32_t i = 0; i < 5; ++i) {
        l->SetState(i, states[i]);
        // Each row gets an image index of its own, 10 to 14, so data shifted by one row cannot
        // pass for the right data.
        l->SetImageIndex(i, 10 + i);
    }
    l->GetItems()->Delete(2);
    // The old number of each remaining row. New row 2, for example, must show item 3 with
    // cbChecked and image 13.
    const int32_t kept[] = {0, 1, 3, 4};
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(l->GetItems()->Get(i), Name(kept[i]));
        EXPECT_EQ(l->GetState(i), states[kept[i]]) << "row " << i;
        EXPECT_EQ(l->GetImageIndex(i), 10 + kept[i]) << "row " << i;
    }
    // A row that takes the place of a deleted one starts without data.
    l->GetItems()->Add(u"new");
    // Row 4 held cbGrayed and image 14 before the delete. If the delete moved the data up without
    // dropping the last entry, the new row would inherit them.
    EXPECT_EQ(l->GetState(4), cbUnchecked);
    EXPECT_EQ(l->GetImageIndex(4), -1);
}

TEST_F(ClListBoxTest, ReadingARowsDataChangesNothing) {
    TClListBox* l = MakeList(6);
    l->SetState(1, cbChecked);
    l->SetImageIndex(1, 4);
    // Only rows up to 1 have been given data by now. Comparing whole snapshots also catches a
    // getter that extends the stored data to the row it was asked for.
    const auto before = l->GetParts().Snapshot();
    // Rows past those that were ever given data read as defaults, and reading them grows nothing.
    EXPECT_EQ(l->GetState(5), cbUnchecked);
    EXPECT_EQ(l->GetImageIndex(5), -1);
    EXPECT_EQ(l->GetState(1), cbChecked);
    EXPECT_EQ(l->GetImageIndex(1), 4);
    // A negative row reads as the defaults here and raises nothing, unlike GetSelected, which
    // throws EListError for a row that does not exist.
    EXPECT_EQ(l->GetState(-1), cbUnchecked);
    EXPECT_EQ(l->GetImageIndex(-1), -1);
    const auto after = l->GetParts().Snapshot();
    EXPECT_EQ(after, before) << after.Difference(before);
}

TEST_F(ClListBoxTest, SortedSetBackToFalseStopsSorting) {
    TClListBox* l = MakeList();
    TClWideStrings* items = l->GetItems();
    items->Add(u"pear");
    items->Add(u"apple");
    l->SetState(0, cbChecked); // pear
    // Turning the option on sorts the items already there, not just later ones: pear goes from row
    // 0 to row 1 and takes its check mark along.
    l->SetSorted(true);
    EXPECT_EQ(items->GetCommaText(), u"apple,pear");
    EXPECT_EQ(l->GetState(1), cbChecked) << "the state moved with its item";
    items->Add(u"fig");
    EXPECT_EQ(items->GetCommaText(), u"apple,fig,pear");
    // Turning it off leaves the present order alone; only later additions are affected. Were the
    // box still sorting, banana would land between apple and fig.
    l->SetSorted(false);
    EXPECT_FALSE(l->GetSorted());
    items->Add(u"banana");
    EXPECT_EQ(items->GetCommaText(), u"apple,fig,pear,banana") << "no longer sorted: added at the end";
}

TEST_F(ClListBoxTest, CheckBoxClicksCycleTheStateWithoutSelecting) {
    struct TCase {
        bool AllowGrayed;
        std::vector<TCheckBoxState> After; // the state after each click
    };
    // Each click moves one state on from unchecked. Without grayed states it goes checked,
    // unchecked, checked; with them grayed comes first, then checked, then unchecked and round
    // again.
    const TCase cases[] = {
        {false, {cbChecked, cbUnchecked, cbChecked}},
        {true, {cbGrayed, cbChecked, cbUnchecked, cbGrayed}},
    };
    TClListBox* l = MakeList(3);
    l->SetShowCheckBox(true);
    int clicks = 0;
    l->SetOnClick([&](TObject*) { ++clicks; });
    Show();
    for (const TCase& c : cases) {
        l->SetAllowGrayed(c.AllowGrayed);
        // The first case ends on cbChecked, so the state is put back for the next cycle to start
        // from unchecked.
        l->SetState(1, cbUnchecked);
        for (size_t k = 0; k < c.After.size(); ++k) {
            const TPoint p = CheckBoxAt(l, 1);
            Click(l, p.X, p.Y);
            Pump();
            EXPECT_EQ(l->GetState(1), c.After[k]) << "AllowGrayed " << c.AllowGrayed << ", click " << k + 1;
        }
        // Checked after all clicks of a case: they changed the state but neither moved the
        // selection nor raised OnClick.
        EXPECT_EQ(l->GetItemIndex(), -1) << "a check-box click never selects the row";
        EXPECT_EQ(clicks, 0);
    }
    // A click beside the check box selects the row as usual.
    const TRect r = l->ItemRect(2);
    // 60 pixels in is well past the check box, which ends 15 pixels from the row's left edge.
    Click(l, r.Left + 60, (r.Top + r.Bottom) / 2);
    Pump();
    EXPECT_EQ(l->GetItemIndex(), 2);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(l->GetState(2), cbUnchecked);
}

TEST_F(ClListBoxTest, AllowGrayedOffTurnsGrayedStatesUnchecked) {
    TClListBox* l = MakeList(3);
    l->SetAllowGrayed(true);
    l->SetState(0, cbGrayed);
    l->SetState(1, cbChecked);
    // The box has three items, yet a state for row 7 is accepted and kept. Turning grayed off must
    // therefore go through all stored states and not stop at the item count.
    l->SetState(7, cbGrayed); // a row never drawn, past the items
    l->SetAllowGrayed(false);
    EXPECT_EQ(l->GetState(0), cbUnchecked);
    EXPECT_EQ(l->GetState(1), cbChecked);
    EXPECT_EQ(l->GetState(7), cbUnchecked);
    EXPECT_EQ(l->GetState(2), cbUnchecked) << "a row without a recorded state";
}

TEST_F(ClListBoxTest, HorizontalExtentFollowsTheWidestRow) {
    // Only 80 pixels wide, so that the long rows below give the window something to scroll
    // sideways.
    TClListBox* l = MakeList(0, 80, 120);
    l->SetHorizontalScroll(true);
    TClWideStrings* items = l->GetItems();
    items->Add(u"short");
    const int32_t shortWidth = l->GetItemWidth(0);
    EXPECT_EQ(Extent(l), shortWidth);
    items->Add(u"a rather longer row of text");
    const int32_t mid = l->GetItemWidth(1);
    EXPECT_GT(mid, shortWidth);
    EXPECT_EQ(Extent(l), mid) << "a longer row widens the extent at once";
    items->Add(u"the longest row of all the rows in the box");
    const int32_t widest = l->GetItemWidth(2);
    EXPECT_EQ(Extent(l), widest);
    Show();
    // The low word asks for a thumb position and the high word gives it: 40 pixels to the right.
    Windows::SendMessage(l->GetHandle(), WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 40), 0);
    // Without this the check after the delete would prove nothing, as a box that never scrolled is
    // at 0 as well.
    ASSERT_GT(Windows::GetScrollPos(l->GetHandle(), SB_HORZ), 0);
    items->Delete(2);
    EXPECT_EQ(Windows::GetScrollPos(l->GetHandle(), SB_HORZ), 0) << "deleting the widest scrolls left";
    EXPECT_EQ(Extent(l), mid) << "and shrinks the extent to the next widest";
    // Row 0 is the short one. The row of width mid becomes row 0, so the extent must follow the
    // row and not its number.
    items->Delete(0);
    EXPECT_EQ(Extent(l), mid) << "deleting a narrower row changes nothing";
    items->Clear();
    EXPECT_EQ(Extent(l), 0);
}

TEST_F(ClListBoxTest, ItemWidthMeasuresTheDrawnUnicodeText) {
    TClListBox* l = MakeList();
    // Letters outside the ANSI code page: their ANSI form would be question marks.
    const WideString text = u"\u0416\u0416\u0416\u0416\u0416\u0416";
    l->GetItems()->Add(text);
    // As many question marks as the other row has letters. Measured through an ANSI conversion the
    // two rows would come out equally wide.
    l->GetItems()->Add(u"??????");
    Show();
    TCanvas* canvas = l->GetCanvas();
    // The measuring below uses the canvas's device context, so the box's font has to be set there
    // first.
    canvas->SetFont(l->GetFont());
    TRect r{0, 0, 0, 0};
    // A row's width is that of its text with one "W" after it, which leaves some room at the right
    // end.
    const WideString drawn = text + u"W";
    // DT_CALCRECT draws nothing and only sets r to the size the text needs.
    Clvclutils::DrawTextW(canvas->GetHandle(), drawn.c_str(), static_cast<int>(drawn.size()), r,
                          DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_CALCRECT);
    EXPECT_EQ(l->GetItemWidth(0), r.Width());
    EXPECT_NE(l->GetItemWidth(0), l->GetItemWidth(1)) << "the letters, not their ANSI replacements";
}

TEST_F(ClListBoxTest, RowsAreAsHighAsItemHeightSays) {
    TClListBox* l = MakeList(3);
    Show();
    l->SetItemHeight(30);
    EXPECT_EQ(l->GetItemHeight(), 30);
    EXPECT_EQ(l->ItemRect(1).Top, 30) << "the window's rows take the height";
    l->SetItemHeight(-4);
    EXPECT_EQ(l->GetItemHeight(), 30) << "a height below 1 is refused";
    // A font of another size makes the rows as high as its text.
    l->GetFont()->SetHeight(-30);
    const int32_t text = l->GetItemHeight();
    // A negative font height gives the height of the characters without the leading above them, so
    // a whole line of text is higher than 30.
    EXPECT_GT(text, 30);
    EXPECT_EQ(l->ItemRect(1).Top, text);
    // Images taller than the text make room for themselves.
    TImageList images(nullptr);
    images.SetSize(16, 60);
    l->SetImages(&images);
    EXPECT_EQ(l->GetItemHeight(), 60);
    // The image list is a local of this test, so the box lets go of it before it is destroyed.
    l->SetImages(nullptr);
}

TEST_F(ClListBoxTest, ItemAtPosAndItemRectBelowTheLastRow) {
    TClListBox* l = MakeList(3);
    Show();
    const int32_t h = l->GetItemHeight();
    ASSERT_GT(h, 0);
    // One pixel below the top edge of row 1, which starts at h.
    EXPECT_EQ(l->ItemAtPos(TPoint{5, h + 1}, true), 1);
    EXPECT_EQ(l->ItemAtPos(TPoint{5, 3 * h + 4}, false), 3) << "below the last row: the count";
    EXPECT_EQ(l->ItemAtPos(TPoint{5, 3 * h + 4}, true), -1);
    EXPECT_EQ(l->ItemAtPos(TPoint{-3, 2}, false), -1) << "outside the client area";
    const TRect last = l->ItemRect(2), below = l->ItemRect(3);
    // The row just past the last has a rectangle directly below it with the same height, the place
    // a new row would take. Rows further on, such as 7, give an empty one.
    EXPECT_EQ(below.Top, last.Bottom);
    EXPECT_EQ(below.Height(), last.Height());
    EXPECT_TRUE(Types::IsRectEmpty(l->ItemRect(7)));
    EXPECT_THROW(l->GetSelected(9), EListError);
}

TEST_F(ClListBoxTest, SelectionChangesNotifyUserChangesOnly) {
    TClListBox* l = MakeList(4);
    int clicks = 0;
    l->SetOnClick([&](TObject*) { ++clicks; });
    Show();
    l->SetItemIndex(2);
    EXPECT_EQ(l->GetItemIndex(), 2);
    EXPECT_EQ(clicks, 0) << "a program's change raises nothing";
    const TRect r = l->ItemRect(1);
    Click(l, r.Left + 5, r.Top + 2);
    Pump();
    EXPECT_EQ(l->GetItemIndex(), 1);
    EXPECT_EQ(clicks, 1);
    // Exchanging items keeps the selection on its item.
    l->GetItems()->Exchange(1, 3);
    EXPECT_EQ(l->GetItemIndex(), 3);
}

// Items added inside an update bracket leave the scroll bar alone until the bracket closes, which sets it
// once for all of them.
TEST_F(ClListBoxTest, AnUpdateBracketSetsTheScrollBarOnceWhenItCloses) {
    TClListBox* l = MakeList(2);
    Show();
    // Reads the bar from the window: nMax is the index of the last row and nPos the top row. 500
    // rows scrolled to row 100 read as 499 and 100.
    auto bar = [l] {
        SCROLLINFO si;
        si.fMask = SIF_ALL;
        Windows::GetScrollInfo(l->GetHandle(), SB_VERT, si);
        return std::make_pair(si.nMax, si.nPos);
    };
    const auto before = bar();
    TClWideStrings* items = l->GetItems();
    items->BeginUpdate();
    for (int i = 2; i < 500; ++i)
        items->Add(Name(i));
    // Scrolling inside the bracket is held back as well: the bar still reads as before, and the
    // new position reaches it when the bracket closes.
    l->SetTopIndex(100);
    EXPECT_EQ(bar(), before) << "inside the bracket";
    items->EndUpdate();
    EXPECT_EQ(bar(), std::make_pair(499, 100));
    EXPECT_EQ(WindowRows(l), 500);
}

// The keys and ItemIndex reach any row of a million at once: End, Home, PageDown and a far ItemIndex
// each show their row with the page ending or starting there. Sorted adding inside a bracket puts each
// item at its place.
TEST_F(ClListBoxTest, FarJumpsInAMillionRowsShowTheirRow) {
    constexpr int32_t n = 1000000;
    TClListBox* l = MakeList(0, 150, 120);
    Show();
    l->SetFocus();
    TClWideStrings* items = l->GetItems();
    items->BeginUpdate();
    for (int32_t i = 0; i < n; ++i)
        items->Add(Name(i));
    items->EndUpdate();
    ASSERT_EQ(WindowRows(l), n);
    const int32_t h = l->GetItemHeight();
    // The number of whole rows that fit; a row cut off at the bottom does not count.
    const int32_t page = l->GetClientHeight() / h;
    // With a page of one row, a row that starts the page would also end it, and the checks below
    // could not tell the two apart.
    ASSERT_GT(page, 1);
    Key(GuiTest::QtKeys::End);
    EXPECT_EQ(l->GetItemIndex(), n - 1);
    EXPECT_EQ(l->GetTopIndex(), n - page);
    Key(GuiTest::QtKeys::Home);
    EXPECT_EQ(l->GetItemIndex(), 0);
    EXPECT_EQ(l->GetTopIndex(), 0);
    l->SetItemIndex(700000);
    // With a page of 7 rows the top would be 699994, and rows 699994 to 700000 fill the page.
    EXPECT_EQ(l->GetTopIndex(), 700000 - page + 1) << "the row ends the page";
    Key(GuiTest::QtKeys::PageDown);
    // The row that ended the page now starts it, and the selection goes to the new page's last
    // row: 700006 with a page of 7.
    EXPECT_EQ(l->GetItemIndex(), 700000 + page - 1);
    EXPECT_EQ(l->GetTopIndex(), 700000);
    l->SetItemIndex(5);
    EXPECT_EQ(l->GetTopIndex(), 5) << "a row above the page starts it";
    EXPECT_EQ(l->ItemRect(5).Top, 0);

    items->Clear();
    l->SetSorted(true);
    items->BeginUpdate();
    // 100,000 names in a scrambled order (each residue of a step prime to the count once).
    for (int32_t i = 0; i < 100000; ++i)
        items->Add(Name(static_cast<int>((static_cast<int64_t>(i) * 7919) % 100000)));
    items->EndUpdate();
    ASSERT_EQ(items->GetCount(), 100000);
    // Compares about a hundred neighbouring pairs spread over the list, not all of them. The names
    // are all different, so each pair must be strictly ascending.
    for (int32_t i = 1; i < items->GetCount(); i += 997)
        ASSERT_LT(items->Get(i - 1), items->Get(i)) << i;
    EXPECT_EQ(WindowRows(l), 100000);
}

// Variable row heights: a row below the page ends it, with as many rows above it as fit.
TEST_F(ClListBoxTest, ARowBelowThePageEndsItWhateverTheRowHeights) {
    TClListBox* l = MakeList(0, 150, 100);
    l->SetStyle(lbOwnerDrawVariable);
    // The heights repeat as 10, 17, 24, so the number of rows that fit depends on where the page
    // starts.
    l->SetOnMeasureItem([](TWinControl*, int32_t Index, int32_t& Height) { Height = 10 + Index % 3 * 7; });
    // The rows are drawn by nobody here; only their heights matter.
    l->SetOnDrawItem([](TWinControl*, int32_t, const TRect&, TOwnerDrawState) {});
    for (int i = 0; i < 200; ++i)
        l->GetItems()->Add(Name(i));
    Show();
    const int32_t client = l->GetClientHeight();
    // Must give the same heights as the OnMeasureItem handler above, since the expected positions
    // are summed from it.
    auto height = [](int32_t Row) { return 10 + Row % 3 * 7; };
    const struct {
        int32_t Row;
        bool FromAbove; // the row lies below the page before the jump
    } jumps[] = {{150, true}, {60, false}, {199, true}, {61, false}};
    // The jumps build on each other: 150 lies below the first page, 60 above the page that 150
    // left, 199 below again and 61 above again. Changing their order changes which side each row
    // comes from.
    for (const auto& jump : jumps) {
        SCOPED_TRACE(jump.Row);
        l->SetItemIndex(jump.Row);
        const int32_t top = l->GetTopIndex();
        const TRect r = l->ItemRect(jump.Row);
        if (!jump.FromAbove) {
            EXPECT_EQ(top, jump.Row) << "a row above the page starts it";
            continue;
        }
        EXPECT_LE(r.Bottom, client) << "the row is shown whole";
        // With a client height of 98, say, row 150 puts the top at 146: 24 + 10 + 17 + 24 + 10 =
        // 85 fits, and the 17 of row 145 would make it 102.
        EXPECT_GT(r.Bottom + height(top - 1), client) << "one row more above would push it out";
        int32_t sum = 0;
        for (int32_t i = top; i <= jump.Row; ++i)
            sum += height(i);
        EXPECT_EQ(r.Bottom, sum);
    }
}

// Typing a character moves to the next row whose text begins with it, letter case aside, also in other
// scripts, going round to the top; the change is the user's, as a click is.
TEST_F(ClListBoxTest, TypingMovesToTheNextRowBeginningWithTheCharacter) {
    TClListBox* l = MakeList();
    for (const char16_t* s : {u"alpha", u"Beta", u"bravo", u"Журнал", u"beta two"})
        l->GetItems()->Add(s);
    int clicks = 0;
    l->SetOnClick([&](TObject*) { ++clicks; });
    Show();
    l->SetFocus();
    // The search starts after the current row and goes round. From row 4 a "b" finds row 1 again;
    // "z" matches nothing and stays; the last "a" comes round to row 0, where it already is.
    const struct {
        std::u16string Typed;
        int32_t Row;
    } steps[] = {
        {u"b", 1}, {u"b", 2}, {u"B", 4}, {u"b", 1}, {u"ж", 3}, {u"A", 0}, {u"z", 0}, {u"a", 0},
    };
    int expectedClicks = 0;
    int32_t row = -1;
    for (const auto& step : steps) {
        SCOPED_TRACE(testing::Message() << "typed " << static_cast<int>(step.Typed[0]));
        Type(step.Typed);
        EXPECT_EQ(l->GetItemIndex(), step.Row);
        // OnClick is due only when the row really changes, so the last two steps, which stay on
        // row 0, raise nothing.
        if (step.Row != row) ++expectedClicks;
        row = step.Row;
        EXPECT_EQ(clicks, expectedClicks);
    }
    // A handler that takes the key keeps the row.
    l->SetOnKeyPress([](TObject*, char& Key) { Key = 0; });
    Type(u"b");
    EXPECT_EQ(l->GetItemIndex(), 0);

    // In an extended selection the row is selected alone.
    l->SetOnKeyPress(nullptr);
    l->SetMultiSelect(true);
    Pump();
    // Changing MultiSelect makes the window again, so the focus is given once more before typing.
    l->SetFocus();
    l->SetSelected(0, true);
    // Two rows are selected first, so that a count of 1 afterwards shows that typing dropped both.
    l->SetSelected(3, true);
    Type(u"b");
    EXPECT_EQ(l->GetItemIndex(), 1);
    EXPECT_EQ(l->GetSelCount(), 1);
    EXPECT_TRUE(l->GetSelected(1));
}

TEST_F(ClListBoxTest, AHandlerThatClearsTheItemsInOnClick) {
    TClListBox* l = MakeList(4);
    // By the time OnClick returns the clicked row is gone, so the box must not count on row 2 in
    // whatever it does after raising the event.
    l->SetOnClick([&](TObject*) { l->GetItems()->Clear(); });
    Show();
    const TRect r = l->ItemRect(2);
    Click(l, r.Left + 5, r.Top + 2);
    Pump();
    EXPECT_EQ(l->GetItems()->GetCount(), 0);
    EXPECT_EQ(WindowRows(l), 0);
    EXPECT_EQ(l->GetItemIndex(), -1);
}

TEST_F(ClListBoxTest, ANewWindowKeepsItemsAndRowDataButNotTheSelection) {
    TClListBox* l = MakeList(30, 150, 60);
    l->SetState(3, cbChecked);
    l->SetImageIndex(4, 2);
    Show();
    l->SetItemIndex(20);
    // Makes sure the box was scrolled; otherwise the top row of 0 at the end would say nothing
    // about the new window.
    ASSERT_GT(l->GetTopIndex(), 0);
    l->SetMultiSelect(true); // makes the window again
    Pump();
    EXPECT_EQ(l->GetItems()->GetCount(), 30);
    EXPECT_EQ(WindowRows(l), 30);
    // States and image indexes are kept outside the window and outlive it, while the selection and
    // the scroll position belong to the window and are lost with it.
    EXPECT_EQ(l->GetState(3), cbChecked);
    EXPECT_EQ(l->GetImageIndex(4), 2);
    EXPECT_EQ(l->GetSelCount(), 0) << "the window's selection starts afresh";
    EXPECT_EQ(l->GetTopIndex(), 0);
}

TEST_F(ClListBoxTest, ColumnsSetTheColumnWidth) {
    TClListBox* l = MakeList(12, 150, 60);
    l->SetColumns(3);
    Show();
    EXPECT_NE(Windows::GetWindowLong(l->GetHandle(), GWL_STYLE) & LBS_MULTICOLUMN, 0);
    // (Width + Columns - 3) div Columns
    const int32_t width = (150 + 3 - 3) / 3;
    // The formula uses the width of the whole control, 150, and not that of its client area: three
    // columns are 50 wide each.
    EXPECT_EQ(l->ItemRect(0).Width(), width);
    l->SetColumns(2); // between two column counts: only the width
    // Whole-number division: 149 / 2 gives 74.
    EXPECT_EQ(l->ItemRect(0).Width(), (150 + 2 - 3) / 2);
}

// ---------------------------------------------------------------------------------------------------
// Line hints

class ClListBoxHintTest : public ClListBoxTest {
protected:
    // The pauses are set to values of the tests' own, which their clock steps are written for: 199
    // and 1 to reach the first, 900 for the second. They belong to the application, so TearDown
    // has to set them back for other tests.
    void SetUp() override {
        ClListBoxTest::SetUp();
        Forms::Application->SetHintPause(200);
        Forms::Application->SetHintHidePause(900);
    }
    void TearDown() override {
        // The pointer leaves the form, so that the next test starts with no control under it.
        GuiTest::QtMouseLeave(Top());
        Pump();
        Forms::Application->SetHintPause(500);
        Forms::Application->SetHintHidePause(2500);
        ClListBoxTest::TearDown();
    }
    // X and Y are in the box's client coordinates and are turned into the form's, where the mouse
    // event is sent. The pump lets the box handle the move before the test goes on.
    void MoveTo(TCustomClListBox* L, int X, int Y) {
        const TPoint p = At(L, X, Y);
        GuiTest::QtMouseMove(Top(), p.X, p.Y);
        Pump();
    }
    // Time passes for the hints when a test advances this clock, so a pause can be checked to the
    // millisecond without waiting.
    TTestClock Clock;
};

TEST_F(ClListBoxHintTest, ARowTooWideGetsAHintAfterTheHintPause) {
    TClListBox* l = MakeList(0, 100, 100);
    l->SetShowLineHint(true);
    l->GetItems()->Add(u"fits");
    l->GetItems()->Add(u"a row much too wide for the little box it is in");
    Show();
    const int32_t h = l->GetItemHeight();
    MoveTo(l, 10, h + h / 2);
    EXPECT_EQ(l->GetLineHintRow(), 1);
    // One millisecond short of the pause of 200; the next Advance completes it.
    Clock.Advance(199);
    EXPECT_EQ(l->GetLineHintWindow(), nullptr) << "not before the pause";
    Clock.Advance(1);
    TClHintWindow* hint = l->GetLineHintWindow();
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->ClassName(), "TClListBoxHintWindow");
    EXPECT_EQ(hint->GetWideCaption(), l->GetItems()->Get(1));
    TRect r;
    Windows::GetWindowRect(hint->GetHandle(), r);
    // The hint is placed from the row's corner on the screen, so the row's client position is
    // converted before the two are compared.
    const TPoint row = l->ClientToScreen(l->ItemRect(1).TopLeft());
    EXPECT_EQ(r.Left, row.X - 3) << "3 pixels left of the row";
    EXPECT_EQ(r.Top, row.Y - 3) << "and 3 pixels above it";
    Clock.Advance(900);
    Pump();
    EXPECT_EQ(l->GetLineHintWindow(), nullptr) << "gone after HintHidePause";
    // A row that fits gets none.
    MoveTo(l, 10, h / 2);
    // Twice the pause, so a hint that was merely late would be up by now.
    Clock.Advance(400);
    EXPECT_EQ(l->GetLineHintWindow(), nullptr);
    EXPECT_EQ(l->GetLineHintRow(), -1);
}

TEST_F(ClListBoxHintTest, TheTopPixelOfARowBelongsToThatRow) {
    TClListBox* l = MakeList(0, 100, 100);
    l->SetShowLineHint(true);
    l->GetItems()->Add(u"the first row, much too wide for the little box");
    l->GetItems()->Add(u"fits");
    l->GetItems()->Add(u"the third row, much too wide for the little box");
    Show();
    const int32_t h = l->GetItemHeight();
    for (const int32_t row : {0, 2}) {
        SCOPED_TRACE(row);
        // Row 2 is entered at y = 2 * h exactly. Taking that pixel for part of the row above would
        // give row 1, which fits and so gets no hint.
        MoveTo(l, 10, row * h);
        EXPECT_EQ(l->GetLineHintRow(), row);
        Clock.Advance(200);
        TClHintWindow* hint = l->GetLineHintWindow();
        ASSERT_NE(hint, nullptr) << "shown after one pause";
        EXPECT_EQ(hint->GetWideCaption(), l->GetItems()->Get(row));
        Clock.Advance(900);
        Pump();
        // Resting on the row that fits ends the hint for this row, so the next pass starts with
        // none pending.
        MoveTo(l, 10, h + h / 2);
    }
}

// Frees of the hint window are recorded, with whether the window was handling a message then.
class TFreeWatch : public TComponent {
public:
    using TComponent::TComponent;
    bool Freed = false;
    bool FreedInsideItsMessage = false;
    // Set from outside, by the window procedure the test puts around the hint's own.
    bool Inside = false;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override {
        TComponent::Notification(AComponent, Operation);
        // A component that was asked for FreeNotification reports its destruction here with
        // opRemove. The watch's own removal is not counted.
        if (Operation == opRemove && AComponent != this) {
            Freed = true;
            // Copied at the moment of the free, because Inside changes again once the message
            // returns.
            FreedInsideItsMessage = Inside;
        }
    }
};

TEST_F(ClListBoxHintTest, AHiddenHintWindowIsFreedAfterItsOwnMessage) {
    TClListBox* l = MakeList(0, 100, 100);
    l->SetShowLineHint(true);
    l->GetItems()->Add(u"a row much too wide for the little box it is in");
    Show();
    MoveTo(l, 10, 4);
    Clock.Advance(200);
    TClHintWindow* hint = l->GetLineHintWindow();
    ASSERT_NE(hint, nullptr);
    TFreeWatch watch(nullptr);
    hint->FreeNotification(&watch);
    // Listen around the box's own listening: Inside is set while the window handles a message.
    TWndMethod boxProc = hint->GetWindowProc();
    hint->SetWindowProc([&watch, boxProc](TMessage& M) {
        // Hiding a window sends further messages from within the first. Restoring the former value
        // keeps Inside true until the outermost one has returned.
        const bool outer = watch.Inside;
        watch.Inside = true;
        boxProc(M);
        watch.Inside = outer;
    });
    Windows::ShowWindow(hint->GetHandle(), SW_HIDE);
    EXPECT_FALSE(watch.FreedInsideItsMessage);
    EXPECT_EQ(l->GetLineHintWindow(), nullptr) << "the box let go of the hidden hint";
    // The free was put off to the message loop, which runs here. From now on the hint pointer is
    // dead and only the watch may be read.
    Pump();
    EXPECT_TRUE(watch.Freed) << "freed once its message returned";
    EXPECT_FALSE(watch.FreedInsideItsMessage);
}

TEST_F(ClListBoxHintTest, AHiddenHintWindowKeepsAnsweringItsOwnMessagesUntilFreed) {
    TClListBox* l = MakeList(0, 100, 100);
    l->SetShowLineHint(true);
    l->GetItems()->Add(u"a row much too wide for the little box it is in");
    Show();
    MoveTo(l, 10, 4);
    Clock.Advance(200);
    TClHintWindow* hint = l->GetLineHintWindow();
    ASSERT_NE(hint, nullptr);
    // A hint lets clicks through to what lies under it: its own method answers the hit test.
    ASSERT_EQ(hint->Perform(WM_NCHITTEST, 0, 0), HTTRANSPARENT);
    Windows::ShowWindow(hint->GetHandle(), SW_HIDE);
    // The box has already let go of the hint, but nothing has pumped since, so the window still
    // exists and the pointer can still be used below.
    ASSERT_EQ(l->GetLineHintWindow(), nullptr);
    // Hidden, and not yet freed: its messages still reach its own method.
    EXPECT_EQ(hint->Perform(WM_NCHITTEST, 0, 0), HTTRANSPARENT);
    // Runs the free that was put off, so the hint does not outlast the test.
    Pump();
}

} // namespace
} // namespace cllistbox_test
