// viewshot: writes a fax-like weather chart as a PNG file (or takes one given), loads it through an
// image view's own I/O component, and shows it on one form twice: in the image view (the viewer pane,
// zoomed to fit, with a chessboard background around it) and at full size in the library's scroll box
// (the fax window's picture area, scrolled to the middle). Then it writes what the window system shows.
//
//   tests/platform/gui/desktop/with_desktop.sh build/tools/viewshot/viewshot /tmp/viewshot.png [PICTURE.PNG
//       [ZOOM [FILTER [select]]]]
//
// With a ZOOM (percent), the view loads the picture on a worker, as an asynchronous viewer does, and
// shows it at that zoom with the zoom filter FILTER (none, bilinear, bicubic, fastlinear, lanczos3;
// default bicubic), scrolled to the picture's middle. PICTURE.PNG "-" writes the chart as without one.
// With "select", the view shows a rectangle selection with its grips around the low, and an ellipse
// added beside it (its marching outline).
//
// It writes viewshot.png (the real window, grabbed from the window system), viewshot.layer.png (the same
// window composed from the layer's retained images) and viewshot.chart.png (the picture shown).
#include "controls/standard/clscrollbox.h"
#include "imaging/io/pximageio.h"
#include "imaging/views/pximageview.h"
#include "platform/gui/extctrls.h"
#include "platform/gui/forms.h"
#include "platform/gui/testsupport.h"
#include "tools/windowshot.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A weather chart as a fax receives it: a white sheet with a latitude and longitude grid, coast-like
// outlines, isobars around a low and a high, a title block, and the grey phasing bar at the left edge.
void DrawChart(TBitmap& Chart) {
    const int w = 1810, h = 1200;
    Chart.SetPixelFormat(pf24bit);
    Chart.SetSize(w, h);
    TCanvas* c = Chart.GetCanvas();
    c->GetBrush()->SetColor(clWhite);
    c->FillRect(TRect{0, 0, w, h});
    c->GetBrush()->SetColor(TColor(0x404040));
    c->FillRect(TRect{0, 0, 24, h});
    c->GetPen()->SetColor(TColor(0xA0A0A0));
    for (int x = 100; x < w; x += 150) {
        c->MoveTo(x, 80);
        c->LineTo(x, h);
    }
    for (int y = 80; y < h; y += 150) {
        c->MoveTo(24, y);
        c->LineTo(w, y);
    }
    c->GetPen()->SetColor(clBlack);
    c->GetPen()->SetWidth(3);
    // A coast.
    c->MoveTo(300, h);
    for (int i = 0; i <= 40; ++i) {
        const double t = i / 40.0;
        c->LineTo(int(300 + 500 * t + 60 * std::sin(t * 19)), int(h - 900 * t + 40 * std::cos(t * 23)));
    }
    // Isobars around a low and a high.
    c->GetPen()->SetWidth(2);
    c->GetBrush()->SetStyle(bsClear);
    for (int r = 60; r <= 420; r += 60) {
        c->Ellipse(1100 - r, 600 - int(r * 0.7), 1100 + r, 600 + int(r * 0.7));
        if (r <= 240) c->Ellipse(1550 - r / 2, 300 - r / 3, 1550 + r / 2, 300 + r / 3);
    }
    c->GetFont()->SetName("DejaVu Sans");
    c->GetFont()->SetHeight(-64);
    c->GetFont()->SetStyle(TFontStyles{fsBold});
    c->TextOut(1075, 560, "L");
    c->TextOut(1530, 265, "H");
    c->GetFont()->SetHeight(-30);
    c->TextOut(60, 20, "DDH  SURFACE ANALYSIS  261200 UTC  NORTH ATLANTIC  PRESSURE HPA");
    c->GetFont()->SetStyle(TFontStyles{});
    c->GetFont()->SetHeight(-22);
    for (int r = 60, p = 976; r <= 420; r += 60, p += 4)
        c->TextOut(1100 + r - 20, 590, std::to_string(p).c_str());
}

// The zoom filter of a name on the command line; false for an unknown one.
bool FilterNamed(const char* Name, TResampleFilter& Filter) {
    static const struct {
        const char* Name;
        TResampleFilter Filter;
    } names[] = {{"none", rfNone},
                 {"bilinear", rfBilinear},
                 {"bicubic", rfBicubic},
                 {"fastlinear", rfFastLinear},
                 {"lanczos3", rfLanczos3}};
    for (const auto& n : names)
        if (std::strcmp(n.Name, Name) == 0) {
            Filter = n.Filter;
            return true;
        }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    std::string out = argc > 1 ? argv[1] : "viewshot.png";
    std::string base = out.substr(0, out.rfind('.'));
    const bool drawn = argc <= 2 || std::strcmp(argv[2], "-") == 0;
    std::string picture = drawn ? base + ".chart.png" : argv[2];
    const double zoom = argc > 3 ? std::atof(argv[3]) : 0;
    TResampleFilter filter = rfBicubic;
    if (argc > 4 && !FilterNamed(argv[4], filter)) {
        std::fprintf(stderr, "viewshot: unknown filter %s\n", argv[4]);
        return 2;
    }
    GuiTest::StartHeadless(argc, argv);
    Forms::Application->Initialize();
    Forms::Application->SetTitle("viewshot");

    auto* form = new TForm(nullptr);
    form->SetCaption("Kelvor image view and scroll box");
    form->SetBounds(40, 40, 900, 560);
    auto* view = new TPxImageView(form);
    view->SetParent(form);
    view->SetAlign(alLeft);
    view->SetWidth(420);
    view->SetBackgroundStyle(pxbsChessboard);
    view->SetBackGround(TColor(0xE8E0D8));
    view->SetChessboardStyle(12, bsSolid);
    view->SetAutoShrink(zoom <= 0);
    auto* box = new TClScrollBox(form);
    box->SetParent(form);
    box->SetAlign(alClient);
    box->GetHorzScrollBar()->SetIncrement(16);
    box->GetVertScrollBar()->SetIncrement(16);
    box->GetHorzScrollBar()->SetMargin(2);
    box->GetVertScrollBar()->SetMargin(2);
    auto* image = new TImage(form);
    image->SetParent(box);
    image->SetAutoSize(true);

    if (drawn) {
        // The chart goes to a PNG file through an I/O component of its own, as the fax window saves.
        TBitmap chart;
        DrawChart(chart);
        TPxImageIO writer(nullptr);
        writer.SetAttachedBitmap(&chart);
        try {
            writer.SaveToFile(picture.c_str());
        } catch (const std::exception& e) {
            std::fprintf(stderr, "viewshot: %s\n", e.what());
            return 1;
        }
        if (writer.GetAborting()) {
            std::fprintf(stderr, "viewshot: cannot write %s\n", picture.c_str());
            return 1;
        }
    }
    GuiTest::ShowAndPaint(form);
    // The viewer's road: clear, then load through the view's own I/O component (on a worker when
    // zoomed: the view takes the picture over when the worker is done).
    view->Clear();
    view->GetPxImageIO()->SetAsyncMode(zoom > 0);
    try {
        view->GetPxImageIO()->LoadFromFile(picture.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "viewshot: %s\n", e.what());
        return 1;
    }
    if (zoom > 0 && !GuiTest::PumpUntil([view] { return view->GetBitmapWidth() > 0; })) {
        std::fprintf(stderr, "viewshot: the view never showed %s\n", picture.c_str());
        return 1;
    }
    if (view->GetPxImageIO()->GetAborting()) {
        std::fprintf(stderr, "viewshot: cannot read %s\n", picture.c_str());
        return 1;
    }
    if (zoom > 0) {
        view->SetZoomFilter(filter);
        view->SetZoom(zoom);
        int32_t maxX = 0, maxY = 0;
        view->GetMaxViewXY(maxX, maxY);
        view->SetViewXY(maxX / 2, maxY / 2);
    }
    if (argc > 5 && std::strcmp(argv[5], "select") == 0) {
        view->SetSelectionBase(pxsbBitmap);
        const int32_t w = view->GetBitmapWidth(), h = view->GetBitmapHeight();
        view->Select(w * 3 / 10, h * 3 / 10, w * 6 / 10, h * 6 / 10);
        view->SelectEllipse(w * 3 / 4, h * 2 / 3, w / 6, h / 5, pxspAdd);
    }
    image->GetPicture()->GetBitmap()->Assign(view->GetFBitmap());
    box->GetHorzScrollBar()->SetPosition(500);
    box->GetVertScrollBar()->SetPosition(300);
    std::printf("viewshot: %s %dx%d at %.1f %%\n", picture.c_str(), view->GetBitmapWidth(),
                view->GetBitmapHeight(), view->GetZoom());
    int status = Windowshot::ShootWindow("viewshot", form->GetHandle(), out, base + ".layer.png");
    delete form;
    return status;
}
