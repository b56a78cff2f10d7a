// Files, folders, file searches, low-level file handles and system error texts.
#include "platform/rtl/sysutils.h"
#include "platform/rtl/sysutils_internal.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Sysutils {

namespace {

bool FailWithErrno() {
    Windows::SetLastErrorFromErrno(errno);
    return false;
}

bool StatPath(const AnsiString& NativeName, struct stat& St) {
    if (NativeName.empty()) {
        Windows::SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    if (::stat(NativeName.c_str(), &St) == 0) return true;
    // A dangling symbolic link is still a directory entry.
    if (errno == ENOENT && ::lstat(NativeName.c_str(), &St) == 0) return true;
    return FailWithErrno();
}

// The local date-time of a file time stamp (C library time zone).
TDateTime LocalDateTimeOf(const timespec& T) {
    tm local{};
    time_t secs = T.tv_sec;
    localtime_r(&secs, &local);
    TDateTime date;
    if (!TryEncodeDate(static_cast<uint16_t>(local.tm_year + 1900), static_cast<uint16_t>(local.tm_mon + 1),
                       static_cast<uint16_t>(local.tm_mday), date))
        return 0;
    TDateTime time = EncodeTime(static_cast<uint16_t>(local.tm_hour), static_cast<uint16_t>(local.tm_min),
                                static_cast<uint16_t>(local.tm_sec > 59 ? 59 : local.tm_sec),
                                static_cast<uint16_t>(T.tv_nsec / 1000000));
    return date < 0 ? date - time : date + time;
}

int32_t FileDateOf(const struct stat& St) {
    return DateTimeToFileDate(LocalDateTimeOf(St.st_mtim));
}

int32_t AttributesOf(const AnsiString& Name, const struct stat& St) {
    int32_t attr = 0;
    if (S_ISDIR(St.st_mode))
        attr |= faDirectory;
    else if (S_ISREG(St.st_mode) || S_ISLNK(St.st_mode))
        attr |= faArchive;
    else
        attr |= faSysFile;
    if ((St.st_mode & S_IWUSR) == 0) attr |= faReadOnly;
    if (!Name.empty() && Name[0] == '.' && Name != "." && Name != "..") attr |= faHidden;
    return attr;
}

bool HasWildcards(const AnsiString& Mask) {
    return Mask.find_first_of("*?") != AnsiString::npos;
}

// Whether the rest of a mask can match the end of a name: only "*", "?" and "." remain.
bool MatchesEmpty(std::string_view Mask, size_t M) {
    for (; M < Mask.size(); ++M)
        if (Mask[M] != '*' && Mask[M] != '?' && Mask[M] != '.') return false;
    return true;
}

// The platform's wildcard rules, letters compared without case: "*" any run, but a "*" followed by "."
// never takes the last "." of the name (so "*." matches only names without an extension); "?" one
// character other than ".", or nothing at a "." or at the end; at the end of the name a rest of "*",
// "?" and "." matches (so "*.*" matches "README" and "x." matches "x").
bool MatchMask(std::string_view Mask, std::string_view Name) {
    const size_t m = Mask.size(), n = Name.size();
    const size_t lastDot = Name.rfind('.');
    // memo[(mi * (n + 1)) + ni]: 0 unknown, 1 no, 2 yes.
    std::vector<uint8_t> memo((m + 1) * (n + 1), 0);
    auto rec = [&](auto&& self, size_t mi, size_t ni) -> bool {
        uint8_t& slot = memo[mi * (n + 1) + ni];
        if (slot != 0) return slot == 2;
        bool r;
        if (ni == n) {
            r = MatchesEmpty(Mask, mi);
        } else if (mi == m) {
            r = false;
        } else {
            char c = Mask[mi];
            if (c == '*') {
                bool beforeDot = mi + 1 < m && Mask[mi + 1] == '.';
                r = self(self, mi + 1, ni) || (!(beforeDot && ni == lastDot) && self(self, mi, ni + 1));
            } else if (c == '?') {
                r = (Name[ni] != '.' && self(self, mi + 1, ni + 1)) ||
                    (Name[ni] == '.' && self(self, mi + 1, ni));
            } else {
                r = AnsiUpperChar(c) == AnsiUpperChar(Name[ni]) && self(self, mi + 1, ni + 1);
            }
        }
        slot = r ? 2 : 1;
        return r;
    };
    return rec(rec, 0, 0);
}

struct FoundEntry {
    AnsiString Name;
    int32_t Attr;
    int64_t Size;
    int32_t Time;
};

struct SearchState {
    std::vector<FoundEntry> Entries;
    size_t Next = 0;
};

void FillSearchRec(TSearchRec& F, const FoundEntry& E) {
    F.Name = E.Name;
    F.Attr = E.Attr;
    F.Size = E.Size;
    F.Time = E.Time;
}

// Sort key of the search results: "." and ".." first, then names without regard to case.
bool EntryBefore(const FoundEntry& A, const FoundEntry& B) {
    auto rank = [](const AnsiString& N) { return N == "." ? 0 : (N == ".." ? 1 : 2); };
    int ra = rank(A.Name), rb = rank(B.Name);
    if (ra != rb) return ra < rb;
    int c = CompareStr(AnsiUpperCase(A.Name), AnsiUpperCase(B.Name));
    if (c != 0) return c < 0;
    return A.Name < B.Name;
}

AnsiString JoinNative(const AnsiString& Dir, const AnsiString& Name) {
    if (Dir.empty()) return Name;
    return Dir.back() == '/' ? Dir + Name : Dir + "/" + Name;
}

std::atomic<uint32_t> gTempCounter{0};

} // namespace

// ---------------------------------------------------------------------------------------------------
// Existence, creation, removal

bool FileExists(const AnsiString& FileName) {
    struct stat st;
    return StatPath(NativePath(FileName), st) && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const AnsiString& Directory) {
    struct stat st;
    return StatPath(NativePath(Directory), st) && S_ISDIR(st.st_mode);
}

bool CreateDir(const AnsiString& Dir) {
    AnsiString native = NativePath(Dir);
    if (native.empty()) {
        Windows::SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    if (::mkdir(native.c_str(), 0777) == 0) return true;
    return FailWithErrno();
}

bool ForceDirectories(const AnsiString& Dir) {
    if (Dir.empty()) throw EInOutError("Unable to create directory");
    AnsiString native = NativePath(Dir);
    while (native.size() > 1 && native.back() == '/')
        native.pop_back();
    if (DirectoryExists(native)) return true;
    AnsiString parent = ExtractFileDir(native);
    if (!parent.empty() && parent != native && !ForceDirectories(parent)) return false;
    return CreateDir(native) || DirectoryExists(native);
}

bool RemoveDir(const AnsiString& Dir) {
    AnsiString native = NativePath(Dir);
    if (::rmdir(native.c_str()) == 0) return true;
    return FailWithErrno();
}

bool DeleteFile(const AnsiString& FileName) {
    AnsiString native = NativePath(FileName);
    if (::unlink(native.c_str()) == 0) return true;
    return FailWithErrno();
}

bool RenameFile(const AnsiString& OldName, const AnsiString& NewName) {
    AnsiString from = NativePath(OldName), to = NativePath(NewName);
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return FailWithErrno();
    // A file system without no-replace renames: test first (not atomic, but the platform's rule holds).
    struct stat st;
    if (::lstat(to.c_str(), &st) == 0) {
        Windows::SetLastError(ERROR_ALREADY_EXISTS);
        return false;
    }
    if (::rename(from.c_str(), to.c_str()) == 0) return true;
    return FailWithErrno();
}

bool KeepFileModeAndOwner(const AnsiString& Replaced, const AnsiString& Replacement) {
    struct stat old;
    if (::stat(NativePath(Replaced).c_str(), &old) != 0) {
        // Nothing there (a dangling link included): the new file keeps the permissions it was made with.
        if (errno == ENOENT || errno == ENOTDIR) return true;
        return FailWithErrno();
    }
    const AnsiString to = NativePath(Replacement);
    if (::chmod(to.c_str(), old.st_mode & 07777) != 0) return FailWithErrno();
    // Only the superuser may give a file away; a file of one's own keeps its owner anyway.
    if (old.st_uid != ::geteuid() || old.st_gid != ::getegid())
        (void)!::chown(to.c_str(), old.st_uid, old.st_gid);
    return true;
}

// ---------------------------------------------------------------------------------------------------
// File properties

int32_t FileAge(const AnsiString& FileName) {
    struct stat st;
    if (!StatPath(NativePath(FileName), st) || S_ISDIR(st.st_mode)) return -1;
    return FileDateOf(st);
}

bool FileAge(const AnsiString& FileName, TDateTime& FileDateTime) {
    struct stat st;
    if (!StatPath(NativePath(FileName), st) || S_ISDIR(st.st_mode)) return false;
    FileDateTime = LocalDateTimeOf(st.st_mtim);
    return true;
}

int32_t FileSetDate(const AnsiString& FileName, int32_t Age) {
    TDateTime dt;
    try {
        dt = FileDateToDateTime(Age);
    } catch (const EConvertError&) {
        return static_cast<int32_t>(ERROR_INVALID_PARAMETER);
    }
    uint16_t y, mo, d, h, mi, s, ms;
    DecodeDate(dt, y, mo, d);
    DecodeTime(dt, h, mi, s, ms);
    tm local{};
    local.tm_year = y - 1900;
    local.tm_mon = mo - 1;
    local.tm_mday = d;
    local.tm_hour = h;
    local.tm_min = mi;
    local.tm_sec = s;
    local.tm_isdst = -1;
    time_t t = mktime(&local);
    timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT; // the access time stays
    times[1].tv_sec = t;
    times[1].tv_nsec = 0;
    AnsiString native = NativePath(FileName);
    if (::utimensat(AT_FDCWD, native.c_str(), times, 0) == 0) return 0;
    DWORD code = Windows::ErrnoToError(errno);
    Windows::SetLastError(code);
    return static_cast<int32_t>(code);
}

int32_t FileGetDate(int Handle) {
    struct stat st;
    if (::fstat(Handle, &st) != 0) {
        FailWithErrno();
        return -1;
    }
    return FileDateOf(st);
}

int32_t FileGetAttr(const AnsiString& FileName) {
    struct stat st;
    AnsiString native = NativePath(FileName);
    while (native.size() > 1 && native.back() == '/')
        native.pop_back();
    if (!StatPath(native, st)) return -1;
    return AttributesOf(ExtractFileName(native), st);
}

int32_t FileSetAttr(const AnsiString& FileName, int32_t Attr) {
    AnsiString native = NativePath(FileName);
    struct stat st;
    if (!StatPath(native, st)) return static_cast<int32_t>(Windows::GetLastError());
    mode_t mode = st.st_mode & 07777;
    if (Attr & faReadOnly)
        mode &= ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH);
    else
        mode |= S_IWUSR;
    if (::chmod(native.c_str(), mode) == 0) return 0;
    DWORD code = Windows::ErrnoToError(errno);
    Windows::SetLastError(code);
    return static_cast<int32_t>(code);
}

int64_t FileSize(const AnsiString& FileName) {
    struct stat st;
    if (!StatPath(NativePath(FileName), st) || S_ISDIR(st.st_mode)) return -1;
    return static_cast<int64_t>(st.st_size);
}

// ---------------------------------------------------------------------------------------------------
// Searches

int FindFirst(const AnsiString& Path, int32_t Attr, TSearchRec& F) {
    F.FindHandle.reset();
    F.ExcludeAttr = ~Attr & (faHidden | faSysFile | faVolumeID | faDirectory);
    AnsiString native = NativePath(Path);
    AnsiString dir = ExtractFilePath(native);
    AnsiString mask = ExtractFileName(native);
    auto fail = [](DWORD Code) {
        Windows::SetLastError(Code);
        return static_cast<int>(Code);
    };
    if (mask.empty()) return fail(ERROR_FILE_NOT_FOUND);

    auto state = std::make_shared<SearchState>();
    auto consider = [&](const AnsiString& Name, const struct stat& St) {
        int32_t attr = AttributesOf(Name, St);
        if ((attr & F.ExcludeAttr) != 0) return;
        state->Entries.push_back(
            {Name, attr, S_ISDIR(St.st_mode) ? 0 : static_cast<int64_t>(St.st_size), FileDateOf(St)});
    };

    if (!HasWildcards(mask)) {
        struct stat st;
        if (!StatPath(native, st)) {
            DWORD code = Windows::GetLastError();
            if (code == ERROR_FILE_NOT_FOUND && !dir.empty() && !DirectoryExists(dir))
                code = ERROR_PATH_NOT_FOUND;
            return fail(code);
        }
        consider(mask, st);
    } else {
        AnsiString openDir = dir.empty() ? AnsiString(".") : dir;
        DIR* d = ::opendir(openDir.c_str());
        if (d == nullptr) {
            int e = errno;
            return fail(e == ENOENT || e == ENOTDIR ? ERROR_PATH_NOT_FOUND : Windows::ErrnoToError(e));
        }
        const bool root = openDir == "/";
        while (dirent* ent = ::readdir(d)) {
            AnsiString name = ent->d_name;
            if (root && (name == "." || name == "..")) continue;
            if (!MatchMask(mask, name)) continue;
            struct stat st;
            AnsiString full = JoinNative(openDir, name);
            if (::stat(full.c_str(), &st) != 0 && ::lstat(full.c_str(), &st) != 0)
                continue; // vanished meanwhile
            consider(name, st);
        }
        ::closedir(d);
    }
    if (state->Entries.empty()) return fail(ERROR_FILE_NOT_FOUND);
    std::sort(state->Entries.begin(), state->Entries.end(), EntryBefore);
    FillSearchRec(F, state->Entries[0]);
    state->Next = 1;
    F.FindHandle = state;
    Windows::SetLastError(ERROR_SUCCESS);
    return 0;
}

int FindNext(TSearchRec& F) {
    auto* state = static_cast<SearchState*>(F.FindHandle.get());
    if (state == nullptr || state->Next >= state->Entries.size()) {
        Windows::SetLastError(ERROR_NO_MORE_FILES);
        return static_cast<int>(ERROR_NO_MORE_FILES);
    }
    FillSearchRec(F, state->Entries[state->Next++]);
    return 0;
}

void FindClose(TSearchRec& F) {
    F.FindHandle.reset();
}

// ---------------------------------------------------------------------------------------------------
// Path parts

bool IsPathDelimiter(const AnsiString& S, int Index) {
    return IsDelimiter("\\/", S, Index);
}

AnsiString ExtractFilePath(const AnsiString& FileName) {
    return FileName.substr(0, static_cast<size_t>(LastDelimiter("\\/", FileName)));
}

AnsiString ExtractFileDir(const AnsiString& FileName) {
    int i = LastDelimiter("\\/", FileName);
    if (i > 1 && !IsDelimiter("\\/", FileName, i - 1)) --i;
    return FileName.substr(0, static_cast<size_t>(i));
}

AnsiString ExtractFileName(const AnsiString& FileName) {
    return FileName.substr(static_cast<size_t>(LastDelimiter("\\/", FileName)));
}

AnsiString ExtractFileExt(const AnsiString& FileName) {
    int i = LastDelimiter(".\\/", FileName);
    if (i > 0 && FileName[static_cast<size_t>(i - 1)] == '.')
        return FileName.substr(static_cast<size_t>(i - 1));
    return {};
}

AnsiString ChangeFileExt(const AnsiString& FileName, const AnsiString& Extension) {
    int i = LastDelimiter(".\\/", FileName);
    if (i == 0 || FileName[static_cast<size_t>(i - 1)] != '.') i = static_cast<int>(FileName.size()) + 1;
    return FileName.substr(0, static_cast<size_t>(i - 1)) + Extension;
}

AnsiString ExpandFileName(const AnsiString& FileName) {
    if (FileName.empty()) return {};
    AnsiString native = NativePath(FileName);
    if (native[0] != '/') native = JoinNative(GetCurrentDir(), native);
    const bool trailing = native.size() > 1 && native.back() == '/';
    std::vector<AnsiString> parts;
    size_t i = 0;
    while (i <= native.size()) {
        size_t j = native.find('/', i);
        if (j == AnsiString::npos) j = native.size();
        AnsiString part = native.substr(i, j - i);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        i = j + 1;
    }
    AnsiString r;
    for (const AnsiString& p : parts)
        r += "/" + p;
    if (r.empty()) return "/";
    if (trailing) r += '/';
    return r;
}

AnsiString IncludeTrailingPathDelimiter(const AnsiString& S) {
    if (!S.empty() && (S.back() == '/' || S.back() == '\\')) return S;
    const bool backslashes = S.find('\\') != AnsiString::npos && S.find('/') == AnsiString::npos;
    return S + (backslashes ? '\\' : '/');
}

AnsiString ExcludeTrailingPathDelimiter(const AnsiString& S) {
    if (!S.empty() && (S.back() == '/' || S.back() == '\\')) return S.substr(0, S.size() - 1);
    return S;
}

// ---------------------------------------------------------------------------------------------------
// Current and temporary folders

AnsiString GetCurrentDir() {
    std::vector<char> buf(4096);
    while (::getcwd(buf.data(), buf.size()) == nullptr) {
        if (errno != ERANGE || buf.size() > (1u << 20)) {
            FailWithErrno();
            return {};
        }
        buf.resize(buf.size() * 2);
    }
    return AnsiString(buf.data());
}

bool SetCurrentDir(const AnsiString& Dir) {
    AnsiString native = NativePath(Dir);
    if (::chdir(native.c_str()) == 0) return true;
    return FailWithErrno();
}

AnsiString GetTempPath() {
    const char* env = std::getenv("TMPDIR");
    AnsiString dir = env != nullptr && *env != '\0' ? AnsiString(env) : AnsiString("/tmp");
    return IncludeTrailingPathDelimiter(dir);
}

AnsiString GetTempFileName(const AnsiString& Path, const AnsiString& Prefix, uint32_t Unique) {
    AnsiString dir = Path.empty() ? AnsiString() : IncludeTrailingPathDelimiter(Path);
    AnsiString pre = Prefix.substr(0, 3);
    auto nameOf = [&](uint32_t U) { return dir + pre + IntToHex(static_cast<uint16_t>(U), 4) + ".tmp"; };
    if (Unique != 0) return nameOf(Unique & 0xFFFF);
    // Start at a number that differs between processes and calls, then take the first free one.
    uint32_t start = static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                     (static_cast<uint32_t>(::getpid()) << 4) ^ (gTempCounter.fetch_add(1) * 40503u);
    for (uint32_t k = 0; k < 0x10000; ++k) {
        uint32_t u = (start + k) & 0xFFFF;
        if (u == 0) continue;
        AnsiString name = nameOf(u);
        int fd = ::open(NativePath(name).c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return name;
        }
        if (errno != EEXIST) {
            FailWithErrno();
            return {};
        }
    }
    Windows::SetLastError(ERROR_FILE_EXISTS);
    return {};
}

// ---------------------------------------------------------------------------------------------------
// Low-level file handles

int FileOpen(const AnsiString& FileName, uint32_t Mode) {
    int flags;
    switch (Mode & 3) {
    case fmOpenRead:
        flags = O_RDONLY;
        break;
    case fmOpenWrite:
        flags = O_WRONLY;
        break;
    case fmOpenReadWrite:
        flags = O_RDWR;
        break;
    default:
        Windows::SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    AnsiString native = NativePath(FileName);
    int fd = ::open(native.c_str(), flags | O_CLOEXEC);
    if (fd < 0) {
        FailWithErrno();
        return -1;
    }
    // A folder is not a file, as on the platform.
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        Windows::SetLastError(ERROR_ACCESS_DENIED);
        return -1;
    }
    return fd;
}

int FileCreate(const AnsiString& FileName) {
    AnsiString native = NativePath(FileName);
    int fd = ::open(native.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) FailWithErrno();
    return fd;
}

int32_t FileRead(int Handle, void* Buffer, int32_t Count) {
    if (Count < 0) {
        Windows::SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    ssize_t r;
    do
        r = ::read(Handle, Buffer, static_cast<size_t>(Count));
    while (r < 0 && errno == EINTR);
    if (r < 0) {
        FailWithErrno();
        return -1;
    }
    return static_cast<int32_t>(r);
}

int32_t FileWrite(int Handle, const void* Buffer, int32_t Count) {
    if (Count < 0) {
        Windows::SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    const char* p = static_cast<const char*>(Buffer);
    size_t left = static_cast<size_t>(Count);
    while (left > 0) {
        ssize_t r = ::write(Handle, p, left);
        if (r < 0) {
            if (errno == EINTR) continue;
            if (left == static_cast<size_t>(Count)) {
                FailWithErrno();
                return -1;
            }
            break; // report what was written
        }
        p += r;
        left -= static_cast<size_t>(r);
    }
    return Count - static_cast<int32_t>(left);
}

int64_t FileSeek(int Handle, int64_t Offset, int Origin) {
    int whence;
    switch (Origin) {
    case 0:
        whence = SEEK_SET;
        break;
    case 1:
        whence = SEEK_CUR;
        break;
    case 2:
        whence = SEEK_END;
        break;
    default:
        Windows::SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    off_t r = ::lseek(Handle, static_cast<off_t>(Offset), whence);
    if (r < 0) {
        if (errno == EINVAL)
            Windows::SetLastError(ERROR_NEGATIVE_SEEK);
        else
            FailWithErrno();
        return -1;
    }
    return static_cast<int64_t>(r);
}

void FileClose(int Handle) {
    if (Handle >= 0) ::close(Handle);
}

// ---------------------------------------------------------------------------------------------------
// Errors

AnsiString SysErrorMessage(uint32_t ErrorCode) {
    AnsiString s = Windows::FormatSystemMessage(ErrorCode);
    while (!s.empty() && (static_cast<uint8_t>(s.back()) <= ' ' || s.back() == '.'))
        s.pop_back();
    return s;
}

void RaiseLastOSError() {
    RaiseLastOSError(Windows::GetLastError());
}

void RaiseLastOSError(uint32_t ErrorCode) {
    if (ErrorCode == 0) throw EOSError("A call to an OS function failed", 0);
    throw EOSError(Format("System Error.  Code: %d.\r\n%s", {ErrorCode, SysErrorMessage(ErrorCode)}),
                   ErrorCode);
}

void Abort() {
    throw EAbort("Operation aborted");
}

namespace Internal {

bool WriteAll(int Fd, std::string_view Data) {
    size_t done = 0;
    while (done < Data.size()) {
        ssize_t n = ::write(Fd, Data.data() + done, Data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

bool ReadWholeFile(const std::string& Path, int64_t Limit, std::string& Content) {
    Content.clear();
    int fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    if (ok && S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        ok = false;
    } else if (ok && st.st_size > Limit) {
        errno = EFBIG;
        ok = false;
    }
    char buffer[65536];
    while (ok) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        Content.append(buffer, static_cast<size_t>(n));
        // The file may have grown since it was measured.
        if (static_cast<int64_t>(Content.size()) > Limit) {
            errno = EFBIG;
            ok = false;
        }
    }
    int savedErrno = errno;
    ::close(fd);
    errno = savedErrno;
    if (!ok) Content.clear();
    return ok;
}

} // namespace Internal

} // namespace Sysutils
