// editshot: shows a form with the library's edits and writes what the window system shows: a single-line
// edit with a 3-D border sized to its font, a password edit, a flat right-aligned edit, and a multi-line
// edit that wraps a NAVTEX message under a custom vertical scroll bar, scrolled by a line, with part of
// a word selected and the focus (so the selection shows).
//
//   tests/platform/gui/desktop/with_desktop.sh build/tools/editshot/editshot /tmp/editshot.png
//
// It writes editshot.png (the form, grabbed from the window system) and editshot.layer.png (the same
// composed from the layer's retained images).
#include "controls/standard/cledits.h"
#include "platform/gui/forms.h"
#include "platform/gui/testsupport.h"
#include "tools/windowshot.h"

#include <string>

int main(int argc, char** argv) {
    std::string out = argc > 1 ? argv[1] : "editshot.png";
    std::string base = out.substr(0, out.rfind('.'));
    GuiTest::StartHeadless(argc, argv);
    Forms::Application->Initialize();
    Forms::Application->SetTitle("editshot");

    auto* form = new TForm(nullptr);
    form->SetCaption("Kelvor edit");
    form->SetBounds(60, 60, 420, 260);

    auto* single = new TClEdit(form);
    single->SetParent(form);
    single->SetBounds(10, 10, 190, 21);
    single->SetText(u"Station\tZCZC EA31 \u00C5lesund");

    auto* password = new TClEdit(form);
    password->SetParent(form);
    password->SetBounds(210, 10, 190, 21);
    password->SetPasswordChar(u"*");
    password->SetText(u"secret");

    auto* flat = new TClEdit(form);
    flat->SetParent(form);
    flat->SetBounds(10, 42, 390, 21);
    flat->SetFlat(true);
    flat->SetAlignment(taRightJustify);
    flat->SetText(u"518 kHz, right-aligned");

    auto* memo = new TClEdit(form);
    memo->SetParent(form);
    memo->SetMultiline(true);
    memo->SetWordWrap(true);
    memo->SetScrollBars(ssVertical);
    memo->SetBounds(10, 74, 390, 140);
    memo->SetText(u"ZCZC EA31\r\n"
                  u"GALE WARNING FOR SEA AREAS VIKING AND NORTH UTSIRE: SOUTHWESTERLY GALE FORCE 8 "
                  u"EXPECTED SOON, INCREASING SEVERE GALE 9 LATER.\r\n"
                  u"\tOUTLOOK: DECREASING 6 TO 7 BY TOMORROW MORNING.\r\n"
                  u"SEA STATE ROUGH OR VERY ROUGH, OCCASIONALLY HIGH LATER.\r\n"
                  u"VISIBILITY GOOD, OCCASIONALLY POOR IN SHOWERS.\r\n"
                  u"ICING NOT EXPECTED.\r\n"
                  u"NNNN\r\n"
                  u"ZCZC EA32\r\n"
                  u"NAVIGATIONAL WARNING: BUOY UNLIT.\r\n"
                  u"NNNN");

    GuiTest::ShowAndPaint(form);
    memo->SetFocus();
    Windows::SendMessage(memo->GetHandle(), EM_LINESCROLL, 0, 1);
    Windows::SendMessage(memo->GetHandle(), EM_SETSEL, 16, 28);
    GuiTest::PumpUntilIdle();
    int status = Windowshot::ShootWindow("editshot", form->GetHandle(), out, base + ".layer.png");
    delete form;
    return status;
}
