// Kelvor image I/O: scanner acquisition through a TWAIN source manager (see pxtwain_acquire.h).
#include "imaging/io/pxtwain_acquire.h"

#include "imaging/io/pxtwain_caps.h"
#include "imaging/io/pxtwain_params.h"
#include "imaging/io/pxtwain_xfer.h"

#include "imaging/core/pxdefs.h"
#include "imaging/core/pximageproc_colour.h"
#include "imaging/core/pxutils.h"
#include "platform/gui/winmsgs.h"
#include "platform/gui/winuser.h"
#include "platform/rtl/scopeguard.h"
#include "platform/rtl/sharedlib.h"
#include "platform/rtl/sysutils.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

namespace Imscan {

using namespace Pxtwain;

namespace {

struct TTwainProcess {
    std::mutex Lock;
    std::string ManagerPath = DefaultSourceManager;
    // The memory functions of the loaded source manager (DAT_ENTRYPOINT), or none.
    TW_ENTRYPOINT EntryPoint{};
    // The window each open source's events go to, by the source's identity Id.
    std::map<TW_UINT32, HWND> EventWindows;
    TPxTWHooks Hooks;
};

TTwainProcess& Process() {
    static TTwainProcess p;
    return p;
}

// Copies at most 33 characters of Text into a protocol string, zero-terminated.
void SetStr32(TW_STR32& Field, const std::string& Text) {
    std::memset(Field, 0, sizeof(TW_STR32));
    std::memcpy(Field, Text.data(), std::min<size_t>(Text.size(), sizeof(TW_STR32) - 1));
}

std::string Str32(const TW_STR32& Field) {
    return std::string(Field, strnlen(Field, sizeof(TW_STR32)));
}

// What the source calls with an event: posted to the conversation's window, which may live on
// another thread than the source.
TW_UINT16 TwainEventCallback(TW_IDENTITY* pOrigin, TW_IDENTITY*, TW_UINT32, TW_UINT16, TW_UINT16 Msg,
                             TW_MEMREF) {
    TTwainProcess& p = Process();
    HWND target = nullptr;
    {
        std::lock_guard<std::mutex> guard(p.Lock);
        // The identity is packed to two bytes: its Id is copied out, never bound to a reference.
        const TW_UINT32 origin = pOrigin != nullptr ? TW_UINT32(pOrigin->Id) : 0;
        auto it = pOrigin != nullptr ? p.EventWindows.find(origin) : p.EventWindows.end();
        if (it == p.EventWindows.end() && p.EventWindows.size() == 1) it = p.EventWindows.begin();
        if (it != p.EventWindows.end()) target = it->second;
    }
    if (target == nullptr) return TWRC_FAILURE;
    Windows::PostMessage(target, PXTW_EventMessage(), Msg, 0);
    return TWRC_SUCCESS;
}

// A raw triplet: no error report (the status query of an error report uses it).
TW_UINT16 CallEntry(TPxTWConnection& Conn, TW_IDENTITY* Dest, TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 Msg,
                    void* Data) {
    if (Conn.Entry == nullptr) return TWRC_FAILURE;
    try {
        return Conn.Entry(&Conn.AppIdentity, Dest, DG, DAT, Msg, Data);
    } catch (...) {
        return TWRC_FAILURE;
    }
}

// The condition behind a return code that is not a success: asked of the manager up to state 3, of
// the source from state 4.
TW_UINT16 AskCondition(TPxTWConnection& Conn, bool ToSource) {
    if (Conn.State < twsManagerOpen) return TWCC_SEQERROR;
    TW_STATUS status{};
    TW_IDENTITY* dest = ToSource && Conn.State >= twsSourceOpen ? &Conn.SourceIdentity : nullptr;
    if (CallEntry(Conn, dest, DG_CONTROL, DAT_STATUS, MSG_GET, &status) != TWRC_SUCCESS) return TWCC_BUMMER;
    return status.ConditionCode;
}

bool IsReportedFailure(TW_UINT16 Code) {
    return Code != TWRC_SUCCESS && Code != TWRC_XFERDONE && Code != TWRC_ENDOFLIST && Code != TWRC_DSEVENT &&
           Code != TWRC_NOTDSEVENT;
}

bool Issue(TPxTWConnection& Conn, bool ToSource, TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 Msg, void* Data) {
    Conn.ReturnCode = TWRC_FAILURE;
    Conn.ReturnCode = CallEntry(Conn, ToSource ? &Conn.SourceIdentity : nullptr, DG, DAT, Msg, Data);
    if (Conn.ReturnCode == TWRC_SUCCESS) return true;
    // The return code says only that something went wrong; what went wrong is the condition the
    // source manager or the source keeps until the next triplet.
    if (Conn.Settings != nullptr && IsReportedFailure(Conn.ReturnCode) && Conn.Entry != nullptr) {
        const TW_UINT16 cc = AskCondition(Conn, ToSource);
        const std::string text = ConditionText(cc);
        if (Conn.Settings->OnError) Conn.Settings->OnError(cc, text);
        PXTW_Trace((ToSource ? "PXTW_DS : " : "PXTW_Mgr : ") + text);
    }
    return false;
}

void Latch(TPxTWConnection& Conn, uint8_t State) {
    if (Conn.StatusLatched != 0) return;
    Conn.StatusLatched = State;
    if (State >= 2 && State <= 5) {
        Conn.LatchedReturnCode = Conn.ReturnCode;
        Conn.LatchedConditionCode = AskCondition(Conn, State >= twsSourceOpen);
    }
}

void Step(const char* Name, bool Ok) {
    PXTW_Trace(std::string("  ") + Name + (Ok ? " : Ok" : " : FAILED!"));
}

// The proxy controls of open modeless connections; one that asked to be freed is freed only while it
// is still here (its owner may have freed it first).
std::vector<TPxProxyWin*>& LiveProxies() {
    static std::vector<TPxProxyWin*> v;
    return v;
}

UINT FreeProxyMessage() {
    static const UINT msg = Windows::RegisterWindowMessage("KelvorTwainFreeProxy");
    return msg;
}

LRESULT ProxyWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
    if (Msg == FreeProxyMessage()) {
        auto* proxy = reinterpret_cast<TPxProxyWin*>(LParam);
        auto& live = LiveProxies();
        if (std::find(live.begin(), live.end(), proxy) != live.end()) delete proxy;
        return 0;
    }
    return Windows::DefWindowProc(Wnd, Msg, WParam, LParam);
}

const char* ProxyClassName() {
    static const bool registered = [] {
        WNDCLASS wc;
        wc.lpfnWndProc = ProxyWndProc;
        wc.lpszClassName = "PxTWainProxy";
        return Windows::RegisterClass(wc);
    }();
    (void)registered;
    return "PxTWainProxy";
}

void SetEventWindow(TPxTWConnection& Conn, HWND Window) {
    TTwainProcess& p = Process();
    std::lock_guard<std::mutex> guard(p.Lock);
    const TW_UINT32 source = Conn.SourceIdentity.Id; // a copy: the packed field may be misaligned
    if (Window != nullptr)
        p.EventWindows[source] = Window;
    else
        p.EventWindows.erase(source);
}

// A hidden window of the process that frees proxy controls after the message that asked for it.
HWND FreeingWindow() {
    static HWND w = nullptr;
    if (w == nullptr || !Windows::IsWindow(w))
        w = Windows::CreateWindowEx(0, ProxyClassName(), "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr,
                                    nullptr);
    return w;
}

} // namespace

// --- Library path and trace ----------------------------------------------------------------------

void SetSourceManagerPath(const std::string& Path) {
    std::lock_guard<std::mutex> guard(Process().Lock);
    Process().ManagerPath = Path.empty() ? std::string(DefaultSourceManager) : Path;
}

std::string GetSourceManagerPath() {
    std::lock_guard<std::mutex> guard(Process().Lock);
    return Process().ManagerPath;
}

void SetTraceFile(const std::string& FileName) {
    TPxTWainParams::SetLogFile(FileName);
}

std::string GetTraceFile() {
    return TPxTWainParams::GetLogFile();
}

void PXTW_Trace(const std::string& Text) {
    if (Pximageio::PxTWainLogName().empty()) return;
    const TDateTime now = Sysutils::Now();
    Pximageio::PxTWainLogLine(Sysutils::DateToStr(now) + " " + Sysutils::TimeToStr(now) + " : " + Text);
}

std::string ConditionText(int32_t Code) {
    switch (Code) {
    case 0:
        return "Operation worked.";
    case 1:
        return "General failure. Unload Source immediately.";
    case 2:
        return "Not enough memory to complete operation.";
    case 3:
        return "Source Manager unable to find the specified Source.";
    case 4:
        return "Source is connected to maximum supported number of applications.";
    case 5:
        return "Source or Source Manager reported an error to the user and handled the error; no application "
               "action required.";
    case 6:
        return "Capability not supported by Source or operation (get,set) is not supported on capability, or "
               "capability had dependencies on other capabilities and cannot be operated upon at this time";
    case 9:
        return "Unrecognized operation triplet.";
    case 10:
        return "Data parameter out of supported range.";
    case 11:
        return "Illegal operation for current Source Manager Source state.";
    case 12:
        return "Unknown destination in DSM_Entry.";
    case 13:
        return "Capability not supported by Source.";
    case 14:
        return "Operation not supported on capability.";
    case 15:
        return "Capability has dependencies on other capabilities and cannot be operated upon at this time.";
    case 16:
        return "File System operation is denied (file is protected).";
    case 17:
        return "Operation failed because file already exists.";
    case 18:
        return "File not found.";
    case 19:
        return "Operation failed because directory is not empty.";
    case 20:
    case 21:
        return "Transfer failed because of a feeder error";
    default:
        return "Unknown Condition " + std::to_string(Code);
    }
}

// --- Memory --------------------------------------------------------------------------------------

TW_HANDLE PXTW_MemAllocate(TW_UINT32 Size) {
    const TW_ENTRYPOINT& e = Process().EntryPoint;
    if (e.DSM_MemAllocate != nullptr) return e.DSM_MemAllocate(Size);
    return std::calloc(1, Size == 0 ? 1 : Size);
}

void PXTW_MemFree(TW_HANDLE Handle) {
    if (Handle == nullptr) return;
    const TW_ENTRYPOINT& e = Process().EntryPoint;
    if (e.DSM_MemFree != nullptr)
        e.DSM_MemFree(Handle);
    else
        std::free(Handle);
}

TW_MEMREF PXTW_MemLock(TW_HANDLE Handle) {
    const TW_ENTRYPOINT& e = Process().EntryPoint;
    return e.DSM_MemLock != nullptr ? e.DSM_MemLock(Handle) : Handle;
}

void PXTW_MemUnlock(TW_HANDLE Handle) {
    const TW_ENTRYPOINT& e = Process().EntryPoint;
    if (e.DSM_MemUnlock != nullptr) e.DSM_MemUnlock(Handle);
}

// --- Triplets ------------------------------------------------------------------------------------

bool PXTW_Mgr(TPxTWConnection& Conn, TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 Msg, void* Data) {
    return Issue(Conn, false, DG, DAT, Msg, Data);
}

bool PXTW_DS(TPxTWConnection& Conn, TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 Msg, void* Data) {
    return Issue(Conn, true, DG, DAT, Msg, Data);
}

TPxTWHooks& PXTW_Hooks() {
    return Process().Hooks;
}

// --- Steps ---------------------------------------------------------------------------------------

void PXTW_InitConnection(TPxTWConnection& Conn) {
    Conn.PreviousActiveWindow = Windows::GetActiveWindow();
    Conn.Error = false;
    Conn.State = twsNotLoaded;
    Conn.Params = nullptr;
    Conn.Invert1Bit = false;
    Conn.InTransfer = false;
    Conn.DisabledWindows = nullptr;
    TW_IDENTITY& a = Conn.AppIdentity;
    a = TW_IDENTITY{};
    a.Id = 0;
    a.Version.MajorNum = 1;
    a.Version.MinorNum = 0;
    a.Version.Language = TWLG_USA;
    a.Version.Country = TWCY_USA;
    SetStr32(a.Version.Info, " ");
    a.ProtocolMajor = 1;
    a.ProtocolMinor = 9;
    // DF_APP2: the application takes the source manager's memory functions and events by callback.
    a.SupportedGroups = DG_CONTROL | DG_IMAGE | DF_APP2;
    SetStr32(a.Manufacturer, " ");
    SetStr32(a.ProductFamily, " ");
    SetStr32(a.ProductName, " ");
}

static void SetAppTexts(TPxTWConnection& Conn, const TPxTWAcquireSettings& Settings) {
    SetStr32(Conn.AppIdentity.Version.Info, Settings.AppVersionInfo);
    SetStr32(Conn.AppIdentity.Manufacturer, Settings.AppManufacturer);
    SetStr32(Conn.AppIdentity.ProductFamily, Settings.AppProductFamily);
    SetStr32(Conn.AppIdentity.ProductName, Settings.AppProductName);
}

bool PXTW_LoadSourceManager(TPxTWConnection& Conn) {
    PXTW_Trace("PXTW_LoadSourceManager");
    if (Conn.State >= twsLoaded) {
        PXTW_Trace("  PXTW_LoadSourceManager : already loaded");
        return true;
    }
    TPxTWainShared* shared = Conn.Shared;
    if (shared != nullptr && shared->Library != nullptr) {
        Conn.Library = shared->Library;
        Conn.Entry = shared->Entry;
        Conn.State = twsLoaded;
        PXTW_Trace("  PXTW_LoadSourceManager : already loaded");
        return true;
    }
    void* lib = Sharedlib::Load(GetSourceManagerPath());
    DSMENTRYPROC entry = nullptr;
    if (lib != nullptr) {
        PXTW_Trace("  PXTW_LoadSourceManager : Load OK");
        entry = reinterpret_cast<DSMENTRYPROC>(Sharedlib::Symbol(lib, "DSM_Entry"));
        if (entry == nullptr) {
            Sharedlib::Unload(lib);
            lib = nullptr;
        }
    }
    Conn.Library = lib;
    Conn.Entry = entry;
    if (entry != nullptr) Conn.State = twsLoaded;
    if (shared != nullptr) {
        shared->Library = lib;
        shared->Entry = entry;
    }
    return Conn.State > twsNotLoaded;
}

bool PXTW_OpenSourceManager(TPxTWConnection& Conn, HWND Window) {
    PXTW_Trace("PXTW_OpenSourceManager");
    Conn.ManagerWindow = Window;
    HWND parent = Window;
    const bool ok = PXTW_Mgr(Conn, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &parent);
    if (ok) {
        Conn.State = twsManagerOpen;
        // A version 2 source manager hands over its memory functions; an older one has none.
        TW_ENTRYPOINT ep{};
        ep.Size = sizeof(TW_ENTRYPOINT);
        if ((Conn.AppIdentity.SupportedGroups & DF_DSM2) != 0 &&
            CallEntry(Conn, nullptr, DG_CONTROL, DAT_ENTRYPOINT, MSG_GET, &ep) == TWRC_SUCCESS) {
            std::lock_guard<std::mutex> guard(Process().Lock);
            Process().EntryPoint = ep;
        }
    }
    Step("PXTW_OpenSourceManager", ok);
    return ok;
}

bool PXTW_OpenSource(TPxTWConnection& Conn) {
    PXTW_Trace("PXTW_OpenSource");
    if (Conn.State != twsManagerOpen) {
        PXTW_Trace("  PXTW_OpenSource : already loaded");
        return false;
    }
    const std::string name = Conn.Settings != nullptr ? Conn.Settings->SourceName : std::string();
    if (!name.empty()) {
        TW_IDENTITY id{};
        bool ok = PXTW_Mgr(Conn, DG_CONTROL, DAT_IDENTITY, MSG_GETFIRST, &id);
        while (ok && Str32(id.ProductName) != name)
            ok = PXTW_Mgr(Conn, DG_CONTROL, DAT_IDENTITY, MSG_GETNEXT, &id);
        Conn.SourceIdentity = id;
    } else {
        Conn.SourceIdentity.Id = 0;
        std::memset(Conn.SourceIdentity.ProductName, 0, sizeof(TW_STR32));
    }
    const bool ok = PXTW_Mgr(Conn, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &Conn.SourceIdentity);
    if (ok) {
        Conn.State = twsSourceOpen;
        // Events come by callback; the source calls it from its own thread, so they are posted to
        // the conversation's window and handled on the GUI thread.
        SetEventWindow(Conn, Conn.ManagerWindow);
        TW_CALLBACK cb{};
        cb.CallBackProc = reinterpret_cast<TW_MEMREF>(&TwainEventCallback);
        PXTW_DS(Conn, DG_CONTROL, DAT_CALLBACK, MSG_REGISTER_CALLBACK, &cb);
    } else {
        Latch(Conn, twsSourceOpen);
    }
    Step("PXTW_OpenSource", ok);
    return ok;
}

bool PXTW_EnableSource(TPxTWConnection& Conn, HWND Window) {
    PXTW_Trace("PXTW_EnableSource");
    if (Conn.State != twsSourceOpen) {
        PXTW_Trace("  PXTW_EnableSource : already enabled");
        return false;
    }
    Conn.UserInterface.ShowUI = Conn.HideInterface ? TWBOOL_FALSE : TWBOOL_TRUE;
    Conn.UserInterface.ModalUI = Conn.Modal ? TWBOOL_TRUE : TWBOOL_FALSE;
    Conn.UserInterface.hParent = Window;
    PXTW_DS(Conn, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &Conn.UserInterface);
    const bool ok = Conn.ReturnCode != TWRC_FAILURE;
    if (ok)
        Conn.State = twsSourceEnabled;
    else
        Latch(Conn, twsSourceEnabled);
    Step("PXTW_EnableSource", ok);
    return ok;
}

void PXTW_DisableSource(TPxTWConnection& Conn) {
    PXTW_Trace("PXTW_DisableSource");
    Conn.CloseRequested = true;
    if (Conn.State == twsSourceEnabled &&
        PXTW_DS(Conn, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &Conn.UserInterface))
        Conn.State = twsSourceOpen;
    PXTW_EmptyMessageQueue(Conn);
}

void PXTW_CloseSource(TPxTWConnection& Conn) {
    PXTW_Trace("PXTW_CloseSource");
    Conn.CloseRequested = true;
    Conn.ReturnCode = TWRC_SUCCESS;
    if (Conn.State == twsSourceEnabled) PXTW_DisableSource(Conn);
    if (Conn.State == twsSourceOpen) {
        const bool ok = PXTW_Mgr(Conn, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &Conn.SourceIdentity);
        if (ok) {
            Conn.State = twsManagerOpen;
            SetEventWindow(Conn, nullptr);
        }
        Step("PXTW_CloseSource", ok);
    }
}

void PXTW_CloseSourceManager(TPxTWConnection& Conn, HWND Window) {
    PXTW_Trace("PXTW_CloseSourceManager");
    PXTW_EmptyMessageQueue(Conn);
    HWND parent = Window;
    const bool ok = PXTW_Mgr(Conn, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &parent);
    if (ok) {
        Conn.State = twsLoaded;
        std::lock_guard<std::mutex> guard(Process().Lock);
        Process().EntryPoint = TW_ENTRYPOINT{};
    }
    Step("PXTW_CloseSourceManager", ok);
}

bool PXTW_UnloadSourceManager(TPxTWConnection& Conn, bool Force) {
    PXTW_Trace("PXTW_UnloadSourceManager");
    TPxTWainShared* shared = Conn.Shared;
    if (Force && shared != nullptr && shared->Library != nullptr) {
        Sharedlib::Unload(shared->Library);
        shared->Library = nullptr;
        shared->Entry = nullptr;
        Conn.Library = nullptr;
        Conn.Entry = nullptr;
        Conn.State = twsNotLoaded;
        PXTW_Trace("  PXTW_UnloadSourceManager : Unload OK");
    } else if (!Force && Conn.State == twsLoaded) {
        Conn.Library = nullptr;
        Conn.Entry = nullptr;
        Conn.State = twsNotLoaded;
        PXTW_Trace("  PXTW_UnloadSourceManager not Unloaded, for future uses");
    }
    return Conn.State == twsNotLoaded;
}

HWND CreateProxyWindow(TPxTWConnection& Conn) {
    PXTW_Trace("CreateProxyWindow");
    TPxTWainShared* shared = Conn.Shared;
    if (shared != nullptr && shared->ProxyWindow != nullptr && Windows::IsWindow(shared->ProxyWindow)) {
        PXTW_Trace("  CreateProxyWindow : already created");
        return shared->ProxyWindow;
    }
    // Never shown: it only gives the source manager a parent and receives the source's events.
    HWND w = Windows::CreateWindowEx(0, ProxyClassName(), "Acquire Proxy", WS_POPUP | WS_BORDER | WS_SYSMENU,
                                     0, 0, 100, 100, Conn.ParentWindow, nullptr, nullptr, nullptr);
    if (shared != nullptr) shared->ProxyWindow = w;
    PXTW_Trace("  CreateProxyWindow : created");
    return w;
}

void DestroyProxyWindow(TPxTWConnection& Conn, bool Force) {
    TPxTWainShared* shared = Conn.Shared;
    if (!Force) {
        PXTW_Trace("  DestroyProxyWindow : not destroyed, for future uses");
        return;
    }
    if (shared != nullptr && shared->ProxyWindow != nullptr) {
        if (Windows::IsWindow(shared->ProxyWindow)) Windows::DestroyWindow(shared->ProxyWindow);
        shared->ProxyWindow = nullptr;
        PXTW_Trace("  DestroyProxyWindow : destroyed");
    }
}

// --- Events --------------------------------------------------------------------------------------

UINT PXTW_EventMessage() {
    static const UINT msg = Windows::RegisterWindowMessage("KelvorTwainEvent");
    return msg;
}

bool PXTW_AbortAllPendingXfers(TPxTWConnection& Conn) {
    if (Process().Hooks.AbortAllPendingXfers) return Process().Hooks.AbortAllPendingXfers(Conn);
    Conn.CloseRequested = true;
    if (Conn.State == twsTransferring &&
        PXTW_DS(Conn, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &Conn.PendingXfers))
        Conn.State = Conn.PendingXfers.Count != 0 ? twsTransferReady : twsSourceEnabled;
    if (Conn.State == twsTransferReady &&
        PXTW_DS(Conn, DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &Conn.PendingXfers))
        Conn.State = twsSourceEnabled;
    PXTW_EmptyMessageQueue(Conn);
    return Conn.State <= twsSourceEnabled;
}

bool PXTW_MessageHook(TPxTWConnection& Conn, const MSG& Message) {
    if (Message.message != PXTW_EventMessage()) return false;
    PXTW_Trace("PXTW_MessageHook");
    // An event that arrives after the source was disabled has nothing left to act on.
    if (Conn.State < twsSourceEnabled) return true;
    PXTW_Trace("PXTW_MessageHook : state>=5");
    const TW_UINT16 twMsg = static_cast<TW_UINT16>(Message.wParam);
    char hex[8];
    std::snprintf(hex, sizeof(hex), "%04X", twMsg);
    PXTW_Trace(std::string("PXTW_MessageHook : event.msg=$") + hex);
    switch (twMsg) {
    case MSG_NULL:
        PXTW_Trace("  PXTW_MessageHook : MSG_NULL");
        break;
    case MSG_XFERREADY:
        if (!Conn.InTransfer) {
            // Cleared however the transfer ends, so that the next scan is not taken for a nested one.
            TFlagScope inTransfer(Conn.InTransfer, true);
            Conn.State = twsTransferReady;
            TPxTWHooks& h = Process().Hooks;
            if (Conn.MultiPage && h.XferReadyMulti)
                h.XferReadyMulti(Conn);
            else if (!Conn.MultiPage && h.XferReady)
                h.XferReady(Conn);
            else
                PXTW_AbortAllPendingXfers(Conn);
            if (Conn.Error) PXTW_DisableSource(Conn);
            PXTW_Trace("  PXTW_MessageHook : processed MSG_XFERREADY");
        }
        break;
    case MSG_CLOSEDSREQ:
        PXTW_Trace("  PXTW_MessageHook : processed MSG_CLOSEDSREQ");
        Conn.CloseRequestedBySource = true;
        PXTW_DisableSource(Conn);
        break;
    default:
        break;
    }
    if (Conn.Modal) PXTW_Trace("PXTW_MessageHook : end");
    return true;
}

void PXTW_EmptyMessageQueue(TPxTWConnection& Conn) {
    MSG m;
    while (Windows::PeekMessageEx(m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == WM_QUIT) {
            Windows::PostQuitMessage(static_cast<int>(m.wParam));
            break;
        }
        if (!PXTW_MessageHook(Conn, m)) {
            Windows::TranslateMessage(m);
            Windows::DispatchMessage(m);
        }
    }
}

void PXTW_ModalEventLoop(TPxTWConnection& Conn) {
    Conn.CloseRequested = false;
    MSG m;
    while (Conn.State > twsSourceOpen && !Conn.Transferred && !Conn.CloseRequested &&
           Windows::GetMessageEx(m, nullptr, 0, 0)) {
        if (PXTW_MessageHook(Conn, m)) continue;
        Windows::TranslateMessage(m);
        try {
            Windows::DispatchMessage(m);
        } catch (...) {
            // A fault of some window's handler must not leave the source enabled.
        }
    }
    Conn.CloseRequested = false;
}

// --- Modal operations ----------------------------------------------------------------------------

namespace {

// The transfer mode a modal conversation asks the source for: minimal negotiation agrees only the file
// mechanism, so it transfers by file.
uint8_t TransferModeOf(const TPxTWAcquireSettings& Settings) {
    if (Settings.FileTransfer || Settings.MinimalNegotiation) return pxtwFile;
    return Settings.BufferedTransfer ? pxtwBuffered : pxtwNative;
}

// Starts a modal operation; the destructor activates the window that was active before.
struct TModalScope {
    TPxTWConnection& Conn;
    TModalScope(TPxTWConnection& AConn, TPxTWainShared& Shared, HWND Window) : Conn(AConn) {
        PXTW_InitConnection(Conn);
        Conn.ParentWindow = Window;
        Conn.Shared = &Shared;
        Conn.Modal = true;
    }
    ~TModalScope() {
        if (Conn.PreviousActiveWindow != nullptr && Windows::IsWindow(Conn.PreviousActiveWindow))
            Windows::SetActiveWindow(Conn.PreviousActiveWindow);
    }
};

} // namespace

bool PXTW_SelectImageSource(std::string& Name, TPxTWainShared& Shared, HWND Window) {
    TPxTWConnection conn;
    TModalScope scope(conn, Shared, Window);
    PXTW_Trace("PXTW_SelectImageSource");
    Name.clear();
    HWND proxy = CreateProxyWindow(conn);
    bool ok = false;
    if (PXTW_LoadSourceManager(conn)) {
        if (PXTW_OpenSourceManager(conn, proxy)) {
            TW_IDENTITY id{};
            ok = PXTW_Mgr(conn, DG_CONTROL, DAT_IDENTITY, MSG_USERSELECT, &id);
            if (ok) Name = Str32(id.ProductName);
            PXTW_CloseSourceManager(conn, proxy);
        }
        PXTW_UnloadSourceManager(conn, false);
    }
    return ok;
}

void PXTW_GetSourceList(std::vector<TW_IDENTITY>& List, TPxTWainShared& Shared, HWND Window) {
    TPxTWConnection conn;
    TModalScope scope(conn, Shared, Window);
    PXTW_Trace("PXTW_GetSourceList");
    List.clear();
    HWND proxy = CreateProxyWindow(conn);
    if (!PXTW_LoadSourceManager(conn)) return;
    if (PXTW_OpenSourceManager(conn, proxy)) {
        TW_IDENTITY id{};
        bool ok = PXTW_Mgr(conn, DG_CONTROL, DAT_IDENTITY, MSG_GETFIRST, &id);
        while (ok) {
            if (id.ProductName[0] != 0) List.push_back(id);
            id = TW_IDENTITY{};
            ok = PXTW_Mgr(conn, DG_CONTROL, DAT_IDENTITY, MSG_GETNEXT, &id);
        }
        PXTW_CloseSourceManager(conn, proxy);
    }
    PXTW_UnloadSourceManager(conn, false);
}

std::string PXTW_GetDefaultSource(TPxTWainShared& Shared, HWND Window) {
    TPxTWConnection conn;
    TModalScope scope(conn, Shared, Window);
    PXTW_Trace("PXTW_GetDefaultSource");
    std::string name;
    HWND proxy = CreateProxyWindow(conn);
    if (!PXTW_LoadSourceManager(conn)) return name;
    if (PXTW_OpenSourceManager(conn, proxy)) {
        TW_IDENTITY id{};
        if (PXTW_Mgr(conn, DG_CONTROL, DAT_IDENTITY, MSG_GETDEFAULT, &id)) name = Str32(id.ProductName);
        PXTW_CloseSourceManager(conn, proxy);
    }
    PXTW_UnloadSourceManager(conn, false);
    return name;
}

bool PXTW_Acquire(TPxBitmap* Bitmap, bool MultiPage, const TPxTWAcquireSettings& Settings, HWND Window,
                  TPxTWainShared& Shared, TProgressRec* Progress, TIOParamsVals* IOParams,
                  const TPxTWMultiCallBack& MultiCallBack, TPxTWainParams* Params) {
    TPxTWConnection conn;
    TModalScope scope(conn, Shared, Window);
    conn.Transferred = false;
    conn.HideInterface = !Settings.ShowSourceDialog;
    conn.MultiPage = MultiPage;
    conn.Settings = &Settings;
    conn.IOParams = IOParams;
    conn.Bitmap = Bitmap;
    conn.Params = Params;
    PXTW_Trace("PXTW_Acquire");
    conn.TransferMode = TransferModeOf(Settings);
    conn.MultiCallBack = MultiCallBack;
    conn.Progress = Progress;
    SetAppTexts(conn, Settings);
    conn.StatusLatched = 0;
    HWND proxy = CreateProxyWindow(conn);
    if (!PXTW_LoadSourceManager(conn)) return false;
    bool enabled = false;
    if (!PXTW_OpenSourceManager(conn, proxy)) {
        PXTW_UnloadSourceManager(conn, false);
    } else if (!PXTW_OpenSource(conn)) {
        PXTW_CloseSourceManager(conn, proxy);
        PXTW_UnloadSourceManager(conn, false);
    } else {
        if (PXTW_Hooks().SetCapabilities) PXTW_Hooks().SetCapabilities(conn);
        enabled = PXTW_EnableSource(conn, proxy);
        if (!enabled) {
            PXTW_CloseSource(conn);
            PXTW_CloseSourceManager(conn, proxy);
            PXTW_UnloadSourceManager(conn, false);
        }
    }
    if (enabled) {
        Windows::EnableWindow(proxy, false);
        // However the loop ends (a handler of the application may raise inside it), the window is
        // enabled again and the conversation goes back to state 1 before the caller hears of it.
        TScopeFinally finish([&] {
            Windows::EnableWindow(proxy, true);
            if (conn.State > twsSourceEnabled) PXTW_AbortAllPendingXfers(conn);
            PXTW_DisableSource(conn);
            PXTW_CloseSource(conn);
            PXTW_CloseSourceManager(conn, proxy);
            PXTW_UnloadSourceManager(conn, false);
        });
        PXTW_ModalEventLoop(conn);
    }
    // A source whose pixel flavour stayed vanilla sends 1-bit pictures with set bits black.
    if (Bitmap != nullptr && Bitmap->GetPixelFormat() == px1g && conn.Invert1Bit)
        Pximageproc::_Negative1BitEx(Bitmap);
    PXTW_Trace("  PXTW_Acquire : end");
    return conn.Transferred;
}

void PXTW_GiveFocusBack(HWND Window) {
    if (Window != nullptr && Windows::IsWindow(Window)) Windows::SetFocus(Window);
}

void PXTW_FreeResources(TPxTWainShared& Shared, HWND Window) {
    TPxTWConnection conn;
    PXTW_InitConnection(conn);
    conn.ParentWindow = Window;
    conn.Shared = &Shared;
    DestroyProxyWindow(conn, true);
    PXTW_UnloadSourceManager(conn, true);
}

// --- Modeless connection -------------------------------------------------------------------------

namespace {

// Disable, close, close the manager and unload: what a modeless connection undoes at its end.
void TearDown(TPxTWConnection& Conn) {
    PXTW_DisableSource(Conn);
    PXTW_CloseSource(Conn);
    if (Conn.State == twsManagerOpen) PXTW_CloseSourceManager(Conn, Conn.ManagerWindow);
    PXTW_UnloadSourceManager(Conn, true);
}

} // namespace

TPxTWConnection* PXTWAINAcquireOpen(const TPxTWAcquireSettings& Settings, TPxTWainShared& Shared,
                                    TIOParamsVals* IOParams, TWinControl* Parent,
                                    const TPxTWMultiCallBack& MultiCallBack,
                                    const TPxTWCloseCallBack& CloseCallBack, TPxTWainParams* Params) {
    auto* conn = new TPxTWConnection;
    PXTW_InitConnection(*conn);
    conn->Transferred = false;
    conn->HideInterface = !Settings.ShowSourceDialog;
    conn->Settings = &Settings;
    conn->Shared = &Shared;
    conn->IOParams = IOParams;
    conn->Modal = false;
    conn->TransferMode = Settings.FileTransfer       ? pxtwFile
                         : Settings.BufferedTransfer ? pxtwBuffered
                                                     : pxtwNative;
    conn->MultiCallBack = MultiCallBack;
    conn->Progress = nullptr;
    conn->MultiPage = true;
    conn->CloseCallBack = CloseCallBack;
    SetAppTexts(*conn, Settings);
    conn->StatusLatched = 0;
    conn->Bitmap = nullptr;
    conn->Params = Params;
    PXTW_Trace("PXTWAINAcquireOpen");
    // The proxy owns the connection from here: freeing it tears the connection down once.
    auto* proxy = new TPxProxyWin(Parent, conn);
    conn->ProxyControl = proxy;
    // A parent that cannot give the proxy a window (one on no form) raises: the connection is undone
    // (its close callback runs) before the caller hears of it.
    TScopeFail undo([&] { delete proxy; });
    proxy->SetParent(Parent);
    HWND handle = proxy->GetHandle();
    const bool ok = PXTW_LoadSourceManager(*conn) && PXTW_OpenSourceManager(*conn, handle) &&
                    PXTW_OpenSource(*conn) &&
                    (PXTW_Hooks().SetCapabilities ? (PXTW_Hooks().SetCapabilities(*conn), true) : true) &&
                    PXTW_EnableSource(*conn, handle);
    if (ok) return conn;
    delete proxy;
    return nullptr;
}

void PXTWAINAcquireClose(TPxTWConnection*& Connection) {
    if (Connection == nullptr) return;
    TPxProxyWin* proxy = Connection->ProxyControl;
    if (proxy != nullptr && proxy->InEvent()) {
        // Closed from inside one of the connection's own events (a page callback): the connection is
        // still in use further up, so it ends once that event is done with.
        Connection->CloseRequestedBySource = true;
        Connection = nullptr;
        return;
    }
    Connection = nullptr;
    delete proxy;
}

} // namespace Imscan

TPxProxyWin::TPxProxyWin(TComponent* AOwner, TPxTWConnection* Connection)
    : TWinControl(AOwner), FConnection(Connection) {
    SetVisible(false);
    Imscan::LiveProxies().push_back(this);
}

TPxProxyWin::~TPxProxyWin() {
    auto& live = Imscan::LiveProxies();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    TearDownConnection();
}

void TPxProxyWin::TearDownConnection() {
    TPxTWConnection* conn = FConnection;
    FConnection = nullptr;
    if (conn != nullptr) {
        Imscan::TearDown(*conn);
        TPxTWCloseCallBack close = std::move(conn->CloseCallBack);
        delete conn;
        if (close) close();
    }
}

void TPxProxyWin::WndProc(TMessage& Message) {
    if (FConnection != nullptr && Message.Msg == Imscan::PXTW_EventMessage()) {
        MSG m;
        m.hwnd = GetHandle();
        m.message = Message.Msg;
        m.wParam = Message.WParam;
        m.lParam = Message.LParam;
        // A close request may also arrive while a transfer empties the queue, with the connection
        // still in use further up: the connection ends when the outermost event is done with.
        ++FDepth;
        Imscan::PXTW_MessageHook(*FConnection, m);
        --FDepth;
        if (FDepth == 0 && FConnection != nullptr && FConnection->CloseRequestedBySource) {
            // The close callback clears the owner's reference; the control itself is freed after this
            // message is done with.
            TearDownConnection();
            Windows::PostMessage(Imscan::FreeingWindow(), Imscan::FreeProxyMessage(), 0,
                                 reinterpret_cast<LPARAM>(this));
        }
        return;
    }
    TWinControl::WndProc(Message);
}

// --- Bindings for the scanner parameters ---------------------------------------------------------

namespace Imscan {

TPxTWAcquireSettings PXTW_SettingsOf(TPxTWainParams& Params) {
    TPxTWAcquireSettings s;
    const int32_t index = Params.GetSelectedSource();
    s.SourceName = index >= 0 ? Params.GetSourceName(index) : std::string();
    s.ShowSourceDialog = Params.GetShowSourceDialog();
    s.MinimalNegotiation = Params.GetMinimalNegotiation();
    s.FileTransfer = Params.GetFileTransfer();
    s.BufferedTransfer = Params.GetBufferedTransfer();
    s.AppVersionInfo = Params.GetAppVersionInfo();
    s.AppManufacturer = Params.GetAppManufacturer();
    s.AppProductFamily = Params.GetAppProductFamily();
    s.AppProductName = Params.GetAppProductName();
    TPxTWainParams* p = &Params;
    s.OnError = [p](int32_t Code, const std::string& Text) {
        p->SetLastErrorCode(Code);
        p->SetLastErrorText(Text);
    };
    return s;
}

bool PXTW_SelectSourceOf(TPxTWainParams& Params, HWND Window) {
    std::string name;
    const bool chosen = PXTW_SelectImageSource(name, Params.GetTWainShared(), Window);
    if (chosen) Params.SelectSourceByName(name);
    return chosen;
}

TPxTWConnection* PXTW_OpenModeless(TPxTWainParams& Params, TPxTWAcquireSettings& Settings,
                                   TIOParamsVals* IOParams, TWinControl* Parent,
                                   const TPxTWMultiCallBack& MultiCallBack,
                                   const TPxTWCloseCallBack& CloseCallBack) {
    Params.FreeResources();
    Params.ClearLastError();
    Settings = PXTW_SettingsOf(Params);
    return PXTWAINAcquireOpen(Settings, Params.GetTWainShared(), IOParams, Parent, MultiCallBack,
                              CloseCallBack, &Params);
}

TPxTWCapPort PXTW_CapPort(TPxTWConnection& Conn) {
    TPxTWCapPort port;
    TPxTWConnection* c = &Conn;
    port.DS = [c](TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 Msg, void* Data) {
        PXTW_DS(*c, DG, DAT, Msg, Data);
        return c->ReturnCode;
    };
    port.MemAllocate = PXTW_MemAllocate;
    port.MemFree = PXTW_MemFree;
    port.MemLock = PXTW_MemLock;
    port.MemUnlock = PXTW_MemUnlock;
    port.Trace = [](const AnsiString& Text) { PXTW_Trace(Text); };
    return port;
}

namespace {

// The window of the parameters' owner (the I/O component's form): the parent of the proxy window, and
// so of every window of the source manager.
HWND OwnerWindow(TPxTWainParams& Params) {
    return Pxutils::PxFindHandle(Params.GetOwner());
}

// Opens the selected source in a modal conversation and reads (after sending, when SetFirst) its
// capabilities; false when it cannot be opened.
bool GetCapabilities(TPxTWainParams& Params, TPxTWSourceCaps& Caps, bool SetFirst) {
    TPxTWAcquireSettings settings = PXTW_SettingsOf(Params);
    TPxTWConnection conn;
    TModalScope scope(conn, Params.GetTWainShared(), OwnerWindow(Params));
    conn.Settings = &settings;
    conn.Params = &Params;
    // Sending first agrees the transfer mechanism of the mode the parameters ask for, as an
    // acquisition would.
    conn.TransferMode = TransferModeOf(settings);
    PXTW_Trace("PXTW_GetCapabilities");
    SetAppTexts(conn, settings);
    HWND proxy = CreateProxyWindow(conn);
    if (!PXTW_LoadSourceManager(conn)) return false;
    bool opened = false;
    if (PXTW_OpenSourceManager(conn, proxy)) {
        opened = PXTW_OpenSource(conn);
        if (opened) {
            TPxTWCapPort port = PXTW_CapPort(conn);
            Pxtwain_caps::PXTW_ReadCapabilities(port, conn, Caps, SetFirst);
            PXTW_CloseSource(conn);
        }
        PXTW_CloseSourceManager(conn, proxy);
    }
    PXTW_UnloadSourceManager(conn, false);
    return opened;
}

} // namespace

void PXTW_Install() {
    // Entries already filled stay: a test may have installed its own.
    Pximageio::TPxTWainManager& m = Pximageio::pxgTWainManager;
    if (!m.GetSourceList)
        m.GetSourceList = [](TPxTWainParams& Params, std::vector<TW_IDENTITY>& List) {
            PXTW_GetSourceList(List, Params.GetTWainShared(), OwnerWindow(Params));
        };
    if (!m.GetDefaultSource)
        m.GetDefaultSource = [](TPxTWainParams& Params) {
            return PXTW_GetDefaultSource(Params.GetTWainShared(), OwnerWindow(Params));
        };
    // Releasing makes no window: no parent is looked for (the owner may be on its way out). Parameters
    // that hold nothing (every I/O component's, most of the time) release nothing and write no trace.
    if (!m.FreeResources)
        m.FreeResources = [](TPxTWainParams& Params) {
            const TPxTWainShared& held = Params.GetTWainShared();
            if (held.Library != nullptr || held.ProxyWindow != nullptr)
                PXTW_FreeResources(Params.GetTWainShared(), nullptr);
        };
    if (!m.GetCapabilities) m.GetCapabilities = GetCapabilities;
    // An application that only makes an I/O component acquires for real: the negotiation and the
    // transfers are in place once a parameter object exists.
    TPxTWHooks& h = PXTW_Hooks();
    if (!h.SetCapabilities)
        h.SetCapabilities = [](TPxTWConnection& Conn) {
            if (Conn.Params == nullptr) return;
            TPxTWCapPort port = PXTW_CapPort(Conn);
            Pxtwain_caps::PXTW_SetCapabilities(port, Conn);
        };
    if (!h.XferReady) h.XferReady = PXTW_XferReady;
    if (!h.XferReadyMulti) h.XferReadyMulti = PXTW_XferReadyMulti;
    if (!h.AbortAllPendingXfers) h.AbortAllPendingXfers = PXTW_EndPendingXfers;
}

} // namespace Imscan
