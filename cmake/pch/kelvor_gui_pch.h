// Precompiled for the window layer and every library above it: the base set and the window layer's
// public headers (which name no Qt type).
#pragma once

#include "cmake/pch/kelvor_base_pch.h"

#include "platform/gui/controls.h"
#include "platform/gui/extctrls.h"
#include "platform/gui/forms.h"
#include "platform/gui/gdi.h"
#include "platform/gui/graphics.h"
#include "platform/gui/menus.h"
#include "platform/gui/stdctrls.h"
#include "platform/gui/winuser.h"
