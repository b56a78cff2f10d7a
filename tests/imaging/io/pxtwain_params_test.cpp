// The scanner parameters: defaults by owner, lazy reading, source selection by name, copying, the
// frame and identity setters, and the trace file.
#include "pxio_fixtures.h"
#include "pxtwain_capfake.h"

#include "imaging/io/pximageio.h"
#include "imaging/io/pxmio.h"

#include <filesystem>
#include <fstream>

namespace pxtwain_params_test {

using namespace Pxtwain;
using namespace Pxtwain_capfake;

namespace {

// The owner passed to the constructor picks the defaults: a multi-image TPxImageMIO turns feeder,
// duplex and auto feed on, a single-image TPxImageIO leaves all three off.
TEST(PxTWainParams, DefaultsDependOnTheOwner) {
    TPxImageMIO mio(nullptr);
    TPxImageIO io(nullptr);
    TPxTWainParams multi(&mio);
    TPxTWainParams single(&io);
    // No source manager: nothing is read, the values stay as they were.
    EXPECT_TRUE(multi.GetFeederEnabled());
    EXPECT_TRUE(multi.GetDuplexEnabled());
    EXPECT_TRUE(multi.GetAutoFeed());
    EXPECT_FALSE(single.GetFeederEnabled());
    EXPECT_FALSE(single.GetDuplexEnabled());
    EXPECT_FALSE(single.GetAutoFeed());
    EXPECT_FALSE(single.GetFromScanner());
    EXPECT_EQ(single.GetSourceCount(), 0);
    EXPECT_EQ(single.GetThreshold(), 128);
    EXPECT_EQ(single.GetGamma(), 2.2);
    EXPECT_TRUE(single.GetIndicators());
    EXPECT_TRUE(single.GetShowSourceDialog());
    EXPECT_TRUE(single.GetBufferedTransfer());
    EXPECT_FALSE(single.GetFileTransfer());
    EXPECT_EQ(single.GetSelectedSource(), 0);
}

// The first capability getter triggers one read that fills all the capabilities, and later getters
// answer from that stored copy.
TEST(PxTWainParams, CapabilitiesAreReadOnceUntilAnotherSourceIsSelected) {
    TFakeSource src;
    TFakeManager mgr(src);
    TPxTWainParams p(nullptr);
    EXPECT_EQ(mgr.CapabilityReads, 0);
    EXPECT_EQ(p.GetXResolution()->GetCount(), 3);
    EXPECT_EQ(mgr.CapabilityReads, 1);
    // One capability read may put many questions to the source, so their number is noted here and
    // must not grow while the stored values are used.
    const int gets = src.Gets;
    p.GetXResolution();
    p.GetContrast();
    p.GetAcquireFrame(0);
    EXPECT_EQ(mgr.CapabilityReads, 1);
    EXPECT_EQ(src.Gets, gets);
    // Setters and transfer-mode getters read nothing.
    p.SetThreshold(90);
    p.GetFileTransfer();
    // Source 0 is already selected, so selecting it again keeps the stored capabilities.
    p.SetSelectedSource(0);
    EXPECT_EQ(mgr.CapabilityReads, 1);
    // The setter itself reads the new source: the count is 2 before any capability getter runs.
    p.SetSelectedSource(1);
    EXPECT_EQ(mgr.CapabilityReads, 2);
    EXPECT_EQ(p.GetSelectedSource(), 1);
}

TEST(PxTWainParams, SelectSourceByNameComparesTheStartOfTheProductNameInAnyCase) {
    struct Case {
        const char* Name;
        bool Found;
        int32_t Selected;
    };
    // The cases run in order on one object, and a failed search leaves the selection alone.
    // "Sheetfed" therefore still shows the 1 that "Flatbed B" set. "Flatbed BC" fails because the
    // text asked for must be the start of a product name, not the other way round.
    const Case cases[] = {{"FLATBED", true, 0}, {"Flatbed B", true, 1}, {"Sheetfed", false, 1},
                          {"", true, 0},        {"flatbed b", true, 1}, {"Flatbed BC", false, 1}};
    TFakeSource src;
    TFakeManager mgr(src);
    TPxTWainParams p(nullptr);
    ASSERT_EQ(p.GetSourceCount(), 2);
    EXPECT_EQ(p.GetSourceName(1), "Flatbed B");
    EXPECT_EQ(p.GetSourceName(2), "");
    // Only a negative index throws; index 2, one past the end, still returns a value.
    EXPECT_THROW(p.GetSourceName(-1), EListError);
    // Starting from 1 makes the first case prove that "FLATBED" really moves the selection to 0.
    p.SetSelectedSource(1);
    for (const Case& c : cases) {
        EXPECT_EQ(p.SelectSourceByName(c.Name), c.Found) << c.Name;
        EXPECT_EQ(p.GetSelectedSource(), c.Selected) << c.Name;
    }
    // The list was read once, for GetSourceCount, and all the searches reuse it.
    EXPECT_EQ(mgr.ListReads, 1);

    // The manager's default source by the start of its name; 0 when it is not listed.
    mgr.DefaultName = "Flatbed B";
    EXPECT_EQ(p.GetDefaultSource(), 1);
    mgr.DefaultName = "Camera";
    EXPECT_EQ(p.GetDefaultSource(), 0);
    // Asking for the default source only reports an index: the last answer was 0, yet the
    // selection stays at 1.
    EXPECT_EQ(p.GetSelectedSource(), 1);
}

TEST(PxTWainParams, FrameIdentityAndResetKeepTheirLimits) {
    TFakeSource src;
    TFakeManager mgr(src);
    TPxTWainParams p(nullptr);
    p.SetAcquireFrame(1, 2.5);
    // Frame indexes run from 0 to 3. Writes to 4 and -1 are ignored without an exception, and
    // reading them gives 0.
    p.SetAcquireFrame(4, 1.5);
    p.SetAcquireFrame(-1, 1.5);
    EXPECT_EQ(p.GetAcquireFrame(1), 2.5);
    EXPECT_EQ(p.GetAcquireFrame(4), 0);
    EXPECT_EQ(p.GetAcquireFrame(-1), 0);
    // Identity strings keep at most 32 characters, so the last 8 of these 40 are cut off.
    const AnsiString forty(40, 'x');
    p.SetAppProductName(forty);
    p.SetAppManufacturer("Kelvor");
    EXPECT_EQ(p.GetAppProductName(), AnsiString(32, 'x'));
    EXPECT_EQ(p.GetAppManufacturer(), "Kelvor");
    // Fills the source list first, so that the reset below has something to discard.
    ASSERT_EQ(p.GetSourceCount(), 2);

    p.SetLastErrorCode(3);
    p.SetDefaultParams();
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(p.Caps().AcquireFrame[size_t(i)], 0);
    EXPECT_EQ(p.GetAppProductName(), "");
    EXPECT_EQ(p.GetLastErrorCode(), 0);
    // This check must come before GetSourceCount, which reads the emptied list again and brings
    // ListReads to 2.
    EXPECT_EQ(p.GetSourceList().size(), 0u);
    EXPECT_EQ(p.GetSourceCount(), 2);
    EXPECT_EQ(mgr.ListReads, 2);
}

TEST(PxTWainParams, AssignCopiesTheSettingsAndOwnsItsCopy) {
    TFakeSource src;
    TFakeManager mgr(src);
    // The copy outlives the original, which is destroyed at the end of the inner block. Anything
    // merely shared with it would be gone when the checks run.
    TPxTWainParams copy(nullptr);
    {
        TPxTWainParams p(nullptr);
        // Selecting another source reads its capabilities again, so it comes before the changes
        // made to them.
        p.SelectSourceByName("Flatbed B");
        p.GetXResolution()->SetCurrentValue(200);
        p.SetThreshold(77);
        p.SetFileTransfer(true);
        p.SetAcquireFrame(3, 9.25);
        p.SetAppVersionInfo("1.0");
        p.SetShowSourceDialog(false);
        // Set away from its default so that a wrongly copied value would show.
        p.Caps().FeederLoaded = true;
        p.SetLastErrorCode(5);
        copy.Assign(p);
    }
    // Taken after Assign: the copy must answer from what it received, without reading the source
    // itself.
    const int reads = mgr.CapabilityReads;
    const TPxTWSourceCaps& c = copy.Caps();
    EXPECT_EQ(copy.GetSelectedSource(), 1);
    EXPECT_EQ(copy.GetSourceName(1), "Flatbed B");
    EXPECT_EQ(c.XResolution.GetCount(), 3);
    EXPECT_EQ(c.XResolution.GetCurrentValue(), 200.0);
    // The mark that the application changed the value travels along with the 200.
    EXPECT_TRUE(c.XResolution.GetChanged().Contains(pxlCurrentValue));
    EXPECT_EQ(c.Threshold, 77);
    EXPECT_TRUE(copy.GetFileTransfer());
    EXPECT_EQ(c.AcquireFrame[3], 9.25);
    EXPECT_EQ(copy.GetAppVersionInfo(), "1.0");
    EXPECT_FALSE(copy.GetShowSourceDialog());
    // Not copied: what describes only the source, and the last error.
    EXPECT_FALSE(c.FeederLoaded);
    EXPECT_EQ(copy.GetLastErrorCode(), 0);
    EXPECT_EQ(mgr.CapabilityReads, reads);
}

TEST(PxTWainParams, TheTraceFileIsCreatedEmptyAndAppendedTo) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "kelvor_twain_trace_test";
    std::filesystem::create_directories(dir);
    const AnsiString name = (dir / "trace.txt").string();
    {
        std::ofstream old(name);
        old << "old content\n";
    }
    TPxTWainParams::SetLogFile(name);
    EXPECT_EQ(TPxTWainParams::GetLogFile(), name);
    // The old content goes as soon as the name is set, before any line is written.
    EXPECT_EQ(std::filesystem::file_size(name.c_str()), 0u);
    Pximageio::PxTWainLogLine("first");
    Pximageio::PxTWainLogLine("second");
    TPxTWainParams::SetLogFile("");
    Pximageio::PxTWainLogLine("not written");
    std::ifstream in(name);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(all, "first\nsecond\n");
    // A missing folder is not created; the call throws instead.
    EXPECT_THROW(TPxTWainParams::SetLogFile((dir / "missing" / "t.txt").string()), EInOutError);
    // The setting is static and so shared by the whole process. It is reset here, whatever the
    // failed call left behind, before the folder is removed.
    TPxTWainParams::SetLogFile("");
    std::filesystem::remove_all(dir);
}

} // namespace

} // namespace pxtwain_params_test
