// TClWideStringArray: a wide string list over the library's sparse pointer array, with its binary form.
#include "controls/foundation/clunicodestrings.h"

#include "controls/foundation/clstrutils.h"
#include "controls/foundation/cltools.h"

#include <cstring>
#include <memory>

using namespace Clunicodestrings;
using Clstrutils::WideStrComp;

// One entry: a NUL-terminated copy of the text (null for the empty text) and the associated value.
struct TClWideStringArray::TEntry {
    // The owned buffer that each reader of the entry goes through TextOf to reach, because null
    // here means the empty text.
    WideChar* Text = nullptr;
    // Not owned: the destructor frees the text alone, so whoever supplied the object stays
    // responsible for it.
    TObject* Value = nullptr;
    ~TEntry() { delete[] Text; }
};

namespace {

// The terminator is copied with the text, so "ab" takes three units. Readers get only a pointer
// and rely on that final NUL to find the end.
WideChar* CopyText(const WideString& S) {
    if (S.empty()) return nullptr;
    auto* text = new WideChar[S.size() + 1];
    std::memcpy(text, S.c_str(), (S.size() + 1) * sizeof(WideChar));
    return text;
}

} // namespace

TClWideStringArray::TClWideStringArray() {
    // Entries are freed in this handler, so Delete and Clear only tell FArray to drop the slot.
    // The lambda keeps this, which holds because lists cannot be copied.
    FArray.SetOnDelete([this](TObject* Sender, void* Item) { OnItemDelete(Sender, Item); });
}

TClWideStringArray::~TClWideStringArray() {
    // The handlers are dropped first so that no event can reach user code from an object that is
    // going away. Clear then runs in the body, while the object that OnItemDelete is called on is
    // still whole.
    FOnChange = nullptr;
    FOnChanging = nullptr;
    FArray.Clear();
}

// The unique_ptr holds the entry while the text is allocated, so an exception there leaks nothing.
// The caller owns the raw pointer returned.
TClWideStringArray::TEntry* TClWideStringArray::MakeEntry(const WideString& S, TObject* Value) {
    auto entry = std::make_unique<TEntry>();
    entry->Text = CopyText(S);
    entry->Value = Value;
    return entry.release();
}

// A null slot and an entry with empty text read alike. The pointer is good only until the entry is
// freed or its text replaced.
const WideChar* TClWideStringArray::TextOf(const TEntry* E) {
    return E && E->Text ? E->Text : u"";
}

void TClWideStringArray::OnItemDelete(TObject*, void* Item) {
    // The cast back is needed for the destructor, and with it the text buffer's release, to run.
    delete static_cast<TEntry*>(Item);
}

// Guards the edits that name a position, since those could break the order that Find relies on.
// Add does not call it because it picks the position itself.
void TClWideStringArray::CheckNotSorted() const {
    if (FSorted) Error(SSortedListError, 0);
}

void TClWideStringArray::Changed() {
    if (GetUpdateCount() == 0 && FOnChange) FOnChange(this);
}

void TClWideStringArray::Changing() {
    if (GetUpdateCount() == 0 && FOnChanging) FOnChanging(this);
}

void TClWideStringArray::TriggerChangingEvent() {
    if (FOnChanging) FOnChanging(this);
}

void TClWideStringArray::TriggerChangeEvent() {
    if (FOnChange) FOnChange(this);
}

// Both calls are silent unless the update count is zero, so the events go out only if this runs
// before the count rises and after it has dropped back.
void TClWideStringArray::SetUpdateState(bool Updating) {
    if (Updating)
        Changing();
    else
        Changed();
}

WideString TClWideStringArray::Get(int32_t Index) const {
    if (Index < 0) Error(Clunicodestrings::SListIndexError, Index);
    // The result is built from a NUL-terminated pointer, so a text stored with a NUL inside reads
    // back only up to it.
    return TextOf(static_cast<TEntry*>(FArray.Get(Index)));
}

TObject* TClWideStringArray::GetObject(int32_t Index) const {
    if (Index < 0) Error(Clunicodestrings::SListIndexError, Index);
    auto* e = static_cast<TEntry*>(FArray.Get(Index));
    return e ? e->Value : nullptr;
}

void TClWideStringArray::PutStringEntry(int32_t Index, const WideString& S, TObject* Value) {
    CheckNotSorted();
    if (Index < 0) Error(Clunicodestrings::SListIndexError, Index);
    Changing();
    auto* e = static_cast<TEntry*>(FArray.Get(Index));
    if (e == nullptr) {
        // Past the end, or a null slot: a new entry (the array extends itself up to Index).
        std::unique_ptr<TEntry> fresh(MakeEntry(S, Value));
        // Ownership passes to the array only once Put has returned; if it throws, fresh still
        // frees the entry.
        FArray.Put(Index, fresh.get());
        fresh.release();
    } else {
        // The new copy is made before the old text is freed, so a failed allocation leaves the
        // entry as it was.
        WideChar* text = CopyText(S);
        delete[] e->Text;
        e->Text = text;
        e->Value = Value;
    }
    Changed();
}

void TClWideStringArray::Put(int32_t Index, const WideString& S) {
    CheckNotSorted();
    if (Index < 0) Error(Clunicodestrings::SListIndexError, Index);
    auto* e = static_cast<TEntry*>(FArray.Get(Index));
    // Replacing the text keeps the value already associated with the index; a new entry starts
    // with null.
    PutStringEntry(Index, S, e ? e->Value : nullptr);
}

// Allowed on a sorted array, as values play no part in the order. Unlike Put, it does not extend
// the array.
void TClWideStringArray::PutObject(int32_t Index, TObject* AObject) {
    if (Index < 0 || Index >= GetCount()) Error(Clunicodestrings::SListIndexError, Index);
    Changing();
    auto* e = static_cast<TEntry*>(FArray.Get(Index));
    if (e == nullptr) {
        std::unique_ptr<TEntry> fresh(MakeEntry(WideString(), AObject));
        FArray.Put(Index, fresh.get());
        fresh.release();
    } else {
        e->Value = AObject;
    }
    Changed();
}

// An index equal to the count appends. There is no check for a sorted array here, because Add
// inserts into one through this method.
void TClWideStringArray::InsertItem(int32_t Index, const WideString& S) {
    // The array's own index rule, checked before anything is announced.
    if (Index < 0 || Index > GetCount()) TClArray::Error(Cllist::SListIndexError, Index);
    Changing();
    std::unique_ptr<TEntry> fresh(MakeEntry(S, nullptr));
    FArray.Insert(Index, fresh.get());
    fresh.release();
    Changed();
}

// Raises no events itself; LoadFromBinaryStream puts one pair around its whole run of calls.
int32_t TClWideStringArray::AddStringEntry(const WideString& S, TObject* Value) {
    std::unique_ptr<TEntry> fresh(MakeEntry(S, Value));
    int32_t index = FArray.Add(fresh.get());
    fresh.release();
    return index;
}

int32_t TClWideStringArray::Add(const WideString& S) {
    int32_t index = GetCount();
    // Find replaces index with the match or the insertion point: with "a" and "c" sorted, adding
    // "b" gives 1. Duplicates matters only when sorted, and dupAccept falls through to insert
    // beside the equal string.
    if (FSorted && Find(S, index)) {
        if (FDuplicates == dupIgnore) return index;
        if (FDuplicates == dupError) Error(SDuplicateString, 0);
    }
    InsertItem(index, S);
    return index;
}

void TClWideStringArray::Insert(int32_t Index, const WideString& S) {
    CheckNotSorted();
    if (Index < 0) Error(Clunicodestrings::SListIndexError, Index);
    InsertItem(Index, S);
}

void TClWideStringArray::Delete(int32_t Index) {
    if (Index < 0 || Index >= GetCount()) TClArray::Error(Cllist::SListIndexError, Index);
    Changing();
    FArray.Delete(Index);
    Changed();
}

void TClWideStringArray::Clear() {
    if (GetCount() == 0) return;
    Changing();
    FArray.Clear();
    Changed();
}

void TClWideStringArray::Exchange(int32_t Index1, int32_t Index2) {
    if (Index1 < 0) Error(Clunicodestrings::SListIndexError, Index1);
    if (Index2 < 0) Error(Clunicodestrings::SListIndexError, Index2);
    Changing();
    FArray.Exchange(Index1, Index2);
    Changed();
}

void TClWideStringArray::Move(int32_t CurIndex, int32_t NewIndex) {
    if (CurIndex == NewIndex) return;
    // The base moves by deleting and inserting again: a refused insert would lose the entry.
    CheckNotSorted();
    if (CurIndex < 0 || CurIndex >= GetCount()) Error(Clunicodestrings::SListIndexError, CurIndex);
    if (NewIndex < 0 || NewIndex >= GetCount()) Error(Clunicodestrings::SListIndexError, NewIndex);
    TClWideStrings::Move(CurIndex, NewIndex);
}

int32_t TClWideStringArray::IndexOf(const WideString& S) const {
    if (!FSorted) return TClWideStrings::IndexOf(S);
    // May stay unset here, as it is read only when Find returns true.
    int32_t index;
    return Find(S, index) ? index : -1;
}

bool TClWideStringArray::Find(const WideString& S, int32_t& Index) const {
    return Classes::FindSorted(GetCount(), FDuplicates, Index, [&](int32_t I) {
        return WideStrComp(TextOf(static_cast<TEntry*>(FArray.Get(I))), S.c_str());
    });
}

// Swaps the slot pointers in FArray's own storage, recursing into the left part and looping on the
// right. For "c", "a", "b" the pivot "a" gives "a", "c", "b", then the pass over slots 1 and 2
// swaps the last two. Needs L <= R, which Sort ensures.
void TClWideStringArray::QuickSort(int32_t L, int32_t R) {
    void** slots = FArray.GetList();
    int32_t I;
    do {
        I = L;
        int32_t J = R;
        // The pivot entry's text stays where it is while the slots are swapped around it.
        const WideChar* pivot = TextOf(static_cast<TEntry*>(slots[(L + R) / 2]));
        do {
            // The strict comparison stops at texts equal to the pivot, which keeps both scans
            // inside the range.
            while (WideStrComp(TextOf(static_cast<TEntry*>(slots[I])), pivot) < 0)
                ++I;
            while (WideStrComp(TextOf(static_cast<TEntry*>(slots[J])), pivot) > 0)
                --J;
            if (I <= J) {
                std::swap(slots[I], slots[J]);
                ++I;
                --J;
            }
        } while (I <= J);
        if (L < J) QuickSort(L, J);
        L = I;
    } while (I < R);
}

void TClWideStringArray::Sort() {
    if (FSorted || GetCount() < 2) return;
    Changing();
    QuickSort(0, GetCount() - 1);
    Changed();
}

void TClWideStringArray::SetSorted(bool Value) {
    if (Value == FSorted) return;
    // Sorting comes before the flag is set, since Sort returns at once when FSorted is already
    // true.
    if (Value) Sort();
    FSorted = Value;
}

void TClWideStringArray::SaveToBinaryStream(TStream* Stream) {
    uint8_t flag = FStoreAssociatedData ? 1 : 0;
    Stream->WriteBuffer(&flag, 1);
    Classes::WriteI32LE(Stream, GetCount());
    for (int32_t i = 0; i < GetCount(); ++i) {
        if (!Cltools::WriteWideStringToStream(Stream, Get(i))) throw EWriteError("Stream write error");
        // The value's low 32 bits: meaningful only to the process that saved them.
        if (FStoreAssociatedData)
            Classes::WriteI32LE(Stream, static_cast<int32_t>(reinterpret_cast<uintptr_t>(GetObject(i))));
    }
}

void TClWideStringArray::LoadFromBinaryStream(TStream* Stream) {
    Changing();
    uint8_t flag;
    Stream->ReadBuffer(&flag, 1);
    int32_t count = Classes::ReadI32LE(Stream);
    // Each entry takes at least its 4-byte count (and 4 bytes of value): a count the stream cannot
    // hold is damage, refused before anything is added.
    int64_t size = Stream->GetSize(), pos = Stream->GetPosition();
    // Computed in 64 bits so a huge count cannot wrap. Three entries with values need at least 24
    // bytes, so 20 remaining is refused. A stream reporting a negative size or position skips this
    // test.
    int64_t minimum = int64_t(count) * (flag != 0 ? 8 : 4);
    if (count < 0 || (size >= 0 && pos >= 0 && minimum > size - pos)) throw EReadError("Stream read error");
    bool wasSorted = FSorted;
    SetSorted(false);
    for (int32_t i = 0; i < count; ++i) {
        WideString s;
        if (!Cltools::ReadWideStringFromStream(Stream, s)) throw EReadError("Stream read error");
        TObject* value = nullptr;
        // The flag read from the stream decides, not StoreAssociatedData. The 32 bits are widened
        // with their sign, so a small negative number kept as a value comes back unchanged.
        if (flag != 0) value = reinterpret_cast<TObject*>(static_cast<intptr_t>(Classes::ReadI32LE(Stream)));
        AddStringEntry(s, value);
    }
    FSorted = wasSorted;
    Changed();
}
