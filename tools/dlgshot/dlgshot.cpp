// dlgshot: writes a colourful picture (PNG) into a scratch folder, runs the image open dialog in that
// folder, selects the picture so that the dialog previews and describes it, and writes a screenshot of
// the dialog to the file named on the command line. With "unreadable" after the file name it selects
// a file of noise named .jpg instead, which the dialog says it cannot read. A language's name after the
// file name (english, italian, german, spanish, french, portuguese, greek, russian, dutch, swedish,
// polish) shows the dialog's own words in that language (English without one).
//
//   tests/platform/gui/desktop/with_desktop.sh build/tools/dlgshot/dlgshot /tmp/opendialog.png
//   tests/platform/gui/desktop/with_desktop.sh build/tools/dlgshot/dlgshot /tmp/noise.png unreadable
//   tests/platform/gui/desktop/with_desktop.sh build/tools/dlgshot/dlgshot /tmp/opendialog-greek.png greek
#include "imaging/views/pxopensavedlg.h"
#include "platform/gui/forms.h"
#include "platform/gui/testsupport.h"
#include "tools/shotpicture.h"
#include "tools/windowshot.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

int main(int argc, char** argv) {
    const std::string out = argc > 1 ? argv[1] : "opendialog.png";
    GuiTest::StartHeadless(argc, argv);
    Forms::Application->Initialize();

    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("dlgshot_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::string picture = (folder / "landscape.png").string();
    {
        TPxImageView view(nullptr);
        Shotpicture::DrawPicture(view.GetPxBitmap(), 320, 240);
        view.Update();
        view.GetPxImageIO()->SaveToFile(picture);
    }
    bool unreadable = false;
    TMsgLanguage language = msEnglish;
    for (int i = 2; i < argc; ++i) {
        if (std::string(argv[i]) == "unreadable")
            unreadable = true;
        else
            language = Shotpicture::LanguageNamed(argv[i]);
    }
    if (unreadable) {
        picture = (folder / "noise.jpg").string();
        std::ofstream noise(picture, std::ios::binary);
        for (int i = 0; i < 3000; ++i)
            noise.put(char(i * 7919 % 251));
    }

    TOpenPxImageDialog dialog(nullptr);
    dialog.SetMsgLanguage(language);
    dialog.SetInitialDir(folder.string());
    int status = 1;
    // The steps run from the dialog's own loop, posted to a window of this program.
    TForm sink(nullptr);
    sink.HandleNeeded();
    int step = 0;
    sink.SetWindowProc([&, old = sink.GetWindowProc()](TMessage& M) {
        if (M.Msg != WM_APP) {
            old(M);
            return;
        }
        TPanelFileDialog* running = TPanelFileDialog::Running();
        if (running == nullptr) return;
        if (step++ == 0) {
            running->ChooseFile(picture);
            Windows::PostMessage(sink.GetHandle(), WM_APP, 0, 0);
            return;
        }
        status = Windowshot::ShootWindow("dlgshot", running->GetDialogForm()->GetHandle(), out,
                                         out + ".layer.png");
        std::printf("dlgshot: %s | %s | %s | %s\n", dialog.PicLabel1->GetCaption().c_str(),
                    dialog.PicLabel2->GetCaption().c_str(), dialog.InfoLabel1->GetCaption().c_str(),
                    dialog.InfoLabel2->GetCaption().c_str());
        running->PressCancel();
    });
    Windows::PostMessage(sink.GetHandle(), WM_APP, 0, 0);
    dialog.Execute();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return status;
}
