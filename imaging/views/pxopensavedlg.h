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
#include "platform/gui/dialogs.h"
#include "platform/gui/extctrls.h"
#include "platform/gui/forms.h"
#include "platform/gui/stdctrls.h"

#include <cstdint>
#include <memory>

// The look of the preview view.
enum TPxDBorderStyle : uint8_t { pxpsDefault, pxpsCropped, pxpsCropShadow };
enum TPxSaveDlgOptItem : uint8_t { sdShowPreview, sdShowAdvanced };
using TPxSaveDlgOpt = Set<TPxSaveDlgOptItem>;

// The base of the image file dialogs: the settings every dialog of the kind has, and the platform
// dialog while one runs.
class TPxCommonDialog : public TComponent {
public:
    explicit TPxCommonDialog(TComponent* AOwner);
    ~TPxCommonDialog() override;
    AnsiString ClassName() const override { return "TPxCommonDialog"; }

    virtual bool Execute() = 0;

    bool GetCtl3D() const { return FCtl3D; }
    void SetCtl3D(bool Value) { FCtl3D = Value; }
    int32_t GetHelpContext() const { return FHelpContext; }
    void SetHelpContext(int32_t Value) { FHelpContext = Value; }
    const TNotifyEvent& GetOnClose() const { return FOnClose; }
    void SetOnClose(TNotifyEvent Value) { FOnClose = std::move(Value); }
    const TNotifyEvent& GetOnShow() const { return FOnShow; }
    void SetOnShow(TNotifyEvent Value) { FOnShow = std::move(Value); }
    TMsgLanguage GetMsgLanguage() const { return FMsgLanguage; }
    void SetMsgLanguage(TMsgLanguage Value) { FMsgLanguage = Value; }
    bool GetShowPlacesBar() const { return FShowPlacesBar; }
    void SetShowPlacesBar(bool Value) { FShowPlacesBar = Value; }
    bool GetExtendedDialog() const { return FExtendedDialog; }
    void SetExtendedDialog(bool Value) { FExtendedDialog = Value; }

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
    bool FCtl3D = true;
    int32_t FHelpContext = 0;
    TNotifyEvent FOnClose;
    TNotifyEvent FOnShow;
    TMsgLanguage FMsgLanguage = msSystem;
    bool FShowPlacesBar = true;
    bool FExtendedDialog = true;
};

class TOpenPxImageDialog : public TPxCommonDialog {
public:
    explicit TOpenPxImageDialog(TComponent* AOwner);
    ~TOpenPxImageDialog() override;
    AnsiString ClassName() const override { return "TOpenPxImageDialog"; }

    bool Execute() override;

    // ---- Settings ----
    const AnsiString& GetDefaultExt() const { return FDefaultExt; }
    void SetDefaultExt(const AnsiString& Value) { FDefaultExt = Value; }
    // While the dialog runs, the current path in the platform dialog; otherwise FileName.
    AnsiString GetFileName() const;
    // While the dialog runs, the text of the file name field; otherwise FileName.
    AnsiString GetFileName2() const;
    void SetFileName(const AnsiString& Value) { FFileName = Value; }
    const AnsiString& GetFilter() const { return FFilter; }
    void SetFilter(const AnsiString& Value) { FFilter = Value; }
    // While the dialog runs, the file type in use; otherwise FilterIndex.
    int32_t GetFilterIndex() const;
    void SetFilterIndex(int32_t Value) { FFilterIndex = Value; }
    const AnsiString& GetInitialDir() const { return FInitialDir; }
    // Drops one trailing path delimiter (not the one of a root folder).
    void SetInitialDir(const AnsiString& Value);
    TOpenOptions GetOptions() const { return FOptions; }
    void SetOptions(TOpenOptions Value) { FOptions = Value; }
    const AnsiString& GetTitle() const { return FTitle; }
    void SetTitle(const AnsiString& Value) { FTitle = Value; }
    bool GetAutoSetFilter() const { return FAutoSetFilter; }
    void SetAutoSetFilter(bool Value) { FAutoSetFilter = Value; }
    bool GetAlwaysAnimate() const { return FAlwaysAnimate; }
    void SetAlwaysAnimate(bool Value) { FAlwaysAnimate = Value; }
    TPxDBorderStyle GetPreviewBorderStyle() const { return FPreviewBorderStyle; }
    void SetPreviewBorderStyle(TPxDBorderStyle Value);
    bool GetAutoAdjustDPI() const { return FAutoAdjustDPI; }
    void SetAutoAdjustDPI(bool Value) { FAutoAdjustDPI = Value; }
    bool GetFilteredAdjustDPI() const { return FFilteredAdjustDPI; }
    void SetFilteredAdjustDPI(bool Value) { FFilteredAdjustDPI = Value; }
    TResampleFilter GetZoomFilter() const;
    void SetZoomFilter(TResampleFilter Value);

    const TCloseQueryEvent& GetOnCanClose() const { return FOnCanClose; }
    void SetOnCanClose(TCloseQueryEvent Value) { FOnCanClose = std::move(Value); }
    const TNotifyEvent& GetOnFolderChange() const { return FOnFolderChange; }
    void SetOnFolderChange(TNotifyEvent Value) { FOnFolderChange = std::move(Value); }
    const TNotifyEvent& GetOnSelectionChange() const { return FOnSelectionChange; }
    void SetOnSelectionChange(TNotifyEvent Value) { FOnSelectionChange = std::move(Value); }
    const TNotifyEvent& GetOnTypeChange() const { return FOnTypeChange; }
    void SetOnTypeChange(TNotifyEvent Value) { FOnTypeChange = std::move(Value); }

    // ---- Public state ----
    TStringList* GetHistoryList() const { return FHistoryList.get(); }
    void SetHistoryList(TStrings* Value);
    // The chosen files, filled when OK is accepted.
    TStringList* GetFiles() const { return FFiles.get(); }
    // Pairs of description and patterns ("|"-separated) added to the registry's.
    const AnsiString& GetExtraFilter() const { return FExtraFilter; }
    void SetExtraFilter(const AnsiString& Value) { FExtraFilter = Value; }
    bool GetShowAVIFilter() const { return FShowAVIFilter; }
    void SetShowAVIFilter(bool Value) { FShowAVIFilter = Value; }
    bool GetPreviewEnabled() const { return FPreviewEnabled; }
    void SetPreviewEnabled(bool Value) { FPreviewEnabled = Value; }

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
    int32_t GetFrameCount() const { return FFrameCount; }

protected:
    virtual bool IsSaveDialog() const { return false; }
    // Runs the platform dialog; true when the user chose OK.
    bool DoExecute(bool Save);
    void SetDialogTexts();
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
    const AnsiString& GetCurrentPattern() const { return FCurrentPattern; }

private:
    void TypeChanged();
    bool FileOk();
    void CollectFiles(TPanelFileDialog& Dialog);
    // Makes the preview of an existing file; false when it failed.
    bool MakePreview(const AnsiString& Name);
    // Whether a file previews as frames in the thumbnail view (Ext: its lower-case extension).
    bool IsMultiFrame(const AnsiString& Name, const AnsiString& Ext) const;
    void PreviewFrames(const AnsiString& Name, const AnsiString& Ext);
    static bool GifReadable();
    void EmptyPreview();

    AnsiString FDefaultExt;
    AnsiString FFileName;
    AnsiString FFilter;
    int32_t FFilterIndex = 1;
    AnsiString FInitialDir;
    TOpenOptions FOptions{ofHideReadOnly};
    AnsiString FTitle;
    bool FAutoSetFilter = true;
    bool FAlwaysAnimate = false;
    TPxDBorderStyle FPreviewBorderStyle = pxpsDefault;
    bool FAutoAdjustDPI = false;
    bool FFilteredAdjustDPI = false;
    TCloseQueryEvent FOnCanClose;
    TNotifyEvent FOnFolderChange;
    TNotifyEvent FOnSelectionChange;
    TNotifyEvent FOnTypeChange;
    std::unique_ptr<TStringList> FHistoryList;
    std::unique_ptr<TStringList> FFiles;
    AnsiString FExtraFilter;
    bool FShowAVIFilter = true;
    bool FPreviewEnabled = true;
    // While the dialog runs.
    bool FBusy = false;
    int32_t FRunningFilterIndex = 1;
    AnsiString FCurrentPattern;
    int64_t FFileSize = 0;
    int32_t FFrameCount = 0;
    // The template's placeholder width in pixels (the platform's may be wider).
    int32_t FPlaceholderWidth = 0;
    TPxImageIO* FPxImageIO;
    TPxImageMIO* FPxImageMIO;
};

class TSavePxImageDialog : public TOpenPxImageDialog {
public:
    explicit TSavePxImageDialog(TComponent* AOwner);
    ~TSavePxImageDialog() override;
    AnsiString ClassName() const override { return "TSavePxImageDialog"; }

    bool Execute() override;

    TPxSaveDlgOpt GetExOptions() const { return FExOptions; }
    void SetExOptions(TPxSaveDlgOpt Value) { FExOptions = Value; }
    TComponent* GetAttachedPxImageIO() const { return FAttached; }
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

    TPxSaveDlgOpt FExOptions{sdShowPreview, sdShowAdvanced};
    TComponent* FAttached = nullptr;
    std::unique_ptr<TIOParamsVals> FParamsCopy;
};

namespace Pxopensavedlg {
// Installs the dialogs as the image I/O component's opener (Pximageio::PxIOFileDialog).
void InstallImageFileDialogs();
} // namespace Pxopensavedlg
