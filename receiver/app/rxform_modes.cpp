// Modes, speeds and shifts: the Mode, Speed and Shift menus, the tuning they keep consistent, the
// centre memory of each mode, and the tool panel's Normal/Reverse, squelch and A&FC controls.
#include "receiver/app/rxform.h"

#include "receiver/app/fax_form.h"
#include "receiver/app/rxsettings.h"
#include "receiver/app/setup_form.h"
#include "receiver/decoders/dscdecoder.h"
#include "receiver/decoders/faxdecoder.h"
#include "receiver/decoders/navtexdecoder.h"
#include "receiver/decoders/pactordecoder.h"
#include "receiver/decoders/rttydecoder.h"
#include "receiver/decoders/samedecoder.h"

using namespace Sysutils;

namespace {

// Fixed centres in tone units: SAME 1822.9 Hz, DSC VHF 1700 Hz.
constexpr int32_t SameCentre = 5418;
constexpr int32_t DscVhfCentre = 5053;

bool KnownMode(int32_t Mode) {
    switch (Mode) {
    case rmRtty:
    case rmNavtex:
    case rmPactor:
    case rmFax:
    case rmSame:
    case rmDscHf:
    case rmDscVhf:
        return true;
    default:
        return false;
    }
}

} // namespace

TMenuItem* TRxForm::ModeItem(int32_t Mode) const {
    switch (Mode) {
    case rmNavtex:
        return AMTORFEC1;
    case rmPactor:
        return PACTOR1;
    case rmFax:
        return FAX1;
    case rmSame:
        return NWRSAME1;
    case rmDscHf:
        return GMDSSHF1;
    case rmDscVhf:
        return GMDSSVHF1;
    default:
        return RTTY1;
    }
}

TMenuItem* TRxForm::SpeedItem(int32_t Baud) const {
    switch (Baud) {
    case 45:
        return N45Baud1;
    case 75:
        return N75Baud1;
    case 100:
        return N100Baud1;
    default:
        return N50Baud1;
    }
}

TMenuItem* TRxForm::ShiftItem(int32_t Hz) const {
    switch (Hz) {
    case 85:
        return N85HzShift1;
    case 300:
        return N300HzShift1;
    case 450:
        return N450HzShift1;
    case 800:
        return N800HzShift1;
    case 850:
        return N850HzShift1;
    case 1000:
        return N1000HzShift1;
    default:
        return N170HzShift1;
    }
}

double TRxForm::ModeShiftHz(int32_t Hz) const {
    switch (FChain->CurrentMode) {
    case rmNavtex:
    case rmDscHf:
        return 170;
    case rmPactor:
        return 200;
    case rmDscVhf:
        return 800;
    case rmSame:
        return 520.8;
    default:
        return Hz;
    }
}

void TRxForm::RecentreAndRetune(double ShiftHz) {
    TRxChain& c = *FChain;
    // The centre of the present tones, kept inside 912 .. 8880 tone units with the tones about it;
    // the AFC references move to the new tones.
    c.TuneCentre((c.LowTone + c.HighTone) / 2, ShiftHz);
    if (c.CurrentMode == rmFax) {
        c.FaxDecoder.SetCarrier((c.LowTone + c.HighTone) / 2);
    } else {
        // The SAME decoder keeps its own fixed tones.
        c.RetuneDecoders();
    }
}

void TRxForm::SetShift(int32_t Hz) {
    TRxChain& c = *FChain;
    FReceiver->DisplayPause = 0;
    if (Hz != 85 && Hz != 300 && Hz != 450 && Hz != 800 && Hz != 850 && Hz != 1000) Hz = 170;
    ShiftItem(Hz)->SetChecked(true);
    if (c.CurrentMode == rmFax)
        FReceiver->FaxShift = Hz;
    else
        FReceiver->RttyShift = Hz;
    RecentreAndRetune(ModeShiftHz(Hz));
}

void TRxForm::SetSpeed(int32_t Baud) {
    TRxChain& c = *FChain;
    FReceiver->DisplayPause = 0;
    if (Baud != 45 && Baud != 75 && Baud != 100) Baud = 50;
    SpeedItem(Baud)->SetChecked(true);
    // 45 stands for 45.45 Bd.
    c.RttyDecoder.SetBaud(Baud);
    c.RttyBaud = Baud;
    AnsiString text;
    switch (c.CurrentMode) {
    case rmNavtex:
    case rmDscHf:
        text = "100 Baud";
        break;
    case rmPactor:
        text = "100/200 Bd";
        break;
    case rmSame:
        text = "521 Baud";
        break;
    case rmDscVhf:
        text = "1200 Bd";
        break;
    case rmFax:
        text = " ";
        break;
    default:
        text = IntToStr(c.RttyBaud) + " Baud";
        break;
    }
    SetStatus(SpeedPanel, text);
}

void TRxForm::SetMode(int32_t Mode, int32_t Restyle) {
    TRxChain& c = *FChain;
    TRxReceiver& r = *FReceiver;
    r.DisplayPause = 0;
    r.ManualMessage = 0;

    // The mode being left keeps the centre of the AFC references (also when it is entered again).
    const int32_t centre = 8 * (c.AfcRefLow + c.AfcRefHigh);
    switch (c.CurrentMode) {
    case rmRtty:
        r.FreqRtty = centre;
        break;
    case rmNavtex:
        r.FreqNavtex = centre;
        break;
    case rmPactor:
        r.FreqPactor = centre;
        break;
    case rmFax:
        r.FreqFax = centre;
        break;
    case rmDscHf:
        r.FreqGmdssHf = centre;
        break;
    default:
        break;
    }

    if (!KnownMode(Mode)) Mode = rmRtty;
    c.CurrentMode = TRxMode(Mode);
    ModeItem(Mode)->SetChecked(true);
    Speed1->SetEnabled(Mode == rmRtty);
    Shift1->SetEnabled(Mode == rmRtty || Mode == rmFax);
    if (Mode == rmRtty || Mode == rmFax) {
        const bool rtty = Mode == rmRtty;
        N85HzShift1->SetVisible(rtty);
        N170HzShift1->SetVisible(rtty);
        N300HzShift1->SetVisible(!rtty);
        N450HzShift1->SetVisible(rtty);
        N800HzShift1->SetVisible(!rtty);
        N850HzShift1->SetVisible(rtty);
        N1000HzShift1->SetVisible(true);
    }
    StartStopButton->SetEnabled(Mode != rmFax && Mode != rmDscHf && Mode != rmDscVhf);

    int32_t newCentre = r.FreqRtty;
    AnsiString modeText = "RTTY";
    switch (Mode) {
    case rmNavtex:
        newCentre = r.FreqNavtex;
        modeText = "NAVTEX";
        c.NavtexDecoder.SetBaud(100);
        break;
    case rmPactor:
        newCentre = r.FreqPactor;
        modeText = "PACTOR";
        c.Pactor100Decoder.SetBaud(100);
        c.Pactor200Decoder.SetBaud(200);
        break;
    case rmFax:
        newCentre = r.FreqFax;
        modeText = "FAX";
        SetStatus(SpeedPanel, " ");
        c.FaxDecoder.ShowIocLpm();
        break;
    case rmSame:
        newCentre = SameCentre;
        modeText = "SAME";
        c.SameDecoder.Start();
        break;
    case rmDscHf:
        newCentre = r.FreqGmdssHf;
        modeText = "DSC HF";
        c.DscDecoder.SetBaud(100);
        break;
    case rmDscVhf:
        newCentre = DscVhfCentre;
        modeText = "DSC VHF";
        c.DscDecoder.SetBaud(1200);
        break;
    default:
        c.RttyDecoder.SetBits(5);
        break;
    }
    SetStatus(ModePanel, modeText);
    c.SetToneState(newCentre, newCentre);

    // The windows' stay-on-top styles follow the OnTop button only when the user chose the mode.
    if (Mode != rmFax) {
        if (Restyle) {
            if (FaxForm) FaxForm->SetFormStyle(fsNormal);
            SetFormStyle(fsNormal);
        }
        if (FaxForm) FaxForm->Hide();
        if (Restyle && OnTopButton->GetDown()) SetFormStyle(fsStayOnTop);
    } else if (FaxForm) {
        FaxForm->SetWindowState(wsNormal);
        if (Restyle) FaxForm->SetFormStyle(OnTopButton->GetDown() ? fsStayOnTop : fsNormal);
        FaxForm->Show();
    }

    SetShift(Mode == rmFax ? r.FaxShift : r.RttyShift);
    SetSpeed(c.RttyBaud);
    // Once more on the state reached: it changes nothing but retunes the decoders again.
    RecentreAndRetune(ModeShiftHz(Mode == rmFax ? r.FaxShift : r.RttyShift));
}

// ---- Tool panel ----

void TRxForm::ReverseButtonClick(TObject*) {
    const bool down = ReverseButton->GetDown();
    FChain->ReverseTones = down ? 1 : 0;
    ReverseButton->SetCaption(down ? "Reverse" : "Normal");
}

void TRxForm::SquelchButtonClick(TObject*) {
    FChain->IsSquelch = SquelchButton->GetDown() ? 1 : 0;
}

void TRxForm::SquelchUpDownClick(TObject*, TUDBtnType) {
    FReceiver->SquelchThreshold = SquelchUpDown->GetPosition();
    FChain->SquelchLevel = Rxsettings::SquelchLevelOf(FReceiver->SquelchThreshold);
}

void TRxForm::AfcButtonClick(TObject*) {
    // On or off, the references move to the tones in use.
    FReceiver->SetAfcButton(AfcButton->GetDown());
}

void TRxForm::AfcUpDownClick(TObject*, TUDBtnType) {
    // The setting keeps the local deviation as a fifth of its Hz.
    FReceiver->AfcDeviation = AfcUpDown->GetPosition() / 5;
}

void TRxForm::AfcLimitUpDownClick(TObject*, TUDBtnType) {
    FReceiver->AFC_Limit = AfcLimitUpDown->GetPosition();
}

void TRxForm::AfcEditExit(TObject*) {
    AfcEdit->SetText(IntToStr(AfcUpDown->GetPosition()));
}

void TRxForm::AfcLimitEditExit(TObject*) {
    AfcLimitEdit->SetText(IntToStr(AfcLimitUpDown->GetPosition()));
}

void TRxForm::Setup11Click(TObject*) {
    FReceiver->DisplayPause = SetupPause;
    if (!SetupForm) return;
    SetupForm->LoadControls();
    SetupForm->SetFormStyle(fsStayOnTop);
    // Where the receiver is, whole on that screen (a dialog taller than a small screen is cut to it).
    if (!SetupForm->GetVisible()) CentreOnScreen(SetupForm, this);
    SetupForm->Show();
}

void TRxForm::MenuOpened(TObject*) {
    FReceiver->DisplayPause = MenuPause;
}

void TRxForm::OnTopButtonClick(TObject*) {
    const bool down = OnTopButton->GetDown();
    FReceiver->AlwaysOnTop = down ? 1 : 0;
    if (down && FChain->CurrentMode == rmFax) {
        SetFormStyle(fsNormal);
        if (FaxForm) FaxForm->SetFormStyle(fsStayOnTop);
    } else if (down) {
        if (FaxForm) FaxForm->SetFormStyle(fsNormal);
        SetFormStyle(fsStayOnTop);
    } else {
        if (FaxForm) FaxForm->SetFormStyle(fsNormal);
        SetFormStyle(fsNormal);
    }
}

void TRxForm::StartStopButtonClick(TObject*) {
    // The next block or character takes the request; the button stays disabled until then.
    StartStopButton->SetEnabled(false);
    FChain->StartStopRequest = 1;
}
