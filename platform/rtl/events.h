// Kelvor runtime: the event types shared by every unit. An event is a std::function that its owner
// raises only when it is assigned: `if (FOnChange) FOnChange(this);`.
#pragma once

#include "platform/rtl/system.h"

#include <functional>

// The framework's plain notification: the object that raises it is the only argument.
using TNotifyEvent = std::function<void(TObject* Sender)>;
