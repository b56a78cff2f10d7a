/*
 * Builds synthetic PACTOR signals with known contents, runs them through the receive chain and
 * scores the text that comes out. A case builder fills a TTraffic with the expected packets and
 * the samples: it keys the packets after a silent lead, applies fades, then adds noise, and rounds
 * to 16-bit samples last. Decode plays those samples through a fresh rig, and Judge compares the
 * text with the packets stored in the same case. The seeded builders draw everything from one
 * generator, so the order of the draws is part of what a seed means: an added, removed or moved
 * draw changes the cases that existing seeds give.
 */
#include "tests/receiver/decoders/pactor_traffic.h"

#include "receiver/app/rxsettings.h"
#include "tests/receiver/decoders/afc_support.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

namespace Pactortraffic {

using namespace Navpactest;

// Sums the counters so that many cases make one total. The Cases... members hold 0 or 1 after
// Judge, so their sums count cases. Notes is not joined, so a caller who wants the words must take
// them from each case's own tally.
void TTally::Add(const TTally& t) {
    Cases += t.Cases;
    Packets += t.Packets;
    Received += t.Received;
    Duplicated += t.Duplicated;
    LostMarked += t.LostMarked;
    LostSilently += t.LostSilently;
    LostAtStart += t.LostAtStart;
    LostAtEnd += t.LostAtEnd;
    FalseMarks += t.FalseMarks;
    GarbageBytes += t.GarbageBytes;
    GarbageRuns += t.GarbageRuns;
    CasesWithGarbage += t.CasesWithGarbage;
    CasesSilentlyMissing += t.CasesSilentlyMissing;
    CasesWithLoss += t.CasesWithLoss;
    CasesWithFalseMarks += t.CasesWithFalseMarks;
    Singles += t.Singles;
    SinglesShown += t.SinglesShown;
    CasesWithSingles += t.CasesWithSingles;
    CasesAllSinglesShown += t.CasesAllSinglesShown;
}

namespace {

// Random text of capitals, digits and spaces.
std::string Words(std::mt19937& rng, size_t Length) {
    // Five of the 41 characters are spaces, so about one in eight drawn is a space. The sizeof
    // counts the closing zero byte as well, hence the 1 taken off when drawing.
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789     ";
    std::string s;
    while (s.size() < Length)
        s += letters[rng() % (sizeof(letters) - 1)];
    return s;
}

// The packets of a bulletin text, padded with spaces to whole packets.
std::vector<std::string> Packets(const std::string& Text, int32_t Baud) {
    const size_t n = size_t(PactorDataBytes(Baud));
    std::vector<std::string> out;
    // An empty text gives no packets. With 8 bytes a packet, 19 characters give three packets, the
    // last with 3 characters and 5 spaces.
    for (size_t i = 0; i < Text.size(); i += n) {
        std::string p = Text.substr(i, n);
        p.resize(n, ' ');
        out.push_back(p);
    }
    return out;
}

// Scales the signal over each fade: down over 0.1 s, at Depth, up over 0.1 s.
void ApplyFades(std::vector<double>& x, const std::vector<TFade>& Fades) {
    // Ramp length in samples. A fade must last more than 0.2 s to stay at Depth at all; one of 0.3
    // s stays there for 0.1 s.
    const double ramp = 0.1 * Signalgen::WorkRate;
    for (const TFade& f : Fades) {
        const double from = f.From * Signalgen::WorkRate, to = (f.From + f.Seconds) * Signalgen::WorkRate;
        // The range is clipped to the signal at both ends, so a fade may start near the end of x
        // and run past it.
        for (size_t i = size_t(std::max(0.0, from)); i < size_t(to) && i < x.size(); ++i) {
            // Distance in samples to the nearer end of the fade, which lets one formula serve the
            // falling and the rising ramp.
            const double into = std::min(double(i) - from, to - double(i));
            // Linear in amplitude: halfway along a ramp with Depth 0.02 the factor is 1 - 0.98 *
            // 0.5 = 0.51. Where fades overlap, their factors multiply.
            const double w = into >= ramp ? f.Depth : 1.0 - (1.0 - f.Depth) * into / ramp;
            x[i] *= w;
        }
    }
}

// Keys a bulletin's packets (the text padded to whole packets), Copies times each from count Counter,
// the first copy inverted when Inverted, on the traffic's tones moved by Offset Hz, after what x holds;
// returns where it lies in x.
std::pair<size_t, size_t> AppendKeyed(std::vector<double>& x, int32_t Baud,
                                      const std::vector<std::string>& Packets, int32_t Copies, bool Inverted,
                                      int32_t Counter, double Offset) {
    std::string padded;
    for (const std::string& p : Packets)
        padded += p;
    // The packets are already padded, so joining them gives a text whose packet boundaries fall
    // where Judge expects them.
    const std::vector<TPactorSend> sends = PactorStream(Baud, padded, Copies, Inverted, Counter);
    const std::vector<double> s = WeightedFsk(PactorBits(Baud, sends, 0, 0), {}, Baud, Centre - 100 + Offset,
                                              Centre + 100 + Offset, Amplitude);
    const size_t from = x.size();
    x.insert(x.end(), s.begin(), s.end());
    // A half-open range of sample indices, not iterators, since x grows again and may be
    // reallocated before the range is used.
    return {from, x.size()};
}

// Noise SnrDb below the signal over the whole of x (NoisyPauses), or over the transmissions' Spans
// only, from Seed.
void AddTrafficNoise(std::vector<double>& x, const std::vector<std::pair<size_t, size_t>>& Spans,
                     double SnrDb, bool NoisyPauses, uint32_t Seed) {
    // The noise level is set against the power of the unfaded tone, so a fade made beforehand
    // sinks into the noise instead of taking the noise down with it.
    if (NoisyPauses) {
        Signalgen::AddNoise(x, SnrDb, Signalgen::TonePower(Amplitude), Seed);
        return;
    }
    for (size_t k = 0; k < Spans.size(); ++k) {
        // AddNoise works on a whole vector, so each transmission is copied out, made noisy and
        // written back in place; the pauses stay at exact zero.
        std::vector<double> part(x.begin() + long(Spans[k].first), x.begin() + long(Spans[k].second));
        // Each transmission takes its own seed (Seed, Seed + 1, ...), so that they don't all carry
        // the same noise.
        Signalgen::AddNoise(part, SnrDb, Signalgen::TonePower(Amplitude), Seed + uint32_t(k));
        std::copy(part.begin(), part.end(), x.begin() + long(Spans[k].first));
    }
}

// The reception of a case drawn from a seed, after its copies: the A&FC button and the squelch, the
// signal clean or LowestSnr to 20 dB above the noise, the noise over the whole band or only over the
// transmissions, and the mistuning (up to 15 Hz, up to 100 Hz with A&FC on).
struct TReception {
    bool Clean;
    // 1000 when Clean; AddNoise and Describe both test Clean first, so that number is neither
    // applied nor printed.
    double Snr;
    bool NoisyPauses;
    double Offset;

    // Also writes Afc and Squelch into the case, because the permitted mistuning depends on Afc.
    // The button is on in half of the cases, the squelch in a third, and a quarter are clean.
    TReception(std::mt19937& rng, TTraffic& Case, double LowestSnr) {
        auto uniform = [&rng](double a, double b) {
            return std::uniform_real_distribution<double>(a, b)(rng);
        };
        Case.Afc = rng() % 2;
        Case.Squelch = rng() % 3 == 0;
        Clean = rng() % 4 == 0;
        Snr = Clean ? 1000 : uniform(LowestSnr, 20);
        // A clean case skips both this draw and that of the SNR, so it takes fewer numbers from
        // the generator than a noisy one. Of the noisy cases, two in three have noise in the
        // pauses too.
        NoisyPauses = !Clean && rng() % 3 != 0;
        Offset = Case.Afc ? uniform(-100, 100) : uniform(-15, 15);
    }
    void AddNoise(std::vector<double>& x, const std::vector<std::pair<size_t, size_t>>& Spans,
                  uint32_t Seed) const {
        if (!Clean) AddTrafficNoise(x, Spans, Snr, NoisyPauses, Seed);
    }
    std::string Describe(const TTraffic& Case) const {
        char d[120];
        // The temporary string behind c_str() lives until snprintf returns, so the pointer is
        // valid for the call. The SNR is cut to whole decibels: 7.9 prints as 7 dB.
        std::snprintf(
            d, sizeof d, "%s, offset %+.0f Hz, A&FC %s, squelch %s",
            Clean ? "clean"
                  : (std::to_string(int(Snr)) + " dB" + (NoisyPauses ? " (noisy pauses)" : "")).c_str(),
            Offset, Case.Afc ? "on" : "off", Case.Squelch ? "on" : "off");
        return d;
    }
};

} // namespace

// Reads the output as packets sent (in order, or again), runs of "_" and garbage, and tallies it.
TTally Judge(const TTraffic& Case, const std::string& Out) {
    const size_t n = size_t(PactorDataBytes(Case.Baud));
    // The bulletins are laid end to end, so one index names a packet across the whole case;
    // bulletinOf leads back to its bulletin.
    std::vector<std::string> sent;
    std::vector<size_t> bulletinOf;
    std::vector<bool> firstOfBulletin;
    for (size_t b = 0; b < Case.Bulletins.size(); ++b)
        for (size_t k = 0; k < Case.Bulletins[b].size(); ++k) {
            sent.push_back(Case.Bulletins[b][k]);
            bulletinOf.push_back(b);
            firstOfBulletin.push_back(k == 0);
        }
    // Tokens: a packet index, -1 a run of "_", -2 garbage.
    std::vector<long> tokens;
    // How often each sent packet was found in the output; 0 means lost.
    std::vector<int32_t> times(sent.size(), 0);
    TTally t;
    t.Cases = 1;
    t.Packets = long(sent.size());
    // One past the furthest packet found so far. It only moves forward, so a packet put out again
    // late does not pull the search back.
    size_t next = 0;
    bool inGarbage = false;
    for (size_t i = 0; i < Out.size();) {
        long found = -1;
        // The search looks ahead before it looks back, so equal packets are taken in the order
        // sent. When the same text goes out three times and is shown twice, that is packets 0 and
        // 1 received, not packet 0 duplicated. A tail shorter than n bytes equals no packet and
        // ends up as garbage.
        for (size_t q = next; q < sent.size() && q < next + 64 && found < 0; ++q)
            if (Out.compare(i, n, sent[q]) == 0) found = long(q);
        if (found < 0)
            for (size_t q = 0; q < next && found < 0; ++q)
                if (Out.compare(i, n, sent[q]) == 0) found = long(q);
        if (found >= 0) {
            tokens.push_back(found);
            if (times[size_t(found)]++ > 0) ++t.Duplicated;
            if (size_t(found) >= next) next = size_t(found) + 1;
            i += n;
            inGarbage = false;
            continue;
        }
        // One token for each n underscores, so a mark two packets long gives two tokens. Sent
        // packets are tried first, so a packet that really holds only underscores counts as
        // received.
        if (Out.compare(i, n, std::string(n, '_')) == 0) {
            tokens.push_back(-1);
            i += n;
            inGarbage = false;
            continue;
        }
        // Garbage is stepped over one byte at a time until a packet or a mark fits again. It is
        // only counted and adds no entry to tokens, so it does not affect how the losses around it
        // are judged.
        ++t.GarbageBytes;
        if (!inGarbage) ++t.GarbageRuns;
        inGarbage = true;
        ++i;
    }
    for (size_t q = 0; q < sent.size(); ++q)
        t.Received += times[q] > 0;
    // Each lost packet: marked when a run of "_" stands between the packets put out around it.
    std::vector<bool> silentIn(Case.Bulletins.size(), false);
    // Each packet not received lands in exactly one of four counts, so Received, LostMarked,
    // LostAtStart, LostAtEnd and LostSilently add up to Packets.
    for (size_t q = 0; q < sent.size(); ++q) {
        if (times[q]) continue;
        // The last packet put out before q, and the token index of the first after it.
        long before = -1;
        size_t after = tokens.size(), beforeAt = 0;
        bool seenBefore = false;
        // Takes the last such token, not the first, so that a packet put out again moves the start
        // of the stretch searched for a mark.
        for (size_t k = 0; k < tokens.size(); ++k) {
            if (tokens[k] >= 0 && size_t(tokens[k]) < q) {
                before = tokens[k];
                beforeAt = k;
                seenBefore = true;
            }
        }
        // With tokens 0, 1, -1, 3 and packet 2 lost, the stretch runs from after packet 1 up to
        // packet 3 and holds the mark. If nothing later was put out, it runs to the end of the
        // tokens.
        for (size_t k = seenBefore ? beforeAt + 1 : 0; k < tokens.size(); ++k)
            if (tokens[k] >= 0 && size_t(tokens[k]) > q) {
                after = k;
                break;
            }
        bool marked = false;
        for (size_t k = seenBefore ? beforeAt + 1 : 0; k < after; ++k)
            marked |= tokens[k] == -1;
        // The first packets of a bulletin, before any of it is put out, follow no count to mark them.
        bool atStart = true;
        // Steps back through the packets of the same bulletin and stops at the first one received.
        // For a bulletin's first packet the loop does not run and atStart stays true.
        for (size_t r = q; r > 0 && bulletinOf[r - 1] == bulletinOf[q] && atStart; --r)
            atStart = !times[r - 1] && !firstOfBulletin[r];
        atStart = atStart && (before < 0 || bulletinOf[size_t(before)] != bulletinOf[q]);
        // Nor the last ones, after which nothing of the bulletin is put out.
        bool atEnd = true;
        for (size_t r = q + 1; r < sent.size() && bulletinOf[r] == bulletinOf[q] && atEnd; ++r)
            atEnd = !times[r];
        // The order of the tests matters, as several can hold at once: a mark outranks the
        // position, and the start outranks the end. A bulletin lost whole without a mark therefore
        // counts under LostAtStart, as does an unmarked loss of a one-packet bulletin.
        if (marked) {
            ++t.LostMarked;
        } else if (atStart) {
            ++t.LostAtStart;
        } else if (atEnd) {
            ++t.LostAtEnd;
        } else {
            ++t.LostSilently;
            silentIn[bulletinOf[q]] = true;
            t.Notes += " [silently lost: bulletin " + std::to_string(bulletinOf[q] + 1) + " packet \"" +
                       sent[q] + "\"]";
        }
    }
    // A run of "_" between two packets that follow one another as sent marks nothing.
    long previous = -1;
    // Each mark is judged on its own, by the packets put out nearest to it on either side, so two
    // marks side by side can both count as false.
    for (size_t k = 0; k < tokens.size(); ++k) {
        if (tokens[k] != -1) {
            if (tokens[k] >= 0) previous = tokens[k];
            continue;
        }
        long following = -2;
        for (size_t m = k + 1; m < tokens.size() && following == -2; ++m)
            if (tokens[m] >= 0) following = tokens[m];
        // True when a packet between the two neighbours was never received. For tokens 1, -1, 3
        // that depends on packet 2; for 1, -1, 2 the range is empty and the mark is false. Without
        // a neighbour, the range reaches to the start or the end of what was sent. A following
        // packet that is a repeat of an earlier one also leaves the range empty.
        const bool lostBetween = [&] {
            for (long q = previous + 1; q < (following >= 0 ? following : long(sent.size())); ++q)
                if (!times[size_t(q)]) return true;
            return false;
        }();
        if (!lostBetween) {
            ++t.FalseMarks;
            t.Notes +=
                " [false mark after \"" + (previous >= 0 ? sent[size_t(previous)] : std::string()) + "\"]";
        }
    }
    for (size_t q = 0; q < sent.size(); ++q)
        if (Case.Bulletins[bulletinOf[q]].size() == 1) {
            ++t.Singles;
            t.SinglesShown += times[q] > 0;
        }
    // Comparisons stored as 0 or 1, so that Add turns them into numbers of cases.
    t.CasesWithSingles = t.Singles > 0;
    t.CasesAllSinglesShown = t.Singles > 0 && t.SinglesShown == t.Singles;
    t.CasesWithGarbage = t.GarbageBytes > 0;
    t.CasesSilentlyMissing = std::count(silentIn.begin(), silentIn.end(), true) > 0;
    t.CasesWithLoss = t.Received < t.Packets;
    t.CasesWithFalseMarks = t.FalseMarks > 0;
    return t;
}

// Decodes the case's samples through the block step in PACTOR mode.
std::string Decode(const TTraffic& Case) {
    // A new rig for each call, so no decoder state passes from one case to the next. The 200
    // matches the tones, keyed 100 Hz either side of Centre.
    Afctest::TAfcRig rig(rmPactor, Centre, 200);
    rig.Host.Down = Case.Afc;
    if (Case.Squelch) {
        rig.Chain->IsSquelch = 1;
        rig.Chain->SquelchLevel = Rxsettings::SquelchLevelOf(SquelchThreshold);
    }
    Signalgen::RunBlocks(*rig.Chain, Case.Samples);
    return rig.Host.Text;
}

std::vector<TTraffic> FadeCases(const std::vector<double>& Places) {
    std::vector<TTraffic> cases;
    // 131 characters: 17 packets of 8 at 100 Bd, 7 of 20 at 200 Bd. The fade begins in the fourth,
    // so packets remain after it at either speed; a much shorter text would leave a loss at the
    // end, where Judge does not call it silent.
    const std::string bulletin =
        "ZCZC PB01\r\nGALE WARNING SEA AREA FOUR: SW 8 TO 9, VEERING NW LATER. VISIBILITY "
        "POOR IN RAIN. SEA STATE ROUGH TO VERY ROUGH.\r\nNNNN\r\n";
    for (int32_t baud : {100, 200})
        for (bool variant : {false, true})
            for (bool noise : {false, true})
                for (double seconds : {0.3, 0.7, 1.0, 1.5, 2.5})
                    for (double place : Places) {
                        TTraffic c;
                        c.Baud = baud;
                        c.Afc = variant;
                        c.Squelch = variant;
                        c.Bulletins = {Packets(bulletin, baud)};
                        std::string text;
                        for (const std::string& p : c.Bulletins[0])
                            text += p;
                        // Length of one transmission in seconds: the last byte's index counts from
                        // 0, hence the 1 added, at 8 bits a byte.
                        const double copy = 8.0 * (PactorLastByte(baud) + 1) / baud;
                        const double lead = 1.0;
                        std::vector<double> x(size_t(lead * Signalgen::WorkRate), 0.0);
                        const std::vector<double> s =
                            WeightedFsk(PactorBits(baud, PactorStream(baud, text, 2, false, 1), 0, 0), {},
                                        baud, Centre - 100, Centre + 100, Amplitude);
                        x.insert(x.end(), s.begin(), s.end());
                        x.resize(x.size() + size_t(2 * Signalgen::WorkRate), 0.0);
                        // The fade starts in the fourth packet's first copy (the seventh transmission). One
                        // of 0.3 s comes again in the same place of the second copy, as in quick fading:
                        // alone it takes no packet, as memory ARQ mends each copy with the other.
                        const double from = lead + copy * (6 + place), depth = noise ? 0.02 : 0.0;
                        std::vector<TFade> fades = {{from, seconds, depth}};
                        if (seconds < 0.5) fades.push_back({from + copy, seconds, depth});
                        ApplyFades(x, fades);
                        // Added after the fade, so the noise keeps its level throughout. A depth
                        // of 0.02 is about 34 dB down, which puts the faded signal well under this
                        // noise. The fixed seed gives every noisy case the same noise sequence.
                        if (noise) Signalgen::AddNoise(x, 10.0, Signalgen::TonePower(Amplitude), 61);
                        c.Samples = Signalgen::ToSamples(x);
                        char d[160];
                        std::snprintf(d, sizeof d, "%d Bd, %s, fade of %.1f s%s %s at %.2f of a copy", baud,
                                      variant ? "A&FC and squelch" : "plain", seconds,
                                      seconds < 0.5 ? " in both copies" : "",
                                      noise ? "into noise" : "to silence", place);
                        c.Describe = d;
                        cases.push_back(std::move(c));
                    }
    return cases;
}

TTraffic SequenceCase(uint32_t Seed) {
    std::mt19937 rng(Seed);
    auto uniform = [&rng](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); };
    TTraffic c;
    c.Baud = Seed % 2 ? 200 : 100;
    // Two copies in three cases out of five, one and three copies in one out of five each.
    const int32_t copies = int32_t(std::vector<int32_t>{1, 2, 2, 2, 3}[rng() % 5]);
    // Must come after the copies are drawn and before the signal is keyed, which needs its Offset.
    const TReception reception(rng, c, 0);
    std::vector<double> x(size_t(uniform(1, 3) * Signalgen::WorkRate), 0.0);
    std::vector<std::pair<size_t, size_t>> spans;
    int32_t counter = int32_t(rng() % 4);
    for (int32_t b = 0; b < 3; ++b) {
        if (b > 0) x.resize(x.size() + size_t(uniform(0.5, 12) * Signalgen::WorkRate), 0.0);
        std::string id = "ZCZC ";
        id += char('A' + rng() % 26);
        id += char('A' + rng() % 26);
        id += char('0' + rng() % 10);
        id += char('0' + rng() % 10);
        // The body has 40 to 239 characters; the length is drawn before Words draws its letters.
        const std::string text = id + "\r\n" + Words(rng, 40 + rng() % 200) + "\r\nNNNN\r\n";
        c.Bulletins.push_back(Packets(text, c.Baud));
        counter = int32_t(rng() % 4);
        const bool inverted = rng() % 2;
        spans.push_back(
            AppendKeyed(x, c.Baud, c.Bulletins.back(), copies, inverted, counter, reception.Offset));
    }
    x.resize(x.size() + size_t(2 * Signalgen::WorkRate), 0.0);
    std::vector<TFade> fades;
    // None, one or two fades. Each starts inside a transmission, but may run on into the pause
    // behind it or overlap the other.
    const int32_t fadeCount = int32_t(rng() % 3);
    for (int32_t f = 0; f < fadeCount; ++f) {
        const auto& span = spans[rng() % spans.size()];
        const double from = uniform(double(span.first), double(span.second)) / Signalgen::WorkRate;
        // Values in braces are evaluated from left to right, so the duration is always drawn
        // before the depth; a call with ordinary arguments would not fix that order.
        fades.push_back({from, uniform(0.3, 2.5), rng() % 2 ? 0.0 : 0.02});
    }
    ApplyFades(x, fades);
    // The noise seed is drawn even for a clean case, which then ignores it.
    reception.AddNoise(x, spans, rng());
    c.Samples = Signalgen::ToSamples(x);
    char d[200];
    std::snprintf(d, sizeof d, "seed %u: %d Bd, %d copies, %s, %d fades", Seed, c.Baud, copies,
                  reception.Describe(c).c_str(), fadeCount);
    c.Describe = d;
    return c;
}

TTraffic CleanCase(uint32_t Seed) {
    // Halving gives an even seed and the next odd one the same generator. The 100 Bd text of 480
    // characters is thus the beginning of the 200 Bd text of 1200.
    std::mt19937 rng(Seed / 2);
    TTraffic c;
    c.Baud = Seed % 2 ? 200 : 100;
    std::string text;
    while (text.size() < size_t(60 * PactorDataBytes(c.Baud)))
        text += char(32 + rng() % 95);
    c.Bulletins.push_back(Packets(text, c.Baud));
    std::vector<double> x(size_t(Signalgen::WorkRate), 0.0);
    // Two copies from count 0 with no mistuning; whether the first copy is inverted is the only
    // thing drawn besides the text.
    AppendKeyed(x, c.Baud, c.Bulletins.back(), 2, rng() % 2, 0, 0.0);
    x.resize(x.size() + size_t(2 * Signalgen::WorkRate), 0.0);
    c.Samples = Signalgen::ToSamples(x);
    c.Describe = "seed " + std::to_string(Seed) + ": " + std::to_string(c.Baud) + " Bd, 60 packets, clean";
    return c;
}

std::vector<TTraffic> OnePacketCases() {
    std::vector<TTraffic> cases;
    for (int32_t baud : {100, 200})
        for (int32_t times : {1, 3})
            for (bool noisyPauses : {false, true})
                for (bool variant : {false, true}) {
                    TTraffic c;
                    c.Baud = baud;
                    c.Afc = variant;
                    c.Squelch = variant;
                    // Each text fills its packet exactly, 8 or 20 characters, so no padding is
                    // added.
                    const std::string text = baud == 100 ? "QRU 22\r\n" : "ZCZC\r\nWX NIL\r\nNNNN\r\n";
                    std::vector<double> x(size_t(Signalgen::WorkRate), 0.0);
                    std::vector<std::pair<size_t, size_t>> spans;
                    for (int32_t k = 0; k < times; ++k) {
                        if (k > 0) x.resize(x.size() + size_t(2 * Signalgen::WorkRate), 0.0);
                        // Each repeat is stored as a bulletin of its own, so Judge expects the
                        // text once for each transmission instead of taking the later ones for
                        // duplicates.
                        c.Bulletins.push_back(Packets(text, baud));
                        spans.push_back(AppendKeyed(x, baud, c.Bulletins.back(), 2, false, 1, 0.0));
                    }
                    x.resize(x.size() + size_t(2 * Signalgen::WorkRate), 0.0);
                    AddTrafficNoise(x, spans, 20.0, noisyPauses, 67);
                    c.Samples = Signalgen::ToSamples(x);
                    char d[160];
                    std::snprintf(d, sizeof d, "%d Bd, one packet %s, 20 dB, %s pauses, %s", baud,
                                  times == 1 ? "alone" : "three times 2 s apart",
                                  noisyPauses ? "noisy" : "silent", variant ? "A&FC and squelch" : "plain");
                    c.Describe = d;
                    cases.push_back(std::move(c));
                }
    return cases;
}

TTraffic OnePacketSequenceCase(uint32_t Seed) {
    std::mt19937 rng(Seed);
    auto uniform = [&rng](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); };
    TTraffic c;
    c.Baud = Seed % 2 ? 200 : 100;
    const int32_t copies = rng() % 3 ? 2 : 3;
    const TReception reception(rng, c, 6);
    std::vector<double> x(size_t(uniform(1, 3) * Signalgen::WorkRate), 0.0);
    std::vector<std::pair<size_t, size_t>> spans;
    // Kept outside the loop because a repeated transmission has to reuse the count and the
    // polarity of the one before.
    int32_t counter = 0, sentAgain = 0;
    bool inverted = false;
    // A text from a pattern, each '@' a random letter and each '#' a random digit.
    auto draw = [&rng](const char* Pattern) {
        // Draws only for the placeholders: "QRU ##" takes two numbers and may give "QRU 47".
        std::string t;
        for (const char* p = Pattern; *p; ++p)
            t += *p == '@' ? char('A' + rng() % 26) : *p == '#' ? char('0' + rng() % 10) : *p;
        return t;
    };
    for (int32_t b = 0; b < 3; ++b) {
        if (b > 0) x.resize(x.size() + size_t(uniform(0.5, 12) * Signalgen::WorkRate), 0.0);
        const int32_t kind = int32_t(rng() % 4);
        // The test of b comes first, as back() on an empty list is undefined. When kind is 0 but
        // there is no one-packet transmission to repeat, a new one-packet text is made below.
        if (b > 0 && c.Bulletins.back().size() == 1 && kind == 0) {
            // The one-packet transmission before, sent again from the same count.
            c.Bulletins.push_back(c.Bulletins.back());
            ++sentAgain;
        } else {
            std::string text;
            if (kind == 3) {
                text = draw("ZCZC @@##\r\n");
                // One to three packets' worth of words, plus 19 characters of header and ending: 4
                // to 6 packets at 100 Bd, 2 to 4 at 200 Bd, so this kind never fits in one packet.
                text += Words(rng, size_t(PactorDataBytes(c.Baud)) * (1 + rng() % 3));
                text += "\r\nNNNN\r\n";
            } else if (c.Baud == 100) {
                // 8 characters from the pattern or 3 to 8 random ones, so at most one packet of 8.
                text = rng() % 2 ? draw("QRU ##\r\n") : Words(rng, 3 + rng() % 6);
            } else {
                // 17 or 20 characters, so either pattern fits one packet of 20. A longer pattern
                // would spill into a second packet and no longer count as a single.
                text = draw(rng() % 2 ? "ZCZC @@##\r\nNNNN\r\n" : "ZCZC\r\n@@ NIL\r\nNNNN\r\n");
            }
            c.Bulletins.push_back(Packets(text, c.Baud));
            counter = int32_t(rng() % 4);
            inverted = rng() % 2;
        }
        spans.push_back(
            AppendKeyed(x, c.Baud, c.Bulletins.back(), copies, inverted, counter, reception.Offset));
    }
    x.resize(x.size() + size_t(2 * Signalgen::WorkRate), 0.0);
    reception.AddNoise(x, spans, rng());
    c.Samples = Signalgen::ToSamples(x);
    std::string shape;
    // The packets of each transmission in order: "1+1+4" is two of one packet, then one of four.
    for (const std::vector<std::string>& p : c.Bulletins)
        shape += (shape.empty() ? "" : "+") + std::to_string(p.size());
    char d[200];
    std::snprintf(d, sizeof d, "seed %u: %d Bd, %d copies, packets %s (%d sent again), %s", Seed, c.Baud,
                  copies, shape.c_str(), sentAgain, reception.Describe(c).c_str());
    c.Describe = d;
    return c;
}

} // namespace Pactortraffic
