// Fuzz target: decoding lines with Pxccitt::CCITTHuffmanGetLine (Modified Huffman lines, each on a byte
// boundary); the input and the findings are described in pxccittfuzz.h.
#include "fuzz/pxccittfuzz.h"

namespace pxccitt_huffmangetline_fuzz {

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    return Pxccittfuzz::Run(Pxccittfuzz::ceModifiedHuffman, Data, Size);
}

} // namespace pxccitt_huffmangetline_fuzz
