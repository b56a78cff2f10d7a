// The tree's and the header's settings in the settings store: the key the tree builds from its owner
// form and StoragePath, what Save writes and Restore reads back (font, sort settings, the columns), the
// sticky scaling of restored widths, and the store's current key left as it was.
#include "clheader_fixture.h"
#include "cltree_control_fixture.h"

#include "controls/foundation/clini.h"
#include "platform/gui/forms.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace cltree_storage_test {

using namespace ClTreeTest;

namespace {

// A tree owned by a form named RxForm (not shown: storage needs no window).
class ClTreeStorage : public ::testing::Test {
protected:
    void SetUp() override {
        Form->SetName("RxForm");
        Tree = new TCountingTree(Form.get());
        Tree->SetStorage(&Store);
    }
    int32_t Int(const AnsiString& Key, const AnsiString& Name, int32_t Default = -12345) {
        int32_t value = Default;
        Store.ReadInteger(Key, Name, Default, value);
        return value;
    }
    TClIniFile Store{nullptr};
    std::unique_ptr<TForm> Form = std::make_unique<TForm>(nullptr);
    TCountingTree* Tree = nullptr;
};

} // namespace

// The default path "\Tree" and the path "Tree" give the same key below the form's name: joined as it
// stands the default path made "\RxForm\\Tree", an empty key part the store refuses, so nothing was
// ever saved or restored.
TEST_F(ClTreeStorage, TheKeyJoinsTheFormNameAndThePathWithOneDelimiter) {
    struct Case {
        const char* Path;
        const char* FormName;
        const char* Key;
    };
    const Case cases[] = {
        {"\\Tree", "RxForm", "\\RxForm\\Tree"},
        {"Tree", "RxForm", "\\RxForm\\Tree"},
        {"\\Tree", "", "\\Tree"},
        {"Tree\\Columns", "RxForm", "\\RxForm\\Tree\\Columns"},
        {"", "RxForm", "\\RxForm\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Path) + " / " + c.FormName);
        Form->SetName(c.FormName);
        Tree->SetStoragePath(c.Path);
        EXPECT_EQ(Tree->GetStorageKey(), c.Key);
    }
}

TEST_F(ClTreeStorage, BothPathsSaveUnderTheFormsKeyAndRestore) {
    for (const char* path : {"\\Tree", "Tree"}) {
        SCOPED_TRACE(path);
        Store.Clear();
        Tree->SetStoragePath(path);
        TFont* font = Tree->GetFont();
        font->SetSize(14);
        font->SetName("Courier New");
        font->SetColor(clNavy);
        font->SetStyle(TFontStyles{fsItalic, fsStrikeOut});
        Tree->SetSortType(stNumber);
        Tree->SetSortMode(smAddClick);
        Tree->SetSortDir(sdDescend);
        Tree->SetSortSection(2);
        Tree->Save();
        EXPECT_EQ(Int("\\RxForm\\Tree", "FontSize"), 14);
        EXPECT_EQ(Int("\\RxForm\\Tree", "SortType"), stNumber);
        EXPECT_EQ(Int("\\RxForm\\Tree", "SortMode"), smAddClick);
        EXPECT_EQ(Int("\\RxForm\\Tree\\ClHeader", "Width"), Tree->GetHeader()->GetWidth());

        font->SetSize(8);
        font->SetName("Arial");
        font->SetColor(clRed);
        font->SetStyle(TFontStyles{fsBold});
        Tree->SetSortType(stText);
        Tree->SetSortMode(smNone);
        Tree->SetSortDir(sdAscend);
        Tree->SetSortSection(0);
        Tree->Restore();
        EXPECT_EQ(font->GetSize(), 14);
        EXPECT_EQ(font->GetName(), "Courier New");
        EXPECT_EQ(font->GetColor(), clNavy);
        EXPECT_TRUE(font->GetStyle() == (TFontStyles{fsItalic, fsStrikeOut}));
        EXPECT_EQ(Tree->GetSortType(), stNumber);
        EXPECT_EQ(Tree->GetSortMode(), smAddClick);
        EXPECT_EQ(Tree->GetSortDir(), sdDescend);
        EXPECT_EQ(Tree->GetSortSection(), 2);
    }
}

// A stored flag sets or clears its style; a missing one keeps it.
TEST_F(ClTreeStorage, StoredFontFlagsSetAndClearStyles) {
    Tree->GetFont()->SetStyle(TFontStyles{fsBold, fsItalic});
    Store.WriteBool("\\RxForm\\Tree", "FontBold", false);
    Store.WriteBool("\\RxForm\\Tree", "FontUnderline", true);
    Tree->Restore();
    EXPECT_TRUE(Tree->GetFont()->GetStyle() == (TFontStyles{fsItalic, fsUnderline}));
}

// The sort settings are stored as they are: no sort, even for a mode that sorts as items come. An
// ordinal's low byte counts; one that names no value of its type keeps the current value.
TEST_F(ClTreeStorage, RestoredSortSettingsDoNotSortAndUnknownOrdinalsAreIgnored) {
    TClTreeItems* items = Tree->GetItems();
    items->AddChild(nullptr, u"b");
    items->AddChild(nullptr, u"a");
    int sorts = 0;
    Tree->SetOnSortBegin([&](TObject*) { ++sorts; });
    Store.WriteInteger("\\RxForm\\Tree", "SortMode", 0x100 + smAdd);
    Store.WriteInteger("\\RxForm\\Tree", "SortType", 0xC8);
    Store.WriteInteger("\\RxForm\\Tree", "SortDir", 7);
    Tree->Restore();
    EXPECT_EQ(Tree->GetSortMode(), smAdd);
    EXPECT_EQ(Tree->GetSortType(), stText);
    EXPECT_EQ(Tree->GetSortDir(), sdAscend);
    EXPECT_EQ(sorts, 0);
    EXPECT_EQ(Name(items->GetItem(0)), "b");
}

// What Restore brings back is what the next sort goes by.
TEST_F(ClTreeStorage, RestoredSortSettingsAreWhatTheNextSortUses) {
    TClTreeItems* items = Tree->GetItems();
    for (const char16_t* text : {u"9", u"x", u"10"})
        items->AddChild(nullptr, text);
    Store.WriteInteger("\\RxForm\\Tree", "SortType", stNumber);
    Store.WriteInteger("\\RxForm\\Tree", "SortDir", sdDescend);
    Tree->Restore();
    EXPECT_EQ(Name(items->GetItem(0)), "9");
    Tree->Sort(true);
    EXPECT_EQ(Name(items->GetItem(0)) + Name(items->GetItem(1)) + Name(items->GetItem(2)), "109x");
}

TEST_F(ClTreeStorage, WithoutAStoreNothingHappensButTheBracket) {
    Tree->SetStorage(nullptr);
    Tree->GetFont()->SetSize(11);
    Tree->Save();
    EXPECT_EQ(Tree->GetHeader()->GetStorage(), nullptr);
    Tree->LineHeightAsked = 0;
    Tree->Restore();
    EXPECT_EQ(Tree->LineHeightAsked, 1); // the end of one bracket
    EXPECT_FALSE(Tree->GetUpdating());
    EXPECT_EQ(Tree->GetFont()->GetSize(), 11);
}

// Save and Restore open keys of their own; the store's current key is what it was before. A key that
// does not exist restores nothing of the tree.
TEST_F(ClTreeStorage, TheStoresCurrentKeyIsKeptAndAMissingKeyChangesNothing) {
    ASSERT_TRUE(Store.OpenKey("\\Other\\Place", true));
    Tree->GetFont()->SetSize(12);
    Tree->Restore();
    EXPECT_EQ(Tree->GetFont()->GetSize(), 12);
    EXPECT_EQ(Store.GetCurrentKey(), "\\Other\\Place");
    Tree->Save();
    EXPECT_EQ(Store.GetCurrentKey(), "\\Other\\Place");
    Tree->Restore();
    EXPECT_EQ(Store.GetCurrentKey(), "\\Other\\Place");
    EXPECT_FALSE(Tree->GetUpdating());
}

TEST_F(ClTreeStorage, AStoreThatGoesIsForgottenAndAssignCopiesIt) {
    auto store = std::make_unique<TClIniFile>(nullptr);
    Tree->SetStorage(store.get());
    Tree->Save(); // the header takes the store too
    ASSERT_EQ(Tree->GetHeader()->GetStorage(), store.get());
    TClTree copy(nullptr);
    copy.Assign(Tree);
    EXPECT_EQ(copy.GetStorage(), store.get());
    store.reset();
    EXPECT_EQ(Tree->GetStorage(), nullptr);
    EXPECT_EQ(copy.GetStorage(), nullptr);
    EXPECT_EQ(Tree->GetHeader()->GetStorage(), nullptr);
    Tree->Save();
    Tree->Restore();
}

// ----- The header's column layout ---------------------------------------------------------------------

namespace {

// A header on a form (its owner) with two sections of 100 pixels: a resizable one (Index 0) and a fixed
// one (Index 1), sticky; the store holds the layout as the header saved it 400 pixels wide.
class ClHeaderStorage : public ClHeaderTest::HeaderOnForm {
protected:
    ClHeaderStorage() : HeaderOnForm(Types::Bounds(0, 0, 400, 20)) {}
    void SetUp() override {
        HeaderOnForm::SetUp();
        TClHeaderSections* sections = Header->GetSections();
        Resizable = sections->AddSection();
        Fixed = sections->AddSection();
        Resizable->SetWidth(100);
        Fixed->SetWidth(100);
        Fixed->SetResizable(false);
        Header->SetStorage(&Store);
        Header->SetStoragePath("\\RxForm\\Tree");
        Header->SetOnSectionResize([this](TObject*, TClHeaderSection* Section) {
            Resized.push_back(std::to_string(Section->GetIndex()) + ":" +
                              std::to_string(Section->GetWidth()));
        });
        Header->SetOnSectionShowHide([this](TObject*, TClHeaderSection*) { ++ShowHides; });
    }
    // Saves the two sections at their widths in a header Width pixels wide.
    void SaveAt(int32_t Width) {
        Header->SetStickySections(false);
        Header->SetWidth(Width);
        Resizable->SetWidth(100);
        Fixed->SetWidth(100);
        Header->Save();
        Resized.clear();
    }
    TClIniFile Store{nullptr};
    TClHeaderSection* Resizable = nullptr;
    TClHeaderSection* Fixed = nullptr;
    std::vector<std::string> Resized;
    int ShowHides = 0;
};

} // namespace

TEST_F(ClHeaderStorage, SavedValuesAreKeyedByIndexBelowTheHeaderKey) {
    Fixed->SetAlignment(hsaRight);
    Fixed->SetSortMode(hsmDescend);
    Header->Save();
    int32_t align = -1, order = -1, width = -1;
    Store.ReadInteger("\\RxForm\\Tree\\ClHeader\\Section1", "Align", -1, align);
    Store.ReadInteger("\\RxForm\\Tree\\ClHeader\\Section1", "SortOrder", -1, order);
    Store.ReadInteger("\\RxForm\\Tree\\ClHeader", "Width", -1, width);
    EXPECT_EQ(align, hsaRight);
    EXPECT_EQ(order, hsmDescend);
    EXPECT_EQ(width, 400);
}

// Restored in a header twice as wide, a resizable sticky section asks for twice its stored width, a
// fixed one for its stored width; a saved header width of 0 leaves every stored width as it is (it
// divided by zero).
TEST_F(ClHeaderStorage, StickyWidthsScaleWithTheHeaderAndAZeroSavedWidthDoesNotDivide) {
    struct Case {
        int32_t SavedHeaderWidth; // -1: as saved
        std::vector<std::string> Asked;
    };
    const Case cases[] = {
        {-1, {"0:200", "1:100"}},
        {0, {"0:100", "1:100"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.SavedHeaderWidth);
        SaveAt(400);
        if (c.SavedHeaderWidth >= 0)
            Store.WriteInteger("\\RxForm\\Tree\\ClHeader", "Width", c.SavedHeaderWidth);
        Header->SetWidth(800);
        Resizable->SetWidth(50);
        Fixed->SetWidth(50);
        Header->SetStickySections(true);
        Resized.clear();
        Header->Restore();
        EXPECT_EQ(Resized, c.Asked);
        EXPECT_EQ(Header->GetRestoreCount(), 0);
        EXPECT_FALSE(Header->IsLoading());
        // The sticky shares follow the restored widths.
        EXPECT_FLOAT_EQ(Resizable->GetStickyRatio(), static_cast<float>(Resizable->GetWidth()) /
                                                         static_cast<float>(800 - Fixed->GetWidth()));
    }
}

// Values come back by Index (a moved section keeps its own); a section nothing was saved for keeps its
// values except the alignment, which goes back to the left; the own visibility flag comes back without
// an event, expansion and the sort mark through their setters.
TEST_F(ClHeaderStorage, RestoreByIndexWithDefaultsAndWithoutShowHideEvents) {
    Fixed->SetExpandable(true);
    Fixed->SetExpanded(true);
    Fixed->SetAlignment(hsaCenter);
    Fixed->SetSortMode(hsmAscend);
    Fixed->SetVisible(false);
    Header->Save();
    TClHeaderSection* extra = Header->GetSections()->AddSection();
    extra->SetAlignment(hsaRight);
    extra->SetWidth(77);
    Header->GetSections()->MoveSection(Fixed, 0);
    Fixed->SetExpanded(false);
    Fixed->SetAlignment(hsaLeft);
    Fixed->SetSortMode(hsmNone);
    Fixed->SetVisible(true);
    Fixed->SetWidth(60);
    ShowHides = 0;
    Resized.clear();
    Header->Restore();
    EXPECT_TRUE(Fixed->GetExpanded());
    EXPECT_EQ(Fixed->GetAlignment(), hsaCenter);
    EXPECT_EQ(Fixed->GetSortMode(), hsmAscend);
    EXPECT_FALSE(Fixed->GetVisibleFlag());
    EXPECT_EQ(Fixed->GetWidth(), 100);
    EXPECT_EQ(extra->GetAlignment(), hsaLeft);
    EXPECT_EQ(extra->GetWidth(), 77);
    EXPECT_EQ(ShowHides, 0);
    EXPECT_EQ(Resized, (std::vector<std::string>{"0:100", "1:100"}));
}

TEST_F(ClHeaderStorage, NothingWithoutAStoreOrWithoutTheKey) {
    Header->SetStoragePath("\\Nowhere");
    Resizable->SetAlignment(hsaRight);
    Header->Restore();
    EXPECT_EQ(Resizable->GetAlignment(), hsaRight);
    EXPECT_TRUE(Resized.empty());
    Header->SetStorage(nullptr);
    Header->Save();
    Header->Restore();
    EXPECT_EQ(Store.SubKeysCount("\\"), 0);
}

// ----- Virtual mode ---------------------------------------------------------------------------------

TEST_F(ClTreeBare, VirtualModeDropsTheItemsTextsAndAsksForThem) {
    std::vector<TClTreeItem*> made = Fill(Tree.get(), 2, 1);
    made[1]->GetColText()->Add(u"column");
    Tree->SetVirtualityLevel(vlTextAndStyles);
    // Without a handler a virtual text is empty, whatever the caller had in hand.
    WideString text = u"left over";
    Tree->TriggerVirtualTextNeeded(made[0], -1, text);
    EXPECT_EQ(text, u"");
    EXPECT_EQ(made[0]->GetText(), u"");
    Tree->SetOnVirtualTextNeeded([](TObject*, TClTreeItem* Item, int32_t, WideString& Text) {
        Text = Item->GetParent() ? u"child" : u"root";
    });
    EXPECT_EQ(made[1]->GetText(), u"child");
    EXPECT_EQ(made[0]->GetText(), u"root");
    // The text exchange writes what the handler answers.
    TStringList lines;
    Tree->GetItems()->SaveToStringList(&lines);
    ASSERT_EQ(lines.GetCount(), 4);
    EXPECT_EQ(lines.Get(0), "root");
    EXPECT_EQ(lines.Get(1), "\tchild");
    Tree->SetOnVirtualTextNeeded(nullptr);
    Tree->SetVirtualityLevel(vlNone);
    for (TClTreeItem* item : made) {
        EXPECT_EQ(item->GetText(), u"");
        ASSERT_NE(item->GetColText(), nullptr);
        EXPECT_EQ(item->GetColText()->GetCount(), 0);
    }
}

} // namespace cltree_storage_test
