// Global memory blocks.
#include "platform/rtl/winbase.h"

#include <gtest/gtest.h>

namespace winbase_globalmem_test {

namespace {

TEST(GlobalMemory, BlocksLockResizeAndFree) {
    HGLOBAL h = Windows::GlobalAlloc(GHND, 16);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(Windows::GlobalSize(h), 16u);
    auto* p = static_cast<uint8_t*>(Windows::GlobalLock(h));
    EXPECT_EQ(p[15], 0) << "GMEM_ZEROINIT";
    p[0] = 42;
    EXPECT_EQ(Windows::GlobalHandle(p), h);
    EXPECT_EQ(Windows::GlobalReAlloc(h, 32, 0), nullptr) << "a locked block keeps its size";
    // False here means that the last lock is gone, not that the call failed. Only then can the
    // block be resized.
    EXPECT_FALSE(Windows::GlobalUnlock(h));
    // Growing keeps the first 16 bytes, and the flag clears the added ones, 16 to 31.
    EXPECT_EQ(Windows::GlobalReAlloc(h, 32, GMEM_ZEROINIT), h);
    p = static_cast<uint8_t*>(Windows::GlobalLock(h));
    EXPECT_EQ(p[0], 42);
    EXPECT_EQ(p[31], 0);
    Windows::GlobalUnlock(h);
    // Null means success. A failed free returns the handle itself, as the second call shows.
    EXPECT_EQ(Windows::GlobalFree(h), nullptr);
    EXPECT_EQ(Windows::GlobalLock(h), nullptr) << "a freed handle is dead";
    EXPECT_EQ(Windows::GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(Windows::GlobalFree(h), h);
    // One byte over the limit is refused.
    EXPECT_EQ(Windows::GlobalAlloc(GMEM_FIXED, MaxGlobalBlock + 1), nullptr);
}

} // namespace
} // namespace winbase_globalmem_test
