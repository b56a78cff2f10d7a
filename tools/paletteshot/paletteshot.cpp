// paletteshot: shows a form with a fax-like picture, a hint drawn onto it (as a view draws the pixel
// under the mouse) and the image library's hint window over it, and next to it the palette picker with a
// 256-colour palette and the mouse over one cell. Then it writes what the window system shows of both.
//
//   tests/platform/gui/desktop/with_desktop.sh build/tools/paletteshot/paletteshot /tmp/paletteshot.png
#include "imaging/core/pxhint.h"
#include "imaging/core/pxpalettedialog.h"
#include "platform/gui/forms.h"
#include "platform/gui/testsupport.h"
#include "tools/windowshot.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// A grey sheet with a grid and a few isobar-like rings, as a received chart looks.
void DrawChart(TCanvas* c, int W, int H) {
    c->GetBrush()->SetStyle(bsSolid);
    c->GetBrush()->SetColor(TColor(0xF4F4F4));
    c->FillRect(TRect{0, 0, W, H});
    c->GetPen()->SetColor(TColor(0xB0B0B0));
    for (int x = 20; x < W; x += 60) {
        c->MoveTo(x, 0);
        c->LineTo(x, H);
    }
    for (int y = 20; y < H; y += 60) {
        c->MoveTo(0, y);
        c->LineTo(W, y);
    }
    c->GetPen()->SetColor(clBlack);
    c->GetBrush()->SetStyle(bsClear);
    for (int r = 20; r <= 100; r += 20)
        c->Ellipse(200 - r, 130 - r * 3 / 4, 200 + r, 130 + r * 3 / 4);
}

// 8 reds x 8 greens x 4 blues.
std::vector<TRGB> ColourCube() {
    std::vector<TRGB> p;
    for (int b = 0; b < 4; ++b)
        for (int g = 0; g < 8; ++g)
            for (int r = 0; r < 8; ++r)
                p.push_back(TRGB{uint8_t(b * 85), uint8_t(g * 36), uint8_t(r * 36)});
    return p;
}

} // namespace

int main(int argc, char** argv) {
    const std::string out = argc > 1 ? argv[1] : "paletteshot.png";
    GuiTest::StartHeadless(argc, argv);
    Forms::Application->Initialize();
    Forms::Application->SetTitle("paletteshot");

    auto* form = new TForm(nullptr);
    form->SetCaption("Kelvor image hints");
    form->SetBounds(40, 40, 420, 300);
    TFont hintFont;
    hintFont.SetName("DejaVu Sans");
    hintFont.SetHeight(-12);
    TBrush hintBrush;
    hintBrush.SetColor(TColor(0xE0FFFF));
    form->SetOnPaint([&](TObject*) {
        TCanvas* c = form->GetCanvas();
        DrawChart(c, form->GetClientWidth(), form->GetClientHeight());
        TBitmap saved;
        int32_t x = 230, y = 170;
        Pxhint::PxDrawHint(c, x, y, "x 1204  y 388  (0, 0, 0)", &hintFont, &hintBrush, &saved,
                           form->GetClientWidth(), form->GetClientHeight(), clWhite, TColor(0x808080));
    });
    GuiTest::ShowAndPaint(form);

    auto* hint = new TPxHint(nullptr);
    hint->SetParentWindow(form->GetHandle());
    hint->SetFont(&hintFont);
    hint->SetText("Zoom 150 %  -  1810 x 1000, 24 bits");
    TPoint at{60, 60};
    Windows::ClientToScreen(form->GetHandle(), at);
    hint->SetLeft(at.X);
    hint->SetTop(at.Y);
    hint->SetVisible(true);

    const std::vector<TRGB> palette = ColourCube();
    auto* dialog = new TPxImagePaletteDialog(nullptr);
    dialog->SetPalette(palette.data(), int32_t(palette.size()));
    dialog->SetPosition(poDesigned);
    dialog->SetLeft(480);
    dialog->SetTop(40);
    dialog->SetCaption("Palette");
    dialog->Show();
    GuiTest::PumpUntilIdle();
    // The mouse over cell 77 (row 2, column 13).
    GuiTest::PostMouse(dialog->GetHandle(), WM_MOUSEMOVE, 16 * 13 + 8, 16 * 2 + 8);
    GuiTest::PumpUntilIdle();

    const int status = Windowshot::ShootScreenArea("paletteshot", TRect{20, 20, 1060, 380}, out);
    delete hint;
    delete dialog;
    delete form;
    return status;
}
