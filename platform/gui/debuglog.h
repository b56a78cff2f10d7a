// Kelvor GUI layer: diagnostic lines of the libraries (what the framework's code sends to the debugger).
//
// Each line goes to a logging category of the window system's toolkit named after the library part
// that writes it ("kelvor.imaging.thumbs"). Diagnostic lines are off unless switched on for a category
// (QT_LOGGING_RULES="kelvor.imaging.thumbs.debug=true"), so they cost a look-up and nothing else.
#pragma once

#include "platform/rtl/system.h"

namespace Debuglog {

// Whether lines of the category are written.
bool Enabled(const char* Category);
// Writes one line to the category; any thread.
void Line(const char* Category, const AnsiString& Text);

} // namespace Debuglog
