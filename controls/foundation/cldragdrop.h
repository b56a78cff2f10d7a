// Drag and drop with other programs (OLE drag and drop) in the control library's terms.
//
// TClDropTarget makes any windowed control a drop target and reports drags through OnTargetDrag and
// OnTargetDrop with the shift state, the point in the control's client coordinates and a TDragType
// that the handler sets to the effect it would take:
//
//     auto* drop = new TClDropTarget(Form);
//     drop->SetTarget(Memo);
//     drop->SetOnTargetDrop([](TObject*, TOleDragObject* Source, TShiftState, int, int, TDragType& Type) {
//         if (Source->GetDragContent() == edcText) { Use(Source->GetWideString()); Type = dtCopy; }
//     });
//
// The registration follows the target's window: revoked when it is destroyed, made again when it is
// created. TClDragDrop is a small control that is a drag source of one block of data in one clipboard
// format (supplied by OnOleStartDrag when the drag starts) and, with IsDropTarget, a drop target whose
// events get screen coordinates. TOleDragObject wraps the dropped data for the handlers.
//
// Window thread only.
#pragma once

#include "controls/foundation/clhook.h"
#include "controls/foundation/clxpthemedcontrol.h"
#include "platform/gui/controlparts.h"
#include "platform/gui/graphics.h"
#include "platform/gui/ole2.h"
#include "platform/rtl/classes.h"

#include <functional>
#include <memory>

enum TDragType : uint8_t { dtCopy, dtMove, dtLink, dtNone };
using TDragTypes = Set<TDragType>;
enum TDragResult : uint8_t { drDropCopy, drDropMove, drDropLink, drCancel, drOutMemory, drUnknown };
enum TDragContent : uint8_t { edcText, edcBitmap, edcMetafile, edcFileList, edcOther };

const TTypeInfo* TypeInfo(const TDragType*);

class TOleDragObject;

using TTargetDragEvent = std::function<void(TObject* Sender, TDragState State, TOleDragObject* Source,
                                            TShiftState Shift, int X, int Y, TDragType& DragType)>;
using TTargetDropEvent = std::function<void(TObject* Sender, TOleDragObject* Source, TShiftState Shift, int X,
                                            int Y, TDragType& DragType)>;
// DragData: a block from std::malloc that the control takes over (null: no drag); DragDataType: its
// clipboard format; DragDataSize: its size in bytes.
using TOleStartDragEvent =
    std::function<void(TObject* Sender, void*& DragData, int32_t& DragDataType, int32_t& DragDataSize)>;
using TSourceDragEvent =
    std::function<void(TObject* Sender, TDragType DragType, TShiftState Shift, bool& ContinueDrop)>;
using TSourceDropEvent = std::function<void(TObject* Sender, TDragResult DragResult)>;

// The dropped data object of a drag, for the drop target's handlers.
class TOleDragObject : public TDragObject {
public:
    TOleDragObject(IDataObject* DataObject, DWORD KeyState);
    ~TOleDragObject() override;
    AnsiString ClassName() const override { return "TOleDragObject"; }

    IDataObject* DataObject() const { return FDataObject.Get(); }
    // The OLE key state when the drag entered.
    DWORD GetKeyState() const { return FKeyState; }
    // Whether the data offers the clipboard format.
    bool HasDataFormat(int32_t Format) const;
    // Metafile before bitmap before file list before text: edcOther when none of them is offered.
    TDragContent GetDragContent() const;
    // The text (format 1) up to its NUL, read within the block; empty when none is offered or readable.
    AnsiString GetString();
    // The text as Unicode: the Unicode text (format 13) when it is offered, else GetString widened.
    WideString GetWideString();
    // The dropped files (format 15) by the names the file system takes (UTF-8); null when none are
    // offered. The list belongs to the object.
    // Raises Exception "IDataObject.GetData failed" when the data refuses to give them.
    TStringList* GetFileList();
    // The bitmap (format 2) as a new bitmap that the caller owns; null when there is none.
    TBitmap* GetBitmap();
    // A copy of the whole block of a format (from std::malloc; the caller frees it) and its size; null
    // when the format is not offered or not given.
    void* GetFormatData(int32_t Format, size_t* Size = nullptr);

private:
    // The format's block in global memory; null when the data does not give it.
    bool Request(int32_t Format, STGMEDIUM& Medium) const;
    TComPtr<IDataObject> FDataObject;
    DWORD FKeyState;
    AnsiString FString;
    std::unique_ptr<TStringList> FFileList;
};

namespace Cldragdrop {

// The shift state of an OLE key state (buttons and modifier keys).
TShiftState KeysToShiftState(DWORD KeyState);
// The drop effect of a drag type (dtNone: none).
DWORD DropEffectOf(TDragType Type);
// The outcome of a drag run with the allowed effects: what DoDragDrop answered and the effect taken.
TDragResult DragResultOf(HRESULT Result, DWORD Effect, DWORD Allowed);

// A drag over one drop target: the drag object and the names of the formats it offers, and the calls
// of the target's events. A call answers false when its handler freed the session's owner, and the
// session with it: the session touches nothing of itself then.
class TDropSession {
public:
    using TDragCall = std::function<bool(TDragState, TOleDragObject*, TShiftState, TPoint, TDragType&)>;
    using TDropCall = std::function<bool(TOleDragObject*, TShiftState, TPoint, TDragType&)>;
    TDropSession(TStringList* Names, TDragCall OnDrag, TDropCall OnDrop)
        : FNames(Names), FOnDrag(std::move(OnDrag)), FOnDrop(std::move(OnDrop)) {}
    void Enter(IDataObject* Data, DWORD KeyState, TPoint Point, DWORD& Effect);
    void Over(DWORD KeyState, TPoint Point, DWORD& Effect);
    void Leave();
    void Drop(DWORD KeyState, TPoint Point, DWORD& Effect);
    TOleDragObject* DragObject() const { return FObject.get(); }

private:
    void End();
    TStringList* FNames;
    TDragCall FOnDrag;
    TDropCall FOnDrop;
    std::unique_ptr<TOleDragObject> FObject;
};

// Registers a window as drop target, raising the texts of the registration's failures.
void Register(HWND Wnd, IDropTarget* Target);

} // namespace Cldragdrop

// A drop target for any windowed control.
class TClDropTarget : public TComponent, public IDropTarget {
    KELVOR_PUBLISHED(TClDropTarget)
public:
    explicit TClDropTarget(TComponent* AOwner);
    ~TClDropTarget() override;
    AnsiString ClassName() const override { return "TClDropTarget"; }

    TWinControl* GetTarget() const { return FTarget; }
    void SetTarget(TWinControl* Value);
    const TTargetDragEvent& GetOnTargetDrag() const { return FOnTargetDrag; }
    void SetOnTargetDrag(TTargetDragEvent Value) { FOnTargetDrag = std::move(Value); }
    const TTargetDropEvent& GetOnTargetDrop() const { return FOnTargetDrop; }
    void SetOnTargetDrop(TTargetDropEvent Value) { FOnTargetDrop = std::move(Value); }
    // Whether the drag now over the target offers the format (by its name).
    bool HasDataFormat(int32_t Format) const;

    // The component keeps a reference of its own: the window system's references never free it. A
    // handler may free it (its destructor revokes the registration): the drag then goes on over nothing.
    ULONG AddRef() override { return ++FRefCount; }
    ULONG Release() override { return --FRefCount; }
    HRESULT DragEnter(IDataObject* Data, DWORD KeyState, TPoint Point, DWORD& Effect) override;
    HRESULT DragOver(DWORD KeyState, TPoint Point, DWORD& Effect) override;
    HRESULT DragLeave() override;
    HRESULT Drop(IDataObject* Data, DWORD KeyState, TPoint Point, DWORD& Effect) override;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    void BeforeMessage(TObject* Sender, TMessage& Msg, bool& Handled);
    void AfterMessage(TObject* Sender, TMessage& Msg, bool& Handled);
    TPoint ToClient(TPoint Screen);
    TWinControl* FTarget = nullptr;
    TTargetDragEvent FOnTargetDrag;
    TTargetDropEvent FOnTargetDrop;
    std::unique_ptr<TStringList> FNames;
    std::unique_ptr<Cldragdrop::TDropSession> FSession;
    TClHook* FHook;
    ULONG FRefCount = 1;
    // Goes with the component: a call that outlives a handler sees whether the component is still there.
    std::shared_ptr<const bool> FAlive = std::make_shared<const bool>(true);
};

class IClDropSource;
class IClDropTarget;

// What the published properties of a TClDragDrop choose.
struct TClDragDropOptions {
    TDragTypes DragTypes{dtCopy, dtLink};
    bool AutoSize = false;
    bool IsDropSource = false;
    bool IsDropTarget = false;
    bool operator==(const TClDragDropOptions&) const = default;
};

// The data of a drag: its clipboard format, its size and the block (std::malloc).
struct TClDragDropContent {
    int32_t Type = 0;
    int32_t Length = 0;
    void* Data = nullptr;
    bool operator==(const TClDragDropContent&) const = default;
};

// The data, the drop target the control registers (while IsDropTarget), the source of the drag running
// now (null without one: it forgets the control when the control goes) and the cursor the control put
// up while the button is down on it, with the one it replaced.
struct TClDragDropState {
    TClDragDropContent Content;
    IClDropTarget* DropTarget = nullptr;
    IClDropSource* DragSource = nullptr;
    bool CursorChanged = false;
    TCursor SavedCursor = 0;
    bool operator==(const TClDragDropState&) const = default;
};

// What the layout step found: whether the picture has something to draw.
struct TClDragDropLayout {
    bool ShowsPicture = false;
    bool operator==(const TClDragDropLayout&) const = default;
};

// The control's events.
struct TClDragDropEvents {
    TEventSlot<TOleStartDragEvent> OnOleStartDrag;
    TEventSlot<TSourceDragEvent> OnOleSourceDrag;
    TEventSlot<TSourceDropEvent> OnSourceDrop;
    TEventSlot<TNotifyEvent> OnPaint;
    TEventSlot<TTargetDragEvent> OnTargetDrag;
    TEventSlot<TTargetDropEvent> OnTargetDrop;
    bool operator==(const TClDragDropEvents&) const = default;
};

using TClDragDropParts =
    TControlParts<TClDragDropOptions, TClDragDropState, TClDragDropLayout, TClDragDropEvents>;

// A drag source of one block of data, and a drop target. Its fields are its parts (TClDragDropParts):
// setters change them through the parts and only invalidate; the control draws in its paint alone.
class TClDragDrop : public TClXPThemedControl {
    KELVOR_MESSAGES(TClDragDrop, TClXPThemedControl)
    KELVOR_PUBLISHED(TClDragDrop)
public:
    explicit TClDragDrop(TComponent* AOwner);
    ~TClDragDrop() override;
    AnsiString ClassName() const override { return "TClDragDrop"; }

    TDragTypes GetDragTypes() const { return FParts.Options().DragTypes; }
    void SetDragTypes(TDragTypes Value);
    TPicture* GetPicture() const { return FPicture.get(); }
    void SetPicture(TPicture* Value);
    bool GetAutoSize() const { return FParts.Options().AutoSize; }
    void SetAutoSize(bool Value);
    bool GetIsDropSource() const { return FParts.Options().IsDropSource; }
    void SetIsDropSource(bool Value);
    bool GetIsDropTarget() const { return FParts.Options().IsDropTarget; }
    void SetIsDropTarget(bool Value);

    // The data of the drag: its clipboard format, its size and the block (std::malloc).
    int32_t GetContentType() const { return FParts.State().Content.Type; }
    void SetContentType(int32_t Value);
    int32_t GetContentLength() const { return FParts.State().Content.Length; }
    void SetContentLength(int32_t Value);
    void* GetContentData() const { return FParts.State().Content.Data; }

    const TOleStartDragEvent& GetOnOleStartDrag() const { return FParts.Events().OnOleStartDrag.Get(); }
    void SetOnOleStartDrag(TOleStartDragEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnOleStartDrag), std::move(Value), "SetOnOleStartDrag");
    }
    const TSourceDragEvent& GetOnOleSourceDrag() const { return FParts.Events().OnOleSourceDrag.Get(); }
    void SetOnOleSourceDrag(TSourceDragEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnOleSourceDrag), std::move(Value), "SetOnOleSourceDrag");
    }
    const TSourceDropEvent& GetOnSourceDrop() const { return FParts.Events().OnSourceDrop.Get(); }
    void SetOnSourceDrop(TSourceDropEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnSourceDrop), std::move(Value), "SetOnSourceDrop");
    }
    const TNotifyEvent& GetOnPaint() const { return FParts.Events().OnPaint.Get(); }
    void SetOnPaint(TNotifyEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnPaint), std::move(Value), "SetOnPaint");
    }
    const TTargetDragEvent& GetOnTargetDrag() const { return FParts.Events().OnTargetDrag.Get(); }
    void SetOnTargetDrag(TTargetDragEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnTargetDrag), std::move(Value), "SetOnTargetDrag");
    }
    const TTargetDropEvent& GetOnTargetDrop() const { return FParts.Events().OnTargetDrop.Get(); }
    void SetOnTargetDrop(TTargetDropEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnTargetDrop), std::move(Value), "SetOnTargetDrop");
    }

    const TClDragDropParts& GetParts() const { return FParts; }

    // The data object and drop source of a drag of the current data (for the drag and its tests).
    TComPtr<IClDropSource> MakeDropSource();

    virtual void TriggerSourceDropEvent(TDragResult DragResult);
    virtual void TriggerOleStartDragEvent(void*& DragData, int32_t& DragDataType, int32_t& DragDataSize);
    virtual void TriggerSourceDragEvent(TDragType DragType, TShiftState Shift, bool& ContinueDrop);
    virtual void OnPictureChange(TObject* Sender);
    virtual void TriggerPaintEvent();
    virtual void TriggerTargetDragEvent(TDragState State, TOleDragObject* Source, TShiftState Shift, int X,
                                        int Y, TDragType& DragType);
    virtual void TriggerTargetDropEvent(TOleDragObject* Source, TShiftState Shift, int X, int Y,
                                        TDragType& DragType);

protected:
    WideString GetThemedClassName() override { return u"EDIT"; }
    // The layout step, before every paint.
    void LayOutUpdateArea(const TRect& Area) override;
    void Paint() override;
    void WMCreate(TMessage& Message);
    void WMDestroy(TMessage& Message);
    void WMMouseMove(TMessage& Message);
    void WMLButtonDown(TMessage& Message);
    void WMLButtonUp(TMessage& Message);
    void CMMouseLeave(TMessage& Message);

private:
    void EnsureLayout();
    void FreeContent();
    void RestoreCursor(const char* What);
    void FitPicture();
    // The picture is an object of its own (the published Picture): its changes reach the control
    // through its OnChange, which marks them.
    std::unique_ptr<TPicture> FPicture;
    TClDragDropParts FParts{this};
};

// The data object and drop source of one drag of a TClDragDrop: one format, ContentType, in global
// memory or a stream. It sets no data, has no canonical format and does no advising (the interface's
// own answers). Once its control has gone it cancels the drag and gives no data (E_UNEXPECTED).
class IClDropSource : public TInterfacedObject<IDataObject, IDropSource> {
public:
    explicit IClDropSource(TClDragDrop* Owner);
    // The control is going: the source no longer reaches it (nor its window).
    void Detach() {
        FOwner = nullptr;
        FCaptured = nullptr;
    }
    TClDragDrop* GetOwner() const { return FOwner; }
    HRESULT QueryContinueDrag(bool EscapePressed, DWORD KeyState) override;
    HRESULT GiveFeedback(DWORD Effect) override;
    HRESULT GetData(const FORMATETC& Format, STGMEDIUM& Medium) override;
    HRESULT GetDataHere(const FORMATETC& Format, STGMEDIUM& Medium) override;
    HRESULT QueryGetData(const FORMATETC& Format) override;
    HRESULT EnumFormatEtc(DWORD Direction, IEnumFORMATETC*& Enum) override;

protected:
    ~IClDropSource() override;

private:
    HRESULT Fill(DWORD Medium, STGMEDIUM& Target);
    TClDragDrop* FOwner;
    HWND FCaptured = nullptr;
};

// The drop target of a TClDragDrop.
class IClDropTarget : public TInterfacedObject<IDropTarget> {
public:
    explicit IClDropTarget(TClDragDrop* Owner);
    HRESULT DragEnter(IDataObject* Data, DWORD KeyState, TPoint Point, DWORD& Effect) override;
    HRESULT DragOver(DWORD KeyState, TPoint Point, DWORD& Effect) override;
    HRESULT DragLeave() override;
    HRESULT Drop(IDataObject* Data, DWORD KeyState, TPoint Point, DWORD& Effect) override;
    // The control is going: no more events reach it.
    void Detach() { FOwner = nullptr; }
    // The names of the formats the drag now over the control offers.
    TStringList* GetFormatNames() const { return FNames.get(); }

protected:
    ~IClDropTarget() override;

private:
    TClDragDrop* FOwner;
    std::unique_ptr<TStringList> FNames;
    Cldragdrop::TDropSession FSession;
};
