// iopreviewshot: shows the save parameters preview dialog (full pages, lock down) on a colourful test
// picture and writes what it shows on each page, one PNG per page: <prefix>-<caption>-<tag>.png. Each
// page gets a value changed, so that the result view and the sizes show what the choice does. With
// "simple" as the second argument the simplified pages are shown instead.
//
//   QT_QPA_PLATFORM=offscreen build/tools/iopreviewshot/iopreviewshot /tmp/iopreviews
//   tests/platform/gui/desktop/with_desktop.sh build/tools/iopreviewshot/iopreviewshot /tmp/iopreviews simple
#include "imaging/views/iopreviews.h"
#include "platform/gui/forms.h"
#include "platform/gui/testsupport.h"
#include "tools/shotpicture.h"

#include <cstdio>
#include <string>

namespace {

void Choose(TComboBox* Combo, int Index) {
    Combo->SetItemIndex(Index);
    if (Combo->GetOnChange()) Combo->GetOnChange()(Combo);
}

void Touch(TfIOPreviews* d, TIOPreviewsPage Page) {
    switch (Page) {
    case iopJPEG1:
        d->TrackBar13->SetPosition(10);
        break;
    case iopJPEG2:
        d->TrackBar2->SetPosition(10);
        break;
    case iopTIFF1:
        Choose(d->ComboBox4, 1);
        break;
    case iopTIFF2:
        Choose(d->ComboBox16, 4);
        break;
    case iopBMP:
        Choose(d->ComboBox7, 1);
        break;
    case iopPCX:
        Choose(d->ComboBox9, 0);
        break;
    case iopPNG:
        Choose(d->ComboBox10, 1);
        break;
    case iopTGA:
        Choose(d->ComboBox14, 0);
        break;
    case iopJ2000:
        d->TrackBar1->SetPosition(50);
        break;
    default:
        break;
    }
}

} // namespace

int main(int argc, char** argv) {
    const std::string prefix = argc > 1 ? argv[1] : "iopreviews";
    const bool simple = argc > 2 && std::string(argv[2]) == "simple";
    GuiTest::StartHeadless(argc, argv);
    Forms::Application->Initialize();

    TIOParamsVals params(nullptr);
    auto* d = new TfIOPreviews(nullptr);
    d->IOParams = &params;
    d->SimplifiedDialog = simple;
    d->LockPreviewOnOpen = true;
    d->SetLanguage(msEnglish);
    Shotpicture::DrawPicture(d->PxImage1->GetPxBitmap(), 320, 240);
    d->PxImage1->Update();
    d->SetPreviewParams({ppALL});
    GuiTest::ShowAndPaint(d);
    d->FormActivate(d);
    for (int i = 0; i < d->PageControl1->GetPageCount(); ++i) {
        TTabSheet* sheet = d->PageControl1->GetPages(i);
        if (!sheet->GetTabVisible()) continue;
        bool allow = true;
        d->PageControl1Changing(d->PageControl1, allow);
        d->PageControl1->SetActivePage(sheet);
        d->PageControl1Change(d->PageControl1);
        Touch(d, TIOPreviewsPage(sheet->Tag()));
        GuiTest::PumpUntilIdle();
        const std::string out =
            prefix + "-" + sheet->GetCaption() + "-" + std::to_string(sheet->Tag()) + ".png";
        GuiTest::SavePng(GuiTest::ReadScreen(d->GetHandle()), out);
        std::printf("iopreviewshot: %s (%s)\n", out.c_str(),
                    d->SizeLabels(TIOPreviewsPage(sheet->Tag())).Compressed->GetCaption().c_str());
    }
    delete d;
    return 0;
}
