// Fuzz target of the DSC decoder: any bytes as 16-bit samples through the block step in DSC HF or
// DSC VHF mode (the first byte chooses, and sets the squelch and the Normal/Reverse switch). The
// decoder must take any audio without reading outside its ring, records or symbols.
#include "receiver/audio/rxchain.h"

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
    if (size < 1 || size > (1u << 20)) return 0;
    static TNullHost host;
    static std::unique_ptr<TRxChain> chain;
    if (!chain) {
        chain = std::make_unique<TRxChain>();
        chain->SetHost(&host);
    }
    const uint8_t how = data[0];
    const bool hf = (how & 1) == 0;
    const int32_t low = hf ? 4801 : 3864, high = hf ? 5305 : 6242;
    chain->CurrentMode = hf ? rmDscHf : rmDscVhf;
    chain->SetToneState(low, high);
    chain->DscDecoder.Start();
    chain->DscDecoder.SetBaud(hf ? 100 : 1200);
    chain->DscDecoder.SetTones(low, high);
    chain->ReverseTones = (how >> 1) & 1;
    chain->IsSquelch = (how >> 2) & 1;
    // The samples, repeated over a few blocks so that short inputs reach the decoder too.
    std::vector<int16_t> samples((size - 1) / 2);
    if (!samples.empty()) std::memcpy(samples.data(), data + 1, samples.size() * 2);
    int16_t block[TRxChain::BlockSize] = {};
    size_t at = 0;
    for (int32_t b = 0; b < 8; ++b) {
        for (int32_t i = 0; i < TRxChain::BlockSize; ++i)
            block[i] = samples.empty() ? int16_t(0) : samples[at++ % samples.size()];
        chain->ProcessBlock(block, 1);
    }
    return 0;
}
