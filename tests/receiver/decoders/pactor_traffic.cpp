#include "tests/receiver/decoders/pactor_traffic.h"

#include "receiver/app/rxsettings.h"
#include "tests/receiver/decoders/afc_support.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

namespace Pactortraffic {

using namespace Navpactest;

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
}

namespace {

// Random text of capitals, digits and spaces.
std::string Words(std::mt19937& rng, size_t Length) {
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
    for (size_t i = 0; i < Text.size(); i += n) {
        std::string p = Text.substr(i, n);
        p.resize(n, ' ');
        out.push_back(p);
    }
    return out;
}

// Scales the signal over each fade: down over 0.1 s, at Depth, up over 0.1 s.
void ApplyFades(std::vector<double>& x, const std::vector<TFade>& Fades) {
    const double ramp = 0.1 * Signalgen::WorkRate;
    for (const TFade& f : Fades) {
        const double from = f.From * Signalgen::WorkRate, to = (f.From + f.Seconds) * Signalgen::WorkRate;
        for (size_t i = size_t(std::max(0.0, from)); i < size_t(to) && i < x.size(); ++i) {
            const double into = std::min(double(i) - from, to - double(i));
            const double w = into >= ramp ? f.Depth : 1.0 - (1.0 - f.Depth) * into / ramp;
            x[i] *= w;
        }
    }
}

} // namespace

// Reads the output as packets sent (in order, or again), runs of "_" and garbage, and tallies it.
TTally Judge(const TTraffic& Case, const std::string& Out) {
    const size_t n = size_t(PactorDataBytes(Case.Baud));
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
    std::vector<int32_t> times(sent.size(), 0);
    TTally t;
    t.Cases = 1;
    t.Packets = long(sent.size());
    size_t next = 0;
    bool inGarbage = false;
    for (size_t i = 0; i < Out.size();) {
        long found = -1;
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
        if (Out.compare(i, n, std::string(n, '_')) == 0) {
            tokens.push_back(-1);
            i += n;
            inGarbage = false;
            continue;
        }
        ++t.GarbageBytes;
        if (!inGarbage) ++t.GarbageRuns;
        inGarbage = true;
        ++i;
    }
    for (size_t q = 0; q < sent.size(); ++q)
        t.Received += times[q] > 0;
    // Each lost packet: marked when a run of "_" stands between the packets put out around it.
    std::vector<bool> silentIn(Case.Bulletins.size(), false);
    for (size_t q = 0; q < sent.size(); ++q) {
        if (times[q]) continue;
        // The last packet put out before q, and the token index of the first after it.
        long before = -1;
        size_t after = tokens.size(), beforeAt = 0;
        bool seenBefore = false;
        for (size_t k = 0; k < tokens.size(); ++k) {
            if (tokens[k] >= 0 && size_t(tokens[k]) < q) {
                before = tokens[k];
                beforeAt = k;
                seenBefore = true;
            }
        }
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
        for (size_t r = q; r > 0 && bulletinOf[r - 1] == bulletinOf[q] && atStart; --r)
            atStart = !times[r - 1] && !firstOfBulletin[r];
        atStart = atStart && (before < 0 || bulletinOf[size_t(before)] != bulletinOf[q]);
        // Nor the last ones, after which nothing of the bulletin is put out.
        bool atEnd = true;
        for (size_t r = q + 1; r < sent.size() && bulletinOf[r] == bulletinOf[q] && atEnd; ++r)
            atEnd = !times[r];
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
    for (size_t k = 0; k < tokens.size(); ++k) {
        if (tokens[k] != -1) {
            if (tokens[k] >= 0) previous = tokens[k];
            continue;
        }
        long following = -2;
        for (size_t m = k + 1; m < tokens.size() && following == -2; ++m)
            if (tokens[m] >= 0) following = tokens[m];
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
    t.CasesWithGarbage = t.GarbageBytes > 0;
    t.CasesSilentlyMissing = std::count(silentIn.begin(), silentIn.end(), true) > 0;
    t.CasesWithLoss = t.Received < t.Packets;
    t.CasesWithFalseMarks = t.FalseMarks > 0;
    return t;
}

// Decodes the case's samples through the block step in PACTOR mode.
std::string Decode(const TTraffic& Case) {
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
    const int32_t copies = int32_t(std::vector<int32_t>{1, 2, 2, 2, 3}[rng() % 5]);
    c.Afc = rng() % 2;
    c.Squelch = rng() % 3 == 0;
    // SNR: clean, or 0 to 20 dB; the noise over the whole band or only over the bulletins.
    const bool clean = rng() % 4 == 0;
    const double snr = clean ? 1000 : uniform(0, 20);
    const bool noisyPauses = !clean && rng() % 3 != 0;
    const double offset = c.Afc ? uniform(-100, 100) : uniform(-15, 15);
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
        const std::string text = id + "\r\n" + Words(rng, 40 + rng() % 200) + "\r\nNNNN\r\n";
        c.Bulletins.push_back(Packets(text, c.Baud));
        std::string padded;
        for (const std::string& p : c.Bulletins.back())
            padded += p;
        counter = int32_t(rng() % 4);
        const std::vector<TPactorSend> sends = PactorStream(c.Baud, padded, copies, rng() % 2, counter);
        const std::vector<double> s = WeightedFsk(PactorBits(c.Baud, sends, 0, 0), {}, c.Baud,
                                                  Centre - 100 + offset, Centre + 100 + offset, Amplitude);
        spans.push_back({x.size(), x.size() + s.size()});
        x.insert(x.end(), s.begin(), s.end());
    }
    x.resize(x.size() + size_t(2 * Signalgen::WorkRate), 0.0);
    std::vector<TFade> fades;
    const int32_t fadeCount = int32_t(rng() % 3);
    for (int32_t f = 0; f < fadeCount; ++f) {
        const auto& span = spans[rng() % spans.size()];
        const double from = uniform(double(span.first), double(span.second)) / Signalgen::WorkRate;
        fades.push_back({from, uniform(0.3, 2.5), rng() % 2 ? 0.0 : 0.02});
    }
    ApplyFades(x, fades);
    const uint32_t noiseSeed = rng();
    if (!clean) {
        if (noisyPauses) {
            Signalgen::AddNoise(x, snr, Signalgen::TonePower(Amplitude), noiseSeed);
        } else {
            for (size_t k = 0; k < spans.size(); ++k) {
                std::vector<double> part(x.begin() + long(spans[k].first), x.begin() + long(spans[k].second));
                Signalgen::AddNoise(part, snr, Signalgen::TonePower(Amplitude), noiseSeed + uint32_t(k));
                std::copy(part.begin(), part.end(), x.begin() + long(spans[k].first));
            }
        }
    }
    c.Samples = Signalgen::ToSamples(x);
    char d[200];
    std::snprintf(
        d, sizeof d, "seed %u: %d Bd, %d copies, %s, offset %+.0f Hz, A&FC %s, squelch %s, %d fades", Seed,
        c.Baud, copies,
        clean ? "clean" : (std::to_string(int(snr)) + " dB" + (noisyPauses ? " (noisy pauses)" : "")).c_str(),
        offset, c.Afc ? "on" : "off", c.Squelch ? "on" : "off", fadeCount);
    c.Describe = d;
    return c;
}

} // namespace Pactortraffic
