// The image view as the processing component uses it: its selection (saved into and restored from
// undo entries), and the component attached to a real view.
#include "imaging/core/pximageproc.h"

#include "pximageview_fixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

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

// The polygon's points as a list, for comparisons.
std::vector<TPoint> Points(TPxImageView& View) {
    return std::vector<TPoint>(View.GetPolySelArray(), View.GetPolySelArray() + View.GetPolySelCount());
}

constexpr int32_t Brk = Pximageview::SelBreak;

// A view of W x H picture whose positions are picture coordinates.
void OnBitmap(TPxImageView& View, int W, int H) {
    SetPicture(&View, W, H, Coded);
    View.SetSelectionBase(pxsbBitmap);
}

// A rectangle takes the pixels from its first corner to its second, the far corner one past them; an
// empty rectangle keeps what was selected; Shift's addition keeps the old mask beside a break.
TEST(PxImageViewSelection, RectanglesAreAddedAfterABreakAndEmptyOnesChangeNothing) {
    TPxImageView v(nullptr);
    OnBitmap(v, 60, 50);
    v.SelectEx(20, 20, 10, 10, pxspReplace, false);
    EXPECT_EQ(Points(v), (std::vector<TPoint>{{10, 10}, {21, 10}, {21, 21}, {10, 21}}));
    EXPECT_TRUE(v.GetSelected());
    EXPECT_TRUE(v.GetSelectionMask()->IsEmpty()) << "the mask follows at EndSelect";
    v.EndSelect();
    EXPECT_EQ(v.GetSelectionMask()->x1, 10);
    EXPECT_EQ(v.GetSelectionMask()->x2, 20);
    EXPECT_EQ(v.GetSelectionMask()->y2, 20);
    EXPECT_EQ(v.GetSelX2(), 20);

    // x1 = x2 or y1 = y2: nothing at all.
    const std::vector<TPoint> before = Points(v);
    v.SelectEx(30, 5, 30, 40, pxspReplace, false);
    v.SelectEx(5, 30, 40, 30, pxspAdd, false);
    EXPECT_EQ(Points(v), before);
    EXPECT_EQ(v.GetSelectionMask()->GetPixel(15, 15), 1);

    // Added: a break, the second rectangle, and the first still in the mask.
    v.Select(40, 30, 45, 34, pxspAdd);
    EXPECT_EQ(
        Points(v),
        (std::vector<TPoint>{
            {10, 10}, {21, 10}, {21, 21}, {10, 21}, {Brk, Brk}, {40, 30}, {46, 30}, {46, 35}, {40, 35}}));
    EXPECT_EQ(v.GetSelectionMask()->GetPixel(15, 15), 1);
    EXPECT_EQ(v.GetSelectionMask()->GetPixel(45, 34), 1);
    EXPECT_EQ(v.GetSelectionMask()->GetPixel(46, 34), 0);
    EXPECT_EQ(v.GetPolySel(v.GetPolySelCount()), (TPoint{0, 0}));
    EXPECT_EQ(v.GetPolySel(-1), (TPoint{0, 0}));
    EXPECT_EQ(v.GetPolySel(5), (TPoint{40, 30}));

    // Square: as high as wide; corners clamped to the picture.
    v.SelectEx(50, 40, 70, 90, pxspReplace, true);
    EXPECT_EQ(Points(v), (std::vector<TPoint>{{50, 40}, {60, 40}, {60, 50}, {50, 50}}));
    v.DeSelect();
    EXPECT_FALSE(v.GetSelected());
    EXPECT_EQ(v.GetPolySelCount(), 0);
    EXPECT_TRUE(v.GetSelectionMask()->IsEmpty());
}

// An ellipse has a quarter of its smaller circumference in points (at least 3), clamped to the
// picture; one of no size selects nothing. Inverting takes everything else.
TEST(PxImageViewSelection, EllipsesAndInversion) {
    TPxImageView v(nullptr);
    OnBitmap(v, 60, 50);
    v.SelectEllipse(30, 25, 40, 20);
    // min(20, 10) x 2 pi = 62.8 -> 62 >> 2 = 15.
    ASSERT_EQ(v.GetPolySelCount(), 15);
    EXPECT_EQ(v.GetPolySel(0), (TPoint{50, 25}));
    EXPECT_EQ(v.GetSelectionMask()->GetPixel(30, 25), 1);
    EXPECT_EQ(v.GetSelectionMask()->GetPixel(30, 10), 0);
    const std::vector<TPoint> before = Points(v);
    v.SelectEllipse(30, 25, 0, 20);
    EXPECT_EQ(Points(v), before);
    // Radii 4 and 2: 3 points, the two left of the picture clamped to x 0.
    v.SelectEllipse(1, 1, 8, 4);
    EXPECT_EQ(Points(v), (std::vector<TPoint>{{5, 1}, {0, 2}, {0, 0}}));
    for (const TPoint& p : Points(v)) {
        EXPECT_GE(p.X, 0);
        EXPECT_GE(p.Y, 0);
    }
    v.Select(10, 10, 20, 20);
    v.InvertSelection();
    EXPECT_EQ(v.GetPolySelCount(), 0);
    EXPECT_EQ(v.GetSelectionMask()->GetPixel(15, 15), 0);
    EXPECT_EQ(v.GetSelectionMask()->GetPixel(0, 0), 1);
    EXPECT_EQ(v.GetSelectionMask()->GetPixel(59, 49), 1);
}

// The magic wand: connected similar pixels (as an outline or straight into the mask), or with
// pxwGlobal every similar pixel; a seed on the column x = width or the row y = height lies outside the
// picture and selects nothing, the selection staying as it was.
TEST(PxImageViewSelection, MagicWandModesAndSeedsOutsideThePicture) {
    // Two red squares apart on white.
    const auto picture = [](int X, int Y) {
        const bool a = X >= 2 && X < 6 && Y >= 2 && Y < 6, b = X >= 12 && X < 16 && Y >= 10 && Y < 14;
        return a || b ? 0xFF0000u : 0xFFFFFFu;
    };
    for (TPxMagicWandMode mode : {pxwInclusive, pxwExclusive, pxwGlobal}) {
        SCOPED_TRACE(int(mode));
        TPxImageView v(nullptr);
        SetPicture(&v, 20, 16, picture);
        v.SetSelectionBase(pxsbBitmap);
        v.SetMagicWandMode(mode);
        v.SelectMagicWand(3, 3);
        const TPxMask* m = v.GetSelectionMask();
        EXPECT_TRUE(v.GetSelected());
        EXPECT_EQ(m->GetPixel(2, 2), 1);
        EXPECT_EQ(m->GetPixel(5, 5), 1);
        EXPECT_EQ(m->GetPixel(6, 5), 0);
        EXPECT_EQ(m->GetPixel(13, 11), mode == pxwGlobal ? 1 : 0) << "the square not connected to the seed";

        // Seeds just outside: nothing changes.
        TMemoryStream before;
        v.SaveSelectionToStream(&before);
        for (TPoint seed : {TPoint{20, 3}, TPoint{3, 16}, TPoint{-1, 3}, TPoint{3, -1}}) {
            SCOPED_TRACE(seed.X * 100 + seed.Y);
            v.SelectMagicWand(seed.X, seed.Y);
            TMemoryStream after;
            v.SaveSelectionToStream(&after);
            ASSERT_EQ(after.GetSize(), before.GetSize());
            EXPECT_EQ(std::memcmp(after.GetMemory(), before.GetMemory(), size_t(before.GetSize())), 0);
            EXPECT_TRUE(v.GetSelected());
        }
        // A seed at x = width on a view without a selection selects nothing.
        v.DeSelect();
        v.SelectMagicWand(20, 0);
        EXPECT_FALSE(v.GetSelected());
        EXPECT_TRUE(v.GetSelectionMask()->IsEmpty());
    }
}

// The stream restores polygon and mask; one saved for 100 x 100 is refused by a 100 x 101 picture
// after its 8 size bytes; the saved-selection stack pops what it pushed and is false when empty.
TEST(PxImageViewSelection, StreamRoundTripAndTheSavedSelectionStack) {
    TPxImageView v(nullptr);
    OnBitmap(v, 100, 100);
    v.Select(10, 10, 30, 20);
    v.Select(50, 50, 60, 70, pxspAdd);
    const std::vector<TPoint> points = Points(v);
    TMemoryStream s;
    v.SaveSelectionToStream(&s);
    v.DeSelect();
    s.SetPosition(0);
    ASSERT_TRUE(v.LoadSelectionFromStream(&s));
    EXPECT_EQ(s.GetPosition(), s.GetSize());
    EXPECT_EQ(Points(v), points);
    EXPECT_TRUE(v.GetSelected());
    EXPECT_EQ(v.GetSelectionMask()->GetPixel(20, 15), 1);
    EXPECT_EQ(v.GetSelectionMask()->GetPixel(55, 60), 1);
    EXPECT_EQ(v.GetSelectionMask()->GetPixel(40, 40), 0);
    EXPECT_EQ(v.GetSelectionMask()->x2, 60);

    TPxImageView taller(nullptr);
    OnBitmap(taller, 100, 101);
    s.SetPosition(0);
    EXPECT_FALSE(taller.LoadSelectionFromStream(&s));
    EXPECT_EQ(s.GetPosition(), 8);
    EXPECT_FALSE(taller.GetSelected());

    EXPECT_FALSE(taller.RestoreSelection());
    v.SaveSelection();
    v.DeSelect();
    v.Select(1, 1, 3, 3);
    v.SaveSelection();
    v.DeSelect();
    EXPECT_TRUE(v.RestoreSelection());
    EXPECT_EQ(v.GetPolySelCount(), 4);
    EXPECT_TRUE(v.RestoreSelection());
    EXPECT_EQ(Points(v), points);
    EXPECT_FALSE(v.RestoreSelection());
}

// Outline records: breaks never double, the last sub-polygon goes with its break, the last point
// takes trailing breaks with it, and moves keep the box inside the picture.
TEST(PxImageViewSelection, OutlineRecordsKeepTheirBoxAndBreaks) {
    TPxImageView v(nullptr);
    OnBitmap(v, 50, 40);
    TPxAnimPolygon* p = v.AnimPolygonNew(clRed, clBlue, true, false);
    v.AnimPolygonAddBreak(p);
    EXPECT_EQ(p->Count(), 0);
    for (TPoint q : {TPoint{5, 6}, TPoint{20, 4}, TPoint{12, 30}})
        v.AnimPolygonAddPt(p, q.X, q.Y);
    EXPECT_EQ(p->Box, (TRect{5, 4, 20, 30}));
    v.AnimPolygonAddBreak(p);
    v.AnimPolygonAddBreak(p);
    v.AnimPolygonAddPt(p, 40, 35);
    EXPECT_EQ(p->Count(), 5);
    EXPECT_EQ(p->Box, (TRect{5, 4, 40, 35}));
    v.AnimPolygonRemoveLast(p);
    EXPECT_EQ(p->Count(), 3);
    EXPECT_EQ(p->Box, (TRect{5, 4, 20, 30}));
    v.AnimPolygonAddBreak(p);
    v.AnimPolygonAddPt(p, 1, 1);
    v.AnimPolygonRemoveLastPoint(p);
    EXPECT_EQ(p->Count(), 3) << "the break before the removed point goes too";
    // Moves: shortened at the borders; with cut borders only a move that would leave the picture
    // altogether is shortened.
    v.AnimPolygonMove(p, -10, 0, 50, 40, false);
    EXPECT_EQ(p->Box.Left, 0);
    // Not leaving the picture altogether: moved as asked, the points clamped to it.
    v.AnimPolygonMove(p, 45, 0, 50, 40, true);
    EXPECT_EQ(p->Box.Left, 45);
    EXPECT_EQ(p->Box.Right, 50);
    // Leaving it altogether: brought back to its edge.
    v.AnimPolygonMove(p, 0, 100, 50, 40, true);
    EXPECT_EQ(p->Box.Bottom, 40);
    v.AnimPolygonRemoveLast(p);
    EXPECT_EQ(p->Count(), 0);
    EXPECT_EQ(v.GetOutlines().size(), 1u);
    v.AnimPolygonDel(p);
    EXPECT_TRUE(v.GetOutlines().empty());
}

// Moving: a rectangle moves as a polygon, any other selection moves its mask (shortened at the
// border without pxsoCutBorders).
TEST(PxImageViewSelection, MovingMovesThePolygonOrTheMask) {
    TPxImageView v(nullptr);
    OnBitmap(v, 50, 40);
    v.SelectEllipse(20, 20, 10, 10);
    const int32_t x1 = v.GetSelectionMask()->x1;
    v.MoveSelection(-100, 0);
    EXPECT_EQ(v.GetSelectionMask()->x1, 0);
    EXPECT_LT(v.GetPolySel(0).X, 20);
    EXPECT_GT(x1, 0);
    v.Select(10, 10, 20, 20);
    v.MoveSelection(5, 3);
    EXPECT_EQ(v.GetPolySel(0), (TPoint{15, 13}));
    EXPECT_EQ(v.GetSelX1(), 15) << "while moved, the polygon's box";
}

// A picture of a new size starts without a selection; the mask follows its size.
TEST(PxImageViewSelection, APictureOfANewSizeDropsTheSelection) {
    TPxImageView v(nullptr);
    OnBitmap(v, 40, 30);
    v.Select(5, 5, 10, 10);
    SetPicture(&v, 40, 30, Coded);
    EXPECT_TRUE(v.GetSelected()) << "the same size keeps it";
    SetPicture(&v, 41, 30, Coded);
    EXPECT_FALSE(v.GetSelected());
    EXPECT_EQ(v.GetPolySelCount(), 0);
    EXPECT_EQ(v.GetSelectionMask()->GetWidth(), 41);
    EXPECT_TRUE(v.GetSelectionMask()->IsEmpty());
}

// Copies take the selected pixels in the box's size; colour and alpha change only what is selected
// (the whole alpha channel without a selection).
TEST(PxImageViewSelection, CopiesColoursAndAlphaOfTheSelection) {
    TPxImageView v(nullptr);
    OnBitmap(v, 40, 30);
    v.SelectEllipse(20, 15, 10, 10);
    const TPxMask& m = *v.GetSelectionMask();
    TPxBitmap part;
    v.CopySelectionToPxBitmap(&part);
    ASSERT_EQ(part.GetWidth(), m.x2 - m.x1 + 1);
    ASSERT_EQ(part.GetHeight(), m.y2 - m.y1 + 1);
    EXPECT_EQ(part.GetPixels_ie24RGB(20 - m.x1, 15 - m.y1), Triple(Coded(20, 15)));
    TBitmap b;
    v.CopySelectionToBitmap(&b);
    EXPECT_EQ(b.GetPixelFormat(), pf24bit);
    EXPECT_EQ(b.GetWidth(), part.GetWidth());

    TPxImageView other(nullptr);
    v.AssignSelTo(&other);
    EXPECT_EQ(other.GetPxBitmap()->GetWidth(), part.GetWidth());

    v.SetSelectedPixelsColor(TRGB{1, 2, 3});
    EXPECT_EQ(v.GetPxBitmap()->GetPixels_ie24RGB(20, 15), (TRGB{1, 2, 3}));
    EXPECT_EQ(v.GetPxBitmap()->GetPixels_ie24RGB(0, 0), Triple(Coded(0, 0)));
    v.SetSelectedAreaAlpha(100);
    EXPECT_EQ(v.GetPxBitmap()->GetAlpha(20, 15), 100);
    EXPECT_EQ(v.GetPxBitmap()->GetAlpha(0, 0), 255);
    v.DeSelect();
    v.SetSelectedAreaAlpha(7);
    EXPECT_EQ(v.GetPxBitmap()->GetAlpha(0, 0), 7);
    EXPECT_TRUE(v.IsPointInsideSelection(0, 0) == false);
}

// Polygon copies between a bitmap and the picture: the triangle's area only, its box at the position.
TEST(PxImageViewSelection, PolygonCopiesTakeOnlyThePolygonsArea) {
    TPxImageView v(nullptr);
    SetPicture(&v, 40, 30, [](int, int) { return 0xFFFFFFu; });
    TBitmap red;
    red.SetPixelFormat(pf24bit);
    red.SetSize(20, 20);
    red.GetCanvas()->GetBrush()->SetColor(clRed);
    red.GetCanvas()->FillRect(TRect{0, 0, 20, 20});
    const TPoint triangle[] = {{0, 0}, {20, 0}, {0, 20}};
    v.CopyFromPolygon(&red, triangle, 3, TPoint{10, 5});
    EXPECT_EQ(v.GetPxBitmap()->GetPixels_ie24RGB(12, 7), Triple(0xFF0000));
    EXPECT_EQ(v.GetPxBitmap()->GetPixels_ie24RGB(28, 23), Triple(0xFFFFFF)) << "outside the triangle";
    EXPECT_EQ(v.GetPxBitmap()->GetPixels_ie24RGB(5, 7), Triple(0xFFFFFF));

    TBitmap target;
    target.SetPixelFormat(pf24bit);
    target.SetSize(20, 20);
    target.GetCanvas()->GetBrush()->SetColor(clBlue);
    target.GetCanvas()->FillRect(TRect{0, 0, 20, 20});
    v.CopyToPolygon(&target, triangle, 3, TPoint{10, 5});
    const Goldenimage::TImageData t = Goldenimage::FromBitmap(&target);
    EXPECT_EQ(t.At(2, 2), 0xFF0000u);
    EXPECT_EQ(t.At(18, 18), 0x0000FFu);
}

// A picture without pixels has nothing to select, whatever is asked.
TEST(PxImageViewSelection, AnEmptyPictureSelectsNothing) {
    TPxImageView v(nullptr);
    v.GetPxBitmap()->Allocate(0, 0, px24RGB);
    v.Update();
    v.SetSelectionBase(pxsbBitmap);
    v.Select(0, 0, 5, 5);
    v.SelectEllipse(2, 2, 4, 4);
    v.AddSelPoint(1, 1);
    v.AddSelPoint(3, 1);
    v.AddSelPoint(1, 3);
    v.SelectMagicWand(0, 0);
    v.InvertSelection();
    EXPECT_FALSE(v.GetSelected());
    EXPECT_EQ(v.GetPolySelCount(), 0);
    EXPECT_TRUE(v.GetSelectionMask()->IsEmpty());
}

} // namespace
} // namespace pximageview_selection_test
