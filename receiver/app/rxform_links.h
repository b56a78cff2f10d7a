// The main window's side of the links of rxlinks.h: the receive pane, the message tree and the
// window's own outputs. Private to the window's sources.
#pragma once

#include "controls/tree/cltree.h"
#include "receiver/app/rxform.h"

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

// The message tree TreeView1 as the receiver files into it: each node is a TClTreeItem of the tree.
// A new date item is shown expanded, so that a day's files are seen as they arrive.
class TRxForm::TTreeLink : public TRxMessageTree {
public:
    explicit TTreeLink(TRxForm& Form) : FForm(Form) {}

    static TRxTreeNode Node(TClTreeItem* Item) { return reinterpret_cast<TRxTreeNode>(Item); }
    static TClTreeItem* Of(TRxTreeNode Node) { return reinterpret_cast<TClTreeItem*>(Node); }

    TRxTreeNode GetFocused() override;
    void SetFocused(TRxTreeNode Item) override;
    void Clear() override;
    int32_t GetRootCount() override;
    TRxTreeNode GetRootItem(int32_t Index) override;
    TRxTreeNode Add(TRxTreeNode Item, const WideString& Text) override;
    TRxTreeNode AddChild(TRxTreeNode Item, const WideString& Text) override;
    TRxTreeNode Insert(TRxTreeNode Item, const WideString& Text) override;
    TRxTreeNode InsertAfter(TRxTreeNode Item, const WideString& Text) override;
    WideString GetText(TRxTreeNode Item) override;
    int32_t GetCount(TRxTreeNode Item) override;
    TRxTreeNode GetItems(TRxTreeNode Item, int32_t Index) override;
    TRxTreeNode GetParent(TRxTreeNode Item) override;
    void SetImageIndex(TRxTreeNode Item, int32_t Index) override;
    int32_t GetImageIndex(TRxTreeNode Item) override;
    void AfterSelectionChange() override { FForm.TreeView1AfterSelectionChange(nullptr); }
    bool IsInView(TRxTreeNode Item) override;
    void ScrollIntoView(TRxTreeNode Item) override;

private:
    // A new item: a date item (at root level) is expanded.
    TRxTreeNode Made(TClTreeItem* Item);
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

// The zoom of the picture viewer PxImageView1, as the settings keep it.
class TRxForm::TImageViewLink : public TRxImageView {
public:
    explicit TImageViewLink(TRxForm& Form) : FForm(Form) {}
    void SetZoom(double Zoom) override;
    double GetZoom() override;

private:
    TRxForm& FForm;
};
