// Screen, work area and taskbar geometry, window and owner lookups, keyboard, hint and locale
// helpers, and the nesting wait cursor.
#include "controls/foundation/clvclutils.h"

#include "controls/foundation/cltools.h"
#include "controls/foundation/clvclutils_internal.h"
#include "platform/gui/forms.h"
#include "platform/rtl/codepages.h"

#include <strings.h>

namespace Clvclutils {

// Answers questions about the screen, taskbar, windows, component owners, hints and keyboard
// settings, and keeps a wait cursor that can nest. Window searches pass a TFindClass through the
// Windows enumeration calls to FindClassProc; the taskbar and tray rectangles rest on them, and
// GetTaskbarEdge and MinimizeToTray rest on those rectangles. StartWait and StopWait share a
// counter and the saved cursor and have to be called in pairs.
TCursor WaitCursor = crHourGlass;

namespace {

int WaitCount = 0;
TCursor SavedCursor = crDefault;

struct TFindClass {
    const char* ClassName;
    HWND Parent; // only windows with this parent (children); null: top-level windows
    HWND Found = nullptr;
};

// Returning false ends the enumeration, so Found is the first match; it stays null if there is
// none. Class names are compared without regard to case.
bool FindClassProc(HWND Wnd, LPARAM Param) {
    auto* find = reinterpret_cast<TFindClass*>(Param);
    // EnumChildWindows also visits deeper descendants, so this limits the search to direct
    // children.
    if (find->Parent != nullptr && Windows::GetParent(Wnd) != find->Parent) return true;
    if (strcasecmp(Windows::GetClassName(Wnd).c_str(), find->ClassName) != 0) return true;
    find->Found = Wnd;
    return false;
}

HWND FindTopLevel(const char* ClassName) {
    TFindClass find{ClassName, nullptr};
    Windows::EnumWindows(FindClassProc, reinterpret_cast<LPARAM>(&find));
    return find.Found;
}

HWND FindChild(HWND Parent, const char* ClassName) {
    TFindClass find{ClassName, Parent};
    Windows::EnumChildWindows(Parent, FindClassProc, reinterpret_cast<LPARAM>(&find));
    return find.Found;
}

HWND Taskbar() {
    return FindTopLevel("Shell_TrayWnd");
}

bool IsForm(TComponent* Component) {
    return dynamic_cast<TCustomForm*>(Component) != nullptr;
}

} // namespace

namespace Internal {

// Speed 0 gives 1000 and 31 gives 1000 / 32 = 31; delay 0 gives 250 and 3 gives 1000. Any other
// action returns the setting unchanged.
int KeybTimeFromSetting(UINT Action, int Setting) {
    if (Action == SPI_GETKEYBOARDSPEED) return 1000 / (Setting + 1);
    if (Action == SPI_GETKEYBOARDDELAY) return Setting * 250 + 250;
    return Setting;
}

} // namespace Internal

// Covers the whole virtual screen over all monitors, so Left and Top can be negative; the fallback
// is the primary screen from 0, 0.
TRect GetWorkSpaceRect() {
    if (Cltools::IsWin98Up || Cltools::IsWin2000Up) {
        int x = Windows::GetSystemMetrics(SM_XVIRTUALSCREEN),
            y = Windows::GetSystemMetrics(SM_YVIRTUALSCREEN);
        return {x, y, x + Windows::GetSystemMetrics(SM_CXVIRTUALSCREEN),
                y + Windows::GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    }
    return {0, 0, Windows::GetSystemMetrics(SM_CXSCREEN), Windows::GetSystemMetrics(SM_CYSCREEN)};
}
int GetWorkSpaceTop() {
    return GetWorkSpaceRect().Top;
}
int GetWorkSpaceLeft() {
    return GetWorkSpaceRect().Left;
}
int GetWorkSpaceBottom() {
    return GetWorkSpaceRect().Bottom;
}
int GetWorkSpaceRight() {
    return GetWorkSpaceRect().Right;
}

// This is the primary monitor's work area, without the taskbar, unlike GetWorkSpaceRect, which
// includes it.
TRect GetDesktopRect() {
    TRect r;
    Windows::SystemParametersInfo(SPI_GETWORKAREA, 0, &r, 0);
    return r;
}
int GetDesktopTop() {
    return GetDesktopRect().Top;
}
int GetDesktopLeft() {
    return GetDesktopRect().Left;
}
int GetDesktopBottom() {
    return GetDesktopRect().Bottom;
}
int GetDesktopRight() {
    return GetDesktopRect().Right;
}

TRect GetTaskbarRect() {
    TRect r;
    if (HWND bar = Taskbar()) Windows::GetWindowRect(bar, r);
    return r;
}

TRect GetSysTrayRect() {
    TRect r;
    if (HWND bar = Taskbar())
        if (HWND tray = FindChild(bar, "TrayNotifyWnd")) Windows::GetWindowRect(tray, r);
    return r;
}

// Compares the bar with the middle of the screen. At 1920 x 1080 a bar with Top 1040 is past 540
// and gives tbeBottom; one from 0, 0 to 60, 1080 fails that test, but its Right is below 960 and
// gives tbeLeft. No taskbar, or no match, counts as bottom.
TTaskbarEdge GetTaskbarEdge() {
    if (Taskbar() == nullptr) return tbeBottom;
    TRect work = GetWorkSpaceRect(), bar = GetTaskbarRect();
    int w = work.Width(), h = work.Height();
    if (h / 2 < bar.Top) return tbeBottom;
    if (w / 2 > bar.Right) return tbeLeft;
    if (h / 2 > bar.Bottom) return tbeTop;
    if (w / 2 < bar.Left) return tbeRight;
    return tbeBottom;
}

void MinimizeToTray(HWND Wnd) {
    WINDOWPLACEMENT wp;
    Windows::GetWindowPlacement(Wnd, wp);
    // Without this flag Windows ignores ptMinPosition; the placement must be set before the
    // minimize command uses it.
    wp.flags |= WPF_SETMINPOSITION;
    wp.ptMinPosition = GetSysTrayRect().TopLeft();
    Windows::SetWindowPlacement(Wnd, wp);
    Windows::SendMessage(Wnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
}

// GetParent returns the owner for an owned top-level window, so the climb also passes from a
// dialog to its owner.
HWND GetTopWindowHandle(HWND Wnd) {
    while (HWND parent = Windows::GetParent(Wnd))
        Wnd = parent;
    return Wnd;
}

TWinControl* FindVCLChild(TWinControl* Control, HWND Wnd) {
    if (Control == nullptr) return nullptr;
    for (int i = 0; i < Control->GetControlCount(); ++i) {
        auto* child = dynamic_cast<TWinControl*>(Control->GetControls(i));
        if (child != nullptr && child->HandleAllocated() && child->GetHandle() == Wnd) return child;
    }
    return nullptr;
}

TCustomForm* GetOwnerForm(TComponent* Component) {
    for (TComponent* c = Component; c != nullptr; c = c->Owner())
        if (auto* form = dynamic_cast<TCustomForm*>(c)) return form;
    return nullptr;
}

// Stops at the first form, or at the last owner if there is none; that one may be a control that
// is not a form, and anything else raises EInvalidCast. Null gives null.
TWinControl* GetOwnerFrameForm(TComponent* Component) {
    if (Component == nullptr) return nullptr;
    TComponent* c = Component;
    while (!IsForm(c) && c->Owner() != nullptr)
        c = c->Owner();
    auto* control = dynamic_cast<TWinControl*>(c);
    if (control == nullptr) throw EInvalidCast("Invalid class typecast");
    return control;
}

// Returns the nearest control, which is Component itself if it is one, not the outermost. A chain
// without controls raises EInvalidCast.
TControl* GetTopOwnerControl(TComponent* Component) {
    if (Component == nullptr) return nullptr;
    TComponent* c = Component;
    while (dynamic_cast<TControl*>(c) == nullptr && c->Owner() != nullptr)
        c = c->Owner();
    auto* control = dynamic_cast<TControl*>(c);
    if (control == nullptr) throw EInvalidCast("Invalid class typecast");
    return control;
}

bool ModalFormVisible() {
    for (int i = 0; i < Forms::Screen->GetFormCount(); ++i)
        if (Forms::Screen->GetForms(i)->GetFormState().Contains(fsModal)) return true;
    return false;
}

bool RectsIntersect(const TRect& R1, const TRect& R2) {
    TRect r;
    return Types::IntersectRect(r, R1, R2);
}

// Bands are tested left, top, bottom, right, and each checks its own two corners. With R 0, 0,
// 100, 100, CornerSize 10 and BorderWidth 4, point 2, 5 gives HTTOPLEFT, 2, 50 gives HTLEFT and
// 95, 50 gives HTRIGHT.
int HitTest(const TRect& R, const TPoint& Point, int CornerSize, int BorderWidth) {
    const int x = Point.X, y = Point.Y;
    if (!Types::PtInRect(R, Point)) return HTNOWHERE;
    // The bottom and right bands are one pixel wider than the left and top ones.
    if (R.Left <= x && x <= R.Left + BorderWidth - 1) {
        if (y <= R.Top + CornerSize) return HTTOPLEFT;
        if (y >= R.Bottom - CornerSize - 1) return HTBOTTOMLEFT;
        return HTLEFT;
    }
    if (R.Top <= y && y <= R.Top + BorderWidth - 1) {
        if (x <= R.Left + CornerSize) return HTTOPLEFT;
        if (x >= R.Right - CornerSize - 1) return HTTOPRIGHT;
        return HTTOP;
    }
    if (R.Bottom - BorderWidth - 1 <= y && y <= R.Bottom - 1) {
        if (x <= R.Left + CornerSize) return HTBOTTOMLEFT;
        if (x >= R.Right - CornerSize - 1) return HTBOTTOMRIGHT;
        return HTBOTTOM;
    }
    if (R.Right - BorderWidth - 1 <= x && x <= R.Right - 1) {
        if (y <= R.Top + CornerSize) return HTTOPRIGHT;
        if (y >= R.Bottom - CornerSize - 1) return HTBOTTOMRIGHT;
        return HTRIGHT;
    }
    return HTCLIENT;
}

int GetKeybTimes(UINT Action) {
    int setting = 0;
    Windows::SystemParametersInfo(Action, 0, &setting, 0);
    return Internal::KeybTimeFromSetting(Action, setting);
}

int ShiftStateToKeyData(TShiftState Shift) {
    return Shift.Contains(ssAlt) ? 0x20000000 : 0;
}

bool Win2KHideUIState() {
    BOOL cues = 0;
    Windows::SystemParametersInfo(SPI_GETKEYBOARDCUES, 0, &cues, 0);
    return cues == 0;
}

WideString GetShortHintW(const WideString& Hint) {
    size_t bar = Hint.find(u'|');
    return bar == WideString::npos ? Hint : Hint.substr(0, bar);
}

void ApplyUnicodeHint(THintInfo& Info, const AnsiString& AnsiHint, const WideString& WideHint) {
    if (WideHint.empty()) {
        Info.HintStr.clear();
        return;
    }
    AnsiString s = Controls::GetShortHint(AnsiHint);
    WideString t;
    // If HintStr is the short ANSI hint, the wide text is cut at its bar too; any other text is
    // replaced by the full WideHint in both forms.
    if (Info.HintStr == s) {
        t = GetShortHintW(WideHint);
    } else {
        s = Codepages::WideToAnsi(WideHint);
        t = WideHint;
    }
    // S, a NUL, T in UTF-16 and the bytes 00 00 FE FF.
    AnsiString packed = s;
    packed += '\0';
    packed += Codepages::WideToUtf16LE(t);
    // The explicit length is needed because the literal begins with NUL bytes and would otherwise
    // end at once.
    packed += AnsiString("\0\0\xFE\xFF", 4);
    Info.HintStr = packed;
}

char GetTimeAMChar() {
    const AnsiString& s = Sysutils::FormatSettings.TimeAMString;
    return s.empty() ? '\0' : s[0];
}

char GetTimePMChar() {
    const AnsiString& s = Sysutils::FormatSettings.TimePMString;
    return s.empty() ? '\0' : s[0];
}

void StartWait() {
    // Only the outermost call saves the cursor; a nested one would save the wait cursor and
    // StopWait would restore that.
    if (WaitCount == 0) {
        SavedCursor = Forms::Screen->GetCursor();
        Forms::Screen->SetCursor(WaitCursor);
    }
    ++WaitCount;
}

void StopWait() {
    if (WaitCount <= 0) return;
    if (--WaitCount == 0) Forms::Screen->SetCursor(SavedCursor);
}

} // namespace Clvclutils
