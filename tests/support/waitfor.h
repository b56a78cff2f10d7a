// Waiting in tests for a condition that another thread, a child process or the window system makes
// true. The wait ends as soon as the condition holds; its limit only stops a test that would otherwise
// hang (a failure), and no test asserts how long anything took. Time that a test itself lets pass
// comes from the test clock (platform/rtl/testclock.h), never from waiting.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace TestWait {

// The limit after which a wait is given up as failed.
constexpr std::chrono::milliseconds DefaultLimit{20000};

// Checks Done again and again (running Between, if given, before each check: handing over calls,
// pumping a loop) until it holds or Limit has passed; whether it held.
inline bool Until(const std::function<bool()>& Done, std::chrono::milliseconds Limit = DefaultLimit,
                  const std::function<void()>& Between = {}) {
    const auto end = std::chrono::steady_clock::now() + Limit;
    for (;;) {
        if (Done()) return true;
        if (std::chrono::steady_clock::now() > end) return Done();
        if (Between)
            Between();
        else
            std::this_thread::yield(); // give the other side the processor, without a fixed pause
    }
}

} // namespace TestWait
