// The icon and cursor codecs.
//
// Entries that hold a PNG file go to the PNG codec and a stream that is a BMP file to the BMP codec;
// the device-independent bitmaps of the entries are decoded here, since their height counts both the
// colour and the transparency bitmap and their transparency has to be folded in.
#include "imaging/io/pxico.h"

#include "imaging/core/neurquant.h"
#include "imaging/core/pximageproc_resample.h"
#include "imaging/core/pximageproc_routines.h"
#include "imaging/io/pxbmp.h"
#include "imaging/io/pxcodecio.h"
#include "imaging/io/pxpng.h"
#include "platform/rtl/bytereader.h"

#include <algorithm>
#include <cstring>

namespace Pxico {

namespace {

using namespace Pxcodecio;

// Three 16-bit fields: reserved, type and count. The first entry follows directly, so entry i
// starts at byte 6 + 16 * i of the file.
constexpr int64_t DirHeaderSize = 6;
constexpr int64_t EntrySize = 16;
// The part of the bitmap header that is read field by field and also the whole header that is
// written. A longer stated size only moves the stream on.
constexpr uint32_t InfoHeaderSize = 40;
// The longest image header whose extra bytes are skipped before the palette.
constexpr uint32_t MaxInfoHeaderSize = 124;
constexpr uint16_t TypeIcon = 1;
constexpr uint16_t TypeCursor = 2;
// Entry sizes above this are not taken from the entry when the image header disagrees.
constexpr int32_t HeaderWinsBelow = 2048;
const uint8_t PngSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};

// The fixed head of an icon or cursor file. Both types pass IsIconOrCursor, so the reading
// functions decide through TRead::Cursor, not through Type, how the entry fields are understood.
struct TDirHeader {
    uint16_t Reserved = 0;
    uint16_t Type = 0;
    uint16_t Count = 0;
    bool IsIconOrCursor() const { return Reserved == 0 && (Type == TypeIcon || Type == TypeCursor); }
};

// One directory entry in file order, 16 bytes. Width and Height are single bytes, so a side of 256
// is stored as 0 and the true size has to come from the image header.
struct TEntry {
    uint8_t Width = 0;
    uint8_t Height = 0;
    uint8_t Colours = 0;
    uint8_t Reserved = 0;
    uint16_t Planes = 0;   // cursors: hot spot x
    uint16_t BitCount = 0; // cursors: hot spot y
    uint32_t Bytes = 0;
    uint32_t Offset = 0;
};

// Each read moves the reader on, so the three assignments have to stay in the order of the file.
TDirHeader ParseHeader(TByteReader& In) {
    TDirHeader h;
    h.Reserved = In.ReadU16LE();
    h.Type = In.ReadU16LE();
    h.Count = In.ReadU16LE();
    return h;
}

// Takes exactly EntrySize bytes, which lets ReadEntries call it repeatedly on one reader over the
// whole directory. The order of the reads is the file layout.
TEntry ParseEntry(TByteReader& In) {
    TEntry e;
    e.Width = In.ReadU8();
    e.Height = In.ReadU8();
    e.Colours = In.ReadU8();
    e.Reserved = In.ReadU8();
    e.Planes = In.ReadU16LE();
    e.BitCount = In.ReadU16LE();
    e.Bytes = In.ReadU32LE();
    e.Offset = In.ReadU32LE();
    return e;
}

// Bits for a directory's colour count (0 when there is none).
int32_t BitsOfColours(int32_t Colours) {
    // A negative answer from the helper is raised to 0, so callers have one value to test for "no
    // depth known".
    return Colours > 0 ? std::max(Pxutils::_NColToBitsPixel(Colours), 0) : 0;
}

// ---------------------------------------------------------------------------------------------------
// Reading

struct TRead {
    // The state of one read, passed by reference through all reading steps. It owns nothing: the
    // stream, parameters and progress record belong to the caller and must outlive it.
    TRead(TStream* S, TIOParamsVals& P, TProgressRec& Pr) : Stream(S), Params(P), Progress(Pr) {}
    TStream* Stream;
    TIOParamsVals& Params;
    TProgressRec& Progress;
    bool Cursor = false;
    // Stream positions of the first byte of the file and the one past its last. Entry offsets
    // count from Start, since the icon need not begin at position 0 of the stream.
    int64_t Start = 0;
    int64_t End = 0;

    // Records the reason in the progress record and returns false, so that a step can report and
    // leave with one "return R.Fail(...)". The prefix follows Cursor, which therefore has to be
    // set before reading starts.
    bool Fail(const AnsiString& Why) {
        Progress.SetAborting(AnsiString(Cursor ? "CUR: " : "ICO: ") + Why);
        return false;
    }
    // Bytes between the current position and End. The steps below compare against it before they
    // allocate or read, so a size claimed by the file is tested against what is really there.
    int64_t Left() const { return End - Stream->GetPosition(); }
};

// What the chosen entry and its image header give.
struct TImage {
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Bits = 0;
    // Bytes of one stored row of the colour bitmap and of the transparency bitmap. Rows of these
    // bitmaps are padded to 4 bytes, so both can be larger than the pixels need.
    int64_t XorRow = 0;
    int64_t AndRow = 0;
    TRGB Background;
};

// Reads the directory entries 0 .. Last (Last below the header's count).
bool ReadEntries(TRead& R, int32_t Last, std::vector<TEntry>& Entries) {
    // The sum is done in 64 bits and compared before the buffer is made, so a large count in a
    // tiny file allocates nothing.
    if ((int64_t(Last) + 1) * EntrySize > R.Left()) return R.Fail("the directory is cut short");
    std::vector<uint8_t> raw(size_t(Last + 1) * EntrySize);
    if (!ReadExact(R.Stream, raw.data(), int64_t(raw.size()))) return R.Fail("the directory is cut short");
    TByteReader in(raw);
    for (int32_t i = 0; i <= Last; ++i)
        Entries.push_back(ParseEntry(in));
    return true;
}

// Whether the stream at its position holds a PNG file (the position is left where it was).
bool AtPng(TRead& R) {
    uint8_t sig[8];
    // The position is restored on both outcomes because whichever decoder runs next has to start
    // at the first byte of the image.
    const int64_t at = R.Stream->GetPosition();
    const bool png = R.Left() >= 8 && ReadExact(R.Stream, sig, 8) && std::memcmp(sig, PngSignature, 8) == 0;
    R.Stream->SetPosition(at);
    return png;
}

// The image header of the entry and its palette; fills the parameters. False on failure.
bool ReadImageHeader(TRead& R, const TEntry& E, TImage& Im) {
    TIOParamsVals& p = R.Params;
    // The 40 bytes are copied first and then parsed from memory, so the later Seek over extra
    // header bytes moves the stream without disturbing the fields still to be read from h.
    uint8_t h[InfoHeaderSize];
    if (R.Left() < int64_t(InfoHeaderSize) || !ReadExact(R.Stream, h, InfoHeaderSize))
        return R.Fail("the file ends in an image header");
    TByteReader in(h, sizeof h);
    const uint32_t size = in.ReadU32LE();
    // The palette starts after the whole header, so a header of 124 bytes needs 84 more skipped.
    // Sizes of 40 or less, or above the limit, leave the stream directly behind the first 40
    // bytes.
    if (size > InfoHeaderSize && size <= MaxInfoHeaderSize)
        R.Stream->Seek(int64_t(size - InfoHeaderSize), soCurrent);
    const int32_t hw = in.ReadI32LE(), hh = in.ReadI32LE();
    in.Skip(2); // planes
    const int32_t hbits = in.ReadU16LE();
    in.Skip(8); // compression, image size
    p.DpiX = PpmToDpi(in.ReadI32LE(), Pximageio::gSystemDPIX);
    p.DpiY = PpmToDpi(in.ReadI32LE(), Pximageio::gSystemDPIY);
    int32_t paletteSize = 0;
    if (R.Cursor) {
        // The depth comes from the image header, or else from the colour count. The entry's
        // BitCount is no fallback for a cursor, because that field holds the vertical hot spot.
        Im.Bits = hbits != 0 ? hbits : BitsOfColours(E.Colours);
        Im.Width = E.Width != 0 ? E.Width : hw;
        // The header's height counts the colour and transparency bitmaps stacked on each other: 64
        // there means a cursor 32 pixels high.
        Im.Height = E.Height != 0 ? E.Height : hh / 2;
        p.SamplesPerPixel = 1;
        p.BitsPerSample = Im.Bits;
        p.CUR_XHotSpot = E.Planes;
        p.CUR_YHotSpot = E.BitCount;
        if (Im.Bits >= 1 && Im.Bits <= 8)
            paletteSize = E.Colours == 255 ? 256 : E.Colours != 0 ? E.Colours : 1 << Im.Bits;
    } else {
        // Three sources in order: the image header, the entry's bit count, then its colour count.
        // If all give 0 the image is refused below.
        Im.Bits = hbits != 0 ? hbits : E.BitCount;
        if (Im.Bits == 0) Im.Bits = BitsOfColours(E.Colours);
        Im.Width = E.Width != 0 ? E.Width : hw;
        Im.Height = E.Height != 0 ? E.Height : hh / 2;
        // When the entry and the header disagree on the width, the header's size is taken, both
        // sides together. An entry of 48 with a header of 64 by 128 gives a 64 by 64 image. A
        // height that alone disagrees does not trigger this.
        if (E.Width != 0 && hw != 0 && E.Width != hw && hw < HeaderWinsBelow && hh < HeaderWinsBelow) {
            Im.Width = hw;
            Im.Height = hh / 2;
        }
        // The parameters describe a pixel as samples: 24 bits become 3 samples of 8 and 32 bits
        // become 4 of 8, while palette images keep their depth in a single sample.
        p.BitsPerSample = Im.Bits <= 8 ? Im.Bits : 8;
        p.SamplesPerPixel = Im.Bits <= 8 ? 1 : Im.Bits == 32 ? 4 : 3;
        if (Im.Bits >= 1 && Im.Bits <= 8) paletteSize = 1 << Im.Bits;
    }
    // This has to come before the row lengths and the palette are worked out, as both depend on a
    // known depth.
    if (Im.Bits == 0) return R.Fail("the image states no bit depth");
    const bool decoded =
        Im.Bits == 1 || Im.Bits == 4 || Im.Bits == 8 || (!R.Cursor && (Im.Bits == 24 || Im.Bits == 32));
    if (!decoded) return R.Fail("unsupported bit depth");
    // Catches sizes that came from the header as 0 or negative, including a stated height of 1,
    // which halves to 0.
    if (Im.Width < 1 || Im.Height < 1) return R.Fail("the image has no pixels");
    if (Im.Width > MaxSide || Im.Height > MaxSide) return R.Fail("the image is too large");
    // Computed only after both sides are known to lie within 1 to MaxSide, which bounds the
    // products with the height made later.
    Im.XorRow = Pxutils::_BitmapRowLen(Im.Width, Im.Bits);
    Im.AndRow = Pxutils::_BitmapRowLen(Im.Width, 1);
    p.ColorMap.clear();
    if (int64_t(paletteSize) * 4 > R.Left()) return R.Fail("the file ends in a palette");
    std::vector<uint8_t> raw(size_t(paletteSize) * 4);
    if (!raw.empty() && !ReadExact(R.Stream, raw.data(), int64_t(raw.size())))
        return R.Fail("the file ends in a palette");
    TByteReader palette(raw);
    // Palette entries are four bytes: blue, green, red and one unused. The stream now stands at
    // the first row of the colour bitmap.
    for (int32_t i = 0; i < paletteSize; ++i) {
        TRGB c;
        c.b = palette.ReadU8();
        c.g = palette.ReadU8();
        c.r = palette.ReadU8();
        palette.Skip(1);
        p.ColorMap.push_back(c);
    }
    // Set last, after every check, so that a preview gets the size and palette without any pixels
    // being decoded.
    p.Width = Im.Width;
    p.Height = Im.Height;
    return true;
}

// A palette colour; an index past the palette gives black.
TRGB Colour(const std::vector<TRGB>& Map, uint32_t Index) {
    // Pixels can name more colours than the palette has: a cursor entry may state 16 colours for
    // an 8-bit image, and a pixel value of 20 then comes out black.
    return Index < Map.size() ? Map[Index] : TRGB{0, 0, 0};
}

// Decodes the colour and transparency bitmaps into the allocated bitmap and mask (null: none).
bool DecodePixels(TRead& R, const TImage& Im, TPxBitmap* Bitmap, TPxMask* Mask) {
    const int32_t w = Im.Width, rows = Im.Height;
    // Every depth below 32 bits marks its transparent pixels in the AND bitmap; 32-bit images carry
    // alpha of their own.
    const bool hasAnd = Im.Bits < 32;
    std::vector<uint8_t> xorBits(size_t(Im.XorRow * rows)), andBits(hasAnd ? size_t(Im.AndRow * rows) : 0);
    // The two bitmaps lie one after the other, colour first, so the order of the reads matters.
    // Both are read whole before the first row is decoded.
    if (!ReadExact(R.Stream, xorBits.data(), int64_t(xorBits.size())) ||
        (hasAnd && !ReadExact(R.Stream, andBits.data(), int64_t(andBits.size()))))
        return R.Fail("the file ends in the pixels of an image");
    const std::vector<TRGB>& map = R.Params.ColorMap;
    // 1-bit images keep their bits; a transparent pixel shows inverted over a white background.
    const uint8_t showOver = Im.Background == TRGB{255, 255, 255} ? 1 : 0;
    // Each row's bytes through the readers: the decoding below stays inside the row it was handed.
    TByteReader xorRows(xorBits), andRows(andBits);
    R.Progress.Begin(100.0 / rows);
    for (int32_t r = 0; r < rows; ++r) {
        if (R.Progress.IsAborting()) return false;
        const int32_t y = rows - 1 - r;
        const uint8_t* s = xorRows.Peek(uint64_t(Im.XorRow));
        xorRows.Skip(uint64_t(Im.XorRow));
        const uint8_t* a = nullptr;
        if (hasAnd) {
            a = andRows.Peek(uint64_t(Im.AndRow));
            andRows.Skip(uint64_t(Im.AndRow));
        }
        auto* d = static_cast<uint8_t*>(Bitmap->GetScanLine(y));
        uint8_t* m = Mask != nullptr ? Mask->GetScanLine(y) : nullptr;
        for (int32_t x = 0; x < w; ++x) {
            // For 32-bit images the row pointer a is null, so clear stays false and the background
            // colour never replaces a pixel.
            const bool clear = a != nullptr && Pximageproc::_GetPixelbw(a, x) != 0;
            // Only transparent pixels are written. This relies on the caller having filled the
            // mask with 255 beforehand.
            if (clear && m != nullptr) m[x] = 0;
            switch (Im.Bits) {
            case 1: {
                const int32_t bit = Pximageproc::_GetPixelbw(s, x) != 0 ? 1 : 0;
                // The file's palette is not consulted here. Over a white background a transparent
                // 0 becomes 1 and a transparent 1 becomes 0; over any other background the bit is
                // kept.
                Pximageproc::_SetPixelbw(d, x, clear ? bit ^ showOver : bit);
                break;
            }
            case 4:
            case 8: {
                // Two 4-bit pixels share a byte, the left one in the high half: the byte 0xA3
                // gives index 10 for an even x and 3 for the odd x after it.
                const uint32_t index = Im.Bits == 8 ? s[x] : (x & 1) == 0 ? s[x / 2] >> 4 : s[x / 2] & 15;
                const TRGB c = clear ? Im.Background : Colour(map, index);
                // Copies the colour as raw bytes, so TRGB must keep the blue, green, red order
                // that the 24-bit case copies straight from the file.
                std::memcpy(d + size_t(x) * 3, &c, 3);
                break;
            }
            case 24:
                if (clear)
                    std::memcpy(d + size_t(x) * 3, &Im.Background, 3);
                else
                    std::memcpy(d + size_t(x) * 3, s + size_t(x) * 3, 3);
                break;
            case 32:
                std::memcpy(d + size_t(x) * 3, s + size_t(x) * 4, 3);
                // The fourth byte is the pixel's alpha and is taken as it is, so the mask can hold
                // any value from 0 to 255 here, not just the two ends.
                if (m != nullptr) m[x] = s[size_t(x) * 4 + 3];
                break;
            }
        }
        R.Progress.Step();
    }
    return true;
}

// The PNG file of an entry.
void ReadPngEntry(TRead& R, TPxBitmap* Bitmap, bool Preview, std::unique_ptr<TPxMask>& Mask, bool NoMask) {
    // With NoMask the PNG codec gets a local holder instead. Whatever mask it makes is freed on
    // return, and the caller's Mask stays untouched.
    std::unique_ptr<TPxMask> own;
    Pxpng::ReadPNGStream(R.Stream, Bitmap, R.Params, R.Progress, Preview, NoMask ? own : Mask, false);
}

// The directory of an icon or cursor file: the header and the entries up to the chosen one (at least
// the listed ones). False when nothing more is to be read.
bool ReadDirectory(TRead& R, int32_t Index, TDirHeader& Header, std::vector<TEntry>& Entries) {
    uint8_t b[DirHeaderSize];
    if (R.Left() < DirHeaderSize || !ReadExact(R.Stream, b, DirHeaderSize))
        return R.Fail("the file is too short");
    TByteReader in(b, sizeof b);
    Header = ParseHeader(in);
    if (!Header.IsIconOrCursor()) return R.Fail("the file is not an icon or cursor file");
    // An index outside the directory ends the read without setting the progress to aborting,
    // unlike the checks above. The caller then sees no failure reason.
    if (Index < 0 || Index >= Header.Count) return false;
    // Icons also need the entries that ListEntries reports, even if the chosen image comes first.
    // Cursors list nothing, so their directory is read only up to the index.
    const int32_t listed = R.Cursor ? 0 : std::min<int32_t>(Header.Count, MaxListedEntries);
    // ReadEntries takes the last index, not a count. Index 0 with 3 listed entries gives 2, and
    // index 20 with 16 listed gives 20, so the chosen entry is always among those read.
    return ReadEntries(R, std::max(Index + 1, listed) - 1, Entries);
}

// Lists the sizes and depths of the first entries. A size byte of 0 stands for 256: listed as 0 it
// would end the sizes a later save writes.
void ListEntries(TIOParamsVals& P, const std::vector<TEntry>& Entries, int32_t Count) {
    // Clears what an earlier read left behind. The unused slots become the end mark that the
    // codec's write loop looks for.
    P.ICO_Sizes.fill(TIOICOSize());
    P.ICO_BitCount.fill(0);
    const auto side = [](uint8_t B) { return B != 0 ? int32_t(B) : MaxWriteSide; };
    for (int32_t i = 0; i < std::min(Count, MaxListedEntries); ++i) {
        const TEntry& e = Entries[size_t(i)];
        P.ICO_Sizes[size_t(i)] = TIOICOSize{side(e.Width), side(e.Height)};
        // Prefers the stated bit count, then the depth worked out from the colour count, and
        // assumes 24 when the entry gives neither.
        P.ICO_BitCount[size_t(i)] = e.BitCount != 0  ? e.BitCount
                                    : e.Colours != 0 ? BitsOfColours(e.Colours)
                                                     : 24;
    }
}

void ReadIconOrCursor(TRead& R, TPxBitmap* Bitmap, bool Preview, std::unique_ptr<TPxMask>& Mask,
                      bool NoMask) {
    TIOParamsVals& p = R.Params;
    // Icons and cursors keep separate image indexes in the parameters, so choosing an image for
    // one does not affect the other.
    const int32_t index = R.Cursor ? p.CUR_ImageIndex : p.ICO_ImageIndex;
    TDirHeader header;
    std::vector<TEntry> entries;
    if (!ReadDirectory(R, index, header, entries)) return;
    if (!R.Cursor) ListEntries(p, entries, header.Count);
    const TEntry& e = entries[size_t(index)];
    // Checked before the position is set: the offset counts from the start of the file, so it is
    // compared with the file's length and not with the stream's.
    if (int64_t(e.Offset) >= R.End - R.Start) {
        R.Fail("an image lies past the end of the file");
        return;
    }
    R.Stream->SetPosition(R.Start + e.Offset);
    if (AtPng(R)) {
        if (R.Cursor) {
            // The bitmap path takes the hot spot in ReadImageHeader. A PNG image skips that step,
            // so the values are copied from the entry here.
            p.CUR_XHotSpot = e.Planes;
            p.CUR_YHotSpot = e.BitCount;
        }
        ReadPngEntry(R, Bitmap, Preview, Mask, NoMask);
        return;
    }
    TImage im;
    im.Background = R.Cursor ? p.CUR_Background : p.ICO_Background;
    // A preview stops here with size, depth, resolution and palette in the parameters, and neither
    // the bitmap nor the mask is allocated.
    if (!ReadImageHeader(R, e, im) || Preview) return;
    // The colour bitmap must be there (and, up to 8 bits, the transparency bitmap) before anything is
    // allocated.
    const int64_t need = (im.XorRow + (im.Bits <= 8 ? im.AndRow : 0)) * im.Height;
    if (need > R.Left()) {
        R.Fail("the file ends in the pixels of an image");
        return;
    }
    // The pixel formats have to match what DecodePixels writes: bits for 1-bit images, three bytes
    // a pixel for all other depths, palette images included.
    Bitmap->Allocate(im.Width, im.Height, im.Bits == 1 ? px1g : px24RGB);
    TPxMask* mask = nullptr;
    if (!NoMask) {
        if (!Mask) Mask = std::make_unique<TPxMask>();
        Mask->AllocateBits(im.Width, im.Height, 8);
        // Everything starts opaque, since the decoder only clears the transparent pixels of images
        // below 32 bits.
        Mask->Fill(255);
        Mask->Full = false;
        mask = Mask.get();
    }
    // The result can be dropped: a failed read has already been reported through R.Fail, and an
    // abort is already recorded in the progress. The bitmap may then be partly filled.
    DecodePixels(R, im, Bitmap, mask);
}

// A field that lies past the bytes there fails the read with its reason.
void ReadGuarded(TRead& R, TPxBitmap* Bitmap, bool Preview, std::unique_ptr<TPxMask>& Mask, bool NoMask) {
    try {
        ReadIconOrCursor(R, Bitmap, Preview, Mask, NoMask);
    } catch (const EReadError& e) {
        R.Fail(e.Message());
    }
}

// ---------------------------------------------------------------------------------------------------
// Writing

// One image to write: its picture at the size and depth of the entry, its alpha (null: opaque).
struct TPicture {
    // Neither pointer is owned. The pictures they point to have to live until PutImage returns.
    TPxBitmap* Bitmap = nullptr;
    TPxBitmap* Alpha = nullptr;
    int32_t Bits = 24;
};

// What the directory needs to know of a written image. PutImage fills the size and depth;
// WriteIcons fills Offset before the image is written and Bytes after it.
struct TEntryOut {
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Bits = 0;
    uint32_t Bytes = 0;
    uint32_t Offset = 0;
};

// The depth of a parameter pair.
int32_t ParamsDepth(const TIOParamsVals& P) {
    // Any pair not listed gives 8, so 3 samples of 16 bits end up as a palette image.
    if (P.SamplesPerPixel == 3 && P.BitsPerSample == 8) return 24;
    if (P.SamplesPerPixel == 4 && P.BitsPerSample == 8) return 32;
    if (P.SamplesPerPixel == 1 && P.BitsPerSample == 1) return 1;
    if (P.SamplesPerPixel == 1 && P.BitsPerSample == 4) return 4;
    return 8;
}

// Maps a requested depth to one that can be written. 0 leaves the choice to the parameters, and
// others that are not stored, such as 16, become 24.
int32_t DepthOf(int32_t BitCount, const TIOParamsVals& P) {
    switch (BitCount) {
    case 0:
        return ParamsDepth(P);
    case 1:
    case 4:
    case 8:
    case 32:
        return BitCount;
    default:
        return 24;
    }
}

// The picture in the pixel format its depth stores: 1 bit from a 1-bit picture (a colour picture is
// reduced to black and white), every other depth from a 24-bit one.
TPxBitmap* PictureForDepth(TPxBitmap* Bitmap, int32_t Bits, TPxBitmap& Copy,
                           std::unique_ptr<TPxBitmap>& OneBit) {
    if (Bits != 1) return Rgb24(Bitmap, Copy);
    if (Bitmap->GetPixelFormat() == px1g) return Bitmap;
    // The new picture is handed to the caller's OneBit, which keeps the returned pointer valid.
    // OneBit therefore has to outlive the use of the result.
    OneBit = ToOneBit(*Bitmap);
    return OneBit.get();
}

// Writes one image (header, palette, colour and transparency bitmaps) and fills its entry.
void PutImage(TCodecWriter& Out, const TPicture& Pic, TIOParamsVals& Params, TEntryOut& E) {
    const int32_t w = Pic.Bitmap->GetWidth(), h = Pic.Bitmap->GetHeight(), bits = Pic.Bits;
    // At 16 pixels wide and 4 bits this gives rows of 8 and 4 bytes. The size field in the header
    // covers both: 12 * 16 = 192 bytes for 16 rows.
    const int64_t xorRow = Pxutils::_BitmapRowLen(w, bits), andRow = Pxutils::_BitmapRowLen(w, 1);
    E.Width = w;
    E.Height = h;
    E.Bits = bits;
    uint8_t head[InfoHeaderSize] = {};
    Set32(head, InfoHeaderSize);
    Set32(head + 4, uint32_t(w));
    // The height is stated doubled because the transparency bitmap follows the colour bitmap.
    // ReadImageHeader halves it again.
    Set32(head + 8, uint32_t(h) * 2);
    Set16(head + 12, 1);
    Set16(head + 14, uint32_t(bits));
    // The size of both bitmaps; the 24- and 32-bit images leave it to the reader.
    if (bits <= 8) Set32(head + 20, uint32_t((xorRow + andRow) * h));
    Set32(head + 24, uint32_t(DpiToPpm(Params.DpiX)));
    Set32(head + 28, uint32_t(DpiToPpm(Params.DpiY)));
    Out.Put(head, sizeof head);

    // Kept beyond the palette step, because the rows below ask the same quantizer for the palette
    // index of each pixel.
    std::unique_ptr<TPxQuantizer> q;
    if (bits == 1) {
        Params.ColorMap = {TRGB{0, 0, 0}, TRGB{255, 255, 255}};
    } else if (bits <= 8) {
        std::vector<TRGB> map(size_t(1) << bits);
        // The quantizer fills map through the pointer, so the copy into Params.ColorMap has to
        // come after it. With several images, the map left in Params is that of the last palette
        // image.
        q = std::make_unique<TPxQuantizer>(Pic.Bitmap, map.data(), int32_t(map.size()));
        Params.ColorMap = map;
    }
    if (bits <= 8) {
        std::vector<uint8_t> pal;
        for (const TRGB& c : Params.ColorMap)
            pal.insert(pal.end(), {c.b, c.g, c.r, 0});
        Out.Put(pal);
    }
    std::vector<uint8_t> row(static_cast<size_t>(xorRow));
    for (int32_t y = h - 1; y >= 0 && !Out.Failed(); --y) {
        // Needed for every row: the 4-bit case only ORs its half bytes in, and the padding at the
        // end of a row would otherwise keep old bytes.
        std::fill(row.begin(), row.end(), 0);
        const auto* s = static_cast<const uint8_t*>(Pic.Bitmap->GetScanLine(y));
        const uint8_t* a =
            Pic.Alpha != nullptr ? static_cast<const uint8_t*>(Pic.Alpha->GetScanLine(y)) : nullptr;
        switch (bits) {
        case 1:
            // Copies only the bytes that hold pixels, 5 for a width of 33, and leaves the rest of
            // the padded row at 0.
            std::memcpy(row.data(), s, size_t((w + 7) / 8));
            break;
        case 4:
        case 8:
            for (int32_t x = 0; x < w; ++x) {
                const auto i = uint8_t(q->GetRGBIndex(*reinterpret_cast<const TRGB*>(s + size_t(x) * 3)));
                if (bits == 8)
                    row[size_t(x)] = i;
                else
                    row[size_t(x) / 2] |= uint8_t((x & 1) == 0 ? i << 4 : i);
            }
            break;
        case 24:
            std::memcpy(row.data(), s, size_t(w) * 3);
            break;
        case 32:
            for (int32_t x = 0; x < w; ++x) {
                std::memcpy(row.data() + size_t(x) * 4, s + size_t(x) * 3, 3);
                // Without an alpha channel 255 is stored, since a reader that takes this byte as
                // alpha would show 0 as fully transparent.
                row[size_t(x) * 4 + 3] = a != nullptr ? a[x] : 255;
            }
            break;
        }
        Out.Put(row);
    }
    // The transparency bitmap: pixels whose alpha is below 255, except in 24-bit images.
    std::vector<uint8_t> andBits(static_cast<size_t>(andRow));
    // A second pass from the bottom up, because the transparency bitmap follows the complete
    // colour bitmap and is not interleaved with it. It is written for every depth, with all bits 0
    // when nothing is transparent.
    for (int32_t y = h - 1; y >= 0 && !Out.Failed(); --y) {
        std::fill(andBits.begin(), andBits.end(), 0);
        if (Pic.Alpha != nullptr && bits != 24) {
            const auto* a = static_cast<const uint8_t*>(Pic.Alpha->GetScanLine(y));
            for (int32_t x = 0; x < w; ++x)
                if (a[x] < 255) Pximageproc::_SetPixelbw(andBits.data(), x, 1);
        }
        Out.Put(andBits);
    }
}

// Writes an icon file of Images images; Make(i, picture holders) gives image i. The directory is
// written once every image is there.
template <typename TMake>
void WriteIcons(TStream* Stream, TProgressRec& Progress, size_t Images, TMake&& Make) {
    // The directory's count is 16 bits wide.
    if (Images > 0xFFFF) {
        Progress.SetAborting("ICO: too many images for one icon file");
        return;
    }
    const auto count = int32_t(Images);
    TCodecWriter out(Stream, Progress, "ICO: the file could not be written completely");
    // All offsets in the directory count from here, so an icon can be written into the middle of a
    // stream.
    const int64_t start = Stream->GetPosition();
    uint8_t head[DirHeaderSize] = {};
    Set16(head + 2, TypeIcon);
    Set16(head + 4, uint32_t(count));
    out.Put(head, sizeof head);
    // Holds the directory's place with zeros, so that images land at their final offsets: with 3
    // images the first one starts at 6 + 3 * 16 = 54. The real entries replace the zeros at the
    // end.
    out.Put(std::vector<uint8_t>(size_t(count) * EntrySize, 0));
    const double factor = count > 0 ? 100.0 / count : 0.0;
    std::vector<TEntryOut> entries;
    for (int32_t i = 0; i < count && !out.Failed(); ++i) {
        if (Progress.OnProgress) Progress.OnProgress(Progress.Sender, int32_t(System::Trunc(i * factor)));
        if (Progress.IsAborting()) return;
        TEntryOut e;
        // Taken before Make writes anything. The length below is the distance the stream has moved
        // since, so Make must leave the stream at the end of its image.
        e.Offset = uint32_t(Stream->GetPosition() - start);
        // Leaving here or on an abort keeps the zeros in the directory, since the entries are
        // filled in only after the last image.
        if (!Make(i, out, e)) return;
        e.Bytes = uint32_t(Stream->GetPosition() - start - e.Offset);
        entries.push_back(e);
    }
    if (out.Failed()) return;
    const int64_t end = Stream->GetPosition();
    std::vector<uint8_t> dir;
    for (const TEntryOut& e : entries) {
        const bool direct = e.Bits > 8;
        // A side of 256 wraps to 0 in its byte, which is how the format states it. The colour
        // count is capped at 255 for the same reason: 8 bits would give 256.
        uint8_t b[EntrySize] = {uint8_t(e.Width), uint8_t(e.Height),
                                uint8_t(direct ? 0 : std::min(1 << e.Bits, 255))};
        // Palette images leave planes and bit count at 0 and are described by their colour count,
        // which ListEntries falls back on when the bit count is 0.
        Set16(b + 4, direct ? 1 : 0);
        Set16(b + 6, direct ? uint32_t(e.Bits) : 0);
        Set32(b + 8, e.Bytes);
        Set32(b + 12, e.Offset);
        dir.insert(dir.end(), b, b + EntrySize);
    }
    Stream->SetPosition(start + DirHeaderSize);
    out.Put(dir);
    // Returns to the end of the last image, so that a caller who goes on writing does not
    // overwrite the images.
    Stream->SetPosition(end);
}

// The bitmap resampled to W x H: a 1-bit picture by pixel replication, a 24-bit one by linear
// interpolation; the alpha channel likewise (into Alpha, left null without one).
void Resampled(TPxBitmap* Bitmap, int32_t W, int32_t H, TPxBitmap& Out, std::unique_ptr<TPxBitmap>& Alpha) {
    if (Bitmap->GetPixelFormat() == px1g) {
        Out.Allocate(W, H, px1g);
        Pximageproc::_PxBmpStretchEx(Bitmap, &Out);
    } else {
        Out.Allocate(W, H, px24RGB);
        Pximageproc::_ResampleEx(Bitmap, &Out, rfFastLinear);
    }
    // Drops any earlier content first, so a null Alpha reliably means that the source has no alpha
    // channel.
    Alpha.reset();
    if (Bitmap->GetHasAlphaChannel()) {
        Alpha = std::make_unique<TPxBitmap>();
        Alpha->Allocate(W, H, px8g);
        Pximageproc::_ResampleAlphaEx(Bitmap->GetAlphaChannel(), Alpha.get(), rfFastLinear);
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------------

bool ICOTryStream(TStream* Stream) {
    const int64_t start = Stream->GetPosition();
    const int64_t size = Classes::BytesLeft(Stream);
    bool ok = false;
    uint8_t b[EntrySize];
    // 22 is the header plus one entry, so at least one byte has to be left for an image.
    if (size > 22 && ReadExact(Stream, b, DirHeaderSize)) {
        TByteReader head(b, DirHeaderSize);
        const TDirHeader h = ParseHeader(head);
        // The directory has to fit in the stream before its entries are read one at a time.
        ok = h.IsIconOrCursor() && h.Count != 0 && int64_t(h.Count) * EntrySize <= size - DirHeaderSize;
        for (int32_t i = 0; ok && i < h.Count; ++i) {
            ok = ReadExact(Stream, b, EntrySize);
            // After a failed read the reader is given no bytes and ParseEntry is not called. This
            // function runs outside ReadGuarded, so a read error thrown here would reach the
            // caller.
            TByteReader entry(b, ok ? size_t(EntrySize) : 0);
            const TEntry e = ok ? ParseEntry(entry) : TEntry();
            // An image may not start before the end of the entry just read: at least 22 for the
            // first entry, 38 for the second. Together with the reserved byte and the length, this
            // rejects other files that happen to start with a matching header.
            ok = ok && e.Reserved == 0 && e.Bytes != 0 && int64_t(e.Offset) >= Stream->GetPosition() - start;
        }
    }
    Stream->SetPosition(start);
    return ok;
}

// The shared test takes both types, so true does not tell a cursor file from an icon file.
bool CURTryStream(TStream* Stream) {
    return ICOTryStream(Stream);
}

// Gives the count the header states, without comparing it with the directory or the stream's
// length. A stream that is too short or of another type gives 0, and the position is restored.
int32_t _EnumICOImStream(TStream* Stream) {
    const int64_t start = Stream->GetPosition();
    uint8_t b[DirHeaderSize];
    int32_t n = 0;
    if (ReadExact(Stream, b, DirHeaderSize)) {
        TByteReader head(b, DirHeaderSize);
        const TDirHeader h = ParseHeader(head);
        if (h.IsIconOrCursor()) n = h.Count;
    }
    Stream->SetPosition(start);
    return n;
}

// Chooses by the first two bytes. An icon starts with a reserved field of 0, so "BM" cannot be
// one, and such a stream goes to the BMP codec from its start. In that case Mask is left as it
// was.
void ICOReadStream(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals& Params, bool Preview,
                   TProgressRec& Progress, std::unique_ptr<TPxMask>& Mask, bool NoMask) {
    TRead r(Stream, Params, Progress);
    r.Start = Stream->GetPosition();
    r.End = r.Start + Classes::BytesLeft(Stream);
    uint8_t b[2];
    if (r.End - r.Start >= 2 && ReadExact(Stream, b, 2) && b[0] == 'B' && b[1] == 'M') {
        Stream->SetPosition(r.Start);
        Pxbmp::BMPReadStream(Stream, Bitmap, r.End - r.Start, Params, Progress, Preview);
        return;
    }
    Stream->SetPosition(r.Start);
    ReadGuarded(r, Bitmap, Preview, Mask, NoMask);
}

void CURReadStream(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals& Params, bool Preview,
                   TProgressRec& Progress, std::unique_ptr<TPxMask>& Mask, bool NoMask) {
    TRead r(Stream, Params, Progress);
    // Set before any reading, as it selects the cursor's index and background, the meaning of the
    // entry fields and the prefix of the messages. A BMP stream gets no special path here.
    r.Cursor = true;
    r.Start = Stream->GetPosition();
    r.End = r.Start + Classes::BytesLeft(Stream);
    ReadGuarded(r, Bitmap, Preview, Mask, NoMask);
}

void ICOWriteStream(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals& Params, TProgressRec& Progress,
                    const std::vector<TIOICOSize>& Sizes, const std::vector<int32_t>& BitCounts) {
    if (Bitmap == nullptr || Bitmap->GetWidth() < 1 || Bitmap->GetHeight() < 1 ||
        (Bitmap->GetPixelFormat() != px1g && Bitmap->GetPixelFormat() != px24RGB)) {
        Progress.SetAborting("ICO: there is no picture to write");
        return;
    }
    for (const TIOICOSize& s : Sizes)
        if (s.cx < 1 || s.cy < 1 || s.cx > MaxWriteSide || s.cy > MaxWriteSide) {
            Progress.SetAborting("ICO: an icon size is not valid");
            return;
        }
    // The input checks above come before the first change to Params and the first byte written, so
    // a refused call leaves both the parameters and the stream alone.
    Params.ColorMap.clear();
    // Has to precede the depth choice: a bit count of 0 falls back on these two values, so a 1-bit
    // picture is then written with 1 bit.
    if (Bitmap->GetPixelFormat() != px24RGB) Params.BitsPerSample = Params.SamplesPerPixel = 1;
    WriteIcons(Stream, Progress, Sizes.size(), [&](int32_t I, TCodecWriter& Out, TEntryOut& E) {
        // These holders belong to one call, which covers the pointers put into pic until PutImage
        // is done. Each image is resampled from the original picture, not from the size before it.
        TPxBitmap sized, copy;
        std::unique_ptr<TPxBitmap> alpha, oneBit;
        Resampled(Bitmap, Sizes[size_t(I)].cx, Sizes[size_t(I)].cy, sized, alpha);
        TPicture pic;
        // Sizes without a matching bit count are written with 24 bits.
        pic.Bits = DepthOf(size_t(I) < BitCounts.size() ? BitCounts[size_t(I)] : 24, Params);
        pic.Bitmap = PictureForDepth(&sized, pic.Bits, copy, oneBit);
        pic.Alpha = alpha.get();
        PutImage(Out, pic, Params, E);
        return !Out.Failed();
    });
}

// Writes each picture at its own size, with the depth its own parameters state. All pictures are
// checked before the first byte is written, so one bad picture stops the whole file.
void ICOWriteStream2(TStream* Stream, const std::vector<TPxIconImage>& Images, TProgressRec& Progress) {
    for (const TPxIconImage& i : Images)
        if (i.Bitmap == nullptr || i.Params == nullptr || i.Bitmap->GetWidth() < 1 ||
            i.Bitmap->GetHeight() < 1 || i.Bitmap->GetWidth() > MaxWriteSide ||
            i.Bitmap->GetHeight() > MaxWriteSide ||
            (i.Bitmap->GetPixelFormat() != px1g && i.Bitmap->GetPixelFormat() != px24RGB)) {
            Progress.SetAborting("ICO: a picture cannot be written as an icon");
            return;
        }
    WriteIcons(Stream, Progress, Images.size(), [&](int32_t I, TCodecWriter& Out, TEntryOut& E) {
        const TPxIconImage& im = Images[size_t(I)];
        im.Params->ColorMap.clear();
        if (im.Bitmap->GetPixelFormat() != px24RGB) im.Params->BitsPerSample = im.Params->SamplesPerPixel = 1;
        TPxBitmap copy;
        std::unique_ptr<TPxBitmap> oneBit;
        TPicture pic;
        pic.Bits = ParamsDepth(*im.Params);
        pic.Bitmap = PictureForDepth(im.Bitmap, pic.Bits, copy, oneBit);
        // The alpha channel is borrowed from the caller's bitmap at its own size; nothing is
        // resampled here.
        pic.Alpha = im.Bitmap->GetHasAlphaChannel() ? im.Bitmap->GetAlphaChannel() : nullptr;
        PutImage(Out, pic, *im.Params, E);
        return !Out.Failed();
    });
}

TPxCodec Codec() {
    TPxCodec c;
    c.Read = [](TPxReadArgs& A) {
        ICOReadStream(A.Stream, A.Bitmap, *A.Params, A.Preview, *A.Progress, A.AlphaMask, A.NoMask);
    };
    c.Write = [](TPxWriteArgs& A) {
        std::vector<TIOICOSize> sizes;
        std::vector<int32_t> bits;
        // The list ends at the first slot without a width. Parameters filled by an icon read thus
        // write back the sizes that were listed.
        for (int32_t i = 0; i < MaxListedEntries && A.Params->ICO_Sizes[size_t(i)].cx >= 1; ++i) {
            sizes.push_back(A.Params->ICO_Sizes[size_t(i)]);
            bits.push_back(A.Params->ICO_BitCount[size_t(i)]);
        }
        ICOWriteStream(A.Stream, A.Bitmap, *A.Params, *A.Progress, sizes, bits);
    };
    c.Try = ICOTryStream;
    c.CountImages = _EnumICOImStream;
    return c;
}

// Sets only reading and recognition; Write and CountImages keep the values a new TPxCodec has.
TPxCodec CursorCodec() {
    TPxCodec c;
    c.Read = [](TPxReadArgs& A) {
        CURReadStream(A.Stream, A.Bitmap, *A.Params, A.Preview, *A.Progress, A.AlphaMask, A.NoMask);
    };
    c.Try = CURTryStream;
    return c;
}

} // namespace Pxico
