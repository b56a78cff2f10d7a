// Image transfers inside whole acquisitions against the scripted source manager library: a modal
// buffered acquisition of a 24-bit picture in strips, and a multi-page acquisition whose page always
// fails.
#include "pxio_fixtures.h"

#include "imaging/io/pxtwain_acquire.h"
#include "imaging/io/pxtwain_xfer.h"
#include "tests/imaging/io/faketwain/faketwain_client.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace pxtwain_xfer_acquire_test {

using namespace Pxtwain;
using namespace Imscan;

namespace {

class PxTwainXferAcquire : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Fake.Complete()) << KELVOR_FAKETWAIN;
        Fake.StartFlatbed();
        Fake.ScanAtEnable();
        SetSourceManagerPath(KELVOR_FAKETWAIN);
        PXTW_InstallXferHooks();
        Settings.SourceName = "Flatbed A";
        Progress.Aborting = &Aborting;
    }
    void TearDown() override {
        PXTW_FreeResources(Shared, nullptr);
        SetSourceManagerPath("");
        PXTW_Hooks() = TPxTWHooks{};
    }

    TFakeTwainClient Fake;
    TPxTWainShared Shared;
    TPxTWAcquireSettings Settings;
    TProgressRec Progress;
    std::atomic<bool> Aborting{false};
};

// The red, green and blue the scanner sends for pixel (x, y).
TRGB Sent(int32_t x, int32_t y) {
    return TRGB{uint8_t(200 + y), uint8_t(100 + x), uint8_t(3 * x + 7 * y)};
}

TEST_F(PxTwainXferAcquire, ABufferedAcquisitionPlacesStripsOfSixtyFourRowsWithRedAndBlueSwapped) {
    constexpr int32_t W = 7, H = 150;
    Fake.SetRgbImage(W, H, Sent);
    TPxBitmap bitmap;
    TIOParamsVals params(nullptr);
    ASSERT_TRUE(PXTW_Acquire(&bitmap, false, Settings, nullptr, Shared, &Progress, &params, {}));
    EXPECT_FALSE(Aborting.load());
    EXPECT_EQ(Fake.Count(DAT_IMAGEMEMXFER, MSG_GET), 3); // 64 + 64 + 22 rows
    EXPECT_EQ(Fake.Count(DAT_PENDINGXFERS, MSG_ENDXFER), 1);
    EXPECT_TRUE(HoldsScan(&bitmap, W, H, Sent));
    EXPECT_EQ(params.Width, W);
    EXPECT_EQ(params.Height, H);
    EXPECT_EQ(params.DpiX, 300);
}

// A page the source always fails left state 6, which the page loop read as more pages pending: it
// asked for the same page without end. Now it gives up after a few attempts and ends the transfers.
TEST_F(PxTwainXferAcquire, AnAlwaysFailingPageEndsTheMultiPageLoop) {
    std::vector<uint8_t> rows(4 * 3 * 2, 0x80);
    Fake.SetImage(4, 2, 24, TWPT_RGB, rows.data(), 12, 64);
    Fake.Script(DAT_IMAGEMEMXFER, MSG_GET, TWRC_FAILURE, TWCC_BUMMER, -1);
    int32_t pages = 0;
    const bool got = PXTW_Acquire(nullptr, true, Settings, nullptr, Shared, &Progress, nullptr,
                                  [&](TPxBitmap*, TIOParamsVals*&) { ++pages; });
    EXPECT_FALSE(got);
    EXPECT_EQ(pages, 0);
    EXPECT_EQ(Fake.Count(DAT_IMAGEMEMXFER, MSG_GET), MaxFailedPageAttempts);
    EXPECT_EQ(Fake.Count(DAT_PENDINGXFERS, MSG_RESET), 1);
    // The conversation was closed down to the end.
    EXPECT_EQ(Fake.Count(DAT_PARENT, MSG_CLOSEDSM), 1);
}

} // namespace

} // namespace pxtwain_xfer_acquire_test
