// Kelvor run-time layer: libraries loaded at run time (see sharedlib.h).
#include "platform/rtl/sharedlib.h"

#include <dlfcn.h>

namespace Sharedlib {

void* Load(const std::string& FileName) {
    if (FileName.empty()) return nullptr;
    // Local binding: the library's symbols must not stand in for the program's own.
    return dlopen(FileName.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* Symbol(void* Library, const char* Name) {
    if (Library == nullptr || Name == nullptr) return nullptr;
    return dlsym(Library, Name);
}

void Unload(void* Library) {
    if (Library != nullptr) dlclose(Library);
}

} // namespace Sharedlib
