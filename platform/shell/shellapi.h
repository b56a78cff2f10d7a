// Kelvor platform layer: the shell's "open a file or an address with the desktop's own application".
//
// ShellExecuteA hands a document (a message file, a raw log, the help file) or an address ("https:",
// "mailto:") to the desktop's opener (xdg-open), which picks the application registered for its kind,
// and returns at once without waiting for that application. Paths may use "\" as the folder separator
// and are taken relative to Directory (when given) or to the current folder.
//
// What it can check at once (the verb, that the file and its folder exist and can be read, that the
// desktop has an opener) it reports as the shell does: a box under the item's name, and the error
// code as the result. The opener runs in a session of its own, with no input, its output discarded
// and none of the program's descriptors; a thread of this unit waits for it, so that no ended opener
// stays behind as a zombie process. An opener that fails within a few seconds (xdg-open's codes 2 to
// 4: no file, no tool, no application) is reported in the same kind of box afterwards, on the main
// thread; a later end is the opened application's own business.
//
// Tests answer every request through ShellExecuteHook instead of starting anything, or put a
// stand-in opener on the search path (SetOpener, WaitForOpeners).
#pragma once

#include "platform/rtl/messages.h"

#include <cstdint>
#include <functional>
#include <string>

namespace Shellapi {

// Results of ShellExecuteA: above 32 means success; the error codes are those of the platform.
constexpr intptr_t SE_ERR_FNF = 2; // the file was not found
constexpr intptr_t SE_ERR_PNF = 3; // the folder was not found
constexpr intptr_t SE_ERR_ACCESSDENIED = 5;
constexpr intptr_t SE_ERR_OOM = 8;      // the opener could not be started
constexpr intptr_t SE_ERR_NOASSOC = 31; // no application opens it (another verb, no opener installed)
constexpr intptr_t SE_ERR_SUCCESS = 33;

// One request as ShellExecuteA received it; the strings are empty where the caller passed null.
struct TShellExecuteRequest {
    HWND Owner = nullptr;
    std::string Operation;
    std::string File;
    std::string Parameters;
    std::string Directory;
    int ShowCmd = 0;
};

// When set, every request goes to the hook, whose answer ShellExecuteA returns; nothing is started.
inline std::function<intptr_t(const TShellExecuteRequest& Request)> ShellExecuteHook;

// Opens File with the desktop's application for its kind. Operation "open" or null (the default verb)
// open it; other verbs are refused (SE_ERR_NOASSOC). A file that does not exist gives SE_ERR_FNF, a
// Directory or folder that does not exist SE_ERR_PNF, a file that cannot be read
// SE_ERR_ACCESSDENIED. Parameters and ShowCmd are accepted and not used (the opener takes none and
// decides how the application shows). Owner, when it is a window of the program, owns the boxes.
intptr_t ShellExecuteA(HWND Owner, const char* Operation, const char* File, const char* Parameters,
                       const char* Directory, int ShowCmd);

// Test hooks.
// The opener program: a name found through PATH, or a path; "xdg-open" by default (empty: back to
// it).
void SetOpener(const std::string& Program);
// How long after its start an opener's failure is still reported (5000 ms by default).
void SetFailureWindow(uint32_t Milliseconds);
// Openers started and not yet reaped.
int32_t RunningOpeners();
// Waits until every opener started so far has ended and was reaped; false after TimeoutMs.
bool WaitForOpeners(uint32_t TimeoutMs);

} // namespace Shellapi
