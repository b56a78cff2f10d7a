// The convolution kernels built for AVX2 (four lanes); the whole file is compiled for AVX2 with FMA.
#include "receiver/dsp/filters_kernels_impl.h"

namespace Filters::Kernels {

const TKernels Avx2 = TBuild<TLanes4>::Table;

} // namespace Filters::Kernels
