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
    // Window(k) is the energy of a tone window on bin k. Directed: a pair that leads lies on the
    // side of the chosen pair that holds the partner tone.
    template <class TWindow>
    TPairChoice(int32_t First, int32_t Last, int32_t Shift, TWindow Window, bool Directed = false) {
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
            const bool up = Window(FBest + 2 * Shift) > lower;
            FHalfOn = up || Window(FBest - Shift) > upper;
            // Lead only towards the side that holds the partner: in noise, the weaker windows on the
            // other side are as strong, and a choice among them walks away from the signal.
            if (FHalfOn && Directed) {
                double weaker = 0.0;
                FLeading = FBest;
                for (int32_t k = up ? FBest + 1 : First; k <= (up ? Last : FBest - 1); ++k)
                    if (std::min(Window(k), Window(k + Shift)) > weaker) {
                        weaker = std::min(Window(k), Window(k + Shift));
                        FLeading = k;
                    }
                FBestWeaker = std::max(weaker, std::min(lower, upper));
            }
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

// How far above the noise level (the median of the peak-hold spectrum) the mean of a tone window
// must stand for a signal to count as there: both windows of a pair, or a single window by
// more (noise alone reaches about 1.2 and 1.3 times the level in the searched ranges; the weakest
// signals the decoders read, about 1.3 and 1.6).
constexpr double PairAboveNoise = 1.25;
constexpr double ToneAboveNoise = 1.45;
// How far above the noise level a single bin of the peak-hold spectrum must stand for the fax
// control to take it as the followed tone (the noise's own highest bins within the global
// deviation reach about 2.5 times the level; a fax tone at 0 dB in 2500 Hz stands some hundred
// times above it).
constexpr double FaxToneAboveNoise = 4.0;
// Blocks in a row in which that must hold: the peak hold of the first blocks of noise is rough
// enough to pass now and then, though never by this factor more, which a clear signal passes at once.
constexpr int32_t SteadyBlocks = 3;
constexpr double ClearFactor = 1.5;
// The first blocks of a signal that has just come up, in which the pair search heads for it when it
// stands clearly beyond reach: enough for the local deviation to bring the tones across the global
// one's usual distances.
constexpr int32_t PullBlocks = 6;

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
    AfcPullBlocks = 0;
}

void TRxChain::RetuneDecoders() {
    RttyDecoder.SetTones(LowTone, HighTone);
    NavtexDecoder.SetTones(LowTone, HighTone);
    Pactor100Decoder.SetTones(LowTone, HighTone);
    Pactor200Decoder.SetTones(LowTone, HighTone);
    DscDecoder.SetTones(LowTone, HighTone);
}

template <class TWeight> bool TRxChain::Centroid(int32_t From, int32_t To, TWeight w, int32_t& Tone) {
    double sum = 0.0, moment = 0.0;
    for (int32_t j = From; j <= To; ++j) {
        const double v = w(j);
        sum += v;
        moment += 16.0 * j * v;
    }
    if (sum == 0.0) return false;
    Tone = int32_t(std::floor(moment / sum + 0.5));
    return true;
}

template <class TWeight> bool TRxChain::Centroid(int32_t b, TWeight w, int32_t& Tone) {
    return Centroid(b - 1, b + 1, w, Tone);
}

double TRxChain::NoiseFloor() const {
    double v[LastBin - FirstBin + 1];
    std::copy(SlowSpectrum + FirstBin, SlowSpectrum + LastBin + 1, v);
    double* mid = v + (LastBin - FirstBin + 1) / 2;
    std::nth_element(v, mid, v + (LastBin - FirstBin + 1));
    return *mid;
}

double TRxChain::AboveFloor(int32_t Bin, double Floor) const {
    return std::max(0.0, PeakHold(Bin) - Floor);
}

int32_t TRxChain::SignalAboveNoise(int32_t h, double Floor, int32_t& Pair) const {
    const int32_t G = AfcGlobalBins();
    const int32_t first = std::max(AfcRefLow - G, AfcLowestBin);
    const int32_t last = std::min(AfcRefLow + G, AfcHighestBin - ShiftBins);
    const double width = 2 * h + 1;
    auto mean = [&](int32_t k) { return WindowSum(k, h, FirstBin - 1, LastBin + 1) / width; };
    double pair = 0.0, single = 0.0;
    for (int32_t k = first; k <= last; ++k) {
        const double lower = mean(k), upper = mean(k + ShiftBins);
        if (std::min(lower, upper) > pair) {
            pair = std::min(lower, upper);
            Pair = k;
        }
        single = std::max(single, std::max(lower, upper));
    }
    if (pair > ClearFactor * PairAboveNoise * Floor || single > ClearFactor * ToneAboveNoise * Floor)
        return 2;
    if (pair > PairAboveNoise * Floor || single > ToneAboveNoise * Floor) return 1;
    return 0;
}

bool TRxChain::AfcSignalSteady(int32_t h, double Floor) {
    AfcStrongestPair = -1;
    const int32_t level = SignalAboveNoise(h, Floor, AfcStrongestPair);
    // A block without any signal within the global deviation: the next one to come up is pulled in
    // afresh.
    if (level == 0) AfcPullBlocks = 0;
    // Without noise anything in the spectrum is a signal.
    if (!(Floor > 0.0)) return true;
    if (level == 0) {
        AfcSignalBlocks = 0;
        return false;
    }
    if (AfcSignalBlocks < SteadyBlocks) ++AfcSignalBlocks;
    return level == 2 || AfcSignalBlocks >= SteadyBlocks;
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
    const int32_t first = Max3(LowBin - L, AfcRefLow - G, AfcLowestBin);
    const int32_t last = Min3(LowBin + L, AfcRefLow + G, AfcHighestBin - sb);
    // Nothing but noise: the tones stay where they are (noise would carry them anywhere within the
    // global deviation).
    const double floor = NoiseFloor();
    if (!AfcSignalSteady(h, floor)) return;
    const TPairChoice choice(
        first, last, sb, [this, h](int32_t k) { return WindowSum(k, h, FirstBin, LastBin); }, true);
    const int32_t b = choice.Best() >= 0 ? choice.Best() : LowBin;
    if (IsSquelch && !(PeakHold(b) > SquelchLevel) && !(PeakHold(b + sb) > SquelchLevel)) return;
    // A pair standing above the noise beyond the reach of the search, and none within it: the
    // tones head for it (by at most the local deviation below), whatever the noise within reach.
    // So too in the first blocks of a signal that has just come up, when the pair beyond reach holds
    // clearly more in its weaker window than anything within reach: the spread of a keyed signal
    // puts some of it into pairs within reach, and depending on what its first bits are (where its
    // first packet or character falls against the blocks) those would otherwise hold the tones, or
    // move them a bin or two, for several blocks before the pull goes on. The pull then takes the
    // same few blocks wherever the signal starts.
    const double pairLevel = PairAboveNoise * floor * (2 * h + 1);
    const int32_t far = AfcStrongestPair;
    auto weaker = [this, h, sb](int32_t k) {
        return std::min(WindowSum(k, h, FirstBin, LastBin), WindowSum(k + sb, h, FirstBin, LastBin));
    };
    const bool pulling = AfcPullBlocks < PullBlocks;
    if (pulling) ++AfcPullBlocks;
    const bool outside = far >= 0 && (far < first || far > last);
    const bool beyond = outside && ((floor > 0.0 && weaker(far) > pairLevel && !(weaker(b) > pairLevel)) ||
                                    (pulling && weaker(far) > 2.0 * weaker(b)));
    // On the signal, the centre of what stands above the noise in the pair's windows: where several
    // windows hold the tones about equally (a weak keyed signal), the strongest of them is mostly
    // chosen by the noise. A pair leading towards a signal a shift off moves by its own bin.
    const int32_t reach = choice.Leading() ? 1 : h;
    int32_t t = 16 * far;
    if (!beyond &&
        !Centroid(
            b - reach, b + reach,
            [this, sb, floor](int32_t j) { return AboveFloor(j, floor) + AboveFloor(j + sb, floor); }, t))
        return;
    // On a signal in noise the estimate still wanders with the noise from block to block: a move
    // within the windows goes half way, which halves that wander and still settles in a few blocks.
    if (floor > 0.0 && !beyond && !choice.Leading() && std::abs(t - LowTone) < 16 * h)
        t = LowTone + (t - LowTone) / 2;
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
    if (!AfcSignalSteady(AfcHalfWidth(), NoiseFloor())) return;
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
    const int32_t ref = upper ? AfcRefHigh : AfcRefLow;
    // The strongest bin within the global deviation of the reference (the first of equals). In
    // noise the local deviation's range alone often holds nothing but the noise's maxima, and
    // following those walks the tones anywhere within the global deviation while the decoder
    // phases; the phasing's black tone stands far above the noise wherever it is.
    const int32_t first = upper ? std::max(ref - G, sb + FaxLowestBin) : std::max(ref - G, FaxLowestBin);
    const int32_t last = upper ? std::min(ref + G, FaxHighestBin) : std::min(ref + G, FaxHighestBin - sb);
    int32_t b = followed;
    double p = 0.0;
    for (int32_t k = first; k <= last; ++k)
        if (PeakHold(k) > p) {
            p = PeakHold(k);
            b = k;
        }
    // A peak that does not stand clearly above the noise is none: the tones stay.
    const double floor = NoiseFloor();
    if (floor > 0.0 && !(p > FaxToneAboveNoise * floor)) return;
    // Here a peak exactly at the squelch level passes.
    if (IsSquelch && p < SquelchLevel) return;
    int32_t t;
    if (!Centroid(
            b, [this](int32_t j) { return PeakHold(j); }, t))
        return;
    // A move of at most the local deviation from the followed tone.
    const int32_t tone = upper ? HighTone : LowTone;
    t = std::clamp(t, tone - 16 * L, tone + 16 * L);
    if (upper)
        SetToneState(t - ShiftUnits, t);
    else
        SetToneState(t, t + ShiftUnits);
    FaxDecoder.SetCarrier((LowTone + HighTone) / 2);
}
