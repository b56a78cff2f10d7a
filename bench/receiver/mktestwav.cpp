// mktestwav: writes a test recording for speed measurements: 50 Bd FSK (1000/1450 Hz) with noise,
// mono 16-bit PCM, through the receiver's own WAV writer.
//
//   mktestwav FILE [SECONDS=600] [RATE=48000]
#include "receiver/audio/wavwrite.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

// Synthesises the recording sample by sample and hands it to the writer in chunks, so memory use
// doesn't grow with the length. Bad arguments exit with 2, file failures with 1.
int main(int argc, char** argv) {
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: mktestwav FILE [SECONDS=600] [RATE=48000]\n");
        return 2;
    }
    double seconds = argc > 2 ? std::atof(argv[2]) : 600.0;
    uint32_t rate = argc > 3 ? uint32_t(std::atoi(argv[3])) : 48000u;
    // The negated test also rejects NaN, and text that atof reads as 0. A negative rate has
    // wrapped to a huge unsigned value, so the upper limit catches it.
    if (!(seconds > 0) || rate < 8000 || rate > 192000) {
        std::fprintf(stderr, "mktestwav: bad length or rate\n");
        return 2;
    }
    TWaveWrite w;
    if (w.Open(argv[1], 1, 16, rate) != 0) {
        std::fprintf(stderr, "mktestwav: cannot create %s\n", argv[1]);
        return 1;
    }
    const uint32_t seed = 2718;
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0, 1500);
    const double baud = 50;
    uint64_t total = uint64_t(seconds * rate);
    std::vector<int16_t> chunk;
    double phase = 0;
    int bit = 1;
    uint64_t nextBit = 0;
    for (uint64_t i = 0; i < total; ++i) {
        if (i >= nextBit) {
            bit = int(rng() & 1);
            // At 48000 Hz a bit lasts 960 samples, so new bits are drawn at samples 0, 960, 1920.
            nextBit = uint64_t(double(i / (rate / baud) + 1) * (rate / baud));
        }
        // Accumulating phase keeps the wave continuous when the tone changes. Each step is below a
        // full turn, so one subtraction is enough to wrap it.
        phase += 2 * M_PI * (bit ? 1000.0 : 1450.0) / rate;
        if (phase > 2 * M_PI) phase -= 2 * M_PI;
        double v = 9000 * std::sin(phase) + noise(rng);
        chunk.push_back(int16_t(std::lround(std::max(-32768.0, std::min(32767.0, v)))));
        // The second condition flushes the final, usually partial chunk: 600 s at 48000 Hz ends
        // with 29696 samples.
        if (chunk.size() == 65536 || i + 1 == total) {
            if (w.Write(chunk.data(), int32_t(chunk.size())) != 0) {
                std::fprintf(stderr, "mktestwav: write error\n");
                return 1;
            }
            chunk.clear();
        }
    }
    if (w.Close() != 0) {
        std::fprintf(stderr, "mktestwav: close error\n");
        return 1;
    }
    std::printf("%s: %.0f s at %u Hz (seed %u)\n", argv[1], seconds, rate, seed);
    return 0;
}
