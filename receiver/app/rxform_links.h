// The main window's side of the links of rxlinks.h: the receive pane, the message tree and the
// window's own outputs. Private to the window's sources.
#pragma once

#include "receiver/app/rxform.h"
#include "receiver/app/rxtreemodel.h"

// The receive pane RxMemo. The pane's text is kept whole here (its characters and length are what
// the framer reads back); the window shows its last part, at most ShownLimit characters, so that a
// pane that runs for days stays as quick as on its first line.
class TRxForm::TPaneLink : public TRxPane {
public:
    static constexpr size_t ShownLimit = 32768;
    explicit TPaneLink(TRxForm& Form) : FForm(Form) {}
    void AppendText(const AnsiString& P) override;
    void Clear() override;
    int32_t GetCharCount() override { return int32_t(FText.size()); }
    AnsiString GetText() override { return FText; }

private:
    TRxForm& FForm;
    AnsiString FText;
    // Characters of FText the window shows.
    size_t FShown = 0;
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
