// Hints: the hint window and the application's hint timing.
#include "platform/gui/forms.h"

using namespace Controls;
using namespace Forms;

namespace {

// The distance below the cursor's hot spot at which a hint shows: the height of the arrow cursor.
constexpr int CursorHeightMargin = 20;

} // namespace

// ---------------------------------------------------------------------------------------------------
// THintWindow.

const TMessageTable& THintWindow::ClassMessages() {
    // Built once, on the first call. The ancestor's table goes in by address, so the list here
    // holds just the messages this class adds or replaces.
    static const TMessageTable t(&TCustomControl::ClassMessages(),
                                 {
                                     KELVOR_ON(WM_NCHITTEST, THintWindow::WMNCHitTest),
                                     KELVOR_ON(WM_NCPAINT, THintWindow::WMNCPaint),
                                     KELVOR_ON(CM_TEXTCHANGED, THintWindow::CMTextChanged),
                                 });
    return t;
}

// Sets FVisible directly, since the window first appears through ActivateHint. The hint font is
// copied only if Screen already exists.
THintWindow::THintWindow(TComponent* AOwner) : TCustomControl(AOwner) {
    FVisible = false;
    SetColor(clInfoBk);
    if (Screen != nullptr) GetCanvas()->GetFont()->Assign(Screen->GetHintFont());
    GetCanvas()->GetBrush()->SetStyle(bsClear);
}

// The inherited call must come first: Style and ExStyle are then assigned whole, which drops the
// ancestor's bits, while the class style merely gains CS_SAVEBITS. A null parent makes the popup a
// top-level window.
void THintWindow::CreateParams(TCreateParams& Params) {
    TCustomControl::CreateParams(Params);
    Params.Style = WS_POPUP | WS_BORDER;
    Params.WndParent = nullptr;
    Params.WindowClass.style |= CS_SAVEBITS;
    // A tool window that never takes the activation and stays above the other windows.
    Params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
    if (UseRightToLeftReading()) Params.ExStyle |= WS_EX_RTLREADING;
}

// Windows passes a transparent hit on to the window below in the same thread, so the hint does not
// take the mouse from the control it covers.
void THintWindow::WMNCHitTest(TWMNCHitTest& Message) {
    Message.Result = HTTRANSPARENT;
}

// Draws the border itself without the inherited handler. A window DC has its origin at the
// window's outer corner, so the rectangle starts at 0, 0 and spans the full size.
void THintWindow::WMNCPaint(TMessage&) {
    HDC dc = Windows::GetWindowDC(GetHandle());
    TRect r{0, 0, GetWidth(), GetHeight()};
    Windows::DrawEdge(dc, &r, BDR_RAISEDOUTER, BF_RECT);
    Windows::ReleaseDC(GetHandle(), dc);
}

void THintWindow::CMTextChanged(TMessage& Message) {
    InheritedMessage(Message);
    // While a hint is being placed its size is set by ActivateHint.
    if (FActivating) return;
    AnsiString text = GetCaption();
    // The margins leave room for the 2-pixel inset in Paint: a 50 x 13 text gives a 56 x 17
    // window.
    SetWidth(GetCanvas()->TextWidth(text) + 6);
    SetHeight(GetCanvas()->TextHeight(text) + 4);
}

// Lays the text out with the same break, prefix and reading flags as CalcHintRect. If the two
// differed, lines could wrap otherwise than measured and be cut off.
void THintWindow::Paint() {
    TRect r = GetClientRect();
    r.Left += 2;
    r.Top += 2;
    TCanvas* c = GetCanvas();
    if (Screen != nullptr) c->GetFont()->SetColor(Screen->GetHintFont()->GetColor());
    c->GetBrush()->SetStyle(bsClear);
    AnsiString text = GetCaption();
    UINT flags = DT_LEFT | DT_NOPREFIX | DT_WORDBREAK;
    if (UseRightToLeftReading()) flags |= DT_RTLREADING;
    HDC dc = c->GetHandle();
    Windows::SetBkMode(dc, TRANSPARENT);
    Windows::SetTextColor(dc, Graphics::ColorToRGB(c->GetFont()->GetColor()));
    Windows::DrawText(dc, text.c_str(), -1, &r, flags);
}

// Measures without drawing: DT_CALCRECT makes DrawText fit r to the text wrapped at MaxWidth. A
// 100 x 13 result becomes 106 x 15, and ActivateHint later adds 4 more to the height.
TRect THintWindow::CalcHintRect(int MaxWidth, const AnsiString& AHint, void*) {
    TRect r{0, 0, MaxWidth, 0};
    UINT flags = DT_CALCRECT | DT_LEFT | DT_WORDBREAK | DT_NOPREFIX;
    if (UseRightToLeftReading()) flags |= DT_RTLREADING;
    Windows::DrawText(GetCanvas()->GetHandle(), AHint.c_str(), -1, &r, flags);
    r.Right += 6;
    r.Bottom += 2;
    return r;
}

void THintWindow::ActivateHint(TRect Rect, const AnsiString& AHint) {
    FActivating = true;
    // The destructor clears FActivating on every way out, exceptions included. A flag left set
    // would stop CMTextChanged from sizing the window.
    struct TClear {
        bool& Flag;
        ~TClear() { Flag = false; }
    } clear{FActivating};
    SetCaption(AHint);
    Rect.Bottom += 4;
    SetBoundsRect(Rect);
    int w = GetWidth(), h = GetHeight();
    // The hint stays on the screen the cursor is on.
    MONITORINFO mi;
    Windows::GetMonitorInfo(Windows::MonitorFromPoint(Rect.TopLeft(), MONITOR_DEFAULTTONEAREST), mi);
    const TRect& screen = mi.rcMonitor;
    if (Rect.Top + h > screen.Bottom) Rect.Top = screen.Bottom - h;
    // With a right edge at 1280, a 200-pixel hint asked for at 1200 moves to 1080. The left edge
    // is tested last, so a hint wider than the screen still shows the start of its lines.
    if (Rect.Left + w > screen.Right) Rect.Left = screen.Right - w;
    if (Rect.Left < screen.Left) Rect.Left = screen.Left;
    Windows::SetWindowPos(GetHandle(), HWND_TOPMOST, Rect.Left, Rect.Top, w, h,
                          SWP_SHOWWINDOW | SWP_NOACTIVATE);
    // SetWindowPos worked on the handle, so the fields are brought in line with the final place by
    // hand.
    FLeft = Rect.Left;
    FTop = Rect.Top;
    Invalidate();
}

void THintWindow::ActivateHintData(TRect Rect, const AnsiString& AHint, void*) {
    ActivateHint(Rect, AHint);
}

// Tells which messages end a hint. WM_MOUSEMOVE is left out by the strict comparison, as plain
// movement is judged by TApplication::HintMouseMessage; buttons, the wheel and non-client moves
// count.
bool THintWindow::IsHintMsg(const MSG& Msg) {
    UINT m = Msg.message;
    return (m >= WM_KEYFIRST && m <= WM_KEYLAST) || m == CM_ACTIVATE || m == CM_DEACTIVATE ||
           m == CM_APPKEYDOWN || m == CM_APPSYSCOMMAND || m == WM_COMMAND ||
           (m > WM_MOUSEMOVE && m <= WM_MOUSELAST) || m == WM_NCMOUSEMOVE;
}

void THintWindow::ReleaseHandle() {
    DestroyHandle();
}

// ---------------------------------------------------------------------------------------------------
// The application's hints.

void TApplication::SetShowHint(bool Value) {
    if (FShowHint == Value) return;
    FShowHint = Value;
    if (!Value) {
        // Must run before the reset, because it hides the window through FHintWindow. ActivateHint
        // creates a new window when one is next needed.
        CancelHint();
        FHintWindow.reset();
    }
}

void TApplication::SetHintColor(TColor Value) {
    FHintColor = Value;
    if (FHintWindow) FHintWindow->SetColor(Value);
}

// The new text is stored before the event fires, so a handler that reads the hint sees it. Setting
// an equal text raises no event.
void TApplication::SetHint(const AnsiString& Value) {
    if (FHint == Value) return;
    FHint = Value;
    if (FOnHint) FOnHint(this);
}

// One timer serves both showing and hiding, so starting either replaces the other. The mode is set
// after StopHintTimer, which resets it to htmNone. A delay of 0 or less becomes 1 ms.
void TApplication::StartHintTimer(int Delay, THintTimerMode Mode) {
    StopHintTimer();
    FHintTimerMode = Mode;
    Windows::SetTimer(GetHandle(), HintTimerId, static_cast<UINT>(std::max(Delay, 1)), nullptr);
}

void TApplication::StopHintTimer() {
    if (FHintTimerMode == htmNone) return;
    FHintTimerMode = htmNone;
    if (FHandle != nullptr) Windows::KillTimer(FHandle, HintTimerId);
}

// The mode is copied first because StopHintTimer clears it. Stopping comes before the action since
// a Windows timer repeats, and since ActivateHint may start a new one that a later stop would
// kill.
void TApplication::HintTimerExpired() {
    THintTimerMode mode = FHintTimerMode;
    StopHintTimer();
    if (mode == htmHide) {
        HideHint();
    } else if (mode == htmShow) {
        TPoint p;
        Windows::GetCursorPos(p);
        ActivateHint(p);
    }
}

bool TApplication::IsHintMsg(const MSG& Msg) {
    if (FHintWindow && FHintWindow->IsHintMsg(Msg)) {
        CancelHint();
        return true;
    }
    return false;
}

// Leaves FHintControl and FHintActive alone. After a timed hide the resting control therefore gets
// no second hint while the cursor stays in FHintCursorRect, and the next control still gets the
// short pause.
void TApplication::HideHint() {
    if (FHintWindow && FHintWindow->HandleAllocated() && Windows::IsWindowVisible(FHintWindow->GetHandle()))
        Windows::ShowWindow(FHintWindow->GetHandle(), SW_HIDE);
}

// Unlike HideHint this also forgets the control, so the next hint waits for the full pause.
void TApplication::CancelHint() {
    if (FHintControl == nullptr) return;
    HideHint();
    FHintControl = nullptr;
    FHintActive = false;
    StopHintTimer();
}

void TApplication::HintMouseMessage(TControl* Control, TMessage& Message) {
    if (!FShowHint) return;
    TPoint screen = Control->GetParent() != nullptr || dynamic_cast<TWinControl*>(Control) != nullptr
                        ? Control->ClientToScreen(LParamToPoint(Message.LParam))
                        : LParamToPoint(Message.LParam);
    TControl* target = Forms::GetHintControl(FindDragTarget(screen, true));
    if (target == nullptr) {
        CancelHint();
        return;
    }
    // Movement inside the current control's cursor rectangle changes nothing. Anything else begins
    // a new wait, short if a hint was active and long otherwise.
    if (target != FHintControl || !Types::PtInRect(FHintCursorRect, screen)) {
        bool wasActive = FHintActive;
        int pause = wasActive ? FHintShortPause : FHintPause;
        target->Perform(CM_HINTSHOWPAUSE, wasActive ? 1 : 0, reinterpret_cast<LPARAM>(&pause));
        // The control is recorded after the message, which may have changed the pause.
        FHintControl = target;
        // An empty rectangle contains no point, so until the hint shows each further move restarts
        // the pause and the hint waits for the cursor to rest.
        FHintCursorRect = TRect{};
        StartHintTimer(pause, htmShow);
    }
}

// Fills a THintInfo with defaults, lets the control and then the event adjust or refuse it, and
// shows the result. A cursor at 100, 200 puts the hint at 100, 220 by default.
void TApplication::ActivateHint(const TPoint& CursorPos) {
    if (FHintControl == nullptr) return;
    TControl* control = FHintControl;
    THintInfo info;
    info.HintControl = control;
    info.HintPos = TPoint{CursorPos.X, CursorPos.Y + CursorHeightMargin};
    info.HintMaxWidth = Screen != nullptr ? Screen->GetWidth() : 800;
    info.HintColor = FHintColor;
    info.CursorRect = control->GetClientRect();
    info.CursorPos = control->ScreenToClient(CursorPos);
    info.HintStr = GetShortHint(Forms::GetHint(control));
    info.ReshowTimeout = 0;
    info.HideTimeout = FHintHidePause;
    info.HintWindowClass = HintWindowClass;
    info.HintData = nullptr;
    // A result of 0 allows the hint; any other value refuses it, and the event is then not called.
    bool canShow = control->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info)) == 0;
    if (canShow && FOnShowHint) FOnShowHint(info.HintStr, canShow, info);
    // A handler may have destroyed the control.
    if (FHintControl != control) return;
    FHintActive = canShow;
    bool shown = canShow && !info.HintStr.empty();
    if (shown) {
        if (!FHintWindow && info.HintWindowClass) FHintWindow.reset(info.HintWindowClass(nullptr));
        if (!FHintWindow) return;
        FHintWindow->SetBiDiMode(control->GetBiDiMode());
        // The hint is read in the character set of the control it describes, as the control's own text.
        FHintWindow->GetCanvas()->GetFont()->SetCharset(control->GetFont()->GetCharset());
        TRect r = FHintWindow->CalcHintRect(info.HintMaxWidth, info.HintStr, info.HintData);
        // The measured rectangle supplies only the size; the place comes from HintPos, which a
        // handler may have changed.
        r = Types::Bounds(info.HintPos.X, info.HintPos.Y, r.Width(), r.Height());
        // CursorRect is in client coordinates, but HintMouseMessage compares screen points, so
        // both corners are converted.
        TPoint tl = control->ClientToScreen(TPoint{info.CursorRect.Left, info.CursorRect.Top});
        TPoint br = control->ClientToScreen(TPoint{info.CursorRect.Right, info.CursorRect.Bottom});
        FHintCursorRect = TRect{tl.X, tl.Y, br.X, br.Y};
        FHintWindow->SetColor(info.HintColor);
        FHintWindow->ActivateHintData(r, info.HintStr, info.HintData);
    }
    // A reshow time wins over the hide time: the timer then comes back here and asks the control
    // again with fresh values.
    if (info.ReshowTimeout > 0)
        StartHintTimer(info.ReshowTimeout, htmShow);
    else if (shown)
        StartHintTimer(info.HideTimeout, htmHide);
    else
        HideHint();
}
