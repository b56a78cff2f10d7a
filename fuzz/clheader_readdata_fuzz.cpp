// Fuzz target: the header sections' binary form (files, and the "Data" property of a form). Every input
// must give sections or a clean EReadError, never a crash, a huge allocation or a parent cycle; what was
// read must write and read back to the same bytes.
#include "controls/tree/clheader.h"
#include "fuzz/fuzzhelpers.h"

#include <cstdint>
#include <cstdlib>

namespace clheader_readdata_fuzz {

using Fuzzhelpers::Written;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    TMemoryStream in;
    Fuzzhelpers::LoadInput(in, Data, Size);
    TClHeaderSections sections(nullptr);
    try {
        sections.ReadData(&in);
    } catch (const EReadError&) {
        return 0;
    }
    for (int32_t i = 0; i < sections.GetCount(); ++i) {
        TClHeaderSection* s = sections.GetSectionByPos(i);
        TClHeaderSection* parent = s->GetParentSection();
        // Parents are sections of this collection and never lead back to the section.
        if (parent && (parent->GetPosition() < 0 || parent->IsSelfOrAncestor(s))) std::abort();
        s->GetVisible();
        s->GetRight();
    }
    std::vector<uint8_t> once = Written(sections);
    TMemoryStream again;
    Fuzzhelpers::LoadInput(again, once.data(), once.size());
    TClHeaderSections back(nullptr);
    back.ReadData(&again);
    if (Written(back) != once) std::abort();
    return 0;
}

} // namespace clheader_readdata_fuzz
