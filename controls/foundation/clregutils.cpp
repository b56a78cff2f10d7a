/*
 * Works on registry keys and values, local or on another computer, addressed by computer name,
 * root type and key path. A typical call connects and opens through a TRegFrame, works on the
 * frame's handle and leaves the closing to its destructor, so nothing stays open between calls.
 * Failure is a false result, and its text usually joins PendingErrors, a list shared by the whole
 * module, where texts of successive calls pile up until GetLastRegError joins and empties them.
 * Deleting recurses between KeyDelete and KeyClear, and CopyKey recurses into itself; neither
 * undoes the work finished before a failure.
 */
#include "controls/foundation/clregutils.h"

#include "controls/foundation/cltools.h"
#include "platform/rtl/sysutils.h"

#include <algorithm>
#include <iterator>
#include <vector>

using namespace Windows;

namespace Clregutils {

namespace {

struct RootRow {
    TRegRootType Type;
    const char* Name;
    // Holds the long name again where the table gives no abbreviation, as for HKEY_USERS, so
    // callers get a usable text for each listed root.
    const char* ShortName;
    HKEY Handle;
};

constexpr RootRow kRoots[] = {
    {rrtHKEY_CLASSES_ROOT, "HKEY_CLASSES_ROOT", "HKCR", HKEY_CLASSES_ROOT},
    {rrtHKEY_CURRENT_USER, "HKEY_CURRENT_USER", "HKCU", HKEY_CURRENT_USER},
    {rrtHKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE", "HKLM", HKEY_LOCAL_MACHINE},
    {rrtHKEY_USERS, "HKEY_USERS", "HKEY_USERS", HKEY_USERS},
    {rrtHKEY_CURRENT_CONFIG, "HKEY_CURRENT_CONFIG", "HKCC", HKEY_CURRENT_CONFIG},
};
// What RowOf falls back to, so that the lookups need no null check: an unknown type yields empty
// names and the handle value -1.
constexpr RootRow kUnknownRoot = {rrtUnknown, "", "", static_cast<HKEY>(-1)};

// The reference points into static tables and stays valid for the whole run.
const RootRow& RowOf(TRegRootType Root) {
    for (const RootRow& r : kRoots)
        if (r.Type == Root) return r;
    return kUnknownRoot;
}

constexpr REGSAM kQuery = KEY_QUERY_VALUE;
constexpr REGSAM kWrite = KEY_WRITE;
// Listing sub-keys also needs the query right, because EnumNames asks for the counts and name
// lengths before it enumerates.
constexpr REGSAM kEnumQuery = KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE;

// The pending error texts, oldest first.
std::vector<AnsiString> PendingErrors;

// Appends the system's text for a failed registry call (nothing for success). The text is kept
// without its line break: GetLastRegError ends each entry with one.
void Collect(LONG Code) {
    // Success is ignored here, which lets Ok pass each result through without testing it first.
    if (Code == static_cast<LONG>(ERROR_SUCCESS)) return;
    AnsiString text = FormatSystemMessage(static_cast<DWORD>(Code));
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n'))
        text.pop_back();
    // A code without a system text still leaves an entry, so a collected failure is not silent.
    if (text.empty()) text = "Registry error " + Sysutils::IntToStr(Code);
    PendingErrors.push_back(text);
}

bool IsRootName(const AnsiString& Key) {
    // Just the long names from kRoots count as a root; a path such as "HKCU" is treated as an
    // ordinary key name.
    return NameToRootType(Key) != rrtUnknown;
}

// Key below Parent, where an empty Parent or a root key's name is the root itself.
AnsiString SubPath(const AnsiString& Parent, const AnsiString& Name) {
    // With Name "B", a Parent of "A" gives "A\B", while an empty Parent or "HKEY_USERS" gives
    // plain "B", since paths are relative to the connected root and must not start with its name.
    return Parent.empty() || IsRootName(Parent) ? Name : Parent + "\\" + Name;
}

// The frame of every call: the connected root and the opened key, both closed when it ends.
class TRegFrame {
public:
    TRegFrame() = default;
    // Copying is ruled out because two frames holding the same handles would both close them.
    TRegFrame(const TRegFrame&) = delete;
    TRegFrame& operator=(const TRegFrame&) = delete;
    ~TRegFrame() {
        // For a root key both members hold the same handle, and the comparison keeps it from being
        // closed twice.
        if (Key != 0 && Key != Root) RegCloseKey(Key);
        if (Root != 0) RegCloseKey(Root);
    }
    // Connects to Root on Computer and opens Key with Access (a root key's name: the root itself).
    // A failure is collected when Report is set.
    bool Open(const AnsiString& Computer, TRegRootType RootType, const AnsiString& KeyPath, REGSAM Access,
              bool Report = true) {
        if (!Connect(Computer, RootType, Report)) return false;
        if (IsRootName(KeyPath)) {
            // Access is not applied in this branch: the root is used with whatever rights the
            // connection gave it.
            Key = Root;
            return true;
        }
        return Check(RegOpenKeyEx(Root, KeyPath.c_str(), 0, Access, &Key), Report);
    }
    bool Connect(const AnsiString& Computer, TRegRootType RootType, bool Report = true) {
        // A null computer name means the local machine, so an empty string is turned into one.
        return Check(
            RegConnectRegistry(Computer.empty() ? nullptr : Computer.c_str(), RowOf(RootType).Handle, &Root),
            Report);
    }
    // Hands the opened key to the caller; the frame closes only the connection.
    HKEY Release() {
        HKEY k = Key;
        Key = 0;
        return k;
    }

    HKEY Root = 0;
    HKEY Key = 0;

private:
    static bool Check(LONG Code, bool Report) {
        if (Code == static_cast<LONG>(ERROR_SUCCESS)) return true;
        if (Report) Collect(Code);
        return false;
    }
};

// True (result collected when it is a failure) when Code is success.
bool Ok(LONG Code) {
    Collect(Code);
    return Code == static_cast<LONG>(ERROR_SUCCESS);
}

// Counts and longest name lengths of an open key.
struct TKeyCounts {
    // The name and class lengths are in characters without the terminating NUL, so buffers sized
    // from them need one more.
    DWORD SubKeys = 0, MaxSubKeyLen = 0, MaxClassLen = 0, Values = 0, MaxValueNameLen = 0, MaxValueLen = 0;
};

LONG QueryCounts(HKEY Key, TKeyCounts& C) {
    return RegQueryInfoKey(Key, nullptr, nullptr, nullptr, &C.SubKeys, &C.MaxSubKeyLen, &C.MaxClassLen,
                           &C.Values, &C.MaxValueNameLen, &C.MaxValueLen, nullptr, nullptr);
}

LONG QueryClassName(HKEY Key, AnsiString& ClassName) {
    DWORD len = 0;
    // The first call fetches just the length. ERROR_SUCCESS is zero, so a non-zero r is a failure
    // and is returned for the caller to collect.
    if (LONG r = RegQueryInfoKey(Key, nullptr, &len, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr))
        return r;
    std::vector<char> buffer(len + 1);
    // The length goes in as the buffer size including the NUL and comes back as the text length
    // without it, hence the reset before the second call.
    len = static_cast<DWORD>(buffer.size());
    if (LONG r = RegQueryInfoKey(Key, buffer.data(), &len, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, nullptr))
        return r;
    ClassName.assign(buffer.data(), len);
    return ERROR_SUCCESS;
}

// The sub-key (or value) names of an open key, appended to List one by one; a failure is collected
// and leaves the names fetched before it in List.
bool EnumNames(HKEY Key, TStrings* List, bool SubKeys) {
    TKeyCounts c;
    if (!Ok(QueryCounts(Key, c))) return false;
    // The count and buffer size are a snapshot. If another program removes an entry or adds a
    // longer name meanwhile, the enumeration call fails and the function returns false instead of
    // giving a cut-off name.
    DWORD count = SubKeys ? c.SubKeys : c.Values;
    std::vector<char> name((SubKeys ? c.MaxSubKeyLen : c.MaxValueNameLen) + 1);
    for (DWORD i = 0; i < count; ++i) {
        // Each call overwrites len with the length of the name it found, so it must be set back to
        // the full buffer size; otherwise a short name would make the next longer one fail.
        auto len = static_cast<DWORD>(name.size());
        LONG r = SubKeys ? RegEnumKeyEx(Key, i, name.data(), &len, nullptr, nullptr, nullptr, nullptr)
                         : RegEnumValue(Key, i, name.data(), &len, nullptr, nullptr, nullptr, nullptr);
        if (!Ok(r)) return false;
        List->Add(AnsiString(name.data(), len));
    }
    return true;
}

// Type and data of a value.
LONG ReadValue(HKEY Key, const AnsiString& Name, DWORD& Type, std::vector<uint8_t>& Data) {
    DWORD size = 0;
    // Asks for the size alone; the data follows in a second call. A value that grows between the
    // two makes the second call fail, and one that shrinks is trimmed by the resize.
    if (LONG r = RegQueryValueEx(Key, Name.c_str(), nullptr, &Type, nullptr, &size)) return r;
    Data.assign(size, 0);
    if (LONG r = RegQueryValueEx(Key, Name.c_str(), nullptr, &Type, Data.data(), &size)) return r;
    Data.resize(size);
    return ERROR_SUCCESS;
}

bool HasSubKeys(HKEY Key) {
    TKeyCounts c;
    // A failed query counts as having no sub-keys and is not collected.
    return QueryCounts(Key, c) == static_cast<LONG>(ERROR_SUCCESS) && c.SubKeys > 0;
}

AnsiString ValueText(DWORD Type, const std::vector<uint8_t>& Data) {
    const char* chars = reinterpret_cast<const char*>(Data.data());
    switch (Type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
        // Stored strings need not end in a NUL, so the search is bounded by the data; text after
        // the first NUL is dropped.
        return AnsiString(chars, std::find(Data.begin(), Data.end(), 0) - Data.begin());
    case REG_DWORD: {
        uint32_t v = 0;
        // Assembles the number from its low byte up, so bytes 10 01 00 00 (hex) give 0x110, shown
        // as "272". Missing bytes of shorter data count as zero.
        for (size_t i = 0; i < std::min<size_t>(Data.size(), 4); ++i)
            v |= uint32_t(Data[i]) << (8 * i);
        // Widening to 64 bits keeps the number unsigned: four FF bytes show as 4294967295, not -1.
        return Sysutils::IntToStr(int64_t(v));
    }
    case REG_MULTI_SZ: {
        // NUL-terminated strings up to an empty one (or the end of the data).
        AnsiString text;
        size_t at = 0;
        // Data "ab", NUL, "c", NUL, NUL gives "ab", then a line break, then "c": at moves from 0
        // to 3 to 5, where the empty string ends the loop.
        while (at < Data.size() && Data[at] != 0) {
            size_t end = at;
            while (end < Data.size() && Data[end] != 0)
                ++end;
            if (!text.empty()) text += "\r\n";
            text.append(chars + at, end - at);
            at = end + 1;
        }
        return text;
    }
    default: {
        AnsiString text;
        // Each byte becomes two hex digits and a space, the last one included: bytes 10 and 255
        // give "0A FF ".
        for (uint8_t b : Data)
            text += Sysutils::IntToHex(b, 2) + " ";
        return text;
    }
    }
}

// Whether Inner names Outer or a key below it (names compare without regard to case).
bool IsSameOrBelow(const AnsiString& Inner, const AnsiString& Outer) {
    // An empty path or a root's name stands for the whole root, and everything lies below that.
    if (Outer.empty() || IsRootName(Outer)) return true;
    if (Inner.size() < Outer.size() || !Sysutils::SameText(Inner.substr(0, Outer.size()), Outer))
        return false;
    // A shared prefix is not enough, the match must end at a path separator: "Soft\AB" is not
    // below "Soft\A", but "Soft\A\B" is.
    return Inner.size() == Outer.size() || Inner[Outer.size()] == '\\';
}

bool IsLocal(const AnsiString& Computer) {
    HKEY probe = 0;
    // Decides by trying rather than by comparing names: the platform does not offer
    // HKEY_CURRENT_USER over a remote connection, so a successful probe is read as local. A failed
    // probe is an answer, not an error, and is not collected.
    bool local = RegConnectRegistry(Computer.empty() ? nullptr : Computer.c_str(), HKEY_CURRENT_USER,
                                    &probe) == static_cast<LONG>(ERROR_SUCCESS);
    if (local) RegCloseKey(probe);
    return local;
}

} // namespace

// ----- Tables ---------------------------------------------------------------------------------------

TRegRootType NameToRootType(const AnsiString& Name) {
    for (const RootRow& r : kRoots)
        if (Name == r.Name) return r.Type;
    return rrtUnknown;
}

AnsiString RootTypeName(TRegRootType Root) {
    return RowOf(Root).Name;
}

AnsiString RootTypeShortName(TRegRootType Root) {
    return RowOf(Root).ShortName;
}

HKEY RootTypeToHandle(TRegRootType Root) {
    return RowOf(Root).Handle;
}

AnsiString ValueTypeToString(uint32_t ValueType) {
    // The position is the type number, so the order must not change: 4 gives "REG_DWORD" and 7
    // "REG_MULTI_SZ". Numbers past the table give "REG_NONE".
    static constexpr const char* kNames[] = {"REG_NONE",   "REG_SZ",       "REG_EXPAND_SZ",
                                             "REG_BINARY", "REG_DWORD",    "REG_DWORD_BIG_ENDIAN",
                                             "REG_LINK",   "REG_MULTI_SZ", "REG_RESOURCE_LIST"};
    return ValueType < std::size(kNames) ? kNames[ValueType] : kNames[0];
}

bool IsValidKeyName(const AnsiString& Name) {
    // The cast matters where char is signed: letters above 127 would be negative and be refused as
    // control characters. A backslash passes, so whole paths are accepted, and so is an empty
    // name.
    return std::none_of(Name.begin(), Name.end(),
                        [](char c) { return static_cast<uint8_t>(c) < ' ' || c == '*' || c == '?'; });
}

AnsiString GetLastRegError() {
    AnsiString text;
    for (const AnsiString& e : PendingErrors)
        text += e + "\r\n";
    // Reading empties the list, so a second call in a row returns an empty text.
    PendingErrors.clear();
    PendingErrors.shrink_to_fit();
    return text;
}

// ----- Values -----------------------------------------------------------------------------------------

bool KeyHasValue(const AnsiString& Computer, TRegRootType Root, const AnsiString& Key,
                 const AnsiString& ValueName, bool& Exists) {
    TRegFrame f;
    if (!f.Open(Computer, Root, Key, kQuery)) return false;
    DWORD size = 0;
    // The result says whether the key could be opened, and Exists whether the value is there. A
    // failing query counts as absent and is not collected; when the key cannot be opened, Exists
    // is left as it was.
    Exists = RegQueryValueEx(f.Key, ValueName.c_str(), nullptr, nullptr, nullptr, &size) ==
             static_cast<LONG>(ERROR_SUCCESS);
    return true;
}

bool KeySetValue(const AnsiString& Computer, TRegRootType Root, const AnsiString& Key,
                 const AnsiString& ValueName, uint32_t ValueType, const void* Data, int32_t Size) {
    // A negative size would turn into a huge DWORD in the cast below. Null data is accepted with
    // size zero, which writes an empty value.
    if (Size < 0 || (Size > 0 && Data == nullptr)) return Ok(ERROR_INVALID_PARAMETER);
    TRegFrame f;
    if (!f.Open(Computer, Root, Key, kWrite)) return false;
    return Ok(RegSetValueEx(f.Key, ValueName.c_str(), 0, ValueType, static_cast<const uint8_t*>(Data),
                            static_cast<DWORD>(Size)));
}

bool KeyDeleteValue(const AnsiString& Computer, TRegRootType Root, const AnsiString& Key,
                    const AnsiString& ValueName) {
    TRegFrame f;
    if (!f.Open(Computer, Root, Key, kWrite)) return false;
    return Ok(RegDeleteValue(f.Key, ValueName.c_str()));
}

bool KeyRenameValue(const AnsiString& Computer, TRegRootType Root, const AnsiString& Key,
                    const AnsiString& OldName, const AnsiString& NewName) {
    TRegFrame f;
    if (!f.Open(Computer, Root, Key, KEY_SET_VALUE | KEY_QUERY_VALUE)) return false;
    DWORD size = 0;
    // Writing would replace an existing value, so a taken name is refused first. Registry names
    // ignore case, so a rename that changes nothing but the case of letters is refused here too.
    if (RegQueryValueEx(f.Key, NewName.c_str(), nullptr, nullptr, nullptr, &size) ==
        static_cast<LONG>(ERROR_SUCCESS)) {
        // There is no system error behind this refusal, so its text is queued directly instead of
        // through Collect.
        PendingErrors.push_back(SValueNameExists);
        return false;
    }
    DWORD type = 0;
    std::vector<uint8_t> data;
    if (!Ok(ReadValue(f.Key, OldName, type, data))) return false;
    // The new value is written before the old one is deleted, so the data exists under at least
    // one name at each point.
    if (!Ok(RegSetValueEx(f.Key, NewName.c_str(), 0, type, data.data(), static_cast<DWORD>(data.size()))))
        return false;
    if (Ok(RegDeleteValue(f.Key, OldName.c_str()))) return true;
    // Only the old value may remain.
    RegDeleteValue(f.Key, NewName.c_str());
    return false;
}

bool KeyGetValueInfo(const AnsiString& Computer, TRegRootType Root, const AnsiString& Key,
                     const AnsiString& ValueName, uint32_t& ValueType, AnsiString& ValueText,
                     int32_t& /*Reserved*/) {
    TRegFrame f;
    if (!f.Open(Computer, Root, Key, kQuery)) return false;
    DWORD type = 0;
    std::vector<uint8_t> data;
    if (!Ok(ReadValue(f.Key, ValueName, type, data))) return false;
    ValueType = type;
    // The parameter hides the helper of the same name, so the call has to be qualified. Both
    // results are set after the read succeeded and stay untouched on failure.
    ValueText = Clregutils::ValueText(type, data);
    return true;
}

bool KeyEnumValues(const AnsiString& Computer, TRegRootType Root, const AnsiString& Key, TStrings* List) {
    TRegFrame f;
    // Names are added to what List already holds; it is not cleared first. The same goes for the
    // functions listing sub-keys.
    return f.Open(Computer, Root, Key, kQuery) && EnumNames(f.Key, List, false);
}

// ----- Keys -------------------------------------------------------------------------------------------

bool KeyCreateSubKey(const AnsiString& Computer, TRegRootType Root, const AnsiString& Key,
                     const AnsiString& SubKey, const AnsiString& ClassName) {
    TRegFrame f;
    if (!f.Open(Computer, Root, Key, kWrite)) return false;
    HKEY created = 0;
    // An existing sub-key is simply opened and also counts as success; its class stays as it was.
    if (!Ok(RegCreateKeyEx(f.Key, SubKey.c_str(), 0, ClassName.empty() ? nullptr : ClassName.c_str(), 0,
                           kWrite, nullptr, &created, nullptr)))
        return false;
    RegCloseKey(created);
    return true;
}

bool KeyDelete(const AnsiString& Computer, TRegRootType Root, const AnsiString& Key) {
    // Clearing an empty path or a root's name would empty the whole root before failing.
    if (Key.empty() || IsRootName(Key)) return Ok(ERROR_ACCESS_DENIED);
    // The platform deletes only keys without sub-keys.
    if (Cltools::IsWinNT && !KeyClear(Computer, Root, Key)) return false;
    size_t slash = Key.rfind('\\');
    // "A\B\C" splits into parent "A\B" and name "C". A path without a backslash gets the root's
    // name as parent, which Open takes as the root itself.
    AnsiString parent = slash == AnsiString::npos ? RootTypeName(Root) : Key.substr(0, slash);
    AnsiString name = slash == AnsiString::npos ? Key : Key.substr(slash + 1);
    TRegFrame f;
    if (!f.Open(Computer, Root, parent, kWrite)) return false;
    return Ok(RegDeleteKey(f.Key, name.c_str()));
}

bool KeyClear(const AnsiString& Computer, TRegRootType Root, const AnsiString& Key) {
    // The names are collected before anything is deleted, because enumeration goes by index and
    // deleting during it would shift the remaining sub-keys and skip some.
    TStringList names;
    if (!KeyEnumSubKeys(Computer, Root, Key, &names)) return false;
    for (int32_t i = 0; i < names.GetCount(); ++i)
        if (!KeyDelete(Computer, Root, SubPath(Key, names.Get(i)))) return false;
    return true;
}

bool KeyGetClassName(const AnsiString& Computer, TRegRootType Root, const AnsiString& Key,
                     AnsiString& ClassName) {
    // Cleared first, so a failed call leaves an empty name rather than the caller's old text.
    ClassName.clear();
    TRegFrame f;
    return f.Open(Computer, Root, Key, kEnumQuery) && Ok(QueryClassName(f.Key, ClassName));
}

bool KeyEnumSubKeys(const AnsiString& Computer, TRegRootType Root, const AnsiString& Key, TStrings* List) {
    TRegFrame f;
    return f.Open(Computer, Root, Key, kEnumQuery) && EnumNames(f.Key, List, true);
}

bool KeyHasSubKeys(const AnsiString& Computer, TRegRootType Root, const AnsiString& Key) {
    TRegFrame f;
    // False can also mean that the key could not be opened, in which case the reason has been
    // collected.
    return f.Open(Computer, Root, Key, kEnumQuery) && HasSubKeys(f.Key);
}

bool OpenRegKey(const AnsiString& Computer, TRegRootType Root, const AnsiString& Key, HKEY& Handle) {
    TRegFrame f;
    // With Report off, a failed open adds no text: the result is the one sign of it, and Handle
    // keeps its old value.
    if (!f.Open(Computer, Root, Key, kEnumQuery, false)) return false;
    Handle = f.Release();
    return true;
}

bool KeyHasSubKeys0(HKEY KeyHandle, const AnsiString& SubKey) {
    // A blank SubKey means the key behind KeyHandle itself. That handle belongs to the caller and
    // is not closed here, unlike the one opened below.
    if (Sysutils::Trim(SubKey).empty()) return HasSubKeys(KeyHandle);
    HKEY key = 0;
    if (RegOpenKeyEx(KeyHandle, SubKey.c_str(), 0, kEnumQuery, &key) != static_cast<LONG>(ERROR_SUCCESS))
        return false;
    bool result = HasSubKeys(key);
    RegCloseKey(key);
    return result;
}

bool KeyEnumSubKeys0(HKEY KeyHandle, const AnsiString& SubKey, TStrings* List) {
    if (Sysutils::Trim(SubKey).empty()) return EnumNames(KeyHandle, List, true);
    HKEY key = 0;
    // Unlike in KeyHasSubKeys0, a failure to open is collected here.
    if (!Ok(RegOpenKeyEx(KeyHandle, SubKey.c_str(), 0, kEnumQuery, &key))) return false;
    bool result = EnumNames(key, List, true);
    RegCloseKey(key);
    return result;
}

bool CopyKey(const AnsiString& SourceComputer, const AnsiString& DestComputer, TRegRootType SourceRoot,
             TRegRootType DestRoot, const AnsiString& SourceKey, const AnsiString& DestKey) {
    // A copy into its own sub-tree would go on copying what it has just made.
    if (SourceRoot == DestRoot && IsSameOrBelow(DestKey, SourceKey) && IsLocal(SourceComputer) &&
        IsLocal(DestComputer))
        return Ok(ERROR_INVALID_PARAMETER);
    TRegFrame src;
    if (!src.Open(SourceComputer, SourceRoot, SourceKey, KEY_READ)) return false;
    TRegFrame dst;
    // Just the connection is made, since the destination key may not exist yet and is created
    // below with the source's class.
    if (!dst.Connect(DestComputer, DestRoot)) return false;
    AnsiString className;
    if (!Ok(QueryClassName(src.Key, className))) return false;
    if (IsRootName(DestKey)) {
        // The root cannot be created, so its own handle serves as the destination; the frame's
        // destructor recognises the shared handle.
        dst.Key = dst.Root;
    } else if (!Ok(RegCreateKeyEx(dst.Root, DestKey.c_str(), 0,
                                  className.empty() ? nullptr : className.c_str(), 0, kWrite, nullptr,
                                  &dst.Key, nullptr))) {
        return false;
    }
    TKeyCounts c;
    if (!Ok(QueryCounts(src.Key, c))) return false;
    // One buffer serves both loops, so it takes the longer of the two name lengths plus the NUL.
    std::vector<char> name(std::max(c.MaxSubKeyLen, c.MaxValueNameLen) + 1);
    std::vector<char> cls(c.MaxClassLen + 1);
    for (DWORD i = 0; i < c.SubKeys; ++i) {
        auto len = static_cast<DWORD>(name.size());
        auto clsLen = static_cast<DWORD>(cls.size());
        if (!Ok(RegEnumKeyEx(src.Key, i, name.data(), &len, nullptr, cls.data(), &clsLen, nullptr)))
            return false;
        AnsiString sub(name.data(), len);
        HKEY made = 0;
        // The recursive call opens this key again by path, so the handle is needed no further and
        // is closed at once.
        if (!Ok(RegCreateKeyEx(dst.Key, sub.c_str(), 0, clsLen > 0 ? cls.data() : nullptr, 0, kWrite, nullptr,
                               &made, nullptr)))
            return false;
        RegCloseKey(made);
        // A sub-key copied in part fails the copy (its text is collected): a caller that goes on to
        // delete the source must not be told that a copy the registry refused was made.
        if (!CopyKey(SourceComputer, DestComputer, SourceRoot, DestRoot, SubPath(SourceKey, sub),
                     SubPath(DestKey, sub)))
            return false;
    }
    for (DWORD i = 0; i < c.Values; ++i) {
        auto len = static_cast<DWORD>(name.size());
        if (!Ok(RegEnumValue(src.Key, i, name.data(), &len, nullptr, nullptr, nullptr, nullptr)))
            return false;
        AnsiString value(name.data(), len);
        DWORD type = 0;
        std::vector<uint8_t> data;
        // Type and bytes are carried over unchanged. A value of the same name in the destination
        // is replaced and its other values stay, so copying onto an existing key merges the two.
        if (!Ok(ReadValue(src.Key, value, type, data)) ||
            !Ok(RegSetValueEx(dst.Key, value.c_str(), 0, type, data.data(), static_cast<DWORD>(data.size()))))
            return false;
    }
    return true;
}

} // namespace Clregutils
