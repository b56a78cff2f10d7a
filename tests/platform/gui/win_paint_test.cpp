// Retained window surfaces, update regions and WM_PAINT.
#include "win_testutil.h"

#include "tests/support/controltest.h"

namespace win_paint_test {

using namespace WinTest;
using GuiTest::ReadScreen;
using GuiTest::ReadWindow;

namespace {

class PaintTest : public FormTest {
protected:
    // A 100 x 100 probe painted in horizontal stripes: row y has the colour y.
    TProbe* AddStripes() {
        TProbe* p = AddProbe(0, 0, 100, 100);
        p->OnPaintHook = [](TProbe* P) {
            for (int y = 0; y < 100; ++y) {
                P->GetCanvas()->GetPen()->SetColor(static_cast<TColor>(RGB(y, 0, 0)));
                P->GetCanvas()->MoveTo(0, y);
                P->GetCanvas()->LineTo(100, y);
            }
        };
        return p;
    }
};

TEST_F(PaintTest, ShownControlIsPaintedOnItsSurfaceAndComposedOnTheForm) {
    TProbe* p = AddProbe(10, 20, 50, 40);
    p->FillColor = RGB(255, 0, 0);
    Show();
    EXPECT_GE(p->PaintCount, 1);
    auto own = ReadWindow(p->GetHandle());
    ASSERT_EQ(own.Width, 50);
    ASSERT_EQ(own.Height, 40);
    EXPECT_EQ(own.At(0, 0), 0xFF0000u);
    EXPECT_EQ(own.At(49, 39), 0xFF0000u);
    auto screen = ReadScreen(Top());
    EXPECT_EQ(screen.At(10, 20), 0xFF0000u);
    EXPECT_EQ(screen.At(9, 20), 0xFFFFFFu); // the form's white background
    EXPECT_EQ(screen.At(60, 20), 0xFFFFFFu);
}

TEST_F(PaintTest, DrawingOutsidePaintPersists) {
    TProbe* p = AddProbe(0, 0, 80, 60);
    Show();
    int paints = p->PaintCount;
    HWND h = p->GetHandle();
    HDC dc = Windows::GetDC(h);
    TRect r{5, 5, 15, 15};
    HBRUSH b = Windows::CreateSolidBrush(RGB(0, 0, 255));
    Windows::FillRect(dc, &r, b);
    Windows::DeleteObject(b);
    Windows::ReleaseDC(h, dc);
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(p->PaintCount, paints) << "drawing on a DC must not make the window repaint";
    auto px = ReadWindow(h);
    EXPECT_EQ(px.At(5, 5), 0x0000FFu);
    EXPECT_EQ(px.At(14, 14), 0x0000FFu);
    EXPECT_EQ(px.At(15, 15), Rgb(RGB(0, 128, 0)));
    EXPECT_EQ(ReadScreen(Top()).At(10, 10), 0x0000FFu);
}

TEST_F(PaintTest, PaintInsideAnUpdateBracketChangesNothing) {
    TProbe* p = AddProbe(0, 0, 80, 60);
    Show();
    HWND h = p->GetHandle();
    auto before = ReadWindow(h);
    // A WM_PAINT whose handler only brackets BeginPaint/EndPaint leaves the old pixels in place, even
    // over an invalidated area when no erase was asked for.
    TRect r{10, 10, 40, 40};
    Windows::InvalidateRect(h, &r, false);
    PAINTSTRUCT ps;
    HDC dc = Windows::BeginPaint(h, ps);
    EXPECT_NE(dc, nullptr);
    EXPECT_EQ(ps.rcPaint, r);
    Windows::EndPaint(h, ps);
    EXPECT_EQ(ReadWindow(h), before);
    // The region was validated: nothing is left to paint.
    TRect u;
    EXPECT_FALSE(Windows::GetUpdateRect(h, &u, false));
    int paints = p->PaintCount;
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(p->PaintCount, paints);
}

TEST_F(PaintTest, InvalidateAndUpdatePaintExactlyTheInvalidRectangleAtOnce) {
    TProbe* p = AddProbe(0, 0, 100, 80);
    Show();
    HWND h = p->GetHandle();
    p->FillColor = RGB(0, 0, 200);
    TRect r{20, 10, 50, 30};
    Windows::InvalidateRect(h, &r, false);
    int paints = p->PaintCount;
    p->Update(); // synchronous: no pumping
    EXPECT_EQ(p->PaintCount, paints + 1);
    EXPECT_EQ(p->LastPaintClip, r);
    auto px = ReadWindow(h);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 100; ++x) {
            bool inside = x >= 20 && x < 50 && y >= 10 && y < 30;
            ASSERT_EQ(px.At(x, y), inside ? Rgb(RGB(0, 0, 200)) : Rgb(RGB(0, 128, 0))) << x << "," << y;
        }
    // Nothing is left: Update a second time paints nothing.
    p->Update();
    EXPECT_EQ(p->PaintCount, paints + 1);
}

TEST_F(PaintTest, InvalidRegionsAreCoalescedIntoOnePaint) {
    TProbe* p = AddProbe(0, 0, 100, 80);
    Show();
    HWND h = p->GetHandle();
    int paints = p->PaintCount;
    TRect a{0, 0, 10, 10}, b{50, 50, 60, 60};
    Windows::InvalidateRect(h, &a, true);
    Windows::InvalidateRect(h, &b, true);
    TRect u;
    ASSERT_TRUE(Windows::GetUpdateRect(h, &u, false));
    EXPECT_EQ(u, (TRect{0, 0, 60, 60}));
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(p->PaintCount, paints + 1);
}

TEST_F(PaintTest, PaintComesAfterPostedMessagesAndBeforeTimers) {
    TTestClock clock;
    TProbe* p = AddProbe(0, 0, 50, 50);
    Show();
    HWND h = p->GetHandle();
    Windows::SetTimer(h, 7, 10, nullptr);
    clock.Advance(10);
    p->RecordMessages = true;
    Windows::InvalidateRect(h, nullptr, false);
    Windows::PostMessage(h, WM_USER + 1, 0, 0);
    Windows::PostMessage(h, WM_USER + 2, 0, 0);
    // The timer falls due while all of them wait; the loop then takes them in its order.
    clock.Advance(10);
    Windows::KillTimer(h, 7);
    std::vector<UINT> order;
    for (UINT m : p->Messages)
        if (m == WM_USER + 1 || m == WM_USER + 2 || m == WM_PAINT || m == WM_TIMER) order.push_back(m);
    EXPECT_EQ(order, (std::vector<UINT>{WM_USER + 1, WM_USER + 2, WM_PAINT, WM_TIMER}));
}

TEST_F(PaintTest, ChildrenClipTheirParent) {
    TProbe* parent = AddProbe(0, 0, 200, 150);
    parent->SetControlStyle(parent->GetControlStyle() + csAcceptsControls);
    TProbe* child = AddProbe(20, 20, 40, 30, parent);
    child->FillColor = RGB(255, 255, 0);
    Show();
    // Drawing on the parent's DC does not reach the area its child covers.
    HWND ph = parent->GetHandle();
    HDC dc = Windows::GetDC(ph);
    TRect all{0, 0, 200, 150};
    HBRUSH b = Windows::CreateSolidBrush(RGB(0, 0, 0));
    Windows::FillRect(dc, &all, b);
    Windows::DeleteObject(b);
    Windows::ReleaseDC(ph, dc);
    auto screen = ReadScreen(Top());
    EXPECT_EQ(screen.At(25, 25), Rgb(RGB(255, 255, 0)));
    EXPECT_EQ(screen.At(5, 5), 0u);
    (void)child;
}

TEST_F(PaintTest, GraphicControlsPaintOnTheirParentsSurface) {
    class TBox : public TGraphicControl {
    public:
        using TGraphicControl::TGraphicControl;
        void Paint() override {
            GetCanvas()->GetBrush()->SetColor(clRed);
            GetCanvas()->FillRect(GetClientRect());
        }
    };
    auto* box = new TBox(Form);
    box->SetBounds(30, 40, 20, 10);
    box->SetParent(Form);
    Show();
    auto own = ReadWindow(Top(), true);
    EXPECT_EQ(own.At(30, 40), 0xFF0000u);
    EXPECT_EQ(own.At(49, 49), 0xFF0000u);
    EXPECT_EQ(own.At(50, 40), 0xFFFFFFu);
    EXPECT_EQ(own.At(29, 40), 0xFFFFFFu);
}

TEST_F(PaintTest, ScrollWindowMovesPixelsAndInvalidatesTheUncoveredBand) {
    TProbe* p = AddStripes();
    Show();
    HWND h = p->GetHandle();
    Windows::ScrollWindowEx(h, 0, -10, nullptr, nullptr, nullptr, nullptr, SW_INVALIDATE);
    auto px = ReadWindow(h);
    EXPECT_EQ(px.At(50, 0), 0x0A0000u);  // row 10 moved up to row 0
    EXPECT_EQ(px.At(50, 89), 0x630000u); // row 99 moved to row 89
    TRect u;
    ASSERT_TRUE(Windows::GetUpdateRect(h, &u, false));
    EXPECT_EQ(u, (TRect{0, 90, 100, 100}));
}

TEST_F(PaintTest, ScrollWindowMovesABandIntoItsClipRectangle) {
    TProbe* p = AddStripes();
    Show();
    HWND h = p->GetHandle();
    // The rows from 50 down move up by 10: they may land above their scroll rectangle, within the clip
    // rectangle; what lies above the clip rectangle stays.
    const TRect scroll{0, 50, 100, 100};
    const TRect clip{0, 40, 100, 100};
    ASSERT_TRUE(Windows::ScrollWindow(h, 0, -10, &scroll, &clip));
    auto px = ReadWindow(h);
    EXPECT_EQ(px.At(50, 39), 0x270000u); // above the clip: untouched
    EXPECT_EQ(px.At(50, 40), 0x320000u); // row 50 moved to row 40
    EXPECT_EQ(px.At(50, 89), 0x630000u); // row 99 moved to row 89
    TRect u;
    ASSERT_TRUE(Windows::GetUpdateRect(h, &u, false));
    EXPECT_EQ(u, (TRect{0, 90, 100, 100}));
    Windows::InvalidateRect(h, nullptr, false);
    GuiTest::PumpUntilIdle();
    // Down: rows from 40 move by 10 and the band they leave is painted again.
    const TRect band{0, 40, 100, 100};
    ASSERT_TRUE(Windows::ScrollWindow(h, 0, 10, &band, &band));
    px = ReadWindow(h);
    EXPECT_EQ(px.At(50, 50), 0x280000u);
    EXPECT_EQ(px.At(50, 99), 0x590000u);
    ASSERT_TRUE(Windows::GetUpdateRect(h, &u, false));
    EXPECT_EQ(u, (TRect{0, 40, 100, 50}));
}

// A screen DC shows the screen as it is when its pixels are read or drawn on, not as it was when the DC
// was taken: a form shown and painted meanwhile is on it, and what is drawn on it shows over the form.
TEST_F(PaintTest, AScreenDCShowsTheScreenAsItIsWhenUsed) {
    TProbe* p = AddProbe(10, 20, 50, 40);
    p->FillColor = RGB(255, 0, 0);
    HDC screen = Windows::GetDC(nullptr);
    ASSERT_NE(screen, nullptr);
    // Measuring needs no pixels.
    TEXTMETRIC tm{};
    EXPECT_TRUE(Windows::GetTextMetrics(screen, &tm));
    EXPECT_GT(tm.tmHeight, 0);
    Show();
    TRect wr;
    Windows::GetWindowRect(Top(), wr);
    EXPECT_EQ(Windows::GetPixel(screen, wr.Left + 10, wr.Top + 20), RGB(255, 0, 0)) << "the probe";
    EXPECT_EQ(Windows::GetPixel(screen, wr.Left + 9, wr.Top + 20), RGB(255, 255, 255)) << "the form";
    const TRect r = Types::Bounds(wr.Left + 30, wr.Top + 70, 10, 10);
    HBRUSH b = Windows::CreateSolidBrush(RGB(0, 0, 255));
    Windows::FillRect(screen, &r, b);
    Windows::DeleteObject(b);
    Windows::ReleaseDC(nullptr, screen);
    EXPECT_EQ(ReadScreen(Top()).At(35, 75), 0x0000FFu) << "drawn over the form";
}

TEST_F(PaintTest, SameBytesFromTwoIdenticalForms) {
    auto render = [] {
        auto* f = new TForm(nullptr);
        f->SetBounds(10, 10, 160, 120);
        f->SetCaption("Kelvor");
        auto* p = new TProbe(f);
        p->SetBounds(5, 5, 60, 40);
        p->SetParent(f);
        p->OnPaintHook = [](TProbe* P) { P->GetCanvas()->TextOut(2, 2, "Abc 123"); };
        GuiTest::ShowAndPaint(f);
        auto px = ReadScreen(f->GetHandle());
        delete f;
        GuiTest::PumpUntilIdle();
        return px;
    };
    auto a = render();
    auto b = render();
    ASSERT_EQ(a.Width, 160);
    EXPECT_TRUE(a == b);
}

} // namespace

namespace {

// A form with a caption, a framed control with both scroll bars and a graphic control, as the layer
// composes it: the same bytes on every run (the golden image is tests/data/gui/win_form.png).
TEST(WinGoldenTest, FormWithFramesAndScrollBarsMatchesTheGoldenImage) {
    auto* f = new TForm(nullptr);
    f->SetBounds(20, 20, 240, 180);
    f->SetCaption("Golden form");
    f->SetBorderStyle(bsSingle);
    auto* p = new WinTest::TProbe(f);
    p->SetBounds(8, 8, 150, 110);
    p->SetExtraStyle(WS_HSCROLL | WS_VSCROLL, WS_EX_CLIENTEDGE);
    p->OnPaintHook = [](WinTest::TProbe* P) {
        P->GetCanvas()->GetFont()->SetName("MS Sans Serif");
        P->GetCanvas()->TextOut(4, 4, "Window layer");
    };
    p->SetParent(f);
    f->AfterConstruction();
    GuiTest::ShowAndPaint(f);
    SCROLLINFO si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMax = 99;
    si.nPage = 25;
    si.nPos = 40;
    Windows::SetScrollInfo(p->GetHandle(), SB_VERT, si, true);
    Windows::SetScrollInfo(p->GetHandle(), SB_HORZ, si, true);
    GuiTest::PumpUntilIdle();
    EXPECT_TRUE(
        GoldenTest::MatchesGolden(ControlTest::ImageOf(GuiTest::ReadScreen(f->GetHandle())), "win_form"));
    delete f;
    GuiTest::PumpUntilIdle();
}

} // namespace
} // namespace win_paint_test
