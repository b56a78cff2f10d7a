// Sticky sections: the header's sections fill its width when the header is resized, when a section is
// widened and when one is shown or hidden; squeezed sections get their widths back.
#include "controls/tree/clheader.h"
#include "tests/support/controltest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace clheader_sticky_test {

namespace {

struct TSectionSpec {
    int32_t Width;
    bool Resizable;
};

// A borderless header of 400 by 20 pixels on a form wide enough to grow it to 800.
class ClHeaderSticky : public ControlTest::FormTest {
protected:
    ClHeaderSticky() : FormTest(Types::Bounds(20, 20, 900, 120)) {}
    void SetUp() override {
        FormTest::SetUp();
        Header = Add<TClHeader>(0, 0, 400, 20);
        Header->SetAlign(alNone);
        Header->SetBounds(0, 0, 400, 20);
        Show();
        ASSERT_EQ(Header->GetClientWidth(), 400);
    }
    void Make(std::initializer_list<TSectionSpec> Specs) {
        for (const TSectionSpec& spec : Specs) {
            TClHeaderSection* section = Header->GetSections()->AddSection();
            section->SetWidth(spec.Width);
            section->SetResizable(spec.Resizable);
        }
    }
    TClHeaderSection* At(int32_t Position) const { return Header->GetSections()->GetSectionByPos(Position); }
    void SetHeaderWidth(int32_t Width) {
        Header->SetBounds(0, 0, Width, 20);
        Pump();
    }
    // The widths in display order, "w1 w2 ...", a hidden section as "-".
    std::string Widths() const {
        std::string s;
        for (int32_t i = 0; i < Header->GetSections()->GetCount(); ++i)
            s += (s.empty() ? "" : " ") + (At(i)->GetVisible() ? std::to_string(At(i)->GetWidth()) : "-");
        return s;
    }
    TClHeader* Header = nullptr;
};

TEST_F(ClHeaderSticky, SwitchingOnKeepsTheWidthsAndTakesTheShares) {
    Make({{100, true}, {150, false}, {300, true}});
    Header->SetStickySections(true);
    EXPECT_EQ(Widths(), "100 150 300");
    // The resizable width is 400 - 150.
    EXPECT_FLOAT_EQ(At(0)->GetStickyRatio(), 100.0f / 250);
    EXPECT_FLOAT_EQ(At(1)->GetStickyRatio(), 0.0f);
    EXPECT_FLOAT_EQ(At(2)->GetStickyRatio(), 300.0f / 250);
}

TEST_F(ClHeaderSticky, ResizingTheHeaderKeepsTheShares) {
    struct Case {
        std::vector<TSectionSpec> Sections;
        std::vector<int32_t> HeaderWidths;
        std::vector<const char*> Expected;
        std::vector<int32_t> SaveSizes; // of the first section, after each step
    };
    const Case cases[] = {
        // The columns end one pixel short of the client's right edge.
        {{{100, true}, {300, true}}, {800, 200, 400}, {"200 599", "50 149", "100 299"}, {-1, -1, -1}},
        // A section the user cannot resize is squeezed when the room runs out and is given its width
        // back later.
        {{{150, false}, {250, true}}, {100, 120, 400}, {"99 0", "119 0", "150 249"}, {150, 150, -1}},
        // Without a resizable section nothing fills the header.
        {{{150, false}}, {800, 100, 600}, {"150", "99", "150"}, {-1, 150, -1}},
    };
    for (const Case& c : cases) {
        Header->GetSections()->Clear();
        SetHeaderWidth(400);
        for (const TSectionSpec& spec : c.Sections) {
            TClHeaderSection* section = Header->GetSections()->AddSection();
            section->SetWidth(spec.Width);
            section->SetResizable(spec.Resizable);
        }
        Header->SetStickySections(true);
        for (size_t step = 0; step < c.HeaderWidths.size(); ++step) {
            SetHeaderWidth(c.HeaderWidths[step]);
            EXPECT_EQ(Widths(), c.Expected[step]) << "header " << c.HeaderWidths[step];
            EXPECT_EQ(At(0)->GetSaveSize(), c.SaveSizes[step]) << "header " << c.HeaderWidths[step];
        }
        Header->SetStickySections(false);
    }
}

TEST_F(ClHeaderSticky, WideningASectionNarrowsTheResizableOnesToItsRight) {
    Make({{100, true}, {100, true}, {200, true}});
    Header->SetStickySections(true);
    std::vector<int32_t> resized;
    Header->SetOnSectionResize(
        [&](TObject*, TClHeaderSection* Section) { resized.push_back(Section->GetIndex()); });
    At(0)->SetWidth(200);
    // 100 and 200 of a 300-pixel room scaled to 200 (67, 133), then one pixel off the rightmost.
    EXPECT_EQ(Widths(), "200 67 132");
    EXPECT_EQ(resized, std::vector<int32_t>{0});
    // The last section keeps its width: only the shares are taken again.
    At(2)->SetWidth(50);
    EXPECT_EQ(Widths(), "200 67 132");
    EXPECT_FLOAT_EQ(At(2)->GetStickyRatio(), 132.0f / 400);
    // Wider than the room left: the others give what they have, and the section what does not fit.
    At(0)->SetWidth(500);
    EXPECT_EQ(Widths(), "399 0 0");
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_GE(At(i)->GetWidth(), 0);
}

TEST_F(ClHeaderSticky, ShowingAndHidingRescalesTheNeighbours) {
    Make({{100, true}, {100, true}, {200, true}});
    Header->SetStickySections(true);
    At(1)->SetVisible(false);
    EXPECT_EQ(Widths(), "100 - 299");
    At(1)->SetVisible(true);
    EXPECT_EQ(Widths(), "100 100 199");
    // The last section's neighbours are the ones before it, which share the rest of the header.
    At(2)->SetVisible(false);
    EXPECT_EQ(Widths(), "199 200 -");
    At(2)->SetVisible(true);
    EXPECT_EQ(Widths(), "100 100 199");
}

TEST_F(ClHeaderSticky, SwitchedOffTheHeaderLeavesTheWidthsAlone) {
    Make({{100, true}, {300, true}});
    SetHeaderWidth(800);
    EXPECT_EQ(Widths(), "100 300");
    Header->SetStickySections(true);
    Header->SetStickySections(false);
    SetHeaderWidth(400);
    At(0)->SetWidth(200);
    EXPECT_EQ(Widths(), "200 300");
}

TEST_F(ClHeaderSticky, ResizeDragStopsBeforeTheFixedSectionsToTheRight) {
    Make({{100, true}, {50, false}, {100, true}, {30, false}});
    At(3)->SetVisible(false);
    // Hidden sections count too.
    EXPECT_EQ(Header->StickyResizeLimit(At(0)), 400 - 50 - 30);
    EXPECT_EQ(Header->StickyResizeLimit(At(1)), 400 - 30);
    EXPECT_EQ(Header->StickyResizeLimit(At(3)), 400);
}

TEST_F(ClHeaderSticky, ALookupOrFilterSectionKeepsTheHeaderAtLeast17High) {
    Header->SetLockHeight(true);
    Make({{100, true}, {100, true}});
    struct Case {
        bool Lookup, Filter;
        int32_t Height, Expected;
    };
    for (const Case& c : {Case{false, false, 12, 12}, Case{true, false, 12, 17}, Case{false, true, 16, 17},
                          Case{true, true, 30, 30}}) {
        At(1)->SetLookupEnabled(c.Lookup);
        At(0)->SetFilterEnabled(c.Filter);
        Header->SetBounds(0, 0, 400, c.Height);
        Pump();
        EXPECT_EQ(Header->GetHeight(), c.Expected) << c.Lookup << c.Filter << " " << c.Height;
        At(1)->SetLookupEnabled(false);
        At(0)->SetFilterEnabled(false);
    }
}

} // namespace
} // namespace clheader_sticky_test
