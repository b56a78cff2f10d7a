// Kelvor GUI layer: actions, the framework's ActnList unit with the action parts of Classes and Controls.
//
// An action is one command of the program (its caption, hint, shortcut, check and enabled state and the
// handler that runs it) that several clients show at once: a control or a menu item whose Action is set
// holds an action link to it. The link copies the action's state into its client when the action is
// set (ActionChange) and passes on each later change of a property, but only while that property is
// linked: while the client still shows the action's value (the Is…Linked answers). A property changed
// on the client goes its own way from then on, and a form stream stores the property only when it is
// not linked.
//
//     auto* list = new TActionList(Form);
//     auto* open = new TAction(Form);
//     open->SetActionList(list);
//     open->SetCaption("&Open");
//     open->SetShortCut(Menus::ShortCut('O', {ssCtrl}));
//     open->SetOnExecute([](TObject*) { ... });
//     button->SetAction(open);              // the button shows "&Open" and runs the handler
//
// Running an action (Execute): the action list's OnExecute may take it (Handled), else the action's own
// OnExecute runs. Updating (Update, in the application's idle step for the actions of the visible
// controls of every showing form): the list's OnUpdate, else the action's OnUpdate; an action that
// nobody updates and that has no OnExecute is disabled when DisableIfNoHandler is set. A key whose
// shortcut is an action's reaches the action lists of its form through the form's key handling.
//
// An action that is freed tells its clients, which drop their links.
#pragma once

#include "platform/gui/controls.h"
#include "platform/gui/menus.h"

#include <functional>
#include <memory>
#include <vector>

class TCustomAction;
class TCustomActionList;

namespace Actnlist {
// A number no assignment had before (never 0, which stands for a handler of the client's own).
THandlerId NewHandlerId();
} // namespace Actnlist

// The link of one client (a control, a menu item) to its action. The client owns it.
class TBasicActionLink : public TObject {
public:
    explicit TBasicActionLink(TObject* AClient);
    ~TBasicActionLink() override;
    TBasicActionLink(const TBasicActionLink&) = delete;
    TBasicActionLink& operator=(const TBasicActionLink&) = delete;
    AnsiString ClassName() const override { return "TBasicActionLink"; }

    // Runs the action with AComponent as its ActionComponent while it runs.
    virtual bool Execute(TComponent* AComponent = nullptr);
    virtual bool Update();
    TBasicAction* GetAction() const { return FAction; }
    virtual void SetAction(TBasicAction* Value);
    // Raised with the action when the action asks its clients to take its whole state again.
    const TNotifyEvent& GetOnChange() const { return FOnChange; }
    void SetOnChange(TNotifyEvent Value) { FOnChange = std::move(Value); }

    virtual bool IsOnExecuteLinked() { return true; }
    virtual void SetOnExecute(const TNotifyEvent& /*Value*/, THandlerId /*Id*/) {}

protected:
    friend class TBasicAction;
    virtual void AssignClient(TObject* /*AClient*/) {}
    virtual void Change();
    TBasicAction* FAction = nullptr;

private:
    TNotifyEvent FOnChange;
};

namespace Actnlist {
// Whether a client's click handler is its action's: both unassigned, or the client holds the very
// assignment the action holds.
bool SameHandler(const TNotifyEvent& OnClick, THandlerId OnClickId, const TBasicAction* Action);
// A client's click: its own OnClick when it has one other than its action's handler; else, outside
// design mode, the action through the link (with the client as the action's component); else OnClick.
void ClientClick(TComponent* Client, const TNotifyEvent& OnClick, THandlerId OnClickId,
                 TBasicActionLink* Link);
// Links a client to Value: the link is made (of Class) when the client has none, then given the action
// and Changed as its change.
template <typename L>
void LinkTo(TObject* Client, std::unique_ptr<L>& Link, TActionLinkClass Class, TBasicAction* Value,
            TNotifyEvent Changed) {
    if (Link == nullptr) Link.reset(static_cast<L*>(Class(Client)));
    Link->SetAction(Value);
    Link->SetOnChange(std::move(Changed));
}
} // namespace Actnlist

// The TActionLinkClass (controls.h) of a link class.
template <typename T> TActionLinkClass ActionLinkClass() {
    return [](TObject* Client) -> TBasicActionLink* { return new T(Client); };
}

class TBasicAction : public TComponent {
    KELVOR_PUBLISHED(TBasicAction)

public:
    explicit TBasicAction(TComponent* AOwner);
    ~TBasicAction() override;
    AnsiString ClassName() const override { return "TBasicAction"; }

    // OnExecute when assigned (true), else false.
    virtual bool Execute();
    // OnUpdate when assigned (true), else false.
    virtual bool Update();
    // The component that started the running action (the clicked control or item), null otherwise.
    TComponent* GetActionComponent() const { return FActionComponent; }
    void SetActionComponent(TComponent* Value);
    const TNotifyEvent& GetOnExecute() const { return FOnExecute; }
    THandlerId GetOnExecuteId() const { return FOnExecuteId; }
    // Passes the handler to the clients whose OnClick is linked, then keeps it.
    virtual void SetOnExecute(TNotifyEvent Value);
    const TNotifyEvent& GetOnUpdate() const { return FOnUpdate; }
    void SetOnUpdate(TNotifyEvent Value);

    void RegisterChanges(TBasicActionLink* Value);
    void UnRegisterChanges(TBasicActionLink* Value);
    int GetClientCount() const { return static_cast<int>(FClients.size()); }

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    virtual void Change();
    const TNotifyEvent& GetOnChange() const { return FOnChange; }
    void SetOnChange(TNotifyEvent Value);
    // The links registered with the action, in registration order.
    std::vector<TBasicActionLink*> FClients;

private:
    TComponent* FActionComponent = nullptr;
    TNotifyEvent FOnExecute;
    THandlerId FOnExecuteId = 0;
    TNotifyEvent FOnUpdate;
    TNotifyEvent FOnChange;
};

// An action that belongs to an action list, in a category.
class TContainedAction : public TBasicAction {
    KELVOR_PUBLISHED(TContainedAction)

public:
    explicit TContainedAction(TComponent* AOwner);
    ~TContainedAction() override;
    AnsiString ClassName() const override { return "TContainedAction"; }

    // The list's ExecuteAction, else OnExecute.
    bool Execute() override;
    // The list's UpdateAction, else OnUpdate.
    bool Update() override;

    TCustomActionList* GetActionList() const { return FActionList; }
    void SetActionList(TCustomActionList* Value);
    const AnsiString& GetCategory() const { return FCategory; }
    void SetCategory(const AnsiString& Value);
    // The position in the list (-1 without one); setting it moves the action there.
    int GetIndex() const;
    void SetIndex(int Value);

    bool HasParent() const override { return FActionList != nullptr; }
    TComponent* GetParentComponent() const override;
    void SetParentComponent(TComponent* Value) override;

private:
    friend class TCustomActionList;
    TCustomActionList* FActionList = nullptr;
    AnsiString FCategory;
};

// Handled: set by the handler when it did the work, so that the action's own handler does not run.
using TActionEvent = std::function<void(TBasicAction* Action, bool& Handled)>;

class TCustomActionList : public TComponent {
    KELVOR_PUBLISHED(TCustomActionList)

public:
    explicit TCustomActionList(TComponent* AOwner);
    // Frees its actions.
    ~TCustomActionList() override;
    AnsiString ClassName() const override { return "TCustomActionList"; }

    int GetActionCount() const { return static_cast<int>(FActions.size()); }
    TContainedAction* GetAction(int Index) const;
    // OnExecute and OnUpdate of the list; answer whether the handler took the action.
    virtual bool ExecuteAction(TBasicAction* Action);
    virtual bool UpdateAction(TBasicAction* Action);
    // A key whose shortcut is one of the list's actions runs that action; true when one has it.
    virtual bool IsShortCut(TWMKey& Message);

    const TActionEvent& GetOnExecute() const { return FOnExecute; }
    void SetOnExecute(TActionEvent Value);
    const TActionEvent& GetOnUpdate() const { return FOnUpdate; }
    void SetOnUpdate(TActionEvent Value);
    const TNotifyEvent& GetOnChange() const { return FOnChange; }
    void SetOnChange(TNotifyEvent Value);

    // Files the actions Root owns as the list's children.
    void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;
    void SetChildOrder(TComponent* Child, int Order);

protected:
    friend class TContainedAction;
    void AddAction(TContainedAction* Action);
    void RemoveAction(TContainedAction* Action);
    virtual void Change();
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    std::vector<TContainedAction*> FActions;
    TActionEvent FOnExecute;
    TActionEvent FOnUpdate;
    TNotifyEvent FOnChange;
};

class TActionList : public TCustomActionList {
    KELVOR_PUBLISHED(TActionList)

public:
    using TCustomActionList::TCustomActionList;
    AnsiString ClassName() const override { return "TActionList"; }
};

// The link of a client to a TCustomAction: which of the action's properties the client still shows and
// how a change reaches it. Here every property counts as linked to a TCustomAction and no setter does
// anything; the links of the clients compare with what their client shows and set it.
class TActionLink : public TBasicActionLink {
public:
    using TBasicActionLink::TBasicActionLink;
    AnsiString ClassName() const override { return "TActionLink"; }

    virtual bool IsCaptionLinked();
    virtual bool IsCheckedLinked();
    virtual bool IsEnabledLinked();
    virtual bool IsHelpContextLinked();
    virtual bool IsHintLinked();
    virtual bool IsImageIndexLinked();
    virtual bool IsShortCutLinked();
    virtual bool IsVisibleLinked();
    virtual void SetCaption(const AnsiString& /*Value*/) {}
    virtual void SetChecked(bool /*Value*/) {}
    virtual void SetEnabled(bool /*Value*/) {}
    virtual void SetHelpContext(int /*Value*/) {}
    virtual void SetHint(const AnsiString& /*Value*/) {}
    virtual void SetImageIndex(int /*Value*/) {}
    virtual void SetShortCut(TShortCut /*Value*/) {}
    virtual void SetVisible(bool /*Value*/) {}

protected:
    // The link's action as a TCustomAction, or null.
    TCustomAction* CustomAction() const;
};

// An action with the state its clients show. Each setter passes the new value to the links (which set
// it on the clients that still show the old one) before it keeps the value.
class TCustomAction : public TContainedAction {
    KELVOR_PUBLISHED(TCustomAction)

public:
    explicit TCustomAction(TComponent* AOwner);
    AnsiString ClassName() const override { return "TCustomAction"; }

    // Updates the action first; a disabled action does not run. AutoCheck toggles Checked (a checked
    // action of a group stays checked).
    bool Execute() override;
    // Unanswered, the action is disabled when DisableIfNoHandler is set and it has no OnExecute.
    bool Update() override;
    // Execute for the shortcut key of the action.
    virtual bool HandleShortCut() { return Execute(); }

    const AnsiString& GetCaption() const { return FCaption; }
    void SetCaption(const AnsiString& Value);
    bool GetChecked() const { return FChecked; }
    // Checking an action of a group (GroupIndex > 0) unchecks the others of its list's group.
    void SetChecked(bool Value);
    bool GetEnabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    int GetHelpContext() const { return FHelpContext; }
    void SetHelpContext(int Value);
    const AnsiString& GetHint() const { return FHint; }
    void SetHint(const AnsiString& Value);
    int GetImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value);
    TShortCut GetShortCut() const { return FShortCut; }
    void SetShortCut(TShortCut Value);
    bool GetVisible() const { return FVisible; }
    void SetVisible(bool Value);
    int GetGroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int Value);
    bool GetAutoCheck() const { return FAutoCheck; }
    void SetAutoCheck(bool Value);
    bool GetDisableIfNoHandler() const { return FDisableIfNoHandler; }
    void SetDisableIfNoHandler(bool Value);

private:
    // Unchecks the other checked actions of the list with the same group.
    void UncheckGroup();
    // Tells each link, then keeps the value and reports the change: the setter What, marked under its
    // name.
    template <typename T, typename F> void Propagate(T& Field, const T& Value, const char* What, F Tell);

    AnsiString FCaption;
    bool FChecked = false;
    bool FCheckedChanging = false;
    bool FEnabled = true;
    int FHelpContext = 0;
    AnsiString FHint;
    int FImageIndex = -1;
    TShortCut FShortCut = 0;
    bool FVisible = true;
    int FGroupIndex = 0;
    bool FAutoCheck = false;
    bool FDisableIfNoHandler = true;
};

class TAction : public TCustomAction {
    KELVOR_PUBLISHED(TAction)

public:
    using TCustomAction::TCustomAction;
    AnsiString ClassName() const override { return "TAction"; }
};

namespace Actnlist {
// Whether a published property of a control is stored: not while the control's action link supplies
// it (IsLinked answers true), as the action gives it again at load.
bool StoredUnlessLinked(TObject* Control, bool (TActionLink::*IsLinked)());
template <bool (TActionLink::*IsLinked)()> bool StoredUnlessLinked(TObject* Control) {
    return StoredUnlessLinked(Control, IsLinked);
}
} // namespace Actnlist

// The link of a control: caption, enabled state, hint, visibility and the click handler.
class TControlActionLink : public TActionLink {
public:
    explicit TControlActionLink(TObject* AClient);
    AnsiString ClassName() const override { return "TControlActionLink"; }
    TControl* GetClient() const { return FClient; }

    bool IsCaptionLinked() override;
    bool IsEnabledLinked() override;
    bool IsHintLinked() override;
    bool IsVisibleLinked() override;
    bool IsOnExecuteLinked() override;
    void SetCaption(const AnsiString& Value) override;
    void SetEnabled(bool Value) override;
    void SetHint(const AnsiString& Value) override;
    void SetVisible(bool Value) override;
    void SetOnExecute(const TNotifyEvent& Value, THandlerId Id) override;

protected:
    // A client that is no TControl raises EInvalidCast.
    void AssignClient(TObject* AClient) override;
    TControl* FClient = nullptr;
};

// The link of a windowed control: the control's link and its help context.
class TWinControlActionLink : public TControlActionLink {
public:
    using TControlActionLink::TControlActionLink;
    AnsiString ClassName() const override { return "TWinControlActionLink"; }

    bool IsHelpContextLinked() override;
    void SetHelpContext(int Value) override;
};
