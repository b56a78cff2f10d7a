// Helpers of the wave-in tests: WAV files written for a test, and a thread that receives the
// device's notifications from its own message queue, as the receiver's sound thread does.
#pragma once

#include "platform/audio/mmsystem.h"
#include "platform/rtl/messages.h"
#include "platform/rtl/thread.h"
#include "platform/rtl/winbase.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace Wavetest {

// A WAV file of the given format around Data, in the test's temporary folder.
inline std::string WriteWav(const std::string& Name, uint32_t Rate, uint16_t Channels, uint16_t Bits,
                            const std::vector<uint8_t>& Data, uint16_t Tag = WAVE_FORMAT_PCM) {
    std::string path = testing::TempDir() + "kelvor_wavein_" + std::to_string(::getpid()) + "_" + Name;
    // The files go when the test process ends.
    static struct TWritten {
        std::vector<std::string> Paths;
        ~TWritten() {
            for (const std::string& p : Paths)
                std::remove(p.c_str());
        }
    } written;
    written.Paths.push_back(path);
    auto u16 = [](std::vector<uint8_t>& v, uint32_t x) {
        v.push_back(static_cast<uint8_t>(x));
        v.push_back(static_cast<uint8_t>(x >> 8));
    };
    auto u32 = [&](std::vector<uint8_t>& v, uint32_t x) {
        u16(v, x & 0xFFFF);
        u16(v, x >> 16);
    };
    std::vector<uint8_t> f = {'R', 'I', 'F', 'F'};
    u32(f, static_cast<uint32_t>(36 + Data.size()));
    for (char c : std::string("WAVEfmt "))
        f.push_back(static_cast<uint8_t>(c));
    const uint16_t align = static_cast<uint16_t>(Channels * Bits / 8);
    u32(f, 16);
    u16(f, Tag);
    u16(f, Channels);
    u32(f, Rate);
    u32(f, Rate * align);
    u16(f, align);
    u16(f, Bits);
    for (char c : std::string("data"))
        f.push_back(static_cast<uint8_t>(c));
    u32(f, static_cast<uint32_t>(Data.size()));
    f.insert(f.end(), Data.begin(), Data.end());
    FILE* out = std::fopen(path.c_str(), "wb");
    EXPECT_NE(out, nullptr);
    if (out) {
        std::fwrite(f.data(), 1, f.size(), out);
        std::fclose(out);
    }
    return path;
}

inline std::vector<uint8_t> Bytes16(const std::vector<int16_t>& Samples) {
    std::vector<uint8_t> b;
    for (int16_t s : Samples) {
        b.push_back(static_cast<uint8_t>(s & 0xFF));
        b.push_back(static_cast<uint8_t>((s >> 8) & 0xFF));
    }
    return b;
}

// A 16-bit file whose sample n (interleaved) is n modulo 30000: any lost, repeated or reordered
// sample shows.
inline std::string WriteRamp(const std::string& Name, uint32_t Rate, uint16_t Channels, size_t Frames) {
    std::vector<int16_t> s(Frames * Channels);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<int16_t>(i % 30000);
    return WriteWav(Name, Rate, Channels, 16, Bytes16(s));
}

inline WAVEFORMATEX Pcm16(uint32_t Rate, uint16_t Channels) {
    WAVEFORMATEX f;
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = Channels;
    f.nSamplesPerSec = Rate;
    f.wBitsPerSample = 16;
    f.nBlockAlign = static_cast<uint16_t>(2 * Channels);
    f.nAvgBytesPerSec = Rate * f.nBlockAlign;
    return f;
}

// One notification as the callback thread took it.
struct TNote {
    UINT Msg = 0;
    WPARAM WParam = 0;
    LPARAM LParam = 0;
    WAVEHDR* Header = nullptr;
    uint32_t Bytes = 0; // dwBytesRecorded when it arrived
    uint32_t Flags = 0;
    std::vector<char> Data; // the recorded bytes
    uint64_t At = 0;        // the tick count when it was taken (the test clock's, while it is on)
};

// The receiving thread: takes the notifications from its own queue until MM_WIM_CLOSE (or WM_QUIT)
// and keeps them. OnData, when set, runs on that thread for each MM_WIM_DATA (a receiver gives the
// buffer back to the device there).
class TCallbackThread {
public:
    std::function<void(WAVEHDR*)> OnData;

    TCallbackThread() {
        std::promise<DWORD> id;
        auto ready = id.get_future();
        FThread = std::thread([this, &id] {
            id.set_value(Thread::CurrentThreadID());
            MSG m;
            while (Windows::GetMessage(m, nullptr, 0, 0)) {
                TNote n;
                n.Msg = m.message;
                n.WParam = m.wParam;
                n.LParam = m.lParam;
                n.At = Windows::GetTickCount64();
                if (m.message == MM_WIM_DATA) {
                    n.Header = reinterpret_cast<WAVEHDR*>(m.lParam);
                    n.Bytes = n.Header->dwBytesRecorded;
                    n.Flags = n.Header->dwFlags;
                    n.Data.assign(n.Header->lpData, n.Header->lpData + n.Bytes);
                }
                {
                    std::lock_guard<std::mutex> g(FLock);
                    FNotes.push_back(std::move(n));
                }
                FChanged.notify_all();
                if (m.message == MM_WIM_DATA && OnData) OnData(reinterpret_cast<WAVEHDR*>(m.lParam));
                if (m.message == MM_WIM_CLOSE) break;
            }
        });
        FId = ready.get();
    }
    ~TCallbackThread() {
        Windows::PostThreadMessage(FId, WM_QUIT, 0, 0);
        FThread.join();
    }
    TCallbackThread(const TCallbackThread&) = delete;
    TCallbackThread& operator=(const TCallbackThread&) = delete;

    uintptr_t Id() const { return FId; }

    // Waits at most Ms milliseconds until Count notifications Msg have come.
    bool WaitFor(UINT Msg, size_t Count, int Ms = 5000) {
        std::unique_lock<std::mutex> g(FLock);
        return FChanged.wait_for(g, std::chrono::milliseconds(Ms), [&] { return CountLocked(Msg) >= Count; });
    }
    size_t Count(UINT Msg) {
        std::lock_guard<std::mutex> g(FLock);
        return CountLocked(Msg);
    }
    std::vector<TNote> Notes() {
        std::lock_guard<std::mutex> g(FLock);
        return FNotes;
    }

private:
    size_t CountLocked(UINT Msg) const {
        size_t n = 0;
        for (const TNote& note : FNotes)
            n += note.Msg == Msg;
        return n;
    }

    std::thread FThread;
    DWORD FId = 0;
    std::mutex FLock;
    std::condition_variable FChanged;
    std::vector<TNote> FNotes;
};

// Recording buffers with their headers, prepared for a device.
struct TBuffers {
    std::vector<std::vector<char>> Memory;
    std::vector<WAVEHDR> Headers;

    TBuffers(size_t Count, uint32_t Bytes) : Memory(Count, std::vector<char>(Bytes)), Headers(Count) {
        for (size_t i = 0; i < Count; ++i) {
            Headers[i].lpData = Memory[i].data();
            Headers[i].dwBufferLength = Bytes;
        }
    }
    void PrepareAndAdd(HWAVEIN W) {
        for (WAVEHDR& h : Headers) {
            ASSERT_EQ(waveInPrepareHeader(W, &h, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
            ASSERT_EQ(waveInAddBuffer(W, &h, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
        }
    }
    void Unprepare(HWAVEIN W) {
        for (WAVEHDR& h : Headers)
            EXPECT_EQ(waveInUnprepareHeader(W, &h, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    }
};

} // namespace Wavetest
