// Keyword and start/stop highlighting: which characters the rules style, how a change flows through the
// text, what an edit parses again, and the lists' storage.
#include "tests/memo/memo_control_fixture.h"

#include <random>

namespace stylememo_keywords_test {

using namespace MemoTest;
using namespace Stylememo;

namespace {

const TFontStyles Bold{fsBold};

// One character per character of the text: the context number of the run in force there ('.' for 0),
// paragraphs separated by '|'. The whole text is parsed first.
std::string Contexts(TStyleMemo* M) {
    // Brings the runs up to date before they are read. Tests also call this function just for that
    // effect and drop the result.
    M->DoDynParse(0, M->GetParCount() - 1, false);
    std::string r;
    for (int32_t par = 0; par < M->GetParCount(); ++par) {
        if (par > 0) r += '|';
        const ParInfo* p = M->GetParagraphs()->getParPointers(par);
        const TDynInfoArray& d = GetDynArray(p);
        // A paragraph's own runs need not begin at its first character. Until the first of them
        // starts, the start run applies, which is how a comment opened in an earlier paragraph
        // shows here.
        const DynInfoRec* inForce = GetStartDynAttrib(p);
        size_t k = 0;
        for (int32_t off = 0; off < GetParLength(p); ++off) {
            while (k < d.size() && d[k].RunPos <= off)
                inForce = &d[k++];
            const int32_t c = DynToContext(*inForce);
            // One digit per context keeps the string aligned with the text. Contexts that differ
            // by ten look the same, so the rules in these tests use numbers below 10.
            r += c == 0 ? '.' : static_cast<char>('0' + c % 10);
        }
    }
    return r;
}

// Everything the runs say about each character (attributes, level, context, colours), and each
// paragraph's start run, as text: two memos with equal signatures show the text alike.
std::string Signature(TStyleMemo* M) {
    M->DoDynParse(0, M->GetParCount() - 1, false);
    std::string r;
    for (int32_t par = 0; par < M->GetParCount(); ++par) {
        const ParInfo* p = M->GetParagraphs()->getParPointers(par);
        const TDynInfoArray& d = GetDynArray(p);
        const DynInfoRec* inForce = GetStartDynAttrib(p);
        // Written before the characters, so an empty paragraph also contributes the attributes
        // that flow into it.
        r += "|" + std::to_string(inForce->Attr) + ":";
        size_t k = 0;
        for (int32_t off = 0; off < GetParLength(p); ++off) {
            while (k < d.size() && d[k].RunPos <= off)
                inForce = &d[k++];
            r += std::to_string(inForce->Attr) + "/" + std::to_string(inForce->Level) + "/" +
                 std::to_string(DynToContext(*inForce)) + "/" + std::to_string(inForce->Foregnd) + " ";
        }
    }
    return r;
}

// Counts the paragraphs the keyword pass visits.
class TCountingHighlighter : public TStyleHighlighter {
public:
    using TStyleHighlighter::TStyleHighlighter;
    // Records the paragraph and does not call the inherited method, so this highlighter adds no
    // styling itself. An edit's cost can be read from Visited as a list of paragraph numbers, in
    // the order of the calls.
    void ApplyKeywordsList(TStyleNavigator* From, TStyleNavigator*, int32_t) override {
        Visited.push_back(From->GetParNb());
    }
    std::vector<int32_t> Visited;
};

} // namespace

TEST_F(MemoFormTest, KeywordsStyleWholeWordsOutsideOtherRuns) {
    TKeywordList* k = Memo->GetKeywords();
    struct TCase {
        const char* What;
        TWordOptions Options;
        std::vector<std::pair<std::string, int32_t>> Words; // keyword, context
        std::string Text;
        std::string Expected;
    };
    const TWordOptions whole{woWholeWordsOnly};
    // The two overlap cases use the same text and differ in the order of the list. With "bc"
    // first, the "bc" inside "abcd" is taken although "abcd" starts one character earlier; with
    // "abcd" first, the four characters at 3 to 6 go to it. List order decides, not length or
    // position.
    const TCase cases[] = {
        {"context 0 styles nothing", whole, {{"if", 0}}, "if x if", "......."},
        {"whole words only, also at the paragraph's ends",
         whole,
         {{"if", 1}},
         "if xif ifx if",
         "11.........11"},
        {"case is ignored without woMatchCase", whole, {{"if", 1}}, "IF If", "11.11"},
        {"the earlier keyword wins where two overlap", {}, {{"bc", 2}, {"abcd", 3}}, "bc abcd", "22..22."},
        {"the earlier keyword wins where two overlap (other order)",
         {},
         {{"abcd", 3}, {"bc", 2}},
         "bc abcd",
         "22.3333"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        // The list belongs to the memo and would otherwise keep the words of the case before,
        // which also have precedence by their place in it.
        k->Clear();
        for (const auto& [word, context] : c.Words)
            k->AddKeyWord(word, c.Options, Bold, context, 0, clNone, clRed);
        Load(c.Text);
        EXPECT_EQ(Contexts(Memo), c.Expected);
        Memo->CheckIntegrity();
    }
    // Inside a longer word without woWholeWordsOnly.
    k->Clear();
    // The run covers offsets 1 and 2, inside the longer word. "IF" stays plain because woMatchCase
    // is set.
    k->AddKeyWord("if", TWordOptions{woMatchCase}, Bold, 4, 0, clNone, clNone);
    Load("xifx IF");
    EXPECT_EQ(Contexts(Memo), ".44....");
    // A keyword's run: bold, level 0, its index on the stack, its colours.
    const DynInfoRec* run = &GetDynArray(Memo->GetParagraphs()->getParPointers(0))[0];
    EXPECT_EQ(run->RunPos, 1);
    EXPECT_EQ(run->Attr, 0xC1);
    EXPECT_EQ(run->Level, 0);
    // The stack holds the keyword's index in the list, 0 for the first. Start/stop keys are
    // shifted by -32768, so that the first of them can be told from the first keyword.
    EXPECT_EQ(run->KeyStack[0], 0);
    // The length of the matched word "if".
    EXPECT_EQ(run->StartLen, 2);
}

TEST_F(MemoFormTest, StartStopKeysStyleFromStartToStop) {
    TStartStopKeyList* s = Memo->GetStartStopKeys();
    // After the two keys come the options, the style, the context, the cursor, the background and
    // foreground colours, and a flag that ends the run with its paragraph.
    s->AddStartStopKey("/*", "*/", TWordOptions{}, TFontStyles{fsItalic}, 1, 0, clNone, clGreen, false);
    // Start and stop are the same string, so whether a quote opens or closes depends on whether a
    // run is open at that point.
    s->AddStartStopKey("\"", "\"", TWordOptions{}, TFontStyles{}, 2, 0, clNone, clBlue, false);
    // With an empty stop key, the paragraph flag is what ends this run.
    s->AddStartStopKey("//", "", TWordOptions{}, TFontStyles{}, 3, 0, clNone, clGray, true);
    Memo->GetKeywords()->AddKeyWord("if", TWordOptions{woWholeWordsOnly}, Bold, 4, 0, clNone, clNone);
    struct TCase {
        const char* What;
        std::string Text;
        std::string Expected;
    };
    const TCase cases[] = {
        {"a run from its start to its stop", "a /* b */ c", "..1111111.."},
        {"a start without a stop styles the rest of the text", "a /* b\r\nc\r\nd", "..1111|1|1"},
        {"no start key is recognised inside a run", "/* \" */ \"x\" ", "1111111.222."},
        {"a key with the paragraph stop ends with its paragraph", "x // y\r\nz", "..3333|."},
        {"a keyword inside a run is not styled", "/* if */ if", "11111111.44"},
        {"a stop before a start is plain text", "*/ /**/", "...1111"},
        {"a keyword just before a start keeps the run that starts there", "if/* x */ if", "441111111.44"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        Load(c.Text);
        EXPECT_EQ(Contexts(Memo), c.Expected);
        Memo->CheckIntegrity();
    }
    // The runs: a start/stop run has its key's index - 32768 on the stack; the text after it returns to
    // the default look.
    Load("a /* b */ c");
    // Called to have the loaded text parsed; without it the runs read below might not be there
    // yet.
    Contexts(Memo);
    const TDynInfoArray& d = GetDynArray(Memo->GetParagraphs()->getParPointers(0));
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].RunPos, 2);
    EXPECT_EQ(d[0].Attr, 0xC2);
    EXPECT_EQ(d[0].KeyStack[0], -32768);
    EXPECT_EQ(d[0].Foregnd, clGreen);
    EXPECT_EQ(d[1].RunPos, 9);
    EXPECT_EQ(d[1].Attr, 0);
}

TEST_F(MemoFormTest, KeysOfTheSameStartChainTheirRuns) {
    // "<" … ">" then goes on as the second key up to its own stop.
    TStartStopKeyList* s = Memo->GetStartStopKeys();
    s->AddStartStopKey("<", ">", TWordOptions{}, TFontStyles{}, 1, 0, clNone, clNone, false);
    s->AddStartStopKey("<", ";", TWordOptions{}, TFontStyles{}, 2, 0, clNone, clNone, false);
    // The second key refers to the first one with the same start by its index, 0.
    EXPECT_EQ(s->GetKey(1).SameStart, 0);
    Load("a<b>c;d");
    // "<b>" is styled by the first key. Its stop does not return to plain text but hands over to
    // the second key, which covers "c;" up to and including its own stop.
    EXPECT_EQ(Contexts(Memo), ".11122.");
}

TEST_F(MemoFormTest, ARuleChangeFlowsThroughTheFollowingParagraphs) {
    Memo->GetStartStopKeys()->AddStartStopKey("/*", "*/", TWordOptions{}, TFontStyles{}, 1, 0, clNone, clNone,
                                              false);
    // A first parse through a comment over several paragraphs leaves nothing recorded as modified
    // (nothing was shown before): an edit later formats from its own paragraph, not from the comment.
    Load("/* a\r\nb\r\nc */ d");
    EXPECT_EQ(Contexts(Memo), "1111|1|1111..");
    // A last paragraph below the first one is the empty range, meaning that nothing is recorded as
    // modified.
    EXPECT_LT(Memo->GetParagraphs()->ModLastPar, Memo->GetParagraphs()->ModFirstPar);
    Load("a\r\nb\r\nc */ d\r\ne");
    EXPECT_EQ(Contexts(Memo), ".|.|......|.");
    // Opening a comment in the first paragraph styles everything up to its stop.
    Memo->setSelStart(0);
    Memo->setSelText("/*");
    EXPECT_EQ(Contexts(Memo), "111|1|1111..|.");
    Memo->CheckIntegrity();
    // Closing it earlier gives the paragraphs after it back their look.
    Memo->setSelStart(3);
    Memo->setSelText("*/");
    EXPECT_EQ(Contexts(Memo), "11111|.|......|.");
    // The two insertions are separate undo steps, so both have to be taken back before the text is
    // as it was loaded.
    Memo->Undo();
    Memo->Undo();
    EXPECT_EQ(Contexts(Memo), ".|.|......|.");
    Memo->CheckIntegrity();
}

TEST_F(MemoFormTest, TypingParsesOnlyTheEditedParagraph) {
    // Created with the form as its owner but deleted by the test below, to see the memo let go of
    // it.
    auto* h = new TCountingHighlighter(Form);
    Memo->GetStartStopKeys()->AddStartStopKey("/*", "*/", TWordOptions{}, TFontStyles{}, 1, 0, clNone, clNone,
                                              false);
    Memo->GetKeywords()->AddKeyWord("if", TWordOptions{woWholeWordsOnly}, Bold, 2, 0, clNone, clNone);
    Memo->SetHighlighter(h);
    // Setting the highlighter also enters the memo in the highlighter's own list, so the link
    // exists on both sides.
    EXPECT_EQ(h->GetMemos(), std::vector<TStyleMemo*>{Memo});
    Load(NumberedLines(2000, "if x "));
    Contexts(Memo);
    EXPECT_EQ(h->Visited.size(), 2000u) << "each paragraph once";
    // Forgets the visits of the first full parse; what is recorded from here on comes from the
    // edit.
    h->Visited.clear();
    Memo->setSelStart(Memo->getParsOffset(1000) + 2);
    Memo->setSelText("y");
    Contexts(Memo);
    // The edit leaves the state at the paragraph's end unchanged, so paragraph 1001 needs no new
    // pass. Contexts asks for the whole text, yet one paragraph is visited.
    EXPECT_EQ(h->Visited, std::vector<int32_t>{1000});
    // Freeing the highlighter detaches it.
    delete h;
    EXPECT_EQ(Memo->GetHighlighter(), nullptr);
}

TEST_F(MemoFormTest, RandomEditsStyleTheTextAsAFreshParse) {
    // Both memos get their rules from this one function, because the order in the lists decides
    // which rule wins and has to be the same in both.
    auto addRules = [](TStyleMemo* M) {
        M->GetStartStopKeys()->AddStartStopKey("/*", "*/", TWordOptions{}, TFontStyles{fsItalic}, 1, 0,
                                               clNone, clGreen, false);
        // The paragraph flag is set here, so an unclosed quote ends with its paragraph, while an
        // unclosed comment goes on into the following ones. The random edits thus meet both kinds
        // of run.
        M->GetStartStopKeys()->AddStartStopKey("\"", "\"", TWordOptions{}, TFontStyles{}, 0, 0, clNone,
                                               clBlue, true);
        M->GetKeywords()->AddKeyWord("if", TWordOptions{woWholeWordsOnly}, Bold, 2, 0, clNone, clRed);
        M->GetKeywords()->AddKeyWord("in", TWordOptions{}, Bold, 3, 0, clNone, clNavy);
        M->GetKeywords()->AddKeyWord("x", TWordOptions{woMatchCase}, TFontStyles{}, 4, 0, clNone, clNone);
    };
    addRules(Memo);
    // This memo is not edited. It receives the whole text anew for each comparison and so supplies
    // the result of a fresh parse.
    auto* reference = new TStyleMemo(Form);
    addRules(reference);
    // The pieces are keys, words and breaks, so that an insertion often opens, closes, splits or
    // joins something. The index ranges below are written as 0 to 10 and must follow if the number
    // of pieces changes.
    const char* pieces[] = {"/*", "*/", "\"", "if", "in", " ", "x", "X", "\r\n", "abc", "if in x"};
    for (uint32_t seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // A fixed seed repeats the same edits on the same standard library, so a reported seed and
        // step can be run again.
        std::mt19937 rng(seed);
        if (seed == 3) {
            // From here on with a window: formatting measures the runs' fonts, painting parses too.
            PlainLook();
            Show();
        }
        // Seed 4 runs on the memo already shown by seed 3, so background updating is tried with a
        // window.
        if (seed == 4) Memo->setUpdateMode(umBackground);
        Load("int x;\r\n/* if */ in\r\n\"a\r\nif\r\nb */ c");
        for (int step = 0; step < 300; ++step) {
            const int32_t n = Memo->getCharCount();
            const int32_t at = std::uniform_int_distribution<int32_t>(0, n)(rng);
            Memo->setSelStart(at);
            // Values 0 to 2 select something and delete it, 3 and 4 replace with nothing without
            // setting a length first, 5 to 8 insert a piece, and 9 makes two insertions in one
            // update. A selection may reach back to the start of the text (-at) but forward by at
            // most 6 characters, cut at the end of the text.
            const int op = std::uniform_int_distribution<int>(0, 9)(rng);
            if (op < 3)
                Memo->setSelLength(std::uniform_int_distribution<int32_t>(-at, std::min(n - at, 6))(rng));
            if (op == 9) {
                // A batch of edits in one bracket.
                Memo->BeginUpdate();
                Memo->setSelText(pieces[std::uniform_int_distribution<size_t>(0, 10)(rng)]);
                // The count is read again because the first insertion may have changed the length.
                Memo->setSelStart(std::uniform_int_distribution<int32_t>(0, Memo->getCharCount())(rng));
                Memo->setSelText(pieces[std::uniform_int_distribution<size_t>(0, 10)(rng)]);
                Memo->EndUpdate();
            } else {
                Memo->setSelText(op < 5 ? "" : pieces[std::uniform_int_distribution<size_t>(0, 10)(rng)]);
            }
            // Sometimes only what an edit parses at once is parsed before the next edit.
            if (seed >= 3 && step % 5 == 0) GuiTest::PumpUntilIdle();
            // Comparing at every seventh step lets several edits build on each other's runs first.
            // That makes 43 comparisons per seed, at steps 0, 7 and so on up to 294.
            if (step % 7 != 0) continue;
            TStringStream s(Memo->GetTextContent());
            reference->LoadFromStream(&s);
            // Signature parses whatever is still outstanding in either memo before it reads the
            // runs, so pending background work does not count as a difference.
            ASSERT_EQ(Signature(Memo), Signature(reference)) << "step " << step;
            Memo->CheckIntegrity();
        }
    }
}

TEST_F(MemoFormTest, KeywordsInIniLines) {
    TKeywordList* k = Memo->GetKeywords();
    k->AddKeyWord("if", TWordOptions{}, Bold, 1, 0, clNone, clNone);
    k->AddKeyWord("then", TWordOptions{woMatchCase, woWholeWordsOnly}, TFontStyles{fsItalic, fsUnderline}, 7,
                  crHandPoint, clYellow, clRed);
    TStringList lines;
    k->SaveToIniStrings(&lines);
    ASSERT_EQ(lines.GetCount(), 2);
    // The numbers are options, style, context, cursor, background, foreground and two reserved
    // values. Sets are written as bit sums, so bold alone is 1, and clNone appears as 536870911.
    EXPECT_EQ(lines.Get(0), "if=0,1,1,0,536870911,536870911,0,0,");
    // Both options give 1 + 2 = 3; italic and underline give 2 + 4 = 6.
    EXPECT_EQ(lines.Get(1), "then=3,6,7," + std::to_string(crHandPoint) + "," + std::to_string(clYellow) +
                                "," + std::to_string(clRed) + ",0,0,");
    TKeywordList other;
    other.LoadFromIniStrings(&lines);
    ASSERT_EQ(other.GetCount(), 2);
    EXPECT_EQ(other.Get(1), "then");
    EXPECT_EQ(other.getKeyInfo(1).Options, (TWordOptions{woMatchCase, woWholeWordsOnly}));
    EXPECT_EQ(other.getKeyInfo(1).Style, (TFontStyles{fsItalic, fsUnderline}));
    EXPECT_EQ(other.getKeyInfo(1).Cursor, crHandPoint);
    EXPECT_EQ(other.getKeyInfo(1).Foregnd, clRed);

    // A malformed line is skipped; the lines around it are kept.
    TStringList mixed;
    // The skipped lines have, in turn, no equals sign, a value that is not a number, too few
    // values, an empty keyword, a style out of range and a cursor out of range. The last line is
    // accepted without reserved values or a trailing comma: six numbers are enough.
    for (const char* line :
         {"good=0,1,1,0,536870911,536870911,0,0,", "no equals sign here", "bad=0,1,x,0,0,0,", "short=0,1,1,",
          "=0,1,1,0,0,0,", "wide=0,99,1,0,0,0,", "cursor=0,1,1,70000,0,0,", "after=1,0,5,0,0,255"})
        mixed.Add(line);
    other.LoadFromIniStrings(&mixed);
    // Loading replaces the list: "if" and "then" from the first load are gone.
    ASSERT_EQ(other.GetCount(), 2);
    EXPECT_EQ(other.Get(0), "good");
    EXPECT_EQ(other.Get(1), "after");
    EXPECT_EQ(other.getKeyInfo(1).Context, 5);
    EXPECT_EQ(other.getKeyInfo(1).Foregnd, 255);
    other.LoadFromIniStrings(nullptr);
    EXPECT_EQ(other.GetCount(), 0);
}

TEST_F(MemoFormTest, StartStopKeysInIniLines) {
    TStartStopKeyList* s = Memo->GetStartStopKeys();
    s->AddStartStopKey("/*", "*/", TWordOptions{woMatchCase}, TFontStyles{fsItalic}, 1, 0, clNone, clGreen,
                       false);
    s->AddStartStopKey("//", "", TWordOptions{}, TFontStyles{}, 2, 0, clNone, clGray, true);
    TStringList lines;
    s->SaveToIniStrings(&lines);
    ASSERT_EQ(lines.GetCount(), 2);
    // The name part is the start key, a bar and the stop key. Compared with a keyword's line there
    // is one more number after the colours, for the key options: 0 here and 1 in the next line,
    // where the paragraph stop is set.
    EXPECT_EQ(lines.Get(0), "/*|*/=1,2,1,0,536870911," + std::to_string(clGreen) + ",0,0,0,");
    EXPECT_EQ(lines.Get(1), "//|=0,0,2,0,536870911," + std::to_string(clGray) + ",1,0,0,");
    // Of these three added lines the first is accepted: without a bar the whole name is the start
    // key and the stop key is empty. The other two have an empty start key and a value that is not
    // a number, so the count comes to 2 + 1 = 3.
    lines.Add("nostop=0,0,3,0,0,0,0,");
    lines.Add("|x=0,0,3,0,0,0,0,");
    lines.Add("bad|x=0,0,zz,0,0,0,0,");
    TStartStopKeyList other;
    other.LoadFromIniStrings(&lines);
    ASSERT_EQ(other.GetCount(), 3);
    EXPECT_STREQ(other.GetKey(0).StopKey, "*/");
    EXPECT_TRUE(other.GetKey(1).KeyOptions.Contains(ssoParStop));
    EXPECT_STREQ(other.GetKey(2).StartKey, "nostop");
    EXPECT_STREQ(other.GetKey(2).StopKey, "");
}

TEST_F(MemoFormTest, RuleListsTravelWithTheForm) {
    Memo->GetKeywords()->AddKeyWord("if", TWordOptions{woWholeWordsOnly}, Bold, 1, 0, clNone, clRed);
    Memo->GetStartStopKeys()->AddStartStopKey("(*", "*)", TWordOptions{}, TFontStyles{fsItalic}, 2, 0, clNone,
                                              clGreen, true);
    TMemoryStream ms;
    {
        // The writer lives in its own block, so that it is finished with the stream before reading
        // begins.
        TWriter w(&ms);
        w.WriteProperties(Memo->GetKeywords());
        w.WriteProperties(Memo->GetStartStopKeys());
    }
    // Writing left the position at the end of the stream.
    ms.SetPosition(0);
    TKeywordList words;
    TStartStopKeyList keys;
    {
        TReader r(&ms);
        // The lists have to be read in the order in which they were written.
        r.ReadProperty(&words);
        r.ReadProperty(&keys);
    }
    ASSERT_EQ(words.GetCount(), 1);
    EXPECT_EQ(words.Get(0), "if");
    EXPECT_EQ(words.getKeyInfo(0).Foregnd, clRed);
    EXPECT_EQ(words.getKeyInfo(0).Options, TWordOptions{woWholeWordsOnly});
    ASSERT_EQ(keys.GetCount(), 1);
    EXPECT_STREQ(keys.GetKey(0).StartKey, "(*");
    EXPECT_TRUE(keys.GetKey(0).KeyOptions.Contains(ssoParStop));
    EXPECT_EQ(keys.GetKey(0).Foregnd, clGreen);

    // The older form of a keyword: six integers and two reserved ones, without the mark.
    TMemoryStream old;
    {
        TWriter w(&old);
        w.WriteStr("Strings");
        w.WriteListBegin();
        w.WriteString("do");
        // Options 0, style 1, context 3, cursor 0, background 0 and foreground 255, followed by
        // the two reserved values 11 and 12.
        for (int v : {0, 1, 3, 0, 0, 255, 11, 12})
            w.WriteInteger(v);
        w.WriteString("end");
        // This entry stops after six integers, so the reader has to notice that the reserved
        // values are optional and that the list ends here.
        for (int v : {0, 0, 4, 0, 0, 0})
            w.WriteInteger(v);
        w.WriteListEnd();
    }
    old.SetPosition(0);
    {
        TReader r(&old);
        r.ReadProperty(&words);
    }
    // The "if" read earlier into the same list has been replaced by the two old-form entries.
    ASSERT_EQ(words.GetCount(), 2);
    EXPECT_EQ(words.getKeyList()[0].Reserved[1], 12);
    // Context 4 shows that the second entry was read from its proper place, after the first
    // entry's reserved values.
    EXPECT_EQ(words.getKeyInfo(1).Context, 4);
}

} // namespace stylememo_keywords_test
