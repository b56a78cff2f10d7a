// Waiting in tests for a condition that another thread, a child process or the window system makes
// true. A wait blocks until the condition's source signals - the program's progress (Thread::Progress:
// a thread ended or suspended itself, a call was handed over to the main thread, a message was
// posted, a device recorded frames, or the test's own code announced a change with Notify), or a
// change in the folder where another process writes - and looks again: it never spins and never
// sleeps. The wait ends as soon as the condition holds; its limit only
// stops a test that would otherwise hang (a failure), and no test asserts how long anything took. Time
// that a test itself lets pass comes from the test clock (platform/rtl/testclock.h), never from
// waiting.
#pragma once

#include "platform/rtl/thread.h"
#include "platform/rtl/winbase.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace TestWait {

// The limit after which a wait is given up as failed.
constexpr std::chrono::milliseconds DefaultLimit{20000};

// Announces a change that a wait may be waiting for: test code on another thread calls it after it
// changed what the wait looks at (a counter, a flag).
inline void Notify() {
    Thread::AnnounceProgress();
}

// Checks Done until it holds or Limit has passed, blocking on the program's progress in between;
// Step, if given, runs before each check and takes what has arrived without waiting for more (runs
// the handed-over calls, takes the posted messages, pumps a loop). Whether Done held.
inline bool Until(const std::function<bool()>& Done, std::chrono::milliseconds Limit = DefaultLimit,
                  const std::function<void()>& Step = {}) {
    const auto end = std::chrono::steady_clock::now() + Limit;
    for (;;) {
        // Taken before the look: whatever changes after it wakes the wait below.
        const uint64_t seen = Thread::Progress();
        if (Step) Step();
        if (Done()) return true;
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return Done();
        Thread::WaitForProgress(seen, static_cast<uint32_t>(left.count()));
    }
}

// Waits until the real tick count (GetTickCount64, not the test clock) has reached Tick: the wait ends
// when that time falls due, as a timer's does. Whether it was reached within Limit.
inline bool UntilTick(uint64_t Tick, std::chrono::milliseconds Limit = DefaultLimit) {
    const auto end = std::chrono::steady_clock::now() + Limit;
    for (;;) {
        const uint64_t seen = Thread::Progress();
        const uint64_t now = Windows::GetTickCount64();
        if (now >= Tick) return true;
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        const uint64_t due = std::min<uint64_t>(Tick - now, static_cast<uint64_t>(left.count()));
        Thread::WaitForProgress(seen, static_cast<uint32_t>(due));
    }
}

// Waits for what other processes write into Folder: Done is checked at the start and whenever an entry
// of the folder is created, written, closed or renamed into it. Whether Done held within Limit.
inline bool UntilFolderChanges(const std::string& Folder, const std::function<bool()>& Done,
                               std::chrono::milliseconds Limit = DefaultLimit) {
    const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) return Done();
    struct TClose {
        int Fd;
        ~TClose() { ::close(Fd); }
    } closeFd{fd};
    // Watched before the first look, so that no change after it is missed.
    if (inotify_add_watch(fd, Folder.c_str(),
                          IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO | IN_ATTRIB) < 0)
        return Done();
    const auto end = std::chrono::steady_clock::now() + Limit;
    alignas(inotify_event) char events[4096];
    for (;;) {
        while (::read(fd, events, sizeof events) > 0) {
        }
        if (Done()) return true;
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return Done();
        pollfd p{fd, POLLIN, 0};
        ::poll(&p, 1, static_cast<int>(std::min<int64_t>(left.count(), 1 << 30)));
    }
}

} // namespace TestWait
