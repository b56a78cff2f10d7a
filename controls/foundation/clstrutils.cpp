// Byte string routines of the control library.
#include "controls/foundation/clstrutils.h"

#include "controls/foundation/clstrutils_internal.h"
#include "platform/rtl/codepages.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Clstrutils {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// The integer text of |Value| with the thousands separator between groups of three digits.
AnsiString GroupDigits(uint64_t Magnitude, char Separator) {
    AnsiString digits = std::to_string(Magnitude);
    if (Separator == '\0') return digits;
    AnsiString out;
    // Length of the short first group: "1234567" has 7 digits, so lead is 1 and separators go
    // before indexes 1 and 4. The subtraction below must stay signed, because with lead 2 and i 1
    // a wrapped unsigned difference would pass as a multiple of three.
    int lead = static_cast<int>(digits.size() % 3);
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (static_cast<int>(i) - lead) % 3 == 0) out += Separator;
        out += digits[i];
    }
    return out;
}

AnsiString InvalidIntegerMessage(const AnsiString& S) {
    return "'" + S + "' is not a valid integer value";
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

const char HexChars[] = "0123456789ABCDEF";

} // namespace

AnsiString IntToStrFmt(int32_t Value) {
    // Widened before negating, since the magnitude of the lowest 32-bit value, 2147483648, does
    // not fit in int32_t.
    uint64_t mag = Value < 0 ? uint64_t(-int64_t(Value)) : uint64_t(Value);
    return (Value < 0 ? "-" : "") + GroupDigits(mag, Internal::Locale().ThousandSeparator);
}

AnsiString FloatToStrFmt(long double Value, int32_t Decimals) {
    // Only a NaN differs from itself, so the first test picks it out before the sign is looked at.
    if (!std::isfinite(Value)) return Value != Value ? "NAN" : Value > 0 ? "INF" : "-INF";
    Decimals = std::clamp(Decimals, 0, 18);
    long double scale = std::pow(10.0L, static_cast<long double>(Decimals));
    // The scaled value is rounded as a whole, so a carry reaches the integer part: 1.999 with 2
    // decimals becomes 200 and prints as 2.00 with a point as separator.
    long double scaled = std::round(std::fabs(Value) * scale);
    // Beyond 64 bits the digits are not exact anyway; such values keep their integer form.
    if (scaled >= 1.8e19L) scaled = 1.8e19L;
    uint64_t all = static_cast<uint64_t>(scaled);
    uint64_t unit = static_cast<uint64_t>(scale);
    uint64_t intPart = all / unit;
    uint64_t frac = all % unit;
    const auto& loc = Internal::Locale();
    // The sign is left out when rounding gives zero, so -0.004 with 2 decimals shows no minus.
    AnsiString out = (Value < 0 && all != 0 ? "-" : "") + GroupDigits(intPart, loc.ThousandSeparator);
    if (Decimals > 0) {
        AnsiString f = std::to_string(frac);
        out += loc.DecimalSeparator;
        // The fraction lost its leading zeros as a number: 1.05 with 2 decimals leaves 5, which is
        // padded back to "05".
        out += AnsiString(static_cast<size_t>(Decimals) - f.size(), '0') + f;
    }
    return out;
}

// Len counts the sign, and the zeros go between sign and digits: -5 with Len 4 gives "-005". A
// number that is already longer is returned whole.
AnsiString IntToStrPad(int32_t Value, int32_t Len) {
    AnsiString digits = std::to_string(Value < 0 ? -int64_t(Value) : int64_t(Value));
    AnsiString sign = Value < 0 ? "-" : "";
    int32_t missing = Len - static_cast<int32_t>(digits.size() + sign.size());
    if (missing > 0) digits.insert(0, static_cast<size_t>(missing), '0');
    return sign + digits;
}

// Pads on the left only: "ab" with Len 7 gets (7 - 2) / 2 = 2 spaces in front and nothing behind.
// Text longer than Len gives an empty string, not a shortened one.
AnsiString CenterStr(const AnsiString& S, int32_t Len) {
    if (static_cast<int64_t>(S.size()) > Len) return AnsiString();
    return AnsiString(static_cast<size_t>((Len - static_cast<int32_t>(S.size())) / 2), ' ') + S;
}

AnsiString MakeString(int32_t Count, const AnsiString& S) {
    AnsiString out;
    if (Count <= 0 || S.empty()) return out;
    out.reserve(S.size() * static_cast<size_t>(Count));
    for (int32_t i = 0; i < Count; ++i)
        out += S;
    return out;
}

AnsiString CompleteLine(const AnsiString& S, int32_t Len, char Ch) {
    // Compared as signed numbers, so a negative Len returns S here and is never cast to a huge
    // count below.
    if (static_cast<int64_t>(S.size()) >= Len) return S;
    return S + AnsiString(static_cast<size_t>(Len) - S.size(), Ch);
}

AnsiString PrefixLine(const AnsiString& S, int32_t Count, char Ch) {
    if (Count <= 0) return S;
    return AnsiString(static_cast<size_t>(Count), Ch) + S;
}

AnsiString CurrToPrettyStr(long double Value) {
    return Sysutils::FloatToStrF(Value, ffCurrency, 18, Internal::Locale().CurrencyDecimals);
}

// Reads leniently and does not raise an error on odd text: a character that has no meaning here
// ends the scan, and the amount read so far counts. "-12.5" with a point runs through 10000 and
// 120000 to 125000 and returns -12.5.
long double PrettyStrToCurr(const AnsiString& S) {
    const auto loc = Internal::Locale();
    // Found up front so that the scan can jump over the symbol as a unit; its letters would
    // otherwise end the scan, and a point in it would count as a decimal point. Only the first
    // occurrence is skipped.
    size_t symbolAt = loc.CurrencyString.empty() ? AnsiString::npos : S.find(loc.CurrencyString);
    // The running value in ten-thousandths, as the framework's currency keeps it.
    int64_t value = 0;
    int64_t step = 0; // worth of the next fractional digit in ten-thousandths; 0 past the fourth
    bool negative = false, seen = false, point = false;
    auto decimalPoint = [&]() {
        seen = true;
        if (point) return false;
        point = true;
        step = 1000;
        return true;
    };
    for (size_t i = 0; i < S.size();) {
        if (i == symbolAt) {
            if (seen && negative) break;
            i += loc.CurrencyString.size();
            continue;
        }
        char c = S[i];
        if (c == '(' || c == '-') {
            negative = true;
            // A minus after the digits still makes the amount negative and ends the scan, so "12-"
            // reads as -12.
            if (seen) break;
        } else if (IsDigit(c)) {
            seen = true;
            int d = c - '0';
            if (!point) {
                // This is the next line's result solved for value, tested beforehand so that the
                // multiplication cannot overflow. The digit that would go too far is dropped and
                // the scan ends.
                if (value > (INT64_MAX - d * 10000) / 10) break; // beyond the currency range
                value = value * 10 + d * 10000;
            } else {
                // Digits beyond the fourth decimal have no place in a currency value: they are dropped
                // instead of being taken as integer digits.
                value += d * step;
                // Runs 1000, 100, 10, 1 and then 0 by integer division, so 12.34567 stays at
                // 123456 ten-thousandths.
                step /= 10;
            }
        } else if (c == ',' || c == '.') {
            if (!decimalPoint()) break;
        } else if (c == loc.ThousandSeparator) {
            // skipped
        } else if (c == loc.DecimalSeparator) {
            if (!decimalPoint()) break;
        } else if (static_cast<unsigned char>(c) > 32) {
            break;
        }
        ++i;
    }
    if (negative) value = -value;
    return static_cast<long double>(value) / 10000.0L;
}

int32_t CurrSign(long double Value) {
    return Value < 0 ? -1 : Value > 0 ? 1 : 0;
}

AnsiString OEMToStr(const AnsiString& S) {
    AnsiString out = S;
    for (char& c : out)
        c = Internal::OemToAnsiChar(c);
    return out;
}

AnsiString StrToOEM(const AnsiString& S) {
    AnsiString out = S;
    for (char& c : out)
        c = Internal::AnsiToOemChar(c);
    return out;
}

bool replace(AnsiString& S, const AnsiString& SubStr, const AnsiString& NewStr) {
    // An empty SubStr would be found at the start, and NewStr would be inserted there.
    if (SubStr.empty()) return false;
    size_t at = S.find(SubStr);
    if (at == AnsiString::npos) return false;
    S.replace(at, SubStr.size(), NewStr);
    return true;
}

// Positions count from 1 and 0 means not found: "a" in "banana" gives 6.
int32_t LastPos(const AnsiString& SubStr, const AnsiString& S) {
    if (SubStr.empty() || S.empty() || SubStr.size() > S.size()) return 0;
    size_t at = S.rfind(SubStr);
    return at == AnsiString::npos ? 0 : static_cast<int32_t>(at) + 1;
}

// A word directly after a semicolon keeps it as a prefix, which tells the caller how it was
// separated: in "a;b c" word 2 is ";b" and word 3 is "c". Words count from 1; an N that no word
// reaches gives an empty string.
AnsiString ExtractWord(const AnsiString& S, int32_t N) {
    auto isDelim = [](char c) { return c == ' ' || c == '\t' || c == ';'; };
    size_t i = 0;
    int32_t word = 0;
    while (i < S.size()) {
        while (i < S.size() && isDelim(S[i]))
            ++i;
        if (i >= S.size()) break;
        size_t start = i;
        while (i < S.size() && !isDelim(S[i]))
            ++i;
        if (++word == N) {
            AnsiString w = S.substr(start, i - start);
            return start > 0 && S[start - 1] == ';' ? ";" + w : w;
        }
    }
    return AnsiString();
}

// Takes and returns positions counted from 1. A Start below 1 is taken as 1, and -1 means that
// only spaces and tabs, or nothing, follow.
int32_t NextWordBegin(const AnsiString& S, int32_t Start) {
    for (int64_t i = std::max(Start, 1); i <= static_cast<int64_t>(S.size()); ++i)
        if (!IsBlank(S[static_cast<size_t>(i - 1)])) return static_cast<int32_t>(i);
    return -1;
}

int32_t FstNonSpace(const AnsiString& S) {
    return NextWordBegin(S, 1);
}

bool LineIsEmpty(const AnsiString& S) {
    return FstNonSpace(S) == -1;
}

// Walks left from Pos to the nearest character of the other kind, blank or not blank: in "ab  cd"
// position 6 gives 4, the blank before "cd". The result is -1 when Pos is outside the text or the
// run reaches its start.
int32_t LeftBreak(const AnsiString& S, int32_t Pos) {
    if (Pos < 1 || Pos > static_cast<int64_t>(S.size())) return -1;
    bool blank = IsBlank(S[static_cast<size_t>(Pos - 1)]);
    for (int32_t i = Pos; i >= 1; --i)
        if (IsBlank(S[static_cast<size_t>(i - 1)]) != blank) return i;
    return -1;
}

bool ContainsAt(const AnsiString& S, int32_t Pos, const AnsiString& SubStr) {
    if (Pos < 1 || static_cast<int64_t>(S.size()) < Pos) return false;
    size_t from = static_cast<size_t>(Pos - 1);
    // The subtraction cannot wrap because Pos was checked against the length above. An empty
    // SubStr matches at any valid position.
    return S.size() - from >= SubStr.size() && S.compare(from, SubStr.size(), SubStr) == 0;
}

bool StrStartsWith(const char* P, const char* Prefix) {
    // Tested before P, so a null prefix matches even a null text.
    if (!Prefix) return true;
    if (!P) return false;
    return std::strncmp(P, Prefix, std::strlen(Prefix)) == 0;
}

bool AnsiSameText(const AnsiString& S1, const AnsiString& S2) {
    return Sysutils::AnsiSameText(S1, S2);
}

// Compares without regard to case. The first "*" moves both sides behind their last dot, and a
// second one accepts whatever is left: for "readme.txt" and "re*.t*" the scan matches "re", jumps
// to the extensions, matches "t" and succeeds.
bool FileNameLike(const AnsiString& FileName, const AnsiString& Mask) {
    if (Mask == "*") return true;
    AnsiString name = FileName;
    // The added dot gives each name an extension, if an empty one, so the mask "*." matches
    // "readme" but not "readme.txt".
    if (name.find('.') == AnsiString::npos) name += '.';
    size_t ni = 0, mi = 0;
    bool starSeen = false;
    // Reading past the end gives a null character, so two strings that end together compare equal
    // and reach the successful return below.
    auto at = [](const AnsiString& s, size_t i) { return i < s.size() ? s[i] : '\0'; };
    auto upper = [](char c) {
        return static_cast<unsigned char>(c) < 128
                   ? static_cast<char>(std::toupper(static_cast<unsigned char>(c)))
                   : Sysutils::AnsiUpperChar(c);
    };
    for (;;) {
        char m = at(Mask, mi);
        char n = at(name, ni);
        if (m == '*') {
            if (starSeen) return true;
            size_t dot = Mask.find_last_of('.');
            mi = dot != AnsiString::npos && dot > mi ? dot + 1 : Mask.size();
            size_t ndot = name.find_last_of('.');
            ni = ndot != AnsiString::npos ? ndot + 1 : name.size();
            starSeen = true;
        } else if (m == '?') {
            if (ni >= name.size()) return false; // nothing left for it to stand for
            ++mi;
            ++ni;
        } else if (upper(m) == upper(n)) {
            if (ni >= name.size()) return true;
            ++mi;
            ++ni;
        } else {
            // Once the name is used up, a mask tail of "." or one starting with ".*" still
            // matches: "a.b" fits "a.b.*".
            return ni >= name.size() && m == '.' && (at(Mask, mi + 1) == '*' || mi + 1 >= Mask.size());
        }
    }
}

bool IsDigit(char Ch) {
    return Ch >= '0' && Ch <= '9';
}
// True for an empty string, as IsAlphaStr is; IsIdentStr is the one that asks for at least one
// character.
bool IsDigitStr(const AnsiString& S) {
    return std::all_of(S.begin(), S.end(), IsDigit);
}
// The underscore counts as a letter so that identifiers can contain or begin with it. Letters
// outside ASCII do not count.
bool IsAlpha(char Ch) {
    return (Ch >= 'A' && Ch <= 'Z') || (Ch >= 'a' && Ch <= 'z') || Ch == '_';
}
bool IsAlphaStr(const AnsiString& S) {
    return std::all_of(S.begin(), S.end(), IsAlpha);
}
bool IsAlphaOrDigit(char Ch) {
    return IsAlpha(Ch) || IsDigit(Ch);
}
bool IsIdentStr(const AnsiString& S) {
    return !S.empty() && IsAlpha(S[0]) && std::all_of(S.begin() + 1, S.end(), IsAlphaOrDigit);
}

// Cuts the piece out of S as well as returning it: position 2, length 3 on "abcdef" returns "bcd"
// and leaves "aef". A length past the end is cut to what is there.
AnsiString ExtractStr(AnsiString& S, int32_t SPos, int32_t SLen) {
    if (SPos < 1) SPos = 1;
    if (SLen <= 0 || SPos > static_cast<int64_t>(S.size())) return AnsiString();
    size_t from = static_cast<size_t>(SPos - 1);
    size_t len = std::min(static_cast<size_t>(SLen), S.size() - from);
    AnsiString out = S.substr(from, len);
    S.erase(from, len);
    return out;
}

// The block comes from malloc, so whoever takes it must release it with free and not with delete.
char* StringDup(const AnsiString& S) {
    auto* p = static_cast<char*>(std::malloc(S.size() + 1));
    if (!p) throw EOutOfMemory("Out of memory");
    std::memcpy(p, S.data(), S.size());
    p[S.size()] = '\0';
    return p;
}

// One leading "$" is dropped first, then surrounding blanks, then one sign, so "$-1F" gives -31.
// Text without digits or with another character raises EConvertError quoting the original text.
int32_t H2D(const AnsiString& S) {
    AnsiString t = S;
    if (!t.empty() && t[0] == '$') t.erase(0, 1);
    size_t b = 0, e = t.size();
    while (b < e && static_cast<unsigned char>(t[b]) <= 32)
        ++b;
    while (e > b && static_cast<unsigned char>(t[e - 1]) <= 32)
        --e;
    t = t.substr(b, e - b);
    if (t.empty()) throw EConvertError(InvalidIntegerMessage(S));
    bool negative = t[0] == '-';
    if (t[0] == '-' || t[0] == '+') t.erase(0, 1);
    if (t.empty()) throw EConvertError(InvalidIntegerMessage(S));
    uint32_t value = 0;
    for (char c : t) {
        int d = HexDigit(c);
        if (d < 0) throw EConvertError(InvalidIntegerMessage(S));
        // Unsigned arithmetic wraps, so more than eight digits keep only the low 32 bits, and
        // "FFFFFFFF" returns -1.
        value = value * 16 + static_cast<uint32_t>(d);
    }
    return static_cast<int32_t>(negative ? 0u - value : value);
}

int32_t H2DDef(const AnsiString& S, int32_t Default) {
    try {
        return H2D(S);
    } catch (const EConvertError&) {
        return Default;
    }
}

// Empty text gives 0, unlike H2D, which raises an error. Beyond 32 digits the leading ones are
// shifted out.
int32_t Bin2Int(const AnsiString& S) {
    uint32_t value = 0;
    for (char c : S) {
        if (c != '0' && c != '1') throw EConvertError(InvalidIntegerMessage(S));
        value = (value << 1) | static_cast<uint32_t>(c == '1');
    }
    return static_cast<int32_t>(value);
}

int32_t Bin2IntDef(const AnsiString& S, int32_t Default) {
    try {
        return Bin2Int(S);
    } catch (const EConvertError&) {
        return Default;
    }
}

// Writes a fixed mark, the byte count in hexadecimal and then two digits and a space per byte: the
// bytes 01 FF become "454C 2 01 FF ". Str2Data reads this form back.
AnsiString Data2Str(const void* Buffer, int32_t Size) {
    // A null buffer or negative size is written as an empty block with count 0.
    if (Size < 0 || (!Buffer && Size > 0)) Size = 0;
    char count[16];
    std::snprintf(count, sizeof count, "%X", static_cast<unsigned>(Size));
    AnsiString out = AnsiString("454C ") + count + " ";
    out.reserve(out.size() + static_cast<size_t>(Size) * 3);
    const auto* p = static_cast<const uint8_t*>(Buffer);
    for (int32_t i = 0; i < Size; ++i) {
        out += HexChars[p[i] >> 4];
        out += HexChars[p[i] & 15];
        out += ' ';
    }
    return out;
}

bool Str2Data(const AnsiString& S, void*& Buffer, int32_t& Size) {
    // Set before any test, so a rejected header leaves a null Buffer and a Size of -1. The block
    // handed out later comes from malloc and belongs to the caller.
    Size = -1;
    Buffer = nullptr;
    // The length test keeps substr(5) within the text, which would otherwise raise an exception.
    if (S.compare(0, 4, "454C") != 0 || S.size() < 5) return false;
    AnsiString rest = S.substr(5);
    size_t sp = rest.find(' ');
    if (sp == AnsiString::npos || sp == 0) return false;
    int32_t count;
    try {
        count = H2D(rest.substr(0, sp));
    } catch (const EConvertError&) {
        return false;
    }
    rest.erase(0, sp + 1);
    // The count comes from text that may be damaged: it must not exceed the items that follow, so no
    // block larger than the text itself is ever allocated.
    int64_t items = std::count(rest.begin(), rest.end(), ' ') + (rest.empty() || rest.back() == ' ' ? 0 : 1);
    // The lower bound matters because H2D can return a negative number, as it does for "FFFFFFFF".
    if (count < 0 || count > items) return false;
    Size = count;
    // An empty block is a success with a null Buffer.
    if (count == 0) return true;
    auto* block = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(count)));
    if (!block) {
        Size = -1;
        return false;
    }
    Buffer = block;
    size_t pos = 0;
    for (int32_t j = 0; j < count; ++j) {
        size_t next = rest.find(' ', pos);
        bool last = next == AnsiString::npos;
        AnsiString token = last ? rest.substr(pos) : rest.substr(pos, next - pos);
        pos = last ? rest.size() : next + 1;
        try {
            block[j] = static_cast<uint8_t>(H2D(token) & 0xFF);
        } catch (const EConvertError&) {
            return false;
        }
        if (last && j + 1 < count) return false;
    }
    return true;
}

// Marks the bytes to escape in a table and writes each as EscChar and two hex digits. Without
// Chars, the control characters below 32 and all bytes from 128 up are marked.
AnsiString EscapeString(const AnsiString& S, const AnsiString& Chars, char EscChar) {
    bool escape[256] = {};
    if (Chars.empty()) {
        for (int c = 0; c < 32; ++c)
            escape[c] = true;
        for (int c = 128; c < 256; ++c)
            escape[c] = true;
    } else {
        for (char c : Chars)
            escape[static_cast<unsigned char>(c)] = true;
    }
    // The escape character is always escaped itself, or UnEscapeString would take it for the start
    // of an escape: with "%", "50%" becomes "50%25".
    escape[static_cast<unsigned char>(EscChar)] = true;
    AnsiString out;
    out.reserve(S.size());
    for (char c : S) {
        // A plain char may be signed, and a byte from 128 up would then index before the table.
        auto u = static_cast<unsigned char>(c);
        if (escape[u]) {
            out += EscChar;
            out += HexChars[u >> 4];
            out += HexChars[u & 15];
        } else {
            out += c;
        }
    }
    return out;
}

AnsiString EscapeURLString(const AnsiString& S, char EscChar) {
    AnsiString chars;
    // Everything but ASCII letters and digits is escaped, punctuation included: "a b" becomes
    // "a%20b" with "%".
    for (int c = 0; c < 256; ++c)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
            chars += static_cast<char>(c);
    return EscapeString(S, chars, EscChar);
}

AnsiString UnEscapeString(const AnsiString& S, char EscChar) {
    AnsiString out;
    out.reserve(S.size());
    for (size_t i = 0; i < S.size(); ++i) {
        if (S[i] != EscChar) {
            out += S[i];
            continue;
        }
        if (i + 2 >= S.size()) break; // an escape cut short ends the text
        // Two characters that H2D cannot read as a number raise EConvertError; they are not copied
        // through.
        out += static_cast<char>(H2D(S.substr(i + 1, 2)) & 0xFF);
        // Skips the two digits; the loop's own step passes the escape character.
        i += 2;
    }
    return out;
}

} // namespace Clstrutils
