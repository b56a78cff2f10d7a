// Runs part of a test in a child process whose address space and processor time are capped, so that an
// operation asking for gigabytes (or looping for minutes) is stopped by the cap and reported as a
// failure, instead of taking the machine's memory or the test run's time.
#pragma once

#include "tests/support/sanitizers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <string>

#include <malloc.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Pxlimits {

// AddressSanitizer reserves terabytes of address space up front, so a cap on it cannot work there.
constexpr bool AddressCapWorks = !Sanitizers::Address;

constexpr uint64_t MB = uint64_t(1) << 20;

// The processor time a capped body may take before it is stopped: a guard against a body that loops
// for minutes, never a measure of its speed. The bodies need a second or two at most under
// AddressSanitizer, and the processor time of the same work grows when the machine is busy, so the
// guard stays far above that; what a body may cost is bounded by the work it does (bytes, pixels).
constexpr int CpuGuardSeconds = 60;

// The address space this process maps now, in bytes.
inline uint64_t MappedBytes() {
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (f == nullptr) return 0;
    unsigned long long pages = 0;
    const int n = std::fscanf(f, "%llu", &pages);
    std::fclose(f);
    return n == 1 ? uint64_t(pages) * uint64_t(::sysconf(_SC_PAGESIZE)) : 0;
}

// Caps this process's address space at what it maps now plus Extra bytes (nothing where the cap cannot
// work).
inline void CapAddressSpace(uint64_t Extra) {
    if (!AddressCapWorks) return;
    // Every thread that allocates would otherwise get an allocation arena of its own, each reserving
    // 64 MB of address space it mostly never uses: a body whose drawing runs on a few worker threads
    // would then meet the cap by what it reserves, or not, depending on how the threads happened to
    // meet. Threads share the arenas there are.
    ::mallopt(M_ARENA_MAX, 1);
    struct rlimit r {};
    ::getrlimit(RLIMIT_AS, &r);
    r.rlim_cur = rlim_t(MappedBytes() + Extra);
    ::setrlimit(RLIMIT_AS, &r);
}

// Caps this process (address space: ExtraBytes beyond what it maps now; the size of a file it writes,
// such as a picture kept in a temporary file: ExtraBytes; processor time: CpuSeconds), runs Body and
// returns its result: 0 when all its checks held (it says on stderr what did not), 126 for an exception
// it let through.
inline int RunHere(uint64_t ExtraBytes, int CpuSeconds, const std::function<int()>& Body) {
    struct rlimit cpu {};
    cpu.rlim_cur = rlim_t(CpuSeconds);
    cpu.rlim_max = rlim_t(CpuSeconds + 1);
    ::setrlimit(RLIMIT_CPU, &cpu);
    // A file that would grow beyond the cap fails to (EFBIG) rather than end the process.
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit file {};
    ::getrlimit(RLIMIT_FSIZE, &file);
    file.rlim_cur = rlim_t(ExtraBytes);
    ::setrlimit(RLIMIT_FSIZE, &file);
    CapAddressSpace(ExtraBytes);
    int code = 0;
    try {
        code = Body();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "unexpected exception: %s\n", e.what());
        code = 126;
    } catch (...) {
        std::fprintf(stderr, "unexpected exception\n");
        code = 126;
    }
    std::fflush(stderr);
    return code;
}

// Runs Body in a forked child process under the caps of RunHere. Succeeds when the child ends normally
// with 0. The child starts with the test process's memory, free blocks included: an allocation may be
// served from those without growing the address space, so a test that needs an allocation to fail
// uses PX_EXPECT_IN_FRESH_PROCESS instead.
inline ::testing::AssertionResult RunCapped(uint64_t ExtraBytes, int CpuSeconds,
                                            const std::function<int()>& Body) {
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = ::fork();
    if (pid < 0) return ::testing::AssertionFailure() << "fork failed";
    if (pid == 0) ::_exit(RunHere(ExtraBytes, CpuSeconds, Body));
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return ::testing::AssertionFailure() << "waitpid failed";
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return ::testing::AssertionSuccess();
    if (WIFEXITED(status))
        return ::testing::AssertionFailure() << "child failed with code " << WEXITSTATUS(status);
    const int sig = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return ::testing::AssertionFailure() << "child killed by signal " << sig << " (" << strsignal(sig)
                                         << (sig == SIGXCPU ? ": out of processor time" : "") << ")";
}

} // namespace Pxlimits

// Runs Body under the caps of Pxlimits::RunHere in a new process of this test program, started again for
// the test (so that no memory the test process freed before can serve an allocation that is to fail);
// the test's statements before this one run there again. Expects it to end with 0.
#define PX_EXPECT_IN_FRESH_PROCESS(ExtraBytes, CpuSeconds, Body)                                             \
    do {                                                                                                     \
        GTEST_FLAG_SET(death_test_style, "threadsafe");                                                      \
        EXPECT_EXIT(::_exit(Pxlimits::RunHere(ExtraBytes, CpuSeconds, Body)), ::testing::ExitedWithCode(0),  \
                    "");                                                                                     \
    } while (0)

namespace Pxlimits {

// A check inside a child: prints What when Condition fails and counts it.
struct TChildChecks {
    int Failures = 0;
    void Check(bool Condition, const std::string& What) {
        if (Condition) return;
        ++Failures;
        std::fprintf(stderr, "check failed: %s\n", What.c_str());
    }
    int Result() const { return Failures == 0 ? 0 : 1; }
};

} // namespace Pxlimits
