/*
 * Runs the GUI layer inside a test process, feeds it synthetic input and turns what its windows
 * hold or show into plain pixel arrays. StartHeadless comes first, because Qt reads the
 * environment when the application object is built. Mouse, wheel, key and drag functions build a
 * Qt event and send it straight to the top-level widget, so it is handled before the call returns;
 * PostMouse and PostKey only queue a message, which waits for one of the pump functions. Pixels
 * come either from the layer's own surfaces or from a grab of the window system's screen, and both
 * pass through FromImage. Handles are resolved first, and one without a window or widget gives an
 * empty result or does nothing.
 */
#include "platform/gui/testsupport.h"

#include "platform/gui/controls.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/forms.h"
#include "platform/gui/wininternal.h"
#include "platform/rtl/testclock.h"

#include <QApplication>
#include <QDropEvent>
#include <QGuiApplication>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QStyleHints>
#include <QUrl>
#include <QWheelEvent>
#include <QWindow>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <xcb/xcb.h>

// The header repeats Qt's numbers so that tests can use them without Qt's headers. These samples
// stop the build if the two drift apart; a code not named here is not compared.
static_assert(GuiTest::QtKeys::Escape == Qt::Key_Escape && GuiTest::QtKeys::Menu == Qt::Key_Menu &&
                  GuiTest::QtKeys::F12 == Qt::Key_F12 && GuiTest::QtKeys::Enter == Qt::Key_Enter,
              "key codes must match the window system's");
static_assert(GuiTest::ShiftModifier == Qt::ShiftModifier && GuiTest::KeypadModifier == Qt::KeypadModifier,
              "modifier flags must match the window system's");

namespace GuiTest {

// Each call installs the two hooks again, so calling this after a test has set its own answers
// replaces them.
void StartHeadless(int& argc, char** argv) {
    // Must be set before the QApplication below is built, because its constructor chooses the
    // platform plugin.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (std::getenv("XDG_RUNTIME_DIR") == nullptr) {
        // One private folder per user, shared by every test process: the window system only needs it
        // to exist, and a folder per process would be left behind by every process that ends abruptly.
        const std::string dir = "/tmp/kelvor-runtime-" + std::to_string(getuid());
        ::mkdir(dir.c_str(), 0700);
        struct stat st {};
        // mkdir's result is ignored, since the folder usually exists already; this test decides
        // instead. lstat does not follow a symbolic link, so a link fails S_ISDIR. The variable is
        // set only for a real folder of this user with mode exactly 0700; otherwise it stays
        // unset.
        if (::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() &&
            (st.st_mode & 0777) == 0700)
            setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    }
    if (QApplication::instance() == nullptr) {
        // Held by pointer and never deleted, so no QApplication destructor runs among the static
        // destructors at exit.
        static QApplication* app = new QApplication(argc, argv);
        (void)app;
    }
    Winint::EnsureStarted();
    // Steady carets keep pixel tests independent of timing.
    Windows::SetCaretBlinkTime(0xFFFFFFFFu);
    // Nobody answers boxes and dialogs in a headless test: unless a test injects its own answers, a box
    // is answered with its default button (and reported) and a common dialog is cancelled.
    Windows::MessageBoxHook = [](const Windows::TMessageBoxRequest& Request) {
        std::fprintf(stderr, "[message box] %s: %s\n", Request.Caption.c_str(), Request.Text.c_str());
        return Request.DefaultAnswer;
    };
    Dialogs::DialogHook = [](TCommonDialog*) { return false; };
}

void StartHeadlessOnce(const char* ProgramName) {
    // The initialiser of a function-local static runs once, even with several threads calling, so
    // the name given by a later call is ignored.
    static const bool started = [ProgramName] {
        // QApplication keeps references to argc and argv for its whole life, so the name, the
        // count and the array must all be static. Locals would dangle once the lambda returned.
        static std::string name = ProgramName;
        static int argc = 1;
        static char* argv[] = {name.data(), nullptr};
        StartHeadless(argc, argv);
        return true;
    }();
    (void)started;
}

// Stops after two rounds in a row without a message, since DoMouseIdle or Qt's events may cause
// new messages after the queue was drained. If round one handles 3 messages and the next two none,
// idleRounds goes 0, 1, 2 and the result is 3. At MaxMessages it returns even if messages still
// wait, which ends a loop that keeps posting to itself.
int PumpUntilIdle(int MaxMessages) {
    Winint::EnsureStarted();
    int n = 0;
    MSG msg;
    for (int idleRounds = 0; idleRounds < 2 && n < MaxMessages;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        bool any = false;
        while (n < MaxMessages && Forms::Application->ProcessMessage(msg)) {
            ++n;
            any = true;
        }
        Forms::Application->DoMouseIdle();
        if (any)
            idleRounds = 0;
        else
            ++idleRounds;
    }
    return n;
}

void PumpFor(uint32_t Milliseconds) {
    Winint::EnsureStarted();
    // With the test clock active no real time is spent: the clock jumps first, so that the pump
    // afterwards sees the timers that have become due.
    if (Testclock::Active()) {
        Testclock::AdvanceTime(Milliseconds);
        PumpUntilIdle();
        return;
    }
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(Milliseconds);
    MSG msg;
    while (std::chrono::steady_clock::now() < end) {
        while (Forms::Application->ProcessMessage(msg)) {
        }
        auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now())
                .count();
        // The cast to milliseconds truncates, so with 0.6 ms remaining left is 0 and the loop ends
        // here instead of asking for a wait of zero.
        if (left <= 0) break;
        Windows::WaitMessageEx(static_cast<uint32_t>(left));
    }
    PumpUntilIdle();
}

// The limit runs on the real steady clock even while the test clock is active. Done is tested
// before the deadline, so it is evaluated at least once, even with LimitMs 0, and a condition that
// comes true in the last round still counts.
bool PumpUntil(const std::function<bool()>& Done, uint32_t LimitMs) {
    Winint::EnsureStarted();
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(LimitMs);
    for (;;) {
        PumpUntilIdle();
        if (Done()) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        // Waits in short slices, so that a change made by another thread or process is noticed
        // even if it posts no message here.
        Windows::WaitMessageEx(10);
    }
}

void ShowAndPaint(TWinControl* Control) {
    Control->SetVisible(true);
    PumpUntilIdle();
}

// Area is clipped to this image only: with Width 8, an area from -5 to 10 covers x 0 to 7. Other
// is read at the same points, so a smaller Other makes At throw.
int TPixels::CountDifferent(const TPixels& Other, const TRect& Area) const {
    int n = 0;
    for (int y = std::max(Area.Top, 0); y < std::min(Area.Bottom, Height); ++y)
        for (int x = std::max(Area.Left, 0); x < std::min(Area.Right, Width); ++x)
            if (At(x, y) != Other.At(x, y)) ++n;
    return n;
}

TPixels TPixels::Crop(const TRect& Area) const {
    TPixels r;
    int l = std::clamp(Area.Left, 0, Width), t = std::clamp(Area.Top, 0, Height);
    // Using l and t as lower bounds keeps the size from going negative. With Width 100 and an area
    // from 120 to 150, l and rr both become 100 and the result is 0 wide; an inverted area ends
    // the same way.
    int rr = std::clamp(Area.Right, l, Width), b = std::clamp(Area.Bottom, t, Height);
    r.Width = rr - l;
    r.Height = b - t;
    r.Data.reserve(static_cast<size_t>(r.Width) * static_cast<size_t>(r.Height));
    for (int y = t; y < b; ++y)
        for (int x = l; x < rr; ++x)
            r.Data.push_back(At(x, y));
    return r;
}

namespace {

TPixels FromImage(const QImage& Image) {
    TPixels p;
    QImage img = Image.format() == QImage::Format_RGB32 ? Image : Image.convertToFormat(QImage::Format_RGB32);
    p.Width = img.width();
    p.Height = img.height();
    p.Data.resize(static_cast<size_t>(p.Width) * static_cast<size_t>(p.Height));
    for (int y = 0; y < p.Height; ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(img.constScanLine(y));
        // The top byte of an RGB32 pixel carries no colour. Clearing it turns 0xFF336699 into
        // 0x00336699, so that pixels compare equal by colour alone and match the format TPixels
        // promises.
        for (int x = 0; x < p.Width; ++x)
            p.Data[static_cast<size_t>(y) * static_cast<size_t>(p.Width) + static_cast<size_t>(x)] =
                row[x] & 0x00FFFFFFu;
    }
    return p;
}

// Accepts a child's handle too, because it climbs to the top-level window first. Null when there
// is no such window or it has no widget.
QWidget* TopWidget(HWND TopLevel) {
    HWND w = Winint::TopLevelOf(TopLevel);
    return w != nullptr ? w->Widget : nullptr;
}

// sendEvent is synchronous and does not take ownership, which is why callers can pass an event
// that lives on their stack.
void Deliver(HWND TopLevel, QEvent* Event) {
    QWidget* w = TopWidget(TopLevel);
    if (w != nullptr) QCoreApplication::sendEvent(w, Event);
}

void MouseEvent(HWND TopLevel, QEvent::Type Type, int X, int Y, Qt::MouseButton Button, uint32_t Buttons,
                uint32_t Modifiers, uint64_t TimeMs) {
    QWidget* w = TopWidget(TopLevel);
    if (w == nullptr) return;
    // The widget starts where the desktop's frame ends.
    QPoint off = Winint::WidgetOffset(Winint::TopLevelOf(TopLevel));
    // Tests give window coordinates, Qt wants widget coordinates. With a widget offset of (4, 24),
    // the point (10, 30) becomes (6, 6).
    QPointF local(X - off.x(), Y - off.y());
    QMouseEvent e(Type, local, w->mapToGlobal(local), Button,
                  Qt::MouseButtons::fromInt(static_cast<int>(Buttons)),
                  Qt::KeyboardModifiers::fromInt(static_cast<int>(Modifiers)));
    e.setTimestamp(TimeMs);
    QCoreApplication::sendEvent(w, &e);
}

} // namespace

// WindowRect carries the window's position as well, so only its size is used and the whole window
// starts at 0, 0. ClientRect is passed as it stands.
TPixels ReadWindow(HWND Wnd, bool ClientOnly) {
    HWND w = Winint::Valid(Wnd);
    if (w == nullptr) return TPixels{};
    return ReadWindowArea(w, ClientOnly ? w->ClientRect
                                        : Types::Rect(0, 0, w->WindowRect.Width(), w->WindowRect.Height()));
}

TPixels ReadWindowArea(HWND Wnd, const TRect& Area) {
    HWND w = Winint::Valid(Wnd);
    if (w == nullptr || Types::IsRectEmpty(Area)) return TPixels{};
    QRect area = Winint::ToQ(Area);
    QImage img(area.size(), QImage::Format_RGB32);
    img.fill(0xFF000000u);
    // Surface holds just the Retained part, with its first pixel at Retained's top-left. If Area
    // starts at (30, 15) and Retained at (20, 10), drawing goes to (0, 0) of the result and reads
    // from (10, 5) of Surface. What lies outside Retained keeps the black fill.
    QRect seen = area & w->Retained;
    if (!seen.isEmpty()) {
        QPainter p(&img);
        // Source mode copies the pixels as they are instead of blending them with the black below.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(seen.topLeft() - area.topLeft(), w->Surface, seen.translated(-w->Retained.topLeft()));
    }
    return FromImage(img);
}

TRect RetainedArea(HWND Wnd) {
    HWND w = Winint::Valid(Wnd);
    return w != nullptr ? Winint::FromQ(w->Retained) : TRect{};
}

// Recurses through the children, so the sum covers the whole subtree; an overlay is counted at the
// window that has one.
uint64_t SurfaceBytes(HWND Wnd) {
    HWND w = Winint::Valid(Wnd);
    if (w == nullptr) return 0;
    uint64_t n = static_cast<uint64_t>(w->Surface.sizeInBytes());
    if (w->Overlay) n += static_cast<uint64_t>(w->Overlay->Delta.sizeInBytes());
    for (HWND c : w->Children)
        n += SurfaceBytes(c);
    return n;
}

TPixels ReadScreen(HWND TopLevel) {
    HWND top = Winint::TopLevelOf(TopLevel);
    if (top == nullptr) return TPixels{};
    return FromImage(Winint::Compose(top, true));
}

void ReadWindow(HWND Wnd, TBitmap& Bitmap, bool ClientOnly) {
    TPixels p = ReadWindow(Wnd, ClientOnly);
    // The format must be set before the rows are written, because each one is filled as 32-bit
    // values. An invalid window gives a 0 x 0 bitmap.
    Bitmap.SetPixelFormat(pf32bit);
    Bitmap.SetSize(p.Width, p.Height);
    for (int y = 0; y < p.Height; ++y) {
        auto* row = static_cast<uint32_t*>(Bitmap.ScanLine(y));
        for (int x = 0; x < p.Width; ++x)
            row[x] = p.At(x, y);
    }
    Bitmap.SetModified(true);
}

bool SavePng(const TPixels& Pixels, const std::string& FileName) {
    if (Pixels.Width <= 0 || Pixels.Height <= 0) return false;
    QImage img(Pixels.Width, Pixels.Height, QImage::Format_RGB32);
    for (int y = 0; y < Pixels.Height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(img.scanLine(y));
        // TPixels keeps the top byte at 0, while RGB32 expects 0xFF there, so it is put back.
        for (int x = 0; x < Pixels.Width; ++x)
            row[x] = 0xFF000000u | Pixels.At(x, y);
    }
    return img.save(QString::fromStdString(FileName), "PNG");
}

TPixels GrabRealWindow(HWND TopLevel) {
    QWidget* w = TopWidget(TopLevel);
    if (w == nullptr || w->windowHandle() == nullptr) return TPixels{};
    QScreen* screen = w->windowHandle()->screen();
    if (screen == nullptr) return TPixels{};
    HWND top = Winint::TopLevelOf(TopLevel);
    QPixmap shot;
    // A framed window is cut out of the screen by its WindowRect, as grabbing the widget alone
    // would lose the frame. Whatever covers the window on the screen then appears in the picture
    // too.
    if (top->NativeFrame) {
        // The window with the desktop's frame around it, as the screen shows it.
        const TRect& r = top->WindowRect;
        shot = screen->grabWindow(0, r.Left, r.Top, r.Width(), r.Height());
    } else {
        shot = screen->grabWindow(w->winId());
    }
    if (shot.isNull()) return TPixels{};
    return FromImage(shot.toImage());
}

TPixels GrabScreen() {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr || !Winint::RealWindowSystem()) return TPixels{};
    QPixmap shot = screen->grabWindow(0);
    return shot.isNull() ? TPixels{} : FromImage(shot.toImage());
}

bool WatchingDesktopFrame(HWND TopLevel) {
    HWND top = Winint::TopLevelOf(TopLevel);
    return top != nullptr && top->FrameWatches > 0;
}

// winId makes Qt create the native window if the widget has none yet, so asking can itself bring
// one into being.
uint64_t NativeWindowId(HWND TopLevel) {
    QWidget* w = TopWidget(TopLevel);
    return w != nullptr ? static_cast<uint64_t>(w->winId()) : 0;
}

std::u16string WindowTitle(HWND TopLevel) {
    QWidget* w = TopWidget(TopLevel);
    return w != nullptr ? Winint::WideOfQt(w->windowTitle()) : std::u16string();
}

// Frame is filled as soon as the window has a native frame, even when the answer is still false
// because the widths are not known. Without a native frame it is left untouched.
bool DesktopFrame(HWND TopLevel, TRect& Frame) {
    HWND top = Winint::TopLevelOf(TopLevel);
    if (top == nullptr || !top->NativeFrame) return false;
    Frame = top->Frame;
    return top->FrameKnown;
}

// Qt's held buttons include the one just pressed but not the one just released, so Button is
// passed twice here and the release passes 0. Other buttons held at the same time cannot be
// expressed.
void QtMousePress(HWND TopLevel, int X, int Y, uint32_t Button, uint32_t Modifiers, uint64_t TimeMs) {
    MouseEvent(TopLevel, QEvent::MouseButtonPress, X, Y, static_cast<Qt::MouseButton>(Button), Button,
               Modifiers, TimeMs);
}

void QtMouseRelease(HWND TopLevel, int X, int Y, uint32_t Button, uint32_t Modifiers, uint64_t TimeMs) {
    MouseEvent(TopLevel, QEvent::MouseButtonRelease, X, Y, static_cast<Qt::MouseButton>(Button), 0, Modifiers,
               TimeMs);
}

void QtMouseMove(HWND TopLevel, int X, int Y, uint32_t Buttons, uint32_t Modifiers) {
    MouseEvent(TopLevel, QEvent::MouseMove, X, Y, Qt::NoButton, Buttons, Modifiers, 0);
}

void QtMouseClick(HWND TopLevel, int X, int Y, uint32_t Button, uint64_t TimeMs) {
    QtMousePress(TopLevel, X, Y, Button, 0, TimeMs);
    QtMouseRelease(TopLevel, X, Y, Button, 0, TimeMs);
}

TQtDrag::TQtDrag() : FMime(new QMimeData) {}

// FMime is a void pointer so that the header stays free of Qt types; without the cast the
// QMimeData destructor would not run.
TQtDrag::~TQtDrag() {
    delete static_cast<QMimeData*>(FMime);
}

// The length is passed explicitly, so zero bytes inside the data survive.
void TQtDrag::SetData(const std::string& MimeType, const std::string& Bytes) {
    static_cast<QMimeData*>(FMime)->setData(QString::fromStdString(MimeType),
                                            QByteArray(Bytes.data(), static_cast<qsizetype>(Bytes.size())));
}

void TQtDrag::SetText(const std::u16string& Text) {
    static_cast<QMimeData*>(FMime)->setText(Winint::QtOfWide(Text));
}

void TQtDrag::SetFiles(const std::vector<std::string>& Paths) {
    QList<QUrl> urls;
    for (const std::string& p : Paths)
        urls.push_back(QUrl::fromLocalFile(QString::fromStdString(p)));
    static_cast<QMimeData*>(FMime)->setUrls(urls);
}

void TQtDrag::SetImage(int Width, int Height, uint32_t Rgb) {
    QImage img(Width, Height, QImage::Format_RGB32);
    // fromRgb ignores the alpha bits, so 0x00FF0000 gives opaque red.
    img.fill(QColor::fromRgb(Rgb));
    static_cast<QMimeData*>(FMime)->setImageData(img);
}

std::vector<std::pair<std::string, std::string>> DragMimeOf(IDataObject* Data) {
    // The QMimeData made here belongs to this function; its contents are copied into the result
    // before it is freed.
    std::unique_ptr<QMimeData> mime(Winint::MimeOfDataObject(Data));
    std::vector<std::pair<std::string, std::string>> r;
    for (const QString& f : mime->formats()) {
        const QByteArray b = mime->data(f);
        r.emplace_back(f.toStdString(), std::string(b.constData(), static_cast<size_t>(b.size())));
    }
    return r;
}

namespace {

uint32_t SendDrag(HWND TopLevel, QEvent::Type Type, int X, int Y, const TQtDrag& Drag, void* Mime) {
    QWidget* w = TopWidget(TopLevel);
    if (w == nullptr) return 0;
    QPoint off = Winint::WidgetOffset(Winint::TopLevelOf(TopLevel));
    QPoint local(X - off.x(), Y - off.y());
    const auto actions = static_cast<Qt::DropActions>(Drag.Actions);
    const auto buttons = static_cast<Qt::MouseButtons>(Drag.Buttons);
    const auto modifiers = static_cast<Qt::KeyboardModifiers>(Drag.Modifiers);
    const auto* mime = static_cast<const QMimeData*>(Mime);
    std::unique_ptr<QDropEvent> e;
    if (Type == QEvent::DragEnter)
        e = std::make_unique<QDragEnterEvent>(local, actions, mime, buttons, modifiers);
    else if (Type == QEvent::DragMove)
        e = std::make_unique<QDragMoveEvent>(local, actions, mime, buttons, modifiers);
    else
        e = std::make_unique<QDropEvent>(QPointF(local), actions, mime, buttons, modifiers);
    // Qt events start out accepted. Clearing the flag makes a window that ignores the drag count
    // as a refusal, answered with 0.
    e->setAccepted(false);
    QCoreApplication::sendEvent(w, e.get());
    return e->isAccepted() ? static_cast<uint32_t>(e->dropAction()) : 0;
}

} // namespace

// Nothing is remembered between the steps, so the test itself must keep the order of a real drag:
// Enter, any Moves, then Drop or Leave.
uint32_t TQtDrag::Enter(HWND TopLevel, int X, int Y) {
    return SendDrag(TopLevel, QEvent::DragEnter, X, Y, *this, FMime);
}

uint32_t TQtDrag::Move(HWND TopLevel, int X, int Y) {
    return SendDrag(TopLevel, QEvent::DragMove, X, Y, *this, FMime);
}

void TQtDrag::Leave(HWND TopLevel) {
    QWidget* w = TopWidget(TopLevel);
    if (w == nullptr) return;
    QDragLeaveEvent e;
    QCoreApplication::sendEvent(w, &e);
}

uint32_t TQtDrag::Drop(HWND TopLevel, int X, int Y) {
    return SendDrag(TopLevel, QEvent::Drop, X, Y, *this, FMime);
}

void QtWheel(HWND TopLevel, int X, int Y, int Delta, uint32_t Modifiers, bool Horizontal) {
    QWidget* w = TopWidget(TopLevel);
    if (w == nullptr) return;
    // The widget starts where the desktop's frame ends.
    QPoint off = Winint::WidgetOffset(Winint::TopLevelOf(TopLevel));
    QPointF local(X - off.x(), Y - off.y());
    // The pixel delta stays null and only the angle is given, as from a wheel with notches: a
    // Delta of 120 arrives as (0, 120), or as (120, 0) when Horizontal.
    QWheelEvent e(local, w->mapToGlobal(local), QPoint(), Horizontal ? QPoint(Delta, 0) : QPoint(0, Delta),
                  Qt::NoButton, Qt::KeyboardModifiers::fromInt(static_cast<int>(Modifiers)),
                  Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(w, &e);
}

void QtKeyPress(HWND TopLevel, int Key, uint32_t Modifiers, const std::u16string& Text, bool AutoRepeat,
                uint32_t KeyCode) {
    // KeyCode travels as the native scan code; the native virtual key and native modifiers are
    // left at 0.
    QKeyEvent e(QEvent::KeyPress, Key, Qt::KeyboardModifiers::fromInt(static_cast<int>(Modifiers)), KeyCode,
                0, 0, QString::fromStdU16String(Text), AutoRepeat);
    Deliver(TopLevel, &e);
}

void QtKeyRelease(HWND TopLevel, int Key, uint32_t Modifiers, bool AutoRepeat, uint32_t KeyCode) {
    QKeyEvent e(QEvent::KeyRelease, Key, Qt::KeyboardModifiers::fromInt(static_cast<int>(Modifiers)), KeyCode,
                0, 0, QString(), AutoRepeat);
    Deliver(TopLevel, &e);
}

void QtImeCommit(HWND TopLevel, const std::u16string& Text) {
    QInputMethodEvent e;
    e.setCommitString(QString::fromStdU16String(Text));
    Deliver(TopLevel, &e);
}

TRect QtImeCursorRect(HWND TopLevel) {
    HWND w = Winint::Valid(TopLevel);
    if (w == nullptr || w->Widget == nullptr) return {};
    QRect r = static_cast<QWidget*>(w->Widget)->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    // QRect::right() is left + width - 1, while a TRect's Right lies one past the last pixel, so
    // the edges are computed: left 10 and width 1 give Right 11.
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

void QtMouseLeave(HWND TopLevel) {
    QEvent e(QEvent::Leave);
    Deliver(TopLevel, &e);
}

// Hands a raw xcb event straight to the layer's NativeInput, bypassing Qt. The grab mode is what
// tells this from an ordinary focus loss or pointer leave.
void QtInputTakenBySystem(HWND TopLevel, bool Keyboard) {
    HWND w = Winint::TopLevelOf(TopLevel);
    if (w == nullptr || w->Widget == nullptr) return;
    const auto window = static_cast<xcb_window_t>(w->Widget->winId());
    if (Keyboard) {
        xcb_focus_out_event_t e{};
        e.response_type = XCB_FOCUS_OUT;
        e.mode = XCB_NOTIFY_MODE_GRAB;
        e.event = window;
        Winint::NativeInput(&e);
    } else {
        xcb_leave_notify_event_t e{};
        e.response_type = XCB_LEAVE_NOTIFY;
        e.mode = XCB_NOTIFY_MODE_GRAB;
        e.event = window;
        Winint::NativeInput(&e);
    }
}

int DesktopWheelScrollLines() {
    return QGuiApplication::styleHints()->wheelScrollLines();
}

void SetDesktopWheelScrollLines(int Lines) {
    QGuiApplication::styleHints()->setWheelScrollLines(Lines);
}

void PostMouse(HWND Wnd, UINT Msg, int X, int Y, WPARAM Keys) {
    // MAKELPARAM keeps the low 16 bits of each coordinate: (10, 20) becomes 0x0014000A, and -1 is
    // stored as 0xFFFF.
    Windows::PostMessage(Wnd, Msg, Keys, MAKELPARAM(X, Y));
}

void PostKey(HWND Wnd, UINT Msg, uint16_t VirtualKey, LPARAM KeyData) {
    Windows::PostMessage(Wnd, Msg, VirtualKey, KeyData);
}

std::vector<int> KeysDown() {
    std::vector<int> down;
    // A negative state means the high bit is set, that is, the key is down. A key down in both
    // states is listed once.
    for (int vk = 1; vk < 256; ++vk)
        if (Windows::GetKeyState(vk) < 0 || Windows::GetAsyncKeyState(vk) < 0) down.push_back(vk);
    return down;
}

} // namespace GuiTest
