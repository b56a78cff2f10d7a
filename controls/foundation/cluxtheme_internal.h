// Private helpers of the visual-styles binding, visible to its sources and tests only.
#pragma once

#include <cstdint>

namespace Cluxtheme::Internal {

// Binds the entry points of LibraryName as the unit does at start-up on a system of the given
// platform id (2: the NT family) and version: only from NT 5.1 on and only when the library loads.
// Tests call it to bind again after Unbind.
void Bind(uint32_t PlatformId, uint32_t Major, uint32_t Minor, const char* LibraryName);
// Clears every entry point and both flags, as before the binding.
void Unbind();
// The number of entry points that are bound (not null).
int BoundCount();

} // namespace Cluxtheme::Internal
