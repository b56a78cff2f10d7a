// Kelvor image library: the ruler box, a strip with ticks and labels over a scrollable range of values
// that carries any number of draggable grips, each a value on that range.
//
// A value v shows at pixel Round((v - ViewPos) * DotPerUnit) along the ruler. Short ticks stand every
// Frequency units, long ticks with labels every LabelFreq units; with FitInView the whole range
// ViewMin .. ViewMax fills the control's width. Dragging a grip moves it (within its own minimum and
// maximum); holding it beyond either end scrolls the ruler one pixel per timer tick until the pointer
// comes back or the button is released.
//
// One layout step (EnsureLayout) measures everything the box shows and hits - the ruler height, every
// tick with its value and label, every grip's polygon and rectangle - and renders the off-screen 24-bit
// bitmap from it; the paint only copies the bitmap, and a press finds its grip in the same layout.
// Setters change the parts (controlparts.h) and invalidate; the layout runs before the next paint (the
// platform runs it) or hit test. A drag with the mouse shows each step at once.
//
// A ruler whose DotPerUnit, Frequency or LabelFreq is not positive (or whose ticks would stand closer
// than a quarter of a pixel) draws no ticks of that kind; with a DotPerUnit that is not positive the
// grips cannot be dragged and presses report no value. FitInView over an empty range (ViewMin =
// ViewMax) keeps the DotPerUnit it has.
#pragma once

#include "platform/gui/controlparts.h"
#include "platform/gui/controls.h"

#include <functional>
#include <memory>
#include <vector>

enum TGripsDir : uint8_t { gdUp, gdDown };
const TTypeInfo* TypeInfo(const TGripsDir*);
enum TRulerDir : uint8_t { rdHorizontal, rdVertical };
const TTypeInfo* TypeInfo(const TRulerDir*);
enum TGripKind : uint8_t { gkTriangle, gkLeftTriangle, gkRightTriangle, gkArrow, gkArrow2 };
const TTypeInfo* TypeInfo(const TGripKind*);

namespace Rulerbox {

// How many ticks a ruler of Extent pixels at DotPerUnit pixels a unit shows Step units apart (the loop
// runs from 0 to Trunc(Extent / DotPerUnit / Step) + 1): 0 when the scale or the step is not positive
// or not finite, or when the ticks would stand closer than a quarter of a pixel.
int64_t TickCount(int32_t Extent, double DotPerUnit, double Step);

} // namespace Rulerbox

using TRulerPosChangeEvent = std::function<void(TObject* Sender, int32_t Grip)>;
using TRulerGripClickEvent = std::function<void(TObject* Sender, int32_t Grip)>;
using TRulerGripDblClickEvent = std::function<void(TObject* Sender, int32_t Grip)>;
using TRulerClickEvent = std::function<void(TObject* Sender, double ps)>;

// One grip: its value, colour, shape and limits (no limit while Max <= Min).
struct TRulerGrip {
    double Pos = 0;
    TColor Color = clBtnFace;
    TGripKind Kind = gkTriangle;
    double Min = 0;
    double Max = 0;
    bool operator==(const TRulerGrip&) const = default;
};

// What the published properties choose (the grips and the view position are parts of their own).
struct TRulerBoxOptions {
    TColor Background = clBtnFace;
    int32_t GripBaseDim = 12;
    TGripsDir GripsDir = gdUp;
    bool Ruler = true;
    double Frequency = 10;
    double LabelFreq = 40;
    TColor RulerColor = clBtnFace;
    TRulerDir RulerDir = rdHorizontal;
    double ViewMin = 0;
    double ViewMax = 0;
    bool FitInView = false;
    bool HexLabels = false;
    bool operator==(const TRulerBoxOptions&) const = default;
};

// The value at pixel 0 and the scale.
struct TRulerBoxView {
    double ViewPos = 0;
    double DotPerUnit = 1;
    bool operator==(const TRulerBoxView&) const = default;
};

// The last left-button press and the drag it started; ScrollDir is -1 or 1 while the grip is held
// beyond the start or the end (the auto-scroll timer runs), else 0.
struct TRulerBoxMouse {
    int32_t DraggedGrip = -1;
    int32_t GripStartPixel = 0;
    TPoint Press{};
    int32_t ScrollDir = 0;
    bool operator==(const TRulerBoxMouse&) const = default;
};

// A tick of the layout: its pixel along the ruler and value; a label tick carries its text and width.
// A label is shown when its tick lies on the ruler (0 .. the extent): its text, centred on the tick,
// then moved inside the ruler at either end so that it shows whole, runs along the ruler from the pixel
// TextStart for TextWidth pixels. The label of a tick beyond either end is not shown.
struct TRulerTick {
    int32_t Pixel = 0;
    double Value = 0;
    bool Label = false;
    AnsiString Text;
    int32_t TextWidth = 0;
    bool TextShown = false;
    int32_t TextStart = 0;
    bool operator==(const TRulerTick&) const = default;
};

// A grip of the layout: its polygon in control coordinates and its bounding rectangle (right and
// bottom one beyond), which a press hits.
struct TRulerGripShape {
    std::vector<TPoint> Points;
    TRect Bounds{};
    bool operator==(const TRulerGripShape&) const = default;
};

// Everything the box shows and hits, measured by the layout step for the bitmap it rendered.
struct TRulerBoxLayout {
    int32_t Width = -1;
    int32_t Height = -1;
    int32_t RulerHeight = 0;
    std::vector<TRulerTick> Ticks;
    std::vector<TRulerGripShape> Grips;
    bool operator==(const TRulerBoxLayout&) const = default;
};

struct TRulerBoxState {
    TRulerBoxView View;
    std::vector<TRulerGrip> Grips;
    TRulerBoxMouse Mouse;
    bool operator==(const TRulerBoxState&) const = default;
};

struct TRulerBoxEvents {
    TEventSlot<TRulerPosChangeEvent> OnRulerPosChange;
    TEventSlot<TRulerGripClickEvent> OnRulerGripClick;
    TEventSlot<TRulerGripDblClickEvent> OnRulerGripDblClick;
    TEventSlot<TRulerClickEvent> OnRulerClick;
    bool operator==(const TRulerBoxEvents&) const = default;
};

using TRulerBoxParts = TControlParts<TRulerBoxOptions, TRulerBoxState, TRulerBoxLayout, TRulerBoxEvents>;

class TRulerBox : public TCustomControl {
    KELVOR_MESSAGES(TRulerBox, TCustomControl)
    KELVOR_PUBLISHED(TRulerBox)

public:
    explicit TRulerBox(TComponent* AOwner);
    ~TRulerBox() override;
    AnsiString ClassName() const override { return "TRulerBox"; }

    // ---- Properties ----
    double GetViewPos() const { return FParts.State().View.ViewPos; }
    void SetViewPos(double Value);
    TColor GetBackground() const { return FParts.Options().Background; }
    void SetBackground(TColor Value);
    int32_t GetGripBaseDim() const { return FParts.Options().GripBaseDim; }
    void SetGripBaseDim(int32_t Value);
    TGripsDir GetGripsDir() const { return FParts.Options().GripsDir; }
    void SetGripsDir(TGripsDir Value);
    bool GetRuler() const { return FParts.Options().Ruler; }
    void SetRuler(bool Value);
    double GetDotPerUnit() const { return FParts.State().View.DotPerUnit; }
    void SetDotPerUnit(double Value);
    double GetFrequency() const { return FParts.Options().Frequency; }
    void SetFrequency(double Value);
    double GetLabelFreq() const { return FParts.Options().LabelFreq; }
    void SetLabelFreq(double Value);
    TColor GetRulerColor() const { return FParts.Options().RulerColor; }
    void SetRulerColor(TColor Value);
    TRulerDir GetRulerDir() const { return FParts.Options().RulerDir; }
    void SetRulerDir(TRulerDir Value);
    double GetViewMin() const { return FParts.Options().ViewMin; }
    void SetViewMin(double Value);
    double GetViewMax() const { return FParts.Options().ViewMax; }
    void SetViewMax(double Value);
    bool GetFitInView() const { return FParts.Options().FitInView; }
    void SetFitInView(bool Value);
    bool GetHexLabels() const { return FParts.Options().HexLabels; }
    void SetHexLabels(bool Value);

    const TRulerPosChangeEvent& GetOnRulerPosChange() const { return FParts.Events().OnRulerPosChange.Get(); }
    void SetOnRulerPosChange(TRulerPosChangeEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnRulerPosChange), std::move(Value), "SetOnRulerPosChange");
    }
    const TRulerGripClickEvent& GetOnRulerGripClick() const { return FParts.Events().OnRulerGripClick.Get(); }
    void SetOnRulerGripClick(TRulerGripClickEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnRulerGripClick), std::move(Value), "SetOnRulerGripClick");
    }
    const TRulerGripDblClickEvent& GetOnRulerGripDblClick() const {
        return FParts.Events().OnRulerGripDblClick.Get();
    }
    void SetOnRulerGripDblClick(TRulerGripDblClickEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnRulerGripDblClick), std::move(Value), "SetOnRulerGripDblClick");
    }
    const TRulerClickEvent& GetOnRulerClick() const { return FParts.Events().OnRulerClick.Get(); }
    void SetOnRulerClick(TRulerClickEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnRulerClick), std::move(Value), "SetOnRulerClick");
    }

    // ---- Grips (an index at or past the count is ignored, getters then answer 0; a negative index
    // raises EListError) ----
    int32_t GetGripsCount() const { return int32_t(FParts.State().Grips.size()); }
    // Fewer: the grips past the count go; more: new grips at 0 in the background colour.
    void SetGripsCount(int32_t Value);
    double GetGripsPos(int32_t Index) const;
    // Stores the value, limits it (the limited value is stored and announced first), raises
    // OnRulerPosChange and repaints.
    void SetGripsPos(int32_t Index, double Value);
    TColor GetGripsCol(int32_t Index) const;
    void SetGripsCol(int32_t Index, TColor Value);
    TGripKind GetGripsKind(int32_t Index) const;
    void SetGripsKind(int32_t Index, TGripKind Value);
    double GetGripsMin(int32_t Index) const;
    void SetGripsMin(int32_t Index, double Value);
    double GetGripsMax(int32_t Index) const;
    void SetGripsMax(int32_t Index, double Value);

    // ---- Geometry ----
    // Trunc(|Font.Height| * 1.7) + 3 with the ruler shown, else 0.
    int32_t GetRulerHeight() const;
    // The bitmap's width in units.
    double GetWidthInUnit() const;
    // The grip's pixel along the ruler.
    int32_t GetXGripPos(int32_t Index) const;
    // The grip's polygon and rectangle in the layout (empty for an index past the count).
    std::vector<TPoint> GetGripPoly(int32_t Index);
    TRect GetGripRect(int32_t Index);
    // The last grip whose rectangle holds the point, -1 when none.
    int32_t GetClickedGrip(int32_t X, int32_t Y);

    // With FitInView the scale follows the width; then the view is limited and the box laid out again.
    void Update() override;
    // Measures the ruler, its ticks and the grips, and renders the bitmap, when anything changed.
    void EnsureLayout();

    const TRulerBoxParts& GetParts() const { return FParts; }
    const TRulerBoxOptions& GetOptions() const { return FParts.Options(); }
    const TRulerBoxView& GetViewState() const { return FParts.State().View; }
    const std::vector<TRulerGrip>& GetGrips() const { return FParts.State().Grips; }
    const TRulerBoxMouse& GetMouseState() const { return FParts.State().Mouse; }
    const TRulerBoxLayout& GetLayout() const { return FParts.Layout(); }
    TBitmap* GetPicture() const { return FPicture.get(); }
    // The auto-scroll timer's interval: one pixel each tick.
    static constexpr uint32_t AutoScrollInterval = 10;

protected:
    // A ruler read from a stream takes its values as written; the scale is fitted afterwards.
    void Loaded() override;
    void LayOutUpdateArea(const TRect& Area) override;
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void WMSize(TMessage& Message);
    void WMEraseBkgnd(TMessage& Message);
    void WMTimer(TMessage& Message);
    void CMFontChanged(TMessage& Message);

private:
    void AdjustGripLimits(int32_t Index);
    void AdjustViewLimits();
    // Shows the current state at once (a drag is shown while the mouse moves).
    void PaintNow();
    bool GripIndex(int32_t Index) const;
    bool ScaleUsable() const;
    void RaisePosChange(int32_t Grip);
    void MeasureTicks(TRulerBoxLayout& Layout, double Step, bool Labels, int32_t Extent, TCanvas* Canvas);
    void PlaceLabel(TRulerTick& Tick, int32_t ExtentPx) const;
    TRulerGripShape MeasureGrip(int32_t Index) const;
    void RenderGrips();
    void RenderRuler();
    // One auto-scroll step of the dragged grip towards Dir (-1 before the start, 1 past the end).
    void ScrollStep(int32_t Dir);
    void StartAutoScroll(int32_t Dir);
    void StopAutoScroll();
    int32_t Along(int X, int Y) const { return FParts.Options().RulerDir == rdHorizontal ? X : Y; }
    int32_t Extent() const;

    TRulerBoxParts FParts{this};
    std::unique_ptr<TBitmap> FPicture;
};
