// Fuzz target: the reader of the registry's hive files. A hive file may be damaged or edited by
// hand; every input must be accepted or rejected cleanly, never crash or hang.
#include "platform/rtl/registry.h"

#include <cstdint>

namespace registry_hive_fuzz {

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const AnsiString text(reinterpret_cast<const char*>(Data), Size);
    Registry::IsValidHive(text);
    // The same text behind a valid header, so that mutations reach the line parser.
    Registry::IsValidHive("KELVOR REGISTRY HIVE 1\n[]\n" + text + "\nEND\n");
    return 0;
}

} // namespace registry_hive_fuzz
