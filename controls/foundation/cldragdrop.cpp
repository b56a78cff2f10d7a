// Drop targets, the dropped data object and the shared mapping of key states, effects and outcomes.
#include "controls/foundation/cldragdrop.h"

#include "controls/foundation/clcbfmts.h"
#include "platform/gui/forms.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/scopeguard.h"

#include <cstdlib>
#include <cstring>

KELVOR_ENUM_TYPEINFO(TDragType, "dtCopy", "dtMove", "dtLink", "dtNone")

namespace {

// Asks the data object for a format in global memory, the way the handlers read dropped data.
FORMATETC GlobalRequest(int32_t Format) {
    FORMATETC f;
    f.cfFormat = static_cast<uint16_t>(Format);
    f.dwAspect = DVASPECT_CONTENT;
    // An index of -1 asks for the whole content rather than one page or item of it.
    f.lindex = -1;
    f.tymed = TYMED_HGLOBAL;
    return f;
}

// The bytes of a global block within its size (null and 0 when it has none).
struct TLockedBlock {
    explicit TLockedBlock(HGLOBAL H) : Handle(H) {
        Size = Windows::GlobalSize(H);
        Data = static_cast<const uint8_t*>(Windows::GlobalLock(H));
        // A failed lock leaves Size at 0, so readers that go by Size alone touch no memory.
        if (Data == nullptr) Size = 0;
    }
    ~TLockedBlock() {
        if (Data != nullptr) Windows::GlobalUnlock(Handle);
    }
    // A copy would unlock the same block a second time.
    TLockedBlock(const TLockedBlock&) = delete;
    TLockedBlock& operator=(const TLockedBlock&) = delete;
    HGLOBAL Handle;
    const uint8_t* Data;
    size_t Size;
};

} // namespace

// --- TOleDragObject ---

TOleDragObject::TOleDragObject(IDataObject* DataObject, DWORD KeyState)
    : FDataObject(DataObject), FKeyState(KeyState), FFileList(std::make_unique<TStringList>()) {}

TOleDragObject::~TOleDragObject() = default;

bool TOleDragObject::HasDataFormat(int32_t Format) const {
    if (!FDataObject) return false;
    IEnumFORMATETC* e = nullptr;
    if (FAILED(FDataObject->EnumFormatEtc(DATADIR_GET, e)) || e == nullptr) return false;
    // Takes over the reference that EnumFormatEtc handed out, so the enumerator is released on
    // each way out of the function.
    auto hold = TComPtr<IEnumFORMATETC>::Adopt(e);
    FORMATETC f;
    ULONG got = 0;
    while (e->Next(1, &f, &got) == S_OK && got == 1)
        if (f.cfFormat == Format) return true;
    return false;
}

// Sources often offer several formats at once, and the first match in this order wins: a drag that
// carries both a bitmap and text counts as a bitmap.
TDragContent TOleDragObject::GetDragContent() const {
    if (HasDataFormat(CF_ENHMETAFILE) || HasDataFormat(CF_METAFILEPICT)) return edcMetafile;
    if (HasDataFormat(CF_BITMAP)) return edcBitmap;
    if (HasDataFormat(CF_HDROP)) return edcFileList;
    if (HasDataFormat(CF_TEXT) || HasDataFormat(CF_UNICODETEXT)) return edcText;
    return edcOther;
}

// Succeeds only when the data really came as a global block. GetData may have succeeded with
// another kind of medium when this returns false, which is why callers release the medium in that
// case too.
bool TOleDragObject::Request(int32_t Format, STGMEDIUM& Medium) const {
    return FDataObject && SUCCEEDED(FDataObject->GetData(GlobalRequest(Format), Medium)) &&
           Medium.tymed == TYMED_HGLOBAL && Medium.hGlobal != nullptr;
}

AnsiString TOleDragObject::GetString() {
    if (!HasDataFormat(CF_TEXT)) return AnsiString();
    STGMEDIUM m;
    if (!Request(CF_TEXT, m)) {
        Windows::ReleaseStgMedium(m);
        return AnsiString();
    }
    {
        // Another program's block need not hold the NUL it should end with: the text stops at the block's
        // end then.
        TLockedBlock b(m.hGlobal);
        const auto* end = static_cast<const uint8_t*>(std::memchr(b.Data, 0, b.Size));
        FString.assign(reinterpret_cast<const char*>(b.Data),
                       end != nullptr ? static_cast<size_t>(end - b.Data) : b.Size);
    }
    // The locked block has gone out of scope by now, so the memory is unlocked before the medium
    // that holds it is released. The other readers keep the same order.
    Windows::ReleaseStgMedium(m);
    return FString;
}

WideString TOleDragObject::GetWideString() {
    // Without Unicode text the ANSI text is converted instead. If Unicode text is offered but
    // cannot be fetched, the result is empty and the ANSI text is not tried.
    if (!HasDataFormat(CF_UNICODETEXT)) return Codepages::AnsiToWide(GetString());
    STGMEDIUM m;
    WideString text;
    if (Request(CF_UNICODETEXT, m)) {
        // UTF-16 units up to the first NUL unit, or to the block's end (an odd last byte is no unit).
        TLockedBlock b(m.hGlobal);
        text = Codepages::Utf16LEToWide(std::string_view(reinterpret_cast<const char*>(b.Data), b.Size));
        const size_t nul = text.find(u'\0');
        if (nul != WideString::npos) text.resize(nul);
    }
    Windows::ReleaseStgMedium(m);
    return text;
}

// Returns nil when no files are offered and raises an exception when they are offered but cannot
// be fetched. The list belongs to this object: the next call refills it, and it goes when the drag
// object does, so callers must not free or keep it.
TStringList* TOleDragObject::GetFileList() {
    if (!HasDataFormat(CF_HDROP)) return nullptr;
    FFileList->Clear();
    STGMEDIUM m;
    if (!Request(CF_HDROP, m)) {
        Windows::ReleaseStgMedium(m);
        throw Exception("IDataObject.GetData failed");
    }
    // The names are copied out first, so the medium is already released while the list is being
    // filled.
    std::vector<std::u16string> files;
    {
        TLockedBlock b(m.hGlobal);
        files = Windows::ParseDropFiles(b.Data, b.Size);
    }
    Windows::ReleaseStgMedium(m);
    // The names as the file system takes them (UTF-8), so that every name opens: in the ANSI code page a
    // character it lacks would become "?".
    for (const std::u16string& f : files)
        FFileList->Add(Codepages::WideToUtf8(f));
    return FFileList.get();
}

// The caller owns the returned bitmap. Nil means that no bitmap was offered, fetched or readable.
TBitmap* TOleDragObject::GetBitmap() {
    if (!HasDataFormat(CF_BITMAP)) return nullptr;
    FORMATETC request = GlobalRequest(CF_BITMAP);
    // Bitmaps travel as a GDI handle and not as global memory, so the common request is changed
    // here and Request, which insists on a global block, is not used.
    request.tymed = TYMED_GDI;
    STGMEDIUM m;
    if (FAILED(FDataObject->GetData(request, m))) return nullptr;
    std::unique_ptr<TBitmap> result;
    if (m.tymed == TYMED_GDI && m.hBitmap != nullptr) {
        try {
            // The medium keeps its bitmap, however the copy ends: the result is a copy.
            TBitmap given;
            given.SetHandle(m.hBitmap);
            TScopeExit giveBack([&] { given.ReleaseHandle(); });
            result = std::make_unique<TBitmap>();
            result->Assign(&given);
        } catch (Exception&) {
            result.reset(); // a bitmap that does not load is no bitmap
        }
    }
    Windows::ReleaseStgMedium(m);
    return result.release();
}

// Returns a copy that the caller must release with std::free, or nil when the format is missing or
// cannot be fetched. Size may be null; otherwise it is set on each path.
void* TOleDragObject::GetFormatData(int32_t Format, size_t* Size) {
    if (Size != nullptr) *Size = 0;
    if (!HasDataFormat(Format)) return nullptr;
    STGMEDIUM m;
    if (!Request(Format, m)) {
        Windows::ReleaseStgMedium(m);
        return nullptr;
    }
    void* copy = nullptr;
    {
        TLockedBlock b(m.hGlobal);
        // An empty block still allocates one byte, so that nil keeps meaning failure and an empty
        // block gives a pointer with size 0.
        copy = std::malloc(b.Size > 0 ? b.Size : 1);
        if (copy != nullptr) {
            if (b.Size > 0) std::memcpy(copy, b.Data, b.Size);
            if (Size != nullptr) *Size = b.Size;
        }
    }
    Windows::ReleaseStgMedium(m);
    return copy;
}

// --- Mapping ---

namespace Cldragdrop {

TShiftState KeysToShiftState(DWORD KeyState) {
    TShiftState s;
    if ((KeyState & MK_OLE_LBUTTON) != 0) s.Include(ssLeft);
    if ((KeyState & MK_OLE_RBUTTON) != 0) s.Include(ssRight);
    if ((KeyState & MK_OLE_MBUTTON) != 0) s.Include(ssMiddle);
    if ((KeyState & MK_OLE_CONTROL) != 0) s.Include(ssCtrl);
    if ((KeyState & MK_OLE_SHIFT) != 0) s.Include(ssShift);
    if ((KeyState & MK_OLE_ALT) != 0) s.Include(ssAlt);
    return s;
}

DWORD DropEffectOf(TDragType Type) {
    switch (Type) {
    case dtCopy:
        return DROPEFFECT_COPY;
    case dtMove:
        return DROPEFFECT_MOVE;
    case dtLink:
        return DROPEFFECT_LINK;
    default:
        return DROPEFFECT_NONE;
    }
}

TDragResult DragResultOf(HRESULT Result, DWORD Effect, DWORD Allowed) {
    if (Result == E_OUTOFMEMORY) return drOutMemory;
    if (Result == DRAGDROP_S_DROP) {
        // An effect outside the allowed set counts as a cancelled drag. With copy (1) allowed, a
        // reported move (2) gives 2 & 1 = 0, which differs from 2, so the result is drCancel.
        if ((Effect & Allowed) != Effect || Effect == DROPEFFECT_NONE) return drCancel;
        if ((Effect & DROPEFFECT_COPY) != 0) return drDropCopy;
        if ((Effect & DROPEFFECT_MOVE) != 0) return drDropMove;
        return drDropLink;
    }
    if (Result == DRAGDROP_S_CANCEL) return drCancel;
    return drUnknown;
}

void TDropSession::Enter(IDataObject* Data, DWORD KeyState, TPoint Point, DWORD& Effect) {
    // The names are gathered before the handler runs, so that it can already ask
    // TClDropTarget::HasDataFormat about the new data.
    FNames->Clear();
    IEnumFORMATETC* e = nullptr;
    if (Data != nullptr && SUCCEEDED(Data->EnumFormatEtc(DATADIR_GET, e)) && e != nullptr) {
        auto hold = TComPtr<IEnumFORMATETC>::Adopt(e);
        FORMATETC f;
        ULONG got = 0;
        while (e->Next(1, &f, &got) == S_OK && got == 1)
            FNames->Add(Clcbfmts::GetFormatName(f.cfFormat));
    }
    FObject = std::make_unique<TOleDragObject>(Data, KeyState);
    // Starts as dtNone, so a drag is refused unless the handler chooses an effect.
    TDragType type = dtNone;
    // The handler may destroy the drop target, and this session with it, so nothing after the call
    // touches a member; Over keeps to this too.
    FOnDrag(dsDragEnter, FObject.get(), KeysToShiftState(KeyState), Point, type);
    Effect = DropEffectOf(type);
}

void TDropSession::Over(DWORD KeyState, TPoint Point, DWORD& Effect) {
    TDragType type = dtNone;
    FOnDrag(dsDragMove, FObject.get(), KeysToShiftState(KeyState), Point, type);
    Effect = DropEffectOf(type);
}

void TDropSession::Leave() {
    TDragType type = dtNone;
    // No position comes with a leave, so the handler gets -1, -1. The callback returns false when
    // the target was destroyed in the handler; End would then work on a destroyed session.
    if (FOnDrag(dsDragLeave, FObject.get(), TShiftState(), TPoint{-1, -1}, type)) End();
}

void TDropSession::Drop(DWORD KeyState, TPoint Point, DWORD& Effect) {
    TDragType type = dtNone;
    // Works on the drag object made in Enter, so a drop must follow an Enter.
    const bool stays = FOnDrop(FObject.get(), KeysToShiftState(KeyState), Point, type);
    // Effect belongs to the caller and type is local, so this is valid even when the session no
    // longer exists.
    Effect = DropEffectOf(type);
    if (stays) End();
}

// Frees the drag object, so handlers must not keep the pointer they were given beyond the leave or
// drop.
void TDropSession::End() {
    FObject.reset();
    FNames->Clear();
}

void Register(HWND Wnd, IDropTarget* Target) {
    const HRESULT hr = Windows::RegisterDragDrop(Wnd, Target);
    switch (hr) {
    case S_OK:
        return;
    case DRAGDROP_E_ALREADYREGISTERED:
        throw Exception("RegisterDragDrop failed, already registered");
    case DRAGDROP_E_INVALIDHWND:
        throw Exception("RegisterDragDrop failed, invalide hwnd ");
    case CO_E_NOTINITIALIZED:
        throw Exception("RegisterDragDrop failed, coInitialize had not been called");
    case E_OUTOFMEMORY:
        throw Exception("RegisterDragDrop failed, out of memory");
    case E_INVALIDARG:
        throw Exception("RegisterDragDrop failed, invalid arg");
    default:
        // The top bit, which marks a failure, is cut off before printing: 0x80004005 appears as
        // 16389.
        throw Exception("RegisterDragDrop failed, unknown error code " +
                        std::to_string(static_cast<uint32_t>(hr) & 0x7FFFFFFFu));
    }
}

} // namespace Cldragdrop

// --- TClDropTarget ---

const TClassInfo& TClDropTarget::ClassTypeInfo() {
    static const TClassInfo info("TClDropTarget", &TComponent::ClassTypeInfo(),
                                 {KELVOR_PROPERTY(TClDropTarget, Target)},
                                 TypInfo::ComponentFactory<TClDropTarget>());
    return info;
}

// Forms name the class in their stored form.
[[maybe_unused]] static const bool ClDropTargetRegistered =
    (Classes::RegisterClass(TClDropTarget::ClassTypeInfo()), true);

TClDropTarget::TClDropTarget(TComponent* AOwner)
    : TComponent(AOwner), FNames(std::make_unique<TStringList>()), FHook(new TClHook(this)) {
    FHook->SetOnBeforeProcess([this](TObject* S, TMessage& M, bool& H) { BeforeMessage(S, M, H); });
    FHook->SetOnAfterProcess([this](TObject* S, TMessage& M, bool& H) { AfterMessage(S, M, H); });
    FHook->SetActive(true);
    // Balanced by OleUninitialize in the destructor; OLE must be initialized on the thread before
    // a window can be registered for drops.
    Windows::OleInitialize();
    FSession = std::make_unique<Cldragdrop::TDropSession>(
        FNames.get(),
        [this](TDragState State, TOleDragObject* Obj, TShiftState Shift, TPoint P, TDragType& Type) {
            // Held as a local, since the handler may delete this component. Once FAlive is gone
            // the weak pointer has expired, and the session learns that it must not go on.
            const std::weak_ptr<const bool> alive = FAlive;
            if (FOnTargetDrag) FOnTargetDrag(this, State, Obj, Shift, P.X, P.Y, Type);
            return !alive.expired();
        },
        [this](TOleDragObject* Obj, TShiftState Shift, TPoint P, TDragType& Type) {
            const std::weak_ptr<const bool> alive = FAlive;
            if (FOnTargetDrop) FOnTargetDrop(this, Obj, Shift, P.X, P.Y, Type);
            return !alive.expired();
        });
}

TClDropTarget::~TClDropTarget() {
    // Revokes the window's registration while OLE is still initialized, so this has to come before
    // OleUninitialize.
    SetTarget(nullptr);
    Windows::OleUninitialize();
}

void TClDropTarget::SetTarget(TWinControl* Value) {
    if (Value == FTarget) return;
    // In the form designer the control is only remembered, with no hook and no registration, so
    // that designing a form does not accept drops.
    if (ComponentState().Contains(csDesigning)) {
        FTarget = Value;
        return;
    }
    if (FTarget != nullptr) {
        FTarget->RemoveFreeNotification(this);
        if (FTarget->HandleAllocated()) Windows::RevokeDragDrop(FTarget->GetHandle());
    }
    // The hook follows the control even when it has no window yet; AfterMessage then registers the
    // window once it is created.
    FHook->SetControl(Value);
    FTarget = Value;
    if (FTarget != nullptr) {
        // Asks to be told when the control is destroyed, so that Notification can clear FTarget
        // before it dangles.
        FTarget->FreeNotification(this);
        if (FTarget->HandleAllocated()) Cldragdrop::Register(FTarget->GetHandle(), this);
    }
}

void TClDropTarget::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FTarget) {
        // The window goes with the control: there is nothing left to revoke.
        FTarget = nullptr;
        FHook->SetControl(nullptr);
    }
}

// Answers from the names gathered when the drag entered, so it is false for each format once the
// session has ended.
bool TClDropTarget::HasDataFormat(int32_t Format) const {
    return FNames->IndexOf(Clcbfmts::GetFormatName(Format)) >= 0;
}

void TClDropTarget::BeforeMessage(TObject*, TMessage& Msg, bool&) {
    // A control can destroy its window and create another one later. The registration belongs to
    // the window, so it is revoked while the handle still exists.
    if (Msg.Msg == WM_DESTROY && FTarget != nullptr && FTarget->HandleAllocated())
        Windows::RevokeDragDrop(FTarget->GetHandle());
}

void TClDropTarget::AfterMessage(TObject*, TMessage& Msg, bool&) {
    // Registers the new window after the control has handled its creation. The check for an
    // existing target matters because registering twice makes Register raise an exception.
    if (Msg.Msg == WM_CREATE && FTarget != nullptr && FTarget->HandleAllocated() &&
        Windows::RegisteredDropTarget(FTarget->GetHandle()) == nullptr)
        Cldragdrop::Register(FTarget->GetHandle(), this);
}

// OLE reports screen positions, while handlers get positions relative to the target control.
TPoint TClDropTarget::ToClient(TPoint Screen) {
    return FTarget != nullptr ? FTarget->ScreenToClient(Screen) : Screen;
}

HRESULT TClDropTarget::DragEnter(IDataObject* Data, DWORD KeyState, TPoint Point, DWORD& Effect) {
    FSession->Enter(Data, KeyState, ToClient(Point), Effect);
    return S_OK;
}

HRESULT TClDropTarget::DragOver(DWORD KeyState, TPoint Point, DWORD& Effect) {
    FSession->Over(KeyState, ToClient(Point), Effect);
    return S_OK;
}

HRESULT TClDropTarget::DragLeave() {
    FSession->Leave();
    return S_OK;
}

// The data object passed here is ignored: the session goes on with the one it received in
// DragEnter.
HRESULT TClDropTarget::Drop(IDataObject*, DWORD KeyState, TPoint Point, DWORD& Effect) {
    FSession->Drop(KeyState, ToClient(Point), Effect);
    return S_OK;
}
