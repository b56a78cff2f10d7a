// Kelvor runtime: the program's pseudo-random generator, and the operating system's bytes for secrets.
#include "platform/rtl/random.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

namespace System {

namespace {

uint32_t RandSeed = 0;

// One step of the generator: seed * 134775813 + 1 modulo 2^32, a full-period sequence.
uint32_t NextSeed() {
    RandSeed = RandSeed * 134775813u + 1u;
    return RandSeed;
}

} // namespace

uint32_t GetRandSeed() {
    return RandSeed;
}

void SetRandSeed(uint32_t Value) {
    RandSeed = Value;
}

int32_t Random(int32_t Range) {
    if (Range <= 0) return 0;
    // The high bits of the seed are the well-mixed ones: scale the seed as a fraction of 2^32.
    return int32_t((uint64_t(NextSeed()) * uint64_t(uint32_t(Range))) >> 32);
}

double Random() {
    return double(NextSeed()) / 4294967296.0;
}

bool SystemRandomBytes(void* Buffer, size_t Size) {
    auto* bytes = static_cast<unsigned char*>(Buffer);
    size_t done = 0;
    // Takes what Get(where, count) gives until Size bytes are there, it gives none or it fails.
    auto fill = [&](auto&& Get) {
        while (done < Size) {
            const ssize_t got = Get(bytes + done, Size - done);
            if (got > 0)
                done += size_t(got);
            else if (got == 0 || errno != EINTR)
                break;
        }
        return done == Size;
    };
    if (fill([](unsigned char* At, size_t Count) { return ::getrandom(At, Count, 0); })) return true;
    // A kernel without getrandom: the device gives the same generator's bytes.
    const int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool all = fill([fd](unsigned char* At, size_t Count) { return ::read(fd, At, Count); });
    ::close(fd);
    return all;
}

} // namespace System
