// Kelvor runtime: conversions between the ANSI code pages, UTF-16 and UTF-8.
//
// AnsiString holds bytes of an ANSI code page: Windows-1252 unless a caller says otherwise (the decoders'
// Russian character sets produce Windows-1251; the image library's dialog words are in the code page of
// their language: 1250 Central European, 1251 Cyrillic, 1253 Greek). WideString holds UTF-16. The framework
// converts implicitly between the two through the system code page, which is 1252 here; the conversions below
// are the explicit form of that, and the UTF-8 helpers serve the window system and the console.
//
// Loss rules:
// - ANSI to UTF-16 never loses: every byte of each code page has a code point. The bytes that the code
//   pages leave undefined among 0x80..0x9F (0x81, 0x8D, 0x8F, 0x90, 0x9D in 1252; 0x98 in 1251; five in
//   1250, twelve in 1253) map to the C1 control code point of the same value, as the platform's
//   MultiByteToWideChar does, and 1253's three undefined letters to private-use code points, so all 256
//   bytes survive a round trip.
// - UTF-16 to ANSI writes '?' for a character the code page lacks (no "best fit" look-alikes); a
//   surrogate pair is one character and gives one '?'.
// - UTF-8 to UTF-16 turns each malformed sequence (bad lead byte, missing continuation, overlong form,
//   surrogate code point, value above U+10FFFF) into one U+FFFD and goes on with the next byte.
// - UTF-16 to UTF-8 writes an unpaired surrogate as U+FFFD.
#pragma once

#include "platform/rtl/system.h"

#include <string_view>

namespace Codepages {

constexpr uint32_t CP_ACP = 0; // the system code page: 1252 here
constexpr uint32_t CP_WINDOWS_1250 = 1250;
constexpr uint32_t CP_WINDOWS_1251 = 1251;
constexpr uint32_t CP_WINDOWS_1252 = 1252;
constexpr uint32_t CP_WINDOWS_1253 = 1253;
constexpr uint32_t CP_UTF8 = 65001;

// The code page that CP_ACP stands for.
constexpr uint32_t SystemCodePage = CP_WINDOWS_1252;

// True for the code pages these functions know (CP_ACP, 1250, 1251, 1252, 1253, CP_UTF8).
bool IsSupportedCodePage(uint32_t CodePage);

// The UTF-16 code unit of one byte of a single-byte code page (1250 to 1253; CP_ACP means 1252).
// Raises EConvertError for any other code page.
char16_t AnsiCharToWide(char C, uint32_t CodePage = CP_ACP);
// The byte of a character in a single-byte code page, or '?' when the code page lacks it.
char WideCharToAnsi(char16_t C, uint32_t CodePage = CP_ACP);
// As WideCharToAnsi, reporting whether the character exists in the code page.
bool TryWideCharToAnsi(char16_t C, char& Out, uint32_t CodePage = CP_ACP);

// ANSI text to UTF-16 and back (CP_UTF8 is accepted too, with the UTF-8 loss rules). Raises
// EConvertError for a code page this layer does not know.
WideString AnsiToWide(std::string_view S, uint32_t CodePage = CP_ACP);
AnsiString WideToAnsi(std::u16string_view S, uint32_t CodePage = CP_ACP);

// UTF-8 and UTF-16.
WideString Utf8ToWide(std::string_view S);
std::string WideToUtf8(std::u16string_view S);

// ANSI (1252 unless given) and UTF-8, through UTF-16.
std::string AnsiToUtf8(std::string_view S, uint32_t CodePage = CP_ACP);
AnsiString Utf8ToAnsi(std::string_view S, uint32_t CodePage = CP_ACP);

// True when S is well-formed UTF-8.
bool IsValidUtf8(std::string_view S);

// UTF-16 text as bytes, each code unit in little-endian order (the byte form of UTF-16 in files and
// streams), and back; an odd last byte belongs to no unit and is dropped.
std::string WideToUtf16LE(std::u16string_view S);
WideString Utf16LEToWide(std::string_view Bytes);

} // namespace Codepages
