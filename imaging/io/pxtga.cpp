// The Targa codec.
#include "imaging/io/pxtga.h"

#include "imaging/core/neurquant.h"
#include "imaging/core/pximageproc_routines.h"
#include "imaging/io/pxcodecio.h"
#include "platform/rtl/bytereader.h"
#include "platform/rtl/sysutils.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace Pxtga {

namespace {

using namespace Pxcodecio;

constexpr int64_t HeaderSize = 18;
constexpr int64_t FooterSize = 26;
constexpr int64_t ExtensionSize = 495;
// Its size counts the closing NUL, so 17 characters give 18 bytes. With the two 4-byte offsets
// before it, that fills the 26-byte footer.
constexpr char Signature[] = "TRUEVISION-XFILE."; // followed by a NUL in the file
// One slot for each value of an 8-bit index, so a pixel byte can index the palette without a range
// check. Map entries get their own check in ReadMap.
constexpr int32_t PaletteSize = 256;
// Run-length packets are at least two bytes and give at most 128 pixels.
constexpr uint64_t MaxRlePixelsPerByte = 64;
constexpr size_t ReadBufferSize = 8192;

// Offsets in the extension area.
enum : int32_t {
    ExtAuthor = 2,
    ExtDate = 367,
    ExtJobName = 379,
    ExtKeyColour = 470,
    ExtAspect = 474,
    ExtGamma = 478,
    // The width of both text fields: 40 characters and a closing NUL.
    TextField = 41
};

// Types 9, 10 and 11 are the run-length forms of 1, 2 and 3, which is why the rest of the codec
// tests for compression with Type >= 9.
bool TypeKnown(uint8_t Type) {
    return Type == 1 || Type == 2 || Type == 3 || Type == 9 || Type == 10 || Type == 11;
}
// The row decoder relies on this list: depths 1 and 4 stay packed, 8 and 16 have their own cases,
// and what remains is read as 3 or 4 bytes per pixel.
bool DepthKnown(uint8_t Depth) {
    return Depth == 1 || Depth == 4 || Depth == 8 || Depth == 16 || Depth == 24 || Depth == 32;
}

// A 5-bit channel widened to 8 bits by repeating its top bits below it: 0 stays 0, 31 becomes 255.
uint8_t Widen5(uint32_t V) {
    // For example 17 (binary 10001) gives 136 | 4 = 140.
    return uint8_t(V << 3 | V >> 2);
}

// A 16-bit colour: blue in the low five bits, then green, then red.
TRGB Colour555(uint16_t V) {
    // The top bit is ignored. 0x7C00 has only the red bits set and becomes red 255, green 0, blue
    // 0.
    return TRGB{Widen5(V & 31), Widen5((V >> 5) & 31), Widen5((V >> 10) & 31)};
}

// Bytes from the stream through an 8 KB buffer, up to a fixed end.
class TBufferedReader {
public:
    // The byte budget is taken from the stream's position at this moment, so the stream has to
    // stand at the first wanted byte before the reader is made. Afterwards the stream runs ahead
    // of what Get has handed out by up to one buffer.
    TBufferedReader(TStream* Stream, int64_t End) : FStream(Stream), FLeft(End - Stream->GetPosition()) {}
    // A request may span several refills. On false, part of Dest may already be overwritten; a
    // Count of 0 succeeds without touching Dest or the stream.
    bool Get(uint8_t* Dest, size_t Count) {
        while (Count > 0) {
            if (FAt == FFill && !Refill()) return false;
            const size_t n = std::min(Count, FFill - FAt);
            std::memcpy(Dest, FBuffer.data() + FAt, n);
            FAt += n;
            Dest += n;
            Count -= n;
        }
        return true;
    }

private:
    bool Refill() {
        // Asking for no more than FLeft keeps the last refill from failing merely because fewer
        // than 8192 bytes remain before the end.
        const int64_t n = std::min<int64_t>(FLeft, int64_t(ReadBufferSize));
        if (n <= 0 || !ReadExact(FStream, FBuffer.data(), n)) return false;
        FLeft -= n;
        FFill = size_t(n);
        FAt = 0;
        return true;
    }
    TStream* FStream;
    int64_t FLeft;
    std::array<uint8_t, ReadBufferSize> FBuffer{};
    size_t FFill = 0;
    size_t FAt = 0;
};

// The fields the decoder needs later; the image origin is not among them, as ParseHeader hands it
// out separately for the parameters.
struct THeader {
    uint8_t IdLength = 0;
    uint8_t MapType = 0;
    uint8_t Type = 0;
    uint16_t MapFirst = 0;
    uint16_t MapLength = 0;
    uint8_t MapEntryBits = 0;
    uint16_t Width = 0;
    uint16_t Height = 0;
    uint8_t Depth = 0;
    uint8_t Descriptor = 0;
};

THeader ParseHeader(const uint8_t (&B)[HeaderSize], uint16_t& XPos, uint16_t& YPos) {
    // The fields are read strictly in file order, so the sequence of these calls is the layout.
    // The 16-bit values are little-endian.
    TByteReader in(B, HeaderSize);
    THeader h;
    h.IdLength = in.ReadU8();
    h.MapType = in.ReadU8();
    h.Type = in.ReadU8();
    h.MapFirst = in.ReadU16LE();
    h.MapLength = in.ReadU16LE();
    h.MapEntryBits = in.ReadU8();
    XPos = in.ReadU16LE();
    YPos = in.ReadU16LE();
    h.Width = in.ReadU16LE();
    h.Height = in.ReadU16LE();
    h.Depth = in.ReadU8();
    h.Descriptor = in.ReadU8();
    return h;
}

// A NUL-terminated text field of at most Length bytes, read on from In.
AnsiString TextAt(TByteReader& In, size_t Length) {
    // The whole field is consumed whatever its text length, and the text is then cut at its first
    // NUL. A field without a NUL is kept in full.
    AnsiString text = In.String(Length);
    text.resize(strnlen(text.c_str(), text.size()));
    return text;
}

// The state shared by the steps of one read. Start and End are absolute stream positions, while
// offsets stored in the file count from Start.
struct TRead {
    TRead(TStream* S, TIOParamsVals& P, TProgressRec& Pr) : Stream(S), Params(P), Progress(Pr) {}
    TStream* Stream;
    TIOParamsVals& Params;
    TProgressRec& Progress;
    int64_t Start = 0;
    int64_t End = 0;
    THeader H;
    std::array<TRGB, PaletteSize> Palette{};

    // Returns false so that a step can report its reason and leave in one statement, as in return
    // R.Fail(...).
    bool Fail(const AnsiString& Why) {
        Progress.SetAborting("TGA: " + Why);
        return false;
    }
};

// The version 2 extension area named by the footer, when it lies inside the data.
void ReadExtension(TRead& R) {
    // The defaults are set before the first return, so a file without a usable extension area
    // still leaves definite values and nothing from an earlier read.
    TIOParamsVals& p = R.Params;
    p.TGA_Author.clear();
    p.TGA_ImageName.clear();
    p.TGA_Date = Sysutils::Now();
    p.TGA_Background = TRGB{};
    p.TGA_AspectRatio = 1.0;
    p.TGA_Gamma = 2.2;
    // Below 18 + 26 = 44 bytes a header and a footer cannot both be present, and the seek to the
    // footer could land before Start.
    if (R.End - R.Start < HeaderSize + FooterSize) return;
    uint8_t f[FooterSize];
    R.Stream->SetPosition(R.End - FooterSize);
    if (!ReadExact(R.Stream, f, FooterSize)) return;
    TByteReader footer(f, sizeof f);
    const uint32_t at = footer.ReadU32LE();
    footer.Skip(4); // the developer area
    // The comparison covers all 18 bytes with the closing NUL. Without a match the last 26 bytes
    // are ordinary image data and the offset just read means nothing.
    if (footer.String(sizeof Signature) != AnsiString(Signature, sizeof Signature)) return;
    // An offset of 0 means no extension area. Otherwise all 495 bytes must end at or before the
    // footer. The sum is made in 64 bits so that a large offset cannot wrap round.
    if (at == 0 || int64_t(at) + ExtensionSize > R.End - FooterSize - R.Start) return;
    uint8_t e[ExtensionSize];
    R.Stream->SetPosition(R.Start + at);
    if (!ReadExact(R.Stream, e, ExtensionSize)) return;
    TByteReader in(e, sizeof e);
    in.Seek(ExtAuthor);
    p.TGA_Author = TextAt(in, TextField);
    in.Seek(ExtDate);
    uint16_t d[6];
    for (uint16_t& v : d)
        v = in.ReadU16LE();
    // The file stores month, day, year, then the time. PutExtensionAndFooter writes the same
    // order.
    const uint16_t month = d[0], day = d[1], year = d[2], hour = d[3], minute = d[4], second = d[5];
    // A date that fails a test below leaves TGA_Date at the current time set above. TryEncodeDate
    // catches what the simple ranges let through, such as 31 February.
    TDateTime date = 0;
    if (month != 0 && day != 0 && year != 0 && year < 2500 && month <= 12 && day <= 31 && hour < 24 &&
        minute < 60 && second < 60 && Sysutils::TryEncodeDate(year, month, day, date))
        p.TGA_Date = date + Sysutils::EncodeTime(hour, minute, second, 0);
    in.Seek(ExtJobName);
    p.TGA_ImageName = TextAt(in, TextField);
    // The key colour is stored as alpha, red, green, blue.
    in.Seek(ExtKeyColour + 1);
    TRGB key;
    key.r = in.ReadU8();
    key.g = in.ReadU8();
    key.b = in.ReadU8();
    p.TGA_Background = key;
    in.Seek(ExtAspect);
    const uint16_t an = in.ReadU16LE(), ad = in.ReadU16LE();
    // A zero in either half means no value is given and keeps the default, which also rules out a
    // division by zero. The gamma below follows the same rule.
    if (an != 0 && ad != 0) p.TGA_AspectRatio = double(an) / ad;
    in.Seek(ExtGamma);
    const uint16_t gn = in.ReadU16LE(), gd = in.ReadU16LE();
    if (gn != 0 && gd != 0) p.TGA_Gamma = double(gn) / gd;
}

// The image ID and the colour map after the header; fills the parameters the header gives.
bool ReadMap(TRead& R) {
    // Expects the stream directly behind the 18-byte header. Its buffered reader leaves the stream
    // at an arbitrary point further on, so the caller must seek to the pixels itself.
    const THeader& h = R.H;
    TIOParamsVals& p = R.Params;
    TBufferedReader in(R.Stream, R.End);
    std::vector<uint8_t> id(h.IdLength);
    if (!in.Get(id.data(), id.size())) return R.Fail("the file ends in the image ID");
    TByteReader idReader(id);
    p.TGA_Descriptor = TextAt(idReader, id.size());
    // The 3-3-2 colour cube, for colour-mapped files that leave entries out.
    for (int32_t i = 0; i < PaletteSize; ++i)
        R.Palette[size_t(i)] =
            TRGB{uint8_t(64 * (i & 3) + 60), uint8_t(32 * ((i >> 2) & 7) + 28), uint8_t(32 * (i >> 5) + 28)};
    p.TGA_GrayLevel = false;
    p.ColorMap.clear();
    if (h.MapType == 1) {
        // The size rounds up to whole bytes: 15 and 16 bits take 2, 24 takes 3 and 32 takes 4. The
        // check that follows also keeps size within the 4 bytes of b.
        const int32_t bits = h.MapEntryBits, size = (bits + 7) / 8;
        if (bits != 15 && bits != 16 && bits != 24 && bits != 32)
            return R.Fail("unsupported colour map entries");
        uint8_t b[4];
        for (int32_t i = 0; i < h.MapLength; ++i) {
            if (!in.Get(b, size_t(size))) return R.Fail("the file ends in the colour map");
            const int32_t at = h.MapFirst + i;
            // Entries past the 256 a palette holds are read over and dropped.
            if (at >= PaletteSize) continue;
            TByteReader entry(b, size_t(size));
            if (size == 2) {
                R.Palette[size_t(at)] = Colour555(entry.ReadU16LE());
            } else {
                TRGB& c = R.Palette[size_t(at)];
                // For 32-bit entries the fourth byte has been read with the others but is not
                // used.
                c.b = entry.ReadU8();
                c.g = entry.ReadU8();
                c.r = entry.ReadU8();
            }
        }
        p.ColorMap.assign(R.Palette.begin(), R.Palette.begin() + std::min<int32_t>(h.MapLength, PaletteSize));
    } else if (h.Depth == 8) {
        // Without a map an 8-bit pixel is its own grey level, so an identity palette lets the
        // decoder use the same lookup for grey and mapped files.
        for (int32_t i = 0; i < PaletteSize; ++i)
            R.Palette[size_t(i)] = TRGB{uint8_t(i), uint8_t(i), uint8_t(i)};
        p.TGA_GrayLevel = true;
    } else if (h.Depth == 1) {
        // The same meaning of 0 and 1 as in a px1g bitmap, so ReadPixels does not invert a 1-bit
        // file that has no map.
        R.Palette[0] = TRGB{0, 0, 0};
        R.Palette[1] = TRGB{255, 255, 255};
    }
    p.TGA_Compressed = h.Type >= 9;
    p.Width = h.Width;
    p.Height = h.Height;
    p.DpiX = Pximageio::gSystemDPIX;
    p.DpiY = Pximageio::gSystemDPIY;
    static constexpr struct {
        uint8_t Depth;
        int32_t Bits, Samples;
    } table[] = {{1, 1, 1}, {4, 4, 1}, {8, 8, 1}, {16, 5, 3}, {24, 8, 3}, {32, 8, 4}};
    // The depth has passed DepthKnown by now, so one row matches. For 16 bits the table gives 3
    // samples of 5 bits.
    for (const auto& t : table)
        if (t.Depth == h.Depth) {
            p.BitsPerSample = t.Bits;
            p.SamplesPerPixel = t.Samples;
        }
    return true;
}

// One row of pixels in the file's coding, as 24-bit pixels and alpha values.
class TRowDecoder {
public:
    // Keeps references to the palette and the reader, so both must outlive the decoder. FBytes is
    // 1, 2, 3 or 4 for depths 8 to 32; the packed depths do not use it.
    TRowDecoder(const TRead& R, TBufferedReader& In)
        : FIn(In), FPalette(R.Palette), FDepth(R.H.Depth), FBytes(std::max(1, R.H.Depth / 8)),
          FRle(R.H.Type >= 9), FWidth(R.H.Width) {}

    // Packed depths (1 and 4) give their bytes unchanged in Packed; the others fill Pixels and Alpha.
    // A run-length packet may run on from one row into the next: what is left of it carries over.
    bool Row(TRGB* Pixels, uint8_t* Alpha, uint8_t* Packed) {
        // Rows of packed pixels are padded to whole bytes: 5 pixels of depth 4 take (20 + 7) / 8 =
        // 3 bytes.
        if (FDepth < 8) return FIn.Get(Packed, size_t((FWidth * FDepth + 7) / 8));
        if (!FRle) {
            for (int32_t x = 0; x < FWidth; ++x) {
                TPixel v;
                if (!Next(v)) return false;
                Pixels[x] = v.Colour;
                Alpha[x] = v.Alpha;
            }
            return true;
        }
        int32_t x = 0;
        while (x < FWidth) {
            // A new packet begins only when the last one is used up. With 5 pixels per row a
            // packet of 8 fills the first row and leaves FLeft at 3 for the next call.
            if (FLeft == 0) {
                uint8_t head;
                if (!FIn.Get(&head, 1)) return false;
                // The low seven bits hold the count less one and the top bit marks a run: 0x83 is
                // one value repeated 4 times, 0x02 is followed by 3 separate pixels.
                FLeft = (head & 0x7F) + 1;
                FRun = (head & 0x80) != 0;
                // The value of a run is in the file once, so it is read when the packet begins and
                // kept in a member for rows that continue the run.
                if (FRun && !Next(FRunPixel)) return false;
            }
            // Clipping to the rest of the row keeps a long packet from writing past Pixels and
            // Alpha.
            const int32_t n = std::min(FLeft, FWidth - x);
            if (FRun) {
                std::fill_n(Pixels + x, n, FRunPixel.Colour);
                std::fill_n(Alpha + x, n, FRunPixel.Alpha);
            } else {
                for (int32_t k = 0; k < n; ++k) {
                    TPixel v;
                    if (!Next(v)) return false;
                    Pixels[x + k] = v.Colour;
                    Alpha[x + k] = v.Alpha;
                }
            }
            x += n;
            FLeft -= n;
        }
        return true;
    }

private:
    struct TPixel {
        TRGB Colour;
        // Stays 255, opaque, for the depths that carry no alpha.
        uint8_t Alpha = 255;
    };
    // The next pixel of the file's depth (8: an index into the palette, 16: 5-5-5, 24 and 32: blue,
    // green, red and, for 32, alpha); false when the data ends.
    bool Next(TPixel& P) {
        uint8_t b[4];
        if (!FIn.Get(b, FBytes)) return false;
        TByteReader in(b, FBytes);
        switch (FDepth) {
        case 8:
            P.Colour = FPalette[in.ReadU8()];
            break;
        case 16:
            P.Colour = Colour555(in.ReadU16LE());
            break;
        default:
            P.Colour.b = in.ReadU8();
            P.Colour.g = in.ReadU8();
            P.Colour.r = in.ReadU8();
            if (FDepth == 32) P.Alpha = in.ReadU8();
            break;
        }
        return true;
    }
    TBufferedReader& FIn;
    const std::array<TRGB, PaletteSize>& FPalette;
    int32_t FDepth;
    size_t FBytes;
    bool FRle;
    int32_t FWidth;
    // The pixels still to come of the packet begun last, and for a run its one value.
    int32_t FLeft = 0;
    bool FRun = false;
    TPixel FRunPixel;
};

// Packed depth-4 indexes (high nibble first) through the palette.
void Unpack4(const uint8_t* Packed, TRGB* Pixels, int32_t Width,
             const std::array<TRGB, PaletteSize>& Palette) {
    for (int32_t x = 0; x < Width; ++x)
        Pixels[x] = Palette[(x & 1) == 0 ? Packed[x >> 1] >> 4 : Packed[x >> 1] & 15];
}

bool CheckSize(TRead& R) {
    const THeader& h = R.H;
    if (h.Width < 1 || h.Height < 1) return R.Fail("the image has no pixels");
    // Row returns packed depths before it looks at FRle, so a run-length file of depth 1 or 4 has
    // to be refused here.
    if (h.Depth < 8 && h.Type >= 9) return R.Fail("unsupported run-length depth");
    // Two 16-bit sides can multiply to almost 2^32, hence the 64-bit product.
    const uint64_t pixels = uint64_t(h.Width) * h.Height;
    if (pixels > MaxPixels) return R.Fail("the image is too large");
    // The stream must already stand at the first pixel byte, since the bytes left are counted from
    // its position. A position past the end counts as 0.
    const uint64_t there = uint64_t(std::max<int64_t>(R.End - R.Stream->GetPosition(), 0));
    // The cut-off rule asks for half the raw data: 100 by 100 pixels of 24 bits need 30000 bytes
    // and are accepted from 15000 on. A run-length picture of 640 by 480 needs at least 307200 /
    // 64 = 4800 bytes.
    const uint64_t need =
        h.Depth < 8 ? uint64_t((h.Width * h.Depth + 7) / 8) * h.Height : pixels * (h.Depth / 8);
    // A file cut short still shows what it has, but a few bytes never allocate a large picture.
    if (h.Type >= 9 ? pixels > std::max<uint64_t>(there, 1) * MaxRlePixelsPerByte : there * 2 < need)
        return R.Fail("the file is much shorter than its image");
    return true;
}

void ReadPixels(TRead& R, TPxBitmap* Bitmap, std::unique_ptr<TPxMask>& AlphaChannel, bool NoMask) {
    const THeader& h = R.H;
    const int32_t w = h.Width, rows = h.Height;
    Bitmap->Allocate(w, rows, h.Depth == 1 ? px1g : px24RGB);
    if (Bitmap->GetWidth() != w || Bitmap->GetHeight() != rows) {
        R.Fail("the image could not be allocated");
        return;
    }
    TPxMask* mask = nullptr;
    // The low four descriptor bits give the number of alpha bits. This tests the bit worth 8, and
    // a 32-bit file without it is read as plain colour.
    if (h.Depth == 32 && (h.Descriptor & 8) != 0 && !NoMask) {
        if (!AlphaChannel) AlphaChannel = std::make_unique<TPxMask>();
        AlphaChannel->AllocateBits(w, rows, 8);
        // Rows that the file does not reach keep this value and stay opaque. Full is cleared
        // because WriteTGAStream ignores a mask marked as full.
        AlphaChannel->Fill(255);
        AlphaChannel->Full = false;
        mask = AlphaChannel.get();
    }
    // Bit 0x20 means the first row in the file is the top one, and bit 0x10 that each row runs
    // from right to left.
    const bool topDown = (h.Descriptor & 0x20) != 0, mirror = (h.Descriptor & 0x10) != 0;
    // A 1-bit map of white, black is stored inverted: in the bitmap 0 is black.
    const bool invert = h.Depth == 1 && R.Palette[0] == TRGB{255, 255, 255} && R.Palette[1] == TRGB{0, 0, 0};
    // Made only now because it counts from the stream's position, which ReadTga has set to the
    // first pixel.
    TBufferedReader in(R.Stream, R.End);
    TRowDecoder decoder(R, in);
    std::vector<TRGB> pixels(static_cast<size_t>(w));
    // Half the width plus one byte holds a padded row of depth 4: 5 pixels need 3 bytes, and 5 / 2
    // + 1 = 3.
    std::vector<uint8_t> alpha(static_cast<size_t>(w)), packed(size_t(w) / 2 + 1);
    R.Progress.Begin(100.0 / rows);
    for (int32_t i = 0; i < rows; ++i) {
        const int32_t y = topDown ? i : rows - 1 - i;
        auto* d = static_cast<uint8_t*>(Bitmap->GetScanLine(y));
        // Depth 1 is decoded straight into the scan line. A row that breaks off may therefore have
        // left bytes there, and the clearing starts at row i itself rather than the one after it.
        if (R.Progress.IsAborting() ||
            !decoder.Row(pixels.data(), alpha.data(), h.Depth == 1 ? d : packed.data())) {
            if (!R.Progress.IsAborting()) R.Fail("the file ends before the last row");
            // Rows not read are black.
            for (int32_t k = i; k < rows; ++k)
                std::memset(Bitmap->GetScanLine(topDown ? k : rows - 1 - k), 0, size_t(Bitmap->GetRowLen()));
            return;
        }
        if (h.Depth == 1) {
            if (invert)
                for (int32_t k = 0; k < (w + 7) / 8; ++k)
                    d[k] = uint8_t(~d[k]);
            if (mirror) {
                // The bits are written back into the row they come from, so the source must be a
                // copy. With 10 pixels, pixel 0 takes the old pixel 9, and the padding bits do not
                // move into the picture.
                std::vector<uint8_t> row(d, d + (w + 7) / 8);
                for (int32_t x = 0; x < w; ++x)
                    Pximageproc::_SetPixelbw(d, x, Pximageproc::_GetPixelbw(row.data(), w - 1 - x));
            }
        } else {
            if (h.Depth == 4) Unpack4(packed.data(), pixels.data(), w, R.Palette);
            if (mirror) {
                // Colour and alpha are turned together so that each pixel keeps its own alpha.
                std::reverse(pixels.begin(), pixels.end());
                std::reverse(alpha.begin(), alpha.end());
            }
            std::memcpy(d, pixels.data(), size_t(w) * 3);
            if (mask != nullptr) std::memcpy(mask->GetScanLine(y), alpha.data(), size_t(w));
        }
        R.Progress.Step();
    }
}

// ---------------------------------------------------------------------------------------------------
// Writing

// Appends the run-length packets of one row of Count pixels of Size bytes each.
void EncodeRleRow(const uint8_t* Row, int32_t Count, size_t Size, std::vector<uint8_t>& Out) {
    // Compares whole pixels, so for 24-bit rows a run needs all three bytes equal.
    auto same = [&](int32_t A, int32_t B) { return std::memcmp(Row + A * Size, Row + B * Size, Size) == 0; };
    int32_t p = 0;
    while (p < Count) {
        int32_t run = 1;
        // For the pixels A A A B C the output is 0x82 A for the run, then 0x01 B C for the two
        // single pixels. A packet holds at most 128 pixels, and none crosses a row because each
        // row is encoded by itself.
        while (p + run < Count && run < 128 && same(p, p + run))
            ++run;
        if (run >= 2) {
            Out.push_back(uint8_t(0x80 + run - 1));
            Out.insert(Out.end(), Row + p * Size, Row + (p + 1) * Size);
            p += run;
            continue;
        }
        // Pixels that differ from their right neighbour; the row's last pixel goes with them.
        int32_t raw = 0;
        // Stops before a pixel that equals its right neighbour, so that pixel starts the next run.
        // The limit of 127 leaves room for the row's last pixel, which may be added below and make
        // 128.
        while (p + raw < Count - 1 && raw < 127 && !same(p + raw, p + raw + 1))
            ++raw;
        // The last pixel has no neighbour to compare with. When p is already that pixel, this is
        // what makes raw 1 and lets the loop advance.
        if (p + raw == Count - 1) ++raw;
        Out.push_back(uint8_t(raw - 1));
        Out.insert(Out.end(), Row + p * Size, Row + (p + raw) * Size);
        p += raw;
    }
}

// The state of one write. Params is the caller's own object, and the writer changes its ColorMap
// and TGA_Compressed.
struct TWrite {
    TIOParamsVals& Params;
    TProgressRec& Progress;
    TCodecWriter Out;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Depth = 24;
    bool Compressed = false;
    bool Grey = false;
};

void PutHeader(TWrite& W, const AnsiString& Id) {
    // Mapped output needs Params.ColorMap to hold exactly 1 << Depth colours, because the map
    // length field is computed from the depth while the entries come from that vector.
    const bool mapped = (W.Depth == 4 || W.Depth == 8) && !W.Grey;
    uint8_t h[HeaderSize] = {};
    // The length counts the closing NUL. With the ID cut to 254 characters it reaches at most 255
    // and still fits the byte.
    h[0] = uint8_t(Id.size() + 1);
    h[1] = mapped ? 1 : 0;
    // Type 2 is true colour, 1 is mapped and 3 is grey or 1-bit. Adding 8 gives the run-length
    // forms 10, 9 and 11.
    const uint8_t type = W.Depth >= 24 ? 2 : mapped ? 1 : 3;
    h[2] = uint8_t(W.Compressed ? type + 8 : type);
    if (mapped) {
        Set16(h + 5, uint32_t(1) << W.Depth);
        h[7] = 24;
    }
    Set16(h + 8, uint32_t(W.Params.TGA_XPos));
    Set16(h + 10, uint32_t(W.Params.TGA_YPos));
    Set16(h + 12, uint32_t(W.Width));
    Set16(h + 14, uint32_t(W.Height));
    h[16] = uint8_t(W.Depth);
    // 0x20 says the rows start at the top, which must agree with the order PutRows uses. 0x28 also
    // declares 8 alpha bits, the flag ReadPixels looks for.
    h[17] = uint8_t(W.Depth == 32 ? 0x28 : 0x20);
    W.Out.Put(h, sizeof h);
    W.Out.Put(Id.c_str(), Id.size() + 1);
    if (mapped) {
        std::vector<uint8_t> map;
        for (const TRGB& c : W.Params.ColorMap)
            map.insert(map.end(), {c.b, c.g, c.r});
        W.Out.Put(map);
    }
}

// The rows from the top; Row(y, bytes) makes the file bytes of bitmap row y.
template <typename TRowFn> void PutRows(TWrite& W, TRowFn&& Row) {
    PutRowsFromTop(W.Out, W.Progress, W.Height, Row);
}

// Depths 1, 4 and 8.
void WriteIndexed(TWrite& W, TPxBitmap* Bitmap) {
    // A px1g row already has the file's packing and its meaning of 0 and 1, so it is copied
    // without going through the quantizer.
    if (W.Depth == 1 && Bitmap->GetPixelFormat() == px1g) {
        PutRows(W, [&](int32_t Y, std::vector<uint8_t>& Bytes) {
            const auto* s = static_cast<const uint8_t*>(Bitmap->GetScanLine(Y));
            Bytes.assign(s, s + (W.Width + 7) / 8);
        });
        return;
    }
    TPxBitmap copy;
    TPxBitmap* src = Rgb24(Bitmap, copy);
    // 2, 16 or 256 colours for depths 1, 4 and 8.
    const int32_t n = 1 << W.Depth;
    std::vector<TRGB> map(static_cast<size_t>(n));
    TPxQuantizer q(src, map.data(), n);
    // Depth 1 has no map: the lighter colour is white.
    const bool swap = W.Depth == 1 && Pximageproc::_RGBToGray(map[0]) > Pximageproc::_RGBToGray(map[1]);
    // PutHeader writes the map from here once the rows are done.
    if (W.Depth > 1) W.Params.ColorMap = map;
    std::vector<uint8_t> idx(static_cast<size_t>(W.Width));
    PutRows(W, [&](int32_t Y, std::vector<uint8_t>& Bytes) {
        const auto* s = static_cast<const TRGB*>(src->GetScanLine(Y));
        for (int32_t x = 0; x < W.Width; ++x) {
            const int32_t i = q.GetRGBIndex(s[x]);
            // Grey output has no map, so the pixel stores the grey level of its palette colour
            // instead of the index.
            idx[size_t(x)] = uint8_t(W.Grey ? Pximageproc::_RGBToGray(map[size_t(i)]) : i);
        }
        if (W.Depth == 8) {
            if (W.Compressed)
                EncodeRleRow(idx.data(), W.Width, 1, Bytes);
            else
                Bytes = idx;
            return;
        }
        // The row must start as zeros because pixels are combined into it with OR. At depth 4,
        // pixel 3 goes into the low half of byte 1; at depth 1, a bit is set where the pixel has
        // the lighter colour.
        Bytes.assign(size_t((W.Width * W.Depth + 7) / 8), 0);
        for (int32_t x = 0; x < W.Width; ++x)
            if (W.Depth == 4)
                Bytes[size_t(x) / 2] |= uint8_t((x & 1) == 0 ? idx[size_t(x)] << 4 : idx[size_t(x)]);
            else if ((idx[size_t(x)] != 0) != swap)
                Bytes[size_t(x) >> 3] |= uint8_t(0x80 >> (x & 7));
    });
}

void WriteRgb(TWrite& W, TPxBitmap* Bitmap, const TPxMask* Mask) {
    TPxBitmap copy;
    TPxBitmap* src = Rgb24(Bitmap, copy);
    PutRows(W, [&](int32_t Y, std::vector<uint8_t>& Bytes) {
        const auto* s = static_cast<const uint8_t*>(src->GetScanLine(Y));
        if (W.Depth == 32) {
            // Mask is not null here: WriteTGAStream chooses depth 32 only after checking that the
            // mask exists and has the bitmap's size and 8 bits.
            const uint8_t* m = Mask->GetScanLine(Y);
            for (int32_t x = 0; x < W.Width; ++x)
                Bytes.insert(Bytes.end(), {s[3 * x], s[3 * x + 1], s[3 * x + 2], m[x]});
        } else if (W.Compressed) {
            EncodeRleRow(s, W.Width, 3, Bytes);
        } else {
            Bytes.assign(s, s + 3 * size_t(W.Width));
        }
    });
}

// A ratio as a numerator and denominator of 16 bits: four decimals where they fit.
void PutRatio(uint8_t* At, double Value) {
    // 2.2 is stored as 22000 / 10000. 10.0 would need 100000, so the denominator drops to 1000 and
    // the pair is 10000 / 1000. Negative values become 0, which ReadExtension takes as not given.
    uint32_t den = 10000;
    while (den > 1 && Value * den > 65535)
        den /= 10;
    Set16(At, uint32_t(std::clamp<double>(System::Trunc(Value * den), 0, 65535)));
    Set16(At + 2, den);
}

void PutExtensionAndFooter(TWrite& W, TStream* Stream, int64_t Start) {
    const TIOParamsVals& p = W.Params;
    // Taken before the extension area is written, and relative to the image's start because
    // ReadExtension adds that start back.
    const int64_t at = Stream->GetPosition() - Start;
    uint8_t e[ExtensionSize] = {};
    Set16(e, ExtensionSize);
    // At most 40 characters are copied into the zeroed area, so the 41st byte remains as the
    // closing NUL.
    std::memcpy(e + ExtAuthor, p.TGA_Author.c_str(), std::min<size_t>(p.TGA_Author.size(), TextField - 1));
    std::memcpy(e + ExtJobName, p.TGA_ImageName.c_str(),
                std::min<size_t>(p.TGA_ImageName.size(), TextField - 1));
    uint16_t year, month, day, hour, minute, second, ms;
    Sysutils::DecodeDate(p.TGA_Date, year, month, day);
    Sysutils::DecodeTime(p.TGA_Date, hour, minute, second, ms);
    const uint16_t date[6] = {month, day, year, hour, minute, second};
    for (int i = 0; i < 6; ++i)
        Set16(e + ExtDate + 2 * i, date[i]);
    e[ExtKeyColour + 1] = p.TGA_Background.r;
    e[ExtKeyColour + 2] = p.TGA_Background.g;
    e[ExtKeyColour + 3] = p.TGA_Background.b;
    PutRatio(e + ExtAspect, p.TGA_AspectRatio);
    PutRatio(e + ExtGamma, p.TGA_Gamma);
    W.Out.Put(e, sizeof e);
    uint8_t f[FooterSize] = {};
    // The four bytes after this offset stay 0: no developer area is written. The footer has to
    // come last, since the reader looks for it in the final 26 bytes.
    Set32(f, uint32_t(at));
    std::memcpy(f + 8, Signature, sizeof Signature);
    W.Out.Put(f, sizeof f);
}

} // namespace

// ---------------------------------------------------------------------------------------------------

bool TryTGA(TStream* Stream) {
    const int64_t at = Stream->GetPosition();
    uint8_t b[HeaderSize];
    const bool got = ReadExact(Stream, b, HeaderSize);
    // Restored before the result is looked at, so a stream that is too short also gets its
    // position back.
    Stream->SetPosition(at);
    if (!got) return false;
    uint16_t x = 0, y = 0;
    const THeader h = ParseHeader(b, x, y);
    // The format has no magic at its start, so the test rests on these three fields having values
    // that ReadTga accepts too.
    return (h.MapType == 0 || h.MapType == 1) && TypeKnown(h.Type) && DepthKnown(h.Depth);
}

namespace {

void ReadTga(TRead& r, TPxBitmap* Bitmap, bool Preview, std::unique_ptr<TPxMask>& AlphaChannel, bool NoMask) {
    TStream* Stream = r.Stream;
    TIOParamsVals& Params = r.Params;
    r.Start = Stream->GetPosition();
    // The end of the stream, not of the picture: the footer is searched for there, and all later
    // reads stop there.
    r.End = r.Start + Classes::BytesLeft(Stream);
    ReadExtension(r);
    uint8_t b[HeaderSize];
    // ReadExtension has moved the position to the end of the data or into the extension area.
    Stream->SetPosition(r.Start);
    if (!ReadExact(Stream, b, HeaderSize)) {
        r.Fail("the file is too short");
        return;
    }
    uint16_t x = 0, y = 0;
    r.H = ParseHeader(b, x, y);
    Params.TGA_XPos = x;
    Params.TGA_YPos = y;
    if (!TypeKnown(r.H.Type) || !DepthKnown(r.H.Depth) || r.H.MapType > 1) {
        r.Fail("unsupported image type or depth");
        return;
    }
    // The map reader buffers ahead: the pixels begin after the ID and the map.
    const int64_t entry = (r.H.MapEntryBits + 7) / 8;
    // The map counts only when MapType is 1. With an ID of 10 bytes and 256 entries of 24 bits the
    // pixels start at 18 + 10 + 768 = 796 after Start.
    const int64_t pixelsAt =
        r.Start + HeaderSize + r.H.IdLength + (r.H.MapType == 1 ? entry * r.H.MapLength : 0);
    if (!ReadMap(r) || Preview) return;
    Stream->SetPosition(pixelsAt);
    // Has to follow the seek, because it measures the bytes left from the current position, and to
    // precede ReadPixels, which allocates.
    if (!CheckSize(r)) return;
    ReadPixels(r, Bitmap, AlphaChannel, NoMask);
}

} // namespace

void ReadTGAStream(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals& Params, TProgressRec& Progress,
                   bool Preview, std::unique_ptr<TPxMask>& AlphaChannel, bool NoMask) {
    TRead r(Stream, Params, Progress);
    try {
        ReadTga(r, Bitmap, Preview, AlphaChannel, NoMask);
    } catch (const EReadError& e) {
        // A field that lies past the bytes there.
        r.Fail(e.Message());
    }
}

void WriteTGAStream(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals& Params, TProgressRec& Progress,
                    TPxMask* AlphaMask) {
    TWrite w{Params, Progress,
             TCodecWriter(Stream, Progress, "TGA: the file could not be written completely")};
    if (Bitmap == nullptr || Bitmap->GetWidth() < 1 || Bitmap->GetHeight() < 1 ||
        Bitmap->GetPixelFormat() == pxnull) {
        Progress.SetAborting("TGA: there is no picture to write");
        return;
    }
    w.Width = Bitmap->GetWidth();
    w.Height = Bitmap->GetHeight();
    // The header stores each side in 16 bits; a larger one would not fit.
    if (w.Width > MaxSide || w.Height > MaxSide) {
        Progress.SetAborting("TGA: the picture is too large for the format");
        return;
    }
    // A mask that is marked full, differs in size or is not 8 bits deep is left out without an
    // error, and the picture is written with 24 bits.
    const bool alpha = AlphaMask != nullptr && !AlphaMask->Full && AlphaMask->GetWidth() == w.Width &&
                       AlphaMask->GetHeight() == w.Height && AlphaMask->GetBitsPerPixel() == 8;
    if (Params.SamplesPerPixel == 1) {
        if (Params.BitsPerSample != 1 && Params.BitsPerSample != 4 && Params.BitsPerSample != 8) {
            Progress.SetAborting("TGA: grey or palette pictures are written with 1, 4 or 8 bits only");
            return;
        }
        w.Depth = Params.BitsPerSample;
        // Runs are written only for 8 and 24 bits. The flag is cleared in the caller's parameters
        // too, so they show what was really written.
        if (w.Depth < 8) Params.TGA_Compressed = false;
    } else {
        w.Depth = alpha ? 32 : 24;
        if (alpha) Params.TGA_Compressed = false;
    }
    w.Compressed = Params.TGA_Compressed;
    w.Grey = w.Depth == 8 && Params.TGA_GrayLevel;
    const int64_t start = Stream->GetPosition();
    const AnsiString id = Params.TGA_Descriptor.substr(0, MaxDescriptorLength);
    if (w.Depth >= 24) {
        PutHeader(w, id);
        WriteRgb(w, Bitmap, AlphaMask);
    } else {
        // The palette is made with the pixels: a placeholder of the header's size goes first, and
        // the header once the palette is known.
        const int64_t mapBytes = w.Depth == 1 || w.Grey ? 0 : (int64_t(1) << w.Depth) * 3;
        w.Out.Put(std::vector<uint8_t>(size_t(HeaderSize + int64_t(id.size()) + 1 + mapBytes), 0));
        WriteIndexed(w, Bitmap);
        // The end is remembered because writing the header moves the position back to the front,
        // and the extension area must follow the last row.
        const int64_t end = Stream->GetPosition();
        Stream->SetPosition(start);
        PutHeader(w, id);
        Stream->SetPosition(end);
    }
    // After a failed or aborted write no extension area or footer is added behind the incomplete
    // rows.
    if (w.Out.Failed() || Progress.IsAborting()) return;
    PutExtensionAndFooter(w, Stream, start);
}

TPxCodec Codec() {
    TPxCodec c;
    // Params and Progress are dereferenced in both calls, so the caller has to supply them. The
    // read call hands on the caller's mask pointer by reference, so a mask made while reading ends
    // up with the caller.
    c.Read = [](TPxReadArgs& A) {
        ReadTGAStream(A.Stream, A.Bitmap, *A.Params, *A.Progress, A.Preview, A.AlphaMask, A.NoMask);
    };
    c.Write = [](TPxWriteArgs& A) {
        WriteTGAStream(A.Stream, A.Bitmap, *A.Params, *A.Progress, A.AlphaMask);
    };
    c.Try = [](TStream* S) { return TryTGA(S); };
    return c;
}

} // namespace Pxtga
