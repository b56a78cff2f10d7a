// The edit wraps its lines anew (a new width, font, margin, wrapping or alignment) without moving what
// the user owns: the caret, the selection, the undo steps and what is typed next stay on their text.
// A table of rewraps times those four, typed and pressed as a user does; and typing anywhere in a long
// wrapped paragraph leaves the lines a fresh wrap of the same text would make.
#include "controls/standard/cledits.h"

#include "tests/support/controltest.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

namespace cledits_rewrap_test {

namespace {

namespace K = GuiTest::QtKeys;

// Three paragraphs that wrap into several lines each in the edit's width.
const std::u16string Text = u"alpha bravo charlie delta echo foxtrot golf hotel\r\n"
                            u"india juliett kilo lima mike november oscar papa quebec\r\n"
                            u"romeo sierra tango uniform victor whiskey xray yankee zulu";

int32_t IndexOf(const std::u16string& Word) {
    return static_cast<int32_t>(Text.find(Word));
}

// What rewraps the lines, and whether the edit wraps before it.
struct TRewrap {
    const char* Name;
    bool WrappedBefore;
    std::function<void(TClEdit*)> Apply;
};

const std::vector<TRewrap>& Rewraps() {
    static const std::vector<TRewrap> rewraps = {
        {"resize", true, [](TClEdit* E) { E->SetWidth(110); }},
        {"font", true, [](TClEdit* E) { E->GetFont()->SetHeight(-17); }},
        {"left_margin", true, [](TClEdit* E) { E->SetLeftMargin(30); }},
        {"right_margin", true, [](TClEdit* E) { E->SetRightMargin(30); }},
        {"word_wrap_on", false, [](TClEdit* E) { E->SetWordWrap(true); }},
        {"word_wrap_off", true, [](TClEdit* E) { E->SetWordWrap(false); }},
        {"alignment", false, [](TClEdit* E) { E->SetAlignment(taCenter); }},
    };
    return rewraps;
}

enum TProbe : uint8_t { prCaret, prSelection, prUndo };
const char* const ProbeNames[] = {"caret_and_typed_text", "selection", "undo"};

// Collects what reaches the platform's reporting point (an exception from a key handler), and hands it
// on to whoever listened before.
class TReported {
public:
    TReported() : FSaved(Controls::HandleExceptionHook) {
        Controls::HandleExceptionHook = [this](TObject* Sender) {
            try {
                throw;
            } catch (const Exception& E) {
                Messages.push_back(E.Message());
            } catch (...) {
                Messages.push_back("(unknown exception)");
            }
            if (FSaved) FSaved(Sender);
        };
    }
    ~TReported() { Controls::HandleExceptionHook = FSaved; }
    TReported(const TReported&) = delete;
    TReported& operator=(const TReported&) = delete;
    std::vector<std::string> Messages;

private:
    std::function<void(TObject*)> FSaved;
};

class ClEditRewrap : public ControlTest::ControlOnFormTest<TClEdit> {
protected:
    ClEditRewrap() : ControlOnFormTest(Types::Bounds(10, 10, 160, 120)) {}
    // A focused multi-line edit in a fixed font holding Text, wrapped or not.
    void MakeEdit(bool Wrapped) {
        Control->SetMultiline(true);
        Control->GetFont()->SetName("Arial");
        Control->GetFont()->SetHeight(-13);
        Control->SetWordWrap(Wrapped);
        Control->SetText(Text);
        Show();
        Control->SetFocus();
        Pump();
        Control->GetUndoList()->Clear();
    }
    int32_t SelStart() { return Control->GetSelStart(); }
};

class ClEditRewrapTable : public ClEditRewrap,
                          public ::testing::WithParamInterface<std::tuple<size_t, int>> {};

} // namespace

// Each rewrap against each thing the user owns. The caret keeps its character: Left and Right step from
// it (no error reaches the reporting point) and typed text goes in there. The selection keeps its text,
// and Delete removes just that. A typed character's undo step takes that character away after the
// rewrap, not the one that now stands where it stood on the screen.
TEST_P(ClEditRewrapTable, TheUsersTextAndPlacesStay) {
    const TRewrap& rewrap = Rewraps()[std::get<0>(GetParam())];
    const auto probe = static_cast<TProbe>(std::get<1>(GetParam()));
    MakeEdit(rewrap.WrappedBefore);
    TReported reported;
    const int32_t tango = IndexOf(u"tango"), oscar = IndexOf(u"oscar");
    switch (probe) {
    case prCaret: {
        Control->SetSelStart(tango);
        rewrap.Apply(Control);
        Pump();
        EXPECT_EQ(SelStart(), tango);
        Key(K::Left);
        EXPECT_EQ(SelStart(), tango - 1);
        Key(K::Right);
        EXPECT_EQ(SelStart(), tango);
        Type(u"X");
        std::u16string want = Text;
        want.insert(size_t(tango), u"X");
        EXPECT_EQ(Control->GetText(), want);
        EXPECT_EQ(SelStart(), tango + 1);
        break;
    }
    case prSelection: {
        Control->Perform(EM_SETSEL, WPARAM(oscar), LPARAM(oscar + 5));
        ASSERT_EQ(Control->GetSelectedText(), u"oscar");
        rewrap.Apply(Control);
        Pump();
        EXPECT_EQ(Control->GetSelectedText(), u"oscar");
        Key(K::Delete);
        std::u16string want = Text;
        want.erase(size_t(oscar), 5);
        EXPECT_EQ(Control->GetText(), want);
        break;
    }
    case prUndo: {
        Control->SetSelStart(tango);
        Type(u"X");
        rewrap.Apply(Control);
        Pump();
        Key(K::Z, u"\x1a", GuiTest::ControlModifier);
        EXPECT_EQ(Control->GetText(), Text);
        EXPECT_EQ(SelStart(), tango);
        break;
    }
    }
    EXPECT_EQ(reported.Messages, std::vector<std::string>());
    EXPECT_NO_THROW(Control->GetStrings()->CheckInvariants());
}

INSTANTIATE_TEST_SUITE_P(Rewraps, ClEditRewrapTable,
                         ::testing::Combine(::testing::Range<size_t>(0, Rewraps().size()),
                                            ::testing::Range(0, 3)),
                         [](const ::testing::TestParamInfo<std::tuple<size_t, int>>& Info) {
                             return std::string(Rewraps()[std::get<0>(Info.param)].Name) + "_" +
                                    ProbeNames[std::get<1>(Info.param)];
                         });

// Typing, deleting and breaking anywhere in a long wrapped paragraph rewraps only around the change; the
// lines are those a fresh wrap of the same text makes, and each fits the text area.
TEST_F(ClEditRewrap, EditsRewrapAsAFreshWrapWould) {
    const uint32_t seed = 20240611u;
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    const std::u16string words[] = {u"gale",         u" ",  u"force", u"eight",         u"  ",  u"NAVTEX",
                                    u"\xD83D\xDE00", u"\t", u"x",     u"southwesterly", u"\r\n"};
    std::u16string text;
    while (text.size() < 1500)
        text += words[rng() % 10] + u" ";
    Control->SetMultiline(true);
    Control->SetWordWrap(true);
    Control->SetText(text + u"\r\nsecond paragraph");
    auto* fresh = Add<TClEdit>(10, 140, 160, 50);
    fresh->SetMultiline(true);
    fresh->SetWordWrap(true);
    Show();
    auto lines = [](TClEdit* E) {
        std::vector<std::u16string> r;
        for (int32_t i = 0; i < E->GetStrings()->GetParaCount(); ++i)
            r.push_back(E->GetStrings()->GetParaString(i));
        return r;
    };
    const TRect& r = Control->GetEditRect();
    const int32_t avail = r.Right - Control->GetRightMargin() - r.Left - Control->GetLeftMargin();
    ASSERT_EQ(fresh->GetEditRect().Width(), r.Width());
    for (int step = 0; step < 150; ++step) {
        const int32_t length = static_cast<int32_t>(Control->GetText().size());
        const int32_t at = static_cast<int32_t>(rng() % uint32_t(length + 1));
        Control->SetSelStart(at);
        Control->SetSelLength(static_cast<int32_t>(rng() % 4));
        Control->SetSelText(step % 3 == 0 ? WideString() : words[rng() % 11]);
        fresh->SetText(Control->GetText());
        const std::vector<std::u16string> got = lines(Control), want = lines(fresh);
        for (size_t i = 0; i < std::min(got.size(), want.size()); ++i)
            ASSERT_EQ(got[i], want[i]) << "step " << step << " line " << i;
        ASSERT_EQ(got.size(), want.size()) << "step " << step;
        for (size_t i = 0; i < got.size(); ++i)
            ASSERT_LE(Control->TextSize(got[i]).cx, avail) << "step " << step << " line " << i;
        ASSERT_NO_THROW(Control->GetStrings()->CheckInvariants()) << "step " << step;
    }
}

} // namespace cledits_rewrap_test
