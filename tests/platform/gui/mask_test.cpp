// The masked edit: the text as shown and as read for several masks, typing that skips literals and
// refuses what does not fit, emptying with Backspace and Delete, pasting, and a plain edit without a
// mask.
#include "stdctrls_testutil.h"

#include "platform/gui/clipbrd.h"
#include "platform/gui/mask.h"

namespace mask_test {

using namespace CtlTest;

namespace {

class MaskEditTest : public CtlFormTest {};

TEST_F(MaskEditTest, TextPlacesCharactersIntoThePositions) {
    auto* e = Add<TMaskEdit>(10, 10, 150, 21);
    struct TCase {
        const char* Mask;
        const char* Set;
        const char* Shown;
        const char* Read;
    } cases[] = {
        {"CCCC;1;_", "AB", "AB__", "AB  "},       {"CCCC;1;_", "????", "????", "????"},
        {"CCCC;1;_", "A C", "A_C_", "A C "},      {"CCCC;1;_", "ABCDEF", "ABCD", "ABCD"},
        {"00/00;1;_", "12/3", "12/3_", "12/3 "},  {"00/00;0;_", "123", "12/3_", "123 "},
        {"00/00;1;*", "1x/45", "1*/45", "1 /45"}, {">LL<ll", "abCD", "ABcd", "ABcd"},
        {"\\CC;1;_", "Cx", "Cx", "Cx"},
    };
    for (const TCase& c : cases) {
        e->SetEditMask(c.Mask);
        e->SetText(c.Set);
        EXPECT_EQ(e->GetEditText(), c.Shown) << c.Mask << " " << c.Set;
        EXPECT_EQ(e->GetText(), c.Read) << c.Mask << " " << c.Set;
    }
    // Without a mask it is a plain edit.
    e->SetEditMask("");
    e->SetText("free text");
    EXPECT_EQ(e->GetText(), "free text");
    EXPECT_EQ(e->GetMaskLength(), 0);
}

TEST_F(MaskEditTest, TypingOverwritesPositionsSkipsLiteralsAndRefusesMisfits) {
    auto* e = Add<TMaskEdit>(10, 10, 150, 21);
    e->SetEditMask("00-LL;1;_");
    int changes = 0;
    e->SetOnChange([&](TObject*) { ++changes; });
    Show();
    e->SetFocus();
    e->SetSelStart(0);
    e->SetSelLength(0);
    changes = 0;
    Type(u"1x2ab9");
    // "x" does not fit a digit, the literal is skipped, "9" finds no position left.
    EXPECT_EQ(e->GetEditText(), "12-ab");
    EXPECT_EQ(changes, 4);
    EXPECT_EQ(e->GetSelStart(), 5);
    // Typing over a selection empties it first.
    e->SetSelStart(0);
    e->SetSelLength(2);
    Type(u"7");
    EXPECT_EQ(e->GetEditText(), "7_-ab");
    EXPECT_EQ(e->GetSelStart(), 1);
}

TEST_F(MaskEditTest, BackspaceAndDeleteEmptyPositionsWithoutShifting) {
    auto* e = Add<TMaskEdit>(10, 10, 150, 21);
    e->SetEditMask("CCCC;1;_");
    e->SetText("ABCD");
    Show();
    e->SetFocus();
    e->SetSelStart(2);
    e->SetSelLength(0);
    Key(GuiTest::QtKeys::Backspace, u"\b");
    EXPECT_EQ(e->GetEditText(), "A_CD");
    EXPECT_EQ(e->GetSelStart(), 1);
    e->SetSelStart(0);
    Key(GuiTest::QtKeys::Delete);
    EXPECT_EQ(e->GetEditText(), "__CD");
    EXPECT_EQ(e->GetSelStart(), 0);
    EXPECT_EQ(e->GetText(), "  CD");
    e->SetSelStart(2);
    e->SetSelLength(2);
    Key(GuiTest::QtKeys::Delete);
    EXPECT_EQ(e->GetEditText(), "____");
    // At the start Backspace has nothing before it.
    e->SetSelStart(0);
    e->SetSelLength(0);
    Key(GuiTest::QtKeys::Backspace, u"\b");
    EXPECT_EQ(e->GetEditText(), "____");
}

TEST_F(MaskEditTest, PastedTextIsTypedPositionByPosition) {
    auto* e = Add<TMaskEdit>(10, 10, 150, 21);
    e->SetEditMask("0000;1;_");
    Show();
    e->SetFocus();
    e->SetSelStart(0);
    e->SetSelLength(0);
    Clipbrd::Clipboard()->SetAsText("1a23456");
    e->PasteFromClipboard();
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(e->GetEditText(), "1234");
}

} // namespace
} // namespace mask_test
