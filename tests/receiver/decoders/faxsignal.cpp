/*
 * Builds synthetic fax transmissions and measures how well a picture decoded from them matches
 * what was sent. TestChart draws the picture, Transmit turns it into 16-bit samples, and ReadPng
 * loads a stored picture back into the same TPicture form. EdgeColumn gives the alignment of a
 * received picture, while Correlation and BestRowOffset compare it with the sent one. The
 * functions share no state, and equal arguments give equal results.
 */
#include "faxsignal.h"

#include "receiver/app/rxfaxhost.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace Faxsignal {

// For 576, 576 x pi = 1809.56 gives 1810 pixels; for 288, 904.78 gives 905.
int32_t LineWidthOf(int32_t Ioc) {
    return int32_t(std::floor(Ioc * M_PI + 0.5));
}

TPicture TestChart(int32_t Width, int32_t Height) {
    TPicture p;
    p.Width = Width;
    p.Height = Height;
    p.Pixels.assign(size_t(Width) * size_t(Height), 255);
    // At width 1810 the margins are 45 columns wide and the bar covers columns 181 to 270. The
    // branches below are tested in order, so the bar wins over the white range around it.
    const int32_t bar = Width / 10;
    for (int32_t y = 0; y < Height; ++y)
        for (int32_t x = 0; x < Width; ++x) {
            int32_t v = 255;
            const double u = double(x) / Width;
            if (x < Width / 40 || x >= Width - Width / 40)
                v = 255; // margins
            else if (x >= bar && x < bar + Width / 20)
                v = 0; // the black bar
            else if (u < 0.15)
                v = 255; // white before the bar
            else if (u < 0.35)
                v = int32_t(std::floor((u - 0.15) / 0.2 * 8)) * 32; // eight grey steps
            else if (u < 0.55)
                v = int32_t(255.0 * (0.5 + 0.5 * std::sin(y * 0.15 + u * 20.0))); // smooth waves
            else if (u < 0.75)
                v = (x % 40 < 3 || y % 12 < 2) ? 0 : 255; // a chart's grid of thin lines
            else
                v = 128 + int32_t(100.0 * std::sin(x * 0.02) * std::cos(y * 0.05)); // smooth relief
            p.Pixels[size_t(y) * size_t(Width) + size_t(x)] = uint8_t(std::clamp(v, 0, 255));
        }
    return p;
}

size_t PictureStart(const TFaxTransmission& Fax) {
    const double Rate = Fax.SampleRate;
    return size_t(std::llround((Fax.LeadSeconds + Fax.StartToneSeconds + Fax.PhasingSeconds) * Rate));
}

std::vector<int16_t> Transmit(const TFaxTransmission& Fax, const TPicture& Picture) {
    const double Rate = Fax.SampleRate;
    // Kept fractional: 120 lines a minute at 11025 samples per second is 5512.5 samples a line. A
    // ClockError of 0.0011 adds about 6 samples, which a receiver at the nominal rate sees as
    // about 2 of 1810 pixels per line.
    const double linePeriod = 60.0 / Fax.Lpm * (1.0 + Fax.ClockError) * Rate; // samples
    const double startHz = Fax.StartToneHz > 0 ? Fax.StartToneHz : (Fax.Ioc == 288 ? 675.0 : 300.0);
    const size_t lead = size_t(std::llround(Fax.LeadSeconds * Rate));
    const size_t start = lead + size_t(std::llround(Fax.StartToneSeconds * Rate));
    const size_t picture = PictureStart(Fax);
    // The whole height is rounded once, so half samples do not add up from line to line.
    const size_t pictureEnd = picture + size_t(std::llround(Picture.Height * linePeriod));
    const size_t stop = pictureEnd + size_t(std::llround(Fax.StopToneSeconds * Rate));
    const size_t total = stop + size_t(std::llround(Fax.TailSeconds * Rate));
    std::vector<double> out(total, 0.0);
    double phase = 0.0;
    std::mt19937 rng(Fax.NoiseSeed);
    std::normal_distribution<double> gauss(0.0, 1.0);
    // The carrier's power is Amplitude² / 2. The noise spreads over Rate / 2, so its total power
    // is scaled up from the 2500 Hz reference: amplitude 8000 at 0 dB and 11025 samples per second
    // gives a sigma of 8400.
    const double sigma = std::sqrt(Fax.Amplitude * Fax.Amplitude / 2.0 / std::pow(10.0, Fax.SnrDb / 10.0) *
                                   (Rate / 2.0) / 2500.0);
    for (size_t n = 0; n < total; ++n) {
        // The level from -1 (black) to +1 (white); silence outside the transmission.
        double level = 0.0;
        bool on = true;
        if (n < lead || n >= stop) {
            on = false;
        } else if (n < start) {
            // The start tone is the rate at which the level flips between white and black, not an
            // audio frequency of its own.
            level = std::fmod((n - lead) * startHz / Rate, 1.0) < 0.5 ? 1.0 : -1.0;
        } else if (n < picture) {
            // Phasing: black lines with a white pulse of 5 % of the line centred on the line start;
            // the phasing lines end where the picture starts.
            const double pos = std::fmod(double(picture - n) / linePeriod, 1.0);
            // Counted backwards from the picture start, so a pulse centre falls exactly there even
            // when the phasing time is no whole number of lines.
            level = pos < 0.025 || pos > 0.975 ? 1.0 : -1.0;
        } else if (n < pictureEnd) {
            const double t = double(n - picture) / linePeriod;
            // The caps on row and column keep rounding from indexing past the picture.
            const int32_t y = std::min(int32_t(t), Picture.Height - 1);
            const int32_t x = std::min(int32_t((t - y) * Picture.Width), Picture.Width - 1);
            level = Picture.At(x, y) / 127.5 - 1.0;
        } else {
            level = std::fmod((n - pictureEnd) * Fax.StopToneHz / Rate, 1.0) < 0.5 ? 1.0 : -1.0;
        }
        if (on) {
            const double hz = Fax.CarrierHz + Fax.OffsetHz + level * Fax.ShiftHz / 2.0;
            // Summing the phase step by step keeps the sine continuous when the frequency changes
            // between pixels.
            phase += 2.0 * M_PI * hz / Rate;
            if (phase > 2.0 * M_PI) phase -= 2.0 * M_PI;
            out[n] = Fax.Amplitude * std::sin(phase);
        }
        // Noise also covers the silent lead and tail; a given seed repeats the same noise.
        if (Fax.NoiseSeed) out[n] += sigma * gauss(rng);
    }
    std::vector<int16_t> samples(total);
    for (size_t n = 0; n < total; ++n)
        samples[n] = int16_t(std::clamp(std::round(out[n]), -32768.0, 32767.0));
    return samples;
}

double EdgeColumn(const TPicture& Picture, int32_t Near, int32_t Span, int32_t FirstRow, int32_t LastRow) {
    double sum = 0.0;
    int32_t rows = 0;
    // The column loop starts at 1 or later because each test reads the pixel to the left.
    for (int32_t y = std::max(FirstRow, 0); y <= std::min(LastRow, Picture.Height - 1); ++y)
        for (int32_t x = std::max(Near - Span, 1); x <= std::min(Near + Span, Picture.Width - 1); ++x)
            if (Picture.At(x - 1, y) > 128 && Picture.At(x, y) <= 128) {
                sum += x;
                ++rows;
                break;
            }
    return rows ? sum / rows : -1.0;
}

double Correlation(const TPicture& Sent, const TPicture& Received, int32_t RowOffset) {
    const int32_t w = std::min(Sent.Width, Received.Width);
    // An offset beyond the received height leaves no rows and yields 0. RowOffset must not be
    // negative, as it is added to the row unchecked.
    const int32_t h = std::min(Sent.Height, Received.Height - RowOffset);
    double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
    int64_t n = 0;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const double a = Sent.At(x, y), b = Received.At(x, y + RowOffset);
            sa += a;
            sb += b;
            saa += a * a;
            sbb += b * b;
            sab += a * b;
            ++n;
        }
    if (n == 0) return 0.0;
    // None of the three sums is divided by n, because that factor cancels in the quotient. A
    // picture of one flat grey has no variance and gives 0.
    const double cov = sab - sa * sb / n, va = saa - sa * sa / n, vb = sbb - sb * sb / n;
    return va > 0 && vb > 0 ? cov / std::sqrt(va * vb) : 0.0;
}

int32_t BestRowOffset(const TPicture& Sent, const TPicture& Received, int32_t MaxOffset) {
    int32_t best = 0;
    // Below any possible coefficient, so offset 0 is accepted first; on a tie the smaller offset
    // stays.
    double bestR = -2.0;
    for (int32_t k = 0; k <= MaxOffset && k < Received.Height; ++k) {
        const double r = Correlation(Sent, Received, k);
        if (r > bestR) {
            bestR = r;
            best = k;
        }
    }
    return best;
}

bool ReadPng(const std::string& Path, TPicture& Picture) {
    return Rxfaxhost::LoadPngBlue(Path, Picture.Width, Picture.Height, Picture.Pixels);
}

} // namespace Faxsignal
