/*
 * Exercises the platform layer's message queues through its Windows calls: order across posting
 * threads, filtering, quitting, and the split between window messages and thread messages. Window
 * messages land in one queue that the test's own thread reads, while a thread message goes to the
 * queue of the thread whose id it names. The window queue outlives a single test, so each test
 * drains it first; leftovers would upset the counts. Results written by other threads are checked
 * only after those threads have been joined or waited for.
 */
#include "platform/rtl/messages.h"
#include "platform/rtl/syncobjs.h"
#include "platform/rtl/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

namespace messages_test {

namespace {

// The number is only a key to compare handles by; nothing here dereferences it.
HWND FakeWindow(uintptr_t n) {
    return reinterpret_cast<HWND>(n);
}

// A null window with the range 0 to 0 filters nothing out, so this removes whatever is pending for
// the calling thread.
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
            // wParam names the sender and lParam its sequence number, which lets the reader check
            // each sender's order separately.
            for (int i = 0; i < kPerThread; ++i)
                Windows::PostMessage(FakeWindow(1), WM_APP + 1, t, i);
        });
    for (auto& th : threads)
        th.join();

    // Starting at -1 lets the first lParam, 0, pass the strict comparison below.
    std::vector<LPARAM> last(4, -1);
    MSG m;
    int count = 0;
    while (Windows::PeekMessage(m, nullptr, 0, 0, PM_REMOVE)) {
        ASSERT_EQ(m.message, WM_APP + 1);
        // Senders may interleave, but each one's numbers must rise: after (2, 5), a second (2, 5)
        // or a (2, 4) fails. Gaps show up in the final count of 8000.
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
    // PM_NOREMOVE leaves the message queued, so the range peek below can find it again.
    ASSERT_TRUE(Windows::PeekMessage(m, FakeWindow(2), 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.message, WM_APP + 7);
    ASSERT_TRUE(Windows::PeekMessage(m, nullptr, WM_APP, WM_APP + 10, PM_REMOVE));
    EXPECT_EQ(m.hwnd, FakeWindow(2));
    Windows::DiscardMessagesFor(FakeWindow(1));
    EXPECT_EQ(Windows::QueuedCount(), 0u);

    // The quit is posted from another thread yet must end this thread's GetMessage, which may
    // already be waiting; the exit code arrives in wParam.
    std::thread quitter([] { Windows::PostQuitMessage(3); });
    EXPECT_FALSE(Windows::GetMessage(m, nullptr, 0, 0));
    EXPECT_EQ(m.wParam, 3u);
    quitter.join();
}

// A worker's message loop as the sound input runs one: it records what it takes until WM_QUIT.
struct TLoopRecord {
    std::vector<MSG> Taken;
    bool EndedByQuit = false;
};

DWORD RunLoop(void* Parameter) {
    auto* record = static_cast<TLoopRecord*>(Parameter);
    MSG m;
    while (Windows::GetMessage(m, nullptr, 0, 0))
        record->Taken.push_back(m);
    // After GetMessage returns false, m still holds the message that ended the loop.
    record->EndedByQuit = m.message == WM_QUIT;
    return 0;
}

TEST(ThreadMessages, WorkerLoopTakesOnlyItsOwnQueueAndWindowMessagesStay) {
    Drain();
    TLoopRecord record;
    DWORD id = 0;
    HANDLE thread = Windows::CreateThread(nullptr, 0, RunLoop, &record, 0, &id);
    ASSERT_NE(thread, nullptr);
    ASSERT_NE(id, Thread::MainThreadID());

    // Posted at once after the start, before the loop may have run: nothing is lost.
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(Windows::PostThreadMessage(id, WM_APP + 2, i, -i));
        Windows::PostMessage(FakeWindow(7), WM_APP + 3, i, 0);
    }
    // Posted last, so the 50 messages ahead of it must be taken before the loop ends.
    ASSERT_TRUE(Windows::PostThreadMessage(id, WM_QUIT, 0, 0));
    // The record has no lock, so it may be read only once the worker has ended. The timeout turns
    // a stuck loop into a failure instead of a hang.
    ASSERT_EQ(Windows::WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
    Windows::CloseHandle(thread);

    ASSERT_EQ(record.Taken.size(), 50u);
    for (size_t i = 0; i < record.Taken.size(); ++i) {
        EXPECT_EQ(record.Taken[i].message, WM_APP + 2);
        EXPECT_EQ(record.Taken[i].hwnd, nullptr);
        EXPECT_EQ(record.Taken[i].wParam, i);
        EXPECT_EQ(record.Taken[i].lParam, -static_cast<LPARAM>(i));
    }
    EXPECT_TRUE(record.EndedByQuit);

    // The window thread still has every window message and none of the worker's.
    EXPECT_EQ(Windows::QueuedCount(), 50u);
    MSG m;
    int count = 0;
    while (Windows::PeekMessage(m, nullptr, 0, 0, PM_REMOVE)) {
        EXPECT_EQ(m.message, WM_APP + 3);
        EXPECT_EQ(m.hwnd, FakeWindow(7));
        ++count;
    }
    EXPECT_EQ(count, 50);
}

TEST(ThreadMessages, QueueOfAPlainThreadIsCreatedByThePostAndPeekSeesOnlyItsOwn) {
    Drain();
    std::promise<DWORD> idPromise;
    std::promise<void> posted;
    // -1 means the worker never stored a result; 0 and 1 stand for false and true.
    std::atomic<int> sawWindowMessage{-1};
    std::atomic<int> waitedFor{-1};
    std::atomic<WPARAM> got{0};
    std::thread worker([&] {
        idPromise.set_value(Thread::CurrentThreadID());
        // Until here the worker has made no message call, so the post itself must set up its
        // queue. Waiting for both posts also ensures that a failed peek isn't just a matter of
        // timing.
        posted.get_future().wait();
        MSG m;
        sawWindowMessage = Windows::PeekMessage(m, FakeWindow(9), 0, 0, PM_NOREMOVE) ? 1 : 0;
        waitedFor = Windows::WaitMessage(1000) ? 1 : 0;
        if (Windows::GetMessage(m, nullptr, 0, 0)) got = m.wParam;
    });
    DWORD id = idPromise.get_future().get();
    Windows::PostMessage(FakeWindow(9), WM_APP + 4, 0, 0);
    ASSERT_TRUE(Windows::PostThreadMessage(id, WM_APP + 5, 77, 0));
    posted.set_value();
    worker.join();
    EXPECT_EQ(sawWindowMessage.load(), 0);
    EXPECT_EQ(waitedFor.load(), 1);
    EXPECT_EQ(got.load(), 77u);
    MSG m;
    ASSERT_TRUE(Windows::PeekMessage(m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_APP + 4);
    EXPECT_FALSE(Windows::PeekMessage(m, nullptr, 0, 0, PM_REMOVE));
}

TEST(ThreadMessages, PostToTheMainThreadJoinsTheWindowQueueAndUnknownIdsFail) {
    Drain();
    ASSERT_TRUE(Windows::PostThreadMessage(Thread::MainThreadID(), WM_APP + 6, 1, 2));
    MSG m;
    ASSERT_TRUE(Windows::PeekMessage(m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_APP + 6);
    EXPECT_EQ(m.hwnd, nullptr);

    // An id of no thread of this process (a finished thread's id, or 0).
    std::atomic<DWORD> ended{0};
    // Joining at once guarantees that the stored id belongs to a thread that has ended.
    std::thread([&] { ended = Thread::CurrentThreadID(); }).join();
    // Cleared so that the error code checked below must come from the failed post.
    Windows::SetLastError(0);
    EXPECT_FALSE(Windows::PostThreadMessage(ended.load(), WM_APP + 6, 0, 0));
    EXPECT_EQ(Windows::GetLastError(), ERROR_INVALID_THREAD_ID);
    EXPECT_FALSE(Windows::PostThreadMessage(0, WM_APP + 6, 0, 0));
    EXPECT_EQ(Windows::QueuedCount(), 0u);
}

} // namespace
} // namespace messages_test
