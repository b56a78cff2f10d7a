// Helpers shared by the fuzz targets: the input as a stream and the bytes a stream holds.
#pragma once

#include "platform/rtl/classes.h"

#include <cstdint>
#include <vector>

namespace Fuzzhelpers {

// Stream gets Size bytes from Data (nothing for an empty input) and is put back at its start.
inline void LoadInput(TMemoryStream& Stream, const uint8_t* Data, size_t Size) {
    if (Size > 0) Stream.WriteBuffer(Data, static_cast<int64_t>(Size));
    Stream.SetPosition(0);
}

// Everything the memory stream holds, whatever its position.
inline std::vector<uint8_t> StreamBytes(TMemoryStream& Stream) {
    const auto* p = static_cast<const uint8_t*>(Stream.GetMemory());
    return std::vector<uint8_t>(p, p + Stream.GetSize());
}

// The bytes that Object's WriteData gives.
template <typename T> std::vector<uint8_t> Written(T& Object) {
    TMemoryStream out;
    Object.WriteData(&out);
    return StreamBytes(out);
}

} // namespace Fuzzhelpers
