// boxshot: shows the image library's small boxes on one form: the histogram of a colourful picture (all
// four channels as bars, then the grey channel as lines), two rulers under it with their grips (one
// with hexadecimal labels), a vertical ruler with turned labels on each side, and an HSV box with a
// colour picked. Then it writes what the window system shows.
//
//   tests/platform/gui/desktop/with_desktop.sh build/tools/boxshot/boxshot /tmp/boxshot.png
//
// It writes boxshot.png (the real window, grabbed from the window system) and boxshot.layer.png (the
// same window composed from the layer's retained images).
#include "imaging/core/pximageproc.h"
#include "imaging/views/histogrambox.h"
#include "imaging/views/hsvbox.h"
#include "imaging/views/rulerbox.h"
#include "platform/gui/forms.h"
#include "platform/gui/testsupport.h"
#include "tools/windowshot.h"

#include <cmath>
#include <string>

namespace {

// A picture with a spread of levels in every channel: a red-green gradient under a blue wave.
void FillPicture(TPxBitmap& B) {
    const int w = 320, h = 200;
    B.Allocate(w, h, px24RGB);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const auto r = uint8_t(x * 255 / (w - 1));
            const auto g = uint8_t(y * 255 / (h - 1));
            const auto b = uint8_t(128 + 100 * std::sin(x / 17.0) * std::cos(y / 23.0));
            B.SetPixels_ie24RGB(x, y, TRGB{b, g, r});
        }
}

template <typename T> T* Place(TForm* Form, int Left, int Top, int Width, int Height) {
    auto* c = new T(Form);
    c->SetParent(Form);
    c->SetBounds(Left, Top, Width, Height);
    return c;
}

} // namespace

int main(int argc, char** argv) {
    std::string out = argc > 1 ? argv[1] : "boxshot.png";
    std::string base = out.substr(0, out.rfind('.'));
    GuiTest::StartHeadless(argc, argv);
    Forms::Application->Initialize();
    Forms::Application->SetTitle("boxshot");

    auto* form = new TForm(nullptr);
    form->SetCaption("Kelvor histogram, HSV and ruler boxes");
    form->SetBounds(40, 40, 760, 440);
    TPxBitmap picture;
    FillPicture(picture);
    auto* proc = new TPxImageProc(form);
    proc->SetAttachedPxBitmap(&picture);

    auto* bars = Place<THistogramBox>(form, 10, 10, 300, 130);
    bars->SetHistogramKind(THistogramKind{hkRed, hkGreen, hkBlue, hkGray});
    bars->SetAttachedPxImageProc(proc);
    bars->Update();
    // The ruler under the graph picks a level range, as the equalization page places it.
    auto* levels = Place<TRulerBox>(form, bars->GetGraphLeft(), 142, 300 - (bars->GetGraphLeft() - 10), 40);
    levels->SetViewMax(255);
    levels->SetFitInView(true);
    levels->SetLabelFreq(64);
    levels->SetFrequency(16);
    levels->SetGripsCount(2);
    levels->SetGripsPos(0, 40);
    levels->SetGripsPos(1, 210);
    levels->SetGripsKind(0, gkRightTriangle);
    levels->SetGripsKind(1, gkLeftTriangle);
    levels->SetGripsCol(1, clWhite);

    auto* lines = Place<THistogramBox>(form, 330, 10, 300, 130);
    lines->SetHistogramStyle(hsLines);
    lines->SetBackground(TColor(0xF0F8FF));
    lines->SetAttachedPxImageProc(proc);
    lines->Update();
    auto* hex = Place<TRulerBox>(form, 330, 142, 300, 40);
    hex->SetGripsDir(gdDown);
    hex->SetHexLabels(true);
    hex->SetLabelFreq(64);
    hex->SetFrequency(16);
    hex->SetViewPos(-40);
    hex->SetRulerColor(TColor(0xD0F0F0));
    hex->SetGripsCount(3);
    hex->SetGripsPos(0, 0);
    hex->SetGripsPos(1, 128);
    hex->SetGripsPos(2, 240);
    hex->SetGripsKind(0, gkArrow);
    hex->SetGripsKind(1, gkArrow2);
    hex->SetGripsCol(2, clRed);

    auto* left = Place<TRulerBox>(form, 10, 200, 44, 200);
    left->SetRulerDir(rdVertical);
    left->SetGripsPos(0, 120);
    auto* right = Place<TRulerBox>(form, 60, 200, 44, 200);
    right->SetRulerDir(rdVertical);
    right->SetGripsDir(gdDown);
    right->SetDotPerUnit(2);
    right->SetGripsPos(0, 30);
    right->SetGripsKind(0, gkArrow);

    auto* hsv = Place<THSVBox>(form, 120, 200, 200, 180);
    hsv->SetHue(200);
    hsv->SetSat(70);
    hsv->SetVal(80);
    auto* small = Place<THSVBox>(form, 330, 200, 105, 105);
    small->SetColor(clTeal);

    GuiTest::ShowAndPaint(form);
    int status = Windowshot::ShootWindow("boxshot", form->GetHandle(), out, base + ".layer.png");
    delete form;
    return status;
}
