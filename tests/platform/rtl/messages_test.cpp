#include "platform/rtl/messages.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

HWND FakeWindow(uintptr_t n) { return reinterpret_cast<HWND>(n); }

void Drain() {
    MSG m;
    while (Windows::PeekMessage(m, nullptr, 0, 0, PM_REMOVE)) {
    }
}

TEST(MessageQueue, PostsFromOtherThreadsArriveInOrderPerThread) {
    Drain();
    constexpr int kPerThread = 2000;
    std::vector<std::thread> threads;
    for (uintptr_t t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < kPerThread; ++i)
                Windows::PostMessage(FakeWindow(1), WM_APP + 1, t, i);
        });
    for (auto& th : threads) th.join();

    std::vector<LPARAM> last(4, -1);
    MSG m;
    int count = 0;
    while (Windows::PeekMessage(m, nullptr, 0, 0, PM_REMOVE)) {
        ASSERT_EQ(m.message, WM_APP + 1);
        ASSERT_GT(m.lParam, last[m.wParam]);
        last[m.wParam] = m.lParam;
        ++count;
    }
    EXPECT_EQ(count, 4 * kPerThread);
}

TEST(MessageQueue, FiltersByWindowAndRangeAndQuitEndsGetMessage) {
    Drain();
    Windows::PostMessage(FakeWindow(1), WM_USER + 5, 0, 0);
    Windows::PostMessage(FakeWindow(2), WM_APP + 7, 0, 0);
    MSG m;
    ASSERT_TRUE(Windows::PeekMessage(m, FakeWindow(2), 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.message, WM_APP + 7);
    ASSERT_TRUE(Windows::PeekMessage(m, nullptr, WM_APP, WM_APP + 10, PM_REMOVE));
    EXPECT_EQ(m.hwnd, FakeWindow(2));
    Windows::DiscardMessagesFor(FakeWindow(1));
    EXPECT_EQ(Windows::QueuedCount(), 0u);

    std::thread quitter([] { Windows::PostQuitMessage(3); });
    EXPECT_FALSE(Windows::GetMessage(m, nullptr, 0, 0));
    EXPECT_EQ(m.wParam, 3u);
    quitter.join();
}

} // namespace
