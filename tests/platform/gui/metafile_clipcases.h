// Test support: small enhanced metafiles that once cost minutes and gigabytes to draw through their
// flood fills and clip regions (whole-picture flood fills, fills and pixels under clips of many
// stripes, a clip path of a long zigzag, saved states each holding a moved copy of a large clip), made
// at any picture size for the metafile tests, the benchmark of metafile drawing and the measuring tool.
#pragma once

#include "tests/platform/gui/metafile_builder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Mfclip {

using Mftest::TEmfBuilder;

constexpr uint32_t EMR_POLYGON = 3, EMR_SETPIXELV = 15, EMR_OFFSETCLIPRGN = 26, EMR_INTERSECTCLIPRECT = 30,
                   EMR_SAVEDC = 33, EMR_ELLIPSE = 42, EMR_EXTFLOODFILL = 53, EMR_BEGINPATH = 59,
                   EMR_ENDPATH = 60, EMR_SELECTCLIPPATH = 67;
constexpr uint32_t RGN_OR = 2, RGN_XOR = 3, RGN_COPY = 5;
constexpr uint32_t FLOODFILLBORDER = 0;
// A colour no case draws, so that a flood fill to a border of it fills all it can reach.
constexpr uint32_t Nowhere = 0x123456;

// A Side x Side picture (at 96 pixels per inch: the image library draws it at that size, up to its
// 2800-pixel cap) with a one-pixel black pen and a red brush selected.
inline TEmfBuilder Picture(int Side) {
    TEmfBuilder b(Side, Side);
    b.Select(0x80000007u).Select(b.Brush(0, 0x0000FF));
    return b;
}

// Count stripes across a picture of Side pixels, each half its pitch wide (at least a pixel): rows
// (left, top, right, bottom of each) or, Columns, columns.
inline std::vector<std::array<int, 4>> Stripes(int Side, int Count, bool Columns) {
    std::vector<std::array<int, 4>> out;
    const int pitch = std::max(1, Side / Count), width = std::max(1, pitch / 2);
    for (int i = 0; i < Count; ++i) {
        const int a = int(int64_t(i) * Side / Count);
        out.push_back(Columns ? std::array<int, 4>{a, 0, a + width, Side}
                              : std::array<int, 4>{0, a, Side, a + width});
    }
    return out;
}

// Count flood fills from the middle of the picture to a border of a colour found nowhere: each fills
// the whole picture.
inline std::vector<uint8_t> FloodFills(int Side, int Count) {
    TEmfBuilder b = Picture(Side);
    for (int i = 0; i < Count; ++i)
        b.Ints(EMR_EXTFLOODFILL, {Side / 2, Side / 2, int32_t(Nowhere), FLOODFILLBORDER});
    return b.Bytes();
}

// A clip of 50 row stripes and 50 column stripes (one region, a grid), then one flood fill that
// reaches all of the grid.
inline std::vector<uint8_t> GridFloodFill(int Side) {
    TEmfBuilder b = Picture(Side);
    std::vector<std::array<int, 4>> grid = Stripes(Side, 50, false), columns = Stripes(Side, 50, true);
    grid.insert(grid.end(), columns.begin(), columns.end());
    b.ClipRegion(grid, RGN_COPY);
    b.Ints(EMR_EXTFLOODFILL, {1, 1, int32_t(Nowhere), FLOODFILLBORDER});
    return b.Bytes();
}

// A clip of Stripes row stripes exclusive-or'ed with as many column stripes: a checkerboard.
inline void CheckerClip(TEmfBuilder& B, int Side, int Stripes) {
    B.ClipRegion(Mfclip::Stripes(Side, Stripes, false), RGN_COPY);
    B.ClipRegion(Mfclip::Stripes(Side, Stripes, true), RGN_XOR);
}

// A checkerboard clip of Stripes row stripes exclusive-or'ed with as many column stripes (Side / 2:
// squares of one pixel), then a green pixel set at (X, Y).
inline std::vector<uint8_t> StripesXorPixel(int Side, int Stripes, int X = 1, int Y = 0) {
    TEmfBuilder b = Picture(Side);
    CheckerClip(b, Side, Stripes);
    b.Ints(EMR_SETPIXELV, {X, Y, 0x00FF00});
    return b.Bytes();
}

// A checkerboard clip of two exclusive-or'ed 200-stripe regions, then Ellipses ellipses filling the
// picture.
inline std::vector<uint8_t> CheckerEllipses(int Side, int Ellipses) {
    TEmfBuilder b = Picture(Side);
    CheckerClip(b, Side, 200);
    for (int i = 0; i < Ellipses; ++i)
        b.Ints(EMR_ELLIPSE, {0, 0, Side, Side});
    return b.Bytes();
}

// A clip path of one polygon of Points points zigzagging between the top and the bottom of the
// picture from left to right (every row crosses all its edges), then an ellipse filling the picture.
inline std::vector<uint8_t> ZigzagClipEllipse(int Side, int Points) {
    TEmfBuilder b = Picture(Side);
    std::vector<std::pair<int, int>> zigzag;
    for (int i = 0; i < Points; ++i)
        zigzag.emplace_back(int(int64_t(i) * Side / Points), i % 2 ? Side : 0);
    b.Record(EMR_BEGINPATH).Points(EMR_POLYGON, zigzag, false).Record(EMR_ENDPATH);
    b.Ints(EMR_SELECTCLIPPATH, {int32_t(RGN_COPY)}).Ints(EMR_ELLIPSE, {0, 0, Side, Side});
    return b.Bytes();
}

// A clip path of one polygon of Points points about a circle filling the picture (two edges cross each
// row; its points are in hundredths of a pixel, so that all of them are apart), then an ellipse filling
// the picture.
inline std::vector<uint8_t> CircleClipEllipse(int Side, int Points) {
    constexpr uint32_t EMR_SETWORLDTRANSFORM = 35;
    TEmfBuilder b = Picture(Side);
    std::vector<std::pair<int, int>> circle;
    const double r = 50.0 * Side;
    for (int i = 0; i < Points; ++i) {
        const double a = 2 * 3.14159265358979 * i / Points;
        circle.emplace_back(int(std::lround(r + r * std::cos(a))), int(std::lround(r + r * std::sin(a))));
    }
    b.Xform(EMR_SETWORLDTRANSFORM, 0.01f, 0, 0, 0.01f, 0, 0);
    b.Record(EMR_BEGINPATH).Points(EMR_POLYGON, circle, false).Record(EMR_ENDPATH);
    b.Ints(EMR_SELECTCLIPPATH, {int32_t(RGN_COPY)}).Xform(EMR_SETWORLDTRANSFORM, 1, 0, 0, 1, 0, 0);
    b.Ints(EMR_ELLIPSE, {0, 0, Side, Side});
    return b.Bytes();
}

// A checkerboard clip of Stripes row and column stripes (Side / 2: squares of one pixel), then Saves
// times a saved state and the clip moved a pixel, right and back by turns, then an ellipse filling the
// picture.
inline std::vector<uint8_t> SavedOffsetClips(int Side, int Stripes, int Saves) {
    TEmfBuilder b = Picture(Side);
    CheckerClip(b, Side, Stripes);
    for (int i = 0; i < Saves; ++i)
        b.Record(EMR_SAVEDC).Ints(EMR_OFFSETCLIPRGN, {i % 2 ? -1 : 1, 0});
    b.Ints(EMR_ELLIPSE, {0, 0, Side, Side});
    return b.Bytes();
}

// A clip of 50 + 50 stripes, then Count flood fills from points along its top stripe: each fills the
// whole grid.
inline std::vector<uint8_t> GridFloodFills(int Side, int Count) {
    TEmfBuilder b = Picture(Side);
    std::vector<std::array<int, 4>> grid = Stripes(Side, 50, false), columns = Stripes(Side, 50, true);
    grid.insert(grid.end(), columns.begin(), columns.end());
    b.ClipRegion(grid, RGN_COPY);
    for (int i = 0; i < Count; ++i)
        b.Ints(EMR_EXTFLOODFILL, {int32_t(int64_t(i) * 7 % Side), 1, int32_t(Nowhere), FLOODFILLBORDER});
    return b.Bytes();
}

// A checkerboard clip of Stripes row and column stripes, then Count times the clip moved a pixel (right
// and back by turns) and a green pixel set at (6, 5) through it.
inline std::vector<uint8_t> MovedClipPixels(int Side, int Stripes, int Count) {
    TEmfBuilder b = Picture(Side);
    CheckerClip(b, Side, Stripes);
    for (int i = 0; i < Count; ++i)
        b.Ints(EMR_OFFSETCLIPRGN, {i % 2 ? -1 : 1, 0}).Ints(EMR_SETPIXELV, {6, 5, 0x00FF00});
    return b.Bytes();
}

// A checkerboard clip of Stripes row and column stripes, then Saves times a saved state and the clip
// cut a pixel narrower (each state holds a clip of its own), then an ellipse filling the picture.
inline std::vector<uint8_t> SavedCutClips(int Side, int Stripes, int Saves) {
    TEmfBuilder b = Picture(Side);
    CheckerClip(b, Side, Stripes);
    for (int i = 0; i < Saves; ++i)
        b.Record(EMR_SAVEDC).Ints(EMR_INTERSECTCLIPRECT, {0, 0, Side - i, Side});
    b.Ints(EMR_ELLIPSE, {0, 0, Side, Side});
    return b.Bytes();
}

struct TCase {
    std::string Name;
    std::vector<uint8_t> Bytes;
};

// The cases at the sizes they were measured at: a picture of Side pixels (2800, the image library's
// cap), the stripes of one-pixel squares at 800 and 2000 pixels and the saved states at 400 and 800;
// then the last two with squares of four pixels on a picture of Side pixels, and clips used again and
// again there.
inline std::vector<TCase> Cases(int Side) {
    // clang-format off
    return {
        {"floodfill10", FloodFills(Side, 10)},
        {"floodfill100", FloodFills(Side, 100)},
        {"gridfloodfill", GridFloodFill(Side)},
        {"stripexor800", StripesXorPixel(800, 400)},
        {"stripexor2000", StripesXorPixel(2000, 1000)},
        {"checker10", CheckerEllipses(Side, 10)},
        {"checker100", CheckerEllipses(Side, 100)},
        {"zigzagclip", ZigzagClipEllipse(Side, 2000)},
        {"savedc400x1100", SavedOffsetClips(400, 200, 1100)},
        {"savedc800x100", SavedOffsetClips(800, 400, 100)},
        // The same at the picture's size with squares of four pixels, which it may hold: drawn.
        {"stripexor2800", StripesXorPixel(Side, Side / 8, 4, 0)},
        {"savedc2800x1100", SavedOffsetClips(Side, Side / 8, 1100)},
        // Clips used again and again: moved and drawn through, saved each cut anew, flood-filled.
        {"movedclip100000", MovedClipPixels(Side, Side / 8, 100000)},
        {"savedcut1024", SavedCutClips(Side, Side / 8, 1024)},
        {"gridfloodfill200000", GridFloodFills(Side, 200000)},
    };
    // clang-format on
}

} // namespace Mfclip
