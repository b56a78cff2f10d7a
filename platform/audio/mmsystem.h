// Kelvor audio layer: waveform audio input with the platform's wave-in functions.
//
// A wave-in device records 16-bit PCM into buffers that the caller prepares and queues; each buffer
// comes back filled (or, after waveInStop, waveInReset or a device failure, as it stands) as an
// MM_WIM_DATA notification, and closing the device sends MM_WIM_CLOSE. Notifications go to the thread
// named at waveInOpen (CALLBACK_THREAD), which takes them from its own queue with Windows::GetMessage
// (see platform/rtl/messages.h). Buffers come back in the order they were queued, every one of them
// before MM_WIM_CLOSE.
//
// Devices are numbered 0..waveInGetNumDevs() - 1; WAVE_MAPPER (-1 as an unsigned number) opens
// device 0, the system's default input. The list is taken anew by every waveInGetNumDevs call:
//   - when a file device is chosen (Mmsystem::SetWaveInFile, or the environment variable
//     KELVOR_WAVEIN_FILE), it is device 0, followed by the sound devices;
//   - ALSA's "default" device (which reaches PipeWire or PulseAudio where they run), when it can be
//     opened for capture;
//   - every sound card's capture device by name ("plughw" devices, which convert rate and channels,
//     so a card that cannot record at 11025 Hz still opens).
// Formats: WAVE_FORMAT_PCM, 16 bits, 1 or 2 channels, 8000..192000 samples per second, with
// nBlockAlign = 2 x channels and nAvgBytesPerSec = rate x nBlockAlign; anything else is
// WAVERR_BADFORMAT.
//
// The file device feeds a PCM WAV file (8/16/24/32-bit integer or 32-bit float, any rate, 1 to 8
// channels) at its real pace, as a sound card would record it: each buffer is handed back when the
// time its samples take has passed since waveInStart (divided by the speed factor). The samples are
// converted to the opened format: the first two channels are taken (a mono file gives both), a
// stereo file opened as mono gives the mean of both, and a file of another rate is resampled by
// linear interpolation (files at the opened rate are copied exactly). After the end the device
// records silence, or starts the file again when looping. While no buffer is queued the file waits
// instead of running on, so a slow reader loses no samples (unlike with a card).
//
// A device that fails while recording (a USB card unplugged, the sound server restarted or gone,
// read errors that recovery cannot mend, no sound at all for 5 s) stops recording for good: its thread hands
// every queued buffer back (with what it recorded so far) and then posts MM_WIM_DEVICELOST once. The handle
// stays valid: waveInAddBuffer still takes buffers (they are kept, unfilled, until waveInReset), and
// waveInStop, waveInReset, waveInUnprepareHeader and waveInClose work as always, so the caller stops
// and closes the input the usual way and may open it again. An overrun (the reader fell behind) is
// recovered and recording goes on.
//
// All functions are safe from any thread; the results are MMSYSERR_* and WAVERR_* numbers
// (0 = success). Open errors: MMSYSERR_BADDEVICEID (2) for a number outside the list,
// MMSYSERR_ALLOCATED (4) for a busy device, MMSYSERR_NODRIVER (6) for a device that is gone (or a
// file device whose file cannot be read as a WAV file), MMSYSERR_NOMEM (7), WAVERR_BADFORMAT (32) for
// a format the layer or the device cannot record, MMSYSERR_ERROR (1) for any other failure.
#pragma once

#include "platform/rtl/messages.h"
#include "platform/rtl/types.h"

#include <cstdint>
#include <string>
#include <vector>

struct HWAVEIN__;
using HWAVEIN = HWAVEIN__*;
using MMRESULT = uint32_t;

constexpr MMRESULT MMSYSERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_ERROR = 1;
constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
constexpr MMRESULT MMSYSERR_NOTENABLED = 3;
constexpr MMRESULT MMSYSERR_ALLOCATED = 4;
constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
constexpr MMRESULT MMSYSERR_NODRIVER = 6;
constexpr MMRESULT MMSYSERR_NOMEM = 7;
constexpr MMRESULT MMSYSERR_NOTSUPPORTED = 8;
constexpr MMRESULT MMSYSERR_INVALFLAG = 10;
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
constexpr MMRESULT WAVERR_BADFORMAT = 32;
constexpr MMRESULT WAVERR_STILLPLAYING = 33;
constexpr MMRESULT WAVERR_UNPREPARED = 34;

constexpr uint32_t WAVE_MAPPER = 0xFFFFFFFFu;

// waveInOpen flags.
constexpr uint32_t CALLBACK_NULL = 0x00000000;
constexpr uint32_t CALLBACK_WINDOW = 0x00010000;
constexpr uint32_t CALLBACK_THREAD = 0x00020000;
constexpr uint32_t WAVE_FORMAT_QUERY = 0x0001;

// Notifications.
constexpr UINT MM_WIM_OPEN = 0x3BE;
constexpr UINT MM_WIM_CLOSE = 0x3BF;
constexpr UINT MM_WIM_DATA = 0x3C0;
// Kelvor's own: the device failed and records no more (WParam the HWAVEIN, LParam the MMRESULT
// reason: MMSYSERR_NODRIVER when the device disappeared, else MMSYSERR_ERROR). Posted once per open,
// after the buffers that were queued came back.
constexpr UINT MM_WIM_DEVICELOST = 0x3C1;

constexpr uint16_t WAVE_FORMAT_PCM = 1;

// Header flags.
constexpr uint32_t WHDR_DONE = 0x00000001;
constexpr uint32_t WHDR_PREPARED = 0x00000002;
constexpr uint32_t WHDR_INQUEUE = 0x00000010;

struct WAVEFORMATEX {
    uint16_t wFormatTag = 0;
    uint16_t nChannels = 0;
    uint32_t nSamplesPerSec = 0;
    uint32_t nAvgBytesPerSec = 0;
    uint16_t nBlockAlign = 0;
    uint16_t wBitsPerSample = 0;
    uint16_t cbSize = 0;
};

// One recording buffer. The device fills lpData up to dwBufferLength bytes and sets
// dwBytesRecorded and WHDR_DONE before it hands the header back.
struct WAVEHDR {
    char* lpData = nullptr;
    uint32_t dwBufferLength = 0;
    uint32_t dwBytesRecorded = 0;
    uintptr_t dwUser = 0;
    uint32_t dwFlags = 0;
    uint32_t dwLoops = 0;
    WAVEHDR* lpNext = nullptr;
    uintptr_t reserved = 0;
};

constexpr int MAXPNAMELEN = 32;

// dwFormats of WAVEINCAPSA: rates 11025 (1), 22050 (2), 44100 (4), 48000 (48); mono (M), stereo (S).
constexpr uint32_t WAVE_FORMAT_1M16 = 0x00000004;
constexpr uint32_t WAVE_FORMAT_1S16 = 0x00000008;
constexpr uint32_t WAVE_FORMAT_2M16 = 0x00000040;
constexpr uint32_t WAVE_FORMAT_2S16 = 0x00000080;
constexpr uint32_t WAVE_FORMAT_4M16 = 0x00000400;
constexpr uint32_t WAVE_FORMAT_4S16 = 0x00000800;
constexpr uint32_t WAVE_FORMAT_48M16 = 0x00004000;
constexpr uint32_t WAVE_FORMAT_48S16 = 0x00008000;

struct WAVEINCAPSA {
    uint16_t wMid = 0;
    uint16_t wPid = 0;
    uint32_t vDriverVersion = 0;
    char szPname[MAXPNAMELEN] = {};
    uint32_t dwFormats = 0;
    uint16_t wChannels = 0;
    uint16_t wReserved1 = 0;
};

// Number of input devices; takes the device list anew.
UINT waveInGetNumDevs();
// The name (szPname) and formats of device DeviceId (or WAVE_MAPPER); Size is sizeof(WAVEINCAPSA).
MMRESULT waveInGetDevCapsA(uintptr_t DeviceId, WAVEINCAPSA* Caps, UINT Size);
// Opens device DeviceId (or WAVE_MAPPER) for Format. With CALLBACK_THREAD, Callback is the id of the
// thread that receives the notifications (MM_WIM_OPEN at once, MM_WIM_DATA with the HWAVEIN in WParam
// and the WAVEHDR* in LParam, MM_WIM_DEVICELOST, MM_WIM_CLOSE); with CALLBACK_WINDOW they are posted
// to the window Callback; with CALLBACK_NULL there are none. With WAVE_FORMAT_QUERY the device is only
// asked whether it records Format (WaveIn may be null). The device is open and stopped afterwards.
MMRESULT waveInOpen(HWAVEIN* WaveIn, UINT DeviceId, const WAVEFORMATEX* Format, uintptr_t Callback,
                    uintptr_t Instance, uint32_t Flags);
// Closes the device and ends its thread, then posts MM_WIM_CLOSE. Refused with WAVERR_STILLPLAYING
// while buffers are queued (waveInReset returns them).
MMRESULT waveInClose(HWAVEIN WaveIn);
MMRESULT waveInPrepareHeader(HWAVEIN WaveIn, WAVEHDR* Header, UINT Size);
// WAVERR_STILLPLAYING while the header is queued.
MMRESULT waveInUnprepareHeader(HWAVEIN WaveIn, WAVEHDR* Header, UINT Size);
// Queues a prepared buffer (WAVERR_UNPREPARED otherwise); it is filled up to dwBufferLength rounded
// down to whole frames.
MMRESULT waveInAddBuffer(HWAVEIN WaveIn, WAVEHDR* Header, UINT Size);
MMRESULT waveInStart(HWAVEIN WaveIn);
// Pauses recording. The buffer being filled, when it holds anything, comes back with what it holds;
// the empty ones stay queued for the next waveInStart.
MMRESULT waveInStop(HWAVEIN WaveIn);
// Stops recording and hands every queued buffer back (each with what it recorded so far).
MMRESULT waveInReset(HWAVEIN WaveIn);

namespace Mmsystem {

// The file device's choice.
struct TWaveInFile {
    std::string FileName; // a PCM WAV file; empty: no file device
    bool Loop = false;    // start the file again at its end (else silence follows it)
    double Speed = 1.0;   // pace factor: 2 feeds the file twice as fast as real time
};

// Chooses the file device (device 0 from the next waveInGetNumDevs on); an empty FileName takes the
// choice back to the environment: KELVOR_WAVEIN_FILE (the file), KELVOR_WAVEIN_LOOP ("1" loops) and
// KELVOR_WAVEIN_SPEED (the pace factor, 1 when missing or not a positive number).
void SetWaveInFile(const TWaveInFile& File);
// The file device in force (FileName empty when there is none).
TWaveInFile WaveInFile();

// The reason an open device stopped recording (the LParam of its MM_WIM_DEVICELOST), or
// MMSYSERR_NOERROR while it works; MMSYSERR_INVALHANDLE for a handle that is not open.
MMRESULT DeviceError(HWAVEIN WaveIn);

// Test hooks.
// Makes an open device fail at its next read as if it had disappeared (MMSYSERR_NODRIVER).
MMRESULT SimulateDeviceLoss(HWAVEIN WaveIn);
// The frames an open device has put into the caller's buffers since it was opened (0 for a handle that
// is not open): tests wait on it while the file device follows the test clock.
uint64_t FramesRecorded(HWAVEIN WaveIn);
// ALSA device names listed after the ones found (for instance "null", which records silence at
// once), so that tests reach the ALSA path on a machine without a sound card.
void SetExtraAlsaDevices(const std::vector<std::string>& Names);

} // namespace Mmsystem
