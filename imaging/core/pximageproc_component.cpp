// The processing component: targets, settings, the working area, the common frame of an operation and
// the preview dialog.
#include "imaging/core/pximageproc.h"
#include "imaging/core/pximageproc_internal.h"
#include "imaging/core/pximageproc_previews.h"
#include "imaging/core/pximageproc_routines.h"
#include "imaging/core/pximageproc_undo.h"
#include "imaging/core/pxview.h"

#include "platform/gui/extctrls.h"
#include "platform/gui/forms.h"
#include "platform/rtl/scopeguard.h"
#include "platform/rtl/typinfo.h"

#include <algorithm>

// Binds an image component to one target at a time (a framework bitmap, a picture control or a
// view) through a working bitmap that either wraps the target's pixels or belongs to the view. An
// operation refreshes that wrapper, checks size and format, saves an undo step, runs a worker on
// the whole picture or on a copy of the selection's box, then tells the target to repaint. The
// preview dialog takes the same route, with its own bitmap in the worker's place. Views and
// controls can go away first, so their callbacks and free notifications reset the target.
KELVOR_ENUM_TYPEINFO(TPxUndoSource, "pxuUnknown", "pxuImage", "pxuSelection")
KELVOR_ENUM_TYPEINFO(TPRPreviewsParamsItem, "prppDefaultLockPreview")
KELVOR_ENUM_TYPEINFO(TPreviewEffect, "peAll", "peContrast", "peHSV", "peHSL", "peRGB", "peUserFilt",
                     "peEqualize", "peBumpMap", "peLens", "peWave", "peMorph", "peRotate", "peFFT")

namespace Pximageproc {

// While this factory is empty, DoPreviews returns false and shows nothing.
TPxPreviewsDialogFactory PxPreviewsDialogFactory;

// Last is the last row itself, not one past it. For rows 0 .. 9 the step is 100 / 9.5 = 10.53, so
// row 0 gives 10, row 4 gives 52 and row 9 gives 105, clamped to 100. The added 0.5 also keeps the
// divisor from being zero when there is a single row, which reports 100.
int32_t RowProgress(int32_t Y, int32_t First, int32_t Last) {
    const int32_t per = int32_t(System::Trunc((Y - First + 1) * (100.0 / (Last - First + 0.5))));
    return std::clamp(per, 0, 100);
}

} // namespace Pximageproc

TPxImageProc::TPxImageProc(TComponent* AOwner)
    : TPxTargetComponent(AOwner), FPreviewFont(std::make_unique<TFont>()),
      FUndo(std::make_unique<TPxUndoStack>()), FRedo(std::make_unique<TPxUndoStack>()) {
    SetOwnedWorking(std::make_unique<TPxBitmap>());
}

TPxImageProc::~TPxImageProc() {
    // The registered callback holds this object's address, so it has to go before any member does.
    UnregisterView();
    FUndo.reset();
    FRedo.reset();
    // The working pointer may refer to the owned bitmap, so it is cleared before that bitmap is
    // freed.
    FWorking = nullptr;
    FOwnedWorking.reset();
}

// ---------------------------------------------------------------------------------------------------
// Targets

// The view is let go of without touching its picture: the working bitmap was the view's own pixel
// store (or wrapped its framework bitmap), so the component starts over with an empty one of its own.
void TPxImageProc::DetachView() {
    // Only the fields are reset here. Removing the registration is left to the callers, because
    // inside the view's destroy callback it must not be done at all.
    FAttachedPxImage = nullptr;
    FViewRegistration = -1;
    FAttachedBitmap = nullptr;
    SetOwnedWorking(std::make_unique<TPxBitmap>());
}

// Wraps the framework bitmap anew, so that a change of its size or pixels since the last use is
// picked up. It does nothing when no framework bitmap is attached, as with a picture the component
// owns itself.
void TPxImageProc::ReWrap() {
    if (FAttachedBitmap != nullptr && FWorking != nullptr)
        FWorking->EncapsulateTBitmap(FAttachedBitmap, false);
}

void TPxImageProc::SetAttachedBitmap(TBitmap* Value) {
    // Clearing this property must not drop a view or picture control that was attached through
    // another one.
    if (Value == nullptr && (FAttachedPxImage != nullptr || FAttachedTImage != nullptr)) return;
    UnregisterView();
    // After SetAttachedPxBitmap(null) there is no working bitmap, and a borrowed one is the caller's:
    // either way the framework bitmap gets a wrapper of our own.
    EnsureOwnedWorking();
    FAttachedBitmap = Value;
    if (Value != nullptr) {
        FAttachedPxImage = nullptr;
        ForgetTImage();
        FWorking->EncapsulateTBitmap(Value, true);
    } else {
        // FAttachedBitmap is already null here, so a later ReWrap leaves the emptied working
        // bitmap alone.
        FWorking->FreeImage();
    }
}

void TPxImageProc::SetAttachedPxImage(TPxView* Value) {
    // Runs even when the same view is set again, so that one view never holds two registrations of
    // this component.
    UnregisterView();
    if (Value == nullptr) {
        // Null only lets go of a view; a framework bitmap or picture control attached instead
        // stays.
        if (FAttachedPxImage != nullptr) DetachView();
        return;
    }
    FAttachedPxImage = Value;
    TakeViewBitmaps(Value);
    // The returned number is needed to remove the callback later, and the callback must not
    // outlive this object.
    FViewRegistration = Value->RegisterBitmapChangeEvent(
        [this](TObject* Sender, bool Destroying) { OnBitmapChange(Sender, Destroying); });
}

void TPxImageProc::SetTImage(TImage* Value) {
    UnregisterView();
    if (Value != nullptr) {
        // A control that is being replaced no longer has to announce its end; setting the same
        // control again keeps its notification.
        if (FAttachedTImage != nullptr && FAttachedTImage != Value)
            FAttachedTImage->RemoveFreeNotification(this);
        FAttachedPxImage = nullptr;
        FAttachedTImage = Value;
        FAttachedBitmap = Value->GetPicture()->GetBitmap();
        EnsureOwnedWorking();
        FWorking->EncapsulateTBitmap(FAttachedBitmap, true);
        // When the control is freed, Notification receives opRemove and clears this target through
        // SetTImage(nullptr).
        Value->FreeNotification(this);
        return;
    }
    if (FAttachedTImage == nullptr) return;
    // The working bitmap wraps the control's picture, which stays the control's.
    ForgetTImage();
    // Must be cleared before the next ReWrap, which would otherwise wrap the control's bitmap
    // again.
    FAttachedBitmap = nullptr;
    EnsureOwnedWorking();
    FWorking->FreeImage();
}

void TPxImageProc::OnBitmapChange(TObject*, bool Destroying) {
    TPxView* view = FAttachedPxImage;
    if (view == nullptr) return;
    if (Destroying) {
        // The view is going: nothing of it may be used any more (and its registration must not be
        // removed from inside its own callback).
        DetachView();
        return;
    }
    // The view may now show another picture, so the working bitmap has to follow it.
    FollowViewBitmap(view);
}

void TPxImageProc::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    // The null test also keeps a null component from matching a target field that is empty.
    if (Operation != opRemove || AComponent == nullptr) return;
    // After the destroy callback the field is already null, so this branch is then skipped and
    // nothing is detached twice.
    if (AComponent == FAttachedPxImage) {
        // Normally the view's own destroy callback came first; this covers a view that goes otherwise.
        FAttachedPxImage->RemoveBitmapChangeEvent(FViewRegistration);
        DetachView();
    }
    if (AComponent == FAttachedTImage) SetTImage(nullptr);
}

// Null both for no view and for a view without selection support; GetReSel then takes the whole
// picture.
TPxSelectionView* TPxImageProc::SelectionView() const {
    return dynamic_cast<TPxSelectionView*>(FAttachedPxImage);
}

// ---------------------------------------------------------------------------------------------------
// Settings

TColor TPxImageProc::GetReBackground() const {
    // An attached view's colour takes precedence. FBackground keeps its old value meanwhile and
    // counts again once the view is detached.
    return FAttachedPxImage != nullptr ? FAttachedPxImage->GetBackground() : FBackground;
}

void TPxImageProc::SetReBackground(TColor Value) {
    if (FAttachedPxImage != nullptr)
        FAttachedPxImage->SetBackGround(Value);
    else
        FBackground = Value;
}

void TPxImageProc::SetPreviewFont(TFont* Value) {
    // The font is copied into the component's own object, which therefore exists throughout, and
    // null is ignored.
    if (Value != nullptr) FPreviewFont->Assign(Value);
}

// ---------------------------------------------------------------------------------------------------
// The working area and the common frame

bool TPxImageProc::GetReSel(TPxReSel& Sel) {
    ReWrap();
    // The result starts as the whole picture and is narrowed only by a selection with a mask that
    // is not empty.
    Sel = TPxReSel();
    if (FWorking != nullptr) {
        Sel.x2 = FWorking->GetWidth();
        Sel.y2 = FWorking->GetHeight();
    }
    TPxSelectionView* view = SelectionView();
    if (view == nullptr) return false;
    // The mask is filled in before the selection is tested, so it can be set although the result
    // is false. Callers must check the result before they use it.
    Sel.Mask = view->GetSelectionMask();
    if (!view->GetSelected()) return false;
    if (Sel.Mask != nullptr && !Sel.Mask->IsEmpty()) {
        Sel.x1 = Sel.Mask->x1;
        Sel.y1 = Sel.Mask->y1;
        // The mask's box includes its last column and row, while the rectangle here is half-open:
        // columns 10 .. 19 become x1 = 10, x2 = 20.
        Sel.x2 = Sel.Mask->x2 + 1;
        Sel.y2 = Sel.Mask->y2 + 1;
    }
    Sel.PolySel = view->GetPolySelArray();
    Sel.PolySelCount = view->GetPolySelCount();
    return true;
}

void TPxImageProc::Update() {
    if (FAttachedPxImage != nullptr) {
        FAttachedPxImage->Update();
        FAttachedPxImage->ImageChange();
    } else if (FAttachedBitmap != nullptr) {
        FAttachedBitmap->SetModified(true);
    }
}

// Box must have the size of the mask's bounding box, with its pixel (0, 0) standing for the mask's
// (x1, y1).
void TPxImageProc::CopyThroughMask(TPxMask* Mask, TPxBitmap* Box) {
    Mask->CopyPxBitmap(FWorking, Box, false, true, false);
}

// A bounding-box sized copy of the working bitmap's box of Mask.
static std::unique_ptr<TPxBitmap> BoxOf(TPxBitmap* Working, const TPxMask& Mask) {
    const int32_t w = Mask.x2 - Mask.x1 + 1;
    const int32_t h = Mask.y2 - Mask.y1 + 1;
    auto box = std::make_unique<TPxBitmap>();
    box->Allocate(w, h, Working->GetPixelFormat());
    Working->CopyRectTo(box.get(), Mask.x1, Mask.y1, 0, 0, w, h);
    return box;
}

bool TPxImageProc::RunOperation(const AnsiString& Caption, const TPxOperationChecks& Checks,
                                const TPxRectWorker& Worker) {
    // Every refusal comes before the undo step is saved, so an operation that is turned down
    // leaves no entry behind.
    if (FWorking == nullptr) return false;
    ReWrap();
    const int32_t w = FWorking->GetWidth();
    const int32_t h = FWorking->GetHeight();
    if (w <= 0 || h <= 0) return false;
    // A required format of pxnull accepts any bitmap.
    if (Checks.Format != pxnull && FWorking->GetPixelFormat() != Checks.Format) return false;
    // Refuses just a single pixel: 1 x 5 still passes, because one side is enough.
    if (Checks.MoreThanOnePixel && w < 2 && h < 2) return false;
    // The undo step has to be taken while the working bitmap still holds the old pixels.
    if (FAutoUndo) SaveUndoCaptioned(Caption, pxuImage);
    TPxReSel sel;
    const bool selected = GetReSel(sel);
    if (!selected || sel.Mask == nullptr || sel.Mask->IsEmpty()) {
        Worker(FWorking, sel.x1, sel.y1, sel.x2, sel.y2);
    } else {
        // Only the box is processed, and only what the mask holds goes back.
        std::unique_ptr<TPxBitmap> box = BoxOf(FWorking, *sel.Mask);
        // The worker gets coordinates of the box, not of the picture: a mask box from (10, 5) to
        // (19, 8) arrives as 0, 0, 10, 4. A worker must therefore use the bitmap it is handed, and
        // it sees no pixels outside the box.
        Worker(box.get(), 0, 0, box->GetWidth(), box->GetHeight());
        CopyThroughMask(sel.Mask, box.get());
    }
    Update();
    return true;
}

// ---------------------------------------------------------------------------------------------------
// The preview dialog

bool TPxImageProc::DoPreviews(TPreviewEffects Effects) {
    TCanvas* canvas = FAttachedPxImage != nullptr ? FAttachedPxImage->GetCanvas() : nullptr;
    if (canvas != nullptr) canvas->Lock();
    // Unlocks on every way out, exceptions included. The dialog is declared later and so is
    // destroyed first, while the canvas is still locked.
    TScopeExit unlock([canvas] {
        if (canvas != nullptr) canvas->Unlock();
    });
    if (FWorking == nullptr) return false;
    ReWrap();
    if (FWorking->GetPixelFormat() != px24RGB || (FWorking->GetWidth() < 2 && FWorking->GetHeight() < 2))
        return false;
    if (!Pximageproc::PxPreviewsDialogFactory) return false;
    std::unique_ptr<TPxPreviewsDialog> dialog = Pximageproc::PxPreviewsDialogFactory(this);
    return dialog != nullptr && RunPreviews(*dialog, Effects);
}

bool TPxImageProc::RunPreviews(TPxPreviewsDialog& Dialog, TPreviewEffects Effects) {
    TPxReSel sel;
    const bool selected = GetReSel(sel);
    Dialog.SetDefaultLockPreview(FPreviewsParams.Contains(prppDefaultLockPreview));
    // The font first: the words then set the character set they are drawn in.
    Dialog.SetFont(FPreviewFont.get());
    Dialog.SetLanguage(FMsgLanguage);
    Dialog.SetOnProgress(FOnProgress);
    Dialog.SetImageProc(this);
    Dialog.SetPreviewBackground(GetReBackground());
    Dialog.SetFilterFolder(FFilterFolder);
    {
        // The wrapper lives only in this block, so it is gone before the dialog is told of its new
        // picture. Allocating through it sizes the dialog's own bitmap.
        TPxBitmap preview;
        preview.EncapsulateTBitmap(Dialog.GetPreviewBitmap(), false);
        preview.Allocate(sel.x2 - sel.x1, sel.y2 - sel.y1, px24RGB);
        FWorking->CopyRectTo(&preview, sel.x1, sel.y1, 0, 0, sel.x2 - sel.x1, sel.y2 - sel.y1);
    }
    Dialog.PreviewChanged();
    Dialog.SetEffects(Effects);
    // The handler can still adjust the form here, since it runs before the dialog is shown.
    if (FOnPreview) FOnPreview(this, Dialog.GetForm());
    // Anything but OK leaves the picture unchanged and saves no undo step.
    if (Dialog.ShowModal() != mrOk) return false;

    if (FAutoUndo) SaveUndoCaptioned("Previews", pxuImage);
    TPxBitmap result;
    // Wrapped again because the dialog's operations may have changed the bitmap's size since the
    // copy above.
    result.EncapsulateTBitmap(Dialog.GetPreviewBitmap(), false);
    TPxMask* mask = selected ? sel.Mask : nullptr;
    const int32_t w = FWorking->GetWidth();
    const int32_t h = FWorking->GetHeight();
    if (mask == nullptr || mask->IsEmpty() || (sel.x1 <= 0 && sel.y1 <= 0 && w < sel.x2 && h < sel.y2)) {
        // The whole picture (an operation of the dialog may have changed its size).
        if (result.GetWidth() != w) FWorking->SetWidth(result.GetWidth());
        // Width and height are adjusted separately and before the copy, so that the whole result
        // fits.
        if (result.GetHeight() != h) FWorking->SetHeight(result.GetHeight());
        result.CopyRectTo(FWorking, 0, 0, sel.x1, sel.y1, result.GetWidth(), result.GetHeight());
    } else {
        CopyThroughMask(mask, &result);
    }
    Update();
    return true;
}

// ---------------------------------------------------------------------------------------------------

const TClassInfo& TPxImageProc::ClassTypeInfo() {
    // Being a local static, this is built on the first call, so the registration below finds it
    // ready while other static objects are still being initialised.
    static const TClassInfo info(
        "TPxImageProc", &TComponent::ClassTypeInfo(),
        {KELVOR_PROPERTY(TPxImageProc, AttachedPxImage),
         KELVOR_PROPERTY(TPxImageProc, AutoUndo).SetDefault(1),
         TypInfo::Property("Background", &TPxImageProc::GetReBackground, &TPxImageProc::SetReBackground)
             .SetDefault(0),
         KELVOR_PROPERTY(TPxImageProc, MsgLanguage).SetDefault(msSystem),
         TypInfo::Property("PreviewsParams", &TPxImageProc::GetPRPreviewParams,
                           &TPxImageProc::SetPRPreviewParams)
             .SetDefault(0),
         KELVOR_PROPERTY(TPxImageProc, PreviewFont),
         TypInfo::Property("AttachedTImage", &TPxImageProc::GetAttachedTImage, &TPxImageProc::SetTImage),
         KELVOR_PROPERTY(TPxImageProc, UndoLimit).SetDefault(1)},
        TypInfo::ComponentFactory<TPxImageProc>());
    return info;
}

// Forms name the class in their stored form.
[[maybe_unused]] static const bool PxImageProcRegistered =
    (Classes::RegisterClass(TPxImageProc::ClassTypeInfo()), true);
