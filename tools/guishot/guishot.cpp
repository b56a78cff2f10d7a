// guishot: shows a form with a small custom control and writes what the window system shows of it.
//
//   xvfb-run -a -s "-screen 0 1024x768x24" env QT_QPA_PLATFORM=xcb build/tools/guishot/guishot shot.png
//
// It writes shot.png (the real window, grabbed from the window system) and shot.layer.png (the same
// window composed from the layer's retained images), and prints how many pixels differ.
#include "platform/gui/controls.h"
#include "platform/gui/forms.h"
#include "platform/gui/testsupport.h"

#include <cstdio>
#include <string>

namespace {

// A dial: a sunken frame, a filled circle with a pointer and a caption, painted on its canvas.
class TDial : public TCustomControl {
public:
    explicit TDial(TComponent* AOwner) : TCustomControl(AOwner) { FControlStyle.Include(csOpaque); }
    int Value = 35;

protected:
    void CreateParams(TCreateParams& Params) override {
        TCustomControl::CreateParams(Params);
        Params.ExStyle |= WS_EX_CLIENTEDGE;
        Params.Style |= WS_VSCROLL;
    }
    void Paint() override {
        TCanvas* c = GetCanvas();
        TRect r = GetClientRect();
        c->GetBrush()->SetColor(clWindow);
        c->FillRect(r);
        c->GetPen()->SetColor(clNavy);
        c->GetPen()->SetWidth(2);
        c->GetBrush()->SetColor(static_cast<TColor>(RGB(255, 230, 160)));
        c->Ellipse(10, 10, r.Right - 10, r.Bottom - 30);
        int cx = r.Right / 2, cy = (r.Bottom - 20) / 2;
        c->GetPen()->SetColor(clRed);
        c->MoveTo(cx, cy);
        c->LineTo(cx + (Value - 50), 20);
        c->GetBrush()->SetStyle(bsClear);
        c->GetFont()->SetName("Arial");
        c->GetFont()->SetSize(10);
        c->TextOut(10, r.Bottom - 22, "Kelvor dial: " + std::to_string(Value));
    }
};

} // namespace

int main(int argc, char** argv) {
    std::string out = argc > 1 ? argv[1] : "guishot.png";
    GuiTest::StartHeadless(argc, argv);
    Forms::Application->Initialize();
    Forms::Application->SetTitle("guishot");
    auto* form = new TForm(nullptr);
    form->SetCaption("Kelvor window layer");
    form->SetBounds(50, 50, 320, 240);
    auto* dial = new TDial(form);
    dial->SetBounds(10, 10, 240, 180);
    dial->SetParent(form);
    form->AfterConstruction();
    GuiTest::ShowAndPaint(form);
    SCROLLINFO si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMax = 99;
    si.nPage = 20;
    si.nPos = 35;
    Windows::SetScrollInfo(dial->GetHandle(), SB_VERT, si, true);
    // Give the window system time to map and expose the window.
    GuiTest::PumpFor(800);
    GuiTest::TPixels layer = GuiTest::ReadScreen(form->GetHandle());
    GuiTest::TPixels real = GuiTest::GrabRealWindow(form->GetHandle());
    std::string layerName = out.substr(0, out.rfind('.')) + ".layer.png";
    GuiTest::SavePng(layer, layerName);
    int status = 0;
    if (real.Width == 0) {
        std::fprintf(stderr, "guishot: the window system gave no picture of the window\n");
        status = 1;
    } else {
        GuiTest::SavePng(real, out);
        int diff = real.Width == layer.Width && real.Height == layer.Height
                       ? real.CountDifferent(layer, TRect{0, 0, real.Width, real.Height})
                       : -1;
        std::printf("guishot: %s (%dx%d), %s; pixels differing from the layer's image: %d\n", out.c_str(),
                    real.Width, real.Height, layerName.c_str(), diff);
    }
    delete form;
    return status;
}
