// Fuzz target: decoding lines with Pxccitt::CCITT3_2D_GetLine (Group 3 two-dimensional and Group 4 lines);
// the input and the findings are described in pxccittfuzz.h.
#include "fuzz/pxccittfuzz.h"

namespace pxccitt_2dgetline_fuzz {

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    return Pxccittfuzz::Run(Pxccittfuzz::ceTwoD, Data, Size);
}

} // namespace pxccitt_2dgetline_fuzz
