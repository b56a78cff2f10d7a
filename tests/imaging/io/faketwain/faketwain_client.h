// The scripted source manager as the tests drive it: its controls resolved from the same library the
// acquisition loads (so that both reach one fake), what it recorded in a readable form, and the
// capabilities of a usual flatbed. KELVOR_FAKETWAIN is the fake's path, defined for the test programs
// that load it.
#pragma once

#include "imaging/io/pxtwain_defs.h"
#include "platform/rtl/sharedlib.h"
#include "tests/imaging/io/faketwain/faketwain.h"

#include <cstdint>
#include <vector>

class TFakeTwainClient {
public:
    TFakeTwainClient() = default;
    ~TFakeTwainClient() {
        if (Library != nullptr) Sharedlib::Unload(Library);
    }
    TFakeTwainClient(const TFakeTwainClient&) = delete;
    TFakeTwainClient& operator=(const TFakeTwainClient&) = delete;

    void* Library = Sharedlib::Load(KELVOR_FAKETWAIN);

private:
    template <typename F> F Get(const char* Name) {
        return Library != nullptr ? reinterpret_cast<F>(Sharedlib::Symbol(Library, Name)) : nullptr;
    }

public:
#define KELVOR_FAKETWAIN_ENTRY(Name)                                                                         \
    decltype(&FakeTwain_##Name) Name = Get<decltype(&FakeTwain_##Name)>("FakeTwain_" #Name)
    KELVOR_FAKETWAIN_ENTRY(Reset);
    KELVOR_FAKETWAIN_ENTRY(AddSource);
    KELVOR_FAKETWAIN_ENTRY(Script);
    KELVOR_FAKETWAIN_ENTRY(SetEvents);
    KELVOR_FAKETWAIN_ENTRY(SetImage);
    KELVOR_FAKETWAIN_ENTRY(SetPalette);
    KELVOR_FAKETWAIN_ENTRY(SendEvent);
    KELVOR_FAKETWAIN_ENTRY(TripletCount);
    KELVOR_FAKETWAIN_ENTRY(Triplet);
    KELVOR_FAKETWAIN_ENTRY(OpenedSource);
    KELVOR_FAKETWAIN_ENTRY(SetOneValue);
    KELVOR_FAKETWAIN_ENTRY(SetOneString);
    KELVOR_FAKETWAIN_ENTRY(SetEnumeration);
    KELVOR_FAKETWAIN_ENTRY(SetRange);
    KELVOR_FAKETWAIN_ENTRY(SetArray);
    KELVOR_FAKETWAIN_ENTRY(RefuseCapability);
    KELVOR_FAKETWAIN_ENTRY(CapSetCount);
    KELVOR_FAKETWAIN_ENTRY(CapSet);
    KELVOR_FAKETWAIN_ENTRY(CapSetItem);
    KELVOR_FAKETWAIN_ENTRY(SetFileFormat);
    KELVOR_FAKETWAIN_ENTRY(FileFormatAsked);
    KELVOR_FAKETWAIN_ENTRY(FileNameAsked);
    KELVOR_FAKETWAIN_ENTRY(LiveHandles);
    KELVOR_FAKETWAIN_ENTRY(ForeignFrees);
#undef KELVOR_FAKETWAIN_ENTRY

    // Every entry was found.
    bool Complete() const {
        return Library != nullptr && Reset && AddSource && Script && SetEvents && SetImage && SetPalette &&
               SendEvent && TripletCount && Triplet && OpenedSource && SetOneValue && SetOneString &&
               SetEnumeration && SetRange && SetArray && RefuseCapability && CapSetCount && CapSet &&
               CapSetItem && SetFileFormat && FileFormatAsked && FileNameAsked && LiveHandles && ForeignFrees;
    }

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

    std::vector<TFakeTwainTriplet> Triplets() {
        std::vector<TFakeTwainTriplet> r;
        for (int32_t i = 0; i < TripletCount(); ++i)
            r.push_back(Triplet(i));
        return r;
    }

    int32_t Count(uint16_t DAT, uint16_t MSG) {
        int32_t n = 0;
        for (const TFakeTwainTriplet& t : Triplets())
            n += t.DAT == DAT && t.MSG == MSG ? 1 : 0;
        return n;
    }

    // One MSG_SET the fake recorded, with its items.
    struct TCapSent {
        TFakeTwainCapSet Record;
        std::vector<uint32_t> Items;
    };
    // The MSG_SETs of one capability in order (every capability's for 0).
    std::vector<TCapSent> CapSets(uint16_t Cap = 0) {
        std::vector<TCapSent> r;
        for (int32_t i = 0; i < CapSetCount(); ++i) {
            TCapSent s{CapSet(i), {}};
            if (Cap != 0 && s.Record.Cap != Cap) continue;
            for (uint32_t k = 0; k < s.Record.NumItems; ++k)
                s.Items.push_back(CapSetItem(i, int32_t(k)));
            r.push_back(s);
        }
        return r;
    }
};
