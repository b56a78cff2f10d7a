// The edit control's undo stack: each text change is an action (kind, two text positions, text);
// undoing an insertion deletes the range it covers, undoing a deletion inserts its text again. Group
// breaks bracket the actions of one typed character so that one undo step reverts them together.
// There is no redo.
//
// Threads: window thread only.
#pragma once

#include "controls/foundation/clstack.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/types.h"

#include <memory>

enum TClActionType : uint8_t {
    atInsert,
    atDelete,
    atLineBreak,
    atGroupBreak,
    atPaste,
    atBackSpace,
    atDeleteSel,
    atInsertSel
};

class TClAction : public TPersistent {
public:
    AnsiString ClassName() const override { return "TClAction"; }
    void Assign(TPersistent* Source) override;

    TClActionType ActionType = atInsert;
    // Text positions, X the offset in the paragraph and Y the paragraph, so that no rewrap of the lines
    // between the change and its undo moves them.
    TPoint StartPos{}; // where the caret returns when the action is undone
    TPoint EndPos{};   // insertions: the caret after inserting; deletions: where the text goes back
    WideString Text;   // deletions: the deleted text; insertions: what was inserted
};

class TClActionList : public TPersistent {
public:
    TClActionList();
    ~TClActionList() override;
    AnsiString ClassName() const override { return "TClActionList"; }

    // Records an action unless locked.
    void AddAction(TClActionType Kind, TPoint StartPos, TPoint EndPos, const WideString& Text);
    // Pushes Action (owned from now on). The limit counts steps, what one Undo takes back (a group, or
    // one action outside any group): an action that begins a step first drops the oldest whole steps
    // the limit has no room for.
    void PushItem(TClAction* Action);
    // The newest action, removed (owned by the caller) or only looked at; EClStackError when empty.
    TClAction* PopItem();
    TClAction* PeekItem() const;
    // Frees every action.
    void Clear();

    virtual bool GetCanUndo() const;
    // The most steps kept (0: no limit); a lower limit drops the oldest steps at once.
    virtual void SetMaxUndo(int32_t Value);
    int32_t GetMaxUndo() const { return FMaxUndo; }
    int32_t GetCount() const { return FStack->GetCount(); }
    // The action Index counted from the oldest (0).
    TClAction* GetAction(int32_t Index) const { return static_cast<TClAction*>(FStack->Get(Index)); }

    void Lock() { ++FLockCount; }
    void UnLock() {
        if (FLockCount > 0) --FLockCount;
    }
    int32_t GetLockCount() const { return FLockCount; }

    // The steps held, a group still open counted as one.
    int32_t GetStepCount() const;

private:
    // Frees and removes the N oldest actions.
    void DropOldest(int32_t N);
    // The number of actions of the oldest step.
    int32_t OldestStepLength() const;
    // Whether the newest group break opened a group that no later break has closed.
    bool InOpenGroup() const;

    std::unique_ptr<TClStack> FStack;
    int32_t FMaxUndo = 0;
    int32_t FLockCount = 0;
};
