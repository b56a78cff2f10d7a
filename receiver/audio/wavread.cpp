/*
 * Finds the format and data chunks of a RIFF WAVE file or memory image and turns its first channel
 * into 16-bit samples, at the file's rate or at a half or a quarter of it. Both ways of opening
 * end in OpenStream, which leaves the stream at the first data byte and sets DataLeft, the empty
 * read-ahead buffer, Reduction and the filters. An open that returns 0 says that the chunks were
 * found, not that the samples can be decoded; FormatSupported and FormatProblem judge that.
 * Reading then runs strictly forward, and single and block reads share the same position and
 * filters.
 */
#include "receiver/audio/wavread.h"

#include "platform/rtl/bytereader.h"
#include "platform/rtl/sysutils.h"

#include <cerrno>
#include <cmath>
#include <cstring>

namespace {

// Bytes asked of the stream at each refill. A frame size that does not divide it leaves part of a
// frame at the end: 6-byte frames leave 4 bytes, which ReadBytes joins with the next refill.
constexpr size_t ReadAhead = 65536;

// The extensible format's sub-format GUIDs of the standard sample formats: the format tag in the
// first two bytes (little-endian), then these fourteen bytes.
constexpr uint8_t StandardGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                          0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
// Extra bytes of the extensible record: valid bits (2), channel mask (4), sub-format (16).
constexpr uint16_t ExtensibleExtraSize = 22;

// A chunk identifier: four characters from the space to '~', as RIFF writers give them.
bool IsChunkId(const uint8_t* p) {
    for (int32_t i = 0; i < 4; ++i)
        if (p[i] < 0x20 || p[i] > 0x7E) return false;
    return true;
}

} // namespace

using Filters::RoundToSample;

TWaveRead::TWaveRead() {
    Halver57.SetTaps(Filtertaps::InputTaps57.Count, Filtertaps::InputTaps57.Taps);
}

TWaveRead::~TWaveRead() {
    Close();
}

int32_t TWaveRead::Open(const AnsiString& fileName) {
    Close();
    OpenProblem.clear();
    std::FILE* f = std::fopen(Sysutils::NativePath(fileName).c_str(), "rb");
    if (!f) {
        OpenProblem = std::strerror(errno);
        return -1;
    }
    const int32_t code = OpenStream(f);
    // OpenStream sets a more exact text itself where it has one, such as for an empty file; the
    // text of the code only fills the gap.
    if (code != 0 && OpenProblem.empty()) OpenProblem = ProblemOfCode(code);
    return code;
}

AnsiString TWaveRead::ProblemOfCode(int32_t Code) {
    switch (Code) {
    case 0:
        return AnsiString();
    case -2:
        return "not a RIFF WAVE file";
    case -3:
        return "the WAVE file has no \"fmt \" chunk";
    case -4:
        return "the WAVE file's \"fmt \" chunk is cut short";
    case -5:
        return "the WAVE file has no \"data\" chunk";
    default:
        return "the file could not be read";
    }
}

// The tests follow those of FormatSupported, so the first rule that fails gives the text. Whatever
// FormatSupported refuses beyond them is reported as a block alignment, so a new rule there needs
// its own text here.
AnsiString TWaveRead::FormatProblem() const {
    const TWaveFormat& f = Format;
    if (f.FormatTag == ExtensibleTag && !IsPcm())
        return Sysutils::Format("not PCM (extensible format, sub-format %u); only PCM samples are decoded",
                                f.SubFormat);
    if (!IsPcm())
        return Sysutils::Format("not PCM (format tag %u); only PCM samples are decoded", f.FormatTag);
    if (f.BitsPerSample < 8 || f.BitsPerSample > 16)
        return Sysutils::Format("%u bits per sample; 8 to 16 are decoded", f.BitsPerSample);
    if (f.Channels < 1) return "no channels";
    if (!SampleRateSupported(f.SampleRate))
        return Sysutils::Format("%u samples per second; %u to %u are decoded", f.SampleRate, MinSampleRate,
                                MaxSampleRate);
    if (!FormatSupported())
        return Sysutils::Format("a block alignment of %u bytes for %u channels of %u bits", f.BlockAlign,
                                f.Channels, f.BitsPerSample);
    return AnsiString();
}

int32_t TWaveRead::OpenMemory(const void* data, size_t size) {
    Close();
    OpenProblem.clear();
    // fmemopen refuses an empty buffer: an empty file has no RIFF chunk.
    if (size == 0) {
        OpenProblem = "the file is empty";
        return -2;
    }
    // fmemopen works on the storage it is given, so the bytes are copied and the caller may
    // release its own. Memory must not change size while File is open.
    Memory.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    std::FILE* f = ::fmemopen(Memory.data(), Memory.size(), "rb");
    if (!f) {
        OpenProblem = std::strerror(errno);
        Memory.clear();
        return -1;
    }
    const int32_t code = OpenStream(f);
    if (code != 0 && OpenProblem.empty()) OpenProblem = ProblemOfCode(code);
    return code;
}

void TWaveRead::Close() {
    // The reason of a failed open stays until the next open.
    if (File) std::fclose(File);
    File = nullptr;
    FileSize = 0;
    DataLeft = 0;
    BufferPos = BufferLen = 0;
    // Cleared after fclose, because a stream opened by OpenMemory reads from this storage.
    Memory.clear();
}

bool TWaveRead::ReadAt(uint64_t position, uint8_t* out, size_t n) {
    // Comparing n with the rest of the file, not position + n with its size, keeps a huge position
    // from wrapping round; the first test keeps the subtraction from going below zero.
    if (position > FileSize || n > FileSize - position) return false;
    if (::fseeko(File, off_t(position), SEEK_SET) != 0) return false;
    return std::fread(out, 1, n, File) == n;
}

bool TWaveRead::FindChunk(uint64_t position, const char* id, uint64_t& dataPosition, uint32_t& size,
                          bool AfterOddChunk) {
    // Every step moves on by at least 8 bytes, so the scan ends at the end of the file; it reads
    // only the chunk headers.
    bool padded = AfterOddChunk;
    for (int32_t n = 0; n < MaxChunks && position <= FileSize && FileSize - position >= 8; ++n) {
        uint8_t header[8];
        if (!ReadAt(position, header, 8)) return false;
        // With data at 20 and size 5, the next header is due at 26 after the pad byte; a writer
        // that left the pad out put it at 25. The step back is tried only after an odd chunk, so
        // position - 1 cannot fall before the start of the file.
        if (!IsChunkId(header)) {
            // The pad byte after a chunk of odd size left out: the header starts one byte earlier.
            if (!padded || !ReadAt(position - 1, header, 8) || !IsChunkId(header)) return false;
            --position;
        }
        TByteReader r(header, sizeof(header));
        AnsiString chunkId = r.String(4);
        uint32_t chunkSize = r.ReadU32LE();
        if (chunkId == id) {
            dataPosition = position + 8;
            size = chunkSize;
            return true;
        }
        // The sum is made in 64 bits, since a size near 4 GB would wrap in 32 and send the scan
        // backwards. A chunk of size 5 moves it on by 14: header 8, data 5, pad 1.
        position += 8 + uint64_t(chunkSize) + (chunkSize & 1);
        padded = (chunkSize & 1) != 0;
    }
    return false;
}

int32_t TWaveRead::OpenStream(std::FILE* stream) {
    // The object owns the stream from here on, so each failure below goes through Close, which
    // keeps an OpenProblem already set.
    File = stream;
    DataLeft = 0;
    if (::fseeko(File, 0, SEEK_END) != 0) {
        Close();
        return -1;
    }
    off_t end = ::ftello(File);
    if (end < 0) {
        OpenProblem = std::strerror(errno);
        Close();
        return -1;
    }
    FileSize = uint64_t(end);
    if (FileSize == 0) {
        OpenProblem = "the file is empty";
        Close();
        return -2;
    }

    // The RIFF chunk of form WAVE, searched from the start of the file among the top-level chunks.
    uint64_t position = 0;
    uint64_t riffData = 0;
    bool found = false;
    for (int32_t n = 0; n < MaxChunks && FileSize - position >= 12; ++n) {
        uint8_t header[12];
        if (!ReadAt(position, header, 12) || !IsChunkId(header)) break;
        TByteReader r(header, sizeof(header));
        AnsiString chunkId = r.String(4);
        uint32_t chunkSize = r.ReadU32LE();
        AnsiString form = r.String(4);
        if (chunkId == "RIFF" && form == "WAVE") {
            riffData = position + 12;
            found = true;
            break;
        }
        position += 8 + uint64_t(chunkSize) + (chunkSize & 1);
        // Keeps position within FileSize, without which the unsigned subtraction in the loop
        // condition would wrap and the scan would go on.
        if (position > FileSize) break;
    }
    if (!found) {
        Close();
        return -2;
    }

    // Chunk searches inside the form run to the real end of the file: writers that never got to
    // fix their header leave sizes that cannot be trusted.
    uint64_t fmtData = 0;
    uint32_t fmtSize = 0;
    if (!FindChunk(riffData, "fmt ", fmtData, fmtSize)) {
        Close();
        return -3;
    }
    // The six fields up to BitsPerSample are read without a check and take 16 bytes.
    if (fmtSize < MinFormatSize) {
        Close();
        return -4;
    }
    uint8_t record[FormatRecordSize] = {};
    uint32_t known = System::Min(fmtSize, FormatRecordSize);
    if (!ReadAt(fmtData, record, known)) {
        Close();
        return -4;
    }
    TByteReader r(record, known);
    Format = TWaveFormat();
    Format.FormatTag = r.ReadU16LE();
    Format.Channels = r.ReadU16LE();
    Format.SampleRate = r.ReadU32LE();
    Format.ByteRate = r.ReadU32LE();
    Format.BlockAlign = r.ReadU16LE();
    Format.BitsPerSample = r.ReadU16LE();
    // A plain 16-byte record ends before this field, which then counts as 0. The extensible part
    // needs 22 bytes more, 40 in all.
    Format.ExtraSize = r.CanRead(2) ? r.ReadU16LE() : 0;
    if (Format.FormatTag == ExtensibleTag && Format.ExtraSize >= ExtensibleExtraSize &&
        r.CanRead(ExtensibleExtraSize)) {
        r.Skip(6); // valid bits and channel mask: the container's bits are what is read
        const uint16_t sub = r.ReadU16LE();
        uint8_t tail[sizeof StandardGuidTail];
        for (uint8_t& b : tail)
            b = r.ReadU8();
        // With another tail the first two bytes are no format tag, so SubFormat keeps its initial
        // value.
        if (std::memcmp(tail, StandardGuidTail, sizeof tail) == 0) Format.SubFormat = sub;
    }

    uint64_t dataData = 0;
    uint32_t dataSize = 0;
    // The search starts behind the format chunk, so a data chunk that stands before it is not
    // found and the open ends with -5.
    if (!FindChunk(fmtData + fmtSize + (fmtSize & 1), "data", dataData, dataSize, (fmtSize & 1) != 0)) {
        Close();
        return -5;
    }
    uint64_t available = dataData <= FileSize ? FileSize - dataData : 0;
    // A size of 0 is taken as a header never completed, and the data runs to the end of the file.
    // With 1000 bytes available, a stated size of 0 gives 1000, 600 gives 600 and 5000 gives 1000.
    DataLeft = int64_t(dataSize == 0 ? available : System::Min(uint64_t(dataSize), available));
    // The chunk searches moved the stream; from here it is read in sequence, without further
    // seeks.
    if (::fseeko(File, off_t(dataData), SEEK_SET) != 0) {
        Close();
        return -5;
    }
    Buffer.resize(ReadAhead);
    // Equal positions mean an empty buffer, so the first read refills it and no bytes of an
    // earlier file remain.
    BufferPos = BufferLen = 0;

    Halver57.Reset();
    Halver.Reset();
    // The limits lie about midway between 11025, 22050 and 44100, so each rate goes to its nearest
    // class: 11025 gives 1, 22050 gives 2, 44100 and 48000 give 4. The result is the rate divided
    // by this, not exactly 11025: 48000 becomes 12000.
    Reduction = Format.SampleRate < 16537 ? 1 : Format.SampleRate < 33075 ? 2 : 4;
    return 0;
}

bool TWaveRead::IsPcm() const {
    return Format.FormatTag == 1 || (Format.FormatTag == ExtensibleTag && Format.SubFormat == 1);
}

bool TWaveRead::FormatSupported() const {
    const TWaveFormat& f = Format;
    if (!IsPcm()) return false;
    if (f.BitsPerSample < 8 || f.BitsPerSample > 16) return false;
    if (f.Channels < 1 || !SampleRateSupported(f.SampleRate)) return false;
    // Bits are rounded up to whole bytes: 12-bit stereo needs 2 x 2 = 4 bytes, and any other block
    // alignment is refused. The upper limit is the size of the frame array in ReadFrameSlow.
    uint32_t frame = uint32_t(f.Channels) * ((f.BitsPerSample + 7u) / 8u);
    return f.BlockAlign == frame && frame <= uint32_t(MaxFrameBytes);
}

// Returns less than n only when the stream gives no more. The buffer may also hold bytes of chunks
// behind the data, so the callers must keep within DataLeft and reduce it themselves.
size_t TWaveRead::ReadBytes(uint8_t* out, size_t n) {
    size_t got = 0;
    while (got < n) {
        if (BufferPos == BufferLen) {
            BufferPos = 0;
            BufferLen = std::fread(Buffer.data(), 1, Buffer.size(), File);
            if (BufferLen == 0) break;
        }
        size_t take = System::Min(n - got, BufferLen - BufferPos);
        std::memcpy(out + got, Buffer.data() + BufferPos, take);
        BufferPos += take;
        got += take;
    }
    return got;
}

int32_t TWaveRead::ReadFrameSlow() {
    if (!File) return 0;
    int32_t n = Format.BlockAlign;
    // An incomplete frame at the end of the data is not decoded; from there on each call gives 0,
    // which reads as silence.
    if (n > MaxFrameBytes || DataLeft < n || n <= 0) return 0;
    uint8_t frame[MaxFrameBytes];
    size_t got;
    if (BufferLen - BufferPos >= size_t(n)) {
        std::memcpy(frame, Buffer.data() + BufferPos, size_t(n));
        BufferPos += size_t(n);
        got = size_t(n);
    } else {
        got = ReadBytes(frame, size_t(n));
    }
    if (got == 0) {
        // The stream ended before the expected length; with nothing left, later calls return at
        // once.
        DataLeft = 0;
        return 0;
    }
    DataLeft -= int64_t(got);
    // 8-bit samples are unsigned with their middle at 128: 0 becomes -32640, 128 becomes 0 and 255
    // becomes 32385.
    if (Format.BitsPerSample <= 8) return int32_t(frame[0]) * 255 - 32640;
    if (got < 2) return 0;
    // Samples of 9 to 16 bits are taken as the whole little-endian 16-bit container, without a
    // shift: bytes 00 80 give -32768.
    return int16_t(uint16_t(frame[0] | (frame[1] << 8)));
}

int32_t TWaveRead::ReadSample() {
    switch (Reduction) {
    case 2: {
        // Every frame must pass through the filter, in order, though only every second result is
        // kept; leaving out the second call would put gaps into the filter's input.
        double y = Halver.Process(ReadFrame());
        Halver.Process(ReadFrame());
        return RoundToSample(y);
    }
    case 4: {
        // Two stages: frames 0 and 2 of the four give a and b at half the rate, and the second
        // filter takes both but keeps the result of a.
        double a = Halver57.Process(ReadFrame());
        Halver57.Process(ReadFrame());
        double b = Halver57.Process(ReadFrame());
        Halver57.Process(ReadFrame());
        double y = Halver.Process(a);
        Halver.Process(b);
        return RoundToSample(y);
    }
    default:
        return ReadFrame();
    }
}

void TWaveRead::ReadFrames(double* out, size_t count) {
    const int32_t n = Format.BlockAlign;
    const bool wide = Format.BitsPerSample > 8;
    size_t i = 0;
    // Each pass moves i on, by a run or by one frame, so out is filled to count, with zeros after
    // the end of the data.
    while (i < count) {
        // The whole frames that lie in the read-ahead buffer, in one run.
        size_t run = 0;
        // Wide samples read p[1], so a frame must have at least 2 bytes.
        if (File && n > (wide ? 1 : 0) && n <= MaxFrameBytes && DataLeft >= n) {
            // With 4-byte frames, 10 bytes buffered, 1000 left and 5 wanted, the run is the least
            // of 2, 250 and 5; the third frame straddles the buffer's end and goes through
            // ReadFrame.
            run = System::Min(System::Min((BufferLen - BufferPos) / size_t(n), size_t(DataLeft / n)),
                              count - i);
            const uint8_t* p = Buffer.data() + BufferPos;
            if (wide) {
                for (size_t k = 0; k < run; ++k, p += n)
                    out[i + k] = int16_t(uint16_t(p[0] | (p[1] << 8)));
            } else {
                for (size_t k = 0; k < run; ++k, p += n)
                    out[i + k] = int32_t(p[0]) * 255 - 32640;
            }
            BufferPos += run * size_t(n);
            DataLeft -= int64_t(run) * n;
            i += run;
        }
        // A frame across the end of the buffer, or the end of the data.
        if (run == 0) out[i++] = ReadFrame();
    }
}

void TWaveRead::ReadSamples(int16_t* out, int32_t count) {
    if (count <= 0) return;
    if (Reduction != 2 && Reduction != 4) {
        // The frames' values are 16-bit samples already: read in runs, as the reductions read.
        Frames.resize(size_t(count));
        ReadFrames(Frames.data(), size_t(count));
        for (int32_t i = 0; i < count; ++i)
            out[i] = int16_t(Frames[size_t(i)]);
        return;
    }
    // Widened before multiplying, so a large count does not overflow 32 bits; 2048 samples at a
    // reduction of 4 take 8192 frames.
    const size_t frames = size_t(count) * size_t(Reduction);
    Frames.resize(frames);
    ReadFrames(Frames.data(), frames);
    // Room for the half-rate stage: 4 x count frames halved once are 2 x count values.
    Halved.resize(size_t(count) * 2);
    const double* result =
        Filters::ReduceBlock(Halver57, Halver, Reduction, Frames.data(), count, Halved.data());
    for (int32_t i = 0; i < count; ++i)
        out[i] = RoundToSample(result[i]);
}
