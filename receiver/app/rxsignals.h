// Requests to end the program that come as signals: SIGTERM (the desktop logs out or shuts down, a
// service manager stops the program), SIGINT (Ctrl+C in a terminal) and SIGHUP (the terminal went
// away). Each is taken as the Exit menu item: the main window closes the normal way, on its own
// thread, so a capture file gets its header, a chart being received is saved and the raw log is
// closed.
//
// The signal handler does nothing but write the signal's number into a pipe (the one thing a handler
// may safely do); a watcher thread reads the pipe and posts the window's message. Once the first
// request is posted, the signals take their earlier effect again: a second one ends a program that
// does not close. A signal the program was started to ignore (SIGHUP under nohup) stays ignored.
#pragma once

#include "platform/rtl/messages.h"

#include <atomic>
#include <thread>

namespace Rxsignals {

class TExitSignals {
public:
    // Installs the handlers; each request posts Message (WParam: the signal's number) to Window.
    TExitSignals(HWND Window, UINT Message);
    // Puts the earlier handlers back and ends the watcher.
    ~TExitSignals();
    TExitSignals(const TExitSignals&) = delete;
    TExitSignals& operator=(const TExitSignals&) = delete;

    // Whether the handlers are in place (false when the pipe or the thread could not be made).
    bool GetInstalled() const { return FInstalled; }
    // The requests posted so far.
    int32_t GetPosted() const { return FPosted.load(); }

private:
    void Watch();
    void RestoreHandlers();

    HWND FWindow;
    UINT FMessage;
    int FPipe[2] = {-1, -1};
    bool FInstalled = false;
    std::atomic<int32_t> FPosted{0};
    std::thread FWatcher;
};

} // namespace Rxsignals
