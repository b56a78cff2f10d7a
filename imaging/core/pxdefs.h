// Kelvor image library: the small types every image unit shares.
#pragma once

#include "platform/rtl/system.h"

#include <atomic>
#include <functional>

struct TTypeInfo;

// A pixel colour in the byte order of a 24-bit device-independent bitmap row: blue, green, red.
// Palettes are arrays of it.
struct TRGB {
    uint8_t b = 0;
    uint8_t g = 0;
    uint8_t r = 0;
    bool operator==(const TRGB&) const = default;
};
static_assert(sizeof(TRGB) == 3, "TRGB must be three packed bytes");
using PRGB = TRGB*;

// ---- Colours in CIELab and the library's unit-wide lock ----

// A CIELab colour as the TIFF codec stores it: L 0..255, then a and b as signed bytes.
struct TPxLAB {
    uint8_t L = 0;
    int8_t a = 0;
    int8_t b = 0;
    bool operator==(const TPxLAB&) const = default;
};
static_assert(sizeof(TPxLAB) == 3, "TPxLAB must be three packed bytes");

class TCriticalSection;
namespace Pxdefs {
// A lock offered to the library's users; lives from start-up to shut-down, the library itself never
// takes it.
TCriticalSection& gThreadCS();
} // namespace Pxdefs

// How an image is reduced to two colours: an 8 x 8 ordered dither or a grey threshold.
enum TPxDitherMethod : uint8_t { pxOrdered, pxThreshold };

// How an image is scaled. rfNone takes the nearest pixel; rfTriangle .. rfLinear are the kernels of the
// filtered resampler; rfFastLinear goes to the linear resampler, rfBilinear and rfBicubic to the
// area-integrating quality resampler.
enum TResampleFilter : uint8_t {
    rfNone,
    rfTriangle,
    rfHermite,
    rfBell,
    rfBSpline,
    rfLanczos3,
    rfMitchell,
    rfNearest,
    rfLinear,
    rfFastLinear,
    rfBilinear,
    rfBicubic
};
const TTypeInfo* TypeInfo(const TResampleFilter*);

// A window of a resampled picture: the source resampled to Width x Height, of which the destination
// receives the part at (X, Y). A pixel comes out the same in every window that holds it. Width or
// Height 0: the destination is the whole picture.
struct TPxResampleWindow {
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t X = 0;
    int32_t Y = 0;
};

// How rotations smooth: not at all, or by bilinear or bicubic interpolation.
enum TPxAntialiasMode : uint8_t { pxrFast, pxrBilinear, pxrBicubic };

// The language of the library's dialog words; msSystem follows the system's locale and has no words
// of its own.
enum TMsgLanguage : uint8_t {
    msSystem,
    msEnglish,
    msItalian,
    msGerman,
    msSpanish,
    msFrench,
    msPortuguese,
    msGreek,
    msRussian,
    msDutch,
    msSwedish,
    msPolish,
    msUser
};
const TTypeInfo* TypeInfo(const TMsgLanguage*);

// Progress of a long image operation in percent.
using TPxProgressEvent = std::function<void(TObject* Sender, int32_t per)>;

// What a codec or long operation receives for progress reporting and for its caller's abort flag.
// The operation sets the percentage per step, counts its steps and reports Trunc(steps x percentage)
// after each one; it stops once the abort flag is set and sets the flag itself when it fails. The flag
// is atomic because a component's caller may ask a worker to stop while it runs. A record left at its
// defaults reports nothing and has no flag.
struct TProgressRec {
    TPxProgressEvent OnProgress;
    TObject* Sender = nullptr;
    // Steps done.
    int32_t Value = 0;
    // Percentage per step, and per coarser step (a TIFF strip or tile).
    double PerStep = 0;
    double PerCoarseStep = 0;
    std::atomic<bool>* Aborting = nullptr;
    // Why the operation failed, when it can say (a codec's reason for setting the flag).
    AnsiString ErrorText;

    bool IsAborting() const { return Aborting != nullptr && Aborting->load(); }
    void SetAborting() {
        if (Aborting != nullptr) Aborting->store(true);
    }
    void SetAborting(const AnsiString& Why) {
        if (ErrorText.empty()) ErrorText = Why;
        SetAborting();
    }
    // Starts a new count of steps worth PercentPerStep each.
    void Begin(double PercentPerStep) {
        PerStep = PercentPerStep;
        Value = 0;
    }
    // One more step done.
    void Step() {
        ++Value;
        if (OnProgress) OnProgress(Sender, int32_t(System::Trunc(Value * PerStep)));
    }
};

// How a view's scroll bar steps: LineStep zoomed pixels per arrow click times the view's own step (-1:
// one step), PageStep likewise per page (-1: one client width or height); with Tracking the view
// follows the thumb while it is dragged.
class TPxScrollBarParams : public TObject {
public:
    AnsiString ClassName() const override { return "TPxScrollBarParams"; }
    int32_t LineStep = -1;
    int32_t PageStep = -1;
    bool Tracking = true;
};

enum TPxMouseWheelParamsAction : uint8_t { pxmwNone, pxmwVScroll, pxmwZoom };
enum TPxMouseWheelParamsVariation : uint8_t { pxmwAbsolute, pxmwPercentage };
enum TPxMouseWheelParamsZoomPosition : uint8_t { pxmwCenter, pxmwMouse };

// What a view does with the mouse wheel: scroll vertically or zoom, by Value (pixels or percent
// points, or percent of the client height or of the zoom), around the centre or the pointer.
class TPxMouseWheelParams : public TObject {
public:
    AnsiString ClassName() const override { return "TPxMouseWheelParams"; }
    bool InverseWheel = false;
    TPxMouseWheelParamsAction Action = pxmwZoom;
    TPxMouseWheelParamsVariation Variation = pxmwPercentage;
    int32_t Value = 8;
    TPxMouseWheelParamsZoomPosition ZoomPosition = pxmwCenter;
};
