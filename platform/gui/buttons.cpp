// The Buttons unit: the speed button and its glyph.
#include "platform/gui/buttons.h"

#include "platform/gui/menus.h"
#include "platform/gui/paintmarks.h"
#include "platform/rtl/typinfo.h"

#include <algorithm>

// Paints a push button that is a graphic control and turns mouse, accelerator and group messages
// into its look and its click. The glyph object cuts one bitmap into up to four state images,
// places image and caption together, and draws both. The button keeps two separate facts: whether
// it is held down in its group, and the state to paint, which the mouse handlers change during a
// press and Paint corrects for enabling. Buttons with the same group index under one parent keep
// each other exclusive by a broadcast message. A press must pass through MouseDown before
// MouseMove or MouseUp has an effect here, because only MouseDown sets FDragging.
KELVOR_ENUM_TYPEINFO(TButtonLayout, "blGlyphLeft", "blGlyphRight", "blGlyphTop", "blGlyphBottom")

using namespace Types;

// ---------------------------------------------------------------------------------------------------
// TButtonGlyph

TButtonGlyph::TButtonGlyph() {
    FOriginal = std::make_unique<TBitmap>();
    // The handler captures this, so the bitmap must not raise a change once the glyph object is
    // going away; the destructor detaches it first.
    FOriginal->SetOnChange([this](TObject* Sender) { Changed(Sender); });
}

TButtonGlyph::~TButtonGlyph() {
    FOriginal->SetOnChange(nullptr);
}

// Runs on each change the bitmap reports and derives the image count from its shape before passing
// the change on, so that a listener that repaints already finds the new count. A width that is no
// whole multiple of the height leaves the count as it was.
void TButtonGlyph::Changed(TObject* Sender) {
    // A glyph whose width is a whole number of its height holds that many images.
    if (FOriginal->GetWidth() > 0 && FOriginal->GetHeight() > 0 &&
        FOriginal->GetWidth() % FOriginal->GetHeight() == 0) {
        int n = FOriginal->GetWidth() / FOriginal->GetHeight();
        // A 64 by 16 bitmap gives 4 images; an 80 by 16 one gives 5, more than there are states to
        // show, and counts as a single wide image.
        if (n > 4) n = 1;
        FNumGlyphs = std::max(1, n);
    }
    if (FOnChange) FOnChange(Sender);
}

void TButtonGlyph::SetGlyph(TBitmap* Value) {
    FOriginal->Assign(Value);
}

void TButtonGlyph::SetNumGlyphs(TNumGlyphs Value) {
    // Clamping keeps the count from 1 to 4, so 0 becomes 1. CalcLayout and DrawGlyph divide the
    // bitmap width by it and depend on it not being zero.
    Value = std::clamp(Value, 1, 4);
    if (Value == FNumGlyphs) return;
    FNumGlyphs = Value;
    // No bitmap changed here, so the sender is null; a handler must not rely on it.
    if (FOnChange) FOnChange(nullptr);
}

// Places glyph and caption as one block. The axis across the layout is centred at once; the axis
// along it follows from Margin (client edge to first part) and Spacing (gap between the parts),
// where -1 in either asks for a computed value. Positions are worked out relative to the client
// and shifted by its corner and Offset only at the end.
void TButtonGlyph::CalcLayout(TCanvas* Canvas, const TRect& Client, TPoint Offset, const AnsiString& Caption,
                              TButtonLayout Layout, int Margin, int Spacing, TPoint& GlyphPos,
                              TRect& TextBounds) {
    TPoint clientSize{Client.Width(), Client.Height()};
    TPoint glyphSize{0, 0};
    // Only one image's share of the bitmap width counts, so a 64 by 16 bitmap with 4 images is
    // laid out as 16 by 16.
    if (!FOriginal->GetEmpty()) glyphSize = {FOriginal->GetWidth() / FNumGlyphs, FOriginal->GetHeight()};
    TPoint textSize{0, 0};
    TextBounds = TRect{};
    if (!Caption.empty()) {
        TextBounds = TRect{0, 0, Client.Width(), 0};
        // DT_CALCRECT only measures: it adjusts TextBounds to the text and draws nothing. The
        // rectangle still starts at 0,0, which the final OffsetRect relies on.
        Windows::DrawText(Canvas->GetHandle(), Caption.c_str(), static_cast<int>(Caption.size()), &TextBounds,
                          DT_CALCRECT);
        textSize = {TextBounds.Width(), TextBounds.Height()};
    }
    TPoint textPos{0, 0};
    GlyphPos = {0, 0};
    bool horz = Layout == blGlyphLeft || Layout == blGlyphRight;
    if (horz) {
        GlyphPos.Y = (clientSize.Y - glyphSize.Y + 1) / 2;
        textPos.Y = (clientSize.Y - textSize.Y + 1) / 2;
    } else {
        GlyphPos.X = (clientSize.X - glyphSize.X + 1) / 2;
        textPos.X = (clientSize.X - textSize.X + 1) / 2;
    }
    // With only one part there is no gap to keep. This must come before the Margin cases: a lone
    // 16 pixel glyph in a 23 pixel client then gets margin (23 - 16 + 1) / 2 = 4, whatever Spacing
    // was.
    if (textSize.X == 0 || glyphSize.X == 0) Spacing = 0;
    if (Margin == -1) {
        // Both free: the remaining room is split in three, before, between and after. Client 100,
        // glyph 16 and text 40 leave 44, so margin and gap are 14 each and the last 16 pixels stay
        // behind the text.
        if (Spacing == -1) {
            TPoint total{glyphSize.X + textSize.X, glyphSize.Y + textSize.Y};
            Margin = horz ? (clientSize.X - total.X) / 3 : (clientSize.Y - total.Y) / 3;
            Spacing = Margin;
        } else {
            // Fixed gap: the block is centred as a whole. Client 100, glyph 16, gap 4 and text 40
            // make 60, so the margin is (100 - 60 + 1) / 2 = 20 and, with the glyph on the left,
            // the text starts at 40.
            TPoint total{glyphSize.X + Spacing + textSize.X, glyphSize.Y + Spacing + textSize.Y};
            Margin = horz ? (clientSize.X - total.X + 1) / 2 : (clientSize.Y - total.Y + 1) / 2;
        }
    } else if (Spacing == -1) {
        // Fixed margin, free gap: the text is centred in what the glyph leaves. With client 100,
        // margin 10, glyph 16 and text 40, the rest is 74 and the gap (74 - 40) / 2 = 17.
        TPoint total{clientSize.X - (Margin + glyphSize.X), clientSize.Y - (Margin + glyphSize.Y)};
        Spacing = horz ? (total.X - textSize.X) / 2 : (total.Y - textSize.Y) / 2;
    }
    switch (Layout) {
    case blGlyphLeft:
        GlyphPos.X = Margin;
        textPos.X = GlyphPos.X + glyphSize.X + Spacing;
        break;
    case blGlyphRight:
        GlyphPos.X = clientSize.X - Margin - glyphSize.X;
        textPos.X = GlyphPos.X - Spacing - textSize.X;
        break;
    case blGlyphTop:
        GlyphPos.Y = Margin;
        textPos.Y = GlyphPos.Y + glyphSize.Y + Spacing;
        break;
    case blGlyphBottom:
        GlyphPos.Y = clientSize.Y - Margin - glyphSize.Y;
        textPos.Y = GlyphPos.Y - Spacing - textSize.Y;
        break;
    }
    GlyphPos.X += Client.Left + Offset.X;
    GlyphPos.Y += Client.Top + Offset.Y;
    OffsetRect(TextBounds, textPos.X + Client.Left + Offset.X, textPos.Y + Client.Top + Offset.Y);
}

// Chooses the image for the state, falling back when the bitmap holds fewer images, and draws it
// with the transparent colour left out. Only a disabled glyph with a single image takes the pixel
// by pixel path at the end.
void TButtonGlyph::DrawGlyph(TCanvas* Canvas, TPoint Pos, TButtonState State) {
    if (FOriginal->GetEmpty()) return;
    int w = FOriginal->GetWidth() / FNumGlyphs, h = FOriginal->GetHeight();
    if (w <= 0 || h <= 0) return;
    TColor transparent = FOriginal->GetTransparentColor();
    int index = 0;
    switch (State) {
    case bsUp:
        index = 0;
        break;
    case bsDisabled:
        // The value -1 means that no disabled image exists and skips the copying branch below.
        index = FNumGlyphs > 1 ? 1 : -1;
        break;
    case bsDown:
        index = FNumGlyphs > 2 ? 2 : 0;
        break;
    case bsExclusive:
        // A held-down button without a fourth image uses the down image, and without that the up
        // image. With 4 images of 16 pixels, index 3 copies the columns from 48 up to 64.
        index = FNumGlyphs > 3 ? 3 : (FNumGlyphs > 2 ? 2 : 0);
        break;
    }
    TCanvas* src = FOriginal->GetCanvas();
    if (index >= 0) {
        TBitmap image;
        image.SetSize(w, h);
        image.GetCanvas()->CopyRect(TRect{0, 0, w, h}, src, TRect{index * w, 0, (index + 1) * w, h});
        image.SetTransparentColor(transparent);
        image.SetTransparent(true);
        Canvas->Draw(Pos.X, Pos.Y, &image);
        return;
    }
    // No disabled image: the up image engraved, light one pixel down-right under the shadow.
    COLORREF key = Graphics::ColorToRGB(transparent) & 0xFFFFFF;
    COLORREF light = Graphics::ColorToRGB(clBtnHighlight), shadow = Graphics::ColorToRGB(clBtnShadow);
    HDC s = src->GetHandle();
    HDC d = Canvas->GetHandle();
    // Marks the pixels that belong to the drawing: those neither of the transparent colour nor
    // white. Both passes below read this mask instead of the source.
    std::vector<bool> ink(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            COLORREF p = Windows::GetPixel(s, x, y) & 0xFFFFFF;
            ink[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] =
                p != key && p != 0xFFFFFF;
        }
    // The light copy goes first, so that where it overlaps the unshifted shadow copy the shadow
    // stays on top.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (ink[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)])
                Windows::SetPixelV(d, Pos.X + x + 1, Pos.Y + y + 1, light);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (ink[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)])
                Windows::SetPixelV(d, Pos.X + x, Pos.Y + y, shadow);
}

// Lays out, then draws the glyph, then the caption, and returns where the caption went. The
// unnamed last parameter has no influence on the result.
TRect TButtonGlyph::Draw(TCanvas* Canvas, const TRect& Client, TPoint Offset, const AnsiString& Caption,
                         TButtonLayout Layout, int Margin, int Spacing, TButtonState State, bool) {
    TPoint glyphPos;
    TRect textBounds;
    CalcLayout(Canvas, Client, Offset, Caption, Layout, Margin, Spacing, glyphPos, textBounds);
    DrawGlyph(Canvas, glyphPos, State);
    if (!Caption.empty()) {
        Canvas->GetBrush()->SetStyle(bsClear);
        HDC dc = Canvas->GetHandle();
        Windows::SetBkMode(dc, TRANSPARENT);
        // R is a copy, so DrawText cannot alter textBounds, which is needed again for the second
        // pass and the return value.
        auto draw = [&](TRect R) {
            Windows::DrawText(dc, Caption.c_str(), static_cast<int>(Caption.size()), &R,
                              DT_CENTER | DT_VCENTER);
        };
        if (State == bsDisabled) {
            // Engraved: highlight one pixel down-right under the shadow.
            TRect r = textBounds;
            OffsetRect(r, 1, 1);
            Windows::SetTextColor(dc, Graphics::ColorToRGB(clBtnHighlight));
            draw(r);
            Windows::SetTextColor(dc, Graphics::ColorToRGB(clBtnShadow));
        }
        draw(textBounds);
    }
    return textBounds;
}

// ---------------------------------------------------------------------------------------------------
// TSpeedButton

const TMessageTable& TSpeedButton::ClassMessages() {
    // The table is built on the first call and chained to the base class's table.
    static const TMessageTable t(&TGraphicControl::ClassMessages(),
                                 {KELVOR_ON(CM_BUTTONPRESSED, TSpeedButton::CMButtonPressed),
                                  KELVOR_ON(CM_DIALOGCHAR, TSpeedButton::CMDialogChar),
                                  KELVOR_ON(CM_ENABLEDCHANGED, TSpeedButton::CMEnabledChanged),
                                  KELVOR_ON(CM_FONTCHANGED, TSpeedButton::CMFontChanged),
                                  KELVOR_ON(CM_TEXTCHANGED, TSpeedButton::CMTextChanged),
                                  KELVOR_ON(CM_MOUSEENTER, TSpeedButton::CMMouseEnter),
                                  KELVOR_ON(CM_MOUSELEAVE, TSpeedButton::CMMouseLeave)});
    return t;
}

TSpeedButton::TSpeedButton(TComponent* AOwner) : TGraphicControl(AOwner) {
    FWidth = 23;
    FHeight = 22;
    // The set has no csOpaque, as a transparent button does not cover its whole rectangle;
    // SetTransparent adds or removes it later.
    FControlStyle = {csCaptureMouse, csDoubleClicks};
    FColor = clBtnFace;
    FGlyph = std::make_unique<TButtonGlyph>();
    FGlyph->SetOnChange([this](TObject*) { Invalidate(); });
}

TSpeedButton::~TSpeedButton() {
    Destroying();
    FGlyph->SetOnChange(nullptr);
}

void TSpeedButton::SetGlyph(TBitmap* Value) {
    const Paintcheck::TChangeScope change(this, "SetGlyph");
    FGlyph->SetGlyph(Value);
    Invalidate();
}

void TSpeedButton::SetNumGlyphs(TNumGlyphs Value) {
    const Paintcheck::TChangeScope change(this, "SetNumGlyphs");
    FGlyph->SetNumGlyphs(Value);
    // Asked for here as well, since the glyph reports no change when the clamped count stays the
    // same.
    Invalidate();
}

// Joining a group announces the button to it: if this one is down, another one that is down there
// is released.
void TSpeedButton::SetGroupIndex(int Value) {
    if (FGroupIndex == Value) return;
    const Paintcheck::TChangeScope change(this, "SetGroupIndex");
    FGroupIndex = Value;
    UpdateExclusive();
}

void TSpeedButton::SetAllowAllUp(bool Value) {
    if (FAllowAllUp == Value) return;
    const Paintcheck::TChangeScope change(this, "SetAllowAllUp");
    FAllowAllUp = Value;
    // The broadcast carries the new value to the rest of the group, as CMButtonPressed copies the
    // sender's AllowAllUp.
    UpdateExclusive();
}

// Sets the held-down state, which only a button in a group can have. The field is changed before
// the broadcast because the receivers ask the sender whether it is down.
void TSpeedButton::SetDown(bool Value) {
    if (FGroupIndex == 0) Value = false;
    if (Value == FDown) return;
    // A down button cannot be released through here unless the group allows all up. It goes up
    // when another button of the group goes down, as CMButtonPressed writes the field directly.
    if (FDown && !FAllowAllUp) return;
    const Paintcheck::TChangeScope change(this, "SetDown");
    FDown = Value;
    if (Value) {
        if (FState == bsUp) Invalidate();
        FState = bsExclusive;
    } else {
        FState = bsUp;
        Repaint();
    }
    if (Value) UpdateExclusive();
}

void TSpeedButton::SetFlat(bool Value) {
    if (FFlat == Value) return;
    const Paintcheck::TChangeScope change(this, "SetFlat");
    FFlat = Value;
    Invalidate();
}

void TSpeedButton::SetLayout(TButtonLayout Value) {
    if (FLayout == Value) return;
    const Paintcheck::TChangeScope change(this, "SetLayout");
    FLayout = Value;
    Invalidate();
}

void TSpeedButton::SetMargin(int Value) {
    // The value -1 lets CalcLayout compute the margin; anything lower is ignored.
    if (FMargin == Value || Value < -1) return;
    const Paintcheck::TChangeScope change(this, "SetMargin");
    FMargin = Value;
    Invalidate();
}

void TSpeedButton::SetSpacing(int Value) {
    if (FSpacing == Value) return;
    const Paintcheck::TChangeScope change(this, "SetSpacing");
    FSpacing = Value;
    Invalidate();
}

void TSpeedButton::SetTransparent(bool Value) {
    if (FTransparent == Value) return;
    const Paintcheck::TChangeScope change(this, "SetTransparent");
    FTransparent = Value;
    if (Value)
        FControlStyle.Exclude(csOpaque);
    else
        FControlStyle.Include(csOpaque);
    Invalidate();
}

// Tells the siblings under the same parent about this button's group state. Without a group or a
// parent there is nobody to tell.
void TSpeedButton::UpdateExclusive() {
    if (FGroupIndex == 0 || FParent == nullptr) return;
    TMessage m;
    m.Msg = CM_BUTTONPRESSED;
    m.WParam = static_cast<WPARAM>(FGroupIndex);
    m.LParam = reinterpret_cast<LPARAM>(this);
    FParent->Broadcast(m);
}

// Handles a sibling's announcement. If A and B share group 1, A is down and B goes down, A finds
// both down and releases itself. It sets its fields directly rather than through the setters, so
// no answering broadcast starts.
void TSpeedButton::CMButtonPressed(TMessage& Message) {
    if (static_cast<int>(Message.WParam) != FGroupIndex) return;
    auto* sender = reinterpret_cast<TSpeedButton*>(Message.LParam);
    // The sender gets its own broadcast too and would otherwise release itself.
    if (sender == this) return;
    if (sender->GetDown() && FDown) {
        FDown = false;
        FState = bsUp;
        Invalidate();
    }
    FAllowAllUp = sender->GetAllowAllUp();
}

void TSpeedButton::Click() {
    TGraphicControl::Click();
}

// Brings the state in line with Enabled, then draws frame, background and finally glyph with
// caption. As the state is settled here, a change of Enabled only has to cause a repaint.
void TSpeedButton::Paint() {
    if (!GetEnabled()) {
        FState = bsDisabled;
        // Ends a press in progress, so that the later mouse release does not click a disabled
        // button.
        FDragging = false;
    } else if (FState == bsDisabled) {
        // The disabled state replaced the earlier one, so it is rebuilt from FDown, which
        // disabling left alone.
        FState = FDown && FGroupIndex != 0 ? bsExclusive : bsUp;
    }
    TCanvas* c = GetCanvas();
    c->SetFont(GetFont());
    TRect r{0, 0, FWidth, FHeight};
    bool down = FState == bsDown || FState == bsExclusive;
    if (!FFlat) {
        HDC dc = c->GetHandle();
        // DFCS_ADJUSTRECT shrinks r to the inside of the frame, so the checker and the layout stay
        // clear of the border.
        Windows::DrawFrameControl(dc, &r, DFC_BUTTON,
                                  DFCS_BUTTONPUSH | DFCS_ADJUSTRECT | (down ? DFCS_PUSHED : 0u));
    } else {
        // A flat button shows an edge only while it is down or under the mouse; otherwise it just
        // fills its background, or nothing when transparent.
        if (down || (FMouseInControl && FState != bsDisabled)) {
            TRect e = r;
            Windows::DrawEdge(c->GetHandle(), &e, down ? BDR_SUNKENOUTER : BDR_RAISEDINNER,
                              (FTransparent ? 0u : BF_MIDDLE) | BF_RECT);
        } else if (!FTransparent) {
            c->GetBrush()->SetColor(GetColor());
            c->GetBrush()->SetStyle(bsSolid);
            c->FillRect(r);
        }
        InflateRect(r, -1, -1);
    }
    TPoint offset{0, 0};
    if (down) {
        if (FState == bsExclusive && (!FFlat || !FMouseInControl)) {
            // The held-down look: a checker of face and highlight.
            HBRUSH brush = Gdi::CreateCheckerBrush(Graphics::ColorToRGB(clBtnHighlight),
                                                   Graphics::ColorToRGB(clBtnFace));
            Windows::FillRect(c->GetHandle(), &r, brush);
            Windows::DeleteObject(brush);
        }
        // Glyph and caption move one pixel right and down with the pressed face.
        offset = {1, 1};
    }
    c->Refresh();
    FGlyph->Draw(c, r, offset, GetCaption(), FLayout, FMargin, FSpacing, FState, FTransparent);
}

void TSpeedButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TGraphicControl::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft || !GetEnabled()) return;
    // A button already held down keeps its look, but the drag still starts so that its release can
    // click or let it up.
    if (!FDown) {
        FState = bsDown;
        Invalidate();
    }
    FDragging = true;
}

void TSpeedButton::MouseMove(TShiftState Shift, int X, int Y) {
    TGraphicControl::MouseMove(Shift, X, Y);
    if (!FDragging) return;
    // Off the button the look returns to what a release there would leave; moving back on presses
    // it again.
    TButtonState state = FDown ? bsExclusive : bsUp;
    if (X >= 0 && X < FWidth && Y >= 0 && Y <= FHeight) state = FDown ? bsExclusive : bsDown;
    if (state != FState) {
        FState = state;
        Invalidate();
    }
}

// Ends the press. A grouped button toggles before Click runs, so a click handler already sees the
// new Down value.
void TSpeedButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TGraphicControl::MouseUp(Button, Shift, X, Y);
    if (!FDragging) return;
    FDragging = false;
    bool doClick = X >= 0 && X < FWidth && Y >= 0 && Y <= FHeight;
    if (FGroupIndex == 0) {
        FState = bsUp;
        // CMMouseLeave is ignored during a drag, so the hover flag could outlast a release outside
        // the button; it is cleared here and set again by the next mouse enter.
        FMouseInControl = false;
        Invalidate();
    } else if (doClick) {
        SetDown(!FDown);
        // After a press FState is bsDown, and SetDown invalidates only from bsUp, so the change to
        // the held-down look needs this repaint.
        if (FDown) Repaint();
    } else {
        if (FDown) FState = bsExclusive;
        Repaint();
    }
    if (doClick) Click();
}

// Clicks when the typed character is the caption's accelerator and the button can be seen and
// used. It calls Click alone, so Down does not toggle. Any other character goes on to the
// inherited handling.
void TSpeedButton::CMDialogChar(TMessage& Message) {
    if (Menus::IsAccel(static_cast<uint16_t>(Message.WParam), GetCaption()) && GetEnabled() && GetVisible() &&
        FParent != nullptr && FParent->GetShowing()) {
        Click();
        Message.Result = 1;
        return;
    }
    InheritedMessage(Message);
}

void TSpeedButton::CMEnabledChanged(TMessage& Message) {
    InheritedMessage(Message);
    Repaint();
}

void TSpeedButton::CMFontChanged(TMessage& Message) {
    InheritedMessage(Message);
    Invalidate();
}

void TSpeedButton::CMTextChanged(TMessage&) {
    Invalidate();
}

void TSpeedButton::CMMouseEnter(TMessage& Message) {
    InheritedMessage(Message);
    // Only a flat button changes its look under the mouse. A window holding the mouse capture
    // means a press is going on somewhere, and then no hover starts.
    if (FFlat && !FMouseInControl && GetEnabled() && GetDragMode() != dmAutomatic &&
        Windows::GetCapture() == nullptr) {
        FMouseInControl = true;
        Repaint();
    }
}

void TSpeedButton::CMMouseLeave(TMessage& Message) {
    InheritedMessage(Message);
    // During a drag the flag is kept, and MouseMove alone decides the look.
    if (FFlat && FMouseInControl && GetEnabled() && !FDragging) {
        FMouseInControl = false;
        Invalidate();
    }
}

const TClassInfo& TSpeedButton::ClassTypeInfo() {
    static const TClassInfo info(
        "TSpeedButton", &TGraphicControl::ClassTypeInfo(),
        {KELVOR_PROPERTY(TSpeedButton, AllowAllUp).SetDefault(0),
         TypInfo::CustomProperty<TSpeedButton, AnsiString>(
             "Caption", [](TSpeedButton* O) { return O->GetCaption(); },
             [](TSpeedButton* O, AnsiString V) { O->SetCaption(V); }),
         // (GroupIndex before Down: only a button of a group can be down.)
         KELVOR_PROPERTY(TSpeedButton, GroupIndex).SetDefault(0),
         KELVOR_PROPERTY(TSpeedButton, Down).SetDefault(0), KELVOR_PROPERTY(TSpeedButton, Flat).SetDefault(0),
         KELVOR_PROPERTY(TSpeedButton, Glyph), KELVOR_PROPERTY(TSpeedButton, Layout).SetDefault(blGlyphLeft),
         KELVOR_PROPERTY(TSpeedButton, Margin).SetDefault(-1),
         KELVOR_PROPERTY(TSpeedButton, NumGlyphs).SetDefault(1),
         KELVOR_PROPERTY(TSpeedButton, Spacing).SetDefault(4),
         KELVOR_PROPERTY(TSpeedButton, Transparent).SetDefault(1)},
        TypInfo::ComponentFactory<TSpeedButton>());
    return info;
}

namespace {

// The unit's components are registered by class name, so that the component format can make them.
[[maybe_unused]] const bool SpeedButtonRegistered = [] {
    // Runs during static initialization, before main. ClassTypeInfo builds its table on first
    // call, so the order among static objects does not matter for it.
    Classes::RegisterClasses({&TSpeedButton::ClassTypeInfo()});
    return true;
}();

} // namespace
