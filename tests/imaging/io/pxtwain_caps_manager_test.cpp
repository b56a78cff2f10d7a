// Capability negotiation through the scripted source manager library, as a program meets it: the
// parameters read the source's containers (every container the manager hands out is freed through its
// memory functions), Update sends only what the application changed, and a modal acquisition
// negotiates between opening and enabling the source, with the states it goes through and its trace.
#include "pxio_fixtures.h"

#include "imaging/io/pxtwain_acquire.h"
#include "imaging/io/pxtwain_params.h"
#include "imaging/io/pxtwain_xfer.h"
#include "tests/imaging/io/faketwain/faketwain_client.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace pxtwain_caps_manager_test {

using namespace Pxtwain;
using namespace Imscan;

namespace {

class PxTwainCapsManager : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Fake.Complete()) << KELVOR_FAKETWAIN;
        Fake.StartFlatbed();
        SetSourceManagerPath(KELVOR_FAKETWAIN);
    }
    void TearDown() override {
        // The parameters let the kept library go while the path still names it.
        Params.reset();
        SetTraceFile("");
        SetSourceManagerPath("");
        PXTW_Hooks() = TPxTWHooks{};
    }

    // Made once the fake is scripted: the parameters install the manager's operations.
    TPxTWainParams& MakeParams() {
        Params = std::make_unique<TPxTWainParams>(nullptr);
        return *Params;
    }

    std::vector<uint16_t> CapsOf(uint16_t MSG) {
        std::vector<uint16_t> r;
        for (const TFakeTwainTriplet& t : Fake.Triplets())
            if (t.DAT == DAT_CAPABILITY && t.MSG == MSG) r.push_back(t.Cap);
        return r;
    }

    void ExpectNoChangeBits() {
        for (TPxList* l : Params->Caps().Lists())
            EXPECT_EQ(l->GetChanged(), TPxListChanges());
    }

    TFakeTwainClient Fake;
    TScratchFolder Dir;
    std::unique_ptr<TPxTWainParams> Params;
};

uint32_t Fix32(double X) {
    return TFakeTwainClient::Fix32(X);
}

TEST_F(PxTwainCapsManager, TheFirstGetterReadsTheSourcesContainersThroughTheManager) {
    // A resolution the source cannot state, and a container of every kind.
    Fake.SetOneValue(ICAP_XRESOLUTION, TWTY_FIX32, Fix32(-1.0));
    const uint32_t contrast[] = {Fix32(0.5), Fix32(-2.75)};
    Fake.SetArray(ICAP_CONTRAST, TWTY_FIX32, contrast, 2);
    Fake.Fix32Enumeration(ICAP_BRIGHTNESS, {10, 20}, 1);
    Fake.SetOneValue(ICAP_THRESHOLD, TWTY_FIX32, Fix32(100.75));
    Fake.SetOneValue(CAP_FEEDERLOADED, TWTY_BOOL, 1);
    Fake.SetOneValue(CAP_DUPLEX, TWTY_BOOL, 1);
    TPxTWainParams& p = MakeParams();
    EXPECT_EQ(Fake.TripletCount(), 0) << "nothing is read before a getter asks";

    TPxDoubleList* x = p.GetXResolution();
    ASSERT_EQ(x->GetCount(), 1);
    EXPECT_EQ(x->GetItem(0), 300.0);
    EXPECT_EQ(x->GetCurrentValue(), 300.0);
    ASSERT_EQ(p.GetYResolution()->GetCount(), 3);
    EXPECT_EQ(p.GetYResolution()->GetItem(2), 300.0);
    EXPECT_EQ(p.GetYResolution()->GetCurrentValue(), 100.0);
    EXPECT_EQ(p.GetXScaling()->GetCount(), 0);
    EXPECT_EQ(p.GetXScaling()->GetRangeMin(), 0.5);
    EXPECT_EQ(p.GetXScaling()->GetRangeMax(), 2.0);
    EXPECT_EQ(p.GetXScaling()->GetRangeStep(), 0.5);
    EXPECT_EQ(p.GetXScaling()->GetCurrentValue(), 1.0);
    ASSERT_EQ(p.GetContrast()->GetCount(), 2);
    EXPECT_EQ(p.GetContrast()->GetItem(1), -2.75);
    EXPECT_EQ(p.GetBrightness()->GetCurrentValue(), 20.0);
    EXPECT_EQ(p.GetThreshold(), 100);
    EXPECT_EQ(p.GetPixelType()->GetCount(), 3);
    EXPECT_EQ(p.GetPixelType()->GetCurrentValue(), TWPT_RGB);
    EXPECT_NEAR(p.GetGamma(), 1.8, 1.0 / 65536);
    EXPECT_EQ(p.GetPhysicalWidth(), 8.5);
    EXPECT_EQ(p.GetPhysicalHeight(), 11.75);
    EXPECT_TRUE(p.GetFeederLoaded());
    EXPECT_TRUE(p.GetDuplexSupported());
    EXPECT_TRUE(p.GetPaperDetectable());
    EXPECT_FALSE(p.GetFeederEnabled());
    EXPECT_TRUE(p.GetIndicators());
    EXPECT_EQ(p.GetOrientation()->GetCount(), 4);
    EXPECT_EQ(p.GetStandardSize()->GetCurrentValue(), 1);
    ExpectNoChangeBits();

    // The source is opened once and every capability read in order; nothing is set (the units are
    // inches already) and the source is never enabled.
    const std::vector<uint16_t> read = {
        ICAP_UNITS,          ICAP_XRESOLUTION,   ICAP_YRESOLUTION,  ICAP_XSCALING,    ICAP_YSCALING,
        ICAP_CONTRAST,       ICAP_BRIGHTNESS,    ICAP_THRESHOLD,    ICAP_PIXELTYPE,   ICAP_GAMMA,
        ICAP_PHYSICALHEIGHT, ICAP_PHYSICALWIDTH, CAP_FEEDERENABLED, CAP_AUTOFEED,     CAP_FEEDERLOADED,
        CAP_PAPERDETECTABLE, CAP_DUPLEXENABLED,  CAP_DUPLEX,        ICAP_ORIENTATION, ICAP_SUPPORTEDSIZES,
        CAP_INDICATORS};
    EXPECT_EQ(CapsOf(MSG_GET), read);
    EXPECT_EQ(Fake.CapSetCount(), 0);
    EXPECT_EQ(Fake.Count(DAT_IDENTITY, MSG_OPENDS), 1);
    EXPECT_EQ(Fake.Count(DAT_USERINTERFACE, MSG_ENABLEDS), 0);
    const TFakeTwainTriplet last = Fake.Triplet(Fake.TripletCount() - 1);
    EXPECT_EQ(last.DAT, DAT_PARENT);
    EXPECT_EQ(last.MSG, MSG_CLOSEDSM);
    EXPECT_EQ(last.State, 2);
    // The containers came in the manager's memory and went back through its functions.
    EXPECT_EQ(Fake.LiveHandles(), 0);
    EXPECT_EQ(Fake.ForeignFrees(), 0);

    // A source in other units is set to inches as one value before the values are read; reading again
    // leaves no change bits.
    Fake.Enumeration(ICAP_UNITS, TWTY_UINT16, {TWUN_INCHES, 1}, 1);
    p.GetXResolution()->SetCurrentValue(200);
    ASSERT_TRUE(p.GetFromScanner());
    const std::vector<TFakeTwainClient::TCapSent> units = Fake.CapSets(ICAP_UNITS);
    ASSERT_EQ(units.size(), 1u);
    EXPECT_EQ(units[0].Record.ConType, TWON_ONEVALUE);
    EXPECT_EQ(units[0].Record.ItemType, TWTY_UINT16);
    EXPECT_EQ(units[0].Items, std::vector<uint32_t>{TWUN_INCHES});
    EXPECT_EQ(units[0].Record.ReturnCode, TWRC_SUCCESS);
    EXPECT_EQ(Fake.CapSetCount(), 1) << "reading sends no setting of the application";
    EXPECT_EQ(p.GetXResolution()->GetCurrentValue(), 300.0);
    ExpectNoChangeBits();
    EXPECT_EQ(Fake.LiveHandles(), 0);
}

TEST_F(PxTwainCapsManager, UpdateSendsOnlyTheChangedListsAndKeepsTheirChangeBits) {
    TPxTWainParams& p = MakeParams();
    ASSERT_TRUE(p.GetFromScanner());
    ExpectNoChangeBits();

    // Only the current value: one MSG_SET of one value, besides the settings sent every time.
    TPxDoubleList* x = p.GetXResolution();
    x->SetCurrentValue(200);
    int32_t before = Fake.CapSetCount();
    ASSERT_TRUE(p.Update());
    std::vector<uint16_t> caps;
    for (const TFakeTwainClient::TCapSent& s : Fake.CapSets(0, before))
        caps.push_back(s.Record.Cap);
    EXPECT_EQ(caps, (std::vector<uint16_t>{ICAP_PIXELFLAVOR, ICAP_XRESOLUTION, ICAP_XFERMECH,
                                           CAP_FEEDERENABLED, CAP_INDICATORS, CAP_DUPLEXENABLED}));
    std::vector<TFakeTwainClient::TCapSent> sets = Fake.CapSets(ICAP_XRESOLUTION, before);
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].Record.ConType, TWON_ONEVALUE);
    EXPECT_EQ(sets[0].Record.ItemType, TWTY_FIX32);
    EXPECT_EQ(sets[0].Items, std::vector<uint32_t>{Fix32(200)});
    EXPECT_EQ(sets[0].Record.ReturnCode, TWRC_SUCCESS);
    // The source took it, and the value read back says so; the change bit stays for the next
    // acquisition.
    EXPECT_EQ(x->GetCurrentValue(), 200.0);
    EXPECT_EQ(x->GetChanged(), TPxListChanges{pxlCurrentValue});
    EXPECT_EQ(p.GetYResolution()->GetChanged(), TPxListChanges());

    // Items and current value: an enumeration, then one value.
    x->Clear();
    x->Add(150);
    x->Add(600.5);
    x->SetCurrentValue(600.5);
    const TPxListChanges changed = x->GetChanged();
    before = Fake.CapSetCount();
    ASSERT_TRUE(p.Update());
    sets = Fake.CapSets(ICAP_XRESOLUTION, before);
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0].Record.ConType, TWON_ENUMERATION);
    EXPECT_EQ(sets[0].Record.ItemType, TWTY_FIX32);
    EXPECT_EQ(sets[0].Record.CurrentIndex, 1u);
    EXPECT_EQ(sets[0].Record.DefaultIndex, 0u);
    EXPECT_EQ(sets[0].Items, (std::vector<uint32_t>{Fix32(150), Fix32(600.5)}));
    EXPECT_EQ(sets[1].Record.ConType, TWON_ONEVALUE);
    EXPECT_EQ(sets[1].Items, std::vector<uint32_t>{Fix32(600.5)});
    EXPECT_EQ(x->GetChanged(), changed);
    ASSERT_EQ(x->GetCount(), 2);
    EXPECT_EQ(x->GetItem(0), 150.0);
    EXPECT_EQ(x->GetCurrentValue(), 600.5);

    // A current value the items do not hold: an enumeration with no current index, then the value
    // (which this source refuses: the setting still counts as the application's).
    TPxIntegerList* sizes = p.GetStandardSize();
    sizes->Clear();
    sizes->Add(1);
    sizes->Add(5);
    sizes->SetCurrentValue(9);
    before = Fake.CapSetCount();
    EXPECT_TRUE(p.Update()) << "the source was opened";
    sets = Fake.CapSets(ICAP_SUPPORTEDSIZES, before);
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0].Record.ConType, TWON_ENUMERATION);
    EXPECT_EQ(sets[0].Record.ItemType, TWTY_UINT16);
    EXPECT_EQ(sets[0].Record.CurrentIndex, TWON_DONTCARE32);
    EXPECT_EQ(sets[0].Items, (std::vector<uint32_t>{1, 5}));
    EXPECT_EQ(sets[1].Items, std::vector<uint32_t>{9});
    EXPECT_EQ(sets[1].Record.ReturnCode, TWRC_FAILURE);
    EXPECT_NE(sizes->GetChanged(), TPxListChanges());

    // A changed range goes as a range, new items as an enumeration; every list keeps its bits.
    TPxDoubleList* contrast = p.GetContrast();
    contrast->SetRangeMin(-10);
    TPxIntegerList* orientation = p.GetOrientation();
    orientation->Add(7);
    const std::array<TPxListChanges, 4> kept = {x->GetChanged(), sizes->GetChanged(), contrast->GetChanged(),
                                                orientation->GetChanged()};
    before = Fake.CapSetCount();
    ASSERT_TRUE(p.Update());
    sets = Fake.CapSets(ICAP_CONTRAST, before);
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].Record.ConType, TWON_RANGE);
    EXPECT_EQ(sets[0].Record.ItemType, TWTY_FIX32);
    EXPECT_EQ(sets[0].Record.MinValue, Fix32(-10));
    EXPECT_EQ(sets[0].Record.MaxValue, Fix32(1000));
    EXPECT_EQ(sets[0].Record.StepSize, Fix32(1));
    EXPECT_EQ(sets[0].Record.DefaultValue, 0u);
    EXPECT_EQ(sets[0].Record.CurrentValue, Fix32(0));
    sets = Fake.CapSets(ICAP_ORIENTATION, before);
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].Record.ConType, TWON_ENUMERATION);
    EXPECT_EQ(sets[0].Items, (std::vector<uint32_t>{0, 1, 2, 3, 7}));
    EXPECT_EQ(sets[0].Record.CurrentIndex, 0u);
    EXPECT_EQ(kept, (std::array<TPxListChanges, 4>{x->GetChanged(), sizes->GetChanged(),
                                                   contrast->GetChanged(), orientation->GetChanged()}));
    EXPECT_EQ(p.GetYResolution()->GetChanged(), TPxListChanges());
    EXPECT_EQ(p.GetContrast()->GetRangeMin(), -10.0) << "read back from the source that took it";

    // Reading from the scanner sends nothing and clears every change bit.
    before = Fake.CapSetCount();
    ASSERT_TRUE(p.GetFromScanner());
    EXPECT_TRUE(Fake.CapSets(0, before).empty());
    ExpectNoChangeBits();
    EXPECT_EQ(Fake.LiveHandles(), 0);
    EXPECT_EQ(Fake.ForeignFrees(), 0);
}

TEST_F(PxTwainCapsManager, AThresholdOf128IsNeverSent) {
    Fake.SetOneValue(ICAP_THRESHOLD, TWTY_FIX32, Fix32(100));
    TPxTWainParams& p = MakeParams();
    ASSERT_EQ(p.GetThreshold(), 100);
    // 128 is not sent although the source's differs (the read back gives the source's again); any
    // other value goes as one FIX32.
    struct TCase {
        int32_t Threshold;
        bool Sent;
        int32_t ReadBack;
    };
    for (const TCase& c : {TCase{128, false, 100}, TCase{129, true, 129}, TCase{128, false, 129}}) {
        SCOPED_TRACE(c.Threshold);
        p.SetThreshold(c.Threshold);
        const int32_t before = Fake.CapSetCount();
        ASSERT_TRUE(p.Update());
        const std::vector<TFakeTwainClient::TCapSent> sets = Fake.CapSets(ICAP_THRESHOLD, before);
        ASSERT_EQ(sets.size(), c.Sent ? 1u : 0u);
        if (c.Sent) {
            EXPECT_EQ(sets[0].Record.ConType, TWON_ONEVALUE);
            EXPECT_EQ(sets[0].Record.ItemType, TWTY_FIX32);
            EXPECT_EQ(sets[0].Items, std::vector<uint32_t>{Fix32(c.Threshold)});
        }
        EXPECT_EQ(p.GetThreshold(), c.ReadBack);
    }
}

// The red, green and blue the scanner sends for pixel (x, y).
TRGB Colour(int32_t x, int32_t y) {
    TRGB c;
    c.r = uint8_t(10 * x + y);
    c.g = uint8_t(255 - 3 * y);
    c.b = uint8_t(40 + x * y);
    return c;
}

// Whether Lines holds Wanted in this order (other lines between them).
bool HoldsInOrder(const std::vector<std::string>& Lines, const std::vector<std::string>& Wanted,
                  std::string& Missing) {
    auto at = Lines.begin();
    for (const std::string& w : Wanted) {
        at = std::find(at, Lines.end(), w);
        if (at == Lines.end()) {
            Missing = w;
            return false;
        }
        ++at;
    }
    return true;
}

TEST_F(PxTwainCapsManager, AModalAcquisitionNegotiatesBeforeEnablingAndGoesFromStateOneToSevenAndBack) {
    constexpr int32_t W = 5, H = 70;
    Fake.SetRgbImage(W, H, Colour);
    Fake.SetOneString(CAP_CAPTION, TWTY_STR255, "Page one");
    Fake.ScanAtEnable();
    PXTW_InstallXferHooks();
    TPxTWainParams& p = MakeParams();
    ASSERT_TRUE(p.GetFromScanner());
    TPxTWAcquireSettings settings = PXTW_SettingsOf(p);
    const int32_t first = Fake.TripletCount();
    SetTraceFile(Dir.File("twain.log"));

    TPxBitmap bitmap;
    TIOParamsVals io(nullptr);
    std::atomic<bool> aborting{false};
    TProgressRec progress;
    progress.Aborting = &aborting;
    ASSERT_TRUE(PXTW_Acquire(&bitmap, false, settings, nullptr, p.GetTWainShared(), &progress, &io, {}, &p));

    // Every triplet with the state it left: the manager opened (3), the source opened (4), the
    // settings sent while it is open, enabled (5), the transfer ready (6) and under way (7), then
    // down again to the loaded manager (2); no failure, so no status query.
    struct TStep {
        uint16_t DAT, MSG, Cap;
        bool ToSource;
        int32_t State;
        bool operator==(const TStep&) const = default;
    };
    auto mgr = [](uint16_t DAT, uint16_t MSG, int32_t State) { return TStep{DAT, MSG, 0, false, State}; };
    auto ds = [](uint16_t DAT, uint16_t MSG, int32_t State) { return TStep{DAT, MSG, 0, true, State}; };
    auto get = [](uint16_t Cap) { return TStep{DAT_CAPABILITY, MSG_GET, Cap, true, 4}; };
    auto set = [](uint16_t Cap) { return TStep{DAT_CAPABILITY, MSG_SET, Cap, true, 4}; };
    const std::vector<TStep> expected = {
        mgr(DAT_PARENT, MSG_OPENDSM, 3),
        mgr(DAT_ENTRYPOINT, MSG_GET, 3),
        mgr(DAT_IDENTITY, MSG_GETFIRST, 3),
        mgr(DAT_IDENTITY, MSG_OPENDS, 4),
        ds(DAT_CALLBACK, MSG_REGISTER_CALLBACK, 4),
        // Units already inches; chocolate pixels set and read back.
        get(ICAP_UNITS),
        get(ICAP_PIXELFLAVOR),
        set(ICAP_PIXELFLAVOR),
        get(ICAP_PIXELFLAVOR),
        // The pixel type is reported but unchanged, the planar setting chunky already.
        get(ICAP_PIXELTYPE),
        get(ICAP_PLANARCHUNKY),
        // Memory transfers offered, set and read back as current.
        get(ICAP_XFERMECH),
        get(ICAP_XFERMECH),
        set(ICAP_XFERMECH),
        get(ICAP_XFERMECH),
        get(CAP_FEEDERENABLED),
        set(CAP_FEEDERENABLED),
        get(CAP_INDICATORS),
        set(CAP_INDICATORS),
        get(CAP_DUPLEXENABLED),
        set(CAP_DUPLEXENABLED),
        ds(DAT_USERINTERFACE, MSG_ENABLEDS, 5),
        TStep{DAT_IMAGEINFO, MSG_GET, 0, true, 6},
        ds(DAT_SETUPMEMXFER, MSG_GET, 6),
        TStep{DAT_IMAGEMEMXFER, MSG_GET, 0, true, 7},
        TStep{DAT_IMAGEMEMXFER, MSG_GET, 0, true, 7},
        TStep{DAT_CAPABILITY, MSG_GETCURRENT, CAP_CAPTION, true, 7},
        ds(DAT_PENDINGXFERS, MSG_ENDXFER, 5),
        ds(DAT_USERINTERFACE, MSG_DISABLEDS, 4),
        mgr(DAT_IDENTITY, MSG_CLOSEDS, 3),
        mgr(DAT_PARENT, MSG_CLOSEDSM, 2),
    };
    std::vector<TStep> seen;
    for (const TFakeTwainTriplet& t : Fake.Triplets(first)) {
        seen.push_back({t.DAT, t.MSG, t.Cap, t.ToSource != 0, t.State});
        EXPECT_EQ(t.DG, t.DAT >= 0x100 && t.DAT < DAT_ENTRYPOINT ? DG_IMAGE : DG_CONTROL) << seen.size() - 1;
    }
    ASSERT_EQ(seen.size(), expected.size());
    for (size_t i = 0; i < seen.size(); ++i) {
        const TStep& s = seen[i];
        const TStep& e = expected[i];
        EXPECT_TRUE(s == e) << "triplet " << i << ": DAT 0x" << std::hex << s.DAT << " MSG 0x" << s.MSG
                            << " cap 0x" << s.Cap << std::dec << " state " << s.State << ", expected DAT 0x"
                            << std::hex << e.DAT << " MSG 0x" << e.MSG << " cap 0x" << e.Cap << std::dec
                            << " state " << e.State;
    }
    const std::vector<TFakeTwainClient::TCapSent> mech = Fake.CapSets(ICAP_XFERMECH);
    ASSERT_EQ(mech.size(), 1u);
    EXPECT_EQ(mech[0].Items, std::vector<uint32_t>{TWSX_MEMORY});

    // The picture, its parameters and its caption.
    ASSERT_TRUE(HoldsScan(&bitmap, W, H, Colour));
    EXPECT_EQ(io.DpiX, 300);
    EXPECT_EQ(io.FileName, "Page one");
    EXPECT_FALSE(aborting.load());
    EXPECT_EQ(p.GetLastErrorCode(), 0);
    EXPECT_EQ(Fake.LiveHandles(), 0) << "containers, the strip buffer: all freed through the manager";
    EXPECT_EQ(Fake.ForeignFrees(), 0);

    // The trace follows the conversation: loaded already (kept by the read), negotiated, enabled, the
    // transfer, then closed and let go for later use.
    std::string missing;
    EXPECT_TRUE(HoldsInOrder(TwainTraceLines(Dir.File("twain.log")),
                             {"PXTW_Acquire",
                              "  PXTW_LoadSourceManager : already loaded",
                              "  PXTW_OpenSourceManager : Ok",
                              "  PXTW_OpenSource : Ok",
                              "PXTW_SetCapabilities",
                              "  PXTW_SetCapabilities : ICAP_UNITS",
                              "  PXTW_SetCapabilities : ICAP_PIXELFLAVOR",
                              "  PXTW_SetCapabilities : ICAP_PIXELTYpe",
                              "TWSX_MEMORY - ICAP_XFERMECH",
                              "  PXTW_SetCapabilities : CAP_FEEDERENABLED",
                              "  PXTW_SetCapabilities : CAP_INDICATORS",
                              "  PXTW_SetCapabilities : CAP_DUPLEXENABLED",
                              "  PXTW_SetCapabilities : end",
                              "  PXTW_EnableSource : Ok",
                              "PXTW_MessageHook : event.msg=$0101",
                              "PXTW_XferReady",
                              "  PXTW_XferReady : buffered transfer mode",
                              "  PXTW_XferReady : TWRC_XFERDONE begin",
                              "  PXTW_XferReady : end",
                              "  PXTW_MessageHook : processed MSG_XFERREADY",
                              "PXTW_DisableSource",
                              "  PXTW_CloseSource : Ok",
                              "  PXTW_CloseSourceManager : Ok",
                              "  PXTW_UnloadSourceManager not Unloaded, for future uses",
                              "  PXTW_Acquire : end"},
                             missing))
        << missing;
}

// Parameters that never read their source are read by the first getter the negotiation calls. That
// read opened a conversation of its own while the acquisition held the manager open: the manager
// refused it (a sequence error left in the last error) and nothing was read. The negotiation now reads
// them through the acquisition's own conversation.
TEST_F(PxTwainCapsManager, ParametersNeverReadAreReadThroughTheAcquisitionsOwnConversation) {
    Fake.SetRgbImage(2, 1, Colour);
    Fake.ScanAtEnable();
    Fake.Fix32Enumeration(ICAP_XRESOLUTION, {150, 600}, 1);
    PXTW_InstallXferHooks();
    TPxTWainParams& p = MakeParams();
    TPxTWAcquireSettings settings = PXTW_SettingsOf(p);
    const int32_t first = Fake.TripletCount();
    TPxBitmap bitmap;
    TIOParamsVals io(nullptr);
    ASSERT_TRUE(PXTW_Acquire(&bitmap, false, settings, nullptr, p.GetTWainShared(), nullptr, &io, {}, &p));
    EXPECT_EQ(Fake.Count(DAT_PARENT, MSG_OPENDSM, first), 1);
    EXPECT_EQ(Fake.Count(DAT_IDENTITY, MSG_OPENDS, first), 1);
    EXPECT_EQ(Fake.Count(DAT_STATUS, MSG_GET, first), 0) << "nothing failed";
    EXPECT_EQ(p.GetLastErrorCode(), 0);
    EXPECT_EQ(p.GetLastErrorText(), "");
    // Every capability was read before the source was enabled, and the values are there without
    // another conversation.
    std::vector<uint16_t> readWhileOpen;
    for (const TFakeTwainTriplet& t : Fake.Triplets(first)) {
        if (t.DAT == DAT_USERINTERFACE) break;
        if (t.DAT == DAT_CAPABILITY && t.MSG == MSG_GET) readWhileOpen.push_back(t.Cap);
    }
    for (uint16_t cap : {ICAP_XRESOLUTION, ICAP_CONTRAST, ICAP_ORIENTATION, CAP_INDICATORS})
        EXPECT_NE(std::find(readWhileOpen.begin(), readWhileOpen.end(), cap), readWhileOpen.end()) << cap;
    const int32_t after = Fake.TripletCount();
    ASSERT_EQ(p.GetXResolution()->GetCount(), 2);
    EXPECT_EQ(p.GetXResolution()->GetCurrentValue(), 600.0);
    EXPECT_EQ(p.GetGamma(), Fix32ToFloat(ItemToFix32(Fix32(1.8))));
    EXPECT_EQ(Fake.TripletCount(), after);
    ExpectNoChangeBits();
    EXPECT_EQ(bitmap.GetPixels_ie24RGB(1, 0), Colour(1, 0));
    EXPECT_EQ(Fake.LiveHandles(), 0);
}

} // namespace

} // namespace pxtwain_caps_manager_test
