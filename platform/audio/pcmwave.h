// Kelvor audio layer: the reader of PCM WAV files behind the file-fed wave-in device.
//
// ParseHeader walks the RIFF chunks at the start of a file (the bytes up to and including the header
// of its "data" chunk) and describes the sample data; DecodeFrames turns the data's bytes into
// samples on the 16-bit scale. Integer PCM of 8, 16, 24 and 32 bits and 32-bit float are read, plain
// or in the extensible format record, with 1 to MaxChannels channels. Every field is checked before
// use: the bytes are untrusted.
#pragma once

#include "platform/rtl/system.h"

#include <cstddef>
#include <cstdint>

struct TPcmWaveInfo {
    uint16_t FormatTag = 0; // WAVE_FORMAT_PCM (1) or 3 (IEEE float), also when given as extensible
    uint16_t Channels = 0;
    uint32_t SampleRate = 0;
    uint16_t BitsPerSample = 0;
    uint16_t BlockAlign = 0; // bytes per frame
    uint64_t DataOffset = 0; // file offset of the first sample
    uint64_t DataBytes = 0;  // whole frames only, never past the end of the file
    uint64_t Frames = 0;
};

namespace Pcmwave {

// Limits of what the reader accepts.
constexpr size_t MaxHeadBytes = 1 << 20; // the chunks before the sample data
constexpr uint16_t MaxChannels = 8;
constexpr uint32_t MinSampleRate = 1000;
constexpr uint32_t MaxSampleRate = 384000;
constexpr uint16_t WaveFormatIeeeFloat = 3;

// Parses the header of a WAV file of FileSize bytes from its first HeadSize bytes (at most
// MaxHeadBytes are looked at). An empty result on success (Info filled), else what is wrong.
AnsiString ParseHeader(const uint8_t* Head, size_t HeadSize, uint64_t FileSize, TPcmWaveInfo& Info);

// Decodes Frames whole frames of Data (Frames x Info.BlockAlign bytes) into Left and Right, on the
// scale of 16-bit samples (float data: full scale 1.0 becomes 32768). A mono file gives the same
// sample to both; of more channels the first two are taken.
void DecodeFrames(const TPcmWaveInfo& Info, const uint8_t* Data, size_t Frames, float* Left, float* Right);

} // namespace Pcmwave
