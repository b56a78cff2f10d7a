// pactormeasure: PACTOR FEC reception over generated traffic, through the receive chain's block step
// with both PACTOR decoders running side by side as in the program. A measurement tool for the
// figures of the closing notes, not part of the program; it uses the decoder tests' signal builders,
// and every random choice comes from a printed seed, so a case can be run again alone.
//
//   pactormeasure fades [--jobs N] [--verbose] [--list]
//   pactormeasure sequences COUNT [FIRST_SEED] [--jobs N] [--verbose] [--list]
//   pactormeasure onepacket [--jobs N] [--verbose] [--list]
//   pactormeasure onepacket-sequences COUNT [FIRST_SEED] [--jobs N] [--verbose] [--list]
//   pactormeasure clean COUNT [FIRST_SEED] [--jobs N] [--verbose] [--list]
//   pactormeasure levels
//
// fades: one bulletin, each packet sent twice, with one fade inside it: 0.7, 1, 1.5 or 2.5 s long
// (ramps of 0.1 s), or 0.3 s in the same place of both copies of a packet, down to silence or below
// the noise, starting at three places against the packets; at 100 and 200 Bd; plain, and with A&FC
// and the squelch on. Counts the cases whose output lacks characters that no "_" marks ("silently
// missing"), and those with a "_" where nothing was lost.
//
// The cases and their judgement come from the decoder tests' traffic (pactor_traffic.h), which the
// tests run on the fade cases, the one-packet cases and on the seeds that once put garbage out.
//
// sequences: COUNT sequences of three bulletins (seeds FIRST_SEED, FIRST_SEED + 1, ...; odd seeds at
// 200 Bd, even ones at 100 Bd), each drawn from its seed: 1 to 3 copies of each packet, every first
// count, pauses of 0.5 to 12 s between the bulletins, of silence or of the band's noise, the signal
// clean or 0 to 20 dB above the noise, mistuned by up to 15 Hz (up to 100 Hz with A&FC on), up to
// two fades of 0.3 to 2.5 s, the squelch on or off. Counts garbage put out (bytes that are no packet
// sent, and "_" of the other speed), packets put out twice, packets lost (marked by "_", or not; the
// first and the last packets of a bulletin, before or after any of it is put out, cannot be marked),
// "_" where nothing was lost, and the sequences with any garbage.
//
// onepacket: transmissions of one packet, each sent twice at 20 dB: "QRU 22" at 100 Bd, a bulletin
// that reports nothing ("WX NIL") at 200 Bd; alone or three times in a row 2 s apart; silence or noise in the
// pauses; plain, and with A&FC and the squelch on (16 cases). Counts the one-packet transmissions put out,
// and the cases that put out all of theirs.
//
// onepacket-sequences: COUNT sequences of three transmissions, most of them of one packet, the others
// short bulletins (seeds as for sequences): 2 or 3 copies of each packet, every first count, now and
// then the one-packet transmission before sent again from the same count, pauses of 0.5 to 12 s of
// silence or noise, the signal clean or 6 to 20 dB above the noise, mistuning, A&FC and the squelch;
// counted as sequences are, with the one-packet transmissions put out.
//
// clean: COUNT long bulletins without noise (seeds as for sequences): 60 packets of random printable
// text, each sent twice, where the decoder of the other speed misreads a packet from two copies alike
// most often; counted as sequences are.
//
// --verbose prints each case that put out garbage or a packet twice, lost characters silently,
// marked a loss that was none or lost a transmission of one packet, with what came out; --list prints one
// line for each case.
//
// levels: the smoothed spectrum at the tones for a signal, for noise and for silence (to choose the
// squelch threshold of the cases).
#include "receiver/app/rxsettings.h"
#include "tests/receiver/decoders/afc_support.h"
#include "tests/receiver/decoders/pactor_traffic.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace Navpactest;
using namespace Pactortraffic;

namespace {

void Print(const char* What, const TTally& t) {
    std::printf(
        "%s: %ld cases, %ld packets, %ld received, %ld put out twice; lost: %ld marked, %ld silently, "
        "%ld at a bulletin's start, %ld at its end; %ld false marks; garbage: %ld bytes in %ld runs; "
        "cases with garbage %ld, with characters silently missing %ld, with a false mark %ld, with any "
        "loss %ld\n",
        What, t.Cases, t.Packets, t.Received, t.Duplicated, t.LostMarked, t.LostSilently, t.LostAtStart,
        t.LostAtEnd, t.FalseMarks, t.GarbageBytes, t.GarbageRuns, t.CasesWithGarbage, t.CasesSilentlyMissing,
        t.CasesWithFalseMarks, t.CasesWithLoss);
    if (t.Singles > 0)
        std::printf("%s: one-packet transmissions put out: %ld of %ld; cases that put out all of theirs: %ld "
                    "of %ld\n",
                    What, t.SinglesShown, t.Singles, t.CasesAllSinglesShown, t.CasesWithSingles);
}

// Runs the cases made by Make(0 .. Count - 1) on Jobs threads; prints the flawed ones with Verbose.
template <class TMake>
TTally RunAll(size_t Count, int32_t Jobs, bool Verbose, bool List, TMake Make,
              std::vector<TTally>* Each = nullptr) {
    std::atomic<size_t> next{0};
    std::mutex lock;
    TTally total;
    if (Each) Each->assign(Count, TTally());
    auto work = [&] {
        for (size_t i; (i = next++) < Count;) {
            const TTraffic c = Make(i);
            const std::string out = Decode(c);
            const TTally t = Judge(c, out);
            std::lock_guard<std::mutex> guard(lock);
            total.Add(t);
            if (Each) (*Each)[i] = t;
            if (List)
                std::printf(
                    "%s: received %ld of %ld, lost %ld marked, %ld silently, %ld at the start, %ld at the "
                    "end, %ld false marks, %ld garbage bytes\n",
                    c.Describe.c_str(), t.Received, t.Packets, t.LostMarked, t.LostSilently, t.LostAtStart,
                    t.LostAtEnd, t.FalseMarks, t.GarbageBytes);
            const bool singleLost = t.SinglesShown < t.Singles;
            if (Verbose && (t.CasesWithGarbage || t.CasesSilentlyMissing || t.FalseMarks || t.Duplicated ||
                            singleLost)) {
                std::printf("%s:%s%s%s%s%s\n", c.Describe.c_str(), t.CasesWithGarbage ? " garbage" : "",
                            t.CasesSilentlyMissing ? " silently missing" : "",
                            t.FalseMarks ? " false mark" : "", t.Duplicated ? " put out twice" : "",
                            singleLost ? " one-packet transmission lost" : "");
                std::string shown;
                for (char ch : out)
                    shown += ch == '\r' ? '|' : ch == '\n' ? '|' : (ch >= 32 && ch < 127 ? ch : '~');
                std::printf("  %s\n", shown.c_str());
                if (!t.Notes.empty()) std::printf(" %s\n", t.Notes.c_str());
            }
        }
    };
    std::vector<std::thread> threads;
    for (int32_t j = 0; j < Jobs; ++j)
        threads.emplace_back(work);
    for (std::thread& th : threads)
        th.join();
    return total;
}

void Levels() {
    for (int32_t kind = 0; kind < 3; ++kind) {
        Afctest::TAfcRig rig(rmPactor, Centre, 200);
        std::vector<double> x(size_t(4 * Signalgen::WorkRate), 0.0);
        if (kind == 0) {
            x = WeightedFsk(PactorBits(100, PactorStream(100, "LEVELS OF THE SIGNAL AT THE TONES", 2)), {},
                            100, Centre - 100, Centre + 100, Amplitude);
        } else if (kind == 1) {
            Signalgen::AddNoise(x, 6.0, Signalgen::TonePower(Amplitude), 5);
        }
        Signalgen::RunBlocks(*rig.Chain, Signalgen::ToSamples(x));
        const double level =
            std::max(rig.Chain->SlowSpectrum[rig.Chain->LowBin], rig.Chain->SlowSpectrum[rig.Chain->HighBin]);
        int32_t threshold = 1;
        while (threshold < 99 && Rxsettings::SquelchLevelOf(threshold) < level)
            ++threshold;
        std::printf("%s: level %.6g at the tones (squelch thresholds below %d open)\n",
                    kind == 0   ? "signal (amplitude 8000)"
                    : kind == 1 ? "noise 6 dB below a signal"
                                : "silence",
                    level, threshold);
    }
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args;
    bool verbose = false;
    bool list = false;
    int32_t jobs = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--verbose") == 0) {
            verbose = true;
        } else if (std::strcmp(argv[i], "--list") == 0) {
            list = true;
        } else if (std::strcmp(argv[i], "--jobs") == 0 && i + 1 < argc) {
            jobs = std::max(1, std::min(8, std::atoi(argv[++i])));
        } else {
            args.push_back(argv[i]);
        }
    }
    if (args.empty()) {
        std::fprintf(stderr, "usage: pactormeasure fades|sequences COUNT [FIRST_SEED]|onepacket|"
                             "onepacket-sequences COUNT [FIRST_SEED]|clean COUNT [FIRST_SEED]|levels [--jobs "
                             "N] [--verbose] [--list]\n");
        return 2;
    }
    if (args[0] == "levels") {
        Levels();
        return 0;
    }
    if (args[0] == "fades") {
        const std::vector<TTraffic> cases = FadeCases({0.35, 0.8, 0.95});
        std::vector<TTally> each;
        const TTally t = RunAll(
            cases.size(), jobs, verbose, list, [&cases](size_t i) { return cases[i]; }, &each);
        Print("fades", t);
        return 0;
    }
    if (args[0] == "onepacket") {
        const std::vector<TTraffic> cases = OnePacketCases();
        const TTally t = RunAll(cases.size(), jobs, verbose, list, [&cases](size_t i) { return cases[i]; });
        Print("one packet", t);
        return 0;
    }
    const bool onePacket = args[0] == "onepacket-sequences", clean = args[0] == "clean";
    if ((args[0] == "sequences" || onePacket || clean) && args.size() >= 2) {
        const size_t count = size_t(std::strtoul(args[1].c_str(), nullptr, 10));
        const uint32_t first = args.size() >= 3 ? uint32_t(std::strtoul(args[2].c_str(), nullptr, 10)) : 1;
        std::vector<TTally> each;
        const TTally t = RunAll(
            count, jobs, verbose, list,
            [first, onePacket, clean](size_t i) {
                const uint32_t seed = first + uint32_t(i);
                return onePacket ? OnePacketSequenceCase(seed) : clean ? CleanCase(seed) : SequenceCase(seed);
            },
            &each);
        TTally speeds[2];
        for (size_t i = 0; i < count; ++i)
            speeds[(first + i) % 2].Add(each[i]);
        std::printf("seeds %u to %u\n", first, first + uint32_t(count) - 1);
        Print("100 Bd", speeds[0]);
        Print("200 Bd", speeds[1]);
        Print("all", t);
        return 0;
    }
    std::fprintf(stderr, "pactormeasure: unknown command\n");
    return 2;
}
