// Flat scroll bars: buttons, thumb length and place, the size grip, and the bars of a control.
#include "controls/foundation/clvclutils.h"
#include "platform/gui/stdctrls.h"
#include "platform/gui/winuser.h"
#include "tests/controls/foundation/cldraw_fixtures.h"

#include <vector>

namespace clvclutils_scroll_test {

using namespace ClDraw;
using namespace Clvclutils;
using GoldenTest::MatchesArt;

namespace {

::testing::AssertionResult MatchesGolden(const Goldenimage::TImageData& Actual,
                                         const Goldenimage::TImageData& Expected, const std::string& Name) {
    return MatchesArt(Actual, GoldenTest::ToArt(Expected, Legend()), Legend(), Name);
}

} // namespace

namespace {

// The scroll information a fake scroll-bar control answers with.
SCROLLINFO ControlInfo;

LRESULT FakeScrollBarProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
    if (Msg == SBM_GETSCROLLINFO) {
        auto* info = reinterpret_cast<SCROLLINFO*>(LParam);
        UINT mask = info->fMask;
        *info = ControlInfo;
        info->fMask = mask;
        return 1;
    }
    return Windows::DefWindowProc(Wnd, Msg, WParam, LParam);
}

HWND MakeWindow(DWORD Style, DWORD ExStyle, int W, int H) {
    WNDCLASS wc;
    if (!Windows::GetClassInfo(HInstance, "ClFlatBarsTest", wc)) {
        wc.lpfnWndProc = FakeScrollBarProc;
        wc.hInstance = HInstance;
        wc.lpszClassName = "ClFlatBarsTest";
        Windows::RegisterClass(wc);
    }
    return Windows::CreateWindowEx(ExStyle, "ClFlatBarsTest", "", WS_POPUP | Style, 0, 0, W, H, nullptr,
                                   nullptr, HInstance, nullptr);
}

void SetInfo(HWND Wnd, int Bar, int Min, int Max, int Page, int Pos) {
    SCROLLINFO si;
    si.fMask = SIF_ALL;
    si.nMin = Min;
    si.nMax = Max;
    si.nPage = UINT(Page);
    si.nPos = Pos;
    Windows::SetScrollInfo(Wnd, Bar, si, false);
}

class ClFlatBars : public TSysColorsTest {
protected:
    void TearDown() override {
        for (HWND w : FWindows)
            Windows::DestroyWindow(w);
        TSysColorsTest::TearDown();
    }
    HWND Window(DWORD Style, int W, int H, DWORD ExStyle = 0) {
        FWindows.push_back(MakeWindow(Style, ExStyle, W, H));
        return FWindows.back();
    }
    // The expected picture: the given button and thumb faces.
    static TSurface& Faces(TSurface& S, const std::vector<TRect>& Rects, bool Focused) {
        for (const TRect& r : Rects)
            DrawFlatScrollbarThumb(S.DC, r, Focused);
        return S;
    }

private:
    std::vector<HWND> FWindows;
};

} // namespace

TEST_F(ClFlatBars, ThumbFace) {
    TSurface raised(4, 4), flat(4, 4);
    DrawFlatScrollbarThumb(raised.DC, {0, 0, 4, 4}, true);
    DrawFlatScrollbarThumb(flat.DC, {0, 0, 4, 4}, false);
    EXPECT_TRUE(MatchesArt(raised.Image(), {"fffd", "fhsd", "fssd", "dddd"}, Legend(), "thumb_focused"));
    EXPECT_TRUE(MatchesArt(flat.Image(), {"hhhs", "hffs", "hffs", "ssss"}, Legend(), "thumb"));
}

TEST_F(ClFlatBars, VerticalBarOfAWindow) {
    // A 60 x 100 window with a border (1) and a vertical bar (17 wide): the bar is (42, 1, 59, 99).
    HWND w = Window(WS_BORDER | WS_VSCROLL, 60, 100);
    SetInfo(w, SB_VERT, 0, 99, 25, 30);
    TSurface actual(60, 100), expected(60, 100);
    DrawFlatScrollbars(w, actual.DC, {0, 0, 60, 100}, false, ssBoth, false, false, false,
                       Windows::GetWindowLong(w, GWL_STYLE), Windows::GetWindowLong(w, GWL_EXSTYLE));
    // Track 98 - 2 * 17 = 64; thumb 25 * 64 / 100 = 16 long, starting 30 * (64 - 16) / 75 = 19.2 -> 19
    // pixels below the first button.
    Faces(expected, {{42, 1, 59, 18}, {42, 82, 59, 99}, {42, 37, 59, 53}}, false);
    EXPECT_TRUE(MatchesGolden(actual.Image(), expected.Image(), "vbar"));

    // While tracking the buttons are left alone and the thumb follows the track position (here the
    // position itself).
    TSurface tracking(60, 100), expectedTracking(60, 100);
    DrawFlatScrollbars(w, tracking.DC, {0, 0, 60, 100}, true, ssVertical, false, true, false,
                       Windows::GetWindowLong(w, GWL_STYLE), 0);
    Faces(expectedTracking, {{42, 37, 59, 53}}, true);
    EXPECT_TRUE(MatchesGolden(tracking.Image(), expectedTracking.Image(), "vbar_tracking"));

    // A page of 0: buttons only.
    SetInfo(w, SB_VERT, 0, 99, 0, 30);
    TSurface nopage(60, 100), expectedNoPage(60, 100);
    DrawFlatScrollbars(w, nopage.DC, {0, 0, 60, 100}, false, ssBoth, false, false, false,
                       Windows::GetWindowLong(w, GWL_STYLE), 0);
    Faces(expectedNoPage, {{42, 1, 59, 18}, {42, 82, 59, 99}}, false);
    EXPECT_TRUE(MatchesGolden(nopage.Image(), expectedNoPage.Image(), "vbar_nopage"));
}

TEST_F(ClFlatBars, SizeGripAndBothBars) {
    // 80 x 60 with a client edge (2) and both bars.
    HWND w = Window(WS_HSCROLL | WS_VSCROLL, 80, 60, WS_EX_CLIENTEDGE);
    TRect client;
    Windows::GetClientRect(w, client);
    ASSERT_EQ(client, (TRect{0, 0, 80 - 4 - 17, 60 - 4 - 17}));
    // (A page that covers the whole range would hide a window's bar.)
    SetInfo(w, SB_HORZ, 0, 9, 5, 0);
    SetInfo(w, SB_VERT, 0, 9, 5, 0);
    const LONG_PTR style = Windows::GetWindowLong(w, GWL_STYLE), ex = Windows::GetWindowLong(w, GWL_EXSTYLE);
    // The grip is filled even when no bar is drawn.
    TSurface none(80, 60);
    DrawFlatScrollbars(w, none.DC, {0, 0, 80, 60}, false, ssNone, false, false, false, style, ex);
    TSurface expectedNone(80, 60);
    Clvclutils::FillSolidRect2(expectedNone.DC, {80 - 2 - 17, 60 - 2 - 17, 78, 58}, clBtnFace);
    EXPECT_TRUE(MatchesGolden(none.Image(), expectedNone.Image(), "grip"));
    // The window-style form does nothing at all for ssNone.
    TSurface noneEx(80, 60);
    DrawFlatScrollBarsEx(w, noneEx.DC, {0, 0, 80, 60}, false, ssNone, false, false, false, 0, 0, 0, 0, 0,
                         false, false);
    EXPECT_EQ(noneEx.Count(Background), 80 * 60);
    // Both bars: horizontal (2, 41, 61, 58) with a track of 25 and a thumb of 5 * 25 / 10 = 12.5 -> 13;
    // vertical (61, 2, 78, 41) with a track of 5, too short for the shortest thumb (8): on a window's
    // own bar that leaves the buttons only.
    TSurface both(80, 60), expectedBoth(80, 60);
    DrawFlatScrollBarsEx(w, both.DC, {0, 0, 80, 60}, false, ssBoth, false, false, false, 0, 0, 0, 0, 0, false,
                         false);
    Faces(expectedBoth,
          {{2, 41, 19, 58}, {44, 41, 61, 58}, {19, 41, 32, 58}, {61, 2, 78, 19}, {61, 24, 78, 41}}, false);
    Clvclutils::FillSolidRect2(expectedBoth.DC, {61, 41, 78, 58}, clBtnFace);
    EXPECT_TRUE(MatchesGolden(both.Image(), expectedBoth.Image(), "both_bars"));
}

TEST_F(ClFlatBars, BarOfAControl) {
    HWND w = Window(0, 17, 100);
    struct {
        UINT Page;
        int Pos;
        bool Enabled;
        std::vector<TRect> Faces;
        const char* Name;
    } cases[] = {
        // A page as large as the range: the thumb covers the whole track, one pixel shorter.
        {100, 0, true, {{0, 0, 17, 17}, {0, 83, 17, 100}, {0, 17, 17, 82}}, "control_full"},
        // A page of 0 gets a thumb of the system's thumb length (17): at 50 of 100 it starts
        // 50 * 49 / 100 = 24.5 -> 25 pixels into the track.
        {0, 50, true, {{0, 0, 17, 17}, {0, 83, 17, 100}, {0, 42, 17, 59}}, "control_zero_page"},
        // A disabled control shows its buttons only.
        {0, 50, false, {{0, 0, 17, 17}, {0, 83, 17, 100}}, "control_disabled"},
    };
    for (const auto& c : cases) {
        ControlInfo = SCROLLINFO();
        ControlInfo.nMin = 0;
        ControlInfo.nMax = 99;
        ControlInfo.nPage = c.Page;
        ControlInfo.nPos = c.Pos;
        Windows::EnableWindow(w, c.Enabled);
        TSurface actual(17, 100), expected(17, 100);
        DrawFlatScrollBarEx(w, actual.DC, {0, 0, 17, 100}, SB_VERT, true, false, false, 0, 0, 0, 0, 0, false,
                            false);
        EXPECT_TRUE(MatchesGolden(actual.Image(), Faces(expected, c.Faces, false).Image(), c.Name));
    }
}

TEST_F(ClFlatBars, ShortBarsHalveTheirButtons) {
    HWND w = Window(0, 40, 40);
    ControlInfo = SCROLLINFO();
    ControlInfo.nMax = 9;
    ControlInfo.nPage = 5;
    struct {
        int Bar;
        TRect B;
        TRect First, Second;
    } cases[] = {
        {SB_HORZ, {0, 0, 21, 17}, {0, 0, 10, 17}, {11, 0, 21, 17}}, // 10.5 rounds to the even 10
        {SB_HORZ, {0, 0, 23, 17}, {0, 0, 12, 17}, {11, 0, 23, 17}}, // 11.5 rounds to the even 12
        {SB_VERT, {0, 0, 17, 21}, {0, 0, 17, 10}, {0, 11, 17, 21}}, // halved and truncated
    };
    for (const auto& c : cases) {
        TSurface actual(40, 40), expected(40, 40);
        // Track 1 (or -1): no room for a thumb; without IsControl that ends the drawing.
        DrawFlatScrollBarEx(w, actual.DC, c.B, c.Bar, false, false, false, 0, 0, 0, 0, 0, false, false);
        Faces(expected, {c.First, c.Second}, false);
        EXPECT_TRUE(MatchesGolden(actual.Image(), expected.Image(), "short_bar"));
    }
}

} // namespace clvclutils_scroll_test
