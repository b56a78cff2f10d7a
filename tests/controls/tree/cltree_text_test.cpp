// The tree's text exchange: lines with leading TABs give the depth, further TABs the columns; writing
// gives one line per item in absolute order.
#include "tests/controls/tree/cltree_control_fixture.h"

#include "controls/tree/cltree.h"
#include "platform/rtl/codepages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cltree_text_test {

using ClTreeTest::Name;
using ClTreeTest::W;

namespace {

// Checks how a tree loads its items from lines of text and writes them back. Load passes narrow
// lines to the item collection, Shape shows the resulting nesting, and Saved returns the lines the
// collection writes, so a test can compare both directions with literals. The tests cover depth,
// column fields, narrow and wide lists, assignment, an exception during loading and virtual items.
// Column settings must be in place before loading or saving, because they decide which field is an
// item's main text and which columns are written.
class ClTreeText : public ClTreeBare {
protected:
    TClTreeItems* Items() const { return Tree->GetItems(); }
    void Load(const std::vector<std::string>& Lines) {
        TStringList list;
        for (const std::string& line : Lines)
            list.Add(line);
        Items()->LoadFromStringList(&list);
    }
    std::vector<std::string> Saved() const {
        TStringList list;
        // Saving must replace the list's contents; if it only appended, this line would turn up in
        // every expected result.
        list.Add("stale");
        Items()->SaveToStringList(&list);
        std::vector<std::string> lines;
        for (int i = 0; i < list.GetCount(); ++i)
            lines.push_back(list.Get(i));
        return lines;
    }
    // The tree as "A(B(C)) D".
    std::string Shape(const TClTreeItem* Parent = nullptr) const {
        std::string s;
        // A null Parent stands for the root level, which is read through the collection because
        // there is no item to ask.
        int32_t n = Parent ? Parent->GetCount() : Items()->GetRootCount();
        for (int32_t i = 0; i < n; ++i) {
            TClTreeItem* child = Parent ? Parent->GetItems(i) : Items()->GetRootItem(i);
            s += (i ? " " : "") + Name(child);
            if (child->GetHasChildren()) s += "(" + Shape(child) + ")";
        }
        return s;
    }
    // Columns shown, with Sections header sections.
    void ShowColumns(int Sections) {
        // Adds to the sections already there, so a second call in one test would raise the number.
        for (int i = 0; i < Sections; ++i)
            Tree->GetHeaderSections()->AddSection();
        Tree->SetShowColumns(true);
        ASSERT_TRUE(Tree->GetShowColumns());
    }
};

TEST_F(ClTreeText, LeadingTabsGiveTheDepth) {
    struct Case {
        std::vector<std::string> Lines;
        const char* Shape;
    };
    // In the second case B has three TABs but follows A at depth 0, so it lands at depth 1; C with
    // one TAB is then its sibling. In the third case A has no line before it and becomes a root in
    // spite of its two TABs.
    const Case cases[] = {
        {{"A", "\tB", "\t\tC", "D"}, "A(B(C)) D"},
        // More than one level deeper than the line before: one level deeper.
        {{"A", "\t\t\tB", "\tC"}, "A(B C)"},
        {{"\t\tA", "B"}, "A B"},
        {{"A", "\tB", "\t\tC", "\t\t\tD", "\tE", "F"}, "A(B(C(D)) E) F"},
        {{}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Shape);
        // Gives loading something to replace. If the old items survived, "old" and the previous
        // case's items would appear in Shape.
        Items()->AddChild(nullptr, u"old");
        Load(c.Lines);
        EXPECT_EQ(Shape(), c.Shape);
        EXPECT_EQ(Items()->CheckIntegrity(), "");
        EXPECT_FALSE(Tree->GetUpdating());
    }
    Load({"A", "\tB", "\t\tC", "D"});
    EXPECT_EQ(Saved(), (std::vector<std::string>{"A", "\tB", "\t\tC", "D"}));
}

TEST_F(ClTreeText, WithoutColumnsTheFirstFieldIsTheMainText) {
    // In the second line the first TAB is depth; the rest splits into "p", "", "q" and "", so p
    // gets three column texts after its main text.
    Load({"x\ty\tz", "\tp\t\tq\t"});
    TClTreeItem* x = Items()->GetItem(0);
    EXPECT_EQ(Name(x), "x");
    ASSERT_EQ(x->GetColText()->GetCount(), 2);
    EXPECT_EQ(x->GetColText()->Get(0), u"y");
    EXPECT_EQ(x->GetColText()->Get(1), u"z");
    // Empty fields count, also the last.
    TClTreeItem* p = Items()->GetItem(1);
    EXPECT_EQ(Name(p), "p");
    ASSERT_EQ(p->GetColText()->GetCount(), 3);
    EXPECT_EQ(p->GetColText()->Get(0), u"");
    EXPECT_EQ(p->GetColText()->Get(1), u"q");
    EXPECT_EQ(p->GetColText()->Get(2), u"");
    // Without columns only the main text is written, so a load followed by a save drops the column
    // texts.
    EXPECT_EQ(Saved(), (std::vector<std::string>{"x", "\tp"}));
}

TEST_F(ClTreeText, WithColumnsTheMainTreeColumnsFieldIsTheMainText) {
    ShowColumns(3);
    Tree->SetMainTreeColumn(1);
    // Field 1 becomes the main text and the others close up around it: "a", "b", "c" gives main
    // text b with column texts a at 0 and c at 1. In the second line the first TAB is depth,
    // leaving "d" and "e", so e is the main text.
    Load({"a\tb\tc", "\td\te", "f\tg\th\ti"});
    TClTreeItem* b = Items()->GetItem(0);
    EXPECT_EQ(Name(b), "b");
    EXPECT_EQ(b->GetColText()->Get(0), u"a");
    EXPECT_EQ(b->GetColText()->Get(1), u"c");
    EXPECT_EQ(Name(Items()->GetItem(1)), "e");
    // Columns beyond the item's texts are written empty, texts beyond the columns are left out.
    EXPECT_EQ(Saved(), (std::vector<std::string>{"a\tb\tc", "\td\te\t", "f\tg\th"}));
}

TEST_F(ClTreeText, NarrowListsAreAnsiAndWideListsKeepEveryCharacter) {
    const WideString wide = u"Gr\u00FC\u00DFe \u2603";
    TClWideStringList lines;
    lines.Add(wide);
    lines.Add(u"\tchild");
    Items()->LoadFromWideStringList(&lines);
    EXPECT_EQ(Items()->GetItem(0)->GetText(), wide);
    TClWideStringList back;
    Items()->SaveToWideStringList(&back);
    EXPECT_TRUE(back.Equals(&lines));

    const std::vector<std::string> saved = Saved();
    ASSERT_EQ(saved.size(), 2u);
    // Compared with the converter's own result rather than fixed bytes, so the expectation follows
    // the ANSI code page in use.
    EXPECT_EQ(saved[0], Codepages::WideToAnsi(wide));
    Load({Codepages::WideToAnsi(u"\u00C4pfel")});
    EXPECT_EQ(Items()->GetItem(0)->GetText(), u"\u00C4pfel");
}

TEST_F(ClTreeText, AssigningAListLoadsItsLines) {
    TStringList narrow;
    narrow.Add("one");
    narrow.Add("\ttwo");
    Items()->Assign(&narrow);
    EXPECT_EQ(Shape(), "one(two)");
    TClWideStringList wide;
    wide.Add(u"three");
    Items()->Assign(&wide);
    // The second assignment replaces the first tree instead of adding to it.
    EXPECT_EQ(Shape(), "three");
}

TEST_F(ClTreeText, AnExceptionWhileLoadingClosesTheBracket) {
    int changes = 0;
    Tree->SetOnItemChange([&](TObject*, TClTreeItem*, TItemChangeMode) {
        // The second change event throws, so loading stops partway with the bracket open; the
        // exception must reach the caller, the bracket must close, and the items loaded so far
        // must still be consistent.
        if (++changes == 2) throw Exception("handler");
    });
    EXPECT_THROW(Load({"A", "B", "C"}), Exception);
    EXPECT_FALSE(Tree->GetUpdating());
    EXPECT_EQ(Items()->CheckIntegrity(), "");
}

TEST_F(ClTreeText, AVirtualTreeWritesWhatTheProgramSupplies) {
    Tree->SetVirtualityLevel(vlTextAndStyles);
    Tree->SetOnVirtualTextNeeded([](TObject*, TClTreeItem* Item, int32_t Section, WideString& Text) {
        // Writes tag and section into the text, so the saved lines show which section was asked
        // for.
        Text = W(std::to_string(Item->GetTag()) + ":" + std::to_string(Section));
    });
    TClTreeItem* a = Items()->AddChild(nullptr, u"");
    a->SetTag(1);
    Items()->AddChild(a, u"")->SetTag(2);
    // Without columns the text is requested with section -1, the main text. Depth still comes from
    // the tree, hence the TAB before item 2.
    EXPECT_EQ(Saved(), (std::vector<std::string>{"1:-1", "\t2:-1"}));
    ShowColumns(2);
    // With two columns each section is requested in turn. In the second line the first TAB is
    // depth and the next one separates the columns.
    EXPECT_EQ(Saved(), (std::vector<std::string>{"1:0\t1:1", "\t2:0\t2:1"}));
}

} // namespace
} // namespace cltree_text_test
