// The scripted source manager's controls for the tests, resolved from the very library the acquisition
// loads (KELVOR_FAKETWAIN), so that the test scripts the copy the acquisition talks to.
#pragma once

#include "imaging/core/pxdefs.h"
#include "platform/rtl/sharedlib.h"
#include "tests/imaging/io/faketwain/faketwain.h"

#include <cstdint>
#include <functional>
#include <vector>

#ifndef KELVOR_FAKETWAIN
#error "The test program names the scripted source manager library in KELVOR_FAKETWAIN"
#endif

struct TFakeTwainControls {
    void* Library = Sharedlib::Load(KELVOR_FAKETWAIN);
    template <typename F> F Get(const char* Name) {
        return reinterpret_cast<F>(Sharedlib::Symbol(Library, Name));
    }
    decltype(&FakeTwain_Reset) Reset = Get<decltype(&FakeTwain_Reset)>("FakeTwain_Reset");
    decltype(&FakeTwain_AddSource) AddSource = Get<decltype(&FakeTwain_AddSource)>("FakeTwain_AddSource");
    decltype(&FakeTwain_Script) Script = Get<decltype(&FakeTwain_Script)>("FakeTwain_Script");
    decltype(&FakeTwain_SetEvents) SetEvents = Get<decltype(&FakeTwain_SetEvents)>("FakeTwain_SetEvents");
    decltype(&FakeTwain_SetImage) SetImage = Get<decltype(&FakeTwain_SetImage)>("FakeTwain_SetImage");
    decltype(&FakeTwain_SetPendingPages) SetPendingPages =
        Get<decltype(&FakeTwain_SetPendingPages)>("FakeTwain_SetPendingPages");
    decltype(&FakeTwain_SendEvent) SendEvent = Get<decltype(&FakeTwain_SendEvent)>("FakeTwain_SendEvent");
    decltype(&FakeTwain_TripletCount) TripletCount =
        Get<decltype(&FakeTwain_TripletCount)>("FakeTwain_TripletCount");
    decltype(&FakeTwain_Triplet) Triplet = Get<decltype(&FakeTwain_Triplet)>("FakeTwain_Triplet");
    decltype(&FakeTwain_OpenedSource) OpenedSource =
        Get<decltype(&FakeTwain_OpenedSource)>("FakeTwain_OpenedSource");

    TFakeTwainControls() = default;
    TFakeTwainControls(const TFakeTwainControls&) = delete;
    TFakeTwainControls& operator=(const TFakeTwainControls&) = delete;
    ~TFakeTwainControls() { Sharedlib::Unload(Library); }

    // How many recorded triplets were DAT/MSG, to either destination.
    int32_t Count(uint16_t DAT, uint16_t MSG) {
        int32_t n = 0;
        for (int32_t i = 0; i < TripletCount(); ++i) {
            const TFakeTwainTriplet t = Triplet(i);
            n += t.DAT == DAT && t.MSG == MSG ? 1 : 0;
        }
        return n;
    }
};

// The rows a scanner sends for a 24-bit picture: red, green, blue for each pixel, rows top-down, no
// padding (3 x Width bytes a row).
inline std::vector<uint8_t> FakeTwainRgbRows(int32_t Width, int32_t Height,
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
