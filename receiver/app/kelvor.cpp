// Kelvor: the receiver's program entry. Starts the window system, creates the main window and runs
// the message loop until the main window closes or File / Exit is chosen.
//
//   kelvor [/S RATE]
//
// /S (or /s) gives the sound card's measured sampling rate in Hz (for instance /S 44100.25); it
// selects the nominal rate class the card records in (11025, 22050, 44100 or 48000) and corrects the
// converter by the card's real rate. It is not written to the settings. The settings, messages and
// raw logs live in the working folder (see TRxForm::CheckWorkingFolder). To decode a WAV file
// without the window, use the rxdecode tool (rxdecode --help). SIGTERM, SIGINT and SIGHUP close the
// program as File / Exit does.
#include "receiver/app/rxform_program.h"

#include <cstdio>
#include <cstring>

namespace {

void Usage() {
    std::printf("usage: kelvor [/S RATE]\n"
                "  /S RATE  the sound card's measured sampling rate in Hz (8000 or more)\n"
                "Settings, messages and raw logs are kept in the working folder: the current folder when it\n"
                "holds KELVOR.INI, else the registry value DefaultDir, else $XDG_DATA_HOME/kelvor\n"
                "(~/.local/share/kelvor). Decoding a WAV file without the window: rxdecode --help.\n");
}

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            Usage();
            return 0;
        }
    return Rxprogram::Run();
}
