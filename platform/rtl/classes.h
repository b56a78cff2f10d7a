// Kelvor runtime: the framework's Classes unit: persistent objects and components, lists, streams,
// string lists and their exceptions.
#pragma once

#include "platform/rtl/events.h"
#include "platform/rtl/scopeguard.h"
#include "platform/rtl/sysutils.h"

#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

KELVOR_DECLARE_EXCEPTION(EStreamError, Exception);
KELVOR_DECLARE_EXCEPTION(EFCreateError, EStreamError);
KELVOR_DECLARE_EXCEPTION(EFOpenError, EStreamError);
KELVOR_DECLARE_EXCEPTION(EFilerError, EStreamError);
KELVOR_DECLARE_EXCEPTION(EReadError, EFilerError);
KELVOR_DECLARE_EXCEPTION(EWriteError, EFilerError);
KELVOR_DECLARE_EXCEPTION(EClassNotFound, EFilerError);
KELVOR_DECLARE_EXCEPTION(EMethodNotFound, EFilerError);
KELVOR_DECLARE_EXCEPTION(EInvalidImage, EFilerError);
KELVOR_DECLARE_EXCEPTION(EResNotFound, Exception);
KELVOR_DECLARE_EXCEPTION(EListError, Exception);
KELVOR_DECLARE_EXCEPTION(EBitsError, Exception);
KELVOR_DECLARE_EXCEPTION(EStringListError, Exception);
KELVOR_DECLARE_EXCEPTION(EComponentError, Exception);
KELVOR_DECLARE_EXCEPTION(EParserError, Exception);
KELVOR_DECLARE_EXCEPTION(EOutOfResources, EOutOfMemory);
KELVOR_DECLARE_EXCEPTION(EInvalidOperation, Exception);
KELVOR_DECLARE_EXCEPTION(EThread, Exception);

// ---------------------------------------------------------------------------------------------------
// Persistent objects

class TClassInfo;
struct TTypeInfo;
struct TPropInfo;
class TFiler;
class TReader;
class TWriter;
class TComponent;
class TCollection;

// Horizontal alignment of text (left, right, centred), shared by the controls and the memo.
enum TAlignment : uint8_t { taLeftJustify, taRightJustify, taCenter };
const TTypeInfo* TypeInfo(const TAlignment*);

// Declares, at the top of a class body, the class's description of its published properties (defined in
// the class's source file, see platform/rtl/typinfo.h); leaves the access at private.
#define KELVOR_PUBLISHED(Class)                                                                              \
public:                                                                                                      \
    static const TClassInfo& ClassTypeInfo();                                                                \
    const TClassInfo* ClassInfo() const override {                                                           \
        return &Class::ClassTypeInfo();                                                                      \
    }                                                                                                        \
                                                                                                             \
private:

// An object that can copy itself from another of a compatible class. Its published properties are
// described by its class's TClassInfo (platform/rtl/typinfo.h), and the data it stores beyond them
// ("Strings", "Data" …) it declares to filers in DefineProperties.
class TPersistent : public TObject {
public:
    AnsiString ClassName() const override { return "TPersistent"; }
    // Copies Source into this object; raises EConvertError ("Cannot assign a X to a Y") when neither
    // side knows how.
    virtual void Assign(TPersistent* Source);
    virtual AnsiString GetNamePath() const { return ClassName(); }

    // The description of the class's published properties (none here); classes that publish
    // properties override ClassInfo through KELVOR_PUBLISHED.
    static const TClassInfo& ClassTypeInfo();
    virtual const TClassInfo* ClassInfo() const { return &ClassTypeInfo(); }

protected:
    friend class TReader;
    friend class TWriter;
    virtual void AssignTo(TPersistent* Dest);
    virtual TPersistent* GetOwner() { return nullptr; }
    // Declares the object's stored data that is not a published property: Filer->DefineProperty or
    // DefineBinaryProperty for each, with the functions that read and write it.
    virtual void DefineProperties(TFiler*) {}
};

// ---------------------------------------------------------------------------------------------------
// Pointer list

// The largest number of items a list may hold.
constexpr int32_t MaxListSize = INT32_MAX / 16;

namespace Classes {

// The framework's growth step of a list of Capacity slots: 4 up to 8 slots, 16 up to 64, then a
// quarter of the capacity. Every growable list and pointer container grows by it.
constexpr int32_t GrowDelta(int32_t Capacity) {
    return Capacity > 64 ? Capacity / 4 : Capacity > 8 ? 16 : 4;
}

} // namespace Classes

enum TListNotification : uint8_t { lnAdded, lnExtracted, lnDeleted };

// Returns < 0, 0 or > 0 as Item1 sorts before, with or after Item2.
using TListSortCompare = std::function<int(void* Item1, void* Item2)>;

// The framework's list of untyped pointers. Indices run from 0 to GetCount() - 1; a bad index raises
// EListError "List index out of bounds (n)". The list never owns what its items point to. Capacity
// grows in the framework's steps: by 4 up to 8 items, by 16 up to 64, then by a quarter.
class TList : public TObject {
public:
    TList() = default;
    ~TList() override;
    TList(const TList&) = delete;
    TList& operator=(const TList&) = delete;
    AnsiString ClassName() const override { return "TList"; }

    int Add(void* Item);
    void Insert(int Index, void* Item);
    void Delete(int Index);
    // Deletes the first occurrence of Item; returns its former index or -1.
    int Remove(void* Item);
    // Removes the first occurrence of Item without it counting as deleted; returns Item or nullptr.
    void* Extract(void* Item);
    int IndexOf(void* Item) const;
    void Exchange(int Index1, int Index2);
    void Move(int CurIndex, int NewIndex);
    // Deletes every nil item.
    void Pack();
    // Sorts with the framework's quicksort (not stable: equal items may change their order).
    void Sort(const TListSortCompare& Compare);
    // Makes room for one more item when the list is full; returns this list.
    TList* Expand();
    virtual void Clear();

    void* Get(int Index) const;
    void Put(int Index, void* Item);
    void* Items(int Index) const { return Get(Index); }
    void* First() const { return Get(0); }
    void* Last() const { return Get(FCount - 1); }

    int GetCount() const { return FCount; }
    // A larger count appends nil items; a smaller one deletes the items past it.
    void SetCount(int NewCount);
    int GetCapacity() const { return static_cast<int>(FList.size()); }
    // Raises EListError "List capacity out of bounds (n)" below GetCount() or above MaxListSize.
    void SetCapacity(int NewCapacity);
    // The items' storage (GetCount() items, valid until the next change of the capacity).
    void** List() { return FList.data(); }

protected:
    virtual void Notify(void* Ptr, TListNotification Action);
    virtual void Grow();
    [[noreturn]] static void Error(const char* Msg, int Data);

private:
    std::vector<void*> FList; // the size of the vector is the capacity
    int FCount = 0;
};

// ---------------------------------------------------------------------------------------------------
// Streams

enum TSeekOrigin : uint8_t { soBeginning, soCurrent, soEnd };
// The origins of the older 32-bit Seek.
constexpr uint16_t soFromBeginning = 0;
constexpr uint16_t soFromCurrent = 1;
constexpr uint16_t soFromEnd = 2;

// Open mode of TFileStream that creates (or empties) the file; the share-mode flags may be or'ed in.
constexpr uint16_t fmCreate = 0xFFFF;

// A sequence of bytes with a position. Descendants implement Read, Write and the 64-bit Seek; a class
// that overrides Seek must say `using TStream::Seek;` to keep the other overloads visible.
class TStream : public TObject {
public:
    AnsiString ClassName() const override { return "TStream"; }

    // Reads up to Count bytes at the position; returns the number read (0 at the end).
    virtual int32_t Read(void* Buffer, int32_t Count) = 0;
    // Writes up to Count bytes at the position; returns the number written.
    virtual int32_t Write(const void* Buffer, int32_t Count) = 0;
    // Moves the position and returns the new one (-1 when the position cannot be set).
    virtual int64_t Seek(int64_t Offset, TSeekOrigin Origin) = 0;
    // Any other integer offset.
    template <typename T>
    requires std::is_integral_v<T> int64_t Seek(T Offset, TSeekOrigin Origin) {
        return Seek(static_cast<int64_t>(Offset), Origin);
    }
    // The older form with the origins soFromBeginning, soFromCurrent and soFromEnd.
    int32_t Seek(int32_t Offset, uint16_t Origin);

    // Read and Write of exactly Count bytes: a short transfer raises EReadError "Stream read error" or
    // EWriteError "Stream write error".
    void ReadBuffer(void* Buffer, int64_t Count);
    void WriteBuffer(const void* Buffer, int64_t Count);
    // Copies Count bytes from Source's position; Count 0 copies the whole of Source from its start.
    // Returns the number of bytes copied.
    int64_t CopyFrom(TStream* Source, int64_t Count);

    // A component in the framework's binary component format ("TPF0"): WriteComponent writes Instance
    // with its properties and children; ReadComponent reads one into Instance (or, for null, into a new
    // component of the registered class the stream names) and returns it.
    TComponent* ReadComponent(TComponent* Instance);
    void WriteComponent(TComponent* Instance);

    int64_t GetPosition() { return Seek(int64_t(0), soCurrent); }
    void SetPosition(int64_t Pos) { Seek(Pos, soBeginning); }
    virtual int64_t GetSize();
    // Sets the length of the stream; the base class cannot and does nothing.
    virtual void SetSize(int64_t NewSize);
};

// A stream on an open file handle (a file descriptor). The stream does not close the handle.
class THandleStream : public TStream {
public:
    explicit THandleStream(int AHandle) : FHandle(AHandle) {}
    AnsiString ClassName() const override { return "THandleStream"; }
    using TStream::Seek;
    int32_t Read(void* Buffer, int32_t Count) override;
    int32_t Write(const void* Buffer, int32_t Count) override;
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    // Cuts or extends the file at NewSize and leaves the position there; raises EOSError on failure.
    void SetSize(int64_t NewSize) override;
    int GetHandle() const { return FHandle; }

protected:
    int FHandle;
};

// A stream on a named file. Mode is fmCreate (create or empty the file, open for reading and writing)
// or one of fmOpenRead, fmOpenWrite, fmOpenReadWrite; the share-mode flags are accepted and have no
// effect. Failure raises EFCreateError 'Cannot create file "name". reason' or EFOpenError
// 'Cannot open file "name". reason'. File names may use "\" as separator.
class TFileStream : public THandleStream {
public:
    TFileStream(const AnsiString& FileName, uint16_t Mode);
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;
    AnsiString ClassName() const override { return "TFileStream"; }
};

// A stream over a block of memory. Reading past the size returns fewer bytes; the position may be set
// anywhere, also past the end.
class TCustomMemoryStream : public TStream {
public:
    AnsiString ClassName() const override { return "TCustomMemoryStream"; }
    using TStream::Seek;
    int32_t Read(void* Buffer, int32_t Count) override;
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    void SaveToStream(TStream* Stream);
    void SaveToFile(const AnsiString& FileName);
    void* GetMemory() const { return FMemory; }

protected:
    // Lays the stream over Size bytes at Ptr; the position is not changed.
    void SetPointer(void* Ptr, int64_t Size);

    void* FMemory = nullptr;
    int64_t FSize = 0;
    int64_t FPosition = 0;
};

// A memory stream that owns a growing block. Capacity is kept in multiples of 8 KB; writes past the
// capacity grow it by at least a quarter so that appending stays linear. Bytes that a write or
// SetSize adds beyond the old end read as zero.
class TMemoryStream : public TCustomMemoryStream {
public:
    TMemoryStream() = default;
    ~TMemoryStream() override;
    TMemoryStream(const TMemoryStream&) = delete;
    TMemoryStream& operator=(const TMemoryStream&) = delete;
    AnsiString ClassName() const override { return "TMemoryStream"; }

    int32_t Write(const void* Buffer, int32_t Count) override;
    // Empties the stream and releases its block.
    void Clear();
    // Replaces the contents with the whole of Stream (read from its start); keeps this position.
    void LoadFromStream(TStream* Stream);
    void LoadFromFile(const AnsiString& FileName);
    void SetSize(int64_t NewSize) override;
    int64_t GetCapacity() const { return FCapacity; }
    // Raises EStreamError "Out of memory while expanding memory stream" when the block cannot grow.
    virtual void SetCapacity(int64_t NewCapacity);

private:
    bool OwnsMemory() const { return FMemory == FBlock; }
    void* FBlock = nullptr; // the block this stream allocated; FMemory may point elsewhere (SetPointer)
    int64_t FCapacity = 0;
};

// A stream over a byte string. As in the framework, a write ends the string after the bytes written.
class TStringStream : public TStream {
public:
    explicit TStringStream(const AnsiString& AString = AnsiString()) : FDataString(AString) {}
    AnsiString ClassName() const override { return "TStringStream"; }
    using TStream::Seek;
    int32_t Read(void* Buffer, int32_t Count) override;
    int32_t Write(const void* Buffer, int32_t Count) override;
    // The position stays between 0 and the length of the string.
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    void SetSize(int64_t NewSize) override;
    // Reads up to Count bytes as a string.
    AnsiString ReadString(int32_t Count);
    void WriteString(const AnsiString& AString);
    const AnsiString& GetDataString() const { return FDataString; }

private:
    AnsiString FDataString;
    int64_t FPosition = 0;
};

namespace Classes {

// The bytes from the stream's position to its end; 0 when the stream cannot tell its size or its
// position, or the position lies past the end.
int64_t BytesLeft(TStream* Stream);

// A signed 32-bit integer in little-endian byte order, the order of every binary stream format here. A
// short read raises EReadError "Stream read error", a short write EWriteError "Stream write error".
int32_t ReadI32LE(TStream* Stream);
void WriteI32LE(TStream* Stream, int32_t Value);

} // namespace Classes

// ---------------------------------------------------------------------------------------------------
// String lists

class TStringList;

// The framework's abstract list of strings with an object pointer each. Descendants implement Get,
// GetCount, Clear, Delete and Insert (and Put, PutObject, GetObject to keep objects); everything else
// is built on them.
class TStrings : public TPersistent {
public:
    TStrings() = default;
    TStrings(const TStrings&) = delete;
    TStrings& operator=(const TStrings&) = delete;
    AnsiString ClassName() const override { return "TStrings"; }

    // From another TStrings: its strings, objects, Delimiter, QuoteChar and NameValueSeparator.
    void Assign(TPersistent* Source) override;

    virtual AnsiString Get(int Index) const = 0;
    virtual int GetCount() const = 0;
    virtual TObject* GetObject(int Index) const;
    virtual void Put(int Index, const AnsiString& S);
    virtual void PutObject(int Index, TObject* AObject);
    virtual int GetCapacity() const { return GetCount(); }
    virtual void SetCapacity(int NewCapacity);
    // The whole list as text, every string followed by CR LF.
    virtual AnsiString GetTextStr() const;
    // Replaces the list by the lines of Value; lines end at CR LF, LF or CR (a last line without an
    // end counts; the text ends at a NUL byte).
    virtual void SetTextStr(const AnsiString& Value);

    virtual int Add(const AnsiString& S);
    virtual int AddObject(const AnsiString& S, TObject* AObject);
    void Append(const AnsiString& S) { Add(S); }
    virtual void AddStrings(TStrings* Strings);
    virtual void Clear() = 0;
    virtual void Delete(int Index) = 0;
    virtual void Exchange(int Index1, int Index2);
    virtual int IndexOf(const AnsiString& S) const;
    int IndexOfName(const AnsiString& Name) const;
    int IndexOfObject(TObject* AObject) const;
    virtual void Insert(int Index, const AnsiString& S) = 0;
    virtual void InsertObject(int Index, const AnsiString& S, TObject* AObject);
    virtual void Move(int CurIndex, int NewIndex);
    // Same count and the same strings (compared exactly) in the same order.
    bool Equals(TStrings* Strings) const;

    virtual void LoadFromFile(const AnsiString& FileName);
    // Reads from the stream's position to its end and takes the bytes as text (SetTextStr).
    virtual void LoadFromStream(TStream* Stream);
    virtual void SaveToFile(const AnsiString& FileName);
    virtual void SaveToStream(TStream* Stream);

    // Update bracket: nested calls count; the first BeginUpdate and the last EndUpdate call
    // SetUpdateState.
    void BeginUpdate();
    void EndUpdate();

    AnsiString GetText() const { return GetTextStr(); }
    void SetText(const AnsiString& Value) { SetTextStr(Value); }
    int Count() const { return GetCount(); }

    // The strings separated by Delimiter; a string holding a character from 1 to 32, the quote
    // character or the delimiter is quoted (quote characters inside doubled); one empty string gives
    // two quote characters.
    AnsiString GetDelimitedText() const;
    // Replaces the list by the items of Value: items are separated by the delimiter and also by
    // blanks (characters 1 to 32) outside quotes; a quoted item may hold anything, doubled quote
    // characters standing for one.
    void SetDelimitedText(const AnsiString& Value);
    // DelimitedText with the delimiter ',' and the quote character '"'.
    AnsiString GetCommaText() const;
    void SetCommaText(const AnsiString& Value);

    char GetDelimiter() const { return FDelimiter; }
    void SetDelimiter(char Value) { FDelimiter = Value; }
    char GetQuoteChar() const { return FQuoteChar; }
    void SetQuoteChar(char Value) { FQuoteChar = Value; }
    char GetNameValueSeparator() const { return FNameValueSeparator; }
    void SetNameValueSeparator(char Value) { FNameValueSeparator = Value; }

    // Name=Value strings: the name is the text before the first separator (empty when there is none).
    AnsiString GetName(int Index) const;
    AnsiString GetValue(const AnsiString& Name) const;
    // Sets the value of Name (adding "Name=Value" when missing); an empty Value deletes the string.
    void SetValue(const AnsiString& Name, const AnsiString& Value);
    // The text after the first separator of string Index (empty when there is none or Index < 0).
    AnsiString GetValueFromIndex(int Index) const;
    void SetValueFromIndex(int Index, const AnsiString& Value);

    // The comparison that IndexOf, IndexOfName and sorting use: the locale comparison without regard to
    // case here (AnsiCompareText).
    virtual int CompareStrings(const AnsiString& S1, const AnsiString& S2) const;

protected:
    // The stored property "Strings": the strings as a list of string values, written when the list is
    // not empty.
    void DefineProperties(TFiler* Filer) override;
    // Called with true when the first BeginUpdate opens a bracket and with false when the last
    // EndUpdate closes it.
    virtual void SetUpdateState(bool Updating);
    int GetUpdateCount() const { return FUpdateCount; }
    [[noreturn]] static void Error(const char* Msg, int Data);

private:
    int FUpdateCount = 0;
    char FDelimiter = ',';
    char FQuoteChar = '"';
    char FNameValueSeparator = '=';
};

enum TDuplicates : uint8_t { dupIgnore, dupAccept, dupError };

namespace Classes {

// Runs Body between List.BeginUpdate() and List.EndUpdate() (string lists, and any list with that
// bracket); the bracket is closed also when Body raises.
template <typename TUpdatable, typename TBody> void WithUpdate(TUpdatable& List, TBody&& Body) {
    List.BeginUpdate();
    TScopeFinally close([&List] { List.EndUpdate(); });
    Body();
}

// The framework's binary search of a sorted list of Count items. CompareAt(I) orders item I against
// the sought one (negative when the item sorts first). True when an equal item is found; Index is then
// its position (with dupAccept the first of the equal ones), otherwise where the sought item would go.
template <typename TCompareAt>
bool FindSorted(int32_t Count, TDuplicates Duplicates, int32_t& Index, TCompareAt&& CompareAt) {
    bool found = false;
    int32_t low = 0, high = Count - 1;
    while (low <= high) {
        int32_t middle = (low + high) >> 1;
        int32_t c = CompareAt(middle);
        if (c < 0) {
            low = middle + 1;
        } else {
            high = middle - 1;
            if (c == 0) {
                found = true;
                if (Duplicates != dupAccept) low = middle;
            }
        }
    }
    Index = low;
    return found;
}

} // namespace Classes

// Returns < 0, 0 or > 0 as the string at Index1 sorts before, with or after the one at Index2.
using TStringListSortCompare = std::function<int(TStringList* List, int Index1, int Index2)>;

// The framework's string list. Unsorted it keeps the order of insertion; Sorted keeps the strings in
// CompareStrings order (AnsiCompareStr when CaseSensitive, else AnsiCompareText), finds them by binary search
// and handles equal strings by Duplicates (which matters only while sorted). OnChanging and OnChange are
// raised around every change, and once per BeginUpdate/EndUpdate bracket instead of per change inside it.
class TStringList : public TStrings {
public:
    TStringList() = default;
    ~TStringList() override;
    AnsiString ClassName() const override { return "TStringList"; }

    AnsiString Get(int Index) const override;
    int GetCount() const override { return FCount; }
    TObject* GetObject(int Index) const override;
    void Put(int Index, const AnsiString& S) override;
    void PutObject(int Index, TObject* AObject) override;
    int GetCapacity() const override { return FCapacity; }
    void SetCapacity(int NewCapacity) override;

    int Add(const AnsiString& S) override;
    int AddObject(const AnsiString& S, TObject* AObject) override;
    void Clear() override;
    void Delete(int Index) override;
    void Exchange(int Index1, int Index2) override;
    int IndexOf(const AnsiString& S) const override;
    void Insert(int Index, const AnsiString& S) override;
    void InsertObject(int Index, const AnsiString& S, TObject* AObject) override;
    void Move(int CurIndex, int NewIndex) override;

    // Binary search of a sorted list: true when found, Index the first equal string or the place
    // where S would go.
    virtual bool Find(const AnsiString& S, int& Index) const;
    // Sorts an unsorted list with CompareStrings; does nothing while Sorted (the list is in order).
    virtual void Sort();
    virtual void CustomSort(const TStringListSortCompare& Compare);

    bool GetSorted() const { return FSorted; }
    void SetSorted(bool Value);
    TDuplicates GetDuplicates() const { return FDuplicates; }
    void SetDuplicates(TDuplicates Value) { FDuplicates = Value; }
    bool GetCaseSensitive() const { return FCaseSensitive; }
    // Re-sorts a sorted list in the new order.
    void SetCaseSensitive(bool Value);

    const TNotifyEvent& GetOnChange() const { return FOnChange; }
    void SetOnChange(TNotifyEvent Value) { FOnChange = std::move(Value); }
    const TNotifyEvent& GetOnChanging() const { return FOnChanging; }
    void SetOnChanging(TNotifyEvent Value) { FOnChanging = std::move(Value); }

    int CompareStrings(const AnsiString& S1, const AnsiString& S2) const override;

protected:
    virtual void Changed();
    virtual void Changing();
    void SetUpdateState(bool Updating) override;
    void InsertItem(int Index, const AnsiString& S, TObject* AObject);

private:
    // Items are kept as plain pairs so that inserting and deleting move them with one memmove.
    struct TStringItem {
        AnsiString* FString;
        TObject* FObject;
    };
    void CheckIndex(int Index) const;
    void Grow();
    void ExchangeItems(int Index1, int Index2);
    void QuickSort(int L, int R, const TStringListSortCompare& SCompare);
    void SortInPlace();

    TStringItem* FList = nullptr;
    int FCount = 0;
    int FCapacity = 0;
    bool FSorted = false;
    bool FCaseSensitive = false;
    TDuplicates FDuplicates = dupIgnore;
    TNotifyEvent FOnChange;
    TNotifyEvent FOnChanging;
};

// ---------------------------------------------------------------------------------------------------
// Components

enum TOperation : uint8_t { opInsert, opRemove };
enum TComponentStateItem : uint8_t {
    csLoading,
    csReading,
    csWriting,
    csDestroying,
    csDesigning,
    csAncestor,
    csUpdating,
    csFixups,
    csFreeNotification,
    csInline,
    csDesignInstance
};
using TComponentState = Set<TComponentStateItem>;

using TGetChildProc = std::function<void(TComponent* Child)>;

// An owned, named object. A component frees the components it owns when it is destroyed and
// tells the components that asked for it (FreeNotification) that it is going.
//
// Loading: a component is built the way a form resource loads it inside a loading bracket
// (BeginLoading ... EndLoading, or TReader::ReadRootComponent, which uses the same bracket). While the
// bracket is open the component is csLoading and csReading, and every component created with it as
// owner (directly or further down) joins the bracket: it is csLoading and csReading too and is not
// Loaded on its own. The outermost EndLoading clears csReading everywhere and calls Loaded once on
// the component, then on each joined component in the order they were created (those destroyed
// meanwhile are skipped); Loaded clears csLoading.
class TComponent : public TPersistent {
    KELVOR_PUBLISHED(TComponent)

public:
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;
    AnsiString ClassName() const override { return "TComponent"; }

    TComponent* Owner() const { return FOwner; }
    const AnsiString& Name() const { return FName; }
    // A name is empty or an identifier (a letter or "_", then letters, digits or "_"), else
    // EComponentError "'X' is not a valid component name"; it must be unique (without regard to
    // case) among the components of the same owner, else EComponentError
    // "A component named X already exists".
    virtual void SetName(const AnsiString& NewName);
    int ComponentCount() const { return static_cast<int>(FComponents.size()); }
    TComponent* Components(int Index) const;
    int ComponentIndex() const;
    TComponent* FindComponent(const AnsiString& AName) const;
    TComponentState ComponentState() const { return FComponentState; }
    intptr_t Tag() const { return FTag; }
    void SetTag(intptr_t Value) { FTag = Value; }
    AnsiString GetNamePath() const override { return FName; }

    // Takes AComponent into this component's ownership (out of its former owner's); its name must
    // be unique here.
    void InsertComponent(TComponent* AComponent);
    void RemoveComponent(TComponent* AComponent);
    void DestroyComponents();
    // Both components are told (Notification with opRemove) when the other one is destroyed.
    void FreeNotification(TComponent* AComponent);
    void RemoveFreeNotification(TComponent* AComponent);

    // The loading bracket (see the class comment). Brackets nest; the outermost EndLoading calls
    // Loaded once.
    void BeginLoading();
    void EndLoading();
    virtual void Loaded();

    // Marks the component as being destroyed (csDestroying) for itself and every owned component.
    void Destroying();
    // Frees Group, components that go together (the items of a menu cleared at once, with theirs), the
    // last first; each is marked csDestroying before any goes, and one that goes meanwhile (freed by
    // another's destructor or by a component told of another) is not freed again. Each owner hears of
    // each of them and passes it on to its components that stay, as when each is freed alone; the group
    // hears of one of its own only when that one is watched (FreeNotification), as DestroyComponents
    // lets them go. Each owner's list is walked once for the group, where freeing them one by one told
    // every one still there of each one going: a cost that grew with the square of their number.
    static void FreeTogether(std::vector<TComponent*> Group);

    // --- Filing (the component format of TReader and TWriter) ---
    // Calls Proc for each component that is written as a child of this one when Root is written. A
    // component whose filing parent (GetParentComponent) is set is written by that parent; here the
    // root writes the components it owns that have none.
    virtual void GetChildren(const TGetChildProc& Proc, TComponent* Root);
    // Whether the component is filed under a parent component (a control with a parent control).
    virtual bool HasParent() const { return false; }
    virtual TComponent* GetParentComponent() const { return nullptr; }
    // Called by the reader for a child it made: a control takes Value as its parent control.
    virtual void SetParentComponent(TComponent*) {}
    // Reads and writes the component's properties and children (TReader::ReadData, TWriter::WriteData).
    virtual void ReadState(TReader* Reader);
    virtual void WriteState(TWriter* Writer);

protected:
    friend class TReader;
    friend class TWriter;
    // Told of components inserted into or removed from this one's ownership and of components going
    // that asked for FreeNotification. A removal is passed on to the owned components (one of them may
    // hold the one going); an insert is not: it takes nothing from them, and passing each one on made
    // filling an owner of many components cost the square of their number. Nor is the removal of an
    // owned component that no one watches (no FreeNotification) while this owner is being destroyed:
    // the others go with it, as DestroyComponents frees such a one without word.
    virtual void Notification(TComponent* AComponent, TOperation Operation);
    // Tells every component that asked (FreeNotification) that this one is going. The destructor does
    // it; a class whose clients must still see it whole when they are told calls it first in its own.
    void SendFreeNotifications();
    void SetComponentStateItem(TComponentStateItem Item, bool On);
    TPersistent* GetOwner() override { return FOwner; }

private:
    void Insert(TComponent* AComponent);
    void Remove(TComponent* AComponent);
    void ValidateRename(TComponent* AComponent, const AnsiString& CurName, const AnsiString& NewName) const;
    // The component whose loading bracket this one joined, or null.
    TComponent* LoadingRoot() const;
    void ForgetJoined(TComponent* AComponent);

    TComponent* FOwner = nullptr;
    AnsiString FName;
    std::vector<TComponent*> FComponents;
    std::vector<TComponent*> FFreeNotifies;
    TComponentState FComponentState;
    intptr_t FTag = 0;
    int FLoadingCount = 0;
    TComponent* FJoinedTo = nullptr;   // the root whose bracket this component joined
    std::vector<TComponent*> FJoined;  // components that joined this one's bracket, in order
    TComponent** FGroupSlot = nullptr; // its place in the group FreeTogether frees, cleared as it goes
};

// ---------------------------------------------------------------------------------------------------
// Collections

class TCollectionItem;
// How a collection makes its items ("class of" the items): see CollectionItemClass.
using TCollectionItemClass = TCollectionItem* (*)(TCollection* Collection);
enum TCollectionNotification : uint8_t { cnAdded, cnExtracting, cnDeleting };

// An item of a TCollection: knows its collection, its index and a unique ID within the collection.
// Creating an item with a collection adds it there; destroying it removes it.
class TCollectionItem : public TPersistent {
    KELVOR_PUBLISHED(TCollectionItem)

public:
    explicit TCollectionItem(TCollection* Collection);
    ~TCollectionItem() override;
    TCollectionItem(const TCollectionItem&) = delete;
    TCollectionItem& operator=(const TCollectionItem&) = delete;
    AnsiString ClassName() const override { return "TCollectionItem"; }

    TCollection* GetCollection() const { return FCollection; }
    // Moves the item to another collection (null: out of any).
    void SetCollection(TCollection* Value);
    int GetID() const { return FID; }
    int GetIndex() const;
    void SetIndex(int Value);
    virtual AnsiString GetDisplayName() const { return ClassName(); }
    AnsiString GetNamePath() const override;

protected:
    // Tells the collection that this item (AllItems false) or every item changed.
    void Changed(bool AllItems);
    TPersistent* GetOwner() override;

private:
    friend class TCollection;
    TCollection* FCollection = nullptr;
    int FID = 0;
};

// The framework's owned list of items of one class. Items are made by the collection's item class;
// Update is called (outside BeginUpdate/EndUpdate brackets) after each change, with the changed item
// or null for all. Assign from another collection copies its items with their Assign.
class TCollection : public TPersistent {
public:
    explicit TCollection(TCollectionItemClass ItemClass);
    ~TCollection() override;
    TCollection(const TCollection&) = delete;
    TCollection& operator=(const TCollection&) = delete;
    AnsiString ClassName() const override { return "TCollection"; }

    TCollectionItem* Add();
    TCollectionItem* Insert(int Index);
    void Delete(int Index);
    virtual void Clear();
    void Assign(TPersistent* Source) override;
    virtual void BeginUpdate();
    virtual void EndUpdate();
    TCollectionItem* FindItemID(int ID) const;
    int GetCount() const { return static_cast<int>(FItems.size()); }
    int Count() const { return GetCount(); }
    // Raises EListError "List index out of bounds (n)" for a bad index.
    TCollectionItem* GetItem(int Index) const;
    TCollectionItem* Items(int Index) const { return GetItem(Index); }
    TCollectionItemClass GetItemClass() const { return FItemClass; }
    AnsiString GetNamePath() const override;

protected:
    // The component or object that holds the collection (TOwnedCollection), or null.
    TPersistent* GetOwner() override { return nullptr; }
    virtual void Update(TCollectionItem*) {}
    virtual void Notify(TCollectionItem*, TCollectionNotification) {}
    void Changed();
    int GetUpdateCount() const { return FUpdateCount; }

private:
    friend class TCollectionItem;
    void InsertItem(TCollectionItem* Item);
    void RemoveItem(TCollectionItem* Item);
    TCollectionItemClass FItemClass;
    std::vector<TCollectionItem*> FItems;
    int FUpdateCount = 0;
    int FNextID = 0;
};

// The item class of a collection of T (T has a constructor taking the collection).
template <typename T> TCollectionItemClass CollectionItemClass() {
    return [](TCollection* C) -> TCollectionItem* { return new T(C); };
}

// A collection that knows the object holding it (for GetNamePath and the framework's Owner).
class TOwnedCollection : public TCollection {
public:
    TOwnedCollection(TPersistent* AOwner, TCollectionItemClass ItemClass)
        : TCollection(ItemClass), FOwner(AOwner) {}
    AnsiString ClassName() const override { return "TOwnedCollection"; }

protected:
    TPersistent* GetOwner() override { return FOwner; }

private:
    TPersistent* FOwner;
};

// ---------------------------------------------------------------------------------------------------
// Filing: the framework's binary component format
//
// A component is written as its class name, its name, its stored properties (name, value) up to an
// end marker, then its children the same way up to an end marker; a root starts with the signature
// "TPF0". Property names are short strings (a length byte and the bytes, a path "Font.Name" for a
// property of a sub-object); each value starts with a TValueType byte: integers take the smallest of
// vaInt8/vaInt16/vaInt32 (vaInt64 beyond), strings vaString (up to 255 bytes, one length byte) or
// vaLString (32-bit length), wide strings vaWString (32-bit count of UTF-16 units), floats vaExtended (the
// 80-bit number), Booleans vaFalse/vaTrue, enumerations vaIdent (their name), sets vaSet (names up to
// an empty name), binary data vaBinary (32-bit size), lists vaList up to vaNull, collections
// vaCollection (each item a list of properties) up to vaNull, and component references vaIdent (the
// name) or vaNil. All multi-byte numbers are little-endian.
//
// The reader takes its bytes as untrusted: every count is checked against the bytes that remain,
// nesting is limited (MaxFilerDepth) and any malformed input raises EReadError (EClassNotFound for an
// unknown class); a component the reader made is freed again when reading it fails.

enum TValueType : uint8_t {
    vaNull,
    vaList,
    vaInt8,
    vaInt16,
    vaInt32,
    vaExtended,
    vaString,
    vaIdent,
    vaFalse,
    vaTrue,
    vaBinary,
    vaSet,
    vaLString,
    vaNil,
    vaCollection,
    vaSingle,
    vaCurrency,
    vaDate,
    vaWString,
    vaInt64,
    vaUTF8String
};
enum TFilerFlag : uint8_t { ffInherited, ffChildPos, ffInline };
using TFilerFlags = Set<TFilerFlag>;

using TReaderProc = std::function<void(TReader* Reader)>;
using TWriterProc = std::function<void(TWriter* Writer)>;
using TStreamProc = std::function<void(TStream* Stream)>;

// The deepest nesting of components, collections, lists and sub-objects a reader accepts.
constexpr int MaxFilerDepth = 64;
// The most bytes a reader takes from its stream.
constexpr int64_t MaxFilerBytes = int64_t(1) << 30;

class TFiler : public TObject {
public:
    explicit TFiler(TStream* Stream) : FStream(Stream) {}
    AnsiString ClassName() const override { return "TFiler"; }
    // Called from DefineProperties: declares the stored property Name, read with ReadData and written
    // with WriteData (written only when HasData).
    virtual void DefineProperty(const AnsiString& Name, const TReaderProc& ReadData,
                                const TWriterProc& WriteData, bool HasData) = 0;
    // The same for a block of bytes handed over as a stream (a vaBinary value).
    virtual void DefineBinaryProperty(const AnsiString& Name, const TStreamProc& ReadData,
                                      const TStreamProc& WriteData, bool HasData) = 0;
    TComponent* GetRoot() const { return FRoot; }
    void SetRoot(TComponent* Value) { FRoot = Value; }
    TComponent* GetLookupRoot() const { return FLookupRoot; }
    // The object the one being written inherits from (null here: everything is written).
    TPersistent* GetAncestor() const { return FAncestor; }
    void SetAncestor(TPersistent* Value) { FAncestor = Value; }
    bool GetIgnoreChildren() const { return FIgnoreChildren; }
    void SetIgnoreChildren(bool Value) { FIgnoreChildren = Value; }

protected:
    TStream* FStream;
    TComponent* FRoot = nullptr;
    TComponent* FLookupRoot = nullptr;
    TPersistent* FAncestor = nullptr;
    bool FIgnoreChildren = false;
};

class TByteReader;

class TReader : public TFiler {
public:
    // Takes the bytes from the stream's position to its end (at most MaxFilerBytes); the destructor
    // leaves the stream's position after the bytes actually read.
    explicit TReader(TStream* Stream);
    ~TReader() override;
    TReader(const TReader&) = delete;
    TReader& operator=(const TReader&) = delete;
    AnsiString ClassName() const override { return "TReader"; }

    void DefineProperty(const AnsiString& Name, const TReaderProc& ReadData, const TWriterProc& WriteData,
                        bool HasData) override;
    void DefineBinaryProperty(const AnsiString& Name, const TStreamProc& ReadData,
                              const TStreamProc& WriteData, bool HasData) override;

    // Values. Each raises EReadError "Invalid property value" when the next value is of another type.
    TValueType NextValue();
    TValueType ReadValue();
    bool EndOfList();
    void ReadListBegin();
    void ReadListEnd();
    void ReadSignature();
    void ReadPrefix(TFilerFlags& Flags, int32_t& AChildPos);
    // A short string (length byte and bytes): names of classes, components and properties.
    AnsiString ReadStr();
    // vaString, vaLString, vaWString (converted to ANSI) or vaUTF8String.
    AnsiString ReadString();
    WideString ReadWideString();
    AnsiString ReadIdent();
    int32_t ReadInteger();
    int64_t ReadInt64();
    long double ReadFloat();
    float ReadSingle();
    double ReadDate();
    bool ReadBoolean();
    char ReadChar();
    char16_t ReadWideChar();
    // Skips one value of any type.
    void SkipValue();
    void Read(void* Buffer, int64_t Count);
    int64_t GetPosition() const;

    // A collection value (vaCollection and the items): when the stream holds items the collection is
    // cleared first, then each item is added and its properties read.
    void ReadCollection(TCollection* Collection);
    // One property (name and value) into Instance; DefineProperties answers names that are not
    // published properties; any other name raises EReadError "Property X does not exist".
    void ReadProperty(TPersistent* AInstance);
    // A component with its properties and children. Null: a new component of the registered class
    // the stream names, owned by GetOwner() and filed under GetParent().
    TComponent* ReadComponent(TComponent* Component);
    // The signature and a root component inside a loading bracket; Root null makes one of the
    // registered class the stream names. References to components by name are resolved at the end.
    TComponent* ReadRootComponent(TComponent* Root);
    // The properties and children of Instance (the default ReadState).
    void ReadData(TComponent* Instance);

    TComponent* GetOwner() const { return FOwner; }
    void SetOwner(TComponent* Value) { FOwner = Value; }
    TComponent* GetParent() const { return FParent; }
    void SetParent(TComponent* Value) { FParent = Value; }

private:
    struct TFixup {
        TPersistent* Instance;
        AnsiString PropName;
        AnsiString Name;
    };
    void CheckValue(TValueType Value);
    [[noreturn]] void PropValueError();
    void ReadPropValue(TPersistent* Instance, const TPropInfo* PropInfo);
    int64_t ReadSetValue(const TTypeInfo* SetType);
    void ReadDataInner(TComponent* Instance);
    void ResolveFixup(const TFixup& Fixup);
    void DoFixups();
    void EnterNesting();

    std::vector<uint8_t> FBuffer;
    std::unique_ptr<TByteReader> FInput;
    int64_t FStartPos = 0;
    AnsiString FPropName;
    bool FPropHandled = false;
    TComponent* FOwner = nullptr;
    TComponent* FParent = nullptr;
    int FDepth = 0;
    std::vector<TFixup> FFixups;
    friend struct TReaderNesting;
};

class TWriter : public TFiler {
public:
    explicit TWriter(TStream* Stream) : TFiler(Stream) {}
    AnsiString ClassName() const override { return "TWriter"; }

    void DefineProperty(const AnsiString& Name, const TReaderProc& ReadData, const TWriterProc& WriteData,
                        bool HasData) override;
    void DefineBinaryProperty(const AnsiString& Name, const TStreamProc& ReadData,
                              const TStreamProc& WriteData, bool HasData) override;

    void WriteSignature();
    void WriteListBegin();
    void WriteListEnd();
    void WriteStr(const AnsiString& Value);
    void WriteString(const AnsiString& Value);
    void WriteWideString(const WideString& Value);
    void WriteIdent(const AnsiString& Ident);
    void WriteInteger(int64_t Value);
    void WriteFloat(long double Value);
    void WriteSingle(float Value);
    void WriteDate(double Value);
    void WriteBoolean(bool Value);
    void WriteChar(char Value);
    void WriteWideChar(char16_t Value);
    void Write(const void* Buffer, int64_t Count);
    int64_t GetPosition() const { return FStream->GetPosition(); }

    void WriteCollection(TCollection* Value);
    // The stored published properties of Instance, then what its DefineProperties declares.
    void WriteProperties(TPersistent* Instance);
    void WriteComponent(TComponent* Component);
    // The signature and Root with everything below it.
    void WriteRootComponent(TComponent* Root);
    void WriteDescendent(TComponent* Root, TComponent* AAncestor);
    // The properties and children of Instance (the default WriteState).
    void WriteData(TComponent* Instance);

protected:
    void WriteValue(TValueType Value);

private:
    void WritePropName(const AnsiString& Name);
    void WriteProperty(TPersistent* Instance, const TPropInfo* PropInfo);
    void WriteBinary(const TStreamProc& WriteData);
    AnsiString FPropPath;
};

// ---------------------------------------------------------------------------------------------------
// The class registry ("class of" by name)

namespace Classes {

// Makes a class known by its name (letter case ignored) for form loading and persistence. Registering
// another description under a taken name raises EFilerError "Class X already registered"; the same one
// again is ignored.
void RegisterClass(const TClassInfo& AClass);
void RegisterClasses(std::initializer_list<const TClassInfo*> AClasses);
// Registers the class under a second name.
void RegisterClassAlias(const TClassInfo& AClass, const AnsiString& Alias);
void UnRegisterClass(const TClassInfo& AClass);
// The registered class of that name, or null.
const TClassInfo* GetClass(const AnsiString& ClassName);
// As GetClass, raising EClassNotFound "Class X not found" when there is none.
const TClassInfo* FindClass(const AnsiString& ClassName);

} // namespace Classes
