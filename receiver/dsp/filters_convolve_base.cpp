// The convolution kernels built for the baseline's SSE2 (two lanes), fusing through the library's exact fma.
#include "receiver/dsp/filters_kernels_impl.h"

namespace Filters::Kernels {

const TKernels Baseline = TBuild<TLanes2>::Table;

} // namespace Filters::Kernels
