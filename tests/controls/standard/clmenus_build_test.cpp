// Building the library's menus in code: new items, sub-menus and menus, items adopted by the menu's
// owner, insertion order, copied item trees, and items loaded from stored component files, including
// the kept damaged files and files of other classes, which leave the menu as it was.
#include "controls/foundation/clhook.h"
#include "platform/gui/winmenu.h"
#include "platform/rtl/codepages.h"
#include "tests/controls/standard/clmenus_fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace clmenus_build_test {

using namespace Clmenus;
using namespace ClMenuTest;

namespace {

std::vector<WideString> Captions(TClMenuItem* Item) {
    std::vector<WideString> v;
    for (int i = 0; i < Item->GetCount(); ++i)
        v.push_back(Item->GetItem(i)->GetCaption());
    return v;
}

// A component that counts what it is told of other components.
class TListener : public TComponent {
public:
    using TComponent::TComponent;
    int Told = 0;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override {
        TComponent::Notification(AComponent, Operation);
        ++Told;
    }
};

// A component that counts what it is told of other components going (its owner's going aside), and
// whether one of them was Watched. Its counts outlive it.
class TWatcher : public TComponent {
public:
    struct TCounts {
        int Told = 0;
        int Heard = 0;
    };
    TWatcher(TComponent* AOwner, TComponent* AWatched, TCounts& ACounts)
        : TComponent(AOwner), Watched(AWatched), Counts(ACounts) {
        Watched->FreeNotification(this);
    }

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override {
        TComponent::Notification(AComponent, Operation);
        if (Operation != opRemove || AComponent == Owner()) return;
        ++Counts.Told;
        if (AComponent == Watched) ++Counts.Heard;
    }

private:
    TComponent* Watched;
    TCounts& Counts;
};

// An item that counts what it is told of other components going (its owner's going aside).
class TCountingItem : public TClMenuItem {
public:
    TCountingItem(TComponent* AOwner, int& ATold) : TClMenuItem(AOwner), Told(ATold) {}

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override {
        TClMenuItem::Notification(AComponent, Operation);
        if (Operation == opRemove && AComponent != Owner()) ++Told;
    }

private:
    int& Told;
};

class ClMenuBuild : public ControlTest::FormTest {
protected:
    // A file holding the component C as the component format stores it.
    AnsiString Stored(TComponent* C) { return Files.Component(C); }
    AnsiString StoredBytes(const std::string& Bytes) { return Files.Bytes(Bytes); }
    // A new main menu on the form's bar (Main) or a popup menu of the form, and its root.
    TMenu* NewMenu(bool Main, TClMenuItem*& Root) {
        if (Main) {
            auto* m = new TClMainMenu(Form);
            Form->SetMenu(m);
            Root = m->GetItems();
            return m;
        }
        auto* p = new TClPopupMenu(Form);
        Root = p->GetItems();
        return p;
    }
    TStoredFiles Files{"clmenus_build_test"};
};

TEST_F(ClMenuBuild, NewItemsSubMenusAndMenus) {
    int clicks = 0;
    TClMenuItem* open = ClNewItem(
        u"&Open", Menus::ShortCut('O', {ssCtrl}), true, false, [&](TObject*) { ++clicks; }, 7, u"Open1");
    EXPECT_EQ(open->GetCaption(), u"&Open");
    EXPECT_EQ(open->GetShortCut(), Menus::ShortCut('O', {ssCtrl}));
    EXPECT_TRUE(open->GetChecked());
    EXPECT_FALSE(open->GetEnabled());
    EXPECT_EQ(open->GetHelpContext(), 7);
    EXPECT_EQ(open->Name(), "Open1");
    EXPECT_EQ(open->Owner(), nullptr);
    TClMenuItem* file = ClNewSubMenu(u"&File", 3, u"File1", {open, ClNewLine()}, false);
    EXPECT_EQ(Captions(file), (std::vector<WideString>{u"&Open", u"-"}));
    EXPECT_FALSE(file->GetEnabled());
    TClMainMenu* menu = ClNewMenu(Form, u"Main1", {file});
    EXPECT_EQ(menu->Owner(), Form);
    EXPECT_EQ(menu->Name(), "Main1");
    EXPECT_EQ(menu->GetItems()->GetItem(0), file);
    // The menu's owner adopts the whole tree.
    EXPECT_EQ(file->Owner(), Form);
    EXPECT_EQ(open->Owner(), Form);
    EXPECT_EQ(file->GetItem(1)->Owner(), Form);
    // A plain framework menu takes nothing.
    TClMenu plain(nullptr);
    TClMenuItem* stray = ClNewItem(u"Stray", 0, false, true, nullptr, 0, u"");
    ClInitMenuItems(&plain, {stray});
    EXPECT_EQ(stray->GetParent(), nullptr);
    delete stray;
}

TEST_F(ClMenuBuild, InsertingAtAnIndexPutsLaterItemsFirst) {
    auto* popup = new TClPopupMenu(Form);
    ClInitMenuItems(popup, {ClNewItem(u"Old", 0, false, true, nullptr, 0, u"")});
    TMenu* m = popup;
    InsertMenuItems(
        m, 0,
        {ClNewItem(u"A", 0, false, true, nullptr, 0, u""), ClNewItem(u"B", 0, false, true, nullptr, 0, u"")});
    EXPECT_EQ(Captions(popup->GetItems()), (std::vector<WideString>{u"B", u"A", u"Old"}));
    InsertMenuItems(
        m, -1,
        {ClNewItem(u"C", 0, false, true, nullptr, 0, u""), ClNewItem(u"D", 0, false, true, nullptr, 0, u"")});
    EXPECT_EQ(Captions(popup->GetItems()), (std::vector<WideString>{u"B", u"A", u"Old", u"C", u"D"}));
    TClMenuItem* old = popup->GetItems()->GetItem(2);
    InsertItems(
        m, old, 0,
        {ClNewItem(u"x", 0, false, true, nullptr, 0, u""), ClNewItem(u"y", 0, false, true, nullptr, 0, u"")});
    EXPECT_EQ(Captions(old), (std::vector<WideString>{u"y", u"x"}));
    EXPECT_EQ(old->GetItem(0)->Owner(), Form) << "InsertItems gives the menu's window the items";
}

TEST_F(ClMenuBuild, CopiedTreesKeepEveryValue) {
    auto* images = new TImageList(Form);
    TClMenuItem source(nullptr);
    TClMenuItem* a = ClNewItem(u"A", Menus::ShortCut('A', {ssCtrl}), true, true, nullptr, 5, u"A1");
    a->SetGroupIndex(2);
    a->SetRadioItem(true);
    a->SetHint(u"hint");
    a->SetImageIndex(3);
    a->SetBreak(mbBreak);
    a->SetDefault(true);
    a->SetSubMenuImages(images);
    TClMenuItem* b = ClNewItem(u"B", 0, false, false, nullptr, 0, u"");
    b->SetVisible(false);
    b->Add(ClNewItem(u"Deep", 0, false, true, nullptr, 0, u""));
    source.Add(a);
    source.Add(b);
    TClMenuItem dest(nullptr);
    CopyMenuItems(&dest, &source);
    ASSERT_EQ(dest.GetCount(), 2);
    TClMenuItem* ca = dest.GetItem(0);
    EXPECT_EQ(ca->GetOptions(), a->GetOptions());
    EXPECT_EQ(ca->GetHelpContext(), 5);
    EXPECT_EQ(ca->Name(), "A1");
    EXPECT_EQ(ca->GetSubMenuImages(), images);
    EXPECT_EQ(dest.GetItem(1)->GetOptions(), b->GetOptions());
    EXPECT_EQ(Captions(dest.GetItem(1)), std::vector<WideString>{u"Deep"});
    EXPECT_NE(ca, a);
}

TEST_F(ClMenuBuild, LoadedFilesAddOneTopItemEachInFileOrder) {
    auto* menu = new TClMainMenu(Form);
    ClInitMenuItems(menu, {ClNewItem(u"&Old", 0, false, true, nullptr, 0, u"")});
    Form->SetBorderStyle(bsSizeable);
    Form->SetMenu(menu);
    Show();
    TClMenuItem file(nullptr);
    file.SetCaption(u"&File");
    TClMenuItem* open =
        ClNewItem(u"&Open", Menus::ShortCut('O', {ssCtrl}), true, false, nullptr, 0, u"Open1");
    open->SetHint(u"\x0416 hint");
    file.Add(open);
    file.Add(ClNewLine());
    TClMenuItem edit(nullptr);
    edit.SetCaption(u"\x0420едакция");
    const AnsiString first = Stored(&file), second = Stored(&edit);
    int changed = 0;
    TClHook counter(nullptr);
    counter.SetControl(Form);
    counter.SetOnBeforeProcess([&](TObject*, TMessage& Msg, bool&) { changed += Msg.Msg == CM_MENUCHANGED; });
    counter.SetActive(true);
    LoadItemsFromFiles(menu, {first, second});
    EXPECT_EQ(changed, 1) << "the bar is redrawn once, at the end";
    TClMenuItem* root = menu->GetItems();
    EXPECT_EQ(Captions(root), (std::vector<WideString>{u"&Old", u"&File", u"\x0420едакция"}));
    TClMenuItem* loaded = root->GetItem(1);
    EXPECT_EQ(Captions(loaded), (std::vector<WideString>{u"&Open", u"-"}));
    EXPECT_EQ(loaded->GetItem(0)->GetOptions(), open->GetOptions());
    EXPECT_EQ(loaded->GetItem(0)->Name(), "") << "copies get no names";
    EXPECT_EQ(loaded->Owner(), menu);
    EXPECT_EQ(Windows::GetMenuItemCount(Windows::GetMenu(Top())), 3);
    EXPECT_EQ(EntryText(loaded->GetHandle(), 0), "&Open\tCtrl+O");
}

// Loading stored items costs in proportion to the items: a component the menu owns is told of none of
// the items made for it (each component of the menu told of each item made grew the work with the
// square of the items: 16,000 took seconds), but still of an item of the menu that goes.
TEST_F(ClMenuBuild, LoadingStoredItemsTellsTheMenusOtherComponentsNothing) {
    auto* popup = new TClPopupMenu(Form);
    auto* listener = new TListener(popup);
    TClMenuItem top(nullptr);
    top.SetCaption(u"&Messages");
    for (int i = 0; i < 300; ++i) {
        TClMenuItem* item = ClNewItem(u"Message", 0, false, true, nullptr, 0, u"");
        if (i % 10 == 9)
            for (int k = 0; k < 3; ++k)
                item->Add(ClNewItem(u"Part", 0, false, true, nullptr, 0, u""));
        top.Add(item);
    }
    LoadItemsFromFiles(popup, {Stored(&top)});
    TClMenuItem* loaded = popup->GetItems()->GetItem(0);
    ASSERT_EQ(loaded->GetCount(), 300);
    EXPECT_EQ(loaded->GetItem(9)->GetCount(), 3);
    EXPECT_EQ(listener->Told, 0);
    delete loaded->GetItem(0);
    EXPECT_EQ(listener->Told, 1);
}

// Freeing a menu of loaded items costs in proportion to them: a component of the menu is told of none of
// the items that go with it (each component told of each item going grew the work with the square of
// the items: 16,000 took seconds), but a component that watches one of them (FreeNotification), of the
// menu or of another owner, still hears of that one, once. So for a main menu on its form's bar and for
// a popup menu that has shown.
TEST_F(ClMenuBuild, FreeingAMenuOfLoadedItemsTellsOnlyWhoWatchesThem) {
    TClMenuItem top(nullptr);
    top.SetCaption(u"&Messages");
    for (int i = 0; i < 400; ++i) {
        TClMenuItem* item = ClNewItem(u"Message", 0, false, true, nullptr, 0, u"");
        if (i % 10 == 9)
            for (int k = 0; k < 3; ++k)
                item->Add(ClNewItem(u"Part", 0, false, true, nullptr, 0, u""));
        top.Add(item);
    }
    const AnsiString file = Stored(&top);
    for (const bool main : {true, false}) {
        SCOPED_TRACE(main ? "a main menu" : "a popup menu");
        TClMenuItem* root = nullptr;
        TMenu* menu = NewMenu(main, root);
        LoadItemsFromFiles(menu, {file});
        Pump();
        ASSERT_EQ(root->GetCount(), 1);
        TClMenuItem* loaded = root->GetItem(0);
        ASSERT_EQ(loaded->GetCount(), 400);
        TClMenuItem* watched = loaded->GetItem(199)->GetItem(1);
        TWatcher::TCounts inMenu, outside;
        new TWatcher(menu, watched, inMenu);
        TWatcher other(nullptr, watched, outside);
        delete menu;
        EXPECT_EQ(inMenu.Heard, 1);
        EXPECT_EQ(inMenu.Told, 1);
        EXPECT_EQ(outside.Heard, 1);
        EXPECT_EQ(outside.Told, 1);
        EXPECT_EQ(Form->GetMenu(), nullptr);
    }
}

// Clearing a shown menu of many items costs in proportion to them, as freeing the menu does: the items
// that go are told nothing of one another (each told of each one going grew the work with the square of
// the items: 16,000 loaded items took 2 s to clear), the menu's system menu is rebuilt and the form told
// of the change a few times, not once for each item. A component that stays in the menu still hears of
// each item of the menu once, and one that watches an item hears of it, as do the items still there.
// Loaded items beside items the program made, owned by the menu as loaded ones are, and items given to
// the form: in a main menu on its form's bar and in a popup menu that has shown, at two sizes.
TEST_F(ClMenuBuild, ClearingAShownMenuCostsInProportionToItsItems) {
    Form->SetBorderStyle(bsSizeable);
    Show();
    int changes = 0;
    TClHook counter(nullptr);
    counter.SetControl(Form);
    counter.SetOnBeforeProcess([&](TObject*, TMessage& Msg, bool&) { changes += Msg.Msg == CM_MENUCHANGED; });
    counter.SetActive(true);
    // A tree of Count items below Top, every tenth with three parts of its own; the number it holds.
    auto fill = [](TClMenuItem* Top, int Count, const std::function<TClMenuItem*()>& New) {
        int made = 0;
        for (int i = 0; i < Count; ++i) {
            TClMenuItem* item = New();
            ++made;
            if (i % 10 == 9)
                for (int k = 0; k < 3; ++k, ++made)
                    item->Add(New());
            Top->Add(item);
        }
        return made;
    };
    std::vector<int> changesBySize;
    for (const int n : {200, 400}) {
        TClMenuItem stored(nullptr);
        stored.SetCaption(u"&Messages");
        const int loadedCount =
            1 + fill(&stored, n, [] { return ClNewItem(u"Message", 0, false, true, nullptr, 0, u""); });
        const AnsiString file = Stored(&stored);
        for (const bool main : {true, false}) {
            SCOPED_TRACE(std::to_string(n) + (main ? " items, a main menu" : " items, a popup menu"));
            TClMenuItem* root = nullptr;
            TMenu* menu = NewMenu(main, root);
            std::vector<TClMenuItem*> direct;
            for (int i = 0; i < n; ++i)
                direct.push_back(ClNewItem(u"Direct", 0, false, true, nullptr, 0, u""));
            ClInitMenuItems(menu, direct);
            LoadItemsFromFiles(menu, {file});
            int told = 0;
            auto* made = new TCountingItem(menu, told);
            made->SetCaption(u"Made");
            const int madeCount = 1 + fill(made, n, [&] { return new TCountingItem(menu, told); });
            root->Insert(0, made);
            if (!main) {
                Winmenu::SetPopupShownHook([](HWND, HMENU) { Winmenu::Cancel(); });
                static_cast<TClPopupMenu*>(menu)->Popup(10, 10);
                Winmenu::SetPopupShownHook(nullptr);
            }
            Pump();
            ASSERT_EQ(root->GetCount(), n + 2);
            ASSERT_GT(Windows::GetMenuItemCount(root->GetHandle()), n);
            TClMenuItem* watched = root->GetItem(n + 1)->GetItem(n / 2 - 1)->GetItem(1);
            TWatcher::TCounts inMenu, outside;
            new TWatcher(menu, watched, inMenu);
            TWatcher other(nullptr, watched, outside);
            told = 0;
            changes = 0;
            root->Clear();
            Pump();
            EXPECT_EQ(root->GetCount(), 0);
            EXPECT_EQ(Windows::GetMenuItemCount(root->GetHandle()), 0);
            // The items the menu made hear of the watched one only, each once.
            EXPECT_EQ(told, madeCount);
            EXPECT_EQ(inMenu.Heard, 1);
            // Each item once: the form passes on those it owns to its components, so to the menu's.
            EXPECT_EQ(inMenu.Told, n + loadedCount + madeCount);
            EXPECT_EQ(outside.Heard, 1);
            EXPECT_EQ(outside.Told, 1);
            const int cleared = changes;
            if (main) {
                EXPECT_EQ(Windows::GetMenu(Top()), root->GetHandle());
            }
            // The menu takes items again; the form is told of the clearing as of its one item deleted.
            root->Add(ClNewItem(u"After", 0, false, true, nullptr, 0, u""));
            EXPECT_EQ(EntryText(root->GetHandle(), 0), "After");
            Pump();
            changes = 0;
            delete root->GetItem(0);
            Pump();
            EXPECT_LE(cleared, changes);
            changesBySize.push_back(cleared);
            if (main) Form->SetMenu(nullptr);
            delete menu;
        }
    }
    // As many changes told for twice the items.
    ASSERT_EQ(changesBySize.size(), 4u);
    EXPECT_EQ(changesBySize[0], changesBySize[2]);
    EXPECT_EQ(changesBySize[1], changesBySize[3]);
}

TEST_F(ClMenuBuild, FilesOfOtherClassesAndDamagedFilesLeaveTheMenuAsItWas) {
    auto* popup = new TClPopupMenu(Form);
    ClInitMenuItems(popup, {ClNewItem(u"Kept", 0, false, true, nullptr, 0, u"")});
    TClMenuItem good(nullptr);
    good.SetCaption(u"Good");
    const AnsiString goodFile = Stored(&good);
    // A stored popup menu is a component, but no menu item tree.
    TClPopupMenu other(nullptr);
    other.SetName("Other1");
    std::vector<AnsiString> bad = {Stored(&other)};
    const auto dir = std::filesystem::path(KELVOR_SOURCE_DIR) / "tests/data/malformed/clmenus";
    for (const auto& e : std::filesystem::directory_iterator(dir))
        bad.push_back(e.path().string());
    EXPECT_GE(bad.size(), 6u);
    const int componentsBefore = Form->ComponentCount();
    for (const AnsiString& f : bad) {
        SCOPED_TRACE(f);
        // Also when a good file comes first: nothing of either is added.
        EXPECT_THROW(LoadItemsFromFiles(popup, {goodFile, f}), EReadError);
        EXPECT_EQ(Captions(popup->GetItems()), std::vector<WideString>{u"Kept"});
        EXPECT_EQ(Form->ComponentCount(), componentsBefore) << "no component of the file was made";
    }
    EXPECT_THROW(LoadItemsFromFiles(popup, {goodFile + ".missing"}), EFOpenError);
    LoadItemsFromFiles(popup, {goodFile});
    EXPECT_EQ(Captions(popup->GetItems()), (std::vector<WideString>{u"Kept", u"Good"}));
    // A menu of no library class is left alone.
    TClMenu plain(nullptr);
    LoadItemsFromFiles(&plain, {goodFile});
}

} // namespace
} // namespace clmenus_build_test
