// The TIFF page reader: one page's tags into the parameter record, its strips or tiles into the bitmap.
#include "imaging/io/pxtiff.h"

#include "imaging/core/pximageproc_geometry.h"
#include "imaging/core/pximageproc_routines.h"
#include "imaging/io/pxccitt.h"
#include "imaging/io/pxcodecio.h"
#include "imaging/io/pxjpeg.h"
#include "imaging/io/pxtiff_dir.h"
#include "platform/rtl/sysutils.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace Pxtiff {

namespace {

// Tags of a page.
enum : uint16_t {
    tagImageWidth = 256,
    tagImageLength = 257,
    tagBitsPerSample = 258,
    tagCompression = 259,
    tagPhotometric = 262,
    tagFillOrder = 266,
    tagDocumentName = 269,
    tagImageDescription = 270,
    tagMake = 271,
    tagModel = 272,
    tagStripOffsets = 273,
    tagOrientation = 274,
    tagSamplesPerPixel = 277,
    tagRowsPerStrip = 278,
    tagStripByteCounts = 279,
    tagXResolution = 282,
    tagYResolution = 283,
    tagPlanarConfiguration = 284,
    tagPageName = 285,
    tagXPosition = 286,
    tagYPosition = 287,
    tagT4Options = 292,
    tagT6Options = 293,
    tagResolutionUnit = 296,
    tagPageNumber = 297,
    tagSoftware = 305,
    tagDateTime = 306,
    tagPredictor = 317,
    tagWhitePoint = 318,
    tagPrimaryChromaticities = 319,
    tagColorMap = 320,
    tagTileWidth = 322,
    tagTileLength = 323,
    tagTileOffsets = 324,
    tagTileByteCounts = 325,
    tagExtraSamples = 338,
    tagJPEGTables = 347,
    tagJPEGProc = 512,
    tagJPEGInterchangeFormat = 513,
    tagJPEGInterchangeFormatLength = 514,
    tagYCbCrCoefficients = 529,
    tagYCbCrPositioning = 531,
    tagReferenceBlackWhite = 532,
    tagCopyright = 33432
};

// Compression values.
enum : int32_t {
    cmpNone = 1,
    cmpHuffman = 2,
    cmpGroup3 = 3,
    cmpGroup4 = 4,
    cmpLZW = 5,
    cmpOldJPEG = 6,
    cmpJPEG = 7,
    cmpPackBits = 32773
};

// How the samples of a row become pixels; lyNone: a page the reader cannot show.
enum TLayout : uint8_t {
    lyNone,
    lyRGB8,
    lyRGB16,
    lyRGB555,
    lyPaletteAlpha,
    lyPalette,
    lyGrey8,
    lyGrey16,
    lyBilevel,
    lyCMYK,
    lyLab
};

// The reader's state for one page: what its tags say.
struct TTIFFVars {
    int64_t ImageWidth = 0;
    int64_t ImageLength = 0;
    int32_t SamplesPerPixel = 1;
    int32_t BitsPerSample = 1;
    int64_t RowsPerStrip = 0;
    int64_t TileWidth = -1;
    int64_t TileLength = -1;
    int32_t Photometric = 2;
    int32_t PlanarConfiguration = 1;
    int32_t Orientation = 1;
    int32_t Compression = 1;
    std::vector<int32_t> StripOffsets, StripByteCounts, TileOffsets, TileByteCounts;
    // 2^BitsPerSample entries when the page has a colour map (entries the tag lacks are black).
    std::vector<TRGB> ColorMap;
    int32_t ResolutionUnit = 2;
    double XResolution = 0;
    double YResolution = 0;
    int32_t Predictor = 1;
    std::vector<uint8_t> JPEGTables;
    uint32_t T4Options = 0;
    int32_t FillOrder = 1;
    double XPosition = 0;
    double YPosition = 0;
    AnsiString Software;
    int32_t JPEGProc = 0;
    uint32_t JPEGInterchangeFormat = 0;
    uint32_t JPEGInterchangeFormatLength = 0;
    int32_t ExtraSamples = 0;
    TTIFFLZWDecompFunc LZWDecomp = nullptr;
};

// One call's state.
struct TRead {
    TRead(TStream* S, TIOParamsVals& P, TProgressRec& Pr) : Stream(S), Params(P), Progress(Pr) {}
    TStream* Stream;
    TIOParamsVals& Params;
    TProgressRec& Progress;
    TTIFFEnv Env;
    TTIFFVars V;
    TLayout Layout = lyNone;
    TPxBitmap* Bitmap = nullptr;
    // The alpha mask being filled, or null.
    TPxMask* Mask = nullptr;

    bool Failed() const { return Progress.IsAborting(); }
    void Fail(const AnsiString& Why) { Progress.SetAborting("TIFF: " + Why); }
};

int64_t Clamp32(double V) {
    if (!std::isfinite(V)) return 0;
    return int64_t(std::clamp(V, -2147483648.0, 2147483647.0));
}

// ---------------------------------------------------------------------------------------------------
// Tags into the reader's state and the parameter record

TIOTIFFCompression CompressionOf(int32_t C, uint32_t T4Options) {
    switch (C) {
    case cmpNone:
        return ioTIFF_UNCOMPRESSED;
    case cmpHuffman:
        return ioTIFF_CCITT1D;
    case cmpGroup3:
        return (T4Options & 1) != 0 ? ioTIFF_G3FAX2D : ioTIFF_G3FAX1D;
    case cmpGroup4:
        return ioTIFF_G4FAX;
    case cmpLZW:
        return ioTIFF_LZW;
    case cmpOldJPEG:
        return ioTIFF_OLDJPEG;
    case cmpJPEG:
        return ioTIFF_JPEG;
    case cmpPackBits:
        return ioTIFF_PACKBITS;
    default:
        return ioTIFF_UNKNOWN;
    }
}

// The colour map: 2^B entries of blue, green, red from the high bytes of the 16-bit values, entry i from
// values i, i + n, i + 2n. A map shorter than the sample size asks for leaves the entries it lacks
// black; sample sizes above MaxColorMapBits have none.
void ReadColorMap(TRead& R) {
    TTIFFVars& v = R.V;
    if (TIFFFindTAG(tagColorMap, R.Env) < 0 || v.BitsPerSample < 1 || v.BitsPerSample > MaxColorMapBits)
        return;
    std::vector<int32_t> values;
    TIFFReadArrayIntegers(R.Env, values, tagColorMap);
    const size_t n = size_t(1) << v.BitsPerSample;
    v.ColorMap.assign(n, TRGB{});
    auto at = [&](size_t k) { return k < values.size() ? uint8_t(uint32_t(values[k]) >> 8) : uint8_t(0); };
    for (size_t i = 0; i < n; ++i)
        v.ColorMap[i] = TRGB{at(i + 2 * n), at(i + n), at(i)};
}

// BitsPerSample: one value, or several that must all be equal. False when they differ.
bool ReadBitsPerSample(TRead& R) {
    const uint32_t count = TIFFGetDataLength(R.Env, tagBitsPerSample);
    if (count == 0) return true;
    R.V.BitsPerSample = uint16_t(TIFFReadIndexValN(R.Env, tagBitsPerSample, 0));
    // Only the samples a pixel has can differ; a longer list is not read past them.
    const uint32_t n = std::min<uint32_t>(count, uint32_t(std::max(R.V.SamplesPerPixel, 1)));
    for (uint32_t i = 1; i < n; ++i)
        if (uint16_t(TIFFReadIndexValN(R.Env, tagBitsPerSample, int32_t(i))) != uint16_t(R.V.BitsPerSample))
            return false;
    return true;
}

void ReadVars(TRead& R) {
    const TTIFFEnv& e = R.Env;
    TTIFFVars& v = R.V;
    v.ImageWidth = uint32_t(TIFFReadSingleValDef(e, tagImageWidth, 0));
    v.ImageLength = uint32_t(TIFFReadSingleValDef(e, tagImageLength, 0));
    v.SamplesPerPixel = uint16_t(TIFFReadSingleValDef(e, tagSamplesPerPixel, 1));
    v.RowsPerStrip = uint32_t(TIFFReadSingleValDef(e, tagRowsPerStrip, int32_t(v.ImageLength)));
    // 2^32 - 1 (and the meaningless 0) mean one strip for the whole page.
    if (v.RowsPerStrip == 0xFFFFFFFF || v.RowsPerStrip == 0) v.RowsPerStrip = v.ImageLength;
    if (TIFFFindTAG(tagTileWidth, e) >= 0) v.TileWidth = uint32_t(TIFFReadSingleValDef(e, tagTileWidth, 0));
    if (TIFFFindTAG(tagTileLength, e) >= 0)
        v.TileLength = uint32_t(TIFFReadSingleValDef(e, tagTileLength, 0));
    v.Photometric = uint16_t(TIFFReadSingleValDef(e, tagPhotometric, 2));
    v.PlanarConfiguration = uint16_t(TIFFReadSingleValDef(e, tagPlanarConfiguration, 1));
    v.Orientation = uint16_t(TIFFReadSingleValDef(e, tagOrientation, 1));
    v.Compression = uint16_t(TIFFReadSingleValDef(e, tagCompression, 1));
    TIFFReadArrayIntegers(e, v.StripOffsets, tagStripOffsets);
    TIFFReadArrayIntegers(e, v.StripByteCounts, tagStripByteCounts);
    TIFFReadArrayIntegers(e, v.TileOffsets, tagTileOffsets);
    TIFFReadArrayIntegers(e, v.TileByteCounts, tagTileByteCounts);
    v.ResolutionUnit = TIFFReadSingleValDef(e, tagResolutionUnit, 2);
    v.XResolution = TIFFReadSingleRational(e, tagXResolution);
    v.YResolution = TIFFReadSingleRational(e, tagYResolution);
    v.Predictor = TIFFReadSingleValDef(e, tagPredictor, 1);
    int32_t length = 0;
    v.JPEGTables = TIFFReadRawData(e, tagJPEGTables, length);
    v.T4Options = uint32_t(TIFFReadSingleValDef(e, tagT4Options, 0));
    v.FillOrder = TIFFReadSingleValDef(e, tagFillOrder, 1);
    v.XPosition = TIFFReadSingleRational(e, tagXPosition);
    v.YPosition = TIFFReadSingleRational(e, tagYPosition);
    v.Software = TIFFReadString(e, tagSoftware);
    v.JPEGProc = TIFFReadSingleValDef(e, tagJPEGProc, 0);
    v.JPEGInterchangeFormat = uint32_t(TIFFReadSingleValDef(e, tagJPEGInterchangeFormat, 0));
    v.JPEGInterchangeFormatLength = uint32_t(TIFFReadSingleValDef(e, tagJPEGInterchangeFormatLength, 0));
    v.ExtraSamples = TIFFReadSingleValDef(e, tagExtraSamples, 0);
    v.LZWDecomp = R.Params.TIFF_LZWDecompFunc != nullptr ? R.Params.TIFF_LZWDecompFunc
                                                         : Pximageio::DefTIFF_LZWDECOMPFUNC;
}

// The IPTC block (tag 33723): its bytes are count x the type's size, in the entry itself when they take
// 4 bytes or less.
void ReadIPTC(TRead& R) {
    int32_t length = 0;
    const std::vector<uint8_t> block = TIFFReadRawData(R.Env, TagIPTC, length);
    if (block.empty())
        R.Params.IPTC_Info->Clear();
    else
        R.Params.IPTC_Info->LoadFromStandardBuffer(block.data(), int32_t(block.size()));
}

void FillParams(TRead& R, int32_t PageCount) {
    const TTIFFEnv& e = R.Env;
    const TTIFFVars& v = R.V;
    TIOParamsVals& p = R.Params;
    p.BitsPerSample = v.BitsPerSample;
    p.SamplesPerPixel = v.SamplesPerPixel;
    p.Width = int32_t(std::min<int64_t>(v.ImageWidth, INT32_MAX));
    p.Height = int32_t(std::min<int64_t>(v.ImageLength, INT32_MAX));
    p.TIFF_ImageCount = PageCount;
    p.TIFF_Orientation = v.Orientation;
    p.EXIF_Orientation = v.Orientation;
    p.TIFF_Compression = CompressionOf(v.Compression, v.T4Options);
    if (v.Photometric >= 0 && v.Photometric <= 6)
        p.TIFF_PhotometInterpret = TIOTIFFPhotometInterpret(v.Photometric);
    else if (v.Photometric == 8)
        p.TIFF_PhotometInterpret = ioTIFF_CIELAB;
    p.TIFF_PlanarConf = v.PlanarConfiguration;
    p.TIFF_DocumentName = TIFFReadString(e, tagDocumentName);
    p.TIFF_ImageDescription = TIFFReadString(e, tagImageDescription);
    p.TIFF_PageName = TIFFReadString(e, tagPageName);
    p.TIFF_PageNumber = TIFFReadIndexValN(e, tagPageNumber, 0);
    p.TIFF_PageCount = TIFFReadIndexValN(e, tagPageNumber, 1);
    p.EXIF_Make = TIFFReadString(e, tagMake);
    p.EXIF_Model = TIFFReadString(e, tagModel);
    p.EXIF_DateTime = TIFFReadString(e, tagDateTime);
    p.EXIF_Software = v.Software;
    p.EXIF_Copyright = TIFFReadString(e, tagCopyright);
    p.EXIF_XResolution = v.XResolution;
    p.EXIF_YResolution = v.YResolution;
    p.EXIF_ResolutionUnit = TIFFReadSingleValDef(e, tagResolutionUnit, 0);
    for (size_t i = 0; i < p.EXIF_WhitePoint.size(); ++i)
        p.EXIF_WhitePoint[i] = TIFFReadRationalIndex(e, tagWhitePoint, int32_t(i));
    for (size_t i = 0; i < p.EXIF_PrimaryChromaticities.size(); ++i)
        p.EXIF_PrimaryChromaticities[i] = TIFFReadRationalIndex(e, tagPrimaryChromaticities, int32_t(i));
    for (size_t i = 0; i < p.EXIF_YCbCrCoefficients.size(); ++i)
        p.EXIF_YCbCrCoefficients[i] = TIFFReadRationalIndex(e, tagYCbCrCoefficients, int32_t(i));
    p.EXIF_YCbCrPositioning = TIFFReadSingleValDef(e, tagYCbCrPositioning, 0);
    for (size_t i = 0; i < p.EXIF_ReferenceBlackWhite.size(); ++i)
        p.EXIF_ReferenceBlackWhite[i] = TIFFReadRationalIndex(e, tagReferenceBlackWhite, int32_t(i));
    if (!v.ColorMap.empty()) p.ColorMap = v.ColorMap;

    // Resolution and position: per inch, or per centimetre (unit 3).
    const double factor = v.ResolutionUnit == 3 ? 2.54 : 1.0;
    p.DpiX = int32_t(Clamp32(v.XResolution * factor));
    p.DpiY = int32_t(Clamp32(v.YResolution * factor));
    if (p.DpiX == 0) p.DpiX = Pximageio::gSystemDPIX;
    if (p.DpiY == 0) p.DpiY = Pximageio::gSystemDPIY;
    p.TIFF_XPos = int32_t(Clamp32(v.XPosition * factor));
    p.TIFF_YPos = int32_t(Clamp32(v.YPosition * factor));
}

// The Exif sub-directory's fields; all zero or empty when the page has none.
void FillExif(TRead& R) {
    TIOParamsVals& p = R.Params;
    TTIFFEnv x;
    x.IntelOrder = R.Env.IntelOrder;
    x.Stream = R.Env.Stream;
    x.BaseOffset = R.Env.BaseOffset;
    const uint32_t at = uint32_t(TIFFReadSingleValDef(R.Env, TagExifIFD, 0));
    int32_t pages = 0;
    if (at > 0) TIFFWalkChain(x, at, 0, pages);
    auto rat = [&](uint16_t Tag) { return TIFFReadSingleRational(x, Tag); };
    auto val = [&](uint16_t Tag) { return TIFFReadSingleValDef(x, Tag, 0); };
    auto str = [&](uint16_t Tag) { return TIFFReadString(x, Tag); };
    p.EXIF_ExposureTime = rat(33434);
    p.EXIF_FNumber = rat(33437);
    p.EXIF_ExposureProgram = val(34850);
    p.EXIF_ISOSpeedRatings[0] = TIFFReadIndexValN(x, 34855, 0);
    p.EXIF_ISOSpeedRatings[1] = TIFFReadIndexValN(x, 34855, 1);
    p.EXIF_ExifVersion = TIFFReadMiniString(x, 36864);
    p.EXIF_DateTimeOriginal = str(36867);
    p.EXIF_DateTimeDigitized = str(36868);
    p.EXIF_CompressedBitsPerPixel = rat(37122);
    p.EXIF_ShutterSpeedValue = rat(37377);
    p.EXIF_ApertureValue = rat(37378);
    p.EXIF_BrightnessValue = rat(37379);
    p.EXIF_ExposureBiasValue = rat(37380);
    p.EXIF_MaxApertureValue = rat(37381);
    p.EXIF_SubjectDistance = rat(37382);
    p.EXIF_MeteringMode = val(37383);
    p.EXIF_LightSource = val(37384);
    p.EXIF_Flash = val(37385);
    p.EXIF_FocalLength = rat(37386);
    const AnsiString comment = str(37510);
    p.EXIF_UserCommentCode = comment.substr(0, 8);
    p.EXIF_UserComment = comment.size() > 8 ? comment.substr(8) : AnsiString();
    p.EXIF_SubsecTime = str(37520);
    p.EXIF_SubsecTimeOriginal = str(37521);
    p.EXIF_SubsecTimeDigitized = str(37522);
    p.EXIF_FlashPixVersion = TIFFReadMiniString(x, 40960);
    p.EXIF_ColorSpace = val(40961);
    p.EXIF_ExifImageWidth = val(40962);
    p.EXIF_ExifImageHeight = val(40963);
    p.EXIF_RelatedSoundFile = str(40964);
    p.EXIF_FocalPlaneXResolution = rat(41486);
    p.EXIF_FocalPlaneYResolution = rat(41487);
    p.EXIF_FocalPlaneResolutionUnit = val(41488);
    p.EXIF_ExposureIndex = rat(41493);
    p.EXIF_SensingMethod = val(41495);
    p.EXIF_FileSource = val(41728);
    p.EXIF_SceneType = val(41729);
}

// ---------------------------------------------------------------------------------------------------
// What the page holds and whether it can be shown

TLayout LayoutOf(const TTIFFVars& V) {
    const int32_t p = V.Photometric, s = V.SamplesPerPixel, b = V.BitsPerSample;
    if (p == 2 && (s == 3 || s == 4) && b == 8) return lyRGB8;
    if (p == 2 && (s == 3 || s == 4) && b == 16) return lyRGB16;
    if (p == 2 && s == 1 && b == 16) return lyRGB555;
    if (p == 3 && s == 2 && b == 8) return lyPaletteAlpha;
    if (p == 3 && s == 1 && b >= 1 && b <= 8) return lyPalette;
    if ((p == 0 || p == 1) && s == 1 && b >= 2 && b <= 8) return lyGrey8;
    if ((p == 0 || p == 1) && s == 1 && b == 16) return lyGrey16;
    if ((p == 0 || p == 1) && s == 1 && b == 1) return lyBilevel;
    if (p == 5 && s == 4 && b == 8) return lyCMYK;
    if (p == 8 && s == 3 && b == 8) return lyLab;
    return lyNone;
}

bool IsCCITT(int32_t C) {
    return C == cmpHuffman || C == cmpGroup3 || C == cmpGroup4;
}

// Why the page cannot be decoded, or empty when it can.
AnsiString Unsupported(const TRead& R) {
    const TTIFFVars& v = R.V;
    const int32_t c = v.Compression;
    if (c == cmpOldJPEG)
        return v.JPEGProc <= 1 && v.JPEGInterchangeFormat > 0
                   ? AnsiString()
                   : AnsiString("old-style JPEG pages without an interchange stream cannot be read");
    // Tiles of every compression that has them (JPEG ones too) need a size the page is divided by.
    const bool tiled = v.TileWidth > 0 || v.TileLength > 0;
    if (tiled && (v.TileWidth <= 0 || v.TileLength <= 0)) return "a tile has no width or no length";
    if (tiled && (uint64_t(v.TileWidth) > MaxSide || uint64_t(v.TileLength) > MaxSide ||
                  uint64_t(v.TileWidth) * uint64_t(v.TileLength) > MaxPixels))
        return "the tiles are too large";
    if (c == cmpJPEG) {
        if (v.BitsPerSample != 8 ||
            (v.SamplesPerPixel != 1 && v.SamplesPerPixel != 3 && v.SamplesPerPixel != 4) ||
            v.PlanarConfiguration != 1)
            return "JPEG pages of this sample layout cannot be read";
        return {};
    }
    if (v.StripOffsets.empty() && v.TileOffsets.empty()) return "the page has no image data";
    if (c != cmpNone && c != cmpLZW && c != cmpPackBits && !IsCCITT(c))
        return "compression " + Sysutils::IntToStr(c) + " cannot be read";
    // Rows stored as differences from the pixel to the left are summed up again for whole-byte samples.
    if (!IsCCITT(c) && v.Predictor >= 2) {
        if (v.Predictor != 2) return "predictor " + Sysutils::IntToStr(v.Predictor) + " cannot be read";
        if (v.BitsPerSample != 8 && v.BitsPerSample != 16)
            return "a horizontal predictor is read for 8- and 16-bit samples only";
    }
    if (R.Layout == lyNone)
        return "pages of photometric interpretation " + Sysutils::IntToStr(v.Photometric) + " with " +
               Sysutils::IntToStr(v.SamplesPerPixel) + " samples of " + Sysutils::IntToStr(v.BitsPerSample) +
               " bits cannot be read";
    if ((R.Layout == lyPalette || R.Layout == lyPaletteAlpha) && v.ColorMap.empty())
        return "a palette page has no colour map";
    if (IsCCITT(c) && R.Layout != lyBilevel)
        return "CCITT compression is read for black and white pages only";
    if (v.PlanarConfiguration == 2 && (tiled || R.Layout != lyRGB8 || v.SamplesPerPixel != 3))
        return "separate planes are read for untiled 8-bit RGB pages only";
    if (v.PlanarConfiguration != 1 && v.PlanarConfiguration != 2)
        return "planar configuration " + Sysutils::IntToStr(v.PlanarConfiguration) + " cannot be read";
    return {};
}

// The bitmap's size checked against the limits and against what the file can hold.
bool SizeAcceptable(TRead& R, bool OneBit) {
    const uint64_t w = uint64_t(R.V.ImageWidth), h = uint64_t(R.V.ImageLength);
    if (w > MaxSide || h > MaxSide || w * h > MaxPixels) {
        R.Fail("the page is too large");
        return false;
    }
    const uint64_t bytes = OneBit ? (w + 7) / 8 * h : 3 * w * h;
    const uint64_t fileBytes = uint64_t(std::max<int64_t>(TIFFBytesAt(R.Env, 0), 0));
    if (bytes > ShortFileBitmapBytes && bytes / MaxBitmapBytesPerFileByte > fileBytes) {
        R.Fail("the page is larger than the file can hold");
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Strip and tile bytes, rows

// The bytes of strip or tile I: from its offset, its byte count long, or to the end of the file when
// the count is 0 or missing; clipped to the file. False (with the reason) when the offset lies outside.
bool ReadBlock(TRead& R, const std::vector<int32_t>& Offsets, const std::vector<int32_t>& Counts, size_t I,
               std::vector<uint8_t>& Buffer) {
    const int64_t at = int64_t(uint32_t(Offsets[I]));
    const int64_t left = TIFFBytesAt(R.Env, at);
    if (left <= 0) {
        R.Fail("a strip or tile lies outside the file");
        return false;
    }
    int64_t length = I < Counts.size() && Counts[I] != 0 ? int64_t(uint32_t(Counts[I])) : left;
    length = std::min(length, left);
    Buffer.resize(size_t(length));
    if (!TIFFReadAt(R.Env, at, Buffer.data(), length)) {
        R.Fail("a strip or tile could not be read");
        return false;
    }
    return true;
}

// One PackBits row of RB bytes: a count byte n, then n + 1 literal bytes (n 0..127) or one byte repeated
// 1 - n times (n -1..-127); -128 does nothing. Output past the row is dropped. False when the input ends
// before the row is complete.
bool PackBitsRow(uint8_t* Out, size_t RB, const std::vector<uint8_t>& In, size_t& Pos) {
    size_t done = 0;
    while (done < RB) {
        if (Pos >= In.size()) return false;
        const int32_t n = int8_t(In[Pos++]);
        if (n >= 0) {
            const size_t k = std::min<size_t>(size_t(n) + 1, In.size() - Pos);
            std::memcpy(Out + done, In.data() + Pos, std::min(k, RB - done));
            done += std::min(k, RB - done);
            Pos += k;
        } else if (n != -128) {
            if (Pos >= In.size()) return false;
            const size_t k = std::min<size_t>(size_t(1 - n), RB - done);
            std::memset(Out + done, In[Pos++], k);
            done += k;
        }
    }
    return true;
}

// Undoes horizontal differencing (predictor 2) left to right: each sample of 8 or 16 bits (in the
// file's byte order) is the sum of its stored difference and the same sample of the pixel to its left.
void UndoPredictor(uint8_t* Row, int32_t Width, int32_t Samples, int32_t Bits, bool IntelOrder) {
    const int64_t n = int64_t(Width) * Samples;
    if (Bits == 8) {
        for (int64_t i = Samples; i < n; ++i)
            Row[i] = uint8_t(Row[i] + Row[i - Samples]);
    } else if (Bits == 16) {
        const int32_t lo = IntelOrder ? 0 : 1, hi = 1 - lo;
        for (int64_t i = Samples; i < n; ++i) {
            uint8_t* a = Row + 2 * i;
            const uint8_t* b = a - 2 * int64_t(Samples);
            const uint32_t sum =
                (uint32_t(a[lo]) | uint32_t(a[hi]) << 8) + (uint32_t(b[lo]) | uint32_t(b[hi]) << 8);
            a[lo] = uint8_t(sum);
            a[hi] = uint8_t(sum >> 8);
        }
    }
}

// Decodes the rows of one strip, tile or plane one after another into samples: one byte per sample
// for sample sizes below 8 (except bilevel rows, which stay packed), the file's bytes otherwise.
class TRowSource {
public:
    // Samples: the samples a pixel has in this block (1 for a plane).
    TRowSource(TRead& R, std::vector<uint8_t>& Data, int32_t Width, int32_t Samples)
        : FR(R), FData(Data), FWidth(Width), FSamples(Samples),
          FRB((uint64_t(Samples) * uint64_t(Width) * uint64_t(R.V.BitsPerSample) + 7) / 8), FRaw(FRB) {
        if (IsCCITT(R.V.Compression)) FRef.assign(Pxccitt::RowBytes(Width), 0xFF);
        const int32_t b = R.V.BitsPerSample;
        FUnpack = b == 2 || b == 3 || b == 5 || b == 6 || b == 7 || (b == 1 && R.V.Photometric == 3);
        if (FUnpack) FOut.resize(size_t(Width) * size_t(Samples));
        if (b == 4) FOut.resize(2 * FRB);
    }
    ~TRowSource() {
        if (FLzwStarted) FR.V.LZWDecomp(nullptr, 0, FLzw);
    }
    TRowSource(const TRowSource&) = delete;
    TRowSource& operator=(const TRowSource&) = delete;

    // The next row's samples, read through Row; false when it cannot be decoded (the reason is then
    // set).
    bool Next(TByteReader& Row) {
        if (!Decompress()) return false;
        if (FR.V.Predictor == 2 && !IsCCITT(FR.V.Compression))
            UndoPredictor(FRaw.data(), FWidth, FSamples, FR.V.BitsPerSample, FR.Env.IntelOrder);
        Row = Expand();
        return true;
    }

private:
    bool Decompress();
    TByteReader Expand();
    bool Ended() {
        FR.Fail("the data of a strip or tile end before its last row");
        return false;
    }

    TRead& FR;
    std::vector<uint8_t>& FData;
    int32_t FWidth;
    int32_t FSamples;
    size_t FRB;
    std::vector<uint8_t> FRaw, FOut, FRef;
    bool FUnpack = false;
    size_t FPos = 0;
    int64_t FBit = 0;
    intptr_t FLzw = 0;
    bool FLzwStarted = false;
};

bool TRowSource::Decompress() {
    const TTIFFVars& v = FR.V;
    const size_t size = FData.size();
    switch (v.Compression) {
    case cmpNone:
        if (FRB > size - std::min(FPos, size)) return Ended();
        std::memcpy(FRaw.data(), FData.data() + FPos, FRB);
        FPos += FRB;
        return true;
    case cmpHuffman:
        if (FPos >= size) return Ended();
        FPos += size_t(std::max(1, Pxccitt::CCITTHuffmanGetLine(FRaw.data(), FData.data() + FPos, size - FPos,
                                                                FWidth, v.FillOrder)));
        return true;
    case cmpGroup3:
    case cmpGroup4:
        if (FBit >= int64_t(size) * 8) return Ended();
        if (v.Compression == cmpGroup3 && (v.T4Options & 1) == 0)
            FBit = Pxccitt::_CCITTHuffmanGetLine(FRaw.data(), FData.data(), size, FWidth, FBit, v.FillOrder);
        else
            FBit = Pxccitt::CCITT3_2D_GetLine(FRaw.data(), FData.data(), size, FWidth, FRef.data(), FBit,
                                              v.FillOrder, v.Compression == cmpGroup3);
        return true;
    case cmpLZW: {
        FLzwStarted = true;
        const uint8_t* row = v.LZWDecomp(FData.data(), int32_t(FRB), FLzw);
        if (row == nullptr) {
            FR.Fail("the LZW decoder failed");
            return false;
        }
        std::memcpy(FRaw.data(), row, FRB);
        return true;
    }
    case cmpPackBits:
        return PackBitsRow(FRaw.data(), FRB, FData, FPos) || Ended();
    default:
        return false;
    }
}

// A sample of Bits bits over the whole byte, its bits repeated below themselves (15 of 4 bits and 3
// of 2 bits give 255).
uint8_t WidenSample(uint32_t Value, int32_t Bits) {
    uint32_t out = 0;
    for (int32_t at = 8 - Bits; at > -Bits; at -= Bits)
        out |= at >= 0 ? Value << at : Value >> -at;
    return uint8_t(out);
}

TByteReader TRowSource::Expand() {
    const TTIFFVars& v = FR.V;
    const int32_t b = v.BitsPerSample;
    // Grey samples below 8 bits span the whole range; palette indexes stay as they are.
    const bool widen = b < 8 && (v.Photometric == 0 || v.Photometric == 1);
    if (b == 4) {
        for (size_t i = 0; i < FRB; ++i) {
            FOut[2 * i] = uint8_t(FRaw[i] >> 4);
            FOut[2 * i + 1] = uint8_t(FRaw[i] & 15);
            if (widen) {
                FOut[2 * i] = WidenSample(FOut[2 * i], 4);
                FOut[2 * i + 1] = WidenSample(FOut[2 * i + 1], 4);
            }
        }
        return TByteReader(FOut);
    }
    if (!FUnpack) return TByteReader(FRaw);
    const uint32_t mask = (1u << b) - 1;
    uint64_t bit = 0;
    for (uint8_t& o : FOut) {
        uint32_t value = 0;
        for (int32_t k = 0; k < b; ++k, ++bit)
            value = value << 1 | ((FRaw[bit >> 3] >> (7 - (bit & 7))) & 1u);
        o = widen ? WidenSample(value & mask, b) : uint8_t(value & mask);
    }
    return TByteReader(FOut);
}

// ---------------------------------------------------------------------------------------------------
// Samples into pixels

// Copies N bits from the start of Src into Dest from bit X, most significant bit first.
void CopyBits(uint8_t* Dest, int64_t X, const uint8_t* Src, int64_t N, bool Invert) {
    const uint8_t flip = Invert ? 0xFF : 0;
    int64_t i = 0;
    if (X % 8 == 0)
        for (; i + 8 <= N; i += 8)
            Dest[(X + i) / 8] = uint8_t(Src[i / 8] ^ flip);
    for (; i < N; ++i) {
        const bool set = (((Src[i >> 3] ^ flip) >> (7 - (i & 7))) & 1) != 0;
        const int64_t d = X + i;
        if (set)
            Dest[d >> 3] = uint8_t(Dest[d >> 3] | (0x80 >> (d & 7)));
        else
            Dest[d >> 3] = uint8_t(Dest[d >> 3] & ~(0x80 >> (d & 7)));
    }
}

// Whether 1-bit samples are inverted on their way into the bitmap, where a set bit is white.
bool InvertBilevel(const TTIFFVars& V) {
    if (V.Photometric == 0) return V.Compression == cmpNone || V.Compression > cmpGroup4;
    return V.Photometric == 1 && IsCCITT(V.Compression);
}

// The bytes N pixels of a layout take in a decoded row (samples below 8 bits are one byte each).
uint64_t RowBytes(TLayout Layout, int32_t Samples, int64_t N) {
    switch (Layout) {
    case lyRGB8:
        return uint64_t(N) * uint64_t(Samples);
    case lyRGB16:
        return uint64_t(N) * uint64_t(Samples) * 2;
    case lyRGB555:
    case lyPaletteAlpha:
    case lyGrey16:
        return uint64_t(N) * 2;
    case lyCMYK:
        return uint64_t(N) * 4;
    case lyLab:
        return uint64_t(N) * 3;
    case lyBilevel:
        return (uint64_t(N) + 7) / 8;
    default:
        return uint64_t(N);
    }
}

// A colour sample stored multiplied by its alpha (both of Max at most), divided by the alpha again and
// rounded, as ImageMagick shows such pages: a sample above its alpha gives Max, and so does any colour
// of a transparent pixel.
uint32_t Unpremultiply(uint32_t C, uint32_t A, uint32_t Max) {
    if (C == 0) return 0;
    if (C >= A) return Max;
    return (C * Max + A / 2) / A;
}

// N pixels from the row In into Px (and Alpha, when given). The row's bytes are checked once: the loops
// below stay inside them.
void PutColourRow(TRead& R, TByteReader& In, int64_t N, TRGB* Px, uint8_t* Alpha) {
    const TTIFFVars& v = R.V;
    const int32_t s = v.SamplesPerPixel;
    // RGBA whose colours are stored premultiplied (ExtraSamples 1, associated alpha).
    const bool associated = s == 4 && v.ExtraSamples == 1;
    if (R.Layout == lyGrey16) {
        const int32_t shift = v.Software.substr(0, 15) == "Look@Molli v1.1" ? 4 : 8;
        for (int64_t i = 0; i < N; ++i) {
            uint32_t w = Read16(In, R.Env.IntelOrder);
            if (v.Photometric == 0) w = 65535 - w;
            const uint8_t g = uint8_t(w >> shift);
            Px[i] = TRGB{g, g, g};
        }
        return;
    }
    const uint8_t* S = In.Peek(RowBytes(R.Layout, s, N));
    switch (R.Layout) {
    case lyRGB8:
        for (int64_t i = 0; i < N; ++i, S += s) {
            Px[i] = TRGB{S[2], S[1], S[0]};
            if (associated)
                Px[i] = TRGB{uint8_t(Unpremultiply(S[2], S[3], 255)), uint8_t(Unpremultiply(S[1], S[3], 255)),
                             uint8_t(Unpremultiply(S[0], S[3], 255))};
            if (s == 4 && Alpha != nullptr) Alpha[i] = S[3];
        }
        break;
    case lyRGB16: {
        const int32_t hi = R.Env.IntelOrder ? 1 : 0;
        auto sample = [&](const uint8_t* P) { return uint32_t(P[hi]) << 8 | P[1 - hi]; };
        for (int64_t i = 0; i < N; ++i, S += 2 * s) {
            Px[i] = TRGB{S[4 + hi], S[2 + hi], S[hi]};
            if (associated) {
                const uint32_t a = sample(S + 6);
                Px[i] = TRGB{uint8_t(Unpremultiply(sample(S + 4), a, 65535) >> 8),
                             uint8_t(Unpremultiply(sample(S + 2), a, 65535) >> 8),
                             uint8_t(Unpremultiply(sample(S), a, 65535) >> 8)};
            }
        }
        break;
    }
    case lyRGB555:
        for (int64_t i = 0; i < N; ++i) {
            const uint32_t w = uint32_t(S[2 * i]) | uint32_t(S[2 * i + 1]) << 8;
            Px[i] = TRGB{WidenSample(w & 31, 5), WidenSample(w >> 5 & 31, 5), WidenSample(w >> 10 & 31, 5)};
        }
        break;
    case lyPaletteAlpha:
        for (int64_t i = 0; i < N; ++i) {
            Px[i] = v.ColorMap[S[2 * i]];
            if (Alpha != nullptr) Alpha[i] = S[2 * i + 1];
        }
        break;
    case lyPalette:
        for (int64_t i = 0; i < N; ++i)
            Px[i] = v.ColorMap[S[i]];
        break;
    case lyGrey8:
        for (int64_t i = 0; i < N; ++i) {
            const uint8_t g = v.Photometric == 0 ? uint8_t(255 - S[i]) : S[i];
            Px[i] = TRGB{g, g, g};
        }
        break;
    case lyCMYK:
        for (int64_t i = 0; i < N; ++i, S += 4) {
            const uint32_t k = 255u - S[3];
            Px[i] = TRGB{uint8_t((255u - S[2]) * k / 255), uint8_t((255u - S[1]) * k / 255),
                         uint8_t((255u - S[0]) * k / 255)};
        }
        break;
    case lyLab:
        for (int64_t i = 0; i < N; ++i, S += 3)
            Px[i] = Pxutils::PXCIELAB2RGB(TPxLAB{S[0], int8_t(S[1]), int8_t(S[2])});
        break;
    default:
        break;
    }
}

// One decoded row of a block Width pixels wide into page row Y from column X, clipped to the page.
void PutRow(TRead& R, TByteReader& Samples, int32_t Width, int64_t X, int64_t Y) {
    const int64_t n = std::min<int64_t>(Width, R.V.ImageWidth - X);
    if (n <= 0 || Y >= R.V.ImageLength) return;
    auto* row = static_cast<uint8_t*>(R.Bitmap->GetScanLine(int32_t(Y)));
    if (R.Layout == lyBilevel) {
        CopyBits(row, X, Samples.Peek(RowBytes(lyBilevel, 1, n)), n, InvertBilevel(R.V));
        return;
    }
    uint8_t* alpha = R.Mask != nullptr ? R.Mask->GetScanLine(int32_t(Y)) + X : nullptr;
    PutColourRow(R, Samples, n, reinterpret_cast<TRGB*>(row) + X, alpha);
}

// ---------------------------------------------------------------------------------------------------
// Strips and tiles

void DecodeChunkyStrips(TRead& R) {
    const TTIFFVars& v = R.V;
    std::vector<uint8_t> data;
    for (size_t i = 0; i < v.StripOffsets.size() && !R.Failed(); ++i) {
        const int64_t first = int64_t(i) * v.RowsPerStrip;
        if (first >= v.ImageLength) break;
        if (!ReadBlock(R, v.StripOffsets, v.StripByteCounts, i, data)) return;
        TRowSource rows(R, data, int32_t(v.ImageWidth), v.SamplesPerPixel);
        const int64_t n = std::min(v.RowsPerStrip, v.ImageLength - first);
        for (int64_t y = first; y < first + n && !R.Failed(); ++y) {
            TByteReader s;
            if (!rows.Next(s)) return;
            PutRow(R, s, int32_t(v.ImageWidth), 0, y);
            R.Progress.Step();
        }
    }
}

// Separate planes of 8-bit RGB: strip i of each of the three planes gives the rows of strip group i.
void DecodePlanarStrips(TRead& R) {
    const TTIFFVars& v = R.V;
    const size_t n = v.StripOffsets.size() / 3;
    std::vector<uint8_t> data[3];
    std::vector<uint8_t> pixel(size_t(v.ImageWidth) * 3);
    for (size_t i = 0; i < n && !R.Failed(); ++i) {
        const int64_t first = int64_t(i) * v.RowsPerStrip;
        if (first >= v.ImageLength) break;
        for (size_t k = 0; k < 3; ++k)
            if (!ReadBlock(R, v.StripOffsets, v.StripByteCounts, k * n + i, data[k])) return;
        TRowSource red(R, data[0], int32_t(v.ImageWidth), 1), green(R, data[1], int32_t(v.ImageWidth), 1),
            blue(R, data[2], int32_t(v.ImageWidth), 1);
        TRowSource* planes[3] = {&red, &green, &blue};
        const int64_t rows = std::min(v.RowsPerStrip, v.ImageLength - first);
        for (int64_t y = first; y < first + rows && !R.Failed(); ++y) {
            for (size_t k = 0; k < 3; ++k) {
                TByteReader plane;
                if (!planes[k]->Next(plane)) return;
                const uint8_t* s = plane.Peek(uint64_t(v.ImageWidth));
                for (int64_t x = 0; x < v.ImageWidth; ++x)
                    pixel[size_t(x) * 3 + k] = s[x];
            }
            auto* row = static_cast<TRGB*>(R.Bitmap->GetScanLine(int32_t(y)));
            for (int64_t x = 0; x < v.ImageWidth; ++x)
                row[x] = TRGB{pixel[size_t(x) * 3 + 2], pixel[size_t(x) * 3 + 1], pixel[size_t(x) * 3]};
            R.Progress.Step();
        }
    }
}

// The tiles' offsets and byte counts: the tile tags, or the strip tags when a tiled page has only those.
const std::vector<int32_t>& TileOffsets(const TTIFFVars& V) {
    return V.TileOffsets.empty() ? V.StripOffsets : V.TileOffsets;
}
const std::vector<int32_t>& TileCounts(const TTIFFVars& V) {
    return V.TileOffsets.empty() ? V.StripByteCounts : V.TileByteCounts;
}

// The number of tiles that lie on the page (tiles past its last row are not read).
size_t TileCount(const TTIFFVars& V) {
    const uint64_t across = (uint64_t(V.ImageWidth) + uint64_t(V.TileWidth) - 1) / uint64_t(V.TileWidth);
    const uint64_t down = (uint64_t(V.ImageLength) + uint64_t(V.TileLength) - 1) / uint64_t(V.TileLength);
    return size_t(std::min<uint64_t>(TileOffsets(V).size(), across * down));
}

void DecodeTiles(TRead& R) {
    const TTIFFVars& v = R.V;
    const size_t count = TileCount(v);
    const int64_t across = (v.ImageWidth + v.TileWidth - 1) / v.TileWidth;
    R.Progress.Begin(100.0 / double(std::max<size_t>(count, 1)));
    std::vector<uint8_t> data;
    for (size_t i = 0; i < count && !R.Failed(); ++i) {
        const int64_t x = int64_t(i) % across * v.TileWidth, y = int64_t(i) / across * v.TileLength;
        if (!ReadBlock(R, TileOffsets(v), TileCounts(v), i, data)) return;
        TRowSource rows(R, data, int32_t(v.TileWidth), v.SamplesPerPixel);
        for (int64_t r = 0; r < v.TileLength && y + r < v.ImageLength && !R.Failed(); ++r) {
            TByteReader s;
            if (!rows.Next(s)) return;
            PutRow(R, s, int32_t(v.TileWidth), x, y + r);
        }
        R.Progress.Step();
    }
}

// Whether the JPEG decoder takes the three components of a JPEG stream for red, green and blue already:
// an Adobe marker without colour transform, or, without JFIF and Adobe markers, components named 'R', 'G'
// and 'B'. Any other stream of an RGB page holds its components unconverted.
bool JpegSaysRgb(const std::vector<uint8_t>& D) {
    bool jfif = false, adobe = false, adobeRgb = false;
    TByteReader in(D);
    if (!in.CanRead(2)) return false;
    in.Skip(2); // the start-of-image marker
    while (in.CanRead(4) && in.Peek(1)[0] == 0xFF) {
        const uint8_t* marker = in.Peek(4);
        const uint8_t m = marker[1];
        if (m == 0xFF) {
            in.Skip(1);
            continue;
        }
        if (m == 0xD8 || m == 0x01 || (m >= 0xD0 && m <= 0xD7)) {
            in.Skip(2);
            continue;
        }
        const size_t start = in.Position();
        in.Skip(2);
        const uint32_t length = in.ReadU16BE();
        // The segment's body, as far as the data holds it.
        TByteReader body = in.Sub(std::min<uint64_t>(length >= 2 ? length - 2 : 0, in.Remaining()));
        const AnsiString head = body.String(std::min<uint64_t>(body.Size(), 16));
        if (m == 0xE0 && head.size() >= 5 && head.compare(0, 5, AnsiString("JFIF\0", 5)) == 0) jfif = true;
        if (m == 0xEE && head.size() >= 12 && head.compare(0, 5, "Adobe") == 0) {
            adobe = true;
            adobeRgb = head[11] == 0;
        }
        const bool frame = m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
        if (frame) {
            if (jfif) return false;
            if (adobe) return adobeRgb;
            return head.size() >= 15 && head[5] == 3 && head[6] == 'R' && head[9] == 'G' && head[12] == 'B';
        }
        in.Seek(std::min<uint64_t>(start + 2 + length, in.Size()));
    }
    return false;
}

// Compression 7: every strip or tile is a JPEG stream of its own, decoded into a work bitmap and copied
// into the page. The components of an RGB page are red, green and blue, whatever the stream's markers
// suggest: they come unconverted, red first, unless the decoder takes them for RGB itself.
void DecodeJpegBlocks(TRead& R) {
    const TTIFFVars& v = R.V;
    const bool tiled = v.TileWidth > 0;
    const std::vector<int32_t>& offsets = tiled ? TileOffsets(v) : v.StripOffsets;
    const std::vector<int32_t>& counts = tiled ? TileCounts(v) : v.StripByteCounts;
    const int64_t bw = tiled ? v.TileWidth : v.ImageWidth, bh = tiled ? v.TileLength : v.RowsPerStrip;
    const int64_t across = (v.ImageWidth + bw - 1) / bw;
    const size_t count =
        tiled ? TileCount(v) : std::min<size_t>(offsets.size(), size_t((v.ImageLength + bh - 1) / bh));
    TMemoryStream tables;
    if (!v.JPEGTables.empty()) {
        tables.WriteBuffer(v.JPEGTables.data(), int64_t(v.JPEGTables.size()));
        tables.SetPosition(0);
    }
    // One block reports progress itself; several report one step each.
    TProgressRec quiet;
    quiet.Aborting = R.Progress.Aborting;
    R.Progress.Begin(100.0 / double(std::max<size_t>(count, 1)));
    std::vector<uint8_t> data;
    for (size_t i = 0; i < count && !R.Failed(); ++i) {
        if (!ReadBlock(R, offsets, counts, i, data)) return;
        TMemoryStream in;
        if (!data.empty()) in.WriteBuffer(data.data(), int64_t(data.size()));
        in.SetPosition(0);
        tables.SetPosition(0);
        const bool raw = v.Photometric == 2 && !JpegSaysRgb(data);
        // The decoder sizes the work bitmap from the stream (within its own limits).
        TPxBitmap work;
        TIOParamsVals params(nullptr);
        TProgressRec& progress = count == 1 ? R.Progress : quiet;
        Pxjpeg::ReadJPegStream(&in, v.JPEGTables.empty() ? nullptr : &tables, &work, params, progress, false,
                               raw);
        if (!quiet.ErrorText.empty()) R.Progress.SetAborting(quiet.ErrorText);
        if (R.Failed()) return;
        if (raw)
            for (int32_t y = 0; y < work.GetHeight(); ++y)
                Pximageproc::_BGR2RGB(static_cast<TRGB*>(work.GetScanLine(y)), work.GetWidth());
        const int64_t x = tiled ? int64_t(i) % across * bw : 0,
                      y = tiled ? int64_t(i) / across * bh : int64_t(i) * bh;
        work.CopyRectTo(R.Bitmap, 0, 0, int32_t(x), int32_t(y),
                        int32_t(std::min<int64_t>(work.GetWidth(), bw)),
                        int32_t(std::min<int64_t>(work.GetHeight(), bh)));
        if (count > 1) R.Progress.Step();
    }
}

// Compression 6: the page is the JPEG interchange stream the page points to, at its own size.
void DecodeOldJpeg(TRead& R, TPxBitmap* Bitmap) {
    const TTIFFVars& v = R.V;
    const int64_t left = TIFFBytesAt(R.Env, v.JPEGInterchangeFormat);
    if (left <= 0) {
        R.Fail("the JPEG interchange stream lies outside the file");
        return;
    }
    const int64_t length =
        v.JPEGInterchangeFormatLength > 0 ? std::min<int64_t>(v.JPEGInterchangeFormatLength, left) : left;
    std::vector<uint8_t> data;
    data.resize(size_t(length));
    if (!TIFFReadAt(R.Env, v.JPEGInterchangeFormat, data.data(), length)) {
        R.Fail("the JPEG interchange stream could not be read");
        return;
    }
    TMemoryStream in;
    in.WriteBuffer(data.data(), length);
    in.SetPosition(0);
    TIOParamsVals params(nullptr);
    Pxjpeg::ReadJPegStream(&in, nullptr, Bitmap, params, R.Progress, false, false);
}

// ---------------------------------------------------------------------------------------------------
// Orientation

// Where the pixel (X, Y) of a W x H page is shown for each orientation value.
TPoint Oriented(int32_t O, int32_t X, int32_t Y, int32_t W, int32_t H) {
    switch (O) {
    case 2:
        return {W - 1 - X, Y};
    case 3:
        return {W - 1 - X, H - 1 - Y};
    case 4:
        return {X, H - 1 - Y};
    case 5:
        return {Y, X};
    case 6:
        return {H - 1 - Y, X};
    case 7:
        return {H - 1 - Y, W - 1 - X};
    case 8:
        return {Y, W - 1 - X};
    default:
        return {X, Y};
    }
}

// Turns the page (and its alpha mask) so that it shows as the orientation tag says: 2 mirrored, 3 upside
// down, 4 flipped, 5 transposed, 6 turned clockwise, 7 transposed the other way, 8 turned anticlockwise.
void Orient(TPxBitmap* Bitmap, TPxMask* Mask, int32_t O) {
    using namespace Pximageproc;
    const TRGB black{0, 0, 0};
    switch (O) {
    case 2:
        _FlipEx(Bitmap, fdHorizontal);
        break;
    case 3:
        _FlipEx(Bitmap, fdVertical);
        _FlipEx(Bitmap, fdHorizontal);
        break;
    case 4:
        _FlipEx(Bitmap, fdVertical);
        break;
    case 5:
        _RotateEx(Bitmap, -90, false, black);
        _FlipEx(Bitmap, fdHorizontal);
        break;
    case 6:
        _RotateEx(Bitmap, -90, false, black);
        break;
    case 7:
        _RotateEx(Bitmap, 90, false, black);
        _FlipEx(Bitmap, fdHorizontal);
        break;
    case 8:
        _RotateEx(Bitmap, 90, false, black);
        break;
    default:
        return;
    }
    if (Mask == nullptr || Mask->GetBitsPerPixel() != 8) return;
    const int32_t w = Mask->GetWidth(), h = Mask->GetHeight();
    TPxMask turned;
    turned.AllocateBits(O >= 5 ? h : w, O >= 5 ? w : h, 8);
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* src = Mask->GetScanLine(y);
        for (int32_t x = 0; x < w; ++x) {
            const TPoint p = Oriented(O, x, y, w, h);
            turned.GetScanLine(p.Y)[p.X] = src[x];
        }
    }
    turned.Full = Mask->Full;
    Mask->Assign(&turned);
}

// ---------------------------------------------------------------------------------------------------
// One page

// The page's mask: made when the page has an alpha sample and none was handed in; a mask there is then
// allocated at the page's size, opaque.
void PrepareMask(TRead& R, std::unique_ptr<TPxMask>& AlphaChannel) {
    const TTIFFVars& v = R.V;
    const bool alpha = (v.SamplesPerPixel == 4 && v.ExtraSamples == 2) ||
                       (v.SamplesPerPixel == 2 && v.BitsPerSample == 8) ||
                       (v.SamplesPerPixel == 4 && v.Photometric == 2);
    if (alpha && !AlphaChannel) AlphaChannel = std::make_unique<TPxMask>();
    if (!AlphaChannel) return;
    AlphaChannel->AllocateBits(int32_t(v.ImageWidth), int32_t(v.ImageLength), 8);
    AlphaChannel->Fill(255);
    AlphaChannel->Full = true;
    R.Mask = AlphaChannel.get();
    // Pages whose alpha samples reach the mask: it is no longer known to be opaque.
    if (R.Layout == lyPaletteAlpha || (R.Layout == lyRGB8 && v.SamplesPerPixel == 4)) R.Mask->Full = false;
}

// Whether the page becomes a 1-bit bitmap.
bool OneBit(const TTIFFVars& V) {
    return V.BitsPerSample == 1 && V.SamplesPerPixel == 1 && V.Photometric != 3 && V.Compression != cmpJPEG;
}

void DecodePixels(TRead& R, TPxBitmap* Bitmap) {
    TTIFFVars& v = R.V;
    if (v.Compression == cmpOldJPEG) {
        DecodeOldJpeg(R, Bitmap);
        return;
    }
    const bool oneBit = OneBit(v);
    Bitmap->Allocate(int32_t(v.ImageWidth), int32_t(v.ImageLength), oneBit ? px1g : px24RGB);
    R.Bitmap = Bitmap;
    R.Progress.Begin(100.0 / double(v.ImageLength));
    if (v.Compression == cmpJPEG)
        DecodeJpegBlocks(R);
    else if (v.TileWidth > 0 || v.TileLength > 0)
        DecodeTiles(R);
    else if (v.PlanarConfiguration == 2)
        DecodePlanarStrips(R);
    else
        DecodeChunkyStrips(R);
}

// Reads the page's tags into R.V and the parameters. False when the page ends here (the reason set
// when it is a failure).
bool ReadPage(TRead& R, int32_t PageCount) {
    TTIFFVars& v = R.V;
    v.SamplesPerPixel = uint16_t(TIFFReadSingleValDef(R.Env, tagSamplesPerPixel, 1));
    if (!ReadBitsPerSample(R)) {
        R.Fail("the samples of a pixel differ in size");
        return false;
    }
    ReadVars(R);
    if (v.SamplesPerPixel == 1 && v.BitsPerSample == 1 && v.Compression >= 1 && v.Compression <= 4 &&
        v.Photometric == 2)
        v.Photometric = 0;
    ReadColorMap(R);
    ReadIPTC(R);
    FillParams(R, PageCount);
    FillExif(R);
    // An old-style JPEG page with its interchange stream (an Exif thumbnail) takes the stream's size and
    // need not state its own.
    const bool sizedByJpeg = v.Compression == cmpOldJPEG && v.JPEGProc <= 1 && v.JPEGInterchangeFormat > 0;
    if ((v.ImageWidth == 0 || v.ImageLength == 0) && !sizedByJpeg) {
        R.Fail("the page has no width or no height");
        return false;
    }
    if (v.Compression == cmpLZW && v.LZWDecomp == nullptr) {
        R.Fail("LZW-compressed pages cannot be read");
        return false;
    }
    return true;
}

// Loads page Index (none for -1) and counts the pages: from the cursor when it knows this file's chain,
// else by walking it (and the cursor then keeps what the walk found).
bool FindPage(TTIFFEnv& Env, uint32_t First, int32_t Index, int32_t& PageCount, TPxFrameCursor* Cursor) {
    if (Cursor == nullptr) return TIFFWalkChain(Env, First, Index, PageCount);
    if (!Cursor->Known || Cursor->First != First) {
        TIFFChainOffsets(Env, First, Cursor->Directories);
        Cursor->First = First;
        Cursor->Known = true;
    }
    TIFFFreeTags(Env);
    PageCount = int32_t(Cursor->Directories.size());
    return Index >= 0 && Index < PageCount && TIFFLoadIFD(Env, Cursor->Directories[size_t(Index)]);
}

} // namespace

void TIFFReadStream(TPxBitmap* Bitmap, TStream* Stream, int32_t& PageCount, TIOParamsVals* IOParams,
                    TProgressRec& Progress, bool Preview, std::unique_ptr<TPxMask>& AlphaChannel,
                    bool FromPosition, bool NoMask, TPxFrameCursor* Cursor) {
    PageCount = 0;
    TIOParamsVals none(nullptr);
    TRead r(Stream, IOParams != nullptr ? *IOParams : none, Progress);
    try {
        uint32_t first = 0;
        if (!TIFFReadHeader(Stream, r.Env, first)) {
            r.Fail("the file has no TIFF header");
            return;
        }
        if (!FromPosition) r.Env.BaseOffset = 0;
        if (first == 0) return;
        const int32_t index = IOParams != nullptr ? IOParams->TIFF_ImageIndex : -1;
        if (!FindPage(r.Env, first, index, PageCount, Cursor) || IOParams == nullptr) return;
        if (!ReadPage(r, PageCount) || Preview) return;
        r.Layout = LayoutOf(r.V);
        const AnsiString why = Unsupported(r);
        if (!why.empty()) {
            r.Fail(why);
            return;
        }
        // The page's size is checked before anything of its size is allocated (the mask included); an
        // old-style JPEG page takes the size of its JPEG stream, which the JPEG decoder checks.
        if (r.V.Compression != cmpOldJPEG && !SizeAcceptable(r, OneBit(r.V))) return;
        if (!NoMask && r.V.Compression != cmpOldJPEG) PrepareMask(r, AlphaChannel);
        DecodePixels(r, Bitmap);
        if (IOParams->TIFF_EnableAdjustOrientation && r.V.Orientation != 1)
            Orient(Bitmap, r.Mask, r.V.Orientation);
    } catch (const EReadError& e) {
        // A value or a row that lies past the bytes there.
        r.Fail(e.Message());
    }
}

int32_t TIFFCountPages(TStream* Stream) {
    const int64_t at = Stream->GetPosition();
    int32_t count = 0;
    std::unique_ptr<TPxMask> none;
    std::atomic<bool> abort{false};
    TProgressRec progress;
    progress.Aborting = &abort;
    TIFFReadStream(nullptr, Stream, count, nullptr, progress, true, none, true, true);
    Stream->SetPosition(at);
    return count;
}

} // namespace Pxtiff
