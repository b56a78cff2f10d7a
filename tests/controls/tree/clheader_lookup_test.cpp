// The header's lookup editor: opened by the lookup sign over its section, every text change reported
// (and replaced by the program without a second report), closed by Enter (accepted, into the history),
// Escape, a press on the header or the focus leaving, each opening ending once; its place and font.
#include "clheader_fixture.h"

#include "controls/standard/clcombos.h"
#include "controls/standard/cledits.h"
#include "platform/gui/stdctrls.h"
#include "platform/rtl/sysutils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace clheader_lookup_test {

using namespace ClHeaderTest;

namespace {

class ClHeaderLookup : public HeaderOnForm {
protected:
    void SetUp() override {
        HeaderOnForm::SetUp();
        Other = Add<TEdit>(10, 60, 100, 20);
        for (int i = 0; i < 3; ++i) {
            TClHeaderSection* s = Header->GetSections()->AddSection();
            s->SetWidth(80);
            s->SetText(i == 1 ? u"City" : u"Other");
        }
        City = Header->GetSections()->GetSection(1);
        City->SetLookupEnabled(true);
        Header->SetOnHeaderLookup([this](TObject*, TClHeaderSection* S, AnsiString& Text) {
            Log.push_back("lookup " + Name(S) + " '" + Text + "'");
            if (Upper) Text = Sysutils::AnsiUpperCase(Text);
        });
        Header->SetOnHeaderLookupDone(
            [this](TObject*, TClHeaderSection* S, const AnsiString& Text, bool Accepted) {
                Log.push_back(std::string(Accepted ? "accepted " : "closed ") + Name(S) + " '" + Text + "'");
            });
        Show();
        Other->SetFocus();
        Pump();
    }
    static std::string Name(TClHeaderSection* S) { return S ? std::to_string(S->GetIndex()) : "nil"; }
    TClComboBox* Editor() { return Header->GetLookupEditor(); }
    // Types into the editor as the program does (SetText), and presses a key on it.
    void Type(const WideString& Text) {
        Editor()->SetText(Text);
        Pump();
    }
    void KeyOnEditor(uint16_t Key) {
        GuiTest::PostKey(Editor()->GetHandle(), WM_KEYDOWN, Key);
        GuiTest::PostKey(Editor()->GetHandle(), WM_KEYUP, Key);
        Pump();
    }
    std::vector<std::string> History() {
        std::vector<std::string> lines;
        for (int i = 0; i < City->GetLookupHistory()->GetCount(); ++i)
            lines.push_back(City->GetLookupHistory()->Get(i));
        return lines;
    }
    TEdit* Other = nullptr;
    TClHeaderSection* City = nullptr;
    std::vector<std::string> Log;
    bool Upper = false;
};

} // namespace

// The editor lies over the section, offers the history, has the focus; Enter accepts its text, which
// goes first into the history, replacing an entry that differs only in letter case; the focus goes back.
TEST_F(ClHeaderLookup, EnterAcceptsAndTheHistoryKeepsOneEntryFirstInTheNewCase) {
    City->GetLookupHistory()->Add("Bergen");
    City->GetLookupHistory()->Add("OSLO");
    City->GetLookupHistory()->Add("Tromso");
    City->ShowLookup();
    Pump();
    ASSERT_NE(Editor(), nullptr);
    EXPECT_TRUE(Header->GetLookupShown());
    EXPECT_TRUE(Editor()->GetVisible());
    EXPECT_TRUE(Editor()->Focused());
    EXPECT_EQ(Editor()->GetParent(), Header->GetParent());
    EXPECT_EQ(Editor()->GetLeft(), 10 + 80);
    EXPECT_EQ(Editor()->GetTop(), 10);
    EXPECT_EQ(Editor()->GetItems()->GetCount(), 3);
    Type(u"Oslo");
    KeyOnEditor(VK_RETURN);
    EXPECT_EQ(Log, (std::vector<std::string>{"lookup 1 'Oslo'", "accepted 1 'Oslo'"}));
    EXPECT_EQ(History(), (std::vector<std::string>{"Oslo", "Bergen", "Tromso"}));
    EXPECT_FALSE(Header->GetLookupShown());
    EXPECT_FALSE(Editor()->GetVisible());
    EXPECT_TRUE(Other->Focused()) << "the focus went back";
}

// A handler that replaces the text shows its text in the editor without a second report; Escape closes
// without accepting and leaves the history alone; the next opening reuses the editor and starts empty,
// the clearing reported for the section of the opening before.
TEST_F(ClHeaderLookup, EscapeReplacedTextsAndASecondOpening) {
    Upper = true;
    City->ShowLookup();
    Pump();
    TClComboBox* first = Editor();
    Type(u"oslo");
    EXPECT_EQ(Editor()->GetText(), u"OSLO");
    KeyOnEditor(VK_ESCAPE);
    EXPECT_EQ(Log, (std::vector<std::string>{"lookup 1 'oslo'", "closed 1 'OSLO'"}));
    EXPECT_TRUE(History().empty());

    Log.clear();
    TClHeaderSection* third = Header->GetSections()->GetSection(2);
    third->SetLookupEnabled(true);
    third->ShowLookup();
    Pump();
    EXPECT_EQ(Editor(), first);
    EXPECT_EQ(Editor()->GetText(), u"");
    EXPECT_EQ(Log, (std::vector<std::string>{"lookup 1 ''"}));
    EXPECT_EQ(Editor()->GetLeft(), 10 + 160);
}

// The focus leaving the editor, or a press on the header, closes it without accepting, once.
TEST_F(ClHeaderLookup, LosingTheFocusOrAPressOnTheHeaderClosesOnce) {
    City->ShowLookup();
    Pump();
    Type(u"x");
    Other->SetFocus();
    Pump();
    EXPECT_EQ(Log, (std::vector<std::string>{"lookup 1 'x'", "closed 1 'x'"}));
    EXPECT_FALSE(Header->GetLookupShown());

    Log.clear();
    City->ShowLookup();
    Pump();
    GuiTest::PostMouse(Header->GetHandle(), WM_LBUTTONDOWN, 20, 10, MK_LBUTTON);
    GuiTest::PostMouse(Header->GetHandle(), WM_LBUTTONUP, 20, 10);
    Pump();
    EXPECT_EQ(Log, (std::vector<std::string>{"lookup 1 ''", "closed 1 ''"}));
    EXPECT_FALSE(Editor()->GetVisible());
}

// A press on the lookup sign opens the editor; the editor's font is the header's two pixels smaller.
TEST_F(ClHeaderLookup, TheSignOpensTheEditorWithASmallerFont) {
    struct TCase {
        int Height;
        int Expected;
    };
    for (TCase c : {TCase{-11, -9}, TCase{13, 11}}) {
        Header->GetFont()->SetHeight(c.Height);
        Header->EnsureLayout();
        const TClSectionLayout* layout = Header->SectionLayout(City);
        ASSERT_NE(layout, nullptr);
        ASSERT_FALSE(Types::IsRectEmpty(layout->LookupSign));
        TPoint sign = Types::CenterPoint(layout->LookupSign);
        GuiTest::PostMouse(Header->GetHandle(), WM_LBUTTONDOWN, sign.X, sign.Y, MK_LBUTTON);
        GuiTest::PostMouse(Header->GetHandle(), WM_LBUTTONUP, sign.X, sign.Y);
        Pump();
        ASSERT_TRUE(Header->GetLookupShown()) << c.Height;
        EXPECT_EQ(Editor()->GetFont()->GetHeight(), c.Expected);
        Header->CloseLookup();
        Pump();
    }
}

} // namespace clheader_lookup_test
