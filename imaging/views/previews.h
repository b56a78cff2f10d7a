// Kelvor image library: the processing preview dialog (TfPreviews), in which the user tries one of
// twelve effects on a live preview before the processing component applies it.
//
// The source view (PxImage1) holds the picture to change; the result view (PxImage2) holds a copy of
// exactly what the source view shows at its zoom and scroll position, and the active page's effect is
// applied to that copy only. After the copy is made, the result view's processor keeps one snapshot of
// it; every later preview restores the snapshot and applies the effect with the new values, so a
// preview never touches the full picture. OK applies the effect to the source view, which the
// processing component then copies back into its image; "<<" applies it to the source view and starts
// every page again from its reset values, so that effects can be chained before OK.
//
// The processing component opens the dialog through the maker that InstallPreviewsDialog puts into
// Pximageproc::PxPreviewsDialogFactory (the image view unit does so at start-up):
//
//     TPxImageProc* proc = view->GetPxImageProc();
//     if (proc->DoPreviews({peHSL, peContrast})) { /* the user chose OK: the image changed */ }
//
// Threads: window thread only; every effect runs synchronously inside the handlers.
#pragma once

#include "imaging/core/pxdefs.h"
#include "imaging/core/pximageproc.h"
#include "imaging/views/histogrambox.h"
#include "imaging/views/hsvbox.h"
#include "imaging/views/pximage.h"
#include "imaging/views/rulerbox.h"
#include "platform/gui/buttons.h"
#include "platform/gui/checklst.h"
#include "platform/gui/comctrls.h"
#include "platform/gui/comctrls_progress.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/extctrls.h"
#include "platform/gui/forms.h"
#include "platform/gui/stdctrls.h"

#include <array>
#include <cstdint>
#include <memory>

class TPxFtImage;

// The page numbers the pages carry in their Tag once the dialog is activated.
enum TPreviewsPage : uint8_t {
    ppgNone,
    ppgContrast,
    ppgHSL,
    ppgRGB,
    ppgUserFilter,
    ppgHSV,
    ppgEqualization,
    ppgBumpMap,
    ppgLens,
    ppgWave,
    ppgMorph,
    ppgRotate,
    ppgFFT
};

// The working parameters of every page (what the next preview applies), at their reset values.
struct TPreviewsWork {
    int32_t Contrast = 0;
    int32_t Brightness = 0;
    // The mean colour of the whole source picture, taken when the Contrast page is initialized.
    int32_t MeanR = 0, MeanG = 0, MeanB = 0;
    int32_t HslHue = 0, HslSat = 0, HslLum = 0;
    int32_t Red = 0, Green = 0, Blue = 0;
    TGraphFilter Filter{{0, 0, 0, 0, 1, 0, 0, 0, 0}, 0};
    int32_t HsvHue = 0, HsvSat = 0, HsvVal = 0;
    TRGB ThresholdLow{0, 0, 0};
    TRGB ThresholdHigh{255, 255, 255};
    TRGB EqualizeLow{0, 0, 0};
    TRGB EqualizeHigh{255, 255, 255};
    // Light and lens in source-picture pixels.
    int32_t LightLeft = 0, LightTop = 0, LightWidth = 0, LightHeight = 0;
    TRGB LightColor{255, 255, 255};
    int32_t Quantity = 0;
    int32_t LensLeft = 0, LensTop = 0, LensWidth = 0, LensHeight = 0;
    double Refraction = 1.7;
    int32_t Amplitude = 10, WaveLength = 10, Phase = 0;
    bool Reflective = false;
    int32_t MorphKind = 0, WinSize = 1;
    double Angle = 0.0;
    bool operator==(const TPreviewsWork&) const = default;
};

// What the dialog's handlers consult: whether the controls' change events act (Live) and the filter
// edits' (FilterLive), whether the effect goes to the source for good (FinalApply), which pages show
// their values (PageReady, by page number), whether the activation step ran since the form was shown,
// and how many previews ran.
struct TPreviewsFlags {
    bool Live = false;
    bool FilterLive = false;
    bool FinalApply = false;
    bool Activated = false;
    // The activation step is running (its own page step makes the first copy).
    bool Activating = false;
    // The rotate edit is being written from the track bar (or the track bar from the edit).
    bool RotateEcho = false;
    std::array<bool, 13> PageReady{};
    int32_t Previews = 0;
    bool operator==(const TPreviewsFlags&) const = default;
};

class TfPreviews : public TForm {
public:
    explicit TfPreviews(TComponent* AOwner);
    ~TfPreviews() override;
    AnsiString ClassName() const override { return "TfPreviews"; }

    // ---- Set by the opener ----
    // The pages offered (peAll: every page).
    TPreviewEffects Effects;
    // The lock button starts pressed.
    bool LockPreviewOnOpen = false;
    // The opener's progress event and sender: used only when the effect goes to the source on OK.
    TProgressRec ApplyProgress;
    // The page shown first; null: the first visible page.
    TTabSheet* InitialPage = nullptr;
    // Captions, hints, dialog titles and list items in a language. Must run before the form shows.
    void SetLanguage(TMsgLanguage Language);

    // ---- The dialog's steps (the handlers below call them) ----
    // With All every page is uninitialized first; then the active page, when uninitialized, takes
    // its reset values and shows them.
    void ResetParameters(bool All);
    // Applies the active page's effect to View (the result view: the preview; the source view: for
    // good).
    void applyAct(TPxImageView* View);
    // Makes the result copy of what the source view shows again, and previews it.
    void CopyOrg();
    // Applies the active page's effect to the source view, then makes the copy again.
    void CopyModToOrg();
    // Shows the filter record in the filter edits.
    void LoadFilt();
    // Restores the result copy, applies the effect and repaints the result (a preview).
    void Preview();
    // Previews when the lock is down.
    void PreviewIfLocked();
    TPreviewsPage ActivePage() const;

    // ---- Form and control handlers ----
    void FormActivate(TObject* Sender);
    void PageControl1Change(TObject* Sender);
    void Button1Click(TObject* Sender);
    void Button3Click(TObject* Sender);
    void Button6Click(TObject* Sender);
    void SpeedButton1Click(TObject* Sender);
    void ContrastBarsChange(TObject* Sender);
    void ContrastEditsChange(TObject* Sender);
    void HslBarsChange(TObject* Sender);
    void HslEditsChange(TObject* Sender);
    void RgbBarsChange(TObject* Sender);
    void RgbEditsChange(TObject* Sender);
    void HsvBarsChange(TObject* Sender);
    void HsvEditsChange(TObject* Sender);
    void FilterEditChange(TObject* Sender);
    void ListBox1Click(TObject* Sender);
    void Button4Click(TObject* Sender);
    void Button5Click(TObject* Sender);
    void BumpEditsChange(TObject* Sender);
    void LensEditsChange(TObject* Sender);
    void WaveChange(TObject* Sender);
    void MorphChange(TObject* Sender);
    void TrackBarRotateChange(TObject* Sender);
    void EditRotateChange(TObject* Sender);
    void FlipClick(TObject* Sender);
    void ClearClick(TObject* Sender);
    void Button7Click(TObject* Sender);
    void CheckBox1Click(TObject* Sender);
    void SpeedButton3Click(TObject* Sender);
    void HsvBoxesChange(TObject* Sender);
    void HSVBox2Change(TObject* Sender);
    void RulerPosChange(TObject* Sender, int32_t Grip);
    void CheckListBox1ClickCheck(TObject* Sender);
    void PxImage1ViewChange(TObject* Sender, int32_t Change);
    void PxImage2MouseButton(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);

    // ---- State (read-only) ----
    const TPreviewsWork& GetWork() const { return FWork; }
    const TPreviewsFlags& GetFlags() const { return FFlags; }
    // How many previews ran (the result copy processed again).
    int32_t GetPreviewCount() const { return FFlags.Previews; }
    TPxFtImage* GetSpectrum() const { return FSpectrum.get(); }

    // ---- Components (names as the form design gives them) ----
    TLabel* Label1;
    TLabel* Label2;
    TPxImage* PxImage1;
    TPxImage* PxImage2;
    TButton* Button1;
    TButton* Button2;
    TButton* Button3;
    TButton* Button6;
    TSpeedButton* SpeedButton1;
    TPageControl* PageControl1;
    TTabSheet* TabSheet1;
    TTabSheet* TabSheet2;
    TTabSheet* TabSheet3;
    TTabSheet* TabSheet4;
    TTabSheet* TabSheet5;
    TTabSheet* TabSheet6;
    TTabSheet* TabSheet7;
    TTabSheet* TabSheet8;
    TTabSheet* TabSheet9;
    TTabSheet* TabSheet10;
    TTabSheet* TabSheet11;
    TTabSheet* TabSheet12;
    TOpenDialog* OpenDialog1;
    TSaveDialog* SaveDialog1;
    // Contrast.
    TTrackBar* TrackBar1;
    TTrackBar* TrackBar12;
    TEdit* Edit1;
    TEdit* Edit21;
    TLabel* LabelContrast;
    TLabel* LabelBrightness;
    // HSV.
    TTrackBar* TrackBar9;
    TTrackBar* TrackBar10;
    TTrackBar* TrackBar11;
    TEdit* Edit19;
    TEdit* Edit18;
    TEdit* Edit17;
    TLabel* LabelHsvHue;
    TLabel* LabelHsvSat;
    TLabel* LabelHsvVal;
    TPanel* Panel3;
    TPanel* Panel4;
    THSVBox* HSVBox3;
    THSVBox* HSVBox1;
    TLabel* LabelBaseColor;
    TLabel* LabelNewColor;
    // HSL.
    TTrackBar* TrackBar2;
    TTrackBar* TrackBar3;
    TTrackBar* TrackBar5;
    TEdit* Edit4;
    TEdit* Edit2;
    TEdit* Edit3;
    TLabel* LabelHslHue;
    TLabel* LabelHslSat;
    TLabel* LabelHslLum;
    // RGB.
    TTrackBar* TrackBar6;
    TTrackBar* TrackBar7;
    TTrackBar* TrackBar8;
    TEdit* Edit7;
    TEdit* Edit6;
    TEdit* Edit5;
    TLabel* LabelRed;
    TLabel* LabelGreen;
    TLabel* LabelBlue;
    // User filter: the nine weights in row-major order (Edit8, Edit11, Edit14 the top row ...) and the
    // divisor.
    TGroupBox* GroupBoxFilter;
    TGroupBox* GroupBoxPresets;
    std::array<TEdit*, 9> FilterEdits{};
    TEdit* Edit20;
    TLabel* LabelDivisor;
    TButton* Button4;
    TButton* Button5;
    TListBox* ListBox1;
    // Equalization: the equalization limits over the histogram, the threshold limits under it.
    TPanel* Panel5;
    TRulerBox* RulerBox2;
    THistogramBox* HistogramBox1;
    TRulerBox* RulerBox1;
    TLabel* Label20;
    TLabel* Label21;
    TLabel* Label16;
    TLabel* Label17;
    TLabel* LabelEqualization;
    TLabel* LabelThreshold;
    TSpeedButton* SpeedButton3;
    TGroupBox* GroupBoxHistogram;
    TCheckListBox* CheckListBox1;
    // Bump map.
    TGroupBox* GroupBoxLight;
    TEdit* Edit22;
    TEdit* Edit23;
    TEdit* Edit24;
    TEdit* Edit25;
    TEdit* Edit26;
    std::array<TLabel*, 4> LightLabels{};
    TLabel* LabelQuantity;
    TLabel* LabelLightColor;
    TPanel* Panel1;
    THSVBox* HSVBox2;
    // Lens.
    TGroupBox* GroupBoxLens;
    TEdit* Edit27;
    TEdit* Edit28;
    TEdit* Edit29;
    TEdit* Edit30;
    TEdit* Edit31;
    std::array<TLabel*, 4> LensLabels{};
    TLabel* LabelRefraction;
    // Wave.
    TGroupBox* GroupBoxWave;
    TEdit* Edit32;
    TEdit* Edit33;
    TEdit* Edit34;
    TCheckBox* CheckBox2;
    TLabel* LabelAmplitude;
    TLabel* LabelWaveLength;
    TLabel* LabelPhase;
    // Morph filters.
    TGroupBox* GroupBoxMorph;
    TListBox* ListBox2;
    TEdit* Edit35;
    TLabel* LabelFilter;
    TLabel* LabelWindowSize;
    // Rotate.
    TTrackBar* TrackBarRotate;
    TEdit* EditRotate;
    TSpeedButton* SpeedButtonFlipHor;
    TSpeedButton* SpeedButtonFlipVer;
    TLabel* LabelRotate;
    TLabel* LabelFlip;
    // FFT.
    TGroupBox* GroupBoxFFT;
    TPxImageView* PxImageView1;
    TPxImageProc* PxImageProc2;
    TProgressBar* ProgressBar1;
    TButton* Clear;
    TButton* Button7;
    TCheckBox* CheckBox1;

private:
    void BuildCommon();
    void BuildColourPages();
    void BuildFilterPage();
    void BuildGeometryPages();
    void BuildEqualizationPage();
    void BuildColourBoxes();
    void TakeBaseColour(int X, int Y);
    // The Equalization page's reset values: grips at 0 and 255, Gray only, "Equalize" up.
    void ResetEqualization();
    void BuildFFTPage();
    // The pages' controls fitted to the words of the language: captions push their fields right, group
    // boxes and buttons grow to their captions, and the dialog widens where a page needs more room.
    void FitPages();
    // The reset values of one page into the working parameters and its controls.
    void InitializePage(TPreviewsPage Page);
    // The source view's mouse interaction by the page: zoom on the colour pages, none (and fitted)
    // on the pages whose values are picture positions.
    void SetSourceInteraction(TPreviewsPage Page);
    // The thumbnail spectrum of the whole source picture (when the FFT page is active).
    void BuildSpectrum();
    void ApplyFFT(TPxImageView* View);
    bool EqualizeDown() const { return SpeedButton3->GetDown(); }
    // A track bar group moved: true (and the working values taken) when any differs.
    bool TakeBars(std::initializer_list<std::pair<TTrackBar*, int32_t*>> Bars,
                  std::initializer_list<TEdit*> Edits);
    void TakeEdits(std::initializer_list<std::pair<TEdit*, TTrackBar*>> Pairs);

    TPreviewsWork FWork;
    TPreviewsFlags FFlags;
    std::unique_ptr<TPxFtImage> FSpectrum;
};

namespace Previews {

// Puts the dialog's maker into Pximageproc::PxPreviewsDialogFactory (once is enough; again is
// harmless).
void InstallPreviewsDialog();

} // namespace Previews
