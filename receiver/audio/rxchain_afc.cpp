// Automatic frequency control: moves the tones onto the signal that the peak-hold spectrum shows,
// once per block, within the local deviation of where they are and the global deviation of the
// references that the user tuned.
#include "receiver/audio/rxchain.h"
#include "receiver/decoders/dscdecoder.h"
#include "receiver/decoders/faxdecoder.h"
#include "receiver/decoders/navtexdecoder.h"
#include "receiver/decoders/pactordecoder.h"
#include "receiver/decoders/rttydecoder.h"

#include <algorithm>
#include <cmath>

namespace {

// The lowest and highest bins a searched tone may take: the searches stay a few bins inside the
// tuned spectrum (55..557), the fax searches start at 241 (about 1300 Hz).
constexpr int32_t AfcLowestBin = 59;
constexpr int32_t AfcHighestBin = 553;
constexpr int32_t FaxLowestBin = 241;
constexpr int32_t FaxHighestBin = 554;
// The range of tone positions (about 307 to 2988 Hz) that AfcFsk keeps the tones in.
constexpr int32_t LowestTone = 912;
constexpr int32_t HighestTone = 8880;
// The choice among candidate pairs at the fixed shift by the energies of their tone windows: the
// first with the most energy in both (as the searches are meant to choose), unless that pair is
// half on the signal: one of its windows on a tone whose partner lies a whole shift beyond the
// pair (stronger there than in the pair's other window), as when the signal is about a shift off.
// Then the pair with the most energy in its weaker window wins instead, which leads towards the
// signal search by search until a pair holds both tones. A lone tone (an idle mark) has no partner,
// so its pair is chosen as usual.
class TPairChoice {
public:
    // Window(k) is the energy of a tone window on bin k.
    template <class TWindow> TPairChoice(int32_t First, int32_t Last, int32_t Shift, TWindow Window) {
        for (int32_t k = First; k <= Last; ++k) {
            const double lower = Window(k), upper = Window(k + Shift);
            if (lower + upper > FBestTotal) {
                FBestTotal = lower + upper;
                FBest = k;
            }
            if (std::min(lower, upper) > FBestWeaker) {
                FBestWeaker = std::min(lower, upper);
                FLeading = k;
            }
        }
        if (FBest >= 0) {
            const double lower = Window(FBest), upper = Window(FBest + Shift);
            FHalfOn = Window(FBest + 2 * Shift) > lower || Window(FBest - Shift) > upper;
        }
    }
    // The candidate chosen; -1 when every candidate is empty.
    int32_t Best() const { return FHalfOn ? FLeading : FBest; }
    // Whether the choice leads towards a signal a shift off rather than holding both its tones.
    bool Leading() const { return FHalfOn; }
    double BestTotal() const { return FBestTotal; }
    double BestWeaker() const { return FBestWeaker; }

private:
    int32_t FBest = -1;
    int32_t FLeading = -1;
    double FBestTotal = 0.0;
    double FBestWeaker = 0.0;
    bool FHalfOn = false;
};

int32_t HzToBins(int32_t Hz) {
    return int32_t(std::floor(double(Hz) * TRxChain::BlockSize / TRxChain::WorkRate + 0.5));
}

int32_t Max3(int32_t a, int32_t b, int32_t c) {
    return std::max(std::max(a, b), c);
}

int32_t Min3(int32_t a, int32_t b, int32_t c) {
    return std::min(std::min(a, b), c);
}

} // namespace

bool TRxChain::AfcDown() const {
    return Host && Host->AfcButtonDown();
}

int32_t TRxChain::AfcLocalBins() const {
    return HzToBins(Host ? Host->AfcLocalDeviation() : 50);
}

int32_t TRxChain::AfcGlobalBins() const {
    return HzToBins(Host ? Host->AfcGlobalDeviation() : 300);
}

int32_t TRxChain::AfcHalfWidth() const {
    const int32_t half = int32_t(std::floor(double(RttyBaud) * 1024.0 / WorkRate + 0.5));
    return std::min(half, ShiftBins / 4);
}

void TRxChain::TuneCentre(int32_t Centre, double ShiftHz) {
    ShiftBins = int32_t(std::floor(ShiftHz * BlockSize / WorkRate + 0.5));
    ShiftUnits = int32_t(std::floor(ShiftHz * 32768.0 / WorkRate + 0.5));
    const int32_t u = ShiftUnits / 2;
    const int32_t c = std::min(std::max(Centre, LowestTone + u), HighestTone - u);
    SetToneState(c - u, c + u);
    AfcRefLow = LowBin;
    AfcRefHigh = HighBin;
}

void TRxChain::RetuneDecoders() {
    RttyDecoder.SetTones(LowTone, HighTone);
    NavtexDecoder.SetTones(LowTone, HighTone);
    Pactor100Decoder.SetTones(LowTone, HighTone);
    Pactor200Decoder.SetTones(LowTone, HighTone);
    DscDecoder.SetTones(LowTone, HighTone);
}

template <class TWeight> bool TRxChain::Centroid(int32_t b, TWeight w, int32_t& Tone) {
    double sum = 0.0, moment = 0.0;
    for (int32_t j = b - 1; j <= b + 1; ++j) {
        const double v = w(j);
        sum += v;
        moment += 16.0 * j * v;
    }
    if (sum == 0.0) return false;
    Tone = int32_t(std::floor(moment / sum + 0.5));
    return true;
}

double TRxChain::WindowSum(int32_t k, int32_t h, int32_t Floor, int32_t Ceiling) const {
    double s = 0.0;
    for (int32_t j = std::max(k - h, Floor + 1); j <= std::min(k + h, Ceiling - 1); ++j)
        s += SlowSpectrum[j];
    return s;
}

void TRxChain::AfcFsk() {
    const int32_t L = AfcLocalBins(), G = AfcGlobalBins(), h = AfcHalfWidth();
    const int32_t sb = ShiftBins;
    // The lower tone's bin of the pair with the most energy in both tone windows (the first of
    // equals), or the pair that leads towards a signal a shift off.
    const int32_t last = Min3(LowBin + L, AfcRefLow + G, AfcHighestBin - sb);
    const TPairChoice choice(Max3(LowBin - L, AfcRefLow - G, AfcLowestBin), last, sb,
                             [this, h](int32_t k) { return WindowSum(k, h, FirstBin, LastBin); });
    const int32_t b = choice.Best() >= 0 ? choice.Best() : LowBin;
    if (IsSquelch && !(PeakHold(b) > SquelchLevel) && !(PeakHold(b + sb) > SquelchLevel)) return;
    int32_t t;
    if (!Centroid(
            b, [this, sb](int32_t j) { return PeakHold(j) + PeakHold(j + sb); }, t))
        return;
    // A move of at most the local deviation, then at most the global deviation from the reference.
    int32_t r = (t + 8) / 16;
    if (r > LowBin + L) {
        r = LowBin + L;
        t = 16 * r;
    } else if (r < LowBin - L) {
        r = LowBin - L;
        t = 16 * r;
    }
    if (r > AfcRefLow + G)
        t = 16 * (AfcRefLow + G);
    else if (r < AfcRefLow - G)
        t = 16 * (AfcRefLow - G);
    t = std::max(t, LowestTone);
    t = std::min(t, HighestTone - ShiftUnits);
    SetToneState(t, t + ShiftUnits);
    RetuneDecoders();
}

void TRxChain::AfcRttyJump() {
    const int32_t L = AfcLocalBins(), G = AfcGlobalBins();
    const int32_t sb = ShiftBins;
    const int32_t first = Max3(LowBin - L, AfcRefLow - G, AfcLowestBin);
    if (IsSquelch) {
        // Without a signal above the squelch level near the tones, nothing moves.
        bool present = PeakHold(LowBin) > SquelchLevel || PeakHold(HighBin) > SquelchLevel;
        const int32_t top = Min3(HighBin + L, AfcRefHigh + G, AfcHighestBin);
        for (int32_t k = first; !present && k <= top; ++k)
            present = PeakHold(k) > SquelchLevel;
        if (!present) return;
    }
    // The energy of the present pair: two bins at each tone, the outer neighbours where they are
    // inside the spectrum.
    double lower = PeakHold(LowBin) + PeakHold(LowBin + 1), upper = PeakHold(HighBin) + PeakHold(HighBin - 1);
    if (LowBin > FirstBin) lower += PeakHold(LowBin - 1);
    if (HighBin < LastBin) upper += PeakHold(HighBin + 1);
    // The strongest pair at the fixed shift, three bins at each tone, or the pair that leads towards
    // a signal a shift off.
    auto three = [this](int32_t k) { return PeakHold(k - 1) + PeakHold(k) + PeakHold(k + 1); };
    const TPairChoice choice(first, Min3(LowBin + L, AfcRefLow + G, AfcHighestBin - sb), sb, three);
    const int32_t b = choice.Best();
    // A pair holding more than the present pair takes over; one leading towards a signal a shift
    // off does when its weaker tone holds more than the present pair's weaker tone.
    const bool jump =
        choice.Leading() ? choice.BestWeaker() > std::min(lower, upper) : choice.BestTotal() > lower + upper;
    if (b >= 0 && jump) {
        LowBin = b;
        HighBin = b + sb;
        LowTone = 16 * LowBin;
        HighTone = 16 * HighBin;
        RetuneDecoders();
    }
    AfcRttyLow();
    AfcRttyHigh();
}

void TRxChain::AfcRttyLow() {
    AfcRttyTone(false);
}

void TRxChain::AfcRttyHigh() {
    AfcRttyTone(true);
}

void TRxChain::AfcRttyTone(bool Upper) {
    const int32_t L = AfcLocalBins(), G = AfcGlobalBins(), h = AfcHalfWidth();
    const int32_t sb = ShiftBins;
    // The tone's own range, and that which keeps the shift between 2/3 and 4/3 of ShiftBins.
    const int32_t bin = Upper ? HighBin : LowBin, ref = Upper ? AfcRefHigh : AfcRefLow;
    const int32_t from = Upper ? LowBin + 2 * sb / 3 : HighBin - 4 * sb / 3;
    const int32_t to = Upper ? LowBin + 4 * sb / 3 : HighBin - 2 * sb / 3;
    int32_t b = bin;
    double best = 0.0;
    const int32_t last = std::min(Min3(bin + L, ref + G, AfcHighestBin), to);
    for (int32_t k = std::max(Max3(bin - L, ref - G, AfcLowestBin), from); k <= last; ++k) {
        const double s = WindowSum(k, h, FirstBin, BlockSize);
        if (s > best) {
            best = s;
            b = k;
        }
    }
    if (IsSquelch && !(PeakHold(b) > SquelchLevel)) return;
    int32_t t;
    if (!Centroid(
            b, [this](int32_t j) { return PeakHold(j); }, t))
        return;
    (Upper ? HighTone : LowTone) = t;
    (Upper ? HighBin : LowBin) = (t + 8) / 16;
    RetuneDecoders();
}

void TRxChain::AfcFax() {
    const int32_t L = AfcLocalBins(), G = AfcGlobalBins();
    const int32_t sb = ShiftBins;
    const bool upper = ReverseTones != 0;
    const int32_t followed = upper ? HighBin : LowBin;
    const int32_t first = upper ? Max3(HighBin - L, AfcRefHigh - G, sb + FaxLowestBin)
                                : Max3(LowBin - L, AfcRefLow - G, FaxLowestBin);
    const int32_t last = upper ? Min3(HighBin + L, AfcRefHigh + G, FaxHighestBin)
                               : Min3(LowBin + L, AfcRefLow + G, FaxHighestBin - sb);
    // The strongest bin of the range, the first of equals.
    int32_t b = followed;
    double p = 0.0;
    for (int32_t k = first; k <= last; ++k)
        if (PeakHold(k) > p) {
            p = PeakHold(k);
            b = k;
        }
    // Here a peak exactly at the squelch level passes.
    if (IsSquelch && p < SquelchLevel) return;
    int32_t t;
    if (!Centroid(
            b, [this](int32_t j) { return PeakHold(j); }, t))
        return;
    if (upper)
        SetToneState(t - ShiftUnits, t);
    else
        SetToneState(t, t + ShiftUnits);
    FaxDecoder.SetCarrier((LowTone + HighTone) / 2);
}
