// The control library's push button (unit Clpopbtn): a windowed button with a caption, painted by the
// library's glyph engine on a raised face that sinks while it is pressed. A click copies ModalResult to
// the parent form; as the form's default button it answers Enter, as its cancel button Escape, and the
// accelerator of its caption (Alt and the letter) clicks it.
//
// What it offers here is the plain push button that dialogs of the library need; its switches, menus,
// pictures and looks come later. The published settings DrawDefaultFrame, ShowFocus, NumGlyphs,
// ImageIndex and LinkStyle are stored with their defaults.
//
//     auto* ok = new TClPopupButton(Form);
//     ok->SetParent(Form);
//     ok->SetCaption("OK");
//     ok->SetDefault(true);
//     ok->SetModalResult(mrOk);
#pragma once

#include "controls/standard/clpopbtn.h"
#include "platform/gui/controls.h"

#include <memory>

// What the button does and shows.
struct TClPopupButtonOptions {
    bool Default = false;
    bool Cancel = false;
    TModalResult ModalResult = mrNone;
    bool DrawDefaultFrame = false;
    bool ShowFocus = true;
    TFontStyles LinkStyle{fsUnderline};
    bool operator==(const TClPopupButtonOptions&) const = default;
};

// The mouse and focus state: the left button went down on the button and has not come up (Tracking),
// the face shows pressed (Down: tracking with the mouse over the button, or Space held), and whether the
// button is the form's current default (it has the focus, or it is Default and no other button has it).
struct TClPopupButtonState {
    bool Tracking = false;
    bool Down = false;
    bool SpaceDown = false;
    bool Active = false;
    bool operator==(const TClPopupButtonState&) const = default;
};

class TCustomClPopupButton : public TCustomControl {
    KELVOR_MESSAGES(TCustomClPopupButton, TCustomControl)

public:
    explicit TCustomClPopupButton(TComponent* AOwner);
    ~TCustomClPopupButton() override;
    AnsiString ClassName() const override { return "TCustomClPopupButton"; }

    // The parent form's ModalResult becomes the button's (when it is not mrNone), then OnClick.
    void Click() override;

    const TClPopupButtonOptions& GetOptions() const { return FOptions; }
    const TClPopupButtonState& GetState() const { return FState; }
    TClButtonGlyph* GetButtonGlyph() const { return FGlyph.get(); }
    bool GetDefault() const { return FOptions.Default; }
    // The parent form recomputes which button is its default.
    void SetDefault(bool Value);
    bool GetCancel() const { return FOptions.Cancel; }
    void SetCancel(bool Value) { FOptions.Cancel = Value; }
    TModalResult GetModalResult() const { return FOptions.ModalResult; }
    void SetModalResult(TModalResult Value) { FOptions.ModalResult = Value; }
    bool GetDrawDefaultFrame() const { return FOptions.DrawDefaultFrame; }
    void SetDrawDefaultFrame(bool Value);
    bool GetShowFocus() const { return FOptions.ShowFocus; }
    void SetShowFocus(bool Value);
    TNumGlyphs GetNumGlyphs() const { return FGlyph->GetNumGlyphs(); }
    // Clamped to 1..4.
    void SetNumGlyphs(TNumGlyphs Value);
    int32_t GetImageIndex() const { return FGlyph->GetImageIndex(); }
    void SetImageIndex(int32_t Value);
    TFontStyles GetLinkStyle() const { return FOptions.LinkStyle; }
    void SetLinkStyle(TFontStyles Value);
    // Whether the button is the form's current default.
    bool GetActive() const { return FState.Active; }

protected:
    void Paint() override;
    void CreateWnd() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void KeyDown(uint16_t& Key, TShiftState Shift) override;
    void KeyUp(uint16_t& Key, TShiftState Shift) override;
    void CMDialogKey(TWMKey& Message);
    void CMDialogChar(TWMKey& Message);
    void CMFocusChanged(TMessage& Message);
    void CMTextChanged(TMessage& Message);
    void CMEnabledChanged(TMessage& Message);
    void CMEnter(TMessage& Message);
    void CMExit(TMessage& Message);

private:
    void SetDown(bool Value);
    TClPopupButtonOptions FOptions;
    TClPopupButtonState FState;
    std::unique_ptr<TClButtonGlyph> FGlyph;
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
