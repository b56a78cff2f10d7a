// Kelvor GUI layer: the colour masks of 16- and 32-bit device-independent bitmaps (BI_BITFIELDS), where
// a header keeps them, and how a pixel value is read through them and written back. The drawing
// functions, DIB sections, the framework bitmap's BMP reader and the image library's BMP codec and
// packed-DIB copies all decode masked pixels here, so that a DIB of any mask layout (5-6-5 with blue on
// top, 4-4-4, 6-6-4, ...) shows the same colours wherever it is drawn or decoded.
#pragma once

#include <cstdint>

namespace Gdi {

// One colour channel of a masked pixel value: the run of set bits that starts at the mask's lowest set
// bit (set bits above a gap in the mask are not part of it).
struct TMaskChannel {
    uint8_t Shift = 0; // the channel's lowest bit
    uint8_t Bits = 0;  // its width; 0 for an empty mask

    static constexpr TMaskChannel Of(uint32_t Mask) {
        TMaskChannel c;
        if (Mask == 0) return c;
        while (((Mask >> c.Shift) & 1) == 0)
            ++c.Shift;
        while (c.Shift + c.Bits < 32 && ((Mask >> (c.Shift + c.Bits)) & 1) != 0)
            ++c.Bits;
        return c;
    }
    // The mask this channel stands for.
    constexpr uint32_t Mask() const { return Bits == 0 ? 0 : (Bits == 32 ? ~0u : (1u << Bits) - 1) << Shift; }
    // The channel of V as a byte: a channel of 8 bits or more keeps its top 8; a narrower one spans the
    // whole byte, its bits repeated below themselves (31 of 5 bits and 63 of 6 bits give 255, 16 of 5
    // bits 132, 15 of 4 bits 255), as a 24-bit picture of the same colours would hold them.
    constexpr uint8_t Get(uint32_t V) const {
        if (Bits == 0) return 0;
        const uint32_t c = (V >> Shift) & (Bits == 32 ? ~0u : (1u << Bits) - 1);
        if (Bits >= 8) return uint8_t(c >> (Bits - 8));
        uint32_t x = c << (8 - Bits);
        x |= x >> Bits;
        x |= x >> (2 * Bits);
        x |= x >> (4 * Bits);
        return uint8_t(x);
    }
    // The channel's bits for byte C, in place: its top Bits bits (C moved up for a wider channel).
    constexpr uint32_t Put(uint8_t C) const {
        if (Bits == 0) return 0;
        const uint32_t c = Bits >= 8 ? uint32_t(C) << (Bits - 8) : uint32_t(C) >> (8 - Bits);
        return c << Shift;
    }
    constexpr bool operator==(const TMaskChannel&) const = default;
};

// The red, green and blue channels of masked pixels.
struct TColorMasks {
    TMaskChannel Red, Green, Blue;

    static constexpr TColorMasks Of(uint32_t R, uint32_t G, uint32_t B) {
        return TColorMasks{TMaskChannel::Of(R), TMaskChannel::Of(G), TMaskChannel::Of(B)};
    }
    // The colour of pixel value V as 0x00RRGGBB.
    constexpr uint32_t Rgb(uint32_t V) const {
        return uint32_t(Red.Get(V)) << 16 | uint32_t(Green.Get(V)) << 8 | Blue.Get(V);
    }
    // The pixel value nearest below colour Rgb (0x00RRGGBB): each channel keeps its top bits.
    constexpr uint32_t Value(uint32_t Rgb) const {
        return Red.Put(uint8_t(Rgb >> 16)) | Green.Put(uint8_t(Rgb >> 8)) | Blue.Put(uint8_t(Rgb));
    }
    constexpr bool operator==(const TColorMasks&) const = default;
};

// The 16-bit layouts without and with a sixth green bit, both red above green above blue.
inline constexpr TColorMasks Masks555 = TColorMasks::Of(0x7C00, 0x03E0, 0x001F);
inline constexpr TColorMasks Masks565 = TColorMasks::Of(0xF800, 0x07E0, 0x001F);

// Where a BI_BITFIELDS DIB keeps its three masks (red, green, blue; 12 bytes), counted from the start of
// its header: a header of 52 bytes or more (the longer Windows headers) holds them itself at byte 40, a
// shorter one is followed by them, before the colour table and the pixels.
inline constexpr uint32_t MaskedHeaderSize = 52;
constexpr uint32_t DibMasksOffset(uint32_t HeaderSize) {
    return HeaderSize >= MaskedHeaderSize ? 40 : HeaderSize;
}
// The bytes of masks that lie after a header of this size (12, or none when it holds them).
constexpr uint32_t DibMasksAfterHeader(uint32_t HeaderSize) {
    return HeaderSize >= MaskedHeaderSize ? 0 : 12;
}

} // namespace Gdi
