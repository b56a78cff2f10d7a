// Baudot and NAVTEX character conversion.
//
// The RTTY decoder delivers 5-bit Baudot codes, the NAVTEX decoder indices of the CCIR 476
// alphabet. A NAVTEX index is first mapped to the Baudot code of the same character
// (Baudot::NavtexToBaudot); every Baudot code then passes through one converter,
// TBaudotConverter, which keeps the letters/figures shift and the third register of extended
// Baudot and looks the character up in the table of the chosen character set. The shift and
// register are shared by RTTY and NAVTEX.
//
// How the main window uses it (PutBaudot and PutNavtexChar):
//
//     void PutBaudot(int32_t code) {
//         for (const char* p = Baudot.BaudotToText(code); *p; ++p)
//             PutChar(uint8_t(*p));
//     }
//     void PutNavtexChar(int32_t index) {
//         int32_t code = Baudot::NavtexCode(index);
//         if (code >= 0) PutBaudot(code);
//     }
//
// The settings loader and the setup dialog write CharacterSet, UnshiftOnSpace and ExtendedBaudot;
// the hot keys that force figures or letters write BaudotShift and set BaudotRegister to 0.
//
// Decoded text is 8-bit: the Russian and English/Russian sets give Windows-1251 bytes, the Swedish
// set Windows-1252 bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace Baudot {

// Character sets (the "Charset" setting).
enum : int32_t { csEnglish = 0, csRussian = 1, csSwedish = 2, csEnglishRussian = 3 };
constexpr int32_t CharacterSetCount = 4;

// Codes that change state instead of printing.
constexpr int32_t CodeNull = 0;
constexpr int32_t CodeFigures = 27;
constexpr int32_t CodeLetters = 31;
// Codes after which UnshiftOnSpace returns to letters.
constexpr int32_t CodeLineFeed = 2;
constexpr int32_t CodeSpace = 4;
constexpr int32_t CodeCarriageReturn = 8;

// Values of TBaudotConverter::BaudotShift and BaudotRegister.
constexpr int32_t ShiftLetters = 0;
constexpr int32_t ShiftFigures = 32;
constexpr int32_t RegisterFirst = 0;
constexpr int32_t RegisterThird = 64;

// One character set: 128 NUL-terminated strings (empty or one byte), indexed by
// (code AND 31) + shift + register. The quarters are letters (0-31), figures (32-63), letters of
// the third register (64-95) and figures of the third register (96-127). The entries of codes 0, 27
// and 31 are empty.
using TBaudotTable = std::array<const char*, 128>;

// The tables of the four character sets, by set number.
extern const std::array<TBaudotTable, CharacterSetCount> BaudotTables;

// NAVTEX character index -> Baudot code: 0-25 the letters A-Z, 26 carriage return, 27 line feed,
// 28 letters shift, 29 figures shift, 30 space, 31 code 0.
constexpr int32_t NavtexIndexCount = 32;
extern const std::array<uint8_t, NavtexIndexCount> NavtexToBaudot;

// The Baudot code of a NAVTEX index, or -1 for an index outside 0..31 (the three phasing signals
// 32 to 34 print nothing).
int32_t NavtexCode(int32_t Index);

} // namespace Baudot

// The Baudot conversion state of the main window and the conversion itself.
class TBaudotConverter {
public:
    // Converts one code and updates the state. Letters (31) and figures (27) select that shift in
    // the first register; code 0 selects the Russian letters in set 3, toggles the third register
    // when ExtendedBaudot is set, else returns to the first register; none of them prints. Any
    // other code returns its entry in the table of CharacterSet (an unknown set reads as English);
    // with UnshiftOnSpace a space or line feed, itself taken in the old shift, returns to letters.
    // The result is an empty string or one character, never null; it stays valid for the program's
    // life.
    const char* BaudotToText(int32_t Code);

    // 0 English, 1 Russian, 2 Swedish, 3 English/Russian extended.
    int32_t CharacterSet = Baudot::csEnglish;
    // 0 letters, 32 figures.
    int32_t BaudotShift = Baudot::ShiftLetters;
    // 0, or 64 for the third register.
    int32_t BaudotRegister = Baudot::RegisterFirst;
    // A space or a line feed returns to letters.
    int32_t UnshiftOnSpace = 0;
    // Code 0 toggles the third register.
    int32_t ExtendedBaudot = 0;
};
