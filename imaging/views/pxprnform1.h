// Kelvor image library: the full-window print preview (TPxPrnForm1), which the image I/O component
// opens for pxdtMaxi: a maximised form with the printed page in a view under a tool bar of margin, size,
// position and gamma fields, and a File menu (Print, Print Setup..., Exit).
//
// The fields work as in the compact dialog (Pxprnform2), in inches always; the preview follows every
// change and every resize (not while the form is smaller than 100 x 100). Closing through the Close
// button or Exit answers OK whether or not anything was printed; a failed print raises to the caller
// of the handler (the platform reports it).
//
// Threads: window thread only.
#pragma once

#include "imaging/views/pxprnform2.h"
#include "platform/gui/menus.h"

class TPxPrnForm1 : public TForm {
public:
    explicit TPxPrnForm1(TComponent* AOwner);
    AnsiString ClassName() const override { return "TPxPrnForm1"; }

    // ---- Set by the opener before ShowModal ----
    TPxImageIO* io = nullptr;
    TPxDialogsMeasureUnit DialogsMeasureUnit = pxduInches;
    AnsiString PrintTitle;

    void SetLanguage(TMsgLanguage Language);
    TPrintLayout ReadLayout();
    void PrintPreview(TObject* Sender);
    void PrintNow();

    // ---- Handlers ----
    void FormActivate(TObject* Sender);
    void FormResize(TObject* Sender);
    void ComboBox1Change(TObject* Sender);
    void incdecmargins(TObject* Sender, TUDBtnType Button);
    void Print1Click(TObject* Sender);
    void SpeedButton10Click(TObject* Sender);
    void SpeedButton12Click(TObject* Sender);
    void Exit1Click(TObject* Sender);

    TPanel* Panel1 = nullptr;
    // Left, top, right and bottom margin; specified width and height; gamma.
    TEdit* Edit1 = nullptr;
    TEdit* Edit2 = nullptr;
    TEdit* Edit3 = nullptr;
    TEdit* Edit4 = nullptr;
    TEdit* Edit5 = nullptr;
    TEdit* Edit6 = nullptr;
    TEdit* Edit7 = nullptr;
    std::array<TUpDown*, 7> UpDowns{};
    TComboBox* ComboBox1 = nullptr;
    // 1 .. 9: position; 10: printer setup; 11: print; 12: close.
    std::array<TSpeedButton*, 12> SpeedButtons{};
    TPxImageView* PxImageView1 = nullptr;
    TPrinterSetupDialog* PrinterSetupDialog1 = nullptr;
    TMainMenu* MainMenu1 = nullptr;
    TMenuItem* File1 = nullptr;
    TMenuItem* Print1 = nullptr;
    TMenuItem* PrintSetup1 = nullptr;
    TMenuItem* Exit1 = nullptr;
    int32_t Previews = 0;

private:
    // Fits the tool bar's list and Close button to their words.
    void FitBar();
    bool FLive = false;
};

namespace Pxprnform1 {
// Installs the opener of both print dialogs into Pximageio::PxIOPrintDialog.
void InstallPrintDialogs();
} // namespace Pxprnform1
