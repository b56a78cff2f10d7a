// The push button's input: the mouse over face and arrow part, keys and dialog keys, clicks, the
// pull-down menu and the messages of its loop, hot tracking and the caption's link menu. The rules
// the graphic button shares run in the button's TClPushButtonCore.
#include "controls/foundation/climgfrm.h"
#include "controls/foundation/cluxtheme.h"
#include "controls/foundation/clvclutils.h"
#include "controls/standard/clpopbtn_button.h"
#include "platform/gui/forms.h"
#include "platform/rtl/sysutils.h"

// Turns window and framework messages into presses, clicks and menu openings of the button. Mouse
// messages run through the overrides into the core, which tracks the press and calls AClick back
// for the part pressed. Keys run through IntKeyDown and IntKeyUp to KeyClick and Click. Mouse, key
// and command clicks meet in AClick, which sets the form's modal result, plays the sound, fires
// the event and last asks the core to drop the menu. WndProc looks at a message before this table
// does, so that what an open menu sends to its owner window reaches the menu.
const TMessageTable& TCustomClPopupButton::ClassMessages() {
    using B = TCustomClPopupButton;
    static const TMessageTable t(&TClButtonControl::ClassMessages(),
                                 {KELVOR_ON(CM_MOUSEENTER, B::CMMouseEnter),
                                  KELVOR_ON(CM_MOUSELEAVE, B::CMMouseLeave),
                                  KELVOR_ON(CM_ENTER, B::CMEnter),
                                  KELVOR_ON(CM_EXIT, B::CMExit),
                                  KELVOR_ON(WM_KEYDOWN, B::WMKeyDown),
                                  KELVOR_ON(WM_SYSKEYDOWN, B::WMKeyDown),
                                  KELVOR_ON(WM_KEYUP, B::WMKeyUp),
                                  KELVOR_ON(WM_LBUTTONDBLCLK, B::WMLButtonDblClk),
                                  KELVOR_ON(CM_ENABLEDCHANGED, B::CMEnabledChanged),
                                  KELVOR_ON(CM_BUTTONPRESSED, B::CMButtonPressed),
                                  KELVOR_ON(CM_DIALOGKEY, B::CMDialogKey),
                                  KELVOR_ON(CM_FONTCHANGED, B::CMFontChanged),
                                  KELVOR_ON(CM_TEXTCHANGED, B::CMTextChanged),
                                  KELVOR_ON(CM_COLORCHANGED, B::CMColorChanged),
                                  KELVOR_ON(CM_SYSCOLORCHANGE, B::CMSysColorChange),
                                  KELVOR_ON(Climgfrm::IFMRepaintChildren, B::IFMRepaintChildren),
                                  KELVOR_ON(WM_GETDLGCODE, B::WMGetDlgCode),
                                  KELVOR_ON(CM_FOCUSCHANGED, B::CMFocusChanged),
                                  KELVOR_ON(CN_COMMAND, B::CNCommand),
                                  KELVOR_ON(WM_CONTEXTMENU, B::WMContextMenu),
                                  KELVOR_ON(WM_PAINT, B::WMPaint)});
    return t;
}

// Does the layout ahead of the paint, because Paint only reads the core's finished layout. The
// rectangle is ignored: the layout is brought up to date as a whole, however small the area to be
// painted.
void TCustomClPopupButton::LayOutUpdateArea(const TRect&) {
    // A transparent or themed face paints its parent under it: the parent is laid out here, not there.
    if (GetTransparent() || IsThemeApplied()) Clvclutils::LayOutParentUnder(this);
    FCore.EnsureLayout();
}

// ----- Clicks ----------------------------------------------------------------------------------------

void TCustomClPopupButton::Click() {
    // A plain click counts for the face. The arrow part goes through AClick(true) and does not run
    // the inherited Click.
    AClick(false);
}

void TCustomClPopupButton::AClick(bool IsArrow) {
    // Set before the event fires, so that a handler can still put another modal result in its
    // place.
    if (TCustomForm* form = Forms::GetParentForm(this)) form->SetModalResult(FCore.Options().ModalResult);
    if (IsArrow) {
        FCore.Play(FCore.Options().Sounds.ArrowClick);
        FParts.Fire(FParts.Events().OnArrowClick, "OnArrowClick", this);
    } else {
        FCore.Play(FCore.Options().Sounds.Click);
        TClButtonControl::Click();
        FParts.Changed("Click");
    }
    // The menu comes last, after the click's own handler, and needs the window handle as its
    // owner. DropMenu itself returns when there is no menu, or when the face of a button with an
    // arrow part was clicked.
    if (HandleAllocated()) FCore.DropMenu(IsArrow, GetHandle(), false);
}

void TCustomClPopupButton::ButtonClick() {
    FCore.ButtonClick();
}

// ----- Mouse -----------------------------------------------------------------------------------------

void TCustomClPopupButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    // False for a press on a caption link or at design time. Neither the inherited handling nor
    // the core sees the press then, so no tracking starts and the release clicks nothing; for a
    // link, the release fires the link event instead.
    if (!FCore.PressGoesOn(X, Y)) return;
    TClButtonControl::MouseDown(Button, Shift, X, Y);
    FCore.MouseDown(Button, X, Y);
}

void TCustomClPopupButton::MouseMove(TShiftState Shift, int X, int Y) {
    TClButtonControl::MouseMove(Shift, X, Y);
    FCore.MouseMove(X, Y);
}

void TCustomClPopupButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TClButtonControl::MouseUp(Button, Shift, X, Y);
    FCore.MouseUp(Button, X, Y);
}

void TClPopupButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    // The focus moves before the press is handled, so the exit code of the control that had it has
    // run before this face goes down.
    if (GetTabStop() && CanFocus() && !Focused()) SetFocus();
    TCustomClPopupButton::MouseDown(Button, Shift, X, Y);
}

void TCustomClPopupButton::WMLButtonDblClk(TMessage& Message) {
    InheritedMessage(Message);
    // Passed on only while Down is set, as on a group button that is down. On a plain button the
    // second press of a double click is no double click.
    if (FCore.State().Down) DblClick();
}

void TCustomClPopupButton::CMMouseEnter(TMessage& Message) {
    InheritedMessage(Message);
    FCore.IntMouseEnter();
}

void TCustomClPopupButton::CMMouseLeave(TMessage& Message) {
    InheritedMessage(Message);
    FCore.IntMouseLeave();
}

void TCustomClPopupButton::CMEnter(TMessage& Message) {
    InheritedMessage(Message);
    FParts.Changed("CMEnter");
}

// The conditions below are chained on purpose, since Set tells whether the value changed. A plain
// button held by Space goes from ebsDown to ebsUp and plays the Up sound. A switch that is down
// rests at ebsDown, so nothing changes and no sound plays. While the mouse tracks a press, the
// look is left to the mouse.
void TCustomClPopupButton::CMExit(TMessage& Message) {
    InheritedMessage(Message);
    // The focus left while Space held the face down: the face comes up, and the key's release (which
    // goes to another control) clicks nothing.
    if (FParts.Set(KELVOR_PART(State.SpacePushed), false, "CMExit", pcNone) && !FCore.State().Tracking &&
        FParts.Set(KELVOR_PART(State.Push.State), FCore.RestState(), "CMExit", pcNone))
        FCore.Play(FCore.Options().Sounds.Up);
    FParts.Changed("CMExit");
}

// ----- Keys ------------------------------------------------------------------------------------------

bool TCustomClPopupButton::IntKeyDown(uint16_t Key, TShiftState Shift) {
    // The result tells WMKeyDown that the key is used up, which keeps the inherited handling from
    // seeing it.
    const bool plain = Shift == TShiftState();
    const bool ready = Focused() && plain && CanFocus();
    if (Key == VK_SPACE && ready) {
        // Space only presses; the click waits for IntKeyUp, which looks for this mark. Key repeat
        // finds the state at ebsDown already, so the Down sound plays once for a held key.
        FParts.Set(KELVOR_PART(State.SpacePushed), true, "KeyDown", pcNone);
        if (FParts.Set(KELVOR_PART(State.Push.State), ebsDown, "KeyDown"))
            FCore.Play(FCore.Options().Sounds.Down);
        return true;
    }
    if (Key == VK_RETURN && ready) {
        // Return clicks on the press itself and does not wait for a release.
        KeyClick();
        return true;
    }
    if (Key == VK_ESCAPE && plain) {
        // The form's cancel button acts.
        if (TCustomForm* form = Forms::GetParentForm(this))
            form->Perform(CM_DIALOGKEY, Key, Clvclutils::ShiftStateToKeyData(Shift));
        return true;
    }
    // Alt+Down opens the menu as a click on the arrow part does. With Alt held the key arrives as
    // WM_SYSKEYDOWN, which is why the message table sends both key-down messages to one handler.
    if (Key == VK_DOWN && Shift == TShiftState{ssAlt} && GetEnabled() && FCore.Options().UseArrow &&
        FCore.Links().PullDownMenu != nullptr && FCore.Links().PullDownMenu->GetAutoPopup()) {
        AClick(true);
        return true;
    }
    return false;
}

void TCustomClPopupButton::IntKeyUp(uint16_t Key, TShiftState Shift) {
    if (Key != VK_SPACE || !Focused() || Shift != TShiftState() || !CanFocus()) return;
    // Only a Space that went down on this button clicks. One pressed in another control and
    // released here finds the mark unset and does nothing.
    if (!FParts.Set(KELVOR_PART(State.SpacePushed), false, "KeyUp", pcNone)) return;
    KeyClick();
}

void TCustomClPopupButton::KeyClick() {
    // The state is settled before Click runs, so a handler reads the new Down. A switch flips, a
    // group button asks its group, and a plain button just comes up.
    FParts.Mutate("KeyClick", pcNone, [&](auto& p) {
        TClPushButtonState& state = p.State.Push;
        if (FCore.Options().IsSwitch) {
            state.Down = !state.Down;
            if (!state.Down) {
                state.State = ebsUp;
                FCore.Play(FCore.Options().Sounds.Up);
            }
        } else if (FCore.Options().GroupIndex != 0) {
            // The core's toggle goes through SetDown, which plays the sound, so none is played
            // here.
            FCore.ToggleGroupDown("KeyClick");
        } else {
            state.State = ebsUp;
            FCore.Play(FCore.Options().Sounds.Up);
        }
        FParts.Changed("KeyClick");
        Click();
    });
}

void TCustomClPopupButton::WMKeyDown(TWMKey& Message) {
    if (IntKeyDown(Message.CharCode(), Controls::KeyDataToShiftState(Message.KeyData()))) return;
    InheritedMessage(Message.Message);
}

void TCustomClPopupButton::WMKeyUp(TWMKey& Message) {
    // The framework's key-up handling (and OnKeyUp) does not run for the button.
    IntKeyUp(Message.CharCode(), Controls::KeyDataToShiftState(Message.KeyData()));
}

void TCustomClPopupButton::CMDialogKey(TWMKey& Message) {
    const uint16_t key = Message.CharCode();
    // Default and Cancel act without the focus being on the button, but only for the bare key:
    // Ctrl+Return goes on to the inherited handling. A result of 1 reports the key as taken.
    if (((key == VK_RETURN && FParts.Options().Default) || (key == VK_ESCAPE && FCore.Options().Cancel)) &&
        Controls::KeyDataToShiftState(Message.KeyData()) == TShiftState() && CanFocus()) {
        Click();
        Message.Result = 1;
        return;
    }
    InheritedMessage(Message.Message);
}

void TCustomClPopupButton::WMGetDlgCode(TMessage& Message) {
    DefaultHandler(Message);
    // Replaces the default answer. Asking for all keys lets the button's own key handling see
    // Return and Escape, which dialog handling would otherwise take.
    Message.Result = DLGC_WANTALLKEYS | DLGC_BUTTON;
}

void TCustomClPopupButton::CNCommand(TMessage& Message) {
    // The high word of WParam is the notification code, and 0 is BN_CLICKED. Other notifications
    // are not clicks.
    if (HIWORD(Message.WParam) == 0) Click();
}

// ----- Link menu -------------------------------------------------------------------------------------

void TCustomClPopupButton::WMContextMenu(TMessage& Message) {
    TPopupMenu* menu = FCore.Links().LinkPopupMenu;
    if (!Designing() && FCore.Options().IsHTML && menu != nullptr) {
        const TPoint screen{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
        const TPoint p = ScreenToClient(screen);
        WideString href;
        if (FCore.LinkAt(p, href)) {
            bool handled = false;
            // The handler gets client coordinates, while the menu below needs the screen point, so
            // both are kept. Over a link the inherited handling is skipped even when the handler
            // took care of it, so the button's general context menu does not follow.
            if (GetOnContextPopup()) GetOnContextPopup()(this, p, handled);
            if (!handled) DoLinkPopup(screen);
            Message.Result = 1;
            return;
        }
    }
    InheritedMessage(Message);
}

void TCustomClPopupButton::DoLinkPopup(TPoint P) {
    TPopupMenu* menu = FCore.Links().LinkPopupMenu;
    if (menu == nullptr || !menu->GetAutoPopup()) return;
    // Ends a capture or other mode still running before the menu takes the input. The popup
    // component set next lets the menu's handlers find the button it was opened for.
    SendCancelMode(nullptr);
    menu->SetPopupComponent(this);
    if (P.X < 0) P = ClientToScreen(TPoint{0, 0});
    menu->Popup(P.X, P.Y);
}

// ----- Menu messages ---------------------------------------------------------------------------------

void TCustomClPopupButton::WndProc(TMessage& Message) {
    // Posted by the core's ExitMenuLoop. Its number is registered at run time, so it is compared
    // here rather than listed in the message table.
    if (Message.Msg == TClPushButtonCore::MenuCancelMsg()) {
        FCore.MenuCancel();
        return;
    }
    // Agrees to the end of the session at once, without the inherited handling.
    if (Message.Msg == WM_QUERYENDSESSION) {
        Message.Result = 1;
        return;
    }
    // An exception from the menu's side is shown by the application and stops there, so the
    // message still gets its inherited handling below.
    try {
        if (FCore.ForwardMenuMessage(Message)) {
            // Forwarded, and seen by the button too.
        } else if (Message.Msg == WM_EXITMENULOOP && HandleAllocated()) {
            FCore.ExitMenuLoop(Message, GetHandle());
        }
    } catch (const Exception&) {
        Forms::Application->HandleException(this);
    }
    // An item's command while the action link changes Down is not a click.
    if (Message.Msg == CN_COMMAND && FCore.State().ClicksSuppressed) return;
    TClButtonControl::WndProc(Message);
}

void TCustomClPopupButton::CreateThemeHandle() {
    // The arrow part has a theme handle of its own beside the inherited one, since it is drawn as
    // a combo box part. FreeThemeHandle closes it.
    TClButtonControl::CreateThemeHandle();
    if (Cluxtheme::ThemesAvailable && HandleAllocated())
        FParts.Set(KELVOR_PART(State.ArrowTheme),
                   Cluxtheme::OpenControlTheme(GetHandle(), u"COMBOBOX", false), "CreateThemeHandle", pcNone);
}

void TCustomClPopupButton::FreeThemeHandle() {
    TClButtonControl::FreeThemeHandle();
    // The handle is closed and then cleared, so a second call closes nothing and Paint, finding it
    // null, draws the classic frame.
    HTHEME theme = FParts.State().ArrowTheme;
    if (theme != nullptr) Cluxtheme::CloseControlTheme(theme);
    FParts.Set(KELVOR_PART(State.ArrowTheme), HTHEME(nullptr), "FreeThemeHandle", pcNone);
}
