// The library's hand cursor: a pointing hand with its hot spot at the fingertip, compiled into the
// program as the cursor resource "URLCURSOR" and installed at start-up as screen cursor 1458, which the
// controls that show links take as their cursor.
#pragma once

#include "platform/gui/winmsgs.h"

#include <string>
#include <vector>

namespace Clhandpt {

// 1458. Defined in the unit, so that a control that names the cursor also links the unit whose start-up
// installs it.
extern const TCursor crHandPoint;
inline constexpr const char* HandCursorResource = "URLCURSOR";

// A 32 x 32 monochrome cursor drawn by rows of characters from its top-left corner: X black, o white,
// anything else (and whatever the rows leave out) transparent. The caller frees it (DestroyCursor).
HCURSOR MakePictureCursor(const std::vector<std::string>& Rows, int HotX, int HotY);
// Compiles Cursor into the program as the cursor resource Resource and installs it as screen cursor
// Index as soon as the screen exists.
void InstallCursor(const char* Resource, HCURSOR Cursor, TCursor Index);

} // namespace Clhandpt
