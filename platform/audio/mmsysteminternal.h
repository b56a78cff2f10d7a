// Kelvor audio layer, private part: the sources behind the wave-in devices.
//
// mmsystem.cpp keeps the device table, the handles, the buffer queue and one capture thread per open
// device; a source delivers the samples of one device in the opened format. Two kinds exist: ALSA
// capture devices (mmsystem_alsa.cpp) and a WAV file fed at its real pace (mmsystem_file.cpp).
#pragma once

#include "platform/audio/mmsystem.h"
#include "platform/audio/pcmwave.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace Mmsystem {

using TPaceClock = std::chrono::steady_clock;
// The clock recording follows: the monotonic clock, or the test clock while a test has it on (its tick
// count is on the monotonic clock's scale).
TPaceClock::time_point PaceNow();

// A recording source, used by the capture thread alone once opened.
class TWaveInSource {
public:
    virtual ~TWaveInSource() = default;
    // Starts (or after Pause restarts) the stream of a recording started at Started (PaceNow when
    // waveInStart ran): a source that keeps its own pace counts from there. MMSYSERR_NOERROR or the
    // reason it failed.
    virtual MMRESULT Begin(TPaceClock::time_point Started) = 0;
    // Stops the stream; data that arrives meanwhile is not kept.
    virtual void Pause() = 0;
    // Waits for the next samples and reads at most Frames interleaved frames into Dest. Returns the
    // number read, 0 when Interrupt was set (or nothing came in time; the caller asks again), or -1
    // when the device failed for good, with the reason in Failure. Returns within about 50 ms after
    // Interrupt is set.
    virtual int32_t Read(int16_t* Dest, uint32_t Frames, const std::atomic<bool>& Interrupt,
                         MMRESULT& Failure) = 0;
    // Frames one Read asks for at most (about 10 to 50 ms of sound).
    virtual uint32_t ChunkFrames() const = 0;
};

// One entry of the device list.
struct TDeviceEntry {
    bool IsFile = false;
    std::string DisplayName; // the capability record's name (cut to MAXPNAMELEN - 1)
    std::string AlsaName;    // the ALSA device to open
    TWaveInFile File;        // the file device's choice
};

// The ALSA capture devices: "default" when it can be opened, then every card's capture devices, then
// the extra names set by SetExtraAlsaDevices.
std::vector<TDeviceEntry> AlsaDevices();

// The names given by SetExtraAlsaDevices.
std::vector<std::string> ExtraAlsaDevices();

// Opens a source for Format (checked already: 16-bit PCM, 1 or 2 channels). Result MMSYSERR_NOERROR
// with Source set, or the error of the open.
MMRESULT OpenAlsaSource(const std::string& Name, const WAVEFORMATEX& Format,
                        std::unique_ptr<TWaveInSource>& Source);
MMRESULT OpenFileSource(const TWaveInFile& File, const WAVEFORMATEX& Format,
                        std::unique_ptr<TWaveInSource>& Source);

// Routines the wave-in file device and the sound player share.
// Reads Count bytes at Offset; the bytes a short file lacks read as zero. False on a read error.
bool ReadAt(int Fd, uint8_t* Dest, size_t Count, uint64_t Offset);
// A sample on the 16-bit scale, rounded and clipped.
int16_t ToSample(float V);
// Opens a WAV file and reads its header: the open descriptor with Info filled, or -1 with what is
// wrong in Error.
int OpenWaveFile(const std::string& FileName, TPcmWaveInfo& Info, std::string& Error);
// ALSA reports its errors through results only, never on stderr.
void SilenceAlsa();

} // namespace Mmsystem
