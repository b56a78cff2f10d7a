// The setup dialog TSetupForm: every setting of the receiver on seven pages (sound card and rates,
// Baudot alphabet and text options, view options, fonts and colours, message filters, fax
// sensitivities, SAME options), with OK, Apply, Save and Cancel.
//
// The main window's Setup menu fills the controls from the receiver's state (LoadControls) and shows
// the dialog on top of the other windows, not modally: decoding goes on meanwhile. OK, Apply and Save
// hand the controls back at once (ApplyControls); only Save writes the settings file. Font and colour
// choices stay in the samples and the dialog's copies until then; Cancel and the close box apply
// nothing. Window thread only.
#pragma once

#include "memo/stylememo.h"
#include "platform/gui/comctrls.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/extctrls.h"
#include "platform/gui/forms.h"
#include "platform/gui/mask.h"
#include "platform/gui/stdctrls.h"

#include <array>

class TRxForm;

class TSetupForm : public TForm {
public:
    // The ID list's most lines.
    static constexpr int32_t MaxIdLines = 32;
    // The display colours the dialog keeps copies of, in the order of their buttons.
    enum TDisplayColour : uint8_t {
        dcSpectrumBack,
        dcFastSpectrum,
        dcSlowSpectrum,
        dcMarks,
        dcOscBack,
        dcOsc,
        dcOscMark,
        DisplayColourCount
    };

    explicit TSetupForm(TComponent* AOwner);
    ~TSetupForm() override;
    AnsiString ClassName() const override { return "TSetupForm"; }

    // Becomes the main window's setup dialog (its SetupForm); the dialog edits that window's state.
    void Attach(TRxForm* Main);
    // The main window goes first: its state is no longer reached.
    void Detach() { FMain = nullptr; }
    TRxForm* GetMain() const { return FMain; }

    // Fills every control from the main window's state; choices not applied before are dropped.
    void LoadControls();
    // Hands every control back: sound input, rate, text, view, fonts and colours, filters, fax, SAME.
    void ApplyControls();

    // ---- Handlers ----
    void SetupOKClick(TObject* Sender);
    void SetupApplyClick(TObject* Sender);
    void SetupSaveClick(TObject* Sender);
    void SetupCancelClick(TObject* Sender);
    void FormCloseQuery(TObject* Sender, bool& CanClose);
    void RxFontButtonClick(TObject* Sender);
    void MessageFontButtonClick(TObject* Sender);
    void RxBackButtonClick(TObject* Sender);
    void MessageBackButtonClick(TObject* Sender);
    // One colour button of the spectrum or oscillogram: the copy Colour is edited.
    void DisplayColourClick(TDisplayColour Colour);
    void AddIdButton1Click(TObject* Sender);
    void DelIdButton1Click(TObject* Sender);
    void IdEditChange(TObject* Sender);
    void SetFaxDefButtonClick(TObject* Sender);
    void NominalFreqBoxChange(TObject* Sender);

    // ---- The dialog's own state ----
    // A font or colour dialog was confirmed since the controls were loaded.
    int32_t AppearanceChanged = 0;
    // The copies of the display colours that the buttons edit and the sample pictures show.
    std::array<int32_t, DisplayColourCount> Colours = {};
    // The measured rate of each nominal class (11025, 22050, 44100, 48000 Hz) and the class shown.
    std::array<double, 4> ClassRates = {11025.0, 22050.0, 44100.0, 48000.0};
    int32_t ShownRateClass = 0;

    // ---- Controls ----
    TPageControl* PageControl1 = nullptr;
    TTabSheet* InterfaceSheet = nullptr;
    TTabSheet* TextSheet = nullptr;
    TTabSheet* ViewSheet = nullptr;
    TTabSheet* FontsSheet = nullptr;
    TTabSheet* FiltersSheet = nullptr;
    TTabSheet* FaxSheet = nullptr;
    TTabSheet* OtherSheet = nullptr;

    TComboBox* InCardNumBox = nullptr;
    TComboBox* InputCardChannelBox = nullptr;
    TComboBox* NominalFreqBox = nullptr;
    TEdit* InSamplingRateEdit = nullptr;

    TGroupBox* AlphabetGroup = nullptr;
    TRadioButton* EngCharsetButton = nullptr;
    TRadioButton* RussianCharsetButton = nullptr;
    TRadioButton* SwedishCharsetButton = nullptr;
    TRadioButton* EngRusCharsetButton = nullptr;
    TCheckBox* UosBox = nullptr;
    TCheckBox* ExtBaudotBox = nullptr;
    TCheckBox* FastSyncBox = nullptr;
    TCheckBox* ClearRxDailyBox = nullptr;
    TCheckBox* UseUtcBox = nullptr;
    TCheckBox* PutTimeBox = nullptr;
    TCheckBox* PutTimeFilesBox = nullptr;
    TCheckBox* AddCommentBox = nullptr;
    TEdit* CommentTextEdit = nullptr;

    TCheckBox* ShowOcsBox = nullptr;
    TCheckBox* LogSpecBox = nullptr;
    TCheckBox* LogOscBox = nullptr;

    TStyleMemo* RxSampleMemo = nullptr;
    TStyleMemo* MessageSampleMemo = nullptr;
    TImage* SpectrSampleImage = nullptr;
    TImage* OscSampleImage = nullptr;
    TButton* RxFontButton = nullptr;
    TButton* RxBackButton = nullptr;
    TButton* MessageFontButton = nullptr;
    TButton* MessageBackButton = nullptr;
    // SpecBackButton, FastSpecButton, SlowSpecButton, FreqsButton, OscBackButton, OscColorButton,
    // OscMarkButton: indexed by TDisplayColour.
    std::array<TButton*, DisplayColourCount> ColourButtons = {};

    TCheckBox* IgnoreSynopBox = nullptr;
    TGroupBox* IdGroup = nullptr;
    TMaskEdit* IdEdit = nullptr;
    TButton* AddIdButton1 = nullptr;
    TButton* DelIdButton1 = nullptr;
    TListBox* IdBox = nullptr;
    TCheckBox* UseFilterRttyBox = nullptr;
    TCheckBox* UseFilterNavtexBox = nullptr;
    TGroupBox* DscGroup = nullptr;
    TCheckBox* UseDscFilterBox = nullptr;
    // DscBox102, DscBox112, DscBox114, DscBox116, DscBox120, DscBox123, DscBoxAnother.
    std::array<TCheckBox*, 7> DscBoxes = {};

    TEdit* AutoStartS1Edit = nullptr;
    TUpDown* AutoStartS1ud = nullptr;
    TEdit* AutoStartS2Edit = nullptr;
    TUpDown* AutoStartS2ud = nullptr;
    TEdit* AutoStopEdit = nullptr;
    TUpDown* AutoStopUd = nullptr;
    TEdit* MaxFaxLenEdit = nullptr;
    TUpDown* MaxFaxLenUpDn = nullptr;
    TButton* SetFaxDefButton = nullptr;

    TCheckBox* IgnoreSameEomBox = nullptr;
    TEdit* SameTimeoutEdit = nullptr;
    TUpDown* SameTimeoutUpDown = nullptr;
    TCheckBox* Use1050HzBox = nullptr;

    TButton* SetupOK = nullptr;
    TButton* SetupApply = nullptr;
    TButton* SetupSave = nullptr;
    TButton* SetupCancel = nullptr;
    TFontDialog* FontDialog1 = nullptr;
    TColorDialog* ColorDialog1 = nullptr;

    // The rate text of the nominal rate class: at least five integer digits, up to ten decimals.
    static AnsiString RateText(double Rate);
    // The sample pictures from the colour copies.
    void DrawSpectrumSample();
    void DrawOscSample();

private:
    void BuildInterfacePage();
    void BuildTextPage();
    void BuildViewPage();
    void BuildFontsPage();
    void BuildFiltersPage();
    void BuildFaxPage();
    void BuildOtherPage();
    // Hides the dialog and ends the display pause (OK, Cancel, the close box).
    void Dismiss();
    // The font dialog on a sample memo's font, the colour dialog on a sample memo's colour.
    void ChooseFont(TStyleMemo* Sample);
    void ChooseBackground(TStyleMemo* Sample);
    // The Add button follows the list's length.
    void UpdateAddButton();

    TRxForm* FMain = nullptr;
};
