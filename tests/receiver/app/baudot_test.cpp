/*
 * Checks the tables that turn five-bit Baudot codes into text, the converter that reads them, and
 * the mapping from NAVTEX indices to Baudot codes. A table has 128 entries in four quarters of 32,
 * and the entry for a character is the register (0 or 64) plus the shift (0 or 32) plus the code.
 * The English table is checked against literal strings, and the other sets mostly by how they
 * differ from it or from each other. The converter keeps shift and register between codes, so the
 * order of the codes in a test decides the text it expects.
 */
#include "receiver/app/baudot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace baudot_test {

using namespace Baudot;

namespace {

// The text of a run of codes, as the main window's PutBaudot passes it on.
std::string Convert(TBaudotConverter& c, const std::vector<int32_t>& codes) {
    // The converter comes in by reference, so its shift and register carry over from one call to
    // the next within a test.
    std::string text;
    for (int32_t code : codes)
        text += c.BaudotToText(code);
    return text;
}

// The four quarters of the English set by code (0..31); '~' marks the codes that print nothing.
const char* const EnglishQuarters[4] = {
    "~E\nA SIU\rDRJNFCKTZLWHYPQOBG~MXV~",
    "~3\n- '87\r$4*,!:(5+)2#6019?&~./=~",
    "~e\na siu\rdrjnfcktzlwhypqobg~mxv~",
    "~3\n_ \"87\r$4*<`;[5+]2{6019?}~>\\|~",
};

// The index spans all four quarters: Entry(csEnglish, 32 + 3) is the figure "-", while index 3 is
// the letter "A".
std::string Entry(int32_t set, int32_t index) {
    return BaudotTables[size_t(set)][size_t(index)];
}

TEST(BaudotTables, EnglishSet) {
    for (int32_t q = 0; q < 4; ++q)
        for (int32_t code = 0; code < 32; ++code) {
            const char want = EnglishQuarters[q][code];
            EXPECT_EQ(Entry(csEnglish, 32 * q + code), want == '~' ? std::string() : std::string(1, want))
                << "quarter " << q << ", code " << code;
        }
}

TEST(BaudotTables, EveryEntryIsEmptyOrOneCharacterAndTheStateCodesAreEmpty) {
    for (int32_t set = 0; set < CharacterSetCount; ++set)
        for (int32_t i = 0; i < 128; ++i) {
            // Stops the test on a null entry, because Entry builds a std::string from the pointer
            // and that needs a real string.
            ASSERT_NE(BaudotTables[size_t(set)][size_t(i)], nullptr);
            const std::string e = Entry(set, i);
            EXPECT_LE(e.size(), 1u) << set << "/" << i;
            const int32_t code = i & 31;
            // 27 shifts to figures, 31 to letters, and 0 acts on the register; they change state
            // only, so they must add no text in any set.
            if (code == 0 || code == 27 || code == 31) {
                EXPECT_EQ(e, "") << set << "/" << i;
            }
            // Line feed, space and carriage return are the same everywhere.
            if (code == 2) {
                EXPECT_EQ(e, "\n");
            }
            if (code == 4) {
                EXPECT_EQ(e, " ");
            }
            if (code == 8) {
                EXPECT_EQ(e, "\r");
            }
        }
}

TEST(BaudotTables, RussianSetInWindows1251) {
    // The capitals by code (0 where the code is not a letter).
    const uint8_t capitals[32] = {0,    0xC5, 0,    0xC0, 0,    0xD1, 0xC8, 0xD3, 0,    0xC4, 0xD0,
                                  0xC9, 0xCD, 0xD4, 0xD6, 0xCA, 0xD2, 0xC7, 0xCB, 0xC2, 0xD5, 0xDB,
                                  0xCF, 0xDF, 0xCE, 0xC1, 0xC3, 0,    0xCC, 0xDC, 0xC6, 0};
    for (int32_t code = 0; code < 32; ++code) {
        // The skipped codes are line feed, space, carriage return and the three state codes, which
        // the test above covers for every set.
        if (!capitals[code]) continue;
        EXPECT_EQ(Entry(csRussian, code), std::string(1, char(capitals[code]))) << code;
        // In Windows-1251 these small letters lie 0x20 above their capitals: code 1 is 0xC5 in the
        // first quarter and 0xE5 in the third.
        EXPECT_EQ(Entry(csRussian, 64 + code), std::string(1, char(capitals[code] + 0x20))) << code;
    }
    // The figures are the English ones but for four letters, in both registers.
    const struct {
        int32_t Code;
        uint8_t Figure, ThirdFigure;
    } letters[] = {{11, 0xDE, 0xFE}, {13, 0xDD, 0xFD}, {20, 0xD9, 0xF9}, {26, 0xD8, 0xF8}};
    for (int32_t code = 0; code < 32; ++code) {
        std::string figure = Entry(csEnglish, 32 + code), third = Entry(csEnglish, 96 + code);
        for (const auto& l : letters)
            if (l.Code == code) {
                figure = std::string(1, char(l.Figure));
                third = std::string(1, char(l.ThirdFigure));
            }
        EXPECT_EQ(Entry(csRussian, 32 + code), figure) << code;
        EXPECT_EQ(Entry(csRussian, 96 + code), third) << code;
    }
}

TEST(BaudotTables, SwedishSetInWindows1252) {
    for (int32_t i = 0; i < 128; ++i) {
        std::string want = Entry(csEnglish, i);
        switch (i) {
        case 32 + 13:
            want = "\xC5";
            break; // A ring
        case 32 + 20:
            want = "\xD6";
            break; // O diaeresis
        case 32 + 26:
            want = "\xC4";
            break; // A diaeresis
        // The English set has "<" here; the Swedish one repeats the comma that code 12 gives in
        // the first register's figures.
        case 96 + 12:
            want = ",";
            break;
        case 96 + 13:
            want = "\xE5";
            break;
        case 96 + 20:
            want = "\xF6";
            break;
        case 96 + 26:
            want = "\xE4";
            break;
        default:
            break;
        }
        EXPECT_EQ(Entry(csSwedish, i), want) << i;
    }
}

// The third quarter holds the Russian capitals, not small letters, and both figure quarters are
// the Russian ones, so figures read the same in either register.
TEST(BaudotTables, EnglishRussianSetCombinesTheOthers) {
    for (int32_t code = 0; code < 32; ++code) {
        EXPECT_EQ(Entry(csEnglishRussian, code), Entry(csEnglish, code));
        EXPECT_EQ(Entry(csEnglishRussian, 32 + code), Entry(csRussian, 32 + code));
        EXPECT_EQ(Entry(csEnglishRussian, 64 + code), Entry(csRussian, code));
        EXPECT_EQ(Entry(csEnglishRussian, 96 + code), Entry(csRussian, 32 + code));
    }
}

TEST(BaudotConverter, StartsInLettersOfTheFirstRegister) {
    TBaudotConverter c;
    EXPECT_EQ(c.CharacterSet, 0);
    EXPECT_EQ(c.BaudotShift, 0);
    EXPECT_EQ(c.BaudotRegister, 0);
    EXPECT_EQ(c.UnshiftOnSpace, 0);
    EXPECT_EQ(c.ExtendedBaudot, 0);
    // "CQ DE DDK2" with its shifts.
    EXPECT_EQ(Convert(c, {14, 23, 4, 9, 1, 4, 9, 9, 15, 27, 19, 31, 2, 8}), "CQ DE DDK2\n\r");
}

TEST(BaudotConverter, ShiftCodesPrintNothing) {
    TBaudotConverter c;
    for (int32_t code : {31, 27, 0}) {
        const char* text = c.BaudotToText(code);
        // Callers append the result to a string, so a code that prints nothing must still give an
        // empty string and not null.
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text, "") << code;
    }
}

TEST(BaudotConverter, UnshiftOnSpaceReturnsToLettersAfterSpaceOrLineFeed) {
    struct TCase {
        int32_t UnshiftOnSpace;
        int32_t Ending; // space or line feed
        const char* Want;
    };
    const TCase cases[] = {{1, 4, "3 E"}, {0, 4, "3 3"}, {1, 2, "3\nE"}, {0, 2, "3\n3"}};
    for (const TCase& t : cases) {
        TBaudotConverter c;
        c.UnshiftOnSpace = t.UnshiftOnSpace;
        // Figures, "3", the ending (itself in figures), then code 1 again.
        EXPECT_EQ(Convert(c, {27, 1, t.Ending, 1}), t.Want) << t.UnshiftOnSpace << "/" << t.Ending;
    }
    // A carriage return does not unshift.
    TBaudotConverter c;
    c.UnshiftOnSpace = 1;
    // Code 1 reads as "3" both times because the figures shift survives code 8; after a space or
    // line feed the second one would be "E".
    EXPECT_EQ(Convert(c, {27, 1, 8, 1}), "3\r3");
}

TEST(BaudotConverter, CodeZeroInTheEnglishRussianSetSelectsCyrillicLetters) {
    TBaudotConverter c;
    c.CharacterSet = csEnglishRussian;
    // Code 0 sets the register to 64, so code 1 reads entry 64 + 0 + 1 = 65, the Cyrillic capital
    // 0xC5.
    EXPECT_EQ(Convert(c, {0, 1}), "\xC5");
    EXPECT_EQ(c.BaudotRegister, 64);
    // Figures and letters return to the first register.
    EXPECT_EQ(Convert(c, {31, 1}), "E");
    EXPECT_EQ(Convert(c, {27, 0, 3, 11}), "\xC0\xC9"); // code 0 also returns to letters
    EXPECT_EQ(Convert(c, {27, 11}), "\xDE");
}

TEST(BaudotConverter, ExtendedBaudotTogglesTheThirdRegisterAndKeepsTheShift) {
    TBaudotConverter c;
    c.ExtendedBaudot = 1;
    EXPECT_EQ(Convert(c, {0, 1, 0, 1}), "eE");
    // With figures on, code 3 reads entry 64 + 32 + 3 = 99, "_", and after the second toggle entry
    // 35, "-".
    EXPECT_EQ(Convert(c, {27, 0, 3, 0, 3}), "_-");
    EXPECT_EQ(c.BaudotShift, 32);
    // Without it, code 0 always returns to the first register.
    TBaudotConverter plain;
    // Set directly, because without ExtendedBaudot code 0 in the English set only leads back to
    // register 0.
    plain.BaudotRegister = 64;
    EXPECT_EQ(Convert(plain, {1, 0, 1, 0, 1}), "eEE");
}

TEST(BaudotConverter, AnUnknownCharacterSetReadsAsEnglish) {
    for (int32_t set : {-1, 4, 99}) {
        TBaudotConverter c;
        c.CharacterSet = set;
        // Code 13 in figures tells the sets apart: "!" is English, where the Russian and Swedish
        // tables hold a letter. The final "E" shows that code 0 does not select Cyrillic here.
        EXPECT_EQ(Convert(c, {3, 27, 13, 31, 0, 1}), "A!E") << set;
    }
}

TEST(BaudotConverter, NavtexIndicesMapToTheBaudotCodesOfTheSameCharacters) {
    TBaudotConverter c;
    std::string text;
    // What PutNavtexChar does.
    auto put = [&](int32_t index) {
        int32_t code = NavtexCode(index);
        // A negative result means the index has no Baudot code, so it must not reach the
        // converter.
        if (code >= 0) text += c.BaudotToText(code);
    };
    for (int32_t i = 0; i < 26; ++i)
        put(i);
    EXPECT_EQ(text, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    text.clear();
    // Index 0 comes twice: after 29 (figures) it prints "-", after 28 (letters) it prints "A". The
    // indices from 31 on and -1 add nothing.
    for (int32_t i : {26, 27, 30, 29, 0, 28, 0, 31, 32, 33, 34, -1, 35})
        put(i);
    EXPECT_EQ(text, "\r\n -A");
    EXPECT_EQ(NavtexCode(28), 31);
    EXPECT_EQ(NavtexCode(29), 27);
    EXPECT_EQ(NavtexCode(31), 0);
    for (int32_t i : {32, 33, 34, -1, 1000})
        EXPECT_EQ(NavtexCode(i), -1) << i;
    // Letters shift then A leaves the shift at letters.
    text.clear();
    put(29);
    put(28);
    put(0);
    EXPECT_EQ(text, "A");
    EXPECT_EQ(c.BaudotShift, 0);
}

} // namespace
} // namespace baudot_test
