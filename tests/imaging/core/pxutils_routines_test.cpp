// Shared routines of the pixel store unit and the memory-mapped temporary file.
#include "pxcore_fixtures.h"

#include <cstring>

namespace pxutils_routines_test {

using namespace Pxutils;

// A row is its bit count rounded up to whole 32-bit units, given in bytes: 7 pixels of 24 bits are
// 168 bits, so 6 units and 24 bytes. A zero width or zero depth gives 0.
TEST(PxRoutines, RowLengthsArePaddedToFourBytesIn64Bits) {
    struct Case {
        int32_t Width, Bits;
        int64_t Len;
    } cases[] = {{1, 1, 4},
                 {33, 1, 8},
                 {3, 24, 12},
                 {7, 24, 24},
                 {4, 8, 4},
                 {5, 16, 12},
                 {0, 24, 0},
                 {10, 0, 0},
                 // Widths whose bit count overflows 32 bits.
                 {2147483647, 24, int64_t(6442450944)},
                 {200000000, 24, 600000000}};
    for (const Case& c : cases)
        EXPECT_EQ(_BitmapRowLen(c.Width, c.Bits), c.Len) << c.Width << " x " << c.Bits;
    EXPECT_EQ(_PixelFormat2RowLen(3, pf24bit), 12);
}

TEST(PxRoutines, PixelFormatsAndBitCounts) {
    EXPECT_EQ(_Pixelformat2BitCount(pf15bit), 15);
    EXPECT_EQ(_Pixelformat2BitCount(pfDevice), 0);
    EXPECT_EQ(_Pixelformat2BitCount(pfCustom), 0);
    EXPECT_EQ(_Bitcount2Pixelformat(24), pf24bit);
    // No format has 12 bits, so the answer is pfCustom. Its own bit count is 0, so this mapping
    // cannot be reversed.
    EXPECT_EQ(_Bitcount2Pixelformat(12), pfCustom);
    EXPECT_EQ(PxFormatBitCount(px16g), 16);
    EXPECT_EQ(PxFormatBitCount(pxnull), 0);
}

TEST(PxRoutines, BitsToIndexColours) {
    struct Case {
        // Bits is the smallest power of two that holds N colours: 16 fits in 4 bits, 17 needs 5.
        // With no colours the result is -1, which callers must not use as a depth.
        int32_t N, Bits;
    } cases[] = {{0, -1}, {1, 0}, {2, 1}, {3, 2}, {16, 4}, {17, 5}, {255, 8}, {256, 8}};
    for (const Case& c : cases)
        EXPECT_EQ(_NColToBitsPixel(c.N), c.Bits) << c.N;
}

TEST(PxRoutines, WidthOfAColourMask) {
    struct Case {
        uint32_t Mask;
        // Only one unbroken run of set bits is measured, not the total: 0x0000F00F has eight set
        // bits in two runs of four, and the result is 4.
        int32_t Bits;
    } cases[] = {{0x00FF0000, 8}, {0xFFFFFFFF, 32}, {0x7C00, 5}, {0, 0}, {0x80000000, 1}, {0x0000F00F, 4}};
    for (const Case& c : cases)
        EXPECT_EQ(_GetBitCount(c.Mask), c.Bits) << std::hex << c.Mask;
}

TEST(PxRoutines, SixtyFourBitHalves) {
    // Each number is passed low half first, so this compares 0x100000000 with 0xFFFFFFFF. The high
    // halves decide before the low ones count.
    EXPECT_TRUE(PxGreater64(0, 1, 0xFFFFFFFF, 0));
    EXPECT_FALSE(PxGreater64(5, 0, 5, 0));
    uint32_t lo, hi;
    // The result tells whether the sum left 64 bits. A carry out of the low half only moves into
    // hi, so this returns false, while the overflowing high halves below return true.
    EXPECT_FALSE(PxAdd64(0xFFFFFFFF, 0, 1, 0, lo, hi));
    EXPECT_EQ(lo, 0u);
    EXPECT_EQ(hi, 1u);
    EXPECT_TRUE(PxAdd64(0, 0xFFFFFFFF, 0, 1, lo, hi));
    PxMul64(0xFFFFFFFF, 0xFFFFFFFF, lo, hi);
    // The square of 2^32 - 1 is 2^64 - 2^33 + 1, or 0xFFFFFFFE00000001, which splits into these
    // two halves.
    EXPECT_EQ(lo, 1u);
    EXPECT_EQ(hi, 0xFFFFFFFEu);
}

TEST(PxRoutines, Powers) {
    EXPECT_EQ(PxPower(2, 10), 1024);
    EXPECT_EQ(PxPower(0, 0), 1);
    EXPECT_EQ(PxPower(0, 3), 0);
    EXPECT_EQ(PxPower(2, -2), 0.25L);
    EXPECT_EQ(PxPower(-3, 3), -27);
    EXPECT_NEAR(double(PxPower(4, 0.5)), 2.0, 1e-15);
    // A negative base works with a whole exponent, as in the cube of -3 above, but has no real
    // result for a fractional one.
    EXPECT_THROW(PxPower(-4, 0.5), EInvalidOp);
}

TEST(PxRoutines, FreeMemoryComesFromThePlatformAndSaturates) {
    {
        TMemoryLimitOverride limit(12345);
        // The override sets the limit a bitmap should get, and free memory reads as twice that: 2
        // x 12345 = 24690. A new bitmap takes half of it.
        EXPECT_EQ(PxGetFreeMemory(), 24690u);
        TPxBitmap b;
        EXPECT_EQ(b.GetMemoryLimit(), 12345u);
    }
    Windows::SetAvailPhysOverride(uint64_t(1) << 40);
    // 2^40 bytes do not fit the 32-bit result, which stops at its maximum instead of wrapping to
    // 0.
    EXPECT_EQ(PxGetFreeMemory(), 0xFFFFFFFFu);
    Windows::SetAvailPhysOverride(0);
    TPxBitmap b;
    EXPECT_EQ(b.GetMemoryLimit(), 33554432u); // no report: 32 MB
    // Removing the override brings back the platform's real figure. The setting outlives this
    // test, so it must not be left at 0.
    Windows::SetAvailPhysOverride(std::nullopt);
    EXPECT_GT(PxGetFreeMemory(), 0u);
}

// ---- TPxMemoryMapped ----

TEST(PxMemoryMapped, TemporaryFileIsNamedPximageAndGoesAway) {
    // Declared before the mapped file, so that it is destroyed after it, once the file has been
    // closed.
    TTempFolder folder;
    TPxMemoryMapped m;
    EXPECT_FALSE(m.IsAllocated());
    ASSERT_TRUE(m.AllocateFile("", 200000, 0));
    EXPECT_TRUE(m.IsAllocated());
    EXPECT_EQ(m.GetSize(), 200000u);
    EXPECT_EQ(m.GetFileName().rfind(folder.Path() + "/pximage", 0), 0u) << m.GetFileName();
    // The name is gone at once: a crash leaves nothing behind; the descriptor keeps the file.
    EXPECT_TRUE(folder.PxImageFiles().empty());
    EXPECT_EQ(folder.OpenPxImageFiles().size(), 1u);
    m.DeAllocate();
    EXPECT_FALSE(m.IsAllocated());
    EXPECT_TRUE(folder.OpenPxImageFiles().empty());
    EXPECT_FALSE(m.GetFileName().empty()); // kept after deallocation
}

TEST(PxMemoryMapped, SystemTemporaryFolderWhenNoFolderIsSet) {
    // With the library-wide folder cleared, the system's temporary folder is used. The expected
    // prefix adds no slash because GetTempPath already ends in one.
    Pxutils::DefTEMPPATH.clear();
    TPxMemoryMapped m;
    ASSERT_TRUE(m.AllocateFile("", 65536, 0));
    EXPECT_EQ(m.GetFileName().rfind(Sysutils::GetTempPath() + "pximage", 0), 0u) << m.GetFileName();
}

TEST(PxMemoryMapped, ViewsReadAndWriteTheFile) {
    TTempFolder folder;
    TPxMemoryMapped m;
    ASSERT_TRUE(m.AllocateFile("", 3 * 65536, 0));
    auto* a = static_cast<uint8_t*>(m.Map(0, 65536, 65536));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a[100], 0); // new files read as zero
    a[100] = 42;
    auto* whole = static_cast<uint8_t*>(m.Map(0, 0, 0)); // 0: up to the end
    ASSERT_NE(whole, nullptr);
    // This view starts at offset 0, so byte 100 of the view at 65536 is found at 65536 + 100. Both
    // views show the same bytes.
    EXPECT_EQ(whole[65536 + 100], 42);
    EXPECT_EQ(m.GetViewCount(), 2u);
    EXPECT_EQ(m.Map(0, 100, 10), nullptr);       // not on the granularity
    EXPECT_EQ(m.Map(0, 4 * 65536, 10), nullptr); // outside the file
    m.UnMap(a);
    // The count falls from 2 to 1, so the two refused calls to Map added no view.
    EXPECT_EQ(m.GetViewCount(), 1u);
    m.UnMapAll();
    EXPECT_EQ(m.GetViewCount(), 0u);
}

TEST(PxMemoryMapped, CopyToMovesEveryChunkIncludingAOneByteTail) {
    TTempFolder folder;
    // The copy starts 3 bytes after 65536 and is count - 3 long. Measured from that boundary it
    // ends after 3 x 1048576 + 1 bytes, which leaves the one-byte tail.
    const uint64_t count = 3 * 1048576 + 1;
    TPxMemoryMapped a, b;
    ASSERT_TRUE(a.AllocateFile("", uint32_t(count + 65536), 0));
    ASSERT_TRUE(b.AllocateFile("", uint32_t(count + 65536), 0));
    auto* p = static_cast<uint8_t*>(a.Map(0, 0, 0));
    for (uint64_t i = 0; i < count + 65536; ++i)
        p[i] = uint8_t(i * 31 + 7);
    a.UnMap(p);
    // From an offset that is not on a view boundary, to check the offsets advance for every chunk.
    a.CopyTo(&b, 0, 65536 + 3, count - 3);
    auto* q = static_cast<uint8_t*>(b.Map(0, 0, 0));
    // The byte just before the range is still zero, so the start was not rounded down to a
    // boundary in the target.
    EXPECT_EQ(q[65536 + 2], 0);
    // Mismatches are counted and checked once, so a failed copy gives one message rather than
    // millions.
    size_t bad = 0;
    for (uint64_t i = 65536 + 3; i < 65536 + count; ++i)
        bad += q[i] != uint8_t(i * 31 + 7);
    EXPECT_EQ(bad, 0u);
    EXPECT_EQ(q[65536 + count], 0);
}

TEST(PxMemoryMapped, ReAllocateChangesTheSizeOnlyWhenAllocated) {
    TTempFolder folder;
    TPxMemoryMapped m;
    m.ReAllocateFile(65536, 0); // not allocated: nothing
    EXPECT_FALSE(m.IsAllocated());
    ASSERT_TRUE(m.AllocateFile("", 65536, 0));
    auto* p = static_cast<uint8_t*>(m.Map(0, 0, 0));
    p[10] = 9;
    m.ReAllocateFile(4 * 65536, 0);
    ASSERT_TRUE(m.IsAllocated());
    EXPECT_EQ(m.GetSize(), 4u * 65536);
    // Growing keeps the view, which still reaches the same bytes.
    EXPECT_EQ(m.GetViewCount(), 1u);
    // Written through the pointer from before the growth and read back below through a new view,
    // which proves that the old pointer still reaches the file.
    p[11] = 8;
    auto* q = static_cast<uint8_t*>(m.Map(0, 0, 0));
    EXPECT_EQ(q[10], 9);
    EXPECT_EQ(q[11], 8);
    EXPECT_EQ(q[3 * 65536], 0);
    // Shrinking unmaps the views first.
    m.ReAllocateFile(65536, 0);
    EXPECT_EQ(m.GetSize(), 65536u);
    // From here on p and q must not be used, because their views are gone.
    EXPECT_EQ(m.GetViewCount(), 0u);
}

TEST(PxMemoryMapped, NamedFileIsDeletedOnDeallocation) {
    TTempFolder folder;
    std::string name = folder.Path() + "/store.bin";
    {
        // The inner scope ends the object without a call to DeAllocate, so its destructor has to
        // delete the file. Unlike a temporary file, a named one stays visible in the folder while
        // it is allocated.
        TPxMemoryMapped m;
        ASSERT_TRUE(m.AllocateFile(name, 1000, 0));
        EXPECT_TRUE(Sysutils::FileExists(name));
    }
    EXPECT_FALSE(Sysutils::FileExists(name));
    // A folder that cannot hold files fails cleanly.
    TPxMemoryMapped m;
    EXPECT_FALSE(m.AllocateFile(folder.Path() + "/missing/dir/store.bin", 1000, 0));
    EXPECT_FALSE(m.IsAllocated());
    EXPECT_EQ(m.Map(0, 0, 0), nullptr);
}

} // namespace pxutils_routines_test
