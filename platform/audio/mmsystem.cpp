// The wave-in functions: device list, handles, the queue of recording buffers and one capture thread
// per open device. The sources (ALSA capture, a WAV file) live in mmsystem_alsa.cpp and
// mmsystem_file.cpp.
#include "platform/audio/mmsystem.h"
#include "platform/audio/mmsysteminternal.h"
#include "platform/rtl/testclock.h"
#include "platform/rtl/thread.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

namespace Mmsystem {

// While the test clock is active, its milliseconds are turned into a time point of the same type,
// so a start time from waveInStart can be compared with later readings of either kind.
TPaceClock::time_point PaceNow() {
    if (!Testclock::Active()) return TPaceClock::now();
    return TPaceClock::time_point(
        std::chrono::duration_cast<TPaceClock::duration>(std::chrono::milliseconds(Testclock::Ticks())));
}

namespace {

constexpr uint32_t CALLBACK_TYPEMASK = 0x00070000;
constexpr uint32_t MinRate = 8000;
constexpr uint32_t MaxRate = 192000;
// The highest speed factor for a file source; SetWaveInFile and the environment setting are both
// cut to it.
constexpr double MaxSpeed = 1000.0;

// One open device. The capture thread and the callers of the wave-in functions share everything
// below Lock; the source belongs to the capture thread.
struct TDevice {
    // A number drawn from NextHandle, not the address of this object; it goes out as wParam of
    // each notification.
    HWAVEIN Handle = nullptr;
    uint32_t CallbackType = CALLBACK_NULL;
    // A thread id or a window handle, depending on CallbackType; Notify makes the choice.
    uintptr_t Callback = 0;
    WAVEFORMATEX Format;
    // Opened before the capture thread starts and freed after it has been joined. The thread calls
    // it with Lock released, so a slow read does not hold up the callers.
    std::unique_ptr<TWaveInSource> Source;
    std::thread Capture;

    std::mutex Lock;
    std::condition_variable Changed;
    // The buffers belong to the caller. The front one is being filled, and a header carries
    // WHDR_INQUEUE for as long as it is in here.
    std::deque<WAVEHDR*> Queue;
    bool Started = false;
    uint64_t StartCount = 0;          // waveInStart calls: data read for an earlier start is not kept
    TPaceClock::time_point StartedAt; // when the last waveInStart ran
    bool Closing = false;
    bool LossRequested = false;
    // Set by FailLocked and not cleared afterwards, so a failed device cannot be started again and
    // has to be closed and opened anew.
    MMRESULT Failure = MMSYSERR_NOERROR;
    uint64_t FramesRecorded = 0; // frames put into the caller's buffers
    // Set whenever the capture thread must look at the state again; ends a waiting read early.
    std::atomic<bool> Interrupt{false};
};

// Shared by the whole module. Its Lock and a device's Lock are not held at the same time, so the
// two cannot deadlock; keep it that way when adding calls.
struct TState {
    std::mutex Lock;
    std::vector<TDeviceEntry> Devices;
    // Cleared when the file or the extra device names change; the next EntryOf then builds the
    // list again.
    bool Listed = false;
    // Shared pointers keep a device alive for a call that found it just before waveInClose took it
    // out of the map.
    std::map<uintptr_t, std::shared_ptr<TDevice>> Open;
    uintptr_t NextHandle = 0x5000; // never reused, so a stale handle fails cleanly
    TWaveInFile FileChoice;
    std::vector<std::string> ExtraAlsa;
};

// Never destroyed: capture threads of devices left open may still run while the process exits.
TState& State() {
    static TState* s = new TState;
    return *s;
}

TWaveInFile FileFromEnvironment() {
    TWaveInFile f;
    const char* name = std::getenv("KELVOR_WAVEIN_FILE");
    // Unset and empty count the same: the result has no file name, which Relist takes as no file
    // device.
    if (name == nullptr || *name == 0) return f;
    f.FileName = name;
    const char* loop = std::getenv("KELVOR_WAVEIN_LOOP");
    f.Loop = loop != nullptr && std::strcmp(loop, "1") == 0;
    if (const char* speed = std::getenv("KELVOR_WAVEIN_SPEED")) {
        char* end = nullptr;
        double v = std::strtod(speed, &end);
        // The whole text must be a positive, finite number, or the default speed stays: "2x" is
        // ignored, and "5000" becomes 1000.
        if (end != speed && *end == 0 && std::isfinite(v) && v > 0) f.Speed = std::min(v, MaxSpeed);
    }
    return f;
}

std::string FileDisplayName(const std::string& Path) {
    size_t slash = Path.find_last_of('/');
    std::string name = "WAV file " + (slash == std::string::npos ? Path : Path.substr(slash + 1));
    // Leaves room for the closing zero in the name field of the capabilities. "/tmp/a.wav" shows
    // as "WAV file a.wav".
    return name.substr(0, MAXPNAMELEN - 1);
}

// Takes the device list anew (outside the state lock: asking ALSA may take a moment).
void Relist() {
    // WaveInFile takes the state lock itself, so it has to be called before that lock is held
    // here. The file goes first in the list, which makes it device 0 and so the choice of
    // WAVE_MAPPER.
    TWaveInFile file = WaveInFile();
    std::vector<TDeviceEntry> devices;
    if (!file.FileName.empty()) {
        TDeviceEntry e;
        e.IsFile = true;
        e.DisplayName = FileDisplayName(file.FileName);
        e.File = file;
        devices.push_back(std::move(e));
    }
    std::vector<TDeviceEntry> alsa = AlsaDevices();
    devices.insert(devices.end(), alsa.begin(), alsa.end());
    TState& s = State();
    std::lock_guard<std::mutex> g(s.Lock);
    s.Devices = std::move(devices);
    s.Listed = true;
}

// The entry of DeviceId (WAVE_MAPPER: device 0); MMSYSERR_NOERROR when it exists.
MMRESULT EntryOf(uintptr_t DeviceId, TDeviceEntry& Entry) {
    TState& s = State();
    bool listed;
    {
        std::lock_guard<std::mutex> g(s.Lock);
        listed = s.Listed;
    }
    // The lock is released in between because Relist takes it too. Two threads may both build the
    // list here, which costs time but does no harm.
    if (!listed) Relist();
    std::lock_guard<std::mutex> g(s.Lock);
    // The mapper id is -1 and arrives in two widths: as a 32-bit value from waveInOpen, or filling
    // a whole pointer from a caller of waveInGetDevCapsA.
    if (DeviceId == WAVE_MAPPER || DeviceId == UINTPTR_MAX) {
        if (s.Devices.empty()) return MMSYSERR_NODRIVER;
        DeviceId = 0;
    }
    if (DeviceId >= s.Devices.size()) return MMSYSERR_BADDEVICEID;
    // Copied out, so a list built anew later does not affect the caller's entry.
    Entry = s.Devices[DeviceId];
    return MMSYSERR_NOERROR;
}

// The derived fields must agree with the basic ones: 16-bit stereo at 44100 needs a block of 4
// bytes and 176400 bytes a second.
bool FormatSupported(const WAVEFORMATEX& F) {
    return F.wFormatTag == WAVE_FORMAT_PCM && F.wBitsPerSample == 16 &&
           (F.nChannels == 1 || F.nChannels == 2) && F.nSamplesPerSec >= MinRate &&
           F.nSamplesPerSec <= MaxRate && F.nBlockAlign == 2 * F.nChannels &&
           F.nAvgBytesPerSec == F.nSamplesPerSec * F.nBlockAlign;
}

std::shared_ptr<TDevice> Find(HWAVEIN WaveIn) {
    TState& s = State();
    std::lock_guard<std::mutex> g(s.Lock);
    auto it = s.Open.find(reinterpret_cast<uintptr_t>(WaveIn));
    return it == s.Open.end() ? nullptr : it->second;
}

// Posts a notification to the device's callback; false when its target is gone.
bool Notify(const TDevice& D, UINT Msg, LPARAM LParam) {
    auto wParam = reinterpret_cast<WPARAM>(D.Handle);
    switch (D.CallbackType) {
    case CALLBACK_THREAD:
        return Windows::PostThreadMessage(static_cast<DWORD>(D.Callback), Msg, wParam, LParam);
    case CALLBACK_WINDOW:
        return Windows::PostMessage(reinterpret_cast<HWND>(D.Callback), Msg, wParam, LParam);
    default:
        return true;
    }
}

// Bytes of Header that recording fills: whole frames only.
uint32_t UsableBytes(const TDevice& D, const WAVEHDR& Header) {
    // With frames of 4 bytes, a buffer of 1002 bytes takes 1000, and the last 2 stay untouched.
    return Header.dwBufferLength / D.Format.nBlockAlign * D.Format.nBlockAlign;
}

// Hands the first queued buffer back. Caller holds D.Lock.
void ReturnFirstLocked(TDevice& D) {
    WAVEHDR* h = D.Queue.front();
    D.Queue.pop_front();
    h->dwFlags = (h->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
    Notify(D, MM_WIM_DATA, reinterpret_cast<LPARAM>(h));
}

void ReturnAllLocked(TDevice& D) {
    while (!D.Queue.empty())
        ReturnFirstLocked(D);
}

void FailLocked(TDevice& D, MMRESULT Reason) {
    // A failure reported without a reason still gets an error code, since the other code tests
    // Failure to see whether the device works. The buffers go back before the loss is announced.
    D.Failure = Reason == MMSYSERR_NOERROR ? MMSYSERR_ERROR : Reason;
    ReturnAllLocked(D);
    Notify(D, MM_WIM_DEVICELOST, static_cast<LPARAM>(D.Failure));
}

// Copies Frames recorded frames into the queued buffers, handing back each one that is full. What
// finds no buffer is lost, as with a card. Caller holds D.Lock.
void DeliverLocked(TDevice& D, const int16_t* Data, uint32_t Frames) {
    const auto* src = reinterpret_cast<const char*>(Data);
    size_t left = static_cast<size_t>(Frames) * D.Format.nBlockAlign;
    while (left > 0 && !D.Queue.empty()) {
        WAVEHDR* h = D.Queue.front();
        uint32_t usable = UsableBytes(D, *h);
        // The subtraction is unsigned and relies on dwBytesRecorded staying within usable.
        // waveInAddBuffer sets it to 0, and a buffer that becomes full leaves the queue at once.
        // With 1600 bytes and two buffers of 1000, the first is filled and returned and the second
        // holds 600.
        size_t take = std::min<size_t>(left, usable - h->dwBytesRecorded);
        std::memcpy(h->lpData + h->dwBytesRecorded, src, take);
        h->dwBytesRecorded += static_cast<uint32_t>(take);
        src += take;
        left -= take;
        if (h->dwBytesRecorded >= usable) ReturnFirstLocked(D);
    }
}

// The capture thread: reads from the source while recording is started and a buffer waits, and
// stops the source when recording stops. All waits are short, so stop, reset and close are noticed
// at once.
void CaptureLoop(TDevice& D) {
    std::vector<int16_t> chunk(static_cast<size_t>(D.Source->ChunkFrames()) * D.Format.nChannels);
    bool streaming = false;
    // The StartCount for which the source was begun.
    uint64_t run = 0;
    std::unique_lock<std::mutex> lk(D.Lock);
    while (!D.Closing) {
        if (D.LossRequested && D.Failure == MMSYSERR_NOERROR) {
            FailLocked(D, MMSYSERR_NODRIVER);
            continue;
        }
        const bool stopped = !D.Started || D.Failure != MMSYSERR_NOERROR;
        // A quick stop and start may both happen while the thread is reading. Started is then true
        // again, but the count differs, so the source is paused and begun anew for the new start.
        if (streaming && (stopped || run != D.StartCount)) {
            streaming = false;
            lk.unlock();
            D.Source->Pause();
            lk.lock();
            // Anything may have changed while the lock was released, so the state is judged from
            // the beginning.
            continue;
        }
        if (stopped || D.Queue.empty()) {
            // No condition is given to the wait because the loop tests everything again after each
            // wake-up. Changes are made under the lock, so none can slip in between the tests and
            // the wait.
            D.Changed.wait(lk);
            continue;
        }
        if (!streaming) {
            // Taken before the lock is released; a new start during Begin then shows as a
            // different count.
            run = D.StartCount;
            const TPaceClock::time_point startedAt = D.StartedAt;
            lk.unlock();
            MMRESULT r = D.Source->Begin(startedAt);
            lk.lock();
            if (r != MMSYSERR_NOERROR) {
                if (D.Failure == MMSYSERR_NOERROR) FailLocked(D, r);
                continue;
            }
            streaming = true;
            continue;
        }
        WAVEHDR* head = D.Queue.front();
        uint32_t room = (UsableBytes(D, *head) - head->dwBytesRecorded) / D.Format.nBlockAlign;
        // Reads no more than the front buffer still needs, so it can go back as soon as it is
        // full. A buffer of 1000 bytes with 900 recorded and 4-byte frames asks for 25 frames, if
        // the chunk is that large.
        uint32_t frames = std::min(std::max(room, 1u), D.Source->ChunkFrames());
        // Cleared under the lock, right before the read. Earlier changes were seen by the tests
        // above, and a later one sets it again and ends the read.
        D.Interrupt = false;
        lk.unlock();
        MMRESULT failure = MMSYSERR_NOERROR;
        int32_t got = D.Source->Read(chunk.data(), frames, D.Interrupt, failure);
        lk.lock();
        if (got < 0) {
            if (!D.Closing && D.Failure == MMSYSERR_NOERROR) FailLocked(D, failure);
            continue;
        }
        // The read ran without the lock, so its data counts only if the same start is still in
        // force; after a stop, a restart or a failure it is dropped.
        if (got > 0 && D.Started && D.StartCount == run && D.Failure == MMSYSERR_NOERROR) {
            DeliverLocked(D, chunk.data(), static_cast<uint32_t>(got));
            D.FramesRecorded += static_cast<uint64_t>(got);
            // Who waits for the frames (FramesRecorded) sees them now.
            Thread::AnnounceProgress();
        }
    }
    lk.unlock();
    if (streaming) D.Source->Pause();
}

// Wakes the capture thread after a change of state. Caller holds D.Lock.
void WakeLocked(TDevice& D) {
    // The thread may be in either of two places: Interrupt ends a read from the source, and
    // Changed ends the wait for work.
    D.Interrupt = true;
    D.Changed.notify_all();
}

// Runs Action(Device) under the device's lock for an open handle; MMSYSERR_INVALHANDLE otherwise.
template <typename F> MMRESULT WithDevice(HWAVEIN WaveIn, F Action) {
    std::shared_ptr<TDevice> d = Find(WaveIn);
    if (!d) return MMSYSERR_INVALHANDLE;
    std::lock_guard<std::mutex> g(d->Lock);
    // waveInClose may have marked the device between Find and this lock; the handle then counts as
    // closed.
    if (d->Closing) return MMSYSERR_INVALHANDLE;
    return Action(*d);
}

bool HeaderOk(const WAVEHDR* Header, UINT Size) {
    return Header != nullptr && Size >= sizeof(WAVEHDR) && Header->lpData != nullptr;
}

} // namespace

void SetWaveInFile(const TWaveInFile& File) {
    TState& s = State();
    std::lock_guard<std::mutex> g(s.Lock);
    s.FileChoice = File;
    // Written as a negated test so that NaN, for which each comparison is false, also becomes 1.0.
    if (!(s.FileChoice.Speed > 0) || !std::isfinite(s.FileChoice.Speed)) s.FileChoice.Speed = 1.0;
    s.FileChoice.Speed = std::min(s.FileChoice.Speed, MaxSpeed);
    s.Listed = false;
}

TWaveInFile WaveInFile() {
    {
        TState& s = State();
        std::lock_guard<std::mutex> g(s.Lock);
        // A file set by the program goes before the environment. Setting one with an empty name
        // brings the environment back into use.
        if (!s.FileChoice.FileName.empty()) return s.FileChoice;
    }
    return FileFromEnvironment();
}

MMRESULT DeviceError(HWAVEIN WaveIn) {
    return WithDevice(WaveIn, [](TDevice& d) { return d.Failure; });
}

uint64_t FramesRecorded(HWAVEIN WaveIn) {
    // Stays 0 for an invalid handle, which thus looks the same as a device that has recorded
    // nothing.
    uint64_t frames = 0;
    WithDevice(WaveIn, [&](TDevice& d) {
        frames = d.FramesRecorded;
        return MMSYSERR_NOERROR;
    });
    return frames;
}

MMRESULT SimulateDeviceLoss(HWAVEIN WaveIn) {
    return WithDevice(WaveIn, [](TDevice& d) {
        // This just leaves a request. The capture thread carries it out, so the failure and its
        // message may come after this call has returned.
        d.LossRequested = true;
        WakeLocked(d);
        return MMSYSERR_NOERROR;
    });
}

void SetExtraAlsaDevices(const std::vector<std::string>& Names) {
    TState& s = State();
    std::lock_guard<std::mutex> g(s.Lock);
    s.ExtraAlsa = Names;
    s.Listed = false;
}

std::vector<std::string> ExtraAlsaDevices() {
    TState& s = State();
    std::lock_guard<std::mutex> g(s.Lock);
    return s.ExtraAlsa;
}

} // namespace Mmsystem

using namespace Mmsystem;

UINT waveInGetNumDevs() {
    // Asks for the devices anew at each call, so devices that have come or gone are noticed, and
    // device ids may shift with them.
    Relist();
    TState& s = State();
    std::lock_guard<std::mutex> g(s.Lock);
    return static_cast<UINT>(s.Devices.size());
}

MMRESULT waveInGetDevCapsA(uintptr_t DeviceId, WAVEINCAPSA* Caps, UINT Size) {
    if (Caps == nullptr || Size < sizeof(WAVEINCAPSA)) return MMSYSERR_INVALPARAM;
    TDeviceEntry e;
    MMRESULT r = EntryOf(DeviceId, e);
    if (r != MMSYSERR_NOERROR) return r == MMSYSERR_NODRIVER ? MMSYSERR_BADDEVICEID : r;
    *Caps = WAVEINCAPSA();
    // The structure was cleared just above, so the byte after the longest copied name is still
    // zero and ends the text.
    std::strncpy(Caps->szPname, e.DisplayName.c_str(), MAXPNAMELEN - 1);
    // The same for each device, without asking it; whether a format really opens is settled in
    // waveInOpen.
    Caps->dwFormats = WAVE_FORMAT_1M16 | WAVE_FORMAT_1S16 | WAVE_FORMAT_2M16 | WAVE_FORMAT_2S16 |
                      WAVE_FORMAT_4M16 | WAVE_FORMAT_4S16 | WAVE_FORMAT_48M16 | WAVE_FORMAT_48S16;
    Caps->wChannels = 2;
    return MMSYSERR_NOERROR;
}

MMRESULT waveInOpen(HWAVEIN* WaveIn, UINT DeviceId, const WAVEFORMATEX* Format, uintptr_t Callback,
                    uintptr_t /*Instance*/, uint32_t Flags) {
    const bool query = (Flags & WAVE_FORMAT_QUERY) != 0;
    // Cleared before the checks, so a call that fails leaves a null handle behind.
    if (WaveIn) *WaveIn = nullptr;
    if (Format == nullptr || (!query && WaveIn == nullptr)) return MMSYSERR_INVALPARAM;
    const uint32_t callbackType = Flags & CALLBACK_TYPEMASK;
    if (callbackType != CALLBACK_NULL && callbackType != CALLBACK_THREAD && callbackType != CALLBACK_WINDOW)
        return MMSYSERR_INVALFLAG;
    if (!query && callbackType != CALLBACK_NULL && Callback == 0) return MMSYSERR_INVALPARAM;
    TDeviceEntry entry;
    MMRESULT r = EntryOf(DeviceId, entry);
    if (r != MMSYSERR_NOERROR) return r;
    if (!FormatSupported(*Format)) return WAVERR_BADFORMAT;

    auto d = std::make_shared<TDevice>();
    d->Format = *Format;
    d->Format.cbSize = 0;
    d->CallbackType = callbackType;
    d->Callback = Callback;
    r = entry.IsFile ? OpenFileSource(entry.File, d->Format, d->Source)
                     : OpenAlsaSource(entry.AlsaName, d->Format, d->Source);
    // A query goes as far as opening the source, which shows whether the device takes the format.
    // The source is then dropped with d, and no handle or message is made.
    if (r != MMSYSERR_NOERROR || query) return r;

    TState& s = State();
    {
        std::lock_guard<std::mutex> g(s.Lock);
        d->Handle = reinterpret_cast<HWAVEIN>(s.NextHandle);
        s.NextHandle += 4;
    }
    // Posted before the capture thread exists, so it comes ahead of each data message.
    if (!Notify(*d, MM_WIM_OPEN, 0)) return MMSYSERR_INVALPARAM; // no such callback thread
    try {
        // The thread gets a plain pointer, as a shared one would let it keep its own device alive.
        // This holds because waveInClose joins the thread before letting the device go.
        d->Capture = std::thread([dev = d.get()] { CaptureLoop(*dev); });
    } catch (const std::system_error&) {
        return MMSYSERR_NOMEM;
    }
    {
        // The device goes into the map once Capture is running, so a waveInClose that finds it has
        // a thread to join.
        std::lock_guard<std::mutex> g(s.Lock);
        s.Open.emplace(reinterpret_cast<uintptr_t>(d->Handle), d);
    }
    *WaveIn = d->Handle;
    return MMSYSERR_NOERROR;
}

MMRESULT waveInClose(HWAVEIN WaveIn) {
    std::shared_ptr<TDevice> d = Find(WaveIn);
    if (!d) return MMSYSERR_INVALHANDLE;
    {
        std::lock_guard<std::mutex> g(d->Lock);
        if (d->Closing) return MMSYSERR_INVALHANDLE;
        // Queued buffers still belong to the device. The caller gets them back with waveInReset
        // and can then close.
        if (!d->Queue.empty()) return WAVERR_STILLPLAYING;
        d->Closing = true;
        d->Started = false;
        WakeLocked(*d);
    }
    {
        TState& s = State();
        std::lock_guard<std::mutex> g(s.Lock);
        s.Open.erase(reinterpret_cast<uintptr_t>(WaveIn));
    }
    // Joined without holding the device's lock, which the thread needs in order to see Closing.
    // The source is freed after that, when no read can be using it, and the close message comes
    // last.
    d->Capture.join();
    d->Source.reset();
    Notify(*d, MM_WIM_CLOSE, 0);
    return MMSYSERR_NOERROR;
}

MMRESULT waveInPrepareHeader(HWAVEIN WaveIn, WAVEHDR* Header, UINT Size) {
    return WithDevice(WaveIn, [&](TDevice&) {
        if (!HeaderOk(Header, Size)) return MMSYSERR_INVALPARAM;
        // Nothing is locked in memory; the flag just records the step that waveInAddBuffer insists
        // on.
        Header->dwFlags |= WHDR_PREPARED;
        return MMSYSERR_NOERROR;
    });
}

MMRESULT waveInUnprepareHeader(HWAVEIN WaveIn, WAVEHDR* Header, UINT Size) {
    return WithDevice(WaveIn, [&](TDevice&) {
        if (!HeaderOk(Header, Size)) return MMSYSERR_INVALPARAM;
        if (Header->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
        Header->dwFlags &= ~WHDR_PREPARED;
        return MMSYSERR_NOERROR;
    });
}

MMRESULT waveInAddBuffer(HWAVEIN WaveIn, WAVEHDR* Header, UINT Size) {
    return WithDevice(WaveIn, [&](TDevice& d) {
        // A buffer smaller than one frame is refused, because it could not take any recorded data.
        if (!HeaderOk(Header, Size) || Header->dwBufferLength < d.Format.nBlockAlign)
            return MMSYSERR_INVALPARAM;
        if (!(Header->dwFlags & WHDR_PREPARED)) return WAVERR_UNPREPARED;
        if (Header->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
        Header->dwFlags = (Header->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
        Header->dwBytesRecorded = 0;
        d.Queue.push_back(Header);
        // Wakes a thread that waits for a buffer. Interrupt is left alone, as a read under way
        // fills the front buffer and need not end for a new one at the back.
        d.Changed.notify_all();
        return MMSYSERR_NOERROR;
    });
}

MMRESULT waveInStart(HWAVEIN WaveIn) {
    return WithDevice(WaveIn, [](TDevice& d) {
        if (d.Failure != MMSYSERR_NOERROR) return d.Failure;
        // Starting twice changes nothing; a new count would make the capture thread pause and
        // restart the source.
        if (d.Started) return MMSYSERR_NOERROR;
        d.Started = true;
        ++d.StartCount;
        // Taken here and not in the capture thread, so the source gets the time of the call even
        // if the thread wakes late.
        d.StartedAt = PaceNow();
        WakeLocked(d);
        return MMSYSERR_NOERROR;
    });
}

MMRESULT waveInStop(HWAVEIN WaveIn) {
    return WithDevice(WaveIn, [](TDevice& d) {
        d.Started = false;
        // A partly filled buffer goes back with what it has; empty ones stay queued for the next
        // start. With three buffers and the first half full, one is returned and two remain.
        if (!d.Queue.empty() && d.Queue.front()->dwBytesRecorded > 0) ReturnFirstLocked(d);
        WakeLocked(d);
        return MMSYSERR_NOERROR;
    });
}

MMRESULT waveInReset(HWAVEIN WaveIn) {
    return WithDevice(WaveIn, [](TDevice& d) {
        d.Started = false;
        // Untouched buffers go back as well, marked done with 0 bytes recorded. The queue is then
        // empty, as waveInClose requires.
        ReturnAllLocked(d);
        WakeLocked(d);
        return MMSYSERR_NOERROR;
    });
}
