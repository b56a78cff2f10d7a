/*
 * Checks the UTF-8 legality test and the conversions between UTF-16 and UTF-8 against fixed
 * sequences. The conversions take end positions counted from 1 that lie one past the last element,
 * so a whole string of n elements is passed as n + 1. Results land in a target the caller has
 * already sized, and elements that are not reached keep their filler; the targets therefore start
 * out filled with x or ? to show how far a call wrote. The last test chains both directions and
 * compares the outcome with the starting text.
 */
#include "controls/foundation/clstrutils.h"

#include <gtest/gtest.h>

namespace clstrutils_utf8_test {

using namespace Clstrutils;

namespace {

// Takes int because a value such as 0xE2 in a braced list of char is a narrowing error where char
// is signed.
AnsiString Bytes(std::initializer_list<int> b) {
    AnsiString s;
    for (int v : b)
        s += static_cast<char>(v);
    return s;
}

TEST(ClUtf8, LegalityTable) {
    // Some lead bytes narrow the range of the second byte: E0 needs at least A0 and F0 at least
    // 90, which rules out overlong forms, and F4 allows at most 8F, so F4 8F BF BF (U+10FFFF) is
    // the last legal sequence.
    const struct {
        AnsiString seq;
        // Handed to the function as it stands and not always the size of seq: E2 82 AC passed as 2
        // fails because its lead byte calls for three.
        uint32_t length;
        bool legal;
    } cases[] = {
        {Bytes({0x61}), 1, true},
        {Bytes({0xE2, 0x82, 0xAC}), 3, true},
        {Bytes({0xE2, 0x82, 0xAC}), 2, false},
        {Bytes({0xE2, 0x82, 0xAC}), 99, true}, // a length beyond the source is taken as its size
        {Bytes({0xE2, 0x82}), 3, false},
        {Bytes({0xC0, 0x80}), 2, false},
        {Bytes({0xC1, 0xBF}), 2, false},
        {Bytes({0xC2, 0x80}), 2, true},
        {Bytes({0xE0, 0x80, 0x80}), 3, false},
        {Bytes({0xE0, 0xA0, 0x80}), 3, true},
        {Bytes({0xED, 0xA0, 0x80}), 3, true}, // surrogates are judged by the conversion
        {Bytes({0xF0, 0x80, 0x80, 0x80}), 4, false},
        {Bytes({0xF0, 0x90, 0x80, 0x80}), 4, true},
        {Bytes({0xF4, 0x8F, 0xBF, 0xBF}), 4, true},
        {Bytes({0xF4, 0x90, 0x80, 0x80}), 4, false},
        {Bytes({0xF4, 0x7F, 0x80, 0x80}), 4, false}, // an ASCII byte is never a continuation byte
        {Bytes({0xF0, 0x7F, 0x80, 0x80}), 4, false},
        {Bytes({0xE0, 0x41, 0x80}), 3, false},
        {Bytes({0xF5, 0x80, 0x80, 0x80}), 4, false},
        {Bytes({0x80}), 1, false},
        {Bytes({0xC2, 0x41}), 2, false},
        {Bytes({0xF8, 0x88, 0x80, 0x80, 0x80}), 5, false},
        {Bytes({0xE2, 0xC2, 0xAC}), 3, false},
        {AnsiString(), 4, false}, // an empty source is never legal
    };
    for (const auto& c : cases)
        EXPECT_EQ(isLegalUTF8Sequence(c.seq, c.length), c.legal) << testing::PrintToString(c.seq);
}

TEST(ClUtf8, Utf16ToUtf8) {
    AnsiString t(3, 'x');
    EXPECT_EQ(ConvertUTF16toUTF8(u"\u20AC", 2, t, 4, strictConversion), conversionOK);
    EXPECT_EQ(t, Bytes({0xE2, 0x82, 0xAC}));

    t.assign(4, 'x');
    EXPECT_EQ(ConvertUTF16toUTF8(u"\xD83D\xDE00", 3, t, 5, strictConversion), conversionOK);
    EXPECT_EQ(t, Bytes({0xF0, 0x9F, 0x98, 0x80}));

    t.assign(3, 'x');
    EXPECT_EQ(ConvertUTF16toUTF8(u"\xDC00", 2, t, 4, strictConversion), sourceIllegal);
    EXPECT_EQ(t, "xxx");
    EXPECT_EQ(ConvertUTF16toUTF8(u"\xDC00", 2, t, 4, lenientConversion), conversionOK);
    EXPECT_EQ(t, Bytes({0xED, 0xB0, 0x80}));
    // The literal is split because \xD800a would take the a as a further hex digit.
    EXPECT_EQ(ConvertUTF16toUTF8(u"\xD800"
                                 "a",
                                 3, t, 4, strictConversion),
              sourceIllegal);
    // A high surrogate in the last position is written as it is, also in strict mode.
    EXPECT_EQ(ConvertUTF16toUTF8(u"\xD800", 2, t, 4, strictConversion), conversionOK);
    EXPECT_EQ(t, Bytes({0xED, 0xA0, 0x80}));

    t.assign(2, 'x');
    // End 2 opens just the first of the two target bytes: a is stored, b finds no room and the
    // second x survives.
    EXPECT_EQ(ConvertUTF16toUTF8(u"ab", 3, t, 2, strictConversion), targetExhausted);
    EXPECT_EQ(t, "ax");
    // End 1 stands for an empty source, which succeeds without writing.
    EXPECT_EQ(ConvertUTF16toUTF8(u"ab", 1, t, 3, strictConversion), conversionOK);
    EXPECT_EQ(t, "ax");
    // End positions beyond the strings are clamped: no write past the target, no read past the source.
    t.assign(2, 'x');
    EXPECT_EQ(ConvertUTF16toUTF8(u"abc", 1000, t, 1000, strictConversion), targetExhausted);
    EXPECT_EQ(t, "ab");
}

TEST(ClUtf8, Utf8ToUtf16) {
    WideString w(2, u'?');
    EXPECT_EQ(ConvertUTF8toUTF16(Bytes({0xF0, 0x9F, 0x98, 0x80}), 5, w, 3, strictConversion), conversionOK);
    EXPECT_EQ(w, u"\xD83D\xDE00");

    w.assign(1, u'?');
    EXPECT_EQ(ConvertUTF8toUTF16(Bytes({0xED, 0xA0, 0x80}), 4, w, 2, strictConversion), sourceIllegal);
    EXPECT_EQ(ConvertUTF8toUTF16(Bytes({0xED, 0xA0, 0x80}), 4, w, 2, lenientConversion), conversionOK);
    EXPECT_EQ(w, u"\xD800");

    // Lenient mode lets surrogates through but not malformed bytes. Four target units are more
    // than one character needs, so lack of room cannot be the cause of a failure.
    for (const AnsiString& bad :
         {Bytes({0xC0, 0x80}), Bytes({0xE0, 0x80, 0x80}), Bytes({0xF0, 0x80, 0x80, 0x80}),
          Bytes({0xF4, 0x90, 0x80, 0x80}), Bytes({0xF4, 0x7F, 0x80, 0x80}), Bytes({0xFF, 1, 2, 3, 4, 5})}) {
        WideString out(4, u'?');
        EXPECT_EQ(ConvertUTF8toUTF16(bad, static_cast<int32_t>(bad.size()) + 1, out, 5, lenientConversion),
                  sourceIllegal);
    }

    w.assign(3, u'?');
    // E2 announces three bytes and two are there. The a converted before it stays in the target.
    EXPECT_EQ(ConvertUTF8toUTF16(Bytes({0x61, 0xE2, 0x82}), 4, w, 4, strictConversion), sourceExhausted);
    EXPECT_EQ(w, u"a??");

    w.assign(1, u'?');
    EXPECT_EQ(ConvertUTF8toUTF16("ab", 3, w, 2, strictConversion), targetExhausted);
    EXPECT_EQ(w, u"a");
    w.assign(1, u'?');
    // The character needs two units and one is free, so nothing is written rather than half a
    // pair.
    EXPECT_EQ(ConvertUTF8toUTF16(Bytes({0xF0, 0x9F, 0x98, 0x80}), 5, w, 2, strictConversion),
              targetExhausted);
    EXPECT_EQ(w, u"?");
    EXPECT_EQ(ConvertUTF8toUTF16("ab", 1, w, 2, strictConversion), conversionOK);
    // A source end beyond the string stops at its end instead of reading past it.
    w.assign(8, u'?');
    EXPECT_EQ(ConvertUTF8toUTF16("ab", 500, w, 500, strictConversion), conversionOK);
    EXPECT_EQ(w, u"ab??????");
}

TEST(ClUtf8, RoundTripOfEveryPlane) {
    WideString text;
    for (char32_t c : {U'a', U'\u00E9', U'\u20AC', U'\uFFFD', U'\U0001F600', U'\U0010FFFF', U'\U00010000'}) {
        if (c < 0x10000) {
            text += static_cast<char16_t>(c);
        } else {
            // U+1F600 less 0x10000 is 0xF600: its upper bits 0x3D give D83D and its lower ten bits
            // 0x200 give DE00.
            text += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            text += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
    }
    AnsiString utf8(32, '\0');
    ASSERT_EQ(ConvertUTF16toUTF8(text, static_cast<int32_t>(text.size()) + 1, utf8, 33, strictConversion),
              conversionOK);
    // The seven characters take 21 of the 32 bytes. The spare NULs must go, or they would be
    // converted as characters and overrun back, which is sized to the text exactly.
    utf8.resize(utf8.find_last_not_of('\0') + 1);
    WideString back(text.size(), u'\0');
    ASSERT_EQ(ConvertUTF8toUTF16(utf8, static_cast<int32_t>(utf8.size()) + 1, back,
                                 static_cast<int32_t>(back.size()) + 1, strictConversion),
              conversionOK);
    EXPECT_EQ(back, text);
}

} // namespace
} // namespace clstrutils_utf8_test
