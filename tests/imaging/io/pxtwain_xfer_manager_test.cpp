// Image transfers through the scripted source manager library, as a program meets them: the
// mechanism the negotiation agrees carries the picture (strips, a DIB in a handle or a file), a
// palette picture comes natively, a file transfer asks for a format the system reads and loads the
// file by its content from a private temporary file that is gone afterwards, and a cancelled transfer
// reports the condition the source gives.
#include "pxio_fixtures.h"

#include "imaging/io/pxtwain_acquire.h"
#include "imaging/io/pxtwain_params.h"
#include "imaging/io/pxtwain_xfer.h"
#include "platform/rtl/sysutils.h"
#include "tests/imaging/io/faketwain/faketwain_client.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pxtwain_xfer_manager_test {

using namespace Pxtwain;
using namespace Imscan;

namespace {

// The red, green and blue the scanner sends for pixel (x, y).
TRGB Colour(int32_t x, int32_t y) {
    TRGB c;
    c.r = uint8_t(20 * x + 3 * y);
    c.g = uint8_t(200 - 7 * y);
    c.b = uint8_t(90 + 11 * x * y);
    return c;
}

constexpr int32_t W = 6, H = 3;

class PxTwainXferManager : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Fake.Complete()) << KELVOR_FAKETWAIN;
        SetSourceManagerPath(KELVOR_FAKETWAIN);
        PXTW_InstallXferHooks();
        Progress.Aborting = &Aborting;
    }
    void TearDown() override {
        // The parameters let the kept library go while the path still names it.
        Params.reset();
        SetSourceManagerPath("");
        PXTW_Hooks() = TPxTWHooks{};
    }

    // A flatbed that scans once when enabled, with the picture of Colour in strips of two rows.
    void ScriptScanner() {
        Fake.StartFlatbed();
        Fake.ScanAtEnable();
        Fake.SetRgbImage(W, H, Colour, 2);
    }

    // New parameters that have read the source (made once the fake is scripted: they install the
    // manager's operations).
    TPxTWainParams& MakeParams() {
        Params.reset();
        Params = std::make_unique<TPxTWainParams>(nullptr);
        EXPECT_TRUE(Params->GetFromScanner());
        return *Params;
    }

    // A modal single-image acquisition with the parameters' settings; the triplets it ran start at
    // First.
    bool Acquire() {
        Settings = PXTW_SettingsOf(*Params);
        First = Fake.TripletCount();
        Aborting = false;
        // A bitmap of another size and format, so that only a picture that arrived passes.
        Bitmap.Allocate(1, 1, px1g);
        return PXTW_Acquire(&Bitmap, false, Settings, nullptr, Params->GetTWainShared(), &Progress, &IO, {},
                            Params.get());
    }

    // Triplets of the acquisition.
    int32_t Count(uint16_t DAT, uint16_t MSG) { return Fake.Count(DAT, MSG, First); }

    // The conversation was taken down to the loaded manager, and every block of the manager's memory
    // went back to it.
    void ExpectClosedAndFreed() {
        const TFakeTwainTriplet last = Fake.Triplet(Fake.TripletCount() - 1);
        EXPECT_EQ(last.MSG, MSG_CLOSEDSM);
        EXPECT_EQ(last.State, 2);
        EXPECT_EQ(Fake.LiveHandles(), 0);
        EXPECT_EQ(Fake.ForeignFrees(), 0);
    }

    TFakeTwainClient Fake;
    std::unique_ptr<TPxTWainParams> Params;
    TPxTWAcquireSettings Settings;
    int32_t First = 0;
    TPxBitmap Bitmap;
    TIOParamsVals IO{nullptr};
    TProgressRec Progress;
    std::atomic<bool> Aborting{false};
};

enum TMechanism { mMemory, mNative, mFile };

TEST_F(PxTwainXferManager, TheMechanismTheNegotiationAgreesCarriesThePicture) {
    struct TCase {
        const char* What;
        bool Buffered, File;
        std::function<void(TFakeTwainClient&)> Script;
        TMechanism Used;
        // MSG_SETs of ICAP_XFERMECH.
        size_t MechanismSets;
    };
    const TCase cases[] = {
        {"native, file and memory offered", true, false, nullptr, mMemory, 1},
        {"only native offered", true, false,
         [](TFakeTwainClient& F) { F.Enumeration(ICAP_XFERMECH, TWTY_UINT16, {TWSX_NATIVE}, 0); }, mNative,
         0},
        {"native as one value", true, false,
         [](TFakeTwainClient& F) { F.SetOneValue(ICAP_XFERMECH, TWTY_UINT16, TWSX_NATIVE); }, mNative, 0},
        {"memory refused", true, false,
         [](TFakeTwainClient& F) { F.RefuseCapability(ICAP_XFERMECH, MSG_SET, TWCC_BADVALUE); }, mNative, 1},
        {"pixel type refused", true, false,
         [](TFakeTwainClient& F) { F.RefuseCapability(ICAP_PIXELTYPE, MSG_SET, TWCC_BADVALUE); }, mNative, 0},
        {"native asked", false, false, nullptr, mNative, 0},
        {"file asked", true, true, nullptr, mFile, 1},
        {"file refused", true, true,
         [](TFakeTwainClient& F) { F.RefuseCapability(ICAP_XFERMECH, MSG_SET, TWCC_BADVALUE); }, mNative, 1},
        {"file not offered", false, true,
         [](TFakeTwainClient& F) {
             F.Enumeration(ICAP_XFERMECH, TWTY_UINT16, {TWSX_NATIVE, TWSX_MEMORY}, 0);
         },
         mNative, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        ScriptScanner();
        if (c.Script) c.Script(Fake);
        TPxTWainParams& p = MakeParams();
        p.SetBufferedTransfer(c.Buffered);
        p.SetFileTransfer(c.File);
        // A pixel type of the application's, so that it is sent.
        p.GetPixelType()->SetCurrentValue(TWPT_GRAY);
        const size_t mechanismSets = Fake.CapSets(ICAP_XFERMECH).size();
        ASSERT_TRUE(Acquire());
        EXPECT_EQ(Fake.CapSets(ICAP_XFERMECH).size() - mechanismSets, c.MechanismSets);
        EXPECT_EQ(Count(DAT_SETUPMEMXFER, MSG_GET), c.Used == mMemory ? 1 : 0);
        EXPECT_EQ(Count(DAT_IMAGEMEMXFER, MSG_GET), c.Used == mMemory ? 2 : 0) << "3 rows, 2 a strip";
        EXPECT_EQ(Count(DAT_IMAGENATIVEXFER, MSG_GET), c.Used == mNative ? 1 : 0);
        EXPECT_EQ(Count(DAT_SETUPFILEXFER, MSG_SET), c.Used == mFile ? 1 : 0);
        EXPECT_EQ(Count(DAT_IMAGEFILEXFER, MSG_GET), c.Used == mFile ? 1 : 0);
        EXPECT_TRUE(HoldsScan(&Bitmap, W, H, Colour));
        EXPECT_EQ(IO.Width, W);
        EXPECT_EQ(IO.DpiX, 300);
        ExpectClosedAndFreed();
    }
}

TEST_F(PxTwainXferManager, APaletteImageComesNativelyInItsColours) {
    ScriptScanner();
    const uint8_t palette[] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 250, 240, 10};
    Fake.SetPalette(palette, 4);
    std::vector<uint8_t> indexes;
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x)
            indexes.push_back(uint8_t((x + y) % 4));
    Fake.SetImage(W, H, 8, TWPT_PALETTE, indexes.data(), W, 2);
    TPxTWainParams& p = MakeParams();
    ASSERT_TRUE(p.GetBufferedTransfer());
    ASSERT_TRUE(Acquire());
    // Memory transfers were agreed, but the image information says palette: the picture comes as a
    // DIB.
    const std::vector<TFakeTwainClient::TCapSent> mechanism = Fake.CapSets(ICAP_XFERMECH);
    ASSERT_EQ(mechanism.size(), 1u);
    EXPECT_EQ(mechanism[0].Items, std::vector<uint32_t>{TWSX_MEMORY});
    EXPECT_EQ(Count(DAT_SETUPMEMXFER, MSG_GET), 0);
    EXPECT_EQ(Count(DAT_IMAGEMEMXFER, MSG_GET), 0);
    EXPECT_EQ(Count(DAT_IMAGENATIVEXFER, MSG_GET), 1);
    EXPECT_TRUE(HoldsScan(&Bitmap, W, H, [&](int32_t x, int32_t y) {
        const uint8_t* rgb = palette + 3 * ((x + y) % 4);
        TRGB want;
        want.r = rgb[0];
        want.g = rgb[1];
        want.b = rgb[2];
        return want;
    }));
    EXPECT_EQ(IO.BitsPerSample, 8);
    EXPECT_EQ(IO.SamplesPerPixel, 1);
    ExpectClosedAndFreed();
}

TEST_F(PxTwainXferManager, AFileTransferAsksForAReadableFormatAndLoadsTheFileByItsContent) {
    // Whatever the source offers, the file it writes is a BMP: formats the system reads are asked for
    // as offered, the others as BMP, and the file loads by what it holds.
    struct TCase {
        uint16_t Offered, Asked;
    };
    for (const TCase& c :
         {TCase{TWFF_PICT, TWFF_BMP}, TCase{TWFF_XBM, TWFF_BMP}, TCase{TWFF_BMP, TWFF_BMP},
          TCase{TWFF_TIFF, TWFF_TIFF}, TCase{TWFF_JFIF, TWFF_JFIF}, TCase{TWFF_PNG, TWFF_PNG}}) {
        SCOPED_TRACE(c.Offered);
        ScriptScanner();
        Fake.SetFileFormat(c.Offered);
        TPxTWainParams& p = MakeParams();
        p.SetFileTransfer(true);
        ASSERT_TRUE(Acquire());
        EXPECT_EQ(Fake.FileFormatAsked(), c.Asked);
        EXPECT_TRUE(HoldsScan(&Bitmap, W, H, Colour));
        // A file of the process's own in the temporary folder, not the source's default name, and
        // removed once loaded.
        const std::string name = Fake.FileNameAsked();
        EXPECT_EQ(name.rfind(Sysutils::GetTempPath(), 0), 0u) << name;
        EXPECT_FALSE(Sysutils::FileExists(name)) << name;
        ExpectClosedAndFreed();
    }
}

TEST_F(PxTwainXferManager, ACancelledTransferReportsTheConditionTheSourceGives) {
    // The return code of a cancel is 3, which as a condition would read "unable to find the Source";
    // the condition the source reports says why the transfer ended.
    struct TCase {
        const char* What;
        uint16_t DAT;
        bool Buffered, File;
    };
    for (const TCase& c :
         {TCase{"memory", DAT_IMAGEMEMXFER, true, false}, TCase{"native", DAT_IMAGENATIVEXFER, false, false},
          TCase{"file", DAT_IMAGEFILEXFER, false, true}}) {
        SCOPED_TRACE(c.What);
        ScriptScanner();
        Fake.Script(c.DAT, MSG_GET, TWRC_CANCEL, TWCC_PAPERJAM, 1);
        TPxTWainParams& p = MakeParams();
        p.SetBufferedTransfer(c.Buffered);
        p.SetFileTransfer(c.File);
        p.SetLastErrorCode(0);
        p.SetLastErrorText("");
        EXPECT_FALSE(Acquire());
        EXPECT_EQ(p.GetLastErrorCode(), TWCC_PAPERJAM);
        EXPECT_EQ(p.GetLastErrorText(), "Transfer failed because of a feeder error");
        EXPECT_NE(p.GetLastErrorText(), ConditionText(TWRC_CANCEL));
        // The condition was asked of the source right after the cancelled transfer, which was then
        // ended.
        const std::vector<TFakeTwainTriplet> after = Fake.Triplets(First);
        const auto cancelled = std::find_if(after.begin(), after.end(), [&](const TFakeTwainTriplet& t) {
            return t.DAT == c.DAT && t.MSG == MSG_GET;
        });
        ASSERT_NE(cancelled, after.end());
        ASSERT_GE(after.end() - cancelled, 3);
        EXPECT_EQ(cancelled->State, 7);
        EXPECT_EQ((cancelled + 1)->DAT, DAT_STATUS);
        EXPECT_EQ((cancelled + 1)->ToSource, 1);
        EXPECT_EQ((cancelled + 2)->DAT, DAT_PENDINGXFERS);
        EXPECT_EQ((cancelled + 2)->MSG, MSG_ENDXFER);
        EXPECT_EQ((cancelled + 2)->State, 5);
        if (c.File) {
            EXPECT_FALSE(Sysutils::FileExists(Fake.FileNameAsked()));
        }
        ExpectClosedAndFreed();
    }
}

} // namespace

} // namespace pxtwain_xfer_manager_test
