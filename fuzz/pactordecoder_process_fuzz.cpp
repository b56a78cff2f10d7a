// Fuzz target of the PACTOR FEC decoders: any bytes through the block step in PACTOR mode, both
// decoders side by side. The first byte sets the squelch and chooses whether the rest is taken as
// 16-bit samples or as bytes keyed least significant bit first as FSK at 100 or 200 Bd on the
// decoders' tones, which reaches the header search, the packet reads, the CRC and memory ARQ. The
// decoders must take any audio without reading outside their ring or packet.
#include "fuzz/rxfuzz.h"
#include "receiver/decoders/pactordecoder.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pactordecoder_process_fuzz {

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 16)) return 0;
    TRxChain& chain = Rxfuzz::Chain();
    const uint8_t how = data[0];
    const int32_t low = 5053 - 297, high = 5053 + 297; // 1700 Hz -/+ 100 Hz
    chain.CurrentMode = rmPactor;
    chain.SetToneState(low, high);
    chain.IsSquelch = how & 1;
    for (TPactorFecDecoder* d : {&chain.Pactor100Decoder, &chain.Pactor200Decoder}) {
        d->Start();
        d->SetBaud(d == &chain.Pactor100Decoder ? 100 : 200);
        d->SetTones(low, high);
    }
    const double perBit = how & 4 ? 11025.0 / 200 : 11025.0 / 100;
    const std::vector<int16_t> samples =
        how & 2 ? Rxfuzz::KeyedBits(data + 1, size - 1, perBit, 1800.0, 1600.0, false)
                : Rxfuzz::Samples(data + 1, size - 1);
    Rxfuzz::RunBlocks(chain, samples, Rxfuzz::BlocksFor(samples, 4));
    return 0;
}

} // namespace pactordecoder_process_fuzz
