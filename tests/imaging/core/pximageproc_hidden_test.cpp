// Hidden data in the low bits of a 24-bit picture: the stream's layout, round trips, what fits, and
// pictures that hold no data.
#include "imaging/core/pximageproc.h"

#include "pxrgb_fixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace pximageproc_hidden_test {

namespace {

// The carrier bytes of a 24-bit picture in order: rows from the top, each from the blue byte of its
// first pixel to the red byte of its last.
std::vector<uint8_t> CarrierBytes(TPxBitmap& B) {
    std::vector<uint8_t> r;
    for (int32_t y = 0; y < B.GetHeight(); ++y) {
        const auto* row = static_cast<const uint8_t*>(B.GetScanLine(y));
        r.insert(r.end(), row, row + 3 * B.GetWidth());
    }
    return r;
}

// The stream the low bits spell, least significant bit of each byte first.
std::vector<uint8_t> LowBitStream(TPxBitmap& B, size_t Bytes) {
    const std::vector<uint8_t> c = CarrierBytes(B);
    std::vector<uint8_t> r(Bytes, 0);
    for (size_t i = 0; i < Bytes && i * 8 + 7 < c.size(); ++i)
        for (int k = 0; k < 8; ++k)
            r[i] = uint8_t(r[i] | (c[i * 8 + size_t(k)] & 1) << k);
    return r;
}

// Sets the low bits of the carrier to spell Stream, as a foreign writer might.
void SpellLowBits(TPxBitmap& B, const std::vector<uint8_t>& Stream) {
    size_t bit = 0;
    for (int32_t y = 0; y < B.GetHeight(); ++y) {
        auto* row = static_cast<uint8_t*>(B.GetScanLine(y));
        for (int32_t i = 0; i < 3 * B.GetWidth() && bit < Stream.size() * 8; ++i, ++bit)
            row[i] = uint8_t((row[i] & 0xFE) | ((Stream[bit / 8] >> (bit % 8)) & 1));
    }
}

TEST(PxHiddenData, TheStreamIsAZeroMarkTheLengthAndThePayloadInTheLowBits) {
    // Pictures of different shapes, each with at least 88 carrier bytes.
    const struct { int32_t W, H; } shapes[] = {{30, 1}, {1, 30}, {4, 8}, {10, 10}, {33, 7}};
    for (const auto& s : shapes) {
        TPxImageProc p(nullptr);
        Paint24(*p.GetPxBitmap(), s.W, s.H, PatternPixel);
        const std::vector<uint8_t> before = CarrierBytes(*p.GetPxBitmap());
        EXPECT_EQ(p.WriteHiddenText("abc"), 3) << s.W << "x" << s.H;
        EXPECT_EQ(p.GetUndoCaptions(0), "WriteHiddenData");
        const std::vector<uint8_t> expected{0, 0, 0, 0, 3, 0, 0, 0, 'a', 'b', 'c'};
        EXPECT_EQ(LowBitStream(*p.GetPxBitmap(), expected.size()), expected) << s.W << "x" << s.H;
        // No byte moves by more than one, and bytes past the stream keep their values.
        const std::vector<uint8_t> after = CarrierBytes(*p.GetPxBitmap());
        for (size_t i = 0; i < after.size(); ++i) {
            ASSERT_LE(std::abs(after[i] - before[i]), 1) << i;
            if (i >= expected.size() * 8) {
                ASSERT_EQ(after[i], before[i]) << i;
            }
        }
        EXPECT_EQ(p.ReadHiddenText(), "abc");
        EXPECT_EQ(p.ReadHiddenData(nullptr, 0), 3);
    }
}

TEST(PxHiddenData, EvenAndOddBytesTakeTheirBitsByOneStep) {
    // 255 carrying a 0 becomes 254 (it cannot go up); 0 carrying a 1 becomes 1; 254 carrying a 1
    // becomes 255, 1 carrying a 0 becomes 2.
    const struct {
        uint8_t Level;
        uint8_t CarryingZero, CarryingOne;
    } cases[] = {{255, 254, 255}, {0, 0, 1}, {254, 254, 255}, {1, 2, 1}};
    for (const auto& c : cases) {
        TPxImageProc p(nullptr);
        Solid24(*p.GetPxBitmap(), 8, 8, Rgb(c.Level, c.Level, c.Level));
        // The header's first bytes carry zeros; bit 0 of the length 1 carries a one.
        ASSERT_EQ(p.WriteHiddenText("x"), 1);
        const std::vector<uint8_t> bytes = CarrierBytes(*p.GetPxBitmap());
        EXPECT_EQ(bytes[0], c.CarryingZero) << int(c.Level);
        EXPECT_EQ(bytes[32], c.CarryingOne) << int(c.Level);
    }
}

TEST(PxHiddenData, WhatFitsIsReportedAndAShortWriteSaysHowMuchWentIn) {
    TPxImageProc p(nullptr);
    Paint24(*p.GetPxBitmap(), 10, 10, PatternPixel);
    // 300 carrier bytes: 37 stream bytes, 8 of them the header.
    EXPECT_EQ(p.GetHiddenDataSpace(), 29);
    const std::string full(29, 'f'), over(30, 'o');
    EXPECT_EQ(p.WriteHiddenText(full), 29);
    EXPECT_EQ(p.ReadHiddenText(), full);
    EXPECT_EQ(p.WriteHiddenText(over), 29);
    // The header tells the length stored, so the text reads back as far as it went in.
    EXPECT_EQ(p.ReadHiddenData(nullptr, 0), 29);
    EXPECT_EQ(p.ReadHiddenText(), over.substr(0, 29));
    // A picture too small for the header holds nothing.
    TPxImageProc tiny(nullptr);
    Paint24(*tiny.GetPxBitmap(), 2, 2, PatternPixel);
    EXPECT_EQ(tiny.GetHiddenDataSpace(), 0);
    EXPECT_EQ(tiny.WriteHiddenText("abc"), 0);
    EXPECT_EQ(tiny.ReadHiddenData(nullptr, 0), 0);
}

TEST(PxHiddenData, ReadingStoresNoMoreThanAskedOrStored) {
    TPxImageProc p(nullptr);
    Paint24(*p.GetPxBitmap(), 20, 20, PatternPixel);
    ASSERT_EQ(p.WriteHiddenText("hello"), 5);
    char buf[8];
    std::memset(buf, '#', sizeof buf);
    EXPECT_EQ(p.ReadHiddenData(buf, 0), 5);
    EXPECT_EQ(std::string(buf, 8), "########");
    EXPECT_EQ(p.ReadHiddenData(buf, 3), 5);
    EXPECT_EQ(std::string(buf, 8), "hel#####");
    EXPECT_EQ(p.ReadHiddenData(buf, 8), 5);
    EXPECT_EQ(std::string(buf, 8), "hello###");
}

TEST(PxHiddenData, APictureWithoutDataReadsNoText) {
    // Low bits that spell no header of ours, or one whose length is negative or too large.
    const std::vector<std::vector<uint8_t>> streams = {
        {1, 0, 0, 0, 3, 0, 0, 0, 'a', 'b', 'c'},
        {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF},
        {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F},
        {0, 0, 0, 0, 30, 0, 0, 0},
        {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
    };
    for (const auto& s : streams) {
        TPxImageProc p(nullptr);
        Paint24(*p.GetPxBitmap(), 10, 10, PatternPixel);
        SpellLowBits(*p.GetPxBitmap(), s);
        EXPECT_EQ(p.ReadHiddenText(), "") << int(s[0]) << " " << int(s[4]);
    }
    // A plain white page: every low bit is 1.
    TPxImageProc white(nullptr);
    Solid24(*white.GetPxBitmap(), 40, 40, Rgb(255, 255, 255));
    EXPECT_EQ(white.ReadHiddenText(), "");
}

TEST(PxHiddenData, OnlyTwentyFourBitPicturesCarryData) {
    TPxImageProc p(nullptr);
    p.GetPxBitmap()->Allocate(64, 64, px1g);
    EXPECT_EQ(p.GetHiddenDataSpace(), 0);
    EXPECT_EQ(p.WriteHiddenText("abc"), 0);
    EXPECT_EQ(p.GetUndoCount(), 0);
    EXPECT_EQ(p.ReadHiddenData(nullptr, 0), 0);
    EXPECT_EQ(p.ReadHiddenText(), "");
    // Nor does an empty one; a null buffer with a size or a negative size writes nothing.
    TPxImageProc empty(nullptr);
    EXPECT_EQ(empty.WriteHiddenText("abc"), 0);
    EXPECT_EQ(empty.GetUndoCount(), 0);
    TPxImageProc q(nullptr);
    Paint24(*q.GetPxBitmap(), 10, 10, PatternPixel);
    EXPECT_EQ(q.WriteHiddenData(nullptr, 4), 0);
    EXPECT_EQ(q.WriteHiddenData("abc", -1), 0);
    EXPECT_EQ(q.GetUndoCount(), 0);
}

} // namespace
} // namespace pximageproc_hidden_test
