/*
 * Decodes integers, floats, strings and sub-ranges from a byte buffer, moving a position forward
 * as it goes. Reads go through Take, which checks the whole length before it moves FPos, so a read
 * past the end throws and leaves the position unchanged. CheckedAdd and CheckedMul stand apart
 * from the reader: they compute sizes that must neither wrap nor pass the caller's limit.
 */
#include "platform/rtl/bytereader.h"

#include <cstdint>

namespace {

// Where Count bytes from Position would end (saturating: a count near 2^64 still says "far beyond").
[[noreturn]] void ReadBeyondEnd(uint64_t Position, uint64_t Count) {
    throw EReadBeyondEnd(Count > UINT64_MAX - Position ? UINT64_MAX : Position + Count);
}

} // namespace

void TByteReader::Require(uint64_t Count) const {
    // Comparing Count with what is left avoids the sum FPos + Count, which could wrap for a huge
    // Count and pass.
    if (Count > Remaining()) ReadBeyondEnd(FPos, Count);
}

const uint8_t* TByteReader::Take(uint64_t Count) {
    Require(Count);
    const uint8_t* p = FData + FPos;
    FPos += static_cast<size_t>(Count);
    return p;
}

void TByteReader::Seek(uint64_t Position) {
    // Position == FSize is accepted and leaves nothing to read.
    if (Position > FSize) ReadBeyondEnd(Position, 0);
    FPos = static_cast<size_t>(Position);
}

void TByteReader::Skip(uint64_t Count) {
    Take(Count);
}

uint8_t TByteReader::ReadU8() {
    return *Take(1);
}

uint16_t TByteReader::ReadU16LE() {
    const uint8_t* p = Take(2);
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint16_t TByteReader::ReadU16BE() {
    const uint8_t* p = Take(2);
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

uint32_t TByteReader::ReadU32LE() {
    const uint8_t* p = Take(4);
    // Each byte is widened before its shift, since p[3] << 24 as an int could reach the sign bit.
    // Bytes 78 56 34 12 give 0x12345678.
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

uint32_t TByteReader::ReadU32BE() {
    const uint8_t* p = Take(4);
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

uint64_t TByteReader::ReadU64LE() {
    const uint8_t* p = Take(8);
    uint64_t v = 0;
    // Starts at the most significant byte, p[7], which the later shifts push to the top.
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

uint64_t TByteReader::ReadU64BE() {
    const uint8_t* p = Take(8);
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v = (v << 8) | p[i];
    return v;
}

float TByteReader::ReadF32LE() {
    uint32_t bits = ReadU32LE();
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

double TByteReader::ReadF64LE() {
    uint64_t bits = ReadU64LE();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

void TByteReader::Read(void* Dest, uint64_t Count) {
    const uint8_t* p = Take(Count);
    // memcpy needs valid pointers even for zero bytes, so an empty read skips it and Dest may then
    // be null.
    if (Count > 0) std::memcpy(Dest, p, static_cast<size_t>(Count));
}

std::vector<uint8_t> TByteReader::Bytes(uint64_t Count) {
    // Checking before the vector is built makes an absurd Count throw here instead of attempting a
    // huge allocation.
    const uint8_t* p = Take(Count);
    return std::vector<uint8_t>(p, p + Count);
}

AnsiString TByteReader::String(uint64_t Count) {
    const uint8_t* p = Take(Count);
    return AnsiString(reinterpret_cast<const char*>(p), static_cast<size_t>(Count));
}

const uint8_t* TByteReader::Peek(uint64_t Count) const {
    Require(Count);
    return FData + FPos;
}

TByteReader TByteReader::Sub(uint64_t Count) {
    const uint8_t* p = Take(Count);
    return TByteReader(p, static_cast<size_t>(Count));
}

namespace Bytereader {

namespace {

[[noreturn]] void OverLimit(const char* What, uint64_t Limit) {
    throw EReadError(AnsiString(What != nullptr ? What : "Size") + " exceeds the limit of " +
                     std::to_string(Limit));
}

} // namespace

uint64_t CheckedAdd(uint64_t A, uint64_t B, uint64_t Limit, const char* What) {
    uint64_t r;
    if (__builtin_add_overflow(A, B, &r) || r > Limit) OverLimit(What, Limit);
    return r;
}

uint64_t CheckedMul(uint64_t A, uint64_t B, uint64_t Limit, const char* What) {
    uint64_t r;
    // The wrapped product alone could look small: 2^32 * 2^32 leaves r == 0. A result equal to
    // Limit passes.
    if (__builtin_mul_overflow(A, B, &r) || r > Limit) OverLimit(What, Limit);
    return r;
}

} // namespace Bytereader
