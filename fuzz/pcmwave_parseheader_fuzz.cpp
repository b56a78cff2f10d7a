// Fuzz target of the file-fed wave-in device's WAV reader: parses any bytes as a WAV header and, when
// they parse, decodes the frames the header promises from the bytes that follow it.
#include "platform/audio/pcmwave.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace pcmwave_parseheader_fuzz {

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TPcmWaveInfo info;
    if (!Pcmwave::ParseHeader(data, size, size, info).empty()) return 0;
    if (info.DataOffset + info.DataBytes > size || info.Frames * info.BlockAlign != info.DataBytes)
        std::abort();
    size_t frames = static_cast<size_t>(std::min<uint64_t>(info.Frames, 4096));
    std::vector<float> left(frames), right(frames);
    Pcmwave::DecodeFrames(info, data + info.DataOffset, frames, left.data(), right.data());
    return 0;
}

} // namespace pcmwave_parseheader_fuzz
