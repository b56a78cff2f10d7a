#include "platform/audio/mmsystem.h"

#include "platform/rtl/testclock.h"
#include "tests/platform/audio/wavein_testutil.h"
#include "tests/support/waitfor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace mmsystem_file_test {

namespace {

using namespace Wavetest;

// Opens the file device (device 0) for Format with notifications to Callback.
HWAVEIN OpenFile(const std::string& Path, const WAVEFORMATEX& Format, TCallbackThread& Callback,
                 double Speed = 1.0, bool Loop = false) {
    Mmsystem::TWaveInFile f;
    f.FileName = Path;
    f.Speed = Speed;
    f.Loop = Loop;
    Mmsystem::SetWaveInFile(f);
    EXPECT_GE(waveInGetNumDevs(), 1u);
    HWAVEIN w = nullptr;
    EXPECT_EQ(waveInOpen(&w, 0, &Format, Callback.Id(), 0, CALLBACK_THREAD), MMSYSERR_NOERROR);
    return w;
}

// Waits until the device has put at least Frames frames into the buffers (the file device follows the
// test clock: after the test moved it, the device catches up in its own time).
bool Recorded(HWAVEIN W, uint64_t Frames) {
    return TestWait::Until([&] { return Mmsystem::FramesRecorded(W) >= Frames; });
}

std::vector<int16_t> Samples(const std::vector<char>& Bytes) {
    std::vector<int16_t> s(Bytes.size() / 2);
    if (!s.empty()) std::memcpy(s.data(), Bytes.data(), s.size() * 2);
    return s;
}

// The samples of one buffer of Bytes recorded from the file at Path (ten times real time).
std::vector<int16_t> RecordOne(const std::string& Path, const WAVEFORMATEX& Format, uint32_t Bytes,
                               bool Loop = false) {
    TCallbackThread cb;
    HWAVEIN w = OpenFile(Path, Format, cb, 10.0, Loop);
    TBuffers buffers(1, Bytes);
    buffers.PrepareAndAdd(w);
    EXPECT_EQ(waveInStart(w), MMSYSERR_NOERROR);
    EXPECT_TRUE(cb.WaitFor(MM_WIM_DATA, 1));
    EXPECT_EQ(waveInClose(w), MMSYSERR_NOERROR);
    std::vector<TNote> notes = cb.Notes();
    return notes.size() > 1 ? Samples(notes[1].Data) : std::vector<int16_t>();
}

TEST(WaveInFile, RecordsTheFileInQueueOrderAndNotifiesOpenDataClose) {
    TCallbackThread cb;
    HWAVEIN w = OpenFile(WriteRamp("order.wav", 11025, 1, 11025), Pcm16(11025, 1), cb, 10.0);
    ASSERT_NE(w, nullptr);
    TBuffers buffers(4, 1000); // 500 frames each
    buffers.PrepareAndAdd(w);
    ASSERT_EQ(waveInStart(w), MMSYSERR_NOERROR);
    ASSERT_TRUE(cb.WaitFor(MM_WIM_DATA, 4));
    EXPECT_EQ(waveInClose(w), MMSYSERR_NOERROR);
    ASSERT_TRUE(cb.WaitFor(MM_WIM_CLOSE, 1));

    std::vector<TNote> notes = cb.Notes();
    ASSERT_EQ(notes.size(), 6u);
    EXPECT_EQ(notes.front().Msg, MM_WIM_OPEN);
    EXPECT_EQ(notes.back().Msg, MM_WIM_CLOSE);
    int16_t expected = 0;
    for (size_t i = 0; i < 4; ++i) {
        const TNote& n = notes[i + 1];
        EXPECT_EQ(n.Msg, MM_WIM_DATA);
        EXPECT_EQ(n.WParam, reinterpret_cast<WPARAM>(w));
        EXPECT_EQ(n.Header, &buffers.Headers[i]);
        EXPECT_EQ(n.Bytes, 1000u);
        EXPECT_EQ(n.Flags & (WHDR_DONE | WHDR_INQUEUE | WHDR_PREPARED), WHDR_DONE | WHDR_PREPARED);
        for (int16_t s : Samples(n.Data))
            ASSERT_EQ(s, expected++);
    }
    // The handle is gone.
    EXPECT_EQ(waveInStart(w), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveInClose(w), MMSYSERR_INVALHANDLE);
}

// The device's pace runs on the test clock: 200 ms are 20 chunks of 10 ms.
TEST(WaveInFile, StopReturnsThePartialBufferAndKeepsTheEmptyOnesQueued) {
    TTestClock clock;
    TCallbackThread cb;
    HWAVEIN w = OpenFile(WriteRamp("stop.wav", 11025, 2, 22050), Pcm16(11025, 2), cb);
    ASSERT_NE(w, nullptr);
    TBuffers buffers(3, 11025 * 4); // one second each
    buffers.PrepareAndAdd(w);
    ASSERT_EQ(waveInStart(w), MMSYSERR_NOERROR);
    clock.Advance(200);
    ASSERT_TRUE(Recorded(w, 20 * 110));
    ASSERT_EQ(waveInStop(w), MMSYSERR_NOERROR);
    ASSERT_TRUE(cb.WaitFor(MM_WIM_DATA, 1));

    WAVEHDR& first = buffers.Headers[0];
    EXPECT_TRUE(first.dwFlags & WHDR_DONE);
    EXPECT_GT(first.dwBytesRecorded, 0u);
    EXPECT_LT(first.dwBytesRecorded, first.dwBufferLength / 2);
    EXPECT_EQ(first.dwBytesRecorded % 4, 0u);
    EXPECT_EQ(first.dwBytesRecorded, 20u * 110 * 4) << "exactly what was due";
    // Nothing more is recorded while stopped; the others are still queued, so close is refused.
    const uint64_t stoppedAt = Mmsystem::FramesRecorded(w);
    clock.Advance(100);
    EXPECT_EQ(cb.Count(MM_WIM_DATA), 1u);
    EXPECT_EQ(Mmsystem::FramesRecorded(w), stoppedAt);
    EXPECT_EQ(waveInClose(w), WAVERR_STILLPLAYING);
    EXPECT_EQ(waveInUnprepareHeader(w, &buffers.Headers[1], sizeof(WAVEHDR)), WAVERR_STILLPLAYING);

    // Recording goes on where it stopped, into the next buffer.
    ASSERT_EQ(waveInStart(w), MMSYSERR_NOERROR);
    clock.Advance(100);
    ASSERT_TRUE(Recorded(w, stoppedAt + 10 * 110));
    ASSERT_EQ(waveInReset(w), MMSYSERR_NOERROR);
    ASSERT_TRUE(cb.WaitFor(MM_WIM_DATA, 3));
    EXPECT_GT(buffers.Headers[1].dwBytesRecorded, 0u);
    EXPECT_EQ(buffers.Headers[2].dwBytesRecorded, 0u);
    // Each part is the file without a gap; the second goes on from the first (a chunk of 10 ms that
    // was being read when the stop came may be dropped, as with a card).
    std::vector<TNote> notes = cb.Notes();
    std::vector<int16_t> before = Samples(notes[1].Data), after = Samples(notes[2].Data);
    for (size_t i = 0; i < before.size(); ++i)
        ASSERT_EQ(before[i], static_cast<int16_t>(i)) << i;
    for (size_t i = 1; i < after.size(); ++i)
        ASSERT_EQ(after[i], after[0] + static_cast<int16_t>(i)) << i;
    EXPECT_GE(after[0], before.back() + 1);
    EXPECT_LE(after[0], before.back() + 1 + 2 * 110);
    buffers.Unprepare(w);
    EXPECT_EQ(waveInClose(w), MMSYSERR_NOERROR);
    ASSERT_TRUE(cb.WaitFor(MM_WIM_CLOSE, 1));
    EXPECT_EQ(cb.Notes().back().Msg, MM_WIM_CLOSE);
}

TEST(WaveInFile, ResetReturnsEveryBufferWithWhatItRecorded) {
    TTestClock clock;
    TCallbackThread cb;
    HWAVEIN w = OpenFile(WriteRamp("reset.wav", 22050, 1, 22050), Pcm16(22050, 1), cb);
    ASSERT_NE(w, nullptr);
    TBuffers buffers(16, 8192); // the receiver's count and its 22050-class mono length
    buffers.PrepareAndAdd(w);
    ASSERT_EQ(waveInStart(w), MMSYSERR_NOERROR);
    clock.Advance(186 + 60); // one buffer (186 ms) and a part of the next
    ASSERT_TRUE(cb.WaitFor(MM_WIM_DATA, 1));
    ASSERT_TRUE(Recorded(w, 4096 + 220));
    ASSERT_EQ(waveInReset(w), MMSYSERR_NOERROR);
    ASSERT_TRUE(cb.WaitFor(MM_WIM_DATA, 16));
    std::vector<TNote> notes = cb.Notes();
    ASSERT_EQ(notes.size(), 17u);
    // Full buffers, then the one being filled with its part, then the untouched ones, in queue order.
    size_t full = 0, partial = 0;
    for (size_t i = 1; i <= 16; ++i) {
        EXPECT_EQ(notes[i].Header, &buffers.Headers[i - 1]);
        EXPECT_TRUE(notes[i].Flags & WHDR_DONE);
        if (notes[i].Bytes == 8192u) {
            EXPECT_EQ(partial, 0u);
            EXPECT_EQ(full, i - 1);
            ++full;
        } else if (notes[i].Bytes > 0) {
            EXPECT_EQ(partial, 0u);
            EXPECT_EQ(notes[i].Bytes % 2, 0u);
            ++partial;
        }
    }
    EXPECT_GE(full, 1u);
    EXPECT_EQ(partial, 1u);
    buffers.Unprepare(w);
    EXPECT_EQ(waveInClose(w), MMSYSERR_NOERROR);
    ASSERT_TRUE(cb.WaitFor(MM_WIM_CLOSE, 1));
}

// The receiver's way: 16 buffers, each given back to the device from the notification thread until
// the input stops; then stop, reset, wait for all, unprepare, close. Every sample arrives once, in
// order, and every buffer comes back before MM_WIM_CLOSE. As in the receiver, a buffer is given back
// and the input stopped under one lock: a buffer given back after the reset would stay queued.
TEST(WaveInFile, ReceiverLoopGetsEverySampleOnceAndAllBuffersBeforeClose) {
    TCallbackThread cb;
    std::mutex requeue;
    bool running = true;
    std::atomic<int> queued{0};
    HWAVEIN w = nullptr;
    cb.OnData = [&](WAVEHDR* h) {
        {
            std::lock_guard<std::mutex> lock(requeue);
            if (running) {
                h->dwBufferLength = 4096;
                if (waveInAddBuffer(w, h, sizeof(WAVEHDR)) == MMSYSERR_NOERROR) return;
            }
        }
        --queued;
        TestWait::Notify();
    };
    w = OpenFile(WriteRamp("loop.wav", 11025, 1, 11025 * 10), Pcm16(11025, 1), cb, 20.0);
    ASSERT_NE(w, nullptr);
    TBuffers buffers(16, 4096);
    buffers.PrepareAndAdd(w);
    queued = 16;
    ASSERT_EQ(waveInStart(w), MMSYSERR_NOERROR);
    ASSERT_TRUE(cb.WaitFor(MM_WIM_DATA, 40));
    {
        std::lock_guard<std::mutex> lock(requeue);
        running = false;
    }
    ASSERT_EQ(waveInStop(w), MMSYSERR_NOERROR);
    ASSERT_EQ(waveInReset(w), MMSYSERR_NOERROR);
    ASSERT_TRUE(TestWait::Until([&] { return queued.load() == 0; }));
    buffers.Unprepare(w);
    ASSERT_EQ(waveInClose(w), MMSYSERR_NOERROR);
    ASSERT_TRUE(cb.WaitFor(MM_WIM_CLOSE, 1));

    std::vector<TNote> notes = cb.Notes();
    EXPECT_EQ(notes.back().Msg, MM_WIM_CLOSE);
    size_t sample = 0;
    for (const TNote& n : notes) {
        if (n.Msg != MM_WIM_DATA) continue;
        for (int16_t s : Samples(n.Data))
            ASSERT_EQ(s, static_cast<int16_t>(sample++ % 30000));
    }
    EXPECT_GE(sample, 40u * 2048);
}

// On the test clock: a buffer of 0.25 s comes when 0.25 s (divided by the speed factor) have passed,
// not a millisecond before; the file's 2 s when 2 s have.
TEST(WaveInFile, DeliversAtThePaceOfRealTimeOrTheSpeedFactor) {
    struct TCase {
        double Speed;
        uint32_t Before, First, Last; // ms of the test clock
    };
    for (const TCase& c : {TCase{1.0, 249, 250, 2000}, TCase{4.0, 62, 63, 500}}) {
        SCOPED_TRACE(c.Speed);
        TTestClock clock;
        TCallbackThread cb;
        HWAVEIN w = OpenFile(WriteRamp("pace.wav", 48000, 2, 96000), Pcm16(48000, 2), cb, c.Speed);
        ASSERT_NE(w, nullptr);
        TBuffers buffers(8, 48000); // 0.25 s each: the file's 2 s
        buffers.PrepareAndAdd(w);
        const uint64_t start = Windows::GetTickCount64();
        ASSERT_EQ(waveInStart(w), MMSYSERR_NOERROR);
        clock.Advance(c.Before);
        // Every chunk of 10 ms due by then has been recorded, but not the whole buffer.
        const uint64_t due = uint64_t(c.Before * c.Speed * 48) / 480 * 480;
        ASSERT_TRUE(Recorded(w, due));
        EXPECT_EQ(cb.Count(MM_WIM_DATA), 0u);
        clock.Advance(c.First - c.Before);
        ASSERT_TRUE(cb.WaitFor(MM_WIM_DATA, 1));
        EXPECT_EQ(cb.Notes()[1].At - start, c.First);
        clock.Advance(c.Last - c.First);
        ASSERT_TRUE(cb.WaitFor(MM_WIM_DATA, 8));
        EXPECT_EQ(cb.Notes()[8].At - start, c.Last);
        EXPECT_EQ(waveInClose(w), MMSYSERR_NOERROR);
    }
}

TEST(WaveInFile, ConvertsChannelsAndRateAndRecordsSilenceAfterTheEnd) {
    // Stereo 22050 Hz with left 1000 + 2n, right 3000: mono 11025 Hz takes every second frame's mean.
    std::vector<int16_t> s;
    for (int n = 0; n < 200; ++n) {
        s.push_back(static_cast<int16_t>(1000 + 2 * n));
        s.push_back(3000);
    }
    std::vector<int16_t> got =
        RecordOne(WriteWav("conv.wav", 22050, 2, 16, Bytes16(s)), Pcm16(11025, 1), 2 * 150);
    ASSERT_EQ(got.size(), 150u);
    for (int n = 0; n < 100; ++n)
        EXPECT_EQ(got[n], (1000 + 4 * n + 3000) / 2) << n;
    for (int n = 100; n < 150; ++n)
        EXPECT_EQ(got[n], 0) << n; // past the end

    // Mono 8000 Hz ramp into stereo 11025 Hz: both channels the same, interpolated on the ramp.
    std::vector<int16_t> ramp(400);
    for (int n = 0; n < 400; ++n)
        ramp[n] = static_cast<int16_t>(10 * n);
    got = RecordOne(WriteWav("ramp8k.wav", 8000, 1, 16, Bytes16(ramp)), Pcm16(11025, 2), 4 * 500);
    ASSERT_EQ(got.size(), 1000u);
    for (int n = 0; n < 500; ++n) {
        EXPECT_EQ(got[2 * n], got[2 * n + 1]);
        EXPECT_NEAR(got[2 * n], 10.0 * n * 8000 / 11025, 1.0) << n;
    }
}

TEST(WaveInFile, LoopsWhenAsked) {
    std::vector<int16_t> got =
        RecordOne(WriteRamp("short.wav", 11025, 1, 100), Pcm16(11025, 1), 2 * 250, true);
    ASSERT_EQ(got.size(), 250u);
    for (int n = 0; n < 250; ++n)
        EXPECT_EQ(got[n], n % 100) << n;
}

TEST(WaveInFile, DeviceLossHandsBackTheBuffersAndIsReportedOnce) {
    TTestClock clock;
    TCallbackThread cb;
    std::atomic<bool> running{true};
    std::atomic<int> readded{0};
    HWAVEIN w = nullptr;
    cb.OnData = [&](WAVEHDR* h) {
        if (running && waveInAddBuffer(w, h, sizeof(WAVEHDR)) == MMSYSERR_NOERROR) {
            ++readded;
            TestWait::Notify();
        }
    };
    w = OpenFile(WriteRamp("lost.wav", 11025, 1, 11025 * 4), Pcm16(11025, 1), cb, 1.0);
    ASSERT_NE(w, nullptr);
    TBuffers buffers(4, 2000);
    buffers.PrepareAndAdd(w);
    ASSERT_EQ(waveInStart(w), MMSYSERR_NOERROR);
    clock.Advance(182); // two buffers of 1000 frames
    ASSERT_TRUE(cb.WaitFor(MM_WIM_DATA, 2));
    EXPECT_EQ(Mmsystem::DeviceError(w), MMSYSERR_NOERROR);
    clock.Advance(40); // and a part of the third
    ASSERT_TRUE(Recorded(w, 2000 + 3 * 110));
    ASSERT_EQ(Mmsystem::SimulateDeviceLoss(w), MMSYSERR_NOERROR);
    ASSERT_TRUE(cb.WaitFor(MM_WIM_DEVICELOST, 1));
    EXPECT_EQ(Mmsystem::DeviceError(w), MMSYSERR_NODRIVER);

    // The thread has given the returned buffers back; they stay queued without data, nothing spins.
    ASSERT_TRUE(TestWait::Until([&] { return readded.load() >= 6; }));
    const uint64_t lostAt = Mmsystem::FramesRecorded(w);
    clock.Advance(300);
    EXPECT_EQ(Mmsystem::FramesRecorded(w), lostAt);
    std::vector<TNote> notes = cb.Notes();
    size_t lost = 0, dataBefore = 0, dataAfter = 0;
    for (const TNote& n : notes) {
        if (n.Msg == MM_WIM_DEVICELOST) {
            ++lost;
            EXPECT_EQ(n.LParam, static_cast<LPARAM>(MMSYSERR_NODRIVER));
            EXPECT_EQ(n.WParam, reinterpret_cast<WPARAM>(w));
        } else if (n.Msg == MM_WIM_DATA) {
            ++(lost ? dataAfter : dataBefore);
        }
    }
    EXPECT_EQ(lost, 1u);
    EXPECT_EQ(dataAfter, 0u);
    // Two filled, then the four queued at the loss; every buffer before those four came back full.
    ASSERT_EQ(dataBefore, 2u + 4u);
    size_t full = 0;
    for (const TNote& n : notes)
        if (n.Msg == MM_WIM_DATA && full < dataBefore - 4) {
            EXPECT_EQ(n.Bytes, 2000u);
            ++full;
        }
    bool partialSeen = false;
    for (size_t i = notes.size() - 5; i < notes.size() - 1; ++i)
        partialSeen |= notes[i].Bytes > 0 && notes[i].Bytes < 2000;
    EXPECT_TRUE(partialSeen);
    EXPECT_EQ(waveInStart(w), MMSYSERR_NODRIVER);

    running = false;
    EXPECT_EQ(waveInStop(w), MMSYSERR_NOERROR);
    EXPECT_EQ(waveInReset(w), MMSYSERR_NOERROR);
    ASSERT_TRUE(cb.WaitFor(MM_WIM_DATA, 10));
    buffers.Unprepare(w);
    EXPECT_EQ(waveInClose(w), MMSYSERR_NOERROR);
    ASSERT_TRUE(cb.WaitFor(MM_WIM_CLOSE, 1));
    EXPECT_EQ(cb.Count(MM_WIM_DEVICELOST), 1u);
    EXPECT_EQ(Mmsystem::DeviceError(w), MMSYSERR_INVALHANDLE);
}

TEST(WaveInFile, OpenChecksDeviceFormatAndCallback) {
    TCallbackThread cb;
    Mmsystem::TWaveInFile f;
    f.FileName = WriteRamp("checks.wav", 11025, 1, 1000);
    Mmsystem::SetWaveInFile(f);
    const UINT count = waveInGetNumDevs();
    ASSERT_GE(count, 1u);
    WAVEINCAPSA caps;
    ASSERT_EQ(waveInGetDevCapsA(0, &caps, sizeof(caps)), MMSYSERR_NOERROR);
    EXPECT_EQ(std::string(caps.szPname).rfind("WAV file kelvor_wavein_", 0), 0u) << caps.szPname;
    EXPECT_EQ(std::strlen(caps.szPname), static_cast<size_t>(MAXPNAMELEN - 1));
    EXPECT_EQ(waveInGetDevCapsA(count, &caps, sizeof(caps)), MMSYSERR_BADDEVICEID);

    const WAVEFORMATEX good = Pcm16(11025, 1);
    HWAVEIN w = reinterpret_cast<HWAVEIN>(1);
    EXPECT_EQ(waveInOpen(&w, count, &good, cb.Id(), 0, CALLBACK_THREAD), MMSYSERR_BADDEVICEID);
    EXPECT_EQ(w, nullptr);

    struct TCase {
        const char* What;
        WAVEFORMATEX Format;
    };
    std::vector<TCase> bad;
    auto add = [&](const char* what, auto change) {
        WAVEFORMATEX f = good;
        change(f);
        bad.push_back({what, f});
    };
    add("8 bits", [](WAVEFORMATEX& f) { f.wBitsPerSample = 8; });
    add("3 channels", [](WAVEFORMATEX& f) { f = Pcm16(11025, 3); });
    add("not PCM", [](WAVEFORMATEX& f) { f.wFormatTag = 3; });
    add("rate 4000", [](WAVEFORMATEX& f) { f = Pcm16(4000, 1); });
    add("block alignment", [](WAVEFORMATEX& f) { f.nBlockAlign = 4; });
    add("bytes per second", [](WAVEFORMATEX& f) { f.nAvgBytesPerSec = 11025; });
    for (const TCase& c : bad) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(waveInOpen(&w, 0, &c.Format, cb.Id(), 0, CALLBACK_THREAD), WAVERR_BADFORMAT);
        EXPECT_EQ(waveInOpen(nullptr, 0, &c.Format, 0, 0, WAVE_FORMAT_QUERY), WAVERR_BADFORMAT);
    }
    for (uint32_t rate : {11025u, 22050u, 44100u, 48000u})
        for (uint16_t channels : {1, 2}) {
            WAVEFORMATEX f = Pcm16(rate, channels);
            EXPECT_EQ(waveInOpen(nullptr, WAVE_MAPPER, &f, 0, 0, WAVE_FORMAT_QUERY), MMSYSERR_NOERROR);
        }
    EXPECT_EQ(waveInOpen(&w, 0, nullptr, cb.Id(), 0, CALLBACK_THREAD), MMSYSERR_INVALPARAM);
    EXPECT_EQ(waveInOpen(&w, 0, &good, 0, 0, CALLBACK_THREAD), MMSYSERR_INVALPARAM);
    EXPECT_EQ(waveInOpen(&w, 0, &good, 1, 0, 0x00030000), MMSYSERR_INVALFLAG); // a callback function
    EXPECT_EQ(cb.Count(MM_WIM_OPEN), 0u);

    // WAVE_MAPPER is device 0; buffers must be prepared; stale handles fail.
    ASSERT_EQ(waveInOpen(&w, WAVE_MAPPER, &good, cb.Id(), 0, CALLBACK_THREAD), MMSYSERR_NOERROR);
    std::vector<char> memory(64);
    WAVEHDR h;
    h.lpData = memory.data();
    h.dwBufferLength = 64;
    EXPECT_EQ(waveInAddBuffer(w, &h, sizeof(h)), WAVERR_UNPREPARED);
    EXPECT_EQ(waveInAddBuffer(w, &h, sizeof(h) - 1), MMSYSERR_INVALPARAM);
    ASSERT_EQ(waveInPrepareHeader(w, &h, sizeof(h)), MMSYSERR_NOERROR);
    h.dwBufferLength = 1;
    EXPECT_EQ(waveInAddBuffer(w, &h, sizeof(h)), MMSYSERR_INVALPARAM); // less than a frame
    EXPECT_EQ(waveInClose(w), MMSYSERR_NOERROR);
    EXPECT_EQ(waveInPrepareHeader(w, &h, sizeof(h)), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveInReset(w), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveInReset(nullptr), MMSYSERR_INVALHANDLE);
}

TEST(WaveInFile, NotificationsToAWindowGoToTheWindowQueue) {
    Mmsystem::TWaveInFile f;
    f.FileName = WriteRamp("window.wav", 11025, 1, 1000);
    f.Speed = 10;
    Mmsystem::SetWaveInFile(f);
    MSG m;
    while (Windows::PeekMessage(m, nullptr, 0, 0, PM_REMOVE)) {
    }
    const WAVEFORMATEX format = Pcm16(11025, 1);
    HWND wnd = reinterpret_cast<HWND>(0x4321);
    HWAVEIN w = nullptr;
    ASSERT_EQ(waveInOpen(&w, 0, &format, reinterpret_cast<uintptr_t>(wnd), 0, CALLBACK_WINDOW),
              MMSYSERR_NOERROR);
    TBuffers buffers(1, 200);
    buffers.PrepareAndAdd(w);
    ASSERT_EQ(waveInStart(w), MMSYSERR_NOERROR);
    std::vector<UINT> got;
    // Each posted message wakes the wait.
    TestWait::Until([&] { return got.size() >= 2; }, TestWait::DefaultLimit,
                    [&] {
                        while (got.size() < 2 && Windows::PeekMessage(m, wnd, 0, 0, PM_REMOVE))
                            got.push_back(m.message);
                    });
    ASSERT_EQ(got, (std::vector<UINT>{MM_WIM_OPEN, MM_WIM_DATA}));
    EXPECT_EQ(waveInClose(w), MMSYSERR_NOERROR);
    ASSERT_TRUE(Windows::PeekMessage(m, wnd, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, MM_WIM_CLOSE);
}

TEST(WaveInFile, UnreadableFilesAreRefusedAtOpen) {
    TCallbackThread cb;
    const WAVEFORMATEX format = Pcm16(11025, 1);
    std::string text = testing::TempDir() + "kelvor_wavein_" + std::to_string(::getpid()) + "_text.wav";
    FILE* out = std::fopen(text.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fputs("not a sound file at all", out);
    std::fclose(out);
    for (const std::string& path : {text, testing::TempDir() + "kelvor_wavein_missing.wav"}) {
        Mmsystem::TWaveInFile f;
        f.FileName = path;
        Mmsystem::SetWaveInFile(f);
        HWAVEIN w = nullptr;
        EXPECT_EQ(waveInOpen(&w, 0, &format, cb.Id(), 0, CALLBACK_THREAD), MMSYSERR_NODRIVER) << path;
        EXPECT_EQ(w, nullptr);
    }
    std::remove(text.c_str());
}

TEST(WaveInFile, EnvironmentChoosesTheFileWhenNoHookIsSet) {
    std::string path = WriteRamp("env.wav", 11025, 1, 100);
    ::setenv("KELVOR_WAVEIN_FILE", path.c_str(), 1);
    ::setenv("KELVOR_WAVEIN_LOOP", "1", 1);
    ::setenv("KELVOR_WAVEIN_SPEED", "2.5", 1);
    Mmsystem::SetWaveInFile({});
    Mmsystem::TWaveInFile f = Mmsystem::WaveInFile();
    EXPECT_EQ(f.FileName, path);
    EXPECT_TRUE(f.Loop);
    EXPECT_DOUBLE_EQ(f.Speed, 2.5);
    ::setenv("KELVOR_WAVEIN_SPEED", "fast", 1);
    ::setenv("KELVOR_WAVEIN_LOOP", "0", 1);
    f = Mmsystem::WaveInFile();
    EXPECT_DOUBLE_EQ(f.Speed, 1.0);
    EXPECT_FALSE(f.Loop);
    ASSERT_GE(waveInGetNumDevs(), 1u);
    WAVEINCAPSA caps;
    ASSERT_EQ(waveInGetDevCapsA(WAVE_MAPPER, &caps, sizeof(caps)), MMSYSERR_NOERROR);
    EXPECT_EQ(std::string(caps.szPname).rfind("WAV file", 0), 0u);

    // The hook wins over the environment.
    Mmsystem::TWaveInFile hook;
    hook.FileName = "/elsewhere.wav";
    Mmsystem::SetWaveInFile(hook);
    EXPECT_EQ(Mmsystem::WaveInFile().FileName, "/elsewhere.wav");
    ::unsetenv("KELVOR_WAVEIN_FILE");
    ::unsetenv("KELVOR_WAVEIN_LOOP");
    ::unsetenv("KELVOR_WAVEIN_SPEED");
    Mmsystem::SetWaveInFile({});
    EXPECT_TRUE(Mmsystem::WaveInFile().FileName.empty());
}

} // namespace
} // namespace mmsystem_file_test
