// The fuzz replay program's table of targets (written by cmake/unity_fuzz.py): each target's entry
// point under its name, ended by a null row.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Fuzzreplay {

struct TTarget {
    const char* Name;
    int (*Run)(const uint8_t* Data, size_t Size);
};

extern const TTarget Targets[];

} // namespace Fuzzreplay
