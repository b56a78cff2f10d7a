// Helpers shared by the fuzz targets of the receive chain's decoders: a host that keeps nothing, one
// receive chain for the whole run, the input as 16-bit samples or as bits keyed as FSK, and the
// block step over blocks of those samples.
#pragma once

#include "receiver/audio/rxchain.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace Rxfuzz {

// Takes everything and keeps nothing; the SAME voice recorder may not touch the disk here.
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
    void MakeFolder(const AnsiString&) override {}
};

// The receive chain of the whole run, with a null host; made on first use.
inline TRxChain& Chain() {
    static TNullHost host;
    static std::unique_ptr<TRxChain> chain;
    if (!chain) {
        chain = std::make_unique<TRxChain>();
        chain->SetHost(&host);
    }
    return *chain;
}

// Count bytes as 16-bit samples in the machine's order; an odd last byte is left out.
inline std::vector<int16_t> Samples(const uint8_t* Bytes, size_t Count) {
    std::vector<int16_t> samples(Count / 2);
    if (!samples.empty()) std::memcpy(samples.data(), Bytes, samples.size() * 2);
    return samples;
}

// Count bytes as a bit stream (each byte's first bit the most significant when MsbFirst, else the
// least significant) keyed as continuous-phase FSK at PerBit samples per bit, OneHz for a 1, at
// 11025 samples per second.
inline std::vector<int16_t> KeyedBits(const uint8_t* Bytes, size_t Count, double PerBit, double OneHz,
                                      double ZeroHz, bool MsbFirst) {
    const size_t bits = Count * 8;
    std::vector<int16_t> samples(size_t(double(bits) * PerBit));
    double phase = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        size_t b = size_t(double(i) / PerBit);
        bool one = (Bytes[b / 8] >> (MsbFirst ? 7 - b % 8 : b % 8)) & 1;
        phase += 2 * M_PI * (one ? OneHz : ZeroHz) / 11025;
        if (phase > 2 * M_PI) phase -= 2 * M_PI;
        samples[i] = int16_t(std::lround(8000 * std::sin(phase)));
    }
    return samples;
}

// Blocks enough for all the samples, but at least Least, so that short inputs reach the decoder too.
inline size_t BlocksFor(const std::vector<int16_t>& Samples, size_t Least) {
    const size_t blocks = (Samples.size() + TRxChain::BlockSize - 1) / TRxChain::BlockSize;
    return blocks > Least ? blocks : Least;
}

// Blocks blocks through the block step (as from a file), the samples repeated to fill them; silence
// when there are none.
inline void RunBlocks(TRxChain& Chain, const std::vector<int16_t>& Samples, size_t Blocks) {
    int16_t block[TRxChain::BlockSize] = {};
    size_t at = 0;
    for (size_t b = 0; b < Blocks; ++b) {
        for (int32_t i = 0; i < TRxChain::BlockSize; ++i)
            block[i] = Samples.empty() ? int16_t(0) : Samples[at++ % Samples.size()];
        Chain.ProcessBlock(block, 1);
    }
}

} // namespace Rxfuzz
