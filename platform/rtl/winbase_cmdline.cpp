// The program's command line, made from the arguments the process was started with, and the path of
// its own file.
#include "platform/rtl/winbase.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace Windows {

namespace {

// The arguments as the kernel keeps them for the process: NUL-terminated, one after the other.
std::string BuildCommandLine() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string line;
    size_t start = 0;
    while (start < raw.size()) {
        size_t end = raw.find('\0', start);
        if (end == std::string::npos) end = raw.size();
        const std::string arg = raw.substr(start, end - start);
        if (!line.empty()) line += ' ';
        if (arg.empty() || arg.find_first_of(" \t") != std::string::npos)
            line += '"' + arg + '"';
        else
            line += arg;
        start = end + 1;
    }
    return line;
}

} // namespace

const char* GetCommandLineA() {
    static const std::string line = BuildCommandLine();
    return line.c_str();
}

DWORD GetModuleFileNameA(void* Module, char* FileName, DWORD Size) {
    if (Module != nullptr || FileName == nullptr || Size == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) {
        SetLastErrorFromErrno(errno);
        FileName[0] = '\0';
        return 0;
    }
    const DWORD count = std::min<DWORD>(DWORD(n), Size - 1);
    std::memcpy(FileName, path, count);
    FileName[count] = '\0';
    return count;
}

} // namespace Windows
