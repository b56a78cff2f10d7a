/*
 * Checks conversions between Windows code pages, UTF-16 and UTF-8, for whole strings and single
 * characters. Exhaustive round trips show that no byte is lost, and a table of known pairs then
 * pins the actual characters, which a round trip alone can't prove. The later tests cover input
 * without an exact counterpart: unmappable characters become '?', malformed text becomes U+FFFD,
 * and an unsupported code page throws EConvertError.
 */
#include "platform/rtl/codepages.h"
#include "platform/rtl/sysutils.h"

#include <gtest/gtest.h>

#include <set>

namespace codepages_test {

using namespace Codepages;

namespace {

// Each byte sits at the index equal to its value, which the per-character loop in the round-trip
// test relies on. Appending char by char also keeps the zero byte at the front.
AnsiString AllBytes() {
    AnsiString s;
    for (int b = 0; b < 256; ++b)
        s += static_cast<char>(b);
    return s;
}

} // namespace

TEST(Codepages, EveryByteRoundTripsThroughUtf16) {
    const AnsiString all = AllBytes();
    for (uint32_t cp : {CP_WINDOWS_1252, CP_WINDOWS_1251, CP_WINDOWS_1250, CP_WINDOWS_1253, CP_ACP}) {
        WideString w = AnsiToWide(all, cp);
        ASSERT_EQ(w.size(), 256u);
        // No two bytes share a character, so the way back is unique.
        std::set<char16_t> distinct(w.begin(), w.end());
        // This needs the bytes a code page leaves undefined to get characters of their own, such
        // as 0x81 becoming U+0081 in 1252. One shared substitute would shrink the set and break
        // the way back.
        EXPECT_EQ(distinct.size(), 256u) << cp;
        EXPECT_EQ(WideToAnsi(w, cp), all) << cp;
        for (int b = 0; b < 256; ++b) {
            char out = 0;
            EXPECT_TRUE(TryWideCharToAnsi(w[static_cast<size_t>(b)], out, cp)) << cp << " " << b;
            EXPECT_EQ(static_cast<uint8_t>(out), b);
        }
        // And through UTF-8.
        EXPECT_EQ(Utf8ToAnsi(AnsiToUtf8(all, cp), cp), all) << cp;
    }
}

TEST(Codepages, KnownCharacters) {
    struct Case {
        uint32_t CodePage;
        uint8_t Byte;
        char16_t Code;
    };
    const Case cases[] = {
        {1252, 0x41, u'A'},
        {1252, 0x80, 0x20AC},
        {1252, 0x81, 0x0081},
        {1252, 0x8D, 0x008D},
        {1252, 0x8F, 0x008F},
        {1252, 0x90, 0x0090},
        {1252, 0x9D, 0x009D},
        {1252, 0x9F, 0x0178},
        {1252, 0x8A, 0x0160},
        {1252, 0x99, 0x2122},
        {1252, 0xA0, 0x00A0},
        {1252, 0xE9, 0x00E9},
        {1252, 0xFF, 0x00FF},
        {1251, 0xC0, 0x0410},
        {1251, 0xFF, 0x044F},
        {1251, 0xA8, 0x0401},
        {1251, 0xB8, 0x0451},
        {1251, 0xB9, 0x2116},
        {1251, 0x88, 0x20AC},
        {1251, 0x98, 0x0098},
        {1251, 0x80, 0x0402},
        {1251, 0xA5, 0x0490},
        {1251, 0xB4, 0x0491},
        {1251, 0x41, u'A'},
        // Central European: Polish, Czech and Hungarian letters; the undefined 0x81 as its C1 control.
        {1250, 0xA5, 0x0104},
        {1250, 0xB9, 0x0105},
        {1250, 0x8C, 0x015A},
        {1250, 0x9C, 0x015B},
        {1250, 0xA3, 0x0141},
        {1250, 0xB3, 0x0142},
        {1250, 0xE6, 0x0107},
        {1250, 0xBF, 0x017C},
        {1250, 0x8A, 0x0160},
        {1250, 0xF5, 0x0151},
        {1250, 0xFB, 0x0171},
        {1250, 0x81, 0x0081},
        // Greek: capitals, small letters, tonos; the undefined 0x98 as its C1 control.
        {1253, 0xC1, 0x0391},
        {1253, 0xD9, 0x03A9},
        {1253, 0xE1, 0x03B1},
        {1253, 0xF9, 0x03C9},
        {1253, 0xF2, 0x03C2},
        {1253, 0xA2, 0x0386},
        {1253, 0xDC, 0x03AC},
        {1253, 0xB4, 0x0384},
        {1253, 0x80, 0x20AC},
        {1253, 0x98, 0x0098},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AnsiCharToWide(static_cast<char>(c.Byte), c.CodePage), c.Code)
            << c.CodePage << " " << int(c.Byte);
        // Plain char may be signed, so without the cast 0xE9 could compare as -23 instead of 233.
        EXPECT_EQ(static_cast<uint8_t>(WideCharToAnsi(c.Code, c.CodePage)), c.Byte);
    }
    EXPECT_EQ(AnsiToWide("Z\xfcrich"), u"Z\u00fcrich");
    EXPECT_EQ(AnsiToWide("\xcf\xf0\xe8\xe2\xe5\xf2", CP_WINDOWS_1251),
              u"\u041f\u0440\u0438\u0432\u0435\u0442");
    // The literal must reach the compiler as UTF-8, so this file's own encoding matters here.
    EXPECT_EQ(Utf8ToAnsi("Zażółć gęślą jaźń", CP_WINDOWS_1250),
              "Za\xbf\xf3\xb3\xe6 g\xea\x9cl\xb9 ja\x9f\xf1");
    EXPECT_EQ(Utf8ToAnsi("Καλημέρα", CP_WINDOWS_1253), "\xca\xe1\xeb\xe7\xec\xdd\xf1\xe1");
}

TEST(Codepages, UnmappableCharactersBecomeQuestionMarks) {
    EXPECT_EQ(WideToAnsi(u"\u041f\u0440\u0438\u0432\u0435\u0442"), "??????");
    EXPECT_EQ(WideToAnsi(u"\u20ac\u00e9", CP_WINDOWS_1251), "\x88?");
    EXPECT_EQ(WideToAnsi(u"a\U0001F600b"), "a?b"); // a surrogate pair is one character
    EXPECT_EQ(WideToAnsi(u"\u4e2d"), "?");
    EXPECT_EQ(WideToAnsi(u"\u0100"), "?"); // no look-alike substitution
    // In 1252 byte 0x80 is the euro sign, so U+0080 has no byte left, while U+0081 has one.
    EXPECT_EQ(WideToAnsi(u"\u0080"), "?");
    // Starts as something other than '?' to show that a failing call still writes the substitute.
    // Only the return value tells that substitute from a real '?'.
    char out = 'x';
    EXPECT_FALSE(TryWideCharToAnsi(u'\u4e2d', out));
    EXPECT_EQ(out, '?');
    // A literal '?' is still a '?'.
    EXPECT_TRUE(TryWideCharToAnsi(u'?', out));
}

TEST(Codepages, Utf8Conversions) {
    const std::string text = "h\xc3\xa9llo \xe2\x82\xac \xf0\x9f\x98\x80";
    WideString w = Utf8ToWide(text);
    EXPECT_EQ(w, u"h\u00e9llo \u20ac \U0001F600");
    EXPECT_EQ(WideToUtf8(w), text);
    EXPECT_TRUE(IsValidUtf8(text));
    EXPECT_EQ(AnsiToUtf8("\xe9"), "\xc3\xa9");
    EXPECT_EQ(AnsiToUtf8("\x80"), "\xe2\x82\xac");
    EXPECT_EQ(Utf8ToAnsi("\xe2\x82\xac"), "\x80");
    // This is valid UTF-8, but 1252 lacks the character: substitution counts characters, so three
    // bytes give one '?'.
    EXPECT_EQ(Utf8ToAnsi("\xe4\xb8\xad"), "?");
    EXPECT_EQ(AnsiToWide("\xc3\xa9", CP_UTF8), u"\u00e9");
    EXPECT_EQ(WideToAnsi(u"\u00e9", CP_UTF8), "\xc3\xa9");
}

TEST(Codepages, MalformedUtf8BecomesReplacementCharacters) {
    struct Case {
        const char* Bytes;
        const char16_t* Expected;
    };
    // The number of U+FFFD depends on how far a sequence could still be valid. E2 82 can begin a
    // character, so the pair gives one; 80 can't follow E0, so E0, 80 and AF give one each.
    // Literals are split where the next letter would be read as a hex digit of the escape.
    const Case cases[] = {
        {"\xc3", u"\uFFFD"}, // cut short
        {"a\xff"
         "b",
         u"a\uFFFDb"},                                     // never a lead byte
        {"\xc0\xaf", u"\uFFFD\uFFFD"},                     // overlong
        {"\xe0\x80\xaf", u"\uFFFD\uFFFD\uFFFD"},           // overlong three-byte form
        {"\xed\xa0\x80", u"\uFFFD\uFFFD\uFFFD"},           // a surrogate
        {"\xf4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"}, // above U+10FFFF
        {"\xe2\x82"
         "A",
         u"\uFFFDA"}, // missing continuation
        {"\x80"
         "x",
         u"\uFFFDx"}, // stray continuation
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utf8ToWide(c.Bytes), c.Expected) << c.Bytes;
        EXPECT_FALSE(IsValidUtf8(c.Bytes));
    }
    // Unpaired surrogates in UTF-16 become U+FFFD in UTF-8.
    const char16_t lone[] = {u'a', char16_t(0xD800), u'b', char16_t(0xDC00), 0};
    // D800 is followed by 'b' instead of a low surrogate, and DC00 has no high one before it, so
    // each is replaced on its own and the letters survive.
    EXPECT_EQ(WideToUtf8(lone), "a\xef\xbf\xbd"
                                "b\xef\xbf\xbd");
}

TEST(Codepages, UnknownCodePagesAreRefused) {
    EXPECT_FALSE(IsSupportedCodePage(437));
    EXPECT_TRUE(IsSupportedCodePage(CP_UTF8));
    // Both directions refuse the code page instead of falling back to the default one.
    EXPECT_THROW(AnsiToWide("x", 437), EConvertError);
    EXPECT_THROW(WideToAnsi(u"x", 437), EConvertError);
    EXPECT_THROW(AnsiCharToWide('x', 866), EConvertError);
}

} // namespace codepages_test
