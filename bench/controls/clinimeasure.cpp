// Writes settings files of a hostile shape and loads and saves settings files with the settings store
// (a measurement tool for the figures of the closing notes, run under /usr/bin/time -v).
//
//   clinimeasure deep FILE [SECTIONS [DEPTH]]  a text file of SECTIONS sections (default 1000), each
//                                              header a key path DEPTH levels deep (default 1000) with
//                                              one value: "[S<i>\k\k...]" and "V=1"
//   clinimeasure load FILE [binary]            loads FILE; prints the keys and values it holds
//   clinimeasure save FILE OUT [binary]        loads FILE and saves the store to OUT
// A load or save that fails prints its error and exits with 1.
#include "controls/foundation/clini.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

void Count(const TClIniEntry& Entry, int64_t& Keys, int64_t& Values) {
    for (int32_t i = 0; i < Entry.GetSubCount(); ++i) {
        const TClIniEntry& sub = *Entry.GetSub(i);
        if (sub.GetIsKey()) ++Keys;
        if (sub.GetValueType() != evtUnknown) ++Values;
        Count(sub, Keys, Values);
    }
}

int WriteDeep(const char* Name, int Sections, int Depth) {
    std::ofstream out(Name, std::ios::binary | std::ios::trunc);
    for (int s = 0; s < Sections; ++s) {
        std::string header = "[S" + std::to_string(s);
        for (int d = 1; d < Depth; ++d)
            header += "\\k";
        out << header << "]\r\nV=1\r\n";
    }
    return out ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "deep") == 0)
        return WriteDeep(argv[2], argc >= 4 ? std::atoi(argv[3]) : 1000,
                         argc >= 5 ? std::atoi(argv[4]) : 1000);
    const bool load = argc >= 3 && std::strcmp(argv[1], "load") == 0;
    const bool save = argc >= 4 && std::strcmp(argv[1], "save") == 0;
    if (!load && !save) {
        std::fprintf(stderr, "usage: clinimeasure deep FILE [SECTIONS [DEPTH]] | load FILE [binary] | "
                             "save FILE OUT [binary]\n");
        return 2;
    }
    const int options = load ? 3 : 4;
    TClIniFile ini(nullptr);
    ini.SetBinaryMode(argc > options && std::strcmp(argv[options], "binary") == 0);
    ini.SetPath(argv[2]);
    try {
        ini.Load();
        int64_t keys = 0, values = 0;
        Count(*ini.GetRoot(), keys, values);
        std::printf("loaded %lld keys, %lld values\n", static_cast<long long>(keys),
                    static_cast<long long>(values));
        if (save) {
            ini.SetPath(argv[3]);
            ini.Save();
            std::printf("saved\n");
        }
    } catch (const Exception& e) {
        std::printf("%s\n", e.Message().c_str());
        return 1;
    }
    return 0;
}
