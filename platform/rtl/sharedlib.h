// Kelvor run-time layer: libraries of other vendors loaded at run time by file name (the scanner
// source manager, which the system does not ship). A name without a slash is looked up along the
// dynamic linker's search path.
#pragma once

#include <string>

namespace Sharedlib {

// An opaque handle of a loaded library, null when the file is missing or cannot be loaded.
void* Load(const std::string& FileName);
// The address of an exported symbol, null when the library does not export it.
void* Symbol(void* Library, const char* Name);
// Releases a handle that Load gave; a null handle is ignored.
void Unload(void* Library);

} // namespace Sharedlib
