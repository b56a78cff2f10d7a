// Fuzz target: reading an undo stream. A stream is either refused whole with EReadError or read into
// records that are consistent (positions in order, sizes counted) and that write back to the same bytes.
#include "fuzz/fuzzhelpers.h"
#include "memo/stylememo_model.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace stylememo_loadundo_fuzz {

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    TMemoryStream in;
    Fuzzhelpers::LoadInput(in, Data, Size);
    TUndoRecords records;
    int32_t pos = 0;
    try {
        Stylememo::ReadUndo(&in, records, pos);
    } catch (const EReadError&) {
        if (!records.empty() || pos != 0) std::abort();
        return 0;
    }
    if (pos < 0 || pos > static_cast<int32_t>(records.size())) std::abort();
    for (const TUndoRecord& r : records)
        if (r.StartPos < 0 || r.EndPos < r.StartPos || r.Group < 0 ||
            std::memchr(r.Text.data(), 0, r.Text.size()))
            std::abort();
    // What was read writes back as the bytes it came from.
    TMemoryStream out;
    Stylememo::WriteUndo(&out, records, pos);
    const std::vector<uint8_t> written = Fuzzhelpers::StreamBytes(out);
    if (written.size() != static_cast<size_t>(in.GetPosition()) ||
        (!written.empty() && std::memcmp(written.data(), Data, written.size()) != 0))
        std::abort();
    return 0;
}

} // namespace stylememo_loadundo_fuzz
