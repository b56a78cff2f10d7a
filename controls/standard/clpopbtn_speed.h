// The control library's circular speed button (unit Clpopbtn): a small round button drawn from four
// pictures (normal, disabled, mouse over, pressed) centred in a circle, with an optional 3-D rim, that
// can pop up a menu when a chosen mouse button is held down on it for a while. It is a graphic control
// (no window, no focus) and shares nothing with the unit's other buttons.
//
// Only the circle is the button: a press outside it (in the corners of the square) neither presses
// the button nor clicks it. With AutoSize the button takes the size whose circle holds the whole
// normal picture.
//
//     auto* b = new TClSpeedButton(Form);
//     b->SetParent(Form);
//     b->SetNormalImage(picture);            // 16 x 16: the button becomes 25 x 25
//     b->SetPullDownMenu(menu);
//     b->SetPullDownEnabled(true);           // held down for PullDownInterval ms: the menu pops up
#pragma once

#include "controls/standard/clpopbtn.h"
#include "platform/gui/controlparts.h"
#include "platform/gui/controls.h"
#include "platform/gui/graphics.h"

#include <array>
#include <functional>
#include <memory>

class TPopupMenu;
class TTimer;

using TPullDownEvent = std::function<void(TObject* Sender)>;

// What the button shows and how it pulls its menu down (the menu is not owned).
struct TClSpeedButtonOptions {
    TColor TransparentColor = TColor(0); // the pictures' colour that is not drawn
    bool AutoSize = true;
    bool Flat = false;
    bool DrawEdge = false;
    bool Transparent = true;
    TMouseButton PullDownBtn = mbLeft;
    int32_t PullDownInterval = 1000; // ms the button is held before the menu pops up; 0 or less: at once
    bool PullDownEnabled = false;
    TPopupMenu* PullDownMenu = nullptr;
    bool operator==(const TClSpeedButtonOptions&) const = default;
};

// The mouse over the button: held down inside the circle (Pressed), over the circle (MouseIn).
struct TClSpeedButtonMouse {
    bool Pressed = false;
    bool MouseIn = false;
    bool operator==(const TClSpeedButtonMouse&) const = default;
};

// What the button knows while it runs: the mouse, and whether the pull-down timer's handler runs now (the
// timer must not go meanwhile).
struct TClSpeedButtonState {
    TClSpeedButtonMouse Mouse;
    bool InTimer = false;
    bool operator==(const TClSpeedButtonState&) const = default;
};

struct TClSpeedButtonEvents {
    TEventSlot<TPullDownEvent> OnPullDown;
    bool operator==(const TClSpeedButtonEvents&) const = default;
};

// Where the face's parts lie for the button's present size and pictures, made by the layout step
// (EnsureLayout) and read by paint and the hit test: the disc, the rim's box with the ends of its two
// arcs, the circle that takes the mouse, each picture's place, centred, and each picture with its
// transparent colour masked out, ready to draw.
struct TClSpeedButtonLayout {
    enum TPicture : uint8_t { spNormal, spDisabled, spMouseIn, spPressed };
    TRect Disc;
    TRect Rim;
    TPoint RimFrom; // the upper-left arc runs from here to RimTo, the lower-right one back
    TPoint RimTo;
    TPoint CircleCentre;
    int32_t CircleRadius = 0;
    std::array<TRect, 4> Pictures{}; // by TPicture; empty for an empty picture
    std::array<std::shared_ptr<const TClGlyphImage>, 4> Masked{};
    // What the pictures were masked for.
    TColor MaskedColor = TColor(0);
    bool operator==(const TClSpeedButtonLayout&) const = default;
};

using TClSpeedButtonParts =
    TControlParts<TClSpeedButtonOptions, TClSpeedButtonState, TClSpeedButtonLayout, TClSpeedButtonEvents>;

class TClSpeedButton : public TGraphicControl {
    KELVOR_MESSAGES(TClSpeedButton, TGraphicControl)
    KELVOR_PUBLISHED(TClSpeedButton)

public:
    explicit TClSpeedButton(TComponent* AOwner);
    ~TClSpeedButton() override;
    AnsiString ClassName() const override { return "TClSpeedButton"; }

    const TClSpeedButtonParts& GetParts() const { return FParts; }
    const TClSpeedButtonOptions& GetOptions() const { return FParts.Options(); }
    const TClSpeedButtonState& GetState() const { return FParts.State(); }
    // The face's layout for the present size and pictures (brought up to date first).
    const TClSpeedButtonLayout& GetLayout() {
        EnsureLayout();
        return FParts.Layout();
    }
    // Whether a change since the last layout step left the layout to be made again.
    bool LayoutStale() const { return FParts.LayoutDue(); }

    // --- Pictures: each is copied into the button's own bitmap ---
    TBitmap* GetNormalImage() const { return FNormalImage.get(); }
    void SetNormalImage(TBitmap* Value);
    TBitmap* GetDisabledImage() const { return FDisabledImage.get(); }
    void SetDisabledImage(TBitmap* Value);
    TBitmap* GetMouseInImage() const { return FMouseInImage.get(); }
    void SetMouseInImage(TBitmap* Value);
    TBitmap* GetPressedImage() const { return FPressedImage.get(); }
    void SetPressedImage(TBitmap* Value);
    // The picture on show now (disabled, pressed, mouse in, or normal).
    TBitmap* ShownImage() const;

    TColor GetTransparentColor() const { return FParts.Options().TransparentColor; }
    void SetTransparentColor(TColor Value);
    bool GetAutoSize() const { return FParts.Options().AutoSize; }
    // Switching it on sizes the button from NormalImage.
    void SetAutoSize(bool Value);
    bool GetFlat() const { return FParts.Options().Flat; }
    void SetFlat(bool Value);
    bool GetDrawEdge() const { return FParts.Options().DrawEdge; }
    void SetDrawEdge(bool Value);
    bool GetTransparent() const { return FParts.Options().Transparent; }
    void SetTransparent(bool Value);

    // --- Pull-down menu ---
    TMouseButton GetPullDownBtn() const { return FParts.Options().PullDownBtn; }
    void SetPullDownBtn(TMouseButton Value);
    int32_t GetPullDownInterval() const { return FParts.Options().PullDownInterval; }
    void SetPullDownInterval(int32_t Value);
    bool GetPullDownEnabled() const { return FParts.Options().PullDownEnabled; }
    void SetPullDownEnabled(bool Value);
    TPopupMenu* GetPullDownMenu() const { return FParts.Options().PullDownMenu; }
    // Removing the menu switches PullDownEnabled off.
    void SetPullDownMenu(TPopupMenu* Value);
    const TPullDownEvent& GetOnPullDown() const { return FParts.Events().OnPullDown.Get(); }
    void SetOnPullDown(TPullDownEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnPullDown), std::move(Value), "SetOnPullDown");
    }
    // Whether the pull-down delay runs now (the button is held and the menu has not popped up yet).
    bool PullDownPending() const;

    // Whether the client point lies in the button's circle (centred, radius half the client width).
    virtual bool InCircle(int X, int Y);
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

protected:
    virtual void TriggerPullDownEvent();
    // The layout step before a paint (the platform runs it): the paint only draws.
    void LayOutUpdateArea(const TRect& Area) override;
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void WMMouseMove(TWMMouse& Message);
    void WMLButtonUp(TWMMouse& Message);
    void CMMouseLeave(TMessage& Message);
    void WMEraseBkgnd(TMessage& Message);

private:
    // Copies Value into Image; sizes the button from it with AutoSize; repaints when it is on show.
    void SetImage(std::unique_ptr<TBitmap>& Image, TBitmap* Value, const char* Name);
    // A picture changed (assigned, or changed in place): laid out again, repainted when it is on show.
    void ImageChanged(TObject* Sender);
    // The button becomes as wide and as high as the diagonal of Image, plus 3.
    void SizeFrom(TBitmap* Image);
    void SetMouse(const TClSpeedButtonMouse& Value);
    // The one layout step: places the disc, rim, circle and pictures and masks the pictures when a
    // change left them stale.
    void EnsureLayout();
    // The picture on show now, as an index into the layout's pictures.
    TClSpeedButtonLayout::TPicture ShownPicture() const;
    void StartTimer();
    void FreeTimer();
    void PullTimerFired();
    void PullMenu();

    TClSpeedButtonParts FParts{this};
    std::unique_ptr<TBitmap> FNormalImage;
    std::unique_ptr<TBitmap> FDisabledImage;
    std::unique_ptr<TBitmap> FMouseInImage;
    std::unique_ptr<TBitmap> FPressedImage;
    std::unique_ptr<TTimer> FTimer; // made on demand
};
