// Fuzz target of the NAVTEX decoder: any bytes through the block step in NAVTEX mode. The first
// byte sets fast synchronisation, the squelch and the Normal/Reverse switch, and chooses whether
// the rest is taken as 16-bit samples or as bits (first bit of each byte the most significant)
// keyed as 100 Bd FSK on the decoder's tones, which reaches acquisition, tracking and the copy
// decisions. The decoder must take any audio without reading outside its ring or records.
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
    const int32_t low = 4801, high = 5305; // 1700 Hz -/+ 85 Hz
    chain->CurrentMode = rmNavtex;
    chain->SetToneState(low, high);
    chain->DoFastSync = how & 1;
    chain->IsSquelch = (how >> 1) & 1;
    chain->ReverseTones = (how >> 2) & 1;
    chain->NavtexDecoder.Start();
    chain->NavtexDecoder.SetTones(low, high);
    std::vector<int16_t> samples;
    if (how & 8) {
        // Bits keyed as FSK, 110.25 samples per bit.
        const size_t bits = (size - 1) * 8;
        samples.resize(size_t(double(bits) * 110.25));
        double phase = 0;
        for (size_t i = 0; i < samples.size(); ++i) {
            size_t b = size_t(double(i) / 110.25);
            bool one = (data[1 + b / 8] >> (7 - b % 8)) & 1;
            phase += 2 * M_PI * (one ? 1785.0 : 1615.0) / 11025;
            if (phase > 2 * M_PI) phase -= 2 * M_PI;
            samples[i] = int16_t(std::lround(8000 * std::sin(phase)));
        }
    } else {
        samples.resize((size - 1) / 2);
        if (!samples.empty()) std::memcpy(samples.data(), data + 1, samples.size() * 2);
    }
    // At least a few blocks, so that short inputs reach the decoder too.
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
