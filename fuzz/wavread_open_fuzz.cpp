// Fuzz target of the WAV reader: opens any bytes as a WAV file and, when they open, reads frames and
// reduced samples (both the per-sample and the block path) until the data ends.
#include "receiver/audio/wavread.h"

#include <cstddef>
#include <cstdint>

namespace wavread_open_fuzz {

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TWaveRead reader;
    if (reader.OpenMemory(data, size) != 0) return 0;
    (void)reader.FormatSupported();
    // A bounded amount of reading per input: each call consumes at least one frame or returns 0.
    int16_t samples[256];
    for (int i = 0; i < 64 && reader.GetDataLeft() > 0; ++i) {
        reader.ReadSample();
        reader.ReadSamples(samples, 256);
        reader.ReadFrame();
    }
    reader.Close();
    return 0;
}

} // namespace wavread_open_fuzz
