// Fuzz target: reading Exif blocks (Pxtiff::LoadEXIFFromStandardBuffer) as a JPEG's APP1 marker hands them
// over. Inputs that do not begin with the Exif identifier are tried both as they are (refused, nothing
// changed) and behind the identifier, so that every input reaches the TIFF structure. Every block must be
// read or refused without a crash, a read outside the bytes or an exception; an accepted block always
// marks the record as holding Exif data and leaves a thumbnail bitmap.
#include "imaging/io/pxtiff_exif.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace pxtiff_exif_loadexif_fuzz {

namespace {

bool StartsExif(const std::vector<uint8_t>& B) {
    return B.size() >= 6 && std::memcmp(B.data(), "Exif\0", 5) == 0;
}

void Load(const std::vector<uint8_t>& Block) {
    TIOParamsVals params(nullptr);
    params.EXIF_Make = "unchanged";
    const bool accepted = Pxtiff::LoadEXIFFromStandardBuffer(Block.data(), int32_t(Block.size()), params);
    if (accepted != StartsExif(Block)) std::abort();
    if (!accepted && (params.EXIF_HasEXIFData || params.EXIF_Make != "unchanged" || params.EXIF_Bitmap))
        std::abort();
    if (accepted && (!params.EXIF_HasEXIFData || !params.EXIF_Bitmap)) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const std::vector<uint8_t> input(Data, Data + Size);
    Load(input);
    if (!StartsExif(input)) {
        std::vector<uint8_t> block = {'E', 'x', 'i', 'f', 0, 0};
        block.insert(block.end(), input.begin(), input.end());
        Load(block);
    }
    return 0;
}

} // namespace pxtiff_exif_loadexif_fuzz
