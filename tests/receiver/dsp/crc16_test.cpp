#include "receiver/dsp/crc16.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <vector>

namespace crc16_test {

// The standard check value of CRC-16/X.25 over "123456789", and the empty input.
TEST(Crc16, CheckValue) {
    const char* text = "123456789";
    EXPECT_EQ(Crc16::Crc16(reinterpret_cast<const uint8_t*>(text), 9), 0x906E);
    EXPECT_EQ(Crc16::Crc16(nullptr, 0), 0x0000);
}

// A block followed by its CRC, low byte first, always gives the residue 0x0F47; the same bytes all
// inverted give a residue that depends only on the length: 0xC438 for 11 bytes (a 100 Bd PACTOR
// packet after its header) and 0x77FF for 23 (200 Bd). A single flipped bit never gives either.
TEST(Crc16, ResiduesOfCorrectAndInvertedBlocks) {
    const uint32_t seed = 1613;
    std::printf("seed %u\n", seed);
    std::mt19937 rng(seed);
    struct TCase {
        int32_t Length;
        uint16_t Inverted;
    };
    for (const TCase& k : {TCase{11, 0xC438}, TCase{23, 0x77FF}}) {
        for (int trial = 0; trial < 200; ++trial) {
            std::vector<uint8_t> b(size_t(k.Length));
            for (int32_t i = 0; i < k.Length - 2; ++i)
                b[size_t(i)] = uint8_t(rng());
            uint16_t crc = Crc16::Crc16(b.data(), k.Length - 2);
            b[size_t(k.Length - 2)] = uint8_t(crc & 0xFF);
            b[size_t(k.Length - 1)] = uint8_t(crc >> 8);
            ASSERT_EQ(Crc16::Crc16(b.data(), k.Length), Crc16::GoodResidue);
            std::vector<uint8_t> inv = b;
            for (uint8_t& v : inv)
                v = uint8_t(~v);
            ASSERT_EQ(Crc16::Crc16(inv.data(), k.Length), k.Inverted) << "length " << k.Length;
            int32_t bit = int32_t(rng() % uint32_t(8 * k.Length));
            b[size_t(bit / 8)] ^= uint8_t(1 << (bit % 8));
            uint16_t r = Crc16::Crc16(b.data(), k.Length);
            ASSERT_NE(r, Crc16::GoodResidue);
            ASSERT_NE(r, k.Inverted);
        }
    }
}

} // namespace crc16_test
