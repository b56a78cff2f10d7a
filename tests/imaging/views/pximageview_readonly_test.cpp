// The image view's painting only reads: in every visual state a WM_PAINT that renders, an exposure
// that only copies, and a render into another bitmap leave the view's state as it was once its layout
// is up to date. Exceptions of painting reach the platform's reporting point; the named debugger
// message of DrawTo stays.
#include "pximageview_fixtures.h"

#include "tests/support/controltest.h"

#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace pximageview_readonly_test {

using namespace PxViewTest;

namespace {

constexpr uint32_t Red = 0xFF0000, Blue = 0x0000FF;

uint32_t Checked(int X, int Y) {
    return (X + Y) % 2 == 0 ? Red : Blue;
}

// A hash of bytes.
uint64_t Hash(const void* Data, size_t Size, uint64_t H = 1469598103934665603ull) {
    const auto* p = static_cast<const uint8_t*>(Data);
    for (size_t i = 0; i < Size; ++i)
        H = (H ^ p[i]) * 1099511628211ull;
    return H;
}

// A bitmap's size and a hash of its rows.
std::string Content(TPxBitmap& B) {
    uint64_t h = Hash(nullptr, 0);
    for (int32_t y = 0; y < B.GetHeight(); ++y)
        h = Hash(B.GetScanLine(y), size_t(B.GetRowLen()), h);
    return std::to_string(B.GetWidth()) + "x" + std::to_string(B.GetHeight()) + "#" + std::to_string(h);
}

std::string Table(const std::vector<int32_t>& T) {
    return std::to_string(T.size()) + "#" + std::to_string(Hash(T.data(), T.size() * sizeof(int32_t)));
}

std::string Window(const TPxLutWindow& W) {
    return std::to_string(W.Start) + "+" + std::to_string(W.Length);
}

// Everything of the view that painting must not change, as text.
std::string Snapshot(TPxImageView* V) {
    std::ostringstream s;
    const TPxViewOptions& o = V->GetOptions();
    s << "options " << o.DoubleBuffer << o.ZoomFilter << o.ScrollBars << o.Center << o.AutoFit
      << o.AutoStretch << o.AutoShrink << int(o.BackgroundStyle) << o.DelayZoomFilter << o.EnableAlphaChannel
      << ' ' << o.GradientEndColor << ' ' << o.ChessboardSize << int(o.ChessboardBrushStyle) << o.DisplayGrid
      << o.ScrollBarsAlwaysVisible;
    const TPxViewState& v = V->GetViewState();
    s << "; zoom " << v.Zoom << ' ' << v.ZoomD100 << ' ' << v.D100Zoom << " view " << v.ViewX << ','
      << v.ViewY << " delays " << v.FilterDelay << ',' << v.OutlineDelay << " lock " << v.LockPaint;
    const TPxViewLayout& l = V->GetLayout();
    s << "; layout " << l.BitmapWidth << 'x' << l.BitmapHeight << " zoomed " << l.ZoomedWidth << 'x'
      << l.ZoomedHeight << " visible " << l.VisibleWidth << 'x' << l.VisibleHeight << " offset " << l.OffsetX
      << ',' << l.OffsetY << " src " << l.SrcX << ',' << l.SrcY << ',' << l.SrcWidth << ',' << l.SrcHeight
      << " dest " << l.DestWidth << 'x' << l.DestHeight << " last " << l.LastImageWidth << 'x'
      << l.LastImageHeight << " units " << l.HScrollUnit << ',' << l.VScrollUnit << " shown "
      << l.HScrollShown << l.VScrollShown << " stale " << l.Stale << l.CoefStale;
    const TPxViewTables& t = V->GetTables();
    s << "; tables " << Table(t.ScrToBmpX) << ' ' << Table(t.ScrToBmpY) << ' ' << Table(t.BmpToScrX) << ' '
      << Table(t.BmpToScrY) << " windows " << Window(t.ScrToBmpXWin) << ' ' << Window(t.ScrToBmpYWin) << ' '
      << Window(t.BmpToScrXWin) << ' ' << Window(t.BmpToScrYWin) << " key " << t.KeyZoom << ' '
      << t.KeyDestWidth << 'x' << t.KeyDestHeight << ' ' << t.KeyBitmapWidth << 'x' << t.KeyBitmapHeight;
    for (int32_t i = 0; i < V->GetLayersCount(); ++i) {
        TPxLayer* layer = V->GetLayer(i);
        s << "; layer " << Content(*layer->Bitmap) << ' ' << layer->Visible << ' ' << layer->Transparency;
        if (layer->Bitmap->GetHasAlphaChannel()) s << " alpha " << Content(*layer->Bitmap->GetAlphaChannel());
    }
    for (int bar : {SB_HORZ, SB_VERT}) {
        SCROLLINFO info;
        info.fMask = SIF_ALL;
        Windows::GetScrollInfo(V->GetHandle(), bar, info);
        s << "; bar " << info.nMin << ".." << info.nMax << " page " << info.nPage << " at " << info.nPos;
    }
    TRect c;
    Windows::GetClientRect(V->GetHandle(), c);
    s << "; client " << c.Width() << 'x' << c.Height() << " style "
      << Windows::GetWindowLong(V->GetHandle(), GWL_STYLE) << " background " << V->GetBackground();
    return s.str();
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
        const auto snapshot = [this] { return Snapshot(View); };
        // A paint that renders the back buffer again, then an exposure that only copies it, then a render
        // into another bitmap.
        View->UpdateRect(TRect{0, 0, View->GetClientWidth(), View->GetClientHeight()});
        EXPECT_TRUE(ControlTest::PaintIsReadOnly(View, snapshot)) << "render";
        EXPECT_TRUE(ControlTest::PaintIsReadOnly(View, snapshot)) << "exposure";
        const std::string before = Snapshot(View);
        Rendered(View);
        EXPECT_EQ(Snapshot(View), before) << "render into another bitmap";
        EXPECT_EQ(paints, 2);
        if (View->GetViewState().LockPaint > 0) View->NPUnLockPaint();
    }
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

} // namespace pximageview_readonly_test
