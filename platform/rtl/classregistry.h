// Kelvor runtime: the listing of the class registry (Classes::RegisterClass in classes.h), for the
// checks that go over every class a program has registered.
#pragma once

#include "platform/rtl/typinfo.h"

#include <vector>

namespace Classes {

// Every registered class once (a class registered under an alias too is listed once), in the order
// of registration.
std::vector<const TClassInfo*> RegisteredClasses();

} // namespace Classes
