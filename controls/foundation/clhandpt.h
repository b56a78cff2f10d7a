// The library's hand cursor: a pointing hand with its hot spot at the fingertip, compiled into the
// program as the cursor resource "URLCURSOR" and installed at start-up as screen cursor 1458, which the
// controls that show links take as their cursor.
#pragma once

#include "platform/gui/winmsgs.h"

namespace Clhandpt {

// 1458. Defined in the unit, so that a control that names the cursor also links the unit whose start-up
// installs it.
extern const TCursor crHandPoint;
inline constexpr const char* HandCursorResource = "URLCURSOR";

} // namespace Clhandpt
