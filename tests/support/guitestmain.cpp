/*
 * Runs the program's tests against a headless GUI; the exit code is nonzero if one fails.
 */
#include "platform/gui/testsupport.h"
#include "tests/support/leaksuppressions.h"
#include "tests/support/paintfailures.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    GuiTest::StartHeadless(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    // Must precede the run, so the listener sees the first test start.
    PaintFailures::Install();
    return RUN_ALL_TESTS();
}
