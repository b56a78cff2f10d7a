// Generated PACTOR FEC traffic for the decoders' tests and measurements: a bulletin with a fade
// inside it, sequences of three bulletins drawn from a seed (copies, counts, pauses of silence or
// noise, SNR, mistuning, fades, A&FC, squelch), transmissions of one packet, and long clean
// bulletins; their run through the receive chain's block step with both PACTOR decoders; and the
// judgement of what came out against what was sent: packets received, lost with or without a run of
// "_" marking the loss, put out twice, "_" where nothing was lost, garbage, and the transmissions of
// one packet put out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Pactortraffic {

// The tuning centre of the traffic, and its tones' amplitude.
constexpr double Centre = 2200.0;
constexpr double Amplitude = 8000.0;
// The squelch threshold of the cases with the squelch on: it opens on the signal and stays shut in
// silence and in noise 6 dB below the signal (pactormeasure levels).
constexpr int32_t SquelchThreshold = 50;

// A stretch of the signal whose amplitude falls to Depth over 0.1 s from From, stays there and comes
// back over the last 0.1 s of Seconds.
struct TFade {
    double From;
    double Seconds;
    double Depth;
};

// A case: what is sent (the data of each bulletin's packets in order, new packets only), the samples,
// the receiver's A&FC button and squelch, and a description (with the seed of a sequence).
struct TTraffic {
    int32_t Baud = 100;
    std::vector<std::vector<std::string>> Bulletins;
    std::vector<int16_t> Samples;
    bool Afc = false;
    bool Squelch = false;
    std::string Describe;
};

// What came out, against what was sent. The first packets of a bulletin, before any of it came out,
// and its last ones, after which none did, follow or lead to no count that could mark their loss.
struct TTally {
    long Cases = 0;
    long Packets = 0;
    long Received = 0;
    long Duplicated = 0;
    long LostMarked = 0;
    long LostSilently = 0;
    long LostAtStart = 0;
    long LostAtEnd = 0;
    long FalseMarks = 0;
    long GarbageBytes = 0;
    long GarbageRuns = 0;
    long CasesWithGarbage = 0;
    long CasesSilentlyMissing = 0;
    long CasesWithLoss = 0;
    long CasesWithFalseMarks = 0;
    // Bulletins of one packet sent and put out, and the cases that sent some and put them all out.
    long Singles = 0;
    long SinglesShown = 0;
    long CasesWithSingles = 0;
    long CasesAllSinglesShown = 0;
    // What was wrong, in words.
    std::string Notes;
    void Add(const TTally& t);
};

// The fade cases: one bulletin, each packet sent twice, with one fade of 0.7, 1, 1.5 or 2.5 s (ramps
// included), or one of 0.3 s in the same place of both copies of a packet, to silence or below noise
// 10 dB under the signal, starting at each of Places (0.8: 80 % into the seventh transmission); at
// 100 and 200 Bd; plain, and with A&FC and the squelch on. At 0.8 every kind of fade takes a packet.
std::vector<TTraffic> FadeCases(const std::vector<double>& Places);
// The sequence of three bulletins drawn from Seed (odd seeds at 200 Bd, even ones at 100 Bd).
TTraffic SequenceCase(uint32_t Seed);
// A long clean bulletin drawn from Seed (odd seeds at 200 Bd, even ones at 100 Bd, Seed and Seed + 1
// the same text when Seed is even): 60 packets of random printable text, each sent twice from count 0,
// without noise; where the decoder of the other speed misreads most, as it reads every copy alike.
TTraffic CleanCase(uint32_t Seed);
// Transmissions of one packet, each sent twice with the signal 20 dB above the noise: a station message
// at 100 Bd ("QRU 22" and a line end, 8 characters), a bulletin that reports nothing at 200 Bd ("ZCZC",
// "WX NIL", "NNNN" on three lines, 20 characters); alone, or three times in a row 2 s apart, each time from
// the same count; with silence or noise in the pauses; plain, and with A&FC and the squelch on: 16 cases.
std::vector<TTraffic> OnePacketCases();
// Three transmissions drawn from Seed (odd seeds at 200 Bd, even ones at 100 Bd), most of one packet:
// 2 or 3 copies of each packet, every first count, now and then the one-packet transmission before sent
// again from the same count, pauses of 0.5 to 12 s of silence or of the band's noise, the signal clean
// or 6 to 20 dB above the noise, mistuned as in SequenceCase, A&FC and the squelch on or off.
TTraffic OnePacketSequenceCase(uint32_t Seed);
// The characters both PACTOR decoders hand to the host for the case's samples.
std::string Decode(const TTraffic& Case);
// The output Out of the case, judged.
TTally Judge(const TTraffic& Case, const std::string& Out);

} // namespace Pactortraffic
