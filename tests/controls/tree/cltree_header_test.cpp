// The tree and its header: showing the columns, the main column, sorting on section clicks (with and
// without Shift), deleting sections, the lookup and the measure of password columns.
#include "tests/controls/tree/cltree_control_fixture.h"

#include "controls/foundation/climgfrm.h"
#include "controls/foundation/clvclutils.h"
#include "platform/gui/gdi.h"
#include "platform/gui/testsupport.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace cltree_header_test {

using namespace ClTreeTest;

namespace {

// The tree's headers with Count sections of 80 pixels, shown.
std::vector<TClHeaderSection*> AddSections(TCustomClTree* Tree, int Count) {
    std::vector<TClHeaderSection*> made;
    for (int i = 0; i < Count; ++i) {
        TClHeaderSection* section = Tree->GetHeaderSections()->AddSection();
        // With 80 pixels each, section i covers x from 80 * i to 80 * i + 79, which the tests that
        // click at fixed positions rely on.
        section->SetWidth(80);
        section->SetText(W("Column " + std::to_string(i)));
        made.push_back(section);
    }
    // Sections have to exist first: on a tree without any, SetShowColumns(true) leaves the columns
    // off.
    Tree->SetShowColumns(true);
    return made;
}

// Width of Text in the tree's font as the library's text drawing measures a single line.
int32_t TextWidth(TCustomClTree* Tree, const WideString& Text) {
    // The one-pixel bitmap only lends a canvas. DT_CALCRECT computes the rectangle and draws
    // nothing, so the text need not fit.
    TBitmap probe;
    probe.SetSize(1, 1);
    // The measured width depends on the font, so the tree's font goes into the canvas before its
    // handle is asked for.
    probe.GetCanvas()->GetFont()->Assign(Tree->GetFont());
    WideString text = Text;
    TRect r;
    Clvclutils::DrawTextW(probe.GetCanvas()->GetHandle(), text, r, DT_CALCRECT | DT_NOPREFIX | DT_SINGLELINE);
    return r.Width();
}

// One remaining section is enough to keep the columns shown; the property drops only when the
// second deletion empties the list.
TEST_F(ClTreeShown, DeletingTheLastSectionHidesTheColumns) {
    std::vector<TClHeaderSection*> sections = AddSections(Tree, 2);
    ASSERT_TRUE(Tree->GetShowColumns());
    Tree->GetHeaderSections()->DeleteSection(sections[0]);
    EXPECT_TRUE(Tree->GetShowColumns());
    Tree->GetHeaderSections()->DeleteSection(sections[1]);
    EXPECT_FALSE(Tree->GetShowColumns());
    // ShowColumns is already false here. The header's visibility and the view's top edge are read
    // after the pending messages have run.
    GuiTest::PumpUntilIdle();
    EXPECT_FALSE(Tree->GetHeader()->GetVisible());
    EXPECT_EQ(Tree->GetView()->GetTop(), 0);
    // Without sections the columns cannot be shown again.
    Tree->SetShowColumns(true);
    EXPECT_FALSE(Tree->GetShowColumns());
}

// The tree's HeaderImageForm is the header's image form, and a freed form leaves both.
TEST_F(ClTreeShown, HeaderImageFormIsTheHeadersAndForgottenWhenFreed) {
    auto* form = new TClImageForm(Form);
    Tree->SetHeaderImageForm(form);
    EXPECT_EQ(Tree->GetHeader()->GetImageForm(), form);
    EXPECT_EQ(Tree->GetHeaderImageForm(), form);
    // Freed ahead of its owner Form, so the tree has to drop its pointer on its own; the pump
    // afterwards lets pending messages run with no image form set.
    delete form;
    EXPECT_EQ(Tree->GetHeaderImageForm(), nullptr);
    GuiTest::PumpUntilIdle();
}

// An index past the last section falls back to column 0, while a negative one is ignored and the
// current column stays.
TEST_F(ClTreeBare, MainTreeColumnStaysWithinTheSections) {
    AddSections(Tree.get(), 3);
    struct Case {
        int32_t Set;
        int32_t Expected;
    };
    // From column 1: each step starts where the last one left the tree.
    Tree->SetMainTreeColumn(1);
    // The order carries the proof for -1: it follows the step that set 2, so the result 2 means
    // "unchanged" and not a reset to 0. With three sections, 3 is the first index out of range.
    for (const Case& c : {Case{5, 0}, Case{2, 2}, Case{-1, 2}, Case{3, 0}, Case{1, 1}}) {
        Tree->SetMainTreeColumn(c.Set);
        EXPECT_EQ(Tree->GetMainTreeColumn(), c.Expected) << "set " << c.Set;
    }
}

// Clicks on sections, as the header reports them to the tree.
class ClTreeHeaderClicks : public ClTreeShown {
protected:
    // The base SetUp comes first because the sections are added to its tree. Sections 1 and 2 get
    // their own field types so that a sort by them shows in the tree's sort type; section 0 keeps
    // its default, which sorts as text.
    void SetUp() override {
        ClTreeShown::SetUp();
        Sections = AddSections(Tree, 3);
        Sections[1]->SetFieldType(sftNumber);
        Sections[2]->SetFieldType(sftDate);
        Tree->SetOnHeaderColumnClick(
            [this](TObject*, int32_t Index) { Log.push_back("click " + std::to_string(Index)); });
        Tree->SetOnSortBegin([this](TObject*) { Log.push_back("sort begin"); });
        Tree->SetOnSortEnd([this](TObject*) { Log.push_back("sort end"); });
    }
    // A Shift key left down would turn the plain clicks of a later test into Shift clicks, so a
    // key still pressed fails the test that left it.
    void TearDown() override {
        EXPECT_TRUE(GuiTest::KeysDown().empty());
        ClTreeShown::TearDown();
    }
    // Hands the click straight to the tree's header handler, without the mouse. Shift is a real
    // key message to the view, and the queue is pumped before the call so that the key counts as
    // down while the handler runs, then again after its release.
    void Click(int Section, bool Shift = false) {
        HWND view = Tree->GetView()->GetHandle();
        if (Shift) GuiTest::PostKey(view, WM_KEYDOWN, VK_SHIFT);
        GuiTest::PumpUntilIdle();
        Tree->OnHeaderSectionClick(Tree->GetHeader(), Sections[Section]);
        if (Shift) GuiTest::PostKey(view, WM_KEYUP, VK_SHIFT);
        GuiTest::PumpUntilIdle();
    }
    // The sections' sort marks as "-", "A" and "D" in section order.
    std::string Marks() const {
        std::string s;
        // The sort mode indexes the string, so this holds only while unsorted, ascending and
        // descending are 0, 1 and 2. It reads through Sections, which must not hold a deleted
        // section.
        for (TClHeaderSection* section : Sections)
            s += "-AD"[section->GetSortMode()];
        return s;
    }
    // The current indexes in key order, so "21" means section 2 sorts before section 1. The index
    // is read from each section at the time of the call and shifts when an earlier section is
    // deleted. No list gives an empty string.
    std::string SortList() const {
        std::string s;
        TClList* list = Tree->GetSortSections();
        for (int32_t i = 0; list && i < list->GetCount(); ++i)
            s += std::to_string(static_cast<TClHeaderSection*>(list->Get(i))->GetIndex());
        return s;
    }
    std::vector<TClHeaderSection*> Sections;
    std::vector<std::string> Log;
};

TEST_F(ClTreeHeaderClicks, ClicksTurnTheSortMarkAndSort) {
    Tree->SetSortMode(smClick);
    Tree->SetSortDir(sdDescend);
    struct Step {
        int Section;
        const char* Marks;
        TSortDirs Dir;
        TSortTypes Type;
    };
    // An unsorted section takes the tree's direction; a sorted one turns it.
    const Step steps[] = {
        {1, "-D-", sdDescend, stNumber}, {1, "-A-", sdAscend, stNumber}, {1, "-D-", sdDescend, stNumber},
        {2, "--D", sdDescend, stDate},   {0, "D--", sdDescend, stText},
    };
    // Section 1 starts with the tree's descending order, then turns to ascending and back. The
    // tree is thus at descending again when sections 2 and 0 are clicked, and both begin with D.
    // Each newly clicked section takes the mark away from the previous one.
    for (const Step& step : steps) {
        Log.clear();
        Click(step.Section);
        EXPECT_EQ(Tree->GetSortSection(), step.Section);
        EXPECT_EQ(Marks(), step.Marks) << "click on " << step.Section;
        EXPECT_EQ(Tree->GetSortDir(), step.Dir);
        EXPECT_EQ(Tree->GetSortType(), step.Type);
        // The column click is reported before the sort starts, which gives a handler the chance to
        // act first.
        EXPECT_EQ(Log, (std::vector<std::string>{"click " + std::to_string(step.Section), "sort begin",
                                                 "sort end"}));
        EXPECT_TRUE(Tree->GetHeader()->GetMultiSort());
    }
}

// Goes through the header's own mouse handling, unlike the fixture's Click. x = 100 lies in
// section 1 (80..159), and with the direction left at its default the mark becomes A.
TEST_F(ClTreeHeaderClicks, AMouseClickOnASectionSorts) {
    Tree->SetSortMode(smClick);
    FormTest::Click(Tree->GetHeader(), 100, 5);
    EXPECT_EQ(Marks(), "-A-");
    EXPECT_EQ(Log, (std::vector<std::string>{"click 1", "sort begin", "sort end"}));
}

// The header's signs and owner-drawn sections reach the tree's events: real clicks on the expand sign
// (twice) and the filter sign of section 1, and the painting of an owner-drawn section 2.
TEST_F(ClTreeHeaderClicks, SignsAndOwnerDrawnSectionsReachTheTree) {
    Sections[1]->SetExpandable(true);
    Sections[1]->SetFilterEnabled(true);
    Sections[2]->SetStyle(ElhsOwnerDraw);
    Tree->SetOnHeaderSectionExpand(
        [this](TObject*, TClHeaderSection* s) { Log.push_back("expand " + std::to_string(s->GetIndex())); });
    Tree->SetOnHeaderSectionCollapse([this](TObject*, TClHeaderSection* s) {
        Log.push_back("collapse " + std::to_string(s->GetIndex()));
    });
    Tree->SetOnHeaderSectionFilterCall(
        [this](TObject*, int32_t Index) { Log.push_back("filter " + std::to_string(Index)); });
    Tree->SetOnHeaderColumnDraw([this](TObject*, TCanvas*, TClHeaderSection* s, TRect, bool) {
        Log.push_back("draw " + std::to_string(s->GetIndex()));
    });
    // A single entry shows that sections 0 and 1, which are not owner-drawn, raise no draw event.
    ControlTest::PaintNow(Tree->GetHeader());
    EXPECT_EQ(Log, std::vector<std::string>{"draw 2"});
    // Section 1 spans 80..159: its expand sign is at 149..156 x 2..9, its filter sign at 142..148 x 12..16.
    TClHeader* header = Tree->GetHeader();
    // Set to a value that neither check expects, so that a call which leaves the part untouched is
    // noticed.
    TClSectionPart part = espText;
    // Both positions are verified before the clicks, so a moved sign fails here and not as a
    // puzzling event log below.
    ASSERT_EQ(header->GetSectionAtEx(150, 5, part), Sections[1]);
    ASSERT_EQ(part, espExpandSign);
    ASSERT_EQ(header->GetSectionAtEx(144, 14, part), Sections[1]);
    ASSERT_EQ(part, espFilterSign);
    Log.clear();
    // The first click on the expand sign expands, the second at the same place collapses.
    for (auto [x, y] : {std::pair{150, 5}, std::pair{150, 5}, std::pair{144, 14}})
        FormTest::Click(header, x, y);
    // The clicks may repaint the header any number of times, so the draw entries are removed
    // before comparing. What remains has no "click 1": a hit on a sign does not count as a click
    // on the column.
    std::erase(Log, std::string("draw 2"));
    EXPECT_EQ(Log, (std::vector<std::string>{"expand 1", "collapse 1", "filter 1"}));
}

TEST_F(ClTreeHeaderClicks, WithoutClickSortingAClickOnlyReportsTheColumn) {
    // Neither mode sorts on a click: no sort events, no marks, and the sort section stays at 0.
    for (TSortModes mode : {smNone, smAdd}) {
        Tree->SetSortMode(mode);
        Log.clear();
        Click(2);
        EXPECT_EQ(Log, std::vector<std::string>{"click 2"});
        EXPECT_EQ(Marks(), "---");
        EXPECT_EQ(Tree->GetSortSection(), 0);
    }
}

TEST_F(ClTreeHeaderClicks, ShiftClicksBuildTheListOfFurtherSortSections) {
    Tree->SetSortMode(smAddClick);
    struct Step {
        int Section;
        bool Shift;
        const char* Marks;
        const char* List;
    };
    const Step steps[] = {
        {0, true, "A--", "0"},  {2, true, "A-A", "02"}, {0, true, "D-A", "02"}, {0, true, "--A", "2"},
        {1, true, "-AA", "21"}, {1, true, "-DA", "21"}, {0, false, "A--", ""},
    };
    // Shift clicks take a section through A, D and out of the list. Section 0 enters as "0", keeps
    // its first place when it turns to D ("02"), and leaves on its third click ("2"). Section 1 is
    // then appended behind 2 ("21"). The final click without Shift empties the list and leaves
    // section 0 as the only marked one.
    for (const Step& step : steps) {
        Log.clear();
        Click(step.Section, step.Shift);
        EXPECT_EQ(Marks(), step.Marks) << "click on " << step.Section;
        EXPECT_EQ(SortList(), step.List) << "click on " << step.Section;
        // The step that takes section 0 out of the list sorts as well, now by the keys that are
        // left.
        EXPECT_EQ(Log.back(), "sort end");
    }
}

TEST_F(ClTreeHeaderClicks, AClickHandlerThatDeletesTheSectionStopsTheSort) {
    Tree->SetSortMode(smClick);
    // Replaces the logging handler from SetUp, so the log can only receive sort events in this
    // test.
    Tree->SetOnHeaderColumnClick(
        [this](TObject*, int32_t) { Tree->GetHeaderSections()->DeleteSection(Sections[1]); });
    // The section passed to the tree is freed while its click is being handled, so the tree must
    // not go on to sort by it. Sections[1] dangles afterwards, which is why neither Marks nor
    // SortList is used below.
    Click(1);
    EXPECT_EQ(Tree->GetHeaderSections()->GetCount(), 2);
    EXPECT_EQ(Log, std::vector<std::string>{});
    EXPECT_EQ(Tree->GetSortSection(), 0);
}

TEST_F(ClTreeHeaderClicks, DeletedSectionsLeaveTheSortList) {
    Tree->SetSortMode(smAddClick);
    Click(1, true);
    Click(2, true);
    ASSERT_EQ(SortList(), "12");
    Tree->GetHeaderSections()->DeleteSection(Sections[1]);
    // The fixture's own list must lose the freed pointer too; Sections[1] then names the former
    // third section.
    Sections.erase(Sections.begin() + 1);
    // The former third section is now Index 1.
    EXPECT_EQ(SortList(), "1");
    // The sort section beyond the remaining sections is dropped.
    Click(1);
    ASSERT_EQ(Tree->GetSortSection(), 1);
    // One section is left, with index 0. The sort section 1 no longer exists and becomes -1, not
    // 0.
    Tree->GetHeaderSections()->DeleteSection(Sections[1]);
    EXPECT_EQ(Tree->GetSortSection(), -1);
    EXPECT_EQ(SortList(), "");
}

// Every road by which the header's sections are replaced or cleared frees the sections the tree holds
// as further sort keys: the tree lets go of them at once, and the next sort with ties (which compares by
// those keys) reads none of them.
TEST_F(ClTreeHeaderClicks, SectionsReplacedOrClearedLeaveTheSortList) {
    // Saved before any click, while no section is marked, so Shift clicks on sections read back
    // from it start from an unsorted state.
    TMemoryStream saved;
    Tree->GetHeaderSections()->SaveToStream(&saved);
    // The fixture's address in the name keeps fixtures that are alive at the same time in one
    // process from sharing a file.
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() /
        ("cltree_header_test_" + std::to_string(reinterpret_cast<uintptr_t>(this)) + ".bin");
    Tree->GetHeaderSections()->SaveToFile(file.string());
    TMemoryStream form;
    // Writes the whole header component, so that reading it back replaces the sections through the
    // property and not through a load method.
    form.WriteComponent(Tree->GetHeader());
    const struct {
        const char* Road;
        std::function<void(TClHeaderSections*)> Replace;
    } roads[] = {
        {"LoadFromStream",
         [&](TClHeaderSections* S) {
             // Writing and each earlier read leave the stream at its end, so it is rewound before
             // every use.
             saved.SetPosition(0);
             S->LoadFromStream(&saved);
         }},
        {"LoadFromFile", [&](TClHeaderSections* S) { S->LoadFromFile(file.string()); }},
        {"the form property Data",
         [&](TClHeaderSections*) {
             form.SetPosition(0);
             form.ReadComponent(Tree->GetHeader());
         }},
        {"Clear", [&](TClHeaderSections* S) { S->Clear(); }},
    };
    // Three items whose main texts tie, so that a sort asks the further keys.
    TClTreeItems* items = Tree->GetItems();
    // Entry 0 of ColText is the cell of section 1, the main text being column 0. The main texts
    // tie, while "2", "1" and "3" differ, so the order is left to the further keys.
    for (const char* column : {"2", "1", "3"})
        items->AddChild(nullptr, u"same")->GetColText()->Add(W(column));
    Tree->SetSortMode(smAddClick);
    for (const auto& road : roads) {
        SCOPED_TRACE(road.Road);
        // A road may leave the tree with no sections; the saved three are read back because the
        // clicks below need sections 1 and 2.
        if (Tree->GetHeaderSections()->GetCount() == 0) {
            saved.SetPosition(0);
            Tree->GetHeaderSections()->LoadFromStream(&saved);
        }
        // The pointers of the previous round name sections that the last road freed, so they are
        // collected anew before Click uses them.
        Sections.clear();
        for (int32_t i = 0; i < Tree->GetHeaderSections()->GetCount(); ++i)
            Sections.push_back(Tree->GetHeaderSections()->GetSection(i));
        Click(1, true);
        Click(2, true);
        // Without two entries in the list beforehand, the check for zero after the replacement
        // would prove nothing.
        ASSERT_EQ(Tree->GetSortSections()->GetCount(), 2);
        road.Replace(Tree->GetHeaderSections());
        // Counted before anything in the list is looked at: a kept pointer would name a freed section.
        EXPECT_EQ(Tree->GetSortSections()->GetCount(), 0);
        Tree->Sort(true);
        GuiTest::PumpUntilIdle();
    }
    std::filesystem::remove(file);
}

// A read that brings no sections back leaves the tree without columns to show, as deleting the last
// section does; a read that replaces sections keeps them shown.
TEST_F(ClTreeShown, ReadingSectionsThatReplaceTheOldOnesKeepsTheColumnsOnlyWhenThereAreAny) {
    AddSections(Tree, 2);
    TMemoryStream two;
    Tree->GetHeaderSections()->SaveToStream(&two);
    // Saving left the position at the end; without the rewind the load would find no data.
    two.SetPosition(0);
    Tree->GetHeaderSections()->LoadFromStream(&two);
    EXPECT_TRUE(Tree->GetShowColumns());
    EXPECT_EQ(Tree->GetHeaderSections()->GetCount(), 2);
    // The length is given because the data contains zero bytes, at which a plain C string would
    // end.
    TStringStream none(std::string("\xF4\xFF\xFF\xFF\0\0\0\0", 8));
    Tree->GetHeaderSections()->LoadFromStream(&none);
    EXPECT_EQ(Tree->GetHeaderSections()->GetCount(), 0);
    EXPECT_FALSE(Tree->GetShowColumns());
    GuiTest::PumpUntilIdle();
    EXPECT_FALSE(Tree->GetHeader()->GetVisible());
}

TEST_F(ClTreeShown, PasswordColumnMeasuresSixAsterisks) {
    std::vector<TClHeaderSection*> sections = AddSections(Tree, 2);
    TClTreeItem* item = Tree->GetItems()->AddChild(nullptr, u"item");
    TPoint plain;
    // The reference is measured with six real asterisks before the column becomes a password
    // column. The cell adds 4 pixels to the text's own width.
    item->GetColText()->Add(u"******");
    Tree->MeasureCellText(item, 1, plain);
    ASSERT_EQ(plain.X, TextWidth(Tree, u"******") + 4);
    sections[1]->SetPassword(true);
    // An empty, a short and a long text must all measure alike, so that the column's width tells
    // nothing about the length of a password.
    for (const char* text : {"", "a", "a much longer text than six asterisks"}) {
        item->GetColText()->Put(0, W(text));
        TPoint size;
        EXPECT_TRUE(Tree->MeasureCellText(item, 1, size));
        EXPECT_EQ(size.X, plain.X) << "text \"" << text << "\"";
        EXPECT_EQ(size.Y, plain.Y);
    }
}

TEST_F(ClTreeShown, MainCellCountsIndentCheckBoxAndPictures) {
    auto images = SolidImages({clRed});
    TClTreeItem* item = Tree->GetItems()->AddChild(nullptr, u"Tuesday");
    item->SetShowCheckBox(true);
    item->SetImageIndex(0);
    const int32_t text = TextWidth(Tree, u"Tuesday");
    // The divisions are integer ones, as in the expected widths: 17 * 3 / 5 is 10, 17 / 3 is 5 and
    // 17 / 5 is 3.
    const int32_t gap = 17 * 3 / 5;
    const int32_t box = Tree->GetCheckBoxSize();
    struct Case {
        bool ShowRoot, ShowButtons, Images, EmptyImages2, CheckBoxes;
        int32_t Expected; // without the text and the gap before it
    };
    // The parts simply add up. In the fifth case they are 17 + 16 + 16 + 5 = 54, to which the text
    // and the gap of 10 come. Root lines or buttons alone give the full 17; with neither, only 3
    // remain.
    const Case cases[] = {
        {false, true, false, false, false, 17}, // root buttons give the full indent
        {true, false, false, false, false, 17},
        {false, false, false, false, false, 17 / 5},
        {false, true, true, false, false, 17 + 16},              // no second picture: one image width
        {false, true, true, true, false, 17 + 16 + 16 + 17 / 3}, // an empty second picture shown
        {false, true, false, false, true, 17 + box},
        {false, true, true, false, true, 17 + box + 16 + 17 / 3},
    };
    for (const Case& c : cases) {
        // All five options are set on each pass, so no case depends on what the one before it left
        // behind.
        Tree->SetShowRoot(c.ShowRoot);
        Tree->SetShowButtons(c.ShowButtons);
        Tree->SetImages(c.Images ? images.get() : nullptr);
        Tree->SetShowEmptyImages2(c.EmptyImages2);
        Tree->SetShowCheckboxes(c.CheckBoxes);
        TPoint size;
        Tree->MeasureCell(item, -1, size);
        EXPECT_EQ(size.X, c.Expected + text + gap) << "case " << (&c - cases);
    }
    // The picture list belongs to this test and is gone before the fixture's tree, so the tree has
    // to let go of it first.
    Tree->SetImages(nullptr);
}

TEST_F(ClTreeShown, AutoSizeInsideABracketWaitsForItsEnd) {
    std::vector<TClHeaderSection*> sections = AddSections(Tree, 2);
    sections[1]->SetAutoSize(true);
    // Read after AutoSize is switched on, so that a change made by that call itself is not taken
    // for one made inside the bracket.
    const int32_t before = sections[1]->GetWidth();
    Tree->GetItems()->BeginUpdate();
    TClTreeItem* item = Tree->GetItems()->AddChild(nullptr, u"item");
    item->GetColText()->Add(u"a cell text far wider than the caption of its column");
    // Both requests fall inside the bracket, so the widths checked next are still the old ones;
    // EndUpdate carries them out.
    Tree->AutoSizeColumn(1);
    Tree->AutoSizeAllColumns();
    EXPECT_EQ(sections[1]->GetWidth(), before);
    EXPECT_EQ(sections[0]->GetWidth(), 80);
    Tree->GetItems()->EndUpdate();
    const int32_t cell = Tree->MeasureColumnWidth(1, true);
    // If the cell were no wider than the old width, the final comparison could pass without any
    // resizing.
    ASSERT_GT(cell, before);
    EXPECT_EQ(sections[1]->GetWidth(), cell);
    // A section without AutoSize keeps its width.
    EXPECT_EQ(sections[0]->GetWidth(), 80);
}

TEST_F(ClTreeShown, LookupFocusesTheFirstItemWhoseCellBeginsWithTheText) {
    std::vector<TClHeaderSection*> sections = AddSections(Tree, 2);
    std::vector<TClTreeItem*> items = Fill(Tree, 3, 2);
    // R0 R0.0 R0.1 R1 R1.0 R1.1 R2 R2.0 R2.1, every parent collapsed.
    const char* cells[] = {"Oslo", "Bergen", "Bodhi", "Tromso", "Bodo", "Narvik", "Alta", "Bod", "Kirkenes"};
    // The looked-up texts are in column 1, so they go into entry 0 of ColText; the items' own
    // names play no part in the search.
    for (size_t i = 0; i < items.size(); ++i)
        items[i]->GetColText()->Add(W(cells[i]));
    std::vector<std::string> seen;
    Tree->SetOnHeaderLookup([&](TObject*, TClHeaderSection*, AnsiString& Text) {
        // Recorded before the handler changes the text, so the list holds what was typed: "x", not
        // "NAR".
        seen.push_back(Text);
        if (Text == "x") Text = "NAR";
    });
    struct Case {
        const char* Typed;
        bool AutoLookup;
        const char* Focused;
    };
    const Case cases[] = {
        {"BODO", true, "R1.0"}, // the first whose cell begins so, whatever the case
        {"tro", true, "R1"},
        {"x", true, "R1.1"},    // the handler changed the text
        {"zz", true, "R1.1"},   // nothing found: the focus stays
        {"oslo", false, "R1.1"} // without AutoLookup only the event
    };
    // The cases share one tree and build on each other: "zz" keeps the R1.1 that "x" reached.
    // "BODO" passes over "Bodhi" and finds "Bodo" at R1.0, although its parent is collapsed.
    for (const Case& c : cases) {
        Tree->SetAutoLookup(c.AutoLookup);
        AnsiString text = c.Typed;
        Tree->OnHeaderSectionLookup(Tree->GetHeader(), sections[1], text);
        EXPECT_EQ(Name(Tree->GetFocused()), c.Focused) << c.Typed;
    }
    // The last entry shows that the event is raised even with AutoLookup off, when the tree does
    // not search.
    EXPECT_EQ(seen, (std::vector<std::string>{"BODO", "tro", "x", "zz", "oslo"}));
}

TEST_F(ClTreeShown, AutoSizeRequestSizesTheSectionToItsWidestCell) {
    std::vector<TClHeaderSection*> sections = AddSections(Tree, 2);
    TClTreeItem* item = Tree->GetItems()->AddChild(nullptr, u"item");
    item->GetColText()->Add(u"a rather long cell text for the second column");
    int32_t cell = Tree->MeasureColumnWidth(1, true);
    // The cell must be wider than the caption, otherwise the width reached below could come from
    // the caption.
    ASSERT_GT(cell, Tree->GetHeader()->MeasureSectionWidth(sections[1]));
    std::vector<int32_t> resized, asked;
    Tree->SetOnHeaderColumnResize([&](TObject*, int32_t Index) { resized.push_back(Index); });
    Tree->SetOnHeaderSectionAutoSize([&](TObject*, int32_t Index) { asked.push_back(Index); });
    // Without AutoResizeColumns the program is asked.
    Tree->SetAutoResizeColumns(false);
    // The tree only passes the request on here: the width stays at 80 and no resize is reported.
    Tree->HeaderSectionAutoSizeHandler(Tree->GetHeader(), sections[1]);
    EXPECT_EQ(sections[1]->GetWidth(), 80);
    EXPECT_EQ(asked, std::vector<int32_t>{1});
    Tree->SetAutoResizeColumns(true);
    Tree->HeaderSectionAutoSizeHandler(Tree->GetHeader(), sections[1]);
    EXPECT_EQ(sections[1]->GetWidth(), cell);
    EXPECT_EQ(resized, std::vector<int32_t>{1});
    // Still the one entry from before: when the tree sizes the column itself, it raises the resize
    // event and does not ask the program.
    EXPECT_EQ(asked, std::vector<int32_t>{1});
}

TEST_F(ClTreeShown, MovingASectionReportsTheMovedColumn) {
    std::vector<TClHeaderSection*> sections = AddSections(Tree, 3);
    std::vector<std::string> moves;
    Tree->SetOnHeaderColumnMove(
        [&](TObject* Sender, TClHeaderSection* Section, int32_t OldPos, int32_t NewPos) {
            EXPECT_EQ(Sender, Tree);
            // The program is told only after the tree has left its update state.
            EXPECT_FALSE(Tree->GetUpdating());
            moves.push_back(std::to_string(Section->GetIndex()) + ":" + std::to_string(OldPos) + ">" +
                            std::to_string(NewPos));
        });
    // A section keeps its index while its position changes. Moving section 2 to the front gives
    // the order 2, 0, 1, so section 0 is at position 1 when the second call moves it, hence
    // "0:1>2".
    Tree->GetHeaderSections()->MoveSection(sections[2], 0);
    Tree->GetHeaderSections()->MoveSection(sections[0], 2);
    EXPECT_EQ(moves, (std::vector<std::string>{"2:2>0", "0:1>2"}));
}

TEST_F(ClTreeShown, HidingSectionsUntilTheColumnsFitScrollsBackToTheStart) {
    std::vector<TClHeaderSection*> sections = AddSections(Tree, 3);
    Fill(Tree, 3, 0);
    GuiTest::PumpUntilIdle();
    // Scrolling needs columns wider than the view. Three sections make 240 pixels; hiding one
    // leaves 160.
    ASSERT_GT(Tree->GetHeader()->GetColumnsWidth(), Tree->GetView()->GetWidth());
    Tree->SetLeftPosition(30);
    GuiTest::PumpUntilIdle();
    ASSERT_EQ(Tree->GetLeftPosition(), 30);
    sections[2]->SetVisible(false);
    GuiTest::PumpUntilIdle();
    // With nothing left to scroll to, an offset of 30 would cut off the first column. Tree and
    // header are both checked because they must scroll together.
    EXPECT_EQ(Tree->GetLeftPosition(), 0);
    EXPECT_EQ(Tree->GetHeader()->GetLeftPos(), 0);
}

TEST_F(ClTreeShown, StickySectionsFillTheViewAsTheTreeIsResized) {
    TClHeaderSections* sections = Tree->GetHeaderSections();
    sections->AddSection()->SetWidth(50);
    sections->AddSection()->SetWidth(150);
    Tree->SetShowColumns(true);
    Tree->SetStickyHeaderSections(true);
    // Shrinks, grows and shrinks again, so a proportion lost in one step would show in the next.
    for (int32_t width : {100, 260, 200}) {
        Tree->SetBounds(10, 10, width, 100);
        GuiTest::PumpUntilIdle();
        EXPECT_EQ(Tree->GetHeader()->GetColumnsWidth(), Tree->GetView()->GetWidth()) << width;
        // The starting widths 50 and 150 set a ratio of 1 to 3. Whole pixels cannot always keep it
        // exactly, and an error in the first section counts three times: of 98 pixels, 24 and 74
        // give 72 against 74.
        EXPECT_NEAR(sections->GetSectionByPos(0)->GetWidth() * 3, sections->GetSectionByPos(1)->GetWidth(), 3)
            << width;
    }
}

} // namespace
} // namespace cltree_header_test
