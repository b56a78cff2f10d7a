// The fax window TFaxForm: the picture that the fax decoder writes, in a scroll box, with the buttons
// to start, stop and save a reception, switch automatic start and stop, set IOC and line rate, zoom,
// and correct the picture by picking a column (rotate) or drawing a reference line (slant); the
// decoder drives its status bar and boxes.
//
// The program creates it after the main window and attaches it to the main window's fax decoder
// (Attach): the window is then the decoder's host, its picture Image1's 8-bit grey bitmap, and the
// main window's fax editor, through which the message viewer takes a stored picture back ("Edit
// image"). Closing the window only hides it (fax mode shows it again); on the desktop it is a window of
// its own, minimised without the main window. Window thread only.
#pragma once

#include "imaging/io/pximageio.h"
#include "platform/gui/buttons.h"
#include "platform/gui/comctrls.h"
#include "platform/gui/extctrls.h"
#include "platform/gui/forms.h"
#include "platform/gui/stdctrls.h"
#include "receiver/app/rxfaxhost.h"
#include "receiver/app/rxfaxlink.h"
#include "receiver/decoders/faxdecoder.h"

#include <memory>

class TClScrollBox;
class TRxForm;

class TFaxForm : public TForm, public TRxFaxEditor {
public:
    explicit TFaxForm(TComponent* AOwner);
    ~TFaxForm() override;
    AnsiString ClassName() const override { return "TFaxForm"; }

    // Becomes the fax decoder's window: the main window's FaxForm and fax editor, the decoder's host.
    void Attach(TRxForm* Main);
    // The main window goes first: the decoder is no longer reached.
    void Detach();
    TRxForm* GetMain() const { return FMain; }

    // ---- Handlers ----
    // Reads "OnTop" of the section "RTTY": 0 makes the window's style normal.
    void FormCreate(TObject* Sender);
    // Refuses to close and hides the window instead; the main window stays as it is.
    void FormCloseQuery(TObject* Sender, bool& CanClose);
    void ReStartButtonClick(TObject* Sender);
    void StopButtonClick(TObject* Sender);
    void SaveButtonClick(TObject* Sender);
    void AutoButtonClick(TObject* Sender);
    void RotateButtonClick(TObject* Sender);
    void SlantButtonClick(TObject* Sender);
    void Image1MouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void Image1MouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
    void MminusBtnClick(TObject* Sender);
    void MplusBtnClick(TObject* Sender);

    // ---- "Edit image" of the main window's viewer ----
    void DisableAutoStartStop() override;
    void StopReceive() override;
    void ReloadImage(const AnsiString& Name) override;

    // ---- Controls ----
    TPanel* FaxPanel = nullptr;
    TSpeedButton* AutoButton = nullptr;
    TSpeedButton* ReStartButton = nullptr;
    TButton* StopButton = nullptr;
    TButton* SaveButton = nullptr;
    TSpeedButton* RotateButton = nullptr;
    TSpeedButton* SlantButton = nullptr;
    TButton* MminusBtn = nullptr;
    TButton* MplusBtn = nullptr;
    TLabel* LpmLabel = nullptr;
    TComboBox* LpmBox = nullptr;
    TLabel* IocLabel = nullptr;
    TComboBox* IocBox = nullptr;
    TStatusBar* FaxStatusBar = nullptr;
    TClScrollBox* ClScrollBox1 = nullptr;
    TImage* Image1 = nullptr;
    TPxImageIO* PxImageIO1 = nullptr;

    // Slant pick: 0 none, 1 waiting for the first point, 2 first point taken; the points in picture
    // pixels.
    int32_t PickState = 0;
    int32_t PickX1 = 0;
    int32_t PickY1 = 0;
    int32_t PickX2 = 0;
    int32_t PickY2 = 0;

    // The decoder's host (the window's side of it).
    class TDecoderLink;
    TDecoderLink* GetLink() const { return FLink.get(); }

protected:
    // An application window of its own on the desktop: minimised, it goes alone (a window that belongs
    // to the main window would take the main window with it).
    void CreateParams(TCreateParams& Params) override;

private:
    void BuildPanel();
    TFaxDecoder* Decoder() const;
    // The picture bitmap of Image1.
    TBitmap* Picture() const;
    // The rubber band of the slant pick, drawn and erased by exclusive or.
    void DrawPickLine();

    TRxForm* FMain = nullptr;
    std::unique_ptr<TDecoderLink> FLink;
};
