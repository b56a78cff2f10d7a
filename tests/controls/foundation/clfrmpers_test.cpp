// Form persistence: the state a hidden form saves, what a shown form restores (and leaves alone when
// maximised), chosen component properties along the stored-property tree and its stream form, size
// limits, stay-on-top and rolling the form up.
#include "controls/foundation/clfrmpers.h"
#include "controls/foundation/clini.h"

#include "platform/gui/stdctrls.h"
#include "platform/gui/testsupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace clfrmpers_test {

namespace {

// Each test drives one persistence component on a form named MainForm, with an in-memory settings
// store behind it. The storage path and the form's name together give the key \Settings\MainForm,
// under which the tests seed values before a restore or read them back after a save. Saving and
// restoring are started either by showing and hiding the form or by calling the component
// directly. The store has to outlive the form, because the component keeps a pointer to it.
class ClFrmPers : public ::testing::Test {
protected:
    void SetUp() override {
        Form = std::make_unique<TForm>(nullptr);
        Form->SetName("MainForm");
        Persist = new TClFormPersist(Form.get());
        Persist->SetStorage(&Ini);
        Persist->SetStoragePath("Settings");
    }
    // Destroys the form while the store still exists, then drains the queue so that no message is
    // left over for the next test. Persist belongs to the form and dangles from here on.
    void TearDown() override {
        Form.reset();
        GuiTest::PumpUntilIdle();
    }
    // Reads one number from the form's key. A missing value is recorded as a failure under its
    // name, but the test goes on with what was read.
    int32_t Int(const AnsiString& Name) {
        int32_t v = -1;
        EXPECT_TRUE(Ini.ReadInteger("\\Settings\\MainForm", Name, -1, v)) << Name;
        return v;
    }
    // Gives the value names of a key in the order the store lists them, so a comparison checks the
    // order and the absence of extras too. A key without values gives an empty vector.
    std::vector<std::string> Values(const AnsiString& Key) {
        TStringList list;
        Ini.EnumValues(Key, &list);
        std::vector<std::string> out;
        for (int i = 0; i < list.GetCount(); ++i)
            out.push_back(list.Get(i));
        return out;
    }

    // Declared before Form, so it is also destroyed after it.
    TClIniFile Ini{nullptr};
    std::unique_ptr<TForm> Form;
    TClFormPersist* Persist = nullptr;
};

TEST_F(ClFrmPers, HiddenFormSavesItsPlace) {
    Form->SetBounds(10, 20, 300, 200);
    Form->Show();
    GuiTest::PumpUntilIdle();
    // Hiding is what triggers the save; the test never calls SavePosition itself.
    Form->Hide();
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(Values("\\Settings\\MainForm"),
              (std::vector<std::string>{"State", "Topmost", "Width", "Height", "Left", "Top"}));
    EXPECT_EQ(Int("State"), 0);
    // Both the variable and the default are true, so only a false really read from the store
    // passes the check below.
    bool top = true;
    EXPECT_TRUE(Ini.ReadBool("\\Settings\\MainForm", "Topmost", true, top));
    EXPECT_FALSE(top);
    EXPECT_EQ(Int("Width"), 300);
    EXPECT_EQ(Int("Height"), 200);
    EXPECT_EQ(Int("Left"), 10);
    EXPECT_EQ(Int("Top"), 20);
    EXPECT_EQ(Ini.GetCurrentKey(), "\\");
}

TEST_F(ClFrmPers, ShownFormRestoresItsPlaceUnlessMaximised) {
    Ini.WriteInteger("\\Settings\\MainForm", "Width", 320);
    Ini.WriteInteger("\\Settings\\MainForm", "Height", 240);
    Ini.WriteInteger("\\Settings\\MainForm", "Left", 30);
    Ini.WriteInteger("\\Settings\\MainForm", "Top", 40);
    Ini.WriteBool("\\Settings\\MainForm", "Topmost", true);
    int restored = 0;
    Persist->SetOnRestore([&](TObject* Sender) {
        EXPECT_EQ(Sender, Persist);
        ++restored;
    });

    Form->SetBounds(5, 5, 100, 100);
    // Maximised, the form must keep its bounds of (5, 5, 100, 100), yet the stored Topmost is
    // still applied.
    Form->SetWindowState(wsMaximized);
    Persist->RestorePosition();
    EXPECT_EQ(Form->GetBoundsRect(), Types::Bounds(5, 5, 100, 100));
    EXPECT_TRUE(Persist->GetTopMost());

    // Cleared so that the check after Show proves the stored value was applied again, not left
    // over from the first restore.
    Persist->SetTopMost(false);
    Form->SetWindowState(wsNormal);
    Form->Show();
    GuiTest::PumpUntilIdle();
    // One event in all, counted over both the direct RestorePosition above and the restore brought
    // by Show.
    EXPECT_EQ(restored, 1);
    EXPECT_EQ(Form->GetBoundsRect(), Types::Bounds(30, 40, 320, 240));
    EXPECT_TRUE(Persist->GetTopMost());
    EXPECT_NE(Windows::GetWindowLong(Form->GetHandle(), GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
    Persist->SetTopMost(false);
    EXPECT_EQ(Windows::GetWindowLong(Form->GetHandle(), GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
}

TEST_F(ClFrmPers, TopMostFormStaysOnTopWhenTheApplicationLosesTheActivation) {
    Form->Show();
    GuiTest::PumpUntilIdle();
    Persist->SetTopMost(true);
    HWND wnd = Form->GetHandle();
    for (UINT msg : {UINT(WM_ACTIVATEAPP), UINT(Clfrmpers::WM_APPDEACTIVATED)}) {
        SCOPED_TRACE(msg);
        // Something else took the form off the top of the stack.
        Windows::SetWindowPos(wnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        // Fatal on purpose: were the style still set here, the last check would pass without the
        // component doing anything.
        ASSERT_EQ(Windows::GetWindowLong(wnd, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
        // WM_ACTIVATEAPP goes to the application's window, the other message to the form's own. A
        // zero wParam in WM_ACTIVATEAPP means deactivation.
        Windows::SendMessage(msg == WM_ACTIVATEAPP ? Forms::Application->GetHandle() : wnd, msg, 0, 0);
        GuiTest::PumpUntilIdle();
        EXPECT_NE(Windows::GetWindowLong(wnd, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
    }
}

TEST_F(ClFrmPers, ActiveControlIsRestoredOnlyWhenItCanTakeTheFocus) {
    auto* first = new TEdit(Form.get());
    first->SetName("First");
    first->SetParent(Form.get());
    auto* second = new TEdit(Form.get());
    second->SetName("Second");
    second->SetParent(Form.get());
    Persist->SetPersistOptions({epoActiveControl});
    Form->Show();
    GuiTest::PumpUntilIdle();
    Form->SetActiveControl(first);
    // Disabled comes first, while First is still active. The other way round, Second would already
    // have the focus when the refusal is tested.
    for (bool enabled : {false, true}) {
        SCOPED_TRACE(enabled);
        second->SetEnabled(enabled);
        Ini.WriteString("\\Settings\\MainForm", "Active control", "Second");
        Persist->RestorePosition();
        EXPECT_EQ(Form->GetActiveControl(), enabled ? second : first);
    }
    Persist->SavePosition();
    AnsiString name;
    EXPECT_TRUE(Ini.ReadString("\\Settings\\MainForm", "Active control", "", name));
    EXPECT_EQ(name, "Second");
}

TEST_F(ClFrmPers, ChosenPropertiesFollowTheTree) {
    auto* edit = new TEdit(Form.get());
    edit->SetName("Edit1");
    edit->SetParent(Form.get());
    edit->SetText("saved text");
    edit->GetFont()->SetSize(13);
    TClMTreeItem node = Persist->AddStoredProp(nullptr, estComp, "Edit1");
    Persist->AddStoredProp(node, estProp, "Text");
    // Names that cannot be resolved, here and in Missing below, must not stop the remaining nodes
    // from being saved.
    Persist->AddStoredProp(node, estProp, "NoSuchProperty");
    // The inner call returns the Font node and Size hangs under it, so the value lands in the
    // subkey Edit1\Font.
    Persist->AddStoredProp(Persist->AddStoredProp(node, estComp, "Font"), estProp, "Size");
    Persist->AddStoredProp(nullptr, estComp, "Missing");
    Persist->AddStoredProp(nullptr, estProp, "Caption"); // a property node at the top is skipped
    Persist->SetPersistOptions({epoProperties});

    // The tree goes through its stream form into a second persistence of another form.
    TMemoryStream stream;
    Persist->WritePropsList(&stream);
    Persist->SaveProps();
    AnsiString text;
    EXPECT_TRUE(Ini.ReadString("\\Settings\\MainForm\\Edit1", "Text", "", text));
    EXPECT_EQ(text, "saved text");
    int32_t size = 0;
    EXPECT_TRUE(Ini.ReadInteger("\\Settings\\MainForm\\Edit1\\Font", "Size", 0, size));
    EXPECT_EQ(size, 13);
    // Nothing lies directly in the form's key: the place is not among the chosen options, and the
    // top-level Caption node wrote no value.
    EXPECT_EQ(Values("\\Settings\\MainForm"), std::vector<std::string>{});

    // The same form name leads to the same key, so the copy reads what the first form saved.
    TForm other(nullptr);
    other.SetName("MainForm");
    auto* otherEdit = new TEdit(&other);
    otherEdit->SetName("Edit1");
    otherEdit->SetParent(&other);
    auto* copy = new TClFormPersist(&other);
    copy->SetStorage(&Ini);
    copy->SetStoragePath("Settings");
    copy->SetPersistOptions({epoProperties});
    // Writing left the position at the end of the stream.
    stream.SetPosition(0);
    copy->ReadPropsList(&stream);
    // Edit1, Text, NoSuchProperty, Font, Size, Missing and Caption: the stream keeps unresolvable
    // nodes as well.
    EXPECT_EQ(copy->GetPropsToStore()->GetCount(), 7);
    copy->RestoreProps();
    EXPECT_EQ(otherEdit->GetText(), "saved text");
    EXPECT_EQ(otherEdit->GetFont()->GetSize(), 13);
}

// A stored value that its property refuses is passed over: the properties after it are restored, and
// the refusal is reported once, naming the property.
TEST_F(ClFrmPers, ABadStoredValueIsPassedOver) {
    auto* edit = new TEdit(Form.get());
    edit->SetName("Edit1");
    edit->SetParent(Form.get());
    TClMTreeItem node = Persist->AddStoredProp(nullptr, estComp, "Edit1");
    // Align is added first so that Text and Tag come after the refused value in the tree.
    Persist->AddStoredProp(node, estProp, "Align");
    Persist->AddStoredProp(node, estProp, "Text");
    Persist->AddStoredProp(node, estProp, "Tag");
    Persist->SetPersistOptions({epoProperties});
    Ini.WriteInteger("\\Settings\\MainForm\\Edit1", "Align", 99);
    Ini.WriteString("\\Settings\\MainForm\\Edit1", "Text", "restored");
    Ini.WriteInteger("\\Settings\\MainForm\\Edit1", "Tag", 5);
    try {
        // The exception comes only after the whole tree has been walked, which is why the checks
        // after the catch find Text and Tag restored.
        Persist->RestoreProps();
        FAIL() << "nothing reported";
    } catch (const EClIniError& e) {
        EXPECT_EQ(e.Message(),
                  "Stored value of the property \\Settings\\MainForm\\Edit1\\Align in the settings "
                  "store was not restored: Invalid property value");
    }
    EXPECT_EQ(edit->GetAlign(), alNone);
    EXPECT_EQ(edit->GetText(), "restored");
    EXPECT_EQ(edit->Tag(), 5);
}

TEST_F(ClFrmPers, StoreAllWritesIntoTheParentKey) {
    auto* a = new TEdit(Form.get());
    a->SetName("A");
    a->SetText("from a");
    auto* b = new TEdit(Form.get());
    b->SetName("B");
    b->SetText("from b");
    // With the last argument true no property nodes are needed, and the values go into the form's
    // key instead of a subkey per component. Both edits therefore write to the same name, Text.
    Persist->AddStoredProp(nullptr, estComp, "A", true);
    Persist->AddStoredProp(nullptr, estComp, "B", true);
    Persist->SetPersistOptions({epoProperties});
    Persist->SaveProps();
    AnsiString text;
    EXPECT_TRUE(Ini.ReadString("\\Settings\\MainForm", "Text", "", text));
    EXPECT_EQ(text, "from b"); // the later component wins a shared name
    EXPECT_FALSE(Ini.KeyExists("\\Settings\\MainForm\\A"));
}

TEST_F(ClFrmPers, SizeLimitsAndRollingUp) {
    Form->SetBounds(10, 20, 300, 200);
    // Creates the window without showing it, so that it can be sent messages.
    Form->HandleNeeded();
    // Only this limit is set, so only it replaces the incoming value: 11 becomes 200, while 12 and
    // 2000 pass through.
    Persist->GetMinMaxInfo()->SetMinTrackX(200);
    MINMAXINFO mm{};
    mm.ptMinTrackSize = {11, 12};
    mm.ptMaxTrackSize = {2000, 1500};
    Windows::SendMessage(Form->GetHandle(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mm));
    EXPECT_EQ(mm.ptMinTrackSize.X, 200);
    EXPECT_EQ(mm.ptMinTrackSize.Y, 12);
    EXPECT_EQ(mm.ptMaxTrackSize.X, 2000);

    Persist->SetFlipped(true);
    // The height of a rolled-up form: the caption and both sizing frames less one pixel. A caption
    // of 19 and frames of 4 would give 19 + 8 - 1 = 26.
    const int flipped =
        Windows::GetSystemMetrics(SM_CYCAPTION) + 2 * Windows::GetSystemMetrics(SM_CYSIZEFRAME) - 1;
    EXPECT_EQ(Form->GetHeight(), flipped);
    Windows::SendMessage(Form->GetHandle(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mm));
    // While rolled up, the largest tracking size is the current width and the rolled-up height, so
    // the incoming 2000 by 1500 is overridden.
    EXPECT_EQ(mm.ptMaxTrackSize.X, 300);
    EXPECT_EQ(mm.ptMaxTrackSize.Y, flipped);
    Persist->SetFlipped(false);
    EXPECT_EQ(Form->GetHeight(), 200);

    // Index i gets 100 + i, so MaxPosX at index 0 reads 100 and MinTrackY at index 7 reads 107.
    // The loop also tries -1 and 8, just outside the range; index 8 reads back as 0.
    for (int i = -1; i <= 8; ++i)
        Persist->GetMinMaxInfo()->SetInfo(i, 100 + i);
    EXPECT_EQ(Persist->GetMinMaxInfo()->GetMaxPosX(), 100);
    EXPECT_EQ(Persist->GetMinMaxInfo()->GetMinTrackY(), 107);
    EXPECT_EQ(Persist->GetMinMaxInfo()->GetInfo(8), 0);
}

TEST_F(ClFrmPers, InactiveOrWithoutStoreNothingIsSaved) {
    Form->SetBounds(10, 20, 300, 200);
    Persist->SetActive(false);
    Persist->SavePosition();
    EXPECT_FALSE(Ini.KeyExists("\\Settings\\MainForm"));
    // Active again, so that the missing store is the only reason left for saving nothing.
    Persist->SetActive(true);
    Persist->SetStorage(nullptr);
    Persist->Save();
    EXPECT_FALSE(Ini.KeyExists("\\Settings\\MainForm"));
    {
        // A store that goes away is forgotten.
        TClIniFile gone(nullptr);
        // The store is destroyed at the end of this block while still assigned; the component must
        // drop its pointer then, or a later save would use a dead object.
        Persist->SetStorage(&gone);
    }
    EXPECT_EQ(Persist->GetStorage(), nullptr);
}

} // namespace
} // namespace clfrmpers_test
