// The header's painting against pictures derived from its drawing rules: a section's classic edges,
// the empty area's frame, the filter sign crowding out the sort mark and the caption of a narrow
// section, the direction of the sort marks, the picture of a dragged section on the overlay, and a
// paint that leaves the header's state alone.
#include "clheader_fixture.h"

#include "tests/support/controltest.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

namespace clheader_paint_test {

namespace {

using ControlTest::Rgb;

class ClHeaderPaint : public ClHeaderTest::HeaderOnForm {
protected:
    ClHeaderPaint() : HeaderOnForm(Types::Bounds(10, 10, 40, 20)) {}
    GuiTest::TPixels Pixels() { return ControlTest::Client(Header); }
};

const uint32_t Face = Rgb(clBtnFace), Light = Rgb(clBtnHighlight), Shadow = Rgb(clBtnShadow),
               Dark = Rgb(cl3DDkShadow);

// A section of W x H in its normal look without a visual style: the platform's edge routine draws a
// raised outer edge on the bottom-right sides, then inside it a raised inner edge on the top-left and
// one more on the bottom-right sides (a left side stops one pixel above the bottom, a top side one
// pixel before the right).
uint32_t SectionPixel(int X, int Y, int W, int H) {
    if (X == W - 1 || Y == H - 1) return Dark;
    if ((X == 0 && Y < H - 2) || (Y == 0 && X < W - 2)) return Light;
    if ((X == W - 2 && Y >= 1) || (Y == H - 2 && X >= 1)) return Shadow;
    return Face;
}

// The empty area from Left to W: a raised inner edge on all sides.
uint32_t EmptyAreaPixel(int X, int Y, int Left, int W, int H) {
    if (X == W - 1 || Y == H - 1) return Shadow;
    if (X == Left || Y == 0) return Light;
    return Face;
}

} // namespace

// A 20-pixel section with a sort mark and a filter: the frame, the filter triangle (its corners 4 and
// 8 pixels inside the right edge, 10 below the top of the room inside the edges), no sort mark (no
// room) and no caption; right of it the empty area in its frame.
TEST_F(ClHeaderPaint, ANarrowSectionShowsOnlyItsFilter) {
    TClHeaderSection* s = Header->GetSections()->AddSection();
    s->SetWidth(20);
    s->SetText(u"Name");
    s->SetSortMode(hsmAscend);
    s->SetFilterEnabled(true);
    Show();
    GuiTest::TPixels p = Pixels();
    const int h = p.Height;
    ASSERT_EQ(h, Header->GetClientHeight());
    ASSERT_GE(h, 19);
    // Inside the edges the room is (2, 2) to (18, h - 3); the signs' right edge is 4 further in.
    const int right = 14, top = 2, bottom = h - 3;
    const TRect triangle{right - 4, top + 10, right + 1, std::min(top + 14, bottom) + 1};
    const uint32_t filter = Rgb(clBtnText);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < p.Width; ++x) {
            uint32_t c = p.At(x, y);
            if (Types::PtInRect(triangle, TPoint{x, y})) {
                EXPECT_TRUE(c == filter || c == Face) << x << ", " << y;
                continue;
            }
            uint32_t expected = x < 20 ? SectionPixel(x, y, 20, h) : EmptyAreaPixel(x, y, 20, p.Width, h);
            ASSERT_EQ(c, expected) << "pixel " << x << ", " << y;
        }
    for (int x = right - 4; x <= right; ++x)
        EXPECT_EQ(p.At(x, top + 10), filter) << x;
    EXPECT_EQ(p.At(right - 2, top + 12), filter);
    // An active filter takes the active colour.
    Header->SetActiveFilterColor(clRed);
    s->SetFilterIsActive(true);
    EXPECT_EQ(Pixels().At(right - 2, top + 10), Rgb(clRed));
}

// Ascending shows the downward etched triangle (grey along its top), descending the upward one (white
// along its base); InvertSortArrows swaps them.
TEST_F(ClHeaderPaint, SortMarksPointTheWayTheRulesSay) {
    Header->SetWidth(80);
    TClHeaderSection* s = Header->GetSections()->AddSection();
    s->SetWidth(60);
    Show();
    const int h = Header->GetClientHeight();
    // Room inside the edges: (2, 2) to (58, h - 3); signs end 4 in; the mark takes 9 pixels before.
    const int markLeft = 58 - 4 - 9, middle = (h - 3 - 2) / 2 + 2;
    struct {
        TClSSortMode Mode;
        bool Invert;
        bool Downward;
    } const cases[] = {{hsmAscend, false, true},
                       {hsmAscend, true, false},
                       {hsmDescend, false, false},
                       {hsmDescend, true, true}};
    for (const auto& c : cases) {
        s->SetSortMode(c.Mode);
        Header->SetInvertSortArrows(c.Invert);
        GuiTest::TPixels p = Pixels();
        // Rows of the mark: how many pixels are not the face, and of which colours.
        std::vector<int> widths;
        std::ostringstream picture;
        for (int y = middle - 3; y < middle + 3; ++y) {
            int n = 0;
            for (int x = markLeft; x < markLeft + 9; ++x) {
                uint32_t colour = p.At(x, y);
                picture << (colour == Face ? '.' : colour == 0x808080 ? 'g' : colour == 0xFFFFFF ? 'w' : '?');
                n += colour != Face;
                EXPECT_TRUE(colour == Face || colour == 0x808080 || colour == 0xFFFFFF);
            }
            picture << '\n';
            if (n > 0) widths.push_back(n);
        }
        SCOPED_TRACE(picture.str());
        ASSERT_GE(widths.size(), 3u);
        if (c.Downward) {
            EXPECT_EQ(widths.front(), 9);
            EXPECT_EQ(widths.back(), 1);
            EXPECT_EQ(picture.str().substr(0, 9), "ggggggggg");
        } else {
            EXPECT_EQ(widths.front(), 1);
            EXPECT_EQ(widths.back(), 9);
            EXPECT_NE(picture.str().find("wwwwwwwww"), std::string::npos);
        }
        // Nothing of the mark outside its box: left of it the room shows the face only.
        for (int y = 2; y < h - 3; ++y)
            EXPECT_EQ(p.At(markLeft - 1, y), Face);
    }
}

// While a section is dragged its picture follows the mouse on the overlay, its face left out; the
// release takes it away again.
TEST_F(ClHeaderPaint, TheDraggedPictureFollowsTheMouse) {
    Header->SetWidth(240);
    for (int i = 0; i < 3; ++i)
        Header->GetSections()->AddSection()->SetWidth(80);
    Show();
    GuiTest::TPixels before = Screen();
    TPoint press = At(Header, 40, 8);
    GuiTest::QtMousePress(Top(), press.X, press.Y, GuiTest::LeftButton, 0, NextTime());
    Pump();
    TPoint moved = At(Header, 70, 8);
    GuiTest::QtMouseMove(Top(), moved.X, moved.Y, GuiTest::LeftButton);
    Pump();
    // The picture stands 30 pixels right of the section: its face is left out, so the header shows
    // through; its dark right edge (the section's own rectangle less one pixel) is at 30 + 78.
    GuiTest::TPixels during = Screen();
    TPoint face = At(Header, 30 + 40, 10), edge = At(Header, 30 + 78, 10);
    EXPECT_EQ(during.At(face.X, face.Y), before.At(face.X, face.Y));
    EXPECT_EQ(before.At(edge.X, edge.Y), Face);
    EXPECT_EQ(during.At(edge.X, edge.Y), Dark);
    TPoint release = At(Header, 70, 8);
    GuiTest::QtMouseRelease(Top(), release.X, release.Y, GuiTest::LeftButton, 0, NextTime());
    Pump();
    EXPECT_EQ(Screen(), before);
}

// Painting reads and draws: the sections, the mouse state and the height are the same after a paint
// of every visual state.
TEST_F(ClHeaderPaint, PaintingLeavesTheStateAlone) {
    Header->SetWidth(240);
    for (int i = 0; i < 3; ++i) {
        TClHeaderSection* s = Header->GetSections()->AddSection();
        s->SetWidth(70);
        s->SetText(u"<html><b>Bold</b> caption</html>");
    }
    Header->GetSections()->GetSectionByPos(1)->SetText(u"Plain caption that is too long");
    Header->GetSections()->GetSectionByPos(1)->SetSortMode(hsmDescend);
    Header->GetSections()->GetSectionByPos(2)->SetExpandable(true);
    Header->GetSections()->GetSectionByPos(2)->SetLookupEnabled(true);
    Header->SetLeftPos(10);
    Show();
    auto snapshot = [&] {
        std::ostringstream out;
        const TClHeaderMouseState& m = Header->GetMouseState();
        out << Header->GetSections()->GetSectionsOrder() << " h" << Header->GetHeight() << " p"
            << m.PressedSection << m.Pressed << " hot" << m.HotSection << " drag" << m.DragSection;
        return out.str();
    };
    EXPECT_TRUE(ControlTest::PaintIsReadOnly(Header, snapshot));
    // The HTML caption of the first section (scrolled 10 to the left) is drawn in the font's colour.
    GuiTest::TPixels p = Pixels();
    int text = 0;
    for (int y = 2; y < p.Height - 3; ++y)
        for (int x = 0; x < 55; ++x)
            text += p.At(x, y) == Rgb(Header->GetFont()->GetColor());
    EXPECT_GT(text, 10);
    Header->SetFlat(true);
    EXPECT_TRUE(ControlTest::PaintIsReadOnly(Header, snapshot));
}

// The looks of a section without a caption, with the edges the rules name: normal and flat a raised
// inner edge all round; pressed a sunken edge one pixel in from the right and the bottom (flat: the
// sunken outer edge all round; else the sunken inner edge on the top-left and the sunken outer on the
// bottom-right sides). The hot section's caption is drawn in the highlight colour.
TEST_F(ClHeaderPaint, TheLooksOfASection) {
    Header->SetWidth(60);
    TClHeaderSection* s = Header->GetSections()->AddSection();
    s->SetWidth(30);
    Show();
    const uint32_t Sunken = Rgb(cl3DDkShadow);
    // The pressed looks: a sunken frame over (0, 0, W - 1, H - 1); left and top sides stop one pixel
    // short, the right and bottom ones are drawn last.
    auto pressed = [](int X, int Y, int W, int H, uint32_t TopLeft) {
        if (X == W - 1 || Y == H - 1) return Face;
        if ((X == W - 2 && Y < H - 1) || (Y == H - 2 && X < W - 1)) return Light;
        if ((X == 0 && Y < H - 2) || (Y == 0 && X < W - 2)) return TopLeft;
        return Face;
    };
    struct {
        bool Flat, Press;
        std::function<uint32_t(int, int, int, int)> Expected;
    } const cases[] = {
        {false, false, SectionPixel},
        {true, false,
         [](int X, int Y, int W, int H) {
             if (X == W - 1 || Y == H - 1) return Shadow;
             return X == 0 || Y == 0 ? Light : Face;
         }},
        {true, true, [&](int X, int Y, int W, int H) { return pressed(X, Y, W, H, Shadow); }},
        {false, true, [&](int X, int Y, int W, int H) { return pressed(X, Y, W, H, Sunken); }},
    };
    for (const auto& c : cases) {
        Header->SetFlat(c.Flat);
        Pump();
        TPoint at = At(Header, 10, 5);
        if (c.Press) {
            GuiTest::QtMousePress(Top(), at.X, at.Y, GuiTest::LeftButton, 0, NextTime());
            Pump();
        }
        GuiTest::TPixels p = Pixels();
        const int h = p.Height;
        EXPECT_TRUE(ControlTest::PixelsAre(p.Crop(TRect{0, 0, 30, h}),
                                           [&](int X, int Y) { return c.Expected(X, Y, 30, h); }))
            << "flat " << c.Flat << ", pressed " << c.Press;
        if (c.Press) {
            GuiTest::QtMouseRelease(Top(), at.X, at.Y, GuiTest::LeftButton, 0, NextTime());
            Pump();
        }
    }
    s->SetText(u"Hot");
    TPoint away = At(Header, 45, 5), over = At(Header, 10, 5);
    GuiTest::QtMouseMove(Top(), away.X, away.Y);
    Pump();
    auto highlighted = [&] {
        GuiTest::TPixels p = Pixels();
        int n = 0;
        for (int y = 0; y < p.Height; ++y)
            for (int x = 0; x < 30; ++x)
                n += p.At(x, y) == Rgb(clHighlight);
        return n;
    };
    EXPECT_EQ(highlighted(), 0);
    GuiTest::QtMouseMove(Top(), over.X, over.Y);
    Pump();
    EXPECT_EQ(Header->GetMouseState().HotSection, s);
    EXPECT_GT(highlighted(), 5);
}

} // namespace clheader_paint_test
