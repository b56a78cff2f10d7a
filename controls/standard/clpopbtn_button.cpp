// The library's push button: construction, properties, the state they set, the referenced components
// and the published property table. Setters change state and schedule the repaint of what changed;
// nothing here paints. Input and the pull-down menu are in clpopbtn_button_input.cpp, painting in
// clpopbtn_button_paint.cpp.
#include "controls/standard/clpopbtn_button.h"

#include "controls/foundation/climgfrm.h"
#include "controls/foundation/clsndmap.h"
#include "controls/foundation/cluxtheme.h"
#include "platform/gui/forms.h"
#include "platform/rtl/scopeguard.h"
#include "platform/rtl/typinfo.h"

#include <algorithm>

// FParts and FCore are declared first in the class and have their own initializers, so both exist
// before the bitmaps and before this body runs; the setters called below rely on that. What the
// body sets must agree with the defaults in ClassTypeInfo, such as TabStop 1, ParentFont 1 and
// UseXPThemes 1, because a property equal to its default is left out of the stored form.
TCustomClPopupButton::TCustomClPopupButton(TComponent* AOwner)
    : TClButtonControl(AOwner), FBackground(std::make_unique<TBitmap>()),
      FDownBackground(std::make_unique<TBitmap>()), FImageFormLink(std::make_unique<TImgFormChangeLink>()) {
    // This replaces the style set the base constructor left, so a flag wanted from the base has to
    // be named here. After the Exclude below four flags remain.
    FControlStyle = {csCaptureMouse, csSetCaption, csOpaque, csDoubleClicks, csReflector};
    // The framework must not copy the component's name into the caption.
    FControlStyle.Exclude(csSetCaption);
    // Only the size is given, 75 by 25; the position is passed back as it stands.
    SetBounds(GetLeft(), GetTop(), 75, 25);
    SetTabStop(true);
    // The colour goes in before ParentFont is switched on. Under the VCL's rules a change to a
    // control's own font turns ParentFont off, so the other order could leave the button detached
    // from its parent's font.
    GetFont()->SetColor(clBtnText);
    SetParentFont(true);
    // Paired with ReleasePatternUser in the destructor; each construction needs exactly one
    // release.
    Clpopbtn::AddPatternUser();
    // The handler captures this, so the link may not call back once the button is gone. The
    // destructor sees to that by unlinking before it frees the link.
    FImageFormLink->SetOnChange([this](TObject* Sender) { ImageFormChange(Sender); });
    SetUseXPThemes(true);
}

// The order matters. SetImageForm(nullptr) hands FImageFormLink to Relink, so the link object must
// still exist then and is freed only afterwards. The bitmaps, FCore and FParts are destroyed after
// this body, so the setters still work on live members. SetUseArrow is virtual, but during
// destruction the call reaches this class's version and not an override in a descendant.
TCustomClPopupButton::~TCustomClPopupButton() {
    SetImageForm(nullptr);
    FImageFormLink.reset();
    SetUseArrow(false);
    Clpopbtn::ReleasePatternUser();
}

// ----- Face ------------------------------------------------------------------------------------------

void TCustomClPopupButton::SetAlignment(TAlignment Value) {
    // This is the pattern for most setters here: KELVOR_PART names the field, the string names the
    // change, and Set returns whether the value differed. A fourth argument gives the kind of
    // change. Setters pass pcNone when the value affects behaviour but not the present picture,
    // and choose between pcLayout and pcNone when that depends on the button's current state.
    FParts.Set(KELVOR_PART(Options.Push.Alignment), Value, "SetAlignment");
}

void TCustomClPopupButton::SetLayout(TButtonLayout Value) {
    FParts.Set(KELVOR_PART(Options.Push.Layout), Value, "SetLayout");
}

void TCustomClPopupButton::SetMargin(int32_t Value) {
    // A refused value leaves the old one in place without an error: with a margin of 5,
    // SetMargin(-2) keeps 5, while SetMargin(-1) is accepted and brings back the default.
    if (Value >= -1) FParts.Set(KELVOR_PART(Options.Push.Margin), Value, "SetMargin");
}

// Unlike the margin, the spacing is stored without a range check, so negative values get through.
void TCustomClPopupButton::SetSpacing(int32_t Value) {
    FParts.Set(KELVOR_PART(Options.Push.Spacing), Value, "SetSpacing");
}

// The glyph, its count, the icon and the image index are kept in the core's TClButtonGlyph, where
// the getters read them, and not in the options. That is why these setters go through FCore
// instead of FParts.Set.
void TCustomClPopupButton::SetGlyph(TBitmap* Value) {
    FCore.SetGlyph(Value);
}

void TCustomClPopupButton::SetNumGlyphs(TNumGlyphs Value) {
    FCore.SetNumGlyphs(Value);
}

void TCustomClPopupButton::SetIcon(TIcon* Value) {
    FCore.SetIcon(Value);
}

void TCustomClPopupButton::SetUseIcon(bool Value) {
    FCore.SetUseIcon(Value);
}

void TCustomClPopupButton::SetImages(TCustomImageList* Value) {
    FCore.SetImages(Value);
}

void TCustomClPopupButton::SetHotImages(TCustomImageList* Value) {
    FCore.SetHotImages(Value);
}

void TCustomClPopupButton::SetDownImages(TCustomImageList* Value) {
    FCore.SetDownImages(Value);
}

void TCustomClPopupButton::SetDisabledImages(TCustomImageList* Value) {
    FCore.SetDisabledImages(Value);
}

// Names the link class whose SetChecked and SetImageIndex overrides below carry an action's
// changes to this button.
TActionLinkClass TCustomClPopupButton::GetActionLinkClass() {
    return ActionLinkClass<TClPopupButtonActionLink>();
}

// With CheckDefaults false the action's values always win. With it true they only fill in what is
// still at its default: an ImageIndex of 3 stays 3 when the action has 7, but -1 becomes 7, and a
// Down that is already true is kept. A Sender that is not a TAction gets only the base's handling.
void TCustomClPopupButton::ActionChange(TObject* Sender, bool CheckDefaults) {
    TClButtonControl::ActionChange(Sender, CheckDefaults);
    if (auto* a = dynamic_cast<TAction*>(Sender)) {
        // While being read, a picture or a Down the form stored stays.
        if (!CheckDefaults || GetImageIndex() == -1) SetImageIndex(a->GetImageIndex());
        if (!CheckDefaults || !GetDown()) SetDown(a->GetChecked());
    }
}

// A client that is not a popup button takes the plain base path. For a popup button the base still
// makes the change, but with the button's clicks suppressed, so that changing Down from the action
// does not come back as a click that executes the action again.
void TClPopupButtonActionLink::SetChecked(bool Value) {
    auto* button = dynamic_cast<TCustomClPopupButton*>(FButtonClient);
    if (button == nullptr) {
        TClButtonActionLink::SetChecked(Value);
        return;
    }
    button->SetClicksSuppressed(true);
    // Runs when the function is left, even by an exception; otherwise the button would go on
    // ignoring its click commands.
    TScopeExit restore([button] { button->SetClicksSuppressed(false); });
    TClButtonActionLink::SetChecked(Value);
}

// The base version is not called, so a client of another class is left untouched. Unlike
// ActionChange, this sets the index whatever the button had before.
void TClPopupButtonActionLink::SetImageIndex(int Value) {
    if (auto* button = dynamic_cast<TCustomClPopupButton*>(FButtonClient)) button->SetImageIndex(Value);
}

void TCustomClPopupButton::SetImageIndex(int32_t Value) {
    FCore.SetImageIndex(Value);
}

void TCustomClPopupButton::SetUseImageList(bool Value) {
    FCore.SetUseImageList(Value);
}

void TCustomClPopupButton::SetImageIsAlphaBlended(bool Value) {
    FParts.Set(KELVOR_PART(Options.Push.ImageIsAlphaBlended), Value, "SetImageIsAlphaBlended");
}

void TCustomClPopupButton::SetShowGlyph(bool Value) {
    FParts.Set(KELVOR_PART(Options.Push.ShowGlyph), Value, "SetShowGlyph");
}

void TCustomClPopupButton::SetShowText(bool Value) {
    FParts.Set(KELVOR_PART(Options.Push.ShowText), Value, "SetShowText");
}

void TCustomClPopupButton::SetAdjustSpaceForGlyph(bool Value) {
    FParts.Set(KELVOR_PART(Options.Push.AdjustSpaceForGlyph), Value, "SetAdjustSpaceForGlyph");
}

// The setting matters to the picture only while the button is disabled, so in any other state it
// is stored without a repaint. It has no entry in the published table, so it is set from code.
void TCustomClPopupButton::SetChangeDisabledText(bool Value) {
    FParts.Set(KELVOR_PART(Options.Push.ChangeDisabledText), Value, "SetChangeDisabledText",
               FCore.State().State == ebsDisabled ? pcLayout : pcNone);
}

// ----- Group -----------------------------------------------------------------------------------------

void TCustomClPopupButton::SetIsSwitch(bool Value) {
    // The face looks the same either way; the value tells whether a later click toggles Down.
    FParts.Set(KELVOR_PART(Options.Push.IsSwitch), Value, "SetIsSwitch", pcNone);
}

// This is kept in the state and not in the options because it is a passing condition, set and
// cleared around one change by the action link.
void TCustomClPopupButton::SetClicksSuppressed(bool Value) {
    FParts.Set(KELVOR_PART(State.Push.ClicksSuppressed), Value, "SetClicksSuppressed", pcNone);
}

void TCustomClPopupButton::SetGroupIndex(int32_t Value) {
    FCore.SetGroupIndex(Value);
}

void TCustomClPopupButton::SetAllowAllUp(bool Value) {
    FCore.SetAllowAllUp(Value);
}

// ----- Frame -----------------------------------------------------------------------------------------

void TCustomClPopupButton::SetFlat(bool Value) {
    FCore.SetFlat(Value);
}

void TCustomClPopupButton::SetOldStyled(bool Value) {
    FCore.SetOldStyled(Value);
}

// The core also serves the graphic button, which has no focus, so the focus is passed in from
// here.
void TCustomClPopupButton::SetThinFrame(bool Value) {
    FCore.SetThinFrame(Value, Focused());
}

void TCustomClPopupButton::SetShowBorder(bool Value) {
    FParts.Set(KELVOR_PART(Options.Push.ShowBorder), Value, "SetShowBorder");
}

void TCustomClPopupButton::SetShowFocus(bool Value) {
    FParts.Set(KELVOR_PART(Options.ShowFocus), Value, "SetShowFocus");
}

void TCustomClPopupButton::SetUseArrow(bool Value) {
    FParts.Set(KELVOR_PART(Options.Push.UseArrow), Value, "SetUseArrow");
}

// The default frame concerns only a button that is Default; for others the value is stored without
// a repaint.
void TCustomClPopupButton::SetDrawDefaultFrame(bool Value) {
    FParts.Set(KELVOR_PART(Options.DrawDefaultFrame), Value, "SetDrawDefaultFrame",
               FParts.Options().Default ? pcLayout : pcNone);
}

// Only a focused button can show the difference now; the others use the new value when they are
// next painted.
void TCustomClPopupButton::SetDrawFocusFrame(bool Value) {
    FParts.Set(KELVOR_PART(Options.DrawFocusFrame), Value, "SetDrawFocusFrame",
               Focused() ? pcLayout : pcNone);
}

void TCustomClPopupButton::SetShadowsUseCustom(bool Value) {
    FParts.Set(KELVOR_PART(Options.Push.ShadowsUseCustom), Value, "SetShadowsUseCustom");
}

void TCustomClPopupButton::SetShadowFollowsColor(bool Value) {
    FParts.Set(KELVOR_PART(Options.Push.ShadowFollowsColor), Value, "SetShadowFollowsColor");
}

// The arguments are evaluated before Set runs, so ShadowChange picks the kind of change from the
// settings as they were before the new colour is stored. The two setters below work the same way.
void TCustomClPopupButton::SetShadowBtnHighlight(TColor Value) {
    FParts.Set(KELVOR_PART(Options.Push.ShadowBtnHighlight), Value, "SetShadowBtnHighlight",
               Clpopbtn::ShadowChange(FParts.Options().Push));
}

void TCustomClPopupButton::SetShadowBtnShadow(TColor Value) {
    FParts.Set(KELVOR_PART(Options.Push.ShadowBtnShadow), Value, "SetShadowBtnShadow",
               Clpopbtn::ShadowChange(FParts.Options().Push));
}

void TCustomClPopupButton::SetShadowBtnDkShadow(TColor Value) {
    FParts.Set(KELVOR_PART(Options.Push.ShadowBtnDkShadow), Value, "SetShadowBtnDkShadow",
               Clpopbtn::ShadowChange(FParts.Options().Push));
}

// The pictures are copied in. The button shows a new Background at once (it also decides whether the
// frame is drawn), a new DownBackground while it shows pressed.
void TCustomClPopupButton::SetBackground(TBitmap* Value) {
    // Mutate itself is given pcNone, and the repaint comes from the Changed call inside. There is
    // no comparison with the old picture as in Set, so assigning an identical bitmap repaints too.
    FParts.Mutate("SetBackground", pcNone, [&] {
        // Assign alters the contents and keeps the object, so the pointer GetBackground returns
        // stays valid for the button's life.
        FBackground->Assign(Value);
        FParts.Changed("SetBackground");
    });
}

void TCustomClPopupButton::SetDownBackground(TBitmap* Value) {
    FParts.Mutate("SetDownBackground", pcNone, [&] {
        FDownBackground->Assign(Value);
        // The look is tested after the assignment; when the button is up, the new picture waits
        // until the next press is painted.
        if (FCore.PressedIn(FCore.LookState())) FParts.Changed("SetDownBackground");
    });
}

void TCustomClPopupButton::SetBackgroundDrawBorder(bool Value) {
    // Without a Background the setting has nothing to act on, so no repaint is asked for.
    FParts.Set(KELVOR_PART(Options.Push.BackgroundDrawBorder), Value, "SetBackgroundDrawBorder",
               FBackground->GetEmpty() ? pcNone : pcLayout);
}

void TCustomClPopupButton::SetImageForm(TCustomClImageForm* Value) {
    TCustomClImageForm* old = FParts.Options().Links.ImageForm;
    // Setting the same form again must not unlink and relink it. This also ends the destructor's
    // call early when no form was set.
    if (Value == old) return;
    // Moving the change link from the old form to the new one and storing the new form belong to
    // one change, so both are inside the same Mutate. Before the window exists there is nothing to
    // repaint, hence pcNone in that case.
    FParts.Mutate("SetImageForm", pcNone, [&] {
        Climgfrm::Relink(old, Value, FImageFormLink.get(), this);
        FParts.Set(KELVOR_PART(Options.Links.ImageForm), Value, "SetImageForm",
                   HandleAllocated() ? pcLayout : pcNone);
    });
}

// Reached through FImageFormLink, whose OnChange the constructor sets, when the image form reports
// a change that the face may show.
void TCustomClPopupButton::ImageFormChange(TObject*) {
    FParts.Changed("ImageFormChange");
}

// The width comes from the visual style when the arrow theme is open and the query succeeds. If
// the style reports 17 by 20 the result is 17, as the height is not used. No theme, or a failed
// query, gives 13, so callers get a usable width in every case.
int32_t TCustomClPopupButton::GetArrowSize() {
    if (HTHEME theme = FParts.State().ArrowTheme) {
        SIZE size{};
        if (SUCCEEDED(Cluxtheme::GetThemePartSize(theme, nullptr, 1, 1, nullptr, TS_TRUE, &size)))
            return size.cx;
    }
    return 13;
}

// ----- Dialog ----------------------------------------------------------------------------------------

void TCustomClPopupButton::SetDefault(bool Value) {
    // Stored always; the form works out its default look again even for the same value.
    if (!FParts.Set(KELVOR_PART(Options.Default), Value, "SetDefault", pcNone))
        FParts.Changed("SetDefault", pcNone);
    // Without a window the form is not told; CreateWnd takes over Default when the window is made.
    if (HandleAllocated())
        if (TCustomForm* form = Forms::GetParentForm(this))
            form->Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(form->GetActiveControl()));
    // This asks for a repaint even when the value did not change, because the form's answer above
    // may have altered the look.
    if (FParts.Options().DrawDefaultFrame) FParts.Changed("SetDefault");
}

void TCustomClPopupButton::SetCancel(bool Value) {
    FParts.Set(KELVOR_PART(Options.Push.Cancel), Value, "SetCancel", pcNone);
}

void TCustomClPopupButton::SetModalResult(TModalResult Value) {
    FParts.Set(KELVOR_PART(Options.Push.ModalResult), Value, "SetModalResult", pcNone);
}

// A new window starts with ActiveDefault equal to Default, also when the window is created again;
// later focus messages correct it. It is stored after the base has created the window.
void TCustomClPopupButton::CreateWnd() {
    TClButtonControl::CreateWnd();
    FParts.Set(KELVOR_PART(State.ActiveDefault), FParts.Options().Default, "CreateWnd", pcNone);
}

// ----- Menus, HTML, sounds ---------------------------------------------------------------------------

void TCustomClPopupButton::SetPullDownMenu(TPopupMenu* Value) {
    FCore.SetPullDownMenu(Value);
}

void TCustomClPopupButton::SetLinkPopupMenu(TPopupMenu* Value) {
    FCore.SetLinkPopupMenu(Value);
}

void TCustomClPopupButton::SetSoundMap(TClSoundMap* Value) {
    FCore.SetSoundMap(Value);
}

// SetPullDownMenu changes this value too, so code that wants a menu without automatic popup has to
// set the menu first and this afterwards.
void TCustomClPopupButton::SetDisableAutoPopup(bool Value) {
    FParts.Set(KELVOR_PART(Options.Push.DisableAutoPopup), Value, "SetDisableAutoPopup", pcNone);
}

void TCustomClPopupButton::SetPopupPlace(TPopupPlace Value) {
    FParts.Set(KELVOR_PART(Options.Push.PopupPlace), Value, "SetPopupPlace", pcNone);
}

void TCustomClPopupButton::SetIsHTML(bool Value) {
    FCore.SetIsHTML(Value);
}

void TCustomClPopupButton::SetLinkColor(TColor Value) {
    FCore.SetLinkColor(Value);
}

void TCustomClPopupButton::SetLinkStyle(TFontStyles Value) {
    FCore.SetLinkStyle(Value);
}

// The four sound setters only store the string; nothing is looked up or played at this point, and
// the face does not change.
void TCustomClPopupButton::SetDownSound(const AnsiString& Value) {
    FParts.Set(KELVOR_PART(Options.Push.Sounds.Down), Value, "SetDownSound", pcNone);
}

void TCustomClPopupButton::SetUpSound(const AnsiString& Value) {
    FParts.Set(KELVOR_PART(Options.Push.Sounds.Up), Value, "SetUpSound", pcNone);
}

void TCustomClPopupButton::SetClickSound(const AnsiString& Value) {
    FParts.Set(KELVOR_PART(Options.Push.Sounds.Click), Value, "SetClickSound", pcNone);
}

void TCustomClPopupButton::SetArrowClickSound(const AnsiString& Value) {
    FParts.Set(KELVOR_PART(Options.Push.Sounds.ArrowClick), Value, "SetArrowClickSound", pcNone);
}

void TCustomClPopupButton::TriggerImageNeededEvent(TObject* Sender, const TClFString& Src, TBitmap*& Image) {
    // Cleared before the event, so a handler that supplies no picture leaves the caller with null
    // and not with whatever the variable held before.
    Image = nullptr;
    FParts.Fire(FParts.Events().OnImageNeeded, "OnImageNeeded", Sender, Src, Image);
}

void TCustomClPopupButton::TriggerLinkClickEvent(const TClFString& HRef) {
    FParts.Fire(FParts.Events().OnLinkClick, "OnLinkClick", this, HRef);
}

void TCustomClPopupButton::Notification(TComponent* AComponent, TOperation Operation) {
    TClButtonControl::Notification(AComponent, Operation);
    // The null test is needed because an unset link is null as well: a null component would match
    // every empty link below.
    if (Operation != opRemove || AComponent == nullptr) return;
    const TClPushButtonLinks& l = FCore.Links();
    // These are separate tests and not an else chain because one component can fill several links;
    // a list used as both Images and HotImages must be dropped from both. Going through the
    // setters keeps dependent state right: removing Images also switches UseImageList off, and the
    // image form's change link is detached.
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
    // The base goes first to finish its own loading. The core then applies values that were held
    // back while the form was read, such as NumGlyphs, and only after that is the face laid out
    // from the final settings.
    TClButtonControl::Loaded();
    FCore.Loaded();
    FParts.Changed("Loaded");
}

void TCustomClPopupButton::CMButtonPressed(TMessage& Message) {
    // As in the VCL, WParam holds the group index and LParam the button that was pressed. The cast
    // to 32 bits turns a negative index, widened for the message, back into its value.
    FCore.ButtonPressed(static_cast<int32_t>(Message.WParam), reinterpret_cast<TControl*>(Message.LParam));
}

void TCustomClPopupButton::CMEnabledChanged(TMessage& Message) {
    InheritedMessage(Message);
    // The popup button shows the disabled look through its state.
    FCore.EnabledChanged(true);
}

void TCustomClPopupButton::CMFontChanged(TMessage& Message) {
    InheritedMessage(Message);
    FParts.Changed("CMFontChanged");
}

void TCustomClPopupButton::CMTextChanged(TMessage& Message) {
    InheritedMessage(Message);
    const WideString& caption = GetCaption();
    // Only the pair CR LF counts as a line break: "Save\r\nAll" gives true, a lone \n gives false,
    // and an HTML caption is false whatever it contains. Set passes pcNone because the Changed
    // call below repaints in any case, and it comes first so that the new layout sees the right
    // value.
    FParts.Set(KELVOR_PART(State.Push.MultiLine),
               !FCore.Options().IsHTML && caption.find(u"\r\n") != WideString::npos, "CMTextChanged", pcNone);
    FParts.Changed("CMTextChanged");
}

void TCustomClPopupButton::CMColorChanged(TMessage& Message) {
    InheritedMessage(Message);
    // The colour is read after the inherited handling, which may itself update it.
    FCore.FollowColor(GetColor());
}

void TCustomClPopupButton::CMSysColorChange(TMessage& Message) {
    InheritedMessage(Message);
    // The state images are built again in the new colours by the layout step.
    FCore.Glyph()->Repaint();
    FParts.Changed("CMSysColorChange");
}

void TCustomClPopupButton::IFMRepaintChildren(TMessage& Message) {
    Clvclutils::RepaintChildren(this, Message);
    FParts.Changed("IFMRepaintChildren");
}

void TCustomClPopupButton::CMFocusChanged(TMessage& Message) {
    // LParam is the control that is now active. Only the pointers are compared, so a null or
    // another control gives false.
    SetButtonStyle(reinterpret_cast<TWinControl*>(Message.LParam) == this);
    InheritedMessage(Message);
}

void TCustomClPopupButton::SetButtonStyle(bool ADefault) {
    // The result is kept so that the repaint at the end follows the change of window style and is
    // left out when ActiveDefault was already right.
    const bool changed = FParts.Set(KELVOR_PART(State.ActiveDefault), ADefault, "SetButtonStyle", pcNone);
    // The window's push-button style says which button the dialog treats as its default.
    if (HandleAllocated()) {
        // The window is checked even when ActiveDefault did not change, since CreateWnd sets that
        // field without touching the window's style.
        const LONG_PTR style = ADefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
        // The low four bits of the style hold the button type, 0 for BS_PUSHBUTTON and 1 for
        // BS_DEFPUSHBUTTON. A plain button becoming the default compares 0 with 1 and sends the
        // message; one that already has 1 sends nothing, which spares the redraw that the last
        // parameter, 1, asks for.
        if ((Windows::GetWindowLong(GetHandle(), GWL_STYLE) & 0xF) != style)
            Windows::SendMessage(GetHandle(), BM_SETSTYLE, WPARAM(style), 1);
    }
    if (changed) FParts.Changed("SetButtonStyle");
}

// ----- Published properties --------------------------------------------------------------------------

namespace {

// The three shadow colours are written to the form only when they are in use: custom shadows on
// and not derived from the colour. The cast is valid because these tests are attached only in
// TClPopupButton's own table.
bool StoresShadows(TObject* O) {
    const TClPushButtonOptions& o = static_cast<TClPopupButton*>(O)->GetCore().Options();
    return o.ShadowsUseCustom && !o.ShadowFollowsColor;
}

// The money-flat colours are stored only while that look is on, so other forms do not carry them.
bool StoresMoneyFlat(TObject* O) {
    return static_cast<TClPopupButton*>(O)->GetMoneyFlat();
}

} // namespace

const TClassInfo& TClPopupButton::ClassTypeInfo() {
    using P = TClPopupButton;
    // Built on the first call and shared by later ones. The parent entry is TCustomControl, so
    // properties from the classes in between must be listed here to be published, as Caption and
    // Hint are. A default has to equal the value a new button really starts with, for example
    // Spacing 4: a form does not store a value equal to the default, so a mismatch would change
    // the button on reload. Caption is left out of the form while an action supplies it.
    static const TClassInfo info(
        "TClPopupButton", &TCustomControl::ClassTypeInfo(),
        {TypInfo::Property("Caption", &P::GetCaption,
                           static_cast<void (P::*)(const WideString&)>(&P::SetCaption))
             .SetStoredIf(Actnlist::StoredUnlessLinked<&TActionLink::IsCaptionLinked>),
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
         KELVOR_PROPERTY(P, HelpContext).SetDefault(0),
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
    // Runs during static initialization, and the constant exists only to trigger it. The table is
    // a local static inside ClassTypeInfo, so this call builds it in time whatever the order of
    // other initializers.
    Classes::RegisterClasses({&TClPopupButton::ClassTypeInfo()});
    return true;
}();

} // namespace
