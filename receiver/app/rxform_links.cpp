// The panes and outputs behind the receiver state's links.
#include "receiver/app/rxform_links.h"

#include "platform/rtl/codepages.h"

#include <algorithm>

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

TRxTreeNode TRxForm::TTreeLink::GetRootItem(int32_t Index) {
    return Node(FRoot.Children.at(size_t(Index)).get());
}

TRxTreeNode TRxForm::TTreeLink::GetItems(TRxTreeNode Item, int32_t Index) {
    return Node(Of(Item)->Children.at(size_t(Index)).get());
}

size_t TRxForm::TTreeLink::IndexOf(TItem* Item) {
    const auto& v = Item->Parent->Children;
    return size_t(std::find_if(v.begin(), v.end(), [&](const auto& p) { return p.get() == Item; }) -
                  v.begin());
}

TRxTreeNode TRxForm::TTreeLink::Place(TItem* Parent, size_t Index, const WideString& Text) {
    auto item = std::make_unique<TItem>();
    item->Text = Text;
    item->Parent = Parent;
    TItem* raw = item.get();
    Parent->Children.insert(Parent->Children.begin() + std::ptrdiff_t(Index), std::move(item));
    return Node(raw);
}

TRxTreeNode TRxForm::TTreeLink::Add(TRxTreeNode Item, const WideString& Text) {
    TItem* parent = Item ? Of(Item)->Parent : &FRoot;
    return Place(parent, parent->Children.size(), Text);
}

TRxTreeNode TRxForm::TTreeLink::AddChild(TRxTreeNode Item, const WideString& Text) {
    TItem* parent = Item ? Of(Item) : &FRoot;
    return Place(parent, parent->Children.size(), Text);
}

TRxTreeNode TRxForm::TTreeLink::Insert(TRxTreeNode Item, const WideString& Text) {
    if (!Item) return Place(&FRoot, 0, Text);
    return Place(Of(Item)->Parent, IndexOf(Of(Item)), Text);
}

TRxTreeNode TRxForm::TTreeLink::InsertAfter(TRxTreeNode Item, const WideString& Text) {
    if (!Item) return Place(&FRoot, 0, Text);
    return Place(Of(Item)->Parent, IndexOf(Of(Item)) + 1, Text);
}

void TRxForm::TTreeLink::Refresh() {
    TStrings* lines = FForm.TreeView1->GetItems();
    lines->BeginUpdate();
    lines->Clear();
    for (const auto& day : FRoot.Children) {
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
