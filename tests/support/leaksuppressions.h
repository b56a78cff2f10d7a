// Included once by each test program's main(). In sanitizer builds the leak checker reads these
// suppressions: the font configuration library keeps caches for the life of the process that it
// never frees, which is not a leak of ours. In other builds the function is simply unused.
#pragma once

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
