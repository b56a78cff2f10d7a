// Small shared routines of the image library: bits, floor, power, distances and angles, version
// tests, the tolerant number parser, the guarded stream write, window centring and CIELab.
#include "pxcore_fixtures.h"

#include "platform/gui/forms.h"
#include "platform/gui/goldenimage.h"
#include "platform/gui/winuser.h"
#include "platform/rtl/syncobjs.h"
#include "platform/rtl/winbase.h"

#include <cmath>
#include <numbers>

namespace pxutils_small_test {

using namespace Pxutils;

namespace {

TEST(PxSmall, BitReversalAndByteSwaps) {
    struct Case {
        uint8_t In, Out;
    } bytes[] = {{0x01, 0x80}, {0x0F, 0xF0}, {0x00, 0x00}, {0xA5, 0xA5}, {0x12, 0x48}};
    for (const Case& c : bytes) {
        uint8_t b = c.In;
        ReverseBitsB(b);
        EXPECT_EQ(b, c.Out) << int(c.In);
    }
    uint32_t v = 1;
    ReverseBits(v);
    EXPECT_EQ(v, 0x80000000u);
    v = 0x12345678;
    ReverseBits(v);
    EXPECT_EQ(v, 0x1E6A2C48u);
    EXPECT_EQ(PxSwapWord(0x1234), 0x3412);
    EXPECT_EQ(PxSwapDWord(0x12345678), 0x78563412u);
}

TEST(PxSmall, PowerAndFloor) {
    EXPECT_EQ(PxPower(2, 10), 1024.0L);
    EXPECT_EQ(PxPower(0, 0), 1.0L);
    EXPECT_EQ(PxPower(2, -2), 0.25L);
    EXPECT_NEAR(double(PxPower(4, 0.5)), 2.0, 1e-15);
    EXPECT_THROW(PxPower(-4, 0.5), EInvalidOp);
    struct Case {
        double X;
        int32_t F;
    } floors[] = {
        {-1.5, -2}, {2, 2}, {2.7, 2}, {-0.0, 0}, {-3, -3}, {1e12, 2147483647}, {-1e12, -2147483647 - 1}};
    for (const Case& c : floors)
        EXPECT_EQ(PxFloor(c.X), c.F) << c.X;
}

TEST(PxSmall, DistancesToPointsLinesAndSegments) {
    EXPECT_DOUBLE_EQ(_DistPoint2Point(0, 0, 3, 4), 5);
    // Squares past 32 bits: 50,000 pixels apart on both axes.
    EXPECT_DOUBLE_EQ(_DistPoint2Point(0, 0, 50000, 0), 50000);
    EXPECT_NEAR(_DistPoint2Point(-25000, -25000, 25000, 25000), 50000 * std::numbers::sqrt2, 1e-6);
    // Corner to corner of the 32-bit plane: each square is past the signed 64-bit range.
    constexpr double Span = 4294967295.0;
    EXPECT_NEAR(_DistPoint2Point(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX), Span * std::numbers::sqrt2, 1);
    EXPECT_DOUBLE_EQ(_DistPoint2Point(INT32_MAX, 7, INT32_MIN, 7), Span);
    EXPECT_DOUBLE_EQ(_DistPoint2Line(0, 5, 0, 0, 10, 0), 5);
    EXPECT_DOUBLE_EQ(_DistPoint2Line(3, 3, 0, 0, 0, 10), 3);

    struct Case {
        int32_t PX, PY, X1, Y1, X2, Y2;
        double D;
    } segs[] = {
        {0, 5, 0, 0, 10, 0, 5},            // beside the segment
        {15, 0, 0, 0, 10, 0, 5},           // past its end
        {-3, -4, 0, 0, 10, 0, 5},          // before its start
        {3, 4, 0, 0, 0, 0, 5},             // both ends the same point
        {60000, 0, 0, 0, 10, 0, 1000000},  // the nearest end too far away
        {0, -50000, 0, 0, 0, 10, 1000000}, // the same in y
        {40000, 0, 0, 0, 10, 0, 39990},    // far, but within reach
        {50000, 3, 0, 0, 100000, 0, 3},    // beside a long segment
    };
    for (const Case& c : segs)
        EXPECT_DOUBLE_EQ(_DistPoint2Seg(c.PX, c.PY, c.X1, c.Y1, c.X2, c.Y2), c.D)
            << c.PX << "," << c.PY << " to " << c.X1 << "," << c.Y1 << "-" << c.X2 << "," << c.Y2;
}

TEST(PxSmall, PolylineDistanceInViewCoordinates) {
    const TPoint pts[] = {{0, 0}, {10, 0}, {10, 10}};
    TPxPolylineMap identity;
    EXPECT_DOUBLE_EQ(_DistPoint2Polyline(5, 3, pts, 3, identity), 3);
    EXPECT_DOUBLE_EQ(_DistPoint2Polyline(13, 5, pts, 3, identity), 3);
    EXPECT_DOUBLE_EQ(_DistPoint2Polyline(5, 3, pts, 0, identity), 1000000);
    EXPECT_DOUBLE_EQ(_DistPoint2Polyline(100000, 50000, pts, 3, identity), 1000000);
    // Image (10, 0) .. (10, 10) shown at twice the size, the image's (2, 2) at the view's (100, 50):
    // the vertical edge runs at view x 116.
    TPxPolylineMap zoomed{2, 2, 100, 50, 2, 2};
    EXPECT_DOUBLE_EQ(_DistPoint2Polyline(120, 60, pts, 3, zoomed), 4);
    // One point: the distance to it.
    EXPECT_DOUBLE_EQ(_DistPoint2Polyline(3, 4, pts, 1, identity), 5);
}

TEST(PxSmall, AnglesAndLimits) {
    EXPECT_DOUBLE_EQ(PxArcCos(1), 0);
    EXPECT_DOUBLE_EQ(PxArcCos(-1), std::numbers::pi);
    EXPECT_DOUBLE_EQ(PxAngle(0, 0, 1, 0, 2, 0), 0);
    EXPECT_DOUBLE_EQ(PxAngle(0, 0, 1, 0, 1, 1), std::numbers::pi / 2);
    EXPECT_DOUBLE_EQ(PxAngle(0, 0, 1, 0, 0, 0), std::numbers::pi);
    EXPECT_DOUBLE_EQ(PxAngle(0, 0, 0, 0, 1, 1), 0) << "a direction without length";
    TRect r{5, 5, 6, 6};
    PxSetplim(r, 2, 9);
    PxSetplim(r, 8, 1);
    EXPECT_EQ(r, (TRect{2, 1, 8, 9}));
}

TEST(PxSmall, TheFixedVersionProfileIsXP) {
    Windows::OSVERSIONINFOA v;
    ASSERT_NE(Windows::GetVersionExA(v), 0);
    EXPECT_EQ(v.dwPlatformId, Windows::VER_PLATFORM_WIN32_NT);
    EXPECT_EQ(v.dwMajorVersion, 5u);
    EXPECT_EQ(v.dwMinorVersion, 1u);
    Windows::OSVERSIONINFOA bad;
    bad.dwOSVersionInfoSize = 12;
    EXPECT_EQ(Windows::GetVersionExA(bad), 0);
    EXPECT_TRUE(PxIs_XP());
    EXPECT_TRUE(PxIs_Win2000_ME_XP());
    EXPECT_FALSE(PxIs_98());
#if defined(__x86_64__)
    EXPECT_TRUE(PXMMXSupported()) << "every 64-bit x86 processor has MMX";
#endif
}

TEST(PxSmall, NumbersWithEitherDecimalSeparator) {
    struct Case {
        const char* Text;
        long double Value;
    } cases[] = {{"1,5", 1.5L}, {"1.5", 1.5L}, {"-2,25", -2.25L}, {"abc", 7}, {"", 7}, {"1,2,3", 7}};
    const TFormatSettings saved = Sysutils::FormatSettings;
    for (char separator : {'.', ','}) {
        Sysutils::FormatSettings.DecimalSeparator = separator;
        for (const Case& c : cases)
            EXPECT_EQ(PxStrToFloatDef(c.Text, 7), c.Value) << c.Text << " with '" << separator << "'";
    }
    Sysutils::FormatSettings = saved;
}

// A stream that takes at most Room bytes.
class TFullStream : public TMemoryStream {
public:
    using TMemoryStream::Seek;
    int32_t Write(const void* Buffer, int32_t Count) override {
        const int32_t n = std::min<int32_t>(Count, Room);
        Room -= n;
        return TMemoryStream::Write(Buffer, n);
    }
    int32_t Room = 6;
};

TEST(PxSmall, SafeStreamWriteSetsButNeverClearsTheAbortFlag) {
    TFullStream s;
    bool abort = false;
    SafeStreamWrite(&s, abort, "abcd", 4);
    EXPECT_FALSE(abort);
    SafeStreamWrite(&s, abort, "efgh", 4);
    EXPECT_TRUE(abort);
    SafeStreamWrite(&s, abort, "", 0);
    EXPECT_TRUE(abort);
    EXPECT_EQ(s.GetSize(), 6);
}

TEST(PxSmall, CentringAWindow) {
    TForm form(nullptr);
    form.SetBounds(0, 0, 400, 300);
    const HWND h = form.GetHandle();
    PxCenterWindow(h);
    TRect r;
    ASSERT_TRUE(Windows::GetWindowRect(h, r));
    const int32_t sw = Windows::GetSystemMetrics(SM_CXSCREEN), sh = Windows::GetSystemMetrics(SM_CYSCREEN);
    EXPECT_EQ(r.Left, (sw - 400) / 2);
    EXPECT_EQ(r.Top, (sh - 300) / 3);
    EXPECT_EQ(r.Width(), 400);
    EXPECT_EQ(r.Height(), 300);

    HWND handed = nullptr;
    PxDefDialogCenter = [&](HWND Wnd) { handed = Wnd; };
    form.SetBounds(5, 6, 400, 300);
    PxCenterWindow(h);
    PxDefDialogCenter = nullptr;
    EXPECT_EQ(handed, h);
    ASSERT_TRUE(Windows::GetWindowRect(h, r));
    EXPECT_EQ(r.Left, 5) << "the replacement does the placing";
}

TEST(PxSmall, FrameEdgesInTwoColours) {
    TBitmap b;
    b.SetPixelFormat(pf24bit);
    b.SetSize(8, 8);
    b.GetCanvas()->GetBrush()->SetColor(clWhite);
    b.GetCanvas()->FillRect(TRect{0, 0, 8, 8});
    PxDraw3DRect(b.GetCanvas(), 1, 1, 6, 5, clRed, clBlue);
    const Goldenimage::TImageData img = Goldenimage::FromBitmap(&b);
    const uint32_t red = 0xFF0000, blue = 0x0000FF, white = 0xFFFFFF;
    EXPECT_EQ(img.At(1, 3), red);  // left edge
    EXPECT_EQ(img.At(4, 1), red);  // top edge
    EXPECT_EQ(img.At(1, 1), red);  // top-left corner
    EXPECT_EQ(img.At(3, 5), blue); // bottom edge (drawn after the left edge's end point)
    EXPECT_EQ(img.At(6, 3), blue); // right edge
    EXPECT_EQ(img.At(6, 1), white) << "the last point of a line is not drawn";
    EXPECT_EQ(img.At(3, 3), white);
}

// Standard CIE L*a*b* of sRGB colours (D65 white), in TIFF's 8-bit form: L* x 2.55, a* and b* rounded.
TEST(PxSmall, CIELabConversions) {
    struct TCase {
        const char* Name;
        TRGB Colour; // blue, green, red
        TPxLAB Lab;
    };
    for (const TCase& c : {
             TCase{"white", {255, 255, 255}, {255, 0, 0}},
             TCase{"black", {0, 0, 0}, {0, 0, 0}},
             TCase{"red (L* 53.24, a* 80.09, b* 67.20)", {0, 0, 255}, {136, 80, 67}},
             TCase{"lime (L* 87.73, a* -86.18, b* 83.18)", {0, 255, 0}, {224, -86, 83}},
             TCase{"blue (L* 32.30, a* 79.19, b* -107.86)", {255, 0, 0}, {82, 79, -108}},
             TCase{"mid grey (L* 53.59)", {128, 128, 128}, {137, 0, 0}},
         }) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(PXRGB2CIELAB(c.Colour), c.Lab);
        // Back again: the colour up to the rounding of the three bytes.
        const TRGB back = PXCIELAB2RGB(c.Lab);
        EXPECT_LE(std::abs(back.r - c.Colour.r), 8);
        EXPECT_LE(std::abs(back.g - c.Colour.g), 8);
        EXPECT_LE(std::abs(back.b - c.Colour.b), 8);
    }
    EXPECT_EQ(PXCIELAB2RGB(TPxLAB{255, 0, 0}), (TRGB{255, 255, 255}));
    EXPECT_EQ(PXCIELAB2RGB(TPxLAB{0, 0, 0}), (TRGB{0, 0, 0}));
    // a* runs from green (negative) to red (positive), b* from blue (negative) to yellow.
    EXPECT_GT(PXCIELAB2RGB(TPxLAB{140, -128, 0}).g, PXCIELAB2RGB(TPxLAB{140, 127, 0}).g);
    EXPECT_GT(PXCIELAB2RGB(TPxLAB{140, 127, 0}).r, PXCIELAB2RGB(TPxLAB{140, -128, 0}).r);
    EXPECT_GT(PXCIELAB2RGB(TPxLAB{140, 0, -128}).b, PXCIELAB2RGB(TPxLAB{140, 0, 127}).b);
}

TEST(PxSmall, TheLibraryLockCanBeTaken) {
    TCriticalSection& cs = Pxdefs::gThreadCS();
    EXPECT_EQ(&cs, &Pxdefs::gThreadCS());
    ASSERT_TRUE(cs.TryEnter());
    cs.Leave();
}

} // namespace
} // namespace pxutils_small_test
