// The abstract wide string list and the array-backed TClWideStringList.
#include "controls/foundation/clunicodestrings.h"

#include "controls/foundation/clstrutils.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/safefile.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

using namespace Clunicodestrings;
using Clstrutils::CompareWideStr;
using Clstrutils::WideCompareText;

namespace {

using Classes::WithUpdate;

// The filer's value types used by the form property "Strings", as bytes.
constexpr uint8_t kNull = vaNull, kString = vaString, kLString = vaLString, kList = vaList,
                  kWString = vaWString;

} // namespace

// ---------------------------------------------------------------------------------------------------
// TClWideStrings

void TClWideStrings::Error(const AnsiString& Msg, int32_t Data) {
    // Data fills the placeholder in Msg. Callers such as CheckIndex count on this call not
    // returning: they have no return of their own after it.
    throw EStringListError(Sysutils::Format(Msg, Data));
}

// Swaps the two bytes of each unit in place up to the terminating zero: 0x4100 becomes 0x0041. A
// second call restores the text.
void TClWideStrings::StrSwapByteOrder(WideChar* Text) {
    if (!Text) return;
    for (; *Text; ++Text)
        *Text = static_cast<WideChar>((*Text >> 8) | (*Text << 8));
}

// The base class keeps no objects: reading gives null and PutObject drops its argument.
// Descendants that store objects override both.
TObject* TClWideStrings::GetObject(int32_t) const {
    return nullptr;
}
void TClWideStrings::PutObject(int32_t, TObject*) {}
void TClWideStrings::SetCapacity(int32_t) {}
void TClWideStrings::SetUpdateState(bool) {}

void TClWideStrings::BeginUpdate() {
    // The notification goes out before the count rises, because TClWideStringList::Changing is
    // silent unless the count is zero. Nested calls only count.
    if (FUpdateCount == 0) SetUpdateState(true);
    ++FUpdateCount;
}

void TClWideStrings::EndUpdate() {
    // A surplus call is ignored, so the count cannot go below zero. Otherwise the count drops
    // first, so that Changed finds it at zero and fires once for the whole batch.
    if (FUpdateCount <= 0) return;
    if (--FUpdateCount == 0) SetUpdateState(false);
}

int32_t TClWideStrings::Add(const WideString& S) {
    int32_t index = GetCount();
    Insert(index, S);
    return index;
}

int32_t TClWideStrings::AddObject(const WideString& S, TObject* AObject) {
    int32_t index = Add(S);
    // The index is the one Add reports. In a sorted list with dupIgnore that can be a string
    // already present, whose object is then replaced.
    PutObject(index, AObject);
    return index;
}

void TClWideStrings::AddStrings(TClWideStrings* Strings) {
    WithUpdate(*this, [&] {
        for (int32_t i = 0; i < Strings->GetCount(); ++i)
            AddObject(Strings->Get(i), Strings->GetObject(i));
    });
}

void TClWideStrings::Put(int32_t Index, const WideString& S) {
    // The object must be read before Delete removes the entry that holds it; InsertObject then
    // puts it back beside the new text.
    TObject* obj = GetObject(Index);
    Delete(Index);
    InsertObject(Index, S, obj);
}

void TClWideStrings::InsertObject(int32_t Index, const WideString& S, TObject* AObject) {
    Insert(Index, S);
    PutObject(Index, AObject);
}

void TClWideStrings::Exchange(int32_t Index1, int32_t Index2) {
    WithUpdate(*this, [&] {
        // The first entry is copied before it is overwritten. Put carries the old object along, so
        // the objects are exchanged in separate steps.
        WideString s = Get(Index1);
        TObject* o = GetObject(Index1);
        Put(Index1, Get(Index2));
        PutObject(Index1, GetObject(Index2));
        Put(Index2, s);
        PutObject(Index2, o);
    });
}

void TClWideStrings::Move(int32_t CurIndex, int32_t NewIndex) {
    if (CurIndex == NewIndex) return;
    WithUpdate(*this, [&] {
        WideString s = Get(CurIndex);
        TObject* o = GetObject(CurIndex);
        // NewIndex applies to the list after the removal, and is where the string ends up: moving
        // 0 to 2 in A, B, C leaves B, C, then gives B, C, A.
        Delete(CurIndex);
        InsertObject(NewIndex, s, o);
    });
}

int32_t TClWideStrings::IndexOf(const WideString& S) const {
    for (int32_t i = 0; i < GetCount(); ++i)
        if (CompareWideStr(Get(i), S) == 0) return i;
    return -1;
}

int32_t TClWideStrings::IndexOfObject(TObject* AObject) const {
    for (int32_t i = 0; i < GetCount(); ++i)
        if (GetObject(i) == AObject) return i;
    return -1;
}

// The counts are compared first, so the loop stays within both lists. Null is unequal to any list,
// and objects take no part.
bool TClWideStrings::Equals(TClWideStrings* Strings) const {
    if (!Strings || Strings->GetCount() != GetCount()) return false;
    for (int32_t i = 0; i < GetCount(); ++i)
        if (Get(i) != Strings->Get(i)) return false;
    return true;
}

// The last string gets a line end too, so a list with one empty string gives CR LF while an empty
// list gives empty text.
WideString TClWideStrings::GetTextStr() const {
    WideString out;
    for (int32_t i = 0; i < GetCount(); ++i) {
        out += Get(i);
        out += u"\r\n";
    }
    return out;
}

// CR LF, a lone CR and a lone LF each end one line: "a", CR LF, LF, "b" gives "a", an empty string
// and "b". A string that itself holds a break therefore comes back from GetTextStr as several.
void TClWideStrings::SetTextStr(const WideString& Value) {
    WithUpdate(*this, [&] {
        Clear();
        size_t start = 0, i = 0;
        while (i < Value.size()) {
            WideChar c = Value[i];
            if (c == u'\r' || c == u'\n') {
                Add(Value.substr(start, i - start));
                i += (c == u'\r' && i + 1 < Value.size() && Value[i + 1] == u'\n') ? 2 : 1;
                start = i;
            } else {
                ++i;
            }
        }
        // Only text after the last break is added here, so a closing line end does not produce an
        // extra empty string.
        if (start < Value.size()) Add(Value.substr(start));
    });
}

WideChar* TClWideStrings::GetText() const {
    return Clstrutils::WideStringDup(GetTextStr());
}

void TClWideStrings::SetText(const WideChar* Text) {
    SetTextStr(Clstrutils::WideStrPas(Text));
}

WideString TClWideStrings::GetCommaText() const {
    int32_t n = GetCount();
    // A single empty string would otherwise give empty text, the same as an empty list.
    if (n == 1 && Get(0).empty()) return u"\"\"";
    WideString out;
    for (int32_t i = 0; i < n; ++i) {
        WideString s = Get(i);
        bool quote = false;
        for (WideChar c : s) {
            if (c == 0) break;
            if (c <= 32 || c == u'"' || c == u',') {
                quote = true;
                break;
            }
        }
        out += quote ? Clstrutils::WideQuotedStr(s, u'"') : s;
        if (i + 1 < n) out += u',';
    }
    return out;
}

// Blanks separate items just as commas do, so "a b,c" gives three strings; an item with blanks has
// to be quoted. Parsing stops at the first zero character.
void TClWideStrings::SetCommaText(const WideString& Value) {
    WithUpdate(*this, [&] {
        Clear();
        const WideChar* p = Value.c_str();
        auto skipBlanks = [&] {
            while (*p >= 1 && *p <= 32)
                ++p;
        };
        skipBlanks();
        while (*p != 0) {
            WideString item;
            if (*p == u'"') {
                // The loop has no other step past a quoted item, so this call has to move p beyond
                // it.
                item = Clstrutils::WideExtractQuotedStr(p, u'"');
            } else {
                const WideChar* start = p;
                // At a comma this stops at once and the item is empty, so "a,,b" gives "a", an
                // empty string and "b".
                while (*p > 32 && *p != u',')
                    ++p;
                item.assign(start, static_cast<size_t>(p - start));
            }
            Add(item);
            skipBlanks();
            if (*p == u',') {
                ++p;
                skipBlanks();
            }
        }
    });
}

WideString TClWideStrings::GetName(int32_t Index) const {
    WideString s = Get(Index);
    size_t eq = s.find(u'=');
    return eq == WideString::npos ? WideString() : s.substr(0, eq);
}

// Returns the first match. A string without an equals sign has no name and is passed over, even
// when its whole text equals Name.
int32_t TClWideStrings::IndexOfName(const WideString& Name) const {
    for (int32_t i = 0; i < GetCount(); ++i) {
        WideString s = Get(i);
        size_t eq = s.find(u'=');
        if (eq != WideString::npos && CompareWideStr(s.substr(0, eq), Name) == 0) return i;
    }
    return -1;
}

WideString TClWideStrings::GetValue(const WideString& Name) const {
    int32_t i = IndexOfName(Name);
    if (i < 0) return WideString();
    WideString s = Get(i);
    // The split is at the first equals sign, so "a=b=c" has the value "b=c". IndexOfName has
    // already made sure that there is one.
    return s.substr(s.find(u'=') + 1);
}

// An empty value deletes the line, so GetValue gives an empty string afterwards. For a new name an
// empty line is added first and then filled by Put, as an existing one would be.
void TClWideStrings::SetValue(const WideString& Name, const WideString& Value) {
    int32_t i = IndexOfName(Name);
    if (!Value.empty()) {
        if (i < 0) i = Add(WideString());
        Put(i, Name + u"=" + Value);
    } else if (i >= 0) {
        Delete(i);
    }
}

void TClWideStrings::LoadFromStream(TStream* Stream) {
    WithUpdate(*this, [&] {
        int64_t n = Classes::BytesLeft(Stream);
        // The first two bytes decide the encoding: FF FE or FE FF means UTF-16, anything else, or
        // fewer than two bytes, means ANSI. FUnicode remembers the choice for SaveToStream.
        uint8_t bom[2] = {0, 0};
        int32_t got = n > 0 ? Stream->Read(bom, static_cast<int32_t>(std::min<int64_t>(n, 2))) : 0;
        bool le = got == 2 && bom[0] == 0xFF && bom[1] == 0xFE;
        bool be = got == 2 && bom[0] == 0xFE && bom[1] == 0xFF;
        if (le || be) {
            FUnicode = true;
            // An odd last byte belongs to no unit; it is read and dropped.
            std::string bytes(static_cast<size_t>(n - 2), '\0');
            if (!bytes.empty()) Stream->ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
            WideString text = Codepages::Utf16LEToWide(bytes);
            // The bytes were decoded as little-endian whatever the mark said. In big-endian data
            // 00 41 came out as 0x4100, and the swap makes it 0x0041.
            if (be)
                for (auto& c : text)
                    c = static_cast<WideChar>((c >> 8) | (c << 8));
            SetTextStr(text);
        } else {
            FUnicode = false;
            // Without a mark the bytes already taken are text, so the stream goes back by as many
            // as were read.
            if (got > 0) Stream->Seek(int64_t(-got), soCurrent);
            std::string bytes(static_cast<size_t>(n), '\0');
            if (!bytes.empty()) Stream->ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
            SetTextStr(Codepages::AnsiToWide(bytes));
        }
    });
}

void TClWideStrings::SaveToStream(TStream* Stream) {
    WideString text = GetTextStr();
    // Unicode text is written little-endian, also when it was loaded as big-endian. The mark is
    // written even for an empty list, whereas the ANSI branch then writes nothing.
    if (FUnicode) {
        std::string bytes = "\xFF\xFE" + Codepages::WideToUtf16LE(text);
        Stream->WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    } else {
        AnsiString bytes = Codepages::WideToAnsi(text);
        if (!bytes.empty()) Stream->WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    }
}

void TClWideStrings::LoadFromFile(const AnsiString& FileName) {
    TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&stream);
}

void TClWideStrings::SaveToFile(const AnsiString& FileName) {
    TSafeFileWriter file(FileName);
    SaveToStream(file.Stream());
    // Commit comes last, so an exception while saving skips it.
    file.Commit();
}

// Reads a list marker, then entries of type byte, count and characters, up to a null marker.
// WriteData produces wide entries only; the two ANSI forms are accepted as well. A wrong first
// marker leaves the list as it was, but a later error comes after Clear.
void TClWideStrings::ReadData(TStream* Stream) {
    uint8_t marker;
    Stream->ReadBuffer(&marker, 1);
    if (marker != kList) throw EReadError(SReadListError);
    WithUpdate(*this, [&] {
        Clear();
        for (;;) {
            uint8_t type;
            Stream->ReadBuffer(&type, 1);
            if (type == kNull) break;
            std::string bytes;
            WideString s;
            switch (type & 0x7F) {
            case kWString: {
                int32_t units = Classes::ReadI32LE(Stream);
                // The count comes from the stream: it must fit in what is left of it.
                if (units < 0 || int64_t(units) * 2 > Classes::BytesLeft(Stream))
                    throw EReadError(SReadListError);
                // The count is in units of two bytes: 3 units take 6 bytes. The check above widens
                // to 64 bits before doubling, so a large count cannot overflow.
                bytes.resize(static_cast<size_t>(units) * 2);
                if (units > 0) Stream->ReadBuffer(bytes.data(), int64_t(units) * 2);
                s = Codepages::Utf16LEToWide(bytes);
                break;
            }
            case kLString:
            case kString: {
                int64_t count;
                if ((type & 0x7F) == kLString) {
                    count = Classes::ReadI32LE(Stream);
                } else {
                    uint8_t c;
                    Stream->ReadBuffer(&c, 1);
                    count = c;
                }
                // The count is checked before the buffer is sized, so a damaged one raises an
                // error instead of causing a huge allocation.
                if (count < 0 || count > Classes::BytesLeft(Stream)) throw EReadError(SReadListError);
                bytes.resize(static_cast<size_t>(count));
                if (count > 0) Stream->ReadBuffer(bytes.data(), count);
                s = Codepages::AnsiToWide(bytes);
                break;
            }
            default:
                throw EReadError(SReadListError);
            }
            Add(s);
        }
    });
}

// The string "Hi" becomes the wide string marker, the count 2 and four bytes, between the list and
// null markers. Objects are not written.
void TClWideStrings::WriteData(TStream* Stream) const {
    Stream->WriteBuffer(&kList, 1);
    for (int32_t i = 0; i < GetCount(); ++i) {
        WideString s = Get(i);
        Stream->WriteBuffer(&kWString, 1);
        Classes::WriteI32LE(Stream, static_cast<int32_t>(s.size()));
        std::string bytes = Codepages::WideToUtf16LE(s);
        if (!bytes.empty()) Stream->WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    }
    Stream->WriteBuffer(&kNull, 1);
}

void TClWideStrings::Assign(TPersistent* Source) {
    if (auto* wide = dynamic_cast<TClWideStrings*>(Source)) {
        // Assigning a list to itself must stop here, since Clear would empty the source before it
        // is copied.
        if (wide == this) return;
        WithUpdate(*this, [&] {
            Clear();
            AddStrings(wide);
        });
        return;
    }
    if (auto* ansi = dynamic_cast<TStrings*>(Source)) {
        WithUpdate(*this, [&] {
            Clear();
            // The strings travel as one text, and one with a line break inside becomes several.
            // The counts can then differ, so the object loop is bounded by both, and objects are
            // paired by index.
            SetTextStr(Codepages::AnsiToWide(ansi->GetTextStr()));
            for (int32_t i = 0; i < ansi->GetCount() && i < GetCount(); ++i)
                PutObject(i, ansi->GetObject(i));
        });
        return;
    }
    TPersistent::Assign(Source);
}

void TClWideStrings::AssignTo(TPersistent* Dest) {
    if (auto* wide = dynamic_cast<TClWideStrings*>(Dest)) {
        wide->Assign(this);
        return;
    }
    if (auto* ansi = dynamic_cast<TStrings*>(Dest)) {
        WithUpdate(*ansi, [&] {
            ansi->SetTextStr(Codepages::WideToAnsi(GetTextStr()));
            for (int32_t i = 0; i < GetCount() && i < ansi->GetCount(); ++i)
                ansi->PutObject(i, GetObject(i));
        });
        return;
    }
    TPersistent::AssignTo(Dest);
}

// ---------------------------------------------------------------------------------------------------
// TClWideStringList

TClWideStringList::~TClWideStringList() {
    // No notification while the list goes away.
    FOnChange = nullptr;
    FOnChanging = nullptr;
}

// An empty string is held as a null pointer, as HeldString makes it. The shared static string
// allows a reference to be returned in that case too.
const WideString& TClWideStringList::TWideStringItem::Text() const {
    static const WideString empty;
    return FString ? *FString : empty;
}

namespace {
std::unique_ptr<WideString> HeldString(const WideString& S) {
    return S.empty() ? nullptr : std::make_unique<WideString>(S);
}
} // namespace

void TClWideStringList::CheckIndex(int32_t Index) const {
    if (Index < 0 || Index >= FCount) Error(Clunicodestrings::SListIndexError, Index);
}

// Silent inside BeginUpdate and EndUpdate; those reach this method and Changing through
// SetUpdateState, while the count is zero.
void TClWideStringList::Changed() {
    if (GetUpdateCount() == 0 && FOnChange) FOnChange(this);
}

void TClWideStringList::Changing() {
    if (GetUpdateCount() == 0 && FOnChanging) FOnChanging(this);
}

void TClWideStringList::SetUpdateState(bool Updating) {
    if (Updating)
        Changing();
    else
        Changed();
}

WideString TClWideStringList::Get(int32_t Index) const {
    CheckIndex(Index);
    return FList[static_cast<size_t>(Index)].Text();
}

TObject* TClWideStringList::GetObject(int32_t Index) const {
    CheckIndex(Index);
    return FList[static_cast<size_t>(Index)].FObject;
}

void TClWideStringList::Put(int32_t Index, const WideString& S) {
    // New text could break the order that Find depends on, so a sorted list refuses it. PutObject
    // has no such test, as objects do not affect the order.
    if (FSorted) Error(SSortedListError, 0);
    CheckIndex(Index);
    Changing();
    FList[static_cast<size_t>(Index)].FString = HeldString(S);
    Changed();
}

void TClWideStringList::PutObject(int32_t Index, TObject* AObject) {
    CheckIndex(Index);
    Changing();
    FList[static_cast<size_t>(Index)].FObject = AObject;
    Changed();
}

void TClWideStringList::SetCapacity(int32_t NewCapacity) {
    // A capacity below the count would drop strings: it is refused.
    if (NewCapacity < FCount || NewCapacity > ClMaxListSize) Error(SListCapacityError, NewCapacity);
    // This only records the figure; the storage in FList is not touched here.
    FCapacity = NewCapacity;
}

void TClWideStringList::Grow() {
    SetCapacity(FCapacity + Classes::GrowDelta(FCapacity));
}

// Callers have already checked the index and the sort rules. Grow comes before the insertion, so a
// refused capacity leaves the strings as they were.
void TClWideStringList::InsertItem(int32_t Index, const WideString& S) {
    Changing();
    if (FCount == FCapacity) Grow();
    FList.Insert(static_cast<size_t>(Index), TWideStringItem{HeldString(S), nullptr});
    ++FCount;
    Changed();
}

int32_t TClWideStringList::Add(const WideString& S) {
    int32_t index = FCount;
    // In a sorted list Find sets index even when it fails, to the place where S belongs. On a
    // duplicate, dupIgnore returns the existing entry, dupError raises, and otherwise S is
    // inserted at the index found.
    if (FSorted && Find(S, index)) {
        if (FDuplicates == dupIgnore) return index;
        if (FDuplicates == dupError) Error(SDuplicateString, 0);
    }
    InsertItem(index, S);
    return index;
}

void TClWideStringList::Insert(int32_t Index, const WideString& S) {
    if (FSorted) Error(SSortedListError, 0);
    // An index equal to the count is allowed and appends.
    if (Index < 0 || Index > FCount) Error(Clunicodestrings::SListIndexError, Index);
    InsertItem(Index, S);
}

void TClWideStringList::Move(int32_t CurIndex, int32_t NewIndex) {
    if (CurIndex == NewIndex) return;
    // The base moves by deleting and inserting again: a refused insert would lose the string.
    if (FSorted) Error(SSortedListError, 0);
    // Both indexes are checked before the base deletes anything, for the same reason: a bad
    // NewIndex would otherwise show up only at the insert.
    CheckIndex(CurIndex);
    CheckIndex(NewIndex);
    TClWideStrings::Move(CurIndex, NewIndex);
}

void TClWideStringList::Delete(int32_t Index) {
    CheckIndex(Index);
    Changing();
    FList.Erase(static_cast<size_t>(Index));
    --FCount;
    Changed();
}

void TClWideStringList::Clear() {
    // An empty list sends no events and keeps its capacity; otherwise the capacity falls to zero
    // with the count.
    if (FCount == 0) return;
    Changing();
    FList.Clear();
    FCapacity = 0;
    FCount = 0;
    Changed();
}

// Text and object move together. There is no index check or event here, so that QuickSort can call
// it repeatedly between one Changing and one Changed.
void TClWideStringList::ExchangeItems(int32_t Index1, int32_t Index2) {
    std::swap(FList[static_cast<size_t>(Index1)], FList[static_cast<size_t>(Index2)]);
}

void TClWideStringList::Exchange(int32_t Index1, int32_t Index2) {
    CheckIndex(Index1);
    CheckIndex(Index2);
    Changing();
    ExchangeItems(Index1, Index2);
    Changed();
}

bool TClWideStringList::Find(const WideString& S, int32_t& Index) const {
    return Classes::FindSorted(FCount, FDuplicates, Index, [&](int32_t I) {
        return WideCompareText(FList[static_cast<size_t>(I)].Text(), S);
    });
}

int32_t TClWideStringList::IndexOf(const WideString& S) const {
    // An unsorted list is scanned with CompareWideStr; a sorted one is searched through Find,
    // which compares with WideCompareText.
    if (!FSorted) return TClWideStrings::IndexOf(S);
    int32_t index;
    return Find(S, index) ? index : -1;
}

// Sorts L to R in place by exchanging entries, so equal strings may change their relative order.
// Compare receives indexes, valid only for that call, and must give consistent answers, since the
// scans rely on it to stop.
void TClWideStringList::QuickSort(int32_t L, int32_t R, const TClWideStringListSortCompare& Compare) {
    int32_t I;
    do {
        I = L;
        int32_t J = R;
        int32_t P = (L + R) / 2;
        do {
            while (Compare(this, I, P) < 0)
                ++I;
            while (Compare(this, J, P) > 0)
                --J;
            if (I <= J) {
                ExchangeItems(I, J);
                // P is the position of the pivot, not its text, so it must follow the entry when
                // it is exchanged. With c, a, b the pivot is a at 1; exchanging 0 and 1 gives a,
                // c, b, and P becomes 0.
                if (P == I)
                    P = J;
                else if (P == J)
                    P = I;
                ++I;
                --J;
            }
        } while (I <= J);
        // The left part is sorted by recursion, the right part by another turn of the outer loop
        // with L moved up to I.
        if (L < J) QuickSort(L, J, Compare);
        L = I;
    } while (I < R);
}

void TClWideStringList::CustomSort(const TClWideStringListSortCompare& Compare) {
    // A sorted list is left alone, because another order would mislead Find. With fewer than two
    // strings there is nothing to do and no event is sent.
    if (FSorted || FCount < 2) return;
    Changing();
    QuickSort(0, FCount - 1, Compare);
    Changed();
}

// Uses the same comparison as Find, which a search in the sorted list requires. Reading FList
// directly avoids the string copies that Get would make.
void TClWideStringList::Sort() {
    CustomSort([](TClWideStringList* List, int32_t A, int32_t B) {
        return WideCompareText(List->FList[static_cast<size_t>(A)].Text(),
                               List->FList[static_cast<size_t>(B)].Text());
    });
}

void TClWideStringList::SetSorted(bool Value) {
    if (Value == FSorted) return;
    // Sorting must come before the flag is set, since CustomSort returns at once when FSorted is
    // true. Switching the flag off keeps the present order.
    if (Value) Sort();
    FSorted = Value;
}
