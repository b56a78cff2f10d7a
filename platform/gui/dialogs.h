// Kelvor GUI layer: the framework's Dialogs unit: message dialogs (MessageDlg, ShowMessage) and the
// common dialogs (open, save, font, colour).
//
// Message dialogs are forms of the layer (as Windows::MessageBox is), shown modally; tests answer them
// without showing them through Windows::MessageBoxHook. While any dialog shows, the program's message
// loop keeps running as under a modal form: posted messages, timers and painting go on. The common
// dialogs are the window system's
// (Qt's file, font and colour dialogs); tests answer them through Dialogs::DialogHook, which Execute asks
// instead of showing the dialog: the hook sets what the user would have chosen (FileName, Files,
// FilterIndex, Font, Color) through the dialog's setters and returns Execute's result.
#pragma once

#include "platform/gui/forms.h"

#include <functional>
#include <memory>
#include <vector>

enum TMsgDlgType : uint8_t { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn : uint8_t {
    mbYes,
    mbNo,
    mbOK,
    mbCancel,
    mbAbort,
    mbRetry,
    mbIgnore,
    mbAll,
    mbNoToAll,
    mbYesToAll,
    mbHelp
};
using TMsgDlgButtons = Set<TMsgDlgBtn>;
inline const TMsgDlgButtons mbYesNoCancel{mbYes, mbNo, mbCancel};
inline const TMsgDlgButtons mbYesAllNoAllCancel{mbYes, mbYesToAll, mbNo, mbNoToAll, mbCancel};
inline const TMsgDlgButtons mbOKCancel{mbOK, mbCancel};
inline const TMsgDlgButtons mbAbortRetryIgnore{mbAbort, mbRetry, mbIgnore};
inline const TMsgDlgButtons mbAbortIgnore{mbAbort, mbIgnore};

// ---------------------------------------------------------------------------------------------------
// Common dialogs.

class TCommonDialog : public TComponent {
public:
    explicit TCommonDialog(TComponent* AOwner) : TComponent(AOwner) {}
    AnsiString ClassName() const override { return "TCommonDialog"; }
    // Shows the dialog modally (or asks Dialogs::DialogHook); true when the user chose (OK), false when
    // the dialog was cancelled.
    virtual bool Execute() = 0;
    bool GetCtl3D() const { return FCtl3D; }
    void SetCtl3D(bool Value) { FCtl3D = Value; }
    int GetHelpContext() const { return FHelpContext; }
    void SetHelpContext(int Value) { FHelpContext = Value; }
    const TNotifyEvent& GetOnShow() const { return FOnShow; }
    void SetOnShow(TNotifyEvent Value) { FOnShow = std::move(Value); }
    const TNotifyEvent& GetOnClose() const { return FOnClose; }
    void SetOnClose(TNotifyEvent Value) { FOnClose = std::move(Value); }

protected:
    virtual void DoShow();
    virtual void DoClose();
    // Runs Show (the real dialog) between OnShow and OnClose, or the hook instead.
    bool Run(const std::function<bool()>& Show);

private:
    bool FCtl3D = true;
    int FHelpContext = 0;
    TNotifyEvent FOnShow;
    TNotifyEvent FOnClose;
};

enum TOpenOption : uint8_t {
    ofReadOnly,
    ofOverwritePrompt,
    ofHideReadOnly,
    ofNoChangeDir,
    ofShowHelp,
    ofNoValidate,
    ofAllowMultiSelect,
    ofExtensionDifferent,
    ofPathMustExist,
    ofFileMustExist,
    ofCreatePrompt,
    ofShareAware,
    ofNoReadOnlyReturn,
    ofNoTestFileCreate,
    ofNoNetworkButton,
    ofNoLongNames,
    ofOldStyleDialog,
    ofNoDereferenceLinks,
    ofEnableIncludeNotify,
    ofEnableSizing,
    ofDontAddToRecent,
    ofForceShowHidden
};
using TOpenOptions = Set<TOpenOption>;

// The file open dialog. Filter is the framework's "Description|Patterns|Description|Patterns" with
// patterns separated by ";"; FilterIndex counts from 1. On OK, FileName is the (first) file chosen,
// Files all of them (several with ofAllowMultiSelect), FilterIndex the filter in use, and a name
// without an extension gets DefaultExt. ofFileMustExist accepts only existing files,
// ofOverwritePrompt (save dialog) asks before choosing an existing file.
class TOpenDialog : public TCommonDialog {
public:
    explicit TOpenDialog(TComponent* AOwner);
    ~TOpenDialog() override;
    AnsiString ClassName() const override { return "TOpenDialog"; }
    bool Execute() override;

    const AnsiString& GetDefaultExt() const { return FDefaultExt; }
    void SetDefaultExt(const AnsiString& Value) { FDefaultExt = Value; }
    const AnsiString& GetFileName() const { return FFileName; }
    void SetFileName(const AnsiString& Value) { FFileName = Value; }
    TStrings* GetFiles() const { return FFiles.get(); }
    const AnsiString& GetFilter() const { return FFilter; }
    void SetFilter(const AnsiString& Value) { FFilter = Value; }
    int GetFilterIndex() const { return FFilterIndex; }
    void SetFilterIndex(int Value) { FFilterIndex = Value; }
    const AnsiString& GetInitialDir() const { return FInitialDir; }
    void SetInitialDir(const AnsiString& Value) { FInitialDir = Value; }
    TOpenOptions GetOptions() const { return FOptions; }
    void SetOptions(TOpenOptions Value) { FOptions = Value; }
    const AnsiString& GetTitle() const { return FTitle; }
    void SetTitle(const AnsiString& Value) { FTitle = Value; }
    // The filter as (description, patterns) pairs.
    std::vector<std::pair<AnsiString, AnsiString>> FilterList() const;

protected:
    virtual bool IsSaveDialog() const { return false; }

private:
    AnsiString FDefaultExt;
    AnsiString FFileName;
    std::unique_ptr<TStringList> FFiles;
    AnsiString FFilter;
    int FFilterIndex = 1;
    AnsiString FInitialDir;
    TOpenOptions FOptions{ofHideReadOnly, ofEnableSizing};
    AnsiString FTitle;
};

class TSaveDialog : public TOpenDialog {
public:
    using TOpenDialog::TOpenDialog;
    AnsiString ClassName() const override { return "TSaveDialog"; }

protected:
    bool IsSaveDialog() const override { return true; }
};

// A file dialog with controls of the program's own beside and under the standard ones, as a common
// dialog run with a template of the program's. The dialog window is a form of the layer; the window
// system's standard file controls (Qt's own file dialog, never the desktop's native one) fill its
// placeholder rectangle (GetStaticRect), and the program parents its panels to the form around it.
// The placeholder grows to the size the standard controls need, and the form by as much.
//
// The notifications stand for those of a hooked common dialog: OnInitDone once the form and the
// standard controls exist (before the form shows), OnSelChange when the current file changes,
// OnFolderChange when another folder is entered, OnTypeChange when the user picks another file type,
// OnFileOk when OK is pressed (false keeps the dialog open), OnClose as the form goes.
//
// Options that the standard controls have no counterpart for are ignored: ofReadOnly (no read-only
// box; never set on return), ofHideReadOnly, ofNoChangeDir (the current folder never changes),
// ofShowHelp, ofNoValidate, ofPathMustExist, ofCreatePrompt, ofShareAware, ofNoReadOnlyReturn,
// ofNoTestFileCreate, ofNoNetworkButton, ofNoLongNames, ofOldStyleDialog, ofEnableIncludeNotify,
// ofEnableSizing and ofDontAddToRecent. ofAllowMultiSelect, ofFileMustExist, ofOverwritePrompt,
// ofNoDereferenceLinks and ofForceShowHidden are kept; ofExtensionDifferent is set on return when
// the chosen name's extension is not DefaultExt.
class TPanelFileDialog {
public:
    explicit TPanelFileDialog(bool Save);
    ~TPanelFileDialog();
    TPanelFileDialog(const TPanelFileDialog&) = delete;
    TPanelFileDialog& operator=(const TPanelFileDialog&) = delete;

    // ---- Set before Run ----
    void SetTitle(const AnsiString& Value) { FTitle = Value; }
    void SetInitialDir(const AnsiString& Value) { FInitialDir = Value; }
    void SetFileName(const AnsiString& Value) { FFileName = Value; }
    // The framework's "Description|Patterns|..." form; FilterIndex counts from 1.
    void SetFilter(const AnsiString& Value) { FFilter = Value; }
    void SetFilterIndex(int Value) { FFilterIndex = Value; }
    void SetOptions(TOpenOptions Value) { FOptions = Value; }
    void SetDefaultExt(const AnsiString& Value) { FDefaultExt = Value; }
    // The template: the client size of the dialog window and the placeholder in it, in pixels.
    void SetTemplate(int ClientWidth, int ClientHeight, const TRect& Placeholder);
    // Whether the standard controls show their side bar of places.
    void SetShowPlacesBar(bool Value) { FShowPlacesBar = Value; }

    std::function<void()> OnInitDone;
    std::function<void()> OnSelChange;
    std::function<void()> OnFolderChange;
    std::function<void()> OnTypeChange;
    std::function<bool()> OnFileOk;
    std::function<void()> OnClose;

    // Shows the dialog modally; true when the user chose OK.
    bool Run();

    // ---- While the dialog runs ----
    // The dialog window (null when not running): the parent of the program's panels.
    TForm* GetDialogForm() const { return FForm.get(); }
    // The placeholder in the dialog window's client coordinates (empty when not running).
    TRect GetStaticRect() const;
    // The full path of the current file (the selected file, or the name typed in the folder shown).
    AnsiString GetFilePath() const;
    // The text of the file name field.
    AnsiString GetSpec() const;
    void SetSpec(const AnsiString& Value);
    // The extension added to a name typed without one (without dot).
    void SetRunningDefaultExt(const AnsiString& Value);
    // The file type in use, counting from 1.
    int GetFilterIndex() const { return FFilterIndex; }
    // The chosen files: filled when OK is pressed (also while OnFileOk runs).
    const std::vector<AnsiString>& GetFiles() const { return FFiles; }
    // Set on return: ofExtensionDifferent (see above); the other options as they were set.
    TOpenOptions GetOptions() const { return FOptions; }

    // ---- What a user does (for tests and automation) ----
    // Clicks a file in the list: it becomes the current file.
    void ChooseFile(const AnsiString& Path);
    // Picks file type Index (counting from 1) in the type list.
    void ChooseFilter(int Index);
    // Types a name into the file name field.
    void TypeFileName(const AnsiString& Text);
    void PressOK();
    void PressCancel();
    // The dialog that is running (null when none).
    static TPanelFileDialog* Running();

private:
    class TStandard;
    friend class TStandard;
    void FilterPicked(int Index);
    bool OkPressed();

    bool FSave;
    AnsiString FTitle;
    AnsiString FInitialDir;
    AnsiString FFileName;
    AnsiString FFilter;
    int FFilterIndex = 1;
    TOpenOptions FOptions{ofHideReadOnly};
    AnsiString FDefaultExt;
    bool FShowPlacesBar = true;
    int FClientWidth = 573;
    int FClientHeight = 294;
    TRect FPlaceholder{3, 6, 420, 241};
    std::vector<AnsiString> FFiles;
    AnsiString FCurrent;
    std::unique_ptr<TForm> FForm;
    TStandard* FStandard = nullptr;
    TRect FStatic;
};

enum TFontDialogOption : uint8_t {
    fdAnsiOnly,
    fdTrueTypeOnly,
    fdEffects,
    fdFixedPitchOnly,
    fdForceFontExist,
    fdNoFaceSel,
    fdNoOEMFonts,
    fdNoSimulations,
    fdNoSizeSel,
    fdNoStyleSel,
    fdNoVectorFonts,
    fdShowHelp,
    fdWysiwyg,
    fdLimitSize,
    fdScalableOnly,
    fdApplyButton
};
using TFontDialogOptions = Set<TFontDialogOption>;

// The font dialog: starts from Font and, on OK, leaves the chosen name, size and style in it; with
// fdEffects (the default) also the colour, chosen among the sixteen basic colours beside underline and
// strike-out (a colour that is not one of them stays unless another is chosen).
class TFontDialog : public TCommonDialog {
public:
    explicit TFontDialog(TComponent* AOwner);
    ~TFontDialog() override;
    AnsiString ClassName() const override { return "TFontDialog"; }
    bool Execute() override;
    TFont* GetFont() const { return FFont.get(); }
    void SetFont(TFont* Value) { FFont->Assign(Value); }
    TFontDialogOptions GetOptions() const { return FOptions; }
    void SetOptions(TFontDialogOptions Value) { FOptions = Value; }
    int GetMinFontSize() const { return FMinFontSize; }
    void SetMinFontSize(int Value) { FMinFontSize = Value; }
    int GetMaxFontSize() const { return FMaxFontSize; }
    void SetMaxFontSize(int Value) { FMaxFontSize = Value; }

private:
    std::unique_ptr<TFont> FFont;
    TFontDialogOptions FOptions{fdEffects};
    int FMinFontSize = 0;
    int FMaxFontSize = 0;
};

enum TColorDialogOption : uint8_t { cdFullOpen, cdPreventFullOpen, cdShowHelp, cdSolidColor, cdAnyColor };
using TColorDialogOptions = Set<TColorDialogOption>;

// The colour dialog: starts from Color and, on OK, leaves the chosen colour in it (an RGB colour).
// CustomColors holds "ColorA=RRGGBB" … "ColorP=RRGGBB" lines for the dialog's custom colours.
class TColorDialog : public TCommonDialog {
public:
    explicit TColorDialog(TComponent* AOwner);
    ~TColorDialog() override;
    AnsiString ClassName() const override { return "TColorDialog"; }
    bool Execute() override;
    TColor GetColor() const { return FColor; }
    void SetColor(TColor Value) { FColor = Value; }
    TStrings* GetCustomColors() const { return FCustomColors.get(); }
    TColorDialogOptions GetOptions() const { return FOptions; }
    void SetOptions(TColorDialogOptions Value) { FOptions = Value; }

private:
    TColor FColor = clBlack;
    std::unique_ptr<TStringList> FCustomColors;
    TColorDialogOptions FOptions;
};

namespace Dialogs {

// The filter in the standard file controls' form: one "Description (pattern pattern)" per pair of the
// framework's "Description|Patterns|..." filter (a description that already ends with its patterns in
// that form is kept as it is).
std::vector<AnsiString> QtNameFilters(const AnsiString& Filter);

// Test hook: answers every common dialog's Execute instead of showing it (see the unit comment).
inline std::function<bool(TCommonDialog* Dialog)> DialogHook;
// Test hook: cancels the common dialog that is showing, as its Cancel button does; from any thread.
// False when none shows.
bool CancelRunningDialog();

// A modal message dialog with the icon and caption of DlgType ("Warning", "Error", "Information",
// "Confirm", or the application's title for mtCustom) and one button per member of Buttons; returns the
// mr value of the button chosen. Enter chooses the default button (OK, else Yes, else Retry), Escape and
// closing the Cancel button (else No, else OK). Asks Windows::MessageBoxHook instead when it is set.
int MessageDlg(const AnsiString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx);
// The same at a screen position (X and Y -1: centred on the screen).
int MessageDlgPos(const AnsiString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx, int X,
                  int Y);
// An OK box captioned with the application's title.
void ShowMessage(const AnsiString& Msg);
// The dialog MessageDlg shows, for callers that change it before ShowModal; the caller owns it.
TForm* CreateMessageDialog(const AnsiString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons);

} // namespace Dialogs
