// Flood fills take the pixels a plain search of the picture takes (four neighbours, inside the clip,
// of the colour the fill spreads through or not of the border's), on random pictures of a few colours
// under random clips of many rectangles, in both modes, brush colour like the picture's or not; and a
// fill costs a few steps for each pixel it searches and a mask of a bit a pixel, whatever the clip.
#include "platform/gui/gdi.h"
#include "platform/gui/gdiwork.h"
#include "tests/platform/gui/gdi_testutil.h"
#include "tests/support/alloccount.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace gdi_flood_test {

using namespace Windows;
using GdiTest::TMemSurface;

constexpr int W = 61, H = 47;
const uint32_t Colours[] = {0x000000, 0xFFFFFF, 0x0000FF, 0x00FF00};

// A picture of blobs of a few colours: a colour for each cell of a coarse grid, and random single
// pixels of other colours, so that runs and holes come in every shape.
void RandomPicture(TMemSurface& S, std::mt19937& Rng) {
    const int cell = 2 + int(Rng() % 6);
    std::vector<uint32_t> grid(size_t((W / cell + 1) * (H / cell + 1)));
    for (uint32_t& c : grid)
        c = Colours[Rng() % 3];
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            S.Set(x, y,
                  Rng() % 9 == 0 ? Colours[Rng() % 4] : grid[size_t((y / cell) * (W / cell + 1) + x / cell)]);
}

// The pixels inside the clip, one byte each.
std::vector<uint8_t> ClipOf(const std::vector<RECT>& Rects) {
    std::vector<uint8_t> in(size_t(W) * H, Rects.empty() ? 1 : 0);
    for (const RECT& r : Rects)
        for (int y = std::max(0, int(r.Top)); y < std::min(H, int(r.Bottom)); ++y)
            for (int x = std::max(0, int(r.Left)); x < std::min(W, int(r.Right)); ++x)
                in[size_t(y) * W + size_t(x)] = 1;
    return in;
}

// What the fill must give: a search over the four neighbours of each pixel taken.
std::vector<uint32_t> Expected(const TMemSurface& S, const std::vector<uint8_t>& Clip, int X, int Y,
                               uint32_t Key, bool Surface, uint32_t Brush) {
    std::vector<uint32_t> out(size_t(W) * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            out[size_t(y) * W + size_t(x)] = S.At(x, y);
    const auto open = [&](int Px, int Py) {
        return Px >= 0 && Py >= 0 && Px < W && Py < H && Clip[size_t(Py) * W + size_t(Px)] != 0 &&
               (S.At(Px, Py) == Key) == Surface;
    };
    if (!open(X, Y)) return out;
    std::vector<uint8_t> seen(size_t(W) * H, 0);
    std::vector<std::pair<int, int>> todo = {{X, Y}};
    seen[size_t(Y) * W + size_t(X)] = 1;
    while (!todo.empty()) {
        const auto [x, y] = todo.back();
        todo.pop_back();
        out[size_t(y) * W + size_t(x)] = Brush;
        for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
            const int nx = x + dx, ny = y + dy;
            if (!open(nx, ny) || seen[size_t(ny) * W + size_t(nx)]) continue;
            seen[size_t(ny) * W + size_t(nx)] = 1;
            todo.emplace_back(nx, ny);
        }
    }
    return out;
}

// A clip of a few random rectangles (none: no clip).
std::vector<RECT> RandomClip(std::mt19937& Rng) {
    std::vector<RECT> rects;
    const int n = int(Rng() % 12);
    for (int i = 0; i < n; ++i) {
        const int x = int(Rng() % W), y = int(Rng() % H);
        rects.push_back(RECT{x, y, x + 1 + int(Rng() % 30), y + 1 + int(Rng() % 25)});
    }
    return rects;
}

void SelectClip(HDC DC, const std::vector<RECT>& Rects) {
    if (Rects.empty()) {
        SelectClipRgn(DC, nullptr);
        return;
    }
    HRGN all = CreateRectRgn(0, 0, 0, 0);
    for (const RECT& r : Rects) {
        HRGN part = CreateRectRgn(r.Left, r.Top, r.Right, r.Bottom);
        CombineRgn(all, all, part, RGN_OR);
        DeleteObject(part);
    }
    SelectClipRgn(DC, all);
    DeleteObject(all);
}

TEST(GdiFlood, FillsTakeThePixelsASearchTakes) {
    std::mt19937 rng(20261216);
    TMemSurface s(W, H);
    for (int round = 0; round < 600; ++round) {
        RandomPicture(s, rng);
        const std::vector<RECT> clip = RandomClip(rng);
        SelectClip(s.DC, clip);
        const int x = int(rng() % W), y = int(rng() % H);
        const bool surface = rng() % 2 == 0;
        const uint32_t key = Colours[rng() % 4];
        // The brush's colour is one of the picture's at times: a surface fill of its own colour must
        // still end.
        const uint32_t brush = rng() % 3 == 0 ? key : 0x808080;
        const std::vector<uint32_t> want = Expected(s, ClipOf(clip), x, y, key, surface, brush);
        HBRUSH b = CreateSolidBrush(RGB(brush >> 16, (brush >> 8) & 0xFF, brush & 0xFF));
        HGDIOBJ old = SelectObject(s.DC, b);
        ExtFloodFill(s.DC, x, y, RGB(key >> 16, (key >> 8) & 0xFF, key & 0xFF),
                     surface ? FLOODFILLSURFACE : FLOODFILLBORDER);
        SelectObject(s.DC, old);
        DeleteObject(b);
        for (int py = 0; py < H; ++py)
            for (int px = 0; px < W; ++px)
                ASSERT_EQ(s.At(px, py), want[size_t(py) * W + size_t(px)])
                    << "round " << round << " at " << px << "," << py << " from " << x << "," << y
                    << (surface ? " surface" : " border") << " clip of " << clip.size();
    }
}

// A whole picture filled under a clip of 40 row stripes and 40 column stripes (a grid of 3,200
// rectangles): a few steps for each pixel (each run painted finds its band of the clip by a search of
// it), no test of every rectangle for every pixel, and a mask of a bit a pixel, not a byte or more.
TEST(GdiFlood, AFillCostsWhatItSearches) {
    constexpr int Side = 800;
    TMemSurface s(Side, Side);
    s.Fill(0xFFFFFF);
    HRGN grid = CreateRectRgn(0, 0, 0, 0);
    for (int i = 0; i < 40; ++i) {
        HRGN row = CreateRectRgn(0, i * 20, Side, i * 20 + 10),
             column = CreateRectRgn(i * 20, 0, i * 20 + 10, Side);
        CombineRgn(grid, grid, row, RGN_OR);
        CombineRgn(grid, grid, column, RGN_OR);
        DeleteObject(row);
        DeleteObject(column);
    }
    SelectClipRgn(s.DC, grid);
    DeleteObject(grid);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    SelectObject(s.DC, red);
    Alloccount::TAllocCount bytes;
    const uint64_t before = Gdi::DrawWork().PixelSteps;
    ASSERT_TRUE(ExtFloodFill(s.DC, 1, 1, RGB(1, 2, 3), FLOODFILLBORDER));
    const uint64_t steps = Gdi::DrawWork().PixelSteps - before;
    EXPECT_EQ(s.At(5, 5), 0xFF0000u);
    EXPECT_EQ(s.At(Side - 15, Side - 5), 0xFF0000u);
    EXPECT_EQ(s.At(15, 15), 0xFFFFFFu) << "outside the grid";
    // The grid holds 600 rows of 800 pixels and 200 rows of 40 stripes of 10.
    constexpr uint64_t Filled = 600 * 800 + 200 * 400;
    EXPECT_LE(steps, 7 * Filled) << double(steps) / Filled << " steps a pixel";
    EXPECT_LE(bytes.Peak(), uint64_t(Side) * Side / 8 + (uint64_t(1) << 20)) << "bytes at most";
    SelectObject(s.DC, GetStockObject(WHITE_BRUSH));
    DeleteObject(red);
}

} // namespace gdi_flood_test
