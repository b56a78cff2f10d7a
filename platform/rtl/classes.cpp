// Persistent objects and components.
#include "platform/rtl/classes.h"
#include "platform/rtl/sysutils_internal.h"

#include <algorithm>
#include <iterator>
#include <unordered_set>

// The framework's assignment error: "Cannot assign a <source class> to a <destination class>".
static void AssignError(const TPersistent* Source, const TPersistent* Dest) {
    AnsiString from = Source != nullptr ? Source->ClassName() : AnsiString("nil");
    throw EConvertError("Cannot assign a " + from + " to a " + Dest->ClassName());
}

void TPersistent::Assign(TPersistent* Source) {
    if (Source != nullptr)
        Source->AssignTo(this);
    else
        AssignError(nullptr, this);
}

void TPersistent::AssignTo(TPersistent* Dest) {
    if (Dest != nullptr)
        AssignError(this, Dest);
    else
        throw EConvertError("Cannot assign a " + ClassName() + " to a nil");
}

TComponent::TComponent(TComponent* AOwner) {
    if (AOwner != nullptr) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
    if (FGroupSlot != nullptr) *FGroupSlot = nullptr;
    Destroying();
    SendFreeNotifications();
    DestroyComponents();
    if (FOwner != nullptr) FOwner->RemoveComponent(this);
}

void TComponent::SendFreeNotifications() {
    // Each one's Notification removes the link both ways, so the list shrinks as it is walked.
    while (!FFreeNotifies.empty()) {
        TComponent* c = FFreeNotifies.back();
        FFreeNotifies.pop_back();
        auto& back = c->FFreeNotifies;
        back.erase(std::remove(back.begin(), back.end(), this), back.end());
        c->Notification(this, opRemove);
    }
}

static bool IsValidIdent(const AnsiString& S) {
    auto alpha = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
    if (S.empty() || !alpha(S[0])) return false;
    return std::all_of(S.begin() + 1, S.end(), [&](char c) { return alpha(c) || (c >= '0' && c <= '9'); });
}

void TComponent::ValidateRename(TComponent* AComponent, const AnsiString& CurName,
                                const AnsiString& NewName) const {
    if (AComponent != nullptr && !Sysutils::Internal::SameIdent(CurName, NewName) &&
        FindComponent(NewName) != nullptr)
        throw EComponentError("A component named " + NewName + " already exists");
}

void TComponent::SetName(const AnsiString& NewName) {
    if (FName == NewName) return;
    if (!NewName.empty() && !IsValidIdent(NewName))
        throw EComponentError("'" + NewName + "' is not a valid component name");
    if (FOwner != nullptr) FOwner->ValidateRename(this, FName, NewName);
    FName = NewName;
}

TComponent* TComponent::Components(int Index) const {
    if (Index < 0 || Index >= ComponentCount())
        throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
    return FComponents[static_cast<size_t>(Index)];
}

int TComponent::ComponentIndex() const {
    if (FOwner == nullptr) return -1;
    auto& v = FOwner->FComponents;
    auto it = std::find(v.begin(), v.end(), this);
    return it == v.end() ? -1 : static_cast<int>(it - v.begin());
}

TComponent* TComponent::FindComponent(const AnsiString& AName) const {
    if (AName.empty()) return nullptr;
    for (TComponent* c : FComponents)
        if (Sysutils::Internal::SameIdent(c->FName, AName)) return c;
    return nullptr;
}

void TComponent::InsertComponent(TComponent* AComponent) {
    if (AComponent == nullptr || AComponent->FOwner == this) return;
    ValidateRename(AComponent, AnsiString(), AComponent->FName);
    if (AComponent->FOwner != nullptr) AComponent->FOwner->RemoveComponent(AComponent);
    Insert(AComponent);
    Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent) {
    if (AComponent == nullptr || AComponent->FOwner != this) return;
    Notification(AComponent, opRemove);
    Remove(AComponent);
}

void TComponent::Insert(TComponent* AComponent) {
    FComponents.push_back(AComponent);
    AComponent->FOwner = this;
    // A component made while its owner loads joins the owner's loading bracket.
    TComponent* root = LoadingRoot();
    if (root != nullptr && AComponent->FJoinedTo == nullptr && AComponent->FLoadingCount == 0) {
        AComponent->FJoinedTo = root;
        AComponent->FComponentState.Include(csLoading);
        AComponent->FComponentState.Include(csReading);
        root->FJoined.push_back(AComponent);
    }
}

void TComponent::Remove(TComponent* AComponent) {
    // A component is held once. It is looked for from the end: components mostly go in the reverse
    // order they came (an owner frees its last one first, a menu its items from the last), and each
    // then goes at once, where a search of the whole list for each made freeing many cost the square
    // of their number.
    const auto it = std::find(FComponents.rbegin(), FComponents.rend(), AComponent);
    if (it != FComponents.rend()) FComponents.erase(std::next(it).base());
    AComponent->FOwner = nullptr;
    if (AComponent->FJoinedTo != nullptr) {
        AComponent->FJoinedTo->ForgetJoined(AComponent);
        AComponent->FJoinedTo = nullptr;
    }
}

TComponent* TComponent::LoadingRoot() const {
    if (FLoadingCount > 0) return const_cast<TComponent*>(this);
    return FJoinedTo;
}

void TComponent::ForgetJoined(TComponent* AComponent) {
    // Entries are cleared, not erased, so that EndLoading can walk the list while Loaded handlers
    // destroy components.
    for (TComponent*& c : FJoined)
        if (c == AComponent) c = nullptr;
}

void TComponent::DestroyComponents() {
    while (!FComponents.empty()) {
        TComponent* c = FComponents.back();
        // A component that others watch is removed with notice, so that its siblings hear of it
        // through this owner; the others leave quietly.
        if (c->FComponentState.Contains(csFreeNotification))
            RemoveComponent(c);
        else
            Remove(c);
        delete c;
    }
}

void TComponent::FreeNotification(TComponent* AComponent) {
    if (AComponent == nullptr || AComponent == this) return;
    // Components of one owner hear of each other's removal through that owner already.
    if (FOwner == nullptr || AComponent->FOwner != FOwner) {
        if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent) == FFreeNotifies.end()) {
            FFreeNotifies.push_back(AComponent);
            AComponent->FreeNotification(this);
        }
    }
    FComponentState.Include(csFreeNotification);
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
    if (AComponent == nullptr) return;
    auto it = std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent);
    if (it == FFreeNotifies.end()) return;
    FFreeNotifies.erase(it);
    AComponent->RemoveFreeNotification(this);
}

void TComponent::Notification(TComponent* AComponent, TOperation Operation) {
    if (Operation != opRemove) return;
    if (AComponent != nullptr) RemoveFreeNotification(AComponent);
    // While this owner is being destroyed, a component of its own that no one watches leaves without
    // word to the others, as DestroyComponents lets it: they go with the owner, and none of them asked
    // to hear of it. Telling each of them of each one that goes (a menu freeing its thousands of
    // items) cost the square of their number.
    if (AComponent != nullptr && AComponent->FOwner == this && FComponentState.Contains(csDestroying) &&
        !AComponent->FComponentState.Contains(csFreeNotification))
        return;
    // A handler may remove components from the list while it is walked.
    for (size_t i = FComponents.size(); i-- > 0;) {
        if (i < FComponents.size()) FComponents[i]->Notification(AComponent, Operation);
    }
}

void TComponent::SetComponentStateItem(TComponentStateItem Item, bool On) {
    if (On)
        FComponentState.Include(Item);
    else
        FComponentState.Exclude(Item);
}

void TComponent::BeginLoading() {
    if (FLoadingCount++ > 0) return;
    FComponentState.Include(csLoading);
    FComponentState.Include(csReading);
}

void TComponent::EndLoading() {
    if (FLoadingCount == 0 || --FLoadingCount > 0) return;
    // A component that joined its owner's bracket is Loaded when that bracket closes.
    if (FJoinedTo != nullptr) return;
    FComponentState.Exclude(csReading);
    for (TComponent* c : FJoined)
        if (c != nullptr) c->FComponentState.Exclude(csReading);
    Loaded();
    for (size_t i = 0; i < FJoined.size(); ++i) {
        TComponent* c = FJoined[i];
        if (c == nullptr) continue;
        FJoined[i] = nullptr;
        c->FJoinedTo = nullptr;
        c->Loaded();
    }
    FJoined.clear();
}

void TComponent::Loaded() {
    FComponentState.Exclude(csLoading);
}

void TComponent::Destroying() {
    if (FComponentState.Contains(csDestroying)) return;
    FComponentState.Include(csDestroying);
    for (TComponent* c : FComponents)
        c->Destroying();
}

void TComponent::FreeTogether(std::vector<TComponent*> Group) {
    for (TComponent*& c : Group) {
        c->FGroupSlot = &c;
        c->Destroying();
    }
    // The group leaves the lists of the owners that stay first, each list walked once: an owner, told
    // of each one as it goes, passes it on to the components that stay only. (An owner of the group
    // keeps its own: being destroyed, it passes on only the watched ones going.)
    const std::unordered_set<const TComponent*> going(Group.begin(), Group.end());
    const auto staying = [&](const TComponent* Owner) { return Owner != nullptr && !going.contains(Owner); };
    std::vector<TComponent*> owners;
    for (const TComponent* c : Group)
        if (staying(c->FOwner) && std::find(owners.begin(), owners.end(), c->FOwner) == owners.end())
            owners.push_back(c->FOwner);
    for (TComponent* o : owners)
        std::erase_if(o->FComponents, [&](const TComponent* C) { return going.contains(C); });
    for (size_t i = Group.size(); i-- > 0;) {
        TComponent* c = Group[i];
        if (c == nullptr) continue;
        // One that is watched is told to the ones of the group still here that its owner would have
        // told (those it owns too).
        if (c->FComponentState.Contains(csFreeNotification) && staying(c->FOwner))
            for (size_t j = 0; j < i; ++j)
                if (Group[j] != nullptr && Group[j]->FOwner == c->FOwner) Group[j]->Notification(c, opRemove);
        // A component told of it may have freed it.
        if (Group[i] != nullptr) delete Group[i];
    }
}

void TComponent::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
    if (Root != this) return;
    for (size_t i = 0; i < FComponents.size(); ++i) {
        TComponent* c = FComponents[i];
        if (!c->HasParent()) Proc(c);
    }
}

void TComponent::ReadState(TReader* Reader) {
    Reader->ReadData(this);
}

void TComponent::WriteState(TWriter* Writer) {
    Writer->WriteData(this);
}
