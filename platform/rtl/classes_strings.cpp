// String lists: TStrings and TStringList.
#include "platform/rtl/classes.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// The text up to the first NUL byte, as the framework's character-pointer routines see it.
size_t CLength(const AnsiString& S) {
    size_t n = S.find('\0');
    return n == AnsiString::npos ? S.size() : n;
}

AnsiString IndexMessage(const char* Msg, int Data) {
    AnsiString s = Msg;
    size_t at = s.find("%d");
    // Replaces only the first %d; a message without one, such as the duplicate error, is used as
    // it stands.
    if (at != AnsiString::npos) s.replace(at, 2, std::to_string(Data));
    return s;
}

constexpr const char* SListIndexError = "List index out of bounds (%d)";
constexpr const char* SListCapacityError = "List capacity out of bounds (%d)";
constexpr const char* SDuplicateString = "String list does not allow duplicates";
constexpr const char* SSortedListError = "Operation not allowed on sorted list";

} // namespace

// ---------------------------------------------------------------------------------------------------
// TStrings

void TStrings::Error(const char* Msg, int Data) {
    throw EStringListError(IndexMessage(Msg, Data));
}

void TStrings::Assign(TPersistent* Source) {
    auto* source = dynamic_cast<TStrings*>(Source);
    if (source == nullptr) {
        // A null source or one that is no string list is left to the base class.
        TPersistent::Assign(Source);
        return;
    }
    // Without this test the Clear below would empty the very list that is to be copied.
    if (source == this) return;
    Classes::WithUpdate(*this, [&] {
        Clear();
        FDelimiter = source->FDelimiter;
        FQuoteChar = source->FQuoteChar;
        FNameValueSeparator = source->FNameValueSeparator;
        AddStrings(source);
    });
}

// The basic list stores no objects: GetObject gives null and PutObject ignores its argument. A
// descendant that keeps objects overrides both.
TObject* TStrings::GetObject(int) const {
    return nullptr;
}

// Replaces an item by deleting and inserting, for descendants that offer no direct replacement.
// The object is fetched first because Delete would lose it.
void TStrings::Put(int Index, const AnsiString& S) {
    TObject* obj = GetObject(Index);
    Delete(Index);
    InsertObject(Index, S, obj);
}

void TStrings::PutObject(int, TObject*) {}

void TStrings::SetCapacity(int) {}

AnsiString TStrings::GetTextStr() const {
    int count = GetCount();
    // The items are collected first so that the exact length can be reserved while Get runs once
    // per item.
    std::vector<AnsiString> items;
    items.reserve(static_cast<size_t>(count));
    size_t size = 0;
    for (int i = 0; i < count; ++i) {
        items.push_back(Get(i));
        size += items.back().size() + 2;
    }
    AnsiString result;
    result.reserve(size);
    for (const AnsiString& s : items) {
        result += s;
        // Each item gets a line end, the last one too: the items a and an empty string give a, CR
        // LF, CR LF.
        result += "\r\n";
    }
    return result;
}

// Splits the text at CR LF, a lone CR or a lone LF, and stops at the first NUL byte. A final line
// end adds no empty item, so text from GetTextStr comes back as the same list if no item contains
// line ends or NUL bytes.
void TStrings::SetTextStr(const AnsiString& Value) {
    Classes::WithUpdate(*this, [&] {
        Clear();
        const char* p = Value.c_str();
        const char* end = p + CLength(Value);
        while (p < end) {
            const char* start = p;
            while (p < end && *p != '\n' && *p != '\r')
                ++p;
            Add(AnsiString(start, p));
            // CR is taken first and then LF, so the pair counts as one line end, while LF CR
            // counts as two.
            if (p < end && *p == '\r') ++p;
            if (p < end && *p == '\n') ++p;
        }
    });
}

int TStrings::Add(const AnsiString& S) {
    int result = GetCount();
    Insert(result, S);
    return result;
}

int TStrings::AddObject(const AnsiString& S, TObject* AObject) {
    int result = Add(S);
    // Uses the index that Add returned, since a descendant may place the string elsewhere than at
    // the end.
    PutObject(result, AObject);
    return result;
}

void TStrings::AddStrings(TStrings* Strings) {
    Classes::WithUpdate(*this, [&] {
        for (int i = 0; i < Strings->GetCount(); ++i)
            AddObject(Strings->Get(i), Strings->GetObject(i));
    });
}

void TStrings::Exchange(int Index1, int Index2) {
    Classes::WithUpdate(*this, [&] {
        TObject* tempObject = GetObject(Index1);
        // Copies of the first string and object are taken before Put overwrites them.
        AnsiString tempString = Get(Index1);
        Put(Index1, Get(Index2));
        PutObject(Index1, GetObject(Index2));
        Put(Index2, tempString);
        PutObject(Index2, tempObject);
    });
}

int TStrings::IndexOf(const AnsiString& S) const {
    // A linear search through CompareStrings, so a descendant decides whether case matters. The
    // first match wins.
    for (int i = 0; i < GetCount(); ++i)
        if (CompareStrings(Get(i), S) == 0) return i;
    return -1;
}

int TStrings::IndexOfName(const AnsiString& Name) const {
    for (int i = 0; i < GetCount(); ++i) {
        AnsiString s = Get(i);
        // The name is the part before the first separator; with = as separator, a=b=c has the name
        // a. Items without a separator never match, not even an empty name.
        size_t p = s.find(FNameValueSeparator);
        if (p != AnsiString::npos && CompareStrings(s.substr(0, p), Name) == 0) return i;
    }
    return -1;
}

int TStrings::IndexOfObject(TObject* AObject) const {
    for (int i = 0; i < GetCount(); ++i)
        if (GetObject(i) == AObject) return i;
    return -1;
}

void TStrings::InsertObject(int Index, const AnsiString& S, TObject* AObject) {
    Insert(Index, S);
    PutObject(Index, AObject);
}

void TStrings::Move(int CurIndex, int NewIndex) {
    if (CurIndex == NewIndex) return;
    Classes::WithUpdate(*this, [&] {
        AnsiString tempString = Get(CurIndex);
        TObject* tempObject = GetObject(CurIndex);
        Delete(CurIndex);
        // NewIndex applies to the list after the removal, so the item ends up exactly at that
        // index.
        InsertObject(NewIndex, tempString, tempObject);
    });
}

// Compares the strings byte for byte, unlike IndexOf, which uses CompareStrings. Objects are not
// compared.
bool TStrings::Equals(TStrings* Strings) const {
    int count = GetCount();
    if (Strings == nullptr || count != Strings->GetCount()) return false;
    for (int i = 0; i < count; ++i)
        if (Get(i) != Strings->Get(i)) return false;
    return true;
}

void TStrings::LoadFromFile(const AnsiString& FileName) {
    TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&stream);
}

void TStrings::LoadFromStream(TStream* Stream) {
    Classes::WithUpdate(*this, [&] {
        // Reading starts at the stream's current position, not at its beginning.
        int64_t size = Classes::BytesLeft(Stream);
        AnsiString s;
        if (size > 0) {
            s.resize(static_cast<size_t>(size));
            int64_t done = 0;
            while (done < size) {
                // Read takes a 32-bit count, so larger texts are fetched in pieces of at most 1
                // GiB.
                auto want = static_cast<int32_t>(std::min<int64_t>(size - done, 1 << 30));
                int32_t n = Stream->Read(s.data() + done, want);
                if (n <= 0) break;
                done += n;
            }
            // If the stream ends early or fails, only the bytes that arrived are used, and no
            // exception comes from here.
            s.resize(static_cast<size_t>(done));
        }
        SetTextStr(s);
    });
}

void TStrings::SaveToFile(const AnsiString& FileName) {
    TFileStream stream(FileName, fmCreate);
    SaveToStream(&stream);
}

void TStrings::SaveToStream(TStream* Stream) {
    AnsiString s = GetTextStr();
    Stream->WriteBuffer(s.data(), static_cast<int64_t>(s.size()));
}

void TStrings::BeginUpdate() {
    // Called while the count is still 0, because TStringList suppresses its events once the count
    // is above 0.
    if (FUpdateCount == 0) SetUpdateState(true);
    ++FUpdateCount;
}

void TStrings::EndUpdate() {
    // An EndUpdate without a matching BeginUpdate is ignored, so the count never goes negative.
    if (FUpdateCount == 0) return;
    --FUpdateCount;
    // The count is already 0 here, so TStringList can fire its change event once for the whole
    // nested block.
    if (FUpdateCount == 0) SetUpdateState(false);
}

void TStrings::SetUpdateState(bool) {}

// The list as text with the given delimiter and quote character.
static AnsiString JoinDelimited(const TStrings& List, char Delimiter, char Quote) {
    int count = List.GetCount();
    // A single empty item becomes two quote characters; an empty result would be indistinguishable
    // from an empty list.
    if (count == 1 && List.Get(0).empty()) return AnsiString(2, Quote);
    AnsiString result;
    for (int i = 0; i < count; ++i) {
        AnsiString s = List.Get(i);
        // The scan for characters that need quoting stops at a NUL byte, as the framework's does.
        size_t n = CLength(s);
        bool quote = false;
        for (size_t k = 0; k < n && !quote; ++k)
            quote = static_cast<unsigned char>(s[k]) <= ' ' || s[k] == Quote || s[k] == Delimiter;
        if (i > 0) result += Delimiter;
        // Only items that need it are quoted: with comma and double quote, the items a b and c
        // become "a b",c. Quote characters within a quoted item are doubled, which SplitDelimited
        // undoes.
        result += quote ? Sysutils::AnsiQuotedStr(s, Quote) : s;
    }
    return result;
}

// Replaces the list by the items of Value (see SetDelimitedText).
static void SplitDelimited(TStrings& List, const AnsiString& Value, char Delimiter, char Quote) {
    // Characters from 1 up to the space count as blank. They separate unquoted items just as the
    // delimiter does, so a b gives two items.
    auto blank = [](char c) { return c >= 1 && static_cast<unsigned char>(c) <= ' '; };
    Classes::WithUpdate(List, [&] {
        List.Clear();
        const char* p = Value.c_str();
        const char* end = p + CLength(Value);
        while (p < end && blank(*p))
            ++p;
        while (p < end) {
            AnsiString s;
            // Example with comma and double quote: a, "b ""c""", gives the three items a, b "c"
            // and an empty one.
            if (*p == Quote) {
                // A quoted item runs to the next single quote character; doubled ones stand for one.
                // An unclosed quote takes the rest of the text.
                ++p;
                while (p < end) {
                    if (*p == Quote) {
                        // The quote character is looked up only before end, so a quote at the very
                        // end closes the item.
                        if (p + 1 < end && p[1] == Quote) {
                            s += Quote;
                            p += 2;
                            continue;
                        }
                        ++p;
                        break;
                    }
                    s += *p++;
                }
            } else {
                const char* start = p;
                // An unquoted item stops at a blank or the delimiter. If the delimiter comes at
                // once, the item is empty, so a,,b keeps its empty middle item.
                while (p<end&& static_cast<unsigned char>(*p)> ' ' && *p != Delimiter)
                    ++p;
                s.assign(start, p);
            }
            List.Add(s);
            while (p < end && blank(*p))
                ++p;
            if (p < end && *p == Delimiter) {
                // A delimiter as the very last character stands for one more empty item, matching
                // what JoinDelimited writes for a list that ends in one.
                if (p + 1 == end) List.Add(AnsiString());
                do {
                    ++p;
                } while (p < end && blank(*p));
            }
        }
    });
}

AnsiString TStrings::GetDelimitedText() const {
    return JoinDelimited(*this, FDelimiter, FQuoteChar);
}

void TStrings::SetDelimitedText(const AnsiString& Value) {
    SplitDelimited(*this, Value, FDelimiter, FQuoteChar);
}

// Always uses the comma and the double quote, whatever FDelimiter and FQuoteChar are set to.
AnsiString TStrings::GetCommaText() const {
    return JoinDelimited(*this, ',', '"');
}

void TStrings::SetCommaText(const AnsiString& Value) {
    SplitDelimited(*this, Value, ',', '"');
}

AnsiString TStrings::GetName(int Index) const {
    AnsiString s = Get(Index);
    size_t p = s.find(FNameValueSeparator);
    return p == AnsiString::npos ? AnsiString() : s.substr(0, p);
}

// A missing name and an empty value both give an empty string; IndexOfName tells them apart.
AnsiString TStrings::GetValue(const AnsiString& Name) const {
    int i = IndexOfName(Name);
    return i >= 0 ? GetValueFromIndex(i) : AnsiString();
}

// Sets the value of the first item with this name, adding an item if there is none. An empty value
// removes the item instead.
void TStrings::SetValue(const AnsiString& Name, const AnsiString& Value) {
    int i = IndexOfName(Name);
    if (!Value.empty()) {
        // Adds an empty item as a placeholder, so that one Put serves both the new and the
        // existing case.
        if (i < 0) i = Add(AnsiString());
        Put(i, Name + FNameValueSeparator + Value);
    } else if (i >= 0) {
        Delete(i);
    }
}

AnsiString TStrings::GetValueFromIndex(int Index) const {
    if (Index < 0) return AnsiString();
    AnsiString s = Get(Index);
    size_t p = s.find(FNameValueSeparator);
    // Everything after the first separator belongs to the value: a=b=c gives b=c when = is the
    // separator.
    return p == AnsiString::npos ? AnsiString() : s.substr(p + 1);
}

void TStrings::SetValueFromIndex(int Index, const AnsiString& Value) {
    if (!Value.empty()) {
        // A negative index adds a new item; it has no name, so the stored text starts with the
        // separator.
        if (Index < 0) Index = Add(AnsiString());
        Put(Index, GetName(Index) + FNameValueSeparator + Value);
    } else if (Index >= 0) {
        Delete(Index);
    }
}

// Ignores case by default; TStringList overrides this to follow its FCaseSensitive setting.
int TStrings::CompareStrings(const AnsiString& S1, const AnsiString& S2) const {
    return Sysutils::AnsiCompareText(S1, S2);
}

// ---------------------------------------------------------------------------------------------------
// TStringList

TStringList::~TStringList() {
    // No events while the list goes.
    FOnChange = nullptr;
    FOnChanging = nullptr;
    for (int i = 0; i < FCount; ++i)
        delete FList[i].FString;
    // The array comes from realloc and so goes back with free, while each string was made with new
    // and is deleted on its own. The objects are not deleted.
    std::free(FList);
}

void TStringList::CheckIndex(int Index) const {
    if (Index < 0 || Index >= FCount) Error(SListIndexError, Index);
}

void TStringList::Changed() {
    // Silent during an update block; SetUpdateState reports the block as a whole when it ends.
    if (GetUpdateCount() == 0 && FOnChange) FOnChange(this);
}

void TStringList::Changing() {
    if (GetUpdateCount() == 0 && FOnChanging) FOnChanging(this);
}

void TStringList::SetUpdateState(bool Updating) {
    if (Updating)
        Changing();
    else
        Changed();
}

AnsiString TStringList::Get(int Index) const {
    CheckIndex(Index);
    return *FList[Index].FString;
}

TObject* TStringList::GetObject(int Index) const {
    CheckIndex(Index);
    return FList[Index].FObject;
}

void TStringList::Put(int Index, const AnsiString& S) {
    // Replacing a string in place could break the order that Find depends on, so sorted lists
    // refuse it.
    if (FSorted) Error(SSortedListError, 0);
    CheckIndex(Index);
    Changing();
    *FList[Index].FString = S;
    Changed();
}

void TStringList::PutObject(int Index, TObject* AObject) {
    CheckIndex(Index);
    Changing();
    FList[Index].FObject = AObject;
    Changed();
}

void TStringList::SetCapacity(int NewCapacity) {
    if (NewCapacity < FCount || NewCapacity > MaxListSize) Error(SListCapacityError, NewCapacity);
    if (NewCapacity == FCapacity) return;
    if (NewCapacity == 0) {
        std::free(FList);
        FList = nullptr;
    } else {
        // The entries hold only pointers, so realloc may move them as raw bytes. On failure the
        // old block stays valid, and FList is still set to it.
        void* block = std::realloc(FList, sizeof(TStringItem) * static_cast<size_t>(NewCapacity));
        if (block == nullptr) throw EOutOfMemory("Out of memory");
        FList = static_cast<TStringItem*>(block);
    }
    FCapacity = NewCapacity;
}

void TStringList::Grow() {
    int64_t wanted = std::min<int64_t>(int64_t(FCapacity) + Classes::GrowDelta(FCapacity), MaxListSize);
    // At MaxListSize no growth is possible, and this error stops InsertItem before it writes past
    // the array.
    if (wanted <= FCapacity) Error(SListCapacityError, FCapacity + 1);
    SetCapacity(static_cast<int>(wanted));
}

// Shared last step of AddObject and InsertObject. It checks neither the index nor the order, so
// callers must pass an index from 0 to FCount that suits a sorted list.
void TStringList::InsertItem(int Index, const AnsiString& S, TObject* AObject) {
    Changing();
    // Room is made before the string is allocated, so a failed growth leaves nothing behind to
    // release.
    if (FCount == FCapacity) Grow();
    auto* str = new AnsiString(S);
    if (Index < FCount)
        std::memmove(FList + Index + 1, FList + Index,
                     sizeof(TStringItem) * static_cast<size_t>(FCount - Index));
    FList[Index] = {str, AObject};
    ++FCount;
    Changed();
}

int TStringList::Add(const AnsiString& S) {
    return AddObject(S, nullptr);
}

int TStringList::AddObject(const AnsiString& S, TObject* AObject) {
    int result;
    if (!FSorted) {
        result = FCount;
    } else if (Find(S, result)) {
        switch (FDuplicates) {
        case dupIgnore:
            // The existing item's index is returned, and AObject is not stored.
            return result;
        case dupError:
            // Error throws, so control never runs on into the dupAccept case.
            Error(SDuplicateString, 0);
        case dupAccept:
            break;
        }
    }
    InsertItem(result, S, AObject);
    return result;
}

void TStringList::Clear() {
    // An already empty list fires no events and keeps its capacity.
    if (FCount == 0) return;
    Changing();
    for (int i = 0; i < FCount; ++i)
        delete FList[i].FString;
    // Must come before SetCapacity, which refuses a capacity below the count.
    FCount = 0;
    SetCapacity(0);
    Changed();
}

void TStringList::Delete(int Index) {
    CheckIndex(Index);
    Changing();
    delete FList[Index].FString;
    // With the count lowered first, FCount - Index is the number of items behind the gap: deleting
    // index 1 of 5 moves 3 items.
    --FCount;
    if (Index < FCount)
        std::memmove(FList + Index, FList + Index + 1,
                     sizeof(TStringItem) * static_cast<size_t>(FCount - Index));
    Changed();
}

void TStringList::ExchangeItems(int Index1, int Index2) {
    // Swaps the entries, string pointer and object together, without copying text, checking
    // indexes or firing events; QuickSort calls it many times.
    std::swap(FList[Index1], FList[Index2]);
}

void TStringList::Exchange(int Index1, int Index2) {
    CheckIndex(Index1);
    CheckIndex(Index2);
    Changing();
    ExchangeItems(Index1, Index2);
    Changed();
}

int TStringList::IndexOf(const AnsiString& S) const {
    // Only a sorted list can be searched through Find; otherwise the base class goes through all
    // items.
    if (!FSorted) return TStrings::IndexOf(S);
    int result;
    return Find(S, result) ? result : -1;
}

void TStringList::Insert(int Index, const AnsiString& S) {
    InsertObject(Index, S, nullptr);
}

void TStringList::InsertObject(int Index, const AnsiString& S, TObject* AObject) {
    if (FSorted) Error(SSortedListError, 0);
    // An Index equal to FCount is allowed and appends.
    if (Index < 0 || Index > FCount) Error(SListIndexError, Index);
    InsertItem(Index, S, AObject);
}

void TStringList::Move(int CurIndex, int NewIndex) {
    // Checked before anything is removed, so that a refused move loses nothing.
    if (CurIndex != NewIndex && FSorted) Error(SSortedListError, 0);
    if (CurIndex != NewIndex) {
        CheckIndex(CurIndex);
        if (NewIndex < 0 || NewIndex >= FCount) Error(SListIndexError, NewIndex);
    }
    // The base class deletes and inserts again. As NewIndex is below the old count, it is still a
    // valid insertion place after the removal.
    TStrings::Move(CurIndex, NewIndex);
}

// The comparison gives the sign of item against S, by the same CompareStrings that SortInPlace
// uses. Index is set even when nothing is found, as AddObject needs.
bool TStringList::Find(const AnsiString& S, int& Index) const {
    return Classes::FindSorted(FCount, FDuplicates, Index,
                               [&](int I) { return CompareStrings(*FList[I].FString, S); });
}

// The framework's quicksort over the items (middle pivot followed by index, Hoare partition), so that
// equal strings come out in the same order as there. The two parts are independent: recursing into
// the smaller one keeps the stack shallow without changing the result.
void TStringList::QuickSort(int L, int R, const TStringListSortCompare& SCompare) {
    int I;
    do {
        I = L;
        int J = R;
        // The pivot is an index, not a value, because the compare function takes two indexes into
        // the list.
        int P = (L + R) >> 1;
        do {
            while (I < R && SCompare(this, I, P) < 0)
                ++I;
            while (J > L && SCompare(this, J, P) > 0)
                --J;
            if (I <= J) {
                if (I != J) ExchangeItems(I, J);
                // The swap may have moved the pivot item, so P follows it; otherwise later
                // comparisons would use a different item. With P at 2, swapping 2 and 5 makes P 5.
                if (P == I)
                    P = J;
                else if (P == J)
                    P = I;
                ++I;
                --J;
            }
        } while (I <= J);
        if (J - L < R - I) {
            if (L < J) QuickSort(L, J, SCompare);
            L = I;
        } else {
            if (I < R) QuickSort(I, R, SCompare);
            R = J;
            I = L;
        }
    } while (I < R);
}

// Sorts by CompareStrings without looking at FSorted, because SetCaseSensitive needs it for lists
// that are already sorted. Lists of fewer than two items fire no events.
void TStringList::SortInPlace() {
    if (FCount < 2) return;
    Changing();
    QuickSort(0, FCount - 1, [](TStringList* List, int Index1, int Index2) {
        return List->CompareStrings(*List->FList[Index1].FString, *List->FList[Index2].FString);
    });
    Changed();
}

void TStringList::Sort() {
    // A sorted list is already kept in this order by AddObject, so there is nothing to do.
    if (!FSorted) SortInPlace();
}

void TStringList::CustomSort(const TStringListSortCompare& Compare) {
    // A foreign order would break the searches of a sorted list, so the call is silently ignored
    // there.
    if (FSorted || FCount < 2 || !Compare) return;
    Changing();
    QuickSort(0, FCount - 1, Compare);
    Changed();
}

void TStringList::SetSorted(bool Value) {
    if (FSorted == Value) return;
    // The items are put in order before the flag is set, so Find is not used on an unordered list.
    // Clearing the flag keeps the current order.
    if (Value) SortInPlace();
    FSorted = Value;
}

void TStringList::SetCaseSensitive(bool Value) {
    if (FCaseSensitive == Value) return;
    FCaseSensitive = Value;
    // The order depends on the comparison, so a sorted list must be sorted again, or Find would
    // search by a rule the items do not follow.
    if (FSorted) SortInPlace();
}

int TStringList::CompareStrings(const AnsiString& S1, const AnsiString& S2) const {
    return FCaseSensitive ? Sysutils::AnsiCompareStr(S1, S2) : Sysutils::AnsiCompareText(S1, S2);
}
