// Opening documents and addresses through the desktop's opener.
#include "platform/shell/shellapi.h"

#include "platform/rtl/sysutils.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace Shellapi {

namespace {

// The opener of the freedesktop.org desktops; present wherever a desktop is installed.
constexpr const char* Opener = "xdg-open";

// An address with a scheme ("https://…", "mailto:…") rather than a file name.
bool IsAddress(const std::string& Text) {
    const size_t colon = Text.find(':');
    if (colon == std::string::npos || colon < 2) return false;
    for (size_t i = 0; i < colon; ++i) {
        const char c = Text[i];
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
        if (!ok) return false;
    }
    return true;
}

// Whether a program is found on the search path.
bool OnPath(const char* Program) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return false;
    std::string folders = path;
    size_t start = 0;
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        const std::string folder = folders.substr(start, end - start);
        const std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + Program;
        if (::access(candidate.c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

// Starts the opener in the background through a shell that returns at once, so the opened
// application belongs to no one here and leaves nothing to reap.
intptr_t StartOpener(const std::string& Target) {
    const char* argv[] = {"/bin/sh", "-c",           "\"$0\" \"$1\" </dev/null >/dev/null 2>&1 &",
                          Opener,    Target.c_str(), nullptr};
    pid_t pid = 0;
    if (::posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
        return SE_ERR_ACCESSDENIED;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? SE_ERR_SUCCESS : SE_ERR_ACCESSDENIED;
}

} // namespace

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

    if (!request.Operation.empty() && request.Operation != "open") return SE_ERR_NOASSOC;
    if (request.File.empty()) return SE_ERR_FNF;
    std::string target;
    if (IsAddress(request.File)) {
        target = request.File;
    } else {
        namespace fs = std::filesystem;
        std::error_code ec;
        fs::path folder = request.Directory.empty() ? fs::current_path(ec)
                                                    : fs::path(Sysutils::NativePath(request.Directory));
        if (!request.Directory.empty() && !fs::is_directory(folder, ec)) return SE_ERR_PNF;
        const fs::path file = folder / Sysutils::NativePath(request.File);
        if (!fs::exists(file, ec)) return SE_ERR_FNF;
        target = fs::absolute(file, ec).lexically_normal().string();
    }
    if (!OnPath(Opener)) return SE_ERR_NOASSOC;
    return StartOpener(target);
}

} // namespace Shellapi
