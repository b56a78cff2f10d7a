// guishot: shows a form with a small custom control and writes what the window system shows of it.
//
//   xvfb-run -a -s "-screen 0 1024x768x24" env QT_QPA_PLATFORM=xcb build/tools/guishot/guishot shot.png
//
// It writes shot.png (the real window, grabbed from the window system) and shot.layer.png (the same
// window composed from the layer's retained images), and prints how many pixels differ.
#include "platform/gui/controls.h"
#include "platform/gui/forms.h"
#include "platform/gui/testsupport.h"
#include "tools/windowshot.h"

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
    int status = Windowshot::ShootWindow("guishot", form->GetHandle(), out,
                                         out.substr(0, out.rfind('.')) + ".layer.png");
    delete form;
    return status;
}
