// The main window's side of the links of rxlinks.h: the receive pane, the message tree and the
// window's own outputs. Private to the window's sources.
#pragma once

#include "receiver/app/rxform.h"
#include "receiver/app/rxtreemodel.h"

// The receive pane RxMemo: each decoded character is appended at the end of its text without moving
// the view of a user who scrolled back and without losing the user's selection.
//
// While a file is decoded the characters of a step are held and appended together before the
// window handles its messages (Hold, Flush): the pane shows the same text, without the work of
// one pane update per character at the speed of fast decoding.
class TRxForm::TPaneLink : public TRxPane {
public:
    explicit TPaneLink(TRxForm& Form) : FForm(Form) {}
    void AppendText(const AnsiString& P) override;
    void Clear() override {
        FPending.clear();
        FForm.RxMemo->Clear();
    }
    int32_t GetCharCount() override {
        Flush();
        return FForm.RxMemo->getCharCount();
    }
    AnsiString GetText() override {
        Flush();
        return FForm.RxMemo->GetLines()->GetTextStr();
    }
    // Holds the characters from now on (true), or appends what is held and stops holding (false).
    void Hold(bool Value) {
        if (!Value) Flush();
        FHold = Value;
    }
    // Appends the characters held so far.
    void Flush();

private:
    TRxForm& FForm;
    bool FHold = false;
    AnsiString FPending;
};

// The message tree TreeView1: the items as the receiver files them, listed day by day with their
// files indented below; the focused item is the selected line.
class TRxForm::TTreeLink : public TRxTreeModel {
public:
    explicit TTreeLink(TRxForm& Form) : FForm(Form) {}
    // A file was filed (the focus kept where it was): the list shows it and the viewer follows.
    void AfterSelectionChange() override;
    // Lists the items in TreeView1 again, the focused one selected.
    void Refresh();
    // The user selected a line of TreeView1: its item becomes the focused one.
    void LineSelected(int Line);

private:
    TRxForm& FForm;
    // The item of each line of TreeView1.
    std::vector<TItem*> FLines;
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

// The zoom of the picture viewer PxImageView1, as the settings keep it.
class TRxForm::TImageViewLink : public TRxImageView {
public:
    explicit TImageViewLink(TRxForm& Form) : FForm(Form) {}
    void SetZoom(double Zoom) override;
    double GetZoom() override;

private:
    TRxForm& FForm;
};
