#include "receiver/app/rxreceiver.h"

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
        SetStatusText(MessagePanel, " ");
        SetStartStopButton("Start", true);
    }
}

void TRxReceiver::CaptureWriteFailed() {
    ShowMessage("Wave capture file write error!", "File Error");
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
    if (code >= 0) PutBaudot(code);
}
