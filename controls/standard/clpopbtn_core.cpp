// The rules the push buttons share: down, switches and groups, sounds, the mouse over face and arrow,
// hot tracking with image lists, and the pull-down menu.
#include "controls/standard/clpopbtn_core.h"

#include "controls/foundation/clsndmap.h"
#include "controls/standard/clmenus.h"
#include "platform/gui/forms.h"
#include "platform/gui/paintcheck.h"
#include "platform/rtl/messages.h"
#include "platform/rtl/typinfo.h"

#include <algorithm>

KELVOR_ENUM_TYPEINFO(TPopupPlace, "ppDown", "ppRight", "ppTop")

TClPushButtonCore::TClPushButtonCore(TControl* Button, TClPushButtonHost* Host)
    : FButton(Button), FHost(Host), FGlyph(std::make_unique<TClButtonGlyph>()) {}

TClPushButtonCore::~TClPushButtonCore() = default;

bool TClPushButtonCore::Pressed() const {
    return PressedIn(State.State);
}

int32_t TClPushButtonCore::ArrowWidth() const {
    return Options.UseArrow ? FHost->GetArrowSize() : 0;
}

void TClPushButtonCore::Play(const AnsiString& Sound) const {
    if (Links.SoundMap != nullptr) Links.SoundMap->Play(Sound);
}

// ----- Down, switches and groups ---------------------------------------------------------------------

void TClPushButtonCore::SetDown(bool Value) {
    if (FButton->ComponentState().Contains(csLoading)) {
        State.Down = Value;
        return;
    }
    Paintcheck::Changing(FButton, "SetDown");
    if (Options.GroupIndex == 0 && !Options.IsSwitch) Value = false;
    // A down group button goes up only when another button of its group goes down.
    if (State.Down && !Options.AllowAllUp && !Options.IsSwitch) return;
    State.Down = Value;
    if (Value) {
        Play(Options.Sounds.Down);
        State.State = Options.IsSwitch ? ebsDown : ebsExclusive;
        FButton->Invalidate();
        UpdateExclusive();
    } else {
        Play(Options.Sounds.Up);
        State.State = ebsUp;
        FButton->Invalidate();
    }
}

void TClPushButtonCore::UpdateExclusive() {
    TWinControl* parent = FButton->GetParent();
    if (Options.GroupIndex == 0 || parent == nullptr) return;
    TMessage message{CM_BUTTONPRESSED, WPARAM(Options.GroupIndex), reinterpret_cast<LPARAM>(FButton), 0};
    parent->Broadcast(message);
}

void TClPushButtonCore::ButtonPressed(int32_t Group, TControl* Sender) {
    if (Group != Options.GroupIndex || Sender == nullptr || Sender == FButton) return;
    auto* other = dynamic_cast<TClPushButtonHost*>(Sender);
    if (other == nullptr) return;
    const TClPushButtonCore& sender = other->ButtonCore();
    if (sender.State.Down && State.Down) {
        Paintcheck::Changing(FButton, "ButtonPressed");
        State.Down = false;
        Play(Options.Sounds.Up);
        State.State = ebsUp;
        FButton->Invalidate();
    }
    Options.AllowAllUp = sender.Options.AllowAllUp;
}

void TClPushButtonCore::ApplyStreamedDown() {
    if (!State.Down) return;
    State.Down = false;
    SetDown(true);
}

TClButtonState TClPushButtonCore::EnabledState() const {
    return State.Down && Options.GroupIndex != 0 ? ebsExclusive : ebsUp;
}

// ----- Mouse -----------------------------------------------------------------------------------------

bool TClPushButtonCore::InArrowPressZone(int X) const {
    const int w = FButton->GetWidth();
    return X >= w - (Options.Flat ? 11 : 15) && X <= w;
}

bool TClPushButtonCore::Inside(int X, int Y) const {
    return X >= 0 && X < FButton->GetClientWidth() && Y >= 0 && Y <= FButton->GetClientHeight();
}

void TClPushButtonCore::MouseDown(TMouseButton Button, int X, int) {
    if (Button != mbLeft) {
        State.MenuClosedOnArrow = false;
        return;
    }
    if (!FButton->GetEnabled()) return;
    const bool arrowPress = Options.UseArrow && InArrowPressZone(X);
    if (!State.Down && !arrowPress) {
        State.State = ebsDown;
        Play(Options.Sounds.Down);
        FButton->Invalidate();
        State.Tracking = true;
        State.MouseOverFace = true;
        return;
    }
    if (arrowPress) {
        Play(Options.Sounds.Down);
        // The press that closed the menu over the arrow does not open it again.
        if (State.MenuClosedOnArrow) {
            State.MenuClosedOnArrow = false;
            return;
        }
        State.State = ebsArrDown;
        FButton->Invalidate();
        State.MenuState = ebsArrDown;
        FHost->AClick(true);
        if (!State.MenuOpen) State.Tracking = true;
        return;
    }
    State.Tracking = true;
    State.MouseOverFace = true;
}

void TClPushButtonCore::MouseMove(int X, int Y) {
    const int arrow = Options.UseArrow ? FHost->GetArrowSize() : 0;
    if (State.Tracking) {
        TClButtonState next = State.Down ? ebsExclusive : ebsUp;
        if (Inside(X, Y)) {
            const int w = FButton->GetWidth();
            next = State.Down                                     ? ebsExclusive
                   : Options.UseArrow && X >= w - arrow && X <= w ? ebsArrDown
                                                                  : ebsDown;
        } else if (Options.UseArrow) {
            State.MouseOverArrow = false;
            FButton->Invalidate();
        }
        if (next != State.State) {
            State.State = next;
            if (next == ebsDown) Play(Options.Sounds.Down);
            if (next == ebsUp) Play(Options.Sounds.Up);
            UpdateTracking();
            FButton->Invalidate();
        }
        return;
    }
    if (!Options.UseArrow) return;
    const bool overFace = State.MouseOverFace;
    State.MouseOverArrow = X > FButton->GetClientWidth() - arrow;
    State.MouseOverFace = !State.MouseOverArrow;
    if (overFace != State.MouseOverFace) FButton->Invalidate();
}

void TClPushButtonCore::MouseUp(TMouseButton Button, int X, int Y) {
    if (!State.Tracking || Button != mbLeft) return;
    State.Tracking = false;
    bool inside = Inside(X, Y);
    const bool onArrow = Options.UseArrow && InArrowPressZone(X);
    if (Options.GroupIndex != 0) {
        if (inside) {
            SetDown(!State.Down);
            if (State.Down) FButton->Invalidate();
        } else {
            if (State.Down) State.State = ebsExclusive;
            FButton->Invalidate();
        }
    } else {
        if (Options.IsSwitch && !onArrow) {
            if (State.MenuState == ebsArrDown) {
                State.State = ebsUp;
                Play(Options.Sounds.Up);
            } else {
                State.Down = !State.Down;
                State.State = State.Down ? ebsDown : ebsUp;
                Play(State.Down ? Options.Sounds.Down : Options.Sounds.Up);
            }
        } else if (onArrow && State.MenuOpen) {
            inside = false;
        } else {
            State.State = ebsUp;
            Play(Options.Sounds.Up);
        }
        State.MouseOverFace = Types::PtInRect(FButton->GetClientRect(), TPoint{X, Y});
        if (!State.MouseOverFace) IntMouseLeave();
        if (State.State == ebsUp || State.State == ebsDisabled) FButton->Invalidate();
    }
    if (inside) FHost->AClick(onArrow);
}

bool TClPushButtonCore::SelectImages() {
    if (!ImageListsInUse()) return false;
    TCustomImageList* list = Links.Images;
    if (!FButton->GetEnabled() && Links.DisabledImages != nullptr)
        list = Links.DisabledImages;
    else if (FButton->GetEnabled() && State.MouseOverFace && Links.HotImages != nullptr)
        list = Links.HotImages;
    if (FGlyph->GetImageList() == list) return false;
    FGlyph->SetImageList(list);
    return true;
}

void TClPushButtonCore::IntMouseEnter() {
    if (!FButton->GetEnabled()) return;
    bool repaint = !(Options.OldStyled && !FHost->ButtonThemed());
    if (Options.UseArrow) {
        TPoint p;
        Windows::GetCursorPos(p);
        p = FButton->ScreenToClient(p);
        State.MouseOverArrow = p.X > FButton->GetClientWidth() - FHost->GetArrowSize();
        State.MouseOverFace = !State.MouseOverArrow;
    } else {
        State.MouseOverFace = true;
    }
    if (ImageListsInUse()) {
        TCustomImageList* list = Links.HotImages != nullptr ? Links.HotImages : Links.Images;
        if (FGlyph->GetImageList() != list) {
            FGlyph->SetImageList(list);
            repaint = true;
        }
    }
    if (repaint) FButton->Invalidate();
}

void TClPushButtonCore::IntMouseLeave() {
    bool repaint = !(Options.OldStyled && !FHost->ButtonThemed());
    if (FButton->GetEnabled() && !State.Tracking && ImageListsInUse() && Links.HotImages != nullptr &&
        FGlyph->GetImageList() != Links.Images) {
        FGlyph->SetImageList(Links.Images);
        repaint = true;
    }
    if (State.MouseOverFace || State.MouseOverArrow) repaint = true;
    State.MouseOverFace = false;
    State.MouseOverArrow = false;
    if (repaint) FButton->Invalidate();
}

void TClPushButtonCore::UpdateTracking() {
    if (!FButton->GetEnabled()) State.MouseOverFace = false;
    if (!Options.Flat || !FButton->GetEnabled()) return;
    TPoint p;
    Windows::GetCursorPos(p);
    if (Controls::FindDragTarget(p, true) != FButton)
        FButton->Perform(CM_MOUSELEAVE, 0, 0);
    else
        FButton->Perform(CM_MOUSEENTER, 0, 0);
}

// ----- Pull-down menu --------------------------------------------------------------------------------

TPoint TClPushButtonCore::PullDownPoint(TPopupPlace Place, TPoint Corner, int Width, int Height,
                                        int ItemCount, bool Graphic) {
    TPoint p;
    switch (Place) {
    case ppDown:
        p = TPoint{Corner.X - 1, Corner.Y + Height};
        break;
    case ppRight:
        p = TPoint{Corner.X + Width, Corner.Y - 1};
        break;
    case ppTop:
        // Each item is as high as a menu bar row: the menu ends just above the button.
        p = TPoint{Corner.X - 1, Corner.Y - Windows::GetSystemMetrics(SM_CYMENU) * ItemCount -
                                     (Graphic ? 0 : Windows::GetSystemMetrics(SM_CXEDGE))};
        break;
    }
    if (Graphic) p = TPoint{std::max(p.X, 0), std::max(p.Y, 0)};
    return p;
}

int TClPushButtonCore::MenuItemCount(TPopupMenu* Menu) {
    if (auto* cl = dynamic_cast<TClPopupMenu*>(Menu)) return cl->GetItems()->GetCount();
    return Menu != nullptr ? Menu->GetItems()->GetCount() : 0;
}

HMENU TClPushButtonCore::GetMenuHandle(TPopupMenu* Menu) {
    if (auto* cl = dynamic_cast<TClPopupMenu*>(Menu)) {
        cl->GetItems()->RebuildHandle();
        return cl->GetHandle();
    }
    Menu->GetItems()->RebuildHandle();
    return Menu->GetHandle();
}

UINT TClPushButtonCore::MenuCancelMsg() {
    static const UINT message = Windows::RegisterWindowMessage("Cl - Cancel pulldown menu");
    return message;
}

void TClPushButtonCore::DropMenu(bool IsArrow, HWND Owner, bool Graphic) {
    TPopupMenu* menu = Links.PullDownMenu;
    if (menu == nullptr || Options.DisableAutoPopup || (!IsArrow && Options.UseArrow)) return;
    menu->SetPopupComponent(FButton);
    menu->SetAutoPopup(true);
    const TPoint corner = FButton->ClientToScreen(TPoint{0, 0});
    const TPoint at = PullDownPoint(Options.PopupPlace, corner, FButton->GetWidth(), FButton->GetHeight(),
                                    MenuItemCount(menu), Graphic);
    if (!Options.UseArrow) {
        // The face stays pressed while the menu is open.
        State.State = ebsDown;
        State.MenuState = ebsDown;
        FButton->Invalidate();
    }
    State.MenuOpen = true;
    if (menu->GetOnPopup()) menu->GetOnPopup()(menu);
    Windows::TrackPopupMenu(GetMenuHandle(menu), TPM_RIGHTBUTTON, at.X, at.Y, 0, Owner, nullptr);
    State.State = ebsUp;
}

void TClPushButtonCore::MenuCancel() {
    State.MenuOpen = false;
    State.Tracking = false;
    State.MouseOverFace = false;
    State.MouseOverArrow = false;
    State.State = ebsUp;
    FButton->Invalidate();
}

bool TClPushButtonCore::ForwardMenuMessage(TMessage& Message) {
    switch (Message.Msg) {
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_HELP:
    case WM_COMMAND:
    case WM_INITMENUPOPUP:
    case WM_MENUSELECT:
    case WM_MENUCHAR:
        break;
    default:
        return false;
    }
    TPopupMenu* menu = Links.PullDownMenu;
    if (menu == nullptr) return false;
    HWND target = Menus::PopupListWindow();
    if (dynamic_cast<TClPopupMenu*>(menu) != nullptr) {
        TCustomForm* form = Forms::GetParentForm(FButton);
        if (form == nullptr) return false;
        target = form->GetHandle();
    }
    Message.Result = Windows::SendMessage(target, Message.Msg, Message.WParam, Message.LParam);
    return true;
}

void TClPushButtonCore::ExitMenuLoop(TMessage& Message, HWND CancelTo) {
    State.Tracking = true;
    Windows::PostMessage(CancelTo, MenuCancelMsg(), 0, 0);
    TPoint p;
    Windows::GetCursorPos(p);
    p = FButton->ScreenToClient(p);
    const int w = FButton->GetClientWidth();
    if (p.X >= w - FHost->GetArrowSize() && p.X <= w && p.Y >= 0 && p.Y <= FButton->GetClientHeight())
        State.MenuClosedOnArrow = true;
    Message.Result =
        Windows::SendMessage(Menus::PopupListWindow(), Message.Msg, Message.WParam, Message.LParam);
}

namespace Clpopbtn {

TClShadowColors ShadowsFromColor(TColor Color) {
    const int32_t hls = Clvclutils::RGBtoHLS(Color);
    const int32_t h = hls & 0xFF;
    const int32_t l = (hls >> 8) & 0xFF;
    const int32_t s = (hls >> 16) & 0xFF;
    auto at = [&](int32_t L) { return Clvclutils::HLStoRGB(h + std::min(239, L) * 256 + s * 65536); };
    return TClShadowColors{at(l + l / 3), at(l - l / 3), at(l - l / 2)};
}

} // namespace Clpopbtn
