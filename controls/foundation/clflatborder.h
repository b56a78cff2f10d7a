// The flat border of the library's windowed controls (tree, list box, edit, combo box, scroll box): the
// options the controls publish for it, when it shows its active look, how a change of its look is
// scheduled and how it is drawn.
//
// A border has an inactive and an active look; it is active while its control has the focus or the
// mouse is over it. A change of an option, of the focus or of the mouse only schedules the frame for
// the next paint (InvalidateFrame); the frame is drawn by the control's WM_NCPAINT or WM_PAINT handler
// and nowhere else, so what a setter or a focus handler changes shows once the message loop paints:
//
//     void TMyControl::SetInactiveBorderType(TClFlatBorderType Value) {
//         // The parts' pcFrame schedules the frame alone (controlparts.h).
//         FParts.Set(KELVOR_PART(Options.Border.InactiveBorderType), Value, "SetInactiveBorderType",
//                    IsActive() ? pcNone : pcFrame);
//     }
//     void TMyControl::WMNCPaint(TMessage& Message) {
//         InheritedMessage(Message);
//         const TClFlatBorderLook look = Clflatborder::LookOf(this, FParts.Options().Border, IsActive());
//         Clflatborder::PaintFrame(this, Message.WParam, look);
//     }
//
// A window whose own paint draws into its frame (the standard scroll bars) has its flat frame drawn
// again in the same paint, after the window's (PaintWindowThen).
//
// Threads: window thread only.
#pragma once

#include "controls/foundation/clvclutils.h"
#include "platform/gui/stdctrls.h"

#include <functional>

// The border options a control publishes (ActiveBorderType, InactiveBorderType, BorderSides, Flat,
// FlatFocusedScrollBars, LineBorderActiveColor, LineBorderInactiveColor). A control keeps them as one
// part of its options.
struct TClFlatBorderOptions {
    TClFlatBorderType ActiveBorderType = fbtSunken;
    TClFlatBorderType InactiveBorderType = fbtSunkenOuter;
    TClBorderSides BorderSides = Clvclutils::AllBorderSides;
    // The control draws its border itself in the kind chosen, instead of the 3-D edge.
    bool Flat = false;
    // The standard scroll bars stay flat while the border is active too.
    bool FlatFocusedScrollBars = false;
    TColor LineBorderActiveColor = clBlack;
    TColor LineBorderInactiveColor = clBlack;
    bool operator==(const TClFlatBorderOptions&) const = default;
};

// What the border shows at one moment: what Draw draws.
struct TClFlatBorderLook {
    // A frame is drawn (the control's border style is bsSingle).
    bool Single = true;
    TClBorderSides Sides = Clvclutils::AllBorderSides;
    TClFlatBorderType Kind = fbtSunken;
    TColor LineColor = clBlack;
    // The colour the frame's kinds fill and blend with.
    TColor BackColor = clWindow;
    bool Active = false;
    // The window's standard scroll bars are drawn flat over the ones the window system drew, in
    // ScrollBars, as focused bars when BarsFocused.
    bool Bars = true;
    bool BarsFocused = false;
    TScrollStyle ScrollBars = ssBoth;
    // The bars are drawn at the size they have with the 3-D border the window was made without (the
    // controls that take the client edge out of their window to draw a flat one).
    bool BarsAsBordered = true;
    // A thumb of the bars is being dragged.
    bool HTracking = false;
    bool VTracking = false;
    bool operator==(const TClFlatBorderLook&) const = default;
};

namespace Clflatborder {

// Whether a control whose own window takes the focus shows its active look: it has the focus or the
// mouse is over it. (A control whose focus lies in a part of its own asks that part.)
bool IsActive(TWinControl* Control, bool MouseOver);
// Whether what the border draws changes between active and inactive (the kind, a coloured line's colour,
// the flat bars), so that the focus and the mouse matter.
bool FollowsActivity(const TClFlatBorderOptions& Options);
// The look in force for the options: the active or inactive kind and line colour, the sides, the
// control's colour behind, flat bars unless active with FlatFocusedScrollBars off. Controls adjust
// what their own rules say on top of it.
TClFlatBorderLook LookOf(TWinControl* Control, const TClFlatBorderOptions& Options, bool Active);

// Schedules the frame for the next paint: the non-client area (WM_NCPAINT, which the next WM_PAINT
// brings) and, for a control that draws its border inside its client area (InClient), the ring of the
// client area as wide as the 3-D edge. Draws nothing; nothing without a window.
void InvalidateFrame(TWinControl* Control, bool InClient = false);

// Draws the look over the control's whole window rectangle on DC (a DC of the window's own, in window
// coordinates). Only a WM_NCPAINT or WM_PAINT handler draws the frame; nothing for a null DC.
void Draw(TWinControl* Control, HDC DC, const TClFlatBorderLook& Look);
// Draw on a DC of the whole window, for WM_NCPAINT (UpdateRgn: the message's region, clipping the DC)
// and WM_PAINT (UpdateRgn 1: the whole window) handlers.
void PaintFrame(TWinControl* Control, WPARAM UpdateRgn, const TClFlatBorderLook& Look);
// A window's own paint cycle (WM_PAINT without a DC) as one paint, for a WM_PAINT handler: the window
// paints its client area on the paint's DC (Message carries it meanwhile) through Inherited, then After
// draws what the control draws over the window's paint (on the paint's DC, or on a DC of the whole
// window for its frame), before the paint ends.
void PaintWindowThen(TWinControl* Control, TWMPaint& Message, const std::function<void()>& Inherited,
                     const std::function<void(HDC PaintDC)>& After);

} // namespace Clflatborder
