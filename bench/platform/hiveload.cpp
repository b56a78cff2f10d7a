// hiveload: reads a registry hive whose one key holds many values or many sub-keys, through the
// registry as a program does (a tool for whole-process measurements of reading hives; not part of the
// program).
//
//   hiveload make VALUES FOLDER      writes FOLDER/HKEY_CURRENT_USER.hive: the key "Many" with VALUES
//                                    string values, as the registry writes them
//   hiveload load FOLDER             opens the key "Many" there and counts its values
//   hiveload make-keys KEYS FOLDER   the same hive with KEYS sub-keys of "Many" instead of values
//   hiveload list FOLDER             lists the sub-keys of "Many" (TRegistry::GetKeyNames) and counts them
//   hiveload delete FOLDER           deletes "Many" with all its sub-keys (TRegistry::DeleteKey)
#include "platform/rtl/registry.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

bool Is(const char* Arg, const char* Name) {
    return std::strcmp(Arg, Name) == 0;
}

// Writes the hive of the key "Many" holding Count values or sub-keys.
int MakeHive(bool Keys, long Count, const std::string& Folder) {
    std::ofstream out(Folder + "/HKEY_CURRENT_USER.hive", std::ios::binary);
    out << "KELVOR REGISTRY HIVE 1\n[]\n[Many]\n";
    for (long i = 0; i < Count; ++i) {
        if (Keys)
            out << "[Many\\Setting" << i << "]\n";
        else
            out << "\"Setting" << i << "\"=1:\"value " << i << "\"\n";
    }
    out << "END\n";
    return out ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && (Is(argv[1], "make") || Is(argv[1], "make-keys")))
        return MakeHive(Is(argv[1], "make-keys"), std::strtol(argv[2], nullptr, 10), argv[3]);
    if (argc != 3 || !(Is(argv[1], "load") || Is(argv[1], "list") || Is(argv[1], "delete"))) {
        std::fprintf(stderr, "usage: hiveload make VALUES FOLDER | hiveload load FOLDER | hiveload make-keys "
                             "KEYS FOLDER | hiveload list FOLDER | hiveload delete FOLDER\n");
        return 2;
    }
    Registry::SetHiveFolder(argv[2]);
    TRegistry r;
    if (Is(argv[1], "delete")) {
        if (!r.DeleteKey("\\Many")) {
            std::fprintf(stderr, "hiveload: the key \"Many\" in %s was not deleted\n", argv[2]);
            return 1;
        }
        return 0;
    }
    if (!r.OpenKeyReadOnly("\\Many")) {
        std::fprintf(stderr, "hiveload: no key \"Many\" in %s\n", argv[2]);
        return 1;
    }
    if (Is(argv[1], "list")) {
        TStringList names;
        r.GetKeyNames(&names);
        std::printf("%d sub-keys\n", names.Count());
        return 0;
    }
    TRegKeyInfo info;
    r.GetKeyInfo(info);
    std::printf("%d values\n", info.NumValues);
    return 0;
}
