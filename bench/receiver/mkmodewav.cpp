// mkmodewav: writes a long test recording of one receive mode for the speed measurements of
// rxdecode. Unlike mktestwav's random keying, the signal carries traffic that the mode's decoder
// really decodes, so that the measurement includes the decoder's work on found characters, packets
// and calls: telex messages (RTTY 50 Bd, 450 Hz shift), NAVTEX broadcasts with phasing, PACTOR FEC
// packet streams at 100 and 200 Bd in turn, DSC calls (HF 100 Bd or VHF 1200 Bd) and SAME
// transmissions (three headers, a voice segment, three end-of-message bursts). The tones are those
// rxdecode tunes by default (centre 1700 Hz); white noise at the given SNR (in 2500 Hz) is added.
// Mono 16-bit PCM through the receiver's own WAV writer; the traffic and the noise follow fixed
// seeds, so a file is the same on every run.
//
//   mkmodewav MODE FILE [SECONDS=600] [RATE=11025] [SNR=10]
//   MODE: rtty, navtex, pactor, dsc-hf, dsc-vhf, same
#include "receiver/audio/wavwrite.h"
#include "tests/receiver/decoders/dsc_support.h"
#include "tests/receiver/decoders/navpac_support.h"
#include "tests/receiver/decoders/signalgen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using Signalgen::TSymbols;

// A piece of the recording: keyed symbols, then silence.
struct TSegment {
    TSymbols Symbols;
    double Baud = 50;
    // Tones of a 1 and of a 0.
    double OneHz = 1475;
    double ZeroHz = 1925;
    double SilenceSeconds = 0;
    // Extra audio after the keyed part (the SAME voice), at the file's rate.
    std::function<std::vector<double>(double Rate)> Extra;
};

// Words of the texts, with line ends now and then.
std::string Text(std::mt19937& rng, size_t Length) {
    static const char* const Words[] = {"GALE", "WARNING", "NR",    "12",    "SEA",   "STATE",
                                        "WIND", "NW",      "7",     "BFT",   "VIS",   "GOOD",
                                        "1015", "HPA",     "QUICK", "BROWN", "FOX",   "JUMPS",
                                        "OVER", "LAZY",    "DOG",   "AREA",  "SOUTH", "FORECAST"};
    std::string t;
    while (t.size() < Length) {
        t += Words[rng() % (sizeof(Words) / sizeof(Words[0]))];
        t += rng() % 8 == 0 ? "\r\n" : " ";
    }
    return t;
}

double Hz(int32_t ToneUnits) {
    return Signalgen::ToneUnitsToHz(ToneUnits);
}

// The receiver's default tuning: centre 5053 tone units, the shift's units halved on either side.
constexpr int32_t Centre = 5053;

TSegment RttyMessage(std::mt19937& rng, int32_t n) {
    TSegment s;
    s.Baud = 50;
    const int32_t half = 1337 / 2; // 450 Hz
    s.OneHz = Hz(Centre - half);   // mark on the lower tone
    s.ZeroHz = Hz(Centre + half);
    const std::string text =
        "ZCZC " + std::to_string(100 + n % 900) + "\r\n" + Text(rng, 300) + "\r\nNNNN\r\n";
    Signalgen::AppendIdle(s.Symbols, 25);
    Signalgen::AppendAsync(s.Symbols, Signalgen::TextToBaudot(text), 5, 1.5);
    Signalgen::AppendIdle(s.Symbols, 50);
    return s;
}

TSegment NavtexBroadcast(std::mt19937& rng, int32_t n) {
    TSegment s;
    s.Baud = 100;
    const int32_t half = Navpactest::NavtexShiftUnits / 2;
    s.OneHz = Hz(Centre + half); // B on the upper tone
    s.ZeroHz = Hz(Centre - half);
    const std::string id = std::string(1, char('A' + n % 26)) + "A" + std::to_string(10 + n % 90);
    const std::string text = "ZCZC " + id + "\r\n" + Text(rng, 300) + "\r\nNNNN\r\n";
    Signalgen::AppendSync(
        s.Symbols, Navpactest::SlotBits(Navpactest::NavtexSlots(Navpactest::NavtexBroadcast(text, 40, 10))));
    s.SilenceSeconds = 2;
    return s;
}

TSegment PactorStream(std::mt19937& rng, int32_t n) {
    TSegment s;
    s.Baud = n % 2 == 0 ? 100 : 200;
    const int32_t half = Navpactest::PactorShiftUnits / 2;
    s.OneHz = Hz(Centre + half);
    s.ZeroHz = Hz(Centre - half);
    const std::string text =
        "ZCZC\r\nWARNING NR " + std::to_string(n) + "\r\n" + Text(rng, 400) + "\r\nNNNN\r\n";
    Signalgen::AppendSync(s.Symbols, Navpactest::PactorBits(int32_t(s.Baud), Navpactest::PactorStream(
                                                                                 int32_t(s.Baud), text, 2)));
    s.SilenceSeconds = 2;
    return s;
}

TSegment DscCall(bool Hf, int32_t n) {
    static const Dsctest::TCall Calls[] = {
        {112, {21, 12, 34, 56, 70, 101, 15, 12, 30, 3, 45, 12, 34, 109}, Dsctest::EosPlain},
        {116, {110, 23, 5, 67, 89, 10, 100, 126, 8, 41, 45, 90, 0, 16}, Dsctest::EosAckRq},
        {120,
         {33, 4, 55, 67, 80, 100, 21, 12, 34, 56, 70, 109, 126, 30, 0, 16, 80, 1, 23},
         Dsctest::EosAckBq},
    };
    const Dsctest::TDscMode& mode = Hf ? Dsctest::DscHf : Dsctest::DscVhf;
    TSegment s;
    s.Baud = mode.Baud;
    s.OneHz = mode.OneHz;
    s.ZeroHz = mode.ZeroHz;
    Signalgen::AppendSync(s.Symbols, Dsctest::CallBits(Dsctest::CallSlots(Calls[n % 3]), Hf ? 200 : 20));
    s.SilenceSeconds = Hf ? 3 : 1;
    return s;
}

// One SAME transmission: three headers a second apart, a voice segment, three end-of-message
// bursts; or, every third time, the end-of-message bursts alone after silence.
std::vector<TSegment> SameTransmission(int32_t n) {
    auto burst = [](const std::string& text, double silence) {
        TSegment s;
        s.Baud = 520.83;
        s.OneHz = 2083.3;
        s.ZeroHz = 1562.5;
        // The preamble of 0xAB bytes, then the text.
        std::vector<uint8_t> bytes(16 + text.size(), 0xAB);
        std::copy(text.begin(), text.end(), bytes.begin() + 16);
        std::vector<uint8_t> bits;
        Signalgen::AppendBytes(bits, bytes);
        Signalgen::AppendSync(s.Symbols, bits);
        s.SilenceSeconds = silence;
        return s;
    };
    char header[96];
    std::snprintf(header, sizeof(header), "ZCZC-WXR-TOR-039173-039051+0030-%03d1829-KCLE/NWS-", 1 + n % 365);
    std::vector<TSegment> out;
    for (int32_t i = 0; i < 3; ++i)
        out.push_back(burst(header, 1.0));
    // A voice-like segment without hiss (the recording's noise is added to all of it).
    out.back().Extra = [n](double Rate) { return Signalgen::Voice(12.0, Rate, uint32_t(100 + n), 0.0); };
    for (int32_t i = 0; i < 3; ++i)
        out.push_back(burst("NNNN", 1.0));
    out.back().SilenceSeconds = 5.0;
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 6) {
        std::fprintf(stderr, "usage: mkmodewav rtty|navtex|pactor|dsc-hf|dsc-vhf|same FILE [SECONDS=600] "
                             "[RATE=11025] [SNR=10]\n");
        return 2;
    }
    const std::string mode = argv[1];
    const double seconds = argc > 3 ? std::atof(argv[3]) : 600.0;
    const uint32_t rate = argc > 4 ? uint32_t(std::atoi(argv[4])) : 11025u;
    const double snr = argc > 5 ? std::atof(argv[5]) : 10.0;
    if (!(seconds > 0) || rate < 8000 || rate > 192000) {
        std::fprintf(stderr, "mkmodewav: bad length or rate\n");
        return 2;
    }
    const uint32_t seed = 4711;
    std::mt19937 rng(seed);
    std::function<std::vector<TSegment>(int32_t)> next;
    if (mode == "rtty")
        next = [&rng](int32_t n) { return std::vector<TSegment>{RttyMessage(rng, n)}; };
    else if (mode == "navtex")
        next = [&rng](int32_t n) { return std::vector<TSegment>{NavtexBroadcast(rng, n)}; };
    else if (mode == "pactor")
        next = [&rng](int32_t n) { return std::vector<TSegment>{PactorStream(rng, n)}; };
    else if (mode == "dsc-hf" || mode == "dsc-vhf")
        next = [hf = mode == "dsc-hf"](int32_t n) { return std::vector<TSegment>{DscCall(hf, n)}; };
    else if (mode == "same")
        next = SameTransmission;
    else {
        std::fprintf(stderr, "mkmodewav: unknown mode \"%s\"\n", mode.c_str());
        return 2;
    }

    TWaveWrite w;
    if (w.Open(argv[2], 1, 16, rate) != 0) {
        std::fprintf(stderr, "mkmodewav: cannot create %s\n", argv[2]);
        return 1;
    }
    const double amplitude = 8000;
    std::normal_distribution<double> noise(0.0,
                                           Signalgen::NoiseSigma(snr, Signalgen::TonePower(amplitude), rate));
    const uint64_t total = uint64_t(seconds * rate);
    uint64_t written = 0;
    int32_t pieces = 0;
    while (written < total) {
        std::vector<double> x;
        for (const TSegment& s : next(pieces++)) {
            Signalgen::TFskSignal f;
            f.SampleRate = rate;
            f.Baud = s.Baud;
            f.MarkHz = s.OneHz;
            f.SpaceHz = s.ZeroHz;
            f.Amplitude = amplitude;
            std::vector<double> keyed = Signalgen::Fsk(s.Symbols, f);
            x.insert(x.end(), keyed.begin(), keyed.end());
            if (s.Extra) {
                std::vector<double> extra = s.Extra(rate);
                x.insert(x.end(), extra.begin(), extra.end());
            }
            x.insert(x.end(), size_t(s.SilenceSeconds * rate), 0.0);
        }
        if (x.size() > total - written) x.resize(size_t(total - written));
        for (double& v : x)
            v += noise(rng);
        std::vector<int16_t> samples = Signalgen::ToSamples(x);
        if (w.Write(samples.data(), int32_t(samples.size())) != 0) {
            std::fprintf(stderr, "mkmodewav: write error\n");
            return 1;
        }
        written += samples.size();
    }
    if (w.Close() != 0) {
        std::fprintf(stderr, "mkmodewav: close error\n");
        return 1;
    }
    std::printf("%s: %s, %.0f s at %u Hz, SNR %.1f dB (seed %u), %d pieces\n", argv[2], mode.c_str(), seconds,
                rate, snr, seed, pieces);
    return 0;
}
