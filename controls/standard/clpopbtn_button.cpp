// The library's push button: construction, properties, the state they set, the referenced components
// and the published property table. Setters change state and schedule the repaint of what changed;
// nothing here paints. Input and the pull-down menu are in clpopbtn_button_input.cpp, painting in
// clpopbtn_button_paint.cpp.
#include "controls/standard/clpopbtn_button.h"

#include "controls/foundation/climgfrm.h"
#include "controls/foundation/clsndmap.h"
#include "controls/foundation/cluxtheme.h"
#include "platform/gui/forms.h"
#include "platform/gui/paintcheck.h"
#include "platform/rtl/typinfo.h"

#include <algorithm>

TCustomClPopupButton::TCustomClPopupButton(TComponent* AOwner)
    : TClButtonControl(AOwner), FCore(this, this), FBackground(std::make_unique<TBitmap>()),
      FDownBackground(std::make_unique<TBitmap>()), FImagesLink(std::make_unique<TChangeLink>()),
      FHotImagesLink(std::make_unique<TChangeLink>()), FDownImagesLink(std::make_unique<TChangeLink>()),
      FDisabledImagesLink(std::make_unique<TChangeLink>()),
      FImageFormLink(std::make_unique<TImgFormChangeLink>()) {
    FControlStyle = {csCaptureMouse, csSetCaption, csOpaque, csDoubleClicks, csReflector};
    // The framework must not copy the component's name into the caption.
    FControlStyle.Exclude(csSetCaption);
    SetBounds(GetLeft(), GetTop(), 75, 25);
    SetTabStop(true);
    GetFont()->SetColor(clBtnText);
    SetParentFont(true);
    FCore.Glyph()->SetOnChange([this](TObject*) { GlyphChanged(); });
    Clpopbtn::AddPatternUser();
    for (TChangeLink* link :
         {FImagesLink.get(), FHotImagesLink.get(), FDownImagesLink.get(), FDisabledImagesLink.get()})
        link->SetOnChange([this](TObject* Sender) { ImagesChanged(Sender); });
    FImageFormLink->SetOnChange([this](TObject* Sender) { ImageFormChange(Sender); });
    SetUseXPThemes(true);
}

TCustomClPopupButton::~TCustomClPopupButton() {
    SetImageForm(nullptr);
    FImageFormLink.reset();
    SetUseArrow(false);
    for (auto [field, link] : {std::pair{&FCore.Links.Images, FImagesLink.get()},
                               std::pair{&FCore.Links.HotImages, FHotImagesLink.get()},
                               std::pair{&FCore.Links.DownImages, FDownImagesLink.get()},
                               std::pair{&FCore.Links.DisabledImages, FDisabledImagesLink.get()}})
        if (*field != nullptr) (*field)->UnRegisterChanges(link);
    Clpopbtn::ReleasePatternUser();
}

// ----- Face ------------------------------------------------------------------------------------------

void TCustomClPopupButton::GlyphChanged() {
    if (Loading() || FCore.Options.UseIcon || FCore.ImageListsInUse()) return;
    Invalidate();
}

void TCustomClPopupButton::SetAlignment(TAlignment Value) {
    if (Value == FCore.Options.Alignment) return;
    Paintcheck::Changing(this, "SetAlignment");
    FCore.Options.Alignment = Value;
    Invalidate();
}

void TCustomClPopupButton::SetLayout(TButtonLayout Value) {
    if (Value == FCore.Options.Layout) return;
    Paintcheck::Changing(this, "SetLayout");
    FCore.Options.Layout = Value;
    Invalidate();
}

void TCustomClPopupButton::SetMargin(int32_t Value) {
    if (Value == FCore.Options.Margin || Value < -1) return;
    Paintcheck::Changing(this, "SetMargin");
    FCore.Options.Margin = Value;
    Invalidate();
}

void TCustomClPopupButton::SetSpacing(int32_t Value) {
    if (Value == FCore.Options.Spacing) return;
    Paintcheck::Changing(this, "SetSpacing");
    FCore.Options.Spacing = Value;
    Invalidate();
}

void TCustomClPopupButton::SetGlyph(TBitmap* Value) {
    Paintcheck::Changing(this, "SetGlyph");
    FCore.Glyph()->SetGlyph(Value);
    FCore.Glyph()->ResetNumGlyphs();
    Invalidate();
}

void TCustomClPopupButton::SetNumGlyphs(TNumGlyphs Value) {
    Value = std::min(Value, 4);
    if (Value < 1) return;
    Paintcheck::Changing(this, "SetNumGlyphs");
    FCore.Options.RequestedNumGlyphs = static_cast<uint8_t>(Value);
    if (Loading()) return;
    FCore.Glyph()->SetNumGlyphs(Value);
    Invalidate();
}

void TCustomClPopupButton::SetIcon(TIcon* Value) {
    Paintcheck::Changing(this, "SetIcon");
    FCore.Glyph()->GetIcon()->Assign(Value);
}

void TCustomClPopupButton::SetUseIcon(bool Value) {
    if (Value == FCore.Options.UseIcon) return;
    Paintcheck::Changing(this, "SetUseIcon");
    FCore.Options.UseIcon = Value;
    FCore.Glyph()->SetUseIcon(Value);
    if (!FCore.ImageListsInUse()) Invalidate();
}

void TCustomClPopupButton::Relink(TCustomImageList*& Field, TCustomImageList* Value, TChangeLink* Link) {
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

void TCustomClPopupButton::SetImages(TCustomImageList* Value) {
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

void TCustomClPopupButton::SetHotImages(TCustomImageList* Value) {
    if (Value == FCore.Links.HotImages) return;
    Paintcheck::Changing(this, "SetHotImages");
    Relink(FCore.Links.HotImages, Value, FHotImagesLink.get());
    if (FCore.State.MouseOverFace && FCore.SelectImages()) Invalidate();
}

void TCustomClPopupButton::SetDownImages(TCustomImageList* Value) {
    if (Value == FCore.Links.DownImages) return;
    Paintcheck::Changing(this, "SetDownImages");
    Relink(FCore.Links.DownImages, Value, FDownImagesLink.get());
    // The paint takes the down list for the pressed looks.
    if (FCore.Pressed()) Invalidate();
}

void TCustomClPopupButton::SetDisabledImages(TCustomImageList* Value) {
    if (Value == FCore.Links.DisabledImages) return;
    Paintcheck::Changing(this, "SetDisabledImages");
    Relink(FCore.Links.DisabledImages, Value, FDisabledImagesLink.get());
    if (!GetEnabled() && FCore.SelectImages()) Invalidate();
}

void TCustomClPopupButton::ImagesChanged(TObject* Sender) {
    if (!FCore.ImageListsInUse()) {
        if (FCore.State.State == ebsDown || FCore.State.State == ebsExclusive) Invalidate();
        return;
    }
    const TCustomImageList* list = dynamic_cast<TCustomImageList*>(Sender);
    if (list == FCore.Links.Images || (list == FCore.Links.DisabledImages && !GetEnabled()) ||
        (list == FCore.Links.DownImages && FCore.Pressed()))
        Invalidate();
}

void TCustomClPopupButton::SetImageIndex(int32_t Value) {
    if (Value == FCore.Glyph()->GetImageIndex()) return;
    Paintcheck::Changing(this, "SetImageIndex");
    FCore.Glyph()->SetImageIndex(Value);
    if (FCore.Glyph()->GetUseImageList()) Invalidate();
}

void TCustomClPopupButton::SetUseImageList(bool Value) {
    if (Value == FCore.Options.UseImageList) return;
    Paintcheck::Changing(this, "SetUseImageList");
    FCore.Options.UseImageList = Value;
    if (Loading()) return;
    FCore.Glyph()->SetUseImageList(Value);
    Invalidate();
}

void TCustomClPopupButton::SetImageIsAlphaBlended(bool Value) {
    if (Value == FCore.Options.ImageIsAlphaBlended) return;
    Paintcheck::Changing(this, "SetImageIsAlphaBlended");
    FCore.Options.ImageIsAlphaBlended = Value;
    Invalidate();
}

void TCustomClPopupButton::SetShowGlyph(bool Value) {
    if (Value == FCore.Options.ShowGlyph) return;
    Paintcheck::Changing(this, "SetShowGlyph");
    FCore.Options.ShowGlyph = Value;
    Invalidate();
}

void TCustomClPopupButton::SetShowText(bool Value) {
    if (Value == FCore.Options.ShowText) return;
    Paintcheck::Changing(this, "SetShowText");
    FCore.Options.ShowText = Value;
    Invalidate();
}

void TCustomClPopupButton::SetAdjustSpaceForGlyph(bool Value) {
    if (Value == FCore.Options.AdjustSpaceForGlyph) return;
    Paintcheck::Changing(this, "SetAdjustSpaceForGlyph");
    FCore.Options.AdjustSpaceForGlyph = Value;
    Invalidate();
}

void TCustomClPopupButton::SetChangeDisabledText(bool Value) {
    if (Value == FCore.Options.ChangeDisabledText) return;
    Paintcheck::Changing(this, "SetChangeDisabledText");
    FCore.Options.ChangeDisabledText = Value;
    if (FCore.State.State == ebsDisabled) Invalidate();
}

// ----- Group -----------------------------------------------------------------------------------------

void TCustomClPopupButton::SetGroupIndex(int32_t Value) {
    if (Value == FCore.Options.GroupIndex) return;
    FCore.Options.GroupIndex = Value;
    FCore.UpdateExclusive();
}

void TCustomClPopupButton::SetAllowAllUp(bool Value) {
    if (Value == FCore.Options.AllowAllUp) return;
    FCore.Options.AllowAllUp = Value;
    FCore.UpdateExclusive();
}

// ----- Frame -----------------------------------------------------------------------------------------

void TCustomClPopupButton::SetFlat(bool Value) {
    if (Value == FCore.Options.Flat) return;
    Paintcheck::Changing(this, "SetFlat");
    FCore.Options.Flat = Value;
    if (Value) FCore.Options.OldStyled = false;
    Invalidate();
}

void TCustomClPopupButton::SetOldStyled(bool Value) {
    if (Value == FCore.Options.OldStyled || (Value && FCore.Options.Flat)) return;
    Paintcheck::Changing(this, "SetOldStyled");
    FCore.Options.OldStyled = Value;
    Invalidate();
}

void TCustomClPopupButton::SetThinFrame(bool Value) {
    if (Value == FCore.Options.ThinFrame) return;
    Paintcheck::Changing(this, "SetThinFrame");
    const bool oldStyled = FCore.Options.OldStyled;
    FCore.Options.ThinFrame = Value;
    if (Value) FCore.Options.OldStyled = false;
    // The thin frame shows on an old-styled face, or on a raised face under the mouse or focused.
    if (oldStyled || ((FCore.State.MouseOverFace || Focused()) && !FCore.Pressed())) Invalidate();
}

void TCustomClPopupButton::SetShowBorder(bool Value) {
    if (Value == FCore.Options.ShowBorder) return;
    Paintcheck::Changing(this, "SetShowBorder");
    FCore.Options.ShowBorder = Value;
    Invalidate();
}

void TCustomClPopupButton::SetShowFocus(bool Value) {
    if (Value == FOptions.ShowFocus) return;
    Paintcheck::Changing(this, "SetShowFocus");
    FOptions.ShowFocus = Value;
    Invalidate();
}

void TCustomClPopupButton::SetUseArrow(bool Value) {
    if (Value == FCore.Options.UseArrow) return;
    Paintcheck::Changing(this, "SetUseArrow");
    FCore.Options.UseArrow = Value;
    Invalidate();
}

void TCustomClPopupButton::SetDrawDefaultFrame(bool Value) {
    if (Value == FOptions.DrawDefaultFrame) return;
    Paintcheck::Changing(this, "SetDrawDefaultFrame");
    FOptions.DrawDefaultFrame = Value;
    if (FOptions.Default) Invalidate();
}

void TCustomClPopupButton::SetDrawFocusFrame(bool Value) {
    if (Value == FOptions.DrawFocusFrame) return;
    Paintcheck::Changing(this, "SetDrawFocusFrame");
    FOptions.DrawFocusFrame = Value;
    if (Focused()) Invalidate();
}

void TCustomClPopupButton::SetShadowsUseCustom(bool Value) {
    if (Value == FCore.Options.ShadowsUseCustom) return;
    Paintcheck::Changing(this, "SetShadowsUseCustom");
    FCore.Options.ShadowsUseCustom = Value;
    Invalidate();
}

void TCustomClPopupButton::SetShadowFollowsColor(bool Value) {
    if (Value == FCore.Options.ShadowFollowsColor) return;
    Paintcheck::Changing(this, "SetShadowFollowsColor");
    FCore.Options.ShadowFollowsColor = Value;
    Invalidate();
}

void TCustomClPopupButton::SetShadowBtnHighlight(TColor Value) {
    if (Value == FCore.Options.ShadowBtnHighlight) return;
    Paintcheck::Changing(this, "SetShadowBtnHighlight");
    FCore.Options.ShadowBtnHighlight = Value;
    if (FCore.Options.ShadowsUseCustom) Invalidate();
}

void TCustomClPopupButton::SetShadowBtnShadow(TColor Value) {
    if (Value == FCore.Options.ShadowBtnShadow) return;
    Paintcheck::Changing(this, "SetShadowBtnShadow");
    FCore.Options.ShadowBtnShadow = Value;
    if (FCore.Options.ShadowsUseCustom) Invalidate();
}

void TCustomClPopupButton::SetShadowBtnDkShadow(TColor Value) {
    if (Value == FCore.Options.ShadowBtnDkShadow) return;
    Paintcheck::Changing(this, "SetShadowBtnDkShadow");
    FCore.Options.ShadowBtnDkShadow = Value;
    if (FCore.Options.ShadowsUseCustom) Invalidate();
}

void TCustomClPopupButton::SetBackground(TBitmap* Value) {
    Paintcheck::Changing(this, "SetBackground");
    FBackground->Assign(Value);
}

void TCustomClPopupButton::SetDownBackground(TBitmap* Value) {
    Paintcheck::Changing(this, "SetDownBackground");
    FDownBackground->Assign(Value);
}

void TCustomClPopupButton::SetBackgroundDrawBorder(bool Value) {
    if (Value == FCore.Options.BackgroundDrawBorder) return;
    Paintcheck::Changing(this, "SetBackgroundDrawBorder");
    FCore.Options.BackgroundDrawBorder = Value;
    if (!FBackground->GetEmpty()) Invalidate();
}

void TCustomClPopupButton::SetImageForm(TCustomClImageForm* Value) {
    if (Value == FCore.Links.ImageForm) return;
    Paintcheck::Changing(this, "SetImageForm");
    Climgfrm::Relink(FCore.Links.ImageForm, Value, FImageFormLink.get(), this);
    if (HandleAllocated()) Invalidate();
}

void TCustomClPopupButton::ImageFormChange(TObject*) {
    Invalidate();
}

int32_t TCustomClPopupButton::GetArrowSize() {
    if (FArrowTheme != nullptr) {
        SIZE size{};
        if (SUCCEEDED(Cluxtheme::GetThemePartSize(FArrowTheme, nullptr, 1, 1, nullptr, TS_TRUE, &size)))
            return size.cx;
    }
    return 13;
}

// ----- Dialog ----------------------------------------------------------------------------------------

void TCustomClPopupButton::SetDefault(bool Value) {
    Paintcheck::Changing(this, "SetDefault");
    FOptions.Default = Value;
    if (HandleAllocated())
        if (TCustomForm* form = Forms::GetParentForm(this))
            form->Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(form->GetActiveControl()));
    if (FOptions.DrawDefaultFrame) Invalidate();
}

void TCustomClPopupButton::CreateWnd() {
    TClButtonControl::CreateWnd();
    FState.ActiveDefault = FOptions.Default;
}

// ----- Menus, HTML, sounds ---------------------------------------------------------------------------

void TCustomClPopupButton::SetPullDownMenu(TPopupMenu* Value) {
    if (Value == FCore.Links.PullDownMenu) return;
    if (FCore.Links.PullDownMenu != nullptr) FCore.Links.PullDownMenu->RemoveFreeNotification(this);
    FCore.Links.PullDownMenu = Value;
    if (Value != nullptr) Value->FreeNotification(this);
    FCore.Options.DisableAutoPopup = Value == nullptr;
}

void TCustomClPopupButton::SetLinkPopupMenu(TPopupMenu* Value) {
    if (Value == FCore.Links.LinkPopupMenu) return;
    if (FCore.Links.LinkPopupMenu != nullptr) FCore.Links.LinkPopupMenu->RemoveFreeNotification(this);
    FCore.Links.LinkPopupMenu = Value;
    if (Value != nullptr) Value->FreeNotification(this);
}

void TCustomClPopupButton::SetSoundMap(TClSoundMap* Value) {
    if (Value == FCore.Links.SoundMap) return;
    if (FCore.Links.SoundMap != nullptr) FCore.Links.SoundMap->RemoveFreeNotification(this);
    FCore.Links.SoundMap = Value;
    if (Value != nullptr) Value->FreeNotification(this);
}

void TCustomClPopupButton::NewRender() {
    FRender = std::make_unique<TClHTMLRender>();
    FRender->SetOnImageNeeded([this](TObject* Sender, const TClFString& Src, TBitmap*& Image) {
        TriggerImageNeededEvent(Sender, Src, Image);
    });
}

void TCustomClPopupButton::SetIsHTML(bool Value) {
    if (Value == FCore.Options.IsHTML) return;
    Paintcheck::Changing(this, "SetIsHTML");
    FCore.Options.IsHTML = Value;
    if (Value)
        NewRender();
    else
        FRender.reset();
    Invalidate();
}

void TCustomClPopupButton::SetLinkColor(TColor Value) {
    if (Value == FCore.Options.LinkColor) return;
    Paintcheck::Changing(this, "SetLinkColor");
    FCore.Options.LinkColor = Value;
    if (!FCore.Options.IsHTML) return;
    NewRender();
    Invalidate();
}

void TCustomClPopupButton::SetLinkStyle(TFontStyles Value) {
    if (Value == FCore.Options.LinkStyle) return;
    Paintcheck::Changing(this, "SetLinkStyle");
    FCore.Options.LinkStyle = Value;
    if (!FCore.Options.IsHTML) return;
    NewRender();
    Invalidate();
}

void TCustomClPopupButton::TriggerImageNeededEvent(TObject* Sender, const TClFString& Src, TBitmap*& Image) {
    Image = nullptr;
    if (FOnImageNeeded) FOnImageNeeded(Sender, Src, Image);
}

void TCustomClPopupButton::TriggerLinkClickEvent(const TClFString& HRef) {
    if (FOnLinkClick) FOnLinkClick(this, HRef);
}

void TCustomClPopupButton::Notification(TComponent* AComponent, TOperation Operation) {
    TClButtonControl::Notification(AComponent, Operation);
    if (Operation != opRemove || AComponent == nullptr) return;
    TClPushButtonLinks& l = FCore.Links;
    if (AComponent == l.SoundMap) SetSoundMap(nullptr);
    if (AComponent == l.Images) SetImages(nullptr);
    if (AComponent == l.HotImages) SetHotImages(nullptr);
    if (AComponent == l.DownImages) SetDownImages(nullptr);
    if (AComponent == l.DisabledImages) SetDisabledImages(nullptr);
    if (AComponent == l.PullDownMenu) SetPullDownMenu(nullptr);
    if (AComponent == l.LinkPopupMenu) SetLinkPopupMenu(nullptr);
    if (AComponent == l.ImageForm) SetImageForm(nullptr);
}

// ----- Loading and messages of state -----------------------------------------------------------------

void TCustomClPopupButton::Loaded() {
    TClButtonControl::Loaded();
    if (FCore.Options.UseImageList) FCore.Glyph()->SetUseImageList(true);
    FCore.Glyph()->CreateButtonGlyph(GetEnabled() ? ebsUp : ebsDisabled);
    if (FCore.Options.RequestedNumGlyphs != 0) FCore.Glyph()->SetNumGlyphs(FCore.Options.RequestedNumGlyphs);
    // A streamed Down takes effect through the group and switch rules.
    FCore.ApplyStreamedDown();
    Invalidate();
}

void TCustomClPopupButton::CMButtonPressed(TMessage& Message) {
    FCore.ButtonPressed(static_cast<int32_t>(Message.WParam), reinterpret_cast<TControl*>(Message.LParam));
}

void TCustomClPopupButton::CMEnabledChanged(TMessage& Message) {
    InheritedMessage(Message);
    FCore.Glyph()->CreateButtonGlyph(GetEnabled() ? ebsUp : ebsDisabled);
    FCore.SelectImages();
    // A disabled button shows disabled and drops its tracking; a re-enabled one returns to rest.
    if (!GetEnabled()) {
        FCore.State.State = ebsDisabled;
        FCore.State.Tracking = false;
    } else if (FCore.State.State == ebsDisabled) {
        FCore.State.State = FCore.EnabledState();
    }
    FCore.UpdateTracking();
    Invalidate();
}

void TCustomClPopupButton::CMFontChanged(TMessage& Message) {
    InheritedMessage(Message);
    Invalidate();
}

void TCustomClPopupButton::CMTextChanged(TMessage& Message) {
    InheritedMessage(Message);
    const WideString& caption = GetCaption();
    FCore.State.MultiLine = !FCore.Options.IsHTML && caption.find(u"\r\n") != WideString::npos;
    Invalidate();
}

void TCustomClPopupButton::CMColorChanged(TMessage& Message) {
    InheritedMessage(Message);
    if (FCore.Options.ShadowsUseCustom) return;
    const Clpopbtn::TClShadowColors shadows = Clpopbtn::ShadowsFromColor(GetColor());
    FCore.Options.ShadowBtnHighlight = shadows.Highlight;
    FCore.Options.ShadowBtnShadow = shadows.Shadow;
    FCore.Options.ShadowBtnDkShadow = shadows.DkShadow;
    Invalidate();
}

void TCustomClPopupButton::CMSysColorChange(TMessage& Message) {
    InheritedMessage(Message);
    Invalidate();
    FCore.Glyph()->Repaint();
    FCore.Glyph()->CreateButtonGlyph(FCore.State.State);
}

void TCustomClPopupButton::IFMRepaintChildren(TMessage& Message) {
    Clvclutils::RepaintChildren(this, Message);
    Invalidate();
}

void TCustomClPopupButton::CMFocusChanged(TMessage& Message) {
    SetButtonStyle(reinterpret_cast<TWinControl*>(Message.LParam) == this);
    InheritedMessage(Message);
}

void TCustomClPopupButton::SetButtonStyle(bool ADefault) {
    const bool changed = ADefault != FState.ActiveDefault;
    FState.ActiveDefault = ADefault;
    // The window's push-button style says which button the dialog treats as its default.
    if (HandleAllocated()) {
        const LONG_PTR style = ADefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
        if ((Windows::GetWindowLong(GetHandle(), GWL_STYLE) & 0xF) != style)
            Windows::SendMessage(GetHandle(), BM_SETSTYLE, WPARAM(style), 1);
    }
    if (changed) Invalidate();
}

// ----- Published properties --------------------------------------------------------------------------

namespace {

bool StoresShadows(TObject* O) {
    const TClPushButtonOptions& o = static_cast<TClPopupButton*>(O)->GetCore().Options;
    return o.ShadowsUseCustom && !o.ShadowFollowsColor;
}

bool StoresMoneyFlat(TObject* O) {
    return static_cast<TClPopupButton*>(O)->GetMoneyFlat();
}

} // namespace

const TClassInfo& TClPopupButton::ClassTypeInfo() {
    using P = TClPopupButton;
    static const TClassInfo info(
        "TClPopupButton", &TCustomControl::ClassTypeInfo(),
        {TypInfo::Property("Caption", &P::GetCaption,
                           static_cast<void (P::*)(const WideString&)>(&P::SetCaption)),
         TypInfo::Property("Hint", &P::GetHint, &P::SetHint),
         KELVOR_PROPERTY(P, AdjustSpaceForGlyph).SetDefault(1),
         KELVOR_PROPERTY(P, Alignment).SetDefault(taCenter),
         KELVOR_PROPERTY(P, AllowAllUp).SetDefault(0),
         KELVOR_PROPERTY(P, ArrowClickSound),
         KELVOR_PROPERTY(P, Background),
         KELVOR_PROPERTY(P, BackgroundDrawBorder).SetDefault(0),
         KELVOR_PROPERTY(P, Cancel).SetDefault(0),
         KELVOR_PROPERTY(P, ClickSound),
         KELVOR_PROPERTY(P, Color).SetDefault(clBtnFace),
         KELVOR_PROPERTY(P, Default).SetDefault(0),
         KELVOR_PROPERTY(P, DisabledImages),
         KELVOR_PROPERTY(P, DisableAutoPopup).SetDefault(0),
         KELVOR_PROPERTY(P, Down).SetDefault(0),
         KELVOR_PROPERTY(P, DownBackground),
         KELVOR_PROPERTY(P, DownImages),
         KELVOR_PROPERTY(P, DownSound),
         KELVOR_PROPERTY(P, DrawDefaultFrame).SetDefault(0),
         KELVOR_PROPERTY(P, DrawFocusFrame).SetDefault(0),
         KELVOR_PROPERTY(P, Flat).SetDefault(0),
         KELVOR_PROPERTY(P, Glyph),
         KELVOR_PROPERTY(P, GroupIndex).SetDefault(0),
         KELVOR_PROPERTY(P, HotImages),
         KELVOR_PROPERTY(P, ImageForm),
         KELVOR_PROPERTY(P, ImageIndex).SetDefault(-1),
         KELVOR_PROPERTY(P, ImageIsAlphaBlended).SetDefault(0),
         KELVOR_PROPERTY(P, Images),
         KELVOR_PROPERTY(P, IsHTML).SetDefault(0),
         KELVOR_PROPERTY(P, IsSwitch).SetDefault(0),
         KELVOR_PROPERTY(P, Layout).SetDefault(blGlyphLeft),
         KELVOR_PROPERTY(P, LinkColor).SetDefault(clBlue),
         KELVOR_PROPERTY(P, LinkPopupMenu),
         KELVOR_PROPERTY(P, LinkStyle).SetDefault(int32_t(TFontStyles{fsUnderline}.ToBits())),
         KELVOR_PROPERTY(P, Margin).SetDefault(-1),
         KELVOR_PROPERTY(P, ModalResult).SetDefault(0),
         KELVOR_PROPERTY(P, MoneyFlat).SetDefault(0),
         KELVOR_PROPERTY(P, MoneyFlatActiveColor).SetStoredIf(StoresMoneyFlat),
         KELVOR_PROPERTY(P, MoneyFlatDownColor).SetStoredIf(StoresMoneyFlat),
         KELVOR_PROPERTY(P, MoneyFlatInactiveColor).SetStoredIf(StoresMoneyFlat),
         KELVOR_PROPERTY(P, NumGlyphs).SetDefault(1),
         KELVOR_PROPERTY(P, OldStyled).SetDefault(0),
         KELVOR_PROPERTY(P, ParentColor).SetDefault(0),
         KELVOR_PROPERTY(P, ParentFont).SetDefault(1),
         KELVOR_PROPERTY(P, PopupPlace).SetDefault(ppDown),
         KELVOR_PROPERTY(P, PullDownMenu),
         KELVOR_PROPERTY(P, ShadowBtnDkShadow).SetStoredIf(StoresShadows),
         KELVOR_PROPERTY(P, ShadowBtnHighlight).SetStoredIf(StoresShadows),
         KELVOR_PROPERTY(P, ShadowBtnShadow).SetStoredIf(StoresShadows),
         KELVOR_PROPERTY(P, ShadowFollowsColor).SetDefault(1),
         KELVOR_PROPERTY(P, ShadowsUseCustom).SetDefault(0),
         KELVOR_PROPERTY(P, ShowBorder).SetDefault(1),
         KELVOR_PROPERTY(P, ShowFocus).SetDefault(1),
         KELVOR_PROPERTY(P, ShowGlyph).SetDefault(1),
         KELVOR_PROPERTY(P, ShowText).SetDefault(1),
         KELVOR_PROPERTY(P, SoundMap),
         KELVOR_PROPERTY(P, Spacing).SetDefault(4),
         KELVOR_PROPERTY(P, TabStop).SetDefault(1),
         KELVOR_PROPERTY(P, TextDrawType).SetDefault(tdtNormal),
         KELVOR_PROPERTY(P, ThinFrame).SetDefault(0),
         KELVOR_PROPERTY(P, Transparent).SetDefault(0),
         KELVOR_PROPERTY(P, UpSound),
         KELVOR_PROPERTY(P, UseArrow).SetDefault(0),
         KELVOR_PROPERTY(P, UseIcon).SetDefault(0),
         KELVOR_PROPERTY(P, UseImageList).SetDefault(0),
         KELVOR_PROPERTY(P, UseXPThemes).SetDefault(1)},
        TypInfo::ComponentFactory<TClPopupButton>());
    return info;
}

namespace {

// Forms name the class in their stored form.
[[maybe_unused]] const bool Registered = [] {
    Classes::RegisterClasses({&TClPopupButton::ClassTypeInfo()});
    return true;
}();

} // namespace
