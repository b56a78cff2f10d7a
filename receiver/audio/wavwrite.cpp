#include "receiver/audio/wavwrite.h"

#include "platform/rtl/sysutils.h"

#include <fcntl.h>
#include <unistd.h>

namespace {

bool PutBytes(std::FILE* f, const void* data, size_t n) {
    return std::fwrite(data, 1, n, f) == n;
}

bool PutU32(std::FILE* f, uint32_t v) {
    uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    return PutBytes(f, b, 4);
}

bool PutU16(std::FILE* f, uint16_t v) {
    uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
    return PutBytes(f, b, 2);
}

} // namespace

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

    int fd = ::open(Sysutils::NativePath(fileName).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) return 1;
    File = ::fdopen(fd, "wb");
    if (!File) {
        ::close(fd);
        return 1;
    }

    int32_t code = 0;
    if (!PutBytes(File, "RIFF", 4))
        code = 2;
    else if (!PutU32(File, RiffSize))
        code = 3;
    else if (!PutBytes(File, "WAVE", 4))
        code = 4;
    else if (!PutBytes(File, "fmt ", 4))
        code = 5;
    else if (!PutU32(File, 16))
        code = 6;
    else if (!PutU16(File, 1))
        code = 7;
    else if (!PutU16(File, Channels))
        code = 8;
    else if (!PutU32(File, SampleRate))
        code = 9;
    else if (!PutU32(File, ByteRate))
        code = 10;
    else if (!PutU16(File, BlockAlign))
        code = 11;
    else if (!PutU16(File, BitsPerSample))
        code = 12;
    else if (!PutBytes(File, "data", 4))
        code = 13;
    else if (!PutU32(File, DataSize))
        code = 14;
    if (code != 0) Abandon();
    return code;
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
    int r = std::fclose(File);
    File = nullptr;
    return r != 0 ? 7 : 0;
}
