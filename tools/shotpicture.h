// The picture the dialog screenshot tools show: colour bands with a dark disc, so that hue shifts,
// filters, lenses, colour reductions and compression artefacts all show.
#pragma once

#include "imaging/core/pxutils.h"

#include <cmath>
#include <cstdint>
#include <iterator>
#include <string>

namespace Shotpicture {

inline void DrawPicture(TPxBitmap* b, int32_t W, int32_t H) {
    b->Allocate(W, H, px24RGB);
    for (int32_t y = 0; y < H; ++y) {
        auto* row = static_cast<uint8_t*>(b->GetScanLine(y));
        for (int32_t x = 0; x < W; ++x) {
            const double dx = x - W * 0.6, dy = y - H * 0.45;
            const bool disc = dx * dx + dy * dy < (H * 0.22) * (H * 0.22);
            row[3 * x] = disc ? 40 : uint8_t(255 * y / H);
            row[3 * x + 1] = disc ? 30 : uint8_t(128 + 127 * std::sin(x * 0.05));
            row[3 * x + 2] = disc ? 60 : uint8_t(255 * x / W);
        }
    }
}

// The language a name gives (english, italian, german, spanish, french, portuguese, greek, russian, dutch,
// swedish, polish), English for any other name.
inline TMsgLanguage LanguageNamed(const std::string& Name) {
    const char* names[] = {"english", "italian", "german", "spanish", "french", "portuguese",
                           "greek",   "russian", "dutch",  "swedish", "polish"};
    for (size_t i = 0; i < std::size(names); ++i)
        if (Name == names[i]) return TMsgLanguage(msEnglish + i);
    return msEnglish;
}

} // namespace Shotpicture
