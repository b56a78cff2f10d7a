// The whole receiver program, run as kelvor runs it, for the tests that signal, kill or leave it alone
// in a child process. On standard output it tells what a user would see, a line for each:
//   READY           the first activation has run
//   LINE <text>     the receive pane completed a line
//   BOX <caption>: <text>   a box shows (line breaks as " | "); it stays open, as a user who is
//                   away leaves it
// With --capture FILE a wave capture records from the start. The sound card and the working folder
// come from the environment and the current folder, as for the program.
#include "platform/gui/dialogs.h"
#include "platform/gui/forms.h"
#include "receiver/app/rxform.h"
#include "receiver/app/rxform_program.h"
#include "tests/support/leaksuppressions.h"

#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

// One line to standard output at once, unbuffered: a kill right after it cannot lose it.
void Say(const std::string& Line) {
    const std::string text = Line + "\n";
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(1, text.data() + done, text.size() - done);
        if (n <= 0) return;
        done += size_t(n);
    }
}

std::string Flat(std::string Text) {
    for (size_t at; (at = Text.find('\n')) != std::string::npos;)
        Text.replace(at, 1, " | ");
    return Text;
}

// Reports the lines the receive pane completed since the last look.
class TPaneWatch {
public:
    explicit TPaneWatch(TRxForm& Form) : FForm(Form) {}
    void Look() {
        if (!FReady && FForm.GetStartupDone()) {
            FReady = true;
            // What the pane held at the start (the version line) is not received text.
            FDone = FForm.RxMemo->GetTextContent().size();
            Say("READY");
        }
        if (!FReady) return;
        const int32_t count = FForm.RxMemo->getCharCount();
        if (count == FLastCount) return;
        FLastCount = count;
        const AnsiString text = FForm.RxMemo->GetTextContent();
        if (text.size() < FDone) FDone = 0; // the pane was cleared
        for (size_t end; (end = text.find("\r\n", FDone)) != AnsiString::npos; FDone = end + 2)
            Say("LINE " + text.substr(FDone, end - FDone));
    }

private:
    TRxForm& FForm;
    bool FReady = false;
    size_t FDone = 0;
    int32_t FLastCount = -1;
};

} // namespace

int main(int argc, char** argv) {
    std::string capture;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--capture") == 0) capture = argv[++i];
    // Every box is told, then shown for real: a modal box of the layer, open until answered.
    Windows::MessageBoxHook = [](const Windows::TMessageBoxRequest& Request) {
        Say("BOX " + Request.Caption + ": " + Flat(Request.Text));
        std::unique_ptr<TForm> box(Dialogs::CreateMessageDialog(Request.Text, mtError, {mbOK}));
        box->SetCaption(Request.Caption);
        return box->ShowModal();
    };
    std::unique_ptr<TPaneWatch> watch;
    return Rxprogram::Run([&](TRxForm& Main) {
        watch = std::make_unique<TPaneWatch>(Main);
        // Between any two messages every completed line has passed the whole character path.
        Forms::Application->SetOnMessage([&](MSG&, bool&) { watch->Look(); });
        Forms::Application->SetOnIdle([&](TObject*, bool&) { watch->Look(); });
        if (!capture.empty()) {
            Dialogs::DialogHook = [capture](TCommonDialog* Dialog) {
                auto* save = dynamic_cast<TSaveDialog*>(Dialog);
                if (save) save->SetFileName(capture);
                return save != nullptr;
            };
            Main.OpenWaveCaptureFile1Click(nullptr);
        }
    });
}
