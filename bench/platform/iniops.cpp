// iniops: one operation of the platform INI file on a file it writes first (a tool for whole-process
// measurements of the INI file's operations; not part of the program).
//
//   iniops make-lines LINES FILE          writes FILE: the section "Key0" with the key "Name0", then LINES
//                                         lines of six control bytes (8 bytes with their line end)
//   iniops make-sections N KEYS FILE      writes FILE: the sections "Key0" to "Key<N-1>", section i
//                                         with the KEYS keys "Name<j>=<i>"
//   iniops make-settings FILE             writes FILE: a settings file of the receiver's size (six
//                                         sections, 98 keys, 1.6 KB)
//   iniops write FILE SECTION KEY VALUE   one WriteString
//   iniops sections FILE                  ReadSections, and prints how many there are
//   iniops read-write FILE SECTION KEY NEWKEY VALUE
//                                         ReadString(SECTION, KEY), then WriteString(SECTION, NEWKEY,
//                                         VALUE); prints what was read, whether the write was refused and
//                                         the file's size after it
//   iniops read-settings FILE ROUNDS      ROUNDS times: a new TIniFile on FILE reads every key of every
//                                         section (ReadSections, ReadSection, ReadString), as a program
//                                         reads its settings at start; prints the keys read
#include "bench/platform/inifiles_cases.h"
#include "platform/rtl/inifiles.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace {

bool Is(const char* Arg, const char* Name) {
    return std::strcmp(Arg, Name) == 0;
}

long Count(const char* Arg) {
    return std::strtol(Arg, nullptr, 10);
}

int Write(const std::string& Path, const std::string& Text) {
    std::ofstream out(Path, std::ios::binary | std::ios::trunc);
    out << Text;
    return out ? 0 : 1;
}

// Six sections of the receiver's shapes: numbers, fonts, a quoted text, filters.
std::string Settings() {
    std::string text = "[Main]\r\n";
    for (int i = 0; i < 48; ++i)
        text += "Setting" + std::to_string(i) + "=" + std::to_string(i * 37 % 1000) + "\r\n";
    text += "SamplingFreq=11024.73\r\nCommentText=\"Received with Kelvor\"\r\n\r\n[Layout]\r\n";
    for (const char* key : {"Left", "Top", "Height", "Width", "SpectrumHeight", "RxHeight"})
        text += std::string(key) + "=" + std::to_string(std::strlen(key) * 97) + "\r\n";
    for (const char* font : {"RxFont", "MessageFont"})
        text += "\r\n[" + std::string(font) +
                "]\r\nName=\"Courier New\"\r\nCharset=0\r\nColor=-2147483640\r\nHeight=-13\r\nPitch=0\r\n"
                "Size=10\r\nStyle=0\r\nBackColor=-2147483643\r\n";
    text += "\r\n[RTTY]\r\nSamplingFreq11025=11024.73\r\nSamplingFreq8000=7999.8\r\n\r\n[Filters]\r\n";
    for (int i = 0; i < 24; ++i)
        text += "IdFilter" + std::to_string(i) + "=ID" + std::to_string(i) + "\r\n";
    return text;
}

int ReadSettings(const char* File, long Rounds) {
    long keys = 0;
    for (long r = 0; r < Rounds; ++r) {
        TIniFile ini(File);
        TStringList sections, names;
        ini.ReadSections(&sections);
        for (int s = 0; s < sections.GetCount(); ++s) {
            ini.ReadSection(sections.Get(s), &names);
            for (int k = 0; k < names.GetCount(); ++k, ++keys)
                if (ini.ReadString(sections.Get(s), names.Get(k), "").empty()) return 1;
        }
    }
    std::printf("%ld keys read\n", keys);
    return 0;
}

int ReadWrite(char** Args) {
    TIniFile ini(Args[2]);
    std::printf("read: \"%s\"\n", ini.ReadString(Args[3], Args[4], "(the default)").c_str());
    try {
        ini.WriteString(Args[3], Args[5], Args[6]);
        std::printf("written\n");
    } catch (const EIniFileException& e) {
        std::printf("refused: %s\n", e.Message().c_str());
    }
    struct stat st {};
    ::stat(Args[2], &st);
    std::printf("the file holds %lld bytes\n", static_cast<long long>(st.st_size));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && Is(argv[1], "make-lines")) return Write(argv[3], Inicases::ControlLines(Count(argv[2])));
    if (argc == 5 && Is(argv[1], "make-sections"))
        return Write(argv[4], Inicases::Sections(Count(argv[2]), Count(argv[3])));
    if (argc == 3 && Is(argv[1], "make-settings")) return Write(argv[2], Settings());
    if (argc == 4 && Is(argv[1], "read-settings")) return ReadSettings(argv[2], Count(argv[3]));
    if (argc == 7 && Is(argv[1], "read-write")) return ReadWrite(argv);
    if (argc == 6 && Is(argv[1], "write")) {
        TIniFile(argv[2]).WriteString(argv[3], argv[4], argv[5]);
        return 0;
    }
    if (argc == 3 && Is(argv[1], "sections")) {
        TStringList sections;
        TIniFile(argv[2]).ReadSections(&sections);
        std::printf("%d sections\n", sections.GetCount());
        return 0;
    }
    std::fprintf(stderr,
                 "usage: iniops make-lines LINES FILE | make-sections N KEYS FILE | make-settings FILE | "
                 "write FILE SECTION KEY VALUE | sections FILE | read-write FILE SECTION KEY NEWKEY "
                 "VALUE | read-settings FILE ROUNDS\n");
    return 2;
}
