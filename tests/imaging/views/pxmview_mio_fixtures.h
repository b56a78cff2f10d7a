// Fixtures of the tests of the multi-image I/O component on a thumbnail view: a view with its
// component, what the component reports, and the check that the records are numbered by position.
#pragma once

#include "imaging/io/pxmio.h"
#include "pxmview_fixtures.h"
#include "tests/imaging/io/pxio_fixtures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace PxMViewTest {

// Counts what a component reports.
struct TMioEvents {
    int32_t Finished = 0;
    std::vector<int32_t> Progress;
    void Attach(TPxImageMIO& M) {
        M.SetOnFinishWork([this](TObject*) { ++Finished; });
        M.SetOnProgress([this](TObject*, int32_t Per) { Progress.push_back(Per); });
    }
};

// The colour of a view image's top-left pixel (0x00RRGGBB).
inline uint32_t ColourOf(TPxImageMView& V, int32_t Index) {
    TPxBitmap b;
    V.CopyToPxBitmap(Index, &b);
    b.SetPixelFormat(px24RGB);
    const TRGB c = b.GetPixels_ie24RGB(0, 0);
    return uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
}

// Every record's indexes equal its position and there is one record per image.
inline void ExpectNumbered(const TPxImageMIO& M, const TPxImageMView& V) {
    ASSERT_EQ(M.GetParamsCount(), V.GetImageCount());
    for (int32_t i = 0; i < M.GetParamsCount(); ++i) {
        EXPECT_EQ(M.GetParams(i)->TIFF_ImageIndex, i);
        EXPECT_EQ(M.GetParams(i)->GIF_ImageIndex, i);
    }
}

// A view (not shown) with its component attached, and a scratch folder for the files.
class MioViewTest : public ::testing::Test {
protected:
    void SetUp() override { Mio.SetAttachedMView(&View); }
    TScratchFolder Dir;
    TPxImageMView View{nullptr};
    TPxImageMIO Mio{nullptr};
};

} // namespace PxMViewTest
