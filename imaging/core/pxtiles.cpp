// The tiled large-picture bitmap and the row copies between bottom-up row buffers and bitmaps.
#include "imaging/core/pxtiles.h"

#include "imaging/core/pximageproc_dib.h"
#include "imaging/core/pximageproc_resample.h"

#include <algorithm>
#include <cstring>

using namespace Pxutils;
using namespace Pximageproc;
using Windows::StretchDIBits;

namespace {

// Copies one row between a buffer row and a bitmap row of the depths given (BufferBits, BitmapBits);
// Direction 0 buffer -> bitmap, 1 bitmap -> buffer. The lengths bound the bit copies' reads.
void CopyRow(uint8_t* Buf, int64_t BufLen, int32_t BufferBits, uint8_t* Bmp, int64_t BmpLen,
             int32_t BitmapBits, int32_t BufferX, int32_t BitmapX, int32_t Width, int32_t Direction) {
    // The length passed is what remains of the source row after the whole bytes skipped: a
    // 128-byte row read from pixel 20 has 128 - 2 = 126 bytes left.
    if (BitmapBits == 1 && BufferBits == 1) {
        if (Direction == 0)
            _CopyBits(Bmp, Buf, BitmapX, int32_t(BufLen - BufferX / 8), Width, BufferX);
        else
            _CopyBits(Buf, Bmp, BufferX, int32_t(BmpLen - BitmapX / 8), Width, BitmapX);
    } else if (BitmapBits == 1 && BufferBits == 24) {
        // A 1-bit bitmap can be widened into a 24-bit buffer, but not the reverse. Depth pairs
        // without a branch here copy nothing and report nothing.
        if (Direction != 1) return;
        uint8_t* d = Buf + 3 * int64_t(BufferX);
        for (int32_t i = 0; i < Width; ++i) {
            const int32_t b = BitmapX + i;
            // A set bit becomes white and a clear one black; the bitmap's palette is not
            // consulted.
            std::memset(d + 3 * int64_t(i), (Bmp[b >> 3] & pxbitmask1[b & 7]) != 0 ? 255 : 0, 3);
        }
    } else if (BitmapBits == BufferBits && (BitmapBits == 8 || BitmapBits == 24)) {
        const int64_t k = BitmapBits / 8;
        uint8_t* b = Buf + k * BufferX;
        uint8_t* m = Bmp + k * BitmapX;
        if (Direction == 0)
            std::memcpy(m, b, size_t(k * Width));
        else
            std::memcpy(b, m, size_t(k * Width));
    }
}

// The rectangle walk of both copy routines; Row(r) gives the address of bitmap row r.
template <typename FRow>
void MapXCopy(uint8_t* Buffer, int32_t BufferRowLength, int32_t BufferBits, int32_t BitmapBits,
              int64_t BitmapRowLen, int32_t BitmapWidth, int32_t BitmapHeight, int32_t BufferX,
              int32_t BufferY, int32_t BitmapX, int32_t BitmapY, int32_t Width, int32_t Height,
              int32_t Direction, FRow&& Row) {
    // The rectangle must lie wholly inside the bitmap, since nothing is clipped here; the sums are
    // 64-bit so that a huge Width cannot wrap past the test. The buffer's extent is not known, so
    // the caller answers for BufferY and for the row being long enough.
    if (Buffer == nullptr || Width < 1 || Height < 1 || BufferX < 0 || BitmapX < 0 || BitmapY < 0 ||
        int64_t(BitmapX) + Width > BitmapWidth || int64_t(BitmapY) + Height > BitmapHeight)
        return;
    // A negative row length makes the walk go upwards in memory; CopyRow needs the size without
    // its sign.
    const int64_t bufLen = BufferRowLength < 0 ? -int64_t(BufferRowLength) : BufferRowLength;
    for (int32_t i = 0; i < Height; ++i) {
        uint8_t* buf = Buffer + (int64_t(BufferY) + i) * BufferRowLength;
        // Buffer row 0 pairs with the lowest bitmap row of the rectangle: with BitmapY = 10 and
        // Height = 3 the bitmap rows come in the order 12, 11, 10.
        uint8_t* bmp = static_cast<uint8_t*>(Row(BitmapY + Height - 1 - i));
        CopyRow(buf, bufLen, BufferBits, bmp, BitmapRowLen, BitmapBits, BufferX, BitmapX, Width, Direction);
    }
}

// Any other depth falls to pf24bit, so GetBitmap checks the depth before it calls this.
TPixelFormat BitsToFormat(int32_t Bits) {
    return Bits == 1 ? pf1bit : Bits == 8 ? pf8bit : pf24bit;
}

} // namespace

namespace Pxtiles {

void PxBitmapMapXCopy(uint8_t* Buffer, int32_t BufferRowLength, int32_t BufferBits, TBitmap* Bitmap,
                      int32_t BufferX, int32_t BufferY, int32_t BitmapX, int32_t BitmapY, int32_t Width,
                      int32_t Height, int32_t Direction) {
    if (Bitmap == nullptr) return;
    const int32_t bits = _Pixelformat2BitCount(Bitmap->GetPixelFormat());
    // Both entry points accept only the depths CopyRow knows; they differ only in where the row
    // address and row length come from.
    if (bits != 1 && bits != 8 && bits != 24) return;
    MapXCopy(Buffer, BufferRowLength, BufferBits, bits, _BitmapRowLen(Bitmap->GetWidth(), bits),
             Bitmap->GetWidth(), Bitmap->GetHeight(), BufferX, BufferY, BitmapX, BitmapY, Width, Height,
             Direction, [&](int32_t r) { return Bitmap->ScanLine(r); });
}

void PxBitmapMapXCopyEx(uint8_t* Buffer, int32_t BufferRowLength, int32_t BufferBits, TPxBaseBitmap* Bitmap,
                        int32_t BufferX, int32_t BufferY, int32_t BitmapX, int32_t BitmapY, int32_t Width,
                        int32_t Height, int32_t Direction) {
    if (Bitmap == nullptr) return;
    const int32_t bits = PxFormatBitCount(Bitmap->GetPixelFormat());
    if (bits != 1 && bits != 8 && bits != 24) return;
    // Rows are fetched one at a time and each is finished before the next is requested, so a
    // bitmap that keeps a single row mapped works too.
    MapXCopy(Buffer, BufferRowLength, BufferBits, bits, Bitmap->GetRowLen(), Bitmap->GetWidth(),
             Bitmap->GetHeight(), BufferX, BufferY, BitmapX, BitmapY, Width, Height, Direction,
             [&](int32_t r) { return Bitmap->GetScanLine(r); });
}

} // namespace Pxtiles

using namespace Pxtiles;

TPxVirtualBitmap::TPxVirtualBitmap() {
    // 40 is the size of a BITMAPINFOHEADER. The fields set here stay fixed, while DrawPart fills
    // in width, height and depth before each drawing call.
    FDrawHeader.Header.biSize = 40;
    FDrawHeader.Header.biPlanes = 1;
    FDrawHeader.Header.biCompression = BI_RGB;
    // A set bit in a 1-bit tile is drawn white, which agrees with the widening in CopyRow.
    FDrawHeader.Colors[1] = RGBQUAD{255, 255, 255, 0};
}

TPxVirtualBitmap::~TPxVirtualBitmap() {
    FreeBits();
}

void TPxVirtualBitmap::SetTileGeometry(int32_t BitCount) {
    // The tile sizes come to 64 KB for 1 bit (128 x 512) and 8 bit (256 x 256), and 768 KB for 24
    // bit (1536 x 512). Each is a multiple of 64 KB, the usual Windows granularity for file view
    // offsets, so every tile start is one as well. Keep that when changing the geometry.
    FTileWidth = BitCount == 1 ? 1024 : BitCount == 8 ? 256 : 512;
    FTileHeight = BitCount == 8 ? 256 : 512;
    FTileRowLen = int32_t(_BitmapRowLen(FTileWidth, BitCount == 1 || BitCount == 8 ? BitCount : 24));
}

// Old storage goes first, so the previous pixels are lost even when the new allocation fails. The
// requested size stays recorded then, but the tile counts are 0, which makes CurrentTile and
// ForEachPart do nothing.
bool TPxVirtualBitmap::AllocateBits(int32_t Width, int32_t Height, int32_t BitCount) {
    FreeBits();
    FWidth = Width;
    FHeight = Height;
    FBitCount = BitCount;
    SetTileGeometry(BitCount);
    FTilesAcross = FTilesDown = 0;
    if (Width < 1 || Height < 1 || (BitCount != 1 && BitCount != 8 && BitCount != 24)) return false;
    // Rounds up to whole tiles: 1024 pixels at 1 bit need one tile, 1025 need two.
    FTilesAcross = (Width - 1) / FTileWidth + 1;
    FTilesDown = (Height - 1) / FTileHeight + 1;
    // Computed in 64 bits: 40000 x 40000 at 24 bit takes 79 x 79 tiles, about 4.9 billion bytes,
    // more than 32 bits hold. The file call takes the two halves separately.
    const uint64_t size = uint64_t(FTilesAcross) * uint64_t(FTileRowLen) * uint64_t(FTilesDown) * FTileHeight;
    if (FFile.AllocateFile("", uint32_t(size), uint32_t(size >> 32))) return true;
    FTilesAcross = FTilesDown = 0;
    return false;
}

// Unmaps the views and destroys the lent bitmap without writing it back; ReleaseBitmap does the
// copying before it calls this.
void TPxVirtualBitmap::FreeLent(size_t Index) {
    for (void* v : FLent[Index].Views)
        FFile.UnMap(v);
    FLent.erase(FLent.begin() + std::ptrdiff_t(Index));
}

// Views are unmapped before the file behind them goes. Bitmaps still lent are destroyed with their
// changes, so pointers from GetBitmap do not survive a reallocation.
void TPxVirtualBitmap::FreeBits() {
    while (!FLent.empty())
        FreeLent(FLent.size() - 1);
    UnmapCurrent();
    FFile.DeAllocate();
}

// Width, height and depth may be set in any order: storage is allocated once all three are
// non-zero. A later change allocates anew and does not carry the pixels over.
void TPxVirtualBitmap::SetWidth(int32_t Value) {
    if (Value == FWidth) return;
    FWidth = Value;
    if (FWidth != 0 && FHeight != 0 && FBitCount != 0) AllocateBits(FWidth, FHeight, FBitCount);
}

void TPxVirtualBitmap::SetHeight(int32_t Value) {
    if (Value == FHeight) return;
    FHeight = Value;
    if (FWidth != 0 && FHeight != 0 && FBitCount != 0) AllocateBits(FWidth, FHeight, FBitCount);
}

void TPxVirtualBitmap::SetBitCount(int32_t Value) {
    if (Value == FBitCount) return;
    FBitCount = Value;
    if (FWidth != 0 && FHeight != 0 && FBitCount != 0) AllocateBits(FWidth, FHeight, FBitCount);
}

// Makes a new view at each call, which the caller must unmap; only CurrentTile keeps one between
// calls. Null means no storage, a tile outside the grid or a failed mapping.
uint8_t* TPxVirtualBitmap::MapTile(int32_t TileX, int32_t TileY) {
    if (!FFile.IsAllocated() || TileX < 0 || TileY < 0 || TileX >= FTilesAcross || TileY >= FTilesDown)
        return nullptr;
    const uint64_t tileSize = uint64_t(FTileRowLen) * uint64_t(FTileHeight);
    // Tiles lie in the file row by row: with 5 across, tile (2, 1) is number 7.
    const uint64_t number = uint64_t(TileY) * uint64_t(FTilesAcross) + uint64_t(TileX);
    return static_cast<uint8_t*>(FFile.Map64(number * tileSize, tileSize));
}

void TPxVirtualBitmap::UnmapCurrent() {
    if (FCurrentView != nullptr) FFile.UnMap(FCurrentView);
    FCurrentView = nullptr;
    FCurrentX = FCurrentY = 65535;
}

// The row of pixel (X, Y) in the tile that holds it, mapped as the current tile when it is another one.
uint8_t* TPxVirtualBitmap::CurrentTile(int32_t X, int32_t Y) {
    if (X < 0 || Y < 0 || X >= FWidth || Y >= FHeight || FTilesAcross == 0) return nullptr;
    const int32_t tx = X / FTileWidth, ty = Y / FTileHeight;
    // Neighbouring pixels mostly share a tile, so the view is kept until a pixel of another tile
    // is asked for. The returned row address is valid only until then.
    if (FCurrentView == nullptr || tx != FCurrentX || ty != FCurrentY) {
        UnmapCurrent();
        FCurrentView = MapTile(tx, ty);
        if (FCurrentView == nullptr) return nullptr;
        // Counts the mappings made for single pixel access; those of the rectangle routines are
        // not included.
        ++FTileMaps;
        FCurrentX = tx;
        FCurrentY = ty;
    }
    return FCurrentView + int64_t(Y % FTileHeight) * FTileRowLen;
}

// Pixel receives one byte of 0 or 1 for a 1-bit picture, one byte for 8 bit and three for 24 bit,
// and must have room for it. False means a point outside the picture, no tile or a null Pixel.
bool TPxVirtualBitmap::GetPixel(int32_t X, int32_t Y, void* Pixel) {
    uint8_t* row = CurrentTile(X, Y);
    if (row == nullptr || Pixel == nullptr) return false;
    const int32_t c = X % FTileWidth;
    if (FBitCount == 1)
        *static_cast<uint8_t*>(Pixel) = (row[c >> 3] & pxbitmask1[c & 7]) != 0 ? 1 : 0;
    else
        std::memcpy(Pixel, row + int64_t(c) * (FBitCount / 8), size_t(FBitCount / 8));
    return true;
}

bool TPxVirtualBitmap::SetPixel(int32_t X, int32_t Y, const void* Pixel) {
    uint8_t* row = CurrentTile(X, Y);
    if (row == nullptr || Pixel == nullptr) return false;
    const int32_t c = X % FTileWidth;
    if (FBitCount == 1) {
        // Any non-zero byte sets the bit; the other seven pixels in the byte keep their values.
        if (*static_cast<const uint8_t*>(Pixel) != 0)
            row[c >> 3] |= pxbitmask1[c & 7];
        else
            row[c >> 3] &= uint8_t(~pxbitmask1[c & 7]);
    } else {
        std::memcpy(row + int64_t(c) * (FBitCount / 8), Pixel, size_t(FBitCount / 8));
    }
    return true;
}

// Hands Step every part of the rectangle (clipped to the picture) that lies inside one tile: left to
// right, then tile row by tile row. Step returns false to stop the walk.
template <typename F>
void TPxVirtualBitmap::ForEachPart(int32_t X, int32_t Y, int32_t Width, int32_t Height, F&& Step) {
    const int32_t x0 = std::max(X, 0), y0 = std::max(Y, 0);
    // The right and lower ends are summed in 64 bits before clipping, so a large Width cannot
    // overflow.
    const int32_t x1 = int32_t(std::min<int64_t>(int64_t(X) + Width, FWidth));
    const int32_t y1 = int32_t(std::min<int64_t>(int64_t(Y) + Height, FHeight));
    if (FTilesAcross == 0 || x0 >= x1 || y0 >= y1) return;
    for (int32_t y = y0; y < y1;) {
        const int32_t ph = std::min(FTileHeight - y % FTileHeight, y1 - y);
        for (int32_t x = x0; x < x1;) {
            // A part ends at the tile's edge or the rectangle's, whichever comes first. With
            // 512-pixel tiles, columns 500 to 1099 split into widths of 12, 512 and 76.
            const int32_t pw = std::min(FTileWidth - x % FTileWidth, x1 - x);
            if (!Step(TTilePart{x, y, pw, ph, x / FTileWidth, y / FTileHeight})) return;
            x += pw;
        }
        y += ph;
    }
}

// Lends a copy of the rectangle that the caller may edit and must hand to ReleaseBitmap to store
// the changes. Its tiles stay mapped until then. The rectangle may reach beyond the picture; only
// the part inside is copied in either direction.
TBitmap* TPxVirtualBitmap::GetBitmap(int32_t X, int32_t Y, int32_t Width, int32_t Height) {
    if (!FFile.IsAllocated() || Width < 1 || Height < 1 ||
        (FBitCount != 1 && FBitCount != 8 && FBitCount != 24))
        return nullptr;
    TLent lent{X, Y, Width, Height, std::make_unique<TBitmap>(), {}};
    lent.Bitmap->SetPixelFormat(BitsToFormat(FBitCount));
    lent.Bitmap->SetSize(Width, Height);
    bool ok = true;
    ForEachPart(X, Y, Width, Height, [&](const TTilePart& p) {
        uint8_t* tile = MapTile(p.TileX, p.TileY);
        // The assignment both records the failure and returns false, which stops the walk.
        if (tile == nullptr) return ok = false;
        lent.Views.push_back(tile);
        // The part's rows are top-down in the tile: its last row is the first of the bottom-up buffer.
        uint8_t* last = tile + int64_t(p.Y % FTileHeight + p.Height - 1) * FTileRowLen;
        // The negative row length walks the tile upwards from the part's last row, and MapXCopy
        // fills the bitmap from the bottom, so the two reversals cancel and the picture stays
        // upright.
        PxBitmapMapXCopy(last, -FTileRowLen, FBitCount, lent.Bitmap.get(), p.X % FTileWidth, 0, p.X - X,
                         p.Y - Y, p.Width, p.Height, 0);
        return true;
    });
    if (!ok) {
        // The views mapped so far are not yet in FLent, so they must be unmapped here; the bitmap
        // goes with lent.
        for (void* v : lent.Views)
            FFile.UnMap(v);
        return nullptr;
    }
    // The move transfers ownership but leaves the TBitmap where it is, so the pointer returned
    // stays valid while FLent grows or shrinks around it.
    FLent.push_back(std::move(lent));
    return FLent.back().Bitmap.get();
}

void TPxVirtualBitmap::ReleaseBitmap(TBitmap* Bitmap) {
    auto it =
        std::find_if(FLent.begin(), FLent.end(), [&](const TLent& l) { return l.Bitmap.get() == Bitmap; });
    // A null or unknown pointer is ignored, which also covers a bitmap already released.
    if (Bitmap == nullptr || it == FLent.end()) return;
    // The walk over the stored rectangle yields the parts in the order in which GetBitmap pushed
    // their views, so a running index finds each part's tile. The two walks must stay alike.
    size_t k = 0;
    ForEachPart(it->X, it->Y, it->Width, it->Height, [&](const TTilePart& p) {
        if (k >= it->Views.size()) return false;
        uint8_t* tile = static_cast<uint8_t*>(it->Views[k++]);
        uint8_t* last = tile + int64_t(p.Y % FTileHeight + p.Height - 1) * FTileRowLen;
        // The whole rectangle is written back, changed or not; where two lent bitmaps overlap, the
        // one released last wins.
        PxBitmapMapXCopy(last, -FTileRowLen, FBitCount, Bitmap, p.X % FTileWidth, 0, p.X - it->X, p.Y - it->Y,
                         p.Width, p.Height, 1);
        return true;
    });
    // Destroys the bitmap, so the caller's pointer is dead from here on.
    FreeLent(size_t(it - FLent.begin()));
}

void TPxVirtualBitmap::CopyFromPxBitmap(TPxBaseBitmap* Bitmap, int32_t X, int32_t Y, int32_t Width,
                                        int32_t Height) {
    if (Bitmap == nullptr) return;
    // The source starts at its own (0, 0), so the rectangle can be no larger than the bitmap.
    Width = std::min(Width, Bitmap->GetWidth());
    Height = std::min(Height, Bitmap->GetHeight());
    ForEachPart(X, Y, Width, Height, [&](const TTilePart& p) {
        uint8_t* tile = MapTile(p.TileX, p.TileY);
        if (tile == nullptr) return false;
        uint8_t* last = tile + int64_t(p.Y % FTileHeight + p.Height - 1) * FTileRowLen;
        // Subtracting X and Y keeps the source aligned when the target is clipped: with X = -10
        // the first column stored is source column 10. The depths must match, except that a 1-bit
        // source may fill a 24-bit picture.
        PxBitmapMapXCopyEx(last, -FTileRowLen, FBitCount, Bitmap, p.X % FTileWidth, 0, p.X - X, p.Y - Y,
                           p.Width, p.Height, 1);
        FFile.UnMap(tile);
        return true;
    });
}

// Pixels are visited tile by tile, not in picture rows, so Proc must not depend on scan order. It
// gets picture coordinates and may change the pixel in place.
void TPxVirtualBitmap::ApplyFunction(int32_t X, int32_t Y, int32_t Width, int32_t Height,
                                     TPxVirtualBitmapProc Proc, void* UserData) {
    if (Proc == nullptr) return;
    const int32_t bytes = FBitCount / 8;
    ForEachPart(X, Y, Width, Height, [&](const TTilePart& p) {
        uint8_t* tile = MapTile(p.TileX, p.TileY);
        if (tile == nullptr) return false;
        const int32_t cx = p.X % FTileWidth;
        for (int32_t j = 0; j < p.Height; ++j) {
            uint8_t* row = tile + int64_t(p.Y % FTileHeight + j) * FTileRowLen;
            for (int32_t i = 0; i < p.Width; ++i) {
                const int32_t c = cx + i;
                if (FBitCount == 1) {
                    // A single bit has no address, so Proc works on a byte of 0 or 1 that is
                    // packed back afterwards; any non-zero value sets the bit.
                    uint8_t v = (row[c >> 3] & pxbitmask1[c & 7]) != 0 ? 1 : 0;
                    Proc(p.X + i, p.Y + j, &v, UserData);
                    if (v != 0)
                        row[c >> 3] |= pxbitmask1[c & 7];
                    else
                        row[c >> 3] &= uint8_t(~pxbitmask1[c & 7]);
                } else {
                    // Here Proc gets the address inside the mapped tile, and what it writes there
                    // is the stored pixel.
                    Proc(p.X + i, p.Y + j, row + int64_t(c) * bytes, UserData);
                }
            }
        }
        FFile.UnMap(tile);
        return true;
    });
}

// Draws one tile part into the destination rectangle. The part is handed to the drawing call as a
// top-down DIB of the tile's width and the part's height starting at the part's first row; a 1-bit part
// to be reduced is first turned bottom-up and reduced into a 24-bit buffer of the destination size.
void TPxVirtualBitmap::DrawPart(HDC DC, const TTilePart& P, const uint8_t* Tile, int32_t XD, int32_t YD,
                                int32_t WD, int32_t HD, bool Reduce) {
    const uint8_t* first = Tile + int64_t(P.Y % FTileHeight) * FTileRowLen;
    const int32_t sx = P.X % FTileWidth;
    BITMAPINFOHEADER& h = FDrawHeader.Header;
    if (!Reduce) {
        h.biWidth = FTileWidth;
        // A negative height tells Windows that the rows run from the top down, as they do in the
        // tile.
        h.biHeight = -P.Height;
        h.biBitCount = uint16_t(FBitCount);
        StretchDIBits(DC, XD, YD, WD, HD, sx, 0, P.Width, P.Height, first,
                      reinterpret_cast<const BITMAPINFO*>(&FDrawHeader), DIB_RGB_COLORS, SRCCOPY);
        return;
    }
    // The reduction takes bottom-up rows, so the part's rows are copied in reverse into a buffer
    // of their own; the mapped tile stays unchanged.
    std::vector<uint8_t> rows(size_t(P.Height) * size_t(FTileRowLen));
    for (int32_t j = 0; j < P.Height; ++j)
        std::memcpy(rows.data() + size_t(P.Height - 1 - j) * size_t(FTileRowLen),
                    first + int64_t(j) * FTileRowLen, size_t(FTileRowLen));
    // The source bounds are inclusive, hence the - 1 on the right and lower ends.
    std::vector<uint8_t> reduced = _SubResample1bitFilteredDIB(rows.data(), FTileWidth, P.Height, sx, 0,
                                                               sx + P.Width - 1, P.Height - 1, WD, HD);
    if (reduced.empty()) return;
    // The buffer already has the destination size, so this call draws it unstretched; the positive
    // height marks it as bottom-up.
    h.biWidth = WD;
    h.biHeight = HD;
    h.biBitCount = 24;
    StretchDIBits(DC, XD, YD, WD, HD, 0, 0, WD, HD, reduced.data(),
                  reinterpret_cast<const BITMAPINFO*>(&FDrawHeader), DIB_RGB_COLORS, SRCCOPY);
}

void TPxVirtualBitmap::RenderTo(TCanvas* Canvas, int32_t XDst, int32_t YDst, int32_t DXDst, int32_t DYDst,
                                int32_t XSrc, int32_t YSrc, int32_t DXSrc, int32_t DYSrc, bool Subsample) {
    if (Canvas == nullptr || DXDst < 1 || DYDst < 1 || DXSrc < 1 || DYSrc < 1) return;
    HDC dc = Canvas->GetHandle();
    // Filtering applies only to 1-bit pictures and only when at least one direction shrinks;
    // otherwise StretchDIBits does the scaling.
    const bool reduce = FBitCount == 1 && Subsample && (DXDst < DXSrc || DYDst < DYSrc);
    ForEachPart(XSrc, YSrc, DXSrc, DYSrc, [&](const TTilePart& p) {
        // Positions are scaled from the rectangle's origin with a 64-bit product. Drawing 1000
        // source columns into 300, a part starting at offset 512 begins at 512 x 300 / 1000 = 153.
        const int32_t xd = XDst + int32_t(int64_t(p.X - XSrc) * DXDst / DXSrc);
        const int32_t yd = YDst + int32_t(int64_t(p.Y - YSrc) * DYDst / DYSrc);
        // A part ends where the next one begins, so the parts tile the destination without gaps and a
        // 1:1 drawing copies every pixel unstretched.
        const int32_t wd = std::max(1, XDst + int32_t(int64_t(p.X + p.Width - XSrc) * DXDst / DXSrc) - xd);
        // In a strong reduction a part's two ends can fall on the same pixel; it is then still
        // drawn one pixel high.
        const int32_t hd = std::max(1, YDst + int32_t(int64_t(p.Y + p.Height - YSrc) * DYDst / DYSrc) - yd);
        uint8_t* tile = MapTile(p.TileX, p.TileY);
        // A tile that cannot be mapped ends the drawing; the parts before it remain on the canvas.
        if (tile == nullptr) return false;
        DrawPart(dc, p, tile, xd, yd, wd, hd, reduce);
        FFile.UnMap(tile);
        return true;
    });
}
