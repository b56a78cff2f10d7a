// The sound player: one worker thread plays one WAV file at a time on an ALSA playback device, or on
// the recorder that tests switch on.
#include "platform/audio/playsound.h"
#include "platform/audio/mmsysteminternal.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include <unistd.h>

namespace Mmsystem {

namespace {

constexpr uint32_t PlayBlockFrames = 2048;       // frames read, converted and written at a time
constexpr unsigned LatencyMicroseconds = 100000; // what the device holds: a stop takes effect within it
constexpr auto RecorderSafetyLimit = std::chrono::seconds(60);

// Where the frames of one sound go.
class TSoundOutput {
public:
    virtual ~TSoundOutput() = default;
    // Writes Count interleaved frames; returns at once when Stop is set. False when the device failed.
    virtual bool Write(const int16_t* Frames, uint32_t Count, const std::atomic<bool>& Stop) = 0;
    // The sound ends: Played tells whether it played to its end (the device then plays out what it
    // holds) or was cut short (what the device holds is dropped).
    virtual void Finish(bool Played) = 0;
};

class TAlsaOutput : public TSoundOutput {
public:
    TAlsaOutput(snd_pcm_t* Pcm, uint16_t Channels) : FPcm(Pcm), FChannels(Channels) {}
    ~TAlsaOutput() override { snd_pcm_close(FPcm); }

    bool Write(const int16_t* Frames, uint32_t Count, const std::atomic<bool>& Stop) override {
        while (Count > 0 && !Stop) {
            snd_pcm_sframes_t n = snd_pcm_writei(FPcm, Frames, Count);
            if (n < 0) {
                if (snd_pcm_recover(FPcm, static_cast<int>(n), 1) < 0) return false;
                continue;
            }
            Frames += static_cast<size_t>(n) * FChannels;
            Count -= static_cast<uint32_t>(n);
        }
        return true;
    }
    void Finish(bool Played) override {
        if (Played)
            snd_pcm_drain(FPcm);
        else
            snd_pcm_drop(FPcm);
    }

private:
    snd_pcm_t* FPcm;
    uint16_t FChannels;
};

std::unique_ptr<TSoundOutput> OpenAlsaOutput(const std::string& Device, uint32_t Rate, uint16_t Channels) {
    SilenceAlsa();
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, Device.c_str(), SND_PCM_STREAM_PLAYBACK, 0) < 0) return nullptr;
    if (snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, Channels, Rate, 1,
                           LatencyMicroseconds) < 0) {
        snd_pcm_close(pcm);
        return nullptr;
    }
    return std::make_unique<TAlsaOutput>(pcm, Channels);
}

// One sound being played.
struct TPlayback {
    std::thread Worker;
    std::atomic<bool> Stop{false};
    std::mutex Lock;
    std::condition_variable Ended;
    bool Done = false;
};

// The player and the recorder: one object, so that ending the program stops the worker before the
// recorder it may write to goes away.
struct TSoundState {
    std::mutex PlayLock; // one PlaySound at a time
    std::shared_ptr<TPlayback> Current;
    std::string Device = "default";

    std::mutex RecordLock;
    std::condition_variable RecordChanged;
    bool Recording = false;
    bool Hold = false;
    std::vector<TPlayedSound> Sounds;

    ~TSoundState() { StopCurrent(); }

    // Stops the sound that plays and starts the recording afresh (or ends it).
    void ResetRecorder(bool On, bool AHold) {
        std::lock_guard play(PlayLock);
        StopCurrent();
        std::lock_guard lock(RecordLock);
        Recording = On;
        Hold = AHold;
        Sounds.clear();
    }

    // Called with PlayLock held.
    void StopCurrent() {
        if (!Current) return;
        Current->Stop = true;
        {
            // Wakes a sound the recorder holds.
            std::lock_guard lock(RecordLock);
            RecordChanged.notify_all();
        }
        if (Current->Worker.joinable()) Current->Worker.join();
        Current.reset();
    }
};

TSoundState& SoundState() {
    static TSoundState state;
    return state;
}

class TRecorderOutput : public TSoundOutput {
public:
    explicit TRecorderOutput(size_t Index) : FIndex(Index) {}

    bool Write(const int16_t* Frames, uint32_t Count, const std::atomic<bool>& Stop) override {
        TSoundState& s = SoundState();
        std::unique_lock lock(s.RecordLock);
        if (FIndex < s.Sounds.size()) {
            TPlayedSound& sound = s.Sounds[FIndex];
            sound.Frames += Count;
            for (size_t i = 0; i < size_t(Count) * sound.Channels; ++i)
                sound.SampleSum += Frames[i];
        }
        s.RecordChanged.notify_all();
        s.RecordChanged.wait(lock, [&] { return !s.Hold || Stop; });
        return true;
    }
    void Finish(bool Played) override {
        TSoundState& s = SoundState();
        std::lock_guard lock(s.RecordLock);
        if (FIndex < s.Sounds.size()) s.Sounds[FIndex].Finished = Played;
        s.RecordChanged.notify_all();
    }

private:
    size_t FIndex;
};

std::unique_ptr<TSoundOutput> OpenOutput(const std::string& FileName, uint32_t Rate, uint16_t Channels) {
    TSoundState& s = SoundState();
    {
        std::lock_guard lock(s.RecordLock);
        if (s.Recording) {
            TPlayedSound sound;
            sound.FileName = FileName;
            sound.SampleRate = Rate;
            sound.Channels = Channels;
            s.Sounds.push_back(sound);
            s.RecordChanged.notify_all();
            return std::make_unique<TRecorderOutput>(s.Sounds.size() - 1);
        }
    }
    return OpenAlsaOutput(s.Device, Rate, Channels);
}

// The worker: reads, converts and writes the sound block by block until its end (again and again
// when looping) or until it is stopped.
void Play(TPlayback& Playback, int Fd, TPcmWaveInfo Info, std::unique_ptr<TSoundOutput> Output, bool Loop) {
    const uint16_t channels = Info.Channels == 1 ? 1 : 2;
    std::vector<uint8_t> raw(size_t(PlayBlockFrames) * Info.BlockAlign);
    std::vector<float> left(PlayBlockFrames), right(PlayBlockFrames);
    std::vector<int16_t> frames(size_t(PlayBlockFrames) * channels);
    bool ok = true;
    do {
        for (uint64_t at = 0; ok && at < Info.Frames && !Playback.Stop; at += PlayBlockFrames) {
            const auto count = static_cast<uint32_t>(std::min<uint64_t>(PlayBlockFrames, Info.Frames - at));
            ok = ReadAt(Fd, raw.data(), size_t(count) * Info.BlockAlign,
                        Info.DataOffset + at * Info.BlockAlign);
            if (!ok) break;
            Pcmwave::DecodeFrames(Info, raw.data(), count, left.data(), right.data());
            int16_t* dest = frames.data();
            for (uint32_t i = 0; i < count; ++i) {
                *dest++ = ToSample(left[i]);
                if (channels == 2) *dest++ = ToSample(right[i]);
            }
            ok = Output->Write(frames.data(), count, Playback.Stop);
        }
    } while (ok && Loop && Info.Frames > 0 && !Playback.Stop);
    Output->Finish(ok && !Playback.Stop);
    Output.reset();
    ::close(Fd);
    std::lock_guard lock(Playback.Lock);
    Playback.Done = true;
    Playback.Ended.notify_all();
}

void WaitForEnd(TPlayback& Playback) {
    std::unique_lock lock(Playback.Lock);
    Playback.Ended.wait(lock, [&] { return Playback.Done; });
}

} // namespace

bool PlaySound(const char* Sound, uint32_t Flags) {
    TSoundState& s = SoundState();
    std::shared_ptr<TPlayback> playback;
    {
        std::lock_guard lock(s.PlayLock);
        if (Flags & SND_NOSTOP && s.Current) {
            std::lock_guard ended(s.Current->Lock);
            if (!s.Current->Done) return false;
        }
        s.StopCurrent();
        if (Sound == nullptr || Flags & SND_PURGE) return true;
        if (Flags & (SND_MEMORY | SND_ALIAS)) return false;

        TPcmWaveInfo info;
        std::string error;
        const int fd = OpenWaveFile(Sound, info, error);
        if (fd < 0) return false;
        std::unique_ptr<TSoundOutput> output = OpenOutput(Sound, info.SampleRate, info.Channels == 1 ? 1 : 2);
        if (!output) {
            ::close(fd);
            return false;
        }
        playback = std::make_shared<TPlayback>();
        const bool loop = Flags & SND_LOOP && Flags & SND_ASYNC;
        playback->Worker = std::thread(Play, std::ref(*playback), fd, info, std::move(output), loop);
        s.Current = playback;
    }
    if (!(Flags & SND_ASYNC)) WaitForEnd(*playback);
    return true;
}

void SetSoundOutputDevice(const std::string& Name) {
    TSoundState& s = SoundState();
    std::lock_guard lock(s.PlayLock);
    s.Device = Name.empty() ? "default" : Name;
}

void StartSoundRecorder(bool Hold) {
    SoundState().ResetRecorder(true, Hold);
}

void ReleaseSoundRecorder() {
    TSoundState& s = SoundState();
    std::lock_guard lock(s.RecordLock);
    s.Hold = false;
    s.RecordChanged.notify_all();
}

void StopSoundRecorder() {
    SoundState().ResetRecorder(false, false);
}

std::vector<TPlayedSound> RecordedSounds() {
    TSoundState& s = SoundState();
    std::lock_guard lock(s.RecordLock);
    return s.Sounds;
}

bool WaitForRecorder(const std::function<bool(const std::vector<TPlayedSound>&)>& Condition) {
    TSoundState& s = SoundState();
    std::unique_lock lock(s.RecordLock);
    return s.RecordChanged.wait_for(lock, RecorderSafetyLimit, [&] { return Condition(s.Sounds); });
}

void WaitForSoundEnd() {
    TSoundState& s = SoundState();
    std::shared_ptr<TPlayback> playback;
    {
        std::lock_guard lock(s.PlayLock);
        playback = s.Current;
    }
    if (playback) WaitForEnd(*playback);
}

} // namespace Mmsystem
