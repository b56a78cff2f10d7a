/*
 * Checks the string routines, from one-based editing through case, comparison and trimming to
 * quoting and line wrapping. Positions count from 1 and a search that finds nothing gives 0;
 * indexes outside the text are clamped or ignored instead of raising. Letters beyond ASCII are
 * written as Windows-1252 bytes in hex escapes. The plain case and comparison functions leave
 * those bytes unfolded, while the Ansi forms know them as letters.
 */
#include "platform/rtl/sysutils.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace sysutils_strings_test {

using namespace Sysutils;

// The three editing calls treat a bad index differently: Copy moves an index below 1 up to 1,
// Delete does nothing, and Insert clamps to the nearer end, so 99 appends and -3 prepends. A
// negative count copies nothing.
TEST(SystemStrings, PosCopyDeleteInsertAreOneBased) {
    EXPECT_EQ(Pos("lo", "hello"), 4);
    EXPECT_EQ(Pos("x", "hello"), 0);
    EXPECT_EQ(Pos("", "hello"), 0);
    EXPECT_EQ(Pos('h', "hello"), 1);
    // The third argument is where the search starts, but the result still counts from the
    // beginning of the text. A start of 0 finds nothing.
    EXPECT_EQ(Pos("l", "hello", 4), 4);
    EXPECT_EQ(Pos("l", "hello", 5), 0);
    EXPECT_EQ(Pos("l", "hello", 0), 0);
    EXPECT_EQ(Pos(u"\u00e9", u"caf\u00e9"), 4);

    struct CopyCase {
        int Index, Count;
        const char* Expected;
    };
    const CopyCase copies[] = {{1, 3, "hel"}, {2, 100, "ello"}, {0, 2, "he"}, {-5, 1, "h"},
                               {6, 1, ""},    {5, 1, "o"},      {2, -1, ""},  {3, 0, ""}};
    for (const CopyCase& c : copies)
        EXPECT_EQ(Copy("hello", c.Index, c.Count), c.Expected) << c.Index;
    EXPECT_EQ(Copy(u"abc", 2, 1), u"b");

    struct DeleteCase {
        int Index, Count;
        const char* Expected;
    };
    const DeleteCase deletes[] = {
        {1, 1, "ello"}, {2, 100, "h"}, {0, 1, "hello"}, {6, 1, "hello"}, {3, 0, "hello"}};
    for (const DeleteCase& c : deletes) {
        // Delete changes its argument in place, so each row starts from a fresh string.
        AnsiString s = "hello";
        Delete(s, c.Index, c.Count);
        EXPECT_EQ(s, c.Expected) << c.Index;
    }

    struct InsertCase {
        int Index;
        const char* Expected;
    };
    const InsertCase inserts[] = {{1, "XYabc"},  {2, "aXYbc"}, {4, "abcXY"},
                                  {99, "abcXY"}, {0, "XYabc"}, {-3, "XYabc"}};
    for (const InsertCase& c : inserts) {
        AnsiString s = "abc";
        Insert("XY", s, c.Index);
        EXPECT_EQ(s, c.Expected) << c.Index;
    }
    WideString w = u"ac";
    Insert(u"b", w, 2);
    EXPECT_EQ(w, u"abc");
    Delete(w, 1, 2);
    EXPECT_EQ(w, u"c");

    EXPECT_EQ(StringOfChar('-', 3), "---");
    EXPECT_EQ(StringOfChar('-', -1), "");
    EXPECT_EQ(StringOfChar(u'x', 2), u"xx");
}

TEST(Case, AsciiAndWindows1252) {
    EXPECT_EQ(UpperCase("abc\xe4z"), "ABC\xe4Z");
    EXPECT_EQ(LowerCase("ABC\xc4Z"), "abc\xc4z");
    // ä é š œ ž ÿ ß µ
    EXPECT_EQ(AnsiUpperCase("abc\xe4\xe9\x9a\x9c\x9e\xff\xdf\xb5"), "ABC\xc4\xc9\x8a\x8c\x8e\x9f\xdf\xb5");
    EXPECT_EQ(AnsiLowerCase("ABC\xc4\xc9\x8a\x8c\x8e\x9f\xd7"), "abc\xe4\xe9\x9a\x9c\x9e\xff\xd7");
    // Every byte: the two mappings undo each other on letters and leave everything else alone.
    int pairs = 0;
    // The counter is an int because a char could not reach 256 and the loop would not end.
    for (int c = 0; c < 256; ++c) {
        char ch = static_cast<char>(c);
        char up = AnsiUpperChar(ch), low = AnsiLowerChar(ch);
        EXPECT_TRUE(up == ch || low == ch) << c;
        EXPECT_EQ(AnsiUpperChar(low), up) << c;
        EXPECT_EQ(AnsiLowerChar(up), low) << c;
        // Counts the lower-case letters only, so each pair is counted once.
        if (up != ch) ++pairs;
    }
    // The 30 are the bytes 0xE0 to 0xFE, 31 of them, less the division sign at 0xF7.
    EXPECT_EQ(pairs, 26 + 30 + 4); // a-z, the Latin-1 letters, š œ ž ÿ
}

// Bytes compare as unsigned values: 0xE9 is 233 and sorts after z at 122, where a signed char
// would put it first.
TEST(Compare, OrdinalForms) {
    EXPECT_LT(CompareStr("a", "b"), 0);
    EXPECT_GT(CompareStr("abc", "ab"), 0);
    EXPECT_LT(CompareStr("B", "a"), 0);
    EXPECT_EQ(CompareStr("x", "x"), 0);
    EXPECT_GT(CompareStr("\xe9", "z"), 0);
    EXPECT_LT(CompareText("abc", "ABD"), 0);
    EXPECT_EQ(CompareText("Hello", "hELLO"), 0);
    EXPECT_TRUE(SameText("Hello", "hELLO"));
    EXPECT_FALSE(SameText("Hello", "Hell"));
    EXPECT_FALSE(SameText("\xe9", "\xc9")); // ASCII only
}

// Base letters decide first, then accents, then case, and the text form leaves out the last step.
// So é differs from e but equals É there.
TEST(Compare, LocaleForms) {
    // The literals are split because a hex escape takes in every hex digit that follows, and C and
    // c are hex digits.
    EXPECT_EQ(AnsiCompareText("\xc9"
                              "COLE",
                              "\xe9"
                              "cole"),
              0);
    EXPECT_TRUE(AnsiSameText("ABC", "abc"));
    EXPECT_TRUE(AnsiSameText("\xc4", "\xe4"));
    EXPECT_LT(AnsiCompareText("\xe9", "F"), 0); // é sorts with e, before f
    EXPECT_LT(AnsiCompareText("e", "\xe9"), 0); // unaccented first
    EXPECT_NE(AnsiCompareText("e", "\xc9"), 0);
    EXPECT_LT(AnsiCompareStr("a", "A"), 0); // lower case first
    EXPECT_LT(AnsiCompareStr("A", "b"), 0);
    EXPECT_LT(AnsiCompareText("_", "0"), 0);
    EXPECT_LT(AnsiCompareText("9", "a"), 0);
    EXPECT_LT(AnsiCompareText("ab", "abc"), 0);
    EXPECT_LT(AnsiCompareText("z", "\xfe"), 0); // thorn after z
    EXPECT_FALSE(AnsiSameStr("a", "A"));

    std::vector<AnsiString> words = {"b", "A", "\xe9t\xe9", "Ete", "z", "1", "\xc4pfel", "apfel"};
    // std::sort needs a strict order, so equal words must give false, which the test for less than
    // zero does.
    std::sort(words.begin(), words.end(),
              [](const AnsiString& a, const AnsiString& b) { return AnsiCompareStr(a, b) < 0; });
    EXPECT_EQ(words[0], "1");
    EXPECT_EQ(words[1], "A");
    EXPECT_EQ(words[2], "apfel");
    EXPECT_EQ(words[3], "\xc4pfel");
    EXPECT_EQ(words[4], "b");
    // Ete comes before été although its capital would sort later: the accent is weighed before the
    // case.
    EXPECT_EQ(words[5], "Ete");
    EXPECT_EQ(words[6], "\xe9t\xe9");
    EXPECT_EQ(words[7], "z");
}

TEST(Trim, BlanksAndControlCharacters) {
    EXPECT_EQ(Trim(" \t abc \r\n"), "abc");
    EXPECT_EQ(TrimLeft("  a b "), "a b ");
    EXPECT_EQ(TrimRight("  a b "), "  a b");
    EXPECT_EQ(Trim("   "), "");
    EXPECT_EQ(Trim(""), "");
    EXPECT_EQ(Trim("\xa0x\xa0"), "\xa0x\xa0"); // no-break space is not trimmed
    EXPECT_EQ(Trim(WideString(u" \u00e9 ")), u"\u00e9");
    EXPECT_EQ(TrimRight(WideString(u"a\u3000")), u"a\u3000");
}

// The search goes on behind the replaced text and does not read the replacement again: in aaa the
// first two letters become one and the last is kept, giving aa. An empty pattern changes nothing.
// Ignoring case covers accented letters as well.
TEST(StringReplace, Flags) {
    EXPECT_EQ(StringReplace("aXbXc", "X", "-", {}), "a-bXc");
    EXPECT_EQ(StringReplace("aXbXc", "X", "-", {rfReplaceAll}), "a-b-c");
    EXPECT_EQ(StringReplace("aXbxc", "x", "--", {rfReplaceAll, rfIgnoreCase}), "a--b--c");
    EXPECT_EQ(StringReplace("aXbxc", "x", "", {rfReplaceAll}), "aXbc");
    EXPECT_EQ(StringReplace("abc", "", "x", {rfReplaceAll}), "abc");
    EXPECT_EQ(StringReplace("aaa", "aa", "a", {rfReplaceAll}), "aa");
    EXPECT_EQ(StringReplace("\xe9t\xc9", "\xc9", "E", {rfReplaceAll, rfIgnoreCase}), "EtE");
}

TEST(Quotes, QuoteAndExtract) {
    EXPECT_EQ(QuotedStr("it's"), "'it''s'");
    EXPECT_EQ(QuotedStr(""), "''");
    EXPECT_EQ(AnsiQuotedStr("a\"b", '"'), "\"a\"\"b\"");

    // The call moves the pointer past the closing quote, so the caller can read on from there.
    // Without an opening quote the pointer stays put and the result is empty; without a closing
    // one the rest of the text is taken. AnsiDequotedStr instead returns badly quoted text
    // unchanged.
    const char* src = "'it''s' rest";
    EXPECT_EQ(AnsiExtractQuotedStr(src, '\''), "it's");
    EXPECT_STREQ(src, " rest");
    const char* plain = "abc";
    EXPECT_EQ(AnsiExtractQuotedStr(plain, '\''), "");
    EXPECT_STREQ(plain, "abc");
    const char* open = "'abc";
    EXPECT_EQ(AnsiExtractQuotedStr(open, '\''), "abc");
    EXPECT_STREQ(open, "");

    EXPECT_EQ(AnsiDequotedStr("'abc'", '\''), "abc");
    EXPECT_EQ(AnsiDequotedStr("abc", '\''), "abc");
    EXPECT_EQ(AnsiDequotedStr("'abc", '\''), "'abc");
    EXPECT_EQ(AnsiDequotedStr("''", '\''), "");
}

// The first argument is a set of single characters, not a text to find. An index of 0 or past the
// end gives false.
TEST(Delimiters, IsAndLast) {
    EXPECT_TRUE(IsDelimiter("\\/", "a/b", 2));
    EXPECT_FALSE(IsDelimiter("\\/", "a/b", 1));
    EXPECT_FALSE(IsDelimiter("\\/", "a/b", 0));
    EXPECT_FALSE(IsDelimiter("\\/", "a/b", 4));
    EXPECT_EQ(LastDelimiter("\\/", "a/b\\c"), 4);
    EXPECT_EQ(LastDelimiter(".", "abc"), 0);
    EXPECT_EQ(AnsiPos("b", "abc"), 2);
}

// CR, LF, CR LF and LF CR each count as one break, while two LF in a row are two.
TEST(LineBreaks, AdjustAndWrap) {
    EXPECT_EQ(AdjustLineBreaks("a\rb\nc\r\nd\n\re"), "a\r\nb\r\nc\r\nd\r\ne");
    EXPECT_EQ(AdjustLineBreaks("a\r\n\r\nb"), "a\r\n\r\nb");
    EXPECT_EQ(AdjustLineBreaks("a\r\nb\rc", tlbsLF), "a\nb\nc");
    EXPECT_EQ(AdjustLineBreaks("\n\n"), "\r\n\r\n");

    // The line breaks behind the blank, which stays on the first line and makes it ten characters
    // long. A quoted stretch is not split, even beyond the width, and a break already in the text
    // starts the column count again.
    EXPECT_EQ(WrapText("The quick brown fox", 10), "The quick \r\nbrown fox");
    EXPECT_EQ(WrapText("short", 10), "short");
    EXPECT_EQ(WrapText("abcdefghijkl mn", 5), "abcdefghijkl \r\nmn"); // a long word stays whole
    EXPECT_EQ(WrapText("say 'a b c d' now", "|", " ", 6), "say |'a b c d' |now");
    EXPECT_EQ(WrapText("aa bb\r\ncc dd", "|", " ", 3), "aa |bb\r\ncc |dd");
}

} // namespace sysutils_strings_test
