// The image view's painting only reads: in every visual state a WM_PAINT that renders, an exposure
// that only copies, a render into another bitmap and a copy of the window leave the view's state and
// every part as they were once its layout is up to date; setters draw nothing inside their call; a
// change of the view made while a window paints is reported naming it. Exceptions of painting reach the
// platform's reporting point; the named debugger message of DrawTo stays.
#include "pximageview_fixtures.h"

#include "tests/support/controltest.h"

#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace pximageview_readonly_test {

using namespace PxViewTest;

namespace {

constexpr uint32_t Red = 0xFF0000, Blue = 0x0000FF;

uint32_t Checked(int X, int Y) {
    return (X + Y) % 2 == 0 ? Red : Blue;
}

// One picture as its pixel rows hold it: size, pixel format and the rows. A picture that wraps the
// view's framework bitmap is read through that bitmap (whose rows are the truth even when the wrapper has
// not caught up with a change of the bitmap).
struct TPictureRecord {
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Format = 0;
    std::vector<uint8_t> Rows;
    bool operator==(const TPictureRecord&) const = default;
};

TPictureRecord Record(TPxBitmap& B) {
    TPictureRecord r{B.GetWidth(), B.GetHeight(), int32_t(B.GetPixelFormat()), {}};
    for (int32_t y = 0; y < B.GetHeight(); ++y) {
        const auto* row = static_cast<const uint8_t*>(B.GetScanLine(y));
        r.Rows.insert(r.Rows.end(), row, row + B.GetRowLen());
    }
    return r;
}

TPictureRecord Record(TBitmap& B) {
    TPictureRecord r{B.GetWidth(), B.GetHeight(), int32_t(B.GetPixelFormat()), {}};
    const size_t bytes =
        size_t((int64_t(B.GetWidth()) * Pxutils::_Pixelformat2BitCount(B.GetPixelFormat()) + 7) / 8);
    for (int32_t y = 0; y < B.GetHeight(); ++y) {
        const auto* row = static_cast<const uint8_t*>(B.ScanLine(y));
        r.Rows.insert(r.Rows.end(), row, row + bytes);
    }
    return r;
}

// The view's picture: its pixels (through the framework bitmap when it has one), palette and alpha
// channel (whether there is one, and its values).
struct TPictureState {
    TPictureRecord Pixels;
    std::vector<TRGB> Palette;
    bool HasAlpha = false;
    TPictureRecord Alpha;
    bool operator==(const TPictureState&) const = default;
};

// Sizes, formats and a hash of the bytes, for the failure messages.
std::ostream& operator<<(std::ostream& Out, const TPictureRecord& R) {
    uint64_t h = 1469598103934665603ull;
    for (uint8_t b : R.Rows)
        h = (h ^ b) * 1099511628211ull;
    return Out << R.Width << 'x' << R.Height << " format " << R.Format << " #" << h;
}

std::ostream& operator<<(std::ostream& Out, const TPictureState& S) {
    Out << "pixels " << S.Pixels << ", " << S.Palette.size() << " palette entries";
    if (S.HasAlpha) Out << ", alpha " << S.Alpha;
    return Out;
}

TPictureState PictureOf(TPxImageView* V) {
    TPictureState s;
    TPxBitmap* b = V->GetPxBitmap();
    s.Pixels = V->GetFBitmap() != nullptr ? Record(*V->GetFBitmap()) : Record(*b);
    for (int32_t i = 0; i < b->GetPaletteCount(); ++i)
        s.Palette.push_back(b->GetPalette(i));
    s.HasAlpha = b->GetHasAlphaChannel();
    if (s.HasAlpha) s.Alpha = Record(*b->GetAlphaChannel());
    return s;
}

struct TBarState {
    int Min = 0;
    int Max = 0;
    UINT Page = 0;
    int Pos = 0;
    bool operator==(const TBarState&) const = default;
};

TBarState Bar(HWND Wnd, int Which) {
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL;
    Windows::GetScrollInfo(Wnd, Which, si);
    return TBarState{si.nMin, si.nMax, si.nPage, si.nPos};
}

// A layer's own settings, its bitmap, whether it is the current one and, for the others (the current
// one is the picture), its pixels and alpha channel.
struct TLayerState {
    bool Visible = true;
    int32_t Transparency = 255;
    const TPxBitmap* Bitmap = nullptr;
    bool Current = false;
    TPictureRecord Pixels;
    TPictureRecord Alpha;
    bool operator==(const TLayerState&) const = default;
};

// The selection mask: its raster and box.
struct TMaskState {
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Bits = 0;
    std::vector<uint8_t> Raster;
    int32_t Box[4] = {};
    bool Full = false;
    bool operator==(const TMaskState&) const = default;
};

// The option objects of the scroll bars and the wheel.
struct TInputOptions {
    int32_t LineStep[2] = {};
    int32_t PageStep[2] = {};
    bool Tracking[2] = {};
    bool InverseWheel = false;
    int32_t WheelAction = 0;
    int32_t WheelVariation = 0;
    int32_t WheelValue = 0;
    int32_t WheelZoomPosition = 0;
    bool operator==(const TInputOptions&) const = default;
};

// Everything of the view that painting must leave alone: every named state part (options, view state,
// layout, coordinate tables, selection), the picture and its layers, the selection mask, the option
// objects, the scroll bars, the client area, the window style and the background. The paint cache is
// painting's own (its back buffer and the flags that say whether to render it) and is left out.
struct TViewSnapshot {
    TPxViewOptions Options;
    TPxViewState View;
    TPxViewLayout Layout;
    TPxViewTables Tables;
    TPxViewSelection Selection;
    TPxViewMouse Mouse;
    std::vector<TPxAnimPolygon> Outlines;
    TPictureState Picture;
    std::vector<TLayerState> Layers;
    TMaskState Mask;
    TInputOptions Input;
    TBarState HBar;
    TBarState VBar;
    TRect Client;
    LONG_PTR Style = 0;
    TColor Background = 0;
    int32_t Dpi[2] = {};
};

TViewSnapshot Snapshot(TPxImageView* V) {
    TViewSnapshot s;
    s.Options = V->GetOptions();
    s.View = V->GetViewState();
    s.Layout = V->GetLayout();
    s.Tables = V->GetTables();
    s.Selection = V->GetSelection();
    s.Mouse = V->GetMouseState();
    s.Outlines = V->GetOutlines();
    s.Picture = PictureOf(V);
    for (int32_t i = 0; i < V->GetLayersCount(); ++i) {
        TPxLayer* l = V->GetLayer(i);
        TLayerState layer{l->Visible, l->Transparency, l->Bitmap, i == V->GetLayersCurrent(), {}, {}};
        if (!layer.Current) {
            layer.Pixels = Record(*l->Bitmap);
            if (l->Bitmap->GetHasAlphaChannel()) layer.Alpha = Record(*l->Bitmap->GetAlphaChannel());
        }
        s.Layers.push_back(std::move(layer));
    }
    TPxMask* m = V->GetSelectionMask();
    s.Mask = {m->GetWidth(), m->GetHeight(), m->GetBitsPerPixel(), {}, {m->x1, m->y1, m->x2, m->y2}, m->Full};
    if (m->GetBits() != nullptr)
        s.Mask.Raster.assign(m->GetBits(), m->GetBits() + size_t(m->GetRowLen()) * size_t(m->GetHeight()));
    const TPxScrollBarParams* bars[2] = {V->GetHScrollBarParams(), V->GetVScrollBarParams()};
    for (int i = 0; i < 2; ++i) {
        s.Input.LineStep[i] = bars[i]->LineStep;
        s.Input.PageStep[i] = bars[i]->PageStep;
        s.Input.Tracking[i] = bars[i]->Tracking;
    }
    const TPxMouseWheelParams* w = V->GetMouseWheelParams();
    s.Input.InverseWheel = w->InverseWheel;
    s.Input.WheelAction = w->Action;
    s.Input.WheelVariation = w->Variation;
    s.Input.WheelValue = w->Value;
    s.Input.WheelZoomPosition = w->ZoomPosition;
    s.HBar = Bar(V->GetHandle(), SB_HORZ);
    s.VBar = Bar(V->GetHandle(), SB_VERT);
    Windows::GetClientRect(V->GetHandle(), s.Client);
    s.Style = Windows::GetWindowLong(V->GetHandle(), GWL_STYLE);
    s.Background = V->GetBackground();
    s.Dpi[0] = V->GetDpiX();
    s.Dpi[1] = V->GetDpiY();
    return s;
}

// The names of the parts of After that differ from Before (empty: none).
std::string Changes(const TViewSnapshot& Before, const TViewSnapshot& After) {
    std::string names;
    auto check = [&](bool Same, const char* Name) {
        if (!Same) names += std::string(names.empty() ? "" : ", ") + Name;
    };
    check(Before.Options == After.Options, "options");
    check(Before.View == After.View, "view state");
    check(Before.Layout == After.Layout, "layout");
    check(Before.Tables == After.Tables, "coordinate tables");
    check(Before.Selection == After.Selection, "selection");
    check(Before.Mouse == After.Mouse, "mouse state");
    check(Before.Outlines == After.Outlines, "outline records");
    check(Before.Picture.Pixels == After.Picture.Pixels, "picture pixels");
    check(Before.Picture.Palette == After.Picture.Palette, "palette");
    check(Before.Picture.HasAlpha == After.Picture.HasAlpha && Before.Picture.Alpha == After.Picture.Alpha,
          "alpha channel");
    check(Before.Layers == After.Layers, "layers");
    check(Before.Mask == After.Mask, "selection mask");
    check(Before.Input == After.Input, "scroll bar and wheel options");
    check(Before.HBar == After.HBar, "horizontal bar");
    check(Before.VBar == After.VBar, "vertical bar");
    check(Before.Client == After.Client, "client area");
    check(Before.Style == After.Style, "window style");
    check(Before.Background == After.Background, "background");
    check(Before.Dpi[0] == After.Dpi[0] && Before.Dpi[1] == After.Dpi[1], "resolution");
    return names;
}

} // namespace

TEST_F(PxImageViewShown, PaintingLeavesEveryVisualStateAsItWas) {
    struct TState {
        const char* Name;
        std::function<void(TPxImageView*)> Set;
    };
    const TState states[] = {
        {"empty picture", [](TPxImageView*) {}},
        {"centred", [](TPxImageView* V) { SetPicture(V, 4, 2, Checked); }},
        {"magnified",
         [](TPxImageView* V) {
             SetPicture(V, 4, 2, Checked);
             V->SetZoom(200);
         }},
        {"not centred",
         [](TPxImageView* V) {
             SetPicture(V, 4, 2, Checked);
             V->SetCenter(false);
         }},
        {"reduced",
         [](TPxImageView* V) {
             SetPicture(V, 300, 300, Coded);
             V->SetZoom(50);
         }},
        {"scrolled with bars",
         [](TPxImageView* V) {
             V->SetScrollBars(ssBoth);
             SetPicture(V, 400, 300, Coded);
             V->SetZoom(300);
             V->SetViewXY(130, 70);
         }},
        {"bars always visible",
         [](TPxImageView* V) {
             V->SetScrollBars(ssBoth);
             V->SetScrollBarsAlwaysVisible(true);
             SetPicture(V, 10, 10, Coded);
         }},
        {"chessboard",
         [](TPxImageView* V) {
             V->SetBackgroundStyle(pxbsChessboard);
             V->SetChessboardStyle(4, bsSolid);
             SetPicture(V, 2, 2, Checked);
         }},
        {"grid",
         [](TPxImageView* V) {
             SetPicture(V, 3, 2, Checked);
             V->SetDisplayGrid(true);
             V->SetZoom(400);
         }},
        {"diagonals",
         [](TPxImageView* V) {
             V->SetBackgroundStyle(pxbsDiagonals);
             SetPicture(V, 2, 2, Checked);
         }},
        {"cross hatch",
         [](TPxImageView* V) {
             V->SetBackgroundStyle(pxbsCross);
             SetPicture(V, 2, 2, Checked);
         }},
        {"cropped",
         [](TPxImageView* V) {
             V->SetBackgroundStyle(pxbsCropped);
             SetPicture(V, 10, 10, Checked);
         }},
        {"crop shadow",
         [](TPxImageView* V) {
             V->SetBackgroundStyle(pxbsCropShadow);
             SetPicture(V, 10, 10, Checked);
         }},
        {"gradient",
         [](TPxImageView* V) {
             V->SetBackgroundStyle(pxbsGradient);
             SetPicture(V, 1, 1, Checked);
         }},
        {"alpha",
         [](TPxImageView* V) {
             SetPicture(V, 4, 1, [](int, int) { return 0xFFFFFFu; });
             V->GetPxBitmap()->SetAlpha(1, 0, 128);
             V->SetEnableAlphaChannel(true);
         }},
        {"layer opacity",
         [](TPxImageView* V) {
             SetPicture(V, 4, 4, Checked);
             V->GetLayer(0)->Transparency = 200;
         }},
        {"layers",
         [](TPxImageView* V) {
             SetPicture(V, 4, 4, Checked);
             V->LayersAdd();
             SetPicture(V, 4, 4, Coded);
             V->GetPxBitmap()->SetAlpha(1, 1, 90);
             V->GetLayer(1)->Transparency = 120;
             V->LayersAdd();
             V->GetLayer(2)->Visible = false;
             V->SetEnableAlphaChannel(true);
             V->SetLayersCurrent(1);
         }},
        {"filtered",
         [](TPxImageView* V) {
             SetPicture(V, 40, 20, Coded);
             V->SetZoomFilter(rfTriangle);
             V->SetZoom(150);
         }},
        {"auto fit",
         [](TPxImageView* V) {
             V->SetAutoFit(true);
             SetPicture(V, 400, 100, Coded);
         }},
        {"rectangle being selected",
         [](TPxImageView* V) {
             SetPicture(V, 60, 60, Coded);
             V->SetSelectionBase(pxsbBitmap);
             V->SelectEx(10, 10, 30, 20, pxspReplace, false);
         }},
        {"selection with its mask outline, filled",
         [](TPxImageView* V) {
             SetPicture(V, 60, 60, Coded);
             V->SetSelectionBase(pxsbBitmap);
             V->SetSelectionOptions({pxsoAnimated, pxsoSizeable, pxsoFilled});
             V->SelectEllipse(30, 30, 40, 20);
         }},
        {"selection with its outer area marked",
         [](TPxImageView* V) {
             SetPicture(V, 60, 60, Coded);
             V->SetSelectionBase(pxsbBitmap);
             V->SetSelectionOptions({pxsoMarkOuter});
             V->Select(5, 5, 40, 40);
         }},
        {"polygon being drawn with its rubber band",
         [](TPxImageView* V) {
             SetPicture(V, 60, 60, Coded);
             V->SetMouseInteract({miSelectPolygon});
             GuiTest::PostMouse(V->GetHandle(), WM_LBUTTONDOWN, 10, 10, MK_LBUTTON);
             GuiTest::PostMouse(V->GetHandle(), WM_LBUTTONUP, 10, 10, 0);
             GuiTest::PostMouse(V->GetHandle(), WM_LBUTTONDOWN, 40, 12, MK_LBUTTON);
             GuiTest::PostMouse(V->GetHandle(), WM_LBUTTONUP, 40, 12, 0);
             GuiTest::PostMouse(V->GetHandle(), WM_MOUSEMOVE, 30, 40, 0);
         }},
        {"another outline record",
         [](TPxImageView* V) {
             SetPicture(V, 60, 60, Coded);
             TPxAnimPolygon* p = V->AnimPolygonNew(clRed, clBlue, true, false);
             V->AnimPolygonAddPt(p, 5, 5);
             V->AnimPolygonAddPt(p, 50, 10);
             V->AnimPolygonAddPt(p, 20, 40);
         }},
        {"paint locked",
         [](TPxImageView* V) {
             SetPicture(V, 4, 2, Checked);
             V->LockPaint();
         }},
    };
    for (const TState& state : states) {
        SCOPED_TRACE(state.Name);
        TearDown();
        SetUp();
        int paints = 0;
        View->SetOnPaint([&](TObject*) { ++paints; });
        state.Set(View);
        GuiTest::PumpUntilIdle();
        View->EnsureLayout();
        paints = 0;
        int viewChanges = 0;
        View->SetOnViewChange([&](TObject*, int32_t) { ++viewChanges; });
        const TViewSnapshot before = Snapshot(View);
        const auto changes = [&] { return Changes(before, Snapshot(View)); };
        // A paint that renders the back buffer again, then an exposure that only copies it, then a render
        // into another bitmap.
        View->UpdateRect(TRect{0, 0, View->GetClientWidth(), View->GetClientHeight()});
        EXPECT_TRUE(ControlTest::PaintIsReadOnly(View, changes)) << "render";
        EXPECT_TRUE(ControlTest::PaintIsReadOnly(View, changes)) << "exposure";
        Rendered(View);
        EXPECT_EQ(changes(), "") << "render into another bitmap";
        EXPECT_EQ(paints, 2);
        EXPECT_EQ(viewChanges, 0);
        // The parts as a whole (events and the layout's due flag included), through the platform's paint
        // and a copy of the window.
        EXPECT_TRUE(ControlTest::PaintKeepsParts(View, View->GetParts()));
        View->SetOnViewChange(nullptr);
        if (View->GetViewState().LockPaint > 0) View->NPUnLockPaint();
    }
}

// The layout step only computes layout: whatever brings it to run (a picture changed behind the view's
// back, a scroll, a paint, another zoom) leaves the picture's pixels and alpha channel as they are and
// raises no event. A picture the view cannot read as it stands is not drawn until Update takes it over:
// an alpha channel of another size is then brought to the picture's size, new area transparent, and a
// framework bitmap reshaped under the view is wrapped again.
TEST_F(PxImageViewShown, LayoutLeavesThePictureAlone) {
    struct TCase {
        const char* Name;
        // Changes the picture or the view without Update, so that the layout must run again.
        std::function<void(TPxImageView*)> Change;
        // What Update then makes of the picture (null: nothing changes).
        std::function<void(const TPictureState&)> AfterUpdate;
    };
    const TCase cases[] = {
        {"picture resized through its pixel store",
         [](TPxImageView* V) { V->GetPxBitmap()->Resize(6, 3, int32_t(clWhite), 255, pxhLeft, pxvTop); },
         nullptr},
        {"scrolled and zoomed",
         [](TPxImageView* V) {
             V->SetZoomNoUpdate(400);
             V->SetViewXY(3, 2);
         },
         nullptr},
        {"alpha channel of another size",
         [](TPxImageView* V) {
             // A program widens a picture that keeps its own pixels, then builds an alpha channel of
             // another size itself. (A picture in a framework bitmap drops such an alpha channel when
             // Update wraps the bitmap again.)
             V->SetLegacyBitmap(false);
             V->GetPxBitmap()->SetWidth(5);
             TPxBitmap* alpha = V->GetAlphaChannel();
             alpha->Allocate(2, 1, px8g);
             alpha->Fill(7);
         },
         [](const TPictureState& P) {
             ASSERT_TRUE(P.HasAlpha);
             EXPECT_EQ(P.Alpha.Width, 5);
             ASSERT_EQ(P.Alpha.Height, 2);
             // The program's values stay in the top-left corner, the new row is transparent.
             const size_t row = P.Alpha.Rows.size() / 2;
             EXPECT_EQ(P.Alpha.Rows[0], 7);
             EXPECT_EQ(P.Alpha.Rows[1], 7);
             EXPECT_EQ(P.Alpha.Rows[2], 0);
             EXPECT_EQ(P.Alpha.Rows[row], 0);
         }},
        {"framework bitmap reshaped under the view", [](TPxImageView* V) { V->GetFBitmap()->SetSize(6, 3); },
         [](const TPictureState& P) {
             EXPECT_EQ(P.Pixels.Width, 6);
             // An alpha channel of the old size does not fit the new picture.
             EXPECT_FALSE(P.HasAlpha);
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TearDown();
        SetUp();
        View->SetAutoFit(true);
        View->SetEnableAlphaChannel(true);
        SetPicture(View, 4, 2, Checked);
        for (int32_t x = 0; x < 4; ++x)
            View->GetPxBitmap()->SetAlpha(x, 1, uint8_t(60 * x));
        View->Update();
        GuiTest::PumpUntilIdle();
        int viewChanges = 0;
        View->SetOnViewChange([&](TObject*, int32_t) { ++viewChanges; });
        c.Change(View);
        viewChanges = 0;
        const TPictureState before = PictureOf(View);
        View->EnsureLayout();
        EXPECT_EQ(PictureOf(View), before) << "layout";
        View->Invalidate();
        GuiTest::PumpUntilIdle();
        Rendered(View);
        EXPECT_EQ(PictureOf(View), before) << "paint";
        EXPECT_EQ(viewChanges, 0);
        View->Update();
        if (c.AfterUpdate)
            c.AfterUpdate(PictureOf(View));
        else
            EXPECT_EQ(PictureOf(View), before) << "update";
        View->SetOnViewChange(nullptr);
    }
}

// OnViewChange comes from what changed the view, once the change is complete, and only when the zoom
// (1) or the scroll position (0) really changed; the layout step and painting raise nothing.
TEST_F(PxImageViewShown, ViewChangesAreRaisedWhereTheViewChanged) {
    std::vector<int32_t> changes;
    View->SetOnViewChange([&](TObject*, int32_t Change) { changes.push_back(Change); });
    const auto take = [&] { return std::exchange(changes, {}); };
    using TChanges = std::vector<int32_t>;

    // Auto fit: a new picture given with Update changes the zoom; another Update with the same picture
    // changes nothing.
    View->SetAutoFit(true);
    SetPicture(View, 400, 100, Coded);
    EXPECT_EQ(take(), TChanges{1});
    EXPECT_DOUBLE_EQ(View->GetZoom(), 25);
    View->Update();
    EXPECT_EQ(take(), TChanges{});
    // A picture changed behind the view's back is fitted by the layout that shows it, silently; the
    // next Update has nothing left to announce.
    View->GetPxBitmap()->Allocate(200, 100, px24RGB);
    View->UpdateRect(TRect{0, 0, 100, 100});
    GuiTest::PumpUntilIdle();
    EXPECT_DOUBLE_EQ(View->GetZoom(), 50);
    EXPECT_EQ(take(), TChanges{});
    View->Update();
    EXPECT_EQ(take(), TChanges{});
    View->SetAutoFit(false);

    // A zoom is one change; the same zoom again is none.
    SetPicture(View, 400, 300, Coded);
    take();
    View->SetZoom(200);
    EXPECT_EQ(take(), TChanges{1});
    View->SetZoom(200);
    EXPECT_EQ(take(), TChanges{});
    // A scroll is one change; one that the limits leave where it was is none.
    View->SetViewXY(10000, 10000);
    EXPECT_EQ(take(), TChanges{0});
    View->SetViewX(20000);
    View->SetViewY(20000);
    EXPECT_EQ(take(), TChanges{});
    // A larger client area moves the position back inside the picture: the resize announces it.
    Size(300, 300);
    EXPECT_EQ(take(), TChanges{0});
    // Layout and painting alone announce nothing.
    View->UpdateRect(TRect{0, 0, 300, 300});
    GuiTest::PumpUntilIdle();
    View->EnsureLayout();
    Rendered(View);
    EXPECT_EQ(take(), TChanges{});
    View->SetOnViewChange(nullptr);
}

// Setters change state, lay out and schedule the repaint; nothing is painted before the message
// loop runs.
TEST_F(PxImageViewShown, SettersDoNotPaint) {
    SetPicture(View, 400, 300, Coded);
    GuiTest::PumpUntilIdle();
    int paints = 0;
    View->SetOnPaint([&](TObject*) { ++paints; });
    View->SetZoom(200);
    View->SetViewXY(40, 30);
    View->SetViewX(60);
    View->SetViewY(50);
    View->ZoomAt(10, 10, 300);
    View->SetBackgroundStyle(pxbsChessboard);
    View->SetChessboardStyle(8, bsSolid);
    View->SetCenter(false);
    View->Update();
    EXPECT_EQ(paints, 0);
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(paints, 1) << "one repaint for all of them";
    // The repaint shows the last state: the chessboard's box size is taken at once.
    SetPicture(View, 1, 1, Checked);
    View->SetZoom(100);
    View->SetBackgroundStyle(pxbsChessboard);
    GuiTest::PumpUntilIdle();
    View->SetChessboardStyle(4, bsSolid);
    const Goldenimage::TImageData img = ControlTest::ImageOf(ControlTest::Client(View));
    EXPECT_EQ(img.At(3, 0), 0x000000u);
    EXPECT_EQ(img.At(4, 0), 0xFFFFFFu);
}

// An exception out of a paint is no longer swallowed by the view: it reaches the platform's
// reporting point with the view as the sender.
TEST_F(PxImageViewShown, AnExceptionOfAPaintReachesTheReportingPoint) {
    SetPicture(View, 4, 2, Checked);
    GuiTest::PumpUntilIdle();
    std::vector<std::string> reported;
    auto saved = Controls::HandleExceptionHook;
    Controls::HandleExceptionHook = [&](TObject* Sender) {
        try {
            throw;
        } catch (const Exception& e) {
            reported.push_back((Sender == View ? "view: " : "other: ") + e.Message());
        }
    };
    View->SetOnPaint([](TObject*) { throw EInvalidOperation("paint handler failed"); });
    View->Invalidate();
    GuiTest::PumpUntilIdle();
    Controls::HandleExceptionHook = saved;
    View->SetOnPaint(nullptr);
    EXPECT_EQ(reported, (std::vector<std::string>{"view: paint handler failed"}));
}

// The fit of a picture the layout has not measured has no value: 100 %, as the Part's guarded
// division gives, never an infinite zoom.
TEST(PxImageView, OptimalZoomOfAnUnmeasuredPictureIs100) {
    TPxImageView v(nullptr);
    EXPECT_EQ(v.GetBitmapWidth(), 0);
    const double z = v.GetOptimalZoom(10, 10, 40, 40, true, true);
    EXPECT_TRUE(std::isfinite(z));
    EXPECT_DOUBLE_EQ(z, 100);
}

// DrawTo keeps its own catch: the failure goes to the debugger output with its prefix.
TEST_F(PxImageViewShown, DrawToReportsItsFailureToTheDebuggerOutput) {
    SetPicture(View, 20, 10, Coded);
    TCanvas noDrawing; // a canvas without a device context
    ::testing::internal::CaptureStderr();
    EXPECT_NO_THROW(View->DrawTo(&noDrawing));
    const std::string out = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("[DrawTo] Canvas does not allow drawing\r\n"), std::string::npos) << out;
}

// Setters, the selection, the layers and scrolling only schedule: nothing is drawn inside the call (the
// scroll bars' new range and position are drawn with the frame by the loop's next paint), also when the
// change shows or hides a bar or enables or disables its arrows (the client area changes at once, what
// the frame and the client show is drawn by the loop). Each case names the bars it leaves shown.
TEST_F(PxImageViewShown, SettersDrawNothingUntilTheLoopPaints) {
    View->SetScrollBars(ssBoth);
    SetPicture(View, 300, 200, Coded);
    View->SetSelectionBase(pxsbBitmap);
    Pump();
    ASSERT_EQ(ControlTest::ScrollBarsShown(View), "HV");
    struct TCase {
        const char* Name;
        std::function<void()> Change;
        const char* Bars;
    };
    const TCase cases[] = {
        {"SetZoom to fit hides both bars", [&] { View->SetZoom(25); }, ""},
        {"SetZoom shows both bars", [&] { View->SetZoom(100); }, "HV"},
        {"SetScrollBars(ssVertical) hides the horizontal bar", [&] { View->SetScrollBars(ssVertical); }, "V"},
        {"SetScrollBars(ssBoth) shows it", [&] { View->SetScrollBars(ssBoth); }, "HV"},
        {"SetScrollBarsAlwaysVisible", [&] { View->SetScrollBarsAlwaysVisible(true); }, "HV"},
        {"SetZoom to fit disables the bars", [&] { View->SetZoom(25); }, "HV"},
        {"SetZoom enables them", [&] { View->SetZoom(100); }, "HV"},
        {"SetZoom", [&] { View->SetZoom(150); }, "HV"},
        {"SetViewX", [&] { View->SetViewX(40); }, "HV"},
        {"SetViewY", [&] { View->SetViewY(30); }, "HV"},
        {"SetViewXY", [&] { View->SetViewXY(10, 10); }, "HV"},
        {"SetBackgroundStyle", [&] { View->SetBackgroundStyle(pxbsChessboard); }, "HV"},
        {"SetChessboardStyle", [&] { View->SetChessboardStyle(4, bsSolid); }, "HV"},
        {"SetDisplayGrid", [&] { View->SetDisplayGrid(true); }, "HV"},
        {"SetZoomFilter", [&] { View->SetZoomFilter(rfTriangle); }, "HV"},
        {"SetCenter", [&] { View->SetCenter(false); }, "HV"},
        {"SetBackGround", [&] { View->SetBackGround(clYellow); }, "HV"},
        {"Select", [&] { View->Select(10, 10, 60, 40); }, "HV"},
        {"SetSelColor1", [&] { View->SetSelColor1(clRed); }, "HV"},
        {"MoveSelection", [&] { View->MoveSelection(5, 5); }, "HV"},
        {"HideSelectionEx", [&] { View->HideSelectionEx(true); }, "HV"},
        {"ShowSelectionEx", [&] { View->ShowSelectionEx(true); }, "HV"},
        {"DeSelect", [&] { View->DeSelect(); }, "HV"},
        {"LayersAdd", [&] { View->LayersAdd(); }, "HV"},
        {"SetLayersCurrent", [&] { View->SetLayersCurrent(0); }, "HV"},
        {"LayersRemove", [&] { View->LayersRemove(1); }, "HV"},
        {"Update", [&] { View->Update(); }, "HV"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Pump();
        EXPECT_EQ(ControlTest::PixelsDrawnBy(View, c.Change), 0);
        EXPECT_EQ(ControlTest::ScrollBarsShown(View), c.Bars);
    }
}

// Removing an outline's last point is shown at the next paint, as every other change of an outline is.
TEST_F(PxImageViewShown, RemovingAnOutlinesLastPointRepaintsTheView) {
    SetPicture(View, 60, 40, Coded);
    TPxAnimPolygon* outline = View->AnimPolygonNew(clRed, clBlue, true, false);
    for (TPoint q : {TPoint{5, 6}, TPoint{20, 4}, TPoint{12, 30}})
        View->AnimPolygonAddPt(outline, q.X, q.Y);
    Pump();
    TRect r{};
    ASSERT_FALSE(Windows::GetUpdateRect(View->GetHandle(), &r, false));
    View->AnimPolygonRemoveLastPoint(outline);
    EXPECT_EQ(outline->Count(), 2);
    EXPECT_TRUE(Windows::GetUpdateRect(View->GetHandle(), &r, false)) << "the view waits for a paint";
}

// A setter, a layer or selection change, the layout step or an event of the view reached while another
// window paints is reported, naming the view and the change.
TEST_F(PxImageViewShown, ChangesOfTheViewInsideAPaintAreReportedNamingIt) {
    if constexpr (!Paintcheck::Enabled) GTEST_SKIP() << "a Release build has no paint check";
    auto* painting = Add<ControlTest::TChangeInPaint>(300, 10, 40, 40);
    SetPicture(View, 60, 40, Coded);
    View->SetSelectionBase(pxsbBitmap);
    View->SetOnViewChange([](TObject*, int32_t) {});
    Pump();
    struct TCase {
        const char* Name;
        std::function<void()> Change;
        const char* Report;
    };
    const TCase cases[] = {
        {"a setter", [&] { View->SetDisplayGrid(true); },
         "SetDisplayGrid of TPxImageView while TChangeInPaint"},
        {"the zoom", [&] { View->SetZoom(300); }, "SetZoom of TPxImageView while TChangeInPaint"},
        {"an event", [&] { View->SetZoom(200); }, "OnViewChange of TPxImageView while TChangeInPaint"},
        {"a layout step",
         [&] {
             View->SetBounds(10, 10, 90, 80);
             View->EnsureLayout();
         },
         "layout of TPxImageView while TChangeInPaint"},
        {"the selection", [&] { View->Select(5, 5, 20, 20); }, "Select of TPxImageView while TChangeInPaint"},
        {"the layers", [&] { View->LayersAdd(); }, "LayersAdd of TPxImageView while TChangeInPaint"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_TRUE(ControlTest::Reported(ControlTest::ReportsOfChangeInPaint(painting, c.Change), c.Report));
        Pump();
    }
}

} // namespace pximageview_readonly_test
