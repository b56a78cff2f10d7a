// The magic wand: the area of similar colour around a clicked pixel of a true-colour picture, as the
// outline polygon the view draws or straight into a selection mask.
#include "imaging/core/pximageproc_wand.h"
#include "imaging/core/pxutils.h"

#include "platform/rtl/typinfo.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

KELVOR_ENUM_TYPEINFO(TPxMagicWandMode, "pxwInclusive", "pxwExclusive", "pxwGlobal")

namespace Pximageproc {

namespace {

// Every channel within Tolerance of the seed's.
inline bool Similar(const TRGB& P, const TRGB& Seed, int32_t Tolerance) {
    return std::abs(int32_t(P.b) - Seed.b) <= Tolerance && std::abs(int32_t(P.g) - Seed.g) <= Tolerance &&
           std::abs(int32_t(P.r) - Seed.r) <= Tolerance;
}

// One bit per pixel, each row (Width div 8 + 1) bytes.
class TBitMap {
public:
    TBitMap(int32_t Width, int32_t Height)
        : FStride(size_t(Width / 8 + 1)), FBits(FStride * size_t(std::max(Height, 0)), 0) {}
    bool Get(int32_t X, int32_t Y) const { return (FBits[Index(X, Y)] & (0x80 >> (X & 7))) != 0; }
    void Set(int32_t X, int32_t Y) { FBits[Index(X, Y)] |= uint8_t(0x80 >> (X & 7)); }

private:
    size_t Index(int32_t X, int32_t Y) const { return size_t(Y) * FStride + size_t(X >> 3); }
    size_t FStride;
    std::vector<uint8_t> FBits;
};

// The connected area: its pixels and its bounding box (inclusive).
struct TWandArea {
    TBitMap Visited;
    int32_t MinX, MinY, MaxX, MaxY;
};

// Heckbert's scan-line seed fill over the similar pixels 4-connected to (X, Y). A segment (Y, XL, XR,
// DY) says that row Y's pixels XL .. XR are filled and row Y + DY is still to explore beneath them.
TWandArea GrowArea(TPxBitmap* Bitmap, int32_t X, int32_t Y, int32_t Tolerance) {
    const int32_t w = Bitmap->GetWidth();
    const int32_t h = Bitmap->GetHeight();
    const TRGB seed = static_cast<const TRGB*>(Bitmap->GetScanLine(Y))[X];
    TWandArea a{TBitMap(w, h), X, Y, X, Y};
    // Each segment works on one row only, so one row address at a time is enough (the pixel store
    // keeps a single row mapped for large pictures).
    const TRGB* row = nullptr;
    const auto inside = [&](int32_t x, int32_t y) {
        return !a.Visited.Get(x, y) && Similar(row[x], seed, Tolerance);
    };
    const auto fill = [&](int32_t x, int32_t y) {
        a.Visited.Set(x, y);
        a.MinX = std::min(a.MinX, x), a.MaxX = std::max(a.MaxX, x);
        a.MinY = std::min(a.MinY, y), a.MaxY = std::max(a.MaxY, y);
    };
    struct TSegment {
        int32_t Y, XL, XR, DY;
    };
    std::vector<TSegment> stack;
    stack.reserve(size_t(2) * size_t(w));
    const auto push = [&](int32_t y, int32_t xl, int32_t xr, int32_t dy) {
        if (y + dy >= 0 && y + dy < h) stack.push_back({y, xl, std::min(xr, w - 1), dy});
    };
    push(Y, X, X, 1);
    push(Y + 1, X, X, -1);
    while (!stack.empty()) {
        const TSegment s = stack.back();
        stack.pop_back();
        const int32_t y = s.Y + s.DY;
        row = static_cast<const TRGB*>(Bitmap->GetScanLine(y));
        int32_t x = s.XL;
        for (; x >= 0 && inside(x, y); --x)
            fill(x, y);
        int32_t left = x + 1;
        bool skip = x >= s.XL;
        if (!skip) {
            // The run leaks past the parent's left end: the row above it is to explore too.
            if (left < s.XL) push(y, left, s.XL - 1, -s.DY);
            x = s.XL + 1;
        }
        do {
            if (!skip) {
                for (; x < w && inside(x, y); ++x)
                    fill(x, y);
                push(y, left, x - 1, s.DY);
                if (x > s.XR + 1) push(y, s.XR + 1, x - 1, -s.DY);
            }
            skip = false;
            for (++x; x <= s.XR && !inside(x, y); ++x) {
            }
            left = x;
        } while (x <= s.XR);
    }
    return a;
}

bool SeedInside(TPxBitmap* Bitmap, int32_t X, int32_t Y) {
    return Bitmap != nullptr && Bitmap->GetPixelFormat() == px24RGB && X >= 0 && Y >= 0 &&
           X < Bitmap->GetWidth() && Y < Bitmap->GetHeight();
}

// The outline walk's directions in search order: step and chain code.
struct TWalkDir {
    int32_t DX, DY, Code;
};
constexpr std::array<TWalkDir, 8> WalkDirs = {
    {{1, 0, 0}, {0, -1, 2}, {-1, 0, 4}, {0, 1, 6}, {1, -1, 1}, {-1, -1, 3}, {-1, 1, 5}, {1, 1, 7}}};
// The move of each chain code.
constexpr std::array<int32_t, 8> CodeDX = {1, 1, 0, -1, -1, -1, 0, 1};
constexpr std::array<int32_t, 8> CodeDY = {0, -1, -1, -1, 0, 1, 1, 1};

// The outline grid: every area pixel is a 4 x 4 block of cells (1), the cells touching a block
// edgewise are the boundary (3), walked ones become 2.
class TOutlineGrid {
public:
    enum : uint8_t { Outside = 0, Area = 1, Walked = 2, Boundary = 3 };

    TOutlineGrid(int32_t W, int32_t H)
        : FCols(4 * W + 4), FRows(4 * H + 4), FCells(size_t(FCols) * FRows, 0) {}
    int32_t Cols() const { return FCols; }
    int32_t Rows() const { return FRows; }
    uint8_t Get(int32_t C, int32_t R) const {
        return C < 0 || R < 0 || C >= FCols || R >= FRows ? uint8_t(Outside)
                                                          : FCells[size_t(R) * FCols + size_t(C)];
    }
    void Set(int32_t C, int32_t R, uint8_t V) { FCells[size_t(R) * FCols + size_t(C)] = V; }
    void FillPixel(int32_t C, int32_t R) {
        for (int32_t r = 4 * R + 2; r < 4 * R + 6; ++r)
            std::fill_n(&FCells[size_t(r) * FCols + size_t(4 * C + 2)], 4, Area);
    }
    void MarkBoundary() {
        for (int32_t r = 0; r < FRows; ++r)
            for (int32_t c = 0; c < FCols; ++c)
                if (Get(c, r) != Area && (Get(c - 1, r) == Area || Get(c + 1, r) == Area ||
                                          Get(c, r - 1) == Area || Get(c, r + 1) == Area))
                    Set(c, r, Boundary);
    }

private:
    int32_t FCols, FRows;
    std::vector<uint8_t> FCells;
};

// The boundary cell nearest the corner of the smallest boundary column and row; the first found,
// rows from the top and columns from the left, on ties.
TPoint StartCell(const TOutlineGrid& G) {
    int32_t minC = G.Cols(), minR = G.Rows();
    for (int32_t r = 0; r < G.Rows(); ++r)
        for (int32_t c = 0; c < G.Cols(); ++c)
            if (G.Get(c, r) == TOutlineGrid::Boundary) minC = std::min(minC, c), minR = std::min(minR, r);
    TPoint best{-1, -1};
    int64_t bestD = INT64_MAX;
    for (int32_t r = 0; r < G.Rows(); ++r)
        for (int32_t c = 0; c < G.Cols(); ++c) {
            if (G.Get(c, r) != TOutlineGrid::Boundary) continue;
            const int64_t d = int64_t(c - minC) * (c - minC) + int64_t(r - minR) * (r - minR);
            if (d < bestD) bestD = d, best = TPoint{c, r};
        }
    return best;
}

// Walks the boundary from Start and returns the chain codes of its steps.
std::vector<uint8_t> WalkOutline(TOutlineGrid& G, TPoint Start) {
    std::vector<uint8_t> codes;
    TPoint p = Start;
    G.Set(p.X, p.Y, TOutlineGrid::Walked);
    const auto step = [&](size_t d) {
        const TPoint n{p.X + WalkDirs[d].DX, p.Y + WalkDirs[d].DY};
        if (G.Get(n.X, n.Y) != TOutlineGrid::Boundary) return false;
        p = n;
        G.Set(p.X, p.Y, TOutlineGrid::Walked);
        codes.push_back(uint8_t(WalkDirs[d].Code));
        return true;
    };
    size_t d = 4;
    for (;;) {
        step(d);
        size_t next = 0;
        while (next < WalkDirs.size() && !step(next))
            ++next;
        if (next == WalkDirs.size()) break;
        d = next;
    }
    for (const TWalkDir& dir : WalkDirs)
        if (p.X + dir.DX == Start.X && p.Y + dir.DY == Start.Y) {
            codes.push_back(uint8_t(dir.Code));
            break;
        }
    return codes;
}

// Floor division by 4 of quarter-pixel coordinates.
inline int32_t Quarter(int32_t V) {
    return V >= 0 ? V / 4 : -((-V + 3) / 4);
}

} // namespace

std::vector<TPoint> _MakeMagicWandPoints(TPxBitmap* Bitmap, int32_t X, int32_t Y, bool MaxFilter,
                                         int32_t Tolerance) {
    if (!SeedInside(Bitmap, X, Y)) return {};
    const TWandArea a = GrowArea(Bitmap, X, Y, Tolerance);
    const int32_t w = a.MaxX - a.MinX + 1;
    const int32_t h = a.MaxY - a.MinY + 1;
    TOutlineGrid grid(w, h);
    for (int32_t r = 0; r < h; ++r)
        for (int32_t c = 0; c < w; ++c) {
            bool on = a.Visited.Get(a.MinX + c, a.MinY + r);
            // The max filter closes gaps inside the box without growing past it.
            for (int32_t dy = -1; MaxFilter && !on && dy <= 1; ++dy)
                for (int32_t dx = -1; !on && dx <= 1; ++dx) {
                    const int32_t cc = c + dx, rr = r + dy;
                    on = cc >= 0 && rr >= 0 && cc < w && rr < h && a.Visited.Get(a.MinX + cc, a.MinY + rr);
                }
            if (on) grid.FillPixel(c, r);
        }
    grid.MarkBoundary();
    const TPoint start = StartCell(grid);
    const std::vector<uint8_t> codes = WalkOutline(grid, start);
    // Vertices in quarter pixels: one at the start and one before every change of direction.
    TPoint q{start.X - 1 + 4 * a.MinX, start.Y - 1 + 4 * a.MinY};
    std::vector<TPoint> quarters{q};
    for (size_t i = 0; i < codes.size(); ++i) {
        if (i > 0 && codes[i] != codes[i - 1]) quarters.push_back(q);
        q.X += CodeDX[codes[i]];
        q.Y += CodeDY[codes[i]];
    }
    std::vector<TPoint> points;
    points.reserve(quarters.size());
    for (const TPoint& v : quarters)
        points.push_back(TPoint{Quarter(v.X), Quarter(v.Y)});
    return points;
}

void _MakeMagicWandPointsEx(TPxBitmap* Bitmap, int32_t X, int32_t Y, bool MaxFilter, int32_t Tolerance,
                            TPxMask* Mask) {
    if (Mask == nullptr || !SeedInside(Bitmap, X, Y)) return;
    const TWandArea a = GrowArea(Bitmap, X, Y, Tolerance);
    const int32_t w = Bitmap->GetWidth();
    const int32_t h = Bitmap->GetHeight();
    for (int32_t y = a.MinY; y <= a.MaxY; ++y)
        for (int32_t x = a.MinX; x <= a.MaxX; ++x) {
            if (!a.Visited.Get(x, y)) continue;
            if (!MaxFilter) {
                Mask->SetPixel(x, y, 1);
                continue;
            }
            for (int32_t yy = std::max(y - 1, 0); yy <= std::min(y + 1, h - 1); ++yy)
                for (int32_t xx = std::max(x - 1, 0); xx <= std::min(x + 1, w - 1); ++xx)
                    Mask->SetPixel(xx, yy, 1);
        }
}

void _MakeMagicWandPointsEx2(TPxBitmap* Bitmap, int32_t X, int32_t Y, int32_t Tolerance, TPxMask* Mask) {
    if (Mask == nullptr || !SeedInside(Bitmap, X, Y)) return;
    const TRGB seed = static_cast<const TRGB*>(Bitmap->GetScanLine(Y))[X];
    for (int32_t y = 0; y < Bitmap->GetHeight(); ++y) {
        const auto* row = static_cast<const TRGB*>(Bitmap->GetScanLine(y));
        for (int32_t x = 0; x < Bitmap->GetWidth(); ++x)
            if (Similar(row[x], seed, Tolerance)) Mask->SetPixel(x, y, 1);
    }
}

} // namespace Pximageproc
