// Fuzz target: reading the stream records of the JPEG marker list and of the IPTC list (LoadFromStream).
// The first byte chooses the list. Every input must load or raise EReadError with the list and the
// stream position unchanged, never crash, read outside the bytes or make a huge allocation.
#include "fuzz/fuzzhelpers.h"
#include "imaging/io/pxmarkers.h"

#include <cstdint>
#include <cstdlib>

namespace pxmarkers_loadfromstream_fuzz {

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    if (Size == 0) return 0;
    TMemoryStream in;
    Fuzzhelpers::LoadInput(in, Data + 1, Size - 1);
    if (Data[0] & 1) {
        TPxIPTCInfoList l;
        l.AddStringItem(2, 5, "before");
        try {
            l.LoadFromStream(&in);
        } catch (const EReadError&) {
            if (l.GetCount() != 1 || l.GetStrings(0) != "before" || in.GetPosition() != 0) std::abort();
            return 0;
        }
        TMemoryStream out;
        l.SaveToStream(&out);
        if (out.GetSize() != in.GetPosition()) std::abort();
    } else {
        TPxMarkerList l;
        l.AddMarker(254, "before", 6);
        try {
            l.LoadFromStream(&in);
        } catch (const EReadError&) {
            if (l.GetCount() != 1 || l.GetMarkerLength(0) != 6 || in.GetPosition() != 0) std::abort();
            return 0;
        }
        TMemoryStream out;
        l.SaveToStream(&out);
        if (out.GetSize() != in.GetPosition()) std::abort();
    }
    return 0;
}

} // namespace pxmarkers_loadfromstream_fuzz
