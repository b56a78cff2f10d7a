// The main window TRxForm: Kelvor's one window with its menus, tool panel, panes and status bar.
//
// The window owns the receive chain (TRxChain: the decoders, the input queue, the converters, the
// WAV reader and the capture writer), the receiver state (TRxReceiver: the settings, the character
// path, the framer, the message store and the raw logs) and the sound input (TSoundInput). Every
// setting lives once, in the receiver state or the chain; the controls show it and their handlers
// write it there. The panes reach the receiver state through the links of rxlinks.h, which the
// window implements.
//
// Life: the constructor builds the controls and sets the defaults (FormCreate); the first
// activation (FormActivate) reads the settings, applies the command line, fills the message tree,
// opens today's raw log, starts the decoders, applies speed, shift and mode, starts the sound input
// and the 100 ms timer Timer1; Exit or closing the window (ExitClick, FormCloseQuery) stops the
// timer and the sound input, saves a chart being received and closes the raw log. A termination
// signal reaches the window as WM_EXITREQUEST and is taken as Exit.
//
// The sources split by concern: rxform.cpp (construction, layout, life), rxform_modes.cpp (modes,
// speeds, shifts and the tool panel), rxform_timer.cpp (timer, private messages, hot keys),
// rxform_sound.cpp (sound input), rxform_file.cpp (decoding from a file, the wave capture, the
// receive pane's commands), rxform_tree.cpp (the message tree and deleting), rxform_viewer.cpp (the message
// viewer, the tree's popup menu and the Help menu), rxform_links.cpp (the panes behind the links).
//
// Window thread only; the sound thread touches only the input queue (see TSoundInput).
#pragma once

#include "memo/stylememo.h"
#include "platform/gui/buttons.h"
#include "platform/gui/comctrls.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/extctrls.h"
#include "platform/gui/forms.h"
#include "platform/gui/menus.h"
#include "platform/gui/stdctrls.h"
#include "receiver/app/rxfaxlink.h"
#include "receiver/app/rxreceiver.h"
#include "receiver/audio/rxchain.h"
#include "receiver/audio/soundinput.h"

#include <deque>
#include <memory>
#include <utility>

// Posted to the main window to end the program as File / Exit does (a termination signal); no
// parameters needed.
constexpr UINT WM_EXITREQUEST = WM_APP + 0x1F7;
// Posted by the main window to itself: shows the boxes that the receive chain raised.
constexpr UINT WM_SHOWBOXES = WM_APP + 0x1F8;

class TAbout;
class TClTree;
class TClTreeItem;
class TFaxForm;
class TImageList;
class TPxImageIO;
class TPxImageView;
class TSetupForm;

class TRxForm : public TForm {
    KELVOR_MESSAGES(TRxForm, TForm)
    // The fax window writes the main window's status panel 9; the setup dialog sets the card rate
    // and the status panels as the window's own handlers do.
    friend class TFaxForm;
    friend class TSetupForm;

public:
    // Status bar panels: mode, speed, centre frequency, shift, wave capture, unshift on space,
    // queued buffers, (free), message state, last save or shown file.
    static constexpr int32_t ModePanel = 0;
    static constexpr int32_t SpeedPanel = 1;
    static constexpr int32_t FrequencyPanel = 2;
    static constexpr int32_t ShiftPanel = 3;
    static constexpr int32_t CapturePanel = 4;
    static constexpr int32_t UosPanel = 5;
    static constexpr int32_t QueuePanel = 6;
    static constexpr int32_t PanelCount = 10;
    // Display pause of an open menu, in 100 ms ticks; that of the setup dialog.
    static constexpr int32_t MenuPause = 40;
    static constexpr int32_t SetupPause = 3000;
    // With FastD, the most milliseconds between two rounds of the window's messages while a file
    // is decoded.
    static constexpr uint64_t FastPumpInterval = 40;
    // A decoding from a file that has taken no step for this long waits under a box or dialog: the
    // timer then takes its steps (with FastD, for up to FastPumpInterval per tick).
    static constexpr uint64_t StalledFileMs = 250;
    // The lowest and highest card rate the "/S" option takes; other values are ignored.
    static constexpr double LowestCardRate = 8000.0;
    static constexpr double HighestCardRate = 1000000.0;

    explicit TRxForm(TComponent* AOwner);
    // Stops the sound input if it still runs and closes the raw log; the receive objects go last.
    ~TRxForm() override;
    AnsiString ClassName() const override { return "TRxForm"; }

    TRxChain& GetChain() const { return *FChain; }
    TRxReceiver& GetReceiver() const { return *FReceiver; }
    TSoundInput& GetSoundInput() const { return *FSoundInput; }

    // ---- Life ----

    // Defaults, converter and input filter, sine table, working folder, the start-up look at
    // "OnTop" and "Mode". Raised by the construction (OnCreate).
    void FormCreate(TObject* Sender);
    // The first activation: settings, command line, folders, raw log, decoders, speed, shift, mode,
    // sound input, timer. Later activations do nothing.
    void FormActivate(TObject* Sender);
    void FormDestroy(TObject* Sender);
    // Closing the window: the shut-down (once), then the window may close.
    void FormCloseQuery(TObject* Sender, bool& CanClose);
    // File / Exit: the shut-down, then the application ends.
    void ExitClick(TObject* Sender);
    // Keeps ".\KELVOR.INI" in the working folder: the current folder when it holds the file, else the
    // registry's "DefaultDir" (HKEY_LOCAL_MACHINE "\software\tolven\kelvor") when it can be entered,
    // else the user's data folder ($XDG_DATA_HOME/kelvor or ~/.local/share/kelvor, made when
    // missing), never the folder the program is installed in.
    void CheckWorkingFolder();
    // Walks the command line: each "/" starts an option of up to 99 characters, which ends at the
    // next "/"; ApplyOption takes each. The program's own name is left out: on this platform it is
    // a path full of "/".
    void ParseCommandLine();
    void ParseCommandLine(const AnsiString& Arguments);
    // "/S" or "/s" with the card's measured rate (blanks and double quotes ignored): sets the rate,
    // its nominal class and the converter's input rate, then speed and shift again. A value that is
    // not a number, or lies outside LowestCardRate..HighestCardRate, is ignored. Other options are
    // ignored.
    void ApplyOption(const char* Option);
    // The arguments ParseCommandLine walks: the program's own by default (tests set others).
    void SetCommandLineArguments(const AnsiString& Value) {
        FArguments = Value;
        FArgumentsSet = true;
    }
    bool GetStartupDone() const { return StartupDone != 0; }

    // ---- Timer, messages and hot keys ----

    void Timer1Timer(TObject* Sender);
    void FormKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift);
    void OnTopButtonClick(TObject* Sender);
    void StartStopButtonClick(TObject* Sender);
    // WM_BLOCKREADY: drains the input queue through the block step.
    void ProcessSoundBuffers();

    // ---- Modes, speeds and shifts ----

    // Switches to a mode (a TRxMode value; any other value selects RTTY). Restyle 1 when the user
    // chose it (the windows' stay-on-top styles follow the OnTop button), 0 from the start-up and
    // the setup dialog.
    void SetMode(int32_t Mode, int32_t Restyle);
    // 45 (45.45 Bd), 50, 75 or 100; any other value selects 50.
    void SetSpeed(int32_t Baud);
    // 85, 170, 300, 450, 800, 850 or 1000 Hz; any other value selects 170. Re-centres and retunes.
    void SetShift(int32_t Hz);
    void ReverseButtonClick(TObject* Sender);
    void SquelchButtonClick(TObject* Sender);
    void SquelchUpDownClick(TObject* Sender, TUDBtnType Button);
    void AfcButtonClick(TObject* Sender);
    void AfcUpDownClick(TObject* Sender, TUDBtnType Button);
    void AfcLimitUpDownClick(TObject* Sender, TUDBtnType Button);
    void AfcEditExit(TObject* Sender);
    void AfcLimitEditExit(TObject* Sender);
    // Setup: the setup dialog loads the controls and shows on top, not modally.
    void Setup11Click(TObject* Sender);
    // Opening a menu of the menu bar pauses the displays for 4 seconds.
    void MenuOpened(TObject* Sender);

    // ---- Sound input ----

    // Opens and starts the device SoundCardNumber; failures are shown in boxes.
    void StartSoundInput();
    // Stops and closes the device and ends the sound thread, each wait bounded.
    void StopSoundInput();
    // Stop, the new device (negative: the default device), start. A restart into another rate class
    // or channel drops the buffers queued in the old format; a new rate class takes its own
    // measured rate and the converter's input rate with it.
    void RestartSoundInput(int32_t Device);

    // ---- Decoding from a file, the wave capture, the receive pane ----

    // Decodes a WAV file through the block step, paced (or fast with FastD), pumping the messages;
    // returns when the file ends, Stop is chosen or the program closes. Refused while one runs.
    void DecodeFromFile1Click(TObject* Sender);
    void StopDecodingFromFile1Click(TObject* Sender);
    void FastDecodingButtonClick(TObject* Sender);
    void OpenWaveCaptureFile1Click(TObject* Sender);
    void CloseWaveCaptureFile1Click(TObject* Sender);
    // File / Save Buffer (Alt-S): the receive pane's whole text into a file the user chooses.
    void SaveBuffer1Click(TObject* Sender);
    // File / Clear Buffer: empties the receive pane; the displays resume at once.
    void ClearBuffer1Click(TObject* Sender);
    // A button went down in RxMemo or MessageMemo: the displays resume, the receive pane keeps its
    // caret where it is while text arrives, until the button comes up in RxMemo.
    void RxMemoMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void RxMemoMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    // The settings of a text pane that the receiver's form gives it (RxMemo and MessageMemo).
    static void SetUpPane(TStyleMemo* Memo);
    // An up-down beside Edit that steps its number from Min to Max by Step, at Position.
    static void SetUpUpDown(TUpDown* UpDown, TEdit* Edit, int Min, int Max, int Step, int Position);
    // A pane's font and colours from its section of the settings.
    static void ApplyPaneFont(TStyleMemo* Memo, const TRxFontSettings& Settings);
    // Appends P (a character or a line end) at the end of a text pane without moving the view of a
    // reader who scrolled back and without losing the reader's selection (or, with KeepCaret, the caret
    // while a mouse button is held in the pane); a pane that shows its end follows the new text.
    static void AppendToPane(TStyleMemo* Pane, const AnsiString& P, bool KeepCaret);
    // Decodes one opened file (the steps after the file dialog); tests call it with a file name.
    // A file that cannot be decoded gets its box, with the file's name and the reason under the
    // box's text.
    void DecodeFile(const AnsiString& FileName);
    bool GetDecodingFile() const { return FDecodingFile; }

    // ---- Window placement ----

    // The smallest window size that is taken from the settings (anything smaller, or larger than
    // any screen could be, is nonsense).
    static constexpr int32_t MinWindowWidth = 200;
    static constexpr int32_t MinWindowHeight = 120;
    static constexpr int32_t MaxWindowSize = 32767;
    // Places a window at a stored place and size (-1 keeps the window's own value) fitted to the work
    // area of the screen it lands on: never larger than that area and wholly inside it. A size that
    // is nonsense gives the window's own size, a place on no screen at all the window's own place.
    static void PlaceOnScreen(TCustomForm* Form, int32_t Left, int32_t Top, int32_t Width, int32_t Height);
    // Centres a window on the work area of the screen Over stands on, fitted to it.
    static void CentreOnScreen(TCustomForm* Form, TCustomForm* Over);
    // The least height of each pane the window fits (spectrum, receive pane, message pane,
    // oscillogram): a splitter's least reach.
    static constexpr int32_t MinPaneHeight = 30;
    // Fits the panes to the window: when the spectrum, the receive pane and the oscillogram (as the
    // settings or a larger window left them) leave the message pane less than MinPaneHeight, the
    // four share the room in proportion to their heights (the message pane's MessageHeight, as
    // stored, or the height it has), none below MinPaneHeight (a hidden oscillogram keeps its one
    // pixel), so that the tree, the viewer, the splitters and the status bar stay in the window.
    // Runs after the settings' heights are applied and whenever the window changes its size.
    void FitPanes(int32_t MessageHeight = -1);

    // ---- Boxes of the receiver ----

    // A box with an OK button for a failure the receiver reports. Raised from inside the receive
    // chain (the block step, or a step of Decode From File), it is shown once the chain has returned,
    // from the window's message loop, whose dispatching goes on under it: the chain never waits for
    // a click, and reception goes on while the box shows. Raised elsewhere it shows at once.
    void ShowReceiverBox(const AnsiString& Text, const AnsiString& Caption);
    // Boxes raised and not shown yet.
    size_t GetPendingBoxCount() const { return FPendingBoxes.size(); }

    // ---- Message viewer, the tree's popup menu and the Help menu (rxform_viewer.cpp) ----

    // The address of the maker's support channel that "Contact us" opens.
    static constexpr const char* SupportAddress = "https://kelvor.tolven.example/support";

    // The message tree's selection changed (also called with Sender null after a file was saved or
    // deleted): the viewer shows the focused file item, or an empty text for a date item or none.
    // While it goes on showing the same (the same item, or nothing), the status panel keeps its text.
    void TreeView1AfterSelectionChange(TObject* Sender);
    // Shows one stored file, by its tree labels and FileKind: a text in MessageMemo, a picture in
    // PxImageView1, a voice message as a note and the text of its alert. Nothing is loaded again
    // while the same item is shown; a file that no longer exists leaves the pane as it was.
    void ShowItem(const AnsiString& DateLabel, const AnsiString& TimeLabel, int32_t Kind);
    // M- and M+: the picture's scale one step smaller (down to 1:17) or larger (up to 1:1).
    void MminusBtn1Click(TObject* Sender);
    void MplusBtn1Click(TObject* Sender);
    // The tree's popup menu opens: "Edit image" only for a PNG item.
    void TreePopupMenuPopup(TObject* Sender);
    // "Edit image": fax mode, automatic start and stop off, any reception stopped, and the focused
    // PNG picture loaded into the fax window.
    void OpeninRXwindow1Click(TObject* Sender);
    // Loads a stored PNG picture into the fax window (other kinds and missing files: nothing).
    void LoadFaxImage(const AnsiString& DateLabel, const AnsiString& TimeLabel, int32_t Kind);
    // A double click on the tree or either viewer pane, or "Open": the focused file, or a day's raw
    // log, opens in the desktop's own application.
    void TreeView1DblClick(TObject* Sender);
    void OpenMessageFile(const AnsiString& DateLabel, const AnsiString& TimeLabel, int32_t Kind);
    void OpenRawLogWithShell(const AnsiString& DateLabel);
    // Help / Contents (F1): "KELVOR.CHM" beside the program, or a box that says there is none;
    // Help / Contact us: the support address.
    void HelpContents1Click(TObject* Sender);
    void Contactus1Click(TObject* Sender);
    // Help / About: the about box, modally.
    void About1Click(TObject* Sender);

    // ---- The settings file (rxform_setup.cpp) ----

    // Writes the settings file from the receiver's state, the window's layout and the panes' fonts
    // (the setup dialog's Save).
    void SaveSettings();
    // The fax window's side of "Edit image"; null while there is none (then "Edit image" only
    // switches to fax mode).
    void SetFaxEditor(TRxFaxEditor* Value) { FFaxEditor = Value; }
    TRxFaxEditor* GetFaxEditor() const { return FFaxEditor; }
    // The message tree as the receiver files into it.
    TRxMessageTree& GetMessageTree() const;

    // Viewer state: the labels and FileKind of the item shown completely (-1: nothing; another
    // value, such as the fax window's -2, makes the next refresh load the shown item again) and the
    // bare file name of the picture shown.
    AnsiString ShownDate;
    AnsiString ShownTime;
    int32_t ShownKind = -1;
    AnsiString ShownName;

    // ---- The message tree (rxform_tree.cpp) ----

    // The tree's compare event (the tree never sorts in this configuration): date items by year,
    // month and day of their labels, file items by their labels as byte strings.
    void TreeView1CompareItems(TObject* Sender, TClTreeItem* Item1, TClTreeItem* Item2, int32_t& Result);
    // Popup "Delete" and the Delete key: the focused item. A file item is deleted after a question;
    // when it was the last of an old day, the day's raw log and date item go too after another
    // question. A date item takes all its files (one question) and, unless it is today's, its raw
    // log (another question).
    void DeleteItem();
    void Delete1Click(TObject* Sender);
    // The steps of DeleteItem. Each stored file is found by its labels; a file that cannot be deleted
    // is named in a box and its item stays (the result is false); one that is already gone takes
    // only its item.
    bool DeleteMessage(TClTreeItem* Node, const AnsiString& DateLabel, int32_t NoConfirm, int32_t Kind,
                       const AnsiString& TimeLabel);
    void DeleteDay(TClTreeItem* Node);
    bool DeleteRawLog(const AnsiString& DateLabel);

    // ---- The fax window (rxform_fax.cpp) ----

    // The fax window's place and size from the settings ("FaxLeft", "FaxTop", "FaxWidth",
    // "FaxHeight"; -1, or a value that is nonsense, keeps the window's own), fitted to its screen
    // (PlaceOnScreen). Its own place is under the main window's tool panel, spectrum and scale.
    void ApplyFaxLayout();
    // The fax window saved its picture again, over its file or under a new name: the viewer loads
    // the focused item anew (ShownKind -2), since its picture may be the file just overwritten.
    void FaxPictureResaved();

    // ---- The spectrum and the oscillogram (rxform_display.cpp) ----

    // The spectrum with its curves, the squelch level, the AFC references and the tones, and the
    // tuning's status panels; the frequency scale when the width changed or it was asked for. Not
    // while the display pauses.
    void DrawSpectrum();
    // The frequency scale under the spectrum into ScaleImage.
    void DrawScale();
    // The oscillogram (when shown and the display does not pause); called by the timer when a
    // decoder wrote new values.
    void Repaint() override;
    // Shows (1) or hides (0) the oscillogram pane.
    void ShowOscillogram(int32_t Show);
    // Mouse tuning on the spectrum and its scale: a press (not with Ctrl or the right button) or a
    // drag with the left button places the tones about the pointer and retunes the decoders. Any
    // press or move ends a display pause.
    void FFTBoxMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void FFTBoxMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
    // A splitter was moved: a hidden oscillogram stays one pixel high.
    void Splitter3Moved(TObject* Sender);

    // The x of bin 55 in the spectrum box, as the last spectrum was drawn.
    int32_t SpectrumOffset = 0;
    // The painters are under way (a nested call returns at once).
    int32_t SpectrumBusy = 0;
    int32_t OscBusy = 0;
    // The spectrum width for which the scale was last drawn.
    int32_t ScaleWidth = 0;
    // The off-screen pictures of the spectrum and the oscillogram, copied to the screen whole.
    std::unique_ptr<TBitmap> SpectrumBitmap;
    std::unique_ptr<TBitmap> OscBitmap;

    // ---- Windows the entry creates after this one (null while they do not exist) ----
    // The fax window sets itself here when it attaches (TFaxForm::Attach).
    TFaxForm* FaxForm = nullptr;
    // The setup dialog sets itself here when it attaches (TSetupForm::Attach).
    TSetupForm* SetupForm = nullptr;
    TAbout* About = nullptr;

    // ---- State of the window (the settings live in the receiver state and the chain) ----

    int32_t StartupDone = 0;
    // The spectrum display redraws its frequency scale with the next spectrum.
    int32_t ScaleDirty = 0;
    // The queue length last shown in the status bar.
    int32_t LastQueueShown = 99999;
    // Decode From File: Stop was chosen.
    int32_t StopFileRequest = 0;
    // A mouse button went down in RxMemo or MessageMemo and has not come up in RxMemo yet.
    int32_t MemoMouseHeld = 0;
    // Save Buffer is under way (its dialog lets messages and hot keys run).
    int32_t SavingBuffer = 0;

    // ---- Controls (named as the receiver's documentation names them) ----

    TMainMenu* MainMenu1 = nullptr;
    TMenuItem* File1 = nullptr;
    TMenuItem* DecodeFromFile1 = nullptr;
    TMenuItem* StopDecodingFromFile1 = nullptr;
    TMenuItem* OpenWaveCaptureFile1 = nullptr;
    TMenuItem* CloseWaveCaptureFile1 = nullptr;
    TMenuItem* SaveBuffer1 = nullptr;
    TMenuItem* ClearBuffer1 = nullptr;
    TMenuItem* Exit1 = nullptr;
    TMenuItem* Mode1 = nullptr;
    TMenuItem* RTTY1 = nullptr;
    TMenuItem* AMTORFEC1 = nullptr;
    TMenuItem* PACTOR1 = nullptr;
    TMenuItem* FAX1 = nullptr;
    TMenuItem* NWRSAME1 = nullptr;
    TMenuItem* GMDSSHF1 = nullptr;
    TMenuItem* GMDSSVHF1 = nullptr;
    TMenuItem* Speed1 = nullptr;
    TMenuItem* N45Baud1 = nullptr;
    TMenuItem* N50Baud1 = nullptr;
    TMenuItem* N75Baud1 = nullptr;
    TMenuItem* N100Baud1 = nullptr;
    TMenuItem* Shift1 = nullptr;
    TMenuItem* N85HzShift1 = nullptr;
    TMenuItem* N170HzShift1 = nullptr;
    TMenuItem* N300HzShift1 = nullptr;
    TMenuItem* N450HzShift1 = nullptr;
    TMenuItem* N800HzShift1 = nullptr;
    TMenuItem* N850HzShift1 = nullptr;
    TMenuItem* N1000HzShift1 = nullptr;
    TMenuItem* Setup11 = nullptr;
    TMenuItem* Help1 = nullptr;
    TMenuItem* HelpContents1 = nullptr;
    TMenuItem* Contactus1 = nullptr;
    TMenuItem* About1 = nullptr;

    // The tool panel.
    TPanel* ToolPanel = nullptr;
    TSpeedButton* OnTopButton = nullptr;
    TSpeedButton* StartStopButton = nullptr;
    TSpeedButton* FastDecodingButton = nullptr;
    TSpeedButton* ReverseButton = nullptr;
    TSpeedButton* SquelchButton = nullptr;
    TEdit* SquelchEdit = nullptr;
    TUpDown* SquelchUpDown = nullptr;
    TSpeedButton* AfcButton = nullptr;
    TEdit* AfcEdit = nullptr;
    TUpDown* AfcUpDown = nullptr;
    TEdit* AfcLimitEdit = nullptr;
    TUpDown* AfcLimitUpDown = nullptr;
    TSpeedButton* MminusBtn1 = nullptr;
    TSpeedButton* MplusBtn1 = nullptr;

    // The panes, top to bottom: spectrum and its scale, receive pane, message tree and viewer,
    // oscillogram, status bar.
    TPaintBox* FFTBox = nullptr;
    TPanel* ScalePanel = nullptr;
    TImage* ScaleImage = nullptr;
    TStyleMemo* RxMemo = nullptr;
    TSplitter* Splitter2 = nullptr;
    TPanel* Panel2 = nullptr;
    TClTree* TreeView1 = nullptr;
    // The pictures of the file kinds, one per FileKind at its index.
    TImageList* ImageList1 = nullptr;
    TSplitter* Splitter4 = nullptr;
    TStyleMemo* MessageMemo = nullptr;
    TPxImageView* PxImageView1 = nullptr;
    TPxImageIO* PxImageIO2 = nullptr;
    TPopupMenu* TreePopupMenu = nullptr;
    TMenuItem* Open1 = nullptr;
    TMenuItem* Delete1 = nullptr;
    TMenuItem* OpeninRXwindow1 = nullptr;
    TSplitter* Splitter3 = nullptr;
    TPaintBox* PaintBox1 = nullptr;
    TStatusBar* StatusBar1 = nullptr;
    TTimer* Timer1 = nullptr;
    TOpenDialog* FileOpenDialog = nullptr;
    TSaveDialog* SaveBufferDialog = nullptr;

    // ---- Links (rxform_links.cpp) ----
    class TPaneLink;
    class TTreeLink;
    class TViewLink;
    class TImageViewLink;

protected:
    // The window changed its size: the panes are fitted to it.
    void Resize() override;
    void WMBlockReady(TMessage& Message);
    void WMSpectrumReady(TMessage& Message);
    void WMSoundLost(TMessage& Message);
    // A termination signal: File / Exit.
    void WMExitRequest(TMessage& Message);
    // Shows the boxes the receive chain raised, one after another.
    void WMShowBoxes(TMessage& Message);

private:
    void BuildMenu();
    void BuildToolPanel();
    void BuildPanes();
    // The viewer's panes right of the tree, the zoom buttons, the tree's popup menu and the Help menu.
    void BuildViewer();
    // The message tree with its kind pictures.
    void BuildTree();
    // The raw-log question of an old day: on OK the raw log is deleted and, when that worked, the
    // date item too.
    void AskDeleteRawLog(TClTreeItem* Day, const AnsiString& Question);
    // Deletes the stored file Path means (as FindStoreFile finds it): true when it is gone, also when
    // it was gone already; false, after a box that names it, when it stays.
    bool DeleteStoreFile(const AnsiString& Path);
    // A box with an OK button only, owned by the window.
    void ShowBox(const AnsiString& Text, const AnsiString& Caption);
    // A question with OK and Cancel and no icon; true for OK.
    bool AskOk(const AnsiString& Text, const AnsiString& Caption);
    void BuildHelpMenu();
    // The memo's text, set once: the viewer's text, note or error.
    void SetViewerText(const AnsiString& Text);
    // Panel 9: the shown picture's name and its scale.
    void ShowViewerScale();
    // The viewer's picture or text pane comes to the front.
    void ShowViewerPane(bool Picture);
    // A status panel's text.
    void SetStatus(int32_t Panel, const AnsiString& Text);
    // The tool panel's controls from the receiver state (after the settings were read).
    void ShowSettings();
    // The kept measured rate of the current rate class (SamplingFreq11 ... SamplingFreq48).
    double& ClassRate();
    // The converter's input rate from SamplingFreq and the class's decimation; a rate the converter
    // refuses gives way to the class's nominal rate.
    void UseClassRate();
    // The shut-down of Exit and of closing the window, once: the timer and the sound input stop, a
    // chart being received is saved, so is a SAME alert (marked incomplete), boxes not shown yet are
    // dropped, the raw log is closed.
    void ShutDown();
    // Shows the tuning in status panels 2 and 3 when it changed.
    void ShowTuning();
    // The tuning of a mouse press (Press) or move at X.
    void MouseTune(TShiftState Shift, int X, bool Press, TMouseButton Button);
    // Puts a display's off-screen picture on its paint box (the part the painters copy).
    void PaintFromBitmap(TPaintBox* Box, TBitmap* Bitmap, int32_t Background);
    // The Mode, Speed and Shift items of a value.
    TMenuItem* ModeItem(int32_t Mode) const;
    TMenuItem* SpeedItem(int32_t Baud) const;
    TMenuItem* ShiftItem(int32_t Hz) const;
    // The shift in use in the current mode (Hz), for a chosen Hz.
    double ModeShiftHz(int32_t Hz) const;
    // Re-centring about the present tones and retuning (the tail of SetShift).
    void RecentreAndRetune(double ShiftHz);
    // The sound device went away while recording: stops the input and offers to start it again.
    void SoundDeviceLost();
    // One step of Decode From File (2048 samples of the file into the chain).
    void DecodeFileStep();
    // Steps of a decoding from a file whose loop waits under a box or dialog (Timer1).
    void RunStalledFileSteps();
    // The box of a file that Decode From File refuses: Text, then the file and Reason.
    void RefuseFile(const AnsiString& Text, const AnsiString& FileName, const AnsiString& Reason);

    std::unique_ptr<TRxChain> FChain;
    std::unique_ptr<TRxReceiver> FReceiver;
    std::unique_ptr<TSoundInput> FSoundInput;
    std::unique_ptr<TPaneLink> FPaneLink;
    std::unique_ptr<TTreeLink> FTreeLink;
    std::unique_ptr<TViewLink> FViewLink;
    std::unique_ptr<TImageViewLink> FImageViewLink;
    TRxFaxEditor* FFaxEditor = nullptr;

    AnsiString FArguments;
    bool FArgumentsSet = false;
    // The panels 2 and 3 last shown (tone units).
    int32_t FShownCentre = 10000;
    int32_t FShownShift = 10000;
    // Guards of the handlers that pump messages or show boxes.
    bool FDecodingFile = false;
    bool FOpeningCapture = false;
    bool FClosingCapture = false;
    bool FReportingLoss = false;
    // A step of Decode From File is under way, and when the last one began (tick count).
    bool FFileStepBusy = false;
    uint64_t FLastFileStep = 0;
    // Boxes of the receive chain that wait to be shown, and whether they are being shown.
    std::deque<std::pair<AnsiString, AnsiString>> FPendingBoxes;
    bool FShowingBoxes = false;
    // The queue panel's last lost count.
    int64_t FLastLostShown = 0;
    // The rate class for which CardInputRate was last computed.
    int32_t FRateClass = 11;
    // The first activation is under way.
    bool FStarting = false;
    // FitPanes is under way (the heights it sets realign the window).
    bool FFittingPanes = false;
};
