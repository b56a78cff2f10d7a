// Kelvor styled-text memo, support unit: style codes, runs and the text and wide-string routines.
#include "memo/pmsupport.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace Pmsupport {

bool XORStyleCode(TStyleFontStyles& Styles, char C) {
    // The code numbers do not match the bit numbers: code 1 flips bit 1 (0x02) and code 2 flips
    // bit 0 (0x01). A second occurrence of a code undoes the first, so styles 0 become 0x01 after
    // one code 2 and 0 again after the next.
    switch (C) {
    case 1:
        Styles ^= Bit(pmfsItalic);
        return true;
    case 2:
        Styles ^= Bit(pmfsBold);
        return true;
    case 3:
        Styles ^= Bit(pmfsHighlight);
        return true;
    case 4:
        Styles ^= Bit(pmfsAltFont);
        return true;
    case 21:
        Styles ^= Bit(pmfsUnderline);
        return true;
    default:
        return false;
    }
}

AnsiString StripCodes(const AnsiString& S) {
    AnsiString r;
    r.reserve(S.size());
    for (char c : S)
        if (!IsStyleCode(c)) r.push_back(c);
    return r;
}

DynInfoRec* DefaultDyn() {
    // One instance serves every caller, because RemoveRef recognises the default run by its
    // address.
    static DynInfoRec Default;
    return &Default;
}

void RemoveRef(DynInfoRec* Run) {
    if (Run == nullptr || Run == DefaultDyn()) return;
    // RunPos is the reference count here, not an offset. The run must come from new, and the
    // caller's pointer is dead once the last reference goes.
    if (--Run->RunPos <= 0) delete Run;
}

uint8_t AttrToExtFontStyles(TStyleFontStyles CodeStyle, uint8_t RunAttr, uint8_t FontStyle) {
    if (RunAttr & pmDynActive) {
        // Bits 3 and 4 together are replaced by bit 7 in the result: 0x99 gives (0x99 & 0x27) |
        // 0x80 = 0x81.
        if ((RunAttr & 0x18) == 0x18) return static_cast<uint8_t>((RunAttr & 0x27) | 0x80);
        // Dropping bits 6 and 7 keeps the active flag from being read as the wavy underline.
        return static_cast<uint8_t>(RunAttr & 0x3F);
    }
    // Equal bits cancel: a bold code in a bold font gives 0x01 ^ 0x01 = 0, plain text.
    return static_cast<uint8_t>((CodeStyle ^ (FontStyle & 0x0F)) & 0x3F);
}

const char* pmStrScan(const char* Text, char C) {
    if (Text == nullptr) return nullptr;
    for (;; ++Text) {
        // The match is tested before the end, so searching for 0 returns the terminator's address.
        if (*Text == C) return Text;
        if (*Text == 0) return nullptr;
    }
}

// Upper case of one byte of the system code page (Windows-1252), as the system's ANSI upper-casing gives.
char pmCharUpperChar(char C) {
    // Where char is signed, bytes from 0x80 up would be negative and miss the ranges below.
    unsigned char u = static_cast<unsigned char>(C);
    if (u >= 'a' && u <= 'z') return static_cast<char>(u - 32);
    // 0xF7 is the division sign, which has no upper case.
    if (u >= 0xE0 && u <= 0xFE && u != 0xF7) return static_cast<char>(u - 32);
    switch (u) {
    case 0x9A:
        return static_cast<char>(0x8A);
    case 0x9C:
        return static_cast<char>(0x8C);
    case 0x9E:
        return static_cast<char>(0x8E);
    case 0xFF:
        return static_cast<char>(0x9F);
    default:
        return C;
    }
}

char* pmCharUpper(char* Text) {
    if (Text == nullptr) return nullptr;
    for (char* p = Text; *p; ++p)
        *p = pmCharUpperChar(*p);
    return Text;
}

void pmRect16(TRect& R) {
    // Only the horizontal edges are limited; Top and Bottom stay as they are.
    R.Left = R.Left < -32768 ? -32768 : (R.Left > 32767 ? 32767 : R.Left);
    R.Right = R.Right < -32768 ? -32768 : (R.Right > 32767 ? 32767 : R.Right);
}

// Wide buffers keep their size in characters in front of the text, as the framework's string-buffer
// allocator does.
namespace {
// The count needs only four bytes; the larger header keeps the text aligned.
constexpr size_t WideHeader = 16;
}

char16_t* WideStrAlloc(uint32_t Count) {
    size_t bytes = WideHeader + static_cast<size_t>(Count) * 2;
    auto* raw = static_cast<uint8_t*>(std::malloc(bytes));
    if (raw == nullptr) throw std::bad_alloc();
    std::memcpy(raw, &Count, sizeof Count);
    auto* text = reinterpret_cast<char16_t*>(raw + WideHeader);
    // A buffer of zero characters has no room even for a terminator.
    if (Count > 0) text[0] = 0;
    return text;
}

void WideStrDispose(char16_t* Text) {
    if (Text == nullptr) return;
    // Only pointers from WideStrAlloc or WideStrNew fit here, since the block begins at the
    // header.
    std::free(reinterpret_cast<uint8_t*>(Text) - WideHeader);
}

uint32_t WideStrBufSize(const char16_t* Text) {
    if (Text == nullptr) return 0;
    uint32_t count;
    std::memcpy(&count, reinterpret_cast<const uint8_t*>(Text) - WideHeader, sizeof count);
    // This is the capacity with the terminator: a WideStrNew copy of two characters gives 3.
    return count;
}

uint32_t WideStrLen(const char16_t* Text) {
    if (Text == nullptr) return 0;
    uint32_t n = 0;
    while (Text[n])
        ++n;
    return n;
}

char16_t* WideStrNew(const char16_t* Text) {
    // Null text yields an empty string in a buffer of its own, which the caller disposes of.
    uint32_t n = WideStrLen(Text);
    char16_t* r = WideStrAlloc(n + 1);
    if (n) std::memcpy(r, Text, static_cast<size_t>(n) * 2);
    r[n] = 0;
    return r;
}

WideString WideStringOfChar(char16_t C, int32_t Count) {
    // A negative count would turn into a huge size_t.
    return Count > 0 ? WideString(static_cast<size_t>(Count), C) : WideString();
}

char16_t* WideStrPCopy(char16_t* Dest, const WideString& Source) {
    if (Dest == nullptr) return nullptr;
    if (!Source.empty()) std::memcpy(Dest, Source.data(), Source.size() * 2);
    // Dest must hold Source.size() + 1 characters.
    Dest[Source.size()] = 0;
    return Dest;
}

int32_t WideStrComp(const char16_t* A, const char16_t* B) {
    static const char16_t Empty = 0;
    if (A == nullptr) A = &Empty;
    if (B == nullptr) B = &Empty;
    for (;; ++A, ++B) {
        // The result tells only equal from different, so it cannot order strings.
        if (*A != *B) return 1;
        if (*A == 0) return 0;
    }
}

const char16_t* WideStrScan(const char16_t* Text, char16_t C) {
    if (Text == nullptr) return nullptr;
    for (;; ++Text) {
        if (*Text == C) return Text;
        if (*Text == 0) return nullptr;
    }
}

char16_t* WideStrUpper(char16_t* Text) {
    if (Text == nullptr) return nullptr;
    for (char16_t* p = Text; *p; ++p)
        if (*p >= u'a' && *p <= u'z') *p = static_cast<char16_t>(*p - 32);
    return Text;
}

const char16_t* WideStrPos(const char16_t* Text, const char16_t* Sub) {
    if (Text == nullptr || Sub == nullptr || *Sub == 0) return nullptr;
    for (const char16_t* t = Text; *t; ++t) {
        const char16_t* a = t;
        const char16_t* b = Sub;
        // The end of Text also stops this loop, as its 0 differs from the nonzero *b.
        while (*b && *a == *b) {
            ++a;
            ++b;
        }
        if (*b == 0) return t;
    }
    return nullptr;
}

} // namespace Pmsupport
