/*
 * Checks the Unicode case mappings and the wide string routines, from searching and editing
 * strings to raw buffers. Positions in strings count from 1 with 0 for not found, whereas the
 * scanning routines give pointers. Several tests carry one string or buffer through a chain of
 * calls, so each expectation there depends on the calls before it and reordering them changes the
 * results. The case mappings also share the global switch doti, which must be off again when a
 * test ends.
 */
#include "controls/foundation/clstrutils.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace clstrutils_wide_test {

using namespace Clstrutils;

namespace {

TEST(ClUnicodeCase, MappingTable) {
    const struct {
        WideString (*fn)(const WideString&);
        const char* name;
        WideString in, out;
    } cases[] = {
        {uni2lowerf, "uni2lowerf", u"\u00DF", u"ss"},
        {uni2lowers, "uni2lowers", u"\u00DF", u"\u00DF"},
        {uni2upperf, "uni2upperf", u"ss", u"SS"},
        {uni2uppers, "uni2uppers", u"stra\u00DFe", u"STRA\u00DFE"},
        {uni2lowerf, "uni2lowerf", u"\u0390", u"\u03B9\u0308\u0301"},
        {uni2upperf, "uni2upperf", u"\u02BCn!", u"\u0149!"}, // a two-unit folding read back as one
        {uni2upperf, "uni2upperf", u"\u02BC", u"\u02BC"},    // an incomplete sequence stays
        {uni2upperf, "uni2upperf", u"\u03B9\u0308\u0301x", u"\u0345\u0308\u0301X"}, // first entry wins
        {uni2lowers, "uni2lowers", u"ABC\u00C4\u0410\uFF21", u"abc\u00E4\u0430\uFF41"},
        {uni2uppers, "uni2uppers", u"abc\u00E4\u0430\uFF41", u"ABC\u00C4\u0410\uFF21"},
        {WideUpperCase, "WideUpperCase", u"\u03BC", u"\u00B5"}, // the lowest source code wins
        {WideUpperCase, "WideUpperCase", u"\u03B9", u"\u0345"},
        {WideUpperCase, "WideUpperCase", u"sk", u"SK"},
        {WideLowerCase, "WideLowerCase", u"\u0130", u"\u0130"}, // Turkic only when doti is set
        {WideLowerCase, "WideLowerCase", u"", u""},
        {uni2lowers, "uni2lowers", u"\U00010400", u"\U00010400"}, // outside the table's plane
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.fn(c.in), c.out) << c.name;
}

TEST(ClUnicodeCase, TurkicSwitchTakesEffectAtOnce) {
    doti = true;
    EXPECT_EQ(uni2lowers(u"\u0130"), u"i");
    EXPECT_EQ(uni2lowers(u"\u0131"), u"i");
    doti = false;
    EXPECT_EQ(uni2lowers(u"\u0130"), u"\u0130");
}

TEST(ClWideStr, ComparisonAndSearch) {
    // Case counts here, unlike in WideSameText below: a (0x61) sorts after B (0x42).
    EXPECT_EQ(WideCompareText(u"a", u"B"), 1);
    EXPECT_EQ(WideCompareText(u"ab", u"abc"), -1);
    EXPECT_EQ(WideCompareText(u"abc", u"abc"), 0);
    EXPECT_TRUE(WideSameText(u"abc", u"ABC"));
    EXPECT_FALSE(WideSameText(u"abc", u"ABD"));
    EXPECT_LT(CompareWideStr(u"B", u"a"), 0);
    EXPECT_EQ(CompareWideStr(u"", WideString()), 0);
    EXPECT_EQ(CompareWideStr(u"a\0b", u"a"), 0); // compared up to a NUL unit
    EXPECT_EQ(WideStrComp(u"abc", u"abd"), -1);
    EXPECT_EQ(WideStrLComp(u"abc", u"abd", 2), 0);
    EXPECT_EQ(WidePos(u"lo", u"hello"), 4);
    EXPECT_EQ(WidePos(u"x", u"hello"), 0);
    EXPECT_EQ(WidePos(u"", u"hello"), 0);
    EXPECT_EQ(WidePos(u"b", WideString(u"a\0b", 3)), 0); // the NUL ends the search
    EXPECT_EQ(WideLastPos(u"ab", u"abcab"), 4);
    EXPECT_EQ(WideLastPos(u"", u"abc"), 0);
    EXPECT_EQ(WideLastPos(u"abcd", u"abc"), 0);
    const char16_t* t = u"a/b/c";
    EXPECT_EQ(WideStrScan(t, u'/'), t + 1);
    EXPECT_EQ(WideStrRScan(t, u'/'), t + 3);
    // The terminator can be searched for as well, which yields the end of the text.
    EXPECT_EQ(WideStrScan(t, 0), t + 5);
    EXPECT_EQ(WideStrScan(t, u'x'), nullptr);
    EXPECT_EQ(WideStrEnd(t), t + 5);
    EXPECT_EQ(WideStrPos(t, nullptr), nullptr);
    EXPECT_TRUE(IsWidePathDelimiter(u"a\\b", 2));
    // An index past the end gives false instead of reading there.
    EXPECT_FALSE(IsWidePathDelimiter(u"a\\b", 4));
    WideString s = u"xy";
    EXPECT_EQ(*WideLastChar(s), u'y');
    WideString e;
    EXPECT_EQ(WideLastChar(e), nullptr);
}

TEST(ClWideStr, BuildingTexts) {
    EXPECT_EQ(WideCopy(u"hello", 2, 3), u"ell");
    EXPECT_EQ(WideCopy(u"hello", 4, 99), u"lo");
    EXPECT_EQ(WideCopy(u"hello", 9, 1), u"");
    WideString s = u"hello";
    WideInsert(u"XY", s, 3);
    EXPECT_EQ(s, u"heXYllo");
    WideDelete(s, 3, 2);
    EXPECT_EQ(s, u"hello");
    // Returns the three units from position 2 and also cuts them out of s.
    EXPECT_EQ(TStrExtractStr(s, 2, 3), u"ell");
    EXPECT_EQ(s, u"ho");
    // A null source still sets the length, here to two NUL units.
    SetWideString(s, nullptr, 2);
    EXPECT_EQ(s, WideString(2, u'\0'));
    SetWideString(s, u"abc", 0);
    EXPECT_EQ(s, u"");
    SetTStr(s, u"abcdef", 3);
    EXPECT_EQ(s, u"abc");
    EXPECT_EQ(WideMakeString(2, u"ab"), u"abab");
    EXPECT_EQ(GetWideStringOf(u'-', 3), u"---");
    // Ends given in descending order are swapped.
    EXPECT_EQ(GetWideCharRangeString(u'd', u'a'), u"abcd");
    EXPECT_EQ(GetCharRangeString('0', '3'), "0123");

    EXPECT_EQ(WideStringReplace(u"aXbxc", u"x", u"-", {wrfReplaceAll, wrfIgnoreCase}), u"a-b-c");
    EXPECT_EQ(WideStringReplace(u"aXbxc", u"x", u"-", {wrfReplaceAll}), u"aXb-c");
    // Without wrfReplaceAll the first match alone is replaced, and ignoring case makes that the X.
    EXPECT_EQ(WideStringReplace(u"aXbxc", u"x", u"-", {wrfIgnoreCase}), u"a-bxc");
    EXPECT_EQ(WideStringReplace(u"", u"x", u"-", {wrfReplaceAll}), u"");
    EXPECT_EQ(WideStringReplace(u"abc", u"", u"-", {wrfReplaceAll}), u"abc");
    s = u"one two";
    EXPECT_TRUE(WideReplace(s, u"two", u"2"));
    EXPECT_EQ(s, u"one 2");
    EXPECT_FALSE(WideReplace(s, u"zz", u"2"));

    EXPECT_EQ(WideQuotedStr(u"it's", u'\''), u"'it''s'");
    EXPECT_EQ(IncludeWideTrailingDelimiter(u"a/b"), u"a/b/");
    // The delimiter already used in the path is the one appended; an empty path gets none.
    EXPECT_EQ(IncludeWideTrailingDelimiter(u"a\\b"), u"a\\b\\");
    EXPECT_EQ(IncludeWideTrailingDelimiter(u""), u"");
    EXPECT_EQ(ExcludeWideTrailingDelimiter(u"c:\\"), u"c:");
    EXPECT_EQ(ExcludeWideTrailingDelimiter(u"c:"), u"c:");
}

TEST(ClWideStr, ExtractQuoted) {
    const struct {
        const char16_t* text;
        WideString result;
        int rest; // units consumed
    } cases[] = {
        {u"'ab''c'd", u"ab'c", 7}, {u"''", u"", 2},           {u"'abc", u"ab", 4},
        {u"x'a'", u"", 0},         {u"'a''''b'", u"a''b", 8},
    };
    for (const auto& c : cases) {
        // The call moves p past the quoted part, so its distance from the start is the count
        // consumed. In 'a''''b' that is all 8 units, with each doubled quote read as one. Text
        // that does not open with the quote leaves p in place.
        const char16_t* p = c.text;
        EXPECT_EQ(WideExtractQuotedStr(p, u'\''), c.result);
        EXPECT_EQ(p - c.text, c.rest);
    }
    // A named pointer is needed because the parameter is a reference the function can move.
    const char16_t* none = nullptr;
    EXPECT_EQ(WideExtractQuotedStr(none, u'"'), u"");
}

TEST(ClWideStr, UnicodeHintLayout) {
    WideString text = u"A\u20ACz";
    AnsiString hint = CreateUnicodeHintString(text);
    AnsiString ansi = "A\x80z";
    // Three ANSI bytes, six of UTF-16 and five extra make 14: one NUL after the ANSI text, two
    // after the wide text and the two closing marker bytes. The assertion stops the test before
    // substr is used on a shorter string.
    ASSERT_EQ(hint.size(), ansi.size() + 2 * text.size() + 5);
    EXPECT_EQ(hint.substr(0, 3), ansi);
    EXPECT_EQ(hint[3], '\0');
    EXPECT_EQ(hint.substr(4, 6), AnsiString("A\0\xAC\x20z\0", 6));
    EXPECT_EQ(hint.substr(10), AnsiString("\0\0\xFE\xFF", 4));
    EXPECT_EQ(CreateUnicodeHintString(u""), "");
}

TEST(ClWideStr, CharacterBuffers) {
    char16_t buf[16];
    EXPECT_EQ(WideStrLen(u"abc"), 3u);
    EXPECT_EQ(WideStrLen(nullptr), 0u);
    EXPECT_EQ(WideStrECopy(buf, u"ab"), buf + 2);
    WideStrCat(buf, u"cd");
    EXPECT_EQ(WideStrPas(buf), u"abcd");
    // The limit is the total length and not the number of units added: four are there, so ef fits
    // and gh is dropped.
    WideStrLCat(buf, u"efgh", 6);
    EXPECT_EQ(WideStrPas(buf), u"abcdef");
    WideStrLCopy(buf, u"xyz", 2);
    EXPECT_EQ(WideStrPas(buf), u"xy");
    WideStrPCopy(buf, u"pq");
    EXPECT_EQ(WideStrPas(buf), u"pq");
    WideStrCopy(buf, u"123456");
    // Target first, then source. A plain forward copy would smear the first unit and give 111116.
    WideStrMove(buf + 1, buf, 4); // overlapping
    EXPECT_EQ(WideStrPas(buf), u"112346");
    // Here the source comes first: 1234 moves from buf + 1 down to buf, giving 123446.
    WideMove(buf + 1, buf, 4);
    EXPECT_EQ(WideStrPas(buf), u"123446");
    FillWideChar(buf, 3, u'z');
    // A negative count writes nothing. Filling adds no terminator either, so the old 446 still
    // follows the three z.
    FillWideChar(buf, -1, u'q');
    EXPECT_EQ(WideStrPas(buf), u"zzz446");
    EXPECT_EQ(WideStrPas(nullptr), u"");

    char16_t* p = WideStrAlloc(10);
    EXPECT_EQ(WideStrBufSize(p), 10u);
    WideStrDispose(p);
    EXPECT_EQ(WideStrAlloc(0), nullptr);
    char16_t* n = WideStrNew(u"copy");
    EXPECT_EQ(WideStrPas(n), u"copy");
    // The size includes the terminator: four units and one.
    EXPECT_EQ(WideStrBufSize(n), 5u);
    WideStrDispose(n);
    WideStrDispose(nullptr);
    char16_t* d = WideStringDup(u"dup");
    EXPECT_EQ(WideStrPas(d), u"dup");
    // This copy is released with free, whereas blocks from WideStrAlloc and WideStrNew go back
    // through WideStrDispose.
    std::free(d);
}

} // namespace
} // namespace clstrutils_wide_test
