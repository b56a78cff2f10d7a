// Stream strings and text lines read from untrusted bytes: every reader must refuse damage cleanly.
#include "controls/foundation/cltools.h"
#include "fuzz/fuzzhelpers.h"

#include <cstdint>
#include <cstdlib>

namespace cltools_streamstrings_fuzz {

// Runs four string readers over the same bytes, rewinding before each so that all start at the
// first byte. Each loop goes on until its reader returns false.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    TMemoryStream m;
    Fuzzhelpers::LoadInput(m, Data, Size);
    auto total = static_cast<int64_t>(Size);

    AnsiString s;
    while (Cltools::ReadStringFromStream(&m, s))
        if (m.GetPosition() > total) std::abort();

    m.SetPosition(0);
    WideString w;
    while (Cltools::ReadWideStringFromStream(&m, w))
        if (m.GetPosition() > total) std::abort();

    m.SetPosition(0);
    while (Cltools::ReadFStringFromStream(&m, w)) {
    }

    m.SetPosition(0);
    // The cap ends the loop even if the reader keeps returning true without advancing, since an
    // unchanged position passes the check below.
    for (int lines = 0; lines < 100000; ++lines) {
        int64_t before = m.GetPosition();
        bool more = Cltools::ReadTextFromStream(&m, s);
        if (m.GetPosition() < before || m.GetPosition() > total) std::abort();
        if (!more) break;
    }
    return 0;
}

} // namespace cltools_streamstrings_fuzz
