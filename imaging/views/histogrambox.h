// Kelvor image library: the histogram box, a control that draws the level histogram of the image held
// by an attached processing component: up to four curves (red, green, blue, grey) over the 256 levels,
// value labels on the left, level labels under the graph and a colour bar at the bottom.
//
// The box owns no image and keeps no statistics: its layout step asks the processor for the table
// and renders everything into a 24-bit off-screen bitmap, which the paint only copies. Setters and
// Update change the parts (controlparts.h), which schedule the layout and invalidate; the layout step
// (EnsureLayout, run by the platform before every paint and by GetGraphLeft) is the one place that
// measures and renders.
//
//     box->SetAttachedPxImageProc(view->GetPxImageProc());
//     box->SetHistogramKind(THistogramKind{hkRed, hkGreen, hkBlue});
//     box->Update();                       // after the processor's picture changed
//     ruler->SetLeft(box->GetGraphLeft()); // the first column of the graph, in the parent's coordinates
#pragma once

#include "imaging/core/pxdefs.h"
#include "platform/gui/controlparts.h"
#include "platform/gui/controls.h"

#include <memory>

class TPxImageProc;

enum THistogramKindItem : uint8_t { hkRed, hkGreen, hkBlue, hkGray };
using THistogramKind = Set<THistogramKindItem>;
const TTypeInfo* TypeInfo(const THistogramKindItem*);

enum THistogramLabelsItem : uint8_t { hlVertical, hlHorizontal };
using THistogramLabels = Set<THistogramLabelsItem>;
const TTypeInfo* TypeInfo(const THistogramLabelsItem*);

enum THistogramStyle : uint8_t { hsBars, hsLines };
const TTypeInfo* TypeInfo(const THistogramStyle*);

// What the published properties choose (the processor is not owned).
struct THistogramBoxOptions {
    TPxImageProc* AttachedPxImageProc = nullptr;
    TColor Background = clWhite;
    THistogramKind HistogramKind{hkGray};
    THistogramLabels Labels{hlVertical, hlHorizontal};
    bool CompBar = true;
    THistogramStyle HistogramStyle = hsBars;
    bool operator==(const THistogramBoxOptions&) const = default;
};

// What the layout step measured when it last rendered the off-screen bitmap: the bitmap's size, the
// graph's left edge (L), width (W) and height (H) inside it, the largest count drawn (0: no graph) and
// GraphLeft.
struct THistogramBoxLayout {
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t GraphX = 0;
    int32_t GraphWidth = 0;
    int32_t GraphHeight = 0;
    uint32_t Max = 0;
    int32_t GraphLeft = 0;
    bool operator==(const THistogramBoxLayout&) const = default;
};

using THistogramBoxParts = TControlParts<THistogramBoxOptions, TNoPart, THistogramBoxLayout>;

class THistogramBox : public TCustomControl {
    KELVOR_MESSAGES(THistogramBox, TCustomControl)
    KELVOR_PUBLISHED(THistogramBox)

public:
    explicit THistogramBox(TComponent* AOwner);
    ~THistogramBox() override;
    AnsiString ClassName() const override { return "THistogramBox"; }

    // Not owned; attaching does not redraw (the owner calls Update once the processor's picture is
    // ready).
    TPxImageProc* GetAttachedPxImageProc() const { return FParts.Options().AttachedPxImageProc; }
    void SetAttachedPxImageProc(TPxImageProc* Value);
    TColor GetBackground() const { return FParts.Options().Background; }
    void SetBackground(TColor Value);
    THistogramKind GetHistogramKind() const { return FParts.Options().HistogramKind; }
    void SetHistogramKind(THistogramKind Value);
    THistogramLabels GetLabels() const { return FParts.Options().Labels; }
    void SetLabels(THistogramLabels Value);
    bool GetCompBar() const { return FParts.Options().CompBar; }
    void SetCompBar(bool Value);
    THistogramStyle GetHistogramStyle() const { return FParts.Options().HistogramStyle; }
    void SetHistogramStyle(THistogramStyle Value);
    // The x position, in the parent's coordinates, of the graph's first column (lays the box out).
    int32_t GetGraphLeft();

    // The histogram must be drawn again (the processor's picture changed): renders at the next layout.
    void Update() override;
    // Renders the off-screen bitmap when the layout is due or the size changed: asks the processor for
    // its histogram and draws labels, colour bar and graph. The only place the bitmap and the layout
    // change.
    void EnsureLayout();

    const THistogramBoxParts& GetParts() const { return FParts; }
    const THistogramBoxOptions& GetOptions() const { return FParts.Options(); }
    const THistogramBoxLayout& GetLayout() const { return FParts.Layout(); }
    // The off-screen picture the paint copies (24-bit, the control's size once laid out).
    TBitmap* GetPicture() const { return FPicture.get(); }

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void LayOutUpdateArea(const TRect& Area) override;
    void Paint() override;
    void WMSize(TMessage& Message);
    void WMEraseBkgnd(TMessage& Message);

private:
    void Render(THistogramBoxLayout& Layout);
    // Fills Hist from the processor (random counts in design mode); false when there is nothing to
    // measure.
    bool Measure(THistogram& Hist) const;
    void DrawColourBar(int32_t L, int32_t W, int32_t BarH);
    void DrawGraph(const THistogram& Hist, int32_t L, int32_t W, int32_t H, uint32_t Max);

    THistogramBoxParts FParts{this};
    std::unique_ptr<TBitmap> FPicture;
};
