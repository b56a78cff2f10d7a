// Fuzz target: the zlib layer's decompression (Pxzlib::ZDecompress, ZDecompressStream and
// TZDecompressionStream) on any bytes. Every input must decompress or raise EZDecompressionError, never
// crash, hang or read outside the bytes; the three forms must agree on the bytes they give, the two stream
// forms must leave the input at the same place (right after the compressed data), and what decompressed
// must compress again and come back the same.
#include "fuzz/fuzzhelpers.h"
#include "imaging/io/pxzlib.h"

#include <cstdint>
#include <cstdlib>
#include <optional>

namespace pxzlib_zdecompress_fuzz {

namespace {

struct TResult {
    std::vector<uint8_t> Bytes;
    int64_t InputLeftAt = 0;
};

std::optional<TResult> Buffer(const uint8_t* Data, size_t Size) {
    try {
        TResult r;
        int32_t n = 0;
        Pxzlib::ZDecompress(Data, int32_t(Size), r.Bytes, n);
        if (size_t(n) != r.Bytes.size()) std::abort();
        return r;
    } catch (const EZDecompressionError&) {
        return std::nullopt;
    }
}

std::optional<TResult> Stream(const uint8_t* Data, size_t Size) {
    TMemoryStream in;
    Fuzzhelpers::LoadInput(in, Data, Size);
    TMemoryStream out;
    try {
        Pxzlib::ZDecompressStream(&in, &out);
    } catch (const EZDecompressionError&) {
        return std::nullopt;
    }
    return TResult{Fuzzhelpers::StreamBytes(out), in.GetPosition()};
}

std::optional<TResult> Class(const uint8_t* Data, size_t Size) {
    TMemoryStream in;
    Fuzzhelpers::LoadInput(in, Data, Size);
    TResult r;
    try {
        TZDecompressionStream z(&in);
        uint8_t block[4096];
        int32_t got;
        while ((got = z.Read(block, sizeof(block))) > 0)
            r.Bytes.insert(r.Bytes.end(), block, block + got);
    } catch (const EZDecompressionError&) {
        return std::nullopt;
    }
    r.InputLeftAt = in.GetPosition();
    return r;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const std::optional<TResult> buffer = Buffer(Data, Size);
    const std::optional<TResult> stream = Stream(Data, Size);
    const std::optional<TResult> cls = Class(Data, Size);
    // The buffer and stream forms fail alike; the stream class gives up quietly on data that just ends.
    if (buffer.has_value() != stream.has_value()) std::abort();
    if (!buffer) return 0;
    if (stream->Bytes != buffer->Bytes || !cls || cls->Bytes != buffer->Bytes) std::abort();
    if (cls->InputLeftAt != stream->InputLeftAt || stream->InputLeftAt > int64_t(Size)) std::abort();

    std::vector<uint8_t> packed;
    int32_t n = 0;
    Pxzlib::ZCompress(buffer->Bytes.data(), int32_t(buffer->Bytes.size()), packed, n, zcFastest);
    const std::optional<TResult> back = Buffer(packed.data(), packed.size());
    if (!back || back->Bytes != buffer->Bytes) std::abort();
    return 0;
}

} // namespace pxzlib_zdecompress_fuzz
