// The base control of the image views: construction, properties, resolution and the bitmap-change
// callbacks.
#include "imaging/core/pxview.h"

#include "imaging/core/pxutils.h"

#include "platform/gui/extctrls.h"
#include "platform/gui/graphics.h"
#include "platform/rtl/typinfo.h"

// Implements what the image views share and the bookkeeping by which non-visual components follow
// a view's bitmaps. A view runs its registered callbacks after a bitmap change and once more from
// its destructor, while a component holds plain pointers that it refreshes through TakeViewBitmaps
// and FollowViewBitmap. Pictures from a worker wait in a single locked slot until the window
// thread collects them. A component's working bitmap is either its own or borrowed, and that
// ownership decides how a later change is followed.
KELVOR_ENUM_TYPEINFO(TPxSelectionBase, "pxsbClientArea", "pxsbBitmap")

const TMessageTable& TPxView::ClassMessages() {
    static const TMessageTable t(&TCustomControl::ClassMessages(),
                                 {KELVOR_ON(CM_MOUSEENTER, TPxView::CMMouseEnter),
                                  KELVOR_ON(CM_MOUSELEAVE, TPxView::CMMouseLeave),
                                  KELVOR_ON(CM_CTL3DCHANGED, TPxView::CMCtl3DChanged)});
    return t;
}

TPxView::TPxView(TComponent* AOwner) : TCustomControl(AOwner) {
    // csOpaque holds because Paint fills the whole client rectangle.
    FControlStyle += TControlStyle{csAcceptsControls, csOpaque, csReplicatable};
    // Without the 3-D look the framework draws a frame around the view.
    if (!Controls::NewStyleControls) FControlStyle.Include(csFramed);
}

// The derived part of the view is already destroyed here, so a callback that calls GetPxBitmap or
// GetFBitmap reaches the base versions and gets null.
TPxView::~TPxView() {
    // Attached components treat this call as the end of their attachment; they must not unregister
    // from inside it, so the list is walked on a copy.
    std::vector<TRegistration> regs = std::move(FBitmapChangeEvents);
    // A moved-from vector has unspecified contents; this makes it certainly empty.
    FBitmapChangeEvents.clear();
    for (TRegistration& r : regs)
        if (r.Event) r.Event(this, true);
}

// These members are defined here rather than in the header because destroying the unique_ptr needs
// the complete TPxBitmap, which the header only declares.
TPxHandedPicture::TPxHandedPicture() = default;
TPxHandedPicture::TPxHandedPicture(TPxHandedPicture&&) noexcept = default;
TPxHandedPicture& TPxHandedPicture::operator=(TPxHandedPicture&&) noexcept = default;
TPxHandedPicture::~TPxHandedPicture() = default;

void TPxView::HandPicture(TPxHandedPicture Picture) {
    std::lock_guard<std::mutex> g(FHandedLock);
    // A picture still waiting is freed by this assignment, on the calling thread and under the
    // lock.
    FHanded = std::move(Picture);
}

bool TPxView::TakeHandedPicture() {
    TPxHandedPicture p;
    {
        // The lock covers only the moves; the pixel copy below runs without it, so a worker
        // handing over the next picture does not wait for it.
        std::lock_guard<std::mutex> g(FHandedLock);
        p = std::move(FHanded);
        // Moving from an optional leaves it engaged, so the slot is reset to drop the old
        // resolution and background.
        FHanded = TPxHandedPicture();
    }
    // Without a bitmap the whole hand-over is dropped, including any resolution or background it
    // carries.
    if (!p.Bitmap) return false;
    // A view without a pixel store skips the copy but still takes the resolution and background,
    // and the result is true.
    if (TPxBitmap* own = GetPxBitmap()) {
        own->RemoveAlphaChannel();
        own->Assign(p.Bitmap.get());
    }
    if (p.Dpi) SetDPI(p.Dpi->first, p.Dpi->second);
    if (p.Background) SetBackGround(*p.Background);
    return true;
}

void TPxView::CreateParams(TCreateParams& Params) {
    TCustomControl::CreateParams(Params);
    AddBorderStyle(Params, FViewParts.Options().BorderStyle);
    Params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

void TPxView::SetBackGround(TColor Value) {
    FViewParts.Set(KELVOR_PART(Options.Background), Value, "SetBackGround", pcPaint);
}

void TPxView::SetBorderStyle(TBorderStyle Value) {
    FViewParts.Mutate("SetBorderStyle", pcNone, [&](auto& p) {
        // An unchanged style leaves before RecreateWnd, so the window is not rebuilt for nothing.
        // A new one is stored first because CreateParams reads it when the window is made again.
        if (p.Options.BorderStyle == Value) return false;
        p.Options.BorderStyle = Value;
        RecreateWnd();
        return true;
    });
}

TRect TPxView::ViewRect() {
    return GetClientRect();
}

// ---------------------------------------------------------------------------------------------------
// Operations the views supply

void TPxView::AbstractError() {
    // Declared noreturn, which is why the functions below need no return statement after calling
    // it.
    throw EAbstractError("Abstract Error");
}

TPxBitmap* TPxView::GetAlphaChannel() {
    AbstractError();
}

bool TPxView::GetHasAlphaChannel() {
    AbstractError();
}

void TPxView::RemoveAlphaChannel(bool) {
    AbstractError();
}

void TPxView::LockPaint() {
    AbstractError();
}

int32_t TPxView::UnLockPaint() {
    AbstractError();
}

int32_t TPxView::NPUnLockPaint() {
    AbstractError();
}

// ---------------------------------------------------------------------------------------------------
// Resolution

void TPxView::SetDPIX(int32_t Value) {
    if (Value != 0) FViewParts.Set(KELVOR_PART(State.DpiX), Value, "SetDPIX", pcNone);
}

void TPxView::SetDPIY(int32_t Value) {
    if (Value != 0) FViewParts.Set(KELVOR_PART(State.DpiY), Value, "SetDPIY", pcNone);
}

// Each axis is filtered separately: SetDPI(300, 0) stores 300 horizontally and keeps the previous
// vertical value.
void TPxView::SetDPI(int32_t DpiX, int32_t DpiY) {
    SetDPIX(DpiX);
    SetDPIY(DpiY);
}

// ---------------------------------------------------------------------------------------------------
// Attached components

void TPxView::CallBitmapChangeEvents() {
    // A callback may register or unregister others; those registered before the call are called.
    std::vector<TRegistration> regs = FBitmapChangeEvents;
    // A callback removed by an earlier one in this round still runs from the copy, so whatever it
    // captures must outlive the round.
    for (TRegistration& r : regs)
        if (r.Event) r.Event(this, false);
}

PIEBitmapChangeEvent TPxView::RegisterBitmapChangeEvent(TPxBitmapChangeEvent Event) {
    // Handles count up from 1 and are not reused after a removal, so an old handle cannot name a
    // newer registration.
    PIEBitmapChangeEvent h = FNextHandle++;
    FBitmapChangeEvents.push_back({h, std::move(Event)});
    return h;
}

void TPxView::RemoveBitmapChangeEvent(PIEBitmapChangeEvent Handle) {
    if (Handle < 0) return;
    for (auto it = FBitmapChangeEvents.begin(); it != FBitmapChangeEvents.end(); ++it)
        if (it->Handle == Handle) {
            // Erasing invalidates the iterator, so the loop ends here; handles are unique, and no
            // second match can follow.
            FBitmapChangeEvents.erase(it);
            return;
        }
}

const TClassInfo& TPxView::ClassTypeInfo() {
    // The defaults given here repeat the initial values in TPxBaseViewOptions; change both
    // together.
    static const TClassInfo info(
        "TPxView", &TCustomControl::ClassTypeInfo(),
        {TypInfo::Property("Background", &TPxView::GetBackground, &TPxView::SetBackGround)
             .SetDefault(clBtnFace),
         KELVOR_PROPERTY(TPxView, BorderStyle).SetDefault(bsSingle)});
    return info;
}

// ---------------------------------------------------------------------------------------------------
// The targets of the image components

TPxTargetComponent::TPxTargetComponent(TComponent* AOwner) : TComponent(AOwner) {}

TPxTargetComponent::~TPxTargetComponent() {
    UnregisterView();
}

void TPxTargetComponent::SetOwnedWorking(std::unique_ptr<TPxBitmap> Bitmap) {
    FOwnedWorking = std::move(Bitmap);
    // OwnsWorking compares these two pointers, so they must be set together.
    FWorking = FOwnedWorking.get();
}

void TPxTargetComponent::EnsureOwnedWorking() {
    // Also replaces a null or borrowed working bitmap; a borrowed one is let go, not freed.
    if (!OwnsWorking()) SetOwnedWorking(std::make_unique<TPxBitmap>());
}

// FAttachedPxImage keeps its value, so the caller must clear or replace it.
void TPxTargetComponent::UnregisterView() {
    if (FAttachedPxImage != nullptr) {
        FAttachedPxImage->RemoveBitmapChangeEvent(FViewRegistration);
        FAttachedPxImage->RemoveFreeNotification(this);
    }
    // With -1 stored, a repeated call removes no callback, since negative handles are ignored.
    FViewRegistration = -1;
}

void TPxTargetComponent::ForgetTImage() {
    if (FAttachedTImage != nullptr) FAttachedTImage->RemoveFreeNotification(this);
    FAttachedTImage = nullptr;
}

// Prefers the view's pixel store, which is borrowed and leaves FAttachedBitmap null. Otherwise the
// component makes its own bitmap, wrapping the framework bitmap if there is one and staying empty
// if not. Setting FAttachedPxImage and registering the change callback are left to the caller.
void TPxTargetComponent::TakeViewBitmaps(TPxView* View) {
    FOwnedWorking.reset();
    FWorking = nullptr;
    FAttachedBitmap = View->GetFBitmap();
    if (TPxBitmap* px = View->GetPxBitmap()) {
        FWorking = px;
        FAttachedBitmap = nullptr;
    } else {
        // Must come before the wrapping, which works on FWorking.
        SetOwnedWorking(std::make_unique<TPxBitmap>());
        if (FAttachedBitmap != nullptr) WrapAttachedBitmap();
    }
    View->FreeNotification(this);
    ForgetTImage();
}

// Keeps the mode chosen at attachment: an own bitmap is wrapped again or emptied, a borrowed
// pointer is fetched again. If the view returns null, OwnsWorking stays false and the next change
// asks for its pixel store again.
void TPxTargetComponent::FollowViewBitmap(TPxView* View) {
    FAttachedBitmap = View->GetFBitmap();
    if (OwnsWorking()) {
        if (FAttachedBitmap != nullptr)
            WrapAttachedBitmap();
        else
            FWorking->FreeImage();
    } else {
        FWorking = View->GetPxBitmap();
        if (FWorking != nullptr) FAttachedBitmap = nullptr;
    }
}

void TPxTargetComponent::WrapAttachedBitmap() {
    FWorking->EncapsulateTBitmap(FAttachedBitmap, true);
}

void TPxTargetComponent::SetAttachedPxBitmap(TPxBitmap* Value) {
    if (Value == nullptr && (FAttachedPxImage != nullptr || FAttachedTImage != nullptr)) return;
    // Runs before FAttachedPxImage is cleared, because it needs that pointer to reach the view.
    UnregisterView();
    SetPxBitmap(Value);
    if (Value != nullptr) {
        FAttachedPxImage = nullptr;
        ForgetTImage();
    }
}

void TPxTargetComponent::SetPxBitmap(TPxBitmap* Value) {
    FAttachedBitmap = nullptr;
    // Frees the component's own bitmap before Value is stored, so Value must be a bitmap the
    // caller owns, not this one.
    FOwnedWorking.reset();
    FWorking = Value;
}
