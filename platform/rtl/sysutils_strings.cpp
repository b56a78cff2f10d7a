// String routines: case, comparison, trimming, replacement, quoting, line breaks.
#include "platform/rtl/sysutils.h"
#include "platform/rtl/sysutils_internal.h"

#include <array>

namespace Sysutils {

namespace {

// Implements the string routines byte by byte on single-byte text, with two constant tables behind
// the Ansi functions: one maps case, the other gives sort weights. Bytes pass through an unsigned
// conversion first, so that letters above 0x7F index the tables and compare as large values, not
// negative ones. The plain variants such as UpperCase and CompareStr do without the tables.
// Trimming shares one template for narrow and wide strings, and the quoting, line break and
// wrapping functions each scan their input once, building a new string. Positions taken or
// returned by the delimiter functions count from 1.
inline uint8_t U8(char C) {
    return static_cast<uint8_t>(C);
}

// Windows-1252 case pairs: the Latin-1 letters 0xC0..0xDE (without 0xD7 "×") and their lower-case forms
// 0x20 above, plus Š/š, Œ/œ, Ž/ž and Ÿ/ÿ.
struct CaseTables {
    std::array<uint8_t, 256> Upper{};
    std::array<uint8_t, 256> Lower{};
    constexpr CaseTables() {
        // Every byte starts as its own partner, so digits, symbols and letters without a case pair
        // pass through both mappings unchanged.
        for (int i = 0; i < 256; ++i)
            Upper[i] = Lower[i] = static_cast<uint8_t>(i);
        auto pair = [this](int Up, int Low) {
            Upper[Low] = static_cast<uint8_t>(Up);
            Lower[Up] = static_cast<uint8_t>(Low);
        };
        for (int c = 'A'; c <= 'Z'; ++c)
            pair(c, c + 32);
        for (int c = 0xC0; c <= 0xDE; ++c)
            if (c != 0xD7) pair(c, c + 32);
        pair(0x8A, 0x9A);
        pair(0x8C, 0x9C);
        pair(0x8E, 0x9E);
        // The capital has the lower code here but the distance is not 0x20, so this pair cannot
        // come from the loop above.
        pair(0x9F, 0xFF);
    }
};
// Built at compile time, so the mappings can be used even while static objects are still being
// initialised.
constexpr CaseTables kCase;

// Sort weights for the locale comparisons: primary (the base character), secondary (the accent) and
// tertiary (case: 0 lower or caseless, 1 upper).
struct Weight {
    uint16_t Primary = 0;
    uint8_t Secondary = 0;
    uint8_t Tertiary = 0;
};

enum Accent : uint8_t {
    acNone,
    acAcute,
    acGrave,
    acCircumflex,
    acDiaeresis,
    acTilde,
    acRing,
    acCedilla,
    acCaron,
    acStroke,
    acLigature,
    acOther
};

// The bases keep the groups apart and in order: control characters below 0x20, symbols from 0x120
// to 0x1FF, digits from 0x300, letters from 0x400. A new group must not overlap these ranges.
constexpr uint16_t kSymbolBase = 0x100;
constexpr uint16_t kDigitBase = 0x300;
constexpr uint16_t kLetterBase = 0x400;

struct WeightTable {
    std::array<Weight, 256> W{};
    constexpr void Letter(int Code, char Base, Accent A, bool Upper) {
        // Letters are two apart, so 'C' gets 0x400 + 2 * 2 = 0x404. Both cases and all accents of
        // a letter share this primary weight and differ only in the other two.
        W[Code] = {static_cast<uint16_t>(kLetterBase + (Base - 'A') * 2), A,
                   static_cast<uint8_t>(Upper ? 1 : 0)};
    }
    constexpr WeightTable() {
        for (int c = 0; c < 256; ++c)
            W[c] = {static_cast<uint16_t>(c < 0x20 ? c : kSymbolBase + c), 0, 0};
        for (int c = '0'; c <= '9'; ++c)
            W[c] = {static_cast<uint16_t>(kDigitBase + (c - '0') * 2), 0, 0};
        // The superscripts take the primary weight of their digit (0x302 for both 1 and ¹) and
        // differ from it only at the accent level.
        W[0xB9] = {static_cast<uint16_t>(kDigitBase + 2), acOther, 0}; // ¹
        W[0xB2] = {static_cast<uint16_t>(kDigitBase + 4), acOther, 0}; // ²
        W[0xB3] = {static_cast<uint16_t>(kDigitBase + 6), acOther, 0}; // ³
        for (int c = 'A'; c <= 'Z'; ++c) {
            Letter(c, static_cast<char>(c), acNone, true);
            Letter(c + 32, static_cast<char>(c), acNone, false);
        }
        // The accented capitals 0xC0..0xDE; the small letters are 0x20 above.
        constexpr struct {
            char Base;
            Accent A;
        } latin1[31] = {{'A', acGrave},      {'A', acAcute}, {'A', acCircumflex}, {'A', acTilde},
                        {'A', acDiaeresis},  {'A', acRing},  {'A', acLigature},   {'C', acCedilla},
                        {'E', acGrave},      {'E', acAcute}, {'E', acCircumflex}, {'E', acDiaeresis},
                        {'I', acGrave},      {'I', acAcute}, {'I', acCircumflex}, {'I', acDiaeresis},
                        {'D', acOther},      {'N', acTilde}, {'O', acGrave},      {'O', acAcute},
                        {'O', acCircumflex}, {'O', acTilde}, {'O', acDiaeresis},  {0, acNone},
                        {'O', acStroke},     {'U', acGrave}, {'U', acAcute},      {'U', acCircumflex},
                        {'U', acDiaeresis},  {'Y', acAcute}, {'[', acNone}};
        // Index i stands for the byte 0xC0 + i, so the entries must stay in code order. The empty
        // entry at 23 is 0xD7; skipping it leaves 0xD7 and 0xF7 with the symbol weights set at the
        // start.
        for (int i = 0; i < 31; ++i) {
            if (latin1[i].Base == 0) continue; // ×
            Letter(0xC0 + i, latin1[i].Base, latin1[i].A, true);
            Letter(0xE0 + i, latin1[i].Base, latin1[i].A, false);
        }
        // Þ/þ ('[' above) sort after Z. ß is a small s with a mark of its own; ÿ pairs with Ÿ.
        Letter(0xDF, 'S', acOther, false);
        Letter(0xFF, 'Y', acDiaeresis, false);
        Letter(0x9F, 'Y', acDiaeresis, true);
        Letter(0x8A, 'S', acCaron, true);
        Letter(0x9A, 'S', acCaron, false);
        Letter(0x8E, 'Z', acCaron, true);
        Letter(0x9E, 'Z', acCaron, false);
        Letter(0x8C, 'O', acLigature, true);
        Letter(0x9C, 'O', acLigature, false);
        Letter(0x83, 'F', acOther, false);                             // ƒ
        Letter(0xAA, 'A', acOther, false);                             // ª
        Letter(0xBA, 'O', acOther, false);                             // º
        W[0xB5] = {static_cast<uint16_t>(kLetterBase + 27 * 2), 0, 0}; // µ after Þ
    }
};
constexpr WeightTable kWeights;

int Sign(int V) {
    return V < 0 ? -1 : (V > 0 ? 1 : 0);
}

// Compares in passes over the whole string, so a later base letter outweighs an earlier accent,
// and an accent outweighs case. Returns -1, 0 or 1. Without CaseSensitive the accents still count:
// "a" equals "A" but comes before "á".
int LocaleCompare(const AnsiString& A, const AnsiString& B, bool CaseSensitive) {
    const size_t n = System::Min(A.size(), B.size());
    // Level 1: base characters.
    for (size_t i = 0; i < n; ++i) {
        int d = kWeights.W[U8(A[i])].Primary - kWeights.W[U8(B[i])].Primary;
        if (d != 0) return Sign(d);
    }
    // Length is settled before accents: "é" comes before "ea", because the base letters agree and
    // the first string is shorter. The later passes can therefore rely on equal lengths.
    if (A.size() != B.size()) return A.size() < B.size() ? -1 : 1;
    // Level 2: accents.
    for (size_t i = 0; i < n; ++i) {
        int d = kWeights.W[U8(A[i])].Secondary - kWeights.W[U8(B[i])].Secondary;
        if (d != 0) return Sign(d);
    }
    if (!CaseSensitive) return 0;
    // Level 3: case, lower first.
    for (size_t i = 0; i < n; ++i) {
        int d = kWeights.W[U8(A[i])].Tertiary - kWeights.W[U8(B[i])].Tertiary;
        if (d != 0) return Sign(d);
    }
    return 0;
}

// Counts every character up to and including the space as blank, so tabs, line breaks and other
// control characters go too. C must be the character type of S.
template <typename S, typename C> S TrimT(const S& Str, bool Left, bool Right) {
    size_t b = 0, e = Str.size();
    auto blank = [](C c) {
        // Without the cast, a byte above 0x7F could be negative where char is signed and would be
        // trimmed as a blank.
        if constexpr (sizeof(C) == 1)
            return static_cast<uint8_t>(c) <= ' ';
        else
            return c <= u' ';
    };
    if (Left)
        while (b < e && blank(Str[b]))
            ++b;
    // For a string of blanks the left scan has already brought b up to e, so this loop stops at
    // once and the result is empty.
    if (Right)
        while (e > b && blank(Str[e - 1]))
            --e;
    return Str.substr(b, e - b);
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// Case

AnsiString UpperCase(const AnsiString& S) {
    AnsiString r = S;
    // Changes only a to z; accented letters keep their case, unlike in AnsiUpperCase.
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return r;
}

AnsiString LowerCase(const AnsiString& S) {
    AnsiString r = S;
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return r;
}

char AnsiUpperChar(char C) {
    return static_cast<char>(kCase.Upper[U8(C)]);
}
char AnsiLowerChar(char C) {
    return static_cast<char>(kCase.Lower[U8(C)]);
}

AnsiString AnsiUpperCase(const AnsiString& S) {
    AnsiString r = S;
    for (char& c : r)
        c = AnsiUpperChar(c);
    return r;
}

AnsiString AnsiLowerCase(const AnsiString& S) {
    AnsiString r = S;
    for (char& c : r)
        c = AnsiLowerChar(c);
    return r;
}

AnsiString AnsiUpperCaseFileName(const AnsiString& S) {
    return AnsiUpperCase(S);
}
AnsiString AnsiLowerCaseFileName(const AnsiString& S) {
    return AnsiLowerCase(S);
}

// ---------------------------------------------------------------------------------------------------
// Comparison

int CompareStr(const AnsiString& S1, const AnsiString& S2) {
    const size_t n = System::Min(S1.size(), S2.size());
    // The result is the difference of the first unequal bytes, or of the lengths when one string
    // begins with the other: "abc" against "abcde" gives -2. Callers may rely on the sign only,
    // not on -1 and 1.
    for (size_t i = 0; i < n; ++i)
        if (S1[i] != S2[i]) return U8(S1[i]) - U8(S2[i]);
    return static_cast<int>(S1.size()) - static_cast<int>(S2.size());
}

int CompareText(const AnsiString& S1, const AnsiString& S2) {
    const size_t n = System::Min(S1.size(), S2.size());
    for (size_t i = 0; i < n; ++i) {
        // Letters are compared as capitals, which places '_' (95) after 'a' (compared as 65).
        int a = U8(System::UpCase(S1[i])), b = U8(System::UpCase(S2[i]));
        if (a != b) return a - b;
    }
    return static_cast<int>(S1.size()) - static_cast<int>(S2.size());
}

bool SameText(const AnsiString& S1, const AnsiString& S2) {
    // Strings of different length cannot be equal, so the size test spares the scan.
    return S1.size() == S2.size() && CompareText(S1, S2) == 0;
}

namespace Internal {

bool SameIdent(std::string_view A, std::string_view B) {
    if (A.size() != B.size()) return false;
    for (size_t i = 0; i < A.size(); ++i)
        if (System::UpCase(A[i]) != System::UpCase(B[i])) return false;
    return true;
}

} // namespace Internal

int AnsiCompareStr(const AnsiString& S1, const AnsiString& S2) {
    return LocaleCompare(S1, S2, true);
}
int AnsiCompareText(const AnsiString& S1, const AnsiString& S2) {
    return LocaleCompare(S1, S2, false);
}
bool AnsiSameStr(const AnsiString& S1, const AnsiString& S2) {
    // Plain byte equality is enough here, since no two byte values share all three weights.
    return S1 == S2;
}
bool AnsiSameText(const AnsiString& S1, const AnsiString& S2) {
    return AnsiCompareText(S1, S2) == 0;
}
int AnsiPos(const AnsiString& Substr, const AnsiString& S) {
    return System::Pos(Substr, S);
}

// ---------------------------------------------------------------------------------------------------
// Trimming

AnsiString Trim(const AnsiString& S) {
    return TrimT<AnsiString, char>(S, true, true);
}
AnsiString TrimLeft(const AnsiString& S) {
    return TrimT<AnsiString, char>(S, true, false);
}
AnsiString TrimRight(const AnsiString& S) {
    return TrimT<AnsiString, char>(S, false, true);
}
WideString Trim(const WideString& S) {
    return TrimT<WideString, char16_t>(S, true, true);
}
WideString TrimLeft(const WideString& S) {
    return TrimT<WideString, char16_t>(S, true, false);
}
WideString TrimRight(const WideString& S) {
    return TrimT<WideString, char16_t>(S, false, true);
}

// ---------------------------------------------------------------------------------------------------
// Replacement and quoting

AnsiString StringReplace(const AnsiString& S, const AnsiString& OldPattern, const AnsiString& NewPattern,
                         TReplaceFlags Flags) {
    // An empty pattern would be found at the same position again and again, and with rfReplaceAll
    // the loop would never end.
    if (OldPattern.empty()) return S;
    const bool ignoreCase = Flags.Contains(rfIgnoreCase);
    // The case mapping is one byte to one byte, so positions in the upper-cased copy are positions in S.
    const AnsiString searchIn = ignoreCase ? AnsiUpperCase(S) : S;
    const AnsiString pattern = ignoreCase ? AnsiUpperCase(OldPattern) : OldPattern;
    AnsiString r;
    size_t from = 0;
    while (true) {
        size_t p = searchIn.find(pattern, from);
        if (p == AnsiString::npos) break;
        // Copies from S and not from searchIn, so that the text between matches keeps its own
        // case.
        r.append(S, from, p - from);
        r += NewPattern;
        // The search goes on behind the match and never looks at inserted text, so replacing "aa"
        // by "b" in "aaa" gives "ba", and a NewPattern that contains OldPattern does no harm.
        from = p + pattern.size();
        if (!Flags.Contains(rfReplaceAll)) break;
    }
    r.append(S, from, AnsiString::npos);
    return r;
}

AnsiString AnsiQuotedStr(const AnsiString& S, char Quote) {
    AnsiString r;
    r.reserve(S.size() + 2);
    r += Quote;
    for (char c : S) {
        r += c;
        // A quote inside the text is doubled, which AnsiExtractQuotedStr undoes: it's becomes
        // 'it''s'.
        if (c == Quote) r += Quote;
    }
    r += Quote;
    return r;
}

AnsiString QuotedStr(const AnsiString& S) {
    return AnsiQuotedStr(S, '\'');
}

// Reads one quoted string from a null-terminated text and moves Src past its closing quote: from
// 'a''b'c it returns a'b and leaves Src at c. Without an opening quote Src stays where it is and
// the result is empty.
AnsiString AnsiExtractQuotedStr(const char*& Src, char Quote) {
    if (Src == nullptr || *Src != Quote) return {};
    AnsiString r;
    ++Src;
    while (*Src != '\0') {
        if (*Src == Quote) {
            // Looking one character ahead stays within the text, because at worst it reads the
            // terminating null.
            if (Src[1] == Quote) {
                r += Quote;
                Src += 2;
                continue;
            }
            ++Src;
            return r;
        }
        r += *Src++;
    }
    // No closing quote was found: the text gathered so far is returned and Src rests on the
    // terminating null.
    return r;
}

AnsiString AnsiDequotedStr(const AnsiString& S, char Quote) {
    const char* p = S.c_str();
    AnsiString r = AnsiExtractQuotedStr(p, Quote);
    // An empty result can mean '' or no quoted text at all, so the ends of S decide: '' gives an
    // empty string, while abc and the unclosed 'abc come back unchanged. Text after a closing
    // quote is dropped, so 'ab'cd gives ab.
    if ((r.empty() || *p == '\0') && !S.empty() && (S[0] != Quote || S.back() != Quote)) return S;
    return r;
}

// ---------------------------------------------------------------------------------------------------
// Delimiters and line breaks

bool IsDelimiter(const AnsiString& Delimiters, const AnsiString& S, int Index) {
    if (Index < 1 || static_cast<size_t>(Index) > S.size()) return false;
    return Delimiters.find(S[static_cast<size_t>(Index - 1)]) != AnsiString::npos;
}

int LastDelimiter(const AnsiString& Delimiters, const AnsiString& S) {
    size_t p = S.find_last_of(Delimiters);
    // 0 means that no delimiter was found, and IsDelimiter answers false for that index.
    return p == AnsiString::npos ? 0 : static_cast<int>(p + 1);
}

AnsiString AdjustLineBreaks(const AnsiString& S, TTextLineBreakStyle Style) {
    AnsiString r;
    // The extra sixteenth is only a guess at the carriage returns to be added; the string still
    // grows if there are more.
    r.reserve(S.size() + S.size() / 16);
    for (size_t i = 0; i < S.size(); ++i) {
        char c = S[i];
        if (c == '\r' || c == '\n') {
            // A CR LF or LF CR pair is one break.
            if (i + 1 < S.size() && (S[i + 1] == '\r' || S[i + 1] == '\n') && S[i + 1] != c) ++i;
            if (Style == tlbsCRLF) r += '\r';
            r += '\n';
        } else {
            r += c;
        }
    }
    return r;
}

// Copies whole stretches of Line: lineStart marks what is not yet written, and a cut is made
// behind the last break character once col passes MaxCol. With "aaa bbb ccc" and MaxCol 5, the
// sixth column is reached at index 5, so "aaa " is written with BreakStr, and "bbb " follows in
// the same way.
AnsiString WrapText(const AnsiString& Line, const AnsiString& BreakStr, const AnsiString& BreakChars,
                    int MaxCol) {
    if (MaxCol < 1) MaxCol = 1;
    AnsiString r;
    size_t lineStart = 0;
    size_t breakAfter = AnsiString::npos; // index of the last break character of the current line
    int col = 0;
    char quote = 0;
    for (size_t i = 0; i < Line.size(); ++i) {
        char c = Line[i];
        if (c == '\r' && i + 1 < Line.size() && Line[i + 1] == '\n') {
            // A line break of the text itself starts a new line.
            r.append(Line, lineStart, i + 2 - lineStart);
            ++i;
            lineStart = i + 1;
            breakAfter = AnsiString::npos;
            col = 0;
            quote = 0;
            continue;
        }
        if (quote != 0) {
            // Break characters between quotes are not noted, so quoted text stays in one piece. An
            // open quote lasts until the same quote character or a CR LF.
            if (c == quote) quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (BreakChars.find(c) != AnsiString::npos) {
            breakAfter = i;
        }
        ++col;
        // A word without a break character is left whole, however long. Requiring breakAfter < i
        // keeps a run of break characters together on the old line, even beyond MaxCol, and adds
        // no break after the last character of the text.
        if (col > MaxCol && breakAfter != AnsiString::npos && breakAfter < i) {
            r.append(Line, lineStart, breakAfter + 1 - lineStart);
            r += BreakStr;
            lineStart = breakAfter + 1;
            // The characters behind the cut up to i already belong to the new line: in the example
            // above, 5 - 3 = 2.
            col = static_cast<int>(i - breakAfter);
            breakAfter = AnsiString::npos;
        }
    }
    r.append(Line, lineStart, AnsiString::npos);
    return r;
}

AnsiString WrapText(const AnsiString& Line, int MaxCol) {
    return WrapText(Line, sLineBreak, " -\t", MaxCol);
}

} // namespace Sysutils
