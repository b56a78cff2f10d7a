// Integer, range and byte-order routines, platform facts and text forms of values.
#include "controls/foundation/cltools.h"

#include "controls/foundation/cltools_internal.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Independent helpers for numbers, byte order and text sit here beside a few calls into the POSIX
// system. The version flags are worked out at compile time. RunProgram cuts its parameters with
// SplitCommandLine, hands them to posix_spawnp and leaves a detached thread to collect the ended
// child. RectToString and StringToRect, like StrFloat and ValFloat, write and read the same text
// form, so each pair must change together. POSIX leaves the declaration of environ to the program;
// it is passed on so that the child inherits the environment.
extern char** environ;

namespace Cltools {

namespace {
// Being constexpr, it lets the flags below be initialised before any code runs, so start-up code
// in other units can already read them.
constexpr Internal::TVersionFlags Version = Internal::VersionFlagsFor(
    Internal::PlatformId, Internal::MajorVersion, Internal::MinorVersion, Internal::BuildNumber);
} // namespace

bool IsWin95 = Version.Win95;
bool IsWin95OSR2 = Version.Win95OSR2;
bool IsWin98 = Version.Win98;
bool IsWin98Up = Version.Win98;
bool IsWinME = Version.WinME;
bool IsWinNT = Version.WinNT;
bool IsWinNTUp = Version.WinNT;
bool IsWin2000 = Version.Win2000;
bool IsWinXP = Version.WinXP;
bool IsWinXPUp = Version.WinXPUp;
bool IsWin2000Up = Version.Win2000Up;

int32_t Min(int32_t A, int32_t B) {
    return B < A ? B : A;
}
int32_t Max(int32_t A, int32_t B) {
    return A < B ? B : A;
}
int32_t Sign(int32_t A) {
    return A < 0 ? -1 : A > 0 ? 1 : 0;
}
bool InRange(int32_t Low, int32_t High, int32_t Value) {
    return Low <= Value && Value <= High;
}
bool InRangeF(double Low, double High, double Value) {
    return Low <= Value && Value <= High;
}
bool RangesIntersect(int32_t A1, int32_t A2, int32_t B1, int32_t B2) {
    // Each range is first put in order: 5..1 and 5..9 meet at 5, as 1 <= 9 and 5 <= 5.
    return Min(A1, A2) <= Max(B1, B2) && Min(B1, B2) <= Max(A1, A2);
}
bool IsBIn(int32_t Index, uint8_t B) {
    // The range test comes first because shifting by a negative count is undefined. For B = 5,
    // Index 3 reads bit 2 and gives true.
    return Index >= 1 && Index <= 8 && ((B >> (Index - 1)) & 1) != 0;
}

void CenterRects(int32_t W1, int32_t W2, int32_t H1, TRect& R, int32_t H2) {
    // A width of 10 in 30 gives Left 15 - 5 = 10 and Right 19. A block wider than the area starts
    // at 0 and is cut to it: 40 in 30 gives 0 to 29.
    R.Left = Max(W2 / 2 - W1 / 2, 0);
    R.Right = Min(R.Left + W1 - 1, R.Left + W2 - 1);
    R.Top = Max(H2 / 2 - H1 / 2, 0);
    R.Bottom = Min(R.Top + H1 - 1, R.Top + H2 - 1);
}

uint16_t swapInt16(uint16_t Value) {
    return static_cast<uint16_t>((Value >> 8) | (Value << 8));
}

int32_t swapInt32(int32_t Value) {
    // Shifting as unsigned brings in zeros from the left, where a negative signed value would
    // bring in ones: 0x11223344 becomes 0x44332211.
    auto v = static_cast<uint32_t>(Value);
    return static_cast<int32_t>((v >> 24) | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | (v << 24));
}

double SwapDouble(double Value) {
    uint8_t b[8];
    std::memcpy(b, &Value, 8);
    std::reverse(b, b + 8);
    double out;
    std::memcpy(&out, b, 8);
    return out;
}

namespace Internal {

// Blanks split only outside quotes, and the quotes themselves are dropped, even within a word: d"e
// f" is the one argument de f. A quote left open runs to the end of the line.
std::vector<AnsiString> SplitCommandLine(const AnsiString& CommandLine) {
    std::vector<AnsiString> args;
    size_t i = 0;
    while (i < CommandLine.size()) {
        while (i < CommandLine.size() && (CommandLine[i] == ' ' || CommandLine[i] == '\t'))
            ++i;
        if (i >= CommandLine.size()) break;
        AnsiString arg;
        bool quoted = false;
        for (; i < CommandLine.size(); ++i) {
            char c = CommandLine[i];
            if (c == '"') {
                // Inside quotes a doubled quote stands for one literal quote: "say ""hi""" gives
                // say "hi".
                if (quoted && i + 1 < CommandLine.size() && CommandLine[i + 1] == '"') {
                    arg += '"';
                    ++i;
                } else {
                    quoted = !quoted;
                }
            } else if (!quoted && (c == ' ' || c == '\t')) {
                break;
            } else {
                arg += c;
            }
        }
        // Added even when empty, so that "" passes an empty argument.
        args.push_back(arg);
    }
    return args;
}

} // namespace Internal

HANDLE RunProgram(const AnsiString& Program, const AnsiString& Parameters, const AnsiString& Folder) {
    if (Program.empty()) return nullptr;
    // The arguments are held in strings of their own size: no length limit and no truncation.
    std::vector<AnsiString> args{Sysutils::NativePath(Program)};
    for (auto& a : Internal::SplitCommandLine(Parameters))
        args.push_back(a);
    // The pointers lead into the strings of args, so they are taken only once that list is
    // complete; adding to it later could move the strings and leave the pointers dangling.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    AnsiString folder = Sysutils::NativePath(Folder);
    // The folder changes in the child only; this process keeps its own.
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = 0;
    // A name without a slash is looked up in PATH. The call returns its error number directly.
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return nullptr;
    // Nobody waits for the child through the handle: a detached waiter reaps it when it ends.
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
    return reinterpret_cast<HANDLE>(static_cast<intptr_t>(pid));
}

bool SetPrivilege(const AnsiString& Name, bool Enable) {
    // The privileges of the platform's token model; the superuser holds them all, nobody else any.
    static const char* const Known[] = {
        "SeBackupPrivilege",
        "SeChangeNotifyPrivilege",
        "SeCreatePagefilePrivilege",
        "SeDebugPrivilege",
        "SeIncreaseQuotaPrivilege",
        "SeLoadDriverPrivilege",
        "SeRestorePrivilege",
        "SeSecurityPrivilege",
        "SeShutdownPrivilege",
        "SeSystemEnvironmentPrivilege",
        "SeSystemtimePrivilege",
        "SeTakeOwnershipPrivilege",
        "SeTcbPrivilege",
        "SeRemoteShutdownPrivilege",
        "SeIncreaseBasePriorityPrivilege",
    };
    bool known = std::any_of(std::begin(Known), std::end(Known),
                             [&](const char* k) { return Sysutils::SameText(Name, k); });
    (void)Enable;
    // Switching a privilege the process does not hold is a failure, whichever way it goes.
    return known && geteuid() == 0;
}

AnsiString GetComputerName() {
    long max = sysconf(_SC_HOST_NAME_MAX);
    std::vector<char> buf(static_cast<size_t>(max > 0 ? max : 255) + 1, '\0');
    // The last byte of the zeroed buffer is not offered to the call, so the name stays terminated
    // even if it is cut.
    if (gethostname(buf.data(), buf.size() - 1) != 0) return AnsiString();
    return AnsiString(buf.data());
}

AnsiString RectToString(const TRect& Rect) {
    return std::to_string(Rect.Left) + "," + std::to_string(Rect.Top) + "," + std::to_string(Rect.Right) +
           "," + std::to_string(Rect.Bottom);
}

void StringToRect(const AnsiString& S, TRect& R) {
    // Fields are stored one by one as they are read, so an early end keeps the earlier ones: "1,2"
    // sets Left to 1 and leaves Top alone, as no comma follows the 2.
    int32_t* fields[4] = {&R.Left, &R.Top, &R.Right, &R.Bottom};
    AnsiString rest = S;
    for (int i = 0; i < 4; ++i) {
        AnsiString item;
        if (i < 3) {
            // An item counts only with a comma after it: without one the parse ends here.
            size_t comma = rest.find(',');
            if (comma == AnsiString::npos) return;
            item = rest.substr(0, comma);
            rest = rest.substr(comma + 1);
        } else {
            // The fourth item takes all that is left, so a fifth number makes it invalid:
            // "1,2,3,4,5" leaves "4,5" here and empties R.
            item = rest;
        }
        if (item.empty()) return;
        int32_t v;
        if (!Sysutils::TryStrToInt(item, v)) {
            R = TRect{};
            return;
        }
        *fields[i] = v;
    }
}

TRect StringToRect(const AnsiString& S) {
    TRect r;
    StringToRect(S, r);
    return r;
}

AnsiString StrFloat(double Value) {
    // The text is not the number in decimal but its stored bits, which makes the round trip exact.
    // On a little-endian machine halves[0] is the low half: 1.0 gives "0.1072693248".
    int32_t halves[2];
    std::memcpy(halves, &Value, 8);
    return std::to_string(halves[0]) + "." + std::to_string(halves[1]);
}

void ValFloat(const AnsiString& S, double& Value, int32_t& Code) {
    size_t dot = S.find('.');
    if (dot == AnsiString::npos) {
        Code = -1;
        return;
    }
    // Position of the dot counted from 1, as used in Code.
    auto p = static_cast<int32_t>(dot) + 1;
    if (p == 1 || p >= static_cast<int32_t>(S.size())) {
        Code = p;
        return;
    }
    int32_t low = 0, high = 0;
    int code = 0;
    System::Val(std::string_view(S).substr(0, dot), low, code);
    if (code != 0) {
        Code = code;
        return;
    }
    System::Val(std::string_view(S).substr(dot + 1), high, code);
    if (code != 0) {
        // The position within the second half is moved to one in S: in "12.3x" the dot is at 3 and
        // the bad character at 2 after it, which gives 5.
        Code = code + p;
        return;
    }
    int32_t halves[2] = {low, high};
    // Value is written only here, so every failure leaves it as it was.
    std::memcpy(&Value, halves, 8);
    Code = 0;
}

void encode_line(const void* Buffer, int32_t Count, AnsiString& Line) {
    Count = std::clamp(Count, 0, 255);
    const auto* p = static_cast<const uint8_t*>(Buffer);
    Line.assign(1, '\0');
    auto put = [&](uint32_t v) { Line += static_cast<char>(v == 0 ? 96 : 32 + v); };
    uint32_t acc = 0;
    int bits = 0;
    for (int32_t i = 0; i < Count; ++i) {
        // Old bits shifted out at the top do no harm: fewer than 6 are still waiting at this
        // point, and the mask keeps just the 6 that are written. The bytes of "Cat" give 16, 54, 5
        // and 52, written as "0V%T".
        acc = (acc << 8) | p[i];
        bits += 8;
        while (bits >= 6) {
            bits -= 6;
            put((acc >> bits) & 63);
        }
    }
    // The last 2 or 4 bits are filled with zeros on the right, without padding characters: 1 byte
    // gives 2 characters and 2 bytes give 3.
    if (bits > 0) put((acc << (6 - bits)) & 63);
}

} // namespace Cltools
