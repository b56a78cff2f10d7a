// The "Customize Columns" dialog: its lists as LoadHeaderSections fills them, its buttons and drags,
// what OK writes back (the order, the locked section, sections hidden by a closed parent or shown under
// one) and the header's Setup shown modally, closed with OK or Cancel by the program's loop.
#include "clheader_fixture.h"

#include "controls/tree/frmhdrstp.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/messages.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace frmhdrstp_test {

using namespace ClHeaderTest;

namespace {

std::string Texts(TClListBox* List) {
    std::string s;
    for (int i = 0; i < List->GetItems()->GetCount(); ++i)
        s += (s.empty() ? "" : ",") + Codepages::WideToAnsi(List->GetItems()->Get(i));
    return s;
}

class FrmHeaderSetup : public HeaderOnForm {
protected:
    void SetUp() override {
        HeaderOnForm::SetUp();
        const char16_t* names[] = {u"Time", u"", u"Id", u"Kind", u"Size"};
        for (const char16_t* name : names) {
            TClHeaderSection* s = Header->GetSections()->AddSection();
            s->SetText(name);
            s->SetWidth(40);
        }
        Show();
    }
    TClHeaderSection* S(int Index) { return Header->GetSections()->GetSection(Index); }
    // Section texts in display order with their own visibility flag ("-" for hidden).
    std::string Order() {
        std::string s;
        TClHeaderSections* sections = Header->GetSections();
        for (int p = 0; p < sections->GetCount(); ++p) {
            TClHeaderSection* section = sections->GetSectionByPos(p);
            WideString text = section->GetText().empty() ? u"?" : section->GetText();
            s += (s.empty() ? "" : ",") + std::string(section->GetVisibleFlag() ? "" : "-") +
                 Codepages::WideToAnsi(text);
        }
        return s;
    }
    // Runs Setup; Act works on the dialog from inside its modal loop (a message posted before it).
    bool RunSetup(const std::function<void(TfrmHeaderSetup*)>& Act) {
        HWND helper = Forms::AllocateHWnd([&](TMessage& M) {
            if (M.Msg != WM_USER) return;
            auto* dialog = dynamic_cast<TfrmHeaderSetup*>(Forms::Screen->GetActiveForm());
            ASSERT_NE(dialog, nullptr);
            Act(dialog);
        });
        Windows::PostMessage(helper, WM_USER, 0, 0);
        bool ok = Header->Setup();
        Forms::DeallocateHWnd(helper);
        return ok;
    }
};

} // namespace

// The lists: shown sections on the right, the others on the left, in display order; an empty caption
// reads "(Untitled)"; the controls of the dialog as it is laid out.
TEST_F(FrmHeaderSetup, TheListsAndTheDialog) {
    S(3)->SetVisible(false);
    TfrmHeaderSetup dialog(nullptr);
    dialog.LoadHeaderSections(Header->GetSections());
    EXPECT_EQ(Texts(dialog.lbxVisible), "Time,(Untitled),Id,Size");
    EXPECT_EQ(Texts(dialog.lbxAvailable), "Kind");
    EXPECT_EQ(dialog.lbxVisible->GetItems()->GetObject(1), S(1));
    EXPECT_EQ(dialog.GetCaption(), "Customize Columns");
    EXPECT_EQ(dialog.GetClientWidth(), 497);
    EXPECT_EQ(dialog.GetClientHeight(), 204);
    EXPECT_EQ(dialog.lblAvailable->GetCaption(), u"A&vailable Columns:");
    EXPECT_EQ(dialog.lblAvailable->GetFocusControl(), dialog.lbxAvailable);
    EXPECT_EQ(dialog.btnOk->GetModalResult(), mrOk);
    EXPECT_TRUE(dialog.btnOk->GetDefault());
    EXPECT_TRUE(dialog.btnCancel->GetCancel());
    EXPECT_FALSE(dialog.btnDelete->GetEnabled());
    EXPECT_EQ(dialog.lbxVisible->GetFont()->GetName(), Header->GetFont()->GetName());
}

// The buttons move the selected column between the lists and within the right one; each is enabled
// only while its list has the focus and a selection it can move.
TEST_F(FrmHeaderSetup, TheButtonsMoveColumnsAndFollowTheFocus) {
    S(3)->SetVisible(false);
    S(4)->SetVisible(false);
    auto dialog = std::make_unique<TfrmHeaderSetup>(nullptr);
    dialog->LoadHeaderSections(Header->GetSections());
    dialog->Show();
    Pump();
    dialog->lbxAvailable->SetFocus();
    Pump();
    EXPECT_EQ(dialog->lbxAvailable->GetItemIndex(), 0) << "entering selects the first";
    EXPECT_TRUE(dialog->btnAdd->GetEnabled());
    EXPECT_FALSE(dialog->btnUp->GetEnabled());
    dialog->btnAddClick(nullptr);
    EXPECT_EQ(Texts(dialog->lbxVisible), "Time,(Untitled),Id,Kind");
    EXPECT_EQ(dialog->lbxVisible->GetItemIndex(), 3);
    EXPECT_EQ(Texts(dialog->lbxAvailable), "Size");
    EXPECT_EQ(dialog->lbxAvailable->GetItemIndex(), 0);
    dialog->lbxVisible->SetFocus();
    Pump();
    dialog->lbxVisible->SetItemIndex(3);
    dialog->UpdateButtons();
    EXPECT_TRUE(dialog->btnUp->GetEnabled());
    EXPECT_FALSE(dialog->btnDown->GetEnabled());
    EXPECT_FALSE(dialog->btnAdd->GetEnabled());
    dialog->btnUpClick(nullptr);
    dialog->btnUpClick(nullptr);
    EXPECT_EQ(Texts(dialog->lbxVisible), "Time,Kind,(Untitled),Id");
    EXPECT_EQ(dialog->lbxVisible->GetItemIndex(), 1);
    dialog->btnDeleteClick(nullptr);
    EXPECT_EQ(Texts(dialog->lbxAvailable), "Size,Kind");
    EXPECT_EQ(dialog->lbxVisible->GetItemIndex(), 1) << "the same place again";
    // Drops: from the left onto an item of the right list, and the right list onto itself.
    dialog->lbxAvailable->SetItemIndex(0);
    dialog->lbxVisibleDragDrop(dialog->lbxVisible, dialog->lbxAvailable, 10, 2);
    EXPECT_EQ(Texts(dialog->lbxVisible), "Size,Time,(Untitled),Id");
    dialog->lbxVisible->SetItemIndex(0);
    dialog->lbxVisibleDragDrop(dialog->lbxVisible, dialog->lbxVisible, 10, 13 * 2 + 2);
    EXPECT_EQ(Texts(dialog->lbxVisible), "Time,(Untitled),Size,Id");
    bool accept = true;
    dialog->lbxAvailableDragOver(dialog->lbxAvailable, dialog->lbxAvailable, 0, 0, dsDragMove, accept);
    EXPECT_FALSE(accept) << "the left list takes columns of the right one only";
}

// OK puts the shown sections first in the order of the right list, the hidden ones after them; the
// locked section stays at position 0. Cancel changes nothing and Setup answers false.
TEST_F(FrmHeaderSetup, OkOrdersTheSectionsAndCancelChangesNothing) {
    Header->SetLockedSection(S(0));
    bool ok = RunSetup([](TfrmHeaderSetup* Dialog) {
        Dialog->lbxVisible->SetFocus();
        Dialog->lbxVisible->SetItemIndex(3); // Kind
        Dialog->btnUpClick(nullptr);
        Dialog->btnUpClick(nullptr);
        Dialog->btnUpClick(nullptr);         // Kind first, before the locked Time
        Dialog->lbxVisible->SetItemIndex(4); // Size
        Dialog->btnDeleteClick(nullptr);
        Dialog->btnOk->Click();
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(Order(), "Time,Kind,?,Id,-Size");
    EXPECT_EQ(Header->GetLockedSection(), S(0));

    std::string before = Order();
    ok = RunSetup([](TfrmHeaderSetup* Dialog) {
        Dialog->lbxVisible->SetFocus();
        Dialog->lbxVisible->SetItemIndex(0);
        Dialog->btnDeleteClick(nullptr);
        Dialog->btnCancel->Click();
    });
    EXPECT_FALSE(ok);
    EXPECT_EQ(Order(), before);
}

// A section hidden only because its parent is closed is listed on the left; OK without changes leaves
// its own flag set, so that it shows again when the parent opens. One moved to the left is hidden.
TEST_F(FrmHeaderSetup, OkLeavesSectionsThatDidNotChangeSides) {
    S(2)->SetExpandable(true);
    S(3)->SetParentSection(S(2));
    S(2)->SetExpanded(false);
    ASSERT_FALSE(S(3)->GetVisible());
    ASSERT_TRUE(S(3)->GetVisibleFlag());
    bool ok = RunSetup([](TfrmHeaderSetup* Dialog) {
        EXPECT_EQ(Texts(Dialog->lbxAvailable), "Kind");
        Dialog->btnOk->Click();
    });
    EXPECT_TRUE(ok);
    EXPECT_TRUE(S(3)->GetVisibleFlag()) << "the closed parent hides it, not its own flag";
    S(2)->SetExpanded(true);
    EXPECT_TRUE(S(3)->GetVisible());

    RunSetup([](TfrmHeaderSetup* Dialog) {
        Dialog->lbxVisible->SetFocus();
        Dialog->lbxVisible->SetItemIndex(0);
        Dialog->btnDeleteClick(nullptr);
        Dialog->btnOk->Click();
    });
    EXPECT_FALSE(S(0)->GetVisibleFlag());
}

// A section the user moves to the right shows after OK although its parent was closed: the parent opens
// (and shows, when the user had left it on the left as well); a sibling left on the left stays hidden
// under the open parent.
TEST_F(FrmHeaderSetup, AColumnMovedToTheRightShowsUnderAClosedParent) {
    struct TCase {
        const char* Name;
        std::vector<const char*> Moved;   // to the right, in this order
        std::vector<const char*> Removed; // to the left first
        std::string Order;
    };
    const TCase cases[] = {
        {"the parent shown", {"Kind"}, {}, "Time,?,Id,Kind,-Size"},
        {"the parent left on the left", {"Kind"}, {"Id"}, "Time,?,Kind,-Size,Id"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        for (int i = 0; i < 5; ++i) {
            Header->GetSections()->MoveSection(S(i), i);
            S(i)->SetVisible(true);
        }
        S(2)->SetExpandable(true);
        S(3)->SetParentSection(S(2));
        S(4)->SetParentSection(S(2));
        S(2)->SetExpanded(false);
        ASSERT_FALSE(S(3)->GetVisible());
        bool ok = RunSetup([&](TfrmHeaderSetup* Dialog) {
            auto move = [](TClListBox* From, const char* Text, const std::function<void()>& Click) {
                From->SetFocus();
                From->SetItemIndex(From->GetItems()->IndexOf(Codepages::AnsiToWide(Text)));
                ASSERT_GE(From->GetItemIndex(), 0) << Text;
                Click();
            };
            for (const char* text : c.Removed)
                move(Dialog->lbxVisible, text, [&] { Dialog->btnDeleteClick(nullptr); });
            for (const char* text : c.Moved)
                move(Dialog->lbxAvailable, text, [&] { Dialog->btnAddClick(nullptr); });
            Dialog->btnOk->Click();
        });
        EXPECT_TRUE(ok);
        EXPECT_TRUE(S(3)->GetVisible()) << "the column put on the right shows";
        EXPECT_TRUE(S(2)->GetVisible());
        EXPECT_TRUE(S(2)->GetExpanded());
        EXPECT_FALSE(S(4)->GetVisible()) << "the column left on the left stays hidden";
        EXPECT_EQ(Order(), c.Order);
    }
}

// A header without sections: two empty lists, and OK answers true.
TEST(FrmHeaderSetupEmpty, NoSections) {
    auto form = ControlTest::NewBorderlessForm(Types::Bounds(40, 40, 200, 100));
    auto* header = new TClHeader(form.get());
    header->SetParent(form.get());
    form->Show();
    GuiTest::PumpUntilIdle();
    HWND helper = Forms::AllocateHWnd([&](TMessage& M) {
        if (M.Msg != WM_USER) return;
        auto* dialog = dynamic_cast<TfrmHeaderSetup*>(Forms::Screen->GetActiveForm());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->lbxVisible->GetItems()->GetCount(), 0);
        EXPECT_EQ(dialog->lbxAvailable->GetItems()->GetCount(), 0);
        dialog->btnAddClick(nullptr);
        dialog->btnOk->Click();
    });
    Windows::PostMessage(helper, WM_USER, 0, 0);
    EXPECT_TRUE(header->Setup());
    Forms::DeallocateHWnd(helper);
}

} // namespace frmhdrstp_test
