// The circular speed button: its pictures and options, the mouse inside and outside its circle, and the
// pull-down menu that pops up while the button is held.
#include "controls/standard/clpopbtn_speed.h"

#include "platform/gui/extctrls.h"
#include "platform/gui/menus.h"
#include "platform/gui/paintcheck.h"
#include "platform/rtl/typinfo.h"

#include <cmath>

const TMessageTable& TClSpeedButton::ClassMessages() {
    static const TMessageTable t(&TGraphicControl::ClassMessages(),
                                 {KELVOR_ON(WM_MOUSEMOVE, TClSpeedButton::WMMouseMove),
                                  KELVOR_ON(WM_LBUTTONUP, TClSpeedButton::WMLButtonUp),
                                  KELVOR_ON(CM_MOUSELEAVE, TClSpeedButton::CMMouseLeave),
                                  KELVOR_ON(WM_ERASEBKGND, TClSpeedButton::WMEraseBkgnd)});
    return t;
}

TClSpeedButton::TClSpeedButton(TComponent* AOwner)
    : TGraphicControl(AOwner), FNormalImage(std::make_unique<TBitmap>()),
      FDisabledImage(std::make_unique<TBitmap>()), FMouseInImage(std::make_unique<TBitmap>()),
      FPressedImage(std::make_unique<TBitmap>()) {
    SetColor(clBtnFace);
    SetBounds(0, 0, 20, 20);
}

TClSpeedButton::~TClSpeedButton() {
    Destroying();
    FTimer.reset();
}

// ----- Pictures and options --------------------------------------------------------------------------

TClSpeedButtonLayout::TPicture TClSpeedButton::ShownPicture() const {
    if (!GetEnabled()) return TClSpeedButtonLayout::spDisabled;
    if (FState.Pressed) return TClSpeedButtonLayout::spPressed;
    if (FState.MouseIn) return TClSpeedButtonLayout::spMouseIn;
    return TClSpeedButtonLayout::spNormal;
}

TBitmap* TClSpeedButton::ShownImage() const {
    const TBitmap* images[] = {FNormalImage.get(), FDisabledImage.get(), FMouseInImage.get(),
                               FPressedImage.get()};
    return const_cast<TBitmap*>(images[ShownPicture()]);
}

void TClSpeedButton::SetImage(std::unique_ptr<TBitmap>& Image, TBitmap* Value) {
    Paintcheck::Changing(this, "SetImage");
    Image->Assign(Value);
    FLayoutStale = true;
    if (FOptions.AutoSize) SizeFrom(Image.get());
    // The new picture shows at once when it is the one on show, the normal one included (a button
    // that kept its old normal picture until something else repainted it would show a stale face).
    if (Image.get() == ShownImage()) Invalidate();
}

void TClSpeedButton::SetNormalImage(TBitmap* Value) {
    SetImage(FNormalImage, Value);
}

void TClSpeedButton::SetDisabledImage(TBitmap* Value) {
    SetImage(FDisabledImage, Value);
}

void TClSpeedButton::SetMouseInImage(TBitmap* Value) {
    SetImage(FMouseInImage, Value);
}

void TClSpeedButton::SetPressedImage(TBitmap* Value) {
    SetImage(FPressedImage, Value);
}

void TClSpeedButton::SizeFrom(TBitmap* Image) {
    const double w = Image->GetWidth(), h = Image->GetHeight();
    const int side = static_cast<int>(std::trunc(std::sqrt(w * w + h * h))) + 3;
    SetBounds(GetLeft(), GetTop(), side, side);
}

void TClSpeedButton::SetTransparentColor(TColor Value) {
    if (Value == FOptions.TransparentColor) return;
    Paintcheck::Changing(this, "SetTransparentColor");
    FOptions.TransparentColor = Value;
    for (TBitmap* b : {FNormalImage.get(), FDisabledImage.get(), FMouseInImage.get(), FPressedImage.get()})
        b->SetTransparentColor(Value);
    Invalidate();
}

void TClSpeedButton::SetAutoSize(bool Value) {
    if (Value == FOptions.AutoSize) return;
    Paintcheck::Changing(this, "SetAutoSize");
    FOptions.AutoSize = Value;
    if (Value) SizeFrom(FNormalImage.get());
}

void TClSpeedButton::SetFlat(bool Value) {
    if (Value == FOptions.Flat) return;
    Paintcheck::Changing(this, "SetFlat");
    FOptions.Flat = Value;
    Invalidate();
}

void TClSpeedButton::SetDrawEdge(bool Value) {
    if (Value == FOptions.DrawEdge) return;
    Paintcheck::Changing(this, "SetDrawEdge");
    FOptions.DrawEdge = Value;
    Invalidate();
}

void TClSpeedButton::SetTransparent(bool Value) {
    if (Value == FOptions.Transparent) return;
    Paintcheck::Changing(this, "SetTransparent");
    FOptions.Transparent = Value;
    Invalidate();
}

void TClSpeedButton::SetPullDownBtn(TMouseButton Value) {
    Paintcheck::Changing(this, "SetPullDownBtn");
    FOptions.PullDownBtn = Value;
}

void TClSpeedButton::SetPullDownInterval(int32_t Value) {
    Paintcheck::Changing(this, "SetPullDownInterval");
    FOptions.PullDownInterval = Value;
}

void TClSpeedButton::SetPullDownEnabled(bool Value) {
    Paintcheck::Changing(this, "SetPullDownEnabled");
    FOptions.PullDownEnabled = Value;
}

void TClSpeedButton::SetPullDownMenu(TPopupMenu* Value) {
    if (Value == FPullDownMenu) return;
    Paintcheck::Changing(this, "SetPullDownMenu");
    if (FPullDownMenu != nullptr) FPullDownMenu->RemoveFreeNotification(this);
    FPullDownMenu = Value;
    if (Value != nullptr)
        Value->FreeNotification(this);
    else
        FOptions.PullDownEnabled = false;
}

void TClSpeedButton::Notification(TComponent* AComponent, TOperation Operation) {
    TGraphicControl::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FPullDownMenu) SetPullDownMenu(nullptr);
}

bool TClSpeedButton::InCircle(int X, int Y) {
    EnsureLayout();
    const int64_t r = FLayout.CircleRadius;
    const int64_t dx = int64_t(X) - FLayout.CircleCentre.X, dy = int64_t(Y) - FLayout.CircleCentre.Y;
    return dx * dx + dy * dy <= r * r;
}

// ----- Layout ----------------------------------------------------------------------------------------

void TClSpeedButton::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    if (AWidth != GetWidth() || AHeight != GetHeight()) FLayoutStale = true;
    TGraphicControl::SetBounds(ALeft, ATop, AWidth, AHeight);
}

// Everything is placed from the client size: the disc a pixel inside the square, the rim's arcs
// between the points a fifth of the size in from two corners, the circle centred with half the width
// as radius, and each picture centred (an odd size one pixel further up and left). A paint of the
// parent may bring this cache up to date: it is made from the button's state alone and changes
// nothing that state shows.
void TClSpeedButton::EnsureLayout() {
    if (!FLayoutStale) return;
    const int w = GetClientWidth(), h = GetClientHeight();
    TClSpeedButtonLayout l;
    l.Disc = TRect{1, 1, w - 2, h - 2};
    l.Rim = TRect{0, 0, w - 1, h - 1};
    l.RimFrom = TPoint{4 * (w / 5), h / 5};
    l.RimTo = TPoint{w / 5, 4 * (h / 5)};
    l.CircleCentre = TPoint{w / 2, h / 2};
    l.CircleRadius = w / 2;
    const TBitmap* images[] = {FNormalImage.get(), FDisabledImage.get(), FMouseInImage.get(),
                               FPressedImage.get()};
    for (size_t i = 0; i < l.Pictures.size(); ++i) {
        const TBitmap* image = images[i];
        if (image->GetEmpty()) continue;
        const int iw = image->GetWidth(), ih = image->GetHeight();
        const int x = w / 2 - iw / 2 - iw % 2, y = h / 2 - ih / 2 - ih % 2;
        l.Pictures[i] = TRect{x, y, x + iw, y + ih};
    }
    FLayout = l;
    FLayoutStale = false;
}

// ----- Mouse -----------------------------------------------------------------------------------------

void TClSpeedButton::SetState(const TClSpeedButtonState& Value) {
    if (Value == FState) return;
    FState = Value;
    Invalidate();
}

void TClSpeedButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (InCircle(X, Y)) {
        TClSpeedButtonState s = FState;
        s.Pressed = true;
        SetState(s);
        if (FOptions.PullDownEnabled && Button == FOptions.PullDownBtn)
            StartTimer();
        else
            FreeTimer();
    } else if (Button == mbLeft) {
        // Only the circle is the button: a press in a corner of the square clicks nothing.
        FControlState.Exclude(csClicked);
    }
    TGraphicControl::MouseDown(Button, Shift, X, Y);
}

void TClSpeedButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (FState.Pressed) {
        TClSpeedButtonState s = FState;
        s.Pressed = false;
        SetState(s);
        FreeTimer();
    }
    TGraphicControl::MouseUp(Button, Shift, X, Y);
}

void TClSpeedButton::WMLButtonUp(TWMMouse& Message) {
    // A release outside the circle takes the click back, as a release outside the square does.
    if (!InCircle(Message.XPos(), Message.YPos())) FControlState.Exclude(csClicked);
    InheritedMessage(Message.Message);
}

void TClSpeedButton::WMMouseMove(TWMMouse& Message) {
    const bool in = InCircle(Message.XPos(), Message.YPos());
    TClSpeedButtonState s = FState;
    if (in && !s.MouseIn) {
        s.MouseIn = true;
        if ((Message.Keys() & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) != 0) s.Pressed = true;
    } else if (!in && s.MouseIn) {
        s.MouseIn = false;
        s.Pressed = false;
    }
    SetState(s);
    InheritedMessage(Message.Message);
}

void TClSpeedButton::CMMouseLeave(TMessage& Message) {
    InheritedMessage(Message);
    SetState(TClSpeedButtonState());
}

void TClSpeedButton::WMEraseBkgnd(TMessage& Message) {
    Message.Result = 1;
}

// ----- Pull-down menu --------------------------------------------------------------------------------

bool TClSpeedButton::PullDownPending() const {
    return FTimer != nullptr && FTimer->GetEnabled();
}

void TClSpeedButton::StartTimer() {
    if (FOptions.PullDownInterval <= 0) {
        PullMenu();
        return;
    }
    if (FTimer == nullptr) {
        FTimer = std::make_unique<TTimer>(nullptr);
        FTimer->SetEnabled(false);
        FTimer->SetOnTimer([this](TObject*) { PullTimerFired(); });
    }
    FTimer->SetInterval(static_cast<uint32_t>(FOptions.PullDownInterval));
    FTimer->SetEnabled(true);
}

void TClSpeedButton::FreeTimer() {
    if (FTimer == nullptr) return;
    // The menu of a running timer handler may end with the button's release: the timer that is
    // calling back only stops then, and goes with the next press or the button.
    if (FInTimer)
        FTimer->SetEnabled(false);
    else
        FTimer.reset();
}

void TClSpeedButton::PullTimerFired() {
    FTimer->SetEnabled(false);
    FInTimer = true;
    struct TLeave {
        bool& Flag;
        ~TLeave() { Flag = false; }
    } leave{FInTimer};
    PullMenu();
}

void TClSpeedButton::TriggerPullDownEvent() {
    Paintcheck::Changing(this, "OnPullDown");
    if (FOnPullDown) FOnPullDown(this);
}

void TClSpeedButton::PullMenu() {
    TriggerPullDownEvent();
    if (FPullDownMenu == nullptr) return;
    int x = 0;
    switch (FPullDownMenu->GetAlignment()) {
    case paRight:
        x = GetWidth();
        break;
    case paCenter:
        x = GetWidth() / 2;
        break;
    default:
        break;
    }
    const TPoint at = ClientToScreen({x, GetHeight() + 1});
    FPullDownMenu->Popup(at.X, at.Y);
}

// ----- Published properties --------------------------------------------------------------------------

const TClassInfo& TClSpeedButton::ClassTypeInfo() {
    using P = TClSpeedButton;
    static const TClassInfo info(
        "TClSpeedButton", &TGraphicControl::ClassTypeInfo(),
        {KELVOR_PROPERTY(P, Color).SetDefault(clBtnFace), KELVOR_PROPERTY(P, ParentColor).SetDefault(0),
         KELVOR_PROPERTY(P, TransparentColor).SetDefault(0), KELVOR_PROPERTY(P, AutoSize).SetDefault(1),
         KELVOR_PROPERTY(P, NormalImage), KELVOR_PROPERTY(P, DisabledImage), KELVOR_PROPERTY(P, MouseInImage),
         KELVOR_PROPERTY(P, PressedImage), KELVOR_PROPERTY(P, Flat).SetDefault(0),
         KELVOR_PROPERTY(P, DrawEdge).SetDefault(0), KELVOR_PROPERTY(P, PullDownBtn).SetDefault(mbLeft),
         KELVOR_PROPERTY(P, PullDownInterval).SetDefault(1000),
         // (PullDownMenu before PullDownEnabled: a menu read in does not switch the pull-down off.)
         KELVOR_PROPERTY(P, PullDownMenu), KELVOR_PROPERTY(P, PullDownEnabled).SetDefault(0),
         KELVOR_PROPERTY(P, Transparent).SetDefault(1)},
        TypInfo::ComponentFactory<TClSpeedButton>());
    return info;
}

namespace {

// Forms name the class in their stored form.
[[maybe_unused]] const bool SpeedButtonClassRegistered = [] {
    Classes::RegisterClasses({&TClSpeedButton::ClassTypeInfo()});
    return true;
}();

} // namespace
