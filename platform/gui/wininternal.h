// Kelvor GUI layer, internal: the window objects behind HWND and the parts of the window layer that
// its source files share. Only platform/gui includes this header.
#pragma once

#include "platform/gui/gdiinternal.h"
#include "platform/gui/imm.h"
#include "platform/gui/winuser.h"
#include "platform/rtl/codepages.h"

#include <QImage>
#include <QRegion>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TWindowWidget;
class QMimeData;
class IDataObject;
class TOverlayWidget;

// A registered window class.
struct TWindowClass {
    std::string Name;
    bool Unicode = false; // registered with RegisterClassW
    UINT Style = 0;
    WNDPROC WndProc = nullptr;
    HCURSOR Cursor = nullptr;
    HBRUSH Background = nullptr;
    HINSTANCE Instance = nullptr;
};

// A window's input context: the text an input method committed, while its composition message is
// handled, and where and in which font the composition is to be shown.
struct TInputContext {
    std::u16string Result;
    COMPOSITIONFORM Form;
    LOGFONTA Font{};
    bool HasFont = false;
};

// The state of one standard scroll bar of a window.
struct TScrollBarState {
    int32_t Min = 0;
    int32_t Max = 100;
    uint32_t Page = 0;
    int32_t Pos = 0;
    int32_t TrackPos = 0;
    bool Shown = false;           // WS_HSCROLL / WS_VSCROLL mirror this
    UINT DisabledArrows = 0;      // ESB_DISABLE_xxx
    bool DisableNoScroll = false; // shown disabled because SIF_DISABLENOSCROLL found nothing to scroll
};

// The per-top-level overlay: what DCX_PARENTCLIP / DCX_LOCKWINDOWUPDATE drawing put over the window,
// kept as the XOR difference from what the windows below show, so that XOR drawing undoes itself and a
// restored background removes the overlay exactly.
struct TWindowOverlay {
    QImage Delta; // window-rectangle size, Format_RGB32; 0 = nothing drawn
    TOverlayWidget* Widget = nullptr;
    bool Empty = true;
};

constexpr uint32_t WindowMagic = 0x4B4C5657; // "KLVW"

struct HWND__ {
    uint32_t Magic = WindowMagic;
    TWindowClass* Class = nullptr;
    WNDPROC WndProc = nullptr;
    DWORD Style = 0;
    DWORD ExStyle = 0;
    LONG_PTR UserData = 0;
    LONG_PTR Id = 0;
    std::string Text;
    HWND Parent = nullptr; // WS_CHILD windows: the parent; top-level windows: null
    HWND Owner = nullptr;  // top-level windows: the owner
    // Top-level windows: the window this one stays above on the desktop (a form's main or calling form;
    // see SetStackingOwner). Unlike Owner it does not take this window with it when it is destroyed.
    HWND StackingOwner = nullptr;
    std::vector<HWND> Children; // z-order, topmost first
    TRect WindowRect;           // in the parent's client coordinates (screen for top-level windows)
    TRect ClientRect;           // in window coordinates (from WM_NCCALCSIZE)
    // The retained pixels: Surface holds the part Retained (window coordinates) of the window
    // rectangle, the part that can be seen (clipped by the ancestors' client areas and, for a top-level
    // window, by the screens). A window wholly in view retains all of itself at (0, 0).
    QImage Surface;
    QRect Retained;
    QRegion UpdateRgn; // client coordinates
    bool ErasePending = false;
    bool FramePending = false; // non-client area needs WM_NCPAINT
    bool InternalPaint = false;
    bool Destroyed = false;
    bool Creating = true;
    bool Painting = false; // between BeginPaint and EndPaint
    bool HasRegion = false;
    QRegion WindowRegion; // window coordinates, when HasRegion
    TScrollBarState HBar, VBar;
    std::map<std::string, HANDLE> Props;
    TWindowWidget* Widget = nullptr;
    QWidget* ClientHost = nullptr; // parent of the children's widgets, placed at the client rectangle
    std::unique_ptr<TWindowOverlay> Overlay; // top-level windows only, created on first use
    int RedrawOff = 0;                       // WM_SETREDRAW false
    bool Minimized = false;
    bool Maximized = false;
    TRect NormalRect; // top-level windows: the rectangle they have when neither minimised nor maximised
    // NormalRect was placed while the window was minimised or maximised: the window manager, which
    // remembers the rectangle it had before, restores it to NormalRect instead.
    bool NormalPlaced = false;
    // Top-level windows under a real window system: the desktop draws the frame and caption
    // (NativeFrame, whose widths are Frame's sides), or the window is a pop-up that the layer places
    // over everything without the window manager (menus, drop-down lists, hints).
    bool NativeFrame = false;
    bool Popup = false;
    TRect Frame;             // Left, Top, Right, Bottom: the widths of the desktop's frame
    bool FrameKnown = false; // Frame was read from the window system, not guessed
    int FrameWatches = 0;    // running looks for a frame the window manager has yet to tell (WatchFrame)
    void* Object = nullptr;  // the framework control that owns the window
    HMENU Menu = nullptr;    // top-level windows: the menu bar (SetMenu)
    TInputContext Ime;
};

namespace Winint {

// Copies Text into a caller's buffer of MaxCount characters: at most MaxCount - 1 of them and a NUL.
// Returns the number copied; nothing is written to a null buffer or for MaxCount <= 0.
int CopyToBuffer(const std::string& Text, char* Buffer, int MaxCount);

// Gives a top-level window's text to the window system as its title: ANSI text in the code page of the
// window's font (WM_SETFONT), the system's without one, as the window's own painting reads its text.
void ShowTitle(HWND Wnd);

// The character set of the font a window was given (WM_SETFONT); DEFAULT_CHARSET without one.
uint8_t WindowCharset(HWND Wnd);

// UTF-16 text to and from Qt's strings (both hold UTF-16 units, so nothing is lost either way).
inline QString QtOfWide(std::u16string_view W) {
    return QString::fromUtf16(W.data(), static_cast<qsizetype>(W.size()));
}
inline std::u16string WideOfQt(const QString& S) {
    return std::u16string(reinterpret_cast<const char16_t*>(S.utf16()), static_cast<size_t>(S.size()));
}
// Text in the ANSI code page to and from Qt's strings.
inline QString QtOfAnsi(const AnsiString& S) {
    return QtOfWide(Codepages::AnsiToWide(S));
}
inline AnsiString AnsiOfQt(const QString& S) {
    return Codepages::WideToAnsi(WideOfQt(S));
}

// The window behind a handle, or null for a null, destroyed or foreign handle.
HWND Valid(HWND Wnd);
HWND TopLevelOf(HWND Wnd);
// Offset of the window's origin (top-left of its window rectangle) in screen coordinates.
TPoint WindowScreenOrigin(HWND Wnd);
// Offset of the window's client origin in screen coordinates.
TPoint ClientScreenOrigin(HWND Wnd);
// The window's rectangle in its top-level window's window coordinates.
TRect RectInTopLevel(HWND Wnd);
bool IsVisibleChain(HWND Wnd);
// The part of the window (window coordinates) not covered by its visible children, clipped by the
// window region, by the retained part and, for a client DC, by the client rectangle.
QRegion VisibleRegion(HWND Wnd, bool ClientOnly);
// The part of a window's rectangle (window coordinates) that can be seen, whatever is shown or hidden:
// the window rectangle clipped by the client areas of its ancestors and, for a top-level window, by the
// bounds of the screens. This is what the window retains.
QRect RetainableRect(HWND Wnd);

// --- Painting (winuser_paint.cpp) ---
// Conversions between the layer's rectangles and regions and Qt's.
QRect ToQ(const TRect& R);
TRect FromQ(const QRect& R);
QRegion RgnToQ(HRGN Rgn);
// Replaces Dest's contents with R (nothing for a null Dest).
void QToRgn(const QRegion& R, HRGN Dest);
// NULLREGION, SIMPLEREGION or COMPLEXREGION.
using Gdi::RegionKind;
// The whole client area of a window, in client coordinates.
QRegion ClientArea(HWND Wnd);
// The part of the client area that can be seen (the retained part), in client coordinates: what is
// invalidated and painted. The rest is invalidated when it comes into view.
QRegion SeenClientArea(HWND Wnd);
// Sends WM_PAINT and validates the window when its procedure did not, so that a procedure that neither
// paints nor validates is not asked again and again; answers WM_PAINT's result.
LRESULT SendPaint(HWND Wnd);
// Set by the controls: lays out the control of a window that is about to paint (WM_PAINT without a DC,
// before BeginPaint; WM_PRINT and WM_PRINTCLIENT, before the paint scope opens), so that no control
// lays out inside its paint.
inline void (*LayOutBeforePaintHook)(HWND Wnd, UINT Msg) = nullptr;
// Set by the menu unit: every menu lays out what its items show (TMenu::LayOutUpdateArea); a menu with
// nothing due returns at once.
inline void (*LayOutMenusHook)() = nullptr;
// Runs LayOutMenusHook unless a paint runs (the menus were laid out before it began): before a menu bar
// or a pop-up menu's window paints, and before owner-drawn items are measured.
void LayOutMenus();
// Whether Msg to Wnd paints a menu: WM_NCPAINT of a window with a menu bar, WM_PAINT of a pop-up menu's
// window.
bool PaintsMenu(HWND Wnd, UINT Msg);
void InvalidateWindow(HWND Wnd, const QRegion& ClientRgn, bool Erase, bool Frame, bool AllChildren);
bool NeedsPaint(HWND Wnd);
// The first window (top-level windows in z-order, then their children, parents first) that needs a
// WM_PAINT; null when none does.
HWND FindPaintWindow(HWND Within = nullptr);
// Shows a changed part of a window's surface on the screen (window coordinates).
void SurfaceTouched(HWND Wnd, const QRect& Rect);
// Places the surface after a change of the window's rectangles or of what can be seen of it (a move,
// a size, a parent's size or scroll): the surface comes to cover RetainableRect, pixels that stay in
// view are kept (client pixels by their client position when Resized, else by their window
// position), what comes newly into view is invalidated, DCs held on the window follow, and the
// children are placed in turn when what can be seen of them may have changed.
void PlaceSurface(HWND Wnd, const TRect& OldClient, bool Resized);
// Places the surfaces of all top-level windows and their descendants (the screens changed).
void PlaceAllSurfaces();
// Drawing reached a top-level window's overlay: Drawn holds what is now to be seen in Rect (top-level
// window coordinates), at Offset + the point.
void OverlayTouched(HWND TopLevel, const QRect& Rect, const QImage& Drawn, QPoint Offset);
// Composes the visible windows of a top-level window (and the overlay) into an image of Area (its
// window coordinates): what the window shows on the screen there.
QImage ComposeArea(HWND TopLevel, const QRect& Area, bool WithOverlay = true);
QImage Compose(HWND TopLevel, bool WithOverlay = true);
// The screen as the windows show it (top-level windows in z-order over a plain desktop).
QImage ComposeScreen();
void ForgetDCsOf(HWND Wnd);

// --- Non-client area and scroll bars (winuser_nc.cpp) ---
TRect DefaultClientRect(HWND Wnd, const TRect& WindowRect);
void DefaultNCPaint(HWND Wnd);
LRESULT DefaultNCHitTest(HWND Wnd, TPoint ScreenPoint);
void RecalcFrame(HWND Wnd);
TScrollBarState* Bar(HWND Wnd, int Which);
void PaintScrollBar(HWND Wnd, int Which);
// Scroll-bar tracking started by a press on a standard bar; while it runs, the window's mouse input
// goes to the tracker. True when the tracker took the message.
bool TrackScrollInput(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);
void StartScrollTracking(HWND Wnd, LRESULT HitTest, TPoint ScreenPoint);
bool IsScrollTracking(HWND Wnd);
void CancelScrollTracking(HWND Wnd);

// --- Input (winuser_input.cpp) ---
void MouseInput(HWND TopLevel, UINT Kind, int Button, TPoint WindowPoint, uint32_t Buttons,
                uint32_t Modifiers, uint64_t TimeStamp);
void WheelInput(HWND TopLevel, int Delta, TPoint WindowPoint, uint32_t Modifiers, bool Horizontal);
void KeyInput(HWND TopLevel, bool Down, int QtKey, uint32_t Modifiers, const std::u16string& Text,
              bool AutoRepeat);
void LeaveInput(HWND TopLevel);
// Text an input method committed: posted to the focus window as composition messages.
void ImeInput(HWND TopLevel, const std::u16string& Text);
// The input method's place for the composition (a rectangle in the top-level widget's coordinates),
// from the focus window's composition window; empty when none is set.
QRect ImeCursorRect(HWND TopLevel);
// The WM_CHAR parameters that typed text gives a window (UTF-16 units or ANSI bytes).
std::vector<WPARAM> TypedChars(HWND Wnd, const std::u16string& Text);
void UpdateStateFromMessage(const MSG& Msg);
// Whether the Alt key was tapped: pressed alone and released with no other key or mouse button pressed
// or released in between, as of the messages taken. Asking ends the tap.
bool TakeAltTap();
// The window system took the pointer or the keyboard from the program's windows (another client's grab):
// an Alt held meanwhile taps nothing when it comes up.
void InputTakenBySystem();
// Reads the X server's events (an xcb_generic_event_t each) before Qt handles them, for what Qt passes
// no word of: another client's grab of the pointer or the keyboard from one of the top-level windows.
void WatchNativeInput();
void NativeInput(const void* XcbEvent);
void WindowDestroyed(HWND Wnd);
void CaretBeforePaint(HWND Wnd);
void CaretAfterPaint(HWND Wnd);
void CaretBlinkTick();
void ApplyCursor();
// Characters made by TranslateMessage, taken by the loop before any queued message.
bool TakeTranslatedChar(MSG& Msg, HWND Wnd, UINT Min, UINT Max, bool Remove);
bool HasTranslatedChars();
// Translates a Qt key and its modifiers to a virtual key; 0 when it has none. Extended is set for the
// keys the platform marks as extended.
uint16_t VirtualKeyFromQt(int QtKey, uint32_t Modifiers, bool& Extended);

// --- Clipboard (winuser_clipboard.cpp) ---
// The BMP file of a packed DIB (CF_DIB): the file header with the pixels' offset in front. Empty when
// the bytes start with no DIB header; the BMP reader checks the rest.
std::vector<uint8_t> BmpFileOfDib(const uint8_t* Dib, size_t Size);
// The text of the open clipboard as CF_TEXT, up to its terminating NUL inside the block; false when the
// clipboard holds no text.
bool ClipboardText(std::string& Text);
// The MIME type under which a clipboard format's bytes travel between Kelvor programs (a registered
// format by its name), and the format of such a MIME type (0 for any other type).
QString ClipboardMimeOf(UINT Format);
UINT ClipboardFormatOfMime(const QString& Mime);
// A packed DIB of a bitmap handle; a bitmap of a packed DIB (null when it is no picture); a packed DIB
// of an image.
QByteArray PackedDibOfBitmap(HBITMAP Bitmap);
HBITMAP BitmapOfPackedDib(const QByteArray& Dib);
QByteArray PackedDibOfImage(const QImage& Image);
// A movable global block holding the bytes (null when there is no memory for it).
HANDLE GlobalBlockOf(const void* Data, size_t Size);
HANDLE GlobalBlockOf(const QByteArray& Bytes);
// The text of an ANSI block up to its first NUL, or all of it when it holds none.
std::string AnsiUpToNul(const QByteArray& B);
// The UTF-16 text of a Unicode text block (little-endian) up to its first NUL, or all of it when it holds
// none.
std::u16string WideUpToNul(const QByteArray& B);

// --- Drag and drop (ole_dragdrop.cpp) ---
// A drag of the window system over a top-level window: delivered to the drop target registered for the
// window under the point. True when Event was a drag event over a live top-level window (any other
// event or window is left alone).
bool DropInput(HWND TopLevel, QEvent* Event);
// The window system's data of a drag of Data: every format under the clipboard's own MIME name (for
// another Kelvor program), and the forms other programs read: Unicode text (preferred to ANSI text) as
// plain text and as the desktop's text/plain;charset=utf-8, files as text/uri-list, a bitmap as an
// image. The caller owns the result.
QMimeData* MimeOfDataObject(IDataObject* Data);

// --- Loop and timers (winuser_loop.cpp) ---
void EnsureStarted();
bool IsWindowThread();
void RemoveTimersOf(HWND Wnd);
// Internal timers: callbacks that the layer runs from the loop (caret blink, scroll repeat); they
// never reach a window procedure.
using TInternalTimer = void (*)(HWND Wnd, uintptr_t Data);
void SetInternalTimer(HWND Wnd, uintptr_t Id, uint32_t Elapse, TInternalTimer Proc, uintptr_t Data = 0);
void KillInternalTimer(HWND Wnd, uintptr_t Id);
// The tick count at which the earliest timer (of a window, of the thread or of the layer) falls due;
// none without timers. The test clock steps from one to the next.
std::optional<uint64_t> NextTimerDue();
void WakeLoop();
// SendMessage without the paint check's mark of the text and font it sends: for a window function
// that marked the change under its own name (SetWindowText).
LRESULT SendUnmarked(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);
// Sends a message to every window (top-level windows and all their descendants).
void BroadcastToAll(UINT Msg, WPARAM WParam, LPARAM LParam);

// --- Exceptions with no caller to go to ---
// The layer calls handlers on its own behalf where nobody above could take an exception: a window-system
// event turned into messages, a timer procedure, a call handed over by another thread. What escapes
// there goes to the reporter that the control layer installs (its one reporting point); without one it
// is written to standard error. Either way the loop goes on.
void SetExceptionReporter(void (*Reporter)());
// Reports the exception being handled (call it inside a catch block).
void ReportEscaped();
// Writes the exception being handled to standard error: the last resort of every reporter.
void WriteUnreported();
// Runs Fn; what it raises is reported and goes no further.
template <typename F> void Guarded(F&& Fn) {
    try {
        Fn();
    } catch (...) {
        ReportEscaped();
    }
}

// Raises a top-level window's widget and, when Activate, gives it the window system's focus; a no-op on
// platforms without window stacking (offscreen).
void RaiseTopLevel(HWND Wnd, bool Activate);
// Keeps a top-level window above another on the desktop (null: no such window), as owned windows stay
// above their owner; the window manager raises and minimises it with that window.
void SetStackingOwner(HWND Wnd, HWND Above);

// --- The window system (winuser_system.cpp, winuser_screen.cpp) ---
// Whether windows show on a real window system (xcb, Wayland) rather than offscreen.
bool RealWindowSystem();
// Reads the screens from the window system and follows their changes.
void WatchScreens();
void SyncScreens();
// The work area of the screen that holds (or is nearest to) a point.
TRect WorkAreaAt(TPoint Point);
// Tells the window manager of a shown top-level window which window it stays above (its widget's
// transient parent), where the window system's own support does not.
void SystemTransientFor(HWND Wnd);
// Decides, for a new top-level window, how the window system shows it (desktop frame, pop-up, frameless)
// and gives its widget the matching window flags.
void ConfigureTopLevel(HWND Wnd);
// The insets of the frame a top-level window with these styles gets from the desktop (guessed from
// what earlier windows had, until the window system tells); Native is false when the layer draws it.
TRect SystemFrameFor(DWORD Style, DWORD ExStyle, bool& Native);
// Where a window's widget shows its surface: the offset of the widget's top-left in window coordinates
// (the desktop frame's left and top widths for a window with a desktop frame, else 0, 0).
QPoint WidgetOffset(const HWND__* Wnd);
// Places a window's widget (and its client host and overlay) at its rectangles; a top-level widget only
// when Self (the window system already placed it when it reported the change).
void PlaceWidget(HWND Wnd, bool Self = true);
// Gives the window system a top-level window's size limits (WM_GETMINMAXINFO).
void ApplySizeLimits(HWND Wnd);
// Stay-on-top on or off for a top-level window's widget.
void ApplyTopMost(HWND Wnd, bool On);
// The window system's view of a window's state: shows the widget minimised, maximised or normal.
void ShowSystemState(HWND Wnd, int Cmd);
// Events of the window system for a top-level widget: moved or resized, state changed, activated or
// deactivated.
void SystemGeometryChanged(HWND Wnd);
// Looks for the desktop's frame of a newly shown window until the window manager has put it on (at
// most Ms milliseconds), or for Ms milliseconds after the frame may have changed.
void WatchFrame(HWND Wnd, int Ms);
// The frame the window manager gives a normal (not maximised) window of this kind, as last read.
TRect NormalFrameOf(const HWND__* W);
void SystemStateChanged(HWND Wnd);
void SystemActivation(HWND Wnd, bool Active);
// A top-level window disabled by a modal one is to be activated (the window system activated it, or the
// user pressed a button in it): the modal window takes the activation.
void ActivateInsteadOf(HWND Wnd);
// Starts moving (Edge 0) or sizing (Edge a WMSZ_ value) a top-level window with the mouse: through
// the window manager on a real window system, else by the layer's own tracking while the button is
// held.
void StartMoveSize(HWND Wnd, int Edge, TPoint ScreenPoint);
bool IsMoveSizeTracking(HWND Wnd);
bool TrackMoveSizeInput(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);
void MoveSizeInputArrived();
void CancelMoveSize(HWND Wnd);
// Whether the layer is following an activation that the window system made.
bool FollowingSystemActivation();
// SetWindowPos flag of the layer: the window system made the change or is making it (the layer leaves
// the widget where the window system has it).
constexpr UINT SWP_FROMSYSTEM = 0x01000000;
// SetWindowPos flag of the layer, with SWP_FRAMECHANGED and no change of size: every pixel stays where
// it is; the frame and the part of the client area that came into view or moved are invalidated, for
// the loop's next paint to draw (a window scroll bar shown or hidden).
constexpr UINT SWP_KEEPPIXELS = 0x02000000;
// The key state forgets the mouse buttons (after the window manager took the rest of a press).
void ForgetMouseButtons();
// The key state lets go of every key but the mouse buttons, and of Shift, Ctrl and Alt where the window
// system has them up now. For the ends of spells in which keys went to a window of the window system's
// own (a file or font dialog): their releases never came as messages.
void SyncModifierKeys();

// All top-level windows, in z-order (topmost first).
std::vector<HWND>& TopLevels();

// --- System window classes and menus (winctrl_*.cpp, winuser_menu.cpp) ---
// Registers the system control classes ("Button", "Edit", "ListBox", "ComboBox", "ComboLBox") once.
void RegisterSystemClasses();
// The menu bar of a top-level window: its height for the frame (0 without a menu), painting it on a
// window DC at the given window-coordinate rectangle, and the press on it that starts menu tracking.
int MenuBarHeight(HWND Wnd, int Width);
// The menu bar's rectangle in window coordinates (empty without a menu).
TRect MenuBarRect(HWND Wnd);
void PaintMenuBar(HWND Wnd, HDC DC, const TRect& Bar);
void MenuBarPress(HWND Wnd, TPoint ScreenPoint);
// F10 (WM_SYSKEYDOWN), a tap of Alt (WM_SYSKEYUP of VK_MENU) or Alt and a letter (WM_SYSCHAR) opens a
// window's menu bar from the keyboard: the first two select its first entry, a letter opens the entry
// of that letter (a letter no plain entry has is put to the owner, WM_MENUCHAR); true when the window
// has a bar that took the key.
bool MenuBarKey(HWND Wnd, UINT Msg, WPARAM Key, LPARAM KeyData);
// Forgets the menus attached to a window being destroyed.
void MenuWindowDestroyed(HWND Wnd);

} // namespace Winint

// The QWidget of a window: copies the window's surface to the screen. A top-level window's widget also
// receives the input of its whole window and hands it to the input layer; the widgets of child windows
// are transparent for input (the layer hit-tests itself, as the window manager does).
class TWindowWidget : public QWidget {
public:
    TWindowWidget(HWND Wnd, QWidget* Parent);
    HWND Wnd;

protected:
    void paintEvent(QPaintEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void wheelEvent(QWheelEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void keyReleaseEvent(QKeyEvent* Event) override;
    void inputMethodEvent(QInputMethodEvent* Event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery Query) const override;
    void leaveEvent(QEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    bool event(QEvent* Event) override;
    bool focusNextPrevChild(bool) override { return false; }
};

// Draws a top-level window's overlay over all its children.
class TOverlayWidget : public QWidget {
public:
    TOverlayWidget(HWND TopLevel, QWidget* Parent);
    HWND TopLevel;

protected:
    void paintEvent(QPaintEvent* Event) override;
};
