// Kelvor GUI layer: pixel access for every bitmap depth, colour and index conversion, the binary and
// ternary raster operations, brush patterns and the span filler all drawing calls end in.
#include "platform/gui/gdi_private.h"
#include "platform/gui/gdiwork.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

namespace Gdi {

// ---- Work limits -----------------------------------------------------------------------------------

namespace {

// The limit in force on this thread: the innermost TDrawLimit, the region bound it sets and the reason
// a stop was called for.
struct TLimitState {
    TDrawLimit* Current = nullptr;
    uint64_t RegionRects = std::numeric_limits<uint64_t>::max();
    std::string Reason;
};

TLimitState& LimitState() {
    thread_local TLimitState state;
    return state;
}

} // namespace

TDrawLimit::TDrawLimit(uint64_t Steps, uint64_t RegionRects) {
    TDrawWork& w = DrawWork();
    TLimitState& l = LimitState();
    FStart = w.PixelSteps;
    FOuterStopAt = w.StopAt;
    FOuterRegionRects = l.RegionRects;
    FOuterReason = l.Reason;
    FOuter = l.Current;
    const uint64_t most = std::numeric_limits<uint64_t>::max();
    w.StopAt = std::min(Steps > most - FStart ? most : FStart + Steps, FOuterStopAt);
    l.RegionRects = std::min(RegionRects, FOuterRegionRects);
    l.Current = this;
}

TDrawLimit::~TDrawLimit() {
    TLimitState& l = LimitState();
    DrawWork().StopAt = FOuterStopAt;
    l.RegionRects = FOuterRegionRects;
    l.Reason = FOuterReason;
    l.Current = FOuter;
    if (FOuter == nullptr) ReleaseDrawScratch();
}

std::string TDrawLimit::Reason() const {
    if (!Stopped()) return std::string();
    const std::string& why = LimitState().Reason;
    return why.empty() ? std::string(WorkSpentReason) : why;
}

void StopDrawing(const std::string& Reason) {
    TLimitState& l = LimitState();
    if (l.Current == nullptr) return;
    TDrawWork& w = DrawWork();
    if (DrawStopped()) return;
    l.Reason = Reason;
    w.StopAt = 0;
    if (w.PixelSteps == 0) w.PixelSteps = 1;
}

uint64_t MaxRegionRects() {
    return LimitState().RegionRects;
}

bool DrawLimited() {
    return LimitState().Current != nullptr;
}

namespace {

// 16-bit pixels are read and written through the surface's colour masks, whatever their layout.
inline uint32_t From16(uint16_t v, const TColorMasks& Masks) {
    return Masks.Rgb(v);
}

inline uint16_t To16(uint32_t c, const TColorMasks& Masks) {
    return uint16_t(Masks.Value(c));
}

} // namespace

int NearestIndex(const uint32_t* Palette, int Count, uint32_t Rgb) {
    if (Palette == nullptr || Count <= 0) return 0;
    Rgb &= 0xFFFFFF;
    for (int i = 0; i < Count; ++i)
        if ((Palette[i] & 0xFFFFFF) == Rgb) return i;
    int best = 0;
    int64_t bestD = INT64_MAX;
    int r = int(Rgb >> 16), g = int((Rgb >> 8) & 0xFF), b = int(Rgb & 0xFF);
    for (int i = 0; i < Count; ++i) {
        int dr = r - int((Palette[i] >> 16) & 0xFF), dg = g - int((Palette[i] >> 8) & 0xFF),
            db = b - int(Palette[i] & 0xFF);
        int64_t d = int64_t(dr) * dr + int64_t(dg) * dg + int64_t(db) * db;
        if (d < bestD) {
            bestD = d;
            best = i;
        }
    }
    return best;
}

uint32_t ColorToValue(const TSurface& S, COLORREF C) {
    uint32_t rgb = SwapRB(C & 0xFFFFFF);
    if (S.Indexed()) {
        if (S.Palette == nullptr) {
            // A monochrome surface without a table: black and white.
            int lum = int((rgb >> 16) & 0xFF) + int((rgb >> 8) & 0xFF) + int(rgb & 0xFF);
            return lum >= 384 ? S.ValueMask() : 0;
        }
        return uint32_t(NearestIndex(S.Palette, S.PaletteSize, rgb));
    }
    if (S.Bpp == 16) return From16(To16(rgb, S.Masks), S.Masks);
    return rgb;
}

COLORREF ValueToColor(const TSurface& S, uint32_t V) {
    if (S.Indexed()) {
        if (S.Palette == nullptr || V >= uint32_t(S.PaletteSize)) return V != 0 ? 0xFFFFFF : 0;
        return SwapRB(S.Palette[V]);
    }
    return SwapRB(V & 0xFFFFFF);
}

void LoadSpan(const TSurface& S, int X, int Y, int N, uint32_t* Out) {
    Charge(uint64_t(std::max(N, 0)));
    const uint8_t* row = S.Row(Y);
    switch (S.Bpp) {
    case 32: {
        auto* p = reinterpret_cast<const uint32_t*>(row) + X;
        for (int i = 0; i < N; ++i)
            Out[i] = p[i] & 0xFFFFFF;
        break;
    }
    case 24: {
        const uint8_t* p = row + ptrdiff_t(X) * 3;
        for (int i = 0; i < N; ++i, p += 3)
            Out[i] = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
        break;
    }
    case 16: {
        auto* p = reinterpret_cast<const uint16_t*>(row) + X;
        for (int i = 0; i < N; ++i)
            Out[i] = From16(p[i], S.Masks);
        break;
    }
    case 8: {
        const uint8_t* p = row + X;
        for (int i = 0; i < N; ++i)
            Out[i] = p[i];
        break;
    }
    case 4:
        for (int i = 0; i < N; ++i) {
            int x = X + i;
            uint8_t b = row[x >> 1];
            Out[i] = (x & 1) ? (b & 0x0F) : (b >> 4);
        }
        break;
    case 1:
        for (int i = 0; i < N; ++i) {
            int x = X + i;
            Out[i] = (row[x >> 3] >> (7 - (x & 7))) & 1;
        }
        break;
    default:
        std::fill(Out, Out + N, 0u);
    }
}

void StoreSpan(const TSurface& S, int X, int Y, int N, const uint32_t* In) {
    Charge(uint64_t(std::max(N, 0)));
    uint8_t* row = S.Row(Y);
    switch (S.Bpp) {
    case 32: {
        auto* p = reinterpret_cast<uint32_t*>(row) + X;
        for (int i = 0; i < N; ++i)
            p[i] = (In[i] & 0xFFFFFF) | S.AlphaFill;
        break;
    }
    case 24: {
        uint8_t* p = row + ptrdiff_t(X) * 3;
        for (int i = 0; i < N; ++i, p += 3) {
            p[0] = uint8_t(In[i]);
            p[1] = uint8_t(In[i] >> 8);
            p[2] = uint8_t(In[i] >> 16);
        }
        break;
    }
    case 16: {
        auto* p = reinterpret_cast<uint16_t*>(row) + X;
        for (int i = 0; i < N; ++i)
            p[i] = To16(In[i], S.Masks);
        break;
    }
    case 8: {
        uint8_t* p = row + X;
        for (int i = 0; i < N; ++i)
            p[i] = uint8_t(In[i]);
        break;
    }
    case 4:
        for (int i = 0; i < N; ++i) {
            int x = X + i;
            uint8_t& b = row[x >> 1];
            uint8_t v = uint8_t(In[i] & 0x0F);
            b = (x & 1) ? uint8_t((b & 0xF0) | v) : uint8_t((b & 0x0F) | (v << 4));
        }
        break;
    case 1:
        for (int i = 0; i < N; ++i) {
            int x = X + i;
            uint8_t m = uint8_t(0x80 >> (x & 7));
            if (In[i] & 1)
                row[x >> 3] |= m;
            else
                row[x >> 3] &= uint8_t(~m);
        }
        break;
    default:
        break;
    }
}

uint32_t GetValue(const TSurface& S, int X, int Y) {
    uint32_t v = 0;
    LoadSpan(S, X, Y, 1, &v);
    return v;
}

void SetValue(const TSurface& S, int X, int Y, uint32_t V) {
    StoreSpan(S, X, Y, 1, &V);
}

// ---- Raster operations -----------------------------------------------------------------------------

bool RopUsesSource(uint8_t Rop) {
    return ((Rop >> 2) & 0x33) != (Rop & 0x33);
}
bool RopUsesPattern(uint8_t Rop) {
    return ((Rop >> 4) & 0x0F) != (Rop & 0x0F);
}
bool RopUsesDest(uint8_t Rop) {
    return ((Rop >> 1) & 0x55) != (Rop & 0x55);
}

void Rop3Span(uint8_t Rop, uint32_t* D, const uint32_t* S, const uint32_t* P, int N, uint32_t Mask) {
    Charge(uint64_t(std::max(N, 0)));
    switch (Rop) {
    case 0x00:
        std::fill(D, D + N, 0u);
        return;
    case 0xFF:
        std::fill(D, D + N, Mask);
        return;
    case 0xAA:
        return;
    case 0xCC:
        std::memcpy(D, S, size_t(N) * 4);
        return;
    case 0x33:
        for (int i = 0; i < N; ++i)
            D[i] = ~S[i] & Mask;
        return;
    case 0xF0:
        std::memcpy(D, P, size_t(N) * 4);
        return;
    case 0x0F:
        for (int i = 0; i < N; ++i)
            D[i] = ~P[i] & Mask;
        return;
    case 0x55:
        for (int i = 0; i < N; ++i)
            D[i] = ~D[i] & Mask;
        return;
    case 0x66:
        for (int i = 0; i < N; ++i)
            D[i] = (S[i] ^ D[i]) & Mask;
        return;
    case 0x88:
        for (int i = 0; i < N; ++i)
            D[i] = S[i] & D[i];
        return;
    case 0xEE:
        for (int i = 0; i < N; ++i)
            D[i] = (S[i] | D[i]) & Mask;
        return;
    case 0x44:
        for (int i = 0; i < N; ++i)
            D[i] = S[i] & ~D[i] & Mask;
        return;
    case 0x11:
        for (int i = 0; i < N; ++i)
            D[i] = ~(S[i] | D[i]) & Mask;
        return;
    case 0xBB:
        for (int i = 0; i < N; ++i)
            D[i] = (~S[i] | D[i]) & Mask;
        return;
    case 0xC0:
        for (int i = 0; i < N; ++i)
            D[i] = P[i] & S[i];
        return;
    case 0x5A:
        for (int i = 0; i < N; ++i)
            D[i] = (P[i] ^ D[i]) & Mask;
        return;
    case 0xA0:
        for (int i = 0; i < N; ++i)
            D[i] = P[i] & D[i];
        return;
    case 0xFA:
        for (int i = 0; i < N; ++i)
            D[i] = (P[i] | D[i]) & Mask;
        return;
    case 0xE2:
        for (int i = 0; i < N; ++i)
            D[i] = ((S[i] & P[i]) | (~S[i] & D[i])) & Mask;
        return;
    case 0xB8:
        for (int i = 0; i < N; ++i)
            D[i] = ((S[i] & D[i]) | (~S[i] & P[i])) & Mask;
        return;
    default:
        break;
    }
    for (int i = 0; i < N; ++i) {
        uint32_t p = P != nullptr ? P[i] : 0, s = S != nullptr ? S[i] : 0, d = D[i], r = 0;
        for (int k = 0; k < 8; ++k) {
            if (((Rop >> k) & 1) == 0) continue;
            r |= ((k & 4) ? p : ~p) & ((k & 2) ? s : ~s) & ((k & 1) ? d : ~d);
        }
        D[i] = r & Mask;
    }
}

// The ternary operation index equivalent to a binary one (the source plays no part).
static uint8_t Rop2ToRop3(int Rop2) {
    int t = (Rop2 - 1) & 15; // bit (P << 1 | D)
    uint8_t r = 0;
    for (int k = 0; k < 8; ++k) {
        int p = (k >> 2) & 1, d = k & 1;
        if ((t >> ((p << 1) | d)) & 1) r = uint8_t(r | (1 << k));
    }
    return r;
}

void Rop2Span(int Rop2, uint32_t* D, const uint32_t* P, int N, uint32_t Mask) {
    if (Rop2 < R2_BLACK || Rop2 > R2_WHITE) Rop2 = R2_COPYPEN;
    Rop3Span(Rop2ToRop3(Rop2), D, nullptr, P, N, Mask);
}

// ---- Patterns --------------------------------------------------------------------------------------

TPattern SolidPattern(uint32_t Value) {
    TPattern p;
    p.Null = false;
    p.Solid = true;
    p.Value = Value;
    return p;
}

void TPattern::Row(int X, int Y, int N, uint32_t* Out, uint8_t* SkipOut) const {
    Charge(uint64_t(std::max(N, 0)));
    if (Solid) {
        std::fill(Out, Out + N, Value);
        if (SkipOut != nullptr) std::memset(SkipOut, 0, size_t(N));
        return;
    }
    int ty = System::PosMod(Y - Origin.y(), H);
    const uint32_t* row = Pixels() + size_t(ty) * size_t(RowPitch());
    const uint8_t* srow = Skip.empty() ? nullptr : Skip.data() + size_t(ty) * size_t(W);
    int tx = System::PosMod(X - Origin.x(), W);
    for (int i = 0; i < N; ++i) {
        Out[i] = row[tx];
        if (SkipOut != nullptr) SkipOut[i] = srow != nullptr ? srow[tx] : 0;
        if (++tx == W) tx = 0;
    }
}

static bool HatchBit(int Hatch, int X, int Y) {
    switch (Hatch) {
    case HS_HORIZONTAL:
        return Y == 3;
    case HS_VERTICAL:
        return X == 3;
    case HS_FDIAGONAL:
        return X == Y;
    case HS_BDIAGONAL:
        return X == 7 - Y;
    case HS_CROSS:
        return X == 3 || Y == 3;
    case HS_DIAGCROSS:
        return X == Y || X == 7 - Y;
    default:
        return false;
    }
}

namespace {

// The pixels of a surface whose pattern a DIB pattern brush's tile holds (Serves), and whether the tile
// is cut to them across (Across) and down (Down), where it holds the pattern's whole width or height.
struct TTileReach {
    QRect Serves;
    bool Across = false, Down = false;
};

// The tile of a DIB pattern brush, made into Tile: of its pattern only the part the pixels of Area (a
// part of the surface S, not empty) show, decoded there alone (a run-length coded pattern's other rows
// are stepped over). A pattern wider or taller than Area is cut to Area's width or height, from the
// column or row its first pixel shows, and laid from Area's edge: every pixel of Area takes the pattern's
// pixel it would take from the whole pattern, while the tile is never larger than Area, whatever size
// the DIB claims.
TTileReach MakeDibTile(const TBrushObject& B, const TSurface& S, const QRect& Area, TPattern& P,
                       std::vector<uint32_t>& Tile) {
    const BITMAPINFO* info = B.DibInfo();
    const auto* bits = reinterpret_cast<const uint8_t*>(B.Dib.data()) + DIBInfoSize(info, B.DibUsage);
    TSurface ds;
    std::vector<uint32_t> pal;
    std::vector<uint8_t> dec;
    TRleCodes rle;
    if (!DIBSurface(info, bits, B.DibUsage, nullptr, ds, pal, dec, &rle)) {
        P.Null = true;
        return TTileReach();
    }
    const int w = ds.Width, h = ds.Height;
    const int tw = std::min(w, Area.width()), th = std::min(h, Area.height());
    TTileReach reach{QRect(0, 0, S.Width, S.Height)};
    // The pattern's column and row of the tile's first pixel.
    int x0 = 0, y0 = 0;
    if (tw < w) {
        x0 = System::PosMod(Area.left() - P.Origin.x(), w);
        P.Origin.setX(Area.left());
        reach.Serves.setLeft(Area.left());
        reach.Serves.setWidth(tw);
        reach.Across = true;
    }
    if (th < h) {
        y0 = System::PosMod(Area.top() - P.Origin.y(), h);
        P.Origin.setY(Area.top());
        reach.Serves.setTop(Area.top());
        reach.Serves.setHeight(th);
        reach.Down = true;
    }
    const uint64_t pixels = uint64_t(tw) * uint64_t(th);
    if (!ChargeFirst(pixels + (rle.Data != nullptr ? RleWork(rle.Size, h, uint64_t(th), w) : 0))) {
        P.Null = true;
        return TTileReach();
    }
    P.W = tw;
    P.H = th;
    Tile.resize(size_t(pixels));
    const auto value = [&](uint32_t V) { return ColorToValue(S, SwapRB(ds.Rgb(V))); };
    if (rle.Data != nullptr) {
        std::vector<uint32_t> values(size_t(1) << ds.Bpp);
        for (size_t v = 0; v < values.size(); ++v)
            values[v] = value(uint32_t(v));
        // The codes run from the bottom row up; the tile's row of the pattern's row Y from the top (Y and
        // y0 both lie in 0 .. h - 1: asked of every row the codes pass, it takes no division).
        const auto tileRow = [&](int Y) { return Y >= y0 ? Y - y0 : Y - y0 + h; };
        DecodeRleRows(
            rle.Data, rle.Size, w, h, ds.Bpp, [&](int Y) { return tileRow(h - 1 - Y) < th; },
            [&](int Y, const uint8_t* Indexes) {
                uint32_t* out = Tile.data() + size_t(tileRow(h - 1 - Y)) * size_t(tw);
                for (int i = 0, x = x0; i < tw; ++i) {
                    out[i] = values[Indexes[x]];
                    if (++x == w) x = 0;
                }
            });
        return reach;
    }
    std::vector<uint32_t> row(static_cast<size_t>(tw));
    const int first = std::min(tw, w - x0);
    for (int j = 0; j < th; ++j) {
        const int y = (y0 + j) % h;
        LoadSpan(ds, x0, y, first, row.data());
        if (first < tw) LoadSpan(ds, 0, y, tw - first, row.data() + first);
        uint32_t* out = Tile.data() + size_t(j) * size_t(tw);
        for (int i = 0; i < tw; ++i)
            out[i] = value(row[size_t(i)]);
    }
    return reach;
}

// The tile last made of a DIB pattern brush on this thread, while its drawing is under a work limit, and
// what it was made for: the fills of a picture with a pattern as large as the picture decode it once, and
// a tile made of another brush takes its memory.
struct TKeptTile {
    std::shared_ptr<std::vector<uint32_t>> Pixels;
    int W = 0, H = 0;
    QPoint Origin;
    uint64_t Brush = 0;
    QPoint From;
    int SurfaceW = 0, SurfaceH = 0, Bpp = 0;
    TColorMasks Masks;
    TTileReach Reach;
};

TKeptTile& KeptTile() {
    thread_local TKeptTile kept;
    return kept;
}

// RealizeBrush for a DIB pattern brush, read in the pixels of Area (a part of the surface S): the tile
// kept when it was made of the same brush for a surface of the same size and format from the same origin
// and serves Area, else one made now (kept for a true-colour surface: the colours of a palette surface
// follow its table). A brush's first tile is made of what Area shows alone (a small fill with a large
// pattern decodes a small part of it); a brush read again where its tile does not reach gets one of
// all the surface shows of it, which serves every later fill with it. Of a tile cut to the pixels it
// serves, a fill is handed the part Area shows, read where it lies: it lays out no more of the pattern
// than it can show.
void RealizeDibPattern(const TBrushObject& B, const TSurface& S, const QRect& Area, TPattern& P) {
    if (S.Indexed() || !DrawLimited()) {
        MakeDibTile(B, S, Area, P, P.Tile);
        return;
    }
    TKeptTile& k = KeptTile();
    const QPoint from = P.Origin;
    const bool same = k.Pixels && k.Brush == B.Serial && k.From == from && k.SurfaceW == S.Width &&
                      k.SurfaceH == S.Height && k.Bpp == S.Bpp && k.Masks == S.Masks;
    if (!same || !k.Reach.Serves.contains(Area)) {
        std::vector<uint32_t> tile;
        if (k.Pixels && k.Pixels.use_count() == 1) tile = std::move(*k.Pixels);
        k = TKeptTile();
        const TTileReach reach = MakeDibTile(B, S, same ? QRect(0, 0, S.Width, S.Height) : Area, P, tile);
        if (P.Null) return;
        k = TKeptTile{std::make_shared<std::vector<uint32_t>>(std::move(tile)),
                      P.W,
                      P.H,
                      P.Origin,
                      B.Serial,
                      from,
                      S.Width,
                      S.Height,
                      S.Bpp,
                      S.Masks,
                      reach};
    }
    P.W = k.W;
    P.H = k.H;
    P.Origin = k.Origin;
    P.Kept = k.Pixels;
    P.Stride = k.W;
    // A cut tile's columns and rows are the surface's from its origin on.
    if (k.Reach.Across) {
        P.First += size_t(Area.left() - k.Origin.x());
        P.W = Area.width();
        P.Origin.setX(Area.left());
    }
    if (k.Reach.Down) {
        P.First += size_t(Area.top() - k.Origin.y()) * size_t(k.W);
        P.H = Area.height();
        P.Origin.setY(Area.top());
    }
}

} // namespace

void ReleasePatternScratch() {
    KeptTile() = TKeptTile();
}

bool BrushPaints(HBRUSH Brush) {
    const TBrushObject* b = AsBrush(Brush);
    return b != nullptr && b->Style != BS_NULL;
}

TPattern RealizeBrush(TDC& D, const TSurface& S, HBRUSH Brush, bool ForShapes,
                      const std::optional<QRect>& Area) {
    TPattern p;
    TBrushObject* b = AsBrush(Brush);
    if (b == nullptr || b->Style == BS_NULL) return p;
    p.Null = false;
    if (b->Style == BS_SOLID) {
        COLORREF c = b->DCBrush ? D.S.DCBrushColor : b->Color;
        p.Value = ColorToValue(S, ResolveColor(D, c));
        return p;
    }
    p.Solid = false;
    p.Origin = DeviceOrigin(D) + QPoint(D.S.BrushOrg.X, D.S.BrushOrg.Y);
    uint32_t fg = ColorToValue(S, ResolveColor(D, b->Color));
    uint32_t bk = ColorToValue(S, ResolveColor(D, D.S.BkColor));
    uint32_t tx = ColorToValue(S, ResolveColor(D, D.S.TextColor));
    if (b->Style == BS_HATCHED) {
        p.W = p.H = 8;
        p.Tile.resize(64);
        bool skip = ForShapes && D.S.BkMode == TRANSPARENT;
        if (skip) p.Skip.resize(64);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                bool on = HatchBit(b->Hatch, x, y);
                p.Tile[size_t(y * 8 + x)] = on ? fg : bk;
                if (skip) p.Skip[size_t(y * 8 + x)] = on ? 0 : 1;
            }
        return p;
    }
    if (!b->Dib.empty()) {
        const QRect surface(0, 0, S.Width, S.Height);
        QRect area = surface;
        if (Area) {
            // Nothing outside the clip is drawn.
            ClipRects(D);
            area = *Area & D.ClipBounds & surface;
        }
        // Nothing is read of a pattern outside the surface.
        if (area.isEmpty()) {
            p.Null = true;
            return p;
        }
        RealizeDibPattern(*b, S, area, p);
        return p;
    }
    if (!b->Pattern) {
        p.Null = true;
        return p;
    }
    TBitmapObject& pb = *b->Pattern;
    TSurface ps = SurfaceOf(pb);
    p.W = pb.Width;
    p.H = pb.Height;
    p.Tile.resize(size_t(p.W) * size_t(p.H));
    std::vector<uint32_t> row(size_t(p.W));
    bool mono = pb.BitCount == 1 && b->Style == BS_PATTERN;
    for (int y = 0; y < p.H; ++y) {
        LoadSpan(ps, 0, y, p.W, row.data());
        for (int x = 0; x < p.W; ++x) {
            uint32_t v = row[size_t(x)];
            uint32_t out;
            if (mono)
                out = v != 0 ? bk : tx;
            else
                out = ColorToValue(S, SwapRB(ps.Rgb(v)));
            p.Tile[size_t(y) * size_t(p.W) + size_t(x)] = out;
        }
    }
    return p;
}

// ---- Span filling ----------------------------------------------------------------------------------

namespace Gdisurface {

// Dst := the binary operation of Src and Dst, byte by byte; M0 … M3 are the result where the bits of
// Src and Dst are (0, 0), (0, 1), (1, 0) and (1, 1), all ones or all zeros.
void CombineBytes(uint8_t* __restrict Dst, const uint8_t* __restrict Src, size_t N, uint8_t M0, uint8_t M1,
                  uint8_t M2, uint8_t M3) {
    // The operation works bit by bit: eight bytes at a time, then the rest.
    const uint64_t w0 = M0 ? ~uint64_t(0) : 0, w1 = M1 ? ~uint64_t(0) : 0, w2 = M2 ? ~uint64_t(0) : 0,
                   w3 = M3 ? ~uint64_t(0) : 0;
    size_t k = 0;
    for (; k + 8 <= N; k += 8) {
        uint64_t pv, dv;
        std::memcpy(&pv, Src + k, 8);
        std::memcpy(&dv, Dst + k, 8);
        const uint64_t r = (w0 & ~pv & ~dv) | (w1 & ~pv & dv) | (w2 & pv & ~dv) | (w3 & pv & dv);
        std::memcpy(Dst + k, &r, 8);
    }
    for (; k < N; ++k) {
        const uint8_t pv = Src[k], dv = Dst[k];
        Dst[k] = uint8_t((M0 & ~pv & ~dv) | (M1 & ~pv & dv) | (M2 & pv & ~dv) | (M3 & pv & dv));
    }
}

// The most pixels a pattern's rows laid out for a fill may have beyond the fill's own.
constexpr uint64_t LaidOutPixels = uint64_t(1) << 18;

// A pattern's rows laid out in a surface's own bytes for FillSpansDirect, kept for the next spans of the
// same fill (the same surface and pattern): row r, pixel i holds the tile's pixel (i mod the tile's
// width) of that row, RowPixels of them.
struct TTileRows {
    std::vector<uint8_t> Rows;
    std::vector<uint8_t> Skips;
    size_t RowPixels = 0;
};

// Fills spans (already clipped) of a true-colour surface in one pass over their pixels: the pattern's
// rows are laid out in the surface's own bytes, as long as the longest span plus a tile (in Tile, where
// they are kept for the next spans of the fill: they are laid out again only for a longer span), and
// the binary operation Table (bit P << 1 | D of the result, for each bit of P and D) works on the bytes
// as they lie. Each span is charged its pixels and SpanSteps more just before it is filled. False,
// doing nothing, for surfaces of other depths and for a pattern too large to lay out.
bool FillSpansDirect(const TSurface& S, const std::vector<TSpan>& Spans, const TPattern& P, int Table,
                     TTileRows& Tile, uint64_t SpanSteps = 0) {
    if ((S.Bpp != 24 && S.Bpp != 32) || S.Indexed()) return false;
    int longest = 0;
    for (const TSpan& s : Spans)
        longest = std::max(longest, s.N);
    if (longest <= 0) return true;
    const size_t bytes = size_t(S.Bpp / 8);
    const int tw = P.Solid ? 1 : P.W, th = P.Solid ? 1 : P.H;
    if (tw <= 0 || th <= 0) return true;
    if (Tile.RowPixels < size_t(longest) + size_t(tw)) {
        const size_t laidOut = size_t(longest) + size_t(tw);
        // A tile whose rows laid out so would be larger than the spans and than a small pattern's (a
        // pattern as large as the picture) is read where it lies instead.
        uint64_t pixels = 0;
        for (const TSpan& s : Spans)
            pixels += uint64_t(std::max(s.N, 0));
        if (uint64_t(th) * laidOut > std::max(pixels, LaidOutPixels)) return false;
        Tile.RowPixels = laidOut;
        Charge(uint64_t(th) * laidOut);
        Tile.Rows.assign(size_t(th) * laidOut * bytes, 0);
        Tile.Skips.assign(P.HasSkip() ? size_t(th) * laidOut : 0, 0);
        const size_t pitch = P.Solid ? 1 : size_t(P.RowPitch());
        for (int r = 0; r < th; ++r)
            for (size_t i = 0; i < laidOut; ++i) {
                const size_t t = size_t(r) * size_t(tw) + i % size_t(tw);
                const uint32_t v = P.Solid ? P.Value : P.Pixels()[size_t(r) * pitch + i % size_t(tw)];
                const uint32_t stored = S.Bpp == 32 ? (v & 0xFFFFFFu) | S.AlphaFill : v;
                std::memcpy(Tile.Rows.data() + (size_t(r) * laidOut + i) * bytes, &stored, bytes);
                if (!Tile.Skips.empty()) Tile.Skips[size_t(r) * laidOut + i] = P.Skip[t];
            }
    }
    const size_t rowPixels = Tile.RowPixels;
    const std::vector<uint8_t>&rows = Tile.Rows, &skips = Tile.Skips;
    // The operation's result bits as masks: all ones where the table's entry is set.
    const uint8_t m0 = (Table & 1) ? 0xFF : 0, m1 = (Table & 2) ? 0xFF : 0, m2 = (Table & 4) ? 0xFF : 0,
                  m3 = (Table & 8) ? 0xFF : 0;
    const bool copy = Table == 0xC, skip = !skips.empty();
    for (const TSpan& s : Spans) {
        if (s.N <= 0) continue;
        if (!Charge(uint64_t(s.N) + SpanSteps)) break;
        const int ty = P.Solid ? 0 : System::PosMod(s.Y - P.Origin.y(), th);
        const int tx = P.Solid ? 0 : System::PosMod(s.X - P.Origin.x(), tw);
        const uint8_t* src = rows.data() + (size_t(ty) * rowPixels + size_t(tx)) * bytes;
        const uint8_t* skipRow = skip ? skips.data() + size_t(ty) * rowPixels + size_t(tx) : nullptr;
        uint8_t* dst = S.Row(s.Y) + ptrdiff_t(s.X) * ptrdiff_t(bytes);
        if (copy && !skip) {
            std::memcpy(dst, src, size_t(s.N) * bytes);
            continue;
        }
        if (!skip && bytes == 3) {
            // Every byte of the span under the operation, as it lies.
            CombineBytes(dst, src, size_t(s.N) * 3, m0, m1, m2, m3);
            continue;
        }
        if (!skip) {
            const uint32_t w0 = m0 * 0x01010101u, w1 = m1 * 0x01010101u, w2 = m2 * 0x01010101u,
                           w3 = m3 * 0x01010101u;
            const int n = s.N;
            for (int i = 0; i < n; ++i) {
                uint32_t pv, dv;
                std::memcpy(&pv, src + size_t(i) * 4, 4);
                std::memcpy(&dv, dst + size_t(i) * 4, 4);
                const uint32_t r = (w0 & ~pv & ~dv) | (w1 & ~pv & dv) | (w2 & pv & ~dv) | (w3 & pv & dv);
                const uint32_t out = (r & 0xFFFFFFu) | S.AlphaFill;
                std::memcpy(dst + size_t(i) * 4, &out, 4);
            }
            continue;
        }
        for (int i = 0; i < s.N; ++i, src += bytes, dst += bytes) {
            if (skip && skipRow[i]) continue;
            if (copy) {
                std::memcpy(dst, src, bytes);
                continue;
            }
            for (size_t k = 0; k < 3; ++k) {
                const uint8_t pv = src[k], dv = dst[k];
                dst[k] = uint8_t((m0 & ~pv & ~dv) | (m1 & ~pv & dv) | (m2 & pv & ~dv) | (m3 & pv & dv));
            }
            if (bytes == 4) dst[3] = uint8_t(S.AlphaFill >> 24);
        }
    }
    return true;
}

} // namespace Gdisurface

namespace Gdisurface {

// Spans cut to a clip of many rectangles, or made of many rectangles' rows, are filled this many at a
// time.
constexpr size_t PartSpans = 4096;

// Fills the rows of rectangles that lie inside the clip with a pattern under a ternary operation: their
// rows are made spans a few thousand at a time, each charged (SpanWork beside its pixels) just before it
// is filled, and filled with buffers kept for the whole fill (the pattern laid out once, the rows of
// values read and combined).
class TRectFill {
public:
    // Spans: about how many spans the rectangles make, the room first kept for them (a small fill, as a
    // region record's of a small region, keeps room for a few; more room is made as needed).
    TRectFill(const TSurface& S, const TPattern& P, uint8_t Rop, size_t Spans) : FS(S), FP(P), FRop(Rop) {
        FSpans.reserve(std::clamp<size_t>(Spans, 1, PartSpans));
    }
    TRectFill(const TRectFill&) = delete;
    TRectFill& operator=(const TRectFill&) = delete;

    // Adds the rows of R; false once the drawing has stopped.
    bool Add(const QRect& R) {
        for (int y = R.top(); y <= R.bottom(); ++y) {
            if (FSpans.size() == PartSpans) Flush();
            if (DrawStopped()) return false;
            if (FSpans.size() == FSpans.capacity())
                FSpans.reserve(std::min(PartSpans, 2 * FSpans.capacity()));
            FSpans.push_back(TSpan{R.left(), y, R.width()});
        }
        return true;
    }
    // Fills the spans made since the last.
    void Flush() {
        if (!FSpans.empty() && !DrawStopped()) Fill();
        FSpans.clear();
    }

private:
    const TSurface& FS;
    const TPattern& FP;
    uint8_t FRop;
    std::vector<TSpan> FSpans;
    TTileRows FTile;
    std::vector<uint32_t> FD, FPat, FOrig;
    std::vector<uint8_t> FSkip;
    // The pattern of an operation that uses none.
    const TPattern FNoPattern = SolidPattern(0);

    void Fill() {
        const TSurface& s = FS;
        const TPattern& p = FP;
        if (!RopUsesSource(FRop) && (s.Bpp == 24 || s.Bpp == 32) && !s.Indexed()) {
            // An operation of the pattern and the target alone: bit P << 1 | D of its table is bit
            // P << 2 | D of the ternary one.
            const int table =
                ((FRop >> 0) & 1) | ((FRop >> 1) & 1) << 1 | ((FRop >> 4) & 1) << 2 | ((FRop >> 5) & 1) << 3;
            if (FillSpansDirect(s, FSpans, p.Null ? FNoPattern : p, table, FTile, SpanWork)) return;
        }
        const bool useD = RopUsesDest(FRop) || p.HasSkip();
        const uint32_t mask = s.ValueMask();
        for (const TSpan& q : FSpans) {
            const int n = q.N;
            if (s.Bpp == 32 && FRop == 0xF0 && p.Solid) {
                if (!Charge(uint64_t(n) + SpanWork)) return;
                auto* row = reinterpret_cast<uint32_t*>(s.Row(q.Y)) + q.X;
                std::fill(row, row + n, (p.Value & 0xFFFFFF) | s.AlphaFill);
                continue;
            }
            if (!Charge(SpanWork)) return;
            FD.resize(size_t(n));
            FPat.resize(size_t(n));
            if (p.HasSkip()) FSkip.resize(size_t(n));
            if (useD) LoadSpan(s, q.X, q.Y, n, FD.data());
            if (!p.Null) p.Row(q.X, q.Y, n, FPat.data(), p.HasSkip() ? FSkip.data() : nullptr);
            if (p.HasSkip()) FOrig = FD;
            Rop3Span(FRop, FD.data(), nullptr, FPat.data(), n, mask);
            if (p.HasSkip())
                for (int i = 0; i < n; ++i)
                    if (FSkip[size_t(i)]) FD[size_t(i)] = FOrig[size_t(i)];
            StoreSpan(s, q.X, q.Y, n, FD.data());
        }
    }
};

} // namespace Gdisurface

void FillRectRop3(TDC& D, const TSurface& S, const QRect& R, const TPattern& P, uint8_t Rop) {
    if (R.isEmpty() || DrawStopped()) return;
    Gdisurface::TRectFill fill(S, P, Rop, size_t(R.height()));
    ForEachRectIn(ClipRects(D), R, [&](const QRect& r) { fill.Add(r); });
    fill.Flush();
}

void FillRegionRop3(const TSurface& S, const QRegion& R, const TPattern& P, uint8_t Rop) {
    // A region makes a span for each row of each of its rectangles: at least one a rectangle and one a
    // row.
    Gdisurface::TRectFill fill(
        S, P, Rop, std::max(size_t(R.rectCount()), size_t(std::max(R.boundingRect().height(), 0))));
    for (const QRect& r : RectsOf(R))
        if (!Charge(RectReadWork) || !fill.Add(r)) return;
    fill.Flush();
}

namespace {

// The part of span S inside rectangle C; false when nothing is left.
inline bool ClipSpan(const TSpan& S, const QRect& C, TSpan& Out) {
    if (S.Y < C.top() || S.Y > C.bottom()) return false;
    int a = std::max(S.X, C.left()), b = std::min(S.X + S.N, C.right() + 1);
    Out = TSpan{a, S.Y, b - a};
    return b > a;
}

} // namespace

void ClipSpans(const QRect& Clip, std::vector<TSpan>& Spans) {
    size_t o = 0;
    for (const TSpan& s : Spans) {
        TSpan t{};
        if (ClipSpan(s, Clip, t)) Spans[o++] = t;
    }
    Spans.resize(o);
}

namespace Gdisurface {

// Fills spans that lie inside the clip under a binary operation.
void FillClippedSpans(const TSurface& S, const std::vector<TSpan>& Spans, const TPattern& P, int Rop2) {
    if (P.Null) return;
    const uint32_t mask = S.ValueMask();
    std::vector<uint32_t> d, pat, orig;
    std::vector<uint8_t> skip;
    // Copying the pen replaces the pixels: nothing to read first (most lines and fills).
    const bool copy = (Rop2 == R2_COPYPEN || Rop2 < R2_BLACK || Rop2 > R2_WHITE) && !P.HasSkip();
    TTileRows tile;
    if (!(copy && P.Solid) &&
        FillSpansDirect(S, Spans, P, Rop2 < R2_BLACK || Rop2 > R2_WHITE ? 0xC : (Rop2 - 1) & 15, tile))
        return;
    if (copy && P.Solid && (S.Bpp == 24 || S.Bpp == 32)) {
        // One colour copied over true-colour pixels: its bytes are laid out once, as long as the longest
        // span, and copied into each span (a picture-wide fill then costs a copy of its rows).
        int longest = 0;
        for (const TSpan& s : Spans)
            longest = std::max(longest, s.N);
        if (longest <= 0) return;
        const size_t bytes = size_t(S.Bpp / 8);
        std::vector<uint8_t> row(size_t(longest) * bytes);
        const uint32_t v = S.Bpp == 32 ? (P.Value & 0xFFFFFF) | S.AlphaFill : P.Value;
        for (size_t i = 0; i < row.size(); i += bytes)
            std::memcpy(row.data() + i, &v, bytes);
        for (const TSpan& s : Spans)
            if (s.N > 0) {
                if (!Charge(uint64_t(s.N))) break;
                std::memcpy(S.Row(s.Y) + ptrdiff_t(s.X) * ptrdiff_t(bytes), row.data(), size_t(s.N) * bytes);
            }
        return;
    }
    for (const TSpan& s : Spans) {
        if (s.N <= 0) continue;
        if (DrawStopped()) break;
        d.resize(size_t(s.N));
        if (copy) {
            P.Row(s.X, s.Y, s.N, d.data(), nullptr);
            StoreSpan(S, s.X, s.Y, s.N, d.data());
            continue;
        }
        pat.resize(size_t(s.N));
        if (P.HasSkip()) skip.resize(size_t(s.N));
        LoadSpan(S, s.X, s.Y, s.N, d.data());
        P.Row(s.X, s.Y, s.N, pat.data(), P.HasSkip() ? skip.data() : nullptr);
        if (P.HasSkip()) orig = d;
        Rop2Span(Rop2, d.data(), pat.data(), s.N, mask);
        if (P.HasSkip())
            for (int i = 0; i < s.N; ++i)
                if (skip[size_t(i)]) d[size_t(i)] = orig[size_t(i)];
        StoreSpan(S, s.X, s.Y, s.N, d.data());
    }
}

} // namespace Gdisurface

void FillSpansRop2(TDC& D, const TSurface& S, std::vector<TSpan>& Spans, const TPattern& P, int Rop2) {
    if (DrawStopped()) {
        Spans.clear();
        return;
    }
    const std::span<const QRect> clip = ClipRects(D);
    if (clip.size() <= 1) {
        ClipSpans(clip.empty() ? QRect() : clip.front(), Spans);
        Gdisurface::FillClippedSpans(S, Spans, P, Rop2);
        return;
    }
    // Under a clip of many rectangles a span may be cut into as many parts: they are filled a few
    // thousand at a time as they are cut, so that the memory a fill takes is bounded by that, not by the
    // spans times the clip's rectangles.
    if (P.Null) return;
    std::vector<TSpan> part;
    part.reserve(std::min(Spans.size() * 2, Gdisurface::PartSpans));
    ForEachSpanPartIn(clip, Spans, [&](const TSpan& Part) {
        part.push_back(Part);
        if (part.size() < Gdisurface::PartSpans) return;
        Gdisurface::FillClippedSpans(S, part, P, Rop2);
        part.clear();
    });
    Gdisurface::FillClippedSpans(S, part, P, Rop2);
}

} // namespace Gdi
