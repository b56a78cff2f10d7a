// Stream bytes built by hand for the tests of the tree unit's binary forms (the item stream and the
// header sections): little-endian integers, strings in their stream forms, and fixed records.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace StreamBytes {

struct TBytes {
    std::string B;
    TBytes& U8(uint8_t V) {
        B += static_cast<char>(V);
        return *this;
    }
    TBytes& I32(int32_t V) {
        for (int i = 0; i < 4; ++i)
            B += static_cast<char>(static_cast<uint32_t>(V) >> (8 * i));
        return *this;
    }
    TBytes& Raw(const std::string& S) {
        B += S;
        return *this;
    }
    // A count that includes the closing NUL, then the text and the NUL.
    TBytes& Z(const std::string& S) { return I32(static_cast<int32_t>(S.size() + 1)).Raw(S + '\0'); }
    // The narrow stream string: a count, then the bytes.
    TBytes& Ansi(const std::string& S) { return I32(static_cast<int32_t>(S.size())).Raw(S); }
    // The wide stream string of an ASCII text: a count of units, then UTF-16.
    TBytes& Wide(const std::string& Ascii) {
        I32(static_cast<int32_t>(Ascii.size()));
        for (char c : Ascii)
            B += std::string{c, '\0'};
        return *this;
    }
};

// A record of Size zero bytes with fields put at their offsets (a negative offset puts nothing).
struct TRecord {
    explicit TRecord(int Size) : B(static_cast<size_t>(Size), '\0') {}
    TRecord& Put(int Offset, uint32_t V, int Bytes) {
        if (Offset >= 0)
            for (int i = 0; i < Bytes; ++i)
                B[static_cast<size_t>(Offset + i)] = static_cast<char>(V >> (8 * i));
        return *this;
    }
    TRecord& U8(int Offset, uint8_t V) { return Put(Offset, V, 1); }
    TRecord& I32(int Offset, int32_t V) { return Put(Offset, static_cast<uint32_t>(V), 4); }
    std::string B;
};

// The kept malformed inputs of a unit (tests/data/malformed/<Unit>): each file's name and bytes.
inline std::vector<std::pair<std::string, std::string>> MalformedFiles(const std::string& Unit) {
    std::vector<std::pair<std::string, std::string>> files;
    const std::filesystem::path dir =
        std::filesystem::path(KELVOR_SOURCE_DIR) / "tests/data/malformed" / Unit;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        std::ifstream f(entry.path(), std::ios::binary);
        files.emplace_back(entry.path().filename().string(), std::string((std::istreambuf_iterator<char>(f)),
                                                                         std::istreambuf_iterator<char>()));
    }
    return files;
}

} // namespace StreamBytes
