// The thumbnail store: packed DIBs in slots of one mapped temporary file.
#include "imaging/core/pxdibstore.h"

#include "imaging/core/pxtiles.h"

#include <algorithm>
#include <cstring>

using namespace Pxutils;

namespace {

// Keeps each picture as a packed bitmap in its own slot of a mapped temporary file and hands out
// record addresses as handles. Adding a picture goes through AddBlankImage to AllocImage, which
// picks or appends a slot, and to MapImage, which makes it addressable; the rows are then copied
// in. Readers call MapImage again before touching a slot, because mapping one picture may unmap
// another. Lent bitmaps are separate copies tied to their record by FLent, and their changes reach
// the slot only through CopyFromBitmap. Records, mapped list, lent list and file offsets must
// change together.
constexpr int32_t kDibHeaderSize = 48; // BITMAPINFOHEADER and two palette entries
constexpr uint64_t kSlotUnit = 65536;

// Returns 0 for formats the store does not hold. AddBitmap and CopyFromBitmap test for it, and
// AddBitmapRect passes it on to AddBlankImage, which refuses it.
int32_t BitmapBits(TBitmap* Bitmap) {
    const TPixelFormat pf = Bitmap->GetPixelFormat();
    return pf == pf1bit ? 1 : pf == pf24bit ? 24 : 0;
}

// Header and palette of a slot or of the lent-picture buffer.
void WriteHeader(void* At, int32_t Width, int32_t Height, int32_t BitCount) {
    // Clearing all 48 bytes also makes palette entry 0 black, so only entry 1 has to be set below.
    std::memset(At, 0, kDibHeaderSize);
    auto* h = static_cast<BITMAPINFOHEADER*>(At);
    h->biSize = 40;
    h->biWidth = Width;
    // A positive height declares the rows bottom-up, which is why each row copy in this unit pairs
    // stored row k with scan line height - 1 - k.
    h->biHeight = Height;
    h->biPlanes = 1;
    h->biBitCount = uint16_t(BitCount);
    h->biCompression = BI_RGB;
    auto* palette = reinterpret_cast<RGBQUAD*>(static_cast<uint8_t*>(At) + 40);
    palette[1] = RGBQUAD{255, 255, 255, 0};
}

// Sizes in 64 bits, so that AllocImage can compare the slot size with the 32-bit limit of the
// record before narrowing it.
struct TSlotSize {
    int64_t RowLen;
    int64_t DataSize;
    uint64_t SlotSize;
};

// The slot size is the data size rounded up to whole 64 KB units. With rows of 600 bytes and
// height 200 the data takes 200 x 600 + 48 = 120048 bytes and the slot 131072; data of exactly
// 65536 bytes would stay at 65536.
TSlotSize SlotSizeOf(int32_t Width, int32_t Height, int32_t BitCount) {
    TSlotSize s;
    s.RowLen = _BitmapRowLen(Width, BitCount);
    s.DataSize = int64_t(Height) * s.RowLen + kDibHeaderSize;
    s.SlotSize = (uint64_t(s.DataSize) + kSlotUnit - 1) & ~(kSlotUnit - 1);
    return s;
}

} // namespace

TPxVirtualDIBList::TPxVirtualDIBList() {
    // A slot is read and written a page or two at a time, and most of the file's pages (the rest of each
    // slot, the room the file grew by) are never touched: reading around a touched page would bring in
    // the neighbouring slots' pages, which every later view of a slot would map and its unmapping clear.
    FFile.SetReadAround(false);
    ReAllocateBits();
}

// The views must be unmapped through FFile while it still exists, so the slots are released here
// and not left to the members' destructors.
TPxVirtualDIBList::~TPxVirtualDIBList() {
    FreeBits();
}

// ---- Slots and the file ----

void TPxVirtualDIBList::ReAllocateBits() {
    // Growing the file forgets the free slots.
    FFreeSlots.clear();
    if (FFile.IsAllocated()) {
        // A file that grows keeps the slots mapped where they are; one that shrinks (the last picture
        // deleted) unmaps them first.
        if (FFileSize < FFile.GetSize()) DiscardAll();
        FFile.ReAllocateFile(uint32_t(FFileSize), uint32_t(FFileSize >> 32));
        ++FWork.FileResizes;
    } else {
        // Without a file no slot can exist, so records, lists and the next offset are emptied
        // before the first allocation.
        FreeBits();
        FFile.AllocateFile("", uint32_t(FFileSize), uint32_t(FFileSize >> 32));
    }
}

void TPxVirtualDIBList::FreeBits() {
    // Removes from the back, so no record has to move and each one gives up its lent bitmap and
    // its view before the file goes away.
    while (!FImages.empty())
        RemoveImageInfo(int32_t(FImages.size()) - 1);
    FMappedImages.clear();
    FMappedCount = 0;
    FFreeSlots.clear();
    FLent.clear();
    FFile.DeAllocate();
    FNextOffset = 0;
}

// Gives the record a slot: the first free one that is large enough, otherwise a new one at
// FNextOffset. The record must not be mapped on entry, because Mapped is simply overwritten: a
// view still open would stay in FMappedImages with a null address, and DiscardAll would never get
// past it.
bool TPxVirtualDIBList::AllocImage(PPxVirtualImageInfo Image, int32_t Width, int32_t Height,
                                   int32_t BitCount) {
    const TSlotSize s = SlotSizeOf(Width, Height, BitCount);
    // The record holds sizes in 32 bits.
    if (s.SlotSize > uint64_t(INT32_MAX)) return false;
    const int32_t slotSize = int32_t(s.SlotSize);
    uint64_t offset = 0, newEnd = 0;
    auto fit = std::find_if(FFreeSlots.begin(), FFreeSlots.end(),
                            [&](const TFreeSlot& f) { return f.Size >= slotSize; });
    const bool reused = fit != FFreeSlots.end();
    if (reused) {
        offset = fit->Offset;
        FFreeSlots.erase(fit);
    } else {
        // The step never falls below the slot size, so a single growth always makes room for the
        // new slot. A 131072-byte slot after one of 65536 raises the initial step of 65536 to
        // 196608.
        if (FGrowthStep < slotSize) FGrowthStep = FLastSlotSize + slotSize;
        FLastSlotSize = slotSize;
        offset = FNextOffset;
        if (offset > UINT64_MAX - uint64_t(slotSize)) return false;
        newEnd = offset + uint64_t(slotSize);
        // For that 131072-byte slot at offset 65536 the end is 196608, beyond a file of 65536; an
        // eighth of the file rounds down to 0 units, so the step is added and the file becomes
        // 262144 bytes.
        if (newEnd > FFileSize) {
            // An eighth of the file (in whole slot units) when that is more than the growth step: the
            // growths of many additions then cost in proportion to the file, not to its square.
            FFileSize += std::max(uint64_t(FGrowthStep), (FFileSize / 8) & ~(kSlotUnit - 1));
            ReAllocateBits();
        }
    }
    Image->OffsetLow = uint32_t(offset);
    Image->OffsetHigh = uint32_t(offset >> 32);
    Image->DataSize = int32_t(s.DataSize);
    Image->SlotSize = slotSize;
    Image->Mapped = nullptr;
    // Looked up again rather than cleared, because CopyFromBitmap may move a picture to a new slot
    // while its bitmap is still lent.
    Image->Lent = BmpToReleaseIndexOf(Image) >= 0;
    // A new slot also resets the original size, so a value set through SetImageOriginalWidth or
    // SetImageOriginalHeight is lost when CopyFromBitmap changes the size or depth.
    Image->OriginalWidth = Width;
    Image->OriginalHeight = Height;
    if (MapImage(Image)) WriteHeader(Image->Mapped, Width, Height, BitCount);
    // newEnd stays 0 for a reused slot; storing it then would make the next appended slot
    // overwrite the start of the file.
    if (!reused) FNextOffset = newEnd;
    return true;
}

bool TPxVirtualDIBList::MapImage(PPxVirtualImageInfo Image) {
    if (Image == nullptr) return false;
    // Already mapped: the record only moves to the back of the list, which makes it the last to be
    // unmapped. Its address does not change.
    if (Image->Mapped != nullptr) {
        auto it = std::find(FMappedImages.begin(), FMappedImages.end(), Image);
        if (it != FMappedImages.end()) FMappedImages.erase(it);
        FMappedImages.push_back(Image);
        return true;
    }
    // Makes room before mapping: with 10 slots mapped and a limit of 10, the front one goes.
    // Addresses into that slot end here, so a caller must not keep them across the mapping of
    // another picture.
    while (FMappedCount + 1 > FMappedLimit && !FMappedImages.empty())
        DiscardOne();
    Image->Mapped = static_cast<uint8_t*>(FFile.Map64(Image->Offset(), uint64_t(Image->SlotSize)));
    // On failure the record is in neither the list nor the count, which keeps FMappedCount equal
    // to the length of FMappedImages.
    if (Image->Mapped == nullptr) return false;
    ++FWork.SlotsMapped;
    ++FMappedCount;
    FMappedImages.push_back(Image);
    return true;
}

void TPxVirtualDIBList::SetMappedLimit(int32_t Value) {
    // At a limit of 0 MapImage would empty the list and still map one slot, so 1 is the smallest
    // limit it can keep.
    FMappedLimit = std::max(1, Value);
    while (FMappedCount > FMappedLimit && !FMappedImages.empty())
        DiscardOne();
}

void TPxVirtualDIBList::DiscardImage(PPxVirtualImageInfo Image) {
    // Returning early for an unmapped record lets callers discard without asking first, and lowers
    // the count once per mapping.
    if (Image == nullptr || Image->Mapped == nullptr) return;
    FFile.UnMap(Image->Mapped);
    ++FWork.SlotsUnmapped;
    Image->Mapped = nullptr;
    auto it = std::find(FMappedImages.begin(), FMappedImages.end(), Image);
    if (it != FMappedImages.end()) FMappedImages.erase(it);
    --FMappedCount;
}

void TPxVirtualDIBList::DiscardOne() {
    if (!FMappedImages.empty()) DiscardImage(FMappedImages.front());
}

void TPxVirtualDIBList::DiscardAll() {
    while (!FMappedImages.empty())
        DiscardOne();
}

void TPxVirtualDIBList::PrepareSpaceFor(int32_t Width, int32_t Height, int32_t BitCount, int32_t Count) {
    if (Width < 1 || Height < 1 || Count < 1) return;
    // The room is added to the whole file size, whatever is still unused. A hundred slots of 65536
    // bytes add 6553600, and later additions take them from FNextOffset without resizing the file.
    FFileSize += SlotSizeOf(Width, Height, BitCount).SlotSize * uint64_t(Count);
    ReAllocateBits();
}

// ---- Pictures ----

int32_t TPxVirtualDIBList::IndexOf(PPxVirtualImageInfo Image) const {
    // Compares addresses without reading the record, so callers can test a null or already deleted
    // handle; both give -1.
    for (size_t i = 0; i < FImages.size(); ++i)
        if (FImages[i].get() == Image) return int32_t(i);
    return -1;
}

PPxVirtualImageInfo TPxVirtualDIBList::GetImage(int32_t Index) const {
    return Index >= 0 && size_t(Index) < FImages.size() ? FImages[size_t(Index)].get() : nullptr;
}

PPxVirtualImageInfo TPxVirtualDIBList::AddBlankImage(int32_t Width, int32_t Height, int32_t BitCount) {
    if (Width < 1 || Height < 1 || (BitCount != 1 && BitCount != 24)) return nullptr;
    auto image = std::make_unique<TPxVirtualImageInfo>();
    if (!AllocImage(image.get(), Width, Height, BitCount)) return nullptr;
    FImages.push_back(std::move(image));
    return FImages.back().get();
}

PPxVirtualImageInfo TPxVirtualDIBList::AddPxBitmap(TPxBaseBitmap* Bitmap) {
    if (Bitmap == nullptr) return nullptr;
    PPxVirtualImageInfo image = AddBlankImage(Bitmap->GetWidth(), Bitmap->GetHeight(), Bitmap->GetBitCount());
    if (image == nullptr || image->Mapped == nullptr) return image;
    const int32_t h = Bitmap->GetHeight();
    const size_t rowLen = size_t(_BitmapRowLen(Bitmap->GetWidth(), Bitmap->GetBitCount()));
    uint8_t* rows = image->Mapped + kDibHeaderSize;
    for (int32_t k = 0; k < h; ++k)
        std::memcpy(rows + size_t(k) * rowLen, Bitmap->GetScanLine(h - 1 - k), rowLen);
    return image;
}

PPxVirtualImageInfo TPxVirtualDIBList::AddBitmap(TBitmap* Bitmap) {
    if (Bitmap == nullptr || BitmapBits(Bitmap) == 0) return nullptr;
    // The wrapper presents the framework bitmap as a pixel buffer for the length of this call, so
    // AddPxBitmap does the copying.
    TPxBitmap wrapped;
    wrapped.EncapsulateTBitmap(Bitmap, false);
    return AddPxBitmap(&wrapped);
}

PPxVirtualImageInfo TPxVirtualDIBList::AddBitmapRect(TBitmap* Bitmap, int32_t X, int32_t Y, int32_t Width,
                                                     int32_t Height) {
    // The sums are made in 64 bits so that a large X or Y cannot wrap past the test. A width or
    // height below 1 gets through here and is refused by AddBlankImage.
    if (Bitmap == nullptr || X < 0 || Y < 0 || int64_t(X) + Width > Bitmap->GetWidth() ||
        int64_t(Y) + Height > Bitmap->GetHeight())
        return nullptr;
    const int32_t bits = BitmapBits(Bitmap);
    PPxVirtualImageInfo image = AddBlankImage(Width, Height, bits);
    if (image == nullptr || image->Mapped == nullptr) return image;
    Pxtiles::PxBitmapMapXCopy(image->Mapped + kDibHeaderSize, int32_t(_BitmapRowLen(Width, bits)), bits,
                              Bitmap, 0, 0, X, Y, Width, Height, 1);
    return image;
}

void TPxVirtualDIBList::RemoveImageInfo(int32_t Index) {
    PPxVirtualImageInfo image = GetImage(Index);
    if (image == nullptr) return;
    // The lent entry and the view go first: FreeLent writes to the record and DiscardImage reads
    // it, and erasing it from FImages destroys it.
    const int32_t lent = BmpToReleaseIndexOf(image);
    if (lent >= 0) FreeLent(lent);
    DiscardImage(image);
    FImages.erase(FImages.begin() + Index);
}

void TPxVirtualDIBList::Delete(PPxVirtualImageInfo Image) {
    const int32_t index = IndexOf(Image);
    if (index < 0) return;
    // Offset and size are taken before RemoveImageInfo destroys the record.
    FFreeSlots.push_back(TFreeSlot{Image->Offset(), Image->SlotSize});
    RemoveImageInfo(index);
    if (FImages.empty()) {
        // With no pictures left, offsets start again at 0. ReAllocateBits also drops the free
        // slots, including the one just added, which could otherwise lie beyond the end of the
        // shortened file.
        FFileSize = uint64_t(FGrowthStep);
        FNextOffset = 0;
        ReAllocateBits();
    }
}

// ---- Reading ----

const BITMAPINFOHEADER* TPxVirtualDIBList::SlotHeader(PPxVirtualImageInfo Image) {
    // Maps without checking that the picture belongs to the store, so the size and depth getters
    // need a live handle or null.
    if (!MapImage(Image)) return nullptr;
    return reinterpret_cast<const BITMAPINFOHEADER*>(Image->Mapped);
}

int32_t TPxVirtualDIBList::GetImageWidth(PPxVirtualImageInfo Image) {
    if (Image == nullptr) return 0;
    // The lent bitmap answers first because its borrower may have resized it; the slot's header
    // learns of that only when it is written back.
    if (const int32_t l = BmpToReleaseIndexOf(Image); l >= 0) return FLent[size_t(l)].Bitmap->GetWidth();
    const BITMAPINFOHEADER* h = SlotHeader(Image);
    return h != nullptr ? h->biWidth : 0;
}

int32_t TPxVirtualDIBList::GetImageHeight(PPxVirtualImageInfo Image) {
    if (Image == nullptr) return 0;
    if (const int32_t l = BmpToReleaseIndexOf(Image); l >= 0) return FLent[size_t(l)].Bitmap->GetHeight();
    const BITMAPINFOHEADER* h = SlotHeader(Image);
    return h != nullptr ? h->biHeight : 0;
}

int32_t TPxVirtualDIBList::GetImageBitCount(PPxVirtualImageInfo Image) {
    if (Image == nullptr) return 0;
    if (const int32_t l = BmpToReleaseIndexOf(Image); l >= 0)
        return BitmapBits(FLent[size_t(l)].Bitmap.get());
    const BITMAPINFOHEADER* h = SlotHeader(Image);
    return h != nullptr ? h->biBitCount : 0;
}

int32_t TPxVirtualDIBList::GetImageOriginalWidth(PPxVirtualImageInfo Image) const {
    return Image != nullptr ? Image->OriginalWidth : 0;
}

int32_t TPxVirtualDIBList::GetImageOriginalHeight(PPxVirtualImageInfo Image) const {
    return Image != nullptr ? Image->OriginalHeight : 0;
}

void TPxVirtualDIBList::SetImageOriginalWidth(PPxVirtualImageInfo Image, int32_t Value) {
    if (Image != nullptr) Image->OriginalWidth = Value;
}

void TPxVirtualDIBList::SetImageOriginalHeight(PPxVirtualImageInfo Image, int32_t Value) {
    if (Image != nullptr) Image->OriginalHeight = Value;
}

void* TPxVirtualDIBList::GetImageBits(PPxVirtualImageInfo Image) {
    if (Image == nullptr) return nullptr;
    if (const int32_t l = BmpToReleaseIndexOf(Image); l >= 0) {
        TBitmap* b = FLent[size_t(l)].Bitmap.get();
        return b->GetHeight() > 0 ? b->ScanLine(b->GetHeight() - 1) : nullptr;
    }
    // An unmapped slot is mapped first, so the address is never the offset from a null view.
    if (!MapImage(Image)) return nullptr;
    return Image->Mapped + kDibHeaderSize;
}

BITMAPINFO* TPxVirtualDIBList::GetImageInfoHeader(PPxVirtualImageInfo Image) {
    if (Image == nullptr) return nullptr;
    if (const int32_t l = BmpToReleaseIndexOf(Image); l >= 0) {
        TBitmap* b = FLent[size_t(l)].Bitmap.get();
        // One buffer serves all lent pictures, so the header is overwritten by the next call for a
        // lent picture. Unlike in a slot, the rows do not follow it; they come from GetImageBits.
        WriteHeader(&FHeaderBuffer, b->GetWidth(), b->GetHeight(), BitmapBits(b));
        return reinterpret_cast<BITMAPINFO*>(&FHeaderBuffer);
    }
    if (!MapImage(Image)) return nullptr;
    return reinterpret_cast<BITMAPINFO*>(Image->Mapped);
}

// ---- Lending ----

int32_t TPxVirtualDIBList::BmpToReleaseIndexOf(PPxVirtualImageInfo Image) const {
    for (size_t i = 0; i < FLent.size(); ++i)
        if (FLent[i].Image == Image) return int32_t(i);
    return -1;
}

void TPxVirtualDIBList::FreeLent(int32_t Index) {
    // Reads the record, which must still exist. Erasing the entry destroys the bitmap with any
    // changes not written back, and shifts the indexes of later entries.
    FLent[size_t(Index)].Image->Lent = false;
    FLent.erase(FLent.begin() + Index);
}

TBitmap* TPxVirtualDIBList::GetBitmap(PPxVirtualImageInfo Image) {
    if (IndexOf(Image) < 0 || !MapImage(Image)) return nullptr;
    if (const int32_t l = BmpToReleaseIndexOf(Image); l >= 0) {
        ++FLent[size_t(l)].RefCount;
        return FLent[size_t(l)].Bitmap.get();
    }
    auto bitmap = std::make_unique<TBitmap>();
    // Copies from the slot, and the entry joins FLent only once the bitmap is filled. The count
    // starts at 1 for this call, so each GetBitmap needs its own release.
    DirectCopyToBitmap(Image, bitmap.get());
    Image->Lent = true;
    FLent.push_back(TLent{Image, std::move(bitmap), 1});
    return FLent.back().Bitmap.get();
}

void TPxVirtualDIBList::ReleaseBitmap(TBitmap* Bitmap, bool WriteBack) {
    auto it =
        std::find_if(FLent.begin(), FLent.end(), [&](const TLent& l) { return l.Bitmap.get() == Bitmap; });
    if (Bitmap == nullptr || it == FLent.end()) return;
    --it->RefCount;
    const PPxVirtualImageInfo image = it->Image;
    // Written back while the entry is still in FLent: FreeLent would destroy the bitmap being
    // read, and AllocImage looks there to keep the Lent flag. This happens on any release that
    // asks for it, not just the last.
    if (WriteBack) CopyFromBitmap(image, Bitmap);
    const int32_t l = BmpToReleaseIndexOf(image);
    if (l >= 0 && FLent[size_t(l)].RefCount <= 0) FreeLent(l);
}

void TPxVirtualDIBList::ReleaseBitmapByImage(PPxVirtualImageInfo Image, bool WriteBack) {
    if (const int32_t l = BmpToReleaseIndexOf(Image); l >= 0)
        ReleaseBitmap(FLent[size_t(l)].Bitmap.get(), WriteBack);
}

// ---- Copies ----

void TPxVirtualDIBList::DirectCopyToBitmap(PPxVirtualImageInfo Image, TBitmap* Bitmap) {
    // Reads the slot even when the picture is lent, so changes not yet written back do not appear
    // in the copy.
    if (Bitmap == nullptr || IndexOf(Image) < 0 || !MapImage(Image)) return;
    const auto* h = reinterpret_cast<const BITMAPINFOHEADER*>(Image->Mapped);
    const int32_t w = h->biWidth, ht = h->biHeight, bits = h->biBitCount;
    const TPixelFormat pf = bits == 1 ? pf1bit : pf24bit;
    if (Bitmap->GetPixelFormat() != pf || Bitmap->GetWidth() != w || Bitmap->GetHeight() != ht) {
        // Shrinking first leaves the format change a single pixel to deal with instead of the old
        // picture at full size.
        Bitmap->SetSize(1, 1);
        Bitmap->SetPixelFormat(pf);
        Bitmap->SetSize(w, ht);
    }
    const size_t rowLen = size_t(_BitmapRowLen(w, bits));
    const uint8_t* rows = Image->Mapped + kDibHeaderSize;
    for (int32_t k = 0; k < ht; ++k)
        std::memcpy(Bitmap->ScanLine(ht - 1 - k), rows + size_t(k) * rowLen, rowLen);
}

void TPxVirtualDIBList::CopyToPxBitmap(PPxVirtualImageInfo Image, TPxBitmap* Bitmap) {
    if (Bitmap == nullptr || IndexOf(Image) < 0) return;
    if (const int32_t l = BmpToReleaseIndexOf(Image); l >= 0) {
        Bitmap->CopyFromTBitmap(FLent[size_t(l)].Bitmap.get());
        return;
    }
    // A slot that is not mapped is read from the file, not mapped: mapping it would unmap another slot,
    // and clearing a view's pages from the processor's tables costs far more than reading the picture's
    // bytes, once for every picture of a save that copies them all in turn.
    std::vector<uint8_t> read;
    const uint8_t* data = Image->Mapped;
    if (data != nullptr) {
        // Already mapped, so this unmaps nothing and leaves data valid; it only marks the slot as
        // most recently used.
        MapImage(Image);
    } else {
        read.resize(size_t(Image->DataSize));
        if (!FFile.Read64(Image->Offset(), read.data(), read.size())) return;
        data = read.data();
    }
    const auto* h = reinterpret_cast<const BITMAPINFOHEADER*>(data);
    const int32_t w = h->biWidth, ht = h->biHeight, bits = h->biBitCount;
    // The sizes come from the stored header, so they are checked against the record's data size
    // before the row loop relies on them; otherwise it could read past the buffer.
    if (w < 1 || ht < 1 || SlotSizeOf(w, ht, bits).DataSize > Image->DataSize) return;
    Bitmap->Allocate(w, ht, bits == 1 ? px1g : px24RGB);
    const size_t rowLen = size_t(_BitmapRowLen(w, bits));
    for (int32_t k = 0; k < ht; ++k)
        std::memcpy(Bitmap->GetScanLine(ht - 1 - k), data + kDibHeaderSize + size_t(k) * rowLen, rowLen);
}

void TPxVirtualDIBList::CopyFromBitmap(PPxVirtualImageInfo Image, TBitmap* Bitmap) {
    if (Bitmap == nullptr || IndexOf(Image) < 0 || !MapImage(Image)) return;
    const int32_t w = Bitmap->GetWidth(), ht = Bitmap->GetHeight(), bits = BitmapBits(Bitmap);
    if (w < 1 || ht < 1 || bits == 0) return;
    const auto* h = reinterpret_cast<const BITMAPINFOHEADER*>(Image->Mapped);
    // The same size and depth overwrite the slot in place, and the handle stays the same in either
    // case. The old view must be discarded before AllocImage replaces the offset and clears
    // Mapped.
    if (h->biWidth != w || h->biHeight != ht || h->biBitCount != bits) {
        // A new slot for the new size; the old one is not reused.
        DiscardImage(Image);
        if (!AllocImage(Image, w, ht, bits) || !MapImage(Image)) return;
    }
    const size_t rowLen = size_t(_BitmapRowLen(w, bits));
    for (int32_t k = 0; k < ht; ++k)
        std::memcpy(Image->Mapped + kDibHeaderSize + size_t(k) * rowLen, Bitmap->ScanLine(ht - 1 - k),
                    rowLen);
}

void TPxVirtualDIBList::RenderTo(PPxVirtualImageInfo Image, TCanvas* Canvas, HDRAWDIB DrawDib, int32_t XDst,
                                 int32_t YDst, int32_t DXDst, int32_t DYDst, int32_t XSrc, int32_t YSrc,
                                 int32_t DXSrc, int32_t DYSrc) {
    // Draws from the slot, so a lent bitmap's changes show only after they are written back. The
    // addresses passed on need to hold just for this call, and nothing else is mapped in between.
    if (Canvas == nullptr || IndexOf(Image) < 0 || !MapImage(Image)) return;
    PxDrawDibDraw(DrawDib, Canvas->GetHandle(), XDst, YDst, DXDst, DYDst,
                  reinterpret_cast<const BITMAPINFOHEADER*>(Image->Mapped), Image->Mapped + kDibHeaderSize,
                  XSrc, YSrc, DXSrc, DYSrc, 0);
}
