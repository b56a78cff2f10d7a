// Changes that are no published property, made while another window paints, are reported naming the
// change and its class: the tree's focus and selection bookkeeping on its items, and the image dialogs'
// history list, options and attached component.
#include "tests/support/controltest.h"

#include "controls/tree/cltree.h"
#include "controls/tree/cltree_view.h"
#include "imaging/io/pximageio.h"
#include "imaging/views/pxopensavedlg.h"
#include "memo/stylememo.h"
#include "platform/gui/paintcheck.h"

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
    // Each change, made while the painting control paints, is reported as Reported.
    void ExpectReported(const std::vector<TCase>& Cases) {
        for (const TCase& c : Cases) {
            SCOPED_TRACE(c.Name);
            const std::vector<std::string> reports = ControlTest::ReportsOfChangeInPaint(Painting, c.Change);
            EXPECT_TRUE(
                ControlTest::Reported(reports, std::string(c.Reported) + " while TChangeInPaint paints"));
            Pump();
        }
    }

    ControlTest::TChangeInPaint* Painting = nullptr;
    TStyleMemo* Memo = nullptr;
    TClTree* Tree = nullptr;
};

} // namespace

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

} // namespace setters_in_paint_test
