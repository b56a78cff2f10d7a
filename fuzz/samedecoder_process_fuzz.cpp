// Fuzz target of the SAME decoder: any bytes as 16-bit samples through the block step in SAME mode
// (the first byte sets the squelch, the 1050 Hz test and a Start/Stop press). The decoder must take
// any audio without reading outside its ring or burst; the voice recorder stays off the disk.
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
    // The voice recorder may not touch the disk here.
    void MakeFolder(const AnsiString&) override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20)) return 0;
    static TNullHost host;
    static std::unique_ptr<TRxChain> chain;
    if (!chain) {
        chain = std::make_unique<TRxChain>();
        chain->SetHost(&host);
        chain->CurrentMode = rmSame;
        chain->SetToneState(TSameDecoder::LowToneUnits, TSameDecoder::HighToneUnits);
    }
    const uint8_t how = data[0];
    chain->SameDecoder.Start();
    chain->IsSquelch = how & 1;
    chain->Use1050Hz = (how >> 1) & 1;
    chain->IgnoreSameEom = (how >> 2) & 1;
    chain->StartStopRequest = (how >> 3) & 1;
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
