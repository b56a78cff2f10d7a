// The convolution kernels built for AVX-512 (eight lanes); the whole file is compiled for AVX-512F with FMA.
#include "receiver/dsp/filters_kernels_impl.h"

namespace Filters::Kernels {

const TKernels Avx512 = TBuild<TLanes8>::Table;

} // namespace Filters::Kernels
