// Video frames in the common YUV layouts into 24-bit pictures.
#include "imaging/core/pximageproc_yuv.h"
#include "imaging/core/pximageproc_internal.h"
#include "imaging/core/pximageproc_routines.h"
#include "imaging/core/pxutils.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Pximageproc {

// Video black and white show the scale: Y = 16 gives d = 0, and Y = 235 gives 219 x 1.164 =
// 254.916, which rounds to 255. With U = V = 128 both chroma terms vanish and the three channels
// are equal.
void YUV2RGB(int32_t Y, int32_t U, int32_t V, TRGB& c) {
    const long double d = (Y - 16) * 1.164L;
    const long double u = U - 128, v = V - 128;
    // Rounding and clamping happen in int32_t, before the cast to a byte. Y = 16 with U = 0 gives
    // blue = -128 x 2.018, rounded to -258, which must become 0; a direct cast to uint8_t would
    // wrap it.
    c.b = uint8_t(blimit(int32_t(std::nearbyintl(d + u * 2.018L))));
    c.g = uint8_t(blimit(int32_t(std::nearbyintl(d - v * 0.813L - u * 0.391L))));
    c.r = uint8_t(blimit(int32_t(std::nearbyintl(d + v * 1.596L))));
}

namespace {

// One pixel of a packed group: its luma and the group's chroma.
struct TYuv {
    uint8_t Y, U, V;
};

// A packed layout: bytes and pixels per group, and how a group's pixels are read.
struct TPacked {
    // Bytes is the distance from one group to the next in the frame; CopyPacked and PackedSize
    // both derive the row length from it.
    int32_t Bytes;
    // At most 8, because CopyPacked decodes a group into an array of eight entries.
    int32_t Pixels;
    // Reads one whole group at G and fills the first Pixels entries of Out. The layouts below
    // supply lambdas without captures, which convert to this plain function pointer.
    void (*Decode)(const uint8_t* G, TYuv* Out);
};

// The bitmap row that frame row R goes to.
inline int32_t TargetRow(int32_t R, int32_t Height, bool Flip) {
    // With Height = 480 and Flip false, frame row 0 goes to bitmap row 479 and frame row 479 to
    // row 0.
    return Flip ? R : Height - 1 - R;
}

// The shared loop for the packed layouts: L supplies the group geometry and the decoder, so a new
// packed layout needs only another TPacked constant and an entry in the two FOURCC switches.
void CopyPacked(const TPacked& L, const void* Data, TPxBaseBitmap* Bitmap, bool Flip) {
    if (Data == nullptr || Bitmap == nullptr || Bitmap->GetPixelFormat() != px24RGB) return;
    const int32_t w = Bitmap->GetWidth(), h = Bitmap->GetHeight();
    const auto* src = static_cast<const uint8_t*>(Data);
    // The group count is rounded up, so a partial group still occupies its full bytes in the
    // frame. UYVY at width 5 has (5 + 1) / 2 = 3 groups, or 12 bytes a row. PackedSize must use
    // the same rounding.
    const size_t stride = size_t((w + L.Pixels - 1) / L.Pixels) * size_t(L.Bytes);
    TYuv px[8];
    for (int32_t r = 0; r < h; ++r) {
        const uint8_t* s = src + size_t(r) * stride;
        auto* d = static_cast<TRGB*>(Bitmap->GetScanLine(TargetRow(r, h, Flip)));
        // A group is converted while its first pixel lies before the row's last one; pixels of a last,
        // partial group beyond the row are not written.
        for (int32_t x = 0; x < w - 1; x += L.Pixels, s += L.Bytes) {
            // The decoder reads a full group even where the row ends inside it; the rounded-up
            // stride keeps those bytes within the row.
            L.Decode(s, px);
            for (int32_t k = 0; k < L.Pixels && x + k < w; ++k)
                YUV2RGB(px[k].Y, px[k].U, px[k].V, d[x + k]);
        }
    }
}

// Four pixels share one chroma pair, U in byte 0 and V in byte 3, with the lumas in the bytes
// between and after.
const TPacked IYU1{6, 4, [](const uint8_t* g, TYuv* o) {
                       const uint8_t ys[4] = {g[1], g[2], g[4], g[5]};
                       for (int k = 0; k < 4; ++k)
                           o[k] = TYuv{ys[k], g[0], g[3]};
                   }};
const TPacked UYVY{4, 2, [](const uint8_t* g, TYuv* o) {
                       o[0] = TYuv{g[1], g[0], g[2]};
                       o[1] = TYuv{g[3], g[0], g[2]};
                   }};
// The same sharing as UYVY, one chroma pair for two pixels, but with luma in the even bytes.
const TPacked YUY2{4, 2, [](const uint8_t* g, TYuv* o) {
                       o[0] = TYuv{g[0], g[1], g[3]};
                       o[1] = TYuv{g[2], g[1], g[3]};
                   }};
// YUY2 with the two chroma bytes exchanged; decoding it as YUY2 would swap the blue and red
// shifts.
const TPacked YVYU{4, 2, [](const uint8_t* g, TYuv* o) {
                       o[0] = TYuv{g[0], g[3], g[1]};
                       o[1] = TYuv{g[2], g[3], g[1]};
                   }};
// Each half of the group has its own chroma pair: pixels 0 to 3 use bytes 0 and 2, pixels 4 to 7
// bytes 4 and 6. The lumas alternate with chroma up to byte 7 and then run on without gaps.
const TPacked Y41P{12, 8, [](const uint8_t* g, TYuv* o) {
                       const uint8_t ys[8] = {g[1], g[3], g[5], g[7], g[8], g[9], g[10], g[11]};
                       for (int k = 0; k < 8; ++k)
                           o[k] = k < 4 ? TYuv{ys[k], g[0], g[2]} : TYuv{ys[k], g[4], g[6]};
                   }};
// Luma is halved horizontally as well: each sample serves two neighbouring pixels and the chroma
// pair all four.
const TPacked Y211{4, 4, [](const uint8_t* g, TYuv* o) {
                       o[0] = o[1] = TYuv{g[0], g[1], g[3]};
                       o[2] = o[3] = TYuv{g[2], g[1], g[3]};
                   }};
// CLJR keeps 5-bit luma and 6-bit chroma; they are widened to 8 bits by repeating their top bits.
const TPacked CLJR{4, 4, [](const uint8_t* g, TYuv* o) {
                       // The word is assembled low byte first, whatever the machine's byte order.
                       // V takes bits 0 to 5, U bits 6 to 11, and the four lumas start at bits 12,
                       // 17, 22 and 27.
                       const uint32_t v =
                           uint32_t(g[0]) | uint32_t(g[1]) << 8 | uint32_t(g[2]) << 16 | uint32_t(g[3]) << 24;
                       // Repeating the top bits makes the largest input reach 255: 63 becomes 252
                       // | 3. A plain shift would stop at 252.
                       auto c6 = [](uint32_t x) { return uint8_t((x << 2) | (x >> 4)); };
                       auto y5 = [](uint32_t x) { return uint8_t((x << 3) | (x >> 2)); };
                       const uint8_t V = c6(v & 63), U = c6((v >> 6) & 63);
                       for (int k = 0; k < 4; ++k)
                           o[k] = TYuv{y5((v >> (12 + 5 * k)) & 31), U, V};
                   }};

// A planar frame: the luma plane, then two chroma planes of (width div Sub) x (height div Sub).
void CopyPlanar(int32_t Sub, bool VFirst, const void* Data, TPxBaseBitmap* Bitmap, bool Flip) {
    if (Data == nullptr || Bitmap == nullptr || Bitmap->GetPixelFormat() != px24RGB) return;
    const int32_t w = Bitmap->GetWidth(), h = Bitmap->GetHeight();
    // Rounded down: width 5 with Sub = 2 has two chroma columns, and the clamp in the pixel loop
    // lets column 4 reuse the second.
    const int32_t cw = w / Sub, ch = h / Sub;
    const auto* yPlane = static_cast<const uint8_t*>(Data);
    const uint8_t* first = yPlane + size_t(w) * size_t(h);
    const uint8_t* second = first + size_t(cw) * size_t(ch);
    // The planes follow each other without padding; only their order differs between the V-first
    // and U-first formats.
    const uint8_t* uPlane = VFirst ? second : first;
    const uint8_t* vPlane = VFirst ? first : second;
    for (int32_t r = 0; r < h; ++r) {
        const uint8_t* ys = yPlane + size_t(r) * size_t(w);
        // The chroma row follows the frame row (the last one serves a remainder of rows), so that no
        // row reads beyond its plane whichever way the frame is written.
        const int32_t cr = std::min(r / Sub, ch - 1);
        auto* d = static_cast<TRGB*>(Bitmap->GetScanLine(TargetRow(r, h, Flip)));
        for (int32_t x = 0; x < w; ++x) {
            // 128 is neutral chroma, so a picture too small to have any chroma sample comes out
            // grey.
            int32_t u = 128, v = 128;
            if (cw > 0 && ch > 0) {
                const size_t i = size_t(cr) * size_t(cw) + size_t(std::min(x / Sub, cw - 1));
                u = uPlane[i];
                v = vPlane[i];
            }
            YUV2RGB(ys[x], u, v, d[x]);
        }
    }
}

} // namespace

void _CopyIYU1ToBitmap(const void* Data, TPxBaseBitmap* Bitmap, bool Flip) {
    CopyPacked(IYU1, Data, Bitmap, Flip);
}
void _CopyUYVYToBitmap(const void* Data, TPxBaseBitmap* Bitmap, bool Flip) {
    CopyPacked(UYVY, Data, Bitmap, Flip);
}
void _CopyYUY2ToBitmap(const void* Data, TPxBaseBitmap* Bitmap, bool Flip) {
    CopyPacked(YUY2, Data, Bitmap, Flip);
}
void _CopyYVYUToBitmap(const void* Data, TPxBaseBitmap* Bitmap, bool Flip) {
    CopyPacked(YVYU, Data, Bitmap, Flip);
}
void _CopyY41PToBitmap(const void* Data, TPxBaseBitmap* Bitmap, bool Flip) {
    CopyPacked(Y41P, Data, Bitmap, Flip);
}
void _CopyY211ToBitmap(const void* Data, TPxBaseBitmap* Bitmap, bool Flip) {
    CopyPacked(Y211, Data, Bitmap, Flip);
}
void _CopyCLJRToBitmap(const void* Data, TPxBaseBitmap* Bitmap, bool Flip) {
    CopyPacked(CLJR, Data, Bitmap, Flip);
}

// Three bytes a pixel in the order U, Y, V. Rows have no padding, so s simply runs on from one row
// to the next.
void _CopyIYU2ToBitmap(const void* Data, TPxBaseBitmap* Bitmap, bool Flip) {
    if (Data == nullptr || Bitmap == nullptr || Bitmap->GetPixelFormat() != px24RGB) return;
    const int32_t w = Bitmap->GetWidth(), h = Bitmap->GetHeight();
    const auto* s = static_cast<const uint8_t*>(Data);
    for (int32_t r = 0; r < h; ++r) {
        auto* d = static_cast<TRGB*>(Bitmap->GetScanLine(TargetRow(r, h, Flip)));
        for (int32_t x = 0; x < w; ++x, s += 3)
            YUV2RGB(s[1], s[0], s[2], d[x]);
    }
}

void _CopyYVU9ToBitmap(const void* Data, TPxBaseBitmap* Bitmap, bool Flip) {
    CopyPlanar(4, true, Data, Bitmap, Flip);
}
void _CopyYV12ToBitmap(const void* Data, TPxBaseBitmap* Bitmap, bool Flip) {
    CopyPlanar(2, true, Data, Bitmap, Flip);
}
void _CopyI420ToBitmap(const void* Data, TPxBaseBitmap* Bitmap, bool Flip) {
    CopyPlanar(2, false, Data, Bitmap, Flip);
}

namespace {

// The first character lands in the low byte, so "I420" becomes 0x30323449. The array bound of 5
// accepts just four characters and the terminator, and constexpr allows the result as a case
// label.
constexpr uint32_t FourCC(const char (&S)[5]) {
    return uint32_t(uint8_t(S[0])) | uint32_t(uint8_t(S[1])) << 8 | uint32_t(uint8_t(S[2])) << 16 |
           uint32_t(uint8_t(S[3])) << 24;
}

size_t PackedSize(const TPacked& L, int32_t W, int32_t H) {
    return size_t((W + L.Pixels - 1) / L.Pixels) * size_t(L.Bytes) * size_t(H);
}

} // namespace

size_t YUVFrameSize(uint32_t Code, int32_t Width, int32_t Height) {
    if (Width <= 0 || Height <= 0) return 0;
    const size_t w = size_t(Width), h = size_t(Height);
    switch (Code) {
    case FourCC("I420"):
    case FourCC("IYUV"):
    case FourCC("YV12"):
        // The chroma sizes round down as in CopyPlanar: a 5 x 3 frame needs 15 + 2 x 2 x 1 = 19
        // bytes.
        return w * h + 2 * (w / 2) * (h / 2);
    case FourCC("YVU9"):
        return w * h + 2 * (w / 4) * (h / 4);
    case FourCC("IYU2"):
        return 3 * w * h;
    case FourCC("Y211"):
        return PackedSize(Y211, Width, Height);
    case FourCC("IYU1"):
        return PackedSize(IYU1, Width, Height);
    case FourCC("YUY2"):
    case FourCC("YUNV"):
    case FourCC("YVYU"):
    case FourCC("UYVY"):
    case FourCC("UYNV"):
    case FourCC("cyuv"):
        // These layouts differ only in byte order; all of them use four bytes for two pixels, so
        // one constant gives the size for the whole group.
        return PackedSize(YUY2, Width, Height);
    case FourCC("Y41P"):
        return PackedSize(Y41P, Width, Height);
    case FourCC("CLJR"):
        return PackedSize(CLJR, Width, Height);
    default:
        return 0;
    }
}

namespace Internal {

// Only the sign of H matters: a positive one normally puts the first frame row into bitmap row 0.
// True means that the code is known, even when the copy returned early for null data or another
// pixel format.
bool CopyYUVFrame(uint32_t Code, const void* Data, TPxBaseBitmap* Bitmap, int32_t H) {
    const bool up = H > 0, down = H < 0;
    switch (Code) {
    case FourCC("I420"):
    case FourCC("IYUV"):
        _CopyI420ToBitmap(Data, Bitmap, up);
        return true;
    case FourCC("Y211"):
        _CopyY211ToBitmap(Data, Bitmap, up);
        return true;
    case FourCC("IYU1"):
        _CopyIYU1ToBitmap(Data, Bitmap, up);
        return true;
    case FourCC("YV12"):
        _CopyYV12ToBitmap(Data, Bitmap, up);
        return true;
    case FourCC("IYU2"):
        _CopyIYU2ToBitmap(Data, Bitmap, up);
        return true;
    case FourCC("YUY2"):
    case FourCC("YUNV"):
        _CopyYUY2ToBitmap(Data, Bitmap, up);
        return true;
    case FourCC("YVU9"):
        _CopyYVU9ToBitmap(Data, Bitmap, up);
        return true;
    case FourCC("Y41P"):
        // This layout and cyuv take the opposite row order to the others: a positive H sends their
        // first row to the bottom. With H = 0 both flags are false and the two groups behave
        // alike.
        _CopyY41PToBitmap(Data, Bitmap, down);
        return true;
    case FourCC("CLJR"):
        _CopyCLJRToBitmap(Data, Bitmap, up);
        return true;
    case FourCC("YVYU"):
        _CopyYVYUToBitmap(Data, Bitmap, up);
        return true;
    case FourCC("UYVY"):
    case FourCC("UYNV"):
        _CopyUYVYToBitmap(Data, Bitmap, up);
        return true;
    case FourCC("cyuv"):
        _CopyUYVYToBitmap(Data, Bitmap, down);
        return true;
    default:
        return false;
    }
}

} // namespace Internal

} // namespace Pximageproc
