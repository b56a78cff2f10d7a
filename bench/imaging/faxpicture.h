// What the image codec benchmarks share: the picture they work on, a received fax chart, 1810 x 1000,
// grey held in 24 bits as the fax window saves it (dark lines and blocks over white, with a received
// chart's greys), scratch files and ImageMagick's runs beside ours.
#pragma once

#include "imaging/core/pxutils.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace Faxpicture {

constexpr int32_t FaxWidth = 1810;
constexpr int32_t FaxLines = 1000;

inline void MakeFax(TPxBitmap& B) {
    B.Allocate(FaxWidth, FaxLines, px24RGB);
    for (int32_t y = 0; y < FaxLines; ++y) {
        auto* row = static_cast<TRGB*>(B.GetScanLine(y));
        for (int32_t x = 0; x < FaxWidth; ++x) {
            int v = 255;
            if ((x / 37 + y / 23) % 5 == 0) v = 0;
            if ((x + 2 * y) % 211 < 3) v = 40;
            if (y % 97 == 0) v = (x * 7) & 255;
            row[x] = TRGB{uint8_t(v), uint8_t(v), uint8_t(v)};
        }
    }
}

// A file in the temporary folder for a benchmark's scratch files.
inline std::string Scratch(const std::string& Name) {
    return (std::filesystem::temp_directory_path() / ("pxcodec_bench_" + Name)).string();
}

// The picture as raw RGB, as ImageMagick is handed it.
inline std::string RawFax() {
    static const std::string name = [] {
        const std::string n = Scratch("fax.rgb");
        TPxBitmap b;
        MakeFax(b);
        std::ofstream out(n, std::ios::binary);
        for (int32_t y = 0; y < FaxLines; ++y) {
            auto* row = static_cast<const TRGB*>(b.GetScanLine(y));
            for (int32_t x = 0; x < FaxWidth; ++x)
                out.put(char(row[x].r)).put(char(row[x].g)).put(char(row[x].b));
        }
        return n;
    }();
    return name;
}

// Bytes per second count the picture's 24-bit pixels.
inline void SetBytes(benchmark::State& State) {
    State.SetBytesProcessed(int64_t(State.iterations()) * FaxWidth * FaxLines * 3);
}

// ImageMagick's convert run whole (start-up included) with Args, by its own path (another "convert" may
// come first on PATH); skipped when absent.
inline void RunConvert(benchmark::State& State, const std::string& Args) {
    std::string convert;
    for (const char* p : {"/usr/bin/convert-im6.q16", "/usr/bin/convert", "/usr/bin/magick"})
        if (std::filesystem::exists(p)) {
            convert = p;
            break;
        }
    if (convert.empty()) {
        State.SkipWithError("ImageMagick is not installed (scripts/setup installs it)");
        return;
    }
    const std::string cmd = convert + " " + Args + " >/dev/null 2>&1";
    for (auto _ : State)
        if (std::system(cmd.c_str()) != 0) State.SkipWithError("convert failed");
    SetBytes(State);
}

// ImageMagick reading the raw picture.
inline std::string ConvertRawFax() {
    return "-size " + std::to_string(FaxWidth) + "x" + std::to_string(FaxLines) + " -depth 8 rgb:" + RawFax();
}

} // namespace Faxpicture
