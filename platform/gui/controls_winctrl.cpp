// TWinControl: the window behind a control, children and alignment, painting, focus and keyboard.
#include "platform/gui/controls.h"

#include "platform/gui/actnlist.h"
#include "platform/gui/forms.h"
#include "platform/gui/gdiguards.h"
#include "platform/gui/paintmarks.h"
#include "platform/gui/winctrls.h"
#include "platform/gui/wininternal.h"
#include "platform/rtl/scopeguard.h"

#include <cstdio>
#include <optional>

using namespace Controls;
using namespace Types;

namespace {

// The control whose window is being created: bound to the window at its first message.
TWinControl* CreationControl = nullptr;

// Object is set by MainWndProc at a window's first message and cleared by WMNCDestroy. The result
// is null for a handle that isn't valid and for a window no control is bound to, so callers must
// test it. The cast is unchecked: nothing but a TWinControl may be put in Object.
TWinControl* ControlOf(HWND Wnd) {
    HWND w = Winint::Valid(Wnd);
    return w != nullptr ? static_cast<TWinControl*>(w->Object) : nullptr;
}

// What escapes where the window layer calls on its own behalf (window-system events, timer procedures,
// calls handed over by threads) comes to the same point as what escapes a window procedure.
[[maybe_unused]] const bool LayerReportsHere = [] {
    // The sender is null because no control is known at this point.
    Winint::SetExceptionReporter([] { Controls::ReportException(nullptr); });
    return true;
}();

// A control's window about to paint lays out first: its update region for its own paint, the whole
// client area for a copy (WM_PRINT, WM_PRINTCLIENT).
[[maybe_unused]] const bool LaysOutBeforePaint = [] {
    // Runs for a window of the framework just before it paints. The work is wrapped in Reported,
    // so an exception from a layout is reported with the control as sender and doesn't escape into
    // the window layer.
    Winint::LayOutBeforePaintHook = [](HWND Wnd, UINT Msg) {
        TWinControl* ctl = ControlOf(Wnd);
        if (ctl == nullptr) return;
        Controls::Reported(ctl, [&] {
            // A real paint has an update region, which LayOutUpdateRegion follows as it grows. A
            // copy has none, so the whole client area is laid out below.
            if (Msg == WM_PAINT) {
                ctl->LayOutUpdateRegion();
                return;
            }
            const TRect client = ctl->GetClientRect();
            ctl->LayOutForPaint(client);
            // The windowless children come after the control itself, since its own layout may move
            // them. Null means starting from the first child.
            ctl->LayOutControlsForPaint(client, nullptr);
        });
    };
    return true;
}();

} // namespace

// A hook replaces the application's handling altogether. A hook that wants that handling as well
// must call ReportToApplication, since calling this function again would lead straight back into
// the hook.
void Controls::ReportException(TObject* Sender) {
    if (Controls::HandleExceptionHook) {
        Controls::HandleExceptionHook(Sender);
        return;
    }
    ReportToApplication(Sender);
}

// The application object may not exist, for instance while the program starts or ends; the
// exception is then written out by the window layer instead.
void Controls::ReportToApplication(TObject* Sender) {
    if (Forms::Application != nullptr) {
        Forms::Application->HandleException(Sender);
        return;
    }
    Winint::WriteUnreported();
}

// Maps message numbers to handler methods and chains to TControl's table, where a message with no
// entry here is looked for next. The table is built once and shared by all instances. Adding a
// handler method isn't enough: without its line here no message leads to it. Three menu messages
// share WMMenuMessage.
const TMessageTable& TWinControl::ClassMessages() {
    static const TMessageTable t(&TControl::ClassMessages(),
                                 {
                                     KELVOR_ON(WM_PAINT, TWinControl::WMPaint),
                                     KELVOR_ON(WM_ERASEBKGND, TWinControl::WMEraseBkgnd),
                                     KELVOR_ON(WM_NCCALCSIZE, TWinControl::WMNCCalcSize),
                                     KELVOR_ON(WM_NCPAINT, TWinControl::WMNCPaint),
                                     KELVOR_ON(WM_SIZE, TWinControl::WMSize),
                                     KELVOR_ON(WM_MOVE, TWinControl::WMMove),
                                     KELVOR_ON(WM_WINDOWPOSCHANGED, TWinControl::WMWindowPosChanged),
                                     KELVOR_ON(WM_GETMINMAXINFO, TWinControl::WMGetMinMaxInfo),
                                     KELVOR_ON(WM_SETCURSOR, TWinControl::WMSetCursor),
                                     KELVOR_ON(WM_KEYDOWN, TWinControl::WMKeyDown),
                                     KELVOR_ON(WM_SYSKEYDOWN, TWinControl::WMSysKeyDown),
                                     KELVOR_ON(WM_KEYUP, TWinControl::WMKeyUp),
                                     KELVOR_ON(WM_SYSKEYUP, TWinControl::WMSysKeyUp),
                                     KELVOR_ON(WM_CHAR, TWinControl::WMChar),
                                     KELVOR_ON(WM_NCDESTROY, TWinControl::WMNCDestroy),
                                     KELVOR_ON(WM_CONTEXTMENU, TWinControl::WMContextMenu),
                                     KELVOR_ON(WM_SYSCOLORCHANGE, TWinControl::WMSysColorChange),
                                     KELVOR_ON(CN_KEYDOWN, TWinControl::CNKeyDown),
                                     KELVOR_ON(CN_KEYUP, TWinControl::CNKeyUp),
                                     KELVOR_ON(CN_CHAR, TWinControl::CNChar),
                                     KELVOR_ON(CN_SYSKEYDOWN, TWinControl::CNSysKeyDown),
                                     KELVOR_ON(CN_SYSCHAR, TWinControl::CNSysChar),
                                     KELVOR_ON(CM_ENTER, TWinControl::CMEnter),
                                     KELVOR_ON(CM_EXIT, TWinControl::CMExit),
                                     KELVOR_ON(CM_CHILDKEY, TWinControl::CMChildKey),
                                     KELVOR_ON(CM_DIALOGKEY, TWinControl::CMDialogKey),
                                     KELVOR_ON(CM_DIALOGCHAR, TWinControl::CMDialogChar),
                                     KELVOR_ON(CM_FOCUSCHANGED, TWinControl::CMFocusChanged),
                                     KELVOR_ON(CM_VISIBLECHANGED, TWinControl::CMVisibleChanged),
                                     KELVOR_ON(CM_ENABLEDCHANGED, TWinControl::CMEnabledChanged),
                                     KELVOR_ON(CM_COLORCHANGED, TWinControl::CMColorChanged),
                                     KELVOR_ON(CM_FONTCHANGED, TWinControl::CMFontChanged),
                                     KELVOR_ON(CM_SHOWINGCHANGED, TWinControl::CMShowingChanged),
                                     KELVOR_ON(CM_INVALIDATE, TWinControl::CMInvalidate),
                                     KELVOR_ON(CM_CTL3DCHANGED, TWinControl::CMCtl3DChanged),
                                     KELVOR_ON(CM_PARENTCTL3DCHANGED, TWinControl::CMParentCtl3DChanged),
                                     KELVOR_ON(CM_BIDIMODECHANGED, TWinControl::CMBiDiModeChanged),
                                     KELVOR_ON(CM_RECREATEWND, TWinControl::CMRecreateWnd),
                                     KELVOR_ON(CM_SYSCOLORCHANGE, TWinControl::CMSysColorChange),
                                     KELVOR_ON(WM_COMMAND, TWinControl::WMCommand),
                                     KELVOR_ON(WM_NOTIFY, TWinControl::WMNotify),
                                     KELVOR_ON(WM_DRAWITEM, TWinControl::WMDrawItem),
                                     KELVOR_ON(WM_MEASUREITEM, TWinControl::WMMeasureItem),
                                     KELVOR_ON(WM_DELETEITEM, TWinControl::WMDeleteItem),
                                     KELVOR_ON(WM_COMPAREITEM, TWinControl::WMCompareItem),
                                     KELVOR_ON(WM_HSCROLL, TWinControl::WMHScroll),
                                     KELVOR_ON(WM_VSCROLL, TWinControl::WMVScroll),
                                     KELVOR_ON(WM_INITMENUPOPUP, TWinControl::WMMenuMessage),
                                     KELVOR_ON(WM_MENUSELECT, TWinControl::WMMenuMessage),
                                     KELVOR_ON(WM_MENUCHAR, TWinControl::WMMenuMessage),
                                     KELVOR_ON(CM_ISSHORTCUT, TWinControl::CMIsShortCut),
                                 });
    return t;
}

// The brush starts in the control's colour, and CMColorChanged keeps the two in step later. No
// window is made here; that waits for HandleNeeded or UpdateShowing.
TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {
    FBrush = std::make_unique<TBrush>();
    FBrush->SetColor(FColor);
}

// The order matters. The focus goes first, because RemoveFocus finds the form through the parents;
// then the window, the children and at last the link to the parent. The derived parts are already
// gone, so virtual calls made here reach TWinControl's versions.
TWinControl::~TWinControl() {
    Destroying();
    if (FParent != nullptr) RemoveFocus(true);
    if (FHandle != nullptr) DestroyWindowHandle();
    // The children go with their parent, as the framework frees them.
    while (!FControls.empty() || !FWinControls.empty()) {
        TControl* c;
        if (!FWinControls.empty()) {
            // Windowed children go first, the topmost one leading. A child leaves the lists before
            // it is deleted, so the loop gets shorter and no dangling pointer stays behind.
            TWinControl* w = FWinControls.back();
            FWinControls.pop_back();
            FTabList.erase(std::remove(FTabList.begin(), FTabList.end(), w), FTabList.end());
            c = w;
        } else {
            c = FControls.back();
            FControls.pop_back();
        }
        // With no parent, the child's destructor skips RemoveFocus and SetParent(nullptr), which
        // would otherwise come back to this object while it is being destroyed.
        c->FParent = nullptr;
        delete c;
    }
    if (FParent != nullptr) SetParent(nullptr);
    // Last: taking the focus off the window above may have made it the screen's active control again.
    if (Forms::Screen != nullptr) Forms::Screen->ControlDestroyed(this);
}

// ---------------------------------------------------------------------------------------------------
// Window procedure.

LRESULT TWinControl::MainWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
    // A window with no control yet is taken to be the one CreateWnd is just creating. If none is
    // being created, the message gets the default handling.
    TWinControl* ctl = ControlOf(Wnd);
    if (ctl == nullptr) {
        ctl = CreationControl;
        HWND w = Winint::Valid(Wnd);
        if (ctl == nullptr || w == nullptr) return Windows::DefWindowProc(Wnd, Msg, WParam, LParam);
        // Cleared at once, so that another window created while this message is handled doesn't
        // get bound to the same control.
        CreationControl = nullptr;
        // Messages arrive while CreateWindowEx is still running, before it has returned the
        // handle. Binding both ways here lets the handlers of even the first message use FHandle.
        ctl->FHandle = Wnd;
        w->Object = ctl;
    }
    TMessage m;
    m.Msg = Msg;
    m.WParam = WParam;
    m.LParam = LParam;
    m.Result = 0;
    // An exception is reported with the control as sender, and the window system gets back
    // whatever Result holds by then, 0 if nothing was set.
    Reported(ctl, [&] { ctl->FWindowProc(m); });
    FreeDeviceContexts();
    // Read from the local record and not from the control, which the message may have destroyed.
    return m.Result;
}

// Sees a message before the handler tables do. Returning early keeps it from TControl::WndProc and
// so from its handler; leaving the switch passes it on.
void TWinControl::WndProc(TMessage& Message) {
    switch (Message.Msg) {
    case WM_SETFOCUS: {
        TCustomForm* form = Forms::GetParentForm(this);
        // If the form refuses the focus, the message is dropped and no handler takes this control
        // for the focused one. A control outside a form goes straight on.
        if (form != nullptr && !form->SetFocusedControl(this)) return;
        break;
    }
    case WM_KILLFOCUS:
        if (FControlState.Contains(csFocusing)) return;
        break;
    case WM_CANCELMODE: {
        // A windowless child captures the mouse through this window, so the cancelling has to be
        // passed on to it. The control's own handling follows all the same.
        TControl* cap = GetCaptureControl();
        if (FHandle != nullptr && Windows::GetCapture() == FHandle && cap != nullptr && cap != this &&
            cap->GetParent() == this)
            cap->Perform(WM_CANCELMODE, 0, 0);
        break;
    }
    default:
        // The wheel is left out of the search for a windowless child, so it is handled by this
        // control itself.
        if (Message.Msg >= WM_MOUSEFIRST && Message.Msg <= WM_MOUSELAST && Message.Msg != WM_MOUSEWHEEL) {
            TWMMouse mouse(Message);
            if (IsControlMouseMsg(mouse)) {
                // A result of 0 from the child still lets the window's default handling run.
                // FHandle is tested again because the child's handler may have destroyed the
                // window.
                if (Message.Result == 0 && FHandle != nullptr)
                    Windows::DefWindowProc(FHandle, Message.Msg, Message.WParam, Message.LParam);
                return;
            }
        }
        break;
    }
    TControl::WndProc(Message);
}

// Finds the windowless child a mouse message belongs to and performs it there. While this window
// has the capture, the capturing child gets the message wherever the pointer is; otherwise it goes
// to the topmost enabled child at the point. False means the message is this control's own.
bool TWinControl::IsControlMouseMsg(TWMMouse& Message) {
    TControl* control = nullptr;
    if (FHandle != nullptr && Windows::GetCapture() == FHandle) {
        TControl* cap = GetCaptureControl();
        if (cap != nullptr && cap != this && cap->GetParent() == this) control = cap;
    } else {
        control = ControlAtPos(Message.Pos(), false);
    }
    if (control == nullptr) return false;
    // The child gets the position relative to itself: with the child at (40, 10), a click at (55,
    // 12) arrives as (15, 2). Under capture the result may be negative.
    TPoint p{Message.XPos() - control->GetLeft(), Message.YPos() - control->GetTop()};
    Message.Result = control->Perform(Message.Msg, Message.Message.WParam, PointToSmallPoint(p));
    return true;
}

// Last stop for a message no handler has finished. Without a window TControl deals with it; with
// one it goes to the window procedure the class had before the framework took over.
void TWinControl::DefaultHandler(TMessage& Message) {
    if (FHandle == nullptr) {
        TControl::DefaultHandler(Message);
        return;
    }
    // A child window asks its parent for its colours; the parent hands the question to the child's
    // control, which answers with its font colour and brush.
    if (Message.Msg >= WM_CTLCOLORMSGBOX && Message.Msg <= WM_CTLCOLORSTATIC) {
        // LParam holds the child's window handle. Adding CN_BASE lets the child tell this message,
        // which is about itself, from one sent by its own children.
        Message.Result = Windows::SendMessage(reinterpret_cast<HWND>(Message.LParam), CN_BASE + Message.Msg,
                                              Message.WParam, Message.LParam);
        return;
    }
    // Here the control is the child being asked. The text colours are set in the DC and the result
    // is the brush for the background. A control that handles the CN_ message itself comes before
    // this answer.
    if (Message.Msg >= CN_CTLCOLORMSGBOX && Message.Msg <= CN_CTLCOLORSTATIC) {
        HDC dc = reinterpret_cast<HDC>(Message.WParam);
        Windows::SetTextColor(dc, Graphics::ColorToRGB(FFont->GetColor()));
        Windows::SetBkColor(dc, Graphics::ColorToRGB(FBrush->GetColor()));
        Message.Result = reinterpret_cast<LRESULT>(FBrush->GetHandle());
        return;
    }
    // A text change goes to TControl as well as to the window, and the window's result is the one
    // returned.
    if (Message.Msg == WM_SETTEXT) TControl::DefaultHandler(Message);
    // For a control made by CreateSubClass, FDefWndProc is the system class's own procedure, which
    // does the real work of that kind of window.
    Message.Result = Windows::CallWindowProc(FDefWndProc != nullptr ? FDefWndProc : Windows::DefWindowProc,
                                             FHandle, Message.Msg, Message.WParam, Message.LParam);
}

// ---------------------------------------------------------------------------------------------------
// The window.

HWND TWinControl::GetHandle() {
    // Asking for the handle creates the window, and those of the parents, if they don't exist.
    // Code that just wants to look must test FHandle or HandleAllocated.
    HandleNeeded();
    return FHandle;
}

// The parent's window comes first, as the new window is created inside it. CreateHandle tests
// FHandle once more, in case making the parent's window has already made this one.
void TWinControl::HandleNeeded() {
    if (FHandle != nullptr) return;
    if (FParent != nullptr) FParent->HandleNeeded();
    CreateHandle();
}

// Gives either the sunken edge or the plain line, not both. PaintTo looks for these same two
// styles when it draws the border of a copy.
void TWinControl::AddBorderStyle(TCreateParams& Params, TBorderStyle Border) const {
    if (Border != bsSingle) return;
    if (Controls::NewStyleControls && GetCtl3D())
        Params.ExStyle |= WS_EX_CLIENTEDGE;
    else
        Params.Style |= WS_BORDER;
}

// Starts from an empty record, so whatever was in Params is lost: an override has to call this
// first and make its changes afterwards. CreateWnd then reads the result.
void TWinControl::CreateParams(TCreateParams& Params) {
    Params = TCreateParams{};
    Params.Caption = FText;
    Params.Style = WS_CHILD | WS_CLIPSIBLINGS;
    // A container leaves its child windows out when it paints, so it doesn't draw over them, and
    // is marked as one whose children take part in keyboard navigation.
    if (FControlStyle.Contains(csAcceptsControls)) {
        Params.Style |= WS_CLIPCHILDREN;
        Params.ExStyle |= WS_EX_CONTROLPARENT;
    }
    if (!FEnabled) Params.Style |= WS_DISABLED;
    if (FTabStop) Params.Style |= WS_TABSTOP;
    if (UseRightToLeftReading()) Params.ExStyle |= WS_EX_RTLREADING;
    Params.X = FLeft;
    Params.Y = FTop;
    Params.Width = FWidth;
    Params.Height = FHeight;
    // A parent control goes before a foreign parent window, and GetHandle creates the parent's
    // window if need be. With neither, CreateWnd refuses to make a child window.
    Params.WndParent = FParent != nullptr ? FParent->GetHandle() : FParentWindow;
    Params.WindowClass.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    Params.WindowClass.lpfnWndProc = Windows::DefWindowProc;
    Params.WindowClass.hCursor = Windows::LoadCursor(nullptr, IDC_ARROW);
    // The class has no background brush because WMEraseBkgnd fills the window with the control's
    // own.
    Params.WindowClass.hbrBackground = nullptr;
    Params.WindowClass.hInstance = HInstance;
    Params.WinClassName = ClassName();
}

// Takes the settings of an existing window class as the base of the control's own. Its window
// procedure comes along in lpfnWndProc, and CreateWnd keeps that as FDefWndProc, so the system's
// behaviour lies beneath the control's handlers.
void TWinControl::CreateSubClass(TCreateParams& Params, const char* ControlClassName) {
    if (ControlClassName == nullptr) return;
    Winint::RegisterSystemClasses();
    HINSTANCE instance = Params.WindowClass.hInstance;
    Windows::GetClassInfo(instance, ControlClassName, Params.WindowClass);
    // GetClassInfo overwrites the whole record, and the new class has to be registered for this
    // module.
    Params.WindowClass.hInstance = instance;
    // Kinds of DC that belong to a class or window and global registration aren't taken over. The
    // redraw styles are added so that a change of size repaints the whole window.
    Params.WindowClass.style =
        (Params.WindowClass.style & ~(CS_OWNDC | CS_CLASSDC | CS_PARENTDC | CS_GLOBALCLASS)) | CS_VREDRAW |
        CS_HREDRAW;
}

// Creates the window, puts it at its place among its siblings and then takes the children's anchor
// rules again, since the window's client area is what AlignControls measures them against.
void TWinControl::CreateHandle() {
    if (FHandle != nullptr) return;
    CreateWnd();
    // A window may be created long after its siblings. Placing it right behind the next higher one
    // that has a window keeps the window order equal to the order of FWinControls.
    if (FParent != nullptr && FHandle != nullptr)
        Windows::SetWindowPos(FHandle, FParent->PrecedingWindow(this), 0, 0, 0, 0,
                              SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    for (int i = 0; i < GetControlCount(); ++i)
        GetControls(i)->UpdateAnchorRules();
}

// Goes from parameters to window class to window, then takes the real bounds and sends the font.
// Throws if a child window has no parent, or if the class or the window can't be made.
void TWinControl::CreateWnd() {
    TCreateParams params;
    CreateParams(params);
    if (params.WndParent == nullptr && (params.Style & WS_CHILD) != 0)
        throw EInvalidOperation("Control '" + Name() + "' has no parent window");
    // Kept before MainWndProc takes its place in the registered class, or DefaultHandler would
    // have nothing to pass messages on to.
    FDefWndProc = params.WindowClass.lpfnWndProc;
    // One window class per class name, class style and character width: the framework's controls
    // differ in their double-click and redraw styles, and a few take typed text as UTF-16.
    AnsiString cls = params.WinClassName;
    HINSTANCE inst = params.WindowClass.hInstance;
    WNDCLASS existing;
    // The plain name goes to whichever variant registers first; one that differs gets a suffix.
    if (Windows::GetClassInfo(inst, cls.c_str(), existing) &&
        (existing.lpfnWndProc != &TWinControl::MainWndProc || existing.style != params.WindowClass.style ||
         Windows::IsClassUnicode(inst, cls.c_str()) != params.Unicode)) {
        char suffix[16];
        // The redraw styles (1 and 2) and double clicks (8) make B in hexadecimal, so the suffix
        // is ".B", or ".BW" for UTF-16 text. Eight digits, the dot, the W and the end mark fit in
        // the 16 characters.
        std::snprintf(suffix, sizeof suffix, ".%X%s", params.WindowClass.style, params.Unicode ? "W" : "");
        cls += suffix;
    }
    // Looked up again because the name may have changed; a variant registered by an earlier
    // control is used as it is.
    if (!Windows::GetClassInfo(inst, cls.c_str(), existing)) {
        WNDCLASS wc = params.WindowClass;
        wc.lpfnWndProc = &TWinControl::MainWndProc;
        wc.lpszClassName = cls.c_str();
        bool registered = params.Unicode ? Windows::RegisterClassW(wc) : Windows::RegisterClass(wc);
        if (!registered) throw EOutOfResources("Error creating window class");
    }
    params.WinClassName = cls;
    CreationControl = this;
    {
        // Set back however the creation ends, also by an exception. If it stayed set, the next
        // window without a control would be bound to this one.
        TScopeExit created([] { CreationControl = nullptr; });
        CreateWindowHandle(params);
    }
    if (FHandle == nullptr) throw EOutOfResources("Error creating window");
    // CreateWindowHandle passes no identifier, so a child window still at 0 gets its handle as
    // one. ChildWithId relies on this to tell the children apart.
    if ((Windows::GetWindowLong(FHandle, GWL_STYLE) & WS_CHILD) != 0 &&
        Windows::GetWindowLong(FHandle, GWL_ID) == 0)
        Windows::SetWindowLong(FHandle, GWL_ID, reinterpret_cast<LONG_PTR>(FHandle));
    // The window may not have got the size and place asked for; the control takes over what it
    // really has.
    UpdateBounds();
    // A new window knows nothing of the control's font until it is told.
    DeliverMessage(WM_SETFONT, reinterpret_cast<WPARAM>(FFont->GetHandle()), 1);
}

void TWinControl::CreateWindowHandle(const TCreateParams& Params) {
    HWND h = Windows::CreateWindowEx(Params.ExStyle, Params.WinClassName.c_str(), Params.Caption.c_str(),
                                     Params.Style, Params.X, Params.Y, Params.Width, Params.Height,
                                     Params.WndParent, nullptr, Params.WindowClass.hInstance, Params.Param);
    // As a rule MainWndProc has set FHandle by now. On failure nothing is assigned here, and
    // CreateWnd throws if FHandle is null.
    if (h != nullptr) FHandle = h;
}

// The children go first and through their own DestroyWnd, which saves their texts. Destroying this
// window alone would take their windows down without that. The list is copied because it may
// change meanwhile.
void TWinControl::DestroyHandle() {
    if (FHandle == nullptr) return;
    for (TWinControl* c : std::vector<TWinControl*>(FWinControls))
        c->DestroyHandle();
    DestroyWnd();
}

// Saves what would be lost with the window, then destroys it. The control itself lives on and can
// create a new window later.
void TWinControl::DestroyWnd() {
    // The text lives on in the control.
    FText = GetText();
    // The canvas may hold a DC of this window, which has to be given back before the window goes.
    if (auto* cc = dynamic_cast<TCustomControl*>(this)) {
        if (auto* canvas = dynamic_cast<TControlCanvas*>(cc->GetCanvas())) canvas->FreeHandle();
    }
    DestroyWindowHandle();
}

// The flag keeps WMWindowPosChanged from taking over bounds while the window is going away.
// WMNCDestroy clears FHandle during the call, hence the copy; clearing it again here covers a
// window that didn't get that far.
void TWinControl::DestroyWindowHandle() {
    FControlState.Include(csDestroyingHandle);
    HWND h = FHandle;
    if (h != nullptr) Windows::DestroyWindow(h);
    FControlState.Exclude(csDestroyingHandle);
    FHandle = nullptr;
    FShowing = false;
}

// Goes through a message so that a derived control can handle the recreation itself. Without a
// window there is nothing to do, as the next one is made from the current settings.
void TWinControl::RecreateWnd() {
    if (FHandle != nullptr) Perform(CM_RECREATEWND, 0, 0);
}

void TWinControl::SetParentWindow(HWND Value) {
    // A parent control goes before a foreign window, so the call has no effect while there is one.
    if (FParent != nullptr || FParentWindow == Value) return;
    const Paintcheck::TChangeScope change(this, "SetParentWindow");
    // With an old and a new parent window the existing window is just moved over. Otherwise it is
    // destroyed, and UpdateControlState makes a new one if the control should show.
    if (FHandle != nullptr && FParentWindow != nullptr && Value != nullptr) {
        FParentWindow = Value;
        Windows::SetParent(FHandle, Value);
    } else {
        DestroyHandle();
        FParentWindow = Value;
    }
    UpdateControlState();
}

// Copies the window's real rectangle into the fields, for once there is a window it decides where
// the control is.
void TWinControl::UpdateBounds() {
    if (FHandle == nullptr) return;
    TRect r;
    Windows::GetWindowRect(FHandle, r);
    // A child's position is kept relative to its parent's client area: a left edge at 130 on the
    // screen, with the parent's area starting at 100, gives 30. A top-level window keeps screen
    // coordinates.
    if ((Windows::GetWindowLong(FHandle, GWL_STYLE) & WS_CHILD) != 0)
        Windows::MapWindowPoints(nullptr, Windows::GetParent(FHandle), r);
    // Several messages lead here for one move, so the anchor rules are taken again just when
    // something really changed.
    if (r.Left != FLeft || r.Top != FTop || r.Width() != FWidth || r.Height() != FHeight) {
        FLeft = r.Left;
        FTop = r.Top;
        FWidth = r.Width();
        FHeight = r.Height();
        UpdateAnchorRules();
    }
}

// Brings the window in line with FVisible. Showing creates the missing windows, those of the
// children included; hiding keeps the window and just takes it off the screen.
void TWinControl::UpdateShowing() {
    bool show = FVisible && !FControlState.Contains(csReadingState);
    if (show) {
        if (FHandle == nullptr) CreateHandle();
        // The children come before this window is shown, so it appears with them in place.
        for (TWinControl* c : std::vector<TWinControl*>(FWinControls))
            c->UpdateShowing();
    }
    if (FHandle != nullptr && FShowing != show) {
        // Set before the message because CMShowingChanged reads it to choose between showing and
        // hiding. If a handler throws, the old value comes back and a later call can try again.
        FShowing = show;
        TScopeFail back([this, show] { FShowing = !show; });
        Perform(CM_SHOWINGCHANGED, 0, 0);
    }
}

// Climbs to the topmost parent and gives up at the first one that isn't showing, because
// UpdateShowing on that parent will reach this control later. Windows are made just under a form
// or in a foreign parent window.
void TWinControl::UpdateControlState() {
    TWinControl* c = this;
    while (c->FParent != nullptr) {
        c = c->FParent;
        if (!c->FShowing) return;
    }
    if (dynamic_cast<TCustomForm*>(c) != nullptr || c->FParentWindow != nullptr) UpdateShowing();
}

void TWinControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    // Limits come before the comparison: a size that is cut back to the present one counts as no
    // change.
    FConstraints->Constrain(AWidth, AHeight);
    if (AWidth < 0) AWidth = 0;
    if (AHeight < 0) AHeight = 0;
    if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
    const Paintcheck::TChangeScope change(this, "SetBounds");
    // With a window the fields aren't set here. SetWindowPos brings messages such as
    // WM_WINDOWPOSCHANGED, and UpdateBounds then copies what the window accepted.
    if (FHandle != nullptr && !Windows::IsIconic(FHandle)) {
        Windows::SetWindowPos(FHandle, nullptr, ALeft, ATop, AWidth, AHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    } else {
        // Without a window, or with a minimised one, no size message will do this work, so the
        // fields are set and Resize is called by hand.
        bool sized = AWidth != FWidth || AHeight != FHeight;
        FLeft = ALeft;
        FTop = ATop;
        FWidth = AWidth;
        FHeight = AHeight;
        if (FHandle != nullptr) {
            // A minimised window keeps its icon state; the new bounds become the ones it takes
            // when it is restored.
            WINDOWPLACEMENT wp;
            Windows::GetWindowPlacement(FHandle, wp);
            wp.rcNormalPosition = GetBoundsRect();
            Windows::SetWindowPlacement(FHandle, wp);
        }
        if (sized && !ComponentState().Contains(csLoading)) Resize();
    }
    UpdateAnchorRules();
    RequestAlign();
}

// A control that has no window, no parent of either kind and isn't a form answers from its own
// size, since CreateWnd would refuse to make its window. In other cases the question creates the
// window.
TRect TWinControl::GetClientRect() {
    if (FHandle == nullptr && FParent == nullptr && FParentWindow == nullptr &&
        dynamic_cast<TCustomForm*>(this) == nullptr)
        return TControl::GetClientRect();
    TRect r;
    Windows::GetClientRect(GetHandle(), r);
    return r;
}

TPoint TWinControl::GetClientOrigin() {
    TPoint p{0, 0};
    Windows::ClientToScreen(GetHandle(), p);
    return p;
}

// WParam 0 says that the control itself is to be repainted; CMInvalidate uses 1 for a notice
// coming from a child.
void TWinControl::Invalidate() {
    Perform(CM_INVALIDATE, 0, 0);
}

void TWinControl::Repaint() {
    Invalidate();
    Update();
}

void TWinControl::Update() {
    if (FHandle != nullptr) Windows::UpdateWindow(FHandle);
}

// A window living in a foreign parent is destroyed first, and FParentWindow cleared, so that the
// next one is created inside the new parent control.
void TWinControl::SetParent(TWinControl* AParent) {
    if (FParent == nullptr && AParent != nullptr && FParentWindow != nullptr) {
        const Paintcheck::TChangeScope change(this, "SetParent");
        DestroyHandle();
        FParentWindow = nullptr;
    }
    TControl::SetParent(AParent);
}

// The window is handed back along with the DC, because releasing the DC takes both.
HDC TWinControl::GetDeviceContext(HWND& WindowHandle) {
    HDC dc = Windows::GetDC(GetHandle());
    if (dc == nullptr) throw EOutOfResources("Error creating window device context");
    WindowHandle = FHandle;
    return dc;
}

// Changes the window order and the list together. The end of FWinControls is the top: ControlAtPos
// searches from there, and PaintTo paints it last.
void TWinControl::SetZOrder(bool TopMost) {
    if (FHandle != nullptr)
        Windows::SetWindowPos(FHandle, TopMost ? HWND_TOP : HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    if (FParent == nullptr) return;
    auto& list = FParent->FWinControls;
    auto it = std::find(list.begin(), list.end(), this);
    if (it == list.end()) return;
    list.erase(it);
    if (TopMost)
        list.push_back(this);
    else
        list.insert(list.begin(), this);
}

// Finds the nearest sibling above Control that has a window. With A, B and C in the list and no
// window for B, the answer for A is C's window. HWND_TOP means that nothing lies above.
HWND TWinControl::PrecedingWindow(TWinControl* Control) const {
    auto it = std::find(FWinControls.begin(), FWinControls.end(), Control);
    if (it != FWinControls.end())
        for (++it; it != FWinControls.end(); ++it)
            if ((*it)->FHandle != nullptr) return (*it)->FHandle;
    return HWND_TOP;
}

void TWinControl::ActionChange(TObject* Sender, bool CheckDefaults) {
    TControl::ActionChange(Sender, CheckDefaults);
    // With CheckDefaults set, a help context already given to the control is kept, and the
    // action's is taken just where there is none.
    if (auto* action = dynamic_cast<TCustomAction*>(Sender))
        if (!CheckDefaults || GetHelpContext() == 0) SetHelpContext(action->GetHelpContext());
}

TActionLinkClass TWinControl::GetActionLinkClass() {
    return ActionLinkClass<TWinControlActionLink>();
}

// InsertControl leaves out the parent's settings and the showing of the window while a control is
// being read. Both are caught up here for Ctl3D and the window.
void TWinControl::Loaded() {
    TControl::Loaded();
    if (FParent != nullptr) Perform(CM_PARENTCTL3DCHANGED, 0, 0);
    UpdateControlState();
}

// ---------------------------------------------------------------------------------------------------
// Children.

TControl* TWinControl::GetControls(int Index) const {
    if (Index < 0 || Index >= GetControlCount())
        throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
    // One index runs over both lists, windowless children first. With two of those and three
    // windowed ones, index 3 is FWinControls[1].
    size_t i = static_cast<size_t>(Index);
    if (i < FControls.size()) return FControls[i];
    return FWinControls[i - FControls.size()];
}

// Inserting under the present parent does nothing. CM_CONTROLLISTCHANGE goes out before the lists
// change and CM_CONTROLCHANGE once the child is in place; RemoveControl sends them in the reverse
// order.
void TWinControl::InsertControl(TControl* AControl) {
    if (AControl == nullptr || AControl->FParent == this) return;
    // Walks up from here, so a control can't be put into itself or into one of its own children.
    // Such a ring would make the loops that follow FParent endless.
    for (TWinControl* p = this; p != nullptr; p = p->FParent)
        if (p == AControl) throw EInvalidOperation("A control cannot be its own parent");
    Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<WPARAM>(AControl), 1);
    if (auto* w = dynamic_cast<TWinControl*>(AControl)) {
        FWinControls.push_back(w);
        FTabList.push_back(w);
    } else {
        FControls.push_back(AControl);
    }
    AControl->FParent = this;
    // While the control is being read its own settings are still to come, so the parent's aren't
    // passed down yet.
    if (!AControl->ComponentState().Contains(csReading)) {
        AControl->Perform(CM_PARENTCOLORCHANGED, 0, 0);
        AControl->Perform(CM_PARENTFONTCHANGED, 0, 0);
        AControl->Perform(CM_PARENTSHOWHINTCHANGED, 0, 0);
        if (auto* w = dynamic_cast<TWinControl*>(AControl)) {
            w->Perform(CM_PARENTCTL3DCHANGED, 0, 0);
            // A windowed child gets its window if this control is showing; a windowless one just
            // asks for its area to be painted.
            w->UpdateControlState();
        } else if (FHandle != nullptr) {
            AControl->Invalidate();
        }
        AlignControl(AControl);
    }
    Perform(CM_CONTROLCHANGE, reinterpret_cast<WPARAM>(AControl), 1);
}

// A control that isn't a child of this one is left alone. What depends on the link to the parent
// is undone first, and FParent is cleared after that.
void TWinControl::RemoveControl(TControl* AControl) {
    if (AControl == nullptr || AControl->FParent != this) return;
    Perform(CM_CONTROLCHANGE, reinterpret_cast<WPARAM>(AControl), 0);
    if (auto* w = dynamic_cast<TWinControl*>(AControl)) {
        // The form is found through FParent, so the focus has to go before the link does. The
        // child's window goes too, as it was created inside this one.
        w->RemoveFocus(true);
        w->DestroyHandle();
        FWinControls.erase(std::remove(FWinControls.begin(), FWinControls.end(), w), FWinControls.end());
        FTabList.erase(std::remove(FTabList.begin(), FTabList.end(), w), FTabList.end());
    } else {
        // The area has to be marked for painting while the child still knows its parent. A capture
        // is given up so that the mouse doesn't stay tied to a control that has left.
        if (FHandle != nullptr) AControl->InvalidateControl(AControl->GetVisible(), false);
        if (GetCaptureControl() == AControl) SetCaptureControl(nullptr);
        FControls.erase(std::remove(FControls.begin(), FControls.end(), AControl), FControls.end());
    }
    AControl->FParent = nullptr;
    Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<WPARAM>(AControl), 0);
    // Aligned siblings take up the room that has become free.
    Realign();
}

// A control contains itself. Null, or a control from another tree, ends the climb at null and
// gives false.
bool TWinControl::ContainsControl(TControl* Control) const {
    while (Control != nullptr && Control != this)
        Control = Control->FParent;
    return Control == this;
}

// Searches from the end of the lists, so the topmost control wins. Windowed children come first
// because their windows lie over the surface the windowless ones are painted on.
TControl* TWinControl::ControlAtPos(const TPoint& Pos, bool AllowDisabled, bool AllowWinControls) {
    auto hit = [&](TControl* c) {
        TPoint p{Pos.X - c->FLeft, Pos.Y - c->FTop};
        if (!PtInRect(c->GetClientRect(), p)) return false;
        if (!c->FVisible || !(c->GetEnabled() || AllowDisabled)) return false;
        // The control has the last word: a result of 0 for CM_HITTEST makes this point a miss, and
        // the search goes on with what lies below.
        return c->Perform(CM_HITTEST, 0, PointToSmallPoint(p)) != 0;
    };
    if (AllowWinControls)
        for (auto it = FWinControls.rbegin(); it != FWinControls.rend(); ++it)
            if (hit(*it)) return *it;
    for (auto it = FControls.rbegin(); it != FControls.rend(); ++it)
        if (hit(*it)) return *it;
    return nullptr;
}

// Passes one and the same message record to the children, windowless ones first, and stops at the
// first that leaves a result other than 0. The count is read again on each pass, so a child may
// leave the list meanwhile.
void TWinControl::Broadcast(TMessage& Message) {
    for (int i = 0; i < GetControlCount(); ++i) {
        GetControls(i)->GetWindowProc()(Message);
        if (Message.Result != 0) return;
    }
}

// Meant to reach all children, so their handlers must leave Result at 0; any other value ends the
// round early.
void TWinControl::NotifyControls(UINT Msg) {
    TMessage m;
    m.Msg = Msg;
    Broadcast(m);
}

// ---------------------------------------------------------------------------------------------------
// Alignment.

void TWinControl::DisableAlign() {
    // Calls nest, and each needs its EnableAlign, or alignment stays off for good.
    ++FAlignLevel;
}

void TWinControl::EnableAlign() {
    --FAlignLevel;
    // Requests that came while alignment was off are made up for by one pass over all children.
    if (FAlignLevel == 0 && FControlState.Contains(csAlignmentNeeded)) Realign();
}

void TWinControl::Realign() {
    AlignControl(nullptr);
}

// Null aligns for no child in particular. Nothing happens without a window, and while alignment is
// off the request is just noted in csAlignmentNeeded.
void TWinControl::AlignControl(TControl* AControl) {
    if (FHandle == nullptr || ComponentState().Contains(csDestroying)) return;
    if (FAlignLevel != 0) {
        FControlState.Include(csAlignmentNeeded);
        return;
    }
    // Moving the children raises new requests for alignment, which would come back in here;
    // raising the level turns them into a note.
    DisableAlign();
    TScopeExit aligned([this] {
        // The note is cleared before EnableAlign looks at it. In the other order the requests
        // raised by this very pass would start the next one, without end.
        FControlState.Exclude(csAlignmentNeeded);
        EnableAlign();
    });
    TRect r = GetClientRect();
    AlignControls(AControl, r);
}

void TWinControl::AdjustClientRect(TRect&) {}

// Rect is the room still free, and shrinks as the edges are given out. In 300 by 200, a top
// control 30 high leaves (0, 30, 300, 200); a left one 50 wide then gets 50 by 170, and the client
// control the remaining 250 by 170. Controls without alignment come last and follow their anchors.
void TWinControl::AlignControls(TControl* AControl, TRect& Rect) {
    AdjustClientRect(Rect);
    // Says whether c1 lies nearer the edge than c2. Bottom and right compare the far edges. At
    // equal places a later control goes behind for top and left, but in front for bottom and
    // right.
    auto insertBefore = [](TControl* c1, TControl* c2, TAlign a) {
        switch (a) {
        case alTop:
            return c1->FTop < c2->FTop;
        case alBottom:
            return c1->FTop + c1->FHeight >= c2->FTop + c2->FHeight;
        case alLeft:
            return c1->FLeft < c2->FLeft;
        case alRight:
            return c1->FLeft + c1->FWidth >= c2->FLeft + c2->FWidth;
        default:
            return false;
        }
    };
    // Moves a child without its anchor rules being taken again from the new place.
    auto moveAnchored = [](TControl* c, int l, int t, int w, int h) {
        c->FAnchorMove = true;
        TScopeExit moved([c] { c->FAnchorMove = false; });
        c->SetBounds(l, t, w, h);
    };
    auto doPosition = [&](TControl* c, TAlign a) {
        if (a == alNone) {
            // No parent size has been recorded yet, so there is nothing to measure from; this also
            // keeps a zero out of the divisions below.
            if (c->FOriginalParentSize.X == 0 || c->FOriginalParentSize.Y == 0) return;
            int l = c->FLeft, t = c->FTop, w = c->FWidth, h = c->FHeight;
            TRect pr = GetClientRect();
            TPoint ps{pr.Right, pr.Bottom};
            TAnchors an = c->FAnchors;
            // The distance to the parent's right edge is kept. With a parent grown from 400 to
            // 500, a control anchored on both sides with a rule of 150 becomes 250 wide; one
            // anchored right alone, with a rule of 300, moves to 400.
            if (an.Contains(akRight)) {
                if (an.Contains(akLeft))
                    w = ps.X - (c->FOriginalParentSize.X - c->FAnchorRules.X);
                else
                    l = ps.X - (c->FOriginalParentSize.X - c->FAnchorRules.X);
            } else if (!an.Contains(akLeft)) {
                // Anchored to neither side, the rule is the control's centre, which keeps its
                // share of the width. A centre at 100 of 400 goes to 125 of 500, so a control 50
                // wide starts at 100.
                l = Windows::MulDiv(c->FAnchorRules.X, ps.X, c->FOriginalParentSize.X) - w / 2;
            }
            if (an.Contains(akBottom)) {
                if (an.Contains(akTop))
                    h = ps.Y - (c->FOriginalParentSize.Y - c->FAnchorRules.Y);
                else
                    t = ps.Y - (c->FOriginalParentSize.Y - c->FAnchorRules.Y);
            } else if (!an.Contains(akTop)) {
                t = Windows::MulDiv(c->FAnchorRules.Y, ps.Y, c->FOriginalParentSize.Y) - h / 2;
            }
            moveAnchored(c, l, t, w, h);
            return;
        }
        // Starts with all the free room; the cases cut it down to a strip. alClient and alCustom
        // take it whole and leave Rect as it is, so several of them lie over one another.
        int l = Rect.Left, t = Rect.Top, w = Rect.Width(), h = Rect.Height();
        switch (a) {
        case alTop:
            h = c->FHeight;
            Rect.Top += h;
            break;
        case alBottom:
            h = c->FHeight;
            Rect.Bottom -= h;
            t = Rect.Bottom;
            break;
        case alLeft:
            w = c->FWidth;
            Rect.Left += w;
            break;
        case alRight:
            w = c->FWidth;
            Rect.Right -= w;
            l = Rect.Right;
            break;
        default:
            break;
        }
        moveAnchored(c, l, t, w, h);
        // A control that could not take the size it was given keeps the room it took.
        if (c->FWidth != w || c->FHeight != h) {
            switch (a) {
            case alTop:
                Rect.Top -= h - c->FHeight;
                break;
            case alBottom:
                Rect.Bottom += h - c->FHeight;
                break;
            case alLeft:
                Rect.Left -= w - c->FWidth;
                break;
            case alRight:
                Rect.Right += w - c->FWidth;
                break;
            default:
                break;
            }
        }
    };
    auto doAlign = [&](TAlign a) {
        std::vector<TControl*> list;
        // The control that caused the alignment is entered first, and the others are sorted around
        // it by position.
        if (AControl != nullptr && AControl->FAlign == a && (a == alNone || AControl->FVisible))
            list.push_back(AControl);
        for (int i = 0; i < GetControlCount(); ++i) {
            TControl* c = GetControls(i);
            // A hidden control takes no room at an edge, but one without alignment still follows
            // its anchors, so it is in the right place when shown.
            if (c->FAlign != a || (a != alNone && !c->FVisible) || c == AControl) continue;
            size_t j = 0;
            while (j < list.size() && !insertBefore(c, list[j], a))
                ++j;
            list.insert(list.begin() + static_cast<std::ptrdiff_t>(j), c);
        }
        for (TControl* c : list)
            doPosition(c, a);
    };
    doAlign(alTop);
    doAlign(alBottom);
    doAlign(alLeft);
    doAlign(alRight);
    doAlign(alClient);
    doAlign(alCustom);
    doAlign(alNone);
}

// ---------------------------------------------------------------------------------------------------
// Painting.

void TWinControl::PaintWindow(HDC DC) {
    // The DC travels in WParam. The message goes straight to DefaultHandler, since performing it
    // would lead through WMPaint and PaintHandler back to here.
    TMessage m;
    m.Msg = WM_PAINT;
    m.WParam = reinterpret_cast<WPARAM>(DC);
    DefaultHandler(m);
}

// Paints the windowless children in list order, so a later one covers an earlier one. A First that
// isn't in the list means all of them.
void TWinControl::PaintControls(HDC DC, TControl* First) {
    size_t start = 0;
    if (First != nullptr) {
        auto it = std::find(FControls.begin(), FControls.end(), First);
        if (it != FControls.end()) start = static_cast<size_t>(it - FControls.begin());
    }
    for (size_t i = start; i < FControls.size(); ++i) {
        TControl* c = FControls[i];
        if (!c->FVisible) continue;
        TRect clip;
        Windows::GetClipBox(DC, &clip);
        TRect b = c->GetBoundsRect(), inter;
        // A child outside the area to paint is passed over before any state is saved for it.
        if (!IntersectRect(inter, clip, b)) continue;
        TSaveDC saved(DC);
        POINT org;
        Windows::GetWindowOrgEx(DC, &org);
        // Shifts the origin so that the child paints from (0, 0): at (40, 10) in a parent with
        // origin (0, 0), the origin becomes (-40, -10). The clip then holds it to its own size,
        // and the saved state undoes both.
        Windows::SetWindowOrgEx(DC, org.X - c->FLeft, org.Y - c->FTop, nullptr);
        Windows::IntersectClipRect(DC, 0, 0, c->FWidth, c->FHeight);
        c->Perform(WM_PAINT, reinterpret_cast<WPARAM>(DC), 0);
        if (i >= FControls.size()) break;
    }
}

void TWinControl::LayOutControlsForPaint(const TRect& Area, TControl* First) {
    // A layout may add or remove controls: each is looked for again before it is laid out.
    const std::vector<TControl*> controls = FControls;
    // A First that isn't found means starting from the beginning, the same rule as in
    // PaintControls.
    auto it = First != nullptr ? std::find(controls.begin(), controls.end(), First) : controls.begin();
    if (it == controls.end()) it = controls.begin();
    for (; it != controls.end(); ++it) {
        TControl* c = *it;
        if (std::find(FControls.begin(), FControls.end(), c) == FControls.end() || !c->FVisible) continue;
        TRect part;
        // Just the part of the area that falls on the child is laid out, moved into the child's
        // own coordinates.
        if (!IntersectRect(part, Area, c->GetBoundsRect())) continue;
        Types::OffsetRect(part, -c->FLeft, -c->FTop);
        c->LayOutForPaint(part);
    }
}

void TWinControl::LayOutUpdateRegion() {
    // Laying out may show or hide a bar or move a part, which adds to the area to paint: the area is laid
    // out again until it stays. A paint of nothing (a window of no size) is laid out once all the same.
    TRect laid{};
    // Three passes are the limit, so a layout that keeps changing the area can't hold up the paint
    // for good. The window is checked each time because a layout may destroy it.
    for (int pass = 0; pass < 3 && HandleAllocated(); ++pass) {
        TRect area{};
        const bool some = Windows::GetUpdateRect(FHandle, &area, false);
        // Ends when nothing is left to paint or the area is the one just laid out. The first pass
        // runs in any case.
        if (pass > 0 && (!some || area == laid)) return;
        laid = area;
        LayOutForPaint(area);
        if (some) LayOutControlsForPaint(area, nullptr);
    }
}

// Paints the control's own surface and then its windowless children, into the DC of the message or
// one of its own.
void TWinControl::PaintHandler(TWMPaint& Message) {
    HDC dc = Message.DC();
    // Without a DC in the message this is the window's own paint cycle.
    std::optional<TPaintDC> paint;
    if (dc == nullptr) dc = paint.emplace(GetHandle()).Get();
    if (FControls.empty()) {
        PaintWindow(dc);
    } else {
        // The block matters: the saved state comes back at its end, so the areas cut out for the
        // opaque children are open again when PaintControls paints them.
        TSaveDC saved(dc);
        int clip = SIMPLEREGION;
        // An opaque child covers its whole rectangle, so painting beneath it would be wasted and
        // could flicker. If nothing remains of the area, the own surface isn't painted at all.
        for (TControl* c : FControls) {
            if (c->FVisible && c->FControlStyle.Contains(csOpaque)) {
                clip = Windows::ExcludeClipRect(dc, c->FLeft, c->FTop, c->FLeft + c->FWidth,
                                                c->FTop + c->FHeight);
                if (clip == NULLREGION) break;
            }
        }
        if (clip != NULLREGION) PaintWindow(dc);
    }
    PaintControls(dc, nullptr);
}

// A DC in the message means that the caller has chosen where to paint, so no buffer is used. A
// control without children or custom painting is left to the inherited handling; the others go
// through PaintHandler.
void TWinControl::WMPaint(TWMPaint& Message) {
    if (!FDoubleBuffered || Message.DC() != nullptr) {
        if (!FControlState.Contains(csCustomPaint) && GetControlCount() == 0)
            InheritedMessage(Message.Message);
        else
            PaintHandler(Message);
        return;
    }
    // Double-buffered: paint into a bitmap, then copy it to the window at once. The bitmap covers the
    // paint rectangle only (its logical origin is the client area's), so a control far larger than
    // what can be seen of it costs no more than that.
    TPaintDC paint(GetHandle());
    const TRect pr = paint.Area();
    // Nothing to paint, and a bitmap of no size is no use. The TPaintDC has still been made, so
    // the paint cycle is completed.
    if (IsRectEmpty(pr)) return;
    HDC dc = paint.Get();
    // Made to match the window's DC; a fresh memory DC would give a monochrome bitmap. The objects
    // go in reverse order, so the bitmap is out of the DC before it is deleted.
    TGdiObject<HBITMAP> bmp(Windows::CreateCompatibleBitmap(dc, pr.Width(), pr.Height()));
    TMemoryDC mem(dc);
    TSelectObject selected(mem.Get(), bmp.Get());
    // For a paint rectangle from (100, 50) to (300, 150), the bitmap is 200 by 100 and the logical
    // point (100, 50) falls on its first pixel. The painting code can use its usual coordinates.
    Windows::SetWindowOrgEx(mem.Get(), pr.Left, pr.Top, nullptr);
    // The new bitmap has no defined content, so the background is filled in first.
    Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(mem.Get()), reinterpret_cast<LPARAM>(mem.Get()));
    // With a DC in the message the call below takes the unbuffered way at the top, this time into
    // the bitmap. WParam is set back afterwards because the DC doesn't outlive this method.
    Message.Message.WParam = reinterpret_cast<WPARAM>(mem.Get());
    WMPaint(Message);
    Message.Message.WParam = 0;
    // The source has its origin shifted as well, so it starts at the same coordinates as the
    // target.
    Windows::BitBlt(dc, pr.Left, pr.Top, pr.Width(), pr.Height(), mem.Get(), pr.Left, pr.Top, SRCCOPY);
}

void TWinControl::WMEraseBkgnd(TWMEraseBkgnd& Message) {
    TRect r;
    Windows::GetClientRect(FHandle, r);
    Windows::FillRect(Message.DC(), &r, FBrush->GetHandle());
    // Tells the window system that the background is done.
    Message.Result = 1;
}

// The inherited handling takes off the standard frame first; the bevel and the border are then cut
// from what is left. With a bevel of 2 on all edges and a border of 3, each side loses 5.
// WMNCPaint draws into this same room, so the two must be changed together.
void TWinControl::WMNCCalcSize(TWMNCCalcSize& Message) {
    InheritedMessage(Message.Message);
    TRect& r = Message.CalcValidRects() ? Message.CalcSize_Params()->rgrc[0] : *Message.Rect();
    if (int e = BevelEdgeSize(); e > 0) {
        if (FBevelEdges.Contains(beLeft)) r.Left += e;
        if (FBevelEdges.Contains(beTop)) r.Top += e;
        if (FBevelEdges.Contains(beRight)) r.Right -= e;
        if (FBevelEdges.Contains(beBottom)) r.Bottom -= e;
    }
    InflateRect(r, -FBorderWidth, -FBorderWidth);
    // In a very small window the cuts may exceed the size; the client area then becomes empty and
    // not inverted.
    if (r.Right < r.Left) r.Right = r.Left;
    if (r.Bottom < r.Top) r.Bottom = r.Top;
}

// Draws the bevel and the border that WMNCCalcSize has kept free, working outward from the client
// area. The standard frame is left to the inherited handling at the end.
void TWinControl::WMNCPaint(TMessage& Message) {
    if (FBevelKind != bkNone || FBorderWidth > 0) {
        HDC dc = Windows::GetWindowDC(FHandle);
        TRect wr, cr;
        Windows::GetWindowRect(FHandle, wr);
        Windows::GetClientRect(FHandle, cr);
        TPoint o{0, 0};
        Windows::ClientToScreen(FHandle, o);
        // The window DC starts at the window's corner, so the client area is moved to match: a
        // window at 100 on the screen whose client area starts at 108 gives 8. Excluding it keeps
        // the fill off the contents.
        OffsetRect(cr, o.X - wr.Left, o.Y - wr.Top);
        Windows::ExcludeClipRect(dc, cr.Left, cr.Top, cr.Right, cr.Bottom);
        TRect border = cr;
        InflateRect(border, FBorderWidth, FBorderWidth);
        if (int e = BevelEdgeSize(); e > 0) {
            // The edge runs along the outside of the bevel; what it leaves of a wider bevel is filled
            // with the border below.
            UINT sides = 0;
            if (FBevelEdges.Contains(beLeft)) border.Left -= e, sides |= BF_LEFT;
            if (FBevelEdges.Contains(beTop)) border.Top -= e, sides |= BF_TOP;
            if (FBevelEdges.Contains(beRight)) border.Right += e, sides |= BF_RIGHT;
            if (FBevelEdges.Contains(beBottom)) border.Bottom += e, sides |= BF_BOTTOM;
            // Indexed by TBevelCut in its order: none, lowered, raised, space. A space draws
            // nothing, though BevelEdgeSize does keep room for it.
            constexpr UINT inner[] = {0, BDR_SUNKENINNER, BDR_RAISEDINNER, 0};
            constexpr UINT outer[] = {0, BDR_SUNKENOUTER, BDR_RAISEDOUTER, 0};
            // BF_ADJUST shrinks the rectangle to what lies inside the drawn edge, so the fill that
            // follows doesn't cover that edge.
            UINT flags = sides | BF_ADJUST | (FBevelKind == bkFlat ? BF_FLAT : 0u) |
                         (FBevelKind == bkSoft ? BF_SOFT : 0u) | (FCtl3D ? 0u : BF_MONO);
            Windows::DrawEdge(dc, &border, inner[FBevelInner] | outer[FBevelOuter], flags);
        }
        // Clipped to the inside of the edge and with the client area cut out, the fill reaches
        // just the ring between the two.
        Windows::IntersectClipRect(dc, border.Left, border.Top, border.Right, border.Bottom);
        TRect all{0, 0, wr.Width(), wr.Height()};
        Windows::FillRect(dc, &all, FBrush->GetHandle());
        Windows::ReleaseDC(FHandle, dc);
    }
    InheritedMessage(Message);
}

// The bounds come first so that the handlers see the new size, and Resize comes last, when the
// children are in their places. It is left out while the control is being loaded.
void TWinControl::WMSize(TWMSize& Message) {
    UpdateBounds();
    InheritedMessage(Message.Message);
    Realign();
    if (!ComponentState().Contains(csLoading)) Resize();
}

void TWinControl::WMMove(TWMMove& Message) {
    InheritedMessage(Message.Message);
    UpdateBounds();
}

void TWinControl::WMWindowPosChanged(TWMWindowPosChanged& Message) {
    // A window on its way out may still report a change of position, which mustn't overwrite the
    // control's bounds, as the next window is created from them.
    if (!FControlState.Contains(csDestroyingHandle)) UpdateBounds();
    InheritedMessage(Message.Message);
}

// The inherited handling comes first, so that the control's limits overrule the system's. A limit
// of 0 leaves the system's value standing.
void TWinControl::WMGetMinMaxInfo(TMessage& Message) {
    InheritedMessage(Message);
    auto* mm = reinterpret_cast<MINMAXINFO*>(Message.LParam);
    if (mm == nullptr) return;
    const TSizeConstraints& c = *FConstraints;
    if (c.GetMinWidth() > 0) mm->ptMinTrackSize.X = c.GetMinWidth();
    if (c.GetMinHeight() > 0) mm->ptMinTrackSize.Y = c.GetMinHeight();
    if (c.GetMaxWidth() > 0) mm->ptMaxTrackSize.X = c.GetMaxWidth();
    if (c.GetMaxHeight() > 0) mm->ptMaxTrackSize.Y = c.GetMaxHeight();
}

void TWinControl::ConstraintsChanged() {
    TControl::ConstraintsChanged();
    // A top-level window tells the window system its new limits.
    if (FHandle != nullptr && FParent == nullptr)
        Windows::SetWindowPos(FHandle, nullptr, 0, 0, 0, 0,
                              SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOSENDCHANGING);
}

// Chooses the cursor in steps, with crDefault meaning "ask the next": the screen's cursor, then
// that of the windowless child under the pointer, then this control's own. If all say crDefault,
// or the pointer is outside the client area, the inherited handling decides.
void TWinControl::WMSetCursor(TWMSetCursor& Message) {
    if (Message.CursorWnd() == FHandle && Message.HitTest() == HTCLIENT) {
        TCursor cursor = Forms::Screen != nullptr ? Forms::Screen->GetCursor() : crDefault;
        if (cursor == crDefault) {
            TPoint p;
            Windows::GetCursorPos(p);
            TControl* c = ControlAtPos(ScreenToClient(p), false);
            if (c != nullptr) cursor = c->GetCursor();
            if (cursor == crDefault) cursor = FCursor;
        }
        if (cursor != crDefault && Forms::Screen != nullptr) {
            Windows::SetCursor(Forms::Screen->GetCursors(cursor));
            Message.Result = 1;
            return;
        }
    }
    InheritedMessage(Message.Message);
}

// The last message of a window. The inherited handling still needs the handle, so the link between
// window and control is cut afterwards, on both sides. FShowing is reset so that UpdateShowing can
// show a new window.
void TWinControl::WMNCDestroy(TMessage& Message) {
    InheritedMessage(Message);
    HWND w = Winint::Valid(FHandle);
    if (w != nullptr) w->Object = nullptr;
    FHandle = nullptr;
    FShowing = false;
}

void TWinControl::WMContextMenu(TWMContextMenu& Message) {
    if (Message.Result != 0) return;
    TPoint pt = Message.Pos();
    // The point (-1, -1) marks a menu asked for from the keyboard, so there is no child to look
    // for. Otherwise the windowless child under the pointer is asked first, and a result other
    // than 0 ends the search.
    if (!(pt.X == -1 && pt.Y == -1)) {
        TControl* c = ControlAtPos(ScreenToClient(pt), false);
        if (c != nullptr)
            Message.Result = c->Perform(WM_CONTEXTMENU, Message.Message.WParam, Message.Message.LParam);
        if (Message.Result != 0) return;
    }
    InheritedMessage(Message.Message);
}

void TWinControl::WMSysColorChange(TMessage& Message) {
    InheritedMessage(Message);
    Perform(CM_SYSCOLORCHANGE, 0, 0);
}

// Covers the windowless children, which get no messages of their own, and then redraws the window
// with its frame, as the bevel and border use system colours too.
void TWinControl::CMSysColorChange(TMessage&) {
    for (TControl* c : std::vector<TControl*>(FControls))
        c->Perform(CM_SYSCOLORCHANGE, 0, 0);
    if (FHandle != nullptr)
        Windows::RedrawWindow(FHandle, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
}

// ---------------------------------------------------------------------------------------------------
// Keyboard.

void TWinControl::KeyDown(uint16_t& Key, TShiftState Shift) {
    // The handler gets the key by reference and can set it to 0 to use it up; DoKeyEvent checks
    // for that.
    if (FOnKeyDown) FOnKeyDown(this, Key, Shift);
}

void TWinControl::KeyUp(uint16_t& Key, TShiftState Shift) {
    if (FOnKeyUp) FOnKeyUp(this, Key, Shift);
}

void TWinControl::KeyPress(char& Key) {
    if (FOnKeyPress) FOnKeyPress(this, Key);
}

// Offers a key to the form before the control if the form has asked for that. The test against
// this keeps the form from previewing its own keys, which would never end.
bool TWinControl::FormPreviewsKey(TWMKey& Message, bool (TWinControl::*DoKey)(TWMKey&)) {
    TCustomForm* form = Forms::GetParentForm(this);
    return form != nullptr && static_cast<TWinControl*>(form) != this && form->GetKeyPreview() &&
           (static_cast<TWinControl*>(form)->*DoKey)(Message);
}

// Shared by key down and key up; true means the key is used up and the inherited handling is
// skipped. The form comes first, then the control's own handler unless csNoStdEvents turns it off.
bool TWinControl::DoKeyEvent(TWMKey& Message, bool (TWinControl::*DoKey)(TWMKey&),
                             void (TWinControl::*Handler)(uint16_t&, TShiftState)) {
    if (FormPreviewsKey(Message, DoKey)) return true;
    if (FControlStyle.Contains(csNoStdEvents)) return false;
    uint16_t key = Message.CharCode();
    (this->*Handler)(key, KeyDataToShiftState(Message.KeyData()));
    // Written back even if the key isn't used up, so the default handling works with the key the
    // handler chose.
    Message.SetCharCode(key);
    return key == 0;
}

bool TWinControl::DoKeyDown(TWMKey& Message) {
    return DoKeyEvent(Message, &TWinControl::DoKeyDown, &TWinControl::KeyDown);
}

bool TWinControl::DoKeyUp(TWMKey& Message) {
    return DoKeyEvent(Message, &TWinControl::DoKeyUp, &TWinControl::KeyUp);
}

// The same steps as DoKeyEvent, but for a character: the handler changes a char and not a key
// code.
bool TWinControl::DoKeyPress(TWMKey& Message) {
    if (FormPreviewsKey(Message, &TWinControl::DoKeyPress)) return true;
    if (!FControlStyle.Contains(csNoStdEvents)) {
        char ch = static_cast<char>(Message.CharCode());
        KeyPress(ch);
        // The step through uint8_t keeps a character above 127 positive: 0xE9 goes back as 233 and
        // not as a negative number.
        Message.SetCharCode(static_cast<uint8_t>(ch));
        if (ch == 0) return true;
    }
    return false;
}

// The key and character handlers here all follow this pattern: a key that was used up doesn't
// reach the window's default handling.
void TWinControl::WMKeyDown(TWMKey& Message) {
    if (!DoKeyDown(Message)) InheritedMessage(Message.Message);
}

void TWinControl::WMSysKeyDown(TWMKey& Message) {
    if (!DoKeyDown(Message)) InheritedMessage(Message.Message);
}

void TWinControl::WMKeyUp(TWMKey& Message) {
    if (!DoKeyUp(Message)) InheritedMessage(Message.Message);
}

void TWinControl::WMSysKeyUp(TWMKey& Message) {
    if (!DoKeyUp(Message)) InheritedMessage(Message.Message);
}

void TWinControl::WMChar(TWMKey& Message) {
    if (!DoKeyPress(Message)) InheritedMessage(Message.Message);
}

// Dialog keys: unless the control asks for them (WM_GETDLGCODE), Tab, the arrows, Enter and Escape go to
// the form (CM_DIALOGKEY), which moves the focus or hands them to its default and cancel buttons.
bool TWinControl::IsMenuKey(TWMKey& Message) {
    // Shortcuts don't work in the designer, where the keys belong to it. Otherwise the popup menus
    // are asked from this control up through its parents, the nearest first, and then the form.
    if (!ComponentState().Contains(csDesigning)) {
        for (TControl* c = this; c != nullptr; c = c->GetParent()) {
            TPopupMenu* menu = c->GetPopupMenu();
            if (menu != nullptr && PopupShortCutHook && PopupShortCutHook(menu, Message.Message)) return true;
        }
        TCustomForm* form = Forms::GetParentForm(this);
        if (form != nullptr &&
            form->Perform(CM_ISSHORTCUT, Message.Message.WParam, Message.Message.LParam) != 0)
            return true;
    }
    return false;
}

// Decides whether a key is used up before it is dispatched as a normal key. The result is 1 from
// the start, so the early returns mean "used up"; just the way through to the end gives 0.
// Shortcuts come first, then the parents through CM_CHILDKEY, then the form.
void TWinControl::CNKeyDown(TWMKey& Message) {
    Message.Result = 1;
    if (IsMenuKey(Message)) return;
    if (Perform(CM_CHILDKEY, Message.CharCode(), reinterpret_cast<LPARAM>(this)) != 0) return;
    // The kind of answer to WM_GETDLGCODE that would claim the key for the control. It stays 0 for
    // ordinary keys, which then skip the form.
    LRESULT mask = 0;
    switch (Message.CharCode()) {
    case VK_TAB:
        mask = DLGC_WANTTAB;
        break;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
        mask = DLGC_WANTARROWS;
        break;
    case VK_RETURN:
    case VK_EXECUTE:
    case VK_ESCAPE:
    case VK_CANCEL:
        mask = DLGC_WANTALLKEYS;
        break;
    default:
        break;
    }
    // Three conditions send the key to the form. For Enter, a control answering DLGC_WANTALLKEYS
    // makes the last one fail, so the form isn't asked and the control gets the key.
    if (mask != 0 && Perform(CM_WANTSPECIALKEY, Message.CharCode(), 0) == 0 &&
        (Perform(WM_GETDLGCODE, 0, 0) & mask) == 0) {
        TCustomForm* form = Forms::GetParentForm(this);
        if (form != nullptr && form->Perform(CM_DIALOGKEY, Message.CharCode(), Message.Message.LParam) != 0)
            return;
    }
    Message.Result = 0;
}

void TWinControl::CNKeyUp(TWMKey& Message) {
    Message.Result = 0;
}

// A control that takes typed text (DLGC_WANTCHARS) keeps the character. For others, such as a
// button, the form may use it as an accelerator first.
void TWinControl::CNChar(TWMKey& Message) {
    Message.Result = 1;
    if ((Perform(WM_GETDLGCODE, 0, 0) & DLGC_WANTCHARS) == 0) {
        TCustomForm* form = Forms::GetParentForm(this);
        if (form != nullptr && form->Perform(CM_DIALOGCHAR, Message.CharCode(), Message.Message.LParam) != 0)
            return;
    }
    Message.Result = 0;
}

// Like CNKeyDown, but the form is asked for any key: with Alt held down, the control has no claim
// of its own to a key.
void TWinControl::CNSysKeyDown(TWMKey& Message) {
    Message.Result = 1;
    if (IsMenuKey(Message)) return;
    if (Perform(CM_CHILDKEY, Message.CharCode(), reinterpret_cast<LPARAM>(this)) != 0) return;
    TCustomForm* form = Forms::GetParentForm(this);
    if (form != nullptr && form->Perform(CM_DIALOGKEY, Message.CharCode(), Message.Message.LParam) != 0)
        return;
    Message.Result = 0;
}

void TWinControl::CNSysChar(TWMKey& Message) {
    Message.Result = 0;
    // Alt with the space bar opens the window's system menu, so it is left to the default
    // handling.
    if (Message.CharCode() == VK_SPACE) return;
    TCustomForm* form = Forms::GetParentForm(this);
    if (form != nullptr)
        Message.Result = form->Perform(CM_DIALOGCHAR, Message.CharCode(), Message.Message.LParam);
}

// Climbs one parent at a time until a control on the way handles the key. LParam still names the
// control the key was meant for.
void TWinControl::CMChildKey(TMessage& Message) {
    if (FParent != nullptr) Message.Result = FParent->Perform(CM_CHILDKEY, Message.WParam, Message.LParam);
}

// Runs down the tree: each control asks its children in turn, and the first result other than 0
// ends the search.
void TWinControl::CMDialogKey(TMessage& Message) {
    Broadcast(Message);
}

void TWinControl::CMDialogChar(TMessage& Message) {
    Broadcast(Message);
}

void TWinControl::CMFocusChanged(TMessage& Message) {
    Broadcast(Message);
}

// ---------------------------------------------------------------------------------------------------
// Focus.

void TWinControl::DoEnter() {
    if (FOnEnter) FOnEnter(this);
}

void TWinControl::DoExit() {
    if (FOnExit) FOnExit(this);
}

void TWinControl::CMEnter(TMessage&) {
    DoEnter();
}

void TWinControl::CMExit(TMessage&) {
    DoExit();
}

// The control and the parents between it and the form must be visible and enabled. The form itself
// isn't tested, so a form asked about itself gives true. Without a form the answer is false.
bool TWinControl::CanFocus() {
    TCustomForm* form = Forms::GetParentForm(this);
    if (form == nullptr) return false;
    for (TWinControl* c = this; c != form; c = c->FParent) {
        if (c == nullptr) return false;
        if (!(c->FVisible && c->GetEnabled())) return false;
    }
    return true;
}

bool TWinControl::Focused() {
    return FHandle != nullptr && Windows::GetFocus() == FHandle;
}

// The form moves the focus, as it keeps track of the active control. A control in a foreign window
// has no form and sets the focus itself.
void TWinControl::SetFocus() {
    TCustomForm* form = Forms::GetParentForm(this);
    if (form != nullptr)
        form->FocusControl(this);
    else if (FParentWindow != nullptr)
        Windows::SetFocus(GetHandle());
    else
        Forms::ValidParentForm(this);
}

// Removing is true when the control leaves its parent or is destroyed, and false when it is just
// hidden or disabled.
void TWinControl::RemoveFocus(bool Removing) {
    TCustomForm* form = Forms::GetParentForm(this);
    if (form != nullptr) form->DefocusControl(this, Removing);
}

int TWinControl::GetTabOrder() const {
    if (FParent == nullptr) return -1;
    auto& l = FParent->FTabList;
    auto it = std::find(l.begin(), l.end(), this);
    return it == l.end() ? -1 : static_cast<int>(it - l.begin());
}

// The position is limited to the list: -1 or a value too large means the end. With A, B and C,
// moving A to 5 gives n = 2; A is taken out first, so putting it in at 2 makes B, C, A.
void TWinControl::SetTabOrder(int Value) {
    if (FParent == nullptr) return;
    auto& l = FParent->FTabList;
    auto it = std::find(l.begin(), l.end(), this);
    if (it == l.end()) return;
    const int n = static_cast<int>(l.size()) - 1;
    if (Value < 0 || Value > n) Value = n;
    if (Value == static_cast<int>(it - l.begin())) return;
    const Paintcheck::TChangeScope change(this, "SetTabOrder");
    l.erase(it);
    l.insert(l.begin() + Value, this);
}

void TWinControl::SetTabStop(bool Value) {
    if (FTabStop == Value) return;
    const Paintcheck::TChangeScope change(this, "SetTabStop");
    FTabStop = Value;
    // An existing window has its style changed in place; a new one gets it from CreateParams.
    if (FHandle != nullptr) {
        LONG_PTR s = Windows::GetWindowLong(FHandle, GWL_STYLE);
        Windows::SetWindowLong(FHandle, GWL_STYLE,
                               Value ? (s | WS_TABSTOP) : (s & ~static_cast<LONG_PTR>(WS_TABSTOP)));
    }
    Perform(CM_TABSTOPCHANGED, 0, 0);
}

// Puts each child right before its own children, so the list follows the order in which Tab walks
// through nested containers.
void TWinControl::GetTabOrderList(std::vector<TWinControl*>& List) {
    for (TWinControl* c : FTabList) {
        List.push_back(c);
        c->GetTabOrderList(List);
    }
}

// Walks round the flat list from CurControl and returns the first control that can take the focus
// and passes the checks, or null.
TWinControl* TWinControl::FindNextControl(TWinControl* CurControl, bool GoForward, bool CheckTabStop,
                                          bool CheckParent) {
    std::vector<TWinControl*> list;
    GetTabOrderList(list);
    if (list.empty()) return nullptr;
    int n = static_cast<int>(list.size());
    auto it = std::find(list.begin(), list.end(), CurControl);
    // Chosen so that the first step lands right for a control not in the list: going forward it
    // starts at the last place and wraps to 0, going back it starts at 0 and wraps to the last.
    int start = it == list.end() ? (GoForward ? n - 1 : 0) : static_cast<int>(it - list.begin());
    int i = start;
    do {
        if (GoForward) {
            if (++i == n) i = 0;
        } else {
            if (i == 0) i = n;
            --i;
        }
        TWinControl* c = list[static_cast<size_t>(i)];
        if (c->CanFocus() && (!CheckTabStop || c->FTabStop) && (!CheckParent || c->FParent == this)) return c;
    } while (i != start);
    // The starting place is tested last, so a lone suitable control is found again as its own
    // successor. Null means that not even that one qualifies.
    return nullptr;
}

// The last argument is the opposite of CheckTabStop: a walk by tab stops may enter nested
// containers, while a walk without them stays among the direct children.
void TWinControl::SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop) {
    TWinControl* c = FindNextControl(CurControl, GoForward, CheckTabStop, !CheckTabStop);
    if (c != nullptr) c->SetFocus();
}

// Tries for a tab stop first and then settles for any control that can take the focus. It sets the
// form's active control and not the focus itself.
void TWinControl::SelectFirst() {
    TCustomForm* form = Forms::GetParentForm(this);
    if (form == nullptr) return;
    TWinControl* c = FindNextControl(nullptr, true, true, false);
    if (c == nullptr) c = FindNextControl(nullptr, true, false, false);
    if (c != nullptr) form->SetActiveControl(c);
}

// ---------------------------------------------------------------------------------------------------
// Appearance and state changes.

void TWinControl::SetCtl3D(bool Value) {
    if (FCtl3D == Value && !FParentCtl3D) return;
    const Paintcheck::TChangeScope change(this, "SetCtl3D");
    // A value set on the control, even the one it has, stops it following its parent's.
    FParentCtl3D = false;
    if (FCtl3D == Value) return;
    FCtl3D = Value;
    Perform(CM_CTL3DCHANGED, 0, 0);
}

void TWinControl::SetParentCtl3D(bool Value) {
    if (FParentCtl3D == Value) return;
    const Paintcheck::TChangeScope change(this, "SetParentCtl3D");
    FParentCtl3D = Value;
    // Takes the parent's value at once. While the control is being read this waits for Loaded.
    // When following is switched off, CMParentCtl3DChanged returns without a change.
    if (FParent != nullptr && !ComponentState().Contains(csReading)) Perform(CM_PARENTCTL3DCHANGED, 0, 0);
}

void TWinControl::SetBorderWidth(int Value) {
    // A negative width would make WMNCCalcSize enlarge the client area beyond the frame.
    if (Value < 0) Value = 0;
    if (FBorderWidth == Value) return;
    const Paintcheck::TChangeScope change(this, "SetBorderWidth");
    FBorderWidth = Value;
    BorderChanged();
}

void TWinControl::SetBevelKind(TBevelKind Value) {
    if (FBevelKind == Value) return;
    const Paintcheck::TChangeScope change(this, "SetBevelKind");
    FBevelKind = Value;
    BorderChanged();
}

void TWinControl::SetBevelInner(TBevelCut Value) {
    if (FBevelInner == Value) return;
    const Paintcheck::TChangeScope change(this, "SetBevelInner");
    FBevelInner = Value;
    BorderChanged();
}

void TWinControl::SetBevelOuter(TBevelCut Value) {
    if (FBevelOuter == Value) return;
    const Paintcheck::TChangeScope change(this, "SetBevelOuter");
    FBevelOuter = Value;
    BorderChanged();
}

void TWinControl::SetBevelEdges(TBevelEdges Value) {
    if (FBevelEdges == Value) return;
    const Paintcheck::TChangeScope change(this, "SetBevelEdges");
    FBevelEdges = Value;
    BorderChanged();
}

void TWinControl::SetBevelWidth(int Value) {
    // The least is 1; a bevel is switched off by its kind or its cuts and not by its width.
    if (Value < 1) Value = 1;
    if (FBevelWidth == Value) return;
    const Paintcheck::TChangeScope change(this, "SetBevelWidth");
    FBevelWidth = Value;
    BorderChanged();
}

void TWinControl::SetDoubleBuffered(bool Value) {
    Paintcheck::ChangeField(this, FDoubleBuffered, std::move(Value), "SetDoubleBuffered");
}

// Gives the room the bevel takes on one edge. With a width of 2, a lowered inner and a space as
// outer cut it is 4, since a space counts though nothing is drawn in it.
int TWinControl::BevelEdgeSize() const {
    if (FBevelKind == bkNone) return 0;
    int size = 0;
    if (FBevelInner != bvNone) size += FBevelWidth;
    if (FBevelOuter != bvNone) size += FBevelWidth;
    return size;
}

// An existing window has to work out its client area again, which leads to WMNCCalcSize. A window
// made later does so by itself.
void TWinControl::BorderChanged() {
    if (FHandle != nullptr) Winint::RecalcFrame(FHandle);
    Perform(CM_BORDERCHANGED, 0, 0);
}

void TWinControl::CMVisibleChanged(TMessage&) {
    // The focus leaves before the window is hidden, so it doesn't stay on a control that can't be
    // seen.
    if (!FVisible && FParent != nullptr) RemoveFocus(false);
    UpdateControlState();
}

// As with hiding, the focus goes first, before the window is switched off.
void TWinControl::CMEnabledChanged(TMessage&) {
    if (!GetEnabled() && FParent != nullptr) RemoveFocus(false);
    if (FHandle != nullptr) Windows::EnableWindow(FHandle, GetEnabled());
}

// The brush has to have the new colour before anything is painted with it. The children are told
// last, and those that follow the parent's colour can then read the new one.
void TWinControl::CMColorChanged(TMessage& Message) {
    InheritedMessage(Message);
    FBrush->SetColor(FColor);
    NotifyControls(CM_PARENTCOLORCHANGED);
}

void TWinControl::CMFontChanged(TMessage& Message) {
    InheritedMessage(Message);
    // Marked by the change of the font that brought it here.
    if (FHandle != nullptr) DeliverMessage(WM_SETFONT, reinterpret_cast<WPARAM>(FFont->GetHandle()), 0);
    NotifyControls(CM_PARENTFONTCHANGED);
}

// UpdateShowing has already set FShowing and made sure there is a window; this carries the state
// over to it without moving, resizing or activating it.
void TWinControl::CMShowingChanged(TMessage&) {
    Windows::SetWindowPos(FHandle, nullptr, 0, 0, 0, 0,
                          SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE |
                              (FShowing ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
}

// The parents are told with WParam 1, which lets them take note and pass it on without repainting
// their own windows. An opaque control covers its whole area, so its background isn't erased
// first.
void TWinControl::CMInvalidate(TMessage& Message) {
    if (FHandle == nullptr) return;
    if (FParent != nullptr) FParent->Perform(CM_INVALIDATE, 1, 0);
    if (Message.WParam == 0) Windows::InvalidateRect(FHandle, nullptr, !FControlStyle.Contains(csOpaque));
}

void TWinControl::CMCtl3DChanged(TMessage&) {
    NotifyControls(CM_PARENTCTL3DCHANGED);
}

// The window takes the reading order and alignment its window styles give for the new direction (the
// styles a new window gets from CreateParams).
void TWinControl::CMBiDiModeChanged(TMessage& Message) {
    InheritedMessage(Message);
    RecreateWnd();
}

void TWinControl::CMParentCtl3DChanged(TMessage& Message) {
    if (!FParentCtl3D) return;
    // A sender may bring the value along in LParam, marked by WParam; otherwise it is read from
    // the parent.
    if (Message.WParam != 0)
        SetCtl3D(Message.LParam != 0);
    else if (FParent != nullptr)
        SetCtl3D(FParent->FCtl3D);
    // SetCtl3D has taken the value for the control's own and ended the following, so it is
    // switched on again.
    FParentCtl3D = true;
}

// The focus has to be asked for while the old window exists. UpdateControlState makes a new window
// just if the control should show, so FHandle may still be null afterwards.
void TWinControl::CMRecreateWnd(TMessage&) {
    bool wasFocused = Focused();
    DestroyHandle();
    UpdateControlState();
    if (wasFocused && FHandle != nullptr) Windows::SetFocus(FHandle);
}

// ---------------------------------------------------------------------------------------------------
// Notifications of child windows.

namespace {

// The windowed child whose window identifier is Id (owner-draw records carry identifiers, not handles).
HWND ChildWithId(TWinControl* Parent, UINT Id) {
    // HandleAllocated is tested first because GetHandle would create a missing window. The
    // identifier is often a handle set by CreateWnd, so both sides are compared as UINT, cut to
    // the same width.
    for (int i = 0; i < Parent->GetControlCount(); ++i) {
        auto* w = dynamic_cast<TWinControl*>(Parent->GetControls(i));
        if (w != nullptr && w->HandleAllocated() &&
            static_cast<UINT>(Windows::GetWindowLong(w->GetHandle(), GWL_ID)) == Id)
            return w->GetHandle();
    }
    return nullptr;
}

} // namespace

// Menu messages concern the window the menu belongs to, so a control with a parent doesn't offer
// them to the hook.
bool TWinControl::MenusTake(TMessage& Message) {
    return FParent == nullptr && MenuMessageHook && MenuMessageHook(this, Message);
}

// LParam holds the child's window for a control and is null for a menu. With null DoControlMsg
// finds no control, and the menus get their turn.
void TWinControl::WMCommand(TMessage& Message) {
    if (DoControlMsg(reinterpret_cast<HWND>(Message.LParam), Message)) return;
    if (MenusTake(Message)) return;
    InheritedMessage(Message);
}

void TWinControl::WMNotify(TMessage& Message) {
    auto* hdr = reinterpret_cast<const NMHDR*>(Message.LParam);
    if (hdr != nullptr && DoControlMsg(hdr->hwndFrom, Message)) return;
    InheritedMessage(Message);
}

void TWinControl::WMDrawItem(TMessage& Message) {
    auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(Message.LParam);
    // For a menu, hwndItem is the menu and not a window, so the type has to be checked before it
    // is looked up as one.
    if (dis != nullptr && dis->CtlType != ODT_MENU && DoControlMsg(dis->hwndItem, Message)) return;
    if (dis != nullptr && dis->CtlType == ODT_MENU && MenusTake(Message)) return;
    InheritedMessage(Message);
}

void TWinControl::WMMeasureItem(TMessage& Message) {
    auto* mis = reinterpret_cast<const MEASUREITEMSTRUCT*>(Message.LParam);
    if (mis != nullptr) {
        if (mis->CtlType == ODT_MENU) {
            if (MenusTake(Message)) return;
        } else {
            // This record has no window handle, so the child is found by its identifier.
            HWND child = ChildWithId(this, mis->CtlID);
            if (child != nullptr && DoControlMsg(child, Message)) return;
        }
    }
    InheritedMessage(Message);
}

void TWinControl::WMDeleteItem(TMessage& Message) {
    auto* dis = reinterpret_cast<const DELETEITEMSTRUCT*>(Message.LParam);
    if (dis != nullptr && DoControlMsg(dis->hwndItem, Message)) return;
    InheritedMessage(Message);
}

void TWinControl::WMCompareItem(TMessage& Message) {
    auto* cis = reinterpret_cast<const COMPAREITEMSTRUCT*>(Message.LParam);
    if (cis != nullptr && DoControlMsg(cis->hwndItem, Message)) return;
    InheritedMessage(Message);
}

// LParam is null when the window's own scroll bar is used; the message then goes to the inherited
// handling and not to a child.
void TWinControl::WMHScroll(TMessage& Message) {
    if (!DoControlMsg(reinterpret_cast<HWND>(Message.LParam), Message)) InheritedMessage(Message);
}

void TWinControl::WMVScroll(TMessage& Message) {
    if (!DoControlMsg(reinterpret_cast<HWND>(Message.LParam), Message)) InheritedMessage(Message);
}

void TWinControl::WMMenuMessage(TMessage& Message) {
    if (MenusTake(Message)) return;
    InheritedMessage(Message);
}

// The result starts at 0, so without a hook the answer is that no menu has this shortcut.
void TWinControl::CMIsShortCut(TMessage& Message) {
    Message.Result = 0;
    if (MenuMessageHook) MenuMessageHook(this, Message);
}

// Paints the control and what is in it into any DC, with its top left corner at (X, Y). The
// origin, clip and border are set up by hand, because painting outside the window's own cycle
// brings none of them.
void TWinControl::PaintTo(HDC DC, int X, int Y) {
    // What the copy shows is laid out before it is painted, as for the window's own paint.
    const TRect client = GetClientRect();
    LayOutForPaint(client);
    LayOutControlsForPaint(client, nullptr);
    FControlState.Include(csPaintCopy);
    // The DC's state comes back first, then the flag.
    TScopeExit copied([this] { FControlState.Exclude(csPaintCopy); });
    TSaveDC saved(DC);
    // Moves from wherever the origin is, so nested calls add up: a child at 40 in a parent painted
    // at 10 lands at 50.
    auto moveOrg = [DC](int DX, int DY) {
        POINT p;
        Windows::GetWindowOrgEx(DC, &p);
        Windows::SetWindowOrgEx(DC, p.X - DX, p.Y - DY, nullptr);
    };
    moveOrg(X, Y);
    Windows::IntersectClipRect(DC, 0, 0, FWidth, FHeight);
    LONG_PTR style = Windows::GetWindowLong(GetHandle(), GWL_STYLE);
    LONG_PTR exStyle = Windows::GetWindowLong(FHandle, GWL_EXSTYLE);
    UINT edge = 0, flags = 0;
    // The border lies outside the client area and isn't drawn by WM_PAINT, so it is drawn here
    // from the window's styles.
    if ((exStyle & WS_EX_CLIENTEDGE) != 0) {
        edge = EDGE_SUNKEN;
        flags = BF_RECT | BF_ADJUST;
    } else if ((style & WS_BORDER) != 0) {
        edge = BDR_OUTER;
        flags = BF_RECT | BF_ADJUST | BF_MONO;
    }
    if (flags != 0) {
        TRect r{0, 0, FWidth, FHeight};
        Windows::DrawEdge(DC, &r, edge, flags);
        // DrawEdge has shrunk r to the inside of the border; that becomes the new origin and clip,
        // as the client area would be in a real window.
        moveOrg(r.Left, r.Top);
        Windows::IntersectClipRect(DC, 0, 0, r.Width(), r.Height());
    }
    // The DC in WParam makes WMPaint paint straight into it, without a paint cycle or a buffer.
    // The windowless children are painted along the way.
    Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(DC), 0);
    Perform(WM_PAINT, reinterpret_cast<WPARAM>(DC), 0);
    // The windowed children come last and from the bottom up, so they cover the surface and each
    // other as on the screen.
    for (TWinControl* c : std::vector<TWinControl*>(FWinControls))
        if (c->GetVisible()) c->PaintTo(DC, c->GetLeft(), c->GetTop());
}

namespace Controls {

TWinControl* FindControl(HWND Handle) {
    return ControlOf(Handle);
}

// Sends a child window's notification back to the child's own control, with CN_BASE added so that
// it isn't mistaken for a message from one of its children. True means that a control was found,
// whether or not it did anything, and the caller then skips the inherited handling.
bool DoControlMsg(HWND ControlHandle, TMessage& Message) {
    TWinControl* control = ControlOf(ControlHandle);
    if (control == nullptr) return false;
    Message.Result = control->Perform(Message.Msg + CN_BASE, Message.WParam, Message.LParam);
    return true;
}

} // namespace Controls
