// The INI files of the measurements of the platform INI file (bench_rtl's and iniops's).
#pragma once

#include <cstdint>
#include <string>

namespace Inicases {

// The section "Key0" with the key "Name0", then Lines lines of six control bytes (8 bytes with their
// line end), which belong to the section.
inline std::string ControlLines(int64_t Lines) {
    std::string text = "[Key0]\r\nName0=value0\r\n";
    for (int64_t i = 0; i < Lines; ++i)
        text += "\x01\x02\x03\x04\x05\x06\r\n";
    return text;
}

// The sections "Key0" to "Key<Count-1>", section i with the Keys keys "Name<j>=<i>".
inline std::string Sections(int64_t Count, int64_t Keys) {
    std::string text;
    for (int64_t i = 0; i < Count; ++i) {
        text += "[Key" + std::to_string(i) + "]\r\n";
        for (int64_t j = 0; j < Keys; ++j)
            text += "Name" + std::to_string(j) + "=" + std::to_string(i) + "\r\n";
    }
    return text;
}

} // namespace Inicases
