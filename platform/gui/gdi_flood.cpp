// Kelvor GUI layer: flood fills (ExtFloodFill, FloodFill).
//
// The fill finds its pixels a row at a time: a run of open pixels (inside the clip, of the colour the
// fill spreads through, not taken yet) is taken whole, then the rows above and below it are searched
// where it lies, and the row it came from only where it reaches beyond the run that led to it. Each
// pixel tested counts in the drawing's work (two steps: it is read and compared) and so does each run
// searched, the clip is searched by its bands (once a run searched, not a test of every rectangle for
// every pixel), and the runs taken are painted as they are found.
// The pixels taken are marked in one mask of a bit a pixel, kept for the whole drawing (a metafile's
// flood fills share it) and cleared where a fill used it, so that a fill costs what it searches, not
// the picture's size.
#include "platform/gui/gdi_private.h"
#include "platform/gui/gdiwork.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <new>
#include <span>
#include <string>
#include <vector>

namespace Gdi {

namespace Gdiflood {

// The pixels the fill under way has taken, one bit each, all clear between fills.
class TFloodMask {
public:
    // Makes the mask fit a surface of W x H pixels; false when there is no memory for it.
    bool Fit(int W, int H) {
        if (W == FWidth && H == FHeight) return true;
        FWords = size_t(W + 63) / 64;
        try {
            FBits.assign(FWords * size_t(H), 0);
        } catch (const std::bad_alloc&) {
            Release();
            return false;
        }
        FWidth = W;
        FHeight = H;
        return true;
    }
    // The word of row Y holding pixels Word * 64 to Word * 64 + 63 (bit i: the pixel Word * 64 + i).
    uint64_t Word(int Y, int Word) const { return FBits[size_t(Y) * FWords + size_t(Word)]; }
    void Take(int Y, int L, int R) {
        uint64_t* row = FBits.data() + size_t(Y) * FWords;
        for (int x = L; x <= R;) {
            const int bit = x & 63, n = std::min(64 - bit, R - x + 1);
            row[x >> 6] |= (n == 64 ? ~uint64_t(0) : ((uint64_t(1) << n) - 1)) << bit;
            x += n;
        }
    }
    // Clears rows Top to Bottom; the words cleared.
    uint64_t Clear(int Top, int Bottom) {
        if (Top > Bottom) return 0;
        std::fill(FBits.begin() + ptrdiff_t(size_t(Top) * FWords),
                  FBits.begin() + ptrdiff_t(size_t(Bottom + 1) * FWords), 0);
        return uint64_t(Bottom - Top + 1) * FWords;
    }
    void Release() {
        std::vector<uint64_t>().swap(FBits);
        FWidth = FHeight = 0;
        FWords = 0;
    }

private:
    std::vector<uint64_t> FBits;
    int FWidth = 0;
    int FHeight = 0;
    size_t FWords = 0;
};

TFloodMask& Mask() {
    thread_local TFloodMask mask;
    return mask;
}

// Runs the fill waiting to be searched are kept, at most one for every SeedPixels pixels of the
// surface (and at least MinSeeds): a fill whose shape would need more stops the drawing.
constexpr uint64_t SeedPixels = 16;
constexpr size_t MinSeeds = 65536;
// Runs taken are painted this many at a time.
constexpr size_t PaintBatch = 4096;

class TFloodFill {
public:
    TFloodFill(TDC& D, const TSurface& S, std::span<const QRect> Clip, uint32_t Key, bool Surface,
               const TPattern& Brush)
        : FDC(D), FS(S), FClip(Clip), FKey(Key), FSurface(Surface), FBrush(Brush),
          FMostSeeds(std::max<uint64_t>(MinSeeds, uint64_t(S.Width) * uint64_t(S.Height) / SeedPixels)) {}

    // Fills from Start (an open pixel inside the clip); the rectangle of what it filled.
    QRect Run(QPoint Start) {
        const int y = Start.y();
        const std::span<const QRect> band = BandAt(FClip, y);
        const QRect& q = *Gdiregion::FirstInBandFrom(band, Start.x());
        const int l = RunStart(y, Start.x(), q), r = RunEnd(y, Start.x(), q);
        Take(y, l, r);
        Push(TSeed{y + 1, l, r, 1});
        Push(TSeed{y - 1, l, r, -1});
        while (!FSeeds.empty() && !DrawStopped()) {
            const TSeed s = FSeeds.back();
            FSeeds.pop_back();
            Scan(s);
        }
        Paint();
        Charge(Mask().Clear(FTop, FBottom) * WordWork);
        return FBounds;
    }

private:
    // A run of row Y from L to R to be searched, reached from row Y - Dir.
    struct TSeed {
        int Y;
        int L;
        int R;
        int Dir;
    };

    TDC& FDC;
    const TSurface& FS;
    std::span<const QRect> FClip;
    uint32_t FKey;
    bool FSurface;
    const TPattern& FBrush;
    uint64_t FMostSeeds;
    std::vector<TSeed> FSeeds;
    std::vector<TSpan> FTaken;
    QRect FBounds;
    int FTop = INT32_MAX;
    int FBottom = INT32_MIN;
    bool FCached = false;
    int FCacheY = 0;
    int FCacheWord = 0;
    int FCacheLeft = 0;
    int FCacheRight = 0;
    uint64_t FCacheBits = 0;

    // The pixels of a word of row Y (see TFloodMask::Word) from Left to Right that are open: not taken
    // yet and of the colour the fill spreads through. The last word read is kept until a run is taken.
    uint64_t OpenBits(int Y, int Word, int Left, int Right) {
        if (FCached && Y == FCacheY && Word == FCacheWord && Left == FCacheLeft && Right == FCacheRight)
            return FCacheBits;
        const int a = std::max(Word * 64, Left), b = std::min(Word * 64 + 63, Right);
        uint64_t bits = 0;
        if (a <= b) {
            const int n = b - a + 1, at = a - Word * 64;
            // A pixel tested costs about two filled: it is read, compared and marked.
            Charge(uint64_t(n));
            if (FS.Bpp == 24 || FS.Bpp == 32) {
                // True-colour pixels are compared as they lie.
                Charge(uint64_t(n));
                const size_t bytes = size_t(FS.Bpp / 8);
                const uint8_t* p = FS.Row(Y) + size_t(a) * bytes;
                const uint8_t k0 = uint8_t(FKey), k1 = uint8_t(FKey >> 8), k2 = uint8_t(FKey >> 16);
                for (int i = 0; i < n; ++i, p += bytes)
                    bits |= uint64_t((p[0] == k0 && p[1] == k1 && p[2] == k2) == FSurface) << (at + i);
            } else {
                uint32_t v[64];
                LoadSpan(FS, a, Y, n, v);
                for (int i = 0; i < n; ++i)
                    bits |= uint64_t((v[i] == FKey) == FSurface) << (at + i);
            }
            bits &= ~Mask().Word(Y, Word);
        }
        FCached = true;
        FCacheY = Y;
        FCacheWord = Word;
        FCacheLeft = Left;
        FCacheRight = Right;
        FCacheBits = bits;
        return bits;
    }

    // The first open pixel of row Y from X to To inside Q (To + 1 when there is none).
    int NextOpen(int Y, int X, int To, const QRect& Q) {
        for (int w = X >> 6; w * 64 <= To; ++w) {
            uint64_t bits = OpenBits(Y, w, Q.left(), Q.right());
            if (w == X >> 6) bits &= ~uint64_t(0) << (X & 63);
            if (bits != 0) return std::min(w * 64 + std::countr_zero(bits), To + 1);
        }
        return To + 1;
    }

    // The last pixel of the open run of row Y that holds the open pixel X, inside Q.
    int RunEnd(int Y, int X, const QRect& Q) {
        for (int w = X >> 6;; ++w) {
            uint64_t closed = ~OpenBits(Y, w, Q.left(), Q.right());
            if (w == X >> 6) closed &= ~uint64_t(0) << (X & 63);
            if (closed != 0) return w * 64 + std::countr_zero(closed) - 1;
        }
    }

    // The first pixel of that run.
    int RunStart(int Y, int X, const QRect& Q) {
        for (int w = X >> 6;; --w) {
            uint64_t closed = ~OpenBits(Y, w, Q.left(), Q.right());
            if (w == X >> 6 && (X & 63) != 63) closed &= (uint64_t(1) << ((X & 63) + 1)) - 1;
            if (closed != 0) return w * 64 + 63 - std::countl_zero(closed) + 1;
        }
    }

    void Push(const TSeed& S) {
        if (FSeeds.size() >= FMostSeeds) {
            StopDrawing("it asks a flood fill of more than " + std::to_string(FMostSeeds) +
                        " runs at once, more than a picture of its size may take");
            return;
        }
        FSeeds.push_back(S);
    }

    void Take(int Y, int L, int R) {
        Mask().Take(Y, L, R);
        FCached = false;
        FTop = std::min(FTop, Y);
        FBottom = std::max(FBottom, Y);
        FBounds = FBounds.united(QRect(L, Y, R - L + 1, 1));
        FTaken.push_back(TSpan{L, Y, R - L + 1});
        if (FTaken.size() >= PaintBatch) Paint();
    }

    void Paint() {
        if (!FTaken.empty()) FillSpansRop2(FDC, FS, FTaken, FBrush, R2_COPYPEN);
        FTaken.clear();
    }

    // Takes the open runs of a seed's row that meet its columns, each run whole, and queues the rows
    // beside them.
    void Scan(const TSeed& S) {
        const std::span<const QRect> band = BandAt(FClip, S.Y);
        // A run searched costs the search of the clip's bands and a few dozen pixels' worth besides.
        Charge(SeedWork + SearchWork(FClip.size()));
        const QRect* end = band.data() + band.size();
        for (const QRect* q = Gdiregion::FirstInBandFrom(band, S.L); q != end && q->left() <= S.R; ++q) {
            const int from = std::max(S.L, q->left()), to = std::min(S.R, q->right());
            for (int x = NextOpen(S.Y, from, to, *q); x <= to; x = NextOpen(S.Y, x, to, *q)) {
                // A run reaches left of the seed's columns only from their first pixel in this
                // rectangle: any later one has a closed pixel left of it.
                const int l = x == from ? RunStart(S.Y, x, *q) : x, r = RunEnd(S.Y, x, *q);
                Take(S.Y, l, r);
                Push(TSeed{S.Y + S.Dir, l, r, S.Dir});
                if (l < S.L) Push(TSeed{S.Y - S.Dir, l, S.L - 1, -S.Dir});
                if (r > S.R) Push(TSeed{S.Y - S.Dir, S.R + 1, r, -S.Dir});
                x = r + 2;
                if (x > to) break;
            }
        }
    }
};

} // namespace Gdiflood

void ReleaseDrawScratch() {
    Gdiflood::Mask().Release();
    ReleaseGlyphScratch();
    ReleasePatternScratch();
    Gdiregion::ReleaseScratch();
}

} // namespace Gdi

using namespace Gdi;

namespace Windows {

BOOL ExtFloodFill(HDC DC, int X, int Y, COLORREF Color, UINT Type) {
    TDC* d = LookupDC(DC);
    if (d == nullptr) return 0;
    TSurface s = SurfaceOf(*d);
    if (!s.Valid() || DrawStopped()) return 0;
    const QPoint start = QPoint(X, Y) + ImageOffset(*d);
    // The clip's rectangles, held (shared) for the fill.
    ClipRects(*d);
    const QRegion held = d->ClipRegion;
    const std::span<const QRect> clip = RectsOf(held);
    if (!RegionContains(clip, start)) return 0;
    const uint32_t key = ColorToValue(s, ResolveColor(*d, Color));
    const bool surface = Type == FLOODFILLSURFACE;
    if ((GetValue(s, start.x(), start.y()) == key) != surface) return 0;
    if (!Gdiflood::Mask().Fit(s.Width, s.Height)) return 0;
    const TPattern brush = RealizeBrush(*d, s, d->S.Brush, true);
    Gdiflood::TFloodFill fill(*d, s, clip, key, surface, brush);
    const QRect filled = fill.Run(start);
    Touch(*d, filled);
    // The mask is kept for the drawing's next fill; a fill outside a drawing lets it go.
    if (!DrawLimited()) ReleaseDrawScratch();
    return 1;
}

BOOL FloodFill(HDC DC, int X, int Y, COLORREF Color) {
    return ExtFloodFill(DC, X, Y, Color, FLOODFILLBORDER);
}

} // namespace Windows
