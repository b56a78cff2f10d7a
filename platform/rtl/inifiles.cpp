// TIniFile: profile-file rules over a file that every write replaces atomically.
#include "platform/rtl/inifiles.h"
#include "platform/rtl/safefile.h"
#include "platform/rtl/scopeguard.h"
#include "platform/rtl/sysutils_internal.h"
#include "platform/rtl/testclock.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <set>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// A read returns at most this many characters (the platform reads into a 2048-byte buffer).
constexpr size_t kMaxValueLength = 2047;
// Larger files are not settings files: reads see no keys and writes refuse to rewrite them.
constexpr int64_t kMaxIniFileSize = 16 * 1024 * 1024;
// Line end of new files (and of new lines in a file that has none yet).
constexpr std::string_view kDefaultLineEnd = "\r\n";
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

std::string_view TrimBlanks(std::string_view S) {
    size_t b = S.find_first_not_of(" \t");
    if (b == std::string_view::npos) return {};
    size_t e = S.find_last_not_of(" \t");
    return S.substr(b, e - b + 1);
}

bool SameName(std::string_view A, std::string_view B) {
    return A.size() == B.size() && Sysutils::AnsiSameText(AnsiString(A), AnsiString(B));
}

// Names in the order of AnsiCompareText, which is 0 exactly for the names SameName takes for one.
struct TNameLess {
    bool operator()(const AnsiString& A, const AnsiString& B) const {
        return Sysutils::AnsiCompareText(A, B) < 0;
    }
};

// The names met so far, to take each name once (the first of its spellings). Ordered: a look-up takes
// comparisons logarithmic in the names met, whatever names a file holds.
class TNamesSeen {
public:
    // True for the first of a name.
    bool First(std::string_view Name) { return FNames.insert(AnsiString(Name)).second; }

private:
    std::set<AnsiString, TNameLess> FNames;
};

enum TLineKind : uint8_t { lkOther, lkSection, lkKey };

// One line of the file with its line end ("" for a last line without one).
struct TIniLine {
    AnsiString Text;
    AnsiString LineEnd;
    TLineKind Kind = lkOther;
    // The line holds a NUL byte, which no write puts in a file (a damaged file), and what the damage took
    // may have been a section header (the line is no key, no comment and no header, or it is a key whose
    // NUL is followed by a "[", where the NUL took the line end before a header): the lines after it, up
    // to the next header, belong to no section, rather than to the one before. Other control bytes are
    // text like any other (an ANSI colour in a value, a line of them that a program or an editor left
    // between keys), and only a line that begins with "[" is a header: a line this reader cannot read is
    // passed over and the section's keys after it stay the section's.
    bool EndsSection = false;

    // The section or key name (blanks around it dropped).
    std::string_view Name() const { return std::string_view(Text).substr(FNameStart, FNameLength); }
    // Classifies the line; call again after changing Text.
    void Parse() {
        std::string_view text = Text;
        std::string_view t = TrimBlanks(text);
        Kind = lkOther;
        std::string_view name;
        if (!t.empty() && t[0] == '[') {
            size_t close = t.find(']');
            name =
                TrimBlanks(t.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
            Kind = lkSection;
        } else if (!t.empty() && t[0] != ';' && t.find('=') != std::string_view::npos) {
            name = TrimBlanks(t.substr(0, t.find('=')));
            Kind = lkKey;
        }
        FNameStart = name.empty() ? 0 : static_cast<size_t>(name.data() - text.data());
        FNameLength = name.size();
        const size_t nul = text.find('\0');
        EndsSection = nul != text.npos && ((Kind == lkOther && t[0] != ';') ||
                                           (Kind == lkKey && text.find('[', nul) != text.npos));
    }
    // The value as the profile rules read it: blanks dropped, then one pair of enclosing quotes.
    AnsiString Value() const {
        std::string_view t = TrimBlanks(Text);
        std::string_view v = TrimBlanks(t.substr(t.find('=') + 1));
        if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
            v = v.substr(1, v.size() - 2);
        // A value ends at a NUL byte, as the platform's profile reads end there.
        v = v.substr(0, v.find('\0'));
        return AnsiString(v.substr(0, kMaxValueLength));
    }

private:
    // Kept as a position, not a view: moving a short string moves its characters.
    size_t FNameStart = 0;
    size_t FNameLength = 0;
};

// The file split into lines.
struct TIniText {
    AnsiString Prefix; // a UTF-8 byte-order mark, kept but not part of the first line
    std::vector<TIniLine> Lines;

    void Load(const AnsiString& Content) {
        std::string_view s = Content;
        if (s.substr(0, kUtf8Bom.size()) == kUtf8Bom) {
            Prefix = AnsiString(kUtf8Bom);
            s.remove_prefix(kUtf8Bom.size());
        }
        size_t pos = 0;
        while (pos < s.size()) {
            size_t end = s.find_first_of("\r\n", pos);
            TIniLine line;
            if (end == std::string_view::npos) {
                line.Text = AnsiString(s.substr(pos));
                pos = s.size();
            } else {
                line.Text = AnsiString(s.substr(pos, end - pos));
                size_t eol = (s[end] == '\r' && end + 1 < s.size() && s[end + 1] == '\n') ? 2 : 1;
                line.LineEnd = AnsiString(s.substr(end, eol));
                pos = end + eol;
            }
            Lines.push_back(std::move(line));
        }
        for (TIniLine& l : Lines)
            l.Parse();
    }

    AnsiString Save() const {
        AnsiString r = Prefix;
        for (const TIniLine& l : Lines) {
            r += l.Text;
            r += l.LineEnd;
        }
        return r;
    }

    // The line end the file uses (that of its first line that has one).
    AnsiString LineEnd() const {
        for (const TIniLine& l : Lines)
            if (!l.LineEnd.empty()) return l.LineEnd;
        return AnsiString(kDefaultLineEnd);
    }

    // Index of the first header of Section, or -1.
    int FindSection(std::string_view Section) const {
        for (size_t i = 0; i < Lines.size(); ++i)
            if (Lines[i].Kind == lkSection && SameName(Lines[i].Name(), Section)) return static_cast<int>(i);
        return -1;
    }

    // The end (exclusive) of the section whose header is at Header: the next header, or a damaged line
    // (a key of the section that holds the NUL stays in it).
    size_t SectionEnd(int Header) const {
        size_t i = static_cast<size_t>(Header) + 1;
        for (; i < Lines.size() && Lines[i].Kind != lkSection; ++i)
            if (Lines[i].EndsSection) return Lines[i].Kind == lkKey ? i + 1 : i;
        return i;
    }

    // Index of the first Ident line of the first Section, or -1.
    int FindKey(std::string_view Section, std::string_view Ident) const {
        int header = FindSection(Section);
        if (header < 0) return -1;
        size_t end = SectionEnd(header);
        for (size_t i = static_cast<size_t>(header) + 1; i < end; ++i)
            if (Lines[i].Kind == lkKey && SameName(Lines[i].Name(), Ident)) return static_cast<int>(i);
        return -1;
    }

    // Keeps the lines for which Keep(line, in) is true, in their order, in one pass; "in" tells whether
    // the line belongs to a section named Section (its header, and its lines as SectionEnd bounds them).
    // True when any line went.
    template <typename TKeep> bool KeepLines(std::string_view Section, TKeep&& Keep) {
        bool in = false;
        size_t kept = 0;
        for (size_t i = 0; i < Lines.size(); ++i) {
            TIniLine& line = Lines[i];
            if (line.Kind == lkSection)
                in = SameName(line.Name(), Section);
            else if (line.EndsSection && line.Kind != lkKey)
                in = false; // a damaged line that holds no key belongs to no section
            const bool keep = Keep(std::as_const(line), in);
            if (line.EndsSection) in = false; // a damaged key is its section's last line
            if (!keep) continue;
            if (kept != i) Lines[kept] = std::move(line);
            ++kept;
        }
        if (kept == Lines.size()) return false;
        Lines.erase(Lines.begin() + static_cast<std::ptrdiff_t>(kept), Lines.end());
        return true;
    }

    void InsertLine(size_t At, const AnsiString& Text) {
        AnsiString eol = LineEnd();
        if (At > 0 && Lines[At - 1].LineEnd.empty()) Lines[At - 1].LineEnd = eol;
        TIniLine line;
        line.Text = Text;
        line.LineEnd = eol;
        Lines.insert(Lines.begin() + static_cast<std::ptrdiff_t>(At), std::move(line));
        Lines[At].Parse();
    }
};

// Reads the whole file. A missing file is empty; false when the file exists but cannot be read (or is
// too large to be a settings file).
bool ReadFileContent(const AnsiString& Path, AnsiString& Content) {
    if (Sysutils::Internal::ReadWholeFile(Path, kMaxIniFileSize, Content)) return true;
    return errno == ENOENT || errno == ENOTDIR;
}

// Holds an advisory lock on a folder while writers of files in it read, change and replace them.
class TFolderLock {
public:
    explicit TFolderLock(const AnsiString& Folder) {
        FHandle = ::open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (FHandle < 0) return;
        int r;
        while ((r = ::flock(FHandle, LOCK_EX)) != 0 && errno == EINTR) {
        }
        FLocked = r == 0;
    }
    bool Locked() const { return FLocked; }
    ~TFolderLock() {
        if (FHandle >= 0) ::close(FHandle); // closing releases the lock
    }
    TFolderLock(const TFolderLock&) = delete;
    TFolderLock& operator=(const TFolderLock&) = delete;

private:
    int FHandle = -1;
    bool FLocked = false;
};

// Replaces Target by a file holding Content; false (with errno set, Target unchanged) on failure. A
// read-only file is not replaced behind the user's back.
bool ReplaceFile(const AnsiString& Target, const AnsiString& Content) {
    const int error = Safefile::TryReplaceFile(Target, Content.data(), Content.size());
    if (error != 0) errno = error;
    return error == 0;
}

bool HasLineBreakOrNul(std::string_view S) {
    return S.find_first_of(std::string_view("\r\n\0", 3)) != S.npos;
}

} // namespace

namespace {

// A file's identity, size and change times, taken before its bytes are read. While the stamp stays
// the same and the file's last change lies well before the moment it was taken, the file still holds
// those bytes: any later change gives the file a change time at least that late (the margin covers
// file systems that keep times in steps of up to two seconds).
struct TFileStamp {
    static constexpr time_t SettledSeconds = 3;

    bool Exists = false;
    dev_t Dev = 0;
    ino_t Ino = 0;
    off_t Size = 0;
    timespec MTime{}, CTime{};
    timespec TakenAt{};

    static TFileStamp Of(const AnsiString& Path) {
        TFileStamp r;
        r.TakenAt = Testclock::WallClock();
        struct stat st {};
        if (::stat(Path.c_str(), &st) != 0) return r;
        r.Exists = true;
        r.Dev = st.st_dev;
        r.Ino = st.st_ino;
        r.Size = st.st_size;
        r.MTime = st.st_mtim;
        r.CTime = st.st_ctim;
        return r;
    }
    bool SameFile(const TFileStamp& O) const {
        auto same = [](const timespec& a, const timespec& b) {
            return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
        };
        return Exists && O.Exists && Dev == O.Dev && Ino == O.Ino && Size == O.Size && same(MTime, O.MTime) &&
               same(CTime, O.CTime);
    }
    bool Settled() const { return std::max(MTime.tv_sec, CTime.tv_sec) + SettledSeconds < TakenAt.tv_sec; }
};

// Whether the file at Path holds exactly Content (compared a block at a time, without keeping a copy).
bool HoldsContent(const AnsiString& Path, const AnsiString& Content) {
    int fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buffer[65536];
    size_t at = 0;
    bool same = true;
    while (same) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            same = n == 0 && at == Content.size();
            break;
        }
        size_t got = static_cast<size_t>(n);
        same = got <= Content.size() - at && std::memcmp(buffer, Content.data() + at, got) == 0;
        at += got;
    }
    ::close(fd);
    return same;
}

} // namespace

struct TIniFile::TCache {
    std::mutex Lock;
    bool Valid = false;
    TFileStamp Stamp;   // taken just before Content was read
    AnsiString Content; // the bytes Text was parsed from
    TIniText Text;
    // A TMemIniFile's: the writes not yet in the file, in order, each able to change lines again.
    bool Buffered = false;
    std::vector<std::function<bool(TIniText&)>> Pending;

    // Brings Text to the file at Path as it is now, parsing again only when its bytes differ from the
    // last ones; false when the file exists but cannot be read (Text then holds no lines).
    bool Refresh(const AnsiString& Path) {
        TFileStamp stamp = TFileStamp::Of(Path);
        if (Valid && stamp.SameFile(Stamp) && (Stamp.Settled() || HoldsContent(Path, Content))) {
            Stamp = stamp;
            return true;
        }
        AnsiString now;
        if (!ReadFileContent(Path, now)) {
            // Reads see no keys. No stamp is kept: the lines stand for no bytes of the file, so the next
            // use reads it again, and a write fails there rather than replace what was never read.
            Text = TIniText();
            Content.clear();
            Stamp = TFileStamp();
            Valid = true;
            return false;
        }
        if (!Valid || now != Content) {
            Text = TIniText();
            Text.Load(now);
            Content = std::move(now);
        }
        Valid = true;
        Stamp = stamp;
        return true;
    }
};

namespace {

// Runs Use on the lines of the file as it is on disk now (none when it cannot be read).
template <typename TUse> auto WithText(TIniFile::TCache& Cache, const AnsiString& FileName, TUse&& Use) {
    std::lock_guard<std::mutex> guard(Cache.Lock);
    // A buffered file reads the lines it keeps in memory (read once).
    if (!Cache.Buffered || !Cache.Valid) Cache.Refresh(Sysutils::NativePath(FileName));
    return Use(std::as_const(Cache.Text));
}

} // namespace

TIniFile::TIniFile(const AnsiString& FileName) : FFileName(FileName), FCache(std::make_shared<TCache>()) {}

TIniFile::TIniFile(const AnsiString& FileName, bool Buffered) : TIniFile(FileName) {
    FCache->Buffered = Buffered;
}

// Reads the file, lets Edits change its lines and replaces the file with the result. An edit returns
// false when it changed nothing; when none changed anything the file is left alone.
static void ReplaceWithEdits(const AnsiString& FileName, TIniFile::TCache& Cache,
                             const std::vector<std::function<bool(TIniText&)>>& Edits) {
    auto fail = [&]() -> void { throw EIniFileException("Unable to write to " + FileName); };
    AnsiString target = Safefile::WriteTarget(FileName);
    TFolderLock lock(Safefile::FolderOf(target));
    if (lock.Locked()) Safefile::RemoveStaleTemporaries(target);
    std::lock_guard<std::mutex> guard(Cache.Lock);
    if (!Cache.Refresh(target)) fail();
    // The lines are changed in place: until the file holds them they stand for no file's bytes.
    Cache.Valid = false;
    bool changed = false;
    for (const auto& edit : Edits)
        changed = edit(Cache.Text) || changed;
    if (!changed) {
        Cache.Valid = true;
        return;
    }
    AnsiString content = Cache.Text.Save();
    // A file the reader would refuse is not written: its keys would all read as missing, and no later
    // write could change it.
    const bool tooLarge = static_cast<int64_t>(content.size()) > kMaxIniFileSize;
    if (tooLarge) errno = EFBIG;
    if (tooLarge || !ReplaceFile(target, content)) {
        Windows::SetLastErrorFromErrno(errno);
        fail();
    }
    // The next read compares the bytes again: the new file's stamp is not known to go with them.
    Cache.Content = std::move(content);
    Cache.Stamp = TFileStamp();
    Cache.Valid = true;
}

// One write: on the disk at once, or, for a buffered file, applied to the lines in memory and kept for
// UpdateFile. Edit must hold copies of what it writes (a kept edit runs again later).
static void ChangeFile(const AnsiString& FileName, TIniFile::TCache& Cache,
                       std::function<bool(TIniText&)> Edit) {
    if (!Cache.Buffered) {
        ReplaceWithEdits(FileName, Cache, {Edit});
        return;
    }
    std::lock_guard<std::mutex> guard(Cache.Lock);
    if (!Cache.Valid) Cache.Refresh(Sysutils::NativePath(FileName));
    if (Edit(Cache.Text)) Cache.Pending.push_back(std::move(Edit));
}

void TIniFile::UpdateFile() {
    TCache& c = *FCache;
    std::vector<std::function<bool(TIniText&)>> pending;
    {
        std::lock_guard<std::mutex> guard(c.Lock);
        if (!c.Buffered || c.Pending.empty()) return;
        pending = c.Pending;
        // The edits go onto the file as it is now, not onto the lines read earlier.
        c.Valid = false;
    }
    {
        // When the file cannot be written, the writes stay kept, and reads see them again over the file
        // as it is.
        TScopeFail keep([&] {
            std::lock_guard<std::mutex> guard(c.Lock);
            c.Valid = false;
            c.Refresh(Sysutils::NativePath(FFileName));
            for (const auto& edit : c.Pending)
                edit(c.Text);
        });
        ReplaceWithEdits(FFileName, c, pending);
    }
    std::lock_guard<std::mutex> guard(c.Lock);
    c.Pending.clear();
}

AnsiString TIniFile::ReadString(const AnsiString& Section, const AnsiString& Ident,
                                const AnsiString& Default) const {
    return WithText(*FCache, FFileName, [&](const TIniText& text) {
        int i = text.FindKey(TrimBlanks(Section), TrimBlanks(Ident));
        if (i < 0) return Default.substr(0, kMaxValueLength);
        return text.Lines[static_cast<size_t>(i)].Value();
    });
}

void TIniFile::WriteString(const AnsiString& Section, const AnsiString& Ident, const AnsiString& Value) {
    std::string_view section = TrimBlanks(Section), ident = TrimBlanks(Ident);
    // Names and values that would change the structure of the file are refused.
    if (HasLineBreakOrNul(Section) || HasLineBreakOrNul(Ident) || HasLineBreakOrNul(Value) ||
        section.find(']') != section.npos || ident.find('=') != ident.npos ||
        (!ident.empty() && (ident[0] == '[' || ident[0] == ';')))
        throw EIniFileException("Unable to write to " + FFileName);
    ChangeFile(FFileName, *FCache,
               [section = AnsiString(section), ident = AnsiString(ident), Value](TIniText& text) {
                   const int header = text.FindSection(section);
                   if (header >= 0) {
                       // The key's first line takes the value. A new key goes after the section's last
                       // key, so that blank lines and comments before the next section stay where they
                       // are; before a key line that ends the section.
                       const size_t end = text.SectionEnd(header);
                       size_t at = static_cast<size_t>(header) + 1;
                       for (size_t i = at; i < end; ++i) {
                           TIniLine& line = text.Lines[i];
                           if (line.Kind != lkKey) continue;
                           if (SameName(line.Name(), ident)) {
                               line.Text = AnsiString(line.Name()) + "=" + Value;
                               line.Parse();
                               return true;
                           }
                           if (!line.EndsSection) at = i + 1;
                       }
                       text.InsertLine(at, AnsiString(ident) + "=" + Value);
                       return true;
                   }
                   if (!text.Lines.empty() && !TrimBlanks(text.Lines.back().Text).empty())
                       text.InsertLine(text.Lines.size(), AnsiString());
                   text.InsertLine(text.Lines.size(), "[" + AnsiString(section) + "]");
                   text.InsertLine(text.Lines.size(), AnsiString(ident) + "=" + Value);
                   return true;
               });
}

int32_t TIniFile::ReadInteger(const AnsiString& Section, const AnsiString& Ident, int32_t Default) const {
    return Sysutils::StrToIntDef(ReadString(Section, Ident, AnsiString()), Default);
}

void TIniFile::WriteInteger(const AnsiString& Section, const AnsiString& Ident, int32_t Value) {
    WriteString(Section, Ident, Sysutils::IntToStr(Value));
}

bool TIniFile::ReadBool(const AnsiString& Section, const AnsiString& Ident, bool Default) const {
    return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

void TIniFile::WriteBool(const AnsiString& Section, const AnsiString& Ident, bool Value) {
    WriteString(Section, Ident, Value ? "1" : "0");
}

namespace {

// The value of Ident as Parse reads it; Default when the value is missing, empty or does not parse.
template <typename T, typename TParse>
T ReadParsed(const TIniFile& Ini, const AnsiString& Section, const AnsiString& Ident, T Default,
             TParse&& Parse) {
    AnsiString s = Ini.ReadString(Section, Ident, AnsiString());
    T value;
    return !s.empty() && Parse(s, value) ? value : Default;
}

} // namespace

double TIniFile::ReadFloat(const AnsiString& Section, const AnsiString& Ident, double Default) const {
    return ReadParsed(*this, Section, Ident, Default,
                      [](const AnsiString& S, double& V) { return Sysutils::TextToFloat(S, V); });
}

void TIniFile::WriteFloat(const AnsiString& Section, const AnsiString& Ident, double Value) {
    WriteString(Section, Ident, Sysutils::FloatToStr(Value));
}

TDateTime TIniFile::ReadDate(const AnsiString& Section, const AnsiString& Ident, TDateTime Default) const {
    return ReadParsed(*this, Section, Ident, Default, Sysutils::TryStrToDate);
}

TDateTime TIniFile::ReadDateTime(const AnsiString& Section, const AnsiString& Ident,
                                 TDateTime Default) const {
    return ReadParsed(*this, Section, Ident, Default, Sysutils::TryStrToDateTime);
}

TDateTime TIniFile::ReadTime(const AnsiString& Section, const AnsiString& Ident, TDateTime Default) const {
    return ReadParsed(*this, Section, Ident, Default, Sysutils::TryStrToTime);
}

void TIniFile::WriteDate(const AnsiString& Section, const AnsiString& Ident, TDateTime Value) {
    WriteString(Section, Ident, Sysutils::DateToStr(Value));
}

void TIniFile::WriteDateTime(const AnsiString& Section, const AnsiString& Ident, TDateTime Value) {
    WriteString(Section, Ident, Sysutils::DateTimeToStr(Value));
}

void TIniFile::WriteTime(const AnsiString& Section, const AnsiString& Ident, TDateTime Value) {
    WriteString(Section, Ident, Sysutils::TimeToStr(Value));
}

// The key lines of the first Section, each name once.
static std::vector<const TIniLine*> SectionKeys(const TIniText& Text, std::string_view Section) {
    std::vector<const TIniLine*> keys;
    int header = Text.FindSection(Section);
    if (header < 0) return keys;
    size_t end = Text.SectionEnd(header);
    TNamesSeen seen;
    for (size_t i = static_cast<size_t>(header) + 1; i < end; ++i) {
        const TIniLine& line = Text.Lines[i];
        if (line.Kind == lkKey && seen.First(line.Name())) keys.push_back(&line);
    }
    return keys;
}

// Replaces the contents of Strings by Items (filled first, so that a change handler of Strings may
// read the file again).
static void SetItems(TStrings* Strings, const std::vector<AnsiString>& Items) {
    Classes::WithUpdate(*Strings, [&] {
        Strings->Clear();
        for (const AnsiString& item : Items)
            Strings->Add(item);
    });
}

void TIniFile::ReadSection(const AnsiString& Section, TStrings* Strings) const {
    SetItems(Strings, WithText(*FCache, FFileName, [&](const TIniText& text) {
                 std::vector<AnsiString> r;
                 for (const TIniLine* k : SectionKeys(text, TrimBlanks(Section)))
                     r.emplace_back(k->Name());
                 return r;
             }));
}

void TIniFile::ReadSections(TStrings* Strings) const {
    SetItems(Strings, WithText(*FCache, FFileName, [&](const TIniText& text) {
                 std::vector<AnsiString> r;
                 TNamesSeen seen;
                 for (const TIniLine& line : text.Lines)
                     if (line.Kind == lkSection && seen.First(line.Name())) r.emplace_back(line.Name());
                 return r;
             }));
}

void TIniFile::ReadSectionValues(const AnsiString& Section, TStrings* Strings) const {
    SetItems(Strings, WithText(*FCache, FFileName, [&](const TIniText& text) {
                 std::vector<AnsiString> r;
                 for (const TIniLine* k : SectionKeys(text, TrimBlanks(Section)))
                     r.push_back(AnsiString(k->Name()) + "=" + k->Value());
                 return r;
             }));
}

void TIniFile::EraseSection(const AnsiString& Section) {
    ChangeFile(FFileName, *FCache, [section = AnsiString(TrimBlanks(Section))](TIniText& text) {
        // Every section of that name goes, so that none shows through.
        return text.KeepLines(section, [](const TIniLine&, bool In) { return !In; });
    });
}

void TIniFile::DeleteKey(const AnsiString& Section, const AnsiString& Ident) {
    ChangeFile(
        FFileName, *FCache,
        [section = AnsiString(TrimBlanks(Section)), ident = AnsiString(TrimBlanks(Ident))](TIniText& text) {
            // Every line of the key goes, in every section of that name, so that none shows through.
            return text.KeepLines(section, [&](const TIniLine& Line, bool In) {
                return !(In && Line.Kind == lkKey && SameName(Line.Name(), ident));
            });
        });
}

bool TIniFile::ValueExists(const AnsiString& Section, const AnsiString& Ident) const {
    return WithText(*FCache, FFileName, [&](const TIniText& text) {
        return text.FindKey(TrimBlanks(Section), TrimBlanks(Ident)) >= 0;
    });
}

bool TIniFile::SectionExists(const AnsiString& Section) const {
    return WithText(*FCache, FFileName,
                    [&](const TIniText& text) { return !SectionKeys(text, TrimBlanks(Section)).empty(); });
}
