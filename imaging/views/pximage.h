// Kelvor image library: the all-in-one image component.
//
// TPxImage is an image view that is also a complete image editor: it owns an I/O component and a
// processing component, both attached to itself from construction and handed its progress event, and
// offers their operations and settings as its own, so that one control placed on a form loads, shows,
// processes and saves pictures:
//
//     auto* image = new TPxImage(form);
//     image->LoadFromFile("Messages/240101-120000.PNG");
//     image->Negative();                    // undoable: AutoUndo is on
//     image->SaveToFile("negative.png");
//
// Every forwarder calls the member of the same name of GetPxImageIO() or GetPxImageProc() with the
// same arguments and returns its result; the settings have no storage of their own. MsgLanguage and
// PreviewFont are written to both components (and read from the processing and the I/O component).
// Clear is the processing component's (undoable, in the component's background colour); the view's
// own Clear stays reachable through TPxImageView.
//
// Threads: window thread only, as the view.
#pragma once

#include "imaging/core/pxfft.h"
#include "imaging/core/pximageproc.h"
#include "imaging/io/pximageio.h"
#include "imaging/views/pximageview.h"

#include <memory>

class TPxImage : public TPxImageView {
    KELVOR_PUBLISHED(TPxImage)

public:
    // The view, then both components.
    explicit TPxImage(TComponent* AOwner);
    AnsiString ClassName() const override { return "TPxImage"; }

    // Copies the I/O parameters of a TPxImage or TPxImageIO (AssignIOParams), then the view's Assign:
    // a plain view or a framework bitmap brings its picture and leaves the I/O parameters alone.
    void Assign(TPersistent* Source) override;
    // The I/O parameters of a TPxImage or of a TPxImageIO become this component's; other sources are
    // ignored.
    void AssignIOParams(TObject* Source);
    // Pastes the clipboard's picture with its top-left corner at (X, Y): a control point, or a picture
    // point when SelectionBase is pxsbBitmap. The processing component converts it, once.
    void PointPasteFromClip(int32_t X, int32_t Y);

    // ---- Settings of both components ----
    TMsgLanguage GetMsgLanguage() { return GetPxImageProc()->GetMsgLanguage(); }
    void SetMsgLanguage(TMsgLanguage Value);
    TFont* GetPreviewFont() { return GetPxImageIO()->GetPreviewFont(); }
    void SetPreviewFont(TFont* Value);

    // ---- Load and save (I/O component) ----
    virtual void LoadFromFile(const AnsiString& nf) { GetPxImageIO()->LoadFromFile(nf); }
    virtual void SaveToFile(const AnsiString& nf) { GetPxImageIO()->SaveToFile(nf); }
    void LoadFromFileFormat(const AnsiString& nf, int32_t FileFormat) {
        GetPxImageIO()->LoadFromFileFormat(nf, FileFormat);
    }
    void LoadFromStream(TStream* Stream) { GetPxImageIO()->LoadFromStream(Stream); }
    void LoadFromStreamFormat(TStream* Stream, int32_t FileFormat) {
        GetPxImageIO()->LoadFromStreamFormat(Stream, FileFormat);
    }
    void SaveToStream(TStream* Stream, int32_t FileFormat) {
        GetPxImageIO()->SaveToStream(Stream, FileFormat);
    }
    virtual void ParamsFromFile(const AnsiString& nf) { GetPxImageIO()->ParamsFromFile(nf); }
    virtual void ParamsFromStream(TStream* Stream) { GetPxImageIO()->ParamsFromStream(Stream); }
    virtual void ParamsFromFileFormat(const AnsiString& nf, int32_t FileFormat) {
        GetPxImageIO()->ParamsFromFileFormat(nf, FileFormat);
    }
    virtual void ParamsFromStreamFormat(TStream* Stream, int32_t FileFormat) {
        GetPxImageIO()->ParamsFromStreamFormat(Stream, FileFormat);
    }
    void ImportMetafile(const AnsiString& nf, int32_t Width, int32_t Height) {
        GetPxImageIO()->ImportMetafile(nf, Width, Height);
    }

    void LoadFromFileJpeg(const AnsiString& nf) { GetPxImageIO()->LoadFromFileJpeg(nf); }
    void SaveToFileJpeg(const AnsiString& nf) { GetPxImageIO()->SaveToFileJpeg(nf); }
    void LoadFromStreamJpeg(TStream* Stream) { GetPxImageIO()->LoadFromStreamJpeg(Stream); }
    void SaveToStreamJpeg(TStream* Stream) { GetPxImageIO()->SaveToStreamJpeg(Stream); }
    int32_t LoadFromFileGif(const AnsiString& nf) { return GetPxImageIO()->LoadFromFileGif(nf); }
    void SaveToFileGif(const AnsiString& nf) { GetPxImageIO()->SaveToFileGif(nf); }
    int32_t InsertToFileGif(const AnsiString& nf) { return GetPxImageIO()->InsertToFileGif(nf); }
    int32_t LoadFromStreamGif(TStream* Stream) { return GetPxImageIO()->LoadFromStreamGif(Stream); }
    void SaveToStreamGif(TStream* Stream) { GetPxImageIO()->SaveToStreamGif(Stream); }
    void LoadFromFilePCX(const AnsiString& nf) { GetPxImageIO()->LoadFromFilePCX(nf); }
    void SaveToFilePCX(const AnsiString& nf) { GetPxImageIO()->SaveToFilePCX(nf); }
    void LoadFromStreamPCX(TStream* Stream) { GetPxImageIO()->LoadFromStreamPCX(Stream); }
    void SaveToStreamPCX(TStream* Stream) { GetPxImageIO()->SaveToStreamPCX(Stream); }
    int32_t LoadFromFileTIFF(const AnsiString& nf) { return GetPxImageIO()->LoadFromFileTIFF(nf); }
    void SaveToFileTIFF(const AnsiString& nf) { GetPxImageIO()->SaveToFileTIFF(nf); }
    int32_t InsertToFileTIFF(const AnsiString& nf) { return GetPxImageIO()->InsertToFileTIFF(nf); }
    int32_t LoadFromStreamTIFF(TStream* Stream) { return GetPxImageIO()->LoadFromStreamTIFF(Stream); }
    void SaveToStreamTIFF(TStream* Stream) { GetPxImageIO()->SaveToStreamTIFF(Stream); }
    void LoadFromFileBMP(const AnsiString& nf) { GetPxImageIO()->LoadFromFileBMP(nf); }
    void SaveToFileBMP(const AnsiString& nf) { GetPxImageIO()->SaveToFileBMP(nf); }
    void LoadFromStreamBMP(TStream* Stream) { GetPxImageIO()->LoadFromStreamBMP(Stream); }
    void SaveToStreamBMP(TStream* Stream) { GetPxImageIO()->SaveToStreamBMP(Stream); }
    void LoadFromFileICO(const AnsiString& nf) { GetPxImageIO()->LoadFromFileICO(nf); }
    void LoadFromStreamICO(TStream* Stream) { GetPxImageIO()->LoadFromStreamICO(Stream); }
    void LoadFromFileCUR(const AnsiString& nf) { GetPxImageIO()->LoadFromFileCUR(nf); }
    void LoadFromStreamCUR(TStream* Stream) { GetPxImageIO()->LoadFromStreamCUR(Stream); }
    void LoadFromFilePNG(const AnsiString& nf) { GetPxImageIO()->LoadFromFilePNG(nf); }
    void SaveToFilePNG(const AnsiString& nf) { GetPxImageIO()->SaveToFilePNG(nf); }
    void LoadFromStreamPNG(TStream* Stream) { GetPxImageIO()->LoadFromStreamPNG(Stream); }
    void SaveToStreamPNG(TStream* Stream) { GetPxImageIO()->SaveToStreamPNG(Stream); }
    void LoadFromFileTGA(const AnsiString& nf) { GetPxImageIO()->LoadFromFileTGA(nf); }
    void SaveToFileTGA(const AnsiString& nf) { GetPxImageIO()->SaveToFileTGA(nf); }
    void LoadFromStreamTGA(TStream* Stream) { GetPxImageIO()->LoadFromStreamTGA(Stream); }
    void SaveToStreamTGA(TStream* Stream) { GetPxImageIO()->SaveToStreamTGA(Stream); }
    void LoadFromFilePXM(const AnsiString& nf) { GetPxImageIO()->LoadFromFilePXM(nf); }
    void SaveToFilePXM(const AnsiString& nf) { GetPxImageIO()->SaveToFilePXM(nf); }
    void LoadFromStreamPXM(TStream* Stream) { GetPxImageIO()->LoadFromStreamPXM(Stream); }
    void SaveToStreamPXM(TStream* Stream) { GetPxImageIO()->SaveToStreamPXM(Stream); }

    // ---- Scanners and the save-parameters dialog (I/O component) ----
    bool Acquire() { return GetPxImageIO()->Acquire(); }
    bool SelectAcquireSource() { return GetPxImageIO()->SelectAcquireSource(); }
    bool DoIOPreviews(TPreviewParams pp) { return GetPxImageIO()->DoPreviews(pp); }

    // ---- Settings of the I/O component ----
    TIOParamsVals* GetIOParams() { return GetPxImageIO()->GetParams(); }
    bool GetAborting() { return GetPxImageIO()->GetAborting(); }
    void SetAborting(bool Value) {
        FSettings.Mutate("SetAborting", pcNone, [&] { GetPxImageIO()->SetAborting(Value); });
    }
    TIOPreviewsParams GetIOPreviewsParams() { return GetPxImageIO()->GetIOPreviewParams(); }
    void SetIOPreviewsParams(TIOPreviewsParams Value) {
        FSettings.Mutate("SetIOPreviewsParams", pcNone, [&] { GetPxImageIO()->SetIOPreviewParams(Value); });
    }
    bool GetStreamHeaders() { return GetPxImageIO()->GetStreamHeaders(); }
    void SetStreamHeaders(bool Value) {
        FSettings.Mutate("SetStreamHeaders", pcNone, [&] { GetPxImageIO()->SetStreamHeaders(Value); });
    }
    TPxDialogsMeasureUnit GetDialogsMeasureUnit() { return GetPxImageIO()->GetDialogsMeasureUnit(); }
    void SetDialogsMeasureUnit(TPxDialogsMeasureUnit Value) {
        FSettings.Mutate("SetDialogsMeasureUnit", pcNone,
                         [&] { GetPxImageIO()->SetDialogsMeasureUnit(Value); });
    }
    TPxIOPreviewEvent GetOnIOPreview() { return GetPxImageIO()->GetOnIOPreview(); }
    void SetOnIOPreview(TPxIOPreviewEvent Value) {
        FSettings.Mutate("SetOnIOPreview", pcNone, [&] { GetPxImageIO()->SetOnIOPreview(std::move(Value)); });
    }

    // ---- Undo (processing component) ----
    void SaveUndo(TPxUndoSource Source) { GetPxImageProc()->SaveUndo(Source); }
    void SaveUndoCaptioned(const AnsiString& Caption, TPxUndoSource Source) {
        GetPxImageProc()->SaveUndoCaptioned(Caption, Source);
    }
    void Undo() { GetPxImageProc()->Undo(); }
    void UndoAt(int32_t I) { GetPxImageProc()->UndoAt(I); }
    void ClearUndo() { GetPxImageProc()->ClearUndo(); }
    bool GetCanUndo() { return GetPxImageProc()->GetCanUndo(); }
    int32_t GetUndoCount() { return GetPxImageProc()->GetUndoCount(); }
    AnsiString GetUndoCaptions(int32_t I) { return GetPxImageProc()->GetUndoCaptions(I); }
    void SetUndoCaptions(int32_t I, const AnsiString& S) {
        FSettings.Mutate("SetUndoCaptions", pcNone, [&] { GetPxImageProc()->SetUndoCaptions(I, S); });
    }
    bool GetAutoUndo() { return GetPxImageProc()->GetAutoUndo(); }
    void SetAutoUndo(bool Value) {
        FSettings.Mutate("SetAutoUndo", pcNone, [&] { GetPxImageProc()->SetAutoUndo(Value); });
    }
    int32_t GetUndoLimit() { return GetPxImageProc()->GetUndoLimit(); }
    void SetUndoLimit(int32_t Value) {
        FSettings.Mutate("SetUndoLimit", pcNone, [&] { GetPxImageProc()->SetUndoLimit(Value); });
    }
    TPxLocation GetUndoLocation() { return GetPxImageProc()->GetUndoLocation(); }
    void SetUndoLocation(TPxLocation Value) {
        FSettings.Mutate("SetUndoLocation", pcNone, [&] { GetPxImageProc()->SetUndoLocation(Value); });
    }

    // ---- Colour and tone (processing component) ----
    void Negative() { GetPxImageProc()->Negative(); }
    void HSLvar(int32_t oHue, int32_t oSat, int32_t oLum) { GetPxImageProc()->HSLvar(oHue, oSat, oLum); }
    void HSVvar(int32_t oHue, int32_t oSat, int32_t oVal) { GetPxImageProc()->HSVvar(oHue, oSat, oVal); }
    void IntensityRGBall(int32_t r, int32_t g, int32_t b) { GetPxImageProc()->IntensityRGBall(r, g, b); }
    void Contrast(int32_t vv) { GetPxImageProc()->Contrast(vv); }
    void CastColorRange(const TRGB& BeginColor, const TRGB& EndColor, const TRGB& CastColor) {
        GetPxImageProc()->CastColorRange(BeginColor, EndColor, CastColor);
    }
    void Threshold(const TRGB& DownLimit, const TRGB& UpLimit, const TRGB& DownVal, const TRGB& UpVal) {
        GetPxImageProc()->Threshold(DownLimit, UpLimit, DownVal, UpVal);
    }
    void HistEqualize(const TRGB& LowLimit, const TRGB& HighLimit) {
        GetPxImageProc()->HistEqualize(LowLimit, HighLimit);
    }
    void HistAutoEqualize() { GetPxImageProc()->HistAutoEqualize(); }
    void ConvertToGray() { GetPxImageProc()->ConvertToGray(); }
    void ConvertTo(int32_t NumColors, TPxDitherMethod DitherMethod) {
        GetPxImageProc()->ConvertTo(NumColors, DitherMethod);
    }
    void ConvertTo24Bit() { GetPxImageProc()->ConvertTo24Bit(); }
    void ConvertToBWOrdered() { GetPxImageProc()->ConvertToBWOrdered(); }
    void ConvertToBWThreshold(int32_t Level) { GetPxImageProc()->ConvertToBWThreshold(Level); }
    void CalcImagePalette(TRGB* Palette, int32_t PaletteSize, int32_t NCol) {
        GetPxImageProc()->CalcImagePalette(Palette, PaletteSize, NCol);
    }
    int32_t CalcImageNumColors() { return GetPxImageProc()->CalcImageNumColors(); }
    void GetHistogram(THistogram& Hist) { GetPxImageProc()->GetHistogram(Hist); }
    std::unique_ptr<TPxBitmap> GetHSVChannel(int32_t Ch) { return GetPxImageProc()->GetHSVChannel(Ch); }
    void GetHSVChannelAll(TPxBitmap* bmpH, TPxBitmap* bmpS, TPxBitmap* bmpV) {
        GetPxImageProc()->GetHSVChannelAll(bmpH, bmpS, bmpV);
    }
    std::unique_ptr<TPxBitmap> GetRGBChannel(int32_t Ch) { return GetPxImageProc()->GetRGBChannel(Ch); }
    void GetRGBChannelAll(TPxBitmap* bmpR, TPxBitmap* bmpG, TPxBitmap* bmpB) {
        GetPxImageProc()->GetRGBChannelAll(bmpR, bmpG, bmpB);
    }

    // ---- Filters and effects (processing component) ----
    void ApplyFilter(const TGraphFilter& Filter) { GetPxImageProc()->ApplyFilter(Filter); }
    void ApplyFilterPreset(TPxFilterPresets Preset) { GetPxImageProc()->ApplyFilterPreset(Preset); }
    void BumpMapping(int32_t LightX, int32_t LightY, int32_t LightWidth, int32_t LightHeight, int32_t Mix,
                     const TRGB& LightColor) {
        GetPxImageProc()->BumpMapping(LightX, LightY, LightWidth, LightHeight, Mix, LightColor);
    }
    void Lens(int32_t cx, int32_t cy, int32_t Width, int32_t Height, double Refraction) {
        GetPxImageProc()->Lens(cx, cy, Width, Height, Refraction);
    }
    void Wave(int32_t Amplitude, int32_t Wavelength, int32_t Phase, bool Reflective) {
        GetPxImageProc()->Wave(Amplitude, Wavelength, Phase, Reflective);
    }
    void Maximum(int32_t WinSize) { GetPxImageProc()->Maximum(WinSize); }
    void Minimum(int32_t WinSize) { GetPxImageProc()->Minimum(WinSize); }
    void Opening(int32_t WinSize) { GetPxImageProc()->Opening(WinSize); }
    void Closing(int32_t WinSize) { GetPxImageProc()->Closing(WinSize); }
    void EdgeDetect_ShenCastan(double Ratio, double Smoothing, int32_t WindowSize, int32_t ThinFactor,
                               bool Hysteresis) {
        GetPxImageProc()->EdgeDetect_ShenCastan(Ratio, Smoothing, WindowSize, ThinFactor, Hysteresis);
    }
    std::unique_ptr<TPxFtImage> FTCreateImage(TPxFtImageType Type, int32_t Width, int32_t Height) {
        return GetPxImageProc()->FTCreateImage(Type, Width, Height);
    }
    void FTConvertFrom(TPxFtImage* Ft) { GetPxImageProc()->FTConvertFrom(Ft); }
    void FTDisplayFrom(TPxFtImage* Ft) { GetPxImageProc()->FTDisplayFrom(Ft); }

    // ---- Geometry (processing component) ----
    void Rotate(double Angle, bool AntiAlias, TPxAntialiasMode Mode, TColor Background = TColor(-1)) {
        GetPxImageProc()->Rotate(Angle, AntiAlias, Mode, Background);
    }
    void Flip(TFlipDir Dir) { GetPxImageProc()->Flip(Dir); }
    void ImageResize(int32_t NewWidth, int32_t NewHeight, TPxHAlign HAlign, TPxVAlign VAlign) {
        GetPxImageProc()->ImageResize(NewWidth, NewHeight, HAlign, VAlign);
    }
    void Resample(int32_t NewWidth, int32_t NewHeight, TResampleFilter Filter) {
        GetPxImageProc()->Resample(NewWidth, NewHeight, Filter);
    }

    // ---- Clipboard and selection (processing component) ----
    void Clear() { GetPxImageProc()->Clear(); }
    void ClearSel() { GetPxImageProc()->ClearSel(); }
    void CropSel() { GetPxImageProc()->CropSel(); }
    void CopyToClipboard() { GetPxImageProc()->CopyToClipboard(); }
    void PasteFromClipboard() { GetPxImageProc()->PasteFromClipboard(); }
    void SelCopyToClip() { GetPxImageProc()->SelCopyToClip(); }
    void SelCutToClip() { GetPxImageProc()->SelCutToClip(); }
    void SelPasteFromClipStretch() { GetPxImageProc()->SelPasteFromClipStretch(); }
    void Merge(TBitmap* Source, int32_t pct) { GetPxImageProc()->Merge(Source, pct); }

    // ---- Data hidden in the pixels (processing component) ----
    int32_t WriteHiddenText(const AnsiString& s) { return GetPxImageProc()->WriteHiddenText(s); }
    int32_t WriteHiddenData(const char* Data, int32_t Size) {
        return GetPxImageProc()->WriteHiddenData(Data, Size);
    }
    AnsiString ReadHiddenText() { return GetPxImageProc()->ReadHiddenText(); }
    int32_t ReadHiddenData(char* Data, int32_t Size) { return GetPxImageProc()->ReadHiddenData(Data, Size); }
    int32_t GetHiddenDataSpace() { return GetPxImageProc()->GetHiddenDataSpace(); }

    // ---- Preview dialog and its settings (processing component) ----
    bool DoPreviews(TPreviewEffects Effects) { return GetPxImageProc()->DoPreviews(Effects); }
    TPRPreviewsParams GetProcPreviewsParams() { return GetPxImageProc()->GetPRPreviewParams(); }
    void SetProcPreviewsParams(TPRPreviewsParams Value) {
        FSettings.Mutate("SetProcPreviewsParams", pcNone,
                         [&] { GetPxImageProc()->SetPRPreviewParams(Value); });
    }
    TPxPreviewEvent GetOnPreview() { return GetPxImageProc()->GetOnPreview(); }
    void SetOnPreview(TPxPreviewEvent Value) {
        FSettings.Mutate("SetOnPreview", pcNone, [&] { GetPxImageProc()->SetOnPreview(std::move(Value)); });
    }

private:
    // The settings kept by the two components: a change of one is this view's, marked under its
    // setter's name (the components draw nothing; the view shows nothing of them).
    TControlParts<TNoPart> FSettings{this};
};
