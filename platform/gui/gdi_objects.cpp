// Kelvor GUI layer: the handle table and the GDI objects (pens, brushes, fonts, bitmaps, palettes,
// icons), stock objects, GetObject and DeleteObject, device-independent bitmaps.
#include "platform/gui/gdi_private.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>
#include <utility>

namespace Gdi {

namespace {

// Keeps the process-wide record of live drawing objects and icons, and creates, queries, converts
// and frees them. A handle is the object's address, accepted only while that address is in one of
// the table's sets. Creation functions fill an object and register it as their last step;
// DeleteObject frees it, or marks it when it is still selected, and ReleaseSelected completes the
// deletion. Pixel exchange goes through TSurface: DIBSurface describes a caller's DIB, SurfaceOf a
// bitmap object, and CopyPixels converts between the two. Pattern brushes and icons hold their own
// copies of bitmaps, so the source handles can be deleted at once.
struct TTable {
    // Recursive because DeleteObject, DestroyIcon and ReleaseSelected hold it while calling
    // functions that take it again.
    std::recursive_mutex Lock;
    std::unordered_set<TDrawObject*> Objects;
    // Icons have a set of their own, so DeleteObject does not find them; DestroyIcon is their way
    // out.
    std::unordered_set<TIconObject*> Icons;
};

TTable& Table() {
    static TTable* t = new TTable; // lives for the whole process: handles may be freed at exit
    return *t;
}

// Largest bitmap accepted: 32768 x 32768 pixels and 1 GiB of pixel memory.
constexpr int64_t MaxBitmapSide = 32768;
constexpr int64_t MaxBitmapBytes = int64_t(1) << 30;

// Bytes per row (padded to 32 bits) of a bitmap of the given geometry; 0 when the geometry is not one
// that is accepted.
int64_t CheckedStride(int64_t Width, int64_t Height, int BitCount) {
    // The limits are checked before the multiplications below, which keeps the products small and
    // the returned stride within an int.
    if (Width <= 0 || Height <= 0 || Width > MaxBitmapSide || Height > MaxBitmapSide) return 0;
    if (BitCount != 1 && BitCount != 4 && BitCount != 8 && BitCount != 16 && BitCount != 24 && BitCount != 32)
        return 0;
    // Rounds the row up to whole 32-bit words: 10 pixels of 24 bits are 240 bits, which become 8
    // words or 32 bytes.
    int64_t stride = ((Width * BitCount + 31) / 32) * 4;
    // The byte limit is inclusive: 32768 x 32768 at 8 bits is exactly 1 GiB and passes, while at
    // 16 bits it is refused.
    return stride * Height > MaxBitmapBytes ? 0 : stride;
}

// A BI_BITFIELDS DIB's masks (red, green, blue, and alpha where the header holds an alpha mask), read
// where its header keeps them. The masks are read at any byte offset, since the header comes from the
// caller.
TColorMasks DibMasks(const BITMAPINFOHEADER& Header) {
    // The address is computed from Header itself, so the reference has to point into the caller's
    // complete info block. A header copied on its own would not bring the bytes around it along.
    return ReadDibMasks(reinterpret_cast<const uint8_t*>(&Header) + DibMasksOffset(Header.biSize),
                        Header.biSize);
}

// Palette entries of a table of 0x00RRGGBB colours.
std::vector<PALETTEENTRY> PaletteEntries(const std::vector<uint32_t>& Colors) {
    std::vector<PALETTEENTRY> out;
    for (uint32_t c : Colors) {
        PALETTEENTRY e;
        e.peRed = uint8_t(c >> 16);
        e.peGreen = uint8_t(c >> 8);
        e.peBlue = uint8_t(c);
        out.push_back(e);
    }
    return out;
}

} // namespace

// Lets code combine a lookup with a change of the object as one step, as DeleteObject and
// DestroyIcon do.
std::recursive_mutex& TableLock() {
    return Table().Lock;
}

// From here on the table's rules govern the object's life. It must come from new, because
// DeleteObject and FreeObject end it with delete.
HGDIOBJ Register(TDrawObject* Obj) {
    std::lock_guard<std::recursive_mutex> g(Table().Lock);
    Table().Objects.insert(Obj);
    return reinterpret_cast<HGDIOBJ>(Obj);
}

// The address is compared with the set before it is used as an object, so a stale or foreign value
// yields nullptr rather than a read through it. The lock ends with the call; code that must keep
// the object from being deleted meanwhile holds TableLock around lookup and use.
TDrawObject* Lookup(HGDIOBJ H) {
    if (H == nullptr) return nullptr;
    auto* o = reinterpret_cast<TDrawObject*>(H);
    std::lock_guard<std::recursive_mutex> g(Table().Lock);
    return Table().Objects.count(o) != 0 ? o : nullptr;
}

// The object leaves the set before it is destroyed, so a lookup cannot hand out a pointer to
// something half destroyed.
static void FreeObject(TDrawObject* o) {
    {
        std::lock_guard<std::recursive_mutex> g(Table().Lock);
        Table().Objects.erase(o);
    }
    delete o;
}

void ReleaseSelected(TDrawObject* Obj) {
    if (Obj == nullptr) return;
    std::lock_guard<std::recursive_mutex> g(Table().Lock);
    // Obj may already be gone, so membership is tested before its fields are read.
    if (Table().Objects.count(Obj) == 0) return;
    if (Obj->SelectCount > 0) --Obj->SelectCount;
    // Completes a deletion that DeleteObject put off. An object selected twice and then deleted
    // stays after the first release, with a count of 1, and is freed by the second.
    if (Obj->SelectCount == 0 && Obj->DeletePending && !Obj->Stock) FreeObject(Obj);
}

HICON RegisterIcon(TIconObject* Icon) {
    std::lock_guard<std::recursive_mutex> g(Table().Lock);
    Table().Icons.insert(Icon);
    return reinterpret_cast<HICON>(Icon);
}

TIconObject* LookupIcon(HICON Icon) {
    if (Icon == nullptr) return nullptr;
    auto* o = reinterpret_cast<TIconObject*>(Icon);
    std::lock_guard<std::recursive_mutex> g(Table().Lock);
    return Table().Icons.count(o) != 0 ? o : nullptr;
}

// Stock objects are left out because they are created on first request and would make the number
// depend on which had been asked for. Objects waiting for deletion still count.
int ObjectCount() {
    std::lock_guard<std::recursive_mutex> g(Table().Lock);
    int n = 0;
    for (TDrawObject* o : Table().Objects)
        if (!o->Stock) ++n;
    return n + int(Table().Icons.size());
}

HRGN NewRegion(const QRegion& R) {
    auto* r = new TRegionObject;
    r->Rgn = R;
    return Register(r);
}

bool AllocateBitmap(TBitmapObject& B, int Width, int Height, int BitCount, bool BottomUp) {
    int64_t stride = CheckedStride(Width, Height, BitCount);
    // A refused geometry returns before B is touched, so the caller's object keeps its earlier
    // state.
    if (stride == 0) return false;
    int64_t bytes = stride * Height;
    B.Width = Width;
    B.Height = Height;
    B.BitCount = BitCount;
    B.Stride = int(stride);
    B.BottomUp = BottomUp;
    // Storage consists of 32-bit words, which aligns the pixels for whole-word access; the stride
    // is a multiple of 4, so the division is exact. The pixels start as zero.
    B.Storage.assign(size_t(bytes / 4), 0u);
    // Bits points into Storage and has to be set again whenever that vector is replaced or
    // resized.
    B.Bits = reinterpret_cast<uint8_t*>(B.Storage.data());
    // An earlier view may refer to the old pixel memory, so it is dropped together with it.
    B.View = QImage();
    return true;
}

// Copies geometry, pixels, colours and masks into fresh storage. Selection count, pending
// deletion, stock flag and cached view stay behind, so the clone starts a life of its own.
std::shared_ptr<TBitmapObject> CloneBitmap(const TBitmapObject& B) {
    auto c = std::make_shared<TBitmapObject>();
    c->Width = B.Width;
    c->Height = B.Height;
    c->BitCount = B.BitCount;
    c->Stride = B.Stride;
    c->BottomUp = B.BottomUp;
    c->IsDIB = B.IsDIB;
    c->MonoDDB = B.MonoDDB;
    c->Masks = B.Masks;
    c->Colors = B.Colors;
    c->Storage.assign(size_t(int64_t(B.Stride) * B.Height / 4), 0u);
    c->Bits = reinterpret_cast<uint8_t*>(c->Storage.data());
    if (B.Bits != nullptr) std::memcpy(c->Bits, B.Bits, size_t(int64_t(B.Stride) * B.Height));
    return c;
}

// Tells whether a 32-bit image seems to use its fourth byte. DrawIconEx blends by alpha on this
// answer; with all high bytes zero the image would otherwise vanish.
bool TBitmapObject::AnyHighByte() const {
    if (BitCount != 32 || Bits == nullptr) return false;
    for (uint32_t v : Storage)
        if ((v >> 24) != 0) return true;
    return false;
}

HBITMAP RegisterBitmapCopy(const TBitmapObject& B) {
    auto* o = new TBitmapObject;
    *o = std::move(*CloneBitmap(B));
    // Taken from the new object's own vector, so the pointer is right however the assignment
    // passed the buffer on.
    o->Bits = reinterpret_cast<uint8_t*>(o->Storage.data());
    return Register(o);
}

// The surface borrows: its pixel and palette pointers lead into B, so it is usable while B lives
// and its Storage and Colors are not resized. A bitmap without bits gives an empty surface.
TSurface SurfaceOf(TBitmapObject& B) {
    TSurface s;
    if (B.Bits == nullptr) return s;
    s.Width = B.Width;
    s.Height = B.Height;
    s.Bpp = B.BitCount;
    s.Masks = B.Masks;
    s.MonoDDB = B.MonoDDB;
    s.Bits = B.Row(0);
    // Together with Row(0) this lets users step down the image by adding Stride. In a bottom-up
    // bitmap the next lower image row lies earlier in memory, hence the negative value.
    s.Stride = B.BottomUp ? -ptrdiff_t(B.Stride) : ptrdiff_t(B.Stride);
    s.Palette = B.Colors.empty() ? nullptr : B.Colors.data();
    s.PaletteSize = int(B.Colors.size());
    // Device bitmaps keep an opaque high byte so that their pixels are valid Qt RGB32 images.
    s.AlphaFill = (!B.IsDIB && B.BitCount == 32) ? 0xFF000000u : 0u;
    return s;
}

// Colours are 0x00RRGGBB. The vectors are static, so references and pointers to them stay valid;
// depths other than 1 and 4 get the 256-colour table.
const std::vector<uint32_t>& DefaultColors(int Bpp) {
    static const std::vector<uint32_t> mono = {0x000000, 0xFFFFFF};
    static const std::vector<uint32_t> vga = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                              0x008080, 0x808080, 0xC0C0C0, 0xFF0000, 0x00FF00, 0xFFFF00,
                                              0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    static const std::vector<uint32_t> pal256 = [] {
        // The 16 VGA colours, a 6x6x6 colour cube and a grey ramp.
        std::vector<uint32_t> p = vga;
        // The steps of 51 run from 0 to 255. With the 16 VGA colours before it, the cube brings
        // the table to 16 + 216 = 232 entries.
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b)
                    p.push_back(uint32_t(r * 51) << 16 | uint32_t(g * 51) << 8 | uint32_t(b * 51));
        // Fills the 24 places left, with greys from 8 to 238.
        for (int i = 0; p.size() < 256; ++i) {
            uint32_t v = uint32_t(8 + i * 10);
            if (v > 255) v = 255;
            p.push_back(v << 16 | v << 8 | v);
        }
        return p;
    }();
    if (Bpp == 1) return mono;
    if (Bpp == 4) return vga;
    return pal256;
}

// ---- DIB descriptions ------------------------------------------------------------------------------

// Decodes RLE8/RLE4 data into bottom-up rows of the given depth; stops cleanly at the end of input.
void DecodeRle(const uint8_t* In, size_t Size, int W, int H, int Bpp, int Stride, std::vector<uint8_t>& Out) {
    // Zeroed first, because delta and end-of-line codes can skip pixels that are then never
    // written.
    Out.assign(size_t(Stride) * size_t(H), 0);
    DecodeRleOver(In, Size, W, H, Bpp, Stride, Out.data());
}

// Decodes onto rows that already hold something, so pixels the codes skip keep their value. Rows
// are laid out in coded order, the first coded row at Rows, and the caller must provide H rows of
// Stride bytes.
void DecodeRleOver(const uint8_t* In, size_t Size, int W, int H, int Bpp, int Stride, uint8_t* Rows) {
    int x = 0, y = 0;
    size_t i = 0;
    // Ignores positions outside the bitmap, so the code loop need not test them for each pixel.
    auto put = [&](int px, int py, uint8_t v) {
        if (px < 0 || px >= W || py < 0 || py >= H) return;
        uint8_t* row = Rows + size_t(py) * size_t(Stride);
        if (Bpp == 8) {
            row[px] = v;
        } else {
            uint8_t& b = row[px / 2];
            // Two 4-bit pixels share a byte, the even one in the high half; the neighbour's half
            // is kept.
            b = (px & 1) ? uint8_t((b & 0xF0) | (v & 0x0F)) : uint8_t((b & 0x0F) | (v << 4));
        }
    };
    while (i + 1 < Size && y < H) {
        uint8_t n = In[i], c = In[i + 1];
        i += 2;
        if (n > 0) {
            // Only the part inside the row is written; x stops at the row's end, so that codes that
            // never end their row cost nothing more and cannot carry x past the int range.
            for (int k = 0; k < n && x < W; ++k) {
                // An encoded RLE4 run alternates between the two halves of its byte: a count of 3
                // with 0x5A gives 5, A, 5.
                uint8_t v = Bpp == 8 ? c : ((k & 1) ? (c & 0x0F) : (c >> 4));
                put(x++, y, v);
            }
            continue;
        }
        if (c == 0) { // end of line
            x = 0;
            ++y;
        } else if (c == 1) { // end of bitmap
            break;
        } else if (c == 2) { // delta
            // The two offset bytes must be there as well; input that ends inside a code ends the
            // decoding and keeps what was written so far.
            if (i + 1 >= Size) break;
            // x is held at the row's end, where further runs write nothing. y may pass the last
            // row, and the loop condition then stops the decoding.
            x = std::min(x + In[i], W);
            y += In[i + 1];
            i += 2;
        } else { // absolute run of c pixels
            int bytes = Bpp == 8 ? c : (c + 1) / 2;
            // The run's data must lie completely inside the input before a byte of it is read.
            if (i + size_t(bytes) > Size) break;
            for (int k = 0; k < c && x < W; ++k) {
                uint8_t v = Bpp == 8
                                ? In[i + size_t(k)]
                                : ((k & 1) ? (In[i + size_t(k / 2)] & 0x0F) : (In[i + size_t(k / 2)] >> 4));
                put(x++, y, v);
            }
            // Absolute runs are padded to 16 bits, so 5 pixels of RLE4 take 3 bytes and advance by
            // 4. The full length is skipped even when the row's end cut the run short.
            i += size_t((bytes + 1) & ~1);
        }
    }
}

// Decodes with one row of memory, one byte per pixel in either depth. Want is asked once for each
// row in rising order, and Row gets those it accepted. The buffer is reused after the callback, so
// Row has to consume or copy it during the call.
void DecodeRleRows(const uint8_t* In, size_t Size, int W, int H, int Bpp,
                   const std::function<bool(int)>& Want,
                   const std::function<void(int, const uint8_t*)>& Row) {
    if (W <= 0 || H <= 0) return;
    std::vector<uint8_t> row(size_t(W), 0);
    int x = 0, y = 0;
    bool want = Want(0), written = false;
    // Hands on the row being decoded when it is taken, then each row passed over on the way to row To
    // (all of them unset) that is taken.
    const auto leave = [&](int64_t To) {
        while (y < To && y < H) {
            if (want) {
                Row(y, row.data());
                // Clearing is needed just after a row that received pixels; long stretches of
                // empty rows cost no refill.
                if (written) std::fill(row.begin(), row.end(), uint8_t(0));
                written = false;
            }
            ++y;
            want = y < H && Want(y);
        }
    };
    size_t i = 0;
    while (i + 1 < Size && y < H) {
        const uint8_t n = In[i], c = In[i + 1];
        i += 2;
        if (n > 0) {
            if (!want) {
                // The column is followed even in rows that nobody wants, because a delta code
                // moves down without resetting x and may lead from here into the middle of a
                // wanted row.
                x = std::min(x + int(n), W);
                continue;
            }
            for (int k = 0; k < n && x < W; ++k)
                row[size_t(x++)] = Bpp == 8 ? c : ((k & 1) ? (c & 0x0F) : (c >> 4));
            written = true;
            continue;
        }
        if (c == 0) { // end of line
            x = 0;
            leave(int64_t(y) + 1);
        } else if (c == 1) { // end of bitmap
            break;
        } else if (c == 2) { // delta
            if (i + 1 >= Size) break;
            x = std::min(x + In[i], W);
            // Computed in 64 bits and passed to leave, which stops at H, so a delta beyond the
            // bottom does no harm. A delta of zero rows leaves the current row open.
            const int64_t to = int64_t(y) + In[i + 1];
            i += 2;
            leave(to);
        } else { // absolute run of c pixels
            const int bytes = Bpp == 8 ? c : (c + 1) / 2;
            if (i + size_t(bytes) > Size) break;
            if (!want) {
                x = std::min(x + int(c), W);
            } else {
                for (int k = 0; k < c && x < W; ++k)
                    row[size_t(x++)] =
                        Bpp == 8 ? In[i + size_t(k)]
                                 : ((k & 1) ? (In[i + size_t(k / 2)] & 0x0F) : (In[i + size_t(k / 2)] >> 4));
                written = true;
            }
            i += size_t((bytes + 1) & ~1);
        }
    }
    // Hands on the row in progress and the untouched ones after it, whether the codes ended
    // properly, broke off or ran out. After a full decode y is already H and this does nothing.
    leave(H);
}

// The bytes in front of the pixels of a packed DIB: header plus colour table or masks. Pixel data
// is found by adding this to the start, so it has to agree with the layout that DIBSurface reads.
size_t DIBInfoSize(const BITMAPINFO* Info, UINT Usage) {
    const BITMAPINFOHEADER& h = Info->bmiHeader;
    if (h.biSize == sizeof(BITMAPCOREHEADER)) {
        auto* c = reinterpret_cast<const BITMAPCOREHEADER*>(Info);
        // Core headers have no colour count, so the table is full size with 3 bytes an entry: 768
        // bytes at 8 bits.
        return sizeof(BITMAPCOREHEADER) + (c->bcBitCount <= 8 ? size_t(3) << c->bcBitCount : 0);
    }
    size_t n = std::max<size_t>(h.biSize, 40);
    if (h.biBitCount <= 8) {
        // A claimed count larger than the depth can address is cut down. An 8-bit DIB with
        // biClrUsed 16 has 16 entries, so 40 + 64 = 104 bytes with a plain header and RGB colours.
        size_t entries = h.biClrUsed != 0 ? std::min<size_t>(h.biClrUsed, size_t(1) << h.biBitCount)
                                          : size_t(1) << h.biBitCount;
        // With DIB_PAL_COLORS the table holds 16-bit palette indexes instead of four-byte colours.
        n += entries * (Usage == DIB_PAL_COLORS ? 2 : 4);
    } else if (h.biCompression == BI_BITFIELDS) {
        n += DibMasksAfterHeader(h.biSize);
    }
    return n;
}

// Makes a copy of the header whose height is Lines, for callers that hold just a band of the
// image. The result points into Storage and ends with the next change to that vector.
BITMAPINFO* PartialDIBInfo(const BITMAPINFO* Info, UINT Usage, UINT Lines, std::vector<uint8_t>& Storage) {
    size_t used = DIBInfoSize(Info, Usage);
    // Room for a full 256-entry table, zeroed beyond what the source supplies, so a reader of the
    // copy finds black entries there instead of running off its end.
    Storage.assign(std::max<size_t>(used, size_t(Info->bmiHeader.biSize) + 256 * 4 + 12), 0);
    std::memcpy(Storage.data(), Info, used);
    auto* part = reinterpret_cast<BITMAPINFO*>(Storage.data());
    if (Info->bmiHeader.biSize == sizeof(BITMAPCOREHEADER)) {
        // Core headers have 16-bit sizes and are always bottom-up.
        reinterpret_cast<BITMAPCOREHEADER*>(part)->bcHeight = WORD(Lines);
        return part;
    }
    // The sign carries the row order and has to survive the change of height.
    part->bmiHeader.biHeight = Info->bmiHeader.biHeight < 0 ? -LONG(Lines) : LONG(Lines);
    return part;
}

// Total size of header, table and pixels, or 0 for a geometry that CheckedStride refuses. Callers
// have to test for 0 before copying.
size_t PackedDIBSize(const BITMAPINFO* Info, UINT Usage) {
    const BITMAPINFOHEADER& h = Info->bmiHeader;
    int64_t w, hh, bpp;
    if (h.biSize == sizeof(BITMAPCOREHEADER)) {
        auto* c = reinterpret_cast<const BITMAPCOREHEADER*>(Info);
        w = c->bcWidth;
        hh = c->bcHeight;
        bpp = c->bcBitCount;
    } else {
        w = h.biWidth;
        // Widened before taking the absolute value, since the most negative 32-bit height has no
        // positive counterpart in 32 bits.
        hh = std::abs(int64_t(h.biHeight));
        bpp = h.biBitCount;
    }
    const int64_t stride = CheckedStride(w, hh, bpp);
    if (stride == 0) return 0;
    // The header size is tested first because a core header has no compression field to read.
    const bool rle =
        h.biSize != sizeof(BITMAPCOREHEADER) && (h.biCompression == BI_RLE8 || h.biCompression == BI_RLE4);
    // Compressed data has no size that follows from the geometry, so the header's own figure is
    // used.
    return DIBInfoSize(Info, Usage) + (rle ? size_t(h.biSizeImage) : size_t(stride) * size_t(hh));
}

// Describes a DIB as a surface without copying where it can. Out may point into Bits, PalOut or
// Decoded, so all three must outlive it and stay unchanged. With Rle given, compressed pixels are
// not expanded: the caller gets the code range, and Out carries the geometry and palette but no
// pixel pointer.
bool DIBSurface(const BITMAPINFO* Info, const void* Bits, UINT Usage, TDC* PalDC, TSurface& Out,
                std::vector<uint32_t>& PalOut, std::vector<uint8_t>& Decoded, TRleCodes* Rle) {
    if (Rle != nullptr) *Rle = TRleCodes();
    if (Info == nullptr || Bits == nullptr) return false;
    const BITMAPINFOHEADER& h = Info->bmiHeader;
    int w, hh, bpp;
    DWORD comp = BI_RGB;
    const uint8_t* after;
    bool core = h.biSize == sizeof(BITMAPCOREHEADER);
    if (core) {
        auto* c = reinterpret_cast<const BITMAPCOREHEADER*>(Info);
        w = c->bcWidth;
        hh = c->bcHeight;
        bpp = c->bcBitCount;
        after = reinterpret_cast<const uint8_t*>(Info) + sizeof(BITMAPCOREHEADER);
    } else {
        w = h.biWidth;
        hh = h.biHeight;
        bpp = h.biBitCount;
        comp = h.biCompression;
        // The colour table begins after the header's stated size, taken as at least 40, the same
        // rule as in DIBInfoSize.
        after = reinterpret_cast<const uint8_t*>(Info) + (h.biSize >= 40 ? h.biSize : 40);
    }
    bool topDown = hh < 0;
    if (hh < 0) hh = -hh;
    int64_t stride = CheckedStride(w, hh, bpp);
    if (stride == 0) return false;
    Out = TSurface();
    Out.Width = w;
    Out.Height = hh;
    Out.Bpp = bpp;
    PalOut.clear();
    if (bpp <= 8) {
        // The number of entries is limited to what the depth can address, so a huge biClrUsed does
        // not lead to a read far beyond the table.
        int n =
            core ? (1 << bpp) : (h.biClrUsed != 0 ? int(std::min<DWORD>(h.biClrUsed, 1u << bpp)) : 1 << bpp);
        if (Usage == DIB_PAL_COLORS) {
            TPaletteObject* pal = PalDC != nullptr ? AsPalette(PalDC->S.Palette) : nullptr;
            for (int i = 0; i < n; ++i) {
                // 16-bit indices into the DC's palette, at whatever address the header's size leaves.
                uint16_t index;
                std::memcpy(&index, after + 2 * i, sizeof(index));
                uint32_t c = 0;
                // Indexes outside the palette, or the lack of a palette, give black, so the table
                // still has n entries.
                if (pal != nullptr && index < pal->Entries.size()) {
                    const PALETTEENTRY& e = pal->Entries[index];
                    c = uint32_t(e.peRed) << 16 | uint32_t(e.peGreen) << 8 | e.peBlue;
                }
                PalOut.push_back(c);
            }
        } else {
            // Colour tables are blue, green, red triples (core headers) or quads.
            const int entry = core ? 3 : 4;
            for (int i = 0; i < n; ++i) {
                const uint8_t* t = after + i * entry;
                PalOut.push_back(uint32_t(t[2]) << 16 | uint32_t(t[1]) << 8 | t[0]);
            }
        }
        // Set after the last push_back, because growth of the vector moves its memory.
        Out.Palette = PalOut.data();
        Out.PaletteSize = int(PalOut.size());
    } else if (bpp == 16 && comp == BI_BITFIELDS) {
        Out.Masks = DibMasks(h).Colours();
    }
    const uint8_t* base = static_cast<const uint8_t*>(Bits);
    if (comp == BI_RLE8 || comp == BI_RLE4) {
        // RLE8 goes with 8 bits and RLE4 with 4, and the coded length has to be known, as it is
        // the decoder's sole bound on the input.
        if ((comp == BI_RLE8 && bpp != 8) || (comp == BI_RLE4 && bpp != 4) || h.biSizeImage == 0)
            return false;
        if (Rle != nullptr) {
            *Rle = TRleCodes{base, h.biSizeImage};
            return true;
        }
        DecodeRle(base, h.biSizeImage, w, hh, bpp, int(stride), Decoded);
        base = Decoded.data();
        // The decoder puts the first coded row first, and that is the bottom row of the image.
        topDown = false;
    } else if (bpp == 32 && comp == BI_BITFIELDS) {
        // The raster code reads 32-bit pixels as blue, green, red and a high byte (alpha where there is
        // one): pixels of other masks are decoded into that layout first.
        const TColorMasks masks = DibMasks(h);
        if (masks != MasksBgrx && masks != MasksBgra) {
            std::vector<uint8_t> plain(size_t(stride) * size_t(hh));
            for (int r = 0; r < hh; ++r) {
                uint8_t* out = plain.data() + size_t(r) * size_t(stride);
                DecodeMaskedRow(masks, 32, base + size_t(r) * size_t(stride), w,
                                [out](int X, uint32_t Argb) { std::memcpy(out + 4 * X, &Argb, 4); });
            }
            // The converted rows replace the caller's pixels as the base; they keep the DIB's row
            // order, so topDown still applies.
            Decoded = std::move(plain);
            base = Decoded.data();
        }
    }
    // Pixels of 16 and 32 bits are read whole; bits at an address that does not suit their size (a
    // packed DIB behind a header of odd size) are read from an aligned copy.
    const uintptr_t unit = bpp == 32 ? 4 : bpp == 16 ? 2 : 1;
    if (reinterpret_cast<uintptr_t>(base) % unit != 0) {
        Decoded.assign(base, base + size_t(stride) * size_t(hh));
        base = Decoded.data();
    }
    if (topDown) {
        Out.Bits = const_cast<uint8_t*>(base);
        Out.Stride = ptrdiff_t(stride);
    } else {
        // A bottom-up DIB has its top image row last in memory. With a stride of 8 and 3 rows,
        // Bits is base + 16 and the stride is -8.
        Out.Bits = const_cast<uint8_t*>(base) + ptrdiff_t(stride) * (hh - 1);
        Out.Stride = -ptrdiff_t(stride);
    }
    return true;
}

} // namespace Gdi

using namespace Gdi;

namespace {

// Builds one stock object, or returns nullptr for an index without one. It does not check for an
// earlier instance; GetStockObject caches the result so that each index is built once.
TDrawObject* MakeStock(int Index) {
    TDrawObject* o = nullptr;
    auto brush = [](COLORREF c, UINT style) {
        auto* b = new TBrushObject;
        b->Color = c;
        b->Style = style;
        return b;
    };
    auto pen = [](COLORREF c, UINT style) {
        auto* p = new TPenObject;
        p->Color = c;
        p->Style = style;
        return p;
    };
    auto font = [](const char* name, LONG height, BYTE pitch, LONG weight) {
        auto* f = new TFontObject;
        LOGFONTA l;
        l.lfHeight = height;
        l.lfWeight = weight;
        l.lfPitchAndFamily = pitch;
        l.lfCharSet = ANSI_CHARSET;
        std::strncpy(l.lfFaceName, name, LF_FACESIZE - 1);
        f->Log = WideLogFont(l);
        return f;
    };
    switch (Index) {
    case WHITE_BRUSH:
        o = brush(0xFFFFFF, BS_SOLID);
        break;
    case LTGRAY_BRUSH:
        o = brush(0xC0C0C0, BS_SOLID);
        break;
    case GRAY_BRUSH:
        o = brush(0x808080, BS_SOLID);
        break;
    case DKGRAY_BRUSH:
        o = brush(0x404040, BS_SOLID);
        break;
    case BLACK_BRUSH:
        o = brush(0x000000, BS_SOLID);
        break;
    case NULL_BRUSH:
        o = brush(0, BS_NULL);
        break;
    case WHITE_PEN:
        o = pen(0xFFFFFF, PS_SOLID);
        break;
    case BLACK_PEN:
        o = pen(0x000000, PS_SOLID);
        break;
    case NULL_PEN:
        o = pen(0, PS_NULL);
        break;
    case OEM_FIXED_FONT:
    case ANSI_FIXED_FONT:
    case SYSTEM_FIXED_FONT:
        o = font("Courier New", 13, FIXED_PITCH | FF_MODERN, FW_NORMAL);
        break;
    case ANSI_VAR_FONT:
        o = font("MS Sans Serif", 13, VARIABLE_PITCH | FF_SWISS, FW_NORMAL);
        break;
    case SYSTEM_FONT:
    case DEVICE_DEFAULT_FONT:
        o = font("System", 16, VARIABLE_PITCH | FF_SWISS, FW_BOLD);
        break;
    // The negative height asks for a character height of 11, where the positive heights above mean
    // the cell including its internal leading.
    case DEFAULT_GUI_FONT:
        o = font("MS Shell Dlg", -11, VARIABLE_PITCH | FF_SWISS, FW_NORMAL);
        break;
    case DEFAULT_PALETTE: {
        auto* p = new TPaletteObject;
        p->Entries = PaletteEntries(DefaultColors(4));
        o = p;
        break;
    }
    // Starts out white; the DCBrush flag sets it apart from an ordinary solid brush of that
    // colour.
    case DC_BRUSH: {
        auto* b = brush(0xFFFFFF, BS_SOLID);
        b->DCBrush = true;
        o = b;
        break;
    }
    case DC_PEN: {
        auto* p = pen(0, PS_SOLID);
        p->DCPen = true;
        o = p;
        break;
    }
    default:
        return nullptr;
    }
    // Marked before it is registered, so that it cannot be found in the table without the
    // protection from deletion.
    o->Stock = true;
    Register(o);
    return o;
}

// The 1 x 1 monochrome bitmap every new memory DC starts with.
TBitmapObject* StockBitmap() {
    // Built by the initialiser of a function-local static, which C++ runs once even when several
    // threads arrive together.
    static TBitmapObject* b = [] {
        auto* o = new TBitmapObject;
        AllocateBitmap(*o, 1, 1, 1, false);
        o->MonoDDB = true;
        o->Colors = {0x000000, 0xFFFFFF};
        o->Stock = true;
        Register(o);
        return o;
    }();
    return b;
}

} // namespace

namespace Gdi {
HBITMAP DefaultBitmap() {
    return reinterpret_cast<HBITMAP>(StockBitmap());
}
} // namespace Gdi

namespace Windows {

// Objects are made on first use and kept for the life of the process, so repeated calls return the
// same handle. An index outside 0 to 19 gives nullptr. The function's own mutex is held while
// Register takes the table lock, so code holding the table lock should not call in here.
HGDIOBJ GetStockObject(int Index) {
    static std::mutex m;
    static TDrawObject* stock[20] = {};
    if (Index < 0 || Index >= 20) return nullptr;
    std::lock_guard<std::mutex> g(m);
    if (stock[Index] == nullptr) stock[Index] = MakeStock(Index);
    return reinterpret_cast<HGDIOBJ>(stock[Index]);
}

// Drawing objects are tried first, then device contexts. An icon handle is in neither group and
// gives 0.
DWORD GetObjectType(HGDIOBJ Obj) {
    if (TDrawObject* o = Lookup(Obj)) return o->Type;
    if (TDC* d = LookupDC(reinterpret_cast<HDC>(Obj))) return d->IsMemory ? OBJ_MEMDC : OBJ_DC;
    return 0;
}

BOOL DeleteObject(HGDIOBJ Obj) {
    // Held for the whole call, so that the selection count cannot be judged by one thread while
    // another frees the object.
    std::lock_guard<std::recursive_mutex> g(TableLock());
    TDrawObject* o = Lookup(Obj);
    if (o == nullptr) return 0;
    // Reports success without freeing, so callers may pass stock handles, such as the 1 x 1 bitmap
    // that CreateBitmap returns for an empty size.
    if (o->Stock) return 1;
    if (o->SelectCount > 0) {
        // A device context still uses the object. The handle stays valid until the last
        // ReleaseSelected, which does the freeing.
        o->DeletePending = true;
        return 1;
    }
    Table().Objects.erase(o);
    delete o;
    return 1;
}

BOOL UnrealizeObject(HGDIOBJ Obj) {
    // Palettes and brushes have nothing to reset here, so the call just confirms that the handle
    // is live.
    return Lookup(Obj) != nullptr ? 1 : 0;
}

HPEN CreatePen(int Style, int Width, COLORREF Color) {
    auto* p = new TPenObject;
    p->Style = UINT(Style);
    // A negative width becomes 1; zero is kept as given.
    p->Width = Width < 0 ? 1 : Width;
    // Keeps the colour and the two low bits of the top byte, which in a COLORREF mark
    // palette-index and palette-relative colours; the other high bits are dropped.
    p->Color = Color & 0x03FFFFFF;
    return Register(p);
}

HPEN CreatePenIndirect(const LOGPEN* LogPen) {
    if (LogPen == nullptr) return nullptr;
    return CreatePen(int(LogPen->lopnStyle), LogPen->lopnWidth.X, LogPen->lopnColor);
}

HPEN ExtCreatePen(DWORD Style, DWORD Width, const LOGBRUSH* Brush, DWORD, const DWORD*) {
    if (Brush == nullptr) return nullptr;
    auto* p = new TPenObject;
    p->Style = Style;
    p->Width = int(Width);
    p->Color = Brush->lbStyle == BS_NULL ? 0 : Brush->lbColor;
    // A pen made from a null brush draws nothing: the line style is replaced by PS_NULL while the
    // other style bits stay.
    if (Brush->lbStyle == BS_NULL) p->Style = (Style & ~PS_STYLE_MASK) | PS_NULL;
    return Register(p);
}

HBRUSH CreateSolidBrush(COLORREF Color) {
    auto* b = new TBrushObject;
    b->Color = Color & 0x03FFFFFF;
    return Register(b);
}

HBRUSH CreateHatchBrush(int Hatch, COLORREF Color) {
    // Checked here because GetObject reports the stored hatch and drawing code selects by it.
    if (Hatch < HS_HORIZONTAL || Hatch > HS_DIAGCROSS) return nullptr;
    auto* b = new TBrushObject;
    b->Style = BS_HATCHED;
    b->Hatch = Hatch;
    b->Color = Color & 0x03FFFFFF;
    return Register(b);
}

HBRUSH CreatePatternBrush(HBITMAP Bitmap) {
    TBitmapObject* src = AsBitmap(Bitmap);
    if (src == nullptr || src->Bits == nullptr) return nullptr;
    auto* b = new TBrushObject;
    b->Style = BS_PATTERN;
    // The brush owns a clone, so the caller may change or delete the bitmap afterwards without
    // affecting it.
    b->Pattern = CloneBitmap(*src);
    return Register(b);
}

HBRUSH CreateDIBPatternBrushPt(const void* PackedDIB, UINT Usage) {
    if (PackedDIB == nullptr) return nullptr;
    auto* info = static_cast<const BITMAPINFO*>(PackedDIB);
    // Zero stands for a refused geometry and is tested before DIBSurface runs. That call serves as
    // a check of the header: its surface and palette are discarded, and passing rle keeps it from
    // expanding compressed pixels.
    const size_t size = PackedDIBSize(info, Usage);
    TSurface s;
    std::vector<uint32_t> pal;
    std::vector<uint8_t> dec;
    TRleCodes rle;
    if (size == 0 || !DIBSurface(info, static_cast<const uint8_t*>(PackedDIB) + DIBInfoSize(info, Usage),
                                 Usage, nullptr, s, pal, dec, &rle))
        return nullptr;
    // The DIB is kept as it is: a drawing with the brush decodes only the part of the pattern it shows
    // (RealizeBrush), where the whole pattern, as large as the DIB claims, was made a 32-bit bitmap here.
    if (!ChargeFirst(WordsOf(size) * WordWork)) return nullptr;
    auto* b = new TBrushObject;
    b->Style = BS_DIBPATTERNPT;
    // Stored in four-byte units, rounded up, so the header copy starts at an aligned address
    // whatever the alignment of the caller's block. A size of 1066 takes 267 units.
    b->Dib.resize((size + 3) / 4);
    std::memcpy(b->Dib.data(), PackedDIB, size);
    b->DibUsage = Usage;
    // Gives each of these brushes a number of its own, starting at 1. Unlike an address, it is not
    // used again after a brush is deleted.
    static std::atomic<uint64_t> serial{0};
    b->Serial = ++serial;
    return Register(b);
}

// The meaning of lbHatch depends on the style: a hatch index, a bitmap handle or the address of a
// packed DIB. For the DIB styles lbColor holds the colour usage instead of a colour.
HBRUSH CreateBrushIndirect(const LOGBRUSH* LogBrush) {
    if (LogBrush == nullptr) return nullptr;
    switch (LogBrush->lbStyle) {
    case BS_SOLID:
        return CreateSolidBrush(LogBrush->lbColor);
    case BS_NULL: {
        auto* b = new TBrushObject;
        b->Style = BS_NULL;
        return Register(b);
    }
    case BS_HATCHED:
        return CreateHatchBrush(int(LogBrush->lbHatch), LogBrush->lbColor);
    case BS_PATTERN:
    case BS_PATTERN8X8:
        return CreatePatternBrush(reinterpret_cast<HBITMAP>(LogBrush->lbHatch));
    case BS_DIBPATTERNPT:
    case BS_DIBPATTERN:
        return CreateDIBPatternBrushPt(reinterpret_cast<const void*>(LogBrush->lbHatch),
                                       UINT(LogBrush->lbColor));
    default:
        return nullptr;
    }
}

HFONT CreateFontIndirectW(const LOGFONTW* LogFont) {
    if (LogFont == nullptr) return nullptr;
    auto* f = new TFontObject;
    f->Log = *LogFont;
    return Register(f);
}

// Both character forms end up as a wide LOGFONT, so font objects have a single stored format and
// GetObject converts back for ANSI callers.
HFONT CreateFontIndirect(const LOGFONTA* LogFont) {
    if (LogFont == nullptr) return nullptr;
    LOGFONTW w = WideLogFont(*LogFont);
    return CreateFontIndirectW(&w);
}

HFONT CreateFont(int Height, int Width, int Escapement, int Orientation, int Weight, DWORD Italic,
                 DWORD Underline, DWORD StrikeOut, DWORD CharSet, DWORD OutPrecision, DWORD ClipPrecision,
                 DWORD Quality, DWORD PitchAndFamily, const char* FaceName) {
    LOGFONTA l;
    l.lfHeight = Height;
    l.lfWidth = Width;
    l.lfEscapement = Escapement;
    l.lfOrientation = Orientation;
    l.lfWeight = Weight;
    // Reduced to 0 or 1 before narrowing; a plain cast would turn a flag value of 256 into 0.
    l.lfItalic = BYTE(Italic != 0);
    l.lfUnderline = BYTE(Underline != 0);
    l.lfStrikeOut = BYTE(StrikeOut != 0);
    l.lfCharSet = BYTE(CharSet);
    l.lfOutPrecision = BYTE(OutPrecision);
    l.lfClipPrecision = BYTE(ClipPrecision);
    l.lfQuality = BYTE(Quality);
    l.lfPitchAndFamily = BYTE(PitchAndFamily);
    if (FaceName != nullptr) std::strncpy(l.lfFaceName, FaceName, LF_FACESIZE - 1);
    return CreateFontIndirect(&l);
}

// Converts the face name and goes through the ANSI function, so both entry points share its
// handling of flags and sizes. A null name is passed on as an empty one.
HFONT CreateFontW(int Height, int Width, int Escapement, int Orientation, int Weight, DWORD Italic,
                  DWORD Underline, DWORD StrikeOut, DWORD CharSet, DWORD OutPrecision, DWORD ClipPrecision,
                  DWORD Quality, DWORD PitchAndFamily, const char16_t* FaceName) {
    std::string name;
    if (FaceName != nullptr) name = WideToAnsi(std::u16string(FaceName));
    return CreateFont(Height, Width, Escapement, Orientation, Weight, Italic, Underline, StrikeOut, CharSet,
                      OutPrecision, ClipPrecision, Quality, PitchAndFamily, name.c_str());
}

// Row size as seen by callers. Device bitmaps report rows padded to 16 bits although Storage pads
// to 32: a one-bit bitmap 10 pixels wide reports 2 bytes and occupies 4.
static int BitmapWidthBytes(const TBitmapObject& b) {
    if (b.IsDIB) return b.Stride;
    return ((b.Width * b.BitCount + 15) / 16) * 2;
}

static int GetObjectImpl(HGDIOBJ Obj, int Size, void* Buffer, bool Wide) {
    TDrawObject* o = Lookup(Obj);
    if (o == nullptr) return 0;
    // A null buffer asks for the size needed. Otherwise at most Size bytes are copied and the
    // number copied is returned, so a short buffer gets a truncated structure.
    auto give = [&](const void* data, int n) {
        if (Buffer == nullptr) return n;
        int c = std::min(n, Size);
        if (c <= 0) return 0;
        std::memcpy(Buffer, data, size_t(c));
        return c;
    };
    switch (o->Type) {
    case OBJ_PEN: {
        auto* p = static_cast<TPenObject*>(o);
        LOGPEN l;
        l.lopnStyle = p->Style & PS_STYLE_MASK;
        l.lopnWidth = POINT{p->Width, 0};
        l.lopnColor = p->Color;
        return give(&l, sizeof l);
    }
    case OBJ_BRUSH: {
        auto* b = static_cast<TBrushObject*>(o);
        LOGBRUSH l;
        l.lbStyle = b->Style;
        l.lbColor = b->Color;
        l.lbHatch = uintptr_t(b->Hatch);
        return give(&l, sizeof l);
    }
    case OBJ_FONT: {
        auto* f = static_cast<TFontObject*>(o);
        if (Wide) return give(&f->Log, sizeof(LOGFONTW));
        LOGFONTA a = AnsiLogFont(f->Log);
        return give(&a, sizeof a);
    }
    case OBJ_PAL: {
        auto* p = static_cast<TPaletteObject*>(o);
        // For a palette the answer is just its number of entries; the colours come from
        // GetPaletteEntries.
        WORD n = WORD(p->Entries.size());
        return give(&n, sizeof n);
    }
    case OBJ_BITMAP: {
        auto* b = static_cast<TBitmapObject*>(o);
        DIBSECTION ds;
        ds.dsBm.bmType = 0;
        ds.dsBm.bmWidth = b->Width;
        ds.dsBm.bmHeight = b->Height;
        ds.dsBm.bmWidthBytes = BitmapWidthBytes(*b);
        ds.dsBm.bmPlanes = 1;
        ds.dsBm.bmBitsPixel = WORD(b->BitCount);
        // Only DIB sections expose their pixel address; device bitmaps report null and are read
        // through GetBitmapBits or GetDIBits.
        ds.dsBm.bmBits = b->IsDIB ? b->Bits : nullptr;
        // The long form needs a DIB and a buffer that holds it, or a size query. With a smaller
        // buffer even a DIB section answers with a plain BITMAP.
        if (b->IsDIB && (Buffer == nullptr || Size >= int(sizeof(DIBSECTION)))) {
            ds.dsBmih.biWidth = b->Width;
            // The sign tells the caller the row order in memory: positive for bottom-up.
            ds.dsBmih.biHeight = b->BottomUp ? b->Height : -b->Height;
            ds.dsBmih.biBitCount = WORD(b->BitCount);
            // Plain BI_RGB implies 5-5-5 at 16 bits, so another layout has to be announced through
            // bit fields.
            ds.dsBmih.biCompression = (b->BitCount == 16 && b->Masks != Masks555) ? BI_BITFIELDS : BI_RGB;
            ds.dsBmih.biSizeImage = DWORD(b->Stride * b->Height);
            ds.dsBmih.biClrUsed = DWORD(b->Colors.size());
            if (b->BitCount == 16) {
                ds.dsBitfields[0] = b->Masks.Red.Mask();
                ds.dsBitfields[1] = b->Masks.Green.Mask();
                ds.dsBitfields[2] = b->Masks.Blue.Mask();
            } else if (b->BitCount == 32) {
                ds.dsBitfields[0] = 0xFF0000;
                ds.dsBitfields[1] = 0x00FF00;
                ds.dsBitfields[2] = 0x0000FF;
            }
            return give(&ds, sizeof ds);
        }
        return give(&ds.dsBm, sizeof(BITMAP));
    }
    default:
        return 0;
    }
}

int GetObject(HGDIOBJ Obj, int Size, void* Buffer) {
    return GetObjectImpl(Obj, Size, Buffer, false);
}
int GetObjectW(HGDIOBJ Obj, int Size, void* Buffer) {
    return GetObjectImpl(Obj, Size, Buffer, true);
}

// ---- Bitmaps ---------------------------------------------------------------------------------------

HBITMAP CreateBitmap(int Width, int Height, UINT Planes, UINT BitCount, const void* Bits) {
    if (Planes != 1) BitCount *= Planes;
    // An empty size yields the shared 1 x 1 monochrome bitmap. It is a stock object, so a later
    // DeleteObject on it has no effect.
    if (Width <= 0 || Height <= 0) return reinterpret_cast<HBITMAP>(StockBitmap());
    auto* b = new TBitmapObject;
    // Device bitmaps exist in two internal forms, one bit or 32 bits per pixel, and colour input
    // is widened to the latter.
    bool mono = BitCount == 1;
    if (!AllocateBitmap(*b, Width, Height, mono ? 1 : 32, false)) {
        // Not registered yet, so a plain delete is enough.
        delete b;
        return nullptr;
    }
    b->MonoDDB = mono;
    if (mono)
        b->Colors = {0x000000, 0xFFFFFF};
    else
        std::fill(b->Storage.begin(), b->Storage.end(), 0xFF000000u);
    if (Bits != nullptr) {
        // Device bitmap rows are padded to 16 bits.
        int inStride = ((Width * int(BitCount) + 15) / 16) * 2;
        auto* in = static_cast<const uint8_t*>(Bits);
        for (int y = 0; y < Height; ++y) {
            if (mono) {
                // Copied row by row because the paddings differ: at a width of 10 the input
                // advances 2 bytes a row and the stored bitmap 4.
                std::memcpy(b->Row(y), in + ptrdiff_t(y) * inStride, size_t((Width + 7) / 8));
            } else if (BitCount == 32) {
                auto* d = reinterpret_cast<uint32_t*>(b->Row(y));
                auto* s = reinterpret_cast<const uint32_t*>(in + ptrdiff_t(y) * inStride);
                for (int x = 0; x < Width; ++x)
                    d[x] = 0xFF000000u | (s[x] & 0xFFFFFF);
            } else if (BitCount == 24) {
                auto* d = reinterpret_cast<uint32_t*>(b->Row(y));
                const uint8_t* s = in + ptrdiff_t(y) * inStride;
                for (int x = 0; x < Width; ++x)
                    d[x] =
                        0xFF000000u | uint32_t(s[3 * x + 2]) << 16 | uint32_t(s[3 * x + 1]) << 8 | s[3 * x];
            }
        }
    }
    return Register(b);
}

HBITMAP CreateBitmapIndirect(const BITMAP* Bitmap) {
    if (Bitmap == nullptr) return nullptr;
    return CreateBitmap(Bitmap->bmWidth, Bitmap->bmHeight, Bitmap->bmPlanes, Bitmap->bmBitsPixel,
                        Bitmap->bmBits);
}

HBITMAP CreateCompatibleBitmap(HDC DC, int Width, int Height) {
    if (Width <= 0 || Height <= 0) return reinterpret_cast<HBITMAP>(StockBitmap());
    bool mono = false;
    if (TDC* d = LookupDC(DC)) {
        // A memory DC passes on the depth of its selected bitmap. A new one holds the 1 x 1
        // monochrome bitmap, so asking it for a compatible bitmap gives a monochrome one; a colour
        // bitmap needs a screen DC or a memory DC with colour already selected.
        if (d->IsMemory)
            if (TBitmapObject* sel = AsBitmap(d->S.Bitmap)) mono = sel->BitCount == 1;
    }
    return CreateBitmap(Width, Height, 1, mono ? 1 : 32, nullptr);
}

HBITMAP CreateDIBSection(HDC DC, const BITMAPINFO* Info, UINT Usage, void** Bits, HANDLE, DWORD) {
    // Cleared first, so that the failure returns below leave the caller with null instead of an
    // old address.
    if (Bits != nullptr) *Bits = nullptr;
    if (Info == nullptr) return nullptr;
    const BITMAPINFOHEADER& h = Info->bmiHeader;
    if (h.biSize < 40) return nullptr;
    // Callers write straight into the pixels of a section, which compressed formats do not allow.
    if (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS) return nullptr;
    auto* b = new TBitmapObject;
    int height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    // A positive height means bottom-up rows; the size itself is stored without the sign.
    if (!AllocateBitmap(*b, h.biWidth, height, h.biBitCount, h.biHeight > 0)) {
        delete b;
        return nullptr;
    }
    b->IsDIB = true;
    if (h.biBitCount <= 8) {
        TSurface s;
        std::vector<uint32_t> pal;
        std::vector<uint8_t> dec;
        // DIBSurface refuses null bits, yet just the colour table is wanted here. At these depths,
        // with the compressed formats ruled out above, it forms a pixel address but does not read
        // through it.
        uint8_t dummy[4] = {};
        if (DIBSurface(Info, dummy, Usage, LookupDC(DC), s, pal, dec)) b->Colors = pal;
        // Extended with black to the full range of the depth, so that whatever value a pixel holds
        // has an entry.
        b->Colors.resize(size_t(1) << h.biBitCount, 0);
    } else if (h.biBitCount == 16 && h.biCompression == BI_BITFIELDS) {
        b->Masks = DibMasks(h).Colours();
    }
    // The address belongs to the bitmap and becomes invalid when the bitmap is freed.
    if (Bits != nullptr) *Bits = b->Bits;
    return Register(b);
}

// Copies pixels between two surfaces, converting colours only (no DC rules).
static void CopyPixels(const TSurface& D, int DX, int DY, const TSurface& S, int SX, int SY, int W, int H) {
    std::vector<uint32_t> row(size_t(std::max(W, 1)));
    // With identical palettes the indexes can be copied as they are. Apart from the speed, this
    // keeps duplicate entries apart, which a nearest-colour search would merge.
    bool samePal = D.Indexed() && S.Indexed() && D.Bpp == S.Bpp && D.PaletteSize == S.PaletteSize &&
                   std::equal(D.Palette, D.Palette + D.PaletteSize, S.Palette);
    // Remembers the last colour looked up, so a run of equal pixels searches the palette once. The
    // starting value lies outside 0x00RRGGBB and so matches no real colour.
    uint32_t last = 0xFFFFFFFF, lastV = 0;
    for (int y = 0; y < H; ++y) {
        LoadSpan(S, SX, SY + y, W, row.data());
        if (!samePal) {
            for (int x = 0; x < W; ++x) {
                uint32_t rgb = S.Rgb(row[x]);
                if (D.Indexed()) {
                    if (rgb != last) {
                        last = rgb;
                        lastV = uint32_t(NearestIndex(D.Palette, D.PaletteSize, rgb));
                    }
                    row[x] = lastV;
                } else {
                    row[x] = rgb;
                }
            }
        }
        StoreSpan(D, DX, DY + y, W, row.data());
    }
}

HBITMAP CreateDIBitmap(HDC DC, const BITMAPINFOHEADER* Header, DWORD Init, const void* Bits,
                       const BITMAPINFO* Info, UINT Usage) {
    if (Header == nullptr) return nullptr;
    // Only the size is taken from Header; the depth follows from the DC, and the pixels come from
    // Bits as described by Info when CBM_INIT is set.
    int h = Header->biHeight < 0 ? -Header->biHeight : Header->biHeight;
    HBITMAP bmp = CreateCompatibleBitmap(DC, Header->biWidth, h);
    if (bmp != nullptr && (Init & CBM_INIT) != 0 && Bits != nullptr && Info != nullptr)
        SetDIBits(DC, bmp, 0, UINT(h), Bits, Info, Usage);
    return bmp;
}

int SetDIBits(HDC DC, HBITMAP Bitmap, UINT Start, UINT Lines, const void* Bits, const BITMAPINFO* Info,
              UINT Usage) {
    TBitmapObject* b = AsBitmap(Bitmap);
    if (b == nullptr || Info == nullptr || Bits == nullptr) return 0;
    TSurface src;
    std::vector<uint32_t> pal;
    std::vector<uint8_t> dec;
    // The bits hold Lines rows starting at DIB row Start.
    const BITMAPINFOHEADER& ih = Info->bmiHeader;
    int fullH = ih.biHeight < 0 ? -ih.biHeight : ih.biHeight;
    // Also makes sure that the subtraction in the next line cannot wrap.
    if (Start >= UINT(fullH) || Lines == 0) return 0;
    Lines = std::min<UINT>(Lines, UINT(fullH) - Start);
    std::vector<uint8_t> hdr;
    if (!DIBSurface(PartialDIBInfo(Info, Usage, Lines, hdr), Bits, Usage, LookupDC(DC), src, pal, dec))
        return 0;
    TSurface dst = SurfaceOf(*b);
    // Neither surface is stretched. The narrower width counts, and columns beyond it keep their
    // content.
    int w = std::min(src.Width, dst.Width);
    for (UINT k = 0; k < Lines; ++k) {
        UINT dibRow = Start + k;
        // Image rows: bottom-up DIB row r is image row fullH-1-r.
        int srcY = ih.biHeight < 0 ? int(k) : int(Lines - 1 - k);
        // For a bottom-up DIB with a 10-row bitmap, Start 2 and 3 lines, k = 0 takes row 2 of the
        // band, which is the first in memory, and writes bitmap row 7.
        int dstY = ih.biHeight < 0 ? int(dibRow) : dst.Height - 1 - int(dibRow);
        // The header's height may differ from the bitmap's, so rows that fall outside are passed
        // over; they still count in the result.
        if (dstY < 0 || dstY >= dst.Height) continue;
        CopyPixels(dst, 0, dstY, src, 0, srcY, w, 1);
    }
    return int(Lines);
}

int GetDIBits(HDC, HBITMAP Bitmap, UINT Start, UINT Lines, void* Bits, BITMAPINFO* Info, UINT) {
    TBitmapObject* b = AsBitmap(Bitmap);
    if (b == nullptr || Info == nullptr) return 0;
    BITMAPINFOHEADER& h = Info->bmiHeader;
    if (h.biSize < 40) return 0;
    // Writes the full 2^bpp entries into the caller's Info, which must have room for them: 256 at
    // 8 bits. The bitmap's own colours are used when the depths agree, the default table
    // otherwise, and missing entries become black.
    auto fillTable = [&](int bpp) {
        const std::vector<uint32_t>& t =
            (b->BitCount == bpp && !b->Colors.empty()) ? b->Colors : DefaultColors(bpp);
        for (size_t i = 0; i < (size_t(1) << bpp); ++i) {
            uint32_t c = i < t.size() ? t[i] : 0;
            RGBQUAD q;
            q.rgbRed = uint8_t(c >> 16);
            q.rgbGreen = uint8_t(c >> 8);
            q.rgbBlue = uint8_t(c);
            Info->bmiColors[i] = q;
        }
    };
    if (Bits == nullptr) {
        // A null buffer with a zero bit count asks for a description of the bitmap. With a depth
        // given, the branch below supplies the colour table and the image size for that format
        // instead.
        if (h.biBitCount == 0) {
            h.biWidth = b->Width;
            h.biHeight = b->Height;
            h.biPlanes = 1;
            h.biBitCount = WORD(b->BitCount);
            h.biCompression = (b->BitCount == 16 && b->Masks != Masks555) ? BI_BITFIELDS : BI_RGB;
            h.biSizeImage = DWORD(((b->Width * b->BitCount + 31) / 32) * 4 * b->Height);
            h.biClrUsed = 0;
            return b->Height;
        }
        if (h.biBitCount <= 8) fillTable(h.biBitCount);
        h.biSizeImage =
            DWORD(((h.biWidth * h.biBitCount + 31) / 32) * 4 * (h.biHeight < 0 ? -h.biHeight : h.biHeight));
        return b->Height;
    }
    int bpp = h.biBitCount;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return 0;
    if (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS) return 0;
    // Has to precede the conversion, because the destination palette is read back from these
    // entries and the pixels are matched against it.
    if (bpp <= 8) fillTable(bpp);
    // Copies no more columns than the bitmap has, while the stride follows the caller's width;
    // extra columns of the output are left untouched.
    int outW = h.biWidth > 0 ? std::min<int>(h.biWidth, b->Width) : b->Width;
    int stride = ((h.biWidth * bpp + 31) / 32) * 4;
    bool topDown = h.biHeight < 0;
    if (Start >= UINT(b->Height)) return 0;
    // Cut to the rows that exist, and this number is also the return value.
    Lines = std::min<UINT>(Lines, UINT(b->Height) - Start);
    TSurface dst;
    dst.Width = h.biWidth;
    dst.Height = int(Lines);
    dst.Bpp = bpp;
    std::vector<uint32_t> pal;
    if (bpp <= 8) {
        for (size_t i = 0; i < (size_t(1) << bpp); ++i)
            pal.push_back(uint32_t(Info->bmiColors[i].rgbRed) << 16 |
                          uint32_t(Info->bmiColors[i].rgbGreen) << 8 | Info->bmiColors[i].rgbBlue);
        dst.Palette = pal.data();
        dst.PaletteSize = int(pal.size());
    } else if (bpp == 16 && h.biCompression == BI_BITFIELDS) {
        dst.Masks = DibMasks(h).Colours();
    }
    auto* out = static_cast<uint8_t*>(Bits);
    // Rows of the output in memory order: DIB row Start + k.
    dst.Bits = topDown ? out : out + ptrdiff_t(stride) * (Lines - 1);
    // Matches the start address chosen above: a bottom-up output has its top row last, so rows
    // step backwards through the buffer.
    dst.Stride = topDown ? stride : -stride;
    TSurface src = SurfaceOf(*b);
    src.MonoDDB = false;
    for (UINT k = 0; k < Lines; ++k) {
        UINT dibRow = Start + k;
        // With a height of 10, Start 2 and bottom-up output, k = 0 reads image row 7 and stores it
        // as the first row in memory.
        int srcY = topDown ? int(dibRow) : b->Height - 1 - int(dibRow);
        int dstY = topDown ? int(k) : int(Lines - 1 - k);
        CopyPixels(dst, 0, dstY, src, 0, srcY, outW, 1);
    }
    return int(Lines);
}

UINT GetDIBColorTable(HDC DC, UINT Start, UINT Entries, RGBQUAD* Colors) {
    TDC* d = LookupDC(DC);
    TBitmapObject* b = d != nullptr ? AsBitmap(d->S.Bitmap) : nullptr;
    if (b == nullptr || !b->IsDIB || b->Colors.empty() || Colors == nullptr) return 0;
    UINT n = 0;
    // Ends at the table's end or after Entries, whichever comes first: Start 14 with 8 entries on
    // a 16-colour bitmap gives 2.
    for (UINT i = Start; i < b->Colors.size() && n < Entries; ++i, ++n) {
        Colors[n].rgbRed = uint8_t(b->Colors[i] >> 16);
        Colors[n].rgbGreen = uint8_t(b->Colors[i] >> 8);
        Colors[n].rgbBlue = uint8_t(b->Colors[i]);
        Colors[n].rgbReserved = 0;
    }
    return n;
}

// Changes the table of the DIB section selected into DC. The pixel indexes stay as they are, so
// existing pixels take on the new colours. Entries past the end of the table are ignored, and the
// number stored is returned.
UINT SetDIBColorTable(HDC DC, UINT Start, UINT Entries, const RGBQUAD* Colors) {
    TDC* d = LookupDC(DC);
    TBitmapObject* b = d != nullptr ? AsBitmap(d->S.Bitmap) : nullptr;
    if (b == nullptr || !b->IsDIB || b->Colors.empty() || Colors == nullptr) return 0;
    UINT n = 0;
    for (UINT i = Start; i < b->Colors.size() && n < Entries; ++i, ++n)
        b->Colors[i] =
            uint32_t(Colors[n].rgbRed) << 16 | uint32_t(Colors[n].rgbGreen) << 8 | Colors[n].rgbBlue;
    return n;
}

LONG GetBitmapBits(HBITMAP Bitmap, LONG Count, void* Bits) {
    TBitmapObject* b = AsBitmap(Bitmap);
    if (b == nullptr || Bits == nullptr) return 0;
    int rowBytes = BitmapWidthBytes(*b);
    LONG total = 0;
    auto* out = static_cast<uint8_t*>(Bits);
    // Hands out whole rows from the top of the image down; when Count has no room for another
    // complete row the copying stops, and the result is the number of bytes delivered.
    for (int y = 0; y < b->Height && total + rowBytes <= Count; ++y) {
        std::memcpy(out + total, b->Row(y), size_t(std::min(rowBytes, b->Stride)));
        total += rowBytes;
    }
    return total;
}

// The counterpart of GetBitmapBits with the same row size, so a buffer filled there can be written
// back unchanged. A final partial row in the input is ignored.
LONG SetBitmapBits(HBITMAP Bitmap, DWORD Count, const void* Bits) {
    TBitmapObject* b = AsBitmap(Bitmap);
    if (b == nullptr || Bits == nullptr) return 0;
    int rowBytes = BitmapWidthBytes(*b);
    LONG total = 0;
    auto* in = static_cast<const uint8_t*>(Bits);
    for (int y = 0; y < b->Height && DWORD(total + rowBytes) <= Count; ++y) {
        std::memcpy(b->Row(y), in + total, size_t(std::min(rowBytes, b->Stride)));
        total += rowBytes;
    }
    return total;
}

// Dimension is a separate field and not the pixel size, which GetObject reports.
BOOL GetBitmapDimensionEx(HBITMAP Bitmap, SIZE* Size) {
    TBitmapObject* b = AsBitmap(Bitmap);
    if (b == nullptr || Size == nullptr) return 0;
    *Size = b->Dimension;
    return 1;
}

// ---- Palettes --------------------------------------------------------------------------------------

HPALETTE CreatePalette(const LOGPALETTE* Palette) {
    if (Palette == nullptr || Palette->palNumEntries == 0) return nullptr;
    auto* p = new TPaletteObject;
    // palPalEntry must really hold palNumEntries entries; they are copied, so the caller's
    // structure can go afterwards.
    p->Entries.assign(Palette->palPalEntry, Palette->palPalEntry + Palette->palNumEntries);
    return Register(p);
}

HPALETTE CreateHalftonePalette(HDC) {
    auto* p = new TPaletteObject;
    p->Entries = PaletteEntries(DefaultColors(8));
    return Register(p);
}

UINT GetPaletteEntries(HPALETTE Palette, UINT Start, UINT Entries, PALETTEENTRY* Out) {
    TPaletteObject* p = AsPalette(Palette);
    if (p == nullptr) return 0;
    // Without an output array the result is the size of the palette, whatever Start and Entries
    // say.
    if (Out == nullptr) return UINT(p->Entries.size());
    UINT n = 0;
    for (UINT i = Start; i < p->Entries.size() && n < Entries; ++i)
        Out[n++] = p->Entries[i];
    return n;
}

// Overwrites existing entries and does not extend the palette: entries from Start on that find no
// place are dropped, and the return value tells how many were stored.
UINT SetPaletteEntries(HPALETTE Palette, UINT Start, UINT Entries, const PALETTEENTRY* In) {
    TPaletteObject* p = AsPalette(Palette);
    if (p == nullptr || In == nullptr) return 0;
    UINT n = 0;
    for (UINT i = Start; i < p->Entries.size() && n < Entries; ++i)
        p->Entries[i] = In[n++];
    return n;
}

UINT GetNearestPaletteIndex(HPALETTE Palette, COLORREF Color) {
    TPaletteObject* p = AsPalette(Palette);
    if (p == nullptr || p->Entries.empty()) return CLR_INVALID;
    std::vector<uint32_t> rgb;
    for (const PALETTEENTRY& e : p->Entries)
        rgb.push_back(uint32_t(e.peRed) << 16 | uint32_t(e.peGreen) << 8 | e.peBlue);
    // COLORREF has red in the low byte and the search list has it in the high one, so 0x0000FF
    // becomes 0xFF0000 before the comparison. The palette flags in the top byte are masked off
    // first.
    return UINT(NearestIndex(rgb.data(), int(rgb.size()), SwapRB(Color & 0xFFFFFF)));
}

// Reports the fixed 256-colour table whatever the DC. The 256 returned for a null array matches
// the size that DefaultColors builds.
UINT GetSystemPaletteEntries(HDC, UINT Start, UINT Entries, PALETTEENTRY* Out) {
    const std::vector<uint32_t>& pal = DefaultColors(8);
    if (Out == nullptr) return 256;
    UINT n = 0;
    for (UINT i = Start; i < pal.size() && n < Entries; ++i, ++n) {
        Out[n].peRed = uint8_t(pal[i] >> 16);
        Out[n].peGreen = uint8_t(pal[i] >> 8);
        Out[n].peBlue = uint8_t(pal[i]);
        Out[n].peFlags = 0;
    }
    return n;
}

// ---- Icons -----------------------------------------------------------------------------------------

HICON CreateIconIndirect(const ICONINFO* Info) {
    if (Info == nullptr) return nullptr;
    TBitmapObject* mask = AsBitmap(Info->hbmMask);
    TBitmapObject* color = AsBitmap(Info->hbmColor);
    // One of the two bitmaps is enough, and the size below is taken from whichever exists.
    if (mask == nullptr && color == nullptr) return nullptr;
    auto* ic = new TIconObject;
    ic->IsIcon = Info->fIcon != 0;
    ic->HotX = int(Info->xHotspot);
    ic->HotY = int(Info->yHotspot);
    // Both bitmaps are cloned, so the caller keeps its own and remains responsible for deleting
    // them.
    if (mask != nullptr) ic->Mask = CloneBitmap(*mask);
    if (color != nullptr) ic->Color = CloneBitmap(*color);
    ic->Width = color != nullptr ? color->Width : mask->Width;
    // Without a colour bitmap the mask holds the AND image above the XOR image, so a 32 x 64 mask
    // makes a 32 x 32 icon.
    ic->Height = color != nullptr ? color->Height : mask->Height / 2;
    // An icon without a hot spot gets its centre, (16, 16) at 32 x 32. A cursor keeps (0, 0),
    // which is a meaningful position for it.
    if (ic->IsIcon && Info->xHotspot == 0 && Info->yHotspot == 0) {
        ic->HotX = ic->Width / 2;
        ic->HotY = ic->Height / 2;
    }
    return RegisterIcon(ic);
}

HICON CreateIcon(HINSTANCE, int Width, int Height, BYTE Planes, BYTE BitsPixel, const BYTE* AndBits,
                 const BYTE* XorBits) {
    HBITMAP mask = CreateBitmap(Width, Height, 1, 1, AndBits);
    HBITMAP color = CreateBitmap(Width, Height, Planes, BitsPixel, XorBits);
    ICONINFO ii;
    ii.hbmMask = mask;
    ii.hbmColor = color;
    HICON r = CreateIconIndirect(&ii);
    // The icon has its own clones, so the temporaries go, also when the icon could not be made.
    // Null and stock handles pass through DeleteObject without harm.
    DeleteObject(mask);
    DeleteObject(color);
    return r;
}

HICON CopyIcon(HICON Icon) {
    TIconObject* ic = LookupIcon(Icon);
    if (ic == nullptr) return nullptr;
    // The member-wise copy takes over size and hot spot but would share the bitmaps, so the next
    // two lines replace them with clones.
    auto* c = new TIconObject(*ic);
    if (ic->Mask) c->Mask = CloneBitmap(*ic->Mask);
    if (ic->Color) c->Color = CloneBitmap(*ic->Color);
    return RegisterIcon(c);
}

// Icons have no selection count, so the object goes at once. The lock covers lookup and deletion
// together, so two calls with the same handle cannot both free it.
BOOL DestroyIcon(HICON Icon) {
    std::lock_guard<std::recursive_mutex> g(TableLock());
    TIconObject* ic = LookupIcon(Icon);
    if (ic == nullptr) return 0;
    Table().Icons.erase(ic);
    delete ic;
    return 1;
}

BOOL GetIconInfo(HICON Icon, ICONINFO* Info) {
    TIconObject* ic = LookupIcon(Icon);
    if (ic == nullptr || Info == nullptr) return 0;
    Info->fIcon = ic->IsIcon ? 1 : 0;
    Info->xHotspot = DWORD(ic->HotX);
    Info->yHotspot = DWORD(ic->HotY);
    // Cleared first, since an icon may lack one of the bitmaps.
    Info->hbmMask = nullptr;
    Info->hbmColor = nullptr;
    // The caller receives new bitmaps and has to release them with DeleteObject; drawing on them
    // does not alter the icon.
    if (ic->Mask) Info->hbmMask = RegisterBitmapCopy(*ic->Mask);
    if (ic->Color) Info->hbmColor = RegisterBitmapCopy(*ic->Color);
    return 1;
}

} // namespace Windows

namespace Gdi {

// Gives Qt access to a bitmap's pixels. The returned image is owned by the bitmap and replaced by
// the next call for it, so the pointer should not be kept. Top-down 32-bit bitmaps are shared, and
// painting on the image changes them; for other layouts the image is a copy, and painting on it
// leaves the bitmap as it was.
QImage* BitmapImage(HBITMAP Bitmap) {
    TBitmapObject* b = AsBitmap(Bitmap);
    if (b == nullptr || b->Bits == nullptr) return nullptr;
    if (b->BitCount == 32 && !b->BottomUp) {
        // Direct view of the pixels (the high byte is not alpha for device bitmaps).
        b->View = QImage(b->Bits, b->Width, b->Height, b->Stride, QImage::Format_RGB32);
        return &b->View;
    }
    // Other layouts: a converted snapshot.
    QImage img(b->Width, b->Height, QImage::Format_RGB32);
    TSurface s = SurfaceOf(*b);
    std::vector<uint32_t> row(size_t(b->Width));
    for (int y = 0; y < b->Height; ++y) {
        LoadSpan(s, 0, y, b->Width, row.data());
        auto* d = reinterpret_cast<uint32_t*>(img.scanLine(y));
        for (int x = 0; x < b->Width; ++x)
            d[x] = 0xFF000000u | s.Rgb(row[size_t(x)]);
    }
    // Stored in the bitmap so that the returned pointer outlives this call.
    b->View = img;
    return &b->View;
}

HBRUSH CreateCheckerBrush(COLORREF Even, COLORREF Odd) {
    // Turns a COLORREF into the 0x00RRGGBB layout that 32-bit bitmap rows use; without it red and
    // blue would change places.
    auto pix = [](COLORREF C) {
        return (uint32_t(GetRValue(C)) << 16) | (uint32_t(GetGValue(C)) << 8) | GetBValue(C);
    };
    uint32_t px[64];
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            px[y * 8 + x] = ((x + y) & 1) != 0 ? pix(Odd) : pix(Even);
    // CreateBitmap copies px, so the local array may go out of scope. The 8 x 8 tile repeats
    // without a seam because the checker has a period of 2, with Even at its top-left pixel.
    HBITMAP bmp = Windows::CreateBitmap(8, 8, 1, 32, px);
    HBRUSH brush = Windows::CreatePatternBrush(bmp);
    Windows::DeleteObject(bmp); // the brush keeps its own copy of the pattern
    return brush;
}

} // namespace Gdi
