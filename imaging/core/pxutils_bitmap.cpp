// The pixel store: storage in memory, in a mapped temporary file or in a framework bitmap; rows,
// pixels, palette, alpha channel and fills.
#include "imaging/core/pximageproc_routines.h"
#include "imaging/core/pxutils.h"
#include "imaging/core/pxutils_internal.h"
#include "platform/rtl/scopeguard.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

using namespace Pxutils;
using namespace Pximageproc;

namespace {

// The memory limit when the platform reports no free memory.
constexpr uint32_t DefaultMemoryLimit = 33554432;
// Images of this size or more always go to a file.
constexpr uint64_t FourGB = uint64_t(1) << 32;
// GetScanLine maps this much of the file at a time, so that walking the rows does not map and unmap
// a view for every row.
constexpr uint64_t RowWindow = uint64_t(4) << 20;

// Size limits, failed allocations, a framework bitmap that did not take its size and rows that
// cannot be mapped all end here, so callers meet one exception type for all of them.
[[noreturn]] void RefuseSize() {
    throw EOutOfMemory("Out of memory");
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// Private helpers shared with the mask

namespace Pxutils::Internal {

// Bit 0 of a run is the top bit of its byte. The general loop fills one destination byte per pass,
// gathering its bits from one or two source bytes and keeping the destination bits outside the
// run. With DstBit 6, SrcBit 1 and Count 5 the first pass writes 2 bits under mask 0x03, and the
// second writes 3 bits at the start of the next byte under mask 0xE0.
void CopyBitRun(uint8_t* Dst, int64_t DstBit, const uint8_t* Src, int64_t SrcBit, int64_t Count) {
    // Same alignment: whole bytes in the middle.
    if ((DstBit & 7) == (SrcBit & 7) && Count >= 16) {
        // Bits needed to reach the next byte boundary: DstBit 13 gives 3, and an aligned DstBit
        // gives 0 because of the final mask. At most 7 bits are passed on, below the threshold of
        // 16, so the recursion goes one level deep and at least 9 bits remain for the byte copy.
        int32_t lead = int32_t((8 - (DstBit & 7)) & 7);
        if (lead > 0) {
            CopyBitRun(Dst, DstBit, Src, SrcBit, lead);
            DstBit += lead;
            SrcBit += lead;
            Count -= lead;
        }
        int64_t bytes = Count >> 3;
        std::memcpy(Dst + (DstBit >> 3), Src + (SrcBit >> 3), size_t(bytes));
        DstBit += bytes * 8;
        SrcBit += bytes * 8;
        // The 0 to 7 bits left over fall through to the loop below.
        Count -= bytes * 8;
    }
    while (Count > 0) {
        int32_t dOff = int32_t(DstBit & 7);
        int32_t take = int32_t(std::min<int64_t>(8 - dOff, Count));
        // Eight source bits starting at SrcBit; the next byte is read only when the run reaches it.
        int64_t si = SrcBit >> 3;
        int32_t sOff = int32_t(SrcBit & 7);
        uint32_t bits = uint32_t(Src[si]) << sOff;
        // Reading Src[si + 1] unconditionally could touch memory past the end of the source row
        // when the run ends in its last byte.
        if (sOff + take > 8) bits |= uint32_t(Src[si + 1]) >> (8 - sOff);
        uint8_t mask = uint8_t((0xFFu >> dOff) & (0xFFu << (8 - dOff - take)));
        uint8_t& d = Dst[DstBit >> 3];
        // The left shift by sOff can leave bits above bit 7. After the shift by dOff they land
        // above the masked range, so the mask drops them along with the neighbours of the run.
        d = uint8_t((d & ~mask) | (uint8_t(bits >> dOff) & mask));
        DstBit += take;
        SrcBit += take;
        Count -= take;
    }
}

// X2 is inclusive. For X1 = 3 and X2 = 12 the first byte gets mask 0x1F (bits 3 to 7) and the
// second 0xF8 (bits 8 to 12); whole bytes between the two ends are set by memset.
void FillBitRun(uint8_t* Row, int32_t X1, int32_t X2, bool Value) {
    if (X2 < X1) return;
    int32_t b1 = X1 >> 3, b2 = X2 >> 3;
    uint8_t m1 = uint8_t(0xFFu >> (X1 & 7));
    uint8_t m2 = uint8_t(0xFFu << (7 - (X2 & 7)));
    auto apply = [&](int32_t i, uint8_t m) { Row[i] = Value ? uint8_t(Row[i] | m) : uint8_t(Row[i] & ~m); };
    if (b1 == b2) {
        // Both ends lie in one byte, so only the overlap of the masks may change: X1 = 2 and X2 =
        // 5 give 0x3F & 0xFC = 0x3C.
        apply(b1, uint8_t(m1 & m2));
        return;
    }
    apply(b1, m1);
    if (b2 > b1 + 1) std::memset(Row + b1 + 1, Value ? 0xFF : 0, size_t(b2 - b1 - 1));
    apply(b2, m2);
}

// Trims a block copy to both images, moving source and destination origins together so that pixels
// keep their pairing. The arguments are changed even when the result is false, which means that
// nothing is left to copy.
bool ClipBlock(int64_t& XS, int64_t& YS, int64_t SW, int64_t SH, int64_t& XD, int64_t& YD, int64_t TW,
               int64_t TH, int64_t& W, int64_t& H) {
    auto clip = [](int64_t& s, int64_t& d, int64_t& n) {
        // A destination start of -3 with source 0 and length 10 becomes destination 0, source 3,
        // length 7. The source test must come second, on the shifted value; it can only raise d,
        // so both starts end up at zero or more.
        if (d < 0) {
            s -= d;
            n += d;
            d = 0;
        }
        if (s < 0) {
            d -= s;
            n += s;
            s = 0;
        }
    };
    clip(XS, XD, W);
    clip(YS, YD, H);
    // The starts are no longer negative here, so only the far edges remain. A start beyond its
    // image makes the length zero or negative, which the return value reports.
    W = std::min({W, SW - XS, TW - XD});
    H = std::min({H, SH - YS, TH - YD});
    return W > 0 && H > 0;
}

void CopyPixelRun(uint8_t* Dst, const uint8_t* Src, int32_t Count, int32_t Bits) {
    if (Count <= 0) return;
    int64_t bits = int64_t(Count) * Bits;
    std::memcpy(Dst, Src, size_t(bits >> 3));
    // Only formats below 8 bits per pixel leave a remainder. 13 one-bit pixels copy 1 byte and
    // then 5 bits from bit 8 on, which leaves the other 3 bits of the last destination byte as
    // they were.
    if ((bits & 7) != 0) CopyBitRun(Dst, bits & ~int64_t(7), Src, bits & ~int64_t(7), bits & 7);
}

void SetFrameworkPalette(TBitmap* Bitmap, const TRGB* Colors, int32_t Count) {
    if (Bitmap == nullptr || Count <= 0) return;
    // LOGPALETTE already holds one entry, so the buffer has room for one more than Count.
    std::vector<uint8_t> buf(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * size_t(Count));
    auto* lp = reinterpret_cast<LOGPALETTE*>(buf.data());
    // The version number that Windows expects in a logical palette.
    lp->palVersion = 0x300;
    lp->palNumEntries = WORD(Count);
    for (int32_t i = 0; i < Count; ++i)
        lp->palPalEntry[i] = PALETTEENTRY{Colors[i].r, Colors[i].g, Colors[i].b, 0};
    HPALETTE h = Windows::CreatePalette(lp);
    // Failure is silent: the bitmap keeps the palette it had.
    if (h == nullptr) return;
    Bitmap->SetPalette(h);
    Windows::DeleteObject(h);
}

std::vector<TRGB> GreyRamp() {
    std::vector<TRGB> ramp(256);
    for (int i = 0; i < 256; ++i)
        ramp[size_t(i)] = TRGB{uint8_t(i), uint8_t(i), uint8_t(i)};
    return ramp;
}

void NotAvailable(const AnsiString& What) {
    throw ENotSupportedException(What + " is not available");
}

} // namespace Pxutils::Internal

using namespace Pxutils::Internal;

// ---------------------------------------------------------------------------------------------------
// Construction and storage

TPxBitmap::TPxBitmap() : FMapped(std::make_unique<TPxMemoryMapped>()) {
    uint32_t free = PxGetFreeMemory();
    // This limit decides in AllocateImage whether an image stays in memory or goes to a file. It
    // is measured once, when the object is made.
    FMemoryLimit = free == 0 ? DefaultMemoryLimit : free / 2;
}

// Builds an alpha channel: 8-bit grey with every pixel 255, so that a new channel is fully opaque.
// It stays out of framework bitmaps; that location is replaced by memory.
TPxBitmap::TPxBitmap(int32_t Width, int32_t Height, TPxLocation Location) : TPxBitmap() {
    FIsAlpha = true;
    FLocation = Location == pxTBitmap ? pxMemory : Location;
    Allocate(Width, Height, px8g);
    Fill(255);
}

// Makes an empty bitmap that takes over the owner's memory limit instead of measuring free memory
// again. Rebuild uses it to hold the old image.
TPxBitmap::TPxBitmap(const TPxBitmap& Owner, TPxLocation Location)
    : FMapped(std::make_unique<TPxMemoryMapped>()), FLocation(Location), FMemoryLimit(Owner.FMemoryLimit) {}

TPxBitmap::~TPxBitmap() {
    FreeImage();
}

// Unmaps both the sliding window of MapFileRow and the views handed out by GetRow. Row pointers
// into the file are dead afterwards.
void TPxBitmap::ReleaseRowViews() {
    if (FRowView != nullptr) FMapped->UnMap(FRowView);
    FRowView = nullptr;
    FRowViewStart = FRowViewLength = 0;
    for (auto it = FRowViews.rbegin(); it != FRowViews.rend(); ++it)
        FMapped->UnMap(it->View);
    FRowViews.clear();
}

// Row views go before the mapping they belong to, and the row table goes before the bitmap its
// pointers lead into. A wrapped framework bitmap is only forgotten, since FOwnBitmap does not hold
// it. Size, format and the wrap flag are left for the caller to reset.
void TPxBitmap::ReleaseStorage() {
    ReleaseRowViews();
    FPalette.clear();
    FPaletteCount = 0;
    FMapped->DeAllocate();
    FMemory.reset();
    FreeBitmapScanlines();
    FOwnBitmap.reset();
    FBitmap = nullptr;
}

// Leaves FPixelFormat, FLocation, FIsAlpha and the memory limit alone. Allocate depends on
// FLocation surviving this call, as it is the place asked for.
void TPxBitmap::FreeImage() {
    ReleaseStorage();
    FAlphaChannel.reset();
    FWidth = FHeight = FRowLen = FBitCount = 0;
    FFull = false;
    FWrapped = false;
}

// Gives the bitmap a new size and format, dropping its palette and alpha channel. Old pixels are
// not carried over; code that needs them goes through Rebuild.
void TPxBitmap::Allocate(int32_t Width, int32_t Height, TPxPixelFormat Format) {
    if (!FWrapped) {
        FreeImage();
    } else {
        // The caller's framework bitmap is kept and reshaped.
        ReleaseRowViews();
        FAlphaChannel.reset();
        FPalette.clear();
        FPaletteCount = 0;
        FreeBitmapScanlines();
    }
    FWidth = Width;
    FHeight = Height;
    FPixelFormat = Format;
    AllocateImage();
}

// Allocates for the size, format and location already set in the fields. The location is a
// request: it may be changed here according to size or when no file can be made, so callers must
// read FLocation afterwards. An empty size or format returns without storage and without an error.
void TPxBitmap::AllocateImage() {
    FFull = false;
    FBitCount = 0;
    FRowLen = 0;
    if (FWidth <= 0 || FHeight <= 0 || FPixelFormat == pxnull) return;
    // A failed allocation leaves the bitmap empty.
    auto discard = [this]() {
        ReleaseStorage();
        FWidth = FHeight = FRowLen = FBitCount = 0;
        // ReleaseStorage has cleared FBitmap, and a wrap flag without a bitmap would break the
        // state that CheckIntegrity demands.
        FWrapped = false;
    };
    auto refuse = [&discard]() {
        discard();
        RefuseSize();
    };
    if (!PxImageSizeFits(FWidth, FHeight)) refuse();
    int32_t bits = PxFormatBitCount(FPixelFormat);
    int64_t rowLen = _BitmapRowLen(FWidth, bits);
    // FRowLen is a 32-bit signed field, so a longer row must be refused before the cast below.
    if (rowLen > std::numeric_limits<int32_t>::max()) refuse();
    if (FPixelFormat == px8p) {
        // The palette has its full 256 entries from the start, so each 8-bit pixel value is a
        // valid index. The entries are zero until they are set.
        FPalette.assign(256, TRGB{});
        FPaletteCount = 256;
    } else {
        FPalette.clear();
        FPaletteCount = 0;
    }
    FBitCount = bits;
    FRowLen = int32_t(rowLen);
    // The product is taken in 64 bits. Rows of 120000 bytes times a height of 40000 make
    // 4800000000, which is above FourGB and would wrap in 32 bits.
    uint64_t size = uint64_t(rowLen) * uint64_t(FHeight);
    // Small file images move to memory and large memory images move to a file. A size exactly at
    // the limit stays where it was asked for, and a framework bitmap is never moved.
    if (FLocation == pxFile && size < FourGB && size < FMemoryLimit)
        FLocation = pxMemory;
    else if (FLocation == pxMemory && (size >= FourGB || size > FMemoryLimit))
        FLocation = pxFile;
    // When no file can be made, memory is tried even for an image above the limit; the checks
    // below then decide whether it can be held.
    if (FLocation == pxFile && !FMapped->AllocateFile(AnsiString(), uint32_t(size), uint32_t(size >> 32)))
        FLocation = pxMemory;
    if (FLocation == pxMemory) {
        // Matters where size_t has 32 bits: the cast for calloc would otherwise cut the size and
        // yield a block too small for the rows.
        if (size > std::numeric_limits<size_t>::max()) refuse();
        void* p = std::calloc(size_t(size), 1);
        if (p == nullptr) refuse();
        // The block comes from calloc, so the pointer must carry std::free as its deleter.
        FMemory = std::unique_ptr<uint8_t, void (*)(void*)>(static_cast<uint8_t*>(p), std::free);
    } else if (FLocation == pxTBitmap) {
        // The calls below can throw after the size fields are set. The guard then empties the
        // bitmap, as refuse does for the other locations, and the exception goes on to the caller.
        TScopeFail undo(discard);
        AllocateFrameworkBitmap();
    }
}

// Uses the wrapped bitmap when there is one, otherwise a bitmap owned by this object, and gives it
// the format and size from the fields.
void TPxBitmap::AllocateFrameworkBitmap() {
    if (!FWrapped) {
        if (!FOwnBitmap) FOwnBitmap = std::make_unique<TBitmap>();
        FBitmap = FOwnBitmap.get();
    }
    TPixelFormat pf = pf24bit;
    switch (FPixelFormat) {
    case px1g:
        pf = pf1bit;
        break;
    case px8p:
    case px8g:
        pf = pf8bit;
        break;
    case px16g:
        // A framework bitmap has no 16-bit grey: the image becomes 8-bit grey.
        pf = pf8bit;
        // Bit count and row length must change with the format, because they were computed for 16
        // bits. CopyRowsFrom notices the new format and narrows the pixels.
        FPixelFormat = px8g;
        FBitCount = 8;
        FRowLen = int32_t(_BitmapRowLen(FWidth, 8));
        break;
    default:
        break;
    }
    // Framework bitmaps are made small before their format changes, then sized.
    FBitmap->SetSize(1, 1);
    FBitmap->SetPixelFormat(pf);
    // The framework treats 8-bit pixels as palette indexes, so a grey image needs a ramp in which
    // index i shows grey i.
    if (FPixelFormat == px8g) {
        std::vector<TRGB> ramp = GreyRamp();
        SetFrameworkPalette(FBitmap, ramp.data(), 256);
    }
    FBitmap->SetSize(FWidth, FHeight);
    // A size that was not accepted is treated as an allocation failure; the guard in AllocateImage
    // does the cleaning up.
    if (FBitmap->GetWidth() != FWidth || FBitmap->GetHeight() != FHeight) RefuseSize();
    // Must follow the last SetSize, since the table holds raw row addresses of the bitmap in its
    // final shape.
    BuildBitmapScanlines();
}

void TPxBitmap::FreeBitmapScanlines() {
    FBitmapScanlines.clear();
}

// Caches the address of each row so that RowAddress need not ask the bitmap. The table has to be
// rebuilt whenever the bitmap is reshaped.
void TPxBitmap::BuildBitmapScanlines() {
    FBitmapScanlines.clear();
    if (FBitmap == nullptr) return;
    int32_t h = FBitmap->GetHeight();
    FBitmapScanlines.resize(size_t(std::max(0, h)));
    for (int32_t y = 0; y < h; ++y)
        FBitmapScanlines[size_t(y)] = static_cast<uint8_t*>(FBitmap->ScanLine(y));
}

void TPxBitmap::UpdateTBitmapPalette() {
    if (FLocation != pxTBitmap || FBitmap == nullptr || FPaletteCount < 1) return;
    SetFrameworkPalette(FBitmap, FPalette.data(), FPaletteCount);
}

// Moves the whole image into Target, whose own image is freed first, without copying pixels. This
// object is left empty but usable, and keeps its location and memory limit.
void TPxBitmap::SwitchTo(TPxBitmap* Target) {
    if (Target == nullptr || Target == this) return;
    Target->FreeImage();
    // The views belong to the mapping that is about to move, so they are unmapped while FMapped is
    // still here. Pointers from GetRow do not survive the switch for a file image.
    ReleaseRowViews();
    Target->FMapped = std::move(FMapped);
    // FMapped is used without a null test throughout the class, so the emptied object needs a
    // fresh one.
    FMapped = std::make_unique<TPxMemoryMapped>();
    Target->FWidth = std::exchange(FWidth, 0);
    Target->FHeight = std::exchange(FHeight, 0);
    Target->FBitCount = std::exchange(FBitCount, 0);
    Target->FRowLen = std::exchange(FRowLen, 0);
    Target->FPixelFormat = std::exchange(FPixelFormat, pxnull);
    Target->FPalette = std::move(FPalette);
    // A moved-from vector has an unspecified content; clearing it makes it match the palette count
    // of zero.
    FPalette.clear();
    Target->FPaletteCount = std::exchange(FPaletteCount, 0);
    Target->FAlphaChannel = std::move(FAlphaChannel);
    // Being an alpha channel is what this object is, not part of the image: both keep the flag.
    Target->FIsAlpha = FIsAlpha;
    Target->FMemory = std::move(FMemory);
    Target->FBitmap = std::exchange(FBitmap, nullptr);
    Target->FOwnBitmap = std::move(FOwnBitmap);
    Target->FBitmapScanlines = std::move(FBitmapScanlines);
    FBitmapScanlines.clear();
    Target->FLocation = FLocation;
    Target->FFull = std::exchange(FFull, false);
    Target->FWrapped = std::exchange(FWrapped, false);
    Target->FDefaultDitherMethod = FDefaultDitherMethod;
}

// Works directly on the rows of a bitmap owned by the caller. With FreeOld false, an existing
// alpha channel is kept if its size matches the new bitmap; a null Bitmap then changes nothing.
void TPxBitmap::EncapsulateTBitmap(TBitmap* Bitmap, bool FreeOld) {
    if (FreeOld) FreeImage();
    if (Bitmap == nullptr) return;
    TPxPixelFormat format;
    if (Bitmap->GetPixelFormat() == pf1bit) {
        format = px1g;
    } else if (Bitmap->GetPixelFormat() == pf24bit) {
        format = px24RGB;
    } else {
        // Only 1-bit and 24-bit bitmaps can be worked on in place; the bitmap is left empty rather
        // than keep the rows of a bitmap wrapped before, which its owner may free at any time.
        FreeImage();
        return;
    }
    // Taken out first because FreeImage would destroy it.
    std::unique_ptr<TPxBitmap> alpha = std::move(FAlphaChannel);
    FreeImage();
    if (alpha && alpha->FWidth == Bitmap->GetWidth() && alpha->FHeight == Bitmap->GetHeight())
        FAlphaChannel = std::move(alpha);
    FWidth = Bitmap->GetWidth();
    FHeight = Bitmap->GetHeight();
    FPixelFormat = format;
    FBitCount = PxFormatBitCount(format);
    FRowLen = int32_t(_BitmapRowLen(FWidth, FBitCount));
    FLocation = pxTBitmap;
    // Marks the bitmap as not owned: it is never deleted here, and it must stay alive and keep its
    // shape for as long as it is wrapped.
    FWrapped = true;
    FBitmap = Bitmap;
    BuildBitmapScanlines();
}

// Copies the rows and bytes that both images have. Source and target each keep their own file
// window, so fetching a target row does not unmap the source row. Formats are expected to match,
// apart from 16-bit to 8-bit grey.
void TPxBitmap::CopyRowsFrom(TPxBitmap& Source) {
    int32_t rows = std::min(FHeight, Source.FHeight);
    if (FRowLen == 0 || Source.FRowLen == 0) return;
    bool narrow = Source.FPixelFormat == px16g && FPixelFormat == px8g;
    int32_t width = std::min(FWidth, Source.FWidth);
    for (int32_t y = 0; y < rows; ++y) {
        const uint8_t* s = Source.RowAddress(y);
        uint8_t* d = RowAddress(y);
        if (narrow) {
            // Takes the second byte of each little-endian sample, the high one: 0xABCD becomes
            // 0xAB, the same value that GetPixels shows.
            for (int32_t x = 0; x < width; ++x)
                d[x] = s[2 * x + 1];
        } else {
            std::memcpy(d, s, size_t(std::min(FRowLen, Source.FRowLen)));
        }
    }
}

void TPxBitmap::TakeAlphaChannelFrom(TPxBitmap& Source) {
    if (!FIsAlpha) FAlphaChannel = std::move(Source.FAlphaChannel);
}

// Images without a palette have a count of zero, so nothing is copied for them. A framework bitmap
// does not see the colours until UpdateTBitmapPalette runs.
void TPxBitmap::CopyPaletteFrom(const TPxBitmap& Source) {
    for (int32_t i = 0; i < std::min(FPaletteCount, Source.FPaletteCount); ++i)
        FPalette[size_t(i)] = Source.FPalette[size_t(i)];
}

// Changes the image by moving it into a temporary and letting Body build the new one here from
// Old. On success the old pixels are freed with the temporary; on an exception the old image
// returns together with its location.
void TPxBitmap::Rebuild(const std::function<void(TPxBitmap& Old)>& Body) {
    TPxBitmap temp(*this, FLocation);
    SwitchTo(&temp);
    {
        // The image goes back where it was when Body fails.
        TScopeFail back([&] {
            FreeImage();
            temp.SwitchTo(this);
        });
        Body(temp);
    }
    // The alpha channel left with the old image in SwitchTo and is brought back only once Body has
    // succeeded.
    TakeAlphaChannelFrom(temp);
}

// Moves the pixels to another kind of storage. The result may differ from Value: a small image
// sent to a file ends up in memory again, and 16-bit grey becomes 8-bit in a framework bitmap. Row
// pointers taken before are invalid afterwards.
void TPxBitmap::SetLocation(TPxLocation Value) {
    if (Value == FLocation) return;
    // The pixels stay the same, so what was known of them still holds.
    const bool full = FFull;
    Rebuild([&](TPxBitmap& Old) {
        // Set before Allocate, which reads it as the requested place.
        FLocation = Value;
        Allocate(Old.FWidth, Old.FHeight, Old.FPixelFormat);
        CopyRowsFrom(Old);
        CopyPaletteFrom(Old);
    });
    // Allocate cleared the flag, so it is put back last.
    FFull = full;
    UpdateTBitmapPalette();
}

// Asking for the canvas can move the whole image into a framework bitmap, with the effects of
// SetLocation on row pointers and 16-bit grey. The result is null for an image without storage.
TCanvas* TPxBitmap::GetCanvas() {
    if (FLocation == pxMemory || FLocation == pxFile) SetLocation(pxTBitmap);
    return FBitmap != nullptr ? FBitmap->GetCanvas() : nullptr;
}

// ---------------------------------------------------------------------------------------------------
// Rows

uint8_t* TPxBitmap::MapFileRow(int32_t Row) {
    // In the file, row 0 comes first, unlike the memory block. The 64-bit product is needed for
    // files over 4 GB.
    uint64_t offset = uint64_t(Row) * uint64_t(FRowLen);
    if (FRowView != nullptr && offset >= FRowViewStart &&
        offset + uint64_t(FRowLen) <= FRowViewStart + FRowViewLength)
        return FRowView + (offset - FRowViewStart);
    // The row lies outside the window, so the window moves and pointers into the old one become
    // invalid.
    if (FRowView != nullptr) FMapped->UnMap(FRowView);
    FRowView = nullptr;
    // Windows maps files only from multiples of the granularity. Were it 65536, offset 200000
    // would start the view at 196608 and the row would lie 3392 bytes into it.
    uint64_t start = offset - offset % Windows::FILE_MAP_GRANULARITY;
    uint64_t need = offset - start + uint64_t(FRowLen);
    // Maps up to RowWindow bytes without passing the end of the file, but always enough for the
    // row itself, even if that row is longer than the window.
    uint64_t length = std::max(need, std::min(RowWindow, FMapped->GetSize() - start));
    void* view = FMapped->Map64(start, length);
    // The address space may have no gap for the large window; a view of just the wanted row can
    // still succeed.
    if (view == nullptr && length > need) {
        length = need;
        view = FMapped->Map64(start, length);
    }
    // A row that cannot be mapped is an allocation failure, not a null row.
    if (view == nullptr) RefuseSize();
    FRowView = static_cast<uint8_t*>(view);
    FRowViewStart = start;
    FRowViewLength = length;
    return FRowView + (offset - start);
}

// Row is not checked and must lie between 0 and FHeight - 1. A bitmap without storage gives null,
// which the pixel methods do not test for.
uint8_t* TPxBitmap::RowAddress(int32_t Row) {
    switch (FLocation) {
    case pxMemory:
        if (!FMemory) return nullptr;
        // Memory rows are stored bottom up: with 3 rows of 8 bytes, row 0 starts at byte 16 and
        // row 2 at byte 0.
        return FMemory.get() + int64_t(FHeight - 1 - Row) * FRowLen;
    case pxFile:
        if (!FMapped->IsAllocated()) return nullptr;
        return MapFileRow(Row);
    case pxTBitmap:
        if (FBitmapScanlines.empty()) return nullptr;
        return FBitmapScanlines[size_t(Row)];
    default:
        return nullptr;
    }
}

// For a file image the pointer holds only until another row access moves the window. Code that
// needs several rows at once should use GetRow.
void* TPxBitmap::GetScanLine(int32_t Row) {
    return RowAddress(Row);
}

// Gives a file row a view of its own, which later row accesses leave in place. Each call maps
// anew, even for the same row, and should be matched by a FreeRow.
void* TPxBitmap::GetRow(int32_t Row) {
    if (FLocation != pxFile || !FMapped->IsAllocated()) return RowAddress(Row);
    uint64_t offset = uint64_t(Row) * uint64_t(FRowLen);
    uint64_t start = offset - offset % Windows::FILE_MAP_GRANULARITY;
    void* view = FMapped->Map64(start, offset - start + uint64_t(FRowLen));
    if (view == nullptr) RefuseSize();
    FRowViews.push_back(TRowView{Row, view});
    return static_cast<uint8_t*>(view) + (offset - start);
}

void TPxBitmap::FreeRow(int32_t Row) {
    // Searches from the newest view, so repeated GetRow calls for one row are undone in reverse
    // order. Outside the file location the list is empty and nothing happens.
    for (size_t i = FRowViews.size(); i-- > 0;) {
        if (FRowViews[i].Row == Row) {
            FMapped->UnMap(FRowViews[i].View);
            FRowViews.erase(FRowViews.begin() + ptrdiff_t(i));
            return;
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// Palette and pixels

TRGB TPxBitmap::GetPalette(int32_t Index) const {
    if (Index < 0 || Index >= FPaletteCount) return TRGB{};
    return FPalette[size_t(Index)];
}

void TPxBitmap::SetPalette(int32_t Index, const TRGB& Value) {
    if (Index < 0 || Index >= FPaletteCount) return;
    FPalette[size_t(Index)] = Value;
    // Each single change sends the whole palette to the framework bitmap.
    UpdateTBitmapPalette();
}

// Like the other format-specific accessors below, this checks neither coordinates nor format; the
// caller must know both.
bool TPxBitmap::GetPixels_ie1g(int32_t X, int32_t Y) {
    return _GetPixelbw(RowAddress(Y), X) != 0;
}

void TPxBitmap::SetPixels_ie1g(int32_t X, int32_t Y, bool Value) {
    _SetPixelbw(RowAddress(Y), X, Value ? 1 : 0);
    // Pixel writes may clear FFull but never set it, because one pixel says nothing about the
    // rest. A true flag is a promise, while false only means not known.
    if (!Value) FFull = false;
}

uint8_t TPxBitmap::GetPixels_ie8(int32_t X, int32_t Y) {
    return RowAddress(Y)[X];
}

void TPxBitmap::SetPixels_ie8(int32_t X, int32_t Y, uint8_t Value) {
    RowAddress(Y)[X] = Value;
    if (Value != 255) FFull = false;
}

uint16_t TPxBitmap::GetPixels_ie16g(int32_t X, int32_t Y) {
    uint16_t v;
    // Copying bytes avoids reading the row through a pointer of another type.
    std::memcpy(&v, RowAddress(Y) + 2 * int64_t(X), 2);
    return v;
}

void TPxBitmap::SetPixels_ie16g(int32_t X, int32_t Y, uint16_t Value) {
    std::memcpy(RowAddress(Y) + 2 * int64_t(X), &Value, 2);
    if (Value != 65535) FFull = false;
}

TRGB TPxBitmap::GetPixels_ie24RGB(int32_t X, int32_t Y) {
    return *GetPPixels_ie24RGB(X, Y);
}

TRGB* TPxBitmap::GetPPixels_ie24RGB(int32_t X, int32_t Y) {
    // Writing through this pointer bypasses FFull, and for a file image it lives only as long as
    // the row window.
    return reinterpret_cast<TRGB*>(RowAddress(Y) + 3 * int64_t(X));
}

void TPxBitmap::SetPixels_ie24RGB(int32_t X, int32_t Y, const TRGB& Value) {
    *GetPPixels_ie24RGB(X, Y) = Value;
    if (Value.r != 255 || Value.g != 255 || Value.b != 255) FFull = false;
}

// Returns a colour for each format, so callers need not know how pixels are stored. Palette images
// go through GetPalette, and 16-bit grey keeps only its high byte.
TRGB TPxBitmap::GetPixels(int32_t X, int32_t Y) {
    switch (FPixelFormat) {
    case px1g: {
        uint8_t v = GetPixels_ie1g(X, Y) ? 255 : 0;
        return TRGB{v, v, v};
    }
    case px8p:
        return GetPalette(GetPixels_ie8(X, Y));
    case px8g: {
        uint8_t v = GetPixels_ie8(X, Y);
        return TRGB{v, v, v};
    }
    case px16g: {
        uint8_t v = uint8_t(GetPixels_ie16g(X, Y) >> 8);
        return TRGB{v, v, v};
    }
    case px24RGB:
        return GetPixels_ie24RGB(X, Y);
    default:
        return TRGB{};
    }
}

// Even this read creates the alpha channel if there is none yet. An object that is itself an alpha
// channel answers 255.
uint8_t TPxBitmap::GetAlpha(int32_t X, int32_t Y) {
    TPxBitmap* a = GetAlphaChannel();
    return a != nullptr ? a->GetPixels_ie8(X, Y) : 255;
}

void TPxBitmap::SetAlpha(int32_t X, int32_t Y, uint8_t Value) {
    TPxBitmap* a = GetAlphaChannel();
    if (a == nullptr) return;
    a->SetPixels_ie8(X, Y, Value);
    // The setter above cleared the flag of the channel; the image's own flag has to go as well.
    if (Value != 255) FFull = false;
}

// ---------------------------------------------------------------------------------------------------
// Alpha channel

TPxBitmap* TPxBitmap::GetAlphaChannel() {
    if (FIsAlpha) return nullptr;
    // Created on first use, opaque and of the same size as the image, so this can fail for lack of
    // memory.
    if (!FAlphaChannel) FAlphaChannel = std::make_unique<TPxBitmap>(FWidth, FHeight, FLocation);
    return FAlphaChannel.get();
}

void TPxBitmap::RemoveAlphaChannel() {
    if (!FIsAlpha) FAlphaChannel.reset();
}

// ---------------------------------------------------------------------------------------------------
// Fills

void TPxBitmap::Fill(int32_t Value) {
    if (FPixelFormat == pxnull || FRowLen == 0 || FHeight <= 0) return;
    switch (FPixelFormat) {
    case px1g:
        for (int32_t y = 0; y < FHeight; ++y)
            std::memset(RowAddress(y), Value != 0 ? 0xFF : 0, size_t(FRowLen));
        // Whole rows were written, so here the flag can be set as well as cleared.
        FFull = Value != 0;
        break;
    case px8p:
    case px8g:
        for (int32_t y = 0; y < FHeight; ++y)
            std::memset(RowAddress(y), Value & 0xFF, size_t(FRowLen));
        // Compares the full value, not the byte stored: 511 writes 255 everywhere yet leaves the
        // flag false, which is allowed because false promises nothing.
        FFull = Value == 255;
        break;
    case px16g: {
        // One row is prepared and then copied to each address, since rows need not be adjacent or
        // in order in storage.
        std::vector<uint16_t> row(static_cast<size_t>(FWidth), uint16_t(Value));
        for (int32_t y = 0; y < FHeight; ++y)
            std::memcpy(RowAddress(y), row.data(), size_t(FWidth) * 2);
        FFull = Value == 65535;
        break;
    }
    case px24RGB: {
        TRGB c = TColor2TRGB(Value);
        std::vector<TRGB> row(static_cast<size_t>(FWidth), c);
        for (int32_t y = 0; y < FHeight; ++y)
            std::memcpy(RowAddress(y), row.data(), size_t(FWidth) * 3);
        FFull = c.r == 255 && c.g == 255 && c.b == 255;
        break;
    }
    default:
        break;
    }
}

// Both corners are inclusive and clipped to the image: X1 = -5 and X2 = 3 fill columns 0 to 3, 4
// pixels. Corners in reverse order fill nothing. A partial fill can only clear FFull.
void TPxBitmap::FillRect(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t Value) {
    if (FPixelFormat == pxnull || FRowLen == 0) return;
    X1 = std::max(X1, 0);
    Y1 = std::max(Y1, 0);
    X2 = std::min(X2, FWidth - 1);
    Y2 = std::min(Y2, FHeight - 1);
    if (X2 < X1 || Y2 < Y1) return;
    size_t n = size_t(X2 - X1 + 1);
    switch (FPixelFormat) {
    case px1g:
        for (int32_t y = Y1; y <= Y2; ++y)
            FillBitRun(RowAddress(y), X1, X2, Value != 0);
        if (Value == 0) FFull = false;
        break;
    case px8p:
    case px8g:
        for (int32_t y = Y1; y <= Y2; ++y)
            std::memset(RowAddress(y) + X1, Value & 0xFF, n);
        if (Value != 255) FFull = false;
        break;
    case px16g: {
        std::vector<uint16_t> run(n, uint16_t(Value));
        for (int32_t y = Y1; y <= Y2; ++y)
            std::memcpy(RowAddress(y) + 2 * int64_t(X1), run.data(), n * 2);
        if (Value != 65535) FFull = false;
        break;
    }
    case px24RGB: {
        TRGB c = TColor2TRGB(Value);
        std::vector<TRGB> run(n, c);
        for (int32_t y = Y1; y <= Y2; ++y)
            std::memcpy(RowAddress(y) + 3 * int64_t(X1), run.data(), n * 3);
        if (c.r != 255 || c.g != 255 || c.b != 255) FFull = false;
        break;
    }
    default:
        break;
    }
}

// Compares bytes rather than pixels, so one loop serves each format: a full pixel has all its bits
// set, whether it is 1, 255, 65535 or white. It stops at the first other byte.
void TPxBitmap::SyncFull() {
    FFull = false;
    if (FRowLen == 0 || FHeight <= 0) return;
    for (int32_t y = 0; y < FHeight; ++y) {
        const uint8_t* r = RowAddress(y);
        for (int32_t i = 0; i < FRowLen; ++i)
            if (r[i] != 255) return;
    }
    FFull = true;
}

// ---------------------------------------------------------------------------------------------------
// Integrity

void TPxBitmap::CheckIntegrity() const {
    // Throws on the first broken rule, so later checks may rely on the earlier ones.
    auto fail = [](const char* What) { throw Exception(AnsiString("TPxBitmap integrity: ") + What); };
    bool hasStorage = FMemory || FMapped->IsAllocated() || (FBitmap != nullptr && !FBitmapScanlines.empty());
    bool shouldHave = FWidth > 0 && FHeight > 0 && FPixelFormat != pxnull;
    if (shouldHave != hasStorage) fail("storage does not match the size and format");
    // At most one of the memory block, the file and the framework bitmap may be in use.
    if (int(FMemory != nullptr) + int(FMapped->IsAllocated()) + int(FBitmap != nullptr) > 1)
        fail("storage in more than one place");
    if (FWrapped && FBitmap == nullptr) fail("wrap flag without a framework bitmap");
    if (FOwnBitmap && FBitmap != FOwnBitmap.get()) fail("owned framework bitmap not in use");
    if (FWrapped && FOwnBitmap) fail("wrapped and owned framework bitmap");
    if (FRowView == nullptr && FRowViewLength != 0) fail("row view length without a view");
    if (!FRowViews.empty() && FLocation != pxFile) fail("row views outside the file location");
    if (hasStorage) {
        if (FBitCount != PxFormatBitCount(FPixelFormat)) fail("bit count does not match the format");
        if (FRowLen != _BitmapRowLen(FWidth, FBitCount)) fail("row length does not match the width");
        uint64_t size = uint64_t(FRowLen) * uint64_t(FHeight);
        switch (FLocation) {
        case pxMemory:
            if (!FMemory) fail("memory location without a block");
            break;
        case pxFile:
            if (!FMapped->IsAllocated() || FMapped->GetSize() < size) fail("file smaller than the image");
            // Each mapped view must be either the row window or an entry in FRowViews; another
            // count means that a view was lost or unmapped behind the class's back.
            if (FMapped->GetViewCount() != FRowViews.size() + (FRowView != nullptr ? 1 : 0))
                fail("file views not accounted for");
            break;
        case pxTBitmap:
            if (FBitmap == nullptr || FBitmap->GetWidth() != FWidth || FBitmap->GetHeight() != FHeight)
                fail("framework bitmap size differs");
            if (FBitmapScanlines.size() != size_t(FHeight)) fail("row table size differs");
            // AllocateFrameworkBitmap turns that format into 8-bit grey, so it cannot remain here.
            if (FPixelFormat == px16g) fail("16-bit grey in a framework bitmap");
            break;
        }
    } else if (FBitCount != 0 || FRowLen != 0) {
        fail("bit count or row length without storage");
    }
    if (FPixelFormat == px8p && hasStorage) {
        if (FPaletteCount != 256 || FPalette.size() != 256) fail("palette image without 256 entries");
    } else if (FPaletteCount != 0 || !FPalette.empty()) {
        fail("palette on an image without one");
    }
    if (FAlphaChannel) {
        if (FIsAlpha) fail("alpha channel with an alpha channel");
        const TPxBitmap& a = *FAlphaChannel;
        if (!a.FIsAlpha) fail("alpha channel not flagged");
        if (a.FWidth != FWidth || a.FHeight != FHeight) fail("alpha channel size differs");
        if (a.FPixelFormat != px8g && a.FWidth > 0 && a.FHeight > 0) fail("alpha channel not 8-bit grey");
        // Goes one level deep, because an alpha channel that has a channel of its own fails the
        // check above.
        a.CheckIntegrity();
    }
}
