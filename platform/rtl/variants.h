// The framework's Variant: a value whose type is chosen at run time (unassigned, null, integer, floating
// point, date, currency, Boolean or text), with the conversions a program applies to values it is
// handed. Only what callers of the control library need: the tree's virtual sort values.
#pragma once

#include "platform/rtl/sysutils.h"

#include <cstdint>
#include <variant>

// The type codes of the framework's Variant (what VarType returns).
inline constexpr uint16_t varEmpty = 0;
inline constexpr uint16_t varNull = 1;
inline constexpr uint16_t varInteger = 3;
inline constexpr uint16_t varDouble = 5;
inline constexpr uint16_t varCurrency = 6;
inline constexpr uint16_t varDate = 7;
inline constexpr uint16_t varOleStr = 8;
inline constexpr uint16_t varBoolean = 11;
inline constexpr uint16_t varInt64 = 20;
inline constexpr uint16_t varString = 0x100;

class Variant {
public:
    // Unassigned.
    Variant() = default;
    Variant(int32_t Value) : FType(varInteger), FValue(int64_t(Value)) {}
    Variant(int64_t Value) : FType(varInt64), FValue(Value) {}
    Variant(double Value) : FType(varDouble), FValue(Value) {}
    Variant(bool Value) : FType(varBoolean), FValue(Value) {}
    Variant(const WideString& Value) : FType(varOleStr), FValue(Value) {}
    Variant(const char16_t* Value) : Variant(WideString(Value)) {}
    Variant(const AnsiString& Value) : FType(varString), FValue(Value) {}
    Variant(const char* Value) : Variant(AnsiString(Value)) {}
    static Variant Null();
    // A date and time (days since 30 December 1899, time as the fraction).
    static Variant FromDateTime(double Value);
    // A currency amount (held with four decimals, as the framework's fixed point).
    static Variant FromCurrency(long double Value);

    uint16_t VarType() const { return FType; }
    bool IsEmpty() const { return FType == varEmpty; }
    bool IsNull() const { return FType == varNull; }

private:
    friend struct VariantAccess;
    uint16_t FType = varEmpty;
    // Integers, Booleans and currency (scaled by 10000) as int64_t; floating point and dates as double.
    std::variant<std::monostate, int64_t, double, bool, WideString, AnsiString> FValue;
};

namespace Variants {

// The conversions raise EVariantError when the value does not convert ("Could not convert variant of
// type (X) into type (Y)"): a null, a text that is not a number of the kind asked for, or a value out
// of the target's range. Unassigned converts to 0, false and the empty text.
int32_t VarToInt(const Variant& V);
int64_t VarToInt64(const Variant& V);
double VarToDouble(const Variant& V);
bool VarToBool(const Variant& V);
// Currency scaled by 10000, rounded to the nearest unit.
int64_t VarToCurrency(const Variant& V);
// Text: null gives the empty text.
AnsiString VarToStr(const Variant& V);
WideString VarToWideStr(const Variant& V);

} // namespace Variants
