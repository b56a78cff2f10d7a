// mviewshot: shows fourteen drawn pictures (charts of several shapes and a 1-bit page) as thumbnails
// in a thumbnail view, four columns with captions, three images selected, and writes what the window
// shows. With "recaption" after the file name, captions of the shown view are changed before the shot
// (the first image's caption text and background, the third's font), as a program changes them: what
// the loop then paints shows the new captions.
//
//   QT_QPA_PLATFORM=offscreen build/tools/mviewshot/mviewshot /tmp/mviewshot.png
//   tests/platform/gui/desktop/with_desktop.sh build/tools/mviewshot/mviewshot /tmp/mviewshot.png
//   tests/platform/gui/desktop/with_desktop.sh build/tools/mviewshot/mviewshot /tmp/mviewshot.png recaption
//
// It writes mviewshot.png (the window composed from the layer's retained images) and, under a window
// system, mviewshot.real.png (the real window).
#include "imaging/core/pxutils.h"
#include "imaging/views/pxmview.h"
#include "platform/gui/forms.h"
#include "platform/gui/testsupport.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace {

// A W x H picture: a colour gradient with a dark circle, or with Bits1 a 1-bit page of stripes.
void Draw(TPxBitmap& B, int W, int H, int Hue, bool Bits1) {
    B.Allocate(W, H, Bits1 ? px1g : px24RGB);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const double dx = x - W / 2.0, dy = y - H / 2.0;
            const bool ring =
                std::abs(std::sqrt(dx * dx + dy * dy) - std::min(W, H) / 3.0) < std::min(W, H) / 20.0;
            if (Bits1) {
                B.SetPixels_ie1g(x, y, !(ring || (y / 6) % 4 == 0));
                continue;
            }
            const uint8_t a = uint8_t(255 * x / W), b = uint8_t(255 * y / H);
            TRGB c = Hue % 3 == 0 ? TRGB{b, a, 230} : Hue % 3 == 1 ? TRGB{230, b, a} : TRGB{a, 230, b};
            if (ring) c = TRGB{40, 40, 40};
            B.SetPixels_ie24RGB(x, y, c);
        }
}

} // namespace

int main(int argc, char** argv) {
    const std::string out = argc > 1 ? argv[1] : "mviewshot.png";
    const std::string base = out.substr(0, out.rfind('.'));
    GuiTest::StartHeadless(argc, argv);
    Forms::Application->Initialize();
    Forms::Application->SetTitle("mviewshot");

    auto* form = new TForm(nullptr);
    form->SetCaption("Kelvor thumbnail view");
    form->SetBounds(40, 40, 470, 400);
    auto* view = new TPxImageMView(form);
    view->SetParent(form);
    view->SetAlign(alClient);
    view->SetGridWidth(-1);
    view->SetBackGround(TColor(0xE8E0D8));
    view->SetEnableMultiSelect(true);
    const int sizes[][2] = {{400, 300}, {300, 400},   {640, 200}, {100, 100},
                            {50, 30},   {1810, 1000}, {200, 600}};
    view->LockPaint();
    for (int i = 0; i < 14; ++i) {
        const int at = view->AppendImage();
        TPxBitmap b;
        Draw(b, sizes[i % 7][0], sizes[i % 7][1], i, i % 5 == 4);
        view->SetPxBitmapEx(at, &b);
        view->GetImageBottomText(at)->SetCaption(std::to_string(b.GetWidth()) + " x " +
                                                 std::to_string(b.GetHeight()));
    }
    view->UnLockPaint();
    GuiTest::ShowAndPaint(form);
    view->SetSelectedItem(1);
    view->SelectAtPos(view->GetImageX(6) + 50, view->GetImageY(6) + 50, TShiftState{ssCtrl});
    view->SelectAtPos(view->GetImageX(9) + 50, view->GetImageY(9) + 50, TShiftState{ssCtrl});
    view->SetFocus();
    GuiTest::PumpFor(300);
    if (argc > 2 && std::string(argv[2]) == "recaption") {
        TPxMText* first = view->GetImageBottomText(0);
        first->SetCaption("caption changed");
        first->SetBackground(TColor(0x0000FF));
        TFont bold;
        bold.Assign(view->GetImageBottomText(2)->GetFont());
        bold.SetStyle(TFontStyles{fsBold});
        bold.SetColor(TColor(0x800000));
        view->GetImageBottomText(2)->SetFont(&bold);
        GuiTest::PumpFor(300);
    }
    GuiTest::SavePng(GuiTest::ReadScreen(form->GetHandle()), out);
    GuiTest::TPixels real = GuiTest::GrabRealWindow(form->GetHandle());
    if (real.Width > 0) GuiTest::SavePng(real, base + ".real.png");
    std::printf("mviewshot: %s, %d images, %d selected\n", out.c_str(), view->GetImageCount(),
                view->GetMultiSelectedImagesCount());
    delete form;
    return 0;
}
