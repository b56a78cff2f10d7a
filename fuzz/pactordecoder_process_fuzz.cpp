// Fuzz target of the PACTOR FEC decoders: any bytes through the block step in PACTOR mode, both
// decoders side by side. The first byte sets the squelch and chooses whether the rest is taken as
// 16-bit samples or as bytes keyed least significant bit first as FSK at 100 or 200 Bd on the
// decoders' tones, which reaches the header search, the packet reads, the CRC and memory ARQ. The
// decoders must take any audio without reading outside their ring or packet.
#include "receiver/audio/rxchain.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

class TNullHost : public TRxHost {
public:
    void PutBaudot(int32_t) override {}
    void PutNavtexChar(int32_t) override {}
    void PutChar(uint8_t) override {}
    void PutString(const char*) override {}
    void SaveMessage(AnsiString&) override {}
    void FrameMessage(uint8_t, int32_t) override {}
    void CaptureWriteFailed() override {}
    HWND MainWindow() const override { return nullptr; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 16)) return 0;
    static TNullHost host;
    static std::unique_ptr<TRxChain> chain;
    if (!chain) {
        chain = std::make_unique<TRxChain>();
        chain->SetHost(&host);
    }
    const uint8_t how = data[0];
    const int32_t low = 5053 - 297, high = 5053 + 297; // 1700 Hz -/+ 100 Hz
    chain->CurrentMode = rmPactor;
    chain->SetToneState(low, high);
    chain->IsSquelch = how & 1;
    for (TPactorFecDecoder* d : {&chain->Pactor100Decoder, &chain->Pactor200Decoder}) {
        d->Start();
        d->SetBaud(d == &chain->Pactor100Decoder ? 100 : 200);
        d->SetTones(low, high);
    }
    std::vector<int16_t> samples;
    if (how & 2) {
        const double perBit = how & 4 ? 11025.0 / 200 : 11025.0 / 100;
        const size_t bits = (size - 1) * 8;
        samples.resize(size_t(double(bits) * perBit));
        double phase = 0;
        for (size_t i = 0; i < samples.size(); ++i) {
            size_t b = size_t(double(i) / perBit);
            bool one = (data[1 + b / 8] >> (b % 8)) & 1;
            phase += 2 * M_PI * (one ? 1800.0 : 1600.0) / 11025;
            if (phase > 2 * M_PI) phase -= 2 * M_PI;
            samples[i] = int16_t(std::lround(8000 * std::sin(phase)));
        }
    } else {
        samples.resize((size - 1) / 2);
        if (!samples.empty()) std::memcpy(samples.data(), data + 1, samples.size() * 2);
    }
    // At least a few blocks, so that short inputs reach the decoders too.
    const size_t blocks =
        std::max<size_t>(4, (samples.size() + TRxChain::BlockSize - 1) / TRxChain::BlockSize);
    int16_t block[TRxChain::BlockSize] = {};
    size_t at = 0;
    for (size_t b = 0; b < blocks; ++b) {
        for (int32_t i = 0; i < TRxChain::BlockSize; ++i)
            block[i] = samples.empty() ? int16_t(0) : samples[at++ % samples.size()];
        chain->ProcessBlock(block, 1);
    }
    return 0;
}
