// Kelvor runtime: the bounds-checked reader of untrusted bytes.
//
// Every codec and stream parser reads file and stream contents through a TByteReader laid over a
// buffer, never by indexing raw memory: each read checks the bytes that remain and raises EReadError
// "Read beyond the end of the data" (as EReadBeyondEnd) instead of reading past the end. Sizes that a parser
// computes from untrusted fields are formed with Bytereader::CheckedAdd / CheckedMul against a limit that the
// unit names at its top (for example the largest image it accepts), so that no allocation is ever made from
// an unchecked count.
//
// The reader does not own the buffer; the buffer must outlive it.
#pragma once

#include "platform/rtl/classes.h"

#include <cstring>
#include <vector>

// The error of a read that wants more bytes than remain. Needed is where the bytes asked for would end,
// counted from the start of the reader's data, so that a caller that laid the reader over part of a
// longer source knows how much of the source the read wanted.
class EReadBeyondEnd : public EReadError {
public:
    explicit EReadBeyondEnd(uint64_t Needed)
        : EReadError("Read beyond the end of the data"), FNeeded(Needed) {}
    // Shown as the framework's read error it is.
    AnsiString ClassName() const override { return "EReadError"; }
    uint64_t Needed() const { return FNeeded; }

private:
    uint64_t FNeeded;
};

class TByteReader {
public:
    TByteReader() = default;
    TByteReader(const void* Data, size_t Size)
        : FData(static_cast<const uint8_t*>(Data)), FSize(Data ? Size : 0) {}
    explicit TByteReader(const std::vector<uint8_t>& Data) : TByteReader(Data.data(), Data.size()) {}

    size_t Size() const { return FSize; }
    size_t Position() const { return FPos; }
    size_t Remaining() const { return FSize - FPos; }
    bool AtEnd() const { return FPos == FSize; }
    // Whether Count more bytes can be read.
    bool CanRead(uint64_t Count) const { return Count <= Remaining(); }
    // Raises EReadBeyondEnd unless Count more bytes can be read (a count of items checked against the
    // least bytes they take).
    void Require(uint64_t Count) const;

    // Moves to an absolute position (0..Size()); raises when it lies beyond the end.
    void Seek(uint64_t Position);
    // Moves forward by Count bytes.
    void Skip(uint64_t Count);

    uint8_t ReadU8();
    int8_t ReadI8() { return static_cast<int8_t>(ReadU8()); }
    uint16_t ReadU16LE();
    uint16_t ReadU16BE();
    int16_t ReadI16LE() { return static_cast<int16_t>(ReadU16LE()); }
    int16_t ReadI16BE() { return static_cast<int16_t>(ReadU16BE()); }
    uint32_t ReadU32LE();
    uint32_t ReadU32BE();
    int32_t ReadI32LE() { return static_cast<int32_t>(ReadU32LE()); }
    int32_t ReadI32BE() { return static_cast<int32_t>(ReadU32BE()); }
    uint64_t ReadU64LE();
    uint64_t ReadU64BE();
    int64_t ReadI64LE() { return static_cast<int64_t>(ReadU64LE()); }
    float ReadF32LE();
    double ReadF64LE();

    // Copies Count bytes to Dest.
    void Read(void* Dest, uint64_t Count);
    // The next Count bytes as a vector / as a byte string (checked before anything is allocated).
    std::vector<uint8_t> Bytes(uint64_t Count);
    AnsiString String(uint64_t Count);
    // A pointer to the next Count bytes without moving (checked); valid while the buffer lives.
    const uint8_t* Peek(uint64_t Count) const;
    // A reader over the next Count bytes; this reader moves past them.
    TByteReader Sub(uint64_t Count);

private:
    const uint8_t* Take(uint64_t Count);

    const uint8_t* FData = nullptr;
    size_t FSize = 0;
    size_t FPos = 0;
};

namespace Bytereader {

// A + B and A * B for sizes computed from untrusted data; raise EReadError "<What> exceeds the limit of
// <Limit>" when the exact result is greater than Limit (overflow of 64 bits included).
uint64_t CheckedAdd(uint64_t A, uint64_t B, uint64_t Limit, const char* What = "Size");
uint64_t CheckedMul(uint64_t A, uint64_t B, uint64_t Limit, const char* What = "Size");

} // namespace Bytereader
