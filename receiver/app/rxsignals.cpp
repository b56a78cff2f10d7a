#include "receiver/app/rxsignals.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace Rxsignals {

namespace {

constexpr int Signals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr size_t SignalCount = sizeof Signals / sizeof Signals[0];

// The pipe's writing end for the handler (one set of handlers at a time).
std::atomic<int> HandlerPipe{-1};
struct sigaction Previous[SignalCount];

void OnSignal(int Signal) {
    const int saved = errno;
    const int fd = HandlerPipe.load();
    const char number = char(Signal);
    if (fd >= 0) (void)!::write(fd, &number, 1);
    errno = saved;
}

} // namespace

TExitSignals::TExitSignals(HWND Window, UINT Message) : FWindow(Window), FMessage(Message) {
    if (HandlerPipe.load() >= 0 || ::pipe2(FPipe, O_CLOEXEC) != 0) return;
    // A full pipe drops a signal rather than stall the handler.
    ::fcntl(FPipe[1], F_SETFL, O_NONBLOCK);
    HandlerPipe = FPipe[1];
    try {
        FWatcher = std::thread([this] { Watch(); });
    } catch (...) {
        HandlerPipe = -1;
        return;
    }
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < SignalCount; ++i) {
        ::sigaction(Signals[i], nullptr, &Previous[i]);
        // A signal the program was told to ignore (SIGHUP under nohup) stays ignored.
        if (Previous[i].sa_handler != SIG_IGN) ::sigaction(Signals[i], &action, nullptr);
    }
    FInstalled = true;
}

TExitSignals::~TExitSignals() {
    if (FInstalled) RestoreHandlers();
    // A 0 byte ends the watcher.
    if (FWatcher.joinable()) {
        const char stop = 0;
        while (::write(FPipe[1], &stop, 1) < 0 && errno == EINTR) {
        }
        FWatcher.join();
    }
    HandlerPipe = -1;
    for (int fd : FPipe)
        if (fd >= 0) ::close(fd);
}

void TExitSignals::RestoreHandlers() {
    if (!FInstalled) return;
    FInstalled = false;
    for (size_t i = 0; i < SignalCount; ++i)
        ::sigaction(Signals[i], &Previous[i], nullptr);
}

void TExitSignals::Watch() {
    bool posted = false;
    for (;;) {
        char number = 0;
        const ssize_t n = ::read(FPipe[0], &number, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || number == 0) return;
        if (posted) continue;
        posted = true;
        Windows::PostMessage(FWindow, FMessage, WPARAM(uint8_t(number)), 0);
        ++FPosted;
        // The request is on its way; should the program not close, the next signal ends it.
        for (size_t i = 0; i < SignalCount; ++i)
            ::sigaction(Signals[i], &Previous[i], nullptr);
    }
}

} // namespace Rxsignals
