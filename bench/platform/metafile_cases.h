// The metafiles whose drawing is measured (the benchmark of metafile drawing and the metafilecases
// tool): small files that once cost seconds to a minute to draw at the image library's 2800-pixel cap,
// the plain rectangles that are the floor a fill should reach, and the files of one font height each
// that grew the glyph cache.
#pragma once

#include "tests/platform/gui/metafile_builder.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Mfcases {

using Mftest::TBytes;
using Mftest::TEmfBuilder;

constexpr uint32_t EMR_POLYGON = 3, EMR_POLYPOLYGON = 8, EMR_SETBKMODE = 18, EMR_SETROP2 = 20,
                   EMR_ELLIPSE = 42, EMR_RECTANGLE = 43, EMR_ARC = 45, EMR_BITBLT = 76;
constexpr uint32_t NullPen = 0x80000008u, BlackPen = 0x80000007u;

struct TCase {
    std::string Name;
    std::vector<uint8_t> Bytes;
};

// A block transfer without a source: the selected brush combined with the picture by Rop.
inline void PatBlt(TEmfBuilder& B, int X, int Y, int W, int H, uint32_t Rop) {
    TBytes p;
    p.I32(X).I32(Y).I32(X + W).I32(Y + H).I32(X).I32(Y).I32(W).I32(H).U32(Rop).I32(0).I32(0);
    p.F32(1).F32(0).F32(0).F32(1).F32(0).F32(0).U32(0).U32(0);
    p.U32(0).U32(0).U32(0).U32(0);
    B.Record(EMR_BITBLT, p.B);
}

// The cases on a picture of Side x Side pixels (at 96 pixels per inch: the image library draws it at
// that size, up to its 2800-pixel cap), a one-pixel black pen and a red brush selected.
inline std::vector<TCase> Cases(int Side) {
    std::vector<TCase> out;
    const auto add = [&](const std::string& Name, auto&& Records) {
        TEmfBuilder b(Side, Side);
        b.Select(BlackPen).Select(b.Brush(0, 0x0000FF));
        Records(b);
        out.push_back({Name, b.Bytes()});
    };
    add("rectangles1000", [&](TEmfBuilder& B) {
        for (int i = 0; i < 1000; ++i)
            B.Ints(EMR_RECTANGLE, {0, 0, Side, Side});
    });
    for (int n : {100, 1000})
        add("ellipses" + std::to_string(n), [&](TEmfBuilder& B) {
            for (int i = 0; i < n; ++i)
                B.Ints(EMR_ELLIPSE, {0, 0, Side, Side});
        });
    add("hatched1000", [&](TEmfBuilder& B) {
        B.Select(NullPen).Select(B.Brush(2, 0, 5));
        for (int i = 0; i < 1000; ++i)
            B.Ints(EMR_RECTANGLE, {0, 0, Side + 1, Side + 1});
    });
    add("xor1000", [&](TEmfBuilder& B) {
        B.Ints(EMR_SETROP2, {7}).Select(NullPen);
        for (int i = 0; i < 1000; ++i)
            B.Ints(EMR_RECTANGLE, {0, 0, Side + 1, Side + 1});
    });
    add("patinvert1000", [&](TEmfBuilder& B) {
        for (int i = 0; i < 1000; ++i)
            PatBlt(B, 0, 0, Side, Side, 0x005A0049u);
    });
    add("arcs1000", [&](TEmfBuilder& B) {
        // The lowest points of circles of radius 2^30 - 1 across the picture's middle column.
        constexpr int R = (1 << 30) - 1;
        for (int i = 0; i < 1000; ++i) {
            const int bottom = Side / 4 + i * Side / 2000, cx = Side / 2;
            B.Ints(EMR_ARC, {cx - R, bottom - 2 * R, cx + R, bottom, cx - R, bottom - R, cx + R, bottom - R});
        }
    });
    add("widepen100", [&](TEmfBuilder& B) {
        B.Select(B.WidePen(40, 0x00FF00));
        for (int i = 0; i < 100; ++i)
            B.Ints(EMR_ELLIPSE, {20, 20, Side - 20, Side - 20});
    });
    // Thin triangles from the top edge to the bottom, side by side from left to right: one poly-polygon,
    // and the same as 2,000 polygons; then 2,000 that cross one another, in one poly-polygon.
    const auto triangle = [&](int I) {
        const int x = int(int64_t(I) * (Side - 4) / 2000);
        return std::vector<std::pair<int, int>>{{x, 0}, {x + 3, 0}, {x + 1, Side}};
    };
    add("polypolygon2000", [&](TEmfBuilder& B) {
        std::vector<std::vector<std::pair<int, int>>> t;
        for (int i = 0; i < 2000; ++i)
            t.push_back(triangle(i));
        B.Select(NullPen).PolyPoly(EMR_POLYPOLYGON, t, false);
    });
    add("polygons2000", [&](TEmfBuilder& B) {
        B.Select(NullPen);
        for (int i = 0; i < 2000; ++i)
            B.Points(EMR_POLYGON, triangle(i), false);
    });
    add("crossing2000", [&](TEmfBuilder& B) {
        std::vector<std::vector<std::pair<int, int>>> t;
        for (int i = 0; i < 2000; ++i) {
            const int x = int(int64_t(i) * 7919 % Side);
            t.push_back({{x, 0}, {x + 3, 0}, {Side - x, Side}});
        }
        B.Select(NullPen).PolyPoly(EMR_POLYPOLYGON, t, false);
    });
    add("letters50", [&](TEmfBuilder& B) {
        // Fifty different letters in a font 1250 pixels tall, 40 pixels apart: all on the picture.
        std::u16string text;
        for (char16_t c = u'A'; c < u'A' + 25; ++c)
            text += c;
        for (char16_t c = u'a'; c < u'a' + 25; ++c)
            text += c;
        B.Select(B.Font(-1250, 400, u"Arial"))
            .TextW(0, 0, text, 0, std::vector<int32_t>(text.size(), Side / 60));
    });
    return out;
}

// A file of about 700 bytes: a line of text in a font Height pixels tall on a page of 800 x 600.
inline std::vector<uint8_t> TextOfHeight(int Height) {
    TEmfBuilder b(800, 600);
    b.Select(b.Font(-Height, 400, u"Times New Roman")).TextW(10, 10, u"Kelvor, a text of its own height");
    return b.Bytes();
}

} // namespace Mfcases
