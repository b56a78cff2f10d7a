// Fuzz target: putting an IPTC block into a JPEG (Pxjpeg::PxJpegInjectIPTC), with a block and with an
// empty list. Every input must give a result without a crash, a read outside the bytes or an
// exception; a copy never grows by more than the block's segment, and a placed block is in the copy.
#include "fuzz/fuzzhelpers.h"
#include "imaging/io/pxjpeg.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace pxjpeg_injectiptc_fuzz {

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    TPxIPTCInfoList list;
    list.AddStringItem(2, 5, "Weather chart");
    list.AddStringItem(2, 120, "Surface analysis");
    std::vector<uint8_t> block;
    list.SaveToStandardBuffer(block, true);
    TPxIPTCInfoList empty;
    for (TPxIPTCInfoList* l : {&list, &empty}) {
        TMemoryStream in, out;
        Fuzzhelpers::LoadInput(in, Data, Size);
        const bool placed = Pxjpeg::PxJpegInjectIPTC(&in, &out, l);
        const std::vector<uint8_t> copy = Fuzzhelpers::StreamBytes(out);
        const size_t segment = l->GetCount() > 0 ? block.size() + 4 : 0;
        if (copy.size() > Size + segment) std::abort();
        if (placed && segment > 0 &&
            std::search(copy.begin(), copy.end(), block.begin(), block.end()) == copy.end())
            std::abort();
    }
    return 0;
}

} // namespace pxjpeg_injectiptc_fuzz
