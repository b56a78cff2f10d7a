// Kelvor GUI layer: the framework's Controls unit: TControl, TWinControl, TGraphicControl,
// TCustomControl and TControlCanvas, the per-class message handler tables, and the unit's helpers
// (capture control, shift states, FindControl).
//
// Messages reach a control through its WindowProc (replaceable, so hooks can subclass it and chain to
// the previous one), whose default is WndProc; WndProc does the framework's routing and calls Dispatch,
// which looks the message number up in the handler tables of the control's class and its bases, most
// derived first; a message without a handler goes to DefaultHandler, which for a windowed control is
// the window's default procedure.
//
// A handler table is declared with KELVOR_MESSAGES(Class, Base) at the top of the class body and
// defined in the class's source file:
//
//     const TMessageTable& TMyControl::ClassMessages() {
//         static const TMessageTable t(&TCustomControl::ClassMessages(),
//                                      {KELVOR_ON(WM_SIZE, TMyControl::WMSize)});
//         return t;
//     }
//
// A handler takes TMessage& or one of the message records of winmsgs.h, and calls InheritedMessage
// (Message.Message for a record) to pass the message on to the base classes' handling.
//
// A paint only draws (paintcheck.h): a control keeps its options, state, layout and events in its
// parts (controlparts.h), which mark every change and event with the paint check, so that a paint that
// makes one is reported; it lays out in LayOutUpdateArea, which the platform runs before every paint.
#pragma once

#include "platform/gui/graphics.h"
#include "platform/gui/paintcheck.h"
#include "platform/gui/winuser.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/events.h"
#include "platform/rtl/typinfo.h"

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <memory>
#include <type_traits>
#include <vector>

class TControl;
class TWinControl;
class TCustomForm;
class TPopupMenu;
class TDragObject;
class TDragImageList;
class TBasicAction;
class TBasicActionLink;

// Actions (platform/gui/actnlist.h). Which assignment of a handler an event holds: the framework
// compares handlers (a control's OnClick with its action's OnExecute) by their code, which std::function
// cannot, so every assignment of an action's OnExecute gets a number of its own (never 0) and a client
// that copies the handler copies the number; 0 is a handler of the client's own.
using THandlerId = uint64_t;
// Makes an action link of one class for a client (the framework's class reference of a link class).
using TActionLinkClass = TBasicActionLink* (*)(TObject* Client);

// ---------------------------------------------------------------------------------------------------
// Message handler tables.

struct TMessageEntry {
    UINT Msg = 0;
    void (*Handler)(TObject* Self, TMessage& Message) = nullptr;
};

template <typename T> struct TMessageHandlerTraits;
template <typename C, typename P> struct TMessageHandlerTraits<void (C::*)(P&)> {
    using Class = C;
    using Param = P;
};

class TMessageTable {
public:
    TMessageTable(const TMessageTable* Base, std::initializer_list<TMessageEntry> Entries)
        : FBase(Base), FEntries(Entries) {
        std::sort(FEntries.begin(), FEntries.end(),
                  [](const TMessageEntry& a, const TMessageEntry& b) { return a.Msg < b.Msg; });
    }
    const TMessageTable* Base() const { return FBase; }
    // The handler of this class (not its bases) for Msg, or null.
    const TMessageEntry* Find(UINT Msg) const {
        auto it = std::lower_bound(FEntries.begin(), FEntries.end(), Msg,
                                   [](const TMessageEntry& e, UINT m) { return e.Msg < m; });
        return it != FEntries.end() && it->Msg == Msg ? &*it : nullptr;
    }

    template <auto Handler> static void Thunk(TObject* Self, TMessage& Message) {
        using Traits = TMessageHandlerTraits<decltype(Handler)>;
        auto* object = static_cast<typename Traits::Class*>(Self);
        if constexpr (std::is_same_v<typename Traits::Param, TMessage>) {
            (object->*Handler)(Message);
        } else {
            typename Traits::Param view(Message);
            (object->*Handler)(view);
        }
    }
    template <auto Handler> static TMessageEntry On(UINT Msg) { return TMessageEntry{Msg, &Thunk<Handler>}; }

private:
    const TMessageTable* FBase;
    std::vector<TMessageEntry> FEntries;
};

#define KELVOR_ON(Msg, Member) TMessageTable::On<&Member>(Msg)

// Declares a class's handler table; leaves the access at private.
#define KELVOR_MESSAGES(Class, BaseClass)                                                                    \
public:                                                                                                      \
    static const TMessageTable& ClassMessages();                                                             \
    const TMessageTable* GetMessageTable() const override {                                                  \
        return &Class::ClassMessages();                                                                      \
    }                                                                                                        \
                                                                                                             \
protected:                                                                                                   \
    void InheritedMessage(TMessage& Message) {                                                               \
        DispatchFrom(&BaseClass::ClassMessages(), Message);                                                  \
    }                                                                                                        \
                                                                                                             \
private:

// ---------------------------------------------------------------------------------------------------
// Types of the unit.

enum TAlign : uint8_t { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
using TAlignSet = Set<TAlign>;
enum TAnchorKind : uint8_t { akLeft, akTop, akRight, akBottom };
using TAnchors = Set<TAnchorKind>;
enum TMouseButton : uint8_t { mbLeft, mbRight, mbMiddle };
enum TShiftStateItem : uint8_t { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
using TShiftState = Set<TShiftStateItem>;
enum TDragMode : uint8_t { dmManual, dmAutomatic };
enum TControlStyleItem : uint8_t {
    csAcceptsControls,
    csCaptureMouse,
    csDesignInteractive,
    csClickEvents,
    csFramed,
    csSetCaption,
    csOpaque,
    csDoubleClicks,
    csFixedWidth,
    csFixedHeight,
    csNoDesignVisible,
    csReplicatable,
    csNoStdEvents,
    csDisplayDragImage,
    csReflector,
    csActionClient,
    csMenuEvents,
    csNeedsBorderPaint,
    csParentBackground
};
using TControlStyle = Set<TControlStyleItem>;
enum TControlStateItem : uint8_t {
    csLButtonDown,
    csClicked,
    csPalette,
    csReadingState,
    csAlignmentNeeded,
    csFocusing,
    csCreating,
    csPaintCopy,
    csCustomPaint,
    csDestroyingHandle,
    csDocking
};
using TControlState = Set<TControlStateItem>;
enum TFormBorderStyle : uint8_t { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
using TBorderStyle = TFormBorderStyle;
enum TBevelCut : uint8_t { bvNone, bvLowered, bvRaised, bvSpace };
enum TBevelEdge : uint8_t { beLeft, beTop, beRight, beBottom };
using TBevelEdges = Set<TBevelEdge>;
enum TBevelKind : uint8_t { bkNone, bkTile, bkSoft, bkFlat };
enum TBiDiMode : uint8_t { bdLeftToRight, bdRightToLeft, bdRightToLeftNoAlign, bdRightToLeftReadingOnly };

using TMouseEvent =
    std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TKeyEvent = std::function<void(TObject* Sender, uint16_t& Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(TObject* Sender, char& Key)>;
using TMouseWheelEvent =
    std::function<void(TObject* Sender, TShiftState Shift, int WheelDelta, TPoint MousePos, bool& Handled)>;
using TMouseWheelUpDownEvent =
    std::function<void(TObject* Sender, TShiftState Shift, TPoint MousePos, bool& Handled)>;
using TContextPopupEvent = std::function<void(TObject* Sender, TPoint MousePos, bool& Handled)>;

// The result of a modal form or message box; the mr values equal the message boxes' ID values.
using TModalResult = int32_t;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = 1;
constexpr TModalResult mrCancel = 2;
constexpr TModalResult mrAbort = 3;
constexpr TModalResult mrRetry = 4;
constexpr TModalResult mrIgnore = 5;
constexpr TModalResult mrYes = 6;
constexpr TModalResult mrNo = 7;
constexpr TModalResult mrAll = 8;
constexpr TModalResult mrNoToAll = 9;
constexpr TModalResult mrYesToAll = 10;

// Drag and drop inside the program (see TDragObject).
enum TDragState : uint8_t { dsDragEnter, dsDragLeave, dsDragMove };
enum TDragMessage : uint8_t { dmDragEnter, dmDragLeave, dmDragMove, dmDragDrop, dmDragCancel, dmFindTarget };
enum TDragKind : uint8_t { dkDrag, dkDock };
// Source: the dragged control (for the framework's own drag objects) or the drag object.
using TDragOverEvent =
    std::function<void(TObject* Sender, TObject* Source, int X, int Y, TDragState State, bool& Accept)>;
using TDragDropEvent = std::function<void(TObject* Sender, TObject* Source, int X, int Y)>;
// The handler may supply its own drag object (which stays its own: the layer does not free it).
using TStartDragEvent = std::function<void(TObject* Sender, TDragObject*& DragObject)>;
// Target is the control that took the drop, or null when the drag was cancelled or refused.
using TEndDragEvent = std::function<void(TObject* Sender, TObject* Target, int X, int Y)>;

// What CM_DRAG carries (its LParam points to one): the cursor in screen coordinates, the drag object
// and the target control.
struct TDragRec {
    TPoint Pos;
    TDragObject* Source = nullptr;
    TControl* Target = nullptr;
    bool Docking = false;
};

// CM_DRAG: the TDragMessage in the low byte of WParam, a TDragRec in LParam. dmFindTarget answers the
// control under Pos (as an LRESULT); dmDragEnter/Leave/Move answer 1 when the target accepts.
struct TCMDrag : TMessageView {
    using TMessageView::TMessageView;
    TDragMessage DragMessage() const { return static_cast<TDragMessage>(Message.WParam & 0xFF); }
    TDragRec* DragRec() const { return reinterpret_cast<TDragRec*>(Message.LParam); }
};

// Hints: what the application asks a control with CM_HINTSHOW before it shows its hint. The control may
// change any field; answering non-zero shows no hint. Positions are screen coordinates except
// CursorRect and CursorPos, which are the control's client coordinates.
class THintWindow;
using THintWindowClass = std::function<THintWindow*(TComponent* Owner)>;
struct THintInfo {
    TControl* HintControl = nullptr;
    THintWindowClass HintWindowClass;
    TPoint HintPos;
    int HintMaxWidth = 0;
    TColor HintColor = 0;
    TRect CursorRect;
    TPoint CursorPos;
    int ReshowTimeout = 0;
    int HideTimeout = 0;
    AnsiString HintStr;
    void* HintData = nullptr;
};
struct TCMHintShow : TMessageView {
    using TMessageView::TMessageView;
    THintInfo* HintInfo() const { return reinterpret_cast<THintInfo*>(Message.LParam); }
};
// CM_HINTSHOWPAUSE: WParam non-zero when a hint is showing already; LParam points to the pause (int) the
// control may change.
struct TCMHintShowPause : TMessageView {
    using TMessageView::TMessageView;
    bool WasActive() const { return Message.WParam != 0; }
    int* Pause() const { return reinterpret_cast<int*>(Message.LParam); }
};

// What CreateParams fills in for CreateWnd.
struct TCreateParams {
    AnsiString Caption;
    DWORD Style = 0;
    DWORD ExStyle = 0;
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;
    HWND WndParent = nullptr;
    void* Param = nullptr;
    WNDCLASS WindowClass;
    AnsiString WinClassName;
    // The class is registered with RegisterClassW: typed text reaches the control as UTF-16 units in
    // WM_CHAR (a character beyond the basic plane as its two surrogates) instead of ANSI bytes.
    bool Unicode = false;
};

// ---------------------------------------------------------------------------------------------------

// The smallest and largest size a control may take (0: no limit). SetBounds keeps to them, and a form
// answers them to WM_GETMINMAXINFO, so that the window manager keeps to them while the user sizes it.
class TSizeConstraints : public TPersistent {
public:
    explicit TSizeConstraints(TControl* Control) : FControl(Control) {}
    AnsiString ClassName() const override { return "TSizeConstraints"; }
    void Assign(TPersistent* Source) override;
    // Each limit's setter is marked under its own name (a paint that sets one is reported).
    int GetMaxHeight() const { return FMaxHeight; }
    void SetMaxHeight(int Value) { SetLimit(FMaxHeight, Value, "SetMaxHeight"); }
    int GetMaxWidth() const { return FMaxWidth; }
    void SetMaxWidth(int Value) { SetLimit(FMaxWidth, Value, "SetMaxWidth"); }
    int GetMinHeight() const { return FMinHeight; }
    void SetMinHeight(int Value) { SetLimit(FMinHeight, Value, "SetMinHeight"); }
    int GetMinWidth() const { return FMinWidth; }
    void SetMinWidth(int Value) { SetLimit(FMinWidth, Value, "SetMinWidth"); }
    // A size kept inside the limits.
    void Constrain(int& Width, int& Height) const;
    const TNotifyEvent& GetOnChange() const { return FOnChange; }
    void SetOnChange(TNotifyEvent Value);

private:
    void SetLimit(int& Field, int Value, const char* What);
    void Changed();
    TControl* FControl;
    int FMaxHeight = 0;
    int FMaxWidth = 0;
    int FMinHeight = 0;
    int FMinWidth = 0;
    TNotifyEvent FOnChange;
};

class TControl : public TComponent {
    KELVOR_PUBLISHED(TControl)
    friend class TSizeConstraints;

public:
    static const TMessageTable& ClassMessages();
    virtual const TMessageTable* GetMessageTable() const { return &ClassMessages(); }

    explicit TControl(TComponent* AOwner);
    ~TControl() override;
    AnsiString ClassName() const override { return "TControl"; }

    // --- Messages ---
    // Sends a message straight to the control's WindowProc and returns its Result.
    // Sends the message to the control's window method. WM_SETTEXT and WM_SETFONT, which change what the
    // control shows, are marked with the paint check under their own names.
    LRESULT Perform(UINT Msg, WPARAM WParam, LPARAM LParam);
    // The control's window method; replace it to subclass the control (keep the old one to chain).
    const TWndMethod& GetWindowProc() const { return FWindowProc; }
    void SetWindowProc(TWndMethod Value);
    // The framework's message routing; WindowProc's default.
    virtual void WndProc(TMessage& Message);
    // Looks the message up in the handler tables; unhandled messages go to DefaultHandler.
    virtual void Dispatch(TMessage& Message);
    virtual void DefaultHandler(TMessage& Message);

    // --- Position and size (in the parent's client coordinates) ---
    TWinControl* GetParent() const { return FParent; }
    virtual void SetParent(TWinControl* AParent);
    int GetLeft() const { return FLeft; }
    int GetTop() const { return FTop; }
    int GetWidth() const { return FWidth; }
    int GetHeight() const { return FHeight; }
    // Each marked under its own name when it moves or sizes the control; SetBounds does the work.
    void SetLeft(int Value) { SetBoundsAs(Value, FTop, FWidth, FHeight, "SetLeft"); }
    void SetTop(int Value) { SetBoundsAs(FLeft, Value, FWidth, FHeight, "SetTop"); }
    void SetWidth(int Value) { SetBoundsAs(FLeft, FTop, Value, FHeight, "SetWidth"); }
    void SetHeight(int Value) { SetBoundsAs(FLeft, FTop, FWidth, Value, "SetHeight"); }
    virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
    TRect GetBoundsRect() const { return Types::Bounds(FLeft, FTop, FWidth, FHeight); }
    void SetBoundsRect(const TRect& R) { SetBoundsAs(R.Left, R.Top, R.Width(), R.Height(), "SetBoundsRect"); }
    virtual TRect GetClientRect();
    int GetClientWidth() { return GetClientRect().Right; }
    int GetClientHeight() { return GetClientRect().Bottom; }
    void SetClientWidth(int Value);
    void SetClientHeight(int Value);
    virtual TPoint GetClientOrigin();
    TPoint ClientToScreen(const TPoint& Point);
    TPoint ScreenToClient(const TPoint& Point);
    TAlign GetAlign() const { return FAlign; }
    void SetAlign(TAlign Value);
    TSizeConstraints* GetConstraints() const { return FConstraints.get(); }
    void SetConstraints(TSizeConstraints* Value);
    TAnchors GetAnchors() const { return FAnchors; }
    void SetAnchors(TAnchors Value);

    // --- Appearance and behaviour ---
    bool GetVisible() const { return FVisible; }
    void SetVisible(bool Value);
    void Show();
    void Hide();
    virtual bool GetEnabled() const { return FEnabled; }
    virtual void SetEnabled(bool Value);
    TColor GetColor() const { return FColor; }
    void SetColor(TColor Value);
    bool GetParentColor() const { return FParentColor; }
    void SetParentColor(bool Value);
    TFont* GetFont() const { return FFont.get(); }
    void SetFont(TFont* Value);
    bool GetParentFont() const { return FParentFont; }
    void SetParentFont(bool Value);
    TCursor GetCursor() const { return FCursor; }
    void SetCursor(TCursor Value);
    const AnsiString& GetHint() const { return FHint; }
    void SetHint(const AnsiString& Value);
    bool GetShowHint() const { return FShowHint; }
    void SetShowHint(bool Value);
    bool GetParentShowHint() const { return FParentShowHint; }
    void SetParentShowHint(bool Value);
    TPopupMenu* GetPopupMenu() const { return FPopupMenu; }
    // The control forgets the menu when the menu is destroyed.
    void SetPopupMenu(TPopupMenu* Value);
    TControlStyle GetControlStyle() const { return FControlStyle; }
    void SetControlStyle(TControlStyle Value);
    TControlState GetControlState() const { return FControlState; }
    void SetControlState(TControlState Value);
    TDragMode GetDragMode() const { return FDragMode; }
    virtual void SetDragMode(TDragMode Value);
    TCursor GetDragCursor() const { return FDragCursor; }
    void SetDragCursor(TCursor Value);
    AnsiString GetText();
    void SetText(const AnsiString& Value);
    AnsiString GetCaption() { return GetText(); }
    void SetCaption(const AnsiString& Value) { SetTextAs(Value, "SetCaption"); }
    bool GetMouseCapture();
    void SetMouseCapture(bool Value);
    TBiDiMode GetBiDiMode() const { return FBiDiMode; }
    // Tells the control (CM_BIDIMODECHANGED), which shows its text in the new direction.
    void SetBiDiMode(TBiDiMode Value);
    bool UseRightToLeftReading() const { return FBiDiMode != bdLeftToRight; }
    bool UseRightToLeftAlignment() const { return FBiDiMode == bdRightToLeft; }

    // --- Painting ---
    virtual void Invalidate();
    virtual void Repaint();
    void Refresh() { Repaint(); }
    virtual void Update();
    // Brings up to date what a paint of Area (client coordinates) is about to show: runs LayOutUpdateArea
    // with reports of the paint check naming this control's "layout". The platform calls it before every
    // paint of the control - before BeginPaint of its window, before its parent paints a graphic control,
    // before PaintTo, WM_PRINT and WM_PRINTCLIENT - so that the paint itself only draws.
    void LayOutForPaint(const TRect& Area);
    // The control goes above (below) its siblings: a change marked under its own name.
    void BringToFront();
    void SendToBack();

    virtual void Click();
    virtual void DblClick();
    bool HasParent() const override { return FParent != nullptr; }
    // Whether the window (or, for a graphic control, its parent's window) can show it.
    bool IsShowing();
    // Gives the wheel message to the form, which hands it to its focused control.
    virtual void MouseWheelHandler(TMessage& Message);
    // A DC on the parent's window with the origin at this control and clipped to it.
    virtual HDC GetDeviceContext(HWND& WindowHandle);

    // --- Events ---
    // Each handler's setter is marked under its own name, as every setter is (a handler is stored
    // whatever it holds).
    const TNotifyEvent& GetOnClick() const { return FOnClick; }
    void SetOnClick(TNotifyEvent Value) { SetOnClick(std::move(Value), 0); }
    // OnClick set to the handler an action assignment Id holds (see THandlerId).
    void SetOnClick(TNotifyEvent Value, THandlerId Id);
    THandlerId GetOnClickId() const { return FOnClickId; }
    const TNotifyEvent& GetOnDblClick() const { return FOnDblClick; }
    void SetOnDblClick(TNotifyEvent Value) { SetHandler(FOnDblClick, std::move(Value), "SetOnDblClick"); }
    const TMouseEvent& GetOnMouseDown() const { return FOnMouseDown; }
    void SetOnMouseDown(TMouseEvent Value) { SetHandler(FOnMouseDown, std::move(Value), "SetOnMouseDown"); }
    const TMouseEvent& GetOnMouseUp() const { return FOnMouseUp; }
    void SetOnMouseUp(TMouseEvent Value) { SetHandler(FOnMouseUp, std::move(Value), "SetOnMouseUp"); }
    const TMouseMoveEvent& GetOnMouseMove() const { return FOnMouseMove; }
    void SetOnMouseMove(TMouseMoveEvent Value) {
        SetHandler(FOnMouseMove, std::move(Value), "SetOnMouseMove");
    }
    const TNotifyEvent& GetOnResize() const { return FOnResize; }
    void SetOnResize(TNotifyEvent Value) { SetHandler(FOnResize, std::move(Value), "SetOnResize"); }
    const TMouseWheelEvent& GetOnMouseWheel() const { return FOnMouseWheel; }
    void SetOnMouseWheel(TMouseWheelEvent Value) {
        SetHandler(FOnMouseWheel, std::move(Value), "SetOnMouseWheel");
    }
    const TMouseWheelUpDownEvent& GetOnMouseWheelDown() const { return FOnMouseWheelDown; }
    void SetOnMouseWheelDown(TMouseWheelUpDownEvent Value) {
        SetHandler(FOnMouseWheelDown, std::move(Value), "SetOnMouseWheelDown");
    }
    const TMouseWheelUpDownEvent& GetOnMouseWheelUp() const { return FOnMouseWheelUp; }
    void SetOnMouseWheelUp(TMouseWheelUpDownEvent Value) {
        SetHandler(FOnMouseWheelUp, std::move(Value), "SetOnMouseWheelUp");
    }
    const TContextPopupEvent& GetOnContextPopup() const { return FOnContextPopup; }
    void SetOnContextPopup(TContextPopupEvent Value) {
        SetHandler(FOnContextPopup, std::move(Value), "SetOnContextPopup");
    }

    // --- Actions (platform/gui/actnlist.h) ---
    // The action the control shows and runs on a click (null: none). Setting one makes the control's
    // link (GetActionLinkClass) and takes the action's state (ActionChange); the control forgets an
    // action that is freed.
    TBasicAction* GetAction() const;
    void SetAction(TBasicAction* Value);
    TBasicActionLink* GetActionLink() const { return FActionLink.get(); }
    // Updates the action (the application's idle step calls it for the visible controls).
    virtual void InitiateAction();
    int GetHelpContext() const { return FHelpContext; }
    void SetHelpContext(int Value);

    // --- Filing ---
    TComponent* GetParentComponent() const override;
    void SetParentComponent(TComponent* Value) override;

    // --- Drag and drop inside the program ---
    // Starts dragging this control: OnStartDrag (which may supply the drag object), then the mouse is
    // captured and, once the cursor has moved Threshold pixels (-1: Controls::Mouse's threshold) or at
    // once when Immediate, the control under the cursor is asked with CM_DRAG (OnDragOver: enter, move,
    // leave); releasing the button drops on a target that accepted (OnDragDrop), Escape or losing the
    // capture cancels; OnEndDrag ends every drag. DragMode dmAutomatic starts it on a left press.
    void BeginDrag(bool Immediate, int Threshold = -1);
    // Ends this control's drag: dropping where the cursor is (Drop) or cancelling.
    void EndDrag(bool Drop);
    bool Dragging() const;
    // The images of the drag image (none here); a control that shows one returns its list.
    virtual TDragImageList* GetDragImages() { return nullptr; }
    virtual void DragDrop(TObject* Source, int X, int Y);
    const TDragOverEvent& GetOnDragOver() const { return FOnDragOver; }
    void SetOnDragOver(TDragOverEvent Value) { SetHandler(FOnDragOver, std::move(Value), "SetOnDragOver"); }
    const TDragDropEvent& GetOnDragDrop() const { return FOnDragDrop; }
    void SetOnDragDrop(TDragDropEvent Value) { SetHandler(FOnDragDrop, std::move(Value), "SetOnDragDrop"); }
    const TStartDragEvent& GetOnStartDrag() const { return FOnStartDrag; }
    void SetOnStartDrag(TStartDragEvent Value) {
        SetHandler(FOnStartDrag, std::move(Value), "SetOnStartDrag");
    }
    const TEndDragEvent& GetOnEndDrag() const { return FOnEndDrag; }
    void SetOnEndDrag(TEndDragEvent Value) { SetHandler(FOnEndDrag, std::move(Value), "SetOnEndDrag"); }

protected:
    // Handler := Value, marked with the paint check as the setter What of this control.
    template <typename TEvent> void SetHandler(TEvent& Handler, TEvent Value, const char* What) {
        MarkHandler(What);
        Handler = std::move(Value);
    }
    // SetBounds, marked as What ("SetLeft") when the bounds it asks for differ from the control's.
    void SetBoundsAs(int ALeft, int ATop, int AWidth, int AHeight, const char* What);
    // Perform without the paint check's mark: for a setter that marked the change under its own name.
    LRESULT DeliverMessage(UINT Msg, WPARAM WParam, LPARAM LParam);
    // SetText, marked as What ("SetText", "SetCaption").
    void SetTextAs(const AnsiString& Value, const char* What);
    friend class TWinControl;
    friend class TBaseDragControlObject;
    // The control's layout step for a paint of Area (client coordinates): a control that lays out
    // (EnsureLayout) overrides it to lay out what the area shows. Never called from a paint.
    virtual void LayOutUpdateArea(const TRect& Area);
    // Drag and drop: OnStartDrag; OnDragOver (Accept starts true when OnDragOver is assigned, else a
    // control refuses); OnEndDrag; a cancelled drag also calls DragCanceled first.
    virtual void DoStartDrag(TDragObject*& DragObject);
    virtual void DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept);
    virtual void DoEndDrag(TObject* Target, int X, int Y);
    virtual void DragCanceled() {}
    virtual void DoDragMsg(TCMDrag& DragMsg);
    void BeginAutoDrag();
    void CMDrag(TCMDrag& Message);
    // Continues the search for a handler from a class's table upwards (used by InheritedMessage).
    void DispatchFrom(const TMessageTable* Table, TMessage& Message);
    void InheritedMessage(TMessage& Message) { DefaultHandler(Message); }

    virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void MouseMove(TShiftState Shift, int X, int Y);
    virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void Resize();
    virtual bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos);
    virtual bool DoMouseWheelDown(TShiftState Shift, TPoint MousePos);
    virtual bool DoMouseWheelUp(TShiftState Shift, TPoint MousePos);
    virtual void DoContextPopup(TPoint MousePos, bool& Handled);
    // Takes the state of a TCustomAction: its caption, enabled state, hint, visibility and handler; with
    // CheckDefaults only where the control still has its default (an empty caption or its name, enabled,
    // no hint, visible, no OnClick).
    virtual void ActionChange(TObject* Sender, bool CheckDefaults);
    virtual TActionLinkClass GetActionLinkClass();
    // The link's change: the action's whole state again.
    void DoActionChange(TObject* Sender);
    void Loaded() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    virtual void SetZOrder(bool TopMost);
    virtual void RequestAlign();
    // The constraints changed: the control takes a size inside them.
    virtual void ConstraintsChanged();
    void InvalidateControl(bool IsVisible, bool IsOpaque);
    void UpdateAnchorRules();
    virtual void VisibleChanging() {}
    void SendCancelMode(TControl* Sender);
    virtual void FontChanged(TObject* Sender);

    void WMLButtonDown(TWMMouse& Message);
    void WMRButtonDown(TWMMouse& Message);
    void WMMButtonDown(TWMMouse& Message);
    void WMLButtonDblClk(TWMMouse& Message);
    void WMRButtonDblClk(TWMMouse& Message);
    void WMMButtonDblClk(TWMMouse& Message);
    void WMMouseMove(TWMMouse& Message);
    void WMLButtonUp(TWMMouse& Message);
    void WMRButtonUp(TWMMouse& Message);
    void WMMButtonUp(TWMMouse& Message);
    void WMMouseWheel(TWMMouseWheel& Message);
    void WMCancelMode(TMessage& Message);
    void WMContextMenu(TWMContextMenu& Message);
    void CMVisibleChanged(TMessage& Message);
    void CMEnabledChanged(TMessage& Message);
    void CMFontChanged(TMessage& Message);
    void CMColorChanged(TMessage& Message);
    void CMParentFontChanged(TMessage& Message);
    void CMParentColorChanged(TMessage& Message);
    void CMParentShowHintChanged(TMessage& Message);
    void CMBiDiModeChanged(TMessage& Message);
    void CMHitTest(TMessage& Message);
    void CMMouseWheel(TCMMouseWheel& Message);

    TWinControl* FParent = nullptr;
    int FLeft = 0;
    int FTop = 0;
    int FWidth = 0;
    int FHeight = 0;
    TControlStyle FControlStyle;
    TControlState FControlState;
    bool FVisible = true;
    bool FEnabled = true;
    bool FParentFont = true;
    bool FParentColor = true;
    TAlign FAlign = alNone;
    std::unique_ptr<TSizeConstraints> FConstraints;
    TAnchors FAnchors{akLeft, akTop};
    TColor FColor = clWindow;
    std::unique_ptr<TFont> FFont;
    TCursor FCursor = crDefault;
    AnsiString FText;
    AnsiString FHint;
    bool FShowHint = false;
    bool FParentShowHint = true;
    TDragMode FDragMode = dmManual;
    TCursor FDragCursor = crDrag;
    TPopupMenu* FPopupMenu = nullptr;
    TBiDiMode FBiDiMode = bdLeftToRight;
    bool FAnchorMove = false;
    TPoint FAnchorRules;
    TPoint FOriginalParentSize;
    int FWheelAccumulator = 0;
    int FHelpContext = 0;

private:
    // The paint check's mark of SetHandler's change What (the marks are the platform's: a control that
    // derives from this one sets a handler through SetHandler, and cannot mark by hand).
    void MarkHandler(const char* What);

    TWndMethod FWindowProc;
    std::unique_ptr<TBasicActionLink> FActionLink;
    TNotifyEvent FOnClick;
    THandlerId FOnClickId = 0;
    TNotifyEvent FOnDblClick;
    TMouseEvent FOnMouseDown;
    TMouseEvent FOnMouseUp;
    TMouseMoveEvent FOnMouseMove;
    TNotifyEvent FOnResize;
    TMouseWheelEvent FOnMouseWheel;
    TMouseWheelUpDownEvent FOnMouseWheelDown;
    TMouseWheelUpDownEvent FOnMouseWheelUp;
    TContextPopupEvent FOnContextPopup;
    TDragOverEvent FOnDragOver;
    TDragDropEvent FOnDragDrop;
    TStartDragEvent FOnStartDrag;
    TEndDragEvent FOnEndDrag;
    // Called by the destructor: a drag of the control ends (cancelled) and a target that goes is
    // forgotten.
    static void DragControlGone(TControl* Control);
    void DoMouseDown(TWMMouse& Message, TMouseButton Button, TShiftState Shift);
    void DoMouseUp(TWMMouse& Message, TMouseButton Button);
};

// ---------------------------------------------------------------------------------------------------

class TWinControl : public TControl {
    KELVOR_MESSAGES(TWinControl, TControl)
    KELVOR_PUBLISHED(TWinControl)

public:
    explicit TWinControl(TComponent* AOwner);
    ~TWinControl() override;
    AnsiString ClassName() const override { return "TWinControl"; }

    void WndProc(TMessage& Message) override;
    void DefaultHandler(TMessage& Message) override;

    // --- The window ---
    // The window handle, created (with the parents' windows) on first use.
    HWND GetHandle();
    bool HandleAllocated() const { return FHandle != nullptr; }
    void HandleNeeded();
    // Destroys and creates the window again (after a change of window style).
    void RecreateWnd();
    // The window this control lives in when it has no parent control (hint and pop-up windows).
    HWND GetParentWindow() const { return FParentWindow; }
    void SetParentWindow(HWND Value);
    bool GetShowing() const { return FShowing; }
    TBrush* GetBrush() const { return FBrush.get(); }

    // --- Children ---
    int GetControlCount() const { return static_cast<int>(FControls.size() + FWinControls.size()); }
    // Graphic controls first, then windowed ones, each in z-order (bottom first).
    TControl* GetControls(int Index) const;
    void InsertControl(TControl* AControl);
    void RemoveControl(TControl* AControl);
    bool ContainsControl(TControl* Control) const;
    TControl* ControlAtPos(const TPoint& Pos, bool AllowDisabled, bool AllowWinControls = false);
    // Sends a message to every child control until one answers with a non-zero Result.
    void Broadcast(TMessage& Message);
    void NotifyControls(UINT Msg);
    void DisableAlign();
    void EnableAlign();
    void Realign();
    // Paints the graphic controls from First (null: all) on DC.
    void PaintControls(HDC DC, TControl* First);
    // Lays out the graphic controls from First (null: all) that a paint of Area (client coordinates)
    // shows, each for its part of the area.
    void LayOutControlsForPaint(const TRect& Area, TControl* First);
    // Lays out the control and its graphic controls for the window's update region, until laying out
    // adds nothing more to it (a layout may show a bar or move a part): the step before BeginPaint.
    void LayOutUpdateRegion();

    // --- Focus and tab order ---
    virtual bool CanFocus();
    bool Focused();
    virtual void SetFocus();
    int GetTabOrder() const;
    void SetTabOrder(int Value);
    bool GetTabStop() const { return FTabStop; }
    void SetTabStop(bool Value);
    void GetTabOrderList(std::vector<TWinControl*>& List);
    TWinControl* FindNextControl(TWinControl* CurControl, bool GoForward, bool CheckTabStop,
                                 bool CheckParent);
    void SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop);
    void SelectFirst();

    // --- Appearance ---
    bool GetCtl3D() const { return FCtl3D; }
    void SetCtl3D(bool Value);
    bool GetParentCtl3D() const { return FParentCtl3D; }
    void SetParentCtl3D(bool Value);
    int GetBorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(int Value);
    bool GetDoubleBuffered() const { return FDoubleBuffered; }
    void SetDoubleBuffered(bool Value);
    // The bevel of the non-client border: drawn when BevelKind is not bkNone, BevelWidth pixels for each of
    // an inner and an outer cut that is not bvNone, on the sides in BevelEdges.
    TBevelKind GetBevelKind() const { return FBevelKind; }
    void SetBevelKind(TBevelKind Value);
    TBevelCut GetBevelInner() const { return FBevelInner; }
    void SetBevelInner(TBevelCut Value);
    TBevelCut GetBevelOuter() const { return FBevelOuter; }
    void SetBevelOuter(TBevelCut Value);
    TBevelEdges GetBevelEdges() const { return FBevelEdges; }
    void SetBevelEdges(TBevelEdges Value);
    int GetBevelWidth() const { return FBevelWidth; }
    void SetBevelWidth(int Value);

    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    TRect GetClientRect() override;
    TPoint GetClientOrigin() override;
    void Invalidate() override;
    void Repaint() override;
    void Update() override;
    void SetParent(TWinControl* AParent) override;
    HDC GetDeviceContext(HWND& WindowHandle) override;
    // Files the controls that Root owns as children (then, for a root, the components it owns that have
    // no parent control).
    void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;
    // Paints the control and its windowed children on DC at (X, Y) as they show (frame edge, then
    // WM_ERASEBKGND and WM_PAINT with the DC).
    void PaintTo(HDC DC, int X, int Y);

    // --- Events ---
    const TKeyEvent& GetOnKeyDown() const { return FOnKeyDown; }
    void SetOnKeyDown(TKeyEvent Value) { SetHandler(FOnKeyDown, std::move(Value), "SetOnKeyDown"); }
    const TKeyEvent& GetOnKeyUp() const { return FOnKeyUp; }
    void SetOnKeyUp(TKeyEvent Value) { SetHandler(FOnKeyUp, std::move(Value), "SetOnKeyUp"); }
    const TKeyPressEvent& GetOnKeyPress() const { return FOnKeyPress; }
    void SetOnKeyPress(TKeyPressEvent Value) { SetHandler(FOnKeyPress, std::move(Value), "SetOnKeyPress"); }
    const TNotifyEvent& GetOnEnter() const { return FOnEnter; }
    void SetOnEnter(TNotifyEvent Value) { SetHandler(FOnEnter, std::move(Value), "SetOnEnter"); }
    const TNotifyEvent& GetOnExit() const { return FOnExit; }
    void SetOnExit(TNotifyEvent Value) { SetHandler(FOnExit, std::move(Value), "SetOnExit"); }

protected:
    friend class TControl;
    friend class TCustomForm;
    virtual void CreateParams(TCreateParams& Params);
    // A single border as a one-pixel frame, or as a sunken client edge when 3-D controls are on.
    void AddBorderStyle(TCreateParams& Params, TBorderStyle Border) const;
    // Makes the window a subclass of a system window class ("BUTTON", "EDIT" …): its default procedure
    // becomes that class's procedure, whose behaviour the control then extends.
    void CreateSubClass(TCreateParams& Params, const char* ControlClassName);
    virtual void CreateHandle();
    virtual void CreateWnd();
    virtual void CreateWindowHandle(const TCreateParams& Params);
    virtual void DestroyHandle();
    virtual void DestroyWnd();
    virtual void DestroyWindowHandle();
    virtual void AlignControls(TControl* AControl, TRect& Rect);
    virtual void AdjustClientRect(TRect& Rect);
    void AlignControl(TControl* AControl);
    virtual void PaintWindow(HDC DC);
    void PaintHandler(TWMPaint& Message);
    virtual void KeyDown(uint16_t& Key, TShiftState Shift);
    virtual void KeyUp(uint16_t& Key, TShiftState Shift);
    virtual void KeyPress(char& Key);
    bool DoKeyDown(TWMKey& Message);
    bool DoKeyUp(TWMKey& Message);
    bool DoKeyPress(TWMKey& Message);
    virtual void DoEnter();
    virtual void DoExit();
    void SetZOrder(bool TopMost) override;
    // The control's action change, then the help context.
    void ActionChange(TObject* Sender, bool CheckDefaults) override;
    TActionLinkClass GetActionLinkClass() override;
    void UpdateShowing();
    void UpdateControlState();
    void UpdateBounds();
    // The width of the bevel on each of its sides (0 without a bevel).
    int BevelEdgeSize() const;
    void BorderChanged();
    void RemoveFocus(bool Removing);
    HWND PrecedingWindow(TWinControl* Control) const;
    void Loaded() override;

    void WMPaint(TWMPaint& Message);
    void WMEraseBkgnd(TWMEraseBkgnd& Message);
    void WMNCCalcSize(TWMNCCalcSize& Message);
    void WMNCPaint(TMessage& Message);
    void WMSize(TWMSize& Message);
    void WMMove(TWMMove& Message);
    void WMWindowPosChanged(TWMWindowPosChanged& Message);
    void WMGetMinMaxInfo(TMessage& Message);
    void ConstraintsChanged() override;
    void WMSetCursor(TWMSetCursor& Message);
    void WMKeyDown(TWMKey& Message);
    void WMSysKeyDown(TWMKey& Message);
    void WMKeyUp(TWMKey& Message);
    void WMSysKeyUp(TWMKey& Message);
    void WMChar(TWMKey& Message);
    void WMNCDestroy(TMessage& Message);
    void WMContextMenu(TWMContextMenu& Message);
    void WMMouseWheel(TWMMouseWheel& Message);
    void WMNCHitTest(TWMNCHitTest& Message);
    void WMSysColorChange(TMessage& Message);
    // Notifications of child windows (WM_COMMAND, WM_NOTIFY, owner drawing, scroll-bar controls) go back
    // to the child's control as CN_* messages.
    void WMCommand(TMessage& Message);
    void WMNotify(TMessage& Message);
    void WMDrawItem(TMessage& Message);
    void WMMeasureItem(TMessage& Message);
    void WMDeleteItem(TMessage& Message);
    void WMCompareItem(TMessage& Message);
    void WMHScroll(TMessage& Message);
    void WMVScroll(TMessage& Message);
    void WMMenuMessage(TMessage& Message);
    void CMIsShortCut(TMessage& Message);
    // A key that a pop-up menu of the control or its parents, or the form's menu, takes as a shortcut.
    bool IsMenuKey(TWMKey& Message);
    void CNKeyDown(TWMKey& Message);
    void CNKeyUp(TWMKey& Message);
    void CNChar(TWMKey& Message);
    void CNSysKeyDown(TWMKey& Message);
    void CNSysChar(TWMKey& Message);
    void CMEnter(TMessage& Message);
    void CMExit(TMessage& Message);
    void CMChildKey(TMessage& Message);
    void CMDialogKey(TMessage& Message);
    void CMDialogChar(TMessage& Message);
    void CMFocusChanged(TMessage& Message);
    void CMVisibleChanged(TMessage& Message);
    void CMEnabledChanged(TMessage& Message);
    void CMColorChanged(TMessage& Message);
    void CMFontChanged(TMessage& Message);
    void CMShowingChanged(TMessage& Message);
    void CMInvalidate(TMessage& Message);
    void CMCtl3DChanged(TMessage& Message);
    void CMParentCtl3DChanged(TMessage& Message);
    void CMBiDiModeChanged(TMessage& Message);
    void CMRecreateWnd(TMessage& Message);
    void CMSysColorChange(TMessage& Message);

    HWND FHandle = nullptr;
    WNDPROC FDefWndProc = nullptr;
    HWND FParentWindow = nullptr;
    bool FShowing = false;
    std::vector<TControl*> FControls;       // graphic children, bottom first
    std::vector<TWinControl*> FWinControls; // windowed children, bottom first
    std::vector<TWinControl*> FTabList;
    int FAlignLevel = 0;
    bool FTabStop = false;
    bool FCtl3D = true;
    bool FParentCtl3D = true;
    int FBorderWidth = 0;
    bool FDoubleBuffered = false;
    TBevelKind FBevelKind = bkNone;
    TBevelCut FBevelInner = bvRaised;
    TBevelCut FBevelOuter = bvLowered;
    TBevelEdges FBevelEdges = TBevelEdges{beLeft, beTop, beRight, beBottom};
    int FBevelWidth = 1;
    std::unique_ptr<TBrush> FBrush;
    TPoint FDesignSize;
    // Hands a mouse message over a graphic child to that child; true when one took it.
    bool IsControlMouseMsg(TWMMouse& Message);

private:
    TKeyEvent FOnKeyDown;
    TKeyEvent FOnKeyUp;
    TKeyPressEvent FOnKeyPress;
    TNotifyEvent FOnEnter;
    TNotifyEvent FOnExit;
    static LRESULT MainWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);
    // Whether the menus of this top-level window answer a menu message (Controls::MenuMessageHook).
    bool MenusTake(TMessage& Message);
    // Whether the form, previewing its controls' keys (KeyPreview), takes the key with its own DoKey.
    bool FormPreviewsKey(TWMKey& Message, bool (TWinControl::*DoKey)(TWMKey&));
    // The form's preview, then the control's KeyDown or KeyUp; true when one of them took the key (the
    // handler takes it by setting it to 0).
    bool DoKeyEvent(TWMKey& Message, bool (TWinControl::*DoKey)(TWMKey&),
                    void (TWinControl::*Handler)(uint16_t&, TShiftState));
};

// ---------------------------------------------------------------------------------------------------

// A canvas on a control: takes a DC of the control's window (or, for a graphic control, of its
// parent's window) when drawing starts and gives it back after the message that used it.
class TControlCanvas : public TCanvas {
public:
    TControlCanvas() = default;
    ~TControlCanvas() override;
    AnsiString ClassName() const override { return "TControlCanvas"; }
    TControl* GetControl() const { return FControl; }
    void SetControl(TControl* AControl);
    // Releases the DC (the next drawing takes a new one).
    void FreeHandle();
    void UpdateTextFlags();

protected:
    void CreateHandle() override;

private:
    TControl* FControl = nullptr;
    HDC FDeviceContext = nullptr;
    HWND FWindowHandle = nullptr;
};

class TGraphicControl : public TControl {
    KELVOR_MESSAGES(TGraphicControl, TControl)
    KELVOR_PUBLISHED(TGraphicControl)

public:
    explicit TGraphicControl(TComponent* AOwner);
    ~TGraphicControl() override;
    AnsiString ClassName() const override { return "TGraphicControl"; }
    TCanvas* GetCanvas() const { return FCanvas.get(); }

protected:
    virtual void Paint() {}
    void WMPaint(TWMPaint& Message);

private:
    std::unique_ptr<TControlCanvas> FCanvas;
};

class TCustomControl : public TWinControl {
    KELVOR_MESSAGES(TCustomControl, TWinControl)
    KELVOR_PUBLISHED(TCustomControl)

public:
    explicit TCustomControl(TComponent* AOwner);
    ~TCustomControl() override;
    AnsiString ClassName() const override { return "TCustomControl"; }
    TCanvas* GetCanvas() const { return FCanvas.get(); }

protected:
    virtual void Paint() {}
    void PaintWindow(HDC DC) override;
    void WMPaint(TWMPaint& Message);

private:
    std::unique_ptr<TControlCanvas> FCanvas;
};

// ---------------------------------------------------------------------------------------------------

namespace Controls {

// The controls that use the new (3-D) look; the framework's global switch.
inline bool NewStyleControls = true;

// The control that has the mouse captured (a graphic control captures through its parent's window).
TControl* GetCaptureControl();
void SetCaptureControl(TControl* Control);
// The framework control of a window, or null.
TWinControl* FindControl(HWND Handle);
// The control under a screen point: the windowed control there, or its graphic child at the point.
TControl* FindDragTarget(const TPoint& Pos, bool AllowDisabled);
TShiftState KeysToShiftState(uint32_t Keys);
TShiftState KeyDataToShiftState(int32_t KeyData);
TShiftState KeyboardStateToShiftState();
inline TPoint SmallPointToPoint(LPARAM L) {
    return LParamToPoint(L);
}
inline LPARAM PointToSmallPoint(const TPoint& P) {
    return PointToLParam(P);
}
// The one place where an exception goes that escaped a handler run by the message loop: a window
// procedure (paint, mouse, keyboard, timer and posted messages), the idle handler, a menu click, a
// window-system event or a call handed over by a thread. Called inside the catch block; it hands the
// exception to HandleExceptionHook when set, else to the application object's HandleException, else
// writes it to standard error. The loop then goes on.
void ReportException(TObject* Sender);
// What ReportException does without a HandleExceptionHook (the application object's HandleException,
// else standard error): for a hook that takes some exceptions and leaves the others as they were.
void ReportToApplication(TObject* Sender);
// Runs Step; what it raises goes to ReportException instead of the caller. False when Step raised.
template <typename F> bool Reported(TObject* Sender, F&& Step) {
    try {
        Step();
        return true;
    } catch (...) {
        ReportException(Sender);
        return false;
    }
}
// Takes the exceptions that ReportException receives, in place of the application object (tests).
inline std::function<void(TObject* Sender)> HandleExceptionHook;
// Shows a control's pop-up menu at a screen point; set by the menu unit. False when there is none.
inline std::function<bool(TPopupMenu* Menu, TControl* Control, TPoint ScreenPos)> PopupMenuHook;
// Set by the menu unit: answers a menu message (WM_COMMAND of a menu item, WM_DRAWITEM/WM_MEASUREITEM of an
// owner-drawn menu item, WM_INITMENUPOPUP, WM_MENUSELECT, WM_MENUCHAR, CM_ISSHORTCUT) that reached a
// top-level window and no handler took, for the menus attached to that window; true when it did.
inline std::function<bool(TWinControl* Window, TMessage& Message)> MenuMessageHook;
// Set by the menu unit: whether a control's pop-up menu takes a key message as a shortcut.
inline std::function<bool(TPopupMenu* Menu, TMessage& Message)> PopupShortCutHook;
// Sends Message to the framework control of a child window (as a CN_* notification); false when the
// window belongs to no control.
bool DoControlMsg(HWND ControlHandle, TMessage& Message);
// Frees the DCs that canvases took during a message (called after each message).
void FreeDeviceContexts();

// The drag in progress: its object and the control being dragged (null when none).
TDragObject* DragObjectInProgress();
TControl* DragControlInProgress();
// Cancels the drag in progress (as Escape does).
void CancelDrag();
// Drags data to other programs through the window system's drag and drop (each entry a MIME type and
// its bytes), offering the effects in AllowedEffects; blocks until the drop ends and returns the effect
// the other program chose (ExternalDropNone when it refused or the drag was cancelled). Drags inside
// the program use BeginDrag.
constexpr int ExternalDropNone = 0;
constexpr int ExternalDropCopy = 1;
constexpr int ExternalDropMove = 2;
constexpr int ExternalDropLink = 4;
int DragToOtherPrograms(TControl* Source, const std::vector<std::pair<std::string, std::string>>& Data,
                        int AllowedEffects);

// The first part of a hint "short|long" (all of it without "|") and the second part (all of it without
// "|").
AnsiString GetShortHint(const AnsiString& Hint);
AnsiString GetLongHint(const AnsiString& Hint);

} // namespace Controls

// ---------------------------------------------------------------------------------------------------
// Drag objects.

// A drag in progress. The layer makes one (a TDragControlObject of the dragged control) unless
// OnStartDrag supplies its own. While the drag runs, the object owns a hidden window that has the mouse
// capture and receives the mouse and the Escape key.
class TDragObject : public TObject {
public:
    TDragObject() = default;
    ~TDragObject() override;
    TDragObject(const TDragObject&) = delete;
    TDragObject& operator=(const TDragObject&) = delete;
    AnsiString ClassName() const override { return "TDragObject"; }

    virtual void Assign(TDragObject* Source);
    virtual AnsiString GetName() { return ClassName(); }
    // The drag image (none here) and showing and hiding it.
    virtual TDragImageList* GetDragImages() { return nullptr; }
    virtual void HideDragImage();
    virtual void ShowDragImage();
    // The cursor shown over a target: crDrag when it accepts, crNoDrop when not.
    virtual TCursor GetDragCursor(bool Accepted, int X, int Y);
    // Called once when the drag ends; Accepted is true for a drop on an accepting target.
    virtual void Finished(TObject* /*Target*/, int /*X*/, int /*Y*/, bool /*Accepted*/) {}

    HWND GetDragHandle() const { return FDragHandle; }
    TPoint GetDragPos() const { return FDragPos; }
    TPoint GetDragTargetPos() const { return FDragTargetPos; }
    TControl* GetDragTarget() const { return FDragTarget; }
    bool GetCancelling() const { return FCancelling; }
    bool GetDropped() const { return FDropped; }
    // The hidden window that holds the capture during the drag.
    HWND GetCaptureHandle() const { return FCaptureHandle; }

protected:
    // The capture window's messages: mouse moves drag, a button release drops, Escape, WM_CANCELMODE
    // and losing the capture cancel.
    virtual void WndProc(TMessage& Msg);

private:
    friend struct TDragRun;
    friend class TControl;
    HWND Capture();
    void ReleaseCapture();
    HWND FDragHandle = nullptr;
    TPoint FDragPos;
    TPoint FDragTargetPos;
    TControl* FDragTarget = nullptr;
    bool FCancelling = false;
    bool FDropped = false;
    HWND FCaptureHandle = nullptr;
    HWND FImageLock = nullptr; // the top-level window the drag image is drawn over
    bool FImageShown = false;
};

// A drag object for a control.
class TBaseDragControlObject : public TDragObject {
public:
    explicit TBaseDragControlObject(TControl* AControl) : FControl(AControl) {}
    AnsiString ClassName() const override { return "TBaseDragControlObject"; }
    void Assign(TDragObject* Source) override;
    TControl* GetControl() const { return FControl; }
    void SetControl(TControl* Value) { FControl = Value; }
    // A refused or cancelled drag calls the control's DragCanceled, then EndDrag with no target.
    void Finished(TObject* Target, int X, int Y, bool Accepted) override;

protected:
    // Raises the control's OnEndDrag.
    virtual void EndDrag(TObject* Target, int X, int Y);

private:
    TControl* FControl;
};

// The layer's drag object: targets see the dragged control as Source; the cursor is the control's
// DragCursor over an accepting target and crNoDrop elsewhere; the drag image is the control's.
class TDragControlObject : public TBaseDragControlObject {
public:
    using TBaseDragControlObject::TBaseDragControlObject;
    AnsiString ClassName() const override { return "TDragControlObject"; }
    TCursor GetDragCursor(bool Accepted, int X, int Y) override;
    TDragImageList* GetDragImages() override;
};

// The mouse: drag settings of the application.
class TMouse {
public:
    // Whether a left press on a dmAutomatic control starts dragging at once (else after the threshold).
    bool GetDragImmediate() const { return FDragImmediate; }
    void SetDragImmediate(bool Value) { FDragImmediate = Value; }
    int GetDragThreshold() const { return FDragThreshold; }
    void SetDragThreshold(int Value) { FDragThreshold = Value; }
    TPoint GetCursorPos() const;
    void SetCursorPos(const TPoint& Value);
    HWND GetCapture() const;
    int GetWheelScrollLines() const;

private:
    bool FDragImmediate = true;
    int FDragThreshold = 5;
};

namespace Controls {
inline TMouse Mouse;
} // namespace Controls

// ---------------------------------------------------------------------------------------------------
// Type information of the unit's enumerations (for published properties).

const TTypeInfo* TypeInfo(const TAlign*);
const TTypeInfo* TypeInfo(const TAnchorKind*);
const TTypeInfo* TypeInfo(const TDragMode*);
const TTypeInfo* TypeInfo(const TFormBorderStyle*);
const TTypeInfo* TypeInfo(const TBevelCut*);
const TTypeInfo* TypeInfo(const TBevelEdge*);
const TTypeInfo* TypeInfo(const TBevelKind*);
const TTypeInfo* TypeInfo(const TBiDiMode*);
const TTypeInfo* TypeInfo(const TMouseButton*);
// And of the drawing unit's, which the controls' fonts and canvases publish.
const TTypeInfo* TypeInfo(const TFontStyle*);
const TTypeInfo* TypeInfo(const TFontPitch*);
const TTypeInfo* TypeInfo(const TPenStyle*);
const TTypeInfo* TypeInfo(const TPenMode*);
const TTypeInfo* TypeInfo(const TBrushStyle*);
