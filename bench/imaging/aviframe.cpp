// Loads one frame of an AVI file through the I/O component, as the program does, and writes the RLE8
// files whose first frames are measured (a measurement tool for the figures of the closing notes: run
// it under /usr/bin/time -v for the time and peak memory of one frame).
//
//   aviframe make FILE WIDTH HEIGHT RUNS   an RLE8 file of one WIDTH x HEIGHT frame, each row RUNS runs
//   aviframe load FILE [FRAME]             loads the frame and prints its size and a checksum
#include "imaging/core/pxutils.h"
#include "imaging/io/pximageio.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

void Put16(std::vector<uint8_t>& B, uint32_t V) {
    B.insert(B.end(), {uint8_t(V), uint8_t(V >> 8)});
}
void Put32(std::vector<uint8_t>& B, uint32_t V) {
    B.insert(B.end(), {uint8_t(V), uint8_t(V >> 8), uint8_t(V >> 16), uint8_t(V >> 24)});
}
void PutCode(std::vector<uint8_t>& B, const char* Code) {
    B.insert(B.end(), Code, Code + 4);
}
std::vector<uint8_t> Chunk(const char* Code, const std::vector<uint8_t>& Data) {
    std::vector<uint8_t> c;
    PutCode(c, Code);
    Put32(c, uint32_t(Data.size()));
    c.insert(c.end(), Data.begin(), Data.end());
    if (Data.size() & 1) c.push_back(0);
    return c;
}
std::vector<uint8_t> List(const char* Code, const char* Type, const std::vector<uint8_t>& Body) {
    std::vector<uint8_t> c;
    PutCode(c, Code);
    Put32(c, uint32_t(Body.size() + 4));
    PutCode(c, Type);
    c.insert(c.end(), Body.begin(), Body.end());
    return c;
}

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

int Make(const std::string& File, uint32_t W, uint32_t H, uint32_t Runs) {
    std::vector<uint8_t> avih;
    Put32(avih, 40000);
    for (int i = 0; i < 3; ++i)
        Put32(avih, 0);
    Put32(avih, 1);
    Put32(avih, 0);
    Put32(avih, 1);
    Put32(avih, 0);
    Put32(avih, W);
    Put32(avih, H);
    for (int i = 0; i < 4; ++i)
        Put32(avih, 0);
    std::vector<uint8_t> strh;
    PutCode(strh, "vids");
    for (int i = 0; i < 4; ++i)
        Put32(strh, 0);
    Put32(strh, 1);  // scale
    Put32(strh, 25); // rate
    Put32(strh, 0);
    Put32(strh, 1); // length
    Put32(strh, 0);
    Put32(strh, 0xFFFFFFFF);
    Put32(strh, 0);
    for (uint32_t v : {0u, 0u, W, H})
        Put16(strh, v);
    std::vector<uint8_t> strf;
    Put32(strf, 40);
    Put32(strf, W);
    Put32(strf, H);
    Put16(strf, 1);
    Put16(strf, 8);
    Put32(strf, 1); // RLE8
    for (int i = 0; i < 3; ++i)
        Put32(strf, 0);
    Put32(strf, 256);
    Put32(strf, 0);
    for (uint32_t i = 0; i < 256; ++i)
        strf.insert(strf.end(), {uint8_t(i), uint8_t(255 - i), uint8_t(i * 7), 0});
    std::vector<uint8_t> strl = Chunk("strh", strh);
    const auto sf = Chunk("strf", strf);
    strl.insert(strl.end(), sf.begin(), sf.end());
    std::vector<uint8_t> hdrl = Chunk("avih", avih);
    const auto sl = List("LIST", "strl", strl);
    hdrl.insert(hdrl.end(), sl.begin(), sl.end());
    std::vector<uint8_t> body = List("LIST", "hdrl", hdrl);
    const auto movi = List("LIST", "movi", Chunk("00dc", RleFrame(W, H, Runs)));
    body.insert(body.end(), movi.begin(), movi.end());
    const auto file = List("RIFF", "AVI ", body);
    std::ofstream out(File, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", File.c_str());
        return 1;
    }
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
