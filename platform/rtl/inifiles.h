// Kelvor runtime: the framework's IniFiles unit: TIniFile, settings in an INI text file.
//
// The file follows the platform's profile-file rules:
// - "[Name]" opens a section; each following "Key=Value" line holds one key until the next section.
//   Section and key names are compared without regard to case; blanks around names are ignored.
// - A missing key (or section) reads as the default text; a key with an empty value reads as empty.
// - Blanks around a value are dropped; one pair of enclosing double (or single) quotes is dropped.
// - A read returns at most 2047 characters, and ends at a NUL byte (a damaged or hand-edited file):
//   the rest of such a value is not read, and the next write of the key replaces the whole line.
// - Lines without "=" and lines starting with ";" (comments) hold no key.
// - Only a line that begins with "[" (after blanks) is a section header: a value may hold brackets,
//   ESC sequences and other control bytes.
// - A line with a NUL byte (a damaged file) where no key, comment or header is, or a key whose NUL is
//   followed by a "[", ends its section: the keys after it, up to the next section, belong to none,
//   since the damage may have taken the header that named them. Reads do not see them and writes leave
//   them as they are. Any other line that holds no key (control bytes, an ANSI sequence) is passed
//   over, and the keys after it stay in their section.
//
// Every read looks at the file as it is on disk now, so values written by another TIniFile object or
// process are seen at once. The object keeps the lines it parsed last and parses again only when the
// file's bytes differ from those, so that reading many keys of a large file costs one parse. Each read
// or write goes over the file's lines a fixed number of times, and a list takes each name once through
// an ordered set, so that no file, whatever names or lines it holds, makes an operation cost more than
// its size (times the logarithm of its names, for a list). Every write changes one key and replaces the
// whole file atomically: the new contents go to a temporary file in the same folder, which is flushed to
// the disk and then renamed over the old file, so a crash or a full disk never leaves a truncated file.
// Other lines, comments, their order and their line ends are kept; new files get CR LF line ends.
// Writers on the same folder take turns (an advisory lock), so two processes do not lose each other's
// keys. A write that fails raises EIniFileException "Unable to write to <file name>" and leaves the file
// as it was; a file without write permission counts as read-only and is not replaced. A file that cannot
// be read (one larger than 16 MiB, which is no settings file, one without read permission, a read error)
// reads as holding no keys and is never written over, whatever was read before: every write to it fails.
// Nor does a write make a file larger than 16 MiB.
//
// TMemIniFile keeps its writes in memory until UpdateFile, which applies them all to the file as it is then
// (each as one write costs) and replaces it once: a set of keys that belong together (a whole settings
// save) reaches the disk together or not at all.
#pragma once

#include "platform/rtl/classes.h"

#include <memory>

KELVOR_DECLARE_EXCEPTION(EIniFileException, Exception);

class TIniFile : public TObject {
public:
    // FileName may use "\" as folder separator (".\KELVOR.INI"); a name without folder is in the
    // current folder. The file need not exist: the first write creates it.
    explicit TIniFile(const AnsiString& FileName);
    AnsiString ClassName() const override { return "TIniFile"; }

    const AnsiString& GetFileName() const { return FFileName; }
    const AnsiString& FileName() const { return FFileName; }

    AnsiString ReadString(const AnsiString& Section, const AnsiString& Ident,
                          const AnsiString& Default) const;
    // Writes Value as it stands (blanks around it will not read back unless it is quoted). Section,
    // key and value may not hold line breaks or NUL bytes, a section name no "]" and a key no "=";
    // such a write raises EIniFileException.
    void WriteString(const AnsiString& Section, const AnsiString& Ident, const AnsiString& Value);
    // Decimal, or hexadecimal after "0x" or "$"; Default when the value does not parse.
    int32_t ReadInteger(const AnsiString& Section, const AnsiString& Ident, int32_t Default) const;
    void WriteInteger(const AnsiString& Section, const AnsiString& Ident, int32_t Value);
    // An integer value other than 0 is true; written as "1" or "0".
    bool ReadBool(const AnsiString& Section, const AnsiString& Ident, bool Default) const;
    void WriteBool(const AnsiString& Section, const AnsiString& Ident, bool Value);
    // Floats, dates and times in the text form of Sysutils::FormatSettings (FloatToStr, DateToStr,
    // TimeToStr, DateTimeToStr); Default when the value does not parse.
    double ReadFloat(const AnsiString& Section, const AnsiString& Ident, double Default) const;
    void WriteFloat(const AnsiString& Section, const AnsiString& Ident, double Value);
    TDateTime ReadDate(const AnsiString& Section, const AnsiString& Ident, TDateTime Default) const;
    TDateTime ReadDateTime(const AnsiString& Section, const AnsiString& Ident, TDateTime Default) const;
    TDateTime ReadTime(const AnsiString& Section, const AnsiString& Ident, TDateTime Default) const;
    void WriteDate(const AnsiString& Section, const AnsiString& Ident, TDateTime Value);
    void WriteDateTime(const AnsiString& Section, const AnsiString& Ident, TDateTime Value);
    void WriteTime(const AnsiString& Section, const AnsiString& Ident, TDateTime Value);

    // The key names of Section (each once, in file order), replacing the contents of Strings.
    void ReadSection(const AnsiString& Section, TStrings* Strings) const;
    // The section names of the file (each once, in file order).
    void ReadSections(TStrings* Strings) const;
    // "Key=Value" for every key of Section, the values read as ReadString reads them.
    void ReadSectionValues(const AnsiString& Section, TStrings* Strings) const;
    // Removes the section with all its lines.
    void EraseSection(const AnsiString& Section);
    void DeleteKey(const AnsiString& Section, const AnsiString& Ident);
    bool ValueExists(const AnsiString& Section, const AnsiString& Ident) const;
    // True when the section holds at least one key.
    bool SectionExists(const AnsiString& Section) const;
    // TIniFile: every write is on the disk when it returns, there is nothing left to flush.
    // TMemIniFile: applies the writes kept since the last UpdateFile to the file as it is now and
    // replaces it once, atomically; raises EIniFileException (the writes stay kept, the file as it
    // was) when it cannot.
    void UpdateFile();

    // The file's bytes as last read and their lines (shared by copies of the object).
    struct TCache;

protected:
    // Buffered: the writes change the lines in memory (which reads then see) and wait for UpdateFile.
    TIniFile(const AnsiString& FileName, bool Buffered);

private:
    AnsiString FFileName;
    std::shared_ptr<TCache> FCache;
};

// An INI file whose writes wait in memory for UpdateFile (see the unit comment). Reads see the file as
// it was at the first read, with the kept writes applied. Writes not yet updated are dropped with the
// object.
class TMemIniFile : public TIniFile {
public:
    explicit TMemIniFile(const AnsiString& FileName) : TIniFile(FileName, true) {}
    AnsiString ClassName() const override { return "TMemIniFile"; }
};
