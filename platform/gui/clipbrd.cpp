// The Clipboard object.
#include "platform/gui/clipbrd.h"

#include "platform/gui/forms.h"
#include "platform/gui/wininternal.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/scopeguard.h"
#include "platform/rtl/winbase.h"

#include <cstring>

namespace {

// The program's clipboard object lives to the end of the process: it is not destroyed at exit, when the
// window layer it uses may be gone already.
TClipboard*& Instance() {
    // Handed out by reference so that Clipboard and SetClipboard read and replace the same
    // pointer; null means that no object is set.
    static TClipboard* c = nullptr;
    return c;
}

// The size of a packed DIB's file header, which BMP streams carry in front of it.
constexpr int64_t BmpFileHeaderSize = 14;

// Opens the clipboard for a scope and closes it again however the scope is left.
class TOpenScope {
public:
    // If Open throws, the scope was never constructed and its destructor does not run, which fits
    // Open leaving the count unraised on failure.
    explicit TOpenScope(TClipboard* Clipboard) : FClipboard(Clipboard) { FClipboard->Open(); }
    ~TOpenScope() { FClipboard->Close(); }
    TOpenScope(const TOpenScope&) = delete;
    TOpenScope& operator=(const TOpenScope&) = delete;

private:
    TClipboard* FClipboard;
};

} // namespace

TClipboard::TClipboard() = default;

TClipboard::~TClipboard() {
    // However deep the nesting, Windows was asked to open the clipboard once, so one close ends
    // it; this comes before the owning window is destroyed.
    if (FOpenRefCount > 0) Windows::CloseClipboard();
    if (FWindow != nullptr) Forms::DeallocateHWnd(FWindow);
}

void TClipboard::Open() {
    if (FOpenRefCount == 0) {
        // The window is made on the first Open and kept for later ones. A real window is needed:
        // after opening with a null one, EmptyClipboard leaves the clipboard without an owner and
        // SetClipboardData fails.
        if (FWindow == nullptr) FWindow = Forms::AllocateHWnd(nullptr);
        if (!Windows::OpenClipboard(FWindow)) throw EClipboardException("Cannot open clipboard");
        FEmptied = false;
    }
    // Counted only after success, so an exception leaves the count at 0 and needs no matching
    // Close.
    ++FOpenRefCount;
}

void TClipboard::Close() {
    // A surplus Close is ignored, which keeps the count from going negative.
    if (FOpenRefCount == 0) return;
    if (--FOpenRefCount == 0) {
        Windows::CloseClipboard();
        FEmptied = false;
    }
}

void TClipboard::Adding() {
    // The first format put inside a bracket replaces the clipboard's contents.
    if (FOpenRefCount > 0 && !FEmptied) {
        Windows::EmptyClipboard();
        FEmptied = true;
    }
}

void TClipboard::Clear() {
    Open();
    Windows::EmptyClipboard();
    // Inside an outer bracket this tells Adding that the contents are already gone, so later puts
    // join each other without emptying again.
    FEmptied = true;
    Close();
}

bool TClipboard::HasFormat(UINT Format) {
    // Windows answers this without the clipboard being open, so no bracket is taken.
    return Windows::IsClipboardFormatAvailable(Format);
}

int TClipboard::GetFormatCount() {
    return Windows::CountClipboardFormats();
}

UINT TClipboard::GetFormats(int Index) {
    TOpenScope open(this);
    UINT f = 0;
    for (int i = 0; i <= Index; ++i) {
        // Passing 0 starts the enumeration and passing a format gives the one after it, with 0 at
        // the end. Index 2 therefore takes three calls, and a negative index makes none and leaves
        // f at 0.
        f = Windows::EnumClipboardFormats(f);
        if (f == 0) break;
    }
    if (Index < 0 || f == 0) throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
    return f;
}

HANDLE TClipboard::GetAsHandle(UINT Format) {
    Open();
    HANDLE h = Windows::GetClipboardData(Format);
    // Without an outer bracket the clipboard is closed before the caller uses the handle; callers
    // that read the data should hold Open and Close around both steps.
    Close();
    return h;
}

void TClipboard::SetAsHandle(UINT Format, HANDLE Value) {
    TOpenScope open(this);
    // Must follow the opening, since Adding does nothing while the count is 0, and precede the
    // put, which it would otherwise wipe out.
    Adding();
    Windows::SetClipboardData(Format, Value);
}

void TClipboard::SetBuffer(UINT Format, const void* Buffer, size_t Count) {
    // SetClipboardData requires memory blocks to be allocated as moveable.
    HGLOBAL h = Windows::GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, Count);
    if (h == nullptr) throw EOutOfMemory("Out of memory");
    void* p = Windows::GlobalLock(h);
    if (Count > 0) std::memcpy(p, Buffer, Count);
    Windows::GlobalUnlock(h);
    // The clipboard owns the block once it took it.
    TScopeFail freeBlock([h] { Windows::GlobalFree(h); });
    // When opening the clipboard throws in here, the guard above frees the block, as nobody else
    // has taken it.
    SetAsHandle(Format, h);
}

AnsiString TClipboard::GetAsText() {
    TOpenScope open(this);
    AnsiString r;
    Winint::ClipboardText(r);
    return r;
}

void TClipboard::SetAsText(const AnsiString& Value) {
    // The extra byte is the terminating NUL that CF_TEXT needs: "Red" is put as 4 bytes.
    SetBuffer(CF_TEXT, Value.c_str(), Value.size() + 1);
}

AnsiString TClipboard::GetAsText(uint32_t CodePage) {
    TOpenScope open(this);
    HANDLE h = Windows::GetClipboardData(CF_UNICODETEXT);
    if (h == nullptr) return AnsiString();
    // GlobalSize gives bytes and may exceed what the text needs, so the loop below stops at the
    // first NUL or at this bound, whichever comes first.
    const size_t units = Windows::GlobalSize(h) / 2;
    const auto* p = static_cast<const uint8_t*>(Windows::GlobalLock(h));
    if (p == nullptr) return AnsiString();
    WideString w;
    for (size_t i = 0; i < units; ++i) {
        // Units are stored low byte first: the bytes 10 04 (hex) give 0x0410.
        const auto c = static_cast<char16_t>(p[2 * i] | (p[2 * i + 1] << 8));
        if (c == 0) break;
        w.push_back(c);
    }
    Windows::GlobalUnlock(h);
    return Codepages::WideToAnsi(w, CodePage);
}

void TClipboard::SetAsText(const AnsiString& Value, uint32_t CodePage) {
    // The outer bracket makes the two puts one set: the first empties the clipboard, and the
    // second finds FEmptied set and adds CF_LOCALE beside the text. With separate brackets the
    // locale would erase the text.
    TOpenScope open(this);
    SetBuffer(CF_TEXT, Value.c_str(), Value.size() + 1);
    const DWORD locale = Windows::LocaleOfCodePage(CodePage);
    const uint8_t bytes[4] = {static_cast<uint8_t>(locale), static_cast<uint8_t>(locale >> 8),
                              static_cast<uint8_t>(locale >> 16), static_cast<uint8_t>(locale >> 24)};
    SetBuffer(CF_LOCALE, bytes, sizeof bytes);
}

int TClipboard::GetTextBuf(char* Buffer, int BufSize) {
    if (Buffer == nullptr || BufSize <= 0) return 0;
    return Winint::CopyToBuffer(GetAsText(), Buffer, BufSize);
}

void TClipboard::SetTextBuf(const char* Buffer) {
    // A null buffer puts an empty text, a single NUL byte, and still replaces the old contents.
    SetAsText(Buffer != nullptr ? Buffer : "");
}

void TClipboard::Assign(TPersistent* Source) {
    TBitmap* bitmap = dynamic_cast<TBitmap*>(Source);
    // A picture holding some other kind of graphic leaves bitmap null and so falls to the
    // inherited Assign below.
    if (auto* pic = dynamic_cast<TPicture*>(Source); pic != nullptr && pic->GetGraphic() != nullptr)
        bitmap = dynamic_cast<TBitmap*>(pic->GetGraphic());
    if (bitmap == nullptr) {
        TPersistent::Assign(Source);
        return;
    }
    // The bitmap's BMP form without its file header is the packed DIB of the clipboard.
    TMemoryStream m;
    bitmap->SaveToStream(&m);
    if (m.GetSize() <= BmpFileHeaderSize) throw EInvalidGraphic("Invalid bitmap");
    const auto* bytes = static_cast<const uint8_t*>(m.GetMemory());
    SetBuffer(CF_DIB, bytes + BmpFileHeaderSize, static_cast<size_t>(m.GetSize() - BmpFileHeaderSize));
}

void TClipboard::AssignTo(TPersistent* Dest) {
    TBitmap* bitmap = dynamic_cast<TBitmap*>(Dest);
    auto* pic = dynamic_cast<TPicture*>(Dest);
    if (bitmap == nullptr && pic == nullptr) {
        TPersistent::AssignTo(Dest);
        return;
    }
    TOpenScope open(this);
    HANDLE h = Windows::GetClipboardData(CF_DIB);
    if (h == nullptr) throw EInvalidGraphic("Unsupported clipboard format");
    size_t n = Windows::GlobalSize(h);
    const auto* p = static_cast<const uint8_t*>(Windows::GlobalLock(h));
    // The bytes are rebuilt into a BMP file image of their own, so the clipboard's block can be
    // unlocked before the bitmap is loaded.
    std::vector<uint8_t> bmp = p != nullptr ? Winint::BmpFileOfDib(p, n) : std::vector<uint8_t>();
    Windows::GlobalUnlock(h);
    if (bitmap != nullptr) {
        bitmap->LoadFromBytes(bmp.data(), bmp.size());
    } else {
        TBitmap b;
        b.LoadFromBytes(bmp.data(), bmp.size());
        pic->SetGraphic(&b);
    }
}

namespace Clipbrd {

TClipboard* Clipboard() {
    if (Instance() == nullptr) Instance() = new TClipboard;
    return Instance();
}

TClipboard* SetClipboard(TClipboard* NewClipboard) {
    // Null when no object was set yet; the old object is neither closed nor deleted here.
    TClipboard* old = Instance();
    Instance() = NewClipboard;
    return old;
}

} // namespace Clipbrd
