// The HSV box: construction, properties, the layout step that renders the bar, the square and the
// inverted grips, the mouse picking and the paint that copies the bitmap.
#include "imaging/views/hsvbox.h"

#include "imaging/core/pxdefs.h"
#include "imaging/core/pximageproc_colour.h"
#include "imaging/core/pximageproc_routines.h"
#include "platform/rtl/typinfo.h"

#include <algorithm>

using Pximageproc::HSV2RGB;
using Pximageproc::RGB2HSV;
using Pximageproc::TColor2TRGB;
using Pximageproc::TRGB2TColor;

namespace {

// A 24-bit row holds three bytes a pixel, blue first, so column 10 is written at offsets 30, 31
// and 32. X is not checked: the caller keeps it from 0 to below the bitmap's width.
void PutPixel(uint8_t* Row, int32_t X, const TRGB& C) {
    uint8_t* p = Row + 3 * size_t(X);
    p[0] = C.b;
    p[1] = C.g;
    p[2] = C.r;
}

} // namespace

// The table is built on the first call and then shared by every box; it is linked to the parent's
// table and adds just the size and erase messages.
const TMessageTable& THSVBox::ClassMessages() {
    static const TMessageTable t(
        &TCustomControl::ClassMessages(),
        {KELVOR_ON(WM_SIZE, THSVBox::WMSize), KELVOR_ON(WM_ERASEBKGND, THSVBox::WMEraseBkgnd)});
    return t;
}

// The bitmap exists and has its 24-bit format before SetBounds gives the box a size, since
// rendering writes three bytes a pixel into it. With the default options a width of 105 leaves 105
// - 5 - 20 = 80 columns for the square.
THSVBox::THSVBox(TComponent* AOwner) : TCustomControl(AOwner) {
    FControlStyle += TControlStyle{csAcceptsControls, csOpaque};
    FPicture = std::make_unique<TBitmap>();
    FPicture->SetPixelFormat(pf24bit);
    SetBounds(FLeft, FTop, 105, 105);
}

THSVBox::~THSVBox() = default;

// ---------------------------------------------------------------------------------------------------
// The colour

THSVBoxColour THSVBox::FromHSV(int32_t Hue, int32_t Sat, int32_t Val) {
    // The three forms are filled together so that they cannot disagree. Nothing is clamped here:
    // the setters clamp beforehand, and Pick passes what its geometry yields.
    THSVBoxColour c;
    c.Hue = Hue;
    c.Sat = Sat;
    c.Val = Val;
    TRGB rgb;
    HSV2RGB(rgb, Hue, Sat, Val);
    c.Red = rgb.r;
    c.Green = rgb.g;
    c.Blue = rgb.b;
    c.Color = TRGB2TColor(rgb);
    return c;
}

// The bytes and Color are kept as passed, and the integer hue, saturation and value are derived
// from them. Color is a separate argument so that SetColor can keep a system colour unresolved.
THSVBoxColour THSVBox::FromBytes(uint8_t R, uint8_t G, uint8_t B, TColor Color) {
    THSVBoxColour c;
    c.Red = R;
    c.Green = G;
    c.Blue = B;
    // TRGB is filled in the order blue, green, red.
    RGB2HSV(TRGB{B, G, R}, c.Hue, c.Sat, c.Val);
    c.Color = Color;
    return c;
}

// The colour shows in the square's grip and, with a new hue, in the square: the layout step finds what
// to render again.

void THSVBox::SetHue(int32_t Value) {
    // Saturation and value come from the stored state, not from the bytes. A hue set while the
    // colour is grey is therefore remembered and shows as soon as the saturation rises.
    const THSVBoxColour& c = FParts.State().Colour;
    FParts.Set(KELVOR_PART(State.Colour), FromHSV(std::clamp(Value, 0, 359), c.Sat, c.Val), "SetHue",
               pcPaint);
}

void THSVBox::SetSat(int32_t Value) {
    const THSVBoxColour& c = FParts.State().Colour;
    FParts.Set(KELVOR_PART(State.Colour), FromHSV(c.Hue, std::clamp(Value, 0, 99), c.Val), "SetSat", pcPaint);
}

void THSVBox::SetVal(int32_t Value) {
    const THSVBoxColour& c = FParts.State().Colour;
    FParts.Set(KELVOR_PART(State.Colour), FromHSV(c.Hue, c.Sat, std::clamp(Value, 0, 99)), "SetVal", pcPaint);
}

void THSVBox::SetRGB(uint8_t R, uint8_t G, uint8_t B) {
    FParts.Set(KELVOR_PART(State.Colour), FromBytes(R, G, B, TRGB2TColor(TRGB{B, G, R})), "SetRGB", pcPaint);
}

void THSVBox::SetColor(TColor C) {
    const TRGB rgb = TColor2TRGB(C);
    FParts.Set(KELVOR_PART(State.Colour), FromBytes(rgb.r, rgb.g, rgb.b, C), "SetColor", pcPaint);
}

// ---------------------------------------------------------------------------------------------------
// Geometry: the bar (and gap) must be rendered again, and with it the square.

void THSVBox::SetBackground(TColor Value) {
    // Changed is called even when Set reports no new value, so giving the same background again
    // still has it rendered. RenderBar resolves the colour at that time, which matters for a
    // system colour.
    if (!FParts.Set(KELVOR_PART(Options.Background), Value, "SetBackground")) FParts.Changed("SetBackground");
}

void THSVBox::SetHueBarWidth(int32_t Value) {
    // Zero is accepted: at width 105 and distance 5 the square then takes 100 columns and the bar
    // none.
    if (Value >= 0) FParts.Set(KELVOR_PART(Options.HueBarWidth), Value, "SetHueBarWidth");
}

void THSVBox::SetBarsDistance(int32_t Value) {
    if (Value >= 0) FParts.Set(KELVOR_PART(Options.BarsDistance), Value, "SetBarsDistance");
}

void THSVBox::PlaceGrips(THSVBoxLayout& L) const {
    const THSVBoxColour& c = FParts.State().Colour;
    const int32_t bh = L.Height, sqw = L.SquareWidth;
    // Rows count from the top while hue and value grow upwards. At height 105, hue 0 gives
    // Round(104 * 359 / 360) = 104, the bottom row, and hue 359 gives row 0. Likewise value 99
    // lands on row 0, and saturation 99 on the square's last column.
    L.HueGripY = int32_t(System::Round((bh - 1) * ((359 - c.Hue) / 360.0)));
    L.SquareGripX = int32_t(System::Round(c.Sat / 99.0 * (sqw - 1)));
    L.SquareGripY = (bh - 1) - int32_t(System::Round((bh - 1) * c.Val / 99.0));
}

void THSVBox::LayOutUpdateArea(const TRect&) {
    EnsureLayout();
}

void THSVBox::EnsureLayout() {
    const THSVBoxLayout& was = FParts.Layout();
    // The new layout is worked out in a copy, because the old one is still needed for the
    // comparisons below and for taking the grips off their old place.
    THSVBoxLayout next = was;
    next.Width = std::max(GetWidth(), 0);
    next.Height = std::max(GetHeight(), 0);
    next.SquareWidth = next.Width - FParts.Options().BarsDistance - FParts.Options().HueBarWidth;
    // Picking divides by the square's width and the box's height less one.
    next.Degenerate = next.SquareWidth < 2 || next.Height < 2;
    PlaceGrips(next);
    const bool resized = next.Width != was.Width || next.Height != was.Height;
    const bool geometry = resized || FParts.LayoutDue() || next.SquareWidth != was.SquareWidth;
    // Each flag includes the one before: new geometry renders the square too, and a new square
    // needs its grips drawn again. A change of saturation alone sets just the last flag and costs
    // two inversions, with no rendering.
    const bool square = geometry || was.SquareHue != FParts.State().Colour.Hue;
    const bool grips = square || (!next.Degenerate && (!was.GripsDrawn || next.HueGripY != was.HueGripY ||
                                                       next.SquareGripX != was.SquareGripX ||
                                                       next.SquareGripY != was.SquareGripY));
    if (!grips) return;
    THSVBoxLayout& layout = FParts.LayingOut();
    // After a resize the bar and the square are both rendered afresh, so the old grips need not be
    // removed.
    if (resized)
        FPicture->SetSize(next.Width, next.Height);
    else if (layout.GripsDrawn)
        InvertGrips(); // off first, so that what is rendered next is not inverted
    next.GripsDrawn = false;
    // The new layout is stored before rendering, since RenderBar and InvertGrips read it from the
    // parts. Stored any earlier, it would make the inversion above hit the new place and leave the
    // old grips in the picture.
    layout = next;
    if (geometry) RenderBar();
    if (square) RenderSquare(layout);
    if (!layout.Degenerate) {
        InvertGrips();
        layout.GripsDrawn = true;
    }
}

void THSVBox::RenderBar() {
    const THSVBoxLayout& l = FParts.Layout();
    const int32_t bw = l.Width, bh = l.Height, sqw = l.SquareWidth;
    const TRGB background = TColor2TRGB(FParts.Options().Background);
    if (l.Degenerate) {
        // No room to pick in: the background only.
        for (int32_t y = 0; y < bh; ++y) {
            auto* row = static_cast<uint8_t*>(FPicture->ScanLine(y));
            for (int32_t x = 0; x < bw; ++x)
                PutPixel(row, x, background);
        }
        return;
    }
    // Row i counts from the bottom and shows hue Trunc(i * 360 / height). At height 105 the bottom
    // row is hue 0 and the top row, i = 104, is Trunc(356.57) = 356, so the hue stays below 360.
    const float fh = 360.0f / float(bh);
    const int32_t barLeft = std::min(sqw + FParts.Options().BarsDistance, bw);
    for (int32_t i = 0; i < bh; ++i) {
        auto* row = static_cast<uint8_t*>(FPicture->ScanLine(bh - 1 - i));
        for (int32_t x = sqw; x < barLeft; ++x)
            PutPixel(row, x, background);
        TRGB c;
        HSV2RGB(c, int32_t(System::Trunc(double(i) * double(fh))), 99, 99);
        for (int32_t x = barLeft; x < bw; ++x)
            PutPixel(row, x, c);
    }
}

void THSVBox::RenderSquare(THSVBoxLayout& l) {
    const int32_t hue = FParts.State().Colour.Hue;
    // The hue is recorded even when there is no room to draw, or each later layout step would find
    // the square out of date again.
    l.SquareHue = hue;
    if (l.Degenerate) return;
    const int32_t bh = l.Height, sqw = l.SquareWidth;
    // With 80 columns the step is 1.25, so the last column shows saturation Trunc(98.75) = 98;
    // truncating keeps both scales at 99 or below.
    const float fv = 100.0f / float(bh), fs = 100.0f / float(sqw);
    for (int32_t b = 0; b < bh; ++b) {
        auto* row = static_cast<uint8_t*>(FPicture->ScanLine(bh - 1 - b));
        const auto v = int32_t(System::Trunc(double(b) * double(fv)));
        for (int32_t x = 0; x < sqw; ++x) {
            TRGB c;
            HSV2RGB(c, hue, int32_t(System::Trunc(double(x) * double(fs))), v);
            PutPixel(row, x, c);
        }
    }
}

void THSVBox::InvertGrips() {
    const THSVBoxLayout& l = FParts.Layout();
    TCanvas* c = FPicture->GetCanvas();
    TPen* pen = c->GetPen();
    pen->SetStyle(psSolid);
    pen->SetWidth(1);
    // The pen inverts what it passes over, so a second call at the same place restores the pixels.
    // The clear brush leaves the inside of each grip alone, and the pen goes back to copying at
    // the end.
    pen->SetMode(pmNot);
    c->GetBrush()->SetStyle(bsClear);
    const int32_t y = l.HueGripY;
    c->Rectangle(l.SquareWidth + FParts.Options().BarsDistance, y - 2, l.Width, y + 2);
    const int32_t sx = l.SquareGripX, sy = l.SquareGripY;
    c->Rectangle(sx - 3, sy - 3, sx + 3, sy + 3);
    pen->SetMode(pmCopy);
}

// ---------------------------------------------------------------------------------------------------
// Mouse

void THSVBox::Pick(int X, int Y) {
    // The size or the options may have changed since the last paint, and the picking below divides
    // by the layout's measures.
    EnsureLayout();
    const THSVBoxLayout& l = FParts.Layout();
    // A square narrower than two pixels or a box lower than two has no scale to pick on.
    if (l.Degenerate) return;
    const THSVBoxColour& c = FParts.State().Colour;
    THSVBoxColour picked;
    if (X < l.SquareWidth) {
        // Dividing by the last column's index makes both edges reachable: in a square 80 wide, X =
        // 0 gives 0, X = 40 gives Round(50.13) = 50 and X = 79 gives 99.
        picked = FromHSV(c.Hue, int32_t(System::Round(double(X) / (l.SquareWidth - 1) * 99)),
                         99 - int32_t(System::Round(double(Y) / (l.Height - 1) * 99)));
    } else if (X >= l.SquareWidth + FParts.Options().BarsDistance) {
        // The bar runs downwards from hue 359. At height 105, Y = 26 gives 359 - Round(89.75) =
        // 269 and Y = 104 gives 0.
        picked = FromHSV(359 - int32_t(System::Round(double(Y) / (l.Height - 1) * 359)), c.Sat, c.Val);
    } else {
        return;
    }
    // The colour is stored before the event is fired, so a handler that asks the box reads the new
    // one.
    FParts.Set(KELVOR_PART(State.Colour), picked, "Pick", pcPaint);
    // Every pick is announced, a repeated one too.
    FParts.Fire(FParts.Events().OnChange, "OnChange", this);
    // Shown at once while the mouse moves.
    TWinControl::Update();
}

void THSVBox::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TCustomControl::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft) return;
    EnsureLayout();
    const THSVBoxLayout& l = FParts.Layout();
    THSVDragArea area = hdaNone;
    if (X < l.SquareWidth)
        area = hdaSquare;
    else if (X >= l.SquareWidth + FParts.Options().BarsDistance)
        area = hdaHueBar;
    else
        return;
    // The area is remembered so that MouseMove stays in it; nothing visible changes, hence no
    // paint is asked for. A press in the gap has already returned.
    FParts.Set(KELVOR_PART(State.Mouse.Drag), area, "MouseDown", pcNone);
    Pick(X, Y);
}

void THSVBox::MouseMove(TShiftState Shift, int X, int Y) {
    TCustomControl::MouseMove(Shift, X, Y);
    const THSVDragArea drag = FParts.State().Mouse.Drag;
    if (!GetMouseCapture() || drag == hdaNone) return;
    EnsureLayout();
    const THSVBoxLayout& l = FParts.Layout();
    // Pick does not clamp, so the point is held inside the area where the drag began. Dragging
    // from the square out over the bar keeps picking at the square's last column, saturation 99.
    X = std::max(X, 0);
    Y = std::min(std::max(Y, 0), l.Height - 1);
    if (drag == hdaSquare)
        X = std::min(X, l.SquareWidth - 1);
    else
        X = std::min(std::max(X, l.SquareWidth + FParts.Options().BarsDistance), l.Width - 1);
    Pick(X, Y);
}

void THSVBox::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TCustomControl::MouseUp(Button, Shift, X, Y);
    FParts.Set(KELVOR_PART(State.Mouse.Drag), hdaNone, "MouseUp", pcNone);
}

// ---------------------------------------------------------------------------------------------------
// Messages and painting

void THSVBox::WMSize(TMessage& Message) {
    InheritedMessage(Message);
    FParts.Changed("WMSize");
}

void THSVBox::WMEraseBkgnd(TMessage& Message) {
    // The inherited handler is left out on purpose: Paint covers the box with the bitmap, and
    // erasing first would flicker.
    Message.Result = 0;
}

void THSVBox::Paint() {
    // Nothing is rendered here; the bitmap is current because the layout step runs before the
    // paint.
    GetCanvas()->Draw(0, 0, FPicture.get());
}

// ---------------------------------------------------------------------------------------------------

const TClassInfo& THSVBox::ClassTypeInfo() {
    // The defaults given here must agree with THSVBoxOptions and with the size the constructor
    // sets: 20, 5 and 105 by 105.
    static const TClassInfo info(
        "THSVBox", &TCustomControl::ClassTypeInfo(),
        {KELVOR_PROPERTY(THSVBox, Hue).SetDefault(0), KELVOR_PROPERTY(THSVBox, Sat).SetDefault(0),
         KELVOR_PROPERTY(THSVBox, Val).SetDefault(0),
         // The picked colour's other forms follow from Hue, Sat and Val: shown, never stored.
         KELVOR_PROPERTY_RO(THSVBox, Red).SetStored(false),
         KELVOR_PROPERTY_RO(THSVBox, Green).SetStored(false),
         KELVOR_PROPERTY_RO(THSVBox, Blue).SetStored(false),
         KELVOR_PROPERTY_RO(THSVBox, Color).SetStored(false),
         KELVOR_PROPERTY(THSVBox, Background).SetDefault(int32_t(clBtnFace)),
         KELVOR_PROPERTY(THSVBox, HueBarWidth).SetDefault(20),
         KELVOR_PROPERTY(THSVBox, BarsDistance).SetDefault(5),
         KELVOR_PROPERTY(THSVBox, Width).SetDefault(105), KELVOR_PROPERTY(THSVBox, Height).SetDefault(105)},
        TypInfo::ComponentFactory<THSVBox>());
    return info;
}

// Forms name the class in their stored form.
[[maybe_unused]] static const bool HSVBoxRegistered =
    (Classes::RegisterClass(THSVBox::ClassTypeInfo()), true);
