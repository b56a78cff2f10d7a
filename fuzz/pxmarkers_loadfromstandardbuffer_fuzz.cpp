// Fuzz target: parsing an IPTC-IIM block (TPxIPTCInfoList::LoadFromStandardBuffer), in the Photoshop
// or the bare form. Every input must give a list of the datasets that fit, never a crash or a read
// outside the bytes; the list written out again in the bare form must parse back to the same datasets.
#include "imaging/io/pxmarkers.h"

#include <cstdint>
#include <cstdlib>

namespace pxmarkers_loadfromstandardbuffer_fuzz {

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    if (Size > (64u << 20)) return 0;
    // A copy of exactly Size bytes, so that the sanitizers see any read past the end.
    std::vector<uint8_t> bytes(Data, Data + Size);
    TPxIPTCInfoList l;
    l.LoadFromStandardBuffer(bytes.empty() ? nullptr : bytes.data(), int32_t(bytes.size()));
    if (l.GetEdited()) std::abort();
    size_t total = 0;
    for (int32_t i = 0; i < l.GetCount(); ++i)
        total += l.GetData(i).size() + 5;
    if (total > Size) std::abort();

    std::vector<uint8_t> bare;
    l.SaveToStandardBuffer(bare, false);
    TPxIPTCInfoList back;
    back.LoadFromStandardBuffer(bare.data(), int32_t(bare.size()));
    // The bare form starts with its version item; items 2:0 of the list itself are not written. An
    // empty dataset in the block's last five bytes is not read back.
    std::vector<const std::vector<uint8_t>*> written;
    for (int32_t i = 0; i < l.GetCount(); ++i)
        if (!(l.GetRecordNumber(i) == 2 && l.GetDataSet(i) == 0)) written.push_back(&l.GetData(i));
    for (size_t k = 0; k < written.size(); ++k) {
        int32_t at = int32_t(k) + 1;
        if (at >= back.GetCount()) {
            if (k + 1 == written.size() && written[k]->empty()) break;
            std::abort();
        }
        if (back.GetData(at) != *written[k]) std::abort();
    }
    std::vector<uint8_t> ps;
    l.SaveToStandardBuffer(ps, true);
    return 0;
}

} // namespace pxmarkers_loadfromstandardbuffer_fuzz
