// Kelvor GUI layer: TIcon (.ico files), TPicture with its registry of file formats, and the registry
// of resources compiled into the program.
#include "platform/gui/gdi_private.h"
#include "platform/gui/graphics.h"
#include "platform/gui/metafile.h"
#include "platform/rtl/bytereader.h"
#include "platform/rtl/sysutils.h"

#include <algorithm>
#include <cstring>
#include <map>

using namespace Windows;

namespace {

// Reads and writes icon files, holds one graphic of a registered kind for the GUI, and keeps byte
// resources under a name and type. Icon bytes are decoded by ReadIconImage and registered with the
// GDI layer; TIcon then holds the handle beside the original bytes, which go back out unchanged on
// saving. TPicture finds a factory by file extension or class name in a shared table, fills the
// graphic it makes, and takes it over through Adopt, which connects the change event. The format
// table and the resource table have a mutex each, and factories run with the mutex released.
constexpr const char* InvalidIcon = "Icon image is not valid";
// Largest icon image side accepted from a file.
constexpr int64_t MaxIconSide = 1024;

// Works byte by byte on its own copy of the string. The resource table uses the result as a key,
// which makes its lookups blind to case.
AnsiString Upper(AnsiString S) {
    // std::toupper is undefined for negative values, and a plain char may be signed: byte 0xE9
    // would arrive as -23. Hence the cast to unsigned char.
    for (char& c : S)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return S;
}

// Gives the key for the format table: "photo.old.BMP" yields "bmp". A name without a dot yields an
// empty string.
AnsiString LowerExt(const AnsiString& FileName) {
    size_t dot = FileName.find_last_of('.');
    size_t slash = FileName.find_last_of("/\\");
    // A dot before the last separator belongs to a directory: in "pics.v2/logo" the dot is at 4
    // and the slash at 7, so there is no extension.
    if (dot == AnsiString::npos || (slash != AnsiString::npos && slash > dot)) return AnsiString();
    AnsiString e = FileName.substr(dot + 1);
    for (char& c : e)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return e;
}

// Reads one icon image (a DIB whose height covers the colour image and the AND mask).
Gdi::TIconObject* ReadIconImage(TByteReader R, bool IsIcon, int HotX, int HotY) {
    uint32_t hsize = R.ReadU32LE();
    // The header size is also the offset of the palette, so it must cover the 40 bytes of fields
    // read below; larger headers are accepted and their extra fields skipped by the Seek.
    if (hsize < 40 || hsize > 1024) throw EInvalidGraphic(InvalidIcon);
    int64_t w = R.ReadI32LE(), h2 = R.ReadI32LE();
    R.Skip(2);
    uint32_t bpp = R.ReadU16LE();
    uint32_t comp = R.ReadU32LE();
    R.Skip(12);
    uint32_t clrUsed = R.ReadU32LE();
    R.Seek(hsize);
    // The stored height counts colour rows and mask rows together: 64 stands for an image 32 high.
    int64_t h = h2 / 2;
    // These limits come before any size is computed or memory allocated. A negative height, which
    // marks a top-down DIB, is refused here too.
    if (w <= 0 || h <= 0 || w > MaxIconSide || h > MaxIconSide || comp != BI_RGB)
        throw EInvalidGraphic(InvalidIcon);
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) throw EInvalidGraphic(InvalidIcon);
    std::vector<uint32_t> colors;
    if (bpp <= 8) {
        // A count of zero means a full palette, so a 4-bit image then has 16 entries.
        uint32_t n = clrUsed != 0 ? clrUsed : (1u << bpp);
        if (n > 256) throw EInvalidGraphic(InvalidIcon);
        for (uint32_t i = 0; i < n; ++i) {
            uint8_t b = R.ReadU8(), g = R.ReadU8(), r = R.ReadU8();
            R.Skip(1);
            colors.push_back(uint32_t(r) << 16 | uint32_t(g) << 8 | b);
        }
        // Brings the palette to exactly the number of values a pixel can hold, so an index from
        // the file cannot run past it. With 4 bits and 2 stored colours, indexes 2 to 15 become
        // black; with 20 stored, all 20 are read to reach the pixels and the last 4 dropped.
        colors.resize(size_t(1) << bpp, 0);
    }
    // Rows are padded to 32 bits: 17 pixels of 24 bits are 408 bits, which round up to 13 words or
    // 52 bytes. The mask has one bit per pixel, so its row takes 4 bytes at that width.
    size_t stride = size_t((w * bpp + 31) / 32 * 4), mstride = size_t((w + 31) / 32 * 4);
    // Peek does not advance the reader, so the Skip after it is what brings the mask to the
    // current position.
    const uint8_t* xorBits = R.Peek(stride * size_t(h));
    R.Skip(stride * size_t(h));
    // 32-bit images may leave out the mask: their alpha says it all.
    const uint8_t* andBits = R.CanRead(mstride * size_t(h)) ? R.Peek(mstride * size_t(h)) : nullptr;
    if (andBits == nullptr && bpp != 32) throw EInvalidGraphic(InvalidIcon);
    auto color = std::make_shared<Gdi::TBitmapObject>();
    auto mask = std::make_shared<Gdi::TBitmapObject>();
    Gdi::AllocateBitmap(*color, int(w), int(h), 32, true);
    color->IsDIB = true;
    Gdi::AllocateBitmap(*mask, int(w), int(h), 1, true);
    mask->MonoDDB = true;
    mask->Colors = {0x000000, 0xFFFFFF};
    // Rows go into Bits in the order the file has them, without a flip. SaveToStream reaches the
    // same rows through Row(y) and counts y down to get file order back.
    for (int64_t k = 0; k < h; ++k) {
        const uint8_t* in = xorBits + size_t(k) * stride;
        auto* out = reinterpret_cast<uint32_t*>(color->Bits + size_t(k) * size_t(color->Stride));
        for (int64_t x = 0; x < w; ++x) {
            uint32_t v;
            switch (bpp) {
            case 1:
                // The leftmost pixel is the highest bit: for x = 10 the byte is in[1] and the
                // shift is 5.
                v = colors[(in[x / 8] >> (7 - x % 8)) & 1];
                break;
            case 4:
                // The even pixel is in the high half of the byte and the odd one in the low half.
                v = colors[(x & 1) ? (in[x / 2] & 15) : (in[x / 2] >> 4)];
                break;
            case 8:
                v = colors[in[x]];
                break;
            case 24:
                v = uint32_t(in[3 * x + 2]) << 16 | uint32_t(in[3 * x + 1]) << 8 | in[3 * x];
                break;
            default:
                v = uint32_t(in[4 * x]) | uint32_t(in[4 * x + 1]) << 8 | uint32_t(in[4 * x + 2]) << 16 |
                    uint32_t(in[4 * x + 3]) << 24;
            }
            out[x] = v;
        }
        uint8_t* m = mask->Bits + size_t(k) * size_t(mask->Stride);
        // The two row lengths may differ, so the shorter one bounds the copy.
        if (andBits != nullptr)
            std::memcpy(m, andBits + size_t(k) * mstride, std::min(mstride, size_t(mask->Stride)));
    }
    auto* ic = new Gdi::TIconObject;
    ic->IsIcon = IsIcon;
    // An icon's hot spot is its middle. For a cursor the values from the directory entry are used.
    ic->HotX = IsIcon ? int(w / 2) : HotX;
    ic->HotY = IsIcon ? int(h / 2) : HotY;
    ic->Width = int(w);
    ic->Height = int(h);
    ic->Color = color;
    ic->Mask = mask;
    return ic;
}

} // namespace

// ---- TIcon -----------------------------------------------------------------------------------------

TIcon::~TIcon() {
    // The object owns its handle; ReleaseHandle is the way to keep the icon alive beyond it.
    if (FHandle != nullptr) DestroyIcon(FHandle);
}

// The size follows from the loaded image. Setting the current value again is accepted, so code
// that copies properties does not fail.
void TIcon::SetWidth(int Value) {
    if (Value != FWidth) throw EInvalidGraphicOperation("Cannot change the size of an icon");
}

void TIcon::SetHeight(int Value) {
    if (Value != FHeight) throw EInvalidGraphicOperation("Cannot change the size of an icon");
}

// Takes ownership of Value and destroys the icon held before. A handle that LookupIcon does not
// know gives a size of 0 by 0.
void TIcon::SetHandle(HICON Value) {
    if (Value == FHandle) return;
    if (FHandle != nullptr) DestroyIcon(FHandle);
    FHandle = Value;
    // The kept file bytes describe the old icon, and SaveToStream would prefer them to the new
    // handle. Callers that have bytes for the new icon must therefore set FData after this call.
    FData.clear();
    Gdi::TIconObject* ic = Gdi::LookupIcon(Value);
    FWidth = ic != nullptr ? ic->Width : 0;
    FHeight = ic != nullptr ? ic->Height : 0;
    Changed(this);
}

// Passes ownership to the caller, who must destroy the icon. The object is left empty, and no
// change event is sent.
HICON TIcon::ReleaseHandle() {
    HICON h = FHandle;
    FHandle = nullptr;
    FWidth = FHeight = 0;
    FData.clear();
    return h;
}

void TIcon::Assign(TPersistent* Source) {
    if (Source == nullptr) {
        SetHandle(nullptr);
        return;
    }
    if (auto* i = dynamic_cast<TIcon*>(Source)) {
        if (i == this) return;
        // SetHandle clears FData, so the bytes are copied first and put back afterwards; with them
        // the copy still saves every image of the original file.
        std::vector<uint8_t> data = i->FData;
        SetHandle(i->FHandle != nullptr ? CopyIcon(i->FHandle) : nullptr);
        FData = std::move(data);
        return;
    }
    TGraphic::Assign(Source);
}

// Parses the directory, picks one image and decodes it. The current icon is replaced only after
// decoding has succeeded, so an exception from the parsing leaves the object as it was.
void TIcon::LoadFromBytes(const uint8_t* Data, size_t Size) {
    TByteReader r(Data, Size);
    Gdi::TIconObject* ic = nullptr;
    try {
        if (r.ReadU16LE() != 0) throw EInvalidGraphic(InvalidIcon);
        uint16_t type = r.ReadU16LE();
        uint16_t count = r.ReadU16LE();
        // Type 1 is an icon file and type 2 a cursor file; they share one layout, but two entry
        // fields differ in meaning.
        if ((type != 1 && type != 2) || count == 0) throw EInvalidGraphic(InvalidIcon);
        struct TEntry {
            int W, H, Bpp, HotX, HotY;
            uint32_t Size, Offset;
        };
        std::vector<TEntry> entries;
        for (int i = 0; i < count; ++i) {
            TEntry e;
            e.W = r.ReadU8();
            e.H = r.ReadU8();
            r.Skip(2);
            e.HotX = r.ReadU16LE();
            e.HotY = r.ReadU16LE();
            e.Size = r.ReadU32LE();
            e.Offset = r.ReadU32LE();
            // The size is stored in one byte, so 256 does not fit and is written as 0.
            if (e.W == 0) e.W = 256;
            if (e.H == 0) e.H = 256;
            // In an icon file this field is the bit depth, while in a cursor file it is the
            // vertical hot spot, so for cursors the depth comes from the image header below.
            e.Bpp = type == 1 ? e.HotY : 0;
            // The sum is made in 64 bits so that a large offset plus size cannot wrap round. The
            // minimum of 40 bytes is also what allows the signature test and the reads at offsets
            // 14 and 15. An unusable entry is skipped and the others still count.
            if (uint64_t(e.Offset) + e.Size > Size || e.Size < 40) continue;
            // Images stored as PNG are not read here.
            if (std::memcmp(Data + e.Offset, "\x89PNG", 4) == 0) continue;
            // The bit depth from the image header when the directory does not give it.
            if (e.Bpp == 0) e.Bpp = Data[e.Offset + 14] | Data[e.Offset + 15] << 8;
            entries.push_back(e);
        }
        if (entries.empty()) throw EInvalidGraphic(InvalidIcon);
        const TEntry* best = &entries[0];
        for (const TEntry& e : entries) {
            // The width nearest to 32 wins, and on a tie the greater depth. Of 16 at 32 bits, 32
            // at 4 bits and 32 at 32 bits, the distances are 16, 0 and 0, so the last is taken. A
            // full tie keeps the earlier entry.
            int d = std::abs(e.W - 32), bd = std::abs(best->W - 32);
            if (d < bd || (d == bd && e.Bpp > best->Bpp)) best = &e;
        }
        TByteReader img(Data + best->Offset, best->Size);
        ic = ReadIconImage(img, type == 1, best->HotX, best->HotY);
    } catch (const EReadError&) {
        // Data that ends too early is reported with the same exception as other bad icon data.
        throw EInvalidGraphic(InvalidIcon);
    }
    HICON h = Gdi::RegisterIcon(ic);
    SetHandle(h);
    // This has to follow SetHandle, which empties FData.
    FData.assign(Data, Data + Size);
}

// Takes everything from the current position to the end of the stream as the icon, so nothing else
// may follow it there.
void TIcon::LoadFromStream(TStream* Stream) {
    if (Stream == nullptr) return;
    int64_t avail = Stream->GetSize() - Stream->GetPosition();
    // Six bytes are the directory header alone; the upper limit of 64 << 20, or 67108864 bytes,
    // keeps the buffer within bounds.
    if (avail < 6 || avail > (int64_t(64) << 20)) throw EInvalidGraphic(InvalidIcon);
    std::vector<uint8_t> data(static_cast<size_t>(avail));
    Stream->ReadBuffer(data.data(), avail);
    LoadFromBytes(data.data(), data.size());
}

// Writes the loaded bytes back when there are some, with all their images. An icon that came in as
// a bare handle is encoded afresh, and an empty one writes nothing.
void TIcon::SaveToStream(TStream* Stream) {
    if (Stream == nullptr) return;
    if (!FData.empty()) {
        Stream->WriteBuffer(FData.data(), int64_t(FData.size()));
        return;
    }
    Gdi::TIconObject* ic = Gdi::LookupIcon(FHandle);
    if (ic == nullptr) return;
    // One 32-bit image with its mask.
    int w = ic->Width, h = ic->Height;
    size_t stride = size_t(w) * 4, mstride = size_t((w + 31) / 32 * 4);
    // For 32 by 32 this is 40 + 128 * 32 + 4 * 32 = 4264 bytes.
    uint32_t imageSize = uint32_t(40 + stride * size_t(h) + mstride * size_t(h));
    std::vector<uint8_t> out;
    auto u8 = [&](uint32_t v) { out.push_back(uint8_t(v)); };
    auto u16 = [&](uint32_t v) {
        u8(v);
        u8(v >> 8);
    };
    auto u32 = [&](uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    u16(0);
    u16(ic->IsIcon ? 1 : 2);
    u16(1);
    u8(w >= 256 ? 0 : uint32_t(w));
    u8(h >= 256 ? 0 : uint32_t(h));
    u8(0);
    u8(0);
    // These two fields hold planes and depth for an icon but the hot spot for a cursor, matching
    // how LoadFromBytes reads them.
    u16(ic->IsIcon ? 1 : uint32_t(ic->HotX));
    u16(ic->IsIcon ? 32 : uint32_t(ic->HotY));
    u32(imageSize);
    // The image starts after the 6-byte header and one 16-byte entry.
    u32(22);
    u32(40);
    u32(uint32_t(w));
    // The height is doubled because the mask rows count too; ReadIconImage halves it again.
    u32(uint32_t(2 * h));
    u16(1);
    u16(32);
    // Six zero fields complete the 40-byte header; the first is the compression, where 0 is
    // BI_RGB.
    for (int i = 0; i < 6; ++i)
        u32(0);
    Gdi::TSurface cs;
    if (ic->Color) cs = Gdi::SurfaceOf(*ic->Color);
    std::vector<uint32_t> row(static_cast<size_t>(w));
    for (int k = 0; k < h; ++k) {
        // Icon files store the bottom row first.
        int y = h - 1 - k;
        if (ic->Color && ic->Color->BitCount == 32) {
            auto* p = reinterpret_cast<const uint32_t*>(ic->Color->Row(y));
            for (int x = 0; x < w; ++x)
                u32(p[x]);
        } else {
            if (cs.Valid()) Gdi::LoadSpan(cs, 0, y, w, row.data());
            for (int x = 0; x < w; ++x)
                u32(cs.Rgb(row[size_t(x)]) & 0xFFFFFF);
        }
    }
    for (int k = 0; k < h; ++k) {
        int y = h - 1 - k;
        size_t at = out.size();
        // The new bytes start as 0, which means opaque, so an icon without a mask gets a fully
        // opaque one.
        out.resize(at + mstride, 0);
        if (ic->Mask)
            std::memcpy(out.data() + at, ic->Mask->Row(y), std::min(mstride, size_t(ic->Mask->Stride)));
    }
    Stream->WriteBuffer(out.data(), int64_t(out.size()));
}

void TIcon::Draw(TCanvas* ACanvas, const TRect& Rect) {
    if (FHandle == nullptr || ACanvas == nullptr) return;
    DrawIconEx(ACanvas->GetHandle(), Rect.Left, Rect.Top, FHandle, Rect.Right - Rect.Left,
               Rect.Bottom - Rect.Top, 0, nullptr, DI_NORMAL);
}

// ---- TPicture --------------------------------------------------------------------------------------

namespace {

struct TFormat {
    AnsiString Description;
    TPicture::TGraphicFactory Factory;
};

// Guards the format table. It is not recursive, so code holding it must not call back into the
// registration functions.
std::mutex& FormatsLock() {
    static std::mutex m;
    return m;
}

std::map<AnsiString, TFormat>& Formats() {
    // Built on first use, so registration works from static initialisers in other units. The map
    // is never deleted, so it also outlives static destructors.
    static auto* f = new std::map<AnsiString, TFormat>{
        {"bmp", {"Bitmaps", [] { return std::unique_ptr<TGraphic>(std::make_unique<TBitmap>()); }}},
        {"ico", {"Icons", [] { return std::unique_ptr<TGraphic>(std::make_unique<TIcon>()); }}},
        {"wmf", {"Metafiles", [] { return std::unique_ptr<TGraphic>(std::make_unique<TMetafile>()); }}},
        {"emf",
         {"Enhanced Metafiles", [] { return std::unique_ptr<TGraphic>(std::make_unique<TMetafile>()); }}},
    };
    return *f;
}

} // namespace

TPicture::~TPicture() = default;

// Accepts the extension with or without a leading dot and in either case: ".PNG" and "png" give
// one key. An existing entry for that key is replaced.
void TPicture::RegisterFileFormat(const AnsiString& Extension, const AnsiString& Description,
                                  TGraphicFactory Factory) {
    AnsiString e = Extension;
    if (!e.empty() && e[0] == '.') e.erase(0, 1);
    for (char& c : e)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    std::lock_guard<std::mutex> g(FormatsLock());
    Formats()[e] = TFormat{Description, std::move(Factory)};
}

// Removing an extension that has no entry does nothing. Pictures that already hold a graphic of
// this kind keep it.
void TPicture::UnregisterFileFormat(const AnsiString& Extension) {
    AnsiString e = Extension;
    for (char& c : e)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    std::lock_guard<std::mutex> g(FormatsLock());
    Formats().erase(e);
}

void TPicture::Changed(TObject*) {
    if (FOnChange) FOnChange(this);
}

// Takes ownership of G and destroys the graphic held before; null empties the picture. The graphic
// is in place before Changed runs, so a listener sees the new one. The handler captures this, so
// the picture must stay at its address while it owns the graphic.
void TPicture::Adopt(std::unique_ptr<TGraphic> G) {
    FGraphic = std::move(G);
    if (FGraphic) FGraphic->SetOnChange([this](TObject* S) { Changed(S); });
    Changed(this);
}

// Stores a copy, made by NewInstance and Assign, so the caller keeps Value. Passing the picture's
// own graphic is a no-op, which avoids copying it onto itself.
void TPicture::SetGraphic(TGraphic* Value) {
    if (Value == FGraphic.get() && Value != nullptr) return;
    if (Value == nullptr) {
        Adopt(nullptr);
        return;
    }
    std::unique_ptr<TGraphic> g = Value->NewInstance();
    g->Assign(Value);
    Adopt(std::move(g));
}

// A graphic of another kind, or none, is replaced by an empty bitmap, so a mere read can discard
// the contents and send a change event. The result stays owned by the picture.
TBitmap* TPicture::GetBitmap() {
    if (dynamic_cast<TBitmap*>(FGraphic.get()) == nullptr) Adopt(std::make_unique<TBitmap>());
    return static_cast<TBitmap*>(FGraphic.get());
}

// Converts in the same way as GetBitmap: what is not an icon is lost.
TIcon* TPicture::GetIcon() {
    if (dynamic_cast<TIcon*>(FGraphic.get()) == nullptr) Adopt(std::make_unique<TIcon>());
    return static_cast<TIcon*>(FGraphic.get());
}

void TPicture::Assign(TPersistent* Source) {
    if (Source == nullptr) {
        SetGraphic(nullptr);
        return;
    }
    if (auto* p = dynamic_cast<TPicture*>(Source)) {
        if (p != this) SetGraphic(p->FGraphic.get());
        return;
    }
    if (auto* g = dynamic_cast<TGraphic*>(Source)) {
        SetGraphic(g);
        return;
    }
    TPersistent::Assign(Source);
}

void TPicture::LoadFromFile(const AnsiString& FileName) {
    AnsiString ext = LowerExt(FileName);
    // The factory is copied under the lock and called after its release, so a factory may itself
    // register formats without a deadlock.
    TGraphicFactory factory;
    {
        std::lock_guard<std::mutex> g(FormatsLock());
        auto it = Formats().find(ext);
        if (it != Formats().end()) factory = it->second.Factory;
    }
    if (!factory) throw EInvalidGraphic("Unknown picture file extension (." + ext + ")");
    std::unique_ptr<TGraphic> g = factory();
    g->LoadFromFile(FileName);
    // Reached only when loading succeeded; until then the old graphic stays in place.
    Adopt(std::move(g));
}

void TPicture::SaveToFile(const AnsiString& FileName) {
    if (FGraphic) FGraphic->SaveToFile(FileName);
}

// The last argument keeps an empty picture from being stored.
void TPicture::DefineProperties(TFiler* Filer) {
    Filer->DefineBinaryProperty(
        "Data", [this](TStream* S) { ReadData(S); }, [this](TStream* S) { WriteData(S); },
        FGraphic != nullptr);
}

// Reads one length byte, the class name and then the graphic's own data, as WriteData puts them
// out. A name that no factory matches leaves the picture empty, with the rest of the data unread.
void TPicture::ReadData(TStream* Stream) {
    uint8_t n = 0;
    Stream->ReadBuffer(&n, 1);
    AnsiString name(n, '\0');
    Stream->ReadBuffer(name.data(), n);
    // The file formats' graphic classes, found by name.
    std::vector<TGraphicFactory> factories;
    {
        std::lock_guard<std::mutex> g(FormatsLock());
        // The map is ordered by extension, so the factories are tried as bmp, emf, ico, wmf when
        // no others are registered. One object is made per try until the class name fits.
        for (const auto& f : Formats())
            factories.push_back(f.second.Factory);
    }
    std::unique_ptr<TGraphic> graphic;
    for (const TGraphicFactory& f : factories) {
        std::unique_ptr<TGraphic> candidate = f();
        if (candidate && candidate->ClassName() == name) {
            graphic = std::move(candidate);
            break;
        }
    }
    // A graphic that fails to read is dropped and the picture keeps what it held.
    if (graphic) graphic->ReadData(Stream);
    Adopt(std::move(graphic));
}

void TPicture::WriteData(TStream* Stream) {
    AnsiString name = FGraphic ? FGraphic->ClassName() : AnsiString();
    // The framework keeps the class name in a string[63].
    if (name.size() > 63) name.resize(63);
    // The cut to 63 characters guarantees that the length fits this byte. An empty picture writes
    // a single 0.
    auto n = static_cast<uint8_t>(name.size());
    Stream->WriteBuffer(&n, 1);
    Stream->WriteBuffer(name.data(), n);
    if (FGraphic) FGraphic->WriteData(Stream);
}

// ---- Resources -------------------------------------------------------------------------------------

namespace Resources {

namespace {

std::mutex& Lock() {
    static std::mutex m;
    return m;
}

std::map<std::pair<AnsiString, AnsiString>, std::vector<uint8_t>>& Table() {
    static auto* t = new std::map<std::pair<AnsiString, AnsiString>, std::vector<uint8_t>>;
    return *t;
}

} // namespace

// Registering a name and type again replaces the bytes. The constant result lets a call serve as
// the initialiser of a static variable.
bool Register(const AnsiString& Name, const AnsiString& Type, std::vector<uint8_t> Bytes) {
    std::lock_guard<std::mutex> g(Lock());
    Table()[{Upper(Name), Upper(Type)}] = std::move(Bytes);
    return true;
}

// Returns a pointer into the table, or null when there is no entry. Map nodes do not move, so
// other registrations leave it valid, but registering the same name and type again changes the
// bytes it points to.
const std::vector<uint8_t>* Find(const AnsiString& Name, const AnsiString& Type) {
    std::lock_guard<std::mutex> g(Lock());
    auto it = Table().find({Upper(Name), Upper(Type)});
    return it != Table().end() ? &it->second : nullptr;
}

} // namespace Resources
