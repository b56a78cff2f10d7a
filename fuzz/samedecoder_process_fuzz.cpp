// Fuzz target of the SAME decoder: any bytes as 16-bit samples through the block step in SAME mode
// (the first byte sets the squelch, the 1050 Hz test and a Start/Stop press). The decoder must take
// any audio without reading outside its ring or burst; the voice recorder stays off the disk.
#include "fuzz/rxfuzz.h"
#include "receiver/decoders/samedecoder.h"

#include <cstddef>
#include <cstdint>

namespace samedecoder_process_fuzz {

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20)) return 0;
    TRxChain& chain = Rxfuzz::Chain();
    const uint8_t how = data[0];
    chain.CurrentMode = rmSame;
    chain.SetToneState(TSameDecoder::LowToneUnits, TSameDecoder::HighToneUnits);
    chain.SameDecoder.Start();
    chain.IsSquelch = how & 1;
    chain.Use1050Hz = (how >> 1) & 1;
    chain.IgnoreSameEom = (how >> 2) & 1;
    chain.StartStopRequest = (how >> 3) & 1;
    // The samples, repeated over a few blocks so that short inputs reach the decoder too.
    Rxfuzz::RunBlocks(chain, Rxfuzz::Samples(data + 1, size - 1), 8);
    return 0;
}

} // namespace samedecoder_process_fuzz
