// Test support: small enhanced metafiles that once cost minutes and gigabytes to draw through their
// flood fills and clip regions (whole-picture flood fills, fills and pixels under clips of many
// stripes, a clip path of a long zigzag, saved states each holding a moved copy of a large clip), made
// at any picture size for the metafile tests, the benchmark of metafile drawing and the measuring tool.
#pragma once

#include "tests/platform/gui/metafile_builder.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Mfclip {

using Mftest::TEmfBuilder;

constexpr uint32_t EMR_POLYGON = 3, EMR_SETPIXELV = 15, EMR_OFFSETCLIPRGN = 26, EMR_SAVEDC = 33,
                   EMR_ELLIPSE = 42, EMR_EXTFLOODFILL = 53, EMR_BEGINPATH = 59, EMR_ENDPATH = 60,
                   EMR_SELECTCLIPPATH = 67;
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

// A checkerboard clip of one-pixel squares (Side / 2 row stripes exclusive-or'ed with Side / 2 column
// stripes), then one pixel set.
inline std::vector<uint8_t> StripesXorPixel(int Side) {
    TEmfBuilder b = Picture(Side);
    CheckerClip(b, Side, Side / 2);
    b.Ints(EMR_SETPIXELV, {1, 0, 0x00FF00});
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

// The checkerboard clip of one-pixel squares, then Saves times a saved state and the clip moved by a
// pixel, then an ellipse filling the picture.
inline std::vector<uint8_t> SavedOffsetClips(int Side, int Saves) {
    TEmfBuilder b = Picture(Side);
    CheckerClip(b, Side, Side / 2);
    for (int i = 0; i < Saves; ++i)
        b.Record(EMR_SAVEDC).Ints(EMR_OFFSETCLIPRGN, {1, 0});
    b.Ints(EMR_ELLIPSE, {0, 0, Side, Side});
    return b.Bytes();
}

struct TCase {
    std::string Name;
    std::vector<uint8_t> Bytes;
};

// The cases at the sizes they were measured at: a picture of Side pixels (2800, the image library's
// cap), the stripes of one-pixel squares at 800 and 2000 pixels and the saved states at 400 and 800.
inline std::vector<TCase> Cases(int Side) {
    return {
        {"floodfill10", FloodFills(Side, 10)},           {"floodfill100", FloodFills(Side, 100)},
        {"gridfloodfill", GridFloodFill(Side)},          {"stripexor800", StripesXorPixel(800)},
        {"stripexor2000", StripesXorPixel(2000)},        {"checker10", CheckerEllipses(Side, 10)},
        {"checker100", CheckerEllipses(Side, 100)},      {"zigzagclip", ZigzagClipEllipse(Side, 2000)},
        {"savedc400x1100", SavedOffsetClips(400, 1100)}, {"savedc800x100", SavedOffsetClips(800, 100)},
    };
}

} // namespace Mfclip
