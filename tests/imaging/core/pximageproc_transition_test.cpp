// Transitions between two pictures of a view: the frame of every kind worked out from where each frame
// pixel comes from, the run on the test clock (steps from the time passed, the end, the view's paint
// lock and update), and the random kinds replayed from a seed.
#include "imaging/core/pximageproc_transition.h"
#include "imaging/core/pxview.h"

#include "platform/gui/extctrls.h"
#include "platform/gui/graphics.h"
#include "platform/rtl/random.h"
#include "platform/rtl/testclock.h"
#include "tests/support/controltest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>

namespace pximageproc_transition_test {

namespace {

// A view as the image views are to the transitions: a paint lock that stops its own painting, counted
// updates, and a background colour.
class TTransitionView : public TPxView {
public:
    explicit TTransitionView(TComponent* AOwner) : TPxView(AOwner) {
        SetBorderStyle(bsNone);
        SetBackGround(TColor(0x503C28)); // red 40, green 60, blue 80
    }
    void LockPaint() override { ++Locks; }
    int32_t UnLockPaint() override { return NPUnLockPaint(); }
    int32_t NPUnLockPaint() override {
        if (Locks > 0) --Locks;
        return Locks;
    }
    void Update() override { ++Updates; }
    int32_t Locks = 0;
    int32_t Updates = 0;

protected:
    void Paint() override {
        if (Locks == 0) TPxView::Paint();
    }
};

TRGB PixelOf(TBitmap* B, int32_t X, int32_t Y) {
    TRGB c;
    std::memcpy(&c, static_cast<uint8_t*>(B->ScanLine(Y)) + X * 3, 3);
    return c;
}

void Fill(TBitmap* B, const std::function<TRGB(int32_t, int32_t)>& Colour) {
    for (int32_t y = 0; y < B->GetHeight(); ++y)
        for (int32_t x = 0; x < B->GetWidth(); ++x) {
            const TRGB c = Colour(x, y);
            std::memcpy(static_cast<uint8_t*>(B->ScanLine(y)) + x * 3, &c, 3);
        }
}

// Source and target pictures whose pixels tell where they come from: blue is the column, green the row,
// red 1 for the source and 2 for the target.
TRGB SourceAt(int32_t X, int32_t Y) {
    return TRGB{uint8_t(X), uint8_t(Y), 1};
}
TRGB TargetAt(int32_t X, int32_t Y) {
    return TRGB{uint8_t(X), uint8_t(Y), 2};
}
const TRGB Red{0, 0, 255};
constexpr int32_t W = 20, H = 10;

class TransitionTest : public ControlTest::ControlOnFormTest<TTransitionView> {
protected:
    TransitionTest() : ControlOnFormTest(Types::Bounds(0, 0, W, H), Types::Bounds(40, 40, 60, 40)) {}
    void SetUp() override {
        ControlOnFormTest::SetUp();
        View = Control;
        Show();
        Fx = std::make_unique<TPxTransitionEffects>(View);
        Fx->SetSizes(W, H);
        Fill(Fx->GetSourceShot(), SourceAt);
        Fill(Fx->GetTargetShot(), TargetAt);
    }
    void TearDown() override {
        Fx.reset();
        ControlOnFormTest::TearDown();
    }
    // What the view shows at (X, Y), 0x00RRGGBB.
    uint32_t Shown(int32_t X, int32_t Y) { return ControlTest::Client(View).At(X, Y); }

    TTransitionView* View = nullptr;
    std::unique_ptr<TPxTransitionEffects> Fx;
};

// Where the frame's pixel (X, Y) of a kind at step S comes from, written from each kind's description:
// the source or target pixel it copies, or the red line.
using TOrigin = std::function<TRGB(int32_t S, int32_t X, int32_t Y)>;

TRGB FromT(int32_t X, int32_t Y) {
    return TargetAt(X, Y);
}
TRGB FromS(int32_t X, int32_t Y) {
    return SourceAt(X, Y);
}
int32_t RoundStep(int32_t A, int32_t B) {
    return int32_t(System::Round(double(A) * B / 1024));
}

struct TFrameCase {
    const char* Name;
    void (TPxTransitionEffects::*Frame)(int32_t Step);
    TOrigin Origin;
};

// The target slid in from a corner, its top left at (OX, OY); the source elsewhere.
TRGB Slid(int32_t OX, int32_t OY, int32_t X, int32_t Y) {
    const int32_t tx = X - OX, ty = Y - OY;
    return tx >= 0 && tx < W && ty >= 0 && ty < H ? FromT(tx, ty) : FromS(X, Y);
}
// The target's own pixel inside [X0, X1) x [Y0, Y1), the source outside.
TRGB Inside(int32_t X0, int32_t Y0, int32_t X1, int32_t Y1, int32_t X, int32_t Y) {
    return X >= X0 && X < X1 && Y >= Y0 && Y < Y1 ? FromT(X, Y) : FromS(X, Y);
}

const TFrameCase FrameCases[] = {
    {"LeftRight1", &TPxTransitionEffects::LeftRight1,
     [](int32_t s, int32_t x, int32_t y) { return Inside(0, 0, s * W >> 10, H, x, y); }},
    {"LeftRight2", &TPxTransitionEffects::LeftRight2,
     [](int32_t s, int32_t x, int32_t y) {
         return x == (s * W >> 10) ? Red : Inside(0, 0, s * W >> 10, H, x, y);
     }},
    {"RightLeft1", &TPxTransitionEffects::RightLeft1,
     [](int32_t s, int32_t x, int32_t y) {
         const int32_t x0 = RoundStep(W, 1024 - s);
         return Inside(x0, 0, x0 + RoundStep(s, W), H, x, y);
     }},
    {"RightLeft2", &TPxTransitionEffects::RightLeft2,
     [](int32_t s, int32_t x, int32_t y) {
         const int32_t x0 = RoundStep(W, 1024 - s);
         return x == x0 ? Red : Inside(x0, 0, x0 + RoundStep(s, W), H, x, y);
     }},
    {"UpDown1", &TPxTransitionEffects::UpDown1,
     [](int32_t s, int32_t x, int32_t y) { return Inside(0, 0, W, RoundStep(s, H), x, y); }},
    {"UpDown2", &TPxTransitionEffects::UpDown2,
     [](int32_t s, int32_t x, int32_t y) {
         return y == RoundStep(s, H) ? Red : Inside(0, 0, W, RoundStep(s, H), x, y);
     }},
    {"DownUp1", &TPxTransitionEffects::DownUp1,
     [](int32_t s, int32_t x, int32_t y) {
         const int32_t y0 = RoundStep(H, 1024 - s);
         return Inside(0, y0, W, y0 + RoundStep(s, H), x, y);
     }},
    {"DownUp2", &TPxTransitionEffects::DownUp2,
     [](int32_t s, int32_t x, int32_t y) {
         const int32_t y0 = RoundStep(H, 1024 - s);
         return y == y0 ? Red : Inside(0, y0, W, y0 + RoundStep(s, H), x, y);
     }},
    {"FromUpLeft", &TPxTransitionEffects::FromUpLeft,
     [](int32_t s, int32_t x, int32_t y) {
         return Slid(-((1024 - s) * W >> 10), -((1024 - s) * H >> 10), x, y);
     }},
    {"FromUpRight", &TPxTransitionEffects::FromUpRight,
     [](int32_t s, int32_t x, int32_t y) {
         return Slid((1024 - s) * W >> 10, -((1024 - s) * H >> 10), x, y);
     }},
    {"FromBottomLeft", &TPxTransitionEffects::FromBottomLeft,
     [](int32_t s, int32_t x, int32_t y) {
         return Slid(-((1024 - s) * W >> 10), (1024 - s) * H >> 10, x, y);
     }},
    {"FromBottomRight", &TPxTransitionEffects::FromBottomRight,
     [](int32_t s, int32_t x, int32_t y) { return Slid((1024 - s) * W >> 10, (1024 - s) * H >> 10, x, y); }},
    // T pushes S out to the right / S slides right off a still T.
    {"MoveLeftRight1", &TPxTransitionEffects::MoveLeftRight1,
     [](int32_t s, int32_t x, int32_t y) {
         const int32_t n = s * W >> 10;
         return x < n ? FromT(W - n + x, y) : FromS(x - n, y);
     }},
    {"MoveLeftRight2", &TPxTransitionEffects::MoveLeftRight2,
     [](int32_t s, int32_t x, int32_t y) {
         const int32_t n = s * W >> 10;
         return x < n ? FromT(x, y) : FromS(x - n, y);
     }},
    {"MoveRightLeft1", &TPxTransitionEffects::MoveRightLeft1,
     [](int32_t s, int32_t x, int32_t y) {
         const int32_t n = (1024 - s) * W >> 10;
         return x < n ? FromS(W - n + x, y) : FromT(x - n, y);
     }},
    {"MoveRightLeft2", &TPxTransitionEffects::MoveRightLeft2,
     [](int32_t s, int32_t x, int32_t y) {
         const int32_t n = (1024 - s) * W >> 10;
         return x < n ? FromS(x, y) : FromT(x - n, y);
     }},
    {"MoveUpDown1", &TPxTransitionEffects::MoveUpDown1,
     [](int32_t s, int32_t x, int32_t y) {
         const int32_t n = s * H >> 10;
         return y < n ? FromT(x, H - n + y) : FromS(x, y - n);
     }},
    {"MoveUpDown2", &TPxTransitionEffects::MoveUpDown2,
     [](int32_t s, int32_t x, int32_t y) {
         const int32_t n = s * H >> 10;
         return y < n ? FromT(x, y) : FromS(x, y - n);
     }},
    {"MoveDownUp1", &TPxTransitionEffects::MoveDownUp1,
     [](int32_t s, int32_t x, int32_t y) {
         const int32_t n = (1024 - s) * H >> 10;
         return y < n ? FromS(x, H - n + y) : FromT(x, y - n);
     }},
    {"MoveDownUp2", &TPxTransitionEffects::MoveDownUp2,
     [](int32_t s, int32_t x, int32_t y) {
         const int32_t n = (1024 - s) * H >> 10;
         return y < n ? FromS(x, H - n + y) : FromT(x, y);
     }},
    // The growing rectangle: W div 2 = 10 and H div 2 = 5 shrink by the step's share.
    {"Center1", &TPxTransitionEffects::Center1,
     [](int32_t s, int32_t x, int32_t y) {
         const int32_t x0 = 10 - (s * 10 >> 10), y0 = 5 - (s * 5 >> 10);
         return Inside(x0, y0, x0 + (s * W >> 10), y0 + (s * H >> 10), x, y);
     }},
    {"Center2", &TPxTransitionEffects::Center2,
     [](int32_t s, int32_t x, int32_t y) {
         const int32_t d = 1024 - s, x0 = 10 - (d * 10 >> 10), y0 = 5 - (d * 5 >> 10);
         const bool source = x >= x0 && x < x0 + (d * W >> 10) && y >= y0 && y < y0 + (d * H >> 10);
         return source ? FromS(x, y) : FromT(x, y);
     }},
};

std::string Name(const TRGB& C) {
    return "(r " + std::to_string(C.r) + ", g " + std::to_string(C.g) + ", b " + std::to_string(C.b) + ")";
}

// Every kind drawn at step 0 and then at a later step shows the pixels its description names; the
// first frame of the wipes and slides is the source.
TEST_F(TransitionTest, EveryKindDrawsItsFrame) {
    for (const TFrameCase& c : FrameCases)
        for (int32_t step : {0, 1, 300, 512, 700, 1023, 1024}) {
            Fill(Fx->GetFrameShot(), [](int32_t, int32_t) { return TRGB{9, 9, 9}; });
            // A run's frames come one after another from step 0: the later frames build on it.
            (Fx.get()->*c.Frame)(0);
            (Fx.get()->*c.Frame)(step);
            for (int32_t y = 0; y < H; ++y)
                for (int32_t x = 0; x < W; ++x) {
                    const TRGB want = c.Origin(step, x, y), got = PixelOf(Fx->GetFrameShot(), x, y);
                    ASSERT_EQ(got, want) << c.Name << " step " << step << " at " << x << ", " << y << ": "
                                         << Name(got) << " instead of " << Name(want);
                }
        }
}

// The blends, per channel (A (1024 - s) + B s) >> 10; the fades blend with the view's background.
TEST_F(TransitionTest, BlendsWithTheOtherPictureOrTheBackground) {
    const TRGB back{80, 60, 40};
    struct TCase {
        const char* Name;
        void (TPxTransitionEffects::*Frame)(int32_t Step);
        int32_t Step;
        std::function<TRGB(int32_t X, int32_t Y)> Want;
    };
    auto mix = [](TRGB A, TRGB B, int32_t S) {
        auto ch = [S](int32_t a, int32_t b) { return uint8_t((a * (1024 - S) + b * S) >> 10); };
        return TRGB{ch(A.b, B.b), ch(A.g, B.g), ch(A.r, B.r)};
    };
    const TCase cases[] = {
        {"CrossDissolve", &TPxTransitionEffects::CrossDissolve, 300,
         [&](int32_t x, int32_t y) { return mix(SourceAt(x, y), TargetAt(x, y), 300); }},
        {"FadeOut", &TPxTransitionEffects::FadeOut, 700,
         [&](int32_t x, int32_t y) { return mix(SourceAt(x, y), back, 700); }},
        {"FadeIn", &TPxTransitionEffects::FadeIn, 700,
         [&](int32_t x, int32_t y) { return mix(back, TargetAt(x, y), 700); }},
        {"FadeOutIn", &TPxTransitionEffects::FadeOutIn, 256,
         [&](int32_t x, int32_t y) { return mix(SourceAt(x, y), back, 512); }},
        {"FadeOutIn", &TPxTransitionEffects::FadeOutIn, 512, [&](int32_t, int32_t) { return back; }},
        {"FadeOutIn", &TPxTransitionEffects::FadeOutIn, 768,
         [&](int32_t x, int32_t y) { return mix(back, TargetAt(x, y), 512); }},
        {"FadeOutIn", &TPxTransitionEffects::FadeOutIn, 1024, TargetAt},
    };
    for (const TCase& c : cases) {
        (Fx.get()->*c.Frame)(c.Step);
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x)
                ASSERT_EQ(PixelOf(Fx->GetFrameShot(), x, y), c.Want(x, y))
                    << c.Name << " step " << c.Step << " at " << x << ", " << y;
    }
}

// The zooming kinds stretch the whole of the other picture into the growing centre rectangle.
TEST_F(TransitionTest, CentreZoomsStretchTheWholePicture) {
    Fill(Fx->GetSourceShot(), [](int32_t, int32_t) { return TRGB{1, 1, 1}; });
    Fill(Fx->GetTargetShot(), [](int32_t, int32_t) { return TRGB{2, 2, 2}; });
    // At step 512 of 20 x 10 the rectangle is (10 - 5, 5 - 2) of 10 x 5; at 1024 the whole frame.
    Fx->CenterZoom1(0);
    Fx->CenterZoom1(512);
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x)
            ASSERT_EQ(PixelOf(Fx->GetFrameShot(), x, y).r, x >= 5 && x < 15 && y >= 3 && y < 8 ? 2 : 1)
                << x << ", " << y;
    // Zooming out: the source shrinks towards the centre over the whole target.
    Fx->CenterZoom2(1024 - 512);
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x)
            ASSERT_EQ(PixelOf(Fx->GetFrameShot(), x, y).r, x >= 5 && x < 15 && y >= 3 && y < 8 ? 1 : 2)
                << x << ", " << y;
    Fill(Fx->GetTargetShot(), TargetAt);
    Fx->CenterZoom1(1024);
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x)
            ASSERT_EQ(PixelOf(Fx->GetFrameShot(), x, y), TargetAt(x, y)) << "unscaled at the end";
}

// Random points: every row gets the new points of the step, the count ends at Round(1024 W / 180);
// boxes are 8 x 8 blocks on the 8-pixel grid. The same seed gives the same frames.
TEST_F(TransitionTest, RandomKindsReplayFromTheSeed) {
    auto frame = [&](void (TPxTransitionEffects::*Draw)(int32_t), uint32_t Seed) {
        TRandSeedGuard seed(Seed);
        Fx->SetTransition(pxttRandomPoints);
        Fx->SetSizes(W, H); // the running count starts again with a run; here with a new size
        Fill(Fx->GetSourceShot(), SourceAt);
        Fill(Fx->GetTargetShot(), TargetAt);
        std::vector<int32_t> done;
        for (int32_t s : {0, 100, 500, 1024}) {
            (Fx.get()->*Draw)(s);
            done.push_back(Fx->GetPointsDone());
        }
        std::vector<TRGB> px;
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x)
                px.push_back(PixelOf(Fx->GetFrameShot(), x, y));
        return std::make_pair(done, px);
    };
    const auto points = frame(&TPxTransitionEffects::RandomPoints, 4242);
    EXPECT_EQ(points, frame(&TPxTransitionEffects::RandomPoints, 4242));
    EXPECT_NE(points.second, frame(&TPxTransitionEffects::RandomPoints, 4243).second);
    // Round(20 s (s / 180) / 1024) points per row so far.
    EXPECT_EQ(points.first, (std::vector<int32_t>{0, 1, 27, 114}));
    for (int32_t y = 0; y < H; ++y) {
        int32_t shown = 0;
        for (int32_t x = 0; x < W; ++x) {
            const TRGB p = points.second[size_t(y * W + x)];
            EXPECT_TRUE(p == SourceAt(x, y) || p == TargetAt(x, y));
            shown += p == TargetAt(x, y);
        }
        EXPECT_GT(shown, W / 2) << "114 random columns of 20 cover most of row " << y;
    }
    const auto boxes = frame(&TPxTransitionEffects::RandomBoxes, 4242);
    EXPECT_EQ(boxes, frame(&TPxTransitionEffects::RandomBoxes, 4242));
    // (20 * 10) div 64 = 3 boxes' worth: Round(s 3 (s / 180) / 1024) so far.
    EXPECT_EQ(boxes.first, (std::vector<int32_t>{0, 0, 4, 17}));
    int32_t shown = 0;
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            const TRGB p = boxes.second[size_t(y * W + x)];
            const TRGB corner = boxes.second[size_t((y & ~7) * W + (x & ~7))];
            EXPECT_EQ(p.r, corner.r) << "a whole 8 x 8 cell at " << x << ", " << y;
            shown += p == TargetAt(x, y);
        }
    EXPECT_GT(shown, 0);
}

// The run on the test clock with a duration of 1000 ms. The 1 ms timer ticks every 10 ms (the window
// layer's shortest interval, as on the desktop); the tick at 10 k ms draws the step computed at the tick
// before, Trunc(10 (k - 1) / 1000 * 1024), and shows it on the view.
class TransitionRunTest : public TransitionTest {
protected:
    void Start(TPxTransitionType Kind, bool UpdateOnStop = true) {
        Fx->SetTransition(Kind);
        Fx->SetDuration(1000);
        Fx->Run(UpdateOnStop);
    }
    TTestClock Clock;
};

// Step 512 is computed at 500 ms and drawn at 510 ms.
TEST_F(TransitionRunTest, CrossDissolveIsHalfWayAtStep512) {
    Fill(Fx->GetSourceShot(), [](int32_t, int32_t) { return TRGB{0, 0, 0}; });
    Fill(Fx->GetTargetShot(), [](int32_t, int32_t) { return TRGB{255, 255, 255}; });
    Start(pxttCrossDissolve);
    EXPECT_TRUE(Fx->GetRunning());
    EXPECT_EQ(View->Locks, 1) << "the view stops painting itself";
    Clock.Advance(510);
    EXPECT_EQ(Fx->GetFrameCount(), 51);
    EXPECT_EQ(PixelOf(Fx->GetFrameShot(), 3, 4), (TRGB{127, 127, 127}));
    EXPECT_TRUE(ControlTest::Filled(ControlTest::Client(View), Types::Bounds(0, 0, W, H), 0x7F7F7F));
    EXPECT_EQ(Fx->GetCurrentStep(), 522) << "Trunc(510 / 1000 * 1024), for the next tick";
}

TEST_F(TransitionRunTest, FadeOutInShowsTheBackgroundAtStep512) {
    Start(pxttFadeOutIn);
    Clock.Advance(510);
    EXPECT_TRUE(ControlTest::Filled(ControlTest::Client(View), Types::Bounds(0, 0, W, H),
                                    ControlTest::Rgb(View->GetBackground())));
    // Run again while running: from step 0, and the first tick of a wipe shows the source.
    Start(pxttLeftRight1);
    EXPECT_EQ(Fx->GetCurrentStep(), 0);
    EXPECT_EQ(View->Locks, 1) << "a second run keeps the single lock";
    Clock.Advance(10);
    EXPECT_EQ(Fx->GetFrameCount(), 1);
    EXPECT_EQ(Shown(7, 2), 0x010207u) << "source pixel (7, 2)";
}

// The end: at the first tick at or after the duration the timer stops, the pictures shrink, the view is
// unlocked and, when asked, updated; a duration of 0 ends at the first tick, after its frame of step 0.
TEST_F(TransitionRunTest, EndsWhenTheDurationHasPassed) {
    struct TCase {
        int32_t Duration;
        bool UpdateOnStop;
        uint32_t LastTick; // ms after the run
    };
    for (const TCase& c : {TCase{1000, true, 1000}, TCase{55, false, 60}, TCase{0, true, 10}}) {
        Fx->SetSizes(W, H);
        View->Updates = 0;
        Fx->SetTransition(pxttCrossDissolve);
        Fx->SetDuration(c.Duration);
        Fx->Run(c.UpdateOnStop);
        Clock.Advance(c.LastTick - 10);
        EXPECT_TRUE(Fx->GetRunning()) << "until the last tick; duration " << c.Duration;
        Clock.Advance(10);
        EXPECT_FALSE(Fx->GetRunning()) << c.Duration;
        EXPECT_FALSE(Fx->GetTimer()->GetEnabled());
        EXPECT_EQ(Fx->GetFrameCount(), int32_t(c.LastTick / 10)) << c.Duration;
        EXPECT_EQ(View->Locks, 0);
        EXPECT_EQ(View->Updates, c.UpdateOnStop ? 1 : 0);
        EXPECT_EQ(Fx->GetSourceShot()->GetWidth(), 1);
        EXPECT_EQ(Fx->GetFrameShot()->GetHeight(), 1);
    }
    EXPECT_EQ(Fx->GetCurrentStep(), 0) << "a duration of 0 computes no step";
}

// The step follows the time passed, not the number of ticks: a tick 600 ms late leaves out 59 frames.
TEST_F(TransitionRunTest, StepFollowsTheTimePassed) {
    Start(pxttCrossDissolve, false);
    Testclock::Pass(600);
    Clock.Advance(1);
    EXPECT_EQ(Fx->GetFrameCount(), 1);
    EXPECT_EQ(Fx->GetCurrentStep(), 614) << "Trunc(600 / 1000 * 1024)";
    Clock.Advance(389);
    EXPECT_EQ(Fx->GetCurrentStep(), 1013) << "Trunc(990 / 1000 * 1024)";
    EXPECT_TRUE(Fx->GetRunning());
    Clock.Advance(10);
    EXPECT_FALSE(Fx->GetRunning());
    EXPECT_EQ(Fx->GetFrameCount(), 41);
}

// Runs that never start or end at once leave the view unlocked; a new size stops a running one.
TEST_F(TransitionRunTest, RunsThatEndAtOnceLeaveTheViewUnlocked) {
    Start(pxttNone);
    EXPECT_FALSE(Fx->GetRunning());
    EXPECT_FALSE(Fx->GetTimer()->GetEnabled());
    Fx->SetSizes(1, 1);
    Start(pxttCrossDissolve);
    EXPECT_FALSE(Fx->GetRunning());
    EXPECT_FALSE(Fx->GetTimer()->GetEnabled());
    EXPECT_EQ(View->Locks, 0);
    Clock.Advance(10);
    EXPECT_EQ(Fx->GetFrameCount(), 0);
    Fx->SetSizes(W, H);
    Start(pxttCrossDissolve, false);
    Clock.Advance(5);
    Fx->SetSizes(30, 20);
    EXPECT_FALSE(Fx->GetRunning());
    EXPECT_EQ(View->Locks, 0);
    EXPECT_EQ(View->Updates, 0);
    EXPECT_EQ(Fx->GetFrameShot()->GetWidth(), 30) << "the new size, after the stop";
    EXPECT_EQ(Fx->GetFrameShot()->GetHeight(), 20);
    // Destroyed while running: the view paints again.
    Start(pxttCrossDissolve, false);
    Clock.Advance(10);
    EXPECT_EQ(View->Locks, 1);
    Fx.reset();
    EXPECT_EQ(View->Locks, 0);
}

// A run whose kind is set to pxttNone while it runs still ends as a run: stopped by hand, at the end
// of its time or by destruction, it gives the view its painting back.
TEST_F(TransitionRunTest, ARunSetToNoKindStillUnlocksTheView) {
    Start(pxttCrossDissolve, false);
    Clock.Advance(10);
    Fx->SetTransition(pxttNone);
    Fx->Stop();
    EXPECT_FALSE(Fx->GetRunning());
    EXPECT_FALSE(Fx->GetTimer()->GetEnabled());
    EXPECT_EQ(View->Locks, 0);

    Fx->SetSizes(W, H);
    View->Updates = 0;
    Start(pxttLeftRight1);
    Fx->SetTransition(pxttNone);
    Clock.Advance(1000); // the ticks draw nothing and the duration passes
    EXPECT_FALSE(Fx->GetRunning());
    EXPECT_EQ(View->Locks, 0);
    EXPECT_EQ(View->Updates, 1) << "updated on stop, as the run was asked";

    Fx->SetSizes(W, H);
    Start(pxttFadeIn, false);
    Fx->SetTransition(pxttNone);
    EXPECT_EQ(View->Locks, 1);
    Fx.reset();
    EXPECT_EQ(View->Locks, 0);
}

} // namespace
} // namespace pximageproc_transition_test
