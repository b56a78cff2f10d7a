// The graphic button: construction, properties, the utility window that owns its menu, visual styles,
// clicks, dialog keys and measuring. The rules it shares with the popup button (down, groups, the
// mouse over face and arrow, hot tracking, the menu) run in its TClPushButtonCore; painting is in
// clpopbtn_graphic_paint.cpp.
#include "controls/standard/clpopbtn_graphic.h"

#include "controls/foundation/climgfrm.h"
#include "controls/foundation/clsndmap.h"
#include "controls/foundation/clstrutils.h"
#include "controls/foundation/cluxtheme.h"
#include "controls/foundation/clvclutils.h"
#include "platform/gui/forms.h"
#include "platform/gui/paintcheck.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/typinfo.h"

#include <algorithm>

const TMessageTable& TCustomClGraphicButton::ClassMessages() {
    using B = TCustomClGraphicButton;
    static const TMessageTable t(
        &TGraphicControl::ClassMessages(),
        {KELVOR_ON(CM_ENABLEDCHANGED, B::CMEnabledChanged), KELVOR_ON(CM_BUTTONPRESSED, B::CMButtonPressed),
         KELVOR_ON(CM_DIALOGKEY, B::CMDialogKey), KELVOR_ON(CM_DIALOGCHAR, B::CMDialogChar),
         KELVOR_ON(CM_FONTCHANGED, B::CMFontChanged), KELVOR_ON(CM_TEXTCHANGED, B::CMTextChanged),
         KELVOR_ON(CM_COLORCHANGED, B::CMColorChanged), KELVOR_ON(CM_SYSCOLORCHANGE, B::CMSysColorChange),
         KELVOR_ON(CM_MOUSEENTER, B::CMMouseEnter), KELVOR_ON(CM_MOUSELEAVE, B::CMMouseLeave),
         KELVOR_ON(WM_THEMECHANGED, B::WMThemeChanged), KELVOR_ON(CM_HINTSHOW, B::CMHintShow),
         KELVOR_ON(Climgfrm::IFMRepaintChildren, B::IFMRepaintChildren)});
    return t;
}

TCustomClGraphicButton::TCustomClGraphicButton(TComponent* AOwner)
    : TGraphicControl(AOwner), FCore(this, this), FBackground(std::make_unique<TBitmap>()),
      FDownBackground(std::make_unique<TBitmap>()), FHotImagesLink(std::make_unique<TChangeLink>()),
      FDownImagesLink(std::make_unique<TChangeLink>()), FDisabledImagesLink(std::make_unique<TChangeLink>()),
      FImagesLink(std::make_unique<TChangeLink>()) {
    FControlStyle = {csCaptureMouse, csSetCaption, csOpaque, csDoubleClicks, csReflector};
    SetBounds(GetLeft(), GetTop(), 75, 25);
    SetColor(clBtnFace);
    GetFont()->SetColor(clBtnText);
    SetParentFont(true);
    FCore.Glyph()->SetOnChange([this](TObject*) { GlyphChanged(); });
    Clpopbtn::AddPatternUser();
    for (TChangeLink* link :
         {FHotImagesLink.get(), FDownImagesLink.get(), FDisabledImagesLink.get(), FImagesLink.get()})
        link->SetOnChange([this](TObject* Sender) { ImagesChanged(Sender); });
    FUtilityWindow = Forms::AllocateHWnd([this](TMessage& M) { IntWndProc(M); });
    FOptions.UseXPThemes = false;
    SetUseXPThemes(true);
}

TCustomClGraphicButton::~TCustomClGraphicButton() {
    Destroying();
    SetUseArrow(false);
    if (FUtilityWindow != nullptr) Forms::DeallocateHWnd(FUtilityWindow);
    FUtilityWindow = nullptr;
    for (auto [field, link] : {std::pair{&FCore.Links.Images, FImagesLink.get()},
                               std::pair{&FCore.Links.HotImages, FHotImagesLink.get()},
                               std::pair{&FCore.Links.DownImages, FDownImagesLink.get()},
                               std::pair{&FCore.Links.DisabledImages, FDisabledImagesLink.get()}})
        if (*field != nullptr) (*field)->UnRegisterChanges(link);
    Clpopbtn::ReleasePatternUser();
    FreeThemeHandle();
}

void TCustomClGraphicButton::IntWndProc(TMessage& Message) {
    if (const TWndMethod& proc = GetWindowProc())
        proc(Message);
    else
        WndProc(Message);
}

void TCustomClGraphicButton::Loaded() {
    TGraphicControl::Loaded();
    if (FCore.Options.UseImageList) FCore.Glyph()->SetUseImageList(true);
    FCore.Glyph()->CreateButtonGlyph(GetEnabled() ? ebsUp : ebsDisabled);
    if (FCore.Options.RequestedNumGlyphs > 0) FCore.Glyph()->SetNumGlyphs(FCore.Options.RequestedNumGlyphs);
    FCore.ApplyStreamedDown();
    Invalidate();
}

void TCustomClGraphicButton::Notification(TComponent* AComponent, TOperation Operation) {
    TGraphicControl::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    const TClPushButtonLinks& l = FCore.Links;
    if (AComponent == l.SoundMap) SetSoundMap(nullptr);
    if (AComponent == l.Images) SetImageList(nullptr);
    if (AComponent == l.HotImages) SetHotImages(nullptr);
    if (AComponent == l.DownImages) SetDownImages(nullptr);
    if (AComponent == l.DisabledImages) SetDisabledImages(nullptr);
    if (AComponent == l.PullDownMenu) SetPullDownMenu(nullptr);
}

// ----- Caption and hint ------------------------------------------------------------------------------

void TCustomClGraphicButton::SetCaption(const WideString& Value) {
    if (Value == FButton.Caption) return;
    Paintcheck::Changing(this, "SetCaption");
    FButton.Caption = Value;
    SetText(Codepages::WideToAnsi(Value));
}

void TCustomClGraphicButton::SetHint(const WideString& Value) {
    FButton.Hint = Value;
    TGraphicControl::SetHint(Clstrutils::CreateUnicodeHintString(Value));
}

void TCustomClGraphicButton::CMHintShow(TCMHintShow& Message) {
    InheritedMessage(Message.Message);
    if (THintInfo* info = Message.HintInfo())
        Clvclutils::ApplyUnicodeHint(*info, TGraphicControl::GetHint(), FButton.Hint);
}

void TCustomClGraphicButton::CMTextChanged(TMessage&) {
    FCore.State.MultiLine = !FCore.Options.IsHTML && FButton.Caption.find(u"\r\n") != WideString::npos;
    Invalidate();
}

void TCustomClGraphicButton::SetShortcutsEnabled(bool Value) {
    if (Value == FOptions.ShortcutsEnabled) return;
    Paintcheck::Changing(this, "SetShortcutsEnabled");
    FOptions.ShortcutsEnabled = Value;
    // The accelerator's underline shows only with shortcuts.
    Invalidate();
}

// ----- Face ------------------------------------------------------------------------------------------

void TCustomClGraphicButton::GlyphChanged() {
    if (Loading() || FCore.Options.UseIcon || FCore.ImageListsInUse()) return;
    Invalidate();
}

namespace {

// Stores Value in Field and repaints the button when it changed.
template <typename T> void SetGraphicOption(TCustomClGraphicButton* B, T& Field, T Value, const char* Name) {
    if (Value == Field) return;
    Paintcheck::Changing(B, Name);
    Field = Value;
    B->Invalidate();
}

} // namespace

void TCustomClGraphicButton::SetAlignment(TAlignment Value) {
    SetGraphicOption(this, FCore.Options.Alignment, Value, "SetAlignment");
}

void TCustomClGraphicButton::SetLayout(TButtonLayout Value) {
    SetGraphicOption(this, FCore.Options.Layout, Value, "SetLayout");
}

void TCustomClGraphicButton::SetMargin(int32_t Value) {
    if (Value >= -1) SetGraphicOption(this, FCore.Options.Margin, Value, "SetMargin");
}

void TCustomClGraphicButton::SetSpacing(int32_t Value) {
    SetGraphicOption(this, FCore.Options.Spacing, Value, "SetSpacing");
}

void TCustomClGraphicButton::SetShowGlyph(bool Value) {
    SetGraphicOption(this, FCore.Options.ShowGlyph, Value, "SetShowGlyph");
}

void TCustomClGraphicButton::SetShowText(bool Value) {
    SetGraphicOption(this, FCore.Options.ShowText, Value, "SetShowText");
}

void TCustomClGraphicButton::SetAdjustSpaceForGlyph(bool Value) {
    SetGraphicOption(this, FCore.Options.AdjustSpaceForGlyph, Value, "SetAdjustSpaceForGlyph");
}

void TCustomClGraphicButton::SetImageIsAlphaBlended(bool Value) {
    SetGraphicOption(this, FCore.Options.ImageIsAlphaBlended, Value, "SetImageIsAlphaBlended");
}

void TCustomClGraphicButton::SetShowBorder(bool Value) {
    SetGraphicOption(this, FCore.Options.ShowBorder, Value, "SetShowBorder");
}

void TCustomClGraphicButton::SetUseArrow(bool Value) {
    SetGraphicOption(this, FCore.Options.UseArrow, Value, "SetUseArrow");
}

void TCustomClGraphicButton::SetShadowsUseCustom(bool Value) {
    SetGraphicOption(this, FCore.Options.ShadowsUseCustom, Value, "SetShadowsUseCustom");
}

void TCustomClGraphicButton::SetShadowFollowsColor(bool Value) {
    SetGraphicOption(this, FCore.Options.ShadowFollowsColor, Value, "SetShadowFollowsColor");
}

void TCustomClGraphicButton::SetTextDrawType(TClTextDrawType Value) {
    SetGraphicOption(this, FButton.TextDrawType, Value, "SetTextDrawType");
}

void TCustomClGraphicButton::SetMoneyFlat(bool Value) {
    SetGraphicOption(this, FButton.MoneyFlat, Value, "SetMoneyFlat");
}

void TCustomClGraphicButton::SetChangeDisabledText(bool Value) {
    if (Value == FCore.Options.ChangeDisabledText) return;
    Paintcheck::Changing(this, "SetChangeDisabledText");
    FCore.Options.ChangeDisabledText = Value;
    if (LookState() == ebsDisabled) Invalidate();
}

void TCustomClGraphicButton::SetGlyph(TBitmap* Value) {
    Paintcheck::Changing(this, "SetGlyph");
    FCore.Glyph()->SetGlyph(Value);
    FCore.Glyph()->ResetNumGlyphs();
    Invalidate();
}

void TCustomClGraphicButton::SetNumGlyphs(TNumGlyphs Value) {
    Value = std::min(Value, 4);
    if (Value < 1) return;
    Paintcheck::Changing(this, "SetNumGlyphs");
    FCore.Options.RequestedNumGlyphs = static_cast<uint8_t>(Value);
    if (Loading()) return;
    FCore.Glyph()->SetNumGlyphs(Value);
    Invalidate();
}

void TCustomClGraphicButton::SetIcon(TIcon* Value) {
    Paintcheck::Changing(this, "SetIcon");
    FCore.Glyph()->GetIcon()->Assign(Value);
}

void TCustomClGraphicButton::SetUseIcon(bool Value) {
    if (Value == FCore.Options.UseIcon) return;
    Paintcheck::Changing(this, "SetUseIcon");
    FCore.Options.UseIcon = Value;
    FCore.Glyph()->SetUseIcon(Value);
    if (!FCore.ImageListsInUse()) Invalidate();
}

void TCustomClGraphicButton::SetTransparent(bool Value) {
    if (Value == FButton.Transparent) return;
    Paintcheck::Changing(this, "SetTransparent");
    FButton.Transparent = Value;
    UpdateOpaque();
    Invalidate();
}

void TCustomClGraphicButton::UpdateOpaque() {
    // The parent paints under a button that is not opaque: a transparent one shows it, and so do the
    // transparent corners of a face drawn with the visual style.
    if (FButton.Transparent || IsThemeApplied())
        FControlStyle.Exclude(csOpaque);
    else
        FControlStyle.Include(csOpaque);
}

// ----- Image lists -----------------------------------------------------------------------------------

void TCustomClGraphicButton::Relink(TCustomImageList*& Field, TCustomImageList* Value, TChangeLink* Link) {
    if (Field != nullptr) {
        Field->UnRegisterChanges(Link);
        if (!Field->ComponentState().Contains(csDestroying)) Field->RemoveFreeNotification(this);
    }
    Field = Value;
    if (Field != nullptr) {
        Field->RegisterChanges(Link);
        Field->FreeNotification(this);
    }
}

void TCustomClGraphicButton::SetImageList(TCustomImageList* Value) {
    if (Value == FCore.Links.Images) return;
    Paintcheck::Changing(this, "SetImages");
    const bool first = FCore.Links.Images == nullptr;
    Relink(FCore.Links.Images, Value, FImagesLink.get());
    FCore.Glyph()->SetImageList(Value);
    if (Value == nullptr)
        SetUseImageList(false);
    else if (first && !Loading())
        SetUseImageList(true);
    Invalidate();
}

void TCustomClGraphicButton::SetHotImages(TCustomImageList* Value) {
    if (Value == FCore.Links.HotImages) return;
    Paintcheck::Changing(this, "SetHotImages");
    Relink(FCore.Links.HotImages, Value, FHotImagesLink.get());
    if (FCore.State.MouseOverFace && FCore.SelectImages()) Invalidate();
}

void TCustomClGraphicButton::SetDownImages(TCustomImageList* Value) {
    if (Value == FCore.Links.DownImages) return;
    Paintcheck::Changing(this, "SetDownImages");
    Relink(FCore.Links.DownImages, Value, FDownImagesLink.get());
    if (FCore.Pressed()) Invalidate();
}

void TCustomClGraphicButton::SetDisabledImages(TCustomImageList* Value) {
    if (Value == FCore.Links.DisabledImages) return;
    Paintcheck::Changing(this, "SetDisabledImages");
    Relink(FCore.Links.DisabledImages, Value, FDisabledImagesLink.get());
    if (!GetEnabled() && FCore.SelectImages()) Invalidate();
}

void TCustomClGraphicButton::ImagesChanged(TObject* Sender) {
    if (!FCore.ImageListsInUse()) {
        if (FCore.State.State == ebsDown || FCore.State.State == ebsExclusive) Invalidate();
        return;
    }
    const TCustomImageList* list = dynamic_cast<TCustomImageList*>(Sender);
    if (list == FCore.Links.Images || (list == FCore.Links.DisabledImages && !GetEnabled()) ||
        (list == FCore.Links.DownImages && FCore.Pressed()))
        Invalidate();
}

void TCustomClGraphicButton::SetImageIndex(int32_t Value) {
    if (Value == FCore.Glyph()->GetImageIndex()) return;
    Paintcheck::Changing(this, "SetImageIndex");
    FCore.Glyph()->SetImageIndex(Value);
    if (FCore.Glyph()->GetUseImageList()) Invalidate();
}

void TCustomClGraphicButton::SetUseImageList(bool Value) {
    if (Value == FCore.Options.UseImageList) return;
    Paintcheck::Changing(this, "SetUseImageList");
    FCore.Options.UseImageList = Value;
    if (Loading()) return;
    FCore.Glyph()->SetUseImageList(Value);
    Invalidate();
}

// ----- Frame -----------------------------------------------------------------------------------------

void TCustomClGraphicButton::SetFlat(bool Value) {
    if (Value == FCore.Options.Flat) return;
    Paintcheck::Changing(this, "SetFlat");
    FCore.Options.Flat = Value;
    if (Value) FCore.Options.OldStyled = false;
    Invalidate();
}

void TCustomClGraphicButton::SetOldStyled(bool Value) {
    if (Value && FCore.Options.Flat) return;
    SetGraphicOption(this, FCore.Options.OldStyled, Value, "SetOldStyled");
}

void TCustomClGraphicButton::SetThinFrame(bool Value) {
    if (Value == FCore.Options.ThinFrame) return;
    Paintcheck::Changing(this, "SetThinFrame");
    const bool oldStyled = FCore.Options.OldStyled;
    FCore.Options.ThinFrame = Value;
    if (Value) FCore.Options.OldStyled = false;
    if (oldStyled || (FCore.State.MouseOverFace && !FCore.Pressed())) Invalidate();
}

void TCustomClGraphicButton::SetMoneyFlatActiveColor(TColor Value) {
    if (Value == FButton.MoneyFlatActiveColor) return;
    FButton.MoneyFlatActiveColor = Value;
    if (FButton.MoneyFlat) Invalidate();
}

void TCustomClGraphicButton::SetMoneyFlatInactiveColor(TColor Value) {
    if (Value == FButton.MoneyFlatInactiveColor) return;
    FButton.MoneyFlatInactiveColor = Value;
    if (FButton.MoneyFlat) Invalidate();
}

void TCustomClGraphicButton::SetMoneyFlatDownColor(TColor Value) {
    if (Value == FButton.MoneyFlatDownColor) return;
    FButton.MoneyFlatDownColor = Value;
    if (FButton.MoneyFlat) Invalidate();
}

void TCustomClGraphicButton::SetShadowBtnHighlight(TColor Value) {
    if (Value == FCore.Options.ShadowBtnHighlight) return;
    FCore.Options.ShadowBtnHighlight = Value;
    if (FCore.Options.ShadowsUseCustom) Invalidate();
}

void TCustomClGraphicButton::SetShadowBtnShadow(TColor Value) {
    if (Value == FCore.Options.ShadowBtnShadow) return;
    FCore.Options.ShadowBtnShadow = Value;
    if (FCore.Options.ShadowsUseCustom) Invalidate();
}

void TCustomClGraphicButton::SetShadowBtnDkShadow(TColor Value) {
    if (Value == FCore.Options.ShadowBtnDkShadow) return;
    FCore.Options.ShadowBtnDkShadow = Value;
    if (FCore.Options.ShadowsUseCustom) Invalidate();
}

void TCustomClGraphicButton::SetBackgroundDrawBorder(bool Value) {
    if (Value == FCore.Options.BackgroundDrawBorder) return;
    FCore.Options.BackgroundDrawBorder = Value;
    if (!FBackground->GetEmpty()) Invalidate();
}

// ----- Visual style ----------------------------------------------------------------------------------

void TCustomClGraphicButton::SetUseXPThemes(bool Value) {
    if (Value == FOptions.UseXPThemes) return;
    FOptions.UseXPThemes = Value;
    if (!Cluxtheme::ThemesAvailable) return;
    if (Value)
        CreateThemeHandle();
    else
        FreeThemeHandle();
    Invalidate();
}

void TCustomClGraphicButton::CreateThemeHandle() {
    if (!Cluxtheme::ThemesAvailable || Cluxtheme::OpenThemeData == nullptr) {
        FThemes = TClGraphicButtonThemes();
        return;
    }
    FThemes.Button = Cluxtheme::OpenThemeData(nullptr, GetThemedClassName().c_str());
    FThemes.Arrow = Cluxtheme::OpenThemeData(nullptr, GetArrowThemedClassName().c_str());
    UpdateOpaque();
}

void TCustomClGraphicButton::FreeThemeHandle() {
    if (Cluxtheme::ThemesAvailable && Cluxtheme::CloseThemeData != nullptr)
        for (HTHEME theme : {FThemes.Button, FThemes.Arrow})
            if (theme != nullptr) Cluxtheme::CloseThemeData(theme);
    FThemes = TClGraphicButtonThemes();
    UpdateOpaque();
}

void TCustomClGraphicButton::WMThemeChanged(TMessage& Message) {
    if (Cluxtheme::ThemesAvailable && FOptions.UseXPThemes) {
        FreeThemeHandle();
        CreateThemeHandle();
        Invalidate();
    }
    Message.Result = 1;
}

bool TCustomClGraphicButton::IsThemeApplied() const {
    return FOptions.UseXPThemes && FThemes.Button != nullptr && FThemes.Arrow != nullptr &&
           Cluxtheme::QueryThemeData;
}

int TCustomClGraphicButton::GetThemeStateID() {
    if (!GetEnabled()) return 4;
    if (FCore.Pressed()) return 3;
    if (FCore.Hot()) return 2;
    return 1;
}

int TCustomClGraphicButton::GetArrowThemeStateID() {
    if (!GetEnabled()) return 4;
    if (FCore.State.State == ebsExclusive || FCore.State.State == ebsArrDown) return 3;
    if (FCore.Hot() || Focused()) return 2;
    return 1;
}

int32_t TCustomClGraphicButton::GetArrowSize() {
    if (FThemes.Arrow != nullptr && Cluxtheme::GetThemePartSize != nullptr && GetParent() != nullptr) {
        SIZE size{};
        if (SUCCEEDED(Cluxtheme::GetThemePartSize(FThemes.Arrow, GetCanvas()->GetHandle(),
                                                  GetArrowThemePartID(), GetArrowThemeStateID(), nullptr,
                                                  TS_TRUE, &size)))
            return size.cx;
    }
    return 13;
}

void TCustomClGraphicButton::DrawThemedBackground(TCanvas* Canvas) {
    if (FButton.Transparent || Cluxtheme::DrawThemeBackground == nullptr) return;
    const RECT r = GetClientRect();
    Cluxtheme::DrawThemeBackground(FThemes.Button, Canvas->GetHandle(), GetThemePartID(), 0, &r, nullptr);
}

// ----- Down and group --------------------------------------------------------------------------------

void TCustomClGraphicButton::SetGroupIndex(int32_t Value) {
    if (Value == FCore.Options.GroupIndex) return;
    FCore.Options.GroupIndex = Value;
    FCore.UpdateExclusive();
}

void TCustomClGraphicButton::SetAllowAllUp(bool Value) {
    if (Value == FCore.Options.AllowAllUp) return;
    FCore.Options.AllowAllUp = Value;
    FCore.UpdateExclusive();
}

void TCustomClGraphicButton::CMButtonPressed(TMessage& Message) {
    FCore.ButtonPressed(static_cast<int32_t>(Message.WParam), reinterpret_cast<TControl*>(Message.LParam));
}

void TCustomClGraphicButton::CMEnabledChanged(TMessage& Message) {
    InheritedMessage(Message);
    FCore.Glyph()->CreateButtonGlyph(GetEnabled() ? ebsUp : ebsDisabled);
    FCore.SelectImages();
    if (!GetEnabled())
        FCore.State.Tracking = false;
    else if (FCore.State.State == ebsDisabled)
        FCore.State.State = FCore.EnabledState();
    FCore.UpdateTracking();
    Invalidate();
}

void TCustomClGraphicButton::CMFontChanged(TMessage& Message) {
    InheritedMessage(Message);
    Invalidate();
}

void TCustomClGraphicButton::CMColorChanged(TMessage& Message) {
    InheritedMessage(Message);
    if (FCore.Options.ShadowsUseCustom) return;
    const Clpopbtn::TClShadowColors c = Clpopbtn::ShadowsFromColor(GetColor());
    FCore.Options.ShadowBtnHighlight = c.Highlight;
    FCore.Options.ShadowBtnShadow = c.Shadow;
    FCore.Options.ShadowBtnDkShadow = c.DkShadow;
    Invalidate();
}

void TCustomClGraphicButton::CMSysColorChange(TMessage& Message) {
    InheritedMessage(Message);
    FCore.Glyph()->CreateButtonGlyph(LookState());
    Invalidate();
}

void TCustomClGraphicButton::IFMRepaintChildren(TMessage& Message) {
    InheritedMessage(Message);
    Invalidate();
}

// ----- Mouse, clicks and the menu --------------------------------------------------------------------

void TCustomClGraphicButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    WideString href;
    // A link of the caption acts on the release.
    if (LinkAt(TPoint{X, Y}, href)) return;
    FCore.State.MenuState = ebsUp;
    if (Designing() || (GetParent() != nullptr && GetParent()->ComponentState().Contains(csDesigning)))
        return;
    TGraphicControl::MouseDown(Button, Shift, X, Y);
    FCore.MouseDown(Button, X, Y);
}

void TCustomClGraphicButton::MouseMove(TShiftState Shift, int X, int Y) {
    TGraphicControl::MouseMove(Shift, X, Y);
    FCore.MouseMove(X, Y);
}

void TCustomClGraphicButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TGraphicControl::MouseUp(Button, Shift, X, Y);
    WideString href;
    if (LinkAt(TPoint{X, Y}, href)) {
        TriggerLinkClickEvent(href);
        return;
    }
    FCore.MouseUp(Button, X, Y);
}

void TCustomClGraphicButton::CMMouseEnter(TMessage& Message) {
    InheritedMessage(Message);
    FCore.IntMouseEnter();
}

void TCustomClGraphicButton::CMMouseLeave(TMessage& Message) {
    InheritedMessage(Message);
    FCore.IntMouseLeave();
}

void TCustomClGraphicButton::Click() {
    AClick(false);
}

void TCustomClGraphicButton::AClick(bool IsArrow) {
    if (TCustomForm* form = Forms::GetParentForm(this)) form->SetModalResult(FCore.Options.ModalResult);
    if (IsArrow) {
        FCore.Play(FCore.Options.Sounds.ArrowClick);
        if (FOnArrowClick) FOnArrowClick(this);
    } else {
        FCore.Play(FCore.Options.Sounds.Click);
        TGraphicControl::Click();
        Invalidate();
    }
    DoPullMenu(IsArrow);
}

void TCustomClGraphicButton::DoPullMenu(bool IsArrow) {
    FCore.DropMenu(IsArrow, FUtilityWindow, true);
}

void TCustomClGraphicButton::ButtonClick() {
    if (!FCore.State.Down) {
        FCore.State.State = ebsDown;
        Repaint();
    }
    // The pressed face shows for 25 ms (Sleep lets the test clock pass the time).
    const uint32_t start = Windows::GetTickCount();
    for (uint32_t now = start; now - start < 25 && now >= start; now = Windows::GetTickCount())
        Windows::Sleep(1);
    FCore.State.State = ebsUp;
    if (FCore.Options.GroupIndex != 0) {
        SetDown(!FCore.State.Down);
        Click();
    } else {
        Click();
        Repaint();
    }
}

void TCustomClGraphicButton::SetPullDownMenu(TPopupMenu* Value) {
    if (Value == FCore.Links.PullDownMenu) return;
    if (FCore.Links.PullDownMenu != nullptr) FCore.Links.PullDownMenu->RemoveFreeNotification(this);
    FCore.Links.PullDownMenu = Value;
    if (Value != nullptr) Value->FreeNotification(this);
    FCore.Options.DisableAutoPopup = Value == nullptr;
}

void TCustomClGraphicButton::NewRender() {
    FRender = std::make_unique<TClHTMLRender>();
    FRender->SetOnImageNeeded([this](TObject* Sender, const TClFString& Src, TBitmap*& Image) {
        Image = nullptr;
        if (FOnImageNeeded) FOnImageNeeded(Sender, Src, Image);
    });
}

void TCustomClGraphicButton::SetIsHTML(bool Value) {
    if (Value == FCore.Options.IsHTML) return;
    Paintcheck::Changing(this, "SetIsHTML");
    FCore.Options.IsHTML = Value;
    if (Value)
        NewRender();
    else
        FRender.reset();
    FCore.State.MultiLine = !Value && FButton.Caption.find(u"\r\n") != WideString::npos;
    Invalidate();
}

void TCustomClGraphicButton::SetLinkColor(TColor Value) {
    if (Value == FCore.Options.LinkColor) return;
    Paintcheck::Changing(this, "SetLinkColor");
    FCore.Options.LinkColor = Value;
    if (!FCore.Options.IsHTML) return;
    NewRender();
    Invalidate();
}

void TCustomClGraphicButton::SetLinkStyle(TFontStyles Value) {
    if (Value == FCore.Options.LinkStyle) return;
    Paintcheck::Changing(this, "SetLinkStyle");
    FCore.Options.LinkStyle = Value;
    if (!FCore.Options.IsHTML) return;
    NewRender();
    Invalidate();
}

void TCustomClGraphicButton::TriggerLinkClickEvent(const TClFString& HRef) {
    Paintcheck::Changing(this, "OnLinkClick");
    if (FOnLinkClick) FOnLinkClick(this, HRef);
}

TRect TCustomClGraphicButton::CaptionRect() {
    if (GetParent() == nullptr) return TRect{};
    TCanvas* canvas = GetCanvas();
    canvas->GetFont()->Assign(GetFont());
    FCore.SetHTMLDefaults(FRender.get(), GetFont());
    return FCore.Glyph()->CalcButtonLayout(canvas, FaceFor(LookState())).TextBounds;
}

bool TCustomClGraphicButton::LinkAt(TPoint P, WideString& HRef) {
    if (!FCore.Options.IsHTML || FRender == nullptr) return false;
    const TRect caption = CaptionRect();
    const TPoint inText{P.X - caption.Left, P.Y - caption.Top};
    return FRender->IsCursorOverLink(inText, TPoint{0, 0},
                                     Types::Rect(0, 0, caption.Width(), caption.Height()), HRef);
}

void TCustomClGraphicButton::SetSoundMap(TClSoundMap* Value) {
    if (Value == FCore.Links.SoundMap) return;
    if (FCore.Links.SoundMap != nullptr) FCore.Links.SoundMap->RemoveFreeNotification(this);
    FCore.Links.SoundMap = Value;
    if (Value != nullptr) Value->FreeNotification(this);
}

void TCustomClGraphicButton::WndProc(TMessage& Message) {
    if (Message.Msg == TClPushButtonCore::MenuCancelMsg()) {
        FCore.MenuCancel();
        // The mouse-over looks go through the button's own leave.
        Perform(CM_MOUSELEAVE, 0, 0);
        return;
    }
    if (Message.Msg == WM_EXITMENULOOP) {
        Controls::Reported(this, [&] { FCore.ExitMenuLoop(Message, FUtilityWindow); });
        return;
    }
    if (Message.Msg == WM_QUERYENDSESSION) {
        Message.Result = 1;
        return;
    }
    bool forwarded = false;
    Controls::Reported(this, [&] { forwarded = FCore.ForwardMenuMessage(Message); });
    if (forwarded) return;
    if (Message.Msg == CN_COMMAND && FCore.State.ClicksSuppressed) return;
    TGraphicControl::WndProc(Message);
}

// ----- Dialog keys -----------------------------------------------------------------------------------

void TCustomClGraphicButton::CMDialogKey(TWMKey& Message) {
    // Enter never clicks a graphic button; Escape clicks the cancel one, with shortcuts only.
    if (FOptions.ShortcutsEnabled && Message.CharCode() == VK_ESCAPE && FCore.Options.Cancel &&
        Controls::KeyDataToShiftState(Message.KeyData()) == TShiftState()) {
        Click();
        Message.Result = 1;
        return;
    }
    InheritedMessage(Message.Message);
}

void TCustomClGraphicButton::CMDialogChar(TWMKey& Message) {
    if (FOptions.ShortcutsEnabled &&
        Menus::IsAccel(Message.CharCode(), Codepages::WideToAnsi(FButton.Caption))) {
        Click();
        Message.Result = 1;
        return;
    }
    InheritedMessage(Message.Message);
}

// ----- Measuring -------------------------------------------------------------------------------------

void TCustomClGraphicButton::MeasureButton(bool AdjustHeight, TPoint& Size) {
    TCanvas* canvas = GetCanvas();
    canvas->GetFont()->Assign(GetFont());
    const bool themed = IsThemeApplied();
    HDC dc = canvas->GetHandle();
    int32_t arrow = 0;
    if (FCore.Options.UseArrow) {
        arrow = GetArrowSize();
        if (themed && Cluxtheme::GetThemeBackgroundExtent != nullptr) {
            // The push button's frame around a square as wide as the arrow.
            const RECT square{0, 0, arrow, arrow};
            RECT extent = square;
            Cluxtheme::GetThemeBackgroundExtent(FThemes.Button, dc, GetThemePartID(), GetThemeStateID(),
                                                &square, &extent);
            arrow = extent.Width();
        }
    }
    TRect content = Types::Rect(0, 0, GetWidth() - 4, GetHeight() - 4);
    if (themed && Cluxtheme::GetThemeBackgroundContentRect != nullptr) {
        const RECT bounds{0, 0, GetWidth(), GetHeight()};
        RECT c = bounds;
        Cluxtheme::GetThemeBackgroundContentRect(FThemes.Button, dc, GetThemePartID(), GetThemeStateID(),
                                                 &bounds, &c);
        content = TRect(c);
        if (content == TRect(bounds)) Types::InflateRect(content, -2, -2);
        content = Types::Rect(0, 0, content.Width(), content.Height());
    }
    int32_t height = AdjustHeight ? content.Height() : 0;
    TClButtonFace face;
    face.Caption = FButton.Caption;
    face.Layout = FCore.Options.Layout;
    face.Margin = FCore.Options.Margin;
    face.Spacing = FCore.Options.Spacing;
    face.ShowGlyph = FCore.Options.ShowGlyph;
    face.ShowText = FCore.Options.ShowText;
    face.MultiLine = FCore.State.MultiLine;
    face.ArrowWidth = arrow;
    face.UseThemes = false;
    face.Theme = FThemes.Button;
    face.PartId = GetThemePartID();
    face.StateId = GetThemeStateID();
    face.IsHTML = FCore.Options.IsHTML;
    const int32_t width = FCore.Glyph()->CalcButtonWidth(canvas, height, face);
    Size = TPoint{width + (GetWidth() - content.Width()), height + (GetHeight() - content.Height())};
}

// ----- Published properties --------------------------------------------------------------------------

namespace {

// The shadow colours are stored only when they are the button's own (not worked out from its colour).
bool StoresGraphicShadows(TObject* O) {
    const TClPushButtonOptions& o = static_cast<TClGraphicButton*>(O)->GetCore().Options;
    return o.ShadowsUseCustom && !o.ShadowFollowsColor;
}

} // namespace

const TClassInfo& TClGraphicButton::ClassTypeInfo() {
    using P = TClGraphicButton;
    static const TClassInfo info(
        "TClGraphicButton", &TGraphicControl::ClassTypeInfo(),
        {TypInfo::Property("Caption", &P::GetCaption, &P::SetCaption),
         TypInfo::Property("Hint", &P::GetHint, &P::SetHint),
         KELVOR_PROPERTY(P, Alignment).SetDefault(taCenter),
         KELVOR_PROPERTY(P, AdjustSpaceForGlyph).SetDefault(1),
         KELVOR_PROPERTY(P, AllowAllUp).SetDefault(0),
         KELVOR_PROPERTY(P, BackgroundDrawBorder).SetDefault(0),
         KELVOR_PROPERTY(P, Background),
         KELVOR_PROPERTY(P, Cancel).SetDefault(0),
         KELVOR_PROPERTY(P, ChangeDisabledText).SetDefault(1),
         KELVOR_PROPERTY(P, Color).SetDefault(clBtnFace),
         KELVOR_PROPERTY(P, ParentColor).SetDefault(0),
         KELVOR_PROPERTY(P, DisableAutoPopup).SetDefault(0),
         KELVOR_PROPERTY(P, DownBackground),
         KELVOR_PROPERTY(P, Flat).SetDefault(0),
         KELVOR_PROPERTY(P, Glyph),
         KELVOR_PROPERTY(P, GroupIndex).SetDefault(0),
         KELVOR_PROPERTY(P, Down).SetDefault(0),
         KELVOR_PROPERTY(P, ImageIndex).SetDefault(-1),
         KELVOR_PROPERTY(P, ImageIsAlphaBlended).SetDefault(0),
         KELVOR_PROPERTY(P, IsSwitch).SetDefault(0),
         KELVOR_PROPERTY(P, IsHTML).SetDefault(0),
         KELVOR_PROPERTY(P, LinkColor).SetDefault(clBlue),
         KELVOR_PROPERTY(P, LinkStyle).SetDefault(int32_t(TFontStyles{fsUnderline}.ToBits())),
         KELVOR_PROPERTY(P, Layout).SetDefault(blGlyphLeft),
         KELVOR_PROPERTY(P, Margin).SetDefault(-1),
         KELVOR_PROPERTY(P, ModalResult).SetDefault(0),
         KELVOR_PROPERTY(P, MoneyFlat).SetDefault(0),
         KELVOR_PROPERTY(P, MoneyFlatActiveColor).SetStoredIf([](TObject* O) {
             return static_cast<P*>(O)->GetMoneyFlat();
         }),
         KELVOR_PROPERTY(P, MoneyFlatInactiveColor).SetStoredIf([](TObject* O) {
             return static_cast<P*>(O)->GetMoneyFlat();
         }),
         KELVOR_PROPERTY(P, MoneyFlatDownColor).SetStoredIf([](TObject* O) {
             return static_cast<P*>(O)->GetMoneyFlat();
         }),
         KELVOR_PROPERTY(P, NumGlyphs).SetDefault(1),
         KELVOR_PROPERTY(P, OldStyled).SetDefault(0),
         KELVOR_PROPERTY(P, PopupPlace).SetDefault(ppDown),
         KELVOR_PROPERTY(P, PullDownMenu),
         KELVOR_PROPERTY(P, ShadowsUseCustom).SetDefault(0),
         KELVOR_PROPERTY(P, ShadowFollowsColor).SetDefault(1),
         KELVOR_PROPERTY(P, ShadowBtnHighlight).SetStoredIf(StoresGraphicShadows),
         KELVOR_PROPERTY(P, ShadowBtnShadow).SetStoredIf(StoresGraphicShadows),
         KELVOR_PROPERTY(P, ShadowBtnDkShadow).SetStoredIf(StoresGraphicShadows),
         KELVOR_PROPERTY(P, ShortcutsEnabled).SetDefault(0),
         KELVOR_PROPERTY(P, ShowBorder).SetDefault(1),
         KELVOR_PROPERTY(P, ShowGlyph).SetDefault(1),
         KELVOR_PROPERTY(P, ShowText).SetDefault(1),
         KELVOR_PROPERTY(P, SoundMap),
         KELVOR_PROPERTY(P, DownSound),
         KELVOR_PROPERTY(P, UpSound),
         KELVOR_PROPERTY(P, ClickSound),
         KELVOR_PROPERTY(P, ArrowClickSound),
         KELVOR_PROPERTY(P, Spacing).SetDefault(4),
         KELVOR_PROPERTY(P, TextDrawType).SetDefault(tdtNormal),
         KELVOR_PROPERTY(P, ThinFrame).SetDefault(0),
         KELVOR_PROPERTY(P, Transparent).SetDefault(0),
         KELVOR_PROPERTY(P, UseArrow).SetDefault(0),
         KELVOR_PROPERTY(P, UseIcon).SetDefault(0),
         KELVOR_PROPERTY(P, Images),
         KELVOR_PROPERTY(P, HotImages),
         KELVOR_PROPERTY(P, DownImages),
         KELVOR_PROPERTY(P, DisabledImages),
         KELVOR_PROPERTY(P, UseImageList).SetDefault(0),
         KELVOR_PROPERTY(P, UseXPThemes).SetDefault(1)},
        TypInfo::ComponentFactory<TClGraphicButton>());
    return info;
}

namespace {

// Forms name the class in their stored form.
[[maybe_unused]] const bool GraphicButtonClassRegistered = [] {
    Classes::RegisterClasses({&TClGraphicButton::ClassTypeInfo()});
    return true;
}();

} // namespace
