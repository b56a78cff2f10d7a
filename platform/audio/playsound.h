// Kelvor audio layer: playing sound files, as the platform's PlaySound does.
//
// PlaySound plays a PCM WAV file (whatever the pcmwave reader takes: 8/16/24/32-bit integer or 32-bit
// float, 1 to 8 channels, any rate) on ALSA's "default" playback device, which reaches PipeWire or
// PulseAudio where they run; ALSA converts the rate. A mono file plays as mono, any other as stereo
// from its first two channels. The sound is played by a worker thread; with SND_ASYNC the call returns
// once the file was read and the device opened, otherwise when the sound has ended. Only one sound
// plays at a time: a new call stops the sound that is playing before anything else.
//
// The result is false when the file is missing or is no WAV file the reader takes, when the device
// cannot be opened for its format, for the kinds of sound this layer does not have (SND_MEMORY,
// SND_RESOURCE, SND_ALIAS) and, with SND_NOSTOP, while another sound plays. A null name or SND_PURGE
// stops the sound that plays and gives true. A device that fails while playing ends the sound quietly.
//
// Test hook: while the recorder is on, sounds go to it instead of ALSA and it records what played.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

constexpr uint32_t SND_SYNC = 0x0000;
constexpr uint32_t SND_ASYNC = 0x0001;
constexpr uint32_t SND_NODEFAULT = 0x0002;
constexpr uint32_t SND_MEMORY = 0x0004;
constexpr uint32_t SND_LOOP = 0x0008; // with SND_ASYNC: again and again until stopped
constexpr uint32_t SND_NOSTOP = 0x0010;
constexpr uint32_t SND_PURGE = 0x0040;
constexpr uint32_t SND_NOWAIT = 0x00002000;
constexpr uint32_t SND_ALIAS = 0x00010000;
constexpr uint32_t SND_FILENAME = 0x00020000;
constexpr uint32_t SND_RESOURCE = 0x00040004;

namespace Mmsystem {

// Plays the WAV file Sound (see above). Safe from any thread.
bool PlaySound(const char* Sound, uint32_t Flags);

// The ALSA playback device the sounds go to; an empty name gives "default" back.
void SetSoundOutputDevice(const std::string& Name);

// ---- Test hook ----
// One sound as the recorder received it.
struct TPlayedSound {
    std::string FileName;
    uint32_t SampleRate = 0;
    uint16_t Channels = 0;
    uint64_t Frames = 0;   // frames that reached the output
    int64_t SampleSum = 0; // the sum of every sample that reached it
    bool Finished = false; // played to its end (false: stopped, or still playing)
};

// Sounds go to a fresh recorder from now on. With Hold, the recorder takes the first block of each
// sound and then holds the sound there until ReleaseSoundRecorder or until the sound is stopped, so a
// test can act while a sound is still playing.
void StartSoundRecorder(bool Hold);
// Lets held sounds play on, and sounds that start later play through.
void ReleaseSoundRecorder();
// Stops the sound that plays, drops the recorder; sounds go to ALSA again.
void StopSoundRecorder();
// What the recorder received, in the order the sounds started.
std::vector<TPlayedSound> RecordedSounds();
// Waits until Condition holds for what the recorder received (checked at every change); false when it
// does not come true within a generous safety limit (a test fault, not a timing).
bool WaitForRecorder(const std::function<bool(const std::vector<TPlayedSound>&)>& Condition);
// Waits until the sound that plays has ended (at once when none plays).
void WaitForSoundEnd();

} // namespace Mmsystem
