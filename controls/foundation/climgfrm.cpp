// The image form: the shared background, its links, the window region and the hook on the real control.
#include "controls/foundation/climgfrm.h"

#include "controls/foundation/clextbkgnd.h"
#include "controls/foundation/clhook.h"
#include "controls/foundation/cltools.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace Climgfrm;

namespace {

// Region blocks: the block starts with room for this many rectangles and grows by as many; a full
// block of BlockRects rectangles becomes a region of its own.
constexpr size_t RectStep = 100;
constexpr size_t BlockRects = 2000;

// The rectangles of one region block.
class TRegionBlock {
public:
    TRegionBlock() { FRects.reserve(RectStep); }
    // The bounding box is kept up to date as rectangles arrive, so FlushInto can fill in the
    // header without a second pass. Adding {2, 0, 5, 1} and then {0, 1, 3, 2} leaves the bound at
    // {0, 0, 5, 2}.
    void Add(const TRect& R) {
        if (FRects.size() == FRects.capacity()) FRects.reserve(FRects.capacity() + RectStep);
        FRects.push_back(R);
        // The first rectangle must set the bound outright. Merging it with the zeroed FBound would
        // pull Left and Top down to 0, whatever the rectangles cover.
        if (FRects.size() == 1) {
            FBound = R;
        } else {
            FBound.Left = std::min(FBound.Left, R.Left);
            FBound.Top = std::min(FBound.Top, R.Top);
            FBound.Right = std::max(FBound.Right, R.Right);
            FBound.Bottom = std::max(FBound.Bottom, R.Bottom);
        }
    }
    size_t Count() const { return FRects.size(); }
    // Adds the block's rectangles to Result (made on first use) and starts the block again.
    void FlushInto(HRGN& Result) {
        // An empty block leaves Result untouched, so a picture made up wholly of the transparent
        // colour ends with a null region.
        if (FRects.empty()) return;
        // The region data is one buffer, the header followed directly by the rectangles. The copy
        // below moves TRect values as raw bytes, so TRect must keep the layout of RECT.
        std::vector<uint8_t> data(sizeof(RGNDATAHEADER) + FRects.size() * sizeof(RECT));
        auto* rgn = reinterpret_cast<RGNDATA*>(data.data());
        rgn->rdh = RGNDATAHEADER();
        rgn->rdh.iType = RDH_RECTANGLES;
        rgn->rdh.nCount = DWORD(FRects.size());
        rgn->rdh.nRgnSize = DWORD(FRects.size() * sizeof(RECT));
        rgn->rdh.rcBound = FBound;
        std::memcpy(rgn->Buffer, FRects.data(), FRects.size() * sizeof(RECT));
        HRGN part = Windows::ExtCreateRegion(nullptr, DWORD(data.size()), rgn);
        if (part != nullptr) {
            // The first part becomes Result itself. Later parts are merged by CombineRgn, which
            // copies their area and leaves the handle with us, so each of those has to be deleted.
            if (Result == nullptr) {
                Result = part;
            } else {
                Windows::CombineRgn(Result, Result, part, RGN_OR);
                Windows::DeleteObject(part);
            }
        }
        // Clearing the vector keeps its capacity, so the blocks after the first do not have to
        // grow step by step again.
        FRects.clear();
        FBound = TRect{};
    }

private:
    std::vector<TRect> FRects;
    TRect FBound;
};

// The client message a right or middle button message of the non-client area stands for.
UINT ClientButtonMessage(UINT Msg) {
    // AfterMessage passes only the six messages listed here, so its calls do not reach the 0 of
    // the default branch.
    switch (Msg) {
    case WM_NCRBUTTONDOWN:
        return WM_RBUTTONDOWN;
    case WM_NCRBUTTONUP:
        return WM_RBUTTONUP;
    case WM_NCRBUTTONDBLCLK:
        return WM_RBUTTONDBLCLK;
    case WM_NCMBUTTONDOWN:
        return WM_MBUTTONDOWN;
    case WM_NCMBUTTONUP:
        return WM_MBUTTONUP;
    case WM_NCMBUTTONDBLCLK:
        return WM_MBUTTONDBLCLK;
    default:
        return 0;
    }
}

// The colour of a bitmap's pixel as a framework colour.
TColor PixelOf(TBitmap* Bitmap, int X, int Y) {
    return TColor(Graphics::ColorToRGB(Bitmap->GetCanvas()->GetPixel(X, Y)));
}

} // namespace

namespace Climgfrm {

// The picture is copied into a bitmap whose memory can be read directly, then each row is cut into
// runs of non-transparent pixels. Each run becomes a rectangle one pixel high, and the rectangles
// are gathered in blocks that are merged into the result.
HRGN BitmapToRegion(TBitmap* Bitmap, TColor TransparentColor) {
    if (Bitmap == nullptr || Bitmap->GetEmpty()) return nullptr;
    const int w = Bitmap->GetWidth(), h = Bitmap->GetHeight();
    if (w <= 0 || h <= 0) return nullptr;

    // The picture as 32-bit pixels, bottom-up.
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = h;
    info.bmiHeader.biPlanes = 1;
    // With 32 bits a pixel a row is exactly w values long, without padding at its end. The row
    // arithmetic below relies on that.
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP section = Windows::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (section == nullptr || bits == nullptr) {
        if (section != nullptr) Windows::DeleteObject(section);
        return nullptr;
    }
    HDC dc = Windows::CreateCompatibleDC(nullptr);
    if (dc == nullptr) {
        Windows::DeleteObject(section);
        return nullptr;
    }
    HGDIOBJ old = Windows::SelectObject(dc, section);
    Windows::BitBlt(dc, 0, 0, w, h, Bitmap->GetCanvas()->GetHandle(), 0, 0, SRCCOPY);
    // GDI may batch its calls. The flush makes sure the BitBlt has been carried out before the
    // pixels are read through the pointer.
    Windows::GdiFlush();

    const COLORREF c = Graphics::ColorToRGB(TransparentColor);
    // A COLORREF holds red in its lowest byte, while a pixel of the section holds blue there, so
    // the channels are swapped once here. RGB(255, 128, 0) is the COLORREF 0x0080FF and becomes
    // the key 0xFF8000.
    const uint32_t key = uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c);
    const auto* pixels = static_cast<const uint32_t*>(bits);
    HRGN result = nullptr;
    TRegionBlock block;
    for (int y = 0; y < h; ++y) {
        // Row 0 of the region is the top of the picture, which is stored last. With h = 3, y = 0
        // reads the stored row 2 and y = 2 reads the stored row 0.
        const uint32_t* row = pixels + size_t(h - 1 - y) * size_t(w);
        int x = 0;
        while (x < w) {
            // The mask drops the top byte of the pixel, which carries no colour and must not
            // decide the comparison. In a row of six pixels with the key at 0, 1 and 4, the two
            // loops find the runs 2 to 4 and 5 to 6, the right end being exclusive.
            while (x < w && (row[x] & 0xFFFFFF) == key)
                ++x;
            int start = x;
            while (x < w && (row[x] & 0xFFFFFF) != key)
                ++x;
            // A row that ends in transparent pixels leaves start and x both at w, and such an
            // empty run is not added.
            if (x > start) {
                block.Add(TRect{start, y, x, y + 1});
                if (block.Count() == BlockRects) block.FlushInto(result);
            }
        }
    }
    // The last block is usually not full, so its rectangles still have to be merged here.
    block.FlushInto(result);

    // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
    // back first.
    Windows::SelectObject(dc, old);
    Windows::DeleteDC(dc);
    Windows::DeleteObject(section);
    return result;
}

// A null Value just unlinks. Passing the form already in Field is not skipped: the link is taken
// out and registered again, which puts it last in the order of notification.
void Relink(TCustomClImageForm*& Field, TCustomClImageForm* Value, TImgFormChangeLink* Link,
            TComponent* Client) {
    if (Field) {
        // An image form being destroyed has already let go of its links (their Sender is null) and
        // its list is gone by the time its free notification arrives: only a live link is unregistered.
        if (Link->Sender == Field) Field->UnregisterChanges(Link);
        Field->RemoveFreeNotification(Client);
    }
    Field = Value;
    if (Field) {
        Field->RegisterChanges(Link);
        Field->FreeNotification(Client);
    }
}

} // namespace Climgfrm

// ---------------------------------------------------------------------------------------------------
// Change links.

TImgFormChangeLink::~TImgFormChangeLink() {
    // Sender is null when the image form went first, so a link that outlives its form does not
    // call into it.
    if (Sender != nullptr) Sender->UnregisterChanges(this);
}

void TImgFormChangeLink::Change() {
    if (FOnChange) FOnChange(Sender);
}

// ---------------------------------------------------------------------------------------------------
// Construction and properties.

const TClassInfo& TCustomClImageForm::ClassTypeInfo() {
    // The default given for TransparentColor equals the initial value of its field, clBlack. Keep
    // the two in step when either changes.
    static const TClassInfo info("TCustomClImageForm", &TComponent::ClassTypeInfo(),
                                 {KELVOR_PROPERTY(TCustomClImageForm, Control),
                                  KELVOR_PROPERTY(TCustomClImageForm, TransparentColor).SetDefault(0)});
    return info;
}

const TClassInfo& TClImageForm::ClassTypeInfo() {
    // These properties are implemented in the base class and only published here. The defaults
    // repeat the initial values of the fields, such as 16 for GradientSteps, so a change to one
    // needs the same change to the other.
    static const TClassInfo info("TClImageForm", &TCustomClImageForm::ClassTypeInfo(),
                                 {KELVOR_PROPERTY(TClImageForm, CaptionControl),
                                  KELVOR_PROPERTY(TClImageForm, ChangeFormRegion).SetDefault(0),
                                  KELVOR_PROPERTY(TClImageForm, FormImage),
                                  KELVOR_PROPERTY(TClImageForm, MoveForm).SetDefault(0),
                                  KELVOR_PROPERTY(TClImageForm, Background),
                                  KELVOR_PROPERTY(TClImageForm, BackgroundType).SetDefault(bgtColorFill),
                                  KELVOR_PROPERTY(TClImageForm, GradientStartColor).SetDefault(0),
                                  KELVOR_PROPERTY(TClImageForm, GradientEndColor).SetDefault(0),
                                  KELVOR_PROPERTY(TClImageForm, GradientSteps).SetDefault(16)},
                                 TypInfo::ComponentFactory<TClImageForm>());
    return info;
}

// Forms name the class in their stored form.
[[maybe_unused]] static const bool ClImageFormRegistered =
    (Classes::RegisterClass(TClImageForm::ClassTypeInfo()), true);

TCustomClImageForm::TCustomClImageForm(TComponent* AOwner)
    : TComponent(AOwner), FBackground(std::make_unique<TBitmap>()), FLinks(std::make_unique<TClList>()) {
    // Drawing on or loading into the bitmap that GetBackground returns does not pass through
    // SetBackground. This handler lets such changes reach the real control and the linked ones
    // too.
    FBackground->SetOnChange([this](TObject*) { BkImageChange(); });
    // FControl is still null here, so this hooks the owner if it is a usable windowed control.
    // Loaded and SetControl call CreateHook again later.
    CreateHook();
}

TCustomClImageForm::~TCustomClImageForm() {
    // The hook goes first, because taking the region off the window sends messages that must not
    // come back into a half-dismantled object.
    DestroyHook();
    DestroyRegion();
    // The links stay with their controls; they only forget this image form.
    while (FLinks->GetCount() > 0) {
        auto* link = static_cast<TImgFormChangeLink*>(FLinks->Last());
        // Clearing Sender keeps the link's own destructor from calling UnregisterChanges on a form
        // that no longer exists.
        link->Sender = nullptr;
        FLinks->Delete(FLinks->GetCount() - 1);
    }
    // The handler put on the picture captures this object, so the saved one has to be back in
    // place before the object goes. At design time the picture's handler was not replaced, and
    // there is nothing to restore.
    if (FFormImage != nullptr && !Designing()) FFormImage->GetPicture()->SetOnChange(FSavedPictureChange);
}

TWinControl* TCustomClImageForm::GetRealControl() const {
    if (FControl != nullptr) return FControl;
    // While the owner is torn down it is no windowed control any more, and this finds none.
    return dynamic_cast<TWinControl*>(Owner());
}

bool TCustomClImageForm::Usable(TWinControl* Control) const {
    // A control being designed keeps its normal look and behaviour, and one being destroyed must
    // not be hooked or reshaped.
    return Control != nullptr && !Control->ComponentState().Contains(csDesigning) &&
           !Control->ComponentState().Contains(csDestroying);
}

void TCustomClImageForm::Repaint() {
    TWinControl* rc = GetRealControl();
    if (rc != nullptr && rc->HandleAllocated()) rc->Invalidate();
}

// The link is not checked for an earlier registration here or with another form. Callers
// unregister it first, as Relink does.
void TCustomClImageForm::RegisterChanges(TImgFormChangeLink* Link) {
    Link->Sender = this;
    FLinks->Add(Link);
}

void TCustomClImageForm::UnregisterChanges(TImgFormChangeLink* Link) {
    int32_t i = FLinks->IndexOf(Link);
    // A link that is not in this form's list is ignored and keeps its Sender, which may be another
    // image form.
    if (i < 0) return;
    Link->Sender = nullptr;
    FLinks->Delete(i);
}

void TCustomClImageForm::Change() {
    // The count is read on each turn, so a link registered by a handler during the loop is told in
    // the same round.
    for (int32_t i = 0; i < FLinks->GetCount(); ++i)
        static_cast<TImgFormChangeLink*>(FLinks->Get(i))->Change();
}

void TCustomClImageForm::SetControl(TWinControl* Value) {
    if (Value == FControl) return;
    FParts.Mutate("SetControl", pcNone, [&] {
        // The hook and the region must go while FControl still names the old control, since
        // GetRealControl decides whose window DestroyRegion resets. After the switch all three are
        // built for the new control, or for the owner when Value is null.
        DestroyHook();
        DestroyRegion();
        if (FControl != nullptr) FControl->RemoveFreeNotification(this);
        FControl = Value;
        if (FControl != nullptr) FControl->FreeNotification(this);
        if (FChangeFormRegion) CreateRegion();
        CreateHook();
        BuildStretchCache();
    });
}

void TCustomClImageForm::SetTransparentColor(TColor Value) {
    if (Value == FTransparentColor) return;
    FParts.Mutate("SetTransparentColor", pcNone, [&] {
        FTransparentColor = Value;
        // While loading only the value is stored. The return leaves the lambda, not the setter, so
        // the change still counts as a mutation.
        if (ComponentState().Contains(csLoading) || ComponentState().Contains(csReading)) return;
        // The region always takes the picture's own transparent colour: this only builds it again.
        DestroyRegion();
        if (FChangeFormRegion) CreateRegion();
        Change();
    });
}

void TCustomClImageForm::SetCaptionControl(TGraphicControl* Value) {
    if (Value == FCaptionControl) return;
    FParts.Mutate("SetCaptionControl", pcNone, [&] {
        if (FCaptionControl != nullptr) FCaptionControl->RemoveFreeNotification(this);
        FCaptionControl = Value;
        // The free notification brings the control's removal to Notification, which clears the
        // pointer before it can dangle.
        if (FCaptionControl != nullptr) FCaptionControl->FreeNotification(this);
    });
}

void TCustomClImageForm::SetChangeFormRegion(bool Value) {
    if (Value == FChangeFormRegion) return;
    FParts.Mutate("SetChangeFormRegion", pcNone, [&] {
        // The field still holds the old value here. As the two values differ, the setter either
        // takes the region off or creates one, not both.
        if (FChangeFormRegion) DestroyRegion();
        FChangeFormRegion = Value;
        if (Value) CreateRegion();
    });
}

void TCustomClImageForm::SetFormImage(TImage* Value) {
    if (Value == FFormImage) return;
    FParts.Mutate("SetFormImage", pcNone, [&] {
        if (FFormImage != nullptr) {
            FFormImage->RemoveFreeNotification(this);
            // The old picture gets its handler back before the saved one is overwritten with that
            // of the new picture.
            if (!Designing()) FFormImage->GetPicture()->SetOnChange(FSavedPictureChange);
            FSavedPictureChange = nullptr;
        }
        if (FChangeFormRegion) DestroyRegion();
        FFormImage = Value;
        if (FFormImage != nullptr) {
            FFormImage->FreeNotification(this);
            if (!Designing()) {
                // The picture's existing handler is saved, not dropped, and PictureChanged calls
                // it first. The image therefore goes on reacting to its own changes.
                FSavedPictureChange = FFormImage->GetPicture()->GetOnChange();
                FFormImage->GetPicture()->SetOnChange([this](TObject* Sender) { PictureChanged(Sender); });
            }
        }
        // With a null image CreateRegion finds no bitmap and returns, so the window stays with its
        // full shape.
        if (FChangeFormRegion) CreateRegion();
    });
}

void TCustomClImageForm::SetBackground(TBitmap* Value) {
    FParts.Mutate("SetBackground", pcNone, [&] {
        // Only the contents are copied. FBackground stays the same object, so the change handler
        // set in the constructor remains in force.
        FBackground->Assign(Value);
        Repaint();
    });
}

void TCustomClImageForm::SetBackgroundType(TClBkGndType Value) {
    if (Value == FBackgroundType) return;
    FParts.Mutate("SetBackgroundType", pcNone, [&] {
        if (FBackgroundType == bgtStretchBitmap) FStretchCache.reset();
        // The type has to be set before the cache is built, because BuildStretchCache returns
        // without one for any other type.
        FBackgroundType = Value;
        if (Value == bgtStretchBitmap) BuildStretchCache();
        Repaint();
        Change();
    });
}

void TCustomClImageForm::SetGradientStartColor(TColor Value) {
    if (Value == FGradientStartColor) return;
    FParts.Mutate("SetGradientStartColor", pcNone, [&] {
        FGradientStartColor = Value;
        // The other background types do not use the gradient settings, so a new value changes
        // nothing on screen for them.
        if (FBackgroundType == bgtHorzGradient || FBackgroundType == bgtVertGradient) Repaint();
    });
}

void TCustomClImageForm::SetGradientEndColor(TColor Value) {
    if (Value == FGradientEndColor) return;
    FParts.Mutate("SetGradientEndColor", pcNone, [&] {
        FGradientEndColor = Value;
        if (FBackgroundType == bgtHorzGradient || FBackgroundType == bgtVertGradient) Repaint();
    });
}

void TCustomClImageForm::SetGradientSteps(int32_t Value) {
    if (Value == FGradientSteps) return;
    FParts.Mutate("SetGradientSteps", pcNone, [&] {
        FGradientSteps = Value;
        if (FBackgroundType == bgtHorzGradient || FBackgroundType == bgtVertGradient) Repaint();
    });
}

void TCustomClImageForm::BkImageChange() {
    // The cache is rebuilt before anything repaints, otherwise the control and its links would
    // draw the old picture stretched.
    if (FBackgroundType == bgtStretchBitmap) BuildStretchCache();
    Repaint();
    Change();
}

TBitmap* TCustomClImageForm::FormBitmap() const {
    if (FFormImage == nullptr) return nullptr;
    // A picture holding another kind of graphic counts as no bitmap. The size test guarantees
    // callers that the pixel at (0, height - 1) exists.
    auto* b = dynamic_cast<TBitmap*>(FFormImage->GetPicture()->GetGraphic());
    return b != nullptr && !b->GetEmpty() && b->GetWidth() > 0 && b->GetHeight() > 0 ? b : nullptr;
}

void TCustomClImageForm::PictureChanged(TObject* Sender) {
    if (FSavedPictureChange) FSavedPictureChange(Sender);
    if (ComponentState().Contains(csLoading) || ComponentState().Contains(csReading)) return;
    // The old shape goes even if the new picture gives no bitmap, so the window does not keep the
    // outline of a picture that is no longer there.
    DestroyRegion();
    TBitmap* b = FormBitmap();
    FTransparentColor = b != nullptr ? PixelOf(b, 0, b->GetHeight() - 1) : clNone;
    if (FChangeFormRegion && b != nullptr) CreateRegion();
    Change();
}

void TCustomClImageForm::Loaded() {
    TComponent::Loaded();
    // Picture changes during loading stopped at the early return in PictureChanged, so the
    // transparent colour and the region are brought up to date here.
    if (FFormImage != nullptr) PictureChanged(FFormImage->GetPicture());
    // CreateHook deletes an existing hook before making its own, so calling it again after the
    // constructor does not hook the control twice.
    CreateHook();
}

void TCustomClImageForm::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation != opRemove || AComponent == nullptr) return;
    if (AComponent == FCaptionControl) SetCaptionControl(nullptr);
    // The real control falls back to the owner. DestroyRegion leaves the window of a control that
    // is being destroyed alone.
    if (AComponent == FControl) SetControl(nullptr);
    // This does not go through SetFormImage, which would reach into the picture of an image that
    // is being removed.
    if (AComponent == FFormImage) {
        // The image is going: its picture is no longer ours to give its handler back to.
        FSavedPictureChange = nullptr;
        if (FChangeFormRegion) DestroyRegion();
        FFormImage = nullptr;
    }
}

// ---------------------------------------------------------------------------------------------------
// Stretch cache and region.

void TCustomClImageForm::BuildStretchCache() {
    // The cache is dropped before the tests, so a control without a size or an empty background
    // does not keep a picture of the old size. PaintBkgnd fills with the plain colour when there
    // is none.
    FStretchCache.reset();
    TWinControl* rc = GetRealControl();
    if (FBackgroundType != bgtStretchBitmap || FBackground->GetEmpty() || rc == nullptr) return;
    const int w = rc->GetWidth(), h = rc->GetHeight();
    if (w <= 0 || h <= 0) return;
    FStretchCache = std::make_unique<TBitmap>();
    FStretchCache->SetPixelFormat(pf32bit);
    FStretchCache->SetSize(w, h);
    FStretchCache->GetCanvas()->StretchDraw(TRect{0, 0, w, h}, FBackground.get());
}

void TCustomClImageForm::CreateRegion() {
    DestroyRegion();
    TWinControl* rc = GetRealControl();
    TBitmap* b = FormBitmap();
    if (b == nullptr || !Usable(rc)) return;
    // The transparent colour of the picture: its bottom-left pixel.
    HRGN rgn = BitmapToRegion(b, PixelOf(b, 0, b->GetHeight() - 1));
    if (rgn == nullptr) return;
    // The handle is kept as the sign that a region is set and for GetRegion. It must not be
    // deleted here, as the window takes it over in the next step.
    FRegion = rgn;
    // The window owns the region from here on.
    Windows::SetWindowRgn(rc->GetHandle(), rgn, true);
}

void TCustomClImageForm::DestroyRegion() {
    if (FRegion == nullptr) return;
    TWinControl* rc = GetRealControl();
    // Setting a null region gives the window its full shape back and lets the system free the old
    // region. Without a window, or with one on its way out, there is nothing to reset, and FRegion
    // is simply forgotten.
    if (rc != nullptr && !rc->ComponentState().Contains(csDestroying) && rc->HandleAllocated())
        Windows::SetWindowRgn(rc->GetHandle(), nullptr, true);
    FRegion = nullptr;
}

// ---------------------------------------------------------------------------------------------------
// The hook on the real control.

void TCustomClImageForm::CreateHook() {
    TWinControl* rc = GetRealControl();
    if (!Usable(rc)) return;
    DestroyHook();
    FHook = new TClHook(this);
    FHook->SetOnBeforeProcess(
        [this](TObject*, TMessage& Msg, bool& Handled) { BeforeMessage(Msg, Handled); });
    FHook->SetOnAfterProcess([this](TObject*, TMessage& Msg, bool&) { AfterMessage(Msg); });
    // The handlers are in place before the control is set and the hook activated, so the first
    // message already finds them.
    FHook->SetControl(rc);
    FHook->SetActive(true);
}

void TCustomClImageForm::DestroyHook() {
    delete FHook;
    FHook = nullptr;
}

void TCustomClImageForm::BeforeMessage(TMessage& Msg, bool& Handled) {
    if (Designing()) return;
    TWinControl* rc = GetRealControl();
    // The flag stays set while the control handles WM_SIZE itself, and AfterMessage clears it.
    // Erases that arrive in between are painted but also passed on to the control.
    if (Msg.Msg == WM_SIZE) FResizing = true;
    if (Msg.Msg != WM_ERASEBKGND || !Usable(rc)) return;
    if (rc->Perform(IFMCanPaintBkgnd, 0, 0) != 0) return;
    if (FControl == nullptr && FBackgroundType == bgtColorFill) return; // the form erases itself
    // WM_ERASEBKGND carries the device context to paint on in WParam.
    HDC dc = reinterpret_cast<HDC>(Msg.WParam);
    TRect r;
    Windows::GetClipBox(dc, &r);
    // An empty clip box gives no usable area, so the whole client area is taken, which the control
    // may then adjust through the message.
    if (Types::IsRectEmpty(r)) {
        r = rc->GetClientRect();
        rc->Perform(IFMGetBkgndRect, 0, reinterpret_cast<LPARAM>(&r));
    }
    PaintBkgnd(dc, r, TPoint{0, 0}, true);
    // While the control is being resized it erases again itself.
    if (!FResizing) {
        // A non-zero result tells Windows that the background has been erased.
        Msg.Result = 1;
        Handled = true;
    }
}

void TCustomClImageForm::AfterMessage(TMessage& Msg) {
    if (Designing()) return;
    TWinControl* rc = GetRealControl();
    if (!Usable(rc)) return;
    auto repaintChildren = [rc] {
        TMessage m{IFMRepaintChildren, 0, 0, 0};
        rc->Broadcast(m);
    };
    switch (Msg.Msg) {
    case WM_NCHITTEST: {
        if (!FMoveForm) return;
        const TPoint screen = LParamToPoint(Msg.LParam);
        // With a caption control set, only that control drags the form. The return after the test
        // keeps the rest of the client area out of it.
        if (FCaptionControl != nullptr) {
            if (Types::PtInRect(FCaptionControl->GetClientRect(), FCaptionControl->ScreenToClient(screen)))
                Msg.Result = HTCAPTION;
            return;
        }
        // The client area only: the borders and scroll bars keep their own answers.
        const TPoint p = rc->ScreenToClient(screen);
        // A point over a child control keeps its answer, so the child goes on receiving its mouse
        // messages. Elsewhere HTCAPTION makes Windows move the form as if it were held by its
        // title bar.
        if (Types::PtInRect(rc->GetClientRect(), p) && rc->ControlAtPos(p, true, true) == nullptr)
            Msg.Result = HTCAPTION;
        return;
    }
    case WM_SIZE:
        // The flag is cleared before the window is invalidated, so the erase that follows is
        // handled by the hook alone.
        FResizing = false;
        if (rc->HandleAllocated()) Windows::InvalidateRect(rc->GetHandle(), nullptr, true);
        // The cache must have the new size before the children repaint, as they take their piece
        // of the background from it.
        BuildStretchCache();
        repaintChildren();
        return;
    case WM_HSCROLL:
    case WM_VSCROLL:
        if (rc->HandleAllocated()) Windows::InvalidateRect(rc->GetHandle(), nullptr, false);
        // PaintBkgnd shifts the picture by the scroll position, so the part behind each child has
        // changed.
        repaintChildren();
        return;
    case WM_NCRBUTTONDOWN:
    case WM_NCRBUTTONUP:
    case WM_NCRBUTTONDBLCLK:
    case WM_NCMBUTTONDOWN:
    case WM_NCMBUTTONUP:
    case WM_NCMBUTTONDBLCLK: {
        // With a caption control the client area does not answer HTCAPTION on our account, so
        // these messages are left as they are.
        if (!FMoveForm || FCaptionControl != nullptr) return;
        // The client area answers HTCAPTION, so its right and middle clicks arrive as non-client ones.
        TShiftState shift = Cltools::GetShiftState();
        // A non-client button message carries the hit-test code in WParam where a client one
        // carries key flags, so the Ctrl and Shift flags are rebuilt from the keyboard state.
        WPARAM keys = (shift.Contains(ssCtrl) ? MK_CONTROL : 0) | (shift.Contains(ssShift) ? MK_SHIFT : 0);
        // The position has to be converted too, since non-client messages give it in screen
        // coordinates and client ones in client coordinates.
        TPoint p = rc->ScreenToClient(LParamToPoint(Msg.LParam));
        rc->Perform(ClientButtonMessage(Msg.Msg), keys, PointToLParam(p));
        return;
    }
    case WM_PALETTECHANGED:
        if (rc->HandleAllocated()) Windows::InvalidateRect(rc->GetHandle(), nullptr, true);
        return;
    default:
        return;
    }
}

// ---------------------------------------------------------------------------------------------------
// Painting.

void TCustomClImageForm::PaintBkgnd(HDC DC, const TRect& R, TPoint Origin, bool Direct) {
    TWinControl* rc = GetRealControl();
    if (rc == nullptr) return;
    TColor color = rc->GetColor();
    // R is the part to paint, while full is the area over which the whole background is laid out.
    // Gradients and bitmaps are placed by full, so separately painted pieces fit together.
    TRect full = rc->GetClientRect();
    if (rc->HandleAllocated()) {
        HWND wnd = rc->GetHandle();
        LONG_PTR style = Windows::GetWindowLong(wnd, GWL_STYLE);
        // A scrolled control shows its background moved with the content.
        for (int bar : {SB_HORZ, SB_VERT}) {
            if ((style & (bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL)) == 0) continue;
            SCROLLINFO si;
            si.fMask = SIF_RANGE | SIF_POS;
            if (!Windows::GetScrollInfo(wnd, bar, si)) continue;
            // A horizontal range of 0 to 500 at position 120 makes the background 500 wide and
            // adds 120 to Origin.X. A linked control at x = 30 then shows the picture from x =
            // 150. A range of 0 falls back to the client size.
            int range = si.nMax - si.nMin;
            if (bar == SB_HORZ) {
                full.Right = range != 0 ? range : rc->GetClientWidth();
                Origin.X += si.nPos;
            } else {
                full.Bottom = range != 0 ? range : rc->GetClientHeight();
                Origin.Y += si.nPos;
            }
        }
    }
    // The control is asked after the scroll ranges are applied, so it adjusts the final rectangle
    // and has the last word.
    rc->Perform(IFMGetBkgndRect, 0, reinterpret_cast<LPARAM>(&full));

    auto fill = [&] { Clvclutils::FillSolidRect2(DC, R, TColor(Graphics::ColorToRGB(color))); };
    // Both lambdas capture color by reference, so the colour that the top-left case picks further
    // down is the one draw passes on.
    auto draw = [&](TBitmap* Bitmap, TClBkGndType Kind) {
        HWND wnd = rc->HandleAllocated() ? rc->GetHandle() : nullptr;
        // A linked control needs R and Origin to cut its own piece out of the picture. The real
        // control's own erase lays the picture over full and uses neither.
        if (!Direct)
            Clextbkgnd::ExtDrawBkgnd2(DC, wnd, R, full, Origin, color, Bitmap, Kind);
        else
            Clextbkgnd::ExtDrawBkgnd(DC, wnd, full, full, full, full, false, color, color, false, Bitmap,
                                     Kind);
    };
    switch (FBackgroundType) {
    case bgtColorFill:
        fill();
        break;
    case bgtHorzGradient:
    case bgtVertGradient:
        Clvclutils::GradientFillEx(DC, R, full, Origin, FGradientStartColor, FGradientEndColor,
                                   FGradientSteps, FBackgroundType == bgtVertGradient);
        break;
    case bgtStretchBitmap:
        // The cache already has the control's size, so it is drawn unscaled as a tile, and the
        // stretching is done once for each size instead of on each paint.
        if (!FStretchCache)
            fill();
        else
            draw(FStretchCache.get(), bgtTileBitmap);
        break;
    default:
        if (FBackground->GetEmpty()) {
            fill();
        } else if (FBackgroundType == bgtTopLeftBitmap) {
            // What the bitmap does not cover takes its bottom-right pixel's colour.
            color = PixelOf(FBackground.get(), FBackground->GetWidth() - 1, FBackground->GetHeight() - 1);
        }
        draw(FBackground.get(), FBackgroundType);
    }
}
