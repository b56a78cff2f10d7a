// Private hooks of the registry, visible to its source and tests only.
#pragma once

#include <cstdint>

namespace Registry::Internal {

// Lowers the most bytes a hive file holds, for the reader and the writer together, so that tests
// reach the limit with small hives; 0 (or anything outside 1 .. Registry::MaxHiveBytes) gives back
// Registry::MaxHiveBytes.
void SetHiveLimit(int64_t Bytes);

} // namespace Registry::Internal
