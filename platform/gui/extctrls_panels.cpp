// The ExtCtrls unit: panels, bevels and splitters.
#include "platform/gui/extctrls.h"

#include "platform/gui/forms.h"
#include "platform/gui/paintmarks.h"
#include "platform/rtl/typinfo.h"

using namespace Types;

// The names stand in the order of the enumerators in the header; keep both in step.
KELVOR_ENUM_TYPEINFO(TBevelShape, "bsBox", "bsFrame", "bsTopLine", "bsBottomLine", "bsLeftLine",
                     "bsRightLine", "bsSpacer")
KELVOR_ENUM_TYPEINFO(TBevelStyle, "bsLowered", "bsRaised")
KELVOR_ENUM_TYPEINFO(TResizeStyle, "rsNone", "rsLine", "rsUpdate", "rsPattern")

namespace Extctrls {

// Right and Bottom are lowered to the last pixel inside for the drawing and raised again at the
// end. With Width 1, {0,0,100,40} becomes {0,0,99,39}, shrinks to {1,1,98,38} after the frame and
// is handed back as {1,1,99,39}. A Width of zero or less draws nothing and returns the rectangle
// unchanged.
void Frame3D(TCanvas* Canvas, TRect& Rect, TColor TopColor, TColor BottomColor, int Width) {
    Canvas->GetPen()->SetWidth(1);
    --Rect.Bottom;
    --Rect.Right;
    while (Width > 0) {
        --Width;
        TPoint topRight{Rect.Right, Rect.Top}, bottomLeft{Rect.Left, Rect.Bottom};
        Canvas->GetPen()->SetColor(TopColor);
        Canvas->Polyline({bottomLeft, TPoint{Rect.Left, Rect.Top}, topRight});
        Canvas->GetPen()->SetColor(BottomColor);
        // GDI lines leave out their last point. Ending one pixel further left gives the bottom
        // left corner BottomColor; the top right corner gets it as the start of this line.
        --bottomLeft.X;
        Canvas->Polyline({topRight, TPoint{Rect.Right, Rect.Bottom}, bottomLeft});
        InflateRect(Rect, -1, -1);
    }
    ++Rect.Bottom;
    ++Rect.Right;
}

} // namespace Extctrls

// ---------------------------------------------------------------------------------------------------
// TCustomPanel

const TMessageTable& TCustomPanel::ClassMessages() {
    static const TMessageTable t(&TCustomControl::ClassMessages(),
                                 {KELVOR_ON(CM_TEXTCHANGED, TCustomPanel::CMTextChanged),
                                  KELVOR_ON(CM_CTL3DCHANGED, TCustomPanel::CMCtl3DChanged),
                                  KELVOR_ON(CM_BORDERCHANGED, TCustomPanel::CMBorderChanged)});
    return t;
}

TCustomPanel::TCustomPanel(TComponent* AOwner) : TCustomControl(AOwner) {
    // The whole set is assigned, not added to, so any style the base constructor put in is dropped
    // unless it is named here.
    FControlStyle = {csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption,
                     csOpaque,          csDoubleClicks, csReplicatable};
    FWidth = 185;
    FHeight = 41;
    FColor = clBtnFace;
    FParentColor = false;
    // FColor is written without its setter, so the brush has to be given the colour by hand.
    FBrush->SetColor(FColor);
}

void TCustomPanel::SetAlignment(TAlignment Value) {
    if (FAlignment == Value) return;
    const Paintcheck::TChangeScope change(this, "SetAlignment");
    FAlignment = Value;
    Invalidate();
}

void TCustomPanel::SetBevelInner(TBevelCut Value) {
    if (FBevelInner == Value) return;
    const Paintcheck::TChangeScope change(this, "SetBevelInner");
    FBevelInner = Value;
    // The bevels take their width from the area AdjustClientRect leaves for aligned controls, so
    // those must be placed again before the repaint.
    Realign();
    Invalidate();
}

void TCustomPanel::SetBevelOuter(TBevelCut Value) {
    if (FBevelOuter == Value) return;
    const Paintcheck::TChangeScope change(this, "SetBevelOuter");
    FBevelOuter = Value;
    Realign();
    Invalidate();
}

void TCustomPanel::SetBevelWidth(int Value) {
    if (FBevelWidth == Value) return;
    const Paintcheck::TChangeScope change(this, "SetBevelWidth");
    // A width below 1 becomes 1, so a bevel that is switched on shows at least one pixel; bvNone
    // is the way to have none.
    FBevelWidth = std::max(1, Value);
    Realign();
    Invalidate();
}

void TCustomPanel::SetBorderStyle(TBorderStyle Value) {
    if (FBorderStyle == Value) return;
    const Paintcheck::TChangeScope change(this, "SetBorderStyle");
    FBorderStyle = Value;
    // The border is part of the window's creation parameters (see CreateParams), so the window is
    // made anew rather than repainted.
    RecreateWnd();
}

void TCustomPanel::CreateParams(TCreateParams& Params) {
    TCustomControl::CreateParams(Params);
    AddBorderStyle(Params, FBorderStyle);
    // With these class styles Windows would invalidate the whole window whenever its width or
    // height changes. They are cleared after the inherited call, which could otherwise set them
    // again.
    Params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

// Must take off as much as Paint draws, or aligned controls would cover the bevels or leave a gap.
// With both bevels on and a width of 2, each side loses 4 pixels.
void TCustomPanel::AdjustClientRect(TRect& Rect) {
    TCustomControl::AdjustClientRect(Rect);
    int size = 0;
    if (FBevelOuter != bvNone) size += FBevelWidth;
    if (FBevelInner != bvNone) size += FBevelWidth;
    InflateRect(Rect, -size, -size);
}

void TCustomPanel::Paint() {
    // Indexed by FAlignment, so the entries must keep the order of TAlignment's values.
    static const UINT alignments[] = {DT_LEFT, DT_RIGHT, DT_CENTER};
    TCanvas* c = GetCanvas();
    TRect r = GetClientRect();
    // The outer bevel, then the inner one inside it.
    for (TBevelCut bevel : {FBevelOuter, FBevelInner}) {
        if (bevel == bvNone) continue;
        bool lowered = bevel == bvLowered;
        // Frame3D shrinks r, which is how the inner bevel lands inside the outer one and the fill
        // below stays clear of both.
        Extctrls::Frame3D(c, r, lowered ? clBtnShadow : clBtnHighlight,
                          lowered ? clBtnHighlight : clBtnShadow, FBevelWidth);
    }
    c->GetBrush()->SetColor(GetColor());
    c->GetBrush()->SetStyle(bsSolid);
    c->FillRect(r);
    c->GetBrush()->SetStyle(bsClear);
    c->SetFont(GetFont());
    // The height of a sample letter stands for one line of text. DT_VCENTER works only together
    // with DT_SINGLELINE, so the rectangle itself is centred: at the default height of 41 with one
    // bevel, r runs from 1 to 40, and a text height of 13 gives 14 to 27.
    int h = c->TextHeight("W");
    r.Top = (r.Bottom + r.Top - h) / 2;
    r.Bottom = r.Top + h;
    UINT flags = DT_EXPANDTABS | DT_VCENTER | alignments[FAlignment];
    if (UseRightToLeftReading()) flags |= DT_RTLREADING;
    AnsiString caption = GetCaption();
    Windows::DrawText(c->GetHandle(), caption.c_str(), static_cast<int>(caption.size()), &r, flags);
}

void TCustomPanel::CMTextChanged(TMessage&) {
    Invalidate();
}

void TCustomPanel::CMCtl3DChanged(TMessage& Message) {
    if (Controls::NewStyleControls && FBorderStyle == bsSingle) RecreateWnd();
    InheritedMessage(Message);
}

void TCustomPanel::CMBorderChanged(TMessage& Message) {
    InheritedMessage(Message);
    Invalidate();
}

// ---------------------------------------------------------------------------------------------------
// TBevel

TBevel::TBevel(TComponent* AOwner) : TGraphicControl(AOwner) {
    FControlStyle.Include(csReplicatable);
    FWidth = 50;
    FHeight = 50;
}

void TBevel::SetShape(TBevelShape Value) {
    if (FShape == Value) return;
    const Paintcheck::TChangeScope change(this, "SetShape");
    FShape = Value;
    Invalidate();
}

void TBevel::SetStyle(TBevelStyle Value) {
    if (FStyle == Value) return;
    const Paintcheck::TChangeScope change(this, "SetStyle");
    FStyle = Value;
    Invalidate();
}

void TBevel::Paint() {
    TCanvas* c = GetCanvas();
    c->GetPen()->SetWidth(1);
    TColor c1 = FStyle == bsLowered ? clBtnShadow : clBtnHighlight;
    TColor c2 = FStyle == bsLowered ? clBtnHighlight : clBtnShadow;
    // R holds the last pixels inside, hence the w - 1 and h - 1 of the callers. Both lines leave
    // out their end point: the bottom left corner keeps colour A and the top right corner takes B.
    auto bevelRect = [&](TRect R, TColor A, TColor B) {
        c->GetPen()->SetColor(A);
        c->Polyline({TPoint{R.Left, R.Bottom}, TPoint{R.Left, R.Top}, TPoint{R.Right, R.Top}});
        c->GetPen()->SetColor(B);
        c->Polyline({TPoint{R.Right, R.Top}, TPoint{R.Right, R.Bottom}, TPoint{R.Left, R.Bottom}});
    };
    auto bevelLine = [&](TColor C, int X1, int Y1, int X2, int Y2) {
        c->GetPen()->SetColor(C);
        c->MoveTo(X1, Y1);
        c->LineTo(X2, Y2);
    };
    int w = FWidth, h = FHeight;
    switch (FShape) {
    case bsBox:
        bevelRect(TRect{0, 0, w - 1, h - 1}, c1, c2);
        break;
    case bsFrame:
        // Two outlines one pixel apart make a groove or a ridge. At 50x50 the first runs from 1 to
        // 49 and the second from 0 to 48; the second is drawn last and wins where they cross.
        bevelRect(TRect{1, 1, w - 1, h - 1}, c2, c2);
        bevelRect(TRect{0, 0, w - 2, h - 2}, c1, c1);
        break;
    case bsTopLine:
        // LineTo leaves out its end point, so ending at w still colours the last column, w - 1.
        bevelLine(c1, 0, 0, w, 0);
        bevelLine(c2, 0, 1, w, 1);
        break;
    case bsBottomLine:
        bevelLine(c1, 0, h - 2, w, h - 2);
        bevelLine(c2, 0, h - 1, w, h - 1);
        break;
    case bsLeftLine:
        bevelLine(c1, 0, 0, 0, h);
        bevelLine(c2, 1, 0, 1, h);
        break;
    case bsRightLine:
        bevelLine(c1, w - 2, 0, w - 2, h);
        bevelLine(c2, w - 1, 0, w - 1, h);
        break;
    // A spacer takes up room in the layout and paints nothing.
    case bsSpacer:
        break;
    }
}

// ---------------------------------------------------------------------------------------------------
// TSplitter

TSplitter::TSplitter(TComponent* AOwner) : TGraphicControl(AOwner) {
    // Alignment, anchors and cursor are written as fields and must agree with each other: a
    // splitter aligned left moves sideways and is anchored at top and bottom.
    FAlign = alLeft;
    FAnchors = TAnchors{akLeft, akTop, akBottom};
    FWidth = 3;
    FHeight = 100;
    FCursor = crHSplit;
}

TSplitter::~TSplitter() {
    Destroying();
    if (FLineDC != nullptr) ReleaseLineDC();
}

void TSplitter::SetBeveled(bool Value) {
    if (FBeveled == Value) return;
    const Paintcheck::TChangeScope change(this, "SetBeveled");
    FBeveled = Value;
    Invalidate();
}

void TSplitter::RequestAlign() {
    TGraphicControl::RequestAlign();
    // Only the two split cursors follow the alignment; any other cursor was chosen for this
    // splitter and stays.
    if (FCursor != crVSplit && FCursor != crHSplit) return;
    SetCursor(FAlign == alBottom || FAlign == alTop ? crVSplit : crHSplit);
}

void TSplitter::Paint() {
    TCanvas* c = GetCanvas();
    TRect r = GetClientRect();
    c->GetBrush()->SetColor(GetColor());
    c->GetBrush()->SetStyle(bsSolid);
    c->FillRect(r);
    if (!FBeveled) return;
    // The rectangle is drawn out by 2 along the bar, so that the short ends of the frames fall
    // outside it and only the long edges show. For a bar 3 wide and 100 high it becomes
    // {1,-2,2,102}; moved by 1 it puts the light edge in column 2, and moved back by 2 the shadow
    // in column 0.
    if (FAlign == alLeft || FAlign == alRight)
        InflateRect(r, -1, 2);
    else
        InflateRect(r, 2, -1);
    OffsetRect(r, 1, 1);
    HBRUSH light = Windows::CreateSolidBrush(Graphics::ColorToRGB(clBtnHighlight));
    Windows::FrameRect(c->GetHandle(), &r, light);
    Windows::DeleteObject(light);
    OffsetRect(r, -2, -2);
    HBRUSH shadow = Windows::CreateSolidBrush(Graphics::ColorToRGB(clBtnShadow));
    Windows::FrameRect(c->GetHandle(), &r, shadow);
    Windows::DeleteObject(shadow);
}

// Looks for the control under a point just outside the splitter, on the side it is aligned to: a
// left-aligned splitter at 100 tests x = 99 and finds a control spanning 0 to 100. The first match
// in the parent's order wins; hidden and disabled controls are passed over. Without a parent, or
// with another alignment, there is nothing to resize.
TControl* TSplitter::FindControl() {
    if (FParent == nullptr) return nullptr;
    TPoint p{FLeft, FTop};
    switch (FAlign) {
    case alLeft:
        --p.X;
        break;
    case alRight:
        p.X += FWidth;
        break;
    case alTop:
        --p.Y;
        break;
    case alBottom:
        p.Y += FHeight;
        break;
    default:
        return nullptr;
    }
    for (int i = 0; i < FParent->GetControlCount(); ++i) {
        TControl* c = FParent->GetControls(i);
        if (c == this || !c->GetVisible() || !c->GetEnabled()) continue;
        TRect r = c->GetBoundsRect();
        // A control snapped shut has no area and could never be hit, so it could not be dragged
        // open again. It is widened by one pixel towards the tested point: at left 0 and width 0
        // it counts as -1 to 0, which holds x = -1.
        if (r.Width() == 0) {
            if (FAlign == alTop || FAlign == alLeft)
                --r.Left;
            else
                ++r.Right;
        }
        if (r.Height() == 0) {
            if (FAlign == alTop || FAlign == alLeft)
                --r.Top;
            else
                ++r.Bottom;
        }
        if (PtInRect(r, p)) return c;
    }
    return nullptr;
}

// The handler gets NewSize by reference, so it can change the size as well as refuse it.
bool TSplitter::CanResize(int& NewSize) {
    bool accept = true;
    if (FOnCanResize) FOnCanResize(this, NewSize, accept);
    return accept;
}

bool TSplitter::DoCanResize(int& NewSize) {
    bool r = CanResize(NewSize);
    // CalcSplitSize never goes below FMinSize unless FMaxSize is smaller, so dragging to the
    // minimum is what closes the control when AutoSnap is on.
    if (r && NewSize <= FMinSize && FAutoSnap) NewSize = 0;
    return r;
}

// Turns the mouse position into the control's new size and the offset of the line from the
// splitter. On the right and bottom a positive move makes the control smaller, hence the minus
// signs. FControl must be set.
void TSplitter::CalcSplitSize(int X, int Y, int& NewSize, int& Split) {
    bool horz = FAlign == alLeft || FAlign == alRight;
    Split = horz ? X - FDownPos.X : Y - FDownPos.Y;
    int s = 0;
    switch (FAlign) {
    case alLeft:
        s = FControl->GetWidth() + Split;
        break;
    case alRight:
        s = FControl->GetWidth() - Split;
        break;
    case alTop:
        s = FControl->GetHeight() + Split;
        break;
    case alBottom:
        s = FControl->GetHeight() - Split;
        break;
    default:
        break;
    }
    NewSize = s;
    if (s < FMinSize)
        NewSize = FMinSize;
    else if (s > FMaxSize)
        NewSize = FMaxSize;
    // When the size was limited, the offset is corrected to match, so that the line stops where
    // the edge will be. Aligned left, width 100, minimum 30, moved by -100: s is 0, the size 30,
    // and the offset -100 + 30 = -70. Aligned right, moved by 90: s is 10, and the offset 90 - 20
    // = 70.
    if (s != NewSize) {
        if (FAlign == alRight || FAlign == alBottom)
            s -= NewSize;
        else
            s = NewSize - s;
        Split += s;
    }
}

void TSplitter::AllocateLineDC() {
    // The line is drawn on the parent's DC because it leaves the splitter's own area;
    // DCX_CLIPCHILDREN is left out so that it can cross child windows. For rsLine no brush is
    // selected, and the DC's default white brush makes PATINVERT a plain inversion.
    FLineDC =
        Windows::GetDCEx(FParent->GetHandle(), nullptr, DCX_CACHE | DCX_CLIPSIBLINGS | DCX_LOCKWINDOWUPDATE);
    if (FResizeStyle == rsPattern) {
        // A black and white checker, as the platform's splitters draw their line.
        FLineBrush = Gdi::CreateCheckerBrush(RGB(0, 0, 0), RGB(255, 255, 255));
        FPrevBrush = Windows::SelectObject(FLineDC, FLineBrush);
    }
}

void TSplitter::ReleaseLineDC() {
    if (FLineDC == nullptr) return;
    // The old brush goes back before the DC is released and before ours is deleted, since GDI does
    // not properly free a brush that is still selected.
    if (FPrevBrush != nullptr) Windows::SelectObject(FLineDC, FPrevBrush);
    FPrevBrush = nullptr;
    if (FParent != nullptr && FParent->HandleAllocated()) Windows::ReleaseDC(FParent->GetHandle(), FLineDC);
    FLineDC = nullptr;
    if (FLineBrush != nullptr) Windows::DeleteObject(FLineBrush);
    FLineBrush = nullptr;
}

// Drawing is an exclusive-or, so a second call at the same place erases the line. FSplit and the
// splitter's position must therefore not change between the call that shows it and the one that
// hides it.
void TSplitter::DrawLine() {
    if (FLineDC == nullptr) return;
    FLineVisible = !FLineVisible;
    TPoint p{FLeft, FTop};
    if (FAlign == alLeft || FAlign == alRight)
        p.X = FLeft + FSplit;
    else
        p.Y = FTop + FSplit;
    Windows::PatBlt(FLineDC, p.X, p.Y, FWidth, FHeight, PATINVERT);
}

void TSplitter::UpdateControlSize() {
    // With rsUpdate the last move has already applied this size, so the release of the button
    // neither resizes again nor raises OnMoved twice.
    if (FNewSize == FOldSize || FControl == nullptr) return;
    switch (FAlign) {
    case alLeft:
        FControl->SetWidth(FNewSize);
        break;
    case alTop:
        FControl->SetHeight(FNewSize);
        break;
    case alRight:
        // On the right and bottom the far edge has to stay put, so position and size change
        // together with alignment held off: left 150 and width 50 resized to 80 gives left 120,
        // and the right edge stays at 200.
        FParent->DisableAlign();
        FControl->SetBounds(FControl->GetLeft() + (FControl->GetWidth() - FNewSize), FControl->GetTop(),
                            FNewSize, FControl->GetHeight());
        FParent->EnableAlign();
        break;
    case alBottom:
        FParent->DisableAlign();
        FControl->SetBounds(FControl->GetLeft(), FControl->GetTop() + (FControl->GetHeight() - FNewSize),
                            FControl->GetWidth(), FNewSize);
        FParent->EnableAlign();
        break;
    default:
        break;
    }
    Update();
    if (FOnMoved) FOnMoved(this);
    FOldSize = FNewSize;
}

void TSplitter::StopSizing() {
    if (FControl != nullptr) {
        // The line has to be erased while the DC still exists. After MouseUp it is already gone;
        // this serves a drag ended by Escape.
        if (FLineVisible) DrawLine();
        FControl = nullptr;
        ReleaseLineDC();
        if (FActiveControl != nullptr) {
            FActiveControl->SetOnKeyDown(FOldKeyDown);
            FActiveControl = nullptr;
            FOldKeyDown = nullptr;
        }
    }
}

void TSplitter::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TGraphicControl::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft) return;
    // The control found here is kept for the whole drag; a null FControl means that no drag is
    // under way, which the move and release handlers test.
    FControl = FindControl();
    FDownPos = {X, Y};
    if (FControl == nullptr) return;
    bool horz = FAlign == alLeft || FAlign == alRight;
    // The limit leaves FMinSize for the rest of the parent. With a client width of 400, a control
    // of 100 and this splitter of 3: 400 - 30 - 100 - 3 = 267, and adding back the control's own
    // 100 gives 367, so 30 pixels remain. It is worked out once for each drag.
    FMaxSize = (horz ? FParent->GetClientWidth() : FParent->GetClientHeight()) - FMinSize;
    for (int i = 0; i < FParent->GetControlCount(); ++i) {
        TControl* c = FParent->GetControls(i);
        if (!c->GetVisible()) continue;
        TAlign a = c->GetAlign();
        if (horz && (a == alLeft || a == alRight)) FMaxSize -= c->GetWidth();
        if (!horz && (a == alTop || a == alBottom)) FMaxSize -= c->GetHeight();
    }
    FMaxSize += horz ? FControl->GetWidth() : FControl->GetHeight();
    // The mouse is still at the starting point, so the offset is 0 before limits and FNewSize is
    // the present size; this is what a click without a move applies.
    CalcSplitSize(X, Y, FNewSize, FSplit);
    AllocateLineDC();
    // Escape on the focused control ends the drag without resizing.
    if (TCustomForm* form = Forms::GetParentForm(this);
        form != nullptr && form->GetActiveControl() != nullptr) {
        FActiveControl = form->GetActiveControl();
        // The old handler is kept to receive all keys but Escape during the drag and to be put
        // back by StopSizing.
        FOldKeyDown = FActiveControl->GetOnKeyDown();
        FActiveControl->SetOnKeyDown([this](TObject* Sender, uint16_t& Key, TShiftState S) {
            if (Key == VK_ESCAPE)
                StopSizing();
            else if (FOldKeyDown)
                FOldKeyDown(Sender, Key, S);
        });
    }
    if (FResizeStyle == rsLine || FResizeStyle == rsPattern) DrawLine();
}

void TSplitter::MouseMove(TShiftState Shift, int X, int Y) {
    TGraphicControl::MouseMove(Shift, X, Y);
    if (!Shift.Contains(ssLeft) || FControl == nullptr) return;
    int newSize = 0, split = 0;
    CalcSplitSize(X, Y, newSize, split);
    // A refused size leaves the line and FNewSize alone, so releasing the button applies the last
    // size that was accepted.
    if (!DoCanResize(newSize)) return;
    // This call erases the line at the old FSplit and the one at the end draws it at the new, so
    // the fields may change only between the two.
    if (FResizeStyle == rsLine || FResizeStyle == rsPattern) DrawLine();
    FNewSize = newSize;
    FSplit = split;
    if (FResizeStyle == rsUpdate) UpdateControlSize();
    if (FResizeStyle == rsLine || FResizeStyle == rsPattern) DrawLine();
}

void TSplitter::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TGraphicControl::MouseUp(Button, Shift, X, Y);
    // After Escape there is no control any more, and the release of the button does nothing.
    if (FControl == nullptr) return;
    if (FResizeStyle == rsLine || FResizeStyle == rsPattern) DrawLine();
    // Has to come before StopSizing, which clears FControl. For rsNone, rsLine and rsPattern this
    // is where the control is resized.
    UpdateControlSize();
    StopSizing();
}

// ---------------------------------------------------------------------------------------------------

const TClassInfo& TCustomPanel::ClassTypeInfo() {
    // No component factory is given here, unlike for TPanel and the other classes below, and no
    // properties are listed; TPanel publishes them.
    static const TClassInfo info("TCustomPanel", &TCustomControl::ClassTypeInfo(), {});
    return info;
}

const TClassInfo& TPanel::ClassTypeInfo() {
    // These defaults repeat the initial values from the header and the constructor and must be
    // changed along with them.
    static const TClassInfo info("TPanel", &TCustomPanel::ClassTypeInfo(),
                                 {KELVOR_PROPERTY(TPanel, Alignment).SetDefault(taCenter),
                                  KELVOR_PROPERTY(TPanel, BevelInner).SetDefault(bvNone),
                                  KELVOR_PROPERTY(TPanel, BevelOuter).SetDefault(bvRaised),
                                  KELVOR_PROPERTY(TPanel, BevelWidth).SetDefault(1),
                                  KELVOR_PROPERTY(TPanel, BorderWidth).SetDefault(0),
                                  KELVOR_PROPERTY(TPanel, BorderStyle).SetDefault(bsNone),
                                  TypInfo::CustomProperty<TPanel, AnsiString>(
                                      "Caption", [](TPanel* O) { return O->GetCaption(); },
                                      [](TPanel* O, AnsiString V) { O->SetCaption(V); }),
                                  KELVOR_PROPERTY(TPanel, FullRepaint).SetDefault(1),
                                  KELVOR_PROPERTY(TPanel, ParentColor).SetDefault(0)},
                                 TypInfo::ComponentFactory<TPanel>());
    return info;
}

const TClassInfo& TBevel::ClassTypeInfo() {
    static const TClassInfo info("TBevel", &TGraphicControl::ClassTypeInfo(),
                                 {KELVOR_PROPERTY(TBevel, Shape).SetDefault(bsBox),
                                  KELVOR_PROPERTY(TBevel, Style).SetDefault(bsLowered)},
                                 TypInfo::ComponentFactory<TBevel>());
    return info;
}

const TClassInfo& TSplitter::ClassTypeInfo() {
    // Align, Anchors and Cursor are listed with the values this class's constructor sets; the
    // anchors are passed as the bits of the set, since a default is a number.
    static const TClassInfo info(
        "TSplitter", &TGraphicControl::ClassTypeInfo(),
        {KELVOR_PROPERTY(TSplitter, AutoSnap).SetDefault(1),
         KELVOR_PROPERTY(TSplitter, Beveled).SetDefault(0),
         KELVOR_PROPERTY(TSplitter, MinSize).SetDefault(30),
         KELVOR_PROPERTY(TSplitter, ResizeStyle).SetDefault(rsPattern),
         KELVOR_PROPERTY(TSplitter, Align).SetDefault(alLeft),
         KELVOR_PROPERTY(TSplitter, Anchors)
             .SetDefault(static_cast<int32_t>(TAnchors{akLeft, akTop, akBottom}.ToBits())),
         KELVOR_PROPERTY(TSplitter, Cursor).SetDefault(crHSplit)},
        TypInfo::ComponentFactory<TSplitter>());
    return info;
}

namespace {

// The unit's components are registered by class name, so that the component format can make them.
[[maybe_unused]] const bool PanelsRegistered = [] {
    // This runs while the program's static objects are set up. Each ClassTypeInfo builds its table
    // at the first call, so the order in which source files are initialised does not matter to
    // them.
    Classes::RegisterClasses({&TPanel::ClassTypeInfo(), &TBevel::ClassTypeInfo(), &TSplitter::ClassTypeInfo(),
                              &TImage::ClassTypeInfo(), &TPaintBox::ClassTypeInfo()});
    return true;
}();

} // namespace

void TCustomPanel::SetFullRepaint(bool Value) {
    Paintcheck::ChangeField(this, FFullRepaint, std::move(Value), "SetFullRepaint");
}

void TSplitter::SetMinSize(int Value) {
    // The limited value is compared, so 0 on a splitter already at 1 counts as no change. FMaxSize
    // is not worked out again here; it follows at the next mouse press.
    if (FMinSize == std::max(1, Value)) return;
    const Paintcheck::TChangeScope change(this, "SetMinSize");
    FMinSize = std::max(1, Value);
}

void TSplitter::SetResizeStyle(TResizeStyle Value) {
    // The line's brush is chosen when a drag begins, so a change to or from rsPattern shows its
    // brush from the next drag on.
    Paintcheck::ChangeField(this, FResizeStyle, std::move(Value), "SetResizeStyle");
}

void TSplitter::SetAutoSnap(bool Value) {
    Paintcheck::ChangeField(this, FAutoSnap, std::move(Value), "SetAutoSnap");
}

void TSplitter::SetOnMoved(TNotifyEvent Value) {
    Paintcheck::ChangeHandler(this, FOnMoved, std::move(Value), "SetOnMoved");
}

void TSplitter::SetOnCanResize(TCanResizeEvent Value) {
    Paintcheck::ChangeHandler(this, FOnCanResize, std::move(Value), "SetOnCanResize");
}
