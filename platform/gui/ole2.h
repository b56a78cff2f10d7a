// Kelvor GUI layer: drag and drop between windows and programs in the terms of OLE: data objects,
// drop sources and drop targets, over the window system's drag and drop (Qt's QDrag and drop events).
//
// Interfaces are reference counted (AddRef / Release); an object starts with the reference its maker
// holds. A window becomes a drop target with RegisterDragDrop: drags of any program then reach its
// IDropTarget with the screen point and the key state. DoDragDrop runs the modal drag of a data object.
//
// How formats travel between programs (the data object's formats and the window system's MIME types):
//   CF_UNICODETEXT (13)  text/plain and text/plain;charset=utf-8 (UTF-16 text; preferred both ways)
//   CF_TEXT (1)          the same text as Windows-1252 bytes (characters 1252 lacks become "?")
//   CF_BITMAP (2)        an image (a GDI bitmap medium)
//   CF_HDROP (15)        text/uri-list (file URLs; the block is a DROPFILES header and the names)
//   every format         also under the clipboard's own MIME name (registered formats by their name), so
//                        that another Kelvor program gets the exact bytes
// Drop effects 1, 2, 4 are the window system's copy, move and link.
//
// Window thread only.
#pragma once

#include "platform/gui/uxtheme.h"
#include "platform/gui/wintypes.h"
#include "platform/rtl/types.h"
#include "platform/rtl/winbase.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class TStream;

constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_UNEXPECTED = int32_t(0x8000FFFFu);
constexpr HRESULT E_OUTOFMEMORY = int32_t(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = int32_t(0x80070057u);
constexpr HRESULT OLE_E_ADVISENOTSUPPORTED = int32_t(0x80040003u);
constexpr HRESULT DV_E_FORMATETC = int32_t(0x80040064u);
constexpr HRESULT DV_E_TYMED = int32_t(0x80040069u);
constexpr HRESULT DV_E_DVASPECT = int32_t(0x8004006Bu);
constexpr HRESULT DRAGDROP_S_DROP = 0x00040100;
constexpr HRESULT DRAGDROP_S_CANCEL = 0x00040101;
constexpr HRESULT DRAGDROP_S_USEDEFAULTCURSORS = 0x00040102;
constexpr HRESULT DRAGDROP_E_NOTREGISTERED = int32_t(0x80040100u);
constexpr HRESULT DRAGDROP_E_ALREADYREGISTERED = int32_t(0x80040101u);
constexpr HRESULT DRAGDROP_E_INVALIDHWND = int32_t(0x80040102u);
constexpr HRESULT CO_E_NOTINITIALIZED = int32_t(0x800401F0u);

// Media (STGMEDIUM::tymed, FORMATETC::tymed as a set of them).
constexpr DWORD TYMED_NULL = 0, TYMED_HGLOBAL = 1, TYMED_FILE = 2, TYMED_ISTREAM = 4, TYMED_ISTORAGE = 8,
                TYMED_GDI = 16, TYMED_MFPICT = 32, TYMED_ENHMF = 64;
constexpr DWORD DVASPECT_CONTENT = 1, DVASPECT_THUMBNAIL = 2, DVASPECT_ICON = 4, DVASPECT_DOCPRINT = 8;
constexpr DWORD DATADIR_GET = 1, DATADIR_SET = 2;
constexpr DWORD DROPEFFECT_NONE = 0, DROPEFFECT_COPY = 1, DROPEFFECT_MOVE = 2, DROPEFFECT_LINK = 4;
// The OLE key state: mouse buttons and modifier keys held during a drag.
constexpr DWORD MK_OLE_LBUTTON = 0x01, MK_OLE_RBUTTON = 0x02, MK_OLE_SHIFT = 0x04, MK_OLE_CONTROL = 0x08,
                MK_OLE_MBUTTON = 0x10, MK_OLE_ALT = 0x20;
constexpr DWORD STREAM_SEEK_SET = 0, STREAM_SEEK_CUR = 1, STREAM_SEEK_END = 2;

class IUnknown {
public:
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    virtual ~IUnknown() = default;
};

struct FORMATETC {
    uint16_t cfFormat = 0;
    void* ptd = nullptr; // target device: always none here
    DWORD dwAspect = DVASPECT_CONTENT;
    LONG lindex = -1;
    DWORD tymed = TYMED_NULL;
};

class IStream : public IUnknown {
public:
    virtual HRESULT Read(void* Buffer, ULONG Count, ULONG* Read) = 0;
    virtual HRESULT Write(const void* Buffer, ULONG Count, ULONG* Written) = 0;
    virtual HRESULT Seek(int64_t Move, DWORD Origin, uint64_t* NewPosition) = 0;
    // The stream's size in bytes.
    virtual HRESULT GetSize(uint64_t& Size) = 0;
};

// One medium holding data of one format. Only the field of its tymed is set.
struct STGMEDIUM {
    DWORD tymed = TYMED_NULL;
    HBITMAP hBitmap = nullptr;
    HGLOBAL hGlobal = nullptr;
    IStream* pstm = nullptr;
    IUnknown* pUnkForRelease = nullptr; // set: releasing the medium releases this object instead
};

class IEnumFORMATETC : public IUnknown {
public:
    virtual HRESULT Next(ULONG Count, FORMATETC* Formats, ULONG* Fetched) = 0;
    virtual HRESULT Skip(ULONG Count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumFORMATETC*& Enum) = 0;
};

// The requests a data object of this layer needs not serve answer as the data objects of drags do:
// no canonical format, no data set, no advising.
class IDataObject : public IUnknown {
public:
    virtual HRESULT GetData(const FORMATETC& Format, STGMEDIUM& Medium) = 0;
    virtual HRESULT GetDataHere(const FORMATETC& Format, STGMEDIUM& Medium) = 0;
    virtual HRESULT QueryGetData(const FORMATETC& Format) = 0;
    virtual HRESULT EnumFormatEtc(DWORD Direction, IEnumFORMATETC*& Enum) = 0;
    virtual HRESULT GetCanonicalFormatEtc(const FORMATETC& /*In*/, FORMATETC& Out) {
        Out.ptd = nullptr;
        return E_NOTIMPL;
    }
    virtual HRESULT SetData(const FORMATETC& /*Format*/, STGMEDIUM& /*Medium*/, bool /*Release*/) {
        return E_NOTIMPL;
    }
    virtual HRESULT DAdvise(const FORMATETC& /*Format*/, DWORD /*Flags*/, IUnknown* /*Sink*/,
                            DWORD& /*Connection*/) {
        return OLE_E_ADVISENOTSUPPORTED;
    }
    virtual HRESULT DUnadvise(DWORD /*Connection*/) { return OLE_E_ADVISENOTSUPPORTED; }
    virtual HRESULT EnumDAdvise(IUnknown*& Enum) {
        Enum = nullptr;
        return OLE_E_ADVISENOTSUPPORTED;
    }
};

class IDropSource : public IUnknown {
public:
    // S_OK: go on; DRAGDROP_S_DROP: drop now; DRAGDROP_S_CANCEL: end the drag without a drop.
    virtual HRESULT QueryContinueDrag(bool EscapePressed, DWORD KeyState) = 0;
    // DRAGDROP_S_USEDEFAULTCURSORS: the window system shows its own cursor for the effect.
    virtual HRESULT GiveFeedback(DWORD Effect) = 0;
};

// Points are screen coordinates; Effect comes in as the effects the source allows and goes out as the
// one the target would take (DROPEFFECT_NONE: no drop here).
class IDropTarget : public IUnknown {
public:
    virtual HRESULT DragEnter(IDataObject* Data, DWORD KeyState, TPoint Point, DWORD& Effect) = 0;
    virtual HRESULT DragOver(DWORD KeyState, TPoint Point, DWORD& Effect) = 0;
    virtual HRESULT DragLeave() = 0;
    virtual HRESULT Drop(IDataObject* Data, DWORD KeyState, TPoint Point, DWORD& Effect) = 0;
};

// Holds one reference to an interface.
template <typename T> class TComPtr {
public:
    TComPtr() = default;
    // Takes over a reference the caller holds (a new object's, an out parameter's).
    static TComPtr Adopt(T* P) {
        TComPtr r;
        r.FPtr = P;
        return r;
    }
    // Adds a reference of its own.
    explicit TComPtr(T* P) : FPtr(P) {
        if (FPtr != nullptr) FPtr->AddRef();
    }
    TComPtr(const TComPtr& O) : TComPtr(O.FPtr) {}
    TComPtr(TComPtr&& O) noexcept : FPtr(std::exchange(O.FPtr, nullptr)) {}
    TComPtr& operator=(TComPtr O) noexcept {
        std::swap(FPtr, O.FPtr);
        return *this;
    }
    ~TComPtr() { Reset(); }
    void Reset() {
        if (T* p = std::exchange(FPtr, nullptr)) p->Release();
    }
    T* Get() const { return FPtr; }
    T* operator->() const { return FPtr; }
    explicit operator bool() const { return FPtr != nullptr; }

private:
    T* FPtr = nullptr;
};

// The reference count of an object that implements interfaces: it frees itself with its last reference.
template <typename... Interfaces> class TInterfacedObject : public Interfaces... {
public:
    ULONG AddRef() override { return ++FRefCount; }
    ULONG Release() override {
        const ULONG r = --FRefCount;
        if (r == 0) delete this;
        return r;
    }

protected:
    ~TInterfacedObject() override = default;

private:
    ULONG FRefCount = 1;
};

// An enumerator over its own copy of format descriptions.
class TEnumFormatEtc : public TInterfacedObject<IEnumFORMATETC> {
public:
    explicit TEnumFormatEtc(std::vector<FORMATETC> Formats, ULONG Index = 0)
        : FFormats(std::move(Formats)), FIndex(Index) {}
    // Copies up to Count descriptions from the current one on: S_OK only when all Count were copied.
    HRESULT Next(ULONG Count, FORMATETC* Formats, ULONG* Fetched) override;
    // S_FALSE when fewer than Count remain (the enumerator then stands at the end).
    HRESULT Skip(ULONG Count) override;
    HRESULT Reset() override;
    // A new enumerator with its own copy of the descriptions, at the same place.
    HRESULT Clone(IEnumFORMATETC*& Enum) override;

private:
    std::vector<FORMATETC> FFormats;
    ULONG FIndex;
};

// An IStream over a TStream (the framework's stream adapter); with Owned it frees the stream at its end.
class TStreamAdapter : public TInterfacedObject<IStream> {
public:
    TStreamAdapter(TStream* Stream, bool Owned);
    HRESULT Read(void* Buffer, ULONG Count, ULONG* Read) override;
    HRESULT Write(const void* Buffer, ULONG Count, ULONG* Written) override;
    HRESULT Seek(int64_t Move, DWORD Origin, uint64_t* NewPosition) override;
    HRESULT GetSize(uint64_t& Size) override;
    TStream* GetStream() const { return FStream; }

protected:
    ~TStreamAdapter() override;

private:
    TStream* FStream;
    bool FOwned;
};

namespace Windows {

// OLE for the calling thread: S_OK for the first call, S_FALSE for the ones after; each call is paired
// with OleUninitialize.
HRESULT OleInitialize();
void OleUninitialize();

// Makes a window a drop target: S_OK; E_INVALIDARG for no target, DRAGDROP_E_INVALIDHWND for no window,
// CO_E_NOTINITIALIZED before OleInitialize, DRAGDROP_E_ALREADYREGISTERED for a window that has one.
// The window holds a reference to the target until RevokeDragDrop or its destruction.
HRESULT RegisterDragDrop(HWND Wnd, IDropTarget* Target);
HRESULT RevokeDragDrop(HWND Wnd);
// The drop target registered for a window (no reference added), or null.
IDropTarget* RegisteredDropTarget(HWND Wnd);

// Runs the modal drag of Data: DRAGDROP_S_DROP with the effect the target took, DRAGDROP_S_CANCEL
// (Effect none) when the source, Escape or the window system ended it without a drop, E_INVALIDARG
// without data or source. The source is asked whether to go on before the drag starts and while it
// runs; a cancel from it ends the window system's drag.
HRESULT DoDragDrop(IDataObject* Data, IDropSource* Source, DWORD OkEffects, DWORD& Effect);

// Frees a medium: through its release object when it has one, else by its type.
void ReleaseStgMedium(STGMEDIUM& Medium);

// The key state of the window system's mouse buttons and modifier flags (its own numbers: see
// GuiTest::LeftButton, GuiTest::ShiftModifier ...).
DWORD OleKeyStateOf(uint32_t Buttons, uint32_t Modifiers);
// The window system's drop actions for a set of drop effects, and the effect of an action it took.
uint32_t DropActionsOfEffects(DWORD Effects);
DWORD DropEffectOfAction(uint32_t Action);

// The file list of the dropped-files format: a 20-byte DROPFILES header (offset of the names, point,
// non-client flag, wide flag) and NUL-terminated names up to an empty one. ParseDropFiles reads only
// within Size: a name cut off by the end of the block is dropped, a bad offset gives no names.
std::vector<std::u16string> ParseDropFiles(const void* Data, size_t Size);
std::vector<uint8_t> MakeDropFiles(const std::vector<std::u16string>& Files);

} // namespace Windows
