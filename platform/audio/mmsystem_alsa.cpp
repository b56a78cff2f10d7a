// Wave-in devices over ALSA capture: the device list and the source that reads a capture device.
#include "platform/audio/mmsysteminternal.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <thread>

namespace Mmsystem {

namespace {

using TClock = std::chrono::steady_clock;

constexpr unsigned PeriodMicroseconds = 50000;  // one read wakes the capture thread 20 times a second
constexpr unsigned BufferMicroseconds = 500000; // what the device holds while the reader is late
constexpr int WaitMilliseconds = 50;            // longest wait before looking at Interrupt again
constexpr auto StallLimit = std::chrono::seconds(5);
constexpr int MaxRecoveries = 5; // overruns mended in a row without data in between

// ALSA writes its errors to stderr; the layer reports them through its results instead.
void SilentErrors(const char*, int, const char*, int, const char*, ...) {}

// A device that has gone away or whose sound server is no longer there.
bool DeviceGone(int Err) {
    switch (-Err) {
    case ENODEV:
    case ENXIO:
    case ENOENT:
    case EIO:
    case EBADFD:
    case ESHUTDOWN:
    case ECONNRESET:
    case ECONNREFUSED:
    case EPIPE:
    case ESTRPIPE:
        return true;
    default:
        return false;
    }
}

MMRESULT OpenError(int Err) {
    if (Err == -EBUSY || Err == -EAGAIN) return MMSYSERR_ALLOCATED;
    if (Err == -ENOMEM) return MMSYSERR_NOMEM;
    if (DeviceGone(Err)) return MMSYSERR_NODRIVER;
    return MMSYSERR_ERROR;
}

MMRESULT RunError(int Err) {
    return DeviceGone(Err) ? MMSYSERR_NODRIVER : MMSYSERR_ERROR;
}

class TAlsaSource : public TWaveInSource {
public:
    explicit TAlsaSource(snd_pcm_t* Pcm) : FPcm(Pcm) {}
    ~TAlsaSource() override { snd_pcm_close(FPcm); }
    TAlsaSource(const TAlsaSource&) = delete;
    TAlsaSource& operator=(const TAlsaSource&) = delete;

    // Sets the recording format: exact rate (ALSA's plug layer converts where the card cannot),
    // interleaved 16-bit samples. 0 or the ALSA error.
    int Configure(const WAVEFORMATEX& Format) {
        snd_pcm_hw_params_t* hw = nullptr;
        int err = snd_pcm_hw_params_malloc(&hw);
        if (err < 0) return err;
        unsigned rate = Format.nSamplesPerSec;
        unsigned period = PeriodMicroseconds;
        unsigned buffer = BufferMicroseconds;
        if ((err = snd_pcm_hw_params_any(FPcm, hw)) >= 0 &&
            (err = snd_pcm_hw_params_set_rate_resample(FPcm, hw, 1)) >= 0 &&
            (err = snd_pcm_hw_params_set_access(FPcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED)) >= 0 &&
            (err = snd_pcm_hw_params_set_format(FPcm, hw, SND_PCM_FORMAT_S16_LE)) >= 0 &&
            (err = snd_pcm_hw_params_set_channels(FPcm, hw, Format.nChannels)) >= 0 &&
            (err = snd_pcm_hw_params_set_rate(FPcm, hw, rate, 0)) >= 0) {
            // Sizes are wishes; the device picks the nearest it has.
            snd_pcm_hw_params_set_period_time_near(FPcm, hw, &period, nullptr);
            snd_pcm_hw_params_set_buffer_time_near(FPcm, hw, &buffer, nullptr);
            err = snd_pcm_hw_params(FPcm, hw);
        }
        snd_pcm_uframes_t frames = 0;
        if (err >= 0 && snd_pcm_hw_params_get_period_size(hw, &frames, nullptr) >= 0 && frames > 0)
            FChunk = static_cast<uint32_t>(std::min<snd_pcm_uframes_t>(frames, rate / 10));
        else
            FChunk = rate / 20;
        FChunk = std::max<uint32_t>(FChunk, 64);
        snd_pcm_hw_params_free(hw);
        return err < 0 ? err : 0;
    }

    MMRESULT Begin(TPaceClock::time_point) override {
        int err = 0;
        if (snd_pcm_state(FPcm) != SND_PCM_STATE_PREPARED) err = snd_pcm_prepare(FPcm);
        if (err >= 0) err = snd_pcm_start(FPcm);
        return err < 0 ? RunError(err) : MMSYSERR_NOERROR;
    }

    void Pause() override { snd_pcm_drop(FPcm); }

    int32_t Read(int16_t* Dest, uint32_t Frames, const std::atomic<bool>& Interrupt,
                 MMRESULT& Failure) override {
        const TClock::time_point asked = TClock::now();
        int recoveries = 0;
        while (!Interrupt) {
            snd_pcm_sframes_t got = snd_pcm_readi(FPcm, Dest, Frames);
            if (got > 0) return static_cast<int32_t>(got);
            if (got == 0 || got == -EAGAIN) {
                // Nothing yet. A device that gives nothing for seconds has stopped working (a sound
                // server that hangs); it is reported rather than waited for without end.
                if (TClock::now() - asked > StallLimit) {
                    Failure = MMSYSERR_NODRIVER;
                    return -1;
                }
                int ready = snd_pcm_wait(FPcm, WaitMilliseconds);
                if (ready >= 0) continue;
                got = ready;
            }
            if ((got == -EPIPE || got == -ESTRPIPE) && ++recoveries <= MaxRecoveries) {
                int err = Recover(static_cast<int>(got));
                if (err == -EAGAIN) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(WaitMilliseconds));
                    continue;
                }
                if (err >= 0) continue;
                got = err;
            }
            Failure = RunError(static_cast<int>(got));
            return -1;
        }
        return 0;
    }

    uint32_t ChunkFrames() const override { return FChunk; }

private:
    // Mends an overrun (the reader fell behind) or a suspend, and starts the stream again.
    // -EAGAIN while a suspended device is not yet back.
    int Recover(int Err) {
        int err = 0;
        if (Err == -ESTRPIPE) {
            err = snd_pcm_resume(FPcm);
            if (err == -EAGAIN) return err;
            if (err < 0) err = snd_pcm_prepare(FPcm);
        } else {
            err = snd_pcm_prepare(FPcm);
        }
        if (err >= 0 && snd_pcm_state(FPcm) == SND_PCM_STATE_PREPARED) err = snd_pcm_start(FPcm);
        return err;
    }

    snd_pcm_t* FPcm;
    uint32_t FChunk = 0;
};

std::string Cut(const std::string& Name) {
    return Name.substr(0, MAXPNAMELEN - 1);
}

TDeviceEntry AlsaEntry(const std::string& Display, const std::string& Name) {
    TDeviceEntry e;
    e.DisplayName = Cut(Display);
    e.AlsaName = Name;
    return e;
}

// Every capture device of every card, opened through the plug layer.
void AddCards(std::vector<TDeviceEntry>& List) {
    snd_ctl_card_info_t* card = nullptr;
    snd_pcm_info_t* pcm = nullptr;
    if (snd_ctl_card_info_malloc(&card) < 0) return;
    if (snd_pcm_info_malloc(&pcm) < 0) {
        snd_ctl_card_info_free(card);
        return;
    }
    int number = -1;
    while (snd_card_next(&number) >= 0 && number >= 0) {
        snd_ctl_t* ctl = nullptr;
        std::string hw = "hw:" + std::to_string(number);
        if (snd_ctl_open(&ctl, hw.c_str(), 0) < 0) continue;
        if (snd_ctl_card_info(ctl, card) >= 0) {
            std::string id = snd_ctl_card_info_get_id(card);
            std::string cardName = snd_ctl_card_info_get_name(card);
            int device = -1;
            while (snd_ctl_pcm_next_device(ctl, &device) >= 0 && device >= 0) {
                snd_pcm_info_set_device(pcm, static_cast<unsigned>(device));
                snd_pcm_info_set_subdevice(pcm, 0);
                snd_pcm_info_set_stream(pcm, SND_PCM_STREAM_CAPTURE);
                if (snd_ctl_pcm_info(ctl, pcm) < 0) continue; // no capture on this device
                std::string display = cardName + ": " + snd_pcm_info_get_name(pcm);
                List.push_back(AlsaEntry(display, "plughw:CARD=" + id + ",DEV=" + std::to_string(device)));
            }
        }
        snd_ctl_close(ctl);
    }
    snd_pcm_info_free(pcm);
    snd_ctl_card_info_free(card);
}

} // namespace

void SilenceAlsa() {
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(SilentErrors); });
}

std::vector<TDeviceEntry> AlsaDevices() {
    SilenceAlsa();
    std::vector<TDeviceEntry> list;
    // The default device is listed when it exists, even when another program holds it.
    snd_pcm_t* pcm = nullptr;
    int err = snd_pcm_open(&pcm, "default", SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK);
    if (err >= 0) snd_pcm_close(pcm);
    if (err >= 0 || err == -EBUSY || err == -EAGAIN)
        list.push_back(AlsaEntry("Default sound input", "default"));
    AddCards(list);
    for (const std::string& name : ExtraAlsaDevices())
        list.push_back(AlsaEntry("ALSA " + name, name));
    return list;
}

MMRESULT OpenAlsaSource(const std::string& Name, const WAVEFORMATEX& Format,
                        std::unique_ptr<TWaveInSource>& Source) {
    SilenceAlsa();
    snd_pcm_t* pcm = nullptr;
    int err = snd_pcm_open(&pcm, Name.c_str(), SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK);
    if (err < 0) return OpenError(err);
    auto source = std::make_unique<TAlsaSource>(pcm);
    err = source->Configure(Format);
    if (err < 0) {
        MMRESULT r = OpenError(err);
        return r == MMSYSERR_ERROR ? WAVERR_BADFORMAT : r;
    }
    Source = std::move(source);
    return MMSYSERR_NOERROR;
}

} // namespace Mmsystem
