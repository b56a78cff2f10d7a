// The deflate/inflate layer over zlib.
//
// zlib is set up through its deflateInit and inflateInit macros, which hand the library the version
// and record size this unit was compiled against, so that a library of another layout refuses instead
// of writing past the record.
#include "imaging/io/pxzlib.h"

#include "platform/rtl/scopeguard.h"

#include <algorithm>
#include <zlib.h>

namespace Pxzlib {

namespace {

// The texts of the codes 2 (need dictionary) down to -6 (incompatible version), at 2 - code.
constexpr const char* ErrorTexts[] = {"need dictionary",     "stream end",   "",
                                      "file error",          "stream error", "data error",
                                      "insufficient memory", "buffer error", "incompatible version"};

int ZLevel(TZCompressionLevel Level) {
    switch (Level) {
    case zcNone:
        return Z_NO_COMPRESSION;
    case zcFastest:
        return Z_BEST_SPEED;
    case zcMax:
        return Z_BEST_COMPRESSION;
    case zcDefault:
        break;
    }
    return Z_DEFAULT_COMPRESSION;
}

void DeflateInit(z_stream& Z, TZCompressionLevel Level) {
    Z = z_stream{};
    CCheck(deflateInit(&Z, ZLevel(Level)));
}

void InflateInit(z_stream& Z) {
    Z = z_stream{};
    DCheck(inflateInit(&Z));
}

// One call of the coder on the bytes the reader has left; the reader moves past what the coder took.
template <typename TCoder> int Code(TCoder Coder, z_stream& Z, TByteReader& In, int Flush) {
    const size_t left = In.Remaining();
    Z.next_in = const_cast<Bytef*>(In.Peek(left));
    Z.avail_in = static_cast<uInt>(left);
    const int result = Coder(&Z, Flush);
    In.Skip(left - Z.avail_in);
    Z.next_in = nullptr;
    Z.avail_in = 0;
    return result;
}

int Deflate(z_stream& Z, TByteReader& In, int Flush) {
    return Code(deflate, Z, In, Flush);
}

// A stream that wants a preset dictionary cannot go on (the coder would make no progress): it fails
// like any other unreadable data.
int Inflate(z_stream& Z, TByteReader& In, int Flush) {
    const int result = Code(inflate, Z, In, Flush);
    if (result == Z_NEED_DICT) throw EZDecompressionError(ErrorText(Z_NEED_DICT));
    return result;
}

// Without flushing, "no progress possible" with all input taken only means that the coder wants more
// input or has no more output yet.
int NoProgressIsFine(int Result, const z_stream& Z) {
    return Result == Z_BUF_ERROR && Z.avail_in == 0 ? Z_OK : Result;
}

// The input of a buffer routine; a count below 0, or bytes without a buffer, is refused.
template <typename TError> TByteReader InputOf(const void* InBuf, int32_t InBytes) {
    if (InBytes < 0 || (InBuf == nullptr && InBytes > 0)) throw TError(ErrorText(Z_STREAM_ERROR));
    return TByteReader(InBuf, size_t(InBytes));
}

// The output buffer of a buffer routine grown to Size bytes, with the coder's window on the part not
// yet written.
template <typename TError> void Grow(std::vector<uint8_t>& Out, uint64_t Size, z_stream& Z) {
    if (Size > MaxBufferBytes) throw TError(ErrorText(Z_MEM_ERROR));
    Out.resize(size_t(Size));
    Z.next_out = Out.data() + Z.total_out;
    Z.avail_out = static_cast<uInt>(Size - Z.total_out);
}

uint64_t RoundDown256(uint64_t N) {
    return N & ~uint64_t(255);
}

} // namespace

AnsiString ErrorText(int32_t Code) {
    const int32_t index = 2 - Code;
    if (index < 0 || index >= int32_t(std::size(ErrorTexts))) return "zlib error " + std::to_string(Code);
    return ErrorTexts[index];
}

int32_t CCheck(int32_t Code) {
    if (Code < 0) throw EZCompressionError(ErrorText(Code));
    return Code;
}

int32_t DCheck(int32_t Code) {
    if (Code < 0) throw EZDecompressionError(ErrorText(Code));
    return Code;
}

void ZCompress(const void* InBuf, int32_t InBytes, std::vector<uint8_t>& OutBuf, int32_t& OutBytes,
               TZCompressionLevel Level) {
    OutBuf.clear();
    OutBytes = 0;
    TScopeFail freeOutput([&] { OutBuf = std::vector<uint8_t>(); });
    TByteReader in = InputOf<EZCompressionError>(InBuf, InBytes);
    const uint64_t n = in.Size();
    z_stream z;
    DeflateInit(z, Level);
    {
        TScopeFinally end([&] { CCheck(deflateEnd(&z)); });
        uint64_t size = RoundDown256(n + n / 10 + 12 + 255);
        Grow<EZCompressionError>(OutBuf, size, z);
        while (CCheck(Deflate(z, in, Z_FINISH)) != Z_STREAM_END) {
            size += 256;
            Grow<EZCompressionError>(OutBuf, size, z);
        }
    }
    OutBuf.resize(size_t(z.total_out));
    OutBuf.shrink_to_fit();
    OutBytes = int32_t(z.total_out);
}

void ZDecompress(const void* InBuf, int32_t InBytes, std::vector<uint8_t>& OutBuf, int32_t& OutBytes,
                 int32_t OutEstimate) {
    OutBuf.clear();
    OutBytes = 0;
    TScopeFail freeOutput([&] { OutBuf = std::vector<uint8_t>(); });
    TByteReader in = InputOf<EZDecompressionError>(InBuf, InBytes);
    // Some room is added each round even for an empty input, which then fails as truncated.
    const uint64_t step = std::max<uint64_t>(RoundDown256(in.Size() + 255), 256);
    z_stream z;
    InflateInit(z);
    {
        TScopeFinally end([&] { DCheck(inflateEnd(&z)); });
        uint64_t size = OutEstimate > 0 ? uint64_t(OutEstimate) : step;
        Grow<EZDecompressionError>(OutBuf, size, z);
        while (DCheck(Inflate(z, in, Z_NO_FLUSH)) != Z_STREAM_END) {
            size += step;
            Grow<EZDecompressionError>(OutBuf, size, z);
        }
    }
    OutBuf.resize(size_t(z.total_out));
    OutBuf.shrink_to_fit();
    OutBytes = int32_t(z.total_out);
}

namespace {

template <typename TError> int32_t CountOf(const AnsiString& Text) {
    if (Text.size() > MaxBufferBytes) throw TError(ErrorText(Z_MEM_ERROR));
    return int32_t(Text.size());
}

} // namespace

AnsiString ZCompressStr(const AnsiString& Text, TZCompressionLevel Level) {
    std::vector<uint8_t> out;
    int32_t n = 0;
    ZCompress(Text.data(), CountOf<EZCompressionError>(Text), out, n, Level);
    return AnsiString(out.begin(), out.end());
}

AnsiString ZDecompressStr(const AnsiString& Text) {
    std::vector<uint8_t> out;
    int32_t n = 0;
    ZDecompress(Text.data(), CountOf<EZDecompressionError>(Text), out, n);
    return AnsiString(out.begin(), out.end());
}

void ZCompressStream(TStream* InStream, TStream* OutStream, TZCompressionLevel Level) {
    std::vector<uint8_t> work(size_t(2) * StreamBlock);
    uint8_t* const inBlock = work.data();
    uint8_t* const outWindow = work.data() + StreamBlock;
    z_stream z;
    DeflateInit(z, Level);
    TScopeFinally end([&] { CCheck(deflateEnd(&z)); });
    // Runs the coder over the input with fresh output windows until it wants more input (Flush: no
    // flush) or has ended the data (finish).
    auto run = [&](TByteReader& In, int Flush) {
        int result;
        do {
            z.next_out = outWindow;
            z.avail_out = StreamBlock;
            result = CCheck(NoProgressIsFine(Deflate(z, In, Flush), z));
            OutStream->WriteBuffer(outWindow, StreamBlock - int32_t(z.avail_out));
        } while (Flush == Z_FINISH ? result != Z_STREAM_END : (!In.AtEnd() || z.avail_out == 0));
    };
    for (;;) {
        const int32_t got = InStream->Read(inBlock, StreamBlock);
        if (got <= 0) break;
        TByteReader in(inBlock, size_t(got));
        run(in, Z_NO_FLUSH);
    }
    TByteReader none;
    run(none, Z_FINISH);
}

void ZDecompressStream(TStream* InStream, TStream* OutStream) {
    std::vector<uint8_t> work(size_t(2) * StreamBlock);
    uint8_t* const inBlock = work.data();
    uint8_t* const outWindow = work.data() + StreamBlock;
    z_stream z;
    InflateInit(z);
    TScopeFinally end([&] { DCheck(inflateEnd(&z)); });
    // One coder call into a fresh output window, whose bytes go to the output; true at the data's end.
    auto step = [&](TByteReader& In, int Flush) {
        z.next_out = outWindow;
        z.avail_out = StreamBlock;
        int result = Inflate(z, In, Flush);
        if (Flush == Z_NO_FLUSH) result = NoProgressIsFine(result, z);
        DCheck(result);
        OutStream->WriteBuffer(outWindow, StreamBlock - int32_t(z.avail_out));
        return result == Z_STREAM_END;
    };
    for (;;) {
        const int32_t got = InStream->Read(inBlock, StreamBlock);
        if (got <= 0) break;
        TByteReader in(inBlock, size_t(got));
        bool ended;
        do
            ended = step(in, Z_NO_FLUSH);
        while (!ended && (!in.AtEnd() || z.avail_out == 0));
        if (ended) {
            // What follows the compressed data is not ours: the input is left right after it.
            if (!in.AtEnd()) InStream->Seek(-int64_t(in.Remaining()), soCurrent);
            return;
        }
    }
    // The input ended first: the coder says whether the data was complete (it was not, or it would have
    // ended above, so this raises "buffer error").
    TByteReader none;
    while (!step(none, Z_FINISH)) {
    }
}

} // namespace Pxzlib

using namespace Pxzlib;

// ---------------------------------------------------------------------------------------------------
// TCustomZStream

TCustomZStream::TCustomZStream(TStream* Strm)
    : FStrm(Strm), FStrmPos(Strm->GetPosition()), FZRec(std::make_unique<z_stream>()), FBuffer(BufferSize) {}

TCustomZStream::~TCustomZStream() = default;

void TCustomZStream::Progress(TObject* Sender) {
    if (FOnProgress) FOnProgress(Sender);
}

void TCustomZStream::RestorePosition() {
    if (FStrm->GetPosition() != FStrmPos) FStrm->SetPosition(FStrmPos);
}

// ---------------------------------------------------------------------------------------------------
// TZCompressionStream

TZCompressionStream::TZCompressionStream(TStream* Dest, TZCompressionLevel CompressionLevel)
    : TCustomZStream(Dest) {
    DeflateInit(*FZRec, CompressionLevel);
    FZRec->next_out = FBuffer.data();
    FZRec->avail_out = BufferSize;
}

TZCompressionStream::~TZCompressionStream() {
    if (FFinished) return;
    try {
        Finish();
    } catch (...) {
        // A destructor cannot report: callers that must know call Finish themselves.
    }
}

void TZCompressionStream::WriteOut(int32_t Count) {
    FStrm->WriteBuffer(FBuffer.data(), Count);
    FZRec->next_out = FBuffer.data();
    FZRec->avail_out = BufferSize;
}

int32_t TZCompressionStream::Read(void*, int32_t) {
    throw EZCompressionError(InvalidOperation);
}

int32_t TZCompressionStream::Write(const void* Buffer, int32_t Count) {
    if (FFinished) throw EZCompressionError(InvalidOperation);
    if (Count <= 0) return 0;
    TByteReader in(Buffer, size_t(Count));
    RestorePosition();
    while (!in.AtEnd()) {
        CCheck(Deflate(*FZRec, in, Z_NO_FLUSH));
        if (FZRec->avail_out == 0) {
            WriteOut(BufferSize);
            FStrmPos = FStrm->GetPosition();
            Progress(this);
        }
    }
    return Count;
}

int64_t TZCompressionStream::Seek(int64_t Offset, TSeekOrigin Origin) {
    if (Offset == 0 && Origin == soCurrent) return int64_t(FZRec->total_in);
    throw EZCompressionError(InvalidOperation);
}

void TZCompressionStream::Finish() {
    if (FFinished) return;
    FFinished = true;
    TScopeFinally end([this] { CCheck(deflateEnd(FZRec.get())); });
    TByteReader none;
    RestorePosition();
    while (CCheck(Deflate(*FZRec, none, Z_FINISH)) != Z_STREAM_END)
        WriteOut(BufferSize);
    WriteOut(BufferSize - int32_t(FZRec->avail_out));
    FStrmPos = FStrm->GetPosition();
}

double TZCompressionStream::GetCompressionRate() const {
    if (FZRec->total_in == 0) return 0;
    return (1.0 - double(FZRec->total_out) / double(FZRec->total_in)) * 100.0;
}

// ---------------------------------------------------------------------------------------------------
// TZDecompressionStream

TZDecompressionStream::TZDecompressionStream(TStream* Source) : TCustomZStream(Source), FStartPos(FStrmPos) {
    InflateInit(*FZRec);
}

TZDecompressionStream::~TZDecompressionStream() {
    inflateEnd(FZRec.get());
}

int32_t TZDecompressionStream::Read(void* Buffer, int32_t Count) {
    if (Count <= 0) return 0;
    z_stream& z = *FZRec;
    z.next_out = static_cast<Bytef*>(Buffer);
    z.avail_out = uInt(Count);
    RestorePosition();
    while (z.avail_out > 0 && !FStreamEnd) {
        if (FInput.AtEnd()) {
            const int32_t got = FStrm->Read(FBuffer.data(), BufferSize);
            // The source ended inside the compressed data: what was produced is not the whole data,
            // so it is refused as the coder refuses input that stops short.
            if (got <= 0) throw EZDecompressionError(ErrorText(Z_BUF_ERROR));
            FInput = TByteReader(FBuffer.data(), size_t(got));
            FStrmPos = FStrm->GetPosition();
            Progress(this);
        }
        FStreamEnd = DCheck(Inflate(z, FInput, Z_NO_FLUSH)) == Z_STREAM_END;
    }
    if (FStreamEnd && !FInput.AtEnd()) {
        // The source is left right after the compressed data.
        FStrm->Seek(-int64_t(FInput.Remaining()), soCurrent);
        FStrmPos = FStrm->GetPosition();
        FInput = TByteReader();
    }
    const int32_t produced = Count - int32_t(z.avail_out);
    z.next_out = nullptr;
    z.avail_out = 0;
    return produced;
}

int32_t TZDecompressionStream::Write(const void*, int32_t) {
    throw EZDecompressionError(InvalidOperation);
}

void TZDecompressionStream::Skip(int64_t Count) {
    std::vector<uint8_t> block(SkipBlock);
    while (Count > 0) {
        const int32_t n = int32_t(std::min<int64_t>(Count, SkipBlock));
        ReadBuffer(block.data(), n);
        Count -= n;
    }
}

int64_t TZDecompressionStream::Seek(int64_t Offset, TSeekOrigin Origin) {
    const int64_t produced = int64_t(FZRec->total_out);
    if (Offset == 0 && Origin == soBeginning) {
        // Starts again where the compressed data began (not at the source's start, which may hold
        // other data before it).
        DCheck(inflateReset(FZRec.get()));
        FStrm->SetPosition(FStartPos);
        FStrmPos = FStartPos;
        FInput = TByteReader();
        FStreamEnd = false;
    } else if (Origin == soCurrent && Offset >= 0) {
        Skip(Offset);
    } else if (Origin == soBeginning && Offset >= produced) {
        Skip(Offset - produced);
    } else if (Origin == soEnd && Offset == 0) {
        std::vector<uint8_t> block(SkipBlock);
        while (Read(block.data(), SkipBlock) > 0) {
        }
    } else {
        throw EZDecompressionError(InvalidOperation);
    }
    return int64_t(FZRec->total_out);
}
