// Golden-image comparison for GUI tests. The golden images live in tests/data/gui/<name>.png. On a
// mismatch the test fails with the number of differing pixels and the first of them, and writes
// <name>.actual.png and <name>.diff.png (differing pixels red over a faded copy of the golden) into the
// folder named by KELVOR_GOLDEN_DIFF_DIR, or "golden-diff" in the working folder. With
// KELVOR_UPDATE_GOLDEN=1 in the environment the golden image is written instead.
#pragma once

#include "platform/gui/goldenimage.h"

#include <gtest/gtest.h>

#include <string>

namespace GoldenTest {

::testing::AssertionResult MatchesGolden(const Goldenimage::TImageData& Image, const std::string& Name);
::testing::AssertionResult MatchesGolden(TBitmap* Bitmap, const std::string& Name);

// The folder of the golden images.
std::string GoldenDir();

} // namespace GoldenTest
