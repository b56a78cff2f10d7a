// Private helpers shared by the runtime's units. Not for use outside platform/rtl.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Sysutils::Internal {

// Equality of two names (identifiers, class and property names) without regard to the case of the
// letters a to z, as SameText compares.
bool SameIdent(std::string_view A, std::string_view B);

// Writes all of Data to the file descriptor, going on after interrupted and short writes; false (errno
// set, EIO for a write that took nothing) when it cannot.
bool WriteAll(int Fd, std::string_view Data);

// Reads the whole file Path into Content when it is no folder and holds at most Limit bytes, going on
// after interrupted reads; false (errno set by the call that failed, Content empty) when it cannot.
bool ReadWholeFile(const std::string& Path, int64_t Limit, std::string& Content);

} // namespace Sysutils::Internal
