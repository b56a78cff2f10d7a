// Kelvor image library: the base control of the image views.
//
// TPxView fixes what the rest of the library may ask of any view without knowing which one it is:
// its image (as a TPxBitmap or a framework bitmap) and alpha channel, a paint lock, its resolution, a
// notification that the image changed, and a list of callbacks through which attached components
// (the image I/O and processing components) learn that the view's bitmap was replaced or that the view
// is being destroyed. It also owns what every view looks like around its image: the border (a sunken
// client edge, or a plain line without the 3-D look), the background colour it paints where there is
// no image, and the mouse enter and leave events.
//
// The display controls derive from it, supply the image and the paint lock, and paint over the
// background in their own Paint.
//
// Threads: window thread only, except HandPicture, through which an image I/O worker gives the view a
// picture it decoded into a bitmap of its own; the window thread takes it over (TakeHandedPicture)
// when it handles the view update message, so a worker never writes what the window thread reads.
#pragma once

#include "imaging/core/pxdefs.h"
#include "platform/gui/controlparts.h"
#include "platform/gui/controls.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class TPxBitmap;

// A picture an image I/O worker decoded for a view, with the resolution and background its file gave
// the view (each only when the load sets it).
struct TPxHandedPicture {
    TPxHandedPicture();
    TPxHandedPicture(TPxHandedPicture&&) noexcept;
    TPxHandedPicture& operator=(TPxHandedPicture&&) noexcept;
    ~TPxHandedPicture();
    std::unique_ptr<TPxBitmap> Bitmap;
    std::optional<std::pair<int32_t, int32_t>> Dpi;
    std::optional<TColor> Background;
};

// Told after each change of a view's images (Destroying false) and once when the view goes
// (Destroying true).
using TPxBitmapChangeEvent = std::function<void(TObject* Sender, bool Destroying)>;
// The handle of one registration; negative values name none.
using PIEBitmapChangeEvent = intptr_t;

// Where positions handed to a display control's point operations are measured: in control coordinates
// (converted to the picture with XScr2Bmp and YScr2Bmp) or in picture coordinates.
enum TPxSelectionBase : uint8_t { pxsbClientArea, pxsbBitmap };
const TTypeInfo* TypeInfo(const TPxSelectionBase*);

class TPxMask;
class TStream;

// What the processing component asks of a display control beyond the view base: its selection, the
// conversions between picture and control coordinates and the repaint of a part. A view that keeps a
// selection derives from this as well as from TPxView; the component finds it with dynamic_cast and
// works on the whole picture without one.
class TPxSelectionView {
public:
    virtual ~TPxSelectionView() = default;
    // The selection mask, allocated at the picture's size and always present; its box bounds what is
    // selected.
    virtual TPxMask* GetSelectionMask() = 0;
    // Whether a selection exists at all (the mask may hold pixels left from an earlier one).
    virtual bool GetSelected() = 0;
    // The polygon of a polygon selection in picture coordinates (owned by the view), and its point
    // count (0 when the selection is no polygon).
    virtual const TPoint* GetPolySelArray() = 0;
    virtual int32_t GetPolySelCount() = 0;
    // Writes the selection: mask width and height, point count and points, four selection bounds, the
    // selection flag (one byte), the mask's bit count, its box (left, top, right, bottom), one flag
    // byte, then the mask rows.
    virtual void SaveSelectionToStream(TStream* Stream) = 0;
    // Reads what SaveSelectionToStream wrote; only a selection stored at the current picture size
    // replaces the view's (shown at once, true); otherwise nothing further is read (false).
    virtual bool LoadSelectionFromStream(TStream* Stream) = 0;
    virtual int32_t XBmp2Scr(int32_t X) = 0;
    virtual int32_t YBmp2Scr(int32_t Y) = 0;
    virtual int32_t XScr2Bmp(int32_t X) = 0;
    virtual int32_t YScr2Bmp(int32_t Y) = 0;
    // Repaints R (control coordinates).
    virtual void UpdateRect(const TRect& R) = 0;
    virtual TPxSelectionBase GetSelectionBase() const = 0;
    // Percent, 100 = actual size.
    virtual double GetZoom() const = 0;
};

class TPxBaseBitmap;

// What the multi-image I/O component asks of a view that holds a list of images (the thumbnail view):
// the list, the selected image, each image's picture, background and display time, and the last list
// change its bitmap-change callbacks report (1 insert, 2 delete, 0 anything else, with its index). The
// view derives from this as well as from TPxView; the component finds it with dynamic_cast and refuses
// a view of another class with EInvalidCast.
class TPxMultiImageView {
public:
    virtual ~TPxMultiImageView() = default;
    virtual int32_t GetImageCount() const = 0;
    // -1 when none is selected.
    virtual int32_t GetSelectedItem() const = 0;
    virtual void SetSelectedItem(int32_t Value) = 0;
    // An empty image at Index (appended at or past the end), reported as an insertion.
    virtual void InsertImageEx(int32_t Index) = 0;
    // Reported as a deletion; a bad index is ignored.
    virtual void DeleteImage(int32_t Index) = 0;
    // The view keeps a copy of the picture.
    virtual void SetPxBitmapEx(int32_t Index, TPxBaseBitmap* Bitmap) = 0;
    // The picture of an image (obtained when not stored yet), and the framework bitmap that obtaining
    // may have left behind for it.
    virtual void CopyToPxBitmap(int32_t Index, TPxBitmap* Bitmap) = 0;
    virtual void ReleaseBitmap(int32_t Index) = 0;
    virtual void SetImageBackground(int32_t Index, TColor Value) = 0;
    // Milliseconds the image shows while playing.
    virtual int32_t GetImageDelayTime(int32_t Index) const = 0;
    virtual void SetImageDelayTime(int32_t Index, int32_t Value) = 0;
    // Room in the picture store for Count more pictures of that size and depth.
    virtual void PrepareSpaceFor(int32_t Width, int32_t Height, int32_t BitCount, int32_t Count) = 0;
    // The list operation being reported to the bitmap-change callbacks: 1 insertion and 2 deletion at
    // GetLastOpIdx, 3 a move from GetLastOpIdx to GetLastOpNewIdx (the image's place afterwards); 0
    // none.
    virtual int32_t GetLastOp() const = 0;
    virtual int32_t GetLastOpIdx() const = 0;
    virtual int32_t GetLastOpNewIdx() const = 0;
};

// What the base of the image views holds: its look, the image's resolution and the handlers of the mouse
// entering and leaving.
struct TPxBaseViewOptions {
    TColor Background = clBtnFace;
    TBorderStyle BorderStyle = bsSingle;
    bool operator==(const TPxBaseViewOptions&) const = default;
};
struct TPxBaseViewState {
    int32_t DpiX = 0;
    int32_t DpiY = 0;
    bool operator==(const TPxBaseViewState&) const = default;
};
struct TPxBaseViewEvents {
    TEventSlot<TNotifyEvent> OnMouseEnter;
    TEventSlot<TNotifyEvent> OnMouseLeave;
    bool operator==(const TPxBaseViewEvents&) const = default;
};
using TPxBaseViewParts = TControlParts<TPxBaseViewOptions, TPxBaseViewState, TNoPart, TPxBaseViewEvents>;

class TPxView : public TCustomControl {
    KELVOR_MESSAGES(TPxView, TCustomControl)
    KELVOR_PUBLISHED(TPxView)

public:
    explicit TPxView(TComponent* AOwner);
    // Calls every registered callback with Destroying true, first registration first.
    ~TPxView() override;
    AnsiString ClassName() const override { return "TPxView"; }

    // ---- Appearance ----
    TColor GetBackground() const { return FViewParts.Options().Background; }
    // Stores the colour and repaints.
    virtual void SetBackGround(TColor Value);
    // bsSingle: a sunken client edge with the 3-D look (Ctl3D), a one-pixel line without it.
    TBorderStyle GetBorderStyle() const { return FViewParts.Options().BorderStyle; }
    // A new style recreates the window.
    void SetBorderStyle(TBorderStyle Value);
    TCanvas* GetCanvas() const { return TCustomControl::GetCanvas(); }

    // ---- The image ----
    // The view's framework bitmap, or null.
    virtual TBitmap* GetFBitmap() { return nullptr; }
    // The view's pixel store, or null; attached components fall back to wrapping GetFBitmap.
    virtual TPxBitmap* GetPxBitmap() { return nullptr; }
    // The alpha channel of the view's image (made on demand), whether it has one, and removing it
    // (with Merge the image is first blended onto the background). A view without a single image
    // answers null and false. Views must supply these: the base raises EAbstractError.
    virtual TPxBitmap* GetAlphaChannel();
    virtual bool GetHasAlphaChannel();
    virtual void RemoveAlphaChannel(bool Merge);
    // The paint lock: while its count is above 0 the view does not repaint. UnLockPaint repaints when
    // the count reaches 0, NPUnLockPaint does not; both return the new count (never below 0). Views
    // must supply these: the base raises EAbstractError.
    virtual void LockPaint();
    virtual int32_t UnLockPaint();
    virtual int32_t NPUnLockPaint();

    // ---- Resolution ----
    int32_t GetDpiX() const { return FViewParts.State().DpiX; }
    int32_t GetDpiY() const { return FViewParts.State().DpiY; }
    // Store a non-zero resolution (0 is ignored).
    virtual void SetDPIX(int32_t Value);
    virtual void SetDPIY(int32_t Value);
    // SetDPIX, then SetDPIY.
    virtual void SetDPI(int32_t DpiX, int32_t DpiY);

    // ---- Attached components ----
    // Views refresh whatever depends on the image.
    virtual void ImageChange() {}
    // Calls every registered callback with Destroying false, in registration order. Views call it after
    // replacing their bitmap.
    virtual void CallBitmapChangeEvents();
    PIEBitmapChangeEvent RegisterBitmapChangeEvent(TPxBitmapChangeEvent Event);
    // Any thread: keeps Picture until the window thread takes it over, replacing one not taken yet
    // (the later load wins, as it would without a worker).
    void HandPicture(TPxHandedPicture Picture);
    // Window thread: the picture handed last becomes the view's own image (copied into GetPxBitmap,
    // whose old alpha channel goes), with its resolution and background; false when none waits.
    bool TakeHandedPicture();
    // Negative handles and handles not registered are ignored. Not to be called from inside a
    // callback with Destroying true.
    void RemoveBitmapChangeEvent(PIEBitmapChangeEvent Handle);

    // ---- Events ----
    const TNotifyEvent& GetOnMouseEnter() const { return FViewParts.Events().OnMouseEnter.Get(); }
    void SetOnMouseEnter(TNotifyEvent Value) {
        FViewParts.Set(KELVOR_PART(Events.OnMouseEnter), std::move(Value), "SetOnMouseEnter");
    }
    const TNotifyEvent& GetOnMouseLeave() const { return FViewParts.Events().OnMouseLeave.Get(); }
    void SetOnMouseLeave(TNotifyEvent Value) {
        FViewParts.Set(KELVOR_PART(Events.OnMouseLeave), std::move(Value), "SetOnMouseLeave");
    }

protected:
    // The border of BorderStyle and Ctl3D; the window class does not repaint the whole window on
    // every size change (views repaint what changed).
    void CreateParams(TCreateParams& Params) override;
    // Fills the client area with the background; views paint their image over it.
    void Paint() override;
    // The view's area: the client rectangle (what lies inside the border).
    TRect ViewRect();

    void CMMouseEnter(TMessage& Message);
    void CMMouseLeave(TMessage& Message);
    void CMCtl3DChanged(TMessage& Message);

private:
    [[noreturn]] static void AbstractError();
    struct TRegistration {
        PIEBitmapChangeEvent Handle;
        TPxBitmapChangeEvent Event;
    };
    std::vector<TRegistration> FBitmapChangeEvents;
    // Guarded by FHandedLock: the picture a worker handed over and the window thread has not taken.
    std::mutex FHandedLock;
    TPxHandedPicture FHanded;
    PIEBitmapChangeEvent FNextHandle = 1;
    TPxBaseViewParts FViewParts{this};
};

class TImage;

// The targets of a non-visual image component (the image I/O and processing components): the pixel
// store it works on (its own, or a caller's that it borrows), the framework bitmap that store wraps,
// and the view or image control it is attached to, with its registration for the view's changes.
// Attaching a view or an image control forgets the other targets; attaching a non-null bitmap forgets
// the view and the image control.
class TPxTargetComponent : public TComponent {
public:
    explicit TPxTargetComponent(TComponent* AOwner);
    // Drops the registration with the attached view.
    ~TPxTargetComponent() override;
    AnsiString ClassName() const override { return "TPxTargetComponent"; }

    TPxView* GetAttachedPxImage() const { return FAttachedPxImage; }
    TImage* GetAttachedTImage() const { return FAttachedTImage; }
    TBitmap* GetAttachedBitmap() const { return FAttachedBitmap; }
    TPxBitmap* GetAttachedPxBitmap() const { return FWorking; }
    // Borrows the caller's bitmap; null is ignored while a view or an image control is attached.
    void SetAttachedPxBitmap(TPxBitmap* Value);
    // The image the component works on (may be null after SetAttachedPxBitmap(null)).
    TPxBitmap* GetPxBitmap() const { return FWorking; }
    // Uses the caller's bitmap (not owned; null leaves no working bitmap) without changing any other
    // attachment.
    void SetPxBitmap(TPxBitmap* Value);

protected:
    // The working bitmap becomes one of the component's own.
    virtual void SetOwnedWorking(std::unique_ptr<TPxBitmap> Bitmap);
    // A framework bitmap is wrapped by a working bitmap of the component's own, never by a caller's.
    void EnsureOwnedWorking();
    bool OwnsWorking() const { return FWorking != nullptr && FWorking == FOwnedWorking.get(); }
    // Stops watching the attached view (its change callback and its destruction).
    void UnregisterView();
    // Stops watching the attached image control and forgets it.
    void ForgetTImage();
    // Takes the bitmaps of a newly attached view and watches its destruction; forgets the image control.
    void TakeViewBitmaps(TPxView* View);
    // Follows a change of the attached view's bitmaps (not its destruction).
    void FollowViewBitmap(TPxView* View);
    // Makes the component's own working bitmap wrap the attached (non-null) framework bitmap.
    virtual void WrapAttachedBitmap();

    TBitmap* FAttachedBitmap = nullptr;
    TPxBitmap* FWorking = nullptr;
    std::unique_ptr<TPxBitmap> FOwnedWorking;
    TPxView* FAttachedPxImage = nullptr;
    PIEBitmapChangeEvent FViewRegistration = -1;
    TImage* FAttachedTImage = nullptr;
};
