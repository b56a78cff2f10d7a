// Fuzz target: the TIFF page edits (Pxtiff::_DeleteTIFFImStreamGroup, _ExtractTIFFImStream,
// _InsertTIFFImStream, _AppendTIFFImStream) and the page count they start from. Every input must give a clean result,
// never a crash, a read outside the bytes, an exception or a file that grows without bound; what an
// edit writes must itself be a TIFF holding the pages the edit reports: an extracted page counts one
// page, a delete keeps at most the pages there were and the file it leaves counts what it returned,
// a file inserted into itself counts the pages of both.
#include "fuzz/fuzzhelpers.h"
#include "imaging/io/pxtiff.h"
#include "imaging/io/pxtiff_write.h"

#include <cstdint>
#include <cstdlib>

namespace pxtiff_edit_fuzz {

namespace {

int32_t Count(TMemoryStream& S) {
    S.SetPosition(0);
    return Pxtiff::TIFFCountPages(&S);
}

// The file an edit built must stay within a few times its source.
void CheckSize(TMemoryStream& Out, size_t Source) {
    if (uint64_t(Out.GetSize()) > 2 * uint64_t(Source) + (1 << 17)) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    TMemoryStream in;
    Fuzzhelpers::LoadInput(in, Data, Size);
    const int32_t pages = Count(in);
    if (pages < 0 || in.GetPosition() != 0) std::abort();

    for (int32_t i = 0; i < 3; ++i) {
        TMemoryStream one;
        const bool made = Pxtiff::_ExtractTIFFImStream(&in, i, &one);
        if (made != (one.GetSize() > 0) || (i >= pages && made)) std::abort();
        CheckSize(one, Size);
        if (made && Count(one) != 1) std::abort();
    }

    TMemoryStream both;
    const int32_t inserted = Pxtiff::_InsertTIFFImStream(&in, &in, pages > 0 ? 1 : 0, &both);
    CheckSize(both, 2 * Size);
    if (inserted > pages || (inserted >= 0 && Count(both) > 2 * pages)) std::abort();

    // The pages from the second on appended to the file itself, as a save keeps the pages a load left
    // unread: a refusal leaves the file as it was, and what grows stays within the copies' bound.
    TMemoryStream grown;
    Fuzzhelpers::LoadInput(grown, Data, Size);
    const int32_t copied = Pxtiff::_AppendTIFFImStream(&grown, &in, 1);
    if (copied < 0 && uint64_t(grown.GetSize()) != uint64_t(Size)) std::abort();
    if (uint64_t(grown.GetSize()) > uint64_t(Size) + 1 + Pxtiff::MaxAppendBytes) std::abort();

    TMemoryStream edited;
    Fuzzhelpers::LoadInput(edited, Data, Size);
    const int32_t kept = Pxtiff::_DeleteTIFFImStreamGroup(&edited, {Size % 2 == 0 ? 0 : 1, 0});
    CheckSize(edited, Size);
    if (kept > pages || Count(edited) != kept) std::abort();
    return 0;
}

} // namespace pxtiff_edit_fuzz
