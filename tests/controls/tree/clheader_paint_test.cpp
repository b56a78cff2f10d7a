// The header's painting against pictures derived from its drawing rules: a section's classic edges,
// the empty area's frame, the filter sign crowding out the sort mark and the caption of a narrow
// section, the direction of the sort marks, the picture of a dragged section on the overlay, a paint
// of every visual state that leaves the header's whole state alone, and an event of the header raised
// while a window paints reported naming the header, unless it is one the paint raises to draw.
#include "clheader_fixture.h"

#include "controls/foundation/climgfrm.h"
#include "controls/foundation/clini.h"
#include "platform/gui/gdi.h"
#include "platform/gui/imglist.h"
#include "platform/gui/paintcheck.h"
#include "platform/gui/winmsgs.h"
#include "tests/support/controltest.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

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

// One section as a paint must leave it.
struct TSectionRecord {
    TClHeaderSection* Section = nullptr;
    TClSectionValues Values;
    TClSectionLinks Links;
    AnsiString History;
    bool operator==(const TSectionRecord&) const = default;
};

// Everything a header holds that a paint might change: its named parts (options, scroll place, update
// bracket, sticky state, mouse state and layout), every section's values, links and lookup history, the
// drag picture, and the control's place, colour and font.
struct THeaderSnapshot {
    TClHeaderOptions Options;
    TClHeaderScroll Scroll;
    TClHeaderUpdateState Update;
    TClHeaderStickyState Sticky;
    TClHeaderMouseState Mouse;
    TClHeaderLayout Layout;
    bool LayoutDue = true;
    std::vector<TSectionRecord> Sections;
    bool DragPicture = false;
    TRect Bounds;
    TRect Client;
    TColor Color = 0;
    TClCellFont Font;
};

THeaderSnapshot Snapshot(TClHeader* H) {
    THeaderSnapshot s;
    s.Options = H->GetOptions();
    s.Scroll = H->GetScroll();
    s.Update = H->GetUpdateState();
    s.Sticky = H->GetStickyState();
    s.Mouse = H->GetMouseState();
    s.Layout = H->GetLayout();
    s.LayoutDue = H->GetParts().LayoutDue();
    for (int32_t i = 0; i < H->GetSections()->GetCount(); ++i) {
        TClHeaderSection* section = H->GetSections()->GetSectionByPos(i);
        s.Sections.push_back(
            {section, section->GetValues(), section->GetLinks(), section->GetLookupHistory()->GetText()});
    }
    s.DragPicture = H->GetDragBitmap() != nullptr;
    s.Bounds = H->GetBoundsRect();
    s.Client = H->GetClientRect();
    s.Color = H->GetColor();
    const TFont* font = H->GetFont();
    s.Font = TClCellFont{font->GetName(), font->GetHeight(), font->GetStyle(), uint8_t(font->GetCharset())};
    return s;
}

// The names of the parts of After that differ from Before (empty: none).
std::string Changes(const THeaderSnapshot& Before, const THeaderSnapshot& After) {
    std::string names;
    auto check = [&](bool Same, const std::string& Name) {
        if (!Same) names += (names.empty() ? "" : ", ") + Name;
    };
    check(Before.Options == After.Options, "options");
    check(Before.Scroll == After.Scroll, "scroll place");
    check(Before.Update == After.Update, "update state");
    check(Before.Sticky == After.Sticky, "sticky state");
    check(Before.Mouse == After.Mouse, "mouse state");
    const TClHeaderLayout &a = Before.Layout, &b = After.Layout;
    check(Before.LayoutDue == After.LayoutDue, "layout validity");
    check(a.PicturesAsked == b.PicturesAsked, "pictures asked");
    check(a.Inputs == b.Inputs, "layout inputs");
    check(a.EmptyArea == b.EmptyArea, "empty area");
    check(a.Pictures == b.Pictures, "pictures");
    check(a.Captions == b.Captions, "captions");
    check(a.Sections.size() == b.Sections.size(), "laid-out section count");
    for (size_t i = 0; i < std::min(a.Sections.size(), b.Sections.size()); ++i)
        check(a.Sections[i] == b.Sections[i], "layout of section " + std::to_string(i));
    check(Before.Sections.size() == After.Sections.size(), "section count");
    for (size_t i = 0; i < std::min(Before.Sections.size(), After.Sections.size()); ++i)
        check(Before.Sections[i] == After.Sections[i], "section " + std::to_string(i));
    check(Before.DragPicture == After.DragPicture, "drag picture");
    check(Before.Bounds == After.Bounds && Before.Client == After.Client, "bounds");
    check(Before.Color == After.Color && Before.Font == After.Font, "colour and font");
    return names;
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

// The tracking line of a resize and the picture of a dragged section are drawn by the paints: the
// header's mouse messages keep where they stand and draw nothing themselves; the loop's paints draw the
// line inverted from the header's top down the parent (the form, 120 pixels high, 10 of them above the
// header), and the picture, changing nothing and reporting nothing.
TEST_F(ClHeaderPaint, TheTrackingLineAndTheDraggedPictureAreDrawnInThePaint) {
    Header->SetWidth(240);
    for (int i = 0; i < 3; ++i)
        Header->GetSections()->AddSection()->SetWidth(80);
    Show();
    const int controls = Form->GetControlCount();
    const GuiTest::TPixels before = Screen();
    // The header's own message, handled inside the call with the loop not pumped (a release paints
    // the header at once, as its work ends).
    auto send = [&](UINT Msg, int X, int Y) {
        const GuiTest::TPixels shown = GuiTest::ReadScreen(Top());
        Header->Perform(Msg, MK_LBUTTON, MAKELPARAM(X, Y));
        EXPECT_TRUE(GuiTest::ReadScreen(Top()) == shown) << "drawn inside the message";
    };
    // What the loop shows: what was there, its column at the header's client x inverted.
    auto withLine = [&](int X) {
        GuiTest::TPixels expected = before;
        const TPoint top = At(Header, X, 0);
        for (int y = top.Y; y < expected.Height; ++y)
            expected.Data[size_t(y) * size_t(expected.Width) + size_t(top.X)] ^= 0xFFFFFFu;
        return expected;
    };
    auto paintOnly = [&] {
        EXPECT_EQ(ControlTest::ReportsDuring([&] { Pump(); }), std::vector<std::string>{});
        EXPECT_TRUE(ControlTest::PaintKeepsParts(Header, Header->GetParts()));
    };
    send(WM_LBUTTONDOWN, 78, 8); // the first section's edge, 2 pixels left of it
    ASSERT_TRUE(Header->GetMouseState().Resizing);
    paintOnly();
    EXPECT_TRUE(Screen() == withLine(80));
    send(WM_MOUSEMOVE, 93, 8); // width 95
    paintOnly();
    EXPECT_TRUE(Screen() == withLine(95));
    Header->Perform(WM_LBUTTONUP, 0, MAKELPARAM(93, 8));
    EXPECT_FALSE(Header->GetMouseState().LineShown);
    EXPECT_EQ(Form->GetControlCount(), controls) << "the line's mark stays on the form";
    const GuiTest::TPixels resized = Screen();
    const TPoint low = At(Header, 95, 40);
    EXPECT_EQ(resized.At(low.X, low.Y), before.At(low.X, low.Y));

    // The picture of the middle section, dragged 30 pixels to the right: its dark right edge stands at
    // 30 + 95 + 78.
    send(WM_LBUTTONDOWN, 130, 8);
    send(WM_MOUSEMOVE, 160, 8);
    ASSERT_NE(Header->GetMouseState().DragSection, nullptr);
    paintOnly();
    const TPoint edge = At(Header, 30 + 95 + 78, 10);
    EXPECT_EQ(resized.At(edge.X, edge.Y), Face);
    EXPECT_EQ(Screen().At(edge.X, edge.Y), Dark);
    send(WM_MOUSEMOVE, 170, 8);
    paintOnly();
    EXPECT_EQ(Screen().At(edge.X, edge.Y), Face) << "the picture left its place";
    EXPECT_EQ(Screen().At(edge.X + 10, edge.Y), Dark);
    Header->Perform(WM_LBUTTONUP, 0, MAKELPARAM(170, 8));
    EXPECT_TRUE(Screen() == resized);
}

// Painting reads and draws: the header's whole state is the same after a paint of HTML and cut
// captions over a scrolled header, raised and flat.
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
    Header->EnsureLayout();
    const THeaderSnapshot before = Snapshot(Header);
    auto snapshot = [&] { return Changes(before, Snapshot(Header)); };
    EXPECT_TRUE(ControlTest::PaintIsReadOnly(Header, snapshot));
    EXPECT_TRUE(ControlTest::PaintKeepsParts(Header, Header->GetParts()));
    // The HTML caption of the first section (scrolled 10 to the left) is drawn in the font's colour.
    GuiTest::TPixels p = Pixels();
    int text = 0;
    for (int y = 2; y < p.Height - 3; ++y)
        for (int x = 0; x < 55; ++x)
            text += p.At(x, y) == Rgb(Header->GetFont()->GetColor());
    EXPECT_GT(text, 10);
    Header->SetFlat(true);
    Pump();
    Header->EnsureLayout();
    const THeaderSnapshot flat = Snapshot(Header);
    EXPECT_TRUE(ControlTest::PaintIsReadOnly(Header, [&] { return Changes(flat, Snapshot(Header)); }));
    EXPECT_TRUE(ControlTest::PaintKeepsParts(Header, Header->GetParts()));
}

// A change of the locked section repaints it where it stands, not where it would stand if it scrolled:
// its right-aligned caption, right of the scroll offset, shows.
TEST_F(ClHeaderPaint, ALockedSectionRepaintsWhereItStands) {
    Header->SetWidth(240);
    for (int i = 0; i < 3; ++i)
        Header->GetSections()->AddSection()->SetWidth(100);
    TClHeaderSection* locked = Header->GetSections()->GetSectionByPos(0);
    Header->SetLockedSection(locked);
    Header->SetLeftPos(40);
    Show();
    auto captionPixels = [&] {
        GuiTest::TPixels p = Pixels();
        int n = 0;
        for (int y = 2; y < p.Height - 3; ++y)
            for (int x = 60; x < 96; ++x)
                n += p.At(x, y) == Rgb(Header->GetFont()->GetColor());
        return n;
    };
    ASSERT_EQ(captionPixels(), 0);
    locked->SetAlignment(hsaRight);
    locked->SetText(u"Right");
    EXPECT_GT(captionPixels(), 5);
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

namespace {

// The header with the triggers of its events open to the test, which calls them as the header does.
class TOpenHeader : public TClHeader {
public:
    using TClHeader::TClHeader;
    using TCustomClHeader::DoNotifySectionChange;
    using TCustomClHeader::DoSectionClick;
    using TCustomClHeader::DoSectionCollapseEvent;
    using TCustomClHeader::DoSectionCreate;
    using TCustomClHeader::DoSectionDelete;
    using TCustomClHeader::DoSectionDraw;
    using TCustomClHeader::DoSectionExpandEvent;
    using TCustomClHeader::DoSectionMove;
    using TCustomClHeader::DoSectionResize;
    using TCustomClHeader::DoSectionResizing;
    using TCustomClHeader::DoVisChanged;
    using TCustomClHeader::TriggerFilterCallEvent;
    using TCustomClHeader::TriggerImageNeededEvent;
    using TCustomClHeader::TriggerMeasureSectionEvent;
    using TCustomClHeader::TriggerSectionAutoSizeEvent;
};

} // namespace

// Every event of the header that is no drawing is checked not to come from a paint (the pictures of
// HTML captions too, asked for in the layout): raised while a window paints, it is reported under its
// name as the header's, with or without a handler. The drawing event of an owner-drawn section runs in
// the paint unreported.
TEST_F(ClHeaderPaint, AnEventRaisedWhileAWindowPaintsIsReportedUnlessItDraws) {
    if constexpr (!Paintcheck::Enabled) GTEST_SKIP() << "a Release build has no paint check";
    auto* header = Add<TOpenHeader>(60, 10, 150, 20);
    auto* painting = Add<ControlTest::TChangeInPaint>(220, 10, 20, 20);
    TClHeaderSection* s = header->GetSections()->AddSection();
    Show();
    struct TCase {
        const char* Event;
        std::function<void()> Raise;
    };
    const TCase reported[] = {
        {"OnSectionClick", [&] { header->DoSectionClick(s); }},
        {"OnSectionResize", [&] { header->DoSectionResize(s); }},
        {"OnSectionResizing", [&] { header->DoSectionResizing(s, trsMove, 40); }},
        {"OnSectionCreate", [&] { header->DoSectionCreate(s); }},
        {"OnSectionDelete", [&] { header->DoSectionDelete(s); }},
        {"OnSectionMove", [&] { header->DoSectionMove(s, 0, 1); }},
        {"OnSectionShowHide", [&] { header->DoVisChanged(s); }},
        {"OnSectionChange", [&] { header->DoNotifySectionChange(s, scmStyle); }},
        {"OnSectionAutoSize", [&] { header->TriggerSectionAutoSizeEvent(s); }},
        {"OnSectionExpand", [&] { header->DoSectionExpandEvent(s); }},
        {"OnSectionCollapse", [&] { header->DoSectionCollapseEvent(s); }},
        {"OnFilterCall", [&] { header->TriggerFilterCallEvent(s); }},
        {"OnMeasureSection",
         [&] {
             TPoint size;
             header->TriggerMeasureSectionEvent(s, size);
         }},
        {"OnSectionGone", [&] { header->NoteSectionGone(s); }},
        {"OnHTMLImageNeeded",
         [&] {
             TBitmap* image = nullptr;
             header->TriggerImageNeededEvent(u"a", image);
         }},
    };
    for (const TCase& c : reported) {
        SCOPED_TRACE(c.Event);
        const std::vector<std::string> reports = ControlTest::ReportsOfChangeInPaint(painting, c.Raise);
        EXPECT_TRUE(ControlTest::Reported(reports, std::string(c.Event) +
                                                       " of TClHeader while TChangeInPaint paints"));
    }

    int drawn = 0;
    header->SetOnSectionDraw([&](TObject*, TCanvas*, TClHeaderSection*, const TRect&, bool) { ++drawn; });
    TBitmap surface;
    surface.SetSize(20, 20);
    const TCase drawing[] = {
        {"OnSectionDraw",
         [&] {
             header->DoSectionDraw(surface.GetCanvas(), s, TRect{0, 0, 20, 20}, false);
         }},
    };
    for (const TCase& c : drawing) {
        SCOPED_TRACE(c.Event);
        const int before = drawn;
        EXPECT_EQ(ControlTest::ReportsOfChangeInPaint(painting, c.Raise), std::vector<std::string>{});
        EXPECT_EQ(drawn, before + 1);
    }
}

// The pictures of an HTML caption's image tags are asked for in the layout step: again when the layout
// goes stale, never while a window paints, and a paint of the laid-out header asks for none.
TEST_F(ClHeaderPaint, AnHTMLCaptionsPicturesAreAskedInTheLayout) {
    Header->SetWidth(100);
    TBitmap flag;
    flag.SetSize(6, 6);
    int asked = 0, askedInPaint = 0;
    Header->SetOnHTMLImageNeeded([&](TObject*, const WideString& Src, TBitmap*& Image) {
        EXPECT_EQ(Src, u"flag");
        ++asked;
        askedInPaint += Paintcheck::Painting();
        Image = &flag;
    });
    Header->GetSections()->AddSection()->SetText(u"<html><img src=flag> Area");
    Show();
    EXPECT_GE(asked, 1);
    const int laidOut = asked;
    ControlTest::PaintWhole(Header);
    EXPECT_EQ(asked, laidOut) << "a paint asked for a picture";
    Header->Invalidate();
    EXPECT_EQ(ControlTest::ReportsDuring([&] { Pump(); }), std::vector<std::string>{});
    EXPECT_GT(asked, laidOut) << "the stale layout asks again";
    EXPECT_EQ(askedInPaint, 0);
}

// The header's options change through its parts: a setter draws nothing inside its call and the loop
// shows what changed (the height is locked, so that a look that changes the height does not resize the
// window inside the call); the options that change no look draw nothing at all.
TEST_F(ClHeaderPaint, SettersDrawNothingInsideTheCall) {
    Header->SetWidth(240);
    Header->SetLockHeight(true);
    auto* list = new TImageList(Form);
    list->SetSize(8, 8);
    TBitmap square;
    square.SetSize(8, 8);
    square.GetCanvas()->GetBrush()->SetColor(clRed);
    square.GetCanvas()->FillRect(TRect{0, 0, 8, 8});
    list->Add(&square, nullptr);
    std::vector<TClHeaderSection*> s;
    for (const char16_t* caption : {u"Gale warning area", u"Time", u"Kind"}) {
        s.push_back(Header->GetSections()->AddSection());
        s.back()->SetText(caption);
        s.back()->SetWidth(70);
    }
    s[1]->SetSortMode(hsmAscend);
    s[0]->SetFilterEnabled(true);
    s[2]->SetFilterEnabled(true);
    s[2]->SetFilterIsActive(true);
    Show();
    struct TCase {
        const char* Call;
        std::function<void()> Change;
    };
    const TCase shown[] = {
        {"SetFlat", [&] { Header->SetFlat(true); }},
        {"SetWrapCaptions", [&] { Header->SetWrapCaptions(true); }},
        {"SetInvertSortArrows", [&] { Header->SetInvertSortArrows(true); }},
        {"SetFilterColor", [&] { Header->SetFilterColor(clRed); }},
        {"SetActiveFilterColor", [&] { Header->SetActiveFilterColor(clLime); }},
        {"SetLeftPos", [&] { Header->SetLeftPos(12); }},
        {"SetLockedSection", [&] { Header->SetLockedSection(s[2]); }},
        {"SetImages",
         [&] {
             s[0]->SetImageIndex(0);
             Header->SetImages(list);
         }},
    };
    for (const TCase& c : shown) {
        SCOPED_TRACE(c.Call);
        EXPECT_TRUE(ControlTest::DrawnByTheLoopOnly(Header, c.Change));
    }
    const TCase unseen[] = {
        {"SetTracking", [&] { Header->SetTracking(false); }},
        {"SetAllowDrag", [&] { Header->SetAllowDrag(false); }},
        {"SetMoveOnDrag", [&] { Header->SetMoveOnDrag(true); }},
        {"SetResizeOnDrag", [&] { Header->SetResizeOnDrag(true); }},
        {"SetMultiSort", [&] { Header->SetMultiSort(true); }},
        {"SetDefaultWidth", [&] { Header->SetDefaultWidth(90); }},
        {"SetStickySections", [&] { Header->SetStickySections(true); }},
        {"SetRightAlignedOrder", [&] { Header->SetRightAlignedOrder(true); }},
        {"SetStoragePath", [&] { Header->SetStoragePath("Columns"); }},
        {"SetWideHint", [&] { Header->SetWideHint(u"columns"); }},
    };
    for (const TCase& c : unseen) {
        SCOPED_TRACE(c.Call);
        EXPECT_EQ(ControlTest::PixelsDrawnBy(Header, c.Change), 0);
        Pump();
    }
}

// Every option setter of the header is checked not to come from a paint: run while another window
// paints, it is reported under its own name as the header's, also where it repaints nothing.
TEST_F(ClHeaderPaint, SettersRunWhileAWindowPaintsAreReportedByName) {
    if constexpr (!Paintcheck::Enabled) GTEST_SKIP() << "a Release build has no paint check";
    Header->SetWidth(150);
    TClHeaderSection* first = Header->GetSections()->AddSection();
    TClHeaderSection* second = Header->GetSections()->AddSection();
    first->SetWidth(50);
    second->SetWidth(50);
    auto* painting = Add<ControlTest::TChangeInPaint>(220, 10, 20, 20);
    Show();
    auto* list = new TImageList(Form);
    auto* store = new TClIniFile(Form);
    struct TCase {
        const char* Call;
        std::function<void()> Change;
    };
    const TCase cases[] = {
        {"SetFlat", [&] { Header->SetFlat(true); }},
        {"SetLockHeight", [&] { Header->SetLockHeight(true); }},
        {"SetWrapCaptions", [&] { Header->SetWrapCaptions(true); }},
        {"SetInvertSortArrows", [&] { Header->SetInvertSortArrows(true); }},
        {"SetFilterColor", [&] { Header->SetFilterColor(clRed); }},
        {"SetActiveFilterColor", [&] { Header->SetActiveFilterColor(clRed); }},
        {"SetImages", [&] { Header->SetImages(list); }},
        {"SetLeftPos", [&] { Header->SetLeftPos(5); }},
        {"SetLockedSection", [&] { Header->SetLockedSection(second); }},
        {"SetTracking", [&] { Header->SetTracking(false); }},
        {"SetAllowDrag", [&] { Header->SetAllowDrag(false); }},
        {"SetMoveOnDrag", [&] { Header->SetMoveOnDrag(true); }},
        {"SetResizeOnDrag", [&] { Header->SetResizeOnDrag(true); }},
        {"SetMultiSort", [&] { Header->SetMultiSort(true); }},
        {"SetDefaultWidth", [&] { Header->SetDefaultWidth(90); }},
        {"SetStickySections", [&] { Header->SetStickySections(true); }},
        {"SetRightAlignedOrder", [&] { Header->SetRightAlignedOrder(true); }},
        {"SetStorage", [&] { Header->SetStorage(store); }},
        {"SetStoragePath", [&] { Header->SetStoragePath("Columns"); }},
        {"SetWideHint", [&] { Header->SetWideHint(u"columns"); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Call);
        const std::vector<std::string> reports = ControlTest::ReportsOfChangeInPaint(painting, c.Change);
        EXPECT_TRUE(ControlTest::Reported(reports,
                                          std::string(c.Call) + " of TClHeader while TChangeInPaint paints"));
    }
}

namespace {

// A header 260 pixels wide with the sections a visual state asks for, for the read-only paint test.
class ClHeaderPaintReadsOnly : public ClHeaderTest::HeaderOnForm,
                               public ::testing::WithParamInterface<size_t> {
public:
    // Sections of the given widths with captions "S0", "S1" ...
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
    void MoveTo(int X, int Y, uint32_t Buttons = 0) {
        TPoint p = At(Header, X, Y);
        GuiTest::QtMouseMove(Top(), p.X, p.Y, Buttons);
        Pump();
    }
    void Press(int X, int Y) {
        TPoint p = At(Header, X, Y);
        GuiTest::QtMousePress(Top(), p.X, p.Y, GuiTest::LeftButton, 0, NextTime());
        Pump();
    }
    void Release(int X, int Y) {
        TPoint p = At(Header, X, Y);
        GuiTest::QtMouseRelease(Top(), p.X, p.Y, GuiTest::LeftButton, 0, NextTime());
        Pump();
    }
    // A list of two 16 by 16 pictures, red and blue.
    TImageList* Pictures() {
        auto* images = new TImageList(Form);
        images->SetWidth(16);
        images->SetHeight(16);
        for (TColor colour : {clRed, clBlue}) {
            TBitmap picture;
            picture.SetSize(16, 16);
            picture.GetCanvas()->GetBrush()->SetColor(colour);
            picture.GetCanvas()->FillRect(TRect{0, 0, 16, 16});
            images->Add(&picture, nullptr);
        }
        return images;
    }
    TClHeader* TheHeader() { return Header; }
};

// A visual state: what is done to the shown header, and what ends it (a button held is released).
struct TVisualState {
    const char* Name;
    std::function<void(ClHeaderPaintReadsOnly* T, TClHeader* H)> Setup;
    std::function<void(ClHeaderPaintReadsOnly* T)> Finish = nullptr;
};

std::vector<TVisualState> VisualStates() {
    using T = ClHeaderPaintReadsOnly;
    return {
        {"no sections", [](T*, TClHeader*) {}},
        {"captions, sort marks and signs",
         [](T* t, TClHeader* h) {
             std::vector<TClHeaderSection*> s = t->Make({60, 60, 60, 60});
             h->SetMultiSort(true);
             s[0]->SetSortMode(hsmAscend);
             s[1]->SetSortMode(hsmDescend);
             s[2]->SetExpandable(true);
             s[2]->SetExpanded(true);
             s[2]->SetLookupEnabled(true);
             s[3]->SetFilterEnabled(true);
             s[3]->SetFilterIsActive(true);
             h->SetActiveFilterColor(clRed);
         }},
        {"HTML, multi-line and cut captions",
         [](T* t, TClHeader*) {
             std::vector<TClHeaderSection*> s = t->Make({80, 80, 80});
             s[0]->SetText(u"<html><b>Bold</b> caption</html>");
             s[1]->SetText(u"two\r\nlines");
             s[2]->SetText(u"A plain caption far too long for its section");
         }},
        {"wrapped, right-aligned and placed captions",
         [](T* t, TClHeader* h) {
             std::vector<TClHeaderSection*> s = t->Make({80, 80, 80});
             h->SetWrapCaptions(true);
             h->SetRightAlignedText(true);
             s[0]->SetText(u"a caption that wraps");
             s[1]->SetAlignment(hsaCenter);
             s[1]->SetTextLayout(tlTop);
             s[2]->SetAlignment(hsaRight);
             s[2]->SetTextLayout(tlBottom);
         }},
        {"pictures of their own and from the program",
         [](T* t, TClHeader* h) {
             std::vector<TClHeaderSection*> s = t->Make({60, 60, 60, 60});
             h->SetImages(t->Pictures());
             h->SetOnPictureNeeded([](TObject*, TClHeaderSection*, int32_t& Index) { Index = 1; });
             s[0]->SetImageIndex(0);
             s[1]->SetPictureAlign(hsaRight);
             s[2]->SetStyle(ElhsPictureOnly);
             s[3]->SetImageIndex(0);
             s[3]->SetPictureAlign(hsaCenter);
         }},
        {"an owner-drawn section",
         [](T* t, TClHeader* h) {
             std::vector<TClHeaderSection*> s = t->Make({80, 80});
             h->SetOnSectionDraw([](TObject*, TCanvas* Canvas, TClHeaderSection*, const TRect& R, bool) {
                 Canvas->GetBrush()->SetColor(clLime);
                 Canvas->FillRect(R);
             });
             s[1]->SetStyle(ElhsOwnerDraw);
         }},
        {"a flat header with colours of its own",
         [](T* t, TClHeader* h) {
             std::vector<TClHeaderSection*> s = t->Make({80, 80});
             h->SetFlat(true);
             h->SetInvertSortArrows(true);
             s[0]->SetColor(clYellow);
             s[0]->SetFontColor(clBlue);
             s[1]->SetSortMode(hsmAscend);
         }},
        {"scrolled under a locked section",
         [](T* t, TClHeader* h) {
             std::vector<TClHeaderSection*> s = t->Make({100, 100, 100});
             s[2]->SetExpandable(true);
             h->SetLockedSection(s[1]);
             h->SetLeftPos(30);
         }},
        {"sticky sections, a hidden one and a collapsed child",
         [](T* t, TClHeader* h) {
             std::vector<TClHeaderSection*> s = t->Make({60, 60, 60, 60});
             s[1]->SetVisible(false);
             s[2]->SetExpandable(true);
             s[3]->SetParentSection(s[2]);
             h->SetStickySections(true);
         }},
        {"a shared background picture",
         [](T* t, TClHeader* h) {
             t->Make({80, 80});
             h->SetImageForm(new TClImageForm(h->Owner()));
         }},
        {"a hot section",
         [](T* t, TClHeader*) {
             t->Make({80, 80});
             t->MoveTo(100, 8);
         }},
        {"a pressed section",
         [](T* t, TClHeader*) {
             t->Make({80, 80});
             t->Press(100, 8);
         },
         [](T* t) { t->Release(100, 8); }},
        {"a section dragged to another place",
         [](T* t, TClHeader*) {
             t->Make({80, 80, 80});
             t->Press(100, 8);
             t->MoveTo(140, 8, GuiTest::LeftButton);
         },
         [](T* t) { t->Release(140, 8); }},
    };
}

} // namespace

// After a visual state is laid out, a paint of the whole header changes nothing of its state (every
// named part, every section, the layout with its pictures and captions), raises no event but the drawing
// of owner-drawn sections, and leaves nothing to repaint.
TEST_P(ClHeaderPaintReadsOnly, APaintChangesNothing) {
    const TVisualState state = VisualStates()[GetParam()];
    SCOPED_TRACE(state.Name);
    Header->SetWidth(260);
    Show();
    state.Setup(this, Header);
    Pump();
    Header->EnsureLayout();
    Pump();
    int events = 0;
    auto count = [&](TObject*, TClHeaderSection*) { ++events; };
    Header->SetOnSectionClick(count);
    Header->SetOnSectionResize(count);
    Header->SetOnSectionDelete(count);
    Header->SetOnSectionCreate(count);
    Header->SetOnSectionShowHide(count);
    Header->SetOnSectionExpand(count);
    Header->SetOnSectionCollapse(count);
    Header->SetOnSectionAutoSize(count);
    Header->SetOnFilterCall(count);
    Header->SetOnSectionMove([&](TObject*, TClHeaderSection*, int32_t, int32_t) { ++events; });
    Header->SetOnSectionChange([&](TObject*, TClHeaderSection*, TSectionChangeMode) { ++events; });
    Header->SetOnSectionResizing([&](TObject*, TClHeaderSection*, TClHResizingStates, int32_t) { ++events; });
    TClHeaderPictureNeededEvent picture = Header->GetOnPictureNeeded();
    Header->SetOnPictureNeeded([&, picture](TObject* Sender, TClHeaderSection* Section, int32_t& Index) {
        ++events;
        if (picture) picture(Sender, Section, Index);
    });
    Header->SetOnResize([&](TObject*) { ++events; });
    const THeaderSnapshot before = Snapshot(Header);
    ASSERT_FALSE(before.LayoutDue);
    EXPECT_TRUE(ControlTest::PaintIsReadOnly(Header, [&] { return Changes(before, Snapshot(Header)); }));
    EXPECT_TRUE(ControlTest::PaintKeepsParts(Header, Header->GetParts()));
    TRect left;
    EXPECT_FALSE(Windows::GetUpdateRect(Header->GetHandle(), &left, false)) << "the paint invalidated";
    EXPECT_EQ(events, 0);
    if (state.Finish) state.Finish(this);
    Header->SetImages(nullptr);
}

INSTANTIATE_TEST_SUITE_P(VisualStates, ClHeaderPaintReadsOnly,
                         ::testing::Range<size_t>(0, VisualStates().size()),
                         [](const ::testing::TestParamInfo<size_t>& Info) {
                             std::string name = VisualStates()[Info.param].Name;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

} // namespace clheader_paint_test
