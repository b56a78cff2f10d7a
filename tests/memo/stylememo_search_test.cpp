// Searching the memo's text.
#include "tests/memo/memo_control_fixture.h"

namespace stylememo_search_test {

TEST_F(MemoFormTest, SearchFindsAndSelectsMatchesInEitherDirection) {
    Load("one two one\r\ntwo one");
    // An empty text never matches and leaves the selection.
    Memo->setSelStart(2);
    EXPECT_FALSE(Memo->FindTxt("", true, true, false, false));
    EXPECT_EQ(Memo->getSelStart(), 2);
    EXPECT_EQ(Memo->getSelLength(), 0);

    // Forward: the caret at the match's end, so a repeated search goes on after it.
    Memo->setSelStart(0);
    std::vector<int32_t> found;
    while (Memo->FindTxt("one", true, true, false, false)) {
        EXPECT_EQ(Memo->getSelLength(), -3);
        EXPECT_EQ(Memo->getSelText(), "one");
        found.push_back(Memo->getSelStart() - 3);
    }
    EXPECT_EQ(found, (std::vector<int32_t>{0, 8, 17}));
    EXPECT_EQ(Memo->getSelStart(), 20) << "a failed search leaves the last match selected";
    // Backward: the caret at the match's start, so a repeated search goes on before it (the first one
    // finds the match the caret stands after).
    found.clear();
    while (Memo->FindTxt("one", false, true, false, false)) {
        EXPECT_EQ(Memo->getSelLength(), 3);
        found.push_back(Memo->getSelStart());
    }
    EXPECT_EQ(found, (std::vector<int32_t>{17, 8, 0}));
    // From the end of the text, whatever the caret.
    EXPECT_TRUE(Memo->FindTxt("two", false, true, false, true));
    EXPECT_EQ(Memo->getSelStart(), 13);
    EXPECT_TRUE(Memo->FindTxt("two", true, true, false, true));
    EXPECT_EQ(Memo->getSelStart(), 7);
}

TEST_F(MemoFormTest, SearchNeverSpansAParagraphBreak) {
    Load("ab\r\ncd");
    Memo->setSelStart(0);
    for (const char* what : {"b\r\nc", "\r\n", "b\r", "\nc"}) {
        SCOPED_TRACE(what);
        EXPECT_FALSE(Memo->FindTxt(what, true, true, false, true));
        EXPECT_FALSE(Memo->FindTxt(what, false, true, false, true));
    }
    EXPECT_EQ(Memo->getSelStart(), 0);
}

TEST_F(MemoFormTest, SearchForWholeWordsSkipsPartsOfWords) {
    Load("abc ab");
    Memo->setSelStart(0);
    ASSERT_TRUE(Memo->FindTxt("ab", true, true, true, false));
    EXPECT_EQ(Memo->getSelStart(), 6) << "the second ab";
    EXPECT_EQ(Memo->getSelLength(), -2);
    ASSERT_TRUE(Memo->FindTxt("ab", false, true, true, true));
    EXPECT_EQ(Memo->getSelStart(), 4);
    // A style code inside a word is an ordinary byte: no match across it.
    Load("a\x02"
         "b ab");
    Memo->setSelStart(0);
    ASSERT_TRUE(Memo->FindTxt("ab", true, true, false, false));
    EXPECT_EQ(Memo->getSelStart(), 6);
}

TEST_F(MemoFormTest, SearchIgnoresCaseByTheUpperCasingRule) {
    Load("Caf\xE9 CAF\xC9");
    struct TCase {
        TpmUpperCase Rule;
        const char* What;
        std::vector<int32_t> Expected; // match starts, forward from the start
    };
    const TCase cases[] = {
        {pmuAscii, "caf", {0, 5}},
        {pmuAscii, "caf\xE9", {0}}, // the accented letter is not folded
        {pmuAnsi, "caf\xE9", {0, 5}},
        {pmuAnsi, "CAF\xC9", {0, 5}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        Memo->SetUpperCaseType(c.Rule);
        Memo->setSelStart(0);
        std::vector<int32_t> found;
        while (Memo->FindTxt(c.What, true, false, false, false))
            found.push_back(Memo->getSelStart() + Memo->getSelLength());
        EXPECT_EQ(found, c.Expected);
    }
    // Matching case compares the bytes as they are.
    Memo->setSelStart(0);
    EXPECT_TRUE(Memo->FindTxt("CAF", true, true, false, false));
    EXPECT_EQ(Memo->getSelStart(), 8);
}

} // namespace stylememo_search_test
