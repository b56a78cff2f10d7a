// The run-length decoder of DIBs that decodes only the rows asked for hands on each of them as the whole
// decoder decodes it, for codes of every kind (runs, absolute runs, ends of line, deltas, the end of the
// bitmap, codes cut short) in bitmaps of 4 and 8 bits, whatever rows are asked for.
#include "platform/gui/dibrle.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace dibrle_test {

// Codes mostly well formed, some not: runs and absolute runs that pass the row's end, deltas past the
// bitmap, an end of the bitmap, and data ending inside a code.
std::vector<uint8_t> RandomCodes(std::mt19937& Random, int Count) {
    std::vector<uint8_t> c;
    const auto any = [&](int N) { return int(Random() % uint32_t(N)); };
    for (int i = 0; i < Count; ++i) {
        switch (any(12)) {
        case 0:
            c.insert(c.end(), {0, 0});
            break;
        case 1:
            c.insert(c.end(), {0, 2, uint8_t(any(9)), uint8_t(any(4))});
            break;
        case 2:
            if (any(4) == 0) c.insert(c.end(), {0, 1});
            break;
        case 3:
        case 4: {
            const int n = 3 + any(40);
            c.insert(c.end(), {0, uint8_t(n)});
            for (int k = 0; k < n; ++k)
                c.push_back(uint8_t(any(256)));
            if (c.size() % 2 != 0) c.push_back(0);
            break;
        }
        default:
            c.insert(c.end(), {uint8_t(1 + any(60)), uint8_t(any(256))});
        }
    }
    if (any(3) == 0) c.resize(c.size() - size_t(any(3)));
    return c;
}

TEST(DibRle, RowsAskedForAreDecodedAsTheWholeBitmapIs) {
    const uint32_t seed = 20261216;
    std::mt19937 random(seed);
    for (int round = 0; round < 400; ++round) {
        const int bpp = round % 2 == 0 ? 8 : 4, w = 1 + int(random() % 70), h = 1 + int(random() % 40);
        const std::vector<uint8_t> codes = RandomCodes(random, 1 + int(random() % 120));
        const int stride = bpp == 8 ? w : (w + 1) / 2;
        std::vector<uint8_t> whole;
        Gdi::DecodeRle(codes.data(), codes.size(), w, h, bpp, stride, whole);
        const auto pixel = [&](int X, int Y) {
            const uint8_t b = whole[size_t(Y) * size_t(stride) + size_t(bpp == 8 ? X : X / 2)];
            return bpp == 8 ? b : (X % 2 != 0 ? b & 0x0F : b >> 4);
        };
        // Every row, none, or some.
        const uint32_t kind = random() % 3, mask = random();
        std::vector<int> asked, handed;
        Gdi::DecodeRleRows(
            codes.data(), codes.size(), w, h, bpp,
            [&](int Y) {
                asked.push_back(Y);
                return kind == 0 || (kind == 2 && (mask >> (Y % 32) & 1) != 0);
            },
            [&](int Y, const uint8_t* Indexes) {
                handed.push_back(Y);
                for (int x = 0; x < w; ++x)
                    ASSERT_EQ(Indexes[x], pixel(x, Y))
                        << "seed " << seed << ", round " << round << ": row " << Y << ", pixel " << x;
            });
        std::vector<int> all, taken;
        for (int y = 0; y < h; ++y) {
            all.push_back(y);
            if (kind == 0 || (kind == 2 && (mask >> (y % 32) & 1) != 0)) taken.push_back(y);
        }
        EXPECT_EQ(asked, all) << "seed " << seed << ", round " << round;
        EXPECT_EQ(handed, taken) << "seed " << seed << ", round " << round;
    }
}

} // namespace dibrle_test
