// Copies between the library's bitmaps, framework bitmaps and packed DIBs (the clipboard's CF_DIB
// layout and the layout of video frames), bit-run copies, and copies through polygon clip regions.
//
// Packed DIBs may come from other programs, so a DIB is decoded only after its header has been checked
// against the bytes there are: sizes are formed in 64 bits, the colour table, the masks and every row
// must lie inside the data, and the sides are bounded by MaxDibSide.
#include "imaging/core/pximageproc_dib.h"
#include "imaging/core/pximageproc_internal.h"
#include "imaging/core/pximageproc_routines.h"
#include "imaging/core/pximageproc_yuv.h"
#include "imaging/core/pxutils.h"
#include "imaging/core/pxutils_internal.h"
#include "platform/gui/dibmasks.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace Pximageproc {

using namespace Internal;
using Pxutils::_BitmapRowLen;

namespace {

// The largest width or height of a DIB that is decoded.
constexpr int64_t MaxDibSide = int64_t(1) << 18;
// The largest colour table a header may announce.
constexpr uint32_t MaxDibColours = 256;
constexpr uint32_t MaxHeaderSize = 124; // BITMAPV5HEADER

// A header that passed the checks, and where its parts lie.
struct TDibLayout {
    int32_t Width = 0;
    int32_t Height = 0;   // rows (positive)
    bool TopDown = false; // a negative biHeight
    int32_t BitCount = 0;
    uint32_t Compression = 0;
    uint32_t Masks[3] = {0, 0, 0};
    const RGBQUAD* Colours = nullptr;
    uint32_t ColourCount = 0;
    int64_t RowLen = 0;
    const uint8_t* Pixels = nullptr;
    bool YUV = false; // a FOURCC frame in the caller's pixels
};

inline uint32_t Load32(const uint8_t* P) {
    uint32_t v;
    std::memcpy(&v, P, 4);
    return v;
}

// Checks a packed DIB of Size bytes (SIZE_MAX: not known) with pixels in Pixels (PixelsSize bytes) or,
// when Pixels is null, after the colour table. False when it cannot be decoded safely.
bool ParseDib(const uint8_t* Dib, size_t Size, const uint8_t* Pixels, size_t PixelsSize, TDibLayout& L) {
    if (Dib == nullptr || Size < sizeof(BITMAPINFOHEADER)) return false;
    BITMAPINFOHEADER h;
    std::memcpy(&h, Dib, sizeof h);
    // The 12-byte core header and unknown sizes are refused; later headers begin with this one.
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > MaxHeaderSize || h.biSize > Size) return false;
    const int64_t w = h.biWidth, rows = h.biHeight < 0 ? -int64_t(h.biHeight) : int64_t(h.biHeight);
    if (w <= 0 || rows <= 0 || w > MaxDibSide || rows > MaxDibSide) return false;
    L.Width = int32_t(w);
    L.Height = int32_t(rows);
    L.TopDown = h.biHeight < 0;
    L.BitCount = h.biBitCount;
    L.Compression = h.biCompression;
    const int32_t b = L.BitCount;
    const bool known = b == 1 || b == 4 || b == 8 || b == 16 || b == 24 || b == 32;
    L.RowLen = ((int64_t(b) * w + 31) / 32) * 4;
    // Where the colour table begins: after the header, and after the three masks that follow a short
    // header of a BI_BITFIELDS DIB (the longer headers hold them).
    uint64_t offset = h.biSize;
    if (L.Compression == BI_BITFIELDS) {
        const uint32_t at = Gdi::DibMasksOffset(h.biSize);
        if (Size < uint64_t(at) + 12) return false;
        for (int i = 0; i < 3; ++i)
            L.Masks[i] = Load32(Dib + at + 4 * i);
        offset += Gdi::DibMasksAfterHeader(h.biSize);
    }
    if (h.biClrUsed > MaxDibColours || (b <= 8 && h.biClrUsed > (uint32_t(1) << b))) return false;
    L.ColourCount = h.biClrUsed != 0 ? h.biClrUsed : (b <= 8 && known ? uint32_t(1) << b : 0);
    const uint64_t tableEnd = offset + uint64_t(L.ColourCount) * sizeof(RGBQUAD);
    if (tableEnd > Size) return false;
    L.Colours = reinterpret_cast<const RGBQUAD*>(Dib + offset);
    const uint64_t need = uint64_t(L.RowLen) * uint64_t(rows);
    if (L.Compression == BI_RGB || L.Compression == BI_BITFIELDS) {
        if (!known) return false;
        if (L.Compression == BI_BITFIELDS) {
            if (b != 16 && b != 32) return false;
            // A DIB without one of its colours is refused; any layout of them is decoded.
            if (Gdi::TColorMasks::Of(L.Masks[0], L.Masks[1], L.Masks[2]).LacksAColour()) return false;
        }
        if (Pixels != nullptr) {
            if (PixelsSize != SIZE_MAX && need > PixelsSize) return false;
            L.Pixels = Pixels;
        } else {
            if (Size != SIZE_MAX && need > Size - tableEnd) return false;
            L.Pixels = Dib + tableEnd;
        }
        return true;
    }
    // A compressed YUV frame: only from the caller's pixels, of the size its layout needs.
    const size_t frame = YUVFrameSize(L.Compression, L.Width, L.Height);
    if (frame == 0 || Pixels == nullptr) return false;
    if (PixelsSize != SIZE_MAX && frame > PixelsSize) return false;
    L.Pixels = Pixels;
    L.YUV = true;
    return true;
}

// The bytes of a packed DIB given as a global block or as a pointer, for the time of one call.
class TDibBytes {
public:
    TDibBytes(const void* Dib, bool IsPointer, size_t DibSize) {
        if (Dib == nullptr) return;
        if (IsPointer) {
            FData = static_cast<const uint8_t*>(Dib);
            FSize = DibSize;
        } else {
            FHandle = const_cast<void*>(Dib);
            FData = static_cast<const uint8_t*>(Windows::GlobalLock(FHandle));
            FSize = FData != nullptr ? Windows::GlobalSize(FHandle) : 0;
        }
    }
    ~TDibBytes() {
        if (FHandle != nullptr && FData != nullptr) Windows::GlobalUnlock(FHandle);
    }
    TDibBytes(const TDibBytes&) = delete;
    TDibBytes& operator=(const TDibBytes&) = delete;
    const uint8_t* Data() const { return FData; }
    size_t Size() const { return FSize; }

private:
    HGLOBAL FHandle = nullptr;
    const uint8_t* FData = nullptr;
    size_t FSize = 0;
};

// A packed DIB from a caller, checked: Valid tells whether Layout describes it.
struct TCheckedDib {
    TCheckedDib(const void* Dib, bool IsPointer, size_t DibSize, const void* Pixels, size_t PixelsSize)
        : Bytes(Dib, IsPointer, DibSize) {
        Valid = ParseDib(Bytes.Data(), Bytes.Size(), static_cast<const uint8_t*>(Pixels), PixelsSize, Layout);
    }
    TDibBytes Bytes;
    TDibLayout Layout;
    bool Valid = false;
};

inline int32_t Grey(const RGBQUAD& c) {
    return _RGBToGray(TRGB{c.rgbBlue, c.rgbGreen, c.rgbRed});
}

// Decodes the checked DIB's rows into a bitmap already allocated at its size.
void DecodeRows(const TDibLayout& L, TPxBaseBitmap* Bitmap) {
    const int32_t w = L.Width, h = L.Height, b = L.BitCount;
    // A 1-bit DIB keeps its bits; when its colour table shows a set bit darker than a clear one (white
    // on index 0), the bits are inverted so that set bits stay white in the pixel store.
    const bool invert = b == 1 && L.ColourCount >= 2 && Grey(L.Colours[0]) > Grey(L.Colours[1]);
    TRGB colours[MaxDibColours];
    for (uint32_t i = 0; i < L.ColourCount; ++i)
        colours[i] = TRGB{L.Colours[i].rgbBlue, L.Colours[i].rgbGreen, L.Colours[i].rgbRed};
    TDibRowFormat f;
    f.BitCount = b;
    f.Colours = colours;
    f.ColourCount = L.ColourCount;
    if (L.Compression == BI_BITFIELDS) std::copy(L.Masks, L.Masks + 3, f.Masks);
    for (int32_t i = 0; i < h; ++i) {
        const uint8_t* s = L.Pixels + size_t(i) * size_t(L.RowLen);
        // DIB row i is the bottom row first, or the top row first in a top-down DIB.
        auto* d = static_cast<uint8_t*>(Bitmap->GetScanLine(L.TopDown ? i : h - 1 - i));
        if (b != 1) {
            _DibRowTo24(f, s, d, w);
            continue;
        }
        const size_t n = size_t((w + 7) / 8);
        if (invert)
            for (size_t k = 0; k < n; ++k)
                d[k] = uint8_t(~s[k]);
        else
            std::memcpy(d, s, n);
    }
}

} // namespace

void _DibRowTo24(const TDibRowFormat& F, const uint8_t* S, uint8_t* D, int32_t W) {
    if (S == nullptr || D == nullptr || W < 1) return;
    auto colour = [&](uint32_t Index, uint8_t* P) {
        const TRGB c = Index < F.ColourCount && F.Colours != nullptr ? F.Colours[Index] : TRGB{};
        P[0] = c.b;
        P[1] = c.g;
        P[2] = c.r;
    };
    const bool masked = F.Masks[0] != 0 || F.Masks[1] != 0 || F.Masks[2] != 0;
    switch (F.BitCount) {
    case 4:
        for (int32_t x = 0; x < W; ++x)
            colour((x & 1) == 0 ? S[x >> 1] >> 4 : S[x >> 1] & 15, D + 3 * size_t(x));
        break;
    case 8:
        for (int32_t x = 0; x < W; ++x)
            colour(S[x], D + 3 * size_t(x));
        break;
    case 16:
    case 32: {
        const Gdi::TColorMasks masks = masked ? Gdi::TColorMasks::Of(F.Masks[0], F.Masks[1], F.Masks[2])
                                              : (F.BitCount == 16 ? Gdi::Masks555 : Gdi::MasksBgrx);
        if (masks == Gdi::MasksBgrx && F.BitCount == 32) {
            for (int32_t x = 0; x < W; ++x)
                std::memcpy(D + 3 * size_t(x), S + 4 * size_t(x), 3);
            break;
        }
        Gdi::DecodeMaskedRow(masks, F.BitCount, S, W, [D](int X, uint32_t Argb) {
            uint8_t* p = D + 3 * size_t(X);
            p[0] = uint8_t(Argb);
            p[1] = uint8_t(Argb >> 8);
            p[2] = uint8_t(Argb >> 16);
        });
        break;
    }
    case 24:
        std::memcpy(D, S, size_t(W) * 3);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------------------------------
// Building packed DIBs

HGLOBAL _CopyBitmaptoDIBEx(TPxBaseBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    if (Bitmap == nullptr) return nullptr;
    const int32_t bw = Bitmap->GetWidth(), bh = Bitmap->GetHeight();
    if (x2 == 0) x2 = bw;
    if (y2 == 0) y2 = bh;
    OrdCor(x1, y1, x2, y2);
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, bw);
    y2 = std::min(y2, bh);
    const int32_t w = x2 - x1, h = y2 - y1;
    if (w <= 0 || h <= 0) return nullptr;
    const TPxPixelFormat f = Bitmap->GetPixelFormat();
    // 1-bit images stay 1-bit; every other format is written as 24-bit colour.
    const int32_t bits = f == px1g ? 1 : 24;
    const int64_t rowLen = _BitmapRowLen(w, bits);
    const size_t palette = bits == 1 ? 2 * sizeof(RGBQUAD) : 0;
    const uint64_t size = sizeof(BITMAPINFOHEADER) + palette + uint64_t(rowLen) * uint64_t(h) + 4;
    if (size > std::numeric_limits<uint32_t>::max()) return nullptr;
    HGLOBAL mem = Windows::GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE | GMEM_ZEROINIT, size_t(size));
    if (mem == nullptr) return nullptr;
    auto* p = static_cast<uint8_t*>(Windows::GlobalLock(mem));
    BITMAPINFOHEADER hdr;
    hdr.biWidth = w;
    hdr.biHeight = h;
    hdr.biBitCount = WORD(bits);
    std::memcpy(p, &hdr, sizeof hdr);
    uint8_t* rows = p + sizeof hdr + palette;
    if (bits == 1) {
        const uint32_t white = 0xFFFFFFFFu;
        std::memcpy(p + sizeof hdr + sizeof(RGBQUAD), &white, 4);
    }
    auto* px = dynamic_cast<TPxBitmap*>(Bitmap);
    const TRGB grey0{};
    for (int32_t i = 0; i < h; ++i) {
        uint8_t* d = rows + size_t(i) * size_t(rowLen);
        const auto* s = static_cast<const uint8_t*>(Bitmap->GetScanLine(y2 - 1 - i));
        switch (f) {
        case px1g:
            Pxutils::Internal::CopyBitRun(d, 0, s, x1, w);
            break;
        case px24RGB:
            std::memcpy(d, s + 3 * size_t(x1), 3 * size_t(w));
            break;
        case px8g:
            for (int32_t x = 0; x < w; ++x)
                std::memset(d + 3 * size_t(x), s[x1 + x], 3);
            break;
        case px16g:
            for (int32_t x = 0; x < w; ++x)
                std::memset(d + 3 * size_t(x), s[2 * size_t(x1 + x) + 1], 3);
            break;
        case px8p:
            for (int32_t x = 0; x < w; ++x) {
                const TRGB c = px != nullptr ? px->GetPalette(s[x1 + x]) : grey0;
                std::memcpy(d + 3 * size_t(x), &c, 3);
            }
            break;
        default:
            break;
        }
    }
    Windows::GlobalUnlock(mem);
    return mem;
}

HGLOBAL _CopyBitmaptoDIB(TBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    if (Bitmap == nullptr) return nullptr;
    TPxBitmap px;
    if (Bitmap->GetPixelFormat() == pf1bit || Bitmap->GetPixelFormat() == pf24bit)
        px.EncapsulateTBitmap(Bitmap, false);
    else
        px.CopyFromTBitmap(Bitmap);
    return _CopyBitmaptoDIBEx(&px, x1, y1, x2, y2);
}

// ---------------------------------------------------------------------------------------------------
// Decoding packed DIBs

int32_t _CopyDIB2BitmapEx(const void* Dib, TPxBaseBitmap* Bitmap, const void* Pixels, bool IsPointer,
                          size_t DibSize, size_t PixelsSize) {
    if (Bitmap == nullptr) return 0;
    const TCheckedDib dib(Dib, IsPointer, DibSize, Pixels, PixelsSize);
    if (!dib.Valid) return 0;
    const TDibLayout& L = dib.Layout;
    Bitmap->Allocate(L.Width, L.Height, L.BitCount == 1 && !L.YUV ? px1g : px24RGB);
    if (Bitmap->GetWidth() != L.Width || Bitmap->GetHeight() != L.Height) return 0;
    if (L.YUV)
        CopyYUVFrame(L.Compression, L.Pixels, Bitmap, L.TopDown ? -L.Height : L.Height);
    else
        DecodeRows(L, Bitmap);
    return L.BitCount;
}

int32_t _CopyDIB2Bitmap(const void* Dib, TBitmap* Bitmap, const void* Pixels, bool IsPointer, size_t DibSize,
                        size_t PixelsSize) {
    if (Bitmap == nullptr) return 0;
    if (Bitmap->GetPixelFormat() != pf1bit && Bitmap->GetPixelFormat() != pf24bit) {
        // Only these two formats can be wrapped; the decoding gives the bitmap its own format.
        if (!TCheckedDib(Dib, IsPointer, DibSize, Pixels, PixelsSize).Valid) return 0;
        Bitmap->SetSize(1, 1);
        Bitmap->SetPixelFormat(pf24bit);
    }
    TPxBitmap px;
    px.EncapsulateTBitmap(Bitmap, false);
    return _CopyDIB2BitmapEx(Dib, &px, Pixels, IsPointer, DibSize, PixelsSize);
}

int32_t _PxCopyDIB2Bitmap2Ex(const void* Dib, TPxDibbitmap* Bitmap, const void* Pixels, bool IsPointer,
                             size_t DibSize, size_t PixelsSize) {
    if (Bitmap == nullptr) return 0;
    const TCheckedDib dib(Dib, IsPointer, DibSize, Pixels, PixelsSize);
    if (!dib.Valid) return 0;
    const TDibLayout& L = dib.Layout;
    Bitmap->AllocateBits(L.Width, L.Height, L.BitCount == 1 && !L.YUV ? 1 : 24);
    if (Bitmap->GetBits() == nullptr) return 0;
    if (L.YUV) {
        CopyYUVFrame(L.Compression, L.Pixels, Bitmap, L.TopDown ? -L.Height : L.Height);
    } else {
        Pxutils::HDRAWDIB h = Pxutils::PxDrawDibOpen();
        Pxutils::PxDrawDibDraw(h, Bitmap->GetHDC(), 0, 0, L.Width, L.Height,
                               reinterpret_cast<const BITMAPINFOHEADER*>(dib.Bytes.Data()), L.Pixels, 0, 0,
                               L.Width, L.Height, 0);
        Pxutils::PxDrawDibClose(h);
    }
    return L.BitCount;
}

// ---------------------------------------------------------------------------------------------------
// Bit runs and framework bitmaps

void _CopyBits(uint8_t* Dest, const uint8_t* Src, int32_t DestBit, int32_t SrcLen, int32_t Count,
               int32_t SrcBit) {
    if (Dest == nullptr || Src == nullptr || Count < 1 || DestBit < 0 || SrcBit < 0 || SrcLen < 1) return;
    // No more bits than SrcLen bytes hold from the byte with SrcBit.
    const int64_t avail = int64_t(SrcLen) * 8 - (SrcBit & 7);
    Pxutils::Internal::CopyBitRun(Dest, DestBit, Src, SrcBit, std::min<int64_t>(Count, avail));
}

void _CopyBitmapRect(TBitmap* Src, TBitmap* Dst, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    if (Src == nullptr || Dst == nullptr || Src == Dst) return;
    const int32_t sw = Src->GetWidth(), sh = Src->GetHeight();
    if (x2 == 0 || x2 > sw) x2 = sw;
    if (y2 == 0 || y2 > sh) y2 = sh;
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    const int32_t w = std::max(0, x2 - x1), h = std::max(0, y2 - y1);
    const TPixelFormat pf = Src->GetPixelFormat();
    Dst->SetSize(1, 1);
    Dst->SetPixelFormat(pf);
    Dst->SetSize(w, h);
    if (w == 0 || h == 0 || Dst->GetWidth() != w || Dst->GetHeight() != h) return;
    for (int32_t y = 0; y < h; ++y) {
        const auto* s = static_cast<const uint8_t*>(Src->ScanLine(y1 + y));
        auto* d = static_cast<uint8_t*>(Dst->ScanLine(y));
        if (pf == pf24bit)
            std::memcpy(d, s + 3 * size_t(x1), 3 * size_t(w));
        else if (pf == pf1bit)
            Pxutils::Internal::CopyBitRun(d, 0, s, x1, w);
    }
}

void PxCopyBitmap(TBitmap* Src, TBitmap* Dst) {
    if (Src == nullptr || Dst == nullptr || Src == Dst) return;
    const TPixelFormat pf = Src->GetPixelFormat();
    Dst->SetSize(1, 1);
    Dst->SetPixelFormat(pf);
    const int32_t w = Src->GetWidth(), h = Src->GetHeight();
    if (w <= 0 || h <= 0) return;
    // The colours of a palette bitmap go with its pixels.
    if (HPALETTE pal = Src->GetPalette()) Dst->SetPalette(pal);
    Dst->SetSize(w, h);
    if (Dst->GetWidth() != w || Dst->GetHeight() != h) return;
    const size_t rowLen = size_t(Pxutils::_PixelFormat2RowLen(w, Src->GetPixelFormat()));
    for (int32_t y = 0; y < h; ++y)
        std::memcpy(Dst->ScanLine(y), Src->ScanLine(y), rowLen);
}

std::unique_ptr<TBitmap> PxCloneBitmap(TBitmap* Src) {
    auto r = std::make_unique<TBitmap>();
    PxCopyBitmap(Src, r.get());
    return r;
}

// ---------------------------------------------------------------------------------------------------
// Polygon copies

namespace {

// The bounding box of the points that are not breaks; false when there are none.
bool PolygonBox(const TPoint* Points, int32_t Count, TRect& Box) {
    bool any = false;
    for (int32_t i = 0; i < Count; ++i) {
        const TPoint& p = Points[i];
        if (p.X == PolygonBreak) continue;
        if (!any) {
            Box = TRect{p.X, p.Y, p.X, p.Y};
            any = true;
        } else {
            Box.Left = std::min(Box.Left, p.X);
            Box.Top = std::min(Box.Top, p.Y);
            Box.Right = std::max(Box.Right, p.X);
            Box.Bottom = std::max(Box.Bottom, p.Y);
        }
    }
    return any;
}

// Runs Copy once per polygon of the list, with the canvas of Dst clipped to that polygon.
template <typename CopyFn>
void ForEachPolygon(TBitmap* Dst, const TPoint* Points, int32_t Count, CopyFn Copy) {
    HDC dc = Dst->GetCanvas()->GetHandle();
    int32_t start = 0;
    for (int32_t i = 0; i <= Count; ++i) {
        if (i < Count && Points[i].X != PolygonBreak) continue;
        const int32_t n = i - start;
        // A polygon of fewer than three points has no area (and must not leave the canvas unclipped).
        if (n >= 3) {
            HRGN rgn = Windows::CreatePolygonRgn(Points + start, n, ALTERNATE);
            if (rgn != nullptr) {
                Windows::SelectClipRgn(dc, rgn);
                Copy();
                Windows::SelectClipRgn(dc, nullptr);
                Windows::DeleteObject(rgn);
            }
        }
        start = i + 1;
    }
}

// Makes Dst at least W x H, keeping its pixels.
void GrowTo(TBitmap* Dst, int32_t W, int32_t H) {
    if (Dst->GetWidth() < W || Dst->GetHeight() < H)
        Dst->SetSize(std::max(Dst->GetWidth(), W), std::max(Dst->GetHeight(), H));
}

} // namespace

void _CopyPolygonToPoint(TBitmap* Src, const TPoint* Points, int32_t Count, const TPoint& Dest,
                         TBitmap* Dst) {
    if (Src == nullptr || Dst == nullptr || Points == nullptr || Count < 3) return;
    TRect box;
    if (!PolygonBox(Points, Count, box)) return;
    const int32_t dx = Dest.X - box.Left, dy = Dest.Y - box.Top;
    std::vector<TPoint> moved(Points, Points + Count);
    for (TPoint& p : moved)
        if (p.X != PolygonBreak) {
            p.X += dx;
            p.Y += dy;
        }
    const int32_t w = box.Right - box.Left + 1, h = box.Bottom - box.Top + 1;
    GrowTo(Dst, Dest.X + w, Dest.Y + h);
    ForEachPolygon(Dst, moved.data(), Count, [&] {
        Dst->GetCanvas()->CopyRect(Types::Bounds(Dest.X, Dest.Y, w, h), Src->GetCanvas(),
                                   Types::Bounds(box.Left, box.Top, w, h));
    });
}

void _CopyPointToPolygon(TBitmap* Src, const TPoint* Points, int32_t Count, const TPoint& Source,
                         TBitmap* Dst) {
    if (Src == nullptr || Dst == nullptr || Points == nullptr || Count < 3) return;
    TRect box;
    if (!PolygonBox(Points, Count, box)) return;
    const int32_t w = box.Right - box.Left + 1, h = box.Bottom - box.Top + 1;
    GrowTo(Dst, box.Right, box.Bottom);
    ForEachPolygon(Dst, Points, Count, [&] {
        Dst->GetCanvas()->CopyRect(Types::Bounds(box.Left, box.Top, w, h), Src->GetCanvas(),
                                   Types::Bounds(Source.X, Source.Y, w, h));
    });
}

void _CopyPolygonBitmap(TBitmap* Dst, TBitmap* Src, int32_t X, int32_t Y, const TPoint* Points,
                        int32_t Count) {
    if (Src == nullptr || Dst == nullptr || Points == nullptr) return;
    ForEachPolygon(Dst, Points, Count, [&] {
        Windows::SetPolyFillMode(Dst->GetCanvas()->GetHandle(), ALTERNATE);
        Dst->GetCanvas()->Draw(X, Y, Src);
    });
}

} // namespace Pximageproc
