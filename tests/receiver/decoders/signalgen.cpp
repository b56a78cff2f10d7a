/*
 * Turns bits, character codes and text into audio that can be repeated exactly from a seed, and
 * drives a receive chain with it. The Append functions collect symbols, each a bit and its length
 * in bit times, and Fsk renders them as floating-point samples. Noise is added at that stage,
 * before ToSamples rounds and clips to 16 bits. The result goes to the chain directly through
 * RunBlocks, or as a WAV image or file through the chain's file decoding.
 */
#include "tests/receiver/decoders/signalgen.h"

#include "receiver/audio/wavwrite.h"

#include <cmath>
#include <cstring>
#include <random>
#include <stdexcept>

namespace Signalgen {

// A length of zero or less adds nothing, so a character sent with StopBits 0 runs straight into
// the next start bit. A fractional length stays one symbol.
void AppendIdle(TSymbols& out, double Bits, int32_t Bit) {
    if (Bits > 0) out.push_back({Bit ? 1 : 0, Bits});
}

// The start bit is 0, the data go least significant bit first, and the stop is one symbol of 1.
// Code 3 with 5 data bits and 1.5 stop bits gives 0, 1 1 0 0 0, 1 and lasts 7.5 bit times.
void AppendAsync(TSymbols& out, uint32_t Code, int32_t DataBits, double StopBits) {
    out.push_back({0, 1.0});
    for (int32_t k = 0; k < DataBits; ++k)
        out.push_back({int32_t((Code >> k) & 1u), 1.0});
    AppendIdle(out, StopBits, 1);
}

void AppendAsync(TSymbols& out, const std::vector<int32_t>& Codes, int32_t DataBits, double StopBits) {
    for (int32_t c : Codes)
        AppendAsync(out, uint32_t(c), DataBits, StopBits);
}

void AppendSync(TSymbols& out, const std::vector<uint8_t>& Bits) {
    for (uint8_t b : Bits)
        out.push_back({b ? 1 : 0, 1.0});
}

// The lowest bit goes first: 0xAB becomes 1 1 0 1 0 1 0 1.
void AppendBytes(std::vector<uint8_t>& Bits, const std::vector<uint8_t>& Bytes) {
    for (uint8_t b : Bytes)
        for (int32_t k = 0; k < 8; ++k)
            Bits.push_back(uint8_t((b >> k) & 1));
}

double LengthInBits(const TSymbols& Symbols) {
    double n = 0;
    for (const TSymbol& s : Symbols)
        n += s.Length;
    return n;
}

// Rounds once, over the whole length. At 11025 samples per second and 520.83 Bd a bit takes about
// 21.168 samples, so 8 bits give 169.
size_t FskLength(const TSymbols& Symbols, const TFskSignal& Signal) {
    return size_t(std::floor(LengthInBits(Symbols) * Signal.SampleRate / Signal.Baud + 0.5));
}

std::vector<double> Fsk(const TSymbols& Symbols, const TFskSignal& Signal) {
    const size_t n = FskLength(Symbols, Signal);
    std::vector<double> out(n);
    const double samplesPerBit = Signal.SampleRate / Signal.Baud;
    double phase = Signal.StartPhase;
    size_t symbol = 0;
    // Where the current symbol ends, in samples from the start.
    double symbolEnd = Symbols.empty() ? 0 : Symbols[0].Length * samplesPerBit;
    for (size_t i = 0; i < n; ++i) {
        // The boundary stays fractional, so rounding never adds up over a long signal: at 21.168
        // samples per bit the first bit gets 22 samples and the second 21. A loop, not a single
        // test, because a symbol may be shorter than a sample.
        while (symbol + 1 < Symbols.size() && double(i) >= symbolEnd) {
            ++symbol;
            symbolEnd += Symbols[symbol].Length * samplesPerBit;
        }
        const int32_t bit = Symbols.empty() ? 1 : Symbols[symbol].Bit;
        const double t = double(i) / Signal.SampleRate;
        const double hz =
            (bit ? Signal.MarkHz : Signal.SpaceHz) + Signal.OffsetHz + Signal.DriftHzPerSecond * t;
        out[i] = Signal.Amplitude * std::sin(phase);
        // Advancing the phase by the present frequency keeps the wave continuous where the bit
        // changes; computing it from t would make it jump there.
        phase += 2 * M_PI * hz / Signal.SampleRate;
        if (phase > 2 * M_PI) phase -= 2 * M_PI;
    }
    return out;
}

// The SNR counts only the noise inside NoiseBandwidth, so the total variance is larger by half the
// sample rate over that band. With a 2500 Hz band at 11025 samples per second and 0 dB, it is
// 2.205 times the signal power.
double NoiseSigma(double SnrDb, double SignalPower, double SampleRate) {
    // White noise of variance s^2 spreads evenly over 0 .. SampleRate / 2.
    const double noiseInBand = SignalPower / std::pow(10.0, SnrDb / 10.0);
    return std::sqrt(noiseInBand * (SampleRate / 2.0) / NoiseBandwidth);
}

// The signal power is given, not measured, so silence between bursts doesn't shift the SNR. The
// silent stretches get noise too.
void AddNoise(std::vector<double>& Samples, double SnrDb, double SignalPower, uint32_t Seed,
              double SampleRate) {
    std::mt19937 rng(Seed);
    std::normal_distribution<double> noise(0.0, NoiseSigma(SnrDb, SignalPower, SampleRate));
    for (double& s : Samples)
        s += noise(rng);
}

std::vector<double> Voice(double Seconds, double Rate, uint32_t Seed, double Hiss) {
    std::mt19937 rng(Seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    // The distribution needs a positive deviation, hence the 1.0; nothing is drawn from it when
    // Hiss is zero or less.
    std::normal_distribution<double> hiss(0.0, Hiss > 0 ? Hiss : 1.0);
    const size_t n = size_t(Seconds * Rate);
    std::vector<double> out(n);
    double p1 = 0, p2 = 0, p3 = 0;
    // The seed picks a base pitch from 110 to 170 Hz, which then sways by 10 % while the envelope
    // swings between 0 and 1.
    const double f0 = 110 + 60 * u(rng);
    for (size_t i = 0; i < n; ++i) {
        const double t = double(i) / Rate;
        const double pitch = f0 * (1 + 0.1 * std::sin(2 * M_PI * 0.7 * t));
        const double env = 0.5 + 0.5 * std::sin(2 * M_PI * 3.1 * t);
        p1 += 2 * M_PI * pitch / Rate;
        p2 += 2 * M_PI * pitch * 3 / Rate;
        p3 += 2 * M_PI * pitch * 7 / Rate;
        out[i] = env * (5000 * std::sin(p1) + 2500 * std::sin(p2) + 1200 * std::sin(p3));
        if (Hiss > 0) out[i] += hiss(rng);
    }
    return out;
}

std::vector<int16_t> ToSamples(const std::vector<double>& Samples) {
    std::vector<int16_t> out(Samples.size());
    for (size_t i = 0; i < Samples.size(); ++i) {
        double v = std::floor(Samples[i] + 0.5);
        // Clipping comes before the cast, since converting an out-of-range double to int16_t is
        // undefined; strong noise peaks flatten at the limits.
        out[i] = int16_t(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
    }
    return out;
}

std::vector<uint8_t> WavImage(const std::vector<int16_t>& Samples, uint32_t SampleRate) {
    const auto header = Wavwrite::PcmHeader(1, 16, SampleRate, uint32_t(Samples.size() * 2));
    std::vector<uint8_t> wav(header.begin(), header.end());
    for (int16_t s : Samples) {
        wav.push_back(uint8_t(s));
        wav.push_back(uint8_t(uint16_t(s) >> 8));
    }
    return wav;
}

int32_t HzToToneUnits(double Hz) {
    return int32_t(std::floor(Hz * 32768.0 / WorkRate + 0.5));
}

double ToneUnitsToHz(int32_t Units) {
    return Units * WorkRate / 32768.0;
}

namespace {

// The receiver's English set: letters and figures by code; 0 where a code prints nothing.
// clang-format off
constexpr char Letters[33] = {0, 'E', '\n', 'A', ' ', 'S', 'I', 'U', '\r', 'D', 'R', 'J', 'N', 'F', 'C', 'K',
                              'T', 'Z', 'L', 'W', 'H', 'Y', 'P', 'Q', 'O', 'B', 'G', 0, 'M', 'X', 'V', 0, 0};
constexpr char Figures[33] = {0, '3', '\n', '-', ' ', '\'', '8', '7', '\r', '$', '4', '*', ',', '!', ':', '(',
                              '5', '+', ')', '2', '#', '6', '0', '1', '9', '?', '&', 0, '.', '/', '=', 0, 0};
// clang-format on
constexpr int32_t CodeFigures = 27;
constexpr int32_t CodeLetters = 31;

// The test for 0 keeps a NUL character from matching the table's empty entries.
int32_t Find(const char* table, char c) {
    for (int32_t i = 0; i < 32; ++i)
        if (table[i] == c && c != 0) return i;
    return -1;
}

} // namespace

// Opens with a letters shift so that the receiver starts in a known state, and sends further
// shifts only on a change. "A1 B" gives 31, 3, 27, 23, 4, 31, 25: the space leaves the figures
// shift in force. Lower-case letters are in neither table and throw.
std::vector<int32_t> TextToBaudot(const std::string& Text) {
    std::vector<int32_t> codes{CodeLetters};
    bool figures = false;
    for (char c : Text) {
        int32_t l = Find(Letters, c), f = Find(Figures, c);
        if (l < 0 && f < 0) throw std::invalid_argument("no Baudot code for a character of the text");
        if (l >= 0 && f >= 0) {
            // Space, carriage return and line feed are the same in both shifts.
            codes.push_back(l);
        } else if (l >= 0) {
            if (figures) codes.push_back(CodeLetters);
            figures = false;
            codes.push_back(l);
        } else {
            if (!figures) codes.push_back(CodeFigures);
            figures = true;
            codes.push_back(f);
        }
    }
    return codes;
}

// Starts in letters; shift codes and codes whose entry is 0 add no character.
std::string BaudotToText(const std::vector<int32_t>& Codes) {
    std::string text;
    bool figures = false;
    for (int32_t code : Codes) {
        if (code == CodeLetters) {
            figures = false;
        } else if (code == CodeFigures) {
            figures = true;
        } else if (char c = (figures ? Figures : Letters)[code & 31]) {
            text.push_back(c);
        }
    }
    return text;
}

void RunBlocks(TRxChain& Chain, const std::vector<int16_t>& Samples,
               const std::function<void(size_t)>& Before) {
    int16_t block[TRxChain::BlockSize];
    for (size_t at = 0; at < Samples.size(); at += TRxChain::BlockSize) {
        if (Before) Before(at);
        size_t n = std::min(Samples.size() - at, size_t(TRxChain::BlockSize));
        std::memcpy(block, Samples.data() + at, n * sizeof(int16_t));
        // The buffer is reused, so without the zeros a short last block would end with samples of
        // the block before it.
        std::memset(block + n, 0, (TRxChain::BlockSize - n) * sizeof(int16_t));
        Chain.ProcessBlock(block, 0);
    }
}

namespace {

// Decodes to the end before returning, so the caller's data need only last for the call. A failed
// opening returns its code and leaves the chain's decoding steps untouched.
int32_t RunOpened(TRxChain& Chain, int32_t code) {
    if (code != TRxChain::fdOk) return code;
    Chain.FastDecoding = 1;
    while (Chain.FileDataLeft())
        Chain.DecodeFileStep();
    Chain.FinishFileDecoding();
    return code;
}

} // namespace

int32_t RunFileRoad(TRxChain& Chain, const std::vector<uint8_t>& Wav) {
    return RunOpened(Chain, Chain.StartFileDecodingMemory(Wav.data(), Wav.size()));
}

int32_t RunFile(TRxChain& Chain, const std::string& Path) {
    return RunOpened(Chain, Chain.StartFileDecoding(Path));
}

} // namespace Signalgen
