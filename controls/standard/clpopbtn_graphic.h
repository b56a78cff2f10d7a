// The control library's graphic button (unit Clpopbtn): the popup button without a window. It has the
// popup button's settings, states, switches and groups, sounds, image lists and pull-down menu (their
// rules run in its TClPushButtonCore, shared with the popup button: graphic and popup buttons of one
// parent and group release each other), but takes no focus and no keys: it answers its caption's
// accelerator and, as the form's cancel button, Escape only while ShortcutsEnabled is set and it is
// enabled and shown, and Enter never. Its pull-down menu is owned by a hidden utility window that hands
// the menu's messages to the button. MeasureButton tells the size that picture, caption and frame need.
//
//     auto* b = new TClGraphicButton(Form);
//     b->SetParent(Form);
//     b->SetCaption(u"&Tools");
//     b->SetUseArrow(true);
//     b->SetPullDownMenu(menu);
//     TPoint size;
//     b->MeasureButton(false, size);      // the width and height it needs
#pragma once

#include "controls/standard/clbtnctl.h"
#include "controls/standard/clpopbtn_core.h"
#include "platform/gui/actnlist.h"
#include "platform/gui/uxtheme.h"

#include <memory>

// What the published properties choose: the caption, hint and money-flat look a windowed button has in
// its base (Button), the settings both buttons have (Push), the components the button refers to (Links),
// and what only the graphic button has.
struct TClGraphicButtonOptions {
    TClButtonControlOptions Button;
    TClPushButtonOptions Push;
    TClPushButtonLinks Links;
    bool ShortcutsEnabled = false; // the caption's accelerator and Escape (with Cancel) click it
    bool UseXPThemes = true;
    bool operator==(const TClGraphicButtonOptions&) const = default;
};

// The visual-style data it holds open: push button ("BUTTON") and drop-down arrow ("COMBOBOX").
struct TClGraphicButtonThemes {
    HTHEME Button = nullptr;
    HTHEME Arrow = nullptr;
    bool operator==(const TClGraphicButtonThemes&) const = default;
};

// The state both buttons have (Push) and the visual-style data.
struct TClGraphicButtonState {
    TClPushButtonState Push;
    TClGraphicButtonThemes Themes;
    bool operator==(const TClGraphicButtonState&) const = default;
};

using TClGraphicButtonParts =
    TControlParts<TClGraphicButtonOptions, TClGraphicButtonState, TClPushButtonLayout, TClPushButtonEvents>;

class TCustomClGraphicButton : public TGraphicControl, public TClPushButtonHost {
    KELVOR_MESSAGES(TCustomClGraphicButton, TGraphicControl)

public:
    explicit TCustomClGraphicButton(TComponent* AOwner);
    ~TCustomClGraphicButton() override;
    AnsiString ClassName() const override { return "TCustomClGraphicButton"; }

    // A face click: the parent form's ModalResult becomes the button's, then OnClick and the menu.
    void Click() override;
    // A click with visible feedback: the face shows pressed for 25 ms first.
    virtual void ButtonClick();
    void Loaded() override;
    void WndProc(TMessage& Message) override;
    // Every repaint lays the face out again (the font, the size or the caption may have changed).
    void Invalidate() override;
    // The size (X width, Y height) the button needs for its picture, caption, margins, arrow part and
    // frame; with AdjustHeight the picture is fitted to the present height.
    void MeasureButton(bool AdjustHeight, TPoint& Size);

    // --- Named parts ---
    const TClGraphicButtonParts& GetParts() const { return FParts; }
    const TClButtonControlOptions& GetButtonOptions() const { return FParts.Options().Button; }
    const TClGraphicButtonOptions& GetOptions() const { return FParts.Options(); }
    const TClGraphicButtonThemes& GetThemes() const { return FParts.State().Themes; }
    const TClPushButtonCore& GetCore() const { return FCore; }
    TClButtonGlyph* GetButtonGlyph() const { return FCore.Glyph(); }
    // The hidden window that owns the pull-down menu.
    HWND GetUtilityWindow() const { return FUtilityWindow; }

    // --- Caption and hint ---
    const WideString& GetCaption() const { return FParts.Options().Button.Caption; }
    // The framework's ANSI text follows (CM_TEXTCHANGED when it changes).
    void SetCaption(const WideString& Value);
    const WideString& GetHint() const { return FParts.Options().Button.Hint; }
    // The framework's hint becomes the packed Unicode hint.
    void SetHint(const WideString& Value);
    bool GetShortcutsEnabled() const { return FParts.Options().ShortcutsEnabled; }
    void SetShortcutsEnabled(bool Value);

    // --- Face ---
    TAlignment GetAlignment() const { return FCore.Options().Alignment; }
    void SetAlignment(TAlignment Value);
    TButtonLayout GetLayout() const { return FCore.Options().Layout; }
    virtual void SetLayout(TButtonLayout Value);
    int32_t GetMargin() const { return FCore.Options().Margin; }
    // Values below -1 are ignored.
    virtual void SetMargin(int32_t Value);
    int32_t GetSpacing() const { return FCore.Options().Spacing; }
    virtual void SetSpacing(int32_t Value);
    TBitmap* GetGlyph() const { return FCore.Glyph()->GetGlyph(); }
    void SetGlyph(TBitmap* Value);
    TNumGlyphs GetNumGlyphs() const { return FCore.Glyph()->GetNumGlyphs(); }
    // At most 4; while the form loads the value waits for Loaded.
    void SetNumGlyphs(TNumGlyphs Value);
    bool GetShowGlyph() const { return FCore.Options().ShowGlyph; }
    virtual void SetShowGlyph(bool Value);
    bool GetShowText() const { return FCore.Options().ShowText; }
    virtual void SetShowText(bool Value);
    bool GetAdjustSpaceForGlyph() const { return FCore.Options().AdjustSpaceForGlyph; }
    void SetAdjustSpaceForGlyph(bool Value);
    bool GetChangeDisabledText() const { return FCore.Options().ChangeDisabledText; }
    void SetChangeDisabledText(bool Value);
    TIcon* GetIcon() const { return FCore.Glyph()->GetIcon(); }
    void SetIcon(TIcon* Value);
    bool GetUseIcon() const { return FCore.Options().UseIcon; }
    virtual void SetUseIcon(bool Value);
    TCustomImageList* GetImages() const { return FCore.Links().Images; }
    // A first list switches UseImageList on (not while loading); removing it switches it off.
    virtual void SetImageList(TCustomImageList* Value);
    void SetImages(TCustomImageList* Value) { SetImageList(Value); }
    TCustomImageList* GetHotImages() const { return FCore.Links().HotImages; }
    void SetHotImages(TCustomImageList* Value);
    TCustomImageList* GetDownImages() const { return FCore.Links().DownImages; }
    void SetDownImages(TCustomImageList* Value);
    TCustomImageList* GetDisabledImages() const { return FCore.Links().DisabledImages; }
    void SetDisabledImages(TCustomImageList* Value);
    int32_t GetImageIndex() const { return FCore.Glyph()->GetImageIndex(); }
    virtual void SetImageIndex(int32_t Value);
    bool GetUseImageList() const { return FCore.Options().UseImageList; }
    void SetUseImageList(bool Value) override;
    bool GetImageIsAlphaBlended() const { return FCore.Options().ImageIsAlphaBlended; }
    void SetImageIsAlphaBlended(bool Value);
    bool GetTransparent() const { return FParts.Options().Button.Transparent; }
    // A transparent button shows its parent's painting under it.
    virtual void SetTransparent(bool Value);
    TClTextDrawType GetTextDrawType() const { return FParts.Options().Button.TextDrawType; }
    void SetTextDrawType(TClTextDrawType Value);

    // --- Frame ---
    bool GetFlat() const { return FCore.Options().Flat; }
    virtual void SetFlat(bool Value);
    bool GetOldStyled() const { return FCore.Options().OldStyled; }
    // Refused while Flat is set.
    void SetOldStyled(bool Value);
    bool GetThinFrame() const { return FCore.Options().ThinFrame; }
    void SetThinFrame(bool Value);
    bool GetShowBorder() const { return FCore.Options().ShowBorder; }
    void SetShowBorder(bool Value);
    bool GetUseArrow() const { return FCore.Options().UseArrow; }
    virtual void SetUseArrow(bool Value);
    bool GetMoneyFlat() const { return FParts.Options().Button.MoneyFlat; }
    void SetMoneyFlat(bool Value);
    TColor GetMoneyFlatActiveColor() const { return FParts.Options().Button.MoneyFlatActiveColor; }
    void SetMoneyFlatActiveColor(TColor Value);
    TColor GetMoneyFlatInactiveColor() const { return FParts.Options().Button.MoneyFlatInactiveColor; }
    void SetMoneyFlatInactiveColor(TColor Value);
    TColor GetMoneyFlatDownColor() const { return FParts.Options().Button.MoneyFlatDownColor; }
    void SetMoneyFlatDownColor(TColor Value);
    bool GetShadowsUseCustom() const { return FCore.Options().ShadowsUseCustom; }
    void SetShadowsUseCustom(bool Value);
    bool GetShadowFollowsColor() const { return FCore.Options().ShadowFollowsColor; }
    void SetShadowFollowsColor(bool Value);
    TColor GetShadowBtnHighlight() const { return FCore.Options().ShadowBtnHighlight; }
    void SetShadowBtnHighlight(TColor Value);
    TColor GetShadowBtnShadow() const { return FCore.Options().ShadowBtnShadow; }
    void SetShadowBtnShadow(TColor Value);
    TColor GetShadowBtnDkShadow() const { return FCore.Options().ShadowBtnDkShadow; }
    void SetShadowBtnDkShadow(TColor Value);
    TBitmap* GetBackground() const { return FBackground.get(); }
    void SetBackground(TBitmap* Value);
    TBitmap* GetDownBackground() const { return FDownBackground.get(); }
    void SetDownBackground(TBitmap* Value);
    bool GetBackgroundDrawBorder() const { return FCore.Options().BackgroundDrawBorder; }
    void SetBackgroundDrawBorder(bool Value);

    // --- Visual style ---
    bool GetUseXPThemes() const { return FParts.Options().UseXPThemes; }
    void SetUseXPThemes(bool Value);
    // Drawn with the visual style: UseXPThemes, both theme data open and the style active.
    bool IsThemeApplied() const;

    // --- Down, switch and group ---
    bool GetDown() const { return FCore.State().Down; }
    void SetDown(bool Value) { FCore.SetDown(Value); }
    virtual bool GetChecked() { return FCore.State().Down; }
    virtual void SetChecked(bool Value) { SetDown(Value); }
    // While set, CN_COMMAND is not handled: the action link is changing Down.
    void SetClicksSuppressed(bool Value);
    int32_t GetGroupIndex() const { return FCore.Options().GroupIndex; }
    void SetGroupIndex(int32_t Value);
    bool GetAllowAllUp() const { return FCore.Options().AllowAllUp; }
    void SetAllowAllUp(bool Value);
    bool GetIsSwitch() const { return FCore.Options().IsSwitch; }
    void SetIsSwitch(bool Value);
    bool GetCancel() const { return FCore.Options().Cancel; }
    void SetCancel(bool Value);
    TModalResult GetModalResult() const { return FCore.Options().ModalResult; }
    void SetModalResult(TModalResult Value);

    // --- Pull-down menu ---
    TPopupMenu* GetPullDownMenu() const { return FCore.Links().PullDownMenu; }
    // A menu clears DisableAutoPopup; none sets it.
    void SetPullDownMenu(TPopupMenu* Value);
    bool GetDisableAutoPopup() const { return FCore.Options().DisableAutoPopup; }
    void SetDisableAutoPopup(bool Value);
    TPopupPlace GetPopupPlace() const { return FCore.Options().PopupPlace; }
    void SetPopupPlace(TPopupPlace Value);
    const TNotifyEvent& GetOnArrowClick() const { return FParts.Events().OnArrowClick.Get(); }
    void SetOnArrowClick(TNotifyEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnArrowClick), std::move(Value), "SetOnArrowClick");
    }

    // --- HTML caption ---
    bool GetIsHTML() const { return FCore.Options().IsHTML; }
    void SetIsHTML(bool Value);
    TColor GetLinkColor() const { return FCore.Options().LinkColor; }
    virtual void SetLinkColor(TColor Value);
    TFontStyles GetLinkStyle() const { return FCore.Options().LinkStyle; }
    virtual void SetLinkStyle(TFontStyles Value);
    TClHTMLRender* GetRender() const { return FCore.Render(); }
    // The caption's rectangle on the face as it is laid out now (links are hit there).
    TRect CaptionRect();
    const TClHTMLImageNeededEvent& GetOnImageNeeded() const { return FParts.Events().OnImageNeeded.Get(); }
    void SetOnImageNeeded(TClHTMLImageNeededEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnImageNeeded), std::move(Value), "SetOnImageNeeded");
    }
    const TClHTMLLinkClickEvent& GetOnLinkClick() const { return FParts.Events().OnLinkClick.Get(); }
    void SetOnLinkClick(TClHTMLLinkClickEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnLinkClick), std::move(Value), "SetOnLinkClick");
    }

    // --- Sounds ---
    TClSoundMap* GetSoundMap() const { return FCore.Links().SoundMap; }
    void SetSoundMap(TClSoundMap* Value);
    AnsiString GetDownSound() const { return FCore.Options().Sounds.Down; }
    void SetDownSound(const AnsiString& Value);
    AnsiString GetUpSound() const { return FCore.Options().Sounds.Up; }
    void SetUpSound(const AnsiString& Value);
    AnsiString GetClickSound() const { return FCore.Options().Sounds.Click; }
    void SetClickSound(const AnsiString& Value);
    AnsiString GetArrowClickSound() const { return FCore.Options().Sounds.ArrowClick; }
    void SetArrowClickSound(const AnsiString& Value);

    // --- What the host answers the core ---
    int32_t GetArrowSize() override;
    // Always false: a graphic button never has the focus.
    virtual bool Focused() { return false; }

protected:
    TActionLinkClass GetActionLinkClass() override;
    // The control's action change; then Checked from a TCustomAction (with CheckDefaults only while the
    // button is not checked) and, from a TAction whatever CheckDefaults says, the enabled state,
    // visibility, the hint and caption as Unicode text, the image index and Down.
    void ActionChange(TObject* Sender, bool CheckDefaults) override;
    void AClick(bool IsArrow) override;
    bool ButtonThemed() override { return IsThemeApplied(); }
    void TriggerLinkClickEvent(const TClFString& HRef) override;
    void TriggerImageNeededEvent(TObject* Sender, const TClFString& Src, TBitmap*& Image) override;
    TClPushButtonCore& ButtonCore() override { return FCore; }
    // Opens the menu for a click: below, right of or above the button, owned by the utility window.
    virtual void DoPullMenu(bool IsArrow);
    virtual int GetThemePartID() { return 1; }
    virtual int GetThemeStateID();
    virtual WideString GetThemedClassName() { return u"BUTTON"; }
    virtual int GetArrowThemePartID() { return 1; }
    virtual int GetArrowThemeStateID();
    virtual WideString GetArrowThemedClassName() { return u"COMBOBOX"; }
    virtual void DrawThemedBackground(TCanvas* Canvas);
    virtual void CreateThemeHandle();
    virtual void FreeThemeHandle();
    void Notification(TComponent* AComponent, TOperation Operation) override;
    // The layout step before a paint (the platform runs it): the paint only draws.
    void LayOutUpdateArea(const TRect& Area) override;
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

    void CMEnabledChanged(TMessage& Message);
    void CMButtonPressed(TMessage& Message);
    void CMDialogKey(TWMKey& Message);
    void CMDialogChar(TWMKey& Message);
    void CMFontChanged(TMessage& Message);
    void CMTextChanged(TMessage& Message);
    void CMColorChanged(TMessage& Message);
    void CMSysColorChange(TMessage& Message);
    void CMMouseEnter(TMessage& Message);
    void CMMouseLeave(TMessage& Message);
    void WMThemeChanged(TMessage& Message);
    void CMHintShow(TCMHintShow& Message);
    void IFMRepaintChildren(TMessage& Message);

private:
    // The utility window's messages go to the button's window method.
    void IntWndProc(TMessage& Message);
    // csOpaque while neither transparent nor drawn with the visual style.
    void UpdateOpaque();
    // Whether a dialog key or the accelerator may click the button: it is enabled and shown, and what it
    // stands on is enabled and showing (a disabled or hidden button does nothing).
    bool KeysReachIt() const;
    bool Loading() const {
        return ComponentState().Contains(csLoading) || ComponentState().Contains(csReading);
    }
    // Painting steps (clpopbtn_graphic_paint.cpp).
    int ThemedFaceState(TClButtonState Look);
    // What the face in Look is laid out from: what the paint draws and the link hit test hits.
    TClFaceRequest LayoutRequest(TClButtonState Look) override;
    // The canvas the button paints on (none without a parent).
    TCanvas* LayoutCanvas() override;
    // What the core's classic frame is drawn from.
    TClFrameLook FrameLook(TClButtonState Look);
    void PaintBackground(TCanvas* Canvas, bool Pressed);
    void PaintThemedFrame(TCanvas* Canvas, const TClPushButtonLayout& Layout, TClButtonState Look);

    TClGraphicButtonParts FParts{this};
    TClPushButtonCore FCore{this, this, FParts};
    // The hidden window that owns the pull-down menu (made with the button, gone with it).
    HWND FUtilityWindow = nullptr;
    // The pictures the published Background and DownBackground are copied into.
    std::unique_ptr<TBitmap> FBackground;
    std::unique_ptr<TBitmap> FDownBackground;
};

// The link of a graphic button: the shared links of the library's buttons; Down changes without the
// click the button's command would make.
class TClGraphicButtonActionLink : public TClButtonLinkOf<TControlActionLink, TCustomClGraphicButton> {
public:
    using TClButtonLinkOf::TClButtonLinkOf;
    AnsiString ClassName() const override { return "TClGraphicButtonActionLink"; }
    void SetChecked(bool Value) override;
    void SetImageIndex(int Value) override;
};

class TClGraphicButton : public TCustomClGraphicButton {
    KELVOR_PUBLISHED(TClGraphicButton)

public:
    using TCustomClGraphicButton::TCustomClGraphicButton;
    AnsiString ClassName() const override { return "TClGraphicButton"; }
};
