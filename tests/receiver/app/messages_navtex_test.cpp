// NAVTEX broadcasts end to end through the receiver: the block step, the NAVTEX decoder, the
// character path, the framer and the message store, whichever phasing signal the broadcast sends in
// the first-copy slots.
#include "rxreceiver_fixtures.h"

#include "receiver/decoders/navtexdecoder.h"
#include "tests/receiver/decoders/navpac_support.h"

namespace messages_navtex_test {

using namespace rxtest;
using namespace Navpactest;

namespace {

class NavtexRoad : public ReceiverTest, public testing::WithParamInterface<bool> {};

// Each message of a transmission whose "ZCZC" follows the phasing at once is shown once and stored
// once: no "ZCZCZC" in the pane, no extra file or tree item for it.
TEST_P(NavtexRoad, EachMessageIsStoredOnce) {
    const bool swapped = GetParam();
    const std::vector<std::string> texts = {"ZCZC KE12\r\nGALE WARNING\r\nNNNN\r\n",
                                            "ZCZC KE13\r\nNIL\r\nNNNN\r\n",
                                            "ZCZC KE14\r\nICE REPORT 12 NM\r\nNNNN\r\n"};
    // As the first activation: today's raw log is open, without clearing the pane.
    Rx->MakeFolder("Raw_Logs");
    Rx->ClearRxDaily = 0;
    Rx->CheckRawLogDay();
    Rx->ClearRxDaily = 1;
    Chain->CurrentMode = rmNavtex;
    Chain->TuneCentre(Signalgen::HzToToneUnits(1000.0), 170);
    Chain->NavtexDecoder.Start();
    Chain->RetuneDecoders();
    const std::vector<uint8_t> bits = SlotBits(NavtexSlots(NavtexMessages(texts, 20), swapped));
    std::vector<double> x = WeightedFsk(bits, {}, 100.0, 915.0, 1085.0, 8000.0);
    x.insert(x.begin(), 3000, 0.0);
    x.insert(x.end(), 11025, 0.0);
    Signalgen::RunBlocks(*Chain, Signalgen::ToSamples(x));

    std::string shown = Pane.Text;
    while (!shown.empty() && shown.back() == '_')
        shown.pop_back();
    EXPECT_EQ(shown, texts[0] + texts[1] + texts[2]);
    EXPECT_EQ(Messages(), (std::vector<std::string>{"261209-112030-KE12.TXT", "261209-112030-KE13.TXT",
                                                    "261209-112030-KE14.TXT"}));
    for (size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(Message("261209-112030-" + texts[i].substr(5, 4) + ".TXT"), texts[i]);
    EXPECT_EQ(Tree.Dump(), "09 Dec 26[11:20:30 KE12/1,11:20:30 KE13/1,11:20:30 KE14/1]");
    EXPECT_TRUE(View.Boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Phasing, NavtexRoad, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& Info) {
                             return std::string(Info.param ? "SwappedPhasingSignals" : "UsualPhasingSignals");
                         });

} // namespace
} // namespace messages_navtex_test
