// PCM WAV reader for decoding from a file: finds the RIFF/WAVE form, its "fmt " and "data" chunks,
// and reads the first channel of each frame, reduced to about 11 kHz.
//
// The file's bytes are untrusted: every chunk is checked against the bytes the file really has, the
// format record is read only as far as it is known, and a data size that claims more than the file
// holds is cut to the real end of the file (real recordings carry such headers).
#pragma once

#include "receiver/dsp/filters.h"
#include "receiver/dsp/uniresample.h"

#include <cstdio>
#include <vector>

class TWaveRead {
public:
    // The known part of the "fmt " chunk: the PCM format record with its extra-size field and, for the
    // extensible format (tag 0xFFFE with at least 22 extra bytes), the sample format its sub-format
    // names (the first two bytes of the sub-format's GUID, when the rest is that of the standard
    // formats; 0 otherwise).
    struct TWaveFormat {
        uint16_t FormatTag = 0;
        uint16_t Channels = 0;
        uint32_t SampleRate = 0;
        uint32_t ByteRate = 0;
        uint16_t BlockAlign = 0;
        uint16_t BitsPerSample = 0;
        uint16_t ExtraSize = 0;
        uint16_t SubFormat = 0;
    };

    // The format tag of the extensible format, whose sample format is given by its sub-format.
    static constexpr uint16_t ExtensibleTag = 0xFFFE;
    // Bytes of the format record that are read (the extensible record in full); a longer "fmt "
    // chunk is skipped past them.
    static constexpr uint32_t FormatRecordSize = 40;
    // The shortest "fmt " chunk that holds a PCM format.
    static constexpr uint32_t MinFormatSize = 16;
    // The widest frame that is read; wider frames read as 0.
    static constexpr int32_t MaxFrameBytes = 16;
    // The sample rates a file may have: what the rate reduction (by 1, 2 or 4) and the rate
    // converter bring to the working rate with the receiver's tones intact. The lowest is the lowest
    // rate whose half still lies above the default tones of RTTY, NAVTEX, PACTOR and DSC HF (1700 Hz
    // and up to 225 Hz either side), so that the low rates recordings are made at (5512, 6000, 7350,
    // 8000 Hz) all decode; above 192000 Hz (48000 Hz after the reduction by 4) the converter would
    // drop most samples without any filter.
    static constexpr uint32_t MinSampleRate = 4000;
    static constexpr uint32_t MaxSampleRate = 192000;
    static_assert(MinSampleRate * 0.5 >= TUniResample::MinRate, "the converter takes every file rate");
    static bool SampleRateSupported(uint32_t Rate) { return Rate >= MinSampleRate && Rate <= MaxSampleRate; }
    // The most chunk headers read in search of one chunk: real files have a handful, so a longer
    // walk is a file that is no WAV file (or is broken), refused without reading on.
    static constexpr int32_t MaxChunks = 1024;

    TWaveRead();
    ~TWaveRead();
    TWaveRead(const TWaveRead&) = delete;
    TWaveRead& operator=(const TWaveRead&) = delete;

    // 0 open (format, data left and reduction set, filters reset); -1 the file could not be
    // opened; -2 no RIFF chunk of form "WAVE"; -3 no "fmt " chunk in it; -4 the "fmt " chunk is
    // shorter than 16 bytes or the file ends inside it; -5 no "data" chunk after the "fmt " chunk.
    // On every nonzero code the file is closed again. Only chunk headers are read on the way, and a
    // header whose identifier is not four printable characters ends the search (a file of zeros or
    // of other bytes is refused at once, whatever its size). A chunk of odd size is followed by a
    // pad byte, or directly by the next chunk where a writer left the pad out. A "data" chunk whose
    // size is 0 (a writer that never fixed its header) reaches to the end of the file.
    int32_t Open(const AnsiString& fileName);
    // The same as Open over a copy of bytes held in memory (raw input wrapped by a tool, tests).
    int32_t OpenMemory(const void* data, size_t size);
    void Close();

    // Whether the samples are PCM: format tag 1, or the extensible format with the PCM sub-format.
    bool IsPcm() const;
    // Whether the format is one the receiver decodes: PCM (also as the extensible format) with 8 bits
    // (unsigned) or 9 to 16 bits (signed, in two bytes, the significant bits at the top), at least one
    // channel, a block alignment that matches and is at most 16 bytes, and a supported sample rate.
    bool FormatSupported() const;
    // Why the format is not decoded, in words for the user (empty when it is).
    AnsiString FormatProblem() const;
    // Why the last Open or OpenMemory failed, in words for the user (an empty file, no WAVE file,
    // the system's reason it could not be opened); empty after a successful open.
    const AnsiString& GetOpenProblem() const { return OpenProblem; }

    // The first channel of the next frame as a 16-bit value (8-bit samples widened: u * 255 -
    // 32640), or 0 when there is no file, the frame is wider than 16 bytes or no whole frame is
    // left.
    int32_t ReadFrame();
    // The next sample at the reduced rate (1, 2 or 4 frames per sample), within -32768..32767.
    int32_t ReadSample();
    // The next count samples as count calls of ReadSample give them (equal up to the rounding of the
    // filters' sums), filtered a block at a time: the file road's path.
    void ReadSamples(int16_t* out, int32_t count);

    bool IsOpen() const { return File != nullptr; }
    const TWaveFormat& GetFormat() const { return Format; }
    int64_t GetDataLeft() const { return DataLeft; }
    int32_t GetReduction() const { return Reduction; }

private:
    static AnsiString ProblemOfCode(int32_t Code);
    int32_t OpenStream(std::FILE* stream);
    bool ReadAt(uint64_t position, uint8_t* out, size_t n);
    // Scans the chunks from position on for id; on success gives the chunk's data position and size.
    // AfterOddChunk: position follows a chunk of odd size, whose pad byte a writer may have left out.
    bool FindChunk(uint64_t position, const char* id, uint64_t& dataPosition, uint32_t& size,
                   bool AfterOddChunk = false);
    size_t ReadBytes(uint8_t* out, size_t n);
    // count calls of ReadFrame, a buffer's worth at a time.
    void ReadFrames(double* out, size_t count);
    // ReadFrame when the frame is not whole in the read-ahead buffer (or there is no whole frame).
    int32_t ReadFrameSlow();

    std::FILE* File = nullptr;
    uint64_t FileSize = 0;
    std::vector<uint8_t> Memory; // the bytes behind a memory stream
    std::vector<uint8_t> Buffer; // read-ahead of the data chunk
    size_t BufferPos = 0;
    size_t BufferLen = 0;
    Decimator2Ex Halver57;
    Decimator2 Halver;
    std::vector<double> Frames; // block path: the frames, then the first halving's values
    std::vector<double> Halved;
    TWaveFormat Format;
    int64_t DataLeft = 0; // bytes of the data chunk not yet read
    int32_t Reduction = 1;
    AnsiString OpenProblem;
};

// Runs once per file frame: a frame that lies whole in the read-ahead buffer is taken from there.
inline int32_t TWaveRead::ReadFrame() {
    const int32_t n = Format.BlockAlign;
    const bool wide = Format.BitsPerSample > 8;
    if (n > (wide ? 1 : 0) && n <= MaxFrameBytes && DataLeft >= n && BufferLen - BufferPos >= size_t(n)) {
        const uint8_t* p = Buffer.data() + BufferPos;
        BufferPos += size_t(n);
        DataLeft -= n;
        if (!wide) return int32_t(p[0]) * 255 - 32640;
        return int16_t(uint16_t(p[0] | (p[1] << 8)));
    }
    return ReadFrameSlow();
}
