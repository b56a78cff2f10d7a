/*
 * Builds the special variants (null, dates, currency) and converts a variant of some type to a
 * number, a Boolean, currency or text. A conversion looks at the type code first and then reads
 * the matching alternative of the stored value, so the code and the alternative must agree.
 * Integer and floating-point conversions share IntegerOf and DoubleOf, which take the target type
 * so that the error can name it. A value that does not convert ends in CannotConvert, which
 * throws.
 */
#include "platform/rtl/variants.h"

#include "platform/rtl/codepages.h"

#include <cmath>
#include <limits>

// Gives this file access to the private fields of Variant. It stands outside the unnamed namespace
// because the friend declaration in Variant names a global struct. T in Make must be exactly the
// alternative that belongs to Type, since the readers fetch it by that type.
struct VariantAccess {
    static const auto& Value(const Variant& V) { return V.FValue; }
    template <typename T> static Variant Make(uint16_t Type, T Value) {
        Variant v;
        v.FType = Type;
        v.FValue = Value;
        return v;
    }
};

Variant Variant::Null() {
    Variant v;
    v.FType = varNull;
    return v;
}

Variant Variant::FromDateTime(double Value) {
    return VariantAccess::Make(varDate, Value);
}

Variant Variant::FromCurrency(long double Value) {
    // Scales to ten-thousandths and rounds halves away from zero: 1.23456 becomes 12345.6 and is
    // held as 12346.
    return VariantAccess::Make(varCurrency, static_cast<int64_t>(std::llround(Value * 10000.0L)));
}

namespace Variants {

namespace {

const char* TypeName(uint16_t Type) {
    switch (Type) {
    case varEmpty:
        return "Empty";
    case varNull:
        return "Null";
    case varInteger:
        return "Integer";
    case varDouble:
        return "Double";
    case varCurrency:
        return "Currency";
    case varDate:
        return "Date";
    case varOleStr:
        return "OleStr";
    case varBoolean:
        return "Boolean";
    case varInt64:
        return "Int64";
    case varString:
        return "String";
    default:
        return "Unknown";
    }
}

[[noreturn]] void CannotConvert(const Variant& V, uint16_t Target) {
    throw EVariantError(AnsiString("Could not convert variant of type (") + TypeName(V.VarType()) +
                        ") into type (" + TypeName(Target) + ")");
}

// Wide text goes through the code page. A variant that holds no text gives an empty string, so
// callers check IsText first.
AnsiString TextOf(const Variant& V) {
    const auto& value = VariantAccess::Value(V);
    if (const auto* wide = std::get_if<WideString>(&value)) return Codepages::WideToAnsi(*wide);
    if (const auto* ansi = std::get_if<AnsiString>(&value)) return *ansi;
    return {};
}

bool IsText(const Variant& V) {
    return V.VarType() == varOleStr || V.VarType() == varString;
}

// The value as a double, for every type but null and text.
double NumberOf(const Variant& V) {
    const auto& value = VariantAccess::Value(V);
    switch (V.VarType()) {
    case varEmpty:
        return 0;
    case varBoolean:
        // True is -1 as a number, as in the framework.
        return std::get<bool>(value) ? -1 : 0;
    case varCurrency:
        return static_cast<double>(std::get<int64_t>(value)) / 10000.0;
    case varDouble:
    case varDate:
        return std::get<double>(value);
    default:
        // Both integer types are held as int64_t. Null and text would make std::get throw here, so
        // callers must sort them out before the call.
        return static_cast<double>(std::get<int64_t>(value));
    }
}

// The value as a double for a conversion to Target: null and texts that are no number do not convert.
double DoubleOf(const Variant& V, uint16_t Target) {
    if (V.IsNull()) CannotConvert(V, Target);
    if (!IsText(V)) return NumberOf(V);
    double d = 0;
    if (!Sysutils::TextToFloat(TextOf(V), d)) CannotConvert(V, Target);
    return d;
}

// Integers are taken as they are and integer text is parsed directly, which keeps digits a double
// would lose above 2^53. The text "2.7" fails that parse, goes through DoubleOf and gives 3.
int64_t IntegerOf(const Variant& V, uint16_t Target, int64_t Min, int64_t Max) {
    int64_t r = 0;
    if (V.VarType() == varInteger || V.VarType() == varInt64) {
        r = std::get<int64_t>(VariantAccess::Value(V));
    } else if (!IsText(V) || !Sysutils::TryStrToInt64(TextOf(V), r)) {
        // Everything else (a text that is no integer too) by its floating-point value, rounded.
        double d = DoubleOf(V, Target);
        // NaN would pass the magnitude test, hence the separate finite check. The limit lies just
        // below 2^63 (about 9.223e18), so the rounded value fits in int64_t.
        if (!std::isfinite(d) || std::fabs(d) >= 9.2e18) CannotConvert(V, Target);
        r = System::Round(d);
    }
    // The narrower targets are enforced here: 3000000000 passes for VarToInt64 but raises for
    // VarToInt.
    if (r < Min || r > Max) CannotConvert(V, Target);
    return r;
}

} // namespace

int32_t VarToInt(const Variant& V) {
    return static_cast<int32_t>(
        IntegerOf(V, varInteger, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

int64_t VarToInt64(const Variant& V) {
    return IntegerOf(V, varInt64, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max());
}

double VarToDouble(const Variant& V) {
    return DoubleOf(V, varDouble);
}

// Numbers are true unless zero. Text may be "true" or "false" in either case with blanks around
// it, or a number, so " 2 " is true and "0" is false.
bool VarToBool(const Variant& V) {
    if (V.IsNull()) CannotConvert(V, varBoolean);
    if (V.VarType() == varBoolean) return std::get<bool>(VariantAccess::Value(V));
    if (!IsText(V)) return NumberOf(V) != 0;
    AnsiString text = Sysutils::Trim(TextOf(V));
    if (Sysutils::SameText(text, "true")) return true;
    if (Sysutils::SameText(text, "false")) return false;
    double d = 0;
    if (!Sysutils::TextToFloat(text, d)) CannotConvert(V, varBoolean);
    return d != 0;
}

int64_t VarToCurrency(const Variant& V) {
    // Returned without a detour through double, which could not hold large scaled amounts exactly.
    if (V.VarType() == varCurrency) return std::get<int64_t>(VariantAccess::Value(V));
    double d = VarToDouble(V);
    // 9.2e14 times 10000 is 9.2e18, still inside int64_t, so the scaling below cannot overflow.
    if (!std::isfinite(d) || std::fabs(d) >= 9.2e14) CannotConvert(V, varCurrency);
    return std::llround(static_cast<long double>(d) * 10000.0L);
}

AnsiString VarToStr(const Variant& V) {
    const auto& value = VariantAccess::Value(V);
    switch (V.VarType()) {
    case varEmpty:
    case varNull:
        return {};
    case varOleStr:
    case varString:
        return TextOf(V);
    case varBoolean:
        return std::get<bool>(value) ? "True" : "False";
    case varInteger:
    case varInt64:
        return Sysutils::IntToStr(std::get<int64_t>(value));
    case varDate:
        return Sysutils::DateTimeToStr(std::get<double>(value));
    default:
        // Doubles and currency end up here. NumberOf removes the currency scale first, so a held
        // 12345 is written as the number 1.2345.
        return Sysutils::FloatToStr(NumberOf(V));
    }
}

WideString VarToWideStr(const Variant& V) {
    // Wide text is returned directly, because a trip through AnsiString could lose characters the
    // code page lacks.
    if (V.VarType() == varOleStr) return std::get<WideString>(VariantAccess::Value(V));
    return Codepages::AnsiToWide(VarToStr(V));
}

} // namespace Variants
