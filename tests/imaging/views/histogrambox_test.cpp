// The histogram box: columns mapped to levels and bars as high as the counts say, the value labels'
// room, the colour bar per channel set, the background alone without a picture, boxes too small for a
// graph or a bar, setters that only invalidate, and a paint that leaves every state part alone.
#include "imaging/views/histogrambox.h"

#include "imaging/core/pximageproc.h"
#include "platform/rtl/sysutils.h"
#include "tests/support/controltest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>

namespace histogrambox_test {

using ControlTest::Rgb;

namespace {

constexpr uint32_t White = 0xFFFFFF, Black = 0x000000;

// A grey picture whose level l has l + 1 pixels (128 x 257 = 1 + 2 + ... + 256 pixels), so every level
// has its own count and the largest, 256, is level 255's.
void FillRamp(TPxBitmap& B) {
    B.Allocate(128, 257, px24RGB);
    int level = 0, left = 1;
    for (int y = 0; y < 257; ++y)
        for (int x = 0; x < 128; ++x) {
            const auto v = uint8_t(level);
            B.SetPixels_ie24RGB(x, y, TRGB{v, v, v});
            if (--left == 0) left = ++level + 1;
        }
}

uint32_t RampCount(int Level) {
    return uint32_t(Level + 1);
}

class HistogramBoxTest : public ControlTest::ControlOnFormTest<THistogramBox> {
protected:
    HistogramBoxTest()
        : ControlOnFormTest(Types::Bounds(10, 10, 256, 105), Types::Bounds(40, 40, 600, 200)) {}
    void SetUp() override {
        ControlOnFormTest::SetUp();
        Proc = new TPxImageProc(Form);
        FillRamp(Picture);
        Proc->SetAttachedPxBitmap(&Picture);
        Control->SetAttachedPxImageProc(Proc);
        Show();
    }
    // The box's pixels as its window shows them.
    GuiTest::TPixels Shown() { return ControlTest::Client(Control); }

    TPxBitmap Picture;
    TPxImageProc* Proc = nullptr;
};

// Bars of the grey channel: column x of a W-wide graph at L shows level Trunc(x / W * 256), black from
// the graph's bottom row H - 1 up to row H - Round(count / Max * H) - 1, background above.
::testing::AssertionResult BarsAre(const GuiTest::TPixels& P, int L, int W, int H, uint32_t Max) {
    for (int x = 0; x < W; ++x) {
        const int level = int(System::Trunc(double(x) / W * 256));
        const int top = H - int(System::Round(double(RampCount(level)) / Max * H)) - 1;
        for (int y = 0; y < H; ++y) {
            const uint32_t want = y >= top ? Black : White;
            if (P.At(L + x, y) != want)
                return ::testing::AssertionFailure()
                       << "column " << x << " (level " << level << ") row " << y << ": " << std::hex
                       << P.At(L + x, y) << " instead of " << want;
        }
    }
    return ::testing::AssertionSuccess();
}

TEST_F(HistogramBoxTest, ColumnsMapToLevelsOneOrTwoColumnsALevel) {
    Control->SetLabels(THistogramLabels{});
    Control->SetCompBar(false);
    Pump();
    EXPECT_EQ(Control->GetGraphLeft(), Control->GetLeft());
    EXPECT_TRUE(BarsAre(Shown(), 0, 256, 105, 256));

    Control->SetWidth(512);
    Pump();
    const GuiTest::TPixels p = Shown();
    ASSERT_EQ(p.Width, 512);
    EXPECT_TRUE(BarsAre(p, 0, 512, 105, 256));
    // Two columns each level: the pair of the highest level is the graph's full height.
    EXPECT_EQ(p.At(510, 0), Black);
    EXPECT_EQ(p.At(511, 0), Black);
}

TEST_F(HistogramBoxTest, ValueLabelsMoveTheGraphRightByTheirWidth) {
    Control->SetLabels(THistogramLabels{});
    Control->SetCompBar(false);
    EXPECT_EQ(Control->GetGraphLeft(), 10);
    Control->SetLabels(THistogramLabels{hlVertical});
    // The widest label is the largest count, "256", in the box's font, and two pixels beside it.
    TBitmap measure;
    measure.GetCanvas()->SetFont(Control->GetFont());
    const int labelWidth = measure.GetCanvas()->TextWidth("256") + 2;
    EXPECT_EQ(Control->GetGraphLeft(), 10 + labelWidth);
    Pump();
    const GuiTest::TPixels p = Shown();
    EXPECT_TRUE(BarsAre(p, labelWidth, 256 - labelWidth, 105, 256));
    // The labels show the largest count at the top and half of it at half the graph's height.
    EXPECT_FALSE(ControlTest::Filled(p, TRect{0, 0, labelWidth - 2, 12}, White));
    EXPECT_FALSE(ControlTest::Filled(p, TRect{0, 52, labelWidth - 2, 64}, White));
}

TEST_F(HistogramBoxTest, ColourBarRampsFollowTheChannels) {
    Control->SetLabels(THistogramLabels{});
    const int barH = int(System::Trunc(11 * 1.2));
    struct TCase {
        THistogramKind Kind;
        uint32_t Mask; // the channels of 0x00RRGGBB that carry the ramp
    } cases[] = {
        {THistogramKind{hkGray}, 0xFFFFFF},
        {THistogramKind{hkRed}, 0xFF0000},
        {THistogramKind{hkRed, hkBlue}, 0xFF00FF},
        {THistogramKind{hkGreen}, 0x00FF00},
    };
    for (const TCase& c : cases) {
        Control->SetHistogramKind(c.Kind);
        Pump();
        const GuiTest::TPixels p = Shown();
        for (int k = 0; k < barH; ++k)
            for (int x = 0; x < 256; ++x) {
                const uint32_t v = uint32_t(std::min<int64_t>(System::Round(x / 256.0 * 256), 255));
                const uint32_t want = (v << 16 | v << 8 | v) & c.Mask;
                ASSERT_EQ(p.At(x, 104 - k), want) << "mask " << std::hex << c.Mask << " column " << x;
            }
        // The two rows above the bar separate it from the graph.
        EXPECT_TRUE(ControlTest::Filled(p, TRect{0, 105 - barH - 2, 256, 105 - barH}, White));
    }
}

TEST_F(HistogramBoxTest, WithoutAPictureOnlyTheBackgroundShows) {
    Control->SetAttachedPxImageProc(nullptr);
    Control->Update();
    Pump();
    EXPECT_TRUE(ControlTest::Filled(Shown(), TRect{0, 0, 256, 105}, White));

    // A processor whose picture is empty, and one removed from the form, show the background too.
    TPxBitmap empty;
    Proc->SetAttachedPxBitmap(&empty);
    Control->SetAttachedPxImageProc(Proc);
    Control->SetBackground(clYellow);
    Pump();
    EXPECT_TRUE(ControlTest::Filled(Shown(), TRect{0, 0, 256, 105}, Rgb(clYellow)));
    Proc->SetAttachedPxBitmap(&Picture);
    delete Proc;
    Proc = nullptr;
    EXPECT_EQ(Control->GetAttachedPxImageProc(), nullptr);
    Control->Update();
    Pump();
    EXPECT_TRUE(ControlTest::Filled(Shown(), TRect{0, 0, 256, 105}, Rgb(clYellow)));
}

TEST_F(HistogramBoxTest, NoSelectedChannelDrawsNothing) {
    Control->SetHistogramKind(THistogramKind{});
    Pump();
    EXPECT_TRUE(ControlTest::Filled(Shown(), TRect{0, 0, 256, 105}, White));
}

TEST_F(HistogramBoxTest, LinesFollowTheCounts) {
    Control->SetLabels(THistogramLabels{});
    Control->SetCompBar(false);
    Control->SetHistogramStyle(hsLines);
    Pump();
    const GuiTest::TPixels p = Shown();
    // Each column's point of the polyline is at row H - 1 - Round(count / Max * H); the two highest
    // levels' points fall one row above the graph and are clipped, so the last column checked is 253.
    for (int x : {0, 50, 128, 200, 253}) {
        const int y = 104 - int(System::Round(RampCount(x) / 256.0 * 105));
        EXPECT_EQ(p.At(x, y), Black) << x;
    }
    EXPECT_EQ(p.At(10, 0), White);
}

// A box narrower than its value labels has no graph width, and one lower than its colour bar has fewer
// rows than the bar: both draw what fits, without failing, and a graph of no width leaves GraphLeft.
TEST_F(HistogramBoxTest, DegenerateSizesDrawNothingThatDoesNotFit) {
    const int before = Control->GetGraphLeft();
    for (int w : {1, 5, 10}) {
        Control->SetWidth(w);
        Pump();
        EXPECT_EQ(Control->GetGraphLeft(), before) << w;
        EXPECT_EQ(Control->GetLayout().GraphWidth, 0) << w;
        EXPECT_TRUE(ControlTest::Filled(Shown(), TRect{0, 0, w, 105}, White)) << w;
    }
    Control->SetLabels(THistogramLabels{});
    Control->SetWidth(256);
    for (int h : {0, 1, 5}) {
        Control->SetHeight(h);
        Pump();
        EXPECT_EQ(Control->GetPicture()->GetHeight(), h);
    }
    Control->SetHeight(5);
    Pump();
    // The bar keeps the five rows there are: the bottom row still ramps.
    EXPECT_EQ(Shown().At(255, 4), 0xFFFFFFu);
    EXPECT_EQ(Shown().At(0, 0), 0u);
}

TEST_F(HistogramBoxTest, SettersOnlyInvalidateAndEqualValuesDoNothing) {
    Pump();
    EXPECT_FALSE(Control->GetParts().LayoutDue());
    Control->SetCompBar(true);
    Control->SetHistogramStyle(hsBars);
    Control->SetLabels(THistogramLabels{hlVertical, hlHorizontal});
    EXPECT_FALSE(Control->GetParts().LayoutDue());
    Control->SetCompBar(false);
    EXPECT_TRUE(Control->GetParts().LayoutDue());
    Pump();
    EXPECT_FALSE(Control->GetParts().LayoutDue());
    // Attaching alone does not redraw.
    Control->SetAttachedPxImageProc(nullptr);
    EXPECT_FALSE(Control->GetParts().LayoutDue());
}

// The off-screen picture the paint copies (every part is compared by PaintKeepsParts).
std::string Snapshot(THistogramBox* B) {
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
TEST_F(HistogramBoxTest, SettersDrawNothingInsideTheCall) {
    struct TCase {
        const char* Name;
        std::function<void()> Set;
    };
    const TCase cases[] = {
        {"SetBackground", [this] { Control->SetBackground(clYellow); }},
        {"SetLabels", [this] { Control->SetLabels(THistogramLabels{hlHorizontal}); }},
        {"SetCompBar", [this] { Control->SetCompBar(false); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_TRUE(ControlTest::DrawnByTheLoopOnly(Control, c.Set));
    }
}

TEST_F(HistogramBoxTest, PaintLeavesEveryStatePartAlone) {
    auto snapshot = [this] { return Snapshot(Control); };
    const std::function<void()> states[] = {
        [] {},
        [this] {
            Control->SetHistogramKind(THistogramKind{hkRed, hkGreen, hkBlue, hkGray});
        },
        [this] { Control->SetHistogramStyle(hsLines); },
        [this] { Control->SetLabels(THistogramLabels{hlHorizontal}); },
        [this] { Control->SetCompBar(false); },
        [this] { Control->SetAttachedPxImageProc(nullptr), Control->Update(); },
    };
    for (const auto& state : states) {
        state();
        Pump();
        EXPECT_TRUE(ControlTest::PaintKeepsParts(Control, Control->GetParts()));
        EXPECT_TRUE(ControlTest::PaintIsReadOnly(Control, snapshot));
    }
}

} // namespace

} // namespace histogrambox_test
