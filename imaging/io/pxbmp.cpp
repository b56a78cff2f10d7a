// The BMP codec.
//
// Pixels are decoded with the image library's DIB row decoder (_DibRowTo24) and run-length data with
// the drawing layer's RLE decoder (Gdi::DecodeRle), the same routines that read clipboard DIBs and
// framework bitmaps, so that every BMP the program meets is decoded one way.
#include "imaging/io/pxbmp.h"

#include "imaging/core/neurquant.h"
#include "imaging/core/pximageproc_dib.h"
#include "imaging/core/pximageproc_routines.h"
#include "imaging/io/pxcodecio.h"
#include "platform/gui/dibrle.h"
#include "platform/rtl/bytereader.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace Pxbmp {

namespace {

using namespace Pxcodecio;

constexpr int64_t FileHeaderSize = 14;
constexpr uint32_t CoreHeaderSize = 12;
constexpr uint32_t InfoHeaderSize = 40;
constexpr uint32_t Os2HeaderSize = 64;
// The shortest OS/2 2.x header (size, width, height, planes, bit count).
constexpr uint32_t MinOs2HeaderSize = 16;
// Windows headers from this size on hold the red, green and blue masks after the 40-byte part.
constexpr uint32_t MaskedHeaderSize = 52;
// The most pixels one byte of run-length data is taken to stand for. A run of 255 pixels takes two
// bytes; moves and the end-of-bitmap code may leave more unset, within this bound.
constexpr uint64_t MaxRlePixelsPerByte = 2048;
// The longest colour table read: MaxColours entries of 4 bytes.
constexpr uint64_t MaxColourTableBytes = uint64_t(MaxColours) * 4;

enum : uint32_t { CompNone = 0, CompRle8 = 1, CompRle4 = 2, CompBitFields = 3 };

// What the headers say.
struct THeader {
    uint32_t Size = 0;
    int64_t Width = 0;
    int64_t Height = 0; // rows (positive)
    bool TopDown = false;
    int32_t Bits = 0;
    uint32_t Compression = CompNone;
    uint32_t ImageSize = 0;
    uint32_t Masks[3] = {0, 0, 0};
};

struct TRead {
    TRead(TStream* S, TIOParamsVals& P, TProgressRec& Pr) : Stream(S), Params(P), Progress(Pr) {}
    TStream* Stream;
    TIOParamsVals& Params;
    TProgressRec& Progress;
    int64_t Start = 0;
    int64_t End = 0; // the end of the bytes there
    uint32_t PixelOffset = 0;
    THeader H;

    bool Fail(const AnsiString& Why) {
        Progress.SetAborting("BMP: " + Why);
        return false;
    }
    int64_t Position() const { return Stream->GetPosition(); }
};

// The header after the file header, its colour table and masks; leaves the stream after them.
bool ReadInfo(TRead& R) {
    THeader& h = R.H;
    TIOParamsVals& p = R.Params;
    // The fields a short OS/2 header leaves out (it may end after the bit count) read as zero.
    uint8_t b[MaxHeaderSize] = {};
    if (!ReadExact(R.Stream, b, 4)) return R.Fail("the file ends in its header");
    TByteReader in(b, sizeof b);
    h.Size = in.ReadU32LE();
    if (h.Size != CoreHeaderSize && (h.Size < MinOs2HeaderSize || h.Size > R.End - R.Position() + 4))
        return R.Fail("the header's size is not valid");
    const uint32_t take = std::min(h.Size, MaxHeaderSize);
    if (!ReadExact(R.Stream, b + 4, take - 4)) return R.Fail("the file ends in its header");
    if (h.Size > take) R.Stream->Seek(int64_t(h.Size - take), soCurrent);
    int64_t colours = 0;
    int32_t entry = 4;
    if (h.Size == CoreHeaderSize) {
        p.BMP_Version = ioBMP_BMOS2V1;
        h.Width = in.ReadU16LE();
        h.Height = in.ReadU16LE();
        in.Skip(2); // planes
        h.Bits = in.ReadU16LE();
        p.DpiX = Pximageio::gSystemDPIX;
        p.DpiY = Pximageio::gSystemDPIY;
        entry = 3;
        if (h.Bits <= 8) colours = int64_t(1) << h.Bits;
    } else {
        p.BMP_Version = h.Size == InfoHeaderSize  ? ioBMP_BM3
                        : h.Size == Os2HeaderSize ? ioBMP_BMOS2V2
                                                  : ioBMP_BM;
        h.Width = in.ReadI32LE();
        const int32_t height = in.ReadI32LE();
        h.TopDown = height < 0;
        h.Height = h.TopDown ? -int64_t(height) : height;
        in.Skip(2); // planes
        h.Bits = in.ReadU16LE();
        h.Compression = in.ReadU32LE();
        h.ImageSize = in.ReadU32LE();
        p.DpiX = PpmToDpi(in.ReadI32LE(), Pximageio::gSystemDPIX);
        p.DpiY = PpmToDpi(in.ReadI32LE(), Pximageio::gSystemDPIY);
        colours = in.ReadU32LE();
        in.Skip(4); // colours important
        if (colours > int64_t(MaxColours)) colours = 0;
        if (colours == 0 && h.Bits <= 8) colours = int64_t(1) << h.Bits;
        // Bit-field masks: inside the longer Windows headers, else right after the 40-byte one. The
        // 64-byte OS/2 header has other fields there, and its compression 3 is another coding.
        if (h.Compression == CompBitFields && h.Size != Os2HeaderSize) {
            if (h.Size >= MaskedHeaderSize) {
                for (uint32_t& mask : h.Masks)
                    mask = in.ReadU32LE();
            } else {
                uint8_t m[12];
                if (!ReadExact(R.Stream, m, 12)) return R.Fail("the file ends in its colour masks");
                TByteReader masks(m, sizeof m);
                for (uint32_t& mask : h.Masks)
                    mask = masks.ReadU32LE();
            }
        }
    }
    // A pixel offset inside the colour table cuts it: the pixels begin there.
    const int64_t table = R.Position() - R.Start;
    if (R.PixelOffset != 0)
        colours = std::clamp<int64_t>((int64_t(R.PixelOffset) - table) / entry, 0, colours);
    const uint64_t tableBytes =
        Bytereader::CheckedMul(uint64_t(colours), uint64_t(entry), MaxColourTableBytes, "The colour table");
    if (int64_t(tableBytes) > R.End - R.Position()) return R.Fail("the file ends in its colour table");
    std::vector<uint8_t> raw(static_cast<size_t>(tableBytes));
    if (!raw.empty() && !ReadExact(R.Stream, raw.data(), int64_t(raw.size())))
        return R.Fail("the file ends in its colour table");
    TByteReader entries(raw);
    p.ColorMap.resize(size_t(colours));
    for (TRGB& c : p.ColorMap) {
        c.b = entries.ReadU8();
        c.g = entries.ReadU8();
        c.r = entries.ReadU8();
        entries.Skip(uint64_t(entry) - 3);
    }
    return true;
}

// Fills the parameters the bit count and compression give; false for what cannot be decoded.
bool CheckFormat(TRead& R) {
    const THeader& h = R.H;
    TIOParamsVals& p = R.Params;
    p.Width = int32_t(std::min<int64_t>(h.Width, INT32_MAX));
    p.Height = int32_t(std::min<int64_t>(h.Height, INT32_MAX));
    p.BMP_Compression =
        h.Compression == CompRle8 || h.Compression == CompRle4 ? ioBMP_RLE : ioBMP_UNCOMPRESSED;
    switch (h.Bits) {
    case 1:
    case 4:
    case 8:
        p.BitsPerSample = h.Bits;
        p.SamplesPerPixel = 1;
        break;
    case 16:
        p.BitsPerSample = 5;
        p.SamplesPerPixel = 3;
        break;
    case 24:
    case 32:
        p.BitsPerSample = 8;
        p.SamplesPerPixel = 3;
        break;
    default:
        return R.Fail("unsupported bit depth");
    }
    const uint32_t c = h.Compression;
    const bool os2 = h.Size == Os2HeaderSize;
    const bool ok = c == CompNone || (c == CompRle8 && h.Bits == 8) || (c == CompRle4 && h.Bits == 4) ||
                    (c == CompBitFields && !os2 && (h.Bits == 16 || h.Bits == 32));
    if (!ok) return R.Fail("unsupported compression");
    if (c == CompBitFields && h.Masks[0] == 0 && h.Masks[1] == 0 && h.Masks[2] == 0)
        return R.Fail("the colour masks are empty");
    if (h.Width < 1 || h.Height < 1) return R.Fail("the image has no pixels");
    if (h.Width > MaxSide || h.Height > MaxSide ||
        uint64_t(h.Width) * uint64_t(h.Height) > MaxPixels) // sides of at most 2^18: no overflow
        return R.Fail("the image is too large");
    return true;
}

// Reads up to Count bytes; how many came.
int64_t ReadUpTo(TStream* Stream, uint8_t* Buffer, int64_t Count) {
    int64_t done = 0;
    while (done < Count) {
        const int32_t n =
            Stream->Read(Buffer + done, int32_t(std::min<int64_t>(Count - done, int64_t(1) << 30)));
        if (n <= 0) break;
        done += n;
    }
    return done;
}

Pximageproc::TDibRowFormat RowFormat(const TRead& R) {
    Pximageproc::TDibRowFormat f;
    f.BitCount = R.H.Bits;
    f.Colours = R.Params.ColorMap.data();
    f.ColourCount = uint32_t(R.Params.ColorMap.size());
    std::copy(R.H.Masks, R.H.Masks + 3, f.Masks);
    return f;
}

// The bitmap row that file row I goes to.
int32_t TargetRow(const THeader& H, int32_t I) {
    return H.TopDown ? I : int32_t(H.Height) - 1 - I;
}

// Rows that were not read are black.
void ClearRows(TPxBitmap* Bitmap, const THeader& H, int32_t From) {
    for (int32_t i = From; i < int32_t(H.Height); ++i)
        std::memset(Bitmap->GetScanLine(TargetRow(H, i)), 0, size_t(Bitmap->GetRowLen()));
}

void DecodePlain(TRead& R, TPxBitmap* Bitmap) {
    const THeader& h = R.H;
    const int32_t w = int32_t(h.Width), rows = int32_t(h.Height);
    const int64_t rowLen = Pxutils::_BitmapRowLen(w, h.Bits);
    const int64_t pixelBytes = (int64_t(w) * h.Bits + 7) / 8;
    // A 1-bit file with a white, black palette is stored inverted: in the bitmap 0 is black.
    const std::vector<TRGB>& map = R.Params.ColorMap;
    const bool invert =
        h.Bits == 1 && map.size() == 2 && map[0] == TRGB{255, 255, 255} && map[1] == TRGB{0, 0, 0};
    const bool direct = h.Bits == 1 || h.Bits == 24;
    const Pximageproc::TDibRowFormat f = RowFormat(R);
    std::vector<uint8_t> buffer(direct && Bitmap->GetRowLen() >= rowLen ? 0 : size_t(rowLen));
    R.Progress.Begin(100.0 / rows);
    for (int32_t i = 0; i < rows; ++i) {
        if (R.Progress.IsAborting()) return ClearRows(Bitmap, h, i);
        auto* d = static_cast<uint8_t*>(Bitmap->GetScanLine(TargetRow(h, i)));
        uint8_t* s = buffer.empty() ? d : buffer.data();
        // The last row may come without its padding.
        if (ReadUpTo(R.Stream, s, rowLen) < pixelBytes) {
            R.Fail("the file ends before the last row");
            return ClearRows(Bitmap, h, i);
        }
        if (direct) {
            if (s != d) std::memcpy(d, s, size_t(pixelBytes));
            if (invert)
                for (int64_t k = 0; k < pixelBytes; ++k)
                    d[k] = uint8_t(~d[k]);
        } else {
            Pximageproc::_DibRowTo24(f, s, d, w);
        }
        R.Progress.Step();
    }
}

void DecodeRle(TRead& R, TPxBitmap* Bitmap, int64_t Length) {
    const THeader& h = R.H;
    const int32_t w = int32_t(h.Width), rows = int32_t(h.Height);
    const int64_t stride = Pxutils::_BitmapRowLen(w, h.Bits);
    std::vector<uint8_t> data(static_cast<size_t>(Length));
    if (!data.empty() && !ReadExact(R.Stream, data.data(), Length)) {
        R.Fail("the run-length data could not be read");
        return ClearRows(Bitmap, h, 0);
    }
    std::vector<uint8_t> indexes;
    Gdi::DecodeRle(data.data(), data.size(), w, rows, h.Bits, int(stride), indexes);
    const Pximageproc::TDibRowFormat f = RowFormat(R);
    R.Progress.Begin(100.0 / rows);
    for (int32_t i = 0; i < rows; ++i) {
        if (R.Progress.IsAborting()) return ClearRows(Bitmap, h, i);
        Pximageproc::_DibRowTo24(f, indexes.data() + size_t(i) * size_t(stride),
                                 static_cast<uint8_t*>(Bitmap->GetScanLine(TargetRow(h, i))), w);
        R.Progress.Step();
    }
}

// Allocates the bitmap and decodes the pixel data at the stream's position.
void ReadPixels(TRead& R, TPxBitmap* Bitmap, int64_t DataSize) {
    const THeader& h = R.H;
    const bool rle = h.Compression == CompRle8 || h.Compression == CompRle4;
    const int64_t there = R.End - R.Position();
    const uint64_t pixels = uint64_t(h.Width) * uint64_t(h.Height);
    int64_t rleLength = 0;
    if (rle) {
        // The data runs to the end of the BMP when its length is known, else as the header says.
        rleLength = DataSize > 0 ? DataSize - (R.Position() - R.Start) : int64_t(h.ImageSize);
        if (rleLength <= 0 || rleLength > there) rleLength = there;
        if (pixels > uint64_t(std::max<int64_t>(rleLength, 1)) * MaxRlePixelsPerByte) {
            R.Fail("the image is larger than its run-length data can hold");
            return;
        }
    } else if (uint64_t(there) * 2 <
               uint64_t(Pxutils::_BitmapRowLen(int32_t(h.Width), h.Bits)) * uint64_t(h.Height)) {
        // A file cut short still shows what it has, but a few bytes never allocate a large picture.
        R.Fail("the file is much shorter than its image");
        return;
    }
    Bitmap->Allocate(int32_t(h.Width), int32_t(h.Height), h.Bits == 1 ? px1g : px24RGB);
    if (Bitmap->GetWidth() != h.Width || Bitmap->GetHeight() != h.Height) {
        R.Fail("the image could not be allocated");
        return;
    }
    if (rle)
        DecodeRle(R, Bitmap, rleLength);
    else
        DecodePlain(R, Bitmap);
}

// ---------------------------------------------------------------------------------------------------
// Writing

// Appends the run-length codes of one row of indexes (one a byte) and the end-of-line code.
void EncodeRleRow(const uint8_t* Row, int32_t N, bool Four, std::vector<uint8_t>& Out) {
    int32_t litStart = 0, litCount = 0;
    auto flush = [&] {
        while (litCount > 0) {
            const int32_t k = std::min(litCount, 255);
            const uint8_t* s = Row + litStart;
            if (k == 1) {
                Out.insert(Out.end(), {1, uint8_t(Four ? s[0] << 4 : s[0])});
            } else if (k == 2) {
                if (Four)
                    Out.insert(Out.end(), {2, uint8_t(s[0] << 4 | s[1])});
                else
                    Out.insert(Out.end(), {1, s[0], 1, s[1]});
            } else {
                Out.insert(Out.end(), {0, uint8_t(k)});
                size_t bytes = 0;
                if (Four) {
                    for (int32_t j = 0; j < k; j += 2, ++bytes)
                        Out.push_back(uint8_t(s[j] << 4 | (j + 1 < k ? s[j + 1] : 0)));
                } else {
                    Out.insert(Out.end(), s, s + k);
                    bytes = size_t(k);
                }
                if (bytes & 1) Out.push_back(0);
            }
            litStart += k;
            litCount -= k;
        }
    };
    int32_t p = 0;
    while (p < N) {
        if (p + 1 < N && Row[p] == Row[p + 1]) {
            flush();
            int32_t run = 2;
            while (p + run < N && run < 255 && Row[p + run] == Row[p])
                ++run;
            Out.insert(Out.end(), {uint8_t(run), uint8_t(Four ? Row[p] << 4 | Row[p] : Row[p])});
            p += run;
            litStart = p;
        } else {
            if (litCount == 0) litStart = p;
            ++litCount;
            ++p;
            if (litCount == 255) flush();
        }
    }
    flush();
    Out.insert(Out.end(), {0, 0});
}

struct TWrite {
    TStream* Stream;
    TIOParamsVals& Params;
    TProgressRec& Progress;
    TCodecWriter Out;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Bits = 24;
    bool Rle = false;
    bool Core = false;
    int64_t RowLen = 0;
};

// Writes the palette (3-byte entries for the core header, 4-byte ones otherwise).
void PutPalette(TWrite& W, const std::vector<TRGB>& Map) {
    std::vector<uint8_t> b;
    for (const TRGB& c : Map) {
        b.insert(b.end(), {c.b, c.g, c.r});
        if (!W.Core) b.push_back(0);
    }
    W.Out.Put(b);
}

// The rows from the bottom up; Row(y, buffer) fills the row's bytes for bitmap row y.
template <typename TRowFn> void PutRows(TWrite& W, TRowFn&& Row) {
    std::vector<uint8_t> row(static_cast<size_t>(W.RowLen));
    W.Progress.Begin(100.0 / W.Height);
    for (int32_t y = W.Height - 1; y >= 0 && !W.Out.Failed(); --y) {
        if (W.Progress.IsAborting()) return;
        Row(y, row);
        W.Out.Put(row);
        W.Progress.Step();
    }
}

void WritePalettePixels(TWrite& W, TPxBitmap* Bitmap) {
    TPxBitmap copy;
    TPxBitmap* src = Rgb24(Bitmap, copy);
    const int32_t n = 1 << W.Bits;
    std::vector<TRGB> map(static_cast<size_t>(n));
    TPxQuantizer q(src, map.data(), n);
    W.Params.ColorMap = map;
    PutPalette(W, map);
    std::vector<uint8_t> idx(static_cast<size_t>(W.Width));
    auto indexes = [&](int32_t Y) {
        const auto* s = static_cast<const TRGB*>(src->GetScanLine(Y));
        for (int32_t x = 0; x < W.Width; ++x)
            idx[size_t(x)] = uint8_t(q.GetRGBIndex(s[x]));
    };
    if (W.Rle) {
        std::vector<uint8_t> codes;
        W.Progress.Begin(100.0 / W.Height);
        for (int32_t y = W.Height - 1; y >= 0 && !W.Out.Failed(); --y) {
            if (W.Progress.IsAborting()) return;
            indexes(y);
            codes.clear();
            EncodeRleRow(idx.data(), W.Width, W.Bits == 4, codes);
            W.Out.Put(codes);
            W.Progress.Step();
        }
        const uint8_t end[2] = {0, 1};
        W.Out.Put(end, 2);
        return;
    }
    PutRows(W, [&](int32_t Y, std::vector<uint8_t>& Row) {
        indexes(Y);
        std::fill(Row.begin(), Row.end(), 0);
        for (int32_t x = 0; x < W.Width; ++x)
            if (W.Bits == 8)
                Row[size_t(x)] = idx[size_t(x)];
            else
                Row[size_t(x) / 2] |= uint8_t((x & 1) == 0 ? idx[size_t(x)] << 4 : idx[size_t(x)]);
    });
}

void WriteBilevelPixels(TWrite& W, TPxBitmap* Bitmap) {
    const size_t bytes = size_t((W.Width + 7) / 8);
    if (Bitmap->GetPixelFormat() == px1g) {
        W.Params.ColorMap = {TRGB{0, 0, 0}, TRGB{255, 255, 255}};
        PutPalette(W, W.Params.ColorMap);
        PutRows(W, [&](int32_t Y, std::vector<uint8_t>& Row) {
            std::memcpy(Row.data(), Bitmap->GetScanLine(Y), bytes);
        });
        return;
    }
    // The picture's two colours (or the two a quantizer finds), the darker one as 0.
    TPxBitmap copy;
    TPxBitmap* src = Rgb24(Bitmap, copy);
    std::vector<TRGB> map(2);
    TPxQuantizer q(src, map.data(), 2);
    const bool swap = Pximageproc::_RGBToGray(map[0]) > Pximageproc::_RGBToGray(map[1]);
    if (swap) std::swap(map[0], map[1]);
    W.Params.ColorMap = map;
    PutPalette(W, map);
    PutRows(W, [&](int32_t Y, std::vector<uint8_t>& Row) {
        const auto* s = static_cast<const TRGB*>(src->GetScanLine(Y));
        std::fill(Row.begin(), Row.end(), 0);
        for (int32_t x = 0; x < W.Width; ++x)
            if ((q.GetRGBIndex(s[x]) != 0) != swap) Row[size_t(x) >> 3] |= uint8_t(0x80 >> (x & 7));
    });
}

void WriteRgbPixels(TWrite& W, TPxBitmap* Bitmap) {
    TPxBitmap copy;
    TPxBitmap* src = Rgb24(Bitmap, copy);
    W.Params.ColorMap.clear();
    PutRows(W, [&](int32_t Y, std::vector<uint8_t>& Row) {
        std::memcpy(Row.data(), src->GetScanLine(Y), size_t(W.Width) * 3);
    });
}

// The header after the file header (its image size is filled in at the end).
std::vector<uint8_t> InfoHeader(const TWrite& W) {
    if (W.Core) {
        std::vector<uint8_t> h(CoreHeaderSize, 0);
        Set32(h.data(), CoreHeaderSize);
        Set16(h.data() + 4, uint32_t(W.Width));
        Set16(h.data() + 6, uint32_t(W.Height));
        Set16(h.data() + 8, 1);
        Set16(h.data() + 10, uint32_t(W.Bits));
        return h;
    }
    const uint32_t size = W.Params.BMP_Version == ioBMP_BMOS2V2 ? Os2HeaderSize : InfoHeaderSize;
    std::vector<uint8_t> h(size, 0);
    Set32(h.data(), size);
    Set32(h.data() + 4, uint32_t(W.Width));
    Set32(h.data() + 8, uint32_t(W.Height));
    Set16(h.data() + 12, 1);
    Set16(h.data() + 14, uint32_t(W.Bits));
    Set32(h.data() + 16, W.Rle ? (W.Bits == 4 ? CompRle4 : CompRle8) : CompNone);
    Set32(h.data() + 24, uint32_t(DpiToPpm(W.Params.DpiX)));
    Set32(h.data() + 28, uint32_t(DpiToPpm(W.Params.DpiY)));
    Set32(h.data() + 32, W.Bits <= 8 ? uint32_t(1) << W.Bits : 0);
    Set32(h.data() + 36, uint32_t(1) << W.Bits);
    return h;
}

} // namespace

// ---------------------------------------------------------------------------------------------------

namespace {

void ReadBmp(TRead& R, TPxBitmap* Bitmap, int64_t DataSize, bool Preview) {
    TStream* Stream = R.Stream;
    R.Start = Stream->GetPosition();
    R.End = R.Start + Classes::BytesLeft(Stream);
    uint8_t fh[FileHeaderSize];
    if (!ReadExact(Stream, fh, FileHeaderSize)) {
        R.Fail("the file is too short");
        return;
    }
    TByteReader in(fh, sizeof fh);
    const uint8_t b = in.ReadU8(), m = in.ReadU8();
    if (b != 'B' || m != 'M') {
        R.Fail("the file is not a BMP file");
        return;
    }
    if (const uint32_t fileSize = in.ReadU32LE(); fileSize != 0 && DataSize < 1) DataSize = fileSize;
    in.Skip(4); // reserved
    R.PixelOffset = in.ReadU32LE();
    R.Params.ColorMap.clear();
    if (!ReadInfo(R) || !CheckFormat(R) || Preview) return;
    if (R.PixelOffset != 0) {
        if (int64_t(R.PixelOffset) > R.End - R.Start) {
            R.Fail("the pixel data lies past the end of the file");
            return;
        }
        Stream->SetPosition(R.Start + R.PixelOffset);
    }
    ReadPixels(R, Bitmap, DataSize);
}

} // namespace

void BMPReadStream(TStream* Stream, TPxBitmap* Bitmap, int64_t DataSize, TIOParamsVals& Params,
                   TProgressRec& Progress, bool Preview) {
    TRead r(Stream, Params, Progress);
    try {
        ReadBmp(r, Bitmap, DataSize, Preview);
    } catch (const EReadError& e) {
        // A field that lies past the bytes there, or a size over its limit.
        r.Fail(e.Message());
    }
}

void BMPWriteStream(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals& Params, TProgressRec& Progress) {
    TWrite w{Stream, Params, Progress,
             TCodecWriter(Stream, Progress, "BMP: the file could not be written completely")};
    if (Bitmap == nullptr || Bitmap->GetWidth() < 1 || Bitmap->GetHeight() < 1 ||
        Bitmap->GetPixelFormat() == pxnull) {
        Progress.SetAborting("BMP: there is no picture to write");
        return;
    }
    w.Width = Bitmap->GetWidth();
    w.Height = Bitmap->GetHeight();
    w.Bits = Params.BitsPerSample == 1     ? 1
             : Params.BitsPerSample == 4   ? 4
             : Params.SamplesPerPixel == 1 ? 8
                                           : 24;
    w.Core = Params.BMP_Version == ioBMP_BMOS2V1;
    w.Rle = !w.Core && Params.BMP_Compression == ioBMP_RLE && (w.Bits == 4 || w.Bits == 8);
    if (w.Core && (w.Width > 0xFFFF || w.Height > 0xFFFF)) {
        Progress.SetAborting("BMP: the picture is too large for the OS/2 header");
        return;
    }
    w.RowLen = Pxutils::_BitmapRowLen(w.Width, w.Bits);
    const int64_t start = Stream->GetPosition();
    uint8_t fh[FileHeaderSize] = {'B', 'M'};
    w.Out.Put(fh, sizeof fh);
    std::vector<uint8_t> info = InfoHeader(w);
    w.Out.Put(info);
    // Each depth's routine writes its palette (2^bits entries for up to 8 bits) and then the pixels.
    const int64_t paletteBytes = w.Bits <= 8 ? (int64_t(1) << w.Bits) * (w.Core ? 3 : 4) : 0;
    const int64_t pixelsAt = start + FileHeaderSize + int64_t(info.size()) + paletteBytes;
    if (w.Bits == 1)
        WriteBilevelPixels(w, Bitmap);
    else if (w.Bits <= 8)
        WritePalettePixels(w, Bitmap);
    else
        WriteRgbPixels(w, Bitmap);
    if (w.Out.Failed() || Progress.IsAborting()) return;
    const int64_t end = Stream->GetPosition();
    Set32(fh + 2, uint32_t(end - start));
    Set32(fh + 10, uint32_t(pixelsAt - start));
    if (!w.Core) Set32(info.data() + 20, uint32_t(end - pixelsAt));
    Stream->SetPosition(start);
    w.Out.Put(fh, sizeof fh);
    w.Out.Put(info);
    Stream->SetPosition(end);
}

TPxCodec Codec() {
    TPxCodec c;
    c.Read = [](TPxReadArgs& A) {
        BMPReadStream(A.Stream, A.Bitmap, A.DataLength, *A.Params, *A.Progress, A.Preview);
    };
    c.Write = [](TPxWriteArgs& A) { BMPWriteStream(A.Stream, A.Bitmap, *A.Params, *A.Progress); };
    return c;
}

} // namespace Pxbmp
