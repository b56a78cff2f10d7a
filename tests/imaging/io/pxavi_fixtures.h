// Helpers of the AVI tests: AVI files built field by field (independently of the library's writer),
// the pixel rows of test pictures in the layouts AVI frames use, and the frames a reader hands out
// decoded to pictures.
#pragma once

#include "pxcodec_fixtures.h"

#include "imaging/core/pximageproc_dib.h"
#include "imaging/io/pxavi.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

// Little-endian fields appended to / overwritten in a byte vector.
inline void Add16(std::vector<uint8_t>& B, uint32_t V) {
    B.insert(B.end(), {uint8_t(V), uint8_t(V >> 8)});
}
inline void Add32(std::vector<uint8_t>& B, uint32_t V) {
    B.insert(B.end(), {uint8_t(V), uint8_t(V >> 8), uint8_t(V >> 16), uint8_t(V >> 24)});
}
inline void AddCode(std::vector<uint8_t>& B, const char* Code) {
    B.insert(B.end(), Code, Code + 4);
}
inline void Set32At(std::vector<uint8_t>& B, size_t At, uint32_t V) {
    for (int i = 0; i < 4; ++i)
        B.at(At + size_t(i)) = uint8_t(V >> (8 * i));
}
// Where the first Code of the file stands (SIZE_MAX when nowhere).
inline size_t FindCode(const std::vector<uint8_t>& B, const char* Code, size_t From = 0) {
    for (size_t i = From; i + 4 <= B.size(); ++i)
        if (std::memcmp(&B[i], Code, 4) == 0) return i;
    return SIZE_MAX;
}

// A chunk: code, size, data, a pad byte after odd data.
inline std::vector<uint8_t> AviChunk(const char* Code, const std::vector<uint8_t>& Data) {
    std::vector<uint8_t> c;
    AddCode(c, Code);
    Add32(c, uint32_t(Data.size()));
    c.insert(c.end(), Data.begin(), Data.end());
    if (Data.size() & 1) c.push_back(0);
    return c;
}
inline std::vector<uint8_t> AviList(const char* Type, const std::vector<uint8_t>& Body,
                                    const char* Code = "LIST") {
    std::vector<uint8_t> c;
    AddCode(c, Code);
    Add32(c, uint32_t(Body.size() + 4));
    AddCode(c, Type);
    c.insert(c.end(), Body.begin(), Body.end());
    return c;
}

// An AVI file as the tests describe it.
struct TAviSpec {
    int32_t Width = 5;
    int32_t Height = 3; // negative: rows top-down
    int32_t Bits = 24;
    uint32_t Compression = 0;
    uint32_t Rate = 25;
    uint32_t Scale = 1;
    uint32_t MicroSecPerFrame = 40000;
    uint32_t Length = UINT32_MAX; // the stream header's length: UINT32_MAX writes the frame count
    uint32_t ClrUsed = 0;
    std::vector<TRGB> Palette;                // written after the frame header
    std::vector<std::vector<uint8_t>> Frames; // the frame chunks' data as stored
    bool AudioFirst = false;                  // an audio stream before the video one (frames "01db")
    bool RecLists = false;                    // each frame inside a "rec " list
    bool Index = true;                        // an idx1 after the frames
    const char* Name = nullptr;               // a "strn" chunk
};

// An RLE8 video of W x H pixels with the colour table Palette; its frames are the caller's.
inline TAviSpec Rle8Video(int32_t W, int32_t H, std::vector<TRGB> Palette) {
    TAviSpec s;
    s.Bits = 8;
    s.Compression = BI_RLE8;
    s.Width = W;
    s.Height = H;
    s.ClrUsed = uint32_t(Palette.size());
    s.Palette = std::move(Palette);
    return s;
}

inline std::vector<uint8_t> BuildAvi(const TAviSpec& S) {
    std::vector<uint8_t> avih;
    Add32(avih, S.MicroSecPerFrame);
    for (int i = 0; i < 3; ++i)
        Add32(avih, 0);
    Add32(avih, uint32_t(S.Frames.size()));
    Add32(avih, 0);
    Add32(avih, S.AudioFirst ? 2 : 1);
    Add32(avih, 0);
    Add32(avih, uint32_t(S.Width));
    Add32(avih, uint32_t(S.Height < 0 ? -S.Height : S.Height));
    for (int i = 0; i < 4; ++i)
        Add32(avih, 0);
    auto strh = [&](const char* Type, uint32_t Rate, uint32_t Scale) {
        std::vector<uint8_t> h;
        AddCode(h, Type);
        Add32(h, 0);
        Add32(h, 0);
        Add32(h, 0);
        Add32(h, 0);
        Add32(h, Scale);
        Add32(h, Rate);
        Add32(h, 0);
        Add32(h, S.Length == UINT32_MAX ? uint32_t(S.Frames.size()) : S.Length);
        Add32(h, 0);
        Add32(h, 0xFFFFFFFF);
        Add32(h, 0);
        Add16(h, 0);
        Add16(h, 0);
        Add16(h, uint32_t(S.Width));
        Add16(h, uint32_t(S.Height < 0 ? -S.Height : S.Height));
        return AviChunk("strh", h);
    };
    std::vector<uint8_t> strf;
    Add32(strf, 40);
    Add32(strf, uint32_t(S.Width));
    Add32(strf, uint32_t(S.Height));
    Add16(strf, 1);
    Add16(strf, uint32_t(S.Bits));
    Add32(strf, S.Compression);
    for (int i = 0; i < 3; ++i)
        Add32(strf, 0);
    Add32(strf, S.ClrUsed);
    Add32(strf, 0);
    for (const TRGB& c : S.Palette)
        strf.insert(strf.end(), {c.b, c.g, c.r, 0});
    std::vector<uint8_t> streams;
    if (S.AudioFirst) {
        std::vector<uint8_t> wave(16, 0);
        auto a = strh("auds", 8000, 1);
        const auto wf = AviChunk("strf", wave);
        a.insert(a.end(), wf.begin(), wf.end());
        const auto l = AviList("strl", a);
        streams.insert(streams.end(), l.begin(), l.end());
    }
    auto v = strh("vids", S.Rate, S.Scale);
    const auto f = AviChunk("strf", strf);
    v.insert(v.end(), f.begin(), f.end());
    if (S.Name != nullptr) {
        const auto n = AviChunk("strn", std::vector<uint8_t>(S.Name, S.Name + std::strlen(S.Name) + 1));
        v.insert(v.end(), n.begin(), n.end());
    }
    const auto l = AviList("strl", v);
    streams.insert(streams.end(), l.begin(), l.end());
    std::vector<uint8_t> hdrl = AviChunk("avih", avih);
    hdrl.insert(hdrl.end(), streams.begin(), streams.end());

    const char* id = S.AudioFirst ? "01db" : "00db";
    std::vector<uint8_t> movi, idx;
    for (const auto& frame : S.Frames) {
        std::vector<uint8_t> c = AviChunk(id, frame);
        if (S.RecLists) c = AviList("rec ", c);
        AddCode(idx, id);
        Add32(idx, 0x10);
        Add32(idx, uint32_t(4 + movi.size()));
        Add32(idx, uint32_t(frame.size()));
        movi.insert(movi.end(), c.begin(), c.end());
    }
    std::vector<uint8_t> body = AviList("hdrl", hdrl);
    const auto m = AviList("movi", movi);
    body.insert(body.end(), m.begin(), m.end());
    if (S.Index) {
        const auto i = AviChunk("idx1", idx);
        body.insert(body.end(), i.begin(), i.end());
    }
    return AviList("AVI ", body, "RIFF");
}

// The rows of a picture as an uncompressed frame stores them: Bits 24 (blue, green, red) or 32 (and
// a zero byte), bottom-up unless TopDown, each padded to 4 bytes unless Packed.
inline std::vector<uint8_t> FrameRows(const TRaw& P, int32_t Bits, bool TopDown = false,
                                      bool Packed = false) {
    const size_t bpp = size_t(Bits / 8);
    const size_t line = size_t(P.Width) * bpp;
    const size_t row = Packed ? line : (line + 3) / 4 * 4;
    std::vector<uint8_t> r(row * size_t(P.Height), 0);
    for (int32_t y = 0; y < P.Height; ++y) {
        uint8_t* d = &r[size_t(TopDown ? y : P.Height - 1 - y) * row];
        for (int32_t x = 0; x < P.Width; ++x) {
            const TRGB c = P.At(x, y);
            d[size_t(x) * bpp] = c.b;
            d[size_t(x) * bpp + 1] = c.g;
            d[size_t(x) * bpp + 2] = c.r;
        }
    }
    return r;
}

// A packed DIB from a reader decoded to a picture by the library's DIB decoder; empty when refused.
inline TRaw PictureOfDib(const std::vector<uint8_t>& Dib) {
    TPxBitmap b;
    if (Pximageproc::_CopyDIB2BitmapEx(Dib.data(), &b, nullptr, true, Dib.size()) == 0) return TRaw{};
    return RawOf(b);
}
// Frame Index of an open reader as a picture (empty when the reader refuses it).
inline TRaw FramePicture(Pxavi::TAVIReader& R, int32_t Index) {
    std::vector<uint8_t> dib;
    if (!R.GetFrame(Index, dib)) return TRaw{};
    return PictureOfDib(dib);
}
