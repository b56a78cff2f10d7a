// The multi-image I/O component: the view and its records, the operation frame, the dialogs and the
// resolution equalisation of frames.
#include "imaging/io/pxmio.h"

#include "imaging/core/pximageproc_resample.h"
#include "imaging/io/pxcodecio.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/typinfo.h"

#include <algorithm>
#include <exception>

namespace Pxmio {

// Keeps one parameter record per image of an attached multi-image view, and frames the I/O
// operations and dialogs that use those records. The view reports each insert, removal or move
// through a change callback, and the same step is then made in FParams, so a record's index stays
// that of its image. Attaching registers the callback and a free notification; both have to be
// undone before the component goes. Operations run inside RunOperation, which records a failure in
// FProgress before the finish events fire. AdjustFrameDPI stands apart and evens out a frame's two
// resolutions.
TPxMIOFileDialog PxMIOFileDialog;
// Both hooks are tested before use: without them ExecuteDialog returns an empty name and
// DoPreviews returns false.
TPxMIOPreviewsDialog PxMIOPreviewsDialog;

// Returns a resampled frame with equal resolutions, or null when they are equal already, unusable,
// or the result would be too large. Params is unchanged whenever null is returned. The size is
// taken from Params, not from Frame, so the two must describe the same picture.
std::unique_ptr<TPxBitmap> AdjustFrameDPI(TPxBitmap& Frame, TIOParamsVals& Params, bool Filtered) {
    const int32_t x = Params.DpiX;
    const int32_t y = Params.DpiY;
    if (x == y || x <= 0 || y <= 0) return nullptr;
    int64_t w = Params.Width;
    int64_t h = Params.Height;
    if (w <= 0 || h <= 0) return nullptr;
    // The side that grows or shrinks is the one across the frame's longer extent.
    const bool wide = h < w;
    // A frame of 1728 x 1100 at 204 x 98 dpi gets the height 1100 / 98 * 204, cut to 2289, and
    // DpiY 204. One of 1000 x 2000 at 200 x 100 gets the width 500 and DpiX 100. A square frame
    // changes its width.
    if (wide)
        h = int64_t(System::Trunc(double(h) / y * x));
    else
        w = int64_t(System::Trunc(double(w) / x * y));
    // Checked before anything is allocated. Each side is tested first, so the product is formed
    // only from bounded values.
    if (w <= 0 || h <= 0 || w > MaxAdjustedSide || h > MaxAdjustedSide || w * h > MaxAdjustedPixels)
        return nullptr;
    auto out = std::make_unique<TPxBitmap>();
    if (Filtered) {
        TPxBitmap rgb;
        TPxBitmap* src = &Frame;
        // The filtered path works on 24-bit pixels. Another format is converted in a copy, so the
        // caller's frame keeps its own; the result is 24-bit either way, while the unfiltered path
        // keeps the frame's format.
        if (Frame.GetPixelFormat() != px24RGB) {
            rgb.Assign(&Frame);
            rgb.SetPixelFormat(px24RGB);
            src = &rgb;
        }
        out->Allocate(int32_t(w), int32_t(h), px24RGB);
        Pximageproc::_ResampleEx(src, out.get(), rfFastLinear);
    } else {
        out->Allocate(int32_t(w), int32_t(h), Frame.GetPixelFormat());
        Pximageproc::_PxBmpStretchEx(&Frame, out.get());
    }
    // Params changes only once the new frame exists, so an exception above leaves it describing
    // the old one.
    if (wide) {
        Params.DpiY = x;
        Params.Height = int32_t(h);
    } else {
        Params.DpiX = y;
        Params.Width = int32_t(w);
    }
    return out;
}

} // namespace Pxmio

using namespace Pxmio;

TPxImageMIO::TPxImageMIO(TComponent* AOwner) : TComponent(AOwner) {
    FPreviewFont = std::make_unique<TFont>();
    // Made here, where the parameters see their owner as a multi-image component.
    FTWainParams = std::make_unique<TPxTWainParams>(this);
    ResetProgress();
}

TPxImageMIO::~TPxImageMIO() {
    // An open modeless connection calls back into the component: it ends first.
    AcquireClose();
    // Without this the view would keep a callback that captures the destroyed component.
    Unregister();
    // The records go with the component: nothing is left to renumber.
    FParams.clear();
}

// ---------------------------------------------------------------------------------------------------
// The view and its records

TPxMultiImageView& TPxImageMIO::MView() const {
    // The cast of a null pointer gives null, so this raises without a view too; callers that may
    // run detached test FAttachedMView first.
    auto* mv = dynamic_cast<TPxMultiImageView*>(FAttachedMView);
    if (mv == nullptr) throw EInvalidCast("Invalid class typecast");
    return *mv;
}

// Leaves FAttachedMView set: the caller decides what replaces it. A registration of -1 stands for
// none.
void TPxImageMIO::Unregister() {
    if (FAttachedMView == nullptr) return;
    FAttachedMView->RemoveBitmapChangeEvent(FRegistration);
    FAttachedMView->RemoveFreeNotification(this);
    FRegistration = -1;
}

void TPxImageMIO::SetAttachedMView(TPxView* Value) {
    // A view that cannot serve is refused before anything changes.
    if (Value != nullptr && dynamic_cast<TPxMultiImageView*>(Value) == nullptr)
        throw EInvalidCast("Invalid class typecast");
    // Setting the same view again drops the old registration first, so its changes are not handled
    // twice.
    Unregister();
    // Pages another view's loads left unread are none of the new view's business.
    if (Value != FAttachedMView) FUnread.clear();
    FAttachedMView = Value;
    if (Value == nullptr) return;
    Value->FreeNotification(this);
    FRegistration = Value->RegisterBitmapChangeEvent(
        [this](TObject* Sender, bool Destroying) { OnBitmapChange(Sender, Destroying); });
    // Tops the records up to the image count. With 2 records and 5 images, three are added at the
    // end, each a copy of the one before it.
    const int32_t count = MView().GetImageCount();
    while (GetParamsCount() < count)
        InsertIOParam(GetParamsCount());
}

void TPxImageMIO::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    // Here the view's callback list can still be used, so the registration is taken back, unlike
    // in OnBitmapChange when the view is being destroyed.
    if (Operation == opRemove && AComponent != nullptr && AComponent == FAttachedMView) {
        FAttachedMView->RemoveBitmapChangeEvent(FRegistration);
        FRegistration = -1;
        FAttachedMView = nullptr;
    }
}

void TPxImageMIO::OnBitmapChange(TObject*, bool Destroying) {
    if (FAttachedMView == nullptr) return;
    if (Destroying) {
        // The view is going: its callbacks may not be touched from here.
        FAttachedMView->RemoveFreeNotification(this);
        FAttachedMView = nullptr;
        FRegistration = -1;
        return;
    }
    // The view's last operation is repeated on the records: 1 inserts, 2 removes, 3 moves. Other
    // values leave them alone.
    const TPxMultiImageView& mv = MView();
    if (mv.GetLastOp() == 1)
        InsertIOParam(mv.GetLastOpIdx());
    else if (mv.GetLastOp() == 2)
        RemoveIOParam(mv.GetLastOpIdx());
    else if (mv.GetLastOp() == 3)
        MoveIOParam(mv.GetLastOpIdx(), mv.GetLastOpNewIdx());
}

void TPxImageMIO::Update() {
    if (FAttachedMView == nullptr) return;
    FAttachedMView->Update();
    FAttachedMView->ImageChange();
}

// The component owns the record; the pointer stays good while other records are inserted or moved,
// and ends when this one is removed.
TIOParamsVals* TPxImageMIO::GetParams(int32_t Index) const {
    return Index >= 0 && Index < GetParamsCount() ? FParams[size_t(Index)].get() : nullptr;
}

// From is the first position that changed; the records before it already carry the right index.
void TPxImageMIO::Renumber(int32_t From) {
    for (int32_t i = std::max(From, 0); i < GetParamsCount(); ++i) {
        FParams[size_t(i)]->TIFF_ImageIndex = i;
        FParams[size_t(i)]->GIF_ImageIndex = i;
    }
}

void TPxImageMIO::InsertIOParam(int32_t Index) {
    // An index out of range is clamped, not refused. The new record copies the one now at that
    // place, or the last one when appending: with 3 records, index 1 copies record 1 and index 9
    // becomes 3 and copies record 2.
    const int32_t at = std::clamp(Index, 0, GetParamsCount());
    auto p = std::make_unique<TIOParamsVals>(nullptr);
    if (!FParams.empty()) p->Assign(FParams[size_t(std::min(at, GetParamsCount() - 1))].get());
    FParams.insert(FParams.begin() + at, std::move(p));
    Renumber(at);
}

void TPxImageMIO::RemoveIOParam(int32_t Index) {
    if (Index < 0 || Index >= GetParamsCount()) return;
    FParams.erase(FParams.begin() + Index);
    Renumber(Index);
}

// NewIndex is the final position. Moving 0 to 2 turns A B C D into B C A D; moving 3 to 1 gives A
// D B C. Records outside the two positions stay put, so renumbering starts at the smaller one.
void TPxImageMIO::MoveIOParam(int32_t Index, int32_t NewIndex) {
    if (Index < 0 || Index >= GetParamsCount() || NewIndex < 0 || NewIndex >= GetParamsCount()) return;
    const auto from = FParams.begin() + Index, to = FParams.begin() + NewIndex;
    if (Index < NewIndex)
        std::rotate(from, from + 1, to + 1);
    else
        std::rotate(to, from, from + 1);
    Renumber(std::min(Index, NewIndex));
}

void TPxImageMIO::DuplicateCompressionInfo() {
    // Starting at 1 keeps record 0 as the source and never touches it when the list is empty.
    for (int32_t i = 1; i < GetParamsCount(); ++i)
        FParams[size_t(i)]->AssignCompressionInfo(FParams[0].get());
}

// ---------------------------------------------------------------------------------------------------
// Settings, completion and the operation frame

void TPxImageMIO::SetPreviewFont(TFont* Value) {
    if (Value != nullptr) FPreviewFont->Assign(Value);
}

void TPxImageMIO::DoFinishWork() {
    if (FOnProgress) FOnProgress(this, 100);
    if (FOnFinishWork) FOnFinishWork(this);
}

void TPxImageMIO::ResetProgress() {
    // The codecs report nothing themselves (the component reports per frame) but stop at Aborting.
    FProgress = TProgressRec();
    // Has to follow the reset, which replaces the whole record, this pointer included.
    FProgress.Aborting = &FAborting;
}

void TPxImageMIO::FrameProgress(int32_t i, int32_t n) {
    // Cut to a whole percentage: frame 1 of 3 reports 33, frame 2 reports 66. Nothing is reported
    // when n is not positive.
    if (FOnProgress && n > 0) FOnProgress(this, int32_t(System::Trunc(i * (100.0 / n))));
}

void TPxImageMIO::RunOperation(const std::function<void()>& Body, bool Finish) {
    std::exception_ptr failure;
    try {
        Body();
    } catch (...) {
        failure = std::current_exception();
    }
    // The failure is recorded before the finish events, so their handlers can already see it in
    // FProgress; the exception itself goes on to the caller only after them.
    if (failure) FProgress.SetAborting(Pxcodecio::MessageOf(failure));
    if (Finish) DoFinishWork();
    if (failure) std::rethrow_exception(failure);
}

// ---------------------------------------------------------------------------------------------------
// Dialogs

bool TPxImageMIO::DoPreviews(int32_t Index, TPreviewParams pp) {
    if (FAttachedMView == nullptr) return false;
    TPxMultiImageView& mv = MView();
    // A selection is made before the view's bitmap is fetched, so that the dialog has an image to
    // show.
    if (mv.GetImageCount() > 0 && mv.GetSelectedItem() < 0) mv.SetSelectedItem(0);
    TBitmap* bitmap = FAttachedMView->GetFBitmap();
    // A negative Index asks for all images: the dialog then edits record 0, which is copied to the
    // others if the user accepts.
    TIOParamsVals* params = GetParams(std::max(Index, 0));
    if (bitmap == nullptr || params == nullptr || !PxMIOPreviewsDialog) return false;
    const bool ok = PxMIOPreviewsDialog(this, bitmap, params, pp);
    // What the user chose for the first image becomes every image's; a cancelled dialog changes none.
    if (ok && Index < 0) DuplicateCompressionInfo();
    // Runs after a cancelled dialog too, so each record carries its own position again whatever
    // the dialog did to it.
    Renumber();
    Update();
    return ok;
}

AnsiString TPxImageMIO::ExecuteDialog(bool Save, const TPxMIODialogArgs& Args) {
    return PxMIOFileDialog ? PxMIOFileDialog(this, Save, Args) : AnsiString();
}

AnsiString TPxImageMIO::ExecuteOpenDialog(const AnsiString& InitialDir, const AnsiString& InitialFileName,
                                          bool AlwaysAnimate, int32_t FilterIndex,
                                          const AnsiString& ExtraFilters) {
    return ExecuteDialog(false, {InitialDir, InitialFileName, AlwaysAnimate, FilterIndex, ExtraFilters});
}

AnsiString TPxImageMIO::ExecuteSaveDialog(const AnsiString& InitialDir, const AnsiString& InitialFileName,
                                          bool AlwaysAnimate, int32_t FilterIndex,
                                          const AnsiString& ExtraFilters) {
    return ExecuteDialog(true, {InitialDir, InitialFileName, AlwaysAnimate, FilterIndex, ExtraFilters});
}

// ---------------------------------------------------------------------------------------------------

const TClassInfo& TPxImageMIO::ClassTypeInfo() {
    // Built once, on the first call. PreviewsParams is listed by hand because its name differs
    // from that of its accessors.
    static const TClassInfo info("TPxImageMIO", &TComponent::ClassTypeInfo(),
                                 {KELVOR_PROPERTY(TPxImageMIO, AttachedMView),
                                  KELVOR_PROPERTY(TPxImageMIO, MsgLanguage).SetDefault(msSystem),
                                  TypInfo::Property("PreviewsParams", &TPxImageMIO::GetIOPreviewParams,
                                                    &TPxImageMIO::SetIOPreviewParams)
                                      .SetDefault(0),
                                  KELVOR_PROPERTY(TPxImageMIO, PreviewFont),
                                  KELVOR_PROPERTY(TPxImageMIO, AutoAdjustDPI).SetDefault(0),
                                  KELVOR_PROPERTY(TPxImageMIO, FilteredAdjustDPI).SetDefault(0),
                                  KELVOR_PROPERTY(TPxImageMIO, SimplifiedParamsDialogs).SetDefault(1)},
                                 TypInfo::ComponentFactory<TPxImageMIO>());
    return info;
}

// Forms name the class in their stored form.
[[maybe_unused]] static const bool PxImageMIORegistered =
    (Classes::RegisterClass(TPxImageMIO::ClassTypeInfo()), true);
