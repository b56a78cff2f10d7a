// The control-test support: colour helpers, a control on the borderless form, its pixels and input, the
// paint-is-read-only check, and golden diffs written under the build tree.
#include "tests/support/controltest.h"

#include "platform/gui/controls.h"
#include "platform/gui/paintcheck.h"

#include <cstdlib>
#include <filesystem>

namespace controltest_test {

using namespace ControlTest;

namespace {

// Fills its client area with one colour; optionally counts its paints in a field that a snapshot reads
// (the fault the paint-is-read-only check finds).
class TSwatch : public TCustomControl {
public:
    explicit TSwatch(TComponent* AOwner) : TCustomControl(AOwner) { FControlStyle.Include(csOpaque); }
    AnsiString ClassName() const override { return "TSwatch"; }
    TColor Fill = clRed;
    bool CountPaints = false;
    int Paints = 0;
    std::vector<TPoint> Downs;

protected:
    void Paint() override {
        if (CountPaints) ++Paints;
        GetCanvas()->GetBrush()->SetColor(Fill);
        GetCanvas()->FillRect(GetClientRect());
    }
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override {
        Downs.push_back({X, Y});
        TCustomControl::MouseDown(Button, Shift, X, Y);
    }
};

class SwatchTest : public ControlOnFormTest<TSwatch> {
protected:
    SwatchTest()
        : ControlOnFormTest(Types::Bounds(20, 30, 40, 25), Types::Bounds(40, 40, 120, 80), clWhite) {}
};

} // namespace

TEST(ControlTestColours, PixelsAndFrameworkColoursConvertBothWays) {
    static_assert(Rgb(TColor(0x00332211)) == 0x112233, "a COLORREF converts at compile time");
    static_assert(ColorOf(0x112233) == TColor(0x00332211));
    EXPECT_EQ(Rgb(clRed), 0xFF0000u);
    EXPECT_EQ(Rgb(clNavy), 0x000080u);
    // System colours are resolved with the colours in force.
    const COLORREF face = Graphics::ColorToRGB(clBtnFace);
    EXPECT_EQ(ColorOf(Rgb(clBtnFace)), TColor(face));
    for (uint32_t px : {0x000000u, 0x010203u, 0xFFFFFFu, 0x80FF00u})
        EXPECT_EQ(Rgb(ColorOf(px)), px);
}

TEST(ControlTestPixels, FilledNamesTheFirstPixelThatDiffers) {
    GuiTest::TPixels p;
    p.Width = 4;
    p.Height = 3;
    p.Data.assign(12, 0x00FF00);
    p.Data[2 * 4 + 3] = 0x0000FF;
    EXPECT_TRUE(Filled(p, TRect{0, 0, 4, 2}, 0x00FF00));
    EXPECT_TRUE(Filled(p, TRect{-5, -5, 3, 99}, 0x00FF00)) << "clipped to the picture";
    ::testing::AssertionResult r = Filled(p, TRect{0, 0, 4, 3}, 0x00FF00);
    ASSERT_FALSE(r);
    EXPECT_STREQ(r.message(), "pixel (3, 2) is 0000ff, not 00ff00");
    EXPECT_FALSE(PixelsAre(p, [](int, int) { return 0x00FF00u; }));
    EXPECT_TRUE(PixelsAre(p, [](int X, int Y) { return X == 3 && Y == 2 ? 0x0000FFu : 0x00FF00u; }));
    EXPECT_EQ(PixelsOf(ImageOf(p)), p);
}

TEST_F(SwatchTest, TheControlShowsOnTheBorderlessFormAtItsPlace) {
    Show();
    EXPECT_TRUE(Filled(Client(Control), TRect{0, 0, 40, 25}, Rgb(clRed)));
    const GuiTest::TPixels screen = Screen();
    ASSERT_EQ(screen.Width, 120);
    ASSERT_EQ(screen.Height, 80);
    // No frame: the form's client area is its window.
    EXPECT_EQ(At(Control, 0, 0), (TPoint{20, 30}));
    EXPECT_TRUE(Filled(screen, TRect{20, 30, 60, 55}, Rgb(clRed)));
    EXPECT_EQ(screen.At(19, 30), Rgb(clWhite));
    EXPECT_EQ(screen.At(60, 54), Rgb(clWhite));
    EXPECT_EQ(PixelAt(Control, 39, 24), Rgb(clRed));
    Control->Fill = clBlue;
    Control->Invalidate();
    EXPECT_EQ(PixelAt(Control, 5, 5), Rgb(clBlue));
}

TEST_F(SwatchTest, ClicksArriveAtTheControlsClientCoordinates) {
    Show();
    Click(Control, 3, 4);
    Click(Control, 39, 24);
    EXPECT_EQ(Control->Downs, (std::vector<TPoint>{{3, 4}, {39, 24}}));
}

TEST_F(SwatchTest, PaintIsReadOnlyFindsAPaintThatChangesState) {
    Show();
    auto snapshot = [this] { return std::to_string(Control->Paints); };
    EXPECT_TRUE(PaintIsReadOnly(Control, snapshot));
    Control->CountPaints = true;
    ::testing::AssertionResult r = PaintIsReadOnly(Control, snapshot);
    EXPECT_FALSE(r);
    EXPECT_EQ(Control->Paints, 1) << "one paint of the whole control";
}

// A change that a paint makes to another control is reported, naming the call, the changed control and
// the painting one; the report is the test's to read, and the same change outside a paint is none.
TEST_F(SwatchTest, AChangeMadeInAPaintIsReportedForTheTestToRead) {
    if constexpr (!Paintcheck::Enabled) GTEST_SKIP() << "a Release build has no paint check";
    auto* painter = Add<TChangeInPaint>(70, 10, 20, 20);
    Show();
    const std::vector<std::string> reports =
        ReportsOfChangeInPaint(painter, [this] { Control->Invalidate(); });
    EXPECT_TRUE(Reported(reports, "InvalidateRect of TSwatch while TChangeInPaint paints (WM_PAINT)"));
    EXPECT_FALSE(Reported(reports, "SetBounds"));
    EXPECT_EQ(painter->Change, nullptr);
    EXPECT_TRUE(ReportsOfChangeInPaint(painter, [] {}).empty());
    Control->Invalidate();
    Pump();
}

TEST(ControlTestGolden, DiffImagesGoUnderTheBuildTree) {
    Goldenimage::TImageData a;
    a.Width = 2;
    a.Height = 1;
    a.Pixels = {0x000000, 0xFFFFFF};
    Goldenimage::TImageData b = a;
    b.Pixels[1] = 0xFF0000;
    const std::filesystem::path dir = GoldenTest::DiffDir();
    std::filesystem::remove(dir / "controltest_diff.diff.png");
    EXPECT_FALSE(GoldenTest::MatchesImage(a, b, "controltest_diff"));
    EXPECT_TRUE(std::filesystem::exists(dir / "controltest_diff.diff.png"));
    EXPECT_TRUE(std::filesystem::exists(dir / "controltest_diff.actual.png"));
    // The folder is the build tree's own, never the sources' (unless the environment names another).
    if (std::getenv("KELVOR_GOLDEN_DIFF_DIR") != nullptr) return;
    EXPECT_EQ(dir.filename(), "golden-diff");
    EXPECT_TRUE(std::filesystem::exists(dir.parent_path() / "CMakeCache.txt")) << dir;
    EXPECT_NE(std::filesystem::weakly_canonical(dir.parent_path()),
              std::filesystem::weakly_canonical(KELVOR_SOURCE_DIR));
}

} // namespace controltest_test
