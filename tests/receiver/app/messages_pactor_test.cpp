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

class PactorRoad : public ReceiverTest, public testing::WithParamInterface<TRoadCase> {};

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
        TearDown();
        SetUp();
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
            const std::vector<TPactorSend> sends = PactorStream(baud, text, 2, false, counter);
            counter = sends.back().Counter;
            const std::vector<double> s =
                WeightedFsk(PactorBits(baud, sends, 0, 0), {}, baud, 2100.0, 2300.0, 8000.0);
            x.insert(x.end(), s.begin(), s.end());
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
