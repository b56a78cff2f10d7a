// Paragraph store: loading and saving text, the compact and extended forms, column conversions.
#include "memo/stylememo_model.h"
#include "tests/memo/memo_fixtures.h"

#include <gtest/gtest.h>

namespace stylememo_store_test {

using namespace Stylememo;
using namespace MemoTest;

namespace {

// Loads Bytes into a fresh model and returns the break style found.
TpmsLineBreak Load(TStyleMemoModel& M, const std::string& Bytes, char NullRep = 0, bool Strip = false,
                   bool StaticFormat = false) {
    TStringStream s(Bytes);
    TpmsLineBreak lb = psbCRLF;
    // The flag goes in before the text, so that loading already sees it. With it on, style codes
    // in one paragraph give the next one its start style; with it off they do not.
    M.SetStaticFormat(StaticFormat);
    M.GetParagraphs()->LoadFromStream(&s, NullRep, Strip, lb);
    M.CheckIntegrity();
    return lb;
}

// Lb alone decides the break written, whatever style the text was loaded with. Cancel drops
// redundant pairs of style codes and Strip drops trailing blanks.
std::string Save(TStyleMemoModel& M, TpmsLineBreak Lb, bool Cancel = false, bool Strip = false) {
    TStringStream s;
    M.GetParagraphs()->SaveToStream(&s, Cancel, Strip, Lb);
    return s.GetDataString();
}

} // namespace

TEST(StyleMemoStore, NewModelHasOneEmptyParagraph) {
    TStyleMemoModel m;
    EXPECT_EQ(m.GetParCount(), 1);
    EXPECT_EQ(m.getCharCount(), 0);
    // An empty text still counts one paragraph and one line, so index 0 exists in a fresh model.
    EXPECT_EQ(m.getTotalLineCount(), 1);
    m.CheckIntegrity();
}

TEST(StyleMemoStore, LoadFindsParagraphsAndBreakStyles) {
    struct Case {
        std::string Bytes;
        int32_t Pars;
        int32_t Chars;
        TpmsLineBreak Style;
    };
    // Each break counts as two characters, even when the bytes held only one: "a\rb" gives 1 + 2 +
    // 1 = 4, and "a\r\rb" gives 2 + 2 * 2 = 6. A break at the end opens an empty last paragraph,
    // so "a\r\n" has two. Text without a break reports psbCRLF.
    const Case cases[] = {
        {"", 1, 0, psbCRLF},     {"a\r\nb", 2, 4, psbCRLF},     {"a\n\rb", 2, 4, psbLFCR},
        {"a\rb", 2, 4, psbCR},   {"a\nb", 2, 4, psbLF},         {"a\r\n", 2, 3, psbCRLF},
        {"a\r\rb", 3, 6, psbCR}, {"a\r\n\r\nb", 3, 6, psbCRLF}, {"ab", 1, 2, psbCRLF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.Bytes));
        TStyleMemoModel m;
        EXPECT_EQ(Load(m, c.Bytes), c.Style);
        EXPECT_EQ(m.GetParCount(), c.Pars);
        EXPECT_EQ(m.getCharCount(), c.Chars);
        EXPECT_EQ(m.GetParagraphs()->TotalLines, c.Pars);
        // UnformattedLast is the index of a paragraph, not a count, so after loading it names the
        // last one.
        EXPECT_EQ(m.GetParagraphs()->UnformattedLast, c.Pars - 1);
    }
}

TEST(StyleMemoStore, EveryBreakStyleSavesBack) {
    const std::pair<TpmsLineBreak, std::string> styles[] = {
        {psbCRLF, "\r\n"}, {psbLFCR, "\n\r"}, {psbCR, "\r"}, {psbLF, "\n"}};
    for (const auto& [style, brk] : styles) {
        // The doubled break makes an empty paragraph, giving four: "first", "", "third line" and
        // "x".
        std::string text = "first" + brk + brk + "third line" + brk + "x";
        TStyleMemoModel m;
        EXPECT_EQ(Load(m, text), style);
        EXPECT_EQ(m.GetParCount(), 4);
        EXPECT_EQ(Save(m, style), text);
    }
    TStyleMemoModel m;
    Load(m, "a\r\nb");
    EXPECT_EQ(Save(m, psbLF), "a\nb");
}

TEST(StyleMemoStore, StripDropsTrailingBlanks) {
    TStyleMemoModel m;
    Load(m, "ab \t\r\ncd  ", 0, true);
    EXPECT_EQ(ParText(m, 0), "ab");
    EXPECT_EQ(ParText(m, 1), "cd");
    // The stripped blanks are not counted: 2 + 2 for the break + 2. The last paragraph is stripped
    // too, though no break follows it.
    EXPECT_EQ(m.getCharCount(), 6);
    TStyleMemoModel k;
    Load(k, "ab  \r\ncd");
    EXPECT_EQ(Save(k, psbCRLF, false, true), "ab\r\ncd");
}

TEST(StyleMemoStore, NulEndsTextOrIsReplaced) {
    TStyleMemoModel m;
    // The length is passed because a string built from the bare literal would end at the NUL.
    TStringStream s(std::string("ab\0cd", 5));
    TpmsLineBreak lb;
    m.GetParagraphs()->LoadFromStream(&s, 0, false, lb);
    EXPECT_EQ(m.GetParCount(), 1);
    EXPECT_EQ(ParText(m, 0), "ab");
    // The stream is left at the NUL, not at its end, so a caller can go on reading from there.
    EXPECT_EQ(s.GetPosition(), 2);
    m.CheckIntegrity();

    TStyleMemoModel r;
    Load(r, std::string("ab\0cd", 5), '?');
    EXPECT_EQ(ParText(r, 0), "ab?cd");
}

TEST(StyleMemoStore, LongParagraphUsesExtendedFormAcrossBuffers) {
    std::string big(200000, 'x');
    big[100] = ' ';
    TStyleMemoModel m;
    Load(m, "head\r\n" + big + "\r\ntail");
    ASSERT_EQ(m.GetParCount(), 3);
    // The extended form is chosen for each paragraph on its own: this one has it, while "head"
    // from the same load stays compact.
    const ParInfo* p = m.GetParagraphs()->getParPointers(1);
    EXPECT_TRUE(Pmsupport::HasState(p, pmpHasExtra));
    EXPECT_EQ(GetParLength(p), 200000);
    EXPECT_EQ(ParText(m, 1), big);
    EXPECT_EQ(ParText(m, 2), "tail");
    EXPECT_FALSE(Pmsupport::HasState(m.GetParagraphs()->getParPointers(0), pmpHasExtra));
}

TEST(StyleMemoStore, ManyShortParagraphsSpanBuffersAndBlocks) {
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += "line " + std::to_string(i) + "\r\n";
    TStyleMemoModel m;
    Load(m, text);
    // The text ends in a break, so an empty paragraph follows the 20000 lines.
    EXPECT_EQ(m.GetParCount(), 20001);
    EXPECT_EQ(ParText(m, 12345), "line 12345");
    EXPECT_EQ(Save(m, psbCRLF), text);
}

TEST(StyleMemoStore, ProgressIsRaisedDuringLoad) {
    std::string text;
    for (int i = 0; i < 5000; ++i)
        text += "x\r\n";
    TStyleMemoModel m;
    TStringStream s(text);
    TpmsLineBreak lb;
    int calls = 0;
    m.GetParagraphs()->LoadFromStream(
        &s, 0, false, lb,
        [&](TObject* Sender) {
            // The sender is the paragraph store, not the model that owns the text.
            EXPECT_EQ(Sender, m.GetParagraphs());
            ++calls;
        },
        0);
    EXPECT_GT(calls, 0);
}

TEST(StyleMemoStore, SaveCancelsCodePairsOnlyWithStaticFormat) {
    // In the first paragraph the two codes 2 have only a code 1 between them, so they cancel and
    // "\1x" is written. In the second the letter y separates them, so both stay.
    std::string text = std::string("\2\1\2x") + "\r\n" + "\2y\2";
    TStyleMemoModel m;
    Load(m, text, 0, false, true);
    EXPECT_EQ(Save(m, psbCRLF, true), std::string("\1x") + "\r\n" + "\2y\2");
    EXPECT_EQ(ParText(m, 0), "\2\1\2x"); // the paragraph itself is unchanged
    TStyleMemoModel plain;
    Load(plain, text);
    // Without the static format the bytes are ordinary characters, and Cancel leaves them alone.
    EXPECT_EQ(Save(plain, psbCRLF, true), text);
}

TEST(StyleMemoStore, StaticFormatCarriesStartStyles) {
    TStyleMemoModel m;
    // The code 2 in the first paragraph switches bold on, and the second inherits it. The third
    // also starts bold, because its own code 2 comes after its start.
    Load(m, "a\2b\r\nc\r\n\2d", 0, false, true);
    EXPECT_EQ(GetStartAttrib(m.GetParagraphs()->getParPointers(0)), 0);
    EXPECT_EQ(GetStartAttrib(m.GetParagraphs()->getParPointers(1)), Pmsupport::Bit(pmfsBold));
    EXPECT_EQ(GetStartAttrib(m.GetParagraphs()->getParPointers(2)), Pmsupport::Bit(pmfsBold));
    TStyleMemoModel plain;
    Load(plain, "a\2b\r\nc");
    EXPECT_EQ(GetStartAttrib(plain.GetParagraphs()->getParPointers(1)), 0);
}

TEST(StyleMemoStore, ColumnConversions) {
    TStyleMemoModel m;
    // The offsets are tab 0, x 1, code 3rd at 2 and y at 3, so the length is 4. With tabs of 8 the
    // tab fills columns 0 to 7.
    Load(m, "\tx\1y");
    const ParInfo* p = m.GetParagraphs()->getParPointers(0);
    EXPECT_EQ(OffsetToCol(p, 1, 8, false), 8);
    // Column 4 lies inside the tab: the offset is that of the tab, and the extra is the 4 columns
    // past its start.
    EXPECT_EQ(ColToOffset(p, 4, 8, false), 0);
    EXPECT_EQ(ColToExtra(p, 4, 8, false), 4);
    // With true as the last argument the style code takes no column: 8 + x + y = 10. With false it
    // takes one, giving 11.
    EXPECT_EQ(OffsetToCol(p, 4, 8, true), 10);
    EXPECT_EQ(OffsetToCol(p, 4, 8, false), 11);
    EXPECT_EQ(OffsetToCol(p, 99, 8, false), 11); // clamped to the paragraph
    // A tab size of 0 makes the tab one column wide.
    EXPECT_EQ(OffsetToCol(p, 1, 0, false), 1);
    EXPECT_EQ(ColToOffset(p, 100, 8, false), 4);
    // The paragraph ends at column 11, so column 100 lies 100 - 11 = 89 columns past the end.
    EXPECT_EQ(ColToExtra(p, 100, 8, false), 89);
}

TEST(StyleMemoStore, CompactFormSurvivesNoColourAndPlainLines) {
    TStyleMemoModel m;
    ParInfo* p = m.GetParagraphs()->getParPointers(0);
    // Neither of these two values needs the extended form, so the paragraph stays compact until a
    // real colour is set below.
    pmsSetParForegnd(p, -1);
    pmsSetParBackgnd(p, 536870911);
    EXPECT_FALSE(Pmsupport::HasState(p, pmpHasExtra));
    EXPECT_EQ(pmsGetParForegnd(p), -1);
    SetStartAttrib(p, 0);
    SetDynCount(p, 0);
    EXPECT_FALSE(Pmsupport::HasState(p, pmpHasExtra));
    // This switches the paragraph to the extended form. The pointer p must stay valid across the
    // switch, and the foreground set earlier must still read -1.
    pmsSetParBackgnd(p, 0x00FF00);
    EXPECT_TRUE(Pmsupport::HasState(p, pmpHasExtra));
    EXPECT_EQ(pmsGetParBackgnd(p), 0x00FF00);
    EXPECT_EQ(pmsGetParForegnd(p), -1);
    m.CheckIntegrity();
}

TEST(StyleMemoStore, StartRunsAreSharedAndCounted) {
    TStyleMemoModel m;
    Load(m, "a\r\nb\r\nc");
    DynInfoRec run;
    run.Attr = pmDynActive | 1;
    ParInfo* p0 = m.GetParagraphs()->getParPointers(0);
    ParInfo* p1 = m.GetParagraphs()->getParPointers(1);
    SetStartDynAttrib(p0, &run, true);
    // RunPos serves here as the count of paragraphs using the record. It is read from the record
    // the paragraph hands back, not from the local run.
    DynInfoRec* shared = GetStartDynAttrib(p0);
    EXPECT_EQ(shared->RunPos, 1);
    SetStartDynAttrib(p1, shared, false);
    EXPECT_EQ(shared->RunPos, 2);
    SetStartDynAttrib(p0, nullptr, false);
    EXPECT_EQ(shared->RunPos, 1);
    EXPECT_EQ(GetStartDynAttrib(p0), Pmsupport::DefaultDyn());
    // An inactive run is not kept: the paragraph reads the default one. It was the last counted
    // user of shared, so shared is not read after this.
    DynInfoRec inactive;
    SetStartDynAttrib(p1, &inactive, true);
    EXPECT_EQ(GetStartDynAttrib(p1), Pmsupport::DefaultDyn());
    m.CheckIntegrity();
}

TEST(StyleMemoStore, IndexOutOfRangeRaises) {
    TStyleMemoModel m;
    // A new model holds only paragraph 0, so 1 is the first index out of range.
    EXPECT_THROW(m.GetParagraphs()->getParPointers(1), ERangeError);
    EXPECT_THROW(m.GetParagraphs()->getParPointers(-1), ERangeError);
    try {
        m.GetParagraphs()->getParPointers(5);
    } catch (const ERangeError& e) {
        EXPECT_EQ(e.Message(), "List index out of bounds");
    }
}

TEST(StyleMemoStore, IntegrityCheckNamesTheFault) {
    TStyleMemoModel m;
    Load(m, "ab\r\ncd");
    // The second paragraph starts at 2 + 2 = 4, and this moves it to 5.
    m.GetParagraphs()->getParPointers(1)->StartPos += 1;
    try {
        m.CheckIntegrity();
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message().rfind("Error 2 in 1.0 Kelvor", 0), 0u) << e.Message();
    }
    // The first fault is taken back so that the wrong CharCount alone must raise the second
    // exception.
    m.GetParagraphs()->getParPointers(1)->StartPos -= 1;
    m.GetParagraphs()->CharCount += 1;
    EXPECT_THROW(m.CheckIntegrity(), Exception);
}

TEST(StyleMemoStore, DynArrayGrowsByBlocksWithoutMovingRecords) {
    TDynArray2 a(4, 8, 16);
    int32_t v = 7;
    a.Add(&v);
    // This address is compared after 99 more records, so pointers to records must survive growth.
    void* first = a.GetPointer(0);
    for (int32_t i = 1; i < 100; ++i)
        a.Add(&i);
    EXPECT_EQ(a.GetPointer(0), first);
    // 100 records need seven times 16 places, as six times 16 is only 96.
    EXPECT_EQ(a.GetCapacity(), 112);
    // A negative count is taken as 0 and the capacity is kept. Even index 0 then raises, since the
    // check goes by the count.
    a.SetCount(-3);
    EXPECT_EQ(a.GetCount(), 0);
    EXPECT_EQ(a.GetCapacity(), 112);
    EXPECT_THROW(a.GetPointer(0), ERangeError);
}

} // namespace stylememo_store_test
