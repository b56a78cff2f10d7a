// Fuzz target: decoding lines with Pxccitt::_CCITTHuffmanGetLine (Group 3 one-dimensional lines); the input
// and the findings are described in pxccittfuzz.h.
#include "fuzz/pxccittfuzz.h"

namespace pxccitt_g3getline_fuzz {

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    return Pxccittfuzz::Run(Pxccittfuzz::ceGroup3OneD, Data, Size);
}

} // namespace pxccitt_g3getline_fuzz
