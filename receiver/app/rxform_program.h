// The receiver program's life around its windows, shared by the program's entry and the tests that
// run the whole program in a child process.
#pragma once

#include <functional>

class TRxForm;

namespace Rxprogram {

// Starts the framework, creates the windows in their order (the main window, the about box, the fax
// window, the setup dialog), takes SIGTERM, SIGINT and SIGHUP as File / Exit, and runs the message
// loop until the main window closes; the windows go after it. Started, when given, runs once the
// windows exist, before the loop. The program's result (0).
int Run(const std::function<void(TRxForm& Main)>& Started = {});

} // namespace Rxprogram
