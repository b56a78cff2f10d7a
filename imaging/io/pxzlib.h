// Kelvor image library: a small deflate/inflate layer over zlib for general use.
//
// Buffer, string and stream routines (ZCompress, ZDecompress, ZCompressStr, ZDecompressStr,
// ZCompressStream, ZDecompressStream) and two streams: TZCompressionStream compresses what is written to
// it into another stream, TZDecompressionStream decompresses what it reads from another stream. The data
// is a zlib stream (RFC 1950 header, deflate data, Adler-32 check). The PNG codec does not use this
// layer: it reaches zlib through libpng.
//
// Failures: a negative zlib code raises EZCompressionError or EZDecompressionError with the code's text
// ("data error", "buffer error", ...); a stream that asks for a preset dictionary raises "need
// dictionary" (no dictionary can be given here). Damaged or truncated compressed data ends in "data
// error" or "buffer error". Compressed bytes are handed to zlib through the bounds-checked byte reader.
//
// Bytes after the end of the compressed data: ZDecompressStream, ZDecompress and TZDecompressionStream
// stop at the end of the compressed data; the two stream forms leave the source right after it.
//
// TZCompressionStream: call Finish to write the end of the data and hear of a failure; the destructor
// finishes a stream that was not finished but drops what that raises.
//
// Threads: every object and call keeps its state to itself.
#pragma once

#include "platform/rtl/bytereader.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/sysutils.h"

#include <cstdint>
#include <memory>
#include <vector>

struct z_stream_s;

// zlib levels 0, 1, the library's default (-1) and 9.
enum TZCompressionLevel : uint8_t { zcNone, zcFastest, zcDefault, zcMax };

class EZLibError : public Exception {
public:
    using Exception::Exception;
    AnsiString ClassName() const override { return "EZLibError"; }
};

class EZCompressionError : public EZLibError {
public:
    using EZLibError::EZLibError;
    AnsiString ClassName() const override { return "EZCompressionError"; }
};

class EZDecompressionError : public EZLibError {
public:
    using EZLibError::EZLibError;
    AnsiString ClassName() const override { return "EZDecompressionError"; }
};

namespace Pxzlib {

// The stream classes' buffer; the two halves of the stream routines' work area; the block in which a
// decompression stream skips forward.
constexpr int32_t BufferSize = 65536;
constexpr int32_t StreamBlock = 32768;
constexpr int32_t SkipBlock = 8192;
// The largest output of ZCompress and ZDecompress (their counts are 32-bit).
constexpr uint64_t MaxBufferBytes = 0x7fffffff;
// What the streams raise for an operation they do not support.
inline constexpr const char* InvalidOperation = "Invalid ZStream operation!";

// The text of a zlib code from 2 (need dictionary) down to -6 (incompatible version).
AnsiString ErrorText(int32_t Code);
// Raise EZCompressionError / EZDecompressionError with the code's text for a negative code; return
// the code otherwise.
int32_t CCheck(int32_t Code);
int32_t DCheck(int32_t Code);

// Compresses InBytes bytes at InBuf into OutBuf (sized to the compressed data); OutBytes is its size.
// On failure OutBuf is left empty and the exception passes on.
void ZCompress(const void* InBuf, int32_t InBytes, std::vector<uint8_t>& OutBuf, int32_t& OutBytes,
               TZCompressionLevel Level = zcDefault);
// Decompresses the zlib stream in InBytes bytes at InBuf into OutBuf; OutEstimate is the size to start
// with (0: the input size rounded up to 256). Bytes after the end of the stream are ignored.
void ZDecompress(const void* InBuf, int32_t InBytes, std::vector<uint8_t>& OutBuf, int32_t& OutBytes,
                 int32_t OutEstimate = 0);

AnsiString ZCompressStr(const AnsiString& Text, TZCompressionLevel Level = zcDefault);
AnsiString ZDecompressStr(const AnsiString& Text);

// From InStream's position to its end into OutStream at its position. ZDecompressStream stops at the end
// of the compressed data and leaves InStream right after it.
void ZCompressStream(TStream* InStream, TStream* OutStream, TZCompressionLevel Level = zcDefault);
void ZDecompressStream(TStream* InStream, TStream* OutStream);

} // namespace Pxzlib

// The base of the two streams: the underlying stream, where this object last left it, the progress
// event (raised after every buffer taken from or given to the underlying stream), the zlib record and
// the buffer.
class TCustomZStream : public TStream {
public:
    explicit TCustomZStream(TStream* Strm);
    ~TCustomZStream() override;
    AnsiString ClassName() const override { return "TCustomZStream"; }

    const TNotifyEvent& GetOnProgress() const { return FOnProgress; }
    void SetOnProgress(TNotifyEvent Value) { FOnProgress = std::move(Value); }

protected:
    virtual void Progress(TObject* Sender);
    // Puts the underlying stream back where this object last left it, when someone else moved it.
    void RestorePosition();

    TStream* FStrm;
    int64_t FStrmPos;
    TNotifyEvent FOnProgress;
    std::unique_ptr<z_stream_s> FZRec;
    std::vector<uint8_t> FBuffer;
};

// Compresses what is written into Dest. Reading raises; Seek(0, soCurrent) gives the bytes taken in.
class TZCompressionStream : public TCustomZStream {
public:
    explicit TZCompressionStream(TStream* Dest, TZCompressionLevel CompressionLevel = zcDefault);
    // Finishes the data when Finish was not called; what that raises is dropped.
    ~TZCompressionStream() override;
    AnsiString ClassName() const override { return "TZCompressionStream"; }

    using TStream::Seek;
    int32_t Read(void* Buffer, int32_t Count) override;
    int32_t Write(const void* Buffer, int32_t Count) override;
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;

    // Writes the end of the compressed data to Dest and ends the coder; raises what fails (the coder is
    // ended all the same). Later calls do nothing; writing after it raises.
    void Finish();
    bool GetFinished() const { return FFinished; }
    // 0 when nothing was taken in, else (1 - bytes out / bytes in) x 100.
    double GetCompressionRate() const;

private:
    void WriteOut(int32_t Count);

    bool FFinished = false;
};

// Decompresses what it reads from Source. Writing raises; seeking forward reads and drops, seeking to 0
// from the beginning starts again where the compressed data began, seeking to 0 from the end reads to
// the end; each gives the bytes produced so far.
class TZDecompressionStream : public TCustomZStream {
public:
    explicit TZDecompressionStream(TStream* Source);
    ~TZDecompressionStream() override;
    AnsiString ClassName() const override { return "TZDecompressionStream"; }

    using TStream::Seek;
    int32_t Read(void* Buffer, int32_t Count) override;
    int32_t Write(const void* Buffer, int32_t Count) override;
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;

private:
    void Skip(int64_t Count);

    int64_t FStartPos;
    bool FStreamEnd = false;
    // The part of FBuffer read from the source and not yet taken by the coder.
    TByteReader FInput;
};
