// Clean-up of black-and-white pages: isolated specks and the kFill filter, through the workers and the
// processing component.
#include "imaging/core/pximageproc.h"
#include "imaging/core/pximageproc_edges.h"

#include "pxrgb_fixtures.h"
#include "pxselection_testview.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pximageproc_noise_test {

using namespace Pximageproc;

namespace {

// A 1-bit picture drawn as text: '#' white (a set bit), '.' black.
using TPicture = std::vector<std::string>;

// P needs at least one row, and the first row sets the width: a shorter row further down would be
// read past its end. Every pixel is written, clear bits included, so what the bitmap held before
// does not matter.
void Draw(TPxBitmap& B, const TPicture& P) {
    B.Allocate(int32_t(P[0].size()), int32_t(P.size()), px1g);
    for (int32_t y = 0; y < B.GetHeight(); ++y)
        for (int32_t x = 0; x < B.GetWidth(); ++x)
            B.SetPixels_ie1g(x, y, P[size_t(y)][size_t(x)] == '#');
}

TPicture Read(TPxBitmap& B) {
    TPicture p(size_t(B.GetHeight()), std::string(size_t(B.GetWidth()), '.'));
    for (int32_t y = 0; y < B.GetHeight(); ++y)
        for (int32_t x = 0; x < B.GetWidth(); ++x)
            if (B.GetPixels_ie1g(x, y)) p[size_t(y)][size_t(x)] = '#';
    return p;
}

// A W x H picture of one colour with the given pixels of the other.
TPicture Speckled(int32_t W, int32_t H, char Ground, const std::vector<std::pair<int32_t, int32_t>>& Specks) {
    // Specks are (x, y) pairs, while a TPicture is indexed [y][x]. Each speck is set to the colour
    // opposite Ground rather than toggled, so listing one twice does no harm.
    TPicture p(size_t(H), std::string(size_t(W), Ground));
    for (const auto& [x, y] : Specks)
        p[size_t(y)][size_t(x)] = Ground == '#' ? '.' : '#';
    return p;
}

TEST(PxNoise, IsolatedPixelsGoByTheirNeighbourCount) {
    struct TCase {
        const char* Name;
        int32_t Value, Size;
        TPicture Before, After;
    };
    // The expected pictures fit one rule: a pixel of colour Value goes when fewer than Size of its
    // eight neighbours share that colour. A lone pixel has 0 and goes at size 1; each half of a
    // pair has 1, so it stays at size 1 and goes at size 2; each pixel of a 2 x 2 square has 3 and
    // stays. Places beyond the border count as no match, so the white pixels in the bottom corners
    // go too.
    const std::vector<TCase> cases = {
        {"lone white pixels go, touching pairs stay",
         1,
         1,
         {".......", ".#.....", ".......", "....##.", ".......", "#.....#"},
         {".......", ".......", ".......", "....##.", ".......", "......."}},
        {"black pairs go at size 2, a black square stays",
         0,
         2,
         {"########", "#..#####", "########", "#####..#", "#####..#", "##.#####"},
         {"########", "########", "########", "#####..#", "#####..#", "########"}},
        {"a diagonal neighbour counts",
         1,
         1,
         {".....", ".#...", "..#..", "....."},
         {".....", ".#...", "..#..", "....."}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TPxBitmap b;
        Draw(b, c.Before);
        _PxRemoveIsolatedPixels1Bit(&b, 0, 0, b.GetWidth(), b.GetHeight(), c.Value, c.Size);
        EXPECT_EQ(Read(b), c.After);
    }
}

TEST(PxNoise, IsolatedPixelsStayInsideTheRectangle) {
    TPxBitmap b;
    // Both specks are equally alone, so only the rectangle can tell them apart. Its right edge, 3,
    // is exclusive, and -5 and 99 lie outside the 5 x 3 picture and have to be clipped.
    Draw(b, {".....", ".#.#.", "....."});
    // Only columns 0 .. 2 are looked at; the speck at column 3 stays.
    _PxRemoveIsolatedPixels1Bit(&b, -5, -5, 3, 99, 1, 1);
    EXPECT_EQ(Read(b), (TPicture{".....", "...#.", "....."}));
}

TEST(PxNoise, FirstPassTakesLoneWhiteSecondPassLoneBlack) {
    // A white speck on black and a black speck on white, each well inside the picture.
    const TPicture whiteSpeck = Speckled(9, 9, '.', {{4, 4}});
    const TPicture blackSpeck = Speckled(9, 9, '#', {{4, 4}});
    struct TCase {
        // A reference, not a copy: the trace message below tells the two pictures apart by
        // address.
        const TPicture& Before;
        int32_t Iterations;
        bool Inverted;
        bool Cleaned;
    };
    // Passes alternate between the colours, white first, and Inverted swaps which comes first. The
    // black speck therefore survives one plain pass, but goes with a second pass or with one
    // inverted pass.
    const TCase cases[] = {
        {whiteSpeck, 1, false, true}, {blackSpeck, 1, false, false}, {blackSpeck, 2, false, true},
        {blackSpeck, 1, true, true},  {whiteSpeck, 1, true, false},  {whiteSpeck, 2, true, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "iterations " << c.Iterations << " inverted " << c.Inverted << " "
                                        << (&c.Before == &whiteSpeck ? "white" : "black") << " speck");
        TPxBitmap b;
        Draw(b, c.Before);
        _kf_kfill(&b, true, true, 3, c.Iterations, c.Inverted);
        // The speck sits at (4, 4), so the corner pixel always shows the ground colour.
        const char ground = c.Before[0][0];
        EXPECT_EQ(Read(b), c.Cleaned ? Speckled(9, 9, ground, {}) : c.Before);
    }
}

TEST(PxNoise, KFillCleansSpecksAroundAShapeAndKeepsTheShape) {
    // The black block covers columns 3 to 8 and rows 3 to 7. Its square corners are what repeated
    // passes could wear away, hence the generous 10 iterations below.
    const TPicture clean = {
        "##############", "##############", "##############", "###......#####", "###......#####",
        "###......#####", "###......#####", "###......#####", "##############", "##############",
    };
    TPicture noisy = clean;
    // White on black, so this goes in a white pass, while the two black specks need the black pass
    // that follows.
    noisy[4][5] = '#';  // a hole in the block
    noisy[1][10] = '.'; // a speck on the page
    noisy[7][11] = '.';
    TPxBitmap b;
    Draw(b, noisy);
    _kf_kfill(&b, true, true, 3, 10, false);
    EXPECT_EQ(Read(b), clean);
}

TEST(PxNoise, KFillNeverChangesTheBorderNorTinyPictures) {
    // Specks on the outermost rows and columns stay, inverted or not.
    TPicture framed = Speckled(8, 6, '#', {{0, 0}, {3, 0}, {7, 2}, {4, 5}, {0, 3}});
    framed[2][3] = '.'; // and one inside, which goes
    for (bool inverted : {false, true}) {
        TPxBitmap b;
        Draw(b, inverted ? Speckled(8, 6, '.', {{0, 0}, {3, 0}, {7, 2}, {4, 5}, {0, 3}, {3, 2}}) : framed);
        const TPicture before = Read(b);
        _kf_kfill(&b, true, true, 3, 4, inverted);
        TPicture expected = before;
        // Pixel (1, 0) carries no speck in either picture, so it gives the ground colour that the
        // inner speck at (3, 2) must take. The border specks are expected unchanged.
        expected[2][3] = before[0][1];
        EXPECT_EQ(Read(b), expected) << "inverted " << inverted;
    }
    TPxBitmap small;
    // In a 2 x 2 picture every pixel is on the border, so nothing may change.
    Draw(small, {"#.", ".#"});
    _kf_kfill(&small, true, true, 3, 5, false);
    EXPECT_EQ(Read(small), (TPicture{"#.", ".#"}));
}

TEST(PxNoise, ComponentRunsOnOneBitPagesOnly) {
    TProgressLog log;
    TPxImageProc p(nullptr);
    p.SetOnProgress(log.Handler());
    TPxBitmap& b = *p.GetPxBitmap();
    Draw(b, Speckled(9, 9, '#', {{4, 4}}));
    // Zero iterations must return before an undo step is saved.
    p.RemoveNoise(0, false);
    EXPECT_EQ(p.GetUndoCount(), 0);
    // The speck is black, so at least two passes are needed; a single one would leave it.
    p.RemoveNoise(3, false);
    EXPECT_EQ(Read(b), Speckled(9, 9, '#', {}));
    EXPECT_EQ(p.GetUndoCaptions(0), "RemoveNoise");
    EXPECT_TRUE(log.RisesTo(100));

    // A 24-bit picture is left exactly as it is, without an undo entry.
    p.ClearAllUndo();
    // b still refers to the component's own bitmap, now repainted as 24-bit. The undo list was
    // emptied just before, so a count of 0 below speaks for this call alone.
    Paint24(b, 9, 9, PatternPixel);
    p.RemoveNoise(10, false);
    EXPECT_EQ(p.GetUndoCount(), 0);
    for (int32_t y = 0; y < 9; ++y)
        for (int32_t x = 0; x < 9; ++x)
            ASSERT_EQ(b.GetPixels_ie24RGB(x, y), PatternPixel(x, y));
}

TEST(PxNoise, ComponentRemovesIsolatedPixels) {
    TPxImageProc p(nullptr);
    TPxBitmap& b = *p.GetPxBitmap();
    Draw(b, {".....", ".#...", "...##"});
    // Size 0 can match no pixel, and the call must not leave an undo step either.
    p.RemoveIsolatedPixels(1, 0);
    EXPECT_EQ(p.GetUndoCount(), 0);
    p.RemoveIsolatedPixels(1, 1);
    EXPECT_EQ(p.GetUndoCaptions(0), "RemoveIsolatedPixels");
    EXPECT_EQ(Read(b), (TPicture{".....", ".....", "...##"}));
}

// With a selection only its box is filtered, and only what the mask holds changes.
TEST(PxNoise, ComponentFiltersTheSelectionOnly) {
    TSelectionTestView view(nullptr, true);
    view.SetPicture(12, 10);
    Draw(view.Picture(), Speckled(12, 10, '#', {{3, 3}, {8, 6}, {2, 4}}));
    for (int32_t y = 1; y < 6; ++y)
        for (int32_t x = 1; x < 6; ++x)
            view.Mask.SetPixel(x, y, 1);
    // The mask covers columns and rows 1 to 5 except this pixel, which lies under a speck. That
    // speck is inside the selection's box but not held by the mask, so it must survive; the one at
    // (8, 6) survives because it is outside the box.
    view.Mask.SetPixel(2, 4, 0);
    view.Selected = true;
    TPxImageProc p(nullptr);
    p.SetAttachedPxImage(&view);
    // Two iterations, as the specks are black. The component works on the attached view's picture,
    // so the result is read from there and not from p's own bitmap.
    p.RemoveNoise(2, false);
    EXPECT_EQ(Read(view.Picture()), Speckled(12, 10, '#', {{8, 6}, {2, 4}}));
}

} // namespace
} // namespace pximageproc_noise_test
