// The default window procedure: what a window does with the messages its own procedure leaves alone.
#include "platform/gui/wininternal.h"

#include <algorithm>

using namespace Winint;

namespace {

HCURSOR CursorForHit(LRESULT Hit) {
    switch (Hit) {
    case HTLEFT:
    case HTRIGHT:
        return Windows::LoadCursor(nullptr, IDC_SIZEWE);
    case HTTOP:
    case HTBOTTOM:
        return Windows::LoadCursor(nullptr, IDC_SIZENS);
    case HTTOPLEFT:
    case HTBOTTOMRIGHT:
        return Windows::LoadCursor(nullptr, IDC_SIZENWSE);
    case HTTOPRIGHT:
    case HTBOTTOMLEFT:
    case HTGROWBOX:
        return Windows::LoadCursor(nullptr, IDC_SIZENESW);
    default:
        return Windows::LoadCursor(nullptr, IDC_ARROW);
    }
}

// Null means the class has no background, and WM_ERASEBKGND then leaves the area alone.
HBRUSH ClassBrush(HWND W) {
    if (W->Class == nullptr || W->Class->Background == nullptr) return nullptr;
    uintptr_t v = reinterpret_cast<uintptr_t>(W->Class->Background);
    // (COLOR_xxx + 1) in place of a brush names a system colour.
    if (v >= 1 && v <= static_cast<uintptr_t>(COLOR_COUNT))
        return Windows::GetSysColorBrush(static_cast<int>(v - 1));
    return W->Class->Background;
}

} // namespace

// Reads the character set from the font that WM_SETFONT below stores in the window's properties.
// Without a font, or if the handle no longer describes one, the answer is DEFAULT_CHARSET.
uint8_t Winint::WindowCharset(HWND W) {
    if (auto it = W->Props.find("\x01WM_SETFONT"); it != W->Props.end() && it->second != nullptr) {
        LOGFONTA f{};
        if (Windows::GetObject(reinterpret_cast<HFONT>(it->second), sizeof(f), &f) != 0) return f.lfCharSet;
    }
    return DEFAULT_CHARSET;
}

// The window keeps its text as bytes, and the font's character set decides how they are read. A
// change to either therefore has to call this again. Child windows and windows without a widget
// have no title to show.
void Winint::ShowTitle(HWND W) {
    if (W->Parent != nullptr || W->Widget == nullptr) return;
    W->Widget->setWindowTitle(
        QtOfWide(Codepages::AnsiToWide(W->Text, Gdi::CharsetCodePage(WindowCharset(W)))));
}

namespace Windows {

// Many cases turn one message into others sent back to the window, so its own procedure gets a
// chance at each stage. Those handlers may destroy the window, which is why w is checked again
// with Valid where more work follows a send.
LRESULT DefWindowProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
    HWND w = Valid(Wnd);
    if (w == nullptr) return 0;
    switch (Msg) {
    case WM_NCCREATE: {
        auto* cs = reinterpret_cast<const CREATESTRUCT*>(LParam);
        if (cs != nullptr && cs->lpszName != nullptr) w->Text = cs->lpszName;
        // Zero here would make the creation of the window fail.
        return 1;
    }
    case WM_NCCALCSIZE: {
        // With a nonzero WParam the rectangle is the first in a larger structure, otherwise LParam
        // points at it directly. Either way the window rectangle comes in and the client rectangle
        // goes out in its place.
        if (WParam != 0) {
            auto* p = reinterpret_cast<NCCALCSIZE_PARAMS*>(LParam);
            p->rgrc[0] = DefaultClientRect(w, p->rgrc[0]);
        } else {
            auto* r = reinterpret_cast<TRect*>(LParam);
            *r = DefaultClientRect(w, *r);
        }
        return 0;
    }
    case WM_NCPAINT:
        DefaultNCPaint(w);
        return 0;
    case WM_NCACTIVATE:
        // WS_CAPTION consists of two style bits, one of which is WS_BORDER, so testing for nonzero
        // would also match a window with just a border.
        if ((w->Style & WS_CAPTION) == WS_CAPTION && IsVisibleChain(w)) DefaultNCPaint(w);
        return 1;
    case WM_NCHITTEST:
        return DefaultNCHitTest(w, LParamToPoint(LParam));
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // The empty pair marks the region as painted. Without it the window would stay invalid and
        // keep receiving WM_PAINT.
        BeginPaint(w, ps);
        EndPaint(w, ps);
        return 0;
    }
    case WM_ERASEBKGND: {
        HBRUSH b = ClassBrush(w);
        // Zero tells the sender that the background has not been erased.
        if (b == nullptr) return 0;
        HDC dc = reinterpret_cast<HDC>(WParam);
        TRect r;
        GetClipBox(dc, &r);
        FillRect(dc, &r, b);
        return 1;
    }
    case WM_SETTEXT: {
        const char* t = reinterpret_cast<const char*>(LParam);
        w->Text = t != nullptr ? t : "";
        ShowTitle(w);
        if ((w->Style & WS_CAPTION) == WS_CAPTION && IsVisibleChain(w)) DefaultNCPaint(w);
        return 1;
    }
    case WM_GETTEXT:
        return CopyToBuffer(w->Text, reinterpret_cast<char*>(LParam), static_cast<int>(WParam));
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(w->Text.size());
    // WM_MOVE and WM_SIZE come from here, so a procedure that keeps this message to itself does
    // not get them from this path. A null LParam counts as no flags and sends both.
    case WM_WINDOWPOSCHANGED: {
        auto* pos = reinterpret_cast<const WINDOWPOS*>(LParam);
        UINT flags = pos != nullptr ? pos->flags : 0;
        if ((flags & 0x0800) == 0) // SWP_NOCLIENTMOVE
            SendMessage(
                w, WM_MOVE, 0,
                MAKELPARAM(w->WindowRect.Left + w->ClientRect.Left, w->WindowRect.Top + w->ClientRect.Top));
        // The WM_MOVE handler may have destroyed the window, so it is checked before its fields
        // are read for WM_SIZE.
        if (Valid(w) != nullptr && (flags & 0x1000) == 0) // SWP_NOCLIENTSIZE
            SendMessage(w, WM_SIZE, w->Maximized ? SIZE_MAXIMIZED : SIZE_RESTORED,
                        MAKELPARAM(w->ClientRect.Width(), w->ClientRect.Height()));
        return 0;
    }
    case WM_SETCURSOR: {
        // The parent is asked first and passes the question on to its own parent, so the outermost
        // window that answers nonzero decides the cursor.
        if (w->Parent != nullptr && SendMessage(w->Parent, WM_SETCURSOR, WParam, LParam) != 0) return 1;
        // Hit codes are signed: HTERROR is -2 and arrives as 0xFFFE, which would not compare equal
        // without the narrowing cast.
        LRESULT hit = static_cast<int16_t>(LOWORD(static_cast<uintptr_t>(LParam)));
        if (hit == HTERROR) {
            UINT mouse = HIWORD(static_cast<uintptr_t>(LParam));
            if (mouse == WM_LBUTTONDOWN || mouse == WM_RBUTTONDOWN || mouse == WM_MBUTTONDOWN) MessageBeep(0);
            return 0;
        }
        if (hit == HTCLIENT) {
            if (w->Class != nullptr && w->Class->Cursor != nullptr) {
                SetCursor(w->Class->Cursor);
                return 1;
            }
            return 0;
        }
        SetCursor(CursorForHit(hit));
        return 1;
    }
    case WM_MOUSEACTIVATE:
        if (w->Parent != nullptr) {
            LRESULT r = SendMessage(w->Parent, WM_MOUSEACTIVATE, WParam, LParam);
            if (r != 0) return r;
        }
        // A top-level window that never takes the activation (a drop-down list's pop-up) keeps it where
        // it is also when clicked.
        if (w->Parent == nullptr && (w->ExStyle & WS_EX_NOACTIVATE) != 0) return MA_NOACTIVATE;
        return MA_ACTIVATE;
    case WM_ACTIVATE:
        // A nonzero high word means the window is minimised, and then it gets no focus. Focus
        // already on the window or on one of its children is left where it is.
        if (LOWORD(WParam) != WA_INACTIVE && HIWORD(WParam) == 0) {
            HWND f = GetFocus();
            if (f == nullptr || (f != w && !IsChild(w, f))) SetFocus(w);
        }
        return 0;
    case WM_IME_COMPOSITION:
        // Text an input method committed and the window left alone arrives as typed characters.
        if ((LParam & GCS_RESULTSTR) != 0) {
            // Works on a copy, because a WM_CHAR handler may change the input method's state or
            // destroy the window while the characters are being sent.
            std::u16string text = w->Ime.Result;
            for (WPARAM c : TypedChars(w, text))
                if (Valid(w) != nullptr) SendMessage(w, WM_CHAR, c, 1);
        }
        return 0;
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
    case WM_CONTEXTMENU:
        // Unhandled messages climb from parent to parent until a procedure deals with them. LParam
        // goes up unchanged because these messages carry screen coordinates.
        if (w->Parent != nullptr) return SendMessage(w->Parent, Msg, WParam, LParam);
        return 0;
    case WM_RBUTTONUP: {
        TPoint p = LParamToPoint(LParam);
        // The button message has client coordinates, while WM_CONTEXTMENU carries screen ones. The
        // non-client message below already has screen coordinates and passes LParam on as it is.
        ClientToScreen(w, p);
        SendMessage(w, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(w), PointToLParam(p));
        return 0;
    }
    case WM_NCRBUTTONUP:
        if (WParam != HTCAPTION) SendMessage(w, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(w), LParam);
        return 0;
    case WM_NCLBUTTONDOWN: {
        LRESULT hit = static_cast<LRESULT>(WParam);
        if (hit == HTVSCROLL || hit == HTHSCROLL)
            StartScrollTracking(w, hit, LParamToPoint(LParam));
        else if (hit == HTMENU)
            MenuBarPress(w, LParamToPoint(LParam));
        else if (w->Parent == nullptr && (hit == HTCAPTION || (hit >= HTLEFT && hit <= HTBOTTOMRIGHT)))
            SendMessage(w, WM_SYSCOMMAND, hit == HTCAPTION ? SC_MOVE : SC_SIZE + static_cast<WPARAM>(hit - 9),
                        LParam);
        else if (w->Parent == nullptr && hit == HTGROWBOX)
            SendMessage(w, WM_SYSCOMMAND, SC_SIZE + 8, LParam);
        return 0;
    }
    case WM_WINDOWPOSCHANGING: {
        // A top-level window with a caption or a sizing frame keeps to the size limits it answers to
        // WM_GETMINMAXINFO (a maximised or minimised one takes what the window system gives it).
        auto* pos = reinterpret_cast<WINDOWPOS*>(LParam);
        if (pos == nullptr || w->Parent != nullptr || (pos->flags & SWP_NOSIZE) != 0 || w->Minimized ||
            w->Maximized || ((w->Style & WS_CAPTION) != WS_CAPTION && (w->Style & WS_THICKFRAME) == 0))
            return 0;
        MINMAXINFO mm;
        // The system's limits are filled in first, so a window that ignores WM_GETMINMAXINFO keeps
        // them.
        mm.ptMinTrackSize = {GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
        mm.ptMaxTrackSize = {GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
        SendMessage(w, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mm));
        // std::clamp needs its lower bound not to exceed the upper one, so the maximum is raised
        // to the minimum if needed. With minimum 200 and maximum 150, a width of 180 becomes 200.
        pos->cx =
            std::clamp(pos->cx, mm.ptMinTrackSize.X, std::max(mm.ptMinTrackSize.X, mm.ptMaxTrackSize.X));
        pos->cy =
            std::clamp(pos->cy, mm.ptMinTrackSize.Y, std::max(mm.ptMinTrackSize.Y, mm.ptMaxTrackSize.Y));
        return 0;
    }
    case WM_NCLBUTTONUP:
        switch (static_cast<LRESULT>(WParam)) {
        case HTCLOSE:
            // Posted, not sent, so the command runs from the queue after this message has
            // returned.
            PostMessage(w, WM_SYSCOMMAND, SC_CLOSE, LParam);
            break;
        case HTMINBUTTON:
            PostMessage(w, WM_SYSCOMMAND, SC_MINIMIZE, LParam);
            break;
        case HTMAXBUTTON:
            PostMessage(w, WM_SYSCOMMAND, w->Maximized ? SC_RESTORE : SC_MAXIMIZE, LParam);
            break;
        default:
            break;
        }
        return 0;
    case WM_NCLBUTTONDBLCLK:
        if (WParam == static_cast<WPARAM>(HTCAPTION) && (w->Style & WS_MAXIMIZEBOX) != 0)
            PostMessage(w, WM_SYSCOMMAND, w->Maximized ? SC_RESTORE : SC_MAXIMIZE, LParam);
        else if (WParam == static_cast<WPARAM>(HTVSCROLL) || WParam == static_cast<WPARAM>(HTHSCROLL))
            StartScrollTracking(w, static_cast<LRESULT>(WParam), LParamToPoint(LParam));
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits are masked off because SC_SIZE carries the edge in them: SC_SIZE + 8
        // still selects the SC_SIZE case.
        switch (WParam & 0xFFF0) {
        case SC_CLOSE:
            // Only asks for the window to be closed. A procedure that handles WM_CLOSE can refuse;
            // one that passes it on reaches DestroyWindow below.
            SendMessage(w, WM_CLOSE, 0, 0);
            break;
        case SC_MINIMIZE:
            ShowWindow(w, SW_MINIMIZE);
            break;
        case SC_MAXIMIZE:
            ShowWindow(w, SW_SHOWMAXIMIZED);
            break;
        case SC_RESTORE:
            ShowWindow(w, SW_RESTORE);
            break;
        case SC_MOVE:
        case SC_SIZE: {
            // The low bits of SC_SIZE name the edge (WMSZ_); the point is where the mouse was pressed.
            int edge = (WParam & 0xFFF0) == SC_SIZE ? static_cast<int>(WParam & 0x000F) : 0;
            TPoint p = LParam != 0 ? LParamToPoint(LParam) : TPoint{};
            // A zero LParam means the command brought no point, so the current cursor position
            // serves as the start of the drag.
            if (LParam == 0) GetCursorPos(p);
            StartMoveSize(w, edge, p);
            break;
        }
        default:
            break;
        }
        return 0;
    case WM_SYSKEYDOWN:
        // Bit 29 says that Alt was down. It is tested because F10 and keys pressed without a focus
        // window also arrive as system keys.
        if (WParam == VK_F4 && (LParam & (1 << 29)) != 0 && w->Parent == nullptr)
            PostMessage(w, WM_SYSCOMMAND, SC_CLOSE, 0);
        else if (WParam == VK_F10)
            MenuBarKey(TopLevelOf(w), Msg, WParam, LParam);
        return 0;
    case WM_SYSKEYUP:
        // Alt pressed and let go on its own selects the first entry of the menu bar, as F10 does.
        if (WParam == VK_MENU && TakeAltTap()) MenuBarKey(TopLevelOf(w), WM_SYSKEYDOWN, WParam, LParam);
        return 0;
    case WM_SYSCHAR:
        // Alt and a letter opens the menu-bar entry whose caption has that accelerator.
        if (WParam != VK_SPACE) MenuBarKey(TopLevelOf(w), Msg, WParam, LParam);
        return 0;
    case WM_CLOSE:
        DestroyWindow(w);
        return 0;
    case WM_CANCELMODE:
        // Each mode is ended only if this window is the one in it, so cancelling one window leaves
        // another's tracking or capture alone.
        if (IsScrollTracking(w)) CancelScrollTracking(w);
        if (IsMoveSizeTracking(w)) CancelMoveSize(w);
        if (GetCapture() == w) ReleaseCapture();
        return 0;
    case WM_SETREDRAW:
        if (WParam == 0) {
            w->RedrawOff = 1;
            // Painting that was pending is discarded, not postponed. Switching redraw on again
            // only clears the flag, so the caller has to invalidate what it changed.
            w->UpdateRgn = QRegion();
            w->FramePending = false;
        } else {
            w->RedrawOff = 0;
        }
        return 0;
    case WM_SETFONT:
        // Stored before ShowTitle, which reads the character set back through this property. The
        // font handle is only remembered and still belongs to whoever sent it.
        w->Props["\x01WM_SETFONT"] = reinterpret_cast<HANDLE>(WParam);
        // The title is read in the code page of the new font.
        ShowTitle(w);
        return 0;
    case WM_GETFONT: {
        auto it = w->Props.find("\x01WM_SETFONT");
        return it == w->Props.end() ? 0 : reinterpret_cast<LRESULT>(it->second);
    }
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: {
        HDC dc = reinterpret_cast<HDC>(WParam);
        // Edit and list boxes get the window colour, the rest the button face. The text background
        // and the returned brush use the same colour, so text does not stand out in boxes. The
        // brush is a system one and must not be deleted by the control.
        bool window = Msg == WM_CTLCOLOREDIT || Msg == WM_CTLCOLORLISTBOX;
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(window ? COLOR_WINDOW : COLOR_BTNFACE));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(window ? COLOR_WINDOW : COLOR_BTNFACE));
    }
    case WM_QUERYENDSESSION:
        // Agrees to the end of the session; a window that wants to prevent it must answer zero
        // itself.
        return 1;
    default:
        return 0;
    }
}

} // namespace Windows
