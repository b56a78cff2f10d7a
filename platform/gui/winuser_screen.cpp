// The screens of the desktop: kept up to date from the window system, and the monitor functions.
#include "platform/gui/wininternal.h"

#include <QGuiApplication>
#include <QScreen>

#include <climits>

using namespace Winint;
using namespace Types;

namespace {

// Monitor handles are the screen's position in the list plus one, so that a handle is never null.
HMONITOR HandleOf(size_t Index) {
    // Screen 0 becomes handle 1; GetMonitorInfo subtracts the one again, so both must change
    // together.
    return reinterpret_cast<HMONITOR>(static_cast<uintptr_t>(Index + 1));
}

// The index of the screen nearest to a point (by the distance from the point to the screen).
size_t NearestScreen(const std::vector<Gdi::TScreenDesc>& Screens, TPoint P) {
    size_t best = 0;
    int64_t bestDist = INT64_MAX;
    for (size_t i = 0; i < Screens.size(); ++i) {
        const TRect& b = Screens[i].Bounds;
        // Right and Bottom lie just outside the screen, hence the + 1: with bounds 0 to 1920, x =
        // 1919 gives 0, x = 1920 gives 1 and x = -5 gives 5.
        int64_t dx = P.X < b.Left ? b.Left - P.X : P.X >= b.Right ? P.X - b.Right + 1 : 0;
        int64_t dy = P.Y < b.Top ? b.Top - P.Y : P.Y >= b.Bottom ? P.Y - b.Bottom + 1 : 0;
        // Squared distances order the same as real ones, so no root is needed; in 64 bits, since
        // 50000 squared already exceeds a 32-bit int.
        int64_t d = dx * dx + dy * dy;
        // Strictly less, so at equal distance the lower index wins.
        if (d < bestDist) {
            bestDist = d;
            best = i;
        }
    }
    return best;
}

// The answer when no screen is hit: any flag other than the two tested gives null, and Near counts
// only for the nearest screen.
HMONITOR Fallback(const std::vector<Gdi::TScreenDesc>& Screens, TPoint Near, DWORD Flags) {
    if (Flags == MONITOR_DEFAULTTOPRIMARY) return HandleOf(0);
    if (Flags == MONITOR_DEFAULTTONEAREST) return HandleOf(NearestScreen(Screens, Near));
    return nullptr;
}

TRect OfQRect(const QRect& R) {
    return Bounds(R.x(), R.y(), R.width(), R.height());
}

} // namespace

namespace Winint {

// The first call fixes the answer for good, so it must come after the QGuiApplication is created;
// until then the platform name is empty and would pass as real.
bool RealWindowSystem() {
    static const bool real = [] {
        QString p = QGuiApplication::platformName();
        return p != QLatin1String("offscreen") && p != QLatin1String("minimal");
    }();
    return real;
}

// The primary screen must go in first, because Fallback and GetMonitorInfo take index 0 (handle 1)
// as the primary.
void SyncScreens() {
    if (!RealWindowSystem()) return;
    std::vector<Gdi::TScreenDesc> v;
    QScreen* primary = QGuiApplication::primaryScreen();
    if (primary != nullptr)
        v.push_back({OfQRect(primary->geometry()), OfQRect(primary->availableGeometry())});
    for (QScreen* s : QGuiApplication::screens())
        if (s != primary) v.push_back({OfQRect(s->geometry()), OfQRect(s->availableGeometry())});
    Gdi::SetSystemScreens(std::move(v));
}

// Call it once, with the application object in place: a second call would connect everything
// again.
void WatchScreens() {
    if (!RealWindowSystem()) return;
    auto* app = static_cast<QGuiApplication*>(QGuiApplication::instance());
    auto watch = [](QScreen* S) {
        // Qt drops these connections when the screen object is destroyed, so removal needs no
        // disconnect.
        QObject::connect(S, &QScreen::geometryChanged, [] { Guarded(SyncScreens); });
        QObject::connect(S, &QScreen::availableGeometryChanged, [] { Guarded(SyncScreens); });
    };
    for (QScreen* s : QGuiApplication::screens())
        watch(s);
    QObject::connect(app, &QGuiApplication::screenAdded, [watch](QScreen* S) {
        watch(S);
        Guarded(SyncScreens);
    });
    QObject::connect(app, &QGuiApplication::screenRemoved, [] { Guarded(SyncScreens); });
    QObject::connect(app, &QGuiApplication::primaryScreenChanged, [] { Guarded(SyncScreens); });
    // The signals report only later changes, so the list is filled here first.
    SyncScreens();
}

TRect WorkAreaAt(TPoint Point) {
    MONITORINFO mi;
    Windows::GetMonitorInfo(Windows::MonitorFromPoint(Point, MONITOR_DEFAULTTONEAREST), mi);
    return mi.rcWork;
}

} // namespace Winint

namespace Windows {

// Where screens overlap, as mirrored ones do, the lowest index wins.
HMONITOR MonitorFromPoint(TPoint Point, DWORD Flags) {
    std::vector<Gdi::TScreenDesc> screens = Gdi::Screens();
    for (size_t i = 0; i < screens.size(); ++i)
        if (PtInRect(screens[i].Bounds, Point)) return HandleOf(i);
    return Fallback(screens, Point, Flags);
}

HMONITOR MonitorFromRect(const TRect& Rect, DWORD Flags) {
    std::vector<Gdi::TScreenDesc> screens = Gdi::Screens();
    size_t best = 0;
    int64_t bestArea = 0;
    for (size_t i = 0; i < screens.size(); ++i) {
        TRect r;
        if (!IntersectRect(r, screens[i].Bounds, Rect)) continue;
        // Widened before multiplying, so the product cannot overflow int.
        int64_t area = static_cast<int64_t>(r.Width()) * r.Height();
        if (area > bestArea) {
            bestArea = area;
            best = i;
        }
    }
    if (bestArea > 0) return HandleOf(best);
    // Without any overlap the centre decides: Left 2000 and Right 2200 give x = 2100.
    return Fallback(screens, TPoint{(Rect.Left + Rect.Right) / 2, (Rect.Top + Rect.Bottom) / 2}, Flags);
}

HMONITOR MonitorFromWindow(HWND Wnd, DWORD Flags) {
    HWND w = Valid(Wnd);
    // An invalid window yields the primary screen even when the nearest is asked for.
    if (w == nullptr) return Flags == MONITOR_DEFAULTTONULL ? nullptr : HandleOf(0);
    HWND top = TopLevelOf(w);
    // A minimised window belongs to the screen it is restored on.
    TRect r = top->Minimized ? top->NormalRect : top->WindowRect;
    // A child window is judged by its own rectangle, not its top-level window's.
    if (w != top) GetWindowRect(w, r);
    return MonitorFromRect(r, Flags);
}

bool GetMonitorInfo(HMONITOR Monitor, MONITORINFO& Info) {
    std::vector<Gdi::TScreenDesc> screens = Gdi::Screens();
    auto index = reinterpret_cast<uintptr_t>(Monitor);
    // Null and handles beyond the current list fail, leaving Info untouched.
    if (index == 0 || index > screens.size()) return false;
    const Gdi::TScreenDesc& s = screens[index - 1];
    Info.rcMonitor = s.Bounds;
    Info.rcWork = s.WorkArea;
    Info.dwFlags = index == 1 ? MONITORINFOF_PRIMARY : 0;
    return true;
}

bool EnumDisplayMonitors(HDC, const TRect* Clip, MONITORENUMPROC Proc, LPARAM Data) {
    if (Proc == nullptr) return false;
    std::vector<Gdi::TScreenDesc> screens = Gdi::Screens();
    for (size_t i = 0; i < screens.size(); ++i) {
        // A fresh copy for each screen, cut down to Clip if given; the callback receives this
        // part, and screens outside Clip are skipped.
        TRect r = screens[i].Bounds;
        if (Clip != nullptr && !IntersectRect(r, r, *Clip)) continue;
        // A callback returning false ends the enumeration, yet the result is still true.
        if (!Proc(HandleOf(i), nullptr, &r, Data)) break;
    }
    return true;
}

} // namespace Windows
