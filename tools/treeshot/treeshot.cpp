// treeshot: shows a form with the library's tree (a message store by day, with size and kind columns,
// stripes, dividers and a selected row, scrolled a little) and writes what the window system shows.
//
//   tests/platform/gui/desktop/with_desktop.sh build/tools/treeshot/treeshot /tmp/treeshot.png
//
// It writes treeshot.png (the form, grabbed from the window system) and treeshot.layer.png (the same
// composed from the layer's retained images).
#include "controls/tree/cltree.h"
#include "platform/gui/forms.h"
#include "platform/gui/testsupport.h"
#include "tools/windowshot.h"

#include <string>

int main(int argc, char** argv) {
    std::string out = argc > 1 ? argv[1] : "treeshot.png";
    std::string base = out.substr(0, out.rfind('.'));
    GuiTest::StartHeadless(argc, argv);
    Forms::Application->Initialize();
    Forms::Application->SetTitle("treeshot");

    auto* form = new TForm(nullptr);
    form->SetCaption("Kelvor tree");
    form->SetBounds(60, 60, 360, 260);
    auto* tree = new TClTree(form);
    tree->SetParent(form);
    tree->SetAlign(alClient);
    const char16_t* captions[] = {u"Received", u"Size", u"Kind"};
    const int widths[] = {130, 70, 90};
    for (int i = 0; i < 3; ++i) {
        TClHeaderSection* section = tree->GetHeaderSections()->AddSection();
        section->SetText(captions[i]);
        section->SetWidth(widths[i]);
    }
    tree->GetHeaderSections()->GetSection(1)->SetAlignment(hsaRight);
    tree->SetAutoResizeColumns(false);
    tree->SetShowColumns(true);
    tree->SetStripedItems(true);
    tree->SetStripedEvenColor(TColor(0xFFFFFF));
    tree->SetStripedOddColor(TColor(0xF4EEE8));
    tree->SetHorizontalLines(true);
    tree->SetVerticalLines(true);

    const char16_t* kinds[] = {u"NAVTEX", u"RTTY", u"Weather fax", u"DSC call"};
    TClTreeItems* items = tree->GetItems();
    items->BeginUpdate();
    TClTreeItem* focus = nullptr;
    for (int day = 0; day < 6; ++day) {
        std::u16string label = u"0" + std::u16string(1, char16_t(u'1' + day)) + u" May 24";
        TClTreeItem* root = items->AddChild(nullptr, label);
        root->GetColText()->Add(u"");
        root->GetColText()->Add(u"4 files");
        for (int file = 0; file < 4; ++file) {
            TClTreeItem* item =
                items->AddChild(root, u"12:0" + std::u16string(1, char16_t(u'0' + file)) + u":00");
            item->GetColText()->Add(std::u16string(1, char16_t(u'1' + file + day)) + u"2 kB");
            item->GetColText()->Add(kinds[file]);
            if (day == 1 && file == 2) focus = item;
        }
        root->Expand(false);
    }
    items->EndUpdate();
    GuiTest::ShowAndPaint(form);
    tree->SetFocused(focus);
    tree->SetVPosition(3);
    GuiTest::PumpUntilIdle();
    int status = Windowshot::ShootWindow("treeshot", form->GetHandle(), out, base + ".layer.png");
    delete form;
    return status;
}
