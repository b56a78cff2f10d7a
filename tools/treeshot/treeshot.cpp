// treeshot: shows a form with two of the library's trees and writes what the window system shows. On
// the left a message tree as the receiver keeps it (a root per day, a row per received message with
// the picture of its kind, one day collapsed, a message focused); on the right the same store with
// size and kind columns under a header with a sort mark and a filter sign, sorted as the mark says,
// stripes and dividers, scrolled a little. With "sorted" after the file name the store is drawn in bar
// style and sorted by kind, then by the newest first (two sort marks).
//
//   tests/platform/gui/desktop/with_desktop.sh build/tools/treeshot/treeshot /tmp/treeshot.png
//   tests/platform/gui/desktop/with_desktop.sh build/tools/treeshot/treeshot /tmp/sorted.png sorted
//   tests/platform/gui/desktop/with_desktop.sh build/tools/treeshot/treeshot /tmp/cells.png cells
//
// With "cells" each message of the store gets two columns of cell controls: a check box (checked,
// grayed or clear) and a progress bar (a quarter to all of it), and the first one a push button.
//
// With "resizing" the store's first column is being widened by 40 pixels (the tracking line stands at
// its new edge, down the header and the rows); with "dragging" the store's size column is being dragged
// 30 pixels to the right (its picture over the header).
//
// It writes treeshot.png (the form, grabbed from the window system) and treeshot.layer.png (the same
// composed from the layer's retained images).
#include "controls/tree/cltree.h"
#include "controls/tree/cltree_cellctl.h"
#include "controls/tree/cltree_view.h"
#include "platform/gui/extctrls.h"
#include "platform/gui/forms.h"
#include "platform/gui/imglist.h"
#include "platform/gui/testsupport.h"
#include "platform/gui/winmsgs.h"
#include "tools/windowshot.h"

#include <string>

namespace {

enum TKind { kNavtex, kRtty, kFax, kDsc, kDay };

// A 16 by 16 picture of a kind of message (a sheet with a coloured head, a weather chart, a call bell)
// or of a day (a calendar leaf), on fuchsia, which the list leaves out.
void DrawKind(TCanvas* C, TKind Kind) {
    C->GetBrush()->SetColor(clFuchsia);
    C->FillRect(TRect{0, 0, 16, 16});
    C->GetPen()->SetColor(TColor(0x505050));
    auto sheet = [&](TColor Head) {
        C->GetBrush()->SetColor(clWhite);
        C->Rectangle(2, 1, 14, 15);
        C->GetBrush()->SetColor(Head);
        C->FillRect(TRect{3, 2, 13, 5});
    };
    switch (Kind) {
    case kNavtex:
    case kRtty:
        sheet(Kind == kNavtex ? TColor(0xC06020) : TColor(0x208020));
        C->GetPen()->SetColor(TColor(0x909090));
        for (int y = 7; y <= 12; y += 2) {
            C->MoveTo(4, y);
            C->LineTo(y == 12 ? 9 : 12, y);
        }
        break;
    case kFax:
        sheet(TColor(0xE0B070));
        C->GetBrush()->SetColor(TColor(0x40A040));
        C->GetPen()->SetColor(TColor(0x40A040));
        C->Polygon({TPoint{3, 13}, TPoint{6, 8}, TPoint{9, 11}, TPoint{12, 7}, TPoint{12, 13}});
        break;
    case kDsc:
        C->GetBrush()->SetColor(TColor(0x2020D0));
        C->GetPen()->SetColor(TColor(0x101080));
        C->Ellipse(1, 1, 15, 15);
        C->GetBrush()->SetColor(clWhite);
        C->GetPen()->SetColor(clWhite);
        C->Ellipse(6, 6, 10, 10);
        break;
    case kDay:
        C->GetBrush()->SetColor(clWhite);
        C->Rectangle(1, 2, 15, 15);
        C->GetBrush()->SetColor(TColor(0x3030C0));
        C->FillRect(TRect{2, 3, 14, 6});
        C->GetPen()->SetColor(TColor(0x808080));
        for (int y = 8; y <= 12; y += 2)
            for (int x = 3; x <= 11; x += 2) {
                C->MoveTo(x, y);
                C->LineTo(x + 1, y);
            }
        break;
    }
}

TImageList* KindImages(TComponent* Owner) {
    auto* list = new TImageList(Owner);
    list->SetSize(16, 16);
    for (TKind kind : {kNavtex, kRtty, kFax, kDsc, kDay}) {
        TBitmap picture;
        picture.SetSize(16, 16);
        DrawKind(picture.GetCanvas(), kind);
        list->AddMasked(&picture, clFuchsia);
    }
    return list;
}

// Six days of messages, the second day's third message returned (to be focused).
TClTreeItem* FillStore(TClTree* Tree, bool Columns) {
    const char16_t* kinds[] = {u"NAVTEX", u"RTTY", u"Weather fax", u"DSC call"};
    TClTreeItems* items = Tree->GetItems();
    items->BeginUpdate();
    TClTreeItem* focus = nullptr;
    for (int day = 0; day < 6; ++day) {
        std::u16string label = u"0" + std::u16string(1, char16_t(u'1' + day)) + u" May 2024";
        TClTreeItem* root = items->AddChild(nullptr, label);
        root->SetImageIndex(kDay);
        if (Columns) {
            root->GetColText()->Add(u"");
            root->GetColText()->Add(u"4 files");
        }
        for (int file = 0; file < 4; ++file) {
            std::u16string time = u"1" + std::u16string(1, char16_t(u'0' + day)) + u":0" +
                                  std::u16string(1, char16_t(u'0' + file * 2)) + u":17";
            TClTreeItem* item = items->AddChild(root, time);
            item->SetImageIndex((file + day) % 4);
            if (Columns) {
                item->GetColText()->Add(std::u16string(1, char16_t(u'1' + file + day)) + u"2 kB");
                item->GetColText()->Add(kinds[(file + day) % 4]);
            }
            if (day == 1 && file == 2) focus = item;
        }
        if (day != 2) root->Expand(false);
    }
    items->EndUpdate();
    return focus;
}

} // namespace

int main(int argc, char** argv) {
    std::string out = argc > 1 ? argv[1] : "treeshot.png";
    const bool sorted = argc > 2 && std::string(argv[2]) == "sorted";
    const bool cells = argc > 2 && std::string(argv[2]) == "cells";
    const bool resizing = argc > 2 && std::string(argv[2]) == "resizing";
    const bool dragging = argc > 2 && std::string(argv[2]) == "dragging";
    std::string base = out.substr(0, out.rfind('.'));
    GuiTest::StartHeadless(argc, argv);
    Forms::Application->Initialize();
    Forms::Application->SetTitle("treeshot");

    auto* form = new TForm(nullptr);
    form->SetCaption("Kelvor tree");
    form->SetBounds(60, 60, cells ? 820 : 620, 300);
    TImageList* images = KindImages(form);

    // The receiver's message tree: the defaults, with the kinds' pictures.
    auto* messages = new TClTree(form);
    messages->SetParent(form);
    messages->SetAlign(alLeft);
    messages->SetWidth(220);
    messages->SetImages(images);
    TClTreeItem* focus = FillStore(messages, false);

    auto* splitter = new TPanel(form);
    splitter->SetParent(form);
    splitter->SetAlign(alLeft);
    splitter->SetWidth(6);
    splitter->SetBevelOuter(bvNone);

    auto* store = new TClTree(form);
    store->SetParent(form);
    store->SetAlign(alClient);
    store->SetImages(images);
    const char16_t* captions[] = {u"Received", u"Size", u"Kind"};
    const int widths[] = {140, 70, 90};
    for (int i = 0; i < 3; ++i) {
        TClHeaderSection* section = store->GetHeaderSections()->AddSection();
        section->SetText(captions[i]);
        section->SetWidth(widths[i]);
    }
    store->GetHeaderSections()->GetSection(1)->SetAlignment(hsaRight);
    // The header's marks: the newest messages first, and a filter on the kind.
    store->GetHeaderSections()->GetSection(0)->SetSortMode(hsmDescend);
    store->GetHeaderSections()->GetSection(2)->SetFilterEnabled(true);
    store->SetAutoResizeColumns(false);
    store->SetShowColumns(true);
    store->SetStripedItems(true);
    store->SetStripedEvenColor(TColor(0xFFFFFF));
    store->SetStripedOddColor(TColor(0xF4EEE8));
    store->SetHorizontalLines(true);
    store->SetVerticalLines(true);
    if (cells) {
        for (const char16_t* caption : {u"Keep", u"Saved"}) {
            TClHeaderSection* section = store->GetHeaderSections()->AddSection();
            section->SetText(caption);
            section->SetWidth(90);
        }
    }
    TClTreeItem* storeFocus = FillStore(store, true);
    if (cells) {
        int n = 0;
        for (int i = 0; i < store->GetItems()->GetCount(); ++i) {
            TClTreeItem* item = store->GetItems()->GetItem(i);
            if (item->GetParent() == nullptr) continue;
            item->SetUseStyles(true);
            for (int column = 1; column <= 4; ++column)
                item->AddStyle()->SetOwnerColors(false);
            auto* keep = new TClCellCheckBox(nullptr);
            keep->SetAllowGrayed(true);
            keep->SetState(n % 3 == 0 ? cbChecked : n % 3 == 1 ? cbGrayed : cbUnchecked);
            keep->SetCaption(u"keep");
            item->GetStyles(2)->SetControl(keep);
            if (n == 0) {
                auto* open = new TClCellButton(nullptr);
                open->SetCaption(u"Open");
                item->GetStyles(3)->SetControl(open);
            } else {
                auto* saved = new TClCellProgressBar(nullptr);
                saved->SetValue(25 * (n % 4 + 1));
                item->GetStyles(3)->SetControl(saved);
            }
            ++n;
        }
    }
    // In the order its sort mark shows: the newest messages first.
    store->Sort(true);
    if (sorted) {
        // By kind, and within a kind the newest first; children sort within their day.
        store->SetBarStyle(true);
        store->SetStripedItems(false);
        store->SetSortSection(2);
        store->GetHeaderSections()->GetSection(2)->SetSortMode(hsmAscend);
        store->AddSortSection(0, false);
        store->Sort(true);
    }

    GuiTest::ShowAndPaint(form);
    messages->SetFocused(focus);
    store->SetFocused(storeFocus);
    store->SetVPosition(3);
    messages->GetView()->SetFocus();
    GuiTest::PumpUntilIdle();
    if (resizing || dragging) {
        // The mouse held down on the store's header: on the first column's edge, or inside the second.
        TClHeader* header = store->GetHeader();
        header->SetAllowDrag(dragging);
        const int from = resizing ? 138 : 175;
        header->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from, 8));
        header->Perform(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(from + (resizing ? 40 : 30), 8));
        GuiTest::PumpUntilIdle();
    }
    int status = Windowshot::ShootWindow("treeshot", form->GetHandle(), out, base + ".layer.png");
    delete form;
    return status;
}
