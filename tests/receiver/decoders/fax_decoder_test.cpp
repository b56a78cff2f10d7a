// The fax decoder end to end on synthesised transmissions and on the real tone clips: start tone,
// line-rate detection, phasing, the picture, the stop tone and the saved PNG.
#include "fax_support.h"
#include "receiver/decoders/faxdecoder.h"
#include "tests/support/recordings.h"

#include <cmath>
#include <cstring>

namespace fax_decoder_test {

using namespace faxtest;
using Faxsignal::TFaxTransmission;
using Faxsignal::TPicture;

namespace {

TPicture Chart(int32_t Ioc, int32_t Lines) {
    return Faxsignal::TestChart(Faxsignal::LineWidthOf(Ioc), Lines);
}

// The samples of a 16-bit mono WAV file (its "data" chunk).
std::vector<int16_t> ReadWav(const std::string& Path) {
    const std::string bytes = rxtest::ReadFile(Path);
    std::vector<int16_t> out;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        uint32_t size;
        std::memcpy(&size, bytes.data() + at + 4, 4);
        if (bytes.compare(at, 4, "data") == 0) {
            const size_t n = std::min<size_t>(size, bytes.size() - at - 8) / 2;
            out.resize(n);
            std::memcpy(out.data(), bytes.data() + at + 8, n * 2);
            break;
        }
        at += 8 + size + (size & 1);
    }
    return out;
}

} // namespace

// 300 Hz start tone 5 s, 120-lpm phasing 20 s, 100 picture lines, 450 Hz stop tone 5 s: one PNG of
// 1810 columns with the picture's left edge where it was sent, 120 lpm detected.
TEST_F(FaxTest, SynthesisedFaxGivesOnePicture) {
    TFaxTransmission tx;
    const TPicture sent = Chart(576, 100);
    Run(Faxsignal::Transmit(tx, sent));

    EXPECT_EQ(Fax().FaxState, TFaxDecoder::fsIdle);
    EXPECT_EQ(Fax().Lpm, 120);
    EXPECT_EQ(Fax().Ioc, 576);
    EXPECT_EQ(Host->LpmIndex, 2);
    EXPECT_EQ(Host->IocIndex, 1);
    EXPECT_EQ(Host->Status[TFaxDecoder::LpmPanel], "LPM: 120");
    EXPECT_EQ(Host->Status[TFaxDecoder::IocPanel], "IOC: 576");
    for (const char* step : {"APT tone found ...", "APT tone finished ...", "LPM speed detected ...",
                             "Image receiving ...", "FAX receiving stopped by stop tone"})
        EXPECT_TRUE(Logged(step)) << step;
    EXPECT_TRUE(Host->SlantEnabled);
    EXPECT_FALSE(Host->ReceivingDown);

    const std::vector<std::string> files = Pictures();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0], "261209-112030.PNG");
    EXPECT_EQ(Host->Status[TFaxDecoder::StatePanel], "Image saved as 261209-112030.PNG");
    EXPECT_EQ(Tree.Dump(), "09 Dec 26[11:20:30/2]");
    TPicture got;
    ASSERT_TRUE(Faxsignal::ReadPng((Folder / "Messages" / files[0]).string(), got));
    EXPECT_EQ(got.Width, 1810);
    // The picture lines and the few lines of the stop tone until it was recognised.
    EXPECT_GE(got.Height, 100);
    EXPECT_LE(got.Height, 106);
    // The saved file is the picture as the window shows it.
    EXPECT_EQ(got.Pixels, Host->GetPixels());

    const int32_t offset = Faxsignal::BestRowOffset(sent, got, 3);
    EXPECT_LE(offset, 1);
    const double edge = Faxsignal::EdgeColumn(got, 181, 40, 5, 95);
    EXPECT_NEAR(edge, 181.0, 2.0);
    EXPECT_GT(Faxsignal::Correlation(sent, got, offset), 0.95);
}

// IOC 288 (675 Hz start tone, 905 pixels a line) and the other line rates.
TEST_F(FaxTest, OtherIocAndLineRates) {
    struct {
        int32_t Ioc, Lpm, Lines;
    } cases[] = {{288, 120, 40}, {576, 60, 24}, {576, 90, 30}, {576, 240, 40}, {288, 360, 40}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "IOC " << c.Ioc << ", " << c.Lpm << " lpm");
        TFaxTransmission tx;
        tx.Ioc = c.Ioc;
        tx.Lpm = c.Lpm;
        const TPicture sent = Chart(c.Ioc, c.Lines);
        Host->Saved.clear();
        Run(Faxsignal::Transmit(tx, sent));
        EXPECT_EQ(Fax().Lpm, c.Lpm);
        EXPECT_EQ(Fax().Ioc, c.Ioc);
        EXPECT_EQ(Fax().LineWidth, Faxsignal::LineWidthOf(c.Ioc));
        ASSERT_EQ(Host->Saved.size(), 1u);
        const TPicture got = Picture();
        EXPECT_EQ(got.Width, c.Ioc == 288 ? 905 : 1810);
        EXPECT_NEAR(Faxsignal::EdgeColumn(got, sent.Width / 10, 40, 3, c.Lines - 3), sent.Width / 10, 2.0);
        // The next reception is a new one.
        Rx->StampMessageTime();
        rxtest::SetClock(rxtest::Time(2026, 12, 9, 10, 21, 30 + int(&c - cases)));
    }
}

// With automatic start and stop off no tone is analysed: nothing starts, nothing is saved; the
// oscillogram still shows the signal.
TEST_F(FaxTest, AutoOffStartsNothing) {
    Fax().AutoEnabled = 0;
    Chain->OscChanged = 0;
    Run(Faxsignal::Transmit(TFaxTransmission{}, Chart(576, 20)));
    EXPECT_EQ(Fax().FaxState, TFaxDecoder::fsIdle);
    EXPECT_EQ(Fax().ToneAnalyses, 0);
    EXPECT_TRUE(Pictures().empty());
    EXPECT_TRUE(Host->StatusLog.empty());
    EXPECT_EQ(Chain->OscChanged, 1);
}

// A phasing period is taken only when seen three times: the pulse ends at 1.025, 2.025 and 3.025
// line periods each close one (the first end has no black line before it).
TEST_F(FaxTest, PhasingPeriodSeenThreeTimesBeforeAligning) {
    Fax().AutoEnabled = 0;
    Fax().StartReceive();
    TFaxTransmission tx;
    tx.LeadSeconds = 0;
    tx.StartToneSeconds = 0;
    tx.PhasingSeconds = 2.5; // five lines
    tx.StopToneSeconds = 0;
    tx.TailSeconds = 0;
    const std::vector<int16_t> s = Faxsignal::Transmit(tx, TPicture{});
    const double T = 5512.5;
    size_t at = 0;
    auto feedTo = [&](double periods) {
        const size_t end = size_t(periods * T);
        for (; at < end; ++at)
            Fax().Process(s[at]);
    };
    feedTo(1.5);
    EXPECT_EQ(Fax().FaxState, TFaxDecoder::fsPhasing);
    EXPECT_EQ(Fax().LpmVotes[2], 1);
    feedTo(3.02);
    EXPECT_EQ(Fax().FaxState, TFaxDecoder::fsPhasing);
    EXPECT_EQ(Fax().LpmVotes[2], 2);
    feedTo(3.2);
    EXPECT_EQ(Fax().FaxState, TFaxDecoder::fsAligning);
    EXPECT_EQ(Fax().LpmVotes[2], 3);
    for (int32_t i : {0, 1, 3, 4, 5})
        EXPECT_EQ(Fax().LpmVotes[i], 0);
    EXPECT_EQ(Host->Status[TFaxDecoder::StatePanel], "LPM speed detected ...");
}

// The picture starts with 1000 lines, grows by 500 when the reception reaches its end (pixels go on
// landing where they belong in the new picture) and is cut to the received lines on stop.
TEST_F(FaxTest, PictureGrowsIn500LineStepsAndIsCutOnStop) {
    Fax().AutoEnabled = 0;
    Host->IocIndex = 0;
    Host->LpmIndex = 5;
    Fax().ReadIocLpm();
    Fax().Reset();
    Fax().StartReceive();
    Fax().FaxState = TFaxDecoder::fsReceiving;
    EXPECT_EQ(Host->GetPictureHeight(), 1000);
    // A black carrier: 1500 Hz.
    const double spl = 661500.0 / 360;
    std::vector<int16_t> s(size_t(1003 * spl));
    for (size_t n = 0; n < s.size(); ++n)
        s[n] = int16_t(std::lround(8000 * std::sin(2 * M_PI * 1500.0 * double(n) / 11025.0)));
    Fax().ProcessBlock(s.data(), int32_t(s.size()));
    EXPECT_EQ(Fax().LineY, 1002);
    EXPECT_EQ(Host->GetPictureHeight(), 1500);
    for (int32_t y : {999, 1000, 1001})
        EXPECT_EQ(Host->PictureRow(y)[450], 0) << "row " << y;
    EXPECT_EQ(Host->PictureRow(1100)[450], 255);
    Fax().StopReceive();
    EXPECT_EQ(Host->GetPictureHeight(), 1003);
    EXPECT_FALSE(Host->ReceivingDown);
}

// A new start tone while receiving saves the picture so far and starts the next reception.
TEST_F(FaxTest, StartToneWhileReceivingSavesAndRestarts) {
    TFaxTransmission tx;
    tx.StopToneSeconds = 0;
    tx.TailSeconds = 0;
    std::vector<int16_t> s = Faxsignal::Transmit(tx, Chart(576, 20));
    TFaxTransmission next;
    next.LeadSeconds = 0;
    next.Ioc = 288;
    next.PhasingSeconds = 0;
    next.StopToneSeconds = 0;
    const std::vector<int16_t> tone = Faxsignal::Transmit(next, TPicture{});
    s.insert(s.end(), tone.begin(), tone.end());
    Run(s);
    EXPECT_EQ(Host->Saved.size(), 1u);
    EXPECT_EQ(Fax().Ioc, 288);
    EXPECT_EQ(Fax().LineWidth, 905);
    EXPECT_TRUE(Logged("APT tone found. Image saved as 261209-112030.PNG ..."));
}

// The real clips: the start signals give IOC 576, the stop signal ends a reception. One clip holds
// only its last half second of tone, shorter than an analysis (0.74 s): it is received after the
// silence that comes before a broadcast, as the program would meet it, with the analysis that its
// tone fills two thirds of.
TEST_F(FaxTest, RealToneClipsAreDetected) {
    struct {
        const char* Clip;
        size_t SilenceBefore; // at the clip's 48000 samples per second
    } clips[] = {{"wefax/start_tone.wav", 0},
                 {"wefax/start_tone_noisy.wav", 0},
                 {"wefax/start_tone_start.wav", 11668}};
    for (const auto& c : clips) {
        SCOPED_TRACE(c.Clip);
        const std::string path = Testsupport::Recording(c.Clip);
        KELVOR_NEED_RECORDING(path);
        Fax().Ioc = 288;
        Fax().Reset();
        std::vector<int16_t> s(c.SilenceBefore, 0);
        const std::vector<int16_t> clip = ReadWav(path);
        ASSERT_EQ(clip.size(), 48000u);
        s.insert(s.end(), clip.begin(), clip.end());
        s.resize(s.size() + 40000, 0);
        Host->StatusLog.clear();
        ASSERT_EQ(Signalgen::RunFileRoad(*Chain, Signalgen::WavImage(s, 48000)), TRxChain::fdOk);
        // Found, and gone again in the silence after it.
        ASSERT_GE(Host->StatusLog.size(), 2u);
        EXPECT_EQ(Host->StatusLog[0], "APT tone found ...");
        EXPECT_EQ(Host->StatusLog[1], "APT tone finished ...");
        EXPECT_EQ(Fax().FaxState, TFaxDecoder::fsPhasing);
        EXPECT_EQ(Fax().Ioc, 576);
        EXPECT_EQ(Fax().LineWidth, 1810);
    }
    const std::string stop = Testsupport::Recording("wefax/stop_tone.wav");
    KELVOR_NEED_RECORDING(stop);
    Fax().Reset();
    Fax().StartReceive();
    Fax().FaxState = TFaxDecoder::fsReceiving;
    ASSERT_EQ(Signalgen::RunFile(*Chain, stop), TRxChain::fdOk);
    EXPECT_GE(Fax().LastToneHz, 443);
    EXPECT_LE(Fax().LastToneHz, 457);
    EXPECT_EQ(Fax().FaxState, TFaxDecoder::fsIdle);
    EXPECT_TRUE(Logged("FAX receiving stopped by stop tone"));
    EXPECT_EQ(Pictures().size(), 1u);
}

// Automatic frequency control follows a carrier 40 Hz off while the decoder aligns, and the picture
// comes out right.
TEST_F(FaxTest, AfcFollowsTheCarrierWhileAligning) {
    Rx->AfcOn = 1;
    TFaxTransmission tx;
    tx.OffsetHz = 40;
    const TPicture sent = Chart(576, 40);
    Run(Faxsignal::Transmit(tx, sent));
    EXPECT_NEAR(Signalgen::ToneUnitsToHz(Fax().CarrierInc), 1940.0, 6.0);
    ASSERT_EQ(Host->Saved.size(), 1u);
    const TPicture got = Picture();
    EXPECT_GT(Faxsignal::Correlation(sent, got, Faxsignal::BestRowOffset(sent, got, 3)), 0.9);
}

// The block path gives what the per-sample path gives, across the restart of a start tone inside a
// block.
TEST_F(FaxTest, BlockPathEqualsSamplePath) {
    TFaxTransmission tx;
    tx.PhasingSeconds = 6;
    const std::vector<int16_t> s = Faxsignal::Transmit(tx, Chart(576, 8));
    TRxChain chain;
    TRxReceiver receiver(chain);
    chain.SetHost(&receiver);
    TRxFaxMemoryHost host(receiver);
    chain.FaxDecoder.SetHost(&host);
    chain.FaxDecoder.SetCarrier(Fax().CarrierInc);
    chain.FaxDecoder.Start();
    chain.FaxDecoder.SquelchOpen = 1;
    Fax().SquelchOpen = 1;
    for (int16_t x : s)
        chain.FaxDecoder.Process(x);
    for (size_t at = 0; at < s.size(); at += 1000)
        Fax().ProcessBlock(s.data() + at, int32_t(std::min<size_t>(1000, s.size() - at)));
    EXPECT_EQ(Host->GetPixels(), host.GetPixels());
    // Both pictures are kept: the second one of the same second takes the next second's name.
    ASSERT_GE(Host->StatusLog.size(), 5u);
    ASSERT_EQ(Host->StatusLog.size(), host.StatusLog.size());
    EXPECT_TRUE(std::equal(host.StatusLog.begin(), host.StatusLog.end() - 1, Host->StatusLog.begin()));
    EXPECT_EQ(host.StatusLog.back(), "Image saved as 261209-112030.PNG");
    EXPECT_EQ(Host->StatusLog.back(), "Image saved as 261209-112031.PNG");
    chain.FaxDecoder.SetHost(nullptr);
}

namespace {

// A reception from a fresh start: tuned to 1900 Hz, A&FC as asked, nothing saved yet.
class FaxReception : public FaxTest {
protected:
    void Fresh(bool Afc) {
        for (const std::string& name : Pictures())
            std::filesystem::remove(Folder / "Messages" / name);
        Host->Saved.clear();
        Host->StatusLog.clear();
        Chain->TuneCentre(5647, 800);
        Fax().SetCarrier((Chain->LowTone + Chain->HighTone) / 2);
        Rx->AfcOn = Afc ? 1 : 0;
        Fax().Reset();
        Rx->StampMessageTime();
    }
    // One reception of Sent as Fax sent it: started once, by its start tone, at its line rate and
    // IOC; one picture saved on the stop tone holding every line from the first.
    void ExpectWholePicture(const TFaxTransmission& Fax_, const TPicture& Sent) {
        EXPECT_EQ(TimesLogged("APT tone found ..."), 1);
        EXPECT_EQ(TimesLogged("LPM speed detected ..."), 1);
        EXPECT_EQ(TimesLogged("Image receiving ..."), 1);
        EXPECT_EQ(TimesLogged("FAX receiving stopped by stop tone"), 1);
        EXPECT_EQ(Fax().FaxState, TFaxDecoder::fsIdle);
        EXPECT_EQ(Fax().Lpm, Fax_.Lpm);
        EXPECT_EQ(Fax().Ioc, Fax_.Ioc);
        const std::vector<std::string> files = Pictures();
        ASSERT_EQ(files.size(), 1u);
        TPicture got;
        ASSERT_TRUE(Faxsignal::ReadPng((Folder / "Messages" / files[0]).string(), got));
        EXPECT_EQ(got.Width, Sent.Width);
        EXPECT_GE(got.Height, Sent.Height);
        EXPECT_LE(got.Height, Sent.Height + 6);
        const int32_t offset = Faxsignal::BestRowOffset(Sent, got, 4);
        EXPECT_LE(offset, 1);
        EXPECT_GT(Faxsignal::Correlation(Sent, got, offset), 0.9);
    }
};

} // namespace

// Every IOC at 60, 90 and 120 lpm, sent at 11025 and at 48000 samples per second, tuned and off
// the tuning: the phasing lines of 60 lpm leave whole tone analyses without a white pulse, which
// must not read as a stop tone.
TEST_F(FaxReception, EveryIocAndLineRateAtBothCardRates) {
    for (double rate : {11025.0, 48000.0})
        for (int32_t ioc : {288, 576})
            for (int32_t lpm : {60, 90, 120})
                for (double offset : {0.0, 40.0, 150.0}) {
                    SCOPED_TRACE(testing::Message() << rate << " Hz, IOC " << ioc << ", " << lpm << " lpm, "
                                                    << offset << " Hz off");
                    Fresh(false);
                    TFaxTransmission tx;
                    tx.SampleRate = rate;
                    tx.Ioc = ioc;
                    tx.Lpm = lpm;
                    tx.OffsetHz = offset;
                    tx.PhasingSeconds = 10;
                    const TPicture sent = Chart(ioc, 16);
                    Run(Faxsignal::Transmit(tx, sent), rate);
                    ExpectWholePicture(tx, sent);
                }
}

// Every IOC at 60, 90 and 120 lpm at 0 dB in 2500 Hz, on the tuning and 150 Hz off it with A&FC:
// noise breaks the black phasing lines up (single periods of other rates come and go), yet the
// rate, the line start and the picture's first line are found, and the picture is read smoother:
// its rows are within 5 % of the sent ones and it correlates with the chart by at least 0.65.
TEST_F(FaxReception, PhasingAndPictureAtZeroDecibels) {
    const uint32_t seed = 4711;
    std::printf("noise seed %u\n", seed);
    for (int32_t ioc : {288, 576})
        for (int32_t lpm : {60, 90, 120})
            for (double offset : {0.0, 150.0}) {
                SCOPED_TRACE(testing::Message()
                             << "IOC " << ioc << ", " << lpm << " lpm, " << offset << " Hz off");
                Fresh(offset != 0.0);
                TFaxTransmission tx;
                tx.Ioc = ioc;
                tx.Lpm = lpm;
                tx.OffsetHz = offset;
                tx.SnrDb = 0.0;
                tx.NoiseSeed = seed + uint32_t(lpm + ioc);
                const TPicture sent = Chart(ioc, 40);
                Run(Faxsignal::Transmit(tx, sent));
                EXPECT_EQ(Fax().Lpm, lpm);
                EXPECT_EQ(TimesLogged("Image receiving ..."), 1);
                const std::vector<std::string> files = Pictures();
                ASSERT_EQ(files.size(), 1u);
                TPicture got;
                ASSERT_TRUE(Faxsignal::ReadPng((Folder / "Messages" / files[0]).string(), got));
                EXPECT_GE(got.Height, 38);
                EXPECT_LE(got.Height, 42);
                const int32_t rows = Faxsignal::BestRowOffset(sent, got, 2);
                EXPECT_GE(Faxsignal::Correlation(sent, got, rows), 0.65);
            }
}

// The envelope of the baseband shows the noise of a fax signal (its own is steady): the
// signal-to-noise ratio it gives follows the SNR in 2500 Hz (stated for a band about 10 % wider
// than the baseband's), and a reception that starts in noise averages its phase steps over more
// samples.
TEST_F(FaxReception, TheEnvelopeShowsTheNoise) {
    int32_t spans[2] = {};
    for (double snr : {12.0, 6.0, 0.0}) {
        Fresh(false);
        Fax().AutoEnabled = 0;
        TFaxTransmission tx;
        tx.LeadSeconds = 0;
        tx.StartToneSeconds = 0;
        // Whole blocks: the block step fills the last one with silence.
        tx.PhasingSeconds = 20 * TRxChain::BlockSize / Signalgen::WorkRate;
        tx.StopToneSeconds = 0;
        tx.TailSeconds = 0;
        tx.SnrDb = snr;
        tx.NoiseSeed = 31;
        Run(Faxsignal::Transmit(tx, TPicture{}));
        EXPECT_NEAR(10.0 * std::log10(Fax().SignalToNoise), snr + 0.5, 1.0) << snr << " dB";
        Fax().StartReceive();
        if (snr == 12.0) spans[0] = Fax().GetProductSpan();
        if (snr == 0.0) spans[1] = Fax().GetProductSpan();
    }
    EXPECT_EQ(spans[0], 11);
    EXPECT_GE(spans[1], 50);
}

// A steady carrier anywhere across the shift and beyond it, at either card rate, never reads as a
// start tone: the demodulator's own small ripple on an unmodulated carrier is no tone. The decoder
// is tuned to 1900 Hz and, as A&FC leaves it after a signal 150 Hz off, to 1750 and 2050 Hz.
TEST_F(FaxReception, SteadyCarrierNeverStarts) {
    for (double rate : {11025.0, 48000.0})
        for (double tuned : {1900.0, 1750.0, 2050.0}) {
            std::string started;
            for (int32_t hz = 1300; hz <= 2650; hz += 10) {
                Fresh(false);
                Fax().SetCarrier(Signalgen::HzToToneUnits(tuned));
                std::vector<double> s(size_t(2 * rate));
                for (size_t n = 0; n < s.size(); ++n)
                    s[n] = 8000.0 * std::sin(2.0 * M_PI * hz * double(n) / rate);
                Run(Signalgen::ToSamples(s), rate);
                if (!Host->StatusLog.empty()) started += " " + std::to_string(hz);
            }
            EXPECT_EQ(started, "") << "tuned to " << tuned << " Hz at " << rate
                                   << " samples per second, started by carriers of (Hz):" << started;
        }
}

// A chart received 150 Hz off with A&FC on, its stop tone followed by the carrier staying on (at
// the level of black, grey or white) or by noise: one picture, and nothing starts afterwards.
TEST_F(FaxReception, NothingStartsAfterTheStopTone) {
    const TPicture sent = Chart(576, 16);
    for (double offset : {150.0, -150.0})
        for (double tail : {-1.0, -0.5, 0.0, 0.5, 1.0, 2.0}) { // 2: noise alone
            SCOPED_TRACE(testing::Message() << offset << " Hz off, after the stop tone " << tail);
            Fresh(true);
            TFaxTransmission tx;
            tx.OffsetHz = offset;
            tx.PhasingSeconds = 10;
            tx.TailSeconds = 0;
            std::vector<int16_t> s = Faxsignal::Transmit(tx, sent);
            std::vector<double> after(size_t(20 * Signalgen::WorkRate));
            if (tail <= 1.0)
                for (size_t n = 0; n < after.size(); ++n)
                    after[n] = tx.Amplitude * std::sin(2.0 * M_PI * (tx.CarrierHz + offset + tail * 400.0) *
                                                       double(n) / Signalgen::WorkRate);
            Signalgen::AddNoise(after, 20.0, Signalgen::TonePower(tx.Amplitude), 11);
            const std::vector<int16_t> a = Signalgen::ToSamples(after);
            s.insert(s.end(), a.begin(), a.end());
            Run(s);
            ExpectWholePicture(tx, sent);
        }
}

// A grey wedge of 32 uniform bands, 3 lines each, received 150 Hz on either side of the tuning
// without A&FC, at either card rate: the reception starts at the start tone on both sides and holds every
// line; no uniform band, whatever tone it puts the carrier on, reads as a new start tone.
TEST_F(FaxReception, StartAlikeOnEitherSideOfTheTuning) {
    TPicture sent = Chart(576, 8);
    for (int32_t grey = 0; grey < 256; grey += 8)
        sent.Pixels.insert(sent.Pixels.end(), size_t(3 * sent.Width), uint8_t(grey));
    sent.Height = int32_t(sent.Pixels.size() / size_t(sent.Width));
    for (double rate : {11025.0, 48000.0})
        for (double offset : {-150.0, 150.0}) {
            SCOPED_TRACE(testing::Message() << rate << " Hz, " << offset << " Hz off");
            Fresh(false);
            TFaxTransmission tx;
            tx.SampleRate = rate;
            tx.OffsetHz = offset;
            tx.PhasingSeconds = 10;
            Run(Faxsignal::Transmit(tx, sent), rate);
            ExpectWholePicture(tx, sent);
            EXPECT_EQ(Host->StatusLog.front(), "APT tone found ...");
        }
}

} // namespace fax_decoder_test
