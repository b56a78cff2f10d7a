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

TRxTreeNode TRxForm::TTreeLink::GetFocused() {
    return Node(FForm.TreeView1->GetFocused());
}

void TRxForm::TTreeLink::SetFocused(TRxTreeNode Item) {
    FForm.TreeView1->SetFocused(Of(Item));
}

void TRxForm::TTreeLink::Clear() {
    FForm.TreeView1->GetItems()->Clear();
}

int32_t TRxForm::TTreeLink::GetRootCount() {
    return FForm.TreeView1->GetItems()->GetRootCount();
}

TRxTreeNode TRxForm::TTreeLink::GetRootItem(int32_t Index) {
    return Node(FForm.TreeView1->GetItems()->GetRootItem(Index));
}

TRxTreeNode TRxForm::TTreeLink::Made(TClTreeItem* Item) {
    if (Item && !Item->GetParent()) Item->SetExpanded(true);
    return Node(Item);
}

TRxTreeNode TRxForm::TTreeLink::Add(TRxTreeNode Item, const WideString& Text) {
    return Made(FForm.TreeView1->GetItems()->Add(Of(Item), Text));
}

TRxTreeNode TRxForm::TTreeLink::AddChild(TRxTreeNode Item, const WideString& Text) {
    return Made(FForm.TreeView1->GetItems()->AddChild(Of(Item), Text));
}

TRxTreeNode TRxForm::TTreeLink::Insert(TRxTreeNode Item, const WideString& Text) {
    return Made(FForm.TreeView1->GetItems()->Insert(Of(Item), Text));
}

TRxTreeNode TRxForm::TTreeLink::InsertAfter(TRxTreeNode Item, const WideString& Text) {
    return Made(FForm.TreeView1->GetItems()->InsertAfter(Of(Item), Text));
}

WideString TRxForm::TTreeLink::GetText(TRxTreeNode Item) {
    return Of(Item)->GetText();
}

int32_t TRxForm::TTreeLink::GetCount(TRxTreeNode Item) {
    return Of(Item)->GetCount();
}

TRxTreeNode TRxForm::TTreeLink::GetItems(TRxTreeNode Item, int32_t Index) {
    return Node(Of(Item)->GetItems(Index));
}

TRxTreeNode TRxForm::TTreeLink::GetParent(TRxTreeNode Item) {
    return Node(Of(Item)->GetParent());
}

bool TRxForm::TTreeLink::IsInView(TRxTreeNode Item) {
    return FForm.TreeView1->IsInView(Of(Item));
}

void TRxForm::TTreeLink::ScrollIntoView(TRxTreeNode Item) {
    FForm.TreeView1->EnsureVisibleBottom(Of(Item));
}

void TRxForm::TTreeLink::SetImageIndex(TRxTreeNode Item, int32_t Index) {
    Of(Item)->SetImageIndex(Index);
}

int32_t TRxForm::TTreeLink::GetImageIndex(TRxTreeNode Item) {
    return Of(Item)->GetImageIndex();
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
    FForm.ShowReceiverBox(Text, Caption);
}

// ---- Boxes of the receiver ----

void TRxForm::ShowReceiverBox(const AnsiString& Text, const AnsiString& Caption) {
    if (!FChain->BlockStepBusy && !FFileStepBusy) {
        Windows::MessageBox(HandleAllocated() ? GetHandle() : nullptr, Text.c_str(), Caption.c_str(), MB_OK);
        return;
    }
    // Inside the receive chain: a modal box here would hold the chain (its busy flag turns every
    // drain away) until someone clicks. The box waits for the window's message loop instead.
    FPendingBoxes.emplace_back(Text, Caption);
    if (HandleAllocated()) Windows::PostMessage(GetHandle(), WM_SHOWBOXES, 0, 0);
}

void TRxForm::WMShowBoxes(TMessage&) {
    // A box that is showing shows the ones raised meanwhile after it.
    if (FShowingBoxes) return;
    FShowingBoxes = true;
    while (!FPendingBoxes.empty() && !FChain->Closing) {
        const auto [text, caption] = FPendingBoxes.front();
        FPendingBoxes.pop_front();
        Windows::MessageBox(GetHandle(), text.c_str(), caption.c_str(), MB_OK);
    }
    FShowingBoxes = false;
}

void TRxForm::TViewLink::SetStartStopButton(const AnsiString& Caption, bool Enabled) {
    FForm.StartStopButton->SetCaption(Caption);
    FForm.StartStopButton->SetEnabled(Enabled);
}
