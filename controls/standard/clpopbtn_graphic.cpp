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
#include "platform/rtl/codepages.h"
#include "platform/rtl/scopeguard.h"
#include "platform/rtl/typinfo.h"

#include <algorithm>

// Runs a push button that has no window of its own. Its options and state sit in records reached
// through FParts; a setter hands over the field and the new value, and one that has more to do
// first passes pcNone, does its work and then calls Changed itself. Messages come in through
// WndProc, which takes the menu's first and leaves the rest to the inherited dispatch and this
// table. A hidden utility window feeds the same WndProc, since a menu needs a window to report to.
// The theme handles are part of the state and decide, with Transparent, whether the parent paints
// underneath.
const TMessageTable& TCustomClGraphicButton::ClassMessages() {
    using B = TCustomClGraphicButton;
    // Built on the first call and kept; the parent's table is linked in for the messages not
    // listed here.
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
    : TGraphicControl(AOwner), FBackground(std::make_unique<TBitmap>()),
      FDownBackground(std::make_unique<TBitmap>()) {
    // csOpaque is only the starting value: opening the theme handles at the end of the constructor
    // runs UpdateOpaque, which may take it out again.
    FControlStyle = {csCaptureMouse, csSetCaption, csOpaque, csDoubleClicks, csReflector};
    SetBounds(GetLeft(), GetTop(), 75, 25);
    SetColor(clBtnFace);
    GetFont()->SetColor(clBtnText);
    SetParentFont(true);
    // Counted use of the shared pattern: the destructor has to give back exactly this one with
    // ReleasePatternUser.
    Clpopbtn::AddPatternUser();
    FUtilityWindow = Forms::AllocateHWnd([this](TMessage& M) { IntWndProc(M); });
    // Switched on through the setter, so that the theme data opens.
    FParts.Set(KELVOR_PART(Options.UseXPThemes), false, "Create", pcNone);
    // The flag was just put to false so that this call counts as a change. With true already
    // stored, the setter would return before it reached CreateThemeHandle.
    SetUseXPThemes(true);
}

TCustomClGraphicButton::~TCustomClGraphicButton() {
    Destroying();
    SetUseArrow(false);
    // The window's handler captures this, so the window has to be gone before the object is.
    if (FUtilityWindow != nullptr) Forms::DeallocateHWnd(FUtilityWindow);
    FUtilityWindow = nullptr;
    Clpopbtn::ReleasePatternUser();
    FreeThemeHandle();
}

// Passes the utility window's messages on as if they were the button's own. A window procedure set
// on the control goes first, so code that has hooked the button sees these messages too.
void TCustomClGraphicButton::IntWndProc(TMessage& Message) {
    if (const TWndMethod& proc = GetWindowProc())
        proc(Message);
    else
        WndProc(Message);
}

void TCustomClGraphicButton::Loaded() {
    TGraphicControl::Loaded();
    FCore.Loaded();
    FParts.Changed("Loaded");
}

// Lets go of a linked component that is being destroyed, so that no pointer to it stays behind.
// The tests are separate, not an else chain, because one image list may serve in several roles,
// for example as both Images and HotImages, and each link must then be cleared. Going through the
// setters lets the core take part in the change.
void TCustomClGraphicButton::Notification(TComponent* AComponent, TOperation Operation) {
    TGraphicControl::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    const TClPushButtonLinks& l = FCore.Links();
    if (AComponent == l.SoundMap) SetSoundMap(nullptr);
    if (AComponent == l.Images) SetImageList(nullptr);
    if (AComponent == l.HotImages) SetHotImages(nullptr);
    if (AComponent == l.DownImages) SetDownImages(nullptr);
    if (AComponent == l.DisabledImages) SetDisabledImages(nullptr);
    if (AComponent == l.PullDownMenu) SetPullDownMenu(nullptr);
}

// ----- Caption and hint ------------------------------------------------------------------------------

void TCustomClGraphicButton::SetCaption(const WideString& Value) {
    // The framework's text follows; CM_TEXTCHANGED repaints.
    if (FParts.Set(KELVOR_PART(Options.Button.Caption), Value, "SetCaption", pcNone))
        SetText(Codepages::WideToAnsi(Value));
}

// The wide text is kept in the options, while the framework's hint gets the string
// CreateUnicodeHintString makes from it. CMHintShow later brings the two together.
void TCustomClGraphicButton::SetHint(const WideString& Value) {
    FParts.Set(KELVOR_PART(Options.Button.Hint), Value, "SetHint", pcNone);
    TGraphicControl::SetHint(Clstrutils::CreateUnicodeHintString(Value));
}

void TCustomClGraphicButton::CMHintShow(TCMHintShow& Message) {
    // The inherited handler runs first, so the wide text is applied to a hint record that has
    // already been prepared. Without a record there is nothing to apply.
    InheritedMessage(Message.Message);
    if (THintInfo* info = Message.HintInfo())
        Clvclutils::ApplyUnicodeHint(*info, TGraphicControl::GetHint(), FParts.Options().Button.Hint);
}

// Reached from SetCaption through SetText, after the wide caption has been stored, so the new text
// is the one searched. MultiLine needs a CR LF pair and plain text: "Save\r\nAs" sets it, while
// "Save As", a lone line feed or an HTML caption clears it. SetIsHTML works the flag out by the
// same rule, and the two must stay in step.
void TCustomClGraphicButton::CMTextChanged(TMessage&) {
    FParts.Set(KELVOR_PART(State.Push.MultiLine),
               !FCore.Options().IsHTML && FParts.Options().Button.Caption.find(u"\r\n") != WideString::npos,
               "CMTextChanged", pcNone);
    FParts.Changed("CMTextChanged");
}

void TCustomClGraphicButton::SetShortcutsEnabled(bool Value) {
    // The accelerator's underline shows only with shortcuts.
    FParts.Set(KELVOR_PART(Options.ShortcutsEnabled), Value, "SetShortcutsEnabled");
}

// ----- Face ------------------------------------------------------------------------------------------

void TCustomClGraphicButton::SetAlignment(TAlignment Value) {
    // No kind of change is named in this and the similar setters below, so the default of
    // FParts.Set applies.
    FParts.Set(KELVOR_PART(Options.Push.Alignment), Value, "SetAlignment");
}

void TCustomClGraphicButton::SetLayout(TButtonLayout Value) {
    FParts.Set(KELVOR_PART(Options.Push.Layout), Value, "SetLayout");
}

void TCustomClGraphicButton::SetMargin(int32_t Value) {
    // A value below -1 is dropped without a word and the old margin stays; -1 itself is allowed
    // and is the published default.
    if (Value >= -1) FParts.Set(KELVOR_PART(Options.Push.Margin), Value, "SetMargin");
}

void TCustomClGraphicButton::SetSpacing(int32_t Value) {
    FParts.Set(KELVOR_PART(Options.Push.Spacing), Value, "SetSpacing");
}

void TCustomClGraphicButton::SetShowGlyph(bool Value) {
    FParts.Set(KELVOR_PART(Options.Push.ShowGlyph), Value, "SetShowGlyph");
}

void TCustomClGraphicButton::SetShowText(bool Value) {
    FParts.Set(KELVOR_PART(Options.Push.ShowText), Value, "SetShowText");
}

void TCustomClGraphicButton::SetAdjustSpaceForGlyph(bool Value) {
    FParts.Set(KELVOR_PART(Options.Push.AdjustSpaceForGlyph), Value, "SetAdjustSpaceForGlyph");
}

void TCustomClGraphicButton::SetImageIsAlphaBlended(bool Value) {
    FParts.Set(KELVOR_PART(Options.Push.ImageIsAlphaBlended), Value, "SetImageIsAlphaBlended");
}

void TCustomClGraphicButton::SetShowBorder(bool Value) {
    FParts.Set(KELVOR_PART(Options.Push.ShowBorder), Value, "SetShowBorder");
}

void TCustomClGraphicButton::SetUseArrow(bool Value) {
    FParts.Set(KELVOR_PART(Options.Push.UseArrow), Value, "SetUseArrow");
}

void TCustomClGraphicButton::SetShadowsUseCustom(bool Value) {
    FParts.Set(KELVOR_PART(Options.Push.ShadowsUseCustom), Value, "SetShadowsUseCustom");
}

void TCustomClGraphicButton::SetShadowFollowsColor(bool Value) {
    FParts.Set(KELVOR_PART(Options.Push.ShadowFollowsColor), Value, "SetShadowFollowsColor");
}

void TCustomClGraphicButton::SetTextDrawType(TClTextDrawType Value) {
    FParts.Set(KELVOR_PART(Options.Button.TextDrawType), Value, "SetTextDrawType");
}

void TCustomClGraphicButton::SetMoneyFlat(bool Value) {
    FParts.Set(KELVOR_PART(Options.Button.MoneyFlat), Value, "SetMoneyFlat");
}

void TCustomClGraphicButton::SetChangeDisabledText(bool Value) {
    // The option matters to the face only while the disabled look is showing, so at other times
    // the value is stored without a new layout.
    FParts.Set(KELVOR_PART(Options.Push.ChangeDisabledText), Value, "SetChangeDisabledText",
               FCore.LookState() == ebsDisabled ? pcLayout : pcNone);
}

void TCustomClGraphicButton::SetGlyph(TBitmap* Value) {
    // The pictures belong to the glyph held by the core, not to the option record, which is why
    // these setters forward instead of calling FParts.Set.
    FCore.SetGlyph(Value);
}

void TCustomClGraphicButton::SetNumGlyphs(TNumGlyphs Value) {
    FCore.SetNumGlyphs(Value);
}

void TCustomClGraphicButton::SetIcon(TIcon* Value) {
    FCore.SetIcon(Value);
}

void TCustomClGraphicButton::SetUseIcon(bool Value) {
    FCore.SetUseIcon(Value);
}

void TCustomClGraphicButton::SetTransparent(bool Value) {
    // An unchanged value ends here, with neither the style nor the face touched.
    if (!FParts.Set(KELVOR_PART(Options.Button.Transparent), Value, "SetTransparent", pcNone)) return;
    // Opaque or not before the repaint is asked: the parent then paints under the button, or not.
    UpdateOpaque();
    FParts.Changed("SetTransparent");
}

// The result rests on Transparent and on IsThemeApplied, so whatever changes one of them has to
// call this afterwards. SetTransparent, CreateThemeHandle and FreeThemeHandle do.
void TCustomClGraphicButton::UpdateOpaque() {
    // The parent paints under a button that is not opaque: a transparent one shows it, and so do the
    // transparent corners of a face drawn with the visual style.
    if (FParts.Options().Button.Transparent || IsThemeApplied())
        FControlStyle.Exclude(csOpaque);
    else
        FControlStyle.Include(csOpaque);
}

// ----- Image lists -----------------------------------------------------------------------------------

void TCustomClGraphicButton::SetImageList(TCustomImageList* Value) {
    FCore.SetImages(Value);
}

void TCustomClGraphicButton::SetHotImages(TCustomImageList* Value) {
    FCore.SetHotImages(Value);
}

void TCustomClGraphicButton::SetDownImages(TCustomImageList* Value) {
    FCore.SetDownImages(Value);
}

void TCustomClGraphicButton::SetDisabledImages(TCustomImageList* Value) {
    FCore.SetDisabledImages(Value);
}

void TCustomClGraphicButton::SetImageIndex(int32_t Value) {
    FCore.SetImageIndex(Value);
}

void TCustomClGraphicButton::SetUseImageList(bool Value) {
    FCore.SetUseImageList(Value);
}

// ----- Frame -----------------------------------------------------------------------------------------

void TCustomClGraphicButton::SetFlat(bool Value) {
    FCore.SetFlat(Value);
}

void TCustomClGraphicButton::SetOldStyled(bool Value) {
    FCore.SetOldStyled(Value);
}

void TCustomClGraphicButton::SetThinFrame(bool Value) {
    FCore.SetThinFrame(Value, Focused());
}

void TCustomClGraphicButton::SetMoneyFlatActiveColor(TColor Value) {
    // MoneyFlatChange picks the kind of change from the present options. The three flat colours
    // share it, and the form stores them only while MoneyFlat is on.
    FParts.Set(KELVOR_PART(Options.Button.MoneyFlatActiveColor), Value, "SetMoneyFlatActiveColor",
               Clbtnctl::MoneyFlatChange(FParts.Options().Button));
}

void TCustomClGraphicButton::SetMoneyFlatInactiveColor(TColor Value) {
    FParts.Set(KELVOR_PART(Options.Button.MoneyFlatInactiveColor), Value, "SetMoneyFlatInactiveColor",
               Clbtnctl::MoneyFlatChange(FParts.Options().Button));
}

void TCustomClGraphicButton::SetMoneyFlatDownColor(TColor Value) {
    FParts.Set(KELVOR_PART(Options.Button.MoneyFlatDownColor), Value, "SetMoneyFlatDownColor",
               Clbtnctl::MoneyFlatChange(FParts.Options().Button));
}

void TCustomClGraphicButton::SetShadowBtnHighlight(TColor Value) {
    // As with the flat colours, the kind of change is chosen from the options, here by
    // ShadowChange for all three shadow colours.
    FParts.Set(KELVOR_PART(Options.Push.ShadowBtnHighlight), Value, "SetShadowBtnHighlight",
               Clpopbtn::ShadowChange(FParts.Options().Push));
}

void TCustomClGraphicButton::SetShadowBtnShadow(TColor Value) {
    FParts.Set(KELVOR_PART(Options.Push.ShadowBtnShadow), Value, "SetShadowBtnShadow",
               Clpopbtn::ShadowChange(FParts.Options().Push));
}

void TCustomClGraphicButton::SetShadowBtnDkShadow(TColor Value) {
    FParts.Set(KELVOR_PART(Options.Push.ShadowBtnDkShadow), Value, "SetShadowBtnDkShadow",
               Clpopbtn::ShadowChange(FParts.Options().Push));
}

void TCustomClGraphicButton::SetBackgroundDrawBorder(bool Value) {
    // The option concerns the border around a Background picture, so with an empty one the value
    // is only stored.
    FParts.Set(KELVOR_PART(Options.Push.BackgroundDrawBorder), Value, "SetBackgroundDrawBorder",
               FBackground->GetEmpty() ? pcNone : pcLayout);
}

// The pictures are copied in. The button shows a new Background at once (it also decides whether the
// frame is drawn), a new DownBackground while it shows pressed.
void TCustomClGraphicButton::SetBackground(TBitmap* Value) {
    // The bitmap is a member of the button, not a field of the options, so it is changed inside
    // Mutate and the change is announced by hand. There is no test for an equal picture: assigning
    // the same one again still announces it.
    FParts.Mutate("SetBackground", pcNone, [&] {
        FBackground->Assign(Value);
        FParts.Changed("SetBackground");
    });
}

void TCustomClGraphicButton::SetDownBackground(TBitmap* Value) {
    FParts.Mutate("SetDownBackground", pcNone, [&] {
        FDownBackground->Assign(Value);
        // While the button is not pressed the new picture is only kept, since nothing on the face
        // uses it yet.
        if (FCore.PressedIn(FCore.LookState())) FParts.Changed("SetDownBackground");
    });
}

// ----- Visual style ----------------------------------------------------------------------------------

void TCustomClGraphicButton::SetUseXPThemes(bool Value) {
    // Set stands first in the test, so the wish is stored even where visual styles are not
    // available; in that case no handle is opened or closed. Changed comes last so that the new
    // face is worked out with the handles already in place.
    if (!FParts.Set(KELVOR_PART(Options.UseXPThemes), Value, "SetUseXPThemes", pcNone) ||
        !Cluxtheme::ThemesAvailable)
        return;
    if (Value)
        CreateThemeHandle();
    else
        FreeThemeHandle();
    FParts.Changed("SetUseXPThemes");
}

// Opens both handles into a local pair and stores them in one step, so the state never holds a new
// button handle beside an old arrow handle. Handles already in the state are overwritten without
// being closed, so the caller must have freed them, as WMThemeChanged does. Where visual styles
// are missing an empty pair is stored. Nothing is announced here; that is left to the caller.
void TCustomClGraphicButton::CreateThemeHandle() {
    TClGraphicButtonThemes themes;
    if (Cluxtheme::ThemesAvailable && Cluxtheme::OpenThemeData != nullptr) {
        themes.Button = Cluxtheme::OpenThemeData(nullptr, GetThemedClassName().c_str());
        themes.Arrow = Cluxtheme::OpenThemeData(nullptr, GetArrowThemedClassName().c_str());
    }
    FParts.Set(KELVOR_PART(State.Themes), themes, "CreateThemeHandle", pcNone);
    // The handles must be in the state by now, because UpdateOpaque asks IsThemeApplied, which
    // reads them there.
    if (Cluxtheme::ThemesAvailable && Cluxtheme::OpenThemeData != nullptr) UpdateOpaque();
}

// Closes whichever handles are open and empties the pair, so a second call, such as the
// destructor's after styles were switched off, finds nulls and closes nothing.
void TCustomClGraphicButton::FreeThemeHandle() {
    // A reference into the state, so the handles have to be closed before the Set below clears
    // them.
    const TClGraphicButtonThemes& themes = FParts.State().Themes;
    if (Cluxtheme::ThemesAvailable && Cluxtheme::CloseThemeData != nullptr)
        for (HTHEME theme : {themes.Button, themes.Arrow})
            if (theme != nullptr) Cluxtheme::CloseThemeData(theme);
    FParts.Set(KELVOR_PART(State.Themes), TClGraphicButtonThemes(), "FreeThemeHandle", pcNone);
    UpdateOpaque();
}

void TCustomClGraphicButton::WMThemeChanged(TMessage& Message) {
    if (Cluxtheme::ThemesAvailable && FParts.Options().UseXPThemes) {
        // Handles opened under the previous theme no longer fit, so they are closed and opened
        // again, in that order, before the change is announced.
        FreeThemeHandle();
        CreateThemeHandle();
        FParts.Changed("WMThemeChanged");
    }
    Message.Result = 1;
}

// Both handles must be open. If the theme knows only one of the two classes, the button counts as
// not themed at all, which keeps face and arrow in the same style.
bool TCustomClGraphicButton::IsThemeApplied() const {
    const TClGraphicButtonThemes& themes = FParts.State().Themes;
    return FParts.Options().UseXPThemes && themes.Button != nullptr && themes.Arrow != nullptr &&
           Cluxtheme::QueryThemeData;
}

// The order of the tests is the order of precedence: disabled beats pressed, and pressed beats
// hot. A disabled button under the mouse gives 4, not 2.
int TCustomClGraphicButton::GetThemeStateID() {
    if (!GetEnabled()) return 4;
    if (FCore.Pressed()) return 3;
    if (FCore.Hot()) return 2;
    return 1;
}

// The arrow has its own rule for pressed: only ebsExclusive and ebsArrDown count, so a press on
// the face, ebsDown, does not give 3 here. Focus counts as hot for the arrow, which it does not
// for the face.
int TCustomClGraphicButton::GetArrowThemeStateID() {
    if (!GetEnabled()) return 4;
    if (FCore.State().State == ebsExclusive || FCore.State().State == ebsArrDown) return 3;
    if (FCore.Hot() || Focused()) return 2;
    return 1;
}

int32_t TCustomClGraphicButton::GetArrowSize() {
    // The canvas of a control without a window draws on its parent's window, so with no parent
    // there is no device context to measure with and the fixed width is used. The same happens
    // without an arrow theme or when the call fails.
    if (FParts.State().Themes.Arrow != nullptr && Cluxtheme::GetThemePartSize != nullptr &&
        GetParent() != nullptr) {
        SIZE size{};
        if (SUCCEEDED(Cluxtheme::GetThemePartSize(FParts.State().Themes.Arrow, GetCanvas()->GetHandle(),
                                                  GetArrowThemePartID(), GetArrowThemeStateID(), nullptr,
                                                  TS_TRUE, &size)))
            return size.cx;
    }
    return 13;
}

void TCustomClGraphicButton::DrawThemedBackground(TCanvas* Canvas) {
    // A transparent button leaves the background to its parent, so the theme must not paint over
    // it.
    if (FParts.Options().Button.Transparent || Cluxtheme::DrawThemeBackground == nullptr) return;
    const RECT r = GetClientRect();
    Cluxtheme::DrawThemeBackground(FParts.State().Themes.Button, Canvas->GetHandle(), GetThemePartID(), 0, &r,
                                   nullptr);
}

// ----- Down and group --------------------------------------------------------------------------------

void TCustomClGraphicButton::SetIsSwitch(bool Value) {
    // This and the next three setters store values that are read when the button is pressed or
    // clicked. They do not alter the face, hence pcNone.
    FParts.Set(KELVOR_PART(Options.Push.IsSwitch), Value, "SetIsSwitch", pcNone);
}

void TCustomClGraphicButton::SetClicksSuppressed(bool Value) {
    // While this is set, WndProc drops CN_COMMAND. The action link turns it on around a change of
    // the checked state.
    FParts.Set(KELVOR_PART(State.Push.ClicksSuppressed), Value, "SetClicksSuppressed", pcNone);
}

void TCustomClGraphicButton::SetCancel(bool Value) {
    FParts.Set(KELVOR_PART(Options.Push.Cancel), Value, "SetCancel", pcNone);
}

void TCustomClGraphicButton::SetModalResult(TModalResult Value) {
    FParts.Set(KELVOR_PART(Options.Push.ModalResult), Value, "SetModalResult", pcNone);
}

void TCustomClGraphicButton::SetGroupIndex(int32_t Value) {
    FCore.SetGroupIndex(Value);
}

void TCustomClGraphicButton::SetAllowAllUp(bool Value) {
    FCore.SetAllowAllUp(Value);
}

void TCustomClGraphicButton::CMButtonPressed(TMessage& Message) {
    // LParam is taken as a pointer to the sending control, so the message has meaning only inside
    // this process.
    FCore.ButtonPressed(static_cast<int32_t>(Message.WParam), reinterpret_cast<TControl*>(Message.LParam));
}

void TCustomClGraphicButton::CMEnabledChanged(TMessage& Message) {
    InheritedMessage(Message);
    // The graphic button works the disabled look out as it paints (LookState).
    FCore.EnabledChanged(false);
}

void TCustomClGraphicButton::CMFontChanged(TMessage& Message) {
    InheritedMessage(Message);
    FParts.Changed("CMFontChanged");
}

void TCustomClGraphicButton::CMColorChanged(TMessage& Message) {
    InheritedMessage(Message);
    FCore.FollowColor(GetColor());
}

void TCustomClGraphicButton::CMSysColorChange(TMessage& Message) {
    InheritedMessage(Message);
    // The layout step builds the look's image again.
    FParts.Changed("CMSysColorChange");
}

void TCustomClGraphicButton::IFMRepaintChildren(TMessage& Message) {
    InheritedMessage(Message);
    FParts.Changed("IFMRepaintChildren");
}

// ----- Mouse, clicks and the menu --------------------------------------------------------------------

void TCustomClGraphicButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    // When the core holds the press back, neither the inherited handling nor the core's own runs
    // for it, so no OnMouseDown is fired either.
    if (!FCore.PressGoesOn(X, Y)) return;
    TGraphicControl::MouseDown(Button, Shift, X, Y);
    FCore.MouseDown(Button, X, Y);
}

void TCustomClGraphicButton::MouseMove(TShiftState Shift, int X, int Y) {
    TGraphicControl::MouseMove(Shift, X, Y);
    FCore.MouseMove(X, Y);
}

void TCustomClGraphicButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TGraphicControl::MouseUp(Button, Shift, X, Y);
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

// Shared by a click on the face and one on the arrow. The form's modal result is set before any
// event fires, so a handler that sets another one has the last word. The arrow fires OnArrowClick
// alone; the face goes through the inherited Click, with its OnClick. Both end by offering the
// menu, after the handlers, so a handler can still change the menu that drops.
void TCustomClGraphicButton::AClick(bool IsArrow) {
    if (TCustomForm* form = Forms::GetParentForm(this)) form->SetModalResult(FCore.Options().ModalResult);
    if (IsArrow) {
        FCore.Play(FCore.Options().Sounds.ArrowClick);
        FParts.Fire(FParts.Events().OnArrowClick, "OnArrowClick", this);
    } else {
        FCore.Play(FCore.Options().Sounds.Click);
        TGraphicControl::Click();
        FParts.Changed("Click");
    }
    DoPullMenu(IsArrow);
}

void TCustomClGraphicButton::DoPullMenu(bool IsArrow) {
    // The utility window stands in as the menu's owner. What the menu sends to it comes back
    // through IntWndProc into WndProc.
    FCore.DropMenu(IsArrow, FUtilityWindow, true);
}

void TCustomClGraphicButton::ButtonClick() {
    FCore.ButtonClick();
}

void TCustomClGraphicButton::SetPullDownMenu(TPopupMenu* Value) {
    FCore.SetPullDownMenu(Value);
}

void TCustomClGraphicButton::SetDisableAutoPopup(bool Value) {
    // Read only when a menu is about to drop, as is the popup place below, so neither asks for a
    // repaint.
    FParts.Set(KELVOR_PART(Options.Push.DisableAutoPopup), Value, "SetDisableAutoPopup", pcNone);
}

void TCustomClGraphicButton::SetPopupPlace(TPopupPlace Value) {
    FParts.Set(KELVOR_PART(Options.Push.PopupPlace), Value, "SetPopupPlace", pcNone);
}

void TCustomClGraphicButton::TriggerImageNeededEvent(TObject* Sender, const TClFString& Src,
                                                     TBitmap*& Image) {
    // Cleared first, so that with no handler assigned, or one that sets nothing, the caller gets
    // null and not a stray pointer.
    Image = nullptr;
    FParts.Fire(FParts.Events().OnImageNeeded, "OnImageNeeded", Sender, Src, Image);
}

// Line breaks in the caption count only for plain text, so the flag is worked out again when the
// mode changes: turning HTML on clears it, and turning it off searches the caption anew. An
// unchanged value stops at the first test.
void TCustomClGraphicButton::SetIsHTML(bool Value) {
    if (!FCore.SetIsHTML(Value)) return;
    FParts.Set(KELVOR_PART(State.Push.MultiLine),
               !Value && FParts.Options().Button.Caption.find(u"\r\n") != WideString::npos, "SetIsHTML",
               pcNone);
}

void TCustomClGraphicButton::SetLinkColor(TColor Value) {
    FCore.SetLinkColor(Value);
}

void TCustomClGraphicButton::SetLinkStyle(TFontStyles Value) {
    FCore.SetLinkStyle(Value);
}

void TCustomClGraphicButton::TriggerLinkClickEvent(const TClFString& HRef) {
    FParts.Fire(FParts.Events().OnLinkClick, "OnLinkClick", this, HRef);
}

TRect TCustomClGraphicButton::CaptionRect() {
    // Goes through EnsureLayout instead of reading a stored rectangle, so a caller may ask before
    // the button has been painted.
    return FCore.EnsureLayout().Caption;
}

void TCustomClGraphicButton::SetSoundMap(TClSoundMap* Value) {
    FCore.SetSoundMap(Value);
}

void TCustomClGraphicButton::SetDownSound(const AnsiString& Value) {
    FParts.Set(KELVOR_PART(Options.Push.Sounds.Down), Value, "SetDownSound", pcNone);
}

void TCustomClGraphicButton::SetUpSound(const AnsiString& Value) {
    FParts.Set(KELVOR_PART(Options.Push.Sounds.Up), Value, "SetUpSound", pcNone);
}

void TCustomClGraphicButton::SetClickSound(const AnsiString& Value) {
    // AClick plays this name before OnClick runs; the arrow's sound below is used in its place for
    // a click on the arrow.
    FParts.Set(KELVOR_PART(Options.Push.Sounds.Click), Value, "SetClickSound", pcNone);
}

void TCustomClGraphicButton::SetArrowClickSound(const AnsiString& Value) {
    FParts.Set(KELVOR_PART(Options.Push.Sounds.ArrowClick), Value, "SetArrowClickSound", pcNone);
}

// Serves the button's own messages and those of the utility window alike. The special cases stand
// before the inherited dispatch because most of them end the message here.
void TCustomClGraphicButton::WndProc(TMessage& Message) {
    if (Message.Msg == TClPushButtonCore::MenuCancelMsg()) {
        FCore.MenuCancel();
        // The mouse-over looks go through the button's own leave.
        Perform(CM_MOUSELEAVE, 0, 0);
        return;
    }
    if (Message.Msg == WM_EXITMENULOOP) {
        // The core is given the utility window because that is the window the menu was dropped
        // with in DoPullMenu.
        Controls::Reported(this, [&] { FCore.ExitMenuLoop(Message, FUtilityWindow); });
        return;
    }
    if (Message.Msg == WM_QUERYENDSESSION) {
        // Windows asks this before it ends a session, and an answer of 0 refuses. The message is
        // answered here so that the hidden window does not hold up a shutdown.
        Message.Result = 1;
        return;
    }
    // Starts as false, so a message the core does not claim goes on to the normal handling.
    bool forwarded = false;
    Controls::Reported(this, [&] { forwarded = FCore.ForwardMenuMessage(Message); });
    if (forwarded) return;
    // A command that arrives while the action link is setting the checked state comes from that
    // change, not from the user, and must not run the click again.
    if (Message.Msg == CN_COMMAND && FCore.State().ClicksSuppressed) return;
    TGraphicControl::WndProc(Message);
}

// ----- Dialog keys -----------------------------------------------------------------------------------

bool TCustomClGraphicButton::KeysReachIt() const {
    if (!GetEnabled() || !GetVisible()) return false;
    for (const TWinControl* p = GetParent(); p != nullptr; p = p->GetParent())
        if (!p->GetEnabled()) return false;
    return GetParent() != nullptr && GetParent()->GetShowing();
}

void TCustomClGraphicButton::CMDialogKey(TWMKey& Message) {
    // Enter never clicks a graphic button; Escape clicks the cancel one, with shortcuts only.
    if (FParts.Options().ShortcutsEnabled && Message.CharCode() == VK_ESCAPE && FCore.Options().Cancel &&
        Controls::KeyDataToShiftState(Message.KeyData()) == TShiftState() && KeysReachIt()) {
        // Reached by a bare Escape only; Shift+Escape goes on to the inherited handler. The result
        // of 1 marks the key as used, so no other control acts on it.
        Click();
        Message.Result = 1;
        return;
    }
    InheritedMessage(Message.Message);
}

// Clicks when the typed character is the caption's accelerator, so S matches "&Save". The caption
// is converted because IsAccel is given ANSI text. A character that does not match, or a button
// that keys cannot reach, leaves the message to the inherited handler.
void TCustomClGraphicButton::CMDialogChar(TWMKey& Message) {
    if (FParts.Options().ShortcutsEnabled &&
        Menus::IsAccel(Message.CharCode(), Codepages::WideToAnsi(FParts.Options().Button.Caption)) &&
        KeysReachIt()) {
        Click();
        Message.Result = 1;
        return;
    }
    InheritedMessage(Message.Message);
}

// ----- Measuring -------------------------------------------------------------------------------------

void TCustomClGraphicButton::MeasureButton(bool AdjustHeight, TPoint& Size) {
    TCanvas* canvas = GetCanvas();
    // The font goes in before anything is measured, since the canvas may still hold another one
    // and the text width depends on it.
    canvas->GetFont()->Assign(GetFont());
    const bool themed = IsThemeApplied();
    HDC dc = canvas->GetHandle();
    int32_t arrow = 0;
    if (FCore.Options().UseArrow) {
        arrow = GetArrowSize();
        if (themed && Cluxtheme::GetThemeBackgroundExtent != nullptr) {
            // The push button's frame around a square as wide as the arrow.
            const RECT square{0, 0, arrow, arrow};
            RECT extent = square;
            Cluxtheme::GetThemeBackgroundExtent(FParts.State().Themes.Button, dc, GetThemePartID(),
                                                GetThemeStateID(), &square, &extent);
            // The arrow's width now includes the frame: a 13 pixel square with 3 pixels of frame
            // on each side counts as 19.
            arrow = extent.Width();
        }
    }
    // Without a theme the frame takes 2 pixels on each side, so a button of 75 by 25 leaves 71 by
    // 21.
    TRect content = Types::Rect(0, 0, GetWidth() - 4, GetHeight() - 4);
    if (themed && Cluxtheme::GetThemeBackgroundContentRect != nullptr) {
        const RECT bounds{0, 0, GetWidth(), GetHeight()};
        RECT c = bounds;
        Cluxtheme::GetThemeBackgroundContentRect(FParts.State().Themes.Button, dc, GetThemePartID(),
                                                 GetThemeStateID(), &bounds, &c);
        content = TRect(c);
        // A theme that reports the whole button as content leaves no room for a frame, so the same
        // 2 pixels a side are taken off.
        if (content == TRect(bounds)) Types::InflateRect(content, -2, -2);
        // Only the size matters from here on, so the rectangle is moved to the origin.
        content = Types::Rect(0, 0, content.Width(), content.Height());
    }
    // With AdjustHeight the measuring starts from the present content height, otherwise from 0.
    int32_t height = AdjustHeight ? content.Height() : 0;
    TClButtonFace face;
    face.Caption = FParts.Options().Button.Caption;
    face.Layout = FCore.Options().Layout;
    face.Margin = FCore.Options().Margin;
    face.Spacing = FCore.Options().Spacing;
    face.ShowGlyph = FCore.Options().ShowGlyph;
    face.ShowText = FCore.Options().ShowText;
    face.MultiLine = FCore.State().MultiLine;
    face.ArrowWidth = arrow;
    face.UseThemes = false;
    face.Theme = FParts.State().Themes.Button;
    face.PartId = GetThemePartID();
    face.StateId = GetThemeStateID();
    face.IsHTML = FCore.Options().IsHTML;
    const int32_t width = FCore.Glyph()->CalcButtonWidth(canvas, height, face);
    // Adds back what the frame took. On an unthemed button of 75 by 25 the difference is 4 each
    // way, so contents of 60 by 21 give 64 by 25.
    Size = TPoint{width + (GetWidth() - content.Width()), height + (GetHeight() - content.Height())};
}

// ----- Actions ---------------------------------------------------------------------------------------

TActionLinkClass TCustomClGraphicButton::GetActionLinkClass() {
    return ActionLinkClass<TClGraphicButtonActionLink>();
}

void TCustomClGraphicButton::ActionChange(TObject* Sender, bool CheckDefaults) {
    TGraphicControl::ActionChange(Sender, CheckDefaults);
    // With no action returned, the image index and Down stay as they are.
    if (TAction* a = Clbtnctl::TakeFromAction(this, Sender, CheckDefaults)) {
        // While being read, a picture or a Down the form stored stays.
        if (!CheckDefaults || GetImageIndex() == -1) SetImageIndex(a->GetImageIndex());
        // With CheckDefaults set, a button that is already down stays down whatever the action
        // says; one that is up takes the action's checked state.
        if (!CheckDefaults || !GetDown()) SetDown(a->GetChecked());
    }
}

// Carries the action's checked state to the button without letting it count as a click. Nothing
// happens unless the checked state is linked.
void TClGraphicButtonActionLink::SetChecked(bool Value) {
    if (!IsCheckedLinked()) return;
    FButtonClient->SetClicksSuppressed(true);
    // Restores the flag on every way out, an exception included; left on, it would make the button
    // ignore CN_COMMAND from then on.
    TScopeExit restore([this] { FButtonClient->SetClicksSuppressed(false); });
    FButtonClient->SetChecked(Value);
}

void TClGraphicButtonActionLink::SetImageIndex(int Value) {
    if (FButtonClient != nullptr) FButtonClient->SetImageIndex(Value);
}

// ----- Published properties --------------------------------------------------------------------------

namespace {

// The shadow colours are stored only when they are the button's own (not worked out from its colour).
bool StoresGraphicShadows(TObject* O) {
    // The cast is unchecked. It holds because the function is handed only to properties of
    // TClGraphicButton.
    const TClPushButtonOptions& o = static_cast<TClGraphicButton*>(O)->GetCore().Options();
    return o.ShadowsUseCustom && !o.ShadowFollowsColor;
}

} // namespace

// Lists what a form can store for the button. A value equal to its default is not written, so each
// default has to match what a new button starts with, as clBtnFace for Color matches the
// constructor. If the two drift apart, a stored form loads with the wrong value.
const TClassInfo& TClGraphicButton::ClassTypeInfo() {
    using P = TClGraphicButton;
    static const TClassInfo info(
        "TClGraphicButton", &TGraphicControl::ClassTypeInfo(),
        {TypInfo::Property("Caption", &P::GetCaption, &P::SetCaption)
             .SetStoredIf(Actnlist::StoredUnlessLinked<&TActionLink::IsCaptionLinked>),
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
             // The flat colours have no default to compare with, so MoneyFlat decides: while it is
             // off they are left out of the form.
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
    // Runs during static initialisation, before any form is read. ClassTypeInfo builds its table
    // on first use, so the order in which source files are initialised does not matter to it.
    Classes::RegisterClasses({&TClGraphicButton::ClassTypeInfo()});
    return true;
}();

} // namespace
