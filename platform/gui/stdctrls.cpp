// The StdCtrls unit: group box, label and the button controls (push button, check box, radio button),
// and the published properties of the unit's classes.
#include "platform/gui/stdctrls.h"

#include "platform/gui/forms.h"
#include "platform/gui/menus.h"
#include "platform/gui/paintmarks.h"
#include "platform/rtl/typinfo.h"

// Implements a group box and a label that paint themselves, and push buttons, check boxes and
// radio buttons that wrap the system's BUTTON window. The wrapped controls keep their state in
// fields, copy it into the window when it is created, and get clicks back as CN_COMMAND, which
// their handlers turn into Click, Toggle or SetChecked. FClicksDisabled, held by the common button
// base, silences clicks during a focus change or on request. Keyboard access runs through the
// CM_DIALOGCHAR and CM_DIALOGKEY handlers. The closing part describes the published properties,
// also those of the edit, memo, list and combo classes, and registers the components by name.
KELVOR_ENUM_TYPEINFO(TAlignment, "taLeftJustify", "taRightJustify", "taCenter")
KELVOR_ENUM_TYPEINFO(TTextLayout, "tlTop", "tlCenter", "tlBottom")
KELVOR_ENUM_TYPEINFO(TScrollStyle, "ssNone", "ssHorizontal", "ssVertical", "ssBoth")
KELVOR_ENUM_TYPEINFO(TEditCharCase, "ecNormal", "ecUpperCase", "ecLowerCase")
KELVOR_ENUM_TYPEINFO(TCheckBoxState, "cbUnchecked", "cbChecked", "cbGrayed")
KELVOR_ENUM_TYPEINFO(TListBoxStyle, "lbStandard", "lbOwnerDrawFixed", "lbOwnerDrawVariable")
KELVOR_ENUM_TYPEINFO(TComboBoxStyle, "csDropDown", "csSimple", "csDropDownList", "csOwnerDrawFixed",
                     "csOwnerDrawVariable")

using namespace Types;

// ---------------------------------------------------------------------------------------------------
// TCustomGroupBox

const TMessageTable& TCustomGroupBox::ClassMessages() {
    // Built on first use and chained to the base class's table; the other ClassMessages functions
    // here follow the same pattern.
    static const TMessageTable t(&TCustomControl::ClassMessages(),
                                 {KELVOR_ON(CM_DIALOGCHAR, TCustomGroupBox::CMDialogChar),
                                  KELVOR_ON(CM_TEXTCHANGED, TCustomGroupBox::CMTextChanged),
                                  KELVOR_ON(CM_CTL3DCHANGED, TCustomGroupBox::CMCtl3DChanged),
                                  KELVOR_ON(WM_SIZE, TCustomGroupBox::WMSize)});
    return t;
}

TCustomGroupBox::TCustomGroupBox(TComponent* AOwner) : TCustomControl(AOwner) {
    FControlStyle = {csAcceptsControls, csCaptureMouse, csClickEvents,
                     csSetCaption,      csDoubleClicks, csReplicatable};
    FWidth = 185;
    FHeight = 105;
}

// Leaves room for the caption line and the frame. The height of "0" is measured instead of the
// caption, so a box without text keeps the same layout. With a text height of 13 and the 3D look,
// a box of 185 by 105 gives its children 2, 15 to 183, 103, if the base class takes nothing off.
void TCustomGroupBox::AdjustClientRect(TRect& Rect) {
    TCustomControl::AdjustClientRect(Rect);
    GetCanvas()->SetFont(GetFont());
    Rect.Top += GetCanvas()->TextHeight("0");
    InflateRect(Rect, -1, -1);
    if (GetCtl3D()) InflateRect(Rect, -1, -1);
}

void TCustomGroupBox::CreateParams(TCreateParams& Params) {
    TCustomControl::CreateParams(Params);
    // The window does not repaint itself on resize; WMSize invalidates the box instead.
    Params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

void TCustomGroupBox::Paint() {
    TCanvas* c = GetCanvas();
    c->SetFont(GetFont());
    c->GetBrush()->SetColor(GetColor());
    c->GetBrush()->SetStyle(bsSolid);
    c->FillRect(GetClientRect());
    int h = c->TextHeight("0");
    // The frame's top edge runs through the middle of the caption line: a text height of 13 puts
    // it at 5.
    TRect r{0, h / 2 - 1, FWidth, FHeight};
    if (GetCtl3D()) {
        // The 3D frame is drawn twice, first the highlight one pixel down and to the right, then
        // the shadow at -1, -1 from there. The second must come last, as it lies over the first
        // where they cross.
        ++r.Left;
        ++r.Top;
        c->GetBrush()->SetColor(clBtnHighlight);
        c->FrameRect(r);
        OffsetRect(r, -1, -1);
        c->GetBrush()->SetColor(clBtnShadow);
    } else {
        c->GetBrush()->SetColor(clWindowFrame);
    }
    c->FrameRect(r);
    AnsiString text = GetText();
    if (!text.empty()) {
        // The caption starts 8 pixels from the left. DT_CALCRECT then extends the rectangle to the
        // text's size, so only the left edge and the height matter here.
        TRect t{8, 0, 0, h};
        UINT flags = DT_SINGLELINE;
        // Read from right to left, the caption ends 8 pixels before the frame's right edge.
        if (UseRightToLeftAlignment()) t = TRect{r.Right - c->TextWidth(text) - 8, 0, 0, h};
        Windows::DrawText(c->GetHandle(), text.c_str(), static_cast<int>(text.size()), &t,
                          flags | DT_CALCRECT);
        c->GetBrush()->SetColor(GetColor());
        c->GetBrush()->SetStyle(bsSolid);
        if (!GetEnabled()) {
            c->GetFont()->SetColor(clGrayText);
        }
        // The opaque background wipes out the piece of frame behind the caption, so the text must
        // be drawn after the frame.
        Windows::SetBkColor(c->GetHandle(), Graphics::ColorToRGB(GetColor()));
        Windows::SetBkMode(c->GetHandle(), OPAQUE);
        Windows::DrawText(c->GetHandle(), text.c_str(), static_cast<int>(text.size()), &t, flags);
    }
}

// The caption's accelerator moves the focus to the first control inside, as the box is only a
// container. Result 1 marks the key as used; otherwise the inherited handler gets it.
void TCustomGroupBox::CMDialogChar(TMessage& Message) {
    if (Menus::IsAccel(static_cast<uint16_t>(Message.WParam), GetText()) && CanFocus()) {
        SelectFirst();
        Message.Result = 1;
        return;
    }
    InheritedMessage(Message);
}

void TCustomGroupBox::CMTextChanged(TMessage&) {
    Invalidate();
    Realign();
}

// AdjustClientRect takes one pixel more on each side in 3D, so the children must be aligned again
// and not just the frame repainted.
void TCustomGroupBox::CMCtl3DChanged(TMessage& Message) {
    InheritedMessage(Message);
    Invalidate();
    Realign();
}

void TCustomGroupBox::WMSize(TMessage& Message) {
    InheritedMessage(Message);
    // The frame reaches the right and bottom edges, so after a resize the old lines must go as
    // well.
    Invalidate();
}

// ---------------------------------------------------------------------------------------------------
// TCustomLabel

const TMessageTable& TCustomLabel::ClassMessages() {
    static const TMessageTable t(&TGraphicControl::ClassMessages(),
                                 {KELVOR_ON(CM_TEXTCHANGED, TCustomLabel::CMTextChanged),
                                  KELVOR_ON(CM_FONTCHANGED, TCustomLabel::CMFontChanged),
                                  KELVOR_ON(CM_DIALOGCHAR, TCustomLabel::CMDialogChar),
                                  KELVOR_ON(CM_MOUSEENTER, TCustomLabel::CMMouseEnter),
                                  KELVOR_ON(CM_MOUSELEAVE, TCustomLabel::CMMouseLeave)});
    return t;
}

TCustomLabel::TCustomLabel(TComponent* AOwner) : TGraphicControl(AOwner) {
    // csOpaque is the sole store of the Transparent property; a new label is therefore opaque.
    FControlStyle.Include(csOpaque);
    FControlStyle.Include(csReplicatable);
    FWidth = 65;
    FHeight = 17;
}

// DoDrawText takes its text from here for measuring and painting alike, so both see the same
// string.
AnsiString TCustomLabel::GetLabelText() {
    return GetCaption();
}

// Serves both purposes: with DT_CALCRECT in Flags it changes Rect to the text's size and draws
// nothing, otherwise it draws into Rect. Paint and AdjustBounds share it so that the measured size
// fits what is drawn.
void TCustomLabel::DoDrawText(TRect& Rect, UINT Flags) {
    AnsiString text = GetLabelText();
    // An empty text would measure 0 high; the added space gives the label the height of one line.
    // A lone "&" is the same case, as the prefix character itself is not shown.
    if ((Flags & DT_CALCRECT) != 0 && (text.empty() || (FShowAccelChar && text == "&"))) text += ' ';
    // Without accelerators an "&" is to appear as an ordinary character.
    if (!FShowAccelChar) Flags |= DT_NOPREFIX;
    if (UseRightToLeftReading()) Flags |= DT_RTLREADING;
    TCanvas* c = GetCanvas();
    c->SetFont(GetFont());
    // (The canvas's handle selects the font as it is now.)
    auto draw = [&] {
        Windows::DrawText(c->GetHandle(), text.c_str(), static_cast<int>(text.size()), &Rect, Flags);
    };
    if (GetEnabled()) {
        draw();
        return;
    }
    // Disabled: engraved, highlight one pixel down-right under the shadow.
    OffsetRect(Rect, 1, 1);
    // The highlight goes first because the shadow has to cover it where the two overlap. Rect is
    // moved back in between, so it ends where it began.
    c->GetFont()->SetColor(clBtnHighlight);
    draw();
    OffsetRect(Rect, -1, -1);
    c->GetFont()->SetColor(clBtnShadow);
    draw();
}

void TCustomLabel::Paint() {
    // Indexed by TAlignment, so the entries must keep that enumeration's order: left, right,
    // centre.
    static const UINT alignments[] = {DT_LEFT, DT_RIGHT, DT_CENTER};
    TCanvas* c = GetCanvas();
    if (!GetTransparent()) {
        c->GetBrush()->SetColor(GetColor());
        c->GetBrush()->SetStyle(bsSolid);
        c->FillRect(GetClientRect());
    }
    // With a clear brush the text does not paint a background of its own, which a transparent
    // label depends on.
    c->GetBrush()->SetStyle(bsClear);
    TRect r = GetClientRect();
    UINT style = DT_EXPANDTABS | (FWordWrap ? DT_WORDBREAK : 0u) | alignments[FAlignment];
    // DrawText centres or bottom-aligns vertically for single lines only, so the text is measured
    // first and the rectangle shifted. In a label 50 high with text 20 high, the shift is 30 for
    // the bottom and 15 for the centre.
    if (FLayout != tlTop) {
        // Measured on a copy, since DT_CALCRECT overwrites the rectangle that the drawing still
        // needs.
        TRect calc = r;
        DoDrawText(calc, style | DT_CALCRECT);
        if (FLayout == tlBottom)
            OffsetRect(r, 0, FHeight - calc.Bottom);
        else
            OffsetRect(r, 0, (FHeight - calc.Bottom) / 2);
    }
    DoDrawText(r, style);
}

// Fits the label to its text. While the component is read or loaded this is skipped, as the font,
// caption and other properties may still change; Loaded makes up for it.
void TCustomLabel::AdjustBounds() {
    if (ComponentState().Contains(csReading) || ComponentState().Contains(csLoading) || !FAutoSize) return;
    // The client rectangle starts at (0, 0), so after measuring Right and Bottom are the new width
    // and height. With word wrap the present width is the width at which lines break.
    TRect r = GetClientRect();
    TCanvas* c = GetCanvas();
    // Measuring needs only a context of the screen's kind, not the screen's picture (a screen context
    // composes every window shown, for each caption set).
    HDC dc = Windows::CreateCompatibleDC(nullptr);
    c->SetHandle(dc);
    DoDrawText(r, DT_EXPANDTABS | DT_CALCRECT | (FWordWrap ? DT_WORDBREAK : 0u));
    // The canvas must let go of the context before it is deleted.
    c->SetHandle(nullptr);
    Windows::DeleteDC(dc);
    int x = FLeft;
    TAlignment a = FAlignment;
    // In a right-to-left layout left and right change places; centred text stays centred.
    if (UseRightToLeftAlignment() && a != taCenter) a = a == taLeftJustify ? taRightJustify : taLeftJustify;
    // Right-aligned text keeps its right edge when the width changes. A label at 100 that goes
    // from 65 to 40 wide moves to 125, and 165 remains the edge. Centred labels keep their left
    // edge.
    if (a == taRightJustify) x += FWidth - r.Right;
    SetBounds(x, FTop, r.Right, r.Bottom);
}

void TCustomLabel::SetAlignment(TAlignment Value) {
    if (FAlignment == Value) return;
    const Paintcheck::TChangeScope change(this, "SetAlignment");
    FAlignment = Value;
    Invalidate();
}

void TCustomLabel::SetAutoSize(bool Value) {
    if (FAutoSize == Value) return;
    const Paintcheck::TChangeScope change(this, "SetAutoSize");
    FAutoSize = Value;
    // Takes effect only when switched on; switching it off leaves the label at its present size.
    AdjustBounds();
}

void TCustomLabel::SetLayout(TTextLayout Value) {
    if (FLayout == Value) return;
    const Paintcheck::TChangeScope change(this, "SetLayout");
    FLayout = Value;
    Invalidate();
}

void TCustomLabel::SetWordWrap(bool Value) {
    if (FWordWrap == Value) return;
    const Paintcheck::TChangeScope change(this, "SetWordWrap");
    FWordWrap = Value;
    // Wrapping changes the measured size and also how the lines are drawn, hence both calls.
    AdjustBounds();
    Invalidate();
}

bool TCustomLabel::GetTransparent() const {
    return !FControlStyle.Contains(csOpaque);
}

void TCustomLabel::SetTransparent(bool Value) {
    if (GetTransparent() == Value) return;
    const Paintcheck::TChangeScope change(this, "SetTransparent");
    // The flag has the opposite sense: transparent means csOpaque is absent.
    if (Value)
        FControlStyle.Exclude(csOpaque);
    else
        FControlStyle.Include(csOpaque);
    Invalidate();
}

void TCustomLabel::SetFocusControl(TWinControl* Value) {
    if (FFocusControl == Value) return;
    const Paintcheck::TChangeScope change(this, "SetFocusControl");
    // The old control's notification is dropped before the new one is asked for. The label does
    // not own the control and relies on being told when it goes away; Notification then clears the
    // pointer.
    if (FFocusControl != nullptr) FFocusControl->RemoveFreeNotification(this);
    FFocusControl = Value;
    if (Value != nullptr) Value->FreeNotification(this);
}

void TCustomLabel::SetShowAccelChar(bool Value) {
    if (FShowAccelChar == Value) return;
    const Paintcheck::TChangeScope change(this, "SetShowAccelChar");
    FShowAccelChar = Value;
    Invalidate();
}

void TCustomLabel::Loaded() {
    TGraphicControl::Loaded();
    // Does the measuring that AdjustBounds put off during loading, now that all properties are
    // set.
    AdjustBounds();
}

void TCustomLabel::Notification(TComponent* AComponent, TOperation Operation) {
    TGraphicControl::Notification(AComponent, Operation);
    // Only addresses are compared, so nothing of the departing component is used. Without this
    // reset CMDialogChar would call into a destroyed control.
    if (Operation == opRemove && AComponent != nullptr &&
        static_cast<void*>(AComponent) == static_cast<void*>(FFocusControl))
        FFocusControl = nullptr;
}

// Invalidates first, while the label still has its old bounds, so that the area it covered is
// repainted even if the new text is shorter.
void TCustomLabel::CMTextChanged(TMessage&) {
    Invalidate();
    AdjustBounds();
}

void TCustomLabel::CMFontChanged(TMessage& Message) {
    // The inherited handling comes first; the text is then measured with the new font.
    InheritedMessage(Message);
    AdjustBounds();
}

// A label cannot take the focus itself, so its accelerator hands it to FFocusControl. If any
// condition fails, Result is left alone and the key remains open to other controls.
void TCustomLabel::CMDialogChar(TMessage& Message) {
    if (FFocusControl != nullptr && GetEnabled() && FShowAccelChar &&
        Menus::IsAccel(static_cast<uint16_t>(Message.WParam), GetCaption()) && FFocusControl->CanFocus()) {
        FFocusControl->SetFocus();
        Message.Result = 1;
    }
}

void TCustomLabel::CMMouseEnter(TMessage& Message) {
    InheritedMessage(Message);
    // The base class handles the message first; an unset event is skipped.
    if (FOnMouseEnter) FOnMouseEnter(this);
}

void TCustomLabel::CMMouseLeave(TMessage& Message) {
    InheritedMessage(Message);
    if (FOnMouseLeave) FOnMouseLeave(this);
}

// ---------------------------------------------------------------------------------------------------
// TButtonControl

const TMessageTable& TButtonControl::ClassMessages() {
    static const TMessageTable t(&TWinControl::ClassMessages(), {});
    return t;
}

TButtonControl::TButtonControl(TComponent* AOwner) : TWinControl(AOwner) {}

// Sees each message before the handlers in the tables. It settles the focus ahead of a mouse press
// and drops click notifications while clicks are disabled; everything else passes on unchanged.
void TButtonControl::WndProc(TMessage& Message) {
    switch (Message.Msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // The press gives the focus first; a radio button that takes it this way is not clicked twice.
        if (!ComponentState().Contains(csDesigning) && !Focused()) {
            // Raised just for the SetFocus call, during which the window may report a click that
            // the CN_COMMAND case below then drops.
            FClicksDisabled = true;
            Windows::SetFocus(GetHandle());
            FClicksDisabled = false;
            // The focus may be refused, for instance when another control takes it back; the press
            // is then swallowed and no click follows.
            if (!Focused()) return;
        }
        break;
    case CN_COMMAND:
        // Covers the button classes below as well, since their CN_COMMAND handlers are reached
        // only through the inherited call at the end.
        if (FClicksDisabled) return;
        break;
    default:
        break;
    }
    TWinControl::WndProc(Message);
}

// ---------------------------------------------------------------------------------------------------
// TButton

const TMessageTable& TButton::ClassMessages() {
    static const TMessageTable t(
        &TButtonControl::ClassMessages(),
        {KELVOR_ON(CN_COMMAND, TButton::CNCommand), KELVOR_ON(CM_DIALOGKEY, TButton::CMDialogKey),
         KELVOR_ON(CM_DIALOGCHAR, TButton::CMDialogChar), KELVOR_ON(CM_FOCUSCHANGED, TButton::CMFocusChanged),
         KELVOR_ON(CM_TEXTCHANGED, TButton::CMTextChanged)});
    return t;
}

TButton::TButton(TComponent* AOwner) : TButtonControl(AOwner) {
    FControlStyle = {csSetCaption, csDoubleClicks};
    FWidth = 75;
    FHeight = 25;
    FTabStop = true;
}

void TButton::Click() {
    TCustomForm* form = Forms::GetParentForm(this);
    // The form's modal result is set before the click handlers run, so a handler can still change
    // it, for example to keep the dialog open.
    if (form != nullptr) form->SetModalResult(FModalResult);
    TButtonControl::Click();
}

// Being the default decides which button Enter presses. With a window present the form is sent a
// focus change for the control that already has the focus, so that CMFocusChanged works out
// FActive again.
void TButton::SetDefault(bool Value) {
    const Paintcheck::TChangeScope change(this, "SetDefault");
    FDefault = Value;
    if (HandleAllocated()) {
        TCustomForm* form = Forms::GetParentForm(this);
        if (form != nullptr)
            form->Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(form->GetActiveControl()));
    }
}

void TButton::CreateParams(TCreateParams& Params) {
    TButtonControl::CreateParams(Params);
    // The window is based on the system's BUTTON class, which does the drawing and the mouse
    // tracking.
    CreateSubClass(Params, "BUTTON");
    Params.Style |= FDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
}

void TButton::CreateWnd() {
    TButtonControl::CreateWnd();
    // A new window has been given the style that matches FDefault, so FActive starts out the same;
    // the next focus change may move it.
    FActive = FDefault;
}

void TButton::SetButtonStyle(bool ADefault) {
    if (!HandleAllocated()) return;
    const Paintcheck::TChangeScope change(this, "SetButtonStyle");
    DWORD style = ADefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
    // Sent only when the style differs, which spares a repaint at each focus change. The last
    // argument asks the window to redraw.
    if ((static_cast<DWORD>(Windows::GetWindowLong(GetHandle(), GWL_STYLE)) & BS_TYPEMASK) != style)
        Windows::SendMessage(GetHandle(), BM_SETSTYLE, style, 1);
}

void TButton::CNCommand(TMessage& Message) {
    // Other notifications, such as focus changes, arrive by the same message and are not clicks.
    if (HIWORD(Message.WParam) == BN_CLICKED) Click();
}

// Enter presses the active button and Escape the cancel button, provided no modifier key is held
// and the button can take the focus. FActive and not FDefault is asked, as a focused button takes
// Enter over from the default one.
void TButton::CMDialogKey(TWMKey& Message) {
    if (((Message.CharCode() == VK_RETURN && FActive) || (Message.CharCode() == VK_ESCAPE && FCancel)) &&
        Controls::KeyDataToShiftState(Message.KeyData()) == TShiftState() && CanFocus()) {
        Click();
        Message.Result = 1;
        return;
    }
    InheritedMessage(Message.Message);
}

// The accelerator presses the button directly, without moving the focus to it.
void TButton::CMDialogChar(TWMKey& Message) {
    if (Menus::IsAccel(Message.CharCode(), GetCaption()) && CanFocus()) {
        Click();
        Message.Result = 1;
        return;
    }
    InheritedMessage(Message.Message);
}

// Decides which button answers Enter. If the focus goes to a push button, that one alone is
// active; otherwise the default button is. With OK as default, focusing Cancel makes Enter press
// Cancel, and moving on to an edit field gives Enter back to OK.
void TButton::CMFocusChanged(TMessage& Message) {
    auto* sender = reinterpret_cast<TWinControl*>(Message.LParam);
    // A null sender, meaning no control has the focus, also fails the cast and leads to the
    // default button.
    if (dynamic_cast<TButton*>(sender) != nullptr)
        FActive = sender == this;
    else
        FActive = FDefault;
    SetButtonStyle(FActive);
    InheritedMessage(Message);
}

void TButton::CMTextChanged(TMessage&) {
    Invalidate();
}

// ---------------------------------------------------------------------------------------------------
// TCustomCheckBox

const TMessageTable& TCustomCheckBox::ClassMessages() {
    static const TMessageTable t(&TButtonControl::ClassMessages(),
                                 {KELVOR_ON(CN_COMMAND, TCustomCheckBox::CNCommand),
                                  KELVOR_ON(CM_DIALOGCHAR, TCustomCheckBox::CMDialogChar),
                                  KELVOR_ON(CM_TEXTCHANGED, TCustomCheckBox::CMTextChanged)});
    return t;
}

TCustomCheckBox::TCustomCheckBox(TComponent* AOwner) : TButtonControl(AOwner) {
    FControlStyle = {csSetCaption, csDoubleClicks};
    FWidth = 97;
    FHeight = 17;
    FTabStop = true;
}

void TCustomCheckBox::SetAlignment(TLeftRight Value) {
    if (FAlignment == Value) return;
    const Paintcheck::TChangeScope change(this, "SetAlignment");
    FAlignment = Value;
    // The side of the mark is a creation style, so the window has to be made again; CreateWnd
    // restores the check state.
    RecreateWnd();
}

// One step of the user's cycle. With AllowGrayed it runs unchecked, grayed, checked, unchecked;
// without it, between unchecked and checked. A box grayed by code goes to checked in either case.
void TCustomCheckBox::Toggle() {
    switch (FState) {
    case cbUnchecked:
        SetState(FAllowGrayed ? cbGrayed : cbChecked);
        break;
    case cbChecked:
        SetState(cbUnchecked);
        break;
    case cbGrayed:
        SetState(cbChecked);
        break;
    }
}

void TCustomCheckBox::Click() {
    TButtonControl::Click();
}

// All changes of state come through here. The field and the window are updated before Click, so a
// handler sees the new state in both. A change made by code also raises Click, unless
// FClicksDisabled is set; setting the present state again does nothing.
void TCustomCheckBox::SetState(TCheckBoxState Value) {
    if (FState == Value) return;
    const Paintcheck::TChangeScope change(this, "SetState");
    FState = Value;
    if (HandleAllocated()) Windows::SendMessage(GetHandle(), BM_SETCHECK, static_cast<WPARAM>(FState), 0);
    if (!FClicksDisabled) Click();
}

void TCustomCheckBox::CreateParams(TCreateParams& Params) {
    TButtonControl::CreateParams(Params);
    CreateSubClass(Params, "BUTTON");
    // Left-justified means the text stands to the left of the box, which is what BS_LEFTTEXT
    // gives. A right-to-left layout swaps the sides.
    bool left = FAlignment == taLeftJustify;
    if (UseRightToLeftAlignment()) left = !left;
    // This style, unlike BS_AUTO3STATE, does not change the mark by itself on a click. Toggle
    // decides the next state, so FState and the window cannot each advance on their own.
    Params.Style |= BS_3STATE | (left ? BS_LEFTTEXT : 0u);
    Params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

void TCustomCheckBox::CreateWnd() {
    TButtonControl::CreateWnd();
    // The state may have been set before the window existed or be left from one just recreated.
    // The numeric values of TCheckBoxState are sent as they are, so their order has to match the
    // BST_ constants: unchecked, checked, grayed.
    Windows::SendMessage(GetHandle(), BM_SETCHECK, static_cast<WPARAM>(FState), 0);
}

void TCustomCheckBox::CNCommand(TMessage& Message) {
    // Toggle leads on to SetState, which calls Click; calling Click here too would raise the event
    // twice.
    if (HIWORD(Message.WParam) == BN_CLICKED) Toggle();
}

void TCustomCheckBox::CMDialogChar(TWMKey& Message) {
    if (Menus::IsAccel(Message.CharCode(), GetCaption()) && CanFocus()) {
        SetFocus();
        // If the focus was refused the state stays as it is, yet the key still counts as used.
        if (Focused()) Toggle();
        Message.Result = 1;
        return;
    }
    InheritedMessage(Message.Message);
}

void TCustomCheckBox::CMTextChanged(TMessage&) {
    Invalidate();
}

// ---------------------------------------------------------------------------------------------------
// TRadioButton

const TMessageTable& TRadioButton::ClassMessages() {
    static const TMessageTable t(&TButtonControl::ClassMessages(),
                                 {KELVOR_ON(CN_COMMAND, TRadioButton::CNCommand),
                                  KELVOR_ON(CM_DIALOGCHAR, TRadioButton::CMDialogChar),
                                  KELVOR_ON(CM_TEXTCHANGED, TRadioButton::CMTextChanged)});
    return t;
}

// Unlike the check box, this constructor does not turn TabStop on: a new radio button is
// unchecked, and SetChecked lets TabStop follow the check.
TRadioButton::TRadioButton(TComponent* AOwner) : TButtonControl(AOwner) {
    FControlStyle = {csSetCaption, csDoubleClicks};
    FWidth = 113;
    FHeight = 17;
}

void TRadioButton::SetAlignment(TLeftRight Value) {
    if (FAlignment == Value) return;
    const Paintcheck::TChangeScope change(this, "SetAlignment");
    FAlignment = Value;
    RecreateWnd();
}

// Checks or unchecks this button and keeps its group to one checked button. Click is raised only
// on the button being checked, after the others have been cleared, so a handler finds the group
// already settled.
void TRadioButton::SetChecked(bool Value) {
    if (FChecked == Value) return;
    const Paintcheck::TChangeScope change(this, "SetChecked");
    FChecked = Value;
    // Tab thus stops at the checked button of a group and passes over the others.
    SetTabStop(Value);
    if (HandleAllocated())
        Windows::SendMessage(GetHandle(), BM_SETCHECK, Value ? BST_CHECKED : BST_UNCHECKED, 0);
    // Unchecking ends here. This also bounds the recursion below: the call made for a sibling
    // returns at this line and does not walk the group again.
    if (!Value) return;
    // The radio buttons of a parent are one group: checking one unchecks the others.
    if (FParent != nullptr)
        for (int i = 0; i < FParent->GetControlCount(); ++i) {
            // Only direct children of the same parent are visited, so two groups on one form need
            // separate containers, such as two group boxes.
            auto* sibling = dynamic_cast<TRadioButton*>(FParent->GetControls(i));
            if (sibling != nullptr && sibling != this) sibling->SetChecked(false);
        }
    if (!FClicksDisabled) Click();
}

void TRadioButton::CreateParams(TCreateParams& Params) {
    TButtonControl::CreateParams(Params);
    CreateSubClass(Params, "BUTTON");
    bool left = FAlignment == taLeftJustify;
    if (UseRightToLeftAlignment()) left = !left;
    // As with the check box, the style without automatic checking is used, so the mark changes
    // through SetChecked.
    Params.Style |= BS_RADIOBUTTON | (left ? BS_LEFTTEXT : 0u);
}

void TRadioButton::CreateWnd() {
    TButtonControl::CreateWnd();
    // Brings the stored check into a new or recreated window.
    Windows::SendMessage(GetHandle(), BM_SETCHECK, FChecked ? BST_CHECKED : BST_UNCHECKED, 0);
}

// A click can only check the button, never uncheck it; a repeated click finds it checked and
// changes nothing. A double click has its own notification.
void TRadioButton::CNCommand(TMessage& Message) {
    switch (HIWORD(Message.WParam)) {
    case BN_CLICKED:
        SetChecked(true);
        break;
    case BN_DOUBLECLICKED:
        DblClick();
        break;
    default:
        break;
    }
}

// The accelerator moves the focus and does not itself call SetChecked, whereas the check box
// toggles at this point.
void TRadioButton::CMDialogChar(TWMKey& Message) {
    if (Menus::IsAccel(Message.CharCode(), GetCaption()) && CanFocus()) {
        SetFocus();
        Message.Result = 1;
        return;
    }
    InheritedMessage(Message.Message);
}

void TRadioButton::CMTextChanged(TMessage&) {
    Invalidate();
}

// ---------------------------------------------------------------------------------------------------
// Published properties.

namespace {

// Describes the caption for class C. Reading and writing go through GetCaption and SetCaption, so
// a caption loaded from a form takes the same path as one set in code.
template <typename C> TPropInfo CaptionProperty() {
    return TypInfo::CustomProperty<C, AnsiString>(
        "Caption", [](C* O) { return O->GetCaption(); }, [](C* O, AnsiString V) { O->SetCaption(V); });
}

// The counterpart for controls whose contents are published as Text: the edit and the combo box.
template <typename C> TPropInfo TextProperty() {
    return TypInfo::CustomProperty<C, AnsiString>(
        "Text", [](C* O) { return O->GetText(); }, [](C* O, AnsiString V) { O->SetText(V); });
}

} // namespace

const TClassInfo& TCustomGroupBox::ClassTypeInfo() {
    // The TCustom classes publish nothing and have no factory; the final classes derived from them
    // choose what to publish and can be created by name.
    static const TClassInfo info("TCustomGroupBox", &TCustomControl::ClassTypeInfo(), {});
    return info;
}

const TClassInfo& TGroupBox::ClassTypeInfo() {
    static const TClassInfo info("TGroupBox", &TCustomGroupBox::ClassTypeInfo(),
                                 {CaptionProperty<TGroupBox>()}, TypInfo::ComponentFactory<TGroupBox>());
    return info;
}

const TClassInfo& TCustomLabel::ClassTypeInfo() {
    static const TClassInfo info("TCustomLabel", &TGraphicControl::ClassTypeInfo(), {});
    return info;
}

const TClassInfo& TLabel::ClassTypeInfo() {
    // The defaults should agree with what a new label holds, since a default that differs would
    // misstate an untouched property. Transparent has none declared.
    static const TClassInfo info(
        "TLabel", &TCustomLabel::ClassTypeInfo(),
        {KELVOR_PROPERTY(TLabel, Alignment).SetDefault(taLeftJustify),
         KELVOR_PROPERTY(TLabel, AutoSize).SetDefault(1), CaptionProperty<TLabel>(),
         KELVOR_PROPERTY(TLabel, FocusControl), KELVOR_PROPERTY(TLabel, Layout).SetDefault(tlTop),
         KELVOR_PROPERTY(TLabel, ShowAccelChar).SetDefault(1), KELVOR_PROPERTY(TLabel, Transparent),
         KELVOR_PROPERTY(TLabel, WordWrap).SetDefault(0)},
        TypInfo::ComponentFactory<TLabel>());
    return info;
}

const TClassInfo& TCustomEdit::ClassTypeInfo() {
    static const TClassInfo info("TCustomEdit", &TWinControl::ClassTypeInfo(), {});
    return info;
}

const TClassInfo& TEdit::ClassTypeInfo() {
    // Contents are published as Text here, while the memo below publishes them as Lines.
    static const TClassInfo info(
        "TEdit", &TCustomEdit::ClassTypeInfo(),
        {KELVOR_PROPERTY(TEdit, AutoSelect).SetDefault(1), KELVOR_PROPERTY(TEdit, AutoSize).SetDefault(1),
         KELVOR_PROPERTY(TEdit, BorderStyle).SetDefault(bsSingle),
         KELVOR_PROPERTY(TEdit, CharCase).SetDefault(ecNormal),
         KELVOR_PROPERTY(TEdit, HideSelection).SetDefault(1), KELVOR_PROPERTY(TEdit, MaxLength).SetDefault(0),
         KELVOR_PROPERTY(TEdit, PasswordChar).SetDefault(0), KELVOR_PROPERTY(TEdit, ReadOnly).SetDefault(0),
         TextProperty<TEdit>(), KELVOR_PROPERTY(TEdit, TabStop).SetDefault(1),
         KELVOR_PROPERTY(TEdit, ParentColor).SetDefault(0)},
        TypInfo::ComponentFactory<TEdit>());
    return info;
}

const TClassInfo& TCustomMemo::ClassTypeInfo() {
    static const TClassInfo info("TCustomMemo", &TCustomEdit::ClassTypeInfo(), {});
    return info;
}

const TClassInfo& TMemo::ClassTypeInfo() {
    static const TClassInfo info(
        "TMemo", &TCustomMemo::ClassTypeInfo(),
        {KELVOR_PROPERTY(TMemo, Alignment).SetDefault(taLeftJustify),
         KELVOR_PROPERTY(TMemo, BorderStyle).SetDefault(bsSingle),
         KELVOR_PROPERTY(TMemo, HideSelection).SetDefault(1), KELVOR_PROPERTY(TMemo, Lines),
         KELVOR_PROPERTY(TMemo, MaxLength).SetDefault(0), KELVOR_PROPERTY(TMemo, ReadOnly).SetDefault(0),
         KELVOR_PROPERTY(TMemo, ScrollBars).SetDefault(ssNone),
         KELVOR_PROPERTY(TMemo, WantReturns).SetDefault(1), KELVOR_PROPERTY(TMemo, WantTabs).SetDefault(0),
         KELVOR_PROPERTY(TMemo, WordWrap).SetDefault(1), KELVOR_PROPERTY(TMemo, TabStop).SetDefault(1),
         KELVOR_PROPERTY(TMemo, ParentColor).SetDefault(0)},
        TypInfo::ComponentFactory<TMemo>());
    return info;
}

const TClassInfo& TButtonControl::ClassTypeInfo() {
    static const TClassInfo info("TButtonControl", &TWinControl::ClassTypeInfo(), {});
    return info;
}

const TClassInfo& TButton::ClassTypeInfo() {
    static const TClassInfo info("TButton", &TButtonControl::ClassTypeInfo(),
                                 {KELVOR_PROPERTY(TButton, Cancel).SetDefault(0), CaptionProperty<TButton>(),
                                  KELVOR_PROPERTY(TButton, Default).SetDefault(0),
                                  KELVOR_PROPERTY(TButton, ModalResult).SetDefault(0),
                                  KELVOR_PROPERTY(TButton, TabStop).SetDefault(1)},
                                 TypInfo::ComponentFactory<TButton>());
    return info;
}

const TClassInfo& TCustomCheckBox::ClassTypeInfo() {
    static const TClassInfo info("TCustomCheckBox", &TButtonControl::ClassTypeInfo(), {});
    return info;
}

const TClassInfo& TCheckBox::ClassTypeInfo() {
    // Checked is not stored because State already says everything, including grayed, which a yes
    // or no value could not express.
    static const TClassInfo info(
        "TCheckBox", &TCustomCheckBox::ClassTypeInfo(),
        {KELVOR_PROPERTY(TCheckBox, Alignment).SetDefault(taRightJustify),
         KELVOR_PROPERTY(TCheckBox, AllowGrayed).SetDefault(0), CaptionProperty<TCheckBox>(),
         TypInfo::Property("Checked", &TCheckBox::GetChecked, &TCheckBox::SetChecked).SetStored(false),
         KELVOR_PROPERTY(TCheckBox, State).SetDefault(cbUnchecked),
         KELVOR_PROPERTY(TCheckBox, TabStop).SetDefault(1)},
        TypInfo::ComponentFactory<TCheckBox>());
    return info;
}

const TClassInfo& TRadioButton::ClassTypeInfo() {
    // Here Checked is the real state and is stored, with unchecked as the default. TabStop is not
    // listed, as SetChecked keeps it equal to the check.
    static const TClassInfo info("TRadioButton", &TButtonControl::ClassTypeInfo(),
                                 {KELVOR_PROPERTY(TRadioButton, Alignment).SetDefault(taRightJustify),
                                  CaptionProperty<TRadioButton>(),
                                  KELVOR_PROPERTY(TRadioButton, Checked).SetDefault(0)},
                                 TypInfo::ComponentFactory<TRadioButton>());
    return info;
}

const TClassInfo& TCustomListBox::ClassTypeInfo() {
    static const TClassInfo info("TCustomListBox", &TWinControl::ClassTypeInfo(), {});
    return info;
}

const TClassInfo& TListBox::ClassTypeInfo() {
    static const TClassInfo info(
        "TListBox", &TCustomListBox::ClassTypeInfo(),
        {KELVOR_PROPERTY(TListBox, BorderStyle).SetDefault(bsSingle),
         KELVOR_PROPERTY(TListBox, ExtendedSelect).SetDefault(1),
         KELVOR_PROPERTY(TListBox, IntegralHeight).SetDefault(0),
         KELVOR_PROPERTY(TListBox, ItemHeight).SetDefault(16), KELVOR_PROPERTY(TListBox, Items),
         KELVOR_PROPERTY(TListBox, MultiSelect).SetDefault(0),
         KELVOR_PROPERTY(TListBox, Sorted).SetDefault(0),
         KELVOR_PROPERTY(TListBox, Style).SetDefault(lbStandard),
         KELVOR_PROPERTY(TListBox, TabWidth).SetDefault(0), KELVOR_PROPERTY(TListBox, TabStop).SetDefault(1),
         KELVOR_PROPERTY(TListBox, ParentColor).SetDefault(0)},
        TypInfo::ComponentFactory<TListBox>());
    return info;
}

const TClassInfo& TCustomComboBox::ClassTypeInfo() {
    static const TClassInfo info("TCustomComboBox", &TWinControl::ClassTypeInfo(), {});
    return info;
}

const TClassInfo& TComboBox::ClassTypeInfo() {
    // An ItemIndex of -1 means that no item is selected. ItemHeight has no default declared,
    // unlike that of the list box.
    static const TClassInfo info(
        "TComboBox", &TCustomComboBox::ClassTypeInfo(),
        {KELVOR_PROPERTY(TComboBox, Style).SetDefault(csDropDown),
         KELVOR_PROPERTY(TComboBox, DropDownCount).SetDefault(8), KELVOR_PROPERTY(TComboBox, ItemHeight),
         KELVOR_PROPERTY(TComboBox, MaxLength).SetDefault(0),
         KELVOR_PROPERTY(TComboBox, Sorted).SetDefault(0), TextProperty<TComboBox>(),
         KELVOR_PROPERTY(TComboBox, Items), KELVOR_PROPERTY(TComboBox, ItemIndex).SetDefault(-1),
         KELVOR_PROPERTY(TComboBox, TabStop).SetDefault(1),
         KELVOR_PROPERTY(TComboBox, ParentColor).SetDefault(0)},
        TypInfo::ComponentFactory<TComboBox>());
    return info;
}

namespace {

// The unit's components are registered by class name, so that the component format can make them.
[[maybe_unused]] const bool StdCtrlsRegistered = [] {
    // Runs during static initialisation, before main. Each ClassTypeInfo creates its object on
    // first call, so the objects exist by the time they are registered. A new component of this
    // unit has to be added to this list.
    Classes::RegisterClasses({&TGroupBox::ClassTypeInfo(), &TLabel::ClassTypeInfo(), &TEdit::ClassTypeInfo(),
                              &TMemo::ClassTypeInfo(), &TButton::ClassTypeInfo(), &TCheckBox::ClassTypeInfo(),
                              &TRadioButton::ClassTypeInfo(), &TListBox::ClassTypeInfo(),
                              &TComboBox::ClassTypeInfo()});
    return true;
}();

} // namespace

void TCustomLabel::SetOnMouseEnter(TNotifyEvent Value) {
    Paintcheck::ChangeHandler(this, FOnMouseEnter, std::move(Value), "SetOnMouseEnter");
}

void TCustomLabel::SetOnMouseLeave(TNotifyEvent Value) {
    Paintcheck::ChangeHandler(this, FOnMouseLeave, std::move(Value), "SetOnMouseLeave");
}

// While set, WndProc drops click notifications, and SetState and SetChecked change the state
// without raising Click. This lets code set a box or radio button silently.
void TButtonControl::SetClicksDisabled(bool Value) {
    Paintcheck::ChangeField(this, FClicksDisabled, std::move(Value), "SetClicksDisabled");
}

// Needs no update of the window: the flag is read when Escape arrives in CMDialogKey.
void TButton::SetCancel(bool Value) {
    Paintcheck::ChangeField(this, FCancel, std::move(Value), "SetCancel");
}

// Stored for later; the form receives it at the next Click.
void TButton::SetModalResult(TModalResult Value) {
    Paintcheck::ChangeField(this, FModalResult, std::move(Value), "SetModalResult");
}

// Affects only the next Toggle. A box that is grayed now stays so until it is toggled or set.
void TCustomCheckBox::SetAllowGrayed(bool Value) {
    Paintcheck::ChangeField(this, FAllowGrayed, std::move(Value), "SetAllowGrayed");
}

// The yes or no view of the three states. A grayed box equals neither, so both true and false
// change it. SetState then updates the window and raises Click.
void TCustomCheckBox::SetChecked(bool Value) {
    if (FState == (Value ? cbChecked : cbUnchecked)) return;
    const Paintcheck::TChangeScope change(this, "SetChecked");
    SetState(Value ? cbChecked : cbUnchecked);
}
