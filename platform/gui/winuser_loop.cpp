// The message loop: taking messages in the window manager's order (posted and input messages, then
// WM_PAINT, then WM_TIMER), dispatching, sending across threads, timers, and the main-thread
// dispatcher for calls handed over by worker threads.
#include "platform/gui/wininternal.h"

#include "platform/gui/paintmarks.h"

#include "platform/rtl/sysutils.h"
#include "platform/rtl/testclock.h"
#include "platform/rtl/thread.h"
#include "platform/rtl/winbase.h"

#include <QApplication>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>

using namespace Winint;

namespace {

using TClock = std::chrono::steady_clock;

struct TTimerEntry {
    HWND Wnd = nullptr;
    UINT_PTR Id = 0;
    uint32_t Elapse = 0;
    TIMERPROC Proc = nullptr;
    uint64_t Due = 0; // tick count (GetTickCount64) at which it falls due
    bool Internal = false;
    TInternalTimer InternalProc = nullptr;
    uintptr_t Data = 0;
    uint64_t Serial = 0; // creation order, for a deterministic order among timers due together
};

std::vector<TTimerEntry>& Timers() {
    static std::vector<TTimerEntry> v;
    return v;
}

uint64_t TimerSerial = 0;
UINT_PTR NextThreadTimerId = 0x7F00;

// The Qt side of the loop: a QObject on the window thread that posted calls and wake-ups target.
class TLoopAgent : public QObject {
public:
    TLoopAgent() {
        WakeTimer.setSingleShot(true);
        QObject::connect(&WakeTimer, &QTimer::timeout, this, [] {});
    }
    QTimer WakeTimer;
};

TLoopAgent* Agent = nullptr;
std::atomic<bool> WakePending{false};
QThread* WindowThread = nullptr;

class TDispatcher : public TMainThreadDispatcher {
public:
    void Post(std::function<void()> Call) override {
        TLoopAgent* a = Agent;
        if (a == nullptr) return;
        // The call runs inside Qt's event handling, which must not see an exception.
        QMetaObject::invokeMethod(
            a, [Call = std::move(Call)] { Guarded(Call); }, Qt::QueuedConnection);
    }
};

TDispatcher Dispatcher;

void PostWake() {
    if (WakePending.exchange(true)) return;
    TLoopAgent* a = Agent;
    if (a == nullptr) {
        WakePending = false;
        return;
    }
    QMetaObject::invokeMethod(
        a, [] { WakePending = false; }, Qt::QueuedConnection);
}

void (*ExceptionReporter)() = nullptr;

TClock::time_point LastQtPump;
unsigned PumpCounter = 0;

// Lets Qt turn window-system events into input messages. Called often, but throttled while posted
// messages keep the queue busy.
void PumpQt(bool Force) {
    if (!IsWindowThread()) return;
    auto now = TClock::now();
    if (!Force && ++PumpCounter % 64 != 0 && now - LastQtPump < std::chrono::milliseconds(5)) return;
    LastQtPump = now;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

TTimerEntry* NextDue(HWND Wnd, bool InternalToo) {
    TTimerEntry* best = nullptr;
    for (TTimerEntry& t : Timers()) {
        if (!InternalToo && t.Internal) continue;
        if (Wnd != nullptr && t.Wnd != Wnd) continue;
        if (best == nullptr || t.Due < best->Due || (t.Due == best->Due && t.Serial < best->Serial))
            best = &t;
    }
    return best;
}

// The timers' clock: the tick count, which follows the test clock while a test has it on.
uint64_t TimerNow() {
    return Windows::GetTickCount64();
}

// Runs the layer's own timers that are due.
void RunInternalTimers() {
    const uint64_t now = TimerNow();
    for (;;) {
        TTimerEntry* due = nullptr;
        for (TTimerEntry& t : Timers())
            if (t.Internal && t.Due <= now && (due == nullptr || t.Due < due->Due)) due = &t;
        if (due == nullptr) return;
        due->Due = now + due->Elapse;
        HWND w = due->Wnd;
        TInternalTimer proc = due->InternalProc;
        uintptr_t data = due->Data;
        Guarded([&] { proc(w, data); });
    }
}

bool AnyReady(HWND Wnd) {
    if (HasTranslatedChars() || Windows::QueuedCount() > 0) return true;
    if (FindPaintWindow(Wnd) != nullptr) return true;
    if (Thread::PendingSynchronizeCount() > 0) return true;
    const uint64_t now = TimerNow();
    for (const TTimerEntry& t : Timers())
        if (t.Due <= now) return true;
    return false;
}

std::map<std::string, UINT>& RegisteredMessages() {
    static std::map<std::string, UINT> m;
    return m;
}

// Whether the window timer (or thread timer, for a null window) Id still exists: a WM_TIMER taken before
// KillTimer is not delivered any more.
bool TimerAlive(HWND Wnd, UINT_PTR Id) {
    return std::any_of(Timers().begin(), Timers().end(),
                       [&](const TTimerEntry& t) { return !t.Internal && t.Wnd == Wnd && t.Id == Id; });
}

} // namespace

namespace Winint {

LRESULT SendUnmarked(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
    if (!IsWindowThread()) {
        // The window thread runs the call; the caller waits, as the platform makes it wait.
        LRESULT result = 0;
        TThread::Synchronize(nullptr, [&] { result = SendUnmarked(Wnd, Msg, WParam, LParam); });
        return result;
    }
    HWND w = Valid(Wnd);
    if (w == nullptr) return 0;
    return Windows::CallWindowProc(w->WndProc, w, Msg, WParam, LParam);
}

void EnsureStarted() {
    if (Agent != nullptr) return;
    if (QApplication::instance() == nullptr) {
        // On a Wayland desktop that also offers X (XWayland) the windows run on X: there the layer
        // places its pop-ups (menus, drop-down lists, hints) where it wants them. On Wayland alone they
        // open as pop-ups of their owner's window.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") &&
            !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") && !qEnvironmentVariableIsEmpty("DISPLAY"))
            qputenv("QT_QPA_PLATFORM", "xcb");
        static int argc = 1;
        static char name[] = "kelvor";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
    WindowThread = QApplication::instance()->thread();
    Agent = new TLoopAgent;
    Windows::SetWakeHook(PostWake);
    Thread::SetMainThreadDispatcher(&Dispatcher);
    // A change of the system colours reaches every window, as the window manager broadcasts it.
    Gdi::SetSysColorChangeHook([] { BroadcastToAll(WM_SYSCOLORCHANGE, 0, 0); });
    // What can be seen of the top-level windows follows the screens.
    Gdi::SetScreensChangeHook([] { PlaceAllSurfaces(); });
    RegisterSystemClasses();
    WatchScreens();
    WatchNativeInput();
    LastQtPump = TClock::now();
}

void BroadcastToAll(UINT Msg, WPARAM WParam, LPARAM LParam) {
    std::vector<HWND> all;
    std::function<void(HWND)> collect = [&](HWND W) {
        all.push_back(W);
        for (HWND c : W->Children)
            collect(c);
    };
    for (HWND t : TopLevels())
        collect(t);
    for (HWND w : all)
        if (Valid(w) != nullptr) Windows::SendMessage(w, Msg, WParam, LParam);
}

bool IsWindowThread() {
    return WindowThread == nullptr || QThread::currentThread() == WindowThread;
}

void SetExceptionReporter(void (*Reporter)()) {
    ExceptionReporter = Reporter;
}

void ReportEscaped() {
    if (ExceptionReporter != nullptr)
        ExceptionReporter();
    else
        WriteUnreported();
}

void WriteUnreported() {
    try {
        throw;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Kelvor: unhandled exception in a window procedure: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "Kelvor: unhandled exception in a window procedure\n");
    }
}

void WakeLoop() {
    if (Agent != nullptr) PostWake();
}

void RemoveTimersOf(HWND Wnd) {
    auto& v = Timers();
    v.erase(std::remove_if(v.begin(), v.end(),
                           [Wnd](const TTimerEntry& t) { return t.Wnd == Wnd && Wnd != nullptr; }),
            v.end());
}

void SetInternalTimer(HWND Wnd, uintptr_t Id, uint32_t Elapse, TInternalTimer Proc, uintptr_t Data) {
    KillInternalTimer(Wnd, Id);
    TTimerEntry t;
    t.Wnd = Wnd;
    t.Id = Id;
    t.Elapse = std::max<uint32_t>(Elapse, 1);
    t.Internal = true;
    t.InternalProc = Proc;
    t.Data = Data;
    t.Due = TimerNow() + t.Elapse;
    t.Serial = ++TimerSerial;
    Timers().push_back(t);
    WakeLoop();
}

std::optional<uint64_t> NextTimerDue() {
    TTimerEntry* t = NextDue(nullptr, true);
    if (t == nullptr) return std::nullopt;
    return t->Due;
}

void KillInternalTimer(HWND Wnd, uintptr_t Id) {
    auto& v = Timers();
    v.erase(std::remove_if(v.begin(), v.end(),
                           [&](const TTimerEntry& t) { return t.Internal && t.Wnd == Wnd && t.Id == Id; }),
            v.end());
}

} // namespace Winint

namespace Windows {

UINT_PTR SetTimer(HWND Wnd, UINT_PTR IDEvent, UINT Elapse, TIMERPROC Proc) {
    EnsureStarted();
    HWND w = nullptr;
    if (Wnd != nullptr) {
        w = Valid(Wnd);
        if (w == nullptr) return 0;
    }
    // A timer set (or set again, which restarts it) is a change a paint never makes.
    Paintcheck::Changing(w, "SetTimer");
    // Intervals below the platform's minimum of 10 ms are raised to it.
    uint32_t elapse = std::max<uint32_t>(Elapse, 10);
    auto& v = Timers();
    UINT_PTR id = IDEvent;
    if (w == nullptr) {
        // A thread timer: an existing id is replaced, otherwise a new id is given.
        auto it = std::find_if(v.begin(), v.end(), [&](const TTimerEntry& t) {
            return !t.Internal && t.Wnd == nullptr && t.Id == IDEvent && IDEvent != 0;
        });
        if (it == v.end()) id = ++NextThreadTimerId;
    }
    for (TTimerEntry& t : v) {
        if (!t.Internal && t.Wnd == w && t.Id == id) {
            t.Elapse = elapse;
            t.Proc = Proc;
            t.Due = TimerNow() + elapse;
            return w != nullptr ? (IDEvent != 0 ? IDEvent : 1) : id;
        }
    }
    TTimerEntry t;
    t.Wnd = w;
    t.Id = id;
    t.Elapse = elapse;
    t.Proc = Proc;
    t.Due = TimerNow() + elapse;
    t.Serial = ++TimerSerial;
    v.push_back(t);
    WakeLoop();
    return w != nullptr ? (IDEvent != 0 ? IDEvent : 1) : id;
}

bool KillTimer(HWND Wnd, UINT_PTR IDEvent) {
    auto& v = Timers();
    auto it = std::find_if(v.begin(), v.end(), [&](const TTimerEntry& t) {
        return !t.Internal && t.Wnd == Wnd && t.Id == IDEvent;
    });
    if (it == v.end()) return false;
    Paintcheck::Changing(Wnd, "KillTimer");
    v.erase(it);
    // A WM_TIMER already queued for it is not delivered any more.
    return true;
}

} // namespace Windows

namespace {

bool PeekNextMessage(MSG& Msg, HWND Wnd, UINT MsgFilterMin, UINT MsgFilterMax, UINT RemoveMsg) {
    bool remove = (RemoveMsg & PM_REMOVE) != 0;
    PumpQt(Windows::QueuedCount() == 0);
    if (TakeTranslatedChar(Msg, Wnd, MsgFilterMin, MsgFilterMax, remove)) return true;
    if (Windows::PeekMessage(Msg, Wnd, MsgFilterMin, MsgFilterMax, RemoveMsg)) return true;
    if (!IsWindowThread()) return false;
    auto inRange = [&](UINT m) {
        return (MsgFilterMin == 0 && MsgFilterMax == 0) || (m >= MsgFilterMin && m <= MsgFilterMax);
    };
    if (inRange(WM_PAINT)) {
        HWND p = FindPaintWindow(Wnd);
        if (p != nullptr) {
            Msg = MSG{};
            Msg.hwnd = p;
            Msg.message = WM_PAINT;
            Msg.time = Windows::GetTickCount();
            return true;
        }
    }
    if (remove) RunInternalTimers();
    if (inRange(WM_TIMER)) {
        TTimerEntry* t = NextDue(Wnd, false);
        if (t != nullptr && t->Due <= TimerNow()) {
            Msg = MSG{};
            Msg.hwnd = t->Wnd;
            Msg.message = WM_TIMER;
            Msg.wParam = t->Id;
            Msg.lParam = reinterpret_cast<LPARAM>(t->Proc);
            Msg.time = Windows::GetTickCount();
            if (remove) t->Due = TimerNow() + t->Elapse;
            return true;
        }
    }
    return false;
}

} // namespace

namespace Windows {

bool PeekMessageEx(MSG& Msg, HWND Wnd, UINT MsgFilterMin, UINT MsgFilterMax, UINT RemoveMsg) {
    EnsureStarted();
    if (!PeekNextMessage(Msg, Wnd, MsgFilterMin, MsgFilterMax, RemoveMsg)) return false;
    // The key state (and the message time) follow the messages as they are taken, whoever handles them
    // afterwards.
    if ((RemoveMsg & PM_REMOVE) != 0) UpdateStateFromMessage(Msg);
    return true;
}

void WaitMessageEx(uint32_t TimeoutMs) {
    EnsureStarted();
    if (!IsWindowThread()) {
        Windows::WaitMessage(TimeoutMs == 0xFFFFFFFFu ? 100 : TimeoutMs);
        return;
    }
    if (AnyReady(nullptr)) return;
    int64_t wait = TimeoutMs == 0xFFFFFFFFu ? -1 : static_cast<int64_t>(TimeoutMs);
    // On the test clock no timer falls due by waiting: only AdvanceTime makes them due.
    TTimerEntry* t = Testclock::Active() ? nullptr : NextDue(nullptr, true);
    if (t != nullptr) {
        const uint64_t now = TimerNow();
        int64_t ms = t->Due > now ? static_cast<int64_t>(t->Due - now) + 1 : 0;
        if (wait < 0 || ms < wait) wait = ms;
    }
    if (wait == 0) return;
    if (wait > 0) Agent->WakeTimer.start(static_cast<int>(std::min<int64_t>(wait, 1 << 30)));
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    LastQtPump = TClock::now();
    Agent->WakeTimer.stop();
}

bool GetMessageEx(MSG& Msg, HWND Wnd, UINT MsgFilterMin, UINT MsgFilterMax) {
    for (;;) {
        if (PeekMessageEx(Msg, Wnd, MsgFilterMin, MsgFilterMax, PM_REMOVE)) return Msg.message != WM_QUIT;
        WaitMessageEx();
    }
}

LRESULT DispatchMessage(const MSG& Msg) {
    if (Msg.message == WM_TIMER && Msg.lParam != 0) {
        auto proc = reinterpret_cast<TIMERPROC>(Msg.lParam);
        // A timer procedure has no window procedure around it to take what it raises.
        if (TimerAlive(Msg.hwnd, Msg.wParam))
            Guarded([&] { proc(Msg.hwnd, WM_TIMER, Msg.wParam, GetTickCount()); });
        return 0;
    }
    HWND w = Valid(Msg.hwnd);
    if (w == nullptr) return 0;
    if (Msg.message == WM_TIMER && !TimerAlive(w, Msg.wParam)) return 0;
    if (IsScrollTracking(w) && TrackScrollInput(w, Msg.message, Msg.wParam, Msg.lParam)) return 0;
    if (TrackMoveSizeInput(w, Msg.message, Msg.wParam, Msg.lParam)) return 0;
    if (Msg.message == WM_PAINT) return SendPaint(w);
    return CallWindowProc(w->WndProc, w, Msg.message, Msg.wParam, Msg.lParam);
}

LRESULT SendMessage(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
    if (!IsWindowThread()) {
        // The window thread runs the call; the caller waits, as the platform makes it wait.
        LRESULT result = 0;
        TThread::Synchronize(nullptr, [&] { result = SendMessage(Wnd, Msg, WParam, LParam); });
        return result;
    }
    // Text and a font sent to a window change what it shows: marked as Perform marks them on a control.
    if (Msg == WM_SETTEXT || Msg == WM_SETFONT)
        if (HWND w = Valid(Wnd); w != nullptr)
            Paintcheck::Changing(w, Msg == WM_SETTEXT ? "WM_SETTEXT" : "WM_SETFONT");
    return SendUnmarked(Wnd, Msg, WParam, LParam);
}

LRESULT CallWindowProc(WNDPROC Proc, HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
    if (Proc == nullptr) return 0;
    if (((Msg == WM_PAINT && WParam == 0) || Msg == WM_PRINT || Msg == WM_PRINTCLIENT) &&
        Winint::LayOutBeforePaintHook != nullptr)
        Winint::LayOutBeforePaintHook(Wnd, Msg);
    if ((Msg == WM_NCPAINT || (Msg == WM_PAINT && WParam == 0)) && Winint::PaintsMenu(Wnd, Msg))
        Winint::LayOutMenus();
    if constexpr (Paintcheck::Enabled) {
        if (const char* paint = Paintcheck::PaintMessageName(Msg, WParam)) {
            Paintcheck::TPaintScope painting(Wnd, nullptr, paint);
            return Proc(Wnd, Msg, WParam, LParam);
        }
    }
    return Proc(Wnd, Msg, WParam, LParam);
}

bool InSendMessage() {
    return false;
}

UINT RegisterWindowMessage(const char* Name) {
    if (Name == nullptr || *Name == 0) return 0;
    std::string key = Sysutils::UpperCase(Name);
    auto& m = RegisteredMessages();
    auto it = m.find(key);
    if (it != m.end()) return it->second;
    UINT id = 0xC000 + static_cast<UINT>(m.size());
    if (id > 0xFFFF) return 0;
    m[key] = id;
    return id;
}

} // namespace Windows
