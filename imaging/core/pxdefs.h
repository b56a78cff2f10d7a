// Kelvor image library: the small types every image unit shares.
#pragma once

#include "platform/rtl/system.h"

#include <array>
#include <atomic>
#include <functional>
#include <vector>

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
// A lock offered to the library's users; lives from start-up to shut-down. The thumbnail view stores
// and reads its pictures under it.
TCriticalSection& gThreadCS();
// Holds gThreadCS for a scope.
class TThreadLock {
public:
    TThreadLock();
    ~TThreadLock();
    TThreadLock(const TThreadLock&) = delete;
    TThreadLock& operator=(const TThreadLock&) = delete;
};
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

// ---- 3x3 filters and image statistics ----

// A 3x3 convolution kernel: nine weights row by row (above-left, above, above-right, left, centre,
// right, below-left, below, below-right; "above" is the row with the smaller index) and a divisor,
// 0 acting as 1. Its 40 bytes (signed 32-bit little-endian) are also what the filter file holds.
struct TGraphFilter {
    std::array<int32_t, 9> Values{};
    int32_t Divisor = 0;
    bool operator==(const TGraphFilter&) const = default;
};
static_assert(sizeof(TGraphFilter) == 40, "TGraphFilter must be 40 bytes");

// The preset kernels of Pximageproc::PxFiltPres.
enum TPxFilterPresets : uint8_t {
    fpNone,
    fpBlur,
    fpEdge,
    fpEmboss,
    fpHighPass1,
    fpHighPass2,
    fpHighPass3,
    LowPass1,
    LowPass2
};

// How many pixels of a picture have each level: per channel (red, green, blue) and per grey level.
struct THistogramItem {
    uint32_t r = 0;
    uint32_t g = 0;
    uint32_t b = 0;
    uint32_t gray = 0;
    bool operator==(const THistogramItem&) const = default;
};
using THistogram = std::array<THistogramItem, 256>;

// Error measures between two pictures, each the least and the greatest over the three channels.
struct TPxImageEquality {
    double psnr_min = 0, psnr_max = 0;
    double mse_min = 0, mse_max = 0;
    double rmse_min = 0, rmse_max = 0;
    double pae_min = 0, pae_max = 0;
    double mae_min = 0, mae_max = 0;
};

// Density profiles of a rectangle: one entry per row (Vert) and per column (Horiz), index 0 the
// rectangle's first row or column.
struct TPxDensityHistogram {
    std::vector<int32_t> Vert;
    std::vector<int32_t> Horiz;
};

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

// ---------------------------------------------------------------------------------------------------
// Dialog words

// The words of the image library's dialogs (captions, hints, list items), 124 of them; a dialog looks
// each up with Pxutils::pxmsg in its language. PXMSG_CLOSE is the morphological closing, PXMSG_CLOSE2
// the button; PXMSG_VALUE and PXMSG_VALUE2 are two captions that read the same in English.
enum TMsgLanguageWords : uint8_t {
    PXMSG_PREVIEW,
    PXMSG_SOURCE,
    PXMSG_RESULT,
    PXMSG_OK,
    PXMSG_CANCEL,
    PXMSG_LOCKPREVIEW,
    PXMSG_COPYRESULTTOSOURCE,
    PXMSG_CONTRAST,
    PXMSG_BRIGHTNESS,
    PXMSG_HUE,
    PXMSG_SATURATION,
    PXMSG_VALUE,
    PXMSG_BASECOLOR,
    PXMSG_NEWCOLOR,
    PXMSG_LUMINOSITY,
    PXMSG_RED,
    PXMSG_GREEN,
    PXMSG_BLUE,
    PXMSG_FILTERVALUES,
    PXMSG_PRESETS,
    PXMSG_DIVISOR,
    PXMSG_LOAD,
    PXMSG_SAVE,
    PXMSG_EQUALIZATION,
    PXMSG_THRESHOLD,
    PXMSG_EQUALIZE,
    PXMSG_HISTOGRAM,
    PXMSG_GRAY,
    PXMSG_LIGHT,
    PXMSG_LEFT,
    PXMSG_TOP,
    PXMSG_WIDTH,
    PXMSG_HEIGHT,
    PXMSG_COLOR,
    PXMSG_SOURCEIMAGEQUANTITY,
    PXMSG_LENS,
    PXMSG_REFRACTION,
    PXMSG_PARAMETERSPREVIEW,
    PXMSG_QUALITY,
    PXMSG_DCTMETHOD,
    PXMSG_SMOOTHINGFACTOR,
    PXMSG_GRAYSCALE,
    PXMSG_OPTIMALHUFFMAN,
    PXMSG_ORIGINALSIZE,
    PXMSG_COMPRESSEDSIZE,
    PXMSG_ADVANCED,
    PXMSG_PROGRESSIVE,
    PXMSG_COMPRESSION,
    PXMSG_IMAGEINDEX,
    PXMSG_PHOTOMETRIC,
    PXMSG_SCANNDEDDOCUMENTINFO,
    PXMSG_NAME,
    PXMSG_DESCRIPTION,
    PXMSG_PAGENAME,
    PXMSG_PAGENUMBER,
    PXMSG_OF,
    PXMSG_HORIZPOSITIONINCH,
    PXMSG_VERTPOSITIONINCH,
    PXMSG_COLORS,
    PXMSG_TRANSPARENT,
    PXMSG_TRANSPARENTCOLOR,
    PXMSG_INTERLACED,
    PXMSG_BACKGROUND,
    PXMSG_HORIZPOSITION,
    PXMSG_VERTPOSITION,
    PXMSG_DELAYTIME,
    PXMSG_FILTER,
    PXMSG_WAVE,
    PXMSG_AMPLITUDE,
    PXMSG_WAVELENGTH,
    PXMSG_PHASE,
    PXMSG_REFLECTIVE,
    PXMSG_USERFILTER,
    PXMSG_MORPHFILTER,
    PXMSG_WINDOWSIZE,
    PXMSG_MAXIMUM,
    PXMSG_MINIMUM,
    PXMSG_OPEN,
    PXMSG_CLOSE,
    PXMSG_ROTATE,
    PXMSG_FLIP,
    PXMSG_FLIPHOR,
    PXMSG_FLIPVER,
    PXMSG_FREQUENCYDOMAINIMAGE,
    PXMSG_SELECTTHEREGIONTOCLEAR,
    PXMSG_CLEAR,
    PXMSG_RESET,
    PXMSG_ANIMATE,
    PXMSG_LOADFILTER,
    PXMSG_SAVEFILTER,
    PXMSG_BUMPMAP,
    PXMSG_PRINT,
    PXMSG_MARGINS,
    PXMSG_INCHES,
    PXMSG_RIGHT,
    PXMSG_BOTTOM,
    PXMSG_POSITION,
    PXMSG_SIZE,
    PXMSG_NORMAL,
    PXMSG_FITTOPAGE,
    PXMSG_STRETCHTOPAGE,
    PXMSG_SPECIFIEDSIZE,
    PXMSG_GAMMACORRECTION,
    PXMSG_VALUE2,
    PXMSG_PRINTSETUP,
    PXMSG_LEFTMARGIN,
    PXMSG_TOPMARGIN,
    PXMSG_RIGHTMARGIN,
    PXMSG_BOTTOMMARGIN,
    PXMSG_LOCATIONSIZE,
    PXMSG_TOPLEFT,
    PXMSG_TOPCENTER,
    PXMSG_TOPRIGHT,
    PXMSG_CENTERLEFT,
    PXMSG_CENTER,
    PXMSG_CENTERRIGHT,
    PXMSG_BOTTOMLEFT,
    PXMSG_BOTTOMCENTER,
    PXMSG_BOTTOMRIGHT,
    PXMSG_CLOSE2,
    PXMSG_APPLY,
    PXMSG_MEASUREUNITS,
    PXMSG_UNITS,
    PXMSG_RATE
};

namespace Pxdefs {
constexpr int32_t PxMsgLanguageCount = 12;
constexpr int32_t PxMsgWordCount = PXMSG_RATE + 1;
// The word table: row r holds the words of the language whose TMsgLanguage value is r + 1 (row 0
// English, row 11 msUser), column w the word w, each in UTF-8; an empty entry has no word. Filled with
// the built-in words at start-up (Pxwords::PxSetDefaultTranslationWords); the msUser row belongs to the
// application. Written at start-up and by the application, read from the user-interface thread.
using TPxMessageTable = std::array<std::array<AnsiString, PxMsgWordCount>, PxMsgLanguageCount>;
extern TPxMessageTable pxMessages;
} // namespace Pxdefs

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
