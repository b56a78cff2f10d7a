// The colour quantizer: which path a picture takes, the palettes of the grey and exact paths, the
// median cut's boxes and NeuQuant's fidelity.
#include "imaging/core/neurquant.h"
#include "imaging/core/pxutils.h"
#include "imaging/core/stdquant.h"
#include "pxcore_fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace neurquant_test {

namespace {

const TRGB Sentinel{1, 2, 3};

TEST(PxQuantizer, GreyAndExactPaths) {
    TPxBitmap b;
    Paint(b, 40, 3, [](int32_t x, int32_t y) {
        const uint8_t v = uint8_t(x * 5 + y);
        return TRGB{v, v, v};
    });
    std::vector<TRGB> map(256, Sentinel);
    TPxQuantizer grey(&b, map.data(), 256);
    EXPECT_TRUE(grey.GetGrey());
    EXPECT_EQ(grey.GetRGBIndex(TRGB{7, 7, 7}), 7);
    EXPECT_EQ(map[200], (TRGB{200, 200, 200}));

    // Three colours for 16: the colours in the order first met, the rest of the map untouched.
    const TRGB c[3] = {{0, 0, 255}, {10, 200, 30}, {255, 255, 255}};
    Paint(b, 5, 4, [&](int32_t x, int32_t y) { return y == 0 ? c[x % 2] : c[2]; });
    map.assign(256, Sentinel);
    TPxQuantizer exact(&b, map.data(), 16);
    EXPECT_TRUE(exact.GetExact());
    EXPECT_FALSE(exact.GetGrey());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(map[size_t(i)], c[i]);
        EXPECT_EQ(exact.GetRGBIndex(c[i]), i);
    }
    for (size_t i = 3; i < 16; ++i)
        EXPECT_EQ(map[i], Sentinel);
    EXPECT_EQ(exact.GetRGBIndex(TRGB{250, 250, 250}), 2) << "a colour the picture lacks: the nearest";
    // A grey picture asked for fewer than 256 colours takes the exact path.
    Paint(b, 4, 1, [](int32_t x, int32_t) { return TRGB{uint8_t(x), uint8_t(x), uint8_t(x)}; });
    TPxQuantizer few(&b, map.data(), 16);
    EXPECT_FALSE(few.GetGrey());
    EXPECT_TRUE(few.GetExact());
}

TEST(PxQuantizer, ManyColoursGoToMedianCutOrNeuQuant) {
    TPxBitmap b;
    Paint(b, 17, 1, [](int32_t x, int32_t) { return TRGB{uint8_t(x * 15), uint8_t(255 - x * 15), 0}; });
    std::vector<TRGB> map(256, Sentinel);
    TPxQuantizer cut(&b, map.data(), 16);
    EXPECT_FALSE(cut.GetExact());
    EXPECT_EQ(cut.GetMethod(), 1);
    Paint(b, 64, 64, [](int32_t x, int32_t y) {
        return TRGB{uint8_t(x * 4), uint8_t(y * 4), uint8_t((x + y) * 2)};
    });
    TPxQuantizer net(&b, map.data(), 256);
    EXPECT_EQ(net.GetMethod(), 0);
}

TEST(PxQuantizer, SamplingFactor) {
    EXPECT_EQ(TPxQuantizer::SampleFactor(1999, -1), 1);
    EXPECT_EQ(TPxQuantizer::SampleFactor(2000, -1), 2);
    EXPECT_EQ(TPxQuantizer::SampleFactor(1000000, -1), 30);
    EXPECT_EQ(TPxQuantizer::SampleFactor(1000, 100), 1);
    EXPECT_EQ(TPxQuantizer::SampleFactor(1000, 0), 30);
    EXPECT_EQ(TPxQuantizer::SampleFactor(1000, 50), 15);
}

// NeuQuant's palette represents a smooth picture closely, and the same picture gives the same palette.
TEST(PxQuantizer, NeuQuantFidelityAndRepeatability) {
    TPxBitmap b;
    Paint(b, 120, 90, [](int32_t x, int32_t y) {
        return TRGB{uint8_t(x * 2), uint8_t(y * 2 + 20), uint8_t(255 - x - y)};
    });
    std::vector<TRGB> map(256), again(256);
    TPxQuantizer q(&b, map.data(), 256);
    TPxQuantizer q2(&b, again.data(), 256);
    EXPECT_EQ(map, again);
    int64_t total = 0;
    int worst = 0;
    for (int32_t y = 0; y < 90; ++y)
        for (int32_t x = 0; x < 120; ++x) {
            const TRGB c = b.GetPixels_ie24RGB(x, y);
            const int32_t i = q.GetRGBIndex(c);
            ASSERT_GE(i, 0);
            ASSERT_LT(i, 256);
            const TRGB p = map[size_t(i)];
            const int d = std::abs(p.r - c.r) + std::abs(p.g - c.g) + std::abs(p.b - c.b);
            total += d;
            worst = std::max(worst, d);
        }
    EXPECT_LT(double(total) / (120 * 90), 16.0) << "mean error per pixel (sum of three channels)";
    EXPECT_LT(worst, 60);
}

TEST(PxMedianCut, Boxes) {
    TPxBitmap b;
    // One colour: one box, its colour with the low three bits cleared.
    Paint(b, 3, 3, [](int32_t, int32_t) { return TRGB{7, 200, 201}; });
    std::vector<TRGB> map(16, Sentinel);
    Stdquant::TMedianCut* q = Stdquant::CreateMedianCutQuantizer(&b, map.data(), 16);
    EXPECT_EQ(Stdquant::MedianCutBoxCount(q), 1);
    EXPECT_EQ(map[0], (TRGB{0, 200, 200}));
    EXPECT_EQ(map[1], Sentinel);
    EXPECT_EQ(Stdquant::MedianCutFindIndex(q, TRGB{0, 0, 0}), 0);
    Stdquant::FreeMedianCutQuantizer(q);

    // Five cells: at most five entries.
    const TRGB five[5] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    Paint(b, 5, 2, [&](int32_t x, int32_t) { return five[x]; });
    map.assign(16, Sentinel);
    q = Stdquant::CreateMedianCutQuantizer(&b, map.data(), 16);
    EXPECT_LE(Stdquant::MedianCutBoxCount(q), 5);
    EXPECT_EQ(map[5], Sentinel);
    // Entries hold 5-bit levels (0 .. 248).
    for (const TRGB& c : five)
        EXPECT_EQ(map[size_t(Stdquant::MedianCutFindIndex(q, c))],
                  (TRGB{uint8_t(c.b & 0xF8), uint8_t(c.g & 0xF8), uint8_t(c.r & 0xF8)}))
            << "each colour finds its own box";
    Stdquant::FreeMedianCutQuantizer(q);

    // Many colours: exactly as many entries as asked for.
    Paint(b, 64, 64, [](int32_t x, int32_t y) {
        return TRGB{uint8_t(x * 4), uint8_t(y * 4), uint8_t(x ^ y)};
    });
    map.assign(16, Sentinel);
    q = Stdquant::CreateMedianCutQuantizer(&b, map.data(), 16);
    EXPECT_EQ(Stdquant::MedianCutBoxCount(q), 16);
    for (int32_t y = 0; y < 64; y += 7)
        for (int32_t x = 0; x < 64; x += 7)
            EXPECT_LT(Stdquant::MedianCutFindIndex(q, b.GetPixels_ie24RGB(x, y)), 16);
    Stdquant::FreeMedianCutQuantizer(q);
}

} // namespace

namespace {

// A picture wider than 65,535 pixels counts every pixel: a colour that only its last columns hold
// still gets a box of its own.
TEST(PxMedianCut, CountsEveryPixelOfAWidePicture) {
    TPxBitmap b;
    const TRGB left{0, 0, 200}, right{0, 200, 0};
    Paint(b, 70000, 1, [&](int32_t x, int32_t) { return x < 65535 ? left : right; });
    std::vector<TRGB> map(16, Sentinel);
    Stdquant::TMedianCut* q = Stdquant::CreateMedianCutQuantizer(&b, map.data(), 16);
    EXPECT_EQ(Stdquant::MedianCutBoxCount(q), 2);
    EXPECT_EQ(map[size_t(Stdquant::MedianCutFindIndex(q, right))], right);
    EXPECT_EQ(map[size_t(Stdquant::MedianCutFindIndex(q, left))], left);
    Stdquant::FreeMedianCutQuantizer(q);
}

// NeuQuant's palette of a fixed picture, kept as our reference: the network is integer arithmetic
// throughout, so any change to learning, unbiasing or the index shows here.
TEST(PxQuantizer, NeuQuantReferencePalette) {
    TPxBitmap b;
    Paint(b, 97, 61, [](int32_t x, int32_t y) {
        return TRGB{uint8_t(x * 5 ^ y * 3), uint8_t((x + y) * 2), uint8_t(x * y % 251)};
    });
    std::vector<TRGB> map(256, Sentinel);
    TPxQuantizer q(&b, map.data(), 256);
    ASSERT_EQ(q.GetMethod(), 0);
    uint32_t hash = 2166136261u;
    for (const TRGB& c : map)
        for (uint8_t v : {c.b, c.g, c.r})
            hash = (hash ^ v) * 16777619u;
    std::string first;
    for (size_t i = 0; i < 4; ++i)
        first +=
            std::to_string(map[i].b) + "," + std::to_string(map[i].g) + "," + std::to_string(map[i].r) + " ";
    EXPECT_EQ(first, "16,16,20 16,15,18 16,13,13 23,14,14 ");
    EXPECT_EQ(hash, 2211492137u);
    // The picture's colours find entries near them (its red channel is noise-like, so only on average).
    int64_t total = 0;
    for (int32_t y = 0; y < 61; ++y)
        for (int32_t x = 0; x < 97; ++x) {
            const TRGB c = b.GetPixels_ie24RGB(x, y);
            const TRGB p = map[size_t(q.GetRGBIndex(c))];
            total += std::abs(p.r - c.r) + std::abs(p.g - c.g) + std::abs(p.b - c.b);
        }
    EXPECT_LT(double(total) / (97 * 61), 40.0);
}

} // namespace
} // namespace neurquant_test
