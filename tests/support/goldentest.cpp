/*
 * Compares drawn pictures with expected ones, which come from PNG files in the source tree or from
 * rows of characters decoded through a colour legend. A bitmap is converted to image data first,
 * and a golden file, once loaded, is handed to MatchesImage for the pixel comparison. Failures
 * write the drawn picture, and where the sizes agree a diff image, to the folder that DiffDir
 * picks and creates. Environment variables choose that folder and switch golden comparison to
 * rewriting the files.
 */
#include "tests/support/goldentest.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace GoldenTest {

Goldenimage::TImageData ImageOf(const GuiTest::TPixels& Pixels) {
    Goldenimage::TImageData image;
    image.Width = Pixels.Width;
    image.Height = Pixels.Height;
    image.Pixels = Pixels.Data;
    return image;
}

std::string GoldenDir() {
    return std::string(KELVOR_SOURCE_DIR) + "/tests/data/gui";
}

std::string DiffDir() {
    const char* d = std::getenv("KELVOR_GOLDEN_DIFF_DIR");
    // A variable that is set but empty counts as not set, so the build's default folder is used.
    std::string dir = d != nullptr && *d != 0 ? d : KELVOR_GOLDEN_DIFF_DEFAULT;
    std::error_code ec;
    // The error_code form does not throw. A folder that already exists is no error, and a failure
    // to create one is not reported here.
    std::filesystem::create_directories(dir, ec);
    return dir;
}

::testing::AssertionResult MatchesGolden(const Goldenimage::TImageData& Image, const std::string& Name) {
    std::string golden = GoldenDir() + "/" + Name + ".png";
    const char* update = std::getenv("KELVOR_UPDATE_GOLDEN");
    // Only the exact value "1" switches to updating. Nothing is compared then: the picture drawn
    // becomes the golden file, and the check passes if it could be written.
    if (update != nullptr && std::string(update) == "1") {
        std::error_code ec;
        std::filesystem::create_directories(GoldenDir(), ec);
        if (!Goldenimage::SavePng(golden, Image))
            return ::testing::AssertionFailure() << "cannot write " << golden;
        return ::testing::AssertionSuccess();
    }
    Goldenimage::TImageData expected;
    std::string actualPath = DiffDir() + "/" + Name + ".actual.png";
    // A golden file that cannot be loaded is a failure, not a pass, and the drawn picture is saved
    // so that it can be inspected before it is accepted.
    if (!Goldenimage::LoadPng(golden, expected)) {
        Goldenimage::SavePng(actualPath, Image);
        return ::testing::AssertionFailure() << "no golden image " << golden << " (the image drawn is in "
                                             << actualPath << "; KELVOR_UPDATE_GOLDEN=1 makes it the golden)";
    }
    return MatchesImage(Image, expected, Name);
}

::testing::AssertionResult MatchesImage(const Goldenimage::TImageData& Image,
                                        const Goldenimage::TImageData& Expected, const std::string& Name) {
    std::string actualPath = DiffDir() + "/" + Name + ".actual.png";
    // The loop below indexes both pictures and the diff with the same x and y, so unequal sizes
    // have to leave here.
    if (Expected.Width != Image.Width || Expected.Height != Image.Height) {
        Goldenimage::SavePng(actualPath, Image);
        return ::testing::AssertionFailure()
               << Name << ": size " << Image.Width << "x" << Image.Height << ", expected " << Expected.Width
               << "x" << Expected.Height << " (see " << actualPath << ")";
    }
    int differing = 0, fx = -1, fy = -1;
    // The copy supplies the size and the pixel buffer; the loop then overwrites each pixel.
    Goldenimage::TImageData diff = Expected;
    for (int y = 0; y < Image.Height; ++y)
        for (int x = 0; x < Image.Width; ++x) {
            uint32_t a = Image.At(x, y), e = Expected.At(x, y);
            uint32_t& d = diff.Pixels[size_t(y) * size_t(Image.Width) + size_t(x)];
            if (a != e) {
                // The old count is tested, so only the first difference in row order, the topmost
                // and then leftmost, sets fx and fy.
                if (differing++ == 0) fx = x, fy = y;
                d = 0xFF0000;
            } else {
                // Faded copy of the golden so that the red stands out.
                uint32_t r = ((e >> 16) & 0xFF) / 4 + 192, g = ((e >> 8) & 0xFF) / 4 + 192,
                         b = (e & 0xFF) / 4 + 192;
                // Each channel v became v / 4 + 192, which lies between 192 and 255: black turns
                // into C0C0C0, white stays FFFFFF and pure red fades to FFC0C0, so no matching
                // pixel can look like the FF0000 of a difference.
                d = r << 16 | g << 8 | b;
            }
        }
    if (differing == 0) return ::testing::AssertionSuccess();
    std::string diffPath = DiffDir() + "/" + Name + ".diff.png";
    Goldenimage::SavePng(actualPath, Image);
    Goldenimage::SavePng(DiffDir() + "/" + Name + ".expected.png", Expected);
    Goldenimage::SavePng(diffPath, diff);
    char first[96];
    std::snprintf(first, sizeof first, "first at (%d, %d): %06X, expected %06X", fx, fy, Image.At(fx, fy),
                  Expected.At(fx, fy));
    return ::testing::AssertionFailure() << Name << ": " << differing << " pixels differ, " << first
                                         << " (see " << actualPath << " and " << diffPath << ")";
}

std::vector<std::string> ToArt(const Goldenimage::TImageData& Image, const TArtLegend& Legend) {
    std::vector<std::string> art;
    for (int y = 0; y < Image.Height; ++y) {
        std::string row;
        for (int x = 0; x < Image.Width; ++x) {
            // A colour that the legend lacks stays '?'. When several characters share a colour,
            // the first in the legend's iteration order is used.
            char c = '?';
            for (const auto& [ch, colour] : Legend)
                if (colour == Image.At(x, y)) {
                    c = ch;
                    break;
                }
            row += c;
        }
        art.push_back(row);
    }
    return art;
}

::testing::AssertionResult MatchesArt(const Goldenimage::TImageData& Image,
                                      const std::vector<std::string>& Art, const TArtLegend& Legend,
                                      const std::string& Name) {
    // The first row sets the width that the other rows must have; no rows at all means a 0x0
    // picture.
    const int h = int(Art.size()), w = h > 0 ? int(Art[0].size()) : 0;
    for (const std::string& row : Art)
        if (int(row.size()) != w)
            return ::testing::AssertionFailure() << Name << ": the expected rows differ in length";
    Goldenimage::TImageData expected;
    expected.Width = w;
    expected.Height = h;
    for (const std::string& row : Art)
        for (char c : row) {
            auto it = Legend.find(c);
            if (it == Legend.end())
                return ::testing::AssertionFailure() << Name << ": '" << c << "' is not in the legend";
            expected.Pixels.push_back(it->second);
        }
    // Colours are compared, not characters, so two characters with the same colour are
    // interchangeable in the expected rows.
    if (expected.Width == Image.Width && expected.Height == Image.Height && expected.Pixels == Image.Pixels)
        return ::testing::AssertionSuccess();
    std::vector<std::string> actual = ToArt(Image, Legend);
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    failure << Name << ": the picture drawn (left) differs from the expected one (right)";
    if (expected.Width != Image.Width || expected.Height != Image.Height)
        failure << "; size " << Image.Width << "x" << Image.Height << ", expected " << w << "x" << h;
    failure << "\n";
    // Runs to the taller of the two pictures; the side that has run out of rows shows an empty
    // string.
    for (int y = 0; y < std::max(h, Image.Height); ++y) {
        std::string a = y < Image.Height ? actual[size_t(y)] : std::string();
        std::string e = y < h ? Art[size_t(y)] : std::string();
        // The padding keeps the right-hand picture in one column: a full row is followed by 3
        // spaces, and a missing row of a picture 8 wide by 8 + 3 = 11. Rows that differ are marked
        // with ">>".
        failure << (a == e ? "   " : ">> ") << a
                << std::string(size_t(std::max(0, Image.Width - int(a.size())) + 3), ' ') << e << "\n";
    }
    std::string dir = DiffDir();
    Goldenimage::SavePng(dir + "/" + Name + ".actual.png", Image);
    // The diff pairs pixels by index, which only makes sense for equal sizes. Matching pixels keep
    // their expected colour here, without fading.
    if (expected.Width == Image.Width && expected.Height == Image.Height) {
        Goldenimage::TImageData diff = expected;
        for (size_t i = 0; i < diff.Pixels.size(); ++i)
            if (diff.Pixels[i] != Image.Pixels[i]) diff.Pixels[i] = 0xFF0000;
        Goldenimage::SavePng(dir + "/" + Name + ".diff.png", diff);
    }
    return failure;
}

::testing::AssertionResult MatchesGolden(TBitmap* Bitmap, const std::string& Name) {
    return MatchesGolden(Goldenimage::FromBitmap(Bitmap), Name);
}

} // namespace GoldenTest
