// Fuzz target of the DSC report: any symbols (any byte values, not only the 0..127 the decoder
// stores) and any end index, inside and outside the symbols.
#include "receiver/decoders/dscformat.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace dscformat_formatreport_fuzz {

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // The first byte is the end index; the rest are the symbols.
    const int32_t last = int32_t(data[0]) - 8;
    std::vector<uint8_t> symbols(data + 1, data + size);
    AnsiString report = Dscformat::FormatReport(symbols.data(), int32_t(symbols.size()), last);
    return report.empty() ? 1 : 0;
}

} // namespace dscformat_formatreport_fuzz
