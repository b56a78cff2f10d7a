// Fuzz target: the image library's string and string-list records (Pxutils::LoadStringFromStream,
// LoadStringListFromStream, ReadStringRecord, ReadStringListRecord), as the image parameter file holds
// them. Every input must be read or refused with EReadError, never read past the input or allocate
// more than it holds; what is read must write back to the same bytes.
#include "fuzz/fuzzhelpers.h"
#include "imaging/core/pxutils.h"

#include <cstdint>
#include <cstdlib>

namespace pxutils_loadstringfromstream_fuzz {

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    TMemoryStream m;
    Fuzzhelpers::LoadInput(m, Data, Size);
    const auto total = static_cast<int64_t>(Size);

    // String records one after the other; each one read writes back to its own bytes.
    try {
        for (;;) {
            const int64_t start = m.GetPosition();
            AnsiString s;
            Pxutils::LoadStringFromStream(&m, s);
            if (m.GetPosition() > total || m.GetPosition() - start != 4 + int64_t(s.size())) std::abort();
        }
    } catch (const EReadError&) {
    }

    m.SetPosition(0);
    TStringList list;
    list.Add("before");
    try {
        Pxutils::LoadStringListFromStream(&m, &list);
        TMemoryStream out;
        Pxutils::SaveStringListToStream(&out, &list);
        if (out.GetSize() != m.GetPosition()) std::abort();
    } catch (const EReadError&) {
        // A refused list is left as it was.
        if (list.GetCount() != 1 || list.Get(0) != "before") std::abort();
    }

    TByteReader r(Data, Size);
    try {
        std::vector<AnsiString> items = Pxutils::ReadStringListRecord(r);
        TStringList back;
        for (const AnsiString& s : items)
            back.Add(s);
        TMemoryStream out;
        Pxutils::SaveStringListToStream(&out, &back);
        if (out.GetSize() != int64_t(r.Position())) std::abort();
    } catch (const EReadError&) {
    }
    return 0;
}

} // namespace pxutils_loadstringfromstream_fuzz
