// The common base of the control library's windowed buttons (unit Clbtnctl): a Unicode caption, an
// abstract checked state, a transparent mode, the caption's draw type, the money-flat colours and a
// Unicode hint kept in the packed Unicode hint format that the library's hint window unpacks. It paints
// nothing itself; its descendant, the popup button, does.
//
// A transparent button shows what its parent painted under it. When a control repaints part of the
// parent it may tell the parent's other controls so with ParentControlRepaintedMessage (WParam points to
// the repainted rectangle in parent coordinates, LParam is the control that repainted); a transparent
// button over that rectangle repaints its share at once.
//
// The base keeps these in its own parts (GetButtonParts); a descendant keeps its fields in parts of its
// own (clpopbtn_button.h).
//
//     class TMyButton : public TClButtonControl {
//         bool GetChecked() override { return FParts.State().Checked; }
//         void SetChecked(bool Value) override { FParts.Set(KELVOR_PART(State.Checked), Value, "SetChecked");
//         }
//     };
#pragma once

#include "controls/foundation/clvclutils.h"
#include "controls/foundation/clxpthemedcontrol.h"
#include "platform/gui/actnlist.h"
#include "platform/gui/controlparts.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/sysutils.h"

// What every windowed button of the library shows besides its own look.
struct TClButtonControlOptions {
    bool Transparent = false;
    TClTextDrawType TextDrawType = tdtNormal;
    WideString Caption;
    WideString Hint; // the Unicode hint; the framework's ANSI hint holds its packed form
    bool MoneyFlat = false;
    TColor MoneyFlatActiveColor = TColor(0);
    TColor MoneyFlatInactiveColor = TColor(0);
    TColor MoneyFlatDownColor = TColor(0);
    bool operator==(const TClButtonControlOptions&) const = default;
};

// The window's UI state: whether focus rectangles and accelerator underlines are drawn. Both start set
// and the button never clears them.
struct TClButtonUIState {
    bool DrawFocus = true;
    bool DrawAccel = true;
    bool operator==(const TClButtonUIState&) const = default;
};

using TClButtonControlParts = TControlParts<TClButtonControlOptions, TClButtonUIState>;

class TClButtonControl : public TClXPThemedControl {
    KELVOR_MESSAGES(TClButtonControl, TClXPThemedControl)

public:
    explicit TClButtonControl(TComponent* AOwner);
    ~TClButtonControl() override;
    AnsiString ClassName() const override { return "TClButtonControl"; }

    const TClButtonControlParts& GetButtonParts() const { return FButtonParts; }
    const TClButtonControlOptions& GetButtonOptions() const { return FButtonParts.Options(); }

    // The Unicode caption. Setting a different text sends the button CM_TEXTCHANGED; the same text again
    // sends nothing.
    const WideString& GetCaption() const { return FButtonParts.Options().Caption; }
    void SetCaption(const WideString& Value);
    // An ANSI caption, widened through the code page.
    void SetCaption(const AnsiString& Value);
    void SetCaption(const char* Value) { SetCaption(AnsiString(Value)); }
    // The Unicode hint; the framework's hint becomes its packed form (ANSI text, NUL, UTF-16 text, then
    // the bytes 00 00 FE FF).
    const WideString& GetHint() const { return FButtonParts.Options().Hint; }
    void SetHint(const WideString& Value);

    virtual bool GetChecked() = 0;
    virtual void SetChecked(bool Value) = 0;

    bool GetTransparent() const { return FButtonParts.Options().Transparent; }
    // Recreates the window: WS_EX_TRANSPARENT follows the flag, and csOpaque its opposite.
    virtual void SetTransparent(bool Value);
    TClTextDrawType GetTextDrawType() const { return FButtonParts.Options().TextDrawType; }
    void SetTextDrawType(TClTextDrawType Value);
    bool GetMoneyFlat() const { return FButtonParts.Options().MoneyFlat; }
    void SetMoneyFlat(bool Value);
    TColor GetMoneyFlatActiveColor() const { return FButtonParts.Options().MoneyFlatActiveColor; }
    void SetMoneyFlatActiveColor(TColor Value);
    TColor GetMoneyFlatInactiveColor() const { return FButtonParts.Options().MoneyFlatInactiveColor; }
    void SetMoneyFlatInactiveColor(TColor Value);
    TColor GetMoneyFlatDownColor() const { return FButtonParts.Options().MoneyFlatDownColor; }
    void SetMoneyFlatDownColor(TColor Value);

    bool GetUIStateDrawFocus() const;
    bool GetUIStateDrawAccel() const;

protected:
    void WndProc(TMessage& Message) override;
    void CreateParams(TCreateParams& Params) override;
    WideString GetThemedClassName() override { return u"BUTTON"; }
    TActionLinkClass GetActionLinkClass() override;
    // The windowed control's action change; then Checked from a TCustomAction (with CheckDefaults only
    // while the button is not checked) and, from a TAction whatever CheckDefaults says, the enabled
    // state, visibility, help context and the hint and caption as Unicode text.
    void ActionChange(TObject* Sender, bool CheckDefaults) override;

    void CMDialogChar(TWMKey& Message);
    void WMMove(TWMMove& Message);
    void WMUpdateUIState(TMessage& Message);
    void WMChangeUIState(TMessage& Message);
    void CMHintShow(TCMHintShow& Message);

private:
    // A transparent button repaints its share of a parent's area another control repainted.
    void ParentControlRepainted(const TMessage& Message);

    TClButtonControlParts FButtonParts{this};
};

// What the links of the library's buttons share, for a client of class Client over the framework's link
// Base: the caption and hint compared and set as Unicode text (the framework's texts of the button are
// not what it shows, and a text set on the button itself ends the link), the checked state, and an
// image index that always follows the action.
template <typename Base, typename Client> class TClButtonLinkOf : public Base {
public:
    explicit TClButtonLinkOf(TObject* AClient) : Base(AClient) { TClButtonLinkOf::AssignClient(AClient); }

    bool IsCaptionLinked() override {
        return this->TActionLink::IsCaptionLinked() &&
               FButtonClient->GetCaption() == Codepages::AnsiToWide(this->CustomAction()->GetCaption());
    }
    bool IsHintLinked() override {
        return this->TActionLink::IsHintLinked() &&
               FButtonClient->GetHint() == Codepages::AnsiToWide(this->CustomAction()->GetHint());
    }
    bool IsCheckedLinked() override {
        return Base::IsCheckedLinked() && FButtonClient->GetChecked() == this->CustomAction()->GetChecked();
    }
    bool IsImageIndexLinked() override { return true; }
    void SetCaption(const AnsiString& Value) override {
        if (IsCaptionLinked()) FButtonClient->SetCaption(Codepages::AnsiToWide(Value));
        Base::SetCaption(Value);
    }
    void SetHint(const AnsiString& Value) override {
        if (IsHintLinked()) FButtonClient->SetHint(Codepages::AnsiToWide(Value));
        Base::SetHint(Value);
    }

protected:
    // A client of another class raises EInvalidCast.
    void AssignClient(TObject* AClient) override {
        Base::AssignClient(AClient);
        FButtonClient = dynamic_cast<Client*>(AClient);
        if (FButtonClient == nullptr) throw EInvalidCast("Invalid class typecast");
    }
    Client* FButtonClient = nullptr;
};

// The link of a windowed button: the shared links of the library's buttons and the help context of the
// windowed control's link.
class TClButtonActionLink : public TClButtonLinkOf<TWinControlActionLink, TClButtonControl> {
public:
    using TClButtonLinkOf::TClButtonLinkOf;
    AnsiString ClassName() const override { return "TClButtonActionLink"; }
    void SetChecked(bool Value) override;
};

namespace Clbtnctl {

// How a change of a money-flat colour shows: repainted while the money-flat look is on, else not at all.
TPartChange MoneyFlatChange(const TClButtonControlOptions& Options);

// What the library's buttons take from an action beyond the framework's: Checked from a TCustomAction,
// and from a TAction the enabled state, visibility and the hint and caption as Unicode text. With
// CheckDefaults (the button or its action is being read) each is taken only where the button still has
// its default: a value the form stored differs from the action's (a linked one is not stored), and it
// stays as stored. Answers the TAction, null for any other sender.
template <typename B> TAction* TakeFromAction(B* Button, TObject* Sender, bool CheckDefaults) {
    auto* custom = dynamic_cast<TCustomAction*>(Sender);
    if (custom == nullptr) return nullptr;
    if (!CheckDefaults || !Button->GetChecked()) Button->SetChecked(custom->GetChecked());
    auto* a = dynamic_cast<TAction*>(Sender);
    if (a == nullptr) return nullptr;
    if (!CheckDefaults || Button->GetEnabled()) Button->SetEnabled(a->GetEnabled());
    if (!CheckDefaults || Button->GetVisible()) Button->SetVisible(a->GetVisible());
    if (!CheckDefaults || Button->GetHint().empty()) Button->SetHint(Codepages::AnsiToWide(a->GetHint()));
    if (!CheckDefaults || Button->GetCaption().empty())
        Button->SetCaption(Codepages::AnsiToWide(a->GetCaption()));
    return a;
}

// The registered message "Cl - Parent control repainted" (never 0): a control that repainted part of
// its parent sends it to the parent's other windowed controls.
UINT ParentControlRepaintedMessage();
// Sends ParentControlRepaintedMessage to every windowed control of Sender's parent but Sender, for the
// rectangle Repainted (in the parent's client coordinates).
void NotifyParentRepainted(TControl* Sender, const TRect& Repainted);

} // namespace Clbtnctl
