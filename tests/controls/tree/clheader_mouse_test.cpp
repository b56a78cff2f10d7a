// The header's mouse work: resize edges and signs under a point, pressing and clicking, the drag
// threshold, dropping a dragged section (and never before the locked one), Escape, resizing with the
// tracking line and its limits, the double click on an edge, and handlers that delete sections.
#include "clheader_fixture.h"

#include "platform/gui/winmsgs.h"
#include "tests/support/controltest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace clheader_mouse_test {

namespace {

using GuiTest::LeftButton;

class ClHeaderMouse : public ClHeaderTest::HeaderOnForm {
protected:
    // Sections of the given widths, Index 0, 1, 2 … in that order, captions "S0", "S1" …
    std::vector<TClHeaderSection*> Make(const std::vector<int32_t>& Widths) {
        std::vector<TClHeaderSection*> made;
        for (int32_t w : Widths) {
            TClHeaderSection* s = Header->GetSections()->AddSection();
            s->SetWidth(w);
            s->SetText(u"S" + std::u16string(1, char16_t(u'0' + made.size())));
            made.push_back(s);
        }
        return made;
    }
    void Press(int X, int Y) {
        TPoint p = At(Header, X, Y);
        GuiTest::QtMousePress(Top(), p.X, p.Y, LeftButton, 0, NextTime());
        Pump();
    }
    void MoveHeld(int X, int Y) {
        TPoint p = At(Header, X, Y);
        GuiTest::QtMouseMove(Top(), p.X, p.Y, LeftButton);
        Pump();
    }
    void Release(int X, int Y) {
        TPoint p = At(Header, X, Y);
        GuiTest::QtMouseRelease(Top(), p.X, p.Y, LeftButton, 0, NextTime());
        Pump();
    }
    std::string Order() {
        std::string order;
        for (int32_t i = 0; i < Header->GetSections()->GetCount(); ++i)
            order += std::to_string(Header->GetSections()->GetSectionByPos(i)->GetIndex());
        return order;
    }
};

} // namespace

// Each edge has a zone of 5 pixels on either side, except inside a section narrower than 15 pixels and
// left of the first section; the last edge reaches 5 pixels into the empty area.
TEST_F(ClHeaderMouse, ResizeZonesOfNarrowAndLastSections) {
    std::vector<TClHeaderSection*> s = Make({60, 14, 15});
    Show();
    struct {
        int32_t X;
        bool Edge;
        TClHeaderSection* Section;
    } const cases[] = {
        {2, false, s[0]}, // the first section's left zone is nobody's edge
        {54, false, s[0]},    {55, true, s[0]},      {59, true, s[0]},
        {62, false, s[1]}, // 14 pixels: no zone inside
        {73, false, s[1]}, //
        {74, true, s[1]},  // the 15-pixel section's left zone is the edge of the one before
        {78, true, s[1]},     {79, false, s[2]},     {83, false, s[2]},
        {84, true, s[2]},     {88, true, s[2]}, // right zone of the last section
        {89, true, s[2]},     {93, true, s[2]}, // 5 pixels into the empty area
        {94, false, nullptr}, {200, false, nullptr},
    };
    for (const auto& c : cases) {
        TClHeaderSection* section = nullptr;
        EXPECT_EQ(Header->InResizeArea(c.X, section), c.Edge) << "x " << c.X;
        EXPECT_EQ(section, c.Section) << "x " << c.X;
    }
}

// The signs are found at the section's scrolled place, by GetSectionAtEx and by a press.
TEST_F(ClHeaderMouse, SignsAreFoundAtTheScrolledPlace) {
    std::vector<TClHeaderSection*> s = Make({100, 100, 100});
    s[1]->SetExpandable(true);
    s[1]->SetFilterEnabled(true);
    s[2]->SetLookupEnabled(true);
    Header->SetLeftPos(30);
    Show();
    // Section 1 shows at 70..169: r = 166, expand 159..166 x 2..9 (its edge zone from 165 on wins),
    // filter 152..158 x 12..16.
    struct {
        int32_t X, Y;
        TClHeaderSection* Section;
        TClSectionPart Part;
    } const cases[] = {
        {160, 5, s[1], espExpandSign},  {159, 2, s[1], espExpandSign},  {158, 5, s[1], espText},
        {154, 14, s[1], espFilterSign}, {152, 16, s[1], espFilterSign}, {151, 14, s[1], espText},
        {100, 10, s[1], espText},       {262, 14, s[2], espLookupSign}, {262, 11, s[2], espText},
        {166, 5, s[1], espResizeArea},  {60, 5, s[0], espText},
    };
    for (const auto& c : cases) {
        TClSectionPart part = espResizeArea;
        EXPECT_EQ(Header->GetSectionAtEx(c.X, c.Y, part), c.Section) << c.X << ", " << c.Y;
        EXPECT_EQ(part, c.Part) << c.X << ", " << c.Y;
    }
    std::vector<std::string> events;
    Header->SetOnSectionExpand([&](TObject*, TClHeaderSection*) { events.push_back("expand"); });
    Header->SetOnSectionCollapse([&](TObject*, TClHeaderSection*) { events.push_back("collapse"); });
    Header->SetOnFilterCall([&](TObject*, TClHeaderSection*) { events.push_back("filter"); });
    Header->SetOnSectionClick([&](TObject*, TClHeaderSection*) { events.push_back("click"); });
    Click(Header, 160, 5);
    EXPECT_TRUE(s[1]->GetExpanded());
    Click(Header, 160, 5);
    EXPECT_FALSE(s[1]->GetExpanded());
    Click(Header, 154, 14);
    EXPECT_EQ(events, (std::vector<std::string>{"expand", "collapse", "filter"}));
}

// A press starts a drag only once the mouse moved 5 pixels away (Euclidean): (3, 3) is too little,
// (3, 4) enough; a press and release on one section without a drag is a click.
TEST_F(ClHeaderMouse, TheDragThresholdAndTheClick) {
    std::vector<TClHeaderSection*> s = Make({80, 80, 80});
    Show();
    int clicks = 0;
    Header->SetOnSectionClick([&](TObject*, TClHeaderSection* Section) {
        EXPECT_EQ(Section, s[1]);
        ++clicks;
    });
    Press(100, 8);
    EXPECT_EQ(Header->GetMouseState().PressedSection, s[1]);
    MoveHeld(103, 11);
    EXPECT_EQ(Header->GetMouseState().DragSection, nullptr);
    Release(103, 11);
    EXPECT_EQ(clicks, 1);
    Press(100, 8);
    MoveHeld(103, 12);
    EXPECT_EQ(Header->GetMouseState().DragSection, s[1]);
    EXPECT_NE(Header->GetDragBitmap(), nullptr);
    Release(103, 12);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(Header->GetMouseState().DragSection, nullptr);
    EXPECT_EQ(Order(), "012");
}

// A dragged section drops at the place of the section under the release; Escape leaves it where it
// was; nothing drops before the locked section.
TEST_F(ClHeaderMouse, DroppingEscapeAndTheLockedSection) {
    Make({80, 80, 80});
    Show();
    std::vector<std::string> moves;
    Header->SetOnSectionMove([&](TObject*, TClHeaderSection* Section, int32_t OldPos, int32_t NewPos) {
        moves.push_back(std::to_string(Section->GetIndex()) + ":" + std::to_string(OldPos) + ">" +
                        std::to_string(NewPos));
    });
    Press(20, 8);
    MoveHeld(120, 8);
    MoveHeld(200, 8);
    Release(200, 8);
    EXPECT_EQ(Order(), "120");
    EXPECT_EQ(moves, (std::vector<std::string>{"0:0>2"}));

    Press(20, 8);
    MoveHeld(200, 8);
    GuiTest::PostKey(Header->GetHandle(), WM_KEYDOWN, VK_ESCAPE);
    GuiTest::PostKey(Header->GetHandle(), WM_KEYUP, VK_ESCAPE);
    Pump();
    EXPECT_EQ(Header->GetMouseState().DragSection, nullptr);
    Release(200, 8);
    EXPECT_EQ(Order(), "120");

    Header->SetLockedSection(Header->GetSections()->GetSection(1));
    Press(200, 8);
    MoveHeld(10, 8);
    Release(10, 8);
    EXPECT_EQ(Order(), "102");
    // The locked section itself does not start a drag.
    Press(10, 8);
    MoveHeld(150, 8);
    EXPECT_EQ(Header->GetMouseState().DragSection, nullptr);
    Release(150, 8);
    EXPECT_EQ(Order(), "102");
}

// A resize drag draws an inverted line down the parent, keeps to MinWidth..MaxWidth, and sets the
// width on release; the events come as begin, moves, end and the resize.
TEST_F(ClHeaderMouse, ResizingWithTheTrackingLine) {
    std::vector<TClHeaderSection*> s = Make({80, 80});
    s[0]->SetMaxWidth(100);
    Show();
    std::vector<std::string> events;
    Header->SetOnSectionResizing([&](TObject*, TClHeaderSection*, TClHResizingStates State, int32_t Width) {
        events.push_back(std::to_string(int(State)) + ":" + std::to_string(Width));
    });
    Header->SetOnSectionResize([&](TObject*, TClHeaderSection*) { events.push_back("resize"); });
    GuiTest::TPixels before = Screen();
    Press(78, 8);
    EXPECT_TRUE(Header->GetMouseState().Resizing);
    MoveHeld(93, 8); // width 95
    GuiTest::TPixels during = Screen();
    // The line is at the new edge (client x 93 + 2 = 95), over the header and the form below it.
    TPoint top = At(Header, 95, 0), low = At(Header, 95, 60);
    EXPECT_EQ(during.At(top.X, top.Y), before.At(top.X, top.Y) ^ 0xFFFFFF);
    EXPECT_EQ(during.At(low.X, low.Y), before.At(low.X, low.Y) ^ 0xFFFFFF);
    MoveHeld(130, 8); // 132 is above MaxWidth: the line stays
    EXPECT_EQ(Screen().At(top.X, top.Y), during.At(top.X, top.Y));
    Release(130, 8);
    EXPECT_EQ(s[0]->GetWidth(), 95);
    EXPECT_FALSE(Header->GetMouseState().Resizing);
    EXPECT_EQ(Screen().At(low.X, low.Y), before.At(low.X, low.Y));
    EXPECT_EQ(events, (std::vector<std::string>{"0:80", "1:95", "resize", "2:95", "resize"}));
}

// A double click on the edge of a resizable section asks for its width; on a fixed one nothing.
TEST_F(ClHeaderMouse, DoubleClickOnAnEdgeAsksForAutoSize) {
    std::vector<TClHeaderSection*> s = Make({80, 80});
    Show();
    std::vector<TClHeaderSection*> asked;
    Header->SetOnSectionAutoSize([&](TObject*, TClHeaderSection* Section) { asked.push_back(Section); });
    DoubleClick(Header, 79, 8);
    s[1]->SetResizable(false);
    DoubleClick(Header, 159, 8);
    EXPECT_EQ(asked, (std::vector<TClHeaderSection*>{s[0]}));
}

// Leaving the header while pressed and releasing outside fires no click; a click handler that deletes
// every section leaves the header sound.
TEST_F(ClHeaderMouse, LeavingBeforeTheReleaseAndAHandlerThatDeletes) {
    std::vector<TClHeaderSection*> s = Make({80, 80});
    Header->SetAllowDrag(false);
    Show();
    int clicks = 0;
    Header->SetOnSectionClick([&](TObject*, TClHeaderSection*) {
        ++clicks;
        Header->GetSections()->DeleteSection(Header->GetSections()->GetSectionByPos(0));
        Header->GetSections()->DeleteSection(Header->GetSections()->GetSectionByPos(0));
    });
    Press(20, 8);
    MoveHeld(20, 50);
    EXPECT_FALSE(Header->GetMouseState().Pressed);
    Release(20, 50);
    EXPECT_EQ(clicks, 0);
    Press(20, 8);
    MoveHeld(30, 9);
    Release(30, 9);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(Header->GetSections()->GetCount(), 0);
    Press(20, 8);
    MoveHeld(30, 9);
    Release(30, 9);
    EXPECT_EQ(Header->GetMouseState().PressedSection, nullptr);
    EXPECT_EQ(Header->GetMouseState().HotSection, nullptr);
}

// A header destroyed in the middle of a resize takes its tracking line off the form and gives the screen
// cursor back.
TEST_F(ClHeaderMouse, DestroyedWhileResizing) {
    Make({80, 80});
    Show();
    const int controls = Form->GetControlCount();
    Press(79, 8);
    ASSERT_TRUE(Header->GetMouseState().Resizing);
    EXPECT_EQ(Forms::Screen->GetCursor(), crHSplit);
    delete Header;
    Header = nullptr;
    EXPECT_NE(Forms::Screen->GetCursor(), crHSplit);
    EXPECT_EQ(Form->GetControlCount(), controls - 1);
    TPoint p = At(Form, 100, 18);
    GuiTest::QtMouseRelease(Top(), p.X, p.Y, GuiTest::LeftButton, 0, NextTime());
    Pump();
}

} // namespace clheader_mouse_test
