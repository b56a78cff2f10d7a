// faxmeasure: how well the fax decoder reproduces a picture. A test chart (IOC 576, 120 lpm) is sent
// with its start tone, phasing and stop tone through white noise at each given SNR (in 2500 Hz,
// against the carrier's power), received through the block step exactly as in the program (tone
// detection, line-rate detection, phasing, the picture), and the received picture is compared with
// the sent one: the correlation coefficient of their pixels (rows aligned on the best of the first
// three), the left edge's column, and the decoding speed. A measurement tool, not part of the
// program; fixed seeds make every run print the same figures (the speed aside).
//
//   faxmeasure [--lines N] [--png DIR] [--seeds K] [SNR...]     (default: 100 lines, 1 seed, 10 3 0)
//
// --png writes the sent chart and each received picture into DIR.
#include "receiver/app/rxfaxhost.h"
#include "receiver/decoders/faxdecoder.h"
#include "tests/receiver/decoders/faxsignal.h"
#include "tests/receiver/decoders/signalgen.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct TResult {
    bool Received = false;
    double Correlation = 0.0;
    double Edge = -1.0;
    int32_t Lpm = 0;
    double Seconds = 0.0;
    size_t Samples = 0;
    Faxsignal::TPicture Picture;
};

TResult Receive(const Faxsignal::TPicture& Sent, double Snr, uint32_t Seed) {
    Faxsignal::TFaxTransmission tx;
    tx.SnrDb = Snr;
    tx.NoiseSeed = Snr < 99 ? Seed : 0;
    const std::vector<int16_t> samples = Faxsignal::Transmit(tx, Sent);

    auto chain = std::make_unique<TRxChain>();
    TRxReceiver receiver(*chain);
    chain->SetHost(&receiver);
    TRxFaxMemoryHost host(receiver);
    chain->FaxDecoder.SetHost(&host);
    chain->CurrentMode = rmFax;
    chain->TuneCentre(5647, 800);
    chain->FaxDecoder.SetCarrier((chain->LowTone + chain->HighTone) / 2);
    receiver.StampMessageTime();
    chain->FaxDecoder.Start();

    TResult r;
    const auto t0 = std::chrono::steady_clock::now();
    Signalgen::RunBlocks(*chain, samples);
    r.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    r.Samples = samples.size();
    r.Received = !host.Saved.empty();
    r.Lpm = chain->FaxDecoder.Lpm;
    if (std::getenv("FAXMEASURE_LOG"))
        for (const AnsiString& t : host.StatusLog)
            std::printf("    %s\n", t.c_str());
    r.Picture.Width = host.GetPictureWidth();
    r.Picture.Height = host.GetPictureHeight();
    r.Picture.Pixels = host.GetPixels();
    if (r.Picture.Width == Sent.Width) {
        const int32_t offset = Faxsignal::BestRowOffset(Sent, r.Picture, 3);
        r.Correlation = Faxsignal::Correlation(Sent, r.Picture, offset);
        r.Edge = Faxsignal::EdgeColumn(r.Picture, Sent.Width / 10, 40, 5, Sent.Height - 5);
    }
    chain->FaxDecoder.SetHost(nullptr);
    return r;
}

} // namespace

int main(int argc, char** argv) {
    int32_t lines = 100, seeds = 1;
    std::string png;
    std::vector<double> snrs;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--lines") == 0 && i + 1 < argc)
            lines = std::max(10, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--png") == 0 && i + 1 < argc)
            png = std::filesystem::absolute(argv[++i]).string();
        else if (std::strcmp(argv[i], "--seeds") == 0 && i + 1 < argc)
            seeds = std::max(1, std::atoi(argv[++i]));
        else
            snrs.push_back(std::atof(argv[i]));
    }
    if (snrs.empty()) snrs = {10, 3, 0};
    // The receiver writes into "Messages" of the working folder: a temporary one.
    const std::filesystem::path work =
        std::filesystem::temp_directory_path() / ("faxmeasure-" + std::to_string(::getpid()));
    std::filesystem::create_directories(work);
    std::filesystem::current_path(work);

    const Faxsignal::TPicture sent = Faxsignal::TestChart(Faxsignal::LineWidthOf(576), lines);
    if (!png.empty())
        Rxfaxhost::SaveGreyPng(png + "/faxmeasure-sent.png", sent.Width, sent.Height, sent.Pixels.data(),
                               size_t(sent.Width));
    std::printf("%d lines of a %d-pixel chart, 120 lpm, IOC 576, carrier 1900 Hz, shift 800 Hz\n", lines,
                sent.Width);
    std::printf("%8s %6s %10s %12s %8s %12s\n", "SNR dB", "seed", "received", "correlation", "edge",
                "x realtime");
    for (double snr : snrs) {
        double sum = 0.0;
        for (int32_t k = 0; k < seeds; ++k) {
            const uint32_t seed = 1000u + uint32_t(k);
            const TResult r = Receive(sent, snr, seed);
            sum += r.Correlation;
            std::printf("%8.1f %6u %10s %12.3f %8.1f %12.0f\n", snr, seed, r.Received ? "yes" : "no",
                        r.Correlation, r.Edge, double(r.Samples) / 11025.0 / r.Seconds);
            if (!png.empty()) {
                char name[64];
                std::snprintf(name, sizeof name, "/faxmeasure-%g-%u.png", snr, seed);
                Rxfaxhost::SaveGreyPng(png + name, r.Picture.Width, r.Picture.Height, r.Picture.Pixels.data(),
                                       size_t(r.Picture.Width));
            }
        }
        if (seeds > 1) std::printf("%8.1f   mean %21.3f\n", snr, sum / seeds);
    }
    std::filesystem::current_path(work.parent_path());
    std::error_code ec;
    std::filesystem::remove_all(work, ec);
    return 0;
}
