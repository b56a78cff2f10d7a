// The circular speed button: its pictures and options, the mouse inside and outside its circle, and the
// pull-down menu that pops up while the button is held.
#include "controls/standard/clpopbtn_speed.h"

#include "platform/gui/extctrls.h"
#include "platform/gui/menus.h"
#include "platform/rtl/scopeguard.h"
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
    for (TBitmap* b : {FNormalImage.get(), FDisabledImage.get(), FMouseInImage.get(), FPressedImage.get()})
        b->SetOnChange([this](TObject* Sender) { ImageChanged(Sender); });
    SetColor(clBtnFace);
    SetBounds(0, 0, 20, 20);
}

TClSpeedButton::~TClSpeedButton() {
    Destroying();
    FTimer.reset();
    for (TBitmap* b : {FNormalImage.get(), FDisabledImage.get(), FMouseInImage.get(), FPressedImage.get()})
        b->SetOnChange(nullptr);
}

// ----- Pictures and options --------------------------------------------------------------------------

TClSpeedButtonLayout::TPicture TClSpeedButton::ShownPicture() const {
    if (!GetEnabled()) return TClSpeedButtonLayout::spDisabled;
    if (FParts.State().Mouse.Pressed) return TClSpeedButtonLayout::spPressed;
    if (FParts.State().Mouse.MouseIn) return TClSpeedButtonLayout::spMouseIn;
    return TClSpeedButtonLayout::spNormal;
}

TBitmap* TClSpeedButton::ShownImage() const {
    const TBitmap* images[] = {FNormalImage.get(), FDisabledImage.get(), FMouseInImage.get(),
                               FPressedImage.get()};
    return const_cast<TBitmap*>(images[ShownPicture()]);
}

void TClSpeedButton::SetImage(std::unique_ptr<TBitmap>& Image, TBitmap* Value, const char* Name) {
    FParts.Mutate(Name, pcNone, [&](auto& parts) {
        // The copy raises the picture's change event (ImageChanged).
        Image->Assign(Value);
        if (parts.Options.AutoSize) SizeFrom(Image.get());
    });
}

void TClSpeedButton::ImageChanged(TObject* Sender) {
    // The new picture shows at once when it is the one on show, the normal one included (a button
    // that kept its old normal picture until something else repainted it would show a stale face);
    // another is only placed and masked again.
    FParts.Changed("SetImage", Sender == ShownImage() ? pcLayout : pcNone);
    FParts.ScheduleLayout();
}

void TClSpeedButton::SetNormalImage(TBitmap* Value) {
    SetImage(FNormalImage, Value, "SetNormalImage");
}

void TClSpeedButton::SetDisabledImage(TBitmap* Value) {
    SetImage(FDisabledImage, Value, "SetDisabledImage");
}

void TClSpeedButton::SetMouseInImage(TBitmap* Value) {
    SetImage(FMouseInImage, Value, "SetMouseInImage");
}

void TClSpeedButton::SetPressedImage(TBitmap* Value) {
    SetImage(FPressedImage, Value, "SetPressedImage");
}

void TClSpeedButton::SizeFrom(TBitmap* Image) {
    const double w = Image->GetWidth(), h = Image->GetHeight();
    const int side = static_cast<int>(std::trunc(std::sqrt(w * w + h * h))) + 3;
    SetBounds(GetLeft(), GetTop(), side, side);
}

void TClSpeedButton::SetTransparentColor(TColor Value) {
    // The pictures are masked again by the layout step.
    if (!FParts.Set(KELVOR_PART(Options.TransparentColor), Value, "SetTransparentColor")) return;
    for (TBitmap* b : {FNormalImage.get(), FDisabledImage.get(), FMouseInImage.get(), FPressedImage.get()})
        b->SetTransparentColor(Value);
}

void TClSpeedButton::SetAutoSize(bool Value) {
    if (FParts.Set(KELVOR_PART(Options.AutoSize), Value, "SetAutoSize", pcNone) && Value)
        SizeFrom(FNormalImage.get());
}

void TClSpeedButton::SetFlat(bool Value) {
    FParts.Set(KELVOR_PART(Options.Flat), Value, "SetFlat", pcPaint);
}

void TClSpeedButton::SetDrawEdge(bool Value) {
    FParts.Set(KELVOR_PART(Options.DrawEdge), Value, "SetDrawEdge", pcPaint);
}

void TClSpeedButton::SetTransparent(bool Value) {
    FParts.Set(KELVOR_PART(Options.Transparent), Value, "SetTransparent", pcPaint);
}

void TClSpeedButton::SetPullDownBtn(TMouseButton Value) {
    FParts.Set(KELVOR_PART(Options.PullDownBtn), Value, "SetPullDownBtn", pcNone);
}

void TClSpeedButton::SetPullDownInterval(int32_t Value) {
    FParts.Set(KELVOR_PART(Options.PullDownInterval), Value, "SetPullDownInterval", pcNone);
}

void TClSpeedButton::SetPullDownEnabled(bool Value) {
    FParts.Set(KELVOR_PART(Options.PullDownEnabled), Value, "SetPullDownEnabled", pcNone);
}

void TClSpeedButton::SetPullDownMenu(TPopupMenu* Value) {
    TPopupMenu* old = FParts.Options().PullDownMenu;
    if (!FParts.Set(KELVOR_PART(Options.PullDownMenu), Value, "SetPullDownMenu", pcNone)) return;
    if (old != nullptr) old->RemoveFreeNotification(this);
    if (Value != nullptr)
        Value->FreeNotification(this);
    else
        SetPullDownEnabled(false);
}

void TClSpeedButton::Notification(TComponent* AComponent, TOperation Operation) {
    TGraphicControl::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FParts.Options().PullDownMenu) SetPullDownMenu(nullptr);
}

bool TClSpeedButton::InCircle(int X, int Y) {
    EnsureLayout();
    const TClSpeedButtonLayout& l = FParts.Layout();
    const int64_t r = l.CircleRadius;
    const int64_t dx = int64_t(X) - l.CircleCentre.X, dy = int64_t(Y) - l.CircleCentre.Y;
    return dx * dx + dy * dy <= r * r;
}

// ----- Layout ----------------------------------------------------------------------------------------

void TClSpeedButton::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    // (The framework marks the change of bounds itself.)
    if (AWidth != GetWidth() || AHeight != GetHeight()) FParts.ScheduleLayout();
    TGraphicControl::SetBounds(ALeft, ATop, AWidth, AHeight);
}

void TClSpeedButton::LayOutUpdateArea(const TRect&) {
    EnsureLayout();
}

// Everything is placed from the client size: the disc a pixel inside the square, the rim's arcs
// between the points a fifth of the size in from two corners, the circle centred with half the width
// as radius, and each picture centred (an odd size one pixel further up and left), masked by the
// transparent colour once here rather than on every paint.
void TClSpeedButton::EnsureLayout() {
    if (!FParts.LayoutDue()) return;
    TClSpeedButtonLayout& layout = FParts.LayingOut();
    const int w = GetClientWidth(), h = GetClientHeight();
    TClSpeedButtonLayout l;
    l.Disc = TRect{1, 1, w - 2, h - 2};
    l.Rim = TRect{0, 0, w - 1, h - 1};
    l.RimFrom = TPoint{4 * (w / 5), h / 5};
    l.RimTo = TPoint{w / 5, 4 * (h / 5)};
    l.CircleCentre = TPoint{w / 2, h / 2};
    l.CircleRadius = w / 2;
    l.MaskedColor = FParts.Options().TransparentColor;
    TBitmap* images[] = {FNormalImage.get(), FDisabledImage.get(), FMouseInImage.get(), FPressedImage.get()};
    for (size_t i = 0; i < l.Pictures.size(); ++i) {
        TBitmap* image = images[i];
        if (image->GetEmpty()) continue;
        const int iw = image->GetWidth(), ih = image->GetHeight();
        const int x = w / 2 - iw / 2 - iw % 2, y = h / 2 - ih / 2 - ih % 2;
        l.Pictures[i] = TRect{x, y, x + iw, y + ih};
        l.Masked[i] = std::make_shared<const TClGlyphImage>(image, l.MaskedColor);
    }
    layout = std::move(l);
}

// ----- Mouse -----------------------------------------------------------------------------------------

void TClSpeedButton::SetMouse(const TClSpeedButtonMouse& Value) {
    FParts.Set(KELVOR_PART(State.Mouse), Value, "SetMouse", pcPaint);
}

void TClSpeedButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (InCircle(X, Y)) {
        TClSpeedButtonMouse m = FParts.State().Mouse;
        m.Pressed = true;
        SetMouse(m);
        if (FParts.Options().PullDownEnabled && Button == FParts.Options().PullDownBtn)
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
    if (FParts.State().Mouse.Pressed) {
        TClSpeedButtonMouse m = FParts.State().Mouse;
        m.Pressed = false;
        SetMouse(m);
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
    TClSpeedButtonMouse m = FParts.State().Mouse;
    if (in && !m.MouseIn) {
        m.MouseIn = true;
        if ((Message.Keys() & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) != 0) m.Pressed = true;
    } else if (!in && m.MouseIn) {
        m.MouseIn = false;
        m.Pressed = false;
    }
    SetMouse(m);
    InheritedMessage(Message.Message);
}

void TClSpeedButton::CMMouseLeave(TMessage& Message) {
    InheritedMessage(Message);
    SetMouse(TClSpeedButtonMouse());
}

void TClSpeedButton::WMEraseBkgnd(TMessage& Message) {
    Message.Result = 1;
}

// ----- Pull-down menu --------------------------------------------------------------------------------

bool TClSpeedButton::PullDownPending() const {
    return FTimer != nullptr && FTimer->GetEnabled();
}

void TClSpeedButton::StartTimer() {
    if (FParts.Options().PullDownInterval <= 0) {
        PullMenu();
        return;
    }
    if (FTimer == nullptr) {
        FTimer = std::make_unique<TTimer>(nullptr);
        FTimer->SetEnabled(false);
        FTimer->SetOnTimer([this](TObject*) { PullTimerFired(); });
    }
    FTimer->SetInterval(static_cast<uint32_t>(FParts.Options().PullDownInterval));
    FTimer->SetEnabled(true);
}

void TClSpeedButton::FreeTimer() {
    if (FTimer == nullptr) return;
    // The menu of a running timer handler may end with the button's release: the timer that is
    // calling back only stops then, and goes with the next press or the button.
    if (FParts.State().InTimer)
        FTimer->SetEnabled(false);
    else
        FTimer.reset();
}

void TClSpeedButton::PullTimerFired() {
    FTimer->SetEnabled(false);
    const auto inTimer = FParts.Hold(KELVOR_PART(State.InTimer), true, "PullTimerFired");
    PullMenu();
}

void TClSpeedButton::TriggerPullDownEvent() {
    FParts.Fire(FParts.Events().OnPullDown, "OnPullDown", this);
}

void TClSpeedButton::PullMenu() {
    TriggerPullDownEvent();
    // The handler may have changed the menu (or freed it, which clears it here).
    TPopupMenu* menu = FParts.Options().PullDownMenu;
    if (menu == nullptr) return;
    int x = 0;
    switch (menu->GetAlignment()) {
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
    menu->Popup(at.X, at.Y);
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
