// mkfaxwav: writes a weather-fax broadcast as a WAV file (mono, 16 bits, 11025 samples per second)
// for the speed measurements of rxdecode and for trying the fax window: one or more receptions of the
// decoder tests' test chart, each with its 300 Hz (IOC 576) or 675 Hz (IOC 288) start tone, 20 s of
// phasing, the chart and the 450 Hz stop tone, carrier 1900 Hz, shift 800 Hz, white noise at the
// given SNR (in 2500 Hz; none above 99 dB). A measurement tool, not part of the program.
//
//   mkfaxwav FILE [LINES=600] [COUNT=1] [LPM=120] [IOC=576] [SNR=100] [TAIL=1]
//
// TAIL is the silence after each broadcast, in seconds.
#include "tests/receiver/decoders/faxsignal.h"
#include "tests/receiver/decoders/signalgen.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: mkfaxwav FILE [LINES=600] [COUNT=1] [LPM=120] [IOC=576] [SNR=100] [TAIL=1]\n");
        return 2;
    }
    const int32_t lines = argc > 2 ? std::atoi(argv[2]) : 600;
    const int32_t count = argc > 3 ? std::atoi(argv[3]) : 1;
    Faxsignal::TFaxTransmission tx;
    tx.Lpm = argc > 4 ? std::atoi(argv[4]) : 120;
    tx.Ioc = argc > 5 ? std::atoi(argv[5]) : 576;
    tx.SnrDb = argc > 6 ? std::atof(argv[6]) : 100.0;
    tx.TailSeconds = argc > 7 ? std::atof(argv[7]) : 1.0;
    if (lines < 1 || count < 1 || (tx.Ioc != 288 && tx.Ioc != 576) || tx.Lpm < 60 || tx.Lpm > 360 ||
        !(tx.TailSeconds >= 0 && tx.TailSeconds <= 3600)) {
        std::fprintf(stderr, "mkfaxwav: bad arguments\n");
        return 2;
    }
    const Faxsignal::TPicture chart = Faxsignal::TestChart(Faxsignal::LineWidthOf(tx.Ioc), lines);
    std::vector<int16_t> all;
    for (int32_t k = 0; k < count; ++k) {
        tx.NoiseSeed = tx.SnrDb < 99 ? uint32_t(1000 + k) : 0;
        const std::vector<int16_t> one = Faxsignal::Transmit(tx, chart);
        all.insert(all.end(), one.begin(), one.end());
    }
    const std::vector<uint8_t> wav = Signalgen::WavImage(all, 11025);
    std::ofstream out(argv[1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(wav.data()), std::streamsize(wav.size()));
    if (!out) {
        std::fprintf(stderr, "mkfaxwav: cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("%s: %.1f s\n", argv[1], double(all.size()) / 11025.0);
    return 0;
}
