// UTF-16 <-> UTF-8 conversion in the manner of the Unicode Consortium's reference converter, on
// strings addressed by 1-based positions with given end positions.
#include "controls/foundation/clstrutils.h"

#include <algorithm>

namespace Clstrutils {

namespace {

// Converts between UTF-16 and UTF-8 one character at a time into a target whose length the caller
// has already set, and checks single UTF-8 sequences. Both converters clamp the end positions
// first, then read at s and write at t, with the ends exclusive. Any result but conversionOK stops
// the loop at once, and what was written before stays in the target. UTF-8 input gets its length
// from TrailingBytes and must pass IsLegalUTF8 before it is decoded; isLegalUTF8Sequence relies on
// the same two steps.
constexpr uint32_t SurHighStart = 0xD800, SurHighEnd = 0xDBFF, SurLowStart = 0xDC00, SurLowEnd = 0xDFFF;
constexpr int HalfShift = 10;
constexpr uint32_t HalfBase = 0x10000, HalfMask = 0x3FF;

// Continuation bytes announced by a lead byte.
int TrailingBytes(uint8_t Lead) {
    // A stray continuation byte (80h to BFh) also gives 0 and is turned away later by IsLegalUTF8
    // as a one-byte sequence.
    if (Lead < 0xC0) return 0;
    if (Lead < 0xE0) return 1;
    if (Lead < 0xF0) return 2;
    if (Lead < 0xF8) return 3;
    if (Lead < 0xFC) return 4;
    return 5;
}

// The marker bits of lead and continuation bytes, summed as the decoding loop shifts them, so one
// subtraction removes them all. C3 A9 adds up to 3169h; less 3080h that leaves E9h.
constexpr uint32_t OffsetsFromUTF8[6] = {0x00000000, 0x00003080, 0x000E2080,
                                         0x03C82080, 0xFA082080, 0x82082080};
// Indexed by the total length of the sequence, unlike OffsetsFromUTF8, which is indexed by the
// count of continuation bytes.
constexpr uint8_t FirstByteMark[5] = {0x00, 0x00, 0xC0, 0xE0, 0xF0};

bool IsLegalUTF8(const uint8_t* s, int len) {
    if (len < 1 || len > 4) return false;
    if (len == 4 && (s[3] < 0x80 || s[3] > 0xBF)) return false;
    if (len >= 3 && (s[2] < 0x80 || s[2] > 0xBF)) return false;
    if (len >= 2) {
        uint8_t a = s[1];
        // A continuation byte lies in 80h..BFh after every lead byte, F4h included.
        if (a < 0x80 || a > 0xBF) return false;
        // Some lead bytes narrow the second byte: after E0h and F0h low values would be overlong
        // forms, and after F4h values above 8Fh would exceed 10FFFFh.
        switch (s[0]) {
        case 0xE0:
            if (a < 0xA0) return false;
            break;
        case 0xF0:
            if (a < 0x90) return false;
            break;
        case 0xF4:
            if (a > 0x8F) return false;
            break;
        default:
            break;
        }
    }
    // Rejects continuation bytes in lead position, and C0h and C1h, which could only begin
    // overlong forms of ASCII.
    if (s[0] >= 0x80 && s[0] < 0xC2) return false;
    if (s[0] > 0xF4) return false;
    return true;
}

// An end position beyond the string is taken as the string's end; one below 1 converts nothing.
int64_t ClampEnd(int32_t End, size_t Length) {
    return std::clamp<int64_t>(End, 1, int64_t(Length) + 1);
}

} // namespace

ConversionResult ConvertUTF16toUTF8(const WideString& Source, int32_t SourceEnd, AnsiString& Target,
                                    int32_t TargetEnd, ConversionFlags Flags) {
    int64_t srcEnd = ClampEnd(SourceEnd, Source.size());
    int64_t tgtEnd = ClampEnd(TargetEnd, Target.size());
    int64_t s = 1, t = 1;
    while (s < srcEnd) {
        uint32_t ch = Source[size_t(s - 1)];
        ++s;
        if (ch >= SurHighStart && ch <= SurHighEnd && s < srcEnd) {
            uint32_t ch2 = Source[size_t(s - 1)];
            if (ch2 >= SurLowStart && ch2 <= SurLowEnd) {
                // D83Dh and DE00h give F400h + 200h + 10000h = 1F600h.
                ch = ((ch - SurHighStart) << HalfShift) + (ch2 - SurLowStart) + HalfBase;
                ++s;
            } else if (Flags == strictConversion) {
                return sourceIllegal;
            }
        } else if (Flags == strictConversion && ch >= SurLowStart && ch <= SurLowEnd) {
            return sourceIllegal;
        }
        int n = ch < 0x80 ? 1 : ch < 0x800 ? 2 : ch < 0x10000 ? 3 : 4;
        // Tested for the whole sequence, so a character is never written in part.
        if (t + n > tgtEnd) return targetExhausted;
        uint8_t bytes[4];
        uint32_t v = ch;
        // Fills from the last byte backwards, six bits each, and leaves the top bits for the lead
        // byte. 20ACh yields ACh, then 82h, then 2 with the mark E0h: E2 82 AC.
        for (int k = n - 1; k > 0; --k) {
            bytes[k] = static_cast<uint8_t>((v | 0x80) & 0xBF);
            v >>= 6;
        }
        bytes[0] = static_cast<uint8_t>(v | FirstByteMark[n]);
        for (int k = 0; k < n; ++k)
            Target[size_t(t - 1 + k)] = static_cast<char>(bytes[k]);
        t += n;
    }
    return conversionOK;
}

ConversionResult ConvertUTF8toUTF16(const AnsiString& Source, int32_t SourceEnd, WideString& Target,
                                    int32_t TargetEnd, ConversionFlags Flags) {
    int64_t srcEnd = ClampEnd(SourceEnd, Source.size());
    int64_t tgtEnd = ClampEnd(TargetEnd, Target.size());
    const auto* src = reinterpret_cast<const uint8_t*>(Source.data());
    int64_t s = 1, t = 1;
    while (s < srcEnd) {
        int extra = TrailingBytes(src[s - 1]);
        // s + extra is the position of the last byte; testing it first keeps IsLegalUTF8 from
        // reading beyond the source end.
        if (s + extra >= srcEnd) return sourceExhausted;
        if (!IsLegalUTF8(src + s - 1, extra + 1)) return sourceIllegal;
        uint32_t ch = 0;
        for (int k = 0; k <= extra; ++k) {
            ch += src[s - 1 + k];
            if (k < extra) ch <<= 6;
        }
        ch -= OffsetsFromUTF8[extra];
        s += extra + 1;
        if (t >= tgtEnd) return targetExhausted;
        if (ch <= 0xFFFF) {
            // IsLegalUTF8 lets encoded surrogates such as ED A0 80 (D800h) pass, so strict mode
            // stops them here, while lenient mode stores them as single units.
            if (Flags == strictConversion && ch >= SurHighStart && ch <= SurLowEnd) return sourceIllegal;
            Target[size_t(t - 1)] = static_cast<WideChar>(ch);
            ++t;
        } else {
            // A pair needs positions t and t + 1; with one left, neither half is written.
            if (t + 1 >= tgtEnd) return targetExhausted;
            ch -= HalfBase;
            Target[size_t(t - 1)] = static_cast<WideChar>((ch >> HalfShift) + SurHighStart);
            Target[size_t(t)] = static_cast<WideChar>((ch & HalfMask) + SurLowStart);
            t += 2;
        }
    }
    return conversionOK;
}

bool isLegalUTF8Sequence(const AnsiString& Source, uint32_t Length) {
    if (Source.empty()) return false;
    const auto* s = reinterpret_cast<const uint8_t*>(Source.data());
    uint32_t n = 1 + static_cast<uint32_t>(TrailingBytes(s[0]));
    // Length may exceed the string, so the smaller of the two bounds what IsLegalUTF8 may read.
    if (std::min<uint64_t>(Length, Source.size()) < n) return false;
    return IsLegalUTF8(s, static_cast<int>(n));
}

} // namespace Clstrutils
