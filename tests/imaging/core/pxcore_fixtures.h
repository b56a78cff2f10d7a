// Shared helpers of the image core tests.
#pragma once

#include "imaging/core/pxutils.h"
#include "platform/rtl/filemap.h"
#include "platform/rtl/sysutils.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

// The recursive 8 x 8 Bayer matrix of the ordered dither, rows chosen by x mod 8 and columns by y mod 8.
constexpr uint8_t Bayer[8][8] = {{0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
                                 {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
                                 {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
                                 {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21}};

// A W x H px24RGB picture coloured by Colour(x, y).
template <typename TColour> void Paint(TPxBitmap& B, int32_t W, int32_t H, TColour&& Colour) {
    B.Allocate(W, H, px24RGB);
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x)
            B.SetPixels_ie24RGB(x, y, Colour(x, y));
}

// Makes a newly constructed TPxBitmap get the memory limit Limit (the platform then reports twice
// that much available memory).
class TMemoryLimitOverride {
public:
    explicit TMemoryLimitOverride(uint64_t Limit) { Windows::SetAvailPhysOverride(Limit * 2); }
    ~TMemoryLimitOverride() { Windows::SetAvailPhysOverride(std::nullopt); }
    TMemoryLimitOverride(const TMemoryLimitOverride&) = delete;
    TMemoryLimitOverride& operator=(const TMemoryLimitOverride&) = delete;
};

// A fresh folder for the library's temporary files, set as DefTEMPPATH while it lives.
class TTempFolder {
public:
    TTempFolder() {
        FPath = std::filesystem::temp_directory_path() /
                ("pxcore_test_" + std::to_string(::getpid()) + "_" + std::to_string(Counter()++));
        std::filesystem::create_directories(FPath);
        Pxutils::DefTEMPPATH = FPath.string();
    }
    ~TTempFolder() {
        Pxutils::DefTEMPPATH.clear();
        std::error_code ec;
        std::filesystem::remove_all(FPath, ec);
    }
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;
    std::string Path() const { return FPath.string(); }
    // Entries of the folder whose name begins with "pximage".
    std::vector<std::string> PxImageFiles() const {
        std::vector<std::string> r;
        for (const auto& e : std::filesystem::directory_iterator(FPath))
            if (e.path().filename().string().rfind("pximage", 0) == 0) r.push_back(e.path().string());
        return r;
    }
    // Files of this folder named "pximage..." that the process still holds open (deleted or not).
    std::vector<std::string> OpenPxImageFiles() const {
        std::vector<std::string> r;
        std::string prefix = (FPath / "pximage").string();
        for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
            std::error_code ec;
            std::string target = std::filesystem::read_symlink(e.path(), ec).string();
            if (!ec && target.rfind(prefix, 0) == 0) r.push_back(target);
        }
        return r;
    }

private:
    static int& Counter() {
        static int n = 0;
        return n;
    }
    std::filesystem::path FPath;
};

// Grey pattern value of pixel (X, Y).
inline uint8_t PatternGrey(int32_t X, int32_t Y) {
    return uint8_t((X * 7 + Y * 13) & 0xFF);
}

inline void FillPattern8(TPxBitmap& B) {
    for (int32_t y = 0; y < B.GetHeight(); ++y) {
        auto* r = static_cast<uint8_t*>(B.GetScanLine(y));
        for (int32_t x = 0; x < B.GetWidth(); ++x)
            r[x] = PatternGrey(x, y);
    }
}

// Whether two images have the same size, format and pixel colours.
inline bool SamePixels(TPxBitmap& A, TPxBitmap& B) {
    if (A.GetWidth() != B.GetWidth() || A.GetHeight() != B.GetHeight() ||
        A.GetPixelFormat() != B.GetPixelFormat())
        return false;
    for (int32_t y = 0; y < A.GetHeight(); ++y)
        for (int32_t x = 0; x < A.GetWidth(); ++x)
            if (!(A.GetPixels(x, y) == B.GetPixels(x, y))) return false;
    return true;
}
