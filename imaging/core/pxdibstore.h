// Many small pictures (thumbnails) kept as packed device-independent bitmaps in one memory-mapped
// temporary file, so that thousands of them cost file space rather than heap.
//
// Each picture occupies a slot of the file, a multiple of 64 KB: a 40-byte BITMAPINFOHEADER (positive
// height: rows bottom-up), a two-entry palette (black, white) and the rows. At most ten slots are mapped
// at a time, the least recently used being unmapped first; the slots of deleted pictures are reused
// first-fit. A picture can be lent out as a framework bitmap, counted, and written back.
//
// The file grows by the growth step or by an eighth of its size, whichever is more, so that adding
// many pictures grows it a few dozen times rather than once per picture, and it stays within about an
// eighth of what its slots need. Growing keeps the mapped slots mapped. A view of a slot brings in and maps
// only the pages read or written (no read-around), so that unmapping it clears no more than those.
//
// Addresses from GetImageBits and GetImageInfoHeader stay valid only until their slot is unmapped (ten
// later mappings of other pictures, or a deletion). The file is removed from its folder as soon as it is
// created and disappears with the store. 1-bit and 24-bit pictures are held.
#pragma once

#include "imaging/core/pxutils.h"

#include <memory>
#include <vector>

// A picture of the store; its address is the picture's handle.
struct TPxVirtualImageInfo {
    uint32_t OffsetLow = 0;
    uint32_t OffsetHigh = 0;
    int32_t DataSize = 0; // 48 + height x row length
    int32_t SlotSize = 0; // DataSize rounded up to a multiple of 65536
    uint8_t* Mapped = nullptr;
    bool Lent = false;
    int32_t OriginalWidth = 0;
    int32_t OriginalHeight = 0;
    uint64_t Offset() const { return (uint64_t(OffsetHigh) << 32) | OffsetLow; }
};
using PPxVirtualImageInfo = TPxVirtualImageInfo*;

class TPxVirtualDIBList : public TObject {
public:
    TPxVirtualDIBList();
    ~TPxVirtualDIBList() override;
    TPxVirtualDIBList(const TPxVirtualDIBList&) = delete;
    TPxVirtualDIBList& operator=(const TPxVirtualDIBList&) = delete;
    AnsiString ClassName() const override { return "TPxVirtualDIBList"; }

    // A new picture of zeros (1 or 24 bits; other depths and sizes below 1 give null); null also when
    // the file cannot hold it.
    PPxVirtualImageInfo AddBlankImage(int32_t Width, int32_t Height, int32_t BitCount);
    // Copies a 1-bit or 24-bit pixel buffer.
    PPxVirtualImageInfo AddPxBitmap(TPxBaseBitmap* Bitmap);
    // Copies a pf1bit or pf24bit framework bitmap (other formats: null).
    PPxVirtualImageInfo AddBitmap(TBitmap* Bitmap);
    // Copies a rectangle of a pf1bit or pf24bit framework bitmap (null when it is not inside it).
    PPxVirtualImageInfo AddBitmapRect(TBitmap* Bitmap, int32_t X, int32_t Y, int32_t Width, int32_t Height);
    // Frees the picture (with its lent bitmap) and keeps its slot for reuse; the last deletion shrinks
    // the file back to one growth step. Unknown handles are ignored.
    void Delete(PPxVirtualImageInfo Image);
    int32_t GetImageCount() const { return int32_t(FImages.size()); }
    // The picture of an index in the order of addition (null outside).
    PPxVirtualImageInfo GetImage(int32_t Index) const;

    // From the lent bitmap when there is one, otherwise from the slot's header; 0 when the slot cannot
    // be mapped.
    int32_t GetImageWidth(PPxVirtualImageInfo Image);
    int32_t GetImageHeight(PPxVirtualImageInfo Image);
    int32_t GetImageBitCount(PPxVirtualImageInfo Image);
    int32_t GetImageOriginalWidth(PPxVirtualImageInfo Image) const;
    int32_t GetImageOriginalHeight(PPxVirtualImageInfo Image) const;
    void SetImageOriginalWidth(PPxVirtualImageInfo Image, int32_t Value);
    void SetImageOriginalHeight(PPxVirtualImageInfo Image, int32_t Value);
    // The bottom row: the lent bitmap's last row, or the slot's rows (mapping the slot first). Null when
    // the slot cannot be mapped.
    void* GetImageBits(PPxVirtualImageInfo Image);
    // A header with its two-entry palette: the slot itself (mapped first), or for a lent picture a
    // header the store fills from the bitmap. Null when the slot cannot be mapped.
    BITMAPINFO* GetImageInfoHeader(PPxVirtualImageInfo Image);

    // Lends the picture as a framework bitmap: the first call makes it, later calls return the same one
    // and count. Null when the slot cannot be mapped. The bitmap belongs to the store.
    TBitmap* GetBitmap(PPxVirtualImageInfo Image);
    // Counts down a lent bitmap, writing its pixels back first when WriteBack is set; at 0 the bitmap is
    // freed. Bitmaps this store did not lend are ignored.
    void ReleaseBitmap(TBitmap* Bitmap, bool WriteBack);
    void ReleaseBitmapByImage(PPxVirtualImageInfo Image, bool WriteBack);
    // The bitmap becomes a pf1bit (1-bit picture) or pf24bit copy of the picture.
    void DirectCopyToBitmap(PPxVirtualImageInfo Image, TBitmap* Bitmap);
    // The pixel store becomes a px1g or px24RGB copy of the picture (of its lent bitmap when lent). A slot
    // that is not mapped is read from the file and stays unmapped.
    void CopyToPxBitmap(PPxVirtualImageInfo Image, TPxBitmap* Bitmap);
    // Stores the bitmap's pixels in the picture; a bitmap of another size or depth gets a new slot.
    void CopyFromBitmap(PPxVirtualImageInfo Image, TBitmap* Bitmap);
    // Draws the source rectangle of the picture into the destination rectangle of the canvas.
    void RenderTo(PPxVirtualImageInfo Image, TCanvas* Canvas, Pxutils::HDRAWDIB DrawDib, int32_t XDst,
                  int32_t YDst, int32_t DXDst, int32_t DYDst, int32_t XSrc, int32_t YSrc, int32_t DXSrc,
                  int32_t DYSrc);
    // Grows the file by Count slots for pictures of that size at once.
    void PrepareSpaceFor(int32_t Width, int32_t Height, int32_t BitCount, int32_t Count);

    // Mapping: most recently used last; at most GetMappedLimit slots at a time.
    bool MapImage(PPxVirtualImageInfo Image);
    void DiscardImage(PPxVirtualImageInfo Image);
    void DiscardOne();
    void DiscardAll();

    uint64_t GetFileSize() const { return FFileSize; }
    int32_t GetGrowthStep() const { return FGrowthStep; }
    uint64_t GetNextOffset() const { return FNextOffset; }
    int32_t GetMappedLimit() const { return FMappedLimit; }
    // At most Value slots (at least 1) mapped at a time from now on; the least recently used ones above
    // the limit are unmapped at once.
    void SetMappedLimit(int32_t Value);
    int32_t GetMappedCount() const { return FMappedCount; }
    // Views of the file currently mapped.
    size_t GetViewCount() const { return FFile.GetViewCount(); }
    // What the store has done to its file since it was made: changes of its size, and slots mapped and
    // unmapped. Tests bound the work of many additions by these.
    struct TWork {
        uint64_t FileResizes = 0;
        uint64_t SlotsMapped = 0;
        uint64_t SlotsUnmapped = 0;
    };
    const TWork& GetWork() const { return FWork; }
    // The slots of deleted pictures waiting for reuse, in order of deletion.
    struct TFreeSlot {
        uint64_t Offset;
        int32_t Size;
    };
    const std::vector<TFreeSlot>& GetFreeSlots() const { return FFreeSlots; }

private:
    struct TLent {
        PPxVirtualImageInfo Image;
        std::unique_ptr<TBitmap> Bitmap;
        int32_t RefCount;
    };
    bool AllocImage(PPxVirtualImageInfo Image, int32_t Width, int32_t Height, int32_t BitCount);
    void RemoveImageInfo(int32_t Index);
    int32_t BmpToReleaseIndexOf(PPxVirtualImageInfo Image) const;
    int32_t IndexOf(PPxVirtualImageInfo Image) const;
    void ReAllocateBits();
    void FreeBits();
    void FreeLent(int32_t Index);
    const BITMAPINFOHEADER* SlotHeader(PPxVirtualImageInfo Image);

    TPxMemoryMapped FFile;
    uint64_t FFileSize = 65536;
    std::vector<std::unique_ptr<TPxVirtualImageInfo>> FImages;
    std::vector<PPxVirtualImageInfo> FMappedImages;
    std::vector<TFreeSlot> FFreeSlots;
    uint64_t FNextOffset = 0;
    int32_t FGrowthStep = 65536;
    int32_t FMappedLimit = 10;
    int32_t FMappedCount = 0;
    std::vector<TLent> FLent;
    int32_t FLastSlotSize = 0;
    TWork FWork;
    struct {
        BITMAPINFOHEADER Header;
        RGBQUAD Colors[2];
    } FHeaderBuffer{};
};
