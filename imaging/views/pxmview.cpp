// The thumbnail view: construction, properties, the image list and the per-image accessors.
#include "imaging/views/pxmview.h"

#include "imaging/core/pximageproc.h"
#include "imaging/io/pximageio.h"
#include "imaging/io/pxmio.h"
#include "imaging/views/pxmview_load.h"
#include "platform/gui/forms.h"
#include "platform/gui/graphics.h"
#include "platform/rtl/syncobjs.h"
#include "platform/rtl/typinfo.h"

#include <algorithm>

// Keeps the thumbnail view's ordered list of image records, with the options, captions and helper
// components around it. Inserting, deleting or moving an image stops playing, alters FImages
// inside Pxdefs::TThreadLock, marks layout and pictures as due through ListChanged, then reports
// the operation to the bitmap-change callbacks; Update follows, except in DeleteImageNU, which
// leaves it to the caller. Options and state live in FParts, whose Set stores a value and can run
// an action on a change; many setters pass Update. The two DIB stores hold the pictures and the
// records hold bare pointers into them, so FreeImage has to run before a record is dropped.
KELVOR_ENUM_TYPEINFO(TPxStoreType, "pxtNormal", "pxtThumb")
KELVOR_ENUM_TYPEINFO(TPxMDisplayMode, "mdGrid", "mdSingle")
KELVOR_ENUM_TYPEINFO(TPxMStyle, "pxmsFlat", "pxmsACD")
KELVOR_ENUM_TYPEINFO(TPxSStyle, "pxssAround", "pxssACD")
KELVOR_ENUM_TYPEINFO(TPxWallPaperStyle, "pxwoNormal", "pxwoStretch", "pxwoTile")
KELVOR_ENUM_TYPEINFO(TPxMMouseInteractItem, "mmiScroll", "mmiSelect")
KELVOR_ENUM_TYPEINFO(TPxMKeyInteractItem, "mkiMoveSelected")
KELVOR_ENUM_TYPEINFO(TPxMultiSelectionOptionsItem, "pxmoRegion")

// ---------------------------------------------------------------------------------------------------
// Captions

TPxMText::TPxMText(TComponent* Owner, TPxMTextPos Position)
    : FOwner(Owner), FPosition(Position), FFont(std::make_unique<TFont>()) {
    // An owner that is no thumbnail view leaves the new font as created and the background at
    // clBtnFace. The view's font is copied before the change handler is installed, so this first
    // copy marks nothing.
    if (auto* view = dynamic_cast<TPxImageMView*>(Owner)) {
        FFont->Assign(view->GetFont());
        FParts.Set(KELVOR_PART(Options.Background), view->GetBackground(), "Create", pcNone);
    }
    // Every change of the font arrives here, and is marked here.
    FFont->SetOnChange([this](TObject*) { FParts.Changed("SetFont", pcPaint); });
}

// FImage is set after the delegated constructor has finished, so nothing that happens there can
// reach ShowChange with an image.
TPxMText::TPxMText(TPxImageMView* View, TPxMTextPos Position, TPxImageInfo* Image)
    : TPxMText(View, Position) {
    FImage = Image;
}

TPxMText::~TPxMText() = default;

// Assign changes the caption's own font object, whose change handler then marks the part; a direct
// change through GetFont takes the same path, so no mark is needed here.
void TPxMText::SetFont(TFont* Value) {
    FFont->Assign(Value);
}

void TPxMText::SetBackground(TColor Value) {
    FParts.Set(KELVOR_PART(Options.Background), Value, "SetBackground", pcPaint);
}

// On a new text the gap grows before the cell is redrawn, so the redraw already has room for the
// caption.
void TPxMText::SetCaption(const AnsiString& Value) {
    const bool changed = FParts.Set(KELVOR_PART(Options.Caption), Value, "SetCaption", [&] {
        WidenGaps();
        ShowChange();
    });
    // Set skips the action for an equal text, yet the font may have grown or the gap may have been
    // reduced since the last call, so the gap is measured again.
    if (!changed) WidenGaps();
}

// Works from the text height h in this caption's font. With h = 13 and both gaps at 0, a top
// caption sets the upper gap to 15; a bottom caption sets the bottom gap to 15, or to 17 under
// pxmsACD. The info line is left out because the layout takes its height from the picture's room
// instead of from a gap.
void TPxMText::WidenGaps() {
    auto* view = dynamic_cast<TPxImageMView*>(FOwner);
    const AnsiString& caption = FParts.Options().Caption;
    // An empty caption takes no space.
    if (view == nullptr || FPosition == pxmtpInfo || caption.empty()) return;
    // The gaps grow to hold the caption (its font's height of this text); they never shrink by themselves.
    TBitmap measure;
    // A temporary bitmap's canvas does the measuring, so this works before the view has a window.
    measure.GetCanvas()->SetFont(FFont.get());
    const int32_t h = measure.GetCanvas()->TextHeight(caption);
    if (FPosition == pxmtpTop) {
        if (view->GetUpperGap() < h + 2) view->SetUpperGap(h + 2);
    } else if (view->GetBottomGap() < h + 2) {
        // Both gap setters run the view's Update, so a growing caption lays out the whole view,
        // not just its own cell.
        view->SetBottomGap(view->GetStyle() == pxmsACD ? h + 4 : h + 2);
    }
}

// A caption built without an image has no cell, and an owner of another class has no way to redraw
// one; both cases end quietly.
void TPxMText::ShowChange() {
    if (FImage == nullptr) return;
    if (auto* view = dynamic_cast<TPxImageMView*>(FOwner)) view->CaptionChanged(*FImage, FPosition);
}

// The captions receive this record's address while it is still being built, which works because
// their constructor just stores it. The address has to stay fixed afterwards: the record cannot be
// copied, and the list holds it by unique_ptr, so growing or shifting the vector moves the pointer
// and not the record.
TPxImageInfo::TPxImageInfo(TPxImageMView* View, TColor ABackground, uint64_t ASerial)
    : Background(ABackground), TopText(std::make_unique<TPxMText>(View, pxmtpTop, this)),
      BottomText(std::make_unique<TPxMText>(View, pxmtpBottom, this)),
      InfoText(std::make_unique<TPxMText>(View, pxmtpInfo, this)), Serial(ASerial) {}

TPxImageInfo::~TPxImageInfo() = default;

// ---------------------------------------------------------------------------------------------------
// Construction

const TMessageTable& TPxImageMView::ClassMessages() {
    // Built on the first call and shared by all instances. It is chained to TPxView's table, so
    // this list names just the messages that this class handles itself. WM_PXVIEWUPDATE is the one
    // by which the loaders' results reach the window thread.
    static const TMessageTable t(
        &TPxView::ClassMessages(),
        {KELVOR_ON(WM_SIZE, TPxImageMView::WMSize), KELVOR_ON(WM_ERASEBKGND, TPxImageMView::WMEraseBkgnd),
         KELVOR_ON(WM_HSCROLL, TPxImageMView::WMHScroll), KELVOR_ON(WM_VSCROLL, TPxImageMView::WMVScroll),
         KELVOR_ON(WM_MOUSEWHEEL, TPxImageMView::WMMouseWheel), KELVOR_ON(WM_TIMER, TPxImageMView::WMTimer),
         KELVOR_ON(WM_LBUTTONDBLCLK, TPxImageMView::WMLButtonDblClk),
         KELVOR_ON(WM_SETFOCUS, TPxImageMView::WMSetFocus),
         KELVOR_ON(WM_KILLFOCUS, TPxImageMView::WMKillFocus),
         KELVOR_ON(CM_WANTSPECIALKEY, TPxImageMView::CMWantSpecialKey),
         KELVOR_ON(WM_PXVIEWUPDATE, TPxImageMView::PXMUpdate)});
    return t;
}

TPxImageMView::TPxImageMView(TComponent* AOwner)
    : TPxView(AOwner), FImageStore(std::make_unique<TPxVirtualDIBList>()),
      FRenderCache(std::make_unique<TPxVirtualDIBList>()),
      FHScrollBarParams(std::make_unique<TPxScrollBarParams>()),
      FVScrollBarParams(std::make_unique<TPxScrollBarParams>()),
      FTransition(std::make_unique<TPxTransitionEffects>(this)), FWallPaper(std::make_unique<TPicture>()) {
    FControlStyle += TControlStyle{csCaptureMouse, csClickEvents, csDoubleClicks};
    // Keeps the position and gives the control its starting size of 180 by 90.
    SetBounds(FLeft, FTop, 180, 90);
    FDrawDib = Pxutils::PxDrawDibOpen();
    // Made in the body because FLoader is declared before FParts: here all members exist by the
    // time the loader is given the view.
    FLoader = std::make_unique<TPxMViewLoader>(this);
}

// The order matters. Selection and timer go first, then the loads and the loader, then the
// records, and the stores last, because FreeImage still hands pictures back to them.
TPxImageMView::~TPxImageMView() {
    DeselectNU();
    KillFrameTimer();
    // The loads end before anything they store into goes.
    ClearThreadsAndRequests();
    // ClearThreadsAndRequests works through the loader, so the loader is released after that call
    // and before the records and stores.
    FLoader.reset();
    FParts.Set(KELVOR_PART(State.Activity.Destroying), true, "Destroy", pcNone);
    {
        Pxdefs::TThreadLock lock;
        for (auto& info : FImages)
            FreeImage(*info);
        FImages.clear();
    }
    FTransition.reset();
    FRenderCache.reset();
    FImageStore.reset();
    // Pairs with PxDrawDibOpen in the constructor.
    Pxutils::PxDrawDibClose(FDrawDib);
}

// ---------------------------------------------------------------------------------------------------
// The list

void TPxImageMView::StopPlayingForList() {
    // Stopping gives back the display mode and the selected item that playing had replaced. List
    // operations therefore call this before they read the selection.
    SetPlaying(false);
}

// Gives both pictures back to their stores and clears the pointers, so a second call on the same
// record does nothing. The record stays in the list; the caller removes it and holds the lock.
void TPxImageMView::FreeImage(TPxImageInfo& Info) {
    if (Info.Image != nullptr && FImageStore) FImageStore->Delete(Info.Image);
    if (Info.CacheImage != nullptr && FRenderCache) FRenderCache->Delete(Info.CacheImage);
    Info.Image = nullptr;
    Info.CacheImage = nullptr;
}

// Publishes the operation in the state and then raises the callbacks, which read it through
// GetLastOp, GetLastOpIdx and GetLastOpNewIdx. The list must already be in its new form, since a
// handler may look at it.
void TPxImageMView::ReportListOp(int32_t Op, int32_t Index, int32_t NewIndex) {
    FParts.Set(KELVOR_PART(State.LastOp), Op, "ReportListOp", pcNone);
    FParts.Set(KELVOR_PART(State.LastOpIdx), Index, "ReportListOp", pcNone);
    FParts.Set(KELVOR_PART(State.LastOpNewIdx), NewIndex, "ReportListOp", pcNone);
    CallBitmapChangeEvents();
}

// Called after the lock is released and the list has changed. Marking the pictures stale makes the
// next layout before a paint ask again for those of the visible cells, as other images may now be
// in view.
void TPxImageMView::ListChanged(const char* What) {
    FParts.Changed(What, pcNone);
    FParts.ScheduleLayout();
    FPicturesStale = true;
}

// Inserts an empty record without selecting it, which is the difference from InsertImage. The
// record takes the view's present background and a serial that is not handed out again.
void TPxImageMView::InsertImageEx(int32_t Index) {
    StopPlayingForList();
    auto info = std::make_unique<TPxImageInfo>(this, GetBackground(), FNextSerial++);
    int32_t at = 0;
    {
        Pxdefs::TThreadLock lock;
        // With three images, an Index of 10 becomes 3 and appends, while -5 becomes 0 and inserts
        // at the front.
        at = std::clamp(Index, 0, GetImageCount());
        FImages.insert(FImages.begin() + at, std::move(info));
    }
    ListChanged("InsertImageEx");
    ReportListOp(1, at);
    Update();
}

// As InsertImageEx, but the new image also becomes the selected one before the callbacks hear of
// the insertion.
void TPxImageMView::InsertImage(int32_t Index) {
    StopPlayingForList();
    auto info = std::make_unique<TPxImageInfo>(this, GetBackground(), FNextSerial++);
    int32_t at = 0;
    {
        // The lock covers just the change of the vector. The record is built before it, and the
        // callbacks and Update run after it, so program code is not called with the lock held.
        Pxdefs::TThreadLock lock;
        at = std::clamp(Index, 0, GetImageCount());
        FImages.insert(FImages.begin() + at, std::move(info));
    }
    ListChanged("InsertImage");
    SetSelectedItemNU(at);
    ReportListOp(1, FParts.State().SelectedItem);
    Update();
}

int32_t TPxImageMView::AppendImage() {
    // The count before the insertion is the new image's index: with three images the new one is
    // number 3.
    const int32_t at = GetImageCount();
    InsertImage(at);
    return at;
}

// Deletes without an Update, so that several deletions can share one. A bad index returns false
// before playing is stopped or the selection touched.
bool TPxImageMView::DeleteImageNU(int32_t Index) {
    if (Index < 0 || Index >= GetImageCount()) return false;
    StopPlayingForList();
    // Read after playing has stopped, because stopping restores the earlier selected item.
    const int32_t s = FParts.State().SelectedItem;
    DeselectNU();
    {
        Pxdefs::TThreadLock lock;
        // Has to come before the erase: destroying the record does not return its pictures to the
        // stores.
        FreeImage(*FImages[size_t(Index)]);
        FImages.erase(FImages.begin() + Index);
    }
    ListChanged("DeleteImage");
    // The same image stays selected; the deleted last one hands the selection to the new last.
    int32_t next = s;
    // GetImageCount is already the reduced count here. With five images and 4 selected, deleting 4
    // leaves a count of 4 and selects 3; with 3 selected, deleting 1 selects 2. Deleting the sole
    // image gives -1, no selection. When the selected image is not the last, the one that slides
    // into its place is selected.
    if (Index == s && s == GetImageCount())
        next = GetImageCount() - 1;
    else if (Index < s)
        next = s - 1;
    SetSelectedItemNU(next);
    ReportListOp(2, Index);
    return true;
}

void TPxImageMView::DeleteImage(int32_t Index) {
    if (DeleteImageNU(Index)) Update();
}

void TPxImageMView::DeleteSelectedImages() {
    MultiSelectSortList();
    // A copy, because DeleteImageNU deselects and so may change the list being walked.
    const std::vector<int32_t> doomed = FParts.State().Selection.List;
    // Goes from the back of the sorted list, so that a deletion does not shift the indices still
    // to come: for 2, 5 and 7 the order is 7, 5, 2. The single Update follows at the end.
    for (auto i = doomed.rbegin(); i != doomed.rend(); ++i)
        DeleteImageNU(*i);
    Update();
}

void TPxImageMView::MoveImage(int32_t Index, int32_t NewIndex) {
    if (Index < 0 || Index >= GetImageCount() || NewIndex < 0 || Index == NewIndex) return;
    StopPlayingForList();
    const int32_t s = FParts.State().SelectedItem;
    DeselectNU();
    // An index past the end appends the image.
    const int32_t to = std::min(NewIndex, GetImageCount() - 1);
    {
        Pxdefs::TThreadLock lock;
        // The slot holds a null pointer until the erase, so the removal and the insertion share
        // one lock. Moving 1 to 3 in A B C D gives A C D B; the record keeps its address and
        // serial.
        std::unique_ptr<TPxImageInfo> info = std::move(FImages[size_t(Index)]);
        FImages.erase(FImages.begin() + Index);
        FImages.insert(FImages.begin() + to, std::move(info));
    }
    ListChanged("MoveImage");
    SetSelectedItemNU(Index == s ? NewIndex : s);
    // What belongs to the image elsewhere (a multi-image component's record) moves with it.
    ReportListOp(3, Index, to);
    Update();
}

// The loads are cancelled before the lock is taken and the records go, so that none is left
// running for an image that no longer exists. No list operation is reported.
void TPxImageMView::Clear() {
    Deselect();
    ClearThreadsAndRequests();
    {
        Pxdefs::TThreadLock lock;
        for (auto& info : FImages)
            FreeImage(*info);
        FImages.clear();
        // The stores are replaced, not just emptied, so a pointer taken earlier from GetImageStore
        // or GetRenderCache is no longer valid.
        FImageStore = std::make_unique<TPxVirtualDIBList>();
        // A new store does not know the view's option, so the limit is handed over again.
        FImageStore->SetMappedLimit(FParts.Options().Store.ImageCacheSize);
        FRenderCache = std::make_unique<TPxVirtualDIBList>();
    }
    ListChanged("Clear");
    Update();
}

// ---------------------------------------------------------------------------------------------------
// Per image

TPxImageInfo* TPxImageMView::GetImageInfo(int32_t Index) const {
    return Index >= 0 && Index < GetImageCount() ? FImages[size_t(Index)].get() : nullptr;
}

// A linear search, for callers that remembered an image across list changes. The answer holds
// until the next insertion, deletion or move.
int32_t TPxImageMView::IndexOfSerial(uint64_t Serial) const {
    for (size_t i = 0; i < FImages.size(); ++i)
        if (FImages[i]->Serial == Serial) return int32_t(i);
    return -1;
}

// Content coordinates as the last layout left them; the view position is not subtracted. A 0 can
// mean a bad index as well as the left edge.
int32_t TPxImageMView::GetImageX(int32_t Index) const {
    const TPxImageInfo* info = GetImageInfo(Index);
    return info != nullptr ? info->X : 0;
}

int32_t TPxImageMView::GetImageY(int32_t Index) const {
    const TPxImageInfo* info = GetImageInfo(Index);
    return info != nullptr ? info->Y : 0;
}

int32_t TPxImageMView::GetImageRow(int32_t Index) const {
    const TPxImageInfo* info = GetImageInfo(Index);
    return info != nullptr ? info->Row : 0;
}

int32_t TPxImageMView::GetImageCol(int32_t Index) const {
    const TPxImageInfo* info = GetImageInfo(Index);
    return info != nullptr ? info->Col : 0;
}

// Measures the stored picture, not the cell. The result is 0 for a bad index and also while no
// picture has been obtained, so 0 does not prove that the image is missing.
int32_t TPxImageMView::GetImageWidth(int32_t Index) {
    const TPxImageInfo* info = GetImageInfo(Index);
    return info != nullptr && info->Image != nullptr ? FImageStore->GetImageWidth(info->Image) : 0;
}

int32_t TPxImageMView::GetImageHeight(int32_t Index) {
    const TPxImageInfo* info = GetImageInfo(Index);
    return info != nullptr && info->Image != nullptr ? FImageStore->GetImageHeight(info->Image) : 0;
}

int32_t TPxImageMView::GetImageBitCount(int32_t Index) {
    const TPxImageInfo* info = GetImageInfo(Index);
    return info != nullptr && info->Image != nullptr ? FImageStore->GetImageBitCount(info->Image) : 0;
}

int32_t TPxImageMView::GetImageOriginalWidth(int32_t Index) {
    const TPxImageInfo* info = GetImageInfo(Index);
    return info != nullptr && info->Image != nullptr ? FImageStore->GetImageOriginalWidth(info->Image) : 0;
}

int32_t TPxImageMView::GetImageOriginalHeight(int32_t Index) {
    const TPxImageInfo* info = GetImageInfo(Index);
    return info != nullptr && info->Image != nullptr ? FImageStore->GetImageOriginalHeight(info->Image) : 0;
}

// The value is kept by the store with the picture, so a call made before a picture is stored has
// no effect.
void TPxImageMView::SetImageOriginalWidth(int32_t Index, int32_t Value) {
    const TPxImageInfo* info = GetImageInfo(Index);
    if (info != nullptr && info->Image != nullptr) FImageStore->SetImageOriginalWidth(info->Image, Value);
}

void TPxImageMView::SetImageOriginalHeight(int32_t Index, int32_t Value) {
    const TPxImageInfo* info = GetImageInfo(Index);
    if (info != nullptr && info->Image != nullptr) FImageStore->SetImageOriginalHeight(info->Image, Value);
}

AnsiString TPxImageMView::GetImageFileName(int32_t Index) const {
    const TPxImageInfo* info = GetImageInfo(Index);
    return info != nullptr ? info->FileName : AnsiString();
}

// File name and ID exclude each other, so setting one resets the other. Nothing is loaded here:
// the stale mark lets the layout step ask for the picture.
void TPxImageMView::SetImageFileName(int32_t Index, const AnsiString& Value) {
    TPxImageInfo* info = GetImageInfo(Index);
    if (info == nullptr) return;
    // Source and ID change together under the lock, so code that takes the same lock does not see
    // a record with both set.
    Pxdefs::TThreadLock lock;
    info->FileName = Value;
    info->ID = -1;
    FParts.Mutate("SetImageFileName", pcNone, [&] { FPicturesStale = true; });
}

int32_t TPxImageMView::GetImageID(int32_t Index) const {
    const TPxImageInfo* info = GetImageInfo(Index);
    return info != nullptr ? info->ID : -1;
}

// The counterpart of SetImageFileName: an image with an ID gets its picture from the program
// through OnImageIDRequest, so the file name is emptied.
void TPxImageMView::SetImageID(int32_t Index, int32_t Value) {
    TPxImageInfo* info = GetImageInfo(Index);
    if (info == nullptr) return;
    Pxdefs::TThreadLock lock;
    info->ID = Value;
    info->FileName.clear();
    FParts.Mutate("SetImageID", pcNone, [&] { FPicturesStale = true; });
}

TColor TPxImageMView::GetImageBackground(int32_t Index) const {
    const TPxImageInfo* info = GetImageInfo(Index);
    if (info == nullptr) return TColor(0);
    // Taken even for this single read, because loader threads may change the background too.
    Pxdefs::TThreadLock lock;
    return info->Background;
}

void TPxImageMView::SetImageBackground(int32_t Index, TColor Value) {
    TPxImageInfo* info = GetImageInfo(Index);
    if (info == nullptr) return;
    {
        // The inner block ends the lock before Update, which lays out the view and may do much
        // more work than this one store.
        Pxdefs::TThreadLock lock;
        info->Background = Value;
    }
    Update();
}

int32_t TPxImageMView::GetImageDelayTime(int32_t Index) const {
    const TPxImageInfo* info = GetImageInfo(Index);
    return info != nullptr ? info->DelayTime : 0;
}

// Stored as given, in milliseconds, without a range check or an Update.
void TPxImageMView::SetImageDelayTime(int32_t Index, int32_t Value) {
    if (TPxImageInfo* info = GetImageInfo(Index)) info->DelayTime = Value;
}

// The caption belongs to the image's record: the pointer ends with the image, and null comes back
// for a bad index.
TPxMText* TPxImageMView::GetImageTopText(int32_t Index) const {
    const TPxImageInfo* info = GetImageInfo(Index);
    return info != nullptr ? info->TopText.get() : nullptr;
}

TPxMText* TPxImageMView::GetImageBottomText(int32_t Index) const {
    const TPxImageInfo* info = GetImageInfo(Index);
    return info != nullptr ? info->BottomText.get() : nullptr;
}

TPxMText* TPxImageMView::GetImageInfoText(int32_t Index) const {
    const TPxImageInfo* info = GetImageInfo(Index);
    return info != nullptr ? info->InfoText.get() : nullptr;
}

// ---------------------------------------------------------------------------------------------------
// Components and properties

TPxImageMIO* TPxImageMView::GetPxImageMIO() {
    if (FImageMIO == nullptr) {
        FImageMIO = new TPxImageMIO(this);
        FImageMIO->SetAttachedMView(this);
        FImageMIO->SetOnProgress(FParts.Events().OnProgress.Get());
    }
    return FImageMIO;
}

TPxImageProc* TPxImageMView::GetPxImageProc() {
    if (FImageProc == nullptr) {
        FImageProc = new TPxImageProc(this);
        FImageProc->SetAttachedPxImage(this);
        FImageProc->SetOnProgress(FParts.Events().OnProgress.Get());
    }
    return FImageProc;
}

// Value is moved into the parts, so the handler for the two components is read back from there. A
// component not made yet picks it up when it is created.
void TPxImageMView::SetOnProgress(TPxProgressEvent Value) {
    FParts.Set(KELVOR_PART(Events.OnProgress), std::move(Value), "SetOnProgress");
    if (FImageMIO != nullptr) FImageMIO->SetOnProgress(FParts.Events().OnProgress.Get());
    if (FImageProc != nullptr) FImageProc->SetOnProgress(FParts.Events().OnProgress.Get());
}

void TPxImageMView::ViewChange(int32_t Change) {
    FParts.Fire(FParts.Events().OnViewChange, "OnViewChange", this, Change);
}

// Each setter stores through the parts (returning at once on an unchanged value) and then runs Update,
// which lays the view out at once and schedules the repaint.

void TPxImageMView::SetScrollBars(TScrollStyle Value) {
    // Always applied: the bars the style names are hidden again whatever the style was.
    FParts.Mutate("SetScrollBars", pcNone, [&](auto& parts) {
        parts.Options.ScrollBars = Value;
        // Without a window there is no bar to hide; the style alone is stored.
        if (HandleAllocated()) {
            // The bars the style names are hidden; the layout shows them again as the content needs.
            if (Value == ssHorizontal || Value == ssBoth) {
                Windows::ShowScrollBar(GetHandle(), SB_HORZ, false);
                // The flag has to follow the real bar, or the layout would take it as still shown
                // and not bring it back when the content needs it.
                FParts.LayingOutPart().HScrollShown = false;
            }
            if (Value == ssVertical || Value == ssBoth) {
                Windows::ShowScrollBar(GetHandle(), SB_VERT, false);
                FParts.LayingOutPart().VScrollShown = false;
            }
        }
        Update();
    });
}

void TPxImageMView::SetScrollBarsAlwaysVisible(bool Value) {
    if (FParts.Set(KELVOR_PART(Options.ScrollBarsAlwaysVisible), Value, "SetScrollBarsAlwaysVisible", pcNone))
        Update();
}

// Stores the choice without clearing caches or updating, so pictures already in the store stay as
// they are.
void TPxImageMView::SetStoreType(TPxStoreType Value) {
    FParts.Set(KELVOR_PART(Options.Store.StoreType), Value, "SetStoreType", pcNone);
}

// The cache is cleared before Update, because the reduced copies were made for the old cell size
// and the layout should start without them.
void TPxImageMView::SetThumbWidth(int32_t Value) {
    FParts.Set(KELVOR_PART(Options.Store.ThumbWidth), Value, "SetThumbWidth", [&] {
        ClearCache();
        Update();
    });
}

void TPxImageMView::SetThumbHeight(int32_t Value) {
    FParts.Set(KELVOR_PART(Options.Store.ThumbHeight), Value, "SetThumbHeight", [&] {
        ClearCache();
        Update();
    });
}

// Name serves as the method's suffix, the option's field name and the text of the change mark, so
// all three must agree with the header. For example, GridWidth with Options gives SetGridWidth,
// which stores Options.GridWidth under the mark "SetGridWidth"; RemoveCorrupted needs
// Options.Store, where its field lives.
#define KELVOR_MVIEW_SETTER(Name, Part, Type)                                                                \
    void TPxImageMView::Set##Name(Type Value) {                                                              \
        FParts.Set(KELVOR_PART(Part.Name), Value, "Set" #Name, [&] { Update(); });                           \
    }

// These setters check no range and store the value as given. That matters for GridWidth, where 0
// means one row and -1 as many columns as fit.
KELVOR_MVIEW_SETTER(HorizBorder, Options, int32_t)
KELVOR_MVIEW_SETTER(VertBorder, Options, int32_t)
KELVOR_MVIEW_SETTER(BottomGap, Options, int32_t)
KELVOR_MVIEW_SETTER(UpperGap, Options, int32_t)
KELVOR_MVIEW_SETTER(VisibleSelection, Options, bool)
KELVOR_MVIEW_SETTER(GridWidth, Options, int32_t)
KELVOR_MVIEW_SETTER(SelectionWidth, Options, int32_t)
KELVOR_MVIEW_SETTER(SelectionColor, Options, TColor)
KELVOR_MVIEW_SETTER(RemoveCorrupted, Options.Store, bool)
KELVOR_MVIEW_SETTER(DrawImageBackground, Options, bool)
KELVOR_MVIEW_SETTER(Style, Options, TPxMStyle)
KELVOR_MVIEW_SETTER(SelectionStyle, Options, TPxSStyle)
KELVOR_MVIEW_SETTER(ThumbnailsBackground, Options, TColor)
KELVOR_MVIEW_SETTER(EnableMultiSelect, Options, bool)
KELVOR_MVIEW_SETTER(ThumbnailsBorderWidth, Options, int32_t)
KELVOR_MVIEW_SETTER(ThumbnailsBorderColor, Options, TColor)
KELVOR_MVIEW_SETTER(WallPaperStyle, Options, TPxWallPaperStyle)
KELVOR_MVIEW_SETTER(EnableResamplingOnMinor, Options.Store, bool)

#undef KELVOR_MVIEW_SETTER

void TPxImageMView::SetDisplayMode(TPxMDisplayMode Value) {
    // While playing the mode is only remembered for the end of playing.
    if (FParts.State().Playing) {
        // GetDisplayMode reads the option, so until playing stops it does not return the value set
        // here.
        FParts.Set(KELVOR_PART(State.SavedDisplayMode), Value, "SetDisplayMode", pcNone);
        return;
    }
    FParts.Set(KELVOR_PART(Options.DisplayMode), Value, "SetDisplayMode", [&] { Update(); });
}

// No comparison is made, so assigning the same picture again also updates the view.
void TPxImageMView::SetWallPaper(TPicture* Value) {
    // The picture is no field of the parts: assigned as a change of the options.
    FParts.Mutate("SetWallPaper", pcNone, [&] {
        FWallPaper->Assign(Value);
        Update();
    });
}

// The colour is kept by TPxView, hence the call to the base. Each record took its own background
// at insertion, and those are not written here.
void TPxImageMView::SetBackGround(TColor Value) {
    FParts.Mutate("SetBackGround", pcNone, [&] {
        TPxView::SetBackGround(Value);
        Update();
    });
}

// A counter, so locks nest and each one needs its own unlock.
void TPxImageMView::LockPaint() {
    FParts.Set(KELVOR_PART(State.LockPaint), FParts.State().LockPaint + 1, "LockPaint", pcNone);
}

// After two locks, the first call returns 1 and leaves the view alone; the second returns 0 and
// updates it. A call without a lock keeps the count at 0 and still updates.
int32_t TPxImageMView::UnLockPaint() {
    if (FParts.State().LockPaint > 0)
        FParts.Set(KELVOR_PART(State.LockPaint), FParts.State().LockPaint - 1, "UnLockPaint", pcNone);
    if (FParts.State().LockPaint == 0) Update();
    return FParts.State().LockPaint;
}

// Unlocks without the Update; a caller that changed something shown has to update the view itself.
int32_t TPxImageMView::NPUnLockPaint() {
    if (FParts.State().LockPaint > 0)
        FParts.Set(KELVOR_PART(State.LockPaint), FParts.State().LockPaint - 1, "NPUnLockPaint", pcNone);
    return FParts.State().LockPaint;
}

// The operation code is valid just while the inherited call runs the callbacks. It is then reset
// to 0, so a later change of a picture is not taken for a list operation; the two indices keep
// their old values.
void TPxImageMView::CallBitmapChangeEvents() {
    TPxView::CallBitmapChangeEvents();
    FParts.Set(KELVOR_PART(State.LastOp), 0, "CallBitmapChangeEvents", pcNone);
}

int32_t TPxImageMView::GetClientWidth() {
    // The handle is tested first, so the base class is asked only when a window exists.
    return HandleAllocated() ? TPxView::GetClientWidth() : 0;
}

int32_t TPxImageMView::GetClientHeight() {
    return HandleAllocated() ? TPxView::GetClientHeight() : 0;
}

// The defaults repeat the initial values in TPxMViewOptions and its Store part, and the two must
// be changed together: in the usual form streaming a property equal to its default is not written,
// so a mismatch would load a different value than was saved. WallPaper is an object and has no
// default.
const TClassInfo& TPxImageMView::ClassTypeInfo() {
    static const TClassInfo info("TPxImageMView", &TPxView::ClassTypeInfo(),
                                 {KELVOR_PROPERTY(TPxImageMView, ScrollBars).SetDefault(ssBoth),
                                  KELVOR_PROPERTY(TPxImageMView, StoreType).SetDefault(pxtNormal),
                                  KELVOR_PROPERTY(TPxImageMView, ThumbWidth).SetDefault(100),
                                  KELVOR_PROPERTY(TPxImageMView, ThumbHeight).SetDefault(100),
                                  KELVOR_PROPERTY(TPxImageMView, HorizBorder).SetDefault(4),
                                  KELVOR_PROPERTY(TPxImageMView, VertBorder).SetDefault(4),
                                  KELVOR_PROPERTY(TPxImageMView, BottomGap).SetDefault(0),
                                  KELVOR_PROPERTY(TPxImageMView, UpperGap).SetDefault(0),
                                  KELVOR_PROPERTY(TPxImageMView, VisibleSelection).SetDefault(1),
                                  KELVOR_PROPERTY(TPxImageMView, MouseInteract)
                                      .SetDefault(int32_t(TPxMMouseInteract{mmiSelect}.ToBits())),
                                  KELVOR_PROPERTY(TPxImageMView, KeyInteract)
                                      .SetDefault(int32_t(TPxMKeyInteract{mkiMoveSelected}.ToBits())),
                                  KELVOR_PROPERTY(TPxImageMView, DisplayMode).SetDefault(mdGrid),
                                  KELVOR_PROPERTY(TPxImageMView, GridWidth).SetDefault(0),
                                  KELVOR_PROPERTY(TPxImageMView, SelectionWidth).SetDefault(3),
                                  KELVOR_PROPERTY(TPxImageMView, SelectionColor).SetDefault(clRed),
                                  KELVOR_PROPERTY(TPxImageMView, RemoveCorrupted).SetDefault(0),
                                  KELVOR_PROPERTY(TPxImageMView, DrawImageBackground).SetDefault(0),
                                  KELVOR_PROPERTY(TPxImageMView, ImageCacheSize).SetDefault(10),
                                  KELVOR_PROPERTY(TPxImageMView, TransitionEffect).SetDefault(pxttNone),
                                  KELVOR_PROPERTY(TPxImageMView, TransitionDuration).SetDefault(1000),
                                  KELVOR_PROPERTY(TPxImageMView, Style).SetDefault(pxmsACD),
                                  KELVOR_PROPERTY(TPxImageMView, SelectionStyle).SetDefault(pxssAround),
                                  KELVOR_PROPERTY(TPxImageMView, ThumbnailsBackground).SetDefault(clBtnFace),
                                  KELVOR_PROPERTY(TPxImageMView, EnableMultiSelect).SetDefault(0),
                                  KELVOR_PROPERTY(TPxImageMView, MultiSelectionOptions).SetDefault(0),
                                  KELVOR_PROPERTY(TPxImageMView, ThumbnailsBorderWidth).SetDefault(0),
                                  KELVOR_PROPERTY(TPxImageMView, ThumbnailsBorderColor).SetDefault(clBtnFace),
                                  KELVOR_PROPERTY(TPxImageMView, WallPaper),
                                  KELVOR_PROPERTY(TPxImageMView, WallPaperStyle).SetDefault(pxwoNormal),
                                  KELVOR_PROPERTY(TPxImageMView, ThreadPoolSize).SetDefault(5)},
                                 TypInfo::ComponentFactory<TPxImageMView>());
    return info;
}

// Forms name the class in their stored form.
[[maybe_unused]] static const bool PxImageMViewRegistered =
    (Classes::RegisterClass(TPxImageMView::ClassTypeInfo()), true);
