// The control library's string routines: byte strings in the ANSI code page, UTF-16 strings and
// character buffers, a table-driven Unicode case mapping that does not depend on the system, the
// packed Unicode hint, and UTF-8 conversion with a legality check. Positions are 1-based, as in the
// framework's strings. Blocks that a routine allocates for the caller (StringDup, Str2Data,
// WideStringDup) come from std::malloc and are released with std::free.
#pragma once

#include "platform/rtl/sysutils.h"

#include <cstdint>

// Status of a UTF-8 or UTF-16 conversion.
enum ConversionResult : uint8_t {
    conversionOK,    // everything converted
    sourceExhausted, // the source ends inside a sequence
    targetExhausted, // the target has no room for the next character
    sourceIllegal    // an illegal sequence or an unpaired surrogate
};
enum ConversionFlags : uint8_t { strictConversion, lenientConversion };

enum TWideReplaceFlag : uint8_t { wrfReplaceAll, wrfIgnoreCase };
using TWideReplaceFlags = Set<TWideReplaceFlag>;

// The library's names for its wide string and character.
using TClFString = WideString;
using TClFChar = WideChar;

namespace Clstrutils {

// ----- Byte strings ------------------------------------------------------------------------------

// Decimal text with the locale's thousands separator between groups of three digits.
AnsiString IntToStrFmt(int32_t Value);
// IntToStrFmt of the integer part, the locale's decimal separator and Decimals fractional digits
// (Value rounded to that many places).
AnsiString FloatToStrFmt(long double Value, int32_t Decimals);
// Decimal text with zeros put after the sign until it is at least Len characters long.
AnsiString IntToStrPad(int32_t Value, int32_t Len);
// S preceded by (Len - length) div 2 spaces; empty when S is longer than Len.
AnsiString CenterStr(const AnsiString& S, int32_t Len);
AnsiString MakeString(int32_t Count, const AnsiString& S);
// S followed by Ch up to length Len.
AnsiString CompleteLine(const AnsiString& S, int32_t Len, char Ch);
// Count copies of Ch followed by S.
AnsiString PrefixLine(const AnsiString& S, int32_t Count, char Ch);
// Currency values (the framework's four-decimal fixed point) are carried as long double.
// The locale's currency formatting of Value with its currency decimals.
AnsiString CurrToPrettyStr(long double Value);
// A lenient reading of a currency text that may hold the locale's currency symbol, thousands
// separators, a decimal point ("," or "." or the locale's), a minus sign or parentheses; reading stops
// at the first character that fits none of these. Digits beyond the fourth decimal are ignored; 0 for
// an empty text.
long double PrettyStrToCurr(const AnsiString& S);
int32_t CurrSign(long double Value);
// From the OEM code page (437) to the ANSI code page and back; the length is kept, a character the
// other code page lacks becomes '?'.
AnsiString OEMToStr(const AnsiString& S);
AnsiString StrToOEM(const AnsiString& S);

// Replaces the first occurrence of SubStr in S; false (S unchanged) when there is none.
bool replace(AnsiString& S, const AnsiString& SubStr, const AnsiString& NewStr);
// Position of the last occurrence of SubStr in S; 0 when absent or either is empty.
int32_t LastPos(const AnsiString& SubStr, const AnsiString& S);
// The N-th word (1-based) of S, words being separated by runs of blanks and ";"; a word directly
// after a ";" comes back with that ";" in front.
AnsiString ExtractWord(const AnsiString& S, int32_t N);
// Position of the first character that is not a blank (space or tab) from 1 / from Start; -1 when none.
int32_t FstNonSpace(const AnsiString& S);
int32_t NextWordBegin(const AnsiString& S, int32_t Start);
bool LineIsEmpty(const AnsiString& S);
// Walking from Pos towards the start, the first position whose class (blank or not) differs from
// that of S[Pos]; -1 when there is none or Pos is not a position of S.
int32_t LeftBreak(const AnsiString& S, int32_t Pos);
// True when the text of S from Pos starts with SubStr (exact, case-sensitive).
bool ContainsAt(const AnsiString& S, int32_t Pos, const AnsiString& SubStr);
// True when Prefix is null or P starts with it; false when P is null.
bool StrStartsWith(const char* P, const char* Prefix);
// Equal without regard to case in the user's locale.
bool AnsiSameText(const AnsiString& S1, const AnsiString& S2);
// Wildcard match of a file name against a mask of the framework's file dialogs ("*.txt", "abc.*",
// "a?c"); the case of letters does not count.
bool FileNameLike(const AnsiString& FileName, const AnsiString& Mask);
bool IsDigit(char Ch);
bool IsDigitStr(const AnsiString& S);
// Letters A to Z, a to z and "_".
bool IsAlpha(char Ch);
bool IsAlphaStr(const AnsiString& S);
bool IsAlphaOrDigit(char Ch);
bool IsIdentStr(const AnsiString& S);
// Returns the SLen characters of S from SPos and deletes them from S.
AnsiString ExtractStr(AnsiString& S, int32_t SPos, int32_t SLen);
// A new NUL-terminated copy of S (std::malloc; the caller frees it).
char* StringDup(const AnsiString& S);
// A message box without owner showing the resource string TextId under Title with the style Flags,
// preceded by the style's beep (Flags and 70h) when Sound is set; the box's answer (IDOK ...).
int32_t MessageRes(int32_t TextId, const char* Title, uint16_t Flags, bool Sound);

// Hexadecimal text to a 32-bit integer ("$1F", "-ff", surrounding blanks allowed); raises
// EConvertError for anything else.
int32_t H2D(const AnsiString& S);
int32_t H2DDef(const AnsiString& S, int32_t Default);
// Binary text to an integer; raises EConvertError for a character other than 0 and 1.
int32_t Bin2Int(const AnsiString& S);
int32_t Bin2IntDef(const AnsiString& S, int32_t Default);

// A block of bytes as text: "454C", the byte count in hexadecimal, then each byte as two hexadecimal
// digits, each item followed by one space ("454C 3 01 AB FF ").
AnsiString Data2Str(const void* Buffer, int32_t Size);
// Reads the text form back into a new block (std::malloc; the caller frees it). Buffer is null and
// Size -1 when the text is not of that form or announces a count below 0 or above the items that
// follow; a byte item that does not parse gives false with the block allocated and Size set.
bool Str2Data(const AnsiString& S, void*& Buffer, int32_t& Size);

// Copy of S in which every character of Chars, and EscChar itself, is written as EscChar and two
// hexadecimal digits; an empty Chars stands for the codes 0 to 31 and 128 to 255.
AnsiString EscapeString(const AnsiString& S, const AnsiString& Chars, char EscChar);
// EscapeString of every character but the letters and digits.
AnsiString EscapeURLString(const AnsiString& S, char EscChar);
AnsiString UnEscapeString(const AnsiString& S, char EscChar);

// ----- Unicode case mapping ----------------------------------------------------------------------

// When set, the Turkic dotted and dotless i foldings take part in the case conversions.
inline bool doti = false;

// Simple (length-keeping) and full (length-changing) case conversion through the library's own
// case-folding table.
WideString uni2lowers(const WideString& S);
WideString uni2uppers(const WideString& S);
WideString uni2lowerf(const WideString& S);
WideString uni2upperf(const WideString& S);
WideString WideUpperCase(const WideString& S);
WideString WideLowerCase(const WideString& S);
bool WideSameText(const WideString& S1, const WideString& S2);

// ----- Wide strings ------------------------------------------------------------------------------

// Ordinal comparison of the code units: -1, 0 or 1; a proper prefix sorts first. Case counts.
int32_t WideCompareText(const WideString& S1, const WideString& S2);
// WideStrComp of the two texts (compared up to a NUL unit).
int32_t CompareWideStr(const WideString& S1, const WideString& S2);
bool SameWideStr(const WideString& S1, const WideString& S2);
// Difference of the first differing units (P1 minus P2) of two NUL-terminated texts; 0 when equal.
int32_t WideStrComp(const WideChar* P1, const WideChar* P2);
int32_t WideStrLComp(const WideChar* P1, const WideChar* P2, uint32_t MaxLen);
int32_t WidePos(const WideString& SubStr, const WideString& S);
const WideChar* WideStrPos(const WideChar* Str, const WideChar* SubStr);
int32_t WideLastPos(const WideString& SubStr, const WideString& S);
// First / last Ch in a NUL-terminated text, the terminator included; null when absent.
const WideChar* WideStrScan(const WideChar* P, WideChar Ch);
const WideChar* WideStrRScan(const WideChar* P, WideChar Ch);
const WideChar* WideStrEnd(const WideChar* P);
// The last character of S; null when S is empty.
WideChar* WideLastChar(WideString& S);
bool IsWideDelimiter(const WideString& Delimiters, const WideString& S, int32_t Index);
bool IsWidePathDelimiter(const WideString& S, int32_t Index);

WideString WideCopy(const WideString& S, int32_t Index, int32_t Count);
void WideInsert(const WideString& Source, WideString& S, int32_t Index);
void WideDelete(WideString& S, int32_t Index, int32_t Count);
WideString WideExtractStr(WideString& S, int32_t SPos, int32_t SLen);
void TStrDelete(TClFString& S, int32_t Index, int32_t Count);
TClFString TStrExtractStr(TClFString& S, int32_t SPos, int32_t SLen);
void SetTStr(TClFString& S, const TClFChar* Buffer, int32_t Len);
// S gets Len units copied from Buffer, or zeros when Buffer is null; empty for Len 0 or less.
void SetWideString(WideString& S, const WideChar* Buffer, int32_t Len);
WideString WideMakeString(int32_t Count, const WideString& S);
WideString GetWideStringOf(WideChar Ch, int32_t Count);
// Every character from the smaller to the larger code, both included.
WideString GetWideCharRangeString(WideChar C1, WideChar C2);
AnsiString GetCharRangeString(char C1, char C2);
WideString WideStringReplace(const WideString& S, const WideString& OldPattern, const WideString& NewPattern,
                             TWideReplaceFlags Flags);
bool WideReplace(WideString& S, const WideString& OldPattern, const WideString& NewPattern);
// S enclosed in Quote, every Quote inside doubled.
WideString WideQuotedStr(const WideString& S, WideChar Quote);
// The quoted text at Src (doubled quotes read as one), Src moved past the closing quote (to the
// terminator when there is none); empty with Src unchanged when Src does not point at Quote.
WideString WideExtractQuotedStr(const WideChar*& Src, WideChar Quote);
WideString IncludeWideTrailingDelimiter(const WideString& S);
WideString ExcludeWideTrailingDelimiter(const WideString& S);
// The packed Unicode hint: the ANSI form of S, a NUL, the UTF-16 units of S (little-endian), and the
// bytes 00 00 FE FF; empty for an empty S.
AnsiString CreateUnicodeHintString(const WideString& S);
// A new block (std::malloc) with the units of S and a terminating NUL; the caller frees it.
WideChar* WideStringDup(const WideString& S);

// ----- Wide character buffers (counts in UTF-16 units) --------------------------------------------

uint32_t WideStrLen(const WideChar* P);
WideChar* WideStrCopy(WideChar* Dest, const WideChar* Src);
// Copies Src with its NUL; returns the copy's terminating NUL.
WideChar* WideStrECopy(WideChar* Dest, const WideChar* Src);
WideChar* WideStrLCopy(WideChar* Dest, const WideChar* Src, uint32_t MaxLen);
WideChar* WideStrPCopy(WideChar* Dest, const WideString& S);
WideChar* WideStrCat(WideChar* Dest, const WideChar* Src);
// Appends Src keeping the whole at most MaxLen units (plus the NUL).
WideChar* WideStrLCat(WideChar* Dest, const WideChar* Src, uint32_t MaxLen);
// Copy of Count units, correct for overlapping blocks.
WideChar* WideStrMove(WideChar* Dest, const WideChar* Src, uint32_t Count);
void WideMove(const WideChar* Src, WideChar* Dest, int32_t Count);
void FillWideChar(WideChar* Buffer, int32_t Count, WideChar Ch);
void FillWord(void* Buffer, int32_t Count, uint16_t Value);
WideString WideStrPas(const WideChar* P);
// A system string buffer of Size units (null for 0); raises EOutOfMemory when it cannot be had.
WideChar* WideStrAlloc(uint32_t Size);
// The size in units of a buffer from WideStrAlloc or WideStrNew.
uint32_t WideStrBufSize(const WideChar* P);
WideChar* WideStrNew(const WideChar* P);
void WideStrDispose(WideChar* P);

// ----- UTF-8 ---------------------------------------------------------------------------------------

// Convert Source positions 1 .. SourceEnd - 1 into Target positions 1 .. TargetEnd - 1, in place (the
// target keeps its length; the caller sizes it). End positions beyond the strings are taken as the
// strings' ends.
ConversionResult ConvertUTF16toUTF8(const WideString& Source, int32_t SourceEnd, AnsiString& Target,
                                    int32_t TargetEnd, ConversionFlags Flags);
ConversionResult ConvertUTF8toUTF16(const AnsiString& Source, int32_t SourceEnd, WideString& Target,
                                    int32_t TargetEnd, ConversionFlags Flags);
// True when the sequence at the start of Source is complete within Length bytes (and within Source)
// and legal; false for an empty Source.
bool isLegalUTF8Sequence(const AnsiString& Source, uint32_t Length);

} // namespace Clstrutils
