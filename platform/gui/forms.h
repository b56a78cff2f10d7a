// Kelvor GUI layer: the framework's Forms unit: the application object (message loop, idle, exception
// display, hints), the screen object (cursors, forms, size), the top-level form with modal showing and
// its menu, and the hint window.
//
// Modal forms: ShowModal disables the other top-level windows, shows the form and runs a nested message
// loop until ModalResult becomes non-zero (a button's ModalResult, Close, or SetModalResult), then asks
// OnCloseQuery and OnClose as Close does (caNone keeps the form open), hides the form, enables the
// other windows again and returns the result. The application ending (WM_QUIT) ends it with mrCancel.
//
// Default and Cancel buttons: Enter and Escape that the focused control does not want (WM_GETDLGCODE)
// reach the form as CM_DIALOGKEY (the character keys as CM_DIALOGCHAR). Tab and the arrows move the
// focus; every other key is passed to the form's controls (Broadcast, depth first) until one answers
// non-zero. A button answers VK_RETURN when it is the form's current default (it has the focus, or it is
// marked Default and no other button has the focus: CM_FOCUSCHANGED, broadcast by the form with the
// focused control in LParam, tells every control which one that is) and VK_ESCAPE when it is marked
// Cancel; it then clicks, and its click copies its ModalResult to the form (SetModalResult).
//
// Menu: the form holds a pointer to its TMainMenu; the menu unit attaches the menu bar to the form's
// window through Forms::FormMenuHook and answers shortcuts through Controls::MenuMessageHook.
//
// Hints: the application watches the mouse (each WM_MOUSEMOVE of a control calls HintMouseMessage).
// When it rests on a control whose ShowHint is set (or a parent's), the hint window shows after
// HintPause (HintShortPause when a hint is showing already) with the short part of the control's hint
// ("short|long"), placed below the cursor; CM_HINTSHOW lets the control change what shows (THintInfo)
// and OnShowHint the program. The hint hides after HintHidePause, when the mouse leaves the control's
// cursor rectangle, on a key or button press, or with CancelHint.
#pragma once

#include "platform/gui/controls.h"

#include <exception>
#include <functional>
#include <memory>
#include <vector>

class TMainMenu;

enum TPosition : uint8_t {
    poDesigned,
    poDefault,
    poDefaultPosOnly,
    poDefaultSizeOnly,
    poScreenCenter,
    poDesktopCenter,
    poMainFormCenter,
    poOwnerFormCenter
};
enum TWindowState : uint8_t { wsNormal, wsMinimized, wsMaximized };
enum TFormStyle : uint8_t { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum TBorderIcon : uint8_t { biSystemMenu, biMinimize, biMaximize, biHelp };
using TBorderIcons = Set<TBorderIcon>;
enum TCloseAction : uint8_t { caNone, caHide, caFree, caMinimize };
enum TFormStateItem : uint8_t { fsCreating, fsVisible, fsShowing, fsModal, fsCreatedMDIChild, fsActivated };
using TFormState = Set<TFormStateItem>;

using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;
using TIdleEvent = std::function<void(TObject* Sender, bool& Done)>;
using TExceptionEvent = std::function<void(TObject* Sender, Exception* E)>;
using TMessageEvent = std::function<void(MSG& Msg, bool& Handled)>;
using TShowHintEvent = std::function<void(AnsiString& HintStr, bool& CanShow, THintInfo& HintInfo)>;

const TTypeInfo* TypeInfo(const TPosition*);
const TTypeInfo* TypeInfo(const TWindowState*);
const TTypeInfo* TypeInfo(const TFormStyle*);
const TTypeInfo* TypeInfo(const TBorderIcon*);

// One screen of the desktop, as the screen object lists them.
class TMonitor : public TObject {
public:
    TMonitor(HMONITOR AHandle, int ANum) : FHandle(AHandle), FMonitorNum(ANum) {}
    AnsiString ClassName() const override { return "TMonitor"; }
    HMONITOR GetHandle() const { return FHandle; }
    int GetMonitorNum() const { return FMonitorNum; }
    // The screen's rectangle and its work area (without the desktop's panels), in desktop coordinates.
    TRect GetBoundsRect() const;
    TRect GetWorkareaRect() const;
    int GetLeft() const { return GetBoundsRect().Left; }
    int GetTop() const { return GetBoundsRect().Top; }
    int GetWidth() const { return GetBoundsRect().Width(); }
    int GetHeight() const { return GetBoundsRect().Height(); }
    bool GetPrimary() const;

private:
    HMONITOR FHandle;
    int FMonitorNum;
};

enum TMonitorDefaultTo : uint8_t { mdNearest, mdNull, mdPrimary };

// A top-level window with a caption, owned and shown like the framework's forms (see the unit comment
// for modal showing, the dialog buttons and the menu).
class TCustomForm : public TCustomControl {
    KELVOR_MESSAGES(TCustomForm, TCustomControl)
    KELVOR_PUBLISHED(TCustomForm)

public:
    explicit TCustomForm(TComponent* AOwner);
    ~TCustomForm() override;
    AnsiString ClassName() const override { return "TCustomForm"; }
    // Raises OnCreate; called once the form (and the class deriving from it) is built.
    virtual void AfterConstruction();

    void Show();
    void Hide();
    // A modal form: sets ModalResult to mrCancel (the modal loop then closes it). Otherwise asks
    // OnCloseQuery, then OnClose decides: hide (the default), free or minimise. Closing the main form
    // ends the application.
    void Close();
    // Shows the form modally and returns its ModalResult (see the unit comment). Raises
    // EInvalidOperation "Cannot make a visible window modal" for a visible or disabled form or one that
    // is modal already.
    virtual TModalResult ShowModal();
    TModalResult GetModalResult() const { return FModalResult; }
    void SetModalResult(TModalResult Value);
    // The form's main menu (null: none); see Forms::FormMenuHook.
    TMainMenu* GetMenu() const { return FMenu; }
    void SetMenu(TMainMenu* Value);
    bool CloseQuery();
    // Frees the form once the messages waiting for it have been handled.
    void Release();
    void SetFocus() override;
    void FocusControl(TWinControl* Control);
    // Called by a control that receives the focus: sends CM_EXIT and CM_ENTER along the way from the
    // old focused control to the new one. False when a handler moved the focus elsewhere.
    bool SetFocusedControl(TWinControl* Control);
    void DefocusControl(TWinControl* Control, bool Removing);
    bool WantChildKey(TControl* Child, TMessage& Message);
    void MouseWheelHandler(TMessage& Message) override;
    // Updates the actions of the form and of its visible controls that have one (the application's
    // idle step calls it for every visible, enabled form).
    void UpdateActions();

    TWinControl* GetActiveControl() const { return FActiveControl; }
    void SetActiveControl(TWinControl* Control);
    TWinControl* GetFocusedControl() const { return FFocusedControl; }
    bool GetActive() const { return FActive; }
    TFormBorderStyle GetBorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TFormBorderStyle Value);
    TBorderIcons GetBorderIcons() const { return FBorderIcons; }
    void SetBorderIcons(TBorderIcons Value);
    TPosition GetPosition() const { return FPosition; }
    void SetPosition(TPosition Value);
    TWindowState GetWindowState() const { return FWindowState; }
    void SetWindowState(TWindowState Value);
    TFormStyle GetFormStyle() const { return FFormStyle; }
    void SetFormStyle(TFormStyle Value);
    bool GetKeyPreview() const { return FKeyPreview; }
    void SetKeyPreview(bool Value);
    TFormState GetFormState() const { return FFormState; }
    int GetPixelsPerInch() const { return 96; }
    // The screen the form is on (the one that holds most of it).
    TMonitor* GetMonitor();

    const TNotifyEvent& GetOnCreate() const { return FOnCreate; }
    void SetOnCreate(TNotifyEvent Value);
    const TNotifyEvent& GetOnDestroy() const { return FOnDestroy; }
    void SetOnDestroy(TNotifyEvent Value);
    const TNotifyEvent& GetOnShow() const { return FOnShow; }
    void SetOnShow(TNotifyEvent Value);
    const TNotifyEvent& GetOnHide() const { return FOnHide; }
    void SetOnHide(TNotifyEvent Value);
    const TCloseEvent& GetOnClose() const { return FOnClose; }
    void SetOnClose(TCloseEvent Value);
    const TCloseQueryEvent& GetOnCloseQuery() const { return FOnCloseQuery; }
    void SetOnCloseQuery(TCloseQueryEvent Value);
    const TNotifyEvent& GetOnActivate() const { return FOnActivate; }
    void SetOnActivate(TNotifyEvent Value);
    const TNotifyEvent& GetOnDeactivate() const { return FOnDeactivate; }
    void SetOnDeactivate(TNotifyEvent Value);
    const TNotifyEvent& GetOnPaint() const { return FOnPaint; }
    void SetOnPaint(TNotifyEvent Value);

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void Paint() override;
    // The modal loop's end: OnCloseQuery and OnClose (caNone keeps the form open and clears
    // ModalResult; caFree releases it).
    void CloseModal();
    virtual void DoCreate();
    virtual void DoDestroy();
    virtual void DoShow();
    virtual void DoHide();
    virtual void DoClose(TCloseAction& Action);
    virtual void Activate();
    virtual void Deactivate();
    void SetActive(bool Value);
    void SetWindowFocus();
    void Notification(TComponent* AComponent, TOperation Operation) override;

    void WMClose(TMessage& Message);
    void WMSize(TWMSize& Message);
    void WMActivate(TWMActivate& Message);
    void CMActivate(TMessage& Message);
    void CMDeactivate(TMessage& Message);
    void CMDialogKey(TWMKey& Message);
    void CMShowingChanged(TMessage& Message);
    void CMRelease(TMessage& Message);
    void CMIsShortCut(TMessage& Message);
    HWND StackingOwner();

    TWinControl* FActiveControl = nullptr;
    TWinControl* FFocusedControl = nullptr;
    bool FActive = false;
    TFormBorderStyle FBorderStyle = bsSizeable;
    TBorderIcons FBorderIcons{biSystemMenu, biMinimize, biMaximize};
    TPosition FPosition = poDesigned;
    TWindowState FWindowState = wsNormal;
    TFormStyle FFormStyle = fsNormal;
    bool FKeyPreview = false;
    TFormState FFormState;
    bool FCreated = false;
    TModalResult FModalResult = mrNone;
    TMainMenu* FMenu = nullptr;

private:
    TNotifyEvent FOnCreate;
    TNotifyEvent FOnDestroy;
    TNotifyEvent FOnShow;
    TNotifyEvent FOnHide;
    TCloseEvent FOnClose;
    TCloseQueryEvent FOnCloseQuery;
    TNotifyEvent FOnActivate;
    TNotifyEvent FOnDeactivate;
    TNotifyEvent FOnPaint;
};

class TForm : public TCustomForm {
    KELVOR_PUBLISHED(TForm)

public:
    explicit TForm(TComponent* AOwner) : TCustomForm(AOwner) {}
    AnsiString ClassName() const override { return "TForm"; }
};

// ---------------------------------------------------------------------------------------------------

// The window that shows hints: a top-most pop-up with a one-pixel raised frame that does not take the
// activation or the mouse (hit tests pass through it). The application makes one of Forms::
// HintWindowClass; the library's own hint windows derive from it.
class THintWindow : public TCustomControl {
    KELVOR_MESSAGES(THintWindow, TCustomControl)

public:
    explicit THintWindow(TComponent* AOwner);
    AnsiString ClassName() const override { return "THintWindow"; }

    // Shows AHint in the screen rectangle Rect (its height grows by 4), moved back inside the screen
    // where it would reach past the right or bottom edge; placed top-most without activation.
    virtual void ActivateHint(TRect Rect, const AnsiString& AHint);
    // The same with the data a CM_HINTSHOW handler attached (THintInfo::HintData); the base ignores it.
    virtual void ActivateHintData(TRect Rect, const AnsiString& AHint, void* AData);
    // The rectangle, anchored at (0, 0), that AHint needs when wrapped at MaxWidth: the text's extent
    // widened by 6 and heightened by 2 pixels.
    virtual TRect CalcHintRect(int MaxWidth, const AnsiString& AHint, void* AData);
    // Whether a message taken from the queue ends the hint (keys, button presses, activation changes).
    virtual bool IsHintMsg(const MSG& Msg);
    // Hides the hint by destroying the window (it is made again on the next activation).
    void ReleaseHandle();
    bool GetActivating() const { return FActivating; }

protected:
    void CreateParams(TCreateParams& Params) override;
    void Paint() override;
    void WMNCHitTest(TWMNCHitTest& Message);
    void WMNCPaint(TMessage& Message);
    void CMTextChanged(TMessage& Message);

    // Set while ActivateHint runs (text changes then do not resize the window).
    bool FActivating = false;
};

// ---------------------------------------------------------------------------------------------------

// The application's help request: Command (HELP_CONTEXT) and Data (the context number); CallHelp is
// left for a help system of the program's own.
constexpr uint16_t HELP_CONTEXT = 0x0001;
using THelpEvent = std::function<bool(uint16_t Command, intptr_t Data, bool& CallHelp)>;

class TApplication : public TComponent {
public:
    explicit TApplication(TComponent* AOwner);
    ~TApplication() override;
    AnsiString ClassName() const override { return "TApplication"; }

    // Starts the window system (once) and makes the application's hidden window.
    void Initialize();
    // Creates a form owned by the application; the first form created becomes the main form.
    template <typename T> void CreateForm(T*& Reference) {
        Reference = nullptr;
        auto* form = new T(this);
        Reference = form;
        form->AfterConstruction();
        if (FMainForm == nullptr) {
            form->HandleNeeded();
            FMainForm = form;
        }
    }
    // Shows the main form and runs the message loop until Terminate.
    void Run();
    // Ends Run: posts WM_QUIT.
    void Terminate();
    // Handles every message waiting, then returns; nothing while a menu loop runs (the loop takes them).
    void ProcessMessages();
    // Handles one message, or waits for one after the idle processing when none waits.
    void HandleMessage();
    // Takes and handles one message; false when none waited.
    bool ProcessMessage(MSG& Msg);
    // Reports the exception being handled (call it from a catch block) through OnException or the
    // exception display.
    void HandleException(TObject* Sender);
    void ShowException(Exception* E);
    // Sends CM_MOUSELEAVE / CM_MOUSEENTER when the control under the mouse changed and makes the long
    // part of its hint the application's Hint; returns it.
    TControl* DoMouseIdle();
    // A message box (Windows::MessageBox) owned by the active form, captioned with Caption or, when it
    // is empty, the application's title.
    int MessageBox(const AnsiString& Text, const AnsiString& Caption, UINT Flags = MB_OK);

    // --- Hints (see the unit comment) ---
    bool GetShowHint() const { return FShowHint; }
    void SetShowHint(bool Value);
    int GetHintPause() const { return FHintPause; }
    void SetHintPause(int Value) { FHintPause = Value; }
    int GetHintShortPause() const { return FHintShortPause; }
    void SetHintShortPause(int Value) { FHintShortPause = Value; }
    int GetHintHidePause() const { return FHintHidePause; }
    void SetHintHidePause(int Value) { FHintHidePause = Value; }
    TColor GetHintColor() const { return FHintColor; }
    void SetHintColor(TColor Value);
    bool GetHintShortCuts() const { return FHintShortCuts; }
    void SetHintShortCuts(bool Value) { FHintShortCuts = Value; }
    // The long part of the hint of the control under the mouse (OnHint tells of changes).
    const AnsiString& GetHint() const { return FHint; }
    void SetHint(const AnsiString& Value);
    // Shows the hint of the control that the mouse rests on now, for the cursor at CursorPos.
    void ActivateHint(const TPoint& CursorPos);
    // Hides the hint and forgets its control (the next rest shows after the full HintPause).
    void CancelHint();
    void HideHint();
    // Called with every WM_MOUSEMOVE a control receives (TControl::WndProc).
    void HintMouseMessage(TControl* Control, TMessage& Message);
    // The hint window (null until the first hint).
    THintWindow* GetHintWindow() const { return FHintWindow.get(); }
    TControl* GetHintControl() const { return FHintControl; }
    const TNotifyEvent& GetOnHint() const { return FOnHint; }
    void SetOnHint(TNotifyEvent Value) { FOnHint = std::move(Value); }
    const TShowHintEvent& GetOnShowHint() const { return FOnShowHint; }
    void SetOnShowHint(TShowHintEvent Value) { FOnShowHint = std::move(Value); }

    // --- Help ---
    // Asks for the help of a context number (F1 on a menu item): OnHelp answers it with the command
    // HELP_CONTEXT and the number; false when nothing answered.
    bool HelpContext(int Context);
    const THelpEvent& GetOnHelp() const { return FOnHelp; }
    void SetOnHelp(THelpEvent Value) { FOnHelp = std::move(Value); }

    HWND GetHandle();
    // Hooks on the application window: each sees the window's messages before the application
    // handles them (the one added last first) and may change them; a hook that answers true keeps the
    // message from the application and from the hooks after it. HookMainWindow returns the hook's number
    // for UnhookMainWindow.
    using TWindowHook = std::function<bool(TMessage& Message)>;
    int HookMainWindow(TWindowHook Hook);
    void UnhookMainWindow(int Id);
    const AnsiString& GetTitle() const { return FTitle; }
    void SetTitle(const AnsiString& Value) { FTitle = Value; }
    TCustomForm* GetMainForm() const { return FMainForm; }
    bool GetTerminated() const { return FTerminated; }
    bool GetShowMainForm() const { return FShowMainForm; }
    void SetShowMainForm(bool Value) { FShowMainForm = Value; }
    const AnsiString& GetHelpFile() const { return FHelpFile; }
    void SetHelpFile(const AnsiString& Value) { FHelpFile = Value; }
    bool GetRunning() const { return FRunning; }
    const TIdleEvent& GetOnIdle() const { return FOnIdle; }
    void SetOnIdle(TIdleEvent Value) { FOnIdle = std::move(Value); }
    const TExceptionEvent& GetOnException() const { return FOnException; }
    void SetOnException(TExceptionEvent Value) { FOnException = std::move(Value); }
    const TMessageEvent& GetOnMessage() const { return FOnMessage; }
    void SetOnMessage(TMessageEvent Value) { FOnMessage = std::move(Value); }
    TControl* GetMouseControl() const { return FMouseControl; }
    // Forgets a control that is being destroyed.
    void ControlDestroyed(TControl* Control);

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    friend class TCustomForm;
    enum THintTimerMode : uint8_t { htmNone, htmShow, htmHide };
    // The application window's timer for showing and hiding hints.
    static constexpr UINT_PTR HintTimerId = 0x4B48;
    void Idle(const MSG& Msg);
    // The idle step's update of the actions of every visible, enabled form (after OnIdle, unless it
    // asked for more idle time).
    void DoActionIdle();
    bool IsKeyMsg(MSG& Msg);
    bool IsHintMsg(const MSG& Msg);
    void WndProc(TMessage& Message);
    void StartHintTimer(int Delay, THintTimerMode Mode);
    void StopHintTimer();
    void HintTimerExpired();
    std::vector<std::pair<int, TWindowHook>> FWindowHooks;
    int FNextHookId = 1;
    std::unique_ptr<THintWindow> FHintWindow;
    TControl* FHintControl = nullptr;
    bool FHintActive = false;
    TRect FHintCursorRect;
    THintTimerMode FHintTimerMode = htmNone;
    bool FShowHint = true;
    int FHintPause = 500;
    int FHintShortPause = 50;
    int FHintHidePause = 2500;
    TColor FHintColor = clInfoBk;
    bool FHintShortCuts = true;
    AnsiString FHint;
    TNotifyEvent FOnHint;
    TShowHintEvent FOnShowHint;
    THelpEvent FOnHelp;
    HWND FHandle = nullptr;
    AnsiString FTitle;
    AnsiString FHelpFile;
    TCustomForm* FMainForm = nullptr;
    bool FTerminated = false;
    bool FRunning = false;
    bool FShowMainForm = true;
    bool FInitialized = false;
    TControl* FMouseControl = nullptr;
    TIdleEvent FOnIdle;
    TExceptionEvent FOnException;
    TMessageEvent FOnMessage;
};

class TScreen : public TComponent {
public:
    explicit TScreen(TComponent* AOwner);
    ~TScreen() override;
    AnsiString ClassName() const override { return "TScreen"; }

    // The cursor shown over every window while it is not crDefault.
    TCursor GetCursor() const { return FCursor; }
    void SetCursor(TCursor Value);
    // The cursor handle registered under a number; the standard shapes are pre-registered, unknown
    // numbers give the default cursor.
    HCURSOR GetCursors(int Index);
    void SetCursors(int Index, HCURSOR Handle);
    int GetFormCount() const { return static_cast<int>(FForms.size()); }
    TCustomForm* GetForms(int Index) const;
    TCustomForm* GetActiveForm() const { return FActiveForm; }
    TWinControl* GetActiveControl() const { return FActiveControl; }
    int GetWidth() const;
    int GetHeight() const;
    TRect GetWorkAreaRect() const;
    int GetWorkAreaWidth() const { return GetWorkAreaRect().Width(); }
    int GetWorkAreaHeight() const { return GetWorkAreaRect().Height(); }
    int GetPixelsPerInch() const { return 96; }
    // The desktop: every screen together.
    TRect GetDesktopRect() const;
    int GetDesktopLeft() const { return GetDesktopRect().Left; }
    int GetDesktopTop() const { return GetDesktopRect().Top; }
    int GetDesktopWidth() const { return GetDesktopRect().Width(); }
    int GetDesktopHeight() const { return GetDesktopRect().Height(); }
    // The screens (the primary one first), as the window system reports them now.
    int GetMonitorCount();
    TMonitor* GetMonitors(int Index);
    TMonitor* GetPrimaryMonitor() { return GetMonitors(0); }
    TMonitor* MonitorFromPoint(const TPoint& Point, TMonitorDefaultTo Default = mdNearest);
    TMonitor* MonitorFromRect(const TRect& Rect, TMonitorDefaultTo Default = mdNearest);
    TMonitor* MonitorFromWindow(HWND Wnd, TMonitorDefaultTo Default = mdNearest);
    // The font of hints.
    TFont* GetHintFont() const { return FHintFont.get(); }
    void SetHintFont(TFont* Value) { FHintFont->Assign(Value); }
    const TNotifyEvent& GetOnActiveControlChange() const { return FOnActiveControlChange; }
    void SetOnActiveControlChange(TNotifyEvent Value) { FOnActiveControlChange = std::move(Value); }
    const TNotifyEvent& GetOnActiveFormChange() const { return FOnActiveFormChange; }
    void SetOnActiveFormChange(TNotifyEvent Value) { FOnActiveFormChange = std::move(Value); }
    // Forgets a windowed control that is being destroyed (it may have left its form before, so the
    // form's going did not clear it).
    void ControlDestroyed(TWinControl* Control);

private:
    friend class TCustomForm;
    void AddForm(TCustomForm* Form);
    void RemoveForm(TCustomForm* Form);
    void SetActive(TCustomForm* Form, TWinControl* Control);
    // The monitor objects, remade when the screens change.
    TMonitor* MonitorOf(HMONITOR Handle);
    void RefreshMonitors();
    std::vector<std::unique_ptr<TMonitor>> FMonitors;
    TCursor FCursor = crDefault;
    std::unique_ptr<TFont> FHintFont;
    std::vector<std::pair<int, HCURSOR>> FCursors;
    std::vector<TCustomForm*> FForms;
    TCustomForm* FActiveForm = nullptr;
    TCustomForm* FFocusedForm = nullptr;
    TWinControl* FActiveControl = nullptr;
    TNotifyEvent FOnActiveControlChange;
    TNotifyEvent FOnActiveFormChange;
};

namespace Forms {

// The application and screen objects, made when the unit starts.
extern TApplication* Application;
extern TScreen* Screen;

// Runs Proc once the screen object exists: at once when it does, else as soon as it is made. Units
// whose start-up fills the screen's tables (cursors) call it from their static initialisation, whose
// order against this unit's is not fixed.
void WhenScreenReady(std::function<void()> Proc);

// The form a control sits on (null when it is on none).
TCustomForm* GetParentForm(TControl* Control);
// As GetParentForm, raising EInvalidOperation when there is none.
TCustomForm* ValidParentForm(TControl* Control);
// A hidden window whose messages go to Method (utility windows, timers).
HWND AllocateHWnd(TWndMethod Method);
void DeallocateHWnd(HWND Wnd);
// Shows the text of an exception that nobody handled. The default writes it to the standard error
// stream; the message box unit replaces it with a message box.
inline std::function<void(const AnsiString& Text, const AnsiString& Caption)> ExceptionMessageBox;
// Frees the forms and components the application owns (call after Run, before leaving main).
void DoneApplication();
// Set by the menu unit. Called whenever a form's Menu changes (Menu null: the form has none now) and
// after the form's window is made: attaches the menu bar to the form's window when it exists, and asks
// the menu for a free notification of the form (the form forgets a menu that is destroyed).
inline std::function<void(TCustomForm* Form, TMainMenu* Menu)> FormMenuHook;
// How the application makes its hint window (a THintWindow unless the program sets another class).
extern THintWindowClass HintWindowClass;
// The text of a control's hint: its own Hint, or its parents' when it has none.
AnsiString GetHint(TControl* Control);
// The nearest control, from Control up through its parents, whose ShowHint is set; null when none.
TControl* GetHintControl(TControl* Control);

} // namespace Forms
