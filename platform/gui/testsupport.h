// Kelvor GUI layer: starting the GUI headless for test programs.
#pragma once

namespace GuiTest {

// Prepares the process for GUI tests before any window exists: selects Qt's offscreen platform
// unless QT_QPA_PLATFORM is already set (so the same tests can run under Xvfb with xcb), gives the
// process a private XDG_RUNTIME_DIR when none is set, and creates the application object once.
void StartHeadless(int& argc, char** argv);

} // namespace GuiTest
