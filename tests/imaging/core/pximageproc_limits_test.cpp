// Parameters far beyond a picture's measure (sizes, radii, distances and angles up to the limits of
// their types, and numbers that are none) on every processing operation that takes one: each is either
// refused (EOutOfMemory, with the picture, its alpha channel and the undo list as they were) or bounded
// (a result, the picture whole), within 100 MB of address space. Every case runs in a child process
// with that cap, so an operation that asks for more fails its case instead of taking the machine.
#include "imaging/core/pxfft.h"
#include "imaging/core/pximageproc.h"
#include "imaging/core/pximageproc_stats.h"

#include "pxlimits.h"
#include "pxrgb_fixtures.h"

#include "platform/rtl/sysutils.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace pximageproc_limits_test {

namespace {

using Pxlimits::TChildChecks;

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
// The most pixels a picture of the pixel store has (what the image codecs accept).
constexpr uint64_t StorePixels = uint64_t(1) << 28;

// A W x H picture of the format with a pattern in it, and an alpha channel with one.
void MakePicture(TPxBitmap& B, TPxPixelFormat Format, int32_t W, int32_t H) {
    B.Allocate(W, H, Format);
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            const TRGB p = PatternPixel(x, y);
            switch (Format) {
            case px24RGB:
                B.SetPixels_ie24RGB(x, y, p);
                break;
            case px1g:
                B.SetPixels_ie1g(x, y, ((x / 3 + y / 5) & 1) != 0);
                break;
            default:
                B.SetPixels_ie8(x, y, p.g);
                break;
            }
            B.SetAlpha(x, y, uint8_t(255 - (x + y) % 7));
        }
}

bool SamePicture(TPxBitmap& A, TPxBitmap& B) {
    if (A.GetWidth() != B.GetWidth() || A.GetHeight() != B.GetHeight() ||
        A.GetPixelFormat() != B.GetPixelFormat() || A.GetHasAlphaChannel() != B.GetHasAlphaChannel())
        return false;
    for (int32_t y = 0; y < A.GetHeight(); ++y)
        for (int32_t x = 0; x < A.GetWidth(); ++x) {
            if (A.GetPixels(x, y) != B.GetPixels(x, y)) return false;
            if (A.GetHasAlphaChannel() && A.GetAlpha(x, y) != B.GetAlpha(x, y)) return false;
        }
    return true;
}

// One operation with one hostile parameter. Run returns whether its own result is the one expected
// (a refused case's result is not looked at).
struct TCase {
    std::string Name;
    bool Refused;
    std::function<bool(TPxImageProc& P, TPxBitmap& Before)> Run;
    TPxPixelFormat Format = px24RGB;
    int32_t W = 64, H = 48;
};

// Runs a case on a fresh picture attached to a fresh component; 0 when everything held.
int RunCase(const TCase& C) {
    TChildChecks checks;
    TPxImageProc p(nullptr);
    TPxBitmap b, before;
    MakePicture(b, C.Format, C.W, C.H);
    before.Assign(&b);
    p.SetAttachedPxBitmap(&b);
    p.SaveUndoCaptioned("before", pxuImage);
    bool refused = false, result = false;
    try {
        result = C.Run(p, before);
    } catch (const EOutOfMemory&) {
        refused = true;
    }
    b.CheckIntegrity();
    checks.Check(uint64_t(std::max(b.GetWidth(), 0)) * uint64_t(std::max(b.GetHeight(), 0)) <= StorePixels,
                 "the picture fits the pixel store");
    if (b.GetHasAlphaChannel())
        checks.Check(b.GetAlphaChannel()->GetWidth() == b.GetWidth() &&
                         b.GetAlphaChannel()->GetHeight() == b.GetHeight(),
                     "the alpha channel has the picture's size");
    if (C.Refused) {
        checks.Check(refused, "refused with EOutOfMemory");
        checks.Check(SamePicture(b, before), "the picture and its alpha channel are as they were");
        checks.Check(p.GetUndoCount() == 1 && p.GetUndoCaptions(0) == "before", "no undo step");
    } else {
        checks.Check(!refused, "not refused");
        checks.Check(refused || result, "the result expected");
    }
    return checks.Result();
}

// Whether Picture is what Op makes of a copy of Before (for cases whose result is that of a plain call).
bool SameAs(TPxBitmap& Picture, TPxBitmap& Before, const std::function<void(TPxImageProc&)>& Op) {
    TPxBitmap r;
    r.Assign(&Before);
    TPxImageProc q(nullptr);
    q.SetAttachedPxBitmap(&r);
    Op(q);
    return SamePicture(Picture, r);
}

std::vector<TCase> Cases() {
    const TRGB red = Rgb(255, 0, 0);
    auto picture = [](TPxImageProc& P) -> TPxBitmap& { return *P.GetPxBitmap(); };
    auto sized = [picture](int32_t W, int32_t H) {
        return [=](TPxImageProc& P, TPxBitmap&) {
            return picture(P).GetWidth() == W && picture(P).GetHeight() == H;
        };
    };
    auto noTransform = [](TPxFtImageType T, int32_t W, int32_t H) {
        return [=](TPxImageProc& P, TPxBitmap&) { return P.FTCreateImage(T, W, H) == nullptr; };
    };
    std::vector<TCase> c = {
        // Sizes.
        {"ImageResize 100000 x 100000", true,
         [](TPxImageProc& P, TPxBitmap&) {
             return P.ImageResize(100000, 100000, pxhCenter, pxvCenter), true;
         }},
        {"ImageResize INT32_MAX x 1", true,
         [](TPxImageProc& P, TPxBitmap&) { return P.ImageResize(INT32_MAX, 1, pxhLeft, pxvTop), true; }},
        {"Resample 100000 x 100000", true,
         [](TPxImageProc& P, TPxBitmap&) { return P.Resample(100000, 100000, rfTriangle), true; }},
        {"Resample INT32_MAX x proportional", true,
         [](TPxImageProc& P, TPxBitmap&) { return P.Resample(INT32_MAX, -1, rfFastLinear), true; }},
        {"Resample INT32_MIN x 100", true,
         [](TPxImageProc& P, TPxBitmap&) { return P.Resample(INT32_MIN, 100, rfNone), true; }},
        {"Resample INT32_MIN x INT32_MIN", false,
         [](TPxImageProc& P, TPxBitmap& B) {
             // Both negative: only the undo step.
             P.Resample(INT32_MIN + 1, INT32_MIN, rfNone);
             return SamePicture(*P.GetPxBitmap(), B);
         }},
        // A strip turned across: the linear resampler's first pass for every source row would be
        // 20000 x 10001 pixels.
        {"Resample 2 x 20000 to 20000 x 2, fast linear", false,
         [sized](TPxImageProc& P, TPxBitmap& B) {
             P.Resample(20000, 2, rfFastLinear);
             return sized(20000, 2)(P, B);
         },
         px24RGB, 2, 20000},
        {"Resample 1-bit 2 x 20000 to 20000 x 2, fast linear", false,
         [sized](TPxImageProc& P, TPxBitmap& B) {
             P.Resample(20000, 2, rfFastLinear);
             return sized(20000, 2)(P, B);
         },
         px1g, 2, 20000},
        {"FTCreateImage 100000 x proportional", false, noTransform(pxitGrayscale, 100000, -1), px24RGB, 100,
         75},
        {"FTCreateImage proportional x 100000", false, noTransform(pxitRGB, -1, 100000), px24RGB, 100, 75},
        {"FTCreateImage INT32_MAX x INT32_MAX", false, noTransform(pxitGrayscale, INT32_MAX, INT32_MAX)},
        {"FTCreateImage 8193 x 1", false, noTransform(pxitGrayscale, 8193, 1)},
        {"SkewDetection at a resample width of 60000", false,
         [](TPxImageProc& P, TPxBitmap&) { return std::isfinite(P.SkewDetection(60000, 10, 0.1, false)); },
         px24RGB, 100, 100},
        {"SkewDetection at a resample width of INT32_MAX with edges", false,
         [](TPxImageProc& P, TPxBitmap&) { return std::isfinite(P.SkewDetection(INT32_MAX, 180, 1, true)); }},
        {"SkewDetection of a 1-bit page at a resample width of INT32_MAX", false,
         [](TPxImageProc& P, TPxBitmap&) {
             return std::isfinite(P.SkewDetection(INT32_MAX, 20, 0.5, false));
         },
         px1g},
        {"SkewDetection with a precision that is no number", false,
         [](TPxImageProc& P, TPxBitmap&) {
             bool found = true;
             return P.SkewDetection(0, 10, NaN, false, &found) == 0 && !found;
         },
         px1g},
        {"SkewDetection with a precision of 1e300", false,
         [](TPxImageProc& P, TPxBitmap&) {
             bool found = true;
             return P.SkewDetection(0, 10, 1e300, false, &found) == 0 && !found;
         },
         px1g},
        {"SkewDetection over an angle range of INT32_MAX", false,
         [](TPxImageProc& P, TPxBitmap&) { return P.SkewDetection(0, INT32_MAX, 0.1, false) == 0; }, px1g},
        // A shadow's margin grows the picture by twice the offset and five times the radius.
        {"AddSoftShadow offset 100000", true,
         [](TPxImageProc& P, TPxBitmap&) { return P.AddSoftShadow(3, 100000, 0, true, clBlack), true; },
         px24RGB, 20, 20},
        {"AddSoftShadow offsets INT32_MAX, INT32_MIN", true,
         [](TPxImageProc& P, TPxBitmap&) {
             return P.AddSoftShadow(3, INT32_MAX, INT32_MIN, true, clBlack), true;
         },
         px24RGB, 20, 20},
        {"AddSoftShadow radius 1e300", true,
         [](TPxImageProc& P, TPxBitmap&) { return P.AddSoftShadow(1e300, 0, 0, true, clBlack), true; }},
        {"AddSoftShadow radius 1e300 in place", false,
         [](TPxImageProc& P, TPxBitmap&) { return P.AddSoftShadow(1e300, 5, 5, false, clBlack), true; }},
        {"AddSoftShadow radius -1e300, offset INT32_MIN in place", false,
         [](TPxImageProc& P, TPxBitmap&) {
             return P.AddSoftShadow(-1e300, INT32_MIN, 0, false, clBlack), true;
         }},
        {"AddSoftShadow radius that is no number", false,
         [sized](TPxImageProc& P, TPxBitmap& B) {
             P.AddSoftShadow(NaN, 0, 0, true, clBlack);
             return sized(65, 49)(P, B); // the smallest margin, 1
         }},
        // Radii and windows.
        {"Blur radius 1e300", false, [](TPxImageProc& P, TPxBitmap&) { return P.Blur(1e300), true; }},
        {"Blur radius INT32_MAX of a grey picture", false,
         [](TPxImageProc& P, TPxBitmap&) { return P.Blur(INT32_MAX), true; }, px8g},
        {"Blur radius that is no number", false,
         [](TPxImageProc& P, TPxBitmap& B) { return P.Blur(NaN), SamePicture(*P.GetPxBitmap(), B); }},
        {"Maximum window INT32_MAX", false,
         [](TPxImageProc& P, TPxBitmap&) { return P.Maximum(INT32_MAX), true; }},
        {"Minimum window INT32_MIN", false,
         [](TPxImageProc& P, TPxBitmap&) { return P.Minimum(INT32_MIN), true; }},
        {"Opening window INT32_MAX", false,
         [](TPxImageProc& P, TPxBitmap&) { return P.Opening(INT32_MAX), true; }},
        {"Closing window INT32_MAX", false,
         [](TPxImageProc& P, TPxBitmap&) { return P.Closing(INT32_MAX), true; }},
        {"Fourier filters of radius INT32_MAX and INT32_MIN", false,
         [](TPxImageProc& P, TPxBitmap&) {
             std::unique_ptr<TPxFtImage> ft = P.FTCreateImage(pxitRGB, -1, -1);
             ft->HiPass(INT32_MAX);
             ft->LoPass(INT32_MIN);
             ft->ClearZone(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
             P.FTConvertFrom(ft.get());
             return true;
         }},
        {"EdgeDetect window INT32_MAX", false,
         [](TPxImageProc& P, TPxBitmap& B) {
             P.EdgeDetect_ShenCastan(0.9, 0.9, INT32_MAX, 0, true);
             // A window larger than the enlarged picture is one covering it.
             return SameAs(*P.GetPxBitmap(), B,
                           [](TPxImageProc& Q) { Q.EdgeDetect_ShenCastan(0.9, 0.9, 241, 0, true); });
         }},
        // The window's sums no longer cost its area per pixel: one as large as a 600 x 600 picture
        // would cost some 10^11 additions.
        {"EdgeDetect window INT32_MAX on a larger picture", false,
         [](TPxImageProc& P, TPxBitmap&) {
             return P.EdgeDetect_ShenCastan(0.9, 0.9, INT32_MAX, 0, true), true;
         },
         px24RGB, 600, 600},
        {"EdgeDetect window INT32_MIN, thinning INT32_MAX", false,
         [](TPxImageProc& P, TPxBitmap&) {
             return P.EdgeDetect_ShenCastan(0.9, 0.9, INT32_MIN, INT32_MAX, true), true;
         }},
        {"EdgeDetect ratio 1e300", false,
         [](TPxImageProc& P, TPxBitmap& B) {
             // Every pixel lies below the threshold of a ratio of 1 or more.
             P.EdgeDetect_ShenCastan(1e300, 0.9, 7, 0, true);
             return SameAs(*P.GetPxBitmap(), B,
                           [](TPxImageProc& Q) { Q.EdgeDetect_ShenCastan(1, 0.9, 7, 0, true); });
         }},
        {"EdgeDetect ratio that is no number", false,
         [](TPxImageProc& P, TPxBitmap& B) {
             // No share of the pixels: as a ratio of 0.
             P.EdgeDetect_ShenCastan(NaN, 0.9, 7, 0, true);
             return SameAs(*P.GetPxBitmap(), B,
                           [](TPxImageProc& Q) { Q.EdgeDetect_ShenCastan(0, 0.9, 7, 0, true); });
         }},
        {"RemoveIsolatedPixels size INT32_MAX", false,
         [](TPxImageProc& P, TPxBitmap&) { return P.RemoveIsolatedPixels(1, INT32_MAX), true; }, px1g},
        {"RemoveNoise INT32_MAX passes", false,
         [](TPxImageProc& P, TPxBitmap&) { return P.RemoveNoise(INT32_MAX, false), true; }, px1g},
        // Distances and positions.
        {"PaintMark distance INT32_MAX", false,
         [red](TPxImageProc& P, TPxBitmap& B) {
             P.PaintMark(INT32_MAX, red);
             TPxBitmap& b = *P.GetPxBitmap();
             // Only the grid's first dot, at the corner.
             for (int32_t y = 0; y < b.GetHeight(); ++y)
                 for (int32_t x = 0; x < b.GetWidth(); ++x)
                     if (b.GetPixels(x, y) != (x == 0 && y == 0 ? red : B.GetPixels(x, y))) return false;
             return true;
         }},
        {"PaintMark distance INT32_MAX - 1", false,
         [red](TPxImageProc& P, TPxBitmap&) {
             return P.PaintMark(INT32_MAX - 1, red), P.GetPxBitmap()->GetPixels(0, 0) == red;
         }},
        {"PaintPenMarker width INT32_MAX", false,
         [](TPxImageProc& P, TPxBitmap&) {
             return P.PaintPenMarker(3, 4, INT32_MAX, clRed, clBlack, 255), true;
         }},
        {"PaintPenMarker at INT32_MAX", false,
         [](TPxImageProc& P, TPxBitmap& B) {
             P.PaintPenMarker(INT32_MAX, INT32_MIN, 9, clRed, clBlack, 255);
             return SamePicture(*P.GetPxBitmap(), B);
         }},
        {"Lens centre near INT32_MAX", false,
         [](TPxImageProc& P, TPxBitmap& B) {
             // Centre 2^30 + 10 and width INT32_MAX reach from column 11 past the right edge: the lens
             // covers columns 11 .. 63, as one centred at 37 of width 52 does.
             P.Lens(1073741834, 24, INT32_MAX, 48, 2);
             return SameAs(*P.GetPxBitmap(), B, [](TPxImageProc& Q) { Q.Lens(37, 24, 52, 48, 2); });
         }},
        {"Lens centre INT32_MIN, size INT32_MIN", false,
         [](TPxImageProc& P, TPxBitmap&) {
             return P.Lens(INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX, 1e300), true;
         }},
        {"Lens refraction that is no number", false,
         [](TPxImageProc& P, TPxBitmap&) { return P.Lens(32, 24, 40, 30, NaN), true; }},
        {"Wave amplitude INT32_MAX, wavelength 1, phase INT32_MIN", false,
         [](TPxImageProc& P, TPxBitmap&) { return P.Wave(INT32_MAX, 1, INT32_MIN, false), true; }},
        {"Wave wavelength INT32_MIN, reflective", false,
         [](TPxImageProc& P, TPxBitmap&) { return P.Wave(INT32_MIN, INT32_MIN, INT32_MAX, true), true; }},
        {"BumpMapping light at INT32_MIN, INT32_MAX", false,
         [red](TPxImageProc& P, TPxBitmap&) {
             return P.BumpMapping(INT32_MIN, INT32_MAX, 1, -1, 50, red), true;
         }},
        {"BumpMapping light radii INT32_MIN, INT32_MAX", false,
         [red](TPxImageProc& P, TPxBitmap&) {
             return P.BumpMapping(INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, red), true;
         }},
        {"CalcDensityHistogram normalised to INT32_MAX and INT32_MIN", false,
         [](TPxImageProc& P, TPxBitmap&) {
             TPxDensityHistogram h;
             return P.CalcDensityHistogram(h, INT32_MAX, INT32_MIN), true;
         }},
        // Angles.
        {"Rotate 1e300 degrees", false,
         [](TPxImageProc& P, TPxBitmap& B) {
             // The angle is reduced to a turn first: as 1e300 mod 360 degrees.
             P.Rotate(1e300, false, pxrFast, clWhite);
             const double turn = std::fmod(1e300, 360.0);
             return SameAs(*P.GetPxBitmap(), B,
                           [turn](TPxImageProc& Q) { Q.Rotate(turn, false, pxrFast, clWhite); });
         }},
        {"Rotate -1e20 degrees blended", false,
         [](TPxImageProc& P, TPxBitmap& B) {
             P.Rotate(-1e20, true, pxrFast, clWhite);
             const double turn = std::fmod(-1e20, 360.0);
             return SameAs(*P.GetPxBitmap(), B,
                           [turn](TPxImageProc& Q) { Q.Rotate(turn, true, pxrFast, clWhite); });
         }},
        {"Rotate 1e300 degrees, bicubic", false,
         [](TPxImageProc& P, TPxBitmap&) { return P.Rotate(1e300, true, pxrBicubic, clWhite), true; }},
        {"Rotate a grey picture -1e300 degrees", false,
         [](TPxImageProc& P, TPxBitmap&) { return P.Rotate(-1e300, true, pxrFast, clWhite), true; }, px8g},
        {"Rotate a 1-bit picture 1e300 degrees", false,
         [](TPxImageProc& P, TPxBitmap&) { return P.Rotate(1e300, false, pxrFast, clWhite), true; }, px1g},
        {"Rotate by no number", false,
         [](TPxImageProc& P, TPxBitmap& B) {
             P.Rotate(NaN, true, pxrBilinear, clWhite);
             return SamePicture(*P.GetPxBitmap(), B);
         }},
        {"HSLvar hue INT32_MAX", false,
         [](TPxImageProc& P, TPxBitmap&) { return P.HSLvar(INT32_MAX, INT32_MIN, INT32_MAX), true; }},
        {"HSVvar hue INT32_MIN", false,
         [](TPxImageProc& P, TPxBitmap&) { return P.HSVvar(INT32_MIN, INT32_MAX, INT32_MIN), true; }},
    };
    return c;
}

TEST(PxHostileParameters, RefusedOrBoundedWithin100MB) {
    for (const TCase& c : Cases())
        EXPECT_TRUE(Pxlimits::RunCapped(100 * Pxlimits::MB, Pxlimits::CpuGuardSeconds, [&c] {
            return RunCase(c);
        })) << c.Name;
}

} // namespace
} // namespace pximageproc_limits_test
