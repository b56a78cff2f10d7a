// Free functions over the registry of this or another computer: testing, reading, writing, renaming
// and deleting values; creating, listing, clearing, deleting and copying keys; and the names of root
// keys and value types.
//
// Every function that takes Computer, Root and Key connects to Root on Computer (this computer when
// Computer is empty; any other computer fails with "The network path was not found."), opens Key
// below it (Key is a path of names separated by "\"; a Key that is exactly a root key's name means the
// root itself) and closes everything before it returns. Nothing raises: a failure is the result false
// and, where stated, the system's text for the error appended to the pending errors, which
// GetLastRegError hands out (and empties).
//
// The pending errors are program-wide and not locked: one thread at a time.
#pragma once

// TRegRootType is declared with the settings store, which keeps its registry base by it.
#include "controls/foundation/clini.h"
#include "platform/rtl/registry.h"

namespace Clregutils {

// The long names match exactly ("HKEY_CURRENT_USER"), letter case included; any other text is
// rrtUnknown.
TRegRootType NameToRootType(const AnsiString& Name);
// "HKEY_CURRENT_USER" ...; empty for rrtUnknown.
AnsiString RootTypeName(TRegRootType Root);
// "HKCU" ... ("HKEY_USERS" has no short form); empty for rrtUnknown.
AnsiString RootTypeShortName(TRegRootType Root);
// The predefined key; HKEY(-1), no key, for rrtUnknown.
HKEY RootTypeToHandle(TRegRootType Root);
// "REG_SZ" ... "REG_RESOURCE_LIST" for the types 1 to 8, "REG_NONE" for any other number.
AnsiString ValueTypeToString(uint32_t ValueType);
// False when Name holds a character below the blank, "*" or "?"; an empty name is valid.
bool IsValidKeyName(const AnsiString& Name);

// The pending error texts, each followed by CR LF, and no more pending errors; empty when none.
AnsiString GetLastRegError();

// Exists tells whether the value (empty ValueName: the key's default value) can be read.
bool KeyHasValue(const AnsiString& Computer, TRegRootType Root, const AnsiString& Key,
                 const AnsiString& ValueName, bool& Exists);
// Writes Size bytes of Data as the value ValueName of the registry type ValueType.
bool KeySetValue(const AnsiString& Computer, TRegRootType Root, const AnsiString& Key,
                 const AnsiString& ValueName, uint32_t ValueType, const void* Data, int32_t Size);
bool KeyDeleteValue(const AnsiString& Computer, TRegRootType Root, const AnsiString& Key,
                    const AnsiString& ValueName);
// Gives the value OldName the name NewName with its type and data. Fails ("Value name already
// exists") when NewName exists; when the old value cannot be deleted, only the old value remains.
bool KeyRenameValue(const AnsiString& Computer, TRegRootType Root, const AnsiString& Key,
                    const AnsiString& OldName, const AnsiString& NewName);
// Creates SubKey below Key with the class name ClassName (none when empty).
bool KeyCreateSubKey(const AnsiString& Computer, TRegRootType Root, const AnsiString& Key,
                     const AnsiString& SubKey, const AnsiString& ClassName);
// Deletes Key with its sub-keys; a Key without "\" lies directly below Root. An empty Key or a root
// key's name is refused before anything is deleted.
bool KeyDelete(const AnsiString& Computer, TRegRootType Root, const AnsiString& Key);
// Deletes every sub-key of Key; the first failure ends it.
bool KeyClear(const AnsiString& Computer, TRegRootType Root, const AnsiString& Key);
// Copies SourceKey with its class name, sub-keys and values to DestKey (created when missing). A
// failure ends the copy of the key where it happened; what was copied stays. A destination inside
// the source on the same registry is refused.
bool CopyKey(const AnsiString& SourceComputer, const AnsiString& DestComputer, TRegRootType SourceRoot,
             TRegRootType DestRoot, const AnsiString& SourceKey, const AnsiString& DestKey);
bool KeyGetClassName(const AnsiString& Computer, TRegRootType Root, const AnsiString& Key,
                     AnsiString& ClassName);
// Append the names of the key's values / sub-keys to List.
bool KeyEnumValues(const AnsiString& Computer, TRegRootType Root, const AnsiString& Key, TStrings* List);
bool KeyEnumSubKeys(const AnsiString& Computer, TRegRootType Root, const AnsiString& Key, TStrings* List);
// The value's registry type and its data as text: strings up to their first NUL, REG_DWORD in
// decimal, REG_MULTI_SZ joined by CR LF, anything else as hexadecimal bytes each followed by a blank.
// Reserved is not touched.
bool KeyGetValueInfo(const AnsiString& Computer, TRegRootType Root, const AnsiString& Key,
                     const AnsiString& ValueName, uint32_t& ValueType, AnsiString& ValueText,
                     int32_t& Reserved);
// True when the key has a sub-key; false also on any failure.
bool KeyHasSubKeys(const AnsiString& Computer, TRegRootType Root, const AnsiString& Key);
// Opens the key for listing and reading; the caller closes Handle (RegCloseKey). For a root key's name
// Handle is the predefined root key. No error text is collected.
bool OpenRegKey(const AnsiString& Computer, TRegRootType Root, const AnsiString& Key, HKEY& Handle);
// KeyHasSubKeys and KeyEnumSubKeys for SubKey below an open key; an empty (or blank) SubKey means the
// open key itself. KeyHasSubKeys0 collects no error text.
bool KeyHasSubKeys0(HKEY KeyHandle, const AnsiString& SubKey);
bool KeyEnumSubKeys0(HKEY KeyHandle, const AnsiString& SubKey, TStrings* List);

inline constexpr const char* SValueNameExists = "Value name already exists";

} // namespace Clregutils
