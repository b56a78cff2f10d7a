// DIB-section bitmaps, the resamplers' work bitmap, the pixel store's copies to and from DIB sections,
// and the drawing of device-independent bitmaps.
#include "imaging/core/pxutils.h"
#include "imaging/core/pxutils_internal.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

using namespace Pxutils;
using namespace Pxutils::Internal;

// ---------------------------------------------------------------------------------------------------
// TPxDibbitmap

TPxDibbitmap::TPxDibbitmap() {
    FInfo.Header.biSize = sizeof(BITMAPINFOHEADER);
    FInfo.Header.biPlanes = 1;
    // Colour 1 is white, so a set bit of a 1-bit section shows as white. The size and format
    // fields of the header are filled in by AllocateBits for each new section.
    FInfo.Colors[1] = RGBQUAD{255, 255, 255, 0};
}

TPxDibbitmap::~TPxDibbitmap() {
    FreeBits();
}

// Row 0 is the top row of the picture, but the section is stored bottom-up, so it lies last in
// memory: with a height of 4, row 0 starts at 3 x FRowLen and row 3 at 0. Row isn't checked and
// must lie in 0 .. FHeight - 1. The null result covers an empty bitmap only.
void* TPxDibbitmap::GetScanLine(int32_t Row) {
    if (FBits == nullptr) return nullptr;
    return FBits + int64_t(FHeight - 1 - Row) * FRowLen;
}

// FreeBits sets the bit count to 0, so an empty bitmap reports pxnull and CopyFromTDibBitmap turns
// it away.
TPxPixelFormat TPxDibbitmap::GetPixelFormat() const {
    switch (FBitCount) {
    case 1:
        return px1g;
    case 24:
        return px24RGB;
    default:
        return pxnull;
    }
}

// A format other than these two is ignored and the present bitmap stays as it is.
void TPxDibbitmap::Allocate(int32_t Width, int32_t Height, TPxPixelFormat Format) {
    if (Format == px1g)
        AllocateBits(Width, Height, 1);
    else if (Format == px24RGB)
        AllocateBits(Width, Height, 24);
}

void TPxDibbitmap::Assign(TObject* Source) {
    auto* dib = dynamic_cast<TPxDibbitmap*>(Source);
    // The cast gives null for a null source and for an object of another class; both leave this
    // bitmap alone. Self-assignment must stop here, because AllocateBits releases the old pixels
    // before anything is copied.
    if (dib == nullptr || dib == this) return;
    if (dib->FBits == nullptr) {
        FreeBits();
        return;
    }
    AllocateBits(dib->FWidth, dib->FHeight, dib->FBitCount);
    // Equal width and bit count give equal row lengths, so the whole block is copied in one go.
    // FBits is null here if the allocation failed.
    if (FBits != nullptr) std::memcpy(FBits, dib->FBits, size_t(FRowLen) * size_t(FHeight));
}

// Reports failure through the state, not a result. Bad arguments return before FreeBits and keep
// the old bitmap; a failure after it leaves the bitmap empty. The size fields are set last, so
// they describe a section that exists.
void TPxDibbitmap::AllocateBits(int32_t Width, int32_t Height, int32_t BitCount) {
    if (Width <= 0 || Height <= 0 || (BitCount != 1 && BitCount != 24)) return;
    FreeBits();
    int64_t rowLen = _BitmapRowLen(Width, BitCount);
    // The system's DIB sections are limited to what a 32-bit size can describe.
    if (rowLen * Height > std::numeric_limits<int32_t>::max()) return;
    FDC = Windows::CreateCompatibleDC(nullptr);
    if (FDC == nullptr) return;
    FInfo.Header.biWidth = Width;
    // A positive height asks the system for a bottom-up section, and GetScanLine depends on that
    // order.
    FInfo.Header.biHeight = Height;
    FInfo.Header.biBitCount = WORD(BitCount);
    FInfo.Header.biCompression = BI_RGB;
    FInfo.Header.biSizeImage = DWORD(rowLen * Height);
    void* bits = nullptr;
    FDIB = Windows::CreateDIBSection(FDC, reinterpret_cast<const BITMAPINFO*>(&FInfo), DIB_RGB_COLORS, &bits,
                                     nullptr, 0);
    if (FDIB == nullptr || bits == nullptr) {
        // Releases the DC made above, and the section too if only its bits are missing. FOldBitmap
        // is still null, so nothing is selected back.
        FreeBits();
        return;
    }
    // The DC's original bitmap has to be kept, since FreeBits must put it back before the section
    // can be deleted.
    FOldBitmap = Windows::SelectObject(FDC, FDIB);
    FBits = static_cast<uint8_t*>(bits);
    FWidth = Width;
    FHeight = Height;
    FBitCount = BitCount;
    FRowLen = int32_t(rowLen);
}

// The order matters: GDI doesn't delete a bitmap that is still selected into a DC, so the old one
// goes back first, then the section is deleted, then the DC. Each handle is tested, so this also
// works on an empty or half-built bitmap and may be called twice.
void TPxDibbitmap::FreeBits() {
    if (FDC != nullptr && FOldBitmap != nullptr) Windows::SelectObject(FDC, FOldBitmap);
    if (FDIB != nullptr) Windows::DeleteObject(FDIB);
    if (FDC != nullptr) Windows::DeleteDC(FDC);
    FDC = nullptr;
    FDIB = nullptr;
    FOldBitmap = nullptr;
    FBits = nullptr;
    FWidth = FHeight = FBitCount = FRowLen = 0;
}

void TPxDibbitmap::CopyToTBitmap(TBitmap* Bitmap) {
    if (Bitmap == nullptr) return;
    // Shrinking to one pixel first means that the format change has no large old picture to
    // convert.
    Bitmap->SetSize(1, 1);
    Bitmap->SetPixelFormat(FBitCount == 1 ? pf1bit : pf24bit);
    Bitmap->SetSize(FWidth, FHeight);
    // An empty DIB ends here, with the target already set to 0 x 0. The size test also stops the
    // copy if the target didn't take the requested size.
    if (FBits == nullptr || Bitmap->GetWidth() != FWidth || Bitmap->GetHeight() != FHeight) return;
    // Each copy takes the full row length including padding, so the target's rows must be at least
    // FRowLen bytes long.
    for (int32_t y = 0; y < FHeight; ++y)
        std::memcpy(Bitmap->ScanLine(y), GetScanLine(y), size_t(FRowLen));
}

// ---------------------------------------------------------------------------------------------------
// TPxWorkBitmap

TPxWorkBitmap::TPxWorkBitmap(int32_t Width, int32_t Height, int32_t BitsPerPixel) {
    if (Width > 0 && Height > 0) AllocateBits(Width, Height, BitsPerPixel);
}

void TPxWorkBitmap::AllocateBits(int32_t Width, int32_t Height, int32_t BitsPerPixel) {
    // With an unchanged layout the buffer is reused along with its old contents. A fresh buffer
    // isn't cleared either, so callers can't count on zeros in both cases.
    if (Width == FWidth && Height == FHeight && BitsPerPixel == FBitsPerPixel) return;
    // The old buffer goes before the new one is requested, so both never have to fit in memory
    // together. If the allocation throws, the bitmap is left empty.
    FreeBits();
    int64_t rowLen = _BitmapRowLen(Width, BitsPerPixel);
    if (Width <= 0 || Height <= 0 || rowLen <= 0) return;
    if (rowLen > std::numeric_limits<int32_t>::max() ||
        uint64_t(rowLen) * uint64_t(Height) > std::numeric_limits<size_t>::max() / 2)
        throw EOutOfMemory("Out of memory");
    uint8_t* p = new (std::nothrow) uint8_t[size_t(rowLen) * size_t(Height)];
    if (p == nullptr) throw EOutOfMemory("Out of memory");
    FData.reset(p);
    FWidth = Width;
    FHeight = Height;
    FBitsPerPixel = BitsPerPixel;
    FRowLen = int32_t(rowLen);
}

void TPxWorkBitmap::FreeBits() {
    FData.reset();
    FWidth = FHeight = FBitsPerPixel = FRowLen = 0;
}

// The leftmost pixel is the top bit of its byte: X = 10 gives byte 1 and mask 0x80 >> 2 = 0x20.
// Neither coordinate is checked.
void TPxWorkBitmap::SetBit(int32_t Y, int32_t X, bool Value) {
    uint8_t* p = GetScanline(Y) + (X >> 3);
    uint8_t m = uint8_t(0x80 >> (X & 7));
    *p = Value ? uint8_t(*p | m) : uint8_t(*p & ~m);
}

// ---------------------------------------------------------------------------------------------------
// The pixel store and DIB sections

void TPxBitmap::CopyFromTDibBitmap(TPxDibbitmap* Dib) {
    if (Dib == nullptr) return;
    TPxPixelFormat format = Dib->GetPixelFormat();
    if (format != px1g && format != px24RGB) return;
    // In the framework-bitmap location Allocate gives the framework bitmap the DIB's size and format.
    Allocate(Dib->GetWidth(), Dib->GetHeight(), format);
    if (FRowLen == 0) return;
    // The two rasters may pad their rows differently, so no more is copied than the shorter row
    // holds.
    const size_t n = size_t(std::min(FRowLen, Dib->GetRowLen()));
    for (int32_t y = 0; y < FHeight; ++y)
        std::memcpy(RowAddress(y), Dib->GetScanLine(y), n);
    FFull = false;
}

namespace {

// Copies a W x H block between rows of equal bit count (1 or 24), clipping it to both rasters: the
// source block starts at (XS, YS) of a raster SW x SH, the target block at (XD, YD) of TW x TH.
template <typename SrcRow, typename DstRow>
void CopyDibBlock(int32_t Bits, int64_t XS, int64_t YS, int64_t SW, int64_t SH, int64_t XD, int64_t YD,
                  int64_t TW, int64_t TH, int64_t W, int64_t H, SrcRow Src, DstRow Dst) {
    // ClipBlock changes the coordinates and the size in place. A 10-pixel-wide source merged at XD
    // = -3 comes back with XS = 3, XD = 0 and W = 7.
    if (!ClipBlock(XS, YS, SW, SH, XD, YD, TW, TH, W, H)) return;
    for (int64_t i = 0; i < H; ++i) {
        const uint8_t* s = Src(int32_t(YS + i));
        uint8_t* d = Dst(int32_t(YD + i));
        // A 1-bit block may start in the middle of a byte, at different bits on each side, so it
        // needs a bit copy. The other branch takes three bytes per pixel for granted: XD = 5
        // starts at byte 15.
        if (Bits == 1)
            CopyBitRun(d, XD, s, XS, W);
        else
            std::memcpy(d + 3 * XD, s + 3 * XS, size_t(W) * 3);
    }
}

} // namespace

// Places the whole DIB with its top left corner at (X, Y), which may be negative or beyond the
// edge. Nothing is converted: a differing bit count leaves the store unchanged.
void TPxBitmap::MergeFromTDibBitmap(TPxDibbitmap* Dib, int32_t X, int32_t Y) {
    if (Dib == nullptr || Dib->GetBits() == nullptr || Dib->GetBitCount() != FBitCount || FRowLen == 0)
        return;
    CopyDibBlock(
        FBitCount, 0, 0, Dib->GetWidth(), Dib->GetHeight(), X, Y, FWidth, FHeight, Dib->GetWidth(),
        Dib->GetHeight(), [&](int32_t r) { return static_cast<const uint8_t*>(Dib->GetScanLine(r)); },
        [&](int32_t r) { return RowAddress(r); });
    FFull = false;
}

// The block lands at the top left of the DIB, which keeps its size; pixels the clipped block
// doesn't cover keep their values.
void TPxBitmap::CopyToTDibBitmap(TPxDibbitmap* Dib, int32_t XSrc, int32_t YSrc, int32_t Width,
                                 int32_t Height) {
    if (Dib == nullptr || Dib->GetBits() == nullptr || Dib->GetBitCount() != FBitCount || FRowLen == 0)
        return;
    CopyDibBlock(
        FBitCount, XSrc, YSrc, FWidth, FHeight, 0, 0, Dib->GetWidth(), Dib->GetHeight(), Width, Height,
        [&](int32_t r) { return static_cast<const uint8_t*>(RowAddress(r)); },
        [&](int32_t r) { return static_cast<uint8_t*>(Dib->GetScanLine(r)); });
}

// ---------------------------------------------------------------------------------------------------
// Drawing DIBs

namespace Pxutils {

// Carries no state. A handle is just a non-null pointer, which is what PxDrawDibDraw tests for;
// each one opened must be closed to free it.
struct TPxDrawDib {};

HDRAWDIB PxDrawDibOpen() {
    return new TPxDrawDib;
}

void PxDrawDibClose(HDRAWDIB Handle) {
    delete Handle;
}

// The colour table is read from right behind Header, so for a palette format Header must be the
// start of a complete BITMAPINFO. The last parameter is ignored. False means a null argument or
// that no scan lines were copied.
bool PxDrawDibDraw(HDRAWDIB Handle, HDC DC, int32_t XDst, int32_t YDst, int32_t DXDst, int32_t DYDst,
                   const BITMAPINFOHEADER* Header, const void* Bits, int32_t XSrc, int32_t YSrc,
                   int32_t DXSrc, int32_t DYSrc, uint32_t) {
    if (Handle == nullptr || Header == nullptr || Bits == nullptr) return false;
    // Shrinking averages colours, as the platform's own DIB drawing does.
    int old = Windows::SetStretchBltMode(DC, HALFTONE);
    int n = Windows::StretchDIBits(DC, XDst, YDst, DXDst, DYDst, XSrc, YSrc, DXSrc, DYSrc, Bits,
                                   reinterpret_cast<const BITMAPINFO*>(Header), DIB_RGB_COLORS, SRCCOPY);
    // Puts the caller's stretch mode back; 0 means that setting it had failed, so there is no old
    // mode to restore.
    if (old != 0) Windows::SetStretchBltMode(DC, old);
    return n != 0;
}

uint32_t PxDrawDibRealize(HDRAWDIB, HDC, bool) {
    return 0;
}

void DrawDib(HDC DC, int32_t XDst, int32_t YDst, int32_t DXDst, int32_t DYDst, const BITMAPINFOHEADER* Header,
             const void* Bits, int32_t XSrc, int32_t YSrc, int32_t DXSrc, int32_t DYSrc) {
    Windows::SetStretchBltMode(DC, HALFTONE);
    Windows::StretchDIBits(DC, XDst, YDst, DXDst, DYDst, XSrc, YSrc, DXSrc, DYSrc, Bits,
                           reinterpret_cast<const BITMAPINFO*>(Header), DIB_RGB_COLORS, SRCCOPY);
}

// A given handle is used as it is, and a 24-bit picture without one gets a temporary handle; both
// routes draw with HALFTONE. Other depths without a handle are drawn in whatever stretch mode the
// DC has.
void DrawDibDrawEmu(HDRAWDIB Handle, HDC DC, int32_t XDst, int32_t YDst, int32_t DXDst, int32_t DYDst,
                    const BITMAPINFOHEADER* Header, const void* Bits, int32_t XSrc, int32_t YSrc,
                    int32_t DXSrc, int32_t DYSrc, uint32_t Flags) {
    if (Header == nullptr) return;
    if (Handle != nullptr) {
        PxDrawDibDraw(Handle, DC, XDst, YDst, DXDst, DYDst, Header, Bits, XSrc, YSrc, DXSrc, DYSrc, Flags);
    } else if (Header->biBitCount == 24) {
        HDRAWDIB h = PxDrawDibOpen();
        PxDrawDibDraw(h, DC, XDst, YDst, DXDst, DYDst, Header, Bits, XSrc, YSrc, DXSrc, DYSrc, Flags);
        PxDrawDibClose(h);
    } else {
        Windows::StretchDIBits(DC, XDst, YDst, DXDst, DYDst, XSrc, YSrc, DXSrc, DYSrc, Bits,
                               reinterpret_cast<const BITMAPINFO*>(Header), DIB_RGB_COLORS, SRCCOPY);
    }
}

} // namespace Pxutils
