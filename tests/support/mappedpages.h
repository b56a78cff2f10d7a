// Test support: the pages of a range of the process's address space that are mapped now, read from
// /proc/self/pagemap (whose "present" bit every process may read of itself). They are what unmapping
// the range has to clear, so a test bounds that cost by them rather than by time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace Mappedpages {

// Pages of [At, At + Bytes) with a page mapped; -1 when the page map cannot be read.
inline int64_t Present(const void* At, size_t Bytes) {
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (At == nullptr || Bytes == 0 || pageSize <= 0) return 0;
    const uintptr_t first = reinterpret_cast<uintptr_t>(At) / uintptr_t(pageSize);
    const uintptr_t last = (reinterpret_cast<uintptr_t>(At) + Bytes - 1) / uintptr_t(pageSize);
    std::vector<uint64_t> entries(last - first + 1);
    const int fd = ::open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    const size_t want = entries.size() * sizeof(uint64_t);
    const ssize_t got = ::pread(fd, entries.data(), want, off_t(first * sizeof(uint64_t)));
    ::close(fd);
    if (got != ssize_t(want)) return -1;
    int64_t present = 0;
    for (uint64_t e : entries)
        present += int64_t(e >> 63);
    return present;
}

} // namespace Mappedpages
