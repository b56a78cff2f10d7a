// The system control classes: registration and the helpers they share.
#include "platform/gui/winctrl_private.h"
#include "platform/gui/wininternal.h"
#include "platform/rtl/winbase.h"

#include <algorithm>
#include <cstring>

namespace Winint {

// A static flag lets the first call do the registering and later calls return at once.
void RegisterSystemClasses() {
    static bool done = false;
    if (done) return;
    done = true;
    struct TEntry {
        const char* Name;
        WNDPROC Proc;
        UINT Style;
        uintptr_t Cursor;
    };
    // Button and ComboBox ask for a full repaint when their size changes. Edit does without it
    // because its own WM_SIZE handling lays out and invalidates again.
    const TEntry entries[] = {
        {"Button", Winctl::ButtonWndProc, CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW, IDC_ARROW},
        {"Edit", Winctl::EditWndProc, CS_DBLCLKS | CS_PARENTDC, IDC_IBEAM},
        {"ListBox", Winctl::ListBoxWndProc, CS_DBLCLKS | CS_PARENTDC, IDC_ARROW},
        {"ComboBox", Winctl::ComboBoxWndProc, CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW, IDC_ARROW},
        {"ComboLBox", Winctl::ComboLBoxWndProc, CS_DBLCLKS | CS_SAVEBITS, IDC_ARROW},
    };
    for (const TEntry& e : entries) {
        WNDCLASS wc;
        wc.style = e.Style;
        wc.lpfnWndProc = e.Proc;
        wc.hCursor = Windows::LoadCursor(nullptr, e.Cursor);
        wc.lpszClassName = e.Name;
        Windows::RegisterClass(wc);
    }
}

} // namespace Winint

namespace Winctl {

UINT ControlId(HWND Wnd) {
    return static_cast<UINT>(Windows::GetWindowLong(Wnd, GWL_ID));
}

DWORD StyleOf(HWND Wnd) {
    return static_cast<DWORD>(Windows::GetWindowLong(Wnd, GWL_STYLE));
}

// Reads the style, changes the given bits and writes the whole value back, so the other bits
// survive. It does not repaint; a caller whose look depends on the bit invalidates the window
// itself.
void SetStyleBits(HWND Wnd, DWORD Bits, bool On) {
    LONG_PTR style = Windows::GetWindowLong(Wnd, GWL_STYLE);
    Windows::SetWindowLong(Wnd, GWL_STYLE, On ? (style | LONG_PTR(Bits)) : (style & ~LONG_PTR(Bits)));
}

TRect ClientOf(HWND Wnd) {
    TRect r;
    Windows::GetClientRect(Wnd, r);
    return r;
}

void Redraw(HWND Wnd) {
    Windows::InvalidateRect(Wnd, nullptr, false);
    Windows::UpdateWindow(Wnd);
}

// Sends WM_COMMAND with the control id in the low word and the code in the high word: id 5 with
// EN_CHANGE (0x0300) gives 0x03000005. The send is synchronous and the receiver may destroy the
// control, so test IsWindow before touching its state afterwards. Without a receiver nothing is
// sent.
void Notify(HWND Wnd, UINT Code, HWND NotifyWnd) {
    HWND parent = NotifyWnd != nullptr ? NotifyWnd : Windows::GetParent(Wnd);
    if (parent == nullptr) return;
    Windows::SendMessage(parent, WM_COMMAND,
                         MAKEWPARAM(static_cast<uint16_t>(ControlId(Wnd)), static_cast<uint16_t>(Code)),
                         reinterpret_cast<LPARAM>(Wnd));
}

// The receiver may also set text colour, background colour and background mode on the DC while it
// answers, so callers read those from the DC after this call.
HBRUSH CtlColor(HWND Wnd, HDC DC, UINT Msg, HWND NotifyWnd) {
    HWND parent = NotifyWnd != nullptr ? NotifyWnd : Windows::GetParent(Wnd);
    HBRUSH brush = nullptr;
    if (parent != nullptr)
        brush = reinterpret_cast<HBRUSH>(
            Windows::SendMessage(parent, Msg, reinterpret_cast<WPARAM>(DC), reinterpret_cast<LPARAM>(Wnd)));
    // No parent, or a parent that answers with no brush: the default procedure supplies one.
    if (brush == nullptr)
        brush = reinterpret_cast<HBRUSH>(
            Windows::DefWindowProc(Wnd, Msg, reinterpret_cast<WPARAM>(DC), reinterpret_cast<LPARAM>(Wnd)));
    return brush;
}

HFONT FontOrDefault(HFONT Font) {
    return Font != nullptr ? Font : Windows::GetStockObject(DEFAULT_GUI_FONT);
}

std::string WindowText(HWND Wnd) {
    int n = Windows::GetWindowTextLength(Wnd);
    if (n <= 0) return {};
    // One byte more than the length, because GetWindowText also writes the terminating zero. The
    // resize below drops it again and keeps what was really copied.
    std::string s(static_cast<size_t>(n) + 1, '\0');
    int got = Windows::GetWindowText(Wnd, s.data(), n + 1);
    s.resize(static_cast<size_t>(std::clamp(got, 0, n)));
    return s;
}

// A memory DC: measuring needs the font, not the screen's pixels, which a screen DC would compose
// first (a whole screen's worth of copying for every caret move of an edit).
TMeasureDC::TMeasureDC(HFONT Font) {
    DC = Windows::CreateCompatibleDC(nullptr);
    FOld = Windows::SelectObject(DC, Font);
}

// The old font goes back first: the selected font belongs to the caller and must not stay tied to
// a DC that is being deleted.
TMeasureDC::~TMeasureDC() {
    Windows::SelectObject(DC, FOld);
    Windows::DeleteDC(DC);
}

TEXTMETRIC FontMetrics(HFONT Font) {
    TMeasureDC m(Font);
    TEXTMETRIC tm;
    Windows::GetTextMetrics(m.DC, &tm);
    return tm;
}

int FontHeight(HFONT Font) {
    return FontMetrics(Font).tmHeight;
}

// Draws the text twice for an etched look: in the highlight colour one pixel right and down, then
// in grey at the real place. The background is transparent so that the second pass does not wipe
// out the first.
void DrawDisabledText(HDC DC, const std::string& Text, TRect Rect, UINT Format) {
    int mode = Windows::SetBkMode(DC, TRANSPARENT);
    COLORREF old = Windows::SetTextColor(DC, Windows::GetSysColor(COLOR_BTNHIGHLIGHT));
    TRect r = Rect;
    Types::OffsetRect(r, 1, 1);
    Windows::DrawText(DC, Text.c_str(), static_cast<int>(Text.size()), &r, Format);
    Windows::SetTextColor(DC, Windows::GetSysColor(COLOR_GRAYTEXT));
    // DrawText gets a pointer to r and may change it, so the second pass starts again from the
    // caller's rectangle.
    r = Rect;
    Windows::DrawText(DC, Text.c_str(), static_cast<int>(Text.size()), &r, Format);
    Windows::SetTextColor(DC, old);
    Windows::SetBkMode(DC, mode);
}

bool InClient(HWND Wnd, TPoint P) {
    return Types::PtInRect(ClientOf(Wnd), P);
}

// The edit commands use the clipboard as a program does: opened for the control's window, text as
// CF_TEXT (the layer makes the other text formats from it and for it).
bool GetClipboardText(HWND Owner, std::string& Text) {
    // False means either that the clipboard could not be opened or that no text was read. Once
    // opened, it is closed on both outcomes, since other programs cannot use it meanwhile.
    if (!Windows::OpenClipboard(Owner)) return false;
    bool ok = Winint::ClipboardText(Text);
    Windows::CloseClipboard();
    return ok;
}

void SetClipboardText(HWND Owner, const std::string& Text) {
    if (!Windows::OpenClipboard(Owner)) return;
    Windows::EmptyClipboard();
    // Clipboard data has to be in movable global memory, and CF_TEXT ends with a zero byte, hence
    // the extra one.
    HGLOBAL h = Windows::GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, Text.size() + 1);
    if (h != nullptr) {
        std::memcpy(Windows::GlobalLock(h), Text.c_str(), Text.size() + 1);
        Windows::GlobalUnlock(h);
        // After a successful SetClipboardData the system owns the block, so it is freed here only
        // when the call fails.
        if (Windows::SetClipboardData(CF_TEXT, h) == nullptr) Windows::GlobalFree(h);
    }
    Windows::CloseClipboard();
}

bool ClipboardHasText() {
    return Windows::IsClipboardFormatAvailable(CF_TEXT);
}

} // namespace Winctl

namespace Windows {

// Looks at direct children only, in z-order. When ids repeat, the child nearest the top wins.
HWND GetDlgItem(HWND Parent, int Id) {
    for (HWND c = GetWindow(Parent, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT))
        if (static_cast<int>(GetWindowLong(c, GWL_ID)) == Id) return c;
    return nullptr;
}

int GetDlgCtrlID(HWND Wnd) {
    return static_cast<int>(GetWindowLong(Wnd, GWL_ID));
}

} // namespace Windows
