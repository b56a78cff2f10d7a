// The parameter record of one image: defaults, copies, the params file and the type description.
#include "imaging/io/pximageio_internal.h"

#include "platform/rtl/sysutils.h"

using namespace Pxutils;

namespace {

// ---- Params file writing ----

void WI32(TStream* S, int32_t V) {
    // Four bytes, low byte first, whatever the host's byte order, matching ReadI32LE in ReadBody.
    Classes::WriteI32LE(S, V);
}
void WU8(TStream* S, uint8_t V) {
    S->WriteBuffer(&V, 1);
}
// Stored as exactly 1 or 0, although RBool takes each nonzero byte as true.
void WBool(TStream* S, bool V) {
    WU8(S, V ? 1 : 0);
}
void WF64(TStream* S, double V) {
    // The double goes out as it lies in memory and comes back through ReadF64LE, so the round trip
    // relies on a host that keeps doubles low byte first.
    S->WriteBuffer(&V, 8);
}
// Writes the first three bytes of the struct as they lie in memory. RRGB reads them back as b, g,
// r, so TRGB must keep its members in that order with no gaps, or saved colours come back with
// channels swapped.
void WRGB(TStream* S, const TRGB& C) {
    S->WriteBuffer(&C, 3);
}

// ---- Params file reading ----

TRGB RRGB(TByteReader& R) {
    // The three reads must stay separate statements in this order, because each one moves the
    // reader on by a byte. SaveToStream writes the colour map as one raw block of the same
    // triples, so this serves for map entries as well as single colours.
    TRGB c;
    c.b = R.ReadU8();
    c.g = R.ReadU8();
    c.r = R.ReadU8();
    return c;
}
bool RBool(TByteReader& R) {
    return R.ReadU8() != 0;
}
// An enumeration stored in one byte; a value past Last marks a damaged file.
template <typename E> E REnum(TByteReader& R, E Last) {
    // The raw byte is compared before the cast, so an undefined value never reaches a field. Last
    // has to be the highest enumerator: when an enumeration grows, the matching call in ReadBody
    // must name the new last value, or files holding it are rejected as damaged.
    uint8_t v = R.ReadU8();
    if (v > uint8_t(Last)) throw EReadError("Invalid image parameters value");
    return E(v);
}
void RStringList(TByteReader& R, TStrings* List) {
    // The whole record is read before the list is cleared, so a read that throws leaves the old
    // items in place.
    std::vector<AnsiString> items = ReadStringListRecord(R);
    List->Clear();
    for (const AnsiString& s : items)
        List->Add(s);
}

} // namespace

// Owner may be null, as for the work copy in LoadFromReader. It is only consulted by
// SetDefaultParams, for the bitmap's size and the view's resolution.
TIOParamsVals::TIOParamsVals(TPxImageIO* Owner) : FOwner(Owner) {
    SetDefaultParams();
}

TIOParamsVals::~TIOParamsVals() = default;

// Puts the record back to its starting state, both at construction and on a later call. The list
// objects are cleared rather than created, so they must exist before the constructor's body runs.
// Scalars are set one by one, so a new field needs its line here to be reset too.
void TIOParamsVals::SetDefaultParams() {
    ColorMap.clear();
    FileName.clear();
    FileType = 0;
    BitsPerSample = 8;
    SamplesPerPixel = 3;
    // Size and resolution have no fixed default: they follow the owner's bitmap and attached view.
    // Without an owner, or where it has no bitmap or view, the fields concerned keep the values
    // they had, so a repeated call does not zero them.
    if (FOwner != nullptr) {
        if (TBitmap* b = FOwner->GetBitmap()) {
            Width = b->GetWidth();
            Height = b->GetHeight();
        }
        if (TPxView* v = FOwner->GetAttachedPxImage()) {
            DpiX = v->GetDpiX();
            DpiY = v->GetDpiY();
        }
    }
    // GIF
    GIF_Version = "GIF89a";
    GIF_ImageIndex = 0;
    GIF_XPos = GIF_YPos = 0;
    GIF_DelayTime = 0;
    GIF_FlagTranspColor = false;
    GIF_TranspColor = TRGB();
    GIF_Interlaced = false;
    GIF_WinWidth = GIF_WinHeight = 0;
    GIF_Background = TRGB();
    GIF_Ratio = 0;
    // The LZW routines are taken from the unit-wide defaults when this runs. Changing a default
    // afterwards does not alter this record until SetDefaultParams is called again.
    GIF_LZWDecompFunc = Pximageio::DefGIF_LZWDECOMPFUNC;
    GIF_LZWCompFunc = Pximageio::DefGIF_LZWCOMPFUNC;
    GIF_ImageCount = 0;
    GIF_Comments->Clear();
    // TIFF
    TIFF_Compression = ioTIFF_UNCOMPRESSED;
    TIFF_ImageIndex = 0;
    TIFF_PhotometInterpret = ioTIFF_RGB;
    TIFF_PlanarConf = 1;
    TIFF_XPos = TIFF_YPos = 0;
    TIFF_DocumentName.clear();
    TIFF_ImageDescription.clear();
    TIFF_PageName.clear();
    TIFF_PageNumber = TIFF_PageCount = 0;
    TIFF_Orientation = 1;
    TIFF_LZWDecompFunc = Pximageio::DefTIFF_LZWDECOMPFUNC;
    TIFF_LZWCompFunc = Pximageio::DefTIFF_LZWCOMPFUNC;
    TIFF_EnableAdjustOrientation = false;
    TIFF_JPEGQuality = 80;
    TIFF_ImageCount = 0;
    // JPEG, JPEG 2000, PCX, BMP
    JPEG_ColorSpace = ioJPEG_YCbCr;
    JPEG_Quality = 80;
    JPEG_DCTMethod = ioJPEG_ISLOW;
    JPEG_OptimalHuffman = false;
    JPEG_Smooth = 0;
    JPEG_Progressive = false;
    JPEG_Scale = ioJPEG_FULLSIZE;
    JPEG_MarkerList->Clear();
    JPEG_Scale_Used = 1;
    JPEG_OriginalWidth = JPEG_OriginalHeight = 0;
    J2000_ColorSpace = ioJ2000_RGB;
    J2000_Rate = 1.0;
    J2000_ScalableBy = ioJ2000_Rate;
    PCX_Version = 5;
    PCX_Compression = ioPCX_RLE;
    BMP_Version = ioBMP_BM3;
    BMP_Compression = ioBMP_UNCOMPRESSED;
    // Icon, cursor, PNG, Targa
    ICO_ImageIndex = 0;
    ICO_Background = TRGB{255, 255, 255};
    // All slots are emptied first, then slot 0 alone is filled, so the defaults describe one icon
    // image of 64 x 64 at 8 bits. The order matters: filling afterwards would wipe slot 0.
    ICO_Sizes.fill(TIOICOSize());
    ICO_BitCount.fill(0);
    ICO_Sizes[0] = TIOICOSize{64, 64};
    ICO_BitCount[0] = 8;
    CUR_ImageIndex = 0;
    CUR_XHotSpot = CUR_YHotSpot = 0;
    CUR_Background = TRGB{255, 255, 255};
    PNG_Interlaced = false;
    PNG_Background = TRGB();
    PNG_Filter = ioPNG_FILTER_NONE;
    PNG_Compression = 5;
    TGA_XPos = TGA_YPos = 0;
    TGA_Compressed = true;
    TGA_Descriptor.clear();
    TGA_Author.clear();
    // The default is the current date, so records reset on different days differ in this field
    // even when nothing else was changed.
    TGA_Date = Sysutils::Date();
    TGA_ImageName.clear();
    TGA_Background = TRGB();
    TGA_AspectRatio = 1.0;
    TGA_Gamma = 2.2;
    TGA_GrayLevel = false;
    // The rest
    AVI_FrameCount = AVI_FrameDelayTime = 0;
    IPTC_Info->Clear();
    PXM_Comments->Clear();
    ResetEXIF();
}

// Drops the descriptive content only: comments, markers, IPTC, document and author texts, and
// EXIF. Size, sample layout, compression choices and frame indexes stay, so the record can still
// steer a save. TGA_Date also stays, although the Targa texts around it are cleared.
void TIOParamsVals::ResetInfo() {
    IPTC_Info->Clear();
    JPEG_MarkerList->Clear();
    GIF_Comments->Clear();
    PXM_Comments->Clear();
    TIFF_DocumentName.clear();
    TIFF_ImageDescription.clear();
    TIFF_PageName.clear();
    TGA_Descriptor.clear();
    TGA_Author.clear();
    TGA_ImageName.clear();
    ResetEXIF();
}

void TIOParamsVals::ResetEXIF() {
    EXIF_HasEXIFData = false;
    // Releases the thumbnail and leaves the pointer null, which is why Assign tests it before use
    // and creates one on demand.
    EXIF_Bitmap.reset();
    EXIF_ImageDescription.clear();
    EXIF_Make.clear();
    EXIF_Model.clear();
    EXIF_Orientation = 0;
    EXIF_XResolution = EXIF_YResolution = 0;
    EXIF_ResolutionUnit = 0;
    EXIF_Software.clear();
    EXIF_DateTime.clear();
    EXIF_WhitePoint.fill(0);
    EXIF_PrimaryChromaticities.fill(0);
    EXIF_YCbCrCoefficients.fill(0);
    EXIF_YCbCrPositioning = 0;
    EXIF_ReferenceBlackWhite.fill(0);
    EXIF_Copyright.clear();
    EXIF_ExposureTime = EXIF_FNumber = 0;
    EXIF_ExposureProgram = 0;
    EXIF_ISOSpeedRatings.fill(0);
    EXIF_ExifVersion.clear();
    EXIF_DateTimeOriginal.clear();
    EXIF_DateTimeDigitized.clear();
    EXIF_CompressedBitsPerPixel = EXIF_ShutterSpeedValue = EXIF_ApertureValue = 0;
    EXIF_BrightnessValue = EXIF_ExposureBiasValue = EXIF_MaxApertureValue = EXIF_SubjectDistance = 0;
    EXIF_MeteringMode = EXIF_LightSource = EXIF_Flash = 0;
    EXIF_FocalLength = 0;
    EXIF_SubsecTime.clear();
    EXIF_SubsecTimeOriginal.clear();
    EXIF_SubsecTimeDigitized.clear();
    EXIF_FlashPixVersion.clear();
    EXIF_ColorSpace = EXIF_ExifImageWidth = EXIF_ExifImageHeight = 0;
    EXIF_RelatedSoundFile.clear();
    EXIF_FocalPlaneXResolution = EXIF_FocalPlaneYResolution = 0;
    EXIF_FocalPlaneResolutionUnit = 0;
    EXIF_ExposureIndex = 0;
    EXIF_SensingMethod = EXIF_FileSource = EXIF_SceneType = 0;
    EXIF_UserCommentCode.clear();
    EXIF_UserComment.clear();
}

// Copies field by field and leaves FOwner alone, so a record stays tied to its own component
// whatever it is assigned from. LoadFromReader passes its result through here: a field that
// ReadBody fills but this method omits would be read from the file and then lost. A new field
// therefore needs a line here as well as in the save and read code.
void TIOParamsVals::Assign(const TIOParamsVals* S) {
    // A null source leaves the record as it is. The self test also spares the lists from being
    // assigned from themselves.
    if (S == nullptr || S == this) return;
    BitsPerSample = S->BitsPerSample;
    SamplesPerPixel = S->SamplesPerPixel;
    Width = S->Width;
    Height = S->Height;
    DpiX = S->DpiX;
    DpiY = S->DpiY;
    FileType = S->FileType;
    TIFF_Compression = S->TIFF_Compression;
    TIFF_ImageIndex = S->TIFF_ImageIndex;
    TIFF_PhotometInterpret = S->TIFF_PhotometInterpret;
    TIFF_PlanarConf = S->TIFF_PlanarConf;
    TIFF_XPos = S->TIFF_XPos;
    TIFF_YPos = S->TIFF_YPos;
    TIFF_DocumentName = S->TIFF_DocumentName;
    TIFF_ImageDescription = S->TIFF_ImageDescription;
    TIFF_PageName = S->TIFF_PageName;
    TIFF_PageNumber = S->TIFF_PageNumber;
    TIFF_PageCount = S->TIFF_PageCount;
    TIFF_Orientation = S->TIFF_Orientation;
    TIFF_LZWDecompFunc = S->TIFF_LZWDecompFunc;
    TIFF_LZWCompFunc = S->TIFF_LZWCompFunc;
    TIFF_EnableAdjustOrientation = S->TIFF_EnableAdjustOrientation;
    TIFF_JPEGQuality = S->TIFF_JPEGQuality;
    GIF_Version = S->GIF_Version;
    GIF_ImageIndex = S->GIF_ImageIndex;
    GIF_XPos = S->GIF_XPos;
    GIF_YPos = S->GIF_YPos;
    GIF_DelayTime = S->GIF_DelayTime;
    GIF_FlagTranspColor = S->GIF_FlagTranspColor;
    GIF_TranspColor = S->GIF_TranspColor;
    GIF_Interlaced = S->GIF_Interlaced;
    GIF_WinWidth = S->GIF_WinWidth;
    GIF_WinHeight = S->GIF_WinHeight;
    GIF_Background = S->GIF_Background;
    GIF_Ratio = S->GIF_Ratio;
    // The list's contents are assigned, not its pointer, so each record goes on owning its own
    // list object. The marker, IPTC and PXM lists are handled the same way.
    GIF_Comments->Assign(S->GIF_Comments.get());
    GIF_LZWDecompFunc = S->GIF_LZWDecompFunc;
    GIF_LZWCompFunc = S->GIF_LZWCompFunc;
    JPEG_ColorSpace = S->JPEG_ColorSpace;
    JPEG_Quality = S->JPEG_Quality;
    JPEG_DCTMethod = S->JPEG_DCTMethod;
    JPEG_OptimalHuffman = S->JPEG_OptimalHuffman;
    JPEG_Smooth = S->JPEG_Smooth;
    JPEG_Progressive = S->JPEG_Progressive;
    JPEG_Scale = S->JPEG_Scale;
    JPEG_MarkerList->Assign(S->JPEG_MarkerList.get());
    JPEG_Scale_Used = S->JPEG_Scale_Used;
    JPEG_OriginalWidth = S->JPEG_OriginalWidth;
    JPEG_OriginalHeight = S->JPEG_OriginalHeight;
    J2000_ColorSpace = S->J2000_ColorSpace;
    J2000_Rate = S->J2000_Rate;
    J2000_ScalableBy = S->J2000_ScalableBy;
    PCX_Version = S->PCX_Version;
    PCX_Compression = S->PCX_Compression;
    BMP_Version = S->BMP_Version;
    BMP_Compression = S->BMP_Compression;
    ICO_ImageIndex = S->ICO_ImageIndex;
    ICO_Background = S->ICO_Background;
    CUR_ImageIndex = S->CUR_ImageIndex;
    CUR_XHotSpot = S->CUR_XHotSpot;
    CUR_YHotSpot = S->CUR_YHotSpot;
    CUR_Background = S->CUR_Background;
    PNG_Interlaced = S->PNG_Interlaced;
    PNG_Background = S->PNG_Background;
    PNG_Filter = S->PNG_Filter;
    PNG_Compression = S->PNG_Compression;
    TGA_XPos = S->TGA_XPos;
    TGA_YPos = S->TGA_YPos;
    TGA_Compressed = S->TGA_Compressed;
    TGA_Descriptor = S->TGA_Descriptor;
    TGA_Author = S->TGA_Author;
    TGA_Date = S->TGA_Date;
    TGA_ImageName = S->TGA_ImageName;
    TGA_Background = S->TGA_Background;
    TGA_AspectRatio = S->TGA_AspectRatio;
    TGA_Gamma = S->TGA_Gamma;
    TGA_GrayLevel = S->TGA_GrayLevel;
    IPTC_Info->Assign(S->IPTC_Info.get());
    PXM_Comments->Assign(S->PXM_Comments.get());
    EXIF_HasEXIFData = S->EXIF_HasEXIFData;
    if (S->EXIF_Bitmap) {
        // This record may hold no thumbnail yet, since ResetEXIF leaves the pointer null. Creating
        // one here gives it a bitmap object of its own instead of sharing the source's.
        if (!EXIF_Bitmap) EXIF_Bitmap = std::make_unique<TPxBitmap>();
        EXIF_Bitmap->Assign(S->EXIF_Bitmap.get());
    }
    EXIF_ImageDescription = S->EXIF_ImageDescription;
    EXIF_Make = S->EXIF_Make;
    EXIF_Model = S->EXIF_Model;
    EXIF_Orientation = S->EXIF_Orientation;
    EXIF_XResolution = S->EXIF_XResolution;
    EXIF_YResolution = S->EXIF_YResolution;
    EXIF_ResolutionUnit = S->EXIF_ResolutionUnit;
    EXIF_Software = S->EXIF_Software;
    EXIF_DateTime = S->EXIF_DateTime;
    EXIF_WhitePoint = S->EXIF_WhitePoint;
    EXIF_PrimaryChromaticities = S->EXIF_PrimaryChromaticities;
    EXIF_YCbCrCoefficients = S->EXIF_YCbCrCoefficients;
    EXIF_YCbCrPositioning = S->EXIF_YCbCrPositioning;
    EXIF_ReferenceBlackWhite = S->EXIF_ReferenceBlackWhite;
    EXIF_Copyright = S->EXIF_Copyright;
    EXIF_ExposureTime = S->EXIF_ExposureTime;
    EXIF_FNumber = S->EXIF_FNumber;
    EXIF_ExposureProgram = S->EXIF_ExposureProgram;
    EXIF_ISOSpeedRatings = S->EXIF_ISOSpeedRatings;
    EXIF_ExifVersion = S->EXIF_ExifVersion;
    EXIF_DateTimeOriginal = S->EXIF_DateTimeOriginal;
    EXIF_DateTimeDigitized = S->EXIF_DateTimeDigitized;
    EXIF_CompressedBitsPerPixel = S->EXIF_CompressedBitsPerPixel;
    EXIF_ShutterSpeedValue = S->EXIF_ShutterSpeedValue;
    EXIF_ApertureValue = S->EXIF_ApertureValue;
    EXIF_BrightnessValue = S->EXIF_BrightnessValue;
    EXIF_ExposureBiasValue = S->EXIF_ExposureBiasValue;
    EXIF_MaxApertureValue = S->EXIF_MaxApertureValue;
    EXIF_SubjectDistance = S->EXIF_SubjectDistance;
    EXIF_MeteringMode = S->EXIF_MeteringMode;
    EXIF_LightSource = S->EXIF_LightSource;
    EXIF_Flash = S->EXIF_Flash;
    EXIF_FocalLength = S->EXIF_FocalLength;
    EXIF_SubsecTime = S->EXIF_SubsecTime;
    EXIF_SubsecTimeOriginal = S->EXIF_SubsecTimeOriginal;
    EXIF_SubsecTimeDigitized = S->EXIF_SubsecTimeDigitized;
    EXIF_FlashPixVersion = S->EXIF_FlashPixVersion;
    EXIF_ColorSpace = S->EXIF_ColorSpace;
    EXIF_ExifImageWidth = S->EXIF_ExifImageWidth;
    EXIF_ExifImageHeight = S->EXIF_ExifImageHeight;
    EXIF_RelatedSoundFile = S->EXIF_RelatedSoundFile;
    EXIF_FocalPlaneXResolution = S->EXIF_FocalPlaneXResolution;
    EXIF_FocalPlaneYResolution = S->EXIF_FocalPlaneYResolution;
    EXIF_FocalPlaneResolutionUnit = S->EXIF_FocalPlaneResolutionUnit;
    EXIF_ExposureIndex = S->EXIF_ExposureIndex;
    EXIF_SensingMethod = S->EXIF_SensingMethod;
    EXIF_FileSource = S->EXIF_FileSource;
    EXIF_SceneType = S->EXIF_SceneType;
    EXIF_UserCommentCode = S->EXIF_UserCommentCode;
    EXIF_UserComment = S->EXIF_UserComment;
    AVI_FrameCount = S->AVI_FrameCount;
    AVI_FrameDelayTime = S->AVI_FrameDelayTime;
    FileName = S->FileName;
    ColorMap = S->ColorMap;
    GIF_ImageCount = S->GIF_ImageCount;
    TIFF_ImageCount = S->TIFF_ImageCount;
    ICO_Sizes = S->ICO_Sizes;
    ICO_BitCount = S->ICO_BitCount;
}

// Takes over how an image is encoded without touching which image it is: sample layout,
// compression, quality, interlacing and the LZW routines are copied, while size, resolution,
// FileType, FileName, frame indexes, positions, colour map and texts keep this record's values.
// JPEG_Scale is also left alone.
void TIOParamsVals::AssignCompressionInfo(const TIOParamsVals* S) {
    if (S == nullptr || S == this) return;
    BitsPerSample = S->BitsPerSample;
    SamplesPerPixel = S->SamplesPerPixel;
    TIFF_Compression = S->TIFF_Compression;
    TIFF_PhotometInterpret = S->TIFF_PhotometInterpret;
    TIFF_PlanarConf = S->TIFF_PlanarConf;
    TIFF_Orientation = S->TIFF_Orientation;
    TIFF_LZWDecompFunc = S->TIFF_LZWDecompFunc;
    TIFF_LZWCompFunc = S->TIFF_LZWCompFunc;
    TIFF_EnableAdjustOrientation = S->TIFF_EnableAdjustOrientation;
    TIFF_JPEGQuality = S->TIFF_JPEGQuality;
    GIF_Interlaced = S->GIF_Interlaced;
    GIF_LZWDecompFunc = S->GIF_LZWDecompFunc;
    GIF_LZWCompFunc = S->GIF_LZWCompFunc;
    JPEG_ColorSpace = S->JPEG_ColorSpace;
    JPEG_Quality = S->JPEG_Quality;
    JPEG_DCTMethod = S->JPEG_DCTMethod;
    JPEG_OptimalHuffman = S->JPEG_OptimalHuffman;
    JPEG_Smooth = S->JPEG_Smooth;
    JPEG_Progressive = S->JPEG_Progressive;
    J2000_ColorSpace = S->J2000_ColorSpace;
    J2000_Rate = S->J2000_Rate;
    J2000_ScalableBy = S->J2000_ScalableBy;
    PCX_Version = S->PCX_Version;
    PCX_Compression = S->PCX_Compression;
    BMP_Version = S->BMP_Version;
    BMP_Compression = S->BMP_Compression;
    PNG_Interlaced = S->PNG_Interlaced;
    PNG_Filter = S->PNG_Filter;
    PNG_Compression = S->PNG_Compression;
    TGA_Compressed = S->TGA_Compressed;
    TGA_GrayLevel = S->TGA_GrayLevel;
}

// ---------------------------------------------------------------------------------------------------
// The params file

void TIOParamsVals::SaveToStream(TStream* S) const {
    // The version comes first because ReadBody decides from it which later items to expect.
    // Nothing in the body is tagged, so the order of writes is the format itself: each write needs
    // its read at the same place in ReadBody. An added item calls for a higher ParamsFileVersion
    // and a version test around its read, or existing files are misread from that point on.
    WI32(S, ParamsFileVersion);
    SaveStringToStream(S, FileName);
    WI32(S, FileType);
    // The order inside the braces is the file order and must match the list of pointers in
    // ReadBody.
    for (int32_t v : {BitsPerSample, SamplesPerPixel, Width, Height, DpiX, DpiY})
        WI32(S, v);
    // The count precedes the entries so the reader knows how many follow. The map is written as
    // one block of 3 bytes an entry, which requires TRGB to be exactly 3 bytes: 256 colours make
    // 768 bytes.
    WI32(S, ColorMapCount());
    if (!ColorMap.empty()) S->WriteBuffer(ColorMap.data(), int64_t(ColorMap.size()) * 3);
    // Enumerations take one byte each, which REnum checks against the highest value on reading.
    // Reordering enumerators changes the meaning of files already written.
    WU8(S, TIFF_Compression);
    WI32(S, TIFF_ImageIndex);
    WU8(S, TIFF_PhotometInterpret);
    for (int32_t v : {TIFF_PlanarConf, TIFF_XPos, TIFF_YPos})
        WI32(S, v);
    SaveStringToStream(S, TIFF_DocumentName);
    SaveStringToStream(S, TIFF_ImageDescription);
    SaveStringToStream(S, TIFF_PageName);
    for (int32_t v : {TIFF_PageNumber, TIFF_PageCount, TIFF_ImageCount, TIFF_Orientation, TIFF_JPEGQuality})
        WI32(S, v);
    SaveStringToStream(S, GIF_Version);
    for (int32_t v : {GIF_ImageIndex, GIF_XPos, GIF_YPos, GIF_DelayTime})
        WI32(S, v);
    WBool(S, GIF_FlagTranspColor);
    WRGB(S, GIF_TranspColor);
    WBool(S, GIF_Interlaced);
    WI32(S, GIF_WinWidth);
    WI32(S, GIF_WinHeight);
    WRGB(S, GIF_Background);
    WI32(S, GIF_Ratio);
    WI32(S, GIF_ImageCount);
    SaveStringListToStream(S, GIF_Comments.get());
    WU8(S, JPEG_ColorSpace);
    WI32(S, JPEG_Quality);
    WU8(S, JPEG_DCTMethod);
    WBool(S, JPEG_OptimalHuffman);
    WI32(S, JPEG_Smooth);
    WBool(S, JPEG_Progressive);
    WU8(S, JPEG_Scale);
    JPEG_MarkerList->SaveToStream(S);
    WI32(S, JPEG_OriginalWidth);
    WI32(S, JPEG_OriginalHeight);
    WU8(S, J2000_ColorSpace);
    WF64(S, J2000_Rate);
    WU8(S, J2000_ScalableBy);
    WI32(S, PCX_Version);
    WU8(S, PCX_Compression);
    WU8(S, BMP_Version);
    WU8(S, BMP_Compression);
    WI32(S, ICO_ImageIndex);
    WRGB(S, ICO_Background);
    // All slots are written, used or not, with no count before them: first each size as two Int32
    // values, then all the bit counts. The array lengths are thus part of the format, and changing
    // one shifts everything after it.
    for (const TIOICOSize& sz : ICO_Sizes) {
        WI32(S, sz.cx);
        WI32(S, sz.cy);
    }
    for (int32_t v : ICO_BitCount)
        WI32(S, v);
    for (int32_t v : {CUR_ImageIndex, CUR_XHotSpot, CUR_YHotSpot})
        WI32(S, v);
    WRGB(S, CUR_Background);
    WBool(S, PNG_Interlaced);
    WRGB(S, PNG_Background);
    WU8(S, PNG_Filter);
    WI32(S, PNG_Compression);
    WI32(S, TGA_XPos);
    WI32(S, TGA_YPos);
    WBool(S, TGA_Compressed);
    SaveStringToStream(S, TGA_Descriptor);
    SaveStringToStream(S, TGA_Author);
    WF64(S, TGA_Date);
    SaveStringToStream(S, TGA_ImageName);
    WRGB(S, TGA_Background);
    WF64(S, TGA_AspectRatio);
    WF64(S, TGA_Gamma);
    WBool(S, TGA_GrayLevel);
    IPTC_Info->SaveToStream(S);
    SaveStringListToStream(S, PXM_Comments.get());
    WI32(S, AVI_FrameCount);
    // The body ends here. The EXIF fields, the LZW routines, TIFF_EnableAdjustOrientation and
    // JPEG_Scale_Used are not stored, so a load leaves them as they were in the record.
    WI32(S, AVI_FrameDelayTime);
}

// Reads the body into this record. Items that a file of an older version lacks keep their values.
void TIOParamsVals::ReadBody(TByteReader& R) {
    const int32_t ver = R.ReadI32LE();
    // A file newer than this code is refused, because untagged items it does not know could not be
    // stepped over.
    if (ver < 0 || ver > ParamsFileVersion) throw EReadError("Unsupported image parameters version");
    FileName = ReadStringRecord(R);
    // Versions 0 and 1 hold the type in one byte, later ones in four. Reading the wrong width
    // would shift every item after it.
    FileType = ver <= 1 ? int32_t(R.ReadU8()) : R.ReadI32LE();
    for (int32_t* f : {&BitsPerSample, &SamplesPerPixel, &Width, &Height, &DpiX, &DpiY})
        *f = R.ReadI32LE();
    const int32_t colors = R.ReadI32LE();
    if (colors < 0) throw EReadError("Invalid colour map size");
    // Asks for the bytes of all entries before the loop, so a damaged count is caught before the
    // map grows to match it. The product is formed in 64 bits: 2,000,000,000 entries need
    // 6,000,000,000 bytes, which would wrap in 32.
    R.Require(uint64_t(colors) * 3);
    ColorMap.clear();
    for (int32_t i = 0; i < colors; ++i)
        ColorMap.push_back(RRGB(R));
    TIFF_Compression = REnum(R, ioTIFF_UNKNOWN);
    TIFF_ImageIndex = R.ReadI32LE();
    TIFF_PhotometInterpret = REnum(R, ioTIFF_CIELAB);
    for (int32_t* f : {&TIFF_PlanarConf, &TIFF_XPos, &TIFF_YPos})
        *f = R.ReadI32LE();
    TIFF_DocumentName = ReadStringRecord(R);
    TIFF_ImageDescription = ReadStringRecord(R);
    TIFF_PageName = ReadStringRecord(R);
    TIFF_PageNumber = R.ReadI32LE();
    TIFF_PageCount = R.ReadI32LE();
    // Later additions sit inside their format's block, not at the end of the file, so each test
    // stands where SaveToStream writes the item. After TIFF_PageCount a version 5 file has one
    // Int32 before GIF_Version, a version 9 file two and a version 10 file three.
    if (ver >= 4) TIFF_ImageCount = R.ReadI32LE();
    if (ver >= 6) TIFF_Orientation = R.ReadI32LE();
    if (ver >= 10) TIFF_JPEGQuality = R.ReadI32LE();
    GIF_Version = ReadStringRecord(R);
    for (int32_t* f : {&GIF_ImageIndex, &GIF_XPos, &GIF_YPos, &GIF_DelayTime})
        *f = R.ReadI32LE();
    GIF_FlagTranspColor = RBool(R);
    GIF_TranspColor = RRGB(R);
    GIF_Interlaced = RBool(R);
    GIF_WinWidth = R.ReadI32LE();
    GIF_WinHeight = R.ReadI32LE();
    GIF_Background = RRGB(R);
    GIF_Ratio = R.ReadI32LE();
    if (ver >= 4) GIF_ImageCount = R.ReadI32LE();
    if (ver >= 9) RStringList(R, GIF_Comments.get());
    JPEG_ColorSpace = REnum(R, ioJPEG_YCbCrK);
    JPEG_Quality = R.ReadI32LE();
    JPEG_DCTMethod = REnum(R, ioJPEG_FLOAT);
    JPEG_OptimalHuffman = RBool(R);
    JPEG_Smooth = R.ReadI32LE();
    JPEG_Progressive = RBool(R);
    if (ver >= 1) JPEG_Scale = REnum(R, ioJPEG_EIGHTH);
    if (ver >= 4) JPEG_MarkerList->LoadFromReader(R);
    if (ver >= 7) {
        JPEG_OriginalWidth = R.ReadI32LE();
        JPEG_OriginalHeight = R.ReadI32LE();
    }
    if (ver >= 8) {
        J2000_ColorSpace = REnum(R, ioJ2000_YCbCr);
        J2000_Rate = R.ReadF64LE();
        J2000_ScalableBy = REnum(R, ioJ2000_Resolution);
    }
    PCX_Version = R.ReadI32LE();
    PCX_Compression = REnum(R, ioPCX_RLE);
    BMP_Version = REnum(R, ioBMP_BMOS2V2);
    BMP_Compression = REnum(R, ioBMP_RLE);
    // A version 0 file has 8 bytes here that are not used; they are skipped to keep the reader in
    // step. The index is then set to 0 instead of keeping its former value, unlike other items an
    // old file lacks.
    if (ver >= 1) {
        ICO_ImageIndex = R.ReadI32LE();
    } else {
        R.Skip(8);
        ICO_ImageIndex = 0;
    }
    if (ver >= 3) ICO_Background = RRGB(R);
    // Reads as many slots as the arrays have, with the sizes complete before the bit counts, just
    // as they are written.
    if (ver >= 11) {
        for (TIOICOSize& sz : ICO_Sizes) {
            sz.cx = R.ReadI32LE();
            sz.cy = R.ReadI32LE();
        }
        for (int32_t& v : ICO_BitCount)
            v = R.ReadI32LE();
    }
    if (ver >= 1) {
        CUR_ImageIndex = R.ReadI32LE();
        CUR_XHotSpot = R.ReadI32LE();
        CUR_YHotSpot = R.ReadI32LE();
    } else {
        // Version 0 has 8 bytes at this place too, where later versions have three Int32 values,
        // 12 bytes. Index and hot spot all become 0.
        R.Skip(8);
        CUR_ImageIndex = CUR_XHotSpot = CUR_YHotSpot = 0;
    }
    if (ver >= 3) CUR_Background = RRGB(R);
    PNG_Interlaced = RBool(R);
    PNG_Background = RRGB(R);
    PNG_Filter = REnum(R, ioPNG_FILTER_PAETH);
    PNG_Compression = R.ReadI32LE();
    // The whole Targa block arrived with version 3. For older files the reader goes straight from
    // PNG_Compression to the later version tests.
    if (ver >= 3) {
        TGA_XPos = R.ReadI32LE();
        TGA_YPos = R.ReadI32LE();
        TGA_Compressed = RBool(R);
        TGA_Descriptor = ReadStringRecord(R);
        TGA_Author = ReadStringRecord(R);
        TGA_Date = R.ReadF64LE();
        TGA_ImageName = ReadStringRecord(R);
        TGA_Background = RRGB(R);
        TGA_AspectRatio = R.ReadF64LE();
        TGA_Gamma = R.ReadF64LE();
        TGA_GrayLevel = RBool(R);
    }
    if (ver >= 4) IPTC_Info->LoadFromReader(R);
    if (ver >= 5) RStringList(R, PXM_Comments.get());
    if (ver >= 6) {
        AVI_FrameCount = R.ReadI32LE();
        AVI_FrameDelayTime = R.ReadI32LE();
    }
}

void TIOParamsVals::LoadFromReader(TByteReader& Reader) {
    // The body is read into a copy, so a damaged file changes nothing here.
    TIOParamsVals work(nullptr);
    // The copy starts from this record's present values, not from the defaults, so items that an
    // older file lacks, and fields the file never holds, come back unchanged by the final Assign.
    work.Assign(this);
    work.ReadBody(Reader);
    // Reached only when the whole body was read, since a failure in ReadBody throws past it. The
    // null owner of the copy is not carried over. The reader itself has still moved on after a
    // failure.
    Assign(&work);
}

void TIOParamsVals::LoadFromStream(TStream* Stream) {
    // Wraps the stream in a byte reader and leaves the parsing to LoadFromReader, so stream and
    // file loads keep the same all-or-nothing behaviour.
    Pxmarkers::ParseStreamRecord(Stream, [this](TByteReader& R) { LoadFromReader(R); });
}

// The parameter hides the member of the same name: it is the path of the params file, while
// SaveToStream writes the member, the image's name, into it.
void TIOParamsVals::SaveToFile(const AnsiString& FileName) const {
    Pximageio::TSafeFileWriter w(FileName);
    SaveToStream(w.Stream());
    // Must come last. If SaveToStream throws, this is skipped and a params file already at the
    // target is not replaced by a partial one.
    w.Commit();
}

void TIOParamsVals::LoadFromFile(const AnsiString& FileName) {
    // Other programs may read the file meanwhile but not write to it. After the load the member
    // FileName holds the image name stored in the file, not the path given here.
    TFileStream fs(FileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&fs);
}

// ---------------------------------------------------------------------------------------------------
// Description

AnsiString TIOParamsVals::GetFileTypeStr() const {
    // Stays empty when the type is in neither the registry nor the built-in table.
    AnsiString r;
    // The registry gives the name and its first extension in capitals: a row named "Bitmap" with
    // first extension "bmp" would yield "Bitmap (BMP)".
    if (const TPxFileFormatInfo* row = Pximageio::PxFileFormatGetInfo(FileType))
        r = row->FullName + " (" + Sysutils::UpperCase(Pximageio::PxFileFormatGetExt(FileType, 0)) + ")";
    // Only built-in types have a table row, so a type known just to the registry gets no suffix. A
    // built-in format without DescribeParams is likewise left at name and extension.
    if (const TPxFormat* f = Pximageio::FormatOf(FileType); f != nullptr && f->DescribeParams)
        r += f->DescribeParams(*this);
    return r;
}
