// Opening documents and addresses through the desktop's opener.
#include "platform/shell/shellapi.h"

#include "platform/gui/winmsgs.h"
#include "platform/gui/winuser.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/thread.h"
#include "platform/rtl/winbase.h"

#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// What the reaper threads share with the rest of the unit. It is never destroyed, so that a reaper
// that outlives the program's last static object still finds it.
struct TOpeners {
    std::mutex Lock;
    std::condition_variable Ended;
    int32_t Running = 0;
    std::string Program = "xdg-open";
    uint32_t FailureWindowMs = 5000;
    // Set when the program ends: a reaper then hands nothing more to the main thread.
    std::atomic<bool> Exiting{false};
};

TOpeners& Openers() {
    static TOpeners* openers = [] {
        auto* o = new TOpeners;
        // The main-thread hand-over is made first, so that this runs before it goes at the end.
        Thread::PendingSynchronizeCount();
        std::atexit([] { Openers().Exiting = true; });
        return o;
    }();
    return *openers;
}

// An address with a scheme of two or more letters ("https:", "mailto:"), not a path.
bool IsAddress(const std::string& Item) {
    size_t i = 0;
    while (i < Item.size() &&
           (std::isalnum(uint8_t(Item[i])) || Item[i] == '+' || Item[i] == '-' || Item[i] == '.'))
        ++i;
    return i >= 2 && i < Item.size() && Item[i] == ':' && std::isalpha(uint8_t(Item[0]));
}

void Report(HWND Owner, const std::string& Item, const std::string& Text) {
    if (Owner != nullptr && (!Windows::IsWindow(Owner) || Owner == Windows::GetDesktopWindow()))
        Owner = nullptr;
    std::string caption = fs::path(Sysutils::NativePath(Item)).filename().string();
    if (caption.empty()) caption = Item;
    Windows::MessageBox(Owner, Text.c_str(), caption.c_str(), MB_OK | MB_ICONERROR);
}

intptr_t Fail(HWND Owner, const std::string& Request, intptr_t Code) {
    // A path is shown as the desktop writes paths, whatever separators the caller used.
    const std::string Item = IsAddress(Request) ? Request : Sysutils::NativePath(Request);
    std::string text;
    switch (Code) {
    case Shellapi::SE_ERR_FNF:
    case Shellapi::SE_ERR_PNF:
        text = "Cannot find '" + Item + "'. Make sure the name is correct, then try again.";
        break;
    case Shellapi::SE_ERR_ACCESSDENIED:
        text = "Access to '" + Item + "' is denied.";
        break;
    case Shellapi::SE_ERR_OOM:
        text = "The application to open '" + Item + "' could not be started.";
        break;
    default:
        text = "There is no application on this desktop to perform this action on '" + Item + "'.";
        break;
    }
    Report(Owner, Item, text);
    return Code;
}

// The opener's program file: a path as it is, a name through PATH; empty when there is none.
std::string FindProgram(const std::string& Program) {
    if (Program.find('/') != std::string::npos) return ::access(Program.c_str(), X_OK) == 0 ? Program : "";
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        if (dir.empty()) dir = ".";
        const std::string candidate = dir + "/" + Program;
        if (::access(candidate.c_str(), X_OK) == 0 && !fs::is_directory(candidate)) return candidate;
        start = end + 1;
    }
    return "";
}

// Waits for one opener on a thread of its own and reports a quick failure on the main thread.
void Reap(pid_t Pid, std::string Item, HWND Owner, uint64_t Begin) {
    int status = 0;
    pid_t r;
    do {
        r = ::waitpid(Pid, &status, 0);
    } while (r < 0 && errno == EINTR);
    TOpeners& o = Openers();
    uint32_t window;
    {
        std::lock_guard<std::mutex> g(o.Lock);
        window = o.FailureWindowMs;
    }
    // On the tick count, so that tests can let the window pass on the test clock.
    const uint64_t took = Windows::GetTickCount64() - Begin;
    // xdg-open's own failures: 2 no such file, 3 no tool to open it, 4 the action failed. Other codes
    // are the opened application's, which the desktop reports itself.
    const bool failed = r == Pid && WIFEXITED(status) && WEXITSTATUS(status) >= 2 && WEXITSTATUS(status) <= 4;
    if (failed && took <= window && !o.Exiting) {
        TThread::Queue(nullptr,
                       [Item, Owner] { Report(Owner, Item, "No application could open '" + Item + "'."); });
    }
    {
        std::lock_guard<std::mutex> g(o.Lock);
        --o.Running;
    }
    o.Ended.notify_all();
}

} // namespace

namespace Shellapi {

intptr_t ShellExecuteA(HWND Owner, const char* Operation, const char* File, const char* Parameters,
                       const char* Directory, int ShowCmd) {
    TShellExecuteRequest request;
    request.Owner = Owner;
    request.Operation = Operation ? Operation : "";
    request.File = File ? File : "";
    request.Parameters = Parameters ? Parameters : "";
    request.Directory = Directory ? Directory : "";
    request.ShowCmd = ShowCmd;
    if (ShellExecuteHook) return ShellExecuteHook(request);

    const std::string& item = request.File;
    std::string verb = request.Operation;
    for (char& c : verb)
        c = char(std::tolower(uint8_t(c)));
    if (!verb.empty() && verb != "open") return Fail(Owner, item, SE_ERR_NOASSOC);
    if (item.empty()) return Fail(Owner, item, SE_ERR_FNF);

    // A path is made absolute here, so that the opener finds it wherever it runs.
    std::string target = item;
    std::error_code ec;
    if (!IsAddress(item)) {
        fs::path p(Sysutils::NativePath(item));
        if (p.is_relative()) {
            const fs::path base = request.Directory.empty()
                                      ? fs::current_path(ec)
                                      : fs::path(Sysutils::NativePath(request.Directory));
            if (!request.Directory.empty() && !fs::is_directory(base, ec))
                return Fail(Owner, item, SE_ERR_PNF);
            p = fs::absolute(base / p, ec);
            if (ec) return Fail(Owner, item, SE_ERR_PNF);
        }
        p = p.lexically_normal();
        if (!fs::exists(p, ec)) {
            const fs::path parent = p.parent_path();
            return Fail(Owner, item,
                        parent.empty() || fs::is_directory(parent, ec) ? SE_ERR_FNF : SE_ERR_PNF);
        }
        if (::access(p.c_str(), R_OK) != 0) return Fail(Owner, item, SE_ERR_ACCESSDENIED);
        target = p.string();
    }

    TOpeners& o = Openers();
    std::string program;
    {
        std::lock_guard<std::mutex> g(o.Lock);
        program = o.Program;
    }
    const std::string path = FindProgram(program);
    if (path.empty()) return Fail(Owner, item, SE_ERR_NOASSOC);

    // The opener gets no input, its output goes nowhere (its errors stay visible), it runs in a
    // session of its own (a signal to the program's terminal does not reach the application it
    // opens) with the signals as a fresh program has them, and it inherits no descriptor of ours
    // but those three.
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
#endif
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int s : {SIGPIPE, SIGCHLD, SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        sigaddset(&defaults, s);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
    std::vector<char*> argv = {const_cast<char*>(path.c_str()), const_cast<char*>(target.c_str()), nullptr};
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, path.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (spawned != 0) return Fail(Owner, item, spawned == EACCES ? SE_ERR_ACCESSDENIED : SE_ERR_OOM);

    {
        std::lock_guard<std::mutex> g(o.Lock);
        ++o.Running;
    }
    // Its failure names the item as the desktop writes paths.
    std::thread(Reap, pid, IsAddress(item) ? item : Sysutils::NativePath(item), Owner,
                Windows::GetTickCount64())
        .detach();
    return SE_ERR_SUCCESS;
}

void SetOpener(const std::string& Program) {
    TOpeners& o = Openers();
    std::lock_guard<std::mutex> g(o.Lock);
    o.Program = Program.empty() ? "xdg-open" : Program;
}

void SetFailureWindow(uint32_t Milliseconds) {
    TOpeners& o = Openers();
    std::lock_guard<std::mutex> g(o.Lock);
    o.FailureWindowMs = Milliseconds;
}

int32_t RunningOpeners() {
    TOpeners& o = Openers();
    std::lock_guard<std::mutex> g(o.Lock);
    return o.Running;
}

bool WaitForOpeners(uint32_t TimeoutMs) {
    TOpeners& o = Openers();
    std::unique_lock<std::mutex> g(o.Lock);
    return o.Ended.wait_for(g, std::chrono::milliseconds(TimeoutMs), [&] { return o.Running == 0; });
}

} // namespace Shellapi
