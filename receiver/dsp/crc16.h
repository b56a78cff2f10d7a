// CRC-16 of ISO/IEC 13239 (X.25, HDLC), as PACTOR packets carry it: reflected polynomial 0x8408,
// start value 0xFFFF, result complemented. The sender appends the CRC low byte first; run over the
// data together with its CRC, a correct block gives the constant residue GoodResidue.
#pragma once

#include <cstdint>

namespace Crc16 {

// The reflected generator polynomial x^16 + x^12 + x^5 + 1.
constexpr uint16_t Polynomial = 0x8408;
// What Crc16 gives over a correct block followed by its two CRC bytes.
constexpr uint16_t GoodResidue = 0x0F47;

// The CRC of Length bytes (a Length of 0 or less gives the CRC of nothing, 0x0000).
uint16_t Crc16(const uint8_t* Bytes, int32_t Length);

} // namespace Crc16
