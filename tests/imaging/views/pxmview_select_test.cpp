// The thumbnail view's selection: clicks with Ctrl and Shift (a run of indices or a rectangle of the
// grid), drags, the keyboard's moves, batches, and deleting what is selected.
#include "pxmview_fixtures.h"

#include <gtest/gtest.h>

#include <vector>

namespace pxmview_select_test {

using namespace PxMViewTest;

namespace {

constexpr uint32_t Red = 0xFF0000;

using TList = std::vector<int32_t>;

// Names each image by its first index, so that deletions can be followed (the pictures are there: the
// names are never loaded).
void Named(TPxImageMView* V) {
    for (int32_t i = 0; i < V->GetImageCount(); ++i)
        V->SetImageFileName(i, std::to_string(i));
}

std::vector<std::string> Names(TPxImageMView* V) {
    std::vector<std::string> r;
    for (int32_t i = 0; i < V->GetImageCount(); ++i)
        r.push_back(V->GetImageFileName(i));
    return r;
}

} // namespace

class PxMViewSelect : public PxMViewShown {
protected:
    void SetUp() override {
        PxMViewShown::SetUp();
        Size(420, 330); // 4 columns, 3 rows of 100 x 100 cells
        View->SetGridWidth(-1);
        View->SetEnableMultiSelect(true);
        AddSolids(View, 10, 10, 10, {Red});
        Named(View);
        View->Deselect();
    }
    void Click(int32_t Index, WPARAM Keys = 0) {
        const TPoint c = CellCentre(Index);
        ClickAt(c.X, c.Y, Keys);
    }
};

TEST_F(PxMViewSelect, AClickReplacesACtrlClickTogglesAndOffLeavesNothingCurrent) {
    std::vector<int32_t> told;
    View->SetOnImageSelect([&](TObject*, int32_t idx) { told.push_back(idx); });
    Click(2);
    EXPECT_EQ(View->GetSelectedItem(), 2);
    EXPECT_EQ(MultiSelected(), TList{2});
    Click(5, MK_CONTROL);
    EXPECT_EQ(View->GetSelectedItem(), 5);
    EXPECT_EQ(MultiSelected(), (TList{2, 5}));
    // Ctrl-click on a selected image: it leaves the list and no image is current.
    Click(5, MK_CONTROL);
    EXPECT_EQ(View->GetSelectedItem(), -1);
    EXPECT_EQ(MultiSelected(), TList{2});
    EXPECT_FALSE(View->IsSelected(5));
    Click(7);
    EXPECT_EQ(MultiSelected(), TList{7});
    EXPECT_EQ(told, (std::vector<int32_t>{2, 5, -1, 7}));
}

TEST_F(PxMViewSelect, ShiftClickSelectsARunOrARectangleOfTheGrid) {
    Click(1);
    Click(6, MK_SHIFT);
    EXPECT_EQ(MultiSelected(), (TList{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(View->GetSelectedItem(), 6);
    // Backwards, from the current image.
    Click(4);
    Click(1, MK_SHIFT);
    EXPECT_EQ(MultiSelected(), (TList{4, 3, 2, 1}));
    // A rectangle from row 1, column 1 (image 5) to row 2, column 2 (image 10 does not exist): 5, 6, 9.
    View->SetMultiSelectionOptions({pxmoRegion});
    Click(5);
    View->SelectAtPos(CellCentre(6).X, CellCentre(9).Y + 104, TShiftState{ssShift}); // row 2, column 2
    EXPECT_EQ(View->GetSelectedItem(), 5); // no image there: nothing changes
    Click(9, MK_SHIFT);
    EXPECT_EQ(MultiSelected(), (TList{5, 9}));
}

TEST_F(PxMViewSelect, ShiftClickWithoutACurrentImageTakesTheRegionFromTheFirstCell) {
    View->SetMultiSelectionOptions({pxmoRegion});
    ASSERT_EQ(View->GetSelectedItem(), -1);
    Click(6, MK_SHIFT); // row 1, column 2
    EXPECT_EQ(MultiSelected(), (TList{0, 1, 2, 4, 5, 6}));
    EXPECT_EQ(View->GetSelectedItem(), 6);
}

TEST_F(PxMViewSelect, WithoutMultiSelectNothingIsListedAndNothingDeleted) {
    View->SetEnableMultiSelect(false);
    Click(3);
    Click(5, MK_SHIFT);
    EXPECT_EQ(View->GetSelectedItem(), 5);
    EXPECT_FALSE(View->IsSelected(5));
    EXPECT_EQ(View->GetMultiSelectedImagesCount(), 0);
    View->DeleteSelectedImages();
    EXPECT_EQ(View->GetImageCount(), 10);
}

TEST_F(PxMViewSelect, TheKeysMoveTheSelectionWithinTheList) {
    View->SetSelectedItem(5);
    View->SelectSeek(iskDown);
    EXPECT_EQ(View->GetSelectedItem(), 9);
    // Down stops at the last image.
    View->SelectSeek(iskDown);
    EXPECT_EQ(View->GetSelectedItem(), 9);
    View->SelectSeek(iskUp);
    EXPECT_EQ(View->GetSelectedItem(), 5);
    // A page is 4 columns by 3 rows: past the end it changes nothing.
    View->SelectSeek(iskPagDown);
    EXPECT_EQ(View->GetSelectedItem(), 5);
    View->SetSelectedItem(0);
    View->SelectSeek(iskPagDown);
    EXPECT_EQ(View->GetSelectedItem(), 0);
    View->SelectSeek(iskLast);
    EXPECT_EQ(View->GetSelectedItem(), 9);
    View->SelectSeek(iskFirst);
    EXPECT_EQ(View->GetSelectedItem(), 0);
    View->SelectSeek(iskLeft);
    EXPECT_EQ(View->GetSelectedItem(), 0);
    View->SelectSeek(iskRight);
    EXPECT_EQ(View->GetSelectedItem(), 1);
    // Through the keyboard.
    GuiTest::PostKey(View->GetHandle(), WM_KEYDOWN, VK_END);
    GuiTest::PostKey(View->GetHandle(), WM_KEYUP, VK_END);
    Pump();
    EXPECT_EQ(View->GetSelectedItem(), 9);
}

TEST_F(PxMViewSelect, AMoveOutOfViewScrollsTheNewImageIn) {
    Size(420, 150); // one row shows
    View->SetSelectedItem(1);
    View->SelectSeek(iskDown);
    EXPECT_EQ(View->GetSelectedItem(), 5);
    EXPECT_EQ(View->GetImageVisibility(5), 2);
    EXPECT_EQ(View->GetViewY(), 104 + 104 + 4 - 150);
    View->SelectSeek(iskFirst);
    EXPECT_EQ(View->GetViewY(), 0);
}

TEST_F(PxMViewSelect, ABatchMakesTheLastListedImageCurrent) {
    View->BeginSelectImages();
    View->SetSelectedItem(3);
    View->SetSelectedItem(1);
    EXPECT_EQ(View->GetSelectedItem(), -1);
    View->EndSelectImages();
    EXPECT_EQ(View->GetSelectedItem(), 1);
    EXPECT_EQ(MultiSelected(), (TList{3, 1}));
}
TEST_F(PxMViewSelect, ABatchListingAnImageTwiceDeletesExactlyTheSelectedOnes) {
    View->BeginSelectImages();
    for (int32_t i : {2, 7, 2})
        View->SetSelectedItem(i);
    View->EndSelectImages();
    EXPECT_EQ(View->GetMultiSelectedImagesCount(), 2);
    View->DeleteSelectedImages();
    EXPECT_EQ(Names(View), (std::vector<std::string>{"0", "1", "3", "4", "5", "6", "8", "9"}));
}

TEST_F(PxMViewSelect, SelectAllListsEveryImage) {
    View->SelectAll();
    EXPECT_EQ(MultiSelected(), (TList{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(View->GetSelectedItem(), 9);
    View->DeleteSelectedImages();
    EXPECT_EQ(View->GetImageCount(), 0);
    EXPECT_EQ(View->GetSelectedItem(), -1);
}

TEST_F(PxMViewSelect, ADragSelectsFromThePressedImageToThePointer) {
    const TPoint a = CellCentre(1), b = CellCentre(6);
    Post(WM_LBUTTONDOWN, a.X, a.Y, MK_LBUTTON);
    Post(WM_MOUSEMOVE, b.X, b.Y, MK_LBUTTON);
    Post(WM_LBUTTONUP, b.X, b.Y);
    EXPECT_EQ(MultiSelected(), (TList{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(View->GetSelectedItem(), 6);
}

TEST_F(PxMViewSelect, APointAboveOrLeftOfTheGridHitsNoImage) {
    // Such a point names a negative grid index, which is no image either.
    View->SetViewY(0);
    EXPECT_EQ(View->ImageAtPos(4, -200), -1);
    EXPECT_EQ(View->ImageAtPos(-300, 4), -1);
}

TEST_F(PxMViewSelect, ThePressOfADoubleClickStartsNothing) {
    Click(2);
    const TPoint c = CellCentre(6);
    Post(WM_LBUTTONDOWN, c.X, c.Y, MK_LBUTTON);
    Post(WM_LBUTTONUP, c.X, c.Y);
    EXPECT_EQ(MultiSelected(), TList{6});
    // The second press, a few pixels on, is the double click's: the press the view remembers stays the
    // first one, and nothing is selected until the release.
    Post(WM_LBUTTONDBLCLK, c.X + 5, c.Y + 5, MK_LBUTTON);
    EXPECT_EQ(View->GetSelection().Press, c);
    EXPECT_FALSE(View->GetSelection().DoubleClick);
    Post(WM_LBUTTONUP, c.X + 5, c.Y + 5);
    EXPECT_EQ(MultiSelected(), TList{6});
    EXPECT_EQ(View->GetSelectedItem(), 6);
}

TEST_F(PxMViewSelect, DraggingWithScrollOnPansTheView) {
    Size(420, 150);
    View->SetMouseInteract({mmiScroll});
    Post(WM_LBUTTONDOWN, 50, 120, MK_LBUTTON);
    Post(WM_MOUSEMOVE, 40, 60, MK_LBUTTON);
    EXPECT_EQ(View->GetViewX(), 0); // the content is no wider than the client
    EXPECT_EQ(View->GetViewY(), 60);
    Post(WM_LBUTTONUP, 40, 20);
    EXPECT_EQ(View->GetViewY(), 100);
    EXPECT_EQ(View->GetSelectedItem(), -1); // selecting is off
}

TEST_F(PxMViewSelect, AHandlerThatDeletesTheSelectedImageLeavesAConsistentView) {
    View->SetOnImageSelect([&](TObject*, int32_t idx) {
        if (idx >= 0) View->DeleteImage(idx);
    });
    Click(3);
    EXPECT_EQ(View->GetImageCount(), 9);
    EXPECT_EQ(View->GetImageFileName(3), "4");
    EXPECT_LT(View->GetSelectedItem(), View->GetImageCount());
    View->Invalidate();
    Pump();
    // A client of no size lays out and paints nothing, and hits nothing.
    Size(0, 0);
    EXPECT_EQ(View->ImageAtPos(0, 0), -1);
    View->SelectSeek(iskPagDown);
    Pump();
}

} // namespace pxmview_select_test
