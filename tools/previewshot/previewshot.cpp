// previewshot: shows the processing preview dialog on a colourful test picture with the lock down and
// writes what it shows on the pages named on the command line (all pages without names), one PNG per
// page: <prefix>-<tag>.png. Each page gets a value changed, so that the result view shows the effect.
// A language's name among the arguments (greek, french, …) shows the dialog in its words.
//
//   QT_QPA_PLATFORM=offscreen build/tools/previewshot/previewshot /tmp/previews
//   tests/platform/gui/desktop/with_desktop.sh build/tools/previewshot/previewshot /tmp/previews 2 8
//   tests/platform/gui/desktop/with_desktop.sh build/tools/previewshot/previewshot /tmp/previews-greek greek
#include "imaging/views/previews.h"
#include "platform/gui/forms.h"
#include "platform/gui/testsupport.h"
#include "tools/shotpicture.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Changes one value of the page so that the preview differs from the source.
void Touch(TfPreviews* d, TPreviewsPage Page) {
    switch (Page) {
    case ppgContrast:
        d->TrackBar1->SetPosition(40);
        break;
    case ppgHSV:
        d->TrackBar9->SetPosition(120);
        break;
    case ppgHSL:
        d->TrackBar2->SetPosition(90);
        break;
    case ppgRGB:
        d->TrackBar6->SetPosition(-120);
        break;
    case ppgUserFilter:
        d->ListBox1->SetItemIndex(2);
        d->ListBox1Click(d->ListBox1);
        break;
    case ppgLens:
        d->Edit31->SetText("15");
        break;
    case ppgWave:
        d->Edit32->SetText("4");
        break;
    case ppgMorph:
        d->Edit35->SetText("3");
        break;
    case ppgRotate:
        d->EditRotate->SetText("30");
        break;
    case ppgBumpMap:
        d->Edit26->SetText("50");
        break;
    default:
        break;
    }
}

} // namespace

int main(int argc, char** argv) {
    const std::string prefix = argc > 1 ? argv[1] : "previews";
    std::vector<int> pages;
    TMsgLanguage language = msEnglish;
    for (int i = 2; i < argc; ++i)
        if (std::isdigit(static_cast<unsigned char>(argv[i][0])))
            pages.push_back(std::atoi(argv[i]));
        else
            language = Shotpicture::LanguageNamed(argv[i]);
    if (pages.empty())
        for (int p = ppgContrast; p <= ppgFFT; ++p)
            pages.push_back(p);
    GuiTest::StartHeadless(argc, argv);
    Forms::Application->Initialize();

    auto* d = new TfPreviews(nullptr);
    d->SetLanguage(language);
    d->LockPreviewOnOpen = true;
    d->Effects = {peAll};
    Shotpicture::DrawPicture(d->PxImage1->GetPxBitmap(), 320, 240);
    d->PxImage1->Update();
    GuiTest::ShowAndPaint(d);
    d->FormActivate(d);
    int status = 0;
    for (int p : pages) {
        TTabSheet* sheet = nullptr;
        for (int i = 0; i < d->PageControl1->GetPageCount(); ++i)
            if (d->PageControl1->GetPages(i)->Tag() == p) sheet = d->PageControl1->GetPages(i);
        if (sheet == nullptr || !sheet->GetTabVisible()) {
            std::fprintf(stderr, "previewshot: page %d is not offered\n", p);
            status = 1;
            continue;
        }
        d->PageControl1->SetActivePage(sheet);
        d->PageControl1Change(d->PageControl1);
        Touch(d, TPreviewsPage(p));
        GuiTest::PumpUntilIdle();
        const std::string out = prefix + "-" + std::to_string(p) + ".png";
        GuiTest::SavePng(GuiTest::ReadScreen(d->GetHandle()), out);
        std::printf("previewshot: %s (%s)\n", out.c_str(), sheet->GetCaption().c_str());
    }
    delete d;
    return status;
}
