// The selection and transparency mask: raster and box, polygon fill, moves, masked copies and the
// selection display at a view's zoom.
#include "imaging/core/pximageproc_dib.h"
#include "imaging/core/pximageproc_routines.h"
#include "imaging/core/pxutils.h"
#include "imaging/core/pxutils_internal.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

using namespace Pxutils;
using namespace Pxutils::Internal;
using namespace Pximageproc;

namespace {

// One polygon edge while scanning: the x of its current row, its lower end (excluded) and the
// stepping terms.
struct TEdge {
    int64_t X;
    int64_t YUpper;
    int64_t YLower;
    int64_t DX;
    int64_t DY;
    // Twice the rounding remainder of X, scaled by DY. After each step it lies in -DY..DY, so X
    // stays the whole number nearest to the exact crossing.
    int64_t Err;
};

// Mask pixels per view pixel at a view's zoom, in 1/16384 units (at least 1).
inline int64_t ViewStep(int32_t Src, int32_t View) {
    // A source of 300 over a view of 200 gives 24576, so view pixel 3 falls on mask pixel (3 *
    // 24576) >> 14 = 4. The lower limit of 1 keeps the step usable as a divisor in DrawOutline and
    // DrawOuter. View must not be zero, which those callers check before they come here.
    return std::max<int64_t>(1, int64_t(double(Src) / View * 16384));
}

// Pixel of a 24-bit or 1-bit row.
inline void CopyPixel24(uint8_t* Dst, int32_t DX, const uint8_t* Src, int32_t SX) {
    std::memcpy(Dst + 3 * int64_t(DX), Src + 3 * int64_t(SX), 3);
}

// M runs from 0 to 255. With t = 100, s = 200 and M = 128 the result is 100 + 50 = 150. The
// largest product, 255 * 255 * 1024, still fits in 32 bits.
inline void Blend24(uint8_t* Dst, int32_t DX, const uint8_t* Src, int32_t SX, int32_t M) {
    for (int k = 0; k < 3; ++k) {
        int32_t t = Dst[3 * int64_t(DX) + k], s = Src[3 * int64_t(SX) + k];
        // (s - t) m 1024 shr 18 is the floor of (s - t) m / 256.
        Dst[3 * int64_t(DX) + k] = uint8_t(t + (((s - t) * M * 1024) >> 18));
    }
}

// One row of a masked copy over the mask columns X1..X2 (mask row M of MaskBits bits a pixel): where
// the target and source columns lie inside their rows (TW and SW pixels wide), a set 1-bit mask pixel
// copies the source pixel and an 8-bit mask value blends 24-bit pixels by it.
void CopyMaskedRow(const uint8_t* M, int32_t MaskBits, int32_t X1, int32_t X2, bool Rgb, uint8_t* D,
                   int32_t TW, bool TargetInBox, const uint8_t* S, int32_t SW, bool SourceInBox) {
    for (int32_t x = X1; x <= X2; ++x) {
        // A bitmap "in box" holds just the box area, so its column 0 belongs to mask column X1:
        // with X1 = 10, mask column 12 is bitmap column 2. Otherwise the bitmap shares the mask's
        // own coordinates. Target and source choose independently.
        int32_t tx = TargetInBox ? x - X1 : x, sx = SourceInBox ? x - X1 : x;
        if (tx < 0 || tx >= TW || sx < 0 || sx >= SW) continue;
        int32_t mv = MaskBits == 1 ? _GetPixelbw(M, x) : M[x];
        if (mv == 0) continue;
        // 1-bit bitmaps take the last branch for both mask depths. They cannot be blended, so any
        // non-zero 8-bit mask value copies the source bit whole.
        if (Rgb && MaskBits == 1)
            CopyPixel24(D, tx, S, sx);
        else if (Rgb)
            Blend24(D, tx, S, sx, mv);
        else
            _SetPixelbw(D, tx, _GetPixelbw(S, sx));
    }
}

} // namespace

// Prepares the DIB header that InvertCanvas passes to Windows; width, height and image size are
// filled in there. Color 0 is black and color 1 white because the drawing is an XOR: black leaves
// a canvas pixel as it is and white inverts it.
TPxMask::TPxMask() {
    FDrawHeader.Header.biSize = 40;
    FDrawHeader.Header.biPlanes = 1;
    FDrawHeader.Header.biBitCount = 1;
    FDrawHeader.Header.biCompression = 0;
    FDrawHeader.Colors[0] = RGBQUAD{0, 0, 0, 0};
    FDrawHeader.Colors[1] = RGBQUAD{255, 255, 255, 0};
}

TPxMask::~TPxMask() = default;

// Geometry goes to zero together with the raster, as CheckIntegrity demands. The box is not
// touched, so a caller has to clear it as AllocateBits does.
void TPxMask::FreeBits() {
    FBits.reset();
    FWidth = FHeight = FBitCount = FRowLen = 0;
}

// The old raster is released before anything is checked, so bad arguments or a failed allocation
// leave a mask with no raster and an empty box. On success the pixels are all zero, which agrees
// with that empty box.
void TPxMask::AllocateBits(int32_t Width, int32_t Height, int32_t BitCount) {
    FreeBits();
    ClearBox();
    Full = false;
    if (Width <= 0 || Height <= 0 || (BitCount != 1 && BitCount != 8)) return;
    int64_t rowLen = _BitmapRowLen(Width, BitCount);
    // The product is formed in 64 bits so that a large mask is caught by the test below instead of
    // wrapping to a small size.
    uint64_t size = uint64_t(rowLen) * uint64_t(Height);
    if (rowLen > std::numeric_limits<int32_t>::max() || size > std::numeric_limits<size_t>::max())
        throw EOutOfMemory("Out of memory");
    void* p = std::calloc(size_t(size), 1);
    if (p == nullptr) throw EOutOfMemory("Out of memory");
    // Memory from calloc has to go back through free, hence the explicit deleter. The geometry is
    // set only from here on, when the raster is certain to exist.
    FBits = std::unique_ptr<uint8_t, void (*)(void*)>(static_cast<uint8_t*>(p), std::free);
    FWidth = Width;
    FHeight = Height;
    FBitCount = BitCount;
    FRowLen = int32_t(rowLen);
}

// Copying a mask to itself has to stop here, since AllocateBits would free the pixels before they
// were read. Equal width and depth give equal row lengths, so the raster can be copied as one
// block.
void TPxMask::Assign(TPxMask* Source) {
    if (Source == nullptr || Source == this) return;
    AllocateBits(Source->FWidth, Source->FHeight, Source->FBitCount);
    if (FBits && Source->FBits)
        std::memcpy(FBits.get(), Source->FBits.get(), size_t(FRowLen) * size_t(FHeight));
    // The box and Full come last because AllocateBits has just reset them.
    x1 = Source->x1;
    y1 = Source->y1;
    x2 = Source->x2;
    y2 = Source->y2;
    Full = Source->Full;
}

// The empty form has its low corner at MaxBox and its high corner at 0, so SetPixel can grow the
// box with plain min and max: a first pixel at (5, 7) gives columns 5..5 and rows 7..7.
void TPxMask::ClearBox() {
    x1 = y1 = MaxBox;
    x2 = y2 = 0;
}

// Cuts the box down to the raster. A box that ends up with no pixels takes the one empty form that
// CheckIntegrity accepts, never an inverted rectangle. Without a raster the width is 0, so x2
// becomes -1 and the box is cleared.
void TPxMask::ClampBox() {
    if (IsEmpty()) return;
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, FWidth - 1);
    y2 = std::min(y2, FHeight - 1);
    if (x2 < x1 || y2 < y1) ClearBox();
}

// Keeps the top left part of the picture. The old raster is parked in a temporary mask, which
// releases it at the end, while AllocateBits builds a zeroed one. A mask without a bit depth has
// nothing to resize, and resizing to a zero side drops the raster and the depth with it.
void TPxMask::Resize(int32_t Width, int32_t Height) {
    if (FBitCount == 0) return;
    TPxMask old;
    std::swap(old.FBits, FBits);
    std::swap(old.FWidth, FWidth);
    std::swap(old.FHeight, FHeight);
    std::swap(old.FRowLen, FRowLen);
    // Depth and box are saved because AllocateBits resets them.
    int32_t bits = FBitCount;
    int32_t bx1 = x1, by1 = y1, bx2 = x2, by2 = y2;
    // Enlarging adds zero pixels, so Full can survive only when neither side grows.
    bool full = Full && Width <= old.FWidth && Height <= old.FHeight;
    AllocateBits(Width, Height, bits);
    if (FBits && old.FBits) {
        // Only pixels are carried over: padding of the old rows must not turn into selected pixels.
        int32_t rows = std::min(FHeight, old.FHeight), cols = std::min(FWidth, old.FWidth);
        for (int32_t y = 0; y < rows; ++y)
            CopyPixelRun(GetScanLine(y), old.GetScanLine(y), cols, bits);
    }
    x1 = bx1;
    y1 = by1;
    x2 = bx2;
    y2 = by2;
    ClampBox();
    Full = full;
}

// Rows are stored bottom-up: in a mask 10 rows high, row 0 starts at 9 * FRowLen. Y is not checked
// here, so callers have to keep it within 0..FHeight - 1.
uint8_t* TPxMask::GetScanLine(int32_t Y) const {
    if (!FBits) return nullptr;
    return FBits.get() + int64_t(FHeight - 1 - Y) * FRowLen;
}

// Positions outside the mask read as unselected. A 1-bit mask answers 0 or 1, an 8-bit mask its
// stored value from 0 to 255.
int32_t TPxMask::GetPixel(int32_t X, int32_t Y) const {
    if (!FBits || X < 0 || Y < 0 || X >= FWidth || Y >= FHeight) return 0;
    const uint8_t* r = GetScanLine(Y);
    return FBitCount == 1 ? (_GetPixelbw(r, X) != 0 ? 1 : 0) : r[X];
}

void TPxMask::SetPixel(int32_t X, int32_t Y, int32_t Value) {
    if (!FBits || X < 0 || Y < 0 || X >= FWidth || Y >= FHeight) return;
    // The box only grows here. Clearing a pixel does not shrink it, so it is an outer bound of the
    // set pixels and not necessarily a tight one.
    if (Value != 0) {
        x1 = std::min(x1, X);
        y1 = std::min(y1, Y);
        x2 = std::max(x2, X);
        y2 = std::max(y2, Y);
    }
    uint8_t* r = GetScanLine(Y);
    if (FBitCount == 1) {
        _SetPixelbw(r, X, Value);
    } else {
        if (Value != 255) Full = false;
        r[X] = uint8_t(Value);
    }
}

// The box is left alone. A caller that fills with a non-zero value has to set the box as well, or
// CheckIntegrity will find set pixels outside it.
void TPxMask::Fill(int32_t Value) {
    // A 1-bit mask selects every pixel for any non-zero value.
    int byte = FBitCount == 1 ? (Value != 0 ? 0xFF : 0) : (Value & 0xFF);
    // Row padding is filled along with the pixels, because SyncFull and CheckIntegrity test Full
    // on every byte of the raster.
    if (FBits) std::memset(FBits.get(), byte, size_t(FRowLen) * size_t(FHeight));
    Full = FBitCount == 1 || Value == 255;
}

// Deselects everything but keeps the raster and its geometry, unlike FreeBits.
void TPxMask::Empty() {
    Fill(0);
    ClearBox();
}

int32_t TPxMask::DrawHorizontalLine(int32_t Value, int32_t X1, int32_t X2, int32_t Y) {
    if (!FBits || Y < 0 || Y >= FHeight) return 0;
    X1 = std::max(X1, 0);
    X2 = std::min(X2, FWidth - 1);
    if (X2 < X1) return 0;
    uint8_t* r = GetScanLine(Y);
    if (FBitCount == 1) {
        FillBitRun(r, X1, X2, Value != 0);
    } else {
        std::memset(r + X1, Value & 0xFF, size_t(X2 - X1 + 1));
        if (Value != 255) Full = false;
    }
    return X2 - X1 + 1;
}

// A point whose X is PolygonBreak separates polygons. The loop runs one step past the last point
// to close the final polygon, and tests i == Count first so that no point beyond the array is
// read. Breaks in a row yield empty runs, which are skipped. Each polygon is filled separately, so
// where two overlap they do not cut holes in each other.
void TPxMask::DrawPolygon(int32_t Value, const TPoint* Points, int32_t Count) {
    if (Points == nullptr) return;
    int32_t start = 0;
    for (int32_t i = 0; i <= Count; ++i) {
        if (i == Count || Points[i].X == PolygonBreak) {
            if (i > start) DrawSinglePolygon(Value, Points + start, i - start);
            start = i + 1;
        }
    }
}

// Scanline fill: edges enter an active list at their upper end, move one row at a time and are
// filled between in pairs. Right and lower borders are excluded, so the square with corners (2,2)
// and (6,6) fills columns and rows 2..5, and polygons sharing a border do not overlap there.
void TPxMask::DrawSinglePolygon(int32_t Value, const TPoint* Points, int32_t Count) {
    if (Points == nullptr || Count <= 0) return;
    const int32_t ox1 = x1, oy1 = y1, ox2 = x2, oy2 = y2;
    if (Value != 0) {
        // The high sides stop one short of the largest coordinate to match the excluded borders.
        // For the square 2..6, x2 goes from 0 to 1 at the first point and to 5 at the next. The
        // box is extended before painting and put back at the end if no pixel was written.
        for (int32_t i = 0; i < Count; ++i) {
            x1 = std::min(x1, Points[i].X);
            y1 = std::min(y1, Points[i].Y);
            if (x2 < Points[i].X) x2 = Points[i].X - 1;
            if (y2 < Points[i].Y) y2 = Points[i].Y - 1;
        }
        x1 = std::max(x1, 0);
        y1 = std::max(y1, 0);
        x2 = std::min(x2, FWidth - 1);
        y2 = std::min(y2, FHeight - 1);
    }
    // Edge table ordered by upper end (a sorted list instead of one bucket per row, so that far-off
    // coordinates cost no memory).
    std::vector<TEdge> edges;
    int64_t ymin = Points[0].Y, ymax = Points[0].Y;
    for (int32_t i = 0; i < Count; ++i) {
        const TPoint& a = Points[i];
        // The modulo joins the last point to the first, so callers need not repeat the starting
        // point.
        const TPoint& b = Points[(i + 1) % Count];
        ymin = std::min<int64_t>(ymin, a.Y);
        ymax = std::max<int64_t>(ymax, a.Y);
        // A horizontal edge has no row to cross, and leaving it out also keeps DY above zero for
        // the divisions below.
        if (a.Y == b.Y) continue;
        const TPoint& up = a.Y < b.Y ? a : b;
        const TPoint& low = a.Y < b.Y ? b : a;
        edges.push_back(TEdge{up.X, up.Y, low.Y, int64_t(low.X) - up.X, int64_t(low.Y) - up.Y, 0});
    }
    std::stable_sort(edges.begin(), edges.end(),
                     [](const TEdge& A, const TEdge& B) { return A.YUpper < B.YUpper; });
    std::vector<TEdge> active;
    size_t next = 0;
    int64_t written = 0;
    // Rows below the mask are not scanned. Rows above it have to be walked, although nothing is
    // painted there, because X is only known by stepping from the edge's upper end.
    const int64_t lastRow = std::min<int64_t>(ymax, int64_t(FHeight) - 1);
    for (int64_t y = ymin; y <= lastRow; ++y) {
        if (active.empty()) {
            if (next >= edges.size()) break;
            // Nothing is active: jump to the next row where edges begin.
            y = std::max(y, edges[next].YUpper);
            if (y > lastRow) break;
        }
        // (a) Edges ending here leave; the others step to this row.
        size_t keep = 0;
        for (size_t i = 0; i < active.size(); ++i) {
            TEdge e = active[i];
            // An edge leaves on its lower row before new ones join, so a corner where one edge
            // ends and the next begins counts as a single crossing and the pairing holds.
            if (e.YLower == y) continue;
            if (e.DX != 0) {
                // Whole pixels go to X and the rest to Err, with one more pixel once the rest
                // exceeds a half. For DX = 5 and DY = 3 from x = 0, the first step has q = 1 and
                // Err = 4, so X becomes 2 and Err -2. The second gives X = 3 and Err = 2. The
                // exact values are 1.67 and 3.33.
                int64_t q = e.DX / e.DY;
                e.Err += 2 * e.DX - 2 * q * e.DY;
                e.X += q;
                if (e.Err > e.DY || e.Err < -e.DY) {
                    if (e.DX <= 0) {
                        e.X -= 1;
                        e.Err += 2 * e.DY;
                    } else {
                        e.X += 1;
                        e.Err -= 2 * e.DY;
                    }
                }
            }
            active[keep++] = e;
        }
        active.resize(keep);
        // (b) Edges beginning here join in order of x, then of slope.
        while (next < edges.size() && edges[next].YUpper == y) {
            const TEdge& n = edges[next++];
            // Edges starting at the same x are ordered by slope, compared by cross multiplication
            // to avoid fractions. From a peak at (5,0), the edge to (0,10) goes before the one to
            // (10,10) because 10 * 5 >= -5 * 10, so the left side comes first in the pair.
            auto pos = std::find_if(active.begin(), active.end(), [&](const TEdge& L) {
                return L.X > n.X || (L.X == n.X && n.DY * L.DX >= n.DX * L.DY);
            });
            active.insert(pos, n);
        }
        // (c) Spans between pairs of edges.
        if (y >= 0)
            for (size_t i = 0; i + 1 < active.size(); i += 2) {
                int64_t xa = active[i].X, xb = active[i + 1].X;
                // The right edge's own pixel is excluded, so two edges at the same x enclose
                // nothing.
                if (xb <= xa) continue;
                // Clipping happens in 64 bits before the casts below, so far-off coordinates
                // cannot wrap into the mask. Edges at -3 and 4 give columns 0..3.
                int64_t from = std::max<int64_t>(xa, 0), to = std::min<int64_t>(xb - 1, FWidth - 1);
                if (to >= from) written += DrawHorizontalLine(Value, int32_t(from), int32_t(to), int32_t(y));
            }
    }
    // A polygon that wrote nothing leaves the box as it was (empty on an empty mask).
    if (written == 0) {
        x1 = ox1;
        y1 = oy1;
        x2 = ox2;
        y2 = oy2;
    }
}

// Moves the selected pixels and the box together. With Clip the offset is kept and whatever leaves
// the mask is lost; without it the offset is shortened so that the whole box stays inside, and DX
// and DY return the move really made.
void TPxMask::TranslateBitmap(int32_t& DX, int32_t& DY, bool Clip) {
    if (!FBits || IsEmpty()) return;
    int64_t bx1 = x1, by1 = y1, bx2 = x2, by2 = y2, dx = DX, dy = DY;
    if (Clip) {
        // Trims the source box to what will still land inside. In a mask 100 wide, box 10..19
        // moved by -15 becomes 15..19 and lands on 0..4.
        if (bx1 + dx < 0) bx1 = -dx;
        if (bx2 + dx >= FWidth) bx2 = FWidth - 1 - dx;
        if (by1 + dy < 0) by1 = -dy;
        if (by2 + dy >= FHeight) by2 = FHeight - 1 - dy;
    } else {
        // The same box and move without Clip shorten dx to -10, and the box lands on 0..9.
        if (dx + bx1 < 0) dx = -bx1;
        if (dx + bx2 >= FWidth) dx = FWidth - 1 - bx2;
        if (dy + by1 < 0) dy = -by1;
        if (dy + by2 >= FHeight) dy = FHeight - 1 - by2;
        DX = int32_t(dx);
        DY = int32_t(dy);
    }
    if (dx == 0 && dy == 0) return;
    // Keep the part of the box inside the mask; with Clip it may be gone altogether.
    bx1 = std::max<int64_t>(bx1, 0);
    by1 = std::max<int64_t>(by1, 0);
    bx2 = std::min<int64_t>(bx2, FWidth - 1);
    by2 = std::min<int64_t>(by2, FHeight - 1);
    if (bx2 < bx1 || by2 < by1) {
        Empty();
        return;
    }
    const int32_t bw = int32_t(bx2 - bx1 + 1), bh = int32_t(by2 - by1 + 1);
    if (FBitCount == 1) {
        // Old and new positions may overlap, so the box is first lifted into a packed buffer, then
        // the raster is cleared and the buffer written back at the offset.
        const size_t rowBytes = size_t((bw + 7) / 8);
        std::vector<uint8_t> buffer(rowBytes * size_t(bh), 0);
        for (int32_t r = 0; r < bh; ++r)
            CopyBitRun(buffer.data() + rowBytes * size_t(r), 0, GetScanLine(int32_t(by1) + r), bx1, bw);
        std::memset(FBits.get(), 0, size_t(FRowLen) * size_t(FHeight));
        for (int32_t r = 0; r < bh; ++r) {
            int64_t ty = by1 + r + dy;
            if (ty < 0 || ty >= FHeight) continue;
            // Columns that would fall outside are dropped.
            int64_t tx = bx1 + dx, from = 0, n = bw;
            // With tx = -3 and n = 10, the first three bits are skipped and seven are written from
            // column 0.
            if (tx < 0) {
                from = -tx;
                n += tx;
                tx = 0;
            }
            n = std::min<int64_t>(n, FWidth - tx);
            if (n > 0)
                CopyBitRun(GetScanLine(int32_t(ty)), tx, buffer.data() + rowBytes * size_t(r), from, n);
        }
    } else {
        const size_t size = size_t(FRowLen) * size_t(FHeight);
        // The 8-bit path copies the whole raster for the same overlap reason, keeping the row
        // layout so that rows are found by the same bottom-up formula as in GetScanLine.
        std::vector<uint8_t> copy(FBits.get(), FBits.get() + size);
        std::memset(FBits.get(), 0, size);
        for (int64_t y = by1; y <= by2; ++y) {
            int64_t ty = y + dy;
            if (ty < 0 || ty >= FHeight) continue;
            const uint8_t* s = copy.data() + (FHeight - 1 - y) * FRowLen;
            uint8_t* d = GetScanLine(int32_t(ty));
            for (int64_t x = bx1; x <= bx2; ++x) {
                int64_t tx = x + dx;
                if (tx >= 0 && tx < FWidth) d[tx] = s[x];
            }
        }
    }
    x1 = int32_t(std::clamp<int64_t>(bx1 + dx, 0, FWidth - 1));
    x2 = int32_t(std::clamp<int64_t>(bx2 + dx, 0, FWidth - 1));
    y1 = int32_t(std::clamp<int64_t>(by1 + dy, 0, FHeight - 1));
    y2 = int32_t(std::clamp<int64_t>(by2 + dy, 0, FHeight - 1));
}

// Works on 1-bit masks only, and an empty selection stays empty instead of turning into a full
// one. The old box says nothing about the inverted pixels, so it is cleared and rebuilt row by
// row.
void TPxMask::Negative() {
    if (!FBits || FBitCount != 1 || IsEmpty()) return;
    ClearBox();
    const int32_t whole = FWidth / 8, rest = FWidth % 8;
    // Selects the leftmost pixels of the last, partly used byte. A width of 13 leaves rest = 5 and
    // a mask of 0xF8, so the padding bits are not flipped.
    const uint8_t restMask = uint8_t(0xFF00u >> rest);
    for (int32_t y = 0; y < FHeight; ++y) {
        uint8_t* r = GetScanLine(y);
        for (int32_t i = 0; i < whole; ++i)
            r[i] = uint8_t(~r[i]);
        if (rest != 0) r[whole] = uint8_t(r[whole] ^ restMask);
        int32_t first = -1, last = -1;
        for (int32_t x = 0; x < FWidth; ++x)
            if (_GetPixelbw(r, x) != 0) {
                if (first < 0) first = x;
                last = x;
            }
        if (first >= 0) {
            x1 = std::min(x1, first);
            x2 = std::max(x2, last);
            y1 = std::min(y1, y);
            y2 = std::max(y2, y);
        }
    }
    Full = false;
}

// Recomputes Full from the raster. Padding bytes count too, so a mask whose pixels are all set but
// whose padding is zero is not reported as full.
void TPxMask::SyncFull() {
    Full = false;
    if (!FBits) return;
    const size_t size = size_t(FRowLen) * size_t(FHeight);
    for (size_t i = 0; i < size; ++i)
        if (FBits.get()[i] != 255) return;
    Full = true;
}

// ---------------------------------------------------------------------------------------------------
// Masked copies

void TPxMask::CopyBitmap(TBitmap* Target, TBitmap* Source, bool TargetInBox, bool SourceInBox) {
    // Both bitmaps have to be 24-bit or both 1-bit; any other pairing is silently left uncopied.
    if (Target == nullptr || Source == nullptr || !FBits || IsEmpty()) return;
    const TPixelFormat tf = Target->GetPixelFormat(), sf = Source->GetPixelFormat();
    const bool rgb = tf == pf24bit && sf == pf24bit, bw = tf == pf1bit && sf == pf1bit;
    if (!rgb && !bw) return;
    for (int32_t y = y1; y <= y2; ++y) {
        int32_t ty = TargetInBox ? y - y1 : y, sy = SourceInBox ? y - y1 : y;
        // The box is bounded by the mask, not by the bitmaps, which may be smaller, so each row is
        // checked before its address is taken.
        if (ty < 0 || ty >= Target->GetHeight() || sy < 0 || sy >= Source->GetHeight()) continue;
        auto* d = static_cast<uint8_t*>(Target->ScanLine(ty));
        const auto* s = static_cast<const uint8_t*>(Source->ScanLine(sy));
        CopyMaskedRow(GetScanLine(y), FBitCount, x1, x2, rgb, d, Target->GetWidth(), TargetInBox, s,
                      Source->GetWidth(), SourceInBox);
    }
}

void TPxMask::CopyPxBitmap(TPxBitmap* Target, TPxBitmap* Source, bool TargetInBox, bool SourceInBox,
                           bool Alpha) {
    if (Target == nullptr || Source == nullptr || !FBits || IsEmpty()) return;
    const TPxPixelFormat tf = Target->GetPixelFormat(), sf = Source->GetPixelFormat();
    const bool rgb = tf == px24RGB && sf == px24RGB, bw = tf == px1g && sf == px1g;
    if (rgb || bw) {
        for (int32_t y = y1; y <= y2; ++y) {
            int32_t ty = TargetInBox ? y - y1 : y, sy = SourceInBox ? y - y1 : y;
            // The skip comes before GetRow, so each row taken is given back by the FreeRow below.
            if (ty < 0 || ty >= Target->GetHeight() || sy < 0 || sy >= Source->GetHeight()) continue;
            // The source row gets a view of its own, so that copying within one bitmap works in
            // every location.
            const auto* s = static_cast<const uint8_t*>(Source->GetRow(sy));
            auto* d = static_cast<uint8_t*>(Target->GetScanLine(ty));
            CopyMaskedRow(GetScanLine(y), FBitCount, x1, x2, rgb, d, Target->GetWidth(), TargetInBox, s,
                          Source->GetWidth(), SourceInBox);
            Source->FreeRow(sy);
        }
        Target->SetFull(false);
    }
    // Runs even when the pixel formats did not match and no color was copied.
    if (Alpha) CopyPxBitmapAlpha(Target, Source, TargetInBox, SourceInBox);
}

// Rewrites the target's alpha over the whole box, not just under set pixels: unselected pixels get
// 0, and selected ones get the source's alpha. Only 1-bit masks are handled, and a target that
// yields no alpha channel is left alone.
void TPxMask::CopyPxBitmapAlpha(TPxBitmap* Target, TPxBitmap* Source, bool TargetInBox, bool SourceInBox) {
    if (Target == nullptr || Source == nullptr || !FBits || IsEmpty() || FBitCount != 1) return;
    TPxBitmap* ta = Target->GetAlphaChannel();
    if (ta == nullptr) return;
    TPxBitmap* sa = Source->GetHasAlphaChannel() ? Source->GetAlphaChannel() : nullptr;
    for (int32_t y = y1; y <= y2; ++y) {
        int32_t ty = TargetInBox ? y - y1 : y, sy = SourceInBox ? y - y1 : y;
        // Only the target row is tested here. A row outside the source still has to be written,
        // since its selected pixels become 255.
        if (ty < 0 || ty >= ta->GetHeight()) continue;
        const uint8_t* m = GetScanLine(y);
        for (int32_t x = x1; x <= x2; ++x) {
            int32_t tx = TargetInBox ? x - x1 : x, sx = SourceInBox ? x - x1 : x;
            if (tx < 0 || tx >= ta->GetWidth()) continue;
            uint8_t v = 0;
            if (_GetPixelbw(m, x) != 0) {
                bool inside = sx >= 0 && sy >= 0 && sx < Source->GetWidth() && sy < Source->GetHeight();
                // Without a source alpha channel, or beyond the source's edges, a selected pixel
                // counts as opaque.
                v = sa != nullptr && inside ? sa->GetPixels_ie8(sx, sy) : 255;
            }
            ta->SetPixels_ie8(tx, ty, v);
        }
    }
    ta->SetFull(false);
}

// ---------------------------------------------------------------------------------------------------
// Display

void TPxMask::InvertCanvas(TCanvas* Canvas, int32_t XDst, int32_t YDst, int32_t DXDst, int32_t DYDst,
                           int32_t XSrc, int32_t YSrc, int32_t DXSrc, int32_t DYSrc) {
    // Inverts the canvas under the selection by XOR, so a second identical call restores it. The
    // header is refreshed on each call because the mask may have changed size. For a height of
    // 100, YSrc = 10 and DYSrc = 30, the bottom-up source row is 60.
    if (Canvas == nullptr || !FBits || FBitCount != 1 || IsEmpty()) return;
    FDrawHeader.Header.biWidth = FWidth;
    FDrawHeader.Header.biHeight = FHeight;
    FDrawHeader.Header.biSizeImage = DWORD(FRowLen) * DWORD(FHeight);
    // The source row is counted from the bottom of the raster, as for every bottom-up bitmap.
    Windows::StretchDIBits(Canvas->GetHandle(), XDst, YDst, DXDst, DYDst, XSrc, FHeight - DYSrc - YSrc, DXSrc,
                           DYSrc, FBits.get(), reinterpret_cast<const BITMAPINFO*>(&FDrawHeader),
                           DIB_RGB_COLORS, SRCINVERT);
}

// The cache is stored bottom-up like the mask. Nothing is checked, so X and Y have to lie within
// the view last rendered.
bool TPxMask::CacheBit(int32_t X, int32_t Y) const {
    return _GetPixelbw(FCache.data() + int64_t(FCacheHeight - 1 - Y) * FCacheRowLen, X) != 0;
}

// Samples the mask into a 1-bit picture of the view, one mask pixel per view pixel, for
// DrawOutline and DrawOuter to read. The buffer is reused while the view size stays the same, but
// is cleared each time since only set pixels are written. All sizes have to be positive.
void TPxMask::RenderCache(int32_t ViewW, int32_t ViewH, int32_t XSrc, int32_t YSrc, int32_t DXSrc,
                          int32_t DYSrc) {
    if (ViewW != FCacheWidth || ViewH != FCacheHeight) {
        FCacheRowLen = int32_t(_BitmapRowLen(ViewW, 1));
        FCache.assign(size_t(FCacheRowLen) * size_t(ViewH), 0);
        FCacheWidth = ViewW;
        FCacheHeight = ViewH;
    } else {
        std::fill(FCache.begin(), FCache.end(), uint8_t(0));
    }
    const int64_t ystep = ViewStep(DYSrc, ViewH);
    const int64_t xstep = ViewStep(DXSrc, ViewW);
    // Only view rows that can meet the box are sampled. With y1 = 30, y2 = 39, YSrc = 10, DYSrc =
    // 100 and ViewH = 200 these are rows 40..60; the extra row at the end maps to mask row 40 and
    // simply finds no set pixel.
    const int64_t r0 = std::max<int64_t>(0, int64_t(double(int64_t(y1) - YSrc) * ViewH / DYSrc));
    const int64_t r1 = std::min<int64_t>(int64_t(double(int64_t(y2) - YSrc + 1) * ViewH / DYSrc), ViewH - 1);
    const int64_t c0 = std::max<int64_t>(0, int64_t(double(int64_t(x1) - XSrc) * ViewW / DXSrc));
    const int64_t c1 = std::min<int64_t>(int64_t(double(int64_t(x2) - XSrc + 1) * ViewW / DXSrc), ViewW - 1);
    for (int64_t vy = r0; vy <= r1; ++vy) {
        int64_t my = YSrc + ((vy * ystep) >> 14);
        if (my < 0 || my >= FHeight) continue;
        const uint8_t* m = GetScanLine(int32_t(my));
        uint8_t* c = FCache.data() + (FCacheHeight - 1 - vy) * FCacheRowLen;
        for (int64_t vx = c0; vx <= c1; ++vx) {
            int64_t mx = XSrc + ((vx * xstep) >> 14);
            if (mx >= 0 && mx < FWidth && _GetPixelbw(m, int32_t(mx)) != 0) _SetPixelbw(c, int32_t(vx), 1);
        }
    }
}

// Draws the selection's border in two alternating colors. A selected view pixel belongs to the
// border if one of its eight neighbours is unselected; pixels on the limits of the scanned range
// follow rules of their own.
void TPxMask::DrawOutline(TCanvas* Canvas, int32_t XOff, int32_t YOff, int32_t ViewW, int32_t ViewH,
                          int32_t XSrc, int32_t YSrc, int32_t DXSrc, int32_t DYSrc, int32_t Phase,
                          TColor Color1, TColor Color2, double) {
    if (Canvas == nullptr || !FBits || FBitCount != 1 || IsEmpty() || ViewW <= 0 || ViewH <= 0 ||
        DXSrc <= 0 || DYSrc <= 0)
        return;
    // Has to come first, as every CacheBit call below reads this picture.
    RenderCache(ViewW, ViewH, XSrc, YSrc, DXSrc, DYSrc);
    Canvas->GetPen()->SetStyle(psSolid);
    Canvas->GetPen()->SetMode(pmCopy);
    const int64_t ystep = ViewStep(DYSrc, ViewH);
    const int64_t xstep = ViewStep(DXSrc, ViewW);
    // The range is found with the same fixed-point step that RenderCache samples with, and reaches
    // one pixel further at the end to cover rounding.
    const int64_t r0 = std::max<int64_t>(0, ((int64_t(y1) - YSrc) << 14) / ystep);
    const int64_t r1 = std::min<int64_t>(((int64_t(y2) - YSrc + 1) << 14) / ystep + 1, ViewH - 1);
    const int64_t c0 = std::max<int64_t>(0, ((int64_t(x1) - XSrc) << 14) / xstep);
    const int64_t c1 = std::min<int64_t>(((int64_t(x2) - XSrc + 1) << 14) / xstep + 1, ViewW - 1);
    const COLORREF col1 = Graphics::ColorToRGB(Color1), col2 = Graphics::ColorToRGB(Color2);
    HDC dc = Canvas->GetHandle();
    for (int64_t r = r0; r <= r1; ++r) {
        for (int64_t c = c0; c <= c1; ++c) {
            if (!CacheBit(int32_t(c), int32_t(r))) continue;
            bool draw;
            if (c == 0) {
                // In the view's first column a border is drawn only if the box starts inside the
                // view. Otherwise the selection continues to the left, and a line here would show
                // an edge that does not exist.
                draw = x1 >= XSrc;
            } else if (c == c1) {
                // No line is drawn when the selection goes on to the right of a view showing only
                // part of the mask's width. The row tests below work the same way.
                draw = !(XSrc + ((c * xstep) >> 14) < x2 && DXSrc != FWidth);
            } else if (r == 0) {
                draw = y1 >= YSrc;
            } else if (r == r1) {
                draw = !(YSrc + ((r * ystep) >> 14) < y2 && DYSrc != FHeight);
            } else {
                // The branches above have taken the outer rows and columns, so all eight
                // neighbours lie inside the cache.
                draw = false;
                for (int64_t yy = r - 1; yy <= r + 1 && !draw; ++yy)
                    for (int64_t xx = c - 1; xx <= c + 1; ++xx)
                        if (!CacheBit(int32_t(xx), int32_t(yy))) {
                            draw = true;
                            break;
                        }
            }
            if (!draw) continue;
            int64_t px = XOff + c, py = YOff + r;
            // The color changes every four pixels along px + py. With Phase 0, sums 0..3 take
            // Color2 and 4..7 Color1; raising Phase by one shifts the pattern a pixel, and after
            // eight it repeats.
            Windows::SetPixelV(dc, int32_t(px), int32_t(py), ((Phase + px + py) & 4) != 0 ? col1 : col2);
        }
    }
}

// Marks the unselected area with white dots on even rows and columns, one pixel in four, leaving
// the rest of the picture visible. It writes straight into the rows of a 24-bit bitmap and does
// nothing for an empty selection.
void TPxMask::DrawOuter(TBitmap* Bitmap, int32_t XOff, int32_t YOff, int32_t ViewW, int32_t ViewH,
                        int32_t XSrc, int32_t YSrc, int32_t DXSrc, int32_t DYSrc) {
    if (Bitmap == nullptr || Bitmap->GetPixelFormat() != pf24bit || !FBits || FBitCount != 1 || IsEmpty() ||
        ViewW <= 0 || ViewH <= 0 || DXSrc <= 0 || DYSrc <= 0)
        return;
    RenderCache(ViewW, ViewH, XSrc, YSrc, DXSrc, DYSrc);
    const int64_t ystep = ViewStep(DYSrc, ViewH);
    const int64_t xstep = ViewStep(DXSrc, ViewW);
    const int64_t bh = Bitmap->GetHeight(), bwid = Bitmap->GetWidth();
    // A negative YSrc puts the mask's first row further down the view, and the dots start there:
    // YSrc = -50 with a step of 8192 gives row 100. The upper limit also keeps r inside the cache.
    const int64_t r0 = std::max<int64_t>(0, (-int64_t(YSrc) * 16384) / ystep);
    const int64_t r1 = std::min({((int64_t(FHeight) - YSrc) << 14) / ystep + 1, int64_t(ViewH) - 1, bh - 1});
    const int64_t c0 = std::max<int64_t>(0, (-int64_t(XSrc) * 16384) / xstep);
    const int64_t c1 = std::min({((int64_t(FWidth) - XSrc) << 14) / xstep + 1, int64_t(ViewW) - 1, bwid - 1});
    for (int64_t r = r0; r <= r1; ++r) {
        // Parity is taken in view coordinates, so the dot pattern moves along with XOff and YOff.
        if ((r & 1) != 0) continue;
        int64_t ty = YOff + r;
        if (ty < 0 || ty >= bh) continue;
        auto* row = static_cast<uint8_t*>(Bitmap->ScanLine(int32_t(ty)));
        for (int64_t c = c0; c <= c1; ++c) {
            if ((c & 1) != 0) continue;
            int64_t tx = XOff + c;
            // The column is checked against the bitmap because XOff can push it past either side.
            if (tx < 0 || tx >= bwid || CacheBit(int32_t(c), int32_t(r))) continue;
            std::memset(row + 3 * tx, 255, 3);
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// Integrity

void TPxMask::CheckIntegrity() const {
    // Throws on the first broken rule. Geometry is tested before the pixels, since GetPixel relies
    // on it to find its rows.
    auto fail = [](const char* What) { throw Exception(AnsiString("TPxMask integrity: ") + What); };
    if (FBits) {
        if (FWidth <= 0 || FHeight <= 0 || (FBitCount != 1 && FBitCount != 8))
            fail("raster with a bad geometry");
        if (FRowLen != _BitmapRowLen(FWidth, FBitCount)) fail("row length does not match the width");
    } else if (FWidth != 0 || FHeight != 0 || FRowLen != 0) {
        fail("geometry without a raster");
    }
    if (IsEmpty()) {
        if (y1 != MaxBox || x2 != 0 || y2 != 0) fail("empty box not in its empty form");
    } else if (x1 < 0 || y1 < 0 || x1 > x2 || y1 > y2 || x2 >= FWidth || y2 >= FHeight) {
        fail("box outside the mask");
    }
    if (!FBits) return;
    // Visits every pixel, so the cost grows with the mask's area. The box may be larger than the
    // selection, but no set pixel may lie outside it.
    for (int32_t y = 0; y < FHeight; ++y)
        for (int32_t x = 0; x < FWidth; ++x)
            if (GetPixel(x, y) != 0 && (IsEmpty() || x < x1 || x > x2 || y < y1 || y > y2))
                fail("set pixel outside the box");
    // Full is verified for 8-bit masks only, over the padding as well as the pixels.
    if (Full && FBitCount == 8) {
        const size_t size = size_t(FRowLen) * size_t(FHeight);
        for (size_t i = 0; i < size; ++i)
            if (FBits.get()[i] != 255) fail("Full flag on a mask that is not full");
    }
}
