#include "receiver/audio/soundinput.h"

#include "platform/rtl/sysutils.h"
#include "platform/rtl/winbase.h"

#include <cstring>

namespace {

// The text of a failed open, by the device's result.
AnsiString OpenErrorText(MMRESULT Result) {
    switch (Result) {
    case MMSYSERR_BADDEVICEID:
        return "  Specified device identifier is out of range";
    case MMSYSERR_ALLOCATED:
        return "  Specified resource is already allocated";
    case MMSYSERR_NODRIVER:
        return "  No device driver is present";
    case MMSYSERR_NOMEM:
        return "  Unable to allocate or lock memory";
    case WAVERR_BADFORMAT:
        return "  Attempted to open with an unsupported waveform-audio format\n";
    default:
        return " Unrecognized ERROR ";
    }
}

// Sleeps in steps of 10 ms until Done answers true or TimeoutMs have passed; the answer of Done.
template <class TDone> bool WaitUntil(TDone Done, uint32_t TimeoutMs) {
    const uint64_t end = Windows::GetTickCount64() + TimeoutMs;
    while (!Done()) {
        if (Windows::GetTickCount64() >= end) return Done();
        Windows::Sleep(10);
    }
    return true;
}

} // namespace

TSoundInput::TSoundInput(TRxChain& Chain) : FChain(Chain) {
    std::memset(SoundBuffers, 0, sizeof SoundBuffers);
}

TSoundInput::~TSoundInput() {
    StopSoundInput();
    EndThread();
}

uint32_t TSoundInput::BufferLength(int32_t NomSamplingFreqK, int32_t SoundCardChannel) {
    // The decimation of the class is also its number of 2048-frame steps per buffer; a class that is
    // none of 22, 44 and 48 records as the 11025 class, as the block step reads it.
    const uint32_t k = uint32_t(TRxChain::InputDecimation(NomSamplingFreqK));
    const uint32_t channels = SoundCardChannel == 0 ? 1 : 2;
    return k * FramesPerStep * 2 * channels;
}

void TSoundInput::Error(const AnsiString& Text, const AnsiString& Caption) {
    if (FOnError) FOnError(Text, Caption);
}

bool TSoundInput::StartSoundInput(int32_t Device) {
    // A device still open is stopped first; a thread of an earlier start is ended (it has ended
    // already when its device was stopped).
    if (IsOpen()) StopSoundInput();
    SoundRunning = srStopping;
    EndThread();

    FLostReported = false;
    SoundThreadHandle = Windows::CreateThread(nullptr, 0, &SoundThreadEntry, this, 0, &SoundThreadId);
    if (!SoundThreadHandle) {
        Error("SoundThread start failed!", "Error");
        return false;
    }
    QueuedBuffers = 0;

    if (waveInGetNumDevs() < 1) {
        Error("No sound input device", "Error");
        AbandonStart();
        return false;
    }

    const int32_t channel = FChain.SoundCardChannel;
    WAVEFORMATEX format;
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = uint16_t(channel == 0 ? 1 : 2);
    format.nSamplesPerSec = FChain.NominalRate();
    format.wBitsPerSample = 16;
    format.nBlockAlign = uint16_t(2 * format.nChannels);
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    format.cbSize = 0;
    FBufferLength = BufferLength(FChain.NomSamplingFreqK, channel);

    HWAVEIN handle = nullptr;
    const MMRESULT opened = waveInOpen(&handle, UINT(Device < 0 ? WAVE_MAPPER : uint32_t(Device)), &format,
                                       uintptr_t(SoundThreadId), 0, CALLBACK_THREAD);
    if (opened != MMSYSERR_NOERROR) {
        Error(OpenErrorText(opened), "Kelvor - Device Open Error");
        AbandonStart();
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(FRequeueLock);
        WaveInHandle = handle;
    }
    FOpenClass = FChain.NomSamplingFreqK;
    FOpenChannel = channel;

    for (double& v : FChain.SlowSpectrum)
        v = 0.0;

    for (int32_t i = 0; i < BufferCount; ++i) {
        WAVEHDR& h = SoundHeaders[i];
        h = WAVEHDR();
        h.lpData = SoundBuffers[i];
        h.dwBufferLength = FBufferLength;
        MMRESULT r = waveInPrepareHeader(WaveInHandle, &h, sizeof(WAVEHDR));
        if (r != MMSYSERR_NOERROR) {
            Error(Sysutils::Format("  Error in Prepare Header (%d)! ", int(r)), "*Error*");
            AbandonStart();
            return false;
        }
        r = waveInAddBuffer(WaveInHandle, &h, sizeof(WAVEHDR));
        if (r != MMSYSERR_NOERROR) {
            Error(Sysutils::Format("  Error in AddBuffer (%d)! ", int(r)), "*Error*");
            AbandonStart();
            return false;
        }
        ++QueuedBuffers;
    }

    SoundRunning = srRunning;
    if (waveInStart(WaveInHandle) != MMSYSERR_NOERROR) {
        Error("  Error in Start! \n", "Error");
        AbandonStart();
        return false;
    }
    FChain.WaveInOpen = 1;
    return true;
}

void TSoundInput::AbandonStart() {
    {
        std::lock_guard<std::mutex> lock(FRequeueLock);
        SoundRunning = srStopping;
    }
    if (WaveInHandle) {
        // Buffers already queued come back with the reset; the thread counts them down.
        waveInReset(WaveInHandle);
        WaitUntil([this] { return QueuedBuffers.load() <= 0 || ThreadEnded(); }, BufferReturnWaitMs);
        for (WAVEHDR& h : SoundHeaders)
            if (h.dwFlags & WHDR_PREPARED) waveInUnprepareHeader(WaveInHandle, &h, sizeof(WAVEHDR));
        waveInClose(WaveInHandle);
        std::lock_guard<std::mutex> lock(FRequeueLock);
        WaveInHandle = nullptr;
    }
    EndThread();
    QueuedBuffers = 0;
    FChain.WaveInOpen = 0;
}

void TSoundInput::StopSoundInput() {
    {
        // A thread that has ended (the device went away) keeps its ended state.
        std::lock_guard<std::mutex> lock(FRequeueLock);
        int32_t running = srRunning;
        SoundRunning.compare_exchange_strong(running, srStopping);
    }
    if (!WaveInHandle) return;
    FChain.WaveInOpen = 0;
    waveInStop(WaveInHandle);
    // The device gives every buffer back; the thread queues those with data and counts them down. A
    // device that never returns them holds the stop only for a bounded time.
    waveInReset(WaveInHandle);
    WaitUntil([this] { return QueuedBuffers.load() <= 0 || ThreadEnded(); }, BufferReturnWaitMs);
    for (WAVEHDR& h : SoundHeaders)
        waveInUnprepareHeader(WaveInHandle, &h, sizeof(WAVEHDR));
    waveInClose(WaveInHandle);
    {
        std::lock_guard<std::mutex> lock(FRequeueLock);
        WaveInHandle = nullptr;
    }
    // The close notification ends the thread; it is joined whether it came or not.
    EndThread(CloseWaitMs);
    QueuedBuffers = 0;
}

bool TSoundInput::ThreadEnded() const {
    return !SoundThreadHandle || Windows::WaitForSingleObject(SoundThreadHandle, 0) == WAIT_OBJECT_0;
}

void TSoundInput::EndThread(uint32_t GraceMs) {
    if (!SoundThreadHandle) return;
    if (Windows::WaitForSingleObject(SoundThreadHandle, GraceMs) != WAIT_OBJECT_0) {
        Windows::PostThreadMessage(SoundThreadId, WM_QUIT, 0, 0);
        Windows::WaitForSingleObject(SoundThreadHandle, ThreadEndWaitMs);
    }
    Windows::CloseHandle(SoundThreadHandle);
    SoundThreadHandle = nullptr;
    SoundThreadId = 0;
}

DWORD TSoundInput::SoundThreadEntry(void* Self) {
    return static_cast<TSoundInput*>(Self)->SoundThreadProc();
}

DWORD TSoundInput::SoundThreadProc() {
    MSG msg;
    while (Windows::GetMessage(msg, nullptr, 0, 0))
        if (!SoundMessage(msg)) break;
    SoundRunning = srEnded;
    return 0;
}

bool TSoundInput::SoundMessage(const MSG& Msg) {
    switch (Msg.message) {
    case MM_WIM_DATA: {
        WAVEHDR* h = reinterpret_cast<WAVEHDR*>(Msg.lParam);
        if (!h) return true;
        if (h->dwBytesRecorded > 0) {
            FChain.SoundFifo.Put(reinterpret_cast<const uint8_t*>(h->lpData));
            if (FWindow) Windows::PostMessage(FWindow, WM_BLOCKREADY, 0, 0);
            // The pause keeps a running device from flooding the window's queue; the buffers a stop
            // hands back come once, and the window waits for them to close.
            if (SoundRunning.load() >= srRunning) Windows::Sleep(PostPauseMs);
        }
        std::lock_guard<std::mutex> lock(FRequeueLock);
        if (SoundRunning.load() >= srRunning && WaveInHandle) {
            h->dwBufferLength = FBufferLength;
            if (waveInAddBuffer(WaveInHandle, h, sizeof(WAVEHDR)) == MMSYSERR_NOERROR) return true;
        }
        --QueuedBuffers;
        return true;
    }
    case MM_WIM_DEVICELOST:
        // The device records no more (unplugged, the sound server gone): the window hears of it once.
        if (SoundRunning.load() >= srRunning) ReportLoss();
        return true;
    case MM_WIM_CLOSE: {
        // A close that no stop asked for: the device went away under the recording.
        const bool lost = SoundRunning.load() >= srRunning;
        SoundRunning = srEnded;
        if (lost) ReportLoss();
        return false;
    }
    default:
        return true;
    }
}

void TSoundInput::ReportLoss() {
    if (!FLostReported.exchange(true) && FWindow) Windows::PostMessage(FWindow, WM_SOUNDLOST, 0, 0);
}
