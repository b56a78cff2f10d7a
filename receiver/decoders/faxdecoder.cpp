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
    SetSpans();
    RawPrevI = 0.0;
    RawPrevQ = 0.0;
    std::fill(std::begin(ProductRe), std::end(ProductRe), 0.0);
    std::fill(std::begin(ProductIm), std::end(ProductIm), 0.0);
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
    if (scale == Scale) return;
    Scale = scale;
    for (int32_t k = 0; k < ArcSinSize; ++k)
        PhaseTable[k] = std::clamp(ArcSin[k] * Scale, -1.0, 1.0);
}

void TFaxDecoder::SetSpans() {
    ProductSpan = std::clamp(int32_t(std::lround(3.6 * SamplesPerPixel)), 1, MaxProductSpan);
}

double TFaxDecoder::PhaseValue(double Sine) const {
    // The nearest entry, floor(t) kept within the table: truncation is the floor from 0 up, and
    // anything below 0 (or no number) takes the first entry.
    const double t = (Sine + 1.0) * 0.5 * ArcSinSize + 0.5;
    const int32_t k = !(t >= 0.0) ? 0 : t >= double(ArcSinSize - 1) ? ArcSinSize - 1 : int32_t(t);
    const double v = PhaseTable[k];
    return Chain.ReverseTones ? -v : v;
}

double TFaxDecoder::Discriminate(double I, double Q, double& Averaged) {
    // The phase step averaged over ProductSpan samples: the sum of the products of each baseband
    // sample with the conjugate of the one before, weighted by their amplitudes, then its angle.
    ProductRe[ProductPos] = RawPrevI * I + RawPrevQ * Q;
    ProductIm[ProductPos] = RawPrevI * Q - RawPrevQ * I;
    RawPrevI = I;
    RawPrevQ = Q;
    double sr = 0.0, si = 0.0;
    for (int32_t k = 0; k < ProductSpan; ++k) {
        const int32_t j = (ProductPos - k) & (Ring - 1);
        sr += ProductRe[j];
        si += ProductIm[j];
    }
    ProductPos = (ProductPos + 1) & (Ring - 1);
    const double m = std::sqrt(sr * sr + si * si);
    Averaged = m > 1e-15 ? PhaseValue(si / m) : 1.0;

    const double p = I * I + Q * Q;
    const double A = p > 1e-12 ? std::sqrt(p) : 0.0;
    double v;
    if (A > 1e-4) {
        I /= A;
        Q /= A;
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
        AptSamples[AptPos] = int16_t(Filters::RoundHalfUp(std::clamp(v, -2.0, 2.0) * AptScale));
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
    case fsPhasing:
        if (--LpmTimeout < 0) {
            Host->SetFaxStatus(StatePanel, "LPM speed detection failed. Receiving image ... ");
            FaxState = fsReceiving;
        }
        break;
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
        Lpm = Rates[i];
        FaxState = fsAligning;
        Host->SetFaxStatus(LpmPanel, "LPM: " + Sysutils::IntToStr(Lpm));
        Host->SetFaxStatus(StatePanel, "LPM speed detected ...");
        SamplesPerPixel = SamplesPerMinute / (double(Lpm) * LineWidth);
        SetSpans();
        LineY = 0;
        // The middle of the white pulse becomes the line start.
        PixelX = std::min(int32_t(std::floor(WhiteLen * 0.5 / SamplesPerPixel + 0.5)), LineWidth - 1);
        LeftBlack = 1;
        RightBlack = 0;
        AlignArmed = 1;
        AlignLimit = int32_t(0.7 * T);
        ShowIocLpm();
        break;
    }
}

void TFaxDecoder::AlignStep(double v, double level) {
    const int32_t a = PixelX;
    PixelStep(v);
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
        } else if (LeftBlack < RightBlack) {
            // One pixel per line towards the white pulse straddling the line start.
            PixelX = std::max(PixelX - 1, 0);
        } else if (LeftBlack > RightBlack) {
            PixelX = std::min(PixelX + 1, LineWidth - 1);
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
    const int32_t grey = std::clamp(int32_t(std::floor((f * 0.5 + 0.5) * 16.0)) * 17, 0, 255);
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
