// The thumbnail view's list operations and the selection they keep, removal of unreadable images, the
// last-operation report the attached components read, and playing on the frame timer.
#include "pxmview_fixtures.h"

#include "platform/rtl/testclock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pxmview_list_test {

using namespace PxMViewTest;

namespace {

constexpr uint32_t Red = 0xFF0000, Green = 0x00FF00, Blue = 0x0000FF;

// The file names of the images in list order: they identify the records.
std::vector<std::string> Names(TPxImageMView* V) {
    std::vector<std::string> r;
    for (int32_t i = 0; i < V->GetImageCount(); ++i)
        r.push_back(V->GetImageFileName(i));
    return r;
}

void Named(TPxImageMView* V, int32_t Count) {
    for (int32_t i = 0; i < Count; ++i)
        V->SetImageFileName(V->AppendImage(), "img" + std::to_string(i));
}

} // namespace

TEST(PxImageMView, DefaultsAndAnEmptyRecord) {
    TPxImageMView v(nullptr);
    EXPECT_EQ(v.GetWidth(), 180);
    EXPECT_EQ(v.GetHeight(), 90);
    EXPECT_EQ(v.GetStoreOptions(), TPxMViewStoreOptions{});
    EXPECT_EQ(v.GetOptions(), TPxMViewOptions{});
    EXPECT_EQ(v.GetSelectedItem(), -1);
    v.InsertImageEx(5);
    ASSERT_EQ(v.GetImageCount(), 1);
    EXPECT_EQ(v.GetImageID(0), -1);
    EXPECT_EQ(v.GetImageFileName(0), "");
    EXPECT_EQ(v.GetImageBackground(0), clBtnFace);
    EXPECT_EQ(v.GetImageWidth(0), 0);
    // A bad index reads as the default.
    EXPECT_EQ(v.GetImageID(1), -1);
    EXPECT_EQ(v.GetImageTopText(-1), nullptr);
    EXPECT_EQ(v.GetImageX(7), 0);
    // A file name and an ID exclude each other.
    v.SetImageFileName(0, "a.png");
    v.SetImageID(0, 7);
    EXPECT_EQ(v.GetImageFileName(0), "");
    v.SetImageFileName(0, "b.png");
    EXPECT_EQ(v.GetImageID(0), -1);
}

TEST_F(PxMViewShown, DeletingKeepsTheSelectedImageOrHandsTheSelectionToTheNewLast) {
    Named(View, 4);
    View->SetSelectedItem(3);
    View->DeleteImage(3);
    EXPECT_EQ(Names(View), (std::vector<std::string>{"img0", "img1", "img2"}));
    EXPECT_EQ(View->GetSelectedItem(), 2); // the selected last image went: the new last is selected
    View->SetSelectedItem(1);
    View->DeleteImage(0);
    EXPECT_EQ(View->GetSelectedItem(), 0); // the same image, now at 0
    EXPECT_EQ(View->GetImageFileName(View->GetSelectedItem()), "img1");
    View->DeleteImage(1);
    EXPECT_EQ(View->GetImageFileName(View->GetSelectedItem()), "img1");
    EXPECT_FALSE(View->DeleteImageNU(5));
    View->DeleteImage(0);
    View->DeleteImage(0);
    EXPECT_EQ(View->GetImageCount(), 0);
    EXPECT_EQ(View->GetSelectedItem(), -1);
}

TEST_F(PxMViewShown, MoveImageKeepsTheSelectionExceptPastTheEnd) {
    Named(View, 4);
    View->SetSelectedItem(1);
    View->MoveImage(1, 3);
    EXPECT_EQ(Names(View), (std::vector<std::string>{"img0", "img2", "img3", "img1"}));
    EXPECT_EQ(View->GetSelectedItem(), 3);
    View->SetSelectedItem(0);
    View->MoveImage(2, 0);
    EXPECT_EQ(Names(View), (std::vector<std::string>{"img3", "img0", "img2", "img1"}));
    EXPECT_EQ(View->GetImageFileName(View->GetSelectedItem()), "img3"); // the index it had before
    // The selected image moved to or past the count goes to the end, and nothing is selected.
    View->SetSelectedItem(1);
    View->MoveImage(1, 9);
    EXPECT_EQ(Names(View), (std::vector<std::string>{"img3", "img2", "img1", "img0"}));
    EXPECT_EQ(View->GetSelectedItem(), -1);
    // Bad arguments change nothing.
    View->MoveImage(-1, 0);
    View->MoveImage(4, 0);
    View->MoveImage(2, 2);
    EXPECT_EQ(Names(View), (std::vector<std::string>{"img3", "img2", "img1", "img0"}));
}

TEST_F(PxMViewShown, TheAttachedComponentsHearOfInsertsAndDeletes) {
    std::vector<std::pair<int32_t, int32_t>> heard;
    View->RegisterBitmapChangeEvent([&](TObject*, bool Destroying) {
        if (!Destroying && View->GetLastOp() != 0) heard.push_back({View->GetLastOp(), View->GetLastOpIdx()});
    });
    View->AppendImage();
    View->InsertImageEx(0);
    View->DeleteImage(1);
    EXPECT_EQ(heard, (std::vector<std::pair<int32_t, int32_t>>{{1, 0}, {1, 0}, {2, 1}}));
    EXPECT_EQ(View->GetLastOp(), 0);
}

TEST_F(PxMViewShown, RemoveCorruptedDropsAnUnreadableFileAtTheFirstPaint) {
    View->SetThreadPoolSize(0);
    View->SetRemoveCorrupted(true);
    AddSolids(View, 1, 10, 10, {Red});
    View->SetImageFileName(View->AppendImage(), std::string(KELVOR_SOURCE_DIR) + "/no/such/picture.png");
    AddSolids(View, 1, 10, 10, {Blue});
    View->Deselect();
    ASSERT_EQ(View->GetImageCount(), 3);
    View->Invalidate();
    Pump();
    ASSERT_EQ(View->GetImageCount(), 2);
    EXPECT_EQ(View->GetImageFileName(1), "");
    // The pass started over: both remaining cells are drawn where the layout now puts them.
    EXPECT_EQ(View->GetImageX(1), 108);
    EXPECT_EQ(ControlTest::Client(View).At(108 + 50, 4 + 50), Blue);
}

TEST_F(PxMViewShown, PlayingWithoutDelaysAdvancesEvery10MsAndStopsAfterTheLastWithoutLoop) {
    TTestClock clock;
    View->SetStyle(pxmsFlat);
    AddSolids(View, 3, 100, 100, {Red, Green, Blue});
    View->SetSelectedItem(1);
    View->SetPlayLoop(false);
    View->SetPlaying(true);
    EXPECT_EQ(View->GetDisplayMode(), mdSingle);
    EXPECT_EQ(View->GetSelectedItem(), -1);
    Pump();
    EXPECT_EQ(ControlTest::Client(View).At(50, 50), Red);
    EXPECT_EQ(View->GetVisibleFrame(), 1);
    clock.Advance(9);
    EXPECT_EQ(View->GetVisibleFrame(), 1);
    clock.Advance(1);
    EXPECT_EQ(View->GetVisibleFrame(), 2);
    EXPECT_EQ(ControlTest::Client(View).At(50, 50), Green);
    clock.Advance(10);
    // The last frame was shown: playing ends with the first frame current, in the single mode, with the
    // selection not restored.
    EXPECT_FALSE(View->GetPlaying());
    EXPECT_EQ(View->GetVisibleFrame(), 0);
    EXPECT_EQ(ControlTest::Client(View).At(50, 50), Blue);
    EXPECT_EQ(View->GetDisplayMode(), mdSingle);
    EXPECT_EQ(View->GetSelectedItem(), -1);
    clock.Advance(100);
    EXPECT_EQ(View->GetVisibleFrame(), 0);
}

TEST_F(PxMViewShown, StoppingPlayGivesBackTheModeAndTheSelection) {
    TTestClock clock;
    AddSolids(View, 2, 10, 10, {Red});
    View->SetSelectedItem(1);
    View->SetImageDelayTime(0, 50);
    View->SetPlaying(true);
    clock.Advance(49);
    EXPECT_EQ(View->GetVisibleFrame(), 1);
    clock.Advance(1);
    EXPECT_EQ(View->GetVisibleFrame(), 0); // looping
    View->SetPlaying(false);
    EXPECT_EQ(View->GetDisplayMode(), mdGrid);
    EXPECT_EQ(View->GetSelectedItem(), 1);
}

TEST_F(PxMViewShown, PlayingAnEmptyListShowsNothingAndSetsNoTimer) {
    TTestClock clock;
    View->SetPlaying(true);
    EXPECT_EQ(View->GetVisibleFrame(), 0);
    clock.Advance(100);
    EXPECT_EQ(View->GetVisibleFrame(), 0);
    // Images inserted later (the insert stops playing) can be played again.
    AddSolids(View, 2, 10, 10, {Red});
    EXPECT_FALSE(View->GetPlaying());
    View->SetPlaying(true);
    EXPECT_EQ(View->GetVisibleFrame(), 1);
    clock.Advance(10);
    EXPECT_EQ(View->GetVisibleFrame(), 0);
}

TEST_F(PxMViewShown, AFrameChangeWithATransitionEndsOnTheNewFrame) {
    TTestClock clock;
    View->SetStyle(pxmsFlat);
    AddSolids(View, 2, 100, 100, {Red, Blue});
    View->Deselect();
    View->SetDisplayMode(mdSingle);
    View->SetTransitionEffect(pxttCrossDissolve);
    View->SetTransitionDuration(200);
    Pump();
    View->SetVisibleFrame(1);
    EXPECT_EQ(View->GetVisibleFrame(), 1);
    EXPECT_TRUE(View->GetTransitionRunning());
    clock.Advance(400);
    Pump();
    EXPECT_FALSE(View->GetTransitionRunning());
    EXPECT_EQ(ControlTest::Client(View).At(50, 50), Blue);
}

} // namespace pxmview_list_test
