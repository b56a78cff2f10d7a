// The wide string array's binary form read from untrusted bytes.
#include "controls/foundation/clunicodestrings.h"
#include "fuzz/fuzzhelpers.h"

#include <cstdint>
#include <cstdlib>

namespace clunicodestrings_binarystream_fuzz {

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    TMemoryStream m;
    Fuzzhelpers::LoadInput(m, Data, Size);
    TClWideStringArray a;
    try {
        a.LoadFromBinaryStream(&m);
    } catch (const EReadError&) {
        // Damaged input is refused; what was read before stays.
    }
    if (a.GetCount() > static_cast<int64_t>(Size)) std::abort();
    // What was read saves and reads back to the same entries.
    a.SetStoreAssociatedData(true);
    TMemoryStream out;
    a.SaveToBinaryStream(&out);
    out.SetPosition(0);
    TClWideStringArray b;
    b.LoadFromBinaryStream(&out);
    if (!b.Equals(&a)) std::abort();
    for (int32_t i = 0; i < a.GetCount(); ++i)
        if (static_cast<uint32_t>(reinterpret_cast<uintptr_t>(a.GetObject(i))) !=
            static_cast<uint32_t>(reinterpret_cast<uintptr_t>(b.GetObject(i))))
            std::abort();
    return 0;
}

} // namespace clunicodestrings_binarystream_fuzz
