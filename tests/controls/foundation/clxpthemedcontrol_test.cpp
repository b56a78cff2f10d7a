// The themed control base: the theme handle's life with the window, switching UseXPThemes, theme
// changes, and the non-client border with and without a theme.
#include "controls/foundation/clxpthemedcontrol.h"
#include "platform/gui/forms.h"
#include "platform/gui/paintcheck.h"
#include "platform/gui/testsupport.h"
#include "tests/controls/foundation/cldraw_fixtures.h"
#include "tests/controls/foundation/clthemes_fixtures.h"
#include "tests/support/controltest.h"

#include <memory>

namespace clxpthemedcontrol_test {

using namespace ClThemes;
using GoldenTest::MatchesArt;

namespace {

// The smallest descendant: it names its theme class, publishes UseXPThemes as the library's controls
// do, and counts its window creations.
class TThemeProbe : public TClXPThemedControl {
    KELVOR_PUBLISHED(TThemeProbe)

public:
    explicit TThemeProbe(TComponent* AOwner, WideString AClassName = u"SCROLLBAR", DWORD AStyle = 0)
        : TClXPThemedControl(AOwner), ThemeClass(std::move(AClassName)), ExtraStyle(AStyle) {}
    AnsiString ClassName() const override { return "TThemeProbe"; }
    WideString ThemeClass;
    DWORD ExtraStyle;
    int Creations = 0;

protected:
    WideString GetThemedClassName() override { return ThemeClass; }
    void CreateParams(TCreateParams& Params) override {
        TClXPThemedControl::CreateParams(Params);
        Params.Style |= ExtraStyle;
    }
    void CreateWnd() override {
        ++Creations;
        Log().Calls.push_back("window");
        TClXPThemedControl::CreateWnd();
    }
};

const TClassInfo& TThemeProbe::ClassTypeInfo() {
    static const TClassInfo info("TThemeProbe", &TCustomControl::ClassTypeInfo(),
                                 {KELVOR_PROPERTY(TThemeProbe, UseXPThemes).SetDefault(1)});
    return info;
}

// A form holding probes. A hidden form makes the probes' windows only when asked (HandleNeeded); a
// shown one at once and paints them.
class TProbeHost {
public:
    explicit TProbeHost(bool Shown = true) : FForm(std::make_unique<TForm>(nullptr)) {
        FForm->SetBounds(0, 0, 200, 150);
        if (Shown) FForm->Show();
    }
    TThemeProbe* Add(int W, int H, WideString ClassName = u"SCROLLBAR", DWORD Style = 0) {
        auto* p = new TThemeProbe(FForm.get(), std::move(ClassName), Style);
        p->SetBounds(10, 10, W, H);
        p->SetBevelKind(bkTile);
        p->SetBorderWidth(1);
        p->SetParent(FForm.get());
        return p;
    }
    TForm* Form() const { return FForm.get(); }

private:
    std::unique_ptr<TForm> FForm;
};

Goldenimage::TImageData WindowImage(HWND Wnd) {
    GuiTest::PumpUntilIdle();
    return ControlTest::ImageOf(GuiTest::ReadWindow(Wnd));
}

class ClThemedPlatform : public ClDraw::TSysColorsTest {};

class ClThemed : public TFakeThemesTest {
protected:
    void SetUp() override {
        TFakeThemesTest::SetUp();
        ClDraw::SetDistinctSysColors();
    }
    void TearDown() override {
        FHost.reset();
        TFakeThemesTest::TearDown();
        Gdi::ResetSysColors();
    }
    TProbeHost& Host(bool Shown = true) {
        if (!FHost) FHost = std::make_unique<TProbeHost>(Shown);
        return *FHost;
    }

private:
    std::unique_ptr<TProbeHost> FHost;
};

} // namespace

TEST_F(ClThemedPlatform, DormantHereTheFrameworksBorderIsDrawn) {
    TProbeHost host;
    TThemeProbe* p = host.Add(12, 10);
    EXPECT_TRUE(p->GetUseXPThemes());
    p->HandleNeeded();
    EXPECT_EQ(p->GetTheme(), nullptr);
    EXPECT_FALSE(p->IsThemeApplied());
    // The framework's bevel (outer lowered, inner raised) and a border of 1 in the control's colour.
    EXPECT_TRUE(MatchesArt(WindowImage(p->GetHandle()),
                           {"sssssssssssh", "shhhhhhhhhsh", "shffffffffsh", "shffffffffsh", "shffffffffsh",
                            "shffffffffsh", "shffffffffsh", "shffffffffsh", "sssssssssssh", "hhhhhhhhhhhh"},
                           ClDraw::Legend(), "themed_dormant"));
    // A theme change answers 1 and leaves the control without a theme.
    EXPECT_EQ(p->Perform(WM_THEMECHANGED, 0, 0), 1);
    EXPECT_FALSE(p->IsThemeApplied());
}

TEST_F(ClThemed, TheHandleFollowsTheWindow) {
    // On a shown form the window is made as the control is put there.
    TThemeProbe* p = Host().Add(40, 30);
    EXPECT_EQ(Log().Calls, (std::vector<std::string>{"window", "open SCROLLBAR"}));
    EXPECT_EQ(Log().LastOpenWindow, p->GetHandle());
    EXPECT_TRUE(p->IsThemeApplied());
    HTHEME first = p->GetTheme();
    // The same value again changes nothing: no recreation, no theme calls.
    Log().Calls.clear();
    p->SetUseXPThemes(true);
    EXPECT_TRUE(Log().Calls.empty());
    EXPECT_EQ(p->GetTheme(), first);
    // Off: the handle closes, then the window is made again (without a theme).
    p->SetUseXPThemes(false);
    EXPECT_EQ(Log().Calls, (std::vector<std::string>{"close 256", "window"}));
    EXPECT_EQ(p->GetTheme(), nullptr);
    EXPECT_FALSE(p->IsThemeApplied());
    // On: the handle opens first, then the recreation closes it with the old window and opens it for
    // the new one.
    Log().Calls.clear();
    p->SetUseXPThemes(true);
    EXPECT_EQ(Log().Calls,
              (std::vector<std::string>{"open SCROLLBAR", "close 257", "window", "open SCROLLBAR"}));
    EXPECT_EQ(Log().LastOpenWindow, p->GetHandle());
    EXPECT_TRUE(p->IsThemeApplied());
    EXPECT_EQ(p->Creations, 3);
    // The control frees its handle with itself.
    Log().Calls.clear();
    delete p;
    EXPECT_EQ(Log().Calls, (std::vector<std::string>{"close 258"}));
}

TEST_F(ClThemed, WithoutAWindowTheValueIsOnlyStored) {
    // On a hidden form the window waits until it is needed.
    TThemeProbe* p = Host(false).Add(40, 30);
    p->SetUseXPThemes(false);
    p->SetUseXPThemes(true);
    p->SetUseXPThemes(false);
    EXPECT_TRUE(Log().Calls.empty());
    p->HandleNeeded();
    EXPECT_EQ(Log().Calls, (std::vector<std::string>{"window"}));
    EXPECT_FALSE(p->IsThemeApplied());
    // By name, as a form file sets it: the handle opens, and the window made again takes it.
    TypInfo::SetOrdProp(p, "UseXPThemes", 1);
    EXPECT_TRUE(p->GetUseXPThemes());
    p->HandleNeeded();
    EXPECT_EQ(Log().Calls, (std::vector<std::string>{"window", "open SCROLLBAR", "close 256", "window",
                                                     "open SCROLLBAR"}));
    EXPECT_TRUE(p->IsThemeApplied());
}

TEST_F(ClThemed, WithoutTheLibraryOrForAnUnknownClass) {
    TThemeProbe* unknown = Host().Add(40, 30, u"UNKNOWN");
    unknown->HandleNeeded();
    EXPECT_EQ(unknown->GetTheme(), nullptr);
    EXPECT_FALSE(unknown->IsThemeApplied());

    Cluxtheme::ThemesAvailable = false;
    TThemeProbe* p = Host().Add(40, 30);
    p->HandleNeeded();
    Log().Calls.clear();
    p->SetUseXPThemes(false);
    p->SetUseXPThemes(true);
    EXPECT_TRUE(Log().Calls.empty()); // stored; the window is not made again
    EXPECT_EQ(p->Creations, 1);
    EXPECT_FALSE(p->IsThemeApplied());
    EXPECT_EQ(p->Perform(WM_THEMECHANGED, 0, 0), 1);
    EXPECT_TRUE(Log().Calls.empty());
}

TEST_F(ClThemed, ThemeChangeReopensAndRecomputesTheFrame) {
    TThemeProbe* p = Host().Add(40, 30);
    p->HandleNeeded();
    int calcs = 0;
    p->SetWindowProc([&, old = p->GetWindowProc()](TMessage& M) {
        if (M.Msg == WM_NCCALCSIZE) ++calcs;
        old(M);
    });
    GuiTest::PumpUntilIdle();
    Log().Calls.clear();
    EXPECT_EQ(p->Perform(WM_THEMECHANGED, 0, 0), 1);
    EXPECT_EQ(calcs, 1);
    GuiTest::PumpUntilIdle();
    // Closed and opened again, and the border painted with the new theme data.
    ASSERT_GE(Log().Calls.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(Log().Calls.begin(), Log().Calls.begin() + 4),
              (std::vector<std::string>{"close 256", "open SCROLLBAR", "edge 0 0", "background 0 0"}));
    // With UseXPThemes off nothing happens, but the message is still answered.
    p->SetUseXPThemes(false);
    Log().Calls.clear();
    EXPECT_EQ(p->Perform(WM_THEMECHANGED, 0, 0), 1);
    EXPECT_TRUE(Log().Calls.empty());
}

TEST_F(ClThemed, BorderDrawnWithTheTheme) {
    TThemeProbe* p = Host().Add(12, 10);
    p->HandleNeeded();
    // The edge fills the window (red), the background the ring inside it (green): the client area of
    // 6 x 4 is left to the control.
    EXPECT_TRUE(MatchesArt(WindowImage(p->GetHandle()),
                           {"aaaaaaaaaaaa", "aaaaaaaaaaaa", "aaccccccccaa", "aacffffffcaa", "aacffffffcaa",
                            "aacffffffcaa", "aacffffffcaa", "aaccccccccaa", "aaaaaaaaaaaa", "aaaaaaaaaaaa"},
                           ClDraw::Legend(), "themed_border"));
    EXPECT_EQ(Log().LastEdgeRect, (TRect{0, 0, 12, 10}));
    EXPECT_EQ(Log().LastEdge, UINT(BDR_RAISEDINNER | BDR_SUNKENOUTER));
    EXPECT_EQ(Log().LastEdgeFlags, UINT(BF_RECT | BF_ADJUST));
    EXPECT_EQ(Log().LastBackgroundRect, (TRect{2, 2, 10, 8}));
}

TEST_F(ClThemed, BorderFlagsAndScrollBars) {
    struct {
        TBevelKind Kind;
        TBevelCut Inner, Outer;
        TBevelEdges Edges;
        bool Ctl3D;
        DWORD Style;
        UINT EdgeKind, Flags;
    } cases[] = {
        {bkSoft,
         bvRaised,
         bvNone,
         {beLeft, beTop, beRight, beBottom},
         true,
         0,
         BDR_RAISEDINNER,
         BF_RECT | BF_SOFT | BF_ADJUST},
        {bkFlat,
         bvLowered,
         bvRaised,
         {beLeft, beTop},
         false,
         0,
         BDR_SUNKENINNER | BDR_RAISEDOUTER,
         BF_LEFT | BF_TOP | BF_FLAT | BF_MONO | BF_ADJUST},
        // A vertical scroll bar lies between the border and the client area: the edge takes it in.
        {bkTile,
         bvRaised,
         bvLowered,
         {beLeft, beTop, beRight, beBottom},
         true,
         WS_VSCROLL,
         BDR_RAISEDINNER | BDR_SUNKENOUTER,
         BF_RECT | BF_ADJUST},
    };
    for (const auto& c : cases) {
        TThemeProbe* p = Host().Add(40, 30, u"SCROLLBAR", c.Style);
        p->SetBevelKind(c.Kind);
        p->SetBevelInner(c.Inner);
        p->SetBevelOuter(c.Outer);
        p->SetBevelEdges(c.Edges);
        p->SetCtl3D(c.Ctl3D);
        p->HandleNeeded();
        GuiTest::PumpUntilIdle();
        // The frame keeps room for the bevel, the border and the bar: the edge runs along the window's
        // outline whatever the sides and widths.
        EXPECT_EQ(Log().LastEdgeRect, (TRect{0, 0, 40, 30})) << int(c.Kind);
        EXPECT_EQ(Log().LastEdge, c.EdgeKind) << int(c.Kind);
        EXPECT_EQ(Log().LastEdgeFlags, c.Flags) << int(c.Kind);
        delete p;
    }
}

TEST_F(ClThemed, NoBorderNoThemeDrawing) {
    TThemeProbe* p = Host().Add(20, 20);
    p->SetBevelKind(bkNone);
    p->SetBorderWidth(0);
    p->HandleNeeded();
    GuiTest::PumpUntilIdle();
    for (const std::string& call : Log().Calls)
        EXPECT_TRUE(call.rfind("edge", 0) != 0 && call.rfind("background", 0) != 0) << call;
}

TEST_F(ClThemed, ZeroSizeClient) {
    // A control smaller than its border: the client area shrinks to nothing, and the border still
    // goes round the whole window, themed or not.
    TThemeProbe* p = Host().Add(4, 4);
    GuiTest::PumpUntilIdle();
    TRect client;
    Windows::GetClientRect(p->GetHandle(), client);
    EXPECT_TRUE(Types::IsRectEmpty(client));
    EXPECT_EQ(Log().LastEdgeRect.Left, 0);
    EXPECT_EQ(Log().LastEdgeRect.Top, 0);
    p->SetUseXPThemes(false);
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(GuiTest::ReadWindow(p->GetHandle()).Width, 4);
}

} // namespace clxpthemedcontrol_test

namespace clxpthemedcontrol_test {

// The base's own parts: a paint of the control, with its theme or without, leaves them as they were;
// switching UseXPThemes while a window paints is reported, naming the control.
TEST_F(ClThemed, ThePartsOfTheBaseAreReadOnlyInAPaintAndItsSetterIsChecked) {
    TThemeProbe* p = Host().Add(40, 30);
    ASSERT_TRUE(p->IsThemeApplied());
    EXPECT_TRUE(ControlTest::PaintKeepsParts(p, p->GetThemeParts()));
    TThemeProbe* plain = Host().Add(40, 30);
    plain->SetUseXPThemes(false);
    GuiTest::PumpUntilIdle();
    EXPECT_TRUE(ControlTest::PaintKeepsParts(plain, plain->GetThemeParts()));
    if constexpr (!Paintcheck::Enabled) GTEST_SKIP() << "a Release build has no paint check";
    auto* painting = new ControlTest::TChangeInPaint(Host().Form());
    painting->SetParent(Host().Form());
    painting->SetBounds(100, 10, 40, 40);
    GuiTest::PumpUntilIdle();
    EXPECT_TRUE(ControlTest::Reported(
        ControlTest::ReportsOfChangeInPaint(painting, [p] { p->SetUseXPThemes(false); }),
        "SetUseXPThemes of TThemeProbe while TChangeInPaint paints"));
}

} // namespace clxpthemedcontrol_test
