// Fuzz target: the tree item stream (files, and the "Data" property of a form). Every input must give
// items or a clean EReadError, never a crash, a huge allocation or runaway recursion; the collection
// stays consistent either way, and what was read must write and read back to the same bytes.
#include "controls/tree/cltree_items.h"
#include "fuzz/fuzzhelpers.h"

#include <cstdint>
#include <cstdlib>

namespace cltree_readdata_fuzz {

using Fuzzhelpers::Written;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    TMemoryStream in;
    Fuzzhelpers::LoadInput(in, Data, Size);
    TClTreeItems items(nullptr);
    try {
        items.ReadData(&in);
    } catch (const EReadError&) {
        // The items read before the fault stay, and they are sound.
        if (!items.CheckIntegrity().empty()) std::abort();
        return 0;
    }
    if (!items.CheckIntegrity().empty()) std::abort();
    std::vector<uint8_t> once = Written(items);
    TMemoryStream again;
    Fuzzhelpers::LoadInput(again, once.data(), once.size());
    TClTreeItems back(nullptr);
    back.ReadData(&again);
    if (back.GetCount() != items.GetCount() || Written(back) != once) std::abort();
    return 0;
}

} // namespace cltree_readdata_fuzz
