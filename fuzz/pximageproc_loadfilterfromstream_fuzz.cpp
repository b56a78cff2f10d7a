// Fuzz target: the filter file reader (Pximageproc::LoadFilterFromStream). Every input is read or
// refused; a refused input leaves the caller's filter as it was, an accepted one takes exactly the
// first 43 bytes and writes back to them.
#include "fuzz/fuzzhelpers.h"
#include "imaging/core/pximageproc_filter.h"
#include "imaging/core/pxutils.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace pximageproc_loadfilterfromstream_fuzz {

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    TMemoryStream m;
    Fuzzhelpers::LoadInput(m, Data, Size);
    const TGraphFilter before = Pximageproc::PxFiltPres[fpEmboss];
    TGraphFilter f = before;
    if (!Pximageproc::LoadFilterFromStream(&m, f)) {
        if (!(f == before)) std::abort();
        return 0;
    }
    if (Size < 43 || m.GetPosition() != 43) std::abort();
    TMemoryStream out;
    Pximageproc::SaveFilterToStream(&out, f);
    if (out.GetSize() != 43 || std::memcmp(out.GetMemory(), Data, 43) != 0) std::abort();

    // The filter read is applied to a small picture without reading outside it.
    TPxBitmap b;
    b.Allocate(3, 2, px24RGB);
    for (int32_t y = 0; y < 2; ++y)
        std::memset(b.GetScanLine(y), int(Data[3 + y]), size_t(b.GetRowLen()));
    TProgressRec progress;
    Pximageproc::_ApplyFilter(&b, f, 0, 0, 3, 2, progress);
    return 0;
}

} // namespace pximageproc_loadfilterfromstream_fuzz
