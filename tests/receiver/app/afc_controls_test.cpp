// The receiver's A&FC state: the button (down at start), the two deviations as its up-downs hold
// them, and the references that every press moves to the tones in use.
#include "rxreceiver_fixtures.h"

namespace afc_controls_test {

using namespace rxtest;

namespace {

TEST_F(ReceiverTest, AfcStartsDownWithItsDefaultDeviations) {
    EXPECT_EQ(Rx->AfcOn, 1);
    EXPECT_TRUE(Rx->AfcButtonDown());
    EXPECT_EQ(Rx->AfcLocalDeviation(), 50);
    EXPECT_EQ(Rx->AfcGlobalDeviation(), 300);
    EXPECT_EQ(Chain->AfcLocalBins(), 9);
    EXPECT_EQ(Chain->AfcGlobalBins(), 56);
}

// The up-downs hold 5..3000 Hz whatever the settings file said; the local one is kept as a fifth.
TEST_F(ReceiverTest, AfcDeviationsStayInTheUpDownsRange) {
    const struct {
        int32_t Setting, Hz;
    } local[] = {{0, 5}, {1, 5}, {11, 55}, {600, 3000}, {601, 3000}, {-4, 5}, {INT32_MAX, 3000}};
    for (auto c : local) {
        Rx->AfcDeviation = c.Setting;
        EXPECT_EQ(Rx->AfcLocalDeviation(), c.Hz) << c.Setting;
    }
    const struct {
        int32_t Setting, Hz;
    } global[] = {{0, 5}, {5, 5}, {300, 300}, {3000, 3000}, {3001, 3000}, {INT32_MIN, 5}};
    for (auto c : global) {
        Rx->AFC_Limit = c.Setting;
        EXPECT_EQ(Rx->AfcGlobalDeviation(), c.Hz) << c.Setting;
    }
}

// Pressing A&FC, down or up, moves the references to the tones in use, so the control starts again
// from there and its global deviation counts from there.
TEST_F(ReceiverTest, AfcButtonMovesTheReferencesToTheTones) {
    Chain->SetToneState(4864, 6201);
    Chain->AfcRefLow = 280;
    Chain->AfcRefHigh = 364;
    Rx->SetAfcButton(false);
    EXPECT_EQ(Rx->AfcOn, 0);
    EXPECT_EQ(Chain->AfcRefLow, 304);
    EXPECT_EQ(Chain->AfcRefHigh, 388);
    Chain->SetToneState(4800, 6137);
    Rx->SetAfcButton(true);
    EXPECT_EQ(Rx->AfcOn, 1);
    EXPECT_EQ(Chain->AfcRefLow, 300);
    EXPECT_EQ(Chain->AfcRefHigh, 384);
}

} // namespace
} // namespace afc_controls_test
