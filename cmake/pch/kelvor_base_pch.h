// Precompiled for every library that stands below the window layer: the standard headers most units
// include and the runtime layer's public headers. Nothing here may depend on a macro a unit defines.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/rtl/classes.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/messages.h"
#include "platform/rtl/system.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/typinfo.h"
#include "platform/rtl/winbase.h"
