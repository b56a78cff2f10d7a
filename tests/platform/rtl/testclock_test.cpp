// The test clock: the tick counters stand still while it is on and move only by AdvanceTime; switched
// off they read the real clock again. (Timers on the test clock are tested with the window layer.)
#include "platform/rtl/testclock.h"

#include "platform/rtl/classes.h"
#include "platform/rtl/winbase.h"

#include <gtest/gtest.h>

#include <thread>

namespace testclock_test {

TEST(TestClock, TicksMoveOnlyByAdvanceTime) {
    const uint64_t realBefore = Windows::GetTickCount64();
    TTestClock clock;
    const uint64_t start = Windows::GetTickCount64();
    // It starts where the real clock stood, so that timers already set keep their places.
    EXPECT_GE(start, realBefore);
    // Reading it on another thread, or yielding, does not move it.
    uint64_t seenElsewhere = 0;
    std::thread([&] { seenElsewhere = Windows::GetTickCount64(); }).join();
    std::this_thread::yield();
    EXPECT_EQ(seenElsewhere, start);
    EXPECT_EQ(Windows::GetTickCount64(), start);

    const uint32_t steps[] = {0, 1, 9, 250, 60000};
    uint64_t expected = start;
    for (uint32_t ms : steps) {
        clock.Advance(ms);
        expected += ms;
        EXPECT_EQ(Windows::GetTickCount64(), expected) << ms;
        EXPECT_EQ(Windows::GetTickCount(), static_cast<uint32_t>(expected)) << ms;
    }
}

// Code that sleeps on the main thread sees the time pass at once; another thread sleeps for real and
// moves nothing.
TEST(TestClock, SleepOnTheMainThreadPassesTheTime) {
    TTestClock clock;
    const uint64_t start = Windows::GetTickCount64();
    Windows::Sleep(400);
    EXPECT_EQ(Windows::GetTickCount64(), start + 400);
    std::thread([] { Windows::Sleep(1); }).join();
    EXPECT_EQ(Windows::GetTickCount64(), start + 400);
}

// The time of day stands still with the ticks and moves as they move; it starts at the real time of day.
TEST(TestClock, TheTimeOfDayMovesWithTheTicks) {
    const auto ms = [](const timespec& t) { return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000; };
    timespec real{};
    ::clock_gettime(CLOCK_REALTIME, &real);
    TTestClock clock;
    const int64_t start = ms(Testclock::WallClock());
    EXPECT_GE(start, ms(real) - 1);
    EXPECT_LT(start, ms(real) + 60000);
    // Real time passing moves nothing: wait (bounded) until some has passed.
    timespec now = real;
    for (int i = 0; i < 10000000 && ms(now) < ms(real) + 5; ++i)
        ::clock_gettime(CLOCK_REALTIME, &now);
    EXPECT_LE(ms(Testclock::WallClock()) - start, 1);
    Testclock::Pass(5000);
    clock.Advance(250);
    const int64_t moved = ms(Testclock::WallClock()) - start;
    EXPECT_GE(moved, 5249);
    EXPECT_LE(moved, 5251);
}

TEST(TestClock, ScopesRestoreTheClockTheyFound) {
    EXPECT_FALSE(Testclock::Active());
    EXPECT_THROW(Testclock::AdvanceTime(10), EInvalidOperation);
    {
        TTestClock outer;
        outer.Advance(100);
        const uint64_t t = Windows::GetTickCount64();
        {
            // An inner scope keeps the time and leaves the clock on.
            TTestClock inner;
            EXPECT_EQ(Windows::GetTickCount64(), t);
            inner.Advance(5);
        }
        EXPECT_TRUE(Testclock::Active());
        EXPECT_EQ(Windows::GetTickCount64(), t + 5);
    }
    EXPECT_FALSE(Testclock::Active());
    // The real clock moves by itself again: wait (bounded) until it does.
    const uint64_t real = Windows::GetTickCount64();
    for (int i = 0; i < 1000000 && Windows::GetTickCount64() == real; ++i)
        std::this_thread::yield();
    EXPECT_GT(Windows::GetTickCount64(), real);
}

} // namespace testclock_test
