// Lists of UTF-16 strings: the abstract TClWideStrings with the operations of the framework's string
// list, the array-backed TClWideStringList (optionally sorted, with change notifications), and
// TClWideStringArray, which keeps its entries in a TClArray and has a compact binary form of its own.
// Comparisons are ordinal on the UTF-16 code units: "a" and "A" differ and "B" sorts before "a".
#pragma once

#include "controls/foundation/clarray.h"
#include "platform/rtl/blockvector.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/events.h"

#include <functional>
#include <memory>
#include <vector>

class TClWideStrings : public TPersistent {
public:
    TClWideStrings() = default;
    TClWideStrings(const TClWideStrings&) = delete;
    TClWideStrings& operator=(const TClWideStrings&) = delete;
    AnsiString ClassName() const override { return "TClWideStrings"; }

    // From another wide list: its strings and objects. From the framework's ANSI string list: its text
    // converted to UTF-16 and its objects.
    void Assign(TPersistent* Source) override;

    virtual WideString Get(int32_t Index) const = 0;
    virtual int32_t GetCapacity() const { return GetCount(); }
    virtual int32_t GetCount() const = 0;
    virtual TObject* GetObject(int32_t Index) const;
    // Every string followed by CR LF.
    virtual WideString GetTextStr() const;
    virtual void Put(int32_t Index, const WideString& S);
    virtual void PutObject(int32_t Index, TObject* AObject);
    virtual void SetCapacity(int32_t NewCapacity);
    // Replaces the list by the lines of Value (lines end at CR, LF or CR LF).
    virtual void SetTextStr(const WideString& Value);
    virtual int32_t Add(const WideString& S);
    virtual int32_t AddObject(const WideString& S, TObject* AObject);
    virtual void AddStrings(TClWideStrings* Strings);
    virtual void Clear() = 0;
    virtual void Delete(int32_t Index) = 0;
    virtual void Exchange(int32_t Index1, int32_t Index2);
    // The text of GetTextStr in a new NUL-terminated block (std::malloc; the caller frees it).
    virtual WideChar* GetText() const;
    virtual int32_t IndexOf(const WideString& S) const;
    virtual void Insert(int32_t Index, const WideString& S) = 0;
    virtual void LoadFromFile(const AnsiString& FileName);
    // Reads from the position to the end: UTF-16 after a byte-order mark (FF FE or FE FF), else ANSI
    // text in the system code page.
    virtual void LoadFromStream(TStream* Stream);
    virtual void Move(int32_t CurIndex, int32_t NewIndex);
    virtual void SaveToFile(const AnsiString& FileName);
    // FF FE and UTF-16 little-endian when GetUnicode, else the text in the system code page.
    virtual void SaveToStream(TStream* Stream);
    virtual void SetText(const WideChar* Text);

    void BeginUpdate();
    void EndUpdate();
    bool Equals(TClWideStrings* Strings) const;
    int32_t IndexOfObject(TObject* AObject) const;
    void InsertObject(int32_t Index, const WideString& S, TObject* AObject);
    void Append(const WideString& S) { Add(S); }
    WideString GetCommaText() const;
    void SetCommaText(const WideString& Value);
    WideString GetName(int32_t Index) const;
    int32_t IndexOfName(const WideString& Name) const;
    WideString GetValue(const WideString& Name) const;
    void SetValue(const WideString& Name, const WideString& Value);
    int32_t Count() const { return GetCount(); }
    bool GetUnicode() const { return FUnicode; }
    void SetUnicode(bool Value) { FUnicode = Value; }

    // The form property "Strings": the filer's list marker (14), each string as value type 18 with
    // a 32-bit unit count and the units, and the end marker (0). ReadData also takes ANSI strings
    // (value types 12 and 6) and raises EReadError for anything else or a count the stream cannot hold.
    void ReadData(TStream* Stream);
    void WriteData(TStream* Stream) const;

    // Raises EStringListError with Msg formatted with Data.
    [[noreturn]] static void Error(const AnsiString& Msg, int32_t Data);
    // Swaps the two bytes of every unit of a NUL-terminated text in place.
    static void StrSwapByteOrder(WideChar* Text);

protected:
    void AssignTo(TPersistent* Dest) override;
    virtual void SetUpdateState(bool Updating);
    int32_t GetUpdateCount() const { return FUpdateCount; }

private:
    int32_t FUpdateCount = 0;
    bool FUnicode = false;
};

class TClWideStringList;
using TClWideStringListSortCompare =
    std::function<int32_t(TClWideStringList* List, int32_t Index1, int32_t Index2)>;

class TClWideStringList : public TClWideStrings {
public:
    TClWideStringList() = default;
    ~TClWideStringList() override;
    AnsiString ClassName() const override { return "TClWideStringList"; }

    WideString Get(int32_t Index) const override;
    int32_t GetCapacity() const override { return FCapacity; }
    int32_t GetCount() const override { return FCount; }
    TObject* GetObject(int32_t Index) const override;
    void Put(int32_t Index, const WideString& S) override;
    void PutObject(int32_t Index, TObject* AObject) override;
    // Raises EStringListError for a capacity below the count.
    void SetCapacity(int32_t NewCapacity) override;
    int32_t Add(const WideString& S) override;
    void Clear() override;
    void Delete(int32_t Index) override;
    void Exchange(int32_t Index1, int32_t Index2) override;
    int32_t IndexOf(const WideString& S) const override;
    void Insert(int32_t Index, const WideString& S) override;
    // Refused on a sorted list and for indexes outside the list before anything moves.
    void Move(int32_t CurIndex, int32_t NewIndex) override;

    virtual void CustomSort(const TClWideStringListSortCompare& Compare);
    // Binary search of sorted contents: true when S is there, Index its position (the first equal
    // string with dupAccept) or where it would go.
    virtual bool Find(const WideString& S, int32_t& Index) const;
    virtual void Sort();

    TDuplicates GetDuplicates() const { return FDuplicates; }
    void SetDuplicates(TDuplicates Value) { FDuplicates = Value; }
    bool GetSorted() const { return FSorted; }
    void SetSorted(bool Value);
    const TNotifyEvent& GetOnChange() const { return FOnChange; }
    void SetOnChange(TNotifyEvent Value) { FOnChange = std::move(Value); }
    const TNotifyEvent& GetOnChanging() const { return FOnChanging; }
    void SetOnChanging(TNotifyEvent Value) { FOnChanging = std::move(Value); }

protected:
    virtual void Changed();
    virtual void Changing();
    void SetUpdateState(bool Updating) override;
    void Grow();
    void InsertItem(int32_t Index, const WideString& S);
    // Every swap of two items (Exchange, sorting) goes through here, so a subclass can keep data of its
    // own with the items.
    virtual void ExchangeItems(int32_t Index1, int32_t Index2);
    void QuickSort(int32_t L, int32_t R, const TClWideStringListSortCompare& Compare);

private:
    // The string is held by pointer (null for the empty string) so that inserting and deleting move
    // only pointers.
    struct TWideStringItem {
        std::unique_ptr<WideString> FString;
        TObject* FObject = nullptr;
        const WideString& Text() const;
    };
    void CheckIndex(int32_t Index) const;

    TDuplicates FDuplicates = dupIgnore;
    TNotifyEvent FOnChange;
    TNotifyEvent FOnChanging;
    bool FSorted = false;
    int32_t FCount = 0;
    // The room announced: it grows in steps with the count, while the blocks take memory as needed.
    int32_t FCapacity = 0;
    // In blocks, so that inserting into a long sorted list moves one block, not half the list.
    TBlockVector<TWideStringItem> FList;
};

class TClWideStringArray : public TClWideStrings {
public:
    TClWideStringArray();
    ~TClWideStringArray() override;
    AnsiString ClassName() const override { return "TClWideStringArray"; }

    // An index at or past the count reads as the empty string and a null value.
    WideString Get(int32_t Index) const override;
    int32_t GetCount() const override { return FArray.GetCount(); }
    TObject* GetObject(int32_t Index) const override;
    // Past the count the array is extended with empty entries up to Index.
    void Put(int32_t Index, const WideString& S) override;
    void PutObject(int32_t Index, TObject* AObject) override;
    int32_t Add(const WideString& S) override;
    void Clear() override;
    void Delete(int32_t Index) override;
    void Exchange(int32_t Index1, int32_t Index2) override;
    int32_t IndexOf(const WideString& S) const override;
    void Insert(int32_t Index, const WideString& S) override;
    // Refused on a sorted array and for indexes outside the array before anything moves.
    void Move(int32_t CurIndex, int32_t NewIndex) override;

    virtual void PutStringEntry(int32_t Index, const WideString& S, TObject* Value);
    // Appends at the end whatever Sorted and Duplicates say.
    virtual int32_t AddStringEntry(const WideString& S, TObject* Value);
    virtual bool Find(const WideString& S, int32_t& Index) const;
    virtual void Sort();
    // The binary form: a flag byte (values stored), a 32-bit count, then each entry as a wide stream
    // string followed, when the flag is set, by the low 32 bits of its value.
    virtual void SaveToBinaryStream(TStream* Stream);
    // Appends the entries of the binary form; raises EReadError when the form is damaged (a count the
    // stream cannot hold, an entry that cannot be read), keeping the entries read before.
    virtual void LoadFromBinaryStream(TStream* Stream);

    bool GetStoreAssociatedData() const { return FStoreAssociatedData; }
    void SetStoreAssociatedData(bool Value) { FStoreAssociatedData = Value; }
    TDuplicates GetDuplicates() const { return FDuplicates; }
    void SetDuplicates(TDuplicates Value) { FDuplicates = Value; }
    bool GetSorted() const { return FSorted; }
    void SetSorted(bool Value);
    const TNotifyEvent& GetOnChange() const { return FOnChange; }
    void SetOnChange(TNotifyEvent Value) { FOnChange = std::move(Value); }
    const TNotifyEvent& GetOnChanging() const { return FOnChanging; }
    void SetOnChanging(TNotifyEvent Value) { FOnChanging = std::move(Value); }

protected:
    virtual void QuickSort(int32_t L, int32_t R);
    virtual void Changed();
    virtual void Changing();
    // Raise the events whatever the update count.
    virtual void TriggerChangingEvent();
    virtual void TriggerChangeEvent();
    virtual void InsertItem(int32_t Index, const WideString& S);
    void SetUpdateState(bool Updating) override;

private:
    struct TEntry;
    static TEntry* MakeEntry(const WideString& S, TObject* Value);
    static const WideChar* TextOf(const TEntry* E);
    void OnItemDelete(TObject* Sender, void* Item);
    void CheckNotSorted() const;

    bool FStoreAssociatedData = false;
    TDuplicates FDuplicates = dupIgnore;
    bool FSorted = false;
    TNotifyEvent FOnChanging;
    TNotifyEvent FOnChange;
    TClArray FArray;
};

namespace Clunicodestrings {
inline constexpr const char* SListIndexError = "List index out of bounds (%d)";
inline constexpr const char* SSortedListError = "Operation not allowed on sorted string list";
inline constexpr const char* SDuplicateString = "String list does not allow duplicates";
inline constexpr const char* SListCapacityError = "List capacity out of bounds (%d)";
inline constexpr const char* SReadListError = "Error while reading wide strings list";
} // namespace Clunicodestrings
