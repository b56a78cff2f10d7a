// What the library's advanced edit, memo, list box and combo box share: the background a control shows
// behind its text (a tiled picture, the parent showing through, an image form's picture), how the
// 3-D edge gives way on the sides without a border, and the theme handle they open for the class "EDIT".
//
// Threads: window thread only.
#pragma once

#include "controls/foundation/clflatborder.h"
#include "platform/gui/graphics.h"
#include "platform/gui/uxtheme.h"

#include <functional>

class TCustomClImageForm;

// The background options of a control that can show something other than its colour behind its text.
struct TClAdvancedBackground {
    // The parent shows through.
    bool Transparent = false;
    // The control's Background picture is tiled behind the text.
    bool UseBackground = false;
    // The shared background provider (not owned).
    TCustomClImageForm* ImageForm = nullptr;
    bool operator==(const TClAdvancedBackground&) const = default;
};

namespace Clactrls {

// An image form shows its picture behind Control: it is set, has a picture (not bgtColorFill) and
// Control is not being designed.
bool ImageFormShown(TWinControl* Control, const TClAdvancedBackground& Options);
// The control shows a background of its own: the parent, a picture in Picture, or an image form.
bool InBackgroundMode(TWinControl* Control, const TClAdvancedBackground& Options, TBitmap* Picture);
// Erases Control's client area on DC with its background: the image form's picture (nothing when the
// image form belongs to Control itself), the parent, or the tiled picture. False when none of them
// applies, for the framework's own erase.
bool EraseBackground(TWinControl* Control, HDC DC, const TClAdvancedBackground& Options, TBitmap* Picture);
// The client rectangle after the framework's WM_NCCALCSIZE: Grow gives the 3-D edge (SM_CXEDGE,
// SM_CYEDGE) back on each side not in Sides; otherwise the rectangle shrinks by it on each side in Sides.
void AdjustClientForSides(TWMNCCalcSize& Message, TClBorderSides Sides, bool Grow);
// The control's window in the themed frame: the client area (widened by the shown scroll bars when
// WithBars) left out, the "EDIT" theme's part 0 over the whole window. Nothing without a DC.
void PaintThemedFrame(HWND Wnd, WPARAM UpdateRgn, HTHEME Theme, bool WithBars);
// The off-screen copy of an edit over its background: with Copying set, Control paints itself (its
// edge, its background and its text) into a memory DC of its window's size; Border then draws on that DC
// in window coordinates; the client part is copied to the client area. The caret is hidden meanwhile.
void PaintOffscreen(TWinControl* Control, bool& Copying, const std::function<void(HDC DC)>& Border);

} // namespace Clactrls
