// rxdecode: decodes a WAV file (or raw signed 16-bit little-endian mono with --rate) headless,
// through exactly the receiver's file road (the reader's rate reduction, the rate converter with
// the card correction, the block step) at full speed, and prints what it finds.
//
//   rxdecode [--spectrum] [--rate HZ] FILE
//
// --spectrum prints one line per block: the block number, the peak bin of the smoothed spectrum
// (bins 55..557), its frequency and its level.
#include "receiver/audio/rxchain.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

struct TOptions {
    std::string File;
    bool Spectrum = false;
    // Raw input: the sample rate of the signed 16-bit mono samples; 0 for a WAV file.
    double RawRate = 0;
};

void Usage() {
    std::fprintf(stderr, "usage: rxdecode [--spectrum] [--rate HZ] FILE\n"
                         "  --spectrum  print the spectrum peak of each block\n"
                         "  --rate HZ   FILE holds raw signed 16-bit little-endian mono samples at HZ\n");
}

bool ParseOptions(int argc, char** argv, TOptions& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--spectrum") {
            o.Spectrum = true;
        } else if (a == "--rate" && i + 1 < argc) {
            char* end = nullptr;
            o.RawRate = std::strtod(argv[++i], &end);
            if (!end || *end != 0 || !(o.RawRate > 0) || o.RawRate > 1e6) {
                std::fprintf(stderr, "rxdecode: bad rate \"%s\"\n", argv[i]);
                return false;
            }
        } else if (a.size() > 1 && a[0] == '-') {
            std::fprintf(stderr, "rxdecode: unknown option \"%s\"\n", a.c_str());
            return false;
        } else if (o.File.empty()) {
            o.File = a;
        } else {
            return false;
        }
    }
    return !o.File.empty();
}

// The host the decoders write to: text to standard output.
class TConsoleHost : public TRxHost {
public:
    void PutBaudot(int32_t) override {}
    void PutNavtexChar(int32_t) override {}
    void PutChar(uint8_t Ch) override {
        if (Ch) std::fputc(Ch, stdout);
    }
    void PutString(const char* Text) override {
        while (*Text)
            PutChar(uint8_t(*Text++));
    }
    void SaveMessage(AnsiString&) override {}
    void FrameMessage(uint8_t, int32_t) override {}
    void CaptureWriteFailed() override {}
    HWND MainWindow() const override { return nullptr; }
};

// Raw samples wrapped in a WAV image, so that they take the same road as a file.
std::vector<uint8_t> RawAsWav(const std::string& path, double rate, bool& ok) {
    std::ifstream in(path, std::ios::binary);
    ok = bool(in);
    std::vector<uint8_t> raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    raw.resize(raw.size() & ~size_t(1));
    const uint64_t maxData = 0xFFFFFFFFu - 36;
    if (raw.size() > maxData) raw.resize(size_t(maxData) & ~size_t(1));
    uint32_t r = uint32_t(rate + 0.5), size = uint32_t(raw.size());
    std::vector<uint8_t> wav;
    auto put32 = [&wav](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            wav.push_back(uint8_t(v >> (8 * i)));
    };
    auto put16 = [&wav](uint16_t v) {
        wav.push_back(uint8_t(v));
        wav.push_back(uint8_t(v >> 8));
    };
    auto id = [&wav](const char* s) { wav.insert(wav.end(), s, s + 4); };
    id("RIFF");
    put32(size + 36);
    id("WAVE");
    id("fmt ");
    put32(16);
    put16(1);
    put16(1);
    put32(r);
    put32(r * 2);
    put16(2);
    put16(16);
    id("data");
    put32(size);
    wav.insert(wav.end(), raw.begin(), raw.end());
    return wav;
}

void PrintSpectrumPeak(const TRxChain& chain, int64_t block) {
    int32_t best = TRxChain::FirstBin;
    for (int32_t b = TRxChain::FirstBin; b <= TRxChain::LastBin; ++b)
        if (chain.FastSpectrum[b] > chain.FastSpectrum[best]) best = b;
    std::printf("block %lld: peak bin %d %.2f Hz level %.6f\n", static_cast<long long>(block), best,
                best * TRxChain::WorkRate / TRxChain::BlockSize, chain.FastSpectrum[best]);
}

} // namespace

int main(int argc, char** argv) {
    TOptions options;
    if (!ParseOptions(argc, argv, options)) {
        Usage();
        return 2;
    }
    TConsoleHost host;
    auto chain = std::make_unique<TRxChain>();
    chain->SetHost(&host);
    int64_t blocks = 0;
    chain->SetOnBlock([&](const int16_t*, int32_t) {
        if (options.Spectrum) PrintSpectrumPeak(*chain, blocks);
        ++blocks;
    });

    int32_t r;
    if (options.RawRate > 0) {
        bool ok = false;
        std::vector<uint8_t> wav = RawAsWav(options.File, options.RawRate, ok);
        r = ok ? chain->StartFileDecodingMemory(wav.data(), wav.size()) : int32_t(TRxChain::fdOpenError);
    } else {
        r = chain->StartFileDecoding(options.File);
    }
    if (r == TRxChain::fdOpenError) {
        std::fprintf(stderr, "rxdecode: %s: File Open Error!\n", options.File.c_str());
        return 1;
    }
    if (r == TRxChain::fdUnsupported) {
        std::fprintf(stderr, "rxdecode: %s: Unsupported audio format!\n", options.File.c_str());
        return 1;
    }
    // As fast as the code allows: one step after the other without pacing.
    chain->FastDecoding = 1;
    while (chain->FileDataLeft())
        chain->DecodeFileStep();
    chain->FinishFileDecoding();
    std::fflush(stdout);
    return 0;
}
