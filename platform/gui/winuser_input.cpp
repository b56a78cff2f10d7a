// Input: Qt mouse and keyboard events turned into window messages, the key and cursor state, capture,
// focus and activation, mouse-leave tracking, cursors and the caret.
#include "platform/gui/wininternal.h"

#include "platform/gui/paintmarks.h"
#include "platform/gui/testsupport.h"

#include "platform/rtl/codepages.h"
#include "platform/rtl/sysutils.h"

#include <QAbstractNativeEventFilter>
#include <QBitmap>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QWheelEvent>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <map>
#include <optional>
#include <utility>

using namespace Winint;
using namespace Types;

namespace {

struct TInputState {
    uint8_t Sync[256] = {};  // bit 7 down, bit 0 toggled: as of the last message taken
    uint8_t Async[256] = {}; // the same, as of the last input event
    TPoint Cursor{0, 0};
    TPoint MessagePos{0, 0};
    DWORD MessageTime = 0;
    HWND Capture = nullptr;
    HWND Focus = nullptr;
    HWND Active = nullptr;
    HWND TrackLeave = nullptr;
    bool TrackLeaveNC = false;
    HWND TrackHover = nullptr;
    uint32_t HoverTime = 400;
    // Double clicks.
    HWND LastDownWnd = nullptr;
    int LastDownButton = 0;
    uint64_t LastDownTime = 0;
    TPoint LastDownPos;
    bool LastWasDouble = false;
    bool SwapButtons = false;
    HCURSOR Cursor_ = nullptr;
    int ShowCount = 0;
    HWND CursorTop = nullptr;
    // Alt went down alone and no other key or button since, as of the last message taken: its release
    // taps the menu bar.
    bool AltTapped = false;
    // As input arrives: since Alt last went down, the window system gave the program another key or a
    // button (pressed or let go, a key with no virtual key of its own too), or took the pointer or the
    // keyboard from it (a window manager's Alt+click or Alt+drag, whose press never reaches the program).
    bool AltNotAlone = false;
};

// The flag of Alt's input record: other input came or went while Alt was held (beside the MK_ flags of a
// mouse message's record).
constexpr WPARAM KeysNotAlone = 0x10000;

TInputState& In() {
    static TInputState s;
    return s;
}

struct TCaret {
    HWND Wnd = nullptr;
    int Width = 1;
    int Height = 1;
    TPoint Pos{0, 0};
    int HideLevel = 1;
    bool Drawn = false;
    bool PaintHidden = false;
    HBITMAP Bitmap = nullptr;
    uint32_t BlinkTime = 530;
};

TCaret Caret;
constexpr uintptr_t CaretTimerId = 0xFFFFCA01;
constexpr uintptr_t HoverTimerId = 0xFFFFCA02;

// What the next SyncModifierKeys takes as the window system's modifiers instead of asking it (tests).
std::optional<uint32_t>& NextSystemModifiers() {
    static std::optional<uint32_t> next;
    return next;
}

void SetKey(uint8_t* Table, int Vk, bool Down) {
    Vk &= 0xFF;
    if (Down && (Table[Vk] & 0x80) == 0) Table[Vk] ^= 0x01;
    if (Down)
        Table[Vk] |= 0x80;
    else
        Table[Vk] &= static_cast<uint8_t>(~0x80);
}

// The key of one side that a key with two (Shift, Ctrl, Alt) is; any other key is itself.
int SideKey(int Vk, bool Right) {
    switch (Vk) {
    case VK_SHIFT:
        return Right ? VK_RSHIFT : VK_LSHIFT;
    case VK_CONTROL:
        return Right ? VK_RCONTROL : VK_LCONTROL;
    case VK_MENU:
        return Right ? VK_RMENU : VK_LMENU;
    default:
        return Vk;
    }
}

void SetKeyWithSides(uint8_t* Table, int Vk, bool Down, bool Right) {
    const int side = SideKey(Vk, Right);
    if (side == Vk) {
        SetKey(Table, Vk, Down);
        return;
    }
    SetKey(Table, side, Down);
    // The key of both sides is down while either is: AltGr let go leaves the left Alt held.
    const int other = SideKey(Vk, !Right);
    SetKey(Table, Vk, Down || (Table[other] & 0x80) != 0);
}

// A message posted for window-system input, with the buttons and modifiers (MK_ flags) the window
// system reported. The key state changes as messages are taken; the records serve two ends. Only a
// mouse message of the window system sets Shift, Ctrl and the buttons from its flags (the flags of a
// mouse message the program posts itself describe no key, and taking them as key state would leave a
// Shift that nothing releases). And input whose window is destroyed before its message is taken still
// counts: a key released while the window it went to closed is not left down.
struct TInputRecord {
    HWND Wnd;
    UINT Msg;
    WPARAM WParam;
    LPARAM LParam;
    WPARAM Keys;
};
// More than this many input messages waiting untaken means some were dropped; the oldest go.
constexpr size_t MaxInputRecords = 1024;

std::deque<TInputRecord>& InputRecords() {
    static std::deque<TInputRecord> d;
    return d;
}

void PostInput(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam, WPARAM Keys) {
    auto& d = InputRecords();
    if (d.size() >= MaxInputRecords) d.pop_front();
    d.push_back({Wnd, Msg, WParam, LParam, Keys});
    Windows::PostMessage(Wnd, Msg, WParam, LParam);
}

// Whether Msg was posted by PostInput (forgetting its record and any older ones, whose messages were
// dropped); Keys receives the flags the window system reported.
bool TakeInputRecord(const MSG& Msg, WPARAM& Keys) {
    auto& d = InputRecords();
    auto it = std::find_if(d.begin(), d.end(), [&](const TInputRecord& r) {
        return r.Wnd == Msg.hwnd && r.Msg == Msg.message && r.WParam == Msg.wParam && r.LParam == Msg.lParam;
    });
    if (it == d.end()) return false;
    Keys = it->Keys;
    d.erase(d.begin(), it + 1);
    return true;
}

// Whether a modifier other than the left Alt (AltGr counts) or a mouse button is held in a key-state
// table.
bool OtherThanAltHeld(const uint8_t* Table) {
    for (int vk : {VK_SHIFT, VK_CONTROL, VK_RMENU, VK_LWIN, VK_RWIN, VK_LBUTTON, VK_RBUTTON, VK_MBUTTON})
        if ((Table[vk] & 0x80) != 0) return true;
    return false;
}

// The key state after a key or mouse message; InputKeys: the flags of its input record (a window-system
// mouse message's buttons and modifiers, KeysNotAlone).
void ApplyKeyState(UINT M, WPARAM WParam, LPARAM LParam, const WPARAM* InputKeys) {
    uint8_t* sync = In().Sync;
    if (M == WM_KEYDOWN || M == WM_SYSKEYDOWN || M == WM_KEYUP || M == WM_SYSKEYUP) {
        bool down = M == WM_KEYDOWN || M == WM_SYSKEYDOWN;
        bool ext = ((LParam >> 24) & 1) != 0;
        const int vk = static_cast<int>(WParam & 0xFF);
        // Alt taps the menu bar only when it is pressed and let go alone. It starts a tap going down
        // with no other modifier or button held (Ctrl and Alt pressed together are a shortcut's start
        // however they come up), unless it is AltGr (the right Alt that the platform marks extended:
        // it chooses characters); held down it repeats without ending it. Any other key pressed or let
        // go before Alt comes up ends it (AltGr too), and so does whatever else the window system gave
        // or took meanwhile: a key that has no virtual key, a window manager's Alt+click or Alt+drag,
        // which moves the window.
        if (vk != VK_MENU)
            In().AltTapped = false;
        else if (down && (LParam & (1 << 30)) == 0)
            In().AltTapped = !ext && !OtherThanAltHeld(sync);
        else if (!down && InputKeys != nullptr && (*InputKeys & KeysNotAlone) != 0)
            In().AltTapped = false;
        SetKeyWithSides(sync, vk, down, ext);
        return;
    }
    // A button pressed or let go ends a tap of Alt too.
    if ((M >= WM_LBUTTONDOWN && M <= WM_MBUTTONDBLCLK) || (M >= WM_NCLBUTTONDOWN && M <= WM_NCMBUTTONDBLCLK))
        In().AltTapped = false;
    if (InputKeys != nullptr) {
        WPARAM k = *InputKeys;
        SetKey(sync, VK_LBUTTON, (k & MK_LBUTTON) != 0);
        SetKey(sync, VK_RBUTTON, (k & MK_RBUTTON) != 0);
        SetKey(sync, VK_MBUTTON, (k & MK_MBUTTON) != 0);
        SetKey(sync, VK_SHIFT, (k & MK_SHIFT) != 0);
        SetKey(sync, VK_CONTROL, (k & MK_CONTROL) != 0);
    }
    // A press or release changes its button whoever posted it, so that messages a test sends act as
    // input (and a release always undoes its press).
    if (M == WM_LBUTTONDOWN || M == WM_LBUTTONDBLCLK) SetKey(sync, VK_LBUTTON, true);
    if (M == WM_RBUTTONDOWN || M == WM_RBUTTONDBLCLK) SetKey(sync, VK_RBUTTON, true);
    if (M == WM_MBUTTONDOWN || M == WM_MBUTTONDBLCLK) SetKey(sync, VK_MBUTTON, true);
    if (M == WM_LBUTTONUP) SetKey(sync, VK_LBUTTON, false);
    if (M == WM_RBUTTONUP) SetKey(sync, VK_RBUTTON, false);
    if (M == WM_MBUTTONUP) SetKey(sync, VK_MBUTTON, false);
}

// The caret's rectangle in window coordinates.
QRect CaretRect() {
    HWND w = Caret.Wnd;
    return QRect(w->ClientRect.Left + Caret.Pos.X, w->ClientRect.Top + Caret.Pos.Y, Caret.Width,
                 Caret.Height);
}

void XorCaret() {
    HWND w = Valid(Caret.Wnd);
    if (w == nullptr) return;
    QRegion clip = VisibleRegion(w, true) & QRegion(CaretRect());
    QImage* pattern = nullptr;
    if (Caret.Bitmap != nullptr && Caret.Bitmap != reinterpret_cast<HBITMAP>(static_cast<intptr_t>(1)))
        pattern = Gdi::BitmapImage(Caret.Bitmap);
    bool gray = Caret.Bitmap == reinterpret_cast<HBITMAP>(static_cast<intptr_t>(1));
    QRect cr = CaretRect();
    const QPoint at = w->Retained.topLeft(); // the clip lies inside the retained part
    for (const QRect& r : clip) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            uint32_t* row = reinterpret_cast<uint32_t*>(w->Surface.scanLine(y - at.y())) - at.x();
            for (int x = r.left(); x <= r.right(); ++x) {
                uint32_t m = 0x00FFFFFFu;
                if (gray)
                    m = 0x00808080u;
                else if (pattern != nullptr && !pattern->isNull()) {
                    int px = x - cr.left(), py = y - cr.top();
                    m = (px < pattern->width() && py < pattern->height())
                            ? (pattern->pixel(px, py) & 0x00FFFFFFu)
                            : 0;
                }
                row[x] ^= m;
            }
        }
    }
    SurfaceTouched(w, cr);
}

void DrawCaretIf(bool On) {
    if (Valid(Caret.Wnd) == nullptr) return;
    if (Caret.Drawn == On) return;
    XorCaret();
    Caret.Drawn = On;
}

bool CaretShowable() {
    return Valid(Caret.Wnd) != nullptr && Caret.HideLevel == 0 && !Caret.PaintHidden;
}

void RestartBlink() {
    if (Valid(Caret.Wnd) == nullptr) return;
    if (Caret.BlinkTime == 0xFFFFFFFFu || Caret.BlinkTime == 0)
        KillInternalTimer(Caret.Wnd, CaretTimerId);
    else
        SetInternalTimer(Caret.Wnd, CaretTimerId, Caret.BlinkTime, [](HWND, uintptr_t) { CaretBlinkTick(); });
}

void PostLeave(HWND W) {
    if (Valid(W) != nullptr)
        Windows::PostMessage(W, In().TrackLeaveNC ? WM_NCMOUSELEAVE : WM_MOUSELEAVE, 0, 0);
}

void CheckLeave(HWND Target, LRESULT Hit) {
    TInputState& s = In();
    if (s.TrackLeave == nullptr) return;
    bool inside = Target == s.TrackLeave && (s.TrackLeaveNC ? Hit != HTCLIENT : Hit == HTCLIENT);
    if (inside) return;
    HWND w = s.TrackLeave;
    s.TrackLeave = nullptr;
    PostLeave(w);
}

WPARAM KeyFlags(uint32_t Buttons, uint32_t Modifiers) {
    WPARAM k = 0;
    if ((Buttons & Qt::LeftButton) != 0) k |= In().SwapButtons ? MK_RBUTTON : MK_LBUTTON;
    if ((Buttons & Qt::RightButton) != 0) k |= In().SwapButtons ? MK_LBUTTON : MK_RBUTTON;
    if ((Buttons & Qt::MiddleButton) != 0) k |= MK_MBUTTON;
    if ((Modifiers & Qt::ShiftModifier) != 0) k |= MK_SHIFT;
    if ((Modifiers & Qt::ControlModifier) != 0) k |= MK_CONTROL;
    return k;
}

// The window that takes mouse input at a screen point, with its hit-test code.
HWND InputTarget(TPoint Screen, LRESULT& Hit) {
    HWND w = Windows::WindowFromPoint(Screen);
    while (w != nullptr) {
        Hit = Windows::SendMessage(w, WM_NCHITTEST, 0, PointToLParam(Screen));
        if (Valid(w) == nullptr) return nullptr;
        if (Hit != HTTRANSPARENT) return w;
        w = w->Parent;
    }
    Hit = HTNOWHERE;
    return nullptr;
}

struct TPendingText {
    HWND Wnd;
    uint16_t Vk;
    std::u16string Text;
};
std::deque<TPendingText>& PendingTexts() {
    static std::deque<TPendingText> d;
    return d;
}

// Committed texts wait here from the window-system event to the moment their composition message is
// taken from the queue, when the window's input context receives the text.
std::deque<TPendingText>& PendingImeTexts() {
    static std::deque<TPendingText> d;
    return d;
}

// The key-down that TranslateMessage took last, with the text the window system gave it: ToUnicode
// answers that text while the key is handled, so that characters of any keyboard layout (and input
// composed by the window system) reach a control that translates keys itself. Forgotten when the key
// is released.
TPendingText& TranslatedKey() {
    static TPendingText k{nullptr, 0, {}};
    return k;
}

// Characters made by TranslateMessage wait here; the loop takes them before any queued message.
std::deque<MSG>& TranslatedChars() {
    static std::deque<MSG> d;
    return d;
}

uint8_t ScanCode(uint16_t Vk) {
    static const std::map<uint16_t, uint8_t> table = {
        {VK_ESCAPE, 0x01},   {'1', 0x02},         {'2', 0x03},          {'3', 0x04},
        {'4', 0x05},         {'5', 0x06},         {'6', 0x07},          {'7', 0x08},
        {'8', 0x09},         {'9', 0x0A},         {'0', 0x0B},          {VK_OEM_MINUS, 0x0C},
        {VK_OEM_PLUS, 0x0D}, {VK_BACK, 0x0E},     {VK_TAB, 0x0F},       {'Q', 0x10},
        {'W', 0x11},         {'E', 0x12},         {'R', 0x13},          {'T', 0x14},
        {'Y', 0x15},         {'U', 0x16},         {'I', 0x17},          {'O', 0x18},
        {'P', 0x19},         {VK_OEM_4, 0x1A},    {VK_OEM_6, 0x1B},     {VK_RETURN, 0x1C},
        {VK_CONTROL, 0x1D},  {'A', 0x1E},         {'S', 0x1F},          {'D', 0x20},
        {'F', 0x21},         {'G', 0x22},         {'H', 0x23},          {'J', 0x24},
        {'K', 0x25},         {'L', 0x26},         {VK_OEM_1, 0x27},     {VK_OEM_7, 0x28},
        {VK_OEM_3, 0x29},    {VK_SHIFT, 0x2A},    {VK_OEM_5, 0x2B},     {'Z', 0x2C},
        {'X', 0x2D},         {'C', 0x2E},         {'V', 0x2F},          {'B', 0x30},
        {'N', 0x31},         {'M', 0x32},         {VK_OEM_COMMA, 0x33}, {VK_OEM_PERIOD, 0x34},
        {VK_OEM_2, 0x35},    {VK_MULTIPLY, 0x37}, {VK_MENU, 0x38},      {VK_SPACE, 0x39},
        {VK_CAPITAL, 0x3A},  {VK_F1, 0x3B},       {VK_F2, 0x3C},        {VK_F3, 0x3D},
        {VK_F4, 0x3E},       {VK_F5, 0x3F},       {VK_F6, 0x40},        {VK_F7, 0x41},
        {VK_F8, 0x42},       {VK_F9, 0x43},       {VK_F10, 0x44},       {VK_NUMLOCK, 0x45},
        {VK_SCROLL, 0x46},   {VK_HOME, 0x47},     {VK_NUMPAD7, 0x47},   {VK_UP, 0x48},
        {VK_NUMPAD8, 0x48},  {VK_PRIOR, 0x49},    {VK_NUMPAD9, 0x49},   {VK_SUBTRACT, 0x4A},
        {VK_LEFT, 0x4B},     {VK_NUMPAD4, 0x4B},  {VK_CLEAR, 0x4C},     {VK_NUMPAD5, 0x4C},
        {VK_RIGHT, 0x4D},    {VK_NUMPAD6, 0x4D},  {VK_ADD, 0x4E},       {VK_END, 0x4F},
        {VK_NUMPAD1, 0x4F},  {VK_DOWN, 0x50},     {VK_NUMPAD2, 0x50},   {VK_NEXT, 0x51},
        {VK_NUMPAD3, 0x51},  {VK_INSERT, 0x52},   {VK_NUMPAD0, 0x52},   {VK_DELETE, 0x53},
        {VK_DECIMAL, 0x53},  {VK_F11, 0x57},      {VK_F12, 0x58},       {VK_DIVIDE, 0x35},
        {VK_LWIN, 0x5B},     {VK_RWIN, 0x5C},     {VK_APPS, 0x5D},      {VK_SNAPSHOT, 0x37},
        {VK_PAUSE, 0x45}};
    auto it = table.find(Vk);
    return it == table.end() ? 0 : it->second;
}

// The character a key gives on a US keyboard (0 for none). The numeric keypad always gives digits.
char16_t KeyChar(uint16_t Vk, bool Shift, bool Caps, bool Ctrl) {
    if (Vk >= 'A' && Vk <= 'Z') {
        if (Ctrl) return static_cast<char16_t>(Vk - 'A' + 1);
        bool upper = Shift != Caps;
        return static_cast<char16_t>(upper ? Vk : Vk + 32);
    }
    if (Ctrl) {
        switch (Vk) {
        case VK_BACK:
            return 127;
        case VK_RETURN:
            return 10;
        case VK_OEM_4:
            return 27;
        case VK_OEM_5:
            return 28;
        case VK_OEM_6:
            return 29;
        case VK_ESCAPE:
            return 27;
        case VK_SPACE:
            return ' ';
        default:
            return 0;
        }
    }
    if (Vk >= '0' && Vk <= '9') {
        static const char16_t shifted[] = u")!@#$%^&*(";
        return Shift ? shifted[Vk - '0'] : static_cast<char16_t>(Vk);
    }
    if (Vk >= VK_NUMPAD0 && Vk <= VK_NUMPAD9) return static_cast<char16_t>('0' + Vk - VK_NUMPAD0);
    switch (Vk) {
    case VK_SPACE:
        return ' ';
    case VK_RETURN:
        return '\r';
    case VK_BACK:
        return 8;
    case VK_TAB:
        return '\t';
    case VK_ESCAPE:
        return 27;
    case VK_MULTIPLY:
        return '*';
    case VK_ADD:
        return '+';
    case VK_SUBTRACT:
        return '-';
    case VK_DECIMAL:
        return '.';
    case VK_DIVIDE:
        return '/';
    case VK_OEM_1:
        return Shift ? ':' : ';';
    case VK_OEM_PLUS:
        return Shift ? '+' : '=';
    case VK_OEM_COMMA:
        return Shift ? '<' : ',';
    case VK_OEM_MINUS:
        return Shift ? '_' : '-';
    case VK_OEM_PERIOD:
        return Shift ? '>' : '.';
    case VK_OEM_2:
        return Shift ? '?' : '/';
    case VK_OEM_3:
        return Shift ? '~' : '`';
    case VK_OEM_4:
        return Shift ? '{' : '[';
    case VK_OEM_5:
        return Shift ? '|' : '\\';
    case VK_OEM_6:
        return Shift ? '}' : ']';
    case VK_OEM_7:
        return Shift ? '"' : '\'';
    default:
        return 0;
    }
}

// The character a key gives with a key-state table (bit 7 down, bit 0 toggled); Ctrl held with Alt
// gives no control character.
char16_t KeyCharOfState(uint16_t Vk, const uint8_t* State) {
    bool shift = (State[VK_SHIFT] & 0x80) != 0, ctrl = (State[VK_CONTROL] & 0x80) != 0;
    bool caps = (State[VK_CAPITAL] & 1) != 0, alt = (State[VK_MENU] & 0x80) != 0;
    return KeyChar(Vk, shift, caps, ctrl && !alt);
}

// A UTF-16 unit as a Windows-1252 byte; 0 when the code page has no such character.
uint8_t ToAnsi(char16_t C) {
    if (C < 0x80 || (C >= 0xA0 && C <= 0xFF)) return static_cast<uint8_t>(C);
    static const char16_t high[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    for (int i = 0; i < 32; ++i)
        if (high[i] == C && C != 0) return static_cast<uint8_t>(0x80 + i);
    return 0;
}

// The WM_CHAR parameters that typed text gives a window: UTF-16 units for a Unicode window, else bytes
// of the ANSI code page, '?' for a character the code page lacks (a surrogate pair is one character).
std::vector<WPARAM> CharMessages(HWND Wnd, const std::u16string& Text) {
    std::vector<WPARAM> v;
    bool unicode = Windows::IsWindowUnicode(Wnd);
    for (size_t i = 0; i < Text.size(); ++i) {
        char16_t c = Text[i];
        if (unicode) {
            v.push_back(c);
            continue;
        }
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < Text.size() && Text[i + 1] >= 0xDC00 &&
            Text[i + 1] <= 0xDFFF)
            ++i;
        char a = 0;
        if ((c >= 0xD800 && c <= 0xDFFF) || !Codepages::TryWideCharToAnsi(c, a)) a = '?';
        v.push_back(static_cast<uint8_t>(a));
    }
    return v;
}

struct TPredefCursor {
    uintptr_t Id;
    Qt::CursorShape Shape;
};
const TPredefCursor PredefCursors[] = {
    {IDC_ARROW, Qt::ArrowCursor},    {IDC_IBEAM, Qt::IBeamCursor},        {IDC_WAIT, Qt::WaitCursor},
    {IDC_CROSS, Qt::CrossCursor},    {IDC_UPARROW, Qt::UpArrowCursor},    {IDC_SIZE, Qt::SizeAllCursor},
    {IDC_ICON, Qt::ArrowCursor},     {IDC_SIZENWSE, Qt::SizeFDiagCursor}, {IDC_SIZENESW, Qt::SizeBDiagCursor},
    {IDC_SIZEWE, Qt::SizeHorCursor}, {IDC_SIZENS, Qt::SizeVerCursor},     {IDC_SIZEALL, Qt::SizeAllCursor},
    {IDC_NO, Qt::ForbiddenCursor},   {IDC_HAND, Qt::PointingHandCursor},  {IDC_APPSTARTING, Qt::BusyCursor},
    {IDC_HELP, Qt::WhatsThisCursor}};

// Predefined cursors have fixed handle values far from the drawing layer's object handles.
constexpr uintptr_t PredefBase = 0x7FEE0000;
HCURSOR PredefHandle(uintptr_t Id) {
    return reinterpret_cast<HCURSOR>(PredefBase + Id);
}

std::map<std::string, HCURSOR>& CursorResources() {
    static std::map<std::string, HCURSOR> m;
    return m;
}

QCursor ToQCursor(HCURSOR C) {
    uintptr_t v = reinterpret_cast<uintptr_t>(C);
    if (v >= PredefBase && v < PredefBase + 0x10000) {
        for (const auto& p : PredefCursors)
            if (p.Id == v - PredefBase) return QCursor(p.Shape);
        return QCursor(Qt::ArrowCursor);
    }
    ICONINFO info;
    if (C == nullptr || !Windows::GetIconInfo(C, &info)) return QCursor(Qt::ArrowCursor);
    QImage* color = Gdi::BitmapImage(info.hbmColor);
    QImage* mask = Gdi::BitmapImage(info.hbmMask);
    QCursor result(Qt::ArrowCursor);
    if (color != nullptr && !color->isNull()) {
        QImage img = color->convertToFormat(QImage::Format_ARGB32);
        if (mask != nullptr && !mask->isNull()) {
            for (int y = 0; y < img.height() && y < mask->height(); ++y)
                for (int x = 0; x < img.width() && x < mask->width(); ++x)
                    if ((mask->pixel(x, y) & 0xFFFFFF) != 0) img.setPixel(x, y, 0);
        }
        result = QCursor(QPixmap::fromImage(img), static_cast<int>(info.xHotspot),
                         static_cast<int>(info.yHotspot));
    } else if (mask != nullptr && !mask->isNull()) {
        // Monochrome cursor: AND mask on top, XOR mask below.
        int h = mask->height() / 2;
        QImage img(mask->width(), h, QImage::Format_ARGB32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < mask->width(); ++x) {
                bool andBit = (mask->pixel(x, y) & 0xFFFFFF) != 0;
                bool xorBit = (mask->pixel(x, y + h) & 0xFFFFFF) != 0;
                img.setPixel(x, y,
                             andBit ? (xorBit ? 0xFF808080u : 0u) : (xorBit ? 0xFFFFFFFFu : 0xFF000000u));
            }
        result = QCursor(QPixmap::fromImage(img), static_cast<int>(info.xHotspot),
                         static_cast<int>(info.yHotspot));
    }
    if (info.hbmColor != nullptr) Windows::DeleteObject(info.hbmColor);
    if (info.hbmMask != nullptr) Windows::DeleteObject(info.hbmMask);
    return result;
}

uint32_t QtModifiers(Qt::KeyboardModifiers M) {
    return static_cast<uint32_t>(M.toInt());
}
uint32_t QtButtons(Qt::MouseButtons B) {
    return static_cast<uint32_t>(B.toInt());
}

} // namespace

// ---------------------------------------------------------------------------------------------------

namespace Winint {

uint16_t VirtualKeyFromQt(int QtKey, uint32_t Modifiers, bool& Extended) {
    bool keypad = (Modifiers & Qt::KeypadModifier) != 0;
    Extended = false;
    if (QtKey >= Qt::Key_A && QtKey <= Qt::Key_Z) return static_cast<uint16_t>('A' + (QtKey - Qt::Key_A));
    if (QtKey >= Qt::Key_0 && QtKey <= Qt::Key_9)
        return keypad ? static_cast<uint16_t>(VK_NUMPAD0 + (QtKey - Qt::Key_0))
                      : static_cast<uint16_t>('0' + (QtKey - Qt::Key_0));
    if (QtKey >= Qt::Key_F1 && QtKey <= Qt::Key_F24)
        return static_cast<uint16_t>(VK_F1 + (QtKey - Qt::Key_F1));
    auto nav = [&](uint16_t vk) {
        Extended = !keypad;
        return vk;
    };
    switch (QtKey) {
    case Qt::Key_Escape:
        return VK_ESCAPE;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return VK_TAB;
    case Qt::Key_Backspace:
        return VK_BACK;
    case Qt::Key_Return:
        return VK_RETURN;
    case Qt::Key_Enter:
        Extended = true;
        return VK_RETURN;
    case Qt::Key_Insert:
        return nav(VK_INSERT);
    case Qt::Key_Delete:
        return nav(VK_DELETE);
    case Qt::Key_Pause:
        return VK_PAUSE;
    case Qt::Key_Print:
    case Qt::Key_SysReq:
        Extended = true;
        return VK_SNAPSHOT;
    case Qt::Key_Clear:
        return VK_CLEAR;
    case Qt::Key_Home:
        return nav(VK_HOME);
    case Qt::Key_End:
        return nav(VK_END);
    case Qt::Key_Left:
        return nav(VK_LEFT);
    case Qt::Key_Up:
        return nav(VK_UP);
    case Qt::Key_Right:
        return nav(VK_RIGHT);
    case Qt::Key_Down:
        return nav(VK_DOWN);
    case Qt::Key_PageUp:
        return nav(VK_PRIOR);
    case Qt::Key_PageDown:
        return nav(VK_NEXT);
    case Qt::Key_Shift:
        return VK_SHIFT;
    case Qt::Key_Control:
        return VK_CONTROL;
    case Qt::Key_Meta:
        Extended = true;
        return VK_LWIN;
    case Qt::Key_Alt:
        return VK_MENU;
    case Qt::Key_AltGr:
        Extended = true;
        return VK_MENU;
    case Qt::Key_CapsLock:
        return VK_CAPITAL;
    case Qt::Key_NumLock:
        Extended = true;
        return VK_NUMLOCK;
    case Qt::Key_ScrollLock:
        return VK_SCROLL;
    case Qt::Key_Menu:
        Extended = true;
        return VK_APPS;
    case Qt::Key_Help:
        return VK_HELP;
    case Qt::Key_Space:
        return VK_SPACE;
    case Qt::Key_Exclam:
        return '1';
    case Qt::Key_At:
        return '2';
    case Qt::Key_NumberSign:
        return '3';
    case Qt::Key_Dollar:
        return '4';
    case Qt::Key_Percent:
        return '5';
    case Qt::Key_AsciiCircum:
        return '6';
    case Qt::Key_Ampersand:
        return '7';
    case Qt::Key_Asterisk:
        return keypad ? VK_MULTIPLY : static_cast<uint16_t>('8');
    case Qt::Key_ParenLeft:
        return '9';
    case Qt::Key_ParenRight:
        return '0';
    case Qt::Key_Semicolon:
    case Qt::Key_Colon:
        return VK_OEM_1;
    case Qt::Key_Equal:
        return VK_OEM_PLUS;
    case Qt::Key_Plus:
        return keypad ? VK_ADD : VK_OEM_PLUS;
    case Qt::Key_Comma:
        return keypad ? VK_DECIMAL : VK_OEM_COMMA;
    case Qt::Key_Less:
        return VK_OEM_COMMA;
    case Qt::Key_Minus:
        return keypad ? VK_SUBTRACT : VK_OEM_MINUS;
    case Qt::Key_Underscore:
        return VK_OEM_MINUS;
    case Qt::Key_Period:
        return keypad ? VK_DECIMAL : VK_OEM_PERIOD;
    case Qt::Key_Greater:
        return VK_OEM_PERIOD;
    case Qt::Key_Slash:
        if (keypad) {
            Extended = true;
            return VK_DIVIDE;
        }
        return VK_OEM_2;
    case Qt::Key_Question:
        return VK_OEM_2;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde:
        return VK_OEM_3;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft:
        return VK_OEM_4;
    case Qt::Key_Backslash:
    case Qt::Key_Bar:
        return VK_OEM_5;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight:
        return VK_OEM_6;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl:
        return VK_OEM_7;
    default:
        return 0;
    }
}

void MouseInput(HWND TopLevel, UINT Kind, int Button, TPoint WindowPoint, uint32_t Buttons,
                uint32_t Modifiers, uint64_t TimeStamp) {
    TInputState& s = In();
    HWND top = Valid(TopLevel);
    if (top == nullptr) return;
    MoveSizeInputArrived();
    if (Valid(top) == nullptr) return;
    TPoint screen{top->WindowRect.Left + WindowPoint.X, top->WindowRect.Top + WindowPoint.Y};
    s.Cursor = screen;
    s.CursorTop = top;
    if (Kind != 0) s.AltNotAlone = true;
    SetKey(s.Async, VK_LBUTTON, (Buttons & Qt::LeftButton) != 0);
    SetKey(s.Async, VK_RBUTTON, (Buttons & Qt::RightButton) != 0);
    SetKey(s.Async, VK_MBUTTON, (Buttons & Qt::MiddleButton) != 0);
    SetKey(s.Async, VK_SHIFT, (Modifiers & Qt::ShiftModifier) != 0);
    SetKey(s.Async, VK_CONTROL, (Modifiers & Qt::ControlModifier) != 0);
    SetKey(s.Async, VK_MENU, (Modifiers & Qt::AltModifier) != 0);

    HWND target;
    LRESULT hit;
    HWND cap = Valid(s.Capture);
    if (cap != nullptr) {
        target = cap;
        hit = HTCLIENT;
    } else {
        target = InputTarget(screen, hit);
    }
    CheckLeave(target, hit);
    if (target == nullptr) return;
    bool isDown = Kind == 1, isUp = Kind == 2;
    // A window that a modal one disables takes no mouse input: a press in it activates the modal window.
    if (HWND tl = TopLevelOf(target); cap == nullptr && tl != nullptr && (tl->Style & WS_DISABLED) != 0) {
        if (isDown) ActivateInsteadOf(tl);
        return;
    }

    // Which message.
    int btn = Button;
    if (s.SwapButtons && (btn == 1 || btn == 2)) btn = 3 - btn;
    UINT msg = WM_MOUSEMOVE;
    if (isDown || isUp) {
        static const UINT downs[] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
        int idx = btn == 1 ? 0 : btn == 2 ? 1 : 2;
        msg = isDown ? downs[idx] : downs[idx] + 1;
        if (isDown) {
            // A second press soon after the first, close to it, on the same window, is a double click
            // for windows whose class asks for double clicks (always in the non-client area).
            int cx = Windows::GetSystemMetrics(SM_CXDOUBLECLK) / 2,
                cy = Windows::GetSystemMetrics(SM_CYDOUBLECLK) / 2;
            bool dbl = !s.LastWasDouble && s.LastDownWnd == target && s.LastDownButton == btn &&
                       TimeStamp - s.LastDownTime <= Windows::GetDoubleClickTime() &&
                       std::abs(screen.X - s.LastDownPos.X) <= cx &&
                       std::abs(screen.Y - s.LastDownPos.Y) <= cy;
            bool classDbl = target->Class != nullptr && (target->Class->Style & CS_DBLCLKS) != 0;
            if (dbl && (classDbl || hit != HTCLIENT)) msg = downs[idx] + 2;
            s.LastWasDouble = dbl;
            s.LastDownWnd = target;
            s.LastDownButton = btn;
            s.LastDownTime = TimeStamp;
            s.LastDownPos = screen;
        }
    }

    // The cursor shape follows the window under the mouse while nobody has the capture.
    if (cap == nullptr && (Kind == 0 || isDown)) {
        Windows::SendMessage(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target),
                             MAKELPARAM(static_cast<int>(hit), static_cast<int>(msg)));
        if (Valid(target) == nullptr) return;
    }
    if (isDown && cap == nullptr) {
        HWND tl = TopLevelOf(target);
        if (tl != nullptr && Windows::GetActiveWindow() != tl) {
            LRESULT ma = Windows::SendMessage(target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(tl),
                                              MAKELPARAM(static_cast<int>(hit), static_cast<int>(msg)));
            if (Valid(target) == nullptr) return;
            if (ma == MA_ACTIVATE || ma == MA_ACTIVATEANDEAT) Windows::SetActiveWindow(tl);
            if (ma == MA_ACTIVATEANDEAT || ma == MA_NOACTIVATEANDEAT) return;
            if (Valid(target) == nullptr) return;
        }
    }
    if (s.TrackHover == target && Kind == 0)
        SetInternalTimer(target, HoverTimerId, s.HoverTime, [](HWND W, uintptr_t) {
            KillInternalTimer(W, HoverTimerId);
            if (In().TrackHover != W) return;
            In().TrackHover = nullptr;
            TPoint p = In().Cursor;
            Windows::ScreenToClient(W, p);
            Windows::PostMessage(W, WM_MOUSEHOVER, 0, PointToLParam(p));
        });

    WPARAM keys = KeyFlags(Buttons, Modifiers);
    if (hit == HTCLIENT) {
        TPoint c = ClientScreenOrigin(target);
        PostInput(target, msg, keys, MAKELPARAM(screen.X - c.X, screen.Y - c.Y), keys);
    } else {
        UINT nc = msg - WM_MOUSEMOVE + WM_NCMOUSEMOVE;
        PostInput(target, nc, static_cast<WPARAM>(hit), PointToLParam(screen), keys);
    }
}

void WheelInput(HWND TopLevel, int Delta, TPoint WindowPoint, uint32_t Modifiers, bool Horizontal) {
    if (Delta == 0) return;
    HWND top = Valid(TopLevel);
    if (top == nullptr) return;
    TPoint screen{top->WindowRect.Left + WindowPoint.X, top->WindowRect.Top + WindowPoint.Y};
    In().Cursor = screen;
    HWND target = Valid(In().Focus);
    if (target == nullptr) target = Valid(In().Active);
    if (target == nullptr) target = top;
    WPARAM keys = KeyFlags(0, Modifiers);
    if ((In().Async[VK_LBUTTON] & 0x80) != 0) keys |= MK_LBUTTON;
    if ((In().Async[VK_RBUTTON] & 0x80) != 0) keys |= MK_RBUTTON;
    if ((In().Async[VK_MBUTTON] & 0x80) != 0) keys |= MK_MBUTTON;
    Windows::PostMessage(
        target, Horizontal ? WM_MOUSEHWHEEL : WM_MOUSEWHEEL,
        MAKEWPARAM(static_cast<uint16_t>(keys), static_cast<uint16_t>(static_cast<int16_t>(Delta))),
        PointToLParam(screen));
}

void KeyInput(HWND TopLevel, bool Down, int QtKey, uint32_t Modifiers, const std::u16string& Text,
              bool AutoRepeat) {
    // The window system repeats a held key as a release and a press, both marked as repeats: the key is
    // still down, so the release is dropped and the press becomes a repeated WM_KEYDOWN (its previous
    // state down); the one WM_KEYUP comes when the key is let go.
    if (!Down && AutoRepeat) return;
    TInputState& s = In();
    bool ext = false;
    uint16_t vk = VirtualKeyFromQt(QtKey, Modifiers, ext);
    const bool right = QtKey == Qt::Key_AltGr;
    // Every key but the (left) Alt itself, pressed or let go, keeps Alt from being alone.
    const bool altKey = vk == VK_MENU && !right;
    if (!altKey) s.AltNotAlone = true;
    HWND target = Valid(s.Focus);
    bool noFocus = target == nullptr;
    if (noFocus) target = Valid(s.Active);
    if (noFocus && target == nullptr) target = Valid(TopLevel);
    if (target == nullptr) return;
    if (vk == 0) {
        // A character without a key of its own (composed or from an input method).
        if (Down)
            for (WPARAM c : CharMessages(target, Text))
                Windows::PostMessage(target, WM_CHAR, c, 1);
        return;
    }
    // Whether the key was down already is a question of its own side: AltGr pressed while the left Alt
    // is held is a press, no repeat.
    bool wasDown = (s.Async[SideKey(vk, right)] & 0x80) != 0;
    SetKeyWithSides(s.Async, vk, Down, right);
    // The Alt key itself counts as held both when it goes down and when it comes up (its release is a
    // system key too, which the menu bar's tap needs).
    bool alt = (Modifiers & Qt::AltModifier) != 0 || vk == VK_MENU;
    bool ctrl = (Modifiers & Qt::ControlModifier) != 0;
    bool sys = (alt && !ctrl) || vk == VK_F10 || noFocus;
    UINT msg = Down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    uint32_t lp = 1u | (static_cast<uint32_t>(ScanCode(vk)) << 16);
    if (ext) lp |= 1u << 24;
    // The context bit tells of a held Alt whatever else is held: with Ctrl the key is a plain key
    // (WM_KEYDOWN, so that Ctrl+Alt types what the keyboard gives), but its shortcut is Ctrl+Alt.
    if (alt) lp |= 1u << 29;
    if (Down ? (AutoRepeat || wasDown) : true) lp |= 1u << 30;
    if (!Down) lp |= 1u << 31;
    // Navigation and function keys type nothing, whatever text the window system attaches.
    bool typing = !((vk >= VK_PRIOR && vk <= VK_HELP) || (vk >= VK_F1 && vk <= VK_F24) || vk == VK_CLEAR ||
                    vk == VK_PAUSE || vk == VK_APPS || vk == VK_LWIN);
    if (Down) PendingTexts().push_back({target, vk, typing ? Text : std::u16string()});
    // Alt's release tells whether other input came or went while it was down.
    WPARAM keys = 0;
    if (altKey && Down && !wasDown) s.AltNotAlone = false;
    if (altKey && !Down && std::exchange(s.AltNotAlone, false)) keys = KeysNotAlone;
    PostInput(target, msg, vk, static_cast<LPARAM>(static_cast<int32_t>(lp)), keys);
}

void InputTakenBySystem() {
    In().AltNotAlone = true;
}

// The window that keyboard input goes to: the focus window, else the active one, else the top level.
static HWND KeyboardTarget(HWND TopLevel) {
    TInputState& s = In();
    HWND target = Valid(s.Focus);
    if (target == nullptr) target = Valid(s.Active);
    if (target == nullptr) target = Valid(TopLevel);
    return target;
}

void ImeInput(HWND TopLevel, const std::u16string& Text) {
    HWND target = KeyboardTarget(TopLevel);
    if (target == nullptr || Text.empty()) return;
    PendingImeTexts().push_back({target, 0, Text});
    Windows::PostMessage(target, WM_IME_STARTCOMPOSITION, 0, 0);
    Windows::PostMessage(target, WM_IME_COMPOSITION, Text[0], static_cast<LPARAM>(GCS_RESULTSTR));
    Windows::PostMessage(target, WM_IME_ENDCOMPOSITION, 0, 0);
}

QRect ImeCursorRect(HWND TopLevel) {
    HWND target = KeyboardTarget(TopLevel);
    HWND top = Valid(TopLevel);
    if (target == nullptr || top == nullptr || target->Ime.Form.dwStyle == CFS_DEFAULT) return {};
    const COMPOSITIONFORM& f = target->Ime.Form;
    TPoint p = f.dwStyle == CFS_POINT ? f.ptCurrentPos : TPoint{f.rcArea.Left, f.rcArea.Top};
    TPoint client = ClientScreenOrigin(target), origin = WindowScreenOrigin(top);
    QPoint off = WidgetOffset(top);
    int height =
        target->Ime.HasFont && target->Ime.Font.lfHeight != 0 ? std::abs(target->Ime.Font.lfHeight) : 16;
    return {p.X + client.X - origin.X - off.x(), p.Y + client.Y - origin.Y - off.y(), 1, height};
}

std::vector<WPARAM> TypedChars(HWND Wnd, const std::u16string& Text) {
    return CharMessages(Wnd, Text);
}

void LeaveInput(HWND TopLevel) {
    TInputState& s = In();
    if (Valid(s.Capture) != nullptr) return;
    if (s.CursorTop == TopLevel) s.Cursor = {-32000, -32000};
    CheckLeave(nullptr, HTNOWHERE);
}

void UpdateStateFromMessage(const MSG& Msg) {
    TInputState& s = In();
    s.MessageTime = Msg.time;
    UINT m = Msg.message;
    if (m == WM_IME_COMPOSITION && (Msg.lParam & GCS_RESULTSTR) != 0) {
        auto& pend = PendingImeTexts();
        auto it =
            std::find_if(pend.begin(), pend.end(), [&](const TPendingText& t) { return t.Wnd == Msg.hwnd; });
        if (it != pend.end()) {
            if (HWND w = Valid(Msg.hwnd)) w->Ime.Result = it->Text;
            pend.erase(it);
        }
        return;
    }
    if (m == WM_IME_ENDCOMPOSITION) {
        if (HWND w = Valid(Msg.hwnd)) w->Ime.Result.clear();
        return;
    }
    bool key = m == WM_KEYDOWN || m == WM_SYSKEYDOWN || m == WM_KEYUP || m == WM_SYSKEYUP;
    bool client = m >= WM_MOUSEFIRST && m <= WM_MOUSELAST && m != WM_MOUSEWHEEL;
    bool nonClient = m >= WM_NCMOUSEMOVE && m <= WM_NCMBUTTONDBLCLK;
    if (!key && !client && !nonClient && m != WM_MOUSEWHEEL) return;
    WPARAM inputKeys = 0;
    bool input = TakeInputRecord(Msg, inputKeys);
    if (key) {
        ApplyKeyState(m, Msg.wParam, Msg.lParam, input ? &inputKeys : nullptr);
        return;
    }
    HWND w = Valid(Msg.hwnd);
    if (w == nullptr) return;
    if (client || nonClient) ApplyKeyState(m, Msg.wParam, Msg.lParam, input ? &inputKeys : nullptr);
    // Client mouse messages carry client coordinates; the others screen coordinates.
    TPoint p = LParamToPoint(Msg.lParam);
    if (client) {
        TPoint o = ClientScreenOrigin(w);
        p = {p.X + o.X, p.Y + o.Y};
    }
    s.MessagePos = p;
    // A message that did not come from Qt input moves the cursor too, so that GetCursorPos agrees with
    // the input a test sends as messages.
    s.Cursor = p;
}

bool TakeAltTap() {
    const bool tapped = In().AltTapped;
    In().AltTapped = false;
    return tapped;
}

void WindowDestroyed(HWND Wnd) {
    TInputState& s = In();
    if (Caret.Wnd == Wnd) {
        KillInternalTimer(Wnd, CaretTimerId);
        uint32_t blink = Caret.BlinkTime;
        Caret = TCaret{};
        Caret.BlinkTime = blink;
    }
    if (IsScrollTracking(Wnd)) CancelScrollTracking(Wnd);
    if (s.Capture == Wnd) s.Capture = nullptr;
    if (s.Focus == Wnd) s.Focus = nullptr;
    if (s.Active == Wnd) s.Active = nullptr;
    if (s.TrackLeave == Wnd) s.TrackLeave = nullptr;
    if (s.TrackHover == Wnd) s.TrackHover = nullptr;
    if (s.LastDownWnd == Wnd) s.LastDownWnd = nullptr;
    if (s.CursorTop == Wnd) s.CursorTop = nullptr;
    auto& ime = PendingImeTexts();
    ime.erase(std::remove_if(ime.begin(), ime.end(), [Wnd](const TPendingText& t) { return t.Wnd == Wnd; }),
              ime.end());
    if (TranslatedKey().Wnd == Wnd) TranslatedKey() = {nullptr, 0, {}};
    auto& p = PendingTexts();
    p.erase(std::remove_if(p.begin(), p.end(), [Wnd](const TPendingText& t) { return t.Wnd == Wnd; }),
            p.end());
    // Input still waiting for the window is never taken now; its keys and buttons count all the same.
    auto& ir = InputRecords();
    for (const TInputRecord& r : ir)
        if (r.Wnd == Wnd) ApplyKeyState(r.Msg, r.WParam, r.LParam, &r.Keys);
    ir.erase(std::remove_if(ir.begin(), ir.end(), [Wnd](const TInputRecord& r) { return r.Wnd == Wnd; }),
             ir.end());
    auto& tc = TranslatedChars();
    tc.erase(std::remove_if(tc.begin(), tc.end(), [Wnd](const MSG& m) { return m.hwnd == Wnd; }), tc.end());
}

void CaretBeforePaint(HWND Wnd) {
    if (Caret.Wnd != Wnd) return;
    DrawCaretIf(false);
    Caret.PaintHidden = true;
}

void CaretAfterPaint(HWND Wnd) {
    if (Caret.Wnd != Wnd) return;
    Caret.PaintHidden = false;
    if (CaretShowable()) DrawCaretIf(true);
}

void ForgetMouseButtons() {
    for (int vk : {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON}) {
        SetKey(In().Sync, vk, false);
        SetKey(In().Async, vk, false);
    }
}

void SyncModifierKeys() {
    // Keys other than the modifiers came up in the dialog too: a key still held there repeats, and
    // its next press says so. The mouse buttons stay as they are. A modifier is only ever released
    // here: one held now sends its release to the program's window when it comes up, and its press
    // came with the key that opened the dialog (a window system that answers from the last event it
    // delivered must not make a key the program never saw pressed stick).
    Qt::KeyboardModifiers held = QGuiApplication::queryKeyboardModifiers();
    if (std::optional<uint32_t>& next = NextSystemModifiers()) {
        held = Qt::KeyboardModifiers::fromInt(static_cast<int>(*next));
        next.reset();
    }
    const struct {
        int Vk, Left, Right;
        Qt::KeyboardModifier Modifier;
    } keys[] = {{VK_SHIFT, VK_LSHIFT, VK_RSHIFT, Qt::ShiftModifier},
                {VK_CONTROL, VK_LCONTROL, VK_RCONTROL, Qt::ControlModifier},
                {VK_MENU, VK_LMENU, VK_RMENU, Qt::AltModifier}};
    for (uint8_t* table : {In().Sync, In().Async}) {
        const auto modifier = [](int Vk) {
            return Vk == VK_SHIFT || Vk == VK_CONTROL || Vk == VK_MENU || (Vk >= VK_LSHIFT && Vk <= VK_RMENU);
        };
        for (int vk = 0; vk < 256; ++vk)
            if (vk != VK_LBUTTON && vk != VK_RBUTTON && vk != VK_MBUTTON && !modifier(vk))
                SetKey(table, vk, false);
        for (const auto& k : keys)
            if (!held.testFlag(k.Modifier))
                for (int vk : {k.Vk, k.Left, k.Right})
                    SetKey(table, vk, false);
    }
}

void CaretBlinkTick() {
    if (!CaretShowable()) return;
    DrawCaretIf(!Caret.Drawn);
}

void ApplyCursor() {
    TInputState& s = In();
    HWND top = Valid(s.CursorTop);
    if (top == nullptr || top->Widget == nullptr) return;
    if (s.ShowCount < 0 || s.Cursor_ == nullptr)
        top->Widget->setCursor(Qt::BlankCursor);
    else
        top->Widget->setCursor(ToQCursor(s.Cursor_));
}

bool TakeTranslatedChar(MSG& Msg, HWND Wnd, UINT Min, UINT Max, bool Remove) {
    auto& d = TranslatedChars();
    for (auto it = d.begin(); it != d.end(); ++it) {
        if (Wnd != nullptr && it->hwnd != Wnd) continue;
        if (!(Min == 0 && Max == 0) && (it->message < Min || it->message > Max)) continue;
        Msg = *it;
        if (Remove) d.erase(it);
        return true;
    }
    return false;
}

bool HasTranslatedChars() {
    return !TranslatedChars().empty();
}

} // namespace Winint

// ---------------------------------------------------------------------------------------------------
// The top-level widget's input handlers.

namespace {
// A point of a top-level widget in its window's coordinates (the widget may start inside the window's
// rectangle, where the desktop's frame ends).
TPoint WidgetPoint(HWND Wnd, const QPointF& P) {
    QPoint off = WidgetOffset(Wnd);
    return {static_cast<int>(std::floor(P.x())) + off.x(), static_cast<int>(std::floor(P.y())) + off.y()};
}
int ButtonNumber(Qt::MouseButton B) {
    return B == Qt::LeftButton ? 1 : B == Qt::RightButton ? 2 : B == Qt::MiddleButton ? 3 : 0;
}
// The connection to the X server, or none (another window system, or the tests' offscreen one).
xcb_connection_t* XConnection() {
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 != nullptr ? x11->connection() : nullptr;
}
// Whether the X server still holds down the key of an X key code. The server repeats a held key as a
// release and a press; Qt marks the release as a repeat only when the press has reached it already, so
// a release it did not mark is checked with the server: a key still down was not let go.
bool HeldOnTheServer(quint32 KeyCode) {
    if (KeyCode == 0 || KeyCode > 255) return false;
    xcb_connection_t* c = XConnection();
    if (c == nullptr) return false;
    xcb_query_keymap_reply_t* r = xcb_query_keymap_reply(c, xcb_query_keymap(c), nullptr);
    if (r == nullptr) return false;
    const bool held = (r->keys[KeyCode / 8] & (1u << (KeyCode % 8))) != 0;
    free(r);
    return held;
}
// A release kept back because the server still held its key. The server gives a repeat's release and
// press one time stamp; a press of the key at a later time means that the key was let go and pressed
// again before the release was handled, and the kept release is passed on before that press.
struct TKeptRelease {
    quint32 KeyCode = 0;
    quint64 Time = 0;
    int Key = 0;
    Qt::KeyboardModifiers Modifiers;
};
std::optional<TKeptRelease>& KeptRelease() {
    static std::optional<TKeptRelease> kept;
    return kept;
}

// The first symbol of an X key code (its own, with no modifier held and the first layout), or 0.
uint32_t FirstKeySymbol(quint32 KeyCode) {
    if (KeyCode < 8 || KeyCode > 255) return 0;
    xcb_connection_t* c = XConnection();
    if (c == nullptr) return 0;
    xcb_get_keyboard_mapping_reply_t* r = xcb_get_keyboard_mapping_reply(
        c, xcb_get_keyboard_mapping(c, static_cast<xcb_keycode_t>(KeyCode), 1), nullptr);
    if (r == nullptr) return 0;
    const uint32_t symbol =
        xcb_get_keyboard_mapping_keysyms_length(r) > 0 ? xcb_get_keyboard_mapping_keysyms(r)[0] : 0;
    free(r);
    return symbol;
}

// The key a key event of the window system is. X names a key by the symbol of the level its modifiers
// choose, and so does Qt: the Alt key pressed with Shift held is Meta (Meta_L), and where Shift and Alt
// switch layouts, either of them pressed with the other held is a layout switch (ISO_Next_Group). A
// modifier key is taken for the key its first symbol names, the keyboard's own key: Alt is Alt whatever
// is held with it. Other keys are what Qt says.
int KeyOfEvent(const QKeyEvent* Event) {
    const quint32 symbol = Event->nativeVirtualKey();
    // Shift_L to Hyper_R, the ISO lock, level and layout keys, Mode_switch.
    const bool modifier =
        (symbol >= 0xffe1 && symbol <= 0xffee) || (symbol >= 0xfe01 && symbol <= 0xfe0f) || symbol == 0xff7e;
    if (!modifier) return Event->key();
    switch (FirstKeySymbol(Event->nativeScanCode())) {
    case 0xffe1: // Shift_L, Shift_R
    case 0xffe2:
        return Qt::Key_Shift;
    case 0xffe3: // Control_L, Control_R
    case 0xffe4:
        return Qt::Key_Control;
    case 0xffe7: // Meta_L, Meta_R, Super_L, Super_R
    case 0xffe8:
    case 0xffeb:
    case 0xffec:
        return Qt::Key_Meta;
    case 0xffe9: // Alt_L, Alt_R
    case 0xffea:
        return Qt::Key_Alt;
    case 0xfe03: // ISO_Level3_Shift
        return Qt::Key_AltGr;
    default:
        return Event->key();
    }
}

// The key each key code of the window system went down as, while it is down: its release is let go as
// that key, whatever the window system calls it then (a key that a modifier's level names, taken for
// another key, would leave the key of its press held for ever).
std::map<quint32, int>& KeysDownByCode() {
    static std::map<quint32, int> keys;
    return keys;
}

int KeyOfPress(const QKeyEvent* Event) {
    const int key = KeyOfEvent(Event);
    if (Event->nativeScanCode() != 0) KeysDownByCode()[Event->nativeScanCode()] = key;
    return key;
}

// The key of a release; Held: the key is still down (a repeat's release), and its press's key is kept.
int KeyOfRelease(const QKeyEvent* Event, bool Held) {
    auto& keys = KeysDownByCode();
    const auto it = keys.find(Event->nativeScanCode());
    if (it == keys.end() || Event->nativeScanCode() == 0) return KeyOfEvent(Event);
    const int key = it->second;
    if (!Held) keys.erase(it);
    return key;
}
} // namespace

// Each handler turns a window-system event into the layer's input, which may call window procedures
// at once (WM_SETCURSOR, WM_MOUSEACTIVATE, activation and focus): Guarded keeps what they raise out of
// Qt's event handling.
void TWindowWidget::mousePressEvent(QMouseEvent* Event) {
    int b = ButtonNumber(Event->button());
    if (b != 0 && Valid(Wnd) != nullptr)
        Guarded([&] {
            MouseInput(Wnd, 1, b, WidgetPoint(Wnd, Event->position()), QtButtons(Event->buttons()),
                       QtModifiers(Event->modifiers()), Event->timestamp());
        });
    Event->accept();
}

void TWindowWidget::mouseDoubleClickEvent(QMouseEvent* Event) {
    // Double clicks are recognised by the layer itself from the presses.
    mousePressEvent(Event);
}

void TWindowWidget::mouseReleaseEvent(QMouseEvent* Event) {
    int b = ButtonNumber(Event->button());
    if (b != 0 && Valid(Wnd) != nullptr)
        Guarded([&] {
            MouseInput(Wnd, 2, b, WidgetPoint(Wnd, Event->position()), QtButtons(Event->buttons()),
                       QtModifiers(Event->modifiers()), Event->timestamp());
        });
    Event->accept();
}

void TWindowWidget::mouseMoveEvent(QMouseEvent* Event) {
    if (Valid(Wnd) != nullptr)
        Guarded([&] {
            MouseInput(Wnd, 0, 0, WidgetPoint(Wnd, Event->position()), QtButtons(Event->buttons()),
                       QtModifiers(Event->modifiers()), Event->timestamp());
        });
    Event->accept();
}

void TWindowWidget::wheelEvent(QWheelEvent* Event) {
    if (Valid(Wnd) != nullptr) {
        QPoint d = Event->angleDelta();
        // Qt reports eighths of a degree; one notch is 120 either way. Its horizontal delta is positive
        // to the left, the platform's to the right.
        TPoint p = WidgetPoint(Wnd, Event->position());
        uint32_t mods = QtModifiers(Event->modifiers());
        Guarded([&] {
            if (d.y() != 0) WheelInput(Wnd, d.y(), p, mods, false);
            if (d.x() != 0 && Valid(Wnd) != nullptr) WheelInput(Wnd, -d.x(), p, mods, true);
        });
    }
    Event->accept();
}

void TWindowWidget::keyPressEvent(QKeyEvent* Event) {
    std::optional<TKeptRelease> kept;
    if (KeptRelease() && KeptRelease()->KeyCode == Event->nativeScanCode())
        kept = std::exchange(KeptRelease(), {});
    if (Valid(Wnd) != nullptr)
        Guarded([&] {
            // A repeat's press comes within a millisecond of its release; no finger is that quick.
            if (kept && Event->timestamp() > kept->Time + 1)
                KeyInput(Wnd, false, kept->Key, QtModifiers(kept->Modifiers), std::u16string(), false);
            KeyInput(Wnd, true, KeyOfPress(Event), QtModifiers(Event->modifiers()),
                     Event->text().toStdU16String(), Event->isAutoRepeat());
        });
    Event->accept();
}

void TWindowWidget::inputMethodEvent(QInputMethodEvent* Event) {
    if (Valid(Wnd) != nullptr && !Event->commitString().isEmpty())
        Guarded([&] { ImeInput(Wnd, WideOfQt(Event->commitString())); });
    Event->accept();
}

QVariant TWindowWidget::inputMethodQuery(Qt::InputMethodQuery Query) const {
    switch (Query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle: {
        QRect r = Valid(Wnd) != nullptr ? ImeCursorRect(Wnd) : QRect();
        return r.isNull() ? QWidget::inputMethodQuery(Query) : QVariant(r);
    }
    default:
        return QWidget::inputMethodQuery(Query);
    }
}

void TWindowWidget::keyReleaseEvent(QKeyEvent* Event) {
    const quint32 code = Event->nativeScanCode();
    const bool held = !Event->isAutoRepeat() && HeldOnTheServer(code);
    const int key = KeyOfRelease(Event, held || Event->isAutoRepeat());
    if (held)
        KeptRelease() = TKeptRelease{code, Event->timestamp(), key, Event->modifiers()};
    else if (KeptRelease() && KeptRelease()->KeyCode == code)
        KeptRelease().reset();
    if (Valid(Wnd) != nullptr)
        Guarded([&] {
            KeyInput(Wnd, false, key, QtModifiers(Event->modifiers()), std::u16string(),
                     Event->isAutoRepeat() || held);
        });
    Event->accept();
}

void TWindowWidget::leaveEvent(QEvent*) {
    if (Valid(Wnd) != nullptr) Guarded([&] { LeaveInput(Wnd); });
}

namespace {

// Reads the X server's events before Qt handles them, for what Qt passes no word of.
class TNativeInputFilter : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& EventType, void* Message, qintptr*) override {
        if (EventType == "xcb_generic_event_t" && Message != nullptr) Winint::NativeInput(Message);
        return false;
    }
};

} // namespace

namespace Winint {

void WatchNativeInput() {
    static TNativeInputFilter filter;
    if (QCoreApplication::instance() != nullptr)
        QCoreApplication::instance()->installNativeEventFilter(&filter);
}

void NativeInput(const void* XcbEvent) {
    // The program grabs neither the pointer nor the keyboard: a grab that takes them from one of its
    // windows is another client's, most often the window manager's taking a press it is bound to (Alt
    // and a click or a drag, which moves the window). The program never sees that press.
    const auto* e = static_cast<const xcb_generic_event_t*>(XcbEvent);
    const uint8_t type = e->response_type & 0x7F;
    xcb_window_t window = XCB_WINDOW_NONE;
    if (type == XCB_LEAVE_NOTIFY) {
        const auto* leave = static_cast<const xcb_leave_notify_event_t*>(XcbEvent);
        if (leave->mode == XCB_NOTIFY_MODE_GRAB) window = leave->event;
    } else if (type == XCB_FOCUS_OUT) {
        const auto* focus = static_cast<const xcb_focus_out_event_t*>(XcbEvent);
        if (focus->mode == XCB_NOTIFY_MODE_GRAB) window = focus->event;
    }
    if (window == XCB_WINDOW_NONE) return;
    for (HWND w : TopLevels())
        if (w->Widget != nullptr && w->Widget->internalWinId() == WId(window)) {
            InputTakenBySystem();
            return;
        }
}

} // namespace Winint

// ---------------------------------------------------------------------------------------------------

namespace GuiTest {

void SystemModifiersAtNextSync(uint32_t Modifiers) {
    NextSystemModifiers() = Modifiers;
}

} // namespace GuiTest

namespace Windows {

bool TranslateMessage(const MSG& Msg) {
    uint16_t vk = static_cast<uint16_t>(Msg.wParam);
    if (Msg.message == WM_KEYUP || Msg.message == WM_SYSKEYUP) {
        if (TranslatedKey().Vk == vk) TranslatedKey() = {nullptr, 0, {}};
        return false;
    }
    if (Msg.message != WM_KEYDOWN && Msg.message != WM_SYSKEYDOWN) return false;
    std::u16string text;
    bool found = false;
    auto& pend = PendingTexts();
    while (!pend.empty()) {
        TPendingText t = pend.front();
        pend.pop_front();
        if (t.Wnd == Msg.hwnd && t.Vk == vk) {
            text = t.Text;
            found = true;
            break;
        }
    }
    if (!found) {
        char16_t c = KeyCharOfState(vk, In().Sync);
        if (c != 0) text.push_back(c);
    }
    TranslatedKey() = {Msg.hwnd, vk, text};
    if (text.empty()) return false;
    UINT charMsg = Msg.message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    for (WPARAM c : CharMessages(Msg.hwnd, text)) {
        MSG m = Msg;
        m.message = charMsg;
        m.wParam = c;
        TranslatedChars().push_back(m);
    }
    WakeLoop();
    return true;
}

HWND SetCapture(HWND Wnd) {
    TInputState& s = In();
    HWND w = Valid(Wnd);
    HWND old = Valid(s.Capture);
    if (w == nullptr) return old;
    s.Capture = w;
    if (old != nullptr && old != w) {
        SendMessage(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(w));
        if (IsScrollTracking(old)) CancelScrollTracking(old);
    }
    return old;
}

bool ReleaseCapture() {
    TInputState& s = In();
    HWND old = Valid(s.Capture);
    s.Capture = nullptr;
    if (old != nullptr) {
        SendMessage(old, WM_CAPTURECHANGED, 0, 0);
        if (IsScrollTracking(old)) CancelScrollTracking(old);
    }
    return true;
}

HWND GetCapture() {
    return Valid(In().Capture);
}

HWND SetFocus(HWND Wnd) {
    TInputState& s = In();
    HWND old = Valid(s.Focus);
    if (Wnd == nullptr) {
        s.Focus = nullptr;
        if (old != nullptr) SendMessage(old, WM_KILLFOCUS, 0, 0);
        return old;
    }
    HWND w = Valid(Wnd);
    if (w == nullptr) return nullptr;
    if (w == old) return old;
    HWND top = TopLevelOf(w);
    if (s.Active != top) {
        SetActiveWindow(top);
        if (Valid(w) == nullptr) return nullptr;
        old = Valid(s.Focus);
        if (old == w) return old;
    }
    s.Focus = w;
    if (top != nullptr && top->Widget != nullptr && !top->Widget->hasFocus())
        top->Widget->setFocus(Qt::OtherFocusReason);
    if (old != nullptr) SendMessage(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(w), 0);
    if (s.Focus == w && Valid(w) != nullptr) SendMessage(w, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return old;
}

HWND GetFocus() {
    return Valid(In().Focus);
}

HWND GetActiveWindow() {
    return Valid(In().Active);
}

HWND SetActiveWindow(HWND Wnd) {
    TInputState& s = In();
    HWND old = Valid(s.Active);
    HWND w = Wnd != nullptr ? TopLevelOf(Wnd) : nullptr;
    if (Wnd != nullptr && w == nullptr) return old;
    if (w == old) return old;
    s.Active = w;
    if (old != nullptr) {
        SendMessage(old, WM_NCACTIVATE, 0, 0);
        if (Valid(old) != nullptr)
            SendMessage(old, WM_ACTIVATE,
                        MAKEWPARAM(static_cast<uint16_t>(WA_INACTIVE), old->Minimized ? 1 : 0),
                        reinterpret_cast<LPARAM>(w));
        // The focus does not stay behind in a window that is no longer active.
        HWND f = Valid(s.Focus);
        if (f != nullptr && Valid(old) != nullptr && (f == old || IsChild(old, f)) && s.Active == w) {
            s.Focus = nullptr;
            SendMessage(f, WM_KILLFOCUS, 0, 0);
        }
    }
    if (w != nullptr && s.Active == w) {
        RaiseTopLevel(w, true);
        SendMessage(w, WM_NCACTIVATE, 1, 0);
        if (Valid(w) != nullptr && s.Active == w)
            SendMessage(w, WM_ACTIVATE, MAKEWPARAM(static_cast<uint16_t>(WA_ACTIVE), w->Minimized ? 1 : 0),
                        reinterpret_cast<LPARAM>(old));
    }
    return old;
}

HWND GetForegroundWindow() {
    return GetActiveWindow();
}

bool SetForegroundWindow(HWND Wnd) {
    if (Valid(Wnd) == nullptr) return false;
    SetActiveWindow(Wnd);
    return true;
}

int16_t GetKeyState(int VirtKey) {
    uint8_t v = In().Sync[VirtKey & 0xFF];
    int16_t r = 0;
    if ((v & 0x80) != 0) r = static_cast<int16_t>(0x8000 | 0x7F80);
    return static_cast<int16_t>(r | (v & 1));
}

int16_t GetAsyncKeyState(int VirtKey) {
    uint8_t v = In().Async[VirtKey & 0xFF];
    return (v & 0x80) != 0 ? static_cast<int16_t>(0x8000) : 0;
}

bool GetKeyboardState(uint8_t* KeyState256) {
    if (KeyState256 == nullptr) return false;
    std::copy(In().Sync, In().Sync + 256, KeyState256);
    return true;
}

bool GetCursorPos(TPoint& Point) {
    // On a desktop the cursor is wherever the window system has it, over the program's windows or not;
    // without one, where the last input put it.
    if (RealWindowSystem()) {
        QPoint p = QCursor::pos();
        Point = {p.x(), p.y()};
        return true;
    }
    Point = In().Cursor;
    return true;
}

bool SetCursorPos(int X, int Y) {
    In().Cursor = {X, Y};
    QCursor::setPos(X, Y);
    return true;
}

uint32_t GetDoubleClickTime() {
    return 500;
}

bool SwapMouseButton(bool Swap) {
    bool old = In().SwapButtons;
    In().SwapButtons = Swap;
    return old;
}

bool TrackMouseEvent(TRACKMOUSEEVENT& Event) {
    TInputState& s = In();
    if ((Event.dwFlags & TME_QUERY) != 0) {
        Event.dwFlags = 0;
        Event.hwndTrack = nullptr;
        if (s.TrackLeave != nullptr) {
            Event.dwFlags |= TME_LEAVE | (s.TrackLeaveNC ? TME_NONCLIENT : 0u);
            Event.hwndTrack = s.TrackLeave;
        }
        if (s.TrackHover != nullptr) {
            Event.dwFlags |= TME_HOVER;
            Event.hwndTrack = s.TrackHover;
            Event.dwHoverTime = s.HoverTime;
        }
        return true;
    }
    HWND w = Valid(Event.hwndTrack);
    if (w == nullptr) return false;
    if ((Event.dwFlags & TME_CANCEL) != 0) {
        if ((Event.dwFlags & TME_LEAVE) != 0 && s.TrackLeave == w) s.TrackLeave = nullptr;
        if ((Event.dwFlags & TME_HOVER) != 0 && s.TrackHover == w) {
            s.TrackHover = nullptr;
            KillInternalTimer(w, HoverTimerId);
        }
        return true;
    }
    if ((Event.dwFlags & TME_LEAVE) != 0) {
        bool nc = (Event.dwFlags & TME_NONCLIENT) != 0;
        LRESULT hit = HTNOWHERE;
        HWND under = Valid(s.Capture) != nullptr ? nullptr : InputTarget(s.Cursor, hit);
        if (Valid(s.Capture) == w) {
            under = w;
            hit = HTCLIENT;
        }
        s.TrackLeave = w;
        s.TrackLeaveNC = nc;
        // Tracking a window the mouse is not over reports the leave at once.
        if (under != w || (nc ? hit == HTCLIENT : hit != HTCLIENT)) {
            s.TrackLeave = nullptr;
            PostLeave(w);
        }
    }
    if ((Event.dwFlags & TME_HOVER) != 0) {
        s.TrackHover = w;
        s.HoverTime = Event.dwHoverTime == HOVER_DEFAULT || Event.dwHoverTime == 0 ? 400 : Event.dwHoverTime;
    }
    return true;
}

UINT MapVirtualKey(UINT Code, UINT MapType) {
    switch (MapType) {
    case 0:
        return ScanCode(static_cast<uint16_t>(Code));
    case 1:
        for (UINT vk = 1; vk < 256; ++vk)
            if (ScanCode(static_cast<uint16_t>(vk)) == Code && Code != 0) return vk;
        return 0;
    case 2: {
        char16_t c = KeyChar(static_cast<uint16_t>(Code), false, false, false);
        if (c >= 'a' && c <= 'z') c = static_cast<char16_t>(c - 32);
        return c;
    }
    default:
        return 0;
    }
}

int ToUnicode(UINT VirtKey, UINT, const uint8_t* KeyState, char16_t* Buffer, int BufferSize, UINT) {
    if (Buffer == nullptr || BufferSize <= 0 || KeyState == nullptr) return 0;
    const TPendingText& key = TranslatedKey();
    if (key.Vk == VirtKey && !key.Text.empty()) {
        int n = static_cast<int>(std::min<size_t>(key.Text.size(), static_cast<size_t>(BufferSize)));
        std::copy_n(key.Text.begin(), n, Buffer);
        return n;
    }
    char16_t c = KeyCharOfState(static_cast<uint16_t>(VirtKey), KeyState);
    if (c == 0) return 0;
    Buffer[0] = c;
    return 1;
}

int ToAscii(UINT VirtKey, UINT ScanCode_, const uint8_t* KeyState, uint16_t* Char, UINT Flags) {
    char16_t buf[2];
    int n = ToUnicode(VirtKey, ScanCode_, KeyState, buf, 2, Flags);
    if (n <= 0 || Char == nullptr) return 0;
    uint8_t a = ToAnsi(buf[0]);
    if (a == 0) return 0;
    *Char = a;
    return 1;
}

int16_t VkKeyScan(char Ch) {
    for (uint16_t vk = 1; vk < 256; ++vk) {
        if (KeyChar(vk, false, false, false) == static_cast<unsigned char>(Ch))
            return static_cast<int16_t>(vk);
        if (KeyChar(vk, true, false, false) == static_cast<unsigned char>(Ch))
            return static_cast<int16_t>(vk | 0x100);
    }
    return -1;
}

HCURSOR LoadCursor(HINSTANCE Instance, const char* Name) {
    uintptr_t id = reinterpret_cast<uintptr_t>(Name);
    if (id < 0x10000) {
        if (Instance != nullptr && Instance != HInstance) return nullptr;
        for (const auto& p : PredefCursors)
            if (p.Id == id) return PredefHandle(id);
        return nullptr;
    }
    std::string key = Sysutils::UpperCase(Name);
    auto& m = CursorResources();
    auto it = m.find(key);
    return it == m.end() ? nullptr : it->second;
}

void RegisterCursorResource(const char* Name, HCURSOR Cursor) {
    if (Name == nullptr) return;
    CursorResources()[Sysutils::UpperCase(Name)] = Cursor;
}

HCURSOR SetCursor(HCURSOR Cursor) {
    HCURSOR old = In().Cursor_;
    if (old == Cursor) return old;
    In().Cursor_ = Cursor;
    ApplyCursor();
    return old;
}

HCURSOR GetCursor() {
    return In().Cursor_;
}

int ShowCursor(bool Show) {
    In().ShowCount += Show ? 1 : -1;
    ApplyCursor();
    return In().ShowCount;
}

// ---------------------------------------------------------------------------------------------------
// Caret.

bool CreateCaret(HWND Wnd, HBITMAP Bitmap, int Width, int Height) {
    HWND w = Valid(Wnd);
    if (w == nullptr) return false;
    Paintcheck::Changing(w, "CreateCaret");
    DestroyCaret();
    Caret.Wnd = w;
    Caret.Bitmap = Bitmap;
    if (Bitmap != nullptr && Bitmap != reinterpret_cast<HBITMAP>(static_cast<intptr_t>(1))) {
        QImage* img = Gdi::BitmapImage(Bitmap);
        if (img != nullptr) {
            Width = img->width();
            Height = img->height();
        }
    }
    Caret.Width = Width > 0 ? Width : GetSystemMetrics(SM_CXBORDER);
    Caret.Height = Height > 0 ? Height : GetSystemMetrics(SM_CYBORDER);
    Caret.Pos = {0, 0};
    Caret.HideLevel = 1;
    Caret.Drawn = false;
    Caret.PaintHidden = w->Painting;
    return true;
}

bool DestroyCaret() {
    if (Caret.Wnd == nullptr) return false;
    Paintcheck::Changing(Caret.Wnd, "DestroyCaret");
    if (Valid(Caret.Wnd) != nullptr) {
        DrawCaretIf(false);
        KillInternalTimer(Caret.Wnd, CaretTimerId);
    }
    uint32_t blink = Caret.BlinkTime;
    Caret = TCaret{};
    Caret.BlinkTime = blink;
    return true;
}

bool ShowCaret(HWND Wnd) {
    if (Valid(Caret.Wnd) == nullptr || (Wnd != nullptr && Wnd != Caret.Wnd)) return false;
    if (Caret.HideLevel > 0) {
        Paintcheck::CaretShown(1);
        --Caret.HideLevel;
    }
    if (CaretShowable()) {
        DrawCaretIf(true);
        RestartBlink();
    }
    return true;
}

bool HideCaret(HWND Wnd) {
    if (Valid(Caret.Wnd) == nullptr || (Wnd != nullptr && Wnd != Caret.Wnd)) return false;
    if (Caret.HideLevel == 0) DrawCaretIf(false);
    Paintcheck::CaretShown(-1);
    ++Caret.HideLevel;
    return true;
}

bool SetCaretPos(int X, int Y) {
    if (Valid(Caret.Wnd) == nullptr) return false;
    if (Caret.Pos.X == X && Caret.Pos.Y == Y) return true;
    Paintcheck::Changing(Caret.Wnd, "SetCaretPos");
    bool was = Caret.Drawn;
    DrawCaretIf(false);
    Caret.Pos = {X, Y};
    if (was || CaretShowable()) {
        if (CaretShowable()) {
            DrawCaretIf(true);
            RestartBlink();
        }
    }
    return true;
}

bool GetCaretPos(TPoint& Point) {
    if (Valid(Caret.Wnd) == nullptr) return false;
    Point = Caret.Pos;
    return true;
}

uint32_t GetCaretBlinkTime() {
    return Caret.BlinkTime;
}

bool SetCaretBlinkTime(uint32_t Milliseconds) {
    Caret.BlinkTime = Milliseconds;
    if (CaretShowable()) {
        DrawCaretIf(true);
        RestartBlink();
    }
    return true;
}

DWORD GetMessagePos() {
    TPoint p = In().MessagePos;
    return MAKELONG(static_cast<uint16_t>(p.X), static_cast<uint16_t>(p.Y));
}

DWORD GetMessageTime() {
    return In().MessageTime;
}

} // namespace Windows
