// Kelvor GUI layer: window message numbers, the framework's component messages, the constants of the
// window functions (styles, scroll bars, hit-test codes, virtual keys …) and the message records:
// typed views over a TMessage that name its fields the way each message packs them.
#pragma once

#include "platform/gui/wintypes.h"

#include <functional>

// ---------------------------------------------------------------------------------------------------
// Packing helpers.

constexpr uint16_t LOWORD(uintptr_t V) {
    // The mask comes before the narrowing cast, so with a 64-bit argument the upper 48 bits simply
    // drop out. For 0x00780005 the result is 5.
    return static_cast<uint16_t>(V & 0xFFFF);
}
constexpr uint16_t HIWORD(uintptr_t V) {
    // Takes bits 16 to 31, not the top half of a 64-bit value. The mask after the shift removes
    // the copies of the sign bit that a negative long parameter carries once it is widened to 64
    // bits.
    return static_cast<uint16_t>((V >> 16) & 0xFFFF);
}
constexpr uint8_t LOBYTE(uintptr_t V) {
    return static_cast<uint8_t>(V & 0xFF);
}
constexpr uint8_t HIBYTE(uintptr_t V) {
    // Bits 8 to 15 of the value: 0x1234 gives 0x12, and anything above bit 15 is dropped.
    return static_cast<uint8_t>((V >> 8) & 0xFF);
}
constexpr uint32_t MAKELONG(uint16_t Lo, uint16_t Hi) {
    // Hi is widened to unsigned 32 bits before the shift. Left as it is, a uint16_t would be
    // promoted to a signed int, and a value such as 0xFF88 would be shifted into the sign bit.
    return static_cast<uint32_t>(Lo) | (static_cast<uint32_t>(Hi) << 16);
}
constexpr WPARAM MAKEWPARAM(uint16_t Lo, uint16_t Hi) {
    // The packed value is unsigned, so a high word of 0x8000 or more is not sign-extended if
    // WPARAM is wider than 32 bits.
    return MAKELONG(Lo, Hi);
}
// The long parameter of a point message: x in the low and y in the high 16 bits, both signed.
constexpr LPARAM MAKELPARAM(int Lo, int Hi) {
    // Each coordinate is cut to 16 bits, then the packed value is read as signed 32 bits, so a
    // negative y gives a negative LPARAM at any pointer width. (-5, -3) packs to 0xFFFDFFFB, which
    // is -131077. Coordinates outside -32768..32767 wrap: 40000 comes back as -25536.
    return static_cast<LPARAM>(
        static_cast<int32_t>(MAKELONG(static_cast<uint16_t>(Lo), static_cast<uint16_t>(Hi))));
}
constexpr LRESULT MAKELRESULT(uint16_t Lo, uint16_t Hi) {
    // Unlike MAKELPARAM there is no step through a signed 32-bit value, so where LRESULT has 64
    // bits a high word of 0xFFFF gives a large positive number and not a negative one.
    return static_cast<LRESULT>(MAKELONG(Lo, Hi));
}
constexpr int GET_X_LPARAM(LPARAM L) {
    // The cast to int16_t restores the sign: a low word of 0xFFFB is 65531 after the mask and -5
    // after the cast. Taking the coordinate with LOWORD instead would lose positions left of the
    // origin.
    return static_cast<int16_t>(L & 0xFFFF);
}
constexpr int GET_Y_LPARAM(LPARAM L) {
    // Works like GET_X_LPARAM on bits 16 to 31; the mask discards whatever the signed shift brings
    // in from above.
    return static_cast<int16_t>((L >> 16) & 0xFFFF);
}
constexpr int16_t GET_WHEEL_DELTA_WPARAM(WPARAM W) {
    // The wheel distance is signed, so the unsigned high word is reinterpreted: 0xFF88 becomes
    // -120, one notch backwards.
    return static_cast<int16_t>(HIWORD(W));
}
constexpr uint16_t GET_KEYSTATE_WPARAM(WPARAM W) {
    // The key flags share WParam with the wheel delta. Without cutting off the high word, a
    // comparison with a single MK_ value would fail whenever a delta is present.
    return LOWORD(W);
}
inline LPARAM PointToLParam(const TPoint& P) {
    // LParamToPoint undoes this exactly as long as both coordinates fit in signed 16 bits; larger
    // values are wrapped by MAKELPARAM.
    return MAKELPARAM(P.X, P.Y);
}
inline TPoint LParamToPoint(LPARAM L) {
    // Both halves are sign-extended, so points on a monitor left of or above the primary one keep
    // their negative coordinates.
    return {GET_X_LPARAM(L), GET_Y_LPARAM(L)};
}

// A window procedure and the framework's window method.
using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using TWndMethod = std::function<void(TMessage& Message)>;
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);

// ---------------------------------------------------------------------------------------------------
// Standard window messages (WM_NULL, WM_QUIT, WM_TIMER, WM_USER and WM_APP come with the message queue).

constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_ENABLE = 0x000A;
constexpr UINT WM_SETREDRAW = 0x000B;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_GETTEXTLENGTH = 0x000E;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUERYENDSESSION = 0x0011;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_SYSCOLORCHANGE = 0x0015;
constexpr UINT WM_ENDSESSION = 0x0016;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_WININICHANGE = 0x001A;
// The same number as WM_WININICHANGE. A switch can have a case for one of the two names but not
// for both.
constexpr UINT WM_SETTINGCHANGE = 0x001A;
constexpr UINT WM_FONTCHANGE = 0x001D;
constexpr UINT WM_TIMECHANGE = 0x001E;
constexpr UINT WM_CANCELMODE = 0x001F;
constexpr UINT WM_ACTIVATEAPP = 0x001C;
constexpr UINT WM_SETCURSOR = 0x0020;
constexpr UINT WM_MOUSEACTIVATE = 0x0021;
constexpr UINT WM_CHILDACTIVATE = 0x0022;
constexpr UINT WM_GETMINMAXINFO = 0x0024;
constexpr UINT WM_DRAWITEM = 0x002B;
constexpr UINT WM_MEASUREITEM = 0x002C;
constexpr UINT WM_DELETEITEM = 0x002D;
constexpr UINT WM_VKEYTOITEM = 0x002E;
constexpr UINT WM_CHARTOITEM = 0x002F;
constexpr UINT WM_SETFONT = 0x0030;
constexpr UINT WM_GETFONT = 0x0031;
constexpr UINT WM_COMPAREITEM = 0x0039;
constexpr UINT WM_WINDOWPOSCHANGING = 0x0046;
// The WM_WINDOWPOSCHANGING and WM_WINDOWPOSCHANGED pair carries a pointer to a WINDOWPOS in
// LParam, and one view, TWMWindowPosMsg, reads both.
constexpr UINT WM_WINDOWPOSCHANGED = 0x0047;
constexpr UINT WM_NOTIFY = 0x004E;
constexpr UINT WM_INPUTLANGCHANGEREQUEST = 0x0050;
constexpr UINT WM_INPUTLANGCHANGE = 0x0051;
constexpr UINT WM_HELP = 0x0053;
constexpr UINT WM_CONTEXTMENU = 0x007B;
constexpr UINT WM_STYLECHANGING = 0x007C;
constexpr UINT WM_STYLECHANGED = 0x007D;
constexpr UINT WM_GETICON = 0x007F;
constexpr UINT WM_SETICON = 0x0080;
constexpr UINT WM_NCCREATE = 0x0081;
constexpr UINT WM_NCDESTROY = 0x0082;
constexpr UINT WM_NCCALCSIZE = 0x0083;
constexpr UINT WM_NCHITTEST = 0x0084;
constexpr UINT WM_NCPAINT = 0x0085;
constexpr UINT WM_NCACTIVATE = 0x0086;
constexpr UINT WM_GETDLGCODE = 0x0087;
// The non-client mouse messages keep the order of the client ones at a fixed distance of 0x0160:
// 0x00A0 + 0x0160 is WM_MOUSEMOVE, and 0x00A9 + 0x0160 is WM_MBUTTONDBLCLK. Their parameters
// differ, though, so they need TWMNCHitMessage and not TWMMouse.
constexpr UINT WM_NCMOUSEMOVE = 0x00A0;
constexpr UINT WM_NCLBUTTONDOWN = 0x00A1;
constexpr UINT WM_NCLBUTTONUP = 0x00A2;
constexpr UINT WM_NCLBUTTONDBLCLK = 0x00A3;
constexpr UINT WM_NCRBUTTONDOWN = 0x00A4;
constexpr UINT WM_NCRBUTTONUP = 0x00A5;
constexpr UINT WM_NCRBUTTONDBLCLK = 0x00A6;
constexpr UINT WM_NCMBUTTONDOWN = 0x00A7;
constexpr UINT WM_NCMBUTTONUP = 0x00A8;
constexpr UINT WM_NCMBUTTONDBLCLK = 0x00A9;
constexpr UINT EM_GETSEL = 0x00B0;
constexpr UINT EM_SETSEL = 0x00B1;
constexpr UINT SBM_SETPOS = 0x00E0;
constexpr UINT SBM_GETPOS = 0x00E1;
constexpr UINT SBM_SETRANGE = 0x00E2;
constexpr UINT SBM_GETRANGE = 0x00E3;
constexpr UINT SBM_ENABLE_ARROWS = 0x00E4;
constexpr UINT SBM_SETRANGEREDRAW = 0x00E6;
constexpr UINT SBM_SETSCROLLINFO = 0x00E9;
constexpr UINT SBM_GETSCROLLINFO = 0x00EA;
// The lower bound for range tests on keyboard messages. It equals WM_KEYDOWN, so the two cannot be
// separate cases of one switch.
constexpr UINT WM_KEYFIRST = 0x0100;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_DEADCHAR = 0x0103;
// Each WM_SYS key message is its plain counterpart plus 4, in the order down, up, char, dead char.
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_SYSCHAR = 0x0106;
constexpr UINT WM_SYSDEADCHAR = 0x0107;
// The upper bound of the keyboard range, one above WM_SYSDEADCHAR. The WM_IME_ composition
// messages start at 0x010D and therefore lie outside a test from WM_KEYFIRST to WM_KEYLAST.
constexpr UINT WM_KEYLAST = 0x0108;
constexpr UINT WM_IME_STARTCOMPOSITION = 0x010D;
constexpr UINT WM_IME_ENDCOMPOSITION = 0x010E;
constexpr UINT WM_IME_COMPOSITION = 0x010F;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_HSCROLL = 0x0114;
constexpr UINT WM_VSCROLL = 0x0115;
constexpr UINT WM_INITMENU = 0x0116;
constexpr UINT WM_INITMENUPOPUP = 0x0117;
constexpr UINT WM_MENUSELECT = 0x011F;
constexpr UINT WM_MENUCHAR = 0x0120;
constexpr UINT WM_ENTERIDLE = 0x0121;
constexpr UINT WM_CHANGEUISTATE = 0x0127;
constexpr UINT WM_UPDATEUISTATE = 0x0128;
constexpr UINT WM_QUERYUISTATE = 0x0129;
// The seven WM_CTLCOLOR messages occupy 0x0132 to 0x0138 without a gap, so a range test up to
// WM_CTLCOLORSTATIC catches them all.
constexpr UINT WM_CTLCOLORMSGBOX = 0x0132;
constexpr UINT WM_CTLCOLOREDIT = 0x0133;
constexpr UINT WM_CTLCOLORLISTBOX = 0x0134;
constexpr UINT WM_CTLCOLORBTN = 0x0135;
constexpr UINT WM_CTLCOLORDLG = 0x0136;
constexpr UINT WM_CTLCOLORSCROLLBAR = 0x0137;
constexpr UINT WM_CTLCOLORSTATIC = 0x0138;
// The lower bound for range tests on client mouse messages; it shares its value with WM_MOUSEMOVE.
constexpr UINT WM_MOUSEFIRST = 0x0200;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
constexpr UINT WM_MOUSEWHEEL = 0x020A;
// The upper bound equals WM_MOUSEWHEEL. The horizontal wheel at 0x020E is beyond it, so code that
// filters by WM_MOUSEFIRST to WM_MOUSELAST has to name WM_MOUSEHWHEEL separately if it wants it.
constexpr UINT WM_MOUSELAST = 0x020A;
// The horizontal wheel: as WM_MOUSEWHEEL, a positive delta is a tilt to the right.
constexpr UINT WM_MOUSEHWHEEL = 0x020E;
constexpr UINT WM_SIZING = 0x0214;
constexpr UINT WM_MOVING = 0x0216;
constexpr UINT WM_PARENTNOTIFY = 0x0210;
constexpr UINT WM_ENTERMENULOOP = 0x0211;
constexpr UINT WM_EXITMENULOOP = 0x0212;
constexpr UINT WM_CAPTURECHANGED = 0x0215;
constexpr UINT WM_ENTERSIZEMOVE = 0x0231;
constexpr UINT WM_EXITSIZEMOVE = 0x0232;
constexpr UINT WM_MOUSEHOVER = 0x02A1;
constexpr UINT WM_NCMOUSELEAVE = 0x02A2;
constexpr UINT WM_MOUSELEAVE = 0x02A3;
constexpr UINT WM_CUT = 0x0300;
constexpr UINT WM_COPY = 0x0301;
constexpr UINT WM_PASTE = 0x0302;
constexpr UINT WM_CLEAR = 0x0303;
constexpr UINT WM_UNDO = 0x0304;
constexpr UINT WM_PALETTECHANGED = 0x0311;
constexpr UINT WM_PRINT = 0x0317;
constexpr UINT WM_PRINTCLIENT = 0x0318;
constexpr UINT WM_THEMECHANGED = 0x031A;

// One notch of the wheel. The type is signed, so dividing a negative delta keeps its sign: -240 /
// 120 is -2. Fine-grained wheels can report less than a notch, where integer division gives 0; a
// handler that counts notches must add up the remainders.
constexpr LRESULT WHEEL_DELTA = 120;

// ---------------------------------------------------------------------------------------------------
// The framework's component messages (CM_*) and the notifications it reflects to the control that
// caused them (CN_* = CN_BASE + the original message number).

constexpr UINT CM_BASE = 0xB000;
// Component messages are numbered consecutively from CM_BASE. The numbers lie in the application
// range that begins at WM_APP, so they collide neither with the standard messages nor with those
// from WM_USER upwards that belong to window classes.
constexpr UINT CM_ACTIVATE = CM_BASE + 0;
constexpr UINT CM_DEACTIVATE = CM_BASE + 1;
constexpr UINT CM_GOTFOCUS = CM_BASE + 2;
constexpr UINT CM_LOSTFOCUS = CM_BASE + 3;
constexpr UINT CM_CANCELMODE = CM_BASE + 4;
constexpr UINT CM_DIALOGKEY = CM_BASE + 5;
constexpr UINT CM_DIALOGCHAR = CM_BASE + 6;
constexpr UINT CM_FOCUSCHANGED = CM_BASE + 7;
constexpr UINT CM_PARENTFONTCHANGED = CM_BASE + 8;
constexpr UINT CM_PARENTCOLORCHANGED = CM_BASE + 9;
constexpr UINT CM_HITTEST = CM_BASE + 10;
constexpr UINT CM_VISIBLECHANGED = CM_BASE + 11;
constexpr UINT CM_ENABLEDCHANGED = CM_BASE + 12;
constexpr UINT CM_COLORCHANGED = CM_BASE + 13;
constexpr UINT CM_FONTCHANGED = CM_BASE + 14;
constexpr UINT CM_CURSORCHANGED = CM_BASE + 15;
constexpr UINT CM_CTL3DCHANGED = CM_BASE + 16;
constexpr UINT CM_PARENTCTL3DCHANGED = CM_BASE + 17;
constexpr UINT CM_TEXTCHANGED = CM_BASE + 18;
constexpr UINT CM_MOUSEENTER = CM_BASE + 19;
constexpr UINT CM_MOUSELEAVE = CM_BASE + 20;
constexpr UINT CM_MENUCHANGED = CM_BASE + 21;
constexpr UINT CM_APPKEYDOWN = CM_BASE + 22;
constexpr UINT CM_APPSYSCOMMAND = CM_BASE + 23;
constexpr UINT CM_BUTTONPRESSED = CM_BASE + 24;
constexpr UINT CM_SHOWINGCHANGED = CM_BASE + 25;
constexpr UINT CM_ENTER = CM_BASE + 26;
constexpr UINT CM_EXIT = CM_BASE + 27;
constexpr UINT CM_DESIGNHITTEST = CM_BASE + 28;
constexpr UINT CM_ICONCHANGED = CM_BASE + 29;
constexpr UINT CM_WANTSPECIALKEY = CM_BASE + 30;
constexpr UINT CM_INVOKEHELP = CM_BASE + 31;
constexpr UINT CM_WINDOWHOOK = CM_BASE + 32;
constexpr UINT CM_RELEASE = CM_BASE + 33;
constexpr UINT CM_SHOWHINTCHANGED = CM_BASE + 34;
constexpr UINT CM_PARENTSHOWHINTCHANGED = CM_BASE + 35;
// Messages that share a name with a WM_ message are still numbered by position in this list:
// CM_SYSCOLORCHANGE is 0xB024, while WM_SYSCOLORCHANGE is 0x0015. The conversion by addition holds
// for the CN_ family, not for this one.
constexpr UINT CM_SYSCOLORCHANGE = CM_BASE + 36;
constexpr UINT CM_WININICHANGE = CM_BASE + 37;
constexpr UINT CM_FONTCHANGE = CM_BASE + 38;
constexpr UINT CM_TIMECHANGE = CM_BASE + 39;
constexpr UINT CM_TABSTOPCHANGED = CM_BASE + 40;
constexpr UINT CM_UIACTIVATE = CM_BASE + 41;
constexpr UINT CM_UIDEACTIVATE = CM_BASE + 42;
constexpr UINT CM_DOCWINDOWACTIVATE = CM_BASE + 43;
constexpr UINT CM_CONTROLLISTCHANGE = CM_BASE + 44;
constexpr UINT CM_GETDATALINK = CM_BASE + 45;
constexpr UINT CM_CHILDKEY = CM_BASE + 46;
constexpr UINT CM_DRAG = CM_BASE + 47;
constexpr UINT CM_HINTSHOW = CM_BASE + 48;
constexpr UINT CM_DIALOGHANDLE = CM_BASE + 49;
constexpr UINT CM_ISTOOLCONTROL = CM_BASE + 50;
constexpr UINT CM_RECREATEWND = CM_BASE + 51;
constexpr UINT CM_INVALIDATE = CM_BASE + 52;
constexpr UINT CM_SYSFONTCHANGED = CM_BASE + 53;
constexpr UINT CM_CONTROLCHANGE = CM_BASE + 54;
constexpr UINT CM_CHANGED = CM_BASE + 55;
constexpr UINT CM_DOCKCLIENT = CM_BASE + 56;
constexpr UINT CM_UNDOCKCLIENT = CM_BASE + 57;
constexpr UINT CM_FLOAT = CM_BASE + 58;
constexpr UINT CM_BORDERCHANGED = CM_BASE + 59;
constexpr UINT CM_BIDIMODECHANGED = CM_BASE + 60;
constexpr UINT CM_PARENTBIDIMODECHANGED = CM_BASE + 61;
constexpr UINT CM_ALLCHILDRENFLIPPED = CM_BASE + 62;
constexpr UINT CM_ACTIONUPDATE = CM_BASE + 63;
constexpr UINT CM_ACTIONEXECUTE = CM_BASE + 64;
constexpr UINT CM_HINTSHOWPAUSE = CM_BASE + 65;
constexpr UINT CM_DOCKNOTIFICATION = CM_BASE + 66;
constexpr UINT CM_MOUSEWHEEL = CM_BASE + 67;
// The highest component message, 0xB044. A new one must take the next free offset and stay below
// CN_BASE, where the reflected notifications begin.
constexpr UINT CM_ISSHORTCUT = CM_BASE + 68;

// A reflected number is found by plain addition, so WM_COMMAND 0x0111 becomes 0xBD11 and
// subtraction gives the original back. This works for originals below 0x0400; from there on the
// sum reaches 0xC000, where the numbers of registered window messages start.
constexpr UINT CN_BASE = 0xBC00;
constexpr UINT CN_CHARTOITEM = CN_BASE + WM_CHARTOITEM;
constexpr UINT CN_COMMAND = CN_BASE + WM_COMMAND;
constexpr UINT CN_COMPAREITEM = CN_BASE + WM_COMPAREITEM;
constexpr UINT CN_CTLCOLORBTN = CN_BASE + WM_CTLCOLORBTN;
constexpr UINT CN_CTLCOLORDLG = CN_BASE + WM_CTLCOLORDLG;
constexpr UINT CN_CTLCOLOREDIT = CN_BASE + WM_CTLCOLOREDIT;
constexpr UINT CN_CTLCOLORLISTBOX = CN_BASE + WM_CTLCOLORLISTBOX;
constexpr UINT CN_CTLCOLORMSGBOX = CN_BASE + WM_CTLCOLORMSGBOX;
constexpr UINT CN_CTLCOLORSCROLLBAR = CN_BASE + WM_CTLCOLORSCROLLBAR;
constexpr UINT CN_CTLCOLORSTATIC = CN_BASE + WM_CTLCOLORSTATIC;
constexpr UINT CN_DELETEITEM = CN_BASE + WM_DELETEITEM;
constexpr UINT CN_DRAWITEM = CN_BASE + WM_DRAWITEM;
constexpr UINT CN_HSCROLL = CN_BASE + WM_HSCROLL;
constexpr UINT CN_MEASUREITEM = CN_BASE + WM_MEASUREITEM;
// WM_PARENTNOTIFY is the largest original in this group, so 0xBE10 is the highest reflected number
// and leaves distance to 0xC000.
constexpr UINT CN_PARENTNOTIFY = CN_BASE + WM_PARENTNOTIFY;
constexpr UINT CN_VKEYTOITEM = CN_BASE + WM_VKEYTOITEM;
constexpr UINT CN_VSCROLL = CN_BASE + WM_VSCROLL;
constexpr UINT CN_KEYDOWN = CN_BASE + WM_KEYDOWN;
constexpr UINT CN_KEYUP = CN_BASE + WM_KEYUP;
constexpr UINT CN_CHAR = CN_BASE + WM_CHAR;
constexpr UINT CN_SYSKEYDOWN = CN_BASE + WM_SYSKEYDOWN;
constexpr UINT CN_SYSCHAR = CN_BASE + WM_SYSCHAR;
constexpr UINT CN_NOTIFY = CN_BASE + WM_NOTIFY;

// ---------------------------------------------------------------------------------------------------
// Window styles, extended styles and class styles.

constexpr DWORD WS_OVERLAPPED = 0x00000000;
// The style occupies the top bit, which is why style words must stay in an unsigned type: in a
// signed 32-bit integer this value is negative and a right shift would smear it.
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_MINIMIZE = 0x20000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
constexpr DWORD WS_MAXIMIZE = 0x01000000;
// Not a bit of its own but WS_BORDER and WS_DLGFRAME together. A test must compare the whole mask,
// as in (Style & WS_CAPTION) == WS_CAPTION; a mere non-zero test is also true for a window with
// only a border.
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_DLGFRAME = 0x00400000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_HSCROLL = 0x00100000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;
// WS_MINIMIZEBOX and WS_MAXIMIZEBOX reuse the bits of WS_GROUP and WS_TABSTOP. Which meaning
// applies depends on the window: the box styles belong to windows with a caption, the other two to
// controls in a dialog. Check the kind of window before interpreting or copying these bits.
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
constexpr DWORD WS_SIZEBOX = WS_THICKFRAME;
// Adds up to 0x00CF0000. WS_OVERLAPPED contributes nothing because it is zero; an overlapped
// window can therefore be recognised only by the absence of WS_POPUP and WS_CHILD, not by a mask
// test.
constexpr DWORD WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
constexpr DWORD WS_POPUPWINDOW = WS_POPUP | WS_BORDER | WS_SYSMENU;

constexpr DWORD WS_EX_DLGMODALFRAME = 0x00000001;
constexpr DWORD WS_EX_NOPARENTNOTIFY = 0x00000004;
constexpr DWORD WS_EX_TOPMOST = 0x00000008;
constexpr DWORD WS_EX_ACCEPTFILES = 0x00000010;
constexpr DWORD WS_EX_TRANSPARENT = 0x00000020;
constexpr DWORD WS_EX_MDICHILD = 0x00000040;
constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080;
constexpr DWORD WS_EX_WINDOWEDGE = 0x00000100;
constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200;
constexpr DWORD WS_EX_CONTEXTHELP = 0x00000400;
constexpr DWORD WS_EX_RIGHT = 0x00001000;
// Zero, the default alignment. It cannot be tested with a mask; left alignment means that
// WS_EX_RIGHT is not set.
constexpr DWORD WS_EX_LEFT = 0x00000000;
constexpr DWORD WS_EX_RTLREADING = 0x00002000;
constexpr DWORD WS_EX_LEFTSCROLLBAR = 0x00004000;
constexpr DWORD WS_EX_CONTROLPARENT = 0x00010000;
constexpr DWORD WS_EX_STATICEDGE = 0x00020000;
constexpr DWORD WS_EX_APPWINDOW = 0x00040000;
constexpr DWORD WS_EX_LAYERED = 0x00080000;
constexpr DWORD WS_EX_NOACTIVATE = 0x08000000;

constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
// Under the Win32 rules only a class with this style gets the DBLCLK messages; otherwise the
// second click arrives as another button-down.
constexpr UINT CS_DBLCLKS = 0x0008;
constexpr UINT CS_OWNDC = 0x0020;
constexpr UINT CS_CLASSDC = 0x0040;
constexpr UINT CS_PARENTDC = 0x0080;
constexpr UINT CS_NOCLOSE = 0x0200;
constexpr UINT CS_SAVEBITS = 0x0800;
constexpr UINT CS_GLOBALCLASS = 0x4000;

// ---------------------------------------------------------------------------------------------------
// Window long values, GetWindow relations, ShowWindow commands, SetWindowPos flags and inserts.

constexpr int GWL_WNDPROC = -4;
// The indices are negative because, in the Win32 window functions, zero and positive offsets
// address the extra bytes that a window class reserves for its windows.
constexpr int GWL_HINSTANCE = -6;
constexpr int GWL_HWNDPARENT = -8;
constexpr int GWL_ID = -12;
constexpr int GWL_STYLE = -16;
constexpr int GWL_EXSTYLE = -20;
constexpr int GWL_USERDATA = -21;
// The GWLP_ names are the same indices as their GWL_ counterparts, so either spelling selects the
// same slot.
constexpr int GWLP_WNDPROC = GWL_WNDPROC;
constexpr int GWLP_USERDATA = GWL_USERDATA;
constexpr int GWLP_ID = GWL_ID;
// Class indices form a number space apart from the window indices: -12 means the cursor here but
// GWL_ID for a window. Passing a GCL_ value to a window long function would touch the wrong value
// without any error from the compiler.
constexpr int GCL_HCURSOR = -12;
constexpr int GCL_HBRBACKGROUND = -10;
constexpr int GCL_STYLE = -26;

constexpr UINT GW_HWNDFIRST = 0;
constexpr UINT GW_HWNDLAST = 1;
// Next and previous follow the Z order from top to bottom, so next is the window below and
// previous the one above.
constexpr UINT GW_HWNDNEXT = 2;
constexpr UINT GW_HWNDPREV = 3;
constexpr UINT GW_OWNER = 4;
constexpr UINT GW_CHILD = 5;

// The show commands are consecutive codes, not flags, and must not be combined with OR:
// SW_SHOWNORMAL | SW_SHOWMINIMIZED would be 3, which is SW_SHOWMAXIMIZED.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_NORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_MAXIMIZE = 3;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOWMINNOACTIVE = 7;
constexpr int SW_SHOWNA = 8;
constexpr int SW_RESTORE = 9;
constexpr int SW_SHOWDEFAULT = 10;

// Most of these flags switch something off. With flags of 0, a SetWindowPos call applies position,
// size and Z order together, so a caller that wants to change one of them has to exclude the
// others; a pure move needs SWP_NOSIZE | SWP_NOZORDER.
constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOREDRAW = 0x0008;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_FRAMECHANGED = 0x0020;
constexpr UINT SWP_DRAWFRAME = SWP_FRAMECHANGED;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;
constexpr UINT SWP_NOCOPYBITS = 0x0100;
constexpr UINT SWP_NOOWNERZORDER = 0x0200;
constexpr UINT SWP_NOREPOSITION = SWP_NOOWNERZORDER;
constexpr UINT SWP_NOSENDCHANGING = 0x0400;

// These are inline variables and not constexpr like the rest, because a reinterpret_cast from an
// integer is not allowed in a constant expression. The inline keyword lets every source file that
// includes the header share one definition.
inline HWND const HWND_TOP = nullptr;
inline HWND const HWND_BOTTOM = reinterpret_cast<HWND>(static_cast<intptr_t>(1));
// The number goes through intptr_t first, so -1 is extended to the full pointer width. These
// values are markers for the insert-after argument and not handles of existing windows.
inline HWND const HWND_TOPMOST = reinterpret_cast<HWND>(static_cast<intptr_t>(-1));
inline HWND const HWND_NOTOPMOST = reinterpret_cast<HWND>(static_cast<intptr_t>(-2));
// The same null value as HWND_TOP. The meaning comes from the parameter it is passed to: an
// insertion place in one case, a parent or reference window in the other.
inline HWND const HWND_DESKTOP = nullptr;

// WM_SIZE types, WM_ACTIVATE states, WM_MOUSEACTIVATE answers, WM_SYSCOMMAND commands.
constexpr WPARAM SIZE_RESTORED = 0;
constexpr WPARAM SIZE_MINIMIZED = 1;
constexpr WPARAM SIZE_MAXIMIZED = 2;
constexpr WPARAM WA_INACTIVE = 0;
constexpr WPARAM WA_ACTIVE = 1;
// Both active states are non-zero, so code that only wants to know whether the window gains
// activation should compare with WA_INACTIVE and not with WA_ACTIVE, which would miss activation
// by a click.
constexpr WPARAM WA_CLICKACTIVE = 2;
constexpr LRESULT MA_ACTIVATE = 1;
// The two answers ending in EAT also discard the mouse click that caused the question; the others
// let it through to the window.
constexpr LRESULT MA_ACTIVATEANDEAT = 2;
constexpr LRESULT MA_NOACTIVATE = 3;
constexpr LRESULT MA_NOACTIVATEANDEAT = 4;
// The commands are multiples of 0x10 because the low four bits of the parameter are used
// internally. Mask them off before comparing, as TWMSysCommand::CmdType does.
constexpr WPARAM SC_SIZE = 0xF000;
constexpr WPARAM SC_MOVE = 0xF010;
constexpr WPARAM SC_MINIMIZE = 0xF020;
constexpr WPARAM SC_MAXIMIZE = 0xF030;
constexpr WPARAM SC_CLOSE = 0xF060;
constexpr WPARAM SC_KEYMENU = 0xF100;
constexpr WPARAM SC_RESTORE = 0xF120;

// WM_NCCALCSIZE answers.
constexpr LRESULT WVR_ALIGNTOP = 0x0010;
constexpr LRESULT WVR_ALIGNLEFT = 0x0020;
// Two bits are set, so test for equality with the whole mask if a full redraw is meant; one of the
// bits alone is not WVR_REDRAW.
constexpr LRESULT WVR_REDRAW = 0x0300;
constexpr LRESULT WVR_VALIDRECTS = 0x0400;

// ---------------------------------------------------------------------------------------------------
// Hit-test codes (WM_NCHITTEST).

constexpr LRESULT HTERROR = -2;
// Negative codes are the reason for the signed type. When such a code travels in a 16-bit half of
// a parameter it must be read back as int16_t, otherwise -1 turns into 65535.
constexpr LRESULT HTTRANSPARENT = -1;
constexpr LRESULT HTNOWHERE = 0;
constexpr LRESULT HTCLIENT = 1;
constexpr LRESULT HTCAPTION = 2;
constexpr LRESULT HTSYSMENU = 3;
constexpr LRESULT HTGROWBOX = 4;
constexpr LRESULT HTSIZE = HTGROWBOX;
constexpr LRESULT HTMENU = 5;
constexpr LRESULT HTHSCROLL = 6;
constexpr LRESULT HTVSCROLL = 7;
constexpr LRESULT HTMINBUTTON = 8;
constexpr LRESULT HTMAXBUTTON = 9;
// The eight sizing edges and corners run from HTLEFT to HTBOTTOMRIGHT, 10 to 17, without a gap, so
// a range test recognises them.
constexpr LRESULT HTLEFT = 10;
constexpr LRESULT HTRIGHT = 11;
constexpr LRESULT HTTOP = 12;
constexpr LRESULT HTTOPLEFT = 13;
constexpr LRESULT HTTOPRIGHT = 14;
constexpr LRESULT HTBOTTOM = 15;
constexpr LRESULT HTBOTTOMLEFT = 16;
constexpr LRESULT HTBOTTOMRIGHT = 17;
// The border of a window that cannot be sized, which is why it lies just outside the range of
// sizing codes.
constexpr LRESULT HTBORDER = 18;
constexpr LRESULT HTCLOSE = 20;
constexpr LRESULT HTHELP = 21;

// ---------------------------------------------------------------------------------------------------
// Mouse key flags, dialog codes, virtual keys.

constexpr WPARAM MK_LBUTTON = 0x0001;
// The MK_ values are single bits and several can be set at once; test with a mask, since Shift
// during a drag with the left button gives 0x0005.
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;
constexpr WPARAM MK_MBUTTON = 0x0010;

// The answers to WM_GETDLGCODE are bits to be combined: a control that wants both the arrows and
// Tab returns 0x0003.
constexpr LRESULT DLGC_WANTARROWS = 0x0001;
constexpr LRESULT DLGC_WANTTAB = 0x0002;
constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;
// Shares its value with DLGC_WANTALLKEYS, so the two requests cannot be told apart by the
// receiver.
constexpr LRESULT DLGC_WANTMESSAGE = 0x0004;
constexpr LRESULT DLGC_HASSETSEL = 0x0008;
constexpr LRESULT DLGC_DEFPUSHBUTTON = 0x0010;
constexpr LRESULT DLGC_UNDEFPUSHBUTTON = 0x0020;
constexpr LRESULT DLGC_RADIOBUTTON = 0x0040;
constexpr LRESULT DLGC_WANTCHARS = 0x0080;
constexpr LRESULT DLGC_STATIC = 0x0100;
constexpr LRESULT DLGC_BUTTON = 0x2000;

constexpr uint16_t VK_LBUTTON = 0x01;
constexpr uint16_t VK_RBUTTON = 0x02;
constexpr uint16_t VK_CANCEL = 0x03;
constexpr uint16_t VK_MBUTTON = 0x04;
// Backspace, Tab, Return, Escape and Space have the same number as key and as ASCII character, so
// comparisons with them hold in key-down and in character messages alike.
constexpr uint16_t VK_BACK = 0x08;
constexpr uint16_t VK_TAB = 0x09;
constexpr uint16_t VK_CLEAR = 0x0C;
constexpr uint16_t VK_RETURN = 0x0D;
// VK_SHIFT, VK_CONTROL and VK_MENU (the Alt key) stand for either side of the keyboard. The codes
// that distinguish left and right begin at VK_LSHIFT.
constexpr uint16_t VK_SHIFT = 0x10;
constexpr uint16_t VK_CONTROL = 0x11;
constexpr uint16_t VK_MENU = 0x12;
constexpr uint16_t VK_PAUSE = 0x13;
constexpr uint16_t VK_CAPITAL = 0x14;
constexpr uint16_t VK_ESCAPE = 0x1B;
constexpr uint16_t VK_SPACE = 0x20;
constexpr uint16_t VK_PRIOR = 0x21;
constexpr uint16_t VK_NEXT = 0x22;
constexpr uint16_t VK_END = 0x23;
constexpr uint16_t VK_HOME = 0x24;
// From here on many key codes coincide with unrelated characters: VK_LEFT is 0x25, which is '%' in
// WM_CHAR, and VK_DELETE is 0x2E, the full stop. Compare with these constants in key-down and
// key-up messages, not in character messages.
constexpr uint16_t VK_LEFT = 0x25;
constexpr uint16_t VK_UP = 0x26;
constexpr uint16_t VK_RIGHT = 0x27;
constexpr uint16_t VK_DOWN = 0x28;
constexpr uint16_t VK_SELECT = 0x29;
constexpr uint16_t VK_PRINT = 0x2A;
constexpr uint16_t VK_EXECUTE = 0x2B;
constexpr uint16_t VK_SNAPSHOT = 0x2C;
constexpr uint16_t VK_INSERT = 0x2D;
constexpr uint16_t VK_DELETE = 0x2E;
constexpr uint16_t VK_HELP = 0x2F;
// '0'..'9' and 'A'..'Z' are their ASCII codes.
constexpr uint16_t VK_LWIN = 0x5B;
constexpr uint16_t VK_RWIN = 0x5C;
constexpr uint16_t VK_APPS = 0x5D;
// The keypad digits are consecutive, so Key - VK_NUMPAD0 gives the digit: 0x67 - 0x60 is 7.
constexpr uint16_t VK_NUMPAD0 = 0x60;
constexpr uint16_t VK_NUMPAD1 = 0x61;
constexpr uint16_t VK_NUMPAD2 = 0x62;
constexpr uint16_t VK_NUMPAD3 = 0x63;
constexpr uint16_t VK_NUMPAD4 = 0x64;
constexpr uint16_t VK_NUMPAD5 = 0x65;
constexpr uint16_t VK_NUMPAD6 = 0x66;
constexpr uint16_t VK_NUMPAD7 = 0x67;
constexpr uint16_t VK_NUMPAD8 = 0x68;
constexpr uint16_t VK_NUMPAD9 = 0x69;
constexpr uint16_t VK_MULTIPLY = 0x6A;
constexpr uint16_t VK_ADD = 0x6B;
constexpr uint16_t VK_SEPARATOR = 0x6C;
constexpr uint16_t VK_SUBTRACT = 0x6D;
constexpr uint16_t VK_DECIMAL = 0x6E;
constexpr uint16_t VK_DIVIDE = 0x6F;
// Function key n has the code VK_F1 + n - 1, which also holds for the numbers not named here:
// VK_F24 is 0x70 + 23 = 0x87.
constexpr uint16_t VK_F1 = 0x70;
constexpr uint16_t VK_F2 = 0x71;
constexpr uint16_t VK_F3 = 0x72;
constexpr uint16_t VK_F4 = 0x73;
constexpr uint16_t VK_F5 = 0x74;
constexpr uint16_t VK_F6 = 0x75;
constexpr uint16_t VK_F7 = 0x76;
constexpr uint16_t VK_F8 = 0x77;
constexpr uint16_t VK_F9 = 0x78;
constexpr uint16_t VK_F10 = 0x79;
constexpr uint16_t VK_F11 = 0x7A;
constexpr uint16_t VK_F12 = 0x7B;
constexpr uint16_t VK_F24 = 0x87;
constexpr uint16_t VK_NUMLOCK = 0x90;
constexpr uint16_t VK_SCROLL = 0x91;
constexpr uint16_t VK_LSHIFT = 0xA0;
constexpr uint16_t VK_RSHIFT = 0xA1;
constexpr uint16_t VK_LCONTROL = 0xA2;
constexpr uint16_t VK_RCONTROL = 0xA3;
constexpr uint16_t VK_LMENU = 0xA4;
constexpr uint16_t VK_RMENU = 0xA5;
// The characters noted beside the VK_OEM_ codes are those of the US layout. On other layouts the
// same code can produce another character, so text input should be taken from WM_CHAR.
constexpr uint16_t VK_OEM_1 = 0xBA;      // ;:
constexpr uint16_t VK_OEM_PLUS = 0xBB;   // =+
constexpr uint16_t VK_OEM_COMMA = 0xBC;  // ,<
constexpr uint16_t VK_OEM_MINUS = 0xBD;  // -_
constexpr uint16_t VK_OEM_PERIOD = 0xBE; // .>
constexpr uint16_t VK_OEM_2 = 0xBF;      // /?
constexpr uint16_t VK_OEM_3 = 0xC0;      // `~
constexpr uint16_t VK_OEM_4 = 0xDB;      // [{
constexpr uint16_t VK_OEM_5 = 0xDC;      // \|
constexpr uint16_t VK_OEM_6 = 0xDD;      // ]}
constexpr uint16_t VK_OEM_7 = 0xDE;      // '"
constexpr uint16_t VK_OEM_102 = 0xE2;
// Reported in place of the real key while an input method is processing it; treating it as an
// ordinary key would interfere with composition.
constexpr uint16_t VK_PROCESSKEY = 0xE5;

// Bits of a key message's long parameter.
constexpr LPARAM KF_EXTENDED = 0x0100; // in HIWORD
// The KF_ values fit the high word, so apply them to HIWORD of the long parameter. In the whole
// parameter this flag is bit 29, 0x20000000; a test of the unshifted parameter would look at the
// repeat count.
constexpr LPARAM KF_ALTDOWN = 0x2000;  // in HIWORD
// Set when the key was already down before the message, so on WM_KEYDOWN it separates automatic
// repeats from the first press.
constexpr LPARAM KF_REPEAT = 0x4000;   // in HIWORD
// Bit 31 of the whole parameter, which makes TWMKey::KeyData negative for a key release.
constexpr LPARAM KF_UP = 0x8000;       // in HIWORD

// ---------------------------------------------------------------------------------------------------
// Scroll bars.

constexpr int SB_HORZ = 0;
constexpr int SB_VERT = 1;
constexpr int SB_CTL = 2;
// A code like the three before it and not a mask, although 3 happens to equal SB_VERT | SB_CTL. It
// addresses the horizontal and the vertical bar of a window.
constexpr int SB_BOTH = 3;

// Horizontal and vertical codes share their values, so one handler can serve WM_HSCROLL and
// WM_VSCROLL. A switch can use only one name of each pair.
constexpr int SB_LINEUP = 0;
constexpr int SB_LINELEFT = 0;
constexpr int SB_LINEDOWN = 1;
constexpr int SB_LINERIGHT = 1;
constexpr int SB_PAGEUP = 2;
constexpr int SB_PAGELEFT = 2;
constexpr int SB_PAGEDOWN = 3;
constexpr int SB_PAGERIGHT = 3;
constexpr int SB_THUMBPOSITION = 4;
// Sent repeatedly while the thumb is dragged, whereas SB_THUMBPOSITION marks its final place. Only
// these two codes bring a position in the high word; for the others it has to be computed from the
// current one.
constexpr int SB_THUMBTRACK = 5;
constexpr int SB_TOP = 6;
constexpr int SB_LEFT = 6;
constexpr int SB_BOTTOM = 7;
constexpr int SB_RIGHT = 7;
constexpr int SB_ENDSCROLL = 8;

constexpr UINT SIF_RANGE = 0x0001;
constexpr UINT SIF_PAGE = 0x0002;
constexpr UINT SIF_POS = 0x0004;
constexpr UINT SIF_DISABLENOSCROLL = 0x0008;
constexpr UINT SIF_TRACKPOS = 0x0010;
// The value is 0x0017. SIF_DISABLENOSCROLL is left out because it selects a behaviour and names no
// field to read or write, so it has to be added explicitly.
constexpr UINT SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;

constexpr UINT ESB_ENABLE_BOTH = 0x0000;
// The two disable bits together. Left and up share one bit, right and down the other, since the
// bar itself determines the direction.
constexpr UINT ESB_DISABLE_BOTH = 0x0003;
constexpr UINT ESB_DISABLE_LEFT = 0x0001;
constexpr UINT ESB_DISABLE_RIGHT = 0x0002;
constexpr UINT ESB_DISABLE_UP = 0x0001;
constexpr UINT ESB_DISABLE_DOWN = 0x0002;
constexpr UINT ESB_DISABLE_LTUP = ESB_DISABLE_LEFT;
constexpr UINT ESB_DISABLE_RTDN = ESB_DISABLE_RIGHT;

// ---------------------------------------------------------------------------------------------------
// Painting: RedrawWindow flags, GetDCEx flags, ScrollWindowEx flags.

constexpr UINT RDW_INVALIDATE = 0x0001;
constexpr UINT RDW_INTERNALPAINT = 0x0002;
constexpr UINT RDW_ERASE = 0x0004;
// RDW_VALIDATE is the opposite of RDW_INVALIDATE, as the NO variants are of their flags. Leaving
// out both members of a pair leaves that aspect as it is.
constexpr UINT RDW_VALIDATE = 0x0008;
constexpr UINT RDW_NOINTERNALPAINT = 0x0010;
constexpr UINT RDW_NOERASE = 0x0020;
constexpr UINT RDW_NOCHILDREN = 0x0040;
constexpr UINT RDW_ALLCHILDREN = 0x0080;
// Without RDW_UPDATENOW or RDW_ERASENOW the call merely marks the area, and painting waits until
// the window's messages are processed.
constexpr UINT RDW_UPDATENOW = 0x0100;
constexpr UINT RDW_ERASENOW = 0x0200;
constexpr UINT RDW_FRAME = 0x0400;
constexpr UINT RDW_NOFRAME = 0x0800;

constexpr DWORD DCX_WINDOW = 0x00000001;
constexpr DWORD DCX_CACHE = 0x00000002;
constexpr DWORD DCX_NORESETATTRS = 0x00000004;
constexpr DWORD DCX_CLIPCHILDREN = 0x00000008;
constexpr DWORD DCX_CLIPSIBLINGS = 0x00000010;
constexpr DWORD DCX_PARENTCLIP = 0x00000020;
constexpr DWORD DCX_EXCLUDERGN = 0x00000040;
constexpr DWORD DCX_INTERSECTRGN = 0x00000080;
constexpr DWORD DCX_EXCLUDEUPDATE = 0x00000100;
constexpr DWORD DCX_INTERSECTUPDATE = 0x00000200;
constexpr DWORD DCX_LOCKWINDOWUPDATE = 0x00000400;
constexpr DWORD DCX_VALIDATE = 0x00200000;

// These three are flags for ScrollWindowEx and may be combined, despite the prefix they share with
// the ShowWindow commands: SW_INVALIDATE and SW_SHOWMINIMIZED are both 2, so a mix-up compiles
// silently.
constexpr UINT SW_SCROLLCHILDREN = 0x0001;
constexpr UINT SW_INVALIDATE = 0x0002;
constexpr UINT SW_ERASE = 0x0004;

// TrackMouseEvent.
constexpr DWORD TME_HOVER = 0x00000001;
constexpr DWORD TME_LEAVE = 0x00000002;
constexpr DWORD TME_NONCLIENT = 0x00000010;
constexpr DWORD TME_QUERY = 0x40000000;
// Combined with TME_HOVER or TME_LEAVE to name the request that is to be withdrawn; it needs the
// unsigned type because it is the top bit.
constexpr DWORD TME_CANCEL = 0x80000000;
constexpr DWORD HOVER_DEFAULT = 0xFFFFFFFF;

// Message box styles (also the MessageBeep sounds; the beep is silent here) and answers.
constexpr UINT MB_OK = 0x00000000;
// The button sets are numbers in the low four bits, not flags: MB_OKCANCEL | MB_ABORTRETRYIGNORE
// would read as MB_YESNOCANCEL. Pick exactly one from each group and join the groups with OR.
constexpr UINT MB_OKCANCEL = 0x00000001;
constexpr UINT MB_ABORTRETRYIGNORE = 0x00000002;
constexpr UINT MB_YESNOCANCEL = 0x00000003;
constexpr UINT MB_YESNO = 0x00000004;
constexpr UINT MB_RETRYCANCEL = 0x00000005;
constexpr UINT MB_ICONHAND = 0x00000010;
constexpr UINT MB_ICONQUESTION = 0x00000020;
// 0x30 contains the bits of both MB_ICONHAND and MB_ICONQUESTION, so an icon must be isolated with
// MB_ICONMASK and compared for equality.
constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
constexpr UINT MB_ICONASTERISK = 0x00000040;
constexpr UINT MB_ICONERROR = MB_ICONHAND;
constexpr UINT MB_ICONSTOP = MB_ICONHAND;
constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
constexpr UINT MB_DEFBUTTON1 = 0x00000000;
// The default button is stored as its zero-based index shifted by 8: 0x100 >> 8 is 1, the second
// button.
constexpr UINT MB_DEFBUTTON2 = 0x00000100;
constexpr UINT MB_DEFBUTTON3 = 0x00000200;
constexpr UINT MB_DEFBUTTON4 = 0x00000300;
constexpr UINT MB_APPLMODAL = 0x00000000;
constexpr UINT MB_SYSTEMMODAL = 0x00001000;
constexpr UINT MB_TASKMODAL = 0x00002000;
constexpr UINT MB_HELP = 0x00004000;
constexpr UINT MB_SETFOREGROUND = 0x00010000;
constexpr UINT MB_TOPMOST = 0x00040000;
constexpr UINT MB_RIGHT = 0x00080000;
constexpr UINT MB_RTLREADING = 0x00100000;
// The masks take a style word apart. MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 is 0x0124, which
// yields 4 with MB_TYPEMASK, 0x20 with MB_ICONMASK and 0x100 with MB_DEFMASK.
constexpr UINT MB_TYPEMASK = 0x0000000F;
constexpr UINT MB_ICONMASK = 0x000000F0;
constexpr UINT MB_DEFMASK = 0x00000F00;
constexpr int IDOK = 1;
// The answers start at 1, so 0 stays free for a message box that could not be shown. Never test an
// answer for being merely non-zero: IDCANCEL and IDNO are non-zero too.
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
constexpr int IDCLOSE = 8;
constexpr int IDHELP = 9;

// Standard clipboard formats; registered formats are numbered from 0xC000.
constexpr UINT CF_TEXT = 1;
constexpr UINT CF_BITMAP = 2;
constexpr UINT CF_METAFILEPICT = 3;
constexpr UINT CF_SYLK = 4;
constexpr UINT CF_DIF = 5;
constexpr UINT CF_TIFF = 6;
constexpr UINT CF_OEMTEXT = 7;
constexpr UINT CF_DIB = 8;
constexpr UINT CF_PALETTE = 9;
constexpr UINT CF_PENDATA = 10;
constexpr UINT CF_RIFF = 11;
constexpr UINT CF_WAVE = 12;
constexpr UINT CF_UNICODETEXT = 13;
constexpr UINT CF_ENHMETAFILE = 14;
constexpr UINT CF_HDROP = 15;
constexpr UINT CF_LOCALE = 16;
constexpr UINT CF_DIBV5 = 17;

// Predefined cursors for LoadCursor (resource numbers).
constexpr uintptr_t IDC_ARROW = 32512;
// The cursor numbers have pointer width because LoadCursor takes them in place of a name pointer;
// values below 0x10000 count as resource numbers and not as addresses.
constexpr uintptr_t IDC_IBEAM = 32513;
constexpr uintptr_t IDC_WAIT = 32514;
constexpr uintptr_t IDC_CROSS = 32515;
constexpr uintptr_t IDC_UPARROW = 32516;
constexpr uintptr_t IDC_SIZE = 32640;
constexpr uintptr_t IDC_ICON = 32641;
constexpr uintptr_t IDC_SIZENWSE = 32642;
constexpr uintptr_t IDC_SIZENESW = 32643;
constexpr uintptr_t IDC_SIZEWE = 32644;
constexpr uintptr_t IDC_SIZENS = 32645;
constexpr uintptr_t IDC_SIZEALL = 32646;
constexpr uintptr_t IDC_NO = 32648;
constexpr uintptr_t IDC_HAND = 32649;
constexpr uintptr_t IDC_APPSTARTING = 32650;
constexpr uintptr_t IDC_HELP = 32651;

// ---------------------------------------------------------------------------------------------------
// Message records: views over a TMessage that read its parameters the way the message packs them.
// A handler takes the view by reference; Result writes the answer back into the message.

struct TMessageView {
    // Nothing is copied: the view binds references to the caller's message, which must therefore
    // outlive it. The constructor is explicit, so a TMessage does not turn into a view unnoticed.
    // The derived records inherit it and add no data of their own.
    explicit TMessageView(TMessage& M) : Message(M), Msg(M.Msg), Result(M.Result) {}
    // Copying is ruled out so that handlers share one view by reference. Assignment could not
    // rebind the references anyway; it would write through them into the other message.
    TMessageView(const TMessageView&) = delete;
    TMessageView& operator=(const TMessageView&) = delete;
    // The whole message is kept because the derived records compute their values from WParam and
    // LParam at the time of the call. A parameter changed by one handler is thus seen by the next
    // through the same view.
    TMessage& Message;
    UINT& Msg;
    // Refers to the message's own field, so it starts with whatever value the message holds, and a
    // handler that does not assign it leaves that value as the answer.
    LRESULT& Result;
};

using TWMNoParams = TMessageView;
using TWMCancelMode = TMessageView;
using TWMDestroy = TMessageView;
using TWMClose = TMessageView;
using TWMQueryEndSession = TMessageView;
using TCMEnter = TMessageView;
using TCMExit = TMessageView;
using TCMCancelMode = TMessageView;

// Mouse messages in client coordinates (WM_MOUSEMOVE, WM_xBUTTONDOWN/UP/DBLCLK).
struct TWMMouse : TMessageView {
    using TMessageView::TMessageView;
    // For mouse buttons and moves the whole parameter is flags, so no half is cut off here, unlike
    // in TWMMouseWheel. Test it against the MK_ constants.
    uint32_t Keys() const { return static_cast<uint32_t>(Message.WParam); }
    int16_t XPos() const { return static_cast<int16_t>(GET_X_LPARAM(Message.LParam)); }
    int16_t YPos() const { return static_cast<int16_t>(GET_Y_LPARAM(Message.LParam)); }
    // Gives the same coordinates as XPos and YPos, widened to the integers of a TPoint.
    TPoint Pos() const { return LParamToPoint(Message.LParam); }
};
using TWMMouseMove = TWMMouse;
using TWMLButtonDown = TWMMouse;
using TWMLButtonUp = TWMMouse;
using TWMLButtonDblClk = TWMMouse;
using TWMRButtonDown = TWMMouse;
using TWMRButtonUp = TWMMouse;
using TWMRButtonDblClk = TWMMouse;
using TWMMButtonDown = TWMMouse;
using TWMMButtonUp = TWMMouse;
using TWMMButtonDblClk = TWMMouse;

// WM_MOUSEWHEEL and CM_MOUSEWHEEL: key flags and signed delta in WParam, the screen point in LParam.
struct TWMMouseWheel : TMessageView {
    using TMessageView::TMessageView;
    // The delta in the upper half must be removed first. WParam 0xFF880008 gives 0x0008 here,
    // which is MK_CONTROL, and -120 from WheelDelta.
    uint16_t Keys() const { return LOWORD(Message.WParam); }
    int16_t WheelDelta() const { return GET_WHEEL_DELTA_WPARAM(Message.WParam); }
    int16_t XPos() const { return static_cast<int16_t>(GET_X_LPARAM(Message.LParam)); }
    int16_t YPos() const { return static_cast<int16_t>(GET_Y_LPARAM(Message.LParam)); }
    // Convert this point to client coordinates before comparing it with positions inside a
    // control; the TWMMouse records do not need that step.
    TPoint Pos() const { return LParamToPoint(Message.LParam); }
};
using TCMMouseWheel = TWMMouseWheel;

// Non-client mouse messages: hit-test code in WParam, the screen point in LParam.
struct TWMNCHitMessage : TMessageView {
    using TMessageView::TMessageView;
    // Goes back to the signed type of the HT constants, so the result can be compared with them
    // directly.
    LRESULT HitTest() const { return static_cast<LRESULT>(Message.WParam); }
    int16_t XCursor() const { return static_cast<int16_t>(GET_X_LPARAM(Message.LParam)); }
    int16_t YCursor() const { return static_cast<int16_t>(GET_Y_LPARAM(Message.LParam)); }
    TPoint Pos() const { return LParamToPoint(Message.LParam); }
};
using TWMNCLButtonDown = TWMNCHitMessage;
using TWMNCMouseMove = TWMNCHitMessage;

// The question message: it brings only a screen point, and the handler answers by storing an HT
// code in Result. The later non-client mouse messages then carry such a code in their WParam.
struct TWMNCHitTest : TMessageView {
    using TMessageView::TMessageView;
    int16_t XPos() const { return static_cast<int16_t>(GET_X_LPARAM(Message.LParam)); }
    int16_t YPos() const { return static_cast<int16_t>(GET_Y_LPARAM(Message.LParam)); }
    TPoint Pos() const { return LParamToPoint(Message.LParam); }
};

// Key messages: the virtual key (or the character for WM_CHAR) and the key data.
struct TWMKey : TMessageView {
    using TMessageView::TMessageView;
    // Whether this is a virtual key or a character depends on the message, and the two number
    // ranges overlap, so look at Msg before comparing if a handler serves both kinds.
    uint16_t CharCode() const { return static_cast<uint16_t>(Message.WParam); }
    // Replaces the whole WParam, not just its low word, in the original message. Code that handles
    // the same message afterwards sees the new key; this is how a handler substitutes a key or
    // clears it with 0.
    void SetCharCode(uint16_t Value) { Message.WParam = Value; }
    // Holds the repeat count in the low word and the KF_ flags in the high one. For 0xC01E0001,
    // HIWORD gives 0xC01E, in which KF_UP and KF_REPEAT are set.
    int32_t KeyData() const { return static_cast<int32_t>(Message.LParam); }
};
using TWMKeyDown = TWMKey;
using TWMKeyUp = TWMKey;
using TWMChar = TWMKey;
using TWMSysKeyDown = TWMKey;
using TWMSysKeyUp = TWMKey;
using TWMSysChar = TWMKey;
using TCMDialogKey = TWMKey;
using TCMDialogChar = TWMKey;
using TCMWantSpecialKey = TWMKey;

struct TCMChildKey : TMessageView {
    using TMessageView::TMessageView;
    uint16_t CharCode() const { return static_cast<uint16_t>(Message.WParam); }
    // The pointer is untyped, so the receiver must know which class the sender of the message
    // stored and cast back to exactly that type.
    void* Sender() const { return reinterpret_cast<void*>(Message.LParam); }
};

struct TWMPaint : TMessageView {
    using TMessageView::TMessageView;
    // Win32 passes a device context here for WM_ERASEBKGND and WM_PRINTCLIENT, and the handler
    // must not release it. For WM_PAINT it can be null; then the handler has to get its own
    // through BeginPaint and finish with EndPaint.
    HDC DC() const { return reinterpret_cast<HDC>(Message.WParam); }
};
using TWMEraseBkgnd = TWMPaint;
using TWMPrintClient = TWMPaint;

// The special value 1 is not a real region, so check for it before giving RGN() to any region
// function.
struct TWMNCPaint : TMessageView {
    using TMessageView::TMessageView;
    // 1 (the whole frame) or an update region.
    HRGN RGN() const { return reinterpret_cast<HRGN>(Message.WParam); }
};

// The proposed or completed change of a window's place. The flags decide which of the other fields
// count.
struct WINDOWPOS {
    HWND hwnd = nullptr;
    // May hold one of the markers such as HWND_TOPMOST in place of a window, so do not dereference
    // or look it up without checking.
    HWND hwndInsertAfter = nullptr;
    int32_t x = 0;
    int32_t y = 0;
    // Width and height, not the right and bottom edges; the right edge is x + cx.
    int32_t cx = 0;
    int32_t cy = 0;
    // SWP_ bits. With SWP_NOMOVE set, x and y carry no meaning, and with SWP_NOSIZE the same goes
    // for cx and cy; test the flags before using the numbers.
    UINT flags = 0;
};
using TWindowPos = WINDOWPOS;

struct NCCALCSIZE_PARAMS {
    // By the Win32 rules the first rectangle enters as the new window rectangle and leaves as the
    // new client rectangle. On entry the second is the old window and the third the old client
    // rectangle.
    TRect rgrc[3];
    // Points to the position record of the change in progress; it is borrowed and may be used only
    // while the message is being handled.
    WINDOWPOS* lppos = nullptr;
};
using TNCCalcSizeParams = NCCALCSIZE_PARAMS;

// WM_NCCALCSIZE: WParam true = CalcSize_Params points to NCCALCSIZE_PARAMS, false = LParam points to a
// TRect (the proposed window rectangle, answered with the client rectangle); both in the parent's
// client coordinates.
struct TWMNCCalcSize : TMessageView {
    using TMessageView::TMessageView;
    // Decides which of the two pointers below may be used, and so must be asked before
    // CalcSize_Params.
    bool CalcValidRects() const { return Message.WParam != 0; }
    NCCALCSIZE_PARAMS* CalcSize_Params() const {
        // Meaningful only if CalcValidRects is true. Otherwise the memory behind LParam is a
        // single rectangle, and access to lppos or the later rectangles would run past it.
        return reinterpret_cast<NCCALCSIZE_PARAMS*>(Message.LParam);
    }
    // Usable in both forms, because rgrc[0] is at the very start of NCCALCSIZE_PARAMS: the address
    // is that of the proposed rectangle either way. A handler that only shrinks the client area
    // can work with this alone.
    TRect* Rect() const { return reinterpret_cast<TRect*>(Message.LParam); }
};

struct TWMWindowPosMsg : TMessageView {
    using TMessageView::TMessageView;
    // Points to the sender's record. Changes made during WM_WINDOWPOSCHANGING take effect on the
    // move; during WM_WINDOWPOSCHANGED the move is already done. Do not keep the pointer after the
    // handler returns.
    WINDOWPOS* WindowPos() const { return reinterpret_cast<WINDOWPOS*>(Message.LParam); }
};
using TWMWindowPosChanged = TWMWindowPosMsg;
using TWMWindowPosChanging = TWMWindowPosMsg;

struct TWMSize : TMessageView {
    using TMessageView::TMessageView;
    uint32_t SizeType() const { return static_cast<uint32_t>(Message.WParam); }
    // The client width, packed into 16 bits. Sizes above 32767 come out negative, so a handler for
    // very large windows should ask the window for its client rectangle.
    int16_t Width() const { return static_cast<int16_t>(GET_X_LPARAM(Message.LParam)); }
    int16_t Height() const { return static_cast<int16_t>(GET_Y_LPARAM(Message.LParam)); }
};

struct TWMMove : TMessageView {
    using TMessageView::TMessageView;
    // The position of the client area, not of the window frame; it is signed because a window may
    // lie partly left of or above its parent's origin.
    int16_t XPos() const { return static_cast<int16_t>(GET_X_LPARAM(Message.LParam)); }
    int16_t YPos() const { return static_cast<int16_t>(GET_Y_LPARAM(Message.LParam)); }
};

struct TWMSetCursor : TMessageView {
    using TMessageView::TMessageView;
    HWND CursorWnd() const { return reinterpret_cast<HWND>(Message.WParam); }
    // LParam is made unsigned before it is split, and the half is then read as signed, so HTERROR,
    // packed as 0xFFFE, comes back as -2.
    int16_t HitTest() const { return static_cast<int16_t>(LOWORD(static_cast<uintptr_t>(Message.LParam))); }
    // The mouse message that led to the question, which lets a handler react to a click
    // differently from a mere move.
    uint16_t MouseMsg() const { return HIWORD(static_cast<uintptr_t>(Message.LParam)); }
};

// WM_HSCROLL / WM_VSCROLL: the scroll code and (for SB_THUMBxxx) the 16-bit position in WParam, the
// scroll bar control in LParam (null for a window's standard bar).
struct TWMScroll : TMessageView {
    using TMessageView::TMessageView;
    int16_t ScrollCode() const { return static_cast<int16_t>(LOWORD(Message.WParam)); }
    // The position is cut to 16 bits: 40000 arrives as -25536. For longer ranges ask for the
    // position with GetScrollInfo and SIF_TRACKPOS during a drag.
    int16_t Pos() const { return static_cast<int16_t>(HIWORD(Message.WParam)); }
    HWND ScrollBar() const { return reinterpret_cast<HWND>(Message.LParam); }
};
using TWMHScroll = TWMScroll;
using TWMVScroll = TWMScroll;

struct TWMSetFocus : TMessageView {
    using TMessageView::TMessageView;
    // The other party of the change: the window that loses the focus for WM_SETFOCUS, the one that
    // receives it for WM_KILLFOCUS. It can be null, for instance when the focus goes to another
    // program.
    HWND FocusedWnd() const { return reinterpret_cast<HWND>(Message.WParam); }
};
using TWMKillFocus = TWMSetFocus;

using TWMGetDlgCode = TMessageView;

struct TWMTimer : TMessageView {
    using TMessageView::TMessageView;
    UINT_PTR TimerID() const { return static_cast<UINT_PTR>(Message.WParam); }
};

struct TWMCommand : TMessageView {
    using TMessageView::TMessageView;
    // Only the low word is the identifier; comparing the whole WParam would fail as soon as a
    // control adds a notification code in the high word.
    uint16_t ItemID() const { return LOWORD(Message.WParam); }
    uint16_t NotifyCode() const { return HIWORD(Message.WParam); }
    // Null when the command comes from a menu or a shortcut. Check this before reading NotifyCode
    // as a control's notification.
    HWND Ctl() const { return reinterpret_cast<HWND>(Message.LParam); }
};

struct TWMContextMenu : TMessageView {
    using TMessageView::TMessageView;
    HWND hWnd() const { return reinterpret_cast<HWND>(Message.WParam); }
    int16_t XPos() const { return static_cast<int16_t>(GET_X_LPARAM(Message.LParam)); }
    int16_t YPos() const { return static_cast<int16_t>(GET_Y_LPARAM(Message.LParam)); }
    // When the menu is requested by keyboard, LParam is -1 and this yields (-1, -1). Such a
    // handler has to choose a place itself, for example near the selection.
    TPoint Pos() const { return LParamToPoint(Message.LParam); }
};

struct TWMActivate : TMessageView {
    using TMessageView::TMessageView;
    // The high word tells about minimising, so the state must be cut out before it is compared
    // with the WA_ constants.
    uint16_t Active() const { return LOWORD(Message.WParam); }
    bool Minimized() const { return HIWORD(Message.WParam) != 0; }
    // The window on the other side of the change, which gains activation when this one loses it
    // and the reverse; it may be null.
    HWND ActiveWindow() const { return reinterpret_cast<HWND>(Message.LParam); }
};

struct TWMMouseActivate : TMessageView {
    using TMessageView::TMessageView;
    HWND TopLevel() const { return reinterpret_cast<HWND>(Message.WParam); }
    // Read as signed 16 bits for the same reason as in TWMSetCursor: the negative HT codes must
    // survive the packing.
    int16_t HitTestCode() const {
        return static_cast<int16_t>(LOWORD(static_cast<uintptr_t>(Message.LParam)));
    }
    uint16_t MouseMsg() const { return HIWORD(static_cast<uintptr_t>(Message.LParam)); }
};

struct TWMSetText : TMessageView {
    using TMessageView::TMessageView;
    // The text belongs to the sender, so a handler that wants to keep it has to make a copy.
    const char* Text() const { return reinterpret_cast<const char*>(Message.LParam); }
};

struct TWMGetText : TMessageView {
    using TMessageView::TMessageView;
    // The capacity of the buffer including the terminating zero: with 10, at most 9 characters of
    // text may be written. The number copied, without the zero, goes into Result.
    int32_t TextMax() const { return static_cast<int32_t>(Message.WParam); }
    char* Text() const { return reinterpret_cast<char*>(Message.LParam); }
};

struct TWMShowWindow : TMessageView {
    using TMessageView::TMessageView;
    bool Show() const { return Message.WParam != 0; }
    // Zero means that the change came from a direct ShowWindow call; other values name a cause
    // such as the owner being minimised.
    int32_t Status() const { return static_cast<int32_t>(Message.LParam); }
};

struct TWMEnable : TMessageView {
    using TMessageView::TMessageView;
    bool Enabled() const { return Message.WParam != 0; }
};

struct TWMCaptureChanged : TMessageView {
    using TMessageView::TMessageView;
    // The window that takes the mouse over, or null if the capture was simply released. A drag in
    // progress should be ended here, since no button-up need follow.
    HWND NewCapture() const { return reinterpret_cast<HWND>(Message.LParam); }
};

struct TWMSysCommand : TMessageView {
    using TMessageView::TMessageView;
    // Clears the low four bits, so a move started with the mouse as 0xF012 is recognised as
    // SC_MOVE, 0xF010.
    uint32_t CmdType() const { return static_cast<uint32_t>(Message.WParam & 0xFFF0); }
    int16_t XPos() const { return static_cast<int16_t>(GET_X_LPARAM(Message.LParam)); }
    int16_t YPos() const { return static_cast<int16_t>(GET_Y_LPARAM(Message.LParam)); }
};

struct TWMSetFont : TMessageView {
    using TMessageView::TMessageView;
    // The handle stays the property of the sender, so the receiver must not delete it; null asks
    // for the system font.
    HFONT Font() const { return reinterpret_cast<HFONT>(Message.WParam); }
    // Only the low word holds the redraw flag, so the rest of the parameter is ignored.
    bool Redraw() const { return LOWORD(static_cast<uintptr_t>(Message.LParam)) != 0; }
};

// ---------------------------------------------------------------------------------------------------
// The framework's cursor numbers (Screen.Cursors[]): the standard shapes have negative numbers,
// programs register their own cursors under positive ones.

using TCursor = int16_t;
// Zero separates the negative standard numbers from the positive ones of programs and names no
// particular shape.
constexpr TCursor crDefault = 0;
constexpr TCursor crNone = -1;
constexpr TCursor crArrow = -2;
constexpr TCursor crCross = -3;
constexpr TCursor crIBeam = -4;
// The number -5 is not assigned in this list, so code that loops over the standard cursors must
// expect a gap.
constexpr TCursor crSizeNESW = -6;
constexpr TCursor crSizeNS = -7;
constexpr TCursor crSizeNWSE = -8;
constexpr TCursor crSizeWE = -9;
constexpr TCursor crUpArrow = -10;
constexpr TCursor crHourGlass = -11;
constexpr TCursor crDrag = -12;
constexpr TCursor crNoDrop = -13;
constexpr TCursor crHSplit = -14;
constexpr TCursor crVSplit = -15;
constexpr TCursor crMultiDrag = -16;
constexpr TCursor crSQLWait = -17;
constexpr TCursor crNo = -18;
constexpr TCursor crAppStart = -19;
constexpr TCursor crHelp = -20;
constexpr TCursor crHandPoint = -21;
constexpr TCursor crSizeAll = -22;
// The same number as crSizeAll, so the two select the same cursor and cannot both be cases of one
// switch.
constexpr TCursor crSize = -22;
