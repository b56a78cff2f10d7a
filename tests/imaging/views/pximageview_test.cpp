// The image view's model: defaults and published properties, the picture operations, automatic
// zoom, zoom and its limit, the scroll position and scroll bars, the wheel, the coordinate tables,
// the view update message, loading through the view's I/O component, and the cases every control
// meets (empty picture, zero-size client, a handler that replaces the picture).
#include "pximageview_fixtures.h"

#include "imaging/io/pximageio.h"
#include "platform/rtl/typinfo.h"

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace pximageview_test {

using namespace PxViewTest;

namespace {

constexpr uint32_t Red = 0xFF0000;

void Wheel(TPxImageView* View, int Delta) {
    const TPoint centre =
        View->ClientToScreen(TPoint{View->GetClientWidth() / 2, View->GetClientHeight() / 2});
    Windows::SendMessage(View->GetHandle(), WM_MOUSEWHEEL, MAKEWPARAM(0, uint16_t(int16_t(Delta))),
                         MAKELPARAM(centre.X, centre.Y));
}

void Scroll(TPxImageView* View, UINT Msg, int Code, int Pos = 0) {
    Windows::SendMessage(View->GetHandle(), Msg, MAKEWPARAM(uint16_t(Code), uint16_t(Pos)), 0);
}

} // namespace

TEST(PxImageView, Defaults) {
    TPxImageView v(nullptr);
    EXPECT_EQ(v.GetWidth(), 105);
    EXPECT_EQ(v.GetHeight(), 105);
    EXPECT_EQ(v.GetZoom(), 100);
    EXPECT_EQ(v.GetViewX(), 0);
    EXPECT_EQ(v.GetViewY(), 0);
    // A view made by code starts with an empty picture that wraps its 24-bit legacy bitmap.
    ASSERT_NE(v.GetFBitmap(), nullptr);
    EXPECT_EQ(v.GetFBitmap()->GetPixelFormat(), pf24bit);
    EXPECT_EQ(v.GetPxBitmap()->GetWidth(), 0);
    EXPECT_EQ(v.GetPxBitmap()->GetLocation(), pxTBitmap);
    EXPECT_TRUE(v.GetIsEmpty());
    EXPECT_TRUE(v.GetLegacyBitmap());
    EXPECT_EQ(v.GetLayersCount(), 1);
    EXPECT_EQ(v.GetLayer(0)->Bitmap, v.GetPxBitmap());
    EXPECT_THROW(v.GetLayer(1), EListError);
    EXPECT_EQ(v.GetCursor(), 1785);
    EXPECT_EQ(v.GetScrollBars(), ssBoth);
    EXPECT_TRUE(v.GetCenter());
    EXPECT_EQ(v.GetBackgroundStyle(), pxbsSolid);
    EXPECT_EQ(v.GetZoomFilter(), rfNone);
    EXPECT_EQ(v.GetGradientEndColor(), TColor(0xFF0000));
    EXPECT_EQ(v.GetDpiX(), Pximageio::gSystemDPIX);
    EXPECT_EQ(v.GetDelayTimer(), 210u);
    EXPECT_EQ(v.GetHScrollBarParams()->LineStep, -1);
    EXPECT_TRUE(v.GetVScrollBarParams()->Tracking);
    EXPECT_EQ(v.GetMouseWheelParams()->Action, pxmwZoom);
    EXPECT_EQ(v.GetMouseWheelParams()->Variation, pxmwPercentage);
    EXPECT_EQ(v.GetMouseWheelParams()->Value, 8);
    // Without a parent window the client size counts as 50 x 50.
    EXPECT_EQ(v.GetClientWidth(), 50);
    EXPECT_FALSE(v.HasParentWindow());
    for (const char* name :
         {"LegacyBitmap", "DoubleBuffer", "ZoomFilter", "ScrollBars", "Center", "AutoFit", "BackgroundStyle",
          "DelayZoomFilter", "EnableAlphaChannel", "AutoStretch", "AutoShrink", "Background", "BorderStyle"})
        EXPECT_TRUE(TypInfo::IsPublishedProp(&v, name)) << name;
    TypInfo::SetEnumProp(&v, "BackgroundStyle", "pxbsChessboard");
    EXPECT_EQ(v.GetBackgroundStyle(), pxbsChessboard);
}

TEST(PxImageView, ClearBlankAndAssign) {
    TPxImageView v(nullptr);
    v.SetBackGround(clRed);
    v.GetPxBitmap()->Allocate(7, 5, px24RGB);
    v.GetPxBitmap()->GetAlphaChannel();
    v.Clear();
    // The size stays, every pixel is the background, the alpha channel is gone.
    EXPECT_EQ(v.GetPxBitmap()->GetWidth(), 7);
    EXPECT_EQ(v.GetPxBitmap()->GetPixels(6, 4), (TRGB{0, 0, 255}));
    EXPECT_FALSE(v.GetHasAlphaChannel());
    v.Blank();
    EXPECT_EQ(v.GetPxBitmap()->GetWidth(), 1);
    EXPECT_TRUE(v.GetIsEmpty());

    TPxImageView other(nullptr);
    SetPicture(&other, 3, 2, Coded);
    other.SetBackGround(clGreen);
    other.SetDPI(150, 300);
    int changes = 0;
    v.SetOnImageChange([&](TObject*) { ++changes; });
    v.Assign(&other);
    EXPECT_EQ(v.GetPxBitmap()->GetWidth(), 3);
    EXPECT_EQ(v.GetPxBitmap()->GetPixels(2, 1), Triple(Coded(2, 1)));
    EXPECT_EQ(v.GetBackground(), clGreen);
    EXPECT_EQ(v.GetDpiY(), 300);
    EXPECT_GE(changes, 1);
    // A framework bitmap of another depth becomes 24-bit.
    TBitmap b;
    b.SetPixelFormat(pf8bit);
    b.SetSize(4, 4);
    v.Assign(&b);
    EXPECT_EQ(v.GetPxBitmap()->GetPixelFormat(), px24RGB);
    EXPECT_EQ(v.GetPxBitmap()->GetWidth(), 4);
    v.Assign(nullptr);
    EXPECT_EQ(v.GetPxBitmap()->GetPixels(0, 0), (TRGB{0, 128, 0}));
}

TEST(PxImageView, RemoveAlphaChannelMergesOntoTheBackground) {
    TPxImageView v(nullptr);
    v.SetBackGround(TColor(0x000000));
    SetPicture(&v, 2, 1, [](int, int) { return 0xFFFFFFu; });
    v.GetPxBitmap()->SetAlpha(0, 0, 128);
    v.GetPxBitmap()->SetAlpha(1, 0, 255);
    v.RemoveAlphaChannel(true);
    // bg + floor((c - bg) x a / 256): 255 x 128 / 256 = 127.5 -> 127; 255 x 255 / 256 -> 254.
    EXPECT_EQ(v.GetPxBitmap()->GetPixels(0, 0), (TRGB{127, 127, 127}));
    EXPECT_EQ(v.GetPxBitmap()->GetPixels(1, 0), (TRGB{254, 254, 254}));
    EXPECT_FALSE(v.GetHasAlphaChannel());
    // A 1-bit picture only drops its alpha channel.
    v.GetPxBitmap()->Allocate(8, 1, px1g);
    v.GetPxBitmap()->SetAlpha(0, 0, 0);
    v.RemoveAlphaChannel(true);
    EXPECT_FALSE(v.GetHasAlphaChannel());
}

TEST(PxImageView, PaletteOfThePicture) {
    TPxImageView v(nullptr);
    EXPECT_EQ(v._CreatePalette(), nullptr);
    SetPicture(&v, 4, 1, [](int x, int) { return x < 2 ? Red : 0x00FF00u; });
    HPALETTE palette = v._CreatePalette();
    ASSERT_NE(palette, nullptr);
    PALETTEENTRY entries[256];
    ASSERT_EQ(Windows::GetPaletteEntries(palette, 0, 256, entries), 256u);
    int red = 0, green = 0;
    for (const PALETTEENTRY& e : entries) {
        red += e.peRed == 255 && e.peGreen == 0 && e.peBlue == 0;
        green += e.peRed == 0 && e.peGreen == 255 && e.peBlue == 0;
    }
    EXPECT_GE(red, 1);
    EXPECT_GE(green, 1);
    Windows::DeleteObject(palette);
}

TEST(PxImageView, LegacyBitmapSwitchKeepsThePixels) {
    std::vector<std::string> told; // outlives the view, which reports its end too
    TPxImageView v(nullptr);
    SetPicture(&v, 5, 3, Coded);
    TPxImageIO* io = v.GetPxImageIO();
    EXPECT_EQ(v.GetPxImageIO(), io);
    v.RegisterBitmapChangeEvent(
        [&](TObject*, bool Destroying) { told.push_back(Destroying ? "gone" : "changed"); });
    v.SetLegacyBitmap(false);
    EXPECT_EQ(v.GetFBitmap(), nullptr);
    EXPECT_NE(v.GetPxBitmap()->GetLocation(), pxTBitmap);
    EXPECT_EQ(v.GetPxBitmap()->GetPixels(4, 2), Triple(Coded(4, 2)));
    v.SetLegacyBitmap(true);
    ASSERT_NE(v.GetFBitmap(), nullptr);
    EXPECT_EQ(v.GetFBitmap()->GetWidth(), 5);
    EXPECT_EQ(v.GetPxBitmap()->GetPixels(4, 2), Triple(Coded(4, 2)));
    EXPECT_EQ(told, (std::vector<std::string>{"changed", "changed"}));
    // The I/O component followed the picture.
    EXPECT_EQ(io->GetAttachedPxBitmap(), v.GetPxBitmap());
}

// ---------------------------------------------------------------------------------------------------
// Automatic zoom

TEST_F(PxImageViewShown, AutoShrinkKeepsAWidePictureAt100AutoFitFitsIt) {
    Size(500, 500);
    ASSERT_EQ(View->GetClientWidth(), 500);
    ASSERT_EQ(View->GetClientHeight(), 500);
    View->SetAutoShrink(true);
    SetPicture(View, 1000, 10, Coded);
    // The height ratio is the larger and the height fits, so the stretch flag decides: 100 %.
    EXPECT_DOUBLE_EQ(View->GetZoom(), 100);
    View->SetAutoShrink(false);
    View->SetAutoFit(true);
    View->Update();
    EXPECT_DOUBLE_EQ(View->GetZoom(), 50);
    EXPECT_EQ(View->GetZoomedWidth(), 500);
    EXPECT_EQ(View->GetZoomedHeight(), 5);
    EXPECT_EQ(View->GetOffsetY(), (500 - 5) / 2);
}

TEST_F(PxImageViewShown, AutoFitShowsOnePixelAt100AndRaisesTinyFitsToOnePercent) {
    View->SetAutoFit(true);
    SetPicture(View, 1, 1, Coded);
    EXPECT_DOUBLE_EQ(View->GetZoom(), 100);
    SetPicture(View, 20000, 2, Coded);
    EXPECT_DOUBLE_EQ(View->GetZoom(), 1);
}

TEST_F(PxImageViewShown, AHorizontalBarThatAppearsShrinksTheClientHeight) {
    View->SetScrollBars(ssBoth);
    Size(200, 200);
    SetPicture(View, 400, 50, Coded);
    // The bar appeared during Update, which ran again with the smaller client area.
    const int bar = Windows::GetSystemMetrics(SM_CYHSCROLL);
    EXPECT_EQ(View->GetClientHeight(), 200 - bar);
    EXPECT_EQ(View->GetVisibleHeight(), 50);
    EXPECT_EQ(View->GetOffsetY(), (200 - bar - 50) / 2);
    EXPECT_TRUE(View->RequiresScrollBars());
    SCROLLINFO info;
    info.fMask = SIF_ALL;
    ASSERT_TRUE(Windows::GetScrollInfo(View->GetHandle(), SB_HORZ, info));
    EXPECT_EQ(info.nMax, 65535);
    EXPECT_EQ(int(info.nPage), int(std::trunc(200 / ((200.0 + 200) / 65536))));
    // The picture shrinks: the bar goes and the client area is whole again.
    SetPicture(View, 100, 50, Coded);
    EXPECT_EQ(View->GetClientHeight(), 200);
    EXPECT_FALSE(View->RequiresScrollBars());
}

TEST_F(PxImageViewShown, ScrollBarsAlwaysVisibleKeepsThemShownButDisabled) {
    View->SetScrollBars(ssBoth);
    View->SetScrollBarsAlwaysVisible(true);
    SetPicture(View, 10, 10, Coded);
    EXPECT_LT(View->GetClientWidth(), 100);
    EXPECT_LT(View->GetClientHeight(), 100);
    View->SetScrollBarsAlwaysVisible(false);
    EXPECT_EQ(View->GetClientWidth(), 100);
}

// ---------------------------------------------------------------------------------------------------
// Zoom

TEST_F(PxImageViewShown, SetZoomIgnoresUnusableValues) {
    SetPicture(View, 50, 50, Coded);
    int events = 0;
    View->SetOnViewChange([&](TObject*, int32_t) { ++events; });
    for (double z : {0.0, -5.0, 100.0, std::nan("")})
        View->SetZoom(z);
    EXPECT_DOUBLE_EQ(View->GetZoom(), 100);
    EXPECT_EQ(events, 0);
    std::vector<int32_t> changes;
    View->SetOnViewChange([&](TObject*, int32_t Change) { changes.push_back(Change); });
    View->SetZoom(200);
    EXPECT_DOUBLE_EQ(View->GetZoom(), 200);
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes.back(), 1);
    EXPECT_EQ(View->GetZoomedWidth(), 100);
}

TEST_F(PxImageViewShown, ZoomKeepsThePictureCentrePoint) {
    SetPicture(View, 400, 400, Coded);
    View->SetViewXY(100, 100);
    ASSERT_EQ(View->GetViewX(), 100);
    // The middle of the client area shows picture pixel 150; at 200 % it is zoomed pixel 300.
    View->SetZoom(200);
    EXPECT_EQ(View->GetViewX(), 300 - 50);
    EXPECT_EQ(View->XScr2Bmp(50), 150);
    // ZoomAt brings the point under the pointer to the middle (the conversion reads the tables of the
    // last paint).
    View->ZoomAt(0, 0, 400);
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(View->XScr2Bmp(50), 125);
}

TEST_F(PxImageViewShown, ZoomingInAtTheRightEdgeIsLimitedByTheOldZoomFirst) {
    SetPicture(View, 400, 100, Coded);
    View->SetViewX(10000);
    EXPECT_EQ(View->GetViewX(), 300);
    View->SetZoomNoUpdate(200);
    // The new position (centre 350 x 2 - 50 = 650) is first limited by the old zoom's maximum.
    EXPECT_EQ(View->GetViewX(), 300);
    View->Update();
    EXPECT_EQ(View->GetViewX(), 300);
}

// The zoomed picture is limited, so a huge zoom neither overflows the 32-bit sizes nor allocates
// lookup tables of billions of entries.
TEST_F(PxImageViewShown, AHugeZoomIsCutToTheLargestZoomedSize) {
    SetPicture(View, 1810, 80, [](int x, int y) { return (x + y) % 2 ? 0xFFFFFFu : 0u; });
    View->SetZoom(1e12);
    const double limit = double(Pximageview::MaxZoomedSize) * 100 / 1810;
    EXPECT_DOUBLE_EQ(View->GetZoom(), limit);
    EXPECT_LE(View->GetZoomedWidth(), Pximageview::MaxZoomedSize);
    EXPECT_GT(View->GetZoomedWidth(), 0);
    // It scrolls to the far corner (half a picture pixel beyond the picture's end), paints and converts
    // coordinates there.
    View->SetViewXY(2000000000, 2000000000);
    int32_t maxX = 0, maxY = 0;
    View->GetMaxViewXY(maxX, maxY);
    EXPECT_EQ(maxX, int32_t(std::trunc(1810.5 * limit / 100)) - 100);
    EXPECT_EQ(View->GetViewX(), maxX);
    Goldenimage::TImageData img = Rendered(View);
    EXPECT_EQ(img.Width, 100);
    // The last picture pixel fills what is left of the view.
    EXPECT_EQ(View->XScr2Bmp(99), 1809);
    EXPECT_EQ(View->YScr2Bmp(99), 79);
    EXPECT_EQ(img.At(99, 99), 0u); // pixel (1809, 79) is black
    View->SetViewXY(View->GetZoomedWidth() - 150, 0);
    img = Rendered(View);
    EXPECT_EQ(View->XScr2Bmp(0), 1809);
    EXPECT_EQ(img.At(0, 0), 0xFFFFFFu); // pixel (1809, 0) is white
    // A larger picture under the kept zoom is cut at the next Update.
    SetPicture(View, 3620, 80, Coded);
    EXPECT_DOUBLE_EQ(View->GetZoom(), limit / 2);
    EXPECT_LE(View->GetZoomedWidth(), Pximageview::MaxZoomedSize);
    // Setting the same limited zoom again is no change.
    int events = 0;
    View->SetOnViewChange([&](TObject*, int32_t) { ++events; });
    View->SetZoom(1e12);
    EXPECT_EQ(events, 0);
}

TEST_F(PxImageViewShown, FitAndIdealSizes) {
    SetPicture(View, 400, 200, Coded);
    View->Fit();
    EXPECT_DOUBLE_EQ(View->GetZoom(), 25);
    View->FitToHeight();
    EXPECT_DOUBLE_EQ(View->GetZoom(), 50);
    View->FitToWidth();
    EXPECT_DOUBLE_EQ(View->GetZoom(), 25);
    EXPECT_EQ(View->GetIdealComponentWidth(), 101);
    EXPECT_EQ(View->GetIdealZoom(), 25);
    EXPECT_DOUBLE_EQ(View->GetOptimalZoom(0, 10, 10, 10, true, true), 100);
    // A picture without size is not fitted.
    View->GetPxBitmap()->Allocate(0, 0, px24RGB);
    View->Update();
    View->Fit();
    EXPECT_DOUBLE_EQ(View->GetZoom(), 25);
}

// ---------------------------------------------------------------------------------------------------
// Scroll position, scroll bars and wheel

TEST_F(PxImageViewShown, ScrollPositionsClampAtTheEdges) {
    SetPicture(View, 400, 300, Coded);
    struct TCase {
        int X, Y, WantX, WantY;
    };
    for (TCase c : {TCase{-5, -7, 0, 0}, TCase{10000, 10000, 300, 200}, TCase{120, 80, 120, 80},
                    TCase{300, -1, 300, 0}, TCase{-1, 200, 0, 200}}) {
        View->SetViewXY(c.X, c.Y);
        EXPECT_EQ(View->GetViewX(), c.WantX) << c.X << "," << c.Y;
        EXPECT_EQ(View->GetViewY(), c.WantY) << c.X << "," << c.Y;
    }
    View->SetViewX(-1);
    EXPECT_EQ(View->GetViewX(), 0);
    View->SetViewY(99999);
    EXPECT_EQ(View->GetViewY(), 200);
    // At 300 % positions stay on picture pixel boundaries.
    View->SetZoom(300);
    View->SetViewX(10);
    EXPECT_EQ(View->GetViewX(), 9);
    View->SetViewX(int32_t(1e9));
    int32_t maxX = 0, maxY = 0;
    View->GetMaxViewXY(maxX, maxY);
    EXPECT_EQ(maxX, int32_t(std::trunc(400.5 * 3)) - 100);
    EXPECT_EQ(View->GetViewX(), View->QuantizeViewX(maxX));
    EXPECT_EQ(View->GetViewX() % 3, 0);
}

TEST_F(PxImageViewShown, ScrollMessagesStepThroughThePicture) {
    View->SetScrollBars(ssBoth);
    SetPicture(View, 400, 300, Coded);
    View->SetZoom(200);
    View->SetViewXY(0, 0);
    Scroll(View, WM_VSCROLL, SB_LINEDOWN);
    EXPECT_EQ(View->GetViewY(), 2);
    View->GetVScrollBarParams()->LineStep = 5;
    Scroll(View, WM_VSCROLL, SB_LINEDOWN);
    EXPECT_EQ(View->GetViewY(), 12);
    Scroll(View, WM_VSCROLL, SB_PAGEDOWN);
    EXPECT_EQ(View->GetViewY(), View->QuantizeViewY(12 + View->GetClientHeight()));
    Scroll(View, WM_VSCROLL, SB_TOP);
    EXPECT_EQ(View->GetViewY(), 0);
    Scroll(View, WM_VSCROLL, SB_BOTTOM);
    int32_t maxX = 0, maxY = 0;
    View->GetMaxViewXY(maxX, maxY);
    EXPECT_EQ(View->GetViewY(), maxY);
    Scroll(View, WM_HSCROLL, SB_THUMBPOSITION, 32768);
    EXPECT_EQ(View->GetViewX(),
              View->QuantizeViewX(int32_t(std::trunc(32768 * ((View->GetClientWidth() + maxX) / 65536.0)))));
    const int32_t x = View->GetViewX();
    View->GetHScrollBarParams()->Tracking = false;
    Scroll(View, WM_HSCROLL, SB_THUMBTRACK, 0);
    EXPECT_EQ(View->GetViewX(), x);
    Scroll(View, WM_HSCROLL, SB_LEFT);
    EXPECT_EQ(View->GetViewX(), 0);
    // The bar's position follows the view.
    View->SetViewX(100);
    EXPECT_EQ(Windows::GetScrollPos(View->GetHandle(), SB_HORZ),
              int(std::trunc(100 / ((View->GetClientWidth() + maxX) / 65536.0))));
}

TEST_F(PxImageViewShown, BottomOfASmallPictureIsTheTop) {
    View->SetScrollBars(ssBoth);
    SetPicture(View, 20, 20, Coded);
    int32_t maxX = -1, maxY = -1;
    View->GetMaxViewXY(maxX, maxY);
    EXPECT_EQ(maxX, 0);
    EXPECT_EQ(maxY, 0);
    Scroll(View, WM_VSCROLL, SB_BOTTOM);
    EXPECT_EQ(View->GetViewY(), 0);
}

TEST_F(PxImageViewShown, TheWheelZoomsByEightPercentOfTheZoom) {
    SetPicture(View, 200, 200, Coded);
    // Away from the user: out, by max(Round(8 x Zoom / 100), 1) percent points.
    Wheel(View, 120);
    EXPECT_DOUBLE_EQ(View->GetZoom(), 92);
    Wheel(View, -120);
    EXPECT_DOUBLE_EQ(View->GetZoom(), 92 + 7);
    // The handlers may change the new zoom.
    View->SetOnZoomIn([](TObject*, double& Z) { Z = 400; });
    View->SetOnZoomOut([](TObject*, double& Z) { Z = std::max(Z, 50.0); });
    Wheel(View, -120);
    EXPECT_DOUBLE_EQ(View->GetZoom(), 400);
    View->SetZoom(51);
    Wheel(View, 120);
    EXPECT_DOUBLE_EQ(View->GetZoom(), 50);
    // Inverted and absolute.
    View->SetOnZoomIn(nullptr);
    View->SetOnZoomOut(nullptr);
    View->GetMouseWheelParams()->InverseWheel = true;
    View->GetMouseWheelParams()->Variation = pxmwAbsolute;
    Wheel(View, 120);
    EXPECT_DOUBLE_EQ(View->GetZoom(), 58);
    // Scrolling instead of zooming.
    View->SetZoom(100);
    View->SetViewXY(0, 0);
    View->GetMouseWheelParams()->InverseWheel = false;
    View->GetMouseWheelParams()->Action = pxmwVScroll;
    View->GetMouseWheelParams()->Variation = pxmwPercentage;
    Wheel(View, -120);
    EXPECT_EQ(View->GetViewY(), 8);
    EXPECT_DOUBLE_EQ(View->GetZoom(), 100);
}

// ---------------------------------------------------------------------------------------------------
// Coordinates

TEST_F(PxImageViewShown, CoordinatesRoundTripToTheFirstColumnOfAPixel) {
    SetPicture(View, 100, 100, Coded);
    View->SetZoom(300);
    View->SetViewXY(30, 60);
    Rendered(View);
    for (int x : {0, 1, 2, 3, 50, 98, 99}) {
        const int b = View->XScr2Bmp(x);
        EXPECT_EQ(b, (30 + x) / 3) << x;
        EXPECT_EQ(View->XBmp2Scr(b), x - (30 + x) % 3) << x;
    }
    EXPECT_EQ(View->YScr2Bmp(0), 20);
    EXPECT_EQ(View->YBmp2Scr(21), 3);
    // At 50 % every second picture pixel lands on a screen pixel.
    View->SetZoom(50);
    View->SetViewXY(0, 0);
    Rendered(View);
    EXPECT_EQ(View->GetOffsetX(), 25);
    EXPECT_EQ(View->XScr2Bmp(25 + 10), 20);
    EXPECT_EQ(View->XBmp2Scr(21), 25 + 10);
    // Outside the tables the conversion is arithmetic.
    EXPECT_EQ(View->XScr2Bmp(0), int(std::trunc(-25 * 2.0)));
}

// ---------------------------------------------------------------------------------------------------
// The update message, the I/O component and the control cases

TEST_F(PxImageViewShown, TheViewUpdateMessageUpdatesAndTellsOfTheChange) {
    int changes = 0;
    View->SetOnImageChange([&](TObject*) { ++changes; });
    View->GetPxBitmap()->Allocate(300, 40, px24RGB);
    Windows::PostMessage(View->GetHandle(), WM_PXVIEWUPDATE, 0, 0);
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(View->GetBitmapWidth(), 300);
    EXPECT_EQ(changes, 1);
}

TEST_F(PxImageViewShown, APictureLoadedThroughTheViewsIOComponentShows) {
    const std::string file =
        (std::filesystem::temp_directory_path() / ("pxview_" + std::to_string(::getpid()) + ".png")).string();
    {
        TPxImageView source(nullptr);
        SetPicture(&source, 30, 20, Coded);
        source.GetPxImageIO()->SaveToFile(file);
        ASSERT_FALSE(source.GetPxImageIO()->GetAborting());
    }
    int changes = 0;
    View->SetOnImageChange([&](TObject*) { ++changes; });
    View->Clear();
    View->GetPxImageIO()->LoadFromFile(file);
    std::filesystem::remove(file);
    ASSERT_FALSE(View->GetPxImageIO()->GetAborting());
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(View->GetBitmapWidth(), 30);
    const Goldenimage::TImageData img = Shown();
    EXPECT_EQ(img.At(35 + 29, 40 + 19), Coded(29, 19));
    EXPECT_EQ(img.At(35, 40), Coded(0, 0));
    EXPECT_EQ(img.At(34, 40), 0xFFFFFFu);
}

TEST_F(PxImageViewShown, AnEmptyPictureAndAZeroSizeClientPaintNothingAndStayConsistent) {
    // A fresh view's picture is empty: nothing is rendered and nothing fails.
    Goldenimage::TImageData img = Shown();
    EXPECT_EQ(View->GetZoomedWidth(), 0);
    EXPECT_EQ(View->GetDestWidth(), 0);
    View->SetZoom(300);
    View->SetViewXY(10, 10);
    EXPECT_EQ(View->GetViewX(), 0);
    EXPECT_EQ(View->GetOffsetX(), 50);
    EXPECT_EQ(View->XScr2Bmp(50 + 30), 10);
    View->Fit();
    // A picture in a view without client area.
    SetPicture(View, 40, 40, Coded);
    Size(0, 0);
    EXPECT_EQ(View->GetClientWidth(), 0);
    View->SetZoom(150);
    View->SetViewXY(5, 5);
    View->Update();
    EXPECT_EQ(View->GetVisibleWidth(), 0);
    EXPECT_EQ(View->GetDestWidth(), 0);
    EXPECT_NO_THROW(View->Repaint());
    Wheel(View, 120);
    Size(60, 60);
    img = Shown();
    EXPECT_EQ(img.Width, 60);
}

TEST_F(PxImageViewShown, AHandlerThatReplacesThePictureDuringAZoom) {
    SetPicture(View, 300, 300, Coded);
    View->SetViewXY(100, 100);
    View->SetOnViewChange([&](TObject*, int32_t Change) {
        if (Change == 1) View->Blank();
    });
    View->SetZoom(200);
    View->SetOnViewChange(nullptr);
    EXPECT_TRUE(View->GetIsEmpty());
    EXPECT_EQ(View->GetViewX(), 0);
    EXPECT_EQ(View->GetBitmapWidth(), 1);
    const Goldenimage::TImageData img = Shown();
    // The 1 x 1 picture at 200 % in the middle, the background around it.
    EXPECT_EQ(img.At(0, 0), 0xFFFFFFu);
    EXPECT_EQ(img.At(49, 49), 0xFFFFFFu);
}

} // namespace pximageview_test
