#include "platform/rtl/testclock.h"

#include "platform/rtl/classes.h"

#include <atomic>
#include <chrono>

namespace Testclock {

namespace {

std::atomic<bool> gActive{false};
std::atomic<uint64_t> gTicks{0};

TTimerHooks& Hooks() {
    static TTimerHooks hooks;
    return hooks;
}

uint64_t RealTicks() {
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

} // namespace

void SetActive(bool On) {
    if (On == gActive.load()) return;
    if (On) gTicks.store(RealTicks());
    gActive.store(On);
}

bool Active() {
    return gActive.load(std::memory_order_relaxed);
}

uint64_t Ticks() {
    return gActive.load(std::memory_order_relaxed) ? gTicks.load(std::memory_order_relaxed) : RealTicks();
}

void AdvanceTime(uint32_t Milliseconds) {
    if (!Active()) throw EInvalidOperation("The test clock is not on");
    const uint64_t target = gTicks.load() + Milliseconds;
    const TTimerHooks& hooks = Hooks();
    if (hooks.NextDue && hooks.RunDue) {
        // From one due timer to the next; a timer that stays due after its step (nothing in the loop
        // handles it) ends the stepping, so that a stuck timer cannot hold the test forever.
        std::optional<uint64_t> stuck;
        for (std::optional<uint64_t> due = hooks.NextDue(); due && *due <= target && due != stuck;
             due = hooks.NextDue()) {
            if (*due > gTicks.load()) gTicks.store(*due);
            hooks.RunDue();
            stuck = due;
        }
    }
    gTicks.store(target);
    if (hooks.RunDue) hooks.RunDue();
}

void Pass(uint32_t Milliseconds) {
    if (!Active()) throw EInvalidOperation("The test clock is not on");
    gTicks.fetch_add(Milliseconds);
}

timespec WallClock() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    if (!Active()) return now;
    // The real time of day moved by as much as the test clock's tick count differs from the real one.
    const int64_t ns = int64_t(now.tv_sec) * 1000000000 + now.tv_nsec +
                       (int64_t(gTicks.load()) - int64_t(RealTicks())) * 1000000;
    return timespec{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
}

void SetTimerHooks(TTimerHooks NewHooks) {
    Hooks() = std::move(NewHooks);
}

} // namespace Testclock
