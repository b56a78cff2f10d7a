// Hidden data in the low bits of a 24-bit picture's pixel bytes.
//
// The stream (four zero bytes, the payload length as a signed 32-bit little-endian value, the payload)
// is spread one bit per carrier byte, low bit first, over the pixel bytes row by row from the top row,
// each row from the blue byte of its first pixel to the red byte of its last.
#include "imaging/core/pximageproc.h"

#include <algorithm>
#include <array>
#include <climits>

namespace {

constexpr int32_t HeaderBytes = 8;

// The carrier bytes of a px24RGB picture in order. One row is held at a time, so it works in every
// location of the pixel store.
class TCarrier {
public:
    explicit TCarrier(TPxBitmap& B) : FB(B), FRowBytes(3 * B.GetWidth()) {}
    // The next carrier byte; null past the end of the picture.
    uint8_t* Next() {
        while (FBytes == nullptr || FPos == FRowBytes) {
            if (FRow >= FB.GetHeight() || FRowBytes <= 0) return nullptr;
            FBytes = static_cast<uint8_t*>(FB.GetScanLine(FRow++));
            FPos = 0;
        }
        return FBytes + FPos++;
    }

private:
    TPxBitmap& FB;
    int32_t FRowBytes;
    int32_t FRow = 0;
    int32_t FPos = 0;
    uint8_t* FBytes = nullptr;
};

// Hides one stream byte; false when the picture ended before its last bit.
bool HideByte(TCarrier& Carrier, uint8_t Value) {
    for (int32_t k = 0; k < 8; ++k) {
        uint8_t* c = Carrier.Next();
        if (c == nullptr) return false;
        const bool one = (Value >> k) & 1;
        const bool odd = *c & 1;
        // Each byte moves by at most 1: up to the next odd or even value, 255 down to 254.
        if (one && !odd) *c = uint8_t(*c + 1);
        if (!one && odd) *c = *c == 255 ? 254 : uint8_t(*c + 1);
    }
    return true;
}

// One stream byte; false when the picture ended before its last bit.
bool ReadByte(TCarrier& Carrier, uint8_t& Value) {
    Value = 0;
    for (int32_t k = 0; k < 8; ++k) {
        const uint8_t* c = Carrier.Next();
        if (c == nullptr) return false;
        Value = uint8_t(Value | (*c & 1) << k);
    }
    return true;
}

struct THiddenHeader {
    // The picture holds all eight header bytes.
    bool Complete = false;
    // The first four are zero, as a written header's are.
    bool Marked = false;
    int32_t Length = 0;
};

// Reads the header, then up to Size payload bytes into Data (no more than the header's length).
THiddenHeader ReadStream(TPxBitmap& B, char* Data, int32_t Size) {
    THiddenHeader header;
    TCarrier carrier(B);
    std::array<uint8_t, HeaderBytes> bytes{};
    for (uint8_t& b : bytes)
        if (!ReadByte(carrier, b)) return header;
    header.Complete = true;
    header.Marked = bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 0 && bytes[3] == 0;
    header.Length = int32_t(uint32_t(bytes[4]) | uint32_t(bytes[5]) << 8 | uint32_t(bytes[6]) << 16 |
                            uint32_t(bytes[7]) << 24);
    const int32_t n = Data != nullptr ? std::min(Size, header.Length) : 0;
    for (int32_t i = 0; i < n; ++i) {
        uint8_t v;
        if (!ReadByte(carrier, v)) break;
        Data[i] = char(v);
    }
    return header;
}

bool IsCarrier(TPxBitmap* B) {
    return B != nullptr && B->GetPixelFormat() == px24RGB && B->GetWidth() > 0 && B->GetHeight() > 0;
}

} // namespace

int32_t TPxImageProc::GetHiddenDataSpace() {
    if (FWorking == nullptr) return 0;
    ReWrap();
    if (!IsCarrier(FWorking)) return 0;
    const int64_t space = int64_t(FWorking->GetWidth()) * FWorking->GetHeight() * 3 / 8 - HeaderBytes;
    return int32_t(std::clamp<int64_t>(space, 0, INT32_MAX));
}

int32_t TPxImageProc::WriteHiddenData(const char* Data, int32_t Size) {
    if (FWorking == nullptr || Size < 0 || (Data == nullptr && Size > 0)) return 0;
    ReWrap();
    if (FWorking->GetPixelFormat() != px24RGB) return 0;
    if (FAutoUndo) SaveUndoCaptioned("WriteHiddenData", pxuImage);
    int32_t embedded = 0;
    if (IsCarrier(FWorking)) {
        // The header tells what is stored, not what was asked for: a text cut short by a small picture
        // still reads back as far as it went in.
        const int32_t stored = std::min(Size, GetHiddenDataSpace());
        TCarrier carrier(*FWorking);
        const uint32_t n = uint32_t(stored);
        const std::array<uint8_t, HeaderBytes> header{
            0, 0, 0, 0, uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
        bool fits = true;
        for (uint8_t b : header)
            fits = fits && HideByte(carrier, b);
        // Only payload bytes whose every bit went in count as embedded.
        if (fits)
            while (embedded < stored && HideByte(carrier, uint8_t(Data[embedded])))
                ++embedded;
    }
    Update();
    return embedded;
}

int32_t TPxImageProc::WriteHiddenText(const AnsiString& s) {
    return WriteHiddenData(s.data(), int32_t(std::min<size_t>(s.size(), INT32_MAX)));
}

int32_t TPxImageProc::ReadHiddenData(char* Data, int32_t Size) {
    if (FWorking == nullptr) return 0;
    ReWrap();
    if (!IsCarrier(FWorking)) return 0;
    const THiddenHeader header = ReadStream(*FWorking, Data, Size);
    return header.Complete ? header.Length : 0;
}

AnsiString TPxImageProc::ReadHiddenText() {
    if (FWorking == nullptr) return {};
    ReWrap();
    if (!IsCarrier(FWorking)) return {};
    // The header is only believed when it looks like one we wrote and its length fits the picture, so
    // a picture without hidden data gives no text rather than a string of whatever its low bits spell.
    const THiddenHeader header = ReadStream(*FWorking, nullptr, 0);
    if (!header.Complete || !header.Marked || header.Length < 0 || header.Length > GetHiddenDataSpace())
        return {};
    AnsiString text(size_t(header.Length), '\0');
    ReadStream(*FWorking, text.data(), header.Length);
    return text;
}
