// The HSV box: construction, properties, the layout step that renders the bar, the square and the
// inverted grips, the mouse picking and the paint that copies the bitmap.
#include "imaging/views/hsvbox.h"

#include "imaging/core/pxdefs.h"
#include "imaging/core/pximageproc_colour.h"
#include "imaging/core/pximageproc_routines.h"
#include "platform/gui/paintcheck.h"
#include "platform/rtl/typinfo.h"

#include <algorithm>

using Pximageproc::HSV2RGB;
using Pximageproc::RGB2HSV;
using Pximageproc::TColor2TRGB;
using Pximageproc::TRGB2TColor;

namespace {

void PutPixel(uint8_t* Row, int32_t X, const TRGB& C) {
    uint8_t* p = Row + 3 * size_t(X);
    p[0] = C.b;
    p[1] = C.g;
    p[2] = C.r;
}

} // namespace

const TMessageTable& THSVBox::ClassMessages() {
    static const TMessageTable t(&TCustomControl::ClassMessages(),
                                 {KELVOR_ON(WM_PAINT, THSVBox::WMPaint), KELVOR_ON(WM_SIZE, THSVBox::WMSize),
                                  KELVOR_ON(WM_ERASEBKGND, THSVBox::WMEraseBkgnd)});
    return t;
}

THSVBox::THSVBox(TComponent* AOwner) : TCustomControl(AOwner) {
    FControlStyle += TControlStyle{csAcceptsControls, csOpaque};
    FPicture = std::make_unique<TBitmap>();
    FPicture->SetPixelFormat(pf24bit);
    SetBounds(FLeft, FTop, 105, 105);
}

THSVBox::~THSVBox() = default;

// ---------------------------------------------------------------------------------------------------
// The colour

void THSVBox::ColourFromHSV() {
    TRGB c;
    HSV2RGB(c, FColour.Hue, FColour.Sat, FColour.Val);
    FColour.Red = c.r;
    FColour.Green = c.g;
    FColour.Blue = c.b;
    FColour.Color = TRGB2TColor(c);
}

void THSVBox::HSVFromBytes() {
    RGB2HSV(TRGB{FColour.Blue, FColour.Green, FColour.Red}, FColour.Hue, FColour.Sat, FColour.Val);
}

void THSVBox::SetHue(int32_t Value) {
    Value = std::clamp(Value, 0, 359);
    if (Value == FColour.Hue) return;
    Paintcheck::Changing(this, "SetHue");
    FColour.Hue = Value;
    ColourFromHSV();
    Invalidate();
}

void THSVBox::SetSat(int32_t Value) {
    Value = std::clamp(Value, 0, 99);
    if (Value == FColour.Sat) return;
    Paintcheck::Changing(this, "SetSat");
    FColour.Sat = Value;
    ColourFromHSV();
    Invalidate();
}

void THSVBox::SetVal(int32_t Value) {
    Value = std::clamp(Value, 0, 99);
    if (Value == FColour.Val) return;
    Paintcheck::Changing(this, "SetVal");
    FColour.Val = Value;
    ColourFromHSV();
    Invalidate();
}

void THSVBox::SetRGB(uint8_t R, uint8_t G, uint8_t B) {
    Paintcheck::Changing(this, "SetRGB");
    FColour.Red = R;
    FColour.Green = G;
    FColour.Blue = B;
    HSVFromBytes();
    FColour.Color = TRGB2TColor(TRGB{B, G, R});
    Invalidate();
}

void THSVBox::SetColor(TColor C) {
    Paintcheck::Changing(this, "SetColor");
    const TRGB rgb = TColor2TRGB(C);
    FColour.Red = rgb.r;
    FColour.Green = rgb.g;
    FColour.Blue = rgb.b;
    HSVFromBytes();
    FColour.Color = C;
    Invalidate();
}

// ---------------------------------------------------------------------------------------------------
// Geometry

void THSVBox::GeometryChanged(const char* What) {
    Paintcheck::Changing(this, What);
    FLayout.BarDrawn = false;
    Invalidate();
}

void THSVBox::SetBackground(TColor Value) {
    FOptions.Background = Value;
    GeometryChanged("SetBackground");
}

void THSVBox::SetHueBarWidth(int32_t Value) {
    if (Value < 0 || Value == FOptions.HueBarWidth) return;
    FOptions.HueBarWidth = Value;
    GeometryChanged("SetHueBarWidth");
}

void THSVBox::SetBarsDistance(int32_t Value) {
    if (Value < 0 || Value == FOptions.BarsDistance) return;
    FOptions.BarsDistance = Value;
    GeometryChanged("SetBarsDistance");
}

void THSVBox::PlaceGrips(THSVBoxLayout& L) const {
    const int32_t bh = L.Height, sqw = L.SquareWidth;
    L.HueGripY = int32_t(System::Round((bh - 1) * ((359 - FColour.Hue) / 360.0)));
    L.SquareGripX = int32_t(System::Round(FColour.Sat / 99.0 * (sqw - 1)));
    L.SquareGripY = (bh - 1) - int32_t(System::Round((bh - 1) * FColour.Val / 99.0));
}

void THSVBox::EnsureLayout() {
    THSVBoxLayout next = FLayout;
    next.Width = std::max(GetWidth(), 0);
    next.Height = std::max(GetHeight(), 0);
    next.SquareWidth = next.Width - FOptions.BarsDistance - FOptions.HueBarWidth;
    // Picking divides by the square's width and the box's height less one.
    next.Degenerate = next.SquareWidth < 2 || next.Height < 2;
    PlaceGrips(next);
    const bool resized = next.Width != FLayout.Width || next.Height != FLayout.Height;
    const bool geometry = resized || !FLayout.BarDrawn || next.SquareWidth != FLayout.SquareWidth;
    const bool square = geometry || FLayout.SquareHue != FColour.Hue;
    const bool grips =
        square || (!next.Degenerate &&
                   (!FLayout.GripsDrawn || next.HueGripY != FLayout.HueGripY ||
                    next.SquareGripX != FLayout.SquareGripX || next.SquareGripY != FLayout.SquareGripY));
    if (!grips) return;
    Paintcheck::Changing(this, "layout");
    if (resized)
        FPicture->SetSize(next.Width, next.Height);
    else if (FLayout.GripsDrawn)
        InvertGrips(); // off first, so that what is rendered next is not inverted
    next.GripsDrawn = false;
    FLayout = next;
    if (geometry) RenderBar();
    if (square) RenderSquare();
    if (!FLayout.Degenerate) {
        InvertGrips();
        FLayout.GripsDrawn = true;
    }
}

void THSVBox::RenderBar() {
    FLayout.BarDrawn = true;
    const int32_t bw = FLayout.Width, bh = FLayout.Height, sqw = FLayout.SquareWidth;
    const TRGB background = TColor2TRGB(FOptions.Background);
    if (FLayout.Degenerate) {
        // No room to pick in: the background only.
        for (int32_t y = 0; y < bh; ++y) {
            auto* row = static_cast<uint8_t*>(FPicture->ScanLine(y));
            for (int32_t x = 0; x < bw; ++x)
                PutPixel(row, x, background);
        }
        return;
    }
    const float fh = 360.0f / float(bh);
    const int32_t barLeft = std::min(sqw + FOptions.BarsDistance, bw);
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

void THSVBox::RenderSquare() {
    FLayout.SquareHue = FColour.Hue;
    if (FLayout.Degenerate) return;
    const int32_t bh = FLayout.Height, sqw = FLayout.SquareWidth;
    const float fv = 100.0f / float(bh), fs = 100.0f / float(sqw);
    for (int32_t b = 0; b < bh; ++b) {
        auto* row = static_cast<uint8_t*>(FPicture->ScanLine(bh - 1 - b));
        const auto v = int32_t(System::Trunc(double(b) * double(fv)));
        for (int32_t x = 0; x < sqw; ++x) {
            TRGB c;
            HSV2RGB(c, FColour.Hue, int32_t(System::Trunc(double(x) * double(fs))), v);
            PutPixel(row, x, c);
        }
    }
}

void THSVBox::InvertGrips() {
    TCanvas* c = FPicture->GetCanvas();
    TPen* pen = c->GetPen();
    pen->SetStyle(psSolid);
    pen->SetWidth(1);
    pen->SetMode(pmNot);
    c->GetBrush()->SetStyle(bsClear);
    const int32_t y = FLayout.HueGripY;
    c->Rectangle(FLayout.SquareWidth + FOptions.BarsDistance, y - 2, FLayout.Width, y + 2);
    const int32_t sx = FLayout.SquareGripX, sy = FLayout.SquareGripY;
    c->Rectangle(sx - 3, sy - 3, sx + 3, sy + 3);
    pen->SetMode(pmCopy);
}

// ---------------------------------------------------------------------------------------------------
// Mouse

void THSVBox::Pick(int X, int Y) {
    EnsureLayout();
    const THSVBoxLayout& l = FLayout;
    // A square narrower than two pixels or a box lower than two has no scale to pick on.
    if (l.Degenerate) return;
    if (X < l.SquareWidth) {
        FColour.Sat = int32_t(System::Round(double(X) / (l.SquareWidth - 1) * 99));
        FColour.Val = 99 - int32_t(System::Round(double(Y) / (l.Height - 1) * 99));
    } else if (X >= l.SquareWidth + FOptions.BarsDistance) {
        FColour.Hue = 359 - int32_t(System::Round(double(Y) / (l.Height - 1) * 359));
    } else {
        return;
    }
    ColourFromHSV();
    Paintcheck::Changing(this, "OnChange");
    if (FOnChange) FOnChange(this);
    // Shown at once while the mouse moves.
    Invalidate();
    TWinControl::Update();
}

void THSVBox::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TCustomControl::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft) return;
    EnsureLayout();
    if (X < FLayout.SquareWidth)
        FMouse.Drag = hdaSquare;
    else if (X >= FLayout.SquareWidth + FOptions.BarsDistance)
        FMouse.Drag = hdaHueBar;
    else
        return;
    Pick(X, Y);
}

void THSVBox::MouseMove(TShiftState Shift, int X, int Y) {
    TCustomControl::MouseMove(Shift, X, Y);
    if (!GetMouseCapture() || FMouse.Drag == hdaNone) return;
    EnsureLayout();
    const THSVBoxLayout& l = FLayout;
    X = std::max(X, 0);
    Y = std::min(std::max(Y, 0), l.Height - 1);
    if (FMouse.Drag == hdaSquare)
        X = std::min(X, l.SquareWidth - 1);
    else
        X = std::min(std::max(X, l.SquareWidth + FOptions.BarsDistance), l.Width - 1);
    Pick(X, Y);
}

void THSVBox::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TCustomControl::MouseUp(Button, Shift, X, Y);
    FMouse.Drag = hdaNone;
}

// ---------------------------------------------------------------------------------------------------
// Messages and painting

void THSVBox::WMPaint(TWMPaint& Message) {
    if (Message.DC() == nullptr) EnsureLayout();
    InheritedMessage(Message.Message);
}

void THSVBox::WMSize(TMessage& Message) {
    InheritedMessage(Message);
    GeometryChanged("WMSize");
}

void THSVBox::WMEraseBkgnd(TMessage& Message) {
    Message.Result = 0;
}

void THSVBox::Paint() {
    GetCanvas()->Draw(0, 0, FPicture.get());
}

// ---------------------------------------------------------------------------------------------------

const TClassInfo& THSVBox::ClassTypeInfo() {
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
