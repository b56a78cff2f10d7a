// The framework's basic string routines (1-based positions) and Val.
#include "platform/rtl/system.h"

#include <charconv>
#include <limits>

namespace System {

namespace {

// The empty Sub is ruled out first because find would report a match for it at once. An Offset
// beyond the end, which includes any Offset into an empty S, also gives 0. The offset is turned
// into a 0-based index for find and the hit back into a 1-based one: Pos("b", "abcb", 3) searches
// from index 2, finds index 3 and returns 4.
template <typename C> int PosT(std::basic_string_view<C> Sub, std::basic_string_view<C> S, int Offset) {
    if (Sub.empty() || Offset < 1 || static_cast<size_t>(Offset) > S.size()) return 0;
    size_t p = S.find(Sub, static_cast<size_t>(Offset - 1));
    return p == std::basic_string_view<C>::npos ? 0 : static_cast<int>(p + 1);
}

// An Index below 1 is raised to 1 without shortening Count, so Copy("abc", -1, 2) gives "ab". The
// test against S.size() must come before substr, which throws when its start lies past the end;
// substr itself cuts a Count that is too large.
template <typename C> std::basic_string<C> CopyT(std::basic_string_view<C> S, int Index, int Count) {
    if (Count <= 0) return {};
    if (Index < 1) Index = 1;
    size_t start = static_cast<size_t>(Index - 1);
    if (start >= S.size()) return {};
    return std::basic_string<C>(S.substr(start, static_cast<size_t>(Count)));
}

// Unlike CopyT, an Index below 1 is not moved to 1 but leaves S as it is. A Count reaching past
// the end is cut by erase, so deleting 100 characters from position 2 of "abc" leaves "a".
template <typename C> void DeleteT(std::basic_string<C>& S, int Index, int Count) {
    if (Index < 1 || Count <= 0 || static_cast<size_t>(Index) > S.size()) return;
    S.erase(static_cast<size_t>(Index - 1), static_cast<size_t>(Count));
}

template <typename C> void InsertT(std::basic_string_view<C> Source, std::basic_string<C>& S, int Index) {
    if (Source.empty()) return;
    // Index is tested before the cast, since a negative value would turn into a huge size_t and
    // append instead of inserting at the front. Index 9 in "ab" is cut to 2, the end.
    size_t at = Index < 1 ? 0 : System::Min(static_cast<size_t>(Index - 1), S.size());
    S.insert(at, Source);
}

// Reads an integer the way Val does into a 64-bit two's-complement pattern of Bits width. Returns the
// error position (1-based) or 0.
int ParseInteger(std::string_view S, int Bits, int64_t& Out) {
    Out = 0;
    size_t i = 0, n = S.size();
    while (i < n && S[i] == ' ')
        ++i;
    bool neg = false;
    // Blanks are skipped only before the sign, so "- 5" fails at position 2.
    if (i < n && (S[i] == '+' || S[i] == '-')) {
        neg = S[i] == '-';
        ++i;
    }
    bool hex = false;
    if (i < n && S[i] == '$') {
        hex = true;
        ++i;
    } else if (i + 1 < n && S[i] == '0' && (S[i + 1] == 'x' || S[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    // A sign or prefix with no digit after it ends here: "$" gives 2 and "0x" gives 3. A lone "0"
    // is not taken for a prefix and goes on as a decimal digit.
    if (i >= n) return static_cast<int>(n + 1);
    uint64_t v = 0;
    // Largest magnitude: the whole unsigned width for hexadecimal, the signed range for decimal.
    const uint64_t hexMax = Bits == 64 ? std::numeric_limits<uint64_t>::max() : (uint64_t(1) << Bits) - 1;
    // A negative number may be one larger in magnitude: with 32 bits "-2147483648" is accepted,
    // while "2147483648" fails at its tenth character.
    const uint64_t decMax = (uint64_t(1) << (Bits - 1)) - (neg ? 0 : 1);
    for (; i < n; ++i) {
        char c = S[i];
        unsigned d;
        if (c >= '0' && c <= '9')
            d = static_cast<unsigned>(c - '0');
        else if (hex && c >= 'a' && c <= 'f')
            d = static_cast<unsigned>(c - 'a' + 10);
        else if (hex && c >= 'A' && c <= 'F')
            d = static_cast<unsigned>(c - 'A' + 10);
        else
            return static_cast<int>(i + 1);
        if (hex) {
            // Tested before the shift, so no bits are lost. Leading zeros leave v at 0 and don't
            // count toward the width.
            if (v > (hexMax >> 4)) return static_cast<int>(i + 1);
            v = (v << 4) | d;
        } else {
            // The division keeps the test itself from overflowing; it holds exactly when v * 10 +
            // d would exceed decMax.
            if (v > (decMax - d) / 10) return static_cast<int>(i + 1);
            v = v * 10 + d;
        }
    }
    // Sign-extends the 32-bit pattern, so "$FFFFFFFF" becomes -1 before any minus sign is applied.
    if (hex && Bits == 32)
        v = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(v))));
    // Negating while still unsigned lets the magnitude 2^63 become the lowest int64_t without
    // signed overflow.
    Out = neg ? static_cast<int64_t>(0 - v) : static_cast<int64_t>(v);
    return 0;
}

// Checks the whole text against the accepted form first, which yields the error position and keeps
// out words such as "inf" that from_chars would take; only then is it converted. V is cleared at
// the start, so each early return leaves 0.
template <typename F> void ValFloat(std::string_view S, F& V, int& Code) {
    V = 0;
    size_t i = 0, n = S.size();
    while (i < n && S[i] == ' ')
        ++i;
    size_t start = i;
    if (i < n && (S[i] == '+' || S[i] == '-')) ++i;
    size_t digits = 0;
    while (i < n && S[i] >= '0' && S[i] <= '9')
        ++i, ++digits;
    if (i < n && S[i] == '.') {
        ++i;
        while (i < n && S[i] >= '0' && S[i] <= '9')
            ++i, ++digits;
    }
    // Digits on both sides of the point are counted together, so ".5" and "5." pass, while "."
    // alone gives Code 2.
    if (digits == 0) {
        Code = static_cast<int>(i < n ? i + 1 : n + 1);
        return;
    }
    if (i < n && (S[i] == 'e' || S[i] == 'E')) {
        ++i;
        if (i < n && (S[i] == '+' || S[i] == '-')) ++i;
        size_t expDigits = 0;
        while (i < n && S[i] >= '0' && S[i] <= '9')
            ++i, ++expDigits;
        // An exponent mark needs at least one digit: "1e" gives Code 3 and "1e+" gives 4.
        if (expDigits == 0) {
            Code = static_cast<int>(i < n ? i + 1 : n + 1);
            return;
        }
    }
    if (i < n) {
        Code = static_cast<int>(i + 1);
        return;
    }
    // from_chars takes neither a leading '+' nor is it locale-dependent, which is what we need here.
    const char* first = S.data() + start;
    if (*first == '+') ++first;
    F value = 0;
    auto r = std::from_chars(first, S.data() + n, value);
    if (r.ec == std::errc::result_out_of_range) {
        // Overflow gives infinity and underflow zero, as the x87 conversion does; report overflow only.
        bool neg = *first == '-';
        bool big = false;
        // An exponent above zero that still overflows is a real overflow; anything else underflowed.
        for (const char* p = first; p < S.data() + n; ++p)
            if (*p == 'e' || *p == 'E') big = p[1] != '-';
        if (big) {
            Code = static_cast<int>(n);
            return;
        }
        // The sign is kept on the zero: "-1e-400" read as a double gives -0.0 with Code 0.
        value = neg ? -F(0) : F(0);
    } else if (r.ec != std::errc()) {
        Code = static_cast<int>(r.ptr - S.data() + 1);
        return;
    }
    V = value;
    Code = 0;
}

} // namespace

int Pos(std::string_view Sub, std::string_view S, int Offset) {
    return PosT(Sub, S, Offset);
}
int Pos(std::u16string_view Sub, std::u16string_view S, int Offset) {
    return PosT(Sub, S, Offset);
}
int Pos(char Sub, std::string_view S, int Offset) {
    // The view covers the parameter itself, which lives until PosT returns; its explicit length of
    // 1 lets a zero character be searched for too.
    return PosT(std::string_view(&Sub, 1), S, Offset);
}
int Pos(char16_t Sub, std::u16string_view S, int Offset) {
    return PosT(std::u16string_view(&Sub, 1), S, Offset);
}

AnsiString Copy(std::string_view S, int Index, int Count) {
    return CopyT(S, Index, Count);
}
WideString Copy(std::u16string_view S, int Index, int Count) {
    return CopyT(S, Index, Count);
}

void Delete(AnsiString& S, int Index, int Count) {
    DeleteT(S, Index, Count);
}
void Delete(WideString& S, int Index, int Count) {
    DeleteT(S, Index, Count);
}

void Insert(std::string_view Source, AnsiString& S, int Index) {
    InsertT(Source, S, Index);
}
void Insert(std::u16string_view Source, WideString& S, int Index) {
    InsertT(Source, S, Index);
}

AnsiString StringOfChar(char C, int Count) {
    // The test comes before the cast because a negative Count would become an enormous length.
    return Count > 0 ? AnsiString(static_cast<size_t>(Count), C) : AnsiString();
}
WideString StringOfChar(char16_t C, int Count) {
    return Count > 0 ? WideString(static_cast<size_t>(Count), C) : WideString();
}

void Val(std::string_view S, int32_t& V, int& Code) {
    int64_t v = 0;
    Code = ParseInteger(S, 32, v);
    // The cast can wrap in one case: "-$80000000" is sign-extended and negated to +2147483648,
    // which becomes -2147483648 here.
    V = Code == 0 ? static_cast<int32_t>(v) : 0;
}

void Val(std::string_view S, int64_t& V, int& Code) {
    int64_t v = 0;
    Code = ParseInteger(S, 64, v);
    V = Code == 0 ? v : 0;
}

void Val(std::string_view S, double& V, int& Code) {
    ValFloat(S, V, Code);
}
void Val(std::string_view S, long double& V, int& Code) {
    ValFloat(S, V, Code);
}

} // namespace System
