// The "Button" class: push buttons, check boxes, radio buttons, group boxes and owner-drawn buttons.
#include "platform/gui/winctrl_private.h"

#include <algorithm>

using namespace Types;

namespace Winctl {

namespace {

// One record per button window, living from WM_NCCREATE to WM_NCDESTROY. Pushed is only the look;
// Tracking and SpaceDown tell whether the mouse or the space bar is holding the button, and so
// which release completes a click.
struct TButtonState {
    WPARAM Check = BST_UNCHECKED;
    bool Pushed = false; // shown pressed
    bool Focused = false;
    bool Tracking = false; // left button pressed on it, capture held
    bool SpaceDown = false;
    // Null stands for the default font, which FontOrDefault supplies when painting. The button
    // only keeps the handle and does not delete it.
    HFONT Font = nullptr;
};

// A pointer taken from this map ends with the window. After a call that can run other handlers,
// such as SetFocus or a notification, it has to be fetched again before further use.
TStateMap<TButtonState> ButtonStates;

// The type is a number in the low style bits, not a set of flags, so results are compared with ==
// and not tested bit by bit.
DWORD TypeOf(HWND Wnd) {
    return StyleOf(Wnd) & BS_TYPEMASK;
}

bool IsRadioType(DWORD T) {
    return T == BS_RADIOBUTTON || T == BS_AUTORADIOBUTTON;
}

// Check boxes and radio buttons with BS_PUSHLIKE are left out on purpose: Paint handles them
// separately, because they can also look pressed by being checked.
bool IsPushType(DWORD T) {
    return T == BS_PUSHBUTTON || T == BS_DEFPUSHBUTTON || T == BS_PUSHBOX || T == BS_USERBUTTON;
}

// The radio buttons of Wnd's group: the siblings from the WS_GROUP button before it to the next one.
std::vector<HWND> RadioGroup(HWND Wnd) {
    std::vector<HWND> all;
    HWND parent = Windows::GetParent(Wnd);
    // Without a parent there are no siblings to search, so the button forms a group of its own.
    if (parent == nullptr) return {Wnd};
    for (HWND c = Windows::GetWindow(parent, GW_CHILD); c != nullptr; c = Windows::GetWindow(c, GW_HWNDNEXT))
        all.push_back(c);
    auto it = std::find(all.begin(), all.end(), Wnd);
    if (it == all.end()) return {Wnd};
    auto isGroupStart = [](HWND c) { return (Windows::GetWindowLong(c, GWL_STYLE) & WS_GROUP) != 0; };
    auto first = it;
    // The test begins with Wnd itself, so a button carrying WS_GROUP starts its own group. For
    // children A (WS_GROUP), B, C, D (WS_GROUP) and Wnd = C, first goes back to A and last stops
    // at D, giving A, B, C.
    while (first != all.begin() && !isGroupStart(*first))
        --first;
    // Starts one past Wnd, since otherwise Wnd's own WS_GROUP bit would end the range at once and
    // leave it empty.
    auto last = it + 1;
    while (last != all.end() && !isGroupStart(*last))
        ++last;
    std::vector<HWND> group;
    // A group may also hold labels, edits or push buttons. The class is compared as well because
    // the low style bits of another class have other meanings and could look like a radio type.
    for (auto i = first; i != last; ++i)
        if (IsRadioType(TypeOf(*i)) && Windows::GetClassName(*i) == Windows::GetClassName(Wnd))
            group.push_back(*i);
    return group;
}

void SetCheck(HWND Wnd, TButtonState* S, WPARAM Check) {
    DWORD type = TypeOf(Wnd);
    // Only the three-state types can hold the indeterminate value; for the others it becomes a
    // plain check.
    if (!(type == BS_3STATE || type == BS_AUTO3STATE) && Check == BST_INDETERMINATE) Check = BST_CHECKED;
    if (IsRadioType(type)) {
        // A checked radio button is the group's tab stop.
        SetStyleBits(Wnd, WS_TABSTOP, Check != 0);
    }
    // This test comes after the tab stop update, so setting the same value again still corrects
    // WS_TABSTOP while sparing the redraw.
    if (S->Check == Check) return;
    S->Check = Check;
    Redraw(Wnd);
}

// A click: the automatic types change their state, then the parent hears BN_CLICKED.
void Clicked(HWND Wnd, TButtonState* S) {
    switch (TypeOf(Wnd)) {
    case BS_AUTOCHECKBOX:
        SetCheck(Wnd, S, S->Check == BST_UNCHECKED ? BST_CHECKED : BST_UNCHECKED);
        break;
    case BS_AUTO3STATE:
        // Steps through the values in order: unchecked 0, checked 1, indeterminate 2, then (2 + 1)
        // % 3 = 0 again.
        SetCheck(Wnd, S, (S->Check + 1) % 3);
        break;
    case BS_AUTORADIOBUTTON:
        // The others are cleared by message because each keeps its own record. BM_SETCHECK also
        // removes their WS_TABSTOP, which leaves this button as the group's tab stop, and it sends
        // no BN_CLICKED, so no chain of clicks starts.
        for (HWND c : RadioGroup(Wnd))
            if (c != Wnd) Windows::SendMessage(c, BM_SETCHECK, BST_UNCHECKED, 0);
        SetCheck(Wnd, S, BST_CHECKED);
        break;
    // The types that are not automatic keep their check as it is; the owner changes it with
    // BM_SETCHECK when it hears the click.
    default:
        break;
    }
    // Comes last, so the handler already reads the new check state. The handler may also destroy
    // the button, so callers must not touch S after Clicked returns.
    Notify(Wnd, BN_CLICKED);
}

// Does nothing when the look is already right, so the stream of mouse moves during a press causes
// neither repeated redraws nor repeated BN_HILITE notifications.
void SetPushed(HWND Wnd, TButtonState* S, bool Pushed) {
    if (S->Pushed == Pushed) return;
    S->Pushed = Pushed;
    Redraw(Wnd);
    if ((StyleOf(Wnd) & BS_NOTIFY) != 0) Notify(Wnd, Pushed ? BN_HILITE : BN_UNHILITE);
}

UINT TextFormat(DWORD Style, bool PushLike) {
    UINT f = (Style & BS_MULTILINE) != 0 ? DT_WORDBREAK : DT_SINGLELINE;
    // BS_CENTER is the left and right bits together, and BS_VCENTER the top and bottom bits
    // together, so each serves both as a mask and as a value.
    DWORD h = Style & BS_CENTER, v = Style & BS_VCENTER;
    // With no horizontal bit set, push buttons centre their text, while check boxes and radio
    // buttons fall through to left alignment, which is the zero flag.
    if (h == BS_CENTER || (h == 0 && PushLike))
        f |= DT_CENTER;
    else if (h == BS_RIGHT)
        f |= DT_RIGHT;
    if (v == BS_TOP)
        f |= DT_TOP;
    else if (v == BS_BOTTOM)
        f |= DT_BOTTOM;
    else
        f |= DT_VCENTER;
    return f;
}

// Text with a vertical centring that also works for several lines.
void DrawLabel(HDC DC, const std::string& Text, TRect R, UINT Format, bool Enabled, TRect* Drawn) {
    TRect calc = R;
    // DrawText obeys the vertical flags only for single-line text. They are removed here and the
    // position is computed from the measured height instead.
    UINT f = Format & ~(DT_VCENTER | DT_BOTTOM);
    Windows::DrawText(DC, Text.c_str(), static_cast<int>(Text.size()), &calc, f | DT_CALCRECT);
    int h = calc.Height();
    TRect out = R;
    // For a 40 pixel high area at top 0 and text 26 high, the text starts at (40 - 26) / 2 = 7 and
    // ends at 33.
    if ((Format & DT_VCENTER) != 0)
        out.Top = R.Top + (R.Height() - h) / 2;
    else if ((Format & DT_BOTTOM) != 0)
        out.Top = R.Bottom - h;
    out.Bottom = out.Top + h;
    // DT_CALCRECT can widen the rectangle beyond R for a long single line. The cap keeps centred
    // or right-aligned text from starting left of R.
    int w = std::min(calc.Width(), R.Width());
    if ((Format & DT_CENTER) != 0)
        out.Left = R.Left + (R.Width() - w) / 2;
    else if ((Format & DT_RIGHT) != 0)
        out.Left = R.Right - w;
    out.Right = out.Left + w;
    if (Enabled)
        Windows::DrawText(DC, Text.c_str(), static_cast<int>(Text.size()), &out, f);
    else
        DrawDisabledText(DC, Text, out, f);
    // Hands back the rectangle the text takes up, which Paint needs to put the focus frame around
    // a check box's label.
    if (Drawn != nullptr) *Drawn = out;
}

void Paint(HWND Wnd, HDC DC, TButtonState* S) {
    DWORD style = StyleOf(Wnd);
    DWORD type = style & BS_TYPEMASK;
    bool enabled = Windows::IsWindowEnabled(Wnd);
    TRect client = ClientOf(Wnd);
    std::string text = WindowText(Wnd);
    // The old font must be selected back on every way out: the owner-draw, group box and push-like
    // branches each do so before returning, and so must a new branch.
    HGDIOBJ oldFont = Windows::SelectObject(DC, FontOrDefault(S->Font));

    if (type == BS_OWNERDRAW) {
        DRAWITEMSTRUCT dis;
        dis.CtlType = ODT_BUTTON;
        dis.CtlID = ControlId(Wnd);
        dis.itemAction = ODA_DRAWENTIRE;
        dis.itemState =
            (S->Pushed ? ODS_SELECTED : 0u) | (S->Focused ? ODS_FOCUS : 0u) | (enabled ? 0u : ODS_DISABLED);
        dis.hwndItem = Wnd;
        dis.hDC = DC;
        dis.rcItem = client;
        HWND parent = Windows::GetParent(Wnd);
        // The struct is a local variable; passing its address works because SendMessage returns
        // only after the parent has handled the message.
        if (parent != nullptr)
            Windows::SendMessage(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
        Windows::SelectObject(DC, oldFont);
        return;
    }

    bool pushLike = IsPushType(type) || (style & BS_PUSHLIKE) != 0;
    HBRUSH bg = CtlColor(Wnd, DC, pushLike ? WM_CTLCOLORBTN : WM_CTLCOLORSTATIC);
    Windows::SetBkMode(DC, TRANSPARENT);

    if (type == BS_GROUPBOX) {
        Windows::FillRect(DC, &client, bg);
        SIZE sz{0, 0};
        // The height is measured on a fixed character and not on the caption, so the frame keeps
        // its place when the caption is empty. With 16 pixel high text the frame starts 8 pixels
        // down, level with the middle of the caption.
        Windows::GetTextExtentPoint32(DC, "0", 1, &sz);
        TRect frame = client;
        frame.Top += sz.cy / 2;
        Windows::DrawEdge(DC, &frame, EDGE_ETCHED, BF_RECT);
        if (!text.empty()) {
            TRect t{client.Left + 8, client.Top, client.Right - 8, client.Top + sz.cy};
            TRect calc = t;
            Windows::DrawText(DC, text.c_str(), static_cast<int>(text.size()), &calc,
                              DT_SINGLELINE | DT_CALCRECT);
            t.Right = std::min(t.Right, calc.Right + 2);
            // Erases the stretch of frame line behind the caption. It has to come after DrawEdge
            // and before the text.
            TRect gap{t.Left - 2, t.Top, t.Right, t.Bottom};
            Windows::FillRect(DC, &gap, bg);
            if (enabled)
                Windows::DrawText(DC, text.c_str(), static_cast<int>(text.size()), &t,
                                  DT_SINGLELINE | DT_LEFT);
            else
                DrawDisabledText(DC, text, t, DT_SINGLELINE | DT_LEFT);
        }
        Windows::SelectObject(DC, oldFont);
        return;
    }

    if (pushLike) {
        // A push-like check box or radio button stays sunken while it is checked or indeterminate;
        // a true push button looks sunken only while pressed.
        bool checked = !IsPushType(type) && S->Check != BST_UNCHECKED;
        bool isDefault = type == BS_DEFPUSHBUTTON;
        TRect r = client;
        Windows::FillRect(DC, &r, bg);
        if (isDefault) {
            Windows::FrameRect(DC, &r, Windows::GetSysColorBrush(COLOR_WINDOWFRAME));
            InflateRect(r, -1, -1);
        }
        if (S->Pushed && isDefault) {
            Windows::FrameRect(DC, &r, Windows::GetSysColorBrush(COLOR_BTNSHADOW));
            InflateRect(r, -1, -1);
            Windows::FillRect(DC, &r, Windows::GetSysColorBrush(COLOR_BTNFACE));
        } else {
            UINT st = DFCS_BUTTONPUSH | (S->Pushed || checked ? DFCS_PUSHED : 0u);
            TRect e = r;
            Windows::DrawFrameControl(DC, &e, DFC_BUTTON, st);
        }
        // Measured from the client area and not from r, so the label stays in place whether or not
        // the default frame has taken a pixel off. Pressed or checked buttons shift it by one
        // pixel.
        TRect t = client;
        InflateRect(t, -4, -2);
        if (S->Pushed || checked) OffsetRect(t, 1, 1);
        Windows::SetTextColor(DC, Windows::GetSysColor(COLOR_BTNTEXT));
        DrawLabel(DC, text, t, TextFormat(style, true), enabled, nullptr);
        if (S->Focused) {
            TRect f = client;
            InflateRect(f, -4, -4);
            Windows::DrawFocusRect(DC, &f);
        }
        Windows::SelectObject(DC, oldFont);
        return;
    }

    // Check boxes and radio buttons: the box, then the text beside it.
    Windows::FillRect(DC, &client, bg);
    int box = Windows::GetSystemMetrics(SM_CXMENUCHECK);
    bool leftText = (style & BS_LEFTTEXT) != 0;
    TRect b;
    // The box is square, with the check mark width as its side. In a client area 17 high, a box of
    // 13 goes from 2 to 15.
    b.Top = client.Top + (client.Height() - box) / 2;
    b.Bottom = b.Top + box;
    b.Left = leftText ? client.Right - box : client.Left;
    b.Right = b.Left + box;
    UINT st = IsRadioType(type) ? DFCS_BUTTONRADIO : DFCS_BUTTONCHECK;
    if (type == BS_3STATE || type == BS_AUTO3STATE) {
        if (S->Check == BST_INDETERMINATE) st = DFCS_BUTTON3STATE | DFCS_CHECKED;
    }
    if (S->Check == BST_CHECKED) st |= DFCS_CHECKED;
    if (S->Pushed) st |= DFCS_PUSHED;
    if (!enabled) st |= DFCS_INACTIVE;
    if ((style & BS_FLAT) != 0) st |= DFCS_FLAT;
    Windows::DrawFrameControl(DC, &b, DFC_BUTTON, st);
    TRect t = client;
    if (leftText)
        t.Right = b.Left - 4;
    else
        t.Left = b.Right + 4;
    TRect drawn;
    DrawLabel(DC, text, t, TextFormat(style, false), enabled, &drawn);
    // The focus frame goes around the text, so a button without text shows none. It is grown by
    // one pixel and then cut to the client area, as a long label would otherwise push its edges
    // outside.
    if (S->Focused && !text.empty()) {
        InflateRect(drawn, 1, 1);
        drawn.Left = std::max(drawn.Left, client.Left);
        drawn.Top = std::max(drawn.Top, client.Top);
        drawn.Right = std::min(drawn.Right, client.Right);
        drawn.Bottom = std::min(drawn.Bottom, client.Bottom);
        Windows::DrawFocusRect(DC, &drawn);
    }
    Windows::SelectObject(DC, oldFont);
}

} // namespace

LRESULT ButtonWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
    TButtonState* s = ButtonStates.Get(Wnd);
    // Some messages arrive before WM_NCCREATE or after the record is removed; they get the default
    // handling. Only WM_NCCREATE makes a record, and it then passes through the switch to the
    // default branch.
    if (s == nullptr) {
        if (Msg != WM_NCCREATE) return Windows::DefWindowProc(Wnd, Msg, WParam, LParam);
        s = ButtonStates.Create(Wnd);
    }
    // Read anew for each message, because BM_SETSTYLE can change the type of an existing button.
    DWORD type = TypeOf(Wnd);
    switch (Msg) {
    case WM_NCDESTROY:
        // From here on s points to a removed record, so only the window handle is used.
        ButtonStates.Remove(Wnd);
        return Windows::DefWindowProc(Wnd, Msg, WParam, LParam);
    case WM_GETDLGCODE:
        if (type == BS_GROUPBOX) return DLGC_STATIC;
        if (type == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        if (IsPushType(type)) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        if (IsRadioType(type)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
        return DLGC_BUTTON;
    case WM_SETFONT:
        s->Font = reinterpret_cast<HFONT>(WParam);
        Windows::DefWindowProc(Wnd, Msg, WParam, LParam);
        // The low word of LParam is the sender's redraw flag.
        if (LOWORD(static_cast<uintptr_t>(LParam)) != 0) Windows::InvalidateRect(Wnd, nullptr, true);
        return 0;
    case WM_SETTEXT: {
        LRESULT r = Windows::DefWindowProc(Wnd, Msg, WParam, LParam);
        Redraw(Wnd);
        return r;
    }
    case WM_ENABLE:
        Redraw(Wnd);
        return 0;
    case WM_ERASEBKGND:
        // Reports the background as erased, since Paint fills it itself; erasing first would only
        // cause flicker.
        return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
        return PaintMessage(Wnd, WParam, [&](HDC DC) { Paint(Wnd, DC, s); });
    case WM_NCHITTEST:
        // Lets the mouse through to the controls lying inside the frame.
        if (type == BS_GROUPBOX) return HTTRANSPARENT;
        return Windows::DefWindowProc(Wnd, Msg, WParam, LParam);
    case WM_LBUTTONDBLCLK:
        // These types report the double click and start no press, so the release that follows
        // gives no second BN_CLICKED. For the rest it counts as a new press, and fast clicking on
        // a check box toggles it each time.
        if (IsRadioType(type) || type == BS_OWNERDRAW || (StyleOf(Wnd) & BS_NOTIFY) != 0) {
            Notify(Wnd, BN_DOUBLECLICKED);
            return 0;
        }
        [[fallthrough]];
    case WM_LBUTTONDOWN:
        if (type == BS_GROUPBOX) return 0;
        // The capture first: a radio button that gets the focus from the mouse is not clicked by it.
        Windows::SetCapture(Wnd);
        if (Windows::GetFocus() != Wnd) Windows::SetFocus(Wnd);
        // Moving the focus runs handlers of other windows, which may destroy this button; hence
        // the window test and the fresh lookup before the record is written.
        if (!Windows::IsWindow(Wnd)) return 0;
        s = ButtonStates.Get(Wnd);
        if (s == nullptr) return 0;
        s->Tracking = true;
        SetPushed(Wnd, s, true);
        return 0;
    case WM_MOUSEMOVE:
        // While the button is held, its look follows the pointer out of and back into the client
        // area; the press itself goes on.
        if (s->Tracking) SetPushed(Wnd, s, InClient(Wnd, LParamToPoint(LParam)));
        return 0;
    case WM_LBUTTONUP:
        if (s->Tracking) {
            bool inside = InClient(Wnd, LParamToPoint(LParam));
            // Cleared before the capture is released, because ReleaseCapture brings
            // WM_CAPTURECHANGED, which would otherwise treat this as a lost press. The click comes
            // last, with the mouse already free for whatever the handler opens.
            s->Tracking = false;
            SetPushed(Wnd, s, false);
            if (Windows::GetCapture() == Wnd) Windows::ReleaseCapture();
            if (inside) Clicked(Wnd, s);
        }
        return 0;
    case WM_CAPTURECHANGED:
        // Another window took the mouse: the press ends without a click.
        if (s->Tracking && reinterpret_cast<HWND>(LParam) != Wnd) {
            s->Tracking = false;
            SetPushed(Wnd, s, false);
        }
        return 0;
    case WM_CANCELMODE:
        if (s->Tracking || s->SpaceDown) {
            s->Tracking = false;
            s->SpaceDown = false;
            SetPushed(Wnd, s, false);
            if (Windows::GetCapture() == Wnd) Windows::ReleaseCapture();
        }
        return 0;
    case WM_KEYDOWN:
        if (WParam == VK_SPACE && type != BS_GROUPBOX) {
            // Bit 30 is set when the key was already down, so auto-repeat is ignored. A press by
            // mouse also keeps the space bar from starting a second one.
            if ((LParam & (1 << 30)) == 0 && !s->Tracking) {
                s->SpaceDown = true;
                SetPushed(Wnd, s, true);
            }
            return 0;
        }
        return Windows::DefWindowProc(Wnd, Msg, WParam, LParam);
    case WM_KEYUP:
        // The click needs a key press that began on this button; a space bar pressed elsewhere and
        // released here does nothing.
        if (WParam == VK_SPACE && s->SpaceDown) {
            s->SpaceDown = false;
            SetPushed(Wnd, s, false);
            Clicked(Wnd, s);
            return 0;
        }
        return Windows::DefWindowProc(Wnd, Msg, WParam, LParam);
    case WM_SETFOCUS:
        s->Focused = true;
        Redraw(Wnd);
        if ((StyleOf(Wnd) & BS_NOTIFY) != 0) Notify(Wnd, BN_SETFOCUS);
        // A radio button that gets the focus from the keyboard is clicked, so that moving through a
        // group with the arrow keys checks the button reached.
        if (IsRadioType(type) && s->Check == BST_UNCHECKED && Windows::GetCapture() != Wnd &&
            Windows::IsWindow(Wnd))
            Clicked(Wnd, s);
        return 0;
    case WM_KILLFOCUS:
        s->Focused = false;
        // Losing the focus with the space bar held cancels the press, as the key release will go
        // to another window.
        if (s->SpaceDown) {
            s->SpaceDown = false;
            SetPushed(Wnd, s, false);
        }
        Redraw(Wnd);
        if ((StyleOf(Wnd) & BS_NOTIFY) != 0) Notify(Wnd, BN_KILLFOCUS);
        return 0;
    case BM_GETCHECK:
        return static_cast<LRESULT>(s->Check);
    case BM_SETCHECK:
        SetCheck(Wnd, s, WParam);
        return 0;
    case BM_GETSTATE:
        return static_cast<LRESULT>(s->Check | (s->Pushed ? BST_PUSHED : 0) | (s->Focused ? BST_FOCUS : 0));
    case BM_SETSTATE:
        SetPushed(Wnd, s, WParam != 0);
        return 0;
    case BM_SETSTYLE: {
        LONG_PTR style = Windows::GetWindowLong(Wnd, GWL_STYLE);
        // Replaces only the low 16 bits, where the button styles are, and keeps the window styles
        // above: 0x50010000 with WParam 1 becomes 0x50010001.
        Windows::SetWindowLong(Wnd, GWL_STYLE, (style & ~LONG_PTR(0xFFFF)) | LONG_PTR(WParam & 0xFFFF));
        if (LParam != 0) Redraw(Wnd);
        return 0;
    }
    case BM_CLICK:
        if (!Windows::IsWindowEnabled(Wnd)) return 0;
        // Pressing and releasing runs through SetPushed, so a button with BS_NOTIFY reports both
        // changes before the click, much as it does for the mouse.
        SetPushed(Wnd, s, true);
        SetPushed(Wnd, s, false);
        Clicked(Wnd, s);
        return 0;
    default:
        return Windows::DefWindowProc(Wnd, Msg, WParam, LParam);
    }
}

} // namespace Winctl
