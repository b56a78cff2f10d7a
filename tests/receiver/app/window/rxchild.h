// The receiver program in a child process (rxwindow_child, headless): started in a working folder of
// its own with a WAV file as its sound card, its report lines read as they come, signalled, killed and
// waited for. Every wait is bounded.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace rxchild {

class TChildProgram {
public:
    struct TOptions {
        std::filesystem::path Folder; // the working folder (holds KELVOR.INI)
        std::string Wav;              // the sound card
        double Pace = 1;              // the sound card's pace factor
        std::vector<std::string> Arguments;
        // Run the program as an ordinary user when the tests run as the superuser (whom no folder
        // permission stops); the folders it needs must be open to that user.
        bool AsOrdinaryUser = false;
    };

    ~TChildProgram() {
        if (FPid > 0) {
            ::kill(FPid, SIGKILL);
            ::waitpid(FPid, nullptr, 0);
        }
        if (FOut >= 0) ::close(FOut);
    }

    // False when the program could not be started (or, as an ordinary user, when the rights could
    // not be dropped: the caller skips then).
    bool Start(const TOptions& Options) {
        int pipe[2];
        if (::pipe2(pipe, O_CLOEXEC) != 0) return false;
        const std::string runtime = (Options.Folder / "runtime").string();
        std::filesystem::create_directories(runtime);
        std::map<std::string, std::string> env = {
            {"QT_QPA_PLATFORM", "offscreen"},
            {"KELVOR_WAVEIN_FILE", Options.Wav},
            {"KELVOR_WAVEIN_LOOP", "1"},
            {"KELVOR_WAVEIN_SPEED", std::to_string(Options.Pace)},
            {"HOME", Options.Folder.string()},
            {"XDG_DATA_HOME", (Options.Folder / "data").string()},
            {"XDG_CONFIG_HOME", (Options.Folder / "config").string()},
            {"XDG_RUNTIME_DIR", runtime},
            {"PATH", "/usr/bin:/bin"},
        };
        const bool drop = Options.AsOrdinaryUser && ::geteuid() == 0;
        // The runtime folder is the user's own, as the desktop makes it.
        if (drop) (void)!::chown(runtime.c_str(), Nobody, Nobody);
        ::chmod(runtime.c_str(), 0700);
        std::vector<std::string> strings;
        for (const auto& [k, v] : env)
            strings.push_back(k + "=" + v);
        std::vector<char*> envp;
        for (std::string& s : strings)
            envp.push_back(s.data());
        envp.push_back(nullptr);
        std::vector<std::string> args = {KELVOR_RXWINDOW_CHILD};
        args.insert(args.end(), Options.Arguments.begin(), Options.Arguments.end());
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        const std::string folder = Options.Folder.string();
        FPid = ::fork();
        if (FPid == 0) {
            // Only calls that are safe after a fork, up to the exec.
            ::dup2(pipe[1], 1);
            if (::chdir(folder.c_str()) != 0) ::_exit(126);
            if (drop && (::setgid(Nobody) != 0 || ::setuid(Nobody) != 0)) ::_exit(125);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        ::close(pipe[1]);
        FOut = pipe[0];
        ::fcntl(FOut, F_SETFL, O_NONBLOCK);
        return FPid > 0;
    }

    // Reads report lines until Done answers true for the lines so far (or the program ends, or Ms
    // pass); Done's answer.
    bool ReadUntil(const std::function<bool(const std::vector<std::string>&)>& Done, int Ms) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(Ms);
        while (!Done(Lines)) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !ReadSome(int(left.count()))) return Done(Lines);
        }
        return true;
    }
    // The number of report lines that begin with Head.
    size_t Count(const std::string& Head) const {
        size_t n = 0;
        for (const std::string& l : Lines)
            n += l.rfind(Head, 0) == 0;
        return n;
    }
    // The text of the LINE reports, each with its line end, as the raw log holds them.
    std::string PaneText() const {
        std::string text;
        for (const std::string& l : Lines)
            if (l.rfind("LINE ", 0) == 0) text += l.substr(5) + "\r\n";
        return text;
    }

    void Signal(int Number) { ::kill(FPid, Number); }
    // Waits up to Ms for the program to end; its wait status, or -1 when it did not end.
    int Wait(int Ms) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(Ms);
        for (;;) {
            int status = 0;
            if (::waitpid(FPid, &status, WNOHANG) == FPid) {
                FPid = -1;
                while (ReadSome(0)) {
                }
                return status;
            }
            if (std::chrono::steady_clock::now() >= end) return -1;
            // Reading the reports is the wait: it returns as soon as the program writes or ends.
            ReadSome(50);
        }
    }
    // A field of the program's /proc status in kB ("VmHWM": its peak memory); -1 when unknown.
    long StatusKb(const std::string& Field) const {
        std::ifstream in("/proc/" + std::to_string(FPid) + "/status");
        std::string line;
        while (std::getline(in, line))
            if (line.rfind(Field + ":", 0) == 0) return std::stol(line.substr(Field.size() + 1));
        return -1;
    }
    pid_t Pid() const { return FPid; }

    std::vector<std::string> Lines;
    // The user the program runs as when it drops the superuser's rights.
    static constexpr uid_t Nobody = 65534;

private:
    // Reads what is there, waiting up to Ms for it; false when the program's output ended.
    bool ReadSome(int Ms) {
        pollfd p{FOut, POLLIN, 0};
        if (::poll(&p, 1, Ms) < 0 && errno != EINTR) return false;
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(FOut, buffer, sizeof buffer);
            if (n == 0) return false;
            if (n < 0) return errno == EAGAIN || errno == EINTR;
            FPartial.append(buffer, size_t(n));
            for (size_t at; (at = FPartial.find('\n')) != std::string::npos;) {
                Lines.push_back(FPartial.substr(0, at));
                FPartial.erase(0, at + 1);
            }
        }
    }

    pid_t FPid = -1;
    int FOut = -1;
    std::string FPartial;
};

} // namespace rxchild
