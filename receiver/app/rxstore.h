// The message store's names: the folders, the file names built from a message time, the file kinds,
// the date labels of the message tree, and the tests that look at a message's text.
//
// Every stored file is named by the time its message opened: "YYMMDD-hhmmss" (two-digit year), for
// a text message with an identifier "YYMMDD-hhmmss-IIII", and the kind's extension. The tree's
// labels are the only link between a tree item and its file, so the names here and the labels must
// stay in step.
//
// Every new stored file (text message, fax picture, voice message) takes its name from one rule,
// FreeStoreTime: the time its message opened, or the first second after it at which none of its
// names is taken, so no file ever overwrites or joins another. Every stored file is written by
// WriteStoreFile: into a temporary file beside it, flushed to the disk, then renamed, so a file in
// the store is always whole.
#pragma once

#include "platform/rtl/sysutils.h"

#include <array>
#include <initializer_list>
#include <string_view>

namespace Rxstore {

// The folders under the working folder.
inline constexpr const char* MessagesFolder = "Messages";
inline constexpr const char* RawLogsFolder = "Raw_Logs";

// Month abbreviations of the date labels, month 1 to 12.
extern const std::array<const char*, 12> MonthNames;

// The kind of a stored file by its extension; the tree item's image index.
enum : int32_t { fkOther = 0, fkText = 1, fkPng = 2, fkBmp = 3, fkTif = 4, fkPcx = 5, fkJpg = 6, fkWav = 7 };
constexpr int32_t FileKindCount = 8;
// The extension of each kind ("~~~" for 0: not a store file).
extern const std::array<const char*, FileKindCount> KindExtensions;

// 0 when the name has fewer than 5 characters or its 4th character from the end is not '.';
// otherwise the kind of its last three characters (any case), 0 for an unknown extension.
int32_t FileKindOf(const AnsiString& Name);

// "YYMMDD-hhmmss" of a message time (year modulo 100).
AnsiString MessageStem(const SYSTEMTIME& Time);
// "YYMMDD-hhmmss.EXT" or, with an identifier, "YYMMDD-hhmmss-ID.EXT" (without folder).
AnsiString MessageFileName(const SYSTEMTIME& Time, const AnsiString& Id, const AnsiString& Ext);
// The same with the folder: "Messages\...".
AnsiString MessagePath(const SYSTEMTIME& Time, const AnsiString& Id, const AnsiString& Ext);
// "YY-MM-DD.TXT", the raw log of a day (without folder), and "Raw_Logs\YY-MM-DD.TXT".
AnsiString RawLogFileName(const SYSTEMTIME& Time);
AnsiString RawLogPath(const SYSTEMTIME& Time);

// "DD Mon YY": the date label of the tree's day items (Month 1..12).
AnsiString DateLabel(int32_t Day, int32_t Month, int32_t Year);
// The position 1..12 of characters 4-6 of a date label in MonthNames, 0 when none matches.
int32_t LabelMonth(const AnsiString& Label);
// A decimal number as the labels hold it: leading spaces skipped, reading stops at the first
// non-digit, no digits give 0 (saturating far beyond any real value).
int32_t ReadNumber(std::string_view Text);
// The date minus the date of a label, compared by year (characters 8-9), then month (characters
// 4-6), then day (characters 1-2): negative, 0 or positive.
int32_t CompareRootDate(int32_t Day, int32_t Month, int32_t Year, const AnsiString& Label);

// The stored file behind a file item of the message tree, from its day's date label ("DD Mon YY") and
// its time label ("hh:mm:ss", or "hh:mm:ss IIII" with an identifier, each '_' of which shows as a
// blank): "Messages\YYMMDD-hhmmss.EXT" or "Messages\YYMMDD-hhmmss-IIII.EXT", EXT the extension of Kind.
// The numbers are read as ReadNumber reads them; a month the label does not name reads as 0.
AnsiString LabelFileName(const AnsiString& DateLabel, const AnsiString& TimeLabel, int32_t Kind);
// The raw log of a date label: "Raw_Logs\YY-MM-DD.TXT".
AnsiString LabelRawLogPath(const AnsiString& DateLabel);
// The file on disk that a name built from the labels means. The tree lists files without regard to
// the case of their names (a file copied in by hand may be "260101-120000.txt"), while the labels
// give the names in the case the program writes: the name itself when that file exists, else the
// one file of its folder whose name differs from it only in the case of its letters; the name
// itself when there is none.
AnsiString FindStoreFile(const AnsiString& Path);

// ---- Naming and writing the store ----

// How many seconds from a message's time on are tried for a free name (one day).
constexpr int32_t MaxNameSeconds = 86400;

// Time one second later (the date rolls over at midnight).
void NextSecond(SYSTEMTIME& Time);

// One file of a stored item: its identifier (empty: none) and extension.
struct TStoreFile {
    AnsiString Id;
    const char* Ext;
};
// The time that names a new stored item: From, or the first second after it at which none of Files
// exists in "Messages". False when none of MaxNameSeconds seconds is free.
bool FreeStoreTime(const SYSTEMTIME& From, std::initializer_list<TStoreFile> Files, SYSTEMTIME& Time);

// The prefixes of the temporary files that the store's writer and the image library's writer make
// beside the files they write.
inline constexpr const char* StoreTempPrefix = "~MS";
inline constexpr const char* PictureTempPrefix = "pxi";

// Why a store file could not be written: its temporary file could not be made (sfOpen) or written,
// flushed or renamed (sfWrite); the file or folder concerned (a native path) and the system's reason.
enum TStoreFailureKind : uint8_t { sfNone, sfOpen, sfWrite };
struct TStoreFailure {
    TStoreFailureKind Kind = sfNone;
    AnsiString Where;
    AnsiString Reason;
};

// Writes Data as the file Path ("\" or "/" between folders) without ever leaving a part of it
// there: into a new temporary file beside it ("~MS" and four hexadecimal digits, ".tmp"), locked
// while it is written, flushed to the disk, then renamed to Path (over an existing file only with
// Replace), and the folder flushed. False with the failure; no temporary file stays.
bool WriteStoreFile(const AnsiString& Path, std::string_view Data, bool Replace, TStoreFailure& Failure);
// Renames the finished file From to the new store file Path, never over an existing file, after
// flushing From to the disk; False with the failure (From stays).
bool MoveIntoStore(const AnsiString& From, const AnsiString& Path, TStoreFailure& Failure);
// Removes from Folder the temporary files of the store's and the image library's writers that no
// live writer holds ("~MS*.tmp", "pxi*.tmp": left by a writer that was killed). The number removed.
int32_t RemoveStaleTemporaries(const AnsiString& Folder);

// A path as the user is shown it: absolute, with the system's separators.
AnsiString ShownPath(const AnsiString& Path);
// The system's words for an error number (errno).
AnsiString SystemReason(int Error);

// 0 when the text is a SYNOP weather bulletin ("ZCZC " line, a heading line beginning "SM" with a
// space as its 7th character, a skipped line, then a line beginning with five digits and a space);
// else the number (1 to 10) of the first test that failed.
int32_t CheckSynop(const AnsiString& Text);

} // namespace Rxstore
