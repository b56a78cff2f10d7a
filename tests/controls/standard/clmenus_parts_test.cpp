// The menus keep the rules of every control: a change made while a tracked popup menu paints its items
// is reported naming the item that made it (and a layout step it leaves due, naming the menu); while
// the menu loop runs, items' changes reach the system menu only in the menu's layout step; and setters
// of a main menu and its items draw nothing inside the call, the bar being drawn by the loop.
#include "platform/gui/actnlist.h"
#include "platform/gui/imglist.h"
#include "platform/gui/paintcheck.h"
#include "tests/controls/standard/clmenus_fixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace clmenus_parts_test {

using namespace Clmenus;
using namespace ClMenuTest;

namespace {

class ClMenuParts : public ControlTest::FormTest {
protected:
    TClMenuItem* Item(const WideString& Caption) {
        return ClNewItem(Caption, 0, false, true, nullptr, 0, u"");
    }
    // Opens the popup menu at the form's corner; Shown runs in the menu loop once the popup showed,
    // which is then cancelled. The paint check's reports of the whole opening are returned.
    std::vector<std::string> Open(TClPopupMenu* Popup, const std::function<void(HMENU)>& Shown = nullptr) {
        Winmenu::SetPopupShownHook([&](HWND, HMENU Menu) {
            if (Shown) Shown(Menu);
            Winmenu::Cancel();
        });
        const TPoint at = Form->ClientToScreen({20, 20});
        std::vector<std::string> reports = ControlTest::ReportsDuring([&] {
            Popup->Popup(at.X, at.Y);
            GuiTest::PumpUntilIdle();
        });
        Winmenu::SetPopupShownHook(nullptr);
        return reports;
    }
};

TEST_F(ClMenuParts, AChangeInAnItemsPaintNamesTheItemAndTheLayoutItLeavesDueTheMenu) {
    if constexpr (!Paintcheck::Enabled) GTEST_SKIP() << "a Release build has no paint check";
    auto* popup = new TClPopupMenu(Form);
    TClMenuItem* painter = Item(u"Painter");
    ClInitMenuItems(popup, {painter, Item(u"Next")});
    // A program's paint handler that changes its item, as the one that made its image index climb.
    int painted = 0;
    painter->SetOnDrawItem([&](TObject*, TCanvas* C, const TRect& R, bool) {
        C->FillRect(R);
        painter->SetImageIndex(++painted);
    });
    Show();
    const std::vector<std::string> reports = Open(popup);
    ASSERT_GT(painted, 0) << "the popup painted its items";
    EXPECT_TRUE(ControlTest::Reported(reports, "SetImageIndex of TClMenuItem"));
    // The layout the change leaves due runs before the popup paints again, never inside its paint.
    EXPECT_FALSE(ControlTest::Reported(reports, "layout of TClPopupMenu"));
    // A paint handler that only draws is no change.
    painter->SetOnDrawItem([](TObject*, TCanvas* C, const TRect& R, bool) { C->FillRect(R); });
    EXPECT_EQ(Open(popup), std::vector<std::string>{});
}

TEST_F(ClMenuParts, WhileTheMenuLoopRunsChangesReachTheSystemMenuInTheLayoutStep) {
    auto* popup = new TClPopupMenu(Form);
    TClMenuItem* open = Item(u"Open");
    TClMenuItem* save = Item(u"Save");
    TClMenuItem* hidden = Item(u"Hidden");
    hidden->SetVisible(false);
    ClInitMenuItems(popup, {open, save, hidden});
    Show();
    std::vector<std::string> during;
    const std::vector<std::string> reports = Open(popup, [&](HMENU Menu) {
        open->SetChecked(true);
        save->SetEnabled(false);
        save->SetCaption(u"Save as");
        hidden->SetVisible(true);
        // The popup showing keeps the entries it was opened with.
        during.push_back(std::to_string(Windows::GetMenuItemCount(Menu)));
        for (int i = 0; i < Windows::GetMenuItemCount(Menu); ++i)
            during.push_back(EntryText(Menu, i) + "/" + std::to_string(EntryInfo(Menu, i).fState));
    });
    EXPECT_EQ(reports, std::vector<std::string>{}) << "changes outside a paint are no fault";
    EXPECT_EQ(during, (std::vector<std::string>{"2", "Open/0", "Save/0"}));
    // The loop's end laid the menu out: the entries carry every change.
    HMENU h = popup->GetItems()->GetLinks().Handle;
    ASSERT_EQ(Windows::GetMenuItemCount(h), 3);
    EXPECT_EQ(EntryInfo(h, 0).fState, UINT(MFS_CHECKED));
    EXPECT_EQ(EntryText(h, 1), "Save as");
    EXPECT_EQ(EntryInfo(h, 1).fState, UINT(MFS_DISABLED | MFS_GRAYED));
    EXPECT_EQ(EntryText(h, 2), "Hidden");
    EXPECT_FALSE(popup->GetItems()->GetLinks().RebuildPending);
    // Outside the loop a change reaches its entry at once.
    open->SetChecked(false);
    EXPECT_EQ(EntryInfo(h, 0).fState, 0u);
}

TEST_F(ClMenuParts, SettersOfAMainMenuAndItsItemsDrawNothingAtOnce) {
    auto* menu = new TClMainMenu(Form);
    TClMenuItem* file = Item(u"&File");
    TClMenuItem* edit = Item(u"&Edit");
    TClMenuItem* view = Item(u"&View");
    ClInitMenuItems(menu, {file, edit, view});
    Form->SetBorderStyle(bsSizeable);
    Form->SetMenu(menu);
    Show();
    TFont big;
    big.Assign(menu->GetFont());
    big.SetHeight(-24);
    struct TCase {
        const char* Name;
        std::function<void()> Change;
    } cases[] = {
        {"SetCaption", [&] { file->SetCaption(u"&Files and folders"); }},
        {"SetEnabled", [&] { edit->SetEnabled(false); }},
        {"SetVisible", [&] { view->SetVisible(false); }},
        {"SetDefault", [&] { file->SetDefault(true); }},
        {"SetDrawStyle", [&] { menu->SetDrawStyle(tdsOfficeXP); }},
        {"SetFont",
         [&] {
             menu->SetSystemFont(false);
             menu->SetFont(&big);
         }},
        {"SetSystemFont", [&] { menu->SetSystemFont(true); }},
    };
    for (const TCase& c : cases)
        EXPECT_TRUE(ControlTest::DrawnByTheLoopOnly(Form, c.Change)) << c.Name;
    EXPECT_EQ(Windows::GetMenuItemCount(Windows::GetMenu(Top())), 2);
    EXPECT_EQ(menu->GetMenuImage(), u"&Files and folders;&Edit$#;");
}

// A main menu's bar is laid out before the window paints its frame, never while the bar's items paint: a
// change painted before the loop lays it out (the bar redrawn at once) is laid out outside the paint and
// drawn as changed, with nothing reported.
TEST_F(ClMenuParts, TheBarIsLaidOutBeforeTheFramePaintsNotInIt) {
    auto* menu = new TClMainMenu(Form);
    TClMenuItem* file = Item(u"&File");
    ClInitMenuItems(menu, {file, Item(u"&Edit")});
    Form->SetBorderStyle(bsSizeable);
    Form->SetMenu(menu);
    Show();
    const int narrow = file->GetLayout().Width;
    file->SetCaption(u"&Files and folders");
    const std::vector<std::string> reports = ControlTest::ReportsDuring(
        [&] { Windows::RedrawWindow(Top(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW); });
    EXPECT_EQ(reports, std::vector<std::string>{});
    EXPECT_GT(file->GetLayout().Width, narrow) << "the bar was laid out before it painted";
}

// Whether a report names a library menu or item as what changed or as the change's author: the words
// before " while " hold "<Call> of TClMenuItem" or "(by <Setter> of TClMainMenu)" and the like.
bool NamesAMenuAuthor(const std::string& Report) {
    const std::string head = Report.substr(0, Report.find(" while "));
    for (const char* name : {" of TClMenuItem", " of TClMainMenu", " of TClPopupMenu"})
        if (head.find(name) != std::string::npos) return true;
    return false;
}

// Every call that changes a menu or an item, made inside another control's paint, is reported under
// its own name and class, and so is each window call it makes (the system menu, the bar): no report
// of it lacks its author.
TEST_F(ClMenuParts, EveryMenuCallInsideAPaintIsReportedWithItsAuthor) {
    if constexpr (!Paintcheck::Enabled) GTEST_SKIP() << "a Release build has no paint check";
    auto* menu = new TClMainMenu(Form);
    TClMenuItem* file = Item(u"&File");
    TClMenuItem* open = Item(u"&Open");
    TClMenuItem* save = Item(u"&Save");
    TClMenuItem* edit = Item(u"&Edit");
    ClInitMenuItems(menu, {file, edit});
    file->Add(open);
    file->Add(save);
    auto* popup = new TClPopupMenu(Form);
    TClMenuItem* cut = Item(u"Cu&t");
    ClInitMenuItems(popup, {cut, Item(u"&Copy")});
    Form->SetBorderStyle(bsSizeable);
    Form->SetMenu(menu);
    auto* painting = Add<ControlTest::TChangeInPaint>(10, 10, 40, 40);
    Show();
    file->GetHandle();
    popup->GetHandle();
    TImageList images(nullptr);
    images.SetSize(16, 16);
    TBitmap picture;
    picture.SetSize(16, 16);
    TFont big;
    big.Assign(menu->GetFont());
    big.SetHeight(-20);
    TClMenuItem* spare = nullptr;
    auto* action = new TAction(Form);
    action->SetCaption("&Edit all");
    action->SetChecked(true);
    struct TCase {
        const char* Author;
        std::function<void()> Change;
    };
    const TCase cases[] = {
        {"SetCaption of TClMenuItem", [&] { open->SetCaption(u"&Open..."); }},
        {"SetChecked of TClMenuItem", [&] { open->SetChecked(true); }},
        {"SetEnabled of TClMenuItem", [&] { save->SetEnabled(false); }},
        {"SetDefault of TClMenuItem", [&] { open->SetDefault(true); }},
        {"SetRadioItem of TClMenuItem", [&] { save->SetRadioItem(true); }},
        {"SetVisible of TClMenuItem", [&] { save->SetVisible(false); }},
        {"SetGroupIndex of TClMenuItem", [&] { edit->SetGroupIndex(2); }},
        {"SetImageIndex of TClMenuItem", [&] { open->SetImageIndex(3); }},
        {"SetBreak of TClMenuItem", [&] { save->SetBreak(mbBreak); }},
        {"SetShortCut of TClMenuItem", [&] { open->SetShortCut(Menus::ShortCut('O', {ssCtrl})); }},
        {"SetHint of TClMenuItem", [&] { open->SetHint(u"Opens a file"); }},
        {"SetBitmap of TClMenuItem", [&] { cut->SetBitmap(&picture); }},
        {"SetSubMenuImages of TClMenuItem", [&] { file->SetSubMenuImages(&images); }},
        {"SetOnClick of TClMenuItem", [&] { open->SetOnClick([](TObject*) {}); }},
        {"SetOnChange of TClMenuItem", [&] { cut->SetOnChange(nullptr); }},
        {"SetOnDrawItem of TClMenuItem",
         [&] { cut->SetOnDrawItem([](TObject*, TCanvas*, const TRect&, bool) {}); }},
        {"SetOnMeasureItem of TClMenuItem",
         [&] { cut->SetOnMeasureItem([](TObject*, TCanvas*, int&, int&) {}); }},
        {"SetMenuIndex of TClMenuItem", [&] { save->SetMenuIndex(0); }},
        {"Insert of TClMenuItem", [&] { file->Insert(1, spare = Item(u"&New")); }},
        {"Remove of TClMenuItem", [&] { file->Remove(spare); }},
        {"Add of TClMenuItem", [&] { file->Add(spare); }},
        {"Delete of TClMenuItem", [&] { file->Delete(file->IndexOf(spare)); }},
        {"Clear of TClMenuItem",
         [&] {
             spare->Add(Item(u"&Recent"));
             spare->Clear();
         }},
        {"DestroyHandle of TClMenuItem", [&] { file->DestroyHandle(); }},
        {"GetHandle of TClMenuItem", [&] { file->GetHandle(); }},
        {"RebuildHandle of TClMenuItem", [&] { file->RebuildHandle(); }},
        {"UpdateItems of TClMenuItem", [&] { file->UpdateItems(); }},
        {"MergeWith of TClMenuItem", [&] { edit->MergeWith(popup->GetItems()); }},
        {"SetMenu of TClMenuItem", [&] { spare->SetMenu(popup); }},
        {"SetAction of TClMenuItem", [&] { edit->SetAction(action); }},
        {"SetDrawStyle of TClMainMenu", [&] { menu->SetDrawStyle(tdsOfficeXP); }},
        {"SetIsHTML of TClMainMenu", [&] { menu->SetIsHTML(true); }},
        {"SetRightToLeft of TClMainMenu", [&] { menu->SetRightToLeft(true); }},
        {"SetSystemFont of TClMainMenu", [&] { menu->SetSystemFont(false); }},
        {"SetFont of TClMainMenu", [&] { menu->SetFont(&big); }},
        {"SetOwnerDraw of TClMainMenu", [&] { menu->SetOwnerDraw(false); }},
        {"SetImages of TClMainMenu", [&] { menu->SetImages(&images); }},
        {"SetOnImageNeeded of TClMainMenu",
         [&] { menu->SetOnImageNeeded([](TObject*, const TClFString&, TBitmap*&) {}); }},
        {"UpdateItems of TClMainMenu", [&] { menu->UpdateItems(); }},
        {"EndUpdate of TClMainMenu",
         [&] {
             menu->BeginUpdate();
             edit->SetCaption(u"&Edit it");
             menu->EndUpdate();
         }},
        {"SetDrawStyle of TClPopupMenu", [&] { popup->SetDrawStyle(tdsWindowsXP); }},
        {"UpdateItems of TClPopupMenu", [&] { popup->UpdateItems(); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Author);
        const std::vector<std::string> reports = ControlTest::ReportsOfChangeInPaint(painting, c.Change);
        EXPECT_TRUE(ControlTest::Reported(reports, c.Author));
        for (const std::string& r : reports)
            EXPECT_TRUE(NamesAMenuAuthor(r)) << r;
    }
    edit->MergeWith(nullptr);
    delete spare;
    menu->SetImages(nullptr);
    file->SetSubMenuImages(nullptr);
}

// A tracked popup menu's items are painted as the popup menu's own: a change made then is reported
// while the popup menu's window paints, not the form that owns it.
TEST_F(ClMenuParts, ATrackedPopupsPaintIsNamedAfterThePopupMenu) {
    if constexpr (!Paintcheck::Enabled) GTEST_SKIP() << "a Release build has no paint check";
    auto* popup = new TClPopupMenu(Form);
    TClMenuItem* painter = Item(u"Painter");
    ClInitMenuItems(popup, {painter, Item(u"Next")});
    painter->SetOnDrawItem([&](TObject*, TCanvas* C, const TRect& R, bool) {
        C->FillRect(R);
        painter->SetChecked(!painter->GetChecked());
    });
    Show();
    const std::vector<std::string> reports = Open(popup);
    ASSERT_FALSE(reports.empty());
    for (const std::string& r : reports)
        EXPECT_NE(r.find(" while TClPopupMenu's window paints (WM_DRAWITEM)"), std::string::npos) << r;
}

} // namespace
} // namespace clmenus_parts_test
