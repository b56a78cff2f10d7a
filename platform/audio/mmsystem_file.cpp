// The file-fed wave-in device: a PCM WAV file delivered at the pace of real time, converted to the
// opened format.
#include "platform/audio/mmsysteminternal.h"
#include "platform/audio/pcmwave.h"
#include "platform/rtl/testclock.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Mmsystem {

namespace {

using TClock = TPaceClock;
using TSeconds = std::chrono::duration<double>;

constexpr size_t BlockFrames = 4096;                         // frames decoded from the file at a time
constexpr auto LongestSleep = std::chrono::milliseconds(20); // between looks at Interrupt
// When the caller left the device without buffers for longer than this, the pace starts anew instead
// of catching up in a burst.
constexpr auto CatchUpLimit = std::chrono::milliseconds(200);

class TFileSource : public TWaveInSource {
public:
    TFileSource(int Fd, const TPcmWaveInfo& Info, const WAVEFORMATEX& Format, const TWaveInFile& File)
        : FFd(Fd), FInfo(Info), FChannels(Format.nChannels), FRate(Format.nSamplesPerSec), FLoop(File.Loop),
          FSpeed(File.Speed), FRaw(BlockFrames * Info.BlockAlign), FLeft(BlockFrames), FRight(BlockFrames) {}
    ~TFileSource() override { ::close(FFd); }
    TFileSource(const TFileSource&) = delete;
    TFileSource& operator=(const TFileSource&) = delete;

    // The pace counts from the start of the recording. On the test clock time jumps as the test moves
    // it, so the pace is never started anew there, and the clock is looked at often.
    MMRESULT Begin(TClock::time_point Started) override {
        FAnchor = Started;
        FDelivered = 0;
        return MMSYSERR_NOERROR;
    }

    void Pause() override {}

    int32_t Read(int16_t* Dest, uint32_t Frames, const std::atomic<bool>& Interrupt,
                 MMRESULT& Failure) override {
        // The frames are handed over when the last of them has been "recorded".
        const double perFrame = 1.0 / (FRate * FSpeed);
        auto dueAfter = [&](uint64_t Count) {
            return FAnchor + std::chrono::duration_cast<TClock::duration>(TSeconds(Count * perFrame));
        };
        TClock::time_point due = dueAfter(FDelivered + Frames);
        TClock::time_point now = PaceNow();
        if (now > due + CatchUpLimit && !Testclock::Active()) {
            FAnchor = now - std::chrono::duration_cast<TClock::duration>(
                                TSeconds((FDelivered + Frames) * perFrame));
            due = now;
        }
        while (now < due) {
            if (Interrupt) return 0;
            const TClock::duration look = Testclock::Active() ? std::chrono::milliseconds(1) : LongestSleep;
            std::this_thread::sleep_for(std::min<TClock::duration>(due - now, look));
            now = PaceNow();
        }
        if (!Produce(Dest, Frames)) {
            Failure = MMSYSERR_NODRIVER;
            return -1;
        }
        FDelivered += Frames;
        return static_cast<int32_t>(Frames);
    }

    uint32_t ChunkFrames() const override { return std::max<uint32_t>(FRate / 100, 1); }

private:
    // Frame Index of the file (decoding the block around it when needed); false on a read error.
    bool FrameAt(uint64_t Index, float& Left, float& Right) {
        if (Index < FBlockStart || Index >= FBlockStart + FBlockCount) {
            size_t count = static_cast<size_t>(std::min<uint64_t>(BlockFrames, FInfo.Frames - Index));
            if (!ReadAt(FFd, FRaw.data(), count * FInfo.BlockAlign,
                        FInfo.DataOffset + Index * FInfo.BlockAlign))
                return false;
            Pcmwave::DecodeFrames(FInfo, FRaw.data(), count, FLeft.data(), FRight.data());
            FBlockStart = Index;
            FBlockCount = count;
        }
        Left = FLeft[Index - FBlockStart];
        Right = FRight[Index - FBlockStart];
        return true;
    }

    // The next Frames output frames: the file resampled by linear interpolation from its rate to the
    // opened one (a copy when both are equal), silence after the end unless looping.
    bool Produce(int16_t* Dest, uint32_t Frames) {
        const uint64_t fileRate = FInfo.SampleRate;
        for (uint32_t i = 0; i < Frames; ++i, ++FOutPos) {
            float left = 0, right = 0;
            const uint64_t position = FOutPos * fileRate;
            uint64_t index = position / FRate;
            const float frac = static_cast<float>(position % FRate) / static_cast<float>(FRate);
            if (FLoop && FInfo.Frames > 0) index %= FInfo.Frames;
            if (index < FInfo.Frames) {
                if (!FrameAt(index, left, right)) return false;
                uint64_t next = index + 1 < FInfo.Frames ? index + 1 : (FLoop ? 0 : index);
                if (frac > 0 && next != index) {
                    float nextLeft, nextRight;
                    if (!FrameAt(next, nextLeft, nextRight)) return false;
                    left += frac * (nextLeft - left);
                    right += frac * (nextRight - right);
                }
            }
            if (FChannels == 1) {
                *Dest++ = ToSample(FInfo.Channels == 1 ? left : 0.5f * (left + right));
            } else {
                *Dest++ = ToSample(left);
                *Dest++ = ToSample(right);
            }
        }
        return true;
    }

    int FFd;
    TPcmWaveInfo FInfo;
    uint16_t FChannels;
    uint32_t FRate;
    bool FLoop;
    double FSpeed;
    std::vector<uint8_t> FRaw;
    std::vector<float> FLeft, FRight;
    uint64_t FBlockStart = 0;
    uint64_t FBlockCount = 0;
    uint64_t FOutPos = 0; // output frames made since the file's start
    TClock::time_point FAnchor;
    uint64_t FDelivered = 0; // frames handed over since Begin
};

MMRESULT Refuse(const TWaveInFile& File, const std::string& Why) {
    std::fprintf(stderr, "kelvor: wave-in file %s: %s\n", File.FileName.c_str(), Why.c_str());
    return MMSYSERR_NODRIVER;
}

} // namespace

bool ReadAt(int Fd, uint8_t* Dest, size_t Count, uint64_t Offset) {
    size_t done = 0;
    while (done < Count) {
        ssize_t n = ::pread(Fd, Dest + done, Count - done, static_cast<off_t>(Offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    std::memset(Dest + done, 0, Count - done);
    return true;
}

int16_t ToSample(float V) {
    return static_cast<int16_t>(std::lrint(std::clamp(V, -32768.0f, 32767.0f)));
}

int OpenWaveFile(const std::string& FileName, TPcmWaveInfo& Info, std::string& Error) {
    int fd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        Error = std::strerror(errno);
        return -1;
    }
    struct stat st {};
    std::vector<uint8_t> head;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        Error = "not a readable file";
    } else {
        head.resize(static_cast<size_t>(
            std::min<uint64_t>(static_cast<uint64_t>(st.st_size), Pcmwave::MaxHeadBytes)));
        if (!ReadAt(fd, head.data(), head.size(), 0)) Error = std::strerror(errno);
    }
    if (Error.empty())
        Error = Pcmwave::ParseHeader(head.data(), head.size(), static_cast<uint64_t>(st.st_size), Info);
    if (!Error.empty()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

MMRESULT OpenFileSource(const TWaveInFile& File, const WAVEFORMATEX& Format,
                        std::unique_ptr<TWaveInSource>& Source) {
    TPcmWaveInfo info;
    std::string error;
    const int fd = OpenWaveFile(File.FileName, info, error);
    if (fd < 0) return Refuse(File, error);
    Source = std::make_unique<TFileSource>(fd, info, Format, File);
    return MMSYSERR_NOERROR;
}

} // namespace Mmsystem
