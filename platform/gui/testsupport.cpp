#include "platform/gui/testsupport.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace GuiTest {

void StartHeadless(int& argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (std::getenv("XDG_RUNTIME_DIR") == nullptr) {
        std::string dir = "/tmp/kelvor-runtime-" + std::to_string(getuid()) + "-" + std::to_string(getpid());
        char buf[256];
        std::snprintf(buf, sizeof buf, "%s", dir.c_str());
        if (mkdtemp(strcat(buf, "XXXXXX")) != nullptr) setenv("XDG_RUNTIME_DIR", buf, 1);
    }
    if (QApplication::instance() == nullptr) {
        static QApplication* app = new QApplication(argc, argv);
        (void)app;
    }
}

} // namespace GuiTest
