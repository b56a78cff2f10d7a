// Kelvor image library: the base control of the image views.
//
// TPxView fixes what the rest of the library may ask of any view without knowing which one it is:
// its image (as a TPxBitmap or a framework bitmap), its resolution, a notification that the image
// changed, its background colour, and a list of callbacks through which attached components (the
// image I/O and processing components) learn that the view's bitmap was replaced or that the view is
// being destroyed. The display controls derive from it and supply the image.
//
// Threads: window thread only.
#pragma once

#include "imaging/core/pxdefs.h"
#include "platform/gui/controls.h"

#include <functional>
#include <vector>

class TPxBitmap;

// Told after each change of a view's images (Destroying false) and once when the view goes
// (Destroying true).
using TPxBitmapChangeEvent = std::function<void(TObject* Sender, bool Destroying)>;
// The handle of one registration; negative values name none.
using PIEBitmapChangeEvent = intptr_t;

class TPxView : public TCustomControl {
    KELVOR_PUBLISHED(TPxView)

public:
    explicit TPxView(TComponent* AOwner);
    // Calls every registered callback with Destroying true, first registration first.
    ~TPxView() override;
    AnsiString ClassName() const override { return "TPxView"; }

    TColor GetBackground() const { return FBackground; }
    // Stores the colour; views also repaint.
    virtual void SetBackGround(TColor Value);
    // The view's framework bitmap, or null.
    virtual TBitmap* GetFBitmap() { return nullptr; }
    // The view's pixel store, or null; attached components fall back to wrapping GetFBitmap.
    virtual TPxBitmap* GetPxBitmap() { return nullptr; }

    int32_t GetDpiX() const { return FDpiX; }
    int32_t GetDpiY() const { return FDpiY; }
    // Store a non-zero resolution (0 is ignored).
    virtual void SetDPIX(int32_t Value);
    virtual void SetDPIY(int32_t Value);
    // SetDPIX, then SetDPIY.
    virtual void SetDPI(int32_t DpiX, int32_t DpiY);
    // Views refresh whatever depends on the image.
    virtual void ImageChange() {}
    // Calls every registered callback with Destroying false, in registration order.
    virtual void CallBitmapChangeEvents();

    PIEBitmapChangeEvent RegisterBitmapChangeEvent(TPxBitmapChangeEvent Event);
    // Negative handles and handles not registered are ignored. Not to be called from inside a
    // callback with Destroying true.
    void RemoveBitmapChangeEvent(PIEBitmapChangeEvent Handle);

private:
    struct TRegistration {
        PIEBitmapChangeEvent Handle;
        TPxBitmapChangeEvent Event;
    };
    std::vector<TRegistration> FBitmapChangeEvents;
    PIEBitmapChangeEvent FNextHandle = 1;
    TColor FBackground;
    int32_t FDpiX = 0;
    int32_t FDpiY = 0;
};
