// Fuzz target of the DSC decoder: any bytes as 16-bit samples through the block step in DSC HF or
// DSC VHF mode (the first byte chooses, and sets the squelch and the Normal/Reverse switch). The
// decoder must take any audio without reading outside its ring, records or symbols.
#include "fuzz/rxfuzz.h"
#include "receiver/decoders/dscdecoder.h"

#include <cstddef>
#include <cstdint>

namespace dscdecoder_process_fuzz {

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20)) return 0;
    TRxChain& chain = Rxfuzz::Chain();
    const uint8_t how = data[0];
    const bool hf = (how & 1) == 0;
    const int32_t low = hf ? 4801 : 3864, high = hf ? 5305 : 6242;
    chain.CurrentMode = hf ? rmDscHf : rmDscVhf;
    chain.SetToneState(low, high);
    chain.DscDecoder.Start();
    chain.DscDecoder.SetBaud(hf ? 100 : 1200);
    chain.DscDecoder.SetTones(low, high);
    chain.ReverseTones = (how >> 1) & 1;
    chain.IsSquelch = (how >> 2) & 1;
    // The samples, repeated over a few blocks so that short inputs reach the decoder too.
    Rxfuzz::RunBlocks(chain, Rxfuzz::Samples(data + 1, size - 1), 8);
    return 0;
}

} // namespace dscdecoder_process_fuzz
