// The receiver's main road end to end: synthesised RTTY telex traffic through the block step, the
// RTTY decoder, the Baudot conversion, the character path, the framer and the message store, with
// the receive pane, the raw log and the Messages folder checked byte for byte.
#include "rxreceiver_fixtures.h"

#include "tests/receiver/decoders/rtty_support.h"

#include <cmath>

namespace messages_rtty_test {

using namespace rxtest;

namespace {

// Three messages of one second, told apart by their identifiers: a clean one with a PACTOR-style
// warning line inside (which splits nothing in RTTY), one opened by a damaged "ZCZC" (no
// identifier), and one closed by the next "ZCZC".
const std::string Traffic = "RYRYRY\r\n"
                            "ZCZC AB12\r\n"
                            "WARNING NR 12\r\n"
                            "GALE 8 NW-7 (3)\r\n"
                            "NNNN\r\n"
                            "CQ CQ DE DDK2\r\n"
                            "ZCXC 4583 KHZ\r\n"
                            "NNNN\r\n"
                            "ZCZC EF56\r\n"
                            "FIRST\r\n"
                            "ZCZC GH78\r\n"
                            "SECOND 10100.8\r\n"
                            "NNNN\r\n"
                            "RYRYRY\r\n";

const std::map<std::string, std::string> ExpectedFiles = {
    {"261209-112030-AB12.TXT", "ZCZC AB12\r\nWARNING NR 12\r\nGALE 8 NW-7 (3)\r\nNNNN\r\n"},
    {"261209-112030.TXT", "ZCXC 4583 KHZ\r\nNNNN\r\n"},
    {"261209-112030-EF56.TXT", "ZCZC EF56\r\nFIRST\r\nZCZC\r\n"},
    {"261209-112030-GH78.TXT", "ZCZC GH78\r\nSECOND 10100.8\r\nNNNN\r\n"},
};

struct TRoadCase {
    int32_t Baud;
    int32_t ShiftHz;
    double OffsetHz;
    double SnrDb;
    bool Reverse;
    uint32_t Seed;
};

void PrintTo(const TRoadCase& c, std::ostream* os) {
    *os << c.Baud << " Bd, " << c.ShiftHz << " Hz, offset " << c.OffsetHz << " Hz, SNR " << c.SnrDb << " dB"
        << (c.Reverse ? ", reverse" : "") << ", seed " << c.Seed;
}

class RttyRoad : public ReceiverTest, public testing::WithParamInterface<TRoadCase> {};

std::string CaseName(const testing::TestParamInfo<TRoadCase>& Info) {
    const TRoadCase& p = Info.param;
    std::string name = std::to_string(p.Baud) + "Bd_" + std::to_string(p.ShiftHz) + "Hz";
    if (p.OffsetHz != 0)
        name += (p.OffsetHz > 0 ? "_plus" : "_minus") + std::to_string(int(std::abs(p.OffsetHz)));
    if (p.SnrDb < Rttytest::TRttyCase::NoNoise) name += "_snr" + std::to_string(int(p.SnrDb));
    if (p.Reverse) name += "_reverse";
    return name;
}

TEST_P(RttyRoad, TelexTrafficBecomesMessageFilesAndARawLog) {
    const TRoadCase& p = GetParam();
    Rttytest::TRttyCase c;
    c.Baud = p.Baud;
    c.ShiftHz = p.ShiftHz;
    c.OffsetHz = p.OffsetHz;
    c.SnrDb = p.SnrDb;
    c.Reverse = p.Reverse;
    c.Seed = p.Seed;
    std::printf("RTTY %d Bd, shift %d Hz, offset %+.0f Hz, SNR %g dB, %s, seed %u\n", p.Baud, p.ShiftHz,
                p.OffsetHz, p.SnrDb, p.Reverse ? "reverse" : "normal", p.Seed);

    // The decoder rig, with the receiver state as its host instead of the recording host.
    Rttytest::TRttyRig rig(c);
    TRxReceiver rx(*rig.Chain);
    rig.Chain->SetHost(&rx);
    rx.SetPane(&Pane);
    rx.SetTree(&Tree);
    rx.SetView(&View);
    rx.TimeStamp = 0;
    rx.MakeFolder("Raw_Logs");
    rx.ClearRxDaily = 0;
    rx.CheckRawLogDay();
    rx.ClearRxDaily = 1;
    rx.StampMessageTime();

    const std::vector<int16_t> x =
        Rttytest::KeyedSamples(c, rig.LowTone, rig.HighTone, Signalgen::TextToBaudot(Traffic));
    // The front end settles on idle mark first; what it finds there is not part of the traffic. Its
    // start on a signal that is already there can read as one character (the filters fill from
    // silence); the raw log keeps that as the pane showed it, ahead of the traffic.
    AnsiString lead;
    Rttytest::RunKeyed(*rig.Chain, x, [this, &lead] {
        lead = Pane.Text;
        Pane.Text.clear();
    });
    rx.CloseRawLog();

    EXPECT_LE(lead.size(), 1u) << lead;
    EXPECT_EQ(Pane.Text, Traffic);
    EXPECT_EQ(ReadFile(Folder / "Raw_Logs" / "26-12-09.TXT"), lead + Traffic);
    std::map<std::string, std::string> files;
    for (const std::string& name : Messages())
        files[name] = Message(name);
    EXPECT_EQ(files, ExpectedFiles);
    EXPECT_EQ(Tree.Dump(), "09 Dec 26[11:20:30/1,11:20:30 AB12/1,11:20:30 EF56/1,11:20:30 GH78/1]");
    EXPECT_TRUE(View.Boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Speeds, RttyRoad,
                         testing::Values(TRoadCase{45, 170, 0, 1000, false, 1},
                                         TRoadCase{50, 450, 0, 1000, false, 2},
                                         TRoadCase{75, 850, 0, 1000, false, 3},
                                         TRoadCase{100, 1000, 0, 1000, false, 4}),
                         CaseName);
INSTANTIATE_TEST_SUITE_P(Conditions, RttyRoad,
                         testing::Values(TRoadCase{50, 85, 0, 1000, false, 5},
                                         TRoadCase{50, 450, 25, 10, false, 6},
                                         TRoadCase{50, 170, -20, 6, false, 7},
                                         TRoadCase{75, 450, 0, 6, true, 8},
                                         TRoadCase{100, 850, 15, 3, false, 9}),
                         CaseName);

} // namespace
} // namespace messages_rtty_test
