// Loads one frame of an AVI file through the I/O component, as the program does, and writes the RLE8
// files whose first frames are measured (a measurement tool for the figures of the closing notes: run
// it under /usr/bin/time -v for the time and peak memory of one frame).
//
//   aviframe make FILE WIDTH HEIGHT RUNS   an RLE8 file of one WIDTH x HEIGHT frame, each row RUNS runs
//   aviframe load FILE [FRAME]             loads the frame and prints its size and a checksum
#include "imaging/core/pxutils.h"
#include "imaging/io/pximageio.h"
#include "tests/imaging/io/pxavi_fixtures.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Each row: Runs runs of colours 1, 2, 3, … over the row (at most 255 pixels each; what they leave of
// the row stays colour 0), then the end of the line; the last row ends the bitmap.
std::vector<uint8_t> RleFrame(uint32_t W, uint32_t H, uint32_t Runs) {
    std::vector<uint8_t> f;
    const uint32_t len = std::min<uint32_t>(255, std::max<uint32_t>(1, W / std::max<uint32_t>(Runs, 1)));
    for (uint32_t y = 0; y < H; ++y) {
        for (uint32_t r = 0; r < Runs; ++r)
            f.insert(f.end(), {uint8_t(len), uint8_t(1 + (r + y) % 255)});
        f.insert(f.end(), {0, uint8_t(y + 1 == H ? 1 : 0)});
    }
    return f;
}

// The file is built by the AVI tests' own builder.
int Make(const std::string& File, uint32_t W, uint32_t H, uint32_t Runs) {
    std::vector<TRGB> palette;
    for (uint32_t i = 0; i < 256; ++i)
        palette.push_back(TRGB{uint8_t(i), uint8_t(255 - i), uint8_t(i * 7)});
    TAviSpec s = Rle8Video(int32_t(W), int32_t(H), palette);
    s.Frames = {RleFrame(W, H, Runs)};
    const std::vector<uint8_t> file = BuildAvi(s);
    WriteAll(File, file);
    std::printf("%s: %u x %u, %zu bytes\n", File.c_str(), W, H, file.size());
    return 0;
}

int Load(const std::string& File, int32_t Frame) {
    TPxImageIO io(nullptr);
    if (io.OpenAVIFile(File) == 0) {
        std::fprintf(stderr, "%s\n", io.GetErrorText().c_str());
        return 1;
    }
    io.LoadFromAVI(Frame);
    if (io.GetAborting()) {
        std::fprintf(stderr, "%s\n", io.GetErrorText().c_str());
        return 1;
    }
    TPxBitmap& b = *io.GetPxBitmap();
    uint64_t sum = 0;
    for (int32_t y = 0; y < b.GetHeight(); y += 97) {
        const auto* row = static_cast<const uint8_t*>(b.GetScanLine(y));
        for (int32_t x = 0; x < b.GetRowLen(); x += 13)
            sum = sum * 31 + row[x];
    }
    std::printf("%d x %d, format %d, checksum %llu\n", b.GetWidth(), b.GetHeight(), int(b.GetPixelFormat()),
                (unsigned long long)sum);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string what = argc > 1 ? argv[1] : "";
    if (what == "make" && argc == 6)
        return Make(argv[2], uint32_t(std::atol(argv[3])), uint32_t(std::atol(argv[4])),
                    uint32_t(std::atol(argv[5])));
    if (what == "load" && (argc == 3 || argc == 4)) return Load(argv[2], argc == 4 ? std::atoi(argv[3]) : 0);
    std::fprintf(stderr, "usage: aviframe make FILE WIDTH HEIGHT RUNS | aviframe load FILE [FRAME]\n");
    return 2;
}
