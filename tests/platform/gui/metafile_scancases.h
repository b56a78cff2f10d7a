// Test support: metafiles of one record (or a few) of many parts that once cost a minute and gigabytes to
// draw (a polygon whose edges all cross the picture, a poly-polygon of thousands of thin triangles,
// polygons and polylines of millions of points, Windows polygons of the most points a record holds, a
// thousand huge letters at one place), and records as large as a file may be (Béziers, lines from the
// current position, paths filled or made a clip, poly-polygons, texts of millions of letters), made at
// any picture size and count for the metafile tests, the benchmark of metafile drawing and the measuring
// tool.
#pragma once

#include "tests/platform/gui/metafile_builder.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace Mfscan {

using Mftest::TEmfBuilder;
using Mftest::TWmfBuilder;

constexpr uint32_t EMR_POLYPOLYGON = 8, EMR_SETTEXTALIGN = 22, EMR_MOVETOEX = 27, EMR_RECTANGLE = 43,
                   EMR_BEGINPATH = 59, EMR_ENDPATH = 60, EMR_FILLPATH = 62, EMR_SELECTCLIPPATH = 67,
                   EMR_POLYBEZIER16 = 85, EMR_POLYGON16 = 86, EMR_POLYLINE16 = 87, EMR_POLYLINETO16 = 89,
                   EMR_POLYPOLYLINE16 = 90, EMR_POLYPOLYGON16 = 91;
constexpr uint32_t BlackPen = 0x80000007u;
constexpr uint32_t TA_BASELINE = 24;
constexpr uint32_t RGN_COPY = 5;
constexpr uint16_t META_POLYGON = 0x0324, META_POLYPOLYGON = 0x0538;

using TPoints = std::vector<std::pair<int, int>>;

// A Side x Side picture (at 96 pixels per inch: the image library draws it at that size, up to its
// 2800-pixel cap) with a one-pixel black pen and a red brush selected.
inline TEmfBuilder Picture(int Side) {
    TEmfBuilder b(Side, Side);
    b.Select(BlackPen).Select(b.Brush(0, 0x0000FF));
    return b;
}

// N points alternating between the top and the bottom of the picture, left to right: every edge crosses
// every row.
inline TPoints Zigzag(int Side, int N) {
    TPoints p;
    p.reserve(size_t(N));
    for (int i = 0; i < N; ++i)
        p.emplace_back(int(int64_t(i) * Side / N), i % 2 == 0 ? 0 : Side);
    return p;
}

// N points a few pixels apart wandering over the picture (a fixed pseudo-random walk from Seed).
inline TPoints Walk(int Side, int N, uint32_t Seed) {
    TPoints p;
    p.reserve(size_t(N));
    int x = Side / 2, y = Side / 2;
    uint32_t r = Seed;
    for (int i = 0; i < N; ++i) {
        r = r * 1664525u + 1013904223u;
        x = std::clamp(x + int((r >> 8) % 17) - 8, 0, Side - 1);
        y = std::clamp(y + int((r >> 16) % 17) - 8, 0, Side - 1);
        p.emplace_back(x, y);
    }
    return p;
}

// One polygon (16-bit points) of N points zigzagging between the top and the bottom.
inline std::vector<uint8_t> ZigzagPolygon(int Side, int N) {
    TEmfBuilder b = Picture(Side);
    b.Points(EMR_POLYGON16, Zigzag(Side, N), true);
    return b.Bytes();
}

// One poly-polygon (32-bit points) of N thin triangles from the top edge to the bottom, side by side
// and overlapping (filled by the alternate rule, so that every row holds many spans), outlined.
inline std::vector<uint8_t> Triangles(int Side, int N) {
    TEmfBuilder b = Picture(Side);
    std::vector<TPoints> t;
    t.reserve(size_t(N));
    for (int i = 0; i < N; ++i) {
        const int x = int(int64_t(i) * (Side - 4) / N);
        t.push_back({{x, 0}, {x + 3, 0}, {x + 1, Side}});
    }
    b.PolyPoly(EMR_POLYPOLYGON, t, false);
    return b.Bytes();
}

// One polygon or polyline (Type, 16-bit points) of N points wandering over the picture, outlined with
// a pen Width pixels wide (0: one pixel).
inline std::vector<uint8_t> WalkPoly(int Side, uint32_t Type, int N, int Width = 0) {
    TEmfBuilder b = Picture(Side);
    if (Width > 0) b.Select(b.WidePen(Width, 0));
    b.Points(Type, Walk(Side, N, Type * 7919u + uint32_t(Width)), true);
    return b.Bytes();
}

// A Windows metafile of Count polygons of 32,767 points each, the most a record holds: every edge from
// the top to the bottom (Zigzag), or short steps wandering over the picture.
inline std::vector<uint8_t> WmfPolygons(int Side, int Count, bool Zigzag) {
    constexpr int N = 32767;
    TWmfBuilder b(0, 0, Side, Side);
    b.Select(b.Pen(0, 0, 0)).Select(b.Brush(0, 0x0000FF));
    for (int k = 0; k < Count; ++k)
        b.Polyline(META_POLYGON, Zigzag ? Mfscan::Zigzag(Side, N) : Walk(Side, N, uint32_t(k) + 1));
    return b.Bytes();
}

// Count W's in a font 2000 pixels tall, every advance 0 (all at one place), on the baseline at the foot
// of the picture from a quarter of its width: the first stroke crosses the picture from top to bottom.
inline std::vector<uint8_t> Letters(int Side, int Count) {
    TEmfBuilder b = Picture(Side);
    b.Ints(EMR_SETTEXTALIGN, {int32_t(TA_BASELINE)})
        .Select(b.Font(-2000, 400, u"Arial"))
        .TextW(Side / 4 - 500, Side, std::u16string(size_t(Count), u'W'), 0,
               std::vector<int32_t>(size_t(Count), 0));
    return b.Bytes();
}

// A polygon (16-bit points) of N points wandering over the picture inside a path bracket, then the path
// filled (Clip false), or made the clip and a rectangle over the whole picture filled through it.
inline std::vector<uint8_t> PathOf(int Side, int N, bool Clip) {
    TEmfBuilder b = Picture(Side);
    b.Record(EMR_BEGINPATH).Points(EMR_POLYGON16, Walk(Side, N, 4242u), true).Record(EMR_ENDPATH);
    if (!Clip) return b.Record(EMR_FILLPATH, Mftest::TBytes().I32(0).I32(0).I32(Side).I32(Side).B).Bytes();
    b.Ints(EMR_SELECTCLIPPATH, {int32_t(RGN_COPY)}).Ints(EMR_RECTANGLE, {0, 0, Side, Side});
    return b.Bytes();
}

// One Bézier record (16-bit points) of N points (a start and three for each curve) wandering over the
// picture.
inline std::vector<uint8_t> BezierWalk(int Side, int N) {
    TEmfBuilder b = Picture(Side);
    b.Points(EMR_POLYBEZIER16, Walk(Side, N, 1717u), true);
    return b.Bytes();
}

// Lines from the current position (the middle of the picture) through N points wandering over it, in
// one record (16-bit points).
inline std::vector<uint8_t> PolylineTo(int Side, int N) {
    TEmfBuilder b = Picture(Side);
    b.Ints(EMR_MOVETOEX, {Side / 2, Side / 2}).Points(EMR_POLYLINETO16, Walk(Side, N, 2323u), true);
    return b.Bytes();
}

// One poly-polygon (Type, 16-bit points) of N figures of Each points, the figures short walks from
// places all over the picture (filled, or drawn as lines for EMR_POLYPOLYLINE16).
inline std::vector<uint8_t> ManyFigures(int Side, uint32_t Type, int N, int Each) {
    TEmfBuilder b = Picture(Side);
    const TPoints walk = Walk(Side, N * Each, 3131u);
    std::vector<TPoints> f{size_t(N)};
    for (size_t k = 0; k < f.size(); ++k)
        f[k].assign(walk.begin() + ptrdiff_t(k * size_t(Each)),
                    walk.begin() + ptrdiff_t((k + 1) * size_t(Each)));
    b.PolyPoly(Type, f, true);
    return b.Bytes();
}

// A Windows metafile of one poly-polygon of N polygons of Each points (at most 65,535) wandering over
// the picture.
inline std::vector<uint8_t> WmfPolyPolygon(int Side, int N, int Each) {
    TWmfBuilder b(0, 0, Side, Side);
    b.Select(b.Pen(0, 0, 0)).Select(b.Brush(0, 0x0000FF));
    Mftest::TBytes p;
    p.U16(uint32_t(N));
    for (int k = 0; k < N; ++k)
        p.U16(uint32_t(Each));
    for (const auto& [x, y] : Walk(Side, N * Each, 5151u))
        p.I16(x).I16(y);
    b.Record(META_POLYPOLYGON, {}, p.B);
    return b.Bytes();
}

// One text of N letters in a font 12 pixels tall from the top left of the picture: side by side (most
// of them beyond the picture), or all at one place (every advance 0).
inline std::vector<uint8_t> ManyLetters(int Side, int N, bool OnePlace) {
    TEmfBuilder b = Picture(Side);
    std::u16string text(size_t(N), u'x');
    for (size_t i = 0; i < text.size(); i += 7)
        text[i] = u'W';
    b.Select(b.Font(-12, 400, u"Arial"))
        .TextW(0, 0, text, 0, OnePlace ? std::vector<int32_t>(size_t(N), 0) : std::vector<int32_t>());
    return b.Bytes();
}

// Count texts of N letters each (as ManyLetters makes one, side by side), one under the other.
inline std::vector<uint8_t> ManyTexts(int Side, int Count, int N) {
    TEmfBuilder b = Picture(Side);
    std::u16string text(size_t(N), u'x');
    b.Select(b.Font(-12, 400, u"Arial"));
    for (int k = 0; k < Count; ++k)
        b.TextW(0, k * 14 % Side, text);
    return b.Bytes();
}

using Mftest::TCase;

// The cases at the sizes they were measured at, on a picture of Side pixels (2800, the image library's
// cap).
inline std::vector<TCase> Cases(int Side) {
    return {
        {"polygon16_100k", ZigzagPolygon(Side, 100000)},
        {"polypolygon20000", Triangles(Side, 20000)},
        {"polygon16_4m", WalkPoly(Side, EMR_POLYGON16, 4000000)},
        {"polyline16_4m", WalkPoly(Side, EMR_POLYLINE16, 4000000)},
        {"widepolyline16_1m", WalkPoly(Side, EMR_POLYLINE16, 1000000, 9)},
        {"wmfpolygons100", WmfPolygons(Side, 100, true), true},
        {"wmfwalks100", WmfPolygons(Side, 100, false), true},
        {"text1000w", Letters(Side, 1000)},
    };
}

// A case made when it is asked for: the files of a record as large as a file may be take a second and
// hundreds of megabytes to make.
struct TLargeCase {
    std::string Name;
    std::function<std::vector<uint8_t>()> Bytes;
    bool Wmf = false;
};

// Files of records of many parts up to the 64 MB a metafile may hold, on a picture of Side pixels.
inline std::vector<TLargeCase> LargeCases(int Side) {
    return {
        {"polygon16_16m", [=] { return ZigzagPolygon(Side, 16000000); }},
        {"walkpolygon16_16m", [=] { return WalkPoly(Side, EMR_POLYGON16, 16000000); }},
        {"polybezier16_16m", [=] { return BezierWalk(Side, 16000000); }},
        {"pathfill16m", [=] { return PathOf(Side, 16000000, false); }},
        {"pathclip16m", [=] { return PathOf(Side, 16000000, true); }},
        {"polylineto16_4m", [=] { return PolylineTo(Side, 4000000); }},
        {"polypolygon16_3m", [=] { return ManyFigures(Side, EMR_POLYPOLYGON16, 3000000, 3); }},
        {"polypolyline16_3m", [=] { return ManyFigures(Side, EMR_POLYPOLYLINE16, 3000000, 4); }},
        {"wmfpolypolygon", [=] { return WmfPolyPolygon(Side, 240, 65535); }, true},
        {"text32m", [=] { return ManyLetters(Side, 32000000, false); }},
        {"text10m_oneplace", [=] { return ManyLetters(Side, 10000000, true); }},
        {"texts66x480k", [=] { return ManyTexts(Side, 66, 480000); }},
    };
}

} // namespace Mfscan
