// The application object, the screen object and the top-level form.
#include "platform/gui/forms.h"

#include "platform/gui/actnlist.h"
#include "platform/gui/paintmarks.h"
#include "platform/gui/wininternal.h"
#include "platform/gui/winmenu.h"
#include "platform/rtl/testclock.h"
#include "platform/rtl/thread.h"

#include <map>

using namespace Controls;
using namespace Types;

namespace {

// Raised by every SetFocusedControl call. SendFocusMessage compares it before and after a message
// to learn whether a handler moved the focus in the meantime.
int FocusCount = 0;

// Forms released with Release, freed after the message that released them.
std::vector<TCustomForm*>& PendingFree() {
    // A local static is built on first use, so the queue does not depend on the order in which
    // globals are initialised.
    static std::vector<TCustomForm*> v;
    return v;
}

// A form is queued once however often it is released, since a second entry would have FreePending
// delete it twice.
void QueueFree(TCustomForm* Form) {
    auto& v = PendingFree();
    if (std::find(v.begin(), v.end(), Form) == v.end()) v.push_back(Form);
}

// Each form leaves the queue before it is deleted, because its destructor edits this same vector.
// The emptiness test is repeated on every pass, so forms queued by a destructor are freed in the
// same call.
void FreePending() {
    auto& v = PendingFree();
    while (!v.empty()) {
        TCustomForm* f = v.back();
        v.pop_back();
        delete f;
    }
}

// The method behind each window made by AllocateHWnd. The entry is added after the window is
// created and erased before it is destroyed, so messages outside that span get the default
// handling in UtilWndProc.
std::map<HWND, TWndMethod>& UtilityMethods() {
    static std::map<HWND, TWndMethod> m;
    return m;
}

LRESULT UtilWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
    auto& m = UtilityMethods();
    auto it = m.find(Wnd);
    if (it == m.end() || !it->second) return Windows::DefWindowProc(Wnd, Msg, WParam, LParam);
    TMessage msg;
    msg.Msg = Msg;
    msg.WParam = WParam;
    msg.LParam = LParam;
    // The method is copied because a handler may deallocate its own window, which erases the map
    // entry and would destroy the callable while it is running.
    TWndMethod method = it->second;
    Reported(nullptr, [&] { method(msg); });
    return msg.Result;
}

// Returns false when handling the message moved the focus again. With the count at 7 before the
// send, a handler that focuses another control leaves it at 8, and the caller must give up its
// own, now outdated, focus change.
bool SendFocusMessage(HWND Wnd, UINT Msg) {
    int count = FocusCount;
    Windows::SendMessage(Wnd, Msg, 0, 0);
    return FocusCount == count;
}

} // namespace

namespace Forms {

namespace {

// Calls that wait for the screen object. WhenScreenReady fills the list while Screen is null and
// MakeScreen empties it.
std::vector<std::function<void()>>& ScreenReadyProcs() {
    static std::vector<std::function<void()>> procs;
    return procs;
}

// Runs as the initialiser of Screen, yet assigns Screen itself first: the waiting procedures use
// that variable, and the initialiser's own assignment takes place only after this function
// returns.
TScreen* MakeScreen() {
    auto* screen = new TScreen(nullptr);
    Screen = screen;
    // The list is moved out before the loop, so nothing a procedure does can disturb the
    // iteration. A procedure that calls WhenScreenReady finds Screen set and is run at once.
    std::vector<std::function<void()>> procs = std::move(ScreenReadyProcs());
    for (auto& proc : procs)
        proc();
    return screen;
}

} // namespace

// Globals of one source file are initialised in the order written, so Application exists before
// MakeScreen runs the procedures that waited for the screen.
TApplication* Application = new TApplication(nullptr);
TScreen* Screen = MakeScreen();

namespace {

// On the test clock, the timers that fall due while a test advances the time are handled as the
// application's loop handles them (with what their handlers post and paint), inside a menu loop too.
[[maybe_unused]] const bool TimersFollowTheTestClock = [] {
    Testclock::SetTimerHooks({Winint::NextTimerDue, [] {
                                  MSG msg;
                                  // The queue is drained with ProcessMessage itself, since
                                  // ProcessMessages returns at once while a menu loop is tracking.
                                  if (Application != nullptr)
                                      while (Application->ProcessMessage(msg)) {
                                      }
                              }});
    return true;
}();

} // namespace

// Lets code that runs during static initialisation use the screen without knowing which unit is
// initialised first. Screen is a zero-initialised pointer, so the null test is valid even before
// its initialiser has run.
void WhenScreenReady(std::function<void()> Proc) {
    if (Screen != nullptr)
        Proc();
    else
        ScreenReadyProcs().push_back(std::move(Proc));
}

// Climbs to the outermost control and answers it if it is a form. A form without a parent answers
// itself, a form placed inside another gives the outer one, and a control whose topmost parent is
// no form gives null.
TCustomForm* GetParentForm(TControl* Control) {
    if (Control == nullptr) return nullptr;
    while (Control->GetParent() != nullptr)
        Control = Control->GetParent();
    return dynamic_cast<TCustomForm*>(Control);
}

// For callers that cannot go on without a form: the same search as GetParentForm, with an
// exception in place of null. A null Control is reported with an empty name.
TCustomForm* ValidParentForm(TControl* Control) {
    TCustomForm* f = GetParentForm(Control);
    if (f == nullptr)
        throw EInvalidOperation("Control '" + (Control != nullptr ? Control->Name() : AnsiString()) +
                                "' has no parent form");
    return f;
}

// Makes a zero-sized popup window, without the visible style, whose messages go to Method. The
// window class is registered by the first call and found by later ones. The caller must end the
// window with DeallocateHWnd, or the map entry and the method it holds remain.
HWND AllocateHWnd(TWndMethod Method) {
    WNDCLASS existing;
    if (!Windows::GetClassInfo(HInstance, "TPUtilWindow", existing)) {
        WNDCLASS wc;
        wc.lpfnWndProc = UtilWndProc;
        wc.hInstance = HInstance;
        wc.lpszClassName = "TPUtilWindow";
        Windows::RegisterClass(wc);
    }
    HWND h = Windows::CreateWindowEx(WS_EX_TOOLWINDOW, "TPUtilWindow", "", WS_POPUP, 0, 0, 0, 0, nullptr,
                                     nullptr, HInstance, nullptr);
    if (h != nullptr) UtilityMethods()[h] = std::move(Method);
    return h;
}

// The entry goes first, so the messages sent during destruction get default handling and do not
// reach a method whose object may itself be on its way out.
void DeallocateHWnd(HWND Wnd) {
    UtilityMethods().erase(Wnd);
    Windows::DestroyWindow(Wnd);
}

// Destroys what the application owns but not the application object. Released forms are freed
// first, because no message loop will come round to do it.
void DoneApplication() {
    if (Application == nullptr) return;
    FreePending();
    Application->DestroyComponents();
}

// A replaceable factory: assigning another function changes which kind of hint window is made.
THintWindowClass HintWindowClass = [](TComponent* Owner) { return new THintWindow(Owner); };

// The nearest hint text wins: a control without one takes that of its closest parent that has one,
// and an empty string results if there is none up to the root.
AnsiString GetHint(TControl* Control) {
    for (; Control != nullptr; Control = Control->GetParent())
        if (!Control->GetHint().empty()) return Control->GetHint();
    return AnsiString();
}

// Finds the control that displays the hint, which may be a parent of the one asked about. A
// control being designed gives null, so no hint appears for it.
TControl* GetHintControl(TControl* Control) {
    while (Control != nullptr && !Control->GetShowHint())
        Control = Control->GetParent();
    if (Control != nullptr && Control->ComponentState().Contains(csDesigning)) return nullptr;
    return Control;
}

} // namespace Forms

using namespace Forms;

// ---------------------------------------------------------------------------------------------------
// TCustomForm.

const TMessageTable& TCustomForm::ClassMessages() {
    // One table serves all forms. It is built on the first call and linked to the table of
    // TCustomControl, whose entries cover the messages not listed here.
    static const TMessageTable t(&TCustomControl::ClassMessages(),
                                 {
                                     KELVOR_ON(WM_CLOSE, TCustomForm::WMClose),
                                     KELVOR_ON(WM_SIZE, TCustomForm::WMSize),
                                     KELVOR_ON(WM_ACTIVATE, TCustomForm::WMActivate),
                                     KELVOR_ON(CM_ACTIVATE, TCustomForm::CMActivate),
                                     KELVOR_ON(CM_DEACTIVATE, TCustomForm::CMDeactivate),
                                     KELVOR_ON(CM_DIALOGKEY, TCustomForm::CMDialogKey),
                                     KELVOR_ON(CM_SHOWINGCHANGED, TCustomForm::CMShowingChanged),
                                     KELVOR_ON(CM_RELEASE, TCustomForm::CMRelease),
                                     KELVOR_ON(CM_ISSHORTCUT, TCustomForm::CMIsShortCut),
                                 });
    return t;
}

namespace {

// The first action list among the components Owner owns (and theirs, depth first) that takes the key.
bool DispatchShortCut(TComponent* Owner, TWMKey& Key) {
    for (int i = 0; i < Owner->ComponentCount(); ++i) {
        TComponent* c = Owner->Components(i);
        // Action lists are asked in component order and the first to accept ends the search. A
        // list's own components are not searched; any other component is descended into.
        if (auto* list = dynamic_cast<TCustomActionList*>(c)) {
            if (list->IsShortCut(Key)) return true;
        } else if (DispatchShortCut(c, Key)) {
            return true;
        }
    }
    return false;
}

// Updates the actions of the visible action clients among Container's controls, at every depth.
void InitiateClientActions(TWinControl* Container) {
    // A container that is not showing ends the walk for its whole subtree, so controls on hidden
    // pages cost nothing and are not updated.
    if (!Container->GetShowing()) return;
    for (int i = 0; i < Container->GetControlCount(); ++i) {
        TControl* c = Container->GetControls(i);
        if (c->GetControlStyle().Contains(csActionClient) && c->GetVisible()) c->InitiateAction();
        // Only windowed controls can hold others, so the cast also tells whether there is anything
        // to descend into.
        if (auto* w = dynamic_cast<TWinControl*>(c); w != nullptr && w->GetControlCount() > 0)
            InitiateClientActions(w);
    }
}

} // namespace

// Fields are written directly because no window exists yet that would have to follow them. The
// brush is set by hand to match FColor. The form starts hidden and is entered in the screen's
// list, which idle action updates walk.
TCustomForm::TCustomForm(TComponent* AOwner) : TCustomControl(AOwner) {
    FControlStyle = {csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
    FLeft = 0;
    FTop = 0;
    FWidth = 320;
    FHeight = 240;
    FVisible = false;
    FColor = clBtnFace;
    FBrush->SetColor(FColor);
    FParentColor = false;
    FParentFont = false;
    FCtl3D = true;
    if (Screen != nullptr) Screen->AddForm(this);
}

// Undoes the form's registrations while its members are still alive. OnDestroy comes first, so its
// handler still finds the window, the screen entry and the main form pointer in place. It fires
// only if AfterConstruction ran, and an exception from it is reported, since one leaving a
// destructor would end the program.
TCustomForm::~TCustomForm() {
    Destroying();
    if (FCreated) {
        FCreated = false;
        Reported(this, [this] { DoDestroy(); });
    }
    // A form deleted directly may still be waiting from an earlier Release. Left in the queue, it
    // would be deleted a second time.
    auto& pending = PendingFree();
    pending.erase(std::remove(pending.begin(), pending.end(), this), pending.end());
    if (Screen != nullptr) Screen->RemoveForm(this);
    if (Application != nullptr && Application->FMainForm == this) Application->FMainForm = nullptr;
    // The window goes while this object is still a TCustomForm. In a base class destructor,
    // virtual calls made by its last messages would no longer reach the overrides here.
    if (FHandle != nullptr) DestroyWindowHandle();
}

// To be called once the complete object is constructed, so that OnCreate sees the members of
// derived classes. A second call does nothing.
void TCustomForm::AfterConstruction() {
    if (FCreated) return;
    // Set before the handler runs, so a nested call cannot fire OnCreate again, and OnDestroy
    // still follows if OnCreate raises.
    FCreated = true;
    DoCreate();
    // Visible may have been set without the window being shown yet. This brings the window into
    // line after OnCreate has finished.
    if (FVisible && !FShowing) UpdateControlState();
}

void TCustomForm::DoCreate() {
    if (FOnCreate) FOnCreate(this);
}

void TCustomForm::DoDestroy() {
    if (FOnDestroy) FOnDestroy(this);
}

void TCustomForm::DoShow() {
    if (FOnShow) FOnShow(this);
}

void TCustomForm::DoHide() {
    if (FOnHide) FOnHide(this);
}

// Action goes both ways: the caller puts in its default and acts on whatever the handler leaves
// there.
void TCustomForm::DoClose(TCloseAction& Action) {
    if (FOnClose) FOnClose(this, Action);
}

void TCustomForm::Activate() {
    if (FOnActivate) FOnActivate(this);
}

void TCustomForm::Deactivate() {
    if (FOnDeactivate) FOnDeactivate(this);
}

void TCustomForm::Paint() {
    if (FOnPaint) FOnPaint(this);
}

// Turns the form's border, icon and style properties into window styles. The base class fills in
// the values for a child control first, and this adjusts them, so the inherited call has to stay
// at the top.
void TCustomForm::CreateParams(TCreateParams& Params) {
    TCustomControl::CreateParams(Params);
    // A top-level form is owned by the application window and must lose the child bits. A form
    // placed in a parent keeps them.
    if (FParent == nullptr && FParentWindow == nullptr) {
        Params.WndParent = Application != nullptr ? Application->GetHandle() : nullptr;
        Params.Style &= ~(WS_CHILD | WS_GROUP | WS_TABSTOP);
    }
    // Without this class style, the system sends no double-click messages to the window.
    Params.WindowClass.style = CS_DBLCLKS;
    // The border style narrows a copy, so FBorderIcons keeps the icons asked for and they return
    // when the border style changes back.
    TBorderIcons icons = FBorderIcons;
    switch (FBorderStyle) {
    case bsNone:
        Params.Style |= WS_POPUP;
        icons = {};
        break;
    case bsSingle:
        Params.Style |= WS_CAPTION | WS_BORDER;
        break;
    case bsSizeable:
        Params.Style |= WS_CAPTION | WS_THICKFRAME;
        break;
    case bsDialog:
        Params.Style |= WS_POPUP | WS_CAPTION;
        Params.ExStyle |= WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
        // The product of two sets is their intersection: a dialog can keep the system menu and
        // help icons but loses minimise and maximise, whatever was asked for.
        icons = icons * TBorderIcons{biSystemMenu, biHelp};
        break;
    case bsToolWindow:
        Params.Style |= WS_CAPTION;
        Params.ExStyle |= WS_EX_TOOLWINDOW;
        icons = icons * TBorderIcons{biSystemMenu};
        break;
    case bsSizeToolWin:
        Params.Style |= WS_CAPTION | WS_THICKFRAME;
        Params.ExStyle |= WS_EX_TOOLWINDOW;
        icons = icons * TBorderIcons{biSystemMenu};
        break;
    }
    // The minimise and maximise boxes depend on the system menu. Icons of only biMinimize and
    // biMaximize therefore give no boxes at all, and a bsDialog form with biSystemMenu and
    // biMinimize gets WS_SYSMENU alone.
    if (icons.Contains(biSystemMenu)) {
        Params.Style |= WS_SYSMENU;
        if (icons.Contains(biMinimize)) Params.Style |= WS_MINIMIZEBOX;
        if (icons.Contains(biMaximize)) Params.Style |= WS_MAXIMIZEBOX;
    }
    if (FFormStyle == fsStayOnTop) Params.ExStyle |= WS_EX_TOPMOST;
}

// The menu belongs to the window, so it is attached again whenever a window is made, including
// after RecreateWnd. The hook may be unset, in which case no menu is attached.
void TCustomForm::CreateWnd() {
    TCustomControl::CreateWnd();
    if (FMenu != nullptr && FormMenuHook) FormMenuHook(this, FMenu);
}

// The form keeps a plain pointer to the menu; Notification clears it when the menu is destroyed. A
// null Value is passed on to the hook as well, so that the old menu can be taken off the window.
void TCustomForm::SetMenu(TMainMenu* Value) {
    if (FMenu == Value) return;
    const Paintcheck::TChangeScope change(this, "SetMenu");
    FMenu = Value;
    if (FormMenuHook) FormMenuHook(this, Value);
}

// The border takes effect in CreateParams, so an existing window has to be made anew.
void TCustomForm::SetBorderStyle(TFormBorderStyle Value) {
    if (FBorderStyle == Value) return;
    const Paintcheck::TChangeScope change(this, "SetBorderStyle");
    FBorderStyle = Value;
    RecreateWnd();
}

void TCustomForm::SetBorderIcons(TBorderIcons Value) {
    if (FBorderIcons == Value) return;
    const Paintcheck::TChangeScope change(this, "SetBorderIcons");
    FBorderIcons = Value;
    RecreateWnd();
}

void TCustomForm::SetFormStyle(TFormStyle Value) {
    if (FFormStyle == Value) return;
    const Paintcheck::TChangeScope change(this, "SetFormStyle");
    FFormStyle = Value;
    // Unlike the border, staying on top can be switched on a live window. Without a window nothing
    // more is needed, as CreateParams reads FFormStyle when one is made.
    if (FHandle != nullptr)
        Windows::SetWindowPos(FHandle, Value == fsStayOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                              SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TCustomForm::SetWindowState(TWindowState Value) {
    if (FWindowState == Value) return;
    const Paintcheck::TChangeScope change(this, "SetWindowState");
    FWindowState = Value;
    // A hidden form only remembers the state, since ShowWindow would make it appear.
    // CMShowingChanged picks the show command from FWindowState later.
    if (FHandle != nullptr && FShowing)
        Windows::ShowWindow(FHandle, Value == wsMaximized   ? SW_SHOWMAXIMIZED
                                     : Value == wsMinimized ? SW_MINIMIZE
                                                            : SW_RESTORE);
}

void TCustomForm::Show() {
    SetVisible(true);
    BringToFront();
}

void TCustomForm::Hide() {
    SetVisible(false);
}

// The answer is yes unless a handler clears it. Both Close and CloseModal ask here before OnClose
// is fired.
bool TCustomForm::CloseQuery() {
    bool canClose = true;
    if (FOnCloseQuery) FOnCloseQuery(this, canClose);
    return canClose;
}

// A modal form is not closed here: the cancel result makes the loop in ShowModal call CloseModal,
// which asks CloseQuery and fires OnClose. Asking here too would put the question to the user
// twice.
void TCustomForm::Close() {
    if (FFormState.Contains(fsModal)) {
        FModalResult = mrCancel;
        return;
    }
    if (!CloseQuery()) return;
    // The default that OnClose may change. caNone cancels the closing.
    TCloseAction action = FFormStyle == fsMDIChild ? caMinimize : caHide;
    DoClose(action);
    if (action == caNone) return;
    // For the main form, any action but caNone ends the program. Even the default caHide
    // terminates here and hides nothing.
    if (Application != nullptr && Application->GetMainForm() == this)
        Application->Terminate();
    else if (action == caHide)
        Hide();
    else if (action == caMinimize)
        SetWindowState(wsMinimized);
    else
        Release();
}

// Frees the form later, so a form can release itself from one of its own event handlers. With a
// window, the request travels through the message queue, behind messages already posted. Without
// one, the form is queued directly and freed at the next FreePending.
void TCustomForm::Release() {
    if (FHandle != nullptr)
        Windows::PostMessage(FHandle, CM_RELEASE, 0, 0);
    else
        QueueFree(this);
}

void TCustomForm::CMRelease(TMessage&) {
    // Freed once this message is done with, not from inside its own handler.
    QueueFree(this);
}

// The form's keys: its menu's shortcuts first, then those of the action lists it owns.
void TCustomForm::CMIsShortCut(TMessage& Message) {
    InheritedMessage(Message);
    // An inherited handler has already taken the key, and offering it to the action lists as well
    // would run two commands for one keystroke.
    if (Message.Result != 0) return;
    TWMKey key(Message);
    if (DispatchShortCut(this, key)) Message.Result = 1;
}

// Called for each visible, enabled form when the application is idle. The form's own action comes
// first, then those of its controls. A form being designed is left alone.
void TCustomForm::UpdateActions() {
    if (ComponentState().Contains(csDesigning) || !GetShowing()) return;
    InitiateAction();
    InitiateClientActions(this);
}

void TCustomForm::SetFocus() {
    if (FActive) return;
    // Raised before anything changes, so a failed call leaves the focus where it was.
    if (!(FVisible && GetEnabled())) throw EInvalidOperation("Cannot focus a disabled or invisible window");
    SetWindowFocus();
}

// The focus goes to the active control if there is one, otherwise to the form's own window.
void TCustomForm::SetWindowFocus() {
    HWND h = FActiveControl != nullptr ? FActiveControl->GetHandle() : GetHandle();
    if (h != nullptr) Windows::SetFocus(h);
}

// Follows WM_ACTIVATE. Deactivation leaves FActiveControl alone, so the focus returns to the same
// control when the form becomes active again.
void TCustomForm::SetActive(bool Value) {
    FActive = Value;
    if (!Value) return;
    // With no control chosen yet, the first one in tab order is taken. It is stored directly,
    // because the focus is set just below in any case.
    if (FActiveControl == nullptr) {
        TWinControl* first = FindNextControl(nullptr, true, true, false);
        if (first != nullptr) FActiveControl = first;
    }
    SetWindowFocus();
}

// Control must lie inside this form, must not be the form itself and must be able to take the
// focus; the last condition is waived while loading, when the controls may not be ready. Null is
// allowed and means that no control is active.
void TCustomForm::SetActiveControl(TWinControl* Control) {
    if (FActiveControl == Control) return;
    const Paintcheck::TChangeScope change(this, "SetActiveControl");
    if (Control != nullptr &&
        !(static_cast<TWinControl*>(Control) != this && GetParentForm(Control) == this &&
          (ComponentState().Contains(csLoading) || Control->CanFocus())))
        throw EInvalidOperation("Cannot focus a disabled or invisible window");
    FActiveControl = Control;
    // In an inactive form the choice is only recorded. SetActive moves the focus there once the
    // form is activated.
    if (!ComponentState().Contains(csLoading) && FActive) SetWindowFocus();
}

void TCustomForm::FocusControl(TWinControl* Control) {
    // Read first, because SetActiveControl has already moved the focus in an active form. An
    // inactive form still needs SetFocus to bring it forward.
    bool wasActive = FActive;
    SetActiveControl(Control);
    if (!wasActive) SetFocus();
}

// Brings the form's and the screen's records in line with a control that is getting the focus, and
// sends the activate, exit and enter messages on the way. Any of these may run a handler that
// moves the focus again. The nested call then completes the newer change, and this one returns
// false without sending more.
bool TCustomForm::SetFocusedControl(TWinControl* Control) {
    ++FocusCount;
    // The form having the focus itself counts as no active control.
    FActiveControl = Control != this ? Control : nullptr;
    if (Screen != nullptr) Screen->SetActive(this, Control);
    // A handler has focused the same control again while it is still being focused. Stopping here
    // prevents endless recursion.
    if (Control->GetControlState().Contains(csFocusing)) return false;
    Control->FControlState.Include(csFocusing);
    // Takes the mark off on every way out, the early returns and exceptions included. A mark left
    // behind would make later calls for this control return false at once.
    struct TUnmark {
        TWinControl* C;
        ~TUnmark() { C->FControlState.Exclude(csFocusing); }
    } unmark{Control};
    // When the focus comes from another form, that form is deactivated before this one is
    // activated. The record is cleared before the first message, so a handler that changes the
    // focus does not deactivate the old form twice.
    if (Screen != nullptr && Screen->FFocusedForm != this) {
        if (Screen->FFocusedForm != nullptr) {
            HWND h = Screen->FFocusedForm->FHandle;
            Screen->FFocusedForm = nullptr;
            if (h != nullptr && !SendFocusMessage(h, CM_DEACTIVATE)) return false;
        }
        Screen->FFocusedForm = this;
        if (!SendFocusMessage(GetHandle(), CM_ACTIVATE)) return false;
    }
    if (FFocusedControl == nullptr) FFocusedControl = this;
    if (FFocusedControl != Control) {
        // Climbs from the old control to the nearest one that also contains the new one, sending
        // CM_EXIT from the inside out. The record moves up before each message, so a nested focus
        // change starts from the right place.
        while (FFocusedControl != nullptr && !FFocusedControl->ContainsControl(Control)) {
            HWND h = FFocusedControl->GetHandle();
            FFocusedControl = FFocusedControl->GetParent();
            if (!SendFocusMessage(h, CM_EXIT)) return false;
        }
        // Goes down to the new control, sending CM_ENTER from the outside in. From edit a in panel
        // A to edit b in panel B of the same form, the messages are exit a, exit A, enter B, enter
        // b.
        while (FFocusedControl != Control) {
            TWinControl* t = Control;
            // Controls know their parents, so the next step down is found by climbing from the
            // target until just below the current position.
            while (t->GetParent() != FFocusedControl)
                t = t->GetParent();
            FFocusedControl = t;
            if (!SendFocusMessage(t->GetHandle(), CM_ENTER)) return false;
        }
        Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(Control));
    }
    return true;
}

// Takes the focus records out of Control's subtree. When the control is being removed,
// FFocusedControl passes to its parent so that it does not point into a subtree that has left the
// form.
void TCustomForm::DefocusControl(TWinControl* Control, bool Removing) {
    if (Removing && Control->ContainsControl(FFocusedControl)) FFocusedControl = Control->GetParent();
    if (Control->ContainsControl(FActiveControl)) SetActiveControl(nullptr);
}

bool TCustomForm::WantChildKey(TControl*, TMessage&) {
    return false;
}

// The wheel goes to the focused control, not to the one under the mouse. When the form itself or
// nothing is focused, the base class handles it.
void TCustomForm::MouseWheelHandler(TMessage& Message) {
    if (FFocusedControl != nullptr && FFocusedControl != this)
        Message.Result = FFocusedControl->Perform(CM_MOUSEWHEEL, Message.WParam, Message.LParam);
    else
        TCustomControl::MouseWheelHandler(Message);
}

void TCustomForm::Notification(TComponent* AComponent, TOperation Operation) {
    TCustomControl::Notification(AComponent, Operation);
    // The component is about to disappear, so the pointers to it are cleared directly. Going
    // through SetActiveControl would start focus changes in the middle of a destruction.
    if (Operation == opRemove && AComponent != nullptr) {
        if (static_cast<TComponent*>(FActiveControl) == AComponent) FActiveControl = nullptr;
        if (static_cast<TComponent*>(FFocusedControl) == AComponent) FFocusedControl = nullptr;
        // The menu is a class of the menu unit; only its address is compared here.
        if (FMenu != nullptr && static_cast<void*>(AComponent) == static_cast<void*>(FMenu)) {
            FMenu = nullptr;
            // A form that is being destroyed itself no longer needs its window updated.
            if (FormMenuHook && !ComponentState().Contains(csDestroying)) FormMenuHook(this, nullptr);
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// Modal showing.

namespace {

struct TDisabledWindows {
    std::vector<HWND> Windows;
};

// Lists only windows that are enabled now. With nested modal forms, those the outer form disabled
// are not listed by the inner one, so closing the inner form does not enable them too early.
// Returning true keeps the enumeration going.
bool CollectEnabled(HWND Wnd, LPARAM Param) {
    auto* list = reinterpret_cast<TDisabledWindows*>(Param);
    if (Windows::IsWindowVisible(Wnd) && Windows::IsWindowEnabled(Wnd)) list->Windows.push_back(Wnd);
    return true;
}

} // namespace

// The window a top-level form stays above on the desktop: a modal form the window that was active when
// it opened, any other form the main form (which stays above none). A form that is an application
// window of its own (WS_EX_APPWINDOW) stays above no other: the window manager minimises and raises it
// alone, and the main window never goes with it.
HWND TCustomForm::StackingOwner() {
    // If no window but this one is active, a modal form is treated like any other below.
    if (FFormState.Contains(fsModal)) {
        HWND active = Windows::GetActiveWindow();
        if (active != nullptr && active != FHandle) return active;
    }
    if (HandleAllocated() && (Windows::GetWindowLong(FHandle, GWL_EXSTYLE) & WS_EX_APPWINDOW) != 0)
        return nullptr;
    TCustomForm* main = Application != nullptr ? Application->GetMainForm() : nullptr;
    return main != nullptr && main != this && main->HandleAllocated() ? main->GetHandle() : nullptr;
}

// Shows the form and runs a message loop of its own until a modal result is set and accepted.
// Other windows are disabled meanwhile, and two guard objects put everything back however the
// function is left. The form must be hidden, enabled and not already modal.
TModalResult TCustomForm::ShowModal() {
    CancelDrag();
    if (FVisible || !GetEnabled() || FFormState.Contains(fsModal) || FFormStyle == fsMDIChild)
        throw EInvalidOperation("Cannot make a visible window modal");
    // A window holding the mouse, in the middle of a drag for instance, would keep receiving mouse
    // input meant for the modal form. It is told to cancel before the capture is released.
    if (HWND cap = Windows::GetCapture(); cap != nullptr) Windows::SendMessage(cap, WM_CANCELMODE, 0, 0);
    Windows::ReleaseCapture();
    if (Application != nullptr) Application->CancelHint();
    // Set before Show, because StackingOwner reads it while the form is being shown and Close
    // relies on it as well.
    FFormState.Include(fsModal);
    // Noted before the windows are disabled and the form appears, since both can change which
    // window is active.
    HWND activeWindow = Windows::GetActiveWindow();
    TCursor savedCursor = Screen != nullptr ? Screen->GetCursor() : crDefault;
    if (Screen != nullptr) Screen->SetCursor(crDefault);
    // The other top-level windows take no input while the modal form shows.
    TDisabledWindows disabled;
    // The list is made before Show. A window the form already has is left out by the comparison
    // with own; one made by Show is not in the list at all.
    Windows::EnumWindows(CollectEnabled, reinterpret_cast<LPARAM>(&disabled));
    HWND own = HandleAllocated() ? FHandle : nullptr;
    for (HWND w : disabled.Windows)
        if (w != own) Windows::EnableWindow(w, false);
    // Declared before the hiding guard and therefore destroyed after it: the form is hidden first,
    // then the other windows are enabled and the earlier one is activated. Handlers may have
    // destroyed windows in the meantime, so each handle is checked first.
    struct TRestore {
        TCustomForm* Form;
        TDisabledWindows& Disabled;
        HWND Own;
        HWND Active;
        TCursor Cursor;
        ~TRestore() {
            for (HWND w : Disabled.Windows)
                if (w != Own && Windows::IsWindow(w)) Windows::EnableWindow(w, true);
            if (Active != nullptr && Windows::IsWindow(Active)) Windows::SetActiveWindow(Active);
            if (Screen != nullptr) Screen->SetCursor(Cursor);
            Form->FFormState.Exclude(fsModal);
        }
    } restore{this, disabled, own, activeWindow, savedCursor};
    Show();
    struct THide {
        TCustomForm* Form;
        ~THide() {
            // Hiding fires OnHide, and an exception leaving a destructor would end the program.
            Reported(Form, [this] { Form->Hide(); });
        }
    } hide{this};
    if (HandleAllocated()) Windows::SendMessage(FHandle, CM_ACTIVATE, 0, 0);
    // Cleared after showing and activating, so a result left from an earlier run does not close
    // the form at once. A value set in OnShow or OnActivate is dropped too.
    FModalResult = mrNone;
    do {
        if (Application == nullptr) {
            FModalResult = mrCancel;
            break;
        }
        Application->HandleMessage();
        // When the program is ending, the form closes without being asked. Enclosing modal loops
        // see the same flag and end in turn.
        if (Application->GetTerminated())
            FModalResult = mrCancel;
        else if (FModalResult != mrNone)
            CloseModal();
    } while (FModalResult == mrNone);
    if (HandleAllocated()) Windows::SendMessage(FHandle, CM_DEACTIVATE, 0, 0);
    // If another window has become active in the meantime, it stays so, and the window that was
    // active earlier is not brought back.
    if (Windows::GetActiveWindow() != FHandle) restore.Active = nullptr;
    return FModalResult;
}

// Decides whether the result just set may end the modal loop. Setting FModalResult back to mrNone
// keeps the form open; this happens when CloseQuery refuses, OnClose chooses caNone or a handler
// raises. With caHide the result stands and ShowModal's guard hides the form. With caFree, Release
// only queues the deletion, so ShowModal can still finish using the object.
void TCustomForm::CloseModal() {
    TCloseAction action = caNone;
    const bool closed = Reported(this, [&] {
        if (CloseQuery()) {
            action = caHide;
            DoClose(action);
        }
    });
    if (!closed) {
        FModalResult = mrNone;
        return;
    }
    if (action == caNone)
        FModalResult = mrNone;
    else if (action == caFree)
        Release();
}

void TCustomForm::WMClose(TMessage&) {
    Close();
}

void TCustomForm::WMSize(TWMSize& Message) {
    // The window state follows the window, whoever minimised, maximised or restored it (the program or
    // the window manager); the sizes of a window being made or hidden say nothing of it.
    if (FHandle != nullptr && (Windows::IsWindowVisible(FHandle) || Windows::IsIconic(FHandle))) {
        if (Message.SizeType() == SIZE_MINIMIZED)
            FWindowState = wsMinimized;
        else if (Message.SizeType() == SIZE_MAXIMIZED)
            FWindowState = wsMaximized;
        else if (Message.SizeType() == SIZE_RESTORED)
            FWindowState = wsNormal;
    }
    InheritedMessage(Message.Message);
}

// Without a window, the monitor is worked out from the bounds the form would have.
TMonitor* TCustomForm::GetMonitor() {
    if (Screen == nullptr) return nullptr;
    if (HandleAllocated()) return Screen->MonitorFromWindow(FHandle);
    return Screen->MonitorFromRect(GetBoundsRect());
}

void TCustomForm::WMActivate(TWMActivate& Message) {
    SetActive(Message.Active() != WA_INACTIVE);
}

void TCustomForm::CMActivate(TMessage&) {
    Activate();
}

void TCustomForm::CMDeactivate(TMessage&) {
    Deactivate();
}

void TCustomForm::CMDialogKey(TWMKey& Message) {
    // GetKeyState is negative while a key is down, so this block applies only when Alt is up. Alt
    // combinations go to the inherited handler.
    if (Windows::GetKeyState(VK_MENU) >= 0) {
        switch (Message.CharCode()) {
        case VK_TAB:
            // Tab moves forward and Shift+Tab backward among the tab stops. With Ctrl held, the
            // key goes on to the inherited handler.
            if (Windows::GetKeyState(VK_CONTROL) >= 0) {
                SelectNext(FActiveControl, Windows::GetKeyState(VK_SHIFT) >= 0, true);
                Message.Result = 1;
                return;
            }
            break;
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN:
            // Arrow keys move among the controls sharing the active control's parent, tab stop or
            // not, as in a group of radio buttons. Right and down go forward, left and up
            // backward. Arrows end here even when no control is active.
            if (FActiveControl != nullptr && FActiveControl->GetParent() != nullptr) {
                FActiveControl->GetParent()->SelectNext(
                    FActiveControl, Message.CharCode() == VK_RIGHT || Message.CharCode() == VK_DOWN, false);
                Message.Result = 1;
            }
            return;
        default:
            break;
        }
    }
    InheritedMessage(Message.Message);
}

void TCustomForm::CMShowingChanged(TMessage&) {
    // Changing Visible in OnShow or OnHide sends this message again while the first is still being
    // handled. The nested call would show or hide the window out of turn, so it is refused.
    if (FFormState.Contains(fsShowing)) throw EInvalidOperation("Cannot change Visible in OnShow or OnHide");
    FFormState.Include(fsShowing);
    struct TClear {
        TCustomForm* F;
        ~TClear() { F->FFormState.Exclude(fsShowing); }
    } clear{this};
    if (FShowing) {
        // OnShow runs before the window is placed and shown, so a size, position or window state
        // set there is used below.
        Reported(this, [this] { DoShow(); });
        TCustomForm* center = nullptr;
        if (FPosition == poMainFormCenter && Application != nullptr) center = Application->GetMainForm();
        if (FPosition == poOwnerFormCenter) center = dynamic_cast<TCustomForm*>(Owner());
        // A form cannot be centred on itself or on one that is not showing. The screen then takes
        // over as the area to centre in.
        if (center == this || (center != nullptr && !center->GetShowing())) center = nullptr;
        if (FPosition == poScreenCenter || FPosition == poDesktopCenter ||
            ((FPosition == poMainFormCenter || FPosition == poOwnerFormCenter) && center == nullptr)) {
            int sw = Screen != nullptr ? Screen->GetWidth() : 800,
                sh = Screen != nullptr ? Screen->GetHeight() : 600;
            // With the default size of 320 by 240 on an 800 by 600 screen, the form goes to (800 -
            // 320) / 2 = 240 and (600 - 240) / 2 = 180. A form larger than the screen gets
            // negative coordinates.
            SetBounds((sw - FWidth) / 2, (sh - FHeight) / 2, FWidth, FHeight);
        } else if (center != nullptr) {
            // Centred on a form at 100, 50 of size 800 by 600, a 320 by 240 form goes to 100 + 240
            // = 340 and 50 + 180 = 230.
            SetBounds(center->GetLeft() + (center->GetWidth() - FWidth) / 2,
                      center->GetTop() + (center->GetHeight() - FHeight) / 2, FWidth, FHeight);
        }
        int cmd = FWindowState == wsMaximized   ? SW_SHOWMAXIMIZED
                  : FWindowState == wsMinimized ? SW_SHOWMINIMIZED
                                                : SW_SHOWNORMAL;
        // Set at each showing, because the owner depends on whether the form is modal this time
        // and on which window is active. A form inside a parent has no stacking of its own.
        if (FParent == nullptr && FParentWindow == nullptr)
            Winint::SetStackingOwner(FHandle, StackingOwner());
        Windows::ShowWindow(FHandle, cmd);
        FFormState.Include(fsVisible);
    } else {
        Reported(this, [this] { DoHide(); });
        Windows::ShowWindow(FHandle, SW_HIDE);
        FFormState.Exclude(fsVisible);
    }
}

// ---------------------------------------------------------------------------------------------------
// TApplication.

TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner) {}

// The answer is the handler's; without a handler it is false.
bool TApplication::HelpContext(int Context) {
    bool callHelp = true;
    return FOnHelp && FOnHelp(HELP_CONTEXT, Context, callHelp);
}

TApplication::~TApplication() {
    // The window may already have been destroyed from outside, so the handle is checked before it
    // is released.
    if (FHandle != nullptr && Winint::Valid(FHandle) != nullptr) DeallocateHWnd(FHandle);
}

// Run calls this as well, so a program may call it early or leave it out; the second call does
// nothing.
void TApplication::Initialize() {
    if (FInitialized) return;
    FInitialized = true;
    Winint::EnsureStarted();
    GetHandle();
}

HWND TApplication::GetHandle() {
    // Made on first use, and again if the window has been destroyed since. Forms use this window
    // as their owner, so it may be needed before Initialize.
    if (FHandle == nullptr || Winint::Valid(FHandle) == nullptr)
        FHandle = AllocateHWnd([this](TMessage& M) { WndProc(M); });
    return FHandle;
}

// Returns the number to pass to UnhookMainWindow. Numbers keep rising and are not handed out again
// after a removal.
int TApplication::HookMainWindow(TWindowHook Hook) {
    FWindowHooks.emplace_back(FNextHookId, std::move(Hook));
    return FNextHookId++;
}

void TApplication::UnhookMainWindow(int Id) {
    std::erase_if(FWindowHooks, [Id](const auto& H) { return H.first == Id; });
}

void TApplication::WndProc(TMessage& Message) {
    // A hook may add or remove hooks: the ones present when the message arrived see it (copied only
    // when there are any, since every message to the application window passes here).
    if (!FWindowHooks.empty()) {
        const auto hooks = FWindowHooks;
        // The newest hook is asked first. One that returns true keeps the message from the older
        // hooks and from the handling below.
        for (auto it = hooks.rbegin(); it != hooks.rend(); ++it)
            if (it->second(Message)) return;
    }
    switch (Message.Msg) {
    case WM_CLOSE:
        // Closing the application window means closing the main form, with its usual questions, so
        // the user can still refuse.
        if (FMainForm != nullptr) FMainForm->Close();
        break;
    case WM_TIMER:
        if (Message.WParam == HintTimerId)
            HintTimerExpired();
        else
            Message.Result = Windows::DefWindowProc(FHandle, Message.Msg, Message.WParam, Message.LParam);
        break;
    default:
        Message.Result = Windows::DefWindowProc(FHandle, Message.Msg, Message.WParam, Message.LParam);
        break;
    }
}

// The program's main loop. HandleMessage is called inside Reported on every pass, so an exception
// in one message is reported and the loop carries on with the next.
void TApplication::Run() {
    Initialize();
    FRunning = true;
    if (FMainForm != nullptr && FShowMainForm) FMainForm->SetVisible(true);
    while (!FTerminated)
        Reported(this, [this] { HandleMessage(); });
    FRunning = false;
}

// Only posts the quit message. Code after the call still runs, and FTerminated becomes true when
// ProcessMessage takes the message from the queue.
void TApplication::Terminate() {
    Windows::PostQuitMessage(0);
}

// Offers a key message to the control it is meant for, shifted by CN_BASE, before normal dispatch.
// A nonzero answer means the control has dealt with it and it must not be dispatched as well.
bool TApplication::IsKeyMsg(MSG& Msg) {
    if (Msg.message < WM_KEYFIRST || Msg.message > WM_KEYLAST) return false;
    HWND wnd = Windows::GetCapture();
    if (wnd == nullptr) {
        wnd = Msg.hwnd;
        // The focused window may belong to no control, such as an inner window of a composite one.
        // The nearest parent window that does belong to a control is asked instead.
        while (wnd != nullptr && FindControl(wnd) == nullptr)
            wnd = Windows::GetParent(wnd);
    }
    if (wnd == nullptr) return false;
    return Windows::SendMessage(wnd, CN_BASE + Msg.message, Msg.wParam, Msg.lParam) != 0;
}

// Handles one message and returns false only when the queue is empty. WM_QUIT returns true, so
// HandleMessage does not go idle and wait after it.
bool TApplication::ProcessMessage(MSG& Msg) {
    if (!Windows::PeekMessageEx(Msg, nullptr, 0, 0, PM_REMOVE)) return false;
    if (Msg.message == WM_QUIT) {
        FTerminated = true;
        return true;
    }
    // What a handler raises on the way is reported, and the rest of the message's handling dropped.
    Reported(this, [&] {
        bool handled = false;
        if (FOnMessage) FOnMessage(Msg, handled);
        // Hints and mouse tracking follow the message even if OnMessage marked it handled; that
        // flag stops only the key check and the dispatch.
        IsHintMsg(Msg);
        if (Msg.message == WM_MOUSEMOVE || Msg.message == WM_NCMOUSEMOVE) DoMouseIdle();
        if (!handled && !IsKeyMsg(Msg)) {
            // Translation is what produces character messages, so a key already taken by IsKeyMsg
            // yields no character.
            Windows::TranslateMessage(Msg);
            Windows::DispatchMessage(Msg);
        }
    });
    // By now the dispatch of this message has returned, so a form released in its own handler is
    // no longer being used by it.
    FreePending();
    return true;
}

void TApplication::ProcessMessages() {
    // While a menu loop runs, the queue's keys and clicks belong to the open menu and its loop takes
    // them. Called from inside that loop (a thread's synchronised call, a timer's handler), this would
    // hand them to the windows instead and leave the menu waiting for input that never comes; the menu
    // loop dispatches every other message itself, so nothing is held up by returning here.
    if (Winmenu::IsTracking()) return;
    MSG msg;
    while (ProcessMessage(msg)) {
    }
}

// Takes one message, or does the idle work when there is none. Idle may wait, so a call can block
// until the next message arrives.
void TApplication::HandleMessage() {
    MSG msg;
    if (!ProcessMessage(msg)) Idle(msg);
}

// Runs the idle work, then waits for a message if nothing asks for another round. done starts
// true; an OnIdle handler that clears it is called again soon, and action updates are skipped for
// that pass.
void TApplication::Idle(const MSG&) {
    bool done = true;
    Reported(this, [&] {
        DoMouseIdle();
        if (FShowHint && FMouseControl == nullptr) CancelHint();
        if (FOnIdle) FOnIdle(this, done);
        if (done) DoActionIdle();
    });
    // A call handed over by a thread that raises leaves the ones after it pending: the loop comes back
    // for them at once.
    bool ran = false;
    // A thread's call may have changed what the idle work depends on, so a pass that ran one does
    // not wait.
    if (!Reported(this, [&] { ran = Thread::CheckSynchronize(0); }) || ran) done = false;
    FreePending();
    if (done) Windows::WaitMessageEx();
}

void TApplication::DoActionIdle() {
    if (Screen == nullptr) return;
    // A handler may close a form: the list is walked on a copy and each form checked again.
    std::vector<TCustomForm*> forms;
    for (int i = 0; i < Screen->GetFormCount(); ++i)
        forms.push_back(Screen->GetForms(i));
    for (TCustomForm* f : forms) {
        // The form may have been deleted by an earlier handler, so the pointer is only compared
        // with the screen's current list until it is found there. Forms that are hidden, or
        // disabled by a modal form, are passed over.
        bool alive = false;
        for (int i = 0; i < Screen->GetFormCount() && !alive; ++i)
            alive = Screen->GetForms(i) == f;
        if (alive && f->HandleAllocated() && Windows::IsWindowVisible(f->GetHandle()) &&
            Windows::IsWindowEnabled(f->GetHandle()))
            f->UpdateActions();
    }
}

// Compares the control under the mouse with the one found last time and sends leave and enter
// messages when they differ. It runs on mouse moves and when idle, so a control that appears or
// vanishes under a resting mouse is noticed too.
TControl* TApplication::DoMouseIdle() {
    TPoint p;
    Windows::GetCursorPos(p);
    TControl* control = FindDragTarget(p, true);
    TControl* capture = GetCaptureControl();
    if (FMouseControl != control) {
        TControl* old = FMouseControl;
        // Stored before the messages are sent, so handlers already see the new control. While a
        // control holds the mouse capture, only that control is told of leaving and entering.
        FMouseControl = control;
        if (old != nullptr && (capture == nullptr || old == capture)) old->Perform(CM_MOUSELEAVE, 0, 0);
        if (FMouseControl != nullptr && (capture == nullptr || FMouseControl == capture))
            FMouseControl->Perform(CM_MOUSEENTER, 0, 0);
    }
    // The long part of the hint under the mouse is the application's hint (status bars show it).
    SetHint(GetLongHint(Forms::GetHint(control)));
    return control;
}

// Drops every pointer the application keeps to a control that is going away. If its hint is
// pending or showing, the timer is stopped and the hint window hidden, so nothing fires for it
// later.
void TApplication::ControlDestroyed(TControl* Control) {
    if (FMouseControl == Control) FMouseControl = nullptr;
    if (FHintControl == Control) {
        FHintControl = nullptr;
        FHintActive = false;
        StopHintTimer();
        HideHint();
    }
    if (static_cast<TControl*>(FMainForm) == Control) FMainForm = nullptr;
}

void TApplication::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && static_cast<TComponent*>(FMainForm) == AComponent) FMainForm = nullptr;
}

// Must be called from within a catch block, as it takes the exception being handled; without one
// it returns after cancelling the capture. The capture goes first, because a message box could not
// be used while another window holds the mouse.
void TApplication::HandleException(TObject* Sender) {
    HWND cap = Windows::GetCapture();
    if (cap != nullptr) Windows::SendMessage(cap, WM_CANCELMODE, 0, 0);
    std::exception_ptr p = std::current_exception();
    if (!p) return;
    auto report = [&](Exception& E) {
        if (FOnException)
            FOnException(Sender, &E);
        else
            ShowException(&E);
    };
    // Throwing the exception again sorts it by type. EAbort is dropped in silence and has to be
    // caught before Exception, from which it derives. Anything else is wrapped in an Exception so
    // that OnException gets a single type.
    try {
        std::rethrow_exception(p);
    } catch (EAbort&) {
    } catch (Exception& e) {
        report(e);
    } catch (std::exception& e) {
        Exception wrapped(e.what());
        report(wrapped);
    } catch (...) {
        Exception wrapped("Unknown exception");
        report(wrapped);
    }
}

void TApplication::ShowException(Exception* E) {
    AnsiString msg = E != nullptr ? E->Message() : AnsiString();
    // Ends the text with a full stop unless its last character sorts at or below one. "Disk full"
    // becomes "Disk full.", while "Stop!" stays as it is. The cast keeps bytes above 127 from
    // counting as negative.
    if (!msg.empty() && static_cast<unsigned char>(msg.back()) > '.') msg += '.';
    if (ExceptionMessageBox)
        ExceptionMessageBox(msg, FTitle);
    else
        MessageBox(msg, FTitle, MB_OK | MB_ICONSTOP);
}

int TApplication::MessageBox(const AnsiString& Text, const AnsiString& Caption, UINT Flags) {
    // The active form owns the box, which keeps the box above it. Without an active form that has
    // a window, the box has no owner.
    HWND owner = nullptr;
    if (Screen != nullptr && Screen->GetActiveForm() != nullptr && Screen->GetActiveForm()->HandleAllocated())
        owner = Screen->GetActiveForm()->GetHandle();
    AnsiString caption = Caption.empty() ? FTitle : Caption;
    return Windows::MessageBox(owner, Text.c_str(), caption.c_str(), Flags);
}

// ---------------------------------------------------------------------------------------------------
// TScreen.

TScreen::TScreen(TComponent* AOwner) : TComponent(AOwner), FHintFont(std::make_unique<TFont>()) {
    FHintFont->SetName("Tahoma");
    FHintFont->SetColor(clInfoText);
}

TScreen::~TScreen() = default;

void TScreen::AddForm(TCustomForm* Form) {
    FForms.push_back(Form);
}

// Called from the form's destructor while the form can still be asked what it contains. No pointer
// to the form, or to a control inside it, may stay behind.
void TScreen::RemoveForm(TCustomForm* Form) {
    FForms.erase(std::remove(FForms.begin(), FForms.end(), Form), FForms.end());
    if (FActiveForm == Form) FActiveForm = nullptr;
    if (FFocusedForm == Form) FFocusedForm = nullptr;
    if (FActiveControl != nullptr && Form->ContainsControl(FActiveControl)) FActiveControl = nullptr;
}

void TScreen::ControlDestroyed(TWinControl* Control) {
    if (FActiveControl == Control) FActiveControl = nullptr;
}

// Both fields are stored before either event fires, so a handler sees the new form and control
// together. The differences are therefore worked out first.
void TScreen::SetActive(TCustomForm* Form, TWinControl* Control) {
    bool formChanged = FActiveForm != Form, controlChanged = FActiveControl != Control;
    FActiveForm = Form;
    FActiveControl = Control;
    if (controlChanged && FOnActiveControlChange) FOnActiveControlChange(this);
    if (formChanged && FOnActiveFormChange) FOnActiveFormChange(this);
}

TCustomForm* TScreen::GetForms(int Index) const {
    if (Index < 0 || Index >= GetFormCount())
        throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
    return FForms[static_cast<size_t>(Index)];
}

// A cursor registered with SetCursors takes precedence over the built-in one of the same number.
// System cursors are loaded without a module, the named ones from the program's resources. An
// unknown number gives the arrow.
HCURSOR TScreen::GetCursors(int Index) {
    for (const auto& [i, h] : FCursors)
        if (i == Index) return h;
    auto stdc = [](uintptr_t id) { return Windows::LoadCursor(nullptr, id); };
    auto named = [](const char* n) { return Windows::LoadCursor(HInstance, n); };
    switch (Index) {
    case crNone:
        // A null cursor hides the pointer.
        return nullptr;
    case crArrow:
        return stdc(IDC_ARROW);
    case crCross:
        return stdc(IDC_CROSS);
    case crIBeam:
        return stdc(IDC_IBEAM);
    case crSizeAll:
        return stdc(IDC_SIZEALL);
    case crSizeNESW:
        return stdc(IDC_SIZENESW);
    case crSizeNS:
        return stdc(IDC_SIZENS);
    case crSizeNWSE:
        return stdc(IDC_SIZENWSE);
    case crSizeWE:
        return stdc(IDC_SIZEWE);
    case crUpArrow:
        return stdc(IDC_UPARROW);
    case crHourGlass:
        return stdc(IDC_WAIT);
    case crDrag:
        return named("CRDRAG");
    case crNoDrop:
        return stdc(IDC_NO);
    case crHSplit:
        return named("CRHSPLIT");
    case crVSplit:
        return named("CRVSPLIT");
    case crMultiDrag:
        return named("CRMULTIDRAG");
    case crSQLWait:
        return named("CRSQLWAIT");
    case crNo:
        return stdc(IDC_NO);
    case crAppStart:
        return stdc(IDC_APPSTARTING);
    case crHelp:
        return stdc(IDC_HELP);
    case crHandPoint:
        return stdc(IDC_HAND);
    default:
        return stdc(IDC_ARROW);
    }
}

// A null Handle removes the entry, and the number then stands for its built-in cursor again. The
// replaced or removed handle is not destroyed here.
void TScreen::SetCursors(int Index, HCURSOR Handle) {
    auto it =
        std::find_if(FCursors.begin(), FCursors.end(), [Index](const auto& p) { return p.first == Index; });
    if (Handle == nullptr) {
        if (it != FCursors.end()) FCursors.erase(it);
        return;
    }
    if (it != FCursors.end())
        it->second = Handle;
    else
        FCursors.emplace_back(Index, Handle);
}

void TScreen::SetCursor(TCursor Value) {
    if (FCursor == Value) return;
    FCursor = Value;
    if (Value != crDefault) {
        Windows::SetCursor(GetCursors(Value));
        return;
    }
    // Back to the cursors of the windows: ask the window under the mouse again.
    TPoint p;
    Windows::GetCursorPos(p);
    HWND w = Windows::WindowFromPoint(p);
    if (w == nullptr) return;
    // Repeats what the system does on a mouse move: the window says which part of it lies under
    // the point, and WM_SETCURSOR carries that answer in the low word and the mouse message in the
    // high one. Without this, the old cursor would stay until the mouse moved.
    LRESULT hit = Windows::SendMessage(w, WM_NCHITTEST, 0, PointToLParam(p));
    Windows::SendMessage(w, WM_SETCURSOR, reinterpret_cast<WPARAM>(w),
                         MAKELPARAM(static_cast<int>(hit), WM_MOUSEMOVE));
}

int TScreen::GetWidth() const {
    return Windows::GetSystemMetrics(SM_CXSCREEN);
}

int TScreen::GetHeight() const {
    return Windows::GetSystemMetrics(SM_CYSCREEN);
}

// If the monitor cannot be queried, the rectangle is empty; the work area behaves the same way.
TRect TMonitor::GetBoundsRect() const {
    MONITORINFO mi;
    return Windows::GetMonitorInfo(FHandle, mi) ? mi.rcMonitor : TRect{};
}

TRect TMonitor::GetWorkareaRect() const {
    MONITORINFO mi;
    return Windows::GetMonitorInfo(FHandle, mi) ? mi.rcWork : TRect{};
}

bool TMonitor::GetPrimary() const {
    MONITORINFO mi;
    return Windows::GetMonitorInfo(FHandle, mi) && (mi.dwFlags & MONITORINFOF_PRIMARY) != 0;
}

// The rectangle around all monitors. Its left or top is negative when a monitor lies to the left
// of or above the primary one.
TRect TScreen::GetDesktopRect() const {
    return Bounds(Windows::GetSystemMetrics(SM_XVIRTUALSCREEN), Windows::GetSystemMetrics(SM_YVIRTUALSCREEN),
                  Windows::GetSystemMetrics(SM_CXVIRTUALSCREEN),
                  Windows::GetSystemMetrics(SM_CYVIRTUALSCREEN));
}

// Keeps the monitor objects as long as the system reports the same handles in the same order.
// Otherwise all are made anew and pointers handed out earlier become invalid, so callers should
// not hold on to them.
void TScreen::RefreshMonitors() {
    std::vector<HMONITOR> handles;
    Windows::EnumDisplayMonitors(
        nullptr, nullptr,
        [](HMONITOR M, HDC, TRect*, LPARAM Data) {
            // The callback cannot capture anything, so the vector reaches it through the data
            // parameter. Returning true asks for the next monitor.
            reinterpret_cast<std::vector<HMONITOR>*>(Data)->push_back(M);
            return true;
        },
        reinterpret_cast<LPARAM>(&handles));
    bool same = handles.size() == FMonitors.size();
    for (size_t i = 0; same && i < handles.size(); ++i)
        same = FMonitors[i]->GetHandle() == handles[i];
    if (same) return;
    FMonitors.clear();
    for (size_t i = 0; i < handles.size(); ++i)
        FMonitors.push_back(std::make_unique<TMonitor>(handles[i], static_cast<int>(i)));
}

int TScreen::GetMonitorCount() {
    RefreshMonitors();
    return static_cast<int>(FMonitors.size());
}

// The object stays owned by the screen. The list is refreshed before the range check, so an index
// valid a moment ago may raise after a monitor has been unplugged.
TMonitor* TScreen::GetMonitors(int Index) {
    RefreshMonitors();
    if (Index < 0 || Index >= static_cast<int>(FMonitors.size()))
        throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
    return FMonitors[static_cast<size_t>(Index)].get();
}

// Turns a system handle into the screen's own object. Null results when the handle is null, as
// mdNull allows, or is not in the refreshed list.
TMonitor* TScreen::MonitorOf(HMONITOR Handle) {
    RefreshMonitors();
    for (auto& m : FMonitors)
        if (m->GetHandle() == Handle) return m.get();
    return nullptr;
}

namespace {
DWORD MonitorFlags(TMonitorDefaultTo Default) {
    return Default == mdNull      ? MONITOR_DEFAULTTONULL
           : Default == mdPrimary ? MONITOR_DEFAULTTOPRIMARY
                                  : MONITOR_DEFAULTTONEAREST;
}
} // namespace

TMonitor* TScreen::MonitorFromPoint(const TPoint& Point, TMonitorDefaultTo Default) {
    return MonitorOf(Windows::MonitorFromPoint(Point, MonitorFlags(Default)));
}

TMonitor* TScreen::MonitorFromRect(const TRect& Rect, TMonitorDefaultTo Default) {
    return MonitorOf(Windows::MonitorFromRect(Rect, MonitorFlags(Default)));
}

TMonitor* TScreen::MonitorFromWindow(HWND Wnd, TMonitorDefaultTo Default) {
    return MonitorOf(Windows::MonitorFromWindow(Wnd, MonitorFlags(Default)));
}

TRect TScreen::GetWorkAreaRect() const {
    // Starts from the whole primary screen, which remains the answer if the system call does not
    // fill in the rectangle.
    TRect r{0, 0, GetWidth(), GetHeight()};
    Windows::SystemParametersInfo(SPI_GETWORKAREA, 0, &r, 0);
    return r;
}

// During ShowModal, any value but mrNone makes the loop call CloseModal once the current message
// is done.
void TCustomForm::SetModalResult(TModalResult Value) {
    Paintcheck::ChangeField(this, FModalResult, std::move(Value), "SetModalResult");
}

// Read when the form is about to be shown, so a change on a showing form has no effect on its
// place until the next showing.
void TCustomForm::SetPosition(TPosition Value) {
    Paintcheck::ChangeField(this, FPosition, std::move(Value), "SetPosition");
}

void TCustomForm::SetKeyPreview(bool Value) {
    Paintcheck::ChangeField(this, FKeyPreview, std::move(Value), "SetKeyPreview");
}

// The event fires in AfterConstruction, so a handler set later than that is not called.
void TCustomForm::SetOnCreate(TNotifyEvent Value) {
    Paintcheck::ChangeHandler(this, FOnCreate, std::move(Value), "SetOnCreate");
}

void TCustomForm::SetOnDestroy(TNotifyEvent Value) {
    Paintcheck::ChangeHandler(this, FOnDestroy, std::move(Value), "SetOnDestroy");
}

void TCustomForm::SetOnShow(TNotifyEvent Value) {
    Paintcheck::ChangeHandler(this, FOnShow, std::move(Value), "SetOnShow");
}

void TCustomForm::SetOnHide(TNotifyEvent Value) {
    Paintcheck::ChangeHandler(this, FOnHide, std::move(Value), "SetOnHide");
}

void TCustomForm::SetOnClose(TCloseEvent Value) {
    Paintcheck::ChangeHandler(this, FOnClose, std::move(Value), "SetOnClose");
}

void TCustomForm::SetOnCloseQuery(TCloseQueryEvent Value) {
    Paintcheck::ChangeHandler(this, FOnCloseQuery, std::move(Value), "SetOnCloseQuery");
}

// Fired by CM_ACTIVATE, when the focus comes from another form of the program or a modal showing
// begins. WM_ACTIVATE does not fire it directly.
void TCustomForm::SetOnActivate(TNotifyEvent Value) {
    Paintcheck::ChangeHandler(this, FOnActivate, std::move(Value), "SetOnActivate");
}

void TCustomForm::SetOnDeactivate(TNotifyEvent Value) {
    Paintcheck::ChangeHandler(this, FOnDeactivate, std::move(Value), "SetOnDeactivate");
}

void TCustomForm::SetOnPaint(TNotifyEvent Value) {
    Paintcheck::ChangeHandler(this, FOnPaint, std::move(Value), "SetOnPaint");
}
