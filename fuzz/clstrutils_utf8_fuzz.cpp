// UTF-8 to UTF-16 conversion and the legality test on untrusted bytes, with end positions taken from
// the input (they may lie beyond the strings).
#include "controls/foundation/clstrutils.h"

#include <cstdint>
#include <cstdlib>

namespace clstrutils_utf8_fuzz {

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    if (Size < 3) return 0;
    auto sourceEnd = static_cast<int32_t>(Data[0]) * 4 - 8;
    auto targetRoom = static_cast<size_t>(Data[1]);
    auto flags = (Data[2] & 1) ? lenientConversion : strictConversion;
    AnsiString source(reinterpret_cast<const char*>(Data + 3), Size - 3);

    WideString target(targetRoom, u'?');
    Clstrutils::ConvertUTF8toUTF16(source, sourceEnd, target,
                                   static_cast<int32_t>(targetRoom) + 1 + Data[2] / 2, flags);
    if (target.size() != targetRoom) std::abort();

    AnsiString back(targetRoom * 3, '\0');
    Clstrutils::ConvertUTF16toUTF8(target, static_cast<int32_t>(target.size()) + 1 + Data[2], back,
                                   static_cast<int32_t>(back.size()) + 1, flags);
    if (back.size() != targetRoom * 3) std::abort();

    for (size_t i = 0; i < source.size(); ++i)
        Clstrutils::isLegalUTF8Sequence(source.substr(i),
                                        static_cast<uint32_t>(source.size() - i + Data[0] % 3));
    return 0;
}

} // namespace clstrutils_utf8_fuzz
