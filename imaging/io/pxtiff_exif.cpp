// The Exif reader and the tag reader object of the TIFF unit.
#include "imaging/io/pxtiff_exif.h"

#include "imaging/io/pxtiff.h"
#include "platform/rtl/sysutils.h"

#include <atomic>
#include <cstring>

// ---------------------------------------------------------------------------------------------------
// TPxTifTagsReader

TPxTifTagsReader::TPxTifTagsReader(const AnsiString& FileName, int32_t ImageIndex)
    : FOwnedStream(std::make_unique<TFileStream>(FileName, uint16_t(fmOpenRead | fmShareDenyWrite))) {
    // The destructor closes this file through FOwnedStream. If Load throws, the destructor body
    // does not run, but the already built unique_ptr still releases the stream.
    Load(FOwnedStream.get(), ImageIndex);
}

TPxTifTagsReader::TPxTifTagsReader(TStream* Stream, int32_t ImageIndex) {
    // FOwnedStream stays null here, so destroying the reader leaves the caller's stream alone.
    Load(Stream, ImageIndex);
}

TPxTifTagsReader::~TPxTifTagsReader() {
    // Runs before the members are destroyed, so an owned stream still exists here. After a failed
    // load this is the second call on the same FEnv.
    Pxtiff::TIFFFreeTags(FEnv);
}

void TPxTifTagsReader::Load(TStream* Stream, int32_t ImageIndex) {
    FLoaded = Pxtiff::TIFFLoadTags(Stream, FPageCount, ImageIndex, FEnv);
    // The getters query FEnv without looking at FLoaded, so whatever a failed load left there has
    // to go.
    if (!FLoaded) Pxtiff::TIFFFreeTags(FEnv);
}

bool TPxTifTagsReader::TagExists(int32_t Tag) const {
    // The result is an index, so 0 is a hit and only a negative value means absent. Tag is cut to
    // 16 bits here and in the getters below: 65792 would ask for tag 256.
    return Pxtiff::TIFFFindTAG(uint16_t(Tag), FEnv) >= 0;
}
int32_t TPxTifTagsReader::TagLength(int32_t Tag) const {
    return int32_t(Pxtiff::TIFFGetDataLength(FEnv, uint16_t(Tag)));
}
int32_t TPxTifTagsReader::GetInteger(int32_t Tag) const {
    // An absent tag gives 0, the same as a stored 0; TagExists tells them apart.
    return Pxtiff::TIFFReadSingleValDef(FEnv, uint16_t(Tag), 0);
}
int32_t TPxTifTagsReader::GetIntegerIndexed(int32_t Tag, int32_t Index) const {
    return Pxtiff::TIFFReadIndexValN(FEnv, uint16_t(Tag), Index);
}
double TPxTifTagsReader::GetRational(int32_t Tag) const {
    return Pxtiff::TIFFReadSingleRational(FEnv, uint16_t(Tag));
}
double TPxTifTagsReader::GetRationalIndexed(int32_t Tag, int32_t Index) const {
    return Pxtiff::TIFFReadRationalIndex(FEnv, uint16_t(Tag), Index);
}
int32_t TPxTifTagsReader::GetIntegerArray(int32_t Tag, std::vector<int32_t>& Values) const {
    return Pxtiff::TIFFReadArrayIntegers(FEnv, Values, uint16_t(Tag));
}
std::vector<uint8_t> TPxTifTagsReader::GetRawData(int32_t Tag) const {
    int32_t length = 0;
    // The length output is dropped because the vector's size carries it.
    return Pxtiff::TIFFReadRawData(FEnv, uint16_t(Tag), length);
}
AnsiString TPxTifTagsReader::GetString(int32_t Tag) const {
    return Pxtiff::TIFFReadString(FEnv, uint16_t(Tag));
}
AnsiString TPxTifTagsReader::GetMiniString(int32_t Tag) const {
    return Pxtiff::TIFFReadMiniString(FEnv, uint16_t(Tag));
}

// ---------------------------------------------------------------------------------------------------
// Exif

namespace Pxtiff {

namespace {

// "Exif" and the two bytes that end the identifier; the TIFF structure follows.
constexpr int32_t ExifHeaderSize = 6;

// Reads one page of the Exif block's TIFF structure into the thumbnail bitmap and Params. The reader's
// failures stay here: a block damaged past some point still gives what was read before it.
void ReadExifPage(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals& Params) {
    // TIFFReadStream reports failure by setting the abort flag. A fresh flag for each call keeps a
    // failed first page from stopping the thumbnail pass, and keeps both from aborting the
    // caller's own load.
    std::atomic<bool> aborting{false};
    TProgressRec progress;
    progress.Aborting = &aborting;
    std::unique_ptr<TPxMask> noMask;
    int32_t pages = 0;
    // The header is read from the current position, which is the stream's end after the block was
    // written and arbitrary after an earlier pass.
    Stream->SetPosition(0);
    try {
        // Params.TIFF_ImageIndex selects the page. EReadError is already turned into a failure
        // inside; the handler below takes the other exceptions.
        TIFFReadStream(Bitmap, Stream, pages, &Params, progress, false, noMask, true, true);
    } catch (const Exception&) {
        // A stream error inside the block counts as a damaged block: what was read is kept.
    }
}

// The Exif fields the page reader put into the temporary record, as the target takes them.
void CopyExifFields(const TIOParamsVals& S, TIOParamsVals& D) {
    // The page reader stores tag 270 only under the TIFF name, hence the differing source field.
    D.EXIF_ImageDescription = S.TIFF_ImageDescription;
    // A field that FillParams or FillExif gains must be added to this list too, or it stays behind
    // in the temporary record.
    D.EXIF_Make = S.EXIF_Make;
    D.EXIF_Model = S.EXIF_Model;
    D.EXIF_Orientation = S.EXIF_Orientation;
    D.EXIF_XResolution = S.EXIF_XResolution;
    D.EXIF_YResolution = S.EXIF_YResolution;
    D.EXIF_ResolutionUnit = S.EXIF_ResolutionUnit;
    D.EXIF_Software = S.EXIF_Software;
    D.EXIF_DateTime = S.EXIF_DateTime;
    D.EXIF_WhitePoint = S.EXIF_WhitePoint;
    D.EXIF_PrimaryChromaticities = S.EXIF_PrimaryChromaticities;
    D.EXIF_YCbCrCoefficients = S.EXIF_YCbCrCoefficients;
    D.EXIF_YCbCrPositioning = S.EXIF_YCbCrPositioning;
    D.EXIF_ReferenceBlackWhite = S.EXIF_ReferenceBlackWhite;
    D.EXIF_Copyright = S.EXIF_Copyright;
    D.EXIF_ExposureTime = S.EXIF_ExposureTime;
    D.EXIF_FNumber = S.EXIF_FNumber;
    D.EXIF_ExposureProgram = S.EXIF_ExposureProgram;
    D.EXIF_ISOSpeedRatings = S.EXIF_ISOSpeedRatings;
    D.EXIF_ExifVersion = S.EXIF_ExifVersion;
    D.EXIF_DateTimeOriginal = S.EXIF_DateTimeOriginal;
    D.EXIF_DateTimeDigitized = S.EXIF_DateTimeDigitized;
    D.EXIF_CompressedBitsPerPixel = S.EXIF_CompressedBitsPerPixel;
    D.EXIF_ShutterSpeedValue = S.EXIF_ShutterSpeedValue;
    D.EXIF_ApertureValue = S.EXIF_ApertureValue;
    D.EXIF_BrightnessValue = S.EXIF_BrightnessValue;
    D.EXIF_ExposureBiasValue = S.EXIF_ExposureBiasValue;
    D.EXIF_MaxApertureValue = S.EXIF_MaxApertureValue;
    D.EXIF_SubjectDistance = S.EXIF_SubjectDistance;
    D.EXIF_MeteringMode = S.EXIF_MeteringMode;
    D.EXIF_LightSource = S.EXIF_LightSource;
    D.EXIF_Flash = S.EXIF_Flash;
    D.EXIF_FocalLength = S.EXIF_FocalLength;
    D.EXIF_SubsecTime = S.EXIF_SubsecTime;
    D.EXIF_SubsecTimeOriginal = S.EXIF_SubsecTimeOriginal;
    D.EXIF_SubsecTimeDigitized = S.EXIF_SubsecTimeDigitized;
    D.EXIF_FlashPixVersion = S.EXIF_FlashPixVersion;
    D.EXIF_ColorSpace = S.EXIF_ColorSpace;
    D.EXIF_ExifImageWidth = S.EXIF_ExifImageWidth;
    D.EXIF_ExifImageHeight = S.EXIF_ExifImageHeight;
    D.EXIF_RelatedSoundFile = S.EXIF_RelatedSoundFile;
    D.EXIF_FocalPlaneXResolution = S.EXIF_FocalPlaneXResolution;
    D.EXIF_FocalPlaneYResolution = S.EXIF_FocalPlaneYResolution;
    D.EXIF_FocalPlaneResolutionUnit = S.EXIF_FocalPlaneResolutionUnit;
    D.EXIF_ExposureIndex = S.EXIF_ExposureIndex;
    D.EXIF_SensingMethod = S.EXIF_SensingMethod;
    D.EXIF_FileSource = S.EXIF_FileSource;
    D.EXIF_SceneType = S.EXIF_SceneType;
    // The page reader splits tag 37510: its first 8 characters are the code, the rest the comment,
    // which is empty when nothing follows.
    D.EXIF_UserCommentCode = S.EXIF_UserCommentCode;
    D.EXIF_UserComment = S.EXIF_UserComment;
}

} // namespace

bool LoadEXIFFromStandardBuffer(const void* Buffer, int32_t Length, TIOParamsVals& IOParams) {
    const auto* bytes = static_cast<const uint8_t*>(Buffer);
    // The length test comes first so that memcmp stays inside the buffer. The sixth byte is not
    // compared.
    if (bytes == nullptr || Length < ExifHeaderSize || std::memcmp(bytes, "Exif\0", 5) != 0) return false;
    // The page reader also overwrites size, resolution and IPTC data, which in IOParams belong to
    // the enclosing image; a separate record shields them.
    TIOParamsVals temp(IOParams.GetOwner());
    TMemoryStream stream;
    // Offsets in the block count from its TIFF header, so dropping the 6 identifier bytes puts
    // that header at position 0. A 20-byte block leaves 14 bytes.
    if (Length > ExifHeaderSize) stream.WriteBuffer(bytes + ExifHeaderSize, Length - ExifHeaderSize);
    if (!IOParams.EXIF_Bitmap) IOParams.EXIF_Bitmap = std::make_unique<TPxBitmap>();

    // A first page without width or height fails in ReadPage, but only after FillParams and
    // FillExif have filled temp, so its fields still arrive.
    ReadExifPage(&stream, IOParams.EXIF_Bitmap.get(), temp);
    IOParams.EXIF_HasEXIFData = true;
    // Must precede the second pass, which refills temp from the thumbnail's page and blanks the
    // Exif fields when that page has no Exif sub-directory.
    CopyExifFields(temp, IOParams);

    // Page 1 of the block is its thumbnail.
    temp.TIFF_ImageIndex = 1;
    // Without a page 1 the reader returns before it touches the bitmap. A compression 6 thumbnail
    // takes its size from its JPEG stream.
    ReadExifPage(&stream, IOParams.EXIF_Bitmap.get(), temp);
    return true;
}

} // namespace Pxtiff
