// The program's command line, made from the arguments the process was started with.
#include "platform/rtl/winbase.h"

#include <fstream>
#include <iterator>
#include <string>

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

} // namespace Windows
