// The clipboard functions over the window system's clipboard (QClipboard): formats as MIME types,
// global memory handles, registered formats and the formats the platform makes from others.
#include "platform/gui/winuser.h"

#include "platform/gui/dibmasks.h"
#include "platform/gui/graphics.h"
#include "platform/gui/wininternal.h"
#include "platform/rtl/bytereader.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/winbase.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include <algorithm>
#include <cstring>
#include <mutex>

using Winint::AnsiUpToNul;
using Winint::BitmapOfPackedDib;
using Winint::ClipboardFormatOfMime;
using Winint::ClipboardMimeOf;
using Winint::GlobalBlockOf;
using Winint::PackedDibOfBitmap;
using Winint::PackedDibOfImage;
using Winint::WideUpToNul;

namespace {

// Registered formats are numbered by their place in Names: the first name gets 0xC000, the third
// 0xC002. Numbers below this bound are predefined formats, which FormatName gives no name.
constexpr UINT FirstRegisteredFormat = 0xC000;
constexpr UINT LastRegisteredFormat = 0xFFFF;
// The largest block a clipboard format may hold when it comes from another program.
constexpr int64_t MaxClipboardBlock = int64_t(1) << 30;
const char* const KelvorMimePrefix = "application/x-kelvor-clipboard;";

// The state behind the clipboard functions. The handles in both lists belong to the clipboard:
// Data holds what was put here, Made holds conversions and copies handed to readers, and both are
// released only through FreeHandle by way of FreeMade, FreeData or a replacement in
// SetClipboardData.
struct TClipboardState {
    // Kept apart from OpenWindow because the clipboard may be opened with a null window, so a null
    // OpenWindow does not mean closed.
    bool IsOpen = false;
    HWND OpenWindow = nullptr;
    HWND Owner = nullptr;
    bool Emptied = false; // EmptyClipboard was called while open
    // What this program put, in the order it was put.
    std::vector<std::pair<UINT, HANDLE>> Data;
    // Handles made for readers (other formats, or data of other programs); freed at the next change.
    std::vector<std::pair<UINT, HANDLE>> Made;
    // Only compared, never dereferenced: setMimeData hands the object to QClipboard, which deletes
    // it when other data replaces it.
    const QMimeData* Published = nullptr; // the data given to the window system's clipboard
    QByteArray Token;                     // its mark, to tell it from data that took its place
    DWORD Sequence = 1;
};

TClipboardState& ClipboardState() {
    static TClipboardState s;
    return s;
}

// Guards Names, which FormatName and RegisterClipboardFormat both reach. The mutex is not
// recursive, so FormatName must not be called while it is held.
std::mutex& NamesLock() {
    static std::mutex m;
    return m;
}

// Names are only appended. Removing or reordering one would change the numbers already given out
// for the names after it.
std::vector<std::string>& Names() {
    static std::vector<std::string> v; // index i: format FirstRegisteredFormat + i
    return v;
}

// Returns an empty string both for predefined formats and for numbers in the registered range that
// have no name yet; ClipboardMimeOf then falls back to the number. The name is returned as a copy,
// so it stays valid after the lock is let go.
std::string FormatName(UINT Format) {
    if (Format < FirstRegisteredFormat) return std::string();
    std::lock_guard<std::mutex> guard(NamesLock());
    size_t i = Format - FirstRegisteredFormat;
    return i < Names().size() ? Names()[i] : std::string();
}

bool IsTextFormat(UINT F) {
    return F == CF_TEXT || F == CF_UNICODETEXT || F == CF_OEMTEXT;
}

bool IsBitmapFormat(UINT F) {
    return F == CF_DIB || F == CF_BITMAP;
}

// Copies the whole block as GlobalSize reports it, which can be more than was asked for at
// allocation. Text readers therefore cut the result at the terminator with AnsiUpToNul or
// WideUpToNul.
QByteArray BlockBytes(HANDLE Mem) {
    size_t n = Windows::GlobalSize(Mem);
    void* p = Windows::GlobalLock(Mem);
    if (p == nullptr) return QByteArray();
    QByteArray r(static_cast<const char*>(p), static_cast<qsizetype>(n));
    Windows::GlobalUnlock(Mem);
    return r;
}

// CF_BITMAP carries a GDI object, not global memory, so the format decides which release function
// applies. Handle and format must stay paired in both lists for this reason.
void FreeHandle(UINT Format, HANDLE H) {
    if (H == nullptr) return;
    if (Format == CF_BITMAP)
        Windows::DeleteObject(static_cast<HGDIOBJ>(H));
    else
        Windows::GlobalFree(H);
}

// After this, handles that GetClipboardData returned from Made are dead. Readers must copy what
// they need before the next change and must not free the handles themselves.
void FreeMade(TClipboardState& S) {
    for (auto& [f, h] : S.Made)
        FreeHandle(f, h);
    S.Made.clear();
}

void FreeData(TClipboardState& S) {
    for (auto& [f, h] : S.Data)
        FreeHandle(f, h);
    S.Data.clear();
    FreeMade(S);
}

// --- Text ---

// The ANSI code page of the clipboard's text formats: the one of the locale that CF_LOCALE names (the
// text's own), else the system's.
uint32_t TextCodePage(TClipboardState& S);

// Builds a terminated block in the requested text format. For CF_UNICODETEXT each unit is written
// low byte first whatever the machine's order: "Hi" becomes 48 00 69 00 00 00, six bytes. The
// other text formats are encoded in CodePage.
HANDLE TextBlock(UINT Format, const std::u16string& W, uint32_t CodePage) {
    if (Format == CF_UNICODETEXT) {
        std::vector<uint8_t> b;
        b.reserve((W.size() + 1) * 2);
        for (char16_t c : W) {
            b.push_back(static_cast<uint8_t>(c));
            b.push_back(static_cast<uint8_t>(c >> 8));
        }
        b.push_back(0);
        b.push_back(0);
        return GlobalBlockOf(b.data(), b.size());
    }
    std::string a = Codepages::WideToAnsi(W, CodePage);
    // The extra byte is the NUL that c_str guarantees after the text, so readers find the end
    // without knowing the block size.
    return GlobalBlockOf(a.c_str(), a.size() + 1);
}

// --- Bitmaps ---

// A BMP file of a packed DIB.
QByteArray BmpOfDib(const QByteArray& Dib) {
    std::vector<uint8_t> bmp = Winint::BmpFileOfDib(reinterpret_cast<const uint8_t*>(Dib.constData()),
                                                    static_cast<size_t>(Dib.size()));
    return QByteArray(reinterpret_cast<const char*>(bmp.data()), static_cast<qsizetype>(bmp.size()));
}

// --- The window system's clipboard ---

QString OwnerMime() {
    return QString::fromLatin1(KelvorMimePrefix) + "owner";
}

// The application object has to exist before QGuiApplication can give out its clipboard, hence
// EnsureStarted comes first on every access.
QClipboard* SystemClipboard() {
    Winint::EnsureStarted();
    return QGuiApplication::clipboard();
}

// Whether the window system's clipboard still holds what this program put there.
bool OwnsContents(TClipboardState& S) {
    QClipboard* c = SystemClipboard();
    if (c == nullptr || S.Published == nullptr) return false;
    const QMimeData* m = c->mimeData();
    // The pointer alone is not proof, since a later object may be allocated at the address of a
    // deleted one. The token has to match as well, and it is read from m, the live object, not
    // from Published.
    return m == S.Published && m->data(OwnerMime()) == S.Token;
}

// Builds a fresh QMimeData from all of S.Data each time, because a published set is replaced as a
// whole. Each format travels twice where possible: as its raw bytes under this layer's own MIME
// type, and as plain text or an image for other programs.
void Publish(TClipboardState& S) {
    auto* mime = new QMimeData;
    S.Token = QByteArray::number(static_cast<qulonglong>(QCoreApplication::applicationPid())) + "-" +
              QByteArray::number(static_cast<qulonglong>(S.Sequence));
    mime->setData(OwnerMime(), S.Token);
    const uint32_t codePage = TextCodePage(S);
    bool hasText = false;
    for (auto& [f, h] : S.Data) {
        QByteArray bytes = f == CF_BITMAP ? PackedDibOfBitmap(static_cast<HBITMAP>(h)) : BlockBytes(h);
        // A bitmap handle means nothing in another process, so the pixels travel as a packed DIB
        // under the CF_DIB type.
        UINT carried = f == CF_BITMAP ? CF_DIB : f;
        // CF_BITMAP and CF_DIB share one MIME type here; when both were put, the one put first
        // supplies the bytes.
        if (!mime->hasFormat(ClipboardMimeOf(carried))) mime->setData(ClipboardMimeOf(carried), bytes);
        // The forms other programs read.
        if (f == CF_UNICODETEXT) {
            // Unicode text replaces any text set from an ANSI format earlier in the loop, and
            // hasText keeps a later ANSI format from overwriting it. The text offered is thus the
            // Unicode one whatever the order of the puts.
            mime->setText(Winint::QtOfWide(WideUpToNul(bytes)));
            hasText = true;
        } else if ((f == CF_TEXT || f == CF_OEMTEXT) && !hasText) {
            mime->setText(Winint::QtOfWide(Codepages::AnsiToWide(AnsiUpToNul(bytes), codePage)));
        } else if (IsBitmapFormat(f) && !mime->hasImage()) {
            // QImage reads picture files, not packed DIBs, so the file header is put in front
            // first. Bytes that do not decode give no image, but still travel in raw form.
            QImage img = QImage::fromData(BmpOfDib(bytes), "BMP");
            if (!img.isNull()) mime->setImageData(img);
        }
    }
    S.Published = mime;
    SystemClipboard()->setMimeData(mime);
}

// Call this before Publish: the new sequence number goes into the token, which is what sets one
// publication apart from the last. Conversions in Made were derived from the old contents and are
// dropped here.
void Changed(TClipboardState& S) {
    ++S.Sequence;
    FreeMade(S);
}

// The formats available now, in order: those put, then those made from them.
std::vector<UINT> Available(TClipboardState& S) {
    std::vector<UINT> r;
    auto add = [&](UINT F) {
        // Zero is what ClipboardFormatOfMime gives for foreign types and for the owner mark, so
        // both drop out here. Duplicates are skipped, which lets the steps below add formats
        // without checking first.
        if (F != 0 && std::find(r.begin(), r.end(), F) == r.end()) r.push_back(F);
    };
    if (OwnsContents(S)) {
        for (auto& [f, h] : S.Data)
            add(f);
    } else {
        const QMimeData* m = SystemClipboard()->mimeData();
        if (m == nullptr) return r;
        for (const QString& t : m->formats())
            add(ClipboardFormatOfMime(t));
        // Text and images from ordinary programs come under types that ClipboardFormatOfMime does
        // not know, so Qt is asked whether it can supply them.
        if (m->hasText()) add(CF_UNICODETEXT);
        if (m->hasImage()) add(CF_DIB);
    }
    bool text = std::any_of(r.begin(), r.end(), IsTextFormat);
    bool bitmap = std::any_of(r.begin(), r.end(), IsBitmapFormat);
    // Any one text format makes all three available, and likewise for the two bitmap formats
    // below. With only CF_TEXT put, the list becomes CF_TEXT, CF_UNICODETEXT, CF_OEMTEXT.
    // GetClipboardData must be able to make whatever is added here.
    if (text) {
        add(CF_UNICODETEXT);
        add(CF_TEXT);
        add(CF_OEMTEXT);
    }
    if (bitmap) {
        add(CF_DIB);
        add(CF_BITMAP);
    }
    return r;
}

// Hands H over to the clipboard and passes it through, so a second request for the same format
// gets the same handle. A null H is not stored, so a failed conversion is tried again next time.
HANDLE Remember(TClipboardState& S, UINT Format, HANDLE H) {
    if (H != nullptr) S.Made.emplace_back(Format, H);
    return H;
}

HANDLE FindIn(const std::vector<std::pair<UINT, HANDLE>>& V, UINT Format) {
    for (auto& [f, h] : V)
        if (f == Format) return h;
    return nullptr;
}

// The bytes of a format as this program put it or another program offers it; empty when absent.
bool RawBytes(TClipboardState& S, UINT Format, QByteArray& Out) {
    if (OwnsContents(S)) {
        HANDLE h = FindIn(S.Data, Format);
        if (h == nullptr) return false;
        Out = Format == CF_BITMAP ? PackedDibOfBitmap(static_cast<HBITMAP>(h)) : BlockBytes(h);
        return true;
    }
    const QMimeData* m = SystemClipboard()->mimeData();
    if (m == nullptr) return false;
    QString t = ClipboardMimeOf(Format == CF_BITMAP ? CF_DIB : Format);
    if (!m->hasFormat(t)) return false;
    Out = m->data(t);
    // An oversized block still counts as present but yields no bytes, so callers have to cope with
    // true and an empty result.
    if (Out.size() > MaxClipboardBlock) Out.clear();
    return true;
}

uint32_t TextCodePage(TClipboardState& S) {
    QByteArray b;
    // A missing locale, or one shorter than the four bytes read below, falls back to the system's
    // code page.
    if (!RawBytes(S, CF_LOCALE, b) || b.size() < 4) return Codepages::CP_ACP;
    const auto* p = reinterpret_cast<const uint8_t*>(b.constData());
    // The locale is stored low byte first: 19 04 00 00 gives 0x0419, whose language part 0x19
    // selects code page 1251.
    return Windows::CodePageOfLocale(
        static_cast<DWORD>(p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24)));
}

} // namespace

namespace Winint {

// Puts the 14-byte file header in front of a packed DIB and works out where the pixels begin.
// Returns an empty vector when the block is above the size limit, too short to hold a header size,
// or claims a header under 12 bytes or longer than the block.
std::vector<uint8_t> BmpFileOfDib(const uint8_t* Dib, size_t Size) {
    constexpr uint32_t FileHeaderSize = 14;
    TByteReader in(Dib, Size);
    if (Size > MaxClipboardBlock || !in.CanRead(4)) return {};
    uint32_t headerSize = in.ReadU32LE();
    if (headerSize < 12 || headerSize > Size) return {};
    // The pixels start after the header and the colour table (which the BMP reader checks itself).
    uint32_t offset = FileHeaderSize + headerSize;
    if (headerSize >= 40) {
        // Offsets into the info header: bit count at 14, compression right after it at 16, number
        // of colours used at 32. The check that headerSize fits into Size makes these reads stay
        // inside the block.
        in.Seek(14);
        uint16_t bitCount = in.ReadU16LE();
        uint32_t compression = in.ReadU32LE();
        in.Seek(32);
        uint32_t used = in.ReadU32LE();
        // Zero colours used means a full table for 8 bits or fewer and none above that. A 40-byte
        // header with 8 bits and zero used gives 14 + 40 + 256 * 4 = 1078 as the pixel offset.
        uint32_t colours = used != 0 ? used : bitCount <= 8 ? (1u << bitCount) : 0;
        if (compression == BI_BITFIELDS) colours = Gdi::DibMasksAfterHeader(headerSize) / 4; // the masks
        // The cap at 256 entries also keeps a huge count in the header from overflowing the
        // offset.
        offset += std::min<uint32_t>(colours, 256) * 4;
    }
    std::vector<uint8_t> r(FileHeaderSize + Size);
    auto put32 = [&](size_t At, uint64_t V) {
        for (size_t i = 0; i < 4; ++i)
            r[At + i] = static_cast<uint8_t>(V >> (8 * i));
    };
    r[0] = 'B';
    r[1] = 'M';
    put32(2, FileHeaderSize + Size);
    put32(10, offset);
    std::memcpy(r.data() + FileHeaderSize, Dib, Size);
    return r;
}

// The MIME type that carries a format's bytes between programs of this kind.
QString ClipboardMimeOf(UINT Format) {
    std::string name = FormatName(Format);
    if (!name.empty()) return QString::fromLatin1(KelvorMimePrefix) + "name=" + QString::fromStdString(name);
    return QString::fromLatin1(KelvorMimePrefix) + "format=" + QString::number(Format);
}

// The format of one of this layer's MIME types, or 0.
UINT ClipboardFormatOfMime(const QString& Mime) {
    if (!Mime.startsWith(QLatin1String(KelvorMimePrefix))) return 0;
    QString rest = Mime.mid(static_cast<int>(std::strlen(KelvorMimePrefix)));
    if (rest.startsWith("format=")) {
        bool ok = false;
        uint n = rest.mid(7).toUInt(&ok);
        // A number from the registered range is refused, since it would refer to another process's
        // table.
        return ok && n > 0 && n < FirstRegisteredFormat ? n : 0;
    }
    if (rest.startsWith("name=")) {
        QByteArray n = rest.mid(5).toLatin1();
        // Registering the name here yields this process's own number for it, new or existing.
        // Merely listing another program's formats can therefore add names to the table.
        return Windows::RegisterClipboardFormat(n.constData());
    }
    return 0;
}

// A movable block has no fixed address, so it must be locked for the copy. The caller owns the
// handle until it gives it to the clipboard or to Remember.
HANDLE GlobalBlockOf(const void* Data, size_t Size) {
    HANDLE h = Windows::GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, Size);
    if (h == nullptr) return nullptr;
    void* p = Windows::GlobalLock(h);
    if (Size > 0) std::memcpy(p, Data, Size);
    Windows::GlobalUnlock(h);
    return h;
}

HANDLE GlobalBlockOf(const QByteArray& Bytes) {
    return GlobalBlockOf(Bytes.constData(), static_cast<size_t>(Bytes.size()));
}

std::string AnsiUpToNul(const QByteArray& B) {
    auto n = static_cast<size_t>(B.size());
    const char* p = B.constData();
    size_t len = 0;
    // Stops at the end of the bytes too, because a block put by a program need not contain a
    // terminator.
    while (len < n && p[len] != 0)
        ++len;
    return std::string(p, len);
}

std::u16string WideUpToNul(const QByteArray& B) {
    // An odd last byte is ignored. Units are assembled from bytes, low byte first, so the data
    // needs no alignment: 41 04 becomes 0x0441.
    size_t units = static_cast<size_t>(B.size()) / 2;
    std::u16string w;
    for (size_t i = 0; i < units; ++i) {
        auto c = static_cast<char16_t>(static_cast<uint8_t>(B[static_cast<qsizetype>(2 * i)]) |
                                       (static_cast<uint8_t>(B[static_cast<qsizetype>(2 * i + 1)]) << 8));
        if (c == 0) break;
        w.push_back(c);
    }
    return w;
}

// A packed DIB of a bitmap handle (32 bits per pixel, bottom-up).
QByteArray PackedDibOfBitmap(HBITMAP Bitmap) {
    BITMAP bm{};
    if (Windows::GetObject(Bitmap, sizeof bm, &bm) == 0 || bm.bmWidth <= 0 || bm.bmHeight <= 0)
        return QByteArray();
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = bm.bmWidth;
    info.bmiHeader.biHeight = bm.bmHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    size_t bits = static_cast<size_t>(bm.bmWidth) * static_cast<size_t>(bm.bmHeight) * 4;
    QByteArray r(static_cast<qsizetype>(sizeof(BITMAPINFOHEADER) + bits), '\0');
    HDC dc = Windows::CreateCompatibleDC(nullptr);
    int got = Windows::GetDIBits(dc, Bitmap, 0, static_cast<UINT>(bm.bmHeight),
                                 r.data() + sizeof(BITMAPINFOHEADER), &info, DIB_RGB_COLORS);
    Windows::DeleteDC(dc);
    if (got == 0) return QByteArray();
    info.bmiHeader.biSizeImage = static_cast<DWORD>(bits);
    // The header is copied in last, once GetDIBits has run and the image size has been filled in;
    // until then its place in the array is only zeros.
    std::memcpy(r.data(), &info.bmiHeader, sizeof(BITMAPINFOHEADER));
    return r;
}

// Wraps the DIB as a BMP file in memory and lets TBitmap decode it. Null means there was nothing
// to decode or the decoder threw; otherwise the caller owns the handle.
HBITMAP BitmapOfPackedDib(const QByteArray& Dib) {
    QByteArray bmp = BmpOfDib(Dib);
    if (bmp.isEmpty()) return nullptr;
    try {
        TMemoryStream m;
        m.WriteBuffer(bmp.constData(), bmp.size());
        m.SetPosition(0);
        TBitmap b;
        b.LoadFromStream(&m);
        // Detaches the handle from b, whose destructor would otherwise take the bitmap with it.
        return b.ReleaseHandle();
    } catch (Exception&) {
        return nullptr; // a damaged picture is no picture
    }
}

QByteArray PackedDibOfImage(const QImage& Image) {
    QByteArray bmp;
    QBuffer buf(&bmp);
    buf.open(QIODevice::WriteOnly);
    if (!Image.save(&buf, "BMP") || bmp.size() <= 14) return QByteArray();
    // Dropping the 14-byte file header leaves a packed DIB, the reverse of BmpFileOfDib.
    return bmp.mid(14);
}

// Needs the clipboard open, as GetClipboardData does. The text is copied up to the first NUL, or
// the whole block if it has none; the handle stays the clipboard's and is not freed. On false,
// Text is left as it was.
bool ClipboardText(std::string& Text) {
    HANDLE h = Windows::GetClipboardData(CF_TEXT);
    if (h == nullptr) return false;
    size_t n = Windows::GlobalSize(h);
    const auto* p = static_cast<const char*>(Windows::GlobalLock(h));
    if (p == nullptr) return false;
    const auto* end = static_cast<const char*>(std::memchr(p, 0, n));
    Text.assign(p, end != nullptr ? static_cast<size_t>(end - p) : n);
    Windows::GlobalUnlock(h);
    return true;
}

} // namespace Winint

namespace Windows {

// Opening again with the same window succeeds and changes nothing, but opens are not counted: one
// CloseClipboard ends them all.
bool OpenClipboard(HWND NewOwner) {
    TClipboardState& s = ClipboardState();
    if (s.IsOpen && s.OpenWindow != NewOwner) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    if (!s.IsOpen) {
        s.IsOpen = true;
        s.OpenWindow = NewOwner;
        s.Emptied = false;
    }
    return true;
}

// Nothing is published here, since each EmptyClipboard and SetClipboardData has already done so.
// The data and the handles in Made live on after closing.
bool CloseClipboard() {
    TClipboardState& s = ClipboardState();
    if (!s.IsOpen) return false;
    s.IsOpen = false;
    s.OpenWindow = nullptr;
    s.Emptied = false;
    return true;
}

// Makes the window that opened the clipboard its owner. Publishing with no data still places the
// owner mark, so OwnsContents recognises the empty contents as this program's.
bool EmptyClipboard() {
    TClipboardState& s = ClipboardState();
    if (!s.IsOpen) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    FreeData(s);
    s.Owner = s.OpenWindow;
    s.Emptied = true;
    Changed(s);
    Publish(s);
    return true;
}

HWND GetOpenClipboardWindow() {
    return ClipboardState().IsOpen ? ClipboardState().OpenWindow : nullptr;
}

HWND GetClipboardOwner() {
    TClipboardState& s = ClipboardState();
    return OwnsContents(s) ? s.Owner : nullptr;
}

// On success the clipboard owns Mem and the caller must not free it; on a null return it stays the
// caller's. Every put publishes the whole set again, so several formats put in turn are each
// visible at once.
HANDLE SetClipboardData(UINT Format, HANDLE Mem) {
    TClipboardState& s = ClipboardState();
    if (!s.IsOpen || Format == 0 || Mem == nullptr) {
        SetLastError(s.IsOpen ? ERROR_INVALID_PARAMETER : ERROR_ACCESS_DENIED);
        return nullptr;
    }
    if (!s.Emptied && !OwnsContents(s)) {
        // Adding to another program's contents starts this program's own.
        FreeData(s);
        s.Owner = s.OpenWindow;
        s.Emptied = true;
    }
    auto it = std::find_if(s.Data.begin(), s.Data.end(), [&](const auto& e) { return e.first == Format; });
    if (it != s.Data.end()) {
        // Putting the same handle again must not free it, because it is about to be stored as the
        // current one.
        if (it->second != Mem) FreeHandle(Format, it->second);
        it->second = Mem;
    } else {
        s.Data.emplace_back(Format, Mem);
    }
    Changed(s);
    Publish(s);
    return Mem;
}

// Looks for a handle already made, then the format itself, then a conversion. The returned handle
// belongs to the clipboard.
HANDLE GetClipboardData(UINT Format) {
    TClipboardState& s = ClipboardState();
    if (!s.IsOpen) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    if (HANDLE made = FindIn(s.Made, Format)) return made;
    bool own = OwnsContents(s);
    if (own) {
        if (HANDLE h = FindIn(s.Data, Format)) return h;
    } else {
        QByteArray raw;
        // CF_BITMAP is left out because RawBytes answers it with DIB bytes, while the reader
        // expects a bitmap handle; it is made further down.
        if (Format != CF_BITMAP && RawBytes(s, Format, raw)) return Remember(s, Format, GlobalBlockOf(raw));
    }
    // Formats made from others, as the platform makes them.
    std::vector<UINT> avail = Available(s);
    if (std::find(avail.begin(), avail.end(), Format) == avail.end()) return nullptr;
    if (IsTextFormat(Format)) {
        std::u16string w;
        QByteArray b;
        const uint32_t codePage = TextCodePage(s);
        // Unicode is tried first because it loses no characters. Qt's own text is the last resort,
        // for programs that offer none of this layer's types.
        if (RawBytes(s, CF_UNICODETEXT, b)) {
            w = WideUpToNul(b);
        } else if (RawBytes(s, CF_TEXT, b) || RawBytes(s, CF_OEMTEXT, b)) {
            w = Codepages::AnsiToWide(AnsiUpToNul(b), codePage);
        } else if (!own && SystemClipboard()->mimeData() != nullptr) {
            w = Winint::WideOfQt(SystemClipboard()->mimeData()->text());
        }
        return Remember(s, Format, TextBlock(Format, w, codePage));
    }
    if (IsBitmapFormat(Format)) {
        QByteArray dib;
        // For own contents the second call converts a bitmap handle that was put. If neither call
        // finds a format in another program's data, the image Qt decoded is turned into a DIB.
        if (!RawBytes(s, CF_DIB, dib) && !RawBytes(s, CF_BITMAP, dib) && !own &&
            SystemClipboard()->mimeData() != nullptr)
            dib = PackedDibOfImage(qvariant_cast<QImage>(SystemClipboard()->mimeData()->imageData()));
        if (dib.isEmpty()) return nullptr;
        if (Format == CF_DIB) return Remember(s, Format, GlobalBlockOf(dib));
        return Remember(s, Format, BitmapOfPackedDib(dib));
    }
    return nullptr;
}

bool IsClipboardFormatAvailable(UINT Format) {
    std::vector<UINT> avail = Available(ClipboardState());
    return Format != 0 && std::find(avail.begin(), avail.end(), Format) != avail.end();
}

UINT EnumClipboardFormats(UINT Format) {
    TClipboardState& s = ClipboardState();
    if (!s.IsOpen) {
        SetLastError(ERROR_ACCESS_DENIED);
        return 0;
    }
    std::vector<UINT> avail = Available(s);
    // Clears the error so that a caller can tell the 0 that ends the list from the 0 of a failure.
    SetLastError(ERROR_SUCCESS);
    if (Format == 0) return avail.empty() ? 0 : avail.front();
    auto it = std::find(avail.begin(), avail.end(), Format);
    if (it == avail.end() || ++it == avail.end()) return 0;
    return *it;
}

int CountClipboardFormats() {
    return static_cast<int>(Available(ClipboardState()).size());
}

// Registers a name or returns the number it already has, compared without regard to case. The
// first spelling is the one kept, so it is also what ClipboardMimeOf sends.
UINT RegisterClipboardFormat(const char* FormatName) {
    if (FormatName == nullptr || *FormatName == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string name(FormatName);
    std::lock_guard<std::mutex> guard(NamesLock());
    auto& names = Names();
    for (size_t i = 0; i < names.size(); ++i)
        if (Sysutils::SameText(names[i], name)) return FirstRegisteredFormat + static_cast<UINT>(i);
    // The range holds 16384 names. With 16383 in the table one more still fits and gets 0xFFFF;
    // after that, new names are refused.
    if (names.size() > LastRegisteredFormat - FirstRegisteredFormat) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    names.push_back(name);
    return FirstRegisteredFormat + static_cast<UINT>(names.size() - 1);
}

int GetClipboardFormatName(UINT Format, char* Buffer, int MaxCount) {
    if (Buffer == nullptr || MaxCount <= 0) return 0;
    std::string name = FormatName(Format);
    if (name.empty()) {
        Buffer[0] = 0;
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return Winint::CopyToBuffer(name, Buffer, MaxCount);
}

UINT CodePageOfLocale(DWORD Locale) {
    // The Cyrillic languages: Bulgarian, Russian, Ukrainian, Belarusian, Macedonian.
    switch (Locale & 0x3FF) {
    case 0x02:
    case 0x19:
    case 0x22:
    case 0x23:
    case 0x2F:
        return Codepages::CP_WINDOWS_1251;
    default:
        return Codepages::SystemCodePage;
    }
}

DWORD LocaleOfCodePage(UINT CodePage) {
    return CodePage == Codepages::CP_WINDOWS_1251 ? LOCALE_RUSSIAN : LOCALE_ENGLISH_US;
}

DWORD GetClipboardSequenceNumber() {
    TClipboardState& s = ClipboardState();
    // Another program's change counts as a change too.
    if (s.Published != nullptr && !OwnsContents(s)) {
        // Clearing Published keeps the next call from counting the same loss of ownership again.
        s.Published = nullptr;
        Changed(s);
    }
    return s.Sequence;
}

} // namespace Windows
