#include "platform/rtl/syncobjs.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

// Hand-over between two threads, as the sound thread and the window thread hand buffers over: one
// round trip is a signal to the other thread and its answer.

static void BM_SemaphoreRoundTrip(benchmark::State& state) {
    TSemaphore ping(nullptr, 0, 1, ""), pong(nullptr, 0, 1, "");
    std::atomic<bool> stop{false};
    std::thread echo([&] {
        while (ping.WaitFor(INFINITE) == wrSignaled && !stop.load())
            pong.Release();
    });
    for (auto _ : state) {
        ping.Release();
        pong.WaitFor(INFINITE);
    }
    stop = true;
    ping.Release();
    echo.join();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SemaphoreRoundTrip)->UseRealTime();

static void BM_AutoResetEventRoundTrip(benchmark::State& state) {
    TEvent ping(nullptr, false, false, ""), pong(nullptr, false, false, "");
    std::atomic<bool> stop{false};
    std::thread echo([&] {
        while (ping.WaitFor(INFINITE) == wrSignaled && !stop.load())
            pong.SetEvent();
    });
    for (auto _ : state) {
        ping.SetEvent();
        pong.WaitFor(INFINITE);
    }
    stop = true;
    ping.SetEvent();
    echo.join();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AutoResetEventRoundTrip)->UseRealTime();

// The uncontended lock the sound FIFO takes around each buffer copy.
static void BM_HandleSemaphoreLock(benchmark::State& state) {
    HANDLE lock = Windows::CreateSemaphore(nullptr, 1, 1, nullptr);
    for (auto _ : state) {
        Windows::WaitForSingleObject(lock, 10000);
        Windows::ReleaseSemaphore(lock, 1, nullptr);
    }
    Windows::CloseHandle(lock);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HandleSemaphoreLock);

// How long a timed wait on an event nobody sets lasts (at least its time-out).
static void BM_EventTimeout(benchmark::State& state) {
    TEvent e(nullptr, true, false, "");
    const uint32_t timeout = uint32_t(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(e.WaitFor(timeout));
}
BENCHMARK(BM_EventTimeout)->Arg(1)->Arg(20)->UseRealTime()->Unit(benchmark::kMillisecond);
