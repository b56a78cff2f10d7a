#include "tests/support/goldentest.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace GoldenTest {

std::string GoldenDir() {
    return std::string(KELVOR_SOURCE_DIR) + "/tests/data/gui";
}

static std::string DiffDir() {
    const char* d = std::getenv("KELVOR_GOLDEN_DIFF_DIR");
    std::string dir = d != nullptr && *d != 0 ? d : "golden-diff";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    return dir;
}

::testing::AssertionResult MatchesGolden(const Goldenimage::TImageData& Image, const std::string& Name) {
    std::string golden = GoldenDir() + "/" + Name + ".png";
    const char* update = std::getenv("KELVOR_UPDATE_GOLDEN");
    if (update != nullptr && std::string(update) == "1") {
        std::error_code ec;
        std::filesystem::create_directories(GoldenDir(), ec);
        if (!Goldenimage::SavePng(golden, Image))
            return ::testing::AssertionFailure() << "cannot write " << golden;
        return ::testing::AssertionSuccess();
    }
    Goldenimage::TImageData expected;
    std::string actualPath = DiffDir() + "/" + Name + ".actual.png";
    if (!Goldenimage::LoadPng(golden, expected)) {
        Goldenimage::SavePng(actualPath, Image);
        return ::testing::AssertionFailure() << "no golden image " << golden << " (the image drawn is in "
                                             << actualPath << "; KELVOR_UPDATE_GOLDEN=1 makes it the golden)";
    }
    if (expected.Width != Image.Width || expected.Height != Image.Height) {
        Goldenimage::SavePng(actualPath, Image);
        return ::testing::AssertionFailure()
               << Name << ": size " << Image.Width << "x" << Image.Height << ", golden " << expected.Width
               << "x" << expected.Height << " (see " << actualPath << ")";
    }
    int differing = 0, fx = -1, fy = -1;
    Goldenimage::TImageData diff = expected;
    for (int y = 0; y < Image.Height; ++y)
        for (int x = 0; x < Image.Width; ++x) {
            uint32_t a = Image.At(x, y), e = expected.At(x, y);
            uint32_t& d = diff.Pixels[size_t(y) * size_t(Image.Width) + size_t(x)];
            if (a != e) {
                if (differing++ == 0) fx = x, fy = y;
                d = 0xFF0000;
            } else {
                // Faded copy of the golden so that the red stands out.
                uint32_t r = ((e >> 16) & 0xFF) / 4 + 192, g = ((e >> 8) & 0xFF) / 4 + 192,
                         b = (e & 0xFF) / 4 + 192;
                d = r << 16 | g << 8 | b;
            }
        }
    if (differing == 0) return ::testing::AssertionSuccess();
    std::string diffPath = DiffDir() + "/" + Name + ".diff.png";
    Goldenimage::SavePng(actualPath, Image);
    Goldenimage::SavePng(diffPath, diff);
    char first[96];
    std::snprintf(first, sizeof first, "first at (%d, %d): %06X, golden %06X", fx, fy, Image.At(fx, fy),
                  expected.At(fx, fy));
    return ::testing::AssertionFailure() << Name << ": " << differing << " pixels differ, " << first
                                         << " (see " << actualPath << " and " << diffPath << ")";
}

::testing::AssertionResult MatchesGolden(TBitmap* Bitmap, const std::string& Name) {
    return MatchesGolden(Goldenimage::FromBitmap(Bitmap), Name);
}

} // namespace GoldenTest
