// Writes settings files of a hostile shape and loads and saves settings files with the settings store
// (a measurement tool for the figures of the closing notes, run under /usr/bin/time -v).
//
//   clinimeasure deep FILE [SECTIONS [DEPTH]]  a text file of SECTIONS sections (default 1000), each
//                                              header a key path DEPTH levels deep (default 1000) with
//                                              one value: "[S<i>\k\k...]" and "V=1"
//   clinimeasure write FILE SHAPE N [binary]   writes N values of SHAPE through the store's API and
//                                              saves them to FILE: "shortest" (empty strings named "0",
//                                              "1", ... "ZZZZ" in the root), "keys2" (N keys "\K<i>"
//                                              of values A=1 and B=1), "keys1" (N keys of A=1), "named"
//                                              (Name<i>=value<i>), "digits" (integers 0 to 9), "bools"
//                                              (Booleans), "empty" (empty strings named V<i>),
//                                              "long" (strings of 1,000 bytes named V<i>)
//   clinimeasure names FILE N crafted|ordinary a text file of one section "[S]" of N values "<name>=<i>",
//                                              each name of 11 characters "K" and ten digits: ordinary
//                                              names count up; crafted ones are chosen so that the
//                                              fixed hash an earlier index of a key's children used
//                                              (FNV-1a, its bits mixed) puts them all in one run of
//                                              slots of the table a load of N values makes
//   clinimeasure load FILE [binary]            loads FILE; prints the keys and values it holds
//   clinimeasure save FILE OUT [binary]        loads FILE and saves the store to OUT
// A load or save that fails prints its error and exits with 1.
#include "controls/foundation/clini.h"
#include "tests/controls/foundation/clini_craftednames.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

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

int WriteNames(const char* Name, int64_t N, bool Crafted) {
    // Crafted names fall into the first 512th part of the table a load of N values makes (one slot at
    // least).
    const uint32_t slots = ClIniCrafted::TableSlots(N);
    const std::vector<std::string> names =
        Crafted ? ClIniCrafted::Names(N, slots, std::max(slots / 512, 1u), ClIniCrafted::FixedHash)
                : std::vector<std::string>();
    std::ofstream out(Name, std::ios::binary | std::ios::trunc);
    out << "[S]\r\n";
    for (int64_t i = 0; i < N; ++i)
        out << (Crafted ? names[size_t(i)] : ClIniCrafted::Name(i)) << '=' << i << "\r\n";
    return out ? 0 : 1;
}

std::string ShortName(int64_t Index) {
    static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string name;
    for (int64_t n = Index + 1; n > 0; n = (n - 1) / 36)
        name.insert(name.begin(), digits[(n - 1) % 36]);
    return name;
}

int WriteShape(const char* Name, const std::string& Shape, int64_t N, bool Binary) {
    TClIniFile ini(nullptr);
    ini.SetBinaryMode(Binary);
    ini.SetPath(Name);
    for (int64_t i = 0; i < N; ++i) {
        const std::string n = std::to_string(i);
        if (Shape == "shortest")
            ini.WriteString("", ShortName(i), "");
        else if (Shape == "keys2" || Shape == "keys1") {
            ini.WriteString("\\K" + n, "A", "1");
            if (Shape == "keys2") ini.WriteString("\\K" + n, "B", "1");
        } else if (Shape == "named")
            ini.WriteString("", "Name" + n, "value" + n);
        else if (Shape == "digits")
            ini.WriteInteger("", "V" + n, int32_t(i % 10));
        else if (Shape == "bools")
            ini.WriteBool("", "B" + n, i % 2 == 0);
        else if (Shape == "empty")
            ini.WriteString("", "V" + n, "");
        else if (Shape == "long")
            ini.WriteString("", "V" + n, std::string(1000, 'x'));
        else {
            std::fprintf(stderr, "unknown shape %s\n", Shape.c_str());
            return 2;
        }
    }
    try {
        ini.Save();
    } catch (const Exception& e) {
        std::printf("%s\n", e.Message().c_str());
        return 1;
    }
    std::printf("saved %lld bytes of memory\n",
                static_cast<long long>(Clini::SettingsMemory(*ini.GetRoot(), Binary)));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "deep") == 0)
        return WriteDeep(argv[2], argc >= 4 ? std::atoi(argv[3]) : 1000,
                         argc >= 5 ? std::atoi(argv[4]) : 1000);
    if (argc >= 5 && std::strcmp(argv[1], "names") == 0)
        return WriteNames(argv[2], std::atoll(argv[3]), std::strcmp(argv[4], "crafted") == 0);
    if (argc >= 5 && std::strcmp(argv[1], "write") == 0)
        return WriteShape(argv[2], argv[3], std::atoll(argv[4]),
                          argc >= 6 && std::strcmp(argv[5], "binary") == 0);
    const bool load = argc >= 3 && std::strcmp(argv[1], "load") == 0;
    const bool save = argc >= 4 && std::strcmp(argv[1], "save") == 0;
    if (!load && !save) {
        std::fprintf(stderr,
                     "usage: clinimeasure deep FILE [SECTIONS [DEPTH]] | write FILE SHAPE N [binary] | "
                     "names FILE N crafted|ordinary | load FILE [binary] | "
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
