// The fuzz targets of the bilevel line decoders share this run. An input is a four-byte header (width
// 1..4096 as 16 bits little-endian, then flags: bit 0 fill order 2, bit 1 the fill-bits flag of the
// two-dimensional decoder) and the coded bytes. Up to 256 lines are decoded the way the TIFF reader
// drives the decoder. Findings: a write outside the row or the reference line (guard bytes), a bit
// position that goes back or past the data, a line that does not move on while data is left, and rows
// that do not come back the same after our own encoder codes them and the decoder reads them again.
#pragma once

#include "imaging/io/pxccitt.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace Pxccittfuzz {

enum TEntry { ceModifiedHuffman, ceGroup3OneD, ceTwoD };

constexpr size_t Guard = 8;
constexpr int32_t MaxLines = 256;

inline void CheckGuard(const std::vector<uint8_t>& Row, size_t N) {
    for (size_t i = N; i < N + Guard; ++i)
        if (Row[i] != 0xA5) std::abort();
}

// Decodes up to MaxLines rows; the rows decoded, one after another.
inline std::vector<uint8_t> DecodeLines(TEntry Entry, const uint8_t* Data, size_t Size, int32_t Width,
                                        int32_t FillOrder, bool FillBits, int32_t MaxRows) {
    const size_t n = Pxccitt::RowBytes(Width);
    std::vector<uint8_t> rows, row(n + Guard, 0xA5), ref(n + Guard, 0xA5);
    std::fill(ref.begin(), ref.begin() + std::ptrdiff_t(n), 0xFF);
    const int64_t end = int64_t(Size) * 8;
    int64_t bit = 0;
    size_t byte = 0;
    for (int32_t line = 0; line < MaxRows; ++line) {
        if (Entry == ceModifiedHuffman) {
            if (byte >= Size) break;
            const int32_t used =
                Pxccitt::CCITTHuffmanGetLine(row.data(), Data + byte, Size - byte, Width, FillOrder);
            if (used < 1 || size_t(used) > Size - byte) std::abort();
            byte += size_t(used);
        } else {
            if (bit >= end) break;
            const int64_t next =
                Entry == ceGroup3OneD
                    ? Pxccitt::_CCITTHuffmanGetLine(row.data(), Data, Size, Width, bit, FillOrder)
                    : Pxccitt::CCITT3_2D_GetLine(row.data(), Data, Size, Width, ref.data(), bit, FillOrder,
                                                 FillBits);
            if (next <= bit || next > end) std::abort();
            bit = next;
        }
        CheckGuard(row, n);
        CheckGuard(ref, n);
        rows.insert(rows.end(), row.begin(), row.begin() + std::ptrdiff_t(n));
    }
    return rows;
}

// The rows (bit 1 = white) coded by our encoder for the entry, from a fresh strip.
inline std::vector<uint8_t> EncodeLines(TEntry Entry, const std::vector<uint8_t>& Rows, int32_t Width,
                                        bool FillBits) {
    const size_t n = Pxccitt::RowBytes(Width);
    TMemoryStream s;
    bool abort = false;
    uint8_t carry = 0;
    int32_t carryBits = 0;
    std::vector<uint8_t> ref, row(n);
    const size_t count = Rows.size() / n;
    for (size_t y = 0; y <= count; ++y) {
        const uint8_t* r = nullptr;
        if (y < count) {
            for (size_t i = 0; i < n; ++i)
                row[i] = uint8_t(~Rows[y * n + i]);
            r = row.data();
        }
        if (Entry == ceModifiedHuffman && r != nullptr) Pxccitt::CCITTHuffmanPutLine(r, Width, &s, abort);
        if (Entry == ceGroup3OneD) Pxccitt::CCITTHuffmanPutLineG3(r, Width, &s, carry, carryBits, abort);
        if (Entry == ceTwoD && FillBits)
            Pxccitt::CCITTHuffmanPutLineG32D(r, Width, &s, carry, carryBits, ref, abort);
        if (Entry == ceTwoD && !FillBits)
            Pxccitt::CCITTHuffmanPutLineG4(r, Width, &s, carry, carryBits, ref, abort);
    }
    if (abort) std::abort();
    const auto* p = static_cast<const uint8_t*>(s.GetMemory());
    return std::vector<uint8_t>(p, p + s.GetSize());
}

inline int Run(TEntry Entry, const uint8_t* Data, size_t Size) {
    if (Size < 4) return 0;
    const int32_t width = Data[0] | Data[1] << 8;
    if (width < 1 || width > 4096) return 0;
    const int32_t fillOrder = (Data[2] & 1) != 0 ? 2 : 1;
    const bool fillBits = (Data[2] & 2) != 0;
    const std::vector<uint8_t> rows =
        DecodeLines(Entry, Data + 4, Size - 4, width, fillOrder, fillBits, MaxLines);
    const size_t n = Pxccitt::RowBytes(width);
    // The padding bits past the width stay white, so a row codes and decodes back to itself.
    const int32_t count = int32_t(rows.size() / n);
    if (count == 0) return 0;
    const std::vector<uint8_t> coded = EncodeLines(Entry, rows, width, fillBits);
    if (DecodeLines(Entry, coded.data(), coded.size(), width, 1, fillBits, count) != rows) std::abort();
    return 0;
}

} // namespace Pxccittfuzz
