// Helpers shared by the control library foundation tests: byte strings, memory stream contents and
// the items of a wide string list.
#pragma once

#include "controls/foundation/clunicodestrings.h"
#include "platform/rtl/classes.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace ClFoundationTest {

// The bytes given as numbers, as a byte string.
inline std::string Bytes(std::initializer_list<int> B) {
    std::string s;
    for (int v : B)
        s += static_cast<char>(v);
    return s;
}

// Everything the memory stream holds.
inline std::string Contents(TMemoryStream& M) {
    return std::string(static_cast<const char*>(M.GetMemory()), static_cast<size_t>(M.GetSize()));
}

// The stream gets exactly Bytes and is put back at its start.
inline void Load(TMemoryStream& M, const std::string& Bytes) {
    M.Clear();
    if (!Bytes.empty()) M.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
    M.SetPosition(0);
}

inline std::vector<WideString> Items(const TClWideStrings& L) {
    std::vector<WideString> v;
    for (int32_t i = 0; i < L.GetCount(); ++i)
        v.push_back(L.Get(i));
    return v;
}

} // namespace ClFoundationTest
