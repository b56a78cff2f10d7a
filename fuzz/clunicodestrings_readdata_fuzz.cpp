// The wide string list's form property data read from untrusted bytes.
#include "controls/foundation/clunicodestrings.h"
#include "fuzz/fuzzhelpers.h"

#include <cstdint>
#include <cstdlib>

namespace clunicodestrings_readdata_fuzz {

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    TMemoryStream m;
    Fuzzhelpers::LoadInput(m, Data, Size);
    TClWideStringList l;
    try {
        l.ReadData(&m);
    } catch (const EReadError&) {
        return 0;
    }
    TMemoryStream out;
    l.WriteData(&out);
    out.SetPosition(0);
    TClWideStringList back;
    back.ReadData(&out);
    if (!back.Equals(&l)) std::abort();
    return 0;
}

} // namespace clunicodestrings_readdata_fuzz
