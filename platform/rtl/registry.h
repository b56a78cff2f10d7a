// Kelvor runtime: the registry of the window system, kept in files.
//
// Each root key (HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, ...) is a hive file in the user's
// configuration folder ($XDG_CONFIG_HOME, else ~/.config, then "kelvor/registry"), named after the
// root: "HKEY_CURRENT_USER.hive". A hive is a tree of keys; every key holds typed values (a type
// number and the bytes, stored exactly as written). Key and value names compare without regard to
// case and keep the case they were created with; sub-keys enumerate in name order, values in the
// order they were created.
//
// Several processes may use one hive at once: every call takes a lock file beside the hive (shared
// for reading, exclusive for changing), reads the hive again when another process has changed it,
// and every change replaces the hive file at once (written to a temporary file, then renamed), so no
// change is lost and the file is always complete. There is no lazy writing: a change is on disk when
// the call returns. A hive file holds at most Registry::MaxHiveBytes: a change that would make it
// larger fails, so that every hive written can be read again.
//
// The low-level functions (Reg*) live in the namespace Windows and report the platform's error codes
// (ERROR_SUCCESS, ERROR_FILE_NOT_FOUND, ...); they also set the calling thread's last error when they
// fail. TRegistry is the framework's class built on them. Only the local computer's registry exists:
// connecting to another computer's fails with ERROR_BAD_NETPATH ("The network path was not found.").
#pragma once

#include "platform/rtl/classes.h"
#include "platform/rtl/winbase.h"

// Registry key handles. The predefined root keys have fixed values; opened keys get values of their own.
using HKEY = uintptr_t;
using REGSAM = uint32_t;

constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000u;
constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;
constexpr HKEY HKEY_USERS = 0x80000003u;
constexpr HKEY HKEY_CURRENT_CONFIG = 0x80000005u;

// Value types.
constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_DWORD_LITTLE_ENDIAN = 4;
constexpr DWORD REG_DWORD_BIG_ENDIAN = 5;
constexpr DWORD REG_LINK = 6;
constexpr DWORD REG_MULTI_SZ = 7;
constexpr DWORD REG_RESOURCE_LIST = 8;
constexpr DWORD REG_QWORD = 11;

// Access rights of an opened key. Reading values needs KEY_QUERY_VALUE, listing sub-keys
// KEY_ENUMERATE_SUB_KEYS, writing and deleting values KEY_SET_VALUE, creating sub-keys
// KEY_CREATE_SUB_KEY; a call without the right fails with ERROR_ACCESS_DENIED. The root keys have
// every right.
constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_NOTIFY = 0x0010;
constexpr REGSAM KEY_CREATE_LINK = 0x0020;
constexpr REGSAM KEY_WOW64_64KEY = 0x0100;
constexpr REGSAM KEY_WOW64_32KEY = 0x0200;
constexpr REGSAM STANDARD_RIGHTS_READ = 0x00020000;
constexpr REGSAM STANDARD_RIGHTS_WRITE = 0x00020000;
constexpr REGSAM KEY_READ = STANDARD_RIGHTS_READ | KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS | KEY_NOTIFY;
constexpr REGSAM KEY_WRITE = STANDARD_RIGHTS_WRITE | KEY_SET_VALUE | KEY_CREATE_SUB_KEY;
constexpr REGSAM KEY_EXECUTE = KEY_READ;
constexpr REGSAM KEY_ALL_ACCESS = 0x000F003F;

// RegCreateKeyEx options and dispositions.
constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_OPTION_VOLATILE = 1;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

namespace Windows {

// Connects to the root key hKey (one of the predefined keys) of the computer MachineName: the local
// computer when MachineName is null, empty, ".", "localhost" or this computer's host name (each with
// or without a leading "\\"). Any other computer fails with ERROR_BAD_NETPATH.
LONG RegConnectRegistry(const char* MachineName, HKEY hKey, HKEY* phkResult);
// Opens SubKey below hKey (an empty or null SubKey opens hKey's key again). Sub-key paths are names
// separated by "\"; an empty name inside (a leading "\" or "\\") fails with ERROR_BAD_PATHNAME.
LONG RegOpenKeyEx(HKEY hKey, const char* SubKey, DWORD Options, REGSAM Desired, HKEY* phkResult);
// Opens SubKey below hKey, creating the missing keys (the last one with the class name Class).
LONG RegCreateKeyEx(HKEY hKey, const char* SubKey, DWORD Reserved, const char* Class, DWORD Options,
                    REGSAM Desired, void* SecurityAttributes, HKEY* phkResult, DWORD* Disposition);
LONG RegCloseKey(HKEY hKey);
// Every change is written at once, so this only checks the handle.
LONG RegFlushKey(HKEY hKey);
// Counts and longest lengths (names in characters without the NUL, data in bytes). Class gets the
// key's class name when given (ClassLen: the buffer's size in, the length out). LastWriteTime is
// not kept and comes back as 0.
LONG RegQueryInfoKey(HKEY hKey, char* Class, DWORD* ClassLen, DWORD* Reserved, DWORD* SubKeys,
                     DWORD* MaxSubKeyLen, DWORD* MaxClassLen, DWORD* Values, DWORD* MaxValueNameLen,
                     DWORD* MaxValueLen, DWORD* SecurityDescriptor, FILETIME* LastWriteTime);
// The sub-key number Index (in name order): ERROR_NO_MORE_ITEMS past the last, ERROR_MORE_DATA when
// the name (or the class) does not fit its buffer with the NUL.
LONG RegEnumKeyEx(HKEY hKey, DWORD Index, char* Name, DWORD* NameLen, DWORD* Reserved, char* Class,
                  DWORD* ClassLen, FILETIME* LastWriteTime);
// The value number Index (in creation order), with its type and data when asked for.
LONG RegEnumValue(HKEY hKey, DWORD Index, char* ValueName, DWORD* ValueNameLen, DWORD* Reserved, DWORD* Type,
                  uint8_t* Data, DWORD* DataLen);
// The value ValueName (null or empty: the key's default value). Without Data only the size is given;
// ERROR_MORE_DATA (with the size needed in *DataLen) when the data does not fit.
LONG RegQueryValueEx(HKEY hKey, const char* ValueName, DWORD* Reserved, DWORD* Type, uint8_t* Data,
                     DWORD* DataLen);
// Stores DataLen bytes of Data as the value ValueName of type Type, exactly as given. A value that
// would make the hive's file larger than Registry::MaxHiveBytes fails with ERROR_NOT_ENOUGH_MEMORY
// (as does any other change, such as a new key, that would), and the hive stays as it was.
LONG RegSetValueEx(HKEY hKey, const char* ValueName, DWORD Reserved, DWORD Type, const uint8_t* Data,
                   DWORD DataLen);
LONG RegDeleteValue(HKEY hKey, const char* ValueName);
// Deletes SubKey below hKey; a key that has sub-keys is not deleted (ERROR_ACCESS_DENIED).
LONG RegDeleteKey(HKEY hKey, const char* SubKey);

} // namespace Windows

namespace Registry {

// The most bytes a hive file holds. The reader takes no larger file (a hive read as damaged), and a
// change whose hive would be written larger is refused before anything is written: the call fails
// with ERROR_NOT_ENOUGH_MEMORY, and the file, and the keys and values as every process reads them,
// stay as they were.
constexpr int64_t MaxHiveBytes = int64_t(256) << 20;

// The folder of the hive files. Empty (the default) means the user's configuration folder, looked
// up at every call; tests point it at a folder of their own. "\" separators are accepted.
void SetHiveFolder(const AnsiString& Folder);
AnsiString HiveFolder();

// True when Text is a complete hive file as the registry writes it.
bool IsValidHive(const AnsiString& Text);

// The work of finding values by name, counted on the calling thread since it started: each value
// name tested against a name sought. Reading a hive, and finding, adding or deleting one value, cost
// a few tests each however many values the key holds; tests bound that work by it, callers take
// differences.
uint64_t ValueNameTests();
// The work of reaching sub-keys by their index (RegEnumKeyEx, and so TRegistry::GetKeyNames),
// counted on the calling thread since it started: each sub-key stepped over. Enumerating a key's
// sub-keys in order, forward or back, costs at most a step a sub-key.
uint64_t SubKeySteps();

} // namespace Registry

KELVOR_DECLARE_EXCEPTION(ERegistryException, Exception);

enum TRegDataType : uint8_t { rdUnknown, rdString, rdExpandString, rdInteger, rdBinary };

struct TRegDataInfo {
    TRegDataType RegData = rdUnknown;
    int32_t DataSize = 0;
};

struct TRegKeyInfo {
    int32_t NumSubKeys = 0;
    int32_t MaxSubKeyLen = 0;
    int32_t NumValues = 0;
    int32_t MaxValueLen = 0;
    int32_t MaxDataLen = 0;
    FILETIME FileTime;
};

// The framework's registry object: a root key, an optional current key and typed reads and writes
// of the current key's values. Key paths are relative to the current key, or to the root key when
// they begin with "\" (or when no key is open).
class TRegistry : public TObject {
public:
    // Root HKEY_CURRENT_USER, access KEY_ALL_ACCESS.
    TRegistry();
    explicit TRegistry(REGSAM AAccess);
    ~TRegistry() override;
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;
    AnsiString ClassName() const override { return "TRegistry"; }

    HKEY RootKey() const { return FRootKey; }
    // Closes the current key.
    void SetRootKey(HKEY Value);
    // The open key (0 when none) and its path below the root (no leading "\").
    HKEY CurrentKey() const { return FCurrentKey; }
    const AnsiString& CurrentPath() const { return FCurrentPath; }
    REGSAM Access() const { return FAccess; }
    void SetAccess(REGSAM Value) { FAccess = Value; }
    // Accepted and kept: every change is written at once.
    bool LazyWrite() const { return FLazyWrite; }
    void SetLazyWrite(bool Value) { FLazyWrite = Value; }

    void CloseKey();
    // Makes Key the current key, creating it when missing and CanCreate is set, opened with Access.
    // False when it cannot be opened; the current key is then unchanged.
    bool OpenKey(const AnsiString& Key, bool CanCreate);
    // OpenKey without creating, with KEY_READ access. As in the framework, Access stays KEY_READ
    // afterwards (keys opened later cannot be written until Access is set again).
    bool OpenKeyReadOnly(const AnsiString& Key);
    // Creates Key (not made current); raises ERegistryException "Failed to create key Key" on failure.
    bool CreateKey(const AnsiString& Key);
    // Deletes Key with all its sub-keys, in one change of the hive (one write of its file). A key that
    // has sub-keys is deleted only when Access holds KEY_QUERY_VALUE and KEY_ENUMERATE_SUB_KEYS.
    bool DeleteKey(const AnsiString& Key);
    bool KeyExists(const AnsiString& Key);
    // Connects RootKey to the registry of the computer UNCName; false for any computer but this one.
    bool RegistryConnect(const AnsiString& UNCName);

    bool HasSubKeys();
    bool GetKeyInfo(TRegKeyInfo& Value);
    // Replace the content of Strings by the names of the current key's sub-keys or values.
    void GetKeyNames(TStrings* Strings);
    void GetValueNames(TStrings* Strings);
    // False (and Value zeroed) when the value does not exist. REG_MULTI_SZ, REG_QWORD and other types
    // report rdUnknown.
    bool GetDataInfo(const AnsiString& ValueName, TRegDataInfo& Value);
    // -1 when the value does not exist.
    int32_t GetDataSize(const AnsiString& ValueName);
    TRegDataType GetDataType(const AnsiString& ValueName);
    bool ValueExists(const AnsiString& Name);
    bool DeleteValue(const AnsiString& Name);
    // Gives the value OldName the name NewName, keeping its type and data; nothing happens when
    // OldName does not exist or NewName does.
    void RenameValue(const AnsiString& OldName, const AnsiString& NewName);
    // Copies the key OldName with its values and sub-keys to NewName and deletes OldName when Delete
    // is set; nothing happens when OldName does not exist or NewName does.
    void MoveKey(const AnsiString& OldName, const AnsiString& NewName, bool Delete);

    // Reads raise ERegistryException: "Failed to get data for 'Name'" when the value cannot be read
    // (missing, or larger than the read's buffer), "Invalid data type for 'Name'" when its type does
    // not fit the read. ReadString of a missing value gives the empty string.
    AnsiString ReadString(const AnsiString& Name);
    int32_t ReadInteger(const AnsiString& Name);
    bool ReadBool(const AnsiString& Name);
    double ReadFloat(const AnsiString& Name);
    TDateTime ReadDateTime(const AnsiString& Name);
    TDateTime ReadDate(const AnsiString& Name);
    TDateTime ReadTime(const AnsiString& Name);
    // Copies a REG_BINARY (or untyped) value of at most BufSize bytes into Buffer and returns its size;
    // 0 when the value does not exist.
    int32_t ReadBinaryData(const AnsiString& Name, void* Buffer, int32_t BufSize);

    // Writes raise ERegistryException "Failed to set data for 'Name'" on failure.
    void WriteString(const AnsiString& Name, const AnsiString& Value);
    void WriteExpandString(const AnsiString& Name, const AnsiString& Value);
    void WriteInteger(const AnsiString& Name, int32_t Value);
    void WriteBool(const AnsiString& Name, bool Value);
    void WriteFloat(const AnsiString& Name, double Value);
    void WriteDateTime(const AnsiString& Name, TDateTime Value);
    void WriteDate(const AnsiString& Name, TDateTime Value);
    void WriteTime(const AnsiString& Name, TDateTime Value);
    void WriteBinaryData(const AnsiString& Name, const void* Buffer, int32_t BufSize);

protected:
    // Switches to the open key Value (closing the current one) with the path Path.
    void ChangeKey(HKEY Value, const AnsiString& Path);
    // The handle of Key opened with the current access, 0 when it cannot be opened.
    HKEY GetKey(const AnsiString& Key);
    HKEY GetBaseKey(bool Relative) const;
    int32_t GetData(const AnsiString& Name, void* Buffer, DWORD BufSize, DWORD& DataType);
    void PutData(const AnsiString& Name, const void* Buffer, DWORD BufSize, DWORD DataType);

private:
    HKEY FRootKey = HKEY_CURRENT_USER;
    HKEY FCurrentKey = 0;
    AnsiString FCurrentPath;
    bool FCloseRootKey = false;
    bool FLazyWrite = true;
    REGSAM FAccess = KEY_ALL_ACCESS;
};
