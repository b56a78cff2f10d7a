// The circular speed button: its size from the picture, the circle as its only hit area, the picture of
// each state centred with its transparent colour left out, the rim raised, sunk or left out, the
// pull-down menu after the delay on the test clock (at once with no delay, never after an early
// release), and painting that leaves the button's state alone. Expected pixels are drawn in the test
// with the platform's primitives at the places the button's rules give.
#include "controls/standard/clpopbtn_speed.h"

#include "tests/platform/gui/gdi_testutil.h"
#include "tests/support/controltest.h"

#include "platform/gui/menus.h"
#include "platform/gui/winmenu.h"
#include "platform/rtl/testclock.h"

#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace clpopbtn_speed_test {

using ControlTest::Rgb;

namespace {

constexpr TColor FormColor = TColor(0x00806040); // RGB 40 60 80
constexpr TColor ButtonColor = TColor(0x0000C0FF);

// A Size x Size picture of black (the default transparent colour) with a square of Ink from (3, 3) to
// (Size - 3, Size - 3).
std::unique_ptr<TBitmap> Picture(int Size, TColor Ink) {
    auto b = std::make_unique<TBitmap>();
    b->SetPixelFormat(pf24bit);
    b->SetSize(Size, Size);
    TCanvas* c = b->GetCanvas();
    c->GetBrush()->SetColor(clBlack);
    c->FillRect({0, 0, Size, Size});
    c->GetBrush()->SetColor(Ink);
    c->FillRect({3, 3, Size - 3, Size - 3});
    return b;
}

// What the button should show, drawn with the platform's primitives: the parent's colour, the disc
// when opaque, the picture's inked square at the centring rule's place, and the rim in two colours.
struct TLook {
    bool Opaque = false;
    std::optional<TColor> Ink; // the picture on show (a Picture(16, Ink)), none for an empty one
    std::optional<std::pair<TColor, TColor>> Rim; // upper-left, lower-right
};

GuiTest::TPixels Expected(int Width, int Height, const TLook& Look) {
    GdiTest::TMemSurface s(Width, Height);
    s.Fill(Rgb(FormColor));
    HDC dc = s.DC;
    if (Look.Opaque) {
        HPEN pen = Windows::CreatePen(PS_SOLID, 1, Graphics::ColorToRGB(ButtonColor));
        HBRUSH brush = Windows::CreateSolidBrush(Graphics::ColorToRGB(ButtonColor));
        HGDIOBJ oldPen = Windows::SelectObject(dc, pen), oldBrush = Windows::SelectObject(dc, brush);
        Windows::Ellipse(dc, 1, 1, Width - 2, Height - 2);
        Windows::SelectObject(dc, oldPen);
        Windows::SelectObject(dc, oldBrush);
        Windows::DeleteObject(pen);
        Windows::DeleteObject(brush);
    }
    if (Look.Ink) {
        // A 16 x 16 picture: even, so it starts half its size left of and above the centre.
        const int x = Width / 2 - 8, y = Height / 2 - 8;
        for (int py = 3; py < 13; ++py)
            for (int px = 3; px < 13; ++px)
                s.Set(x + px, y + py, Rgb(*Look.Ink));
    }
    if (Look.Rim) {
        const int w = Width / 5, h = Height / 5;
        auto arc = [&](TColor Colour, int XS, int YS, int XE, int YE) {
            HPEN pen = Windows::CreatePen(PS_SOLID, 1, Graphics::ColorToRGB(Colour));
            HGDIOBJ old = Windows::SelectObject(dc, pen);
            Windows::Arc(dc, 0, 0, Width - 1, Height - 1, XS, YS, XE, YE);
            Windows::SelectObject(dc, old);
            Windows::DeleteObject(pen);
        };
        arc(Look.Rim->first, 4 * w, h, w, 4 * h);
        arc(Look.Rim->second, w, 4 * h, 4 * w, h);
    }
    return s.Pixels();
}

const std::pair<TColor, TColor> Raised{clBtnHighlight, clBtnShadow};
const std::pair<TColor, TColor> Sunken{clBtnShadow, clBtnHighlight};

// Everything of the button that painting must not change, as text.
std::string Snapshot(TClSpeedButton* B) {
    const TClSpeedButtonOptions& o = B->GetOptions();
    std::ostringstream s;
    s << "options " << o.TransparentColor << ' ' << o.AutoSize << o.Flat << o.DrawEdge << o.Transparent << ' '
      << int(o.PullDownBtn) << ' ' << o.PullDownInterval << ' ' << o.PullDownEnabled << "; state "
      << B->GetState().Mouse.Pressed << B->GetState().Mouse.MouseIn << "; pending " << B->PullDownPending() << "; bounds "
      << B->GetLeft() << ',' << B->GetTop() << ' ' << B->GetWidth() << 'x' << B->GetHeight();
    for (TBitmap* b :
         {B->GetNormalImage(), B->GetDisabledImage(), B->GetMouseInImage(), B->GetPressedImage()})
        s << "; image " << b->GetWidth() << 'x' << b->GetHeight();
    return s.str();
}

} // namespace

class ClSpeedButton : public ControlTest::FormTest {
protected:
    ClSpeedButton() : FormTest(Types::Bounds(40, 40, 200, 150), FormColor) {}
    void SetUp() override {
        FormTest::SetUp();
        Button = Add<TClSpeedButton>(20, 30, 20, 20);
        Button->SetOnClick([this](TObject*) { ++Clicks; });
        Button->SetOnPullDown([this](TObject*) { ++PullDowns; });
        Button->SetNormalImage(Picture(16, clRed).get());
        Button->SetMouseInImage(Picture(16, clLime).get());
        Button->SetPressedImage(Picture(16, clBlue).get());
        Button->SetDisabledImage(Picture(16, clGray).get());
    }
    void TearDown() override {
        Winmenu::SetPopupShownHook(nullptr);
        // The mouse leaves the form, so that the next test's form does not find it there.
        GuiTest::QtMouseLeave(Top());
        Pump();
        FormTest::TearDown();
    }

    void Press(int X, int Y, uint32_t Button_ = GuiTest::LeftButton) {
        const TPoint p = At(Button, X, Y);
        GuiTest::QtMousePress(Top(), p.X, p.Y, Button_, 0, NextTime());
        Pump();
    }
    void Release(int X, int Y, uint32_t Button_ = GuiTest::LeftButton) {
        const TPoint p = At(Button, X, Y);
        GuiTest::QtMouseRelease(Top(), p.X, p.Y, Button_, 0, NextTime());
        Pump();
    }
    void Move(int X, int Y, uint32_t Buttons = 0) {
        const TPoint p = At(Button, X, Y);
        GuiTest::QtMouseMove(Top(), p.X, p.Y, Buttons);
        Pump();
    }
    // What the button shows now.
    GuiTest::TPixels Shown() {
        const TPoint p = At(Button, 0, 0);
        return Screen().Crop(Types::Bounds(p.X, p.Y, Button->GetWidth(), Button->GetHeight()));
    }
    ::testing::AssertionResult Looks(const TLook& Look) {
        const GuiTest::TPixels expected = Expected(Button->GetWidth(), Button->GetHeight(), Look);
        return ControlTest::PixelsAre(Shown(), [&](int X, int Y) { return expected.At(X, Y); });
    }
    // A menu of one item that the hook records and closes at once when it pops up.
    TPopupMenu* PullDownMenu() {
        auto* menu = new TPopupMenu(Form);
        auto* item = new TMenuItem(menu);
        item->SetCaption("Item");
        menu->GetItems()->Add(item);
        // The point the menu is shown at (its alignment places its window from there).
        Winmenu::SetPopupShownHook([this, menu](HWND, HMENU) {
            PoppedAt.push_back(menu->GetPopupPoint());
            Winmenu::Cancel();
        });
        return menu;
    }

    TClSpeedButton* Button = nullptr;
    int Clicks = 0;
    int PullDowns = 0;
    std::vector<TPoint> PoppedAt;
};

TEST_F(ClSpeedButton, AutoSizeMakesTheCircleHoldTheWholePicture) {
    // The side is the picture's diagonal, truncated, plus 3.
    struct TCase {
        int Width, Height, Side;
    };
    for (const TCase& c : {TCase{16, 16, 25}, TCase{30, 40, 53}, TCase{20, 10, 25}, TCase{1, 1, 4}}) {
        TBitmap b;
        b.SetSize(c.Width, c.Height);
        Button->SetNormalImage(&b);
        EXPECT_EQ(Button->GetWidth(), c.Side) << c.Width << 'x' << c.Height;
        EXPECT_EQ(Button->GetHeight(), c.Side) << c.Width << 'x' << c.Height;
    }
    // Any of the four pictures sizes the button; without AutoSize none does, and switching it on sizes
    // the button from the normal picture.
    Button->SetPressedImage(Picture(32, clBlue).get());
    EXPECT_EQ(Button->GetWidth(), 48);
    Button->SetAutoSize(false);
    Button->SetNormalImage(Picture(16, clRed).get());
    EXPECT_EQ(Button->GetWidth(), 48);
    Button->SetAutoSize(true);
    EXPECT_EQ(Button->GetWidth(), 25);
    EXPECT_EQ(Button->GetHeight(), 25);
}

TEST_F(ClSpeedButton, TheCircleIsCentredWithHalfTheWidthAsRadius) {
    Button->SetAutoSize(false);
    Button->SetBounds(20, 30, 25, 25);
    // Centre (12, 12), radius 12.
    struct TCase {
        int X, Y;
        bool In;
    };
    for (const TCase& c : {TCase{12, 12, true}, TCase{0, 12, true}, TCase{24, 12, true}, TCase{12, 0, true},
                           TCase{12, 24, true}, TCase{0, 0, false}, TCase{24, 24, false}, TCase{3, 3, false},
                           TCase{4, 4, true}, TCase{21, 3, false}, TCase{-1, 12, false}})
        EXPECT_EQ(Button->InCircle(c.X, c.Y), c.In) << c.X << ',' << c.Y;
}

TEST_F(ClSpeedButton, EachStateShowsItsPictureAndRim) {
    Show();
    ASSERT_EQ(Button->GetWidth(), 25);
    EXPECT_TRUE(Looks({false, clRed, Raised})) << "at rest: the normal picture, raised";

    // Flat: no rim at rest, nor under the mouse without DrawEdge; raised under the mouse with it.
    Button->SetFlat(true);
    EXPECT_TRUE(Looks({false, clRed, std::nullopt})) << "flat at rest";
    Move(12, 12);
    EXPECT_TRUE(Button->GetState().Mouse.MouseIn);
    EXPECT_TRUE(Looks({false, clLime, std::nullopt})) << "flat, mouse in";
    Button->SetDrawEdge(true);
    EXPECT_TRUE(Looks({false, clLime, Raised})) << "flat, mouse in, DrawEdge";

    // Pressed: sunk with DrawEdge, no rim without it (flat or not).
    Press(12, 12);
    EXPECT_TRUE(Button->GetState().Mouse.Pressed);
    EXPECT_TRUE(Looks({false, clBlue, Sunken})) << "pressed, DrawEdge";
    Button->SetDrawEdge(false);
    Button->SetFlat(false);
    EXPECT_TRUE(Looks({false, clBlue, std::nullopt})) << "pressed";
    Release(12, 12);
    EXPECT_EQ(Clicks, 1);

    // Opaque: the disc in the button colour under the picture.
    Button->SetColor(ButtonColor);
    Button->SetTransparent(false);
    Move(100, 100);
    EXPECT_TRUE(Looks({true, clRed, Raised})) << "opaque";

    // Disabled: the disabled picture; an empty one shows nothing but the rim.
    Button->SetEnabled(false);
    EXPECT_TRUE(Looks({true, clGray, Raised})) << "disabled";
    Button->SetDisabledImage(nullptr);
    EXPECT_EQ(Button->GetWidth(), 3) << "AutoSize follows any picture";
    Button->SetAutoSize(false);
    Button->SetBounds(20, 30, 25, 25);
    EXPECT_TRUE(Looks({true, std::nullopt, Raised})) << "disabled, no picture";
}

TEST_F(ClSpeedButton, TheTransparentColourIsLeftOutAndANewNormalPictureShowsAtOnce) {
    Show();
    // A picture whose frame is teal and whose square is black: with teal transparent, the black shows.
    TBitmap b;
    b.SetPixelFormat(pf24bit);
    b.SetSize(16, 16);
    b.GetCanvas()->GetBrush()->SetColor(clTeal);
    b.GetCanvas()->FillRect({0, 0, 16, 16});
    b.GetCanvas()->GetBrush()->SetColor(clBlack);
    b.GetCanvas()->FillRect({3, 3, 13, 13});
    Button->SetTransparentColor(clTeal);
    EXPECT_EQ(Button->GetNormalImage()->GetTransparentColor() & 0xFFFFFF, clTeal);
    Button->SetNormalImage(&b);
    EXPECT_TRUE(Looks({false, clBlack, Raised}));
    // Without AutoSize (no new size to repaint for) the new normal picture still shows.
    Button->SetTransparentColor(clBlack);
    Button->SetAutoSize(false);
    Shown();
    Button->SetNormalImage(Picture(16, clRed).get());
    EXPECT_TRUE(Looks({false, clRed, Raised}));
}

TEST_F(ClSpeedButton, APressOutsideTheCircleDoesNothing) {
    Button->SetPullDownMenu(PullDownMenu());
    Button->SetPullDownEnabled(true);
    Button->SetPullDownInterval(0);
    Show();
    const GuiTest::TPixels atRest = Shown();
    // (1, 1) lies in the square's corner, outside the circle of radius 12 round (12, 12).
    ASSERT_FALSE(Button->InCircle(1, 1));
    Press(1, 1);
    EXPECT_FALSE(Button->GetState().Mouse.Pressed);
    EXPECT_EQ(Shown(), atRest);
    Release(1, 1);
    EXPECT_EQ(Clicks, 0);
    EXPECT_EQ(PullDowns, 0);
    EXPECT_TRUE(PoppedAt.empty());

    // Pressed in the circle and released in a corner: no click either; released in the circle: one.
    Button->SetPullDownEnabled(false);
    Press(12, 12);
    EXPECT_TRUE(Button->GetState().Mouse.Pressed);
    Release(23, 23);
    EXPECT_FALSE(Button->GetState().Mouse.Pressed);
    EXPECT_EQ(Clicks, 0);
    Press(12, 12);
    Release(14, 10);
    EXPECT_EQ(Clicks, 1);
}

TEST_F(ClSpeedButton, MovingInAndOutOfTheCircleFollowsTheMouse) {
    Show();
    Move(1, 1);
    EXPECT_FALSE(Button->GetState().Mouse.MouseIn) << "the corner is outside";
    Move(12, 12);
    EXPECT_TRUE(Button->GetState().Mouse.MouseIn);
    EXPECT_FALSE(Button->GetState().Mouse.Pressed);
    Move(1, 1);
    EXPECT_FALSE(Button->GetState().Mouse.MouseIn);
    // Entering with a button held presses it; leaving lets it go.
    Press(1, 1);
    Move(12, 12, GuiTest::LeftButton);
    EXPECT_TRUE(Button->GetState().Mouse.Pressed);
    EXPECT_TRUE(Looks({false, clBlue, std::nullopt}));
    Move(1, 1, GuiTest::LeftButton);
    EXPECT_FALSE(Button->GetState().Mouse.Pressed);
    EXPECT_FALSE(Button->GetState().Mouse.MouseIn);
    Release(1, 1);
    // Leaving the form clears both.
    Move(12, 12);
    EXPECT_TRUE(Button->GetState().Mouse.MouseIn);
    Button->Perform(CM_MOUSELEAVE, 0, 0);
    EXPECT_FALSE(Button->GetState().Mouse.MouseIn);
    EXPECT_TRUE(Looks({false, clRed, Raised}));
}

TEST_F(ClSpeedButton, WithoutADelayTheMenuPopsUpOnThePress) {
    Button->SetPullDownMenu(PullDownMenu());
    Button->SetPullDownEnabled(true);
    Button->SetPullDownInterval(0);
    Show();
    Press(12, 12);
    ASSERT_EQ(PoppedAt.size(), 1u) << "popped up inside the press";
    EXPECT_EQ(PullDowns, 1);
    const TPoint below = Button->ClientToScreen({0, Button->GetHeight() + 1});
    EXPECT_EQ(PoppedAt[0].X, below.X);
    EXPECT_EQ(PoppedAt[0].Y, below.Y);
    Release(12, 12);
    EXPECT_EQ(PoppedAt.size(), 1u);
}

TEST_F(ClSpeedButton, TheMenuPopsUpAfterTheDelayAtItsAlignment) {
    TTestClock clock;
    TPopupMenu* menu = PullDownMenu();
    Button->SetPullDownMenu(menu);
    Button->SetPullDownEnabled(true);
    Button->SetPullDownInterval(500);
    Show();
    struct TCase {
        TPopupAlignment Alignment;
        int X;
    };
    for (const TCase& c : {TCase{paLeft, 0}, TCase{paRight, 25}, TCase{paCenter, 12}}) {
        PoppedAt.clear();
        menu->SetAlignment(c.Alignment);
        Press(12, 12);
        EXPECT_TRUE(Button->PullDownPending());
        clock.Advance(499);
        EXPECT_TRUE(PoppedAt.empty()) << "before the delay";
        clock.Advance(1);
        ASSERT_EQ(PoppedAt.size(), 1u) << int(c.Alignment);
        const TPoint at = Button->ClientToScreen({c.X, Button->GetHeight() + 1});
        EXPECT_EQ(PoppedAt[0].X, at.X) << int(c.Alignment);
        EXPECT_EQ(PoppedAt[0].Y, at.Y) << int(c.Alignment);
        EXPECT_FALSE(Button->PullDownPending());
        Release(12, 12);
    }
    EXPECT_EQ(PullDowns, 3);

    // Released before the delay: nothing pops up, however long the time runs on.
    PoppedAt.clear();
    Press(12, 12);
    clock.Advance(300);
    Release(12, 12);
    EXPECT_FALSE(Button->PullDownPending());
    clock.Advance(2000);
    EXPECT_TRUE(PoppedAt.empty());

    // Only the chosen mouse button starts the delay.
    Button->SetPullDownBtn(mbRight);
    Press(12, 12);
    EXPECT_FALSE(Button->PullDownPending());
    clock.Advance(1000);
    Release(12, 12);
    Press(12, 12, GuiTest::RightButton);
    clock.Advance(500);
    Release(12, 12, GuiTest::RightButton);
    EXPECT_EQ(PoppedAt.size(), 1u);
    EXPECT_EQ(PullDowns, 4);
}

TEST_F(ClSpeedButton, ThePullDownEventComesWithoutAMenuAndAMenuThatGoesSwitchesItOff) {
    Button->SetPullDownEnabled(true);
    Button->SetPullDownInterval(0);
    Show();
    Press(12, 12);
    Release(12, 12);
    EXPECT_EQ(PullDowns, 1) << "the event, without a menu";

    TPopupMenu* menu = PullDownMenu();
    Button->SetPullDownMenu(menu);
    EXPECT_TRUE(Button->GetPullDownEnabled());
    Button->SetPullDownMenu(nullptr);
    EXPECT_FALSE(Button->GetPullDownEnabled()) << "removing the menu";
    Button->SetPullDownMenu(menu);
    Button->SetPullDownEnabled(true);
    delete menu;
    EXPECT_EQ(Button->GetPullDownMenu(), nullptr) << "a destroyed menu is forgotten";
    EXPECT_FALSE(Button->GetPullDownEnabled());
    Press(12, 12);
    Release(12, 12);
    EXPECT_EQ(PullDowns, 1);
}

TEST_F(ClSpeedButton, PaintingLeavesEveryStateAsItWas) {
    TTestClock clock;
    Button->SetPullDownEnabled(true);
    Show();
    const auto snapshot = [this] { return Snapshot(Button); };
    const std::vector<std::pair<const char*, std::function<void()>>> states = {
        {"at rest", [] {}},
        {"mouse in", [this] { Move(12, 12); }},
        {"pressed, delay running", [this] { Press(12, 12); }},
        {"flat, DrawEdge, pressed",
         [this] {
             Button->SetFlat(true);
             Button->SetDrawEdge(true);
         }},
        {"opaque",
         [this] {
             Release(12, 12);
             Button->SetTransparent(false);
         }},
        {"disabled", [this] { Button->SetEnabled(false); }},
    };
    for (const auto& [name, set] : states) {
        set();
        GuiTest::PumpUntilIdle();
        EXPECT_TRUE(ControlTest::PaintIsReadOnly(Form, snapshot)) << name;
    }
}

// The disc, rim, circle and pictures are placed by one layout step: a change of size or picture marks
// it stale, and the next paint or hit test reads the new places.
TEST_F(ClSpeedButton, ASizeOrPictureChangeIsReadByTheNextPaintAndHitTest) {
    Show();
    ASSERT_EQ(Button->GetWidth(), 25);
    EXPECT_FALSE(Button->LayoutStale()) << "the paint laid the button out";
    EXPECT_EQ(Button->GetLayout().CircleRadius, 12);
    EXPECT_EQ(Button->GetLayout().Pictures[TClSpeedButtonLayout::spNormal], (TRect{4, 4, 20, 20}));

    // A new size: the paint draws the face at the new places.
    Button->SetAutoSize(false);
    Button->SetBounds(20, 30, 41, 41);
    EXPECT_TRUE(Button->LayoutStale());
    Pump();
    EXPECT_FALSE(Button->LayoutStale());
    EXPECT_TRUE(Looks({false, clRed, Raised})) << "41 x 41";
    EXPECT_EQ(Button->GetLayout().Disc, (TRect{1, 1, 39, 39}));
    EXPECT_EQ(Button->GetLayout().Rim, (TRect{0, 0, 40, 40}));
    EXPECT_EQ(Button->GetLayout().RimFrom, (TPoint{32, 8}));
    EXPECT_EQ(Button->GetLayout().RimTo, (TPoint{8, 32}));

    // Another size, read first by the hit test: centre (15, 15), radius 15.
    Button->SetBounds(20, 30, 31, 31);
    EXPECT_TRUE(Button->LayoutStale());
    EXPECT_TRUE(Button->InCircle(30, 15));
    EXPECT_FALSE(Button->LayoutStale());
    EXPECT_FALSE(Button->InCircle(31, 15));
    EXPECT_FALSE(Button->InCircle(3, 3));

    // A picture of odd size: one pixel further up and left of the centre.
    Button->SetNormalImage(Picture(15, clRed).get());
    EXPECT_TRUE(Button->LayoutStale());
    EXPECT_EQ(Button->GetLayout().Pictures[TClSpeedButtonLayout::spNormal], (TRect{7, 7, 22, 22}));
    EXPECT_EQ(Button->GetLayout().Pictures[TClSpeedButtonLayout::spPressed], (TRect{7, 7, 23, 23}));
    Button->SetNormalImage(Picture(16, clRed).get());
    Pump();
    EXPECT_TRUE(Looks({false, clRed, Raised})) << "31 x 31";
}

} // namespace clpopbtn_speed_test
