// Kelvor runtime: the basic types of the framework's language and the small helpers every unit uses
// (sets, rounding, integer division on negatives, the root class TObject).
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

using Int8 = int8_t;
using ShortInt = int8_t;
using SmallInt = int16_t;
using Int32 = int32_t;
using Integer = int32_t;
using Int64 = int64_t;
using Byte = uint8_t;
using Word = uint16_t;
using Cardinal = uint32_t;
using LongWord = uint32_t;
using UInt64 = uint64_t;
using Boolean = bool;
using Single = float;
using Double = double;
using Extended = long double;
using Pointer = void*;

// Byte strings in the ANSI code page (Windows-1252 unless a unit says otherwise).
using AnsiString = std::string;
// UTF-16 text.
using WideString = std::u16string;
using WideChar = char16_t;

// Days since 1899-12-30; the fraction is the time of day.
using TDateTime = double;

// The platform's line break, and the two styles of line break that text routines know.
inline constexpr const char* sLineBreak = "\r\n";
enum TTextLineBreakStyle : uint8_t { tlbsLF, tlbsCRLF };

// Set<T>: the framework's "set of T" for enumerations with ordinals 0..255.
template <typename T> class Set {
    static_assert(std::is_enum_v<T> || std::is_integral_v<T>, "Set needs an enumeration or an integer type");

public:
    constexpr Set() = default;
    constexpr Set(std::initializer_list<T> items) {
        for (T v : items)
            Include(v);
    }

    constexpr bool Contains(T v) const {
        unsigned i = Index(v);
        return i < 256 && (FBits[i >> 6] >> (i & 63)) & 1u;
    }
    constexpr Set& Include(T v) {
        unsigned i = Index(v);
        if (i < 256) FBits[i >> 6] |= uint64_t(1) << (i & 63);
        return *this;
    }
    constexpr Set& Exclude(T v) {
        unsigned i = Index(v);
        if (i < 256) FBits[i >> 6] &= ~(uint64_t(1) << (i & 63));
        return *this;
    }
    constexpr bool Empty() const { return (FBits[0] | FBits[1] | FBits[2] | FBits[3]) == 0; }

    // The low 64 members as a bit mask (member n is bit n), as the framework stores small sets.
    constexpr uint64_t ToBits() const { return FBits[0]; }
    static constexpr Set FromBits(uint64_t bits) {
        Set s;
        s.FBits[0] = bits;
        return s;
    }

    constexpr Set operator+(const Set& o) const {
        Set r;
        for (int i = 0; i < 4; ++i)
            r.FBits[i] = FBits[i] | o.FBits[i];
        return r;
    }
    constexpr Set operator-(const Set& o) const {
        Set r;
        for (int i = 0; i < 4; ++i)
            r.FBits[i] = FBits[i] & ~o.FBits[i];
        return r;
    }
    constexpr Set operator*(const Set& o) const {
        Set r;
        for (int i = 0; i < 4; ++i)
            r.FBits[i] = FBits[i] & o.FBits[i];
        return r;
    }
    constexpr Set operator+(T v) const { return Set(*this).Include(v); }
    constexpr Set operator-(T v) const { return Set(*this).Exclude(v); }
    constexpr Set& operator+=(const Set& o) { return *this = *this + o; }
    constexpr Set& operator-=(const Set& o) { return *this = *this - o; }
    constexpr Set& operator*=(const Set& o) { return *this = *this * o; }
    constexpr Set& operator+=(T v) { return Include(v); }
    constexpr Set& operator-=(T v) { return Exclude(v); }
    constexpr bool operator==(const Set& o) const {
        return FBits[0] == o.FBits[0] && FBits[1] == o.FBits[1] && FBits[2] == o.FBits[2] &&
               FBits[3] == o.FBits[3];
    }
    // Subset test, the framework's "<=" on sets.
    constexpr bool SubsetOf(const Set& o) const { return (*this - o).Empty(); }

private:
    static constexpr unsigned Index(T v) { return static_cast<unsigned>(static_cast<int>(v)); }
    uint64_t FBits[4] = {0, 0, 0, 0};
};

namespace System {

// Round halves to even, as the framework's Round does.
inline int64_t Round(double x) {
    return static_cast<int64_t>(std::nearbyint(x));
}
inline int64_t Trunc(double x) {
    return static_cast<int64_t>(std::trunc(x));
}
inline double Int(double x) {
    return std::trunc(x);
}
inline double Frac(double x) {
    return x - std::trunc(x);
}
inline int64_t Floor(double x) {
    return static_cast<int64_t>(std::floor(x));
}
inline int64_t Ceil(double x) {
    return static_cast<int64_t>(std::ceil(x));
}

// The framework's div and mod: truncation toward zero (the same as C++ / and %).
template <typename T> constexpr T Div(T a, T b) {
    return a / b;
}
template <typename T> constexpr T Mod(T a, T b) {
    return a % b;
}
// Non-negative remainder for ring indices: PosMod(-1, 8) == 7.
template <typename T> constexpr T PosMod(T a, T b) {
    T r = a % b;
    return r < 0 ? r + (b < 0 ? -b : b) : r;
}

template <typename T> constexpr T Min(T a, T b) {
    return b < a ? b : a;
}
template <typename T> constexpr T Max(T a, T b) {
    return a < b ? b : a;
}

// The framework's string routines. Positions are 1-based as in the framework; 0 means "not found".
// Each works on AnsiString and on WideString.

// Position of the first Sub in S at or after Offset (1-based); 0 when absent, when Sub is empty or when
// Offset lies outside S.
int Pos(std::string_view Sub, std::string_view S, int Offset = 1);
int Pos(std::u16string_view Sub, std::u16string_view S, int Offset = 1);
int Pos(char Sub, std::string_view S, int Offset = 1);
int Pos(char16_t Sub, std::u16string_view S, int Offset = 1);

// Count characters of S from Index (1-based). Index below 1 counts from 1; what lies beyond the end is
// left out; a negative Count gives the empty string.
AnsiString Copy(std::string_view S, int Index, int Count);
WideString Copy(std::u16string_view S, int Index, int Count);

// Removes Count characters from Index (1-based); nothing when Index is outside S or Count <= 0.
void Delete(AnsiString& S, int Index, int Count);
void Delete(WideString& S, int Index, int Count);

// Inserts Source before position Index (1-based) of S; an Index below 1 inserts at the front, one past
// the end appends.
void Insert(std::string_view Source, AnsiString& S, int Index);
void Insert(std::u16string_view Source, WideString& S, int Index);

// Count copies of C (empty for Count <= 0).
AnsiString StringOfChar(char C, int Count);
WideString StringOfChar(char16_t C, int Count);

// ASCII a-z to upper case; every other character unchanged.
constexpr char UpCase(char C) {
    return C >= 'a' && C <= 'z' ? static_cast<char>(C - 32) : C;
}
constexpr char16_t UpCase(char16_t C) {
    return C >= u'a' && C <= u'z' ? static_cast<char16_t>(C - 32) : C;
}

// The framework's Val: converts S to a number. Leading blanks are skipped; integers take a sign and
// decimal digits or hexadecimal digits after "$" or "0x"; reals take a sign, digits, "." and an
// exponent ("E"/"e" with an optional sign), always with "." as decimal point. Code is 0 on success,
// otherwise the 1-based position of the first character that could not be used (Length + 1 when the
// text ends too early, as for "" or "-"); V is then 0. An integer that does not fit fails at the digit
// that overflows. Hexadecimal input fills the whole width: "$FFFFFFFF" gives -1 in an int32_t.
void Val(std::string_view S, int32_t& V, int& Code);
void Val(std::string_view S, int64_t& V, int& Code);
void Val(std::string_view S, double& V, int& Code);
void Val(std::string_view S, long double& V, int& Code);

} // namespace System

// Root of the class hierarchy.
class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = default;
    TObject& operator=(const TObject&) = default;
    virtual ~TObject() = default;
    // The class name as the framework reports it ("TObject", "TStringList" …).
    virtual AnsiString ClassName() const { return "TObject"; }
};
