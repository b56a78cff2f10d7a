// The Exif reader and the tag reader object of the TIFF unit.
#include "imaging/io/pxtiff_exif.h"

#include "platform/rtl/sysutils.h"

// ---------------------------------------------------------------------------------------------------
// TPxTifTagsReader

TPxTifTagsReader::TPxTifTagsReader(const AnsiString& FileName, int32_t ImageIndex)
    : FOwnedStream(std::make_unique<TFileStream>(FileName, uint16_t(fmOpenRead | fmShareDenyWrite))) {
    Load(FOwnedStream.get(), ImageIndex);
}

TPxTifTagsReader::TPxTifTagsReader(TStream* Stream, int32_t ImageIndex) {
    Load(Stream, ImageIndex);
}

TPxTifTagsReader::~TPxTifTagsReader() {
    Pxtiff::TIFFFreeTags(FEnv);
}

void TPxTifTagsReader::Load(TStream* Stream, int32_t ImageIndex) {
    FLoaded = Pxtiff::TIFFLoadTags(Stream, FPageCount, ImageIndex, FEnv);
    if (!FLoaded) Pxtiff::TIFFFreeTags(FEnv);
}

bool TPxTifTagsReader::TagExists(int32_t Tag) const {
    return Pxtiff::TIFFFindTAG(uint16_t(Tag), FEnv) >= 0;
}
int32_t TPxTifTagsReader::TagLength(int32_t Tag) const {
    return int32_t(Pxtiff::TIFFGetDataLength(FEnv, uint16_t(Tag)));
}
int32_t TPxTifTagsReader::GetInteger(int32_t Tag) const {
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
    return Pxtiff::TIFFReadRawData(FEnv, uint16_t(Tag), length);
}
AnsiString TPxTifTagsReader::GetString(int32_t Tag) const {
    return Pxtiff::TIFFReadString(FEnv, uint16_t(Tag));
}
AnsiString TPxTifTagsReader::GetMiniString(int32_t Tag) const {
    return Pxtiff::TIFFReadMiniString(FEnv, uint16_t(Tag));
}
