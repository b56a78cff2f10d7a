// The drawing events of the tree and its header: the program draws an item, a section or a part of a
// scroll bar.
//
// Every other event of the tree and the header is raised through its parts' Fire, which marks it as a
// change of the control: raised while a window paints, it is reported. A drawing event is the one kind
// that rightly runs inside a paint - the paint calls it to draw on the paint's canvas - so it is raised
// here, unmarked. What its handler changes besides pixels (an invalidation, a setter of the tree) is
// still reported by the window functions and setters it reaches.
#pragma once

#include "platform/gui/controlparts.h"

#include <utility>

namespace Cldrawevent {

// Calls the handler assigned to Slot, if any, with Args.
template <typename TEvent, typename... A> void RaiseInPaint(const TEventSlot<TEvent>& Slot, A&&... Args) {
    if (!Slot) return;
    // A handler may assign the event again: the one that runs is the one assigned now.
    const TEvent handler = Slot.Get();
    handler(std::forward<A>(Args)...);
}

} // namespace Cldrawevent
