/*
 * Converts text between four single-byte code pages, UTF-16 and UTF-8, with UTF-16 as the hub: the
 * pairs ANSI/UTF-8 go through it in two steps. Decoding a byte indexes a 128-entry table by the
 * byte minus 0x80; encoding a character does a binary search in a copy of that table sorted by
 * code point, built at compile time. ASCII skips both tables. UTF-8 is not table driven, so the
 * string conversions branch to it before they ask for a table. All tables are constant and no
 * state is kept between calls.
 */
#include "platform/rtl/codepages.h"

#include "platform/rtl/sysutils.h"

#include <array>

namespace Codepages {

namespace {

// The upper halves (0x80..0xFF) of the code pages; the lower halves are ASCII.
constexpr char16_t kHigh1252[128] = {
    // 0x80
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152,
    0x008D, 0x017D, 0x008F,
    // 0x90
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153,
    0x009D, 0x017E, 0x0178,
    // 0xA0
    0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7, 0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC,
    0x00AD, 0x00AE, 0x00AF,
    // 0xB0
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC,
    0x00BD, 0x00BE, 0x00BF,
    // 0xC0
    0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7, 0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC,
    0x00CD, 0x00CE, 0x00CF,
    // 0xD0
    0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7, 0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC,
    0x00DD, 0x00DE, 0x00DF,
    // 0xE0
    0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7, 0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC,
    0x00ED, 0x00EE, 0x00EF,
    // 0xF0
    0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7, 0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC,
    0x00FD, 0x00FE, 0x00FF};

// Position is meaning here: entry i belongs to byte 0x80 + i, so entries can't be reordered. The
// letters from 0xC0 to 0xFF run without gaps (byte + 0x350, so 0xC0 gives U+0410), but U+0401 and
// U+0451 stand apart at 0xA8 and 0xB8.
constexpr char16_t kHigh1251[128] = {
    // 0x80
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F,
    // 0x90
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122, 0x0459, 0x203A, 0x045A,
    0x045C, 0x045B, 0x045F,
    // 0xA0
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC,
    0x00AD, 0x00AE, 0x0407,
    // 0xB0
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458,
    0x0405, 0x0455, 0x0457,
    // 0xC0: А..П
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C,
    0x041D, 0x041E, 0x041F,
    // 0xD0: Р..Я
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A, 0x042B, 0x042C,
    0x042D, 0x042E, 0x042F,
    // 0xE0: а..п
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B, 0x043C,
    0x043D, 0x043E, 0x043F,
    // 0xF0: р..я
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B, 0x044C,
    0x044D, 0x044E, 0x044F};

// Central European (Polish, Czech, Hungarian, ...).
constexpr char16_t kHigh1250[128] = {
    // 0x80
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021, 0x0088, 0x2030, 0x0160, 0x2039, 0x015A,
    0x0164, 0x017D, 0x0179,
    // 0x90
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122, 0x0161, 0x203A, 0x015B,
    0x0165, 0x017E, 0x017A,
    // 0xA0
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7, 0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC,
    0x00AD, 0x00AE, 0x017B,
    // 0xB0
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D,
    0x02DD, 0x013E, 0x017C,
    // 0xC0
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, 0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A,
    0x00CD, 0x00CE, 0x010E,
    // 0xD0
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC,
    0x00DD, 0x0162, 0x00DF,
    // 0xE0
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7, 0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B,
    0x00ED, 0x00EE, 0x010F,
    // 0xF0
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7, 0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC,
    0x00FD, 0x0163, 0x02D9};

// Greek. Its three undefined bytes of the upper quarter (0xAA, 0xD2, 0xFF) map to private-use code
// points, so that they survive a round trip without standing for a letter of another code page.
constexpr char16_t kHigh1253[128] = {
    // 0x80
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x0088, 0x2030, 0x008A, 0x2039, 0x008C,
    0x008D, 0x008E, 0x008F,
    // 0x90
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122, 0x009A, 0x203A, 0x009C,
    0x009D, 0x009E, 0x009F,
    // 0xA0
    0x00A0, 0x0385, 0x0386, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7, 0x00A8, 0x00A9, 0xF8F9, 0x00AB, 0x00AC,
    0x00AD, 0x00AE, 0x2015,
    // 0xB0
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x0384, 0x00B5, 0x00B6, 0x00B7, 0x0388, 0x0389, 0x038A, 0x00BB, 0x038C,
    0x00BD, 0x038E, 0x038F,
    // 0xC0
    0x0390, 0x0391, 0x0392, 0x0393, 0x0394, 0x0395, 0x0396, 0x0397, 0x0398, 0x0399, 0x039A, 0x039B, 0x039C,
    0x039D, 0x039E, 0x039F,
    // 0xD0
    0x03A0, 0x03A1, 0xF8FA, 0x03A3, 0x03A4, 0x03A5, 0x03A6, 0x03A7, 0x03A8, 0x03A9, 0x03AA, 0x03AB, 0x03AC,
    0x03AD, 0x03AE, 0x03AF,
    // 0xE0
    0x03B0, 0x03B1, 0x03B2, 0x03B3, 0x03B4, 0x03B5, 0x03B6, 0x03B7, 0x03B8, 0x03B9, 0x03BA, 0x03BB, 0x03BC,
    0x03BD, 0x03BE, 0x03BF,
    // 0xF0
    0x03C0, 0x03C1, 0x03C2, 0x03C3, 0x03C4, 0x03C5, 0x03C6, 0x03C7, 0x03C8, 0x03C9, 0x03CA, 0x03CB, 0x03CC,
    0x03CD, 0x03CE, 0xF8FB};

// Reverse lookup: a sorted table of (code point, byte) for the upper half of each code page.
struct ReverseEntry {
    // The sort key. Lookup relies on ascending order.
    char16_t Code;
    // The full byte value, 0x80 to 0xFF, not an index into the table.
    uint8_t Byte;
};

// Inverts a table: entry i becomes the pair (High[i], 0x80 + i), then the pairs are sorted by code
// point. For 1252 the first pair starts as (0x20AC, 0x80), and after sorting (0x0081, 0x81) leads.
// A round trip needs each code point to occur once per table; of two equal ones, Lookup would find
// the lower byte, since the sort is stable.
template <size_t N> constexpr std::array<ReverseEntry, N> MakeReverse(const char16_t (&High)[N]) {
    std::array<ReverseEntry, N> r{};
    for (size_t i = 0; i < N; ++i)
        r[i] = {High[i], static_cast<uint8_t>(0x80 + i)};
    // Insertion sort keeps this constexpr and is cheap for 128 entries.
    for (size_t i = 1; i < N; ++i) {
        // Held in a copy because the shifting below overwrites r[i].
        ReverseEntry e = r[i];
        size_t j = i;
        // The test of j comes first: at j == 0, j - 1 would wrap around and index outside the
        // array.
        while (j > 0 && r[j - 1].Code > e.Code) {
            r[j] = r[j - 1];
            --j;
        }
        r[j] = e;
    }
    return r;
}

constexpr auto kReverse1252 = MakeReverse(kHigh1252);
constexpr auto kReverse1251 = MakeReverse(kHigh1251);
constexpr auto kReverse1250 = MakeReverse(kHigh1250);
constexpr auto kReverse1253 = MakeReverse(kHigh1253);

// Returns null for CP_UTF8 as well as for unknown code pages, so callers that accept UTF-8 must
// deal with it first. A code page added here needs its case in ReverseTable too, because
// IsSupportedCodePage asks this function alone.
const char16_t* HighTable(uint32_t CodePage) {
    switch (CodePage) {
    case CP_ACP:
    case CP_WINDOWS_1252:
        return kHigh1252;
    case CP_WINDOWS_1251:
        return kHigh1251;
    case CP_WINDOWS_1250:
        return kHigh1250;
    case CP_WINDOWS_1253:
        return kHigh1253;
    default:
        return nullptr;
    }
}

const std::array<ReverseEntry, 128>* ReverseTable(uint32_t CodePage) {
    switch (CodePage) {
    case CP_ACP:
    case CP_WINDOWS_1252:
        return &kReverse1252;
    case CP_WINDOWS_1251:
        return &kReverse1251;
    case CP_WINDOWS_1250:
        return &kReverse1250;
    case CP_WINDOWS_1253:
        return &kReverse1253;
    default:
        return nullptr;
    }
}

[[noreturn]] void UnsupportedCodePage(uint32_t CodePage) {
    throw EConvertError("Code page " + std::to_string(CodePage) + " is not supported");
}

// Lower-bound search: it narrows to the first entry whose code is not below C, in at most eight
// probes for 128 entries. Out is left untouched on a miss, so the caller supplies the '?'. The
// tables hold no ASCII, which callers must handle before coming here.
bool Lookup(const std::array<ReverseEntry, 128>& Table, char16_t C, char& Out) {
    size_t lo = 0, hi = Table.size();
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        if (Table[mid].Code < C)
            lo = mid + 1;
        else
            hi = mid;
    }
    // lo equals the table size when C lies above every entry, as U+4E00 does in 1252, so the bound
    // is checked before the entry is read.
    if (lo < Table.size() && Table[lo].Code == C) {
        Out = static_cast<char>(Table[lo].Byte);
        return true;
    }
    return false;
}

// Appends the shortest form, one to four bytes. U+20AC takes the three-byte branch and gives E2 82
// AC. Surrogates and values above U+10FFFF are not checked here; WideToUtf8 replaces unpaired
// surrogates before calling.
void AppendUtf8(std::string& Out, uint32_t Cp) {
    if (Cp < 0x80) {
        Out += static_cast<char>(Cp);
    } else if (Cp < 0x800) {
        Out += static_cast<char>(0xC0 | (Cp >> 6));
        Out += static_cast<char>(0x80 | (Cp & 0x3F));
    } else if (Cp < 0x10000) {
        Out += static_cast<char>(0xE0 | (Cp >> 12));
        Out += static_cast<char>(0x80 | ((Cp >> 6) & 0x3F));
        Out += static_cast<char>(0x80 | (Cp & 0x3F));
    } else {
        Out += static_cast<char>(0xF0 | (Cp >> 18));
        Out += static_cast<char>(0x80 | ((Cp >> 12) & 0x3F));
        Out += static_cast<char>(0x80 | ((Cp >> 6) & 0x3F));
        Out += static_cast<char>(0x80 | (Cp & 0x3F));
    }
}

// Decodes one UTF-8 sequence at S[i]; returns the code point and advances i, or returns -1 and advances
// past the maximal ill-formed prefix (at least one byte).
int32_t DecodeUtf8(std::string_view S, size_t& i) {
    const auto b = [&](size_t k) { return static_cast<uint8_t>(S[k]); };
    uint8_t c = b(i);
    if (c < 0x80) {
        ++i;
        return c;
    }
    int len;
    uint32_t cp;
    uint8_t lo = 0x80, hi = 0xBF; // allowed range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        cp = c & 0x0F;
        if (c == 0xE0)
            lo = 0xA0; // no overlong forms
        else if (c == 0xED)
            hi = 0x9F; // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        cp = c & 0x07;
        if (c == 0xF0)
            lo = 0x90; // no overlong forms
        else if (c == 0xF4)
            hi = 0x8F; // nothing above U+10FFFF
    } else {
        // Bytes 0x80..0xC1 and 0xF5..0xFF cannot start a sequence: they are continuation bytes,
        // leads of overlong two-byte forms (C0, C1) or leads of values above U+10FFFF.
        ++i;
        return -1;
    }
    size_t k = i + 1;
    for (int n = 1; n < len; ++n, ++k) {
        // Text that ends inside a sequence counts as one error: a final E2 82 leaves i at the end
        // and returns -1 once.
        if (k >= S.size()) {
            i = k;
            return -1;
        }
        uint8_t cc = b(k);
        // The narrowed range applies to the second byte alone; later bytes may take the full
        // 0x80..0xBF.
        uint8_t l = n == 1 ? lo : 0x80, h = n == 1 ? hi : 0xBF;
        if (cc < l || cc > h) {
            // The offending byte is not consumed, as it may start the next character: E2 82 41
            // gives one error, then 'A'. In ED A0 80 the lead fails at A0, and A0 and 80 then fail
            // one by one, three errors in all.
            i = k;
            return -1;
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    i = k;
    return static_cast<int32_t>(cp);
}

} // namespace

bool IsSupportedCodePage(uint32_t CodePage) {
    return HighTable(CodePage) != nullptr || CodePage == CP_UTF8;
}

// CP_UTF8 raises here too, as one byte of UTF-8 need not be a character.
char16_t AnsiCharToWide(char C, uint32_t CodePage) {
    const char16_t* high = HighTable(CodePage);
    if (high == nullptr) UnsupportedCodePage(CodePage);
    // char may be signed; without the cast a byte such as 0x80 could be negative, pass for ASCII
    // and miss the table. As 0x80 it reads high[0], U+20AC in 1252.
    uint8_t b = static_cast<uint8_t>(C);
    return b < 0x80 ? char16_t(b) : high[b - 0x80];
}

// The code page is checked before the ASCII shortcut, so an unsupported one raises even for 'A'.
// Out is set on both the true and the false return.
bool TryWideCharToAnsi(char16_t C, char& Out, uint32_t CodePage) {
    const auto* rev = ReverseTable(CodePage);
    if (rev == nullptr) UnsupportedCodePage(CodePage);
    if (C < 0x80) {
        Out = static_cast<char>(C);
        return true;
    }
    if (Lookup(*rev, C, Out)) return true;
    Out = '?';
    return false;
}

char WideCharToAnsi(char16_t C, uint32_t CodePage) {
    // Needs no initial value: TryWideCharToAnsi either sets it or throws.
    char out;
    TryWideCharToAnsi(C, out, CodePage);
    return out;
}

WideString AnsiToWide(std::string_view S, uint32_t CodePage) {
    if (CodePage == CP_UTF8) return Utf8ToWide(S);
    const char16_t* high = HighTable(CodePage);
    if (high == nullptr) UnsupportedCodePage(CodePage);
    WideString r;
    // One byte gives exactly one code unit, so the result can be sized up front and filled by
    // index.
    r.resize(S.size());
    for (size_t i = 0; i < S.size(); ++i) {
        uint8_t b = static_cast<uint8_t>(S[i]);
        r[i] = b < 0x80 ? char16_t(b) : high[b - 0x80];
    }
    return r;
}

AnsiString WideToAnsi(std::u16string_view S, uint32_t CodePage) {
    if (CodePage == CP_UTF8) return WideToUtf8(S);
    const auto* rev = ReverseTable(CodePage);
    if (rev == nullptr) UnsupportedCodePage(CodePage);
    AnsiString r;
    r.reserve(S.size());
    for (size_t i = 0; i < S.size(); ++i) {
        char16_t c = S[i];
        if (c < 0x80) {
            r += static_cast<char>(c);
            continue;
        }
        // A surrogate pair is one character outside every single-byte code page.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < S.size() && S[i + 1] >= 0xDC00 && S[i + 1] <= 0xDFFF) ++i;
        // For a pair, c is still the high surrogate, which no table contains, so the lookup misses
        // and one '?' stands for both units. An unpaired surrogate misses likewise.
        char out;
        if (!Lookup(*rev, c, out)) out = '?';
        r += out;
    }
    return r;
}

WideString Utf8ToWide(std::string_view S) {
    WideString r;
    // Enough for any input: no byte yields more than one unit, and four-byte sequences yield two.
    r.reserve(S.size());
    size_t i = 0;
    while (i < S.size()) {
        int32_t cp = DecodeUtf8(S, i);
        if (cp < 0) {
            r += char16_t(0xFFFD);
        } else if (cp >= 0x10000) {
            // Splits the 20 bits above 0x10000 into two halves: U+1F600 leaves 0xF600, giving D83D
            // and DE00.
            uint32_t v = static_cast<uint32_t>(cp) - 0x10000;
            r += static_cast<char16_t>(0xD800 + (v >> 10));
            r += static_cast<char16_t>(0xDC00 + (v & 0x3FF));
        } else {
            r += static_cast<char16_t>(cp);
        }
    }
    return r;
}

std::string WideToUtf8(std::u16string_view S) {
    std::string r;
    // A lower bound, not the final size: one unit can take up to three bytes, and the string grows
    // as needed.
    r.reserve(S.size());
    for (size_t i = 0; i < S.size(); ++i) {
        uint32_t c = S[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 < S.size() && S[i + 1] >= 0xDC00 && S[i + 1] <= 0xDFFF) {
                // The reverse of the split in Utf8ToWide: D83D DE00 gives 0x10000 + 0xF400 + 0x200
                // = U+1F600. The extra step of i keeps the low half from being read again as
                // unpaired.
                c = 0x10000 + ((c - 0xD800) << 10) + (S[i + 1] - 0xDC00);
                ++i;
            } else {
                c = 0xFFFD;
            }
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        AppendUtf8(r, c);
    }
    return r;
}

std::string AnsiToUtf8(std::string_view S, uint32_t CodePage) {
    return WideToUtf8(AnsiToWide(S, CodePage));
}

// Loss can come from both steps: malformed input becomes U+FFFD, which the single-byte code pages
// lack, so it ends up as '?'. With CP_UTF8 the text is re-encoded and U+FFFD stays.
AnsiString Utf8ToAnsi(std::string_view S, uint32_t CodePage) {
    return WideToAnsi(Utf8ToWide(S), CodePage);
}

// Stops at the first error. Empty text is valid, and so is an encoded U+FFFD, since errors are
// told by -1 and not by that character.
bool IsValidUtf8(std::string_view S) {
    size_t i = 0;
    while (i < S.size())
        if (DecodeUtf8(S, i) < 0) return false;
    return true;
}

// Works on code units, so surrogates pass through unchanged, paired or not, and no byte order mark
// is added. U+20AC becomes AC 20.
std::string WideToUtf16LE(std::u16string_view S) {
    std::string r(S.size() * 2, '\0');
    for (size_t i = 0; i < S.size(); ++i) {
        r[2 * i] = static_cast<char>(S[i] & 0xFF);
        r[2 * i + 1] = static_cast<char>(S[i] >> 8);
    }
    return r;
}

WideString Utf16LEToWide(std::string_view Bytes) {
    // The halved size rounds down, so five bytes give two units and the loop never reads past the
    // end. The casts to uint8_t below keep a signed low byte such as AC from setting the high bits
    // of the unit.
    WideString r(Bytes.size() / 2, u'\0');
    for (size_t i = 0; i < r.size(); ++i)
        r[i] = static_cast<char16_t>(static_cast<uint8_t>(Bytes[2 * i]) |
                                     static_cast<uint8_t>(Bytes[2 * i + 1]) << 8);
    return r;
}

} // namespace Codepages
