// The panes and outputs behind the receiver state's links.
#include "receiver/app/rxform_links.h"

#include "imaging/views/pximageview.h"
#include "platform/rtl/codepages.h"

// ---- Receive pane ----

void TRxForm::TPaneLink::AppendText(const AnsiString& P) {
    if (FHold) {
        FPending += P;
        return;
    }
    AppendToPane(FForm.RxMemo, P, FForm.MemoMouseHeld == 1);
}

void TRxForm::TPaneLink::Flush() {
    if (FPending.empty()) return;
    const AnsiString text = std::move(FPending);
    FPending.clear();
    AppendToPane(FForm.RxMemo, text, FForm.MemoMouseHeld == 1);
}

void TRxForm::AppendToPane(TStyleMemo* Pane, const AnsiString& P, bool KeepCaret) {
    TStyleMemo* m = Pane;
    // Before any change: the display lines, the top line, the rows the pane shows and the selection.
    const int32_t n = m->GetLines()->GetCount();
    const int32_t top = m->getTopLine();
    const int32_t lh = m->getLineHeight();
    const int32_t rows = lh > 0 ? m->GetHeight() / lh : 0;
    const int32_t selStart = m->getSelStart();
    const int32_t selLength = m->getSelLength();
    // A pane that shows its last lines follows the end.
    const bool follow = top + rows - 1 >= n - 2;
    m->BeginUpdate();
    if (!P.empty()) {
        m->setSelStart(m->getCharCount());
        m->setSelLength(0);
        m->setSelText(P);
    }
    if (!follow) m->setTopLine(top);
    // The user's selection, or the caret while a mouse button is held in the pane.
    if (selLength != 0 || KeepCaret) {
        m->setSelStart(selStart);
        m->setSelLength(selLength);
    }
    m->EndUpdate();
    if (follow && !P.empty()) m->ScrollInView();
}

// ---- Message tree ----

void TRxForm::TTreeLink::AfterSelectionChange() {
    Refresh();
    FForm.TreeView1AfterSelectionChange(nullptr);
}

void TRxForm::TTreeLink::Refresh() {
    TStrings* lines = FForm.TreeView1->GetItems();
    lines->BeginUpdate();
    lines->Clear();
    FLines.clear();
    int selected = -1;
    auto add = [&](TItem* Item, const AnsiString& Indent) {
        if (Item == Focused) selected = int(FLines.size());
        lines->Add(Indent + Codepages::WideToAnsi(Item->Text));
        FLines.push_back(Item);
    };
    for (const auto& day : Root.Children) {
        add(day.get(), "");
        for (const auto& file : day->Children)
            add(file.get(), "    ");
    }
    lines->EndUpdate();
    FForm.TreeView1->SetItemIndex(selected);
}

void TRxForm::TTreeLink::LineSelected(int Line) {
    Focused = Line >= 0 && size_t(Line) < FLines.size() ? FLines[size_t(Line)] : nullptr;
}

// ---- Picture viewer ----

void TRxForm::TImageViewLink::SetZoom(double Zoom) {
    FForm.PxImageView1->SetZoom(Zoom);
}

double TRxForm::TImageViewLink::GetZoom() {
    return FForm.PxImageView1->GetZoom();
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
