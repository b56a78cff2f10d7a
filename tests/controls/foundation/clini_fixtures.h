// Helpers of the settings store tests: a scratch folder per test, whole files, and a store's text or
// binary form as bytes.
#pragma once

#include "controls/foundation/clini.h"
#include "platform/rtl/registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace ClIniTest {

namespace fs = std::filesystem;

inline std::string ReadWhole(const fs::path& Path) {
    std::ifstream in(Path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteWhole(const fs::path& Path, const std::string& Bytes) {
    std::ofstream out(Path, std::ios::binary | std::ios::trunc);
    out << Bytes;
}

// What SaveToStream writes.
inline std::string Saved(TClIniFile& Ini) {
    TMemoryStream m;
    Ini.SaveToStream(&m);
    return std::string(static_cast<const char*>(m.GetMemory()), static_cast<size_t>(m.GetSize()));
}

// LoadFromStream of exactly these bytes.
inline void LoadBytes(TClIniFile& Ini, const std::string& Bytes) {
    TMemoryStream m;
    if (!Bytes.empty()) m.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
    m.SetPosition(0);
    Ini.LoadFromStream(&m);
}

// Every test gets a folder of its own, removed afterwards.
class ScratchFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/kelvor-clini-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        FFolder = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(FFolder, ec);
    }
    AnsiString File(const char* Name) const { return (FFolder / Name).string(); }
    // The names in the folder, sorted.
    std::vector<std::string> Listing() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(FFolder))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path FFolder;
};

// Registry mode on a hive folder of the test's own.
class HiveFolderTest : public ScratchFolderTest {
protected:
    void SetUp() override {
        ScratchFolderTest::SetUp();
        Registry::SetHiveFolder(FFolder.string());
    }
    void TearDown() override {
        Registry::SetHiveFolder("");
        ScratchFolderTest::TearDown();
    }
};

} // namespace ClIniTest
