// The "ComboBox" class: an edit ("Edit" child) or a selection field, a button, and a list that drops
// down ("ComboLBox" pop-up window) or stays below (CBS_SIMPLE).
#include "platform/gui/winctrl_private.h"
#include "platform/gui/wininternal.h"

#include <algorithm>

using namespace Types;

namespace Winctl {

namespace {

// Control IDs of the two parts. The pop-up list is not a child and has no ID of its own, but its
// WM_PARENTNOTIFY messages still carry ListId.
constexpr int EditId = 1001, ListId = 1000;

// One record per combo box. The items and the selection are kept by the list window alone, so the
// combo asks it each time; Edit stays null for CBS_DROPDOWNLIST, and that null is what tells a
// drawn field from an editable one.
struct TComboState {
    HWND Edit = nullptr;
    HWND List = nullptr;
    bool Dropped = false;
    bool ButtonDown = false; // drawn pressed
    bool Focused = false;
    // The height without the border and margins, which FieldWindowHeight adds.
    int FieldHeight = 15; // the selection field's item height
    // Has to be remembered because WM_WINDOWPOSCHANGING cuts the window down to its field, after
    // which the requested height can no longer be read from the window.
    int DropHeight = 0;   // the window height asked for: field plus list
    // A lower limit, not a fixed width: the list takes the larger of this and the combo's width,
    // so 0 means as wide as the combo.
    int DroppedWidth = 0;
    // Also the value an accepted choice is compared with, to decide whether CBN_SELCHANGE is due.
    int SavedCur = -1; // the selection when the list dropped (restored on cancel)
    HFONT Font = nullptr;
    // The procedure the edit had before EditSubProc replaced it; messages the combo does not
    // consume go on to it.
    WNDPROC EditProc = nullptr;
    bool ExtendedUI = false;
    // While true, WM_WINDOWPOSCHANGING leaves the height alone. CreateParts clears it once the
    // field height is known.
    bool Creating = true;
    bool NoEditNotify = false; // the edit's text changes from the combo, not from the user
};

// Sets the edit's text for the combo itself: the user did not change it, so no CBN_EDITCHANGE.
LRESULT SetEditText(TComboState* S, const char* Text) {
    // The old value is put back rather than false, so a nested call does not end the silence of
    // the outer one. The edit's notifications arrive while SendMessage runs, which is why a flag
    // around it is enough.
    bool old = S->NoEditNotify;
    S->NoEditNotify = true;
    LRESULT r = Windows::SendMessage(S->Edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Text));
    S->NoEditNotify = old;
    return r;
}

TStateMap<TComboState> ComboStates;

// The low two bits hold a number: 1 simple, 2 drop-down, 3 drop-down list. As 3 contains the bits
// of both others, compare with == only.
DWORD KindOf(HWND Wnd) {
    return StyleOf(Wnd) & 3;
}
bool OwnerDraw(HWND Wnd) {
    return (StyleOf(Wnd) & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0;
}

// Three pixels above and three below: two for the sunken edge and one for the inner margin. With a
// field height of 15 the window is 21 high, FieldRect goes from 2 to 19, and taking one pixel off
// each side leaves 15 again.
int FieldWindowHeight(TComboState* S) {
    return S->FieldHeight + 6;
}

TRect ButtonRect(HWND Wnd, TComboState* S) {
    // A simple combo has no button, so callers get a default rectangle.
    if (KindOf(Wnd) == CBS_SIMPLE) return TRect{};
    TRect c = ClientOf(Wnd);
    int h = std::min(c.Height(), FieldWindowHeight(S));
    int w = Windows::GetSystemMetrics(SM_CXVSCROLL);
    // In a client area 100 wide and 21 high with a scroll bar width of 17, the button goes from 81
    // to 98 across and from 2 to 19 down.
    return TRect{c.Right - 2 - w, 2, c.Right - 2, std::max(2, h - 2)};
}

// The selection field inside the border, left of the button.
TRect FieldRect(HWND Wnd, TComboState* S) {
    TRect c = ClientOf(Wnd);
    int h = std::min(c.Height(), FieldWindowHeight(S));
    TRect b = ButtonRect(Wnd, S);
    // Without a button the field runs on to the right border.
    int right = KindOf(Wnd) == CBS_SIMPLE ? c.Right - 2 : b.Left;
    return TRect{2, 2, std::max(2, right), std::max(2, h - 2)};
}

int Cur(TComboState* S) {
    // Negative when nothing is selected, which callers test for before using it as an index.
    return static_cast<int>(Windows::SendMessage(S->List, LB_GETCURSEL, 0, 0));
}

std::string ItemText(TComboState* S, int I) {
    LRESULT n = Windows::SendMessage(S->List, LB_GETTEXTLEN, static_cast<WPARAM>(I), 0);
    if (n == LB_ERR || n <= 0) return {};
    // One extra byte for the terminating zero that LB_GETTEXT writes; the resize below removes it
    // again. Errors and empty items have already returned an empty string.
    std::string t(static_cast<size_t>(n) + 1, '\0');
    Windows::SendMessage(S->List, LB_GETTEXT, static_cast<WPARAM>(I), reinterpret_cast<LPARAM>(t.data()));
    t.resize(static_cast<size_t>(n));
    return t;
}

// The edit shows the current item's text, selected while the combo has the focus.
void UpdateEditFromList(HWND Wnd, TComboState* S) {
    int i = Cur(S);
    // With an edit, the text must be copied into it. Without one, painting reads the current item
    // from the list, so a redraw is enough.
    if (S->Edit != nullptr) {
        std::string t = i >= 0 ? ItemText(S, i) : std::string();
        SetEditText(S, t.c_str());
        if (S->Focused || Windows::GetFocus() == S->Edit) Windows::SendMessage(S->Edit, EM_SETSEL, 0, -1);
    } else {
        Redraw(Wnd);
    }
}

void Layout(HWND Wnd, TComboState* S) {
    TRect c = ClientOf(Wnd);
    if (S->Edit != nullptr) {
        // The edit sits one pixel inside the field, which gives it exactly FieldHeight. The sizes
        // are held at zero or more for a combo made smaller than its borders.
        TRect f = FieldRect(Wnd, S);
        Windows::SetWindowPos(S->Edit, nullptr, f.Left + 1, f.Top + 1, std::max(0, f.Width() - 2),
                              std::max(0, f.Height() - 2), SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // Only a list that is a child is placed here, below the field; DropDown places the pop-up list
    // each time it opens.
    if (KindOf(Wnd) == CBS_SIMPLE && S->List != nullptr) {
        int top = FieldWindowHeight(S);
        Windows::SetWindowPos(S->List, nullptr, 0, top, c.Width(), std::max(0, c.Height() - top),
                              SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void CloseUp(HWND Wnd, TComboState* S, bool Accept) {
    if (!S->Dropped) return;
    // Cleared before any notification, so a nested call, for instance from a focus change in a
    // handler, returns at once and the list is closed only once.
    S->Dropped = false;
    S->ButtonDown = false;
    // Copied because a handler that opens the list again makes DropDown overwrite SavedCur.
    int before = S->SavedCur;
    if (Accept)
        Notify(Wnd, CBN_SELENDOK);
    else
        Notify(Wnd, CBN_SELENDCANCEL);
    // The owner may destroy the combo while handling a notification; the record is gone then and
    // must not be touched.
    if (!Windows::IsWindow(Wnd)) return;
    // Undoes moves made while the list was open. If nothing was selected when it opened, before is
    // -1 and the selection is cleared.
    if (!Accept) Windows::SendMessage(S->List, LB_SETCURSEL, static_cast<WPARAM>(before), 0);
    Windows::ShowWindow(S->List, SW_HIDE);
    if (Windows::GetCapture() == S->List) Windows::ReleaseCapture();
    Redraw(Wnd);
    Notify(Wnd, CBN_CLOSEUP);
    if (!Windows::IsWindow(Wnd)) return;
    // If item 2 was current at opening and item 4 is accepted, the edit is filled and
    // CBN_SELCHANGE follows. If item 2 is accepted again, only the edit is refreshed, since its
    // text may have been changed by typing.
    if (Accept && Cur(S) != before) {
        UpdateEditFromList(Wnd, S);
        Notify(Wnd, CBN_SELCHANGE);
    } else if (Accept && S->Edit != nullptr && Cur(S) >= 0) {
        UpdateEditFromList(Wnd, S);
    }
}

void DropDown(HWND Wnd, TComboState* S) {
    if (S->Dropped || KindOf(Wnd) == CBS_SIMPLE || !Windows::IsWindowEnabled(Wnd)) return;
    // Sent before anything is measured, so that an owner can fill the list now and have its new
    // items counted below.
    Notify(Wnd, CBN_DROPDOWN);
    if (!Windows::IsWindow(Wnd)) return;
    // For an edit whose text matches an item, the list starts on that item.
    if (S->Edit != nullptr) {
        std::string t = WindowText(S->Edit);
        // The search covers the whole list. Without a match i is negative, and setting it clears
        // the selection, so text that is no item opens a list with nothing marked.
        int i = static_cast<int>(Windows::SendMessage(S->List, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                      reinterpret_cast<LPARAM>(t.c_str())));
        Windows::SendMessage(S->List, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
    }
    // Taken after the match above, so cancelling returns to the item that belongs to the edit's
    // text.
    S->SavedCur = Cur(S);
    int itemH = static_cast<int>(Windows::SendMessage(S->List, LB_GETITEMHEIGHT, 0, 0));
    int count = static_cast<int>(Windows::SendMessage(S->List, LB_GETCOUNT, 0, 0));
    // With DropHeight 121, a field window of 21 and rows of 16, (121 - 21 - 2) / 16 gives 6 rows.
    // Four items reduce that to 4 and a height of 4 * 16 + 2 = 66, the 2 being the list's border.
    // At least one row is kept for an empty list or a small DropHeight.
    int rows = std::max(1, (S->DropHeight - FieldWindowHeight(S) - 2) / std::max(1, itemH));
    rows = std::max(1, std::min(rows, std::max(count, 1)));
    TRect wr;
    Windows::GetWindowRect(Wnd, wr);
    int width = std::max(wr.Width(), S->DroppedWidth);
    int height = rows * itemH + 2;
    // The list opens on the screen the combo box is on.
    TRect work = Winint::WorkAreaAt(TPoint{wr.Left, wr.Bottom});
    int y = wr.Bottom;
    // The list goes above only if it does not fit below and does fit above. With a work area from
    // 0 to 768, a combo from 740 to 761 and a height of 66, 827 is too low, so y becomes 674. If
    // neither side has room it stays below.
    if (y + height > work.Bottom && wr.Top - height >= work.Top) y = wr.Top - height;
    // Moves the list left when it would pass the right edge. The left limit is applied last, so a
    // list wider than the work area starts at its left edge.
    int x = std::max(work.Left, std::min(wr.Left, work.Right - width));
    Windows::SetWindowPos(S->List, HWND_TOPMOST, x, y, width, height, SWP_NOACTIVATE);
    // Show the scroll bar only when the list is longer than the window.
    Windows::ShowScrollBar(S->List, SB_VERT, count > rows);
    int cur = Cur(S);
    // A selection on the first page leaves the list at the top; otherwise it becomes the first
    // row, as far as the list can scroll. With 10 items and 4 rows, item 3 gives top 0, item 5
    // gives 5, and item 9 gives 6.
    if (cur >= 0)
        Windows::SendMessage(
            S->List, LB_SETTOPINDEX,
            static_cast<WPARAM>(std::max(0, cur - rows + 1 > 0 ? std::min(cur, count - rows) : 0)), 0);
    S->Dropped = true;
    S->ButtonDown = true;
    // Shown only now, when size, scroll bar and top row are final, so no half-prepared list
    // appears. It is shown without being activated, which leaves the focus with the combo or its
    // edit.
    Windows::SetWindowPos(S->List, HWND_TOPMOST, 0, 0, 0, 0,
                          SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    // Mouse input goes to the list while it is open, wherever the pointer is; CloseUp gives the
    // capture back.
    Windows::SetCapture(S->List);
    Redraw(Wnd);
}

void SelectFromKey(HWND Wnd, TComboState* S, WPARAM Key) {
    int count = static_cast<int>(Windows::SendMessage(S->List, LB_GETCOUNT, 0, 0));
    // With no items there is no valid target, and count - 1 would be -1.
    if (count == 0) return;
    int cur = Cur(S), to = cur;
    switch (Key) {
    case VK_UP:
    case VK_LEFT:
        // With nothing selected, the first arrow key in either direction picks item 0.
        to = cur < 0 ? 0 : std::max(0, cur - 1);
        break;
    case VK_DOWN:
    case VK_RIGHT:
        to = cur < 0 ? 0 : std::min(count - 1, cur + 1);
        break;
    case VK_HOME:
        to = 0;
        break;
    case VK_END:
        to = count - 1;
        break;
    case VK_PRIOR:
        // A page is a fixed 8 items, whatever the visible row count, and stops at the ends: from
        // item 3 of 10, page down would reach 11 and is held at 9.
        to = std::max(0, (cur < 0 ? 0 : cur) - 8);
        break;
    case VK_NEXT:
        to = std::min(count - 1, (cur < 0 ? 0 : cur) + 8);
        break;
    default:
        return;
    }
    // At either end of the list the key changes nothing, so the owner hears no CBN_SELCHANGE.
    if (to == cur) return;
    // Selection first, then the edit's text, then the notification, so the handler finds both
    // already updated.
    Windows::SendMessage(S->List, LB_SETCURSEL, static_cast<WPARAM>(to), 0);
    UpdateEditFromList(Wnd, S);
    Notify(Wnd, CBN_SELCHANGE);
}

// Keys of the combo (or of its edit): the drop-down keys, and list moves with the arrows.
bool ComboKey(HWND Wnd, TComboState* S, WPARAM Key, LPARAM KeyData) {
    // Bit 29 of the key data is set while Alt is down.
    bool alt = (KeyData & (1 << 29)) != 0;
    if (Key == VK_F4 || (alt && (Key == VK_DOWN || Key == VK_UP))) {
        // A simple combo has nothing to open, but the key is still consumed. The return value true
        // means that the caller must not pass the key on.
        if (KindOf(Wnd) == CBS_SIMPLE) return true;
        if (S->Dropped)
            CloseUp(Wnd, S, true);
        else
            DropDown(Wnd, S);
        return true;
    }
    // Enter accepts and Escape cancels, but only while the list is open; otherwise both go on to
    // the default handling.
    if (S->Dropped && (Key == VK_RETURN || Key == VK_ESCAPE)) {
        CloseUp(Wnd, S, Key == VK_RETURN);
        return true;
    }
    switch (Key) {
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
        SelectFromKey(Wnd, S, Key);
        return true;
    case VK_HOME:
    case VK_END:
    case VK_LEFT:
    case VK_RIGHT:
        // With an edit these keys move the caret in the text, so they are left to it; only a combo
        // without an edit uses them to change the selection.
        if (S->Edit == nullptr) {
            SelectFromKey(Wnd, S, Key);
            return true;
        }
        return false;
    default:
        return false;
    }
}

LRESULT EditSubProc(HWND Edit, UINT Msg, WPARAM WParam, LPARAM LParam) {
    HWND combo = Windows::GetParent(Edit);
    // The edit can outlive the combo's record during destruction. Its messages then skip the
    // combo's handling and go straight to the edit procedure.
    TComboState* s = combo != nullptr ? ComboStates.Get(combo) : nullptr;
    WNDPROC base = s != nullptr && s->EditProc != nullptr ? s->EditProc : EditWndProc;
    if (s != nullptr) {
        switch (Msg) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            if (ComboKey(combo, s, WParam, LParam)) return 0;
            break;
        case WM_CHAR:
            // Enter and Escape that closed the list are not typed.
            if (WParam == VK_RETURN || WParam == VK_ESCAPE || WParam == VK_TAB) return 0;
            break;
        case WM_GETDLGCODE: {
            LRESULT r = Windows::CallWindowProc(base, Edit, Msg, WParam, LParam);
            // While the list is open the edit asks for all keys; otherwise a dialog would take
            // Enter and Escape for its own buttons instead of letting them close the list.
            if (s->Dropped) r |= DLGC_WANTALLKEYS;
            return r;
        }
        case WM_SETFOCUS:
            // Focused stands for the combo and its edit together, so moving the focus between the
            // two sends CBN_SETFOCUS only once. The edit handles the message before its text is
            // selected.
            if (!s->Focused) {
                s->Focused = true;
                Windows::CallWindowProc(base, Edit, Msg, WParam, LParam);
                Windows::SendMessage(Edit, EM_SETSEL, 0, -1);
                Notify(combo, CBN_SETFOCUS);
                return 0;
            }
            break;
        case WM_KILLFOCUS: {
            LRESULT r = Windows::CallWindowProc(base, Edit, Msg, WParam, LParam);
            HWND to = reinterpret_cast<HWND>(WParam);
            // WParam is the window receiving the focus. Moving to the combo itself or to its list
            // is not leaving; for any other window an open list is cancelled before CBN_KILLFOCUS
            // is sent.
            if (to != combo && to != s->List && Windows::IsWindow(combo)) {
                if (s->Dropped) CloseUp(combo, s, false);
                s->Focused = false;
                Notify(combo, CBN_KILLFOCUS);
            }
            return r;
        }
        default:
            break;
        }
    }
    return Windows::CallWindowProc(base, Edit, Msg, WParam, LParam);
}

void PaintCombo(HWND Wnd, TComboState* S, HDC DC) {
    TRect c = ClientOf(Wnd);
    bool enabled = Windows::IsWindowEnabled(Wnd);
    HGDIOBJ oldFont = Windows::SelectObject(DC, FontOrDefault(S->Font));
    // The frame covers only the field row, which in a simple combo is just the top part of the
    // window.
    int fh = std::min(c.Height(), FieldWindowHeight(S));
    TRect frame{0, 0, c.Right, fh};
    HBRUSH parentBrush = CtlColor(Wnd, DC, WM_CTLCOLORSTATIC);
    if (KindOf(Wnd) == CBS_SIMPLE) {
        // The list below is a child; only the field's frame is ours.
        Windows::FillRect(DC, &c, parentBrush);
    }
    Windows::DrawEdge(DC, &frame, EDGE_SUNKEN, BF_RECT);
    TRect field = FieldRect(Wnd, S);
    HBRUSH bg = CtlColor(Wnd, DC, S->Edit != nullptr ? WM_CTLCOLOREDIT : WM_CTLCOLORLISTBOX);
    // Read after CtlColor, because the parent may set colours in the DC while it answers. They are
    // used for the item text and set again before an owner draws.
    COLORREF textColor = Windows::GetTextColor(DC), backColor = Windows::GetBkColor(DC);
    Windows::FillRect(DC, &field, bg);
    if (S->Edit == nullptr) {
        int i = Cur(S);
        TRect item = field;
        InflateRect(item, -1, -1);
        // While the list is open it shows the selection, so the field is drawn without the
        // highlight.
        bool focused = S->Focused && !S->Dropped;
        if (OwnerDraw(Wnd)) {
            DRAWITEMSTRUCT dis;
            dis.CtlType = ODT_COMBOBOX;
            dis.CtlID = ControlId(Wnd);
            // With nothing selected the index is -1, sent as the largest UINT. itemData is then
            // not filled from the list, so the owner has to check the index first.
            dis.itemID = static_cast<UINT>(i);
            dis.itemAction = ODA_DRAWENTIRE;
            dis.itemState =
                ODS_COMBOBOXEDIT | (focused ? ODS_SELECTED | ODS_FOCUS : 0u) | (enabled ? 0u : ODS_DISABLED);
            dis.hwndItem = Wnd;
            dis.hDC = DC;
            dis.rcItem = item;
            if (i >= 0)
                dis.itemData = static_cast<uintptr_t>(
                    Windows::SendMessage(S->List, LB_GETITEMDATA, static_cast<WPARAM>(i), 0));
            Windows::SetTextColor(DC, textColor);
            Windows::SetBkColor(DC, backColor);
            HWND parent = Windows::GetParent(Wnd);
            if (parent != nullptr)
                Windows::SendMessage(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
        } else {
            if (focused) Windows::FillRect(DC, &item, Windows::GetSysColorBrush(COLOR_HIGHLIGHT));
            std::string t = i >= 0 ? ItemText(S, i) : std::string();
            Windows::SetBkMode(DC, TRANSPARENT);
            // The disabled grey goes before the highlight colour, so a disabled combo shows grey
            // text even if it still counts as focused.
            Windows::SetTextColor(DC, !enabled  ? Windows::GetSysColor(COLOR_GRAYTEXT)
                                      : focused ? Windows::GetSysColor(COLOR_HIGHLIGHTTEXT)
                                                : textColor);
            TRect tr = item;
            tr.Left += 1;
            Windows::DrawText(DC, t.c_str(), static_cast<int>(t.size()), &tr,
                              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_LEFT);
            if (focused) Windows::DrawFocusRect(DC, &item);
        }
    }
    if (KindOf(Wnd) != CBS_SIMPLE) {
        TRect b = ButtonRect(Wnd, S);
        Windows::DrawFrameControl(DC, &b, DFC_SCROLL,
                                  DFCS_SCROLLCOMBOBOX | (S->ButtonDown ? DFCS_PUSHED | DFCS_FLAT : 0u) |
                                      (enabled ? 0u : DFCS_INACTIVE));
    }
    Windows::SelectObject(DC, oldFont);
}

void FontChanged(HWND Wnd, TComboState* S) {
    HFONT f = FontOrDefault(S->Font);
    int h = FontHeight(f);
    // An owner-drawn field keeps the height its owner gave; for the others the font sets it.
    if (!OwnerDraw(Wnd)) S->FieldHeight = h + 2;
    if (S->Edit != nullptr) Windows::SendMessage(S->Edit, WM_SETFONT, reinterpret_cast<WPARAM>(f), 0);
    if (S->List != nullptr) Windows::SendMessage(S->List, WM_SETFONT, reinterpret_cast<WPARAM>(f), 0);
    if (KindOf(Wnd) != CBS_SIMPLE) {
        TRect wr;
        Windows::GetWindowRect(Wnd, wr);
        // Passes the full height with the list's room. WM_WINDOWPOSCHANGING stores it as
        // DropHeight and cuts the window to the new field height.
        if (wr.Height() != FieldWindowHeight(S))
            Windows::SetWindowPos(Wnd, nullptr, 0, 0, wr.Width(),
                                  std::max(S->DropHeight, FieldWindowHeight(S)),
                                  SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // Called directly because a font of the same height changes no size, and then no WM_SIZE would
    // place the edit.
    Layout(Wnd, S);
    Windows::InvalidateRect(Wnd, nullptr, true);
}

void CreateParts(HWND Wnd, TComboState* S, const CREATESTRUCT* Cs) {
    DWORD style = StyleOf(Wnd);
    // The requested height has to be taken here, as the later resize reduces the window to its
    // field.
    S->DropHeight = Cs != nullptr ? Cs->cy : 0;
    int fieldHeight = FontHeight(FontOrDefault(nullptr)) + 2;
    if (OwnerDraw(Wnd)) {
        // The owner tells the height of the field (item -1) and of the rows.
        MEASUREITEMSTRUCT mis;
        mis.CtlType = ODT_COMBOBOX;
        mis.CtlID = ControlId(Wnd);
        mis.itemID = static_cast<UINT>(-1);
        // Filled in beforehand, so an owner that ignores the message leaves the height of the
        // default font. An answer of 0 is raised to 1 below.
        mis.itemHeight = static_cast<UINT>(fieldHeight);
        HWND parent = Windows::GetParent(Wnd);
        if (parent != nullptr)
            Windows::SendMessage(parent, WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
        fieldHeight = std::max<int>(1, static_cast<int>(mis.itemHeight));
    }
    S->FieldHeight = fieldHeight;
    if (KindOf(Wnd) != CBS_DROPDOWNLIST) {
        DWORD es = WS_CHILD | WS_VISIBLE | ES_LEFT | ES_NOHIDESEL;
        if ((style & CBS_AUTOHSCROLL) != 0) es |= ES_AUTOHSCROLL;
        if ((style & CBS_UPPERCASE) != 0) es |= ES_UPPERCASE;
        if ((style & CBS_LOWERCASE) != 0) es |= ES_LOWERCASE;
        // A combo created disabled gets no WM_ENABLE, so the edit has to receive the state from
        // the style.
        if ((style & WS_DISABLED) != 0) es |= WS_DISABLED;
        S->Edit = Windows::CreateWindowEx(0, "Edit", "", es, 0, 0, 10, 10, Wnd,
                                          reinterpret_cast<HMENU>(static_cast<intptr_t>(EditId)), HInstance,
                                          nullptr);
        if (S->Edit != nullptr) {
            // The old procedure is saved before it is replaced, so that EditSubProc can call it.
            S->EditProc = reinterpret_cast<WNDPROC>(Windows::GetWindowLong(S->Edit, GWL_WNDPROC));
            Windows::SetWindowLong(S->Edit, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&EditSubProc));
        }
    }
    // The list does the item work, so the combo styles for sorting, strings and owner drawing are
    // translated into list styles here. The list is given the combo's handle as its creation
    // parameter.
    DWORD ls = WS_VSCROLL | LBS_NOTIFY | LBS_COMBOBOX | LBS_NOINTEGRALHEIGHT;
    if ((style & CBS_SORT) != 0) ls |= LBS_SORT;
    if ((style & CBS_HASSTRINGS) != 0) ls |= LBS_HASSTRINGS;
    if ((style & CBS_OWNERDRAWFIXED) != 0) ls |= LBS_OWNERDRAWFIXED;
    if ((style & CBS_OWNERDRAWVARIABLE) != 0) ls |= LBS_OWNERDRAWVARIABLE;
    if ((style & CBS_DISABLENOSCROLL) != 0) ls |= LBS_DISABLENOSCROLL;
    if (KindOf(Wnd) == CBS_SIMPLE) {
        S->List = Windows::CreateWindowEx(WS_EX_CLIENTEDGE, "ComboLBox", "", WS_CHILD | WS_VISIBLE | ls, 0, 0,
                                          10, 10, Wnd, reinterpret_cast<HMENU>(static_cast<intptr_t>(ListId)),
                                          HInstance, Wnd);
    } else {
        S->List =
            Windows::CreateWindowEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, "ComboLBox", "",
                                    WS_POPUP | WS_BORDER | ls, 0, 0, 10, 10, Wnd, nullptr, HInstance, Wnd);
        // The drop-down list is a pop-up window, not a child; the combo still announces it as the
        // platform's combo does, so that subclassing code finds it.
        if (S->List != nullptr)
            Windows::SendMessage(Wnd, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, ListId),
                                 reinterpret_cast<LPARAM>(S->List));
    }
    // Has to be cleared before FontChanged: its SetWindowPos relies on WM_WINDOWPOSCHANGING to cut
    // a drop-down combo to its field.
    S->Creating = false;
    FontChanged(Wnd, S);
}

} // namespace

LRESULT ComboBoxWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
    TComboState* s = ComboStates.Get(Wnd);
    if (s == nullptr) {
        if (Msg != WM_NCCREATE) return Windows::DefWindowProc(Wnd, Msg, WParam, LParam);
        s = ComboStates.Create(Wnd);
        // Scroll bar styles are for the list (the platform's combo never shows bars of its own).
        LONG_PTR style = Windows::GetWindowLong(Wnd, GWL_STYLE);
        // Removed before the default handling sees the message, so no bars are set up for the
        // combo window itself.
        if ((style & (WS_VSCROLL | WS_HSCROLL)) != 0)
            Windows::SetWindowLong(Wnd, GWL_STYLE, style & ~static_cast<LONG_PTR>(WS_VSCROLL | WS_HSCROLL));
        return Windows::DefWindowProc(Wnd, Msg, WParam, LParam);
    }
    switch (Msg) {
    case WM_CREATE:
        CreateParts(Wnd, s, reinterpret_cast<const CREATESTRUCT*>(LParam));
        return 0;
    case WM_DESTROY:
        // Only a list that does not have the combo as its parent is destroyed here; a child list
        // goes with the combo's other children.
        if (s->List != nullptr && Windows::GetParent(s->List) != Wnd) {
            HWND list = s->List;
            Windows::SendMessage(Wnd, WM_PARENTNOTIFY, MAKEWPARAM(WM_DESTROY, ListId),
                                 reinterpret_cast<LPARAM>(list));
            // Looked up again because the notification runs other code. Clearing List before the
            // window is destroyed means that ComboListDestroyed finds nothing left to do.
            s = ComboStates.Get(Wnd);
            if (s != nullptr) s->List = nullptr;
            Windows::DestroyWindow(list);
        }
        return 0;
    case WM_NCDESTROY:
        ComboStates.Remove(Wnd);
        return Windows::DefWindowProc(Wnd, Msg, WParam, LParam);
    case WM_WINDOWPOSCHANGING: {
        // A drop-down combo shows only its field; the height asked for also gives the list's room.
        auto* pos = reinterpret_cast<WINDOWPOS*>(LParam);
        if (pos != nullptr && (pos->flags & SWP_NOSIZE) == 0 && KindOf(Wnd) != CBS_SIMPLE && !s->Creating) {
            // A request for 121 with a field window of 21 stores 121 and makes the window 21 high.
            // A request for exactly 21 leaves DropHeight alone, so moving the combo with its
            // present size does not take away the list's room.
            if (pos->cy != FieldWindowHeight(s)) s->DropHeight = pos->cy;
            pos->cy = FieldWindowHeight(s);
        }
        return 0;
    }
    case WM_SIZE:
        Layout(Wnd, s);
        Windows::InvalidateRect(Wnd, nullptr, true);
        return 0;
    case WM_GETDLGCODE: {
        // The arrows are asked for so that a dialog does not use them to move between controls;
        // Enter and Escape are added only while there is a list to close.
        LRESULT r = DLGC_WANTCHARS | DLGC_WANTARROWS;
        if (s->Dropped) r |= DLGC_WANTALLKEYS;
        return r;
    }
    case WM_SETFONT:
        s->Font = reinterpret_cast<HFONT>(WParam);
        Windows::DefWindowProc(Wnd, Msg, WParam, LParam);
        FontChanged(Wnd, s);
        return 0;
    case WM_ENABLE:
        // The parts are windows of their own and have to follow the combo's state. Disabling also
        // cancels an open list.
        if (s->Edit != nullptr) Windows::EnableWindow(s->Edit, WParam != 0);
        if (s->List != nullptr) Windows::EnableWindow(s->List, WParam != 0);
        if (WParam == 0) CloseUp(Wnd, s, false);
        Windows::InvalidateRect(Wnd, nullptr, true);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
        return PaintMessage(Wnd, WParam, [&](HDC DC) { PaintCombo(Wnd, s, DC); });
    case WM_SETFOCUS:
        // The focus belongs in the edit; EditSubProc then sets Focused and sends CBN_SETFOCUS, so
        // nothing is reported here.
        if (s->Edit != nullptr) {
            Windows::SetFocus(s->Edit);
            return 0;
        }
        if (!s->Focused) {
            s->Focused = true;
            Redraw(Wnd);
            Notify(Wnd, CBN_SETFOCUS);
        }
        return 0;
    case WM_KILLFOCUS: {
        HWND to = reinterpret_cast<HWND>(WParam);
        // The focus only moves between the combo's own parts, which the owner must not hear of as
        // a loss.
        if (s->Edit != nullptr && (to == s->Edit)) return 0;
        if (to == s->List) return 0;
        if (s->Dropped) CloseUp(Wnd, s, false);
        if (!Windows::IsWindow(Wnd)) return 0;
        // With an edit, its own WM_KILLFOCUS reports the loss, so the test keeps CBN_KILLFOCUS
        // from being sent twice.
        if (s->Focused && s->Edit == nullptr) {
            s->Focused = false;
            Redraw(Wnd);
            Notify(Wnd, CBN_KILLFOCUS);
        }
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        TPoint p = LParamToPoint(LParam);
        bool onButton = PtInRect(ButtonRect(Wnd, s), p);
        bool onField = KindOf(Wnd) == CBS_DROPDOWNLIST && PtInRect(FieldRect(Wnd, s), p);
        // When the edit already has the focus, a click on the button must not move it away and
        // back.
        HWND focusTarget = s->Edit != nullptr ? s->Edit : Wnd;
        if (Windows::GetFocus() != focusTarget) Windows::SetFocus(Wnd);
        if (!Windows::IsWindow(Wnd)) return 0;
        // In a drop-down list the whole field acts as the button. A click while the list is open
        // closes it and restores the earlier selection.
        if (onButton || onField) {
            if (s->Dropped)
                CloseUp(Wnd, s, false);
            else
                DropDown(Wnd, s);
        }
        return 0;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (ComboKey(Wnd, s, WParam, LParam)) return 0;
        return Windows::DefWindowProc(Wnd, Msg, WParam, LParam);
    case WM_CHAR:
        if (s->Edit != nullptr) return Windows::SendMessage(s->Edit, Msg, WParam, LParam);
        if (WParam >= 32) {
            // A typed character selects the next item starting with it.
            char ch[2] = {static_cast<char>(WParam), 0};
            // The search starts after the current item and wraps around. With Ash, Bee and Birch
            // and Bee selected, B goes to Birch and the next B back to Bee.
            int i = static_cast<int>(Windows::SendMessage(s->List, LB_FINDSTRING, static_cast<WPARAM>(Cur(s)),
                                                          reinterpret_cast<LPARAM>(ch)));
            if (i >= 0 && i != Cur(s)) {
                Windows::SendMessage(s->List, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
                UpdateEditFromList(Wnd, s);
                Notify(Wnd, CBN_SELCHANGE);
            }
        }
        return 0;
    case WM_MOUSEWHEEL:
        if (!s->Dropped) {
            // Turning the wheel away from the user selects the previous item. Each message moves
            // one item, however large the delta.
            SelectFromKey(Wnd, s, GET_WHEEL_DELTA_WPARAM(WParam) > 0 ? VK_UP : VK_DOWN);
            return 0;
        }
        return Windows::SendMessage(s->List, Msg, WParam, LParam);
    case WM_COMMAND: {
        HWND from = reinterpret_cast<HWND>(LParam);
        UINT code = HIWORD(WParam);
        if (from != nullptr && from == s->Edit) {
            // Changes made by SetEditText are silent; only typing reaches the owner as
            // CBN_EDITCHANGE and CBN_EDITUPDATE.
            if (s->NoEditNotify) return 0;
            if (code == EN_CHANGE) Notify(Wnd, CBN_EDITCHANGE);
            if (code == EN_UPDATE) Notify(Wnd, CBN_EDITUPDATE);
            return 0;
        }
        if (from != nullptr && from == s->List) {
            // The code by which the list reports a finished choice. For a drop-down combo
            // LBN_SELCHANGE is ignored, since the choice counts only when the list closes; a
            // simple combo passes it on at once.
            if (code == CBN_SELENDOK) {
                CloseUp(Wnd, s, true);
            } else if (code == LBN_SELCHANGE && KindOf(Wnd) == CBS_SIMPLE) {
                UpdateEditFromList(Wnd, s);
                Notify(Wnd, CBN_SELCHANGE);
            } else if (code == LBN_DBLCLK && KindOf(Wnd) == CBS_SIMPLE) {
                Notify(Wnd, CBN_DBLCLK);
            }
            return 0;
        }
        return Windows::DefWindowProc(Wnd, Msg, WParam, LParam);
    }
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: {
        // The edit's colours are the combo's own: the parent is asked about the combo.
        HWND parent = Windows::GetParent(Wnd);
        // The part's handle in LParam is replaced by the combo's, as the owner does not know the
        // parts. A zero answer means no brush, and the default handling supplies one.
        LRESULT r =
            parent != nullptr ? Windows::SendMessage(parent, Msg, WParam, reinterpret_cast<LPARAM>(Wnd)) : 0;
        if (r == 0) r = Windows::DefWindowProc(Wnd, Msg, WParam, LParam);
        return r;
    }
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_DELETEITEM:
    case WM_COMPAREITEM: {
        HWND parent = Windows::GetParent(Wnd);
        // Owner-draw requests from the list go on to the combo's parent, which knows the items;
        // without a parent the answer is 0.
        return parent != nullptr ? Windows::SendMessage(parent, Msg, WParam, LParam) : 0;
    }
    case WM_SETTEXT: {
        Windows::DefWindowProc(Wnd, Msg, WParam, LParam);
        if (s->Edit != nullptr) return SetEditText(s, reinterpret_cast<const char*>(LParam));
        const char* t = reinterpret_cast<const char*>(LParam);
        // Without an edit, setting the text means selecting the item with exactly that text. If
        // there is none, the selection is cleared and CB_ERR is returned.
        int i = static_cast<int>(Windows::SendMessage(s->List, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                      reinterpret_cast<LPARAM>(t != nullptr ? t : "")));
        Windows::SendMessage(s->List, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
        Redraw(Wnd);
        return i >= 0 ? 1 : CB_ERR;
    }
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: {
        // The window text of a combo is what its field shows: the edit's text, or else the current
        // item, with an empty string when nothing is selected.
        if (s->Edit != nullptr) return Windows::SendMessage(s->Edit, Msg, WParam, LParam);
        int i = Cur(s);
        std::string t = i >= 0 ? ItemText(s, i) : std::string();
        if (Msg == WM_GETTEXTLENGTH) return static_cast<LRESULT>(t.size());
        return Winint::CopyToBuffer(t, reinterpret_cast<char*>(LParam), static_cast<int>(WParam));
    }
    case CB_ADDSTRING:
        return Windows::SendMessage(s->List, LB_ADDSTRING, WParam, LParam);
    case CB_INSERTSTRING:
        return Windows::SendMessage(s->List, LB_INSERTSTRING, WParam, LParam);
    case CB_DELETESTRING: {
        LRESULT r = Windows::SendMessage(s->List, LB_DELETESTRING, WParam, LParam);
        // The deleted item may have been the one shown in the field.
        Redraw(Wnd);
        return r;
    }
    case CB_RESETCONTENT:
        Windows::SendMessage(s->List, LB_RESETCONTENT, 0, 0);
        if (s->Edit != nullptr) SetEditText(s, "");
        Redraw(Wnd);
        return CB_OKAY;
    case CB_GETCOUNT:
        return Windows::SendMessage(s->List, LB_GETCOUNT, 0, 0);
    case CB_GETLBTEXT:
        return Windows::SendMessage(s->List, LB_GETTEXT, WParam, LParam);
    case CB_GETLBTEXTLEN:
        return Windows::SendMessage(s->List, LB_GETTEXTLEN, WParam, LParam);
    case CB_FINDSTRING:
        return Windows::SendMessage(s->List, LB_FINDSTRING, WParam, LParam);
    case CB_FINDSTRINGEXACT:
        return Windows::SendMessage(s->List, LB_FINDSTRINGEXACT, WParam, LParam);
    case CB_SELECTSTRING: {
        LRESULT r = Windows::SendMessage(s->List, LB_FINDSTRING, WParam, LParam);
        if (r == LB_ERR) return CB_ERR;
        // r is the index of the first item that begins with the text after the start position. As
        // with CB_SETCURSEL, a selection made by message sends no CBN_SELCHANGE.
        Windows::SendMessage(s->List, LB_SETCURSEL, static_cast<WPARAM>(r), 0);
        UpdateEditFromList(Wnd, s);
        return r;
    }
    case CB_SETCURSEL: {
        LRESULT r = Windows::SendMessage(s->List, LB_SETCURSEL, WParam, 0);
        UpdateEditFromList(Wnd, s);
        // Setting -1 clears the selection and still returns CB_ERR, so that result alone does not
        // mean that nothing was done.
        return static_cast<intptr_t>(WParam) < 0 ? CB_ERR : r;
    }
    case CB_GETCURSEL:
        return Cur(s);
    case CB_SETITEMDATA:
        return Windows::SendMessage(s->List, LB_SETITEMDATA, WParam, LParam);
    case CB_GETITEMDATA:
        return Windows::SendMessage(s->List, LB_GETITEMDATA, WParam, LParam);
    case CB_SETITEMHEIGHT:
        // Index -1 means the selection field and other indexes the list rows. The new field height
        // changes the window, so it is resized with the list's room included, as in FontChanged.
        if (static_cast<intptr_t>(WParam) == -1) {
            int h = LOWORD(static_cast<uintptr_t>(LParam));
            if (h <= 0) return CB_ERR;
            s->FieldHeight = h;
            TRect wr;
            Windows::GetWindowRect(Wnd, wr);
            if (KindOf(Wnd) != CBS_SIMPLE)
                Windows::SetWindowPos(Wnd, nullptr, 0, 0, wr.Width(),
                                      std::max(s->DropHeight, FieldWindowHeight(s)),
                                      SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            Layout(Wnd, s);
            Windows::InvalidateRect(Wnd, nullptr, true);
            return 0;
        }
        return Windows::SendMessage(s->List, LB_SETITEMHEIGHT, WParam, LParam);
    case CB_GETITEMHEIGHT:
        if (static_cast<intptr_t>(WParam) == -1) return s->FieldHeight;
        return Windows::SendMessage(s->List, LB_GETITEMHEIGHT, WParam, 0);
    case CB_SHOWDROPDOWN:
        if (WParam != 0)
            DropDown(Wnd, s);
        else
            CloseUp(Wnd, s, false);
        return 1;
    case CB_GETDROPPEDSTATE:
        return s->Dropped ? 1 : 0;
    case CB_GETDROPPEDCONTROLRECT: {
        if (LParam == 0) return CB_ERR;
        TRect wr;
        Windows::GetWindowRect(Wnd, wr);
        // The rectangle of the field plus the list's room, always measured downwards and also
        // while the list is closed; it does not show a list that opened above.
        wr.Bottom = wr.Top + std::max(s->DropHeight, FieldWindowHeight(s));
        wr.Right = wr.Left + std::max(wr.Width(), s->DroppedWidth);
        *reinterpret_cast<TRect*>(LParam) = wr;
        return 1;
    }
    case CB_SETDROPPEDWIDTH:
        s->DroppedWidth = static_cast<int>(WParam);
        return s->DroppedWidth;
    case CB_GETDROPPEDWIDTH: {
        TRect wr;
        Windows::GetWindowRect(Wnd, wr);
        return std::max(wr.Width(), s->DroppedWidth);
    }
    case CB_GETEDITSEL:
        if (s->Edit == nullptr) return CB_ERR;
        return Windows::SendMessage(s->Edit, EM_GETSEL, WParam, LParam);
    case CB_SETEDITSEL:
        if (s->Edit == nullptr) return CB_ERR;
        // LParam holds the start in its low word and the end in its high word. The signed 16-bit
        // casts turn 0xFFFF into -1, so 0xFFFF0000 gives 0 and -1, which selects the whole text.
        Windows::SendMessage(
            s->Edit, EM_SETSEL,
            static_cast<WPARAM>(static_cast<int16_t>(LOWORD(static_cast<uintptr_t>(LParam)))),
            static_cast<int16_t>(HIWORD(static_cast<uintptr_t>(LParam))));
        return 1;
    case CB_LIMITTEXT:
        // Without an edit there is nothing to limit, yet the call still counts as successful.
        if (s->Edit == nullptr) return 1;
        return Windows::SendMessage(s->Edit, EM_LIMITTEXT, WParam, 0), 1;
    case CB_SETEXTENDEDUI:
        s->ExtendedUI = WParam != 0;
        return CB_OKAY;
    case CB_GETEXTENDEDUI:
        return s->ExtendedUI ? 1 : 0;
    case CB_GETTOPINDEX:
        return Windows::SendMessage(s->List, LB_GETTOPINDEX, 0, 0);
    case CB_SETTOPINDEX:
        return Windows::SendMessage(s->List, LB_SETTOPINDEX, WParam, 0);
    case CB_SETHORIZONTALEXTENT:
        return Windows::SendMessage(s->List, LB_SETHORIZONTALEXTENT, WParam, 0);
    case CB_GETHORIZONTALEXTENT:
        return Windows::SendMessage(s->List, LB_GETHORIZONTALEXTENT, 0, 0);
    case CB_INITSTORAGE:
        return Windows::SendMessage(s->List, LB_INITSTORAGE, WParam, LParam);
    default:
        return Windows::DefWindowProc(Wnd, Msg, WParam, LParam);
    }
}

// Drops the handle of a list window that has gone, so the combo does not go on using it. The
// comparison ignores a list that is not the current one, and a combo without a record is passed
// over.
void ComboListDestroyed(HWND Combo, HWND List) {
    TComboState* s = ComboStates.Get(Combo);
    if (s != nullptr && s->List == List) {
        s->List = nullptr;
        s->Dropped = false;
    }
}

} // namespace Winctl

namespace Windows {

bool GetComboBoxInfo(HWND Combo, COMBOBOXINFO& Info) {
    Winctl::TComboState* s = Winctl::ComboStates.Get(Combo);
    // Fails for a window that has no combo record and leaves Info as it was.
    if (s == nullptr) return false;
    Info.hwndCombo = Combo;
    // Without an edit the combo itself stands as the item window, because it draws the field.
    Info.hwndItem = s->Edit != nullptr ? s->Edit : Combo;
    Info.hwndList = s->List;
    Info.rcItem = Winctl::FieldRect(Combo, s);
    Info.rcButton = Winctl::ButtonRect(Combo, s);
    Info.stateButton = Winctl::KindOf(Combo) == CBS_SIMPLE ? STATE_SYSTEM_INVISIBLE
                                                           : (s->ButtonDown ? STATE_SYSTEM_PRESSED : 0);
    return true;
}

} // namespace Windows
