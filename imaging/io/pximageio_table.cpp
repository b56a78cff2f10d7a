// The table of image formats: one row per built-in format with its registry entry, the extensions
// that reach it, the component's work around its routines, its content tests and its codec.
#include "imaging/io/pximageio_internal.h"

#include "imaging/core/pximageproc_routines.h"
#include "imaging/io/pxbmp.h"
#include "imaging/io/pxgif.h"
#include "imaging/io/pxico.h"
#include "imaging/io/pxj2k.h"
#include "imaging/io/pxjpeg.h"
#include "imaging/io/pxpcx.h"
#include "imaging/io/pxpng.h"
#include "imaging/io/pxpnm.h"
#include "imaging/io/pxtga.h"
#include "imaging/io/pxtiff.h"
#include "imaging/io/pxtiff_exif.h"

#include <algorithm>
#include <cstring>

namespace Pximageio {

namespace {

// ---------------------------------------------------------------------------------------------------
// Parameter set-up

// The JPEG marker (APP13) that carries a file's IPTC block.
constexpr uint8_t IPTCMarker = 237;

// A JPEG read: the IPTC list comes from the APP13 marker the reader found.
void TakeIPTCFromMarkers(TIOParamsVals& Params) {
    TPxMarkerList* markers = Params.JPEG_MarkerList.get();
    const int32_t i = markers->IndexOf(IPTCMarker);
    // A file without the marker leaves IPTC_Info as it was; nothing is cleared here.
    if (i >= 0)
        Params.IPTC_Info->LoadFromStandardBuffer(markers->GetMarkerData(i), markers->GetMarkerLength(i));
}

// The JPEG marker (APP1) that carries a file's Exif block.
constexpr uint8_t ExifMarker = 225;

// A JPEG read: IPTC from the APP13 marker, the Exif fields and thumbnail from the first APP1 marker. A
// JFIF header that states no real resolution (1 x 1) gives way to the Exif resolution.
void TakeJPEGMetadata(TIOParamsVals& Params) {
    // IPTC is taken first because the Exif steps below return early, and a file may carry one
    // block without the other.
    TakeIPTCFromMarkers(Params);
    TPxMarkerList* markers = Params.JPEG_MarkerList.get();
    const int32_t i = markers->IndexOf(ExifMarker);
    if (i < 0 ||
        !Pxtiff::LoadEXIFFromStandardBuffer(markers->GetMarkerData(i), markers->GetMarkerLength(i), Params))
        return;
    // Both values must be 1 for the Exif resolution to be used. A header stating 1 x 300 keeps its
    // own numbers.
    if (Params.DpiX != 1 || Params.DpiY != 1) return;
    // Exif unit 3 means pixels per centimetre, and DpiX and DpiY are per inch: 50 per centimetre
    // becomes 50 * 2.54 = 127. Other units are taken as per inch already.
    const double factor = Params.EXIF_ResolutionUnit == 3 ? 2.54 : 1.0;
    // Converting a double outside the range of int32_t is undefined, so the value is clamped
    // before the cast. The cast drops the fraction: 72.9 becomes 72.
    Params.DpiX = int32_t(std::clamp(Params.EXIF_XResolution * factor, -2147483648.0, 2147483647.0));
    Params.DpiY = int32_t(std::clamp(Params.EXIF_YResolution * factor, -2147483648.0, 2147483647.0));
}

// A JPEG write: an edited IPTC list goes out as the file's APP13 marker; an edited list left empty
// takes the marker out instead of writing a block without datasets.
void PutIPTCIntoMarkers(TIOParamsVals& Params) {
    // An unedited list changes nothing, so a block that came with the markers is written back as
    // it was read.
    if (!Params.IPTC_Info->GetEdited()) return;
    if (Params.IPTC_Info->GetCount() == 0) {
        TPxMarkerList* markers = Params.JPEG_MarkerList.get();
        // A file may hold several APP13 markers, so the loop runs until none is found. The index
        // is searched again after each deletion because the markers behind the deleted one move
        // up.
        for (int32_t i = markers->IndexOf(IPTCMarker); i >= 0; i = markers->IndexOf(IPTCMarker))
            markers->DeleteMarker(i);
        return;
    }
    std::vector<uint8_t> block;
    Params.IPTC_Info->SaveToStandardBuffer(block, true);
    // A JPEG segment's length field counts its own two bytes, which leaves that much less for the
    // block. A longer block is not stored and the marker list stays as it was. The test must stay
    // ahead of the narrowing to uint16_t below.
    if (block.size() > Pxmarkers::MaxMarkerLength - 2) return;
    TPxMarkerList* markers = Params.JPEG_MarkerList.get();
    const int32_t i = markers->IndexOf(IPTCMarker);
    // An existing block is replaced at its own place; adding another would leave the file with two
    // IPTC blocks.
    if (i >= 0)
        markers->SetMarker(i, IPTCMarker, block.data(), uint16_t(block.size()));
    else
        markers->AddMarker(IPTCMarker, block.data(), uint16_t(block.size()));
}

// A PNG file read blends over the component's background unless the file names its own.
void PresetPNGBackground(TPxImageIO& IO, TIOParamsVals& Params) {
    Params.PNG_Background = Pximageproc::TColor2TRGB(IO.GetBackground());
}

// The background colour a PNG or GIF file states becomes the component's.
void TakePNGBackground(TPxImageIO& IO, TIOParamsVals& Params) {
    // After a file read that found no background in the file, this hands back the colour that
    // PresetPNGBackground put there.
    IO.SetBackground(Pximageproc::TRGB2TColor(Params.PNG_Background));
}

// The transparent colour wins over the stated background when the file flags one. The Background
// rule in GIFFrames differs: it takes GIF_Background in either case.
void TakeGIFBackground(TPxImageIO& IO, TIOParamsVals& Params) {
    IO.SetBackground(Pximageproc::TRGB2TColor(Params.GIF_FlagTranspColor ? Params.GIF_TranspColor
                                                                         : Params.GIF_Background));
}

// ---------------------------------------------------------------------------------------------------
// Descriptions: what GetFileTypeStr puts after the registry name

AnsiString DescribeTIFF(const TIOParamsVals& P) {
    // Indexed by the compression value, so the names follow the order of the constants, and each
    // value below ioTIFF_UNKNOWN needs an entry. The leading spaces separate the text from the
    // name it is appended to.
    static const char* const names[] = {" Uncompressed",   " Huffman",     " Group 3 Fax",
                                        " Group 3 Fax 2D", " Group 4 Fax", " LZW",
                                        " Jpeg v.5",       " Jpeg",        " PackBits RLE"};
    return P.TIFF_Compression < ioTIFF_UNKNOWN ? names[P.TIFF_Compression] : "";
}
AnsiString DescribeGIF(const TIOParamsVals& P) {
    return P.GIF_Interlaced ? " Interlaced" : "";
}
AnsiString DescribeJPEG(const TIOParamsVals& P) {
    // Value 0 has an empty name and so adds nothing to the description. The limit is the last
    // named constant, so a colour space added after ioJPEG_YCbCrK needs both a name and a new
    // limit.
    static const char* const names[] = {"", " Gray level", " YCbCr", " CMYK", " YCbCrK"};
    return P.JPEG_ColorSpace <= ioJPEG_YCbCrK ? names[P.JPEG_ColorSpace] : "";
}
AnsiString DescribePCX(const TIOParamsVals& P) {
    return P.PCX_Compression == ioPCX_UNCOMPRESSED ? " Uncompressed" : "";
}
AnsiString DescribeBMP(const TIOParamsVals& P) {
    // Here too the position in the list is the constant's value, and a version beyond the last
    // named one gives an empty text.
    static const char* const names[] = {" ver.1", " ver.3", " OS/2 v.1", " OS/2 v.2"};
    return P.BMP_Version <= ioBMP_BMOS2V2 ? names[P.BMP_Version] : "";
}
AnsiString DescribePNG(const TIOParamsVals& P) {
    return P.PNG_Interlaced ? " Interlaced" : "";
}
AnsiString DescribeTGA(const TIOParamsVals& P) {
    return P.TGA_Compressed ? " Compressed" : " Uncompressed";
}
AnsiString DescribeJ2000(const TIOParamsVals& P) {
    static const char* const names[] = {" Gray level", " RGB", " YCbCr"};
    return P.J2000_ColorSpace <= ioJ2000_YCbCr ? names[P.J2000_ColorSpace] : "";
}

// ---------------------------------------------------------------------------------------------------
// Frames and pages of the multi-image component

// TIFF: the page index chooses the page; every page shows for a tenth of a second.
TPxFrameRules TIFFFrames() {
    TPxFrameRules r;
    r.SelectFrame = [](TIOParamsVals& P, int32_t Frame) { P.TIFF_ImageIndex = Frame; };
    // Times are in milliseconds. LastDelay is left alone because a page's time does not depend on
    // the page before.
    r.DisplayTime = [](const TIOParamsVals&, int32_t&) { return 100; };
    return r;
}

// GIF: the frame index chooses the frame; a frame shows for its delay (hundredths of a second), a
// frame without one as long as the frame before; the file's background colour goes with every frame.
// A save ends as an endless animation over a screen that holds every frame where it is placed.
TPxFrameRules GIFFrames() {
    TPxFrameRules r;
    r.SelectFrame = [](TIOParamsVals& P, int32_t Frame) { P.GIF_ImageIndex = Frame; };
    // LastDelay belongs to the caller and carries the time from frame to frame, so frames must be
    // asked for in playing order. Delays of 5, 0 and 20 give 50, 50 and 200 milliseconds. A first
    // frame without a delay gets the caller's starting value.
    r.DisplayTime = [](const TIOParamsVals& P, int32_t& LastDelay) {
        if (P.GIF_DelayTime > 0)
            LastDelay = int32_t(std::min<int64_t>(int64_t(P.GIF_DelayTime) * 10, INT32_MAX));
        return LastDelay;
    };
    r.Background = [](const TIOParamsVals& P, TColor& Colour) {
        Colour = Pximageproc::TRGB2TColor(P.GIF_Background);
        return true;
    };
    r.FinishSave = [](TStream* Stream, int64_t Start, const std::vector<TPxSavedFrame>& Frames) {
        int32_t w = 0;
        int32_t h = 0;
        for (const TPxSavedFrame& f : Frames) {
            // The lower bound is the size reached so far, so the clamp keeps the maximum, up to
            // the 65535 that a GIF screen size can hold. Frames 100 wide at x 0 and 50 wide at x
            // 80 give 100, then 130. The sum is made in 64 bits so that it cannot overflow.
            w = int32_t(std::clamp<int64_t>(int64_t(f.Params->GIF_XPos) + f.Width, w, 65535));
            h = int32_t(std::clamp<int64_t>(int64_t(f.Params->GIF_YPos) + f.Height, h, 65535));
        }
        // The GIF may lie behind other data in the stream, so the work starts where the save began
        // and not at 0. The frames must be written by then, as the screen size comes from the
        // complete list.
        Stream->SetPosition(Start);
        Pxgif::_GifMakeAnimateStream(Stream, 0, w, h);
    };
    return r;
}

// ---------------------------------------------------------------------------------------------------
// Content tests

bool JfifHeader(const uint8_t* B) {
    // This finds a leading "JFIF" identifier, not a plain JPEG file, whose first bytes are FF D8.
    // Those are left to the codec's own test at rank 14.
    return HeaderIdent(B, 5) == "JFIF";
}
bool GifSignature(const uint8_t* B) {
    return B[0] == 'G' && B[1] == 'I' && B[2] == 'F';
}
bool Pcx2Header(const uint8_t* B) {
    return HeaderIdent(B, 5) == "PCX2";
}
bool PcxHeader(const uint8_t* B) {
    // Four bytes are read for a three-letter text, so "PCX2" does not match here and the two
    // header tests never both succeed.
    return HeaderIdent(B, 4) == "PCX";
}
bool BmpSignature(const uint8_t* B) {
    return B[0] == 'B' && B[1] == 'M';
}
bool PcxSignature(const uint8_t* B) {
    // Two small numbers say little on their own, so the table also asks for more than 128 bytes,
    // the length of a PCX header, and ranks this behind the tests for longer identifiers.
    return B[0] == 10 && B[1] <= 5;
}
bool TiffHeader(const uint8_t* B) {
    return HeaderIdent(B, 5) == "TIFF";
}
bool TiffSignature(const uint8_t* B) {
    // The byte-order mark alone decides, which is why this has rank 8, the last of the fixed
    // tests.
    return (B[0] == 'I' && B[1] == 'I') || (B[0] == 'M' && B[1] == 'M');
}

// ---------------------------------------------------------------------------------------------------
// The rows

constexpr TPxFormatPaths AllPaths{pxfpLoadFile, pxfpLoadStream, pxfpSaveFile, pxfpSaveStream};

// Each signature is a rank, the byte count the data must exceed, and the test. Signature ranks and
// TryRank share one scale across the rows, where 1 to 16 are each used once, so a new test needs a
// place among them. Extensions feeds the registry, while the dotted lists are compared exactly and
// must be lower case. Fields not named in a row keep their defaults.
std::vector<TPxFormat> BuiltinFormats() {
    std::vector<TPxFormat> t;
    t.push_back({.FileType = ioTIFF,
                 .Name = "TIFF Bitmap",
                 .Extensions = "TIF;TIFF;FAX;G3N;G3F",
                 .LoadExtensions = {".tif", ".tiff", ".fax", ".g3n", ".g3f"},
                 .SaveExtensions = {".tif", ".tiff", ".fax", ".g3n", ".g3f"},
                 .Members = AllPaths,
                 .ReaderMask = true,
                 .HeaderRule = pxhrTiff,
                 .HeaderId = "TIFF",
                 .Signatures = {{7, 12, TiffHeader}, {8, 8, TiffSignature}},
                 .DescribeParams = DescribeTIFF,
                 .Frames = TIFFFrames(),
                 .Codec = Pxtiff::Codec()});
    // A GIF header with its screen descriptor takes 13 bytes, so the data must hold at least 14 to
    // be recognised.
    t.push_back({.FileType = ioGIF,
                 .Name = "CompuServe Bitmap",
                 .Extensions = "GIF",
                 .LoadExtensions = {".gif"},
                 .SaveExtensions = {".gif"},
                 .Members = AllPaths,
                 .ReaderMask = true,
                 .StreamLoadSetsDPI = false,
                 .Signatures = {{2, 13, GifSignature}},
                 .AfterLoad = TakeGIFBackground,
                 .DescribeParams = DescribeGIF,
                 .Frames = GIFFrames(),
                 .Codec = Pxgif::Codec()});
    // The metadata hooks mirror each other: TakeJPEGMetadata fills the IPTC list from the markers
    // after a read, and PutIPTCIntoMarkers puts an edited list back before a write.
    t.push_back({.FileType = ioJPEG,
                 .Name = "JPEG Bitmap",
                 .Extensions = "JPG;JPEG;JPE",
                 .LoadExtensions = {".jpg", ".jpeg", ".jpe"},
                 .SaveExtensions = {".jpg", ".jpeg", ".jpe"},
                 .Members = AllPaths,
                 .HeaderRule = pxhrJfif,
                 .HeaderId = "JFIF",
                 .Signatures = {{1, 12, JfifHeader}},
                 .TryRank = 14,
                 .TakeMetadata = TakeJPEGMetadata,
                 .BeforeWrite = PutIPTCIntoMarkers,
                 .DescribeParams = DescribeJPEG,
                 .Codec = Pxjpeg::Codec()});
    t.push_back({.FileType = ioPCX,
                 .Name = "PaintBrush",
                 .Extensions = "PCX",
                 .LoadExtensions = {".pcx"},
                 .SaveExtensions = {".pcx"},
                 .Members = AllPaths,
                 .FileDataLength = true,
                 .HeaderRule = pxhrPcx,
                 .HeaderId = "PCX2",
                 .Signatures = {{3, 12, Pcx2Header}, {4, 4, PcxHeader}, {6, 128, PcxSignature}},
                 .DescribeParams = DescribePCX,
                 .Codec = Pxpcx::Codec()});
    // The bitmap file header is 14 bytes long; a stream with no byte beyond it is not taken for a
    // bitmap.
    t.push_back({.FileType = ioBMP,
                 .Name = "Windows Bitmap",
                 .Extensions = "BMP;DIB;RLE",
                 .LoadExtensions = {".bmp", ".dib", ".rle"},
                 .SaveExtensions = {".bmp", ".dib", ".rle"},
                 .Members = AllPaths,
                 .FileDataLength = true,
                 .StreamLoadSetsDPI = false,
                 .Signatures = {{5, 14, BmpSignature}},
                 .DescribeParams = DescribeBMP,
                 .Codec = Pxbmp::Codec()});
    // There is no fixed signature, so recognition rests on the codec's own test, one rank ahead of
    // the cursor's. FindFileFormat settles the choice between the two by extension when asked to
    // verify.
    t.push_back({.FileType = ioICO,
                 .Name = "Windows Icon",
                 .Extensions = "ICO",
                 .LoadExtensions = {".ico"},
                 .SaveExtensions = {".ico"},
                 .Members = AllPaths,
                 .ReaderMask = true,
                 .StreamLoadSetsDPI = false,
                 .TryRank = 10,
                 .Codec = Pxico::Codec()});
    // No cursor writer exists: cursor saves go through the registry row, which has none.
    t.push_back({.FileType = ioCUR,
                 .Name = "Windows Cursor",
                 .Extensions = "CUR",
                 .Writable = false,
                 .LoadExtensions = {".cur"},
                 .Members = {pxfpLoadFile, pxfpLoadStream},
                 .ReaderMask = true,
                 .StreamLoadSetsDPI = false,
                 .TryRank = 11,
                 .Codec = Pxico::CursorCodec()});
    // The PNG signature is 8 bytes long, so the codec's test is not run on a stream of 8 bytes or
    // fewer.
    t.push_back({.FileType = ioPNG,
                 .Name = "Portable Network Graphics",
                 .Extensions = "PNG",
                 .LoadExtensions = {".png"},
                 .SaveExtensions = {".png"},
                 .Members = AllPaths,
                 .ReaderMask = true,
                 .WriterMask = true,
                 .TryRank = 9,
                 .TryMoreThan = 8,
                 .BeforeFileRead = PresetPNGBackground,
                 .AfterLoad = TakePNGBackground,
                 .DescribeParams = DescribePNG,
                 .Codec = Pxpng::Codec()});
    // Metafiles are drawn, not decoded: their file loads draw them at their own size; their streams
    // go through the registry rows, which read nothing.
    for (const auto& [type, name, ext, dotted] :
         {std::tuple{int32_t(ioWMF), "Windows Metafile", "WMF", ".wmf"},
          std::tuple{int32_t(ioEMF), "Enhanced Windows Metafile", "EMF", ".emf"}})
        t.push_back(
            {.FileType = type,
             .Name = name,
             .Extensions = ext,
             .Writable = false,
             .LoadExtensions = {dotted},
             .Members = {pxfpLoadFile},
             .FileLoad = [](TPxImageIO& IO, const AnsiString& nf) { IO.ImportMetafile(nf, -1, -1); }});
    // Targa files have no signature at their start, so only the codec can judge them, after the
    // fixed tests and those for PNG, icons and cursors.
    t.push_back({.FileType = ioTGA,
                 .Name = "Targa Bitmap",
                 .Extensions = "TGA;TARGA;VDA;ICB;VST;PIX",
                 .LoadExtensions = {".tga", ".targa", ".vda", ".icb", ".vst", ".win"},
                 .SaveExtensions = {".tga", ".targa", ".vda", ".icb", ".vst", ".win"},
                 .Members = AllPaths,
                 .ReaderMask = true,
                 .StreamLoadSetsDPI = false,
                 .WriterMask = true,
                 .TryRank = 12,
                 .DescribeParams = DescribeTGA,
                 .Codec = Pxtga::Codec()});
    t.push_back({.FileType = ioPXM,
                 .Name = "Portable Pixmap, GreyMap, BitMap",
                 .Extensions = "PXM;PPM;PGM;PBM",
                 .LoadExtensions = {".pxm", ".ppm", ".pgm", ".pbm"},
                 .SaveExtensions = {".pxm", ".ppm", ".pgm", ".pbm"},
                 .Members = AllPaths,
                 .TryRank = 13,
                 .Codec = Pxpnm::Codec()});
    t.push_back({.FileType = ioJP2,
                 .Name = "JPEG2000",
                 .Extensions = "JP2",
                 .LoadExtensions = {".jp2"},
                 .SaveExtensions = {".jp2"},
                 .Members = AllPaths,
                 .TryRank = 15,
                 .DescribeParams = DescribeJ2000,
                 .Codec = Pxj2k::CodecJP2()});
    // The bare code stream is a type of its own beside JP2, with its own codec and extensions; the
    // two share only the description.
    t.push_back({.FileType = ioJ2K,
                 .Name = "JPEG2000 Code Stream",
                 .Extensions = "J2K;JPC;J2C",
                 .LoadExtensions = {".j2k", ".jpc", ".j2c"},
                 .SaveExtensions = {".j2k", ".jpc", ".j2c"},
                 .Members = AllPaths,
                 .TryRank = 16,
                 .DescribeParams = DescribeJ2000,
                 .Codec = Pxj2k::CodecJ2K()});
    return t;
}

// Each routine a codec can have must be listed here. A codec offering nothing but an unlisted one
// would be reported as missing by PxGetCodec.
bool CodecEmpty(const TPxCodec& C) {
    return !C.Read && !C.Write && !C.Try && !C.InsertImage && !C.DeleteImages && !C.CountImages &&
           !C.IsAnimated;
}

} // namespace

// The table is built on first use and stays writable, since codecs are exchanged in place.
// FormatOf, Probes and PxGetCodec hand out pointers into it, so rows must not be added or removed
// once it is in use.
std::vector<TPxFormat>& Formats() {
    static std::vector<TPxFormat> table = BuiltinFormats();
    return table;
}

TPxFormat* FormatOf(int32_t FileType) {
    for (TPxFormat& f : Formats())
        if (f.FileType == FileType) return &f;
    return nullptr;
}

// Ext must be in the form LowerExt returns, lower case with its dot. The two lists can differ:
// ".cur" finds the cursor row for loading and gives null for saving.
const TPxFormat* FormatOfExtension(const AnsiString& Ext, bool Save) {
    for (const TPxFormat& f : Formats()) {
        const std::vector<AnsiString>& list = Save ? f.SaveExtensions : f.LoadExtensions;
        if (std::find(list.begin(), list.end(), Ext) != list.end()) return &f;
    }
    return nullptr;
}

// Dresses a registry row as a table format, so that code written for codecs can run it. The
// function pointers are copied into the lambdas, so the result stays usable after the row is
// removed. A null routine leaves its codec member empty.
TPxFormat RegistryFormat(const TPxFileFormatInfo& Row) {
    TPxFormat f;
    f.FileType = Row.FileType;
    if (TPxReadImageStream read = Row.ReadFunction)
        f.Codec.Read = [read](TPxReadArgs& A) {
            read(A.Stream, A.Bitmap, *A.Params, *A.Progress, A.Preview);
        };
    if (TPxWriteImageStream write = Row.WriteFunction)
        f.Codec.Write = [write](TPxWriteArgs& A) { write(A.Stream, A.Bitmap, *A.Params, *A.Progress); };
    return f;
}

// Flattens the rows into one list in rank order, so the tests of one format can lie apart: JPEG
// has ranks 1 and 14. A probe with a null Signature stands for the codec's own test, and a TryRank
// of 0 adds none. The list is built anew at each call and points into the table.
std::vector<TPxProbe> Probes() {
    std::vector<std::pair<int32_t, TPxProbe>> ranked;
    for (const TPxFormat& f : Formats()) {
        for (const TPxSignature& s : f.Signatures)
            ranked.push_back({s.Rank, TPxProbe{&f, &s}});
        if (f.TryRank > 0) ranked.push_back({f.TryRank, TPxProbe{&f, nullptr}});
    }
    // The sort is stable, so tests of equal rank would run in table order.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& A, const auto& B) { return A.first < B.first; });
    std::vector<TPxProbe> r;
    for (const auto& p : ranked)
        r.push_back(p.second);
    return r;
}

// Replaces the codec as a whole: a routine the new one lacks is gone, not kept from the old one. A
// type without a table row is ignored.
void PxRegisterCodec(int32_t FileType, const TPxCodec& Codec) {
    if (TPxFormat* f = FormatOf(FileType)) f->Codec = Codec;
}

// The format's rows stay, so its extensions are still found and its fixed signatures still
// recognise files, but reading through the built-in registry row then aborts.
void PxUnregisterCodec(int32_t FileType) {
    if (TPxFormat* f = FormatOf(FileType)) f->Codec = TPxCodec();
}

// A result promises at least one routine, not a particular one, so callers test for the one they
// need. It points into the table, so a codec registered later shows through the same pointer.
const TPxCodec* PxGetCodec(int32_t FileType) {
    const TPxFormat* f = FormatOf(FileType);
    return f == nullptr || CodecEmpty(f->Codec) ? nullptr : &f->Codec;
}

} // namespace Pximageio
