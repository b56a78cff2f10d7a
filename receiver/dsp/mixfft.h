// Mixed-radix complex FFT of 16-bit samples, for any length whose prime factors are at most 37.
//
// The receive block step transforms every 2048-sample block with it and the fax tone detector
// transforms 8192 samples. The transform is the forward DFT without scaling:
// X[k] = sum over j of x[j] * exp(-2 pi i j k / n); a sine of amplitude A on an exact bin gives
// |X[k]| = A * n / 2.
#pragma once

#include "platform/rtl/system.h"

#include <vector>

namespace Mixfft {

// The largest prime factor the butterflies handle.
constexpr int32_t MaxPrimeFactor = 37;

// The radix list of a length, in the order the stages run (the first entry is the first stage).
// 2048 gives 4, 8, 8, 8; 8192 gives 4, 4, 8, 8, 8; 1000 gives 10, 10, 10; 82 gives 41, 2; 1 gives 1.
// A length below 1 gives an empty list.
std::vector<int32_t> FftFactorize(int32_t n);

// Transforms n samples into re[0..n-1] and im[0..n-1] (caller-owned). A length whose largest
// prime factor exceeds 37 is a programming error: the process prints
// "\nPrime factor of FFT length too large : %6d" and ends with exit code 1. A length below 1
// does nothing.
void Fft(int32_t n, const int16_t* samples, double* re, double* im);

} // namespace Mixfft
