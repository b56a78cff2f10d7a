// GIF files built in tests, and the test LZW coders the GIF tests install (Kelvor installs none): literal
// codes only on writing, a plain decoder on reading.
#pragma once

#include "pxcodec_fixtures.h"
#include "pxio_fixtures.h"

#include "imaging/io/pximageio.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace Gifcoders {

// ---------------------------------------------------------------------------------------------------
// Test LZW coders (Kelvor installs none)

inline std::vector<int32_t> RowOrder(int32_t Height, bool Interlaced) {
    // The result lists row numbers in the order the file stores them, so entry i is the picture
    // row held by stored row i. The encoder reads rows in this order and the decoder puts them
    // back with it, so the two always agree.
    std::vector<int32_t> rows;
    if (!Interlaced) {
        for (int32_t y = 0; y < Height; ++y)
            rows.push_back(y);
        return rows;
    }
    // GIF's four interlace passes as first row and step. A height of 5 gives 0, 4, 2, 1, 3; a pass
    // that starts beyond the height adds nothing.
    for (auto [first, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
        for (int32_t y = first; y < Height; y += step)
            rows.push_back(y);
    return rows;
}

// Literal codes only, with a clear code before the decoder's table would make the codes wider.
inline void LiteralEncode(TStream* S, int32_t Height, int32_t Width, int32_t Bits, const uint8_t* Buffer,
                          bool Interlaced) {
    // GIF allows no code size below 2, so one-bit pictures use 2 as well. Pixel values must stay
    // below the clear code, or they would be read as control codes.
    const int32_t minSize = std::max(2, Bits);
    const uint32_t clear = 1u << minSize;
    const int32_t width = minSize + 1;
    std::vector<uint8_t> data;
    uint32_t acc = 0;
    int32_t held = 0;
    auto put = [&](uint32_t Code) {
        // Codes are packed low bits first. Fewer than 8 bits are left over from the call before,
        // so a 9-bit code always fits in the accumulator.
        acc |= Code << held;
        for (held += width; held >= 8; held -= 8, acc >>= 8)
            data.push_back(uint8_t(acc));
    };
    put(clear);
    uint32_t since = 0;
    for (int32_t y : RowOrder(Height, Interlaced))
        for (int32_t x = 0; x < Width; ++x) {
            // A decoder adds one table entry for each code after the first that follows a clear.
            // With minSize 2, two literals bring its next free entry from 6 to 7; a third would
            // make it 8 and widen the codes to 4 bits, while this writer stays at 3.
            if (since == clear - 2) {
                put(clear);
                since = 0;
            }
            put(Buffer[size_t(y) * size_t(Width) + size_t(x)]);
            ++since;
        }
    put(clear + 1);
    if (held > 0) data.push_back(uint8_t(acc));
    std::vector<uint8_t> out{uint8_t(minSize)};
    // The data goes out in blocks of at most 255 bytes, each led by its length: 300 bytes become
    // blocks of 255 and 45. The zero length after the loop ends the list.
    for (size_t at = 0; at < data.size(); at += 255) {
        const size_t n = std::min<size_t>(255, data.size() - at);
        out.push_back(uint8_t(n));
        out.insert(out.end(), data.begin() + ptrdiff_t(at), data.begin() + ptrdiff_t(at + n));
    }
    out.push_back(0);
    S->WriteBuffer(out.data(), int64_t(out.size()));
}

// A plain LZW decoder.
inline void TestDecode(TStream* S, int32_t Height, int32_t Width, uint8_t* Buffer, bool Interlaced) {
    uint8_t minSize = 0;
    // A bad code size, or a block cut short below, returns with Buffer untouched.
    if (S->Read(&minSize, 1) != 1 || minSize < 2 || minSize > 8) return;
    std::vector<uint8_t> data;
    for (uint8_t n = 0; S->Read(&n, 1) == 1 && n != 0;) {
        const size_t at = data.size();
        data.resize(at + n);
        if (S->Read(data.data() + at, n) != n) return;
    }
    const int32_t clear = 1 << minSize;
    std::vector<int32_t> prefix(4096, -1);
    std::vector<uint8_t> suffix(4096), pixels, stack;
    for (int32_t i = 0; i < clear; ++i)
        suffix[size_t(i)] = uint8_t(i);
    int32_t width = minSize + 1, next = clear + 2, prev = -1;
    uint8_t first = 0;
    size_t bit = 0;
    // Running out of bits ends the loop as the end code does, so data without an end code still
    // gives its pixels.
    while (bit + size_t(width) <= data.size() * 8) {
        int32_t code = 0;
        for (int32_t k = 0; k < width; ++k, ++bit)
            code |= ((data[bit / 8] >> (bit % 8)) & 1) << k;
        if (code == clear) {
            width = minSize + 1;
            next = clear + 2;
            prev = -1;
            continue;
        }
        if (code == clear + 1) break;
        // The first code after a clear has no predecessor, so it adds no table entry.
        if (prev < 0) {
            first = uint8_t(code);
            pixels.push_back(first);
            prev = code;
            continue;
        }
        const int32_t in = code;
        // The code may name the entry about to be made: the previous string plus that string's own
        // first pixel. With minSize 2, the codes 1, 6 give 1, then 1 1. The extra pixel is pushed
        // first because the stack is read backwards.
        if (code >= next) {
            stack.push_back(first);
            code = prev;
        }
        for (; code >= clear; code = prefix[size_t(code)])
            stack.push_back(suffix[size_t(code)]);
        first = uint8_t(code);
        stack.push_back(first);
        pixels.insert(pixels.end(), stack.rbegin(), stack.rend());
        stack.clear();
        // At 4096 entries the table stays as it is until a clear code. Before that, the width
        // grows as soon as the next free entry needs another bit, for example from 3 to 4 when
        // next reaches 8.
        if (next < 4096) {
            prefix[size_t(next)] = prev;
            suffix[size_t(next)] = first;
            if (++next == 1 << width && width < 12) ++width;
        }
        prev = in;
    }
    // Missing pixels become 0 and surplus ones are dropped, which keeps the row copies below in
    // range.
    pixels.resize(size_t(Width) * size_t(Height));
    const std::vector<int32_t> rows = RowOrder(Height, Interlaced);
    for (size_t i = 0; i < rows.size(); ++i)
        std::memcpy(Buffer + size_t(rows[i]) * size_t(Width), pixels.data() + i * size_t(Width),
                    size_t(Width));
}

inline void UseTestCoders(TIOParamsVals& Params) {
    Params.GIF_LZWCompFunc = LiteralEncode;
    Params.GIF_LZWDecompFunc = TestDecode;
}

// ---------------------------------------------------------------------------------------------------
// Files built here

struct TTestFrame {
    uint16_t Width = 1;
    uint16_t Height = 1;
    // Width * Height palette indexes, top row first.
    std::vector<uint8_t> Indexes;
    // When empty, the frame uses the global table.
    std::vector<TRGB> Local{};
    // When false, no control extension is written, and Flags, Delay and Transparent have no
    // effect.
    bool Control = true;
    uint8_t Flags = 0;
    uint16_t Delay = 0;
    uint8_t Transparent = 0;
    uint16_t X = 0;
    uint16_t Y = 0;
};

// The smallest bit count, at least 1, whose power of two holds Entries: 2 gives 1, 4 gives 2, 256
// gives 8.
inline int32_t TableBits(size_t Entries) {
    int32_t bits = 1;
    while ((size_t(2) << (bits - 1)) < Entries)
        ++bits;
    return bits;
}

inline void PutTable(std::vector<uint8_t>& F, const std::vector<TRGB>& Table) {
    for (const TRGB& c : Table)
        F.insert(F.end(), {c.r, c.g, c.b});
}

// A GIF89a file; the colour tables must have 2, 4, 8 .. 256 entries.
inline std::vector<uint8_t> GifFile(uint16_t W, uint16_t H, const std::vector<TRGB>& Global,
                                    const std::vector<TTestFrame>& Frames, uint8_t Background = 0) {
    std::vector<uint8_t> f = {'G', 'I', 'F', '8', '9', 'a'};
    Put16(f, W);
    Put16(f, H);
    // The low three bits hold the table's bit count less one, so 4 colours give 0xF1.
    f.push_back(Global.empty() ? 0 : uint8_t(0x80 | 0x70 | (TableBits(Global.size()) - 1)));
    f.insert(f.end(), {Background, 0});
    PutTable(f, Global);
    for (const TTestFrame& fr : Frames) {
        if (fr.Control) {
            f.insert(f.end(), {0x21, 0xF9, 4, fr.Flags});
            Put16(f, fr.Delay);
            f.insert(f.end(), {fr.Transparent, 0});
        }
        f.push_back(0x2C);
        for (uint16_t v : {fr.X, fr.Y, fr.Width, fr.Height})
            Put16(f, v);
        // The interlace bit stays clear, which must match the false passed to LiteralEncode below.
        f.push_back(fr.Local.empty() ? 0 : uint8_t(0x80 | (TableBits(fr.Local.size()) - 1)));
        PutTable(f, fr.Local);
        const std::vector<TRGB>& table = fr.Local.empty() ? Global : fr.Local;
        TMemoryStream data;
        // The encoder writes the code size, the blocks and the closing zero itself, so its bytes
        // follow the colour table directly.
        LiteralEncode(&data, fr.Height, fr.Width, TableBits(std::max<size_t>(table.size(), 4)),
                      fr.Indexes.data(), false);
        const std::vector<uint8_t> bytes = StreamBytes(data);
        f.insert(f.end(), bytes.begin(), bytes.end());
    }
    f.push_back(0x3B);
    return f;
}

// Installs the test coders as the defaults every new parameter record takes, for as long as it lives.
class TDefaultCodersScope {
public:
    // The old defaults are saved before they are replaced, so nested scopes unwind correctly. The
    // defaults are global, so the change reaches beyond the test's own objects.
    TDefaultCodersScope() : FDecomp(Pximageio::DefGIF_LZWDECOMPFUNC), FComp(Pximageio::DefGIF_LZWCOMPFUNC) {
        Pximageio::DefGIF_LZWDECOMPFUNC = TestDecode;
        Pximageio::DefGIF_LZWCOMPFUNC = LiteralEncode;
    }
    ~TDefaultCodersScope() {
        Pximageio::DefGIF_LZWDECOMPFUNC = FDecomp;
        Pximageio::DefGIF_LZWCOMPFUNC = FComp;
    }
    // A copy would put the saved defaults back a second time, when it is destroyed.
    TDefaultCodersScope(const TDefaultCodersScope&) = delete;
    TDefaultCodersScope& operator=(const TDefaultCodersScope&) = delete;

private:
    TGIFLZWDecompFunc FDecomp;
    TGIFLZWCompFunc FComp;
};

} // namespace Gifcoders
