// The "454C" text form of byte blocks and the escape forms, read from untrusted text.
#include "controls/foundation/clstrutils.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace clstrutils_str2data_fuzz {

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    AnsiString text(reinterpret_cast<const char*>(Data), Size);
    void* buffer = nullptr;
    int32_t size = 0;
    bool ok = Clstrutils::Str2Data(text, buffer, size);
    // A block is never larger than the text could describe.
    if (size > static_cast<int64_t>(Size)) std::abort();
    if (ok) {
        AnsiString again = Clstrutils::Data2Str(buffer, size);
        void* second = nullptr;
        int32_t size2 = 0;
        if (!Clstrutils::Str2Data(again, second, size2) || size2 != size) std::abort();
        if (size > 0 && std::memcmp(buffer, second, static_cast<size_t>(size)) != 0) std::abort();
        std::free(second);
    }
    std::free(buffer);

    try {
        Clstrutils::UnEscapeString(text, '%');
    } catch (const EConvertError&) {
    }
    if (Clstrutils::UnEscapeString(Clstrutils::EscapeURLString(text, '%'), '%') != text) std::abort();
    Clstrutils::H2DDef(text, 0);
    Clstrutils::PrettyStrToCurr(text);
    Clstrutils::FileNameLike(text, text.substr(0, text.size() / 2));
    return 0;
}

} // namespace clstrutils_str2data_fuzz
