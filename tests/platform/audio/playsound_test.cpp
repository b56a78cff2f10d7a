// The sound player: what reaches the output (through the recorder), one sound at a time, the flags,
// and the failures that give false; the ALSA path on a device that is not there and on ALSA's null
// device.
#include "platform/audio/playsound.h"
#include "tests/platform/audio/wavein_testutil.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <numeric>

namespace playsound_test {

using namespace Mmsystem;

namespace {

// The sum of the samples of a ramp file as the player hands them on.
int64_t RampSum(size_t Frames, uint16_t Channels) {
    int64_t sum = 0;
    for (size_t i = 0; i < Frames * Channels; ++i)
        sum += static_cast<int64_t>(i % 30000);
    return sum;
}

class PlaySoundTest : public ::testing::Test {
protected:
    void SetUp() override { StartSoundRecorder(false); }
    void TearDown() override {
        StopSoundRecorder();
        SetSoundOutputDevice("");
        for (const std::string& f : FFiles)
            std::remove(f.c_str());
    }
    std::string Ramp(const std::string& Name, uint32_t Rate, uint16_t Channels, size_t Frames) {
        FFiles.push_back(Wavetest::WriteRamp(Name, Rate, Channels, Frames));
        return FFiles.back();
    }
    std::vector<std::string> FFiles;
};

TEST_F(PlaySoundTest, PlaysTheWholeFile) {
    struct Case {
        uint32_t Rate;
        uint16_t Channels;
        size_t Frames;
        uint32_t Flags;
    };
    const Case cases[] = {
        {8000, 1, 5000, SND_SYNC},                 // several blocks, waits for the end
        {44100, 2, 100, SND_ASYNC | SND_FILENAME}, // shorter than one block
        {22050, 1, 0, SND_SYNC},                   // an empty file plays nothing, but plays
    };
    for (const Case& c : cases) {
        StartSoundRecorder(false);
        const std::string file = Ramp("whole.wav", c.Rate, c.Channels, c.Frames);
        ASSERT_TRUE(PlaySound(file.c_str(), c.Flags));
        WaitForSoundEnd();
        const std::vector<TPlayedSound> played = RecordedSounds();
        ASSERT_EQ(played.size(), 1u);
        EXPECT_EQ(played[0].FileName, file);
        EXPECT_EQ(played[0].SampleRate, c.Rate);
        EXPECT_EQ(played[0].Channels, c.Channels);
        EXPECT_EQ(played[0].Frames, c.Frames);
        EXPECT_EQ(played[0].SampleSum, RampSum(c.Frames, c.Channels));
        EXPECT_TRUE(played[0].Finished);
    }
}

TEST_F(PlaySoundTest, ANewSoundStopsTheLast) {
    StartSoundRecorder(true);
    const std::string first = Ramp("first.wav", 8000, 1, 80000);
    const std::string second = Ramp("second.wav", 8000, 2, 6000);
    ASSERT_TRUE(PlaySound(first.c_str(), SND_ASYNC));
    ASSERT_TRUE(WaitForRecorder([](const auto& s) { return s.size() == 1 && s[0].Frames > 0; }));
    // While one plays, SND_NOSTOP gives way.
    EXPECT_FALSE(PlaySound(second.c_str(), SND_ASYNC | SND_NOSTOP));
    ASSERT_TRUE(PlaySound(second.c_str(), SND_ASYNC));
    ReleaseSoundRecorder();
    WaitForSoundEnd();
    const std::vector<TPlayedSound> played = RecordedSounds();
    ASSERT_EQ(played.size(), 2u);
    EXPECT_EQ(played[0].FileName, first);
    EXPECT_FALSE(played[0].Finished);
    EXPECT_LT(played[0].Frames, 80000u);
    EXPECT_EQ(played[1].FileName, second);
    EXPECT_TRUE(played[1].Finished);
    EXPECT_EQ(played[1].Frames, 6000u);
    EXPECT_EQ(played[1].SampleSum, RampSum(6000, 2));
}

TEST_F(PlaySoundTest, LoopsUntilStopped) {
    const std::string file = Ramp("loop.wav", 8000, 1, 300);
    ASSERT_TRUE(PlaySound(file.c_str(), SND_ASYNC | SND_LOOP));
    ASSERT_TRUE(WaitForRecorder([](const auto& s) { return s.size() == 1 && s[0].Frames >= 900; }));
    EXPECT_TRUE(PlaySound(nullptr, 0)); // a null name stops it
    const std::vector<TPlayedSound> played = RecordedSounds();
    ASSERT_EQ(played.size(), 1u);
    EXPECT_FALSE(played[0].Finished);
    EXPECT_EQ(played[0].Frames % 300, 0u); // whole passes: the file is shorter than one block
}

TEST_F(PlaySoundTest, PurgeStopsAHeldSound) {
    StartSoundRecorder(true);
    const std::string file = Ramp("purge.wav", 8000, 1, 50000);
    ASSERT_TRUE(PlaySound(file.c_str(), SND_ASYNC));
    ASSERT_TRUE(WaitForRecorder([](const auto& s) { return s.size() == 1 && s[0].Frames > 0; }));
    EXPECT_TRUE(PlaySound("", SND_PURGE));
    EXPECT_FALSE(RecordedSounds()[0].Finished);
}

TEST_F(PlaySoundTest, WhatCannotBePlayedGivesFalse) {
    const std::string good = Ramp("good.wav", 8000, 1, 100);
    const std::string text = testing::TempDir() + "kelvor_playsound_not_a_wave.wav";
    FILE* f = std::fopen(text.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("RIFF but nothing of a wave", f);
    std::fclose(f);
    FFiles.push_back(text);
    const std::string folder = testing::TempDir();
    struct Case {
        const char* Name;
        uint32_t Flags;
    };
    const Case cases[] = {
        {"/nonexistent/kelvor/open.wav", SND_ASYNC},
        {text.c_str(), SND_ASYNC},
        {folder.c_str(), SND_SYNC}, // a folder
        {good.c_str(), SND_ASYNC | SND_MEMORY},
        {good.c_str(), SND_ASYNC | SND_ALIAS},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(PlaySound(c.Name, c.Flags)) << c.Name << " " << c.Flags;
    EXPECT_TRUE(RecordedSounds().empty());
}

TEST_F(PlaySoundTest, AlsaDevices) {
    StopSoundRecorder();
    const std::string file = Ramp("alsa.wav", 8000, 2, 400);
    SetSoundOutputDevice("kelvor_no_such_device");
    EXPECT_FALSE(PlaySound(file.c_str(), SND_ASYNC));
    // ALSA's null device takes every frame: the sound plays to its end through the real output path.
    SetSoundOutputDevice("null");
    EXPECT_TRUE(PlaySound(file.c_str(), SND_SYNC));
    EXPECT_TRUE(PlaySound(file.c_str(), SND_ASYNC));
    WaitForSoundEnd();
}

} // namespace
} // namespace playsound_test
