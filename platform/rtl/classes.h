// Kelvor runtime: the framework's Classes unit: persistent objects and components, lists, streams,
// string lists and their exceptions.
#pragma once

#include "platform/rtl/events.h"
#include "platform/rtl/sysutils.h"

#include <functional>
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

// An object that can copy itself from another of a compatible class.
class TPersistent : public TObject {
public:
    AnsiString ClassName() const override { return "TPersistent"; }
    // Copies Source into this object; raises EConvertError ("Cannot assign a X to a Y") when neither
    // side knows how.
    virtual void Assign(TPersistent* Source);
    virtual AnsiString GetNamePath() const { return ClassName(); }

protected:
    virtual void AssignTo(TPersistent* Dest);
    virtual TPersistent* GetOwner() { return nullptr; }
};

// ---------------------------------------------------------------------------------------------------
// Pointer list

// The largest number of items a list may hold.
constexpr int32_t MaxListSize = INT32_MAX / 16;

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

// An owned, named object. A component frees the components it owns when it is destroyed and
// tells the components that asked for it (FreeNotification) that it is going.
class TComponent : public TPersistent {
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

    // Takes AComponent into this component's ownership (out of its former owner's); its name must
    // be unique here.
    void InsertComponent(TComponent* AComponent);
    void RemoveComponent(TComponent* AComponent);
    void DestroyComponents();
    // Both components are told (Notification with opRemove) when the other one is destroyed.
    void FreeNotification(TComponent* AComponent);
    void RemoveFreeNotification(TComponent* AComponent);

    // Loading bracket: components built in code the way a form resource loads them call
    // BeginLoading, set their properties, then EndLoading. Brackets nest; the outermost EndLoading
    // calls Loaded once.
    void BeginLoading();
    void EndLoading();
    virtual void Loaded();

    // Marks the component as being destroyed (csDestroying) for itself and every owned component.
    void Destroying();

protected:
    // Told of components inserted into or removed from this one's ownership (and passed on to the
    // owned components) and of components going that asked for FreeNotification.
    virtual void Notification(TComponent* AComponent, TOperation Operation);
    void SetComponentStateItem(TComponentStateItem Item, bool On);
    TPersistent* GetOwner() override { return FOwner; }

private:
    void Insert(TComponent* AComponent);
    void Remove(TComponent* AComponent);
    void ValidateRename(TComponent* AComponent, const AnsiString& CurName, const AnsiString& NewName) const;

    TComponent* FOwner = nullptr;
    AnsiString FName;
    std::vector<TComponent*> FComponents;
    std::vector<TComponent*> FFreeNotifies;
    TComponentState FComponentState;
    intptr_t FTag = 0;
    int FLoadingCount = 0;
};
