// Kelvor image I/O: scanner acquisition through a TWAIN source manager. The source manager is a shared
// library loaded at run time ("libtwaindsm.so.2" unless another path is set); without it every
// operation ends early with its negative result. The source tells about a transfer or a close request
// through the callback it is given (DAT_CALLBACK), from whatever thread it runs on; the callback posts
// the event to the window of the conversation, and the GUI thread's message hook acts on it.
#pragma once

#include "imaging/io/pxtwain_defs.h"
#include "platform/gui/controls.h"

#include <string>
#include <vector>

namespace Imscan {

// --- The source manager library ------------------------------------------------------------------

constexpr const char* DefaultSourceManager = "libtwaindsm.so.2";
// The file loaded as the source manager; empty restores the default.
void SetSourceManagerPath(const std::string& Path);
std::string GetSourceManagerPath();

// --- Trace ---------------------------------------------------------------------------------------

// The one trace file of the process: setting a name closes the previous file and empties the new one;
// an empty name stops tracing.
void SetTraceFile(const std::string& FileName);
std::string GetTraceFile();
// Appends "date time : Text" to the trace file when one is set.
void PXTW_Trace(const std::string& Text);

// The text of a condition code (DAT_STATUS).
std::string ConditionText(int32_t Code);

// --- Memory the source manager hands over (DAT_ENTRYPOINT) ----------------------------------------

// Through the functions the source manager gave with DAT_ENTRYPOINT, or the process heap when it gave
// none. Handles are what capability containers and native images travel in.
Pxtwain::TW_HANDLE PXTW_MemAllocate(Pxtwain::TW_UINT32 Size);
void PXTW_MemFree(Pxtwain::TW_HANDLE Handle);
Pxtwain::TW_MEMREF PXTW_MemLock(Pxtwain::TW_HANDLE Handle);
void PXTW_MemUnlock(Pxtwain::TW_HANDLE Handle);

// --- Triplets and steps --------------------------------------------------------------------------

// A triplet to the source manager (no destination) or to the open source. True for TWRC_SUCCESS; any
// other code stays in Conn.ReturnCode and, for a failure or cancel, the condition that DAT_STATUS
// reports goes to the settings' error report and to the trace.
bool PXTW_Mgr(TPxTWConnection& Conn, Pxtwain::TW_UINT32 DG, Pxtwain::TW_UINT16 DAT, Pxtwain::TW_UINT16 Msg,
              void* Data);
bool PXTW_DS(TPxTWConnection& Conn, Pxtwain::TW_UINT32 DG, Pxtwain::TW_UINT16 DAT, Pxtwain::TW_UINT16 Msg,
             void* Data);

// The initial values of a conversation (application identity included).
void PXTW_InitConnection(TPxTWConnection& Conn);
bool PXTW_LoadSourceManager(TPxTWConnection& Conn);
bool PXTW_OpenSourceManager(TPxTWConnection& Conn, HWND Window);
bool PXTW_OpenSource(TPxTWConnection& Conn);
bool PXTW_EnableSource(TPxTWConnection& Conn, HWND Window);
void PXTW_DisableSource(TPxTWConnection& Conn);
void PXTW_CloseSource(TPxTWConnection& Conn);
void PXTW_CloseSourceManager(TPxTWConnection& Conn, HWND Window);
bool PXTW_UnloadSourceManager(TPxTWConnection& Conn, bool Force);
HWND CreateProxyWindow(TPxTWConnection& Conn);
void DestroyProxyWindow(TPxTWConnection& Conn, bool Force);

// The window message that carries a source's event (WPARAM: the TWAIN message) to the conversation's
// window.
UINT PXTW_EventMessage();
// Acts on a source's event taken from the queue; true when the message was the source's.
bool PXTW_MessageHook(TPxTWConnection& Conn, const MSG& Message);
void PXTW_EmptyMessageQueue(TPxTWConnection& Conn);
void PXTW_ModalEventLoop(TPxTWConnection& Conn);

// --- What other units supply ---------------------------------------------------------------------

// The image transfers and the capability negotiation run inside the acquisition; their units install
// them here (a test may install its own).
struct TPxTWHooks {
    std::function<void(TPxTWConnection&)> XferReady;
    std::function<void(TPxTWConnection&)> XferReadyMulti;
    std::function<bool(TPxTWConnection&)> AbortAllPendingXfers;
    std::function<void(TPxTWConnection&)> SetCapabilities;
};
TPxTWHooks& PXTW_Hooks();

// Ends the pending transfers (MSG_ENDXFER in state 7, MSG_RESET in state 6) through the installed
// routine, or directly when none is installed; true when the state is 5 or less afterwards.
bool PXTW_AbortAllPendingXfers(TPxTWConnection& Conn);

// --- Modal operations ----------------------------------------------------------------------------

bool PXTW_SelectImageSource(std::string& Name, TPxTWainShared& Shared, HWND Window);
void PXTW_GetSourceList(std::vector<Pxtwain::TW_IDENTITY>& List, TPxTWainShared& Shared, HWND Window);
std::string PXTW_GetDefaultSource(TPxTWainShared& Shared, HWND Window);
bool PXTW_Acquire(TPxBitmap* Bitmap, bool MultiPage, const TPxTWAcquireSettings& Settings, HWND Window,
                  TPxTWainShared& Shared, TProgressRec* Progress, TIOParamsVals* IOParams,
                  const TPxTWMultiCallBack& MultiCallBack, TPxTWainParams* Params = nullptr);
void PXTW_FreeResources(TPxTWainShared& Shared, HWND Window);
// Gives the focus back to the window (when it still exists) after a modal operation whose windows had
// it.
void PXTW_GiveFocusBack(HWND Window);

// --- Bindings for the scanner parameters ---------------------------------------------------------

// What an acquisition asks for, from the parameters; failures go to their last error.
TPxTWAcquireSettings PXTW_SettingsOf(TPxTWainParams& Params);
// The source the user picks in the source manager's dialog becomes the parameters' selection; a
// cancelled dialog names none and changes nothing. The dialog's result.
bool PXTW_SelectSourceOf(TPxTWainParams& Params, HWND Window);
// A component's modeless connection: the kept source manager and proxy window go first (the
// connection loads its own), the last error is cleared and Settings, which must outlive the
// connection, are taken from the parameters. Null when it could not be opened.
TPxTWConnection* PXTW_OpenModeless(TPxTWainParams& Params, TPxTWAcquireSettings& Settings,
                                   TIOParamsVals* IOParams, TWinControl* Parent,
                                   const TPxTWMultiCallBack& MultiCallBack,
                                   const TPxTWCloseCallBack& CloseCallBack);
// Fills the parameters' source manager operations, and the capability negotiation and image transfers
// of acquisitions, with this unit's and the transfer unit's, where nothing else is installed (a test
// may have installed its own). The parameters' constructor calls it.
void PXTW_Install();

// --- Modeless connection -------------------------------------------------------------------------

// Opens a connection that stays enabled and delivers every page through MultiCallBack; null when any
// step fails (the steps taken are undone and CloseCallBack has run). Settings must outlive the
// connection.
TPxTWConnection* PXTWAINAcquireOpen(const TPxTWAcquireSettings& Settings, TPxTWainShared& Shared,
                                    TIOParamsVals* IOParams, TWinControl* Parent,
                                    const TPxTWMultiCallBack& MultiCallBack,
                                    const TPxTWCloseCallBack& CloseCallBack,
                                    TPxTWainParams* Params = nullptr);
// Closes the connection (its proxy control goes, which tears it down) and clears the reference. Called
// from inside one of the connection's events (a page callback), the connection ends once that event
// is done with.
void PXTWAINAcquireClose(TPxTWConnection*& Connection);

} // namespace Imscan

// The hidden control of a modeless connection: the source's events reach its window, which hands them
// to the message hook. Destroying it tears the connection down and calls the close callback.
class TPxProxyWin : public TWinControl {
public:
    TPxProxyWin(TComponent* AOwner, TPxTWConnection* Connection);
    ~TPxProxyWin() override;
    TPxTWConnection* GetConnection() const { return FConnection; }
    // Whether one of the connection's events is being handled now.
    bool InEvent() const { return FDepth > 0; }

protected:
    void WndProc(TMessage& Message) override;

private:
    // Disables and closes the source, closes and unloads the manager, frees the connection and calls
    // its close callback; nothing once done.
    void TearDownConnection();
    TPxTWConnection* FConnection;
    // Events being handled (a transfer empties the queue, which may bring the next one).
    int32_t FDepth = 0;
};
