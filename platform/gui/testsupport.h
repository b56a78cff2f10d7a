// Kelvor GUI layer: support for GUI tests: headless start, pumping the message loop, synthetic input
// (as window messages or as window-system events) and reading back what windows show, as pixels.
// No window-system types appear here, so tests outside the platform layer can use it.
#pragma once

#include "platform/gui/winuser.h"

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

class IDataObject;
class TBitmap;
class TWinControl;

namespace GuiTest {

// Prepares the process for GUI tests before any window exists: selects Qt's offscreen platform
// unless QT_QPA_PLATFORM is already set (so the same tests can run under Xvfb with xcb), gives the
// process a private XDG_RUNTIME_DIR when none is set, and creates the application object once. It
// also sets the answering hooks (Windows::MessageBoxHook: the default button, reported on stderr;
// Dialogs::DialogHook: cancel), so that no box waits for a person; tests replace them to inject
// answers, or clear them to show the real box.
void StartHeadless(int& argc, char** argv);
// StartHeadless for a program without a test main of its own (a benchmark), under the name given;
// only the first call starts anything.
void StartHeadlessOnce(const char* ProgramName);

// Handles every message that waits, paints what needs painting and runs due timers, until nothing is
// left (timers that are not due yet are not waited for). Returns the number of messages handled.
int PumpUntilIdle(int MaxMessages = 1000000);
// Keeps the loop running for at least Milliseconds (timers fire meanwhile); on the test clock, moves it
// on by Milliseconds instead (AdvanceTime).
void PumpFor(uint32_t Milliseconds);
// Pumps the loop, waiting for messages and window-system events in between, until Done holds (checked
// whenever the loop is idle) or LimitMs have passed (a failure: tests never assert how long it took);
// whether Done held. For what other threads, processes or the window system do; time that a test lets
// pass itself comes from the test clock.
bool PumpUntil(const std::function<bool()>& Done, uint32_t LimitMs = 20000);
// Shows a form or other top-level control, lets it become active and paints it.
void ShowAndPaint(TWinControl* Control);

// 32-bit pixels, 0x00RRGGBB, rows top-down.
struct TPixels {
    int Width = 0;
    int Height = 0;
    std::vector<uint32_t> Data;
    // A read outside the pixels is a fault of the test that asks: it throws (GoogleTest reports it)
    // instead of reading whatever lies beside the buffer.
    uint32_t At(int X, int Y) const {
        if (X < 0 || Y < 0 || X >= Width || Y >= Height)
            throw std::out_of_range("pixel (" + std::to_string(X) + ", " + std::to_string(Y) + ") outside " +
                                    std::to_string(Width) + " x " + std::to_string(Height));
        return Data[static_cast<size_t>(Y) * static_cast<size_t>(Width) + static_cast<size_t>(X)];
    }
    bool operator==(const TPixels&) const = default;
    // Number of pixels that differ from Other inside the rectangle (both must have the same size).
    int CountDifferent(const TPixels& Other, const TRect& Area) const;
    TPixels Crop(const TRect& Area) const;
};

// The retained image of one window: the whole window rectangle, or only its client area. A window
// retains only the part of it that can be seen (clipped by its ancestors' client areas and the
// screens); the rest reads as black (0).
TPixels ReadWindow(HWND Wnd, bool ClientOnly = false);
// The retained image of a rectangle of a window (window coordinates); black where it retains nothing.
TPixels ReadWindowArea(HWND Wnd, const TRect& Area);
// The part of a window (window coordinates) that it retains, that is, that can be seen.
TRect RetainedArea(HWND Wnd);
// Bytes of the retained images of a window and its descendants (with a top-level window's overlay).
uint64_t SurfaceBytes(HWND Wnd);
// What a top-level window shows: its image with its visible children and its overlay composed on top.
TPixels ReadScreen(HWND TopLevel);
// The window's retained image into a bitmap (pf32bit, resized to the image).
void ReadWindow(HWND Wnd, TBitmap& Bitmap, bool ClientOnly = false);
// Writes pixels as a PNG file; false on failure.
bool SavePng(const TPixels& Pixels, const std::string& FileName);
// The pixels of the real window on the window system's screen (for a screenshot under Xvfb): null
// size when the platform cannot grab windows.
TPixels GrabRealWindow(HWND TopLevel);
// The whole screen of the window system (null size offscreen).
TPixels GrabScreen();
// The window system's identifier of a top-level window (an X window id under xcb; 0 when none).
uint64_t NativeWindowId(HWND TopLevel);
// The title the window system shows for a top-level window.
std::u16string WindowTitle(HWND TopLevel);
// The widths of the desktop's frame around a top-level window (Left, Top, Right, Bottom): true once
// the window manager has told them, false for a window without a desktop frame or before it is framed.
bool DesktopFrame(HWND TopLevel, TRect& Frame);
// Whether the layer still looks for a frame change that the window manager makes without an event
// (after a window is shown, maximised or restored); tests wait until it no longer does.
bool WatchingDesktopFrame(HWND TopLevel);

// --- Synthetic input through the window system (as a user's input arrives) ---

// Mouse buttons and modifier flags as the window system numbers them.
constexpr uint32_t LeftButton = 0x1;
constexpr uint32_t RightButton = 0x2;
constexpr uint32_t MiddleButton = 0x4;
constexpr uint32_t ShiftModifier = 0x02000000;
constexpr uint32_t ControlModifier = 0x04000000;
constexpr uint32_t AltModifier = 0x08000000;
constexpr uint32_t KeypadModifier = 0x20000000;

// A point in the top-level window's coordinates (its window rectangle's top-left is 0, 0).
void QtMousePress(HWND TopLevel, int X, int Y, uint32_t Button, uint32_t Modifiers = 0, uint64_t TimeMs = 0);
void QtMouseRelease(HWND TopLevel, int X, int Y, uint32_t Button, uint32_t Modifiers = 0,
                    uint64_t TimeMs = 0);
void QtMouseMove(HWND TopLevel, int X, int Y, uint32_t Buttons = 0, uint32_t Modifiers = 0);
void QtMouseClick(HWND TopLevel, int X, int Y, uint32_t Button = LeftButton, uint64_t TimeMs = 0);
// Delta as the window system reports it (120 a notch; for the horizontal wheel positive to the left).
void QtWheel(HWND TopLevel, int X, int Y, int Delta, uint32_t Modifiers = 0, bool Horizontal = false);
// A key of the window system (its key code; see QtKeys) with the text it types. A key held down repeats
// as a release and a press, each marked AutoRepeat. KeyCode: the keyboard's key that the event comes
// from (an X key code; 0 for none), whose press and release the window system may name differently as
// the modifiers held change.
void QtKeyPress(HWND TopLevel, int Key, uint32_t Modifiers = 0, const std::u16string& Text = u"",
                bool AutoRepeat = false, uint32_t KeyCode = 0);
void QtKeyRelease(HWND TopLevel, int Key, uint32_t Modifiers = 0, bool AutoRepeat = false,
                  uint32_t KeyCode = 0);
// Text that an input method of the window system commits to a top-level window.
void QtImeCommit(HWND TopLevel, const std::u16string& Text);
// Where the window tells the input method to show its composition (top-level widget coordinates): the
// place the focus window set (ImmSetCompositionWindow), else the window system's default.
TRect QtImeCursorRect(HWND TopLevel);
void QtMouseLeave(HWND TopLevel);
// The word an X server gives a top-level window when another client grabs the pointer (or the keyboard)
// from it, as a window manager does when it takes Alt and a click to move the window: the click itself
// never reaches the program.
void QtInputTakenBySystem(HWND TopLevel, bool Keyboard = false);

// Key codes of the window system for the keys the tests use.
namespace QtKeys {
constexpr int Escape = 0x01000000, Tab = 0x01000001, Backtab = 0x01000002, Backspace = 0x01000003,
              Return = 0x01000004, Enter = 0x01000005, Insert = 0x01000006, Delete = 0x01000007,
              Pause = 0x01000008, Print = 0x01000009, Home = 0x01000010, End = 0x01000011, Left = 0x01000012,
              Up = 0x01000013, Right = 0x01000014, Down = 0x01000015, PageUp = 0x01000016,
              PageDown = 0x01000017, Shift = 0x01000020, Control = 0x01000021, Meta = 0x01000022,
              Alt = 0x01000023, CapsLock = 0x01000024, NumLock = 0x01000025, ScrollLock = 0x01000026,
              F1 = 0x01000030, F10 = 0x01000039, F12 = 0x0100003b, Menu = 0x01000055, Space = 0x20,
              Asterisk = 0x2a, Plus = 0x2b, Comma = 0x2c, Minus = 0x2d, Period = 0x2e, Slash = 0x2f,
              Key0 = 0x30, Key1 = 0x31, Key5 = 0x35, Key9 = 0x39, Semicolon = 0x3b, Equal = 0x3d, A = 0x41,
              C = 0x43, Z = 0x5a, BracketLeft = 0x5b, Backslash = 0x5c, Exclam = 0x21, QuoteLeft = 0x60,
              Apostrophe = 0x27, Colon = 0x3a, AltGr = 0x01001103, DeadAcute = 0x01001251;
} // namespace QtKeys

// A drag of the window system arriving over a top-level window, as another program's drag arrives: the
// data it carries (MIME types and bytes, text, file names, an image) and its enter, moves, leave and
// drop at points in the top-level window's coordinates. Each step answers the drop action the window
// took (the window system's numbers: 1 copy, 2 move, 4 link; 0 when it refused).
class TQtDrag {
public:
    TQtDrag();
    ~TQtDrag();
    TQtDrag(const TQtDrag&) = delete;
    TQtDrag& operator=(const TQtDrag&) = delete;
    void SetData(const std::string& MimeType, const std::string& Bytes);
    void SetText(const std::u16string& Text);
    void SetFiles(const std::vector<std::string>& Paths);
    void SetImage(int Width, int Height, uint32_t Rgb);
    // The actions the source allows (default copy, move and link), buttons and modifiers held.
    uint32_t Actions = 7;
    uint32_t Buttons = LeftButton;
    uint32_t Modifiers = 0;
    uint32_t Enter(HWND TopLevel, int X, int Y);
    uint32_t Move(HWND TopLevel, int X, int Y);
    void Leave(HWND TopLevel);
    uint32_t Drop(HWND TopLevel, int X, int Y);

private:
    void* FMime; // the data, a QMimeData
};

// The other way: what a drag of this program's data object offers the window system, and so other
// programs, as MIME types with their bytes, in the order the data lists them.
std::vector<std::pair<std::string, std::string>> DragMimeOf(IDataObject* Data);

// The desktop's number of lines a wheel notch scrolls, as the window system's settings give it to the
// layer (SPI_GETWHEELSCROLLLINES reads it). A test that changes it puts the old value back.
int DesktopWheelScrollLines();
void SetDesktopWheelScrollLines(int Lines);

// --- Synthetic input as window messages (posted to the queue, then pumped) ---

void PostMouse(HWND Wnd, UINT Msg, int X, int Y, WPARAM Keys = 0);
void PostKey(HWND Wnd, UINT Msg, uint16_t VirtualKey, LPARAM KeyData = 1);

// The virtual keys and mouse buttons held down, by the key state (GetKeyState) or by the input
// state (GetAsyncKeyState). Fixtures check that a test releases what it pressed, so that no key leaks
// into the next test.
std::vector<int> KeysDown();
// The modifiers (Qt modifier flags) the window system reports to the next resync of the key state
// after a dialog of its own (a file dialog) closed, instead of those it has: the test's stand-in for
// keys released while that dialog had the keyboard. Taken once.
void SystemModifiersAtNextSync(uint32_t Modifiers);

} // namespace GuiTest
