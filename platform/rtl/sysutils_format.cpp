// Format, integer and floating-point conversion.
#include "platform/rtl/codepages.h"
#include "platform/rtl/sysutils.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

TFormatSettings Sysutils::FormatSettings;

namespace Sysutils {

namespace {

// ---------------------------------------------------------------------------------------------------
// Decimal digits of a float

// Value = 0.Digits x 10^Exponent; Digits holds no trailing zeros and is empty for zero.
struct TFloatRec {
    int Exponent = 0;
    bool Negative = false;
    bool Nan = false;
    bool Inf = false;
    char Digits[20] = {};
    int Count = 0;
};

constexpr int kMaxPrecision = 18;
constexpr int kNoDecimalLimit = 9999;

// The framework's FloatToDecimal: the value taken to 18 significant digits, then rounded half away from
// zero to at most Precision significant digits and at most Decimals digits after the point.
TFloatRec FloatToDecimal(long double Value, int Precision, int Decimals) {
    TFloatRec r;
    if (std::isnan(Value)) {
        r.Nan = true;
        return r;
    }
    r.Negative = std::signbit(Value);
    if (std::isinf(Value)) {
        r.Inf = true;
        return r;
    }
    if (Value == 0) {
        r.Negative = false;
        return r;
    }
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(Value), std::chars_format::scientific,
                             kMaxPrecision - 1);
    *res.ptr = '\0';
    // buf: d.ddddddddddddddddde[+-]xx
    char digits[kMaxPrecision + 1];
    int n = 0;
    const char* p = buf;
    for (; *p != 'e'; ++p)
        if (*p != '.') digits[n++] = *p;
    int exp10 = std::atoi(p + 1);
    r.Exponent = exp10 + 1;

    if (Precision < 1) Precision = 1;
    if (Precision > kMaxPrecision) Precision = kMaxPrecision;
    int keep = Precision;
    if (Decimals < kNoDecimalLimit && r.Exponent + Decimals < keep) keep = r.Exponent + Decimals;
    if (keep < 0) {
        r.Negative = false;
        r.Exponent = 0;
        return r;
    }
    if (keep < n) {
        bool up = digits[keep] >= '5';
        n = keep;
        if (up) {
            int i = n - 1;
            while (i >= 0 && digits[i] == '9')
                digits[i--] = '0';
            if (i >= 0) {
                ++digits[i];
            } else {
                // Carry out of the top digit: 9.99 -> 10.0.
                digits[0] = '1';
                n = n > 0 ? n : 1;
                for (int k = 1; k < n; ++k)
                    digits[k] = '0';
                ++r.Exponent;
            }
        }
    }
    while (n > 0 && digits[n - 1] == '0')
        --n;
    if (n == 0) {
        r.Negative = false;
        r.Exponent = 0;
        return r;
    }
    std::memcpy(r.Digits, digits, static_cast<size_t>(n));
    r.Count = n;
    return r;
}

char DigitAt(const TFloatRec& R, int I) {
    return I >= 0 && I < R.Count ? R.Digits[I] : '0';
}

bool SpecialValue(const TFloatRec& R, AnsiString& Out) {
    if (R.Nan)
        Out = "NAN";
    else if (R.Inf)
        Out = R.Negative ? "-INF" : "INF";
    else
        return false;
    return true;
}

// "E" and the exponent: with a sign always (ffExponent) or only when negative (ffGeneral), at least
// MinDigits digits.
void AppendExponent(AnsiString& Out, int Exp, bool AlwaysSign, int MinDigits) {
    Out += 'E';
    if (Exp < 0)
        Out += '-';
    else if (AlwaysSign)
        Out += '+';
    AnsiString d = std::to_string(Exp < 0 ? -Exp : Exp);
    if (static_cast<int>(d.size()) < MinDigits) Out.append(static_cast<size_t>(MinDigits) - d.size(), '0');
    Out += d;
}

AnsiString FormatGeneral(const TFloatRec& R, int Precision, int ExpDigits, char DecSep) {
    AnsiString out;
    if (R.Count == 0) return "0";
    if (R.Negative) out += '-';
    if (R.Exponent > Precision || R.Exponent < -4) {
        out += R.Digits[0];
        if (R.Count > 1) {
            out += DecSep;
            out.append(R.Digits + 1, static_cast<size_t>(R.Count - 1));
        }
        AppendExponent(out, R.Exponent - 1, false, ExpDigits);
        return out;
    }
    if (R.Exponent <= 0) {
        out += '0';
        out += DecSep;
        out.append(static_cast<size_t>(-R.Exponent), '0');
        out.append(R.Digits, static_cast<size_t>(R.Count));
        return out;
    }
    for (int i = 0; i < R.Exponent; ++i)
        out += DigitAt(R, i);
    if (R.Count > R.Exponent) {
        out += DecSep;
        out.append(R.Digits + R.Exponent, static_cast<size_t>(R.Count - R.Exponent));
    }
    return out;
}

AnsiString FormatExponent(const TFloatRec& R, int Precision, int ExpDigits, char DecSep) {
    AnsiString out;
    if (R.Negative) out += '-';
    out += DigitAt(R, 0);
    if (Precision > 1) {
        out += DecSep;
        for (int i = 1; i < Precision; ++i)
            out += DigitAt(R, i);
    }
    AppendExponent(out, R.Count == 0 ? 0 : R.Exponent - 1, true, ExpDigits);
    return out;
}

// The integer part with optional thousand separators, then Decimals digits after DecSep. No sign.
AnsiString FormatFixedDigits(const TFloatRec& R, int Decimals, char DecSep, char ThousandSep) {
    AnsiString out;
    if (R.Exponent <= 0) {
        out += '0';
    } else {
        for (int i = 0; i < R.Exponent; ++i) {
            out += DigitAt(R, i);
            int left = R.Exponent - 1 - i;
            if (ThousandSep != '\0' && left > 0 && left % 3 == 0) out += ThousandSep;
        }
    }
    if (Decimals > 0) {
        out += DecSep;
        for (int i = 0; i < Decimals; ++i)
            out += DigitAt(R, R.Exponent + i);
    }
    return out;
}

AnsiString ApplyCurrency(const AnsiString& Number, bool Negative, const TFormatSettings& S) {
    const AnsiString& c = S.CurrencyString;
    if (!Negative) {
        switch (S.CurrencyFormat) {
        case 1:
            return Number + c;
        case 2:
            return c + " " + Number;
        case 3:
            return Number + " " + c;
        default:
            return c + Number;
        }
    }
    switch (S.NegCurrFormat) {
    case 1:
        return "-" + c + Number;
    case 2:
        return c + "-" + Number;
    case 3:
        return c + Number + "-";
    case 4:
        return "(" + Number + c + ")";
    case 5:
        return "-" + Number + c;
    case 6:
        return Number + "-" + c;
    case 7:
        return Number + c + "-";
    case 8:
        return "-" + Number + " " + c;
    case 9:
        return "-" + c + " " + Number;
    case 10:
        return Number + " " + c + "-";
    case 11:
        return c + " " + Number + "-";
    case 12:
        return c + " -" + Number;
    case 13:
        return Number + "- " + c;
    case 14:
        return "(" + c + " " + Number + ")";
    case 15:
        return "(" + Number + " " + c + ")";
    default:
        return "(" + c + Number + ")";
    }
}

AnsiString FloatToText(long double Value, TFloatFormat Fmt, int Precision, int Digits,
                       const TFormatSettings& S) {
    if (Precision > kMaxPrecision) Precision = kMaxPrecision;
    if (Precision < 1) Precision = 1;
    if (Digits < 0) Digits = 0;
    AnsiString out;
    switch (Fmt) {
    case ffGeneral:
    case ffExponent: {
        if (Digits > 4) Digits = 4;
        TFloatRec r = FloatToDecimal(Value, Precision, kNoDecimalLimit);
        if (SpecialValue(r, out)) return out;
        return Fmt == ffGeneral ? FormatGeneral(r, Precision, Digits, S.DecimalSeparator)
                                : FormatExponent(r, Precision, Digits, S.DecimalSeparator);
    }
    case ffFixed:
    case ffNumber:
    case ffCurrency: {
        if (Digits > kMaxPrecision) Digits = kMaxPrecision;
        TFloatRec r = FloatToDecimal(Value, Precision, Digits);
        if (SpecialValue(r, out)) return out;
        if (r.Exponent > Precision) return FormatGeneral(r, Precision, 0, S.DecimalSeparator);
        AnsiString number =
            FormatFixedDigits(r, Digits, S.DecimalSeparator, Fmt == ffFixed ? '\0' : S.ThousandSeparator);
        if (Fmt == ffCurrency) return ApplyCurrency(number, r.Negative, S);
        return r.Negative ? "-" + number : number;
    }
    }
    return out;
}

// ---------------------------------------------------------------------------------------------------
// FormatFloat

struct TSectionInfo {
    int IntPlaces = 0; // digit placeholders before the point
    int IntZeros = 0;  // placeholders from the first '0' before the point to the point
    int DecPlaces = 0; // digit placeholders after the point
    int DecZeros = 0;  // placeholders after the point up to the last '0'
    bool Thousands = false;
    bool Scientific = false;
    int ExpDigits = 0;
    bool HasDigits = false;
};

// Splits Format into its sections at ';' outside quotes.
std::vector<AnsiString> SplitSections(const AnsiString& Format) {
    std::vector<AnsiString> sections(1);
    char quote = 0;
    for (char c : Format) {
        if (quote != 0) {
            if (c == quote) quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == ';') {
            sections.emplace_back();
            continue;
        }
        sections.back() += c;
    }
    return sections;
}

bool IsExponentAt(const AnsiString& S, size_t I) {
    return (S[I] == 'E' || S[I] == 'e') && I + 1 < S.size() && (S[I + 1] == '+' || S[I + 1] == '-');
}

TSectionInfo ScanSection(const AnsiString& S) {
    TSectionInfo info;
    bool afterPoint = false;
    int firstIntZero = -1;
    char quote = 0;
    for (size_t i = 0; i < S.size(); ++i) {
        char c = S[i];
        if (quote != 0) {
            if (c == quote) quote = 0;
            continue;
        }
        if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '0' || c == '#') {
            info.HasDigits = true;
            if (afterPoint) {
                ++info.DecPlaces;
                if (c == '0') info.DecZeros = info.DecPlaces;
            } else {
                if (c == '0' && firstIntZero < 0) firstIntZero = info.IntPlaces;
                ++info.IntPlaces;
            }
        } else if (c == '.') {
            afterPoint = true;
        } else if (c == ',') {
            info.Thousands = true;
        } else if (IsExponentAt(S, i) && !info.Scientific && info.HasDigits) {
            info.Scientific = true;
            size_t k = i + 2;
            while (k < S.size() && S[k] == '0')
                ++k, ++info.ExpDigits;
            i = k - 1;
        }
    }
    if (firstIntZero >= 0) info.IntZeros = info.IntPlaces - firstIntZero;
    return info;
}

AnsiString RenderSection(const AnsiString& S, const TSectionInfo& Info, long double Value, bool WithSign,
                         const TFormatSettings& Settings) {
    // The digits to show.
    AnsiString intDigits, fracDigits;
    int expValue = 0;
    bool negative = false;
    if (Info.Scientific) {
        int intPlaces = Info.IntPlaces > 0 ? Info.IntPlaces : 1;
        TFloatRec r = FloatToDecimal(Value, System::Min(intPlaces + Info.DecPlaces, 15), kNoDecimalLimit);
        negative = r.Negative;
        for (int i = 0; i < intPlaces; ++i)
            intDigits += DigitAt(r, i);
        expValue = r.Count == 0 ? 0 : r.Exponent - intPlaces;
        for (int i = intPlaces; i < intPlaces + Info.DecPlaces; ++i)
            fracDigits += DigitAt(r, i);
        // Leading zeros of the integer part are dropped down to the '0' placeholders.
        while (static_cast<int>(intDigits.size()) > System::Max(Info.IntZeros, 1) && intDigits[0] == '0')
            intDigits.erase(0, 1);
    } else {
        TFloatRec r = FloatToDecimal(Value, 15, Info.DecPlaces);
        negative = r.Negative;
        for (int i = 0; i < r.Exponent; ++i)
            intDigits += DigitAt(r, i);
        for (int i = 0; i < Info.DecPlaces; ++i)
            fracDigits += DigitAt(r, r.Exponent + i);
    }
    // Optional decimals that are zero are dropped, mandatory ones kept.
    while (static_cast<int>(fracDigits.size()) > Info.DecZeros && !fracDigits.empty() &&
           fracDigits.back() == '0')
        fracDigits.pop_back();
    if (static_cast<int>(intDigits.size()) < Info.IntZeros)
        intDigits.insert(0, static_cast<size_t>(Info.IntZeros) - intDigits.size(), '0');

    AnsiString out;
    if (WithSign && negative) out += '-';
    const int len = static_cast<int>(intDigits.size());
    const int firstDigitOffset = Info.IntPlaces - len; // placeholder index of intDigits[0]
    auto emitIntDigit = [&](int DigitIndex) {
        out += intDigits[static_cast<size_t>(DigitIndex)];
        int left = len - 1 - DigitIndex;
        if (Info.Thousands && !Info.Scientific && left > 0 && left % 3 == 0)
            out += Settings.ThousandSeparator;
    };
    int intPlace = 0, decPlace = 0;
    bool afterPoint = false, exponentDone = false;
    char quote = 0;
    for (size_t i = 0; i < S.size(); ++i) {
        char c = S[i];
        if (quote != 0) {
            if (c == quote)
                quote = 0;
            else
                out += c;
            continue;
        }
        if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '0' || c == '#') {
            if (!afterPoint) {
                if (intPlace == 0 && firstDigitOffset < 0) // digits beyond the placeholders go first
                    for (int d = 0; d < -firstDigitOffset; ++d)
                        emitIntDigit(d);
                int d = intPlace - firstDigitOffset;
                if (d >= 0 && d < len) emitIntDigit(d);
                ++intPlace;
            } else {
                if (decPlace < static_cast<int>(fracDigits.size()))
                    out += fracDigits[static_cast<size_t>(decPlace)];
                ++decPlace;
            }
        } else if (c == '.') {
            if (!afterPoint && !fracDigits.empty()) out += Settings.DecimalSeparator;
            afterPoint = true;
        } else if (c == ',') {
            // Thousand separators are placed with the digits.
        } else if (Info.Scientific && !exponentDone && IsExponentAt(S, i)) {
            exponentDone = true;
            afterPoint = true;
            out += c;
            if (expValue < 0)
                out += '-';
            else if (S[i + 1] == '+')
                out += '+';
            AnsiString e = std::to_string(expValue < 0 ? -expValue : expValue);
            if (static_cast<int>(e.size()) < Info.ExpDigits)
                out.append(static_cast<size_t>(Info.ExpDigits) - e.size(), '0');
            out += e;
            i += 1;
            while (i + 1 < S.size() && S[i + 1] == '0')
                ++i;
        } else {
            out += c;
        }
    }
    return out;
}

// ---------------------------------------------------------------------------------------------------
// Format

[[noreturn]] void InvalidFormat(const AnsiString& Fmt) {
    throw EConvertError("Format '" + Fmt + "' invalid or incompatible with argument");
}

[[noreturn]] void ArgumentMissing(const AnsiString& Fmt) {
    throw EConvertError("No argument for format '" + Fmt + "'");
}

AnsiString UnsignedToStr(uint64_t V) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, V);
    return AnsiString(buf, r.ptr);
}

AnsiString HexDigits(uint64_t V, int MinDigits) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, V, 16);
    AnsiString s(buf, r.ptr);
    for (char& c : s)
        c = AnsiUpperChar(c);
    if (static_cast<int>(s.size()) < MinDigits) s.insert(0, static_cast<size_t>(MinDigits) - s.size(), '0');
    return s;
}

// An integer argument as (negative, magnitude); false for a non-integer argument.
bool IntegerArg(const TVarRec& A, bool& Negative, uint64_t& Magnitude, uint64_t& Bits32or64, bool& Is64) {
    int64_t v;
    switch (A.VType) {
    case vtInteger:
        v = A.VInteger;
        Is64 = false;
        Bits32or64 = static_cast<uint32_t>(A.VInteger);
        break;
    case vtBoolean:
        v = A.VBoolean ? 1 : 0;
        Is64 = false;
        Bits32or64 = static_cast<uint64_t>(v);
        break;
    case vtInt64:
        Is64 = true;
        Bits32or64 = static_cast<uint64_t>(A.VInt64);
        if (A.VUnsigned) {
            Negative = false;
            Magnitude = static_cast<uint64_t>(A.VInt64);
            return true;
        }
        v = A.VInt64;
        break;
    default:
        return false;
    }
    Negative = v < 0;
    Magnitude = Negative ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    return true;
}

bool IsNumericType(char T) {
    return T == 'D' || T == 'U' || T == 'X' || T == 'E' || T == 'F' || T == 'G' || T == 'N' || T == 'M';
}

} // namespace

// ---------------------------------------------------------------------------------------------------

AnsiString Format(const AnsiString& Fmt, std::span<const TVarRec> Args) {
    return Format(Fmt, Args, FormatSettings);
}

AnsiString Format(const AnsiString& Fmt, std::span<const TVarRec> Args, const TFormatSettings& Settings) {
    AnsiString out;
    out.reserve(Fmt.size() + 16 * Args.size());
    size_t argIndex = 0;
    const size_t n = Fmt.size();
    size_t i = 0;
    auto nextArg = [&]() -> const TVarRec& {
        if (argIndex >= Args.size()) ArgumentMissing(Fmt);
        return Args[argIndex++];
    };
    // A number or "*" (an Integer argument); -1 when neither is there.
    auto readNumber = [&]() -> int {
        if (i < n && Fmt[i] == '*') {
            ++i;
            const TVarRec& a = nextArg();
            if (a.VType == vtInteger) return a.VInteger;
            if (a.VType == vtInt64 && a.VInt64 >= INT32_MIN && a.VInt64 <= INT32_MAX)
                return static_cast<int>(a.VInt64);
            InvalidFormat(Fmt);
        }
        if (i >= n || Fmt[i] < '0' || Fmt[i] > '9') return -1;
        int v = 0;
        while (i < n && Fmt[i] >= '0' && Fmt[i] <= '9') {
            v = v * 10 + (Fmt[i] - '0');
            if (v > 1000000) InvalidFormat(Fmt);
            ++i;
        }
        return v;
    };

    while (i < n) {
        size_t pct = Fmt.find('%', i);
        if (pct == AnsiString::npos) {
            out.append(Fmt, i, AnsiString::npos);
            break;
        }
        out.append(Fmt, i, pct - i);
        i = pct + 1;
        if (i >= n) InvalidFormat(Fmt);
        if (Fmt[i] == '%') {
            out += '%';
            ++i;
            continue;
        }
        bool left = false, zeroPad = false;
        int width = -1, prec = -1;
        // [index ":"]
        {
            size_t save = i;
            bool zero = i < n && Fmt[i] == '0';
            int num = readNumber();
            if (num >= 0 && i < n && Fmt[i] == ':') {
                argIndex = static_cast<size_t>(num);
                ++i;
            } else {
                // Not an index: it was the width (a "*" width has taken its argument already).
                if (num >= 0) {
                    width = num;
                    zeroPad = zero;
                } else {
                    i = save;
                }
            }
        }
        if (width < 0) {
            while (i < n && Fmt[i] == '-') {
                left = true;
                ++i;
            }
            bool zero = i < n && Fmt[i] == '0';
            int num = readNumber();
            if (num >= 0) {
                width = num;
                zeroPad = zero;
            }
        }
        if (i < n && Fmt[i] == '.') {
            ++i;
            prec = readNumber();
            if (prec < 0) prec = 0;
        }
        while (i < n && (Fmt[i] == 'l' || Fmt[i] == 'h' || Fmt[i] == 'L'))
            ++i;
        if (i >= n) InvalidFormat(Fmt);
        char type = System::UpCase(Fmt[i]);
        ++i;

        const TVarRec& a = nextArg();
        AnsiString text;
        bool negative = false;
        uint64_t magnitude = 0, bits = 0;
        bool is64 = false;
        switch (type) {
        case 'D':
            if (!IntegerArg(a, negative, magnitude, bits, is64)) InvalidFormat(Fmt);
            text = UnsignedToStr(magnitude);
            if (prec > static_cast<int>(text.size()))
                text.insert(0, static_cast<size_t>(prec) - text.size(), '0');
            if (negative) text.insert(0, 1, '-');
            break;
        case 'U':
            if (!IntegerArg(a, negative, magnitude, bits, is64)) InvalidFormat(Fmt);
            text = UnsignedToStr(bits);
            if (prec > static_cast<int>(text.size()))
                text.insert(0, static_cast<size_t>(prec) - text.size(), '0');
            break;
        case 'X':
            if (!IntegerArg(a, negative, magnitude, bits, is64)) InvalidFormat(Fmt);
            text = HexDigits(bits, prec);
            break;
        case 'E':
        case 'F':
        case 'G':
        case 'N':
        case 'M': {
            if (a.VType != vtExtended) InvalidFormat(Fmt);
            long double v = a.VExtended;
            switch (type) {
            case 'E':
                text = FloatToText(v, ffExponent, prec < 0 || prec > kMaxPrecision ? 15 : prec, 3, Settings);
                break;
            case 'G':
                text = FloatToText(v, ffGeneral, prec < 0 || prec > kMaxPrecision ? 15 : prec, 3, Settings);
                break;
            case 'F':
                text = FloatToText(v, ffFixed, kMaxPrecision, prec < 0 ? 2 : prec, Settings);
                break;
            case 'N':
                text = FloatToText(v, ffNumber, kMaxPrecision, prec < 0 ? 2 : prec, Settings);
                break;
            default:
                text = FloatToText(v, ffCurrency, kMaxPrecision, prec < 0 ? Settings.CurrencyDecimals : prec,
                                   Settings);
                break;
            }
            break;
        }
        case 'P':
            if (a.VType != vtPointer && a.VType != vtPChar && a.VType != vtPWideChar) InvalidFormat(Fmt);
            text = HexDigits(reinterpret_cast<uintptr_t>(a.VPointer), static_cast<int>(sizeof(void*) * 2));
            break;
        case 'S':
            switch (a.VType) {
            case vtAnsiString:
            case vtPChar:
                text.assign(a.VAnsiString.data(),
                            prec >= 0 ? System::Min(a.VAnsiString.size(), static_cast<size_t>(prec))
                                      : a.VAnsiString.size());
                break;
            case vtChar:
                text.assign(1, a.VChar);
                break;
            case vtWideChar:
                text.assign(1, Codepages::WideCharToAnsi(a.VWideChar));
                break;
            case vtWideString:
            case vtPWideChar:
                text = Codepages::WideToAnsi(a.VWideString);
                break;
            default:
                InvalidFormat(Fmt);
            }
            if (prec >= 0 && static_cast<int>(text.size()) > prec) text.resize(static_cast<size_t>(prec));
            break;
        case 'C':
            switch (a.VType) {
            case vtChar:
                text.assign(1, a.VChar);
                break;
            case vtWideChar:
                text.assign(1, Codepages::WideCharToAnsi(a.VWideChar));
                break;
            case vtInteger:
                text.assign(1, static_cast<char>(a.VInteger));
                break;
            default:
                InvalidFormat(Fmt);
            }
            break;
        default:
            InvalidFormat(Fmt);
        }

        if (width > static_cast<int>(text.size())) {
            size_t pad = static_cast<size_t>(width) - text.size();
            if (left) {
                text.append(pad, ' ');
            } else if (zeroPad && IsNumericType(type)) {
                size_t at = !text.empty() && text[0] == '-' ? 1 : 0;
                text.insert(at, pad, '0');
            } else {
                text.insert(0, pad, ' ');
            }
        }
        out += text;
    }
    return out;
}

// ---------------------------------------------------------------------------------------------------
// Integers

AnsiString IntToStr(int64_t Value) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, Value);
    return AnsiString(buf, r.ptr);
}

AnsiString IntToHexBits(uint64_t Bits, int Digits) {
    return HexDigits(Bits, Digits);
}

bool TryStrToInt(const AnsiString& S, int32_t& Value) {
    int code;
    System::Val(S, Value, code);
    return code == 0;
}

bool TryStrToInt64(const AnsiString& S, int64_t& Value) {
    int code;
    System::Val(S, Value, code);
    return code == 0;
}

int32_t StrToInt(const AnsiString& S) {
    int32_t v;
    if (!TryStrToInt(S, v)) throw EConvertError("'" + S + "' is not a valid integer value");
    return v;
}

int64_t StrToInt64(const AnsiString& S) {
    int64_t v;
    if (!TryStrToInt64(S, v)) throw EConvertError("'" + S + "' is not a valid integer value");
    return v;
}

int32_t StrToIntDef(const AnsiString& S, int32_t Default) {
    int32_t v;
    return TryStrToInt(S, v) ? v : Default;
}

int64_t StrToInt64Def(const AnsiString& S, int64_t Default) {
    int64_t v;
    return TryStrToInt64(S, v) ? v : Default;
}

// ---------------------------------------------------------------------------------------------------
// Floating point

AnsiString FloatToStr(long double Value) {
    return FloatToText(Value, ffGeneral, 15, 0, FormatSettings);
}

AnsiString FloatToStr(long double Value, const TFormatSettings& Settings) {
    return FloatToText(Value, ffGeneral, 15, 0, Settings);
}

AnsiString FloatToStrF(long double Value, TFloatFormat Format, int Precision, int Digits) {
    return FloatToText(Value, Format, Precision, Digits, FormatSettings);
}

AnsiString FloatToStrF(long double Value, TFloatFormat Format, int Precision, int Digits,
                       const TFormatSettings& Settings) {
    return FloatToText(Value, Format, Precision, Digits, Settings);
}

AnsiString FormatFloat(const AnsiString& Format, long double Value) {
    return FormatFloat(Format, Value, FormatSettings);
}

AnsiString FormatFloat(const AnsiString& Format, long double Value, const TFormatSettings& Settings) {
    if (Format.empty() || std::isnan(Value) || std::isinf(Value))
        return FloatToText(Value, ffGeneral, 15, 0, Settings);
    std::vector<AnsiString> sections = SplitSections(Format);
    // Values beyond the digits the picture can hold are written in the general form.
    if (std::fabs(Value) >= 1e18L) return FloatToText(Value, ffGeneral, 15, 0, Settings);

    size_t index = 0;
    if (Value < 0 && sections.size() >= 2 && !sections[1].empty()) index = 1;
    TSectionInfo info = ScanSection(sections[index]);
    // A value that rounds to zero takes the zero section when there is one.
    if (sections.size() >= 3 && !sections[2].empty()) {
        TFloatRec r = info.Scientific ? FloatToDecimal(Value, 15, kNoDecimalLimit)
                                      : FloatToDecimal(Value, 15, info.DecPlaces);
        if (r.Count == 0) {
            index = 2;
            info = ScanSection(sections[2]);
        }
    }
    if (!info.HasDigits) {
        // Only literal text: copy it (quotes removed).
        return RenderSection(sections[index], info, 0, false, Settings);
    }
    return RenderSection(sections[index], info, Value, index == 0, Settings);
}

bool TextToFloat(const AnsiString& S, long double& Value, const TFormatSettings& Settings) {
    // Rewrite to the '.' form that Val reads; refuse a '.' that is not the decimal separator.
    size_t b = 0, e = S.size();
    while (b < e && S[b] == ' ')
        ++b;
    while (e > b && S[e - 1] == ' ')
        --e;
    if (b == e) return false;
    AnsiString t = S.substr(b, e - b);
    for (char& c : t) {
        if (c == Settings.DecimalSeparator)
            c = '.';
        else if (c == '.')
            return false;
    }
    long double v;
    int code;
    System::Val(t, v, code);
    if (code != 0) return false;
    Value = v;
    return true;
}

bool TextToFloat(const AnsiString& S, long double& Value) {
    return TextToFloat(S, Value, FormatSettings);
}

bool TextToFloat(const AnsiString& S, double& Value, const TFormatSettings& Settings) {
    long double v;
    if (!TextToFloat(S, v, Settings)) return false;
    Value = static_cast<double>(v);
    return true;
}

bool TextToFloat(const AnsiString& S, double& Value) {
    return TextToFloat(S, Value, FormatSettings);
}

long double StrToFloat(const AnsiString& S, const TFormatSettings& Settings) {
    long double v;
    if (!TextToFloat(S, v, Settings)) throw EConvertError("'" + S + "' is not a valid floating point value");
    return v;
}

long double StrToFloat(const AnsiString& S) {
    return StrToFloat(S, FormatSettings);
}

long double StrToFloatDef(const AnsiString& S, long double Default) {
    long double v;
    return TextToFloat(S, v) ? v : Default;
}

bool TryStrToFloat(const AnsiString& S, double& Value) {
    return TextToFloat(S, Value);
}
bool TryStrToFloat(const AnsiString& S, long double& Value) {
    return TextToFloat(S, Value);
}

} // namespace Sysutils
