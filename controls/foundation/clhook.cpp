// Window hooks: the hook component, the per-control dispatcher and the program's list of them.
#include "controls/foundation/clhook.h"

#include "controls/foundation/cltools.h"
#include "platform/gui/forms.h"

#include <vector>

namespace {

TClHookList* List = nullptr;

// Frees the list when the application ends (Forms::DoneApplication frees the components the
// application owns), while the window system still runs; a program that never ends its application
// leaves the list to the end of the process, which then touches no window.
class THookListKeeper : public TComponent {
public:
    using TComponent::TComponent;
    AnsiString ClassName() const override { return "THookListKeeper"; }
    ~THookListKeeper() override {
        delete List;
        List = nullptr;
    }
};

TClHookList* EnsureList() {
    if (List == nullptr) {
        List = new TClHookList();
        if (Forms::Application != nullptr) new THookListKeeper(Forms::Application);
    }
    return List;
}

// Puts the window method back that the TCtlHook replaced, unless the control is gone or going (its
// window method no longer exists then).
void Restore(TCtlHook* CtlHook) {
    if (!CtlHook->OldWndProc) return;
    TWndMethod old = std::move(CtlHook->OldWndProc);
    CtlHook->OldWndProc = nullptr;
    TControl* c = CtlHook->Control;
    if (c == nullptr || c->ComponentState().Contains(csDestroying)) return;
    try {
        c->SetWindowProc(std::move(old));
    } catch (...) {
    }
}

// The hooks of a TCtlHook from the one activated last to the first.
std::vector<TClHook*> Backwards(const TClList& Hooks) {
    std::vector<TClHook*> v;
    v.reserve(size_t(Hooks.GetCount()));
    for (int32_t i = Hooks.GetCount() - 1; i >= 0; --i)
        v.push_back(static_cast<TClHook*>(Hooks.Get(i)));
    return v;
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// TClHook.

const TClassInfo& TClHook::ClassTypeInfo() {
    static const TClassInfo info("TClHook", &TComponent::ClassTypeInfo(),
                                 {KELVOR_PROPERTY(TClHook, Active).SetDefault(0),
                                  KELVOR_PROPERTY(TClHook, DesignActive).SetDefault(0),
                                  KELVOR_PROPERTY(TClHook, Control)},
                                 TypInfo::ComponentFactory<TClHook>());
    return info;
}

// Forms name the class in their stored form.
[[maybe_unused]] static const bool ClHookRegistered =
    (Classes::RegisterClass(TClHook::ClassTypeInfo()), true);

TClHook::TClHook(TComponent* AOwner) : TComponent(AOwner) {}

TClHook::~TClHook() {
    SetControl(nullptr);
}

bool TClHook::Designing() const {
    return ComponentState().Contains(csDesigning) ||
           (Owner() != nullptr && Owner()->ComponentState().Contains(csDesigning));
}

void TClHook::Attach() {
    if (FControl == nullptr) return;
    TClHookList* list = EnsureList();
    TCtlHook* ctl = list->Find(FControl);
    if (ctl == nullptr) {
        ctl = new TCtlHook(FControl);
        list->List->Add(ctl);
    }
    Clhook::InstallHook(ctl, this);
}

void TClHook::Detach() {
    if (List == nullptr || FControl == nullptr) return;
    if (TCtlHook* ctl = List->Find(FControl)) Clhook::RemoveHook(ctl, this);
}

void TClHook::SetActive(bool Value) {
    if (Value == FActive) return;
    if (!Designing() || FDesignActive) {
        if (Value)
            Attach();
        else
            Detach();
    }
    FActive = Value;
}

void TClHook::SetDesignActive(bool Value) {
    if (Value == FDesignActive) return;
    bool installed = FActive && (!Designing() || FDesignActive);
    FDesignActive = Value;
    bool wanted = FActive && (!Designing() || FDesignActive);
    if (installed && !wanted) Detach();
    if (!installed && wanted) Attach();
}

void TClHook::SetControl(TControl* Value) {
    if (Value == FControl) return;
    bool active = FActive;
    SetActive(false);
    if (FControl != nullptr) FControl->RemoveFreeNotification(this);
    FControl = Value;
    if (FControl != nullptr) {
        SetActive(active);
        FControl->FreeNotification(this);
    }
}

void TClHook::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent != nullptr && AComponent == FControl) SetControl(nullptr);
}

void TClHook::HookControl(TControl*) {}

// The handler is called through a copy, so that a handler that frees its hook returns safely.
void TClHook::TriggerBeforeProcessEvent(TMessage& Msg, bool& Handled) {
    if (!FOnBeforeProcess) return;
    TClHookEvent handler = FOnBeforeProcess;
    handler(this, Msg, Handled);
}

void TClHook::TriggerAfterProcessEvent(TMessage& Msg, bool& Handled) {
    if (!FOnAfterProcess) return;
    TClHookEvent handler = FOnAfterProcess;
    handler(this, Msg, Handled);
}

// ---------------------------------------------------------------------------------------------------
// TCtlHook.

TCtlHook::TCtlHook(TControl* AControl) : Hooks(std::make_unique<TClList>()), Control(AControl) {
    HookWndProc = [this](TMessage& Msg) { WndProc(Msg); };
}

TCtlHook::~TCtlHook() {
    Destroying = true;
    Hooks.reset();
    Restore(this);
    HookWndProc = nullptr;
}

void TCtlHook::WndProc(TMessage& Msg) {
    // The control's own handling is taken now: a handler may remove the last hook (which empties
    // OldWndProc) and the message must still reach the control.
    TWndMethod control = OldWndProc;
    ++FDispatching;
    struct TLeave {
        int& Count;
        ~TLeave() { --Count; }
    } leave{FDispatching};

    auto registered = [this](TClHook* H) { return Hooks && Hooks->IndexOf(H) >= 0; };
    bool handled = false;
    if (Msg.Msg != WM_QUIT && !Destroying)
        for (TClHook* h : Backwards(*Hooks)) {
            if (!registered(h)) continue; // deactivated or freed by an earlier handler
            h->TriggerBeforeProcessEvent(Msg, handled);
            if (handled) break;
        }
    // A handler may have freed the control (every hook has left it then, and Control is null).
    if (Control == nullptr) return;
    if (!handled && control) control(Msg);
    handled = false;
    if (!Hooks) return;
    for (TClHook* h : Backwards(*Hooks)) {
        if (!registered(h)) continue;
        h->TriggerAfterProcessEvent(Msg, handled);
        if (handled) break;
    }
}

// ---------------------------------------------------------------------------------------------------
// TClHookList.

TClHookList::TClHookList() : List(std::make_unique<TClList>()) {
    List->SetOnDelete([](TObject*, void* Item) { delete static_cast<TCtlHook*>(Item); });
    FHandle = Cltools::XAllocateHWND(this, [this](TMessage& Msg) { WndProc(Msg); });
}

TClHookList::~TClHookList() {
    Cllist::ClearForDestroy(*List);
    if (FHandle != nullptr) Cltools::XDeallocateHWND(FHandle);
}

TCtlHook* TClHookList::Find(TControl* Control) const {
    if (Control == nullptr) return nullptr;
    for (int32_t i = 0; i < List->GetCount(); ++i) {
        auto* ctl = static_cast<TCtlHook*>(List->Get(i));
        if (ctl->Control == Control) return ctl;
    }
    return nullptr;
}

void TClHookList::WndProc(TMessage& Msg) {
    auto* ctl = reinterpret_cast<TCtlHook*>(Msg.LParam);
    switch (Msg.Msg) {
    case Clhook::CM_REMOVECTLHOOK:
        // Only a TCtlHook of this list, emptied, and not in the middle of one of its messages.
        if (List->IndexOf(ctl) < 0 || ctl->Hooks->GetCount() > 0) return;
        if (ctl->FDispatching > 0) {
            Windows::PostMessage(FHandle, Msg.Msg, 0, Msg.LParam);
            return;
        }
        List->Remove(ctl);
        return;
    case Clhook::CM_REINSTALLCTLHOOK:
        if (List->IndexOf(ctl) < 0 || ctl->Control == nullptr ||
            ctl->Control->ComponentState().Contains(csDestroying))
            return;
        ctl->OldWndProc = ctl->Control->GetWindowProc();
        ctl->Control->SetWindowProc(ctl->HookWndProc);
        return;
    case WM_QUERYENDSESSION:
        // A hidden top-level window must not refuse the end of the session.
        Msg.Result = 1;
        return;
    default:
        Msg.Result = 0;
    }
}

// ---------------------------------------------------------------------------------------------------

namespace Clhook {

TClHookList* HookList() {
    return List;
}

void InstallHook(TCtlHook* CtlHook, TClHook* Hook) {
    if (CtlHook->Hooks->IndexOf(Hook) < 0) CtlHook->Hooks->Add(Hook);
    if (!CtlHook->OldWndProc && CtlHook->Control != nullptr) {
        CtlHook->OldWndProc = CtlHook->Control->GetWindowProc();
        CtlHook->Control->SetWindowProc(CtlHook->HookWndProc);
    }
}

void RemoveHook(TCtlHook* CtlHook, TClHook* Hook) {
    CtlHook->Hooks->Remove(Hook);
    if (CtlHook->Hooks->GetCount() > 0) return;
    Restore(CtlHook);
    // A control that goes takes its TCtlHook with it; one that stays keeps it for the next hook. Either
    // way an emptied one is dropped on the list's window, outside any message it is dispatching.
    TControl* c = CtlHook->Control;
    if (c != nullptr && c->ComponentState().Contains(csDestroying)) CtlHook->Control = nullptr;
    if (List != nullptr && List->GetHandle() != nullptr)
        Windows::PostMessage(List->GetHandle(), CM_REMOVECTLHOOK, 0, reinterpret_cast<LPARAM>(CtlHook));
}

} // namespace Clhook
