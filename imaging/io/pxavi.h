// Kelvor image library: AVI video files, read and written by the library itself.
//
// TAVIReader opens the first video stream of a RIFF AVI file and hands out its frames one at a time,
// each as a packed device-independent bitmap (a 40-byte header, the colour table of an 8-bit frame,
// then rows padded to 4 bytes, bottom-up, uncompressed) that the DIB routines of the image library
// draw, or drawn straight into a library bitmap. Frames read: uncompressed (BI_RGB) of 8 bits with a palette,
// 16 bits (5-5-5, also when stated as 15 bits), 24 and 32 bits, rows bottom-up or top-down, padded to 4 bytes
// or packed; and RLE8, decoded over the frame before as its skip codes ask. Other codings, and files that are
// not AVI or are damaged, are a failure with the reason in ErrorText(), never a crash: the headers are read
// through the bounds-checked byte reader, every chunk is checked against the bytes the file holds and the
// sizes against the limits below before anything is allocated. The frames are found by walking the "movi"
// lists (the index is not needed), also those of the extension parts ("AVIX") of large files; a frame chunk
// cut short by the end of the file ends the list, so a file whose recording stopped early gives the frames it
// holds, and says so (Shortfall).
//
// TAVIWriter writes one uncompressed video stream (hdrl with avih, strl with strh and strf, a movi list
// with one key-frame chunk per frame, and an idx1 index) to a stream or, through the program's safe
// writer, to a file that is replaced only when the writing ends well.
//
// Threads: each reader and writer keeps its state to itself.
#pragma once

#include "imaging/core/pxdefs.h"
#include "platform/gui/gdi.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/types.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class TPxBitmap;
class TSafeFileWriter;

namespace Pxavi {

// The largest frame read and written: each side (the frame rectangle holds 16-bit sides) and the pixel
// count.
constexpr int32_t MaxSide = 32767;
constexpr uint64_t MaxPixels = uint64_t(1) << 28;
// The most pixels one byte of RLE8 data is taken to stand for, in the whole file and in each frame's
// chunk: a run of 255 pixels takes two bytes, and a frame that changes little leaves most pixels to the
// frame before but still ends each row with a two-byte code, so frames up to 4096 pixels wide pass. A
// frame whose chunk is smaller than its picture allows is refused before it is decoded.
constexpr uint64_t MaxRlePixelsPerByte = 2048;
// The most frames listed, and the most header bytes (the "hdrl" list) read.
constexpr uint32_t MaxFrames = 1 << 20;
constexpr uint32_t MaxHeaderBytes = 1 << 24;

// A four-character code as RIFF stores it ("vids" reads as 'v' in the lowest byte).
constexpr uint32_t FourCC(const char (&S)[5]) {
    return uint32_t(uint8_t(S[0])) | uint32_t(uint8_t(S[1])) << 8 | uint32_t(uint8_t(S[2])) << 16 |
           uint32_t(uint8_t(S[3])) << 24;
}
constexpr uint32_t streamtypeVIDEO = FourCC("vids");
// The flag of a key frame in the index.
constexpr uint32_t AVIIF_KEYFRAME = 0x10;

// The information record of a stream, as the platform's AVI services hand it out (140 bytes).
// dwLength is the number of frames the reader found.
struct TAVIStreamInfo {
    uint32_t fccType = 0;
    uint32_t fccHandler = 0;
    uint32_t dwFlags = 0;
    uint32_t dwCaps = 0;
    uint16_t wPriority = 0;
    uint16_t wLanguage = 0;
    uint32_t dwScale = 0;
    uint32_t dwRate = 0; // frames per second = dwRate / dwScale
    uint32_t dwStart = 0;
    uint32_t dwLength = 0;
    uint32_t dwInitialFrames = 0;
    uint32_t dwSuggestedBufferSize = 0;
    uint32_t dwQuality = 0;
    uint32_t dwSampleSize = 0;
    TRect rcFrame;
    uint32_t dwEditCount = 0;
    uint32_t dwFormatChangeCount = 0;
    char szName[64] = {};
};
static_assert(sizeof(TAVIStreamInfo) == 140);

// How long one frame shows, in milliseconds: Trunc(1000 * Scale / Rate). A rate or scale of 0 (a
// damaged header) gives Fallback instead; very long times stop at the largest Int32.
int32_t FrameTimeMs(uint32_t Rate, uint32_t Scale, int32_t Fallback);
// The rate and scale of frames shown for Ms milliseconds each (at least 1): 1000 / Ms frames a second
// when that is whole, else Rate 1000 with Scale Ms, so that no frame time gives a rate of 0.
void RateOfFrameTime(int32_t Ms, uint32_t& Rate, uint32_t& Scale);

// The samples of a frame of BitCount bits as the parameter records state them: 1 -> 1 x 1, 4 -> 4 x 1,
// 8 -> 8 x 1 (palette), 15 -> 5 x 3, 16, 24 and 32 (and any other) -> 8 x 3.
void SamplesOfBitCount(int32_t BitCount, int32_t& BitsPerSample, int32_t& SamplesPerPixel);

class TAVIReader {
public:
    // The frame time used when the header's rate or scale is 0 and the main header gives none either.
    static constexpr int32_t DefaultFrameTime = 100;

    TAVIReader();
    ~TAVIReader();
    TAVIReader(const TAVIReader&) = delete;
    TAVIReader& operator=(const TAVIReader&) = delete;

    // Opens the file (read, others may read too) or reads from Stream, which the caller keeps alive and
    // unchanged while the reader is open. Closes what was open first. False, with the reason in
    // ErrorText(), when the file cannot be opened, is no AVI, has no video stream, codes its frames in a
    // way not read here or is damaged; nothing is left open then.
    bool Open(const AnsiString& FileName);
    bool Open(TStream* Stream);
    void Close();
    bool IsOpen() const { return FStream != nullptr; }

    // The first video stream's information (dwLength: the frames found) and frame header as the file
    // gives them; the frame size and the bit count of the frames handed out.
    const TAVIStreamInfo& Info() const { return FInfo; }
    const BITMAPINFOHEADER& Format() const { return FFormat; }
    int32_t FrameCount() const { return int32_t(FFrames.size()); }
    int32_t Width() const { return FFormat.biWidth; }
    int32_t Height() const;
    int32_t BitCount() const { return FFormat.biBitCount; }
    // The bit count as the file states it: 15 for 5-5-5 frames so stated (handed out as 16 bits).
    int32_t StoredBitCount() const { return FStoredBitCount; }
    // The main header's time between frames, in microseconds.
    uint32_t MicroSecPerFrame() const { return FMicroSecPerFrame; }
    // How long a frame shows (FrameTimeMs of the stream's rate and scale, guarded by the main header's
    // time and then DefaultFrameTime).
    int32_t FrameTime() const;

    // Frame Index (from 0) as a packed DIB, bottom-up and uncompressed. False, with the reason in
    // ErrorText(), when there is no such frame or its bytes are damaged; Dib is then empty. A frame
    // chunk of no bytes repeats the frame before it.
    bool GetFrame(int32_t Index, std::vector<uint8_t>& Dib);
    // Frame Index drawn into Into as px24RGB pixels of the frame's size (the same pixels as the DIB
    // drawn). An RLE8 frame goes from the indexes the reader keeps through the colour table straight
    // into Into's rows, so that it costs its picture and the one byte a pixel kept for the next frame;
    // other frames pass through their DIB. False, with the reason in ErrorText(), as GetFrame; a frame
    // that cannot be read leaves Into as it was.
    bool GetFrame(int32_t Index, TPxBitmap& Into);
    const AnsiString& ErrorText() const { return FError; }
    // Why the frames listed end before the frames the file holds, as "AVI: " and the reason; empty when
    // they do not. An open file whose frame chunk claims more bytes than its list or the file holds
    // lists the frames before it (a recording stopped early: its first frame cut short fails the
    // open instead), and one of more than MaxFrames frames lists the first MaxFrames.
    const AnsiString& Shortfall() const { return FShortfall; }

private:
    struct TChunk {
        int64_t Offset = 0; // of the data, after the chunk header
        uint32_t Size = 0;
    };
    bool Fail(const AnsiString& Why);
    void ReadFile();
    void ReadHeaders(int64_t Offset, uint32_t Size);
    void ScanFrames(int64_t Offset, int64_t End);
    void CheckFormat();
    void ReadFrameBytes(const TChunk& C, uint64_t Count, std::vector<uint8_t>& Out);
    bool CanGetFrame(int32_t Index);
    int32_t PictureOf(int32_t Index) const;
    void DecodeFrame(int32_t Index, std::vector<uint8_t>& Dib);
    void DrawRleFrame(int32_t Index, TPxBitmap& Into);
    void DecodeRle(int32_t Index);

    std::unique_ptr<TStream> FOwned;
    TStream* FStream = nullptr;
    int64_t FFileSize = 0;
    TAVIStreamInfo FInfo;
    BITMAPINFOHEADER FFormat;
    int32_t FStoredBitCount = 0;
    std::vector<RGBQUAD> FColours;
    uint32_t FMicroSecPerFrame = 0;
    int32_t FStreamNumber = -1;
    std::vector<TChunk> FFrames;
    // The frame chunk that ended the frames found by claiming more than its list or the file holds (a
    // size of 0: none did).
    TChunk FCutShort;
    AnsiString FShortfall;
    // RLE8: the indexes of the last frame decoded (bottom-up rows padded to 4 bytes), over which the next
    // one is drawn in place.
    std::vector<uint8_t> FRleRows;
    int32_t FRleFrame = -1;
    AnsiString FError;
};

class TAVIWriter {
public:
    // Writes to the file through the safe writer: the file is replaced when End succeeds, never before
    // (raises EFCreateError when it cannot be made).
    explicit TAVIWriter(const AnsiString& FileName);
    // Writes to Stream from its position; the caller keeps it alive.
    explicit TAVIWriter(TStream* Stream);
    // Without End the file is left as it was (the temporary file goes).
    ~TAVIWriter();
    TAVIWriter(const TAVIWriter&) = delete;
    TAVIWriter& operator=(const TAVIWriter&) = delete;

    // The stream: Info's fccType must be "vids", its rate and scale not 0 (its handler, flags, priority,
    // language, quality and name are written as given; the length, buffer size and frame rectangle are
    // the writer's). Format: 40-byte header of an uncompressed frame of 8 (with its Colours), 16, 24 or
    // 32 bits; a positive height stores the rows bottom-up. Raises EWriteError for anything else.
    void Begin(const TAVIStreamInfo& Info, const BITMAPINFOHEADER& Format, const RGBQUAD* Colours = nullptr,
               uint32_t ColourCount = 0);
    // One frame: the rows as Format lays them out, padded to 4 bytes (exactly the image size), stored as
    // a key frame. Raises EWriteError when Size is not the frame's size or the file would pass 4 GB.
    void WriteFrame(const void* Bits, size_t Size);
    // Writes the index, completes the headers and, writing to a file, commits it.
    void End();
    int32_t FrameCount() const { return int32_t(FIndex.size()); }
    // The bytes of one frame of Format.
    static uint64_t FrameSize(const BITMAPINFOHEADER& Format);

private:
    void Put(const void* Data, size_t Size);
    void Patch(int64_t At, uint32_t Value);

    std::unique_ptr<TSafeFileWriter> FFile;
    TStream* FStream = nullptr;
    int64_t FStart = 0;
    int64_t FMoviAt = 0; // where the "movi" code is: index offsets count from there
    uint64_t FFrameSize = 0;
    bool FBegun = false;
    bool FEnded = false;
    TAVIStreamInfo FInfo;
    BITMAPINFOHEADER FFormat;
    std::vector<uint32_t> FIndex; // offsets of the frame chunks from the "movi" code
};

} // namespace Pxavi
