// Fuzz target: counting the pages of a TIFF file (Pxtiff::TIFFCountPages, the I/O component's page count).
// Every input must give a count between 0 and the most directories its bytes can hold, never a crash, a read
// outside the bytes, an exception or a hang (directory chains that loop included); the stream's position
// is left alone; a file read from a later position counts the same.
#include "fuzz/fuzzhelpers.h"
#include "imaging/io/pxtiff.h"
#include "imaging/io/pxtiff_dir.h"

#include <cstdint>
#include <cstdlib>

namespace pxtiff_countpages_fuzz {

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    TMemoryStream in;
    Fuzzhelpers::LoadInput(in, Data, Size);
    in.SetPosition(0);
    const int32_t pages = Pxtiff::TIFFCountPages(&in);
    if (in.GetPosition() != 0 || pages < 0 || pages > Pxtiff::MaxIFDsIn(int64_t(Size))) std::abort();
    // The same file after a few bytes of something else, read from there.
    TMemoryStream shifted;
    const uint8_t pad[5] = {1, 2, 3, 4, 5};
    shifted.WriteBuffer(pad, 5);
    if (Size > 0) shifted.WriteBuffer(Data, int64_t(Size));
    shifted.SetPosition(5);
    if (Pxtiff::TIFFCountPages(&shifted) != pages || shifted.GetPosition() != 5) std::abort();
    return 0;
}

} // namespace pxtiff_countpages_fuzz
