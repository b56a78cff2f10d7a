// OLE drag and drop over the window system's drag and drop: drop targets registered for windows get the
// window system's drags (from this program or others) as IDropTarget calls with an IDataObject over the
// dragged MIME data, and DoDragDrop runs a QDrag of a data object's formats.
#include "platform/gui/ole2.h"

#include "platform/gui/wininternal.h"
#include "platform/rtl/bytereader.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/codepages.h"

#include <QDrag>
#include <QDropEvent>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cstring>

namespace {

// The largest block of one dragged format this program takes from a drag or hands to one.
constexpr int64_t MaxDropBlock = int64_t(1) << 30;
// The DROPFILES header: offset of the names, drop point (2 x 4), non-client flag, wide flag.
constexpr uint32_t DropFilesHeaderSize = 20;
// How often the drop source is asked whether the window system's drag goes on.
constexpr int SourcePollMs = 30;
const char* const DropTargetProp = "OleDropTargetInterface";
// The desktop's Unicode text, which its programs offer and prefer to the plain text of no stated code.
const char* const Utf8TextMime = "text/plain;charset=utf-8";

int& OleUsers() {
    static int n = 0;
    return n;
}

// --- Bytes of media ---

// The bytes a medium holds, at most MaxDropBlock of them; false for a medium this layer cannot read.
bool BytesOfMedium(const STGMEDIUM& Medium, QByteArray& Out) {
    if (Medium.tymed == TYMED_HGLOBAL && Medium.hGlobal != nullptr) {
        const size_t n = Windows::GlobalSize(Medium.hGlobal);
        if (static_cast<uint64_t>(n) > static_cast<uint64_t>(MaxDropBlock)) return false;
        const void* p = Windows::GlobalLock(Medium.hGlobal);
        if (p == nullptr && n > 0) return false;
        Out = QByteArray(static_cast<const char*>(p), static_cast<qsizetype>(n));
        Windows::GlobalUnlock(Medium.hGlobal);
        return true;
    }
    if (Medium.tymed == TYMED_ISTREAM && Medium.pstm != nullptr) {
        uint64_t size = 0;
        if (FAILED(Medium.pstm->GetSize(size)) || size > static_cast<uint64_t>(MaxDropBlock)) return false;
        if (FAILED(Medium.pstm->Seek(0, STREAM_SEEK_SET, nullptr))) return false;
        Out.resize(static_cast<qsizetype>(size));
        ULONG got = 0;
        if (FAILED(Medium.pstm->Read(Out.data(), static_cast<ULONG>(size), &got))) return false;
        Out.resize(static_cast<qsizetype>(got));
        return true;
    }
    if (Medium.tymed == TYMED_GDI && Medium.hBitmap != nullptr) {
        Out = Winint::PackedDibOfBitmap(Medium.hBitmap);
        return !Out.isEmpty();
    }
    return false;
}

// The bytes of a Unicode text block: UTF-16 in little-endian order and its NUL.
QByteArray UnicodeTextBlock(const std::u16string& Text) {
    std::string bytes = Codepages::WideToUtf16LE(Text);
    bytes.append(2, '\0');
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// Whether a drag carries text: plain text, the desktop's Unicode text, or file URLs (which Qt reads as
// text too).
bool HasText(const QMimeData* Mime) {
    return Mime->hasText() || Mime->hasFormat(QLatin1String(Utf8TextMime));
}

// --- Drops: an IDataObject over the window system's MIME data ---

class TMimeDataObject : public TInterfacedObject<IDataObject> {
public:
    explicit TMimeDataObject(const QMimeData* Mime) : FMime(Mime) {
        auto add = [this](UINT F, DWORD Media) {
            if (F == 0 || F > 0xFFFF) return;
            for (const FORMATETC& f : FFormats)
                if (f.cfFormat == F) return;
            FORMATETC f;
            f.cfFormat = static_cast<uint16_t>(F);
            f.tymed = Media;
            FFormats.push_back(f);
        };
        for (const QString& t : Mime->formats())
            add(Winint::ClipboardFormatOfMime(t), TYMED_HGLOBAL | TYMED_ISTREAM);
        // Unicode text first: a target that takes the first text format it finds loses nothing.
        if (HasText(Mime)) {
            add(CF_UNICODETEXT, TYMED_HGLOBAL | TYMED_ISTREAM);
            add(CF_TEXT, TYMED_HGLOBAL | TYMED_ISTREAM);
        }
        if (Mime->hasImage()) add(CF_BITMAP, TYMED_GDI);
        if (Mime->hasUrls()) add(CF_HDROP, TYMED_HGLOBAL | TYMED_ISTREAM);
        // A bitmap from another Kelvor program travels as its packed DIB; it is read as a GDI bitmap.
        for (FORMATETC& f : FFormats)
            if (f.cfFormat == CF_BITMAP) f.tymed = TYMED_GDI;
    }

    // The drag is over: the MIME data belongs to the window system again.
    void Detach() { FMime = nullptr; }

    HRESULT GetData(const FORMATETC& Format, STGMEDIUM& Medium) override {
        Medium = STGMEDIUM{};
        const FORMATETC* offered = nullptr;
        if (HRESULT hr = Check(Format, offered); FAILED(hr)) return hr;
        QByteArray bytes;
        if (!Bytes(offered->cfFormat, bytes)) return E_OUTOFMEMORY;
        if (offered->cfFormat == CF_BITMAP) {
            Medium.hBitmap = Winint::BitmapOfPackedDib(bytes);
            if (Medium.hBitmap == nullptr) return E_OUTOFMEMORY;
            Medium.tymed = TYMED_GDI;
            return S_OK;
        }
        if ((Format.tymed & TYMED_HGLOBAL) != 0) {
            Medium.hGlobal = Winint::GlobalBlockOf(bytes);
            if (Medium.hGlobal == nullptr) return E_OUTOFMEMORY;
            Medium.tymed = TYMED_HGLOBAL;
            return S_OK;
        }
        auto* stream = new TMemoryStream;
        stream->WriteBuffer(bytes.constData(), static_cast<int32_t>(bytes.size()));
        stream->SetPosition(0);
        Medium.pstm = new TStreamAdapter(stream, true);
        Medium.tymed = TYMED_ISTREAM;
        return S_OK;
    }
    HRESULT GetDataHere(const FORMATETC&, STGMEDIUM&) override { return E_NOTIMPL; }
    HRESULT QueryGetData(const FORMATETC& Format) override {
        const FORMATETC* offered = nullptr;
        return Check(Format, offered);
    }
    HRESULT EnumFormatEtc(DWORD Direction, IEnumFORMATETC*& Enum) override {
        Enum = nullptr;
        if (Direction != DATADIR_GET) return E_NOTIMPL;
        Enum = new TEnumFormatEtc(FMime != nullptr ? FFormats : std::vector<FORMATETC>{});
        return S_OK;
    }

private:
    HRESULT Check(const FORMATETC& Format, const FORMATETC*& Offered) const {
        if (FMime == nullptr) return E_UNEXPECTED;
        if (Format.dwAspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
        auto it = std::find_if(FFormats.begin(), FFormats.end(),
                               [&](const FORMATETC& f) { return f.cfFormat == Format.cfFormat; });
        if (it == FFormats.end()) return DV_E_FORMATETC;
        if ((Format.tymed & it->tymed) == 0) return DV_E_TYMED;
        Offered = &*it;
        return S_OK;
    }

    // The bytes of a format: the exact ones another Kelvor program sent, else made from what the window
    // system offers. False when there are none or too many.
    bool Bytes(UINT Format, QByteArray& Out) const {
        const QString own = Winint::ClipboardMimeOf(Format == CF_BITMAP ? CF_DIB : Format);
        if (FMime->hasFormat(own)) {
            Out = FMime->data(own);
        } else if (Format == CF_UNICODETEXT) {
            Out = UnicodeTextBlock(Winint::WideOfQt(FMime->text()));
        } else if (Format == CF_TEXT) {
            // The text Qt reads prefers the desktop's Unicode text when the drag offers it.
            Out = QByteArray::fromStdString(
                Codepages::WideToAnsi(Winint::WideOfQt(FMime->text()), Codepages::CP_WINDOWS_1252));
            Out.append('\0');
        } else if (Format == CF_BITMAP) {
            Out = Winint::PackedDibOfImage(qvariant_cast<QImage>(FMime->imageData()));
        } else if (Format == CF_HDROP) {
            std::vector<std::u16string> files;
            for (const QUrl& u : FMime->urls())
                if (u.isLocalFile()) files.push_back(Winint::WideOfQt(u.toLocalFile()));
            std::vector<uint8_t> block = Windows::MakeDropFiles(files);
            Out =
                QByteArray(reinterpret_cast<const char*>(block.data()), static_cast<qsizetype>(block.size()));
        } else {
            return false;
        }
        return Out.size() <= MaxDropBlock;
    }

    QPointer<const QMimeData> FMime;
    std::vector<FORMATETC> FFormats;
};

// The drag of the window system now over one of this program's top-level windows.
struct TDropState {
    HWND TopLevel = nullptr;
    HWND TargetWnd = nullptr; // the registered window the drag is over
    TComPtr<IDropTarget> Target;
    TComPtr<TMimeDataObject> Data;
};

TDropState& Drop() {
    static TDropState s;
    return s;
}

// The registered window at a screen point of a top-level window: the window under the point or its
// nearest registered ancestor.
HWND RegisteredAt(HWND TopLevel, TPoint Screen) {
    HWND w = Windows::WindowFromPoint(Screen);
    if (w == nullptr || Winint::TopLevelOf(w) != TopLevel) return nullptr;
    for (; w != nullptr; w = w->Parent)
        if (Windows::RegisteredDropTarget(w) != nullptr) return w;
    return nullptr;
}

// The calls of a target go through the drag's own reference and take no other: a target whose handler
// frees it (a component whose reference count does not own it) revokes its window on the way out, which
// drops that reference while the target is still there, and nothing of it is touched after the call. A
// target that its last reference frees holds itself through a call.
void LeaveTarget(TDropState& S) {
    if (S.Target) S.Target->DragLeave();
    S.Target.Reset();
    S.TargetWnd = nullptr;
}

void EndDrag(TDropState& S) {
    if (S.Data) S.Data->Detach();
    S.Data.Reset();
    S.Target.Reset();
    S.TargetWnd = nullptr;
    S.TopLevel = nullptr;
}

// Enter, move or drop at the event's point: the effect the target under the point takes (none without
// one); Dropped asks for the drop.
DWORD DeliverAt(TDropState& S, QDropEvent* E, bool Dropped) {
    const QPoint at = E->position().toPoint() + Winint::WidgetOffset(S.TopLevel);
    const TPoint origin = Winint::WindowScreenOrigin(S.TopLevel);
    const TPoint screen{origin.X + at.x(), origin.Y + at.y()};
    const DWORD keys = Windows::OleKeyStateOf(static_cast<uint32_t>(E->buttons().toInt()),
                                              static_cast<uint32_t>(E->modifiers().toInt()));
    const DWORD allowed = Windows::DropEffectOfAction(static_cast<uint32_t>(E->possibleActions().toInt()));
    HWND under = RegisteredAt(S.TopLevel, screen);
    if (under != S.TargetWnd) {
        LeaveTarget(S);
        if (under != nullptr) {
            S.TargetWnd = under;
            S.Target = TComPtr<IDropTarget>(Windows::RegisteredDropTarget(under));
            DWORD effect = allowed;
            S.Target->DragEnter(S.Data.Get(), keys, screen, effect);
            if (!Dropped) return effect & allowed;
        }
    }
    if (!S.Target) return DROPEFFECT_NONE;
    DWORD effect = allowed;
    if (Dropped) {
        S.Target->Drop(S.Data.Get(), keys, screen, effect);
    } else {
        S.Target->DragOver(keys, screen, effect);
    }
    return effect & allowed;
}

void Answer(QDropEvent* E, DWORD Effect) {
    const auto action = static_cast<Qt::DropAction>(
        Windows::DropActionsOfEffects((Effect & DROPEFFECT_COPY) != 0   ? DROPEFFECT_COPY
                                      : (Effect & DROPEFFECT_MOVE) != 0 ? DROPEFFECT_MOVE
                                                                        : Effect & DROPEFFECT_LINK));
    if (action != Qt::IgnoreAction) {
        E->setDropAction(action);
        E->accept();
    } else {
        E->ignore();
    }
}

// --- Drags: the window system's MIME data of a data object ---

// The bytes of one format of a data object, asked for in the media it names (global memory first).
bool ReadFormat(IDataObject* Data, const FORMATETC& Format, QByteArray& Out) {
    for (DWORD medium : {TYMED_HGLOBAL, TYMED_ISTREAM, TYMED_GDI}) {
        if ((Format.tymed & medium) == 0) continue;
        FORMATETC request = Format;
        request.tymed = medium;
        STGMEDIUM m;
        if (FAILED(Data->GetData(request, m))) continue;
        const bool ok = BytesOfMedium(m, Out);
        Windows::ReleaseStgMedium(m);
        if (ok) return true;
    }
    return false;
}

// Text in the forms other programs read: plain text and the desktop's Unicode text.
void SetText(QMimeData* Mime, const std::u16string& Text) {
    Mime->setText(Winint::QtOfWide(Text));
    const std::string utf8 = Codepages::WideToUtf8(Text);
    Mime->setData(QLatin1String(Utf8TextMime), QByteArray(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

void AddFormat(QMimeData* Mime, UINT Format, const QByteArray& Bytes, bool& HasUnicodeText) {
    const UINT carried = Format == CF_BITMAP ? CF_DIB : Format;
    if (!Mime->hasFormat(Winint::ClipboardMimeOf(carried)))
        Mime->setData(Winint::ClipboardMimeOf(carried), Bytes);
    // The forms other programs read. Unicode text wins over ANSI text, whichever the data names first.
    if (Format == CF_UNICODETEXT && !HasUnicodeText) {
        SetText(Mime, Winint::WideUpToNul(Bytes));
        HasUnicodeText = true;
    } else if (Format == CF_TEXT && !HasUnicodeText && !Mime->hasText()) {
        SetText(Mime, Codepages::AnsiToWide(Winint::AnsiUpToNul(Bytes), Codepages::CP_WINDOWS_1252));
    } else if ((Format == CF_BITMAP || Format == CF_DIB) && !Mime->hasImage()) {
        std::vector<uint8_t> bmp = Winint::BmpFileOfDib(reinterpret_cast<const uint8_t*>(Bytes.constData()),
                                                        static_cast<size_t>(Bytes.size()));
        QImage img = QImage::fromData(bmp.data(), static_cast<int>(bmp.size()), "BMP");
        if (!img.isNull()) Mime->setImageData(img);
    } else if (Format == CF_HDROP && !Mime->hasUrls()) {
        QList<QUrl> urls;
        for (const std::u16string& f :
             Windows::ParseDropFiles(Bytes.constData(), static_cast<size_t>(Bytes.size())))
            urls.push_back(QUrl::fromLocalFile(Winint::QtOfWide(f)));
        Mime->setUrls(urls);
    }
}

} // namespace

namespace Winint {

QMimeData* MimeOfDataObject(IDataObject* Data) {
    auto* mime = new QMimeData;
    IEnumFORMATETC* e = nullptr;
    if (FAILED(Data->EnumFormatEtc(DATADIR_GET, e)) || e == nullptr) return mime;
    auto hold = TComPtr<IEnumFORMATETC>::Adopt(e);
    FORMATETC f;
    ULONG got = 0;
    bool unicodeText = false;
    while (e->Next(1, &f, &got) == S_OK && got == 1) {
        QByteArray bytes;
        if (ReadFormat(Data, f, bytes)) AddFormat(mime, f.cfFormat, bytes, unicodeText);
    }
    return mime;
}

} // namespace Winint

namespace {

// The key state as the layer has it (the input it handled).
DWORD LayerKeyState() {
    auto down = [](int Key) { return (Windows::GetKeyState(Key) & 0x8000) != 0; };
    DWORD k = 0;
    if (down(VK_LBUTTON)) k |= MK_OLE_LBUTTON;
    if (down(VK_RBUTTON)) k |= MK_OLE_RBUTTON;
    if (down(VK_MBUTTON)) k |= MK_OLE_MBUTTON;
    if (down(VK_SHIFT)) k |= MK_OLE_SHIFT;
    if (down(VK_CONTROL)) k |= MK_OLE_CONTROL;
    if (down(VK_MENU)) k |= MK_OLE_ALT;
    return k;
}

} // namespace

// --- Shared objects ---

HRESULT TEnumFormatEtc::Next(ULONG Count, FORMATETC* Formats, ULONG* Fetched) {
    ULONG n = 0;
    while (n < Count && FIndex < FFormats.size())
        Formats[n++] = FFormats[FIndex++];
    if (Fetched != nullptr) *Fetched = n;
    return n == Count ? S_OK : S_FALSE;
}

HRESULT TEnumFormatEtc::Skip(ULONG Count) {
    const auto left = static_cast<ULONG>(FFormats.size() - std::min<size_t>(FIndex, FFormats.size()));
    if (Count > left) {
        FIndex = static_cast<ULONG>(FFormats.size());
        return S_FALSE;
    }
    FIndex += Count;
    return S_OK;
}

HRESULT TEnumFormatEtc::Reset() {
    FIndex = 0;
    return S_OK;
}

HRESULT TEnumFormatEtc::Clone(IEnumFORMATETC*& Enum) {
    Enum = new TEnumFormatEtc(FFormats, FIndex);
    return S_OK;
}

TStreamAdapter::TStreamAdapter(TStream* Stream, bool Owned) : FStream(Stream), FOwned(Owned) {}

TStreamAdapter::~TStreamAdapter() {
    if (FOwned) delete FStream;
}

HRESULT TStreamAdapter::Read(void* Buffer, ULONG Count, ULONG* Read) {
    const int32_t n = FStream->Read(Buffer, static_cast<int32_t>(std::min<ULONG>(Count, INT32_MAX)));
    if (Read != nullptr) *Read = static_cast<ULONG>(n);
    return S_OK;
}

HRESULT TStreamAdapter::Write(const void* Buffer, ULONG Count, ULONG* Written) {
    const int32_t n = FStream->Write(Buffer, static_cast<int32_t>(std::min<ULONG>(Count, INT32_MAX)));
    if (Written != nullptr) *Written = static_cast<ULONG>(n);
    return static_cast<ULONG>(n) == Count ? S_OK : E_FAIL;
}

HRESULT TStreamAdapter::Seek(int64_t Move, DWORD Origin, uint64_t* NewPosition) {
    if (Origin > STREAM_SEEK_END) return E_INVALIDARG;
    const int64_t p = FStream->Seek(Move, Origin == STREAM_SEEK_SET   ? soBeginning
                                          : Origin == STREAM_SEEK_CUR ? soCurrent
                                                                      : soEnd);
    if (p < 0) return E_FAIL;
    if (NewPosition != nullptr) *NewPosition = static_cast<uint64_t>(p);
    return S_OK;
}

HRESULT TStreamAdapter::GetSize(uint64_t& Size) {
    const int64_t s = FStream->GetSize();
    Size = s < 0 ? 0 : static_cast<uint64_t>(s);
    return S_OK;
}

namespace Winint {

bool DropInput(HWND TopLevel, QEvent* Event) {
    const QEvent::Type type = Event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::DragLeave &&
        type != QEvent::Drop)
        return false;
    // Only then the window: this runs for every event of every top-level window.
    if (Valid(TopLevel) == nullptr || TopLevel->Parent != nullptr) return false;
    TDropState& s = Drop();
    Guarded([&] {
        if (type == QEvent::DragLeave) {
            if (s.TopLevel == TopLevel) {
                LeaveTarget(s);
                EndDrag(s);
            }
            return;
        }
        auto* e = static_cast<QDropEvent*>(Event);
        if (type == QEvent::DragEnter || s.TopLevel != TopLevel || !s.Data) {
            LeaveTarget(s);
            EndDrag(s);
            s.TopLevel = TopLevel;
            s.Data = TComPtr<TMimeDataObject>::Adopt(new TMimeDataObject(e->mimeData()));
        }
        const bool dropped = type == QEvent::Drop;
        const DWORD effect = DeliverAt(s, e, dropped);
        Answer(e, effect);
        if (type == QEvent::DragEnter && !e->isAccepted()) {
            // The enter is taken whatever the effect, so that the moves over other windows follow; no
            // action tells that nothing drops here.
            e->setDropAction(Qt::IgnoreAction);
            e->accept();
        }
        if (dropped) EndDrag(s);
    });
    return true;
}

} // namespace Winint

namespace Windows {

HRESULT OleInitialize() {
    return OleUsers()++ == 0 ? S_OK : S_FALSE;
}

void OleUninitialize() {
    if (OleUsers() > 0) --OleUsers();
}

HRESULT RegisterDragDrop(HWND Wnd, IDropTarget* Target) {
    if (Target == nullptr) return E_INVALIDARG;
    if (Winint::Valid(Wnd) == nullptr) return DRAGDROP_E_INVALIDHWND;
    if (OleUsers() == 0) return CO_E_NOTINITIALIZED;
    if (RegisteredDropTarget(Wnd) != nullptr) return DRAGDROP_E_ALREADYREGISTERED;
    Target->AddRef();
    SetProp(Wnd, DropTargetProp, Target);
    return S_OK;
}

HRESULT RevokeDragDrop(HWND Wnd) {
    if (Winint::Valid(Wnd) == nullptr) return DRAGDROP_E_INVALIDHWND;
    auto* target = static_cast<IDropTarget*>(RemoveProp(Wnd, DropTargetProp));
    if (target == nullptr) return DRAGDROP_E_NOTREGISTERED;
    TDropState& s = Drop();
    if (s.TargetWnd == Wnd) {
        // A drag over the window goes on over nothing.
        s.Target.Reset();
        s.TargetWnd = nullptr;
    }
    target->Release();
    return S_OK;
}

IDropTarget* RegisteredDropTarget(HWND Wnd) {
    if (Winint::Valid(Wnd) == nullptr) return nullptr;
    return static_cast<IDropTarget*>(GetProp(Wnd, DropTargetProp));
}

HRESULT DoDragDrop(IDataObject* Data, IDropSource* Source, DWORD OkEffects, DWORD& Effect) {
    Effect = DROPEFFECT_NONE;
    if (Data == nullptr || Source == nullptr) return E_INVALIDARG;
    const HRESULT first = Source->QueryContinueDrag(false, LayerKeyState());
    if (first == DRAGDROP_S_CANCEL) return DRAGDROP_S_CANCEL;
    const auto actions = static_cast<Qt::DropActions>(DropActionsOfEffects(OkEffects));
    if (actions == Qt::IgnoreAction) return DRAGDROP_S_CANCEL;
    // The window system's drag ends when the button is released: released already, the drop falls on
    // nothing (and the window system would wait for a release that never comes).
    if (Winint::RealWindowSystem() && QGuiApplication::mouseButtons() == Qt::NoButton) return DRAGDROP_S_DROP;
    HWND from = Winint::Valid(GetCapture());
    if (from == nullptr) from = Winint::Valid(GetActiveWindow());
    HWND top = from != nullptr ? Winint::TopLevelOf(from) : nullptr;
    QObject* owner = top != nullptr && top->Widget != nullptr
                         ? static_cast<QObject*>(top->Widget)
                         : static_cast<QObject*>(QGuiApplication::instance());
    QMimeData* mime = Winint::MimeOfDataObject(Data);
    // The layer's own capture would keep the mouse from the window system's drag.
    ReleaseCapture();
    QPointer<QDrag> drag = new QDrag(owner);
    drag->setMimeData(mime);
    bool cancelled = false;
    // The effect the target under the pointer would take, for the source's feedback.
    DWORD current = DROPEFFECT_NONE;
    QObject::connect(drag.data(), &QDrag::actionChanged,
                     [&](Qt::DropAction A) { current = DropEffectOfAction(static_cast<uint32_t>(A)); });
    QTimer poll;
    poll.setInterval(SourcePollMs);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        Winint::Guarded([&] {
            const DWORD keys =
                OleKeyStateOf(static_cast<uint32_t>(QGuiApplication::mouseButtons().toInt()),
                              static_cast<uint32_t>(QGuiApplication::queryKeyboardModifiers().toInt()));
            if (cancelled) return;
            if (Source->QueryContinueDrag(false, keys) == DRAGDROP_S_CANCEL) {
                cancelled = true;
                QDrag::cancel();
                return;
            }
            Source->GiveFeedback(current);
        });
    });
    poll.start();
    const Qt::DropAction done = drag->exec(actions);
    poll.stop();
    if (drag != nullptr) drag->deleteLater();
    if (cancelled || done == Qt::IgnoreAction) return DRAGDROP_S_CANCEL;
    Effect = DropEffectOfAction(static_cast<uint32_t>(done));
    return DRAGDROP_S_DROP;
}

void ReleaseStgMedium(STGMEDIUM& Medium) {
    if (Medium.pUnkForRelease != nullptr) {
        Medium.pUnkForRelease->Release();
    } else if (Medium.tymed == TYMED_HGLOBAL && Medium.hGlobal != nullptr) {
        GlobalFree(Medium.hGlobal);
    } else if (Medium.tymed == TYMED_ISTREAM && Medium.pstm != nullptr) {
        Medium.pstm->Release();
    } else if (Medium.tymed == TYMED_GDI && Medium.hBitmap != nullptr) {
        DeleteObject(Medium.hBitmap);
    }
    Medium = STGMEDIUM{};
}

DWORD OleKeyStateOf(uint32_t Buttons, uint32_t Modifiers) {
    DWORD k = 0;
    if ((Buttons & Qt::LeftButton) != 0) k |= MK_OLE_LBUTTON;
    if ((Buttons & Qt::RightButton) != 0) k |= MK_OLE_RBUTTON;
    if ((Buttons & Qt::MiddleButton) != 0) k |= MK_OLE_MBUTTON;
    if ((Modifiers & Qt::ShiftModifier) != 0) k |= MK_OLE_SHIFT;
    if ((Modifiers & Qt::ControlModifier) != 0) k |= MK_OLE_CONTROL;
    if ((Modifiers & Qt::AltModifier) != 0) k |= MK_OLE_ALT;
    return k;
}

uint32_t DropActionsOfEffects(DWORD Effects) {
    Qt::DropActions a;
    if ((Effects & DROPEFFECT_COPY) != 0) a |= Qt::CopyAction;
    if ((Effects & DROPEFFECT_MOVE) != 0) a |= Qt::MoveAction;
    if ((Effects & DROPEFFECT_LINK) != 0) a |= Qt::LinkAction;
    return static_cast<uint32_t>(a.toInt());
}

DWORD DropEffectOfAction(uint32_t Action) {
    DWORD e = DROPEFFECT_NONE;
    if ((Action & Qt::CopyAction) != 0) e |= DROPEFFECT_COPY;
    if ((Action & Qt::MoveAction) != 0) e |= DROPEFFECT_MOVE; // TargetMoveAction too
    if ((Action & Qt::LinkAction) != 0) e |= DROPEFFECT_LINK;
    return e;
}

std::vector<std::u16string> ParseDropFiles(const void* Data, size_t Size) {
    std::vector<std::u16string> files;
    TByteReader in(Data, Size);
    if (!in.CanRead(DropFilesHeaderSize)) return files;
    const uint32_t offset = in.ReadU32LE();
    in.Skip(12);
    const bool wide = in.ReadU32LE() != 0;
    if (offset < DropFilesHeaderSize || offset > Size) return files;
    in.Seek(offset);
    for (;;) {
        std::u16string name;
        bool ended = false;
        while (wide ? in.CanRead(2) : in.CanRead(1)) {
            const char16_t c = wide ? static_cast<char16_t>(in.ReadU16LE())
                                    : Codepages::AnsiCharToWide(static_cast<char>(in.ReadU8()));
            if (c == 0) {
                ended = true;
                break;
            }
            name.push_back(c);
        }
        // A name the block cuts off is no name; an empty one ends the list.
        if (!ended || name.empty()) break;
        files.push_back(std::move(name));
    }
    return files;
}

std::vector<uint8_t> MakeDropFiles(const std::vector<std::u16string>& Files) {
    std::vector<uint8_t> b(DropFilesHeaderSize, 0);
    auto put16 = [&](char16_t C) {
        b.push_back(static_cast<uint8_t>(C));
        b.push_back(static_cast<uint8_t>(C >> 8));
    };
    b[0] = DropFilesHeaderSize;
    b[16] = 1; // wide names
    for (const std::u16string& f : Files) {
        for (char16_t c : f)
            put16(c);
        put16(0);
    }
    put16(0);
    return b;
}

} // namespace Windows
