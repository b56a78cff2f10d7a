// Storing an object's published properties in a settings store (TClIniFile) and loading them back,
// each property as a value named after it, in the store's current key. Integers, enumerations and sets
// are integer values (a set as its bits), strings string values, a TStrings a multi-string value, a
// collection a sub-key with one sub-key "Item<i>" per item, any other object a sub-key named after the
// property. Floats are stored one at a time (StoreFloatProperty) as 10-byte 80-bit extended numbers.
//
// The store's own WriteObject and ReadObject (clini.h) store a different selection of kinds and
// number collection items "Item{i}"; they share the extended-number form defined here.
#pragma once

#include "platform/rtl/typinfo.h"

#include <array>
#include <functional>
#include <memory>

class TClIniFile;

namespace Clproptools {

// The 80-bit extended-precision number as ten little-endian bytes: the 64-bit significand with its
// explicit integer bit, then 15 bits of exponent (bias 16383) and the sign in the top bit. Built from
// the value's parts, so it does not depend on how the compiler lays out long double.
using TExtendedBytes = std::array<uint8_t, 10>;
TExtendedBytes ExtendedToBytes(long double Value);
long double ExtendedFromBytes(const TExtendedBytes& Bytes);

// Every published property of Object, in the order of its class description.
void StoreObject(TObject* Object, TClIniFile* Store);
void LoadObject(TObject* Object, TClIniFile* Store);

// A collection in the sub-key Name of the current key, item i in its sub-key "Item<i>". Loading fills
// the collection's existing items from the keys that exist and never resizes it.
void StoreCollection(TCollection* Collection, const AnsiString& Name, TClIniFile* Store);
void LoadCollection(TCollection* Collection, const AnsiString& Name, TClIniFile* Store);

// One property, under its own name in the current key. Loading keeps the property's value when nothing
// of the right type is stored, and skips a property that cannot be written.
void StoreIntegerProperty(TObject* Object, const TPropInfo* PropInfo, TClIniFile* Store);
void StoreEnumProperty(TObject* Object, const TPropInfo* PropInfo, TClIniFile* Store);
void StoreSetProperty(TObject* Object, const TPropInfo* PropInfo, TClIniFile* Store);
void StoreStringProperty(TObject* Object, const TPropInfo* PropInfo, TClIniFile* Store);
void StoreFloatProperty(TObject* Object, const TPropInfo* PropInfo, TClIniFile* Store);
void LoadIntegerProperty(TObject* Object, const TPropInfo* PropInfo, TClIniFile* Store);
void LoadEnumProperty(TObject* Object, const TPropInfo* PropInfo, TClIniFile* Store);
void LoadSetProperty(TObject* Object, const TPropInfo* PropInfo, TClIniFile* Store);
void LoadStringProperty(TObject* Object, const TPropInfo* PropInfo, TClIniFile* Store);
void LoadFloatProperty(TObject* Object, const TPropInfo* PropInfo, TClIniFile* Store);

void StoreStringList(TStrings* Strings, const AnsiString& Name, TClIniFile* Store);
void LoadStringList(TStrings* Strings, const AnsiString& Name, TClIniFile* Store);

// Restoring runs inside RestoreGuarded: a property that refuses its stored value (an enumeration out of
// range, a setter that raises) is passed over and the rest is restored; when the outermost guard ends,
// it raises EClIniError once, naming every property passed over (by key path and name) and the store.
// SetGuarded sets one property that way; outside any guard it raises that error for its property at
// once. LoadObject, LoadCollection, the Load...Property functions and the store's ReadObject use them.
void RestoreGuarded(const std::function<void()>& Restore);
void SetGuarded(TClIniFile* Store, const TPropInfo* PropInfo, const std::function<void()>& Set);

// Whether Object publishes a property of that name (letter case ignored) of the kinds integer,
// enumeration, string, set or class; GetPropertyRecord gives a copy of its description (null: none).
bool HasProperty(TObject* Object, const AnsiString& Name);
std::unique_ptr<TPropInfo> GetPropertyRecord(TObject* Object, const AnsiString& Name);

} // namespace Clproptools
