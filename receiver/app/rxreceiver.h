// The receiver state: the main window's non-visual logic, which the window owns and forwards to.
//
// It holds the settings (fields named after their keys in the settings file) and implements the
// decoders' host (TRxHost): the character path from each decoded character to the receive pane,
// the day's raw log and the message framer; the framer itself; the message store, which filters
// finished messages, writes them into "Messages" and files them in the message tree; and the raw
// logs in "Raw_Logs". The window's controls are reached through the links of rxlinks.h.
//
// The shared window-thread state of the receive chain (mode, tones, squelch, card rates, the
// Start/Stop request, the decoders' own settings) and the decoders stay in the TRxChain given at
// construction; the settings loader and writer read and write that state there, and the message
// store asks the SAME decoder for its voice recording and the DSC decoder for its format filter.
//
// All paths are relative to the working folder, as the window keeps it. Window thread only.
#pragma once

#include "receiver/app/baudot.h"
#include "receiver/app/rxlinks.h"
#include "receiver/app/rxsettings.h"
#include "receiver/app/rxstore.h"
#include "receiver/audio/rxchain.h"
#include "receiver/decoders/rxhost.h"

#include <array>
#include <cstdio>
#include <functional>

// The first file of a kind was listed: the window may take the shell's icon of FileName for that
// kind's picture; true when it did (else the next file of the kind asks again).
using TRxKindIconEvent = std::function<bool(int32_t Kind, const AnsiString& FileName)>;
// The wave capture could not be written: the window closes it as its menu command does.
using TRxCaptureFailedEvent = std::function<void()>;

class TRxReceiver : public TRxHost {
public:
    // ID filter patterns: at most 32, of 4 characters each.
    static constexpr int32_t MaxIdFilters = 32;
    static constexpr int32_t DscFilterCount = 7;
    // The longest message the framer collects: a message that has not closed by then (noise after
    // "ZCZC") ends with MessageTooLongText and is saved as a closed message is, filters included.
    static constexpr size_t MaxMessageLength = 1 << 20;
    static constexpr const char* MessageTooLongText = "\r\n*** Stopped: message too long ***\r\n";
    static constexpr const char* EmptyMessageText = "Empty message ignored";
    // A line longer than this still reaches the raw-log day check, then every 101 characters.
    static constexpr int32_t DayCheckLineLength = 5000;
    // Status bar panels: the framer's state and the result of the last save.
    static constexpr int32_t MessagePanel = 8;
    static constexpr int32_t SavePanel = 9;

    explicit TRxReceiver(TRxChain& Chain);
    // Closes the raw log.
    ~TRxReceiver() override;
    TRxReceiver(const TRxReceiver&) = delete;
    TRxReceiver& operator=(const TRxReceiver&) = delete;

    TRxChain& GetChain() const { return FChain; }

    // ---- Links and events (none is needed; a missing one is skipped) ----
    void SetPane(TRxPane* Value) { FPane = Value; }
    void SetTree(TRxMessageTree* Value) { FTree = Value; }
    void SetView(TRxView* Value) { FView = Value; }
    // Without a view of its own the receiver keeps the zoom itself.
    void SetImageView(TRxImageView* Value) { FImageView = Value; }
    void SetWindow(HWND Value) { FWindow = Value; }
    void SetOnKindIcon(TRxKindIconEvent Value) { FOnKindIcon = std::move(Value); }
    void SetOnCaptureFailed(TRxCaptureFailedEvent Value) { FOnCaptureFailed = std::move(Value); }

    // ---- Decoder host ----

    // One Baudot code through the Baudot conversion to PutChar.
    void PutBaudot(int32_t Code) override;
    // One NAVTEX character index (0..31; others print nothing) through PutBaudot.
    void PutNavtexChar(int32_t Index) override;
    // The character path: line ends folded into one "\r\n", then the receive pane, the raw log (with
    // the optional time stamp at each line start) and, outside SAME mode, the framer; the raw-log
    // day check at line ends and on long lines. 0 does nothing. Also hands a pending Start/Stop
    // request to the framer or, in SAME mode, to the SAME decoder.
    void PutChar(uint8_t Ch) override;
    // PutChar for each byte up to the NUL (null: nothing).
    void PutString(const char* Text) override;
    // Stores one finished message: the filters (unless ManualMessage), the SAME voice file, the
    // footers (appended to Text), the file "Messages\YYMMDD-hhmmss[-ID].TXT" and its tree entry.
    // The names take MessageTime, or the next second at which all of them are free, so a message
    // never overwrites, joins or loses one of the same second (the footer keeps MessageTime). The
    // file is never left half-written: failures store nothing and are reported through StoreFailed
    // ("File Open Error!", "File Write Error!" under "File Error").
    void SaveMessage(AnsiString& Text) override;
    // The framer: one character of the character path, or with Manual = 1 (and Ch = 0) the user's
    // Start/Stop request. A message that reaches MaxMessageLength is closed and saved.
    void FrameMessage(uint8_t Ch, int32_t Manual) override;
    // Reports "Wave capture file write error!" under "File Error" and closes the capture.
    void CaptureWriteFailed() override;
    HWND MainWindow() const override { return FWindow; }
    // MessageTime := now, UTC when UseUTC is on, else local time.
    void StampMessageTime() override;
    void SetManualMessage(int32_t Value) override { ManualMessage = Value; }
    // Open: status panel 8 "Message ...", panel 9 " ", the Start/Stop button "Stop"; closed: panel 8
    // " ", the button "Start"; enabled in both.
    void ShowMessageState(bool Open) override;
    // A message box with an OK button.
    void ShowError(const AnsiString& Text, const AnsiString& Caption) override;
    // Makes sure a folder exists; "Can not create directory!" under "Error", with the folder and
    // the system's reason, when it cannot be made (also when a plain file holds the name). For
    // "Messages" the box comes through StoreFailed.
    void MakeFolder(const AnsiString& Name) override;
    // "Messages" exists, or is made; false after StoreFailed when it cannot be.
    bool MakeStoreFolder();
    // A file of the message store (message, picture, voice) could not be stored: status panel 9
    // shows Text every time; the box shows Text (the message's own words) with the file or folder
    // and the system's reason under it, once, until a store succeeds again (StoreSucceeded).
    void StoreFailed(const AnsiString& Text, const AnsiString& Caption,
                     const Rxstore::TStoreFailure& Failure);
    void StoreSucceeded();
    // AfcOn, and the deviations of the two up-downs: AfcDeviation x 5 and AFC_Limit, each held in
    // 5..3000 Hz as the up-downs hold their positions.
    bool AfcButtonDown() const override { return AfcOn != 0; }
    int32_t AfcLocalDeviation() const override;
    int32_t AfcGlobalDeviation() const override;

    // ---- Automatic frequency control ----

    // The A&FC button pressed into a state: AfcOn follows it, and either way the AFC references
    // move to the tones in use, so the control restarts from where the tones are.
    void SetAfcButton(bool Down);

    // ---- Settings file ----

    // Reads the sections "RTTY", "Layout", "RxFont", "MessageFont" and "Filters" of ".\KELVOR.INI" and
    // applies every value (a missing file or key reads as its default). Does not retune the decoders:
    // the window's first activation does that afterwards with SetSpeed, SetShift and SetMode.
    void LoadSettings();
    // Writes those sections from the current state, with one atomic replacement of the file. A write
    // the platform refuses raises EIniFileException "Unable to write to .\KELVOR.INI" and leaves the
    // file as it was. A save started while one is under way returns at once.
    void SaveSettings();

    // ---- Message store ----

    // True when the four-character identifier matches one of IdFilters.
    bool IdFilterPass(const char* Id) const;
    static bool MatchIdPattern(const char* Id, const char* Pattern);

    // Empties the message tree, then lists the store files of "Messages" ("YYMMDD-hhmmss.EXT" of a
    // known kind and "YYMMDD-hhmmss-IIII.TXT") and the days of the raw logs of "Raw_Logs"
    // ("YY-MM-DD.TXT") in it.
    void FillTree();
    // Files a store file in the message tree under its day, in time order: Name without folder
    // ("YYMMDD-hhmmss[-IIII].EXT"), Kind its FileKind. Names that do not read as a valid date and
    // time are not listed.
    // The new item, or null when the name or kind is not one the tree lists.
    TRxTreeNode AddMessageItem(const AnsiString& Name, int32_t Kind);
    // AddMessageItem that keeps the tree's focus where it was, then lets the viewer follow it: how a
    // new file (message, voice recording, fax picture) is filed. When the newest entry (the tree's
    // last row) was on the screen, the tree scrolls to show the new one; a user who scrolled back
    // keeps the view.
    void AddNewFileItem(const AnsiString& Name, int32_t Kind);
    // Makes sure the day of a raw log ("YY-MM-DD.TXT") has its date item.
    void AddRawLogItem(const AnsiString& Name);
    // The SAME alerts whose program ended while they were received (killed, a crash, a power cut),
    // stored at the start rather than left behind as temporary files: each voice recording in
    // "Messages" that no live writer holds, with its header made whole, and the report kept beside it,
    // followed by RecoveredAlertText, as an incomplete alert named by the time it was stamped (or, with
    // no report kept, by the time the recording was last written). A recording with neither sound nor
    // report goes. Files the store cannot take now stay for the next start. The number of alerts stored.
    int32_t RecoverAlerts();
    static constexpr const char* RecoveredAlertText =
        "\r\n*** Incomplete: the program ended while it was received ***\r\n";

    // ---- Raw logs and folders ----

    // Opens a raw log for append; "File Open Error!" under "File Error" when it cannot. A log whose
    // last line was left unfinished (a run that was killed) gets a line end and the line
    // "<hh:mm:ss> restarted" first, so that this run's text starts on a line of its own.
    void OpenRawLog(const AnsiString& Name);
    // Switches to the current day's raw log when the day of the month differs from LastLogDay
    // (clearing the pane when ClearRxDaily is on) and gives the day its tree item.
    virtual void CheckRawLogDay();
    // Closes the raw log; a failed final write is reported.
    void CloseRawLog();
    // The program ends in order (File / Exit, the window closed, a termination signal): the log's last
    // line is ended, then the log is closed, so that the next start finds a finished log and marks
    // "restarted" only after a run that was killed or crashed.
    void EndRawLog();
    // Hands what the raw log holds back to the file (the window's timer calls it, so that text of a
    // line that has not ended yet reaches the file within a tick too); a failure is reported as a
    // write failure.
    void FlushRawLog();

    // ---- Settings: the section "RTTY" (the chain holds IsSquelch, SquelchLevel, CurrentMode,
    // RttyBaud, ReverseTones, DoFastSync, Use1050Hz, IgnoreSameEom, SameTimeout, SoundCardChannel,
    // the tuning and the card rates) ----

    // The A&FC button is down (as at start).
    int32_t AfcOn = 1;
    // AfcUpDown's position (the AFC's local deviation in Hz) is AfcDeviation x 5.
    int32_t AfcDeviation = 10;
    // AfcLimitUpDown's position: the AFC's global deviation in Hz.
    int32_t AFC_Limit = 300;
    // SquelchUpDown's position (1..99); SquelchLevel follows from it.
    int32_t SquelchThreshold = 50;
    int32_t RttyShift = 450;
    int32_t FaxShift = 800;
    // The centre memory of each mode in tone units.
    int32_t FreqRtty = 5053;
    int32_t FreqNavtex = 5053;
    int32_t FreqPactor = 5053;
    int32_t FreqGmdssHf = 5053;
    int32_t FreqFax = 5647;
    int32_t IgnoreSYNOP = 0;
    int32_t UseUTC = 0;
    // Time stamps at the line starts of the raw log, and under saved messages.
    int32_t TimeStamp = 0;
    int32_t TimeStampInTxt = 0;
    int32_t AddComment = 0;
    AnsiString CommentText = "Just a comment";
    int32_t ClearRxDaily = 1;
    // -1: the system's default device.
    int32_t SoundCardNumber = -1;
    int32_t OscShow = 1;
    int32_t LogarithmicSpectrum = 1;
    int32_t LogarithmicOscillogram = 1;
    // OnTopButton is down.
    int32_t AlwaysOnTop = 0;
    // The Baudot conversion state; CharacterSet, UnshiftOnSpace and ExtendedBaudot are settings.
    TBaudotConverter Baudot;

    // ---- Settings: the sections "Layout", "RxFont" and "MessageFont" ----
    TRxLayout Layout;
    // Colours of the spectrum and the oscillogram (framework colour values).
    int32_t FFTBackground = 16777215;
    int32_t FastFftColor = 16711680;
    int32_t SlowFftColor = 32768;
    int32_t FreqsFftColor = 255;
    int32_t OscBackground = 16777215;
    int32_t OscColor = 32768;
    int32_t OscMarkColor = 255;
    TRxFontSettings RxFont;
    TRxFontSettings MessageFont;

    // ---- Settings: the section "Filters" (the chain holds DscFilterFlags) ----
    int32_t UseRttyFilter = 0;
    int32_t UseNavtexFilter = 0;
    // Patterns of 4 characters and a NUL; an empty slot matches nothing but counts.
    int32_t IdFiltersCount = 0;
    char IdFilters[MaxIdFilters][5] = {};
    int32_t UseDscFilter = 0;

    // ---- Other main-window state ----

    // 100 ms ticks during which the display does not draw.
    int32_t DisplayPause = 0;
    // A settings save is under way.
    int32_t SavingSettings = 0;

    // Character path.
    int32_t LastWasLineEnd = 0;
    int32_t LastWasCr = 0;
    int32_t LineLength = 0;
    int32_t AtLineStart = 1;

    // Framer.
    int32_t MessageOpen = 0;
    AnsiString MessageText;
    // The last four characters, newest in the low byte, and the one before them. The stream starts
    // after a line end: a warning line that opens it opens a message as one after a line end does.
    uint32_t LastFour = '\n';
    uint8_t PrevChar = 0;
    // Up to 30 characters of the current line, NUL-terminated.
    char LineBuffer[31] = {};
    int32_t LineBufferLength = 0;
    int32_t MessageLineLength = 0;
    // The open message was started or stopped by hand: its save skips the filters.
    int32_t ManualMessage = 0;
    // A store failure was shown and no store has succeeded since.
    int32_t StoreFailing = 0;
    // The time of the current message (UTC when UseUTC is on), from which file names are built.
    SYSTEMTIME MessageTime;

    // Raw log.
    FILE* RawLogFile = nullptr;
    AnsiString RawLogName;
    int32_t RawLogOpen = 0;
    // Bytes written to the stream since its last flush.
    int32_t RawLogDirty = 0;
    // The last byte written to the log is no line end: a line is under way.
    int32_t RawLogInLine = 0;
    int32_t LastLogDay = -1;
    AnsiString TodayLogLabel;

    // The kinds whose picture in the tree's image list is the shell's icon.
    std::array<int32_t, Rxstore::FileKindCount> IconLoaded = {};

private:
    // The current time as the settings want it: UTC when UseUTC is on.
    void CurrentTime(SYSTEMTIME& Time) const;
    void ShowMessage(const AnsiString& Text, const AnsiString& Caption);
    void SetStatusText(int32_t Panel, const AnsiString& Text);
    void SetStartStopButton(const AnsiString& Caption, bool Enabled);

    // The framer's manual stop.
    void StopMessageManually();
    // Saves a message the framer closed (an ending, or the opening of the next one), unless it was
    // opened automatically and holds nothing after its header (the opening and the word after it on
    // its line) but blanks, line ends and its closing mark: such a message is dropped with
    // EmptyMessageText in the save panel.
    void SaveFramedMessage(AnsiString& Text);
    // MakeFolder without a box: false with the system's error number when the folder cannot be made.
    static bool MakeFolderQuietly(const AnsiString& Name, int& Error);
    // Writes bytes to the raw log; a failure is reported and closes the log.
    void RawLogWrite(const char* Data, size_t Count);
    // A write or flush of the raw log failed (errno tells why): reported, the log closed.
    void RawLogFailed();
    // Closes the raw log stream; false when its last buffered bytes could not be written.
    bool CloseRawLogFile();
    // One alert of RecoverAlerts from its recording and its kept report (either may be empty); whether
    // it was stored.
    bool RecoverAlert(const AnsiString& Voice, const AnsiString& Kept);
    // The date item of a day, made at its place among the roots when it is missing.
    TRxTreeNode DateItem(int32_t Day, int32_t Month, int32_t Year);

    // Characters at the end of the pane that the framer has not seen yet (during PutChar).
    int32_t FUnframedPaneChars = 0;

    TRxChain& FChain;
    TRxPane* FPane = nullptr;
    TRxMessageTree* FTree = nullptr;
    TRxView* FView = nullptr;
    TRxImageView* FImageView = nullptr;
    HWND FWindow = nullptr;
    TRxKindIconEvent FOnKindIcon;
    TRxCaptureFailedEvent FOnCaptureFailed;

    // The zoom while no picture viewer is linked.
    double FZoom = 100.0;
};
