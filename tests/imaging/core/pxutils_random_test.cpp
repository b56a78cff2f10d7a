// Seeded random operations on pixel stores and masks against plain reference models, with the
// bookkeeping checked after every step.
#include "pxcore_fixtures.h"

#include <random>

namespace pxutils_random_test {

namespace {

// A grey image as a plain array: what a px8g / px16g / px24RGB (grey) store must hold.
struct TModel {
    // Px holds exactly W * H bytes, row after row without padding. A new model is 0 x 0, so the
    // first Resize has nothing to copy and gives zeros only.
    int32_t W = 0, H = 0;
    std::vector<uint8_t> Px;
    // There is no range check, so callers clip the coordinates first.
    uint8_t& At(int32_t X, int32_t Y) { return Px[size_t(Y) * size_t(W) + size_t(X)]; }
    // Keeps the top left part that both sizes share and sets the rest to 0. From 20 x 15 to 25 x
    // 10, ten rows of 20 pixels survive and columns 20 to 24 are 0. W and H change only after the
    // copy, because At still needs the old width to find a row.
    void Resize(int32_t NW, int32_t NH) {
        std::vector<uint8_t> n(size_t(NW) * size_t(NH), 0);
        for (int32_t y = 0; y < std::min(H, NH); ++y)
            for (int32_t x = 0; x < std::min(W, NW); ++x)
                n[size_t(y) * NW + x] = At(x, y);
        W = NW;
        H = NH;
        Px.swap(n);
    }
};

// Reduces a pixel to the single byte the model stores. For colours the green channel stands for
// all three, which are equal in these images.
uint8_t GreyOf(TPxBitmap& B, int32_t X, int32_t Y) {
    switch (B.GetPixelFormat()) {
    case px8g:
        return B.GetPixels_ie8(X, Y);
    case px8p:
        // Going through the palette compares the grey that is shown, not the index.
        return B.GetPalette(B.GetPixels_ie8(X, Y)).g;
    case px16g:
        return uint8_t(B.GetPixels_ie16g(X, Y) >> 8);
    default:
        return B.GetPixels_ie24RGB(X, Y).g;
    }
}

// Builds the fill value that GreyOf reads back as V: 0x12 becomes 0x1200 for px16g and 0x121212
// for px24RGB.
int32_t FillValueFor(TPxPixelFormat F, uint8_t V) {
    switch (F) {
    case px16g:
        return V << 8;
    case px24RGB:
        return V | V << 8 | V << 16;
    default:
        return V;
    }
}

// The size is asserted before the pixels because the loops run over the model's size and would
// otherwise address pixels the store lacks. A failed ASSERT leaves only this helper, so the caller
// has to test HasFatalFailure itself.
void ExpectSame(TPxBitmap& B, TModel& M, uint32_t Seed, int Step) {
    B.CheckIntegrity();
    ASSERT_EQ(B.GetWidth(), M.W) << "seed " << Seed << " step " << Step;
    ASSERT_EQ(B.GetHeight(), M.H) << "seed " << Seed << " step " << Step;
    for (int32_t y = 0; y < M.H; ++y)
        for (int32_t x = 0; x < M.W; ++x)
            ASSERT_EQ(GreyOf(B, x, y), M.At(x, y))
                << "seed " << Seed << " step " << Step << " pixel " << x << "," << y;
}

} // namespace

TEST(PxBitmapRandom, OperationsMatchTheReferenceModel) {
    TTempFolder folder;
    // A small limit sends the larger images to a file, so that both locations are exercised.
    TMemoryLimitOverride limit(3000);
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        // A fixed seed repeats the same steps with the same standard library, so the seed and step
        // in a failure message are enough to find it again. Another library's distribution may
        // draw other numbers.
        std::mt19937 rng(seed);
        auto pick = [&](int32_t lo, int32_t hi) {
            return std::uniform_int_distribution<int32_t>(lo, hi)(rng);
        };
        TPxBitmap b;
        TModel m;
        b.Allocate(20, 15, px8g);
        m.Resize(20, 15);
        // The model starts as zeros, so this also demands that Allocate delivers a cleared image.
        ExpectSame(b, m, seed, -1);
        for (int step = 0; step < 120; ++step) {
            TPxPixelFormat f = b.GetPixelFormat();
            switch (pick(0, 9)) {
            case 0: { // set a pixel
                // pick needs lo <= hi, which an empty image would break.
                if (m.W == 0 || m.H == 0) break;
                int32_t x = pick(0, m.W - 1), y = pick(0, m.H - 1);
                uint8_t v = uint8_t(pick(0, 255));
                if (f == px8g) b.SetPixels_ie8(x, y, v);
                if (f == px16g) b.SetPixels_ie16g(x, y, uint16_t(v << 8));
                if (f == px24RGB) b.SetPixels_ie24RGB(x, y, TRGB{v, v, v});
                if (f == px8p) b.SetPixels_ie8(x, y, v); // the palette is a grey ramp
                m.At(x, y) = v;
                break;
            }
            case 1: { // fill a rectangle, partly outside
                int32_t x1 = pick(-3, 25), y1 = pick(-3, 20), x2 = pick(-3, 25), y2 = pick(-3, 20);
                uint8_t v = uint8_t(pick(0, 255));
                if (f == px8p) break;
                b.FillRect(x1, y1, x2, y2, FillValueFor(f, v));
                // Both corners belong to the rectangle: x1 = -3 and x2 = 4 fill columns 0 to 4.
                // With x1 > x2 or y1 > y2 the loops do not run, so FillRect must then change
                // nothing.
                for (int32_t y = std::max(0, y1); y <= std::min(y2, m.H - 1); ++y)
                    for (int32_t x = std::max(0, x1); x <= std::min(x2, m.W - 1); ++x)
                        m.At(x, y) = v;
                break;
            }
            case 2: { // width
                int32_t w = pick(1, 30);
                b.SetWidth(w);
                // Columns cut off are gone: going from 30 to 10 and back to 30 must show zeros in
                // columns 10 to 29.
                m.Resize(w, m.H);
                break;
            }
            case 3: { // height
                int32_t h = pick(1, 25);
                b.SetHeight(h);
                m.Resize(m.W, h);
                break;
            }
            case 4: { // convert between the grey-preserving formats
                const TPxPixelFormat to[] = {px8g, px16g, px24RGB, px8p};
                TPxPixelFormat t = to[pick(0, 3)];
                if (f == px8p && t != px8g && t != px24RGB) break;
                if (f == px24RGB && t == px8p) break; // needs the quantizer
                // The model stays as it is, so each conversion allowed here has to keep every grey
                // value exactly.
                b.SetPixelFormat(t);
                break;
            }
            case 5: { // location
                const TPxLocation to[] = {pxMemory, pxFile};
                b.SetLocation(to[pick(0, 1)]);
                break;
            }
            case 6: { // copy a rectangle through another store and back
                if (f == px8p) break;
                TPxBitmap other;
                other.Allocate(pick(1, 30), pick(1, 25), f);
                int32_t xs = pick(-5, 25), ys = pick(-5, 20), xd = pick(-5, 25), yd = pick(-5, 20);
                int32_t w = pick(0, 30), h = pick(0, 25);
                // Pixels of other whose source lies outside b keep their initial 0. With xs = -5,
                // column 5 receives column 0 of b, and columns 0 to 4 stay 0.
                b.CopyRectTo(&other, xs, ys, 0, 0, other.GetWidth(), other.GetHeight());
                other.CopyRectTo(&b, 0, 0, xd, yd, w, h);
                TModel o;
                // The size is read from other because the order in which the two picks in the
                // Allocate call are evaluated is not fixed.
                o.Resize(other.GetWidth(), other.GetHeight());
                for (int32_t y = 0; y < o.H; ++y)
                    for (int32_t x = 0; x < o.W; ++x)
                        if (x + xs >= 0 && y + ys >= 0 && x + xs < m.W && y + ys < m.H)
                            o.At(x, y) = m.At(x + xs, y + ys);
                for (int32_t y = 0; y < h; ++y)
                    for (int32_t x = 0; x < w; ++x)
                        if (x < o.W && y < o.H && x + xd >= 0 && y + yd >= 0 && x + xd < m.W && y + yd < m.H)
                            m.At(x + xd, y + yd) = o.At(x, y);
                // ExpectSame looks at b only, so the intermediate store is checked here.
                other.CheckIntegrity();
                break;
            }
            case 7: { // canvas resize with alignment
                if (f == px8p) break;
                int32_t w = pick(1, 30), h = pick(1, 25);
                auto ha = TPxHAlign(pick(0, 2));
                auto va = TPxVAlign(pick(0, 2));
                uint8_t v = uint8_t(pick(0, 255));
                b.Resize(w, h, FillValueFor(f, v), 255, ha, va);
                // The offset is where the old left edge lands. Centring rounds towards zero: 7 to
                // 10 wide gives 1, and 10 to 7 gives -1.
                int32_t offX = ha == pxhLeft     ? 0
                               : ha == pxhCenter ? (w > m.W ? (w - m.W) / 2 : -((m.W - w) / 2))
                                                 : w - m.W;
                int32_t offY = va == pxvTop      ? 0
                               : va == pxvCenter ? (h > m.H ? (h - m.H) / 2 : -((m.H - h) / 2))
                                                 : h - m.H;
                TModel n;
                n.Resize(w, h);
                for (int32_t y = 0; y < h; ++y)
                    for (int32_t x = 0; x < w; ++x) {
                        // Maps a new pixel back to the old picture. Right-aligned from 20 to 25
                        // wide, offX is 5, so column 5 shows old column 0 and columns 0 to 4 take
                        // v.
                        int32_t sx = x - offX, sy = y - offY;
                        n.At(x, y) = sx >= 0 && sy >= 0 && sx < m.W && sy < m.H ? m.At(sx, sy) : v;
                    }
                m = n;
                break;
            }
            case 8: { // alpha channel comes and goes; it must follow the size
                if (pick(0, 1) == 0)
                    b.GetAlphaChannel();
                else
                    b.RemoveAlphaChannel();
                break;
            }
            default: { // whole copy
                TPxBitmap c;
                c.Assign(&b);
                c.CheckIntegrity();
                // c is destroyed before the comparison, so b must hold its pixels without it.
                b.Assign(&c);
                break;
            }
            }
            ExpectSame(b, m, seed, step);
            if (HasFatalFailure()) return;
        }
    }
    // Every store has gone out of scope by now, so no image file may be left open.
    EXPECT_TRUE(folder.OpenPxImageFiles().empty());
}

TEST(PxMaskRandom, SetPixelsPolygonsAndMovesMatchTheReferenceModel) {
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        std::mt19937 rng(seed);
        auto pick = [&](int32_t lo, int32_t hi) {
            return std::uniform_int_distribution<int32_t>(lo, hi)(rng);
        };
        const int32_t w = pick(1, 40), h = pick(1, 30);
        TPxMask m;
        m.AllocateBits(w, h, 1);
        std::vector<uint8_t> ref(size_t(w) * h, 0);
        auto at = [&](int32_t x, int32_t y) -> uint8_t& { return ref[size_t(y) * w + x]; };
        for (int step = 0; step < 80; ++step) {
            switch (pick(0, 4)) {
            case 0: {
                int32_t x = pick(-2, w + 1), y = pick(-2, h + 1), v = pick(0, 1);
                m.SetPixel(x, y, v);
                // The coordinates reach two pixels past each edge; a SetPixel out there must have
                // no effect.
                if (x >= 0 && y >= 0 && x < w && y < h) at(x, y) = uint8_t(v);
                break;
            }
            case 1: { // axis-aligned rectangle polygon
                int32_t xa = pick(-5, w + 5), xb = pick(-5, w + 5), ya = pick(-5, h + 5),
                        yb = pick(-5, h + 5);
                int32_t v = pick(0, 1);
                const TPoint rect[] = {{xa, ya}, {xb, ya}, {xb, yb}, {xa, yb}};
                m.DrawPolygon(v, rect, 4);
                // Unlike FillRect, the right and bottom edges are excluded: xa = 2 and xb = 5 set
                // columns 2 to 4, and equal corners set nothing. The corners may come in either
                // order, so the outline runs both clockwise and anticlockwise.
                for (int32_t y = std::min(ya, yb); y < std::max(ya, yb); ++y)
                    for (int32_t x = std::min(xa, xb); x < std::max(xa, xb); ++x)
                        if (x >= 0 && y >= 0 && x < w && y < h) at(x, y) = uint8_t(v);
                break;
            }
            case 2: {
                int32_t dx = pick(-10, 10), dy = pick(-10, 10);
                bool clip = pick(0, 1) == 1;
                if (m.IsEmpty()) break;
                // The box is saved before the move, since the loops need the old position.
                int32_t bx1 = m.x1, by1 = m.y1, bx2 = m.x2, by2 = m.y2;
                m.TranslateBitmap(dx, dy, clip);
                std::vector<uint8_t> n(ref.size(), 0);
                for (int32_t y = by1; y <= by2; ++y)
                    for (int32_t x = bx1; x <= bx2; ++x) {
                        int32_t tx = x + dx, ty = y + dy;
                        // Pixels pushed over an edge are dropped whatever clip says, so both
                        // settings must show the same picture.
                        if (tx >= 0 && ty >= 0 && tx < w && ty < h) n[size_t(ty) * w + tx] = at(x, y);
                    }
                if (dx != 0 || dy != 0) ref.swap(n);
                break;
            }
            case 3:
                if (!m.IsEmpty()) {
                    m.Negative();
                    // The whole w x h area flips, not just the box around the set pixels.
                    for (auto& v : ref)
                        v = uint8_t(1 - v);
                }
                break;
            default:
                // Clears in about one step of 30. Moves and Negative skip an empty mask, so
                // frequent clearing would leave them little to do.
                if (pick(0, 5) == 0) {
                    m.Empty();
                    std::fill(ref.begin(), ref.end(), uint8_t(0));
                }
                break;
            }
            m.CheckIntegrity();
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x)
                    ASSERT_EQ(m.GetPixel(x, y), at(x, y))
                        << "seed " << seed << " step " << step << " " << x << "," << y;
        }
    }
}

} // namespace pxutils_random_test
