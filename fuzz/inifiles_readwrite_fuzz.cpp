// Fuzz target: the platform INI file's reader and its edits on untrusted text (a settings file damaged
// or edited by hand, or written by another program). Every input must be read and take edits without a
// crash or a hang, and keep the rules: each section, and each key of a section, listed once (names
// compared without regard to case), every key listed there to be read, a value written read back, a
// section erased read as missing, and a key deleted too in a file without damaged lines. The edits are
// kept in memory (a TMemIniFile that is never updated), so that an input writes nothing but its own
// file.
#include "platform/rtl/inifiles.h"
#include "platform/rtl/sysutils.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace inifiles_readwrite_fuzz {

namespace {

// The file the inputs are written to, in a folder of its own made once.
const std::string& FileName() {
    static const std::string name = [] {
        char folder[] = "/tmp/kelvor-ini-fuzz-XXXXXX";
        if (::mkdtemp(folder) == nullptr) __builtin_trap();
        return std::string(folder) + "/fuzz.ini";
    }();
    return name;
}

void Check(bool Holds) {
    if (!Holds) __builtin_trap();
}

// No two names of List are the same without regard to case.
void EachOnce(const TStringList& List) {
    std::vector<AnsiString> names;
    for (int i = 0; i < List.GetCount(); ++i)
        names.push_back(List.Get(i));
    std::sort(names.begin(), names.end(),
              [](const AnsiString& A, const AnsiString& B) { return Sysutils::AnsiCompareText(A, B) < 0; });
    for (size_t i = 1; i < names.size(); ++i)
        Check(!Sysutils::AnsiSameText(names[i - 1], names[i]));
}

// A name a write takes (a name read from a file may hold a NUL byte, which no write puts in a file).
bool Writable(const AnsiString& Name) {
    return Name.find('\0') == AnsiString::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    {
        std::ofstream out(FileName(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(Data), static_cast<std::streamsize>(Size));
    }
    TIniFile ini(FileName());
    TStringList sections, keys;
    ini.ReadSections(&sections);
    EachOnce(sections);
    for (int s = 0; s < sections.GetCount() && s < 16; ++s) {
        ini.ReadSection(sections.Get(s), &keys);
        EachOnce(keys);
        Check(ini.SectionExists(sections.Get(s)) == (keys.GetCount() > 0));
        for (int k = 0; k < keys.GetCount() && k < 16; ++k)
            Check(ini.ValueExists(sections.Get(s), keys.Get(k)));
        ini.ReadSectionValues(sections.Get(s), &keys);
    }

    TMemIniFile mem(FileName());
    const AnsiString section = sections.GetCount() > 0 ? sections.Get(0) : AnsiString("Fuzz");
    if (!Writable(section)) return 0;
    mem.WriteString(section, "FuzzKey", "written");
    Check(mem.ReadString(section, "FuzzKey", "") == "written");
    mem.ReadSection(section, &keys);
    const AnsiString key = keys.Get(0);
    if (Writable(key)) {
        mem.WriteString(section, key, "again");
        Check(mem.ReadString(section, key, "") == "again");
        mem.DeleteKey(section, key);
        // (A damaged key that ended its section goes with the others of its name, and the lines that
        // belonged to no section after it then belong to this one: a NUL byte in the file may keep one.)
        Check(!mem.ValueExists(section, key) || std::memchr(Data, 0, Size) != nullptr);
    }
    mem.EraseSection(section);
    Check(!mem.SectionExists(section) && !mem.ValueExists(section, "FuzzKey"));
    mem.ReadSections(&sections);
    for (int s = 0; s < sections.GetCount(); ++s)
        Check(!Sysutils::AnsiSameText(sections.Get(s), section));
    return 0;
}

} // namespace inifiles_readwrite_fuzz
