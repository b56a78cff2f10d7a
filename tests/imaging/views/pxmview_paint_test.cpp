// The thumbnail view's painting: the pixels of a cell (the picture fitted and centred, the cell
// background, the 3-D frame, the selection frame with and without the focus) derived from the described
// look, and a paint of every visual state that leaves every named state part as it was.
#include "pxmview_fixtures.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace pxmview_paint_test {

using namespace PxMViewTest;

namespace {

constexpr uint32_t Red = 0xFF0000, Blue = 0x0000FF, Green = 0x00FF00, Grey = 0x808080, White = 0xFFFFFF;

bool Inside(int X, int Y, int L, int T, int R, int B) {
    return X >= L && X <= R && Y >= T && Y <= B;
}

} // namespace

TEST_F(PxMViewShown, ASelectedCellShowsItsPictureAndAFrameAsWideAsTheFocusSays) {
    View->SetStyle(pxmsFlat);
    AddSolids(View, 1, 100, 100, {Blue});
    View->SetSelectedItem(0);
    for (bool focused : {false, true}) {
        if (focused) View->SetFocus();
        Pump();
        ASSERT_EQ(View->Focused(), focused);
        // The cell is (4, 4)-(103, 103); the frames are the rectangles k = 1 .. n pixels outside it.
        const int n = focused ? 3 : 1;
        EXPECT_TRUE(ControlTest::PixelsAre(ControlTest::Client(View), [&](int X, int Y) -> uint32_t {
            if (Inside(X, Y, 4, 4, 103, 103)) return Blue;
            for (int k = 1; k <= n; ++k)
                if (Inside(X, Y, 4 - k, 4 - k, 103 + k, 103 + k) &&
                    !Inside(X, Y, 5 - k, 5 - k, 102 + k, 102 + k))
                    return Red;
            return White;
        })) << (focused ? "focused" : "not focused");
    }
}

TEST_F(PxMViewShown, ASmallPictureIsCentredInItsCellWithASunkenFrame) {
    View->SetEnableResamplingOnMinor(false);
    View->SetThumbnailsBackground(TColor(0x00FFFF)); // yellow
    AddSolids(View, 1, 50, 20, {Green});
    View->Deselect();
    Pump();
    // 50 x 20 in the 100 x 100 cell at (4, 4): left 4 + 25, top 4 + 40.
    const int l = 29, t = 44, r = 29 + 49, b = 44 + 19;
    const GuiTest::TPixels shown = ControlTest::Client(View);
    // The top-right and bottom-left corners belong to both colours' edges: either will do.
    for (TPoint c : {TPoint{r, t}, TPoint{l, b}})
        EXPECT_TRUE(shown.At(c.X, c.Y) == Grey || shown.At(c.X, c.Y) == White) << c.X << ',' << c.Y;
    EXPECT_TRUE(ControlTest::PixelsAre(shown, [&](int X, int Y) -> uint32_t {
        if (!Inside(X, Y, 4, 4, 103, 103)) return White;
        if (!Inside(X, Y, l, t, r, b)) return 0xFFFF00;
        if ((X == r && Y == t) || (X == l && Y == b)) return shown.At(X, Y);
        if (Y == t || X == l) return Grey;
        if (Y == b || X == r) return White;
        return Green;
    }));
}

TEST_F(PxMViewShown, APictureLargerThanTheCellIsFittedAndAMissingOneLeavesTheCellEmpty) {
    View->SetStyle(pxmsFlat);
    View->SetThumbnailsBackground(TColor(0x00FFFF));
    AddSolids(View, 1, 400, 100, {Red});
    View->AppendImage(); // no picture and nothing to load it from
    View->Deselect();
    Pump();
    // 400 x 100 fitted to 100 x 25, 37 rows below the cell's top.
    EXPECT_TRUE(ControlTest::PixelsAre(ControlTest::Client(View), [&](int X, int Y) -> uint32_t {
        if (Inside(X, Y, 4, 4 + 37, 103, 4 + 37 + 24)) return Red;
        if (Inside(X, Y, 4, 4, 103, 103) || Inside(X, Y, 108, 4, 207, 103)) return 0xFFFF00;
        return White;
    }));
}

TEST_F(PxMViewShown, AReducedPictureIsDrawnFromItsCachedCopyAsItWouldBeWithout) {
    View->SetStyle(pxmsFlat);
    AddSolids(View, 1, 300, 200, {Green});
    // A picture with detail: a blue block in the middle, so that the reduction has edges to average.
    TPxBitmap b;
    Solid(b, 300, 200, Green);
    for (int y = 60; y < 140; ++y)
        for (int x = 100; x < 200; ++x)
            b.SetPixels_ie24RGB(x, y, TRGB{0xFF, 0, 0});
    View->SetPxBitmap(0, &b);
    View->Deselect();
    Pump();
    ASSERT_NE(View->GetImageInfo(0)->CacheImage, nullptr);
    const GuiTest::TPixels cached = ControlTest::Client(View);
    View->Invalidate();
    Pump();
    EXPECT_EQ(ControlTest::Client(View), cached);
    View->SetEnableImageCaching(false);
    Pump();
    EXPECT_EQ(View->GetImageInfo(0)->CacheImage, nullptr);
    EXPECT_EQ(ControlTest::Client(View), cached);
}

TEST_F(PxMViewShown, TheWallpaperLiesUnderTheCellsOnceTiledOrStretched) {
    View->SetStyle(pxmsFlat);
    AddSolids(View, 1, 100, 100, {Blue});
    View->Deselect();
    TPicture paper;
    TBitmap* b = paper.GetBitmap();
    b->SetPixelFormat(pf24bit);
    b->SetSize(30, 20);
    b->GetCanvas()->GetBrush()->SetColor(TColor(0x0000FF)); // red
    b->GetCanvas()->FillRect(TRect{0, 0, 30, 20});
    View->SetWallPaper(&paper);
    auto inCell = [](int X, int Y) { return Inside(X, Y, 4, 4, 103, 103); };
    for (TPxWallPaperStyle style : {pxwoNormal, pxwoTile, pxwoStretch}) {
        View->SetWallPaperStyle(style);
        Pump();
        EXPECT_TRUE(ControlTest::PixelsAre(ControlTest::Client(View), [&](int X, int Y) -> uint32_t {
            if (inCell(X, Y)) return Blue;
            if (style == pxwoNormal) return X < 30 && Y < 20 ? Red : White;
            return Red;
        })) << int(style);
    }
}

namespace {

// What the parts do not hold, as text: the image records and the scroll bars (the parts themselves are
// compared by PaintKeepsParts).
std::string Snapshot(TPxImageMView* V) {
    std::ostringstream s;
    for (int32_t i = 0; i < V->GetImageCount(); ++i) {
        const TPxImageInfo* r = V->GetImageInfo(i);
        s << "\nimage " << i << ": " << r->Image << ' ' << r->CacheImage << ' ' << r->X << ',' << r->Y << ' '
          << r->Row << ',' << r->Col << ' ' << r->Background << ' ' << r->FileName << ' ' << r->ID << ' '
          << r->DelayTime << ' ' << r->TopText->GetCaption() << '/' << r->BottomText->GetCaption() << '/'
          << r->InfoText->GetCaption() << ' ' << r->Serial;
    }
    for (int bar : {SB_HORZ, SB_VERT}) {
        SCROLLINFO si{};
        si.cbSize = sizeof si;
        si.fMask = SIF_ALL;
        Windows::GetScrollInfo(V->GetHandle(), bar, si);
        s << "\nbar " << si.nMin << ' ' << si.nMax << ' ' << si.nPage << ' ' << si.nPos;
    }
    s << "\nclient " << V->GetClientWidth() << 'x' << V->GetClientHeight() << " count " << V->GetImageCount();
    return s.str();
}

} // namespace

TEST_F(PxMViewShown, PaintingEveryVisualStateChangesNoState) {
    View->SetScrollBars(ssBoth);
    View->SetThreadPoolSize(0);
    AddSolids(View, 7, 60, 30, {Red, Green, Blue});
    View->AppendImage();
    View->GetImageTopText(0)->SetCaption("top");
    View->GetImageBottomText(1)->SetCaption("bottom");
    View->GetImageInfoText(2)->SetCaption("info");
    const std::pair<const char*, std::function<void()>> states[] = {
        {"grid, selected", [&] { View->SetSelectedItem(1); }},
        {"focused", [&] { View->SetFocus(); }},
        {"columns, scrolled",
         [&] {
             View->SetGridWidth(-1);
             View->SetViewY(40);
         }},
        {"highlight, border, image background",
         [&] {
             View->SetSelectionStyle(pxssACD);
             View->SetThumbnailsBorderWidth(2);
             View->SetDrawImageBackground(true);
         }},
        {"multi-selection",
         [&] {
             View->SetEnableMultiSelect(true);
             View->SelectAll();
         }},
        {"flat, no selection shown",
         [&] {
             View->SetStyle(pxmsFlat);
             View->SetVisibleSelection(false);
         }},
        {"single",
         [&] {
             View->SetDisplayMode(mdSingle);
             View->SetVisibleFrame(2);
         }},
        {"empty", [&] { View->Clear(); }},
    };
    for (const auto& [name, enter] : states) {
        enter();
        Pump();
        EXPECT_TRUE(ControlTest::PaintKeepsParts(View, View->GetParts())) << name;
        for (int32_t i = 0; i < View->GetImageCount(); ++i)
            for (const TPxMText* text :
                 {View->GetImageTopText(i), View->GetImageBottomText(i), View->GetImageInfoText(i)})
                EXPECT_TRUE(ControlTest::PaintKeepsParts(View, text->GetParts())) << name << ", image " << i;
        EXPECT_TRUE(ControlTest::PaintIsReadOnly(View, [&] { return Snapshot(View); })) << name;
    }
}

} // namespace pxmview_paint_test

namespace pxmview_paint_test {

// Setters, list changes and moves of the view only schedule: nothing is drawn inside the call, also when
// the change shows or hides a scroll bar (the client area changes at once, the frame and what came into
// view are drawn by the loop's next paint). Each case names the bars it leaves shown.
TEST_F(PxMViewShown, SettersDrawNothingUntilTheLoopPaints) {
    View->SetThreadPoolSize(0);
    View->SetScrollBars(ssBoth);
    View->SetGridWidth(3);
    AddSolids(View, 12, 60, 30, {Red, Green, Blue});
    TPicture paper;
    paper.GetBitmap()->SetSize(8, 8);
    Pump();
    ASSERT_EQ(ControlTest::ScrollBarsShown(View), "HV");
    struct TCase {
        const char* Name;
        std::function<void()> Change;
        const char* Bars;
    };
    const TCase cases[] = {
        {"SetDisplayMode(mdSingle) hides both bars", [&] { View->SetDisplayMode(mdSingle); }, ""},
        {"SetDisplayMode(mdGrid) shows both bars", [&] { View->SetDisplayMode(mdGrid); }, "HV"},
        {"SetGridWidth(1) hides the horizontal bar", [&] { View->SetGridWidth(1); }, "V"},
        {"SetGridWidth(3) shows it", [&] { View->SetGridWidth(3); }, "HV"},
        {"SetScrollBars hides the bars, the layout shows them again", [&] { View->SetScrollBars(ssBoth); },
         "HV"},
        {"SetThumbWidth", [&] { View->SetThumbWidth(90); }, "HV"},
        {"SetGridWidth", [&] { View->SetGridWidth(4); }, "HV"},
        {"SetSelectedItem", [&] { View->SetSelectedItem(3); }, "HV"},
        {"SetSelectionColor", [&] { View->SetSelectionColor(clBlue); }, "HV"},
        {"SetStyle", [&] { View->SetStyle(pxmsFlat); }, "HV"},
        {"SetViewY", [&] { View->SetViewY(60); }, "HV"},
        {"SetViewX", [&] { View->SetViewX(30); }, "HV"},
        {"SetScrollBarsAlwaysVisible", [&] { View->SetScrollBarsAlwaysVisible(true); }, "HV"},
        {"SetWallPaper", [&] { View->SetWallPaper(&paper); }, "HV"},
        {"SetBackGround", [&] { View->SetBackGround(clYellow); }, "HV"},
        {"SetImageBackground", [&] { View->SetImageBackground(1, clBlue); }, "HV"},
        {"DeleteImage", [&] { View->DeleteImage(0); }, "HV"},
        {"InsertImage", [&] { View->InsertImage(2); }, "HV"},
        // Content that fits leaves the bars shown with their arrows disabled, and enabled again.
        {"SetDisplayMode(mdSingle) disables the bars", [&] { View->SetDisplayMode(mdSingle); }, "HV"},
        {"SetDisplayMode(mdGrid) enables them", [&] { View->SetDisplayMode(mdGrid); }, "HV"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Pump();
        EXPECT_EQ(ControlTest::PixelsDrawnBy(View, c.Change), 0);
        EXPECT_EQ(ControlTest::ScrollBarsShown(View), c.Bars);
    }
}

// A caption changed on a shown view, through the view or through the image's record, draws nothing inside
// its call and has its own cell alone drawn again by the loop, which then shows what a whole repaint of
// the view shows: a new background, text or font of a caption, and a new height of an info line, which
// moves the picture (reduced anew, not drawn from the copy reduced for the old height).
TEST_F(PxMViewShown, ACaptionChangedOnAShownViewRepaintsItsCell) {
    Size(330, 120);
    View->SetThreadPoolSize(0);
    View->SetStyle(pxmsFlat);
    AddSolids(View, 3, 30, 60, {Red, Green, Blue});
    View->Deselect();
    View->GetImageTopText(0)->SetCaption("Dover");
    View->GetImageBottomText(0)->SetCaption("Gale 8");
    View->GetImageTopText(1)->SetCaption("Wight");
    View->GetImageInfoText(1)->SetCaption("info");
    View->GetImageBottomText(2)->SetCaption("Fog");
    Pump();
    ASSERT_NE(View->GetImageInfo(1)->CacheImage, nullptr) << "the picture is drawn reduced, from its copy";
    const auto cell = [&](int32_t I) {
        return Types::Bounds(View->GetImageX(I) - View->GetViewX(), View->GetImageY(I) - View->GetViewY(),
                             View->GetThumbWidth(), View->GetThumbHeight());
    };
    TFont big;
    big.Assign(View->GetFont());
    big.SetSize(14);
    big.SetColor(clBlue);
    struct TCase {
        const char* Name;
        int32_t Image;
        std::function<void()> Change;
    };
    const TCase cases[] = {
        {"a bottom caption's background", 0,
         [&] { View->GetImageBottomText(0)->SetBackground(TColor(0x00FFFF)); }},
        {"a bottom caption's text", 0, [&] { View->GetImageBottomText(0)->SetCaption("Storm 10"); }},
        {"a top caption's font", 1, [&] { View->GetImageTopText(1)->SetFont(&big); }},
        {"an info line's font, through the record", 1,
         [&] { View->GetImageInfo(1)->InfoText->GetFont()->SetSize(16); }},
        {"a bottom caption's background, through the record", 2,
         [&] { View->GetImageInfo(2)->BottomText->SetBackground(TColor(0xFFFF00)); }},
        {"a bottom caption's font colour", 2,
         [&] { View->GetImageBottomText(2)->GetFont()->SetColor(clRed); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Pump();
        const GuiTest::TPixels before = ControlTest::Client(View);
        EXPECT_EQ(ControlTest::PixelsDrawnBy(View, c.Change), 0);
        TRect update;
        ASSERT_TRUE(Windows::GetUpdateRect(View->GetHandle(), &update, false)) << "nothing drawn again";
        EXPECT_EQ(update, cell(c.Image));
        const GuiTest::TPixels shown = ControlTest::Client(View);
        EXPECT_NE(shown, before);
        // What the whole view shows drawn again, its reduced pictures made anew.
        View->Update();
        EXPECT_EQ(ControlTest::Client(View), shown);
    }
    // The bottom rows of the cells are the new caption backgrounds.
    const GuiTest::TPixels shown = ControlTest::Client(View);
    EXPECT_TRUE(ControlTest::Filled(shown, TRect{4, 103, 104, 104}, 0xFFFF00));
    EXPECT_TRUE(ControlTest::Filled(shown, TRect{212, 103, 312, 104}, 0x00FFFF));
}

// A setter, a layout step or an event of the view reached while another window paints is reported,
// naming the view and the change.
TEST_F(PxMViewShown, ChangesOfTheViewInsideAPaintAreReportedNamingIt) {
    if constexpr (!Paintcheck::Enabled) GTEST_SKIP() << "a Release build has no paint check";
    auto* painting = Add<ControlTest::TChangeInPaint>(300, 10, 40, 40);
    Pump();
    View->SetThreadPoolSize(0);
    AddSolids(View, 4, 60, 30, {Red, Green});
    View->SetOnImageSelect([](TObject*, int32_t) {});
    Pump();
    struct TCase {
        const char* Name;
        std::function<void()> Change;
        const char* Report;
    };
    const TCase cases[] = {
        {"a setter", [&] { View->SetGridWidth(1); },
         "SetGridWidth of TPxImageMView while TChangeInPaint paints"},
        {"a layout step",
         [&] {
             View->SetBounds(10, 10, 200, 120);
             View->GetMaximumViewY();
         },
         "layout of TPxImageMView while TChangeInPaint paints"},
        {"an event", [&] { View->SetSelectedItem(2); },
         "OnImageSelect of TPxImageMView while TChangeInPaint paints"},
        {"a list change", [&] { View->DeleteImageNU(0); },
         "DeleteImage of TPxImageMView while TChangeInPaint paints"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_TRUE(ControlTest::Reported(ControlTest::ReportsOfChangeInPaint(painting, c.Change), c.Report));
        Pump();
    }
}

// The view's setters whose change shows through calls of the view's own (its layout scheduled, the
// window invalidated, the loader's cache) make those calls inside their change: reached while another
// window paints, each is reported by name, and so is every window call it makes.
TEST_F(PxMViewShown, EveryWindowCallOfASetterInsideAPaintNamesTheSetter) {
    if constexpr (!Paintcheck::Enabled) GTEST_SKIP() << "a Release build has no paint check";
    auto* painting = Add<ControlTest::TChangeInPaint>(300, 10, 40, 40);
    Pump();
    View->SetThreadPoolSize(0);
    AddSolids(View, 4, 60, 30, {Red, Green});
    Pump();
    struct TCase {
        const char* Name;
        std::function<void()> Change;
    };
    const TCase cases[] = {
        {"SetThumbWidth", [&] { View->SetThumbWidth(View->GetThumbWidth() + 10); }},
        {"SetThumbHeight", [&] { View->SetThumbHeight(View->GetThumbHeight() + 10); }},
        {"SetDisplayMode",
         [&] { View->SetDisplayMode(View->GetDisplayMode() == mdGrid ? mdSingle : mdGrid); }},
        {"SetGridWidth", [&] { View->SetGridWidth(View->GetGridWidth() + 1); }},
        {"SetEnableImageCaching", [&] { View->SetEnableImageCaching(!View->GetEnableImageCaching()); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::vector<std::string> reports = ControlTest::ReportsOfChangeInPaint(painting, c.Change);
        const std::string change = std::string(c.Name) + " of TPxImageMView";
        EXPECT_TRUE(ControlTest::Reported(reports, change + " while TChangeInPaint paints"));
        EXPECT_TRUE(ControlTest::WindowCallsNamed(reports, change));
        Pump();
    }
}

} // namespace pxmview_paint_test
