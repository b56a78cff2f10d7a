// Window classes, window creation and destruction, geometry, window data and relations.
#include "platform/gui/libraries.h"
#include "platform/gui/paintmarks.h"
#include "platform/gui/wininternal.h"

#include "platform/rtl/sysutils.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QWindow>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

using namespace Winint;
using namespace Types;

namespace {

// Holds the window classes by name. The windows keep plain pointers to the TWindowClass objects,
// so each object sits behind a unique_ptr at a fixed address, and UnregisterClass refuses to erase
// one while a live window still points to it.
struct TClassRegistry {
    std::map<std::string, std::unique_ptr<TWindowClass>> Classes; // upper-case names
};

// A function-local static is built at the first call, so a class can be registered while other
// static objects are still being constructed. LiveWindows, TopLevels and StringTable follow the
// same pattern.
TClassRegistry& ClassRegistry() {
    static TClassRegistry r;
    return r;
}

// Gives the key under which class names and property names are stored, which makes both
// case-insensitive: "Button" and "BUTTON" meet in one entry. A null name becomes the empty string,
// so the callers may look it up without a test of their own.
std::string UpperName(const char* Name) {
    return Sysutils::UpperCase(Name != nullptr ? Name : "");
}

// The handles that may be dereferenced. CreateWindowEx inserts a window right after allocating it
// and DestroyRecursive erases it just before the delete; Valid consults this set before it reads
// anything through a handle.
std::unordered_set<HWND>& LiveWindows() {
    static std::unordered_set<HWND> s;
    return s;
}

// Tells the window system which window a top-level window belongs to (its transient parent). A pop-up
// opens beside its owner: on a desktop that places pop-ups relative to their parent window (Wayland),
// that parent is the owner's window. A form stays above its stacking owner, and the window manager
// raises and minimises it with that window, as owned windows behave on the framework's desktop.
void ApplyTransientParent(HWND W) {
    // A pop-up follows its Owner and other windows follow their StackingOwner. The candidate
    // counts only if it is live, is not W itself and has no parent, since a child's widget is no
    // window of its own on the desktop.
    if (W->Widget == nullptr) return;
    HWND owner = Valid(W->Popup ? W->Owner : W->StackingOwner);
    QWidget* over = owner != nullptr && owner != W && owner->Parent == nullptr ? owner->Widget : nullptr;
    // A hidden window (the application's own) holds nothing on the desktop to stay above.
    if (over != nullptr && !W->Popup && !over->isVisible()) over = nullptr;
    QWindow* current = W->Widget->windowHandle();
    // With no window to stay above and no earlier link to clear there is nothing to do. Returning
    // here also avoids creating a native window merely to store an empty relation in it.
    if (over == nullptr && (current == nullptr || current->transientParent() == nullptr)) return;
    // Asking for winId() makes Qt create the native window. Before that windowHandle() can be
    // null, and the next lines use the handles of both widgets.
    W->Widget->winId();
    if (over != nullptr) over->winId();
    W->Widget->windowHandle()->setTransientParent(over != nullptr ? over->windowHandle() : nullptr);
    if (W->Widget->isVisible()) SystemTransientFor(W);
}

// Shows or hides the widget and does the desktop work of a top-level window around it; WS_VISIBLE
// is left to the callers. A child's widget is simply shown or hidden, because its stacking lives
// inside the parent's widget.
void ShowWidget(HWND W, bool Show) {
    if (W->Widget == nullptr) return;
    if (Show) {
        // The relation is set before the widget is shown, so the window does not first appear
        // without it. The calls after show() work on the window once it is on the desktop.
        if (W->Parent == nullptr) ApplyTransientParent(W);
        // A window shown minimised or maximised is mapped in that state, which the window manager
        // then gives it (and remembers the widget's rectangle as the normal one).
        if (W->Parent == nullptr && W->Minimized && RealWindowSystem())
            ShowSystemState(W, SW_SHOWMINIMIZED);
        else if (W->Parent == nullptr && W->Maximized && RealWindowSystem())
            ShowSystemState(W, SW_SHOWMAXIMIZED);
        else
            W->Widget->show();
        if (W->Parent == nullptr) {
            SystemTransientFor(W);
            ApplySizeLimits(W);
            RaiseTopLevel(W, false);
            WatchFrame(W, 5000);
            // Forms that showed while this window was hidden had nothing to stay above: now they have.
            for (HWND t : TopLevels())
                if (t != W && Valid(t) == t && t->StackingOwner == W && t->Widget != nullptr &&
                    t->Widget->isVisible())
                    ApplyTransientParent(t);
        }
    } else {
        W->Widget->hide();
    }
}

// Stores the client rectangle that WM_NCCALCSIZE answered for a window rectangle (both in parent
// coordinates) as window coordinates, kept inside the window and never inverted.
void StoreClient(HWND W, TRect Answer, const TRect& Window) {
    // For a window at (100, 50) to (300, 200), an answer of (104, 80) to (296, 196) becomes the
    // client rectangle (4, 30) to (196, 146). Window must have no negative width or height:
    // std::clamp needs its lower bound not to exceed the upper one, which is why callers cut
    // negative sizes to 0 first.
    OffsetRect(Answer, -Window.Left, -Window.Top);
    Answer.Left = std::clamp(Answer.Left, 0, Window.Width());
    Answer.Top = std::clamp(Answer.Top, 0, Window.Height());
    // Right and Bottom are limited after Left and Top and use the results as their lower bounds.
    // An answer that is turned inside out therefore ends as an empty rectangle and not as one of
    // negative size.
    Answer.Right = std::clamp(Answer.Right, Answer.Left, Window.Width());
    Answer.Bottom = std::clamp(Answer.Bottom, Answer.Top, Window.Height());
    W->ClientRect = Answer;
}

// Sends WM_NCCALCSIZE for a proposed window rectangle (parent coordinates) and stores the client
// rectangle it answers (window coordinates).
void CalcClient(HWND W, const TRect& NewWindow, const TRect& OldWindow, const TRect& OldClientInParent,
                WINDOWPOS* Pos) {
    // The handler receives the new window, the old window and the old client, and overwrites the
    // first with the new client rectangle. The window may be destroyed inside the message, so W is
    // checked before anything is stored, and the caller has to check it again.
    NCCALCSIZE_PARAMS p;
    p.rgrc[0] = NewWindow;
    p.rgrc[1] = OldWindow;
    p.rgrc[2] = OldClientInParent;
    p.lppos = Pos;
    Windows::SendMessage(W, WM_NCCALCSIZE, 1, reinterpret_cast<LPARAM>(&p));
    if (Valid(W) != nullptr) StoreClient(W, p.rgrc[0], NewWindow);
}

// Whether X is W or one of W's descendants (false for a null X).
bool IsSelfOrChild(HWND W, HWND X) {
    return X != nullptr && (X == W || Windows::IsChild(W, X));
}

void DestroyRecursive(HWND W);

} // namespace

namespace Winint {

// Copies at most MaxCount - 1 bytes, adds the terminator and returns the number of bytes without
// it. "Hello" into a buffer of 4 gives "Hel" and the result 3. With no buffer or no room nothing
// is written and the result is 0.
int CopyToBuffer(const std::string& Text, char* Buffer, int MaxCount) {
    if (Buffer == nullptr || MaxCount <= 0) return 0;
    size_t n = std::min(Text.size(), static_cast<size_t>(MaxCount - 1));
    std::memcpy(Buffer, Text.data(), n);
    Buffer[n] = 0;
    return static_cast<int>(n);
}

// Turns a handle from a caller into a usable window or null. The set lookup compares only the
// pointer value, so it has to come first: a handle of a deleted window must not be dereferenced.
// The Destroyed test rejects a window that DestroyRecursive is already taking down but has not
// freed yet. Code that sends a message calls this again afterwards, because a handler may destroy
// the window.
HWND Valid(HWND Wnd) {
    if (Wnd == nullptr) return nullptr;
    auto& live = LiveWindows();
    if (live.find(Wnd) == live.end()) return nullptr;
    if (Wnd->Magic != WindowMagic || Wnd->Destroyed) return nullptr;
    return Wnd;
}

// The windows without a parent in z-order, the front element being the topmost. The Children list
// of a window has the same order, and hit testing, GetWindow and SetWindowPos rely on it.
std::vector<HWND>& TopLevels() {
    static std::vector<HWND> v;
    return v;
}

// Climbs the Parent links only; Owner is not followed, so an owned window is its own top level.
// The result is null for a handle that is not valid.
HWND TopLevelOf(HWND Wnd) {
    HWND w = Valid(Wnd);
    while (w != nullptr && w->Parent != nullptr)
        w = w->Parent;
    return w;
}

// WindowRect is in screen coordinates for a top-level window and in the parent's client
// coordinates for a child, so this and ClientScreenOrigin call each other up the parent chain.
// With a top level at (100, 50) whose client starts at (4, 30), a child at (10, 20) begins at
// (114, 100) on the screen. Wnd must be live; it is not checked here.
TPoint WindowScreenOrigin(HWND Wnd) {
    if (Wnd->Parent == nullptr) return Wnd->WindowRect.TopLeft();
    TPoint p = ClientScreenOrigin(Wnd->Parent);
    return {p.X + Wnd->WindowRect.Left, p.Y + Wnd->WindowRect.Top};
}

// ClientRect is relative to the window's own top left corner, so the client origin is the window
// origin plus that offset, whether the window is a child or a top level.
TPoint ClientScreenOrigin(HWND Wnd) {
    TPoint p = WindowScreenOrigin(Wnd);
    return {p.X + Wnd->ClientRect.Left, p.Y + Wnd->ClientRect.Top};
}

// The window rectangle relative to the top left corner of its top-level window, frame included. A
// child at (114, 100) on the screen in a top level at (100, 50) starts at (14, 50).
TRect RectInTopLevel(HWND Wnd) {
    HWND top = TopLevelOf(Wnd);
    TPoint o = WindowScreenOrigin(Wnd);
    TPoint t = WindowScreenOrigin(top);
    return Bounds(o.X - t.X, o.Y - t.Y, Wnd->WindowRect.Width(), Wnd->WindowRect.Height());
}

// Records which top-level window Wnd is to stay above. A child passed as Above stands for its
// top-level window, and a window named as its own stacking owner gets none. Children have no
// stacking owner, so the call ignores them.
void SetStackingOwner(HWND Wnd, HWND Above) {
    HWND w = Valid(Wnd);
    if (w == nullptr || w->Parent != nullptr) return;
    Above = Valid(Above) != nullptr ? TopLevelOf(Above) : nullptr;
    if (Above == w) Above = nullptr;
    if (w->StackingOwner == Above) return;
    w->StackingOwner = Above;
    // A hidden window needs nothing now: ShowWidget applies the recorded relation when the window
    // is shown.
    if (w->Widget != nullptr && w->Widget->isVisible()) ApplyTransientParent(w);
}

// Raises the widget on the desktop without touching the layer's own z-order, which SetWindowPos
// keeps in TopLevels. Nothing happens for a hidden widget, without a real window system, or while
// FollowingSystemActivation() holds. A pop-up is raised but not activated, even when Activate is
// set.
void RaiseTopLevel(HWND Wnd, bool Activate) {
    if (Wnd->Widget == nullptr || !Wnd->Widget->isVisible()) return;
    if (!RealWindowSystem() || FollowingSystemActivation()) return;
    Wnd->Widget->raise();
    if (Activate && !Wnd->Popup) Wnd->Widget->activateWindow();
}

bool IsVisibleChain(HWND Wnd) {
    for (HWND w = Valid(Wnd); w != nullptr; w = w->Parent) {
        // A minimised window keeps WS_VISIBLE in its style, so the Minimized flag has to be tested
        // as well. One hidden or minimised ancestor is enough to make the whole chain invisible.
        if ((w->Style & WS_VISIBLE) == 0 || w->Minimized) return false;
    }
    return Wnd != nullptr;
}

// Computes, in window coordinates, the part of a window that is worth keeping pixels for. A
// child's answer is cut from its parent's Retained rectangle, so the parent's must be up to date
// before the child's is worked out.
QRect RetainableRect(HWND Wnd) {
    QRect r(0, 0, Wnd->WindowRect.Width(), Wnd->WindowRect.Height());
    if (Wnd->Parent == nullptr) {
        // A top-level window: what lies on the screens.
        TRect screens{};
        for (const Gdi::TScreenDesc& s : Gdi::Screens())
            Types::UnionRect(screens, screens, s.Bounds);
        // The screens are moved into window coordinates. For a window of 300 by 200 at (-50, 20)
        // on one screen of 1920 by 1080, the screen spans x from 50 to 1970, which leaves the
        // window's columns 50 to 299. Several screens count as their common bounding rectangle.
        r &= ToQ(screens).translated(-Wnd->WindowRect.Left, -Wnd->WindowRect.Top);
    } else {
        // A child: what its parent retains of its client area.
        HWND p = Wnd->Parent;
        QRect seen = p->Retained & ToQ(p->ClientRect);
        // The shift goes from the parent's window coordinates through its client area to the
        // child's. If the parent's client starts at (4, 30) and is fully retained, a child of
        // width 100 at x = -10 gets the shift -4 + 10 = 6: the visible client begins at the
        // child's column 10, so columns 10 to 99 stay.
        r &= seen.translated(-p->ClientRect.Left - Wnd->WindowRect.Left,
                             -p->ClientRect.Top - Wnd->WindowRect.Top);
    }
    // An empty intersection may still carry a position, so any empty result is replaced by the
    // default QRect().
    return r.isEmpty() ? QRect() : r;
}

// The retained part of the window, or of its client area, that its own visible children do not
// cover, in window coordinates. Siblings and other windows lying above it are not subtracted here.
QRegion VisibleRegion(HWND Wnd, bool ClientOnly) {
    QRegion r = ClientOnly ? QRegion(ToQ(Wnd->ClientRect) & Wnd->Retained) : QRegion(Wnd->Retained);
    if (Wnd->HasRegion) r &= Wnd->WindowRegion;
    for (HWND c : Wnd->Children) {
        if ((c->Style & WS_VISIBLE) == 0) continue;
        // A child's WindowRect is relative to the client area, so it is moved by the client's
        // offset. The child's region is relative to the child's window and is moved to the same
        // place, so that only its real shape is cut out.
        QRect cr = ToQ(c->WindowRect).translated(Wnd->ClientRect.Left, Wnd->ClientRect.Top);
        if (c->HasRegion)
            r -= c->WindowRegion.translated(cr.topLeft());
        else
            r -= cr;
    }
    return r;
}

} // namespace Winint

// ---------------------------------------------------------------------------------------------------
// The widgets.

TWindowWidget::TWindowWidget(HWND AWnd, QWidget* Parent)
    : QWidget(Parent, Parent == nullptr ? (Qt::Window | Qt::FramelessWindowHint) : Qt::Widget), Wnd(AWnd) {
    // With these two attributes Qt does not erase the background before painting. paintEvent
    // therefore has to cover every pixel of the update region itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    if (Parent != nullptr) {
        // Mouse input passes through the widgets of child windows to the top-level widget, and
        // they take no Qt focus either. One widget per top-level window thus receives the input.
        // SetParent must switch these settings when a window changes between child and top level.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    } else {
        setMouseTracking(true);
        setFocusPolicy(Qt::StrongFocus);
        // Drags of the window system reach the drop targets registered for the window and its children.
        setAcceptDrops(true);
        setAttribute(Qt::WA_KeyCompression, false);
        // Input methods commit their text to the window; the layer hands it to the focus window.
        setAttribute(Qt::WA_InputMethodEnabled);
    }
}

// Copies finished pixels from the window's Surface to the widget; no window procedure runs here,
// so Qt may repaint at any time. Wnd is null once the window is destroyed while the widget still
// waits for its deletion.
void TWindowWidget::paintEvent(QPaintEvent* Event) {
    if (Valid(Wnd) == nullptr) return;
    QPainter p(this);
    QPoint off = WidgetOffset(Wnd);
    // Window coordinates of the widget's (0, 0); what the window does not retain cannot be seen.
    const QRect retained = Wnd->Retained.translated(-off);
    for (const QRect& r : Event->region()) {
        QRect seen = r & retained;
        // Surface holds only the retained part, its pixel (0, 0) being Retained's top left corner.
        // With a widget offset of (0, 0) and Retained starting at x = 10, widget column 10 is read
        // from image column 0.
        if (!seen.isEmpty()) p.drawImage(seen, Wnd->Surface, seen.translated(off - Wnd->Retained.topLeft()));
        for (const QRect& rest : QRegion(r) - QRegion(seen))
            p.fillRect(rest, Qt::white);
    }
}

void TWindowWidget::closeEvent(QCloseEvent* Event) {
    // Ignoring the event keeps Qt from closing the widget on its own. The request goes to the
    // window as a posted SC_CLOSE command, so the window procedure decides, and it runs from the
    // message queue and not inside this Qt event.
    Event->ignore();
    if (Valid(Wnd) != nullptr) Windows::PostMessage(Wnd, WM_SYSCOMMAND, SC_CLOSE, 0);
}

bool TWindowWidget::event(QEvent* Event) {
    if (DropInput(Wnd, Event)) return true;
    // What the window system did to a top-level window reaches the layer, whose messages about it run
    // window procedures at once: Guarded keeps what they raise out of Qt's event handling.
    if (Wnd != nullptr && Valid(Wnd) != nullptr && Wnd->Parent == nullptr && RealWindowSystem()) {
        switch (Event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show: {
            // Qt handles the event first, so the layer reads a widget that is already up to date.
            // Wnd is checked again after that because the handling can end in the window's
            // destruction, which sets Wnd to null.
            bool r = QWidget::event(Event);
            if (Valid(Wnd) != nullptr) Guarded([this] { SystemGeometryChanged(Wnd); });
            return r;
        }
        case QEvent::WindowStateChange: {
            bool r = QWidget::event(Event);
            if (Valid(Wnd) != nullptr) Guarded([this] { SystemStateChanged(Wnd); });
            return r;
        }
        case QEvent::WindowActivate:
        case QEvent::WindowDeactivate: {
            bool r = QWidget::event(Event);
            const bool active = Event->type() == QEvent::WindowActivate;
            if (Valid(Wnd) != nullptr) Guarded([this, active] { SystemActivation(Wnd, active); });
            return r;
        }
        default:
            break;
        }
    }
    // Tab and Backtab reach keyPressEvent instead of Qt's focus chain.
    if (Event->type() == QEvent::KeyPress || Event->type() == QEvent::ShortcutOverride) {
        auto* k = static_cast<QKeyEvent*>(Event);
        // Accepting the override tells Qt not to use the key for a shortcut; it then arrives as an
        // ordinary key press. The press below always reports true, so Qt does not pass it on to a
        // parent widget.
        if (Event->type() == QEvent::ShortcutOverride) {
            Event->accept();
            return true;
        }
        keyPressEvent(k);
        return true;
    }
    return QWidget::event(Event);
}

// A see-through layer over a top-level window: it takes neither mouse nor focus and paints no
// background, so the pixels below stay visible wherever paintEvent draws nothing.
TOverlayWidget::TOverlayWidget(HWND ATopLevel, QWidget* Parent) : QWidget(Parent), TopLevel(ATopLevel) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
}

void TOverlayWidget::paintEvent(QPaintEvent* Event) {
    if (Valid(TopLevel) == nullptr || !TopLevel->Overlay) return;
    QPainter p(this);
    // Delta is combined with the pixels already painted beneath by exclusive or. Zero bits leave a
    // pixel as it is and set bits invert it, so the window's own Surface never has to contain the
    // overlay.
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    // The widget covers the top-level window; the overlay its retained part.
    const QRect retained = TopLevel->Retained;
    for (const QRect& r : Event->region()) {
        // Delta starts at the retained corner. With Retained beginning at x = 10, an update of
        // columns 0 to 29 draws columns 10 to 29 from image columns 0 to 19.
        QRect seen = r & retained;
        if (!seen.isEmpty())
            p.drawImage(seen, TopLevel->Overlay->Delta, seen.translated(-retained.topLeft()));
    }
}

// ---------------------------------------------------------------------------------------------------

namespace {

// Takes a window down in a fixed order: owned windows, WM_DESTROY, children, WM_NCDESTROY, then
// its links and its memory. A parent thus hears WM_DESTROY while its children still exist and
// WM_NCDESTROY when they are gone. W is freed on return, so callers must not touch it again.
void DestroyRecursive(HWND W) {
    // Owned top-level windows go first.
    std::vector<HWND> owned;
    for (HWND t : TopLevels())
        if (t->Owner == W) owned.push_back(t);
    // Each destruction changes TopLevels, so the owned windows are collected first and destroyed
    // from the copy. A handler may already have destroyed a later one of them, which the Valid
    // test catches. Children are walked from a copy for the same reason.
    for (HWND t : owned)
        if (Valid(t) != nullptr) Windows::DestroyWindow(t);
    if (Valid(W) == nullptr) return;

    Windows::SendMessage(W, WM_DESTROY, 0, 0);
    std::vector<HWND> kids = W->Children;
    for (HWND c : kids)
        if (Valid(c) != nullptr) DestroyRecursive(c);
    if (Valid(W) == nullptr) return;
    Windows::SendMessage(W, WM_NCDESTROY, 0, 0);

    // The rest of the layer lets go of the window while the handle is still valid. Only then is
    // Destroyed set, after which Valid answers null for it although the memory still exists.
    WindowDestroyed(W);
    MenuWindowDestroyed(W);
    RemoveTimersOf(W);
    ForgetDCsOf(W);
    Windows::DiscardMessagesFor(W);
    W->Destroyed = true;
    if (W->Parent != nullptr) {
        auto& v = W->Parent->Children;
        v.erase(std::remove(v.begin(), v.end(), W), v.end());
    } else {
        auto& v = TopLevels();
        v.erase(std::remove(v.begin(), v.end(), W), v.end());
    }
    // Other windows may still name this one as owner or stacking owner. Clearing those links keeps
    // them from pointing at freed memory.
    for (HWND t : TopLevels()) {
        if (t->Owner == W) t->Owner = nullptr;
        if (t->StackingOwner == W) t->StackingOwner = nullptr;
    }
    if (W->Widget != nullptr) {
        W->Widget->hide();
        // Cut off from the window first, the widget can still receive events until Qt deletes it.
        // The deletion is deferred because this code may be running inside one of the widget's own
        // event handlers.
        W->Widget->Wnd = nullptr;
        // Children's widgets were reparented away or deleted with their windows already.
        W->Widget->deleteLater();
        W->Widget = nullptr;
        // ClientHost is a Qt child of the widget and is deleted with it, so only the pointer is
        // cleared.
        W->ClientHost = nullptr;
    }
    W->Magic = 0;
    // The handle leaves the set before the memory is freed, so Valid cannot find a handle whose
    // window is gone.
    LiveWindows().erase(W);
    delete W;
}

} // namespace

namespace Windows {

// Fails for a missing name or window procedure and for a name that is already taken in any letter
// case; the existing class is then left unchanged. The name is kept as it was written for
// GetClassName, while the upper-case form is only the key.
bool RegisterClass(const WNDCLASS& WndClass) {
    if (WndClass.lpszClassName == nullptr || WndClass.lpfnWndProc == nullptr) return false;
    std::string key = UpperName(WndClass.lpszClassName);
    auto& reg = ClassRegistry().Classes;
    if (reg.count(key) != 0) return false;
    auto c = std::make_unique<TWindowClass>();
    c->Name = WndClass.lpszClassName;
    c->Style = WndClass.style;
    c->WndProc = WndClass.lpfnWndProc;
    c->Cursor = WndClass.hCursor;
    c->Background = WndClass.hbrBackground;
    c->Instance = WndClass.hInstance;
    reg[key] = std::move(c);
    return true;
}

bool RegisterClassW(const WNDCLASS& WndClass) {
    if (!RegisterClass(WndClass)) return false;
    // The class was added by the call above, so the lookup finds that entry and does not create an
    // empty one. The flag is the only difference from RegisterClass.
    ClassRegistry().Classes[UpperName(WndClass.lpszClassName)]->Unicode = true;
    return true;
}

bool IsWindowUnicode(HWND Wnd) {
    HWND w = Valid(Wnd);
    return w != nullptr && w->Class != nullptr && w->Class->Unicode;
}

bool IsClassUnicode(HINSTANCE, const char* ClassName) {
    if (ClassName == nullptr) return false;
    auto& reg = ClassRegistry().Classes;
    auto it = reg.find(UpperName(ClassName));
    return it != reg.end() && it->second->Unicode;
}

// Classes are looked up by name alone; the instance plays no part here or in GetClassInfo.
bool UnregisterClass(const char* ClassName, HINSTANCE) {
    std::string key = UpperName(ClassName);
    auto& reg = ClassRegistry().Classes;
    auto it = reg.find(key);
    if (it == reg.end()) return false;
    // Windows hold a raw pointer to their class, so erasing a class in use would leave them with a
    // dangling one. The check visits every live window, children included.
    for (HWND w : LiveWindows())
        if (w->Class == it->second.get()) return false; // still in use
    reg.erase(it);
    return true;
}

// Leaves WndClass untouched when the class is unknown; otherwise the structure is reset before it
// is filled.
bool GetClassInfo(HINSTANCE, const char* ClassName, WNDCLASS& WndClass) {
    auto& reg = ClassRegistry().Classes;
    auto it = reg.find(UpperName(ClassName));
    if (it == reg.end()) return false;
    const TWindowClass& c = *it->second;
    WndClass = WNDCLASS{};
    WndClass.style = c.Style;
    WndClass.lpfnWndProc = c.WndProc;
    WndClass.hCursor = c.Cursor;
    WndClass.hbrBackground = c.Background;
    WndClass.hInstance = c.Instance;
    // The pointer leads into the registry's own string and stays good only until the class is
    // unregistered. A caller that needs the name longer must copy it.
    WndClass.lpszClassName = c.Name.c_str();
    return true;
}

std::string GetClassName(HWND Wnd) {
    HWND w = Valid(Wnd);
    return w != nullptr && w->Class != nullptr ? w->Class->Name : std::string();
}

LONG_PTR GetClassLong(HWND Wnd, int Index) {
    HWND w = Valid(Wnd);
    if (w == nullptr || w->Class == nullptr) return 0;
    switch (Index) {
    case GCL_STYLE:
        return static_cast<LONG_PTR>(w->Class->Style);
    case GCL_HCURSOR:
        return reinterpret_cast<LONG_PTR>(w->Class->Cursor);
    case GCL_HBRBACKGROUND:
        return reinterpret_cast<LONG_PTR>(w->Class->Background);
    default:
        return 0;
    }
}

// Builds the window hidden, runs the creation messages, and shows it last. A handler can destroy
// the window during any of these messages, so every send is followed by a Valid test and the call
// then returns null. An unknown class, or WS_CHILD without a live parent, fails before anything is
// allocated.
HWND CreateWindowEx(DWORD ExStyle, const char* ClassName, const char* WindowName, DWORD Style, int X, int Y,
                    int Width, int Height, HWND Parent, HMENU Menu, HINSTANCE Instance, void* Param) {
    EnsureStarted();
    auto& reg = ClassRegistry().Classes;
    auto it = reg.find(UpperName(ClassName));
    if (it == reg.end()) return nullptr;
    HWND parent = Valid(Parent);
    bool child = (Style & WS_CHILD) != 0;
    if (child && parent == nullptr) return nullptr;

    auto* w = new HWND__;
    LiveWindows().insert(w);
    w->Class = it->second.get();
    // Each window has its own copy of the procedure, so SetWindowLong with GWL_WNDPROC changes one
    // window and not its class.
    w->WndProc = w->Class->WndProc;
    // WS_VISIBLE is held back until the end, so handlers that run during creation find a window
    // that is not yet visible. The CREATESTRUCT still carries the style as requested.
    w->Style = Style & ~WS_VISIBLE;
    w->ExStyle = ExStyle;
    w->Text = WindowName != nullptr ? WindowName : "";
    if (child) {
        w->Parent = parent;
        // For a child the menu argument carries its numeric identifier. Any other window treats
        // Parent as its owner, and a child given there is replaced by its top-level window.
        w->Id = reinterpret_cast<LONG_PTR>(Menu);
    } else {
        w->Owner = parent != nullptr ? TopLevelOf(parent) : nullptr;
    }
    // Sizes below zero become 0, which keeps the rectangle in order for StoreClient. The
    // CREATESTRUCT gets the corrected size as well.
    if (Width < 0) Width = 0;
    if (Height < 0) Height = 0;
    w->WindowRect = Bounds(X, Y, Width, Height);
    w->NormalRect = w->WindowRect;
    w->HBar.Shown = (Style & WS_HSCROLL) != 0;
    w->VBar.Shown = (Style & WS_VSCROLL) != 0;

    // New children go to the bottom of their siblings' z-order; new top-level windows to the top.
    if (child)
        parent->Children.push_back(w);
    else
        TopLevels().insert(TopLevels().begin(), w);

    // The widget of a child is placed in the parent's ClientHost. ClientHost is the container for
    // the widgets of this window's own children and, like theirs, lets the mouse through to the
    // top level.
    w->Widget = new TWindowWidget(w, child ? parent->ClientHost : nullptr);
    // A child's widget shows only when its window does: hidden explicitly, so that showing a parent's
    // widget does not show the widgets of its hidden children with it.
    if (child) w->Widget->hide();
    w->ClientHost = new QWidget(w->Widget);
    w->ClientHost->setAttribute(Qt::WA_TransparentForMouseEvents);
    w->ClientHost->setAttribute(Qt::WA_NoSystemBackground);
    w->ClientHost->setFocusPolicy(Qt::NoFocus);
    if (!child) {
        if (RealWindowSystem()) {
            ConfigureTopLevel(w);
        } else {
            if ((ExStyle & WS_EX_TOOLWINDOW) != 0) w->Widget->setWindowFlag(Qt::Tool, true);
            if ((ExStyle & WS_EX_TOPMOST) != 0) w->Widget->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        }
        ShowTitle(w);
    }

    CREATESTRUCT cs;
    cs.lpCreateParams = Param;
    cs.hInstance = Instance;
    cs.hMenu = Menu;
    cs.hwndParent = Parent;
    cs.cx = Width;
    cs.cy = Height;
    cs.x = X;
    cs.y = Y;
    cs.style = Style;
    cs.lpszName = WindowName;
    cs.lpszClass = ClassName;
    cs.dwExStyle = ExStyle;

    // Ends a creation that a handler refused. The window has already been entered in all lists, so
    // it goes through DestroyRecursive and receives WM_DESTROY and WM_NCDESTROY. If the handler
    // destroyed it itself, only null is returned.
    auto fail = [&]() -> HWND {
        if (Valid(w) != nullptr) {
            w->Creating = false;
            DestroyRecursive(w);
        }
        return nullptr;
    };

    if (SendMessage(w, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) == 0) return fail();
    if (Valid(w) == nullptr) return nullptr;
    {
        // With wParam 0 the message carries a single rectangle: the window goes in and the client
        // area comes out, both in parent coordinates. CalcClient uses the form with three
        // rectangles, since only a later change has old values to pass.
        TRect r = w->WindowRect;
        SendMessage(w, WM_NCCALCSIZE, 0, reinterpret_cast<LPARAM>(&r));
        if (Valid(w) == nullptr) return nullptr;
        StoreClient(w, r, w->WindowRect);
    }
    // The client rectangle, the surface and the widget are set up before WM_CREATE, so a handler
    // that asks for the client size or creates children finds them in place.
    PlaceSurface(w, TRect{}, true);
    PlaceWidget(w);
    if (SendMessage(w, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) return fail();
    if (Valid(w) == nullptr) return nullptr;
    w->Creating = false;
    // The message packs the event into the low word and the identifier into the high word, so only
    // 16 bits of the identifier travel: 70000 arrives as 4464. The handle in lParam names the
    // window in full.
    if (child && (ExStyle & WS_EX_NOPARENTNOTIFY) == 0)
        SendMessage(parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, static_cast<uint16_t>(w->Id)),
                    reinterpret_cast<LPARAM>(w));
    if (Valid(w) == nullptr) return nullptr;
    // The program hears the first size and position even though nothing has changed since
    // WM_CREATE. WM_MOVE carries the corner of the client area, hence the sum of the window's
    // position and the client's offset.
    SendMessage(w, WM_SIZE, SIZE_RESTORED, MAKELPARAM(w->ClientRect.Width(), w->ClientRect.Height()));
    if (Valid(w) == nullptr) return nullptr;
    SendMessage(w, WM_MOVE, 0,
                MAKELPARAM(w->WindowRect.Left + w->ClientRect.Left, w->WindowRect.Top + w->ClientRect.Top));
    if (Valid(w) == nullptr) return nullptr;
    InvalidateWindow(w, ClientArea(w), true, true, false);
    // The test uses the requested Style, because w->Style had the flag removed. ShowWindow runs
    // handlers too, so the final return checks the handle once more.
    if ((Style & WS_VISIBLE) != 0) ShowWindow(w, SW_SHOW);
    return Valid(w);
}

// Works only on the window thread. A result of true also covers the case that a handler destroyed
// the window on the way, since the window is gone as asked.
bool DestroyWindow(HWND Wnd) {
    HWND w = Valid(Wnd);
    if (w == nullptr || !IsWindowThread()) return false;
    if ((w->Style & WS_VISIBLE) != 0 && !w->Destroyed) {
        // Hiding comes first, while the window is still whole: SetWindowPos then passes on
        // activation, releases the capture and has the uncovered area of the parent repainted.
        SetWindowPos(w, nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        if (Valid(w) == nullptr) return true;
    }
    if (w->Parent != nullptr && (w->ExStyle & WS_EX_NOPARENTNOTIFY) == 0)
        SendMessage(w->Parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_DESTROY, static_cast<uint16_t>(w->Id)),
                    reinterpret_cast<LPARAM>(w));
    if (Valid(w) == nullptr) return true;
    DestroyRecursive(w);
    return true;
}

bool IsWindow(HWND Wnd) {
    return Valid(Wnd) != nullptr;
}

// ---------------------------------------------------------------------------------------------------
// Geometry.

bool GetWindowRect(HWND Wnd, TRect& Rect) {
    HWND w = Valid(Wnd);
    if (w == nullptr) return false;
    TPoint o = WindowScreenOrigin(w);
    Rect = Bounds(o.X, o.Y, w->WindowRect.Width(), w->WindowRect.Height());
    return true;
}

// The client rectangle in its own coordinates, so its corner is always (0, 0). On a bad handle
// Rect is cleared, whereas GetWindowRect leaves it as it was.
bool GetClientRect(HWND Wnd, TRect& Rect) {
    HWND w = Valid(Wnd);
    if (w == nullptr) {
        Rect = TRect{};
        return false;
    }
    Rect = TRect{0, 0, w->ClientRect.Width(), w->ClientRect.Height()};
    return true;
}

bool ClientToScreen(HWND Wnd, TPoint& Point) {
    HWND w = Valid(Wnd);
    if (w == nullptr) return false;
    TPoint o = ClientScreenOrigin(w);
    Point.X += o.X;
    Point.Y += o.Y;
    return true;
}

bool ScreenToClient(HWND Wnd, TPoint& Point) {
    HWND w = Valid(Wnd);
    if (w == nullptr) return false;
    TPoint o = ClientScreenOrigin(w);
    Point.X -= o.X;
    Point.Y -= o.Y;
    return true;
}

// Moves points from one window's client coordinates to another's, null standing for the screen.
// From a client area at (104, 80) to the screen, (10, 20) becomes (114, 100). The result packs the
// shift, x in the low word and y in the high word; it is 0 for a bad handle, with the points
// unchanged, but also when both origins coincide.
int MapWindowPoints(HWND From, HWND To, TPoint* Points, UINT Count) {
    TPoint a{0, 0}, b{0, 0};
    if (From != nullptr) {
        if (Valid(From) == nullptr) return 0;
        a = ClientScreenOrigin(From);
    }
    if (To != nullptr) {
        if (Valid(To) == nullptr) return 0;
        b = ClientScreenOrigin(To);
    }
    int dx = a.X - b.X, dy = a.Y - b.Y;
    for (UINT i = 0; i < Count; ++i) {
        Points[i].X += dx;
        Points[i].Y += dy;
    }
    return static_cast<int>(MAKELONG(static_cast<uint16_t>(dx), static_cast<uint16_t>(dy)));
}

int MapWindowPoints(HWND From, HWND To, TRect& Rect) {
    TPoint p[2] = {Rect.TopLeft(), Rect.BottomRight()};
    int r = MapWindowPoints(From, To, p, 2);
    Rect = {p[0].X, p[0].Y, p[1].X, p[1].Y};
    return r;
}

namespace {

// Takes window coordinates. The right and bottom edges lie outside: at width 100, x runs from 0 to
// 99. A region, when set, narrows the shape further, so clicks pass through its holes.
bool InWindowShape(HWND W, TPoint WindowPt) {
    if (WindowPt.X < 0 || WindowPt.Y < 0 || WindowPt.X >= W->WindowRect.Width() ||
        WindowPt.Y >= W->WindowRect.Height())
        return false;
    return !W->HasRegion || W->WindowRegion.contains(QPoint(WindowPt.X, WindowPt.Y));
}

// The deepest child of W (client point P) that passes the flags; W itself when none does.
HWND DeepestChild(HWND W, TPoint ClientPt, bool SkipDisabled) {
    // Children is ordered from top to bottom, so the first child that contains the point is the
    // one seen there. A disabled child that is skipped lets the search go on to what lies beneath
    // it, and finally to W.
    for (HWND c : W->Children) {
        if ((c->Style & WS_VISIBLE) == 0) continue;
        if (SkipDisabled && (c->Style & WS_DISABLED) != 0) continue;
        TPoint wp{ClientPt.X - c->WindowRect.Left, ClientPt.Y - c->WindowRect.Top};
        if (!InWindowShape(c, wp)) continue;
        TPoint cp{wp.X - c->ClientRect.Left, wp.Y - c->ClientRect.Top};
        // Only a point in the child's client area can belong to a grandchild. For a child at (10,
        // 20) whose client starts at (2, 2), the point (11, 40) is (1, 20) in its window: on the
        // frame, so the child itself is the answer.
        if (PtInRect(c->ClientRect, wp)) return DeepestChild(c, cp, SkipDisabled);
        return c;
    }
    return W;
}

} // namespace

// Takes the topmost visible, not minimised top-level window under the point. Its frame answers for
// itself, and within the client area the search descends. Disabled children are passed over, but a
// disabled top-level window is still returned.
HWND WindowFromPoint(TPoint ScreenPoint) {
    for (HWND t : TopLevels()) {
        if (!IsVisibleChain(t)) continue;
        TPoint wp{ScreenPoint.X - t->WindowRect.Left, ScreenPoint.Y - t->WindowRect.Top};
        if (!InWindowShape(t, wp)) continue;
        if (!PtInRect(t->ClientRect, wp)) return t;
        return DeepestChild(t, {wp.X - t->ClientRect.Left, wp.Y - t->ClientRect.Top}, true);
    }
    return nullptr;
}

// Looks at direct children only and does not descend. A point outside the parent's shape gives
// null, and a point that no accepted child contains gives the parent itself.
HWND ChildWindowFromPointEx(HWND Parent, TPoint ClientPoint, UINT Flags) {
    HWND w = Valid(Parent);
    if (w == nullptr) return nullptr;
    TPoint wp{ClientPoint.X + w->ClientRect.Left, ClientPoint.Y + w->ClientRect.Top};
    if (!InWindowShape(w, wp)) return nullptr;
    for (HWND c : w->Children) {
        if ((Flags & CWP_SKIPINVISIBLE) != 0 && (c->Style & WS_VISIBLE) == 0) continue;
        if ((Flags & CWP_SKIPDISABLED) != 0 && (c->Style & WS_DISABLED) != 0) continue;
        if ((Flags & CWP_SKIPTRANSPARENT) != 0 && (c->ExStyle & WS_EX_TRANSPARENT) != 0) continue;
        if (InWindowShape(c, {ClientPoint.X - c->WindowRect.Left, ClientPoint.Y - c->WindowRect.Top}))
            return c;
    }
    return w;
}

HWND ChildWindowFromPoint(HWND Parent, TPoint ClientPoint) {
    return ChildWindowFromPointEx(Parent, ClientPoint, CWP_ALL);
}

// The central path for every change of position, size, z-order and visibility; ShowWindow,
// MoveWindow and DestroyWindow come through here. It announces the change, recalculates the client
// area, reorders the siblings, moves surface and widget, invalidates what became visible and
// finally reports with WM_WINDOWPOSCHANGED. Handlers run at several points, so the handle is
// checked after them.
bool SetWindowPos(HWND Wnd, HWND InsertAfter, int X, int Y, int Width, int Height, UINT Flags) {
    HWND w = Valid(Wnd);
    if (w == nullptr) return false;
    WINDOWPOS pos;
    pos.hwnd = w;
    pos.hwndInsertAfter = InsertAfter;
    pos.x = X;
    pos.y = Y;
    pos.cx = Width;
    pos.cy = Height;
    pos.flags = Flags;
    if ((Flags & SWP_NOMOVE) != 0) {
        pos.x = w->WindowRect.Left;
        pos.y = w->WindowRect.Top;
    }
    if ((Flags & SWP_NOSIZE) != 0) {
        pos.cx = w->WindowRect.Width();
        pos.cy = w->WindowRect.Height();
    }
    // A change the window system made: the window's widget is in place already, unless a handler of
    // WM_WINDOWPOSCHANGING changes the rectangle.
    const bool fromSystem = (Flags & SWP_FROMSYSTEM) != 0;
    const bool keepPixels = (Flags & SWP_KEEPPIXELS) != 0;
    // These two flags are private to the layer. They are remembered above and removed before any
    // message goes out, so window procedures do not see them.
    Flags &= ~(SWP_FROMSYSTEM | SWP_KEEPPIXELS);
    pos.flags = Flags;
    bool wasVisible = (w->Style & WS_VISIBLE) != 0;
    // A request for the state the window already has is dropped. Showing a visible window
    // therefore does not activate it or invalidate its whole client area again.
    if ((Flags & SWP_SHOWWINDOW) != 0 && wasVisible) pos.flags &= ~SWP_SHOWWINDOW;
    if ((Flags & SWP_HIDEWINDOW) != 0 && !wasVisible) pos.flags &= ~SWP_HIDEWINDOW;
    if ((Flags & SWP_NOSENDCHANGING) == 0) {
        SendMessage(w, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
        if (Valid(w) == nullptr) return false;
    }
    // From here on the structure counts and not the arguments, because the handler may have
    // changed the rectangle or the flags. Its sizes are cut to 0 for the same reason.
    Flags = pos.flags;
    if (pos.cx < 0) pos.cx = 0;
    if (pos.cy < 0) pos.cy = 0;
    // The widget stays untouched only if the rectangle is still exactly the one passed in. A
    // system change therefore has to pass its full rectangle.
    const bool widgetInPlace = fromSystem && pos.x == X && pos.y == Y && pos.cx == Width && pos.cy == Height;

    const TRect oldWindow = w->WindowRect;
    const TRect oldClient = w->ClientRect;
    TRect newWindow = Bounds(pos.x, pos.y, pos.cx, pos.cy);
    bool moved = newWindow.Left != oldWindow.Left || newWindow.Top != oldWindow.Top;
    bool sized = newWindow.Width() != oldWindow.Width() || newWindow.Height() != oldWindow.Height();
    bool frameChanged = (Flags & SWP_FRAMECHANGED) != 0;
    if (moved || sized || frameChanged || (Flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW)) != 0)
        Paintcheck::Changing(w, "SetWindowPos");

    if (sized || frameChanged) {
        TRect oldClientInParent = oldClient;
        OffsetRect(oldClientInParent, oldWindow.Left, oldWindow.Top);
        // Runs while w->WindowRect still holds the old rectangle, and the new one is stored only
        // afterwards. The old client rectangle is moved into parent coordinates first, as all
        // three rectangles of the message must share one system.
        CalcClient(w, newWindow, oldWindow, oldClientInParent, &pos);
        if (Valid(w) == nullptr) return false;
    }
    w->WindowRect = newWindow;
    // The client area moves with the window, or within it when the frame changes. Both results
    // only feed the flags of the final message.
    bool clientMoved = moved || w->ClientRect.Left != oldClient.Left || w->ClientRect.Top != oldClient.Top;
    bool clientSized =
        w->ClientRect.Width() != oldClient.Width() || w->ClientRect.Height() != oldClient.Height();

    // Z-order.
    if ((Flags & SWP_NOZORDER) == 0) {
        // The window is taken out before its new place is looked up, so the positions are those of
        // the remaining siblings. With A, B, C from top to bottom, placing C after A leaves A, B
        // and then gives A, C, B. A window that is not among the siblings puts w on top.
        auto& sib = w->Parent != nullptr ? w->Parent->Children : TopLevels();
        sib.erase(std::remove(sib.begin(), sib.end(), w), sib.end());
        if (InsertAfter == HWND_TOP || InsertAfter == HWND_TOPMOST || InsertAfter == HWND_NOTOPMOST) {
            sib.insert(sib.begin(), w);
        } else if (InsertAfter == HWND_BOTTOM) {
            sib.push_back(w);
        } else {
            auto it = std::find(sib.begin(), sib.end(), InsertAfter);
            if (it == sib.end())
                sib.insert(sib.begin(), w);
            else
                sib.insert(it + 1, w);
        }
        if (w->Parent == nullptr && InsertAfter == HWND_TOPMOST) {
            w->ExStyle |= WS_EX_TOPMOST;
            ApplyTopMost(w, true);
        }
        if (w->Parent == nullptr && InsertAfter == HWND_NOTOPMOST) {
            w->ExStyle &= ~WS_EX_TOPMOST;
            ApplyTopMost(w, false);
        }
        // Keep the widgets' stacking in the same order.
        for (auto it = sib.rbegin(); it != sib.rend(); ++it)
            if ((*it)->Widget != nullptr && (*it)->Parent != nullptr) (*it)->Widget->raise();
        if (w->Parent == nullptr && (InsertAfter == HWND_TOP || InsertAfter == HWND_TOPMOST))
            RaiseTopLevel(w, false);
    }

    // A frame change that keeps the pixels leaves them by their window position, to be painted over.
    const bool pixelsKept = keepPixels && !sized;
    // The surface is adjusted after both rectangles are final and before the widget is placed. The
    // old client rectangle goes along because w->ClientRect already holds the new one.
    PlaceSurface(w, oldClient, sized || (frameChanged && !pixelsKept));

    bool show = (Flags & SWP_SHOWWINDOW) != 0;
    bool hide = (Flags & SWP_HIDEWINDOW) != 0;
    // The style changes before the widget and before any invalidation, since visibility checks
    // such as IsVisibleChain read the style and not the widget.
    if (show) w->Style |= WS_VISIBLE;
    if (hide) {
        w->Style &= ~WS_VISIBLE;
        // A hidden top-level window gives up activation and focus (its owner, when visible, becomes
        // active); a hidden child keeps the focus, as the window manager leaves it.
        if (w->Parent == nullptr && GetActiveWindow() == w) {
            HWND next = w->Owner != nullptr && IsVisibleChain(w->Owner) ? w->Owner : nullptr;
            if (next != nullptr)
                SetActiveWindow(next);
            else {
                if (IsSelfOrChild(w, GetFocus())) SetFocus(nullptr);
                SetActiveWindow(nullptr);
            }
        }
        if (IsSelfOrChild(w, GetCapture())) ReleaseCapture();
        if (Valid(w) == nullptr) return false;
    }
    PlaceWidget(w, !widgetInPlace);
    if (show || hide) ShowWidget(w, show);

    bool noRedraw = (Flags & SWP_NOREDRAW) != 0;
    if (!noRedraw) {
        // What the window uncovered in its parent.
        if ((wasVisible && (moved || sized || hide)) && w->Parent != nullptr) {
            // Moving a window of width 100 from x = 0 to x = 20 uncovers the parent's columns 0 to
            // 19. When the window is hidden, its whole old rectangle is uncovered.
            QRegion uncovered(ToQ(oldWindow));
            if (!hide) uncovered -= QRegion(ToQ(newWindow));
            if (!uncovered.isEmpty()) InvalidateWindow(w->Parent, uncovered, true, false, false);
        }
        if (show) {
            InvalidateWindow(w, ClientArea(w), true, true, false);
            if (w->Parent != nullptr) InvalidateWindow(w->Parent, QRegion(), false, false, false);
        } else if ((w->Style & WS_VISIBLE) != 0 && (sized || frameChanged)) {
            UINT cs = w->Class != nullptr ? w->Class->Style : 0;
            // Kept by their window position, the client's pixels are out of place once its origin moved.
            const bool originMoved =
                w->ClientRect.Left != oldClient.Left || w->ClientRect.Top != oldClient.Top;
            bool all = (Flags & SWP_NOCOPYBITS) != 0 || (pixelsKept && originMoved) ||
                       ((cs & CS_HREDRAW) != 0 && w->WindowRect.Width() != oldWindow.Width()) ||
                       ((cs & CS_VREDRAW) != 0 && w->WindowRect.Height() != oldWindow.Height());
            QRegion fresh(0, 0, w->ClientRect.Width(), w->ClientRect.Height());
            // If the client grows from 100 by 50 to 120 by 50, only the 20 new columns are
            // invalid. The whole client is redrawn instead when the caller asked for no copied
            // bits, when a class style demands it for the changed direction, or when kept pixels
            // no longer fit the client's origin.
            if (!all) fresh -= QRegion(0, 0, oldClient.Width(), oldClient.Height());
            InvalidateWindow(w, fresh, true, true, false);
        }
    }

    // The final message reports what actually happened. The position is read back from the window,
    // and parts that did not change are flagged, so a handler can skip them.
    pos.x = w->WindowRect.Left;
    pos.y = w->WindowRect.Top;
    pos.cx = w->WindowRect.Width();
    pos.cy = w->WindowRect.Height();
    pos.flags = Flags;
    if (!clientMoved) pos.flags |= 0x0800; // SWP_NOCLIENTMOVE
    if (!clientSized) pos.flags |= 0x1000; // SWP_NOCLIENTSIZE
    if (!moved) pos.flags |= SWP_NOMOVE;
    if (!sized) pos.flags |= SWP_NOSIZE;
    // Only a call that really turned the window visible activates it. Activation runs handlers
    // before the final message; if they destroy the window, the call still counts as successful.
    if (show && w->Parent == nullptr && (Flags & SWP_NOACTIVATE) == 0) SetActiveWindow(w);
    if (Valid(w) == nullptr) return true;
    SendMessage(w, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
    return true;
}

bool MoveWindow(HWND Wnd, int X, int Y, int Width, int Height, bool Repaint) {
    return SetWindowPos(Wnd, nullptr, X, Y, Width, Height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (Repaint ? 0u : SWP_NOREDRAW));
}

// Changes the z-order only: without SWP_SHOWWINDOW the call does not activate the window.
bool BringWindowToTop(HWND Wnd) {
    return SetWindowPos(Wnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

// Takes ownership of Rgn: its shape is copied and the handle deleted, so the caller must not use
// it afterwards. The region is in window coordinates, and null gives the window its full rectangle
// again.
int SetWindowRgn(HWND Wnd, HRGN Rgn, bool Redraw) {
    HWND w = Valid(Wnd);
    if (w == nullptr) return 0;
    QRegion old =
        w->HasRegion ? w->WindowRegion : QRegion(0, 0, w->WindowRect.Width(), w->WindowRect.Height());
    if (Rgn == nullptr) {
        w->HasRegion = false;
        w->WindowRegion = QRegion();
    } else {
        w->HasRegion = true;
        w->WindowRegion = RgnToQ(Rgn);
        DeleteObject(Rgn);
    }
    if (Redraw && (w->Style & WS_VISIBLE) != 0) {
        if (w->Parent != nullptr) {
            // The parent repaints the old and the new shape together, because the change may
            // uncover parts of it as well as cover others.
            QRegion changed =
                old.united(w->HasRegion ? w->WindowRegion
                                        : QRegion(0, 0, w->WindowRect.Width(), w->WindowRect.Height()));
            InvalidateWindow(w->Parent, changed.translated(w->WindowRect.Left, w->WindowRect.Top), true,
                             false, false);
        }
        InvalidateWindow(w, ClientArea(w), true, true, false);
    }
    if (w->Widget != nullptr) {
        if (w->HasRegion)
            w->Widget->setMask(w->WindowRegion);
        else
            w->Widget->clearMask();
    }
    return 1;
}

// Copies the shape into a region the caller supplies and keeps ownership of. A window without a
// region answers RGN_ERROR, as a bad handle does.
int GetWindowRgn(HWND Wnd, HRGN Rgn) {
    HWND w = Valid(Wnd);
    if (w == nullptr || !w->HasRegion || Rgn == nullptr) return RGN_ERROR;
    QToRgn(w->WindowRegion, Rgn);
    return RegionKind(w->WindowRegion);
}

bool AdjustWindowRectEx(TRect& Rect, DWORD Style, bool, DWORD ExStyle) {
    // Build a scratch window description and ask the default calculation for its insets.
    HWND__ probe;
    probe.Style = Style;
    probe.ExStyle = ExStyle;
    probe.HBar.Shown = false;
    probe.VBar.Shown = false;
    probe.Frame = SystemFrameFor(Style, ExStyle, probe.NativeFrame);
    // The size of the frame is read off a trial window of 1000 by 1000. If its client comes back
    // as (8, 31) to (992, 992), Rect grows by 8 at the left, 31 at the top and 8 each at the right
    // and bottom.
    TRect big = Bounds(0, 0, 1000, 1000);
    TRect c = DefaultClientRect(&probe, big);
    Rect.Left -= c.Left;
    Rect.Top -= c.Top;
    Rect.Right += big.Right - c.Right;
    Rect.Bottom += big.Bottom - c.Bottom;
    probe.Magic = 0;
    return true;
}

bool GetWindowPlacement(HWND Wnd, WINDOWPLACEMENT& Placement) {
    HWND w = Valid(Wnd);
    if (w == nullptr) return false;
    // What the window system shows now: a top-level window may have been minimised, maximised or
    // restored by the window manager; the layer's state follows its reports.
    if (w->Parent == nullptr) SystemStateChanged(w);
    // Both flags together mean that the window was minimised from the maximised state; ShowWindow
    // uses the same pair to decide what to restore.
    Placement.flags = w->Minimized && w->Maximized ? WPF_RESTORETOMAXIMIZED : 0;
    Placement.showCmd = w->Minimized ? SW_SHOWMINIMIZED : (w->Maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
    Placement.ptMinPosition = {-1, -1};
    Placement.ptMaxPosition = {-1, -1};
    if (w->Maximized && !w->Minimized) Placement.ptMaxPosition = w->WindowRect.TopLeft();
    // WindowRect is not the normal position while the window is minimised or maximised. NormalRect
    // holds the one it will return to.
    Placement.rcNormalPosition = (w->Minimized || w->Maximized) ? w->NormalRect : w->WindowRect;
    return true;
}

bool SetWindowPlacement(HWND Wnd, const WINDOWPLACEMENT& Placement) {
    HWND w = Valid(Wnd);
    if (w == nullptr) return false;
    const TRect& r = Placement.rcNormalPosition;
    // A minimised or maximised window only remembers the rectangle, with NormalPlaced marking that
    // it was set this way, and takes it when it returns to normal. A normal window is moved at
    // once.
    w->NormalRect = r;
    w->NormalPlaced = w->Minimized || w->Maximized;
    if (!w->Minimized && !w->Maximized)
        SetWindowPos(w, nullptr, r.Left, r.Top, r.Width(), r.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
    if (Valid(w) == nullptr) return false;
    if (Placement.showCmd != 0 && (w->Style & WS_VISIBLE) != 0) {
        ShowWindow(w, static_cast<int>(Placement.showCmd));
        if (Valid(w) == nullptr) return false;
        // Setting Maximized beside Minimized makes a later SW_RESTORE go back to the maximised
        // state.
        if (Placement.showCmd == SW_SHOWMINIMIZED && (Placement.flags & WPF_RESTORETOMAXIMIZED) != 0)
            w->Maximized = true;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Window data.

LONG_PTR GetWindowLong(HWND Wnd, int Index) {
    HWND w = Valid(Wnd);
    if (w == nullptr) return 0;
    switch (Index) {
    case GWL_STYLE:
        // The cast through int32_t extends the sign, as a 32-bit LONG would: a style of 0x80000000
        // reads as a negative number. SetWindowLong cuts the value back to 32 bits, so nothing is
        // lost on the way round.
        return static_cast<LONG_PTR>(static_cast<int32_t>(w->Style));
    case GWL_EXSTYLE:
        return static_cast<LONG_PTR>(static_cast<int32_t>(w->ExStyle));
    case GWL_USERDATA:
        return w->UserData;
    case GWL_ID:
        return w->Id;
    case GWL_WNDPROC:
        return reinterpret_cast<LONG_PTR>(w->WndProc);
    case GWL_HWNDPARENT:
        return reinterpret_cast<LONG_PTR>(w->Parent != nullptr ? w->Parent : w->Owner);
    case GWL_HINSTANCE:
        return reinterpret_cast<LONG_PTR>(HInstance);
    default:
        return 0;
    }
}

// Returns the previous value. 0 is ambiguous, because it also stands for a bad handle or an
// unknown index.
LONG_PTR SetWindowLong(HWND Wnd, int Index, LONG_PTR NewLong) {
    HWND w = Valid(Wnd);
    if (w == nullptr) return 0;
    LONG_PTR old = GetWindowLong(w, Index);
    if (old != NewLong) Paintcheck::Changing(w, "SetWindowLong");
    switch (Index) {
    case GWL_STYLE:
    case GWL_EXSTYLE: {
        struct {
            DWORD Old, New;
        } ss{static_cast<DWORD>(old), static_cast<DWORD>(NewLong)};
        WPARAM which = static_cast<WPARAM>(static_cast<intptr_t>(Index));
        // The handler may change ss.New, and that value is what gets stored below, not NewLong.
        SendMessage(w, WM_STYLECHANGING, which, reinterpret_cast<LPARAM>(&ss));
        if (Valid(w) == nullptr) return old;
        if (Index == GWL_STYLE) {
            DWORD nv = ss.New;
            // WS_VISIBLE and WS_DISABLED follow the flag at once, as the window manager does.
            w->Style = nv;
            w->HBar.Shown = (nv & WS_HSCROLL) != 0;
            w->VBar.Shown = (nv & WS_VSCROLL) != 0;
            // The widget follows WS_VISIBLE directly, without WM_SHOWWINDOW or a position message.
            // The client rectangle is not recalculated here: a new border style takes effect there
            // with a SetWindowPos call that passes SWP_FRAMECHANGED or changes the size.
            ShowWidget(w, (nv & WS_VISIBLE) != 0);
        } else {
            w->ExStyle = ss.New;
        }
        SendMessage(w, WM_STYLECHANGED, which, reinterpret_cast<LPARAM>(&ss));
        break;
    }
    case GWL_USERDATA:
        w->UserData = NewLong;
        break;
    case GWL_ID:
        w->Id = NewLong;
        break;
    case GWL_WNDPROC:
        // A null procedure is ignored, so the window always keeps one that can be called.
        if (NewLong != 0) w->WndProc = reinterpret_cast<WNDPROC>(NewLong);
        break;
    case GWL_HWNDPARENT:
        // Sets the owner of a top-level window and leaves a child alone; changing a parent is the
        // work of SetParent. A child given as owner is replaced by its top-level window.
        if (w->Parent == nullptr) w->Owner = TopLevelOf(reinterpret_cast<HWND>(NewLong));
        break;
    default:
        return 0;
    }
    return old;
}

bool SetWindowText(HWND Wnd, const char* Text) {
    if (HWND w = Valid(Wnd); w != nullptr && w->Text != (Text != nullptr ? Text : ""))
        Paintcheck::Changing(w, "SetWindowText");
    // The text is not stored here but by whoever handles WM_SETTEXT, so a window procedure can
    // react to it or refuse it. GetWindowText and GetWindowTextLength ask by message in the same
    // way. A null text is sent as an empty one.
    return SendUnmarked(Wnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Text != nullptr ? Text : "")) != 0;
}

int GetWindowText(HWND Wnd, char* Buffer, int MaxCount) {
    if (Buffer == nullptr || MaxCount <= 0) return 0;
    return static_cast<int>(
        SendMessage(Wnd, WM_GETTEXT, static_cast<WPARAM>(MaxCount), reinterpret_cast<LPARAM>(Buffer)));
}

int GetWindowTextLength(HWND Wnd) {
    return static_cast<int>(SendMessage(Wnd, WM_GETTEXTLENGTH, 0, 0));
}

// Attaches a value to the window under a case-insensitive name, replacing an earlier one. The
// window does not take over the handle: destroying the window drops the entry but does not release
// what it refers to.
bool SetProp(HWND Wnd, const char* Name, HANDLE Data) {
    HWND w = Valid(Wnd);
    if (w == nullptr || Name == nullptr) return false;
    w->Props[UpperName(Name)] = Data;
    return true;
}

HANDLE GetProp(HWND Wnd, const char* Name) {
    HWND w = Valid(Wnd);
    if (w == nullptr || Name == nullptr) return nullptr;
    auto it = w->Props.find(UpperName(Name));
    // Null means that the property is missing, or that null was stored under the name.
    return it == w->Props.end() ? nullptr : it->second;
}

HANDLE RemoveProp(HWND Wnd, const char* Name) {
    HWND w = Valid(Wnd);
    if (w == nullptr || Name == nullptr) return nullptr;
    auto it = w->Props.find(UpperName(Name));
    if (it == w->Props.end()) return nullptr;
    HANDLE h = it->second;
    w->Props.erase(it);
    return h;
}

// ---------------------------------------------------------------------------------------------------
// Relations.

HWND GetParent(HWND Wnd) {
    HWND w = Valid(Wnd);
    if (w == nullptr) return nullptr;
    if (w->Parent != nullptr) return w->Parent;
    // A pop-up window's parent is its owner, as the platform answers.
    return (w->Style & WS_POPUP) != 0 ? w->Owner : nullptr;
}

// Moves a window under another parent, or makes it a top-level window when NewParent is not a live
// window. Null is returned for a bad handle or a cycle, but also when the window had no parent
// before.
HWND SetParent(HWND Child, HWND NewParent) {
    HWND w = Valid(Child);
    if (w == nullptr) return nullptr;
    HWND np = Valid(NewParent);
    HWND old = w->Parent;
    if (np == old) return old;
    for (HWND p = np; p != nullptr; p = p->Parent)
        if (p == w) return nullptr; // would make a cycle
    // Visibility, the uncovered area and the focus are recorded while the window still hangs in
    // its old place, because the steps below change the links they depend on.
    bool visible = (w->Style & WS_VISIBLE) != 0;
    if (visible && old != nullptr) InvalidateWindow(old, QRegion(ToQ(w->WindowRect)), true, false, false);
    bool hadFocus = IsSelfOrChild(w, GetFocus());
    if (old != nullptr) {
        auto& v = old->Children;
        v.erase(std::remove(v.begin(), v.end(), w), v.end());
    } else {
        auto& v = TopLevels();
        v.erase(std::remove(v.begin(), v.end(), w), v.end());
    }
    w->Parent = np;
    if (np != nullptr) {
        // The window goes on top of its new siblings, unlike a child made by CreateWindowEx, which
        // starts at the bottom.
        np->Children.insert(np->Children.begin(), w);
        w->NativeFrame = false;
        w->Popup = false;
        w->Style |= WS_CHILD;
        w->Style &= ~WS_POPUP;
        w->Owner = nullptr;
        if (w->Widget != nullptr) {
            // Qt hides a widget when its parent changes, which is why ShowWidget has to be called
            // again further down. Mouse and focus settings are set to those the constructor gives
            // a child.
            w->Widget->setParent(np->ClientHost, Qt::Widget);
            w->Widget->setAttribute(Qt::WA_TransparentForMouseEvents);
            w->Widget->setFocusPolicy(Qt::NoFocus);
        }
    } else {
        TopLevels().insert(TopLevels().begin(), w);
        w->Style &= ~WS_CHILD;
        if (w->Widget != nullptr) {
            // The widget gets the window flags and input settings of a new top-level widget.
            // setParent does not reset the attributes, so without these lines the window would
            // still let the mouse through.
            w->Widget->setParent(nullptr, Qt::Window | Qt::FramelessWindowHint);
            w->Widget->setAttribute(Qt::WA_TransparentForMouseEvents, false);
            w->Widget->setMouseTracking(true);
            w->Widget->setFocusPolicy(Qt::StrongFocus);
            ConfigureTopLevel(w);
        }
    }
    // The coordinates of the window now refer to another parent, so surface and widget are placed
    // anew before it is shown.
    PlaceSurface(w, w->ClientRect, false);
    PlaceWidget(w);
    ShowWidget(w, visible);
    if (visible) InvalidateWindow(w, ClientArea(w), true, true, true);
    if (hadFocus && np == nullptr) SetFocus(nullptr);
    return old;
}

// Works on the sibling list that contains the window, ordered from top to bottom. With A, B, C,
// the next window after B is C, which lies below it, and the previous one is A. First and last may
// be the window itself.
HWND GetWindow(HWND Wnd, UINT Cmd) {
    HWND w = Valid(Wnd);
    if (w == nullptr) return nullptr;
    const std::vector<HWND>& sib = w->Parent != nullptr ? w->Parent->Children : TopLevels();
    auto it = std::find(sib.begin(), sib.end(), w);
    switch (Cmd) {
    case GW_HWNDFIRST:
        return sib.empty() ? nullptr : sib.front();
    case GW_HWNDLAST:
        return sib.empty() ? nullptr : sib.back();
    case GW_HWNDNEXT:
        return (it == sib.end() || it + 1 == sib.end()) ? nullptr : *(it + 1);
    case GW_HWNDPREV:
        return (it == sib.end() || it == sib.begin()) ? nullptr : *(it - 1);
    case GW_OWNER:
        return w->Owner;
    case GW_CHILD:
        return w->Children.empty() ? nullptr : w->Children.front();
    default:
        return nullptr;
    }
}

HWND GetTopWindow(HWND Wnd) {
    if (Wnd == nullptr) return TopLevels().empty() ? nullptr : TopLevels().front();
    HWND w = Valid(Wnd);
    return w == nullptr || w->Children.empty() ? nullptr : w->Children.front();
}

HWND GetDesktopWindow() {
    // The desktop is not a window of this layer: a fixed token that functions taking a parent accept
    // as "no parent" and that the screen DC functions accept as the screen.
    return reinterpret_cast<HWND>(static_cast<intptr_t>(0x10010));
}

bool IsChild(HWND Parent, HWND Wnd) {
    HWND p = Valid(Parent);
    HWND w = Valid(Wnd);
    if (p == nullptr || w == nullptr) return false;
    // The search starts at the parent, so a window is not its own child. Any depth counts, but
    // owners do not.
    for (HWND x = w->Parent; x != nullptr; x = x->Parent)
        if (x == p) return true;
    return false;
}

// Returns whether the window was visible before, not whether the call succeeded. Minimising,
// maximising and restoring apply to top-level windows; for a child these commands end in the plain
// show at the bottom.
bool ShowWindow(HWND Wnd, int CmdShow) {
    HWND w = Valid(Wnd);
    if (w == nullptr) return false;
    bool was = (w->Style & WS_VISIBLE) != 0;
    UINT flags = SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER;
    switch (CmdShow) {
    case SW_HIDE:
        if (!was) return false;
        SendMessage(w, WM_SHOWWINDOW, 0, 0);
        SetWindowPos(w, nullptr, 0, 0, 0, 0, flags | SWP_HIDEWINDOW | SWP_NOACTIVATE);
        return was;
    case SW_SHOWMAXIMIZED: {
        if (w->Parent == nullptr) {
            // The normal rectangle is saved only from the normal state. Saved again while
            // maximised, it would be the work area, and restoring would lead nowhere.
            if (!w->Maximized && !w->Minimized) w->NormalRect = w->WindowRect;
            w->Maximized = true;
            w->Minimized = false;
            // The work area of the screen the window is on.
            MONITORINFO mi;
            GetMonitorInfo(MonitorFromRect(w->NormalRect, MONITOR_DEFAULTTONEAREST), mi);
            const TRect wa = mi.rcWork;
            if (!was) SendMessage(w, WM_SHOWWINDOW, 1, 0);
            if (Valid(w) == nullptr) return was;
            // On a desktop the window manager maximises the window where it stands, so that it
            // remembers the normal rectangle to restore it to; the layer takes the work area meanwhile.
            SetWindowPos(w, HWND_TOP, wa.Left, wa.Top, wa.Width(), wa.Height(),
                         SWP_SHOWWINDOW | SWP_FRAMECHANGED | (RealWindowSystem() ? SWP_FROMSYSTEM : 0u));
            if (Valid(w) == nullptr) return was;
            if (RealWindowSystem())
                ShowSystemState(w, SW_SHOWMAXIMIZED);
            else if (w->Widget != nullptr)
                w->Widget->show();
            return was;
        }
        break;
    }
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
        if (w->Parent == nullptr) {
            if (w->Minimized) return was;
            // Maximized stays set while the window is minimised, and NormalRect then keeps the
            // rectangle from before the maximising. This is what SW_RESTORE needs to find its way
            // back.
            if (!w->Maximized) w->NormalRect = w->WindowRect;
            w->Minimized = true;
            // Iconified by the window system, with its entry in the task bar to bring it back; without a
            // window system it is only hidden.
            if (RealWindowSystem()) {
                w->Style |= WS_VISIBLE;
                ShowSystemState(w, SW_SHOWMINIMIZED);
            } else if (w->Widget != nullptr) {
                w->Widget->hide();
            }
            if (IsSelfOrChild(w, GetFocus())) SetFocus(nullptr);
            // WS_VISIBLE stays set on a minimised window or is added now; IsVisibleChain still
            // reports it as not visible because of Minimized. Only a window that was visible
            // before hears SIZE_MINIMIZED.
            if (Valid(w) != nullptr && was) {
                SendMessage(w, WM_SIZE, SIZE_MINIMIZED, 0);
            } else if (Valid(w) != nullptr) {
                w->Style |= WS_VISIBLE;
            }
            return was;
        }
        break;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
        if (w->Parent == nullptr && (w->Minimized || w->Maximized)) {
            // A window minimised from the maximised state is restored to it.
            bool toMax = w->Minimized && w->Maximized && CmdShow == SW_RESTORE;
            bool wasMax = w->Maximized;
            w->Minimized = false;
            w->Maximized = toMax;
            w->NormalPlaced = false;
            TRect r = w->NormalRect;
            if (toMax) {
                MONITORINFO mi;
                GetMonitorInfo(MonitorFromRect(w->NormalRect, MONITOR_DEFAULTTONEAREST), mi);
                r = mi.rcWork;
            }
            if (!was) SendMessage(w, WM_SHOWWINDOW, 1, 0);
            if (Valid(w) == nullptr) return was;
            // Back to normal the window has the frame of normal windows again: its widget is placed
            // inside that frame, not inside the maximised window's (which the window manager tells later).
            if (wasMax && !toMax && w->NativeFrame && RealWindowSystem()) w->Frame = NormalFrameOf(w);
            if (RealWindowSystem()) ShowSystemState(w, toMax ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
            const TRect before = w->WindowRect;
            SetWindowPos(w, HWND_TOP, r.Left, r.Top, r.Width(), r.Height(),
                         SWP_SHOWWINDOW | (wasMax ? SWP_FRAMECHANGED : 0u));
            if (Valid(w) == nullptr) return was;
            if (w->Widget != nullptr && !RealWindowSystem()) w->Widget->show();
            // The program hears the new state even when the rectangle stayed as it was.
            if (w->WindowRect == before)
                SendMessage(w, WM_SIZE, toMax ? SIZE_MAXIMIZED : SIZE_RESTORED,
                            MAKELPARAM(w->ClientRect.Width(), w->ClientRect.Height()));
            if (Valid(w) != nullptr) InvalidateWindow(w, ClientArea(w), true, true, true);
            return was;
        }
        break;
    default:
        break;
    }
    if (!was) SendMessage(w, WM_SHOWWINDOW, 1, 0);
    if (Valid(w) == nullptr) return was;
    // Without activation the z-order stays as well. A child also keeps its place among its
    // siblings, so only a top-level window that may be activated comes to the front.
    bool noActivate = CmdShow == SW_SHOWNA || CmdShow == SW_SHOWNOACTIVATE || CmdShow == SW_SHOWMINNOACTIVE ||
                      (w->ExStyle & WS_EX_NOACTIVATE) != 0;
    SetWindowPos(w, w->Parent == nullptr && !noActivate ? HWND_TOP : nullptr, 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_SHOWWINDOW |
                     (noActivate ? SWP_NOACTIVATE | SWP_NOZORDER : 0u) |
                     (w->Parent != nullptr ? SWP_NOZORDER : 0u));
    return was;
}

bool IsWindowVisible(HWND Wnd) {
    return IsVisibleChain(Wnd);
}

bool IsIconic(HWND Wnd) {
    HWND w = Valid(Wnd);
    return w != nullptr && w->Minimized;
}

bool IsZoomed(HWND Wnd) {
    HWND w = Valid(Wnd);
    return w != nullptr && w->Maximized;
}

// Returns whether the window was disabled before, not whether the call succeeded. If it already
// has the wanted state, no message is sent.
bool EnableWindow(HWND Wnd, bool Enable) {
    HWND w = Valid(Wnd);
    if (w == nullptr) return false;
    bool wasDisabled = (w->Style & WS_DISABLED) != 0;
    if (wasDisabled == !Enable) return wasDisabled;
    if (!Enable) {
        // The window can end its modes while it is still enabled. After that it loses focus and
        // capture, also when one of its descendants holds them, because a disabled window should
        // not go on receiving input.
        SendMessage(w, WM_CANCELMODE, 0, 0);
        if (Valid(w) == nullptr) return wasDisabled;
        w->Style |= WS_DISABLED;
        if (IsSelfOrChild(w, GetFocus())) SetFocus(nullptr);
        if (IsSelfOrChild(w, GetCapture())) ReleaseCapture();
    } else {
        w->Style &= ~WS_DISABLED;
    }
    if (Valid(w) != nullptr) SendMessage(w, WM_ENABLE, Enable ? 1 : 0, 0);
    return wasDisabled;
}

bool IsWindowEnabled(HWND Wnd) {
    HWND w = Valid(Wnd);
    return w != nullptr && (w->Style & WS_DISABLED) == 0;
}

namespace {
// Visits each child before its own children. The list is copied because the callback may create or
// destroy windows; those destroyed meanwhile are skipped. A false from the callback ends the whole
// walk, not just the current level.
bool EnumChildren(HWND W, WNDENUMPROC Func, LPARAM Param) {
    std::vector<HWND> kids = W->Children;
    for (HWND c : kids) {
        if (Valid(c) == nullptr) continue;
        if (!Func(c, Param)) return false;
        if (Valid(c) != nullptr && !EnumChildren(c, Func, Param)) return false;
    }
    return true;
}
} // namespace

bool EnumChildWindows(HWND Parent, WNDENUMPROC Func, LPARAM Param) {
    HWND p = Valid(Parent);
    if (p == nullptr || Func == nullptr) return false;
    // The result of the walk is dropped: stopping early is the callback's choice and not a
    // failure. EnumWindows answers true in that case too.
    EnumChildren(p, Func, Param);
    return true;
}

bool EnumWindows(WNDENUMPROC Func, LPARAM Param) {
    if (Func == nullptr) return false;
    std::vector<HWND> tops = TopLevels();
    for (HWND t : tops)
        if (Valid(t) != nullptr && !Func(t, Param)) break;
    return true;
}

bool MessageBeep(UINT Type) {
    if (MessageBeepHook) MessageBeepHook(Type);
    return true;
}

namespace {

// Guards the string table, so SetResourceString and LoadString may be called from different
// threads. LoadString copies the text out before it releases the lock.
std::mutex& StringTableLock() {
    static std::mutex lock;
    return lock;
}

std::unordered_map<UINT, std::string>& StringTable() {
    static std::unordered_map<UINT, std::string> table;
    return table;
}

} // namespace

void SetResourceString(UINT ID, const std::string& Text) {
    std::lock_guard<std::mutex> guard(StringTableLock());
    StringTable()[ID] = Text;
}

int LoadString(HINSTANCE, UINT ID, char* Buffer, int BufferMax) {
    std::lock_guard<std::mutex> guard(StringTableLock());
    auto it = StringTable().find(ID);
    // An unknown ID acts like an empty text: the buffer gets just the terminator and the result is
    // 0.
    return CopyToBuffer(it == StringTable().end() ? std::string() : it->second, Buffer, BufferMax);
}

HINSTANCE GetModuleHandle(const char* ModuleName) {
    // Any name that FindLibrary does not know yields the program's own instance, so the result is
    // not a test of whether a library is loaded.
    HMODULE lib = FindLibrary(ModuleName);
    return lib != nullptr ? lib : HInstance;
}

} // namespace Windows
