/*
 * Answers the decoders' smaller requests: status and error output, message time, Baudot characters
 * and AFC limits. Window output passes through the view link and is dropped while none is set.
 * Received codes become text for PutString, which feeds the character path.
 */
#include "receiver/app/rxreceiver.h"

#include <algorithm>

TRxReceiver::TRxReceiver(TRxChain& Chain) : FChain(Chain) {}

TRxReceiver::~TRxReceiver() {
    if (RawLogFile) CloseRawLogFile();
}

void TRxReceiver::ShowMessage(const AnsiString& Text, const AnsiString& Caption) {
    if (FView) FView->ShowMessage(Text, Caption);
}

void TRxReceiver::SetStatusText(int32_t Panel, const AnsiString& Text) {
    if (FView) FView->SetStatusText(Panel, Text);
}

void TRxReceiver::SetStartStopButton(const AnsiString& Caption, bool Enabled) {
    if (FView) FView->SetStartStopButton(Caption, Enabled);
}

void TRxReceiver::CurrentTime(SYSTEMTIME& Time) const {
    if (UseUTC)
        Windows::GetSystemTime(Time);
    else
        Windows::GetLocalTime(Time);
}

void TRxReceiver::StampMessageTime() {
    CurrentTime(MessageTime);
}

void TRxReceiver::ShowError(const AnsiString& Text, const AnsiString& Caption) {
    ShowMessage(Text, Caption);
}

void TRxReceiver::ShowMessageState(bool Open) {
    if (Open) {
        SetStatusText(MessagePanel, "Message ...");
        SetStatusText(SavePanel, " ");
        SetStartStopButton("Stop", true);
    } else {
        // The save panel is left alone here, so the last save's result stays readable until the
        // next message opens.
        SetStatusText(MessagePanel, " ");
        SetStartStopButton("Start", true);
    }
}

void TRxReceiver::CaptureWriteFailed() {
    ShowMessage("Wave capture file write error!", "File Error");
    // A set handler takes over closing the capture; the chain closes it directly only without one.
    if (FOnCaptureFailed)
        FOnCaptureFailed();
    else
        FChain.CloseWaveCapture();
}

void TRxReceiver::PutBaudot(int32_t Code) {
    PutString(Baudot.BaudotToText(Code));
}

void TRxReceiver::PutNavtexChar(int32_t Index) {
    int32_t code = Baudot::NavtexCode(Index);
    // A negative code means the index prints nothing.
    if (code >= 0) PutBaudot(code);
}

namespace {

// The range of the two AFC up-downs, in Hz.
constexpr int64_t AfcMinDeviation = 5;
constexpr int64_t AfcMaxDeviation = 3000;

int32_t AfcUpDownPosition(int64_t Hz) {
    return int32_t(std::clamp(Hz, AfcMinDeviation, AfcMaxDeviation));
}

} // namespace

int32_t TRxReceiver::AfcLocalDeviation() const {
    // Widened before multiplying, so a huge setting cannot overflow: 10 gives 50 Hz, 0 is raised
    // to 5, 1000 is held at 3000.
    return AfcUpDownPosition(int64_t(AfcDeviation) * 5);
}

int32_t TRxReceiver::AfcGlobalDeviation() const {
    return AfcUpDownPosition(AFC_Limit);
}

void TRxReceiver::SetAfcButton(bool Down) {
    AfcOn = Down ? 1 : 0;
    // Done on release too, so the references match the current tones.
    FChain.AfcRefLow = FChain.LowBin;
    FChain.AfcRefHigh = FChain.HighBin;
}
