// Kelvor image library, TIFF unit: the Exif reader and the tag reader object.
//
// LoadEXIFFromStandardBuffer reads a JPEG's Exif APP1 block through the TIFF page reader; TPxTifTagsReader
// reads single tags of one page of a TIFF file or stream through the tag routines of pxtiff_dir.h.
#pragma once

#include "imaging/io/pximageio.h"
#include "imaging/io/pxtiff_dir.h"

#include <cstdint>
#include <memory>
#include <vector>

// Reads single tags of one page of a TIFF file or stream.
class TPxTifTagsReader : public TObject {
public:
    // Opens the file for reading (others may not write it meanwhile) and owns that stream; raises the
    // file stream's EFOpenError when it cannot be opened.
    TPxTifTagsReader(const AnsiString& FileName, int32_t ImageIndex);
    // Reads from a stream it does not own, with the TIFF header at the stream's position.
    TPxTifTagsReader(TStream* Stream, int32_t ImageIndex);
    ~TPxTifTagsReader() override;
    TPxTifTagsReader(const TPxTifTagsReader&) = delete;
    TPxTifTagsReader& operator=(const TPxTifTagsReader&) = delete;
    AnsiString ClassName() const override { return "TPxTifTagsReader"; }

    // Whether the page was found (a valid header and the page in the chain); without it every tag reads
    // as absent.
    bool GetLoaded() const { return FLoaded; }
    // The pages the file's chain holds.
    int32_t GetPageCount() const { return FPageCount; }

    bool TagExists(int32_t Tag) const;
    int32_t TagLength(int32_t Tag) const;
    int32_t GetInteger(int32_t Tag) const;
    int32_t GetIntegerIndexed(int32_t Tag, int32_t Index) const;
    double GetRational(int32_t Tag) const;
    double GetRationalIndexed(int32_t Tag, int32_t Index) const;
    int32_t GetIntegerArray(int32_t Tag, std::vector<int32_t>& Values) const;
    std::vector<uint8_t> GetRawData(int32_t Tag) const;
    AnsiString GetString(int32_t Tag) const;
    AnsiString GetMiniString(int32_t Tag) const;

private:
    void Load(TStream* Stream, int32_t ImageIndex);

    std::unique_ptr<TStream> FOwnedStream;
    TTIFFEnv FEnv;
    int32_t FPageCount = 0;
    bool FLoaded = false;
};

namespace Pxtiff {

// Reads an Exif APP1 block ("Exif", 0, 0 and a TIFF structure) into the EXIF fields of IOParams and its
// thumbnail (page 1) into IOParams.EXIF_Bitmap. False (nothing changed) when the block does not begin with
// "Exif" and 0; a damaged TIFF structure inside still sets EXIF_HasEXIFData and copies what was read.
bool LoadEXIFFromStandardBuffer(const void* Buffer, int32_t Length, TIOParamsVals& IOParams);

} // namespace Pxtiff
