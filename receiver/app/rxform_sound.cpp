// The window's side of the sound input: start, stop, restart, and a device that went away.
#include "receiver/app/rxform_links.h"

void TRxForm::StartSoundInput() {
    FSoundInput->SetWindow(GetHandle());
    FSoundInput->StartSoundInput(FReceiver->SoundCardNumber);
}

void TRxForm::StopSoundInput() {
    FSoundInput->StopSoundInput();
}

void TRxForm::RestartSoundInput(int32_t Device) {
    TRxChain& c = *FChain;
    c.SoundRestarting = 1;
    StopSoundInput();
    // Buffers recorded in another rate class or channel would be read in the new format: they go.
    // The first start finds nothing queued.
    if (FSoundInput->GetOpenClass() != c.NomSamplingFreqK ||
        FSoundInput->GetOpenChannel() != c.SoundCardChannel)
        c.SoundFifo.Clear();
    // A new class takes its own measured rate, and the converter its input rate, whoever changed the
    // class.
    if (c.NomSamplingFreqK != FRateClass) {
        c.SamplingFreq = ClassRate();
        UseClassRate();
    }
    FReceiver->SoundCardNumber = Device < 0 ? -1 : Device;
    StartSoundInput();
    c.SoundRestarting = 0;
}

void TRxForm::WMSoundLost(TMessage&) {
    SoundDeviceLost();
}

void TRxForm::SoundDeviceLost() {
    if (FReportingLoss || FChain->Closing) return;
    FReportingLoss = true;
    // The device is gone: its handle is closed, and the program goes on without sound input (a file
    // still decodes) until the user starts it again.
    StopSoundInput();
    const int answer = Windows::MessageBox(GetHandle(),
                                           "  The sound input device was lost! \n"
                                           "Start the sound input again?",
                                           "*Error*", MB_YESNO);
    if (answer == IDYES && !FChain->Closing) RestartSoundInput(FReceiver->SoundCardNumber);
    FReportingLoss = false;
}
