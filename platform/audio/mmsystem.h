// Kelvor audio layer: waveform audio input with the platform's wave-in functions.
//
// A wave-in device records 16-bit PCM into buffers that the caller prepares and queues; each buffer
// comes back filled (or, after waveInReset, as it stands) as an MM_WIM_DATA notification, and
// closing the device sends MM_WIM_CLOSE. Notifications go to the thread named at waveInOpen
// (CALLBACK_THREAD), which takes them from its own queue with Windows::GetMessage.
//
// Devices are numbered 0..waveInGetNumDevs() - 1; WAVE_MAPPER (-1 as an unsigned number) opens the
// system's default input. All functions are safe from any thread; the results are MMSYSERR_* and
// WAVERR_* numbers (0 = success).
#pragma once

#include "platform/rtl/messages.h"
#include "platform/rtl/types.h"

#include <cstdint>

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

struct WAVEINCAPSA {
    uint16_t wMid = 0;
    uint16_t wPid = 0;
    uint32_t vDriverVersion = 0;
    char szPname[MAXPNAMELEN] = {};
    uint32_t dwFormats = 0;
    uint16_t wChannels = 0;
    uint16_t wReserved1 = 0;
};

UINT waveInGetNumDevs();
MMRESULT waveInGetDevCapsA(uintptr_t DeviceId, WAVEINCAPSA* Caps, UINT Size);
// Opens device DeviceId (or WAVE_MAPPER) for Format. With CALLBACK_THREAD, Callback is the id of the
// thread that receives the notifications (MM_WIM_DATA with the WAVEHDR* in LParam, MM_WIM_CLOSE).
MMRESULT waveInOpen(HWAVEIN* WaveIn, UINT DeviceId, const WAVEFORMATEX* Format, uintptr_t Callback,
                    uintptr_t Instance, uint32_t Flags);
MMRESULT waveInClose(HWAVEIN WaveIn);
MMRESULT waveInPrepareHeader(HWAVEIN WaveIn, WAVEHDR* Header, UINT Size);
MMRESULT waveInUnprepareHeader(HWAVEIN WaveIn, WAVEHDR* Header, UINT Size);
MMRESULT waveInAddBuffer(HWAVEIN WaveIn, WAVEHDR* Header, UINT Size);
MMRESULT waveInStart(HWAVEIN WaveIn);
MMRESULT waveInStop(HWAVEIN WaveIn);
MMRESULT waveInReset(HWAVEIN WaveIn);
