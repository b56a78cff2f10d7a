// The HSV box: a new box is black, setters clamp and never raise OnChange, presses and drags pick on the
// square and the hue bar and nothing in the gap, the square, bar and inverted grips as the colour
// scale says, boxes too small to pick in, and a paint that leaves every state part alone.
#include "imaging/views/hsvbox.h"

#include "imaging/core/pximageproc_colour.h"
#include "tests/support/controltest.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace hsvbox_test {

using ControlTest::Rgb;

namespace {

uint32_t RgbOf(const TRGB& C) {
    return uint32_t(C.r) << 16 | uint32_t(C.g) << 8 | C.b;
}

uint32_t Hsv(int H, int S, int V) {
    TRGB c;
    Pximageproc::HSV2RGB(c, H, S, V);
    return RgbOf(c);
}

// A 105 x 105 box: the square is columns 0..79, the gap 80..84, the hue bar 85..104.
class HSVBoxTest : public ControlTest::ControlOnFormTest<THSVBox> {
protected:
    HSVBoxTest() : ControlOnFormTest(Types::Bounds(10, 10, 105, 105), Types::Bounds(40, 40, 400, 400)) {}
    void SetUp() override {
        ControlOnFormTest::SetUp();
        Control->SetOnChange([this](TObject* Sender) {
            EXPECT_EQ(Sender, Control);
            ++Changes;
        });
        Show();
    }
    void Press(int X, int Y) {
        const TPoint p = At(Control, X, Y);
        GuiTest::QtMousePress(Top(), p.X, p.Y, GuiTest::LeftButton, 0, NextTime());
        Pump();
    }
    void MoveHeld(int X, int Y) {
        const TPoint p = At(Control, X, Y);
        GuiTest::QtMouseMove(Top(), p.X, p.Y, GuiTest::LeftButton);
        Pump();
    }
    void Release(int X, int Y) {
        const TPoint p = At(Control, X, Y);
        GuiTest::QtMouseRelease(Top(), p.X, p.Y, GuiTest::LeftButton, 0, NextTime());
        Pump();
    }
    void Pick(int X, int Y) {
        Press(X, Y);
        Release(X, Y);
    }
    int Changes = 0;
};

TEST_F(HSVBoxTest, ANewBoxIsBlack) {
    const THSVBoxColour& c = Control->GetColour();
    EXPECT_EQ(c, THSVBoxColour{});
    EXPECT_EQ(Control->GetColor(), TColor(0));
    EXPECT_EQ(Control->GetWidth(), 105);
    EXPECT_EQ(Control->GetHeight(), 105);
}

TEST_F(HSVBoxTest, SettersClampAndNeverRaiseOnChange) {
    Control->SetHue(400);
    Control->SetSat(-5);
    Control->SetVal(150);
    EXPECT_EQ(Control->GetHue(), 359);
    EXPECT_EQ(Control->GetSat(), 0);
    EXPECT_EQ(Control->GetVal(), 99);
    Control->SetHue(-1);
    EXPECT_EQ(Control->GetHue(), 0);

    Control->SetRGB(10, 200, 30);
    EXPECT_EQ(Control->GetRed(), 10);
    EXPECT_EQ(Control->GetGreen(), 200);
    EXPECT_EQ(Control->GetBlue(), 30);
    EXPECT_EQ(Control->GetColor(), TColor(10 | 200 << 8 | 30 << 16));
    // A saturation change recomputes the bytes from the coarse scale.
    const int h = Control->GetHue(), v = Control->GetVal();
    Control->SetSat(50);
    EXPECT_EQ(RgbOf(TRGB{Control->GetBlue(), Control->GetGreen(), Control->GetRed()}), Hsv(h, 50, v));

    // A system colour stays in Color; the bytes are the resolved ones.
    Control->SetColor(clBtnFace);
    EXPECT_EQ(Control->GetColor(), clBtnFace);
    EXPECT_EQ(RgbOf(TRGB{Control->GetBlue(), Control->GetGreen(), Control->GetRed()}), Rgb(clBtnFace));

    Control->SetHueBarWidth(-1);
    Control->SetBarsDistance(-3);
    EXPECT_EQ(Control->GetHueBarWidth(), 20);
    EXPECT_EQ(Control->GetBarsDistance(), 5);
    Pump();
    EXPECT_EQ(Changes, 0);
}

TEST_F(HSVBoxTest, PressesPickOnTheHueBarAndTheSquare) {
    struct TCase {
        int X, Y;
        int Hue, Sat, Val;
    } cases[] = {
        {95, 0, 359, 0, 0},    // top of the hue bar
        {95, 104, 0, 0, 0},    // its bottom
        {104, 52, 179, 0, 0},  // half way: 359 - Round(179.5), halves to even
        {0, 104, 179, 0, 0},   // bottom-left of the square
        {79, 0, 179, 99, 99},  // top-right
        {40, 52, 179, 50, 49}, // Round(40 / 79 * 99), 99 - Round(49.5)
    };
    int n = 0;
    for (const TCase& c : cases) {
        Pick(c.X, c.Y);
        EXPECT_EQ(Control->GetHue(), c.Hue) << c.X << ',' << c.Y;
        EXPECT_EQ(Control->GetSat(), c.Sat) << c.X << ',' << c.Y;
        EXPECT_EQ(Control->GetVal(), c.Val) << c.X << ',' << c.Y;
        EXPECT_EQ(Control->GetColor(), ControlTest::ColorOf(Hsv(c.Hue, c.Sat, c.Val)));
        EXPECT_EQ(Changes, ++n);
    }
}

TEST_F(HSVBoxTest, APressInTheGapChangesNothing) {
    Control->SetHue(100);
    Control->SetSat(20);
    Control->SetVal(30);
    const THSVBoxColour before = Control->GetColour();
    Press(82, 50);
    MoveHeld(40, 10);
    MoveHeld(95, 90);
    Release(95, 90);
    EXPECT_EQ(Control->GetColour(), before);
    EXPECT_EQ(Changes, 0);
}

TEST_F(HSVBoxTest, DragsStayInTheAreaTheyStartedIn) {
    // From the square past its right edge: the last column, saturation 99.
    Press(10, 50);
    MoveHeld(200, 50);
    EXPECT_EQ(Control->GetSat(), 99);
    EXPECT_EQ(Control->GetHue(), 0);
    Release(200, 50);
    // From the hue bar into the square: only the hue follows the pointer's height.
    const int sat = Control->GetSat(), val = Control->GetVal();
    Press(95, 104);
    MoveHeld(10, 0);
    EXPECT_EQ(Control->GetHue(), 359);
    MoveHeld(10, -40);
    EXPECT_EQ(Control->GetHue(), 359);
    MoveHeld(10, 300);
    EXPECT_EQ(Control->GetHue(), 0);
    EXPECT_EQ(Control->GetSat(), sat);
    EXPECT_EQ(Control->GetVal(), val);
    Release(10, 300);
    // No drag after the release.
    const int changes = Changes;
    const TPoint free = At(Control, 50, 50);
    GuiTest::QtMouseMove(Top(), free.X, free.Y);
    Pump();
    EXPECT_EQ(Changes, changes);
}

TEST_F(HSVBoxTest, SquareBarAndGripsShowTheScale) {
    Control->SetHue(120);
    Control->SetSat(50);
    Control->SetVal(25);
    Control->SetBackground(clYellow);
    Pump();
    const GuiTest::TPixels p = ControlTest::Client(Control);
    const float fv = 100.0f / 105, fs = 100.0f / 80, fh = 360.0f / 105;
    // The grips: the hue grip's rectangle across the bar at row Round(104 * (359 - 120) / 360), the
    // square's 7 x 7 rectangle around (Round(50 / 99 * 79), 104 - Round(104 * 25 / 99)).
    const int hy = int(System::Round(104 * ((359 - 120) / 360.0)));
    const int gx = int(System::Round(50 / 99.0 * 79)), gy = 104 - int(System::Round(104 * 25 / 99.0));
    auto onRect = [](int X, int Y, int L, int T, int R, int B) {
        return X >= L && X < R && Y >= T && Y < B && (X == L || X == R - 1 || Y == T || Y == B - 1);
    };
    EXPECT_TRUE(ControlTest::PixelsAre(p, [&](int X, int Y) -> uint32_t {
        uint32_t c;
        if (X < 80)
            c = Hsv(120, int(System::Trunc(double(X) * double(fs))),
                    int(System::Trunc(double(104 - Y) * double(fv))));
        else if (X < 85)
            c = Rgb(clYellow);
        else
            c = Hsv(int(System::Trunc(double(104 - Y) * double(fh))), 99, 99);
        const bool grip =
            onRect(X, Y, 85, hy - 2, 105, hy + 2) || onRect(X, Y, gx - 3, gy - 3, gx + 3, gy + 3);
        return grip ? ~c & 0xFFFFFF : c;
    }));
}

TEST_F(HSVBoxTest, MovingTheGripsRestoresThePixelsUnderThem) {
    Pump();
    const GuiTest::TPixels before = ControlTest::Client(Control);
    Control->SetSat(70);
    Control->SetVal(70);
    Pump();
    Control->SetSat(0);
    Control->SetVal(0);
    Pump();
    EXPECT_EQ(ControlTest::Client(Control), before);
}

// A square under two pixels wide or a box under two pixels high has no scale to pick on (picking
// divides by the square's width and the box's height less one): it shows its background, and presses
// change nothing and raise nothing.
TEST_F(HSVBoxTest, DegenerateSizesDrawAndPickNothing) {
    Control->SetHue(30);
    Control->SetSat(40);
    Control->SetVal(50);
    const THSVBoxColour before = Control->GetColour();
    struct TCase {
        int Width, Height;
        int X, Y;
    } cases[] = {
        {26, 105, 0, 50},  // a one-pixel square
        {26, 105, 20, 50}, // its bar
        {25, 105, 22, 50}, // no square
        {105, 1, 10, 0},   // one row
        {105, 1, 95, 0},
    };
    for (const TCase& c : cases) {
        Control->SetBounds(10, 10, c.Width, c.Height);
        Pump();
        EXPECT_TRUE(Control->GetLayout().Degenerate);
        EXPECT_TRUE(ControlTest::Filled(ControlTest::Client(Control), TRect{0, 0, c.Width, c.Height},
                                        Rgb(clBtnFace)));
        Press(c.X, c.Y);
        MoveHeld(c.X + 1, c.Y);
        Release(c.X + 1, c.Y);
        EXPECT_EQ(Control->GetColour(), before) << c.Width << 'x' << c.Height;
    }
    EXPECT_EQ(Changes, 0);
    // Back to a usable size, the box picks again.
    Control->SetBounds(10, 10, 105, 105);
    Pump();
    Pick(95, 0);
    EXPECT_EQ(Control->GetHue(), 359);
    EXPECT_EQ(Changes, 1);
}

// The off-screen picture the paint copies (every part is compared by PaintKeepsParts).
std::string Snapshot(THSVBox* B) {
    std::ostringstream s;
    TBitmap* p = B->GetPicture();
    uint64_t h = 1469598103934665603ull;
    for (int y = 0; y < p->GetHeight(); ++y) {
        const auto* row = static_cast<const uint8_t*>(p->ScanLine(y));
        for (int x = 0; x < 3 * p->GetWidth(); ++x)
            h = (h ^ row[x]) * 1099511628211ull;
    }
    s << " picture " << p->GetWidth() << 'x' << p->GetHeight() << " #" << h;
    return s.str();
}

// A setter only schedules: it draws nothing inside its call, and the loop's next paint shows it.
TEST_F(HSVBoxTest, SettersDrawNothingInsideTheCall) {
    struct TCase {
        const char* Name;
        std::function<void()> Set;
    };
    const TCase cases[] = {
        {"SetHue", [this] { Control->SetHue(120); }},
        {"SetSat", [this] { Control->SetSat(50); }},
        {"SetVal", [this] { Control->SetVal(70); }},
        {"SetRGB", [this] { Control->SetRGB(10, 200, 30); }},
        {"SetColor", [this] { Control->SetColor(clNavy); }},
        {"SetHueBarWidth", [this] { Control->SetHueBarWidth(25); }},
        {"SetBackground", [this] { Control->SetBackground(clRed); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_TRUE(ControlTest::DrawnByTheLoopOnly(Control, c.Set));
    }
}

TEST_F(HSVBoxTest, PaintLeavesEveryStatePartAlone) {
    auto snapshot = [this] { return Snapshot(Control); };
    const std::function<void()> states[] = {
        [] {},
        [this] { Control->SetHue(200); },
        [this] { Control->SetSat(60), Control->SetVal(10); },
        [this] { Control->SetHueBarWidth(30); },
        [this] { Control->SetBackground(clRed); },
        [this] { Control->SetWidth(20); },
    };
    for (const auto& state : states) {
        state();
        Pump();
        EXPECT_TRUE(ControlTest::PaintKeepsParts(Control, Control->GetParts()));
        EXPECT_TRUE(ControlTest::PaintIsReadOnly(Control, snapshot));
    }
}

} // namespace

} // namespace hsvbox_test
