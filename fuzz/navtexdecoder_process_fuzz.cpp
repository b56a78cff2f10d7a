// Fuzz target of the NAVTEX decoder: any bytes through the block step in NAVTEX mode. The first
// byte sets fast synchronisation, the squelch and the Normal/Reverse switch, and chooses whether
// the rest is taken as 16-bit samples or as bits (first bit of each byte the most significant)
// keyed as 100 Bd FSK on the decoder's tones, which reaches acquisition, tracking and the copy
// decisions. The decoder must take any audio without reading outside its ring or records.
#include "fuzz/rxfuzz.h"
#include "receiver/decoders/navtexdecoder.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace navtexdecoder_process_fuzz {

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 16)) return 0;
    TRxChain& chain = Rxfuzz::Chain();
    const uint8_t how = data[0];
    const int32_t low = 4801, high = 5305; // 1700 Hz -/+ 85 Hz
    chain.CurrentMode = rmNavtex;
    chain.SetToneState(low, high);
    chain.DoFastSync = how & 1;
    chain.IsSquelch = (how >> 1) & 1;
    chain.ReverseTones = (how >> 2) & 1;
    chain.NavtexDecoder.Start();
    chain.NavtexDecoder.SetTones(low, high);
    // Bits keyed as FSK at 110.25 samples per bit, or the samples themselves.
    const std::vector<int16_t> samples =
        how & 8 ? Rxfuzz::KeyedBits(data + 1, size - 1, 110.25, 1785.0, 1615.0, true)
                : Rxfuzz::Samples(data + 1, size - 1);
    Rxfuzz::RunBlocks(chain, samples, Rxfuzz::BlocksFor(samples, 4));
    return 0;
}

} // namespace navtexdecoder_process_fuzz
