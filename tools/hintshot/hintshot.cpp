// hintshot: shows a form painted by an image form (a tiled background) and the library's hint window
// with an HTML hint over it, and writes what the window system shows of both.
//
//   tests/platform/gui/desktop/with_desktop.sh build/tools/hintshot/hintshot /tmp/hintshot.png [HINT]
//
// HINT (UTF-8) replaces the sample hint text.
//
// It writes hintshot.png (the hint window, grabbed from the window system), hintshot.layer.png (the same
// composed from the layer's retained images) and hintshot.form.png (the form under it).
#include "controls/foundation/clhintwnd.h"
#include "controls/foundation/climgfrm.h"
#include "platform/gui/forms.h"
#include "platform/gui/testsupport.h"
#include "platform/rtl/codepages.h"
#include "tools/windowshot.h"

#include <cstdio>
#include <string>

namespace {

const WideString Hint = u"<b>NAVAREA I</b> 123/24 <font color=#C00000>gale warning</font><br>"
                        u"<ul><li>Viking<li>North Utsire<li><i>Fisher</i></ul>"
                        u"<font size=+2>Force 8</font>, later 9 &ndash; <a href=msg>open the message</a>";

} // namespace

int main(int argc, char** argv) {
    std::string out = argc > 1 ? argv[1] : "hintshot.png";
    std::string base = out.substr(0, out.rfind('.'));
    const WideString text = argc > 2 ? Codepages::Utf8ToWide(argv[2]) : Hint;
    GuiTest::StartHeadless(argc, argv);
    Forms::Application->Initialize();
    Forms::Application->SetTitle("hintshot");

    auto* form = new TForm(nullptr);
    form->SetCaption("Kelvor image form and hint");
    form->SetBounds(60, 60, 420, 260);
    auto* imageForm = new TClImageForm(form);
    TBitmap tile;
    tile.SetPixelFormat(pf32bit);
    tile.SetSize(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            tile.GetCanvas()->SetPixel(x, y, (x / 8 + y / 8) % 2 ? TColor(0xF0E8E0) : TColor(0xE0D0C0));
    imageForm->SetBackground(&tile);
    imageForm->SetBackgroundType(bgtTileBitmap);
    GuiTest::ShowAndPaint(form);

    auto* hint = new TClHintWindow(nullptr);
    hint->GetFont()->SetName("Tahoma");
    hint->GetFont()->SetHeight(-12);
    hint->GetFont()->SetColor(clInfoText);
    hint->SetColor(clInfoBk);
    hint->SetIsHTML(true);
    TRect r = hint->CalcHintRectW(300, text, nullptr);
    Types::OffsetRect(r, 120, 140);
    hint->ActivateHintW(r, text);
    GuiTest::PumpUntilIdle();
    int status = Windowshot::ShootWindow("hintshot", hint->GetHandle(), out, base + ".layer.png");
    GuiTest::TPixels formShot = GuiTest::GrabRealWindow(form->GetHandle());
    if (formShot.Width == 0) formShot = GuiTest::ReadScreen(form->GetHandle());
    GuiTest::SavePng(formShot, base + ".form.png");
    std::printf("hintshot: %s.form.png (%dx%d)\n", base.c_str(), formShot.Width, formShot.Height);
    hint->ReleaseHandle();
    delete hint;
    delete form;
    return status;
}
