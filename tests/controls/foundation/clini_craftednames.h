// Names a writer who knows the hash function of the index of a key's children can choose offline, so
// that they fill one run of the index's slots: the settings store's tests and clinimeasure's files of
// such names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ClIniCrafted {

// The fixed hash an earlier index placed names by, the same in every process: FNV-1a over the name (the
// names made here are upper-case and trimmed, as the index compares names), its bits then mixed. The
// slot was taken from its low bits.
inline uint32_t FixedHash(const std::string& Name) {
    uint32_t hash = 2166136261u;
    for (char c : Name) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    hash ^= hash >> 16;
    hash *= 0x85EBCA6Bu;
    hash ^= hash >> 13;
    hash *= 0xC2B2AE35u;
    return hash ^ (hash >> 16);
}

// The slots of the table the index ends a load of Count values of one key with: the fewest (a power of
// two, 32 or more) of which Count takes at most three quarters.
inline uint32_t TableSlots(int64_t Count) {
    uint32_t slots = 32;
    while (int64_t(slots) / 4 * 3 < Count)
        slots *= 2;
    return slots;
}

// Name number Index: "K" and ten digits, eleven characters.
inline std::string Name(int64_t Index) {
    const std::string digits = std::to_string(Index);
    return "K" + std::string(10 - digits.size(), '0') + digits;
}

// Count names, the first in counting order whose Hash falls into the first Run slots of a table of
// Slots slots, and so into one run of every smaller table the index grew through.
template <typename THash>
std::vector<std::string> Names(int64_t Count, uint32_t Slots, uint32_t Run, THash Hash) {
    std::vector<std::string> names;
    for (int64_t i = 0; int64_t(names.size()) < Count; ++i) {
        std::string name = Name(i);
        if ((Hash(name) & (Slots - 1)) < Run) names.push_back(std::move(name));
    }
    return names;
}

} // namespace ClIniCrafted
