// PCM WAV writer with a canonical 44-byte header, through the C runtime's buffered files.
//
// The header's two sizes are rewritten after every 661500 bytes (30 s of 11025 Hz 16-bit mono) and
// at Close, so a file being written is a valid WAV file up to the last update. Every error closes
// the file; later writes then return 1 (no file) and the caller reports once.
#pragma once

#include "platform/rtl/system.h"

#include <array>
#include <cstdio>

namespace Wavwrite {

// The canonical header of a PCM WAV file: "RIFF", DataSize + 36, "WAVE", the 16-byte "fmt " chunk
// (format 1, Channels, Rate, bytes per second, block alignment, Bits), "data", DataSize; numbers
// little-endian. The writer starts every file with it; tools and tests wrap samples in it.
constexpr size_t HeaderSize = 44;
std::array<uint8_t, HeaderSize> PcmHeader(uint16_t Channels, uint16_t Bits, uint32_t Rate, uint32_t DataSize);

} // namespace Wavwrite

class TWaveWrite {
public:
    // Bytes written between two header updates.
    static constexpr uint32_t UpdateInterval = 661500;
    // The RIFF size field is 32 bits: a file is closed before its RIFF size would pass this.
    static constexpr uint64_t MaxRiffSize = 0xFFFFFFFFu;

    TWaveWrite() = default;
    ~TWaveWrite();
    TWaveWrite(const TWaveWrite&) = delete;
    TWaveWrite& operator=(const TWaveWrite&) = delete;

    // Creates (truncates) the file, locked (flock) until it is closed, and writes the header with data
    // size 0. 0 success; 1 the file
    // could not be created; 2..14 the header field whose write failed (RIFF, RIFF size, WAVE,
    // "fmt ", 16, format tag, channels, sample rate, bytes per second, block alignment, bits,
    // "data", data size). The header is on the disk when Open returns.
    int32_t Open(const AnsiString& fileName, uint16_t channels, uint16_t bits, uint32_t rate);
    // Writes frames * BlockAlign bytes. 0 success; 1 no file; 2 write error; 3 the file would grow
    // past the 4 GiB the header can describe (it is closed with its header updated).
    int32_t Write(const void* samples, int32_t frames);
    // Rewrites the two sizes. 0 success; 1 no file or the seek to 4 failed; 2 writing the RIFF size
    // failed; 3 the seek to 40 failed; 4 writing the data size failed; 5 the seek back failed;
    // 6 reading the position failed. On failure the file is closed.
    int32_t UpdateHeader();
    // Updates the header, flushes the file to the disk and closes. 0 success; 1 no file; the code of
    // UpdateHeader; 7 flushing or closing the stream failed.
    int32_t Close();

    bool IsOpen() const { return File != nullptr; }

private:
    void Abandon();

    std::FILE* File = nullptr;
    uint32_t RiffSize = 36;
    uint16_t Channels = 0;
    uint32_t SampleRate = 0;
    uint32_t ByteRate = 0;
    uint16_t BlockAlign = 0;
    uint16_t BitsPerSample = 0;
    uint32_t DataSize = 0;
    int64_t SinceUpdate = 0; // bytes written since the last header update
};
