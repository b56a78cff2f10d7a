// The settings store's registry mode: keys below a base key (Path) of one registry root, values kept
// as registry values of the matching types. The store's current key path is relative to the base key.
#include "controls/foundation/clini.h"

#include "controls/foundation/clregutils.h"
#include "controls/foundation/clstrutils.h"
#include "controls/foundation/cltools.h"
#include "platform/rtl/registry.h"

#include <cstring>

using namespace Clstrutils;
using namespace Sysutils;

namespace {

// A base key and a key path below it, without a doubled separator between them.
AnsiString JoinRegPath(const AnsiString& Base, const AnsiString& Key) {
    // An empty key or a lone "\" stands for the base key itself.
    if (Key.empty() || Key == "\\") return Base;
    // Removes a doubled separator but does not supply a missing one: "\" and "\App" give "\App",
    // "\SOFTWARE" and "\App" give "\SOFTWARE\App". One of the two parts must bring the "\".
    if (!Base.empty() && Base.back() == '\\' && Key[0] == '\\') return Base + Key.substr(1);
    return Base + Key;
}

bool StartsWithText(const AnsiString& S, const AnsiString& Prefix) {
    return S.size() >= Prefix.size() && UpperCase(S.substr(0, Prefix.size())) == UpperCase(Prefix);
}

// The strings of a REG_MULTI_SZ block: each ends with a NUL, and one more NUL ends the list. The block's
// size counts the strings, so that a list holding empty strings reads back whole (a list of one empty
// string is two NULs, an empty list one). A block without its last NUL reads the same.
std::vector<AnsiString> MultiStrings(const std::vector<uint8_t>& Data) {
    size_t size = Data.size();
    // The last NUL is dropped as the list's end only when another NUL precedes it or it is the
    // whole block. "a\0b\0\0" shrinks from 5 bytes to 4 and gives two strings; "a\0" keeps its
    // NUL, which ends "a".
    if (size > 0 && Data[size - 1] == 0 && (size == 1 || Data[size - 2] == 0)) --size;
    std::vector<AnsiString> lines;
    AnsiString line;
    for (size_t i = 0; i < size; ++i) {
        if (Data[i] != 0) {
            line += static_cast<char>(Data[i]);
            continue;
        }
        lines.push_back(line);
        line.clear();
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// No registry value's name holds a NUL: cut there, such a name would name another value.
bool HoldsNul(const AnsiString& Name) {
    return Name.find('\0') != AnsiString::npos;
}

// Reads 4 bytes whatever the vector holds, so callers check the size first.
uint32_t DWordOf(const std::vector<uint8_t>& Data) {
    uint32_t value;
    std::memcpy(&value, Data.data(), 4);
    return value;
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// Properties

TRegRootType TClIniFile::GetRegRoot() const {
    // FRegRoot holds a handle, so the enumerator is found by converting each one and comparing.
    // The values between the two bounds have to be consecutive.
    for (int root = rrtHKEY_CLASSES_ROOT; root <= rrtHKEY_CURRENT_CONFIG; ++root)
        if (Clregutils::RootTypeToHandle(static_cast<TRegRootType>(root)) == FRegRoot)
            return static_cast<TRegRootType>(root);
    return rrtHKEY_CURRENT_USER;
}

void TClIniFile::SetRegRoot(TRegRootType Value) {
    // An unknown root leaves the base where it was.
    if (const HKEY root = Clregutils::RootTypeToHandle(Value); root != static_cast<HKEY>(-1)) FRegRoot = root;
    // The open key still belongs to the previous root, so the base and the current key are opened
    // again below FRegRoot, and created there if missing.
    if (FRegistry) {
        FRegistry->SetRootKey(FRegRoot);
        OpenRegistryPath();
    }
}

void TClIniFile::SetLazyWrite(bool Value) {
    FLazyWrite = Value;
    if (FRegistry) FRegistry->SetLazyWrite(Value);
}

void TClIniFile::SetPath(const AnsiString& Value) {
    if (Value == FPath) return;
    if (!FUseRegistry) {
        FPath = Value;
        return;
    }
    // The base key is kept with a leading "\" and without the trailing one, as the prefix test in
    // OpenRegistryKey needs it: "Software\App\" becomes "\Software\App", and an empty path becomes
    // "\".
    AnsiString path = Value;
    if (!path.empty() && path.back() == '\\') path.pop_back();
    if (path.empty()) path = "\\";
    if (path[0] != '\\') path.insert(path.begin(), '\\');
    FRegistry->CloseKey();
    // Opening the key, with creation allowed, is the test of the new base. If it fails, FPath
    // keeps its old value and OpenRegistryPath opens the old base again.
    if (FRegistry->OpenKey(path, true)) FPath = path;
    OpenRegistryPath();
}

void TClIniFile::SetUseRegistry(bool Value) {
    if (Value == FUseRegistry) return;
    if (!Value) {
        FRegistry.reset();
        FUseRegistry = false;
        // The file and the delimiter of file mode come back: a base key is no file name.
        FPath = FFilePath;
        FDelimiter = FFileDelimiter;
        FCurrentPath = EntryPath(FCurrentEntry);
        return;
    }
    FRegistry = std::make_unique<TRegistry>();
    FRegistry->SetRootKey(FRegRoot);
    FRegistry->SetLazyWrite(FLazyWrite);
    FUseRegistry = true;
    // Saved before the lines below change both fields. An empty file name is saved as empty,
    // although the base key then becomes "\SOFTWARE".
    FFilePath = FPath;
    FFileDelimiter = FDelimiter;
    // Registry paths always use "\"; the file tree's current key has no meaning here.
    FDelimiter = '\\';
    if (FPath.empty()) FPath = "\\SOFTWARE";
    OpenRegistryPath();
}

// Needs FRegistry, its root and FPath to be set. A current key that cannot be opened below the
// base is given up for the base itself. That second open can fail too and nothing is returned,
// which is why RegQuery and RegWrite test CurrentKey for 0.
void TClIniFile::OpenRegistryPath() {
    FRegistry->CloseKey();
    if (!FRegistry->OpenKey(JoinRegPath(FPath, FCurrentPath), true)) {
        FCurrentPath = "\\";
        FRegistry->OpenKey(FPath, true);
    }
}

// ---------------------------------------------------------------------------------------------------
// Keys

bool TClIniFile::OpenRegistryKey(const AnsiString& Key, bool CanCreate) {
    AnsiString key = Key;
    // A key without a leading "\" counts from the current key: "Win" becomes "\App\Win" below
    // "\App", and "\Win" below "\".
    if (key[0] != '\\')
        key = JoinRegPath(FCurrentPath.back() == '\\' ? FCurrentPath : FCurrentPath + "\\", key);
    if (key.size() > 1 && key.back() == '\\') key.pop_back();
    // The leading "\" makes the saved path absolute, so that it can be reopened after a failure.
    // FCurrentPath is not changed in that case and still fits the open key.
    const AnsiString previous = "\\" + FRegistry->CurrentPath();
    FRegistry->CloseKey();
    if (!FRegistry->OpenKey(JoinRegPath(FPath, key), CanCreate)) {
        FRegistry->OpenKey(previous, true);
        return false;
    }
    AnsiString current = FRegistry->CurrentPath();
    if (current.empty() || current[0] != '\\') current.insert(current.begin(), '\\');
    // Cuts the base off to get the store's relative form: with FPath "\SOFTWARE", "\SOFTWARE\App"
    // gives "\App", and "\SOFTWARE" gives an empty string, which becomes "\". A base of "\" is
    // left out, as erasing it would take the leading separator.
    if (FPath != "\\" && StartsWithText(current, FPath)) current.erase(0, FPath.size());
    FCurrentPath = current.empty() ? AnsiString("\\") : current;
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Values

bool TClIniFile::RegQuery(const AnsiString& Key, const AnsiString& ValueName, uint32_t& Type,
                          std::vector<uint8_t>& Data) {
    if (HoldsNul(ValueName)) return false;
    TKeyRestore restore(*this);
    if (!OpenKey(Key, false) || FRegistry->CurrentKey() == 0) return false;
    // The first call has no buffer and only asks for the size; the second fetches the bytes. A
    // value that grows in between makes the second call, and so the query, fail.
    DWORD type = 0, size = 0;
    if (Windows::RegQueryValueEx(FRegistry->CurrentKey(), ValueName.c_str(), nullptr, &type, nullptr,
                                 &size) != ERROR_SUCCESS)
        return false;
    Data.assign(size, 0);
    if (Windows::RegQueryValueEx(FRegistry->CurrentKey(), ValueName.c_str(), nullptr, &type, Data.data(),
                                 &size) != ERROR_SUCCESS)
        return false;
    // The second call sets the size it delivered, which is smaller if the value shrank in between.
    // The callers' tests for exactly 4 or 8 bytes rely on it.
    Data.resize(size);
    Type = type;
    return true;
}

bool TClIniFile::RegWrite(const AnsiString& Key, const AnsiString& ValueName, uint32_t Type, const void* Data,
                          uint32_t Size) {
    // A registry name ends at its first NUL: written, the value would be another one's.
    if (const size_t at = ValueName.find('\0'); at != AnsiString::npos)
        throw EClIniError("Cannot write the value \"" + ValueName.substr(0, at) +
                          "\" of the registry key \"" + JoinRegPath(FPath, FullKey(Key)) +
                          "\": a registry value name cannot hold the NUL character at position " +
                          IntToStr(int32_t(at + 1)));
    // A name with a NUL has been refused by now, so it creates no key. An error from RegSetValueEx
    // is returned as false, not thrown.
    TKeyRestore restore(*this);
    if (!OpenKey(Key, true) || FRegistry->CurrentKey() == 0) return false;
    return Windows::RegSetValueEx(FRegistry->CurrentKey(), ValueName.c_str(), 0, Type,
                                  static_cast<const uint8_t*>(Data), Size) == ERROR_SUCCESS;
}

bool TClIniFile::RegReadBool(const AnsiString& Key, const AnsiString& ValueName, bool Default, bool& Value) {
    Value = Default;
    int32_t number = 0;
    // The type rule is that of RegReadInteger: a 4-byte REG_DWORD, where any number but 0 is true.
    // The 0 passed as default is not used, since a failure returns with Default in Value.
    if (!RegReadInteger(Key, ValueName, 0, number)) return false;
    Value = number != 0;
    return true;
}

bool TClIniFile::RegReadInteger(const AnsiString& Key, const AnsiString& ValueName, int32_t Default,
                                int32_t& Value) {
    // Set first, so that each failing return leaves the default with the caller; RegReadString and
    // RegReadDouble do the same.
    Value = Default;
    uint32_t type = 0;
    std::vector<uint8_t> data;
    if (!RegQuery(Key, ValueName, type, data) || type != REG_DWORD || data.size() != 4) return false;
    Value = static_cast<int32_t>(DWordOf(data));
    return true;
}

bool TClIniFile::RegReadString(const AnsiString& Key, const AnsiString& ValueName, const AnsiString& Default,
                               AnsiString& Value) {
    Value = Default;
    uint32_t type = 0;
    std::vector<uint8_t> data;
    if (!RegQuery(Key, ValueName, type, data)) return false;
    switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ: {
        const auto* text = reinterpret_cast<const char*>(data.data());
        // Stored text need not end with a NUL, so strnlen stops at the first NUL or at the block's
        // end. Variables in a REG_EXPAND_SZ text are not expanded.
        Value = data.size() <= 1 ? AnsiString() : AnsiString(text, strnlen(text, data.size()));
        return true;
    }
    case REG_MULTI_SZ:
        // Each line gets a line break, the last one too: "a" and "b" give "a\r\nb\r\n", and an
        // empty list gives an empty text.
        Value.clear();
        for (const AnsiString& line : MultiStrings(data))
            Value += line + "\r\n";
        return true;
    case REG_DWORD:
        if (data.size() != 4) return false;
        Value = IntToStr(static_cast<int32_t>(DWordOf(data)));
        return true;
    case REG_BINARY:
        Value = Data2Str(data.data(), static_cast<int32_t>(data.size()));
        return true;
    default:
        return false;
    }
}

bool TClIniFile::RegReadDouble(const AnsiString& Key, const AnsiString& ValueName, double Default,
                               double& Value) {
    Value = Default;
    uint32_t type = 0;
    std::vector<uint8_t> data;
    // The registry has no type for a double, so its 8 raw bytes are kept as REG_BINARY. A block of
    // another length is refused.
    if (!RegQuery(Key, ValueName, type, data) || type != REG_BINARY || data.size() != 8) return false;
    std::memcpy(&Value, data.data(), 8);
    return true;
}

// Size is the buffer's room on entry and the stored length on return. With 16 bytes stored and
// Size 10, nothing is copied, Size becomes 16 and the result is false, so a caller can try again
// with a larger buffer. If the value is missing or of another type, Size stays as it was.
bool TClIniFile::RegReadBinary(const AnsiString& Key, const AnsiString& ValueName, void* Buffer,
                               int32_t& Size) {
    uint32_t type = 0;
    std::vector<uint8_t> data;
    if (!RegQuery(Key, ValueName, type, data) || type != REG_BINARY) return false;
    const auto stored = static_cast<int32_t>(data.size());
    const bool fits = Size >= stored;
    if (fits && stored > 0) std::memcpy(Buffer, data.data(), data.size());
    Size = stored;
    return fits;
}

bool TClIniFile::RegReadMultiString(const AnsiString& Key, const AnsiString& ValueName, TStrings* Strings) {
    uint32_t type = 0;
    std::vector<uint8_t> data;
    // Tested before Clear, so that a failed read leaves the list as it was.
    if (!RegQuery(Key, ValueName, type, data) || type != REG_MULTI_SZ || Strings == nullptr) return false;
    Strings->Clear();
    for (const AnsiString& line : MultiStrings(data))
        Strings->Add(line);
    return true;
}

bool TClIniFile::RegWriteInteger(const AnsiString& Key, const AnsiString& ValueName, int32_t Value) {
    return RegWrite(Key, ValueName, REG_DWORD, &Value, 4);
}

void TClIniFile::RefuseRegistryNul(const AnsiString& Key, const AnsiString& ValueName,
                                   const AnsiString& Text) const {
    const size_t at = Text.find('\0');
    if (at == AnsiString::npos) return;
    // A registry string ends at its first NUL: written, it would read back cut there.
    throw EClIniError("Cannot write the value \"" + ValueName + "\" of the registry key \"" +
                      JoinRegPath(FPath, FullKey(Key)) +
                      "\": a registry string cannot hold the NUL character at " + "position " +
                      IntToStr(int32_t(at + 1)));
}

bool TClIniFile::RegWriteString(const AnsiString& Key, const AnsiString& ValueName, const AnsiString& Value) {
    RefuseRegistryNul(Key, ValueName, Value);
    // The size includes the closing NUL: "abc" takes 4 bytes, and an empty string takes 1.
    return RegWrite(Key, ValueName, REG_SZ, Value.c_str(), static_cast<uint32_t>(Value.size() + 1));
}

bool TClIniFile::RegWriteBinary(const AnsiString& Key, const AnsiString& ValueName, const void* Buffer,
                                int32_t Size) {
    // A negative size writes an empty value; cast directly, -1 would become 4294967295.
    return RegWrite(Key, ValueName, REG_BINARY, Buffer, static_cast<uint32_t>(Size > 0 ? Size : 0));
}

bool TClIniFile::RegWriteMultiString(const AnsiString& Key, const AnsiString& ValueName, TStrings* Strings) {
    AnsiString block;
    // All strings are checked before the block is built, as a NUL inside one would split it in two
    // on reading. A null list passes both loops and is written as an empty list.
    for (int i = 0; Strings != nullptr && i < Strings->GetCount(); ++i)
        RefuseRegistryNul(Key, ValueName, Strings->Get(i));
    for (int i = 0; Strings != nullptr && i < Strings->GetCount(); ++i) {
        block += Strings->Get(i);
        block += '\0';
    }
    // Ends the list. "a" and an empty string give "a\0\0\0", from which MultiStrings drops the
    // last NUL and finds both strings again.
    block += '\0';
    return RegWrite(Key, ValueName, REG_MULTI_SZ, block.data(), static_cast<uint32_t>(block.size()));
}

bool TClIniFile::RegValueExists(const AnsiString& Key, const AnsiString& ValueName) {
    if (HoldsNul(ValueName)) return false;
    TKeyRestore restore(*this);
    return OpenKey(Key, false) && FRegistry->ValueExists(ValueName);
}

TClValueType TClIniFile::RegGetValueType(const AnsiString& Key, const AnsiString& ValueName) {
    uint32_t type = 0;
    std::vector<uint8_t> data;
    bool found = false;
    // Without a value name the question is about Key as an entry: the value that bears its own
    // name in the parent key. An empty parent becomes "\", the base key.
    if (ValueName.empty()) {
        const AnsiString parent = ParentKey(Key);
        found = RegQuery(parent.empty() ? AnsiString("\\") : parent, OwnKey(Key), type, data);
    } else {
        found = RegQuery(Key, ValueName, type, data);
    }
    if (!found) return evtUnknown;
    switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
        return evtString;
    case REG_BINARY:
        return evtBinary;
    case REG_DWORD:
        return evtInt;
    case REG_MULTI_SZ:
        return evtMultiString;
    default:
        return evtUnknown;
    }
}

// ---------------------------------------------------------------------------------------------------
// Structure

bool TClIniFile::RegEnumNames(const AnsiString& Key, TStrings* Strings, bool SubKeys) {
    TKeyRestore restore(*this);
    if (!OpenKey(Key, true) || Strings == nullptr) return false;
    if (SubKeys) {
        FRegistry->GetKeyNames(Strings);
        return true;
    }
    // The filter below runs from the last name to the first, because Delete moves the later names
    // down.
    FRegistry->GetValueNames(Strings);
    // A name that is also a sub-key counts as a sub-key only.
    for (int i = Strings->GetCount() - 1; i >= 0; --i)
        if (FRegistry->KeyExists(Strings->Get(i))) Strings->Delete(i);
    return true;
}

bool TClIniFile::RegDelete(const AnsiString& Key, const AnsiString& ValueName) {
    if (!ValueName.empty()) {
        if (HoldsNul(ValueName)) return false;
        TKeyRestore restore(*this);
        return OpenKey(Key, false) && FRegistry->DeleteValue(ValueName);
    }
    const AnsiString full = FullKey(Key);
    // Windows NT does not delete a key that still has sub-keys. RegClearKey calls RegDelete for
    // each sub-key, which comes back here, so the tree is emptied from its leaves up.
    if (Cltools::IsWinNT) RegClearKey(Key);
    const AnsiString previous = "\\" + FRegistry->CurrentPath();
    FRegistry->CloseKey();
    const bool deleted = FRegistry->DeleteKey(JoinRegPath(FPath, full));
    FRegistry->OpenKey(previous, true);
    const AnsiString parent = ParentKey(Key);
    TKeyRestore restore(*this);
    // A value can share the deleted key's name, and RegEnumNames hides it while the key exists. It
    // goes too, or it would turn up in the next listing. The result tells only about the key.
    if (OpenKey(parent.empty() ? AnsiString("\\") : parent, false)) FRegistry->DeleteValue(OwnKey(Key));
    return deleted;
}

bool TClIniFile::RegClearKey(const AnsiString& Key) {
    TStringList keys, values;
    {
        TKeyRestore restore(*this);
        if (!OpenKey(Key, false)) return false;
        // The names are collected before the first deletion, so that the enumeration does not run
        // over a changing key.
        FRegistry->GetKeyNames(&keys);
    }
    for (int i = 0; i < keys.GetCount(); ++i)
        RegDelete(Key.empty() ? keys.Get(i) : Key + "\\" + keys.Get(i), AnsiString());
    TKeyRestore restore(*this);
    if (!OpenKey(Key, false)) return false;
    FRegistry->GetValueNames(&values);
    for (int i = 0; i < values.GetCount(); ++i)
        FRegistry->DeleteValue(values.Get(i));
    // True means that the key could be opened; the results of the single deletions are not looked
    // at.
    return true;
}

bool TClIniFile::RegRenameValue(const AnsiString& Key, const AnsiString& ValueName,
                                const AnsiString& NewName) {
    if (HoldsNul(ValueName) || HoldsNul(NewName)) return false;
    TKeyRestore restore(*this);
    if (!OpenKey(Key, false)) return false;
    // The registry's rename quietly does nothing for a missing value or a taken name: say so.
    if (!FRegistry->ValueExists(ValueName) || FRegistry->ValueExists(NewName)) return false;
    try {
        FRegistry->RenameValue(ValueName, NewName);
    } catch (const Exception&) {
        return false;
    }
    // The new name's presence decides, as a rename that did nothing need not raise an exception.
    return FRegistry->ValueExists(NewName);
}
