// The edit's undo stack and the edit's Undo: actions are popped newest first; a group (between two
// group breaks) is undone as one step.
#include "controls/standard/cledits.h"

#include "platform/rtl/scopeguard.h"

#include <algorithm>

void TClAction::Assign(TPersistent* Source) {
    if (auto* a = dynamic_cast<TClAction*>(Source)) {
        ActionType = a->ActionType;
        StartPos = a->StartPos;
        EndPos = a->EndPos;
        Text = a->Text;
        return;
    }
    TPersistent::Assign(Source);
}

TClActionList::TClActionList() : FStack(std::make_unique<TClStack>()) {}

TClActionList::~TClActionList() {
    Clear();
}

void TClActionList::Clear() {
    while (!FStack->Empty())
        delete static_cast<TClAction*>(FStack->Pop());
}

void TClActionList::AddAction(TClActionType Kind, TPoint StartPos, TPoint EndPos, const WideString& Text) {
    if (FLockCount > 0) return;
    auto action = std::make_unique<TClAction>();
    action->ActionType = Kind;
    action->StartPos = StartPos;
    action->EndPos = EndPos;
    action->Text = Text;
    PushItem(action.get());
    action.release();
}

void TClActionList::PushItem(TClAction* Action) {
    // An action inside an open group belongs to that group's step; any other begins a step.
    if (FMaxUndo > 0 && !InOpenGroup())
        while (GetStepCount() >= FMaxUndo)
            DropOldest(OldestStepLength());
    FStack->Push(Action);
}

int32_t TClActionList::GetStepCount() const {
    int32_t steps = 0;
    bool open = false;
    for (int32_t i = 0; i < GetCount(); ++i) {
        const bool isBreak = GetAction(i)->ActionType == atGroupBreak;
        if (!open) ++steps;
        if (isBreak) open = !open;
    }
    return steps;
}

int32_t TClActionList::OldestStepLength() const {
    const int32_t n = GetCount();
    if (n == 0 || GetAction(0)->ActionType != atGroupBreak) return std::min(n, 1);
    for (int32_t i = 1; i < n; ++i)
        if (GetAction(i)->ActionType == atGroupBreak) return i + 1;
    return n;
}

bool TClActionList::InOpenGroup() const {
    bool open = false;
    for (int32_t i = 0; i < GetCount(); ++i)
        if (GetAction(i)->ActionType == atGroupBreak) open = !open;
    return open;
}

TClAction* TClActionList::PopItem() {
    return static_cast<TClAction*>(FStack->Pop());
}

TClAction* TClActionList::PeekItem() const {
    return static_cast<TClAction*>(FStack->GetLast());
}

bool TClActionList::GetCanUndo() const {
    return !FStack->Empty();
}

void TClActionList::SetMaxUndo(int32_t Value) {
    if (Value == FMaxUndo) return;
    if (Value > 0)
        while (GetStepCount() > Value)
            DropOldest(OldestStepLength());
    FMaxUndo = Value;
}

void TClActionList::DropOldest(int32_t N) {
    N = std::min(N, FStack->GetCount());
    if (N <= 0) return;
    for (int32_t i = 0; i < N; ++i)
        delete static_cast<TClAction*>(FStack->Get(i));
    FStack->ShiftUp(N);
}

// ---------------------------------------------------------------------------------------------------
// The edit's Undo

// Whether the newest action opens a group whose other end the undo limit has dropped. Such a step can
// no longer be undone whole; undoing half of it could lose text (the half that deletes the new text of
// a SetText without the half that puts the old text back).
namespace {

bool TruncatedGroupOnTop(const TClActionList& List) {
    const int32_t n = List.GetCount();
    if (n == 0 || List.GetAction(n - 1)->ActionType != atGroupBreak) return false;
    for (int32_t i = n - 2; i >= 0; --i)
        if (List.GetAction(i)->ActionType == atGroupBreak) return false;
    return true;
}

} // namespace

void TCustomClEdit::Undo() {
    if (TruncatedGroupOnTop(*FUndoList)) FUndoList->Clear();
    // Ending a selection raises its event, and the change is announced: either handler may free the edit.
    const std::weak_ptr<int> alive = FLife;
    bool inGroup = false;
    // The records hold text positions (offset, paragraph); kept inside today's text.
    auto textPos = [this](TPoint P) { return FStrings->Clamp(TClTextPosition{P.X, P.Y}); };
    do {
        if (!FUndoList->GetCanUndo()) break;
        std::unique_ptr<TClAction> action(FUndoList->PopItem());
        switch (action->ActionType) {
        case atInsert: {
            PlaceCaret(TClEditPlace{textPos(action->StartPos), false}, true, true);
            SelectTo(TClEditPlace{textPos(action->EndPos), false});
            FUndoList->Lock();
            TScopeExit unlock([this, &alive] {
                if (!alive.expired()) FUndoList->UnLock();
            });
            DeleteSelection();
            break;
        }
        case atDelete:
        case atBackSpace:
        case atDeleteSel: {
            const TClTextPosition at = textPos(action->EndPos);
            const TClTextPosition after = FStrings->InsertAt(at, action->Text);
            const TClTextPosition s = textPos(action->StartPos);
            PlaceCaret(TClEditPlace{s, false}, true, true);
            // A deleted selection is selected again.
            if (action->ActionType == atDeleteSel) SelectTo(TClEditPlace{after <= s ? at : after, false});
            break;
        }
        case atGroupBreak:
            inGroup = !inGroup;
            break;
        case atLineBreak:
        case atPaste:
        case atInsertSel:
            break;
        }
        if (alive.expired()) return;
        RepaintText(FParts.State().View.EditRect);
    } while (inGroup);
    FParts.Set(KELVOR_PART(State.Text.Modified), FUndoList->GetCanUndo(), "Undo", pcNone);
    ChangeUnlessUserOnly();
}
