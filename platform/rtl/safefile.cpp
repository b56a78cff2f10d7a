#include "platform/rtl/safefile.h"

#include "platform/rtl/sysutils.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// errno value of a target the owner may not write.
constexpr int ReadOnlyTarget = EROFS;

// The reason of the last failure of this thread, for TryReplaceFile.
thread_local int LastError = 0;

AnsiString Reason(int Error) {
    if (Error == ReadOnlyTarget) return "The file is read-only";
    return std::strerror(Error);
}

template <typename E> [[noreturn]] void Raise(const char* What, const AnsiString& FileName, int Error) {
    LastError = Error;
    throw E(AnsiString(What) + " \"" + FileName + "\". " + Reason(Error));
}

AnsiString BaseNameOf(const AnsiString& Path) {
    const size_t slash = Path.rfind('/');
    return slash == AnsiString::npos ? Path : Path.substr(slash + 1);
}

// 0 when Target may be replaced (it may also not exist yet), else the reason.
int CheckTarget(const AnsiString& Target) {
    struct stat st {};
    if (::stat(Target.c_str(), &st) != 0) return errno == ENOENT ? 0 : errno;
    if (S_ISDIR(st.st_mode)) return EISDIR;
    // The owner's write bit counts also for the superuser, who may write anything: a file marked
    // read-only is not replaced behind the user's back.
    if ((st.st_mode & S_IWUSR) == 0 || ::faccessat(AT_FDCWD, Target.c_str(), W_OK, AT_EACCESS) != 0)
        return ReadOnlyTarget;
    return 0;
}

AnsiString UniquePart() {
    static std::atomic<uint32_t> counter{0};
    static thread_local std::mt19937 rng{std::random_device{}()};
    return std::to_string(::getpid()) + "." + std::to_string(counter++) + "." +
           std::to_string(rng() & 0xFFFFFF);
}

// Writes to the temporary file; every failure raises with the target's name and the reason.
class TSafeFileStream : public THandleStream {
public:
    TSafeFileStream(int Handle, const AnsiString& FileName) : THandleStream(Handle), FFileName(FileName) {}
    AnsiString ClassName() const override { return "TSafeFileStream"; }
    int32_t Write(const void* Buffer, int32_t Count) override {
        const auto* p = static_cast<const uint8_t*>(Buffer);
        int32_t done = 0;
        while (done < Count) {
            const ssize_t n = ::write(GetHandle(), p + done, static_cast<size_t>(Count - done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                const int error = n == 0 ? ENOSPC : errno;
                Raise<EWriteError>("Cannot write file", FFileName, error);
            }
            done += static_cast<int32_t>(n);
        }
        return done;
    }

private:
    AnsiString FFileName;
};

void CloseHandle(int& Handle) {
    if (Handle >= 0) ::close(Handle);
    Handle = -1;
}

} // namespace

TSafeFileWriter::TSafeFileWriter(const AnsiString& FileName)
    : FFileName(FileName), FTarget(Safefile::WriteTarget(FileName)) {
    if (const int error = CheckTarget(FTarget)) Raise<EFCreateError>("Cannot create file", FFileName, error);
    const AnsiString folder = Safefile::FolderOf(FTarget), base = BaseNameOf(FTarget);
    for (int attempt = 0; attempt < 100; ++attempt) {
        FTempName = folder + "/." + base + "." + UniquePart() + ".tmp";
        FHandle = ::open(FTempName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (FHandle < 0) {
            if (errno == EEXIST) continue;
            const int error = errno;
            FTempName.clear();
            Raise<EFCreateError>("Cannot create file", FFileName, error);
        }
        // The lock is taken on an open file of its own and without waiting: a sweep that found the new
        // file in the moment before holds it and is about to remove it, so another name is taken.
        FLock = ::open(FTempName.c_str(), O_RDONLY | O_CLOEXEC);
        if (FLock >= 0 && ::flock(FLock, LOCK_EX | LOCK_NB) == 0) break;
        CloseHandle(FLock);
        CloseHandle(FHandle);
        FTempName.clear();
    }
    if (FHandle < 0) Raise<EFCreateError>("Cannot create file", FFileName, EAGAIN);
    FStream = std::make_unique<TSafeFileStream>(FHandle, FFileName);
}

TSafeFileWriter::~TSafeFileWriter() {
    Discard();
}

TStream* TSafeFileWriter::Stream() const {
    return FStream.get();
}

void TSafeFileWriter::Fail(int Error) {
    Discard();
    Raise<EWriteError>("Cannot write file", FFileName, Error);
}

void TSafeFileWriter::Commit() {
    if (FHandle < 0) Raise<EWriteError>("Cannot write file", FFileName, EBADF);
    // The data reach the disk before the name points at them.
    if (::fsync(FHandle) != 0) Fail(errno);
    // The file may have become read-only while it was being written.
    if (const int error = CheckTarget(FTarget)) Fail(error);
    // A file that is replaced keeps its permissions and, where that is allowed, its owner.
    struct stat old {};
    if (::stat(FTarget.c_str(), &old) == 0) {
        if (::fchmod(FHandle, old.st_mode & 07777) != 0) Fail(errno);
        if (old.st_uid != ::geteuid() || old.st_gid != ::getegid())
            (void)!::fchown(FHandle, old.st_uid, old.st_gid);
    }
    FStream.reset();
    const int handle = FHandle;
    FHandle = -1;
    if (::close(handle) != 0) Fail(errno);
    if (::rename(FTempName.c_str(), FTarget.c_str()) != 0) Fail(errno);
    FTempName.clear();
    CloseHandle(FLock);
    // And the folder's entry for the new name. A file system that cannot flush a folder says so with
    // EINVAL; there the rename is as durable as it gets.
    const int dir = ::open(Safefile::FolderOf(FTarget).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) Raise<EWriteError>("Cannot write file", FFileName, errno);
    const int synced = ::fsync(dir) == 0 ? 0 : errno;
    ::close(dir);
    if (synced != 0 && synced != EINVAL) Raise<EWriteError>("Cannot write file", FFileName, synced);
}

void TSafeFileWriter::Discard() {
    FStream.reset();
    CloseHandle(FHandle);
    if (!FTempName.empty()) {
        ::unlink(FTempName.c_str());
        FTempName.clear();
    }
    CloseHandle(FLock);
}

namespace Safefile {

AnsiString FolderOf(const AnsiString& Path) {
    const size_t slash = Path.rfind('/');
    if (slash == AnsiString::npos) return ".";
    if (slash == 0) return "/";
    return Path.substr(0, slash);
}

AnsiString WriteTarget(const AnsiString& FileName) {
    const AnsiString path = Sysutils::NativePath(FileName);
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            AnsiString r = real;
            std::free(real);
            return r;
        }
    }
    return path;
}

void ReplaceFile(const AnsiString& FileName, const void* Data, size_t Size) {
    TSafeFileWriter writer(FileName);
    const auto* p = static_cast<const uint8_t*>(Data);
    while (Size > 0) {
        const auto piece = static_cast<int32_t>(std::min<size_t>(Size, size_t(1) << 30));
        writer.Stream()->WriteBuffer(p, piece);
        p += piece;
        Size -= static_cast<size_t>(piece);
    }
    writer.Commit();
}

int TryReplaceFile(const AnsiString& FileName, const void* Data, size_t Size) {
    LastError = 0;
    try {
        ReplaceFile(FileName, Data, Size);
        return 0;
    } catch (const Exception&) {
        if (LastError == ReadOnlyTarget) return EACCES;
        return LastError != 0 ? LastError : EIO;
    }
}

bool IsTemporaryOf(const AnsiString& Name, const AnsiString& Base) {
    const std::string_view tail = ".tmp";
    return Name.size() > Base.size() + 2 + tail.size() && Name[0] == '.' &&
           Name.compare(1, Base.size(), Base) == 0 && Name[Base.size() + 1] == '.' &&
           Name.compare(Name.size() - tail.size(), tail.size(), tail) == 0;
}

void RemoveStaleTemporaries(const AnsiString& FileName) {
    const AnsiString target = WriteTarget(FileName);
    const AnsiString base = BaseNameOf(target);
    DIR* dir = ::opendir(FolderOf(target).c_str());
    if (dir == nullptr) return;
    const int dirFd = ::dirfd(dir);
    while (const dirent* e = ::readdir(dir)) {
        if (!IsTemporaryOf(e->d_name, base)) continue;
        const int fd = ::openat(dirFd, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        // A writer at work holds its lock until the file has its final name; only an unheld file, still
        // under the name that was opened, is removed.
        struct stat held {
        }, named{};
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 &&
            ::fstatat(dirFd, e->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && held.st_ino == named.st_ino &&
            held.st_dev == named.st_dev)
            ::unlinkat(dirFd, e->d_name, 0);
        ::close(fd);
    }
    ::closedir(dir);
}

} // namespace Safefile
