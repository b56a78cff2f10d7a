/*
 * Turns times and tree labels into store file names, and puts finished files into the store under
 * those names. Names are built from a SYSTEMTIME when a file is saved, and rebuilt from the fixed
 * columns of the date and time labels when a tree row has to lead back to its file, so both
 * directions must keep the same layout. New data goes to a locked temporary file, is flushed and
 * then renamed, and the folder is flushed last. Failures travel back as a kind, a path and the
 * system's reason.
 */
#include "receiver/app/rxstore.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sys/file.h>
#include <unistd.h>

namespace Rxstore {

using namespace Sysutils;

// Three letters each: LabelMonth compares exactly three characters, and the year of a label must
// start at column 8.
const std::array<const char*, 12> MonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The index is the file kind. FileKindOf searches from 1, so entry 0 is written into names but
// never recognised in them.
const std::array<const char*, FileKindCount> KindExtensions = {"~~~", "TXT", "PNG", "BMP",
                                                               "TIF", "PCX", "JPG", "WAV"};

int32_t FileKindOf(const AnsiString& Name) {
    const size_t n = Name.size();
    // At least one character must stand before the dot, so ".TXT" alone is fkOther, as is an
    // extension of another length, such as "A.JPEG".
    if (n < 5 || Name[n - 4] != '.') return fkOther;
    AnsiString ext = UpperCase(Name.substr(n - 3));
    for (int32_t k = 1; k < FileKindCount; ++k)
        if (ext == KindExtensions[size_t(k)]) return k;
    return fkOther;
}

// 5 March 2024, 07:08:09 gives "240305-070809": fixed width, and in time order when sorted as text
// within one century.
AnsiString MessageStem(const SYSTEMTIME& Time) {
    return Format("%02d%02d%02d-%02d%02d%02d", Time.wYear % 100, Time.wMonth, Time.wDay, Time.wHour,
                  Time.wMinute, Time.wSecond);
}

AnsiString MessageFileName(const SYSTEMTIME& Time, const AnsiString& Id, const AnsiString& Ext) {
    AnsiString name = MessageStem(Time);
    // With a four-character identifier and a three-letter extension the name has 22 characters,
    // the length by which AddMessageItem recognises an identifier.
    if (!Id.empty()) name += "-" + Id;
    return name + "." + Ext;
}

AnsiString MessagePath(const SYSTEMTIME& Time, const AnsiString& Id, const AnsiString& Ext) {
    return AnsiString(MessagesFolder) + "\\" + MessageFileName(Time, Id, Ext);
}

AnsiString RawLogFileName(const SYSTEMTIME& Time) {
    return Format("%02d-%02d-%02d.TXT", Time.wYear % 100, Time.wMonth, Time.wDay);
}

AnsiString RawLogPath(const SYSTEMTIME& Time) {
    return AnsiString(RawLogsFolder) + "\\" + RawLogFileName(Time);
}

// "05 Mar 24": day in columns 1-2, month in 4-6, year in 8-9. The label readers below rely on
// these places. A month outside 1..12 leaves its name empty, and LabelMonth then gives 0.
AnsiString DateLabel(int32_t Day, int32_t Month, int32_t Year) {
    const char* month = Month >= 1 && Month <= 12 ? MonthNames[size_t(Month - 1)] : "";
    return Format("%02d %s %02d", Day, month, Year);
}

int32_t LabelMonth(const AnsiString& Label) {
    // The start is held to the label's length because substr throws beyond it; a short label
    // simply matches no month.
    std::string_view m = std::string_view(Label).substr(std::min<size_t>(3, Label.size()), 3);
    for (int32_t i = 0; i < 12; ++i)
        if (m == MonthNames[size_t(i)]) return i + 1;
    return 0;
}

int32_t ReadNumber(std::string_view Text) {
    size_t i = 0;
    while (i < Text.size() && Text[i] == ' ')
        ++i;
    int64_t v = 0;
    // Clamping at each digit keeps the 64-bit value from overflowing however long the text is.
    // Text without digits gives 0.
    for (; i < Text.size() && Text[i] >= '0' && Text[i] <= '9'; ++i)
        v = std::min<int64_t>(v * 10 + (Text[i] - '0'), INT32_MAX);
    return int32_t(v);
}

namespace {

// Characters From..From+Count-1 (1-based) of a label, fewer when it is shorter.
std::string_view LabelPart(const AnsiString& Label, size_t From, size_t Count) {
    std::string_view s(Label);
    return From - 1 < s.size() ? s.substr(From - 1, Count) : std::string_view();
}

} // namespace

// The sign orders the date against the label, year before month before day. 5 March 24 against "28
// Feb 24" gives 3 - 2 = 1, so DateItem looks further down; 0 means the day already has its root.
int32_t CompareRootDate(int32_t Day, int32_t Month, int32_t Year, const AnsiString& Label) {
    int32_t y = ReadNumber(LabelPart(Label, 8, 2));
    if (Year != y) return Year - y;
    int32_t m = LabelMonth(Label);
    if (Month != m) return Month - m;
    return Day - ReadNumber(LabelPart(Label, 1, 2));
}

// The way back from AddMessageItem: "05 Mar 24" with "07:08:09 AB C" gives "240305-070809-AB_C"
// plus the extension of Kind.
AnsiString LabelFileName(const AnsiString& DateLabel, const AnsiString& TimeLabel, int32_t Kind) {
    const int32_t day = ReadNumber(LabelPart(DateLabel, 1, 2));
    const int32_t month = LabelMonth(DateLabel);
    const int32_t year = ReadNumber(LabelPart(DateLabel, 8, 2));
    const int32_t hour = ReadNumber(LabelPart(TimeLabel, 1, 2));
    const int32_t minute = ReadNumber(LabelPart(TimeLabel, 4, 2));
    const int32_t second = ReadNumber(LabelPart(TimeLabel, 7, 2));
    const char* ext = KindExtensions[size_t(Kind >= 0 && Kind < FileKindCount ? Kind : fkOther)];
    // Eight characters of time, a blank and four of identifier make 13; a label of another length
    // is taken as time only.
    if (TimeLabel.size() != 13)
        return Format("%s\\%02d%02d%02d-%02d%02d%02d.%s", MessagesFolder, year, month, day, hour, minute,
                      second, ext);
    AnsiString id = TimeLabel.substr(9, 4);
    for (char& c : id)
        if (c == ' ') c = '_';
    return Format("%s\\%02d%02d%02d-%02d%02d%02d-%s.%s", MessagesFolder, year, month, day, hour, minute,
                  second, id, ext);
}

AnsiString LabelRawLogPath(const AnsiString& DateLabel) {
    return Format("%s\\%02d-%02d-%02d.TXT", RawLogsFolder, ReadNumber(LabelPart(DateLabel, 8, 2)),
                  LabelMonth(DateLabel), ReadNumber(LabelPart(DateLabel, 1, 2)));
}

// An exact hit wins; otherwise the folder is searched without regard to case. When nothing
// matches, the path comes back unchanged, so the result alone does not prove that the file exists.
AnsiString FindStoreFile(const AnsiString& Path) {
    if (FileExists(Path)) return Path;
    const AnsiString folder = ExtractFilePath(Path);
    const AnsiString name = ExtractFileName(Path);
    TSearchRec f;
    AnsiString found;
    if (FindFirst(folder + "*", faAnyFile & ~faDirectory, f) == 0) {
        do {
            if (found.empty() && CompareText(f.Name, name) == 0) found = folder + f.Name;
        } while (FindNext(f) == 0);
        FindClose(f);
    }
    return found.empty() ? Path : found;
}

// ---- Naming and writing the store ----

void NextSecond(SYSTEMTIME& Time) {
    if (++Time.wSecond < 60) return;
    Time.wSecond = 0;
    if (++Time.wMinute < 60) return;
    Time.wMinute = 0;
    if (++Time.wHour < 24) return;
    Time.wHour = 0;
    TDateTime day;
    if (!TryEncodeDate(Time.wYear, Time.wMonth, Time.wDay, day)) return;
    // Adding one to the encoded date leaves month lengths and leap years to the date routines: 28
    // February 2024 becomes the 29th.
    DecodeDate(day + 1, Time.wYear, Time.wMonth, Time.wDay);
}

// Files of one message must share a stem, so a second counts as free only when none of their names
// is taken: if the TXT of 07:08:09 exists, a PNG saved with it also moves to 07:08:10. On false,
// Time has moved past the last second tried.
bool FreeStoreTime(const SYSTEMTIME& From, std::initializer_list<TStoreFile> Files, SYSTEMTIME& Time) {
    Time = From;
    for (int32_t tries = 0; tries < MaxNameSeconds; ++tries) {
        bool free = true;
        for (const TStoreFile& f : Files)
            free = free && !FileExists(MessagePath(Time, f.Id, f.Ext));
        if (free) return true;
        NextSecond(Time);
    }
    return false;
}

AnsiString ShownPath(const AnsiString& Path) {
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::absolute(NativePath(Path), ec);
    // Normalising is purely textual, so it also works for a file that was never created.
    return ec ? NativePath(Path) : p.lexically_normal().string();
}

AnsiString SystemReason(int Error) {
    return std::strerror(Error);
}

namespace {

// The folder part of a native path ("." for a bare name).
AnsiString FolderOfNative(const AnsiString& Path) {
    const size_t slash = Path.rfind('/');
    if (slash == AnsiString::npos) return ".";
    // For a file directly under the root, cutting at the slash would leave an empty folder name.
    return slash == 0 ? AnsiString("/") : Path.substr(0, slash);
}

// Error is passed by value because ShownPath may change errno. The constant false lets callers
// fill the record and return in one statement.
bool Fail(TStoreFailure& Failure, TStoreFailureKind Kind, const AnsiString& Where, int Error) {
    Failure.Kind = Kind;
    Failure.Where = ShownPath(Where);
    Failure.Reason = SystemReason(Error);
    return false;
}

// Flushes a folder's entries (a rename in it) to the disk; a file system that cannot is no failure.
void SyncFolder(const AnsiString& Folder) {
    const int fd = ::open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Renames From to To; without Replace never over an existing file (where the file system cannot
// rename so, a hard link does the same).
bool RenameInStore(const AnsiString& From, const AnsiString& To, bool Replace) {
    if (Replace) return ::rename(From.c_str(), To.c_str()) == 0;
    if (::renameat2(AT_FDCWD, From.c_str(), AT_FDCWD, To.c_str(), RENAME_NOREPLACE) == 0) return true;
    // These two codes mean that the file system or the kernel lacks the no-replace rename.
    // Anything else, an existing target included, is a final answer.
    if (errno != EINVAL && errno != ENOSYS) return false;
    // link refuses an existing target too, and leaves errno for the caller to report.
    if (::link(From.c_str(), To.c_str()) != 0) return false;
    ::unlink(From.c_str());
    return true;
}

bool WriteAllTo(int Fd, std::string_view Data) {
    while (!Data.empty()) {
        const ssize_t n = ::write(Fd, Data.data(), Data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that returns 0 sets no errno, so one is supplied for the failure's reason.
            if (n == 0) errno = EIO;
            return false;
        }
        Data.remove_prefix(size_t(n));
    }
    return true;
}

// Whether Name is a temporary file of one of the store's writers: a prefix, four hexadecimal digits,
// ".tmp" (any case).
bool IsStoreTemporary(std::string_view Name) {
    // Three characters of prefix, four digits and ".tmp" make 11. Testing the length first keeps
    // the cuts below inside the name.
    if (Name.size() != 11 || !AnsiSameText(AnsiString(Name.substr(7)), ".tmp")) return false;
    const AnsiString prefix(Name.substr(0, 3));
    if (!AnsiSameText(prefix, StoreTempPrefix) && !AnsiSameText(prefix, PictureTempPrefix)) return false;
    for (char c : Name.substr(3, 4))
        if (!std::isxdigit(uint8_t(c))) return false;
    return true;
}

} // namespace

// The target name appears only after the data is complete and flushed, so a failed write leaves an
// existing target as it was. Without Replace an existing target makes the call fail with sfWrite.
bool WriteStoreFile(const AnsiString& Path, std::string_view Data, bool Replace, TStoreFailure& Failure) {
    const AnsiString target = NativePath(Path);
    const AnsiString folder = FolderOfNative(target);
    // A new temporary file, locked at once: a cleanup at another start leaves it alone.
    static std::mt19937 rng{std::random_device{}()};
    AnsiString temp;
    int fd = -1;
    for (int attempt = 0; attempt < 64 && fd < 0; ++attempt) {
        // The temporary lies in the target's own folder because a rename cannot cross file
        // systems. Its name must keep the form that IsStoreTemporary tests, or leftovers would
        // stay.
        temp = folder + "/" + StoreTempPrefix + IntToHex(int32_t(rng() & 0xFFFF), 4) + ".tmp";
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // Only a name collision is worth another number; a missing folder or a lack of rights
        // would fail the same way each time.
        if (fd < 0 && errno != EEXIST) return Fail(Failure, sfOpen, folder, errno);
    }
    if (fd < 0) return Fail(Failure, sfOpen, folder, EEXIST);
    ::flock(fd, LOCK_EX | LOCK_NB);
    // Without the flush before the rename, a power failure could leave the final name on a file
    // whose data never reached the disk.
    const bool written = WriteAllTo(fd, Data) && ::fsync(fd) == 0;
    int error = errno;
    const bool closed = ::close(fd) == 0;
    // An error from close counts only when the writing succeeded; otherwise the earlier error is
    // the one to report.
    if (written && !closed) error = errno;
    if (!written || !closed) {
        ::unlink(temp.c_str());
        return Fail(Failure, sfWrite, target, error);
    }
    if (!RenameInStore(temp, target, Replace)) {
        error = errno;
        ::unlink(temp.c_str());
        return Fail(Failure, sfWrite, target, error);
    }
    SyncFolder(folder);
    Failure = TStoreFailure();
    return true;
}

// Takes over a file that is already complete, so only its flush and the rename remain. Both paths
// must be on one file system, and an existing target is never replaced.
bool MoveIntoStore(const AnsiString& From, const AnsiString& Path, TStoreFailure& Failure) {
    const AnsiString from = NativePath(From), target = NativePath(Path);
    const int fd = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Fail(Failure, sfOpen, from, errno);
    const bool synced = ::fsync(fd) == 0;
    // Kept before close can overwrite errno.
    const int error = errno;
    ::close(fd);
    if (!synced) return Fail(Failure, sfWrite, from, error);
    if (!RenameInStore(from, target, false)) return Fail(Failure, sfWrite, target, errno);
    SyncFolder(FolderOfNative(target));
    Failure = TStoreFailure();
    return true;
}

int32_t RemoveStaleTemporaries(const AnsiString& Folder) {
    DIR* dir = ::opendir(NativePath(Folder).c_str());
    if (!dir) return 0;
    int32_t removed = 0;
    while (const dirent* e = ::readdir(dir)) {
        if (!IsStoreTemporary(e->d_name)) continue;
        // A writer that is alive holds its file locked; one that died holds nothing.
        const int fd = ::openat(::dirfd(dir), e->d_name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        // O_NOFOLLOW makes the open fail on a symbolic link, which is therefore left in place.
        if (fd < 0) continue;
        // LOCK_NB gives up at once on a file whose writer is alive instead of waiting for it. The
        // file is removed while this lock is still held.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlinkat(::dirfd(dir), e->d_name, 0) == 0) ++removed;
        ::close(fd);
    }
    ::closedir(dir);
    return removed;
}

// Returns 0 for a text of the expected form, else the number of the first test that failed. "ZCZC
// 1", "SMAB01 X", "AAXX" and "12345 " on four lines pass; with "1234 " as the fourth line the
// result is 8 if the text ends there.
int32_t CheckSynop(const AnsiString& Text) {
    std::string_view t(Text);
    if (t.substr(0, 5) != "ZCZC ") return 1;
    size_t lf = t.find('\n');
    if (lf == std::string_view::npos) return 2;
    std::string_view line2 = t.substr(lf + 1);
    // line2 runs to the end of the text, not of its line; seven characters are needed before
    // line2[6] may be read.
    if (line2.size() < 7) return 3;
    if (line2.substr(0, 2) != "SM") return 4;
    if (line2[6] != ' ') return 5;
    lf = line2.find('\n');
    if (lf == std::string_view::npos) return 6;
    std::string_view line3 = line2.substr(lf + 1);
    // The third line may hold anything, but it must end in a line feed.
    lf = line3.find('\n');
    if (lf == std::string_view::npos) return 7;
    std::string_view line4 = line3.substr(lf + 1);
    if (line4.size() < 6) return 8;
    for (size_t i = 0; i < 5; ++i)
        if (line4[i] < '0' || line4[i] > '9') return 9;
    if (line4[5] != ' ') return 10;
    return 0;
}

} // namespace Rxstore
