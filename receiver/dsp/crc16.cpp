#include "receiver/dsp/crc16.h"

#include <array>

namespace Crc16 {

namespace {

// One entry per byte value: the register change of eight reflected shifts, generated from the
// polynomial at compile time.
constexpr std::array<uint16_t, 256> MakeTable() {
    std::array<uint16_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t r = i;
        for (int k = 0; k < 8; ++k)
            r = (r & 1u) ? (r >> 1) ^ Polynomial : r >> 1;
        t[i] = uint16_t(r);
    }
    return t;
}

constexpr std::array<uint16_t, 256> Table = MakeTable();

} // namespace

uint16_t Crc16(const uint8_t* Bytes, int32_t Length) {
    uint32_t r = 0xFFFF;
    for (int32_t i = 0; i < Length; ++i)
        r = (r >> 8) ^ Table[(r ^ Bytes[i]) & 0xFFu];
    return uint16_t(~r);
}

} // namespace Crc16
