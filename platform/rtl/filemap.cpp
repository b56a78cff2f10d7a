// Files mapped into memory view by view, and the platform's memory status.
#include "platform/rtl/filemap.h"

#include "platform/rtl/sysutils.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/sysinfo.h>
#include <unistd.h>

namespace {

std::mutex gMemoryMutex;
std::optional<uint64_t> gAvailPhysOverride;

// One "Name: value kB" line of /proc/meminfo, in bytes.
bool MemInfoValue(const char* Text, const char* Name, uint64_t& Bytes) {
    const char* p = std::strstr(Text, Name);
    if (p == nullptr) return false;
    p += std::strlen(Name);
    unsigned long long kb = 0;
    if (std::sscanf(p, " %llu", &kb) != 1) return false;
    Bytes = uint64_t(kb) * 1024;
    return true;
}

// The address space the process maps now (the first figure of /proc/self/statm, in pages); 0 when it
// cannot be read.
uint64_t MappedBytes() {
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (f == nullptr) return 0;
    unsigned long long pages = 0;
    const int n = std::fscanf(f, "%llu", &pages);
    std::fclose(f);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    return n == 1 && pageSize > 0 ? uint64_t(pages) * uint64_t(pageSize) : 0;
}

} // namespace

namespace Windows {

void GlobalMemoryStatus(MEMORYSTATUS& Buffer) {
    Buffer = MEMORYSTATUS{};
    struct sysinfo si {};
    if (::sysinfo(&si) == 0) {
        uint64_t unit = si.mem_unit != 0 ? si.mem_unit : 1;
        Buffer.dwTotalPhys = uint64_t(si.totalram) * unit;
        Buffer.dwAvailPhys = uint64_t(si.freeram) * unit;
        Buffer.dwTotalPageFile = (uint64_t(si.totalram) + si.totalswap) * unit;
        Buffer.dwAvailPageFile = (uint64_t(si.freeram) + si.freeswap) * unit;
    }
    // MemAvailable counts the caches the system would give back as well; prefer it when present.
    if (FILE* f = std::fopen("/proc/meminfo", "r")) {
        char text[4096];
        size_t n = std::fread(text, 1, sizeof(text) - 1, f);
        std::fclose(f);
        text[n] = '\0';
        uint64_t v = 0;
        if (MemInfoValue(text, "MemTotal:", v)) Buffer.dwTotalPhys = v;
        if (MemInfoValue(text, "MemAvailable:", v)) Buffer.dwAvailPhys = v;
    }
    {
        std::lock_guard<std::mutex> lock(gMemoryMutex);
        if (gAvailPhysOverride) Buffer.dwAvailPhys = *gAvailPhysOverride;
    }
    if (Buffer.dwTotalPhys != 0 && Buffer.dwAvailPhys <= Buffer.dwTotalPhys)
        Buffer.dwMemoryLoad = DWORD(100 - Buffer.dwAvailPhys * 100 / Buffer.dwTotalPhys);
    // A user-mode address space of 47 bits, as a 64-bit process has, unless the process is limited to
    // less (ulimit -v): then the limit, of which what the process already maps is not available.
    Buffer.dwTotalVirtual = uint64_t(1) << 47;
    Buffer.dwAvailVirtual = Buffer.dwTotalVirtual;
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        uint64_t(limit.rlim_cur) < Buffer.dwTotalVirtual) {
        Buffer.dwTotalVirtual = uint64_t(limit.rlim_cur);
        uint64_t used = MappedBytes();
        Buffer.dwAvailVirtual = used < Buffer.dwTotalVirtual ? Buffer.dwTotalVirtual - used : 0;
    }
}

void SetAvailPhysOverride(std::optional<uint64_t> AvailPhys) {
    std::lock_guard<std::mutex> lock(gMemoryMutex);
    gAvailPhysOverride = AvailPhys;
}

std::optional<uint64_t> GetAvailPhysOverride() {
    std::lock_guard<std::mutex> lock(gMemoryMutex);
    return gAvailPhysOverride;
}

} // namespace Windows

// ---------------------------------------------------------------------------------------------------
// TFileMapping

TFileMapping::~TFileMapping() {
    Close();
}

void TFileMapping::Fail() {
    int e = errno;
    if (FHandle >= 0) ::close(FHandle);
    if (!FUnlinked && !FFileName.empty()) ::unlink(FFileName.c_str());
    FHandle = -1;
    FSize = 0;
    FUnlinked = false;
    Windows::SetLastErrorFromErrno(e);
}

bool TFileMapping::Reserve(uint64_t Size) {
    if (Size > uint64_t(std::numeric_limits<off_t>::max())) {
        errno = EFBIG;
        return false;
    }
    if (Size > FSize) {
        // A size the file system cannot hold fails at once (where the system would emulate the
        // reservation by writing, this also keeps it from filling the disk).
        struct statvfs vfs {};
        if (::fstatvfs(FHandle, &vfs) == 0 && Size - FSize > uint64_t(vfs.f_bavail) * vfs.f_frsize) {
            errno = ENOSPC;
            return false;
        }
        // Reserving the blocks now turns a full disk into a failure here instead of a fault when a
        // view is written later. The bytes below the old size are reserved already: asking for them
        // again would cost in proportion to the whole file at every growth.
        int r = ::posix_fallocate(FHandle, off_t(FSize), off_t(Size - FSize));
        if (r != 0) {
            errno = r;
            return false;
        }
    }
    if (::ftruncate(FHandle, off_t(Size)) != 0) return false;
    FSize = Size;
    return true;
}

bool TFileMapping::CreateTemporary(const AnsiString& Folder, const AnsiString& Prefix, uint64_t Size) {
    Close();
    AnsiString dir = Sysutils::NativePath(Folder);
    if (!dir.empty() && dir.back() != '/') dir += '/';
    AnsiString pattern = dir + Prefix + "XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        Windows::SetLastErrorFromErrno(errno);
        return false;
    }
    FFileName = name.data();
    FHandle = fd;
    FSize = 0;
    // The name goes at once: the file lives exactly as long as the descriptor.
    ::unlink(name.data());
    FUnlinked = true;
    if (!Reserve(Size)) {
        Fail();
        return false;
    }
    return true;
}

bool TFileMapping::CreateNamed(const AnsiString& FileName, uint64_t Size) {
    Close();
    FFileName = Sysutils::NativePath(FileName);
    FUnlinked = false;
    int fd = ::open(FFileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        Windows::SetLastErrorFromErrno(errno);
        return false;
    }
    FHandle = fd;
    FSize = 0;
    if (!Reserve(Size)) {
        Fail();
        return false;
    }
    return true;
}

bool TFileMapping::SetSize(uint64_t Size) {
    if (FHandle < 0) return false;
    if (Size < FSize) UnmapAll();
    if (!Reserve(Size)) {
        Fail();
        return false;
    }
    return true;
}

void* TFileMapping::MapView(uint64_t Offset, uint64_t Count) {
    if (FHandle < 0 || Offset % Windows::FILE_MAP_GRANULARITY != 0 || Offset > FSize) {
        Windows::SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (Count == 0) Count = FSize - Offset;
    if (Count == 0 || Count > FSize - Offset || Count > uint64_t(std::numeric_limits<size_t>::max())) {
        Windows::SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    void* p = ::mmap(nullptr, size_t(Count), PROT_READ | PROT_WRITE, MAP_SHARED, FHandle, off_t(Offset));
    if (p == MAP_FAILED) {
        Windows::SetLastErrorFromErrno(errno);
        return nullptr;
    }
    // Advice only: a view the system will not advise is still a view.
    if (!FReadAround) ::madvise(p, size_t(Count), MADV_RANDOM);
    FViews.emplace_back(p, Count);
    return p;
}

bool TFileMapping::Read(uint64_t Offset, void* Buffer, uint64_t Count) const {
    if (FHandle < 0 || Offset > FSize || Count > FSize - Offset) {
        Windows::SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    auto* at = static_cast<uint8_t*>(Buffer);
    while (Count > 0) {
        const size_t chunk = size_t(std::min<uint64_t>(Count, uint64_t(1) << 30));
        const ssize_t n = ::pread(FHandle, at, chunk, off_t(Offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            Windows::SetLastErrorFromErrno(n < 0 ? errno : EIO);
            return false;
        }
        at += n;
        Offset += uint64_t(n);
        Count -= uint64_t(n);
    }
    return true;
}

void TFileMapping::UnmapView(void* View) {
    for (size_t i = FViews.size(); i-- > 0;) {
        if (FViews[i].first == View) {
            ::munmap(FViews[i].first, size_t(FViews[i].second));
            FViews.erase(FViews.begin() + ptrdiff_t(i));
            return;
        }
    }
}

void TFileMapping::UnmapAll() {
    while (!FViews.empty()) {
        ::munmap(FViews.back().first, size_t(FViews.back().second));
        FViews.pop_back();
    }
}

void TFileMapping::Close() {
    UnmapAll();
    if (FHandle < 0) return;
    ::close(FHandle);
    FHandle = -1;
    FSize = 0;
    if (!FUnlinked && !FFileName.empty()) ::unlink(FFileName.c_str());
    FUnlinked = false;
}
