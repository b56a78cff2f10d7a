/*
 * Tests a bounds-checked reader over a byte buffer, and the size arithmetic that goes with it.
 * Most tests share one 16-byte table and move a single position through it, so each expected value
 * depends on the reads and seeks before it. Reads past the end go through one helper that demands
 * the exact exception text, and the position is then checked to be unmoved. The arithmetic tests
 * cover results at the limit, above it and past 64 bits.
 */
#include "platform/rtl/bytereader.h"

#include <gtest/gtest.h>

namespace bytereader_test {

namespace {

// The first eight bytes ascend, so a wrong byte order shows in the value. FF FE have their top
// bits set, for signed reads, and the letters fill offsets 10 to 15.
const uint8_t kData[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,
                         0xFF, 0xFE, 'K',  'e',  'l',  'v',  'o',  'r'};

// Expects EReadError with the reader's text.
template <typename F> void ExpectBeyondEnd(F&& Read) {
    try {
        Read();
        // Reached only when Read returns normally; it records a failure without ending the test.
        ADD_FAILURE() << "no error";
    } catch (const EReadError& e) {
        EXPECT_EQ(e.Message(), "Read beyond the end of the data");
    }
}

} // namespace

TEST(ByteReader, ReadsIntegersInBothByteOrders) {
    TByteReader r(kData, sizeof kData);
    EXPECT_EQ(r.Size(), 16u);
    EXPECT_EQ(r.ReadU16LE(), 0x0201);
    r.Seek(0);
    EXPECT_EQ(r.ReadU16BE(), 0x0102);
    r.Seek(0);
    EXPECT_EQ(r.ReadU32LE(), 0x04030201u);
    r.Seek(0);
    EXPECT_EQ(r.ReadU32BE(), 0x01020304u);
    r.Seek(0);
    EXPECT_EQ(r.ReadU64LE(), 0x0807060504030201ull);
    r.Seek(0);
    EXPECT_EQ(r.ReadU64BE(), 0x0102030405060708ull);
    EXPECT_EQ(r.ReadU8(), 0xFF);
    EXPECT_EQ(r.ReadI8(), -2);
    EXPECT_EQ(r.Position(), 10u);
    EXPECT_EQ(r.String(6), "Kelvor");
    EXPECT_TRUE(r.AtEnd());
    r.Seek(8);
    // Little-endian gives 0xFEFF, and 65279 - 65536 = -257.
    EXPECT_EQ(r.ReadI16LE(), -257); // FF FE
    r.Seek(6);
    EXPECT_EQ(r.ReadI32LE(), static_cast<int32_t>(0xFEFF0807u));
    r.Seek(6);
    EXPECT_EQ(r.ReadI32BE(), 0x0708FFFE);
}

TEST(ByteReader, Floats) {
    const uint8_t f[] = {0x00, 0x00, 0xC0, 0x3F, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F};
    TByteReader r(f, sizeof f);
    // The bytes form 0x3FC00000: exponent 127 and the top fraction bit, so 1 + 0.5.
    EXPECT_EQ(r.ReadF32LE(), 1.5f);
    r.Seek(4);
    EXPECT_EQ(r.ReadF64LE(), 1.5);
}

TEST(ByteReader, RefusesToReadPastTheEnd) {
    TByteReader r(kData, sizeof kData);
    r.Seek(14);
    ExpectBeyondEnd([&] { r.ReadU32LE(); });
    EXPECT_EQ(r.Position(), 14u); // a failed read moves nothing
    EXPECT_EQ(r.ReadU16BE(), ('o' << 8) | 'r');
    ExpectBeyondEnd([&] { r.ReadU8(); });
    r.Seek(16); // the end itself is a valid position
    ExpectBeyondEnd([&] { r.Seek(17); });
    r.Seek(0);
    ExpectBeyondEnd([&] { r.Skip(17); });
    // Huge counts fail before any allocation.
    ExpectBeyondEnd([&] { r.Bytes(uint64_t(1) << 40); });
    ExpectBeyondEnd([&] { r.String(~uint64_t(0)); });
    ExpectBeyondEnd([&] { r.Peek(17); });
    uint8_t buf[4];
    // The buffer holds only 4 bytes, so the refusal has to come before any copying.
    ExpectBeyondEnd([&] { r.Read(buf, 17); });
    EXPECT_EQ(r.Position(), 0u);
    EXPECT_TRUE(r.CanRead(16));
    EXPECT_FALSE(r.CanRead(17));
}

TEST(ByteReader, BytesPeekSkipAndSub) {
    TByteReader r(kData, sizeof kData);
    r.Skip(2);
    EXPECT_EQ(r.Remaining(), 14u);
    EXPECT_EQ(*r.Peek(1), 0x03);
    EXPECT_EQ(r.Position(), 2u);
    EXPECT_EQ(r.Bytes(3), (std::vector<uint8_t>{3, 4, 5}));
    uint8_t buf[3];
    r.Read(buf, 3);
    EXPECT_EQ(buf[2], 0x08);
    // Sub takes offsets 8 and 9 and moves the parent past them; the two positions are then
    // independent.
    TByteReader sub = r.Sub(2);
    EXPECT_EQ(r.Position(), 10u);
    EXPECT_EQ(sub.Size(), 2u);
    EXPECT_EQ(sub.ReadU16LE(), 0xFEFF);
    ExpectBeyondEnd([&] { sub.ReadU8(); }); // confined to its part
    EXPECT_EQ(r.ReadU8(), 'K');
    // Position is 11 here, leaving 5 bytes.
    ExpectBeyondEnd([&] { r.Sub(7); });
    EXPECT_EQ(r.Bytes(0).size(), 0u);
}

TEST(ByteReader, EmptyAndNullBuffers) {
    TByteReader empty;
    EXPECT_EQ(empty.Size(), 0u);
    EXPECT_TRUE(empty.AtEnd());
    ExpectBeyondEnd([&] { empty.ReadU8(); });
    TByteReader null(nullptr, 100); // a null buffer has no bytes whatever size is claimed
    EXPECT_EQ(null.Size(), 0u);
    ExpectBeyondEnd([&] { null.ReadU8(); });
    std::vector<uint8_t> v = {9};
    TByteReader fromVector(v);
    EXPECT_EQ(fromVector.ReadU8(), 9);
}

TEST(ByteReader, CheckedSizeArithmetic) {
    constexpr uint64_t kLimit = 1000;
    EXPECT_EQ(Bytereader::CheckedAdd(400, 600, kLimit), 1000u);
    EXPECT_EQ(Bytereader::CheckedMul(10, 100, kLimit), 1000u);
    EXPECT_EQ(Bytereader::CheckedMul(0, ~uint64_t(0), kLimit), 0u);
    try {
        // 31 * 33 = 1023, just over the limit; the label opens the message.
        Bytereader::CheckedMul(31, 33, kLimit, "Image size");
        ADD_FAILURE();
    } catch (const EReadError& e) {
        EXPECT_EQ(e.Message(), "Image size exceeds the limit of 1000");
    }
    // The sum would wrap to 1, which a comparison with the limit alone would accept.
    EXPECT_THROW(Bytereader::CheckedAdd(~uint64_t(0), 2, ~uint64_t(0)), EReadError); // wraps around
    // The product is 2^64, which wraps to 0.
    EXPECT_THROW(Bytereader::CheckedMul(uint64_t(1) << 32, uint64_t(1) << 32, ~uint64_t(0)), EReadError);
    EXPECT_THROW(Bytereader::CheckedAdd(1000, 1, kLimit), EReadError);
}

} // namespace bytereader_test
