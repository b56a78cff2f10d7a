// Kelvor image library: the save parameters preview dialog (TfIOPreviews), in which the user chooses
// how one picture is to be stored in one format and sees what the choice does before the save.
//
// The source view (PxImage1) holds the picture as it would be saved; the result view (PxImage2) shows
// it as the chosen parameters store it, and the page shows the uncompressed size ("Original size:")
// and the size of the encoded file ("Compressed size:"). Every preview is a real save through the
// format table into a memory stream, with the caller's parameters as the active page would commit
// them, so the figure is the size the next save produces. JPEG and JPEG 2000 are decoded back into
// the result view; the lossless formats show a copy of the source reduced to the colours the chosen
// depth keeps. A save that fails (GIF without its LZW encoder, a writer that stops short) shows the
// failure instead of a size, and the result view is left blank.
//
// The dialog edits a working copy of the caller's TIOParamsVals and writes only the active page's
// values back, on OK or Apply; Cancel writes nothing. A page change starts the page again from the
// caller's record.
//
// The I/O components open it through the openers that InstallIOPreviewsDialog puts into
// Pximageio::PxIOPreviewsDialog and Pxmio::PxMIOPreviewsDialog (the image view unit does so at
// start-up):
//
//     io->GetParams()->FileType = ioJPEG;
//     if (io->DoPreviews({ppAUTO})) io->SaveToFile("out.jpg");   // with the chosen quality
//
// Threads: window thread only; every preview runs synchronously inside the handlers.
#pragma once

#include "imaging/core/pxdefs.h"
#include "imaging/core/pximageproc.h"
#include "imaging/io/pximageio.h"
#include "imaging/views/pximage.h"
#include "platform/gui/buttons.h"
#include "platform/gui/comctrls.h"
#include "platform/gui/comctrls_progress.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/extctrls.h"
#include "platform/gui/forms.h"
#include "platform/gui/stdctrls.h"

#include <array>
#include <cstdint>

// The page kinds, carried in the pages' Tag.
enum TIOPreviewsPage : uint8_t {
    iopNone,
    iopJPEG1,
    iopJPEG2,
    iopTIFF1,
    iopTIFF2,
    iopGIF1,
    iopGIF2,
    iopBMP,
    iopPCX,
    iopPNG,
    iopTGA,
    iopJ2000
};

// The working copy of the parameters: what the controls show and the next preview and commit use.
struct TIOPreviewsWork {
    int32_t JPEG_Quality = 80;
    TIOJPEGColorspace JPEG_ColorSpace = ioJPEG_YCbCr;
    TIOJPEGDctMethod JPEG_DCTMethod = ioJPEG_ISLOW;
    int32_t JPEG_Smooth = 0;
    bool JPEG_OptimalHuffman = false;
    bool JPEG_Progressive = false;
    double J2000_Rate = 1.0;
    TIOJ2000ColorSpace J2000_ColorSpace = ioJ2000_RGB;
    TIOTIFFCompression TIFF_Compression = ioTIFF_UNCOMPRESSED;
    int32_t TIFF_ImageIndex = 0;
    TIOTIFFPhotometInterpret TIFF_PhotometInterpret = ioTIFF_RGB;
    int32_t TIFF_XPos = 0;
    int32_t TIFF_YPos = 0;
    AnsiString TIFF_DocumentName;
    AnsiString TIFF_ImageDescription;
    AnsiString TIFF_PageName;
    int32_t TIFF_PageNumber = 0;
    int32_t TIFF_PageCount = 0;
    int32_t BitsPerSample = 8;
    int32_t SamplesPerPixel = 3;
    int32_t GIF_ImageIndex = 0;
    int32_t GIF_XPos = 0;
    int32_t GIF_YPos = 0;
    int32_t GIF_DelayTime = 0;
    bool GIF_FlagTranspColor = false;
    TRGB GIF_TranspColor{0, 0, 0};
    bool GIF_Interlaced = false;
    TRGB GIF_Background{0, 0, 0};
    TTIFFLZWDecompFunc TIFF_LZWDecompFunc = nullptr;
    TTIFFLZWCompFunc TIFF_LZWCompFunc = nullptr;
    TGIFLZWDecompFunc GIF_LZWDecompFunc = nullptr;
    TGIFLZWCompFunc GIF_LZWCompFunc = nullptr;
    TIOBMPCompression BMP_Compression = ioBMP_UNCOMPRESSED;
    int32_t BMPColors = 4;
    TIOPCXCompression PCX_Compression = ioPCX_RLE;
    int32_t PCXColors = 3;
    int32_t PNGColors = 2;
    bool PNG_Interlaced = false;
    TRGB PNG_Background{0, 0, 0};
    TIOPNGFilter PNG_Filter = ioPNG_FILTER_NONE;
    int32_t PNG_Compression = 5;
    int32_t TGAColors = 2;
    TRGB TGA_Background{0, 0, 0};
    bool TGA_Compressed = true;
    AnsiString TGA_ImageName;
    AnsiString TGA_Descriptor;
    int32_t GIFColors = 7;
    bool operator==(const TIOPreviewsWork&) const = default;
};

// What the dialog's handlers consult: whether the controls' change events act (Live), whether the
// activation step ran since the form was shown, how the progress bar maps the I/O component's percent
// (Trunc(percent / Divisor) + Offset), and how many previews ran.
struct TIOPreviewsFlags {
    bool Live = false;
    bool Activated = false;
    int32_t ProgressOffset = 0;
    int32_t ProgressDivisor = 1;
    int32_t Previews = 0;
    bool operator==(const TIOPreviewsFlags&) const = default;
};

// The outcome of the last preview's save: the encoded size, or the failure and its reason.
struct TIOPreviewsOutcome {
    bool Done = false;
    bool Failed = false;
    int64_t Size = 0;
    AnsiString Reason;
    bool operator==(const TIOPreviewsOutcome&) const = default;
};

// The four size labels of a page: the captions and their values, in two columns side by side or
// stacked in one (each caption over its value). The compressed size's value wraps to the page's edge,
// so that a failure's reason shows whole.
struct TIOPreviewsSizeLabels {
    TLabel* OriginalCaption = nullptr;
    TLabel* Original = nullptr;
    TLabel* CompressedCaption = nullptr;
    TLabel* Compressed = nullptr;
    bool Stacked = false;
};

class TfIOPreviews : public TForm {
public:
    explicit TfIOPreviews(TComponent* AOwner);
    ~TfIOPreviews() override;
    AnsiString ClassName() const override { return "TfIOPreviews"; }

    // ---- Set by the opener ----
    // The record edited (not owned); its FileType chooses the page for ppAUTO.
    TIOParamsVals* IOParams = nullptr;
    // The reduced pages.
    bool SimplifiedDialog = false;
    // The lock button starts pressed.
    bool LockPreviewOnOpen = false;
    // The dithering of the colour reductions.
    TPxDitherMethod DitherMethod = pxThreshold;
    // Stores the page set; ppAUTO adds the page of IOParams->FileType. False when the set is then only
    // ppAUTO (nothing to show): the opener releases the form without showing it.
    bool SetPreviewParams(TPreviewParams Params);
    TPreviewParams GetPreviewParams() const { return FPages; }
    void SetLanguage(TMsgLanguage Language);

    // ---- The dialog's steps ----
    // The working copy from IOParams.
    void ResetParameters();
    // The working copy into the active page's controls, and the original size.
    void ApplyParameters();
    // A real save of the source picture with the active page's parameters, and the result into View.
    void applyAct(TPxImageView* View);
    // applyAct into the result view, then a repaint.
    void Preview();
    // The active page's working values into Target (what OK and Apply write into IOParams).
    void CommitTo(TIOParamsVals* Target) const;
    TIOPreviewsPage ActivePage() const;
    // Whether the TIFF LZW encoder is installed (the compression list then offers "LZW").
    static bool HasTIFFLZW();
    static int32_t CompToCombo(TIOTIFFCompression Compression);
    static TIOTIFFCompression ComboToComp(int32_t Index);

    // ---- Form and control handlers ----
    void FormActivate(TObject* Sender);
    void PageControl1Change(TObject* Sender);
    void PageControl1Changing(TObject* Sender, bool& AllowChange);
    void Progress(TObject* Sender, int32_t Percent);
    void PxImage1ViewChange(TObject* Sender, int32_t Change);
    void Button1Click(TObject* Sender);
    void Button3Click(TObject* Sender);
    void Button4Click(TObject* Sender);
    void SpeedButton1Click(TObject* Sender);
    void JPEG1Change(TObject* Sender);
    void JPEG1EditsChange(TObject* Sender);
    void TrackBar2Change(TObject* Sender);
    void Edit16Change(TObject* Sender);
    void TrackBar1Change(TObject* Sender);
    void Edit15Change(TObject* Sender);
    void TIFF1Change(TObject* Sender);
    void TIFF2Change(TObject* Sender);
    void GIF1Change(TObject* Sender);
    void GIF2Change(TObject* Sender);
    void BMPChange(TObject* Sender);
    void PCXChange(TObject* Sender);
    void PNGChange(TObject* Sender);
    void TGAChange(TObject* Sender);
    // The colour swatches: GIF transparent colour and background, PNG and TGA background.
    void SwatchClick(TObject* Sender);

    // ---- State (read-only) ----
    const TIOPreviewsWork& GetWork() const { return FWork; }
    const TIOPreviewsFlags& GetFlags() const { return FFlags; }
    const TIOPreviewsOutcome& GetOutcome() const { return FOutcome; }
    int32_t GetPreviewCount() const { return FFlags.Previews; }
    // The private I/O component (its Params: the parameters and palette of the last preview).
    TPxImageIO* GetPreviewIO() const { return FIO; }
    const AnsiString& GetPaletteCancelCaption() const { return FPaletteCancel; }
    // The size labels of a page.
    const TIOPreviewsSizeLabels& SizeLabels(TIOPreviewsPage Page) const { return FSizes[Page]; }
    TTabSheet* PageSheet(TIOPreviewsPage Page) const;

    // ---- Components (names as the form design gives them) ----
    TPanel* Panel2;
    TLabel* Label1;
    TLabel* Label2;
    TPxImage* PxImage1;
    TPxImage* PxImage2;
    TProgressBar* ProgressBar1;
    TButton* Button1;
    TButton* Button2;
    TButton* Button3;
    TButton* Button4;
    TSpeedButton* SpeedButton1;
    TPageControl* PageControl1;
    TTabSheet* TabSheetJPEG1;
    TTabSheet* TabSheetJPEG2;
    TTabSheet* TabSheetTIFF1;
    TTabSheet* TabSheetTIFF2;
    TTabSheet* TabSheetGIF1;
    TTabSheet* TabSheetGIF2;
    TTabSheet* TabSheetBMP1;
    TTabSheet* TabSheetPCX1;
    TTabSheet* TabSheetPNG1;
    TTabSheet* TabSheetTGA1;
    TTabSheet* TabSheetJ20001;
    TColorDialog* ColorDialog1;
    // JPEG (full).
    TTrackBar* TrackBar13;
    TEdit* Edit22;
    TLabel* LabelQuality1;
    TGroupBox* GroupBoxJPEGAdvanced;
    TComboBox* ComboBox1;
    TLabel* LabelDCTMethod;
    TEdit* Edit23;
    TUpDown* UpDown11;
    TLabel* LabelSmoothing;
    TComboBox* ComboBox13;
    TLabel* LabelJPEGPhotometric;
    TCheckBox* CheckBox2;
    TCheckBox* CheckBox3;
    // JPEG (simplified).
    TTrackBar* TrackBar2;
    TEdit* Edit16;
    TLabel* LabelQuality2;
    // TIFF (full).
    TComboBox* ComboBox2;
    TLabel* LabelTIFFCompression1;
    TEdit* Edit1;
    TUpDown* UpDown1;
    TLabel* LabelTIFFImageIndex;
    TComboBox* ComboBox3;
    TLabel* LabelTIFFPhotometric;
    TComboBox* ComboBox4;
    TLabel* LabelTIFFColors1;
    TGroupBox* GroupBoxScanned;
    TEdit* Edit4;
    TEdit* Edit5;
    TEdit* Edit6;
    TEdit* Edit7;
    TEdit* Edit8;
    TEdit* Edit2;
    TEdit* Edit3;
    TLabel* LabelTIFFName;
    TLabel* LabelTIFFDescription;
    TLabel* LabelTIFFPageName;
    TLabel* LabelTIFFPageNumber;
    TLabel* LabelTIFFOf;
    TLabel* LabelTIFFXPos;
    TLabel* LabelTIFFYPos;
    // TIFF (simplified).
    TComboBox* ComboBox16;
    TLabel* LabelTIFFCompression2;
    TComboBox* ComboBox17;
    TLabel* LabelTIFFColors2;
    // GIF (full).
    TEdit* Edit9;
    TUpDown* UpDown2;
    TLabel* LabelGIFImageIndex;
    TComboBox* ComboBox5;
    TLabel* LabelGIFColors1;
    TCheckBox* CheckBox4;
    TLabel* LabelTranspColor;
    TPanel* Panel3;
    TCheckBox* CheckBox5;
    TLabel* LabelGIFBackground;
    TPanel* Panel4;
    TGroupBox* GroupBoxGIFAdvanced;
    TEdit* Edit12;
    TLabel* LabelDelay;
    TLabel* LabelDelayUnit;
    TEdit* Edit10;
    TLabel* LabelGIFXPos;
    TEdit* Edit11;
    TLabel* LabelGIFYPos;
    // GIF (simplified).
    TComboBox* ComboBox18;
    TLabel* LabelGIFColors2;
    // BMP, PCX.
    TComboBox* ComboBox6;
    TLabel* LabelBMPCompression;
    TComboBox* ComboBox7;
    TLabel* LabelBMPColors;
    TComboBox* ComboBox8;
    TLabel* LabelPCXCompression;
    TComboBox* ComboBox9;
    TLabel* LabelPCXColors;
    // PNG.
    TComboBox* ComboBox10;
    TLabel* LabelPNGColors;
    TLabel* LabelPNGBackground;
    TPanel* Panel1;
    TGroupBox* GroupBoxPNGAdvanced;
    TComboBox* ComboBox11;
    TLabel* LabelPNGFilter;
    TCheckBox* CheckBox6;
    TComboBox* ComboBox12;
    TLabel* LabelPNGCompression;
    // TGA.
    TComboBox* ComboBox14;
    TLabel* LabelTGAColors;
    TLabel* LabelTGABackground;
    TPanel* Panel5;
    TCheckBox* CheckBox1;
    TEdit* Edit13;
    TLabel* LabelTGAName;
    TEdit* Edit14;
    TLabel* LabelTGADescription;
    // JPEG 2000.
    TTrackBar* TrackBar1;
    TEdit* Edit15;
    TLabel* LabelRate;
    TComboBox* ComboBox15;
    TLabel* LabelJ2000Photometric;

private:
    void BuildCommon();
    void BuildJPEGPages();
    void BuildTIFFPages();
    void BuildGIFPages();
    void BuildSmallPages();
    void BuildJ2000Page();
    // The size labels in two columns (captions over values) or in one (each caption over its value).
    TIOPreviewsSizeLabels& AddSizeLabels(TIOPreviewsPage Page, TTabSheet* Sheet, int Left, int Top);
    TIOPreviewsSizeLabels& AddSizeColumn(TIOPreviewsPage Page, TTabSheet* Sheet, int Left, int Top,
                                         int ValueWidth);
    // Places the pages' controls from the widths of their captions in the dialog's font and language:
    // each field beside its caption, the fields of a column aligned, the group boxes around their
    // controls and the sizes beside the rest (the dialog grows wider when a page needs more room).
    void ArrangePages();
    // How far a page's controls reach to the right, and where its size labels begin.
    struct TPageArrangement {
        int Right = 0;
        int SizesLeft = 0;
    };
    // Arranges a page's controls: the pages with group boxes, and the others.
    TPageArrangement ArrangeGroupPage(TIOPreviewsPage Page);
    TPageArrangement ArrangePlainPage(TIOPreviewsPage Page);
    // The size labels from Left on a page of the given size; the right edge they need.
    int PlaceSizeLabels(TIOPreviewsSizeLabels& Sizes, int Left, const TSize& Page);
    // The pages of one kind (full or simplified) offered by the set.
    void ShowPages();
    // Applies the working copy to a page's controls.
    void ApplyJPEG();
    void ApplyTIFF1();
    void ApplyTIFF2();
    void ApplyGIF();
    void ShowSizes(TIOPreviewsPage Page, const AnsiString& Text, bool Compressed);
    // After a stored change: a preview when the lock is down.
    void Changed();
    // The colours reduction of the lossless formats on the result view's picture.
    void ReduceResult(int32_t FileType, TIOParamsVals* P);
    void ReduceToPalette(TIOParamsVals* P, int32_t Colors);
    void ShowFailure(TPxImageView* View, const AnsiString& Reason);
    // The result view takes the source view's zoom and scroll position.
    void FollowSource();

    TPreviewParams FPages;
    TIOPreviewsWork FWork;
    TIOPreviewsFlags FFlags;
    TIOPreviewsOutcome FOutcome;
    AnsiString FPaletteCancel = "&Cancel";
    TPxImageIO* FIO = nullptr;
    TPxImageProc* FProc = nullptr;
    std::array<TIOPreviewsSizeLabels, 12> FSizes{};
};

namespace Iopreviews {

// Puts the dialog's openers into Pximageio::PxIOPreviewsDialog (the single-image component) and
// Pxmio::PxMIOPreviewsDialog (the multi-image component); once is enough, again is harmless.
void InstallIOPreviewsDialog();

// What both openers do with a created form: the caller's settings, the picture and the pages; true
// when the user closed it with OK. BeforeShow runs with the form once the pages are accepted.
struct TIOPreviewsOpening {
    TIOParamsVals* Params = nullptr;
    TPxBitmap* Picture = nullptr;
    TIOPreviewsParams Options;
    bool Simplified = true;
    TPxDitherMethod DitherMethod = pxThreshold;
    TMsgLanguage Language = msSystem;
    TFont* Font = nullptr;
    TPreviewParams Pages;
};
bool RunIOPreviews(TComponent* Owner, const TIOPreviewsOpening& Opening,
                   const std::function<void(TForm*)>& BeforeShow);

} // namespace Iopreviews
