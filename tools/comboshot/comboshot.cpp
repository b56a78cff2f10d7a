// comboshot: shows a form with the library's list box and combo boxes and writes what the window system
// shows: a list box with check boxes (unchecked, checked, grayed) and an image in every row, one row
// selected; a combo box whose list is open over the form, a row highlighted; a combo with its alternate
// glyph button beside the drop button; a drop-down-list combo that is disabled.
//
//   tests/platform/gui/desktop/with_desktop.sh build/tools/comboshot/comboshot /tmp/comboshot.png
//
// It writes comboshot.png (the screen around the form and the open list, grabbed from the window
// system).
#include "controls/standard/clcombos.h"
#include "controls/standard/cllistbox.h"
#include "platform/gui/forms.h"
#include "platform/gui/imglist.h"
#include "platform/gui/testsupport.h"
#include "tools/windowshot.h"

#include <algorithm>
#include <string>

namespace {

// A 16 x 16 picture: a coloured disc on the mask colour (clFuchsia), framed by a dark ring.
void DrawDisc(TBitmap* Bitmap, TColor Color) {
    Bitmap->SetSize(16, 16);
    TCanvas* c = Bitmap->GetCanvas();
    c->GetBrush()->SetColor(clFuchsia);
    c->FillRect(Types::Rect(0, 0, 16, 16));
    c->GetBrush()->SetColor(Color);
    c->GetPen()->SetColor(clBlack);
    c->Ellipse(1, 1, 15, 15);
}

// A glyph strip of two 14 x 14 images (up, disabled): three dots, as an "..." button shows.
void DrawDots(TBitmap* Bitmap) {
    Bitmap->SetSize(28, 14);
    TCanvas* c = Bitmap->GetCanvas();
    c->GetBrush()->SetColor(clOlive);
    c->FillRect(Types::Rect(0, 0, 28, 14));
    for (int image = 0; image < 2; ++image) {
        c->GetBrush()->SetColor(image == 0 ? clBlack : clGray);
        for (int dot = 0; dot < 3; ++dot) {
            const int x = image * 14 + 2 + dot * 4;
            c->FillRect(Types::Rect(x, 9, x + 2, 11));
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    std::string out = argc > 1 ? argv[1] : "comboshot.png";
    GuiTest::StartHeadless(argc, argv);
    Forms::Application->Initialize();
    Forms::Application->SetTitle("comboshot");

    auto* form = new TForm(nullptr);
    form->SetCaption("Kelvor list and combo boxes");
    form->SetBounds(60, 60, 460, 300);

    auto* images = new TImageList(form);
    images->SetWidth(16);
    images->SetHeight(16);
    for (TColor color : {clRed, clLime, clBlue, clYellow, clAqua}) {
        TBitmap disc;
        DrawDisc(&disc, color);
        images->AddMasked(&disc, clFuchsia);
    }

    auto* list = new TClListBox(form);
    list->SetParent(form);
    list->SetBounds(10, 10, 200, 110);
    list->SetShowCheckBox(true);
    list->SetAllowGrayed(true);
    list->SetImages(images);
    const char16_t* stations[] = {u"Niton 518 kHz", u"Cullercoats", u"Portpatrick", u"Malin Head",
                                  u"Valentia \u00C5 490 kHz"};
    for (int i = 0; i < 5; ++i) {
        list->GetItems()->Add(stations[i]);
        list->SetImageIndex(i, i);
    }
    list->SetState(1, cbChecked);
    list->SetState(2, cbGrayed);
    list->SetState(4, cbChecked);
    list->SetItemIndex(3);

    auto* glyphCombo = new TClComboBox(form);
    glyphCombo->SetParent(form);
    glyphCombo->SetBounds(230, 10, 210, 21);
    glyphCombo->SetText(u"C:\\Kelvor\\fax");
    TBitmap dots;
    DrawDots(&dots);
    glyphCombo->SetAltBtnGlyph(&dots);
    glyphCombo->SetAltBtnVisible(true);

    auto* disabled = new TClComboBox(form);
    disabled->SetParent(form);
    disabled->SetBounds(230, 44, 210, 21);
    disabled->SetStyle(csDropDownList);
    disabled->GetItems()->Add(u"RTTY 50 Bd");
    disabled->SetItemIndex(0);
    disabled->SetEnabled(false);

    auto* combo = new TClComboBox(form);
    combo->SetParent(form);
    combo->SetBounds(10, 132, 200, 21);
    for (const char16_t* mode : {u"RTTY", u"NAVTEX", u"PACTOR FEC", u"Weather fax", u"NWR-SAME", u"DSC HF"})
        combo->GetItems()->Add(mode);
    combo->SetItemIndex(1);

    GuiTest::ShowAndPaint(form);
    combo->SetFocus();
    combo->DropDown();
    GuiTest::PumpUntilIdle();
    // The mouse over the fourth row: the highlight follows it, the text stays.
    HWND popup = combo->GetDropDownForm()->GetHandle();
    const int rowHeight = combo->GetItemHeight();
    GuiTest::QtMouseMove(popup, 40, 1 + 3 * rowHeight + rowHeight / 2);
    GuiTest::PumpUntilIdle();

    // The layer's window rectangles include the desktop's frame.
    TRect formRect, popupRect;
    Windows::GetWindowRect(form->GetHandle(), formRect);
    Windows::GetWindowRect(popup, popupRect);
    TRect area;
    Types::UnionRect(area, formRect, popupRect);
    int status = Windowshot::ShootScreenArea("comboshot", area, out);
    combo->CloseUp(false);
    delete form;
    return status;
}
