// Kelvor GUI layer: the window functions (USER) in namespace Windows.
//
// Windows are retained surfaces: each window keeps an image of its whole window rectangle, every
// device context taken on a window draws into that image, and what a window shows on the screen is
// only a copy of it. The update region, WM_PAINT, the non-client area, the standard scroll bars, focus,
// capture, timers and the message loop behave as the platform's window manager does.
#pragma once

#include "platform/gui/gdi.h"
#include "platform/gui/winmsgs.h"

#include <functional>
#include <string>

struct WNDCLASS {
    UINT style = 0;
    WNDPROC lpfnWndProc = nullptr;
    int32_t cbClsExtra = 0;
    int32_t cbWndExtra = 0;
    HINSTANCE hInstance = nullptr;
    HICON hIcon = nullptr;
    HCURSOR hCursor = nullptr;
    HBRUSH hbrBackground = nullptr; // a brush, or (COLOR_xxx + 1) cast to a brush
    const char* lpszMenuName = nullptr;
    const char* lpszClassName = nullptr;
};
using TWndClass = WNDCLASS;

struct CREATESTRUCT {
    void* lpCreateParams = nullptr;
    HINSTANCE hInstance = nullptr;
    HMENU hMenu = nullptr;
    HWND hwndParent = nullptr;
    int32_t cy = 0;
    int32_t cx = 0;
    int32_t y = 0;
    int32_t x = 0;
    DWORD style = 0;
    const char* lpszName = nullptr;
    const char* lpszClass = nullptr;
    DWORD dwExStyle = 0;
};

struct PAINTSTRUCT {
    HDC hdc = nullptr;
    BOOL fErase = 0;
    TRect rcPaint;
    BOOL fRestore = 0;
    BOOL fIncUpdate = 0;
    uint8_t rgbReserved[32] = {};
};
using TPaintStruct = PAINTSTRUCT;

// Laid out as the platform's record (28 bytes), so that cbSize checks work as they do there.
struct SCROLLINFO {
    UINT cbSize = 28;
    UINT fMask = 0;
    int32_t nMin = 0;
    int32_t nMax = 0;
    UINT nPage = 0;
    int32_t nPos = 0;
    int32_t nTrackPos = 0;
};
using TScrollInfo = SCROLLINFO;
static_assert(sizeof(SCROLLINFO) == 28, "SCROLLINFO must keep the platform's size");

struct TRACKMOUSEEVENT {
    DWORD cbSize = 24;
    DWORD dwFlags = 0;
    HWND hwndTrack = nullptr;
    DWORD dwHoverTime = 0;
};
using TTrackMouseEvent = TRACKMOUSEEVENT;

struct MINMAXINFO {
    TPoint ptReserved;
    TPoint ptMaxSize;
    TPoint ptMaxPosition;
    TPoint ptMinTrackSize;
    TPoint ptMaxTrackSize;
};

struct WINDOWPLACEMENT {
    UINT length = 44;
    UINT flags = 0;
    UINT showCmd = 0;
    TPoint ptMinPosition;
    TPoint ptMaxPosition;
    TRect rcNormalPosition;
};

// A screen of the desktop (see the monitor functions).
struct HMONITOR__;
using HMONITOR = HMONITOR__*;

struct MONITORINFO {
    DWORD cbSize = 40;
    TRect rcMonitor;
    TRect rcWork;
    DWORD dwFlags = 0;
};
constexpr DWORD MONITORINFOF_PRIMARY = 1;
constexpr DWORD MONITOR_DEFAULTTONULL = 0;
constexpr DWORD MONITOR_DEFAULTTOPRIMARY = 1;
constexpr DWORD MONITOR_DEFAULTTONEAREST = 2;
// WINDOWPLACEMENT flags.
constexpr UINT WPF_SETMINPOSITION = 1;
constexpr UINT WPF_RESTORETOMAXIMIZED = 2;

namespace Windows {

// --- Window classes and windows -------------------------------------------------------------------

// Registers a window class by name (case-insensitive); false when the name is taken.
bool RegisterClass(const WNDCLASS& WndClass);
// The same for a class whose windows take characters as UTF-16 (see IsWindowUnicode).
bool RegisterClassW(const WNDCLASS& WndClass);
bool UnregisterClass(const char* ClassName, HINSTANCE Instance);
bool GetClassInfo(HINSTANCE Instance, const char* ClassName, WNDCLASS& WndClass);
std::string GetClassName(HWND Wnd);
LONG_PTR GetClassLong(HWND Wnd, int Index);

// Creates a window of a registered class. A WS_CHILD window lives inside Parent's client area; any
// other window is a top-level window (Parent is then its owner). WM_NCCREATE, WM_NCCALCSIZE and
// WM_CREATE are sent during the call; null when the class is unknown or WM_(NC)CREATE refuses.
HWND CreateWindowEx(DWORD ExStyle, const char* ClassName, const char* WindowName, DWORD Style, int X, int Y,
                    int Width, int Height, HWND Parent, HMENU Menu, HINSTANCE Instance, void* Param);
bool DestroyWindow(HWND Wnd);
bool IsWindow(HWND Wnd);

// --- Messages ------------------------------------------------------------------------------------

// Calls the window procedure and returns its answer. From another thread the call runs on the window
// thread and the caller waits for it.
LRESULT SendMessage(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);
LRESULT CallWindowProc(WNDPROC Proc, HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);
LRESULT DefWindowProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);
// Turns a key-down message taken from the queue into the character message(s) it produces.
bool TranslateMessage(const MSG& Msg);
// Delivers a message taken from the queue to its window procedure (WM_TIMER with a timer procedure
// calls the procedure).
LRESULT DispatchMessage(const MSG& Msg);
// Takes the next message as the window manager orders them: posted and input messages in the order
// they arrived, then WM_PAINT for a window with a non-empty update region (one at a time), then
// WM_TIMER for a due timer. Qt's own events are processed first so that input becomes messages.
bool PeekMessageEx(MSG& Msg, HWND Wnd, UINT MsgFilterMin, UINT MsgFilterMax, UINT RemoveMsg);
// Waits for and takes the next message as PeekMessageEx orders them; false for WM_QUIT.
bool GetMessageEx(MSG& Msg, HWND Wnd, UINT MsgFilterMin, UINT MsgFilterMax);
// Sleeps until a message, input, a due timer, a handed-over thread call or a pending paint arrives,
// or TimeoutMs passes (0xFFFFFFFF: no limit).
void WaitMessageEx(uint32_t TimeoutMs = 0xFFFFFFFF);
// The screen position of the cursor when the last message was taken, packed as a point LPARAM.
DWORD GetMessagePos();
DWORD GetMessageTime();
// Registers a process-wide message number for a name (0xC000..0xFFFF); the same name gives the same
// number.
UINT RegisterWindowMessage(const char* Name);
bool InSendMessage();

// --- Geometry ------------------------------------------------------------------------------------

bool GetWindowRect(HWND Wnd, TRect& Rect); // screen coordinates
bool GetClientRect(HWND Wnd, TRect& Rect); // (0, 0, client width, client height)
bool ClientToScreen(HWND Wnd, TPoint& Point);
bool ScreenToClient(HWND Wnd, TPoint& Point);
// Maps points between two windows' client coordinates (null: the screen); returns the offset as
// MAKELONG(dx, dy).
int MapWindowPoints(HWND From, HWND To, TPoint* Points, UINT Count);
int MapWindowPoints(HWND From, HWND To, TRect& Rect);
HWND WindowFromPoint(TPoint ScreenPoint);
HWND ChildWindowFromPoint(HWND Parent, TPoint ClientPoint);
constexpr UINT CWP_ALL = 0x0000;
constexpr UINT CWP_SKIPINVISIBLE = 0x0001;
constexpr UINT CWP_SKIPDISABLED = 0x0002;
constexpr UINT CWP_SKIPTRANSPARENT = 0x0004;
HWND ChildWindowFromPointEx(HWND Parent, TPoint ClientPoint, UINT Flags);
bool SetWindowPos(HWND Wnd, HWND InsertAfter, int X, int Y, int Width, int Height, UINT Flags);
bool MoveWindow(HWND Wnd, int X, int Y, int Width, int Height, bool Repaint);
bool BringWindowToTop(HWND Wnd);
// The window's region (null: none); the window owns the region from then on. The region is in window
// coordinates and limits both drawing and hit-testing.
int SetWindowRgn(HWND Wnd, HRGN Rgn, bool Redraw);
int GetWindowRgn(HWND Wnd, HRGN Rgn);
bool AdjustWindowRectEx(TRect& Rect, DWORD Style, bool Menu, DWORD ExStyle);
// The placement as the window system keeps it: the state (normal, minimised, maximised) and the
// rectangle the window has when it is restored.
bool GetWindowPlacement(HWND Wnd, WINDOWPLACEMENT& Placement);
bool SetWindowPlacement(HWND Wnd, const WINDOWPLACEMENT& Placement);

// --- Screens (monitors) ----------------------------------------------------------------------------

// The screen that holds a point, the most of a rectangle or of a window; Flags says what to answer
// when none does (MONITOR_DEFAULTTONULL, ..TOPRIMARY, ..TONEAREST).
HMONITOR MonitorFromPoint(TPoint Point, DWORD Flags);
HMONITOR MonitorFromRect(const TRect& Rect, DWORD Flags);
HMONITOR MonitorFromWindow(HWND Wnd, DWORD Flags);
// The screen's rectangle and work area (virtual-screen coordinates); false for a stale handle.
bool GetMonitorInfo(HMONITOR Monitor, MONITORINFO& Info);
// Calls Proc for each screen (the primary first) until it answers false.
using MONITORENUMPROC = bool (*)(HMONITOR Monitor, HDC DC, TRect* Rect, LPARAM Data);
bool EnumDisplayMonitors(HDC DC, const TRect* Clip, MONITORENUMPROC Proc, LPARAM Data);
// Whether a window's class was registered with RegisterClassW: its WM_CHAR and WM_SYSCHAR messages
// carry UTF-16 units (a character beyond the basic plane as two messages, its surrogates); other
// windows get bytes of the ANSI code page, and a character that code page lacks arrives as '?'.
bool IsWindowUnicode(HWND Wnd);
// Whether a registered class was registered with RegisterClassW (false for an unknown class).
bool IsClassUnicode(HINSTANCE Instance, const char* ClassName);

// --- Window data ---------------------------------------------------------------------------------

// Window long values keep pointer size here, so GWL_USERDATA and GWL_WNDPROC hold pointers.
LONG_PTR GetWindowLong(HWND Wnd, int Index);
LONG_PTR SetWindowLong(HWND Wnd, int Index, LONG_PTR NewLong);
inline LONG_PTR GetWindowLongPtr(HWND Wnd, int Index) {
    return GetWindowLong(Wnd, Index);
}
inline LONG_PTR SetWindowLongPtr(HWND Wnd, int Index, LONG_PTR NewLong) {
    return SetWindowLong(Wnd, Index, NewLong);
}
bool SetWindowText(HWND Wnd, const char* Text);
int GetWindowText(HWND Wnd, char* Buffer, int MaxCount);
int GetWindowTextLength(HWND Wnd);
bool SetProp(HWND Wnd, const char* Name, HANDLE Data);
HANDLE GetProp(HWND Wnd, const char* Name);
HANDLE RemoveProp(HWND Wnd, const char* Name);

// --- Relations, visibility, enabling --------------------------------------------------------------

HWND GetParent(HWND Wnd);
HWND SetParent(HWND Child, HWND NewParent);
HWND GetWindow(HWND Wnd, UINT Cmd);
HWND GetTopWindow(HWND Wnd);
HWND GetDesktopWindow();
bool IsChild(HWND Parent, HWND Wnd);
bool ShowWindow(HWND Wnd, int CmdShow);
bool IsWindowVisible(HWND Wnd);
bool IsIconic(HWND Wnd);
bool IsZoomed(HWND Wnd);
bool EnableWindow(HWND Wnd, bool Enable);
bool IsWindowEnabled(HWND Wnd);
using WNDENUMPROC = bool (*)(HWND, LPARAM);
bool EnumChildWindows(HWND Parent, WNDENUMPROC Func, LPARAM Param);
bool EnumWindows(WNDENUMPROC Func, LPARAM Param);

// --- Painting ------------------------------------------------------------------------------------

bool InvalidateRect(HWND Wnd, const TRect* Rect, bool Erase);
bool InvalidateRgn(HWND Wnd, HRGN Rgn, bool Erase);
bool ValidateRect(HWND Wnd, const TRect* Rect);
bool ValidateRgn(HWND Wnd, HRGN Rgn);
bool GetUpdateRect(HWND Wnd, TRect* Rect, bool Erase);
int GetUpdateRgn(HWND Wnd, HRGN Rgn, bool Erase);
bool RedrawWindow(HWND Wnd, const TRect* Update, HRGN UpdateRgn, UINT Flags);
bool UpdateWindow(HWND Wnd);
HDC BeginPaint(HWND Wnd, PAINTSTRUCT& Paint);
bool EndPaint(HWND Wnd, const PAINTSTRUCT& Paint);
// A DC on the client area (null window: the screen).
HDC GetDC(HWND Wnd);
// A DC on the whole window rectangle, non-client frame included.
HDC GetWindowDC(HWND Wnd);
// DCX_WINDOW: the window rectangle; DCX_INTERSECTRGN/DCX_EXCLUDERGN: clipped by Clip (which the DC
// then owns); DCX_PARENTCLIP or DCX_LOCKWINDOWUPDATE: a DC on the top-level window's overlay, which is
// drawn over every child window (cross-window rubber bands and drag images).
HDC GetDCEx(HWND Wnd, HRGN Clip, DWORD Flags);
int ReleaseDC(HWND Wnd, HDC DC);
HWND WindowFromDC(HDC DC);
// While a window is locked, DCs taken with DCX_LOCKWINDOWUPDATE draw over it and its children on the
// overlay; unlocking (null) clears the overlay. Only one window can be locked.
bool LockWindowUpdate(HWND Wnd);
bool ScrollWindow(HWND Wnd, int DX, int DY, const TRect* Scroll, const TRect* Clip);
int ScrollWindowEx(HWND Wnd, int DX, int DY, const TRect* Scroll, const TRect* Clip, HRGN UpdateRgn,
                   TRect* Update, UINT Flags);
bool ScrollDC(HDC DC, int DX, int DY, const TRect* Scroll, const TRect* Clip, HRGN UpdateRgn, TRect* Update);

// --- Standard scroll bars ------------------------------------------------------------------------

int SetScrollInfo(HWND Wnd, int Bar, const SCROLLINFO& Info, bool Redraw);
bool GetScrollInfo(HWND Wnd, int Bar, SCROLLINFO& Info);
int SetScrollPos(HWND Wnd, int Bar, int Pos, bool Redraw);
int GetScrollPos(HWND Wnd, int Bar);
bool SetScrollRange(HWND Wnd, int Bar, int MinPos, int MaxPos, bool Redraw);
bool GetScrollRange(HWND Wnd, int Bar, int& MinPos, int& MaxPos);
bool ShowScrollBar(HWND Wnd, int Bar, bool Show);
bool EnableScrollBar(HWND Wnd, UINT SBFlags, UINT Arrows);

// --- Focus, activation, capture -----------------------------------------------------------------

HWND SetFocus(HWND Wnd);
HWND GetFocus();
HWND GetActiveWindow();
HWND SetActiveWindow(HWND Wnd);
HWND GetForegroundWindow();
bool SetForegroundWindow(HWND Wnd);
HWND SetCapture(HWND Wnd);
bool ReleaseCapture();
HWND GetCapture();

// --- Keyboard and mouse state --------------------------------------------------------------------

// The state of a key as of the last input message taken from the queue: bit 15 down, bit 0 toggled.
int16_t GetKeyState(int VirtKey);
// The state of a key now: bit 15 down.
int16_t GetAsyncKeyState(int VirtKey);
bool GetKeyboardState(uint8_t* KeyState256);
bool GetCursorPos(TPoint& Point);
bool SetCursorPos(int X, int Y);
uint32_t GetDoubleClickTime();
bool TrackMouseEvent(TRACKMOUSEEVENT& Event);
bool SwapMouseButton(bool Swap);
// Maps a virtual key to a scan code and back (MAPVK_VK_TO_VSC 0, MAPVK_VSC_TO_VK 1, MAPVK_VK_TO_CHAR 2).
UINT MapVirtualKey(UINT Code, UINT MapType);
// The characters that a virtual key gives: while the key-down that TranslateMessage took last is
// handled (until its key-up), the text the window system typed with it, whatever the layout (at most
// BufferSize units); otherwise the US layout's character for the key state. The number of UTF-16
// units written to Buffer (0 for none).
int ToUnicode(UINT VirtKey, UINT ScanCode, const uint8_t* KeyState, char16_t* Buffer, int BufferSize,
              UINT Flags);
int ToAscii(UINT VirtKey, UINT ScanCode, const uint8_t* KeyState, uint16_t* Char, UINT Flags);
int16_t VkKeyScan(char Ch);

// --- Cursors ------------------------------------------------------------------------------------

// A predefined cursor (IDC_xxx cast to a name) with a null instance; named cursor resources of the
// program are found among the cursors registered with RegisterCursorResource. Custom cursors are icon
// objects made by the drawing functions (CreateIconIndirect with fIcon false) and freed with DestroyCursor.
HCURSOR LoadCursor(HINSTANCE Instance, const char* Name);
inline HCURSOR LoadCursor(HINSTANCE Instance, uintptr_t Id) {
    return LoadCursor(Instance, reinterpret_cast<const char*>(Id));
}
// Makes a cursor known under a resource name so that LoadCursor(HInstance, Name) finds it.
void RegisterCursorResource(const char* Name, HCURSOR Cursor);
HCURSOR SetCursor(HCURSOR Cursor);
HCURSOR GetCursor();
int ShowCursor(bool Show);

// --- Caret ---------------------------------------------------------------------------------------

// The caret is drawn by inverting its rectangle on the window's surface; it blinks at the blink time
// (0xFFFFFFFF: steady). BeginPaint hides it and EndPaint shows it again.
bool CreateCaret(HWND Wnd, HBITMAP Bitmap, int Width, int Height);
bool DestroyCaret();
bool ShowCaret(HWND Wnd);
bool HideCaret(HWND Wnd);
bool SetCaretPos(int X, int Y);
bool GetCaretPos(TPoint& Point);
uint32_t GetCaretBlinkTime();
bool SetCaretBlinkTime(uint32_t Milliseconds);

// --- Timers --------------------------------------------------------------------------------------

// A timer of a window (WM_TIMER to it, or Proc called) or, with a null window, of the thread (the
// answer is then the new timer's id). An existing id on the same window is replaced.
UINT_PTR SetTimer(HWND Wnd, UINT_PTR IDEvent, UINT Elapse, TIMERPROC Proc);
bool KillTimer(HWND Wnd, UINT_PTR IDEvent);

// --- Message boxes --------------------------------------------------------------------------------

// A modal box with Text, Caption (null: "Error"), the buttons and icon of Type (MB_OK … MB_RETRYCANCEL,
// MB_ICONxxx, MB_DEFBUTTONn); the other top-level windows are disabled while it shows. Returns the
// button chosen (IDOK …); closing the box answers IDCANCEL when it has a Cancel button and IDOK for a box
// with only OK (the keys Escape and Enter work as there). The box is a form of the layer, so it also
// works headless; tests answer it without showing it through MessageBoxHook.
int MessageBox(HWND Owner, const char* Text, const char* Caption, UINT Type);

// Test hook: a box that the layer is asked to show. Kind tells MessageBox from the dialogs unit's
// MessageDlg (whose type and buttons are then given in DlgType and Buttons as their ordinal and bit
// set).
struct TMessageBoxRequest {
    enum TKind : uint8_t { mbkMessageBox, mbkMessageDlg };
    TKind Kind = mbkMessageBox;
    HWND Owner = nullptr;
    std::string Text;
    std::string Caption;
    UINT Type = 0;         // MessageBox: its style flags
    uint8_t DlgType = 0;   // MessageDlg: the TMsgDlgType
    uint32_t Buttons = 0;  // MessageDlg: the TMsgDlgButtons as bits
    int DefaultAnswer = 0; // the answer of the default button (what Enter would give)
};
// When set, every message box and message dialog is answered by the hook instead of showing: it
// receives the request and returns the answer (IDOK …, which are also the mr values). A test
// records what was asked and injects the answer this way.
inline std::function<int(const TMessageBoxRequest& Request)> MessageBoxHook;

// --- Clipboard ------------------------------------------------------------------------------------
//
// The clipboard holds one block of data per format. Data are set between OpenClipboard and
// CloseClipboard; the first SetClipboardData after EmptyClipboard replaces what the clipboard held.
// The handles are global memory blocks (GlobalAlloc; CF_BITMAP: a bitmap) that the clipboard owns once
// set; GetClipboardData's handles stay the clipboard's and are valid until the clipboard changes.
// Each format travels on the window system's clipboard as a MIME type: CF_TEXT and CF_UNICODETEXT
// as text/plain (the other programs' text reads as both, and each of the two is made from the other when
// only one was set, as the platform does), CF_DIB as an image (CF_BITMAP is made from it and back),
// and every other format, registered ones included, as "application/x-kelvor-clipboard;name=<name>"
// (standard formats by their number: "application/x-kelvor-clipboard;format=<n>").

bool OpenClipboard(HWND NewOwner);
bool CloseClipboard();
bool EmptyClipboard();
// The window that opened the clipboard and the window that owns its data (the one that emptied it).
HWND GetOpenClipboardWindow();
HWND GetClipboardOwner();
// Needs the clipboard open; takes ownership of Mem (null: nothing is set). Returns Mem or null.
HANDLE SetClipboardData(UINT Format, HANDLE Mem);
// Needs the clipboard open; null when the format is not there.
HANDLE GetClipboardData(UINT Format);
bool IsClipboardFormatAvailable(UINT Format);
// The formats in the clipboard: call with 0 for the first, then with the previous one; 0 at the end.
// Needs the clipboard open.
UINT EnumClipboardFormats(UINT Format);
int CountClipboardFormats();
// A format number (0xC000 …) for a name (letter case ignored; the same name gives the same number).
UINT RegisterClipboardFormat(const char* FormatName);
// The name of a registered format into Buffer (at most MaxCount - 1 characters and a NUL); the number of
// characters copied, 0 for a standard or unknown format.
int GetClipboardFormatName(UINT Format, char* Buffer, int MaxCount);
// A number that changes with every change of the clipboard's contents.
DWORD GetClipboardSequenceNumber();
// CF_LOCALE holds a locale identifier (4 bytes) that names the ANSI code page of the clipboard's CF_TEXT:
// CF_UNICODETEXT made from CF_TEXT, CF_TEXT made from CF_UNICODETEXT and the text other programs read
// are converted in that code page (the system's when CF_LOCALE is absent).
constexpr DWORD LOCALE_ENGLISH_US = 0x0409;
constexpr DWORD LOCALE_RUSSIAN = 0x0419;
// The ANSI code page of a locale's text: Windows-1251 for the Cyrillic languages, else the system's.
UINT CodePageOfLocale(DWORD Locale);
// A locale whose ANSI code page is CodePage (1251 or the system's).
DWORD LocaleOfCodePage(UINT CodePage);

// --- Miscellaneous -------------------------------------------------------------------------------

// The beep of a message box style (MB_OK, MB_ICONxxx): silent here; tests see it through
// MessageBeepHook.
bool MessageBeep(UINT Type);
inline std::function<void(UINT Type)> MessageBeepHook;
// The handle of a built-in library (libraries.h) by its name; the program's own for any other name.
HINSTANCE GetModuleHandle(const char* ModuleName);

// The program's string table: the resource strings by number. The units that own resource strings
// add them when the program starts (SetResourceString). LoadString copies the text of ID into Buffer
// (at most BufferMax - 1 characters and a NUL) and returns the number of characters copied; 0, with
// an empty Buffer, for a number the table does not hold.
int LoadString(HINSTANCE Instance, UINT ID, char* Buffer, int BufferMax);
void SetResourceString(UINT ID, const std::string& Text);

} // namespace Windows

// The program's instance handle (a token; resources are compiled into the program).
inline HINSTANCE const HInstance = reinterpret_cast<HINSTANCE>(static_cast<intptr_t>(0x400000));
