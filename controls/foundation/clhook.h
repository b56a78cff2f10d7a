// Window hooks: a component that watches every message of a control, before and after the control's
// own handling, without subclassing the control.
//
//     auto* hook = new TClHook(this);
//     hook->SetOnBeforeProcess([](TObject*, TMessage& Msg, bool& Handled) {
//         if (Msg.Msg == WM_ERASEBKGND) { Msg.Result = 1; Handled = true; } // the control never sees it
//     });
//     hook->SetControl(Form);
//     hook->SetActive(true);
//
// Any number of hooks may watch one control. The unit keeps one TCtlHook per hooked control, which
// replaces the control's WindowProc once (while at least one hook is active on it) and hands each
// message to the hooks, the one activated last first. A hook may be deactivated, moved or freed from
// inside any handler, also while its own control's message is being dispatched; the message still
// reaches the control. Freeing the control sets the hook's Control to null and leaves it inactive.
//
// Window thread only.
#pragma once

#include "controls/foundation/cllist.h"
#include "platform/gui/controls.h"

#include <functional>
#include <memory>

class TClHook;

// Msg may be changed (its Result above all); setting Handled in the before pass keeps the message from
// the control and from the hooks activated earlier; in the after pass it keeps it from those hooks.
using TClHookEvent = std::function<void(TObject* Sender, TMessage& Msg, bool& Handled)>;

class TClHook : public TComponent {
    KELVOR_PUBLISHED(TClHook)

public:
    explicit TClHook(TComponent* AOwner);
    ~TClHook() override;
    AnsiString ClassName() const override { return "TClHook"; }

    bool GetActive() const { return FActive; }
    void SetActive(bool Value);
    // The hook also works while its owner is being designed.
    bool GetDesignActive() const { return FDesignActive; }
    void SetDesignActive(bool Value);
    TControl* GetControl() const { return FControl; }
    // Moves the hook to another control (or to none, which leaves it inactive), keeping its activity.
    void SetControl(TControl* Value);

    const TClHookEvent& GetOnBeforeProcess() const { return FOnBeforeProcess; }
    void SetOnBeforeProcess(TClHookEvent Value) { FOnBeforeProcess = std::move(Value); }
    const TClHookEvent& GetOnAfterProcess() const { return FOnAfterProcess; }
    void SetOnAfterProcess(TClHookEvent Value) { FOnAfterProcess = std::move(Value); }

    virtual void TriggerBeforeProcessEvent(TMessage& Msg, bool& Handled);
    virtual void TriggerAfterProcessEvent(TMessage& Msg, bool& Handled);

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    virtual void HookControl(TControl* Control);

private:
    // True while the hook or its owner is being designed.
    bool Designing() const;
    void Attach();
    void Detach();

    bool FActive = false;
    bool FDesignActive = false;
    TControl* FControl = nullptr;
    TClHookEvent FOnBeforeProcess;
    TClHookEvent FOnAfterProcess;
};

// The hooks of one control and the window method that fans the control's messages out to them.
class TCtlHook : public TObject {
public:
    explicit TCtlHook(TControl* AControl);
    ~TCtlHook() override;
    TCtlHook(const TCtlHook&) = delete;
    TCtlHook& operator=(const TCtlHook&) = delete;
    AnsiString ClassName() const override { return "TCtlHook"; }

    // The active hooks of the control in the order they were activated.
    std::unique_ptr<TClList> Hooks;
    // Null once the control is gone.
    TControl* Control;
    // The control's WindowProc before the hook replaced it; empty while not installed.
    TWndMethod OldWndProc;
    TWndMethod HookWndProc;
    bool Destroying = false;

private:
    friend class TClHookList;
    void WndProc(TMessage& Msg);
    // Messages being dispatched through this object (handlers can run message loops).
    int FDispatching = 0;
};

// Every TCtlHook of the program, with a hidden window on which emptied ones are dropped later (never
// while one of their messages is being dispatched).
class TClHookList : public TObject {
public:
    TClHookList();
    ~TClHookList() override;
    TClHookList(const TClHookList&) = delete;
    TClHookList& operator=(const TClHookList&) = delete;
    AnsiString ClassName() const override { return "TClHookList"; }

    // Owns its TCtlHook objects: removing one frees it.
    std::unique_ptr<TClList> List;
    HWND GetHandle() const { return FHandle; }
    // The TCtlHook of a control, or null.
    TCtlHook* Find(TControl* Control) const;

private:
    void WndProc(TMessage& Msg);
    HWND FHandle = nullptr;
};

namespace Clhook {

// Messages of the list's window: drop an emptied TCtlHook (LParam), install one again.
constexpr UINT CM_REMOVECTLHOOK = 0x473;
constexpr UINT CM_REINSTALLCTLHOOK = 0x474;

// The program's list, made by the first activation and freed with the application's components.
TClHookList* HookList();
// Registers Hook with the control's TCtlHook and installs the TCtlHook's window method on the control
// when it is not installed yet.
void InstallHook(TCtlHook* CtlHook, TClHook* Hook);
// Unregisters Hook; the last one to leave puts the control's previous WindowProc back (unless the
// control is being destroyed) and the TCtlHook is dropped later.
void RemoveHook(TCtlHook* CtlHook, TClHook* Hook);

} // namespace Clhook
