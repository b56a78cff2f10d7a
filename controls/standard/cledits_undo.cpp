// The edit's undo stack and the edit's Undo: actions are popped newest first; a group (between two
// group breaks) is undone as one step.
#include "controls/standard/cledits.h"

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
    if (FMaxUndo > 0 && FStack->GetCount() >= FMaxUndo) DropOldest(FStack->GetCount() - FMaxUndo + 1);
    FStack->Push(Action);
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
    if (Value > 0 && FStack->GetCount() > Value) DropOldest(FStack->GetCount() - Value);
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

void TCustomClEdit::Undo() {
    bool inGroup = false;
    do {
        if (!FUndoList->GetCanUndo()) break;
        std::unique_ptr<TClAction> action(FUndoList->PopItem());
        switch (action->ActionType) {
        case atInsert: {
            MoveCaretTo(action->StartPos);
            SetSelection(action->EndPos.X, action->EndPos.Y);
            FUndoList->Lock();
            TScopeExit unlock([this] { FUndoList->UnLock(); });
            DeleteSelection();
            break;
        }
        case atDelete:
        case atBackSpace:
        case atDeleteSel: {
            const TPoint after = FStrings->InsertText(action->EndPos, action->Text);
            MoveCaretTo(action->StartPos);
            if (action->ActionType == atDeleteSel) {
                const TPoint s = action->StartPos;
                const bool atOrBefore = after.Y < s.Y || (after.Y == s.Y && after.X <= s.X);
                const TPoint to = atOrBefore ? action->EndPos : after;
                SetSelection(to.X, to.Y);
            }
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
        RepaintText(FView.EditRect);
    } while (inGroup);
    FModified = FUndoList->GetCanUndo();
    ChangeUnlessUserOnly();
}
