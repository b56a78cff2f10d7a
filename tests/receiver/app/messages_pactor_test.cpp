// PACTOR bulletins end to end through the receiver: the block step, both PACTOR decoders, the
// character path, the framer and the message store, with the pauses a station leaves between its
// bulletins.
#include "rxreceiver_fixtures.h"

#include "receiver/app/rxsettings.h"
#include "receiver/decoders/pactordecoder.h"
#include "tests/receiver/decoders/navpac_support.h"

namespace messages_pactor_test {

using namespace rxtest;
using namespace Navpactest;

namespace {

// How the next bulletin follows: its first packet count ahead of the last one of the bulletin before
// (0: the same count), and the pause between them.
struct TNext {
    int32_t CountStep;
    double PauseSeconds;
};

// The speed, and whether the A&FC button is down and the squelch on.
struct TRoadCase {
    int32_t Baud;
    bool Afc;
    bool Squelch;
};

class PactorRoad : public ReceiverTest, public testing::WithParamInterface<TRoadCase> {
protected:
    // A fresh receiver in PACTOR mode, both decoders tuned to 2200 Hz, with the case's A&FC button and
    // squelch.
    void StartAfresh() {
        TearDown();
        SetUp();
        Pane.Clear();
        Rx->ClearRxDaily = 0;
        Rx->AfcOn = GetParam().Afc ? 1 : 0;
        if (GetParam().Squelch) {
            Chain->IsSquelch = 1;
            Chain->SquelchLevel = Rxsettings::SquelchLevelOf(Rx->SquelchThreshold);
        }
        Chain->CurrentMode = rmPactor;
        Chain->TuneCentre(Signalgen::HzToToneUnits(2200.0), 200);
        Chain->Pactor100Decoder.Start();
        Chain->Pactor200Decoder.Start();
        Chain->Pactor100Decoder.SetBaud(100);
        Chain->Pactor200Decoder.SetBaud(200);
        Chain->RetuneDecoders();
    }
    // Appends Text to x, each packet sent twice, the count from Counter; returns the last count.
    static int32_t AppendBulletin(std::vector<double>& x, int32_t Baud, const std::string& Text,
                                  int32_t Counter) {
        const std::vector<TPactorSend> sends = PactorStream(Baud, Text, 2, false, Counter);
        const std::vector<double> s =
            WeightedFsk(PactorBits(Baud, sends, 0, 0), {}, Baud, 2100.0, 2300.0, 8000.0);
        x.insert(x.end(), s.begin(), s.end());
        return sends.back().Counter;
    }
};

// Bulletins one after another, each starting with every possible count against the last one heard,
// after a pause of 1 to 12 s: of silence, or of the noise the bulletins are heard in; with the A&FC
// button up and down, the squelch off and on. Each is shown once and stored once, and no "_" stands
// for a gap that is none. Before, the packet count was kept from one bulletin to the next: a bulletin
// whose first count was the last one heard lost its first packet ("ZCZC PB0") taken for a repeat,
// and was not stored; a count two or three ahead put a run of "_" before it.
TEST_P(PactorRoad, EveryBulletinAfterAPauseIsStored) {
    const int32_t baud = GetParam().Baud;
    const std::vector<TNext> pauses = {{0, 1}, {2, 1}, {3, 1}, {1, 2}, {0, 12},
                                       {3, 4}, {1, 7}, {2, 3}, {0, 5}};
    for (const bool noisy : {false, true}) {
        SCOPED_TRACE(noisy ? "in noise" : "with silence between");
        StartAfresh();

        std::vector<std::string> texts;
        std::vector<double> x(5000, 0.0);
        int32_t counter = 1;
        for (size_t b = 0; b <= pauses.size(); ++b) {
            const std::string text = "ZCZC PB" + std::string(b < 9 ? "0" : "") + std::to_string(b + 1) +
                                     "\r\nGALE WARNING SEA AREA " + std::to_string(b + 1) + "\r\nNNNN\r\n";
            texts.push_back(text);
            if (b > 0) {
                counter += pauses[b - 1].CountStep;
                x.insert(x.end(), size_t(pauses[b - 1].PauseSeconds * Signalgen::WorkRate), 0.0);
            }
            counter = AppendBulletin(x, baud, text, counter);
        }
        x.insert(x.end(), 2 * 11025, 0.0);
        const uint32_t seed = 41;
        if (noisy) Signalgen::AddNoise(x, 10.0, Signalgen::TonePower(8000.0), seed);
        Signalgen::RunBlocks(*Chain, Signalgen::ToSamples(x));

        std::vector<std::string> names;
        for (const std::string& t : texts)
            names.push_back("261209-112030-" + t.substr(5, 4) + ".TXT");
        std::sort(names.begin(), names.end());
        EXPECT_EQ(Messages(), names) << "seed " << seed << "; the pane shows:\n" << Pane.Text;
        for (const std::string& t : texts)
            EXPECT_EQ(Message("261209-112030-" + t.substr(5, 4) + ".TXT"), t);
        EXPECT_EQ(Pane.Text.find('_'), std::string::npos) << Pane.Text;
    }
}

// Transmissions of one packet, each sent twice: a bulletin that says it has nothing ("NIL") alone,
// three more 2 s apart, each from the same count, then a bulletin of two packets; at 100 Bd, where no
// bulletin fits the 8 characters of a packet, the one-packet transmissions are a station message, sent
// again, and the bulletin after them takes three packets. In silence and in noise, each is shown once
// and each bulletin stored, and no "_" stands anywhere. Before, no transmission of one packet was shown
// or stored: the pane held the last bulletin alone.
TEST_P(PactorRoad, OnePacketTransmissionsAreShownAndStored) {
    const int32_t baud = GetParam().Baud;
    const size_t n = size_t(PactorDataBytes(baud));
    struct TSent {
        std::string Text;
        double PauseBefore;
        int32_t Counter;
    };
    std::vector<TSent> sent;
    const double pauses[] = {0, 5, 2, 2};
    for (int32_t k = 0; k < 4; ++k)
        sent.push_back({baud == 100 ? "QRU 22\r\n" : "ZCZC WX0" + std::to_string(k + 1) + "\r\nNIL\r\nNNNN",
                        pauses[k], k ? 2 : 1});
    sent.push_back(
        {baud == 100 ? "ZCZC PB05\r\nNIL\r\nNNNN\r\n" : "ZCZC PB05\r\nGALE WARNING\r\nNNNN\r\n", 3, 0});
    // What the pane shows (the packets' padding too), and the message files with what each holds.
    std::string shown;
    std::map<std::string, std::string> stored;
    for (TSent& t : sent) {
        t.Text.resize((t.Text.size() + n - 1) / n * n, ' ');
        shown += t.Text;
        if (t.Text.compare(0, 5, "ZCZC ") == 0)
            stored["261209-112030-" + t.Text.substr(5, 4) + ".TXT"] =
                t.Text.substr(0, t.Text.find("NNNN") + 4) + "\r\n";
    }
    ASSERT_EQ(sent[0].Text.size(), n);
    for (const bool noisy : {false, true}) {
        SCOPED_TRACE(noisy ? "in noise" : "with silence between");
        StartAfresh();
        std::vector<double> x(5000, 0.0);
        for (const TSent& t : sent) {
            x.insert(x.end(), size_t(t.PauseBefore * Signalgen::WorkRate), 0.0);
            AppendBulletin(x, baud, t.Text, t.Counter);
        }
        x.insert(x.end(), 2 * 11025, 0.0);
        const uint32_t seed = 43;
        if (noisy) Signalgen::AddNoise(x, 10.0, Signalgen::TonePower(8000.0), seed);
        Signalgen::RunBlocks(*Chain, Signalgen::ToSamples(x));

        EXPECT_EQ(Pane.Text, shown) << "seed " << seed;
        std::vector<std::string> names;
        for (const auto& [name, text] : stored) {
            names.push_back(name);
            EXPECT_EQ(Message(name), text) << name;
        }
        EXPECT_EQ(Messages(), names);
    }
}

INSTANTIATE_TEST_SUITE_P(Speeds, PactorRoad,
                         testing::Values(TRoadCase{100, false, false}, TRoadCase{200, false, false},
                                         TRoadCase{100, true, false}, TRoadCase{200, true, false},
                                         TRoadCase{100, false, true}, TRoadCase{200, false, true},
                                         TRoadCase{100, true, true}, TRoadCase{200, true, true}),
                         [](const testing::TestParamInfo<TRoadCase>& Info) {
                             return std::to_string(Info.param.Baud) + "Bd" + (Info.param.Afc ? "Afc" : "") +
                                    (Info.param.Squelch ? "Squelch" : "");
                         });

} // namespace
} // namespace messages_pactor_test
