// Helpers of the codec benchmarks: the fax picture every codec saves and loads (1810 x 1000 grey,
// held in 24 bits as the fax window saves it), scratch files, and ImageMagick's convert run beside the
// codecs in the same run (whole program runs, start-up included).
#pragma once

#include "imaging/io/pximageio.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace Pxcodecbench {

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

// A file in the temporary folder, named after the benchmark that uses it.
inline std::string Scratch(const std::string& Name) {
    return (std::filesystem::temp_directory_path() / ("pxcodec_bench_" + Name)).string();
}

// The fax picture as raw red, green, blue bytes (what convert is handed to save).
inline const std::string& FaxRaw() {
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

// The arguments that hand convert the raw picture.
inline std::string ConvertRawFax() {
    return "-size " + std::to_string(FaxWidth) + "x" + std::to_string(FaxLines) + " -depth 8 rgb:" + FaxRaw();
}

// The picture written by the component to the scratch file Name (its extension names the format), once a
// run; Setup, when given, sets the parameters first.
inline const std::string& FaxFile(const std::string& Name, void (*Setup)(TIOParamsVals&) = nullptr) {
    static std::map<std::string, std::string> made;
    auto it = made.find(Name);
    if (it == made.end()) {
        const std::string n = Scratch(Name);
        TPxImageIO io(nullptr);
        MakeFax(*io.GetPxBitmap());
        if (Setup != nullptr) Setup(*io.GetParams());
        io.SaveToFile(n);
        it = made.emplace(Name, n).first;
    }
    return it->second;
}

// Bytes per second count the picture's 24-bit pixels.
inline void SetBytes(benchmark::State& State) {
    State.SetBytesProcessed(int64_t(State.iterations()) * FaxWidth * FaxLines * 3);
}

// ImageMagick by its own path (another "convert" may come first on PATH); empty when absent.
inline std::string Convert() {
    for (const char* p : {"/usr/bin/convert-im6.q16", "/usr/bin/convert", "/usr/bin/magick"})
        if (std::filesystem::exists(p)) return p;
    return {};
}

// Runs convert with Args once per iteration; skipped when ImageMagick is not installed.
inline void RunConvert(benchmark::State& State, const std::string& Args) {
    const std::string convert = Convert();
    if (convert.empty()) {
        State.SkipWithError("ImageMagick is not installed (scripts/setup installs it)");
        return;
    }
    const std::string cmd = convert + " " + Args + " >/dev/null 2>&1";
    for (auto _ : State)
        if (std::system(cmd.c_str()) != 0) State.SkipWithError("convert failed");
    SetBytes(State);
}

// convert loading File into raw RGB per iteration.
inline void ConvertLoad(benchmark::State& State, const std::string& File) {
    RunConvert(State, File + " -depth 8 rgb:" + Scratch("magick.rgb"));
}

// The component saving the fax picture to File (its extension names the format) per iteration.
inline void SaveFax(benchmark::State& State, TPxImageIO& IO, const std::string& File) {
    for (auto _ : State) {
        IO.SaveToFile(File);
        if (IO.GetAborting()) State.SkipWithError("save failed");
    }
    State.counters["bytes_written"] = double(std::filesystem::file_size(File));
    SetBytes(State);
}

// The component loading File per iteration.
inline void LoadFax(benchmark::State& State, const std::string& File) {
    TPxImageIO io(nullptr);
    for (auto _ : State) {
        io.LoadFromFile(File);
        if (io.GetAborting()) State.SkipWithError("load failed");
    }
    SetBytes(State);
}

} // namespace Pxcodecbench
