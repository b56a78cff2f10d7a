/*
 * Reads the header of a WAV file from memory and turns its sample bytes into float samples on the
 * 16-bit scale. ParseHeader comes first: it walks the chunks, has ReadFormat check the format
 * record, and leaves format, data offset and frame count in a TPcmWaveInfo. DecodeFrames then
 * relies on that record without testing it again, so it needs one that ParseHeader accepted.
 * Problems in the header come back as a text, an empty one meaning success.
 */
#include "platform/audio/pcmwave.h"

#include "platform/rtl/bytereader.h"

#include <algorithm>
#include <cstring>

namespace Pcmwave {

namespace {

constexpr uint16_t WaveFormatPcm = 1;
constexpr uint16_t WaveFormatExtensible = 0xFFFE;

bool IsChunk(const uint8_t* Id, const char* Name) {
    return std::memcmp(Id, Name, 4) == 0;
}

// Checks the format record and fills the format fields of Info; empty when it is readable.
AnsiString ReadFormat(TByteReader Fmt, TPcmWaveInfo& Info) {
    if (Fmt.Size() < 16) return "Format chunk too short";
    uint16_t tag = Fmt.ReadU16LE();
    Info.Channels = Fmt.ReadU16LE();
    Info.SampleRate = Fmt.ReadU32LE();
    Fmt.Skip(4); // bytes per second: derived, not trusted
    Info.BlockAlign = Fmt.ReadU16LE();
    Info.BitsPerSample = Fmt.ReadU16LE();
    if (tag == WaveFormatExtensible) {
        // Extension size, valid bits, channel mask, then the sub-format whose first two bytes are
        // the format tag.
        if (Fmt.Size() < 40) return "Extensible format chunk too short";
        Fmt.Skip(8);
        tag = Fmt.ReadU16LE();
    }
    Info.FormatTag = tag;
    if (tag != WaveFormatPcm && tag != WaveFormatIeeeFloat) return "Not PCM or float sample data";
    if (Info.Channels < 1 || Info.Channels > MaxChannels) return "Unsupported number of channels";
    if (Info.SampleRate < MinSampleRate || Info.SampleRate > MaxSampleRate) return "Unsupported sample rate";
    bool bitsOk = tag == WaveFormatIeeeFloat ? Info.BitsPerSample == 32
                                             : (Info.BitsPerSample == 8 || Info.BitsPerSample == 16 ||
                                                Info.BitsPerSample == 24 || Info.BitsPerSample == 32);
    if (!bitsOk) return "Unsupported sample size";
    // Ties the frame size to the fields checked above: 24-bit stereo needs 2 * 3 = 6. BlockAlign
    // therefore cannot be 0 after this, which the division in ParseHeader depends on.
    if (Info.BlockAlign != Info.Channels * (Info.BitsPerSample / 8)) return "Inconsistent block alignment";
    return {};
}

} // namespace

AnsiString ParseHeader(const uint8_t* Head, size_t HeadSize, uint64_t FileSize, TPcmWaveInfo& Info) {
    Info = TPcmWaveInfo();
    // FileSize is capped at SIZE_MAX before the cast, so a huge file cannot wrap to a small number
    // where size_t has 32 bits.
    size_t size =
        std::min({HeadSize, MaxHeadBytes, static_cast<size_t>(std::min<uint64_t>(FileSize, SIZE_MAX))});
    TByteReader r(Head, size);
    try {
        if (!r.CanRead(12)) return "Not a WAV file";
        const uint8_t* riff = r.Peek(12);
        if (!IsChunk(riff, "RIFF") || !IsChunk(riff + 8, "WAVE")) return "Not a WAV file";
        r.Skip(12);
        bool haveFormat = false;
        while (r.CanRead(8)) {
            const uint8_t* id = r.Peek(4);
            bool isFormat = IsChunk(id, "fmt ");
            bool isData = IsChunk(id, "data");
            r.Skip(4);
            uint32_t chunkSize = r.ReadU32LE();
            if (isData) {
                // The frame count below divides by BlockAlign, which is known only once the format
                // chunk was read.
                if (!haveFormat) return "Sample data before the format chunk";
                Info.DataOffset = r.Position();
                uint64_t left = FileSize > Info.DataOffset ? FileSize - Info.DataOffset : 0;
                // A chunk size past the end of the file is cut to what is there, and a partial
                // last frame is dropped: 10 bytes with BlockAlign 4 give 2 frames and DataBytes 8.
                uint64_t bytes = std::min<uint64_t>(chunkSize, left);
                Info.Frames = bytes / Info.BlockAlign;
                Info.DataBytes = Info.Frames * Info.BlockAlign;
                return {};
            }
            // Chunks before the sample data must lie wholly within the bytes given. The data chunk
            // has returned above, as its samples need not be in Head.
            if (!r.CanRead(chunkSize)) return "Header chunks too long";
            TByteReader body = r.Sub(chunkSize);
            if (chunkSize % 2 != 0 && r.CanRead(1)) r.Skip(1); // chunks are padded to even sizes
            if (isFormat) {
                AnsiString error = ReadFormat(body, Info);
                if (!error.empty()) return error;
                haveFormat = true;
            }
        }
    } catch (const EReadError&) {
        return "Truncated WAV header";
    }
    return "No sample data";
}

void DecodeFrames(const TPcmWaveInfo& Info, const uint8_t* Data, size_t Frames, float* Left, float* Right) {
    TByteReader r(Data, Frames * Info.BlockAlign);
    const size_t bytes = Info.BitsPerSample / 8;
    auto sample = [&]() -> float {
        switch (bytes) {
        case 1:
            // 8-bit samples are unsigned around 128: 0 gives -32768, 128 gives 0 and 255 gives
            // 32512.
            return (static_cast<float>(r.ReadU8()) - 128.0f) * 256.0f;
        case 2:
            return static_cast<float>(r.ReadI16LE());
        case 3: {
            const uint8_t* p = r.Peek(3);
            r.Skip(3);
            // The three bytes fill the top of the word, so the sample's sign bit becomes the
            // word's: 00 00 C0 is 0xC0000000, or -1073741824, and divided by 65536 gives -16384.
            int32_t v =
                static_cast<int32_t>(static_cast<uint32_t>(p[0]) << 8 | static_cast<uint32_t>(p[1]) << 16 |
                                     static_cast<uint32_t>(p[2]) << 24);
            return static_cast<float>(v) / 65536.0f;
        }
        default:
            if (Info.FormatTag == WaveFormatIeeeFloat) {
                float f = r.ReadF32LE();
                return f == f ? f * 32768.0f : 0.0f; // a NaN becomes silence
            }
            return static_cast<float>(r.ReadI32LE()) / 65536.0f;
        }
    };
    for (size_t i = 0; i < Frames; ++i) {
        float left = sample();
        float right = Info.Channels > 1 ? sample() : left;
        // Without skipping the further channels the next frame would be read from the middle of
        // this one.
        for (uint16_t c = 2; c < Info.Channels; ++c)
            r.Skip(bytes);
        Left[i] = left;
        Right[i] = right;
    }
}

} // namespace Pcmwave
