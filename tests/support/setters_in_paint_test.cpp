// Changes that are no published property, made while another window paints, are reported naming the
// change and its class: the moves of the styled memo's caret, selection ends and top line (navigators
// its state holds) and a memo given to one of them, the tree's focus and selection bookkeeping on its
// items, the image dialogs' history list and attached component, the captions of the thumbnail view's
// cells, and a control brought to the front or sent to the back. A navigator of the program's own moves
// unreported: it is no state of the memo.
#include "tests/support/controltest.h"

#include "controls/tree/cltree.h"
#include "controls/tree/cltree_view.h"
#include "imaging/io/pximageio.h"
#include "imaging/views/pxmview.h"
#include "imaging/views/pxopensavedlg.h"
#include "memo/stylememo.h"
#include "platform/gui/paintcheck.h"
#include "platform/gui/stdctrls.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace setters_in_paint_test {

namespace {

class SettersInPaintTest : public ControlTest::FormTest {
protected:
    SettersInPaintTest() : FormTest(Types::Bounds(40, 40, 420, 260)) {}
    void SetUp() override {
        FormTest::SetUp();
        Painting = Add<ControlTest::TChangeInPaint>(380, 10, 30, 30);
        Memo = Add<TStyleMemo>(10, 10, 200, 120);
        Memo->SetTextBuf("North Sea gale\r\nVariable three\r\nGood, occasionally poor\r\nFog patches");
        Tree = Add<TClTree>(220, 10, 150, 120);
        for (const char16_t* text : {u"Dover", u"Wight", u"Portland"})
            Tree->GetItems()->AddChild(nullptr, text);
        Show();
    }

    struct TCase {
        const char* Name;
        std::function<void()> Change;
        // The report's start: the change and its class.
        const char* Reported;
    };
    // Each change, made while the painting control paints, is reported as Reported, and every window
    // call it makes names it.
    void ExpectReported(const std::vector<TCase>& Cases) {
        for (const TCase& c : Cases) {
            SCOPED_TRACE(c.Name);
            const std::vector<std::string> reports = ControlTest::ReportsOfChangeInPaint(Painting, c.Change);
            EXPECT_TRUE(
                ControlTest::Reported(reports, std::string(c.Reported) + " while TChangeInPaint paints"));
            EXPECT_TRUE(ControlTest::WindowCallsNamed(reports, c.Reported));
            Pump();
        }
    }

    ControlTest::TChangeInPaint* Painting = nullptr;
    TStyleMemo* Memo = nullptr;
    TClTree* Tree = nullptr;
};

} // namespace

TEST_F(SettersInPaintTest, MovesOfTheMemosNavigatorsAreReportedByName) {
    if constexpr (!Paintcheck::Enabled) GTEST_SKIP() << "a Release build has no paint check";
    const TStyleMemoNavs& navs = Memo->GetParts().State().Nav;
    TpmCharSet separators;
    separators.Include(uint8_t(' '));
    ExpectReported({
        {"the caret", [&] { Memo->GetCaretNav()->SetPos(7); }, "SetPos of TStyleNavigator"},
        {"the caret by paragraph", [&] { Memo->GetCaretNav()->SetParPos(2, 3); },
         "SetParPos of TStyleNavigator"},
        {"the caret by line", [&] { Memo->GetCaretNav()->SetLineNb(3); }, "SetLineNb of TStyleNavigator"},
        {"the caret by column", [&] { Memo->GetCaretNav()->SetColNb(2); }, "SetColNb of TStyleNavigator"},
        {"the caret to a point",
         [&] {
             Memo->GetCaretNav()->SetDisplayPos(TPoint{30, 20});
         },
         "SetDisplayPos of TStyleNavigator"},
        {"the caret a word on", [&] { Memo->GetCaretNav()->ToNextWord(separators); },
         "ToNextWord of TStyleNavigator"},
        {"the selection's start",
         [&] { Memo->GetSelStartNav()->SetPos(Memo->GetSelStartNav()->GetPos() + 1); },
         "SetPos of TStyleNavigator"},
        {"the selection's end", [&] { Memo->GetSelEndNav()->Assign(Memo->GetSelStartNav()); },
         "Assign of TStyleNavigator"},
        {"the top line", [&] { navs.Top->SetLineNb(2); }, "SetLineNb of TStyleNavigator"},
        {"the mouse's navigator given a memo", [&] { navs.Mouse->SetMemo(Memo); },
         "SetMemo of TStyleNavigator"},
    });
    // Given a memo, a navigator walks it unregistered: the memo takes its own back.
    Memo->RegisterNavigator(navs.Mouse);
    // A navigator of the program's own, registered with the memo, is no state of the memo.
    auto* own = new TStyleNavigator(static_cast<TComponent*>(Memo));
    const std::vector<std::string> reports =
        ControlTest::ReportsOfChangeInPaint(Painting, [&] { own->SetPos(5); });
    EXPECT_EQ(reports, std::vector<std::string>{});
    EXPECT_EQ(own->GetPos(), 5);
}

TEST_F(SettersInPaintTest, TheTreesFocusAndSelectionOfItsItemsAreReportedByName) {
    if constexpr (!Paintcheck::Enabled) GTEST_SKIP() << "a Release build has no paint check";
    TClTreeItem* first = Tree->GetItems()->GetItem(0);
    TClTreeItem* second = Tree->GetItems()->GetItem(1);
    Tree->SetMultiSelect(true);
    Pump();
    ExpectReported({
        {"a row selected by the view", [&] { Tree->GetView()->SelectItem(second, true); },
         "SetSelectedState of TClTreeItem"},
        {"a row deselected by the view", [&] { Tree->GetView()->SelectItem(second, false); },
         "SetSelectedState of TClTreeItem"},
        {"the focus moved", [&] { Tree->SetFocused(first); }, "SetFocusedState of TClTreeItem"},
        {"the focus moved on", [&] { Tree->SetFocused(second); }, "SetFocusedState of TClTreeItem"},
    });
}

TEST_F(SettersInPaintTest, TheImageDialogsSettersAreReportedByName) {
    if constexpr (!Paintcheck::Enabled) GTEST_SKIP() << "a Release build has no paint check";
    auto* open = new TOpenPxImageDialog(Form);
    auto* save = new TSavePxImageDialog(Form);
    auto* io = new TPxImageIO(Form);
    TStringList history;
    history.Add("/tmp/chart.png");
    ExpectReported({
        {"the open dialog's history", [&] { open->SetHistoryList(&history); },
         "SetHistoryList of TOpenPxImageDialog"},
        {"the save dialog's options", [&] { save->SetExOptions(TPxSaveDlgOpt{sdShowPreview}); },
         "SetExOptions of TSavePxImageDialog"},
        {"the save dialog's component", [&] { save->SetAttachedPxImageIO(io); },
         "SetAttachedPxImageIO of TSavePxImageDialog"},
    });
}

TEST_F(SettersInPaintTest, TheThumbnailCaptionsSettersAreReportedByName) {
    if constexpr (!Paintcheck::Enabled) GTEST_SKIP() << "a Release build has no paint check";
    auto* view = Add<TPxImageMView>(10, 140, 220, 110);
    view->AppendImage();
    view->AppendImage();
    view->GetImageTopText(0)->SetCaption("Dover");
    view->GetImageInfoText(1)->SetCaption("info");
    Pump();
    TFont font;
    font.SetSize(14);
    ExpectReported({
        {"a caption's text", [&] { view->GetImageTopText(0)->SetCaption("Wight"); },
         "SetCaption of TPxMText"},
        {"a caption's background", [&] { view->GetImageBottomText(0)->SetBackground(clRed); },
         "SetBackground of TPxMText"},
        {"a caption's font", [&] { view->GetImageTopText(1)->SetFont(&font); }, "SetFont of TPxMText"},
        {"the font of a caption of the image's record",
         [&] { view->GetImageInfo(1)->InfoText->GetFont()->SetColor(clBlue); }, "SetFont of TPxMText"},
        {"the background of a caption of the image's record",
         [&] { view->GetImageInfo(1)->BottomText->SetBackground(clYellow); }, "SetBackground of TPxMText"},
    });
}

TEST_F(SettersInPaintTest, AControlBroughtToTheFrontOrSentToTheBackIsReportedByName) {
    if constexpr (!Paintcheck::Enabled) GTEST_SKIP() << "a Release build has no paint check";
    auto* label = Add<TLabel>(10, 140, 80, 20);
    label->SetCaption("Portland");
    Add<TLabel>(20, 145, 80, 20)->SetCaption("Plymouth");
    Pump();
    ExpectReported({
        {"a window sent to the back", [&] { Tree->SendToBack(); }, "SendToBack of TClTree"},
        {"a window brought to the front", [&] { Tree->BringToFront(); }, "BringToFront of TClTree"},
        {"a graphic control sent to the back", [&] { label->SendToBack(); }, "SendToBack of TLabel"},
        {"a graphic control brought to the front", [&] { label->BringToFront(); }, "BringToFront of TLabel"},
    });
}

} // namespace setters_in_paint_test
