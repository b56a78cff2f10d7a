// The base control of the image views: the mouse entering and leaving, and changes of the 3-D look.
#include "imaging/core/pxview.h"

void TPxView::CMMouseEnter(TMessage& Message) {
    InheritedMessage(Message);
    FViewParts.Fire(FViewParts.Events().OnMouseEnter, "OnMouseEnter", this);
}

void TPxView::CMMouseLeave(TMessage& Message) {
    InheritedMessage(Message);
    FViewParts.Fire(FViewParts.Events().OnMouseLeave, "OnMouseLeave", this);
}

void TPxView::CMCtl3DChanged(TMessage& Message) {
    // The sunken edge and the plain line are window styles: the window is made again with the other.
    if (Controls::NewStyleControls && FViewParts.Options().BorderStyle == bsSingle) RecreateWnd();
    InheritedMessage(Message);
}
