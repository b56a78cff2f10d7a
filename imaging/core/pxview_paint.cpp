// The base control of the image views: painting.
#include "imaging/core/pxview.h"

#include "platform/gui/graphics.h"

void TPxView::Paint() {
    TCanvas* c = GetCanvas();
    c->GetBrush()->SetColor(FViewParts.Options().Background);
    c->GetBrush()->SetStyle(bsSolid);
    c->FillRect(ViewRect());
}
