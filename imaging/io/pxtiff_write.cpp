// The TIFF writer: one picture as a single-strip page, new or added to a file.
#include "imaging/io/pxtiff_write.h"

#include "imaging/core/neurquant.h"
#include "imaging/io/pxccitt.h"
#include "imaging/io/pxcodecio.h"
#include "imaging/io/pxjpeg.h"
#include "imaging/io/pxtiff_dir.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

namespace Pxtiff {

namespace {

using Pxcodecio::TCodecWriter;

// What the page's pixels are written as.
enum TPhotometric : uint8_t { phBilevel, phGrey, phPalette, phRGB, phCMYK, phLab, phYCbCr };

// The TIFF compression codes the writer produces.
constexpr uint16_t cpNone = 1, cpCCITT1D = 2, cpG3 = 3, cpG4 = 4, cpLZW = 5, cpJPEG = 7, cpPackBits = 32773;

struct TEntry {
    uint16_t Tag;
    uint16_t Type;
    uint32_t Count;
    uint32_t Value;
};

// The written page's form, decided before the first byte goes out.
struct TPlan {
    TPhotometric Layout = phRGB;
    uint16_t Code = cpNone;
    // Group 3 with two-dimensional coding.
    bool TwoD = false;
    // Bits of a grey or palette sample.
    int32_t Bits = 8;
    TTIFFLZWCompFunc Lzw = nullptr;
    bool Predictor = false;
};

// One page being written: the picture it is written from and the entries gathered on the way.
class TPageWriter {
public:
    TPageWriter(TStream* Stream, TIOParamsVals& Params, TProgressRec& Progress)
        : FStream(Stream), FParams(Params), FProgress(Progress),
          FOut(Stream, Progress, "TIFF: the file could not be written completely") {}

    // Picks the work bitmap and the layout (changing Params as the choice goes).
    void Plan(TPxBitmap* Bitmap);
    // Writes the data blocks, the strip and the directory; returns the directory's position, 0 when
    // the page failed. Slot is the pointer (in the header or in the chain) that gets that position;
    // Next the directory's successor.
    uint32_t Write(int64_t Slot, uint32_t Next);

private:
    bool Failed() const { return FOut.Failed() || FProgress.IsAborting(); }
    bool IsFax() const { return FPlan.Code >= cpCCITT1D && FPlan.Code <= cpG4; }
    void PutFaxRow(const uint8_t* Row);
    uint32_t Here();
    void Add(uint16_t Tag, uint16_t Type, uint32_t Count, uint32_t Value) {
        FEntries.push_back({Tag, Type, Count, Value});
    }
    uint32_t Block(const void* Data, size_t Count);
    void AddBytesInEntryOrBlock(uint16_t Tag, uint16_t Type, uint32_t Count,
                                const std::vector<uint8_t>& Bytes);
    void AddText(uint16_t Tag, const AnsiString& Text);
    void AddShorts(uint16_t Tag, const std::vector<uint16_t>& Values);
    void AddRational(uint16_t Tag, uint32_t Num, uint32_t Den);
    void AddPosition(uint16_t Tag, int32_t Position);
    void AddLeadingEntries();
    void AddTrailingEntries(uint32_t StripPos);
    void WriteStrip();
    void MakeRow(int32_t Y, std::vector<uint8_t>& Row) const;
    void PutRow(std::vector<uint8_t>& Row, intptr_t& LzwState);
    uint16_t Photometric() const;
    int32_t Samples() const;

    TStream* FStream;
    TIOParamsVals& FParams;
    TProgressRec& FProgress;
    TCodecWriter FOut;
    TPlan FPlan;
    TPxBitmap* FWork = nullptr;
    std::unique_ptr<TPxBitmap> FOwned;
    TPxBitmap FCopy;
    std::unique_ptr<TPxQuantizer> FQuant;
    std::vector<TRGB> FMap;
    std::vector<TEntry> FEntries;
    // The CCITT coders' strip state.
    uint8_t FCarryByte = 0;
    int32_t FCarryBits = 0;
    std::vector<uint8_t> FRefLine;
};

uint32_t TPageWriter::Here() {
    const int64_t p = FStream->GetPosition();
    if (p < 0 || p > int64_t(UINT32_MAX)) {
        FProgress.SetAborting("TIFF: the file would grow past 4 GB");
        return 0;
    }
    return uint32_t(p);
}

uint32_t TPageWriter::Block(const void* Data, size_t Count) {
    const uint32_t at = Here();
    FOut.Put(Data, Count);
    return at;
}

// Values of up to 4 bytes sit in the entry itself, from the start of its value field.
void TPageWriter::AddBytesInEntryOrBlock(uint16_t Tag, uint16_t Type, uint32_t Count,
                                         const std::vector<uint8_t>& Bytes) {
    if (Bytes.size() <= 4) {
        // The entry's value field is written little-endian: its bytes in file order.
        uint8_t v[4] = {};
        std::copy(Bytes.begin(), Bytes.end(), v);
        TByteReader field(v, sizeof v);
        Add(Tag, Type, Count, field.ReadU32LE());
    } else {
        Add(Tag, Type, Count, Block(Bytes.data(), Bytes.size()));
    }
}

void TPageWriter::AddText(uint16_t Tag, const AnsiString& Text) {
    if (Text.empty()) return;
    std::vector<uint8_t> bytes(Text.begin(), Text.end());
    bytes.push_back(0);
    AddBytesInEntryOrBlock(Tag, TIFF_ASCII, uint32_t(bytes.size()), bytes);
}

void TPageWriter::AddShorts(uint16_t Tag, const std::vector<uint16_t>& Values) {
    std::vector<uint8_t> bytes(Values.size() * 2);
    for (size_t i = 0; i < Values.size(); ++i)
        Pxcodecio::Set16(&bytes[2 * i], Values[i]);
    AddBytesInEntryOrBlock(Tag, TIFF_SHORT, uint32_t(Values.size()), bytes);
}

void TPageWriter::AddRational(uint16_t Tag, uint32_t Num, uint32_t Den) {
    uint8_t b[8];
    Pxcodecio::Set32(b, Num);
    Pxcodecio::Set32(b + 4, Den);
    Add(Tag, TIFF_RATIONAL, 1, Block(b, 8));
}

// A position on the page in ten-thousandths of the unit where they fit in 31 bits (readers that take
// the numerator as signed read it right too), else in whole units. The value is unsigned: a position
// left of or above the page is written as 0.
void TPageWriter::AddPosition(uint16_t Tag, int32_t Position) {
    const uint64_t v = uint64_t(std::max(Position, 0));
    if (v * 10000 <= uint64_t(INT32_MAX))
        AddRational(Tag, uint32_t(v * 10000), 10000);
    else
        AddRational(Tag, uint32_t(v), 1);
}

// ---------------------------------------------------------------------------------------------------
// Choosing the layout

void TPageWriter::Plan(TPxBitmap* Bitmap) {
    TIOParamsVals& p = FParams;
    if (p.BitsPerSample == 1 && p.SamplesPerPixel == 1) {
        if (Bitmap->GetPixelFormat() == px1g) {
            FWork = Bitmap;
        } else {
            FOwned = Pxcodecio::ToOneBit(*Bitmap);
            FWork = FOwned.get();
        }
    } else {
        FWork = Pxcodecio::Rgb24(Bitmap, FCopy);
    }
    const bool oneBit = FWork->GetPixelFormat() == px1g;
    // A grey or palette sample has 1 to 8 or 16 bits; anything else is taken as 8.
    if (p.SamplesPerPixel == 1 && !(p.BitsPerSample >= 1 && p.BitsPerSample <= 8) && p.BitsPerSample != 16)
        p.BitsPerSample = 8;
    if (!oneBit && p.SamplesPerPixel == 1 && p.BitsPerSample >= 2) {
        FMap.assign(256, TRGB{});
        FQuant = std::make_unique<TPxQuantizer>(FWork, FMap.data(), std::min(1 << p.BitsPerSample, 256));
        if (p.TIFF_Compression != ioTIFF_LZW && p.TIFF_Compression != ioTIFF_PACKBITS)
            p.TIFF_Compression = ioTIFF_UNCOMPRESSED;
        if (FQuant->GetGrey()) {
            p.TIFF_PhotometInterpret = ioTIFF_BLACKISZERO;
        } else {
            p.TIFF_PhotometInterpret = ioTIFF_RGBPALETTE;
            if (p.BitsPerSample == 16) p.BitsPerSample = 8;
        }
    }
    if (p.TIFF_PhotometInterpret == ioTIFF_RGBPALETTE && p.SamplesPerPixel > 1)
        p.TIFF_PhotometInterpret = ioTIFF_RGB;
    if (p.BitsPerSample > 8 && p.SamplesPerPixel != 1) {
        p.SamplesPerPixel = 3;
        p.BitsPerSample = 8;
        p.TIFF_PhotometInterpret = ioTIFF_RGB;
    }
    if ((p.TIFF_PhotometInterpret == ioTIFF_WHITEISZERO || p.TIFF_PhotometInterpret == ioTIFF_BLACKISZERO) &&
        p.BitsPerSample == 8 && p.SamplesPerPixel == 3)
        p.TIFF_PhotometInterpret = ioTIFF_RGB;
    if (p.TIFF_PhotometInterpret == ioTIFF_RGB && p.SamplesPerPixel == 1 && p.BitsPerSample == 1)
        p.TIFF_PhotometInterpret = ioTIFF_BLACKISZERO;
    if (p.TIFF_PhotometInterpret == ioTIFF_YCBCR && p.TIFF_Compression != ioTIFF_JPEG)
        p.TIFF_PhotometInterpret = ioTIFF_RGB;
    switch (p.TIFF_PhotometInterpret) {
    case ioTIFF_WHITEISZERO:
    case ioTIFF_BLACKISZERO:
        FPlan.Layout = phGrey;
        break;
    case ioTIFF_RGBPALETTE:
        FPlan.Layout = phPalette;
        break;
    case ioTIFF_CMYK:
        FPlan.Layout = phCMYK;
        if (!oneBit) p.SamplesPerPixel = 4;
        break;
    case ioTIFF_CIELAB:
        FPlan.Layout = phLab;
        break;
    default:
        FPlan.Layout = phRGB;
        break;
    }
    // A 1-bit picture is always written as black and white, whatever colour layout was asked for; a
    // grey or palette layout needs the palette the quantizer made.
    if (oneBit)
        FPlan.Layout = phBilevel;
    else if ((FPlan.Layout == phGrey || FPlan.Layout == phPalette) && !FQuant)
        FPlan.Layout = phRGB;
    FPlan.Bits = p.BitsPerSample;

    const TTIFFLZWCompFunc lzw =
        p.TIFF_LZWCompFunc != nullptr ? p.TIFF_LZWCompFunc : Pximageio::DefTIFF_LZWCOMPFUNC;
    switch (p.TIFF_Compression) {
    case ioTIFF_CCITT1D:
    case ioTIFF_G3FAX1D:
    case ioTIFF_G3FAX2D:
    case ioTIFF_G4FAX:
        if (oneBit) {
            FPlan.Code = p.TIFF_Compression == ioTIFF_CCITT1D ? cpCCITT1D
                         : p.TIFF_Compression == ioTIFF_G4FAX ? cpG4
                                                              : cpG3;
            FPlan.TwoD = p.TIFF_Compression == ioTIFF_G3FAX2D;
        } else {
            FPlan.Layout = phRGB;
        }
        break;
    case ioTIFF_LZW:
        if (lzw != nullptr) {
            FPlan.Code = cpLZW;
            FPlan.Lzw = lzw;
            FPlan.Predictor = FPlan.Layout == phRGB;
        }
        break;
    case ioTIFF_JPEG:
        // JPEG takes colour pictures only; a 1-bit picture goes uncompressed.
        if (!oneBit) {
            FPlan.Code = cpJPEG;
            FPlan.Layout = phYCbCr;
        }
        break;
    case ioTIFF_PACKBITS:
        FPlan.Code = cpPackBits;
        break;
    default:
        break;
    }
}

uint16_t TPageWriter::Photometric() const {
    switch (FPlan.Layout) {
    case phBilevel:
        return FPlan.Code >= cpCCITT1D && FPlan.Code <= cpG4 ? 0 : 1;
    case phGrey:
        return 1;
    case phPalette:
        return 3;
    case phCMYK:
        return 5;
    case phYCbCr:
        return 6;
    case phLab:
        return 8;
    default:
        return 2;
    }
}

int32_t TPageWriter::Samples() const {
    switch (FPlan.Layout) {
    case phBilevel:
    case phGrey:
    case phPalette:
        return 1;
    case phCMYK:
        return 4;
    default:
        return 3;
    }
}

// ---------------------------------------------------------------------------------------------------
// Entries and strip

void TPageWriter::AddLeadingEntries() {
    Add(256, TIFF_LONG, 1, uint32_t(FWork->GetWidth()));
    Add(257, TIFF_LONG, 1, uint32_t(FWork->GetHeight()));
    switch (FPlan.Layout) {
    case phBilevel:
        AddShorts(258, {1});
        break;
    case phGrey:
    case phPalette:
        AddShorts(258, {uint16_t(FPlan.Bits)});
        break;
    case phCMYK:
        AddShorts(258, {8, 8, 8, 8});
        break;
    default:
        AddShorts(258, {8, 8, 8});
        break;
    }
    AddShorts(259, {FPlan.Code});
    AddShorts(262, {Photometric()});
    AddText(269, FParams.TIFF_DocumentName);
    AddText(270, FParams.TIFF_ImageDescription);
}

void TPageWriter::AddTrailingEntries(uint32_t StripPos) {
    const TIOParamsVals& p = FParams;
    AddShorts(277, {uint16_t(Samples())});
    Add(278, TIFF_LONG, 1, uint32_t(FWork->GetHeight()));
    Add(279, TIFF_LONG, 1, Here() - StripPos);
    if (FPlan.Predictor) AddShorts(317, {2});
    // A picture that states no resolution gets the screen's.
    AddRational(282, uint32_t(p.DpiX > 0 ? p.DpiX : Pximageio::gSystemDPIX), 1);
    AddRational(283, uint32_t(p.DpiY > 0 ? p.DpiY : Pximageio::gSystemDPIY), 1);
    AddText(285, p.TIFF_PageName);
    AddPosition(286, p.TIFF_XPos);
    AddPosition(287, p.TIFF_YPos);
    // Lab samples are relative to the D65 white of sRGB; readers that assume another white without
    // this entry would tint the picture.
    if (FPlan.Layout == phLab) {
        uint8_t b[16];
        for (const auto& [at, value] : {std::pair{0, 3127u}, std::pair{8, 3290u}}) {
            Pxcodecio::Set32(b + at, value);
            Pxcodecio::Set32(b + at + 4, 10000);
        }
        Add(318, TIFF_RATIONAL, 2, Block(b, sizeof b));
    }
    if (FPlan.Code == cpG3) Add(292, TIFF_LONG, 1, FPlan.TwoD ? 1 : 0);
    AddShorts(296, {2});
    if (p.TIFF_PageNumber != 0 || p.TIFF_PageCount != 0)
        AddShorts(297, {uint16_t(p.TIFF_PageNumber), uint16_t(p.TIFF_PageCount)});
    // The IPTC block in its bare form, counted in 4-byte units and padded to them.
    if (p.IPTC_Info->GetCount() > 0) {
        std::vector<uint8_t> iptc;
        p.IPTC_Info->SaveToStandardBuffer(iptc, false);
        const size_t longs = (iptc.size() + 3) / 4;
        iptc.resize(longs * 4, 0);
        AddBytesInEntryOrBlock(33723, TIFF_LONG, uint32_t(longs), iptc);
    }
    // Colour map entries are 16 bits: each 8-bit component is repeated in both bytes (255 -> 65535).
    if (FPlan.Layout == phPalette) {
        const size_t n = size_t(1) << FPlan.Bits;
        std::vector<uint16_t> map(3 * n, 0);
        for (size_t i = 0; i < n && i < FMap.size(); ++i) {
            map[i] = uint16_t(FMap[i].r * 257);
            map[n + i] = uint16_t(FMap[i].g * 257);
            map[2 * n + i] = uint16_t(FMap[i].b * 257);
        }
        AddShorts(320, map);
    }
}

// One row of the strip before compression.
void TPageWriter::MakeRow(int32_t Y, std::vector<uint8_t>& Row) const {
    const int32_t w = FWork->GetWidth();
    const auto* s = static_cast<const uint8_t*>(FWork->GetScanLine(Y));
    const auto* rgb = reinterpret_cast<const TRGB*>(s);
    switch (FPlan.Layout) {
    case phBilevel: {
        const size_t n = size_t(w + 7) / 8;
        Row.assign(s, s + n);
        // The CCITT coders take 0 as white; bits past the last pixel are zero.
        if (IsFax())
            for (uint8_t& b : Row)
                b = uint8_t(~b);
        if (w % 8 != 0) Row[n - 1] &= uint8_t(0xFF << (8 - w % 8));
        break;
    }
    case phCMYK:
        Row.resize(size_t(w) * 4);
        for (int32_t x = 0; x < w; ++x) {
            const TRGB c = rgb[x];
            int32_t m = std::max({c.r, c.g, c.b});
            if (m == 0) m = 1;
            uint8_t* d = &Row[size_t(x) * 4];
            d[0] = uint8_t(255 - c.r * 255 / m);
            d[1] = uint8_t(255 - c.g * 255 / m);
            d[2] = uint8_t(255 - c.b * 255 / m);
            d[3] = uint8_t(255 - m);
        }
        break;
    case phLab:
        Row.resize(size_t(w) * 3);
        for (int32_t x = 0; x < w; ++x) {
            const TPxLAB lab = Pxutils::PXRGB2CIELAB(rgb[x]);
            Row[size_t(x) * 3] = lab.L;
            Row[size_t(x) * 3 + 1] = uint8_t(lab.a);
            Row[size_t(x) * 3 + 2] = uint8_t(lab.b);
        }
        break;
    case phGrey:
    case phPalette:
        if (FPlan.Bits == 8 || FPlan.Bits == 16) {
            const size_t bytes = size_t(FPlan.Bits / 8);
            Row.assign(size_t(w) * bytes, 0);
            // A 16-bit sample (little-endian) repeats the index in both bytes: it reads back as the
            // same level whether a reader takes the high byte or scales by 257.
            for (int32_t x = 0; x < w; ++x)
                for (size_t k = 0; k < bytes; ++k)
                    Row[size_t(x) * bytes + k] = uint8_t(FQuant->GetRGBIndex(rgb[x]));
        } else {
            Row.assign((size_t(w) * size_t(FPlan.Bits) + 7) / 8, 0);
            for (int32_t x = 0; x < w; ++x) {
                const size_t bit = size_t(x) * size_t(FPlan.Bits);
                const uint32_t v = uint32_t(FQuant->GetRGBIndex(rgb[x])) << (16 - FPlan.Bits - bit % 8);
                Row[bit / 8] |= uint8_t(v >> 8);
                if (bit / 8 + 1 < Row.size()) Row[bit / 8 + 1] |= uint8_t(v);
            }
        }
        break;
    default:
        Row.resize(size_t(w) * 3);
        for (int32_t x = 0; x < w; ++x) {
            Row[size_t(x) * 3] = rgb[x].r;
            Row[size_t(x) * 3 + 1] = rgb[x].g;
            Row[size_t(x) * 3 + 2] = rgb[x].b;
        }
        if (FPlan.Predictor)
            for (size_t i = Row.size(); i-- > 3;)
                Row[i] = uint8_t(Row[i] - Row[i - 3]);
        break;
    }
}

void TPageWriter::PutRow(std::vector<uint8_t>& Row, intptr_t& LzwState) {
    switch (FPlan.Code) {
    case cpPackBits: {
        std::vector<uint8_t> packed;
        PackBitsEncode(Row.data(), int32_t(Row.size()), packed);
        FOut.Put(packed);
        break;
    }
    case cpLZW:
        FPlan.Lzw(Row.data(), int32_t(Row.size()), FStream, LzwState);
        break;
    default:
        FOut.Put(Row);
        break;
    }
}

void TPageWriter::WriteStrip() {
    if (FPlan.Code == cpJPEG) {
        TIOParamsVals jp(nullptr);
        jp.JPEG_Quality = FParams.TIFF_JPEGQuality;
        Pxjpeg::WriteJPegStream(FStream, FWork, jp, FProgress);
        return;
    }
    const int32_t h = FWork->GetHeight();
    FProgress.Begin(100.0 / h);
    std::vector<uint8_t> row;
    intptr_t lzwState = 0;
    for (int32_t y = 0; y < h && !Failed(); ++y) {
        if (FProgress.OnProgress)
            FProgress.OnProgress(FProgress.Sender, int32_t(System::Trunc(y * FProgress.PerStep)));
        MakeRow(y, row);
        if (IsFax())
            PutFaxRow(row.data());
        else
            PutRow(row, lzwState);
    }
    if (Failed()) return;
    // Group 3 and 4 strips end with what the coder still holds.
    if (FPlan.Code == cpG3 || FPlan.Code == cpG4) PutFaxRow(nullptr);
    if (FPlan.Code == cpLZW) FPlan.Lzw(nullptr, 0, FStream, lzwState);
}

void TPageWriter::PutFaxRow(const uint8_t* Row) {
    const int32_t w = FWork->GetWidth();
    bool abort = false;
    if (FPlan.Code == cpCCITT1D)
        Pxccitt::CCITTHuffmanPutLine(Row, w, FStream, abort);
    else if (FPlan.Code == cpG4)
        Pxccitt::CCITTHuffmanPutLineG4(Row, w, FStream, FCarryByte, FCarryBits, FRefLine, abort);
    else if (FPlan.TwoD)
        Pxccitt::CCITTHuffmanPutLineG32D(Row, w, FStream, FCarryByte, FCarryBits, FRefLine, abort);
    else
        Pxccitt::CCITTHuffmanPutLineG3(Row, w, FStream, FCarryByte, FCarryBits, abort);
    if (abort) FProgress.SetAborting("TIFF: the file could not be written completely");
}

uint32_t TPageWriter::Write(int64_t Slot, uint32_t Next) {
    AddLeadingEntries();
    const uint32_t strip = Here();
    Add(273, TIFF_LONG, 1, strip);
    if (!Failed()) WriteStrip();
    if (Failed()) return 0;
    AddTrailingEntries(strip);
    if (Here() % 2 != 0) FOut.Put("", 1);
    const uint32_t ifd = Here();
    if (Failed()) return 0;
    std::stable_sort(FEntries.begin(), FEntries.end(),
                     [](const TEntry& A, const TEntry& B) { return A.Tag < B.Tag; });
    std::vector<uint8_t> dir(2 + 12 * FEntries.size() + 4);
    Pxcodecio::Set16(dir.data(), uint32_t(FEntries.size()));
    for (size_t i = 0; i < FEntries.size(); ++i) {
        uint8_t* e = &dir[2 + 12 * i];
        Pxcodecio::Set16(e, FEntries[i].Tag);
        Pxcodecio::Set16(e + 2, FEntries[i].Type);
        Pxcodecio::Set32(e + 4, FEntries[i].Count);
        Pxcodecio::Set32(e + 8, FEntries[i].Value);
    }
    Pxcodecio::Set32(&dir[dir.size() - 4], Next);
    FOut.Put(dir);
    if (Failed()) return 0;
    // Only a complete page is linked in: until then the file reads as it was.
    const int64_t end = FStream->GetPosition();
    FStream->SetPosition(Slot);
    uint8_t b[4];
    Pxcodecio::Set32(b, ifd);
    FOut.Put(b, 4);
    FStream->SetPosition(end);
    return Failed() ? 0 : ifd;
}

// Where an appended page is linked in: the pointer to patch and the directory it pointed at.
struct TAppendPoint {
    int64_t Slot = 4;
    uint32_t Next = 0;
    int32_t Pages = 0;
};

// The pointer before page Index of the little-endian file that starts at position 0 (the header's, or
// the next pointer of page Index - 1), or the chain's last pointer when Index is at or past the end;
// false when the stream holds no complete header. A chain that breaks (a pointer outside the stream,
// back into the chain, to a directory that does not fit) ends at its last good page, whose broken
// pointer the new page then replaces.
// With a cursor that knows the file's pages, the chain is not walked again.
bool FindAppendPoint(TStream* Stream, int32_t Index, TAppendPoint& Point, TPxFrameCursor* Cursor) {
    TTIFFEnv env;
    uint32_t first = 0;
    Stream->SetPosition(0);
    if (!TIFFReadHeader(Stream, env, first)) return false;
    std::vector<uint32_t> walked;
    if (Cursor == nullptr || !Cursor->Known || Cursor->First != first) {
        TIFFChainOffsets(env, first, walked);
        if (Cursor != nullptr) {
            Cursor->Known = true;
            Cursor->First = first;
            Cursor->Directories = std::move(walked);
        }
    }
    const std::vector<uint32_t>& pages = Cursor != nullptr ? Cursor->Directories : walked;
    Point.Pages = int32_t(pages.size());
    const int32_t k = std::min(Index, Point.Pages);
    if (k > 0) {
        uint8_t b[2] = {};
        TIFFReadAt(env, pages[size_t(k - 1)], b, 2);
        TByteReader count(b, sizeof b);
        Point.Slot = int64_t(pages[size_t(k - 1)]) + 2 + 12 * int64_t(count.ReadU16LE());
    }
    Point.Next = k < Point.Pages ? pages[size_t(k)] : 0;
    return true;
}

} // namespace

int32_t TIFFWriteStream(TStream* Stream, bool Append, TPxBitmap* Bitmap, TIOParamsVals& Params,
                        TProgressRec& Progress, TPxFrameCursor* Cursor) {
    if (Bitmap == nullptr || Bitmap->GetWidth() < 1 || Bitmap->GetHeight() < 1 ||
        Bitmap->GetPixelFormat() == pxnull) {
        Progress.SetAborting("TIFF: there is no picture to write");
        return 0;
    }
    TPageWriter page(Stream, Params, Progress);
    if (!Append) {
        const int64_t start = Stream->GetPosition();
        const uint8_t placeholder[8] = {};
        TCodecWriter(Stream, Progress, "TIFF: the file could not be written completely").Put(placeholder, 8);
        if (Progress.IsAborting()) return 0;
        page.Plan(Bitmap);
        uint8_t header[8] = {'I', 'I'};
        Pxcodecio::Set16(header + 2, 42);
        // The header's pointer is patched by the page once complete.
        Stream->SetPosition(start);
        TCodecWriter(Stream, Progress, "TIFF: the file could not be written completely").Put(header, 4);
        Stream->SetPosition(start + 8);
        const uint32_t ifd = page.Write(start + 4, 0);
        // The cursor knows the new file's one page (pages are added to files that start at position 0).
        if (Cursor != nullptr) {
            *Cursor = TPxFrameCursor();
            if (ifd != 0 && start == 0) {
                Cursor->Known = true;
                Cursor->First = ifd;
                Cursor->Directories = {ifd};
            }
        }
        return ifd != 0 ? 1 : 0;
    }
    Stream->SetPosition(0);
    uint8_t order[2] = {};
    if (!Pxcodecio::ReadExact(Stream, order, 2) || order[0] != 'I' || order[1] != 'I') {
        Progress.SetAborting("TIFF: pages can only be added to a little-endian TIFF file");
        return 0;
    }
    if (Params.TIFF_ImageIndex < 0) {
        Progress.SetAborting("TIFF: a page cannot be added at a negative index");
        return 0;
    }
    TAppendPoint at;
    if (!FindAppendPoint(Stream, Params.TIFF_ImageIndex, at, Cursor)) {
        Progress.SetAborting("TIFF: the file has no complete header");
        return 0;
    }
    page.Plan(Bitmap);
    Stream->SetPosition(Stream->GetSize());
    const uint32_t ifd = page.Write(at.Slot, at.Next);
    if (ifd == 0) return 0;
    if (Cursor != nullptr) {
        const int32_t k = std::min(Params.TIFF_ImageIndex, at.Pages);
        Cursor->Directories.insert(Cursor->Directories.begin() + k, ifd);
        if (k == 0) Cursor->First = ifd;
    }
    return at.Pages + 1;
}

void PackBitsEncode(const uint8_t* Data, int32_t Length, std::vector<uint8_t>& Out) {
    int32_t pos = 0, literal = 0;
    auto emitLiteral = [&](int32_t End) {
        if (End > literal) {
            Out.push_back(uint8_t(End - literal - 1));
            Out.insert(Out.end(), Data + literal, Data + End);
        }
    };
    while (pos < Length) {
        int32_t run = 1;
        while (run < 128 && pos + run < Length && Data[pos + run] == Data[pos])
            ++run;
        if (run < 4) {
            if (pos - literal == 128) {
                emitLiteral(pos);
                literal = pos;
            } else {
                ++pos;
            }
        } else {
            emitLiteral(pos);
            Out.push_back(uint8_t(int8_t(1 - run)));
            Out.push_back(Data[pos]);
            pos += run;
            literal = pos;
        }
    }
    emitLiteral(pos);
}

} // namespace Pxtiff
