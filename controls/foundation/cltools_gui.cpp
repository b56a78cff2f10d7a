// The tools that need the window system: keyboard state, the hidden utility window, window search and
// the message pump.
#include "controls/foundation/cltools.h"

#include "platform/audio/playsound.h"
#include "platform/gui/controls.h"
#include "platform/gui/winuser.h"
#include "platform/rtl/messages.h"

#include <memory>

namespace Cltools {

// The last window a search found. Search leaves it unchanged on a miss, while an exact
// TopWindowExists sets it to null.
HWND LastWin = nullptr;

namespace {

TClMessagePump& ThePump() {
    static TClMessagePump pump;
    return pump;
}

// A pressed key sets the top bit and so makes the result negative. The toggle state sits in the
// lowest bit: Caps Lock that is lit but not held gives 1 and counts as up.
bool KeyDown(int VirtKey) {
    return Windows::GetKeyState(VirtKey) < 0;
}

constexpr const char* UtilWindowClass = "XClUtilWindow";

// What a utility window carries in its user data.
struct TUtilWindowRecord {
    TObject* Owner;
    TClWndMethod Method;
};

LRESULT UtilWindowProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
    // The user data is still zero while CreateWindowEx runs, so messages sent during creation go
    // to DefWindowProc. Once the record is attached, its method gets the messages instead, and the
    // reply is m.Result, zero unless the method changes it.
    auto* rec = reinterpret_cast<TUtilWindowRecord*>(Windows::GetWindowLong(Wnd, GWL_USERDATA));
    if (rec && rec->Method) {
        TMessage m{Msg, WParam, LParam, 0};
        Controls::Reported(rec->Owner, [&] { rec->Method(m); });
        return m.Result;
    }
    return Windows::DefWindowProc(Wnd, Msg, WParam, LParam);
}

// The text of a window, whatever its length.
AnsiString WindowText(HWND Wnd) {
    int len = Windows::GetWindowTextLength(Wnd);
    if (len <= 0) return AnsiString();
    // The extra character holds the terminator: "Save" has length 4, needs 5, and is cut back to
    // the 4 characters copied. The reported length may be too large, so the count from
    // GetWindowText decides.
    std::string buf(static_cast<size_t>(len) + 1, '\0');
    int got = Windows::GetWindowText(Wnd, buf.data(), len + 1);
    buf.resize(static_cast<size_t>(got > 0 ? got : 0));
    return buf;
}

struct TEnumWinRec {
    bool Found = false;
    HWND Window = nullptr;
    AnsiString Caption;
    AnsiString ClassName;
    bool Exact = false;
    bool TopOnly = false;
};

bool EnumWindowsProc(HWND Wnd, LPARAM Param) {
    auto* rec = reinterpret_cast<TEnumWinRec*>(Param);
    if (!rec->ClassName.empty()) {
        // Without Exact a class name makes every window fail; with it, the text test below decides.
        if (!rec->Exact) return true;
        rec->Found =
            Sysutils::AnsiUpperCase(Windows::GetClassName(Wnd)) == Sysutils::AnsiUpperCase(rec->ClassName);
    }
    AnsiString text = Sysutils::AnsiUpperCase(WindowText(Wnd));
    AnsiString caption = Sysutils::AnsiUpperCase(rec->Caption);
    rec->Found = rec->Exact ? text == caption : text.find(caption) != AnsiString::npos;
    if (rec->Found) rec->Window = Wnd;
    // Children go through this same function and record, so a hit among them sets Found, and the
    // return value below then ends the outer walk too.
    if (!rec->Found && !rec->TopOnly) Windows::EnumChildWindows(Wnd, EnumWindowsProc, Param);
    return !rec->Found;
}

HWND Search(const AnsiString& ClassName, const AnsiString& Caption, bool Exact, bool TopOnly) {
    TEnumWinRec rec;
    rec.Caption = Caption;
    rec.ClassName = ClassName;
    rec.Exact = Exact;
    rec.TopOnly = TopOnly;
    Windows::EnumWindows(EnumWindowsProc, reinterpret_cast<LPARAM>(&rec));
    // EnumWindows also returns false when the callback stops it early, so the record, not that
    // result, tells a hit from a miss.
    if (!rec.Found) return nullptr;
    LastWin = rec.Window;
    return rec.Window;
}

// The first top-level window of the class (any class when empty) whose text is Caption, as the
// platform's FindWindow finds it.
struct TFindRec {
    AnsiString ClassName, Caption;
    HWND Window = nullptr;
};

bool FindWindowProc(HWND Wnd, LPARAM Param) {
    auto* rec = reinterpret_cast<TFindRec*>(Param);
    if (!rec->ClassName.empty() && !Sysutils::SameText(Windows::GetClassName(Wnd), rec->ClassName))
        return true;
    if (!Sysutils::AnsiSameText(WindowText(Wnd), rec->Caption)) return true;
    rec->Window = Wnd;
    return false;
}

} // namespace

TMsgPumpRoutineEvent OnMessagePump = [] { ThePump().MessagePump(); };

TShiftState GetShiftState() {
    TShiftState s;
    if (KeyDown(VK_SHIFT)) s.Include(ssShift);
    if (KeyDown(VK_MENU)) s.Include(ssAlt);
    if (KeyDown(VK_CONTROL)) s.Include(ssCtrl);
    return s;
}

// MK_CONTROL is 8 and MK_SHIFT is 4, separate bits, so adding them combines them: both keys down
// give 12.
int32_t GetKeysState() {
    int32_t keys = 0;
    if (KeyDown(VK_CONTROL)) keys += MK_CONTROL;
    if (KeyDown(VK_SHIFT)) keys += MK_SHIFT;
    return keys;
}

// The caller must release the window with XDeallocateHWND, which also frees the record attached
// here.
HWND XAllocateHWND(TObject* Owner, TClWndMethod Method) {
    WNDCLASS wc;
    if (!Windows::GetClassInfo(HInstance, UtilWindowClass, wc)) {
        WNDCLASS cls;
        cls.lpfnWndProc = UtilWindowProc;
        cls.hInstance = HInstance;
        cls.lpszClassName = UtilWindowClass;
        Windows::RegisterClass(cls);
    }
    HWND wnd = Windows::CreateWindowEx(WS_EX_TOOLWINDOW, UtilWindowClass, "", WS_POPUP, 0, 0, 0, 0, nullptr,
                                       nullptr, HInstance, nullptr);
    if (!wnd) return nullptr;
    auto rec = std::make_unique<TUtilWindowRecord>(TUtilWindowRecord{Owner, std::move(Method)});
    Windows::SetWindowLong(wnd, GWL_USERDATA, reinterpret_cast<LONG_PTR>(rec.release()));
    return wnd;
}

void XDeallocateHWND(HWND Wnd) {
    // The record has to be fetched while the window exists, and freed after DestroyWindow, because
    // the messages sent during destruction still reach the method through it.
    auto* rec = reinterpret_cast<TUtilWindowRecord*>(Windows::GetWindowLong(Wnd, GWL_USERDATA));
    Windows::DestroyWindow(Wnd);
    delete rec;
}

HWND WindowExists(const AnsiString& ClassName, const AnsiString& Caption, bool Exact) {
    return Search(ClassName, Caption, Exact, false);
}

HWND TopWindowExists(const AnsiString& ClassName, const AnsiString& Caption, bool Exact) {
    if (!Exact) return Search(ClassName, Caption, false, true);
    TFindRec rec{ClassName, Caption};
    Windows::EnumWindows(FindWindowProc, reinterpret_cast<LPARAM>(&rec));
    LastWin = rec.Window;
    return rec.Window;
}

// SND_RESOURCE is made of several bits and shares one with SND_MEMORY, so the test compares the
// whole mask instead of asking for a nonzero result.
bool PlaySound(const char* Sound, HMODULE Module, uint32_t Flags) {
    // Sounds are files here: a program has no sound resources to name with a module.
    if (Module != nullptr && (Flags & SND_RESOURCE) == SND_RESOURCE) return false;
    return Mmsystem::PlaySound(Sound, Flags);
}

} // namespace Cltools

void TClMessagePump::MessagePump() {
    MSG msg;
    // PeekMessageEx does not wait, so the loop ends once the queue is empty. The null window takes
    // messages for all windows of the calling thread.
    while (Windows::PeekMessageEx(msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // Taken out by mistake: the application's own loop must still see it.
            Windows::PostQuitMessage(static_cast<int>(msg.wParam));
            // Going on would fetch the quit message just posted again, and the loop would not end.
            return;
        }
        Windows::TranslateMessage(msg);
        Windows::DispatchMessage(msg);
    }
}
