// A TIFF file of many pages of Side x Side white pixels (1 bit, Side at most 8), built directly, for the
// measurements of page counts: each page is its directory of six entries (the page number among them,
// modulo 65536), and all pages share one strip of Side bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Pxbench {

inline std::vector<uint8_t> TinyPagesTiff(uint32_t Pages, uint32_t Side = 1) {
    std::vector<uint8_t> f{'I', 'I', 42, 0, 0, 0, 0, 0};
    f.insert(f.end(), Side, 0xFF);
    if (f.size() % 2 != 0) f.push_back(0);
    auto put = [&](uint32_t V, int Bytes) {
        for (int k = 0; k < Bytes; ++k)
            f.push_back(uint8_t(V >> (8 * k)));
    };
    f.reserve(f.size() + 82 * std::size_t(Pages));
    std::size_t link = 4;
    for (uint32_t k = 0; k < Pages; ++k) {
        const uint32_t at = uint32_t(f.size());
        for (int b = 0; b < 4; ++b)
            f[link + std::size_t(b)] = uint8_t(at >> (8 * b));
        put(6, 2);
        const uint32_t entries[6][3] = {{256, 4, Side}, {257, 4, Side}, {262, 3, 1},
                                        {273, 4, 8},    {279, 4, Side}, {297, 3, k & 0xFFFF}};
        for (const auto& e : entries) {
            put(e[0], 2);
            put(e[1], 2);
            put(1, 4);
            put(e[2], 4);
        }
        link = f.size();
        put(0, 4);
    }
    return f;
}

} // namespace Pxbench
