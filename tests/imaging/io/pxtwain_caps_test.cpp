// Capability negotiation against a scripted source port: FIX32 conversion, reading containers of every
// kind, the steps that send the settings, and the values failed reads leave. What Update sends, the
// change bits it keeps and the transfer mechanism agreed run through the source manager library
// (pxtwain_caps_manager_test.cpp).
#include "pxio_fixtures.h"
#include "pxtwain_capfake.h"

#include "imaging/io/pxmio.h"

namespace pxtwain_caps_test {

using namespace Pxtwain;
using namespace Pxtwain_caps;
using namespace Pxtwain_capfake;

namespace {

TEST(PxTWainCaps, Fix32ConversionRoundsHalvesAwayFromZeroWithAPositiveFraction) {
    struct Case {
        double X;
        int16_t Whole;
        uint16_t Frac;
    };
    const Case cases[] = {
        {1.5, 1, 0x8000},    {-1.5, -2, 0x8000},   {300, 300, 0},
        {0, 0, 0},           {-0.25, -1, 0xc000},  {2.2, 2, 0x3333},
        {-32768, -32768, 0}, {1.0 / 131072, 0, 1}, {-1.0 / 131072, -1, 0xffff},
    };
    for (const Case& c : cases) {
        TW_FIX32 f = PXTW_DoubleToFix32(c.X);
        EXPECT_EQ(f.Whole, c.Whole) << c.X;
        EXPECT_EQ(f.Frac, c.Frac) << c.X;
    }
    EXPECT_DOUBLE_EQ(PXTW_Fix32ToDouble(PXTW_DoubleToFix32(-1.5)), -1.5);
    EXPECT_DOUBLE_EQ(PXTW_Fix32ToDouble(PXTW_DoubleToFix32(300.25)), 300.25);
}

TEST(PxTWainCaps, ContainersOfEveryKindFillTheLists) {
    TFakeSource src;
    src.Caps[ICAP_XRESOLUTION] = OneFix32(-1.0);
    src.Caps[ICAP_YRESOLUTION] = OneFix32(-1.0);
    src.Caps[ICAP_XSCALING] = OneFix32(-1.0);
    TFakeContainer arr{TWON_ARRAY, {}};
    Put<TW_UINT16>(arr.Bytes, offsetof(TW_ARRAY, ItemType), TWTY_FIX32);
    Put<TW_UINT32>(arr.Bytes, offsetof(TW_ARRAY, NumItems), 2);
    Put<TW_FIX32>(arr.Bytes, offsetof(TW_ARRAY, ItemList), PXTW_DoubleToFix32(0.5));
    Put<TW_FIX32>(arr.Bytes, offsetof(TW_ARRAY, ItemList) + 4, PXTW_DoubleToFix32(-2.75));
    src.Caps[ICAP_CONTRAST] = arr;
    // An enumeration whose current index names no item.
    src.Caps[ICAP_BRIGHTNESS] = EnumFix32({10, 20}, 7);
    TPxTWCapPort port = src.Port();

    TPxDoubleList l;
    // A resolution the source cannot state becomes 300 dpi; a scaling keeps its value.
    ASSERT_TRUE(GetFix32asDouble(port, l, ICAP_XRESOLUTION));
    ASSERT_EQ(l.GetCount(), 1);
    EXPECT_EQ(l.GetItem(0), 300.0);
    EXPECT_EQ(l.GetCurrentValue(), 300.0);
    ASSERT_TRUE(GetFix32asDouble(port, l, ICAP_YRESOLUTION));
    EXPECT_EQ(l.GetItem(0), 300.0);
    ASSERT_TRUE(GetFix32asDouble(port, l, ICAP_XSCALING));
    EXPECT_EQ(l.GetItem(0), -1.0);

    ASSERT_TRUE(GetFix32asDouble(port, l, ICAP_CONTRAST));
    ASSERT_EQ(l.GetCount(), 2);
    EXPECT_EQ(l.GetItem(1), -2.75);

    ASSERT_TRUE(GetFix32asDouble(port, l, ICAP_BRIGHTNESS));
    EXPECT_EQ(l.GetCount(), 2);
    EXPECT_EQ(l.GetCurrentValue(), 0.0);

    ASSERT_TRUE(GetFix32asDouble(port, l, ICAP_YSCALING));
    EXPECT_EQ(l.GetCount(), 0);
    EXPECT_EQ(l.GetRangeMin(), 0.5);
    EXPECT_EQ(l.GetRangeMax(), 2.0);
    EXPECT_EQ(l.GetRangeStep(), 0.5);
    EXPECT_EQ(l.GetCurrentValue(), 1.0);

    TPxIntegerList i;
    ASSERT_TRUE(GetUINT16asInteger(port, i, ICAP_SUPPORTEDSIZES));
    EXPECT_EQ(i.GetCount(), 3);
    EXPECT_EQ(i.GetCurrentValue(), 1);

    // An unknown capability empties the list and fails.
    src.Caps.erase(ICAP_CONTRAST);
    EXPECT_FALSE(GetFix32asDouble(port, l, ICAP_CONTRAST));
    EXPECT_EQ(l.GetCount(), 0);
    double d = 5;
    // An enumeration or a range is not one value.
    EXPECT_FALSE(GetOneFIX32asDouble(port, ICAP_BRIGHTNESS, d));
    EXPECT_FALSE(GetOneFIX32asDouble(port, ICAP_YSCALING, d));
    EXPECT_EQ(d, 5);
    EXPECT_TRUE(GetOneFIX32asDouble(port, ICAP_XRESOLUTION, d));
    EXPECT_EQ(d, -1.0);
    bool b = false;
    EXPECT_TRUE(PXTW_GetOneBoolCapability(port, CAP_INDICATORS, b));
    EXPECT_TRUE(b);
    // Every container the source handed over was freed.
    EXPECT_EQ(src.LiveHandles(), 0u);
}

// Reads the capabilities, then lets the test change settings and sends them (Update).
struct Negotiation {
    TFakeSource Src;
    TFakeManager Mgr{Src};
    TPxTWainParams Params{nullptr};

    TPxTWConnection Connection(uint8_t Mode) {
        TPxTWConnection c;
        c.Params = &Params;
        c.TransferMode = Mode;
        return c;
    }
};

TEST(PxTWainCaps, SendingLowersAPaletteToRgbAndNotesTheSourcesPixelFlavour) {
    Negotiation n;
    // A source that keeps its vanilla flavour: setting chocolate is refused.
    n.Src.Caps[ICAP_PIXELFLAVOR] = OneUInt16(TWPF_VANILLA);
    n.Src.RefuseSet.insert(ICAP_PIXELFLAVOR);
    n.Params.GetPixelType()->SetCurrentValue(TWPT_PALETTE);
    // Units the source went back to after the read.
    n.Src.Caps[ICAP_UNITS] = EnumUInt16({0, 1}, 1);
    TPxTWCapPort port = n.Src.Port();
    n.Src.Sets.clear();
    n.Src.Trace.clear();
    TPxTWConnection c = n.Connection(pxtwNative);
    EXPECT_TRUE(PXTW_SetCapabilities(port, c));
    EXPECT_TRUE(c.Invert1Bit);
    EXPECT_EQ(n.Params.GetPixelType()->GetCurrentValue(), TWPT_RGB);
    std::vector<TFakeSet> pixel = n.Src.SetsOf(ICAP_PIXELTYPE);
    ASSERT_EQ(pixel.size(), 1u);
    EXPECT_EQ(Get<TW_UINT32>(pixel[0].Sent.Bytes, offsetof(TW_ONEVALUE, Item)), TWPT_RGB);
    // The units go to inches as one value.
    std::vector<TFakeSet> units = n.Src.SetsOf(ICAP_UNITS);
    ASSERT_EQ(units.size(), 1u);
    EXPECT_EQ(units[0].Sent.ConType, TWON_ONEVALUE);
    EXPECT_EQ(Get<TW_UINT32>(units[0].Sent.Bytes, offsetof(TW_ONEVALUE, Item)), TWUN_INCHES);
    // The steps in order; a step whose condition does not hold writes nothing.
    std::vector<AnsiString> steps;
    for (const AnsiString& line : n.Src.Trace)
        if (line.rfind("  PXTW_SetCapabilities : ", 0) == 0) steps.push_back(line.substr(25));
    const std::vector<AnsiString> expected = {"ICAP_UNITS",
                                              "ICAP_PIXELFLAVOR",
                                              "ICAP_PIXELTYpe",
                                              "CAP_FEEDERENABLED",
                                              "CAP_INDICATORS",
                                              "CAP_DUPLEXENABLED",
                                              "end"};
    EXPECT_EQ(steps, expected);
    EXPECT_EQ(n.Src.Trace.front(), "PXTW_SetCapabilities");
    EXPECT_EQ(n.Src.LiveHandles(), 0u);

    // Minimal negotiation sends nothing but the file mechanism, and asks for a file transfer; a source
    // that offers no file transfers gets a native one.
    n.Params.SetMinimalNegotiation(true);
    n.Src.Sets.clear();
    TPxTWConnection m = n.Connection(pxtwBuffered);
    PXTW_SetCapabilities(port, m);
    EXPECT_EQ(m.TransferMode, pxtwNative);
    EXPECT_TRUE(n.Src.Sets.empty());
    n.Src.Caps[ICAP_XFERMECH] = EnumUInt16({TWSX_NATIVE, TWSX_MEMORY, TWSX_FILE}, 0);
    m = n.Connection(pxtwBuffered);
    PXTW_SetCapabilities(port, m);
    EXPECT_EQ(m.TransferMode, pxtwFile);
    ASSERT_EQ(n.Src.Sets.size(), 1u);
    EXPECT_EQ(n.Src.Sets[0].Cap, ICAP_XFERMECH);
}

TEST(PxTWainCaps, FailedReadsLeaveTheDocumentedValues) {
    TFakeSource src;
    src.Caps.clear();
    src.HasLayout = false;
    TFakeManager mgr(src);
    TPxImageMIO mio(nullptr);
    TPxTWainParams p(&mio);
    p.SetThreshold(7);
    p.SetAcquireFrameEnabled(true);
    p.SetAcquireFrame(2, 4.5);
    p.GetXResolution();
    TPxTWSourceCaps& c = p.Caps();
    EXPECT_EQ(c.XResolution.GetCount(), 0);
    ASSERT_EQ(c.XScaling.GetCount(), 1);
    EXPECT_EQ(c.XScaling.GetItem(0), 1.0);
    ASSERT_EQ(c.Orientation.GetCount(), 1);
    EXPECT_EQ(c.Orientation.GetItem(0), 0);
    EXPECT_EQ(c.Threshold, 128);
    EXPECT_EQ(c.Gamma, 2.2);
    EXPECT_FALSE(c.FeederEnabled);
    EXPECT_FALSE(c.DuplexEnabled);
    EXPECT_FALSE(c.AutoFeed);
    EXPECT_TRUE(c.Indicators);
    EXPECT_EQ(p.GetAcquireFrame(2), 4.5);

    // A source that reports: the values and the frame come from it.
    TFakeSource flatbed;
    flatbed.Layout.Frame.Right = PXTW_DoubleToFix32(8.5);
    TFakeManager mgr2(flatbed);
    ASSERT_TRUE(p.GetFromScanner());
    EXPECT_NEAR(p.GetGamma(), 1.8, 1.0 / 65536);
    EXPECT_EQ(p.GetPhysicalHeight(), 11.75);
    EXPECT_EQ(p.GetAcquireFrame(2), 8.5);
    EXPECT_EQ(p.GetThreshold(), 128);
    EXPECT_EQ(p.GetXResolution()->GetCount(), 3);
}

} // namespace

} // namespace pxtwain_caps_test
