// TClDragDrop: the drag source control and its data object, drop source and drop target.
#include "controls/foundation/cldragdrop.h"

#include "controls/foundation/cluxtheme.h"
#include "platform/gui/forms.h"
#include "platform/rtl/sysutils.h"

#include <cstdlib>
#include <cstring>

namespace {

// The screen cursors the control shows: while the button is down on a drag source, and over it.
constexpr TCursor DragDropCursor = 1534;
// The constructor sets this cursor and ClassTypeInfo declares it as the default of Cursor; the two
// uses must stay equal, or a control left untouched would no longer match its declared default.
constexpr TCursor DragDropNormalCursor = 1535;
// The block a new control holds before any drag.
constexpr int32_t InitialBlockSize = 100;

// The program's cursor resource of that name, or the desktop's cursor standing in for it.
HCURSOR CursorOr(const char* Name, uintptr_t StandIn) {
    // The first lookup goes to the program's own module. The second passes a null instance, which
    // is how Windows is asked for one of its predefined cursors, so a program without the resource
    // still gets a usable shape.
    HCURSOR c = Windows::LoadCursor(HInstance, Name);
    return c != nullptr ? c : Windows::LoadCursor(nullptr, StandIn);
}

void LoadCursors() {
    // Without a screen object there is no cursor table to fill; the mouse handlers test for the
    // same null before they touch the screen's cursor.
    if (Forms::Screen == nullptr) return;
    Forms::Screen->SetCursors(DragDropCursor, CursorOr("CLDRAGDROPCURSOR", IDC_SIZEALL));
    Forms::Screen->SetCursors(DragDropNormalCursor, CursorOr("CLDRAGDROPNORMALCURSOR", IDC_ARROW));
}

} // namespace

const TMessageTable& TClDragDrop::ClassMessages() {
    // Built on the first call and kept for the life of the program. It is chained to the parent's
    // table, so a message not listed here is looked up in TClXPThemedControl.
    static const TMessageTable t(&TClXPThemedControl::ClassMessages(),
                                 {KELVOR_ON(WM_CREATE, TClDragDrop::WMCreate),
                                  KELVOR_ON(WM_DESTROY, TClDragDrop::WMDestroy),
                                  KELVOR_ON(WM_MOUSEMOVE, TClDragDrop::WMMouseMove),
                                  KELVOR_ON(WM_LBUTTONDOWN, TClDragDrop::WMLButtonDown),
                                  KELVOR_ON(WM_LBUTTONUP, TClDragDrop::WMLButtonUp),
                                  KELVOR_ON(CM_MOUSELEAVE, TClDragDrop::CMMouseLeave)});
    return t;
}

const TClassInfo& TClDragDrop::ClassTypeInfo() {
    // The defaults here repeat what the constructor and TClDragDropOptions set. Change them
    // together: a stored form leaves out a property that equals its declared default, so a
    // mismatch would load as another value.
    static const TClassInfo info("TClDragDrop", &TClXPThemedControl::ClassTypeInfo(),
                                 {KELVOR_PROPERTY(TClDragDrop, DragCursor).SetDefault(crDrag),
                                  KELVOR_PROPERTY(TClDragDrop, Cursor).SetDefault(DragDropNormalCursor),
                                  KELVOR_PROPERTY(TClDragDrop, Visible).SetDefault(1),
                                  KELVOR_PROPERTY(TClDragDrop, Enabled).SetDefault(1),
                                  KELVOR_PROPERTY(TClDragDrop, DragTypes)
                                      .SetDefault(static_cast<int32_t>(TDragTypes{dtCopy, dtLink}.ToBits())),
                                  KELVOR_PROPERTY(TClDragDrop, Picture),
                                  KELVOR_PROPERTY(TClDragDrop, AutoSize).SetDefault(0),
                                  KELVOR_PROPERTY(TClDragDrop, IsDropSource).SetDefault(0),
                                  KELVOR_PROPERTY(TClDragDrop, IsDropTarget).SetDefault(0),
                                  KELVOR_PROPERTY(TClDragDrop, UseXPThemes).SetDefault(1)},
                                 TypInfo::ComponentFactory<TClDragDrop>());
    return info;
}

// Forms name the class in their stored form.
[[maybe_unused]] static const bool ClDragDropRegistered =
    (Classes::RegisterClass(TClDragDrop::ClassTypeInfo()), true);

TClDragDrop::TClDragDrop(TComponent* AOwner)
    : TClXPThemedControl(AOwner), FPicture(std::make_unique<TPicture>()) {
    // The block starts zero-filled, and Length stays 0, so its 100 bytes do not count as content.
    // It comes from calloc because realloc, or free, takes it over later.
    FParts.Mutate("Create", pcNone,
                  [&](auto& p) { p.State.Content.Data = std::calloc(InitialBlockSize, 1); });
    SetWidth(100);
    SetHeight(50);
    // The cursors are put into the screen's table before the next line selects one of them by
    // number.
    LoadCursors();
    SetCursor(DragDropNormalCursor);
    FPicture->SetOnChange([this](TObject* Sender) { OnPictureChange(Sender); });
}

TClDragDrop::~TClDragDrop() {
    // A control can be freed by a handler while DoDragDrop is still running in WMMouseMove.
    // Detaching makes the source answer cancel from then on, and its null owner tells WMMouseMove
    // to return without touching the control.
    if (FParts.State().DragSource != nullptr) FParts.State().DragSource->Detach();
    RestoreCursor("Destroy");
    // Goes through the setter so that the window's registration is revoked and the control's
    // reference on the drop target released. FParts is still alive here, since members are
    // destroyed after this body.
    SetIsDropTarget(false);
    std::free(FParts.State().Content.Data);
}

void TClDragDrop::SetPicture(TPicture* Value) {
    // The picture's OnChange lays the control out again and fits it to the picture.
    FParts.Mutate("SetPicture", pcNone, [&] { FPicture->Assign(Value); });
}

void TClDragDrop::SetDragTypes(TDragTypes Value) {
    FParts.Set(KELVOR_PART(Options.DragTypes), Value, "SetDragTypes", pcNone);
}

void TClDragDrop::SetIsDropSource(bool Value) {
    FParts.Set(KELVOR_PART(Options.IsDropSource), Value, "SetIsDropSource", pcNone);
}

void TClDragDrop::SetContentType(int32_t Value) {
    FParts.Set(KELVOR_PART(State.Content.Type), Value, "SetContentType", pcNone);
}

void TClDragDrop::SetAutoSize(bool Value) {
    // An unchanged value ends here, so setting true twice does not fit the control again. Turning
    // the option off leaves the present size as it is.
    if (!FParts.Set(KELVOR_PART(Options.AutoSize), Value, "SetAutoSize", pcNone)) return;
    if (Value) FitPicture();
}

void TClDragDrop::FitPicture() {
    // A picture without extent leaves the bounds alone; otherwise clearing the picture of an
    // auto-sized control would shrink it to nothing.
    if (FPicture->GetWidth() > 0 && FPicture->GetHeight() > 0)
        SetBounds(GetLeft(), GetTop(), FPicture->GetWidth(), FPicture->GetHeight());
}

void TClDragDrop::OnPictureChange(TObject*) {
    FParts.Changed("PictureChange");
    if (FParts.Options().AutoSize) FitPicture();
}

void TClDragDrop::LayOutUpdateArea(const TRect&) {
    EnsureLayout();
}

void TClDragDrop::EnsureLayout() {
    // The answer is worked out afresh on each call and compared with the stored one, so a graphic
    // that became empty or filled is noticed even when no layout is due.
    const TGraphic* graphic = FPicture->GetGraphic();
    const bool shows = graphic != nullptr && !graphic->GetEmpty();
    if (!FParts.LayoutDue() && FParts.Layout().ShowsPicture == shows) return;
    FParts.LayingOut().ShowsPicture = shows;
}

void TClDragDrop::SetContentLength(int32_t Value) {
    if (Value < 0) Value = 0;
    TClDragDropContent content = FParts.State().Content;
    // The block keeps at least one byte, because realloc with size 0 may free it and answer null,
    // which would look like exhausted memory. A Value of -5 becomes Length 0 with a one-byte
    // block. After FreeContent the pointer is null and realloc acts as malloc.
    void* block = std::realloc(content.Data, Value > 0 ? static_cast<size_t>(Value) : 1);
    // A failed realloc leaves the old block valid, and the state has not been changed yet, so the
    // control still owns its former content when this is thrown.
    if (block == nullptr) throw EOutOfMemory("Out of memory");
    content.Data = block;
    content.Length = Value;
    FParts.Set(KELVOR_PART(State.Content), content, "SetContentLength", pcNone);
}

// Drops the block and its length but keeps Type, so the next drag's handler finds the former
// format preset.
void TClDragDrop::FreeContent() {
    std::free(FParts.State().Content.Data);
    TClDragDropContent content = FParts.State().Content;
    content.Data = nullptr;
    content.Length = 0;
    FParts.Set(KELVOR_PART(State.Content), content, "MouseMove", pcNone);
}

void TClDragDrop::SetIsDropTarget(bool Value) {
    // The option doubles as the guard against repeated work: an equal value returns before any
    // registration, so one switch-on is matched by one switch-off.
    if (!FParts.Set(KELVOR_PART(Options.IsDropTarget), Value, "SetIsDropTarget", pcNone)) return;
    IClDropTarget* target = FParts.State().DropTarget;
    if (Value) {
        if (target == nullptr) {
            // The state holds a raw pointer that carries the reference from creation; the Release
            // in the other branch gives it back.
            target = new IClDropTarget(this);
            FParts.Set(KELVOR_PART(State.DropTarget), target, "SetIsDropTarget", pcNone);
        }
        // Without a window the target just waits in the state, and WMCreate registers it once the
        // window exists.
        if (HandleAllocated()) Cldragdrop::Register(GetHandle(), target);
    } else {
        if (HandleAllocated()) Windows::RevokeDragDrop(GetHandle());
        if (target != nullptr) {
            FParts.Set(KELVOR_PART(State.DropTarget), nullptr, "SetIsDropTarget", pcNone);
            // Detach comes before Release because a call in progress may hold the target beyond
            // this point; with its owner cleared it sends no more events to the control.
            target->Detach();
            target->Release();
        }
    }
}

void TClDragDrop::WMCreate(TMessage& Message) {
    // The inherited handling runs first, so the window is set up before it is registered. The test
    // below skips a window that already has a target, as Windows refuses a second registration.
    InheritedMessage(Message);
    if (FParts.Options().IsDropTarget && Windows::RegisteredDropTarget(GetHandle()) == nullptr)
        Cldragdrop::Register(GetHandle(), FParts.State().DropTarget);
}

void TClDragDrop::WMDestroy(TMessage& Message) {
    // A window that goes takes its registration with it; the next window of the control gets its own.
    if (FParts.Options().IsDropTarget) Windows::RevokeDragDrop(GetHandle());
    // Passed on after the revocation, which needs the handle while it is still valid. The target
    // object stays in the state for the next window.
    InheritedMessage(Message);
}

// The background comes from the theme, or from the parent class when none applies. On top of it
// goes either the program's OnPaint or the picture, not both: a handler replaces the picture.
// ShowsPicture was settled by the layout step before the paint, which is why the graphic is drawn
// without a null test.
void TClDragDrop::Paint() {
    TRect r = GetClientRect();
    if (IsThemeApplied()) {
        RECT rc{r.Left, r.Top, r.Right, r.Bottom};
        Cluxtheme::DrawThemeBackground(GetTheme(), GetCanvas()->GetHandle(), 0, 0, &rc, nullptr);
    } else {
        TClXPThemedControl::Paint();
    }
    if (FParts.Events().OnPaint)
        TriggerPaintEvent();
    else if (FParts.Layout().ShowsPicture)
        GetCanvas()->Draw(0, 0, FPicture->GetGraphic());
}

void TClDragDrop::WMLButtonDown(TMessage& Message) {
    if (FParts.Options().IsDropSource && Forms::Screen != nullptr) {
        // Works on a copy of the state so that the saved cursor and its flag are stored in one
        // change, before the screen's cursor is replaced.
        TClDragDropState state = FParts.State();
        state.SavedCursor = Forms::Screen->GetCursor();
        state.CursorChanged = true;
        FParts.Set(KELVOR_PART(State), state, "MouseDown", pcNone);
        Forms::Screen->SetCursor(DragDropCursor);
    }
    InheritedMessage(Message);
}

// Puts the old cursor back once per press. Clearing the flag makes later calls harmless: after a
// button-up, the mouse leaving finds it false and does not overwrite a cursor set since.
void TClDragDrop::RestoreCursor(const char* What) {
    if (FParts.State().CursorChanged && Forms::Screen != nullptr)
        Forms::Screen->SetCursor(FParts.State().SavedCursor);
    FParts.Set(KELVOR_PART(State.CursorChanged), false, What, pcNone);
}

void TClDragDrop::WMLButtonUp(TMessage& Message) {
    RestoreCursor("MouseUp");
    InheritedMessage(Message);
}

void TClDragDrop::CMMouseLeave(TMessage& Message) {
    RestoreCursor("MouseLeave");
    InheritedMessage(Message);
}

TComPtr<IClDropSource> TClDragDrop::MakeDropSource() {
    // Adopt takes over the reference from creation without adding one, so the source goes when its
    // last holder lets go.
    return TComPtr<IClDropSource>::Adopt(new IClDropSource(this));
}

// Runs a whole drag inside one mouse message: new content, the modal DoDragDrop, then the result
// event. The first move with the left button down starts it, with no minimum distance.
void TClDragDrop::WMMouseMove(TMessage& Message) {
    if ((Message.WParam & MK_LBUTTON) == 0 || !FParts.Options().IsDropSource) {
        InheritedMessage(Message);
        return;
    }
    // Clears the old content so the handler starts from null data and length 0. A handler that
    // supplies nothing therefore starts no drag, instead of dragging the previous block again.
    FreeContent();
    // The handler supplies the block, its format and its size (marked as the event's changes).
    FParts.Mutate("OnOleStartDrag", pcNone, [&](auto& p) {
        TriggerOleStartDragEvent(p.State.Content.Data, p.State.Content.Type, p.State.Content.Length);
    });
    const TClDragDropContent& content = FParts.State().Content;
    if (content.Data == nullptr) return;
    // A negative size from the handler counts as empty; GetData converts the length to size_t,
    // where -1 would become an enormous request.
    if (content.Length < 0) FParts.Set(KELVOR_PART(State.Content.Length), 0, "OnOleStartDrag", pcNone);
    // Joins the effects of the chosen types. The default of copy and link gives DROPEFFECT_COPY |
    // DROPEFFECT_LINK, that is 1 | 4 = 5.
    DWORD allowed = DROPEFFECT_NONE;
    for (TDragType t : {dtCopy, dtMove, dtLink})
        if (FParts.Options().DragTypes.Contains(t)) allowed |= Cldragdrop::DropEffectOf(t);
    DWORD effect = DROPEFFECT_MOVE;
    HRESULT hr;
    {
        TComPtr<IClDropSource> source = MakeDropSource();
        // Stored without a reference, just so the destructor can reach the source. It must be
        // cleared before the block ends, when the local reference is given up.
        FParts.Set(KELVOR_PART(State.DragSource), source.Get(), "MouseMove", pcNone);
        // One object serves as both data object and drop source. The call returns when the drag
        // has ended, and handlers of this control run meanwhile.
        hr = Windows::DoDragDrop(source.Get(), source.Get(), allowed, effect);
        // A handler freed the control during the drag: nothing of it is left to touch.
        if (source->GetOwner() == nullptr) return;
        FParts.Set(KELVOR_PART(State.DragSource), nullptr, "MouseMove", pcNone);
    }
    // The drag loop handles the mouse itself, so the button-up that ended it may not arrive at
    // WMLButtonUp; the cursor is restored here for that case.
    RestoreCursor("MouseMove");
    TriggerSourceDropEvent(Cldragdrop::DragResultOf(hr, effect, allowed));
}

void TClDragDrop::TriggerSourceDropEvent(TDragResult DragResult) {
    FParts.Fire(FParts.Events().OnSourceDrop, "OnSourceDrop", this, DragResult);
}

void TClDragDrop::TriggerOleStartDragEvent(void*& DragData, int32_t& DragDataType, int32_t& DragDataSize) {
    FParts.Fire(FParts.Events().OnOleStartDrag, "OnOleStartDrag", this, DragData, DragDataType, DragDataSize);
}

// ContinueDrop arrives as true from QueryContinueDrag, so a handler writes to it just to stop the
// drag.
void TClDragDrop::TriggerSourceDragEvent(TDragType DragType, TShiftState Shift, bool& ContinueDrop) {
    FParts.Fire(FParts.Events().OnOleSourceDrag, "OnOleSourceDrag", this, DragType, Shift, ContinueDrop);
}

void TClDragDrop::TriggerPaintEvent() {
    // The program's drawing belongs to the paint: it is called as it stands.
    if (FParts.Events().OnPaint) FParts.Events().OnPaint.Get()(this);
}

void TClDragDrop::TriggerTargetDragEvent(TDragState State, TOleDragObject* Source, TShiftState Shift, int X,
                                         int Y, TDragType& DragType) {
    FParts.Fire(FParts.Events().OnTargetDrag, "OnTargetDrag", this, State, Source, Shift, X, Y, DragType);
}

void TClDragDrop::TriggerTargetDropEvent(TOleDragObject* Source, TShiftState Shift, int X, int Y,
                                         TDragType& DragType) {
    FParts.Fire(FParts.Events().OnTargetDrop, "OnTargetDrop", this, Source, Shift, X, Y, DragType);
}

// --- IClDropSource ---

IClDropSource::IClDropSource(TClDragDrop* Owner) : FOwner(Owner) {
    // OLE counts initialisations per thread; the destructor undoes this one, so the source must be
    // released on the thread that made it.
    Windows::OleInitialize();
    if (FOwner->HandleAllocated()) {
        FCaptured = FOwner->GetHandle();
        Windows::SetCapture(FCaptured);
    }
}

IClDropSource::~IClDropSource() {
    // Releases the mouse only if the capture is still with this window. After Detach the field is
    // null, so a vanished window is not compared at all.
    if (FCaptured != nullptr && Windows::GetCapture() == FCaptured) Windows::ReleaseCapture();
    Windows::OleUninitialize();
}

HRESULT IClDropSource::QueryContinueDrag(bool EscapePressed, DWORD KeyState) {
    if (EscapePressed || FOwner == nullptr) return DRAGDROP_S_CANCEL;
    // Reports the first permitted type in the order copy, move, link, not the effect under the
    // mouse. With move and link permitted, the event gets dtMove. With none permitted, type stays
    // dtNone and the drag is cancelled without an event.
    TDragType type = dtNone;
    for (TDragType t : {dtCopy, dtMove, dtLink})
        if (FOwner->GetDragTypes().Contains(t)) {
            type = t;
            break;
        }
    bool go = type != dtNone;
    if (go) FOwner->TriggerSourceDragEvent(type, Cldragdrop::KeysToShiftState(KeyState), go);
    // FOwner is tested again because the handler just called may have freed the control, which
    // detaches this source.
    if (!go || FOwner == nullptr) return DRAGDROP_S_CANCEL;
    // As long as the left button is down the drag goes on; letting it go means drop.
    return (KeyState & MK_OLE_LBUTTON) != 0 ? S_OK : DRAGDROP_S_DROP;
}

HRESULT IClDropSource::GiveFeedback(DWORD) {
    // Leaves the cursor during the drag to OLE's standard shapes for copy, move, link and no drop.
    return DRAGDROP_S_USEDEFAULTCURSORS;
}

namespace {

// The checks of a request for the source's one format: format, aspect and media.
HRESULT CheckRequest(const FORMATETC& Format, int32_t ContentType) {
    if (Format.cfFormat == ContentType && Format.dwAspect == DVASPECT_CONTENT &&
        (Format.tymed & (TYMED_HGLOBAL | TYMED_ISTREAM)) != 0)
        return S_OK;
    // The medium is judged first, then the aspect. A request that passes both can have failed only
    // on the format, hence DV_E_FORMATETC.
    if ((Format.tymed & (TYMED_HGLOBAL | TYMED_ISTREAM)) == 0) return DV_E_TYMED;
    return Format.dwAspect == DVASPECT_CONTENT ? DV_E_FORMATETC : DV_E_DVASPECT;
}

} // namespace

HRESULT IClDropSource::QueryGetData(const FORMATETC& Format) {
    if (FOwner == nullptr) return E_UNEXPECTED;
    return CheckRequest(Format, FOwner->GetContentType());
}

HRESULT IClDropSource::GetData(const FORMATETC& Format, STGMEDIUM& Medium) {
    // Cleared before any check, so a refused request leaves the caller an empty medium with
    // nothing to release.
    Medium = STGMEDIUM{};
    if (FOwner == nullptr) return E_UNEXPECTED;
    const HRESULT check = CheckRequest(Format, FOwner->GetContentType());
    // A failed request that does not name global memory is answered with DV_E_TYMED whatever the
    // cause, even a stream request for another format.
    if (FAILED(check)) return (Format.tymed & TYMED_HGLOBAL) == 0 ? DV_E_TYMED : check;
    if ((Format.tymed & TYMED_HGLOBAL) != 0) {
        Medium.hGlobal = Windows::GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE | GMEM_ZEROINIT,
                                              static_cast<size_t>(FOwner->GetContentLength()));
        if (Medium.hGlobal == nullptr) return E_OUTOFMEMORY;
        Medium.tymed = TYMED_HGLOBAL;
    } else {
        Medium.pstm = new TStreamAdapter(new TMemoryStream, true);
        Medium.tymed = TYMED_ISTREAM;
        Medium.pUnkForRelease = Medium.pstm;
    }
    // A request that names both media gets global memory: the block is filled as one.
    const HRESULT hr = Fill(Medium.tymed, Medium);
    // The caller gets no medium to free after a failure, so what was allocated above is released
    // here.
    if (FAILED(hr)) Windows::ReleaseStgMedium(Medium);
    return hr;
}

HRESULT IClDropSource::GetDataHere(const FORMATETC& Format, STGMEDIUM& Medium) {
    if (FOwner == nullptr) return E_UNEXPECTED;
    const HRESULT check = CheckRequest(Format, FOwner->GetContentType());
    if (FAILED(check)) return check;
    // The caller supplies the medium here, and it must be of exactly the requested kind. A request
    // naming both media cannot be met: it fails here or at the end of Fill, which writes one kind
    // at a time.
    if (Medium.tymed != Format.tymed) return DV_E_TYMED;
    return Fill(Format.tymed, Medium);
}

HRESULT IClDropSource::Fill(DWORD Medium, STGMEDIUM& Target) {
    const auto n = static_cast<size_t>(std::max(FOwner->GetContentLength(), 0));
    const void* data = FOwner->GetContentData();
    if (Medium == TYMED_HGLOBAL) {
        if (Target.hGlobal == nullptr) return E_OUTOFMEMORY;
        Target.pUnkForRelease = nullptr;
        // Empty content succeeds before the lock, since locking a zero-sized block can give null
        // and would be reported as lack of memory.
        if (data == nullptr || n == 0) return S_OK;
        void* p = Windows::GlobalLock(Target.hGlobal);
        if (p == nullptr) return E_OUTOFMEMORY;
        // Bounded by both sizes: GetDataHere brings a block of the caller's own size, and
        // GlobalAlloc may round a block up beyond the content.
        std::memcpy(p, data, std::min(n, Windows::GlobalSize(Target.hGlobal)));
        Windows::GlobalUnlock(Target.hGlobal);
        return S_OK;
    }
    if (Medium == TYMED_ISTREAM && Target.pstm != nullptr) {
        if (data == nullptr || n == 0) return S_OK;
        ULONG written = 0;
        return Target.pstm->Write(data, static_cast<ULONG>(n), &written);
    }
    return DV_E_TYMED;
}

HRESULT IClDropSource::EnumFormatEtc(DWORD Direction, IEnumFORMATETC*& Enum) {
    Enum = nullptr;
    if (Direction == DATADIR_SET) return E_NOTIMPL;
    if (Direction != DATADIR_GET) return E_INVALIDARG;
    if (FOwner == nullptr) return E_UNEXPECTED;
    FORMATETC f;
    f.cfFormat = static_cast<uint16_t>(FOwner->GetContentType());
    f.dwAspect = DVASPECT_CONTENT;
    // The index -1 stands for the whole content, as the content aspect requires.
    f.lindex = -1;
    f.tymed = TYMED_HGLOBAL;
    Enum = new TEnumFormatEtc({f});
    return S_OK;
}

// --- IClDropTarget ---

IClDropTarget::IClDropTarget(TClDragDrop* Owner)
    : FOwner(Owner), FNames(std::make_unique<TStringList>()),
      FSession(
          FNames.get(),
          // The session belongs to this object, which outlives the control's handlers (each call holds it).
          [this](TDragState State, TOleDragObject* Obj, TShiftState Shift, TPoint P, TDragType& Type) {
              if (FOwner != nullptr) FOwner->TriggerTargetDragEvent(State, Obj, Shift, P.X, P.Y, Type);
              return true;
          },
          [this](TOleDragObject* Obj, TShiftState Shift, TPoint P, TDragType& Type) {
              if (FOwner != nullptr) FOwner->TriggerTargetDropEvent(Obj, Shift, P.X, P.Y, Type);
              return true;
          }) {
    // RegisterDragDrop needs OLE initialised on the thread, and SetIsDropTarget creates this
    // object before it registers it. FNames is declared ahead of FSession, which takes its pointer
    // while being built.
    Windows::OleInitialize();
}

IClDropTarget::~IClDropTarget() {
    Windows::OleUninitialize();
}

// Each call holds this object: a handler that frees the control revokes the window and drops the other
// references.
HRESULT IClDropTarget::DragEnter(IDataObject* Data, DWORD KeyState, TPoint Point, DWORD& Effect) {
    const TComPtr<IClDropTarget> hold(this);
    FSession.Enter(Data, KeyState, Point, Effect);
    return S_OK;
}

HRESULT IClDropTarget::DragOver(DWORD KeyState, TPoint Point, DWORD& Effect) {
    const TComPtr<IClDropTarget> hold(this);
    FSession.Over(KeyState, Point, Effect);
    return S_OK;
}

HRESULT IClDropTarget::DragLeave() {
    const TComPtr<IClDropTarget> hold(this);
    FSession.Leave();
    return S_OK;
}

// The data object passed here is not used: the session works with the drag object it got in
// DragEnter, so a drop relies on an enter before it.
HRESULT IClDropTarget::Drop(IDataObject*, DWORD KeyState, TPoint Point, DWORD& Effect) {
    const TComPtr<IClDropTarget> hold(this);
    FSession.Drop(KeyState, Point, Effect);
    return S_OK;
}
