// Top-level windows on the window system: which frame a window gets (the desktop's own for windows
// with a caption, none for the layer's pop-ups), how geometry, minimising, maximising, stay-on-top and
// activation travel between the layer and the window manager, and moving and sizing with the mouse.
#include "platform/gui/wininternal.h"
#include "platform/gui/winmenu.h"

#include <QGuiApplication>
#include <QTimer>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>

using namespace Winint;
using namespace Types;

namespace {

// WMSZ_ edges of WM_SIZING and SC_SIZE.
constexpr int WmszLeft = 1, WmszRight = 2, WmszTop = 3, WmszTopLeft = 4, WmszTopRight = 5, WmszBottom = 6,
              WmszBottomLeft = 7, WmszBottomRight = 8;

bool HasCaption(DWORD Style) {
    return (Style & WS_CAPTION) == WS_CAPTION;
}

// The frame a window of these styles would have if the layer drew it: outer frame and caption.
TRect ClassicFrame(DWORD Style, DWORD ExStyle) {
    int f = 0;
    if ((Style & WS_THICKFRAME) != 0)
        f = Windows::GetSystemMetrics(SM_CXSIZEFRAME);
    else if ((Style & WS_DLGFRAME) != 0 || (ExStyle & WS_EX_DLGMODALFRAME) != 0)
        f = Windows::GetSystemMetrics(SM_CXFIXEDFRAME);
    else if ((Style & WS_BORDER) != 0)
        f = Windows::GetSystemMetrics(SM_CXBORDER);
    int caption =
        Windows::GetSystemMetrics((ExStyle & WS_EX_TOOLWINDOW) != 0 ? SM_CYSMCAPTION : SM_CYCAPTION);
    return TRect{f, f + caption, f, f};
}

// The frames the desktop gave earlier windows, by kind (tool window, sizeable): a new window's frame is
// guessed from them until the window manager tells its own.
std::map<int, TRect>& LearnedFrames() {
    static std::map<int, TRect> m;
    return m;
}

int FrameKind(DWORD Style, DWORD ExStyle) {
    return ((ExStyle & WS_EX_TOOLWINDOW) != 0 ? 1 : 0) | ((Style & WS_THICKFRAME) != 0 ? 2 : 0);
}

// A pop-up of the layer: a captionless pop-up that never takes the activation or stays above the
// others (menus, drop-down lists, hints). The window manager leaves it alone; the layer places it.
bool IsLayerPopup(const HWND__* W) {
    if ((W->Style & WS_POPUP) == 0 || HasCaption(W->Style)) return false;
    return (W->ExStyle & (WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE)) != 0;
}

// Set while the layer itself places a top-level widget, whose move and resize events then report
// nothing new.
int PlacingDepth = 0;
// Set while the layer follows an activation the window system made (it then does not ask for it again).
bool FollowingSystem = false;
// Whether one of the program's windows is the window system's active window.
bool AppActive = false;

struct TMoveSize {
    HWND Wnd = nullptr;
    int Edge = 0; // 0: move
    TPoint Start;
    TRect StartRect;
    bool System = false; // the window manager runs it
};
TMoveSize MoveSize;

QWindow* WindowOf(HWND W) {
    if (W->Widget == nullptr) return nullptr;
    W->Widget->winId();
    return W->Widget->windowHandle();
}

// The frame the window manager gives a normal (not maximised) window of this kind.
TRect NormalFrame(const HWND__* W) {
    auto it = LearnedFrames().find(FrameKind(W->Style, W->ExStyle));
    return it != LearnedFrames().end() ? it->second : W->Frame;
}

// The frame's widths as the window manager states them on an X window (_NET_FRAME_EXTENTS: left,
// right, top, bottom); none elsewhere or before it has framed the window.
std::optional<QMargins> FrameExtents(QWindow* Q) {
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 == nullptr || x11->connection() == nullptr) return std::nullopt;
    xcb_connection_t* c = x11->connection();
    static const xcb_atom_t extents = [c] {
        const char name[] = "_NET_FRAME_EXTENTS";
        xcb_intern_atom_reply_t* r =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr);
        const xcb_atom_t a = r != nullptr ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(r);
        return a;
    }();
    if (extents == XCB_ATOM_NONE) return std::nullopt;
    xcb_get_property_reply_t* r = xcb_get_property_reply(
        c, xcb_get_property(c, 0, xcb_window_t(Q->winId()), extents, XCB_ATOM_CARDINAL, 0, 4), nullptr);
    std::optional<QMargins> m;
    if (r != nullptr && r->format == 32 && xcb_get_property_value_length(r) == 16) {
        const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(r));
        m = QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));
    }
    free(r);
    return m;
}

// Reads the desktop frame's widths; true when they differ from what the window had.
bool ReadFrame(HWND W) {
    if (!W->NativeFrame) return false;
    QWindow* q = W->Widget != nullptr ? W->Widget->windowHandle() : nullptr;
    if (q == nullptr || !W->Widget->isVisible()) return false;
    // The window manager's own account of the frame, where it gives one; Qt's margins may lag behind a
    // change of the frame (a maximised window framed without borders) until the next configuration.
    QMargins m = FrameExtents(q).value_or(q->frameMargins());
    // Before the window manager has framed the window, it reports no frame.
    if (m.isNull()) return false;
    TRect f{m.left(), m.top(), m.right(), m.bottom()};
    // A maximised window may be framed differently (without its borders): new windows are not.
    if (!W->Maximized) LearnedFrames()[FrameKind(W->Style, W->ExStyle)] = f;
    bool changed = f != W->Frame;
    W->Frame = f;
    W->FrameKnown = true;
    return changed;
}

// The window's outer rectangle from where the window system placed its widget.
TRect OuterFromWidget(HWND W) {
    QRect g = W->Widget->geometry();
    if (!W->NativeFrame) return Bounds(g.x(), g.y(), g.width(), g.height());
    const TRect& f = W->Frame;
    return TRect{g.x() - f.Left, g.y() - f.Top, g.x() + g.width() + f.Right, g.y() + g.height() + f.Bottom};
}

void SendToTopLevels(UINT Msg, WPARAM WParam, LPARAM LParam) {
    std::vector<HWND> tops = TopLevels();
    for (HWND t : tops)
        if (Valid(t) != nullptr) Windows::SendMessage(t, Msg, WParam, LParam);
}

// The program's windows are no longer the active ones: an open menu, a drag or a capture ends, and
// the active window hears that it lost the activation, as when another program's window is chosen.
void AppDeactivated() {
    if (!AppActive) return;
    AppActive = false;
    HWND cap = Windows::GetCapture();
    if (cap != nullptr) Windows::SendMessage(cap, WM_CANCELMODE, 0, 0);
    Windows::EndMenu();
    HWND active = Windows::GetActiveWindow();
    if (active != nullptr) {
        Windows::SendMessage(active, WM_CANCELMODE, 0, 0);
        FollowingSystem = true;
        Windows::SetActiveWindow(nullptr);
        FollowingSystem = false;
    }
    SendToTopLevels(WM_ACTIVATEAPP, 0, 0);
}

void CheckAppActive() {
    if (QGuiApplication::focusWindow() == nullptr) AppDeactivated();
}

// The rectangle a move or size of the layer's own tracking gives for the cursor at P, kept inside the
// window's size limits with the opposite edges fixed.
TRect TrackedRect(TPoint P) {
    int dx = P.X - MoveSize.Start.X, dy = P.Y - MoveSize.Start.Y;
    TRect r = MoveSize.StartRect;
    if (MoveSize.Edge == 0) {
        OffsetRect(r, dx, dy);
        return r;
    }
    int e = MoveSize.Edge;
    bool left = e == WmszLeft || e == WmszTopLeft || e == WmszBottomLeft;
    bool right = e == WmszRight || e == WmszTopRight || e == WmszBottomRight;
    bool top = e == WmszTop || e == WmszTopLeft || e == WmszTopRight;
    bool bottom = e == WmszBottom || e == WmszBottomLeft || e == WmszBottomRight;
    if (left) r.Left += dx;
    if (right) r.Right += dx;
    if (top) r.Top += dy;
    if (bottom) r.Bottom += dy;
    MINMAXINFO mm;
    mm.ptMinTrackSize = {Windows::GetSystemMetrics(SM_CXMINTRACK), Windows::GetSystemMetrics(SM_CYMINTRACK)};
    mm.ptMaxTrackSize = {Windows::GetSystemMetrics(SM_CXMAXTRACK), Windows::GetSystemMetrics(SM_CYMAXTRACK)};
    Windows::SendMessage(MoveSize.Wnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mm));
    int w = std::clamp(r.Width(), mm.ptMinTrackSize.X, std::max(mm.ptMinTrackSize.X, mm.ptMaxTrackSize.X));
    int h = std::clamp(r.Height(), mm.ptMinTrackSize.Y, std::max(mm.ptMinTrackSize.Y, mm.ptMaxTrackSize.Y));
    if (left)
        r.Left = r.Right - w;
    else
        r.Right = r.Left + w;
    if (top)
        r.Top = r.Bottom - h;
    else
        r.Bottom = r.Top + h;
    return r;
}

void EndMoveSize(bool Cancel) {
    TMoveSize m = MoveSize;
    MoveSize = TMoveSize{};
    if (Valid(m.Wnd) == nullptr) return;
    if (!m.System && Windows::GetCapture() == m.Wnd) Windows::ReleaseCapture();
    if (Cancel && !m.System)
        Windows::SetWindowPos(m.Wnd, nullptr, m.StartRect.Left, m.StartRect.Top, m.StartRect.Width(),
                              m.StartRect.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
    if (Valid(m.Wnd) != nullptr) Windows::SendMessage(m.Wnd, WM_EXITSIZEMOVE, 0, 0);
}

} // namespace

namespace Winint {

TRect SystemFrameFor(DWORD Style, DWORD ExStyle, bool& Native) {
    Native = RealWindowSystem() && (Style & WS_CHILD) == 0 && HasCaption(Style);
    if (!Native) return TRect{};
    auto& learned = LearnedFrames();
    auto it = learned.find(FrameKind(Style, ExStyle));
    return it != learned.end() ? it->second : ClassicFrame(Style, ExStyle);
}

void SystemTransientFor(HWND W) {
    // Qt's X11 backend names a transient parent to the window manager only for dialog-like windows and
    // only when it maps them; a form of normal type that belongs to another window needs it as well,
    // and at any time (WM_TRANSIENT_FOR, which the window manager follows while the window is mapped).
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 == nullptr || x11->connection() == nullptr || W->Popup || W->Widget == nullptr) return;
    QWindow* q = W->Widget->windowHandle();
    if (q == nullptr || q->handle() == nullptr) return;
    xcb_connection_t* c = x11->connection();
    const auto self = xcb_window_t(q->winId());
    QWindow* over = q->transientParent();
    if (over != nullptr && over->handle() != nullptr) {
        const auto id = xcb_window_t(over->winId());
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, self, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1,
                            &id);
    } else if (q->type() == Qt::Window) {
        // Dialog-like windows keep what Qt gave them (the application's leader window).
        xcb_delete_property(c, self, XCB_ATOM_WM_TRANSIENT_FOR);
    }
    xcb_flush(c);
}

void ConfigureTopLevel(HWND W) {
    if (!RealWindowSystem() || W->Widget == nullptr) return;
    W->Frame = SystemFrameFor(W->Style, W->ExStyle, W->NativeFrame);
    W->Popup = !W->NativeFrame && IsLayerPopup(W);
    bool tool = (W->ExStyle & WS_EX_TOOLWINDOW) != 0;
    Qt::WindowFlags flags;
    if (W->Popup) {
        // Placed by the layer above everything, never given the keyboard: the layer routes the keys.
        flags = Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus;
    } else if (W->NativeFrame) {
        // A dialog frame is a dialog to the window manager too: no minimise or maximise buttons.
        const bool dialog = (W->ExStyle & WS_EX_DLGMODALFRAME) != 0;
        flags = (tool     ? Qt::Tool
                 : dialog ? Qt::Dialog
                          : Qt::Window) |
                Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if ((W->Style & WS_SYSMENU) != 0) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if ((W->Style & WS_SYSMENU) != 0 && !tool) {
            if ((W->Style & WS_MINIMIZEBOX) != 0) flags |= Qt::WindowMinimizeButtonHint;
            if ((W->Style & WS_MAXIMIZEBOX) != 0) flags |= Qt::WindowMaximizeButtonHint;
        }
    } else {
        flags = (tool ? Qt::Tool : Qt::Window) | Qt::FramelessWindowHint;
    }
    if ((W->ExStyle & WS_EX_TOPMOST) != 0) flags |= Qt::WindowStaysOnTopHint;
    if ((W->ExStyle & WS_EX_NOACTIVATE) != 0) flags |= Qt::WindowDoesNotAcceptFocus;
    W->Widget->setWindowFlags(flags);
}

QPoint WidgetOffset(const HWND__* W) {
    return W->NativeFrame ? QPoint(W->Frame.Left, W->Frame.Top) : QPoint(0, 0);
}

void PlaceWidget(HWND W, bool Self) {
    if (W->Widget == nullptr) return;
    QPoint off = WidgetOffset(W);
    // A maximised window is where the window manager has it: placing its widget would also take the
    // window out of the maximised state.
    if (Self && W->Parent == nullptr && W->Maximized && RealWindowSystem()) Self = false;
    if (Self) {
        QRect r = ToQ(W->WindowRect);
        if (W->NativeFrame)
            r = QRect(W->WindowRect.Left + W->Frame.Left, W->WindowRect.Top + W->Frame.Top,
                      std::max(W->WindowRect.Width() - W->Frame.Left - W->Frame.Right, 1),
                      std::max(W->WindowRect.Height() - W->Frame.Top - W->Frame.Bottom, 1));
        ++PlacingDepth;
        W->Widget->setGeometry(r);
        --PlacingDepth;
    }
    if (W->ClientHost != nullptr) W->ClientHost->setGeometry(ToQ(W->ClientRect).translated(-off));
    if (W->Overlay && W->Overlay->Widget != nullptr)
        W->Overlay->Widget->setGeometry(-off.x(), -off.y(), W->WindowRect.Width(), W->WindowRect.Height());
    if (W->Parent == nullptr && Self) ApplySizeLimits(W);
}

void ApplySizeLimits(HWND W) {
    if (!RealWindowSystem() || W->Parent != nullptr || W->Popup || W->Widget == nullptr) return;
    QWindow* q = W->Widget->windowHandle();
    if (q == nullptr) return;
    int fw = W->NativeFrame ? W->Frame.Left + W->Frame.Right : 0;
    int fh = W->NativeFrame ? W->Frame.Top + W->Frame.Bottom : 0;
    QSize minSize(1, 1), maxSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    if ((W->Style & WS_THICKFRAME) == 0) {
        // A window without a sizing frame keeps the size the program gives it.
        minSize = maxSize = W->Widget->size();
    } else {
        MINMAXINFO mm;
        mm.ptMinTrackSize = {Windows::GetSystemMetrics(SM_CXMINTRACK),
                             Windows::GetSystemMetrics(SM_CYMINTRACK)};
        mm.ptMaxTrackSize = {Windows::GetSystemMetrics(SM_CXMAXTRACK),
                             Windows::GetSystemMetrics(SM_CYMAXTRACK)};
        Windows::SendMessage(W, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mm));
        if (Valid(W) == nullptr) return;
        minSize = QSize(std::max(mm.ptMinTrackSize.X - fw, 1), std::max(mm.ptMinTrackSize.Y - fh, 1));
        maxSize = QSize(std::max(mm.ptMaxTrackSize.X - fw, minSize.width()),
                        std::max(mm.ptMaxTrackSize.Y - fh, minSize.height()));
    }
    ++PlacingDepth;
    if (q->minimumSize() != minSize) q->setMinimumSize(minSize);
    if (q->maximumSize() != maxSize) q->setMaximumSize(maxSize);
    --PlacingDepth;
}

void ApplyTopMost(HWND W, bool On) {
    if (W->Parent != nullptr || W->Widget == nullptr || !RealWindowSystem()) return;
    Qt::WindowFlags flags = W->Widget->windowFlags();
    if (flags.testFlag(Qt::WindowStaysOnTopHint) == On) return;
    flags.setFlag(Qt::WindowStaysOnTopHint, On);
    // The widget's own record changes without recreating the window; the window system hears it from
    // the platform window, so the change shows at once on a mapped window.
    W->Widget->overrideWindowFlags(flags);
    if (QWindow* q = W->Widget->windowHandle()) q->setFlags(flags);
    if (On) RaiseTopLevel(W, false);
}

void ShowSystemState(HWND W, int Cmd) {
    if (!RealWindowSystem() || W->Parent != nullptr || W->Widget == nullptr || W->Popup) return;
    ++PlacingDepth;
    switch (Cmd) {
    case SW_SHOWMINIMIZED:
        W->Widget->showMinimized();
        break;
    case SW_SHOWMAXIMIZED:
        W->Widget->showMaximized();
        break;
    default:
        W->Widget->showNormal();
        break;
    }
    --PlacingDepth;
}

void SystemGeometryChanged(HWND W) {
    if (PlacingDepth > 0 || W->Parent != nullptr || W->Widget == nullptr || !W->Widget->isVisible()) return;
    if (W->Minimized || W->Widget->isMinimized()) return;
    bool firstFrame = W->NativeFrame && !W->FrameKnown;
    bool frameChanged = ReadFrame(W);
    if (frameChanged && firstFrame && !W->Maximized) {
        // The guess of the desktop's frame was wrong: the window keeps the rectangle the program gave it,
        // with the client area the real frame leaves.
        Windows::SetWindowPos(W, nullptr, 0, 0, 0, 0,
                              SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }
    TRect outer = OuterFromWidget(W);
    if (outer == W->WindowRect && !frameChanged) return;
    Windows::SetWindowPos(W, nullptr, outer.Left, outer.Top, outer.Width(), outer.Height(),
                          SWP_NOZORDER | SWP_NOACTIVATE | SWP_FROMSYSTEM |
                              (frameChanged ? SWP_FRAMECHANGED : 0u));
}

TRect NormalFrameOf(const HWND__* W) {
    return NormalFrame(W);
}

void WatchFrame(HWND W, int Ms) {
    if (!W->NativeFrame || W->Widget == nullptr) return;
    // The window manager frames a new window a little after it is mapped, and may frame a maximised
    // window differently, without telling Qt by an event: look for Ms milliseconds (until the frame of
    // a new window is known).
    TWindowWidget* widget = W->Widget;
    bool untilKnown = !W->FrameKnown;
    auto* timer = new QTimer(widget);
    ++W->FrameWatches;
    QObject::connect(timer, &QTimer::timeout, widget, [timer, widget, untilKnown, n = Ms / 50]() mutable {
        HWND w = Valid(widget->Wnd);
        if (w == nullptr || (untilKnown && w->FrameKnown) || --n < 0) {
            if (w != nullptr) --w->FrameWatches;
            timer->stop();
            timer->deleteLater();
            return;
        }
        Guarded([w] { SystemGeometryChanged(w); });
    });
    timer->start(50);
}

void SystemStateChanged(HWND W) {
    if (!RealWindowSystem() || PlacingDepth > 0 || W->Parent != nullptr || W->Widget == nullptr) return;
    Qt::WindowStates st = W->Widget->windowState();
    bool min = st.testFlag(Qt::WindowMinimized), max = st.testFlag(Qt::WindowMaximized);
    if (min == W->Minimized && max == W->Maximized) return;
    if (min && !W->Minimized) {
        if (!W->Maximized) W->NormalRect = W->WindowRect;
        W->Minimized = true;
        HWND f = Windows::GetFocus();
        if (f != nullptr && (f == W || Windows::IsChild(W, f))) Windows::SetFocus(nullptr);
        if (Valid(W) != nullptr) Windows::SendMessage(W, WM_SIZE, SIZE_MINIMIZED, 0);
        return;
    }
    if (min) return;
    bool wasMin = W->Minimized;
    bool wasMax = W->Maximized;
    if (max && !W->Maximized) W->NormalRect = wasMin ? W->NormalRect : W->WindowRect;
    W->Minimized = false;
    W->Maximized = max;
    if (wasMax != max && W->NativeFrame) {
        // Back to normal, the window has the frame of normal windows again (the window manager tells
        // it a little later, as it does a maximised window's).
        if (!max) W->Frame = NormalFrame(W);
        WatchFrame(W, 1000);
    }
    TRect before = W->WindowRect;
    SystemGeometryChanged(W);
    if (Valid(W) == nullptr) return;
    if (!max && W->NormalPlaced) {
        // Restored by the window manager after the program placed the normal rectangle: there.
        W->NormalPlaced = false;
        const TRect r = W->NormalRect;
        W->Frame = NormalFrame(W);
        if (r != W->WindowRect)
            Windows::SetWindowPos(W, nullptr, r.Left, r.Top, r.Width(), r.Height(),
                                  SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
        if (Valid(W) == nullptr) return;
    }
    // The size did not change (or arrives later): the program still hears the new state.
    if (W->WindowRect == before)
        Windows::SendMessage(W, WM_SIZE, max ? SIZE_MAXIMIZED : SIZE_RESTORED,
                             MAKELPARAM(W->ClientRect.Width(), W->ClientRect.Height()));
    if (wasMin && Valid(W) != nullptr) InvalidateWindow(W, ClientArea(W), true, true, true);
}

void ActivateInsteadOf(HWND W) {
    // The modal window that disables W: the one that stays above W, else the active one.
    HWND modal = nullptr;
    for (HWND t : TopLevels())
        if (t->StackingOwner == W && (t->Style & (WS_VISIBLE | WS_DISABLED)) == WS_VISIBLE) modal = t;
    if (modal == nullptr) modal = Windows::GetActiveWindow();
    if (modal == nullptr || modal == W) return;
    if (Windows::GetActiveWindow() != modal) Windows::SetActiveWindow(modal);
    if (Valid(modal) != nullptr) RaiseTopLevel(modal, true);
}

void SystemActivation(HWND W, bool Active) {
    if (!RealWindowSystem() || W->Parent != nullptr) return;
    if (!Active) {
        // Another of the program's windows may be about to take the activation: look again shortly.
        QTimer::singleShot(100, QGuiApplication::instance(), [] { Guarded(CheckAppActive); });
        return;
    }
    if (!AppActive) {
        AppActive = true;
        SendToTopLevels(WM_ACTIVATEAPP, 1, 0);
        if (Valid(W) == nullptr) return;
    }
    if (W->Popup) return;
    if ((W->Style & WS_DISABLED) != 0) {
        // Also when the window system's news of the modal window's own activation has not come yet.
        ActivateInsteadOf(W);
        return;
    }
    if (Windows::GetActiveWindow() == W) return;
    FollowingSystem = true;
    Windows::SetActiveWindow(W);
    FollowingSystem = false;
}

bool FollowingSystemActivation() {
    return FollowingSystem;
}

void StartMoveSize(HWND Wnd, int Edge, TPoint ScreenPoint) {
    HWND w = TopLevelOf(Wnd);
    if (w == nullptr || w->Minimized) return;
    if (Edge != 0 && ((w->Style & WS_THICKFRAME) == 0 || w->Maximized)) return;
    if (Edge == 0 && w->Maximized) return;
    if (MoveSize.Wnd != nullptr) EndMoveSize(true);
    Windows::SendMessage(w, WM_ENTERSIZEMOVE, 0, 0);
    if (Valid(w) == nullptr) return;
    MoveSize = TMoveSize{w, Edge, ScreenPoint, w->WindowRect, false};
    QWindow* q = RealWindowSystem() ? WindowOf(w) : nullptr;
    if (q != nullptr) {
        if (Windows::GetCapture() != nullptr) Windows::ReleaseCapture();
        Qt::Edges edges;
        if (Edge == WmszLeft || Edge == WmszTopLeft || Edge == WmszBottomLeft) edges |= Qt::LeftEdge;
        if (Edge == WmszRight || Edge == WmszTopRight || Edge == WmszBottomRight) edges |= Qt::RightEdge;
        if (Edge == WmszTop || Edge == WmszTopLeft || Edge == WmszTopRight) edges |= Qt::TopEdge;
        if (Edge == WmszBottom || Edge == WmszBottomLeft || Edge == WmszBottomRight) edges |= Qt::BottomEdge;
        bool started = Edge == 0 ? q->startSystemMove() : q->startSystemResize(edges);
        if (started) {
            // The window manager takes the rest of the press: the button's release never reaches us.
            MoveSize.System = true;
            ForgetMouseButtons();
            return;
        }
    }
    Windows::SetCapture(w);
}

bool IsMoveSizeTracking(HWND Wnd) {
    return Wnd != nullptr && MoveSize.Wnd == Wnd && !MoveSize.System;
}

bool TrackMoveSizeInput(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
    if (MoveSize.Wnd == nullptr || MoveSize.System) return false;
    // The keys, whichever window has the focus: Escape puts the window back, Enter keeps it.
    if (Msg == WM_KEYDOWN || Msg == WM_SYSKEYDOWN) {
        if (WParam == VK_ESCAPE) EndMoveSize(true);
        if (WParam == VK_RETURN) EndMoveSize(false);
        return true;
    }
    if (Msg == WM_CHAR || Msg == WM_SYSCHAR || Msg == WM_KEYUP || Msg == WM_SYSKEYUP) return true;
    if (Wnd != MoveSize.Wnd) return false;
    bool client = Msg >= WM_MOUSEFIRST && Msg <= WM_MOUSELAST && Msg != WM_MOUSEWHEEL;
    bool nonClient = Msg >= WM_NCMOUSEMOVE && Msg <= WM_NCMBUTTONDBLCLK;
    if (!client && !nonClient) return false;
    TPoint p = LParamToPoint(LParam);
    if (client) {
        TPoint o = ClientScreenOrigin(Wnd);
        p = {p.X + o.X, p.Y + o.Y};
    }
    if (Msg == WM_MOUSEMOVE || Msg == WM_NCMOUSEMOVE) {
        TRect r = TrackedRect(p);
        if (r != Wnd->WindowRect)
            Windows::SetWindowPos(Wnd, nullptr, r.Left, r.Top, r.Width(), r.Height(),
                                  SWP_NOZORDER | SWP_NOACTIVATE);
    } else if (Msg == WM_LBUTTONUP || Msg == WM_NCLBUTTONUP) {
        EndMoveSize(false);
    }
    return true;
}

void CancelMoveSize(HWND Wnd) {
    if (MoveSize.Wnd == Wnd && Wnd != nullptr) EndMoveSize(true);
}

void MoveSizeInputArrived() {
    // Input reaching the program again means the window manager has finished the move or size.
    if (MoveSize.Wnd != nullptr && MoveSize.System) EndMoveSize(false);
}

} // namespace Winint
