// Kelvor GUI layer: TGraphic and TBitmap, with the BMP file reader and writer.
//
// A TBitmap keeps its pixels in a device-independent section with bottom-up rows, as the framework's
// bitmaps do, so ScanLine gives the rows the way image code expects them. BMP files are untrusted
// input: they are read through the bounds-checked byte reader, and every size is checked against the
// limits below before anything is allocated.
#include "platform/gui/gdi_private.h"
#include "platform/gui/graphics.h"
#include "platform/rtl/bytereader.h"
#include "platform/rtl/sysutils.h"

#include <algorithm>
#include <cstring>

using namespace Windows;
using namespace Graphics;

namespace {

// Largest image side and pixel memory accepted from a file.
constexpr uint64_t MaxImageSide = 32768;
// Doing the shift in 64 bits gives 536870912 bytes and keeps later sums and products with this
// limit in 64 bits, so they can't wrap round a 32-bit int.
constexpr uint64_t MaxImageBytes = uint64_t(512) << 20;
// The most pixels one byte of run-length data is taken to stand for (the image library's BMP reader has
// the same bound). A run of 255 pixels takes two bytes; moves and the end-of-bitmap code may leave more
// unset, within this bound, so that a few bytes never declare a picture of hundreds of megabytes.
constexpr uint64_t MaxRlePixelsPerByte = 2048;
constexpr const char* InvalidBitmap = "Bitmap image is not valid";

// Each format not listed here falls to 32 bits, which is how pfDevice and pfCustom get their
// storage size; NewImage also relies on this to compare an old bitmap's depth with the new one.
int BitsOf(TPixelFormat F) {
    switch (F) {
    case pf1bit:
        return 1;
    case pf4bit:
        return 4;
    case pf8bit:
        return 8;
    case pf15bit:
    case pf16bit:
        return 16;
    case pf24bit:
        return 24;
    default:
        return 32;
    }
}

// A new bottom-up DIB of the given format; pixels zero.
HBITMAP MakeDIB(int W, int H, TPixelFormat F, bool MonoDDB, const std::vector<uint32_t>* Colors) {
    // The object is owned here until Register takes it over, so the failure branch below has to
    // delete it itself.
    auto* b = new Gdi::TBitmapObject;
    int bpp = BitsOf(F);
    if (!Gdi::AllocateBitmap(*b, W, H, bpp, true)) {
        delete b;
        throw EOutOfResources("Out of system resources");
    }
    // Both pfDevice and a monochrome device bitmap get the same kind of storage as a DIB; only
    // these flags tell them apart. SetHandle, ScanLine and SaveToStream read the flags later.
    b->IsDIB = F != pfDevice && !MonoDDB;
    b->MonoDDB = MonoDDB;
    b->Masks = F == pf16bit ? Gdi::Masks565 : Gdi::Masks555;
    if (bpp <= 8) {
        // A caller's colour table wins over the default one. The resize then forces exactly 2^bpp
        // entries, 16 for a 4-bit bitmap, padding a short table with black so that each possible
        // pixel value has an entry.
        b->Colors = Colors != nullptr ? *Colors : Gdi::DefaultColors(bpp);
        b->Colors.resize(size_t(1) << bpp, 0);
    }
    return Gdi::Register(b);
}

// White is turned into a pixel value of the surface once, one row of it is built, and that row is
// stored at each height. A handle that is not a bitmap is ignored.
void FillWhite(HBITMAP Bmp) {
    Gdi::TBitmapObject* b = Gdi::AsBitmap(Bmp);
    if (b == nullptr) return;
    Gdi::TSurface s = Gdi::SurfaceOf(*b);
    std::vector<uint32_t> row(size_t(s.Width), Gdi::ColorToValue(s, 0xFFFFFF));
    for (int y = 0; y < s.Height; ++y)
        Gdi::StoreSpan(s, 0, y, s.Width, row.data());
}

} // namespace

// ---- TGraphic --------------------------------------------------------------------------------------

void TGraphic::SetTransparent(bool Value) {
    // Setting the same value again must not mark the graphic modified or call the change handler.
    if (Value == FTransparent) return;
    FTransparent = Value;
    Changed(this);
}

// Setting true goes through Changed and so also calls the change handler; setting false only
// clears the flag, silently.
void TGraphic::SetModified(bool Value) {
    if (Value)
        Changed(this);
    else
        FModified = false;
}

void TGraphic::Changed(TObject*) {
    // The flag is set before the handler runs, so a handler sees the graphic as modified and can
    // clear the flag itself.
    FModified = true;
    if (FOnChange) FOnChange(this);
}

void TGraphic::LoadFromFile(const AnsiString& FileName) {
    // Other readers may keep the file open at the same time, but writers are shut out while it is
    // being read.
    TFileStream s(FileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&s);
}

void TGraphic::SaveToFile(const AnsiString& FileName) {
    TFileStream s(FileName, fmCreate);
    SaveToStream(&s);
}

void TGraphic::DefineProperties(TFiler* Filer) {
    // The last argument tells the filer whether there is anything to store: an empty graphic gets
    // no "Data" property.
    Filer->DefineBinaryProperty(
        "Data", [this](TStream* S) { ReadData(S); }, [this](TStream* S) { WriteData(S); }, !GetEmpty());
}

void TGraphic::ReadData(TStream* Stream) {
    // A block with nothing left in it counts as no picture and leaves the graphic as it is, rather
    // than failing in LoadFromStream.
    if (Stream->GetSize() - Stream->GetPosition() <= 0) return;
    LoadFromStream(Stream);
}

void TGraphic::WriteData(TStream* Stream) {
    SaveToStream(Stream);
}

// ---- TBitmap ---------------------------------------------------------------------------------------

// The canvas of a bitmap: a memory DC with the bitmap selected, made when first needed.
class TBitmapCanvas : public TCanvas {
public:
    // The bitmap is only pointed to, not owned: it owns this canvas and must outlive it.
    explicit TBitmapCanvas(TBitmap* ABitmap) : FBitmap(ABitmap) {}
    ~TBitmapCanvas() override { FreeContext(); }
    AnsiString ClassName() const override { return "TBitmapCanvas"; }
    // Gives up the memory DC but keeps the canvas object, so the next request for a handle builds
    // a new DC through CreateHandle. TBitmap calls this before it replaces or deletes its handle,
    // because GDI does not delete a bitmap that is still selected into a DC.
    void FreeContext() {
        if (!HandleAllocated()) return;
        HDC dc = GetHandleNoState();
        // The canvas forgets the DC first, and the original bitmap and palette go back in before
        // DeleteDC, so that the TBitmap's own objects are no longer selected anywhere.
        SetHandle(nullptr);
        if (FOldBitmap != nullptr) SelectObject(dc, FOldBitmap);
        if (FOldPalette != nullptr) SelectPalette(dc, FOldPalette, 1);
        FOldBitmap = nullptr;
        FOldPalette = nullptr;
        DeleteDC(dc);
    }

protected:
    void CreateHandle() override {
        HDC dc = CreateCompatibleDC(nullptr);
        // With no pixels yet the DC keeps its default bitmap, and FOldBitmap stays null so that
        // FreeContext knows there is nothing to put back.
        if (FBitmap->FHandle != nullptr) FOldBitmap = SelectObject(dc, FBitmap->FHandle);
        // GetPalette returns null above 8 bits per pixel, so only bitmaps with a colour table get
        // a palette selected.
        if (HPALETTE p = FBitmap->GetPalette()) FOldPalette = SelectPalette(dc, p, 1);
        SetHandle(dc);
    }

private:
    HDC GetHandleNoState() {
        // The DC without selecting the tools: only the handle is wanted here.
        TCanvasStates keep = FState;
        // The state set is replaced just for the GetHandle call and put back afterwards, so the
        // caller sees no change in it.
        FState = TCanvasStates{csHandleValid};
        HDC dc = GetHandle();
        FState = keep;
        return dc;
    }
    TBitmap* FBitmap;
    HGDIOBJ FOldBitmap = nullptr;
    HPALETTE FOldPalette = nullptr;
};

TBitmap::TBitmap() = default;

TBitmap::~TBitmap() {
    // The canvas must go first: its destructor deselects the bitmap and the palette, and only then
    // can the two be deleted.
    FCanvas.reset();
    if (FHandle != nullptr) DeleteObject(FHandle);
    if (FPalette != nullptr) DeleteObject(FPalette);
}

void TBitmap::FreeContext() {
    if (FCanvas) static_cast<TBitmapCanvas*>(FCanvas.get())->FreeContext();
}

void TBitmap::Dormant() {
    FreeContext();
}

void TBitmap::Changed(TObject* Sender) {
    TGraphic::Changed(Sender);
}

TCanvas* TBitmap::GetCanvas() {
    if (!FCanvas) {
        FCanvas = std::make_unique<TBitmapCanvas>(this);
        // Drawing on the canvas is reported as a change of the bitmap itself, so it sets the
        // modified flag and calls the bitmap's own handler.
        FCanvas->SetOnChange([this](TObject* S) { Changed(S); });
    }
    return FCanvas.get();
}

// Builds the pixels for a new size or format and carries the old picture over. Old passes into the
// ownership of this method and is deleted at the end; callers set FHandle to null before the call,
// so the field never names a deleted bitmap. Callers also call Changed themselves.
void TBitmap::NewImage(int AWidth, int AHeight, TPixelFormat Format, bool MonoDDB, const HBITMAP Old) {
    // Old may still be selected into the canvas DC. A bitmap can be in only one DC at a time, so
    // it has to be released before it is selected into src below.
    FreeContext();
    if (FPalette != nullptr) {
        DeleteObject(FPalette);
        FPalette = nullptr;
    }
    HBITMAP fresh = nullptr;
    if (AWidth > 0 && AHeight > 0) {
        const std::vector<uint32_t>* colors = nullptr;
        Gdi::TBitmapObject* ob = Gdi::AsBitmap(Old);
        // The old colour table is kept only when the depth stays the same, as in a resize. Going
        // from 8 to 4 bits, for example, starts from the default 16 colours and the blit matches
        // the old pixels to them.
        if (ob != nullptr && ob->BitCount == BitsOf(Format) && !ob->Colors.empty()) colors = &ob->Colors;
        fresh = MakeDIB(AWidth, AHeight, Format, MonoDDB, colors);
        // White is what shows wherever the old picture does not reach, for instance the right half
        // when a bitmap grows from 50 to 100 pixels wide.
        FillWhite(fresh);
        if (ob != nullptr) {
            HDC src = CreateCompatibleDC(nullptr), dst = CreateCompatibleDC(nullptr);
            HGDIOBJ os = SelectObject(src, Old), od = SelectObject(dst, fresh);
            // Only the common top left part is copied, unscaled: shrinking crops the picture. The
            // blit also converts the pixels when the two depths differ.
            BitBlt(dst, 0, 0, std::min(AWidth, ob->Width), std::min(AHeight, ob->Height), src, 0, 0, SRCCOPY);
            // Both bitmaps must be out of their DCs here, since Old is deleted just below and
            // fresh will later be selected into the canvas DC.
            SelectObject(src, os);
            SelectObject(dst, od);
            DeleteDC(src);
            DeleteDC(dst);
        }
    }
    if (Old != nullptr) DeleteObject(Old);
    FHandle = fresh;
    // A bitmap keeps the size it was given even while the other side is still 0 (SetWidth then
    // SetHeight builds it in two steps); it holds pixels only when both are positive.
    FWidth = fresh != nullptr || AWidth == 0 || AHeight == 0 ? AWidth : 0;
    FHeight = fresh != nullptr || AWidth == 0 || AHeight == 0 ? AHeight : 0;
    FPixelFormat = Format;
    FMonoDDB = MonoDDB;
    FHandleType = (Format == pfDevice || MonoDDB) ? bmDDB : bmDIB;
}

void TBitmap::SetSize(int AWidth, int AHeight) {
    // Negative sizes count as 0, which drops the pixels.
    AWidth = std::max(0, AWidth);
    AHeight = std::max(0, AHeight);
    if (AWidth == FWidth && AHeight == FHeight) return;
    HBITMAP old = FHandle;
    FHandle = nullptr;
    // pfCustom describes masks that MakeDIB can't build, so such a bitmap becomes 24-bit when its
    // size changes.
    NewImage(AWidth, AHeight, FPixelFormat == pfCustom ? pf24bit : FPixelFormat, FMonoDDB, old);
    Changed(this);
}

void TBitmap::SetPixelFormat(TPixelFormat Value) {
    if (Value == pfCustom) throw EInvalidGraphic("Invalid pixel format");
    // A monochrome device bitmap already reports pf1bit, so the second test lets a request for
    // pf1bit through to turn it into a DIB.
    if (Value == FPixelFormat && !FMonoDDB) return;
    HBITMAP old = FHandle;
    FHandle = nullptr;
    NewImage(FWidth, FHeight, Value, false, old);
    Changed(this);
}

bool TBitmap::GetMonochrome() const {
    Gdi::TBitmapObject* b = Gdi::AsBitmap(FHandle);
    // The real depth decides when there are pixels; without them the device flag is all that is
    // known.
    return b != nullptr ? b->BitCount == 1 : FMonoDDB;
}

void TBitmap::SetMonochrome(bool Value) {
    // A 1-bit DIB already counts as monochrome, yet asking for true still goes on and makes it a
    // monochrome device bitmap. Asking for false on a colour bitmap does nothing.
    if (Value == GetMonochrome() && (!Value || FMonoDDB)) return;
    HBITMAP old = FHandle;
    FHandle = nullptr;
    // Colour to monochrome goes through a blit: white stays white, every other colour becomes black.
    NewImage(FWidth, FHeight, Value ? pf1bit : pfDevice, Value, old);
    Changed(this);
}

void TBitmap::SetHandleType(TBitmapHandleType Value) {
    if (Value == FHandleType) return;
    // For 1-bit bitmaps the two kinds differ only in their flags, so the switch is made in place
    // and pixels and colour table stay as they are. Other bitmaps are rebuilt by SetPixelFormat.
    if (GetMonochrome()) {
        Gdi::TBitmapObject* b = Gdi::AsBitmap(FHandle);
        FMonoDDB = Value == bmDDB;
        if (b != nullptr) {
            b->MonoDDB = FMonoDDB;
            b->IsDIB = !FMonoDDB;
        }
        FHandleType = Value;
        return;
    }
    SetPixelFormat(Value == bmDDB ? pfDevice : pf32bit);
}

// Row 0 is the top row of the picture. The pointer leads straight into the bitmap's memory, so it
// must not be used after a call that replaces the handle, such as SetSize, SetPixelFormat or a
// load.
void* TBitmap::ScanLine(int Row) {
    if (FHandle == nullptr || Row < 0 || Row >= FHeight)
        throw EInvalidGraphicOperation("Scan line index out of range");
    // Reading rows makes a device bitmap a DIB, as the framework does.
    if (FPixelFormat == pfDevice) {
        // The conversion happens in place: both formats use 32 bits a pixel, so no memory moves
        // and pointers from earlier calls stay good.
        FPixelFormat = pf32bit;
        FHandleType = bmDIB;
        if (Gdi::TBitmapObject* b = Gdi::AsBitmap(FHandle)) {
            // The opaque high byte of device pixels is not part of a DIB's pixels.
            b->IsDIB = true;
            for (uint32_t& v : b->Storage)
                v &= 0xFFFFFF;
        }
    }
    Gdi::TBitmapObject* b = Gdi::AsBitmap(FHandle);
    return b->Row(Row);
}

// Takes ownership of Value and deletes the bitmap held before. Size, format and kind are then read
// from the new object instead of being kept from the old one.
void TBitmap::SetHandle(HBITMAP Value) {
    if (Value == FHandle) return;
    FreeContext();
    if (FHandle != nullptr) DeleteObject(FHandle);
    if (FPalette != nullptr) {
        DeleteObject(FPalette);
        FPalette = nullptr;
    }
    FHandle = Value;
    Gdi::TBitmapObject* b = Gdi::AsBitmap(Value);
    if (b == nullptr) {
        // A null or unknown handle leaves an empty bitmap. The pixel format is not reset, so a
        // later SetSize builds in the last format used.
        FHandle = nullptr;
        FWidth = FHeight = 0;
    } else {
        FWidth = b->Width;
        FHeight = b->Height;
        FMonoDDB = b->MonoDDB;
        switch (b->BitCount) {
        case 1:
            FPixelFormat = pf1bit;
            break;
        case 4:
            FPixelFormat = pf4bit;
            break;
        case 8:
            FPixelFormat = pf8bit;
            break;
        case 16:
            // A DIB section of other masks has no format of its own.
            FPixelFormat = b->Masks == Gdi::Masks555   ? pf15bit
                           : b->Masks == Gdi::Masks565 ? pf16bit
                                                       : pfCustom;
            break;
        case 24:
            FPixelFormat = pf24bit;
            break;
        default:
            // Device bitmaps and 32-bit DIBs have the same depth, so only the flag can tell them
            // apart.
            FPixelFormat = b->IsDIB ? pf32bit : pfDevice;
            break;
        }
        FHandleType = (b->IsDIB && !b->MonoDDB) ? bmDIB : bmDDB;
    }
    Changed(this);
}

// Hands the bitmap to the caller, who must delete it from then on. The DC is freed first so that
// the caller can select the handle into another one.
HBITMAP TBitmap::ReleaseHandle() {
    FreeContext();
    HBITMAP h = FHandle;
    FHandle = nullptr;
    FWidth = FHeight = 0;
    return h;
}

HPALETTE TBitmap::GetPalette() {
    Gdi::TBitmapObject* b = Gdi::AsBitmap(FHandle);
    if (b == nullptr || b->BitCount > 8 || FIgnorePalette) return nullptr;
    // The palette is made from the colour table at first use and then kept; this object owns it,
    // so callers must not delete it. Code that changes the table or the handle deletes it, and the
    // next call builds it anew.
    if (FPalette == nullptr) {
        std::vector<uint8_t> buf(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * b->Colors.size());
        auto* lp = reinterpret_cast<LOGPALETTE*>(buf.data());
        lp->palVersion = 0x300;
        lp->palNumEntries = WORD(b->Colors.size());
        for (size_t i = 0; i < b->Colors.size(); ++i) {
            // Table entries hold red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7:
            // 0xFF8000 gives red 255, green 128, blue 0.
            lp->palPalEntry[i].peRed = uint8_t(b->Colors[i] >> 16);
            lp->palPalEntry[i].peGreen = uint8_t(b->Colors[i] >> 8);
            lp->palPalEntry[i].peBlue = uint8_t(b->Colors[i]);
            lp->palPalEntry[i].peFlags = 0;
        }
        FPalette = CreatePalette(lp);
    }
    return FPalette;
}

// Copies the colours into the bitmap's own table and does not keep Value, which stays the
// caller's. Pixel indices are untouched, so the picture changes its colours. Above 8 bits per
// pixel there is no table and the call does nothing.
void TBitmap::SetPalette(HPALETTE Value) {
    Gdi::TBitmapObject* b = Gdi::AsBitmap(FHandle);
    if (b == nullptr || b->BitCount > 8) return;
    std::vector<PALETTEENTRY> e(b->Colors.size());
    UINT n = GetPaletteEntries(Value, 0, UINT(e.size()), e.data());
    // A palette with fewer entries than the table changes only the first n; the others keep their
    // colours.
    for (UINT i = 0; i < n; ++i)
        b->Colors[i] = uint32_t(e[i].peRed) << 16 | uint32_t(e[i].peGreen) << 8 | e[i].peBlue;
    if (FPalette != nullptr) DeleteObject(FPalette);
    FPalette = nullptr;
    FreeContext();
    Changed(this);
}

TColor TBitmap::GetTransparentColor() {
    TColor c;
    if (FTransparentColor == clDefault) {
        if (GetMonochrome())
            c = clWhite;
        else if (FHandle == nullptr)
            c = clWhite;
        else
            c = GetCanvas()->GetPixel(0, FHeight - 1);
    } else {
        c = TColor(ColorToRGB(FTransparentColor));
    }
    return TColor(uint32_t(c) | 0x02000000u);
}

void TBitmap::SetTransparentColor(TColor Value) {
    if (Value == FTransparentColor) return;
    FTransparentColor = Value;
    // Colour and mode always move together: clDefault means the colour is worked out from the
    // picture, any other value fixes it.
    FTransparentMode = Value == clDefault ? tmAuto : tmFixed;
    Changed(this);
}

void TBitmap::SetTransparentMode(TTransparentMode Value) {
    if (Value == FTransparentMode) return;
    // Both branches go through SetTransparentColor, which sets the mode. Going to fixed freezes
    // the colour that is in effect now, so later changes to the picture no longer alter it.
    if (Value == tmAuto)
        SetTransparentColor(clDefault);
    else
        SetTransparentColor(GetTransparentColor());
}

void TBitmap::Assign(TPersistent* Source) {
    if (Source == nullptr) {
        SetHandle(nullptr);
        return;
    }
    if (auto* b = dynamic_cast<TBitmap*>(Source)) {
        // Without this test the bitmap would go through a needless copy of itself.
        if (b == this) return;
        FreeContext();
        HBITMAP copy = nullptr;
        // The copy is made before the old handle is deleted, so if copying throws, this bitmap
        // still has its picture.
        if (Gdi::TBitmapObject* src = Gdi::AsBitmap(b->FHandle)) copy = Gdi::RegisterBitmapCopy(*src);
        if (FHandle != nullptr) DeleteObject(FHandle);
        if (FPalette != nullptr) DeleteObject(FPalette);
        FPalette = nullptr;
        FHandle = copy;
        FWidth = b->FWidth;
        FHeight = b->FHeight;
        FPixelFormat = b->FPixelFormat;
        FHandleType = b->FHandleType;
        FMonoDDB = b->FMonoDDB;
        FTransparentColor = b->FTransparentColor;
        FTransparentMode = b->FTransparentMode;
        FIgnorePalette = b->FIgnorePalette;
        // This can already call the change handler, so it comes after the other fields, when the
        // handler finds a complete bitmap.
        SetTransparent(b->GetTransparent());
        Changed(this);
        return;
    }
    if (auto* g = dynamic_cast<TGraphic*>(Source)) {
        // Any other graphic is drawn onto a white bitmap of its size.
        SetSize(0, 0);
        SetSize(g->GetWidth(), g->GetHeight());
        if (!GetEmpty()) {
            GetCanvas()->GetBrush()->SetColor(clWhite);
            GetCanvas()->FillRect(Types::Rect(0, 0, FWidth, FHeight));
            GetCanvas()->Draw(0, 0, g);
        }
        return;
    }
    TGraphic::Assign(Source);
}

void TBitmap::Draw(TCanvas* ACanvas, const TRect& Rect) {
    if (FHandle == nullptr || ACanvas == nullptr) return;
    // Asking for the handle selects this bitmap into its memory DC, creating the DC if need be.
    HDC src = GetCanvas()->GetHandle();
    HDC dst = ACanvas->GetHandle();
    COLORREF text = GetTextColor(dst), bk = GetBkColor(dst);
    // When a monochrome bitmap is blitted to a colour DC, GDI paints 0 bits in the text colour and
    // 1 bits in the background colour. Setting black and white makes the result independent of
    // what the target used last; its own colours are put back at the end.
    if (GetMonochrome()) {
        SetTextColor(dst, 0);
        SetBkColor(dst, 0xFFFFFF);
    }
    // Transparent drawing leaves out pixels of the one colour and takes no account of the canvas's
    // copy mode.
    if (GetTransparent())
        TransparentBlt(dst, Rect.Left, Rect.Top, Rect.Right - Rect.Left, Rect.Bottom - Rect.Top, src, 0, 0,
                       FWidth, FHeight, ColorToRGB(GetTransparentColor()) & 0xFFFFFF);
    else
        StretchBlt(dst, Rect.Left, Rect.Top, Rect.Right - Rect.Left, Rect.Bottom - Rect.Top, src, 0, 0,
                   FWidth, FHeight, DWORD(ACanvas->GetCopyMode()));
    SetTextColor(dst, text);
    SetBkColor(dst, bk);
}

// ---- BMP files -------------------------------------------------------------------------------------

void TBitmap::LoadFromBytes(const uint8_t* Data, size_t Size) {
    using Bytereader::CheckedMul;
    // Offsets in this reader count from the start of the file header, which is why the seeks below
    // add 14. The new bitmap is built completely before the old one is deleted, so bad data leaves
    // the old picture in place.
    TByteReader r(Data, Size);
    try {
        if (r.ReadU16LE() != 0x4D42) throw EInvalidGraphic(InvalidBitmap);
        // Skips the file size and the reserved words; the real limit is Size.
        r.Skip(8);
        uint32_t offBits = r.ReadU32LE();
        uint32_t hsize = r.ReadU32LE();
        // 64 bits are needed because the height may be -2147483648, whose negation does not fit 32
        // bits. It becomes 2147483648 here and then fails the side limit.
        int64_t w, h;
        uint32_t bpp, comp = BI_RGB, clrUsed = 0, sizeImage = 0;
        Gdi::TColorMasks masks;
        // The old 12-byte header has unsigned 16-bit sizes, no compression field and colour
        // entries of 3 bytes instead of 4.
        bool core = hsize == 12;
        if (core) {
            w = r.ReadU16LE();
            h = r.ReadU16LE();
            r.Skip(2);
            bpp = r.ReadU16LE();
        } else {
            if (hsize < 40 || hsize > 1024) throw EInvalidGraphic(InvalidBitmap);
            w = r.ReadI32LE();
            h = r.ReadI32LE();
            r.Skip(2);
            bpp = r.ReadU16LE();
            comp = r.ReadU32LE();
            sizeImage = r.ReadU32LE();
            r.Skip(8);
            clrUsed = r.ReadU32LE();
            r.Skip(4);
            if (comp == BI_BITFIELDS) {
                // Where the masks lie depends on the header size, so the reader jumps to them and
                // then, below, past the header and whatever masks follow it, to the colour table.
                r.Seek(14 + uint64_t(Gdi::DibMasksOffset(hsize)));
                masks = Gdi::ReadDibMasks(r.Peek(Gdi::DibMasksBytes(hsize)), hsize);
            }
            r.Seek(14 + uint64_t(hsize) + (comp == BI_BITFIELDS ? Gdi::DibMasksAfterHeader(hsize) : 0));
        }
        // A negative height marks a file whose first row is the top one.
        bool topDown = h < 0;
        if (h < 0) h = -h;
        if (w <= 0 || h <= 0 || uint64_t(w) > MaxImageSide || uint64_t(h) > MaxImageSide)
            throw EInvalidGraphic(InvalidBitmap);
        if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
            throw EInvalidGraphic(InvalidBitmap);
        bool rle = comp == BI_RLE8 || comp == BI_RLE4;
        // Each compression goes with its own depths only, and codes above BI_BITFIELDS, such as
        // embedded JPEG or PNG, are refused.
        if ((comp == BI_RLE8 && bpp != 8) || (comp == BI_RLE4 && bpp != 4) ||
            (comp == BI_BITFIELDS && bpp != 16 && bpp != 32) || comp > BI_BITFIELDS)
            throw EInvalidGraphic(InvalidBitmap);
        if (rle && topDown) throw EInvalidGraphic(InvalidBitmap);
        // Colour table.
        std::vector<uint32_t> colors;
        if (bpp <= 8) {
            // A count of 0 means a full table. A 4-bit file that declares 20 colours has all 20
            // read, to keep the position right, but only 16 are stored; one that declares 3 is
            // padded with black to 16.
            uint32_t n = clrUsed != 0 ? clrUsed : (1u << bpp);
            if (n > 256) throw EInvalidGraphic(InvalidBitmap);
            for (uint32_t i = 0; i < n; ++i) {
                // Entries are stored blue, green, red. The declarators are evaluated from left to
                // right, so the three reads happen in file order.
                uint8_t b = r.ReadU8(), g = r.ReadU8(), rr = r.ReadU8();
                if (!core) r.Skip(1);
                if (i < (1u << bpp)) colors.push_back(uint32_t(rr) << 16 | uint32_t(g) << 8 | b);
            }
            colors.resize(size_t(1) << bpp, 0);
        }
        // The offset is followed only if it points past the headers and inside the data.
        // Otherwise, as with an offset of 0, the pixels are taken to start right after the colour
        // table.
        if (offBits >= r.Position() && offBits < Size) r.Seek(offBits);
        uint64_t stride = CheckedMul(uint64_t(w), bpp, MaxImageBytes * 8, "Bitmap row");
        // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4 words,
        // so 16 bytes.
        stride = (stride + 31) / 32 * 4;
        uint64_t total = CheckedMul(stride, uint64_t(h), MaxImageBytes, "Bitmap size");
        // Pixel format of the result.
        TPixelFormat pf;
        bool convert = false;
        switch (bpp) {
        case 1:
            pf = pf1bit;
            break;
        case 4:
            pf = pf4bit;
            break;
        case 8:
            pf = pf8bit;
            break;
        case 16:
            // Without masks of their own, 16-bit files use 5 bits for each colour.
            if (comp != BI_BITFIELDS || masks.Colours() == Gdi::Masks555) {
                pf = pf15bit;
            } else if (masks.Colours() == Gdi::Masks565) {
                pf = pf16bit;
            } else {
                // No 16-bit format here fits these masks, so the pixels are widened to 24 bits
                // below.
                pf = pf24bit;
                convert = true;
            }
            break;
        case 24:
            pf = pf24bit;
            break;
        default:
            // Other masks become the plain layout, their alpha (where the header gives an alpha mask)
            // in the high byte, where a plain file keeps it.
            pf = pf32bit;
            convert = comp == BI_BITFIELDS && masks != Gdi::MasksBgrx && masks != Gdi::MasksBgra;
            break;
        }
        if (convert && masks.LacksAColour()) throw EInvalidGraphic(InvalidBitmap);
        std::vector<uint8_t> pixels;
        const uint8_t* src;
        if (rle) {
            uint64_t avail = r.Remaining();
            // The declared size is used only when it is set and fits; otherwise all the remaining
            // bytes are taken.
            uint64_t n = sizeImage != 0 && sizeImage <= avail ? sizeImage : avail;
            // A picture of 1000 by 1000 pixels needs at least 489 bytes here: 488 * 2048 is
            // 999424, just short of a million. The check comes before DecodeRle allocates the
            // pixels.
            if (uint64_t(w) * uint64_t(h) > std::max<uint64_t>(n, 1) * MaxRlePixelsPerByte)
                throw EInvalidGraphic(InvalidBitmap);
            Gdi::DecodeRle(r.Peek(n), size_t(n), int(w), int(h), int(bpp), int(stride), pixels);
            src = pixels.data();
        } else {
            // The last row's padding may be missing.
            uint64_t need = total - stride + (uint64_t(w) * bpp + 7) / 8;
            if (!r.CanRead(need)) throw EInvalidGraphic(InvalidBitmap);
            if (r.CanRead(total)) {
                // The pixels are read straight from the caller's buffer, without a copy; only a
                // short last row needs the zero-padded buffer below.
                src = r.Peek(total);
            } else {
                pixels.assign(size_t(total), 0);
                r.Read(pixels.data(), r.Remaining());
                src = pixels.data();
            }
        }
        FreeContext();
        HBITMAP bmp = MakeDIB(int(w), int(h), pf, false, bpp <= 8 ? &colors : nullptr);
        Gdi::TBitmapObject* b = Gdi::AsBitmap(bmp);
        for (int64_t k = 0; k < h; ++k) {
            // File row k: bottom-up files list the bottom row first, as the memory does.
            const uint8_t* in = src + size_t(k) * size_t(stride);
            // A top-down file is turned over: with 4 rows, file row 0 goes to memory row 3.
            uint8_t* out = b->Bits + size_t(topDown ? h - 1 - k : k) * size_t(b->Stride);
            if (!convert) {
                // The smaller of the two strides bounds the copy on both sides.
                std::memcpy(out, in, size_t(std::min<uint64_t>(stride, uint64_t(b->Stride))));
                continue;
            }
            // This must match the format chosen above: 16-bit input is widened to pf24bit, 32-bit
            // input stays pf32bit.
            const int step = bpp == 16 ? 3 : 4;
            Gdi::DecodeMaskedRow(masks, int(bpp), in, int(w), [&](int X, uint32_t Argb) {
                uint8_t* p = out + step * X;
                p[0] = uint8_t(Argb);
                p[1] = uint8_t(Argb >> 8);
                p[2] = uint8_t(Argb >> 16);
                if (step == 4) p[3] = uint8_t(Argb >> 24);
            });
        }
        // From here on nothing can fail any more: the old objects go and the fields take the new
        // values together.
        if (FHandle != nullptr) DeleteObject(FHandle);
        if (FPalette != nullptr) DeleteObject(FPalette);
        FPalette = nullptr;
        FHandle = bmp;
        FWidth = int(w);
        FHeight = int(h);
        FPixelFormat = pf;
        FMonoDDB = false;
        FHandleType = bmDIB;
    } catch (const EReadError&) {
        // Running past the end of the data is reported like any other bad bitmap, so callers have
        // one exception type to handle.
        throw EInvalidGraphic(InvalidBitmap);
    }
    // This stands outside the try block so that a read error thrown by a change handler is not
    // reported as a bad bitmap.
    Changed(this);
}

void TBitmap::LoadFromStream(TStream* Stream) {
    if (Stream == nullptr) return;
    int64_t avail = Stream->GetSize() - Stream->GetPosition();
    // 14 bytes is the file header alone; the extra megabyte leaves room for headers and colour
    // table on top of the largest pixel data.
    if (avail < 14 || uint64_t(avail) > MaxImageBytes + (1u << 20)) throw EInvalidGraphic(InvalidBitmap);
    uint8_t head[14];
    Stream->ReadBuffer(head, 14);
    // The last byte is cast first because shifting a value of 128 or more by 24 would overflow an
    // int.
    uint32_t fileSize = uint32_t(head[2] | head[3] << 8 | head[4] << 16 | uint32_t(head[5]) << 24);
    // Read the file's own size when it is plausible (the bitmap may be followed by other data).
    int64_t rest = avail - 14;
    // With 5000 bytes left and a declared size of 1000, 986 more are read and the stream stops
    // right behind the bitmap. An implausible size means that all the rest is read.
    if (fileSize > 14 && int64_t(fileSize) - 14 <= rest && head[0] == 'B' && head[1] == 'M')
        rest = int64_t(fileSize) - 14;
    std::vector<uint8_t> data(size_t(rest) + 14);
    std::memcpy(data.data(), head, 14);
    Stream->ReadBuffer(data.data() + 14, rest);
    LoadFromBytes(data.data(), data.size());
}

// Reads what WriteData stores: a 4-byte little-endian length, then a whole BMP file. A length of 0
// stands for an empty bitmap and clears this one.
void TBitmap::ReadData(TStream* Stream) {
    uint8_t head[4];
    if (Stream->Read(head, 4) != 4) throw EInvalidGraphic(InvalidBitmap);
    uint32_t size = uint32_t(head[0] | head[1] << 8 | head[2] << 16 | uint32_t(head[3]) << 24);
    int64_t avail = Stream->GetSize() - Stream->GetPosition();
    if (size > INT32_MAX || int64_t(size) > avail) throw EInvalidGraphic(InvalidBitmap);
    if (size == 0) {
        SetHandle(nullptr);
        return;
    }
    if (size > MaxImageBytes + (1u << 20)) throw EInvalidGraphic(InvalidBitmap);
    // Taking the block out whole leaves the stream right behind it, whatever size the BMP header
    // inside declares.
    std::vector<uint8_t> data(size);
    Stream->ReadBuffer(data.data(), size);
    LoadFromBytes(data.data(), data.size());
}

void TBitmap::WriteData(TStream* Stream) {
    // The length goes in front of the file, so the file is written to memory first to learn it. An
    // empty bitmap writes nothing there and is stored as length 0.
    TMemoryStream file;
    SaveToStream(&file);
    int64_t n = file.GetSize();
    if (n > INT32_MAX) throw EInvalidGraphicOperation("Bitmap too large to store");
    uint8_t head[4] = {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
    Stream->WriteBuffer(head, 4);
    Stream->WriteBuffer(file.GetMemory(), n);
}

void TBitmap::SaveToStream(TStream* Stream) {
    Gdi::TBitmapObject* b = Gdi::AsBitmap(FHandle);
    if (b == nullptr || Stream == nullptr) return;
    int bpp = b->BitCount;
    // Plain BI_RGB means 5-5-5 at 16 bits, so other layouts have to carry their masks in the file.
    bool fields = bpp == 16 && b->Masks != Gdi::Masks555;
    uint32_t colors = bpp <= 8 ? (1u << bpp) : 0;
    // An 8-bit bitmap gets 14 + 40 + 1024 = 1078 bytes of headers, a 5-6-5 one 14 + 40 + 12 = 66.
    // This is also the pixel offset written below, so it must agree with what is really pushed.
    uint32_t headers = 14 + 40 + (fields ? 12 : 0) + colors * 4;
    uint32_t image = uint32_t(b->Stride) * uint32_t(b->Height);
    std::vector<uint8_t> out;
    out.reserve(headers + image);
    auto u16 = [&](uint32_t v) {
        out.push_back(uint8_t(v));
        out.push_back(uint8_t(v >> 8));
    };
    auto u32 = [&](uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    u16(0x4D42);
    u32(headers + image);
    u32(0);
    u32(headers);
    u32(40);
    u32(uint32_t(b->Width));
    // The height is written positive, which declares bottom-up rows; the copy below has to deliver
    // them in that order.
    u32(uint32_t(b->Height));
    u16(1);
    u16(uint32_t(bpp));
    u32(fields ? BI_BITFIELDS : BI_RGB);
    u32(image);
    u32(0);
    u32(0);
    u32(colors);
    u32(0);
    if (fields) {
        u32(b->Masks.Red.Mask());
        u32(b->Masks.Green.Mask());
        u32(b->Masks.Blue.Mask());
    }
    for (uint32_t i = 0; i < colors; ++i) {
        uint32_t c = i < b->Colors.size() ? b->Colors[i] : 0;
        out.push_back(uint8_t(c));
        out.push_back(uint8_t(c >> 8));
        out.push_back(uint8_t(c >> 16));
        out.push_back(0);
    }
    // Memory rows are bottom-up already; device bitmaps keep an opaque high byte that files do not.
    size_t at = out.size();
    out.resize(at + image);
    if (b->BottomUp) {
        std::memcpy(out.data() + at, b->Bits, image);
    } else {
        // Storage with the top row first is turned over row by row to match the positive height in
        // the header.
        for (int y = 0; y < b->Height; ++y)
            std::memcpy(out.data() + at + size_t(b->Height - 1 - y) * size_t(b->Stride),
                        b->Bits + size_t(y) * size_t(b->Stride), size_t(b->Stride));
    }
    if (bpp == 32 && !b->IsDIB)
        for (size_t i = at + 3; i < out.size(); i += 4)
            out[i] = 0;
    Stream->WriteBuffer(out.data(), int64_t(out.size()));
}

void TBitmap::LoadFromResourceName(HINSTANCE, const AnsiString& ResName) {
    const std::vector<uint8_t>* res = Resources::Find(ResName, Resources::RT_BITMAP);
    if (res == nullptr) throw EResNotFound("Resource " + ResName + " not found");
    // A resource may hold a complete BMP file, recognised by its first two bytes, and is then read
    // as it is.
    if (res->size() >= 2 && (*res)[0] == 'B' && (*res)[1] == 'M') {
        LoadFromBytes(res->data(), res->size());
        return;
    }
    // A packed DIB as resource compilers store it: a file header is put in front.
    std::vector<uint8_t> file(14 + res->size());
    std::memcpy(file.data() + 14, res->data(), res->size());
    file[0] = 'B';
    file[1] = 'M';
    // The size is filled in for a complete header, but LoadFromBytes skips it and goes by the
    // length it is given.
    uint32_t size = uint32_t(file.size());
    std::memcpy(file.data() + 2, &size, 4);
    // Pixel data follow the header and the colour table: leave the offset 0 so the reader uses that.
    LoadFromBytes(file.data(), file.size());
}

void TBitmap::LoadFromResourceID(HINSTANCE Instance, int ResID) {
    // Numbered resources are looked up by name in the form "#" and the number, so 101 becomes
    // "#101".
    LoadFromResourceName(Instance, "#" + std::to_string(ResID));
}
