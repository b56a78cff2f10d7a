// Test signals of the SAME decoder: AFSK bursts at 520.83 Bd (2083.3 Hz for 1, 1562.5 Hz for 0), each
// a preamble of 0xAB bytes and the text, bytes sent least significant bit first; the 1050 Hz
// attention tone; a voice-like segment; and the receive chain in SAME mode inside a scratch working
// folder, with a host that stands in for the message store (it moves the voice recording to the
// message's name as SaveMessage does) and a clock that follows the audio.
#pragma once

#include "platform/rtl/sysutils.h"
#include "receiver/decoders/samedecoder.h"
#include "tests/receiver/decoders/signalgen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace Sametest {

constexpr double Baud = 520.83;
constexpr double OneHz = 2083.3;
constexpr double ZeroHz = 1562.5;
constexpr int32_t PreambleBytes = 16;

const char* const Header = "ZCZC-WXR-TOR-039173-039051+0030-1591829-KCLE/NWS-";

// The bits of a burst: the preamble, then each byte of the text, least significant bit first.
inline std::vector<uint8_t> BurstBits(const std::string& Text, int32_t Preamble = PreambleBytes) {
    std::vector<uint8_t> bytes(size_t(Preamble), 0xAB);
    bytes.insert(bytes.end(), Text.begin(), Text.end());
    std::vector<uint8_t> bits;
    Signalgen::AppendBytes(bits, bytes);
    return bits;
}

// A transmission built piece by piece at 11025 samples per second.
struct TTransmission {
    std::vector<double> Samples;
    double Amplitude = 10000;

    size_t Size() const { return Samples.size(); }
    void Silence(double Seconds) { Samples.resize(Samples.size() + size_t(Seconds * 11025), 0.0); }
    void Burst(const std::string& Text, int32_t Preamble = PreambleBytes) {
        Signalgen::TSymbols symbols;
        Signalgen::AppendSync(symbols, BurstBits(Text, Preamble));
        Signalgen::TFskSignal f;
        f.Baud = Baud;
        f.MarkHz = OneHz;
        f.SpaceHz = ZeroHz;
        f.Amplitude = Amplitude;
        std::vector<double> x = Signalgen::Fsk(symbols, f);
        Samples.insert(Samples.end(), x.begin(), x.end());
    }
    // Three bursts of a text, a second apart, and a second of silence after them.
    void ThreeBursts(const std::string& Text) {
        for (int32_t i = 0; i < 3; ++i) {
            Burst(Text);
            Silence(1.0);
        }
    }
    void Tone(double Hz, double Seconds, double ToneAmplitude = 16000) {
        const size_t n = size_t(Seconds * 11025);
        for (size_t i = 0; i < n; ++i)
            Samples.push_back(ToneAmplitude * std::sin(2 * M_PI * Hz * double(i) / 11025.0));
    }
    // A voice-like segment with a little hiss.
    void Voice(double Seconds, uint32_t Seed) {
        std::vector<double> x = Signalgen::Voice(Seconds, 11025.0, Seed, 300.0);
        Samples.insert(Samples.end(), x.begin(), x.end());
    }
    void AddNoise(double SnrDb, uint32_t Seed) {
        Signalgen::AddNoise(Samples, SnrDb, Signalgen::TonePower(Amplitude), Seed);
    }
    std::vector<int16_t> ToSamples() const { return Signalgen::ToSamples(Samples); }
};

// The message store's stand-in: records what the decoder hands out and, as SaveMessage does in SAME
// mode, moves the voice recording to "Messages\YYMMDD-HHMMSS.WAV" of the message time.
class TSameHost : public Signalgen::TRecordingHost {
public:
    void StampMessageTime() override {
        Windows::GetSystemTime(MessageTime);
        ++Stamps;
    }
    void SetManualMessage(int32_t Value) override { ManualMessage = Value; }
    void ShowMessageState(bool Open) override { States.push_back(Open); }
    void ShowError(const AnsiString& Text, const AnsiString& Caption) override {
        Errors.push_back(Caption + ": " + Text);
    }
    void SaveMessage(AnsiString& Message) override {
        Signalgen::TRecordingHost::SaveMessage(Message);
        ManualAtSave.push_back(ManualMessage);
        if (Chain && Chain->CurrentMode == rmSame) {
            char name[64];
            std::snprintf(name, sizeof(name), "Messages\\%02d%02d%02d-%02d%02d%02d.WAV",
                          MessageTime.wYear % 100, MessageTime.wMonth, MessageTime.wDay, MessageTime.wHour,
                          MessageTime.wMinute, MessageTime.wSecond);
            Voices.push_back(Chain->SameDecoder.FinishRecording(name) ? std::string(name) : std::string());
        }
    }

    TRxChain* Chain = nullptr;
    SYSTEMTIME MessageTime;
    int32_t Stamps = 0;
    int32_t ManualMessage = 0;
    std::vector<int32_t> ManualAtSave;
    std::vector<bool> States;
    std::vector<std::string> Errors;
    // Per saved message, the voice file it got ("" when none).
    std::vector<std::string> Voices;
};

// The names in the scratch folder's "Messages".
inline std::vector<std::string> MessageFiles() {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("Messages", ec))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

inline bool AnyTemporaryFile() {
    for (const std::string& n : MessageFiles())
        if (n.rfind("~TMP", 0) == 0) return true;
    return false;
}

// The samples of a 16-bit mono WAV file written by the recorder, after checking its header.
inline std::vector<int16_t> ReadVoice(const std::string& Name) {
    std::ifstream in(Sysutils::NativePath(Name), std::ios::binary);
    std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_GE(b.size(), 44u);
    if (b.size() < 44) return {};
    auto u32 = [&b](size_t at) {
        return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
               uint32_t(b[at + 3]) << 24;
    };
    auto u16 = [&b](size_t at) { return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8; };
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(u32(16), 16u);
    EXPECT_EQ(u16(20), 1u);     // PCM
    EXPECT_EQ(u16(22), 1u);     // mono
    EXPECT_EQ(u32(24), 11025u); // rate
    EXPECT_EQ(u32(28), 22050u); // bytes per second
    EXPECT_EQ(u16(32), 2u);     // block alignment
    EXPECT_EQ(u16(34), 16u);    // bits
    EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
    const uint32_t size = u32(40);
    EXPECT_EQ(size, b.size() - 44);
    EXPECT_EQ(u32(4), size + 36);
    std::vector<int16_t> s((b.size() - 44) / 2);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = int16_t(u16(44 + 2 * i));
    return s;
}

// The receive chain in SAME mode in a scratch working folder, with a clock (wall clock and ticks)
// that follows the audio fed so far, starting at 2026-03-14 12:00:00 UTC.
class TSameRig {
public:
    TSameRig() : Chain(std::make_unique<TRxChain>()) {
        char pattern[] = "/tmp/kelvor-same-XXXXXX";
        Folder = ::mkdtemp(pattern);
        OldFolder = std::filesystem::current_path();
        std::filesystem::current_path(Folder);
        Host.Chain = Chain.get();
        Chain->SetHost(&Host);
        Chain->CurrentMode = rmSame;
        Chain->SetToneState(TSameDecoder::LowToneUnits, TSameDecoder::HighToneUnits);
        SetClock(0);
        Chain->SameDecoder.SetTickSource([this] { return uint32_t(NowMs); });
        Chain->SameDecoder.Start();
    }
    ~TSameRig() {
        Chain.reset();
        Windows::SetClockOverride(std::nullopt);
        std::filesystem::current_path(OldFolder);
        std::error_code ec;
        std::filesystem::remove_all(Folder, ec);
    }
    TSameRig(const TSameRig&) = delete;
    TSameRig& operator=(const TSameRig&) = delete;

    // Audio time plus a jump (ms) that stands for time in which nothing was fed.
    void SetClock(uint64_t Ms) {
        NowMs = Ms;
        SYSTEMTIME base{};
        base.wYear = 2026;
        base.wMonth = 3;
        base.wDay = 14;
        base.wHour = 12;
        FILETIME f;
        Windows::SystemTimeToFileTime(base, f);
        Windows::TClockOverride o;
        Windows::FileTimeToSystemTime(Windows::Int64ToFileTime(Windows::FileTimeToInt64(f) + Ms * 10000),
                                      o.Utc);
        Windows::SetClockOverride(o);
    }
    // Feeds the samples block by block (a last partial block completed with zeros), the clock set
    // to the audio fed before each block; Before runs ahead of each block with the index of its
    // first sample.
    void Run(const std::vector<int16_t>& Samples, const std::function<void(size_t)>& Before = nullptr) {
        Signalgen::RunBlocks(*Chain, Samples, [this, &Before](size_t at) {
            SetClock(SkipMs + (Fed * 1000) / 11025);
            if (Before) Before(at);
            Fed += TRxChain::BlockSize;
        });
    }
    // Time passes without audio.
    void Skip(uint64_t Ms) { SkipMs += Ms; }

    TSameHost Host;
    std::unique_ptr<TRxChain> Chain;
    std::filesystem::path Folder;
    std::filesystem::path OldFolder;
    uint64_t NowMs = 0;
    uint64_t Fed = 0;
    uint64_t SkipMs = 0;
};

// How often Text occurs in Where.
inline int32_t Count(const std::string& Where, const std::string& Text) {
    int32_t n = 0;
    for (size_t at = Where.find(Text); at != std::string::npos; at = Where.find(Text, at + 1))
        ++n;
    return n;
}

// The lines of a report.
inline std::vector<std::string> Lines(const std::string& Text) {
    std::vector<std::string> out;
    size_t at = 0;
    for (size_t e = Text.find("\r\n"); e != std::string::npos; e = Text.find("\r\n", at)) {
        out.push_back(Text.substr(at, e - at));
        at = e + 2;
    }
    if (at < Text.size()) out.push_back(Text.substr(at));
    return out;
}

} // namespace Sametest
