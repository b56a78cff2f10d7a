// The start-up's recovery of SAME alerts that were being received when the program ended without
// closing them (killed, a crash, a power cut): their voice recordings and reports are kept as
// incomplete alerts rather than left as temporary files or thrown away.
#include "receiver/app/rxreceiver.h"
#include "receiver/audio/wavwrite.h"
#include "receiver/decoders/samedecoder.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

using namespace Sysutils;
using namespace Rxstore;

namespace {

// The stem of a voice recording's temporary file or of the report kept beside it: the prefix, digits,
// then ".WAV" or ".TXT" (any case); empty for any other name.
std::string VoiceTemporaryStem(std::string_view Name) {
    const std::string_view prefix = TSameDecoder::VoiceTempPrefix;
    if (Name.size() <= prefix.size() + 4 || Name.substr(0, prefix.size()) != prefix) return std::string();
    const AnsiString ext(Name.substr(Name.size() - 4));
    if (!AnsiSameText(ext, ".WAV") && !AnsiSameText(ext, ".TXT")) return std::string();
    const std::string_view digits = Name.substr(prefix.size(), Name.size() - prefix.size() - 4);
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::string();
    return std::string(Name.substr(0, Name.size() - 4));
}

// A line "YYMMDD-hhmmss" of the report file as a time; false when it is none.
bool ParseStamp(std::string_view Line, SYSTEMTIME& Time) {
    if (Line.size() != 13 || Line[6] != '-') return false;
    int32_t v[6];
    for (int32_t i = 0; i < 6; ++i) {
        const size_t at = size_t(i < 3 ? 2 * i : 2 * i + 1);
        if (!std::isdigit(uint8_t(Line[at])) || !std::isdigit(uint8_t(Line[at + 1]))) return false;
        v[i] = (Line[at] - '0') * 10 + (Line[at + 1] - '0');
    }
    if (v[1] < 1 || v[1] > 12 || v[2] < 1 || v[2] > 31 || v[3] > 23 || v[4] > 59 || v[5] > 59) return false;
    Time = SYSTEMTIME{};
    Time.wYear = uint16_t(2000 + v[0]);
    Time.wMonth = uint16_t(v[1]);
    Time.wDay = uint16_t(v[2]);
    Time.wHour = uint16_t(v[3]);
    Time.wMinute = uint16_t(v[4]);
    Time.wSecond = uint16_t(v[5]);
    return true;
}

// What the report file kept: the report, and the times the message was stamped (local and UTC).
struct TKeptReport {
    bool Stamped = false;
    SYSTEMTIME Local{};
    SYSTEMTIME Utc{};
    AnsiString Report;
};

TKeptReport ReadKeptReport(const AnsiString& Path) {
    TKeptReport r;
    std::FILE* f = std::fopen(NativePath(Path).c_str(), "rb");
    if (!f) return r;
    // The decoder keeps at most MaxReportLength characters of report after the stamps: a larger file
    // is read that far.
    constexpr size_t MostKept = TSameDecoder::MaxReportLength + 64;
    std::string text;
    char chunk[4096];
    for (size_t n; text.size() < MostKept && (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;)
        text.append(chunk, std::min(n, MostKept - text.size()));
    std::fclose(f);
    // Two stamp lines, then the report; a file cut short in its stamps is all report.
    const size_t first = text.find("\r\n"),
                 second = first == std::string::npos ? first : text.find("\r\n", first + 2);
    if (second != std::string::npos && ParseStamp(std::string_view(text).substr(0, first), r.Local) &&
        ParseStamp(std::string_view(text).substr(first + 2, second - first - 2), r.Utc)) {
        r.Stamped = true;
        text.erase(0, second + 2);
    }
    r.Report = text;
    return r;
}

// The bytes of sound a recording holds after the header its writer starts with (a whole number of
// samples); 0 when the file is shorter or holds another header.
uint32_t RecordedBytes(int Fd) {
    struct stat st {};
    uint8_t h[Wavwrite::HeaderSize];
    if (::fstat(Fd, &st) != 0 || st.st_size < int64_t(sizeof h) ||
        ::pread(Fd, h, sizeof h, 0) != ssize_t(sizeof h))
        return 0;
    const auto u16 = [&](size_t At) { return uint32_t(h[At] | h[At + 1] << 8); };
    if (std::memcmp(h, "RIFF", 4) != 0 || std::memcmp(h + 8, "WAVEfmt ", 8) != 0 || u16(16) != 16 ||
        u16(18) != 0 || u16(20) != 1 || std::memcmp(h + 36, "data", 4) != 0)
        return 0;
    const uint32_t align = std::max<uint32_t>(u16(32), 1);
    const uint64_t bytes = std::min<uint64_t>(uint64_t(st.st_size) - sizeof h, TWaveWrite::MaxRiffSize - 36);
    return uint32_t(bytes - bytes % align);
}

// Writes the two sizes of the header for Bytes of sound and flushes the file to the disk.
bool MakeHeaderWhole(int Fd, uint32_t Bytes) {
    const auto put = [Fd](uint32_t Value, off_t At) {
        const uint8_t b[4] = {uint8_t(Value), uint8_t(Value >> 8), uint8_t(Value >> 16),
                              uint8_t(Value >> 24)};
        return ::pwrite(Fd, b, 4, At) == 4;
    };
    return put(Bytes + 36, 4) && put(Bytes, 40) && ::fsync(Fd) == 0;
}

// The time a file was last written, UTC or local.
SYSTEMTIME FileTime(const AnsiString& Path, bool Utc) {
    struct stat st {};
    const std::time_t when = ::stat(NativePath(Path).c_str(), &st) == 0 ? st.st_mtime : std::time(nullptr);
    std::tm tm{};
    if (Utc)
        ::gmtime_r(&when, &tm);
    else
        ::localtime_r(&when, &tm);
    SYSTEMTIME t{};
    t.wYear = uint16_t(tm.tm_year + 1900);
    t.wMonth = uint16_t(tm.tm_mon + 1);
    t.wDay = uint16_t(tm.tm_mday);
    t.wHour = uint16_t(tm.tm_hour);
    t.wMinute = uint16_t(tm.tm_min);
    t.wSecond = uint16_t(std::min(tm.tm_sec, 59));
    return t;
}

} // namespace

int32_t TRxReceiver::RecoverAlerts() {
    // Each stem's recording and kept report (the first name found of each), in the order of the stems.
    std::map<std::string, std::pair<AnsiString, AnsiString>> alerts;
    if (DIR* dir = ::opendir(NativePath(MessagesFolder).c_str())) {
        while (const dirent* e = ::readdir(dir)) {
            const std::string_view name = e->d_name;
            const std::string stem = VoiceTemporaryStem(name);
            if (stem.empty()) continue;
            auto& [voice, kept] = alerts[stem];
            AnsiString& path = AnsiSameText(AnsiString(name.substr(stem.size())), ".WAV") ? voice : kept;
            if (path.empty()) path = AnsiString(MessagesFolder) + "\\" + AnsiString(name);
        }
        ::closedir(dir);
    }
    int32_t stored = 0;
    for (const auto& [stem, files] : alerts)
        stored += RecoverAlert(files.first, files.second);
    return stored;
}

bool TRxReceiver::RecoverAlert(const AnsiString& Voice, const AnsiString& Kept) {
    // A writer that is alive holds its recording locked (another receiver on the same folder): its
    // alert is its own. One that died holds nothing.
    int fd = -1;
    if (!Voice.empty()) {
        fd = ::open(NativePath(Voice).c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) return false;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return false;
        }
    }
    struct TCloseFile {
        int Fd;
        ~TCloseFile() {
            if (Fd >= 0) ::close(Fd);
        }
    } closeFile{fd};
    const TKeptReport kept = Kept.empty() ? TKeptReport() : ReadKeptReport(Kept);
    const uint32_t bytes = fd >= 0 ? RecordedBytes(fd) : 0;
    const auto removeBoth = [&] {
        if (!Voice.empty()) DeleteFile(Voice);
        if (!Kept.empty()) DeleteFile(Kept);
    };
    // Nothing to keep: no sound, no text (a writer killed as it opened the file).
    if (bytes == 0 && kept.Report.empty()) {
        removeBoth();
        return false;
    }
    // Named by the time the message was stamped, as its own close would have named it; without the
    // report's stamps, by the time the recording was last written.
    const SYSTEMTIME from =
        kept.Stamped ? (UseUTC ? kept.Utc : kept.Local) : FileTime(Voice.empty() ? Kept : Voice, UseUTC != 0);
    SYSTEMTIME named;
    if (!FreeStoreTime(from, {{"", "TXT"}, {"", "WAV"}}, named)) return false;
    // The files stay where they are for the next start when the store cannot take them now.
    TStoreFailure failure;
    if (bytes > 0) {
        if (!MakeHeaderWhole(fd, bytes) || !MoveIntoStore(Voice, MessagePath(named, "", "WAV"), failure))
            return false;
    } else if (!Voice.empty()) {
        DeleteFile(Voice);
    }
    if (!WriteStoreFile(MessagePath(named, "", "TXT"), kept.Report + RecoveredAlertText, false, failure))
        return false;
    if (!Kept.empty()) DeleteFile(Kept);
    return true;
}
