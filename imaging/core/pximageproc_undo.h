// Kelvor image library, image processing unit: the processing component's undo and redo stacks. Not for
// use outside imaging/core.
#pragma once

#include "platform/rtl/system.h"

#include <cstdint>
#include <memory>
#include <vector>

class TMemoryStream;
class TPxBitmap;
enum TPxLocation : uint8_t;

// One stack of snapshots with their captions, oldest first. Index I of the Recent operations counts
// from the most recent entry.
class TPxUndoStack {
public:
    struct TEntry {
        std::unique_ptr<TPxBitmap> Image;         // an image snapshot, or
        std::unique_ptr<TMemoryStream> Selection; // a selection the view saved
        AnsiString Caption;
    };
    TPxUndoStack();
    ~TPxUndoStack();
    TPxUndoStack(const TPxUndoStack&) = delete;
    TPxUndoStack& operator=(const TPxUndoStack&) = delete;

    int32_t Count() const { return int32_t(FEntries.size()); }
    // Null out of range.
    TEntry* Recent(int32_t I);
    const TEntry* Recent(int32_t I) const;
    // The entry I counted from the oldest, null out of range.
    const TEntry* Oldest(int32_t I) const;
    // Frees the oldest entries until fewer than Limit (at least 1) remain, then appends Entry with an
    // empty caption.
    void Push(TEntry Entry, int32_t Limit);
    // When the stack is full (Limit entries, at least 1) and its oldest entry is an image snapshot of
    // Like's size and format kept in a place of Location's kind (framework bitmap or not), that entry
    // leaves the stack and its bitmap is returned, so that the next snapshot can be copied into memory
    // already in use; otherwise null and the stack is unchanged.
    std::unique_ptr<TPxBitmap> TakeRecyclable(int32_t Limit, TPxBitmap& Like, TPxLocation Location);
    // Frees entry I (from the most recent); nothing out of range.
    void RemoveRecent(int32_t I);
    // Frees every entry, oldest first.
    void Clear();
    // How many entries were ever pushed (tells whether a push happened).
    uint64_t Pushes() const { return FPushes; }

private:
    std::vector<TEntry> FEntries;
    uint64_t FPushes = 0;
};
