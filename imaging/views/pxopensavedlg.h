// Kelvor image library: the image open and save dialogs.
//
// TOpenPxImageDialog and TSavePxImageDialog run the platform's file dialog (TPanelFileDialog) with
// panels of their own: a preview of the selected file (an image view with a zoom list, or for
// multi-frame files a thumbnail view with a play button), a few lines about the image (size,
// resolution, colours, file and memory size, format) and, in the save dialog, an Advanced button that
// opens the save-parameter pages for the chosen format. The filter list comes from the format registry.
//
//     TOpenPxImageDialog dlg(owner);
//     dlg.SetInitialDir(dir);
//     if (dlg.Execute()) io->LoadFromFile(dlg.GetFileName());
//
// The image I/O component opens them through the opener that InstallImageFileDialogs puts into
// Pximageio::PxIOFileDialog (the image view unit does so at start-up).
//
// Threads: window thread only; the previews load synchronously.
#pragma once

#include "imaging/core/pxdefs.h"
#include "imaging/io/pximageio.h"
#include "imaging/io/pxmio.h"
#include "imaging/views/pximageview.h"
#include "imaging/views/pxmview.h"
#include "platform/gui/buttons.h"
#include "platform/gui/comctrls_progress.h"
#include "platform/gui/controlparts.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/extctrls.h"
#include "platform/gui/forms.h"
#include "platform/gui/stdctrls.h"

#include <cstdint>
#include <memory>

// The look of the preview view.
enum TPxDBorderStyle : uint8_t { pxpsDefault, pxpsCropped, pxpsCropShadow };
const TTypeInfo* TypeInfo(const TPxDBorderStyle*);
enum TPxSaveDlgOptItem : uint8_t { sdShowPreview, sdShowAdvanced };
const TTypeInfo* TypeInfo(const TPxSaveDlgOptItem*);
using TPxSaveDlgOpt = Set<TPxSaveDlgOptItem>;

// What the published properties of every image file dialog choose.
struct TPxCommonDialogOptions {
    bool Ctl3D = true;
    int32_t HelpContext = 0;
    TMsgLanguage MsgLanguage = msSystem;
    bool ShowPlacesBar = true;
    bool ExtendedDialog = true;
    bool operator==(const TPxCommonDialogOptions&) const = default;
};

// The handlers a program assigned to every image file dialog.
struct TPxCommonDialogEvents {
    TEventSlot<TNotifyEvent> OnClose;
    TEventSlot<TNotifyEvent> OnShow;
    bool operator==(const TPxCommonDialogEvents&) const = default;
};

// The base of the image file dialogs: the settings every dialog of the kind has, and the platform
// dialog while one runs.
class TPxCommonDialog : public TComponent {
    KELVOR_PUBLISHED(TPxCommonDialog)

public:
    explicit TPxCommonDialog(TComponent* AOwner);
    ~TPxCommonDialog() override;
    AnsiString ClassName() const override { return "TPxCommonDialog"; }

    virtual bool Execute() = 0;

    bool GetCtl3D() const { return FCommonParts.Options().Ctl3D; }
    void SetCtl3D(bool Value) { FCommonParts.Set(KELVOR_PART(Options.Ctl3D), Value, "SetCtl3D", pcNone); }
    int32_t GetHelpContext() const { return FCommonParts.Options().HelpContext; }
    void SetHelpContext(int32_t Value) {
        FCommonParts.Set(KELVOR_PART(Options.HelpContext), Value, "SetHelpContext", pcNone);
    }
    const TNotifyEvent& GetOnClose() const { return FCommonParts.Events().OnClose.Get(); }
    void SetOnClose(TNotifyEvent Value) {
        FCommonParts.Set(KELVOR_PART(Events.OnClose), std::move(Value), "SetOnClose");
    }
    const TNotifyEvent& GetOnShow() const { return FCommonParts.Events().OnShow.Get(); }
    void SetOnShow(TNotifyEvent Value) {
        FCommonParts.Set(KELVOR_PART(Events.OnShow), std::move(Value), "SetOnShow");
    }
    TMsgLanguage GetMsgLanguage() const { return FCommonParts.Options().MsgLanguage; }
    void SetMsgLanguage(TMsgLanguage Value) {
        FCommonParts.Set(KELVOR_PART(Options.MsgLanguage), Value, "SetMsgLanguage", pcNone);
    }
    bool GetShowPlacesBar() const { return FCommonParts.Options().ShowPlacesBar; }
    void SetShowPlacesBar(bool Value) {
        FCommonParts.Set(KELVOR_PART(Options.ShowPlacesBar), Value, "SetShowPlacesBar", pcNone);
    }
    bool GetExtendedDialog() const { return FCommonParts.Options().ExtendedDialog; }
    void SetExtendedDialog(bool Value) {
        FCommonParts.Set(KELVOR_PART(Options.ExtendedDialog), Value, "SetExtendedDialog", pcNone);
    }

    // The platform dialog while it runs (null otherwise), for tests and automation.
    TPanelFileDialog* GetRunningDialog() const { return FRunning; }
    // The dialog window while the dialog runs (null otherwise).
    TForm* GetDialogForm() const;

protected:
    virtual void DoClose();
    virtual void DoShow();

    TPanelFileDialog* FRunning = nullptr;
    // "IDD_PXTEMPLATE" (room for the preview) or "IDD_PXTEMPLATE1" (none); empty: no template.
    AnsiString FTemplateName;

private:
    // The settings and handlers every image file dialog has. The dialog draws nothing until it runs:
    // its parts have no repaint, and the setters change nothing shown.
    TControlParts<TPxCommonDialogOptions, TNoPart, TNoPart, TPxCommonDialogEvents> FCommonParts{this, {}};
};

// What the open dialog's published properties choose (the save dialog's too).
struct TPxOpenDialogOptions {
    AnsiString DefaultExt;
    AnsiString FileName;
    AnsiString Filter;
    int32_t FilterIndex = 1;
    AnsiString InitialDir;
    TOpenOptions Options{ofHideReadOnly};
    AnsiString Title;
    bool AutoSetFilter = true;
    bool AlwaysAnimate = false;
    TPxDBorderStyle PreviewBorderStyle = pxpsDefault;
    bool AutoAdjustDPI = false;
    bool FilteredAdjustDPI = false;
    // Pairs of description and patterns ("|"-separated) added to the registry's.
    AnsiString ExtraFilter;
    bool ShowAVIFilter = true;
    bool PreviewEnabled = true;
    bool operator==(const TPxOpenDialogOptions&) const = default;
};

// What a running dialog keeps: whether a preview is being made, the file type in use with its
// patterns, the previewed file's size and frames, and the template's placeholder width in pixels (the
// platform's may be wider).
struct TPxOpenDialogRun {
    bool Busy = false;
    int32_t FilterIndex = 1;
    AnsiString CurrentPattern;
    int64_t FileSize = 0;
    int32_t FrameCount = 0;
    int32_t PlaceholderWidth = 0;
    bool operator==(const TPxOpenDialogRun&) const = default;
};

// The handlers a program assigned to the open dialog.
struct TPxOpenDialogEvents {
    TEventSlot<TCloseQueryEvent> OnCanClose;
    TEventSlot<TNotifyEvent> OnFolderChange;
    TEventSlot<TNotifyEvent> OnSelectionChange;
    TEventSlot<TNotifyEvent> OnTypeChange;
    bool operator==(const TPxOpenDialogEvents&) const = default;
};

class TOpenPxImageDialog : public TPxCommonDialog {
    KELVOR_PUBLISHED(TOpenPxImageDialog)

public:
    explicit TOpenPxImageDialog(TComponent* AOwner);
    ~TOpenPxImageDialog() override;
    AnsiString ClassName() const override { return "TOpenPxImageDialog"; }

    bool Execute() override;

    // ---- Settings ----
    const AnsiString& GetDefaultExt() const { return FParts.Options().DefaultExt; }
    void SetDefaultExt(const AnsiString& Value) {
        FParts.Set(KELVOR_PART(Options.DefaultExt), Value, "SetDefaultExt", pcNone);
    }
    // While the dialog runs, the current path in the platform dialog; otherwise FileName.
    AnsiString GetFileName() const;
    // While the dialog runs, the text of the file name field; otherwise FileName.
    AnsiString GetFileName2() const;
    void SetFileName(const AnsiString& Value) {
        FParts.Set(KELVOR_PART(Options.FileName), Value, "SetFileName", pcNone);
    }
    const AnsiString& GetFilter() const { return FParts.Options().Filter; }
    void SetFilter(const AnsiString& Value) {
        FParts.Set(KELVOR_PART(Options.Filter), Value, "SetFilter", pcNone);
    }
    // While the dialog runs, the file type in use; otherwise FilterIndex.
    int32_t GetFilterIndex() const;
    void SetFilterIndex(int32_t Value) {
        FParts.Set(KELVOR_PART(Options.FilterIndex), Value, "SetFilterIndex", pcNone);
    }
    const AnsiString& GetInitialDir() const { return FParts.Options().InitialDir; }
    // Drops one trailing path delimiter (not the one of a root folder).
    void SetInitialDir(const AnsiString& Value);
    TOpenOptions GetOptions() const { return FParts.Options().Options; }
    void SetOptions(TOpenOptions Value) {
        FParts.Set(KELVOR_PART(Options.Options), Value, "SetOptions", pcNone);
    }
    const AnsiString& GetTitle() const { return FParts.Options().Title; }
    void SetTitle(const AnsiString& Value) {
        FParts.Set(KELVOR_PART(Options.Title), Value, "SetTitle", pcNone);
    }
    bool GetAutoSetFilter() const { return FParts.Options().AutoSetFilter; }
    void SetAutoSetFilter(bool Value) {
        FParts.Set(KELVOR_PART(Options.AutoSetFilter), Value, "SetAutoSetFilter", pcNone);
    }
    bool GetAlwaysAnimate() const { return FParts.Options().AlwaysAnimate; }
    void SetAlwaysAnimate(bool Value) {
        FParts.Set(KELVOR_PART(Options.AlwaysAnimate), Value, "SetAlwaysAnimate", pcNone);
    }
    TPxDBorderStyle GetPreviewBorderStyle() const { return FParts.Options().PreviewBorderStyle; }
    void SetPreviewBorderStyle(TPxDBorderStyle Value);
    bool GetAutoAdjustDPI() const { return FParts.Options().AutoAdjustDPI; }
    void SetAutoAdjustDPI(bool Value) {
        FParts.Set(KELVOR_PART(Options.AutoAdjustDPI), Value, "SetAutoAdjustDPI", pcNone);
    }
    bool GetFilteredAdjustDPI() const { return FParts.Options().FilteredAdjustDPI; }
    void SetFilteredAdjustDPI(bool Value) {
        FParts.Set(KELVOR_PART(Options.FilteredAdjustDPI), Value, "SetFilteredAdjustDPI", pcNone);
    }
    TResampleFilter GetZoomFilter() const;
    void SetZoomFilter(TResampleFilter Value);

    const TCloseQueryEvent& GetOnCanClose() const { return FParts.Events().OnCanClose.Get(); }
    void SetOnCanClose(TCloseQueryEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnCanClose), std::move(Value), "SetOnCanClose");
    }
    const TNotifyEvent& GetOnFolderChange() const { return FParts.Events().OnFolderChange.Get(); }
    void SetOnFolderChange(TNotifyEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnFolderChange), std::move(Value), "SetOnFolderChange");
    }
    const TNotifyEvent& GetOnSelectionChange() const { return FParts.Events().OnSelectionChange.Get(); }
    void SetOnSelectionChange(TNotifyEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnSelectionChange), std::move(Value), "SetOnSelectionChange");
    }
    const TNotifyEvent& GetOnTypeChange() const { return FParts.Events().OnTypeChange.Get(); }
    void SetOnTypeChange(TNotifyEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnTypeChange), std::move(Value), "SetOnTypeChange");
    }

    // ---- Public state ----
    TStringList* GetHistoryList() const { return FHistoryList.get(); }
    void SetHistoryList(TStrings* Value);
    // The chosen files, filled when OK is accepted.
    TStringList* GetFiles() const { return FFiles.get(); }
    const AnsiString& GetExtraFilter() const { return FParts.Options().ExtraFilter; }
    void SetExtraFilter(const AnsiString& Value) {
        FParts.Set(KELVOR_PART(Options.ExtraFilter), Value, "SetExtraFilter", pcNone);
    }
    bool GetShowAVIFilter() const { return FParts.Options().ShowAVIFilter; }
    void SetShowAVIFilter(bool Value) {
        FParts.Set(KELVOR_PART(Options.ShowAVIFilter), Value, "SetShowAVIFilter", pcNone);
    }
    bool GetPreviewEnabled() const { return FParts.Options().PreviewEnabled; }
    void SetPreviewEnabled(bool Value) {
        FParts.Set(KELVOR_PART(Options.PreviewEnabled), Value, "SetPreviewEnabled", pcNone);
    }

    // The filter list from the format registry: readable rows for the open dialog (after an "All
    // graphics" entry with every pattern), writable rows for the save dialog.
    AnsiString BuildStrFilter();
    // The placeholder of the platform's standard controls in the dialog window (empty when not running).
    virtual TRect GetStaticRect() const;
    // Applies the zoom list's choice to the preview.
    virtual void SetZoom();
    // Fills the info lines from a file's parameters (null: empties them) for Frames frames.
    void ShowIOParams(const TIOParamsVals* Params);

    // ---- Owned controls (by their names in the dialog) ----
    TPanel* InfoPanel;
    TLabel* InfoLabel1;
    TLabel* InfoLabel2;
    TButton* AdvancedButton;
    TCheckBox* PreviewCheck;
    TPanel* PicturePanel;
    TLabel* PicLabel1;
    TLabel* PicLabel2;
    TLabel* PicLabel3;
    TComboBox* ZoomCombo;
    TSpeedButton* PreviewButton;
    TSpeedButton* PlayButton;
    TPxImageView* PxImageView;
    TPxImageMView* PxImageMView;
    TProgressBar* ProgressBar;
    TPxImageIO* GetPreviewIO() const { return FPxImageIO; }
    TPxImageMIO* GetPreviewMIO() const { return FPxImageMIO; }
    int32_t GetFrameCount() const { return FRun.FrameCount; }

protected:
    // Reads the file name field's style that older forms stored (the field is always an edit here).
    void DefineProperties(TFiler* Filer) override;
    virtual bool IsSaveDialog() const { return false; }
    // Runs the platform dialog; true when the user chose OK.
    bool DoExecute(bool Save);
    // Puts the words of the dialog's language on its controls, and fits the controls to them.
    void SetDialogTexts();
    // The widths the preview check box and the Advanced button were drawn with; they grow to their words.
    static constexpr int PreviewCheckWidth = 80;
    static constexpr int AdvancedWidth = 75;
    virtual void DoCanClose(bool& CanClose);
    virtual void DoSelectionChange();
    virtual void DoFolderChange();
    virtual void DoTypeChange();
    void DoClose() override;
    void DoShow() override;
    void DoCheckPreview(TObject* Sender);
    void ZoomComboChange(TObject* Sender);
    void PxImageIOProgress(TObject* Sender, int32_t per);
    void ImageSelect(TObject* Sender, int32_t idx);
    void PlayClick(TObject* Sender);
    void PreviewClick(TObject* Sender);
    // The patterns of filter Index (counting from 1) of the running filter; empty when there is none.
    AnsiString FilterPatterns(int32_t Index) const;
    // The current filter's patterns.
    const AnsiString& GetCurrentPattern() const { return FRun.CurrentPattern; }

private:
    void TypeChanged();
    bool FileOk();
    void CollectFiles(TPanelFileDialog& Dialog);
    // Makes the preview of an existing file; false when it cannot be read (Why: the reason, when
    // known).
    bool MakePreview(const AnsiString& Name, AnsiString& Why);
    // Whether a file previews as frames in the thumbnail view (Ext: its lower-case extension).
    bool IsMultiFrame(const AnsiString& Name, const AnsiString& Ext) const;
    void PreviewFrames(const AnsiString& Name, const AnsiString& Ext);
    static bool GifReadable();
    void EmptyPreview();
    // Styles the preview view for a border style.
    void ApplyPreviewBorderStyle(TPxDBorderStyle Value);

    // The published settings and the handlers of the open (and save) dialog; like the common ones,
    // parts with no repaint.
    TControlParts<TPxOpenDialogOptions, TNoPart, TNoPart, TPxOpenDialogEvents> FParts{this, {}};
    TPxOpenDialogRun FRun;
    std::unique_ptr<TStringList> FHistoryList;
    std::unique_ptr<TStringList> FFiles;
    // The preview's loaders (owned as components).
    TPxImageIO* FPxImageIO;
    TPxImageMIO* FPxImageMIO;
};

// The save dialog's own settings: what it shows beside the open dialog's controls, and the component whose
// picture and parameters it saves (its I/O component, or a view's).
struct TPxSaveDialogOptions {
    TPxSaveDlgOpt ExOptions{sdShowPreview, sdShowAdvanced};
    TComponent* Attached = nullptr;
    bool operator==(const TPxSaveDialogOptions&) const = default;
};

class TSavePxImageDialog : public TOpenPxImageDialog {
    KELVOR_PUBLISHED(TSavePxImageDialog)

public:
    explicit TSavePxImageDialog(TComponent* AOwner);
    ~TSavePxImageDialog() override;
    AnsiString ClassName() const override { return "TSavePxImageDialog"; }

    bool Execute() override;

    TPxSaveDlgOpt GetExOptions() const { return FSaveParts.Options().ExOptions; }
    void SetExOptions(TPxSaveDlgOpt Value) {
        FSaveParts.Set(KELVOR_PART(Options.ExOptions), Value, "SetExOptions", pcNone);
    }
    TComponent* GetAttachedPxImageIO() const { return FSaveParts.Options().Attached; }
    // Takes a TPxImageIO, a TPxImageMIO, a TPxImageView or a TPxImageMView; anything else (and null) is
    // ignored.
    void SetAttachedPxImageIO(TComponent* Value);
    // Puts the current filter's extension on the name in the file name field.
    virtual void SetFileNameExt();
    // The copy of the attached parameters taken when the dialog started.
    TIOParamsVals* GetParamsCopy() const { return FParamsCopy.get(); }

protected:
    bool IsSaveDialog() const override { return true; }
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void DoTypeChange() override;
    void DoAdvanced(TObject* Sender);

private:
    // The attached multi-image component, or the thumbnail view's; null for the others.
    TPxImageMIO* AttachedMIO() const;
    // The attached object's parameters (of image 0 for a multi-image one); null when it has none.
    TIOParamsVals* AttachedParams() const;

    // The save dialog's settings; like the open dialog's, parts with no repaint.
    TControlParts<TPxSaveDialogOptions> FSaveParts{this, {}};
    std::unique_ptr<TIOParamsVals> FParamsCopy;
};

namespace Pxopensavedlg {
// Installs the dialogs as the image I/O component's opener (Pximageio::PxIOFileDialog).
void InstallImageFileDialogs();
} // namespace Pxopensavedlg
