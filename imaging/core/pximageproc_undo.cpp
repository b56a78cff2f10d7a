// The processing component's undo and redo: snapshots of the image or of the view's selection, kept
// on two stacks of at most UndoLimit entries with a caption each.
#include "imaging/core/pximageproc_undo.h"
#include "imaging/core/pximageproc.h"
#include "imaging/core/pximageproc_internal.h"
#include "imaging/core/pxview.h"

#include <algorithm>

// ---------------------------------------------------------------------------------------------------
// The stack

TPxUndoStack::TPxUndoStack() = default;
TPxUndoStack::~TPxUndoStack() {
    // Clearing explicitly fixes the order in which the snapshots are freed; the vector's own
    // destructor would not promise oldest first.
    Clear();
}

TPxUndoStack::TEntry* TPxUndoStack::Recent(int32_t I) {
    if (I < 0 || I >= Count()) return nullptr;
    // Entries are stored oldest first, so the index is mirrored: with 3 entries, I = 0 gives
    // element 2 and I = 2 gives element 0.
    return &FEntries[size_t(Count() - 1 - I)];
}

const TPxUndoStack::TEntry* TPxUndoStack::Recent(int32_t I) const {
    return const_cast<TPxUndoStack*>(this)->Recent(I);
}

const TPxUndoStack::TEntry* TPxUndoStack::Oldest(int32_t I) const {
    if (I < 0 || I >= Count()) return nullptr;
    return &FEntries[size_t(I)];
}

void TPxUndoStack::Push(TEntry Entry, int32_t Limit) {
    // A limit below 1 would leave nothing to drop from an empty stack: one entry is always kept.
    const int32_t limit = std::max(Limit, 1);
    // A loop, because SetUndoLimit does not trim: with 5 entries and a limit lowered to 3, three
    // are erased here and the append brings the count back to 3.
    while (Count() >= limit)
        FEntries.erase(FEntries.begin());
    Entry.Caption.clear();
    FEntries.push_back(std::move(Entry));
    // Count() stays the same when a full stack swaps its oldest entry for a new one, so this
    // separate counter, which no removal lowers, is what shows SaveCaptioned that a push took
    // place.
    ++FPushes;
}

std::unique_ptr<TPxBitmap> TPxUndoStack::TakeRecyclable(int32_t Limit, TPxBitmap& Like,
                                                        TPxLocation Location) {
    if (FEntries.empty() || Count() < std::max(Limit, 1)) return nullptr;
    TEntry& oldest = FEntries.front();
    TPxBitmap* image = oldest.Image.get();
    if (image == nullptr || image->GetWidth() != Like.GetWidth() || image->GetHeight() != Like.GetHeight() ||
        image->GetPixelFormat() != Like.GetPixelFormat() ||
        (image->GetLocation() == pxTBitmap) != (Location == pxTBitmap))
        return nullptr;
    // The bitmap is moved out before the erase, which would otherwise free it along with its entry
    // and leave the reference dangling.
    std::unique_ptr<TPxBitmap> r = std::move(oldest.Image);
    FEntries.erase(FEntries.begin());
    return r;
}

void TPxUndoStack::RemoveRecent(int32_t I) {
    if (I < 0 || I >= Count()) return;
    FEntries.erase(FEntries.begin() + (Count() - 1 - I));
}

void TPxUndoStack::Clear() {
    while (!FEntries.empty())
        FEntries.erase(FEntries.begin());
}

// ---------------------------------------------------------------------------------------------------
// The component's undo and redo

void TPxImageProc::SetUndoLimit(int32_t Value) {
    // One limit serves both stacks, and entries already above a lowered limit stay until the next
    // push onto their stack.
    FUndoLimit = std::max(Value, 1);
}

void TPxImageProc::Push(TPxUndoStack& Stack, TPxUndoSource Source) {
    TPxUndoStack::TEntry entry;
    if (Source == pxuImage) {
        if (FWorking == nullptr) return;
        ReWrap();
        if (FWorking->GetWidth() <= 0 || FWorking->GetHeight() <= 0) return;
        // A full stack gives up its oldest snapshot anyway: one of the same size is overwritten in
        // place, which spares a whole picture's worth of new pages.
        entry.Image = Stack.TakeRecyclable(FUndoLimit, *FWorking, FUndoLocation);
        // Taking the bitmap has already removed the oldest entry: with a limit of 3 and 3 entries,
        // 2 remain, so the push below appends without dropping another.
        if (entry.Image) {
            entry.Image->AssignReusing(FWorking);
        } else {
            entry.Image = std::make_unique<TPxBitmap>();
            entry.Image->SetLocation(FUndoLocation);
            entry.Image->Assign(FWorking);
        }
    } else if (Source == pxuSelection) {
        TPxSelectionView* view = SelectionView();
        // Returning before the push leaves the stack and its push counter as they were.
        if (view == nullptr) return;
        entry.Selection = std::make_unique<TMemoryStream>();
        view->SaveSelectionToStream(entry.Selection.get());
    } else {
        return;
    }
    Stack.Push(std::move(entry), FUndoLimit);
}

void TPxImageProc::SaveUndo(TPxUndoSource Source) {
    Push(*FUndo, Source);
}

void TPxImageProc::SaveRedo(TPxUndoSource Source) {
    Push(*FRedo, Source);
}

// Stack must be one of the component's own two, since whatever is not FUndo is saved to FRedo. The
// working image must exist and have a size even when Source is the selection.
void TPxImageProc::SaveCaptioned(TPxUndoStack& Stack, const AnsiString& Caption, TPxUndoSource Source) {
    if (FWorking == nullptr) return;
    ReWrap();
    if (FWorking->GetWidth() <= 0 || FWorking->GetHeight() <= 0) return;
    // Only the entry this call pushed gets the caption: a push that did not happen (a selection
    // without a view that keeps one) leaves the older entry's caption alone.
    const uint64_t pushes = Stack.Pushes();
    if (&Stack == FUndo.get())
        SaveUndo(Source);
    else
        SaveRedo(Source);
    // The caption can only be set after the push, which clears it. Recent(0) is not null here,
    // because a push always leaves its new entry on top.
    if (Stack.Pushes() != pushes) Stack.Recent(0)->Caption = Caption;
}

void TPxImageProc::SaveUndoCaptioned(const AnsiString& Caption, TPxUndoSource Source) {
    SaveCaptioned(*FUndo, Caption, Source);
}

void TPxImageProc::SaveRedoCaptioned(const AnsiString& Caption, TPxUndoSource Source) {
    SaveCaptioned(*FRedo, Caption, Source);
}

// Restoring neither removes the entry nor saves the present state to the other stack; callers do
// that with the Clear and Save methods. Without a working image, selections are not restored
// either.
void TPxImageProc::RestoreAt(TPxUndoStack& Stack, int32_t I) {
    if (FWorking == nullptr) return;
    ReWrap();
    TPxUndoStack::TEntry* entry = Stack.Recent(I);
    if (entry == nullptr) return;
    if (entry->Image) {
        FWorking->Assign(entry->Image.get());
        Update();
    } else if (entry->Selection) {
        // The entry stays on the stack and may be restored again, so the stream is rewound each
        // time.
        entry->Selection->SetPosition(0);
        if (TPxSelectionView* view = SelectionView()) view->LoadSelectionFromStream(entry->Selection.get());
    }
}

void TPxImageProc::UndoAt(int32_t I) {
    RestoreAt(*FUndo, I);
}

void TPxImageProc::RedoAt(int32_t I) {
    RestoreAt(*FRedo, I);
}

void TPxImageProc::ClearUndo() {
    // Drops only the most recent entry, the one UndoAt(0) restores; ClearAllUndo empties the
    // stack.
    FUndo->RemoveRecent(0);
}

void TPxImageProc::ClearUndoAt(int32_t I) {
    FUndo->RemoveRecent(I);
}

void TPxImageProc::ClearRedo() {
    FRedo->RemoveRecent(0);
}

void TPxImageProc::ClearAllUndo() {
    FUndo->Clear();
}

void TPxImageProc::ClearAllRedo() {
    FRedo->Clear();
}

// Tests the image before the selection, as RestoreAt does, so the kind reported is the kind that
// would be restored.
static TPxUndoSource SourceOf(const TPxUndoStack::TEntry* Entry) {
    if (Entry == nullptr) return pxuUnknown;
    if (Entry->Image) return pxuImage;
    return Entry->Selection ? pxuSelection : pxuUnknown;
}

TPxUndoSource TPxImageProc::UndoPeekAt(int32_t I) const {
    return SourceOf(FUndo->Oldest(I));
}

TPxUndoSource TPxImageProc::RedoPeekAt(int32_t I) const {
    return SourceOf(FRedo->Oldest(I));
}

int32_t TPxImageProc::GetUndoCount() const {
    return FUndo->Count();
}

int32_t TPxImageProc::GetRedoCount() const {
    return FRedo->Count();
}

AnsiString TPxImageProc::GetUndoCaptions(int32_t I) const {
    const TPxUndoStack::TEntry* e = FUndo->Recent(I);
    return e != nullptr ? e->Caption : AnsiString();
}

void TPxImageProc::SetUndoCaptions(int32_t I, const AnsiString& S) {
    // An index out of range is ignored, just as reading a caption there gives an empty string.
    if (TPxUndoStack::TEntry* e = FUndo->Recent(I)) e->Caption = S;
}

AnsiString TPxImageProc::GetRedoCaptions(int32_t I) const {
    const TPxUndoStack::TEntry* e = FRedo->Recent(I);
    return e != nullptr ? e->Caption : AnsiString();
}
