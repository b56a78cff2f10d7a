// Kelvor image library: two small ways for the image views to show a short text near the mouse.
//
// TPxHint is a borderless pop-up that sizes itself to its text (4 pixels wider and taller), draws a
// raised outer edge around itself and lets the mouse pass through to the window below. PxDrawHint draws
// a framed text box straight onto a canvas, after saving what the box covers so that the caller can
// put it back (draw the saved bitmap at the returned X, Y).
#pragma once

#include "platform/gui/controls.h"

#include <cstdint>
#include <memory>

class TPxHint : public TCustomControl {
    KELVOR_MESSAGES(TPxHint, TCustomControl)
    KELVOR_PUBLISHED(TPxHint)

public:
    // Invisible, light yellow (0xE0FFFF), with a font of its own in black and a clear canvas brush.
    explicit TPxHint(TComponent* AOwner);
    ~TPxHint() override;
    AnsiString ClassName() const override { return "TPxHint"; }

    const AnsiString& GetText() const { return FText; }
    // Stores the text, sizes the control to its extent + 4 in both directions, repaints the frame and
    // invalidates.
    void SetText(const AnsiString& Value);
    // The hint's own font (not the control's inherited one).
    TFont* GetFont() const { return FHintFont.get(); }
    // Copies Value into the hint's font and gives it to the canvas; null is ignored.
    void SetFont(TFont* Value);

protected:
    // A pop-up with a border, saving the bits under it, and a tool window with the new-style controls.
    void CreateParams(TCreateParams& Params) override;
    // Writes the text at (1, 1).
    void Paint() override;
    // HTTRANSPARENT: the mouse passes through to the window below.
    void WMNCHitTest(TWMNCHitTest& Message);
    // A raised outer edge around the whole window.
    void WMNCPaint(TMessage& Message);

private:
    void PaintFrame();

    AnsiString FText;
    std::unique_ptr<TFont> FHintFont;
};

namespace Pxhint {

// Draws Text in a framed box at (X, Y) of Canvas: the box is w = text width + 12 by h = text height + 12;
// X is raised to 0, then lowered to MaxWidth - w - 1 (Y likewise), so a box wider than the area starts
// left of it.
// Saved (made pf24bit) first receives the canvas pixels under the box, so that drawing it back at the
// new X, Y removes the hint. The visible part starts 6 pixels in: filled with Brush, framed in Color1
// (left, top) and Color2 (right, bottom), the text at 9 pixels in.
void PxDrawHint(TCanvas* Canvas, int32_t& X, int32_t& Y, const AnsiString& Text, TFont* Font, TBrush* Brush,
                TBitmap* Saved, int32_t MaxWidth, int32_t MaxHeight, TColor Color1, TColor Color2);

} // namespace Pxhint
