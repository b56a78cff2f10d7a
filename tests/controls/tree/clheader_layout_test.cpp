// The header's one section layout: the signs are hit exactly where they are painted, for every section
// width and both edge looks; the program is asked for pictures while the sections are laid out, never
// while they are painted; a handler that deletes sections while it is asked leaves the header sound.
#include "clheader_fixture.h"

#include "platform/gui/imglist.h"
#include "platform/gui/paintcheck.h"
#include "tests/support/controltest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace clheader_layout_test {

namespace {

using ControlTest::Rgb;

class ClHeaderLayout : public ClHeaderTest::HeaderOnForm {
protected:
    ClHeaderLayout() : HeaderOnForm(Types::Bounds(10, 10, 80, 20)) {}
};

// The pixel box of what a sign painted; Empty while it painted nothing.
struct TBox {
    int Left = 1 << 30, Top = 1 << 30, Right = -1, Bottom = -1;
    bool Empty() const { return Right < 0; }
    void Add(int X, int Y) {
        Left = std::min(Left, X), Top = std::min(Top, Y);
        Right = std::max(Right, X), Bottom = std::max(Bottom, Y);
    }
    bool HasColumn(int X) const { return !Empty() && X >= Left && X <= Right; }
    bool HasRow(int Y) const { return !Empty() && Y >= Top && Y <= Bottom; }
};

std::string PartName(TClSectionPart Part) {
    const char* names[] = {"resize", "text", "expand", "lookup", "filter"};
    return names[Part];
}

// Which signs a section shows in a case of the table.
struct TSigns {
    const char* Name;
    bool Expandable, Expanded, Lookup, Filter;
};

} // namespace

// A section 1 to 60 pixels wide, flat and raised, with its signs on and off: the pixels the signs paint
// (what differs from the section without them: the filter in its own colour, the arrow above the point
// sign's dots in black) give each sign's box, and the hit test at every pixel column of the header finds
// the sign in the columns its box spans and nowhere else. The point sign's picture is 5 by 5 with its
// dots on the middle row, so its hit box may reach two rows above and below the dots. A flat section 13
// or 14 pixels wide used to draw its expand sign where no click reached it, a raised one 15 pixels wide
// to take clicks on a sign it did not draw.
TEST_F(ClHeaderLayout, SignsAreHitExactlyWherePainted) {
    TClHeaderSection* s = Header->GetSections()->AddSection();
    Header->SetFilterColor(clRed);
    Show();
    const uint32_t filterColour = Rgb(clRed);
    const TSigns cases[] = {
        {"expand, lookup and filter", true, false, true, true},
        {"expanded", true, true, false, false},
        {"filter alone", false, false, false, true},
    };
    auto setSigns = [&](const TSigns& Signs) {
        s->SetExpandable(Signs.Expandable);
        s->SetExpanded(Signs.Expanded);
        s->SetLookupEnabled(Signs.Lookup);
        s->SetFilterEnabled(Signs.Filter);
    };
    const TSigns none{"none", false, false, false, false};
    int shownExpand = 0;
    for (bool flat : {false, true}) {
        Header->SetFlat(flat);
        for (int32_t width = 1; width <= 60; ++width) {
            s->SetWidth(width);
            setSigns(none);
            const GuiTest::TPixels plain = ControlTest::Client(Header);
            for (const TSigns& signs : cases) {
                SCOPED_TRACE(std::string(flat ? "flat, " : "raised, ") + std::to_string(width) + " pixels, " +
                             signs.Name);
                setSigns(signs);
                const GuiTest::TPixels shown = ControlTest::Client(Header);
                ASSERT_EQ(shown.Height, plain.Height);
                // The painted signs: the filter by its colour; the other changed pixels in runs of rows,
                // the arrow's first, then the dots.
                std::map<TClSectionPart, TBox> painted;
                std::vector<std::pair<int, int>> dark;
                for (int y = 0; y < shown.Height; ++y)
                    for (int x = 0; x < shown.Width; ++x) {
                        if (shown.At(x, y) == plain.At(x, y)) continue;
                        if (shown.At(x, y) == filterColour)
                            painted[espFilterSign].Add(x, y);
                        else
                            dark.emplace_back(x, y);
                    }
                int previousRow = -10;
                TClSectionPart dots = signs.Expandable ? espExpandSign : espLookupSign;
                for (auto [x, y] : dark) {
                    if (y > previousRow + 1 && previousRow >= 0) dots = espLookupSign;
                    painted[dots].Add(x, y);
                    previousRow = y;
                }
                EXPECT_TRUE(signs.Expandable || painted[espExpandSign].Empty());
                EXPECT_TRUE(signs.Lookup || painted[espLookupSign].Empty());
                EXPECT_TRUE(signs.Filter || painted[espFilterSign].Empty());
                shownExpand += !painted[espExpandSign].Empty();

                std::vector<TClSectionPart> parts;
                for (int y = 0; y < shown.Height; ++y)
                    for (int x = 0; x < shown.Width; ++x) {
                        TClSectionPart part = espText;
                        Header->GetSectionAtEx(x, y, part);
                        parts.push_back(part);
                    }
                for (TClSectionPart sign : {espExpandSign, espLookupSign, espFilterSign}) {
                    const TBox& box = painted[sign];
                    const int slack = sign == espLookupSign ? 2 : 0;
                    for (int y = 0; y < shown.Height; ++y)
                        for (int x = 0; x < shown.Width; ++x) {
                            TClSectionPart part = parts[static_cast<size_t>(y * shown.Width + x)];
                            bool hit = part == sign;
                            if (box.HasRow(y)) {
                                ASSERT_EQ(hit, box.HasColumn(x))
                                    << PartName(sign) << " at " << x << ", " << y << ": " << PartName(part);
                            } else if (hit) {
                                ASSERT_TRUE(box.HasColumn(x) && y >= box.Top - slack &&
                                            y <= box.Bottom + slack)
                                    << PartName(sign) << " hit at " << x << ", " << y
                                    << " where none is painted";
                            }
                        }
                }
                // A click on the middle of the arrow reaches it.
                if (const TBox& arrow = painted[espExpandSign]; !arrow.Empty()) {
                    bool expanded = s->GetExpanded();
                    Click(Header, (arrow.Left + arrow.Right) / 2, (arrow.Top + arrow.Bottom) / 2);
                    ASSERT_NE(s->GetExpanded(), expanded);
                    s->SetExpanded(expanded);
                }
            }
        }
    }
    // The arrow is painted on most of the widths (the loop is not empty).
    EXPECT_GT(shownExpand, 150);
}

// The program names the picture of a section without an own image while the header is laid out; a
// paint of the laid-out header asks for nothing, hovering (a change of look) asks for nothing, and a
// change of the sections asks again. (Measuring a section's width asks too, outside the layout: the
// height that a caption change adjusts is measured so.)
TEST_F(ClHeaderLayout, PicturesAreAskedForInLayoutNotInPaint) {
    Header->SetWidth(240);
    TImageList images(Form);
    images.SetWidth(16);
    images.SetHeight(16);
    for (TColor colour : {clRed, clBlue}) {
        TBitmap picture;
        picture.SetSize(16, 16);
        picture.GetCanvas()->GetBrush()->SetColor(colour);
        picture.GetCanvas()->FillRect(TRect{0, 0, 16, 16});
        images.Add(&picture, nullptr);
    }
    Header->SetImages(&images);
    TClHeaderSection* own = Header->GetSections()->AddSection();
    own->SetWidth(80);
    own->SetImageIndex(0);
    TClHeaderSection* asking = Header->GetSections()->AddSection();
    asking->SetWidth(80);
    std::vector<TClHeaderSection*> asked;
    int32_t answer = 0;
    Header->SetOnPictureNeeded([&](TObject*, TClHeaderSection* Section, int32_t& Index) {
        EXPECT_FALSE(Header->GetPainting());
        // Not between the paint's BeginPaint and EndPaint either: the paint message lays the sections
        // out before its paint begins.
        EXPECT_FALSE(Paintcheck::Painting()) << "asked while a window paints";
        asked.push_back(Section);
        Index = answer;
    });
    Show();
    // A stale layout asks once, for the section without an own image.
    asked.clear();
    Header->Invalidate();
    Header->EnsureLayout();
    ASSERT_EQ(asked, (std::vector<TClHeaderSection*>{asking}));
    const TClSectionLayout* laid = Header->SectionLayout(asking);
    ASSERT_NE(laid, nullptr);
    EXPECT_EQ(laid->ImageIndex, 0);
    // The picture is drawn where the layout put it.
    const TPoint inside{laid->Image.Left + 4, laid->Image.Top + 4};
    EXPECT_EQ(ControlTest::Client(Header).At(inside.X, inside.Y), Rgb(clRed));
    asked.clear();
    ControlTest::PaintNow(Header);
    EXPECT_TRUE(asked.empty());
    // Hovering changes the look of a section, not its content: the program is not asked again.
    TPoint over = At(Header, 120, 5);
    GuiTest::QtMouseMove(Top(), over.X, over.Y);
    Pump();
    ASSERT_EQ(Header->GetMouseState().HotSection, asking);
    EXPECT_TRUE(asked.empty());
    // A change of the section asks again, and the new answer is drawn.
    answer = 1;
    asking->SetText(u"changed");
    Pump();
    EXPECT_FALSE(asked.empty());
    laid = Header->SectionLayout(asking);
    ASSERT_NE(laid, nullptr);
    EXPECT_EQ(laid->ImageIndex, 1);
    EXPECT_EQ(ControlTest::Client(Header).At(inside.X, inside.Y), Rgb(clBlue));
    Header->SetImages(nullptr);
}

// A picture handler that deletes the section it is asked about, and the one after it, leaves a layout
// of the section that remains, and is never asked about a section that is gone.
TEST_F(ClHeaderLayout, APictureHandlerThatDeletesSections) {
    TImageList images(Form);
    images.SetWidth(16);
    images.SetHeight(16);
    Header->SetImages(&images);
    Header->SetWidth(240);
    for (int i = 0; i < 3; ++i)
        Header->GetSections()->AddSection()->SetWidth(60);
    TClHeaderSections* sections = Header->GetSections();
    TClHeaderSection* first = sections->GetSectionByPos(0);
    Show();
    std::vector<TClHeaderSection*> asked;
    Header->SetOnPictureNeeded([&](TObject*, TClHeaderSection* Section, int32_t& Index) {
        // Only sections that exist are asked about.
        EXPECT_GE(sections->IndexOfSection(Section), 0);
        asked.push_back(Section);
        Index = -1;
        if (Section == first) {
            sections->DeleteSection(Section);
            sections->DeleteSection(sections->GetSectionByPos(0));
        }
    });
    TClHeaderSection* last = sections->GetSectionByPos(2);
    Header->Invalidate();
    Header->EnsureLayout();
    // Each deletion repaints at once (its update bracket closes), and that paint's layout asks about
    // the sections left; the layout that was running goes on with the sections that remain.
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.front(), first);
    EXPECT_EQ(asked.back(), last);
    ASSERT_EQ(sections->GetCount(), 1);
    ASSERT_EQ(Header->GetLayout().Sections.size(), 1u);
    EXPECT_EQ(Header->GetLayout().Sections[0].Section, last);
    TClSectionPart part = espResizeArea;
    EXPECT_EQ(Header->GetSectionAtEx(30, 5, part), last);
    Header->SetImages(nullptr);
}

} // namespace clheader_layout_test
