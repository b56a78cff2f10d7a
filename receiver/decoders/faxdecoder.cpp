// The fax decoder: demodulator, tone analysis, reception states, phasing and the picture lines.
#include "receiver/decoders/faxdecoder.h"

#include "receiver/decoders/rxcontext.h"
#include "receiver/dsp/filtertaps.h"
#include "receiver/dsp/mixfft.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// The analysed bins: 1.35 to 589.5 Hz and 609.7 to 889.6 Hz (the bins around 600 Hz between them
// are left out of the mean).
constexpr int32_t LowBinFirst = 1;
constexpr int32_t LowBinLast = 438;
constexpr int32_t HighBinFirst = 453;
constexpr int32_t HighBinLast = 661;
// Thresholds of the level with hysteresis.
constexpr double WhiteAbove = 0.25;
constexpr double BlackBelow = -0.25;
// A tone found below this frequency is no tone (the phasing lines' own low harmonics).
constexpr int32_t NoToneBelow = 30;
// Analyses a start tone may last before it counts as false.
constexpr int32_t MaxStartToneAnalyses = 35;
// The peak-to-mean ratio times the sensitivity that a tone needs.
constexpr double ToneThreshold = 500.0;
// The scale of the analysed values: a demodulated 1 is stored as this.
constexpr double AptScale = 16380.0;
// The least amplitude of a tone that counts, on the demodulated scale (1 is half the shift). The
// ratio test alone is not enough: on an unmodulated stretch (a steady carrier, a uniform band of a
// picture, a black phasing line longer than an analysis at 60 lpm) the spectrum is empty but for
// the demodulator's own ripple, below 0.01 (the mixer's sum frequency left by the baseband filter,
// the arc sine's rounding), and that ripple's highest line stands far above the mean wherever it
// falls, on a start or a stop tone as well. A sent tone swings the whole shift; even in noise
// that still lets it pass the ratio test it keeps more than 0.2.
constexpr double MinToneAmplitude = 0.05;

// The envelope's statistics are taken over this many samples (as a tone analysis).
constexpr int32_t EnvelopeWindow = 8192;
// The samples the phase step is averaged over in noise: this over the signal-to-noise ratio of the
// baseband (about 60 samples at 0 dB in 2500 Hz, 30 at 3 dB, 15 at 6 dB; above about 9 dB the
// pixel length's own span is longer).
constexpr double NoiseSpanScale = 68.0;
// A fold shows its rate when its pulse stands this much (on the demodulated scale, where black to
// white is 2) above the brightest other stretch, and this many times as clearly as any other
// rate's fold; lines of the rate folded before the fold alone decides.
constexpr double MinFoldScore = 0.5;
constexpr double FoldMargin = 1.5;
constexpr double MinFoldLines = 4.0;
// Lines a period seen three times needs folded for the fold to confirm it.
constexpr double VoteFoldLines = 2.0;

// The number at the start of a box's text, or Default when it holds none or one out of range.
int32_t BoxNumber(const AnsiString& Text, int32_t Default) {
    const char* begin = Text.c_str();
    char* end = nullptr;
    const long v = std::strtol(begin, &end, 10);
    if (end == begin || v <= 0 || v > 100000) return Default;
    return int32_t(v);
}

} // namespace

TFaxDecoder::TFaxDecoder(TRxContext& Chain) : Chain(Chain), AptRe(AptSize), AptIm(AptSize) {
    FilterI.SetTaps(Filtertaps::FaxBaseband.Count, Filtertaps::FaxBaseband.Taps);
    FilterQ.SetTaps(Filtertaps::FaxBaseband.Count, Filtertaps::FaxBaseband.Taps);
    VideoFilter.SetTaps(Filtertaps::FaxVideo.Count, Filtertaps::FaxVideo.Taps);
    for (int32_t i = 0; i < ArcSinSize; ++i) {
        const double x = std::clamp(2.0 * i / ArcSinSize - 1.0, -1.0, 1.0);
        ArcSin[i] = std::asin(x) / (2.0 * M_PI);
        PhaseTable[i] = std::clamp(ArcSin[i] * Scale, -1.0, 1.0);
    }
}

void TFaxDecoder::Start() {
    if (Started || !Host) return;
    CarrierInc = 5647;
    Lpm = 120;
    Ioc = 576;
    Host->SetPictureSize(100, 100);
    Host->ShowPicture(ZoomDivisor);
    Reset();
    FaxState = fsIdle;
    Started = 1;
}

void TFaxDecoder::Reset() {
    OscCount = 0;
    CarrierPhase = 0;
    PixelX = 0;
    LineY = 0;
    PixelPhase = 0.0;
    FalseToneCount = 0;
    AptPos = 0;
    PrevI = 0.0;
    PrevQ = 0.0;
    LineWidth = int32_t(std::floor(Ioc * M_PI + 0.5));
    SamplesPerPixel = SamplesPerMinute / (double(Lpm) * LineWidth);
    FilterI.SetTaps(Filtertaps::FaxBaseband.Count, Filtertaps::FaxBaseband.Taps);
    FilterQ.SetTaps(Filtertaps::FaxBaseband.Count, Filtertaps::FaxBaseband.Taps);
    VideoFilter.SetTaps(Filtertaps::FaxVideo.Count, Filtertaps::FaxVideo.Taps);
    NoiseSpan = 0.0;
    SetSpans();
    RawPrevI = 0.0;
    RawPrevQ = 0.0;
    std::fill(std::begin(ProductRe), std::end(ProductRe), 0.0);
    std::fill(std::begin(ProductIm), std::end(ProductIm), 0.0);
    ProductSumRe = 0.0;
    ProductSumIm = 0.0;
    std::fill(std::begin(Averages), std::end(Averages), 0.0);
    ProductPos = 0;
    HistoryPos = 0;
    LevelSum = 0.0;
    PixelSum = 0.0;
    PixelCount = 0;
    ++Resets;
    if (Host) {
        ClearPicture(LineWidth, FirstLines);
        Host->SetFaxStatus(IocPanel, "IOC: " + Sysutils::IntToStr(Ioc));
        Host->SetFaxStatus(LpmPanel, "LPM: " + Sysutils::IntToStr(Lpm));
    }
    FaxState = fsIdle;
}

void TFaxDecoder::StartReceive() {
    FaxState = fsPhasing;
    Level = 0;
    WhiteLen = 1;
    BlackLen = 1;
    WhiteCount = 0;
    BlackCount = 0;
    LpmTimeout = 40;
    std::fill(std::begin(LpmVotes), std::end(LpmVotes), 0);
    // The noise of the reception as it starts sets how smooth its picture is read.
    NoiseSpan = SignalToNoise > 0.0 ? NoiseSpanScale / SignalToNoise : double(MaxProductSpan);
    SetSpans();
    for (int32_t i = 0; i < RateCount; ++i) {
        std::fill(std::begin(FoldSum[i]), std::end(FoldSum[i]), 0.0);
        std::fill(std::begin(FoldCount[i]), std::end(FoldCount[i]), 0);
        FoldPlace[i] = 0.0;
    }
    FoldSamples = 0;
    FoldFill = 0.0;
    FoldLag = 0.0;
    if (Host) Host->SetReceivingButton(true);
}

void TFaxDecoder::StopReceive() {
    FaxState = fsIdle;
    if (!Host) return;
    Host->SetReceivingButton(false);
    SetPictureHeight(LineY + 1);
}

void TFaxDecoder::SetSensitivities(int32_t Start, int32_t Restart, int32_t Stop) {
    if (Start >= 0) StartSensitivity = Start;
    if (Restart >= 0) RestartSensitivity = Restart;
    if (Stop >= 0) StopSensitivity = Stop;
}

void TFaxDecoder::SetMaxLines(int32_t Lines) {
    if (Lines >= 100) MaxLines = Lines;
}

void TFaxDecoder::ShowIocLpm() {
    if (!Host) return;
    Host->SetIocIndex(Ioc == 288 ? 0 : 1);
    for (int32_t i = 0; i < RateCount; ++i)
        if (Rates[i] == Lpm) Host->SetLpmIndex(i);
}

void TFaxDecoder::ReadIocLpm() {
    if (!Host) return;
    Ioc = BoxNumber(Host->GetIocText(), 576);
    Lpm = BoxNumber(Host->GetLpmText(), 120);
}

// ---- Per sample ----

void TFaxDecoder::UpdateScale() {
    const int32_t half = Host ? Host->GetFaxShift() / 2 : 400;
    const double scale = half > 0 ? 11025.0 / half : 11025.0 / 400;
    const bool reverse = Chain.ReverseTones != 0;
    if (scale == Scale && reverse == TableReversed) return;
    Scale = scale;
    TableReversed = reverse;
    for (int32_t k = 0; k < ArcSinSize; ++k) {
        const double v = std::clamp(ArcSin[k] * Scale, -1.0, 1.0);
        PhaseTable[k] = reverse ? -v : v;
    }
}

void TFaxDecoder::SetSpans() {
    const int32_t was = ProductSpan;
    const double resolution = std::min(3.6 * SamplesPerPixel, double(MaxResolutionSpan));
    ProductSpan = std::clamp(int32_t(std::lround(std::max(resolution, NoiseSpan))), 1, MaxProductSpan);
    // The averaged values now come (new - old) / 2 samples later after what they show: the folds
    // take the values that follow that much further back in the line, so that a pulse stays in
    // its place.
    const double later = 0.5 * (ProductSpan - was);
    FoldLag += later;
    for (int32_t i = 0; i < RateCount; ++i) {
        const double T = SamplesPerMinute / Rates[i];
        FoldPlace[i] = std::fmod(FoldPlace[i] - later, T);
        if (FoldPlace[i] < 0.0) FoldPlace[i] += T;
    }
    // The running sums over the new span, from the products kept.
    ProductSumRe = 0.0;
    ProductSumIm = 0.0;
    for (int32_t k = 1; k <= ProductSpan; ++k) {
        ProductSumRe += ProductRe[(ProductPos - k) & (Ring - 1)];
        ProductSumIm += ProductIm[(ProductPos - k) & (Ring - 1)];
    }
}

inline double TFaxDecoder::PhaseValue(double Sine) const {
    // The nearest entry, floor(t) kept within the table: truncation is the floor from 0 up, and
    // anything below 0 (or no number) takes the first entry. The table holds the Reverse sign.
    const double t = (Sine + 1.0) * 0.5 * ArcSinSize + 0.5;
    const int32_t k = !(t >= 0.0) ? 0 : t >= double(ArcSinSize - 1) ? ArcSinSize - 1 : int32_t(t);
    return PhaseTable[k];
}

double TFaxDecoder::Discriminate(double I, double Q, double& Averaged) {
    // The phase step averaged over ProductSpan samples: the sum of the products of each baseband
    // sample with the conjugate of the one before, weighted by their amplitudes, then its angle.
    const double re = RawPrevI * I + RawPrevQ * Q;
    const double im = RawPrevI * Q - RawPrevQ * I;
    RawPrevI = I;
    RawPrevQ = Q;
    // Running sums: the newest product in, the one ProductSpan back out; summed anew once per turn
    // of the ring, so that rounding cannot build up.
    const int32_t out = (ProductPos - ProductSpan) & (Ring - 1);
    ProductSumRe += re - ProductRe[out];
    ProductSumIm += im - ProductIm[out];
    ProductRe[ProductPos] = re;
    ProductIm[ProductPos] = im;
    ProductPos = (ProductPos + 1) & (Ring - 1);
    if (ProductPos == 0) {
        ProductSumRe = 0.0;
        ProductSumIm = 0.0;
        for (int32_t k = 1; k <= ProductSpan; ++k) {
            ProductSumRe += ProductRe[Ring - k];
            ProductSumIm += ProductIm[Ring - k];
        }
    }
    const double sr = ProductSumRe, si = ProductSumIm;
    const double m = std::sqrt(sr * sr + si * si);
    Averaged = m > 1e-15 ? PhaseValue(si / m) : 1.0;

    const double p = I * I + Q * Q;
    // The envelope's moments: a fax signal's envelope is steady, so its spread is the noise's.
    EnvelopeSum2 += p;
    EnvelopeSum4 += p * p;
    if (++EnvelopeCount == EnvelopeWindow) {
        const double m2 = EnvelopeSum2 / EnvelopeWindow, m4 = EnvelopeSum4 / EnvelopeWindow;
        const double signal = std::sqrt(std::max(0.0, 2.0 * m2 * m2 - m4));
        const double noise = m2 - signal;
        SignalToNoise = noise > 0.0 ? signal / noise : 1e9;
        EnvelopeSum2 = 0.0;
        EnvelopeSum4 = 0.0;
        EnvelopeCount = 0;
    }
    const double A = p > 1e-12 ? std::sqrt(p) : 0.0;
    double v;
    if (A > 1e-4) {
        const double inverse = 1.0 / A;
        I *= inverse;
        Q *= inverse;
        // The sine of the phase step: positive when the signal lies above the carrier.
        v = PhaseValue(PrevI * Q - PrevQ * I);
    } else {
        v = 1.0;
    }
    PrevI = I;
    PrevQ = Q;
    return v;
}

void TFaxDecoder::Process(int16_t Sample) {
    if (!Started) return;
    UpdateScale();
    const double x = Sample / 32768.0 / 32000.0;
    CarrierPhase = (CarrierPhase + CarrierInc) & 0x7FFF;
    const double I = FilterI.Process(x * Chain.SineTable[CarrierPhase]);
    const double Q = FilterQ.Process(x * Chain.SineTable[(CarrierPhase + 8192) & 0x7FFF]);
    double averaged;
    const double v = Discriminate(I, Q, averaged);
    Step(v, averaged);
}

void TFaxDecoder::ProcessBlock(const int16_t* Samples, int32_t Count) {
    if (!Started || Count <= 0) return;
    UpdateScale();
    if (int32_t(BlockI.size()) < Count) {
        BlockI.resize(size_t(Count));
        BlockQ.resize(size_t(Count));
    }
    int32_t i = 0;
    while (i < Count) {
        // Mix and filter the rest of the block; a reset on the way (a start tone) restarts the
        // oscillator and the filters, so what follows it is mixed again.
        const int32_t n = Count - i;
        int32_t phase = CarrierPhase;
        for (int32_t j = 0; j < n; ++j) {
            const double x = Samples[i + j] / 32768.0 / 32000.0;
            phase = (phase + CarrierInc) & 0x7FFF;
            BlockI[size_t(j)] = x * Chain.SineTable[phase];
            BlockQ[size_t(j)] = x * Chain.SineTable[(phase + 8192) & 0x7FFF];
        }
        CarrierPhase = phase;
        FilterI.ProcessBlock(BlockI.data(), n, BlockI.data());
        FilterQ.ProcessBlock(BlockQ.data(), n, BlockQ.data());
        const uint32_t resets = Resets;
        int32_t j = 0;
        while (j < n) {
            double averaged;
            const double v = Discriminate(BlockI[size_t(j)], BlockQ[size_t(j)], averaged);
            Step(v, averaged);
            ++j;
            if (Resets != resets) break;
        }
        i += j;
    }
}

void TFaxDecoder::Step(double v, double Averaged) {
    if (++OscCount >= OscStep) {
        OscCount = 0;
        Chain.AppendOsc(v);
    }
    if (AutoEnabled) {
        // floor(x + 0.5) by truncation of a value made positive (|x| is at most 2 x AptScale).
        const double x = std::min(std::max(v, -2.0), 2.0) * AptScale;
        AptSamples[AptPos] = int16_t(int32_t(x + (0.5 + 2 * 32768.0)) - 2 * 32768);
        if (++AptPos >= AptSize) {
            AptPos = 0;
            AnalyseTones();
        }
    }
    LevelSum += Averaged - Averages[(HistoryPos - LevelSpan) & (History - 1)];
    Averages[HistoryPos] = Averaged;
    const double level = LevelSum * (1.0 / LevelSpan);
    const double pixel = Averages[(HistoryPos - PixelDelay) & (History - 1)];
    HistoryPos = (HistoryPos + 1) & (History - 1);
    if (HistoryPos == 0) {
        // The running sum anew now and then, so that rounding cannot build up.
        LevelSum = 0.0;
        for (int32_t k = 1; k <= LevelSpan; ++k)
            LevelSum += Averages[History - k];
    }
    switch (FaxState) {
    case fsPhasing:
        PhasingStep(pixel, level);
        break;
    case fsAligning:
        AlignStep(pixel, level);
        break;
    case fsReceiving:
        PixelStep(pixel);
        break;
    default:
        break;
    }
}

// ---- Tones and states ----

void TFaxDecoder::AnalyseTones() {
    Mixfft::Fft(AptSize, AptSamples, AptRe.data(), AptIm.data());
    double peak = -1.0, sum = 0.0;
    int32_t peakBin = 0, bins = 0;
    auto scan = [&](int32_t first, int32_t last) {
        for (int32_t b = first; b <= last; ++b) {
            const double re2 = AptRe[size_t(b)] * AptRe[size_t(b)];
            const double im2 = AptIm[size_t(b)] * AptIm[size_t(b)];
            const double s = re2 * re2 + im2 * im2;
            const double M = s > 1e-12 ? std::sqrt(s) : 0.0;
            if (M > peak) {
                peak = M;
                peakBin = b;
            }
            sum += M;
            ++bins;
        }
    };
    scan(LowBinFirst, LowBinLast);
    scan(HighBinFirst, HighBinLast);
    const double mean = sum / bins;
    const int32_t r = int32_t(std::floor(peakBin * 11025.0 / AptSize + 0.5));
    const double q = mean > 1e-10 ? peak / mean : 1000000.0;
    // The peak's magnitude is about the square of the bin's, which is half the amplitude times the
    // samples.
    const double amplitude = peak > 0.0 ? 2.0 * std::sqrt(peak) / (AptSize * AptScale) : 0.0;
    LastToneHz = r;
    LastToneRatio = q;
    LastToneAmplitude = amplitude;
    ++ToneAnalyses;
    ToneEvent(r, q, amplitude >= MinToneAmplitude);
}

void TFaxDecoder::ToneEvent(int32_t r, double q, bool Strong) {
    if (FaxState != fsIdle) {
        if (Strong && r >= 443 && r <= 457 && StopSensitivity * q >= ToneThreshold && AutoEnabled) {
            StopReceive();
            Host->SetFaxStatus(StatePanel, "FAX receiving stopped by stop tone");
            SaveImage();
            Host->SetSlantEnabled(true);
        }
        if (FaxState != fsIdle && LineY > MaxLines) {
            StopReceive();
            Host->SetFaxStatus(StatePanel, "FAX receiving stopped - too long");
            SaveImage();
            Host->SetSlantEnabled(true);
        }
    }
    switch (FaxState) {
    case fsIdle:
        if (!AutoEnabled || !SquelchOpen || !Strong) break;
        if (std::abs(r - 675) < 8 && StartSensitivity * q > ToneThreshold)
            StartTone(288, false);
        else if (std::abs(r - 300) < 8 && StartSensitivity * q > ToneThreshold)
            StartTone(576, false);
        break;
    case fsStartTone:
        if (Strong && r >= NoToneBelow) {
            if (++FalseToneCount > MaxStartToneAnalyses) {
                FalseToneCount = 0;
                StopReceive();
                Host->SetFaxStatus(StatePanel, "False APT tone ignored ...");
                Host->SetSlantEnabled(false);
            }
        } else {
            Host->SetFaxStatus(StatePanel, "APT tone finished ...");
            StartReceive();
            FaxState = fsPhasing;
        }
        break;
    case fsPhasing: {
        // The folds of the phasing so far may show the rate where single periods did not.
        double centre = 0.0;
        const int32_t i = FoldedRate(MinFoldLines, centre);
        if (i >= 0) {
            TakeRate(i, centre);
            break;
        }
        if (--LpmTimeout < 0) {
            Host->SetFaxStatus(StatePanel, "LPM speed detection failed. Receiving image ... ");
            FaxState = fsReceiving;
        }
        break;
    }
    case fsReceiving:
        if (!AutoEnabled || !SquelchOpen || !Strong) break;
        if (std::abs(r - 675) < 7 && RestartSensitivity * q > ToneThreshold)
            StartTone(288, true);
        else if (std::abs(r - 300) < 7 && RestartSensitivity * q > ToneThreshold)
            StartTone(576, true);
        break;
    default:
        break;
    }
}

void TFaxDecoder::StartTone(int32_t ioc, bool restart) {
    if (restart) {
        StopReceive();
        SaveImage();
    }
    Host->StampMessageTime();
    Ioc = ioc;
    Reset();
    FaxState = fsStartTone;
    Host->SetFaxStatus(IocPanel, "IOC: " + Sysutils::IntToStr(ioc));
    Host->SetFaxStatus(StatePanel, restart ? "APT tone found. " + Host->GetFaxStatus(StatePanel) + " ..."
                                           : AnsiString("APT tone found ..."));
    FalseToneCount = 0;
    Host->SetSlantEnabled(false);
    ShowIocLpm();
}

bool TFaxDecoder::LevelStep(double v) {
    if (Level == 0 && v > WhiteAbove) {
        Level = 1;
        BlackLen = BlackCount;
        WhiteCount = 0;
    } else if (Level == 1 && v < BlackBelow) {
        Level = 0;
        WhiteLen = WhiteCount;
        BlackCount = 0;
        return true;
    }
    return false;
}

void TFaxDecoder::PhasingStep(double v, double level) {
    PixelStep(v);
    Fold(v);
    const bool falling = LevelStep(level);
    if (Level)
        ++WhiteCount;
    else
        ++BlackCount;
    if (!falling) return;
    // A phasing pulse: a short white pulse on a black line.
    if (!(0.03 * BlackLen < WhiteLen && WhiteLen < 0.08 * BlackLen)) return;
    const int32_t period = WhiteLen + BlackLen;
    for (int32_t i = 0; i < RateCount; ++i) {
        const double T = SamplesPerMinute / Rates[i];
        if (!(0.9 * T < period && period < 1.1 * T)) continue;
        if (++LpmVotes[i] < 3) break;
        // Noise that breaks the black lines makes periods of other rates now and then: a period
        // seen three times counts when the fold agrees.
        double centre = 0.0;
        if (FoldedRate(VoteFoldLines, centre) == i) TakeRate(i, centre);
        break;
    }
}

void TFaxDecoder::TakeRate(int32_t i, double Centre) {
    Lpm = Rates[i];
    FaxState = fsAligning;
    Host->SetFaxStatus(LpmPanel, "LPM: " + Sysutils::IntToStr(Lpm));
    Host->SetFaxStatus(StatePanel, "LPM speed detected ...");
    SamplesPerPixel = SamplesPerMinute / (double(Lpm) * LineWidth);
    SetSpans();
    LineY = 0;
    AlignArmed = 0;
    AlignTo(Centre);
    AlignLimit = int32_t(0.7 * SamplesPerMinute / Lpm);
    ShowIocLpm();
}

void TFaxDecoder::AlignTo(double Centre) {
    // The middle of the white pulse becomes the line start: the next sample lies as far into the
    // line as it comes after the pulse's middle (what it adds to its pixel shows the signal PixelLag
    // samples before it), which gives its pixel and how much of that pixel lies before it.
    const double T = SamplesPerMinute / Lpm;
    double x = std::fmod(double(FoldSamples) - FoldLag - Centre - PixelLag, T);
    if (x < 0.0) x += T;
    const int32_t k = int32_t(x / SamplesPerPixel);
    PixelX = std::min(k, LineWidth - 1);
    PixelPhase = std::min(x - k * SamplesPerPixel, SamplesPerPixel);
    // A line is judged from here when most of it is still to come (as after a pulse just passed);
    // else from the next line start on.
    if (PixelX >= LineWidth / 4) return;
    AlignArmed = 1;
    LeftBlack = 1;
    RightBlack = 0;
}

void TFaxDecoder::Fold(double v) {
    FoldFill += v;
    if (++FoldSamples % FoldStep != 0) return;
    const double mean = FoldFill * (1.0 / FoldStep);
    FoldFill = 0.0;
    for (int32_t i = 0; i < RateCount; ++i) {
        const int32_t bin = int32_t(FoldPlace[i] * (1.0 / FoldStep));
        FoldSum[i][bin] += mean;
        ++FoldCount[i][bin];
        FoldPlace[i] += FoldStep;
        const double T = SamplesPerMinute / Rates[i];
        if (FoldPlace[i] >= T) FoldPlace[i] -= T;
    }
}

double TFaxDecoder::FoldScore(int32_t i, double& Centre) const {
    const double T = SamplesPerMinute / Rates[i];
    if (double(FoldSamples) < 2.0 * T) return 0.0;
    const int32_t bins = std::min(int32_t(std::ceil(T / FoldStep)), MaxFoldBins);
    double mean[MaxFoldBins];
    for (int32_t b = 0; b < bins; ++b)
        mean[b] = FoldCount[i][b] ? FoldSum[i][b] / FoldCount[i][b] : 0.0;
    // Mean over pulse-wide stretches (5 % of the line) at every start, round the line.
    const int32_t w = std::max(1, int32_t(std::lround(0.05 * T / FoldStep)));
    double box[MaxFoldBins];
    double sum = 0.0;
    for (int32_t j = 0; j < w; ++j)
        sum += mean[j % bins];
    for (int32_t b = 0; b < bins; ++b) {
        box[b] = sum / w;
        sum += mean[(b + w) % bins] - mean[b];
    }
    const int32_t p = int32_t(std::max_element(box, box + bins) - box);
    // The brightest stretch clear of the pulse: a second pulse where the fold holds two lines.
    double other = -2.0;
    for (int32_t b = 0; b < bins; ++b) {
        const int32_t d = std::abs(b - p);
        if (std::min(d, bins - d) >= 2 * w) other = std::max(other, box[b]);
    }
    if (!(other > -2.0)) return 0.0;
    // The pulse's middle: halfway between the places where the fold crosses the level halfway
    // between the pulse and the rest, each interpolated between the two stretches around it (a
    // stretch's value belongs to its middle).
    const double half = 0.5 * (box[p] + other);
    const int32_t mid = p + w / 2;
    auto at = [&](int32_t b) { return mean[((b % bins) + bins) % bins]; };
    int32_t l = mid, r = mid;
    while (l > mid - 2 * w && at(l - 1) >= half)
        --l;
    while (r < mid + 2 * w && at(r + 1) >= half)
        ++r;
    auto cross = [&](int32_t inside, int32_t outside) {
        const double a = at(inside), b = at(outside);
        return inside + (a > b ? (a - half) / (a - b) : 0.5) * (outside - inside);
    };
    Centre = (0.5 * (cross(l, l - 1) + cross(r, r + 1)) + 0.5) * FoldStep;
    return box[p] - other;
}

int32_t TFaxDecoder::FoldedRate(double Lines, double& Centre) const {
    double score[RateCount], centre[RateCount];
    int32_t best = 0;
    for (int32_t i = 0; i < RateCount; ++i) {
        score[i] = FoldScore(i, centre[i]);
        if (score[i] > score[best]) best = i;
    }
    double second = 0.0;
    for (int32_t i = 0; i < RateCount; ++i)
        if (i != best) second = std::max(second, score[i]);
    if (double(FoldSamples) < Lines * SamplesPerMinute / Rates[best]) return -1;
    if (!(score[best] >= MinFoldScore && score[best] >= FoldMargin * second)) return -1;
    Centre = centre[best];
    return best;
}

void TFaxDecoder::AlignStep(double v, double level) {
    const int32_t a = PixelX;
    PixelStep(v);
    Fold(v);
    // The phasing lines keep overwriting the first line.
    if (LineY != 0) LineY = 0;
    LevelStep(level);
    if (a <= 2) {
        AlignArmed = 1;
        LeftBlack = 0;
        RightBlack = 0;
    } else if (a < LineWidth / 2) {
        if (Level == 0) ++LeftBlack;
    } else if (a <= LineWidth - 4) {
        if (Level == 0) ++RightBlack;
    } else if (AlignArmed) {
        AlignArmed = 0;
        if (LeftBlack + RightBlack < AlignLimit) {
            // No longer a black phasing line: the picture begins.
            FaxState = fsReceiving;
            Host->SetFaxStatus(StatePanel, "Image receiving ...");
        } else {
            // Another phasing line: the line start follows the fold, which each line makes surer.
            double centre = 0.0;
            for (int32_t i = 0; i < RateCount; ++i)
                if (Rates[i] == Lpm && FoldScore(i, centre) > 0.0) AlignTo(centre);
        }
    }
}

void TFaxDecoder::PixelStep(double v) {
    PixelSum += VideoFilter.Process(v) * 0.33333333333334;
    ++PixelCount;
    PixelPhase += 1.0;
    if (PixelPhase < SamplesPerPixel) return;
    PixelPhase -= SamplesPerPixel;
    // The pixel is the mean of its samples.
    const double f = PixelSum / PixelCount;
    PixelSum = 0.0;
    PixelCount = 0;
    // floor((f / 2 + 1 / 2) x 16) by truncation of the value made positive (the video filter
    // overshoots the -1..+1 of f by at most a third).
    const int32_t step = int32_t((f * 0.5 + 0.5) * 16.0 + 64.0) - 64;
    const int32_t grey = std::clamp(step * 17, 0, 255);
    // The pixel's address comes from its line and column at every write: the picture may have been
    // reallocated since the last one.
    if (LineY < Host->GetPictureHeight() && PixelX < Host->GetPictureWidth())
        Host->PictureRow(LineY)[PixelX] = uint8_t(grey);
    if (++PixelX < LineWidth) return;
    if (MayRefresh()) Host->RefreshPicture();
    PixelX = 0;
    ++LineY;
    if (LineY >= Host->GetPictureHeight()) SetPictureHeight(LineY + GrowLines);
}

bool TFaxDecoder::MayRefresh() const {
    return Chain.MayRefreshDisplay();
}
