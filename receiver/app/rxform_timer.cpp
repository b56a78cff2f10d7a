// The window's clockwork: Timer1, the private messages of the receive chain and the hot keys.
#include "receiver/app/rxform.h"

#include "platform/rtl/sysutils.h"

using namespace Sysutils;

void TRxForm::Timer1Timer(TObject*) {
    TRxChain& c = *FChain;
    TRxReceiver& r = *FReceiver;
    if (r.DisplayPause > 0) --r.DisplayPause;

    const int32_t n = c.SoundFifo.GetItemCount();
    const int64_t lost = c.SoundFifo.GetLostCount();
    if (n != LastQueueShown || lost != FLastLostShown) {
        // Buffers the full queue had to drop are counted beside it.
        SetStatus(QueuePanel,
                  "UpB: " + IntToStr(n) + (lost > 0 ? "  Lost: " + IntToStr(lost) : AnsiString()));
        LastQueueShown = n;
        FLastLostShown = lost;
    }
    // What the raw log holds of a line not yet ended reaches the file too.
    r.FlushRawLog();
    // The oscillogram follows the decoders while the input keeps up (always for a file), not during
    // fast decoding.
    if (c.OscChanged && (n < TRxChain::SpectrumBacklog || c.FileDecoding)) {
        if (!c.FastDecoding) Repaint();
        c.OscChanged = 0;
    }
    // A safety net for buffers whose message was lost or came while the block step was busy.
    if (n > 0) ProcessSoundBuffers();
    // A decoding from a file whose loop waits under a box or dialog goes on from here.
    if (FDecodingFile && !FFileStepBusy && Windows::GetTickCount64() - FLastFileStep >= StalledFileMs)
        RunStalledFileSteps();
}

void TRxForm::ProcessSoundBuffers() {
    FChain->ProcessSoundBuffers();
}

void TRxForm::WMBlockReady(TMessage&) {
    ProcessSoundBuffers();
}

void TRxForm::FormKeyDown(TObject*, uint16_t& Key, TShiftState Shift) {
    TRxReceiver& r = *FReceiver;
    switch (Key) {
    case VK_DELETE:
        // In a text box of the tool panel the key deletes a character, as in any other program; it
        // must not ask to delete the message the tree shows.
        if (dynamic_cast<TCustomEdit*>(GetActiveControl()) != nullptr) return;
        DeleteItem();
        return;
    case VK_MULTIPLY:
        // The next character in figures, whatever the signal last sent.
        r.Baudot.BaudotShift = Baudot::ShiftFigures;
        r.Baudot.BaudotRegister = Baudot::RegisterFirst;
        Key = 0;
        return;
    case VK_SUBTRACT:
        r.Baudot.BaudotShift = Baudot::ShiftLetters;
        r.Baudot.BaudotRegister = Baudot::RegisterFirst;
        Key = 0;
        return;
    case VK_F1:
        HelpContents1Click(this);
        return;
    default:
        break;
    }
    // With Ctrl held the key comes as a plain key whose data do not tell of Alt: the key state does.
    const bool alt = Shift.Contains(ssAlt) || Windows::GetKeyState(VK_MENU) < 0;
    const bool ctrl = Shift.Contains(ssCtrl);
    if (alt) {
        switch (Key) {
        case 'F':
            // The A&FC button toggles, and the control starts again from the tones in use. The key
            // is taken here, so that the button's own accelerator does not toggle it back.
            AfcButton->SetDown(!AfcButton->GetDown());
            r.SetAfcButton(AfcButton->GetDown());
            Key = 0;
            break;
        case 'G':
            if (ctrl) DecodeFromFile1Click(this);
            break;
        case 'Q':
        case 'V':
            // The capture items name Alt+V; Alt+Q has always done it too.
            if (!ctrl) {
                if (FChain->CaptureOn)
                    CloseWaveCaptureFile1Click(this);
                else
                    OpenWaveCaptureFile1Click(this);
            }
            break;
        case 'S':
            SaveBuffer1Click(this);
            Key = 0;
            break;
        case 'Z':
            r.LogarithmicSpectrum = r.LogarithmicSpectrum ? 0 : 1;
            break;
        default:
            break;
        }
    } else if (ctrl && Key == 'Z') {
        r.LogarithmicOscillogram = r.LogarithmicOscillogram ? 0 : 1;
    }
}
