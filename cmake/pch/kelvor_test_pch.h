// Precompiled for the test programs: the window layer's set and GoogleTest.
#pragma once

#include "cmake/pch/kelvor_gui_pch.h"

#include <gtest/gtest.h>
