// The painting pieces the push buttons share: the classic face frame with its arrow part, and the face's
// picture and caption settings for the glyph engine. They read the core and draw; they change nothing.
#include "controls/foundation/clvclutils.h"
#include "controls/standard/clpopbtn_core.h"
#include "platform/rtl/scopeguard.h"

using namespace Clvclutils;

// Draws a push button's frame, arrow part and face, and works out where picture and caption go.
// EnsureLayout is the step that measures: it compares a fresh request from the host with the
// stored layout and rebuilds it only when something differs. PaintClassicFrame and DrawFace are
// const and take their rectangles from that layout, so it must be current before they run.
// PressedIn is the shared test for a pressed look, used for the frame as well as the content
// offset, and a switch that is down passes it whatever look is asked for.
bool TClPushButtonCore::PressedIn(TClButtonState Look) const {
    return (State().Down && Options().IsSwitch) || Look == ebsDown || Look == ebsExclusive;
}

// Pressed wins over hot, and hot is ignored for a disabled look. A switch that is down keeps the
// down colour even with ebsDisabled, because PressedIn also reads the state.
TColor TClPushButtonCore::MoneyFlatColor(const TClFrameLook& L) const {
    if (PressedIn(L.Look)) return L.MoneyFlatDownColor;
    if (Hot() && L.Look != ebsDisabled) return L.MoneyFlatActiveColor;
    return L.MoneyFlatInactiveColor;
}

namespace {

// The 3-D frame in the button's colours: shades of the face colour, or the custom shadow colours.
void DrawFrame(HDC DC, const TRect& R, bool Deep, bool Pressed, TColor Face, const TClPushButtonOptions& O,
               TColor Color) {
    if (O.ShadowsUseCustom)
        DrawButtonFrameEx2(DC, R, Deep, Pressed, Face, O.ThinFrame, O.ShadowBtnHighlight, O.ShadowBtnDkShadow,
                           Color, O.ShadowBtnShadow);
    else
        DrawButtonFrameEx(DC, R, Deep, Pressed, Face, O.ThinFrame);
}

void OneColourFrame(TCanvas* Canvas, const TRect& R, TColor Color) {
    Canvas->GetBrush()->SetColor(Color);
    Canvas->FrameRect(R);
}

} // namespace

void TClPushButtonCore::PaintClassicFrame(TCanvas* Canvas, const TClPushButtonLayout& Layout,
                                          const TClFrameLook& L) const {
    const TClPushButtonOptions& o = Options();
    HDC dc = Canvas->GetHandle();
    const TColor face = o.ShadowFollowsColor ? L.Color : clBtnFace;
    const bool pressed = PressedIn(L.Look);
    const bool hot = Hot();
    const bool bordered = L.BackgroundEmpty || o.BackgroundDrawBorder;
    TRect R = Layout.Request.Frame;
    // The face frame stops where the arrow part begins. EnsureLayout cuts Layout.Arrow from the
    // same frame, so with a frame from 0 to 100 and an arrow width of 15 the face takes 0 to 85
    // and the arrow 85 to 100.
    R.Right -= ArrowWidth();
    if (!o.Flat) {
        if (bordered && (o.ShowBorder || (L.Designing && !L.Graphic))) {
            if (L.MoneyFlat)
                OneColourFrame(Canvas, R, MoneyFlatColor(L));
            else if (o.OldStyled || ((State().MouseOverFace || L.Focused) && !pressed))
                DrawFrame(dc, R, !o.ThinFrame, pressed, face, o, L.Color);
            else
                DrawFrame(dc, R, false, pressed, face, o, L.Color);
        }
    } else if (L.MoneyFlat) {
        OneColourFrame(Canvas, R, MoneyFlatColor(L));
    } else if ((pressed || (hot && L.Look != ebsDisabled) || L.Focused || L.Designing) && bordered &&
               o.ShowBorder) {
        // A flat button at rest shows no frame.
        DrawFrame(dc, R, false, pressed, face, o, L.Color);
    }
    if (!o.UseArrow) return;
    TRect ar = Layout.Arrow;
    // With a default frame the arrow part gives up one pixel at top and bottom: 0 to 25 becomes 1
    // to 24.
    if (L.DefaultFrame) {
        ++ar.Top;
        --ar.Bottom;
    }
    Canvas->GetBrush()->SetColor(L.Color);
    if (!bordered || !o.ShowBorder) return;
    if (L.MoneyFlat) {
        // PressedIn is not used here: the arrow part has its own pressed look, ebsArrDown, and a
        // switch that is down or an ebsExclusive look does not press it.
        const TColor c = L.Look == ebsDown || L.Look == ebsArrDown ? L.MoneyFlatDownColor
                         : hot && L.Look != ebsDisabled            ? L.MoneyFlatActiveColor
                                                                   : L.MoneyFlatInactiveColor;
        OneColourFrame(Canvas, ar, c);
    } else if (!o.Flat || hot || L.Look == ebsExclusive || L.Look == ebsArrDown || L.Designing) {
        const bool overArrow = State().MouseOverArrow && !L.Graphic;
        const bool deep = (overArrow || o.OldStyled) && !o.ThinFrame && !State().Down;
        DrawFrame(dc, ar, deep, L.Look == ebsDown || L.Look == ebsArrDown, face, o, L.Color);
    }
    DrawArrow(Canvas, eadDown, ar, L.FontColor, L.Look != ebsDisabled);
}

// Render and BackColor are not set here, though the layout and drawing steps read them from the
// face. R is a copy, so shrinking it leaves the caller's rectangle alone: 0, 0, 100, 25 becomes 2,
// 2, 98, 23 with AdjustSpaceForGlyph and a normal frame.
void TClPushButtonCore::FillFace(TClButtonFace& Face, TRect R, TClButtonState Look) const {
    const TClPushButtonOptions& o = Options();
    // The face's rectangle spans the arrow part too: the glyph engine leaves the arrow's width out.
    if (o.AdjustSpaceForGlyph) Types::InflateRect(R, o.ThinFrame ? -1 : -2, o.ThinFrame ? -1 : -2);
    Face.Client = R;
    // A pressed face moves its content in, except a glyph bitmap's own down image in ebsDown.
    const bool listsMoved =
        ImageListsInUse() && (Links().DownImages == nullptr || Links().DownImages == Links().Images);
    // With a separate down list and no icon, ebsDown gives no offset while ebsExclusive still
    // gives 1, 1. When the down list is missing or is the normal list, any pressed look moves the
    // content, since the picture itself does not change.
    Face.Offset = PressedIn(Look) && (Look == ebsExclusive || listsMoved || FGlyph->GetUseIcon())
                      ? TPoint{1, 1}
                      : TPoint{0, 0};
    Face.Layout = o.Layout;
    Face.Margin = o.Margin;
    Face.Spacing = o.Spacing;
    Face.TextState = Look;
    // A disabled list holds disabled pictures already.
    const bool disabledList =
        Links().DisabledImages != nullptr && FGlyph->GetImageList() == Links().DisabledImages;
    // Passing ebsUp keeps the engine from applying its disabled look to such pictures a second
    // time. The caption still gets the real look through TextState.
    Face.GlyphState = disabledList && Look == ebsDisabled ? ebsUp : Look;
    Face.Alignment = o.Alignment;
    Face.Transparent = true;
    Face.MultiLine = State().MultiLine;
    Face.ShowGlyph = o.ShowGlyph;
    Face.ShowText = o.ShowText;
    Face.ArrowWidth = ArrowWidth();
    Face.AlphaBlended = o.ImageIsAlphaBlended;
    Face.IsHTML = o.IsHTML;
    Face.EmbossDisabled = o.ChangeDisabledText;
}

// Must run before the caption is measured, as the font set here decides the size of the HTML text.
// Without a renderer or with IsHTML off it does nothing.
void TClPushButtonCore::SetHTMLDefaults(TClHTMLRender* Render, TFont* Font) const {
    if (Render == nullptr || !Options().IsHTML) return;
    TClHTMLData* data = Render->GetCurrentData();
    data->DefaultColor = Font->GetColor();
    data->SetDefaultFont(Font);
    data->DefaultBgColor = clNone;
    data->LinkColor = Options().LinkColor;
    data->LinkStyle = Options().LinkStyle;
}

namespace {

// The list a pressed face's picture comes from: the down images, while the glyph draws from a list and
// DownList asks for them; null for the glyph's own.
TCustomImageList* DownListOf(const TClButtonGlyph* Glyph, TCustomImageList* DownImages, bool DownList) {
    const bool swap =
        DownList && DownImages != nullptr && Glyph->GetImageList() != DownImages && Glyph->GetUseImageList();
    return swap ? DownImages : nullptr;
}

// The down images stand in for the glyph's own list while the layout step measures a pressed face
// (the glyph is not told: nothing repaints for it).
class TDownListScope {
public:
    TDownListScope(TClButtonGlyph* Glyph, TCustomImageList* DownImages, bool DownList)
        : FGlyph(Glyph), FOwn(Glyph->GetImageList()), FDown(DownListOf(Glyph, DownImages, DownList)) {
        // A null FDown means nothing was swapped, and the destructor makes the same test, so the
        // glyph and its handler stay untouched.
        if (FDown == nullptr) return;
        FOnChange = FGlyph->GetOnChange();
        FGlyph->SetOnChange(nullptr);
        FGlyph->SetImageList(FDown);
    }
    ~TDownListScope() {
        if (FDown == nullptr) return;
        // The list goes back while the change handler is still detached; the other order would
        // report the restore as a change. Being in a destructor, this also happens when measuring
        // throws.
        FGlyph->SetImageList(FOwn);
        FGlyph->SetOnChange(std::move(FOnChange));
    }
    // A copy would restore the list and the handler a second time.
    TDownListScope(const TDownListScope&) = delete;
    TDownListScope& operator=(const TDownListScope&) = delete;

private:
    TClButtonGlyph* FGlyph;
    TCustomImageList* FOwn;
    TCustomImageList* FDown;
    TNotifyEvent FOnChange;
};

} // namespace

// The down list is passed as an argument instead of being swapped in, so painting leaves the
// glyph's list alone. DownListOf makes the choice here and in the layout step, which keeps the
// drawn picture the one that was measured.
void TClPushButtonCore::DrawFace(TCanvas* Canvas, const TClPushButtonLayout& Layout) const {
    const TClButtonFace& face = Layout.Request.Face;
    if (face.ShowGlyph)
        FGlyph->DrawButtonGlyph(Canvas, Layout.GlyphPos, face.GlyphState, face.Transparent, face.BackColor,
                                face.AlphaBlended,
                                DownListOf(FGlyph.get(), Links().DownImages, Layout.Request.DownList));
    if (face.ShowText) FGlyph->DrawButtonText(Canvas, face, Layout.Caption);
}

// ---------------------------------------------------------------------------------------------------
// The layout step

TClButtonState TClPushButtonCore::LookState() const {
    // A button without a parent counts as having an enabled one. Only the direct parent is asked.
    const TWinControl* parent = FButton->GetParent();
    const bool parentEnabled = parent == nullptr || parent->GetEnabled();
    if (!FButton->GetEnabled() || !parentEnabled) return ebsDisabled;
    // The stored state can still say ebsDisabled when the button and its parent are enabled;
    // EnabledState then supplies the look.
    return State().State == ebsDisabled ? EnabledState() : State().State;
}

const TClPushButtonLayout& TClPushButtonCore::EnsureLayout() {
    TClFaceRequest request = FHost->LayoutRequest(LookState());
    // Another measurement of the glyph engine (the graphic button's MeasureButton) may have left another
    // shrunk picture size than the one this layout drew at.
    const TClPushButtonLayout& laid = Layout();
    const bool scaleKept = laid.Scaled == FGlyph->GetScaled() &&
                           laid.ScaledSize == TPoint{FGlyph->GetScaledWidth(), FGlyph->GetScaledHeight()};
    // The stored layout is reused only if no layout is due, the glyph's scaling is unchanged and
    // the requests are equal.
    if (!FMarks->LayoutDue() && scaleKept && laid.Request == request) return laid;
    TClPushButtonLayout& layout = FMarks->LayingOut();
    // Clearing first keeps old positions from surviving the early return below. The request is
    // moved in only after the comparison and must not be read afterwards.
    layout = TClPushButtonLayout{};
    layout.Request = std::move(request);
    const TClButtonFace& face = layout.Request.Face;
    const TRect& frame = layout.Request.Frame;
    if (Options().UseArrow)
        layout.Arrow = Types::Rect(frame.Right - ArrowWidth(), frame.Top, frame.Right, frame.Bottom);
    layout.Focus = face.Client;
    // The focus rectangle leaves out the arrow and then two pixels on each side: a client of 0, 0,
    // 100, 25 with an arrow width of 15 gives 2, 2, 83, 23.
    layout.Focus.Right -= face.ArrowWidth;
    Types::InflateRect(layout.Focus, -2, -2);
    TCanvas* canvas = FHost->LayoutCanvas();
    if (canvas == nullptr) {
        // Without a canvas nothing can be measured, so the arrow and focus rectangles are set but
        // picture and caption positions stay at their defaults. Scheduling another layout keeps
        // this partial result from being taken as final.
        FMarks->ScheduleLayout();
        return layout;
    }
    SetHTMLDefaults(face.Render, FButton->GetFont());
    // Lives until the function returns, so the scaled size below is also read with the down list
    // in place.
    const TDownListScope down(FGlyph.get(), Links().DownImages, layout.Request.DownList);
    const TClButtonPlacement p = FGlyph->CalcButtonLayout(canvas, face);
    layout.GlyphPos = p.GlyphPos;
    layout.Caption = p.TextBounds;
    // Kept for the scaling comparison at the next call.
    layout.Scaled = FGlyph->GetScaled();
    layout.ScaledSize = TPoint{FGlyph->GetScaledWidth(), FGlyph->GetScaledHeight()};
    return layout;
}

// Gathers the values PaintClassicFrame needs from the button and its options. DefaultFrame and
// Graphic are not assigned here and keep what TClFrameLook starts with.
TClFrameLook TClPushButtonCore::FrameLook(TClButtonState Look, const TClButtonControlOptions& Button,
                                          bool Focused, bool BackgroundEmpty) const {
    TClFrameLook l;
    l.Look = Look;
    l.Color = FButton->GetColor();
    l.FontColor = FButton->GetFont()->GetColor();
    l.Focused = Focused;
    l.Designing = FButton->ComponentState().Contains(csDesigning);
    l.MoneyFlat = Button.MoneyFlat;
    l.MoneyFlatActiveColor = Button.MoneyFlatActiveColor;
    l.MoneyFlatInactiveColor = Button.MoneyFlatInactiveColor;
    l.MoneyFlatDownColor = Button.MoneyFlatDownColor;
    l.BackgroundEmpty = BackgroundEmpty;
    return l;
}

// Brings the layout up to date first, so that P is tested against the caption's present bounds.
// With IsHTML off or no renderer it returns false and leaves HRef as it was.
bool TClPushButtonCore::LinkAt(TPoint P, WideString& HRef) {
    if (!Options().IsHTML) return false;
    const TClPushButtonLayout& l = EnsureLayout();
    TClHTMLRender* render = l.Request.Face.Render;
    return render != nullptr && LinkAt(render, l.Caption, P, HRef);
}
