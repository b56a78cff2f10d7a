/*
 * Pins the exact results of the string helpers: number layout, word and position searches, name
 * masks, hex and binary reading, data blocks as text, escaping, code page conversion, currency
 * text and a message box from a resource string. Most tests are tables of input and expected
 * output, so a new edge case is usually one more row. The formatting helpers read the global
 * FormatSettings, which LocaleScope swaps for the length of a test. The message box test puts
 * hooks in place of the real beep and box and must take them out again.
 */
#include "controls/foundation/clstrutils.h"
#include "platform/gui/winuser.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace clstrutils_test {

using namespace Clstrutils;

namespace {

// INT32_MIN is in the table because its positive value does not fit 32 bits, so code that just
// flips the sign would overflow.
TEST(ClStrUtils, NumberLayout) {
    const struct {
        int32_t value;
        const char* text;
    } fmt[] = {{1000, "1,000"},   {999, "999"}, {-100000, "-100,000"},        {1234567, "1,234,567"},
               {-1234, "-1,234"}, {0, "0"},     {INT32_MIN, "-2,147,483,648"}};
    for (const auto& c : fmt)
        EXPECT_EQ(IntToStrFmt(c.value), c.text) << c.value;

    EXPECT_EQ(FloatToStrFmt(1234.5L, 2), "1,234.50");
    EXPECT_EQ(FloatToStrFmt(1.05L, 1), "1.1");
    EXPECT_EQ(FloatToStrFmt(-1.25L, 2), "-1.25");
    // Rounding may carry into the whole part, so 0.999 becomes 1.00. A value that rounds to zero
    // loses its sign, as -0.001 does in the next check.
    EXPECT_EQ(FloatToStrFmt(0.999L, 2), "1.00");
    EXPECT_EQ(FloatToStrFmt(-0.001L, 2), "0.00");
    EXPECT_EQ(FloatToStrFmt(12.0L, 0), "12");

    EXPECT_EQ(IntToStrPad(7, 3), "007");
    // The width counts the sign: -7 at width 4 gets two zeros. A number longer than the width is
    // kept whole.
    EXPECT_EQ(IntToStrPad(-7, 4), "-007");
    EXPECT_EQ(IntToStrPad(12345, 3), "12345");
    // Only the left side is filled: (7 - 2) / 2 gives 2 blanks. A text wider than the width yields
    // an empty string, not the text.
    EXPECT_EQ(CenterStr("ab", 7), "  ab");
    EXPECT_EQ(CenterStr("abcd", 3), "");
    EXPECT_EQ(MakeString(3, "ab"), "ababab");
    EXPECT_EQ(MakeString(0, "ab"), "");
    EXPECT_EQ(CompleteLine("ab", 4, '.'), "ab..");
    EXPECT_EQ(CompleteLine("abcde", 4, '.'), "abcde");
    // The number is how many characters are put in front, while for CompleteLine above it is the
    // length to reach.
    EXPECT_EQ(PrefixLine("ab", 2, '>'), ">>ab");
    EXPECT_EQ(PrefixLine("ab", 0, '>'), "ab");
}

TEST(ClStrUtils, WordsAndPositions) {
    // Words are numbered from 1 and split at blanks and tabs. A semicolon belongs to the word it
    // touches, hence ";b" here and "b" in the next check.
    EXPECT_EQ(ExtractWord("a ;b c", 2), ";b");
    EXPECT_EQ(ExtractWord("a; b c", 2), "b");
    EXPECT_EQ(ExtractWord("a b", 3), "");
    EXPECT_EQ(ExtractWord("\tone\t two", 2), "two");
    // Positions count from 1, and -1 means that nothing was found.
    EXPECT_EQ(FstNonSpace("  a"), 3);
    EXPECT_EQ(FstNonSpace("a"), 1);
    EXPECT_EQ(FstNonSpace("   "), -1);
    EXPECT_EQ(FstNonSpace(""), -1);
    EXPECT_EQ(NextWordBegin("ab  cd", 3), 5);
    EXPECT_EQ(NextWordBegin("ab  ", 3), -1);
    EXPECT_TRUE(LineIsEmpty(" \t "));
    // Looks left for the nearest change between blank and text: from the c at 5 it is the blank at
    // 4, and from the blank at 3 in "a  b" it is the letter at 1. Without such a change, or with a
    // start outside the text, the result is -1.
    EXPECT_EQ(LeftBreak("ab  cd", 5), 4);
    EXPECT_EQ(LeftBreak("abc", 3), -1);
    EXPECT_EQ(LeftBreak("abc", 0), -1);
    EXPECT_EQ(LeftBreak("abc", 4), -1);
    EXPECT_EQ(LeftBreak("a  b", 3), 1);
    EXPECT_EQ(LastPos("ab", "abcab"), 4);
    // This search reports a miss with 0, not with -1 as the ones above, and an empty pattern
    // counts as a miss.
    EXPECT_EQ(LastPos("", "abc"), 0);
    EXPECT_EQ(LastPos("abcd", "abc"), 0);

    EXPECT_TRUE(ContainsAt("clRed", 1, "cl"));
    EXPECT_FALSE(ContainsAt("clRed", 1, "CL"));
    // An empty piece matches at 3, the last character, but not at 4, so the position itself must
    // lie within the text.
    EXPECT_TRUE(ContainsAt("abc", 3, ""));
    EXPECT_FALSE(ContainsAt("abc", 4, ""));
    EXPECT_FALSE(ContainsAt("abc", 0, "a"));
    EXPECT_FALSE(ContainsAt("abc", 2, "bcd"));
    EXPECT_TRUE(StrStartsWith("abc", "ab"));
    EXPECT_TRUE(StrStartsWith("abc", nullptr));
    EXPECT_FALSE(StrStartsWith(nullptr, "a"));

    AnsiString s = "hello world";
    // Only the first match is replaced: the o in "world" stays.
    EXPECT_TRUE(replace(s, "o", "0"));
    EXPECT_EQ(s, "hell0 world");
    EXPECT_FALSE(replace(s, "xyz", "q"));
    EXPECT_EQ(s, "hell0 world");
    // The piece is returned and also cut out of s, so a second call with the same numbers would
    // work on the shorter string.
    EXPECT_EQ(ExtractStr(s, 7, 5), "world");
    EXPECT_EQ(s, "hell0 ");

    char* dup = StringDup("abc");
    EXPECT_STREQ(dup, "abc");
    // The copy belongs to the caller and comes from the C heap, so it is freed with free and not
    // with delete.
    std::free(dup);
}

TEST(ClStrUtils, CharacterClasses) {
    // An empty text passes as digits but not as an identifier, so a caller that needs a number has
    // to check for empty text itself.
    EXPECT_TRUE(IsDigitStr(""));
    EXPECT_TRUE(IsDigitStr("0123"));
    EXPECT_FALSE(IsDigitStr("12a"));
    EXPECT_TRUE(IsAlphaStr("a_Z"));
    EXPECT_FALSE(IsAlphaStr("a1"));
    EXPECT_TRUE(IsIdentStr("_a1"));
    EXPECT_FALSE(IsIdentStr("1a"));
    EXPECT_FALSE(IsIdentStr(""));
    EXPECT_TRUE(AnsiSameText("ABC", "abc"));
    EXPECT_TRUE(AnsiSameText("\xC4rger", "\xE4RGER")); // A and a with diaeresis in the ANSI code page
    EXPECT_FALSE(AnsiSameText("abc", "abd"));
}

TEST(ClStrUtils, FileNameLikeTable) {
    // The rows show that case is ignored, that *.* also takes a name without a dot, and that an
    // extension must match to its end: abc.txtx is no *.txt.
    const struct {
        const char* name;
        const char* mask;
        bool match;
    } cases[] = {
        {"a.b.TXT", "*.txt", true},
        {"abc", "abc.", true},
        {"abc", "abc.*", true},
        {"abc", "abc", false},
        {"anything", "*", true},
        {"abc", "*.*", true},
        {"abc.txt", "*.*", true},
        {"abc.txt", "a?c.TXT", true},
        {"abc.txt", "a?d.txt", false},
        {"abc.txt", "*.doc", false},
        {"abc", "*.txt", false},
        {"abc.txtx", "*.txt", false},
        {"readme", "read*", true},
        {"a.b", "a.b.*", true},
        {"ab", "ab?", true},
        {"ab.", "ab.?", false},
        {"", "*", true},
        {"x.TXT", "X.txt", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileNameLike(c.name, c.mask), c.match) << c.name << " ~ " << c.mask;
}

TEST(ClStrUtils, HexAndBinary) {
    EXPECT_EQ(H2D("$1F"), 31);
    EXPECT_EQ(H2D("-ff"), -255);
    EXPECT_EQ(H2D(" +10 "), 16);
    // Eight hex digits fill all 32 bits, so the result wraps to -1 and is not refused as too
    // large.
    EXPECT_EQ(H2D("FFFFFFFF"), -1);
    for (const char* bad : {" 1g", "", "$", "-", "  "}) {
        try {
            H2D(bad);
            ADD_FAILURE() << bad;
        } catch (const EConvertError& e) {
            // The message quotes the text as it was passed, blanks included.
            EXPECT_EQ(e.Message(), "'" + AnsiString(bad) + "' is not a valid integer value");
        }
    }
    EXPECT_EQ(H2DDef("zz", 42), 42);
    EXPECT_EQ(Bin2Int("1011"), 11);
    // Empty text is 0 in binary, while H2D above refuses it.
    EXPECT_EQ(Bin2Int(""), 0);
    EXPECT_THROW(Bin2Int("102"), EConvertError);
    EXPECT_EQ(Bin2IntDef("x", -3), -3);
}

TEST(ClStrUtils, Data2StrAndStr2DataRoundTrip) {
    // The blocks cover no bytes at all, a byte with a leading zero digit, one with the high bit
    // set, a zero byte, and 300 bytes, whose count takes three hex digits (12C).
    const std::vector<std::vector<uint8_t>> blocks = {
        {}, {0x01, 0xAB, 0xFF}, {0}, std::vector<uint8_t>(300, 0x5A)};
    for (const auto& b : blocks) {
        AnsiString text = Data2Str(b.data(), static_cast<int32_t>(b.size()));
        void* buf = nullptr;
        int32_t size = 0;
        ASSERT_TRUE(Str2Data(text, buf, size)) << text;
        ASSERT_EQ(size, static_cast<int32_t>(b.size()));
        // An empty block has no buffer to compare, and memcmp must not be given null pointers.
        if (size > 0) {
            EXPECT_EQ(std::memcmp(buf, b.data(), b.size()), 0);
        }
        std::free(buf);
    }
    EXPECT_EQ(Data2Str("\x01\xAB\xFF", 3), "454C 3 01 AB FF ");
    EXPECT_EQ(Data2Str(nullptr, 0), "454C 0 ");
    // The count is written in hex: 26 bytes give 1A. The first 8 characters are the mark, the
    // count and the blank after each.
    EXPECT_EQ(Data2Str(std::vector<uint8_t>(26).data(), 26).substr(0, 8), "454C 1A ");
}

TEST(ClStrUtils, Str2DataTable) {
    const struct {
        const char* text;
        bool result;
        int32_t size;      // -1: refused before any block was made
        const char* bytes; // expected bytes when the block exists
    } cases[] = {
        {"454C 0 ", true, 0, ""},
        {"454C 2 01 02", true, 2, "\x01\x02"},
        {"454C 2 01 02 ", true, 2, "\x01\x02"},
        {"454C 2 01 02 03 04", true, 2, "\x01\x02"}, // items after the last byte are ignored
        {"454C 1 1FF", true, 1, "\xFF"},             // the low 8 bits of an item
        {"454C 3 01 02", false, -1, nullptr},        // announces more bytes than follow
        {"454C 3 01 02 ", false, -1, nullptr},
        {"454C 7FFFFFFF 01", false, -1, nullptr}, // a huge count is refused, nothing allocated
        {"454C FFFFFFFF 01", false, -1, nullptr}, // reads as -1
        {"454C -1 ", false, -1, nullptr},
        {"454C  01", false, -1, nullptr}, // empty count
        {"454C zz 01", false, -1, nullptr},
        {"454C 2", false, -1, nullptr},
        {"4540 1 01 ", false, -1, nullptr},
        {"", false, -1, nullptr},
        {"454C 2 01 xx ", false, 2, nullptr}, // a bad item: the block stays allocated
    };
    for (const auto& c : cases) {
        // Both outputs start with values that Str2Data would not give back, so the checks below
        // prove that it sets them even when it refuses the text.
        void* buf = reinterpret_cast<void*>(1);
        int32_t size = 99;
        EXPECT_EQ(Str2Data(c.text, buf, size), c.result) << c.text;
        EXPECT_EQ(size, c.size) << c.text;
        // A refused text (-1) and an empty block (0) both leave a null pointer; only the result
        // and the size tell them apart.
        if (c.size <= 0) {
            EXPECT_EQ(buf, nullptr) << c.text;
        } else {
            ASSERT_NE(buf, nullptr);
            if (c.bytes) {
                EXPECT_EQ(std::memcmp(buf, c.bytes, static_cast<size_t>(c.size)), 0) << c.text;
            }
        }
        // Freed after a false result too, since a bad item leaves the block with the caller.
        std::free(buf);
    }
}

TEST(ClStrUtils, Escaping) {
    EXPECT_EQ(EscapeURLString("a b", '%'), "a%20b");
    EXPECT_EQ(EscapeString("x%", "", '%'), "x%25");
    // The second argument lists further characters to escape. The tab, the byte above 127 and the
    // escape character itself are escaped without being listed.
    EXPECT_EQ(EscapeString("a\tb\xE9", "", '%'), "a%09b%E9");
    EXPECT_EQ(EscapeString("a,b;c", ",;", '\\'), "a\\2Cb\\3Bc");
    // A sequence cut off at the end of the text is dropped without an error, while two characters
    // that are not hex digits raise one.
    EXPECT_EQ(UnEscapeString("a%2", '%'), "a");
    EXPECT_EQ(UnEscapeString("a%20b%25", '%'), "a b%");
    EXPECT_THROW(UnEscapeString("%zz", '%'), EConvertError);
    // The length 8 takes in the literal's closing zero byte, so the round trip also covers a NUL
    // inside the text.
    for (const AnsiString& s : {AnsiString("plain"), AnsiString("100% \x01\xff", 8), AnsiString()})
        EXPECT_EQ(UnEscapeString(EscapeURLString(s, '%'), '%'), s);
}

TEST(ClStrUtils, OemConversionKeepsLengthAndMapsLetters) {
    EXPECT_EQ(OEMToStr("\x81\x84\x8E"), "\xFC\xE4\xC4"); // u, a, A with diaeresis
    EXPECT_EQ(StrToOEM("\xFC\xE4\xC4"), "\x81\x84\x8E");
    EXPECT_EQ(OEMToStr("\xB3"), "?"); // a box-drawing line has no ANSI character
    EXPECT_EQ(OEMToStr("abc"), "abc");
    EXPECT_EQ(OEMToStr(""), "");
}

} // namespace

namespace {

// Sets the locale's currency values for one test and restores them.
struct LocaleScope {
    // Filled before the constructor's body runs, so it holds the settings as they were. Scopes may
    // nest, since they are undone in reverse order.
    TFormatSettings saved = Sysutils::FormatSettings;
    LocaleScope(char thousand, char decimal, const char* symbol) {
        Sysutils::FormatSettings.ThousandSeparator = thousand;
        Sysutils::FormatSettings.DecimalSeparator = decimal;
        Sysutils::FormatSettings.CurrencyString = symbol;
    }
    ~LocaleScope() { Sysutils::FormatSettings = saved; }
};

TEST(ClStrUtils, PrettyStrToCurrTable) {
    LocaleScope scope(',', '.', "$");
    // A minus before or after the symbol, a minus at the end and brackets around the number all
    // make it negative. Blanks inside a number are skipped.
    const struct {
        const char* text;
        long double value;
    } cases[] = {
        {"$1,234.56", 1.234L},
        {"(12.50)", -12.5L},
        {"12.5-", -12.5L},
        {"abc", 0},
        {"", 0},
        {"  42 ", 42},
        {"-$3", -3},
        {"$-3", -3},
        {"1.23456", 1.2345L},
        {"0.99999", 0.9999L},
        {"7.000019", 7.0000L}, // digits past the fourth decimal are dropped
        {"12$", 12},
        {"$12-$", -12},
        {"1 2", 12},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(static_cast<double>(PrettyStrToCurr(c.text)), static_cast<double>(c.value), 1e-9)
            << c.text;

    // Nested in the first scope, it shows that the symbol may have several letters and stand on
    // either side of the number.
    LocaleScope euro('.', ';', "EUR");
    EXPECT_NEAR(static_cast<double>(PrettyStrToCurr("EUR 12;5")), 12.5, 1e-9);
    EXPECT_NEAR(static_cast<double>(PrettyStrToCurr("12.5 EUR")), 12.5,
                1e-9); // "." always is a decimal point
}

TEST(ClStrUtils, LocaleSeparatorsAndCurrencyText) {
    LocaleScope scope('.', ',', "$");
    EXPECT_EQ(IntToStrFmt(1234567), "1.234.567");
    EXPECT_EQ(FloatToStrFmt(1234.5L, 1), "1.234,5");
    // An amount below one unit still has a sign, so the value must not be cut to a whole number
    // first.
    EXPECT_EQ(CurrSign(-0.01L), -1);
    EXPECT_EQ(CurrSign(0), 0);
    EXPECT_FALSE(CurrToPrettyStr(12.5L).empty());
}

} // namespace

// MessageRes shows the resource string in a box without owner, after the style's beep when asked.
TEST(ClStrUtils, MessageResShowsTheResourceStringAfterTheBeep) {
    Windows::SetResourceString(64000, "Disk full.");
    std::vector<std::string> events;
    // The hooks hold references to the local list, so they have to be cleared before the test
    // ends, or a later message box would write to a dead object.
    Windows::MessageBeepHook = [&](UINT Type) { events.push_back("beep " + std::to_string(Type)); };
    Windows::MessageBoxHook = [&](const Windows::TMessageBoxRequest& r) {
        events.push_back("box " + r.Text + "|" + r.Caption + "|" + std::to_string(r.Type) +
                         (r.Owner == nullptr ? "|no owner" : "|owner"));
        return IDRETRY;
    };
    // The box gets the whole style, 5 + 48 + 256 = 309, but the beep only its icon part, 48. The
    // hook's answer comes back as the result.
    EXPECT_EQ(MessageRes(64000, "Save", MB_RETRYCANCEL | MB_ICONEXCLAMATION | MB_DEFBUTTON2, true), IDRETRY);
    EXPECT_EQ(MessageRes(64000, "Save", MB_OK | MB_ICONASTERISK, false), IDRETRY);
    // A number the table does not hold shows an empty text.
    EXPECT_EQ(MessageRes(64001, "Other", MB_OK, true), IDRETRY);
    Windows::MessageBeepHook = nullptr;
    Windows::MessageBoxHook = nullptr;
    const std::vector<std::string> expected = {
        "beep 48",
        "box Disk full.|Save|" + std::to_string(MB_RETRYCANCEL | MB_ICONEXCLAMATION | MB_DEFBUTTON2) +
            "|no owner",
        "box Disk full.|Save|" + std::to_string(MB_OK | MB_ICONASTERISK) + "|no owner", "beep 0",
        "box |Other|0|no owner"};
    EXPECT_EQ(events, expected);

    // Room for four characters and the closing zero: "Disk full." is cut to "Disk", and the
    // returned 4 does not count the zero.
    char buffer[5];
    EXPECT_EQ(Windows::LoadString(HInstance, 64000, buffer, sizeof buffer), 4);
    EXPECT_STREQ(buffer, "Disk");
    EXPECT_EQ(Windows::LoadString(HInstance, 64001, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
}

} // namespace clstrutils_test
