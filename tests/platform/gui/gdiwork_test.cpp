// The drawing layer's work limit (gdiwork.h): a drawing under a limit stops inside the call that spends
// it, keeping what it drew, draws nothing more until the limit ends, and says why; limits nest. And
// the byte count the tests bound memory by (tests/support/alloccount.h) sees what the program's code
// and Qt's containers allocate.
#include "platform/gui/gdi.h"
#include "platform/gui/gdiwork.h"
#include "tests/platform/gui/gdi_testutil.h"
#include "tests/support/alloccount.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace gdiwork_test {

using namespace Windows;
using GdiTest::TMemSurface;

constexpr int Side = 200;
constexpr uint32_t Red = 0xFF0000, White = 0xFFFFFF;

// The rows of the surface whose first pixel is red.
int RedRows(const TMemSurface& S) {
    int n = 0;
    for (int y = 0; y < S.Height(); ++y)
        n += S.At(0, y) == Red;
    return n;
}

void FillRed(TMemSurface& S) {
    const RECT all{0, 0, Side, Side};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(S.DC, &all, red);
    DeleteObject(red);
}

TEST(GdiWork, ADrawingStopsInsideTheCallThatSpendsItsLimit) {
    TMemSurface s(Side, Side);
    s.Fill(White);
    {
        // Room for about ten rows of the fill (a row or two go to laying out the colour).
        Gdi::TDrawLimit limit(10 * Side, UINT64_MAX);
        FillRed(s);
        EXPECT_TRUE(limit.Stopped());
        EXPECT_EQ(limit.Reason(), Gdi::WorkSpentReason);
        EXPECT_LE(limit.Spent(), 12u * Side);
        const int rows = RedRows(s);
        EXPECT_GE(rows, 7);
        EXPECT_LE(rows, 11);
        for (int y = 0; y < rows; ++y)
            ASSERT_EQ(s.At(Side - 1, y), Red) << "whole rows drawn, from the top: " << y;
        // Later calls draw nothing.
        s.Fill(White);
        FillRed(s);
        EXPECT_EQ(RedRows(s), 0);
    }
    // Once the limit ends, the thread draws again.
    EXPECT_FALSE(Gdi::DrawStopped());
    FillRed(s);
    EXPECT_EQ(RedRows(s), Side);
}

TEST(GdiWork, AStopCalledForKeepsItsReasonAndLimitsNest) {
    // Without a limit a stop means nothing.
    Gdi::StopDrawing("no limit");
    EXPECT_FALSE(Gdi::DrawStopped());
    EXPECT_EQ(Gdi::MaxRegionRects(), UINT64_MAX);
    Gdi::TDrawLimit outer(uint64_t(1) << 40, 5000);
    EXPECT_EQ(Gdi::MaxRegionRects(), 5000u);
    {
        auto inner = std::make_unique<Gdi::TDrawLimit>(uint64_t(1) << 50, 100000);
        EXPECT_EQ(Gdi::MaxRegionRects(), 5000u) << "an inner limit is no looser than the outer";
        EXPECT_FALSE(inner->Stopped());
        Gdi::StopDrawing("a region of too many rectangles");
        Gdi::StopDrawing("a later reason");
        EXPECT_TRUE(inner->Stopped());
        EXPECT_TRUE(Gdi::DrawStopped());
        EXPECT_EQ(inner->Reason(), "a region of too many rectangles");
        EXPECT_FALSE(Gdi::Charge(1));
        inner.reset();
        EXPECT_FALSE(outer.Stopped()) << "the outer drawing goes on";
        EXPECT_EQ(outer.Reason(), "");
        EXPECT_EQ(Gdi::MaxRegionRects(), 5000u);
    }
    {
        // An inner limit ends where the outer one does.
        Gdi::TDrawLimit inner(uint64_t(1) << 50, 100000);
        EXPECT_TRUE(Gdi::Charge(uint64_t(1) << 39));
        EXPECT_FALSE(Gdi::Charge(uint64_t(1) << 39));
        EXPECT_TRUE(inner.Stopped());
        EXPECT_EQ(inner.Reason(), Gdi::WorkSpentReason);
    }
    EXPECT_TRUE(outer.Stopped());
}

TEST(GdiWork, TheByteCountSeesWhatCodeAndQtAllocate) {
    // A region of 20,000 rectangles, which Qt keeps in its own list: 320,000 bytes at least.
    std::vector<uint8_t> data(sizeof(RGNDATAHEADER) + 20000 * sizeof(RECT));
    auto* rgn = reinterpret_cast<RGNDATA*>(data.data());
    rgn->rdh = RGNDATAHEADER();
    rgn->rdh.iType = RDH_RECTANGLES;
    rgn->rdh.nCount = 20000;
    auto* rects = reinterpret_cast<RECT*>(rgn->Buffer);
    for (int i = 0; i < 20000; ++i)
        rects[i] = RECT{0, 2 * i, 1, 2 * i + 1};
    Alloccount::TAllocCount count;
    {
        std::vector<uint8_t> a(3 << 20, 1);
        void* b = std::malloc(2 << 20);
        HRGN region = ExtCreateRegion(nullptr, DWORD(data.size()), rgn);
        EXPECT_EQ(GetRegionRects(region, nullptr, 0), 20000);
        EXPECT_GE(count.Peak(), (uint64_t(5) << 20) + 320000);
        EXPECT_GE(count.Held(), (int64_t(5) << 20) + 320000);
        DeleteObject(region);
        std::free(b);
    }
    EXPECT_LT(count.Held(), int64_t(64) << 10) << "all given back";
    EXPECT_GE(count.Peak(), (uint64_t(5) << 20) + 320000);
    EXPECT_LT(count.Peak(), uint64_t(7) << 20);
    EXPECT_GE(count.Total(), (uint64_t(5) << 20) + 320000);
}

} // namespace gdiwork_test
