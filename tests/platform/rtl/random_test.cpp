// The program's pseudo-random generator: reproducible from its seed, in range, evenly spread, and the
// guard puts the seed back; and the operating system's bytes for secrets.
#include "platform/rtl/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace random_test {

namespace {

std::vector<int32_t> Draw(uint32_t Seed, int32_t Range, int Count) {
    TRandSeedGuard seed(Seed);
    std::vector<int32_t> out;
    for (int i = 0; i < Count; ++i)
        out.push_back(System::Random(Range));
    return out;
}

TEST(Random, TheSeedGivesTheSequence) {
    EXPECT_EQ(Draw(12345, 1000, 50), Draw(12345, 1000, 50));
    EXPECT_NE(Draw(12345, 1000, 50), Draw(12346, 1000, 50));
    // One step is seed * 134775813 + 1 (mod 2^32), and the result is the seed's fraction of Range.
    TRandSeedGuard seed(1);
    EXPECT_EQ(System::Random(1 << 16), int32_t(134775814u >> 16));
    EXPECT_EQ(System::GetRandSeed(), 134775814u);
    EXPECT_EQ(System::Random(0), 0);
    EXPECT_EQ(System::Random(-5), 0);
    EXPECT_EQ(System::GetRandSeed(), 134775814u) << "an empty range draws nothing";
}

TEST(Random, RangeAndSpread) {
    TRandSeedGuard seed(2026);
    const int32_t range = 10, n = 100000;
    std::vector<int32_t> counts(range, 0);
    for (int i = 0; i < n; ++i) {
        const int32_t v = System::Random(range);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, range);
        ++counts[size_t(v)];
    }
    for (int32_t c : counts)
        EXPECT_NEAR(c, n / range, n / range / 20) << "within 5 % of an even share";
    for (int i = 0; i < 1000; ++i) {
        const double d = System::Random();
        ASSERT_GE(d, 0.0);
        ASSERT_LT(d, 1.0);
    }
}

TEST(Random, GuardRestoresTheSeed) {
    TRandSeedGuard outer(77);
    {
        TRandSeedGuard seed(5);
        EXPECT_EQ(System::GetRandSeed(), 5u);
        System::Random(100);
    }
    EXPECT_EQ(System::GetRandSeed(), 77u);
}

// The operating system's bytes: every byte value among 64 KiB of them, two draws apart, and the
// program's own sequence untouched.
TEST(Random, SystemBytesAreTheSystemsOwn) {
    TRandSeedGuard seed(9);
    std::vector<uint8_t> a(65536), b(a.size());
    ASSERT_TRUE(System::SystemRandomBytes(a.data(), a.size()));
    ASSERT_TRUE(System::SystemRandomBytes(b.data(), b.size()));
    EXPECT_NE(a, b);
    std::vector<bool> seen(256, false);
    for (uint8_t v : a)
        seen[v] = true;
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 256);
    EXPECT_EQ(System::GetRandSeed(), 9u);
    EXPECT_TRUE(System::SystemRandomBytes(nullptr, 0));
}

} // namespace
} // namespace random_test
