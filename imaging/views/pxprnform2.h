// Kelvor image library: the compact print dialog (TPxPrnForm2), which the image I/O component opens for
// pxdtDialog, and what it shares with the full-window print preview (Pxprnform1).
//
// The user sets the margins, the position (a 3 x 3 grid of grouped buttons), the size and the gamma; the
// view on the right shows the printed page through TPxImageIO::PreviewPrintImage each time one of them
// changes. Lengths are typed in inches or centimetres, as the component's DialogsMeasureUnit says (the
// two selectable units show a unit choice that converts the six length fields); inches reach the
// printing members. OK prints on the program's printer and closes the dialog; when printing fails the
// error is raised to the caller of the handler (the platform reports it) and the dialog stays open.
//
// The component opens the dialog through the opener Pxprnform1::InstallPrintDialogs puts into
// Pximageio::PxIOPrintDialog (the image view unit does so at start-up):
//
//     if (io->DoPrintPreviewDialog(pxdtDialog, "Fax")) { /* printed */ }
//
// Threads: window thread only.
#pragma once

#include "imaging/io/pximageio.h"
#include "imaging/views/pximageview.h"
#include "platform/gui/buttons.h"
#include "platform/gui/comctrls.h"
#include "platform/gui/extctrls.h"
#include "platform/gui/forms.h"
#include "platform/gui/printers.h"
#include "platform/gui/stdctrls.h"

#include <array>
#include <cstdint>

// What the print dialogs hand to the printing members, read from their fields (inches).
struct TPrintLayout {
    double MarginLeft = 0, MarginTop = 0, MarginRight = 0, MarginBottom = 0;
    TPxVerticalPos VerticalPos = pxvpCENTER;
    TPxHorizontalPos HorizontalPos = pxhpCENTER;
    TPxSize Size = pxsFITTOPAGE;
    double SpecWidth = 1, SpecHeight = 1;
    double Gamma = 1;
    bool operator==(const TPrintLayout&) const = default;
};

namespace Pxprnform2 {

// Centimetres for pxduCm and pxduSelectableDefCm, inches otherwise.
bool IsCentimetres(TPxDialogsMeasureUnit Unit);
// The position of the down button of a 3 x 3 grid numbered 1 .. 9 row by row from the top left.
TPxVerticalPos VerticalPosOf(int32_t DownButton);
TPxHorizontalPos HorizontalPosOf(int32_t DownButton);
// The size of a size list index (any index outside 0 .. 3: fit to page).
TPxSize SizeOf(int32_t ItemIndex);
// A field's number (either decimal separator), Default when it is not a number.
double NumberOf(const AnsiString& Text, double Default);
// A number as the fields show it (up to 15 significant digits, no exponent for usual lengths).
AnsiString NumberText(double Value);
// The field's number one Step up or down, never below Floor.
AnsiString SteppedText(const AnsiString& Text, TUDBtnType Button, double Step, double Floor = 0);
// The smallest printed width or height the size fields step down to, in the dialogs' unit: the fewest
// hundredths of it that cover a dot of the program's printer (a smaller size prints nothing).
double SmallestPrintedSize(TPxDialogsMeasureUnit Unit);
// Prints the working bitmap of IO on the program's printer as one job named Title. When anything fails
// the job is abandoned and the error raised.
void PrintOnPrinter(TPxImageIO* IO, const AnsiString& Title, const TPrintLayout& Layout);
// A 16 x 16 glyph of a page with a block at grid position Button (1 .. 9).
void DrawPositionGlyph(TBitmap* Glyph, int32_t Button);

// The fields both print forms read a layout from.
struct TPrintFields {
    // The 3 x 3 position grid, numbered row by row from the top left.
    TSpeedButton* const* Positions = nullptr;
    TComboBox* Size = nullptr;
    // Left, top, right and bottom margin; specified width and height; gamma.
    std::array<TEdit*, 7> Numbers{};
};
// What the fields say, the lengths in inches.
TPrintLayout ReadPrintLayout(const TPrintFields& Fields, TPxDialogsMeasureUnit Unit);
// Draws the printed page of Layout into the view.
void PreviewPrintLayout(TPxImageIO* IO, TPxImageView* View, const TPrintLayout& Layout);
// Steps the field whose up-down control Sender is (gamma by 0.1, lengths by 0.01; margins and gamma
// stop at 0, the specified width and height at the smallest size that prints, in Unit).
void StepPrintField(const std::array<TEdit*, 7>& Numbers, const std::array<TUpDown*, 7>& UpDowns,
                    TObject* Sender, TUDBtnType Button, TPxDialogsMeasureUnit Unit);

} // namespace Pxprnform2

class TPxPrnForm2 : public TForm {
public:
    explicit TPxPrnForm2(TComponent* AOwner);
    AnsiString ClassName() const override { return "TPxPrnForm2"; }

    // ---- Set by the opener before ShowModal ----
    TPxImageIO* io = nullptr;
    TPxDialogsMeasureUnit DialogsMeasureUnit = pxduInches;
    TMsgLanguage Language = msEnglish;
    AnsiString PrintTitle;

    void SetLanguage(TMsgLanguage Value);
    void SetLanguage_units();
    // What the fields say, in inches.
    TPrintLayout ReadLayout();
    // The preview (or, with Print, the print) of what the fields say.
    void printpreview(TObject* Sender);
    void PrintNow();

    // ---- Handlers ----
    void FormActivate(TObject* Sender);
    void ComboBox1Change(TObject* Sender);
    void incdecmargins(TObject* Sender, TUDBtnType Button);
    void Button1Click(TObject* Sender);
    void Button4Click(TObject* Sender);
    void ComboBox2Change(TObject* Sender);

    TGroupBox* GroupBox1 = nullptr;
    TGroupBox* GroupBox2 = nullptr;
    TGroupBox* GroupBox3 = nullptr;
    TGroupBox* GroupBox4 = nullptr;
    TGroupBox* GroupBox5 = nullptr;
    TGroupBox* GroupBox6 = nullptr;
    // Top, left, right and bottom margin; specified width and height; gamma.
    TEdit* Edit1 = nullptr;
    TEdit* Edit2 = nullptr;
    TEdit* Edit3 = nullptr;
    TEdit* Edit4 = nullptr;
    TEdit* Edit5 = nullptr;
    TEdit* Edit6 = nullptr;
    TEdit* Edit7 = nullptr;
    std::array<TUpDown*, 7> UpDowns{};
    std::array<TLabel*, 10> Labels{};
    std::array<TSpeedButton*, 9> SpeedButtons{};
    TComboBox* ComboBox1 = nullptr;
    TComboBox* ComboBox2 = nullptr;
    TPxImageView* PxImageView1 = nullptr;
    TButton* Button1 = nullptr;
    TButton* Button2 = nullptr;
    TButton* Button4 = nullptr;
    TPrinterSetupDialog* PrinterSetupDialog1 = nullptr;
    // How many previews ran (tests).
    int32_t Previews = 0;

private:
    void EnableSpecifiedSize();
    // Fits the controls to the words of the language: the designed places wherever the words fit them.
    void Arrange();
    // The edits' change events refresh the preview only once the form is built and active.
    bool FLive = false;
};
