// The control library's settings store: an in-memory tree of named keys holding named, typed values,
// kept in a text or binary file (or stream), or, in registry mode, directly in the registry below a
// base key.
//
// Every value is addressed by a key path and a value name. A key path is absolute when it begins with
// the delimiter ("\" by default), else relative to the current key; an empty path is the current key.
// An empty value name is the key's own value. Every operation that takes a key path opens it for the
// call and reopens the previous current key afterwards. Every read takes a default and returns whether
// a value of a usable type was found.
//
//     TClIniFile Ini(nullptr);
//     Ini.SetPath("settings.ini");
//     Ini.WriteInteger("\\Window", "Width", 300);
//     int32_t Width = 0;
//     Ini.ReadInteger("\\Window", "Width", 640, Width);
//     Ini.Save();
//
// Names compare upper-cased and trimmed. Keys and values of one key share one namespace: an entry can
// be a key and hold a value at once. Every value reads back from a file as it was written, under the
// name it was written with: a typed value that a text file gave keeps that text, a string the text
// format cannot hold as it stands (a line break, a NUL) is written escaped, and so is a name that a text
// line would not give back (one that reads as a list's line, a header or a comment, or holds the
// divider; see clini_files.cpp), as is a list of no lines. A text file's line without a name loads as a
// value named after the line ("#4") and is written back as such a line; a value a program names "#..."
// is written with its name like any other. Where the divider and the comment mark a program sets leave a
// value or a key's header no line that reads back as written, a save refuses it (EWriteError) before it
// writes anything; the warning line is written only where the comment mark makes it a comment (so not
// without one). Names holding a line break or a NUL are refused (the write returns false). Files are written
// whole or not at all, through the runtime's TSafeFileWriter; a read-only file is not replaced, and the
// temporary files of saves that were killed are removed at the next load or save. Loading checks every count
// and length against the bytes that remain; a damaged binary file, and a damaged text file (a line holding a
// NUL byte, the lines after it up to the next header skipped, or a name written twice in a section, which the
// store never writes: the first value stays and the line alone is lost), load what they can and then raise
// EReadError naming the file; a text line the store cannot take (under a section it refuses) is passed over;
// a file whose settings a save could not write, or would write in more than four times the file's size and
// 4 MiB (headers naming deep keys whose parents have no header), loads up to the first key or value beyond
// that and raises EReadError, so that what loads can be saved; a load whose keys and values would take more
// memory than Clini::MaxSettingsMemory (256 MiB, counted by Clini::SettingsMemory) stops there alike, and a
// save refuses such settings before it writes anything (EWriteError), so that whatever a save writes loads
// back whole; and a file that loaded only in part is kept as "<file>.corrupt" before a save writes over it.
// Switching between the nested and the flat text variant keeps every value, or raises EClIniError and changes
// nothing. In registry mode a string value and a value's name cannot hold a NUL character: writing one raises
// EClIniError and writes nothing.
//
// Window thread only: the current key is shared state of the object.
#pragma once

#include "platform/gui/wintypes.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/events.h"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class TRegistry;

KELVOR_DECLARE_EXCEPTION(EClIniError, Exception);

// The type of a value; the numbers are also the type byte of the binary file format.
enum TClValueType : uint8_t {
    evtUnknown,
    evtBoolean,
    evtInt,
    evtString,
    evtMultiString,
    evtBinary,
    evtDouble
};
const TTypeInfo* TypeInfo(const TClValueType*);

// Root keys of the registry that registry mode can work below.
enum TRegRootType : uint8_t {
    rrtUnknown,
    rrtHKEY_CLASSES_ROOT,
    rrtHKEY_CURRENT_USER,
    rrtHKEY_LOCAL_MACHINE,
    rrtHKEY_USERS,
    rrtHKEY_CURRENT_CONFIG
};
const TTypeInfo* TypeInfo(const TRegRootType*);

// The secret key of the hash by which the index of a key's children places their names (see
// Clini::NameHash).
struct TClNameHashKey {
    uint64_t K0 = 0;
    uint64_t K1 = 0;
};

// One node of the store's tree: a key, a value, or both.
class TClIniEntry : public TObject {
public:
    TClIniEntry() = default;
    ~TClIniEntry() override;
    TClIniEntry(const TClIniEntry&) = delete;
    TClIniEntry& operator=(const TClIniEntry&) = delete;
    AnsiString ClassName() const override { return "TClIniEntry"; }

    int32_t GetSubCount() const { return FChildren ? static_cast<int32_t>(FChildren->List.size()) : 0; }
    TClIniEntry* GetSub(int32_t Index) const { return FChildren->List[static_cast<size_t>(Index)].get(); }
    // The first child whose name, upper-cased and trimmed, equals Name upper-cased and trimmed (a key
    // or a value); null when none.
    TClIniEntry* GetValue(const AnsiString& Name) const;
    // Drops the data of a string, multi-string or binary value; the type becomes evtUnknown.
    void Invalidate();
    // Moves the entry (with its subtree) from its parent's children to the end of Entry's children;
    // a null Entry leaves it detached, owned by the caller through the returned pointer.
    std::unique_ptr<TClIniEntry> SetParent(TClIniEntry* Entry);
    // Appends a new child of that name.
    TClIniEntry* AddChild(const AnsiString& Name, bool IsKey);
    // Destroys the child and its subtree.
    void DeleteChild(TClIniEntry* Child);
    void ClearChildren();
    // True when Entry is this entry or lies below it.
    bool Contains(const TClIniEntry* Entry) const;

    const AnsiString& GetName() const { return FName; }
    // Renames the entry (its parent finds it by the new name).
    void SetName(const AnsiString& Value);
    bool GetIsKey() const { return FIsKey; }
    void SetIsKey(bool Value) { FIsKey = Value; }
    TClIniEntry* GetParent() const { return FParent; }
    TClValueType GetValueType() const { return FValueType; }
    // Changes the type, emptying the old data; a multi-string gets an empty list.
    void SetValueType(TClValueType Value);

    bool GetBoolValue() const { return FBoolValue; }
    int32_t GetIntValue() const { return FIntValue; }
    const AnsiString& GetStringValue() const { return FStringValue; }
    TStringList* GetMultiString() const { return FMultiString.get(); }
    const std::vector<uint8_t>& GetBinary() const;
    double GetDoubleValue() const { return FDoubleValue; }
    // Each setter replaces the data and the type.
    void SetBool(bool Value);
    void SetInt(int32_t Value);
    void SetString(const AnsiString& Value);
    void SetMultiString(TStrings* Value);
    void SetBinary(const void* Buffer, int32_t Size);
    void SetBinary(std::vector<uint8_t> Value);
    void SetDouble(double Value);
    // Remembers the text a typed value was read from (a text file's "TRUE" or "3.14"): reads of the
    // value as a string and the text writer give that text back, not one formatted from the value.
    void KeepText(const AnsiString& Text);
    bool GetKeepsText() const { return FKeepsText; }
    // The value came from a text file's line without a name, and the name ("#4") is the one its line's
    // number gave it: a save writes it as such a line again, the text alone, where that reads back (see
    // clini_files.cpp). A new name ends that.
    bool GetLineWithoutName() const { return FLineWithoutName; }
    void SetLineWithoutName(bool Value) { FLineWithoutName = Value; }

    // The work of finding each child by its name through the index of the children (for tests and
    // measurements): the slots the lookups of all of them read, and the most one reads. All zero while
    // the children have no index.
    struct TIndexProbes {
        size_t Children = 0;
        size_t Slots = 0;
        size_t Total = 0;
        size_t Longest = 0;
    };
    TIndexProbes GetIndexProbes() const;

private:
    // Children are found by name through an index once a key holds more than a few, so that a key with
    // many values costs no more per lookup than a small one. The index is a table of the children
    // themselves with their names' hashes (as lookups compare names), in slots found from the hash, so
    // that a lookup reads one place of memory or two and the index keeps no copy of a name. The hash is
    // keyed by the process's secret (Clini::NameHash), so that names a file was written with cannot
    // have been chosen to fill one run of slots.
    static constexpr size_t IndexFrom = 16;
    class TIndex {
    public:
        explicit TIndex(size_t Count);
        // The child named Name; null when none.
        TClIniEntry* Find(std::string_view Name) const;
        // False, and nothing added, when a child of an equal name is there.
        bool Insert(TClIniEntry* Child);
        void Erase(const TClIniEntry* Child);
        TIndexProbes Probes() const;

    private:
        uint32_t HashOf(std::string_view Name) const;
        void Grow();
        // Slots of the table (a power of two): the child (null: free) and its name's hash.
        std::vector<TClIniEntry*> FChildren;
        std::vector<uint32_t> FHashes;
        size_t FCount = 0;
        // The process's key when the index was made: the hashes in the table are under it.
        TClNameHashKey FKey;
    };
    void IndexAdd(TClIniEntry* Child);
    void IndexRemove(TClIniEntry* Child);

    // A key's children with their index; made with the first child. Most entries are values, and a
    // settings store may hold a million: what only keys and blocks need is held apart, so that a value
    // costs little more than its name and its text.
    struct TChildren {
        std::vector<std::unique_ptr<TClIniEntry>> List;
        std::unique_ptr<TIndex> Index;
        bool IndexAmbiguous = false; // two children share a name: lookups go through the list in order
        void DropIndex(bool Ambiguous) {
            Index.reset();
            IndexAmbiguous = Ambiguous;
        }
    };
    TChildren& Children();

    std::unique_ptr<TChildren> FChildren;
    TClIniEntry* FParent = nullptr;
    bool FKeepsText : 1 = false;
    bool FLineWithoutName : 1 = false;
    bool FIsKey = false;
    TClValueType FValueType = evtUnknown;
    bool FBoolValue = false;
    int32_t FIntValue = 0;
    AnsiString FStringValue;
    std::unique_ptr<TStringList> FMultiString;
    std::unique_ptr<std::vector<uint8_t>> FBinary;
    double FDoubleValue = 0;
    AnsiString FName;
};

class TClIniFile : public TComponent {
    KELVOR_PUBLISHED(TClIniFile)

public:
    explicit TClIniFile(TComponent* AOwner);
    ~TClIniFile() override;
    AnsiString ClassName() const override { return "TClIniFile"; }

    // ----- Keys -------------------------------------------------------------------------------------
    // Makes Key the current key, creating missing parts when CanCreate is set.
    bool OpenKey(const AnsiString& Key, bool CanCreate);
    // Opens Key with creating when it differs from the current key path.
    void SetCurrentKey(const AnsiString& Key);
    const AnsiString& GetCurrentKey() const { return FCurrentPath; }
    bool KeyExists(const AnsiString& Key);
    // The absolute path of Key; OwnKey is its last part, ParentKey what stands before that.
    AnsiString FullKey(const AnsiString& Key) const;
    AnsiString OwnKey(const AnsiString& Key) const;
    AnsiString ParentKey(const AnsiString& Key) const;

    // ----- Values -----------------------------------------------------------------------------------
    bool ReadBool(const AnsiString& Key, const AnsiString& ValueName, bool Default, bool& Value);
    bool ReadInteger(const AnsiString& Key, const AnsiString& ValueName, int32_t Default, int32_t& Value);
    bool ReadString(const AnsiString& Key, const AnsiString& ValueName, const AnsiString& Default,
                    AnsiString& Value);
    bool ReadDouble(const AnsiString& Key, const AnsiString& ValueName, double Default, double& Value);
    // Size: the capacity of Buffer in, the stored block's size out; nothing is copied when it is too small.
    bool ReadBinary(const AnsiString& Key, const AnsiString& ValueName, void* Buffer, int32_t& Size);
    bool ReadMultiString(const AnsiString& Key, const AnsiString& ValueName, TStrings* Strings);
    bool ReadRect(const AnsiString& Key, const AnsiString& ValueName, const TRect& Default, TRect& Value);
    bool ReadColor(const AnsiString& Key, const AnsiString& ValueName, TColor Default, TColor& Value);

    bool WriteBool(const AnsiString& Key, const AnsiString& ValueName, bool Value);
    bool WriteInteger(const AnsiString& Key, const AnsiString& ValueName, int32_t Value);
    bool WriteString(const AnsiString& Key, const AnsiString& ValueName, const AnsiString& Value);
    bool WriteDouble(const AnsiString& Key, const AnsiString& ValueName, double Value);
    bool WriteBinary(const AnsiString& Key, const AnsiString& ValueName, const void* Buffer, int32_t Size);
    bool WriteMultiString(const AnsiString& Key, const AnsiString& ValueName, TStrings* Strings);
    bool WriteRect(const AnsiString& Key, const AnsiString& ValueName, const TRect& Value);
    bool WriteColor(const AnsiString& Key, const AnsiString& ValueName, TColor Value);

    bool ValueExists(const AnsiString& Key, const AnsiString& ValueName);
    TClValueType GetValueType(const AnsiString& Key, const AnsiString& ValueName);
    virtual void SetValueType(const AnsiString& Key, const AnsiString& ValueName, TClValueType ValueType);

    // Stores Object's published properties in Key (created when missing), an object property in the
    // sub-key named after it, a collection's items and an object list's items in sub-keys "Item{i}";
    // ReadObject loads them back, adding the items again (false when Key does not exist). See
    // clini_objects.cpp.
    bool WriteObject(const AnsiString& Key, TPersistent* Object);
    bool ReadObject(const AnsiString& Key, TPersistent* Object);

    // ----- Structure --------------------------------------------------------------------------------
    // Append the names of the sub-keys or of the values of Key (created when missing).
    bool EnumSubKeys(const AnsiString& Key, TStrings* Strings);
    bool EnumValues(const AnsiString& Key, TStrings* Strings);
    // -1 when the key cannot be opened.
    int32_t SubKeysCount(const AnsiString& Key);
    int32_t ValuesCount(const AnsiString& Key);
    bool Delete(const AnsiString& Key, const AnsiString& ValueName);
    virtual bool ClearKey(const AnsiString& Key);
    bool Clear();
    virtual bool RenameKey(const AnsiString& Key, const AnsiString& NewName);
    virtual bool RenameValue(const AnsiString& Key, const AnsiString& ValueName, const AnsiString& NewName);
    // Gives the entry ValueName of Key the key NewKey (relative to Key) as parent. Refused when NewKey
    // does not name an existing key or lies inside the entry itself.
    bool MoveEntry(const AnsiString& Key, const AnsiString& ValueName, const AnsiString& NewKey);
    // File mode only.
    TClIniEntry* CreateValue(const AnsiString& Key, const AnsiString& ValueName);
    virtual TClIniEntry* GetValueEntry(const AnsiString& Key, const AnsiString& ValueName);
    TClIniEntry* GetRoot() const { return FRoot.get(); }

    // ----- Files and streams ------------------------------------------------------------------------
    bool Load();
    bool Save();
    void LoadFromStream(TStream* Stream);
    void SaveToStream(TStream* Stream);
    // Splits one text line at the first divider outside double quotes, dropping a comment.
    virtual void ParseLine(const AnsiString& Line, AnsiString& Name, AnsiString& Value, bool& HasDivider);
    void Loaded() override;
    bool GetModified() const { return FModified; }
    // What the store keeps its data in, for messages: 'the settings file "Path"', 'the registry key
    // "Path"', or 'the settings store' when it has no file.
    AnsiString StoreName() const;

    // ----- Properties -------------------------------------------------------------------------------
    bool GetBinaryMode() const { return FBinaryMode; }
    void SetBinaryMode(bool Value) { FBinaryMode = Value; }
    const AnsiString& GetComment() const { return FComment; }
    void SetComment(const AnsiString& Value);
    char GetDelimiter() const { return FDelimiter; }
    void SetDelimiter(char Value);
    char GetDivChar() const { return FDivChar; }
    void SetDivChar(char Value);
    bool GetLazyWrite() const { return FLazyWrite; }
    void SetLazyWrite(bool Value);
    const AnsiString& GetPath() const { return FPath; }
    void SetPath(const AnsiString& Value);
    bool GetSimple() const { return FSimple; }
    void SetSimple(bool Value);
    TRegRootType GetRegRoot() const;
    void SetRegRoot(TRegRootType Value);
    bool GetUseRegistry() const { return FUseRegistry; }
    void SetUseRegistry(bool Value);
    const AnsiString& GetWarningMessage() const { return FWarningMessage; }
    void SetWarningMessage(const AnsiString& Value) { FWarningMessage = Value; }

    const TNotifyEvent& GetOnBeforeLoad() const { return FOnBeforeLoad; }
    void SetOnBeforeLoad(TNotifyEvent Value) { FOnBeforeLoad = std::move(Value); }
    const TNotifyEvent& GetOnAfterLoad() const { return FOnAfterLoad; }
    void SetOnAfterLoad(TNotifyEvent Value) { FOnAfterLoad = std::move(Value); }
    const TNotifyEvent& GetOnBeforeSave() const { return FOnBeforeSave; }
    void SetOnBeforeSave(TNotifyEvent Value) { FOnBeforeSave = std::move(Value); }
    const TNotifyEvent& GetOnAfterSave() const { return FOnAfterSave; }
    void SetOnAfterSave(TNotifyEvent Value) { FOnAfterSave = std::move(Value); }

protected:
    virtual void TriggerBeforeSaveEvent();
    virtual void TriggerAfterLoadEvent();
    virtual void TriggerBeforeLoadEvent();
    virtual void TriggerAfterSaveEvent();

private:
    // Puts the key that was current back when an operation that opened another one ends.
    struct TKeyRestore {
        explicit TKeyRestore(TClIniFile& AIni)
            : Ini(AIni), Entry(AIni.FCurrentEntry), Path(AIni.FCurrentPath) {}
        ~TKeyRestore() { Ini.RestoreKey(Entry, Path); }
        TKeyRestore(const TKeyRestore&) = delete;
        TKeyRestore& operator=(const TKeyRestore&) = delete;
        TClIniFile& Ini;
        TClIniEntry* Entry;
        AnsiString Path;
    };
    void RestoreKey(TClIniEntry* Entry, const AnsiString& Path);
    bool OpenFileKey(const AnsiString& Key, bool CanCreate);
    bool OpenSimpleKey(const AnsiString& Key, bool CanCreate);
    bool OpenRegistryKey(const AnsiString& Key, bool CanCreate);
    void MakeRootCurrent();
    // The path of an entry as OpenKey would build it from the root.
    AnsiString EntryPath(const TClIniEntry* Entry) const;
    template <typename TStore>
    bool WriteEntry(const AnsiString& Key, const AnsiString& ValueName, TStore&& Store);
    bool EnumNames(const AnsiString& Key, TStrings* Strings, bool SubKeys);
    bool ReadObjectIn(const AnsiString& Key, TPersistent* Object);
    void Changed();
    void SaveIfEager();
    void CheckFileMode(const char* Message) const;

    // Files (clini_files.cpp).
    // OwnSave: Stream holds what this store saved a moment ago (a switch of the text variant), which is
    // held to the limits of what a save may write rather than to the bound of a file from elsewhere.
    void LoadWith(TStream* Stream, bool OwnSave = false);
    // One line of the text format as the loader reads it: blank (empty, or a comment), a header (Name:
    // the key path it opens), damage that may have taken a header (a NUL byte; or, in a line without a
    // name, another control byte: binary data), a value line of a name (Index: a list line's index, -1
    // for no list; Value: its text as it stands, escaped text not undone), the line of a list of no
    // lines, a line without a name (its text in Value), or a line whose name is empty or cannot be read,
    // which is passed over. Header: a damaged line holds what may have been a header.
    enum TLineKind : uint8_t { lkBlank, lkHeader, lkNul, lkBinary, lkNamed, lkEmptyList, lkBare, lkNameless };
    struct TTextLine {
        TLineKind Kind = lkBlank;
        AnsiString Name;
        int32_t Index = -1;
        AnsiString Value;
        bool Header = false;
    };
    // The loader's reading of one line, which the writer's check uses too: a line is written as it
    // stands only when this reads it back as what it was written for.
    TTextLine ReadLine(const AnsiString& Line);
    // Whether a text save begins with the warning line: only where the comment mark makes it a comment.
    bool WritesWarning();
    // Loads the text format; what it could not read (empty when it read every line), for the report.
    AnsiString ReadTextData(const AnsiString& Text);
    struct TTextLoad;
    void OpenSection(TTextLoad& Load, const TTextLine& Line, int32_t LineIndex);
    // Text: the line as the file holds it.
    void TakeValueLine(TTextLoad& Load, const AnsiString& Text, const TTextLine& Line, int32_t LineIndex);
    void ReadBinaryData(const AnsiString& Data);
    void WriteTo(TStream* Stream);
    // Writes Key's header (but for the root), its value lines and its sub-keys; Line: the number of the
    // last line written, counted on.
    void WriteTextKey(TStream* Stream, const TClIniEntry& Key, const AnsiString& KeyPath, int64_t& Line);
    // Which values of Key, whose value lines begin at line First, are written as lines without a name
    // (one flag a child; empty when none is).
    std::vector<bool> LinesWithoutName(const TClIniEntry& Key, int64_t First);
    // The line a value is written in (false when no line reads back as it under the divider and the
    // comment mark set): Name's value line (Index: a list line's index, -1 for no list, or a list of no
    // lines). The name stands as it is where the loader reads it back from such a line, else in its
    // escaped form; a string's Text (String) stands as it is where the loader reads it back, else
    // escaped; a typed value's text ("true", a number, a binary block) always stands as it is.
    bool TextLine(const AnsiString& Name, int32_t Index, const AnsiString& Text, bool String,
                  AnsiString& Line);
    // The line without a name that a value is written in: its text alone, else escaped; false when neither
    // reads back as such a line.
    bool BareLine(const TClIniEntry& Value, AnsiString& Line);
    // A name without brackets, quotes, the divider or the comment mark: it stands as it is in this class's
    // value lines (a descendant may parse them otherwise), under a divider and a comment mark that leave
    // such a name to itself.
    bool OrdinaryName(const AnsiString& Name) const;
    static bool MarksLeaveNames(char DivChar, const AnsiString& Comment);
    // True when the loader reads Line as a line of Kind (lkNamed, lkEmptyList, lkBare) of Name and Index
    // holding Text.
    bool ReadsBack(const AnsiString& Line, TLineKind Kind, const AnsiString& Name, int32_t Index,
                   const AnsiString& Text);
    // The whole file or stream in Data, once a load is sure to take it back whole (EWriteError else).
    void WriteLoadable(TMemoryStream& Data);
    // Raises when a store of Size bytes could not be loaded again.
    void CheckStoreSize(int64_t Size) const;
    // Raises when a load of the settings would take more memory than a load may take.
    void CheckStoreMemory() const;
    AnsiString WhatIsWritten() const;
    // While a load runs: counts the SaveBytes a save would write for a key or value the load is about to
    // keep and the MemoryBytes it takes, and false (nothing counted, Exceeded set) when either would take
    // its count beyond its limit. Always true outside a load.
    bool LoadMayKeep(int64_t SaveBytes, int64_t MemoryBytes);
    // The memory an entry named Name takes in the tree, without its value, and that of what an entry
    // holds once it is a key (see Clini::SettingsMemory).
    static int64_t EntryMemory(const AnsiString& Name, bool Key);
    static int64_t KeyMemory();
    // What a save writes for a key whose path (as the writers give it) is PathLength bytes long.
    int64_t KeyRecordBytes(int64_t PathLength) const;
    // The line a value that is no multi-string is written as (Bare: without a name, where that reads
    // back), and line Index of a multi-string Name; false when no line reads back as it.
    bool ValueLine(const TClIniEntry& Value, bool Bare, AnsiString& Line);
    bool ListLine(const AnsiString& Name, int32_t Index, const AnsiString& Text, AnsiString& Line);
    // Raises EWriteError: What has no line that reads back as written under the divider and the comment
    // mark set.
    [[noreturn]] void RefuseLine(const AnsiString& What) const;
    void KeepPartlyLoadedFile();
    void WriteBinaryKey(TStream* Stream, const TClIniEntry& Key, const AnsiString& KeyPath);

    // Registry mode (clini_registry.cpp).
    void OpenRegistryPath();
    bool RegReadBool(const AnsiString& Key, const AnsiString& ValueName, bool Default, bool& Value);
    bool RegReadInteger(const AnsiString& Key, const AnsiString& ValueName, int32_t Default, int32_t& Value);
    bool RegReadString(const AnsiString& Key, const AnsiString& ValueName, const AnsiString& Default,
                       AnsiString& Value);
    bool RegReadDouble(const AnsiString& Key, const AnsiString& ValueName, double Default, double& Value);
    bool RegReadBinary(const AnsiString& Key, const AnsiString& ValueName, void* Buffer, int32_t& Size);
    bool RegReadMultiString(const AnsiString& Key, const AnsiString& ValueName, TStrings* Strings);
    bool RegWriteInteger(const AnsiString& Key, const AnsiString& ValueName, int32_t Value);
    // Raises EClIniError naming the value and its key when Text holds a NUL, which a registry string
    // cannot hold.
    void RefuseRegistryNul(const AnsiString& Key, const AnsiString& ValueName, const AnsiString& Text) const;
    bool RegWriteString(const AnsiString& Key, const AnsiString& ValueName, const AnsiString& Value);
    bool RegWriteBinary(const AnsiString& Key, const AnsiString& ValueName, const void* Buffer, int32_t Size);
    bool RegWriteMultiString(const AnsiString& Key, const AnsiString& ValueName, TStrings* Strings);
    bool RegWrite(const AnsiString& Key, const AnsiString& ValueName, uint32_t Type, const void* Data,
                  uint32_t Size);
    bool RegQuery(const AnsiString& Key, const AnsiString& ValueName, uint32_t& Type,
                  std::vector<uint8_t>& Data);
    bool RegValueExists(const AnsiString& Key, const AnsiString& ValueName);
    TClValueType RegGetValueType(const AnsiString& Key, const AnsiString& ValueName);
    bool RegEnumNames(const AnsiString& Key, TStrings* Strings, bool SubKeys);
    bool RegDelete(const AnsiString& Key, const AnsiString& ValueName);
    bool RegClearKey(const AnsiString& Key);
    bool RegRenameValue(const AnsiString& Key, const AnsiString& ValueName, const AnsiString& NewName);

    TNotifyEvent FOnBeforeLoad;
    TNotifyEvent FOnAfterSave;
    TNotifyEvent FOnBeforeSave;
    TNotifyEvent FOnAfterLoad;
    bool FBinaryMode = false;
    AnsiString FComment = ";";
    TClIniEntry* FCurrentEntry = nullptr;
    AnsiString FCurrentPath;
    char FDelimiter = '\\';
    char FDivChar = '=';
    // The divider and the comment mark leave a name without quotes, brackets or either of them to
    // itself in a line (see OrdinaryName); kept by the setters.
    bool FMarksLeaveNames = true;
    bool FLazyWrite = true;
    bool FModified = false;
    bool FLoading = false; // a load is rebuilding the tree: no change counts as a modification
    int32_t FDropped = 0;  // what the running load could not take (lines, records)
    // The bytes a save of the tree that the running load builds would write, in the load's format, with
    // the most the load lets them come to, and the memory the tree takes (Clini::SettingsMemory, at most
    // Clini::MaxSettingsMemory); Exceeded: the load met a key or value beyond either (ByMemory: beyond
    // the memory's) and stops there.
    struct TLoadSaveSize {
        int64_t Bytes = 0;
        int64_t Limit = 0;
        int64_t Memory = 0;
        bool Exceeded = false;
        bool ByMemory = false;
    };
    TLoadSaveSize FLoadSave;
    // A file that loaded only in part: its bytes are kept beside it before a save writes over it.
    AnsiString FPartlyLoaded;
    AnsiString FPath;
    // File mode's own Path and Delimiter while registry mode is on.
    AnsiString FFilePath;
    char FFileDelimiter = '\\';
    std::unique_ptr<TRegistry> FRegistry;
    uintptr_t FRegRoot;
    bool FUseRegistry = false;
    std::unique_ptr<TClIniEntry> FRoot;
    bool FSimple = false;
    AnsiString FWarningMessage = "Automatically generated file. DO NOT MODIFY!!!";
};

namespace Clini {

// True when a text holds a byte that a line of the text format cannot carry as it stands: one that ends
// a line (CR, LF) or a NUL, which ends the text for the line split. No key or value is made with such a
// name, and a string value holding one is written escaped. Every other byte, control characters
// included, stands in a line as it is.
bool CannotBeInLine(const AnsiString& Text);
inline bool CannotBeInLine(char C) {
    return C == '\0' || C == '\r' || C == '\n';
}

// The text form of a value of the text file format (the multi-string has one line per list line and
// is not covered here): what ReadString gives for it.
AnsiString ValueText(const TClIniEntry& Entry, bool Simple);

// The memory a load of a store's settings takes in the tree it builds, in the text format (Binary
// false) or the binary one: for each key and value a save writes, its entry (with its place among its
// key's children and in their index), its name, and its value's data (a list's lines; in the text
// format the text a typed value is read from and kept, and for a string that reads as a binary block,
// the most bytes that block can hold). A save refuses settings that take more than MaxSettingsMemory,
// and a load stops before its settings take more: whatever a save writes, a load reads back whole, as
// what a load of a file builds takes no more than what a save of it counted.
constexpr int64_t MaxSettingsMemory = int64_t(256) << 20;
int64_t SettingsMemory(const TClIniEntry& Root, bool Binary);
// That of one value (a list counted whole; nothing for an entry without a value).
int64_t ValueMemory(const TClIniEntry& Entry, bool Binary);

// The deepest key a store makes or takes by a move.
constexpr int32_t MaxKeyDepth = 1000;

// The tree below Root holds together: every child names its parent, only keys have children, no two
// children of one key share a name (compared as lookups compare them), and no key lies deeper than
// MaxKeyDepth. Tests call it after every change.
bool TreeIsConsistent(const TClIniEntry& Root);

// The hash of a name as the index of a key's children takes it: SipHash-1-3 under Key of the name as
// lookups compare it (trimmed, ASCII letters upper-cased). The index hashes under a key of 128 bits the
// process draws from the operating system when it first makes one, a secret no file was written for.
uint64_t NameHash(const TClNameHashKey& Key, std::string_view Name);

// For tests only: the key the indexes made from now on hash under (those made before keep theirs);
// returns the key it replaces, so that a test can put the process's own key back.
TClNameHashKey SetNameHashKeyForTests(const TClNameHashKey& Key);

} // namespace Clini
