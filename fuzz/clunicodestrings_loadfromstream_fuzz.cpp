// Wide string list text files (ANSI, or UTF-16 after a byte-order mark) and comma text from untrusted
// bytes.
#include "controls/foundation/clunicodestrings.h"
#include "fuzz/fuzzhelpers.h"

#include <cstdint>
#include <cstdlib>

namespace clunicodestrings_loadfromstream_fuzz {

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    TMemoryStream m;
    Fuzzhelpers::LoadInput(m, Data, Size);
    TClWideStringList l;
    l.LoadFromStream(&m);
    if (m.GetPosition() != static_cast<int64_t>(Size)) std::abort();

    // A Unicode list saves and loads back unchanged.
    l.SetUnicode(true);
    TMemoryStream out;
    l.SaveToStream(&out);
    out.SetPosition(0);
    TClWideStringList back;
    back.LoadFromStream(&out);
    if (!back.Equals(&l)) std::abort();

    TClWideStringList comma;
    comma.SetCommaText(l.GetTextStr());
    comma.SetCommaText(comma.GetCommaText());
    l.SetSorted(true);
    for (int32_t i = 1; i < l.GetCount(); ++i)
        if (l.Get(i - 1) > l.Get(i)) std::abort();
    return 0;
}

} // namespace clunicodestrings_loadfromstream_fuzz
