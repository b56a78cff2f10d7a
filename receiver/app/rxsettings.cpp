#include "receiver/app/rxsettings.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>

namespace Rxsettings {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The value of a number too large or too small for a double, as the C library gives it: infinity
// when its magnitude is at least 1, else 0. The magnitude follows from the place of the first
// significant digit relative to the point, plus the exponent.
double OutOfRange(const char* First, const char* Last) {
    int64_t place = 0; // decimal exponent of the first significant digit, plus one
    bool seen = false, point = false;
    const char* p = First;
    for (; p < Last && *p != 'e' && *p != 'E'; ++p) {
        if (*p == '.') {
            point = true;
        } else if (!seen && *p == '0') {
            if (point) --place;
        } else {
            seen = true;
            if (!point) ++place;
        }
    }
    if (!seen) return 0.0;
    if (p < Last) {
        int64_t e = 0;
        bool negative = false;
        ++p;
        if (p < Last && (*p == '+' || *p == '-')) negative = *p++ == '-';
        for (; p < Last; ++p)
            e = std::min<int64_t>(e * 10 + (*p - '0'), int64_t(1) << 40);
        place += negative ? -e : e;
    }
    return place > 0 ? HUGE_VAL : 0.0;
}

} // namespace

bool ParseInt(const AnsiString& Text, int32_t& Value) {
    size_t i = 0;
    const size_t n = Text.size();
    while (i < n && IsBlank(Text[i]))
        ++i;
    bool negative = false;
    if (i < n && (Text[i] == '+' || Text[i] == '-')) negative = Text[i++] == '-';
    if (i >= n || !IsDigit(Text[i])) return false;
    int64_t v = 0;
    for (; i < n && IsDigit(Text[i]); ++i)
        v = std::min<int64_t>(v * 10 + (Text[i] - '0'), int64_t(INT32_MAX) + 1);
    v = negative ? -v : std::min<int64_t>(v, INT32_MAX);
    Value = int32_t(v);
    return true;
}

double ParseFloat(const AnsiString& Text) {
    if (Text.empty()) return 0;
    AnsiString s = Text;
    for (char& c : s)
        if (c == ',') c = '.';
    size_t i = 0;
    const size_t n = s.size();
    while (i < n && IsBlank(s[i]))
        ++i;
    // The longest prefix in the form [sign] digits [. digits] [e [sign] digits], with at least one
    // digit in the mantissa; an exponent marker without digits is not part of the number.
    const size_t start = i;
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    size_t digits = 0;
    for (; i < n && IsDigit(s[i]); ++i)
        ++digits;
    if (i < n && s[i] == '.') {
        ++i;
        for (; i < n && IsDigit(s[i]); ++i)
            ++digits;
    }
    if (digits == 0) return 0;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        size_t j = i + 1;
        if (j < n && (s[j] == '+' || s[j] == '-')) ++j;
        if (j < n && IsDigit(s[j])) {
            while (j < n && IsDigit(s[j]))
                ++j;
            i = j;
        }
    }
    // from_chars takes no '+' sign and does not depend on the C library's locale.
    const char* first = s.data() + start;
    bool negative = false;
    if (*first == '+' || *first == '-') negative = *first++ == '-';
    double v = 0;
    std::from_chars_result r = std::from_chars(first, s.data() + i, v);
    if (r.ec == std::errc::result_out_of_range) v = OutOfRange(first, s.data() + i);
    return negative ? -v : v;
}

int32_t ShiftToBins(double Hz) {
    return int32_t(std::floor(Hz * 2048 / 11025 + 0.5));
}

int32_t ShiftToUnits(double Hz) {
    return int32_t(std::floor(Hz * 32768 / 11025 + 0.5));
}

double SquelchLevelOf(int32_t Threshold) {
    return 2 * std::exp(-0.08058017727639 * (100 - Threshold));
}

} // namespace Rxsettings
