// A very large 1-, 8- or 24-bit picture kept as a grid of fixed-size tiles in a memory-mapped
// temporary file, so that only the tiles an operation touches are mapped; and the row copies between
// a bottom-up row buffer and a rectangle of a bitmap that the tiles and the DIB image store share.
//
// Tiles: 1 bit 1024 x 512 pixels, 8 bits 256 x 256, 24 bits 512 x 512. Tile (tx, ty) is tile number
// ty x tiles across + tx and lies at that many tile sizes from the start of the file. Inside a tile the
// rows run top-down, like the picture: row r of a tile starts r x tile row length bytes from the tile's
// start, for every operation (pixels, rectangles, the callback walk and drawing).
//
// Rectangles are walked tile part by tile part from the top-left: every pixel of the rectangle (clipped
// to the picture) is visited exactly once.
#pragma once

#include "imaging/core/pxutils.h"

#include <memory>
#include <vector>

namespace Pxtiles {

// Copies a Width x Height rectangle between a row buffer and a framework bitmap. Buffer rows BufferY,
// BufferY + 1, ... (at Buffer + row x BufferRowLength; a negative row length walks a buffer whose rows
// lie top-down in memory) correspond to bitmap rows BitmapY + Height - 1, BitmapY + Height - 2, ...:
// the buffer is bottom-up. Direction 0 copies buffer -> bitmap, 1 bitmap -> buffer. By the bitmap's
// pixel format: pf1bit copies bit runs between columns BufferX and BitmapX, and read into a 24-bit
// buffer (BufferBits 24) each bit becomes 0 or 255 in all three channels; pf8bit copies bytes, pf24bit
// three bytes a pixel. Other formats, a buffer of another depth than the bitmap, and a rectangle not
// inside the bitmap copy nothing.
void PxBitmapMapXCopy(uint8_t* Buffer, int32_t BufferRowLength, int32_t BufferBits, TBitmap* Bitmap,
                      int32_t BufferX, int32_t BufferY, int32_t BitmapX, int32_t BitmapY, int32_t Width,
                      int32_t Height, int32_t Direction);
// The same with a pixel store: px1g as bits, px8p and px8g as bytes, px24RGB as TRGBs; a px1g bitmap
// read into a 24-bit buffer is expanded to 0 or 255.
void PxBitmapMapXCopyEx(uint8_t* Buffer, int32_t BufferRowLength, int32_t BufferBits, TPxBaseBitmap* Bitmap,
                        int32_t BufferX, int32_t BufferY, int32_t BitmapX, int32_t BitmapY, int32_t Width,
                        int32_t Height, int32_t Direction);

} // namespace Pxtiles

// Called for every pixel of a rectangle: the picture's column and row, the address of the pixel (the
// byte of an 8-bit picture, the TRGB of a 24-bit one, a byte holding 0 or 1 for a 1-bit one, whose change
// is written back into the bit) and the caller's data.
using TPxVirtualBitmapProc = void (*)(int32_t X, int32_t Y, void* Pixel, void* UserData);

class TPxVirtualBitmap : public TObject {
public:
    TPxVirtualBitmap();
    ~TPxVirtualBitmap() override;
    TPxVirtualBitmap(const TPxVirtualBitmap&) = delete;
    TPxVirtualBitmap& operator=(const TPxVirtualBitmap&) = delete;
    AnsiString ClassName() const override { return "TPxVirtualBitmap"; }

    // Discards the picture and makes a new one of the size and bit count (1, 8 or 24; anything else or a
    // size below 1 leaves the picture empty) in a new temporary file; the pixels read as zero. False when
    // the file cannot be had.
    bool AllocateBits(int32_t Width, int32_t Height, int32_t BitCount);
    // Releases every lent bitmap without writing it back and deletes the file.
    void FreeBits();

    int32_t GetWidth() const { return FWidth; }
    int32_t GetHeight() const { return FHeight; }
    int32_t GetBitCount() const { return FBitCount; }
    // Each stores a changed value and, once width, height and bit count are all non-zero, allocates a
    // new picture (the pixels are discarded); an unchanged value changes nothing.
    void SetWidth(int32_t Value);
    void SetHeight(int32_t Value);
    void SetBitCount(int32_t Value);

    int32_t GetTileWidth() const { return FTileWidth; }
    int32_t GetTileHeight() const { return FTileHeight; }
    int32_t GetTilesAcross() const { return FTilesAcross; }
    int32_t GetTilesDown() const { return FTilesDown; }
    int32_t GetTileRowLength() const { return FTileRowLen; }
    uint64_t GetFileSize() const { return FFile.GetSize(); }
    // Views of the file currently mapped (the current tile and the tile parts of lent bitmaps).
    size_t GetMappedViewCount() const { return FFile.GetViewCount(); }
    // How many times a tile was mapped for the pixel accessors.
    uint64_t GetTileMapCount() const { return FTileMaps; }

    // One pixel: 1 bit a byte 0 or 1 (any non-zero value sets the bit), 8 bits a byte, 24 bits a TRGB.
    // Pixel is not touched for a point outside the picture or a tile that cannot be mapped (false).
    bool GetPixel(int32_t X, int32_t Y, void* Pixel);
    bool SetPixel(int32_t X, int32_t Y, const void* Pixel);

    // A new framework bitmap (pf1bit, pf8bit or pf24bit) of the rectangle's size filled from the tiles;
    // the tile parts stay mapped until ReleaseBitmap. The bitmap belongs to this object. Null for an
    // empty picture, a size below 1, or a failed mapping. Parts of the rectangle outside the picture
    // keep the framework's new pixels.
    TBitmap* GetBitmap(int32_t X, int32_t Y, int32_t Width, int32_t Height);
    // Writes a lent bitmap back into the tiles and frees it; other bitmaps are ignored.
    void ReleaseBitmap(TBitmap* Bitmap);
    // Copies the rectangle of Bitmap starting at its (0, 0) into the tiles at (X, Y) (clipped to both).
    // The pixel store must have the picture's depth, or be px1g for a 24-bit picture (expanded).
    void CopyFromPxBitmap(TPxBaseBitmap* Bitmap, int32_t X, int32_t Y, int32_t Width, int32_t Height);
    // Calls Proc for every pixel of the rectangle (clipped to the picture), tile part by tile part.
    void ApplyFunction(int32_t X, int32_t Y, int32_t Width, int32_t Height, TPxVirtualBitmapProc Proc,
                       void* UserData);
    // Draws the source rectangle scaled to the destination rectangle, tile part by tile part. A 1-bit
    // picture reduced in either direction with Subsample set is first reduced with the set bits counted,
    // so that thin lines survive.
    void RenderTo(TCanvas* Canvas, int32_t XDst, int32_t YDst, int32_t DXDst, int32_t DYDst, int32_t XSrc,
                  int32_t YSrc, int32_t DXSrc, int32_t DYSrc, bool Subsample);

    // The part of a rectangle inside one tile, as the rectangle walk hands it out.
    struct TTilePart {
        int32_t X, Y, Width, Height; // in picture coordinates
        int32_t TileX, TileY;        // the tile
    };

private:
    struct TLent {
        int32_t X, Y, Width, Height;
        std::unique_ptr<TBitmap> Bitmap;
        std::vector<void*> Views; // one per tile part, in walk order
    };
    template <typename F> void ForEachPart(int32_t X, int32_t Y, int32_t Width, int32_t Height, F&& Step);
    uint8_t* MapTile(int32_t TileX, int32_t TileY);
    uint8_t* CurrentTile(int32_t X, int32_t Y);
    void UnmapCurrent();
    void FreeLent(size_t Index);
    void SetTileGeometry(int32_t BitCount);
    void DrawPart(HDC DC, const TTilePart& P, const uint8_t* Tile, int32_t XD, int32_t YD, int32_t WD,
                  int32_t HD, bool Reduce);

    int32_t FWidth = 0;
    int32_t FHeight = 0;
    int32_t FBitCount = 0;
    int32_t FTileWidth = 512;
    int32_t FTileHeight = 512;
    int32_t FTilesAcross = 0;
    int32_t FTilesDown = 0;
    int32_t FTileRowLen = 0;
    std::vector<TLent> FLent;
    int32_t FCurrentX = 65535;
    int32_t FCurrentY = 65535;
    uint8_t* FCurrentView = nullptr;
    struct {
        BITMAPINFOHEADER Header;
        RGBQUAD Colors[2];
    } FDrawHeader{};
    uint64_t FTileMaps = 0;
    TPxMemoryMapped FFile;
};
