// The rules the push buttons share: down, switches and groups, sounds, the mouse over face and arrow,
// hot tracking with image lists, and the pull-down menu.
#include "controls/standard/clpopbtn_core.h"

#include "controls/foundation/clsndmap.h"
#include "controls/standard/clbtnctl.h"
#include "controls/standard/clmenus.h"
#include "platform/gui/forms.h"
#include "platform/gui/paintcheck.h"
#include "platform/rtl/messages.h"
#include "platform/rtl/typinfo.h"

#include <algorithm>

KELVOR_ENUM_TYPEINFO(TPopupPlace, "ppDown", "ppRight", "ppTop")

TClPushButtonCore::TClPushButtonCore(TControl* Button, TClPushButtonHost* Host)
    : FButton(Button), FHost(Host), FGlyph(std::make_unique<TClButtonGlyph>()) {
    FGlyph->SetOnChange([this](TObject*) { GlyphChanged(); });
    for (TChangeLink* link : {&FImagesLink, &FHotImagesLink, &FDownImagesLink, &FDisabledImagesLink})
        link->SetOnChange([this](TObject* Sender) { ImagesChanged(Sender); });
}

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

// ----- Setters ---------------------------------------------------------------------------------------

namespace {

// Exchanges a referenced component and the free notification that clears it when it goes.
template <typename T> void RelinkCoreComponent(T*& Field, T* Value, TComponent* Owner) {
    if (Value == Field) return;
    if (Field != nullptr) Field->RemoveFreeNotification(Owner);
    Field = Value;
    if (Value != nullptr) Value->FreeNotification(Owner);
}

} // namespace

bool TClPushButtonCore::Loading() const {
    return FButton->ComponentState().Contains(csLoading) || FButton->ComponentState().Contains(csReading);
}

void TClPushButtonCore::SetFlat(bool Value) {
    if (Value == Options.Flat) return;
    Paintcheck::Changing(FButton, "SetFlat");
    Options.Flat = Value;
    if (Value) Options.OldStyled = false;
    FButton->Invalidate();
}

void TClPushButtonCore::SetOldStyled(bool Value) {
    if (Value && Options.Flat) return;
    Clbtnctl::SetOption(FButton, Options.OldStyled, Value, "SetOldStyled");
}

void TClPushButtonCore::SetThinFrame(bool Value, bool Focused) {
    if (Value == Options.ThinFrame) return;
    Paintcheck::Changing(FButton, "SetThinFrame");
    const bool oldStyled = Options.OldStyled;
    Options.ThinFrame = Value;
    if (Value) Options.OldStyled = false;
    // The thin frame shows on an old-styled face, or on a raised face under the mouse or focused.
    if (oldStyled || ((State.MouseOverFace || Focused) && !Pressed())) FButton->Invalidate();
}

void TClPushButtonCore::SetGroupIndex(int32_t Value) {
    if (Value == Options.GroupIndex) return;
    Options.GroupIndex = Value;
    UpdateExclusive();
}

void TClPushButtonCore::SetAllowAllUp(bool Value) {
    if (Value == Options.AllowAllUp) return;
    Options.AllowAllUp = Value;
    UpdateExclusive();
}

void TClPushButtonCore::SetGlyph(TBitmap* Value) {
    Paintcheck::Changing(FButton, "SetGlyph");
    FGlyph->SetGlyph(Value);
    FGlyph->ResetNumGlyphs();
    FButton->Invalidate();
}

void TClPushButtonCore::SetNumGlyphs(TNumGlyphs Value) {
    Value = std::min(Value, 4);
    if (Value < 1) return;
    Paintcheck::Changing(FButton, "SetNumGlyphs");
    Options.RequestedNumGlyphs = static_cast<uint8_t>(Value);
    if (Loading()) return;
    FGlyph->SetNumGlyphs(Value);
    FButton->Invalidate();
}

void TClPushButtonCore::SetIcon(TIcon* Value) {
    Paintcheck::Changing(FButton, "SetIcon");
    FGlyph->GetIcon()->Assign(Value);
}

void TClPushButtonCore::SetUseIcon(bool Value) {
    if (Value == Options.UseIcon) return;
    Paintcheck::Changing(FButton, "SetUseIcon");
    Options.UseIcon = Value;
    FGlyph->SetUseIcon(Value);
    if (!ImageListsInUse()) FButton->Invalidate();
}

void TClPushButtonCore::SetImageIndex(int32_t Value) {
    if (Value == FGlyph->GetImageIndex()) return;
    Paintcheck::Changing(FButton, "SetImageIndex");
    FGlyph->SetImageIndex(Value);
    if (FGlyph->GetUseImageList()) FButton->Invalidate();
}

void TClPushButtonCore::SetUseImageList(bool Value) {
    if (Value == Options.UseImageList) return;
    Paintcheck::Changing(FButton, "SetUseImageList");
    Options.UseImageList = Value;
    if (Loading()) return;
    FGlyph->SetUseImageList(Value);
    FButton->Invalidate();
}

void TClPushButtonCore::RelinkImages(TCustomImageList*& Field, TCustomImageList* Value, TChangeLink& Link) {
    if (Field != nullptr) {
        Field->UnRegisterChanges(&Link);
        if (!Field->ComponentState().Contains(csDestroying)) Field->RemoveFreeNotification(FButton);
    }
    Field = Value;
    if (Field != nullptr) {
        Field->RegisterChanges(&Link);
        Field->FreeNotification(FButton);
    }
}

void TClPushButtonCore::SetImages(TCustomImageList* Value) {
    if (Value == Links.Images) return;
    Paintcheck::Changing(FButton, "SetImages");
    const bool first = Links.Images == nullptr;
    RelinkImages(Links.Images, Value, FImagesLink);
    FGlyph->SetImageList(Value);
    if (Value == nullptr)
        FHost->SetUseImageList(false);
    else if (first && !Loading())
        FHost->SetUseImageList(true);
    FButton->Invalidate();
}

void TClPushButtonCore::SetHotImages(TCustomImageList* Value) {
    if (Value == Links.HotImages) return;
    Paintcheck::Changing(FButton, "SetHotImages");
    RelinkImages(Links.HotImages, Value, FHotImagesLink);
    if (State.MouseOverFace && SelectImages()) FButton->Invalidate();
}

void TClPushButtonCore::SetDownImages(TCustomImageList* Value) {
    if (Value == Links.DownImages) return;
    Paintcheck::Changing(FButton, "SetDownImages");
    RelinkImages(Links.DownImages, Value, FDownImagesLink);
    // The paint takes the down list for the pressed looks.
    if (Pressed()) FButton->Invalidate();
}

void TClPushButtonCore::SetDisabledImages(TCustomImageList* Value) {
    if (Value == Links.DisabledImages) return;
    Paintcheck::Changing(FButton, "SetDisabledImages");
    RelinkImages(Links.DisabledImages, Value, FDisabledImagesLink);
    if (!FButton->GetEnabled() && SelectImages()) FButton->Invalidate();
}

void TClPushButtonCore::ImagesChanged(TObject* Sender) {
    if (!ImageListsInUse()) {
        if (State.State == ebsDown || State.State == ebsExclusive) FButton->Invalidate();
        return;
    }
    const TCustomImageList* list = dynamic_cast<TCustomImageList*>(Sender);
    if (list == Links.Images || (list == Links.DisabledImages && !FButton->GetEnabled()) ||
        (list == Links.DownImages && Pressed()))
        FButton->Invalidate();
}

void TClPushButtonCore::SetPullDownMenu(TPopupMenu* Value) {
    if (Value == Links.PullDownMenu) return;
    RelinkCoreComponent(Links.PullDownMenu, Value, FButton);
    Options.DisableAutoPopup = Value == nullptr;
}

void TClPushButtonCore::SetLinkPopupMenu(TPopupMenu* Value) {
    RelinkCoreComponent(Links.LinkPopupMenu, Value, FButton);
}

void TClPushButtonCore::SetSoundMap(TClSoundMap* Value) {
    RelinkCoreComponent(Links.SoundMap, Value, FButton);
}

void TClPushButtonCore::GlyphChanged() {
    if (Loading() || Options.UseIcon || ImageListsInUse()) return;
    FButton->Invalidate();
}

void TClPushButtonCore::Loaded() {
    if (Options.UseImageList) FGlyph->SetUseImageList(true);
    FGlyph->CreateButtonGlyph(FButton->GetEnabled() ? ebsUp : ebsDisabled);
    if (Options.RequestedNumGlyphs != 0) FGlyph->SetNumGlyphs(Options.RequestedNumGlyphs);
    ApplyStreamedDown();
}

void TClPushButtonCore::FollowColor(TColor Color) {
    if (Options.ShadowsUseCustom) return;
    const Clpopbtn::TClShadowColors shadows = Clpopbtn::ShadowsFromColor(Color);
    Options.ShadowBtnHighlight = shadows.Highlight;
    Options.ShadowBtnShadow = shadows.Shadow;
    Options.ShadowBtnDkShadow = shadows.DkShadow;
    FButton->Invalidate();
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

// ----- Clicks ----------------------------------------------------------------------------------------

void TClPushButtonCore::ButtonClick() {
    if (!State.Down) {
        State.State = ebsDown;
        FButton->Repaint();
    }
    // The pressed face shows for 25 ms (Sleep lets the test clock pass the time).
    const uint32_t start = Windows::GetTickCount();
    for (uint32_t now = start; now - start < 25 && now >= start; now = Windows::GetTickCount())
        Windows::Sleep(1);
    State.State = ebsUp;
    if (Options.GroupIndex != 0) {
        SetDown(!State.Down);
        FButton->Click();
    } else {
        FButton->Click();
        FButton->Repaint();
    }
}

void TClPushButtonCore::EnabledChanged(bool DisabledState) {
    const bool enabled = FButton->GetEnabled();
    FGlyph->CreateButtonGlyph(enabled ? ebsUp : ebsDisabled);
    SelectImages();
    if (!enabled) {
        if (DisabledState) State.State = ebsDisabled;
        State.Tracking = false;
    } else if (State.State == ebsDisabled) {
        State.State = EnabledState();
    }
    UpdateTracking();
    FButton->Invalidate();
}

// ----- Mouse -----------------------------------------------------------------------------------------

bool TClPushButtonCore::InArrowPressZone(int X) const {
    const int w = FButton->GetWidth();
    return X >= w - (Options.Flat ? 11 : 15) && X <= w;
}

bool TClPushButtonCore::Inside(int X, int Y) const {
    return X >= 0 && X < FButton->GetClientWidth() && Y >= 0 && Y <= FButton->GetClientHeight();
}

bool TClPushButtonCore::LinkAt(TClHTMLRender* Render, const TRect& Caption, TPoint P, WideString& HRef) {
    if (Render == nullptr) return false;
    const TPoint inText{P.X - Caption.Left, P.Y - Caption.Top};
    return Render->IsCursorOverLink(inText, TPoint{0, 0},
                                    Types::Rect(0, 0, Caption.Width(), Caption.Height()), HRef);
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

bool TClPushButtonCore::PressGoesOn(int X, int Y) {
    WideString href;
    if (LinkAt(TPoint{X, Y}, href)) return false;
    State.MenuState = ebsUp;
    const TWinControl* parent = FButton->GetParent();
    return !FButton->ComponentState().Contains(csDesigning) &&
           !(parent != nullptr && parent->ComponentState().Contains(csDesigning));
}

void TClPushButtonCore::MouseUp(TMouseButton Button, int X, int Y) {
    WideString href;
    if (LinkAt(TPoint{X, Y}, href)) {
        FHost->TriggerLinkClickEvent(href);
        return;
    }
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

// ---------------------------------------------------------------------------------------------------
// The HTML caption

void TClPushButtonCore::NewRender() {
    FRender = std::make_unique<TClHTMLRender>();
    FRender->SetOnImageNeeded([this](TObject* Sender, const TClFString& Src, TBitmap*& Image) {
        Image = nullptr;
        FHost->TriggerImageNeededEvent(Sender, Src, Image);
    });
}

bool TClPushButtonCore::SetIsHTML(bool Value) {
    if (Value == Options.IsHTML) return false;
    Paintcheck::Changing(FButton, "SetIsHTML");
    Options.IsHTML = Value;
    if (Value)
        NewRender();
    else
        FRender.reset();
    FButton->Invalidate();
    return true;
}

void TClPushButtonCore::SetLinkColor(TColor Value) {
    if (Clbtnctl::SetOption(FButton, Options.LinkColor, Value, "SetLinkColor", false) && Options.IsHTML) {
        NewRender();
        FButton->Invalidate();
    }
}

void TClPushButtonCore::SetLinkStyle(TFontStyles Value) {
    if (Clbtnctl::SetOption(FButton, Options.LinkStyle, Value, "SetLinkStyle", false) && Options.IsHTML) {
        NewRender();
        FButton->Invalidate();
    }
}
