#include "receiver/audio/wavwrite.h"

#include "platform/rtl/sysutils.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

bool PutBytes(std::FILE* f, const void* data, size_t n) {
    return std::fwrite(data, 1, n, f) == n;
}

bool PutU32(std::FILE* f, uint32_t v) {
    uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    return PutBytes(f, b, 4);
}

// Where each field of the canonical header ends; a failed write of field i gives Open's code 2 + i.
constexpr size_t HeaderFieldEnds[] = {4, 8, 12, 16, 20, 22, 24, 28, 32, 34, 36, 40, 44};

} // namespace

namespace Wavwrite {

std::array<uint8_t, HeaderSize> PcmHeader(uint16_t Channels, uint16_t Bits, uint32_t Rate,
                                          uint32_t DataSize) {
    const uint16_t blockAlign = uint16_t(Channels * ((Bits + 7) / 8));
    std::array<uint8_t, HeaderSize> h{};
    size_t at = 0;
    auto id = [&](const char* s) {
        for (int i = 0; i < 4; ++i)
            h[at++] = uint8_t(s[i]);
    };
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            h[at++] = uint8_t(v >> (8 * i));
    };
    auto put16 = [&](uint16_t v) {
        h[at++] = uint8_t(v);
        h[at++] = uint8_t(v >> 8);
    };
    id("RIFF");
    put32(DataSize + 36);
    id("WAVE");
    id("fmt ");
    put32(16);
    put16(1); // PCM
    put16(Channels);
    put32(Rate);
    put32(uint32_t(blockAlign) * Rate);
    put16(blockAlign);
    put16(Bits);
    id("data");
    put32(DataSize);
    return h;
}

} // namespace Wavwrite

TWaveWrite::~TWaveWrite() {
    Close();
}

void TWaveWrite::Abandon() {
    if (File) std::fclose(File);
    File = nullptr;
}

int32_t TWaveWrite::Open(const AnsiString& fileName, uint16_t channels, uint16_t bits, uint32_t rate) {
    if (File) Close();
    RiffSize = 36;
    Channels = channels;
    SampleRate = rate;
    BitsPerSample = bits;
    BlockAlign = uint16_t(channels * ((bits + 7) / 8));
    ByteRate = uint32_t(BlockAlign) * rate;
    SinceUpdate = 0;
    DataSize = 0;

    int fd = ::open(Sysutils::NativePath(fileName).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return 1;
    // Held locked while it is written: a start-up that clears or recovers the files of writers that
    // died leaves a live one alone. A file system without locks only loses that protection.
    ::flock(fd, LOCK_EX | LOCK_NB);
    File = ::fdopen(fd, "wb");
    if (!File) {
        ::close(fd);
        return 1;
    }

    // Field by field, so that a failed write tells which field it was.
    const std::array<uint8_t, Wavwrite::HeaderSize> header =
        Wavwrite::PcmHeader(Channels, BitsPerSample, SampleRate, DataSize);
    size_t at = 0;
    for (size_t i = 0; i < std::size(HeaderFieldEnds); ++i) {
        if (!PutBytes(File, header.data() + at, HeaderFieldEnds[i] - at)) {
            Abandon();
            return int32_t(2 + i);
        }
        at = HeaderFieldEnds[i];
    }
    // The header goes to the disk at once: from its opening on, the file is a valid (empty) WAV
    // file for anyone who reads it while it grows. A disk that takes nothing shows in the first
    // write.
    std::fflush(File);
    return 0;
}

int32_t TWaveWrite::Write(const void* samples, int32_t frames) {
    if (!File) return 1;
    if (frames <= 0) return 0;
    uint64_t bytes = uint64_t(frames) * BlockAlign;
    if (uint64_t(DataSize) + bytes + 36 > MaxRiffSize) {
        // The header cannot describe more: keep what is there as a valid file and stop.
        if (UpdateHeader() == 0) Abandon();
        return 3;
    }
    if (std::fwrite(samples, 1, size_t(bytes), File) != bytes) {
        Abandon();
        return 2;
    }
    DataSize += uint32_t(bytes);
    RiffSize = DataSize + 36;
    SinceUpdate += int64_t(bytes);
    if (SinceUpdate > int64_t(UpdateInterval)) {
        SinceUpdate -= int64_t(UpdateInterval);
        UpdateHeader();
    }
    return 0;
}

int32_t TWaveWrite::UpdateHeader() {
    if (!File) return 1;
    off_t position = ::ftello(File);
    if (position < 0) {
        Abandon();
        return 6;
    }
    if (::fseeko(File, 4, SEEK_SET) != 0) {
        Abandon();
        return 1;
    }
    if (!PutU32(File, RiffSize)) {
        Abandon();
        return 2;
    }
    if (::fseeko(File, 40, SEEK_SET) != 0) {
        Abandon();
        return 3;
    }
    if (!PutU32(File, DataSize)) {
        Abandon();
        return 4;
    }
    if (::fseeko(File, position, SEEK_SET) != 0) {
        Abandon();
        return 5;
    }
    return 0;
}

int32_t TWaveWrite::Close() {
    if (!File) return 1;
    int32_t code = UpdateHeader();
    if (code != 0) return code;
    // A closed recording is on the disk before anything renames it into the message store (or the
    // program ends): a crash afterwards cannot leave it empty.
    bool synced = std::fflush(File) == 0 && ::fsync(::fileno(File)) == 0;
    // A stream that is no file (a pipe, a terminal) has nothing to flush to a disk.
    if (!synced && (errno == EINVAL || errno == EROFS)) synced = true;
    int r = std::fclose(File);
    File = nullptr;
    return r != 0 || !synced ? 7 : 0;
}
