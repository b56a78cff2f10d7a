// Test signals for the decoders: keyed FSK tone pairs with asynchronous (start-stop) or synchronous
// framing, white noise at a stated SNR, frequency offset and drift, a voice-like sound, 16-bit
// samples and WAV images; the receiver's tuning of a centre; a host that records what the decoders
// hand out; and the runs of samples through the receive chain's block step or file road.
//
// Every random choice takes an explicit seed, so a failing case can be repeated from the seed the
// test prints.
#pragma once

#include "receiver/audio/rxchain.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Signalgen {

// The working rate of the receive chain.
constexpr double WorkRate = 11025.0;
// The bandwidth in which SNR figures are stated.
constexpr double NoiseBandwidth = 2500.0;

// One stretch of constant keying: Bit 1 is mark, 0 is space; Length in bits (fractions allowed,
// for 1.5 stop bits).
struct TSymbol {
    int32_t Bit;
    double Length;
};
using TSymbols = std::vector<TSymbol>;

// Appends Bits of steady mark (idle line) or space.
void AppendIdle(TSymbols& out, double Bits, int32_t Bit = 1);
// Appends one asynchronous character: a space start bit, DataBits data bits of Code, first bit the
// least significant, and StopBits of mark.
void AppendAsync(TSymbols& out, uint32_t Code, int32_t DataBits, double StopBits);
// Appends each code as an asynchronous character.
void AppendAsync(TSymbols& out, const std::vector<int32_t>& Codes, int32_t DataBits, double StopBits);
// Appends one symbol of one bit length per bit (synchronous modes), bits as given (0 or 1).
void AppendSync(TSymbols& out, const std::vector<uint8_t>& Bits);
// Appends the bits of bytes, least significant first.
void AppendBytes(std::vector<uint8_t>& Bits, const std::vector<uint8_t>& Bytes);
// Total length of the symbols in bits.
double LengthInBits(const TSymbols& Symbols);

// Continuous-phase FSK of a symbol stream.
struct TFskSignal {
    double SampleRate = WorkRate;
    double Baud = 50.0;
    // Tone of a 1 (mark) and of a 0 (space), before offset and drift.
    double MarkHz = 1475.0;
    double SpaceHz = 1925.0;
    // Peak amplitude of the tone.
    double Amplitude = 8000.0;
    // Added to both tones, and a linear drift of both from the first sample on.
    double OffsetHz = 0.0;
    double DriftHzPerSecond = 0.0;
    // Phase of the first sample (radians).
    double StartPhase = 0.0;
};
std::vector<double> Fsk(const TSymbols& Symbols, const TFskSignal& Signal);
// Number of samples that Fsk makes for the symbols.
size_t FskLength(const TSymbols& Symbols, const TFskSignal& Signal);

// Mean square of a tone of peak amplitude A: A^2 / 2.
inline double TonePower(double Amplitude) {
    return Amplitude * Amplitude / 2.0;
}
// Standard deviation of white Gaussian noise whose power in NoiseBandwidth is SignalPower / SNR.
double NoiseSigma(double SnrDb, double SignalPower, double SampleRate = WorkRate);
// Adds that noise to every sample, drawn from a generator seeded with Seed.
void AddNoise(std::vector<double>& Samples, double SnrDb, double SignalPower, uint32_t Seed,
              double SampleRate = WorkRate);

// A voice-like sound of Seconds at Rate: a few wandering partials under a syllable envelope, the
// same for a seed; with white hiss of deviation Hiss unless it is 0.
std::vector<double> Voice(double Seconds, double Rate, uint32_t Seed, double Hiss);

// Samples rounded to 16 bits, clipped to -32768..32767.
std::vector<int16_t> ToSamples(const std::vector<double>& Samples);
// A WAV image: RIFF/WAVE, PCM 16-bit mono at SampleRate.
std::vector<uint8_t> WavImage(const std::vector<int16_t>& Samples, uint32_t SampleRate);

// Tone position (the FSK front end's unit, 1/16 FFT bin) of a frequency, and back.
int32_t HzToToneUnits(double Hz);
double ToneUnitsToHz(int32_t Units);

// Tone positions of a centre and shift the way the receiver tunes them: the centre rounded to tone
// units, the shift's tone units halved with truncation on either side.
struct TTuning {
    int32_t Low;
    int32_t High;
};
inline TTuning Tuning(double CentreHz, int32_t ShiftUnits) {
    int32_t c = HzToToneUnits(CentreHz);
    int32_t u = ShiftUnits / 2;
    return {c - u, c + u};
}

// English Baudot (ITA2) letters and figures as the receiver's English character set has them.
// TextToBaudot starts with a letters shift and inserts a shift wherever the next character needs
// the other one; "\r" and "\n" are carriage return and line feed. A character outside the set is
// an error (the test helper throws std::invalid_argument).
std::vector<int32_t> TextToBaudot(const std::string& Text);
// Back to text with the letters/figures shift (no unshift on space); state codes print nothing.
std::string BaudotToText(const std::vector<int32_t>& Codes);

// Levenshtein distance: the character errors between what was sent and what was received
// (insertions, deletions and substitutions).
template <class T> int32_t EditDistance(const T& Sent, const T& Received) {
    std::vector<int32_t> row(Received.size() + 1), next(Received.size() + 1);
    for (size_t j = 0; j <= Received.size(); ++j)
        row[j] = int32_t(j);
    for (size_t i = 1; i <= Sent.size(); ++i) {
        next[0] = int32_t(i);
        for (size_t j = 1; j <= Received.size(); ++j) {
            int32_t cost = Sent[i - 1] == Received[j - 1] ? 0 : 1;
            next[j] = std::min(std::min(row[j] + 1, next[j - 1] + 1), row[j - 1] + cost);
        }
        row.swap(next);
    }
    return row[Received.size()];
}

// A host that records everything the decoders hand out.
class TRecordingHost : public TRxHost {
public:
    void PutBaudot(int32_t Code) override { BaudotCodes.push_back(Code); }
    void PutNavtexChar(int32_t Index) override { NavtexChars.push_back(Index); }
    void PutChar(uint8_t Ch) override {
        if (Ch) Text.push_back(char(Ch));
    }
    void PutString(const char* Text) override {
        while (*Text)
            PutChar(uint8_t(*Text++));
    }
    void SaveMessage(AnsiString& Message) override { Messages.push_back(Message); }
    void FrameMessage(uint8_t Ch, int32_t Manual) override { Frames.push_back({Ch, Manual}); }
    void CaptureWriteFailed() override {}
    HWND MainWindow() const override { return nullptr; }

    void Clear() {
        BaudotCodes.clear();
        NavtexChars.clear();
        Text.clear();
        Messages.clear();
        Frames.clear();
    }

    std::vector<int32_t> BaudotCodes;
    std::vector<int32_t> NavtexChars;
    std::string Text;
    std::vector<AnsiString> Messages;
    std::vector<std::pair<uint8_t, int32_t>> Frames;
};

// Feeds 11025-per-second samples to the block step, one 2048-sample block at a time; a last
// partial block is completed with zeros. Before, when given, runs ahead of each block with the
// index of its first sample.
void RunBlocks(TRxChain& Chain, const std::vector<int16_t>& Samples,
               const std::function<void(size_t)>& Before = nullptr);
// Decodes a WAV image through the file road at full speed (start, steps, finish); the
// StartFileDecoding code.
int32_t RunFileRoad(TRxChain& Chain, const std::vector<uint8_t>& Wav);
// The same from a file.
int32_t RunFile(TRxChain& Chain, const std::string& Path);

} // namespace Signalgen
