// Kelvor runtime: the test clock. While it is on, the tick counters (GetTickCount, GetTickCount64, and
// through them message times and the window layer's timers) read a clock that stands still until
// AdvanceTime moves it, so that tests about time neither sleep nor depend on how fast the machine is.
// Programs never switch it on: they run on the real monotonic clock.
//
// AdvanceTime moves the clock in steps, from one due timer to the next, and at each step lets the
// window layer run what fell due (timer messages, and what their handlers post and paint), as the
// message loop would have done over that time. Without the window layer it only moves the clock.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>

namespace Testclock {

// Switches the test clock on, starting at the real tick count of the moment (it keeps its time when it
// is on already), or off, back to the real clock. Only the main thread switches it and advances it; any
// thread may read it.
void SetActive(bool On);
bool Active();
// The test clock's tick count (milliseconds, on the real monotonic clock's scale).
uint64_t Ticks();
// Moves the test clock on by Milliseconds, firing timers as they fall due on the way. Raises
// EInvalidOperation when the test clock is off.
void AdvanceTime(uint32_t Milliseconds);
// Moves the test clock on by Milliseconds and runs nothing: what falls due runs when the loop next
// runs. Sleep on the main thread does this while the test clock is on, so that code waiting for time
// to pass (a loop that pauses between steps) sees it pass at once.
void Pass(uint32_t Milliseconds);
// The time of day (CLOCK_REALTIME) on the test clock's terms: while the test clock is on it moves as
// the test clock does and not otherwise, so that "some seconds after a file last changed" comes by
// AdvanceTime rather than by waiting; with the test clock off it is the real time of day.
timespec WallClock();

// How the window layer's timers follow the test clock: NextDue gives the tick count at which the
// earliest timer falls due (none without timers); RunDue handles what is due at the present tick count.
struct TTimerHooks {
    std::function<std::optional<uint64_t>()> NextDue;
    std::function<void()> RunDue;
};
void SetTimerHooks(TTimerHooks Hooks);

} // namespace Testclock

// Switches the test clock on for the lifetime of the object (a test's fixture or scope).
class TTestClock {
public:
    TTestClock() : FWasActive(Testclock::Active()) { Testclock::SetActive(true); }
    ~TTestClock() { Testclock::SetActive(FWasActive); }
    void Advance(uint32_t Milliseconds) { Testclock::AdvanceTime(Milliseconds); }
    TTestClock(const TTestClock&) = delete;
    TTestClock& operator=(const TTestClock&) = delete;

private:
    bool FWasActive;
};
