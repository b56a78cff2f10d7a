// The platform services the string routines stand on: locale values, the OEM code page and system
// string buffers.
#include "controls/foundation/clstrutils.h"
#include "controls/foundation/clstrutils_internal.h"
#include "platform/gui/winuser.h"
#include "platform/rtl/codepages.h"

#include <cstdlib>
#include <cstring>

namespace Clstrutils::Internal {

// Reads the number and currency settings, maps single bytes between code page 437 and Windows-1252
// through two tables, and hands out UTF-16 buffers that carry their byte length in front of the
// text. A buffer from SysAllocStringLen has to go back through SysFreeString, because its pointer
// lies four bytes inside the malloc block. SysStringLen reads the same prefix, so both accept only
// such pointers or null. MessageRes stands apart from these and shows a resource text in a message
// box.
TLocaleValues Locale() {
    const TFormatSettings& fs = Sysutils::FormatSettings;
    return TLocaleValues{fs.ThousandSeparator, fs.DecimalSeparator, fs.CurrencyString,
                         fs.CurrencyDecimals,  fs.CurrencyFormat,   fs.NegCurrFormat};
}

namespace {

// The upper half of code page 437 in UTF-16.
constexpr char16_t Oem437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

struct TOemTables {
    char ToAnsi[256];
    char ToOem[256];
    // Bytes below 128 map to themselves and the rest start as '?'; the second loop then enters
    // each convertible character in both tables. OEM 81h is U+00FC, which Windows-1252 holds at
    // FCh, so ToAnsi[81h] becomes FCh and ToOem[FCh] becomes 81h.
    TOemTables() {
        for (int i = 0; i < 256; ++i)
            ToAnsi[i] = ToOem[i] = i < 128 ? static_cast<char>(i) : '?';
        for (int i = 128; i < 256; ++i) {
            char a;
            if (Codepages::TryWideCharToAnsi(Oem437High[i - 128], a, Codepages::CP_WINDOWS_1252)) {
                ToAnsi[i] = a;
                ToOem[static_cast<unsigned char>(a)] = static_cast<char>(i);
            }
        }
    }
};

const TOemTables& OemTables() {
    // Built once, on the first call; C++ makes this initialization safe when several threads
    // arrive together.
    static const TOemTables tables;
    return tables;
}

} // namespace

char OemToAnsiChar(char C) {
    // Where char is signed, a byte from 80h up would be a negative index without the cast.
    return OemTables().ToAnsi[static_cast<unsigned char>(C)];
}
char AnsiToOemChar(char C) {
    return OemTables().ToOem[static_cast<unsigned char>(C)];
}

// The hidden length is the byte count in the 32 bits before the first unit, as the platform's
// automation strings keep it.
char16_t* SysAllocStringLen(const char16_t* Source, uint32_t Len) {
    // Keeps Len * 2, and even the whole block with prefix and NUL, within 32 bits.
    if (Len > (UINT32_MAX - 8) / 2) return nullptr;
    auto* block = static_cast<uint8_t*>(std::malloc(sizeof(uint32_t) + (size_t(Len) + 1) * sizeof(char16_t)));
    if (!block) return nullptr;
    uint32_t bytes = Len * 2;
    std::memcpy(block, &bytes, sizeof bytes);
    // The caller gets the address after the prefix. For Len 3 the block has 12 bytes: the count 6,
    // three units from offset 4 and the NUL at offset 10.
    auto* units = reinterpret_cast<char16_t*>(block + sizeof(uint32_t));
    if (Source)
        std::memcpy(units, Source, size_t(Len) * sizeof(char16_t));
    else
        std::memset(units, 0, size_t(Len) * sizeof(char16_t));
    units[Len] = 0;
    return units;
}

uint32_t SysStringLen(const char16_t* P) {
    if (!P) return 0;
    uint32_t bytes;
    std::memcpy(&bytes, reinterpret_cast<const uint8_t*>(P) - sizeof(uint32_t), sizeof bytes);
    return bytes / 2;
}

void SysFreeString(char16_t* P) {
    if (P) std::free(reinterpret_cast<uint8_t*>(P) - sizeof(uint32_t));
}

} // namespace Clstrutils::Internal

namespace Clstrutils {

int32_t MessageRes(int32_t TextId, const char* Title, uint16_t Flags, bool Sound) {
    if (Sound) Windows::MessageBeep(Flags & 0x70);
    // The framework's resource strings fit 1024 characters.
    char text[1024];
    Windows::LoadString(HInstance, UINT(TextId), text, int(sizeof text));
    return Windows::MessageBox(nullptr, text, Title, Flags);
}

} // namespace Clstrutils
