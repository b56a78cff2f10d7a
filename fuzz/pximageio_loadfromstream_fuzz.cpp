// Fuzz target: reading an image parameters file (TIOParamsVals::LoadFromStream). Every input must give
// a loaded record or EReadError with the record unchanged, never a crash, a read outside the bytes or a
// huge allocation; a loaded record must write and read back to the same bytes.
#include "fuzz/fuzzhelpers.h"
#include "imaging/io/pximageio.h"

#include <cstdint>
#include <cstdlib>

namespace pximageio_loadfromstream_fuzz {

namespace {

std::vector<uint8_t> Saved(const TIOParamsVals& P) {
    TMemoryStream s;
    P.SaveToStream(&s);
    return Fuzzhelpers::StreamBytes(s);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    TMemoryStream in;
    Fuzzhelpers::LoadInput(in, Data, Size);
    TIOParamsVals p(nullptr);
    p.TGA_Date = 0;
    const std::vector<uint8_t> before = Saved(p);
    try {
        p.LoadFromStream(&in);
    } catch (const EReadError&) {
        if (Saved(p) != before || in.GetPosition() != 0) std::abort();
        return 0;
    }
    const std::vector<uint8_t> once = Saved(p);
    TMemoryStream again;
    again.WriteBuffer(once.data(), int64_t(once.size()));
    again.SetPosition(0);
    TIOParamsVals q(nullptr);
    q.LoadFromStream(&again);
    if (Saved(q) != once) std::abort();
    return 0;
}

} // namespace pximageio_loadfromstream_fuzz
