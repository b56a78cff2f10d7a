// The published properties of the standard controls, ComCtrls, ExtCtrls, Buttons, the scroll box and
// the menus: every class is registered by name, its defaults are what a new object has, every property
// reads back what was written, and a form with all of them round-trips through the component format.
#include "platform/gui/buttons.h"
#include "platform/gui/comctrls.h"
#include "platform/gui/extctrls.h"
#include "platform/gui/menus.h"
#include "platform/gui/scrollbox.h"
#include "platform/rtl/typinfo.h"
#include "stdctrls_testutil.h"

#include <memory>
#include <set>
#include <string>

namespace stdctrls_published_test {

using namespace CtlTest;

namespace {

// The classes the first test walks through, looked up by name. The list is kept by hand, so a new
// control class is covered once its name is added here. The helpers below pick out the properties
// such a class brings itself, and the later tests set some of these properties by name and send a
// whole form through a stream.
const char* const ClassNames[] = {"TGroupBox",  "TLabel",       "TEdit",        "TMemo",      "TButton",
                                  "TCheckBox",  "TRadioButton", "TListBox",     "TComboBox",  "TUpDown",
                                  "TTrackBar",  "TTabSheet",    "TPageControl", "TStatusBar", "TPanel",
                                  "TBevel",     "TSplitter",    "TImage",       "TPaintBox",  "TSpeedButton",
                                  "TScrollBox", "TMenuItem",    "TMainMenu",    "TPopupMenu"};

// The classes whose tables belong to the control base classes (checked by their own tests).
bool IsBaseClass(const AnsiString& Name) {
    // Static, so the set is built once and serves every later call.
    static const std::set<std::string> base = {"TPersistent", "TComponent",      "TControl",
                                               "TWinControl", "TGraphicControl", "TCustomControl"};
    return base.count(Name) != 0;
}

// The kinds whose values are read and written as one integer through GetOrdProp and SetOrdProp.
bool IsOrdinal(TTypeKind K) {
    return K == tkInteger || K == tkChar || K == tkEnumeration || K == tkSet || K == tkWChar || K == tkInt64;
}

// The properties a class adds to the control base classes.
std::vector<const TPropInfo*> OwnProperties(const TClassInfo* Info) {
    // Takes the full property list of a class and keeps the entries found in the tables between
    // the class and its first base class; that base and everything above it are left out. Entries
    // are matched by address and not by name. The result has the order of Props.
    std::vector<const TPropInfo*> v;
    for (const TPropInfo* p : Info->Props()) {
        bool own = false;
        // The walk goes from the class to its parents and ends at the first name in the base set
        // or at the root.
        for (const TClassInfo* c = Info; c != nullptr && !IsBaseClass(c->ClassName()); c = c->Parent())
            for (const TPropInfo& q : c->OwnProps())
                if (&q == p) own = true;
        if (own) v.push_back(p);
    }
    return v;
}

} // namespace

using PublishedTest = CtlFormTest;

TEST_F(PublishedTest, ClassesAreRegisteredAndDefaultsAreTheNewObjects) {
    for (const char* name : ClassNames) {
        // Adds the class name to any failure message below, which the loop would otherwise leave
        // open.
        SCOPED_TRACE(name);
        const TClassInfo* info = Classes::GetClass(name);
        // A failed ASSERT leaves the whole test, so the classes after this one would not be
        // checked.
        ASSERT_NE(info, nullptr);
        ASSERT_TRUE(info->CanCreate());
        // The form is the owner, but the unique_ptr deletes the object at the end of each pass, so
        // controls of different classes don't pile up on the form.
        std::unique_ptr<TPersistent> obj(info->Create(Form));
        ASSERT_NE(obj, nullptr);
        // (Controls read some properties from their windows, which need a parent.)
        if (auto* c = dynamic_cast<TControl*>(obj.get())) c->SetParent(Form);
        EXPECT_EQ(obj->ClassName(), name);
        // Looking up by object and by name has to lead to the same class record, compared by
        // address.
        EXPECT_EQ(TypInfo::GetClassInfo(obj.get()), info);
        std::vector<const TPropInfo*> props = OwnProperties(info);
        // TPaintBox and TMainMenu may add no properties of their own; for the other classes an
        // empty list means that their table is missing.
        EXPECT_FALSE(props.empty() && std::string(name) != "TPaintBox" && std::string(name) != "TMainMenu");
        for (const TPropInfo* p : props) {
            SCOPED_TRACE(p->Name);
            // The declared default is compared just for ordinal properties that have one and are
            // stored unconditionally. With a stored function it is that function that decides
            // about writing, so the default proves nothing there.
            if (IsOrdinal(p->Kind()) && p->Default != NoDefault && p->StoredProc == nullptr && p->Stored) {
                EXPECT_EQ(TypInfo::GetOrdProp(obj.get(), p), p->Default)
                    << "the default is what a new object has";
            }
            // Writing back what was read keeps the value.
            if (!p->HasSetter()) continue;
            if (IsOrdinal(p->Kind())) {
                // Writing the same value back must change nothing, which catches setters that
                // round, clamp or toggle what they are given. Properties that are neither ordinal
                // nor strings pass through unchecked.
                int64_t v = TypInfo::GetOrdProp(obj.get(), p);
                TypInfo::SetOrdProp(obj.get(), p, v);
                EXPECT_EQ(TypInfo::GetOrdProp(obj.get(), p), v);
            } else if (p->Kind() == tkLString || p->Kind() == tkString) {
                AnsiString v = TypInfo::GetStrProp(obj.get(), p);
                TypInfo::SetStrProp(obj.get(), p, v);
                EXPECT_EQ(TypInfo::GetStrProp(obj.get(), p), v);
            }
        }
    }
}

TEST_F(PublishedTest, PropertiesSetByName) {
    auto* edit = Add<TEdit>(10, 10, 100, 21);
    TypInfo::SetStrProp(edit, "Text", "abc");
    TypInfo::SetOrdProp(edit, "MaxLength", 5);
    TypInfo::SetEnumProp(edit, "CharCase", "ecUpperCase");
    // The text was set before the case, and the upper case comes from the window, so the window
    // has to exist before the text is read.
    edit->HandleNeeded();
    EXPECT_EQ(edit->GetText(), "ABC") << "the window's text is upper case";
    EXPECT_EQ(edit->GetMaxLength(), 5);
    auto* check = Add<TCheckBox>(10, 40, 100, 17);
    TypInfo::SetOrdProp(check, "AllowGrayed", 1);
    TypInfo::SetEnumProp(check, "State", "cbGrayed");
    EXPECT_EQ(check->GetState(), cbGrayed);
    auto* list = Add<TListBox>(10, 60, 100, 60);
    // The property hands out the list box's own item list and no copy, so an item added through it
    // shows up in GetItems.
    auto* items = dynamic_cast<TStrings*>(TypInfo::GetObjectProp(list, "Items"));
    ASSERT_NE(items, nullptr);
    items->Add("one");
    EXPECT_EQ(list->GetItems()->GetCount(), 1);
    auto* track = Add<TTrackBar>(10, 130, 100, 30);
    TypInfo::SetEnumProp(track, "Orientation", "trVertical");
    EXPECT_EQ(track->GetOrientation(), trVertical);
    // The bar was made 100 wide and 30 high, so it is 30 wide once it stands upright.
    EXPECT_EQ(track->GetWidth(), 30) << "turning a track bar swaps its sides";
    // A name the enumeration doesn't know raises an exception; it isn't ignored or taken as 0.
    EXPECT_THROW(TypInfo::SetEnumProp(track, "Orientation", "sideways"), EPropertyConvertError);
    auto* item = new TMenuItem(Form);
    TypInfo::SetStrProp(item, "Caption", "&Open");
    // The shortcut is passed as a number, so the text is converted before and turned back for the
    // check.
    TypInfo::SetOrdProp(item, "ShortCut", Menus::TextToShortCut("Ctrl+O"));
    EXPECT_EQ(Menus::ShortCutToText(item->GetShortCut()), "Ctrl+O");
    EXPECT_EQ(TypInfo::GetPropInfo(item, "OnClick"), nullptr) << "events are set in code";
}

TEST_F(PublishedTest, FormWithTheControlsRoundTripsThroughTheComponentFormat) {
    // Declared outside the block, so it outlives the form written into it. That form is gone
    // before the second one is read, which therefore gets its contents from the stream alone.
    TMemoryStream stream;
    {
        TForm form(nullptr);
        form.SetName("CtlForm");
        form.SetBounds(0, 0, 400, 300);
        // Names, parents and places a component, then returns it with its own type so that calls
        // can be chained. Every component is owned by the form, whatever its parent, and the name
        // is what it is found by after reading.
        auto add = [&](auto* C, const char* Name, TWinControl* Parent, int L, int T, int W, int H) {
            C->SetName(Name);
            C->SetParent(Parent);
            C->SetBounds(L, T, W, H);
            return C;
        };
        add(new TLabel(&form), "Label1", &form, 5, 5, 60, 13)->SetCaption("&Name");
        auto* edit = add(new TEdit(&form), "Edit1", &form, 70, 5, 100, 21);
        edit->SetText("hello");
        edit->SetMaxLength(20);
        edit->SetPasswordChar('*');
        auto* ud = add(new TUpDown(&form), "UpDown1", &form, 0, 0, 16, 21);
        ud->SetMax(50);
        // Associating puts the up-down at the edit's right side and narrows the edit by its width
        // of 16, from 100 to 84. SetPosition then replaces "hello" with "7".
        ud->SetAssociate(edit);
        ud->SetPosition(7);
        auto* button = add(new TButton(&form), "OkButton", &form, 5, 30, 75, 25);
        button->SetCaption("OK");
        button->SetDefault(true);
        button->SetModalResult(mrOk);
        auto* check = add(new TCheckBox(&form), "Check1", &form, 5, 60, 100, 17);
        check->SetAllowGrayed(true);
        check->SetState(cbGrayed);
        auto* group = add(new TGroupBox(&form), "Group1", &form, 200, 5, 150, 80);
        // The parent is the group but the owner is the form, so the button is still found through
        // the form later.
        auto* radio = add(new TRadioButton(&form), "Radio1", group, 5, 20, 100, 17);
        radio->SetChecked(true);
        add(new TRadioButton(&form), "Radio2", group, 5, 40, 100, 17);
        auto* combo = add(new TComboBox(&form), "Combo1", &form, 5, 90, 120, 21);
        combo->SetStyle(csDropDownList);
        combo->GetItems()->Add("NAVTEX");
        combo->GetItems()->Add("RTTY");
        combo->SetItemIndex(1);
        auto* list = add(new TListBox(&form), "List1", &form, 130, 90, 100, 60);
        // Sorting is on before the items arrive in reverse order, so the stream should hold them
        // as a, b.
        list->SetSorted(true);
        list->GetItems()->Add("b");
        list->GetItems()->Add("a");
        auto* memo = add(new TMemo(&form), "Memo1", &form, 240, 90, 150, 60);
        memo->GetLines()->SetTextStr("line 1\r\nline 2");
        memo->SetScrollBars(ssBoth);
        memo->SetWordWrap(false);
        auto* pages = add(new TPageControl(&form), "Pages1", &form, 5, 160, 200, 100);
        for (const char* n : {"Sheet1", "Sheet2"}) {
            // Sheets join through SetPageControl and not through the helper, and they take no
            // bounds of their own.
            auto* s = new TTabSheet(&form);
            s->SetName(n);
            s->SetPageControl(pages);
            s->SetCaption(AnsiString("Tab ") + n);
        }
        // The index refers to the second sheet, so both have to exist by now.
        pages->SetActivePageIndex(1);
        add(new TTrackBar(&form), "Track1", pages->GetPages(1), 5, 5, 150, 40)->SetPosition(4);
        auto* panel = add(new TPanel(&form), "Panel1", &form, 210, 160, 100, 40);
        panel->SetBevelInner(bvLowered);
        panel->SetCaption("Panel");
        auto* sb = add(new TSpeedButton(&form), "Speed1", panel, 5, 5, 23, 22);
        // The group index is set before Down, since a speed button stays down as a member of a
        // group.
        sb->SetGroupIndex(2);
        sb->SetDown(true);
        sb->SetFlat(true);
        auto* status = new TStatusBar(&form);
        status->SetName("Status1");
        status->SetParent(&form);
        status->GetPanels()->Add()->SetText("Ready");
        status->GetPanels()->Add()->SetWidth(120);
        auto* box = add(new TScrollBox(&form), "Box1", &form, 320, 160, 70, 60);
        box->GetVertScrollBar()->SetIncrement(16);
        auto* menu = new TMainMenu(&form);
        menu->SetName("Menu1");
        auto* file = new TMenuItem(&form);
        file->SetName("File1");
        file->SetCaption("&File");
        // Menu items nest by Add: File1 goes under the menu's root, and Open1 and Wide1 go under
        // File1. The form owns them all.
        menu->GetItems()->Add(file);
        auto* open = new TMenuItem(&form);
        open->SetName("Open1");
        open->SetCaption("&Open");
        open->SetShortCut(Menus::ShortCut('O', {ssCtrl}));
        file->Add(open);
        auto* wide = new TMenuItem(&form);
        wide->SetName("Wide1");
        wide->SetCaption("Wide");
        wide->SetRadioItem(true);
        wide->SetGroupIndex(3);
        wide->SetChecked(true);
        file->Add(wide);
        form.SetMenu(menu);
        // Writes the form with everything it owns, so it comes after the last property is set.
        stream.WriteComponent(&form);
    }
    // Writing left the position at the end; reading has to start from the front.
    stream.SetPosition(0);
    TForm form(nullptr);
    // Fills an existing, still empty form. The components are created by class name, which is why
    // the classes have to be registered.
    stream.ReadComponent(&form);
    auto find = [&](const char* Name) { return form.FindComponent(Name); };
    auto* edit = dynamic_cast<TEdit*>(find("Edit1"));
    // The cast gives null when the component is missing or has another class, so the test stops
    // here before using it.
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->GetText(), "7") << "the up-down wrote its position into the edit";
    EXPECT_EQ(edit->GetMaxLength(), 20);
    EXPECT_EQ(edit->GetPasswordChar(), '*');
    auto* ud = dynamic_cast<TUpDown*>(find("UpDown1"));
    ASSERT_NE(ud, nullptr);
    EXPECT_EQ(ud->GetAssociate(), edit);
    EXPECT_EQ(ud->GetPosition(), 7);
    EXPECT_EQ(ud->GetMax(), 50);
    // Reading restores the stored width of 84 and the link to the up-down. Narrowing once more on
    // association would give 68.
    EXPECT_EQ(edit->GetWidth(), 84) << "the edit is not narrowed a second time";
    // The edit's left of 70 and its width of 84 put the up-down at 154.
    EXPECT_EQ(ud->GetLeft(), 154);
    auto* button = dynamic_cast<TButton*>(find("OkButton"));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->GetDefault());
    EXPECT_EQ(button->GetModalResult(), mrOk);
    EXPECT_EQ(dynamic_cast<TCheckBox*>(find("Check1"))->GetState(), cbGrayed);
    auto* radio = dynamic_cast<TRadioButton*>(find("Radio1"));
    ASSERT_NE(radio, nullptr);
    EXPECT_TRUE(radio->GetChecked());
    // Compared by address: the radio button has to sit in the group that was read, not on the
    // form.
    EXPECT_EQ(radio->GetParent(), find("Group1"));
    EXPECT_FALSE(dynamic_cast<TRadioButton*>(find("Radio2"))->GetChecked());
    auto* combo = dynamic_cast<TComboBox*>(find("Combo1"));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->GetStyle(), csDropDownList);
    EXPECT_EQ(combo->GetItems()->GetCount(), 2);
    EXPECT_EQ(combo->GetItemIndex(), 1);
    // The text isn't set anywhere; it follows from the items, the style and the index together.
    EXPECT_EQ(combo->GetText(), "RTTY");
    auto* list = dynamic_cast<TListBox*>(find("List1"));
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->GetSorted());
    // The order shows the sorting, and the text has a break after each item, the last included.
    EXPECT_EQ(list->GetItems()->GetTextStr(), "a\r\nb\r\n");
    auto* memo = dynamic_cast<TMemo*>(find("Memo1"));
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->GetLines()->GetCount(), 2);
    EXPECT_EQ(memo->GetLines()->Get(1), "line 2");
    EXPECT_EQ(memo->GetScrollBars(), ssBoth);
    EXPECT_FALSE(memo->GetWordWrap());
    auto* pages = dynamic_cast<TPageControl*>(find("Pages1"));
    ASSERT_NE(pages, nullptr);
    ASSERT_EQ(pages->GetPageCount(), 2);
    EXPECT_EQ(pages->GetPages(0)->Name(), "Sheet1");
    EXPECT_EQ(pages->GetPages(1)->GetCaption(), "Tab Sheet2");
    EXPECT_EQ(pages->GetActivePageIndex(), 1);
    auto* track = dynamic_cast<TTrackBar*>(find("Track1"));
    ASSERT_NE(track, nullptr);
    // The track bar has to come back on the second sheet, so the nesting of sheet and control
    // survives.
    EXPECT_EQ(track->GetParent(), pages->GetPages(1));
    EXPECT_EQ(track->GetPosition(), 4);
    auto* panel = dynamic_cast<TPanel*>(find("Panel1"));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetBevelInner(), bvLowered);
    EXPECT_EQ(panel->GetCaption(), "Panel");
    auto* sb = dynamic_cast<TSpeedButton*>(find("Speed1"));
    ASSERT_NE(sb, nullptr);
    EXPECT_TRUE(sb->GetDown());
    EXPECT_TRUE(sb->GetFlat());
    EXPECT_EQ(sb->GetParent(), panel);
    auto* status = dynamic_cast<TStatusBar*>(find("Status1"));
    ASSERT_NE(status, nullptr);
    // The count is checked with ASSERT because the items are fetched by index right after.
    ASSERT_EQ(status->GetPanels()->GetCount(), 2);
    EXPECT_EQ(status->GetPanels()->GetItem(0)->GetText(), "Ready");
    EXPECT_EQ(status->GetPanels()->GetItem(1)->GetWidth(), 120);
    EXPECT_EQ(dynamic_cast<TScrollBox*>(find("Box1"))->GetVertScrollBar()->GetIncrement(), 16);
    auto* menu = dynamic_cast<TMainMenu*>(find("Menu1"));
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->GetItems()->GetCount(), 1);
    TMenuItem* file = menu->GetItems()->GetItem(0);
    // The order and nesting of the menu are checked through the items themselves, from the menu
    // down to File1's two entries.
    EXPECT_EQ(file->Name(), "File1");
    ASSERT_EQ(file->GetCount(), 2);
    EXPECT_EQ(file->GetItem(0)->GetShortCut(), Menus::ShortCut('O', {ssCtrl}));
    EXPECT_TRUE(file->GetItem(1)->GetRadioItem());
    EXPECT_TRUE(file->GetItem(1)->GetChecked());
    EXPECT_EQ(file->GetItem(1)->GetGroupIndex(), 3);
    // Lets messages that the reading left in the queue run while the form still exists.
    GuiTest::PumpUntilIdle();
}

} // namespace stdctrls_published_test
