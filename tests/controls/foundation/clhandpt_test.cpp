// The hand cursor: compiled in under its resource name and installed as screen cursor 1458.
#include "controls/foundation/clhandpt.h"
#include "platform/gui/forms.h"
#include "platform/gui/gdi.h"
#include "platform/gui/goldenimage.h"
#include "platform/gui/winuser.h"

#include <gtest/gtest.h>

namespace clhandpt_test {

TEST(ClHandCursor, InstalledAsScreenCursor1458) {
    EXPECT_EQ(Clhandpt::crHandPoint, 1458);
    HCURSOR hand = Windows::LoadCursor(HInstance, "URLCURSOR");
    ASSERT_NE(hand, nullptr);
    EXPECT_EQ(Forms::Screen->GetCursors(Clhandpt::crHandPoint), hand);
    EXPECT_NE(hand, Windows::LoadCursor(nullptr, IDC_ARROW));
}

TEST(ClHandCursor, APointingHandWithItsHotSpotAtTheFingertip) {
    ICONINFO info;
    ASSERT_TRUE(Windows::GetIconInfo(Windows::LoadCursor(HInstance, "URLCURSOR"), &info));
    EXPECT_FALSE(info.fIcon);
    EXPECT_EQ(info.xHotspot, 5u);
    EXPECT_EQ(info.yHotspot, 0u);
    ASSERT_NE(info.hbmMask, nullptr);
    // A monochrome cursor: the AND mask over the XOR mask, 32 x 32.
    TBitmap mask;
    mask.SetHandle(info.hbmMask);
    ASSERT_EQ(mask.GetWidth(), 32);
    ASSERT_EQ(mask.GetHeight(), 64);
    Goldenimage::TImageData px = Goldenimage::FromBitmap(&mask);
    auto opaque = [&](int X, int Y) { return (px.At(X, Y) & 0xFFFFFF) == 0; };
    auto white = [&](int X, int Y) { return (px.At(X, Y + 32) & 0xFFFFFF) != 0; };
    // The fingertip is the topmost opaque pixel, at the hot spot; the corners are transparent.
    int top = -1;
    for (int y = 0; y < 32 && top < 0; ++y)
        for (int x = 0; x < 32; ++x)
            if (opaque(x, y)) {
                top = y;
                EXPECT_EQ(x, 5);
                break;
            }
    EXPECT_EQ(top, 0);
    EXPECT_FALSE(opaque(31, 31));
    EXPECT_FALSE(opaque(0, 0));
    // A black outline around a white hand.
    EXPECT_FALSE(white(5, 0));
    EXPECT_TRUE(opaque(6, 5) && white(6, 5));
    if (info.hbmColor != nullptr) Windows::DeleteObject(info.hbmColor);
}

} // namespace clhandpt_test
