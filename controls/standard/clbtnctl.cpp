// The windowed button base: caption, hint, transparency, money-flat colours, the caption's accelerator
// and the transparent repaint after a sibling repainted the parent.
#include "controls/standard/clbtnctl.h"

#include "controls/foundation/clstrutils.h"
#include "controls/foundation/cltools.h"
#include "platform/gui/menus.h"
#include "platform/rtl/codepages.h"

// Handles the state and messages that windowed buttons share, leaving the drawing and the checked
// state to descendants. Values are kept in FButtonParts; a changed caption goes on as
// CM_TEXTCHANGED, a changed transparency rebuilds the window, and the look options let the parts
// redraw. An action reaches the button as a whole through ActionChange and property by property
// through TClButtonActionLink. Between siblings, NotifyParentRepainted sends a registered message
// that WndProc picks up, and a transparent button then redraws the part that overlaps.
const TMessageTable& TClButtonControl::ClassMessages() {
    using B = TClButtonControl;
    static const TMessageTable t(&TClXPThemedControl::ClassMessages(),
                                 {KELVOR_ON(CM_DIALOGCHAR, B::CMDialogChar), KELVOR_ON(WM_MOVE, B::WMMove),
                                  KELVOR_ON(WM_UPDATEUISTATE, B::WMUpdateUIState),
                                  KELVOR_ON(WM_CHANGEUISTATE, B::WMChangeUIState),
                                  KELVOR_ON(CM_HINTSHOW, B::CMHintShow)});
    return t;
}

TClButtonControl::TClButtonControl(TComponent* AOwner) : TClXPThemedControl(AOwner) {
    // The framework must not copy the component's name into the caption.
    FControlStyle.Exclude(csSetCaption);
    SetColor(clBtnFace);
    GetFont()->SetColor(clBtnText);
}

TClButtonControl::~TClButtonControl() = default;

void TClButtonControl::SetCaption(const WideString& Value) {
    // Descendants repaint on CM_TEXTCHANGED.
    if (FButtonParts.Set(KELVOR_PART(Options.Caption), Value, "SetCaption", pcNone))
        Perform(CM_TEXTCHANGED, 0, 0);
}

void TClButtonControl::SetCaption(const AnsiString& Value) {
    // Widened first, so the Unicode setter's comparison decides here too whether CM_TEXTCHANGED is
    // sent.
    SetCaption(Codepages::AnsiToWide(Value));
}

void TClButtonControl::SetHint(const WideString& Value) {
    FButtonParts.Set(KELVOR_PART(Options.Hint), Value, "SetHint", pcNone);
    // Done even when the text is unchanged, so the framework's packed copy agrees with the option
    // after every call.
    TClXPThemedControl::SetHint(Clstrutils::CreateUnicodeHintString(Value));
}

// ----- Actions ---------------------------------------------------------------------------------------

TActionLinkClass TClButtonControl::GetActionLinkClass() {
    return ActionLinkClass<TClButtonActionLink>();
}

void TClButtonControl::ActionChange(TObject* Sender, bool CheckDefaults) {
    TClXPThemedControl::ActionChange(Sender, CheckDefaults);
    // Runs after the inherited change, so the Unicode caption and hint are set last.
    TAction* a = Clbtnctl::TakeFromAction(this, Sender, CheckDefaults);
    // With CheckDefaults a help context of 0 counts as not set: a button holding 0 takes the
    // action's 12, while one holding 5 keeps it. An action that is not a TAction gives null and
    // leaves the value alone.
    if (a != nullptr && (!CheckDefaults || GetHelpContext() == 0)) SetHelpContext(a->GetHelpContext());
}

void TClButtonActionLink::SetChecked(bool Value) {
    // The link holds only while button and action agree. If the button was checked on its own
    // while the action is not, later changes of the action pass it by.
    if (IsCheckedLinked()) FButtonClient->SetChecked(Value);
}

// ----- Appearance ------------------------------------------------------------------------------------

void TClButtonControl::SetTransparent(bool Value) {
    if (!FButtonParts.Set(KELVOR_PART(Options.Transparent), Value, "SetTransparent", pcNone)) return;
    // An opaque control promises to fill its whole area, which a transparent one does not. The
    // style and the option are both set before the window is rebuilt, because CreateParams reads
    // the option.
    if (Value)
        FControlStyle.Exclude(csOpaque);
    else
        FControlStyle.Include(csOpaque);
    RecreateWnd();
}

void TClButtonControl::CreateParams(TCreateParams& Params) {
    TClXPThemedControl::CreateParams(Params);
    // The bit is cleared as well as set, so the option decides whatever the inherited parameters
    // held.
    if (FButtonParts.Options().Transparent)
        Params.ExStyle |= WS_EX_TRANSPARENT;
    else
        Params.ExStyle &= ~DWORD(WS_EX_TRANSPARENT);
}

void TClButtonControl::SetTextDrawType(TClTextDrawType Value) {
    FButtonParts.Set(KELVOR_PART(Options.TextDrawType), Value, "SetTextDrawType");
}

void TClButtonControl::SetMoneyFlat(bool Value) {
    FButtonParts.Set(KELVOR_PART(Options.MoneyFlat), Value, "SetMoneyFlat");
}

void TClButtonControl::SetMoneyFlatActiveColor(TColor Value) {
    // While MoneyFlat is off the colour is stored without a redraw; switching MoneyFlat on later
    // brings its own change and shows it.
    FButtonParts.Set(KELVOR_PART(Options.MoneyFlatActiveColor), Value, "SetMoneyFlatActiveColor",
                     Clbtnctl::MoneyFlatChange(FButtonParts.Options()));
}

void TClButtonControl::SetMoneyFlatInactiveColor(TColor Value) {
    FButtonParts.Set(KELVOR_PART(Options.MoneyFlatInactiveColor), Value, "SetMoneyFlatInactiveColor",
                     Clbtnctl::MoneyFlatChange(FButtonParts.Options()));
}

void TClButtonControl::SetMoneyFlatDownColor(TColor Value) {
    FButtonParts.Set(KELVOR_PART(Options.MoneyFlatDownColor), Value, "SetMoneyFlatDownColor",
                     Clbtnctl::MoneyFlatChange(FButtonParts.Options()));
}

bool TClButtonControl::GetUIStateDrawFocus() const {
    // Windows before 2000 has no UI state to hide these cues, so they count as shown there.
    return Cltools::IsWin2000Up ? FButtonParts.State().DrawFocus : true;
}

bool TClButtonControl::GetUIStateDrawAccel() const {
    return Cltools::IsWin2000Up ? FButtonParts.State().DrawAccel : true;
}

void TClButtonControl::WMUpdateUIState(TMessage& Message) {
    // DefaultHandler goes straight to the default processing, past any handler in the base
    // classes' tables.
    DefaultHandler(Message);
}

void TClButtonControl::WMChangeUIState(TMessage& Message) {
    DefaultHandler(Message);
}

void TClButtonControl::WMMove(TWMMove& Message) {
    InheritedMessage(Message.Message);
    // What shows through the button moved with it.
    if (FButtonParts.Options().Transparent) Repaint();
}

void TClButtonControl::CMHintShow(TCMHintShow& Message) {
    InheritedMessage(Message.Message);
    // The base GetHint is named explicitly because this class's own GetHint hides it and returns
    // the Unicode text, while the packed form is needed here as well.
    if (THintInfo* info = Message.HintInfo())
        Clvclutils::ApplyUnicodeHint(*info, TClXPThemedControl::GetHint(), FButtonParts.Options().Hint);
}

void TClButtonControl::CMDialogChar(TWMKey& Message) {
    // A caption "&Save" answers to S. A button that cannot take the focus, such as a disabled one,
    // lets the character pass on.
    if (Menus::IsAccel(Message.CharCode(), Codepages::WideToAnsi(FButtonParts.Options().Caption)) &&
        CanFocus()) {
        Click();
        // A non-zero result marks the character as handled, so the search for a matching control
        // stops.
        Message.Result = 1;
        return;
    }
    InheritedMessage(Message.Message);
}

void TClButtonControl::WndProc(TMessage& Message) {
    TClXPThemedControl::WndProc(Message);
    // The number is known only at run time, so it is compared here and not listed in
    // ClassMessages.
    if (Message.Msg == Clbtnctl::ParentControlRepaintedMessage()) ParentControlRepainted(Message);
}

void TClButtonControl::ParentControlRepainted(const TMessage& Message) {
    if (!FButtonParts.Options().Transparent || Message.LParam == reinterpret_cast<LPARAM>(this) ||
        Message.WParam == 0 || !HandleAllocated())
        return;
    // The rectangle belongs to the sender and is valid only during this call; the pointer must not
    // be kept.
    const TRect& repainted = *reinterpret_cast<const TRect*>(Message.WParam);
    TRect common;
    if (!Types::IntersectRect(common, repainted, GetBoundsRect())) return;
    // From parent to button coordinates: for a button at (100, 50) sized 80 by 25 and a repaint of
    // (0, 0)-(120, 60), the overlap (100, 50)-(120, 60) becomes (0, 0)-(20, 10).
    Types::OffsetRect(common, -GetLeft(), -GetTop());
    Windows::InvalidateRect(GetHandle(), &common, true);
    // Paints now, without waiting for the message queue to run empty.
    Windows::UpdateWindow(GetHandle());
}

namespace Clbtnctl {

TPartChange MoneyFlatChange(const TClButtonControlOptions& Options) {
    return Options.MoneyFlat ? pcLayout : pcNone;
}

UINT ParentControlRepaintedMessage() {
    // Windows gives the same number for the same text, so senders and receivers must agree on this
    // string exactly.
    static const UINT message = Windows::RegisterWindowMessage("Cl - Parent control repainted");
    return message;
}

void NotifyParentRepainted(TControl* Sender, const TRect& Repainted) {
    TWinControl* parent = Sender != nullptr ? Sender->GetParent() : nullptr;
    if (parent == nullptr) return;
    // This copy lives until the loop ends. Perform returns only after the sibling has handled the
    // message, so a pointer to it is enough; a posted message would outlive it.
    TRect r = Repainted;
    for (int i = 0; i < parent->GetControlCount(); ++i) {
        // Controls without a window of their own fail the cast and are skipped.
        auto* sibling = dynamic_cast<TWinControl*>(parent->GetControls(i));
        if (sibling != nullptr && sibling != Sender && sibling->HandleAllocated())
            sibling->Perform(ParentControlRepaintedMessage(), reinterpret_cast<WPARAM>(&r),
                             reinterpret_cast<LPARAM>(Sender));
    }
}

} // namespace Clbtnctl
