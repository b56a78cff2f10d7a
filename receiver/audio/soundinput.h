// Sound input: a wave-in device records 16-bit PCM into 16 rotating buffers; its notifications go to
// a thread of its own (SoundThreadProc), which copies each filled buffer into the chain's input queue
// SoundFifo, posts WM_BLOCKREADY to the main window and hands the buffer back to the device. The
// window thread takes the buffers out in the block step.
//
// Recording format: PCM, 16 bits, mono when SoundCardChannel is 0, else stereo; the nominal rate of
// the class NomSamplingFreqK (11025, 22050, 44100, 48000); each buffer holds 2048 x k frames with k =
// NomSamplingFreqK / 11 (1, 2, 4, 4). Format and buffer length are fixed when the device starts and
// stay so until it stops, whatever the settings do meanwhile.
//
// Stopping never hangs: every wait for the device and the thread is bounded, and the thread is
// joined (asked to quit when the device does not close it). A device that goes away while recording
// (a card unplugged, the sound server restarted) ends the recording; the thread posts WM_SOUNDLOST to
// the window once, which reports it and may start the input again.
//
// StartSoundInput, StopSoundInput and the accessors run on the window thread; SoundThreadProc on the
// sound thread, which touches only SoundFifo, the headers and the shared counters (atomics).
#pragma once

#include "platform/audio/mmsystem.h"
#include "platform/rtl/syncobjs.h"
#include "receiver/audio/rxchain.h"

#include <atomic>
#include <functional>
#include <mutex>

// Posted by the sound thread when the device went away while recording (no parameters).
constexpr UINT WM_SOUNDLOST = WM_APP + 0x1F6;

// A message box with an OK button: Text under Caption.
using TSoundErrorEvent = std::function<void(const AnsiString& Text, const AnsiString& Caption)>;

class TSoundInput {
public:
    static constexpr int32_t BufferCount = 16;
    static constexpr int32_t BufferBytes = TBufBufFifo::BufferSize;
    // Frames of one buffer per 11025-class step (times k).
    static constexpr int32_t FramesPerStep = 2048;
    // Bounds of the waits of StopSoundInput: for the buffers to come back after the reset, for the
    // device's close notification, and for the thread to end after it was asked to quit.
    static constexpr uint32_t BufferReturnWaitMs = 2000;
    static constexpr uint32_t CloseWaitMs = 2000;
    static constexpr uint32_t ThreadEndWaitMs = 2000;
    // The pause after each posted WM_BLOCKREADY, so that the window's queue is not flooded.
    static constexpr uint32_t PostPauseMs = 10;

    // SoundRunning: buffers are given back to the device / the input stops / the thread has ended.
    enum : int32_t { srRunning = 1, srStopping = 0, srEnded = -1 };

    explicit TSoundInput(TRxChain& Chain);
    // Stops the input.
    ~TSoundInput();
    TSoundInput(const TSoundInput&) = delete;
    TSoundInput& operator=(const TSoundInput&) = delete;

    // Where failures are shown; without it they are not shown.
    void SetOnError(TSoundErrorEvent Value) { FOnError = std::move(Value); }
    // The window that receives WM_BLOCKREADY and WM_SOUNDLOST.
    void SetWindow(HWND Value) { FWindow = Value; }

    // Starts the sound thread and opens and starts device Device (-1: the default device) in the
    // format of the chain's rate class and channel. Failures are shown ("No sound input device",
    // "  Specified device identifier is out of range" under "Kelvor - Device Open Error", ...) and
    // leave the input closed with no thread running. True when recording.
    bool StartSoundInput(int32_t Device);
    // Stops and closes the device and ends the thread; nothing when closed. Bounded.
    void StopSoundInput();

    // Whether a device is open.
    bool IsOpen() const { return WaveInHandle != nullptr; }
    // The rate class and channel of the open device, or those of the last one (0 and -1 before
    // the first start).
    int32_t GetOpenClass() const { return FOpenClass; }
    int32_t GetOpenChannel() const { return FOpenChannel; }
    // The bytes of one buffer in a rate class and channel: k x 4096 x channels.
    static uint32_t BufferLength(int32_t NomSamplingFreqK, int32_t SoundCardChannel);

    // ---- State shared with the sound thread ----
    HWAVEIN WaveInHandle = nullptr;
    HANDLE SoundThreadHandle = nullptr;
    DWORD SoundThreadId = 0;
    std::atomic<int32_t> SoundRunning{srEnded};
    // Buffers handed to the device and not yet kept back.
    std::atomic<int32_t> QueuedBuffers{0};

private:
    static DWORD SoundThreadEntry(void* Self);
    DWORD SoundThreadProc();
    // One notification of the device on the sound thread; false ends the thread.
    bool SoundMessage(const MSG& Msg);
    void Error(const AnsiString& Text, const AnsiString& Caption);
    // Posts WM_SOUNDLOST, once per start (sound thread).
    void ReportLoss();
    // Waits GraceMs for the thread to end, then asks it to quit and waits once more (bounded), and
    // forgets it.
    void EndThread(uint32_t GraceMs = 0);
    bool ThreadEnded() const;
    // The device failed at its start: closes what is open and ends the thread.
    void AbandonStart();

    TRxChain& FChain;
    TSoundErrorEvent FOnError;
    HWND FWindow = nullptr;
    // Fixed while a device records.
    std::atomic<uint32_t> FBufferLength{0};
    int32_t FOpenClass = 0;
    int32_t FOpenChannel = -1;
    // The thread reported a lost device (once per start).
    std::atomic<bool> FLostReported{false};
    // Held while the thread decides to hand a buffer back and does so, and while the window thread
    // stops the recording: once the stop has begun, no buffer goes back to the device.
    std::mutex FRequeueLock;
    alignas(16) char SoundBuffers[BufferCount][BufferBytes];
    WAVEHDR SoundHeaders[BufferCount];
};
