// The control library's windowed push button (unit Clpopbtn). Beyond a plain push button it can stay
// down (a switch, or one of a group of exclusive buttons with the same GroupIndex), drop a pull-down
// menu from its face or from a separate arrow part at its right, show a glyph bitmap, an icon or
// image-list pictures (with their own lists for the hot, down and disabled looks), draw a flat, thin,
// old-styled or money-flat face over its colour, a bitmap, the image form's background or what its parent
// shows under it, play the sounds of a sound map, and act as the dialog's default or cancel button: a
// click copies ModalResult to the parent form, Enter clicks the default button and Escape the cancel
// button, and the accelerator of the caption (Alt and the letter) clicks it.
//
// Its fields are in its parts: the settings, links and state it shares with the graphic button (worked on
// by its TClPushButtonCore, clpopbtn_core.h) beside what only a windowed button has (default and focus
// looks), the face's layout and its events. The caption, hint and money-flat look are the windowed
// button base's (clbtnctl.h).
//
//     auto* ok = new TClPopupButton(Form);
//     ok->SetParent(Form);
//     ok->SetCaption(u"OK");
//     ok->SetDefault(true);
//     ok->SetModalResult(mrOk);
//     auto* tools = new TClPopupButton(Form);
//     tools->SetUseArrow(true);          // the arrow part drops the menu, the face clicks
//     tools->SetPullDownMenu(menu);
#pragma once

#include "controls/foundation/htmlrender.h"
#include "controls/standard/clbtnctl.h"
#include "controls/standard/clpopbtn_core.h"

#include <memory>

class TImgFormChangeLink;

// What the published properties choose: the settings both buttons have (Push), the components the
// button refers to (Links), and the default and focus looks only a windowed button has.
struct TClPopupButtonOptions {
    TClPushButtonOptions Push;
    TClPushButtonLinks Links;
    bool Default = false;
    bool DrawDefaultFrame = false;
    bool DrawFocusFrame = false;
    bool ShowFocus = true;
    bool operator==(const TClPopupButtonOptions&) const = default;
};

// The state both buttons have (Push), whether the button is the form's current default (it has the
// focus, or it is Default and no other button has it), whether Space pushed its face (its release then
// clicks), and the arrow part's visual-style data.
struct TClPopupButtonState {
    TClPushButtonState Push;
    bool ActiveDefault = false;
    bool SpacePushed = false;
    HTHEME ArrowTheme = nullptr;
    bool operator==(const TClPopupButtonState&) const = default;
};

using TClPopupButtonParts =
    TControlParts<TClPopupButtonOptions, TClPopupButtonState, TClPushButtonLayout, TClPushButtonEvents>;

class TCustomClPopupButton : public TClButtonControl, public TClPushButtonHost {
    KELVOR_MESSAGES(TCustomClPopupButton, TClButtonControl)

public:
    explicit TCustomClPopupButton(TComponent* AOwner);
    ~TCustomClPopupButton() override;
    AnsiString ClassName() const override { return "TCustomClPopupButton"; }

    // The parent form's ModalResult becomes the button's, then OnClick: a face click.
    void Click() override;
    // A click with visible feedback: the face shows pressed for 25 ms first.
    virtual void ButtonClick();
    void Loaded() override;
    // Every repaint lays the face out again (the font, the size or the caption may have changed).
    void Invalidate() override;

    // --- Named parts ---
    const TClPopupButtonParts& GetParts() const { return FParts; }
    const TClPopupButtonOptions& GetOptions() const { return FParts.Options(); }
    const TClPopupButtonState& GetState() const { return FParts.State(); }
    const TClPushButtonCore& GetCore() const { return FCore; }
    TClButtonGlyph* GetButtonGlyph() const { return FCore.Glyph(); }
    bool GetChecked() override { return FCore.State().Down; }
    void SetChecked(bool Value) override { SetDown(Value); }
    // While set, CN_COMMAND is not handled: the action link is changing Down.
    void SetClicksSuppressed(bool Value);

    // --- Face ---
    TAlignment GetAlignment() const { return FCore.Options().Alignment; }
    void SetAlignment(TAlignment Value);
    TButtonLayout GetLayout() const { return FCore.Options().Layout; }
    void SetLayout(TButtonLayout Value);
    int32_t GetMargin() const { return FCore.Options().Margin; }
    // Values below -1 are ignored.
    void SetMargin(int32_t Value);
    int32_t GetSpacing() const { return FCore.Options().Spacing; }
    void SetSpacing(int32_t Value);
    TBitmap* GetGlyph() const { return FCore.Glyph()->GetGlyph(); }
    void SetGlyph(TBitmap* Value);
    TNumGlyphs GetNumGlyphs() const { return FCore.Glyph()->GetNumGlyphs(); }
    // At most 4; while the form loads the value waits for Loaded.
    void SetNumGlyphs(TNumGlyphs Value);
    TIcon* GetIcon() const { return FCore.Glyph()->GetIcon(); }
    void SetIcon(TIcon* Value);
    bool GetUseIcon() const { return FCore.Options().UseIcon; }
    void SetUseIcon(bool Value);
    TCustomImageList* GetImages() const { return FCore.Links().Images; }
    // A first list switches UseImageList on (not while loading); removing it switches it off.
    void SetImages(TCustomImageList* Value);
    TCustomImageList* GetHotImages() const { return FCore.Links().HotImages; }
    void SetHotImages(TCustomImageList* Value);
    TCustomImageList* GetDownImages() const { return FCore.Links().DownImages; }
    void SetDownImages(TCustomImageList* Value);
    TCustomImageList* GetDisabledImages() const { return FCore.Links().DisabledImages; }
    void SetDisabledImages(TCustomImageList* Value);
    int32_t GetImageIndex() const { return FCore.Glyph()->GetImageIndex(); }
    void SetImageIndex(int32_t Value);
    bool GetUseImageList() const { return FCore.Options().UseImageList; }
    void SetUseImageList(bool Value) override;
    bool GetImageIsAlphaBlended() const { return FCore.Options().ImageIsAlphaBlended; }
    void SetImageIsAlphaBlended(bool Value);
    bool GetShowGlyph() const { return FCore.Options().ShowGlyph; }
    void SetShowGlyph(bool Value);
    bool GetShowText() const { return FCore.Options().ShowText; }
    void SetShowText(bool Value);
    bool GetAdjustSpaceForGlyph() const { return FCore.Options().AdjustSpaceForGlyph; }
    void SetAdjustSpaceForGlyph(bool Value);
    bool GetChangeDisabledText() const { return FCore.Options().ChangeDisabledText; }
    void SetChangeDisabledText(bool Value);

    // --- Down, switch and group ---
    bool GetDown() const { return FCore.State().Down; }
    void SetDown(bool Value) { FCore.SetDown(Value); }
    int32_t GetGroupIndex() const { return FCore.Options().GroupIndex; }
    void SetGroupIndex(int32_t Value);
    bool GetAllowAllUp() const { return FCore.Options().AllowAllUp; }
    void SetAllowAllUp(bool Value);
    bool GetIsSwitch() const { return FCore.Options().IsSwitch; }
    void SetIsSwitch(bool Value);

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
    bool GetShowFocus() const { return FParts.Options().ShowFocus; }
    void SetShowFocus(bool Value);
    bool GetUseArrow() const { return FCore.Options().UseArrow; }
    virtual void SetUseArrow(bool Value);
    bool GetDrawDefaultFrame() const { return FParts.Options().DrawDefaultFrame; }
    void SetDrawDefaultFrame(bool Value);
    bool GetDrawFocusFrame() const { return FParts.Options().DrawFocusFrame; }
    void SetDrawFocusFrame(bool Value);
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
    TCustomClImageForm* GetImageForm() const { return FCore.Links().ImageForm; }
    void SetImageForm(TCustomClImageForm* Value);
    // The arrow part's width: 13 without a visual style.
    int32_t GetArrowSize() override;

    // --- Dialog ---
    bool GetDefault() const { return FParts.Options().Default; }
    // The parent form recomputes which button is its default.
    void SetDefault(bool Value);
    bool GetCancel() const { return FCore.Options().Cancel; }
    void SetCancel(bool Value);
    TModalResult GetModalResult() const { return FCore.Options().ModalResult; }
    void SetModalResult(TModalResult Value);
    // Whether the button is the form's current default.
    bool GetActive() const { return FParts.State().ActiveDefault; }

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
    TPopupMenu* GetLinkPopupMenu() const { return FCore.Links().LinkPopupMenu; }
    void SetLinkPopupMenu(TPopupMenu* Value);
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

protected:
    TActionLinkClass GetActionLinkClass() override;
    // The button base's action change; then the image index and Down from a TAction.
    void ActionChange(TObject* Sender, bool CheckDefaults) override;
    void AClick(bool IsArrow) override;
    bool ButtonThemed() override { return IsThemeApplied(); }
    TClPushButtonCore& ButtonCore() override { return FCore; }
    void TriggerLinkClickEvent(const TClFString& HRef) override;
    void TriggerImageNeededEvent(TObject* Sender, const TClFString& Src, TBitmap*& Image) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void WndProc(TMessage& Message) override;
    void CreateWnd() override;
    void CreateThemeHandle() override;
    void FreeThemeHandle() override;
    // The layout step before a paint (the platform runs it): the paint only draws.
    void LayOutUpdateArea(const TRect& Area) override;
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    // The default look follows the focus: on.
    void SetButtonStyle(bool ADefault);
    // Keys the button handles itself; false for the others.
    bool IntKeyDown(uint16_t Key, TShiftState Shift);
    // Space let go clicks the button whose face it pushed (a key-up of a press made elsewhere does not).
    void IntKeyUp(uint16_t Key, TShiftState Shift);
    // Enter, or Space let go: a switch toggles Down (going up when it clears), a group button is
    // selected as a click of the mouse selects it, another button goes up; then the click.
    void KeyClick();
    void DoLinkPopup(TPoint P);

    void CMMouseEnter(TMessage& Message);
    void CMMouseLeave(TMessage& Message);
    void CMEnter(TMessage& Message);
    void CMExit(TMessage& Message);
    void WMKeyDown(TWMKey& Message);
    void WMKeyUp(TWMKey& Message);
    void WMLButtonDblClk(TMessage& Message);
    void CMEnabledChanged(TMessage& Message);
    void CMButtonPressed(TMessage& Message);
    void CMDialogKey(TWMKey& Message);
    void CMFontChanged(TMessage& Message);
    void CMTextChanged(TMessage& Message);
    void CMColorChanged(TMessage& Message);
    void CMSysColorChange(TMessage& Message);
    void IFMRepaintChildren(TMessage& Message);
    void WMGetDlgCode(TMessage& Message);
    void CMFocusChanged(TMessage& Message);
    void CNCommand(TMessage& Message);
    void WMContextMenu(TMessage& Message);

private:
    void ImageFormChange(TObject* Sender);
    bool Designing() const { return ComponentState().Contains(csDesigning); }
    bool Loading() const {
        return ComponentState().Contains(csLoading) || ComponentState().Contains(csReading);
    }
    // Painting steps (clpopbtn_button_paint.cpp).
    // The one-pixel default or focus frame is drawn around the face.
    bool FrameAroundFace();
    // What the face in Look is laid out from: what the paint draws and the link hit test hits.
    TClFaceRequest LayoutRequest(TClButtonState Look) override;
    // The window's canvas (none before the window exists).
    TCanvas* LayoutCanvas() override;
    int ThemedState(TClButtonState Look);
    TClFrameLook FrameLook(TClButtonState Look);
    void PaintBackground(TCanvas* Canvas, bool Pressed);
    void PaintThemedFrame(TCanvas* Canvas, const TClPushButtonLayout& Layout, TClButtonState Look);

    TClPopupButtonParts FParts{this};
    TClPushButtonCore FCore{this, this, FParts};
    // The pictures the published Background and DownBackground are copied into.
    std::unique_ptr<TBitmap> FBackground;
    std::unique_ptr<TBitmap> FDownBackground;
    std::unique_ptr<TImgFormChangeLink> FImageFormLink;
};

// The link of a popup button: Down changes without the click the button's command would make, and the
// image index.
class TClPopupButtonActionLink : public TClButtonActionLink {
public:
    using TClButtonActionLink::TClButtonActionLink;
    AnsiString ClassName() const override { return "TClPopupButtonActionLink"; }
    void SetChecked(bool Value) override;
    void SetImageIndex(int Value) override;
};

class TClPopupButton : public TCustomClPopupButton {
    KELVOR_PUBLISHED(TClPopupButton)

public:
    using TCustomClPopupButton::TCustomClPopupButton;
    AnsiString ClassName() const override { return "TClPopupButton"; }

protected:
    // A press first gives the button the focus when it can take it and is a tab stop.
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
};
