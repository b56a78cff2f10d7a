// Kelvor GUI layer: the colour masks of 16- and 32-bit device-independent bitmaps (BI_BITFIELDS), where
// a header keeps them, and how a pixel value is read through them and written back. The drawing
// functions, DIB sections, the framework bitmap's BMP reader and the image library's BMP codec and
// packed-DIB copies all decode masked pixels here, so that a DIB of any mask layout (5-6-5 with blue on
// top, 4-4-4, 6-6-4; in 32 bits red in the low byte, red in the high byte, 10-10-10, ...) shows the same
// colours wherever it is drawn or decoded.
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

// The red, green and blue channels of masked pixels, and their alpha where the DIB's header gives an
// alpha mask (an empty channel otherwise).
struct TColorMasks {
    TMaskChannel Red, Green, Blue, Alpha;

    static constexpr TColorMasks Of(uint32_t R, uint32_t G, uint32_t B, uint32_t A = 0) {
        return TColorMasks{TMaskChannel::Of(R), TMaskChannel::Of(G), TMaskChannel::Of(B),
                           TMaskChannel::Of(A)};
    }
    // The colour of pixel value V as 0x00RRGGBB.
    constexpr uint32_t Rgb(uint32_t V) const {
        return uint32_t(Red.Get(V)) << 16 | uint32_t(Green.Get(V)) << 8 | Blue.Get(V);
    }
    // The colour of V with its alpha in the high byte, 0xAARRGGBB (alpha 0 without an alpha mask): a
    // plain 32-bit pixel of the same colour and alpha.
    constexpr uint32_t Argb(uint32_t V) const { return uint32_t(Alpha.Get(V)) << 24 | Rgb(V); }
    // The pixel value nearest below colour Rgb (0x00RRGGBB): each channel keeps its top bits.
    constexpr uint32_t Value(uint32_t Rgb) const {
        return Red.Put(uint8_t(Rgb >> 16)) | Green.Put(uint8_t(Rgb >> 8)) | Blue.Put(uint8_t(Rgb));
    }
    // The colour channels alone.
    constexpr TColorMasks Colours() const { return TColorMasks{Red, Green, Blue, {}}; }
    // Whether a channel of the colour is missing (a DIB without one of its colours).
    constexpr bool LacksAColour() const { return Red.Bits == 0 || Green.Bits == 0 || Blue.Bits == 0; }
    constexpr bool operator==(const TColorMasks&) const = default;
};

// The 16-bit layouts without and with a sixth green bit, both red above green above blue.
inline constexpr TColorMasks Masks555 = TColorMasks::Of(0x7C00, 0x03E0, 0x001F);
inline constexpr TColorMasks Masks565 = TColorMasks::Of(0xF800, 0x07E0, 0x001F);
// The plain 32-bit layout: blue, green and red in the low three bytes, the high byte unused or alpha.
inline constexpr TColorMasks MasksBgrx = TColorMasks::Of(0xFF0000, 0x00FF00, 0x0000FF);
inline constexpr TColorMasks MasksBgra = TColorMasks::Of(0xFF0000, 0x00FF00, 0x0000FF, 0xFF000000);

// The value of pixel X of a row of 16- or 32-bit pixels, stored little-endian at any address.
constexpr uint32_t MaskedPixel(const uint8_t* Row, int BitCount, int X) {
    if (BitCount == 16) return uint32_t(Row[2 * X]) | uint32_t(Row[2 * X + 1]) << 8;
    const uint8_t* p = Row + 4 * X;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Decodes Width pixels of a row of 16- or 32-bit pixels through the masks: Put(X, Argb) receives each
// one's colour and alpha as 0xAARRGGBB. Every reader of masked DIBs decodes its rows here.
template <typename TPut>
constexpr void DecodeMaskedRow(const TColorMasks& Masks, int BitCount, const uint8_t* Row, int Width,
                               TPut Put) {
    for (int x = 0; x < Width; ++x)
        Put(x, Masks.Argb(MaskedPixel(Row, BitCount, x)));
}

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
// Headers from this size on (the V3, V4 and V5 Windows headers) hold an alpha mask at byte 52, after
// the three colour masks; a shorter one gives none.
inline constexpr uint32_t AlphaMaskedHeaderSize = 56;
// The bytes of masks a header of this size gives at DibMasksOffset: 12, or 16 with the alpha mask.
constexpr uint32_t DibMasksBytes(uint32_t HeaderSize) {
    return HeaderSize >= AlphaMaskedHeaderSize ? 16 : 12;
}
// The masks of a BI_BITFIELDS DIB whose header has HeaderSize bytes, read from Masks, the DibMasksBytes
// bytes at DibMasksOffset (little-endian, at any address).
constexpr TColorMasks ReadDibMasks(const uint8_t* Masks, uint32_t HeaderSize) {
    const auto at = [&](int I) { return MaskedPixel(Masks, 32, I); };
    return TColorMasks::Of(at(0), at(1), at(2), HeaderSize >= AlphaMaskedHeaderSize ? at(3) : 0);
}

} // namespace Gdi
