// The base control of the image views: background, resolution and the bitmap-change callbacks.
#include "imaging/core/pxview.h"

#include "platform/gui/graphics.h"
#include "platform/rtl/typinfo.h"

TPxView::TPxView(TComponent* AOwner) : TCustomControl(AOwner), FBackground(clBtnFace) {}

TPxView::~TPxView() {
    // Attached components treat this call as the end of their attachment; they must not unregister
    // from inside it, so the list is walked on a copy.
    std::vector<TRegistration> regs = std::move(FBitmapChangeEvents);
    FBitmapChangeEvents.clear();
    for (TRegistration& r : regs)
        if (r.Event) r.Event(this, true);
}

void TPxView::SetBackGround(TColor Value) {
    FBackground = Value;
}

void TPxView::SetDPIX(int32_t Value) {
    if (Value != 0) FDpiX = Value;
}

void TPxView::SetDPIY(int32_t Value) {
    if (Value != 0) FDpiY = Value;
}

void TPxView::SetDPI(int32_t DpiX, int32_t DpiY) {
    SetDPIX(DpiX);
    SetDPIY(DpiY);
}

void TPxView::CallBitmapChangeEvents() {
    // A callback may register or unregister others; those registered before the call are called.
    std::vector<TRegistration> regs = FBitmapChangeEvents;
    for (TRegistration& r : regs)
        if (r.Event) r.Event(this, false);
}

PIEBitmapChangeEvent TPxView::RegisterBitmapChangeEvent(TPxBitmapChangeEvent Event) {
    PIEBitmapChangeEvent h = FNextHandle++;
    FBitmapChangeEvents.push_back({h, std::move(Event)});
    return h;
}

void TPxView::RemoveBitmapChangeEvent(PIEBitmapChangeEvent Handle) {
    if (Handle < 0) return;
    for (auto it = FBitmapChangeEvents.begin(); it != FBitmapChangeEvents.end(); ++it)
        if (it->Handle == Handle) {
            FBitmapChangeEvents.erase(it);
            return;
        }
}

const TClassInfo& TPxView::ClassTypeInfo() {
    static const TClassInfo info(
        "TPxView", &TCustomControl::ClassTypeInfo(),
        {TypInfo::Property("Background", &TPxView::GetBackground, &TPxView::SetBackGround)
             .SetDefault(clBtnFace)});
    return info;
}
