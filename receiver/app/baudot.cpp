#include "receiver/app/baudot.h"

using std::size_t;

namespace {

// One quarter of a table: the strings of codes 0..31 in one shift and register.
using TQuarter = std::array<const char*, 32>;

// clang-format off
// Codes:                    0    1     2     3    4    5     6    7    8     9    10   11   12   13   14   15
//                           16   17    18    19   20   21    22   23   24    25   26   27   28   29   30   31
constexpr TQuarter EnglishLetters = {
                             "",  "E",  "\n", "A", " ", "S",  "I", "U", "\r", "D", "R", "J", "N", "F", "C", "K",
                             "T", "Z",  "L",  "W", "H", "Y",  "P", "Q", "O",  "B", "G", "",  "M", "X", "V", ""};
constexpr TQuarter EnglishFigures = {
                             "",  "3",  "\n", "-", " ", "'",  "8", "7", "\r", "$", "4", "*", ",", "!", ":", "(",
                             "5", "+",  ")",  "2", "#", "6",  "0", "1", "9",  "?", "&", "",  ".", "/", "=", ""};
constexpr TQuarter EnglishThirdLetters = {
                             "",  "e",  "\n", "a", " ", "s",  "i", "u", "\r", "d", "r", "j", "n", "f", "c", "k",
                             "t", "z",  "l",  "w", "h", "y",  "p", "q", "o",  "b", "g", "",  "m", "x", "v", ""};
constexpr TQuarter EnglishThirdFigures = {
                             "",  "3",  "\n", "_", " ", "\"", "8", "7", "\r", "$", "4", "*", "<", "`", ";", "[",
                             "5", "+",  "]",  "2", "{", "6",  "0", "1", "9",  "?", "}", "",  ">", "\\", "|", ""};

// Windows-1251: the Cyrillic capitals, their lower-case forms, and the figures with Yu, E, Shcha
// and Sha in place of *, !, # and &.
constexpr TQuarter RussianLetters = {
    "",     "\xC5", "\n",   "\xC0", " ",    "\xD1", "\xC8", "\xD3", "\r",   "\xC4", "\xD0", "\xC9", "\xCD", "\xD4", "\xD6", "\xCA",
    "\xD2", "\xC7", "\xCB", "\xC2", "\xD5", "\xDB", "\xCF", "\xDF", "\xCE", "\xC1", "\xC3", "",     "\xCC", "\xDC", "\xC6", ""};
constexpr TQuarter RussianFigures = {
    "",     "3",    "\n",   "-",    " ",    "'",    "8",    "7",    "\r",   "$",    "4",    "\xDE", ",",    "\xDD", ":",    "(",
    "5",    "+",    ")",    "2",    "\xD9", "6",    "0",    "1",    "9",    "?",    "\xD8", "",     ".",    "/",    "=",    ""};
constexpr TQuarter RussianThirdLetters = {
    "",     "\xE5", "\n",   "\xE0", " ",    "\xF1", "\xE8", "\xF3", "\r",   "\xE4", "\xF0", "\xE9", "\xED", "\xF4", "\xF6", "\xEA",
    "\xF2", "\xE7", "\xEB", "\xE2", "\xF5", "\xFB", "\xEF", "\xFF", "\xEE", "\xE1", "\xE3", "",     "\xEC", "\xFC", "\xE6", ""};
constexpr TQuarter RussianThirdFigures = {
    "",     "3",    "\n",   "_",    " ",    "\"",   "8",    "7",    "\r",   "$",    "4",    "\xFE", "<",    "\xFD", ";",    "[",
    "5",    "+",    "]",    "2",    "\xF9", "6",    "0",    "1",    "9",    "?",    "\xF8", "",     ">",    "\\",   "|",    ""};

// Windows-1252: the figures with A-ring, O-diaeresis and A-diaeresis in place of !, # and &.
constexpr TQuarter SwedishFigures = {
    "",     "3",    "\n",   "-",    " ",    "'",    "8",    "7",    "\r",   "$",    "4",    "*",    ",",    "\xC5", ":",    "(",
    "5",    "+",    ")",    "2",    "\xD6", "6",    "0",    "1",    "9",    "?",    "\xC4", "",     ".",    "/",    "=",    ""};
constexpr TQuarter SwedishThirdFigures = {
    "",     "3",    "\n",   "_",    " ",    "\"",   "8",    "7",    "\r",   "$",    "4",    "*",    ",",    "\xE5", ";",    "[",
    "5",    "+",    "]",    "2",    "\xF6", "6",    "0",    "1",    "9",    "?",    "\xE4", "",     ">",    "\\",   "|",    ""};
// clang-format on

constexpr Baudot::TBaudotTable Join(const TQuarter& letters, const TQuarter& figures,
                                    const TQuarter& thirdLetters, const TQuarter& thirdFigures) {
    Baudot::TBaudotTable t{};
    for (int32_t i = 0; i < 32; ++i) {
        t[i] = letters[i];
        t[32 + i] = figures[i];
        t[64 + i] = thirdLetters[i];
        t[96 + i] = thirdFigures[i];
    }
    return t;
}

} // namespace

namespace Baudot {

const std::array<TBaudotTable, CharacterSetCount> BaudotTables = {
    Join(EnglishLetters, EnglishFigures, EnglishThirdLetters, EnglishThirdFigures),
    Join(RussianLetters, RussianFigures, RussianThirdLetters, RussianThirdFigures),
    Join(EnglishLetters, SwedishFigures, EnglishThirdLetters, SwedishThirdFigures),
    // English letters; the third register holds the Russian capitals; both figure quarters are the
    // Russian figures.
    Join(EnglishLetters, RussianFigures, RussianLetters, RussianFigures),
};

// A-Z, carriage return, line feed, letters, figures, space, code 0.
const std::array<uint8_t, NavtexIndexCount> NavtexToBaudot = {
    3,  25, 14, 9,  1, 13, 26, 20, 6,  11, 15, 18, 28, 12, 24, 22,
    23, 10, 5,  16, 7, 30, 19, 29, 21, 17, 8,  2,  31, 27, 4,  0,
};

int32_t NavtexCode(int32_t Index) {
    if (Index < 0 || Index >= NavtexIndexCount) return -1;
    return NavtexToBaudot[size_t(Index)];
}

} // namespace Baudot

using namespace Baudot;

const char* TBaudotConverter::BaudotToText(int32_t Code) {
    if (Code == CodeLetters) {
        BaudotShift = ShiftLetters;
        BaudotRegister = RegisterFirst;
        return "";
    }
    if (Code == CodeFigures) {
        BaudotShift = ShiftFigures;
        BaudotRegister = RegisterFirst;
        return "";
    }
    if (Code == CodeNull) {
        if (CharacterSet == csEnglishRussian) {
            // The English/Russian set keeps its Cyrillic letters in the third register.
            BaudotShift = ShiftLetters;
            BaudotRegister = RegisterThird;
        } else if (ExtendedBaudot) {
            BaudotRegister = BaudotRegister == RegisterFirst ? RegisterThird : RegisterFirst;
        } else {
            BaudotRegister = RegisterFirst;
        }
        return "";
    }
    const TBaudotTable& table = CharacterSet >= 0 && CharacterSet < CharacterSetCount
                                    ? BaudotTables[size_t(CharacterSet)]
                                    : BaudotTables[0];
    // The shift and register are only ever set to the values above; masking keeps a stray value of
    // a caller inside the table.
    const int32_t index = (Code & 31) + (BaudotShift & ShiftFigures) + (BaudotRegister & RegisterThird);
    const char* text = table[size_t(index)];
    if (UnshiftOnSpace && (Code == CodeSpace || Code == CodeLineFeed)) BaudotShift = ShiftLetters;
    return text;
}
