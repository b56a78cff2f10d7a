// The panes and outputs behind the receiver state's links.
#include "receiver/app/rxform_links.h"

#include "platform/rtl/codepages.h"

// ---- Receive pane ----

void TRxForm::TPaneLink::AppendText(const AnsiString& P) {
    if (P.empty()) return;
    FText += P;
    TMemo* memo = FForm.RxMemo;
    if (FShown + P.size() > ShownLimit) {
        // Only the last half of the limit stays on show, from a line start.
        size_t from = FText.size() - ShownLimit / 2;
        const size_t line = FText.find("\r\n", from);
        if (line != AnsiString::npos) from = line + 2;
        memo->SetText(FText.substr(from));
        FShown = FText.size() - from;
    } else {
        memo->SetSelStart(int(FShown));
        memo->SetSelLength(0);
        memo->SetSelText(P);
        FShown += P.size();
    }
}

void TRxForm::TPaneLink::Clear() {
    FText.clear();
    FShown = 0;
    FForm.RxMemo->Clear();
}

// ---- Message tree ----

void TRxForm::TTreeLink::Refresh() {
    TStrings* lines = FForm.TreeView1->GetItems();
    lines->BeginUpdate();
    lines->Clear();
    for (const auto& day : Root.Children) {
        lines->Add(Codepages::WideToAnsi(day->Text));
        for (const auto& file : day->Children)
            lines->Add("    " + Codepages::WideToAnsi(file->Text));
    }
    lines->EndUpdate();
}

// ---- Window outputs ----

void TRxForm::TViewLink::ShowMessage(const AnsiString& Text, const AnsiString& Caption) {
    Windows::MessageBox(FForm.HandleAllocated() ? FForm.GetHandle() : nullptr, Text.c_str(), Caption.c_str(),
                        MB_OK);
}

void TRxForm::TViewLink::SetStartStopButton(const AnsiString& Caption, bool Enabled) {
    FForm.StartStopButton->SetCaption(Caption);
    FForm.StartStopButton->SetEnabled(Enabled);
}
