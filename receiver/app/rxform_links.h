// The main window's side of the links of rxlinks.h: the receive pane, the message tree and the
// window's own outputs. Private to the window's sources.
#pragma once

#include "receiver/app/rxform.h"
#include "receiver/app/rxtreemodel.h"

// The receive pane RxMemo: each decoded character is appended at the end of its text without moving
// the view of a user who scrolled back and without losing the user's selection.
class TRxForm::TPaneLink : public TRxPane {
public:
    explicit TPaneLink(TRxForm& Form) : FForm(Form) {}
    void AppendText(const AnsiString& P) override;
    void Clear() override { FForm.RxMemo->Clear(); }
    int32_t GetCharCount() override { return FForm.RxMemo->getCharCount(); }
    AnsiString GetText() override { return FForm.RxMemo->GetLines()->GetTextStr(); }

private:
    TRxForm& FForm;
};

// The message tree TreeView1: the items as the receiver files them, listed day by day with their
// files indented below.
class TRxForm::TTreeLink : public TRxTreeModel {
public:
    explicit TTreeLink(TRxForm& Form) : FForm(Form) {}
    void AfterSelectionChange() override { Refresh(); }
    // Lists the items in TreeView1 again.
    void Refresh();

private:
    TRxForm& FForm;
};

// Message boxes, status panels and the Start/Stop button.
class TRxForm::TViewLink : public TRxView {
public:
    explicit TViewLink(TRxForm& Form) : FForm(Form) {}
    void ShowMessage(const AnsiString& Text, const AnsiString& Caption) override;
    void SetStatusText(int32_t Panel, const AnsiString& Text) override { FForm.SetStatus(Panel, Text); }
    void SetStartStopButton(const AnsiString& Caption, bool Enabled) override;

private:
    TRxForm& FForm;
};
