// Sorting the tree: the order each sort type gives, the direction (a section's sort mark before the
// tree's SortDir), equal keys, when sorts run by SortMode, sorting by several sections, the all-items
// list afterwards, virtual sort values, handlers that raise or delete, and a random check against a
// plain model.
#include "tests/controls/tree/cltree_control_fixture.h"

#include "controls/foundation/clstrutils.h"
#include "platform/gui/testsupport.h"

#include <algorithm>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace cltree_sort_test {

using namespace ClTreeTest;

namespace {

// A root item per text; "A|2|x" gives the main text A and the column texts 2 and x.
std::vector<TClTreeItem*> AddRoots(TCustomClTree* Tree, std::initializer_list<std::string> Texts,
                                   TClTreeItem* Parent = nullptr) {
    std::vector<TClTreeItem*> made;
    for (const std::string& text : Texts) {
        size_t bar = text.find('|');
        TClTreeItem* item = Tree->GetItems()->AddChild(Parent, W(text.substr(0, bar)));
        while (bar != std::string::npos) {
            size_t next = text.find('|', bar + 1);
            item->GetColText()->Add(
                W(text.substr(bar + 1, next == std::string::npos ? next : next - bar - 1)));
            bar = next;
        }
        made.push_back(item);
    }
    return made;
}

// The all-items list as "a,b,c".
std::string Order(const TCustomClTree* Tree) {
    std::string s;
    for (int32_t i = 0; i < Tree->GetItems()->GetCount(); ++i)
        s += (i ? "," : "") + Name(Tree->GetItems()->GetItem(i));
    return s;
}

// Header sections with these field types, columns shown.
std::vector<TClHeaderSection*> AddColumns(TCustomClTree* Tree, std::initializer_list<TClFieldType> Types) {
    std::vector<TClHeaderSection*> made;
    for (TClFieldType type : Types) {
        TClHeaderSection* section = Tree->GetHeaderSections()->AddSection();
        section->SetWidth(60);
        section->SetFieldType(type);
        made.push_back(section);
    }
    Tree->SetShowColumns(true);
    return made;
}

// No sort left anything behind: no keys, no sorting marks, no nesting, no open bracket, and the
// all-items list is the pre-order of the hierarchy.
void ExpectNothingLeft(const TCustomClTree* Tree) {
    EXPECT_FALSE(Tree->IsSorting());
    EXPECT_FALSE(Tree->GetUpdating());
    EXPECT_EQ(Tree->GetItems()->CheckIntegrity(), "");
    const TClTreeItem* root = Tree->GetItems()->GetRoot();
    EXPECT_EQ(root->GetOptionFlags() & Cltree::FlagSorting, 0u);
    for (int32_t i = 0; i < Tree->GetItems()->GetCount(); ++i) {
        const TClTreeItem* item = Tree->GetItems()->GetItem(i);
        EXPECT_EQ(item->GetSortDataCount(), 0) << Name(item);
        EXPECT_EQ(item->GetSortValueKind(), -1) << Name(item);
        EXPECT_EQ(item->GetSortText(), nullptr) << Name(item);
        EXPECT_EQ(item->GetOptionFlags() & Cltree::FlagSorting, 0u) << Name(item);
        EXPECT_EQ(item->GetAbsIndex(), i);
    }
}

} // namespace

TEST_F(ClTreeBare, EachSortTypeOrdersTheTexts) {
    struct Case {
        TSortTypes Type;
        bool UseCase;
        std::initializer_list<std::string> Texts;
        const char* Expected;
    };
    // Texts that give no key come first, in the order the items were made.
    const Case cases[] = {
        {stNumber, true, {"10", "x", "2", "-3", ""}, "x,,-3,2,10"},
        {stText, false, {"B", "a"}, "a,B"},
        {stText, true, {"B", "a"}, "B,a"},
        {stText, true, {"b", "ab", "a", ""}, ",a,ab,b"},
        {stFloating, true, {"2.5", "10", "-1E3", "abc"}, "abc,-1E3,2.5,10"},
        {stDateTime,
         true,
         {"1/2/2024 10:00", "1/2/2024 08:00", "12/31/2023"},
         "12/31/2023,1/2/2024 08:00,1/2/2024 10:00"},
        // Dates and times alone: a text holding both is no date and no time.
        {stDate, true, {"1/2/2024", "12/31/2023", "1/2/2024 10:00"}, "1/2/2024 10:00,12/31/2023,1/2/2024"},
        {stTime, true, {"23:00", "1:00", "nonsense"}, "nonsense,1:00,23:00"},
        {stBoolean, true, {"x", "", "y"}, ",x,y"},
        {stCurrency, true, {"$10.00", "$2.50", "($1.00)"}, "($1.00),$2.50,$10.00"},
    };
    for (const Case& c : cases) {
        Tree->GetItems()->Clear();
        Tree->SetSortType(c.Type);
        Tree->SetSortUseCase(c.UseCase);
        AddRoots(Tree.get(), c.Texts);
        Tree->Sort(false);
        EXPECT_EQ(Order(Tree.get()), c.Expected) << "type " << int(c.Type) << " use case " << c.UseCase;
        ExpectNothingLeft(Tree.get());
    }
}

TEST_F(ClTreeBare, CustomSortAsksTheHandler) {
    Tree->SetSortType(stCustom);
    int asked = 0;
    Tree->SetOnCompareItems([&](TObject*, TClTreeItem* A, TClTreeItem* B, int32_t& Res) {
        ++asked;
        Res = int32_t(A->GetText().size()) - int32_t(B->GetText().size());
    });
    AddRoots(Tree.get(), {"ccc", "a", "bb", "dd"});
    Tree->Sort(false);
    // Equal lengths keep the order in which the items were made.
    EXPECT_EQ(Order(Tree.get()), "a,bb,dd,ccc");
    EXPECT_GT(asked, 0);
    ExpectNothingLeft(Tree.get());
}

TEST_F(ClTreeBare, ASectionsSortMarkDecidesTheDirectionBeforeSortDir) {
    std::vector<TClHeaderSection*> columns = AddColumns(Tree.get(), {sftText, sftNumber});
    AddRoots(Tree.get(), {"b|2", "c|10", "a|1"});
    struct Case {
        int32_t Section;
        TClSSortMode Mark;
        TSortDirs Dir;
        const char* Expected;
    };
    const Case cases[] = {
        {0, hsmAscend, sdDescend, "a,b,c"},
        {0, hsmNone, sdDescend, "c,b,a"},
        {0, hsmDescend, sdAscend, "c,b,a"},
        {0, hsmNone, sdAscend, "a,b,c"},
        {1, hsmAscend, sdDescend, "a,b,c"},
        {1, hsmDescend, sdAscend, "c,b,a"},
        // A section beyond the header: the main text by the tree's type and direction.
        {5, hsmAscend, sdDescend, "c,b,a"},
    };
    for (const Case& c : cases) {
        Tree->SetSortSection(c.Section);
        if (c.Section < 2) columns[size_t(c.Section)]->SetSortMode(c.Mark);
        Tree->SetSortDir(c.Dir);
        Tree->Sort(true);
        EXPECT_EQ(Order(Tree.get()), c.Expected) << "section " << c.Section << " mark " << int(c.Mark);
    }
    ExpectNothingLeft(Tree.get());
}

TEST_F(ClTreeBare, EqualKeysEndInOneOrderWhateverCameBefore) {
    std::vector<TClTreeItem*> items = AddRoots(Tree.get(), {"k1", "k2", "a", "k3", "k4"});
    // The four "k" items compare equal by their first letter.
    Tree->SetSortType(stCustom);
    Tree->SetOnCompareItems([](TObject*, TClTreeItem* A, TClTreeItem* B, int32_t& Res) {
        Res = int32_t(A->GetText()[0]) - int32_t(B->GetText()[0]);
    });
    const std::vector<std::vector<int>> starts = {{0, 1, 2, 3, 4}, {4, 3, 2, 1, 0}, {2, 4, 0, 3, 1}};
    for (TSortDirs dir : {sdAscend, sdDescend}) {
        Tree->SetSortDir(dir);
        std::string first;
        for (const std::vector<int>& start : starts) {
            for (int i = 0; i < 5; ++i)
                items[size_t(start[size_t(i)])]->SetIndex(i);
            Tree->Sort(false);
            std::string order = Order(Tree.get());
            if (first.empty()) first = order;
            EXPECT_EQ(order, first);
            Tree->Sort(false);
            EXPECT_EQ(Order(Tree.get()), first) << "sorted again";
        }
        EXPECT_EQ(first, dir == sdAscend ? "a,k1,k2,k3,k4" : "k4,k3,k2,k1,a");
    }
}

TEST_F(ClTreeBare, AfterASortGetItemIsTheNewPreOrder) {
    std::vector<TClTreeItem*> roots = AddRoots(Tree.get(), {"c", "a", "b"});
    AddRoots(Tree.get(), {"c2", "c1"}, roots[0]);
    std::vector<TClTreeItem*> b = AddRoots(Tree.get(), {"b3", "b1", "b2"}, roots[2]);
    AddRoots(Tree.get(), {"b2y", "b2x"}, b[2]);
    Tree->Sort(false);
    EXPECT_EQ(Order(Tree.get()), "a,b,b3,b1,b2,b2y,b2x,c,c2,c1");
    Tree->Sort(true);
    EXPECT_EQ(Order(Tree.get()), "a,b,b1,b2,b2x,b2y,b3,c,c1,c2");
    ExpectNothingLeft(Tree.get());
}

TEST_F(ClTreeBare, OneChildSortsOnlyTheLevelsBelowWhenRecursive) {
    TClTreeItem* only = AddRoots(Tree.get(), {"only"})[0];
    AddRoots(Tree.get(), {"z", "y"}, only);
    Tree->GetRoot()->Sort(false);
    EXPECT_EQ(Order(Tree.get()), "only,z,y");
    Tree->GetRoot()->Sort(true);
    EXPECT_EQ(Order(Tree.get()), "only,y,z");
}

// When sorts run: SortMode, brackets and the kind of change.
class ClTreeSortWhen : public ClTreeBare {
protected:
    void SetUp() override {
        Tree->SetOnSortBegin([this](TObject*) { Log.push_back("begin"); });
        Tree->SetOnSortEnd([this](TObject*) { Log.push_back("end"); });
    }
    std::vector<std::string> Log;
};

TEST_F(ClTreeSortWhen, SortOnAddSortsOnceAtTheCloseOfTheBracket) {
    Tree->SetSortMode(smAdd);
    Tree->GetItems()->BeginUpdate();
    AddRoots(Tree.get(), {"c", "a", "b"});
    EXPECT_EQ(Order(Tree.get()), "c,a,b");
    EXPECT_TRUE(Log.empty());
    Tree->GetItems()->EndUpdate();
    EXPECT_EQ(Order(Tree.get()), "a,b,c");
    // The close raises the events around the tree's Sort, which raises them too.
    EXPECT_EQ(Log, (std::vector<std::string>{"begin", "begin", "end", "end"}));
    // Outside a bracket the text's own bracket sorts the tree.
    Log.clear();
    AddRoots(Tree.get(), {"0"});
    EXPECT_EQ(Order(Tree.get()), "0,a,b,c");
    EXPECT_EQ(Log, (std::vector<std::string>{"begin", "begin", "end", "end"}));
    ExpectNothingLeft(Tree.get());
}

TEST_F(ClTreeSortWhen, AColumnTextChangeOutsideABracketSortsOnlyTheSiblings) {
    AddColumns(Tree.get(), {sftText, sftText});
    std::vector<TClTreeItem*> roots = AddRoots(Tree.get(), {"A", "B"});
    std::vector<TClTreeItem*> a = AddRoots(Tree.get(), {"a1|z", "a2|y"}, roots[0]);
    AddRoots(Tree.get(), {"b1|z", "b2|y"}, roots[1]);
    Tree->SetSortMode(smAdd);
    Tree->SetSortSection(1);
    Log.clear();
    a[0]->GetColText()->Put(0, u"x");
    EXPECT_EQ(Order(Tree.get()), "A,a1,a2,B,b1,b2");
    a[1]->GetColText()->Put(0, u"w");
    EXPECT_EQ(Order(Tree.get()), "A,a2,a1,B,b1,b2");
    EXPECT_EQ(Log, (std::vector<std::string>{"begin", "end", "begin", "end"}));
    ExpectNothingLeft(Tree.get());
}

TEST_F(ClTreeSortWhen, WithoutSortModeNothingEverSorts) {
    // The receiver's message tree: items stay where they are put.
    Tree->SetSortType(stCustom);
    Tree->SetOnCompareItems(
        [this](TObject*, TClTreeItem*, TClTreeItem*, int32_t&) { Log.push_back("compare"); });
    std::vector<TClTreeItem*> roots = AddRoots(Tree.get(), {"c", "a"});
    Tree->GetItems()->Insert(roots[1], u"b");
    roots[0]->SetText(u"z");
    roots[1]->MoveTo(roots[0]);
    Tree->GetItems()->BeginUpdate();
    AddRoots(Tree.get(), {"y", "x"});
    Tree->GetItems()->EndUpdate();
    EXPECT_EQ(Order(Tree.get()), "z,a,b,y,x");
    EXPECT_TRUE(Log.empty());
}

TEST_F(ClTreeSortWhen, ARenameDuringTheEndOfABracketSortsTheSiblingsAtOnce) {
    Tree->SetSortMode(smAdd);
    std::vector<TClTreeItem*> roots = AddRoots(Tree.get(), {"b", "c"});
    TClTreeItem* renamed = roots[1];
    bool renaming = false;
    // The end-of-bracket sort's OnSortEnd renames an item: the bracket's work is running, so its
    // siblings are sorted there and then.
    Tree->SetOnSortEnd([&](TObject*) {
        Log.push_back("end");
        if (renaming) return;
        renaming = true;
        renamed->SetText(u"a");
    });
    Log.clear();
    AddRoots(Tree.get(), {"d"});
    EXPECT_EQ(Order(Tree.get()), "a,b,d");
    EXPECT_EQ(Log, (std::vector<std::string>{"begin", "begin", "end", "begin", "end", "end"}));
    ExpectNothingLeft(Tree.get());
}

TEST_F(ClTreeBare, AFailingComparisonLeavesNothingBehind) {
    std::vector<TClTreeItem*> roots = AddRoots(Tree.get(), {"e", "d", "c", "b", "a"});
    AddRoots(Tree.get(), {"e2", "e1"}, roots[0]);
    Tree->SetSortType(stCustom);
    int calls = 0, failAt = 0;
    Tree->SetOnCompareItems([&](TObject*, TClTreeItem* A, TClTreeItem* B, int32_t& Res) {
        if (++calls == failAt) throw std::runtime_error("handler failed");
        Res = Clstrutils::WideCompareText(A->GetText(), B->GetText());
    });
    for (int at : {1, 3, 6}) {
        calls = 0;
        failAt = at;
        EXPECT_THROW(Tree->Sort(true), std::runtime_error) << "failing at " << at;
        ExpectNothingLeft(Tree.get());
    }
    // A sort waiting for the end of a bracket fails there, once.
    Tree->SetSortMode(smAdd);
    calls = 0;
    failAt = 2;
    Tree->GetItems()->BeginUpdate();
    roots[4]->SetText(u"f");
    EXPECT_THROW(Tree->GetItems()->EndUpdate(), std::runtime_error);
    ExpectNothingLeft(Tree.get());
    // The tree sorts again once the handler works.
    failAt = 0;
    Tree->Sort(true);
    EXPECT_EQ(Order(Tree.get()), "b,c,d,e,e1,e2,f");
    ExpectNothingLeft(Tree.get());
}

TEST_F(ClTreeBare, VirtualTreesSortByTheValuesTheProgramGives) {
    Tree->SetVirtualityLevel(vlTextAndStyles);
    // The items' names are their tags; the text is "t<tag>", the value the tag's square, except for
    // tag 3 whose value is no number (its text decides: "t3" is no number either, so it comes first).
    Tree->SetOnVirtualTextNeeded([](TObject*, TClTreeItem* Item, int32_t, WideString& Text) {
        Text = W("t" + std::to_string(Item->GetTag()));
    });
    int valuesAsked = 0;
    Tree->SetOnVirtualValueNeeded([&](TObject*, TClTreeItem* Item, int32_t, int32_t VarType, Variant& Value) {
        ++valuesAsked;
        EXPECT_EQ(VarType, 0);
        int tag = Item->GetTag();
        Value = tag == 3 ? Variant("three") : Variant(int32_t(10 - tag) * (10 - tag));
    });
    for (int tag : {1, 3, 9, 5})
        Tree->GetItems()->AddChild(nullptr, u"")->SetTag(tag);
    auto tags = [this] {
        std::string s;
        for (int32_t i = 0; i < Tree->GetItems()->GetCount(); ++i)
            s += std::to_string(Tree->GetItems()->GetItem(i)->GetTag());
        return s;
    };
    Tree->SetSortType(stNumber);
    Tree->Sort(false);
    EXPECT_EQ(tags(), "3951");
    // One value per item and sort, not one per comparison.
    EXPECT_EQ(valuesAsked, 4);
    Tree->SetSortType(stText);
    Tree->SetSortDir(sdDescend);
    Tree->Sort(false);
    EXPECT_EQ(tags(), "9531");
    // A raising handler leaves nothing behind either.
    Tree->SetOnVirtualTextNeeded([](TObject*, TClTreeItem* Item, int32_t, WideString&) {
        if (Item->GetTag() == 5) throw std::runtime_error("no text");
    });
    EXPECT_THROW(Tree->Sort(false), std::runtime_error);
    ExpectNothingLeft(Tree.get());
}

TEST_F(ClTreeBare, DateKeysCompareTheDayAndTimeKeysTheTimeOfDay) {
    Tree->SetVirtualityLevel(vlTextAndStyles);
    const double stamps[] = {45000.75, 45000.25, 44999.5};
    Tree->SetOnVirtualValueNeeded([&](TObject*, TClTreeItem* Item, int32_t, int32_t VarType, Variant& Value) {
        EXPECT_EQ(VarType, 3);
        Value = Variant::FromDateTime(stamps[Item->GetTag() - 1]);
    });
    for (int tag : {1, 2, 3})
        Tree->GetItems()->AddChild(nullptr, u"")->SetTag(tag);
    struct Case {
        TSortTypes Type;
        const char* Expected;
    };
    // Two stamps of the same day are equal dates: the order in which the items were made decides.
    for (const Case& c : {Case{stDate, "312"}, Case{stTime, "231"}, Case{stDateTime, "321"}}) {
        Tree->SetSortType(c.Type);
        Tree->Sort(false);
        std::string tags;
        for (int32_t i = 0; i < Tree->GetItems()->GetCount(); ++i)
            tags += std::to_string(Tree->GetItems()->GetItem(i)->GetTag());
        EXPECT_EQ(tags, c.Expected) << "type " << int(c.Type);
    }
}

TEST_F(ClTreeBare, AComparisonHandlerThatDeletesItemsHasThemDeletedAfterTheSort) {
    std::vector<TClTreeItem*> roots = AddRoots(Tree.get(), {"d", "c", "b", "a"});
    AddRoots(Tree.get(), {"d2", "d1"}, roots[0]);
    AddRoots(Tree.get(), {"c2", "c1"}, roots[1]);
    AddRoots(Tree.get(), {"b2", "b1"}, roots[2]);
    Tree->SetSortType(stCustom);
    std::vector<std::string> deleted;
    Tree->SetOnItemDeletion([&](TObject*, TClTreeItem* Item) { deleted.push_back(Name(Item)); });
    // While the roots are sorted the handler deletes c, while b's children are sorted it deletes d,
    // whose children are still waiting to be sorted.
    TClTreeItem* atRoots = roots[1];
    TClTreeItem* atB = roots[0];
    Tree->SetOnCompareItems([&](TObject*, TClTreeItem* A, TClTreeItem* B, int32_t& Res) {
        TClTreeItem*& victim = A->GetParent() ? atB : atRoots;
        if (victim) {
            std::exchange(victim, nullptr)->Delete();
            EXPECT_TRUE(deleted.empty());
        }
        Res = Clstrutils::WideCompareText(A->GetText(), B->GetText());
    });
    Tree->Sort(true);
    EXPECT_EQ(Order(Tree.get()), "a,b,b1,b2");
    std::sort(deleted.begin(), deleted.end());
    EXPECT_EQ(deleted, (std::vector<std::string>{"c", "c1", "c2", "d", "d1", "d2"}));
    ExpectNothingLeft(Tree.get());
    // The tree outlives this test's locals.
    Tree->SetOnItemDeletion(nullptr);
    Tree->SetOnCompareItems(nullptr);
}

// Sorting random trees against a plain model: every child list ordered by text, equal texts in the
// order the items were made.
TEST_F(ClTreeBare, RandomTreesSortLikeAPlainModel) {
    const unsigned seed = 4545;
    std::printf("[ seed ] %u\n", seed);
    std::mt19937 random(seed);
    for (int round = 0; round < 20; ++round) {
        Tree->GetItems()->Clear();
        std::vector<TClTreeItem*> made;
        int count = 1 + int(random() % 300);
        for (int i = 0; i < count; ++i) {
            TClTreeItem* parent = made.empty() || random() % 4 == 0 ? nullptr : made[random() % made.size()];
            // Few letters: many equal texts.
            std::string text(1 + random() % 2, char('a' + random() % 3));
            made.push_back(Tree->GetItems()->AddChild(parent, W(text)));
        }
        TSortDirs dir = random() % 2 ? sdAscend : sdDescend;
        Tree->SetSortDir(dir);
        Tree->Sort(true);
        std::vector<TClTreeItem*> expected;
        std::function<void(TClTreeItem*)> walk = [&](TClTreeItem* Parent) {
            std::vector<TClTreeItem*> children;
            for (int32_t i = 0; i < Parent->GetCount(); ++i)
                children.push_back(Parent->GetItems(i));
            std::sort(children.begin(), children.end(), [dir](TClTreeItem* A, TClTreeItem* B) {
                if (A->GetText() != B->GetText())
                    return dir == sdAscend ? A->GetText() < B->GetText() : B->GetText() < A->GetText();
                return dir == sdAscend ? A->GetSerial() < B->GetSerial() : B->GetSerial() < A->GetSerial();
            });
            for (TClTreeItem* child : children) {
                expected.push_back(child);
                walk(child);
            }
        };
        walk(Tree->GetRoot());
        ASSERT_EQ(int32_t(expected.size()), Tree->GetItems()->GetCount());
        for (size_t i = 0; i < expected.size(); ++i)
            ASSERT_EQ(Tree->GetItems()->GetItem(int32_t(i)), expected[i]) << "round " << round << " at " << i;
        ExpectNothingLeft(Tree.get());
    }
}

// Sorting by several sections: a click sorts by one, Shift-clicks add further ones.
class ClTreeSortClicks : public ClTreeShown {
protected:
    void TearDown() override {
        EXPECT_TRUE(GuiTest::KeysDown().empty());
        ClTreeShown::TearDown();
    }
    void Click(TClHeaderSection* Section, bool Shift) {
        HWND view = Tree->GetView()->GetHandle();
        if (Shift) GuiTest::PostKey(view, WM_KEYDOWN, VK_SHIFT);
        GuiTest::PumpUntilIdle();
        Tree->OnHeaderSectionClick(Tree->GetHeader(), Section);
        if (Shift) GuiTest::PostKey(view, WM_KEYUP, VK_SHIFT);
        GuiTest::PumpUntilIdle();
    }
};

TEST_F(ClTreeSortClicks, ShiftClicksSortBySeveralSections) {
    std::vector<TClHeaderSection*> columns = AddColumns(Tree, {sftText, sftNumber, sftText});
    Tree->SetSortMode(smClick);
    AddRoots(Tree, {"B|2|p", "A|10|q", "B|1|q", "A|2|p", "A|10|p"});
    struct Step {
        int Section;
        bool Shift;
        const char* Expected;
    };
    const Step steps[] = {
        // By the main text; equal texts in the order the items were made.
        {0, false, "A|10|q,A|2|p,A|10|p,B|2|p,B|1|q"},
        // Then by the number, ascending.
        {1, true, "A|2|p,A|10|q,A|10|p,B|1|q,B|2|p"},
        // Then by the third column.
        {2, true, "A|2|p,A|10|p,A|10|q,B|1|q,B|2|p"},
        // The number descending.
        {1, true, "A|10|p,A|10|q,A|2|p,B|2|p,B|1|q"},
        // A plain click starts over: the number alone, ascending.
        {1, false, "B|1|q,B|2|p,A|2|p,A|10|q,A|10|p"},
    };
    auto order = [this] {
        std::string s;
        for (int32_t i = 0; i < Tree->GetItems()->GetCount(); ++i) {
            TClTreeItem* item = Tree->GetItems()->GetItem(i);
            s += (i ? "," : "") + Name(item);
            for (int32_t c = 0; c < item->GetColText()->GetCount(); ++c) {
                WideString text = item->GetColText()->Get(c);
                s += "|" + std::string(text.begin(), text.end());
            }
        }
        return s;
    };
    for (const Step& step : steps) {
        Click(columns[size_t(step.Section)], step.Shift);
        EXPECT_EQ(order(), step.Expected) << "click on " << step.Section << (step.Shift ? " with Shift" : "");
    }
    ExpectNothingLeft(Tree);
}

} // namespace cltree_sort_test
