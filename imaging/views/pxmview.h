// Kelvor image library: the thumbnail view.
//
// TPxImageMView holds an ordered list of images and shows them as thumbnails in a grid of fixed-size
// cells (mdGrid) or one at a time (mdSingle), each cell with up to three captions, a selection frame and
// an optional border, over the background or a wallpaper. It scrolls with its scroll bars, the wheel and
// mouse dragging, selects one or several images with the mouse and the keys, plays its images on a
// window timer, and gets the pictures of its images on demand: from files (in the background on a pool
// of loaders), from the program through OnImageIDRequest, or handed over with SetPxBitmap.
//
//     auto* mv = new TPxImageMView(form);
//     mv->SetParent(form);
//     for (const auto& name : names) mv->SetImageFileName(mv->AppendImage(), name);
//     mv->SetGridWidth(-1);                       // as many columns as fit
//
// Images. Each image is a TPxImageInfo record owned by the view; the image index everywhere is the
// position in the list. Its picture lives in the image store (a TPxVirtualDIBList); the render cache
// keeps the picture reduced to the size at which it was last drawn.
//
// Layout. EnsureLayout is the one layout step: the cell positions, the content size, the scroll ranges
// and, before a paint, the pictures of the visible cells (asked for here, never while painting: a cell
// whose picture is on its way is drawn empty until the loader stores it). Setters store and Update;
// Update lays out at once (its callers read positions and limits) and schedules a repaint.
//
// Loading. The pictures come through the members of the loading side (pxmview_load.h): the layout step
// calls ObtainImageThreaded for a visible cell other than the selected one (false: load it now) and
// ObtainImageNow for the rest; Clear and the destructor call ClearThreadsAndRequests. The loaders'
// workers never touch the records: their results reach the window thread on the view's update message,
// where the loading side stores them inside Pxdefs::gThreadCS; the view takes the same lock to draw a
// cell and to change the list.
//
// Threads: window thread, but for the loaders (above).
#pragma once

#include "imaging/core/pxdefs.h"
#include "imaging/core/pxdibstore.h"
#include "imaging/core/pximageproc_transition.h"
#include "imaging/core/pxutils.h"
#include "imaging/core/pxview.h"
#include "platform/gui/controlparts.h"
#include "platform/gui/stdctrls.h"

#include <memory>
#include <vector>

class TPxImageMView;
struct TPxImageInfo;
class TPxImageIO;
class TPxImageMIO;
class TPxImageProc;
class TPxMViewLoader;
class TPicture;
class TFont;

// How pictures are stored: as they come, or reduced to the cell size.
enum TPxStoreType : uint8_t { pxtNormal, pxtThumb };
const TTypeInfo* TypeInfo(const TPxStoreType*);
enum TPxMDisplayMode : uint8_t { mdGrid, mdSingle };
const TTypeInfo* TypeInfo(const TPxMDisplayMode*);
// Flat cells, or 3-D frames around the picture and the cell.
enum TPxMStyle : uint8_t { pxmsFlat, pxmsACD };
const TTypeInfo* TypeInfo(const TPxMStyle*);
// A frame around the selected cell, or the highlight colours.
enum TPxSStyle : uint8_t { pxssAround, pxssACD };
const TTypeInfo* TypeInfo(const TPxSStyle*);
enum TPxWallPaperStyle : uint8_t { pxwoNormal, pxwoStretch, pxwoTile };
const TTypeInfo* TypeInfo(const TPxWallPaperStyle*);
enum TPxMTextPos : uint8_t { pxmtpTop, pxmtpBottom, pxmtpInfo };

// What the mouse does: pan the view by dragging, select.
enum TPxMMouseInteractItem : uint8_t { mmiScroll, mmiSelect };
using TPxMMouseInteract = Set<TPxMMouseInteractItem>;
const TTypeInfo* TypeInfo(const TPxMMouseInteractItem*);
// What the keys do: move the selection.
enum TPxMKeyInteractItem : uint8_t { mkiMoveSelected };
using TPxMKeyInteract = Set<TPxMKeyInteractItem>;
const TTypeInfo* TypeInfo(const TPxMKeyInteractItem*);
// Shift-click ranges: a rectangle of the grid instead of a run of indices.
enum TPxMultiSelectionOptionsItem : uint8_t { pxmoRegion };
using TPxMultiSelectionOptions = Set<TPxMultiSelectionOptionsItem>;
const TTypeInfo* TypeInfo(const TPxMultiSelectionOptionsItem*);
// The keyboard's moves of the selection.
enum TPxSeek : uint8_t { iskLeft, iskRight, iskUp, iskDown, iskFirst, iskLast, iskPagDown, iskPagUp };

using TPxMViewChangeEvent = std::function<void(TObject* Sender, int32_t Change)>;
// The program's picture of an image with an ID; the bitmap stays the program's.
using TPxImageIDRequestEvent = std::function<void(TObject* Sender, int32_t ID, TBitmap*& Bitmap)>;
// Before and after a cell is drawn; Left, Top: the cell in client coordinates.
using TPxImageDrawEvent =
    std::function<void(TObject* Sender, int32_t idx, int32_t Left, int32_t Top, TCanvas* Canvas)>;
using TPxImageSelectEvent = std::function<void(TObject* Sender, int32_t idx)>;
using TPxDrawProgressEvent = std::function<void(TObject* Sender, int32_t per, int32_t idx)>;
// A picture cannot be loaded: the handler may draw into OutBitmap (allocated at the cell size) and set
// Handled; idx -2 for a load that was cancelled.
using TPxWrongImageEvent =
    std::function<void(TObject* Sender, TPxBitmap* OutBitmap, int32_t idx, bool& Handled)>;

// What a caption shows.
struct TPxMTextOptions {
    AnsiString Caption;
    TColor Background = clBtnFace;
    bool operator==(const TPxMTextOptions&) const = default;
};

// A caption of a cell (top, bottom or info line). A caption of an image of a thumbnail view (its record's)
// shows a change by having that image's cell drawn again; its setters are marked and named as its own.
class TPxMText : public TObject {
public:
    // Font and background from Owner when it is a thumbnail view (clBtnFace otherwise).
    TPxMText(TComponent* Owner, TPxMTextPos Position);
    // A caption of Image, an image of View.
    TPxMText(TPxImageMView* View, TPxMTextPos Position, TPxImageInfo* Image);
    ~TPxMText() override;
    TPxMText(const TPxMText&) = delete;
    TPxMText& operator=(const TPxMText&) = delete;
    AnsiString ClassName() const override { return "TPxMText"; }
    const AnsiString& GetCaption() const { return FParts.Options().Caption; }
    // Stores the text; on a thumbnail view a top or bottom caption widens the view's gap to hold it
    // (measured at every setting: the gaps never shrink by themselves).
    void SetCaption(const AnsiString& Value);
    // The font is the caption's own; a change of it (SetFont, or the font object changed) shows.
    TFont* GetFont() const { return FFont.get(); }
    void SetFont(TFont* Value);
    TColor GetBackground() const { return FParts.Options().Background; }
    void SetBackground(TColor Value);
    TPxMTextPos GetPosition() const { return FPosition; }
    const TControlParts<TPxMTextOptions>& GetParts() const { return FParts; }

private:
    void WidenGaps();
    // Has the caption's cell drawn again (a caption of no image shows nowhere).
    void ShowChange();

    TComponent* FOwner;
    TPxMTextPos FPosition;
    TPxImageInfo* FImage = nullptr;
    std::unique_ptr<TFont> FFont;
    TControlParts<TPxMTextOptions> FParts{this, [this] { ShowChange(); }};
};

// One image of the view. Image, CacheImage and Background change on loader threads too: read and write
// them inside Pxdefs::gThreadCS. The record's address and Serial stay the same while the image is in
// the list (an index does not: insertions and deletions move it), so a loader may remember either.
struct TPxImageInfo {
    TPxImageInfo(TPxImageMView* View, TColor ABackground, uint64_t ASerial);
    ~TPxImageInfo();
    TPxImageInfo(const TPxImageInfo&) = delete;
    TPxImageInfo& operator=(const TPxImageInfo&) = delete;
    // The stored picture (null until obtained) and its reduced copy as last drawn (null: none).
    PPxVirtualImageInfo Image = nullptr;
    PPxVirtualImageInfo CacheImage = nullptr;
    // The cell in content coordinates and in the grid, set by the layout.
    int32_t X = 0;
    int32_t Y = 0;
    int32_t Row = 0;
    int32_t Col = 0;
    TColor Background;
    // The file the picture is loaded from (empty: none); excludes ID.
    AnsiString FileName;
    // The program's identifier for OnImageIDRequest; -1 = none.
    int32_t ID = -1;
    // Milliseconds this image shows while playing.
    int32_t DelayTime = 0;
    std::unique_ptr<TPxMText> TopText;
    std::unique_ptr<TPxMText> BottomText;
    std::unique_ptr<TPxMText> InfoText;
    // Unique within the view.
    uint64_t Serial = 0;
};

// ---- The view's state in named parts ----

// How pictures are stored and obtained (the loading side reads these).
struct TPxMViewStoreOptions {
    TPxStoreType StoreType = pxtNormal;
    int32_t ThumbWidth = 100;
    int32_t ThumbHeight = 100;
    // Pictures of the image store mapped at once.
    int32_t ImageCacheSize = 10;
    // Pictures smaller than the cell are enlarged to it (stored and drawn).
    bool EnableResamplingOnMinor = true;
    TResampleFilter ThumbResampleFilter = rfFastLinear;
    // Loads running at once in the background; 0 = every picture is loaded on the window thread.
    int32_t ThreadPoolSize = 5;
    // Images whose picture cannot be obtained leave the list when they come into view.
    bool RemoveCorrupted = false;
    bool EnableImageCaching = true;
    bool operator==(const TPxMViewStoreOptions&) const = default;
};

// The look and the behaviour the published properties choose.
struct TPxMViewOptions {
    TScrollStyle ScrollBars = ssBoth;
    bool ScrollBarsAlwaysVisible = false;
    int32_t HorizBorder = 4;
    int32_t VertBorder = 4;
    int32_t BottomGap = 0;
    int32_t UpperGap = 0;
    bool VisibleSelection = true;
    TPxMDisplayMode DisplayMode = mdGrid;
    // Columns: 0 one row, -1 as many as fit, n > 0 n.
    int32_t GridWidth = 0;
    int32_t SelectionWidth = 3;
    TColor SelectionColor = clRed;
    bool DrawImageBackground = false;
    TPxTransitionType TransitionEffect = pxttNone;
    int32_t TransitionDuration = 1000;
    TPxMStyle Style = pxmsACD;
    TPxSStyle SelectionStyle = pxssAround;
    TColor ThumbnailsBackground = clBtnFace;
    bool EnableMultiSelect = false;
    TPxMultiSelectionOptions MultiSelectionOptions;
    int32_t ThumbnailsBorderWidth = 0;
    TColor ThumbnailsBorderColor = clBtnFace;
    TPxWallPaperStyle WallPaperStyle = pxwoNormal;
    TPxMMouseInteract MouseInteract{mmiSelect};
    TPxMKeyInteract KeyInteract{mkiMoveSelected};
    // How pictures are stored and obtained.
    TPxMViewStoreOptions Store;
    bool operator==(const TPxMViewOptions&) const = default;
};

// The selection besides SelectedItem, and the mouse between press and release.
struct TPxMViewSelection {
    // The multi-selected images in the order of selection (only with EnableMultiSelect).
    std::vector<int32_t> List;
    bool MultiSelecting = false;
    bool KeepSelected = false;
    bool BatchSelecting = false;
    TPoint Press;
    TPoint ViewAtPress;
    int32_t PressImage = -1;
    int32_t PointerImage = -1;
    bool Dragged = false;
    bool DoubleClick = false;
    bool operator==(const TPxMViewSelection&) const = default;
};
// What the view is running now: each flag keeps a step from running again inside itself.
struct TPxMViewActivity {
    // Update is running.
    bool Updating = false;
    // A frame of playing is being shown.
    bool PlayingFrame = false;
    // The frame timer is set.
    bool FrameTimer = false;
    // The destructor has begun: nothing is laid out or played any more.
    bool Destroying = false;
    bool operator==(const TPxMViewActivity&) const = default;
};

// The view position, the current image, playing, the paint lock, the selection and what runs now.
struct TPxMViewState {
    int32_t ViewX = 0;
    int32_t ViewY = 0;
    int32_t SelectedItem = -1;
    int32_t VisibleFrame = 0;
    bool Playing = false;
    // Playing starts over after the last image.
    bool PlayLoop = true;
    // What playing replaced, given back when it stops.
    TPxMDisplayMode SavedDisplayMode = mdGrid;
    int32_t SavedSelectedItem = -1;
    int32_t LockPaint = 0;
    // The list operation the bitmap-change callbacks hear of: 1 insert, 2 delete, 3 move (from
    // LastOpIdx to LastOpNewIdx), 0 none.
    int32_t LastOp = 0;
    int32_t LastOpIdx = 0;
    int32_t LastOpNewIdx = 0;
    TPxMViewSelection Selection;
    TPxMViewActivity Activity;
    bool operator==(const TPxMViewState&) const = default;
};

// What the layout step derives: the grid, the content size, the scroll bars, and whether the pictures
// of the visible cells have been asked for since the view last changed (whether the whole step is due
// is the part's LayoutDue).
struct TPxMViewLayout {
    int32_t Columns = 0;
    int32_t ContentWidth = 0;
    int32_t ContentHeight = 0;
    // Content pixels per scroll-bar unit (the bars work on 0..65535).
    double HScale = 1.0;
    double VScale = 1.0;
    bool HScrollShown = false;
    bool VScrollShown = false;
    // The client size the layout was made for.
    int32_t ClientWidth = -1;
    int32_t ClientHeight = -1;
    bool operator==(const TPxMViewLayout&) const = default;
};

// The handlers a program assigned. OnBeforeImageDraw and OnImageDraw belong to the paint (the program
// draws with the cell); every other event is raised through the parts, never while a window paints.
struct TPxMViewEvents {
    TEventSlot<TPxMViewChangeEvent> OnViewChange;
    TEventSlot<TPxImageIDRequestEvent> OnImageIDRequest;
    TEventSlot<TPxImageDrawEvent> OnBeforeImageDraw;
    TEventSlot<TPxImageDrawEvent> OnImageDraw;
    TEventSlot<TPxImageSelectEvent> OnImageSelect;
    TEventSlot<TPxProgressEvent> OnIOProgress;
    TEventSlot<TPxDrawProgressEvent> OnDrawProgress;
    TEventSlot<TPxWrongImageEvent> OnWrongImage;
    // Handed on to the view's multi-image I/O and processing components.
    TEventSlot<TPxProgressEvent> OnProgress;
    bool operator==(const TPxMViewEvents&) const = default;
};

using TPxMViewParts = TControlParts<TPxMViewOptions, TPxMViewState, TPxMViewLayout, TPxMViewEvents>;

class TPxImageMView : public TPxView, public TPxMultiImageView {
    KELVOR_MESSAGES(TPxImageMView, TPxView)
    KELVOR_PUBLISHED(TPxImageMView)

public:
    explicit TPxImageMView(TComponent* AOwner);
    ~TPxImageMView() override;
    AnsiString ClassName() const override { return "TPxImageMView"; }
    void Assign(TPersistent*) override {}

    // ---- The list ----
    int32_t GetImageCount() const override { return int32_t(FImages.size()); }
    // Each stops playing first. Insert: an empty record at Index (appended at or past the end).
    void InsertImage(int32_t Index);
    void InsertImageEx(int32_t Index) override;
    int32_t AppendImage();
    bool DeleteImageNU(int32_t Index);
    void DeleteImage(int32_t Index) override;
    void DeleteSelectedImages();
    // Moves image Index to NewIndex (appended when NewIndex is past the end), reported as a move.
    void MoveImage(int32_t Index, int32_t NewIndex);
    // Stops the loads, deletes every image, empties both stores.
    void Clear();

    // ---- Per image (a bad index reads as the default and changes nothing) ----
    int32_t GetImageX(int32_t Index) const;
    int32_t GetImageY(int32_t Index) const;
    int32_t GetImageRow(int32_t Index) const;
    int32_t GetImageCol(int32_t Index) const;
    int32_t GetImageWidth(int32_t Index);
    int32_t GetImageHeight(int32_t Index);
    int32_t GetImageBitCount(int32_t Index);
    int32_t GetImageOriginalWidth(int32_t Index);
    int32_t GetImageOriginalHeight(int32_t Index);
    void SetImageOriginalWidth(int32_t Index, int32_t Value);
    void SetImageOriginalHeight(int32_t Index, int32_t Value);
    AnsiString GetImageFileName(int32_t Index) const;
    void SetImageFileName(int32_t Index, const AnsiString& Value);
    int32_t GetImageID(int32_t Index) const;
    void SetImageID(int32_t Index, int32_t Value);
    TColor GetImageBackground(int32_t Index) const;
    void SetImageBackground(int32_t Index, TColor Value) override;
    int32_t GetImageDelayTime(int32_t Index) const override;
    void SetImageDelayTime(int32_t Index, int32_t Value) override;
    TPxMText* GetImageTopText(int32_t Index) const;
    TPxMText* GetImageBottomText(int32_t Index) const;
    TPxMText* GetImageInfoText(int32_t Index) const;
    // The record of an image (null for a bad index), and the index of the record of a serial (-1: gone).
    TPxImageInfo* GetImageInfo(int32_t Index) const;
    int32_t IndexOfSerial(uint64_t Serial) const;

    // ---- The view position and hit tests ----
    int32_t GetViewX() const { return FParts.State().ViewX; }
    int32_t GetViewY() const { return FParts.State().ViewY; }
    void SetViewX(int32_t Value);
    void SetViewY(int32_t Value);
    void SetViewXY(int32_t X, int32_t Y);
    int32_t GetMaximumViewX();
    int32_t GetMaximumViewY();
    void CenterSelected();
    void CenterFrame();
    // The image whose cell holds the client point, -1 for none.
    int32_t ImageAtPos(int32_t X, int32_t Y);
    int32_t ImageAtGridPos(int32_t Row, int32_t Col);
    int32_t InsertingPoint(int32_t X, int32_t Y);
    bool IsVisible(int32_t Index);
    // 0 hidden, 1 partly visible, 2 wholly inside the client area.
    int32_t GetImageVisibility(int32_t Index);

    // ---- Layout, update and painting ----
    // The layout step (see the unit's comment). Before a paint it also asks for the pictures of the
    // visible cells; with RemoveCorrupted, an image that cannot be obtained leaves the list there.
    void EnsureLayout(bool WithPictures = false);
    // The pictures of some images changed (a loader stored one): the visible cells are asked for again
    // before the next paint, which is scheduled.
    void InvalidatePictures();
    void Update() override;
    // Update, then repaints only the cell of Index.
    void UpdateImage(int32_t Index);
    // A caption of Info (at Position) changed what its cell shows: the cell alone is drawn again, an info
    // line's picture reduced anew (the line's height sets the picture's room). Its captions call it.
    void CaptionChanged(TPxImageInfo& Info, TPxMTextPos Position);
    void LockPaint() override;
    int32_t UnLockPaint() override;
    int32_t NPUnLockPaint() override;
    // Draws the view onto Canvas (the client area's size), laying it out first.
    virtual void PaintTo(TCanvas* Canvas);
    // Draws the view as it is laid out onto Canvas.
    void DrawTo(TCanvas* Canvas);
    void CallBitmapChangeEvents() override;
    int32_t GetLastOp() const override { return FParts.State().LastOp; }
    int32_t GetLastOpIdx() const override { return FParts.State().LastOpIdx; }
    int32_t GetLastOpNewIdx() const override { return FParts.State().LastOpNewIdx; }

    // ---- Playing ----
    bool GetPlaying() const { return FParts.State().Playing; }
    void SetPlaying(bool Value);
    int32_t GetVisibleFrame() const { return FParts.State().VisibleFrame; }
    void SetVisibleFrame(int32_t Value);
    bool GetPlayLoop() const { return FParts.State().PlayLoop; }
    void SetPlayLoop(bool Value) { FParts.Set(KELVOR_PART(State.PlayLoop), Value, "SetPlayLoop", pcNone); }
    bool GetTransitionRunning() const;

    // ---- Selection (pxmview_select.cpp) ----
    int32_t GetSelectedItem() const override { return FParts.State().SelectedItem; }
    void SetSelectedItem(int32_t Value) override;
    void SetSelectedItemNU(int32_t Value);
    void Deselect();
    void DeselectNU();
    void UnSelectImage(int32_t Index);
    void BeginSelectImages();
    void EndSelectImages();
    void SelectAll();
    bool IsSelected(int32_t Index) const;
    int32_t GetMultiSelectedImages(int32_t Index) const;
    int32_t GetMultiSelectedImagesCount() const { return int32_t(FParts.State().Selection.List.size()); }
    void MultiSelectSortList();
    void SelectAtPos(int32_t X, int32_t Y, TShiftState Shift);
    void SelectSeek(TPxSeek Step);

    // ---- Storing and loading (the loading side, pxmview_load.cpp) ----
    void SetPxBitmapEx(int32_t Index, TPxBaseBitmap* Bitmap) override;
    void SetPxBitmap(int32_t Index, TPxBaseBitmap* Bitmap);
    void SetImageEx(int32_t Index, TBitmap* Bitmap);
    void SetImage(int32_t Index, TBitmap* Bitmap);
    void SetImageRect(int32_t Index, TBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    bool SetImageFromFile(int32_t Index, const AnsiString& FileName);
    bool SetImageFromStream(int32_t Index, TStream* Stream);
    void CopyToPxBitmap(int32_t Index, TPxBitmap* Bitmap) override;
    TBitmap* GetBitmap(int32_t Index);
    void ReleaseBitmap(int32_t Index) override;
    TBitmap* GetFBitmap() override;
    TPxBitmap* GetAlphaChannel() override { return nullptr; }
    bool GetHasAlphaChannel() override { return false; }
    void RemoveAlphaChannel(bool) override {}
    void PrepareSpaceFor(int32_t Width, int32_t Height, int32_t BitCount, int32_t Count) override;
    void SetImageCacheSize(int32_t Value);
    int32_t GetImageCacheSize() const { return FParts.Options().Store.ImageCacheSize; }
    void ClearImageCache(int32_t Index);
    void ClearCache();
    bool GetEnableImageCaching() const { return FParts.Options().Store.EnableImageCaching; }
    void SetEnableImageCaching(bool Value);
    // The picture of Index now, on this thread; false when it could not be obtained.
    bool ObtainImageNow(int32_t Index);
    // Queues a background load of Index; false: the caller loads it now.
    bool ObtainImageThreaded(int32_t Index);
    // Drops the queue and cancels the running loads.
    virtual void ClearThreadsAndRequests();
    // Makes Bitmap the placeholder of an image that cannot be loaded (or what OnWrongImage draws).
    virtual void DoWrongImage(TPxBitmap* Bitmap, int32_t idx);
    TPxVirtualDIBList* GetImageStore() const { return FImageStore.get(); }
    TPxVirtualDIBList* GetRenderCache() const { return FRenderCache.get(); }
    TPxMViewLoader* GetLoader() const { return FLoader.get(); }

    // ---- Components ----
    // Made on first use, owned by the view and attached to it, with the view's OnProgress.
    TPxImageMIO* GetPxImageMIO();
    TPxImageProc* GetPxImageProc();
    virtual void SetOnProgress(TPxProgressEvent Value);
    virtual TPxProgressEvent GetOnProgress() { return FParts.Events().OnProgress.Get(); }
    TPxScrollBarParams* GetHScrollBarParams() const { return FHScrollBarParams.get(); }
    TPxScrollBarParams* GetVScrollBarParams() const { return FVScrollBarParams.get(); }

    // ---- Properties ----
    TScrollStyle GetScrollBars() const { return FParts.Options().ScrollBars; }
    virtual void SetScrollBars(TScrollStyle Value);
    bool GetScrollBarsAlwaysVisible() const { return FParts.Options().ScrollBarsAlwaysVisible; }
    void SetScrollBarsAlwaysVisible(bool Value);
    TPxStoreType GetStoreType() const { return FParts.Options().Store.StoreType; }
    void SetStoreType(TPxStoreType Value);
    int32_t GetThumbWidth() const { return FParts.Options().Store.ThumbWidth; }
    void SetThumbWidth(int32_t Value);
    int32_t GetThumbHeight() const { return FParts.Options().Store.ThumbHeight; }
    void SetThumbHeight(int32_t Value);
    int32_t GetHorizBorder() const { return FParts.Options().HorizBorder; }
    void SetHorizBorder(int32_t Value);
    int32_t GetVertBorder() const { return FParts.Options().VertBorder; }
    void SetVertBorder(int32_t Value);
    int32_t GetBottomGap() const { return FParts.Options().BottomGap; }
    void SetBottomGap(int32_t Value);
    int32_t GetUpperGap() const { return FParts.Options().UpperGap; }
    void SetUpperGap(int32_t Value);
    bool GetVisibleSelection() const { return FParts.Options().VisibleSelection; }
    void SetVisibleSelection(bool Value);
    TPxMMouseInteract GetMouseInteract() const { return FParts.Options().MouseInteract; }
    virtual void SetMouseInteract(TPxMMouseInteract Value) {
        FParts.Set(KELVOR_PART(Options.MouseInteract), Value, "SetMouseInteract", pcNone);
    }
    TPxMKeyInteract GetKeyInteract() const { return FParts.Options().KeyInteract; }
    virtual void SetKeyInteract(TPxMKeyInteract Value) {
        FParts.Set(KELVOR_PART(Options.KeyInteract), Value, "SetKeyInteract", pcNone);
    }
    TPxMDisplayMode GetDisplayMode() const { return FParts.Options().DisplayMode; }
    void SetDisplayMode(TPxMDisplayMode Value);
    int32_t GetGridWidth() const { return FParts.Options().GridWidth; }
    void SetGridWidth(int32_t Value);
    int32_t GetSelectionWidth() const { return FParts.Options().SelectionWidth; }
    void SetSelectionWidth(int32_t Value);
    TColor GetSelectionColor() const { return FParts.Options().SelectionColor; }
    void SetSelectionColor(TColor Value);
    bool GetRemoveCorrupted() const { return FParts.Options().Store.RemoveCorrupted; }
    void SetRemoveCorrupted(bool Value);
    bool GetDrawImageBackground() const { return FParts.Options().DrawImageBackground; }
    void SetDrawImageBackground(bool Value);
    TPxTransitionType GetTransitionEffect() const { return FParts.Options().TransitionEffect; }
    void SetTransitionEffect(TPxTransitionType Value) {
        FParts.Set(KELVOR_PART(Options.TransitionEffect), Value, "SetTransitionEffect", pcNone);
    }
    int32_t GetTransitionDuration() const { return FParts.Options().TransitionDuration; }
    void SetTransitionDuration(int32_t Value) {
        FParts.Set(KELVOR_PART(Options.TransitionDuration), Value, "SetTransitionDuration", pcNone);
    }
    TPxMStyle GetStyle() const { return FParts.Options().Style; }
    void SetStyle(TPxMStyle Value);
    TPxSStyle GetSelectionStyle() const { return FParts.Options().SelectionStyle; }
    void SetSelectionStyle(TPxSStyle Value);
    TColor GetThumbnailsBackground() const { return FParts.Options().ThumbnailsBackground; }
    void SetThumbnailsBackground(TColor Value);
    bool GetEnableMultiSelect() const { return FParts.Options().EnableMultiSelect; }
    void SetEnableMultiSelect(bool Value);
    TPxMultiSelectionOptions GetMultiSelectionOptions() const {
        return FParts.Options().MultiSelectionOptions;
    }
    void SetMultiSelectionOptions(TPxMultiSelectionOptions Value) {
        FParts.Set(KELVOR_PART(Options.MultiSelectionOptions), Value, "SetMultiSelectionOptions", pcNone);
    }
    int32_t GetThumbnailsBorderWidth() const { return FParts.Options().ThumbnailsBorderWidth; }
    void SetThumbnailsBorderWidth(int32_t Value);
    TColor GetThumbnailsBorderColor() const { return FParts.Options().ThumbnailsBorderColor; }
    void SetThumbnailsBorderColor(TColor Value);
    TPicture* GetWallPaper() const { return FWallPaper.get(); }
    void SetWallPaper(TPicture* Value);
    TPxWallPaperStyle GetWallPaperStyle() const { return FParts.Options().WallPaperStyle; }
    void SetWallPaperStyle(TPxWallPaperStyle Value);
    int32_t GetThreadPoolSize() const { return FParts.Options().Store.ThreadPoolSize; }
    void SetThreadPoolSize(int32_t Value) {
        FParts.Set(KELVOR_PART(Options.Store.ThreadPoolSize), Value, "SetThreadPoolSize", pcNone);
    }
    bool GetEnableResamplingOnMinor() const { return FParts.Options().Store.EnableResamplingOnMinor; }
    void SetEnableResamplingOnMinor(bool Value);
    TResampleFilter GetThumbResampleFilter() const { return FParts.Options().Store.ThumbResampleFilter; }
    void SetBackGround(TColor Value) override;

    // ---- The named parts of the state (read-only) ----
    const TPxMViewParts& GetParts() const { return FParts; }
    const TPxMViewStoreOptions& GetStoreOptions() const { return FParts.Options().Store; }
    const TPxMViewOptions& GetOptions() const { return FParts.Options(); }
    const TPxMViewState& GetViewState() const { return FParts.State(); }
    const TPxMViewLayout& GetLayout() const { return FParts.Layout(); }
    const TPxMViewSelection& GetSelection() const { return FParts.State().Selection; }

    // ---- Events ----
    const TPxMViewChangeEvent& GetOnViewChange() const { return FParts.Events().OnViewChange.Get(); }
    void SetOnViewChange(TPxMViewChangeEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnViewChange), std::move(Value), "SetOnViewChange");
    }
    const TPxImageIDRequestEvent& GetOnImageIDRequest() const {
        return FParts.Events().OnImageIDRequest.Get();
    }
    void SetOnImageIDRequest(TPxImageIDRequestEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnImageIDRequest), std::move(Value), "SetOnImageIDRequest");
    }
    const TPxImageDrawEvent& GetOnBeforeImageDraw() const { return FParts.Events().OnBeforeImageDraw.Get(); }
    void SetOnBeforeImageDraw(TPxImageDrawEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnBeforeImageDraw), std::move(Value), "SetOnBeforeImageDraw");
    }
    const TPxImageDrawEvent& GetOnImageDraw() const { return FParts.Events().OnImageDraw.Get(); }
    void SetOnImageDraw(TPxImageDrawEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnImageDraw), std::move(Value), "SetOnImageDraw");
    }
    const TPxImageSelectEvent& GetOnImageSelect() const { return FParts.Events().OnImageSelect.Get(); }
    void SetOnImageSelect(TPxImageSelectEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnImageSelect), std::move(Value), "SetOnImageSelect");
    }
    const TPxProgressEvent& GetOnIOProgress() const { return FParts.Events().OnIOProgress.Get(); }
    void SetOnIOProgress(TPxProgressEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnIOProgress), std::move(Value), "SetOnIOProgress");
    }
    const TPxDrawProgressEvent& GetOnDrawProgress() const { return FParts.Events().OnDrawProgress.Get(); }
    void SetOnDrawProgress(TPxDrawProgressEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnDrawProgress), std::move(Value), "SetOnDrawProgress");
    }
    const TPxWrongImageEvent& GetOnWrongImage() const { return FParts.Events().OnWrongImage.Get(); }
    void SetOnWrongImage(TPxWrongImageEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnWrongImage), std::move(Value), "SetOnWrongImage");
    }

    // The client size, or 0 without a window.
    int32_t GetClientWidth();
    int32_t GetClientHeight();

protected:
    virtual void ViewChange(int32_t Change);
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void KeyDown(uint16_t& Key, TShiftState Shift) override;

    // Lays the view out before a paint (the platform runs it): laying out asks for the pictures of the
    // visible cells and may change what the paint covers.
    void LayOutUpdateArea(const TRect& Area) override;
    void WMSize(TMessage& Message);
    void WMEraseBkgnd(TMessage& Message);
    void WMHScroll(TWMScroll& Message);
    void WMVScroll(TWMScroll& Message);
    void WMMouseWheel(TWMMouseWheel& Message);
    void WMTimer(TMessage& Message);
    void WMLButtonDblClk(TWMMouse& Message);
    void WMSetFocus(TMessage& Message);
    void WMKillFocus(TMessage& Message);
    void CMWantSpecialKey(TMessage& Message);
    // The loading side's message: what its workers handed to the window thread (pxmview_load.cpp).
    void PXMUpdate(TMessage& Message);

private:
    // Layout (pxmview_layout.cpp).
    int32_t ColumnsFor(int32_t ClientWidth) const;
    void LayoutCells(TPxMViewLayout& Layout);
    void SetUpScrollBar(int Bar, int32_t ClientSize, int32_t Max, int32_t View, double& Scale, bool& Shown);
    void RequestPictures();
    void ScrollMessage(TWMScroll& Message, bool Vertical);
    void MoveView(int32_t X, int32_t Y, bool MoveX, bool MoveY);
    bool UpdateAllowed();
    TRect CellRect(const TPxImageInfo& Info) const;
    // The cells in the order a paint draws them (and the layout step asks for their pictures): Count
    // images from First on, wrapping at the end of the list; in single mode the visible frame alone.
    struct TCellOrder {
        int32_t First = 0;
        int32_t Count = 0;
    };
    TCellOrder CellOrder() const;
    // The picture's place in a cell at (L, T): a W x H picture fitted into the area the gaps and an info
    // line of InfoHeight leave (or as it is when it fits and small pictures are not enlarged), centred.
    TRect PictureRect(int32_t W, int32_t H, int32_t InfoHeight, int32_t L, int32_t T) const;
    // The height of a cell's info line with its font (0 without one).
    int32_t InfoHeight(const TPxImageInfo& Info, TCanvas* Canvas) const;
    // Draws a picture of List stretched into R of DC (a reduced 1-bit picture averaged into grey).
    void DrawStored(TPxVirtualDIBList& List, PPxVirtualImageInfo Image, HDC DC, const TRect& R);
    // The reduced copy of a visible picture for the render cache, drawn as a paint would draw it.
    void CachePicture(TPxImageInfo& Info);
    // Loading (pxmview_load.cpp): loads a file (FileName) or a stream with the synchronous loader and
    // stores the picture as Index's, the placeholder when the reader fails; false then. Index must name
    // an image.
    bool LoadNowAndStore(int32_t Index, const AnsiString* FileName, TStream* Stream);
    // Painting (pxmview_paint.cpp).
    void DrawCells(TCanvas* Canvas);
    void DrawImage(TCanvas* Canvas, TPxImageInfo& Info, int32_t Index, bool Selected);
    void DrawBackground(TCanvas* Canvas);
    // Playing.
    void PlayFrame();
    void KillFrameTimer();
    // The list: the bracket every list change runs in, and the mark of a change of it (the cells are laid
    // out and their pictures asked for again).
    void StopPlayingForList();
    void ListChanged(const char* What);
    void FreeImage(TPxImageInfo& Info);
    void ReleaseSelectedBitmap();
    void ReportListOp(int32_t Op, int32_t Index, int32_t NewIndex = 0);
    void ScrollIntoView(int32_t Index, bool Forward);

    std::vector<std::unique_ptr<TPxImageInfo>> FImages;
    std::unique_ptr<TPxVirtualDIBList> FImageStore;
    std::unique_ptr<TPxVirtualDIBList> FRenderCache;
    // The loading side's state: the synchronous loader, the request queue, the pool and the starter.
    std::unique_ptr<TPxMViewLoader> FLoader;
    std::unique_ptr<TPxScrollBarParams> FHScrollBarParams;
    std::unique_ptr<TPxScrollBarParams> FVScrollBarParams;
    std::unique_ptr<TPxTransitionEffects> FTransition;
    std::unique_ptr<TPicture> FWallPaper;
    Pxutils::HDRAWDIB FDrawDib = nullptr;
    TPxImageMIO* FImageMIO = nullptr;   // owned as a component, made on first use
    TPxImageProc* FImageProc = nullptr; // owned as a component, made on first use
    // The framework bitmap of the selected image handed out by GetFBitmap (the store's).
    TBitmap* FSelectedBitmap = nullptr;

    TPxMViewParts FParts{this};
    // The visible cells' pictures are to be asked for again (kept beside the parts, as the layout's due
    // flag is: the view's changes ask for it, the layout step answers it).
    bool FPicturesStale = true;
    uint64_t FNextSerial = 1;
};
