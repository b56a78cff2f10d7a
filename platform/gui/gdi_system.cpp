// Kelvor GUI layer: the fixed system colours (classic scheme), metrics and parameters.
#include "platform/gui/gdi_private.h"

#include <QGuiApplication>
#include <QStyleHints>

#include <atomic>
#include <cstring>

using namespace Gdi;

namespace {

// The classic Windows colour scheme, COLORREF values (0x00BBGGRR).
constexpr COLORREF ClassicColors[COLOR_COUNT] = {
    0xC0C0C0, // COLOR_SCROLLBAR
    0x808000, // COLOR_BACKGROUND
    0x800000, // COLOR_ACTIVECAPTION
    0x808080, // COLOR_INACTIVECAPTION
    0xC0C0C0, // COLOR_MENU
    0xFFFFFF, // COLOR_WINDOW
    0x000000, // COLOR_WINDOWFRAME
    0x000000, // COLOR_MENUTEXT
    0x000000, // COLOR_WINDOWTEXT
    0xFFFFFF, // COLOR_CAPTIONTEXT
    0xC0C0C0, // COLOR_ACTIVEBORDER
    0xC0C0C0, // COLOR_INACTIVEBORDER
    0x808080, // COLOR_APPWORKSPACE
    0x800000, // COLOR_HIGHLIGHT
    0xFFFFFF, // COLOR_HIGHLIGHTTEXT
    0xC0C0C0, // COLOR_BTNFACE
    0x808080, // COLOR_BTNSHADOW
    0x808080, // COLOR_GRAYTEXT
    0x000000, // COLOR_BTNTEXT
    0xC0C0C0, // COLOR_INACTIVECAPTIONTEXT
    0xFFFFFF, // COLOR_BTNHIGHLIGHT
    0x000000, // COLOR_3DDKSHADOW
    0xC0C0C0, // COLOR_3DLIGHT
    0x000000, // COLOR_INFOTEXT
    0xE1FFFF, // COLOR_INFOBK
    0xB5B5B5, // 25: unused
    0x800000, // COLOR_HOTLIGHT
    0xD08410, // COLOR_GRADIENTACTIVECAPTION
    0xB5B5B5, // COLOR_GRADIENTINACTIVECAPTION
    0x800000, // COLOR_MENUHILIGHT
    0xC0C0C0, // COLOR_MENUBAR
};

// One instance serves the whole process. Lock guards the colours, brushes, hooks and screen lists;
// WheelPageScroll is atomic because SystemParametersInfo reads and writes it without taking Lock.
struct TSystemState {
    std::mutex Lock;
    COLORREF Colors[COLOR_COUNT];
    // Indexed like Colors. An entry stays null until GetSysColorBrush first hands it out; from
    // then on the handle is kept and only the colour inside the brush changes.
    HBRUSH Brushes[COLOR_COUNT] = {};
    std::function<void()> Hook;
    std::function<void()> ScreensHook;
    std::vector<TScreenDesc> SystemScreens;
    std::vector<TScreenDesc> OverrideScreens;
    std::atomic<bool> WheelPageScroll{false};
    TSystemState() { std::memcpy(Colors, ClassicColors, sizeof Colors); }
};

TSystemState& State() {
    // Made on first use and never deleted, so code running while static objects are destroyed at
    // exit can still reach it.
    static auto* s = new TSystemState;
    return *s;
}

// Resets the whole record before filling it, so a caller must make its own changes afterwards. The
// negative height is a glyph size, not a cell height: Realize turns -11 into an 11-pixel font, and
// MapFontName takes this face to DejaVu Sans.
void MenuFont(LOGFONTA& L) {
    L = LOGFONTA();
    L.lfHeight = -11;
    L.lfWeight = FW_NORMAL;
    L.lfCharSet = DEFAULT_CHARSET;
    std::strcpy(L.lfFaceName, "MS Sans Serif");
}

} // namespace

namespace Gdi {

// There is one hook, so a new one replaces the last and an empty function turns it off.
// SetSysColors calls it; ResetSysColors does not.
void SetSysColorChangeHook(std::function<void()> Hook) {
    std::lock_guard<std::mutex> g(State().Lock);
    State().Hook = std::move(Hook);
}

// Existing brushes are recoloured in place rather than made anew, so handles that callers already
// hold stay valid and show the classic colours.
void ResetSysColors() {
    std::lock_guard<std::mutex> g(State().Lock);
    std::memcpy(State().Colors, ClassicColors, sizeof ClassicColors);
    for (int i = 0; i < COLOR_COUNT; ++i)
        if (TBrushObject* b = AsBrush(State().Brushes[i])) b->Color = ClassicColors[i];
}

// The hook is called by ChangeScreens, and only when the list returned by Screens() comes out
// different.
void SetScreensChangeHook(std::function<void()> Hook) {
    std::lock_guard<std::mutex> g(State().Lock);
    State().ScreensHook = std::move(Hook);
}

namespace {
// Replaces one of the screen lists; the hook hears of it when the screens in effect changed.
void ChangeScreens(std::vector<TScreenDesc> TSystemState::*List, std::vector<TScreenDesc> Screens) {
    std::function<void()> hook;
    // Read before Lock is taken, because Screens() locks the same mutex and std::mutex cannot be
    // locked twice by one thread.
    std::vector<TScreenDesc> before = Gdi::Screens();
    {
        std::lock_guard<std::mutex> g(State().Lock);
        State().*List = std::move(Screens);
        // Copied under the lock so that the call below works on its own copy even if another
        // thread replaces the hook.
        hook = State().ScreensHook;
    }
    // Compares the lists in effect, not the one replaced: new system screens under a standing
    // override change nothing and stay silent. The lock is already released, so the hook may
    // itself call Screens() or GetSystemMetrics.
    if (hook && Gdi::Screens() != before) hook();
}
} // namespace

// These screens take effect only while the override list is empty.
void SetSystemScreens(std::vector<TScreenDesc> Screens) {
    ChangeScreens(&TSystemState::SystemScreens, std::move(Screens));
}

// Overrides the screens with a single one whose work area is its full bounds: 800 by 600 gives (0,
// 0, 800, 600) for both. A width or height of zero or less passes on an empty list, which removes
// the override.
void SetScreenSize(int Width, int Height) {
    std::vector<TScreenDesc> v;
    if (Width > 0 && Height > 0) v.push_back({TRect{0, 0, Width, Height}, TRect{0, 0, Width, Height}});
    SetScreensOverride(std::move(v));
}

void SetScreensOverride(std::vector<TScreenDesc> Screens) {
    ChangeScreens(&TSystemState::OverrideScreens, std::move(Screens));
}

// Picks the override, then the system's screens, then a fixed default. The result is a copy and is
// never empty, which GetSystemMetrics and SPI_GETWORKAREA rely on when they take front() as the
// primary screen.
std::vector<TScreenDesc> Screens() {
    std::lock_guard<std::mutex> g(State().Lock);
    if (!State().OverrideScreens.empty()) return State().OverrideScreens;
    if (!State().SystemScreens.empty()) return State().SystemScreens;
    return {TScreenDesc{TRect{0, 0, 1280, 1024}, TRect{0, 0, 1280, 1024}}};
}

} // namespace Gdi

namespace Windows {

// An index out of range gives 0, which a caller cannot tell from black.
DWORD GetSysColor(int Index) {
    if (Index < 0 || Index >= COLOR_COUNT) return 0;
    std::lock_guard<std::mutex> g(State().Lock);
    return State().Colors[Index];
}

// Makes the brush on the first request and returns the same handle for that index ever after.
HBRUSH GetSysColorBrush(int Index) {
    if (Index < 0 || Index >= COLOR_COUNT) return nullptr;
    std::lock_guard<std::mutex> g(State().Lock);
    // A reference into the table, so the assignment below stores the new handle for later calls.
    HBRUSH& b = State().Brushes[Index];
    if (b == nullptr) {
        // System colour brushes belong to the system: DeleteObject leaves them alone.
        auto* o = new TBrushObject;
        o->Color = State().Colors[Index];
        o->Stock = true;
        b = Register(o);
    }
    return b;
}

// Indexes out of range are skipped while the other pairs still apply. A Count of 0 is accepted
// even with null arrays, and still calls the hook.
BOOL SetSysColors(int Count, const int* Elements, const COLORREF* Values) {
    if (Count < 0 || (Count > 0 && (Elements == nullptr || Values == nullptr))) return 0;
    std::function<void()> hook;
    {
        std::lock_guard<std::mutex> g(State().Lock);
        for (int i = 0; i < Count; ++i) {
            int e = Elements[i];
            if (e < 0 || e >= COLOR_COUNT) continue;
            // Keeps the low 24 bits, the blue, green and red bytes: 0x020000FF is stored as
            // 0x0000FF.
            State().Colors[e] = Values[i] & 0xFFFFFF;
            if (TBrushObject* b = AsBrush(State().Brushes[e])) b->Color = Values[i] & 0xFFFFFF;
        }
        hook = State().Hook;
    }
    // Called once for the whole batch and after Lock is released, since a hook that reads colours
    // through GetSysColor would otherwise block on it.
    if (hook) hook();
    return 1;
}

int GetSystemMetrics(int Index) {
    std::vector<TScreenDesc> screens = Gdi::Screens();
    const TScreenDesc& primary = screens.front();
    int w = primary.Bounds.Width(), h = primary.Bounds.Height();
    // The virtual screen is the box around all screens. With a primary of 1280x1024 at (0, 0) and
    // a second of 1024x768 at (-1024, 0), Left is -1024, the width 2304 and the height 1024.
    TRect virt = primary.Bounds;
    for (const TScreenDesc& s : screens)
        Types::UnionRect(virt, virt, s.Bounds);
    switch (Index) {
    case SM_CXSCREEN:
        return w;
    case SM_CYSCREEN:
        return h;
    case SM_CXVIRTUALSCREEN:
        return virt.Width();
    case SM_CYVIRTUALSCREEN:
        return virt.Height();
    case SM_XVIRTUALSCREEN:
        return virt.Left;
    case SM_YVIRTUALSCREEN:
        return virt.Top;
    case SM_CXFULLSCREEN:
        return primary.WorkArea.Width();
    case SM_CYFULLSCREEN:
        // Takes off the same 18 that SM_CYCAPTION reports: a work area 1024 high gives 1006.
        return primary.WorkArea.Height() - 18;
    case SM_CMONITORS:
        return static_cast<int>(screens.size());
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB:
        return 17;
    case SM_CYCAPTION:
        return 18;
    case SM_CXBORDER:
    case SM_CYBORDER:
        return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
        return 3;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR:
        return 32;
    case SM_CYMENU:
        return 19;
    case SM_MOUSEPRESENT:
    case SM_MOUSEWHEELPRESENT:
    case SM_SAMEDISPLAYFORMAT:
        return 1;
    case SM_CMOUSEBUTTONS:
        return 3;
    case SM_CXMIN:
        return 112;
    case SM_CYMIN:
        return 27;
    case SM_CXSIZE:
    case SM_CYSIZE:
    case SM_CXMENUSIZE:
    case SM_CYMENUSIZE:
        return 18;
    case SM_CXFRAME:
    case SM_CYFRAME:
        return 4;
    case SM_CXMINTRACK:
        return 112;
    case SM_CYMINTRACK:
        return 27;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
    case SM_CXDRAG:
    case SM_CYDRAG:
        return 4;
    case SM_CXICONSPACING:
    case SM_CYICONSPACING:
        return 75;
    case SM_CXEDGE:
    case SM_CYEDGE:
        return 2;
    case SM_CXMINSPACING:
        return 160;
    case SM_CYMINSPACING:
        return 24;
    case SM_CXSMICON:
    case SM_CYSMICON:
        return 16;
    case SM_CYSMCAPTION:
    case SM_CXSMSIZE:
    case SM_CYSMSIZE:
        return 15;
    case SM_CXMINIMIZED:
        return 160;
    case SM_CYMINIMIZED:
        return 24;
    case SM_CXMAXTRACK:
        return virt.Width() + 12;
    case SM_CYMAXTRACK:
        return virt.Height() + 12;
    case SM_CXMAXIMIZED:
        // The 8 equals twice the 4 reported for SM_CXFRAME, so a work area 1280 wide gives 1288.
        return primary.WorkArea.Width() + 8;
    case SM_CYMAXIMIZED:
        return primary.WorkArea.Height() + 8;
    case SM_CXMENUCHECK:
    case SM_CYMENUCHECK:
        return 13;
    case SM_CXFOCUSBORDER:
    case SM_CYFOCUSBORDER:
        return 1;
    default:
        // Unknown indexes give 0, which is also a genuine answer for metrics such as
        // SM_XVIRTUALSCREEN.
        return 0;
    }
}

// The action decides what Data must point to: an int, a UINT, a RECT or a NONCLIENTMETRICSA. The
// return value tells only whether the request was carried out; the setting itself goes to Data.
// The last parameter is ignored.
BOOL SystemParametersInfo(UINT Action, UINT Param, void* Data, UINT) {
    auto putInt = [&](int v) {
        if (Data == nullptr) return BOOL(0);
        *static_cast<int*>(Data) = v;
        return BOOL(1);
    };
    auto putUInt = [&](UINT v) {
        if (Data == nullptr) return BOOL(0);
        *static_cast<UINT*>(Data) = v;
        return BOOL(1);
    };
    // Writes a full int, so the caller's variable must be as wide as BOOL, not a one-byte bool.
    auto putBool = [&](bool v) { return putInt(v ? 1 : 0); };
    switch (Action) {
    case SPI_GETWHEELSCROLLLINES:
    case SPI_GETWHEELSCROLLCHARS: {
        // Tested before Qt is asked, because Qt still holds its old line count while page
        // scrolling is on. The character count has no page setting and always takes the number
        // below.
        if (Action == SPI_GETWHEELSCROLLLINES && State().WheelPageScroll) return putUInt(WHEEL_PAGESCROLL);
        // The desktop's setting, as the platform theme gives it to Qt; 3 before the application exists.
        int lines = qGuiApp != nullptr ? QGuiApplication::styleHints()->wheelScrollLines() : 3;
        // A count of zero or less is reported as 3.
        return putUInt(lines > 0 ? static_cast<UINT>(lines) : 3u);
    }
    case SPI_SETWHEELSCROLLLINES:
        // Qt keeps a number of lines; scrolling by pages is the layer's own setting.
        State().WheelPageScroll = Param == WHEEL_PAGESCROLL;
        // WHEEL_PAGESCROLL is the largest UINT and would reach Qt as -1, so it lives only in the
        // flag. Any other value clears the flag, and the line count applies again.
        if (Param != WHEEL_PAGESCROLL && qGuiApp != nullptr)
            QGuiApplication::styleHints()->setWheelScrollLines(static_cast<int>(Param));
        return 1;
    case SPI_GETKEYBOARDDELAY:
        return putInt(1);
    case SPI_GETKEYBOARDSPEED:
        return putInt(31);
    case SPI_GETWORKAREA: {
        if (Data == nullptr) return 0;
        *static_cast<RECT*>(Data) = Gdi::Screens().front().WorkArea;
        return 1;
    }
    case SPI_GETNONCLIENTMETRICS: {
        auto* m = static_cast<NONCLIENTMETRICSA*>(Data);
        // The caller must set cbSize beforehand, since it tells which form of the record Data has
        // room for. A null Data is refused below whatever Param says.
        UINT size = m != nullptr ? m->cbSize : Param;
        // The record with or without the trailing padded-border width.
        if (m == nullptr ||
            (size != sizeof(NONCLIENTMETRICSA) && size != sizeof(NONCLIENTMETRICSA) + sizeof(int)))
            return 0;
        m->iBorderWidth = 1;
        m->iScrollWidth = 17;
        m->iScrollHeight = 17;
        m->iCaptionWidth = 18;
        m->iCaptionHeight = 18;
        MenuFont(m->lfCaptionFont);
        // Must follow MenuFont, which sets the weight back to normal.
        m->lfCaptionFont.lfWeight = FW_BOLD;
        m->iSmCaptionWidth = 15;
        m->iSmCaptionHeight = 15;
        MenuFont(m->lfSmCaptionFont);
        m->iMenuWidth = 18;
        m->iMenuHeight = 18;
        MenuFont(m->lfMenuFont);
        MenuFont(m->lfStatusFont);
        MenuFont(m->lfMessageFont);
        // The extra int lies just past the structure declared here, so it is reached by byte
        // offset, and only when cbSize says the caller's memory includes it.
        if (size > sizeof(NONCLIENTMETRICSA))
            std::memset(reinterpret_cast<uint8_t*>(m) + sizeof(NONCLIENTMETRICSA), 0, sizeof(int));
        return 1;
    }
    case SPI_GETBEEP:
    case SPI_GETICONTITLEWRAP:
    case SPI_GETKEYBOARDCUES:
    case SPI_GETDRAGFULLWINDOWS:
    case SPI_GETGRADIENTCAPTIONS:
    case SPI_GETHOTTRACKING:
        // All the settings in this group are on except keyboard cues.
        return putBool(Action != SPI_GETKEYBOARDCUES);
    case SPI_GETFLATMENU:
    case SPI_GETDROPSHADOW:
    case SPI_GETMENUANIMATION:
    case SPI_GETCOMBOBOXANIMATION:
    case SPI_GETLISTBOXSMOOTHSCROLLING:
    case SPI_GETMENUFADE:
    case SPI_GETSELECTIONFADE:
    case SPI_GETTOOLTIPANIMATION:
    case SPI_GETTOOLTIPFADE:
    case SPI_GETCURSORSHADOW:
    case SPI_GETUIEFFECTS:
    case SPI_GETFONTSMOOTHING:
    case SPI_GETSCREENREADER:
    case SPI_GETKEYBOARDPREF:
    case SPI_GETACTIVEWINDOWTRACKING:
    case SPI_GETMENUDROPALIGNMENT:
    case SPI_GETSCREENSAVERRUNNING:
    case SPI_GETSHOWIMEUI:
        // Off, yet still a successful call: 0 goes to Data and 1 is returned.
        return putBool(false);
    case SPI_GETMOUSEHOVERWIDTH:
    case SPI_GETMOUSEHOVERHEIGHT:
        return putUInt(4);
    case SPI_GETMOUSEHOVERTIME:
    case SPI_GETMENUSHOWDELAY:
        return putUInt(400);
    case SPI_GETMOUSESPEED:
        return putInt(10);
    case SPI_GETCARETWIDTH:
    case SPI_GETFOCUSBORDERWIDTH:
    case SPI_GETFOCUSBORDERHEIGHT:
    case SPI_GETBORDER:
        return putUInt(1);
    case SPI_ICONHORIZONTALSPACING:
    case SPI_ICONVERTICALSPACING:
        return putInt(75);
    case SPI_GETSCREENSAVETIMEOUT:
        return putInt(0);
    case SPI_GETFONTSMOOTHINGTYPE:
        return putUInt(1);
    default:
        // An action not handled above fails and leaves Data untouched.
        return 0;
    }
}

} // namespace Windows
