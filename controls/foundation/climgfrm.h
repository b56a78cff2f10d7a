// The image form: one background (a colour, a gradient, or a bitmap tiled, stretched, centred or at the
// top-left) painted on a windowed control, its real control (by default the form that owns the image
// form), and behind every library control linked to it, offset by the control's place, so that the
// controls look transparent over one continuous picture. It can also cut the real control's window to
// a picture (a shaped form) and let the user drag the form by its client area or a caption control.
//
// It hooks the real control's window procedure (TClHook) and speaks a small protocol of messages with
// the controls: IFMCanPaintBkgnd (a control that paints the shared background itself answers non-zero
// and is not erased through the hook), IFMRepaintChildren (the visible part of the background moved:
// repaint and pass it on to the children) and IFMGetBkgndRect (the real control may enlarge or move the
// rectangle over which the background is laid out; LParam points to it).
//
// A library control with an ImageForm property owns a TImgFormChangeLink, registers it with the image
// form and repaints in its OnChange. Either side may be freed first: an image form that goes
// unregisters every link (its Sender becomes null), and a link that goes unregisters itself.
#pragma once

#include "controls/foundation/cllist.h"
#include "controls/foundation/clvclutils.h"
#include "platform/gui/controlparts.h"
#include "platform/gui/extctrls.h"

#include <memory>

class TClHook;
class TCustomClImageForm;

namespace Climgfrm {

constexpr UINT IFMCanPaintBkgnd = 0x1CF7;
constexpr UINT IFMRepaintChildren = 0x1CF5;
constexpr UINT IFMGetBkgndRect = 0x92E;

// The window region of the pixels of Bitmap that are not TransparentColor (red, green and blue
// compared), built row by row from the top in blocks of at most 2000 rectangles; null without a bitmap
// or when it cannot be built. The caller owns the region.
HRGN BitmapToRegion(TBitmap* Bitmap, TColor TransparentColor);

} // namespace Climgfrm

// A control's registration with an image form.
class TImgFormChangeLink : public TObject {
public:
    TImgFormChangeLink() = default;
    ~TImgFormChangeLink() override;
    TImgFormChangeLink(const TImgFormChangeLink&) = delete;
    TImgFormChangeLink& operator=(const TImgFormChangeLink&) = delete;
    AnsiString ClassName() const override { return "TImgFormChangeLink"; }

    // Raises OnChange with Sender.
    virtual void Change();
    const TNotifyEvent& GetOnChange() const { return FOnChange; }
    void SetOnChange(TNotifyEvent Value) { FOnChange = std::move(Value); }

    // The image form the link is registered with; null when none.
    TCustomClImageForm* Sender = nullptr;

private:
    TNotifyEvent FOnChange;
};

class TCustomClImageForm : public TComponent {
    KELVOR_PUBLISHED(TCustomClImageForm)

public:
    explicit TCustomClImageForm(TComponent* AOwner);
    ~TCustomClImageForm() override;
    AnsiString ClassName() const override { return "TCustomClImageForm"; }

    // Control when set, else the owner (when it is a windowed control).
    TWinControl* GetRealControl() const;
    // Paints R (DC coordinates) of the background. Origin is where DC's point (0, 0) lies in the real
    // control's client area (a linked control passes its window's top-left there); Direct is true only
    // for the real control's own erase.
    void PaintBkgnd(HDC DC, const TRect& R, TPoint Origin, bool Direct);
    void RegisterChanges(TImgFormChangeLink* Link);
    void UnregisterChanges(TImgFormChangeLink* Link);
    // Tells every registered link, in registration order.
    void Change();

    TWinControl* GetControl() const { return FControl; }
    void SetControl(TWinControl* Value);
    TColor GetTransparentColor() const { return FTransparentColor; }
    void SetTransparentColor(TColor Value);
    TGraphicControl* GetCaptionControl() const { return FCaptionControl; }
    void SetCaptionControl(TGraphicControl* Value);
    bool GetChangeFormRegion() const { return FChangeFormRegion; }
    void SetChangeFormRegion(bool Value);
    TImage* GetFormImage() const { return FFormImage; }
    void SetFormImage(TImage* Value);
    bool GetMoveForm() const { return FMoveForm; }
    void SetMoveForm(bool Value) {
        if (FMoveForm == Value) return;
        FParts.Mutate("SetMoveForm", pcNone, [&] { FMoveForm = Value; });
    }
    TBitmap* GetBackground() const { return FBackground.get(); }
    void SetBackground(TBitmap* Value);
    TClBkGndType GetBackgroundType() const { return FBackgroundType; }
    void SetBackgroundType(TClBkGndType Value);
    TColor GetGradientStartColor() const { return FGradientStartColor; }
    void SetGradientStartColor(TColor Value);
    TColor GetGradientEndColor() const { return FGradientEndColor; }
    void SetGradientEndColor(TColor Value);
    int32_t GetGradientSteps() const { return FGradientSteps; }
    void SetGradientSteps(int32_t Value);

    // The real control's window region made from the form image (null when none).
    HRGN GetRegion() const { return FRegion; }

protected:
    void Loaded() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    bool Designing() const { return ComponentState().Contains(csDesigning); }
    bool Usable(TWinControl* Control) const;
    void Repaint();
    void BeforeMessage(TMessage& Msg, bool& Handled);
    void AfterMessage(TMessage& Msg);
    void CreateHook();
    void DestroyHook();
    void CreateRegion();
    void DestroyRegion();
    void BuildStretchCache();
    void BkImageChange();
    void PictureChanged(TObject* Sender);
    // The form image's bitmap, or null when there is none or it is empty.
    TBitmap* FormBitmap() const;

    TWinControl* FControl = nullptr;
    TColor FTransparentColor = clBlack;
    TGraphicControl* FCaptionControl = nullptr;
    bool FChangeFormRegion = false;
    TImage* FFormImage = nullptr;
    bool FMoveForm = false;
    // Marks the changes of its settings, each named after its setter: the form's look it draws changes
    // with them (the settings are kept beside, and the form is its control's to repaint).
    TControlParts<TNoPart> FParts{this, {}};
    std::unique_ptr<TBitmap> FBackground;
    TClBkGndType FBackgroundType = bgtColorFill;
    TColor FGradientStartColor = clBlack;
    TColor FGradientEndColor = clBlack;
    int32_t FGradientSteps = 16;

    TClHook* FHook = nullptr; // owned (a component of this one)
    HRGN FRegion = nullptr;
    TNotifyEvent FSavedPictureChange;
    std::unique_ptr<TClList> FLinks;
    std::unique_ptr<TBitmap> FStretchCache;
    bool FResizing = false;
};

class TClImageForm : public TCustomClImageForm {
    KELVOR_PUBLISHED(TClImageForm)

public:
    using TCustomClImageForm::TCustomClImageForm;
    AnsiString ClassName() const override { return "TClImageForm"; }
};

namespace Climgfrm {

// A control's image form property becomes Value: the old form's change link and free notice are
// removed and the new form's added (Link registered, Client told when the form goes).
void Relink(TCustomClImageForm*& Field, TCustomClImageForm* Value, TImgFormChangeLink* Link,
            TComponent* Client);

} // namespace Climgfrm
