// Kelvor image library, image processing unit: the processing component TPxImageProc, through which
// every image operation runs. It works on one image (a pixel store, a framework bitmap, an image view or
// an image control), limits each operation to the selection of an attached view's mask, keeps undo and
// redo snapshots, reports progress and opens the processing preview dialog. The workers it runs are
// declared by concern in the unit's other headers (pximageproc_colour.h, pximageproc_geometry.h, ...),
// the small routines the library shares in pximageproc_routines.h.
#pragma once

#include "imaging/core/pxdefs.h"
#include "imaging/core/pximageproc_colour.h"
#include "imaging/core/pximageproc_geometry.h"
#include "imaging/core/pxutils.h"
#include "imaging/core/pxview.h"
#include "platform/rtl/types.h"

#include <cstdint>
#include <functional>
#include <memory>

class TFont;
class TForm;
class TImage;
class TPxFtImage;
class TPxPreviewsDialog;
class TPxUndoStack;
enum TPxFtImageType : uint8_t;

// What an undo or redo entry holds: a snapshot of the whole image or a selection the view saved.
enum TPxUndoSource : uint8_t { pxuUnknown, pxuImage, pxuSelection };
const TTypeInfo* TypeInfo(const TPxUndoSource*);

// Options of the preview dialog: open it with its preview locked.
enum TPRPreviewsParamsItem : uint8_t { prppDefaultLockPreview };
using TPRPreviewsParams = Set<TPRPreviewsParamsItem>;
const TTypeInfo* TypeInfo(const TPRPreviewsParamsItem*);

// The pages of the preview dialog.
enum TPreviewEffect : uint8_t {
    peAll,
    peContrast,
    peHSV,
    peHSL,
    peRGB,
    peUserFilt,
    peEqualize,
    peBumpMap,
    peLens,
    peWave,
    peMorph,
    peRotate,
    peFFT
};
using TPreviewEffects = Set<TPreviewEffect>;
const TTypeInfo* TypeInfo(const TPreviewEffect*);

// Raised with the preview dialog's form just before it is shown.
using TPxPreviewEvent = std::function<void(TObject* Sender, TForm* PreviewForm)>;

// The working area of an operation: the half-open rectangle x1 .. x2 - 1, y1 .. y2 - 1 (the whole
// image when nothing is selected), the view's polygon and its selection mask (null without a view
// that keeps one).
struct TPxReSel {
    int32_t x1 = 0;
    int32_t y1 = 0;
    int32_t x2 = 0;
    int32_t y2 = 0;
    const TPoint* PolySel = nullptr;
    int32_t PolySelCount = 0;
    TPxMask* Mask = nullptr;
};

// What an operation requires before it runs.
struct TPxOperationChecks {
    // The pixel format required (pxnull: any).
    TPxPixelFormat Format = px24RGB;
    // Width at least 2 or height at least 2.
    bool MoreThanOnePixel = false;
};

// A worker of the common frame: processes the half-open rectangle of Bitmap.
using TPxRectWorker = std::function<void(TPxBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2)>;

class TPxImageProc : public TPxTargetComponent {
    KELVOR_PUBLISHED(TPxImageProc)

public:
    explicit TPxImageProc(TComponent* AOwner);
    // Drops the registration with the view, frees every snapshot and the working bitmap when owned.
    ~TPxImageProc() override;
    AnsiString ClassName() const override { return "TPxImageProc"; }

    // ---- Targets (each attach first drops the registration with the attached view; the getters,
    // SetAttachedPxBitmap and the working bitmap GetPxBitmap are those of TPxTargetComponent) ----
    // Null detaches the view and leaves its picture as it is; the component then works on an empty
    // bitmap of its own.
    void SetAttachedPxImage(TPxView* Value);
    void SetTImage(TImage* Value);
    // Wraps the caller's framework bitmap; null is ignored while a view or an image control is attached.
    void SetAttachedBitmap(TBitmap* Value);

    // ---- Settings ----
    bool GetAutoUndo() const { return FAutoUndo; }
    void SetAutoUndo(bool Value) { FAutoUndo = Value; }
    // The attached view's background, else the component's own.
    TColor GetReBackground() const;
    void SetReBackground(TColor Value);
    TMsgLanguage GetMsgLanguage() const { return FMsgLanguage; }
    void SetMsgLanguage(TMsgLanguage Value) { FMsgLanguage = Value; }
    TPRPreviewsParams GetPRPreviewParams() const { return FPreviewsParams; }
    void SetPRPreviewParams(TPRPreviewsParams Value) { FPreviewsParams = Value; }
    TFont* GetPreviewFont() const { return FPreviewFont.get(); }
    // Copies the font.
    void SetPreviewFont(TFont* Value);
    const TPxPreviewEvent& GetOnPreview() const { return FOnPreview; }
    void SetOnPreview(TPxPreviewEvent Value) { FOnPreview = std::move(Value); }
    const TPxProgressEvent& GetOnProgress() const { return FOnProgress; }
    void SetOnProgress(TPxProgressEvent Value) { FOnProgress = std::move(Value); }
    // Entries each stack holds at most; values below 1 are taken as 1.
    int32_t GetUndoLimit() const { return FUndoLimit; }
    void SetUndoLimit(int32_t Value);
    TPxLocation GetUndoLocation() const { return FUndoLocation; }
    void SetUndoLocation(TPxLocation Value) { FUndoLocation = Value; }

    // ---- Working area and repaint ----
    // Re-wraps the attached framework bitmap, then fills Sel; true when the view reports a selection.
    virtual bool GetReSel(TPxReSel& Sel);
    // The view's repaint and image-changed notification, or the attached framework bitmap's change.
    void Update();
    // The common frame of an operation: nothing without a working bitmap or when Checks fail (no undo
    // entry either); with AutoUndo a snapshot captioned Caption; Worker on the working area, through
    // the selection mask when there is one (pixels outside it keep their values); Update. False when
    // the operation did not run.
    bool RunOperation(const AnsiString& Caption, const TPxOperationChecks& Checks,
                      const TPxRectWorker& Worker);

    // ---- Colour reduction and black and white (the whole image, never the selection; px24RGB only,
    // except ConvertTo24Bit, which needs px1g) ----
    // Below 3 colours the image becomes 1-bit by DitherMethod; 3 .. 1024 the quantizer's palette (the
    // image stays 24-bit); above 1024 nothing changes (the undo step and Update still happen).
    void ConvertTo(int32_t NumColors, TPxDitherMethod DitherMethod);
    // As ConvertTo, and Palette receives the colours (black and white below 3); nothing for 0 colours.
    void ConvertToPalette(int32_t NumColors, TRGB* Palette, TPxDitherMethod DitherMethod);
    void ConvertToBWOrdered();
    // Level as _ConvertToBWThresholdEx (-1 mean, -2 automatic).
    void ConvertToBWThreshold(int32_t Level);
    // A px1g image becomes px24RGB black and white.
    void ConvertTo24Bit();

    // ---- Undo and redo (index 0 is the most recent entry, except for the Peek operations) ----
    virtual void SaveUndo(TPxUndoSource Source);
    virtual void Undo() { UndoAt(0); }
    // Restores entry I; the entry stays on its stack.
    virtual void UndoAt(int32_t I);
    virtual void SaveRedo(TPxUndoSource Source);
    // Frees the most recent redo entry.
    virtual void ClearRedo();
    virtual void Redo() { RedoAt(0); }
    virtual void RedoAt(int32_t I);
    void SaveUndoCaptioned(const AnsiString& Caption, TPxUndoSource Source);
    void SaveRedoCaptioned(const AnsiString& Caption, TPxUndoSource Source);
    void ClearUndo();
    void ClearUndoAt(int32_t I);
    void ClearAllUndo();
    void ClearAllRedo();
    // The kind of entry I counted from the oldest (0 = oldest); pxuUnknown out of range.
    TPxUndoSource UndoPeekAt(int32_t I) const;
    TPxUndoSource RedoPeekAt(int32_t I) const;
    bool GetCanUndo() const { return GetUndoCount() > 0; }
    int32_t GetUndoCount() const;
    int32_t GetRedoCount() const;
    // Empty out of range.
    AnsiString GetUndoCaptions(int32_t I) const;
    void SetUndoCaptions(int32_t I, const AnsiString& S);
    AnsiString GetRedoCaptions(int32_t I) const;

    // ---- Colour spaces, colour shifts, tone and bump mapping (px24RGB unless told otherwise) ----
    // Undo captions: the operation's name, and its parameters after a blank, separated by ",".
    void HSLvar(int32_t oHue, int32_t oSat, int32_t oLum);
    void HSVvar(int32_t oHue, int32_t oSat, int32_t oVal);
    void IntensityRGBall(int32_t r, int32_t g, int32_t b);
    // Channel pictures of the whole image (no undo, no selection); null, or nothing, when the image is
    // not px24RGB. The caller owns the results.
    std::unique_ptr<TPxBitmap> GetRGBChannel(int32_t Ch);
    std::unique_ptr<TPxBitmap> GetHSVChannel(int32_t Ch);
    void GetRGBChannelAll(TPxBitmap* bmpR, TPxBitmap* bmpG, TPxBitmap* bmpB);
    void GetHSVChannelAll(TPxBitmap* bmpH, TPxBitmap* bmpS, TPxBitmap* bmpV);
    // Contrast around the mean colour of the whole image, also when a selection limits the change;
    // ignored for a 1 x 1 image.
    void Contrast(int32_t vv);
    void ConvertToGray();
    void Threshold(const TRGB& DownLimit, const TRGB& UpLimit, const TRGB& DownVal, const TRGB& UpVal);
    void CastColorRange(const TRGB& BeginColor, const TRGB& EndColor, const TRGB& CastColor);
    // 24-bit and 1-bit images change; other formats stay (the undo entry is still pushed).
    void Negative();
    void HistAutoEqualize();
    void HistEqualize(const TRGB& LowLimit, const TRGB& HighLimit);
    void GammaCorrect(double Gamma, TPxChannels Channels);
    // Blends Source, stretched to the working area, into the image: pct percent of the image stays.
    void MergePxBitmap(TPxBitmap* Source, int32_t pct);
    void Merge(TBitmap* Source, int32_t pct);
    // 24-bit and 1-bit images change; other formats stay (the undo entry is still pushed).
    void Fill(const TRGB& Color);
    // Light position and radii in image coordinates (relative to the selection's box when there is a
    // selection); Mix is the percentage of the image's own colours kept.
    void BumpMapping(int32_t LightX, int32_t LightY, int32_t LightWidth, int32_t LightHeight, int32_t Mix,
                     const TRGB& LightColor);

    // ---- Effects: blur, soft shadow, lens, wave, morphological filters, Fourier transform ----
    // Blur: px24RGB and px8g images; caption "Blur " and the radius.
    void Blur(double Radius);
    // The whole image, any format; caption "AddSoftShadow".
    void AddSoftShadow(double Radius, int32_t OffsetX, int32_t OffsetY, bool AdaptSize, TColor ShadowColor);
    // px24RGB; the centre is relative to the selection's box when there is a mask. Caption "Lens".
    void Lens(int32_t cx, int32_t cy, int32_t Width, int32_t Height, double Refraction);
    // px24RGB; caption "Wave".
    void Wave(int32_t Amplitude, int32_t Wavelength, int32_t Phase, bool Reflective);
    // Any format (the undo step is saved; only px24RGB changes); captions "Maximum 2" and so on.
    void Maximum(int32_t WinSize);
    void Minimum(int32_t WinSize);
    void Opening(int32_t WinSize);
    void Closing(int32_t WinSize);
    // The transform of the whole px24RGB image (no undo, no selection), or null. Width and Height both
    // negative: the image as it is; otherwise it is first stretched (nearest pixel) to Width x Height,
    // a negative one following the aspect ratio. The caller owns the result.
    std::unique_ptr<TPxFtImage> FTCreateImage(TPxFtImageType Type, int32_t Width, int32_t Height);
    // The image becomes the inverse transform (FTConvertFrom) or the spectrum (FTDisplayFrom); Update.
    void FTConvertFrom(TPxFtImage* Ft);
    void FTDisplayFrom(TPxFtImage* Ft);

    // ---- Preview dialog ----
    // Runs the preview dialog with the Effects pages on the working area and applies what the user
    // accepts; true when accepted.
    bool DoPreviews(TPreviewEffects Effects);

    // ---- Hidden data in pixel bits (px24RGB only) ----
    // The stream hidden in the low bits of the pixel bytes (row by row, blue of the first pixel first,
    // one bit per byte, low bit first): four zero bytes, the payload length (32-bit little-endian), the
    // payload.
    // The payload bytes a picture holds: width x height x 3 div 8 - 8; 0 for another format or none.
    int32_t GetHiddenDataSpace();
    // Hides Size bytes of Data (undo caption "WriteHiddenData"; no entry for another format) and
    // returns the payload bytes that fitted; 0 for another format.
    int32_t WriteHiddenData(const char* Data, int32_t Size);
    int32_t WriteHiddenText(const AnsiString& s);
    // Reads up to Size payload bytes into Data (Size 0: none) and returns the stored length; 0 for
    // another format.
    int32_t ReadHiddenData(char* Data, int32_t Size);
    // The hidden text; empty unless the header's four zero bytes are there and its length lies within
    // 0 .. GetHiddenDataSpace.
    AnsiString ReadHiddenText();

    // ---- Dot grid and pen (px24RGB) ----
    // A grid of single dots in Color over the working area, every Dist + 1 pixels (undo caption
    // "PaintMark").
    void PaintMark(int32_t Dist, const TRGB& Color);
    // A round pen spot of Width at (X, Y) that turns the pixels within Tolerance (per channel) of
    // MatchColor into PaintColor (alpha 255 when the image has an alpha channel), then repaints the
    // touched part of an attached display control. No undo entry, no selection; nothing outside the
    // image.
    void PaintPenMarker(int32_t X, int32_t Y, int32_t Width, TColor PaintColor, TColor MatchColor,
                        int32_t Tolerance);

    // ---- Transparent colours and dominant colour ----
    // _SetTransparentColors on the working area (undo caption "SetTransparentColors"); with a selection
    // the alpha values go back through the mask with the pixels.
    void SetTransparentColors(const TRGB& MinColor, const TRGB& MaxColor, int32_t Alpha);
    // _GetDominantColor of the whole image; -1 without a working bitmap.
    int32_t GetDominantColor(TRGB& Color);

    // ---- 3x3 filters and image statistics (px24RGB; statistics change nothing and push no undo) ----
    // The filter on the working area; undo caption "ApplyFilter".
    void ApplyFilter(const TGraphFilter& Filter);
    void ApplyFilterPreset(TPxFilterPresets Preset);
    // The histogram of the working area's bounding rectangle; nothing is written for other formats.
    void GetHistogram(THistogram& Hist);
    // 2 for a px1g image, the distinct colours of the working area of a px24RGB image, else 0.
    int32_t CalcImageNumColors();
    // The density profiles of the working area (px24RGB and px1g).
    void CalcDensityHistogram(TPxDensityHistogram& Result, int32_t VertNorm, int32_t HorizNorm);
    // Error measures between the working image and Second; false (Result untouched) unless both are
    // px24RGB of one size, false too when they differ.
    bool ComputeImageEquality(TPxBitmap* Second, TPxImageEquality& Result);
    // The palette the colour quantizer chooses for a px24RGB image: NCol entries (1 .. 256) into
    // Palette, which holds PaletteSize; nothing when it cannot hold them.
    void CalcImagePalette(TRGB* Palette, int32_t PaletteSize, int32_t NCol);

    // ---- Clipboard (CF_DIB) and selection editing; the background colour is GetReBackground ----
    // Nothing happens when the clipboard cannot be opened.
    void CopyToClipboard();
    // The selection (its box, pixels outside a mask black), or the whole image without one.
    void SelCopyToClip();
    // Copies as SelCopyToClip, then clears the selected pixels; only after a successful copy. Nothing
    // at all without a selection.
    void SelCutToClip();
    void Clear();
    void ClearSel();
    // The image becomes the mask's box, pixels outside the mask the background colour.
    void CropSel();
    // The image becomes the clipboard's picture (1 bit stays px1g, anything else px24RGB).
    void PasteFromClipboard();
    // The clipboard's picture with its top-left corner at (X, Y), clipped to the image (control
    // coordinates when the view measures in its client area).
    void PointPasteFromClip(int32_t X, int32_t Y);
    // The clipboard's picture stretched into the selection's rectangle; PasteFromClipboard without one.
    void SelPasteFromClipStretch();

    // ---- Geometry ----
    // Mirrors the image (no undo entry).
    void Flip(TFlipDir Dir);
    // Canvas resize without scaling, new areas in the background colour; nothing for a size of 0.
    void ImageResize(int32_t NewWidth, int32_t NewHeight, TPxHAlign HAlign, TPxVAlign VAlign);
    // Scales to a new size: -1 keeps the aspect from the other size, 0 the current size, both negative
    // only records the undo entry.
    void Resample(int32_t NewWidth, int32_t NewHeight, TResampleFilter Filter);
    // Rotates counter-clockwise by Angle degrees (Background -1: GetReBackground); nothing for 0.
    void Rotate(double Angle, bool AntiAlias, TPxAntialiasMode Mode, TColor Background = TColor(-1));

    // ---- Black-and-white clean-up, edges and skew ----
    // px1g: pixels of colour Value (not 0: white) with at most Size such pixels around them (3 x 3,
    // themselves included) take the other colour; nothing for Size 0.
    void RemoveIsolatedPixels(int32_t Value, int32_t Size);
    // px1g only: the kFill filter with a 3 x 3 window for Iterations passes (nothing for 0).
    void RemoveNoise(int32_t Iterations, bool Inverted);
    // px24RGB only: the image becomes its 1-bit Shen-Castan edge map (the whole image).
    void EdgeDetect_ShenCastan(double Ratio, double Smoothing, int32_t WindowSize, int32_t ThinFactor,
                               bool Hysteresis);
    // The skew of the page's lines in degrees (the angle Rotate takes to straighten them); the image is
    // not changed. The picture measured is scaled to ResampleWidth (below 1 or the image's width: not
    // scaled), edge-detected or made 1-bit. Found (when given) is false when nothing could be measured,
    // and the result is then 0.
    double SkewDetection(int32_t ResampleWidth, int32_t AngleRange, double Precision, bool EdgeDetect,
                         bool* Found = nullptr);

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    void DetachView();
    void OnBitmapChange(TObject* Sender, bool Destroying);
    // Wraps the attached framework bitmap again, so that changes of size and format are seen.
    void ReWrap();
    TPxSelectionView* SelectionView() const;
    void Push(TPxUndoStack& Stack, TPxUndoSource Source);
    void RestoreAt(TPxUndoStack& Stack, int32_t I);
    void SaveCaptioned(TPxUndoStack& Stack, const AnsiString& Caption, TPxUndoSource Source);
    // Copies Box (a bounding-box sized picture) back into the working bitmap through the mask.
    void CopyThroughMask(TPxMask* Mask, TPxBitmap* Box);
    bool RunPreviews(TPxPreviewsDialog& Dialog, TPreviewEffects Effects);
    // Colour reduction: the frame of an operation on the whole image in Format (null Worker: only the
    // undo step and Update). False when it did not run.
    bool RunWholeImage(const AnsiString& Caption, TPxPixelFormat Format,
                       const std::function<void(TPxBitmap* Bitmap, TProgressRec& Progress)>& Worker);

    bool FAutoUndo = true;
    TColor FBackground = TColor(0);
    TMsgLanguage FMsgLanguage = msSystem;
    TPRPreviewsParams FPreviewsParams;
    std::unique_ptr<TFont> FPreviewFont;
    TPxPreviewEvent FOnPreview;
    AnsiString FFilterFolder;
    std::unique_ptr<TPxUndoStack> FUndo;
    std::unique_ptr<TPxUndoStack> FRedo;
    TPxLocation FUndoLocation = pxFile;
    int32_t FUndoLimit = 1;
    TPxProgressEvent FOnProgress;
};
