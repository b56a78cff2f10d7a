// Kelvor GUI layer: the system libraries that code binds at run time by name (LoadLibrary and
// GetProcAddress). The libraries are built into the program: "uxtheme.dll" exports the visual-styles
// functions of uxtheme.h, "msimg32.dll" the blending and gradient functions of gdi.h, "user32.dll"
// ToUnicode and "imm32.dll" the input context functions of imm.h, so that code which looks them up
// finds this layer's functions; any other name fails to load, as a library the system lacks does.
#pragma once

#include "platform/gui/wintypes.h"

namespace Windows {

// An entry point as GetProcAddress answers it; the caller casts it to the function's own type.
using FARPROC = void (*)();

// A handle of a built-in library (letter case of the name ignored, a folder in front of it too, ".dll"
// understood when the name has no extension), or null when there is no library of that name. Each
// successful call counts a reference.
HMODULE LoadLibrary(const char* FileName);
// The same handle without counting a reference (what GetModuleHandle answers for a library's name).
HMODULE FindLibrary(const char* FileName);
// The address of an entry point by its exact name, or null when the library does not export it.
FARPROC GetProcAddress(HMODULE Module, const char* ProcName);
// Drops a reference; false for a handle that LoadLibrary did not give.
bool FreeLibrary(HMODULE Module);

} // namespace Windows
