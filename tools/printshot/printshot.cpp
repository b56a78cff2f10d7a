// printshot: shows the compact print dialog and the full-window print preview on a colourful test
// picture (top-left position, margins of 1, 0.5, 1, 0.5, fit to page; the compact one in centimetres) and
// writes <prefix>-dialog.png, <prefix>-maxi.png and <prefix>-menu.png (the full-window preview's File menu
// opened), and <prefix>-smallest.png: the compact dialog with a specified size whose width and height
// arrows were pressed down as far as they go. A second argument names the language of the dialogs'
// words (english, italian, german, spanish, french, portuguese, greek, russian, dutch, swedish, polish).
//
//   QT_QPA_PLATFORM=offscreen build/tools/printshot/printshot /tmp/print
//   tests/platform/gui/desktop/with_desktop.sh build/tools/printshot/printshot /tmp/print-greek greek
#include "imaging/views/pxprnform1.h"
#include "platform/gui/forms.h"
#include "platform/gui/testsupport.h"
#include "platform/gui/winmenu.h"
#include "tools/shotpicture.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

namespace {

void DrawPicture(TPxBitmap* b, int32_t W, int32_t H) {
    b->Allocate(W, H, px24RGB);
    for (int32_t y = 0; y < H; ++y) {
        auto* row = static_cast<uint8_t*>(b->GetScanLine(y));
        for (int32_t x = 0; x < W; ++x) {
            const double dx = x - W * 0.6, dy = y - H * 0.45;
            const bool disc = dx * dx + dy * dy < (H * 0.22) * (H * 0.22);
            row[3 * x] = disc ? 40 : uint8_t(255 * y / H);
            row[3 * x + 1] = disc ? 30 : uint8_t(128 + 127 * std::sin(x * 0.05));
            row[3 * x + 2] = disc ? 60 : uint8_t(255 * x / W);
        }
    }
}

template <typename TDialog>
void Shoot(TDialog* d, TPxImageIO* IO, TMsgLanguage Language, const std::string& Out,
           const std::function<void(TDialog*)>& Then = nullptr) {
    d->io = IO;
    d->SetLanguage(Language);
    d->PrintTitle = "printshot";
    GuiTest::ShowAndPaint(d);
    d->FormActivate(d);
    d->SpeedButtons[0]->SetDown(true);
    d->Edit2->SetText("0.5");
    d->Edit4->SetText("0.5");
    d->SpeedButtons[0]->Click();
    if (Then) Then(d);
    GuiTest::PumpUntilIdle();
    GuiTest::SavePng(GuiTest::ReadScreen(d->GetHandle()), Out);
    std::printf("printshot: %s\n", Out.c_str());
}

} // namespace

int main(int argc, char** argv) {
    const std::string prefix = argc > 1 ? argv[1] : "print";
    const TMsgLanguage language = Shotpicture::LanguageNamed(argc > 2 ? argv[2] : "");
    GuiTest::StartHeadless(argc, argv);
    Forms::Application->Initialize();
    auto io = std::make_unique<TPxImageIO>(nullptr);
    DrawPicture(io->GetPxBitmap(), 320, 240);
    io->GetParams()->SetDpi(100);
    {
        // The compact dialog in centimetres with the unit choice shown.
        auto d = std::make_unique<TPxPrnForm2>(nullptr);
        d->DialogsMeasureUnit = pxduSelectableDefCm;
        Shoot(d.get(), io.get(), language, prefix + "-dialog.png");
    }
    {
        // The compact dialog with a specified size whose width and height arrows were pressed down to
        // their stop: the smallest size that covers a dot of the printer.
        auto d = std::make_unique<TPxPrnForm2>(nullptr);
        Shoot<TPxPrnForm2>(d.get(), io.get(), language, prefix + "-smallest.png", [](TPxPrnForm2* D) {
            D->ComboBox1->SetItemIndex(3);
            D->ComboBox1Change(D->ComboBox1);
            for (int i = 0; i < 700; ++i) {
                D->UpDowns[4]->Step(btPrev);
                D->UpDowns[5]->Step(btPrev);
            }
        });
    }
    {
        auto d = std::make_unique<TPxPrnForm1>(nullptr);
        d->SetBounds(0, 0, 854, 534);
        Shoot(d.get(), io.get(), language, prefix + "-maxi.png");
        // The File menu as it opens from the bar, drawn in the form's font's character set.
        const std::string menuOut = prefix + "-menu.png";
        Winmenu::SetPopupShownHook([&menuOut](HWND Popup, HMENU) {
            GuiTest::SavePng(GuiTest::ReadWindow(Popup), menuOut);
            std::printf("printshot: %s\n", menuOut.c_str());
            Windows::EndMenu();
        });
        HWND form = d->GetHandle();
        Windows::TrackPopupMenu(Windows::GetSubMenu(Windows::GetMenu(form), 0), 0, 40, 40, 0, form, nullptr);
        Winmenu::SetPopupShownHook(nullptr);
    }
    return 0;
}
