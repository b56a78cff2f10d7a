// Small routines the image library shares: bit reversal, floor, distances and angles for selection
// editing, version tests, the tolerant number parser, the guarded stream write, window centring and the
// TIFF codec's CIELab conversions.
#include "imaging/core/pxutils.h"

#include "platform/gui/winuser.h"
#include "platform/rtl/syncobjs.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/winbase.h"

#include <algorithm>
#include <array>
#include <cfenv>
#include <cmath>
#include <limits>
#include <numbers>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

namespace Pxdefs {

// The section is constructed on the first call, so even a lock taken while other globals are still
// being initialised finds it ready. There is a single one, so all TThreadLock objects exclude one
// another.
TCriticalSection& gThreadCS() {
    static TCriticalSection section;
    return section;
}

// Blocks until the shared section is free. The lock lasts as long as the object, so it must be a
// named local: an unnamed temporary would release it at the end of its own statement.
TThreadLock::TThreadLock() {
    gThreadCS().Enter();
}

TThreadLock::~TThreadLock() {
    gThreadCS().Leave();
}

} // namespace Pxdefs

namespace Pxutils {

// Hook for placing dialogs. While it is empty, PxCenterWindow uses its own placement.
std::function<void(HWND)> PxDefDialogCenter;

namespace {

// Built at compile time by mirroring each set bit b to 0x80 >> b: 0x06 (bits 1 and 2) becomes 0x40
// | 0x20 = 0x60.
constexpr std::array<uint8_t, 256> ReversedBytes = [] {
    std::array<uint8_t, 256> t{};
    for (int v = 0; v < 256; ++v) {
        int r = 0;
        for (int b = 0; b < 8; ++b)
            if ((v & (1 << b)) != 0) r |= 0x80 >> b;
        t[size_t(v)] = uint8_t(r);
    }
    return t;
}();

// What the distance routines give for a point too far away to be near a segment.
constexpr double FarAway = 1000000;
// Limit for the offset along each axis to an end point. Distances within it stay below about
// 63,640, so FarAway is larger than any of them.
constexpr int64_t FarLimit = 45000;

} // namespace

// ---- Bits and numbers ----

void ReverseBitsB(uint8_t& B) {
    B = ReversedBytes[B];
}

// Reverses all 32 bits: the byte order is swapped first, then neighbouring bits, pairs and nibbles
// inside each byte. 0x00000001 goes through 0x01000000, 0x02000000 and 0x08000000 to 0x80000000.
void ReverseBits(uint32_t& V) {
    uint32_t v = PxSwapDWord(V);
    v = ((v >> 1) & 0x55555555u) | ((v & 0x55555555u) << 1);
    v = ((v >> 2) & 0x33333333u) | ((v & 0x33333333u) << 2);
    v = ((v >> 4) & 0x0F0F0F0Fu) | ((v & 0x0F0F0F0Fu) << 4);
    V = v;
}

uint16_t PxSwapWord(uint16_t W) {
    return uint16_t((W >> 8) | (W << 8));
}

uint32_t PxSwapDWord(uint32_t D) {
    return (D >> 24) | ((D >> 8) & 0xFF00u) | ((D << 8) & 0xFF0000u) | (D << 24);
}

int32_t PxFloor(double X) {
    // Saturated at the ends of the 32-bit range (a NaN gives the lowest value).
    const double f = std::floor(X);
    // Written as a negated comparison because every comparison with a NaN is false, which sends it
    // here rather than to the cast, where it would be undefined.
    if (!(f >= std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    if (f > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    return int32_t(f);
}

bool PXMMXSupported() {
#if defined(__i386__) || defined(__x86_64__)
    unsigned a = 0, b = 0, c = 0, d = 0;
    // Zero means that the processor does not offer CPUID leaf 1, in which case the registers hold
    // nothing to test.
    if (__get_cpuid(1, &a, &b, &c, &d) == 0) return false;
    // Bit 23 of EDX in leaf 1 is the MMX flag.
    return (d & (1u << 23)) != 0;
#else
    return false;
#endif
}

// ---- Distances and angles ----

double _DistPoint2Point(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
    // The differences are exact in 64 bits; their squares can pass even that range (up to 2^64), so
    // they are summed as doubles.
    const auto dx = double(int64_t(X2) - X1), dy = double(int64_t(Y2) - Y1);
    return std::sqrt(dx * dx + dy * dy);
}

// Distance to the infinite line a*x + b*y + c = 0 through both points. For (0,0)-(10,0) and the
// point (3,4), b is 10 and the result is 40 / 10 = 4. Coinciding points would divide by zero, so
// _DistPoint2Seg handles them before calling this.
double _DistPoint2Line(int32_t PX, int32_t PY, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
    const double a = double(Y1) - Y2, b = double(X2) - X1;
    const double c = double(X1) * Y2 - double(X2) * Y1;
    return std::fabs(a * PX + b * PY + c) / std::sqrt(a * a + b * b);
}

double _DistPoint2Seg(int32_t PX, int32_t PY, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
    const auto farFrom = [&](int32_t X, int32_t Y) {
        return std::abs(int64_t(X) - PX) > FarLimit || std::abs(int64_t(Y) - PY) > FarLimit;
    };
    const auto toEnd = [&](int32_t X, int32_t Y) {
        return farFrom(X, Y) ? FarAway : _DistPoint2Point(PX, PY, X, Y);
    };
    if (X1 == X2 && Y1 == Y2) return toEnd(X1, Y1);
    const double dx = double(X2) - X1, dy = double(Y2) - Y1;
    // Position of the foot of the perpendicular along the segment, 0 at the first end and 1 at the
    // second. Outside that range the nearer end counts: for (0,0)-(10,0) and the point (13,4), t
    // is 1.3 and the distance to (10,0) is 5.
    const double t = ((double(PX) - X1) * dx + (double(PY) - Y1) * dy) / (dx * dx + dy * dy);
    if (t > 1) return toEnd(X2, Y2);
    if (t < 0) return toEnd(X1, Y1);
    const double d = _DistPoint2Line(PX, PY, X1, Y1, X2, Y2);
    return std::isfinite(d) ? d : FarAway;
}

// Smallest distance to any piece of the open polyline; the last point is not joined to the first.
// The points go through Map before measuring, so PX and PY must be in mapped coordinates. With no
// points the result is FarAway.
double _DistPoint2Polyline(int32_t PX, int32_t PY, const TPoint* Points, int32_t Count,
                           const TPxPolylineMap& Map) {
    const auto mapped = [&](int32_t I) {
        // With OffsetX 5, OriginX 10 and ScaleX 2, a point at X 20 lands on 5 + (20 - 10) * 2 =
        // 25.
        const double x = Map.OffsetX + (double(Points[I].X) - Map.OriginX) * Map.ScaleX;
        const double y = Map.OffsetY + (double(Points[I].Y) - Map.OriginY) * Map.ScaleY;
        return TPoint{int32_t(System::Round(x)), int32_t(System::Round(y))};
    };
    double best = FarAway;
    if (Points == nullptr || Count <= 0) return best;
    TPoint prev = mapped(0);
    // A single point is measured as a segment of zero length, which _DistPoint2Seg treats as an
    // end point.
    if (Count == 1) return std::min(best, _DistPoint2Seg(PX, PY, prev.X, prev.Y, prev.X, prev.Y));
    for (int32_t i = 1; i < Count; ++i) {
        const TPoint p = mapped(i);
        best = std::min(best, _DistPoint2Seg(PX, PY, prev.X, prev.Y, p.X, p.Y));
        prev = p;
    }
    return best;
}

// Grows R just enough to take in the point; Right and Bottom become the point's own coordinates,
// so they are inclusive. R should start from a real point, since a zeroed rectangle would keep the
// origin inside.
void PxSetplim(TRect& R, int32_t X, int32_t Y) {
    R.Left = std::min(R.Left, X);
    R.Top = std::min(R.Top, Y);
    R.Right = std::max(R.Right, X);
    R.Bottom = std::max(R.Bottom, Y);
}

// Gives 0 to pi. X must lie within -1 .. 1, otherwise the square root is a NaN.
double PxArcCos(double X) {
    return std::atan2(std::sqrt(1 - X * X), X);
}

// Turn in radians at the second point, between the directions 1 to 2 and 2 to 3: 0 when the path
// goes straight on, pi / 2 for (0,0), (10,0), (10,10). Coinciding neighbours have no direction and
// give 0.
double PxAngle(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3) {
    const double ax = double(X2) - X1, ay = double(Y2) - Y1;
    const double bx = double(X3) - X2, by = double(Y3) - Y2;
    const double la = std::sqrt(ax * ax + ay * ay), lb = std::sqrt(bx * bx + by * by);
    if (la == 0 || lb == 0) return 0;
    const double c = (ax * bx + ay * by) / (la * lb);
    if (std::fabs(c) > 1) return 0;
    return PxArcCos(c);
}

// ---- System ----

namespace {

bool ReadVersion(Windows::OSVERSIONINFOA& Info) {
    return Windows::GetVersionExA(Info) != 0;
}

} // namespace

bool PxIs_Win2000_ME_XP() {
    Windows::OSVERSIONINFOA v;
    if (!ReadVersion(v)) return false;
    // Every later version of the NT line passes as well, not just 2000 and XP.
    if (v.dwPlatformId == Windows::VER_PLATFORM_WIN32_NT) return v.dwMajorVersion > 4;
    return v.dwPlatformId == Windows::VER_PLATFORM_WIN32_WINDOWS && v.dwMajorVersion > 3 &&
           v.dwMinorVersion >= 90;
}

bool PxIs_XP() {
    Windows::OSVERSIONINFOA v;
    return ReadVersion(v) && v.dwPlatformId == Windows::VER_PLATFORM_WIN32_NT && v.dwMajorVersion == 5 &&
           v.dwMinorVersion == 1;
}

bool PxIs_98() {
    Windows::OSVERSIONINFOA v;
    return ReadVersion(v) && v.dwPlatformId == Windows::VER_PLATFORM_WIN32_WINDOWS && v.dwMajorVersion == 4 &&
           v.dwMinorVersion == 10;
}

// Accepts either decimal separator: the text is tried as it stands, then once more with its first
// comma turned into a point or, if it has no comma, its first point into a comma. Default is
// returned when both attempts fail.
long double PxStrToFloatDef(const AnsiString& Text, long double Default) {
    long double v = 0;
    if (Sysutils::TextToFloat(Text, v)) return v;
    AnsiString t = Text;
    size_t comma = t.find(',');
    if (comma != AnsiString::npos) {
        t[comma] = '.';
    } else {
        size_t dot = t.find('.');
        if (dot == AnsiString::npos) return Default;
        t[dot] = ',';
    }
    return Sysutils::TextToFloat(t, v) ? v : Default;
}

// A short write counts as a failure. Abort is only ever set, never cleared, so one flag can cover
// a series of writes if the caller starts it as false.
void SafeStreamWrite(TStream* Stream, bool& Abort, const void* Buffer, int32_t Count) {
    if (Stream->Write(Buffer, Count) < Count) Abort = true;
}

void PxCenterWindow(HWND Handle) {
    if (PxDefDialogCenter) {
        PxDefDialogCenter(Handle);
        return;
    }
    TRect r;
    if (!Windows::GetWindowRect(Handle, r)) return;
    const int32_t x = (Windows::GetSystemMetrics(SM_CXSCREEN) - r.Width()) / 2;
    // A third of the free height goes above the window, so it sits higher than the middle: 300
    // rows on a screen of 900 start at 200, not 300.
    const int32_t y = (Windows::GetSystemMetrics(SM_CYSCREEN) - r.Height()) / 3;
    Windows::SetWindowPos(Handle, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOZORDER);
}

// ---- CIELab ----

// CIE L*a*b* as TIFF stores it in 8 bits: L* 0 .. 100 scaled to 0 .. 255, a* and b* as signed bytes,
// relative to the D65 white of sRGB, so that sRGB white is L* 100, a* = b* = 0 and a colour comes back
// as itself up to the rounding of the bytes.

namespace {

// The D65 white in XYZ (Y = 1).
constexpr double WhiteX = 0.95047, WhiteY = 1.0, WhiteZ = 1.08883;
// Where the cube root of the Lab function gives way to its straight piece.
constexpr double LabDelta = 6.0 / 29;

// Undoes the sRGB transfer curve, giving linear light in 0 .. 1; 128 becomes about 0.216.
double Linearised(uint8_t Value) {
    const double c = Value / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Inverse of Linearised. Negative values, which colours outside sRGB produce, take the straight
// piece and so never reach pow; the clamp then brings them to 0.
uint8_t Companded(double Linear) {
    const double c = Linear <= 0.0031308 ? 12.92 * Linear : 1.055 * std::pow(Linear, 1 / 2.4) - 0.055;
    return uint8_t(std::clamp(std::lround(c * 255), 0L, 255L));
}

// The two pieces meet at T = LabDelta cubed, where both give 6/29, so there is no jump.
double LabF(double T) {
    return T > LabDelta * LabDelta * LabDelta ? std::cbrt(T) : T / (3 * LabDelta * LabDelta) + 4.0 / 29;
}

// Inverse of LabF, hence the threshold is LabDelta itself, the value LabF has at the joint.
double LabFInverse(double T) {
    return T > LabDelta ? T * T * T : 3 * LabDelta * LabDelta * (T - 4.0 / 29);
}

int8_t SignedChannel(double V) {
    return int8_t(std::clamp(std::lround(V), -128L, 127L));
}

} // namespace

TPxLAB PXRGB2CIELAB(const TRGB& RGB) {
    const double r = Linearised(RGB.r), g = Linearised(RGB.g), b = Linearised(RGB.b);
    // Each matrix row sums to the white component it is divided by, so equal r, g and b give equal
    // fx, fy and fz, and greys get a* = b* = 0. Changing the white means changing the matrices
    // too.
    const double fx = LabF((0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / WhiteX);
    const double fy = LabF((0.2126729 * r + 0.7151522 * g + 0.0721750 * b) / WhiteY);
    const double fz = LabF((0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / WhiteZ);
    TPxLAB lab;
    lab.L = uint8_t(std::clamp(std::lround((116 * fy - 16) * 255 / 100), 0L, 255L));
    lab.a = SignedChannel(500 * (fx - fy));
    lab.b = SignedChannel(200 * (fy - fz));
    return lab;
}

TRGB PXCIELAB2RGB(const TPxLAB& Lab) {
    // Solves the forward formulas backwards: fy follows from L* alone, then a* and b* give the
    // other two as offsets from it.
    const double fy = (Lab.L * 100 / 255.0 + 16) / 116;
    const double x = WhiteX * LabFInverse(fy + Lab.a / 500.0);
    const double y = WhiteY * LabFInverse(fy);
    const double z = WhiteZ * LabFInverse(fy - Lab.b / 200.0);
    TRGB rgb;
    // These rows are the inverse of the matrix in PXRGB2CIELAB; the two must change together or
    // colours will not survive the round trip.
    rgb.r = Companded(3.2404542 * x - 1.5371385 * y - 0.4985314 * z);
    rgb.g = Companded(-0.9692660 * x + 1.8760108 * y + 0.0415560 * z);
    rgb.b = Companded(0.0556434 * x - 0.2040259 * y + 1.0572252 * z);
    return rgb;
}

} // namespace Pxutils
