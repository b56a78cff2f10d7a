// The header's sections: keys and their renumbering, moving (with the locked section), the order
// text, the notices each property change raises, parents and effective visibility, and copying.
#include "controls/tree/clheader.h"
#include "platform/rtl/sysutils.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace clheader_sections_test {

namespace {

// A header without a window whose notices are written to a log, one line each.
class ClHeaderSections : public ::testing::Test {
protected:
    void SetUp() override {
        Header = std::make_unique<TClHeader>(nullptr);
        Sections = Header->GetSections();
        auto name = [](TClHeaderSection* s) { return s ? "i" + std::to_string(s->GetIndex()) : "nil"; };
        Header->SetOnSectionCreate(
            [&, name](TObject*, TClHeaderSection* s) { Log.push_back("create " + name(s)); });
        Header->SetOnSectionDelete(
            [&, name](TObject*, TClHeaderSection* s) { Log.push_back("delete " + name(s)); });
        Header->SetOnSectionResize(
            [&, name](TObject*, TClHeaderSection* s) { Log.push_back("resize " + name(s)); });
        Header->SetOnSectionShowHide(
            [&, name](TObject*, TClHeaderSection* s) { Log.push_back("showhide " + name(s)); });
        Header->SetOnSectionAutoSize(
            [&, name](TObject*, TClHeaderSection* s) { Log.push_back("autosize " + name(s)); });
        Header->SetOnSectionChange([&, name](TObject*, TClHeaderSection* s, TSectionChangeMode m) {
            Log.push_back("change " + name(s) + " " + std::to_string(m));
        });
        Header->SetOnSectionMove([&, name](TObject*, TClHeaderSection* s, int32_t from, int32_t to) {
            Log.push_back("move " + name(s) + " " + std::to_string(from) + ">" + std::to_string(to));
        });
    }
    // Count sections with Index 0..Count-1, the log emptied afterwards.
    void Add(int Count) {
        for (int i = 0; i < Count; ++i)
            Sections->AddSection();
        Log.clear();
    }
    // The Index values in display order.
    std::vector<int32_t> Order() const {
        std::vector<int32_t> order;
        for (int32_t i = 0; i < Sections->GetCount(); ++i)
            order.push_back(Sections->GetSectionByPos(i)->GetIndex());
        return order;
    }
    TClHeaderSection* S(int32_t Index) const { return Sections->GetSection(Index); }

    std::unique_ptr<TClHeader> Header;
    TClHeaderSections* Sections = nullptr;
    std::vector<std::string> Log;
};

using Strings = std::vector<std::string>;

TEST_F(ClHeaderSections, NewSectionsTakeTheSmallestFreeIndexAndDeletingRenumbers) {
    Add(3);
    EXPECT_EQ(Order(), (std::vector<int32_t>{0, 1, 2}));
    Sections->DeleteSection(Sections->GetSectionByPos(1));
    EXPECT_EQ(Order(), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(Sections->AddSection()->GetIndex(), 2);
    EXPECT_NE(S(0)->GetIntTag(), S(1)->GetIntTag());
    EXPECT_NE(S(1)->GetIntTag(), S(2)->GetIntTag());
    EXPECT_EQ(Sections->GetSectionByIntTag(S(2)->GetIntTag()), S(2));
    EXPECT_THROW(Sections->DeleteSection(nullptr), EClHeaderError);
}

TEST_F(ClHeaderSections, CreationAndDeletionAreNotedOncePerOutermostUpdate) {
    Header->BeginUpdate();
    for (int i = 0; i < 3; ++i)
        Sections->AddSection();
    EXPECT_TRUE(Log.empty());
    Header->EndUpdate();
    EXPECT_EQ(Log, (Strings{"create nil"}));
    Log.clear();
    Sections->BeginUpdate();
    Sections->DeleteSection(S(0));
    Sections->DeleteSection(S(0));
    Sections->AddSection();
    Sections->EndUpdate();
    EXPECT_EQ(Log, (Strings{"delete nil", "create nil"}));
    Log.clear();
    Sections->Clear();
    EXPECT_TRUE(Log.empty());
    EXPECT_EQ(Sections->GetCount(), 0);
}

// A stream read that replaces sections reports their deletion once, after the new ones are in (so that a
// follower counts what the read left); a read into an empty header deletes nothing. Every section that
// goes, by any road, is told to OnSectionGone before it is destroyed, the locked one included.
TEST_F(ClHeaderSections, AReadThatReplacesSectionsReportsTheirDeletion) {
    Add(2);
    TMemoryStream two;
    Sections->SaveToStream(&two);
    std::vector<TClHeaderSection*> gone;
    TObject* header = Header.get();
    Header->SetOnSectionGone([&, header](TObject* Sender, TClHeaderSection* S) {
        EXPECT_EQ(Sender, header);
        EXPECT_GE(Sections->IndexOfSection(S), 0) << "told while the section still stands";
        gone.push_back(S);
    });
    Header->SetLockedSection(S(1));
    Log.clear();
    const std::vector<TClHeaderSection*> old{Sections->GetSectionByPos(0), Sections->GetSectionByPos(1)};
    two.SetPosition(0);
    Sections->LoadFromStream(&two);
    EXPECT_EQ(Log, (Strings{"create nil", "create nil", "delete nil"}));
    EXPECT_EQ(gone, old);
    EXPECT_EQ(Header->GetLockedSection(), nullptr);

    const std::string empty("\xF4\xFF\xFF\xFF\0\0\0\0", 8);
    Log.clear();
    TStringStream none(empty);
    Sections->LoadFromStream(&none);
    EXPECT_EQ(Log, (Strings{"delete nil"}));
    Log.clear();
    TStringStream again(empty);
    Sections->LoadFromStream(&again);
    EXPECT_TRUE(Log.empty()) << "nothing was there to delete";

    // A read that fails after replacing the sections reports the deletion too.
    Add(1);
    gone.clear();
    TStringStream cut(std::string("\xF4\xFF\xFF\xFF\x01\0\0\0", 8));
    EXPECT_THROW(Sections->LoadFromStream(&cut), EReadError);
    EXPECT_EQ(Log, (Strings{"delete nil"}));
    EXPECT_EQ(gone.size(), 1u);

    // Deleting, clearing and destroying the header tell of every section too.
    Add(3);
    gone.clear();
    Sections->DeleteSection(S(1));
    EXPECT_EQ(gone.size(), 1u);
    Sections->Clear();
    EXPECT_EQ(gone.size(), 3u);
    Add(2);
    gone.clear();
    Header.reset();
    EXPECT_EQ(gone.size(), 2u);
}

TEST_F(ClHeaderSections, MovingReportsTheMovedSectionAndKeepsTheLockedOneFirst) {
    struct Case {
        const char* What;
        int32_t Locked; // Index of the locked section, -1 for none
        int32_t Moved, NewPos;
        std::vector<int32_t> Order;
        Strings Log;
    };
    const Case cases[] = {
        {"forward", -1, 0, 2, {1, 2, 0}, {"move i0 0>2"}},
        {"backward", -1, 2, 0, {2, 0, 1}, {"move i2 2>0"}},
        {"to the front past a locked section", 0, 2, 0, {0, 2, 1}, {"move i2 2>1"}},
        {"the locked section away from the front", 0, 0, 2, {0, 1, 2}, {}},
        {"the locked section to the front", 0, 0, 0, {0, 1, 2}, {"move i0 0>0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Sections->Clear();
        Add(3);
        Header->SetLockedSection(c.Locked >= 0 ? S(c.Locked) : nullptr);
        Log.clear();
        Sections->MoveSection(S(c.Moved), c.NewPos);
        EXPECT_EQ(Order(), c.Order);
        EXPECT_EQ(Log, c.Log);
    }
}

TEST_F(ClHeaderSections, TheOrderTextListsIndexWidthAndVisibility) {
    EXPECT_EQ(Sections->GetSectionsOrder(), "");
    Sections->SetSectionsOrder("");
    EXPECT_EQ(Sections->GetCount(), 0);

    Add(2);
    S(1)->SetWidth(80);
    S(1)->SetVisible(false);
    EXPECT_EQ(Sections->GetSectionsOrder(), "i0:w120:vt,i1:w80:vf,");

    Sections->SetSectionsOrder("i1:w50:vf,i0:w70:vt,");
    EXPECT_EQ(Order(), (std::vector<int32_t>{1, 0}));
    EXPECT_EQ(S(1)->GetWidth(), 50);
    EXPECT_FALSE(S(1)->GetVisible());
    EXPECT_EQ(S(0)->GetWidth(), 70);
    EXPECT_TRUE(S(0)->GetVisible());

    // An unknown Index is skipped whole and does not take a place.
    Sections->SetSectionsOrder("i7:w10:vt,i0:w90:vt;");
    EXPECT_EQ(Order(), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(S(0)->GetWidth(), 90);

    // A field that is not a number raises; what was applied before it stays.
    EXPECT_THROW(Sections->SetSectionsOrder("i1:w40:vt,ix:w10:vt,"), EConvertError);
    EXPECT_EQ(S(1)->GetWidth(), 40);
    EXPECT_TRUE(S(1)->GetVisible());
    EXPECT_THROW(Sections->SetSectionsOrder("i0:wide:vt,"), EConvertError);
}

TEST_F(ClHeaderSections, EachPropertyChangeRaisesItsNotice) {
    Add(1);
    TClHeaderSection* s = S(0);
    struct Case {
        const char* What;
        std::function<void()> Change;
        Strings Log;
    };
    const std::vector<Case> cases = {
        {"text", [&] { s->SetText(u"Name"); }, {"change i0 0"}},
        {"field name", [&] { s->SetFieldName("name"); }, {"change i0 1"}},
        {"field type", [&] { s->SetFieldType(sftNumber); }, {"change i0 2"}},
        {"alignment", [&] { s->SetAlignment(hsaRight); }, {"change i0 3"}},
        {"style", [&] { s->SetStyle(ElhsOwnerDraw); }, {"change i0 4"}},
        {"editable", [&] { s->SetEditable(true); }, {"change i0 5"}},
        {"password", [&] { s->SetPassword(true); }, {"change i0 6"}},
        {"unchanged text", [&] { s->SetText(u"Name"); }, {}},
        {"switching autosize on", [&] { s->SetAutoSize(true); }, {"autosize i0"}},
        {"text of an autosized section", [&] { s->SetText(u"Long name"); }, {"autosize i0", "change i0 0"}},
        {"image of an autosized section", [&] { s->SetImageIndex(2); }, {"autosize i0"}},
        {"lookup sign of an autosized section", [&] { s->SetLookupEnabled(true); }, {"autosize i0"}},
        {"sort mark of an autosized section", [&] { s->SetSortMode(hsmAscend); }, {"autosize i0"}},
        {"hiding", [&] { s->SetVisible(false); }, {"showhide i0"}},
        {"showing", [&] { s->SetVisible(true); }, {"showhide i0"}},
        {"a width", [&] { s->SetWidth(60); }, {"resize i0"}},
        {"the same width", [&] { s->SetWidth(60); }, {"resize i0"}},
        {"a width above MaxWidth", [&] { s->SetWidth(20000); }, {"resize i0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Log.clear();
        c.Change();
        EXPECT_EQ(Log, c.Log);
    }
    EXPECT_EQ(s->GetWidth(), 60);
}

TEST_F(ClHeaderSections, WidthLimitsRefuseWidthsOutsideThemButStillReportTheResize) {
    Add(1);
    TClHeaderSection* s = S(0);
    s->SetMinWidth(50);
    s->SetWidth(40);
    EXPECT_EQ(s->GetWidth(), 120);
    s->SetMaxWidth(100);
    EXPECT_EQ(s->GetWidth(), 100);
    Log.clear();
    // A MaxWidth below MinWidth leaves the width as it is, and the refused width is still reported.
    s->SetMaxWidth(30);
    EXPECT_EQ(s->GetWidth(), 100);
    EXPECT_EQ(Log, (Strings{"resize i0"}));
}

TEST_F(ClHeaderSections, ColoursTakeTheSectionOffTheHeadersColours) {
    Add(1);
    TClHeaderSection* s = S(0);
    EXPECT_TRUE(s->GetParentColor());
    s->SetFontColor(clRed);
    EXPECT_FALSE(s->GetParentColor());
    s->SetParentColor(true);
    s->SetColor(clBlue);
    EXPECT_FALSE(s->GetParentColor());
    EXPECT_EQ(s->GetColor(), clBlue);
    EXPECT_EQ(s->GetFontColor(), clRed);
}

TEST_F(ClHeaderSections, OnlyOneSectionShowsASortMarkUnlessMultiSortIsOn) {
    Add(3);
    S(0)->SetSortMode(hsmAscend);
    S(2)->SetSortMode(hsmDescend);
    EXPECT_EQ(S(0)->GetSortMode(), hsmNone);
    EXPECT_EQ(S(2)->GetSortMode(), hsmDescend);
    Header->SetMultiSort(true);
    S(1)->SetSortMode(hsmAscend);
    EXPECT_EQ(S(1)->GetSortMode(), hsmAscend);
    EXPECT_EQ(S(2)->GetSortMode(), hsmDescend);
}

TEST_F(ClHeaderSections, ParentsHideTheirChildrenAndNeverFormACycle) {
    Add(4);
    TClHeaderSection* a = S(0);
    TClHeaderSection* b = S(1);
    TClHeaderSection* c = S(2);
    c->SetWidth(50);
    S(3)->SetWidth(30);
    b->SetExpandable(true);
    Log.clear();
    c->SetParentSection(b);
    EXPECT_EQ(Log, (Strings{"showhide i2"}));
    // A collapsed parent hides the child without touching its own flag; Right then equals Left.
    EXPECT_FALSE(c->GetVisible());
    EXPECT_TRUE(c->GetVisibleFlag());
    EXPECT_EQ(c->GetRight(), c->GetLeft());
    EXPECT_EQ(S(3)->GetLeft(), 240);
    b->SetExpanded(true);
    EXPECT_TRUE(c->GetVisible());
    EXPECT_EQ(S(3)->GetLeft(), 290);
    // Hiding an ancestor hides every descendant.
    c->SetExpandable(true);
    c->SetExpanded(true);
    a->SetParentSection(c);
    EXPECT_TRUE(a->GetVisible());
    b->SetVisible(false);
    EXPECT_FALSE(a->GetVisible());
    EXPECT_FALSE(c->GetVisible());
    b->SetVisible(true);

    // The section itself or one of its descendants is refused as a parent, silently.
    Log.clear();
    b->SetParentSection(a);
    b->SetParentSection(b);
    EXPECT_EQ(b->GetParentSection(), nullptr);
    EXPECT_TRUE(Log.empty());
    EXPECT_TRUE(a->GetVisible());

    // Switching Expandable off cuts the children's links; deleting a parent does too.
    c->SetExpandable(false);
    EXPECT_EQ(a->GetParentSection(), nullptr);
    a->SetParentSection(b);
    Sections->DeleteSection(b);
    EXPECT_EQ(a->GetParentSection(), nullptr);
    EXPECT_EQ(c->GetParentSection(), nullptr);
    EXPECT_TRUE(a->GetVisible());
}

TEST_F(ClHeaderSections, LookupsOfVisibleSections) {
    EXPECT_EQ(Sections->LastVisibleSection(), nullptr);
    Add(3);
    EXPECT_EQ(Sections->LastVisibleSection(), S(2));
    S(2)->SetVisible(false);
    S(1)->SetVisible(false);
    EXPECT_EQ(Sections->LastVisibleSection(), S(0));
    EXPECT_EQ(Sections->GetPrevVisibleSection(S(2)), S(0));
    EXPECT_EQ(Sections->GetPrevVisibleSection(S(0)), nullptr);
    S(0)->SetVisible(false);
    EXPECT_EQ(Sections->LastVisibleSection(), nullptr);
    // Writing through the indexed property changes nothing.
    Sections->SetSection(0, S(1));
    EXPECT_EQ(Order(), (std::vector<int32_t>{0, 1, 2}));
}

TEST_F(ClHeaderSections, AssigningTheCollectionToItselfKeepsEverySection) {
    Add(3);
    S(1)->SetText(u"kept");
    Log.clear();
    Sections->Assign(Sections);
    EXPECT_EQ(Sections->GetCount(), 3);
    EXPECT_EQ(S(1)->GetText(), u"kept");
    EXPECT_TRUE(Log.empty());
}

TEST_F(ClHeaderSections, AssigningCopiesSectionsKeysAndParents) {
    TClHeader source(nullptr);
    TClHeaderSections* from = source.GetSections();
    for (int i = 0; i < 3; ++i)
        from->AddSection();
    from->GetSection(0)->SetExpandable(true);
    from->GetSection(2)->SetExpandable(true);
    // Index 0 (a child of Index 2, which follows it) and Index 1 (a child of Index 0), in the order
    // 1, 0, 2: the copy at the front is made while another section holds Index 0.
    from->GetSection(0)->SetParentSection(from->GetSection(2));
    from->GetSection(1)->SetParentSection(from->GetSection(0));
    from->MoveSection(from->GetSection(1), 0);
    from->GetSection(1)->SetText(u"child");
    from->GetSection(1)->SetWidth(77);
    Add(1);
    S(0)->SetText(u"gone");
    Log.clear();

    Sections->Assign(from);
    EXPECT_EQ(Log, (Strings{"delete nil", "create nil"}));
    ASSERT_EQ(Sections->GetCount(), 3);
    for (int32_t pos = 0; pos < 3; ++pos) {
        EXPECT_EQ(Sections->GetSectionByPos(pos)->GetIndex(), from->GetSectionByPos(pos)->GetIndex());
        EXPECT_EQ(Sections->GetSectionByPos(pos)->GetIntTag(), from->GetSectionByPos(pos)->GetIntTag());
    }
    EXPECT_EQ(S(1)->GetText(), u"child");
    EXPECT_EQ(S(1)->GetWidth(), 77);
    EXPECT_EQ(S(1)->GetParentSection(), S(0));
    EXPECT_EQ(S(0)->GetParentSection(), S(2));
    EXPECT_EQ(S(2)->GetParentSection(), nullptr);

    // A section's own copy keeps the target's field name and lookup history.
    TClHeaderSection* target = S(1);
    target->SetFieldName("kept");
    target->GetLookupHistory()->Add("old");
    from->GetSection(0)->SetFieldName("other");
    target->Assign(from->GetSection(0));
    EXPECT_EQ(target->GetFieldName(), "kept");
    EXPECT_EQ(target->GetLookupHistory()->GetCount(), 1);
}

} // namespace
} // namespace clheader_sections_test
