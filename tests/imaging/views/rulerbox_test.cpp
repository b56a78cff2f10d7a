// The ruler box: defaults and ruler height, ticks from the view position, hexadecimal labels, grip
// limits and their announcements, the grip count, FitInView, clicks, drags and the auto-scroll on the
// test clock, degenerate scales and steps, and a paint that leaves every state part alone.
#include "imaging/views/rulerbox.h"

#include "platform/gui/winuser.h"
#include "tests/support/controltest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace rulerbox_test {

using ControlTest::Rgb;

namespace {

constexpr uint32_t Black = 0x000000;

// A text as a font draws it on a band's colour: its pixels from the top left, and its cell.
struct TDrawnText {
    GuiTest::TPixels Pixels;
    TSize Cell;
};
TDrawnText DrawnText(TFont* Font, const AnsiString& Text, TColor Band) {
    TBitmap level;
    level.SetPixelFormat(pf24bit);
    level.SetSize(80, 30);
    TCanvas* c = level.GetCanvas();
    c->GetBrush()->SetColor(Band);
    c->FillRect(TRect{0, 0, 80, 30});
    c->SetFont(Font);
    c->TextOut(0, 0, Text);
    return {ControlTest::PixelsOf(Goldenimage::FromBitmap(&level)), c->TextExtent(Text)};
}

class RulerBoxTest : public ControlTest::ControlOnFormTest<TRulerBox> {
protected:
    RulerBoxTest() : ControlOnFormTest(Types::Bounds(10, 10, 300, 40), Types::Bounds(40, 40, 400, 400)) {}
    void SetUp() override {
        ControlOnFormTest::SetUp();
        Control->SetOnRulerPosChange([this](TObject*, int32_t Grip) { PosChanges.push_back(Grip); });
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
    // The short and the label ticks of the layout, as values.
    std::vector<double> TickValues(bool Labels) {
        Control->EnsureLayout();
        std::vector<double> v;
        for (const TRulerTick& t : Control->GetLayout().Ticks)
            if (t.Label == Labels) v.push_back(t.Value);
        return v;
    }
    std::vector<int32_t> PosChanges;
};

TEST_F(RulerBoxTest, DefaultsAndRulerHeight) {
    TRulerBox fresh(nullptr);
    EXPECT_EQ(fresh.GetWidth(), 300);
    EXPECT_EQ(fresh.GetHeight(), 40);
    ASSERT_EQ(fresh.GetGripsCount(), 1);
    EXPECT_EQ(fresh.GetGrips()[0], TRulerGrip{});
    EXPECT_EQ(fresh.GetGripsKind(0), gkTriangle);
    EXPECT_EQ(fresh.GetFont()->GetHeight(), -11);
    EXPECT_EQ(fresh.GetRulerHeight(), 21);
    EXPECT_EQ(fresh.GetViewState(), TRulerBoxView{});
    EXPECT_EQ(fresh.GetOptions(), TRulerBoxOptions{});
    fresh.SetRuler(false);
    EXPECT_EQ(fresh.GetRulerHeight(), 0);
    // Indexes past the count are ignored; negative ones are list errors.
    EXPECT_EQ(fresh.GetGripsPos(5), 0);
    fresh.SetGripsPos(5, 3);
    EXPECT_THROW(fresh.GetGripsPos(-1), EListError);
}

TEST_F(RulerBoxTest, TicksStartAtTheMultipleOfTheStepBeforeTheViewPosition) {
    Control->SetViewPos(5);
    const std::vector<double> ticks = TickValues(false);
    ASSERT_GE(ticks.size(), 2u);
    EXPECT_EQ(ticks[0], 0);
    EXPECT_EQ(ticks[1], 10);
    // Trunc(300 / 1 / 10) + 1 = 31, so 32 short ticks from value 0 to 310.
    EXPECT_EQ(ticks.size(), 32u);
    EXPECT_EQ(Control->GetLayout().Ticks[0].Pixel, -5);
    const std::vector<double> labels = TickValues(true);
    ASSERT_GE(labels.size(), 2u);
    EXPECT_EQ(labels[0], 0);
    EXPECT_EQ(labels[1], 40);

    // On the screen: short ticks of rh div 4 = 5 pixels up from row rh = 21 at pixel (v - 5), in the font
    // colour, on the ruler band's colour.
    Pump();
    const GuiTest::TPixels p = ControlTest::Client(Control);
    const uint32_t band = Rgb(clBtnFace);
    for (int a : {5, 15, 25, 55}) {
        for (int y = 17; y <= 21; ++y)
            EXPECT_EQ(p.At(a, y), Black) << a << ',' << y;
        EXPECT_EQ(p.At(a, 16), band) << a;
        EXPECT_EQ(p.At(a + 1, 21), band) << a;
    }
    // A label tick is rh div 2 = 10 pixels long; its label, drawn after it on the band's colour, covers
    // its upper part.
    TBitmap measure;
    measure.GetCanvas()->SetFont(Control->GetFont());
    const int textBottom = measure.GetCanvas()->TextExtent("40").cy;
    ASSERT_LT(textBottom, 21);
    for (int y = std::max(12, textBottom); y <= 21; ++y)
        EXPECT_EQ(p.At(35, y), Black) << y;
    EXPECT_EQ(p.At(35, 11), band);
}

TEST_F(RulerBoxTest, HexLabels) {
    Control->SetHexLabels(true);
    Control->SetLabelFreq(255);
    Control->SetViewPos(-300);
    Control->EnsureLayout();
    std::vector<std::string> texts;
    for (const TRulerTick& t : Control->GetLayout().Ticks)
        if (t.Label) texts.push_back(t.Text);
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts[0], "-FF");
    EXPECT_EQ(texts[1], "0");
    EXPECT_EQ(texts[2], "FF");
    Control->SetLabelFreq(16);
    Control->SetViewPos(-20);
    Control->EnsureLayout();
    std::string first;
    for (const TRulerTick& t : Control->GetLayout().Ticks)
        if (t.Label) {
            first = t.Text;
            break;
        }
    EXPECT_EQ(first, "-10");

    // The label "FF" stands centred on its tick at the top of the band, as the platform draws it.
    Control->SetLabelFreq(255);
    Control->SetViewPos(-20);
    Pump();
    TBitmap expected;
    expected.SetPixelFormat(pf24bit);
    expected.SetSize(300, 40);
    TCanvas* c = expected.GetCanvas();
    c->GetBrush()->SetColor(clBtnFace);
    c->FillRect(TRect{0, 0, 300, 40});
    c->SetFont(Control->GetFont());
    const int a = 255 + 20, tw = c->TextWidth("FF");
    c->TextOut(a - tw / 2, 0, "FF");
    const GuiTest::TPixels shown = ControlTest::Client(Control);
    const Goldenimage::TImageData want = Goldenimage::FromBitmap(&expected);
    const GuiTest::TPixels wantPixels = ControlTest::PixelsOf(want);
    // The text's left half, above the long tick.
    for (int y = 0; y < 11; ++y)
        for (int x = a - tw / 2; x < a; ++x)
            EXPECT_EQ(shown.At(x, y), wantPixels.At(x, y)) << x << ',' << y;
}

// Labels along a vertical ruler are the level text turned: reading upward beside a band on the left,
// downward beside a band on the right, centred on their ticks.
TEST_F(RulerBoxTest, VerticalLabelsAreTurnedText) {
    Control->SetRulerDir(rdVertical);
    Control->SetBounds(10, 10, 40, 300);
    Control->SetRulerColor(clAqua);
    const auto [text, cell] = DrawnText(Control->GetFont(), "40", clAqua);
    const int a = 40, half = cell.cx / 2;
    for (const TGripsDir dir : {gdUp, gdDown}) {
        Control->SetGripsDir(dir);
        Pump();
        const GuiTest::TPixels p = ControlTest::Client(Control);
        for (int dy = 0; dy < cell.cy; ++dy)
            for (int dx = 0; dx < cell.cx; ++dx) {
                // Up: from (0, a + half) toward the top; down: from (40, a - half) toward the bottom.
                const int x = dir == gdUp ? dy : 40 - dy, y = dir == gdUp ? a + half - dx : a - half + dx;
                if (x < 0 || x >= 40) continue;
                ASSERT_EQ(p.At(x, y), text.At(dx, dy)) << int(dir) << ": " << dx << ',' << dy;
            }
    }
}

// Every label whose tick lies on the ruler shows whole: centred on its tick, or, where that would cut
// it at either end, moved inside until it ends there, as rulers on the desktop place their end labels.
// The label of a tick beyond either end is not shown at all.
TEST_F(RulerBoxTest, EveryLabelOnTheRulerShowsWhole) {
    struct TLabelAt {
        double Value;
        const char* Text;
    };
    struct TCase {
        const char* Name;
        TRulerDir Dir;
        TGripsDir Grips;
        int Width, Height;
        double ViewPos, DotPerUnit, LabelFreq;
        bool Hex;
        std::vector<TLabelAt> Shown;
    };
    const TCase cases[] = {
        // The levels 0 .. 255 over 289 pixels: 0 at the start, 255 at the very end.
        {"levels",
         rdHorizontal,
         gdUp,
         289,
         40,
         0,
         289.0 / 255,
         85,
         false,
         {{0, "0"}, {85, "85"}, {170, "170"}, {255, "255"}}},
        // Hexadecimal, band at the bottom: 100 (256) four pixels before the end; 140 (320) is beyond it.
        {"hex",
         rdHorizontal,
         gdDown,
         300,
         40,
         -40,
         1,
         64,
         true,
         {{0, "0"}, {64, "40"}, {128, "80"}, {192, "C0"}, {256, "100"}}},
        // Scrolled: the tick of 100 lies one pixel before the start, so its label is not shown; 400 on
        // the last pixel is.
        {"scrolled",
         rdHorizontal,
         gdUp,
         300,
         40,
         101,
         1,
         100,
         false,
         {{200, "200"}, {300, "300"}, {400, "400"}}},
        {"vertical up",
         rdVertical,
         gdUp,
         44,
         200,
         0,
         1,
         40,
         false,
         {{0, "0"}, {40, "40"}, {80, "80"}, {120, "120"}, {160, "160"}, {200, "200"}}},
        {"vertical down", rdVertical, gdDown, 44, 200, 0, 2.5, 40, false, {{0, "0"}, {40, "40"}, {80, "80"}}},
    };
    Control->SetGripsCount(0);
    Control->SetRulerColor(clAqua);
    for (const TCase& k : cases) {
        SCOPED_TRACE(k.Name);
        Control->SetRulerDir(k.Dir);
        Control->SetGripsDir(k.Grips);
        Control->SetBounds(10, 10, k.Width, k.Height);
        Control->SetHexLabels(k.Hex);
        Control->SetDotPerUnit(k.DotPerUnit);
        Control->SetViewPos(k.ViewPos);
        Control->SetLabelFreq(k.LabelFreq);
        Control->SetFrequency(k.LabelFreq);
        Pump();
        const bool horizontal = k.Dir == rdHorizontal, up = k.Grips == gdUp;
        const int extent = horizontal ? k.Width : k.Height;

        // The layout shows exactly these labels.
        std::vector<std::string> shownTexts, wanted;
        for (const TRulerTick& t : Control->GetLayout().Ticks)
            if (t.Label && t.TextShown) shownTexts.push_back(t.Text);
        for (const TLabelAt& l : k.Shown)
            wanted.push_back(l.Text);
        EXPECT_EQ(shownTexts, wanted);

        const GuiTest::TPixels p = ControlTest::Client(Control);
        const int fh = std::abs(Control->GetFont()->GetHeight());
        std::vector<bool> covered(size_t(extent), false);
        for (const TLabelAt& l : k.Shown) {
            SCOPED_TRACE(l.Text);
            // The text as the level font draws it, on the band's colour.
            const auto [text, cell] = DrawnText(Control->GetFont(), l.Text, clAqua);
            // Centred on the tick (text turned upward is drawn from its far end), then inside the ruler.
            const int a = int(System::Round((l.Value - k.ViewPos) * k.DotPerUnit)), tw = cell.cx;
            int first = !horizontal && up ? a + tw / 2 - tw + 1 : a - tw / 2;
            if (first < 0) first = 0;
            if (first + tw > extent) first = extent - tw;
            ASSERT_GE(first, 0);
            for (int i = first; i < first + tw; ++i)
                covered[size_t(i)] = true;
            for (int dy = 0; dy < cell.cy; ++dy)
                for (int dx = 0; dx < tw; ++dx) {
                    int x, y;
                    if (horizontal)
                        x = first + dx, y = up ? dy : k.Height - fh + dy;
                    else if (up)
                        x = dy, y = first + tw - 1 - dx;
                    else
                        x = k.Width - dy, y = first + dx;
                    if (x < 0 || x >= k.Width || y < 0 || y >= k.Height) continue;
                    ASSERT_EQ(p.At(x, y), text.At(dx, dy)) << dx << ',' << dy << " at " << x << ',' << y;
                }
        }
        // Above the long ticks of a top band there is nothing but the labels shown.
        if (horizontal && up) {
            const int rh = Control->GetRulerHeight();
            for (int y = 0; y < rh - rh / 2; ++y)
                for (int x = 0; x < extent; ++x)
                    if (!covered[size_t(x)]) {
                        ASSERT_EQ(p.At(x, y), Rgb(clAqua)) << x << ',' << y;
                    }
        }
    }
}

TEST_F(RulerBoxTest, AGripSetPastItsMaximumStoresItAndAnnouncesTwice) {
    Control->SetViewMax(100);
    EXPECT_EQ(Control->GetGripsMax(0), 100);
    PosChanges.clear();
    Control->SetGripsPos(0, 150);
    EXPECT_EQ(Control->GetGripsPos(0), 100);
    EXPECT_EQ(PosChanges, (std::vector<int32_t>{0, 0}));
    PosChanges.clear();
    Control->SetGripsPos(0, 50);
    EXPECT_EQ(PosChanges, (std::vector<int32_t>{0}));
    // A minimum above the position pulls it up.
    Control->SetGripsMin(0, 60);
    EXPECT_EQ(Control->GetGripsPos(0), 60);
}

TEST_F(RulerBoxTest, GripsCountKeepsTheFirstAndAddsFreshGrips) {
    Control->SetGripsCount(3);
    Control->SetGripsPos(0, 42);
    Control->SetGripsCol(0, clRed);
    Control->SetGripsKind(0, gkArrow);
    Control->SetGripsPos(2, 7);
    const TRulerGrip first = Control->GetGrips()[0];
    Control->SetGripsCount(1);
    ASSERT_EQ(Control->GetGripsCount(), 1);
    EXPECT_EQ(Control->GetGrips()[0], first);
    Control->SetBackground(clYellow);
    Control->SetGripsCount(3);
    ASSERT_EQ(Control->GetGripsCount(), 3);
    EXPECT_EQ(Control->GetGrips()[0], first);
    for (int i : {1, 2}) {
        EXPECT_EQ(Control->GetGripsPos(i), 0);
        EXPECT_EQ(Control->GetGripsCol(i), clYellow);
        EXPECT_EQ(Control->GetGripsKind(i), gkTriangle);
    }
}

TEST_F(RulerBoxTest, FitInViewSpreadsTheRangeOverTheWidth) {
    Control->SetWidth(289);
    Control->SetViewMax(255);
    Control->SetFitInView(true);
    EXPECT_DOUBLE_EQ(Control->GetDotPerUnit(), 289.0 / 255.0);
    Control->SetWidth(510);
    Pump();
    EXPECT_DOUBLE_EQ(Control->GetDotPerUnit(), 2.0);
}

TEST_F(RulerBoxTest, GripClicksAndRulerClicks) {
    int clicked = -1;
    std::vector<double> values;
    Control->SetOnRulerGripClick([&](TObject*, int32_t Grip) { clicked = Grip; });
    Control->SetOnRulerClick([&](TObject*, double V) { values.push_back(V); });
    Control->SetGripsPos(0, 100);
    Pump();
    // The grip's triangle points up from the bottom row at pixel 100.
    const TRect r = Control->GetGripRect(0);
    EXPECT_EQ(r, (TRect{94, 21, 107, 40}));
    Press(100, 35);
    Release(100, 35);
    EXPECT_EQ(clicked, 0);
    EXPECT_TRUE(values.empty());
    Press(200, 35);
    Release(200, 35);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0], 200);

    // A vertical ruler reports the value at the pressed row.
    Control->SetRulerDir(rdVertical);
    Control->SetBounds(10, 10, 40, 300);
    Control->SetDotPerUnit(2);
    Control->SetViewPos(10);
    Pump();
    values.clear();
    Press(20, 250);
    Release(20, 250);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0], 250 / 2.0 + 10);
}

TEST_F(RulerBoxTest, DraggingAGripMovesItByThePointer) {
    Control->SetGripsPos(0, 100);
    Control->SetDotPerUnit(2);
    Control->SetViewPos(0);
    Pump();
    ASSERT_EQ(Control->GetXGripPos(0), 200);
    PosChanges.clear();
    Press(201, 35);
    MoveHeld(231, 30);
    EXPECT_EQ(Control->GetGripsPos(0), (231 + 200 - 201) / 2.0);
    EXPECT_FALSE(PosChanges.empty());
    Release(231, 30);
    // The grip shows at its new pixel 200 + (231 - 201): its base's outline on the bottom row.
    const GuiTest::TPixels p = ControlTest::Client(Control);
    EXPECT_EQ(Control->GetXGripPos(0), 230);
    EXPECT_EQ(p.At(230 - 6, 39), Black);
    EXPECT_EQ(p.At(230 + 6, 39), Black);
    EXPECT_EQ(p.At(230 - 8, 39), Rgb(clBtnFace));
    EXPECT_EQ(p.At(200 - 6, 39), Rgb(clBtnFace));
}

// Held beyond the end, the grip scrolls the ruler one pixel a tick of the auto-scroll timer on the test
// clock, and the release stops it.
TEST_F(RulerBoxTest, AutoScrollRunsOnTheTestClockAndStopsAtRelease) {
    TTestClock clock;
    Control->SetViewMax(1000);
    Control->SetGripsPos(0, 100);
    Pump();
    Press(100, 35);
    MoveHeld(320, 35);
    // One step at once: the ruler moved by a pixel, the grip stands at the end.
    EXPECT_EQ(Control->GetViewPos(), 1);
    EXPECT_EQ(Control->GetMouseState().ScrollDir, 1);
    EXPECT_EQ(Control->GetGripsPos(0), (300 + 100 - 100 - 1) + 1.0);
    clock.Advance(5 * TRulerBox::AutoScrollInterval);
    EXPECT_EQ(Control->GetViewPos(), 6);
    EXPECT_EQ(Control->GetGripsPos(0), 299 + 6.0);
    // Back inside: the scrolling stops and the grip follows the pointer.
    MoveHeld(250, 35);
    EXPECT_EQ(Control->GetMouseState().ScrollDir, 0);
    clock.Advance(10 * TRulerBox::AutoScrollInterval);
    EXPECT_EQ(Control->GetViewPos(), 6);
    // Before the start, then released: the ruler moves back and stops at the release.
    MoveHeld(-30, 35);
    EXPECT_EQ(Control->GetViewPos(), 5);
    clock.Advance(3 * TRulerBox::AutoScrollInterval);
    EXPECT_EQ(Control->GetViewPos(), 2);
    Release(-30, 35);
    EXPECT_EQ(Control->GetMouseState().ScrollDir, 0);
    clock.Advance(10 * TRulerBox::AutoScrollInterval);
    EXPECT_EQ(Control->GetViewPos(), 2);
    // The view never leaves ViewMin.
    Press(Control->GetXGripPos(0), 35);
    MoveHeld(-30, 35);
    clock.Advance(10 * TRulerBox::AutoScrollInterval);
    EXPECT_EQ(Control->GetViewPos(), 0);
    Release(-30, 35);
}

// Degenerate scales and steps: the tick count is computed before any loop runs, and is 0 where the loop
// from 0 to Trunc(E / DotPerUnit / Step) + 1 would not end (a step or scale of 0, a negative, a NaN or a
// step far below a pixel) - so these checks end even where a guard were missing.
TEST_F(RulerBoxTest, DegenerateStepsAndScalesCountNoTicks) {
    EXPECT_EQ(Rulerbox::TickCount(300, 1, 10), 32);
    EXPECT_EQ(Rulerbox::TickCount(300, 2, 40), 5);
    struct TCase {
        double DotPerUnit, Step;
    } cases[] = {{1, 0},      {0, 10},     {1, -10},          {-1, 10},
                 {1, 1e-300}, {1e-300, 1}, {1, std::nan("")}, {1, 1.0 / 0.0}};
    for (const TCase& c : cases)
        EXPECT_EQ(Rulerbox::TickCount(300, c.DotPerUnit, c.Step), 0) << c.DotPerUnit << ' ' << c.Step;
    EXPECT_EQ(Rulerbox::TickCount(0, 1, 10), 1 + 1);
}

TEST_F(RulerBoxTest, DegenerateSizesDrawAndChangeNothing) {
    // FitInView over an empty range keeps the scale.
    Control->SetViewMin(50);
    Control->SetViewMax(50);
    Control->SetFitInView(true);
    EXPECT_EQ(Control->GetDotPerUnit(), 1);
    Control->SetFitInView(false);
    Control->SetViewMin(0);
    Control->SetViewMax(0);
    const std::function<void()> settings[] = {
        [this] { Control->SetDotPerUnit(0); }, [this] { Control->SetDotPerUnit(-2); },
        [this] { Control->SetFrequency(0); },  [this] { Control->SetLabelFreq(0); },
        [this] { Control->SetFrequency(-1); }, [this] { Control->SetLabelFreq(1e-300); },
    };
    Control->SetGripsPos(0, 100);
    for (const auto& set : settings) {
        Control->SetDotPerUnit(1);
        Control->SetFrequency(10);
        Control->SetLabelFreq(40);
        set();
        Pump();
        const std::vector<TRulerTick>& ticks = Control->GetLayout().Ticks;
        EXPECT_LE(ticks.size(), 32u + 9u);
        // The bands are drawn: the grip band's colour at the bottom-left corner.
        EXPECT_EQ(ControlTest::Client(Control).At(299, 39), Rgb(clBtnFace));
    }
    // A ruler without a usable scale neither drags nor reports a value.
    Control->SetDotPerUnit(0);
    Pump();
    bool clicked = false;
    Control->SetOnRulerClick([&](TObject*, double) { clicked = true; });
    const double before = Control->GetGripsPos(0), viewBefore = Control->GetViewPos();
    // Every value stands at pixel 0 on a scale of 0: the grip is there.
    ASSERT_EQ(Control->GetClickedGrip(0, 35), 0);
    Press(0, 35);
    MoveHeld(40, 35);
    MoveHeld(400, 35);
    Release(400, 35);
    EXPECT_EQ(Control->GetGripsPos(0), before);
    EXPECT_EQ(Control->GetViewPos(), viewBefore);
    Press(250, 35);
    Release(250, 35);
    EXPECT_FALSE(clicked);
}

// The off-screen picture the paint copies (every part is compared by PaintKeepsParts).
std::string Snapshot(TRulerBox* B) {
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
TEST_F(RulerBoxTest, SettersDrawNothingInsideTheCall) {
    struct TCase {
        const char* Name;
        std::function<void()> Set;
    };
    const TCase cases[] = {
        {"SetViewPos", [this] { Control->SetViewPos(12.5); }},
        {"SetDotPerUnit", [this] { Control->SetDotPerUnit(2); }},
        {"SetFrequency", [this] { Control->SetFrequency(5); }},
        {"SetLabelFreq", [this] { Control->SetLabelFreq(20); }},
        {"SetGripsPos", [this] { Control->SetGripsPos(0, 30); }},
        {"SetBackground", [this] { Control->SetBackground(clYellow); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_TRUE(ControlTest::DrawnByTheLoopOnly(Control, c.Set));
    }
}

TEST_F(RulerBoxTest, PaintLeavesEveryStatePartAlone) {
    auto snapshot = [this] { return Snapshot(Control); };
    const std::function<void()> states[] = {
        [] {},
        [this] {
            Control->SetGripsCount(3), Control->SetGripsPos(1, 50), Control->SetGripsKind(2, gkArrow2);
        },
        [this] { Control->SetGripsDir(gdDown); },
        [this] { Control->SetHexLabels(true), Control->SetViewPos(-37.5); },
        [this] { Control->SetRulerDir(rdVertical), Control->SetBounds(10, 10, 40, 200); },
        [this] { Control->SetRuler(false); },
        [this] { Control->SetFrequency(0); },
    };
    for (const auto& state : states) {
        state();
        Pump();
        EXPECT_TRUE(ControlTest::PaintKeepsParts(Control, Control->GetParts()));
        EXPECT_TRUE(ControlTest::PaintIsReadOnly(Control, snapshot));
    }
}

} // namespace

} // namespace rulerbox_test
