// Kelvor image library: multi-image file input and output for a view that holds a list of images.
//
// TPxImageMIO does for the thumbnail view what TPxImageIO does for one image: it loads every frame of
// a GIF file, every page of a TIFF file or every frame of an AVI video into the view, saves all images
// of the view as one such file, and keeps one parameter record (TIOParamsVals) per view image, in the
// view's order. The records follow the view through its bitmap-change callbacks: an insertion copies
// the record at that place (or the last one), a deletion removes the record, a moved image takes its
// record along; afterwards every record's TIFF_ImageIndex and GIF_ImageIndex equal its position.
//
//     TPxImageMIO mio(nullptr);
//     mio.SetAttachedMView(view);          // a TPxMultiImageView (the thumbnail view)
//     mio.LoadFromFile("pages.tif");       // the pages go in front of the selected image
//     mio.GetParams(0)->TIFF_Compression = ioTIFF_G4FAX;
//     mio.SaveToFile("copy.tif");
//
// The frames go through the format table: the format's reader, writer and multi-image insertion, and
// its frame rules (which frame to read, how long it shows, its background, how a save ends). Every load
// and save runs in one frame with one error policy: Aborting is cleared at the start (the application
// may set it, typically from OnProgress, to stop between frames); a codec that fails sets it and the
// image of the failed frame leaves the view again (earlier frames stay); an exception sets it too, and
// goes on to the caller after DoFinishWork. Completion (DoFinishWork) is signalled by every save and
// by the AVI load, also without a view or images, and by the GIF and TIFF loads when a view is
// attached. Saves to a file write a temporary file renamed over the target only when every frame was
// written, so a failing save leaves the old file as it was.
//
// The dialogs belong to the image views library, which installs their openers here (Pxmio::
// PxMIOFileDialog and Pxmio::PxMIOPreviewsDialog); while none is installed ExecuteOpenDialog and
// ExecuteSaveDialog answer "" and DoPreviews false.
//
// Scanned pages go into the view too: Acquire runs a modal multi-page acquisition, AcquireOpen opens a
// modeless connection that delivers pages as the source sends them. Each page is inserted at the
// insert position (the selected image, or the end when none is selected, when the acquisition starts),
// which moves on by one a page, so the pages keep their order.
//
// Threads: window thread only.
#pragma once

#include "imaging/io/pximageio.h"

#include <functional>
#include <memory>
#include <vector>

class TPxImageMIO;

namespace Pxmio {

// What ExecuteOpenDialog and ExecuteSaveDialog hand the dialog: the folder and file shown first,
// whether a multi-frame preview plays at once, the filter chosen first (counted from 1) and further
// filter pairs ("description|pattern|...") added to the dialog's list.
struct TPxMIODialogArgs {
    AnsiString InitialDir;
    AnsiString InitialFileName;
    bool AlwaysAnimate = false;
    int32_t FilterIndex = 1;
    AnsiString ExtraFilters;
};

// Runs the image open dialog (Save false) or the save dialog (Save true; it edits MIO's records) for
// MIO, with MIO's AutoAdjustDPI, FilteredAdjustDPI and MsgLanguage; the chosen file name, "" on cancel.
using TPxMIOFileDialog = std::function<AnsiString(TPxImageMIO* MIO, bool Save, const TPxMIODialogArgs& Args)>;
extern TPxMIOFileDialog PxMIOFileDialog;

// Shows the save-parameters dialog for a copy of Bitmap with Params (the pages pp), with MIO's dialog
// settings (PreviewsParams, SimplifiedParamsDialogs, DefaultDitherMethod, MsgLanguage, PreviewFont);
// true when the user chose OK (Params then hold the choice), false otherwise or when the pages are
// refused.
using TPxMIOPreviewsDialog =
    std::function<bool(TPxImageMIO* MIO, TBitmap* Bitmap, TIOParamsVals* Params, TPreviewParams pp)>;
extern TPxMIOPreviewsDialog PxMIOPreviewsDialog;

// The largest frame the resolution equalisation makes (pixels, and the longer side).
constexpr int64_t MaxAdjustedPixels = int64_t(1) << 28;
constexpr int32_t MaxAdjustedSide = 1000000;

// Resamples a frame whose horizontal and vertical resolution differ (Params.DpiX, DpiY) so that both
// become the larger one along the frame's shorter side: a frame wider than high grows in height, any
// other in width; Params get the new size and resolution. Filtered: a 24-bit bilinear resample, else
// a nearest-pixel stretch in the frame's own format. Null (frame and Params unchanged) when the
// resolutions are equal or not both positive, or when the result would pass the limits above.
std::unique_ptr<TPxBitmap> AdjustFrameDPI(TPxBitmap& Frame, TIOParamsVals& Params, bool Filtered);

} // namespace Pxmio

class TPxImageMIO : public TComponent {
    KELVOR_PUBLISHED(TPxImageMIO)

public:
    explicit TPxImageMIO(TComponent* AOwner);
    ~TPxImageMIO() override;
    AnsiString ClassName() const override { return "TPxImageMIO"; }

    // ---- The view ----
    TPxView* GetAttachedMView() const { return FAttachedMView; }
    // Leaves the old view; a new one must be a TPxMultiImageView (EInvalidCast otherwise, and nothing
    // is attached). Records are appended until there is one per view image; surplus records stay.
    void SetAttachedMView(TPxView* Value);
    // The view's Update, then its ImageChange.
    void Update();

    // ---- Parameter records ----
    // The record of view image Index, null outside 0 .. ParamsCount - 1.
    TIOParamsVals* GetParams(int32_t Index) const;
    int32_t GetParamsCount() const { return int32_t(FParams.size()); }
    // A new record at Index (appended at or past the end), a copy of the record there or of the last.
    void InsertIOParam(int32_t Index);
    void RemoveIOParam(int32_t Index);
    // The record at Index goes to NewIndex (both within the list), as its image moved in the view.
    void MoveIOParam(int32_t Index, int32_t NewIndex);
    // Every record after the first takes the first one's compression settings.
    void DuplicateCompressionInfo();

    // ---- Load and save ----
    // By extension (letter case ignored): ".gif", ".tif" or ".tiff", ".avi"; any other does nothing.
    void LoadFromFile(const AnsiString& FileName);
    void SaveToFile(const AnsiString& FileName);
    // The frames go in front of the selected image (at the top when none is selected).
    void LoadFromFileGif(const AnsiString& FileName);
    void LoadFromStreamGif(TStream* Stream);
    void LoadFromFileTIFF(const AnsiString& FileName);
    void LoadFromStreamTIFF(TStream* Stream);
    void LoadFromFileAVI(const AnsiString& FileName);
    // Every view image in order, image i with record i.
    void SaveToFileGif(const AnsiString& FileName);
    void SaveToStreamGif(TStream* Stream);
    void SaveToFileTIFF(const AnsiString& FileName);
    void SaveToStreamTIFF(TStream* Stream);
    void SaveToFileAVI(const AnsiString& FileName);

    // ---- Dialogs ----
    // The save-parameters dialog for the selected image (image 0 is selected when none is) with the
    // record of Index (of image 0 when Index < 0). With Index < 0 and OK, every image takes the first
    // image's compression settings. True on OK; false without a view, a picture or the dialog.
    bool DoPreviews(int32_t Index, TPreviewParams pp);
    // The chosen file name, "" on cancel or while the dialogs are not installed.
    AnsiString ExecuteOpenDialog(const AnsiString& InitialDir, const AnsiString& InitialFileName,
                                 bool AlwaysAnimate, int32_t FilterIndex, const AnsiString& ExtraFilters);
    AnsiString ExecuteSaveDialog(const AnsiString& InitialDir, const AnsiString& InitialFileName,
                                 bool AlwaysAnimate, int32_t FilterIndex, const AnsiString& ExtraFilters);

    // ---- Settings ----
    TMsgLanguage GetMsgLanguage() const { return FMsgLanguage; }
    void SetMsgLanguage(TMsgLanguage Value) { FMsgLanguage = Value; }
    TIOPreviewsParams GetIOPreviewParams() const { return FPreviewsParams; }
    void SetIOPreviewParams(TIOPreviewsParams Value) { FPreviewsParams = Value; }
    TFont* GetPreviewFont() const { return FPreviewFont.get(); }
    // Copies the font.
    void SetPreviewFont(TFont* Value);
    bool GetAutoAdjustDPI() const { return FAutoAdjustDPI; }
    void SetAutoAdjustDPI(bool Value) { FAutoAdjustDPI = Value; }
    bool GetFilteredAdjustDPI() const { return FFilteredAdjustDPI; }
    void SetFilteredAdjustDPI(bool Value) { FFilteredAdjustDPI = Value; }
    bool GetSimplifiedParamsDialogs() const { return FSimplifiedParamsDialogs; }
    void SetSimplifiedParamsDialogs(bool Value) { FSimplifiedParamsDialogs = Value; }
    // Given to every picture before it is written as GIF or TIFF, and to the save-parameters dialog.
    TPxDitherMethod GetDefaultDitherMethod() const { return FDefaultDitherMethod; }
    void SetDefaultDitherMethod(TPxDitherMethod Value) { FDefaultDitherMethod = Value; }

    // ---- State and events ----
    bool GetAborting() const { return FAborting.load(); }
    void SetAborting(bool Value) { FAborting.store(Value); }
    // Why the last operation failed (the codec's reason or the exception's message; may be empty).
    const AnsiString& GetErrorText() const { return FProgress.ErrorText; }
    const TPxProgressEvent& GetOnProgress() const { return FOnProgress; }
    void SetOnProgress(TPxProgressEvent Value) { FOnProgress = std::move(Value); }
    const TNotifyEvent& GetOnFinishWork() const { return FOnFinishWork; }
    void SetOnFinishWork(TNotifyEvent Value) { FOnFinishWork = std::move(Value); }

    // OnProgress with 100, then OnFinishWork.
    virtual void DoFinishWork();

    // ---- Scanners (see TPxTWainParams for what is asked of the source) ----
    // The scanner parameters; the component owns them (the feeder, duplex and automatic feed start on).
    TPxTWainParams* GetTWainParams() const { return FTWainParams.get(); }
    // The source manager's dialog of sources; the source chosen becomes TWainParams' selection. False,
    // and the selection unchanged, when the user cancels or there is no source manager.
    bool SelectAcquireSource();
    // Every page the selected source sends in one modal conversation with the source manager goes into
    // the view (the windows of the conversation get the window of the component's owner as their
    // parent, which has the focus again afterwards; the view is refreshed). True when a page reached
    // TWMultiCallBack. What a page's handler raises goes to the reporting point and the pages after it
    // are not asked for; anything else raised inside goes there too and makes the result false. True at
    // once while a modeless connection is open.
    bool Acquire();
    // Opens a modeless connection to the selected source with the view as the parent of its window:
    // each page the source sends goes into the view as it comes, until AcquireClose or until the source
    // asks to close. False while a connection is open, without a view, or when the source cannot be
    // enabled. The connection is closed when the component goes.
    bool AcquireOpen();
    // Closes the modeless connection, when one is open.
    void AcquireClose();
    // The open modeless connection, or null.
    TPxTWConnection* GetOpenConnection() const { return FTWConnection; }
    // Where the next scanned page goes in the view.
    int32_t GetInsertPosition() const { return FInsertPosition; }
    // One page. OnAcquireBitmap may take it (Handled); otherwise, with a view, a new image at the
    // insert position (kept within the view) gets a copy of the page, equalised in resolution when
    // AutoAdjustDPI is set, and shows for 100 ms; its record gets the page's size, depth, resolution and
    // caption, which IOParams hold; the insert position moves past it.
    virtual void TWMultiCallBack(TPxBitmap* Bitmap, TIOParamsVals*& IOParams);
    // The modeless connection has ended: it is forgotten.
    virtual void TWCloseCallBack();
    const TPxAcquireBitmapEvent& GetOnAcquireBitmap() const { return FOnAcquireBitmap; }
    void SetOnAcquireBitmap(TPxAcquireBitmapEvent Value) { FOnAcquireBitmap = std::move(Value); }

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    // The attached view as a list of images; EInvalidCast for a view of another class.
    TPxMultiImageView& MView() const;
    void OnBitmapChange(TObject* Sender, bool Destroying);
    void Unregister();
    // Every record from From on gets its position as its indexes. A change of the list renumbers
    // from where it changed (the records before it keep their places), so that filling or emptying a
    // view of n images costs n, not n^2; a load and DoPreviews renumber every record.
    void Renumber(int32_t From = 0);
    // The frame of every load and save: Body, then on an exception Aborting with its message; then
    // DoFinishWork when Finish; then the exception goes on.
    void RunOperation(const std::function<void()>& Body, bool Finish);
    void ResetProgress();
    // OnProgress after frame i of n.
    void FrameProgress(int32_t i, int32_t n);
    // The frames of the file in Stream, or of the file FileName when Stream is null.
    void LoadFrames(int32_t FileType, TStream* Stream, const AnsiString& FileName);
    // Writes the frames at the stream's position; Finish: the format's finishing step runs even for a
    // single frame (file saves).
    void SaveFrames(int32_t FileType, TStream* Stream, bool Finish);
    void SaveStream(int32_t FileType, TStream* Stream);
    void SaveFile(int32_t FileType, const AnsiString& FileName);
    AnsiString ExecuteDialog(bool Save, const Pxmio::TPxMIODialogArgs& Args);
    // The selected image, else the end of the view; 0 without a view.
    int32_t FirstInsertPosition() const;
    // Pages First .. Count - 1 of the TIFF file FileName, which a load left unread (it stopped at a
    // page it could not decode, or was stopped), and the file's bytes as they were then: their number
    // and their CRC-32. A save over that file copies them in after the view's pages, so they are not
    // lost with it; only from those very bytes, so that a file changed since gives none of its pages.
    struct TUnreadPages {
        AnsiString FileName;
        int32_t First = 0;
        int32_t Count = 0;
        int64_t Size = -1;
        uint32_t Crc = 0;
    };
    // File: the file just loaded, open.
    void NoteUnreadPages(const AnsiString& FileName, TStream* File, int32_t First, int32_t Count);
    // Copies the unread pages of FileName into the TIFF just written to Stream (as many pages as the
    // view has); false, with the reason, when they cannot be: the file is gone or no longer holds the
    // bytes the load read, or its pages cannot be copied whole.
    bool KeepUnreadPages(const AnsiString& FileName, TStream* Stream, std::vector<TUnreadPages>& Kept);

    TPxView* FAttachedMView = nullptr;
    PIEBitmapChangeEvent FRegistration = -1;
    std::vector<std::unique_ptr<TIOParamsVals>> FParams;
    bool FSimplifiedParamsDialogs = true;
    TMsgLanguage FMsgLanguage = msSystem;
    TIOPreviewsParams FPreviewsParams;
    std::unique_ptr<TFont> FPreviewFont;
    bool FAutoAdjustDPI = false;
    bool FFilteredAdjustDPI = false;
    TPxDitherMethod FDefaultDitherMethod = pxThreshold;
    std::atomic<bool> FAborting{false};
    TProgressRec FProgress;
    TPxProgressEvent FOnProgress;
    TNotifyEvent FOnFinishWork;
    std::unique_ptr<TPxTWainParams> FTWainParams;
    // The open modeless connection (null: none) and what it asks for, which must outlive it.
    TPxTWConnection* FTWConnection = nullptr;
    TPxTWAcquireSettings FTWSettings;
    int32_t FInsertPosition = 0;
    TPxAcquireBitmapEvent FOnAcquireBitmap;
    std::vector<TUnreadPages> FUnread;
};
