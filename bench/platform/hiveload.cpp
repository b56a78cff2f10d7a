// hiveload: reads a registry hive whose one key holds many values, through the registry as a program
// does (a tool for whole-process measurements of reading hives; not part of the program).
//
//   hiveload make VALUES FOLDER   writes FOLDER/HKEY_CURRENT_USER.hive: the key "Many" with VALUES
//                                 string values, as the registry writes them
//   hiveload load FOLDER          opens the key "Many" there and counts its values
#include "platform/rtl/registry.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "make") == 0) {
        const long values = std::strtol(argv[2], nullptr, 10);
        std::ofstream out(std::string(argv[3]) + "/HKEY_CURRENT_USER.hive", std::ios::binary);
        out << "KELVOR REGISTRY HIVE 1\n[]\n[Many]\n";
        for (long i = 0; i < values; ++i)
            out << "\"Setting" << i << "\"=1:\"value " << i << "\"\n";
        out << "END\n";
        return 0;
    }
    if (argc != 3 || std::strcmp(argv[1], "load") != 0) {
        std::fprintf(stderr, "usage: hiveload make VALUES FOLDER | hiveload load FOLDER\n");
        return 2;
    }
    Registry::SetHiveFolder(argv[2]);
    TRegistry r;
    if (!r.OpenKeyReadOnly("\\Many")) {
        std::fprintf(stderr, "hiveload: no key \"Many\" in %s\n", argv[2]);
        return 1;
    }
    TRegKeyInfo info;
    r.GetKeyInfo(info);
    std::printf("%d values\n", info.NumValues);
    return 0;
}
