// Whether the program is built with AddressSanitizer: the tests that measure memory or cap the address
// space measure the checker's own reservations there (shadow memory, freed blocks held in quarantine)
// more than the program's.
#pragma once

namespace Sanitizers {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool Address = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool Address = true;
#else
constexpr bool Address = false;
#endif
#else
constexpr bool Address = false;
#endif

} // namespace Sanitizers
