// Golden-image comparison for GUI tests. The golden images live in tests/data/gui/<name>.png. On a
// mismatch the test fails with the number of differing pixels and the first of them, and writes
// <name>.actual.png and <name>.diff.png (differing pixels red over a faded copy of the golden) into the
// folder named by KELVOR_GOLDEN_DIFF_DIR, or golden-diff/ in the build tree (never the source tree). With
// KELVOR_UPDATE_GOLDEN=1 in the environment the golden image is written instead.
//
// Small expected pictures can be written in the test itself, one character per pixel (MatchesArt): a
// mismatch then prints the picture drawn in the same characters next to the expected one, so the
// failure reads without an image viewer.
#pragma once

#include "platform/gui/goldenimage.h"
#include "platform/gui/testsupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace GoldenTest {

::testing::AssertionResult MatchesGolden(const Goldenimage::TImageData& Image, const std::string& Name);
::testing::AssertionResult MatchesGolden(TBitmap* Bitmap, const std::string& Name);

// Image equals Expected (a picture the test drew itself from the rules of what it checks). On a
// mismatch Name.actual.png, Name.expected.png and Name.diff.png are written as for MatchesGolden.
::testing::AssertionResult MatchesImage(const Goldenimage::TImageData& Image,
                                        const Goldenimage::TImageData& Expected, const std::string& Name);

// The folder of the golden images, and the folder the images of a mismatch are written to (created).
std::string GoldenDir();
std::string DiffDir();

// The pixels a window retains (GuiTest::ReadWindow) as an image to compare.
Goldenimage::TImageData ImageOf(const GuiTest::TPixels& Pixels);

// Colours (0x00RRGGBB) of the characters of a text picture.
using TArtLegend = std::map<char, uint32_t>;

// Image equals the picture Art (rows top to bottom, all of Image's size) whose characters Legend
// names. On a mismatch the message shows the picture drawn (a colour the legend lacks as '?') beside
// the expected one with the differing rows marked, and Name.actual.png / Name.diff.png are written as
// for MatchesGolden.
::testing::AssertionResult MatchesArt(const Goldenimage::TImageData& Image,
                                      const std::vector<std::string>& Art, const TArtLegend& Legend,
                                      const std::string& Name);
// The picture of an image in the legend's characters (for writing expected pictures and messages).
std::vector<std::string> ToArt(const Goldenimage::TImageData& Image, const TArtLegend& Legend);

} // namespace GoldenTest
