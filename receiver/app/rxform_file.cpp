// Decoding from a file, the wave capture, and the receive pane's File menu commands.
#include "receiver/app/rxform_links.h"

#include "platform/rtl/winbase.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

void TRxForm::DecodeFromFile1Click(TObject*) {
    // A decoding pumps the messages, so its hot key can come again while it runs: refused, as
    // a second decoding would run nested on the same reader.
    if (FDecodingFile) return;
    FDecodingFile = true;
    DecodeFromFile1->SetEnabled(false);
    StopDecodingFromFile1->SetEnabled(true);
    FChain->FastDecoding = 0;
    StopFileRequest = 0;
    FileOpenDialog->SetTitle("Select File");
    FileOpenDialog->SetFilter("Wave Files|*.wav|All Files|*.*");
    FileOpenDialog->SetInitialDir(".");
    const bool chosen = FileOpenDialog->Execute();
    FDecodingFile = false;
    if (chosen)
        DecodeFile(FileOpenDialog->GetFileName());
    else
        DecodeFile(AnsiString());
}

void TRxForm::DecodeFile(const AnsiString& FileName) {
    TRxChain& c = *FChain;
    if (FDecodingFile) return;
    FDecodingFile = true;
    DecodeFromFile1->SetEnabled(false);
    StopDecodingFromFile1->SetEnabled(true);
    if (!FileName.empty()) {
        const int32_t opened = c.StartFileDecoding(FileName);
        if (opened == TRxChain::fdOpenError)
            RefuseFile("File Open Error!", FileName, c.GetFileProblem());
        else if (opened == TRxChain::fdUnsupported)
            RefuseFile("Unsupported audio format!", FileName, c.GetFileProblem());
        if (opened == TRxChain::fdOk) {
            FReceiver->DisplayPause = 0;
            FastDecodingButton->SetDown(c.FastDecoding != 0);
            FastDecodingButton->SetEnabled(true);
            uint64_t nextPump = 0;
            FPaneLink->Hold(true);
            while (c.FileDataLeft()) {
                // One step of 2048 samples at the file's reduced rate, at least 100 ms long unless
                // FastD is down; the window's messages are handled between steps. A fast step takes
                // a fraction of a millisecond: then the messages (and with them the painting of the
                // receive pane) are handled once per FastPumpInterval, which keeps the window as
                // lively as the eye follows and the decoding nearly as fast as without a window.
                const uint64_t start = Windows::GetTickCount64();
                const uint64_t due = start + 100;
                DecodeFileStep();
                do {
                    if (c.SoundFifo.GetItemCount() > 0) ProcessSoundBuffers();
                    if (c.FastDecoding && Windows::GetTickCount64() < nextPump) break;
                    FPaneLink->Flush();
                    Forms::Application->ProcessMessages();
                    nextPump = Windows::GetTickCount64() + FastPumpInterval;
                    if (c.FastDecoding) break;
                    Windows::Sleep(30);
                } while (Windows::GetTickCount64() < due);
                if (c.Closing || StopFileRequest) break;
            }
            c.FinishFileDecoding();
            FPaneLink->Hold(false);
        }
    }
    DecodeFromFile1->SetEnabled(true);
    StopDecodingFromFile1->SetEnabled(false);
    c.FastDecoding = 0;
    StopFileRequest = 0;
    FastDecodingButton->SetDown(false);
    FastDecodingButton->SetEnabled(false);
    FReceiver->DisplayPause = 0;
    FDecodingFile = false;
}

void TRxForm::DecodeFileStep() {
    FFileStepBusy = true;
    FLastFileStep = Windows::GetTickCount64();
    FChain->DecodeFileStep();
    FFileStepBusy = false;
}

void TRxForm::RunStalledFileSteps() {
    TRxChain& c = *FChain;
    // The loop is held under a box or dialog: one step a tick (the loop's own pace), or with FastD
    // as many as fit in a pump interval.
    const uint64_t end = Windows::GetTickCount64() + FastPumpInterval;
    do {
        if (!c.FileDataLeft() || c.Closing || StopFileRequest) break;
        DecodeFileStep();
    } while (c.FastDecoding && Windows::GetTickCount64() < end);
    FPaneLink->Flush();
}

void TRxForm::RefuseFile(const AnsiString& Text, const AnsiString& FileName, const AnsiString& Reason) {
    FViewLink->ShowMessage(Text + "\n" + Rxstore::ShownPath(FileName) + ": " + Reason, "File Error");
}

void TRxForm::StopDecodingFromFile1Click(TObject*) {
    StopFileRequest = 1;
}

void TRxForm::FastDecodingButtonClick(TObject*) {
    FChain->FastDecoding = FChain->FastDecoding ? 0 : 1;
    FastDecodingButton->SetDown(FChain->FastDecoding != 0);
}

void TRxForm::OpenWaveCaptureFile1Click(TObject*) {
    FReceiver->DisplayPause = MenuPause;
    if (FOpeningCapture) return;
    FOpeningCapture = true;
    SaveBufferDialog->SetTitle("Open wave capture file");
    SaveBufferDialog->SetOptions({ofOverwritePrompt, ofHideReadOnly, ofNoChangeDir, ofNoReadOnlyReturn});
    SaveBufferDialog->SetFilter("Wave files|*.wav|All files|*.*");
    // The dialog is shared with Save Buffer: a name typed without extension is a WAV file here.
    SaveBufferDialog->SetDefaultExt("wav");
    if (SaveBufferDialog->Execute()) {
        OpenWaveCaptureFile1->SetEnabled(false);
        if (FChain->OpenWaveCapture(SaveBufferDialog->GetFileName()) != 0) {
            FViewLink->ShowMessage("Wave File Open Error!", "File Error");
            OpenWaveCaptureFile1->SetEnabled(true);
        } else {
            CloseWaveCaptureFile1->SetEnabled(true);
            SetStatus(CapturePanel, "W.Capt");
        }
    }
    FReceiver->DisplayPause = 0;
    FOpeningCapture = false;
}

void TRxForm::CloseWaveCaptureFile1Click(TObject*) {
    if (FClosingCapture) return;
    FClosingCapture = true;
    const int32_t result = FChain->CloseWaveCapture();
    if (result != 0)
        FViewLink->ShowMessage("There was errors in wave capture file!", "File Error");
    else
        FViewLink->ShowMessage("Wave capture file was closed", "File Closed");
    CloseWaveCaptureFile1->SetEnabled(false);
    OpenWaveCaptureFile1->SetEnabled(true);
    SetStatus(CapturePanel, "");
    FReceiver->DisplayPause = 0;
    FClosingCapture = false;
}

void TRxForm::ClearBuffer1Click(TObject*) {
    FReceiver->DisplayPause = 0;
    RxMemo->Clear();
}

void TRxForm::RxMemoMouseDown(TObject*, TMouseButton, TShiftState, int, int) {
    FReceiver->DisplayPause = 0;
    MemoMouseHeld = 1;
}

void TRxForm::RxMemoMouseUp(TObject*, TMouseButton, TShiftState, int, int) {
    MemoMouseHeld = 0;
}

void TRxForm::SaveBuffer1Click(TObject*) {
    if (SavingBuffer) return;
    SavingBuffer = 1;
    SaveBufferDialog->SetTitle("Save buffer to file");
    SaveBufferDialog->SetFilter("Text files|*.txt|All files|*.*");
    SaveBufferDialog->SetDefaultExt("txt");
    SaveBufferDialog->SetOptions({ofOverwritePrompt, ofHideReadOnly, ofNoChangeDir, ofNoReadOnlyReturn});
    if (!SaveBufferDialog->Execute()) {
        SavingBuffer = 0;
        return;
    }
    // The text goes to a new file beside the chosen one, which replaces the chosen one once it is
    // complete, so that a failed save never leaves a half-written file.
    const std::filesystem::path target(SaveBufferDialog->GetFileName());
    const std::filesystem::path temporary = target.string() + ".~tmp";
    std::error_code ec;
    FILE* f = nullptr;
    try {
        f = std::fopen(temporary.c_str(), "wb");
        if (!f) {
            FViewLink->ShowMessage("File Open Error!", "File Error");
            SavingBuffer = 0;
            return;
        }
        // CharCount bytes of the whole text (breaks as CR LF, style codes included), in one write.
        const size_t n = size_t(std::max(RxMemo->getCharCount(), 0));
        const AnsiString text = RxMemo->GetLines()->GetTextStr();
        const size_t count = std::min(n, text.size());
        const bool written = count == 0 || std::fwrite(text.data(), 1, count, f) == count;
        const bool closed = std::fclose(f) == 0;
        f = nullptr;
        if (!written || !closed || count < n) {
            std::filesystem::remove(temporary, ec);
            FViewLink->ShowMessage("File Write Error!", "File Error");
            SavingBuffer = 0;
            return;
        }
        // A file that is replaced keeps its permissions and owner.
        Sysutils::KeepFileModeAndOwner(target.string(), temporary.string());
        std::filesystem::rename(temporary, target, ec);
        if (ec) throw std::filesystem::filesystem_error("rename", temporary, target, ec);
    } catch (...) {
        if (f) std::fclose(f);
        std::filesystem::remove(temporary, ec);
        FViewLink->ShowMessage("Error while saving buffer!", "File Error");
    }
    SavingBuffer = 0;
}
