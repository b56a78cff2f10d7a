// Kelvor GUI layer, internal: what the system control window classes share: per-window state kept
// beside the window, parent notifications, colours asked from the parent, fonts and small drawing
// helpers. Only platform/gui includes this header.
#pragma once

#include "platform/gui/winctrls.h"

#include <map>
#include <memory>
#include <string>

namespace Winctl {

// The state of each window of a class, created at WM_NCCREATE and dropped at WM_NCDESTROY. The windows
// of subclassed framework controls carry the framework's class name, so the state lives here, keyed by
// the window, and not in the class's extra bytes.
template <typename T> class TStateMap {
public:
    T* Get(HWND Wnd) {
        auto it = FMap.find(Wnd);
        return it == FMap.end() ? nullptr : it->second.get();
    }
    T* Create(HWND Wnd) {
        auto& p = FMap[Wnd];
        p = std::make_unique<T>();
        return p.get();
    }
    void Remove(HWND Wnd) { FMap.erase(Wnd); }

private:
    std::map<HWND, std::unique_ptr<T>> FMap;
};

// The window's identifier as notifications carry it.
UINT ControlId(HWND Wnd);
// The window's style (GWL_STYLE).
DWORD StyleOf(HWND Wnd);
// Sets (On) or clears Bits in the window's style.
void SetStyleBits(HWND Wnd, DWORD Bits, bool On);
// The window's client rectangle.
TRect ClientOf(HWND Wnd);
// Invalidates the whole client area without erasing and repaints it at once.
void Redraw(HWND Wnd);
// WM_COMMAND with MAKEWPARAM(id, Code) and the window to the parent (or to NotifyWnd when given).
void Notify(HWND Wnd, UINT Code, HWND NotifyWnd = nullptr);
// Asks the parent for the colours of a child (WM_CTLCOLORxxx) and sets them on DC; the brush to fill
// the background with (the default colours when the parent gives none).
HBRUSH CtlColor(HWND Wnd, HDC DC, UINT Msg, HWND NotifyWnd = nullptr);
// Font, or the default GUI font when it is null (a window that was never sent WM_SETFONT).
HFONT FontOrDefault(HFONT Font);
// The window's text.
std::string WindowText(HWND Wnd);

// A DC with a font selected, for measuring.
class TMeasureDC {
public:
    explicit TMeasureDC(HFONT Font);
    ~TMeasureDC();
    TMeasureDC(const TMeasureDC&) = delete;
    TMeasureDC& operator=(const TMeasureDC&) = delete;
    HDC DC;

private:
    HGDIOBJ FOld;
};

// The font's metrics on a screen DC.
TEXTMETRIC FontMetrics(HFONT Font);
// Height of the font's cell (tmHeight) on a screen DC.
int FontHeight(HFONT Font);
// Draws text the way disabled controls show it: engraved, white one pixel down-right under grey.
void DrawDisabledText(HDC DC, const std::string& Text, TRect Rect, UINT Format);
// Whether a point (client coordinates) lies in the client area.
bool InClient(HWND Wnd, TPoint P);
// Answers WM_PAINT and WM_PRINTCLIENT: Paint(DC) draws on the DC in WParam, or on BeginPaint's.
template <typename F> LRESULT PaintMessage(HWND Wnd, WPARAM WParam, F&& Paint) {
    auto dc = reinterpret_cast<HDC>(WParam);
    if (dc != nullptr) {
        Paint(dc);
        return 0;
    }
    PAINTSTRUCT ps;
    dc = Windows::BeginPaint(Wnd, ps);
    Paint(dc);
    Windows::EndPaint(Wnd, ps);
    return 0;
}

// The window procedures of the classes.
LRESULT ButtonWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);
LRESULT EditWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);
LRESULT ListBoxWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);
LRESULT ComboBoxWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);
LRESULT ComboLBoxWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);

// Text on the clipboard (CF_TEXT, ANSI), as the edit commands use it; Owner opens the clipboard.
bool GetClipboardText(HWND Owner, std::string& Text);
void SetClipboardText(HWND Owner, const std::string& Text);
bool ClipboardHasText();

// The combo box that owns a "ComboLBox" list, or null.
HWND ComboOfList(HWND List);
// Tells a combo box that its list window is gone.
void ComboListDestroyed(HWND Combo, HWND List);

} // namespace Winctl
