/*
 * Builds one RTTY test run from a case: the rig tunes a receive chain, its tones key the codes
 * into noisy samples, and those samples pass through the chain in blocks. The host collects the
 * decoded codes. The rig must exist before the samples do, because the signal is keyed on the
 * tones the chain settled on.
 */
#include "tests/receiver/decoders/rtty_support.h"
#include "receiver/decoders/rttydecoder.h"

#include <cmath>
#include <random>

using namespace Signalgen;

namespace Rttytest {

TRttyRig::TRttyRig(const TRttyCase& Case) : Chain(std::make_unique<TRxChain>()) {
    Chain->SetHost(&Host);
    Chain->CurrentMode = rmRtty;
    Chain->ReverseTones = Case.Reverse ? 1 : 0;
    // The tuning as the main window's shift and speed switches set it.
    Chain->TuneCentre(HzToToneUnits(Case.CentreHz), Case.ShiftHz);
    Chain->RttyBaud = Case.Baud;
    LowTone = Chain->LowTone;
    HighTone = Chain->HighTone;
    TRttyDecoder& d = Chain->RttyDecoder;
    d.Start();
    d.SetBits(5);
    d.SetBaud(Case.Baud);
    d.SetTones(LowTone, HighTone);
}

std::vector<int16_t> KeyedSamples(const TRttyCase& Case, int32_t LowTone, int32_t HighTone,
                                  const std::vector<int32_t>& Codes) {
    TFskSignal s;
    // The receiver is given the whole number 45, while the signal is keyed at the true 45.45 Bd.
    s.Baud = Case.Baud == 45 ? 45.45 : Case.Baud;
    s.MarkHz = ToneUnitsToHz(Case.Reverse ? HighTone : LowTone);
    s.SpaceHz = ToneUnitsToHz(Case.Reverse ? LowTone : HighTone);
    s.OffsetHz = Case.OffsetHz;
    s.DriftHzPerSecond = Case.DriftHzPerSecond;
    s.Amplitude = Case.Amplitude;
    TSymbols symbols;
    AppendIdle(symbols, LeadBlocks * TRxChain::BlockSize * s.Baud / s.SampleRate + 10);
    AppendAsync(symbols, Codes, 5, Case.StopBits);
    // The decoder looks 13 bits back: 20 bits of mark let it see the last character; then mark up
    // to the end of the block.
    AppendIdle(symbols, 20);
    const size_t n = FskLength(symbols, s);
    const size_t blocks = (n + TRxChain::BlockSize - 1) / TRxChain::BlockSize;
    // Filling 2.5 blocks up to 3 takes half a block of mark; the extra sample guards against
    // rounding short, and the resize cuts any excess.
    AppendIdle(symbols, double(blocks * TRxChain::BlockSize - n + 1) * s.Baud / s.SampleRate);
    std::vector<double> x = Fsk(symbols, s);
    x.resize(blocks * TRxChain::BlockSize);
    // Noise comes after the padding, so it covers the lead and tail too.
    if (Case.SnrDb < TRttyCase::NoNoise) AddNoise(x, Case.SnrDb, TonePower(Case.Amplitude), Case.Seed);
    return ToSamples(x);
}

void RunKeyed(TRxChain& Chain, const std::vector<int16_t>& Samples, const std::function<void()>& AfterLead) {
    // Samples must hold at least the lead blocks, or the iterators run past the end.
    const size_t lead = LeadBlocks * TRxChain::BlockSize;
    RunBlocks(Chain, std::vector<int16_t>(Samples.begin(), Samples.begin() + lead));
    // Ten idle bits still follow the lead, so no character has started when this drops the codes.
    AfterLead();
    RunBlocks(Chain, std::vector<int16_t>(Samples.begin() + lead, Samples.end()));
}

std::vector<int32_t> RunRtty(const TRttyCase& Case, const std::vector<int32_t>& Codes) {
    TRttyRig rig(Case);
    RunKeyed(*rig.Chain, KeyedSamples(Case, rig.LowTone, rig.HighTone, Codes), [&rig] { rig.Host.Clear(); });
    return rig.Host.BaudotCodes;
}

std::string TestText(size_t Length, uint32_t Seed) {
    static const char* const Words[] = {
        "CQ",      "DE",    "DDK2",  "RYRY",  "FREQUENCIES", "4583", "KHZ",  "10100.8", "GALE",
        "WARNING", "NR",    "12/34", "SEA",   "STATE",       "(3)",  "WIND", "NW-7",    "BFT",
        "QUICK",   "BROWN", "FOX",   "JUMPS", "OVER",        "LAZY", "DOG",  "ZCZC",    "NNNN",
        "1015HPA", "PLUS",  "+5'C",  "A/B",   "X=Y",         "VIS",  "GOOD", "?"};
    // Plain remainders of this generator's standardised sequence keep the text identical across
    // libraries.
    std::mt19937 rng(Seed);
    // Whole words are added, so Length 5 can give "CQ DE ", six characters.
    std::string text;
    while (text.size() < Length) {
        text += Words[rng() % (sizeof(Words) / sizeof(Words[0]))];
        text += rng() % 8 == 0 ? "\r\n" : " ";
    }
    return text;
}

} // namespace Rttytest
