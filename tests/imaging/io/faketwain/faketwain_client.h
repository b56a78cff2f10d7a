// The scripted source manager as the tests drive it: its controls resolved from the very library the
// acquisition loads (so that the test scripts the copy the acquisition talks to), what it recorded in a
// readable form, the capabilities of a usual flatbed, and the pictures a scanner sends. KELVOR_FAKETWAIN
// is the fake's path, defined for the test programs that load it.
#pragma once

#include "imaging/core/pxdefs.h"
#include "imaging/core/pxutils.h"
#include "imaging/io/pxtwain_defs.h"
#include "platform/rtl/sharedlib.h"
#include "tests/imaging/io/faketwain/faketwain.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#ifndef KELVOR_FAKETWAIN
#error "The test program names the scripted source manager library in KELVOR_FAKETWAIN"
#endif

// The fake's entry points, FakeTwain_<Name> each: one list for resolving them and for checking that
// every one was found.
#define KELVOR_FAKETWAIN_ENTRIES(X)                                                                          \
    X(Reset)                                                                                                 \
    X(AddSource)                                                                                             \
    X(Script)                                                                                                \
    X(SetEvents)                                                                                             \
    X(SetImage)                                                                                              \
    X(SetPalette)                                                                                            \
    X(SetPendingPages)                                                                                       \
    X(SendEvent)                                                                                             \
    X(TripletCount)                                                                                          \
    X(Triplet)                                                                                               \
    X(OpenedSource)                                                                                          \
    X(SetOneValue)                                                                                           \
    X(SetOneString)                                                                                          \
    X(SetEnumeration)                                                                                        \
    X(SetRange)                                                                                              \
    X(SetArray)                                                                                              \
    X(RefuseCapability)                                                                                      \
    X(CapSetCount)                                                                                           \
    X(CapSet)                                                                                                \
    X(CapSetItem)                                                                                            \
    X(SetFileFormat)                                                                                         \
    X(FileFormatAsked)                                                                                       \
    X(FileNameAsked)                                                                                         \
    X(LiveHandles)                                                                                           \
    X(ForeignFrees)

class TFakeTwainClient {
public:
    TFakeTwainClient() = default;
    ~TFakeTwainClient() {
        if (Library != nullptr) Sharedlib::Unload(Library);
    }
    TFakeTwainClient(const TFakeTwainClient&) = delete;
    TFakeTwainClient& operator=(const TFakeTwainClient&) = delete;

    // Loaded before the entries below are resolved from it (members start in the order they are
    // declared).
    void* Library = Sharedlib::Load(KELVOR_FAKETWAIN);

private:
    template <typename F> F Get(const char* Name) {
        return Library != nullptr ? reinterpret_cast<F>(Sharedlib::Symbol(Library, Name)) : nullptr;
    }

public:
#define KELVOR_FAKETWAIN_MEMBER(Name)                                                                        \
    decltype(&FakeTwain_##Name) Name = Get<decltype(&FakeTwain_##Name)>("FakeTwain_" #Name);
    KELVOR_FAKETWAIN_ENTRIES(KELVOR_FAKETWAIN_MEMBER)
#undef KELVOR_FAKETWAIN_MEMBER

    // The library was loaded and every entry found.
    bool Complete() const {
        bool all = Library != nullptr;
#define KELVOR_FAKETWAIN_FOUND(Name) all = all && Name != nullptr;
        KELVOR_FAKETWAIN_ENTRIES(KELVOR_FAKETWAIN_FOUND)
#undef KELVOR_FAKETWAIN_FOUND
        return all;
    }

    // ---- Scripting ----

    // A FIX32 as a container item.
    static uint32_t Fix32(double Value) {
        return Pxtwain::Fix32ToItem(Pxtwain::FloatToFix32(Value));
    }

    void Enumeration(uint16_t Cap, uint16_t ItemType, const std::vector<uint32_t>& Items, uint32_t Current) {
        SetEnumeration(Cap, ItemType, Items.data(), int32_t(Items.size()), Current, 0);
    }
    void Fix32Enumeration(uint16_t Cap, const std::vector<double>& Items, uint32_t Current) {
        std::vector<uint32_t> items;
        for (double v : Items)
            items.push_back(Fix32(v));
        Enumeration(Cap, Pxtwain::TWTY_FIX32, items, Current);
    }
    void Fix32Range(uint16_t Cap, double Min, double Max, double Step, double Current) {
        SetRange(Cap, Pxtwain::TWTY_FIX32, Fix32(Min), Fix32(Max), Fix32(Step), Fix32(Current),
                 Fix32(Current));
    }

    // The capabilities of a flatbed with a feeder (empty, disabled) and paper detection: inches,
    // chocolate pixels, 100/200/300 dpi, scaling and contrast as ranges, black and white, grey and RGB,
    // native, file and memory transfers, no caption. Every capability the negotiation and the
    // transfers read is reported.
    void ScriptFlatbed() {
        using namespace Pxtwain;
        Enumeration(ICAP_UNITS, TWTY_UINT16, {TWUN_INCHES, 1}, 0);
        SetOneValue(ICAP_PIXELFLAVOR, TWTY_UINT16, TWPF_CHOCOLATE);
        Fix32Enumeration(ICAP_XRESOLUTION, {100, 200, 300}, 0);
        Fix32Enumeration(ICAP_YRESOLUTION, {100, 200, 300}, 0);
        Fix32Range(ICAP_XSCALING, 0.5, 2, 0.5, 1);
        Fix32Range(ICAP_YSCALING, 0.5, 2, 0.5, 1);
        Fix32Range(ICAP_CONTRAST, -1000, 1000, 1, 0);
        Fix32Range(ICAP_BRIGHTNESS, -1000, 1000, 1, 0);
        SetOneValue(ICAP_THRESHOLD, TWTY_FIX32, Fix32(128));
        Enumeration(ICAP_PIXELTYPE, TWTY_UINT16, {TWPT_BW, TWPT_GRAY, TWPT_RGB}, 2);
        SetOneValue(ICAP_GAMMA, TWTY_FIX32, Fix32(1.8));
        SetOneValue(ICAP_PHYSICALWIDTH, TWTY_FIX32, Fix32(8.5));
        SetOneValue(ICAP_PHYSICALHEIGHT, TWTY_FIX32, Fix32(11.75));
        SetOneValue(ICAP_PLANARCHUNKY, TWTY_UINT16, 0);
        Enumeration(ICAP_XFERMECH, TWTY_UINT16, {TWSX_NATIVE, TWSX_FILE, TWSX_MEMORY}, 0);
        SetOneValue(CAP_FEEDERENABLED, TWTY_BOOL, 0);
        SetOneValue(CAP_AUTOFEED, TWTY_BOOL, 0);
        SetOneValue(CAP_FEEDERLOADED, TWTY_BOOL, 0);
        SetOneValue(CAP_PAPERDETECTABLE, TWTY_BOOL, 1);
        SetOneValue(CAP_INDICATORS, TWTY_BOOL, 1);
        SetOneValue(CAP_DUPLEX, TWTY_BOOL, 0);
        SetOneValue(CAP_DUPLEXENABLED, TWTY_BOOL, 0);
        Enumeration(ICAP_ORIENTATION, TWTY_UINT16, {0, 1, 2, 3}, 0);
        Enumeration(ICAP_SUPPORTEDSIZES, TWTY_UINT16, {0, 1, 2}, 1);
        SetOneString(CAP_CAPTION, TWTY_STR255, "");
    }

    // A fresh fake with one source, the default, that has the usual flatbed's capabilities.
    void StartFlatbed(const char* ProductName = "Flatbed A") {
        Reset();
        AddSource(ProductName, 1);
        ScriptFlatbed();
    }

    // The source scans once as soon as it is enabled.
    void ScanAtEnable() {
        const uint16_t events[] = {Pxtwain::MSG_XFERREADY};
        SetEvents(events, 1);
    }

    // The rows a scanner sends for a 24-bit picture: red, green, blue for each pixel, rows top-down, no
    // padding (3 x Width bytes a row).
    static std::vector<uint8_t> RgbRows(int32_t Width, int32_t Height,
                                        const std::function<TRGB(int32_t X, int32_t Y)>& Pixel) {
        std::vector<uint8_t> rows;
        rows.reserve(size_t(Width) * size_t(Height) * 3);
        for (int32_t y = 0; y < Height; ++y)
            for (int32_t x = 0; x < Width; ++x) {
                const TRGB c = Pixel(x, y);
                rows.insert(rows.end(), {c.r, c.g, c.b});
            }
        return rows;
    }

    // The 24-bit picture of Pixel that a transfer delivers, RowsPerStrip rows a strip.
    void SetRgbImage(int32_t Width, int32_t Height, const std::function<TRGB(int32_t X, int32_t Y)>& Pixel,
                     uint32_t RowsPerStrip = 64) {
        const std::vector<uint8_t> rows = RgbRows(Width, Height, Pixel);
        SetImage(Width, Height, 24, Pxtwain::TWPT_RGB, rows.data(), uint32_t(3 * Width), RowsPerStrip);
    }

    // ---- What the fake recorded ----

    // The triplets from the From-th on.
    std::vector<TFakeTwainTriplet> Triplets(int32_t From = 0) {
        std::vector<TFakeTwainTriplet> r;
        for (int32_t i = From; i < TripletCount(); ++i)
            r.push_back(Triplet(i));
        return r;
    }

    // How many triplets from the From-th on were DAT/MSG, to either destination.
    int32_t Count(uint16_t DAT, uint16_t MSG, int32_t From = 0) {
        int32_t n = 0;
        for (const TFakeTwainTriplet& t : Triplets(From))
            n += t.DAT == DAT && t.MSG == MSG ? 1 : 0;
        return n;
    }

    // Every source enabled or opened (but the FailedOpens that did not open) and every source manager
    // opened was closed again.
    ::testing::AssertionResult ConversationsEnded(int32_t FailedOpens = 0) {
        using namespace Pxtwain;
        struct TPair {
            const char* What;
            int32_t Opened, Closed;
        };
        for (const TPair& p :
             {TPair{"sources enabled", Count(DAT_USERINTERFACE, MSG_ENABLEDS),
                    Count(DAT_USERINTERFACE, MSG_DISABLEDS)},
              TPair{"sources opened", Count(DAT_IDENTITY, MSG_OPENDS) - FailedOpens,
                    Count(DAT_IDENTITY, MSG_CLOSEDS)},
              TPair{"managers opened", Count(DAT_PARENT, MSG_OPENDSM), Count(DAT_PARENT, MSG_CLOSEDSM)}})
            if (p.Opened != p.Closed)
                return ::testing::AssertionFailure() << p.What << ": " << p.Opened << ", closed " << p.Closed;
        return ::testing::AssertionSuccess();
    }

    // One MSG_SET the fake recorded, with its items.
    struct TCapSent {
        TFakeTwainCapSet Record;
        std::vector<uint32_t> Items;
    };
    // The MSG_SETs of one capability (every capability's for 0) in order, from the From-th set on.
    std::vector<TCapSent> CapSets(uint16_t Cap = 0, int32_t From = 0) {
        std::vector<TCapSent> r;
        for (int32_t i = From; i < CapSetCount(); ++i) {
            TCapSent s{CapSet(i), {}};
            if (Cap != 0 && s.Record.Cap != Cap) continue;
            for (uint32_t k = 0; k < s.Record.NumItems; ++k)
                s.Items.push_back(CapSetItem(i, int32_t(k)));
            r.push_back(s);
        }
        return r;
    }
};

// Whether the picture is Width x Height, 24-bit, with Pixel(x, y) everywhere: what a scan of the rows
// of TFakeTwainClient::RgbRows gives.
inline ::testing::AssertionResult HoldsScan(TPxBitmap* B, int32_t Width, int32_t Height,
                                            const std::function<TRGB(int32_t X, int32_t Y)>& Pixel) {
    if (B == nullptr) return ::testing::AssertionFailure() << "no picture";
    if (B->GetWidth() != Width || B->GetHeight() != Height || B->GetPixelFormat() != px24RGB)
        return ::testing::AssertionFailure()
               << B->GetWidth() << " x " << B->GetHeight() << " format " << int(B->GetPixelFormat());
    for (int32_t y = 0; y < Height; ++y)
        for (int32_t x = 0; x < Width; ++x)
            if (!(B->GetPixels_ie24RGB(x, y) == Pixel(x, y)))
                return ::testing::AssertionFailure() << "pixel " << x << "," << y;
    return ::testing::AssertionSuccess();
}
