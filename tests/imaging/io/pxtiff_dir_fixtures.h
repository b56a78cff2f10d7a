// Helpers of the TIFF directory and Exif tests: small TIFF structures built byte by byte in either byte
// order, so that each test states the entries it reads back.
#pragma once

#include "pxio_fixtures.h"

#include "imaging/io/pxtiff_dir.h"

#include <cstdint>
#include <string>
#include <vector>

// The helpers live in a namespace of their own: the TIFF reader's tests, which may share a compile
// unit with the files that include this, have helpers of the same names (Tiffread).
namespace Tiffdir {

// One entry as the test wants it on file: the values' bytes already in the file's byte order.
struct TTestTag {
    uint16_t Tag = 0;
    uint16_t Type = 0;
    uint32_t Count = 0;
    std::vector<uint8_t> Data;
};

// Numbers in a file's byte order.
inline void PutOrdered(std::vector<uint8_t>& Out, uint64_t V, int Bytes, bool Intel) {
    for (int i = 0; i < Bytes; ++i)
        Out.push_back(uint8_t(V >> (8 * (Intel ? i : Bytes - 1 - i))));
}

inline TTestTag Shorts(bool Intel, uint16_t Tag, std::vector<uint16_t> Values) {
    TTestTag t{Tag, TIFF_SHORT, uint32_t(Values.size()), {}};
    for (uint16_t v : Values)
        PutOrdered(t.Data, v, 2, Intel);
    return t;
}
inline TTestTag Longs(bool Intel, uint16_t Tag, std::vector<uint32_t> Values, uint16_t Type = TIFF_LONG) {
    TTestTag t{Tag, Type, uint32_t(Values.size()), {}};
    for (uint32_t v : Values)
        PutOrdered(t.Data, v, 4, Intel);
    return t;
}
inline TTestTag Rationals(bool Intel, uint16_t Tag, std::vector<std::pair<int32_t, int32_t>> Values) {
    TTestTag t{Tag, TIFF_RATIONAL, uint32_t(Values.size()), {}};
    for (auto [n, d] : Values) {
        PutOrdered(t.Data, uint32_t(n), 4, Intel);
        PutOrdered(t.Data, uint32_t(d), 4, Intel);
    }
    return t;
}
// Text with its NUL, as TIFF stores ASCII values.
inline TTestTag Ascii(uint16_t Tag, const std::string& Text) {
    TTestTag t{Tag, TIFF_ASCII, uint32_t(Text.size() + 1), std::vector<uint8_t>(Text.begin(), Text.end())};
    t.Data.push_back(0);
    return t;
}
inline TTestTag Undefined(uint16_t Tag, const std::string& Bytes) {
    return {Tag, TIFF_UNDEFINED, uint32_t(Bytes.size()), std::vector<uint8_t>(Bytes.begin(), Bytes.end())};
}

// A TIFF file of the given IFDs in the given byte order: the header, then each IFD followed by the values
// that do not fit in their entries (values of 4 bytes or less lie in the entry, left-aligned). The IFDs
// are chained in order; IfdOffsets tells where each lies so a test can rewire or damage the chain.
struct TTestTiff {
    std::vector<uint8_t> Bytes;
    std::vector<uint32_t> IfdOffsets;

    TTestTiff(bool Intel, const std::vector<std::vector<TTestTag>>& Ifds, uint16_t Magic = 42) {
        Bytes = {uint8_t(Intel ? 'I' : 'M'), uint8_t(Intel ? 'I' : 'M')};
        PutOrdered(Bytes, Magic, 2, Intel);
        PutOrdered(Bytes, Ifds.empty() ? 0 : 8, 4, Intel);
        for (size_t k = 0; k < Ifds.size(); ++k) {
            const auto& tags = Ifds[k];
            const uint32_t start = uint32_t(Bytes.size());
            IfdOffsets.push_back(start);
            uint32_t data = start + 2 + 12 * uint32_t(tags.size()) + 4;
            std::vector<uint8_t> outOfLine;
            PutOrdered(Bytes, tags.size(), 2, Intel);
            for (const TTestTag& t : tags) {
                PutOrdered(Bytes, t.Tag, 2, Intel);
                PutOrdered(Bytes, t.Type, 2, Intel);
                PutOrdered(Bytes, t.Count, 4, Intel);
                if (t.Data.size() <= 4) {
                    std::vector<uint8_t> field = t.Data;
                    field.resize(4, 0);
                    Bytes.insert(Bytes.end(), field.begin(), field.end());
                } else {
                    PutOrdered(Bytes, data + outOfLine.size(), 4, Intel);
                    outOfLine.insert(outOfLine.end(), t.Data.begin(), t.Data.end());
                    if (outOfLine.size() % 2) outOfLine.push_back(0);
                }
            }
            const uint32_t next = k + 1 < Ifds.size() ? data + uint32_t(outOfLine.size()) : 0;
            PutOrdered(Bytes, next, 4, Intel);
            Bytes.insert(Bytes.end(), outOfLine.begin(), outOfLine.end());
        }
        FIntel = Intel;
    }

    // Overwrites the 32-bit number at Offset (in the file's byte order).
    void Patch32(uint32_t Offset, uint32_t Value) {
        std::vector<uint8_t> v;
        PutOrdered(v, Value, 4, FIntel);
        std::copy(v.begin(), v.end(), Bytes.begin() + Offset);
    }
    // Where entry E of IFD K keeps its value field.
    uint32_t FieldAt(size_t K, size_t E) const { return IfdOffsets[K] + 2 + 12 * uint32_t(E) + 8; }
    // The number the value field of entry E of IFD K holds (the offset of a value longer than 4 bytes).
    uint32_t Field(size_t K, size_t E) const {
        const uint8_t* p = &Bytes[FieldAt(K, E)];
        return FIntel ? uint32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24)
                      : uint32_t(uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]);
    }
    // Where IFD K keeps its next-IFD offset.
    uint32_t NextField(size_t K) const {
        const uint8_t* p = &Bytes[IfdOffsets[K]];
        const uint32_t n = FIntel ? uint32_t(p[0] | p[1] << 8) : uint32_t(p[0] << 8 | p[1]);
        return IfdOffsets[K] + 2 + 12 * n;
    }

private:
    bool FIntel = true;
};

// The bytes in a memory stream positioned at its start.
inline void LoadStream(TMemoryStream& S, const std::vector<uint8_t>& Bytes) {
    S.Clear();
    if (!Bytes.empty()) S.WriteBuffer(Bytes.data(), int64_t(Bytes.size()));
    S.SetPosition(0);
}

} // namespace Tiffdir
