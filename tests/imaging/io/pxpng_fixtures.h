// Helpers of the PNG tests: chunk lists, outside tools (pngcheck, ImageMagick) and test pictures.
#pragma once

#include "pxio_fixtures.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <zlib.h>

// One chunk of a PNG file.
struct TChunk {
    std::string Type;
    std::vector<uint8_t> Data;
};

inline uint32_t BigEndian32(const uint8_t* P) {
    return uint32_t(P[0]) << 24 | uint32_t(P[1]) << 16 | uint32_t(P[2]) << 8 | P[3];
}

// The chunks of a well-formed file (the signature skipped; parsing stops at anything damaged).
inline std::vector<TChunk> Chunks(const std::vector<uint8_t>& File) {
    std::vector<TChunk> r;
    size_t p = 8;
    while (p + 12 <= File.size()) {
        const uint32_t len = BigEndian32(&File[p]);
        if (p + 12 + len > File.size()) break;
        TChunk c;
        c.Type.assign(reinterpret_cast<const char*>(&File[p + 4]), 4);
        c.Data.assign(File.begin() + long(p + 8), File.begin() + long(p + 8 + len));
        r.push_back(std::move(c));
        p += 12 + len;
    }
    return r;
}

inline std::vector<std::string> ChunkTypes(const std::vector<uint8_t>& File) {
    std::vector<std::string> r;
    for (const TChunk& c : Chunks(File))
        r.push_back(c.Type);
    return r;
}

inline const TChunk* FindChunk(const std::vector<TChunk>& List, const std::string& Type) {
    for (const TChunk& c : List)
        if (c.Type == Type) return &c;
    return nullptr;
}

// A file made of the signature and the chunks given, each with its length and CRC.
inline std::vector<uint8_t> BuildPng(const std::vector<TChunk>& List) {
    std::vector<uint8_t> f = {137, 80, 78, 71, 13, 10, 26, 10};
    for (const TChunk& c : List) {
        const uint32_t len = uint32_t(c.Data.size());
        for (int s = 24; s >= 0; s -= 8)
            f.push_back(uint8_t(len >> s));
        std::vector<uint8_t> body(c.Type.begin(), c.Type.end());
        body.insert(body.end(), c.Data.begin(), c.Data.end());
        f.insert(f.end(), body.begin(), body.end());
        const uint32_t crc = uint32_t(crc32(0, body.data(), uInt(body.size())));
        for (int s = 24; s >= 0; s -= 8)
            f.push_back(uint8_t(crc >> s));
    }
    return f;
}

// The pixel bytes of the file: its IDAT chunks inflated.
inline std::vector<uint8_t> InflateIDAT(const std::vector<uint8_t>& File) {
    std::vector<uint8_t> z;
    for (const TChunk& c : Chunks(File))
        if (c.Type == "IDAT") z.insert(z.end(), c.Data.begin(), c.Data.end());
    std::vector<uint8_t> out(1 << 16);
    z_stream s{};
    inflateInit(&s);
    s.next_in = z.data();
    s.avail_in = uInt(z.size());
    std::vector<uint8_t> r;
    int rc;
    do {
        s.next_out = out.data();
        s.avail_out = uInt(out.size());
        rc = inflate(&s, Z_NO_FLUSH);
        r.insert(r.end(), out.data(), out.data() + (out.size() - s.avail_out));
    } while (rc == Z_OK);
    inflateEnd(&s);
    return r;
}

// A memory stream that takes no more than Room bytes in all: writes past that come up short.
class TFullStream : public TMemoryStream {
public:
    explicit TFullStream(int64_t Room) : FRoom(Room) {}
    int32_t Write(const void* B, int32_t N) override {
        const int32_t room = int32_t(std::max<int64_t>(0, FRoom - GetSize()));
        return TMemoryStream::Write(B, std::min(N, room));
    }

private:
    int64_t FRoom;
};

// Runs a shell command; its standard output and exit code.
struct TRun {
    int Code = -1;
    std::string Out;
};
inline TRun RunCommand(const std::string& Command) {
    TRun r;
    FILE* p = ::popen((Command + " 2>&1").c_str(), "r");
    if (p == nullptr) return r;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), p)) > 0)
        r.Out.append(buf, n);
    const int status = ::pclose(p);
    r.Code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// A tool by its Debian path; empty when it is not installed.
inline std::string Tool(const char* Path) {
    return std::filesystem::exists(Path) ? Path : "";
}
// The tests that compare with a tool skip, saying which package is missing, when it is not there.
#define SKIP_WITHOUT(Path, Package)                                                                          \
    if ((Path).empty()) GTEST_SKIP() << Package << " is not installed: run scripts/setup"

// The outside tools the tests compare with; scripts/setup installs them. ImageMagick is called by
// its own path: another "convert" may come first on PATH.
inline std::string MagickConvert() {
    for (const char* p : {"/usr/bin/convert-im6.q16", "/usr/bin/convert", "/usr/bin/magick"})
        if (std::filesystem::exists(p)) return p;
    return {};
}
inline std::string PngCheck() {
    return std::filesystem::exists("/usr/bin/pngcheck") ? "/usr/bin/pngcheck" : "";
}
#define REQUIRE_TOOL(Path)                                                                                   \
    ASSERT_FALSE((Path).empty()) << "pngcheck and ImageMagick are needed: run scripts/setup"

// A fax-like grey picture in 24 bits: dark lines and blocks over white, with the grey levels a
// received chart has.
inline void FillFax(TPxBitmap& B, int32_t W, int32_t H) {
    B.Allocate(W, H, px24RGB);
    for (int32_t y = 0; y < H; ++y) {
        auto* row = static_cast<TRGB*>(B.GetScanLine(y));
        for (int32_t x = 0; x < W; ++x) {
            int v = 255;
            if ((x / 37 + y / 23) % 5 == 0) v = 0;
            if ((x + 2 * y) % 211 < 3) v = 40;
            if (y % 97 == 0) v = (x * 7) & 255;
            row[x] = TRGB{uint8_t(v), uint8_t(v), uint8_t(v)};
        }
    }
}
