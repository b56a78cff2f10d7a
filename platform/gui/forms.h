// Kelvor GUI layer: the framework's Forms unit: the application object (message loop, idle, exception
// display), the screen object (cursors, forms, size) and the top-level form.
#pragma once

#include "platform/gui/controls.h"

#include <exception>
#include <functional>
#include <vector>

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

// A top-level window with a caption. It is owned and shown like the framework's forms; modal showing,
// menus and the dialog buttons come with the rest of the forms support.
class TCustomForm : public TCustomControl {
    KELVOR_MESSAGES(TCustomForm, TCustomControl)

public:
    explicit TCustomForm(TComponent* AOwner);
    ~TCustomForm() override;
    AnsiString ClassName() const override { return "TCustomForm"; }
    // Raises OnCreate; called once the form (and the class deriving from it) is built.
    virtual void AfterConstruction();

    void Show();
    void Hide();
    // Asks OnCloseQuery, then OnClose decides: hide (the default), free or minimise. Closing the main
    // form ends the application.
    void Close();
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

    TWinControl* GetActiveControl() const { return FActiveControl; }
    void SetActiveControl(TWinControl* Control);
    TWinControl* GetFocusedControl() const { return FFocusedControl; }
    bool GetActive() const { return FActive; }
    TFormBorderStyle GetBorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TFormBorderStyle Value);
    TBorderIcons GetBorderIcons() const { return FBorderIcons; }
    void SetBorderIcons(TBorderIcons Value);
    TPosition GetPosition() const { return FPosition; }
    void SetPosition(TPosition Value) { FPosition = Value; }
    TWindowState GetWindowState() const { return FWindowState; }
    void SetWindowState(TWindowState Value);
    TFormStyle GetFormStyle() const { return FFormStyle; }
    void SetFormStyle(TFormStyle Value);
    bool GetKeyPreview() const { return FKeyPreview; }
    void SetKeyPreview(bool Value) { FKeyPreview = Value; }
    TFormState GetFormState() const { return FFormState; }
    int GetPixelsPerInch() const { return 96; }

    const TNotifyEvent& GetOnCreate() const { return FOnCreate; }
    void SetOnCreate(TNotifyEvent Value) { FOnCreate = std::move(Value); }
    const TNotifyEvent& GetOnDestroy() const { return FOnDestroy; }
    void SetOnDestroy(TNotifyEvent Value) { FOnDestroy = std::move(Value); }
    const TNotifyEvent& GetOnShow() const { return FOnShow; }
    void SetOnShow(TNotifyEvent Value) { FOnShow = std::move(Value); }
    const TNotifyEvent& GetOnHide() const { return FOnHide; }
    void SetOnHide(TNotifyEvent Value) { FOnHide = std::move(Value); }
    const TCloseEvent& GetOnClose() const { return FOnClose; }
    void SetOnClose(TCloseEvent Value) { FOnClose = std::move(Value); }
    const TCloseQueryEvent& GetOnCloseQuery() const { return FOnCloseQuery; }
    void SetOnCloseQuery(TCloseQueryEvent Value) { FOnCloseQuery = std::move(Value); }
    const TNotifyEvent& GetOnActivate() const { return FOnActivate; }
    void SetOnActivate(TNotifyEvent Value) { FOnActivate = std::move(Value); }
    const TNotifyEvent& GetOnDeactivate() const { return FOnDeactivate; }
    void SetOnDeactivate(TNotifyEvent Value) { FOnDeactivate = std::move(Value); }
    const TNotifyEvent& GetOnPaint() const { return FOnPaint; }
    void SetOnPaint(TNotifyEvent Value) { FOnPaint = std::move(Value); }

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void Paint() override;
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
    void WMActivate(TWMActivate& Message);
    void WMSysCommand(TWMSysCommand& Message);
    void CMActivate(TMessage& Message);
    void CMDeactivate(TMessage& Message);
    void CMDialogKey(TWMKey& Message);
    void CMShowingChanged(TMessage& Message);
    void CMRelease(TMessage& Message);
    void CMTextChanged(TMessage& Message);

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
public:
    explicit TForm(TComponent* AOwner) : TCustomForm(AOwner) {}
    AnsiString ClassName() const override { return "TForm"; }
};

// ---------------------------------------------------------------------------------------------------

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
    // Handles every message waiting, then returns.
    void ProcessMessages();
    // Handles one message, or waits for one after the idle processing when none waits.
    void HandleMessage();
    // Takes and handles one message; false when none waited.
    bool ProcessMessage(MSG& Msg);
    // Reports the exception being handled (call it from a catch block) through OnException or the
    // exception display.
    void HandleException(TObject* Sender);
    void ShowException(Exception* E);
    // Sends CM_MOUSELEAVE / CM_MOUSEENTER when the control under the mouse changed; returns it.
    TControl* DoMouseIdle();

    HWND GetHandle();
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
    void Idle(const MSG& Msg);
    bool IsKeyMsg(MSG& Msg);
    void WndProc(TMessage& Message);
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
    const TNotifyEvent& GetOnActiveControlChange() const { return FOnActiveControlChange; }
    void SetOnActiveControlChange(TNotifyEvent Value) { FOnActiveControlChange = std::move(Value); }
    const TNotifyEvent& GetOnActiveFormChange() const { return FOnActiveFormChange; }
    void SetOnActiveFormChange(TNotifyEvent Value) { FOnActiveFormChange = std::move(Value); }

private:
    friend class TCustomForm;
    void AddForm(TCustomForm* Form);
    void RemoveForm(TCustomForm* Form);
    void SetActive(TCustomForm* Form, TWinControl* Control);
    TCursor FCursor = crDefault;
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

} // namespace Forms
