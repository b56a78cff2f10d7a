// Wave-in functions with no input device: every open fails as on a machine without a sound card.
#include "platform/audio/mmsystem.h"

UINT waveInGetNumDevs() {
    return 0;
}

MMRESULT waveInGetDevCapsA(uintptr_t, WAVEINCAPSA*, UINT) {
    return MMSYSERR_BADDEVICEID;
}

MMRESULT waveInOpen(HWAVEIN* WaveIn, UINT, const WAVEFORMATEX*, uintptr_t, uintptr_t, uint32_t) {
    if (WaveIn) *WaveIn = nullptr;
    return MMSYSERR_NODRIVER;
}

MMRESULT waveInClose(HWAVEIN) {
    return MMSYSERR_INVALHANDLE;
}
MMRESULT waveInPrepareHeader(HWAVEIN, WAVEHDR*, UINT) {
    return MMSYSERR_INVALHANDLE;
}
MMRESULT waveInUnprepareHeader(HWAVEIN, WAVEHDR*, UINT) {
    return MMSYSERR_INVALHANDLE;
}
MMRESULT waveInAddBuffer(HWAVEIN, WAVEHDR*, UINT) {
    return MMSYSERR_INVALHANDLE;
}
MMRESULT waveInStart(HWAVEIN) {
    return MMSYSERR_INVALHANDLE;
}
MMRESULT waveInStop(HWAVEIN) {
    return MMSYSERR_INVALHANDLE;
}
MMRESULT waveInReset(HWAVEIN) {
    return MMSYSERR_INVALHANDLE;
}
