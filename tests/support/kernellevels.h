// Runs a test body once with each build of the convolution kernels that the processor runs
// (baseline, AVX2, AVX-512), so one machine tests all of them, and restores the default build.
#pragma once

#include "receiver/dsp/filters.h"

#include <gtest/gtest.h>

namespace Testsupport {

inline const char* KernelLevelName(Filters::TKernelLevel Level) {
    return Level == Filters::klAvx512 ? "AVX-512" : Level == Filters::klAvx2 ? "AVX2" : "baseline";
}

template <class TBody> void ForEachKernelLevel(TBody Body) {
    const Filters::TKernelLevel initial = Filters::KernelLevel();
    for (Filters::TKernelLevel level : {Filters::klBaseline, Filters::klAvx2, Filters::klAvx512}) {
        if (!Filters::SetKernelLevel(level)) {
            std::printf("the processor has no %s unit: not tested here\n", KernelLevelName(level));
            continue;
        }
        SCOPED_TRACE(std::string("kernels: ") + KernelLevelName(level));
        Body(level);
    }
    Filters::SetKernelLevel(initial);
}

} // namespace Testsupport
