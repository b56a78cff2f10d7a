// The control library's effect label (unit Cllabel): a label with a Unicode caption and hint, raised,
// recessed or outlined text, and a drop shadow or a colour-graded extrusion behind the text. It paints
// through an off-screen bitmap (no flicker), over what its parent shows (Transparent is on by default),
// its Color, or the parent's visual-style background when the parent has one. With AutoSize the label
// takes the size of its text together with the effect; the part of a shadow that lies left of or above
// the text does not widen it.
//
//     auto* title = new TClLabel(Form);
//     title->SetParent(Form);
//     title->SetCaption(u"Wetterbericht \u2013 Deutsche Bucht");
//     title->SetEffect(lesExtrude);      // ten copies to the lower right, black graded to white
//     title->SetFarColor(clWhite);
//     title->SetStyle(ltsOutlined);
#pragma once

#include "controls/standard/clclabel.h"
#include "platform/gui/controlparts.h"

#include <memory>

enum TClLabelEffectStyle : uint8_t { lesNone, lesShadow, lesExtrude };
enum TClLabelExtrudePosition : uint8_t {
    lepLeft,
    lepLeftTop,
    lepTop,
    lepRightTop,
    lepRight,
    lepRightBottom,
    lepBottom,
    lepLeftBottom
};
enum TClLabelTextStyle : uint8_t { ltsNormal, ltsEmbossed, ltsRecessed, ltsOutlined };

const TTypeInfo* TypeInfo(const TClLabelEffectStyle*);
const TTypeInfo* TypeInfo(const TClLabelExtrudePosition*);
const TTypeInfo* TypeInfo(const TClLabelTextStyle*);

// How the text itself looks: its style with the colours of the raised and outlined copies, the colours
// of a disabled label, and whether a themed parent's background shows behind it.
struct TClLabelLook {
    TClLabelTextStyle Style = ltsNormal;
    TColor DarkColor = clBtnShadow;
    TColor LightColor = clBtnHighlight;
    TColor OutlineColor = clWhite;
    TColor DisabledDarkColor = clBtnShadow;
    TColor DisabledLightColor = clBtnHighlight;
    bool UseXPThemes = true;
    bool operator==(const TClLabelLook&) const = default;
};

// What is drawn behind the text: a shadow moved by (XOffset, YOffset), or Depth copies stepping away in
// the ExtrudePosition direction, graded from NearColor next to the text to FarColor at the far end (or
// striped when Striated).
struct TClLabelEffect {
    TClLabelEffectStyle Effect = lesNone;
    TColor ShadowColor = clBtnShadow;
    int32_t XOffset = 2;
    int32_t YOffset = 2;
    int32_t Depth = 10; // never negative
    TClLabelExtrudePosition ExtrudePosition = lepRightBottom;
    TColor NearColor = TColor(0);
    TColor FarColor = TColor(0);
    bool Striated = false;
    bool operator==(const TClLabelEffect&) const = default;
};

// The Unicode texts; the framework keeps the caption's ANSI form and the hint's packed form.
struct TClLabelText {
    WideString Caption;
    WideString Hint;
    bool operator==(const TClLabelText&) const = default;
};

// What the published properties choose: the text's look, the effect behind it and the texts.
struct TClLabelOptions {
    TClLabelLook Look;
    TClLabelEffect Effect;
    TClLabelText Text;
    bool operator==(const TClLabelOptions&) const = default;
};

// The caption as measured for the label's present size and settings, made by the layout step
// (EnsureLayout) and read by paint and by AutoSize: the area of the text with its raised or outlined
// copies, that of the effect behind it (empty without one), both together (the size AutoSize gives),
// and how far the text and its effect move down for a centred or bottom layout. Also what it was made
// for: the client size and the drawing flags, which carry the settings of the framework's label
// (word wrap, alignment, accelerator, reading order) that change without the label hearing of it.
struct TClLabelLayout {
    TRect Text;
    TRect Effect;
    TRect Bounds;
    int32_t TextTop = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    UINT Flags = 0;
    bool Enabled = true;
    TTextLayout Layout = tlTop;
    bool operator==(const TClLabelLayout&) const = default;
};

// The label's parts: its options and the measured caption (it has no state or events of its own).
using TClLabelParts = TControlParts<TClLabelOptions, TNoPart, TClLabelLayout>;

class TClLabel : public TClCustomLabel {
    KELVOR_MESSAGES(TClLabel, TClCustomLabel)
    KELVOR_PUBLISHED(TClLabel)

public:
    explicit TClLabel(TComponent* AOwner);
    ~TClLabel() override;
    AnsiString ClassName() const override { return "TClLabel"; }

    // --- Named parts ---
    const TClLabelParts& GetParts() const { return FParts; }
    const TClLabelLook& GetLook() const { return FParts.Options().Look; }
    const TClLabelEffect& GetEffects() const { return FParts.Options().Effect; }
    const TClLabelText& GetTexts() const { return FParts.Options().Text; }
    // The measured caption for the present size and settings (brought up to date first).
    const TClLabelLayout& GetTextLayout() {
        EnsureLayout();
        return FParts.Layout();
    }
    // Whether a change since the last layout step left the measurement to be made again.
    bool LayoutStale() const { return FParts.LayoutDue(); }
    // Whether a paint buffer exists (only while the label paints).
    bool Painting() const { return FPaintBuffer != nullptr; }

    // --- Texts ---
    const WideString& GetCaption() const { return FParts.Options().Text.Caption; }
    // Stores the caption, gives the framework its ANSI form and sizes the label again.
    virtual void SetCaption(const WideString& Value);
    // An ANSI caption, widened through the code page.
    void SetCaption(const AnsiString& Value);
    void SetCaption(const char* Value) { SetCaption(AnsiString(Value)); }
    const WideString& GetHint() const { return FParts.Options().Text.Hint; }
    // The framework's ANSI hint becomes the packed Unicode hint (ANSI text, NUL, UTF-16 text, 00 00 FE FF).
    void SetHint(const WideString& Value);
    void SetName(const AnsiString& NewName) override;

    // --- Text style ---
    TClLabelTextStyle GetStyle() const { return FParts.Options().Look.Style; }
    void SetStyle(TClLabelTextStyle Value);
    TColor GetDarkColor() const { return FParts.Options().Look.DarkColor; }
    void SetDarkColor(TColor Value);
    TColor GetLightColor() const { return FParts.Options().Look.LightColor; }
    void SetLightColor(TColor Value);
    TColor GetOutlineColor() const { return FParts.Options().Look.OutlineColor; }
    void SetOutlineColor(TColor Value);
    TColor GetDisabledDarkColor() const { return FParts.Options().Look.DisabledDarkColor; }
    void SetDisabledDarkColor(TColor Value);
    TColor GetDisabledLightColor() const { return FParts.Options().Look.DisabledLightColor; }
    void SetDisabledLightColor(TColor Value);
    bool GetUseXPThemes() const { return FParts.Options().Look.UseXPThemes; }
    void SetUseXPThemes(bool Value);

    // --- Effect ---
    TClLabelEffectStyle GetEffect() const { return FParts.Options().Effect.Effect; }
    void SetEffect(TClLabelEffectStyle Value);
    TColor GetShadowColor() const { return FParts.Options().Effect.ShadowColor; }
    void SetShadowColor(TColor Value);
    int32_t GetXOffset() const { return FParts.Options().Effect.XOffset; }
    void SetXOffset(int32_t Value);
    int32_t GetYOffset() const { return FParts.Options().Effect.YOffset; }
    void SetYOffset(int32_t Value);
    int32_t GetDepth() const { return FParts.Options().Effect.Depth; }
    // Negative values are ignored.
    void SetDepth(int32_t Value);
    TClLabelExtrudePosition GetExtrudePosition() const { return FParts.Options().Effect.ExtrudePosition; }
    void SetExtrudePosition(TClLabelExtrudePosition Value);
    TColor GetNearColor() const { return FParts.Options().Effect.NearColor; }
    void SetNearColor(TColor Value);
    TColor GetFarColor() const { return FParts.Options().Effect.FarColor; }
    void SetFarColor(TColor Value);
    bool GetStriated() const { return FParts.Options().Effect.Striated; }
    void SetStriated(bool Value);

protected:
    // The layout step before a paint (the platform runs it): the paint only draws.
    void LayOutUpdateArea(const TRect& Area) override;
    void Paint() override;
    // Draws (or, with DT_CALCRECT, measures) the effect and then the text over it; measuring leaves in
    // Rect the area of both together.
    void DoDrawText(TRect& Rect, UINT Flags) override;
    virtual void DrawEffect(TCanvas* Canvas, TRect& Rect, UINT Flags);
    virtual void DrawText(TCanvas* Canvas, TRect& Rect, UINT Flags);
    // A disabled label whatever its style: a DisabledLightColor copy one pixel right and down under the
    // text in DisabledDarkColor.
    virtual void DrawDisabledText(TCanvas* Canvas, TRect& Rect, const WideString& Text, UINT Flags);
    void CMHintShow(TCMHintShow& Message);
    void CMFontChanged(TMessage& Message);
    void CMEnabledChanged(TMessage& Message);
    void CMBiDiModeChanged(TMessage& Message);

private:
    // The caption as drawn or measured (one blank when there is nothing to measure) and its flags.
    struct TPreparedText {
        WideString Text;
        UINT Flags = 0;
    };
    TPreparedText PrepareText(TCanvas* Canvas, UINT Flags);
    // The flags the caption is drawn and measured with: tabs, word wrap and alignment.
    UINT DrawFlags() const;
    // The one place the caption is measured: the text's and the effect's areas for Rect, on a screen DC.
    void Measure(const TRect& Rect, UINT Flags, TRect& Text, TRect& Effect);
    // The one layout step: measures the caption again when a change left the measurement stale or what
    // it was made for (size, flags, enabled state, layout) changed.
    void EnsureLayout();
    // Text drawn at R in Color, or measured into R (DT_CALCRECT).
    static void Output(TCanvas* Canvas, TRect& R, const TPreparedText& T, TColor Color);
    void DrawNormalText(TCanvas* Canvas, TRect& Rect, const TPreparedText& T);
    void DrawRaisedText(TCanvas* Canvas, TRect& Rect, const TPreparedText& T, TColor TopLeft,
                        TColor BottomRight);
    void DrawOutlinedText(TCanvas* Canvas, TRect& Rect, const TPreparedText& T);
    void DrawShadow(TCanvas* Canvas, TRect& Rect, const TPreparedText& T);
    void DrawExtrusion(TCanvas* Canvas, TRect& Rect, const TPreparedText& T);
    // The canvas text goes to: the paint buffer while painting, the label's own canvas when measuring.
    TCanvas* TargetCanvas(UINT Flags);
    // The parent's themed background, what the parent painted under the label, or Color.
    void FillBackground(TCanvas* Buffer);

    TClLabelParts FParts{this};
    // The off-screen picture the paint composes, there only while the label paints.
    std::unique_ptr<TBitmap> FPaintBuffer;
};

namespace Cllabel {

// The unit step of an extrusion direction.
TPoint ExtrudeStep(TClLabelExtrudePosition Position);
// The colour of extrusion copy Copy (Depth is the farthest, 1 the nearest) of an effect.
TColor ExtrusionColor(const TClLabelEffect& Effect, int32_t Copy);

} // namespace Cllabel
