// Kelvor platform layer: the shell's "open a file or an address with the desktop's own application".
//
// ShellExecuteA hands a document (a message file, a raw log, the help file) or an address ("https:",
// "mailto:") to the desktop's opener (xdg-open), which picks the application registered for its kind,
// and returns at once without waiting for that application. Paths may use "\" as the folder separator
// and are taken relative to Directory (when given) or to the current folder.
//
// Tests answer every request through ShellExecuteHook instead of starting anything.
#pragma once

#include "platform/rtl/messages.h"

#include <cstdint>
#include <functional>
#include <string>

namespace Shellapi {

// Results of ShellExecuteA: above 32 means success; the error codes are those of the platform.
constexpr intptr_t SE_ERR_FNF = 2;      // the file was not found
constexpr intptr_t SE_ERR_PNF = 3;      // the folder was not found
constexpr intptr_t SE_ERR_NOASSOC = 31; // no application opens it (no opener installed)
constexpr intptr_t SE_ERR_ACCESSDENIED = 5;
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
// Directory that does not exist SE_ERR_PNF. Parameters and ShowCmd are accepted and not used (the
// opener decides how the application shows).
intptr_t ShellExecuteA(HWND Owner, const char* Operation, const char* File, const char* Parameters,
                       const char* Directory, int ShowCmd);

} // namespace Shellapi
