// Modes, speeds and shifts: the tuning each switch leaves, the centre memories, the menus and the
// tool panel's controls.
#include "rxform_fixture.h"

#include <cmath>

namespace rxform_modes_test {

using namespace rxwin;

namespace {

class RxModesTest : public RxFormTest {
protected:
    void SetUp() override {
        RxFormTest::SetUp();
        Create();
    }
    TRxChain& C() { return Form->GetChain(); }
    TRxReceiver& R() { return Form->GetReceiver(); }
    // RTTY entered from another mode: it starts at its memory (5053 by default). The other modes'
    // memories are at their defaults again.
    void EnterRtty() {
        C().CurrentMode = rmNavtex;
        Form->SetMode(rmRtty, 0);
        R().FreqNavtex = 5053;
    }
    // A press of a speed button as the mouse gives it: a toggle changes its state, then it clicks.
    static void Press(TSpeedButton* Button) {
        if (Button->GetGroupIndex() != 0) Button->SetDown(!Button->GetDown());
        Button->Click();
    }
};

TEST_F(RxModesTest, RttyAtItsDefaultCentreWithA450HzShift) {
    EnterRtty();
    EXPECT_EQ(C().LowTone, 4385);
    EXPECT_EQ(C().HighTone, 5721);
    EXPECT_EQ(C().LowBin, 274);
    EXPECT_EQ(C().HighBin, 358);
    EXPECT_EQ(C().AfcRefLow, 274);
    EXPECT_EQ(C().AfcRefHigh, 358);
    EXPECT_EQ(C().ShiftBins, 84);
    EXPECT_EQ(C().ShiftUnits, 1337);
}

TEST_F(RxModesTest, AWideShiftLowInTheBandRaisesTheCentre) {
    EnterRtty();
    C().SetToneState(1300, 1300);
    Form->SetShift(1000);
    EXPECT_EQ(C().LowTone, 912);
    EXPECT_EQ(C().HighTone, 3884);
    EXPECT_EQ(R().RttyShift, 1000);
    EXPECT_TRUE(Form->N1000HzShift1->GetChecked());
}

TEST_F(RxModesTest, EachModeKeepsItsOwnCentre) {
    EnterRtty();
    Form->SetMode(rmNavtex, 1);
    EXPECT_EQ(R().FreqRtty, 8 * (274 + 358));
    // NAVTEX at its memory with 170 Hz.
    EXPECT_EQ(C().LowTone, 5053 - 252);
    EXPECT_EQ(C().HighTone, 5053 + 252);
    EXPECT_EQ(C().ShiftUnits, 505);
    Form->SetMode(rmRtty, 1);
    // Back in RTTY at the centre it was left at, with its shift.
    EXPECT_EQ(C().LowTone, 5056 - 668);
    EXPECT_EQ(C().HighTone, 5056 + 668);
    EXPECT_EQ(R().RttyShift, 450);
    EXPECT_EQ(R().FreqNavtex, 8 * (300 + 332));
    // Leaving DSC HF changes its own memory only.
    const int32_t navtex = R().FreqNavtex;
    Form->SetMode(rmDscHf, 1);
    C().AfcRefLow = 200;
    C().AfcRefHigh = 232;
    Form->SetMode(rmNavtex, 1);
    EXPECT_EQ(R().FreqGmdssHf, 8 * 432);
    EXPECT_EQ(R().FreqNavtex, navtex);
    // SAME and DSC VHF have fixed tones and keep no memory.
    const int32_t memories = R().FreqRtty + R().FreqNavtex + R().FreqPactor + R().FreqGmdssHf + R().FreqFax;
    Form->SetMode(rmSame, 1);
    EXPECT_EQ((C().LowTone + C().HighTone) / 2, 5418);
    Form->SetMode(rmDscVhf, 1);
    EXPECT_EQ((C().LowTone + C().HighTone) / 2, 5053);
    Form->SetMode(rmPactor, 1);
    EXPECT_EQ(R().FreqRtty + R().FreqNavtex + R().FreqPactor + R().FreqGmdssHf + R().FreqFax, memories);
}

TEST_F(RxModesTest, UnknownValuesSelectRtty50BaudAnd170Hz) {
    Form->SetMode(rmNavtex, 0);
    Form->SetMode(13, 0);
    EXPECT_EQ(C().CurrentMode, rmRtty);
    EXPECT_TRUE(Form->RTTY1->GetChecked());
    EXPECT_EQ(Panel(TRxForm::ModePanel), "RTTY");
    Form->SetSpeed(75);
    Form->SetSpeed(110);
    EXPECT_EQ(C().RttyBaud, 50);
    EXPECT_TRUE(Form->N50Baud1->GetChecked());
    EXPECT_EQ(Panel(TRxForm::SpeedPanel), "50 Baud");
    Form->SetShift(400);
    EXPECT_EQ(R().RttyShift, 170);
    EXPECT_EQ(C().ShiftUnits, 505);
    EXPECT_TRUE(Form->N170HzShift1->GetChecked());
    Form->SetSpeed(45);
    EXPECT_EQ(Panel(TRxForm::SpeedPanel), "45 Baud");
}

// The mode table: status texts, menus, the Start/Stop button and the shift in use.
TEST_F(RxModesTest, EveryModeSetsItsMenusPanelsAndShift) {
    const struct {
        int32_t Mode;
        TMenuItem* TRxForm::*Item;
        const char* ModeText;
        const char* SpeedText;
        bool Speed, Shift, StartStop;
        int32_t ShiftUnits;
    } cases[] = {
        {rmRtty, &TRxForm::RTTY1, "RTTY", "50 Baud", true, true, true, 1337},
        {rmNavtex, &TRxForm::AMTORFEC1, "NAVTEX", "100 Baud", false, false, true, 505},
        {rmPactor, &TRxForm::PACTOR1, "PACTOR", "100/200 Bd", false, false, true, 594},
        {rmFax, &TRxForm::FAX1, "FAX", " ", false, true, false, 2378},
        {rmSame, &TRxForm::NWRSAME1, "SAME", "521 Baud", false, false, true, 1548},
        {rmDscHf, &TRxForm::GMDSSHF1, "DSC HF", "100 Baud", false, false, false, 505},
        {rmDscVhf, &TRxForm::GMDSSVHF1, "DSC VHF", "1200 Bd", false, false, false, 2378},
    };
    for (const auto& k : cases) {
        Form->SetMode(k.Mode, 1);
        EXPECT_EQ(C().CurrentMode, k.Mode);
        EXPECT_TRUE((Form->*k.Item)->GetChecked()) << k.ModeText;
        EXPECT_EQ(Panel(TRxForm::ModePanel), k.ModeText);
        EXPECT_EQ(Panel(TRxForm::SpeedPanel), k.SpeedText) << k.ModeText;
        EXPECT_EQ(Form->Speed1->GetEnabled(), k.Speed) << k.ModeText;
        EXPECT_EQ(Form->Shift1->GetEnabled(), k.Shift) << k.ModeText;
        EXPECT_EQ(Form->StartStopButton->GetEnabled(), k.StartStop) << k.ModeText;
        EXPECT_EQ(C().ShiftUnits, k.ShiftUnits) << k.ModeText;
        EXPECT_EQ(C().HighTone - C().LowTone, 2 * (k.ShiftUnits / 2)) << k.ModeText;
        EXPECT_EQ(C().AfcRefLow, C().LowBin) << k.ModeText;
        EXPECT_EQ(C().AfcRefHigh, C().HighBin) << k.ModeText;
    }
}

TEST_F(RxModesTest, TheFaxShiftsShowOnlyInFaxMode) {
    EnterRtty();
    EXPECT_FALSE(Form->N300HzShift1->GetVisible());
    EXPECT_FALSE(Form->N800HzShift1->GetVisible());
    EXPECT_TRUE(Form->N85HzShift1->GetVisible());
    Form->SetMode(rmFax, 1);
    EXPECT_TRUE(Form->N300HzShift1->GetVisible());
    EXPECT_TRUE(Form->N800HzShift1->GetVisible());
    EXPECT_TRUE(Form->N1000HzShift1->GetVisible());
    EXPECT_FALSE(Form->N85HzShift1->GetVisible());
    EXPECT_FALSE(Form->N450HzShift1->GetVisible());
    Form->N300HzShift1->Click();
    EXPECT_EQ(R().FaxShift, 300);
    EXPECT_EQ(R().RttyShift, 450);
    EXPECT_EQ(C().ShiftUnits, 892);
}

TEST_F(RxModesTest, TheMenuItemsSwitch) {
    Form->GMDSSHF1->Click();
    EXPECT_EQ(C().CurrentMode, rmDscHf);
    Form->RTTY1->Click();
    Form->N100Baud1->Click();
    EXPECT_EQ(C().RttyBaud, 100);
    Form->N85HzShift1->Click();
    EXPECT_EQ(R().RttyShift, 85);
    EXPECT_EQ(C().ShiftBins, 16);
    EXPECT_EQ(C().ShiftUnits, 253);
}

TEST_F(RxModesTest, TheToolPanelWritesTheReceiverState) {
    Press(Form->ReverseButton);
    EXPECT_EQ(C().ReverseTones, 1);
    EXPECT_EQ(Form->ReverseButton->GetCaption(), "Reverse");
    Press(Form->ReverseButton);
    EXPECT_EQ(C().ReverseTones, 0);
    EXPECT_EQ(Form->ReverseButton->GetCaption(), "Normal");

    Press(Form->SquelchButton);
    EXPECT_EQ(C().IsSquelch, 1);
    const struct {
        int Position;
        double Level;
    } levels[] = {{50, 0.0356}, {99, 1.845}, {1, 0.00069}};
    for (const auto& k : levels) {
        Form->SquelchUpDown->SetPosition(k.Position);
        Form->SquelchUpDownClick(Form->SquelchUpDown, btNext);
        EXPECT_EQ(R().SquelchThreshold, k.Position);
        EXPECT_NEAR(C().SquelchLevel, k.Level, k.Level * 0.01) << k.Position;
    }

    // A&FC, pressed up or down, restarts from the tones in use.
    EnterRtty();
    C().SetToneState(4900, 6237);
    Press(Form->AfcButton);
    EXPECT_EQ(R().AfcOn, 0);
    EXPECT_EQ(C().AfcRefLow, 306);
    EXPECT_EQ(C().AfcRefHigh, 390);
    C().SetToneState(4800, 6137);
    Press(Form->AfcButton);
    EXPECT_EQ(R().AfcOn, 1);
    EXPECT_EQ(C().AfcRefLow, 300);

    Form->AfcUpDown->SetPosition(75);
    Form->AfcUpDownClick(Form->AfcUpDown, btNext);
    EXPECT_EQ(R().AfcLocalDeviation(), 75);
    Form->AfcLimitUpDown->SetPosition(1200);
    Form->AfcLimitUpDownClick(Form->AfcLimitUpDown, btNext);
    EXPECT_EQ(R().AfcGlobalDeviation(), 1200);
    // Free typing the up-down did not take is undone when the edit is left.
    Form->AfcEdit->SetText("57");
    Form->AfcEditExit(Form->AfcEdit);
    EXPECT_EQ(Form->AfcEdit->GetText(), "75");
}

TEST_F(RxModesTest, StartStopWaitsForTheNextBlockOrCharacter) {
    Form->StartStopButton->Click();
    EXPECT_FALSE(Form->StartStopButton->GetEnabled());
    EXPECT_EQ(C().StartStopRequest, 1);
    // The next character opens a message by hand and gives the button back.
    R().PutChar('A');
    EXPECT_EQ(C().StartStopRequest, 0);
    EXPECT_TRUE(Form->StartStopButton->GetEnabled());
    EXPECT_EQ(Form->StartStopButton->GetCaption(), "Stop");
    EXPECT_EQ(Panel(8), "Message ...");
}

TEST_F(RxModesTest, TheOnTopButtonRestylesOnlyWhenPressed) {
    Press(Form->OnTopButton);
    EXPECT_EQ(Form->GetFormStyle(), fsStayOnTop);
    EXPECT_EQ(R().AlwaysOnTop, 1);
    // Switching to fax leaves the main window on top until the button is pressed again.
    Form->SetMode(rmFax, 1);
    EXPECT_EQ(Form->GetFormStyle(), fsStayOnTop);
    Press(Form->OnTopButton);
    Press(Form->OnTopButton);
    EXPECT_EQ(Form->GetFormStyle(), fsNormal);
    Form->SetMode(rmRtty, 1);
    EXPECT_EQ(Form->GetFormStyle(), fsStayOnTop);
    Press(Form->OnTopButton);
    EXPECT_EQ(Form->GetFormStyle(), fsNormal);
}

} // namespace
} // namespace rxform_modes_test
