// Actions, action lists and the action links of controls.
#include "platform/gui/actnlist.h"

#include "platform/gui/paintmarks.h"
#include "platform/rtl/scopeguard.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/typinfo.h"

#include <algorithm>

namespace Actnlist {

// Ids count up from 1, which leaves 0 for "no handler", as TBasicAction::SetOnExecute uses it.
THandlerId NewHandlerId() {
    static THandlerId last = 0;
    return ++last;
}

// Handlers are compared by the id given when they were set, not by what they call. A client and an
// action that both have no handler, with id 0, count as the same; without an action the answer is
// false.
bool SameHandler(const TNotifyEvent& OnClick, THandlerId OnClickId, const TBasicAction* Action) {
    return Action != nullptr && static_cast<bool>(OnClick) == static_cast<bool>(Action->GetOnExecute()) &&
           OnClickId == Action->GetOnExecuteId();
}

// Decides what a click runs. A client handler that differs from the action's wins and the action
// is not executed. Otherwise the action runs through the link, except at design time. The last
// branch is reached with no action, or at design time when the client's handler is the action's
// own.
void ClientClick(TComponent* Client, const TNotifyEvent& OnClick, THandlerId OnClickId,
                 TBasicActionLink* Link) {
    TBasicAction* action = Link != nullptr ? Link->GetAction() : nullptr;
    if (OnClick && action != nullptr && !SameHandler(OnClick, OnClickId, action))
        OnClick(Client);
    else if (!Client->ComponentState().Contains(csDesigning) && action != nullptr)
        Link->Execute(Client);
    else if (OnClick)
        OnClick(Client);
}

} // namespace Actnlist

// ---------------------------------------------------------------------------------------------------
// Links

TBasicActionLink::TBasicActionLink(TObject* AClient) {
    AssignClient(AClient);
}

// Takes the link out of the action's client list, which would otherwise keep a pointer to a freed
// link.
TBasicActionLink::~TBasicActionLink() {
    if (FAction != nullptr) FAction->UnRegisterChanges(this);
}

// Needs a linked action, since FAction is used unchecked; ClientClick tests for one before it
// calls this. The component is stored in the action before the handler runs, so the handler can
// ask the action which component set it off.
bool TBasicActionLink::Execute(TComponent* AComponent) {
    TBasicAction* action = FAction;
    action->SetActionComponent(AComponent);
    // The handler may free the link (and its client), or the action: the action is asked again after it.
    TScopeExit done([this, action] {
        if (FAction == action) action->SetActionComponent(nullptr);
    });
    return action->Execute();
}

bool TBasicActionLink::Update() {
    return FAction != nullptr && FAction->Update();
}

// The old action must be left before FAction is overwritten: UnRegisterChanges sets the link's
// FAction to null and would otherwise wipe out the new value.
void TBasicActionLink::SetAction(TBasicAction* Value) {
    if (Value == FAction) return;
    if (FAction != nullptr) FAction->UnRegisterChanges(this);
    FAction = Value;
    if (Value != nullptr) Value->RegisterChanges(this);
}

void TBasicActionLink::Change() {
    if (FOnChange) FOnChange(FAction);
}

// Null without an action and also for an action that is a plain TBasicAction, which has no
// caption, checked state and so on to follow.
TCustomAction* TActionLink::CustomAction() const {
    return dynamic_cast<TCustomAction*>(FAction);
}

// At this level a property counts as linked as soon as the action is a TCustomAction. The control
// links below narrow this by also comparing the control's value with the action's.
bool TActionLink::IsCaptionLinked() {
    return CustomAction() != nullptr;
}
bool TActionLink::IsCheckedLinked() {
    return CustomAction() != nullptr;
}
bool TActionLink::IsEnabledLinked() {
    return CustomAction() != nullptr;
}
bool TActionLink::IsHelpContextLinked() {
    return CustomAction() != nullptr;
}
bool TActionLink::IsHintLinked() {
    return CustomAction() != nullptr;
}
bool TActionLink::IsImageIndexLinked() {
    return CustomAction() != nullptr;
}
bool TActionLink::IsShortCutLinked() {
    return CustomAction() != nullptr;
}
bool TActionLink::IsVisibleLinked() {
    return CustomAction() != nullptr;
}

// ---------------------------------------------------------------------------------------------------
// TBasicAction

TBasicAction::TBasicAction(TComponent* AOwner) : TComponent(AOwner) {}

TBasicAction::~TBasicAction() {
    Destroying();
    // The clients drop their links while this is still an action they can compare with: those that
    // asked, and those of the same owner, which hear of it through the owner.
    SendFreeNotifications();
    if (Owner() != nullptr) Owner()->RemoveComponent(this);
    // Each call erases the link it is given, so the loop ends; it also sets the link's FAction to
    // null, so links that outlive the action hold no stale pointer.
    while (!FClients.empty())
        UnRegisterChanges(FClients.back());
}

// The result tells only that a handler was there, not what it did. TContainedAction and
// TCustomAction pass it on as "handled".
bool TBasicAction::Execute() {
    if (!FOnExecute) return false;
    FOnExecute(this);
    return true;
}

bool TBasicAction::Update() {
    if (!FOnUpdate) return false;
    FOnUpdate(this);
    return true;
}

// Asks the component for a free notification, so that Notification can clear the pointer if the
// component is freed while it is set. The request to the previous component is withdrawn first.
void TBasicAction::SetActionComponent(TComponent* Value) {
    if (FActionComponent == Value) return;
    const Paintcheck::TChangeScope change(this, "SetActionComponent");
    if (FActionComponent != nullptr) FActionComponent->RemoveFreeNotification(this);
    FActionComponent = Value;
    if (Value != nullptr) Value->FreeNotification(this);
}

// Gives the handler a fresh id and offers both to the links before storing them. The order
// matters, because a link compares its client's id with the action's current one. With both at 7
// and a new id 8, the client matches and takes 8; had the action been set to 8 first, 7 would no
// longer match and the client would keep the old handler.
void TBasicAction::SetOnExecute(TNotifyEvent Value) {
    const Paintcheck::TChangeScope change(this, "SetOnExecute");
    const THandlerId id = Value ? Actnlist::NewHandlerId() : 0;
    // Runs over a copy of the list, as a client's setter may register or unregister links
    // meanwhile.
    for (TBasicActionLink* l : std::vector<TBasicActionLink*>(FClients))
        l->SetOnExecute(Value, id);
    FOnExecute = std::move(Value);
    FOnExecuteId = id;
    Change();
}

// A link is listed once even if it registers again, so UnRegisterChanges needs to erase only one
// entry. The link must have left its former action already, which SetAction sees to.
void TBasicAction::RegisterChanges(TBasicActionLink* Value) {
    Value->FAction = this;
    if (std::find(FClients.begin(), FClients.end(), Value) == FClients.end()) FClients.push_back(Value);
}

// A link that is not in this action's list is left as it is, including its FAction, which may
// point to another action.
void TBasicAction::UnRegisterChanges(TBasicActionLink* Value) {
    auto it = std::find(FClients.begin(), FClients.end(), Value);
    if (it == FClients.end()) return;
    FClients.erase(it);
    Value->FAction = nullptr;
}

void TBasicAction::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FActionComponent) FActionComponent = nullptr;
}

void TBasicAction::Change() {
    if (FOnChange) FOnChange(this);
}

// ---------------------------------------------------------------------------------------------------
// TContainedAction

TContainedAction::TContainedAction(TComponent* AOwner) : TBasicAction(AOwner) {}

// Leaves the list while this is still a TContainedAction; the base destructor then deals with the
// owner and the links.
TContainedAction::~TContainedAction() {
    if (FActionList != nullptr) FActionList->RemoveAction(this);
}

// The list's OnExecute is asked first. If it reports the action as handled, the action's own
// handler does not run; without a list, or when unhandled, it does.
bool TContainedAction::Execute() {
    return (FActionList != nullptr && FActionList->ExecuteAction(this)) || TBasicAction::Execute();
}

bool TContainedAction::Update() {
    return (FActionList != nullptr && FActionList->UpdateAction(this)) || TBasicAction::Update();
}

// RemoveAction and AddAction keep both sides in step: FActionList is set exactly while the action
// stands in that list's FActions. A null Value leaves the action in no list.
void TContainedAction::SetActionList(TCustomActionList* Value) {
    if (Value == FActionList) return;
    const Paintcheck::TChangeScope change(this, "SetActionList");
    if (FActionList != nullptr) FActionList->RemoveAction(this);
    if (Value != nullptr) Value->AddAction(this);
}

void TContainedAction::SetCategory(const AnsiString& Value) {
    if (Value == FCategory) return;
    const Paintcheck::TChangeScope change(this, "SetCategory");
    FCategory = Value;
    // The category is reported through the list's OnChange, not through the action's own.
    if (FActionList != nullptr) FActionList->Change();
}

// Gives -1 outside a list. Inside one the search always finds the action, as AddAction and
// RemoveAction change the pointer and the array together.
int TContainedAction::GetIndex() const {
    if (FActionList == nullptr) return -1;
    auto& a = FActionList->FActions;
    return static_cast<int>(std::find(a.begin(), a.end(), this) - a.begin());
}

// Value is the position the action has afterwards. Moving the first of four actions to 2 erases
// it, leaving three, and inserts it at 2, so it ends up third. A Value of 9 is clamped to 3, which
// after the erase is the end of the array and still a valid place to insert.
void TContainedAction::SetIndex(int Value) {
    const int cur = GetIndex();
    if (cur < 0) return;
    auto& a = FActionList->FActions;
    Value = std::clamp(Value, 0, static_cast<int>(a.size()) - 1);
    if (Value == cur) return;
    const Paintcheck::TChangeScope change(this, "SetIndex");
    a.erase(a.begin() + cur);
    a.insert(a.begin() + Value, this);
    FActionList->Change();
}

TComponent* TContainedAction::GetParentComponent() const {
    return FActionList != nullptr ? FActionList : TBasicAction::GetParentComponent();
}

// A parent that is not an action list, or a null one, is ignored: the action stays in the list it
// has.
void TContainedAction::SetParentComponent(TComponent* Value) {
    if (auto* list = dynamic_cast<TCustomActionList*>(Value)) SetActionList(list);
}

// ---------------------------------------------------------------------------------------------------
// TCustomActionList

TCustomActionList::TCustomActionList(TComponent* AOwner) : TComponent(AOwner) {}

TCustomActionList::~TCustomActionList() {
    Destroying();
    // Deleting an action takes it out of FActions through ~TContainedAction and RemoveAction,
    // which is what ends the loop. The list frees its actions whoever owns them.
    while (!FActions.empty())
        delete FActions.back();
}

TContainedAction* TCustomActionList::GetAction(int Index) const {
    if (Index < 0 || Index >= GetActionCount())
        throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
    return FActions[static_cast<size_t>(Index)];
}

// Without a handler, or when the handler leaves the flag alone, the result is false and the action
// goes on to its own handler.
bool TCustomActionList::ExecuteAction(TBasicAction* Action) {
    bool handled = false;
    if (FOnExecute) FOnExecute(Action, handled);
    return handled;
}

bool TCustomActionList::UpdateAction(TBasicAction* Action) {
    bool handled = false;
    if (FOnUpdate) FOnUpdate(Action, handled);
    return handled;
}

bool TCustomActionList::IsShortCut(TWMKey& Message) {
    const TShortCut key =
        Menus::ShortCut(Message.CharCode(), Controls::KeyDataToShiftState(Message.KeyData()));
    // Without this test a key that yields no shortcut would match the first action whose shortcut
    // is scNone.
    if (key == scNone) return false;
    // The first action with this shortcut decides the result; later ones with the same shortcut
    // are not tried, even if it returns false.
    for (TContainedAction* a : FActions)
        if (auto* c = dynamic_cast<TCustomAction*>(a); c != nullptr && c->GetShortCut() == key)
            return c->HandleShortCut();
    return false;
}

// Passes on only the actions that Root owns. The copy lets Proc change the list while it is being
// walked.
void TCustomActionList::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
    for (TContainedAction* a : std::vector<TContainedAction*>(FActions))
        if (a->Owner() == Root) Proc(a);
}

// Children that are not actions of this very list are ignored; for the others SetIndex clamps
// Order.
void TCustomActionList::SetChildOrder(TComponent* Child, int Order) {
    if (auto* a = dynamic_cast<TContainedAction*>(Child); a != nullptr && a->FActionList == this)
        a->SetIndex(Order);
}

// The action must not be in another list at this point; SetActionList removes it first. Change
// comes last, so an OnChange handler finds list and action already tied together.
void TCustomActionList::AddAction(TContainedAction* Action) {
    FActions.push_back(Action);
    Action->FActionList = this;
    Action->FreeNotification(this);
    Change();
}

// Does nothing for an action that is not in the list, so a second removal raises no second
// OnChange. Both sides are untied before Change is called.
void TCustomActionList::RemoveAction(TContainedAction* Action) {
    auto it = std::find(FActions.begin(), FActions.end(), Action);
    if (it == FActions.end()) return;
    FActions.erase(it);
    Action->FActionList = nullptr;
    Action->RemoveFreeNotification(this);
    Change();
}

void TCustomActionList::Change() {
    // A list that frees its actions reports nothing.
    if (ComponentState().Contains(csDestroying)) return;
    if (FOnChange) FOnChange(this);
}

// Any component may be reported here, hence the search by pointer. An action that
// ~TContainedAction has already taken out is no longer found.
void TCustomActionList::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    auto it = std::find(FActions.begin(), FActions.end(), AComponent);
    if (it != FActions.end()) RemoveAction(*it);
}

// ---------------------------------------------------------------------------------------------------
// TCustomAction

TCustomAction::TCustomAction(TComponent* AOwner) : TContainedAction(AOwner) {}

// Update runs first, so that the enabled state is current before it is tested. With AutoCheck the
// check mark changes before the handler, which thus sees the new state. In group 0 each run
// toggles it; in another group a checked action stays checked, as with radio buttons. A disabled
// action runs no handler and returns false.
bool TCustomAction::Execute() {
    Update();
    if (FEnabled && FAutoCheck && (!FChecked || FGroupIndex == 0)) SetChecked(!FChecked);
    return FEnabled && TContainedAction::Execute();
}

// An update handler that ran, or a list that reported the action as handled, has the last word on
// the enabled state. Otherwise an enabled action without its own OnExecute is disabled. This step
// only switches off: it is skipped while the action is disabled, so setting a handler later does
// not enable the action again.
bool TCustomAction::Update() {
    if (TContainedAction::Update()) return true;
    if (FEnabled && FDisableIfNoHandler) SetEnabled(static_cast<bool>(GetOnExecute()));
    return false;
}

// The common path of the property setters: links first, then the field, then OnChange. The links
// must be told while Field still holds the old value, because a control follows only if its value
// equals the action's. If the action goes from "Open" to "Close", a control showing "Open" changes
// too, while one captioned "Go" keeps its text. An equal value tells nobody.
template <typename T, typename F>
void TCustomAction::Propagate(T& Field, const T& Value, const char* What, F Tell) {
    if (Field == Value) return;
    const Paintcheck::TChangeScope change(this, What);
    for (TBasicActionLink* l : std::vector<TBasicActionLink*>(FClients))
        if (auto* link = dynamic_cast<TActionLink*>(l)) Tell(link);
    Field = Value;
    Change();
}

void TCustomAction::SetCaption(const AnsiString& Value) {
    Propagate(FCaption, Value, "SetCaption", [&](TActionLink* L) { L->SetCaption(Value); });
}

// While a change is under way, further calls for the same action are dropped, such as one from a
// control that reports its new state back. The flag belongs to one action, so UncheckGroup can
// still change the others.
void TCustomAction::SetChecked(bool Value) {
    if (FCheckedChanging) return;
    FCheckedChanging = true;
    TScopeExit done([this] { FCheckedChanging = false; });
    if (Value == FChecked) return;
    Propagate(FChecked, Value, "SetChecked", [&](TActionLink* L) { L->SetChecked(Value); });
    if (FChecked) UncheckGroup();
}

// Unchecks the other actions with the same group index above 0 in the same list. These calls pass
// false and so start no further round through the group. If "Left" and "Center" share group 1,
// checking "Center" clears "Left" but leaves a checked action of group 2 alone.
void TCustomAction::UncheckGroup() {
    // An action outside a list has no group to keep to.
    TCustomActionList* list = GetActionList();
    if (FGroupIndex <= 0 || list == nullptr) return;
    for (int i = 0; i < list->GetActionCount(); ++i)
        if (auto* a = dynamic_cast<TCustomAction*>(list->GetAction(i));
            a != nullptr && a != this && a->FGroupIndex == FGroupIndex)
            a->SetChecked(false);
}

void TCustomAction::SetEnabled(bool Value) {
    Propagate(FEnabled, Value, "SetEnabled", [&](TActionLink* L) { L->SetEnabled(Value); });
}

void TCustomAction::SetHelpContext(int Value) {
    Propagate(FHelpContext, Value, "SetHelpContext", [&](TActionLink* L) { L->SetHelpContext(Value); });
}

void TCustomAction::SetHint(const AnsiString& Value) {
    Propagate(FHint, Value, "SetHint", [&](TActionLink* L) { L->SetHint(Value); });
}

void TCustomAction::SetImageIndex(int Value) {
    Propagate(FImageIndex, Value, "SetImageIndex", [&](TActionLink* L) { L->SetImageIndex(Value); });
}

void TCustomAction::SetShortCut(TShortCut Value) {
    Propagate(FShortCut, Value, "SetShortCut", [&](TActionLink* L) { L->SetShortCut(Value); });
}

void TCustomAction::SetVisible(bool Value) {
    Propagate(FVisible, Value, "SetVisible", [&](TActionLink* L) { L->SetVisible(Value); });
}

void TCustomAction::SetGroupIndex(int Value) {
    if (Value == FGroupIndex) return;
    const Paintcheck::TChangeScope change(this, "SetGroupIndex");
    FGroupIndex = Value;
    // A checked action that joins a group wins: those already checked there are unchecked.
    // FGroupIndex has to be set before this, as UncheckGroup reads it.
    if (FChecked) UncheckGroup();
    Change();
}

// Leaves the checked state as it is; the setting takes effect at the next Execute. The links are
// not told, only OnChange.
void TCustomAction::SetAutoCheck(bool Value) {
    if (Value == FAutoCheck) return;
    const Paintcheck::TChangeScope change(this, "SetAutoCheck");
    FAutoCheck = Value;
    Change();
}

// ---------------------------------------------------------------------------------------------------
// The links of controls

TControlActionLink::TControlActionLink(TObject* AClient) : TActionLink(AClient) {
    // While the base constructors run, a virtual call does not reach this class's AssignClient, so
    // FClient has to be set from here.
    TControlActionLink::AssignClient(AClient);
}

// Throws for a null client as well, since the cast then gives null. The methods below can
// therefore use FClient without a check.
void TControlActionLink::AssignClient(TObject* AClient) {
    FClient = dynamic_cast<TControl*>(AClient);
    if (FClient == nullptr) throw EInvalidCast("Invalid class typecast");
}

// The control follows the action as long as both have the same caption. Giving the control a
// different one detaches it, and giving it the action's caption again links it again. The base
// test comes first because it ensures that CustomAction is not null.
bool TControlActionLink::IsCaptionLinked() {
    return TActionLink::IsCaptionLinked() && FClient->GetCaption() == CustomAction()->GetCaption();
}

bool TControlActionLink::IsEnabledLinked() {
    return TActionLink::IsEnabledLinked() && FClient->GetEnabled() == CustomAction()->GetEnabled();
}

bool TControlActionLink::IsHintLinked() {
    return TActionLink::IsHintLinked() && FClient->GetHint() == CustomAction()->GetHint();
}

bool TControlActionLink::IsVisibleLinked() {
    return TActionLink::IsVisibleLinked() && FClient->GetVisible() == CustomAction()->GetVisible();
}

// Compares handler ids instead of values, see Actnlist::SameHandler.
bool TControlActionLink::IsOnExecuteLinked() {
    return TActionLink::IsOnExecuteLinked() &&
           Actnlist::SameHandler(FClient->GetOnClick(), FClient->GetOnClickId(), FAction);
}

// Propagate calls this before the action's own field changes, so the test compares the control
// with the old caption. Once the action has stored the new one, the two are equal again and stay
// linked.
void TControlActionLink::SetCaption(const AnsiString& Value) {
    if (IsCaptionLinked()) FClient->SetCaption(Value);
}

void TControlActionLink::SetEnabled(bool Value) {
    if (IsEnabledLinked()) FClient->SetEnabled(Value);
}

void TControlActionLink::SetHint(const AnsiString& Value) {
    if (IsHintLinked()) FClient->SetHint(Value);
}

void TControlActionLink::SetVisible(bool Value) {
    if (IsVisibleLinked()) FClient->SetVisible(Value);
}

// The id goes along with the handler: the action stores the same id afterwards, so the client
// still counts as linked at the next change.
void TControlActionLink::SetOnExecute(const TNotifyEvent& Value, THandlerId Id) {
    if (IsOnExecuteLinked()) FClient->SetOnClick(Value, Id);
}

bool TWinControlActionLink::IsHelpContextLinked() {
    return TControlActionLink::IsHelpContextLinked() &&
           FClient->GetHelpContext() == CustomAction()->GetHelpContext();
}

void TWinControlActionLink::SetHelpContext(int Value) {
    if (IsHelpContextLinked()) FClient->SetHelpContext(Value);
}

// True when the control's property has to be stored by itself: the object is no control, has no
// TActionLink, or its link says the value does not follow the action. A linked value gives false,
// as it comes from the action.
bool Actnlist::StoredUnlessLinked(TObject* Control, bool (TActionLink::*IsLinked)()) {
    auto* c = dynamic_cast<TControl*>(Control);
    auto* link = c != nullptr ? dynamic_cast<TActionLink*>(c->GetActionLink()) : nullptr;
    return link == nullptr || !(link->*IsLinked)();
}

// ---------------------------------------------------------------------------------------------------
// Published properties

const TClassInfo& TBasicAction::ClassTypeInfo() {
    static const TClassInfo info("TBasicAction", &TComponent::ClassTypeInfo(), {});
    return info;
}

const TClassInfo& TContainedAction::ClassTypeInfo() {
    static const TClassInfo info("TContainedAction", &TBasicAction::ClassTypeInfo(),
                                 {KELVOR_PROPERTY(TContainedAction, Category)});
    return info;
}

const TClassInfo& TCustomActionList::ClassTypeInfo() {
    static const TClassInfo info("TCustomActionList", &TComponent::ClassTypeInfo(), {});
    return info;
}

const TClassInfo& TActionList::ClassTypeInfo() {
    // Only TActionList and TAction have a factory, and they are the two classes registered below;
    // the classes they derive from have none.
    static const TClassInfo info("TActionList", &TCustomActionList::ClassTypeInfo(), {},
                                 TypInfo::ComponentFactory<TActionList>());
    return info;
}

const TClassInfo& TCustomAction::ClassTypeInfo() {
    static const TClassInfo info("TCustomAction", &TContainedAction::ClassTypeInfo(), {});
    return info;
}

const TClassInfo& TAction::ClassTypeInfo() {
    // The properties are published here and not in TCustomAction, whose list is empty. Caption and
    // Hint are given no default.
    static const TClassInfo info(
        "TAction", &TCustomAction::ClassTypeInfo(),
        {KELVOR_PROPERTY(TAction, AutoCheck).SetDefault(0), KELVOR_PROPERTY(TAction, Caption),
         KELVOR_PROPERTY(TAction, Checked).SetDefault(0), KELVOR_PROPERTY(TAction, Enabled).SetDefault(1),
         KELVOR_PROPERTY(TAction, GroupIndex).SetDefault(0),
         KELVOR_PROPERTY(TAction, HelpContext).SetDefault(0), KELVOR_PROPERTY(TAction, Hint),
         KELVOR_PROPERTY(TAction, ImageIndex).SetDefault(-1),
         KELVOR_PROPERTY(TAction, ShortCut).SetDefault(0), KELVOR_PROPERTY(TAction, Visible).SetDefault(1)},
        TypInfo::ComponentFactory<TAction>());
    return info;
}

namespace {

// Runs during static initialization for the sake of the registration; the constant itself is not
// read. The class records are static locals, built at first use, so they are ready here whatever
// the order of initialization.
[[maybe_unused]] const bool ActionClassesRegistered = [] {
    Classes::RegisterClasses({&TActionList::ClassTypeInfo(), &TAction::ClassTypeInfo()});
    return true;
}();

} // namespace

// Unlike SetOnExecute, this gives out no handler id and tells no links, as controls do not share
// the update handler.
void TBasicAction::SetOnUpdate(TNotifyEvent Value) {
    Paintcheck::ChangeHandler(this, FOnUpdate, std::move(Value), "SetOnUpdate");
}

void TBasicAction::SetOnChange(TNotifyEvent Value) {
    Paintcheck::ChangeHandler(this, FOnChange, std::move(Value), "SetOnChange");
}

// This handler is asked before the action's own in TContainedAction::Execute. It is not the one
// that controls take over as OnClick, so it needs no id.
void TCustomActionList::SetOnExecute(TActionEvent Value) {
    Paintcheck::ChangeHandler(this, FOnExecute, std::move(Value), "SetOnExecute");
}

void TCustomActionList::SetOnUpdate(TActionEvent Value) {
    Paintcheck::ChangeHandler(this, FOnUpdate, std::move(Value), "SetOnUpdate");
}

void TCustomActionList::SetOnChange(TNotifyEvent Value) {
    Paintcheck::ChangeHandler(this, FOnChange, std::move(Value), "SetOnChange");
}

// TCustomAction::Update reads this flag, and Execute calls Update first, so it also counts when an
// action is executed.
void TCustomAction::SetDisableIfNoHandler(bool Value) {
    Paintcheck::ChangeField(this, FDisableIfNoHandler, std::move(Value), "SetDisableIfNoHandler");
}
