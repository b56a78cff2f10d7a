// The choice among the builds of the filter blocks' convolution kernels: the first call picks the
// widest build the processor has (filters_kernels.h lists them).
#include "receiver/dsp/filters.h"
#include "receiver/dsp/filters_kernels.h"

#include <atomic>

namespace Filters {

namespace {

using Kernels::TKernels;

const TKernels& KernelsOf(TKernelLevel Level) {
    return Level == klAvx512 ? Kernels::Avx512 : Level == klAvx2 ? Kernels::Avx2 : Kernels::Baseline;
}

// The build in use: the widest the processor runs, unless a test or benchmark chose another.
std::atomic<const TKernels*>& Current() {
    static std::atomic<const TKernels*> current{[] {
        TKernelLevel level = klBaseline;
        for (TKernelLevel l : {klAvx2, klAvx512})
            if (KernelLevelAvailable(l)) level = l;
        return &KernelsOf(level);
    }()};
    return current;
}

const TKernels& InUse() {
    return *Current().load(std::memory_order_relaxed);
}

} // namespace

bool KernelLevelAvailable(TKernelLevel Level) {
    __builtin_cpu_init();
    switch (Level) {
    case klAvx512:
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("fma");
    case klAvx2:
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    default:
        return true;
    }
}

TKernelLevel KernelLevel() {
    const TKernels* k = Current().load();
    return k == &Kernels::Avx512 ? klAvx512 : k == &Kernels::Avx2 ? klAvx2 : klBaseline;
}

bool SetKernelLevel(TKernelLevel Level) {
    if (!KernelLevelAvailable(Level)) return false;
    Current().store(&KernelsOf(Level));
    return true;
}

double Convolve(const double* oldest, const double* reversedTaps, int32_t n) {
    return InUse().Convolve(oldest, reversedTaps, n);
}

void ConvolvePairs(const double* even, const double* odd, const double* reversedTaps, int32_t n,
                   int32_t count, double* out) {
    InUse().Pairs(even, odd, reversedTaps, n, count, out);
}

void ConvolveWindows(const double* const* phases, int32_t stride, const double* reversedTaps, int32_t n,
                     int32_t count, double* out) {
    // Each window on its own is summed in Convolve's order; the lanes only put windows side by side,
    // so the results depend neither on the lane count nor on how many windows a call takes.
    InUse().Windows(phases, stride, reversedTaps, n, count, out);
}

void Deinterleave(const double* in, int32_t pairs, double* first, double* second) {
    InUse().Deinterleave(in, pairs, first, second);
}

} // namespace Filters
