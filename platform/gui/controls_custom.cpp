// TControlCanvas, TGraphicControl and TCustomControl: controls that paint themselves on a canvas.
#include "platform/gui/controls.h"

#include "platform/gui/forms.h"
#include "platform/rtl/scopeguard.h"

using namespace Controls;

namespace {

// Canvases that hold a window DC, given back after each message.
std::vector<TControlCanvas*>& CanvasList() {
    static std::vector<TControlCanvas*> v;
    return v;
}

// A control's canvas locked on the DC of one paint; it lets go of the DC and the lock however the
// paint ends.
class TPaintCanvas {
public:
    TPaintCanvas(TControlCanvas* Canvas, HDC DC) : FCanvas(Canvas) {
        FCanvas->Lock();
        TScopeFail release([this] { Release(); });
        FCanvas->SetHandle(DC);
    }
    ~TPaintCanvas() { Release(); }
    TPaintCanvas(const TPaintCanvas&) = delete;
    TPaintCanvas& operator=(const TPaintCanvas&) = delete;

private:
    void Release() {
        FCanvas->SetHandle(nullptr);
        FCanvas->Unlock();
    }
    TControlCanvas* FCanvas;
};

} // namespace

// ---------------------------------------------------------------------------------------------------

TControlCanvas::~TControlCanvas() {
    FreeHandle();
}

void TControlCanvas::SetControl(TControl* AControl) {
    if (FControl == AControl) return;
    FreeHandle();
    FControl = AControl;
}

void TControlCanvas::CreateHandle() {
    if (FControl == nullptr) return;
    if (FDeviceContext == nullptr) {
        FDeviceContext = FControl->GetDeviceContext(FWindowHandle);
        CanvasList().push_back(this);
    }
    SetHandle(FDeviceContext);
    UpdateTextFlags();
}

void TControlCanvas::FreeHandle() {
    if (FDeviceContext == nullptr) return;
    SetHandle(nullptr);
    auto& l = CanvasList();
    l.erase(std::remove(l.begin(), l.end(), this), l.end());
    Windows::ReleaseDC(FWindowHandle, FDeviceContext);
    FDeviceContext = nullptr;
}

void TControlCanvas::UpdateTextFlags() {
    if (FControl == nullptr) return;
    int flags = GetTextFlags() & ~ETO_RTLREADING;
    if (FControl->UseRightToLeftReading()) flags |= ETO_RTLREADING;
    SetTextFlags(flags);
}

namespace Controls {

void FreeDeviceContexts() {
    auto& l = CanvasList();
    for (size_t i = l.size(); i-- > 0;) {
        if (i >= l.size()) continue;
        TControlCanvas* c = l[i];
        // A canvas in use (locked by a paint in progress) keeps its DC.
        if (c->GetLockCount() == 0) c->FreeHandle();
    }
}

} // namespace Controls

// ---------------------------------------------------------------------------------------------------

const TMessageTable& TGraphicControl::ClassMessages() {
    static const TMessageTable t(&TControl::ClassMessages(), {KELVOR_ON(WM_PAINT, TGraphicControl::WMPaint)});
    return t;
}

TGraphicControl::TGraphicControl(TComponent* AOwner) : TControl(AOwner) {
    FCanvas = std::make_unique<TControlCanvas>();
    FCanvas->SetControl(this);
}

TGraphicControl::~TGraphicControl() {
    Destroying();
    FCanvas->FreeHandle();
    if (FParent != nullptr) SetParent(nullptr);
}

void TGraphicControl::WMPaint(TWMPaint& Message) {
    if (Message.DC() == nullptr) return;
    TPaintCanvas canvas(FCanvas.get(), Message.DC());
    Paint();
}

// ---------------------------------------------------------------------------------------------------

const TMessageTable& TCustomControl::ClassMessages() {
    static const TMessageTable t(&TWinControl::ClassMessages(),
                                 {KELVOR_ON(WM_PAINT, TCustomControl::WMPaint)});
    return t;
}

TCustomControl::TCustomControl(TComponent* AOwner) : TWinControl(AOwner) {
    FCanvas = std::make_unique<TControlCanvas>();
    FCanvas->SetControl(this);
}

TCustomControl::~TCustomControl() {
    Destroying();
    FCanvas->FreeHandle();
    // The window goes while the object is still whole, so that the last messages reach it.
    if (FParent != nullptr) RemoveFocus(true);
    if (FHandle != nullptr) DestroyWindowHandle();
}

void TCustomControl::WMPaint(TWMPaint& Message) {
    FControlState.Include(csCustomPaint);
    TScopeExit painted([this] { FControlState.Exclude(csCustomPaint); });
    InheritedMessage(Message.Message);
}

void TCustomControl::PaintWindow(HDC DC) {
    TPaintCanvas canvas(FCanvas.get(), DC);
    FCanvas->UpdateTextFlags();
    Paint();
}
