// Fixed coefficient tables of the receive chain's FIR filters. All are symmetric linear-phase
// low-pass filters; their DC gains are the sums of their coefficients and are used as they are
// (LowPass90 and LowPass150 have gains above 1 on purpose).
//
// Edges are fractions of the rate the filter runs at: -3 dB, and the frequencies from which the
// response stays under -20 dB and under -40 dB of DC up to half the rate.
//
// | table           | taps | runs at                                  | -3 dB  | -20 dB | -40 dB |
// | Decimator2Taps  | 45   | 22050/24000 (input), file rate, 5512.5   | 0.1977 | 0.2257 | 0.2400 |
// | Decimator3Taps  | 27   | 2756.25                                  | 0.0660 | 0.1173 | 0.1438 |
// | InputTaps57     | 57   | 44100/48000 (input), files >= 33075 Hz   | 0.1377 | 0.1698 | 0.1859 |
// | DetectorTaps919 | 51   | 11025 (front end, rate mode 919)         | 0.0917 | 0.1275 | 0.1453 |
// | DetectorTaps    | 49   | 11025 (front end, rate modes 2756/11025) | 0.1656 | 0.2029 | 0.2215 |
// | LowPass45..114  | 42-80| 918.75 (final low-pass by baud)          | see the table definitions    |
// | LowPass150..600 | 23-73| 2756.25 (and 11025 for 300, 400, 600)    | see the table definitions    |
// | FaxBaseband     | 45   | 11025 (fax I and Q), -34.9 dB from 0.1277 | 0.1000 | 0.1208 | none   |
#pragma once

#include "platform/rtl/system.h"

namespace Filtertaps {

// A table with its count.
struct TTapTable {
    int32_t Count;
    const double* Taps;
};

constexpr int32_t Decimator2TapCount = 45;
constexpr int32_t Decimator3TapCount = 27;

extern const double Decimator2Taps[Decimator2TapCount];
extern const double Decimator3Taps[Decimator3TapCount];

extern const TTapTable InputTaps57;
extern const TTapTable DetectorTaps919;
extern const TTapTable DetectorTaps;

extern const TTapTable LowPass45;
extern const TTapTable LowPass50;
extern const TTapTable LowPass57;
extern const TTapTable LowPass76;
extern const TTapTable LowPass83;
extern const TTapTable LowPass90;
extern const TTapTable LowPass100;
extern const TTapTable LowPass114;
extern const TTapTable LowPass150;
extern const TTapTable LowPass200;
extern const TTapTable LowPass220;
extern const TTapTable LowPass300;
extern const TTapTable LowPass400;
extern const TTapTable LowPass600;

// The fax decoder: baseband low-pass of I and Q (45 taps at 11025) and video filter (9 taps).
extern const TTapTable FaxBaseband;
extern const TTapTable FaxVideo;

} // namespace Filtertaps
