// labelshot: shows a form with the library's effect labels in their looks and writes what the form
// shows: plain, embossed, recessed and outlined text, a shadow, extrusions graded and striped and one
// up and to the left, a disabled label, an opaque label in its colour, a centred one and a left-aligned
// one wider than its text. Given a second file, it then turns every label right to left on the shown
// form (SetBiDiMode, nothing else) and writes what the form shows once the loop has run: the wide
// label's text stands at its right edge.
//
//   build/tools/labelshot/labelshot /tmp/labelshot.png [/tmp/labelshot-rtl.png]
#include "controls/standard/cllabel.h"
#include "platform/gui/forms.h"
#include "platform/gui/testsupport.h"

#include <cstdio>
#include <string>

namespace {

TClLabel* Label(TForm* Form, int Left, int Top, const char16_t* Caption) {
    auto* l = new TClLabel(Form);
    l->SetParent(Form);
    l->SetLeft(Left);
    l->SetTop(Top);
    l->GetFont()->SetSize(16);
    l->GetFont()->SetStyle(TFontStyles{fsBold});
    l->SetCaption(Caption);
    return l;
}

} // namespace

int main(int argc, char** argv) {
    std::string out = argc > 1 ? argv[1] : "labelshot.png";
    GuiTest::StartHeadless(argc, argv);
    Forms::Application->Initialize();
    Forms::Application->SetTitle("labelshot");

    auto* form = new TForm(nullptr);
    form->SetCaption("Kelvor effect labels");
    form->SetBounds(60, 60, 460, 330);

    Label(form, 10, 10, u"Plain \u03A9");
    Label(form, 160, 10, u"Embossed")->SetStyle(ltsEmbossed);
    Label(form, 310, 10, u"Recessed")->SetStyle(ltsRecessed);
    auto* outlined = Label(form, 10, 50, u"Outlined");
    outlined->SetStyle(ltsOutlined);
    outlined->SetOutlineColor(clRed);
    auto* shadow = Label(form, 160, 50, u"Shadow");
    shadow->SetEffect(lesShadow);
    auto* disabled = Label(form, 310, 50, u"Disabled");
    disabled->SetEnabled(false);

    auto* graded = Label(form, 10, 95, u"Extruded");
    graded->GetFont()->SetColor(clYellow);
    graded->SetFarColor(clWhite);
    graded->SetEffect(lesExtrude);
    auto* striped = Label(form, 160, 95, u"Striated");
    striped->GetFont()->SetColor(clWhite);
    striped->SetNearColor(clBlue);
    striped->SetFarColor(clAqua);
    striped->SetStriated(true);
    striped->SetEffect(lesExtrude);
    auto* upLeft = Label(form, 320, 105, u"Up left");
    upLeft->SetNearColor(clMaroon);
    upLeft->SetFarColor(clRed);
    upLeft->SetDepth(6);
    upLeft->SetExtrudePosition(lepLeftTop);
    upLeft->SetEffect(lesExtrude);

    auto* opaque = Label(form, 10, 160, u"Opaque, outlined");
    opaque->SetColor(clNavy);
    opaque->GetFont()->SetColor(clWhite);
    opaque->SetTransparent(false);
    opaque->SetStyle(ltsOutlined);
    opaque->SetOutlineColor(clBlack);
    auto* centred = Label(form, 10, 200, u"Centred in 60 px, shadow");
    centred->SetAutoSize(false);
    centred->SetBounds(10, 200, 430, 60);
    centred->SetAlignment(taCenter);
    centred->SetLayout(tlCenter);
    centred->SetColor(clSilver);
    centred->SetTransparent(false);
    centred->SetEffect(lesShadow);
    centred->SetShadowColor(clGray);
    centred->SetXOffset(3);
    centred->SetYOffset(3);

    auto* wide = Label(form, 10, 270, u"Left, or right to left");
    wide->SetAutoSize(false);
    wide->SetBounds(10, 270, 430, 30);
    wide->SetColor(clSilver);
    wide->SetTransparent(false);

    GuiTest::ShowAndPaint(form);
    GuiTest::PumpUntilIdle();
    auto shoot = [form](const std::string& File) {
        const GuiTest::TPixels shot = GuiTest::ReadScreen(form->GetHandle());
        const bool saved = GuiTest::SavePng(shot, File);
        std::printf("labelshot: %s (%dx%d)\n", File.c_str(), shot.Width, shot.Height);
        return saved;
    };
    bool saved = shoot(out);
    if (argc > 2) {
        for (int i = 0; i < form->GetControlCount(); ++i)
            form->GetControls(i)->SetBiDiMode(bdRightToLeft);
        GuiTest::PumpUntilIdle();
        saved = shoot(argv[2]) && saved;
    }
    delete form;
    return saved ? 0 : 1;
}
