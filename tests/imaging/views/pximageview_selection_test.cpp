// The image view as the processing component uses it: its selection (saved into and restored from
// undo entries), and the component attached to a real view.
#include "imaging/core/pximageproc.h"

#include "pximageview_fixtures.h"

#include <gtest/gtest.h>

namespace pximageview_selection_test {

namespace {

using PxViewTest::Coded;
using PxViewTest::SetPicture;
using PxViewTest::Triple;

// Sets the pixels of Box (inclusive) in the view's selection mask.
void Select(TPxImageView& View, const TRect& Box) {
    TPxMask* m = View.GetSelectionMask();
    ASSERT_EQ(m->GetWidth(), View.GetPxBitmap()->GetWidth());
    for (int32_t y = Box.Top; y <= Box.Bottom; ++y)
        for (int32_t x = Box.Left; x <= Box.Right; ++x)
            m->SetPixel(x, y, 1);
}

TEST(PxImageViewSelection, SavedSelectionComesBackOnlyAtTheSameSize) {
    TPxImageView v(nullptr);
    SetPicture(&v, 9, 7, Coded);
    EXPECT_FALSE(v.GetSelected());
    EXPECT_EQ(v.GetPolySelCount(), 0);
    EXPECT_EQ(v.GetSelectionBase(), pxsbClientArea);
    Select(v, Types::Rect(2, 1, 5, 4));

    // Through the component: a selection undo entry of the view.
    TPxImageProc p(nullptr);
    p.SetAttachedPxImage(&v);
    p.SetUndoLimit(2);
    p.SaveUndo(pxuSelection);
    ASSERT_EQ(p.UndoPeekAt(0), pxuSelection);
    v.GetSelectionMask()->Empty();
    p.Undo();
    EXPECT_EQ(v.GetSelectionMask()->GetPixel(3, 2), 1);
    EXPECT_EQ(v.GetSelectionMask()->x1, 2);
    EXPECT_EQ(v.GetSelectionMask()->y2, 4);

    // Directly: the record of another picture size is refused after its size.
    TMemoryStream s;
    v.SaveSelectionToStream(&s);
    TPxImageView other(nullptr);
    SetPicture(&other, 8, 7, Coded);
    s.SetPosition(0);
    EXPECT_FALSE(other.LoadSelectionFromStream(&s));
    EXPECT_EQ(s.GetPosition(), 8);
    EXPECT_TRUE(other.GetSelectionMask()->IsEmpty());

    // Records cut short anywhere leave the selection as it was.
    for (int64_t cut : {int64_t(4), int64_t(12), int64_t(30), s.GetSize() - 1}) {
        SCOPED_TRACE(cut);
        TMemoryStream part;
        s.SetPosition(0);
        part.CopyFrom(&s, cut);
        part.SetPosition(0);
        TPxImageView w(nullptr);
        SetPicture(&w, 9, 7, Coded);
        EXPECT_FALSE(w.LoadSelectionFromStream(&part));
        EXPECT_TRUE(w.GetSelectionMask()->IsEmpty());
    }
}

// The component on a real view: the whole picture without a selection, undo restores it, and
// detaching the view keeps its picture.
TEST(PxImageViewSelection, ProcessingComponentWorksOnTheViewsPicture) {
    TPxImageView v(nullptr);
    SetPicture(&v, 6, 5, Coded);
    TPxImageProc p(nullptr);
    p.SetAttachedPxImage(&v);
    EXPECT_EQ(p.GetPxBitmap(), v.GetPxBitmap());
    ASSERT_TRUE(p.RunOperation("Fill", TPxOperationChecks{},
                               [](TPxBitmap* b, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
                                   for (int32_t y = y1; y < y2; ++y)
                                       for (int32_t x = x1; x < x2; ++x)
                                           b->SetPixels_ie24RGB(x, y, TRGB{1, 2, 3});
                               }));
    EXPECT_EQ(v.GetPxBitmap()->GetPixels_ie24RGB(5, 4), (TRGB{1, 2, 3}));
    p.Undo();
    EXPECT_EQ(v.GetPxBitmap()->GetPixels_ie24RGB(5, 4), Triple(Coded(5, 4)));
    p.SetAttachedPxImage(nullptr);
    EXPECT_EQ(v.GetPxBitmap()->GetWidth(), 6);
    EXPECT_EQ(v.GetPxBitmap()->GetPixels_ie24RGB(5, 4), Triple(Coded(5, 4)));
}

} // namespace
} // namespace pximageview_selection_test
