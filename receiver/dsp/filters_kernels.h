// The builds of the filter blocks' convolution kernels, one per vector unit (internal to the filter
// blocks; filters_kernels_impl.h holds the kernels themselves).
#pragma once

#include <cstdint>

namespace Filters::Kernels {

// The kernels of one build (see Filters::Convolve, ConvolvePairs, ConvolveWindows, Deinterleave).
struct TKernels {
    double (*Convolve)(const double*, const double*, int32_t);
    void (*Pairs)(const double*, const double*, const double*, int32_t, int32_t, double*);
    void (*Windows)(const double* const*, int32_t, const double*, int32_t, int32_t, double*);
    void (*Deinterleave)(const double*, int32_t, double*, double*);
};

// AVX-512 with eight lanes, AVX2 with four, both with fused multiply-adds (each file compiled for
// its unit), and the baseline's SSE2 with two, fusing through the library.
extern const TKernels Avx512;
extern const TKernels Avx2;
extern const TKernels Baseline;

} // namespace Filters::Kernels
