/*
 * Checks the reading of WAV headers and the decoding of samples against byte images built in
 * memory, so no sound file is needed. The Put functions append little-endian fields, the chunk
 * builders make single chunks from them, and Riff joins the chunks into the image that Parse hands
 * to the header reader. The header tests look at the returned text, which is empty on success, and
 * at the TPcmWaveInfo it fills. The decoding test leaves the header out and fills that record by
 * hand.
 */
#include "platform/audio/pcmwave.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace pcmwave_test {

namespace {

void Put16(std::vector<uint8_t>& v, uint32_t x) {
    v.push_back(static_cast<uint8_t>(x));
    v.push_back(static_cast<uint8_t>(x >> 8));
}
void Put32(std::vector<uint8_t>& v, uint32_t x) {
    Put16(v, x & 0xFFFF);
    Put16(v, x >> 16);
}
void PutId(std::vector<uint8_t>& v, const char* Id) {
    for (int i = 0; i < 4; ++i)
        v.push_back(static_cast<uint8_t>(Id[i]));
}

// The format record's fields; Extensible wraps Tag in the extensible record.
struct TFmt {
    uint16_t Tag = 1;
    uint16_t Channels = 1;
    uint32_t Rate = 11025;
    uint16_t Align = 2;
    uint16_t Bits = 16;
    bool Extensible = false;
};

std::vector<uint8_t> FmtChunk(const TFmt& F) {
    std::vector<uint8_t> v;
    PutId(v, "fmt ");
    // 40 is the 16 common bytes, the 2-byte count written further down and the 22 bytes it counts.
    Put32(v, F.Extensible ? 40 : 16);
    Put16(v, F.Extensible ? 0xFFFE : F.Tag);
    Put16(v, F.Channels);
    Put32(v, F.Rate);
    Put32(v, F.Rate * F.Align);
    Put16(v, F.Align);
    Put16(v, F.Bits);
    if (F.Extensible) {
        // The 22 bytes are 2 of valid bits, 4 of channel mask and 16 of sub-format GUID, whose
        // first two bytes carry the real tag.
        Put16(v, 22);
        Put16(v, F.Bits);
        Put32(v, 0);
        Put16(v, F.Tag);
        v.resize(v.size() + 14); // rest of the sub-format GUID
    }
    return v;
}

std::vector<uint8_t> Riff(const std::vector<std::vector<uint8_t>>& Chunks) {
    std::vector<uint8_t> v;
    PutId(v, "RIFF");
    // The RIFF size stays 0 in every image, so the reading test passes only while the parser does
    // not rely on this field.
    Put32(v, 0);
    PutId(v, "WAVE");
    for (const auto& c : Chunks)
        v.insert(v.end(), c.begin(), c.end());
    return v;
}

// The declared size and the bytes really present are separate, so a test can build a file cut off
// inside its data. The samples are zeros.
std::vector<uint8_t> DataChunk(uint32_t DeclaredSize, size_t Present) {
    std::vector<uint8_t> v;
    PutId(v, "data");
    Put32(v, DeclaredSize);
    v.resize(v.size() + Present);
    return v;
}

AnsiString Parse(const std::vector<uint8_t>& File, TPcmWaveInfo& Info) {
    return Pcmwave::ParseHeader(File.data(), File.size(), File.size(), Info);
}

TEST(PcmWave, ReadsPlainExtensibleAndOddChunkHeaders) {
    TPcmWaveInfo info;
    // A LIST chunk of odd size (padded) before the format; data clamped to the file's end.
    std::vector<uint8_t> list;
    PutId(list, "LIST");
    // The size leaves out the pad byte: 3 is declared, but the chunk takes 8 + 4 bytes. A reader
    // that skipped only 3 would look for "fmt " one byte too early.
    Put32(list, 3);
    for (uint8_t b : {'a', 'b', 'c', '\0'})
        list.push_back(b);
    TFmt stereo;
    stereo.Channels = 2;
    stereo.Align = 4;
    stereo.Rate = 44100;
    std::vector<uint8_t> file = Riff({list, FmtChunk(stereo), DataChunk(1000, 42)});
    ASSERT_EQ(Parse(file, info), "");
    EXPECT_EQ(info.Channels, 2);
    EXPECT_EQ(info.SampleRate, 44100u);
    EXPECT_EQ(info.DataOffset, file.size() - 42);
    EXPECT_EQ(info.Frames, 10u); // 42 bytes: ten whole frames
    EXPECT_EQ(info.DataBytes, 40u);

    TFmt fl;
    fl.Tag = Pcmwave::WaveFormatIeeeFloat;
    fl.Bits = 32;
    fl.Align = 4;
    fl.Extensible = true;
    file = Riff({FmtChunk(fl), DataChunk(8, 8)});
    ASSERT_EQ(Parse(file, info), "");
    // The tag must come from the sub-format, not the 0xFFFE in the tag field.
    EXPECT_EQ(info.FormatTag, Pcmwave::WaveFormatIeeeFloat);
    EXPECT_EQ(info.Frames, 2u);
}

TEST(PcmWave, RefusesMalformedHeadersWithAReason) {
    // Each case starts from the valid default format and changes one thing, so a refusal can be
    // traced to that change.
    auto fmtWith = [](auto change) {
        TFmt f;
        change(f);
        return Riff({FmtChunk(f), DataChunk(4, 4)});
    };
    std::vector<uint8_t> notRiff = fmtWith([](TFmt&) {});
    notRiff[0] = 'X';
    std::vector<uint8_t> shortFmt = Riff({{'f', 'm', 't', ' ', 4, 0, 0, 0, 1, 0, 1, 0}, DataChunk(4, 4)});
    // Declares 0x7FFFFFFF bytes and holds two.
    std::vector<uint8_t> longChunk = Riff({{'J', 'U', 'N', 'K', 0xFF, 0xFF, 0xFF, 0x7F, 0, 0}});
    struct TCase {
        const char* What;
        std::vector<uint8_t> File;
    } cases[] = {
        {"empty", {}},
        {"not RIFF", notRiff},
        {"no format before data", Riff({DataChunk(4, 4), FmtChunk(TFmt())})},
        {"no data chunk", Riff({FmtChunk(TFmt())})},
        {"format chunk too short", shortFmt},
        {"chunk longer than the file", longChunk},
        {"ADPCM", fmtWith([](TFmt& f) { f.Tag = 2; })},
        {"no channels", fmtWith([](TFmt& f) { f.Channels = 0; })},
        {"nine channels", fmtWith([](TFmt& f) {
             f.Channels = 9;
             // Two bytes for each of nine channels: the alignment stays consistent, leaving the
             // channel count as the only reason to refuse.
             f.Align = 18;
         })},
        {"12 bits", fmtWith([](TFmt& f) { f.Bits = 12; })},
        {"64-bit float", fmtWith([](TFmt& f) {
             f.Tag = 3;
             f.Bits = 64;
             f.Align = 8;
         })},
        {"block alignment", fmtWith([](TFmt& f) { f.Align = 3; })},
        {"rate 0", fmtWith([](TFmt& f) { f.Rate = 0; })},
        {"rate too high", fmtWith([](TFmt& f) { f.Rate = 1000000; })},
    };
    for (const TCase& c : cases) {
        TPcmWaveInfo info;
        EXPECT_NE(Parse(c.File, info), "") << c.What;
    }
}

TEST(PcmWave, DecodesEverySampleSizeOntoThe16BitScale) {
    struct TCase {
        uint16_t Tag, Bits;
        std::vector<uint8_t> Bytes; // one mono frame each: the values 0, the largest, the smallest
        float Expected[3];
    };
    auto f32 = [](float a, float b, float c) {
        std::vector<uint8_t> v(12);
        std::memcpy(v.data(), &a, 4);
        std::memcpy(v.data() + 4, &b, 4);
        std::memcpy(v.data() + 8, &c, 4);
        return v;
    };
    // Full scale is 32768 at every size. 8-bit samples are unsigned around 0x80, so 0xFF gives 127
    // * 256 = 32512; 24 bits are divided by 256; the 32-bit 0x40000000 by 65536 gives 16384; a
    // float 0.5 times 32768 gives the same, and NaN becomes 0.
    TCase cases[] = {
        {1, 8, {0x80, 0xFF, 0x00}, {0, 32512, -32768}},
        {1, 16, {0, 0, 0xFF, 0x7F, 0x00, 0x80}, {0, 32767, -32768}},
        {1, 24, {0, 0, 0, 0xFF, 0xFF, 0x7F, 0, 0, 0x80}, {0, 8388607 / 256.0f, -32768}},
        {1, 32, {0, 0, 0, 0, 0, 0, 0, 0x40, 0, 0, 0, 0x80}, {0, 16384, -32768}},
        {3, 32, f32(0.0f, 0.5f, NAN), {0, 16384, 0}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Bits);
        TPcmWaveInfo info;
        info.FormatTag = c.Tag;
        info.Channels = 1;
        info.BitsPerSample = c.Bits;
        info.BlockAlign = static_cast<uint16_t>(c.Bits / 8);
        float left[3], right[3];
        Pcmwave::DecodeFrames(info, c.Bytes.data(), 3, left, right);
        for (int i = 0; i < 3; ++i) {
            EXPECT_FLOAT_EQ(left[i], c.Expected[i]) << i;
            // A mono sample goes to both sides.
            EXPECT_FLOAT_EQ(right[i], c.Expected[i]) << i;
        }
    }
    // Three channels: the first two are taken, the third skipped.
    TPcmWaveInfo info;
    info.FormatTag = 1;
    info.Channels = 3;
    info.BitsPerSample = 16;
    // Three channels of 2 bytes make a stride of 6, so the second frame starts at byte 6 and gives
    // 4 and 5.
    info.BlockAlign = 6;
    const uint8_t bytes[] = {1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0};
    float left[2], right[2];
    Pcmwave::DecodeFrames(info, bytes, 2, left, right);
    EXPECT_EQ(left[0], 1);
    EXPECT_EQ(right[0], 2);
    EXPECT_EQ(left[1], 4);
    EXPECT_EQ(right[1], 5);
}

} // namespace
} // namespace pcmwave_test
