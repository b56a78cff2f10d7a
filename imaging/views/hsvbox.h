// Kelvor image library: the HSV box, a colour picker: a square on the left shows saturation (left to
// right) and value (bottom to top) for the current hue, a bar on the right all hues (bottom to top).
// Dragging with the left button in either area picks; the box keeps the colour as hue 0..359,
// saturation and value 0..99 (the library's integer HSV scale), as red, green and blue bytes and as a
// TColor, and raises OnChange for picks only.
//
// Everything is drawn into a 24-bit off-screen bitmap that the paint copies. Setters change the parts
// (controlparts.h) and invalidate; the layout step (EnsureLayout, run by the platform before each
// paint) renders only what changed: the hue bar after a size or geometry change (the layout is due),
// the square after a hue change, and the two grips, which are drawn inverted so that drawing them again
// at their old place restores the pixels under them.
#pragma once

#include "platform/gui/controlparts.h"
#include "platform/gui/controls.h"

#include <memory>

// What the published properties choose.
struct THSVBoxOptions {
    TColor Background = clBtnFace;
    int32_t HueBarWidth = 20;
    int32_t BarsDistance = 5;
    bool operator==(const THSVBoxOptions&) const = default;
};

// The picked colour in its three forms.
struct THSVBoxColour {
    int32_t Hue = 0;
    int32_t Sat = 0;
    int32_t Val = 0;
    uint8_t Red = 0;
    uint8_t Green = 0;
    uint8_t Blue = 0;
    TColor Color = TColor(0);
    bool operator==(const THSVBoxColour&) const = default;
};

// Where a left-button drag started.
enum THSVDragArea : uint8_t { hdaNone, hdaSquare, hdaHueBar };

struct THSVBoxMouse {
    THSVDragArea Drag = hdaNone;
    bool operator==(const THSVBoxMouse&) const = default;
};

// The geometry of the bitmap and what the layout step last rendered into it: the size, the square's
// width (SqW), the hue the square shows, and the grips drawn (their hue row and square point). Degenerate: a
// square under two pixels wide or a box under two pixels high, which shows its background only and picks
// nothing.
struct THSVBoxLayout {
    int32_t Width = -1;
    int32_t Height = -1;
    int32_t SquareWidth = 0;
    bool Degenerate = false;
    int32_t SquareHue = -1;
    bool GripsDrawn = false;
    int32_t HueGripY = 0;
    int32_t SquareGripX = 0;
    int32_t SquareGripY = 0;
    bool operator==(const THSVBoxLayout&) const = default;
};

struct THSVBoxState {
    THSVBoxColour Colour;
    THSVBoxMouse Mouse;
    bool operator==(const THSVBoxState&) const = default;
};

struct THSVBoxEvents {
    // Raised for picks with the mouse only.
    TEventSlot<TNotifyEvent> OnChange;
    bool operator==(const THSVBoxEvents&) const = default;
};

using THSVBoxParts = TControlParts<THSVBoxOptions, THSVBoxState, THSVBoxLayout, THSVBoxEvents>;

class THSVBox : public TCustomControl {
    KELVOR_MESSAGES(THSVBox, TCustomControl)
    KELVOR_PUBLISHED(THSVBox)

public:
    explicit THSVBox(TComponent* AOwner);
    ~THSVBox() override;
    AnsiString ClassName() const override { return "THSVBox"; }

    // Clamped to 0..359; the colour follows. Never raises OnChange.
    int32_t GetHue() const { return FParts.State().Colour.Hue; }
    void SetHue(int32_t Value);
    // Clamped to 0..99; the colour follows. Never raise OnChange.
    int32_t GetSat() const { return FParts.State().Colour.Sat; }
    void SetSat(int32_t Value);
    int32_t GetVal() const { return FParts.State().Colour.Val; }
    void SetVal(int32_t Value);
    uint8_t GetRed() const { return FParts.State().Colour.Red; }
    uint8_t GetGreen() const { return FParts.State().Colour.Green; }
    uint8_t GetBlue() const { return FParts.State().Colour.Blue; }
    // The picked colour (this hides the control's own colour, which the box never shows).
    TColor GetColor() const { return FParts.State().Colour.Color; }
    // The bytes as given; hue, saturation and value from them.
    void SetRGB(uint8_t R, uint8_t G, uint8_t B);
    // A system colour is resolved for the bytes and kept as it is in GetColor.
    void SetColor(TColor C);
    TColor GetBackground() const { return FParts.Options().Background; }
    void SetBackground(TColor Value);
    // Negative widths are ignored.
    int32_t GetHueBarWidth() const { return FParts.Options().HueBarWidth; }
    void SetHueBarWidth(int32_t Value);
    int32_t GetBarsDistance() const { return FParts.Options().BarsDistance; }
    void SetBarsDistance(int32_t Value);
    const TNotifyEvent& GetOnChange() const { return FParts.Events().OnChange.Get(); }
    void SetOnChange(TNotifyEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnChange), std::move(Value), "SetOnChange");
    }

    // Brings the bitmap up to date with the size, the geometry, the hue and the grips.
    void EnsureLayout();

    const THSVBoxParts& GetParts() const { return FParts; }
    const THSVBoxOptions& GetOptions() const { return FParts.Options(); }
    const THSVBoxColour& GetColour() const { return FParts.State().Colour; }
    const THSVBoxMouse& GetMouseState() const { return FParts.State().Mouse; }
    const THSVBoxLayout& GetLayout() const { return FParts.Layout(); }
    TBitmap* GetPicture() const { return FPicture.get(); }

protected:
    void LayOutUpdateArea(const TRect& Area) override;
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void WMSize(TMessage& Message);
    void WMEraseBkgnd(TMessage& Message);

private:
    // The colour from a given hue, saturation and value, or from given bytes.
    static THSVBoxColour FromHSV(int32_t Hue, int32_t Sat, int32_t Val);
    static THSVBoxColour FromBytes(uint8_t R, uint8_t G, uint8_t B, TColor Color);
    void Pick(int X, int Y);
    void RenderBar();
    void RenderSquare(THSVBoxLayout& Layout);
    // Inverts the grips at the layout's recorded place.
    void InvertGrips();
    // The grips' places for the colour in a layout of L's geometry.
    void PlaceGrips(THSVBoxLayout& L) const;

    THSVBoxParts FParts{this};
    std::unique_ptr<TBitmap> FPicture;
};
