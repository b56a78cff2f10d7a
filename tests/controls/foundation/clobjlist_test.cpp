// Object lists saved and rebuilt through the settings store: identifiers, item counts with empty
// slots, lists of several item classes, copying, and counts that the stored data cannot back.
#include "controls/foundation/clini.h"
#include "controls/foundation/clobjlist.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace clobjlist_test {

namespace {

class TOlNote : public TClObjectListItem {
    KELVOR_PUBLISHED(TOlNote)

public:
    explicit TOlNote(TClObjectList* AOwner) : TClObjectListItem(AOwner) {}
    AnsiString ClassName() const override { return "TOlNote"; }
    // Takes over the text only, not the identifier or the owning list. Sources of other classes
    // are left to the base class.
    void Assign(TPersistent* Source) override {
        if (auto* n = dynamic_cast<TOlNote*>(Source)) {
            FText = n->FText;
            return;
        }
        TClObjectListItem::Assign(Source);
    }
    const AnsiString& GetText() const { return FText; }
    void SetText(const AnsiString& V) { FText = V; }
    // Marks an item that nothing was loaded into; the reload test looks for this text.
    AnsiString FText = "default";
};

// Built once, on the first call. The factory lets a list make a note from this record alone, and
// Text is the property that goes to the store.
const TClassInfo& TOlNote::ClassTypeInfo() {
    static const TClassInfo info("TOlNote", &TClObjectListItem::ClassTypeInfo(),
                                 {KELVOR_PROPERTY(TOlNote, Text)}, Clobjlist::ItemFactory<TOlNote>());
    return info;
}

// A second item class with a different property, so that a mixed list has something to tell apart.
class TOlMark : public TClObjectListItem {
    KELVOR_PUBLISHED(TOlMark)

public:
    explicit TOlMark(TClObjectList* AOwner) : TClObjectListItem(AOwner) {}
    AnsiString ClassName() const override { return "TOlMark"; }
    int32_t GetLevel() const { return FLevel; }
    void SetLevel(int32_t V) { FLevel = V; }
    int32_t FLevel = 0;
};

const TClassInfo& TOlMark::ClassTypeInfo() {
    static const TClassInfo info("TOlMark", &TClObjectListItem::ClassTypeInfo(),
                                 {KELVOR_PROPERTY(TOlMark, Level)}, Clobjlist::ItemFactory<TOlMark>());
    return info;
}

// A registered class that is no list item; it counts the objects made of it.
class TOlStranger : public TPersistent {
    KELVOR_PUBLISHED(TOlStranger)

public:
    // Counts constructor runs, so an object that was made and freed again would still show.
    explicit TOlStranger(TObject*) { ++Made; }
    AnsiString ClassName() const override { return "TOlStranger"; }
    static inline int Made = 0;
};

const TClassInfo& TOlStranger::ClassTypeInfo() {
    // A plain factory is given here, as this class doesn't derive from the list item.
    static const TClassInfo info("TOlStranger", &TPersistent::ClassTypeInfo(), {},
                                 [](TObject* Owner) -> TPersistent* { return new TOlStranger(Owner); });
    return info;
}

// Registers the two item classes for the tests of one fixture.
class ClObjList : public ::testing::Test {
protected:
    // Stored class names are looked up among the registered classes, so the mixed list can't be
    // read back without this. TearDown undoes it, and no test sees classes left over from another.
    void SetUp() override {
        Classes::RegisterClasses({&TOlNote::ClassTypeInfo(), &TOlMark::ClassTypeInfo()});
    }
    void TearDown() override {
        Classes::UnRegisterClass(TOlNote::ClassTypeInfo());
        Classes::UnRegisterClass(TOlMark::ClassTypeInfo());
    }
};

std::vector<std::string> SubKeys(TClIniFile& Ini, const AnsiString& Key) {
    TStringList list;
    Ini.EnumSubKeys(Key, &list);
    std::vector<std::string> out;
    for (int i = 0; i < list.GetCount(); ++i)
        out.push_back(list.Get(i));
    return out;
}

int32_t ReadInt(TClIniFile& Ini, const AnsiString& Key, const AnsiString& Name) {
    // Missing values come back as -1, which no count or identifier checked here can be mistaken
    // for.
    int32_t v = -1;
    Ini.ReadInteger(Key, Name, -1, v);
    return v;
}

// The cast is unchecked: the slot must hold a note. Where the class is in question the tests check
// ClassName first.
TOlNote* Note(TClObjectList& L, int I) {
    return static_cast<TOlNote*>(L.Items(I));
}

TEST_F(ClObjList, AddNumbersItemsAndAssignCopiesThem) {
    TClObjectList list(nullptr, &TOlNote::ClassTypeInfo());
    list.SetOwnsItems(true);
    for (uint32_t id : {0u, 1u, 2u})
        EXPECT_EQ(list.Add()->GetID(), id);
    // The identifier the next Add will give, not the last one given.
    EXPECT_EQ(list.GetLastID(), 3u);
    EXPECT_EQ(list.First()->GetOwnerList(), &list);
    Note(list, 1)->FText = "middle";
    // Empties the slot but keeps it, so the list still counts three.
    list.SetItems(2, nullptr);

    // Set up for marks on purpose: the copied items take their class from the source items, not
    // from the item class of the receiving list.
    TClObjectList copy(nullptr, &TOlMark::ClassTypeInfo());
    copy.SetOwnsItems(true);
    copy.Assign(&list);
    ASSERT_EQ(copy.GetCount(), 3);
    EXPECT_EQ(copy.Items(1)->ClassName(), "TOlNote");
    EXPECT_EQ(Note(copy, 1)->FText, "middle");
    EXPECT_EQ(copy.Items(1)->GetOwnerList(), &copy);
    // Separate objects are needed because both lists own their items and free them.
    EXPECT_NE(copy.Items(1), list.Items(1));
    EXPECT_EQ(copy.Items(2), nullptr);
}

TEST_F(ClObjList, EmptySlotSavedAndThreeItemsReloaded) {
    TClIniFile ini(nullptr);
    {
        // The inner block destroys this list before the reload, so what is loaded can only come
        // from the store.
        TClObjectList list(nullptr, &TOlNote::ClassTypeInfo());
        list.SetOwnsItems(true);
        for (const char* text : {"first", "second", "third"})
            Note(list, list.IndexOf(list.Add()))->FText = text;
        list.SetItems(1, nullptr); // the list owns its items: the second is freed
        ASSERT_TRUE(ini.WriteObject("\\Notes", &list));
    }
    // The count includes the empty slot, but just the two real items get keys, numbered without a
    // gap. "third" therefore lands in Item{1} and keeps its identifier 2.
    EXPECT_EQ(ReadInt(ini, "\\Notes", "ItemsCount"), 3);
    EXPECT_EQ(SubKeys(ini, "\\Notes"), (std::vector<std::string>{"Item{0}", "Item{1}"}));
    EXPECT_EQ(ReadInt(ini, "\\Notes\\Item{1}", "ID"), 2);

    TClObjectList loaded(nullptr, &TOlNote::ClassTypeInfo());
    loaded.SetOwnsItems(true);
    // Uses up identifiers 0 to 4. The three items made while loading draw 5, 6 and 7; the first
    // two then take the stored 0 and 2, and the third keeps 7.
    for (int i = 0; i < 5; ++i)
        loaded.Add();
    ASSERT_TRUE(ini.ReadObject("\\Notes", &loaded));
    ASSERT_EQ(loaded.GetCount(), 3);
    EXPECT_EQ(Note(loaded, 0)->FText, "first");
    EXPECT_EQ(Note(loaded, 1)->FText, "third");
    // The empty slot doesn't come back in the middle. The stored items close up, and the count of
    // 3 is filled with a default item at the end.
    EXPECT_EQ(Note(loaded, 2)->FText, "default");
    EXPECT_EQ(loaded.Items(0)->GetID(), 0u);
    EXPECT_EQ(loaded.Items(1)->GetID(), 2u);
    EXPECT_EQ(loaded.Items(2)->GetID(), 7u); // a fresh identifier
    EXPECT_EQ(loaded.GetLastID(), 8u);       // loading does not reset the running identifier
    EXPECT_EQ(ini.GetCurrentKey(), "\\");
}

TEST_F(ClObjList, CountsTheStoreCannotBackAreRefused) {
    TClIniFile ini(nullptr);
    TClObjectList list(nullptr, &TOlNote::ClassTypeInfo());
    list.SetOwnsItems(true);
    // One value in the store can't stand for a hundred million items. The count has to be refused
    // before any item is made, as the empty list afterwards shows.
    ini.WriteInteger("\\Forged", "ItemsCount", 100000000);
    EXPECT_THROW(ini.ReadObject("\\Forged", &list), EReadError);
    EXPECT_EQ(list.GetCount(), 0);
    // The current key is put back even if reading ends in an exception.
    EXPECT_EQ(ini.GetCurrentKey(), "\\");

    // A count that the keys and values of the store can account for still loads, even from a store
    // text file that someone trimmed by hand.
    ini.WriteInteger("\\Small", "ItemsCount", 3);
    // There are no item keys at all here, so the three items are defaults.
    ASSERT_TRUE(ini.ReadObject("\\Small", &list));
    EXPECT_EQ(list.GetCount(), 3);
    // A stored count of zero is honoured: the three items from before are removed.
    ini.WriteInteger("\\Small", "ItemsCount", 0);
    ASSERT_TRUE(ini.ReadObject("\\Small", &list));
    EXPECT_EQ(list.GetCount(), 0);
}

// A file that names a registered class of another kind gets no object of it made.
TEST_F(ClObjList, AClassThatIsNoItemIsNotMade) {
    // Registered so that the lookup by name succeeds; the refusal must then come from the kind of
    // class, not from an unknown name.
    Classes::RegisterClass(TOlStranger::ClassTypeInfo());
    TClIniFile ini(nullptr);
    ini.WriteInteger("\\L", "HetItemsCount", 1);
    ini.WriteString("\\L\\Item{0}", "ClsNm", "TOlStranger");
    TClHeteroObjectList list(nullptr, &TOlNote::ClassTypeInfo());
    list.SetOwnsItems(true);
    // The counter is static and keeps its value between tests run in one process.
    TOlStranger::Made = 0;
    EXPECT_THROW(ini.ReadObject("\\L", &list), EClassNotFound);
    EXPECT_EQ(TOlStranger::Made, 0);
    EXPECT_EQ(list.GetCount(), 0);
    // The fixture doesn't know this class, so the test removes it itself. The checks above are
    // EXPECTs, which let the test run on to this line when they fail.
    Classes::UnRegisterClass(TOlStranger::ClassTypeInfo());
}

TEST_F(ClObjList, HeteroListRebuildsItemClassesInOrder) {
    TClIniFile ini(nullptr);
    {
        TClHeteroObjectList list(nullptr, &TOlNote::ClassTypeInfo());
        list.SetOwnsItems(true);
        // Giving the owner to the constructor doesn't enter the mark in the list; AddItem does.
        // That is why the stored count below is 2, the mark and the note.
        auto* mark = new TOlMark(&list);
        mark->FLevel = 4;
        list.AddItem(mark);
        Note(list, list.IndexOf(list.Add()))->FText = "note";
        ASSERT_TRUE(ini.WriteObject("\\Mixed", &list));
    }
    EXPECT_EQ(ReadInt(ini, "\\Mixed", "HetItemsCount"), 2);
    AnsiString cls;
    EXPECT_TRUE(ini.ReadString("\\Mixed\\Item{0}", "ClsNm", "", cls));
    EXPECT_EQ(cls, "TOlMark");

    TClHeteroObjectList loaded(nullptr, &TOlNote::ClassTypeInfo());
    loaded.SetOwnsItems(true);
    ASSERT_TRUE(ini.ReadObject("\\Mixed", &loaded));
    ASSERT_EQ(loaded.GetCount(), 2);
    ASSERT_EQ(loaded.Items(0)->ClassName(), "TOlMark");
    EXPECT_EQ(static_cast<TOlMark*>(loaded.Items(0))->FLevel, 4);
    ASSERT_EQ(loaded.Items(1)->ClassName(), "TOlNote");
    EXPECT_EQ(Note(loaded, 1)->FText, "note");
    // Identifier and position are separate things: the note is second in the list but has
    // identifier 0.
    EXPECT_EQ(loaded.Items(1)->GetID(), 0u);

    // No stored count: nothing, whatever item keys exist.
    ini.WriteInteger("\\Mixed", "HetItemsCount", 0);
    // Item{0} and Item{1} are still in the store, but the count alone decides, and the list is
    // emptied.
    ASSERT_TRUE(ini.ReadObject("\\Mixed", &loaded));
    EXPECT_EQ(loaded.GetCount(), 0);

    // A class name nobody registered.
    ini.WriteInteger("\\Mixed", "HetItemsCount", 2);
    // Item{0} still names a registered class, so the failure comes from the second item.
    ini.WriteString("\\Mixed\\Item{1}", "ClsNm", "TOlUnknown");
    EXPECT_THROW(ini.ReadObject("\\Mixed", &loaded), EClassNotFound);
}

} // namespace
} // namespace clobjlist_test
