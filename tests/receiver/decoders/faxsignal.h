// Test transmissions of HF weather fax: the APT start tone, phasing lines, the picture and the stop
// tone as a frequency-modulated carrier at 11025 samples per second (black at the lower, white at
// the upper end of the shift), optionally sent with a clock that runs off the receiver's (slant), a
// carrier offset and white noise of a stated SNR in 2500 Hz; and the measures of a received picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Faxsignal {

// Pixels per line of an index of cooperation: floor(IOC x pi + 0.5).
int32_t LineWidthOf(int32_t Ioc);

// A grey picture, row after row (0 black .. 255 white).
struct TPicture {
    int32_t Width = 0;
    int32_t Height = 0;
    std::vector<uint8_t> Pixels;
    uint8_t At(int32_t x, int32_t y) const { return Pixels[size_t(y) * size_t(Width) + size_t(x)]; }
};

// A test chart of Width x Height: white margins, a black bar with its left edge at column Width / 10
// (for the alignment), eight grey steps, smooth waves, a grid of thin lines as on a weather chart and
// a smooth relief.
TPicture TestChart(int32_t Width, int32_t Height);

struct TFaxTransmission {
    int32_t Ioc = 576;
    int32_t Lpm = 120;
    double CarrierHz = 1900.0;
    double ShiftHz = 800.0;
    double Amplitude = 8000.0;
    // Silence before the start tone and after the stop tone.
    double LeadSeconds = 0.5;
    double TailSeconds = 1.0;
    double StartToneSeconds = 5.0;
    double PhasingSeconds = 20.0;
    double StopToneSeconds = 5.0;
    // 0: the tone of the IOC (300 Hz for 576, 675 Hz for 288).
    double StartToneHz = 0.0;
    double StopToneHz = 450.0;
    // The transmitter's line period is (1 + ClockError) times the nominal one.
    double ClockError = 0.0;
    // Added to the carrier.
    double OffsetHz = 0.0;
    // White noise: SNR in 2500 Hz against the carrier's power; no noise when NoiseSeed is 0.
    double SnrDb = 100.0;
    uint32_t NoiseSeed = 0;
    // Samples per second of the transmission.
    double SampleRate = 11025.0;
};

// The transmission of Picture (its width is taken as the line width) as 16-bit samples.
std::vector<int16_t> Transmit(const TFaxTransmission& Fax, const TPicture& Picture);
// The sample at which the first picture line starts.
size_t PictureStart(const TFaxTransmission& Fax);

// Where a white-to-black edge lies: in each row from FirstRow to LastRow, the first column from
// Near - Span to Near + Span at which the row falls from above 128 to 128 or below; the mean over the
// rows that have one, -1 when none has.
double EdgeColumn(const TPicture& Picture, int32_t Near, int32_t Span, int32_t FirstRow, int32_t LastRow);

// The correlation coefficient of Received with Sent over the rows both have, Received shifted
// down by RowOffset rows (received row y + RowOffset against sent row y).
double Correlation(const TPicture& Sent, const TPicture& Received, int32_t RowOffset);
// The RowOffset in 0..MaxOffset that gives the highest correlation.
int32_t BestRowOffset(const TPicture& Sent, const TPicture& Received, int32_t MaxOffset);

// A picture file written as the fax decoder saves them, read back (grey from the blue byte).
bool ReadPng(const std::string& Path, TPicture& Picture);

} // namespace Faxsignal
