// The effect label: construction, the Unicode caption and hint, the effect and style properties and the
// property table. Drawing and measuring are in cllabel_paint.cpp.
#include "controls/standard/cllabel.h"

#include "controls/foundation/clstrutils.h"
#include "controls/foundation/cluxtheme.h"
#include "controls/foundation/clvclutils.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/typinfo.h"

KELVOR_ENUM_TYPEINFO(TClLabelEffectStyle, "lesNone", "lesShadow", "lesExtrude")
KELVOR_ENUM_TYPEINFO(TClLabelExtrudePosition, "lepLeft", "lepLeftTop", "lepTop", "lepRightTop", "lepRight",
                     "lepRightBottom", "lepBottom", "lepLeftBottom")
KELVOR_ENUM_TYPEINFO(TClLabelTextStyle, "ltsNormal", "ltsEmbossed", "ltsRecessed", "ltsOutlined")

const TMessageTable& TClLabel::ClassMessages() {
    static const TMessageTable t(&TClCustomLabel::ClassMessages(),
                                 {KELVOR_ON(CM_HINTSHOW, TClLabel::CMHintShow),
                                  KELVOR_ON(CM_FONTCHANGED, TClLabel::CMFontChanged),
                                  KELVOR_ON(CM_ENABLEDCHANGED, TClLabel::CMEnabledChanged),
                                  KELVOR_ON(CM_BIDIMODECHANGED, TClLabel::CMBiDiModeChanged)});
    return t;
}

TClLabel::TClLabel(TComponent* AOwner) : TClCustomLabel(AOwner) {
    SetTransparent(true);
}

TClLabel::~TClLabel() = default;

// ----- Texts -----

void TClLabel::SetCaption(const WideString& Value) {
    // The same caption again still goes to the framework and sizes the label, as the framework's does.
    if (!FParts.Set(KELVOR_PART(Options.Text.Caption), Value, "SetCaption"))
        FParts.Changed("SetCaption", pcNone);
    // Two captions may share their ANSI form (letters outside the code page become '?'): the framework
    // sees no change then, and the label repaints through its own change above.
    TClCustomLabel::SetCaption(Codepages::WideToAnsi(Value));
    AdjustBounds();
}

void TClLabel::SetCaption(const AnsiString& Value) {
    SetCaption(Codepages::AnsiToWide(Value));
}

void TClLabel::SetHint(const WideString& Value) {
    FParts.Set(KELVOR_PART(Options.Text.Hint), Value, "SetHint", pcNone);
    TClCustomLabel::SetHint(Clstrutils::CreateUnicodeHintString(Value));
}

void TClLabel::SetName(const AnsiString& NewName) {
    // A label whose caption is still its name follows a rename, unless a form is being read.
    auto* ownerControl = dynamic_cast<TControl*>(Owner());
    const bool followName = GetControlStyle().Contains(csSetCaption) &&
                            !ComponentState().Contains(csLoading) && TControl::GetCaption() == Name() &&
                            (ownerControl == nullptr || !ownerControl->ComponentState().Contains(csLoading));
    TClCustomLabel::SetName(NewName);
    if (followName) SetCaption(Codepages::AnsiToWide(NewName));
}

void TClLabel::CMHintShow(TCMHintShow& Message) {
    InheritedMessage(Message.Message);
    if (THintInfo* info = Message.HintInfo())
        Clvclutils::ApplyUnicodeHint(*info, TControl::GetHint(), FParts.Options().Text.Hint);
}

// ----- What the caption measures -----

// The framework's label sizes itself again on these; the measurement it reads must be made anew first.
void TClLabel::CMFontChanged(TMessage& Message) {
    FParts.Changed("CMFontChanged");
    InheritedMessage(Message);
}

// A disabled label measures its text without the raised or outlined copies.
void TClLabel::CMEnabledChanged(TMessage& Message) {
    FParts.Changed("CMEnabledChanged");
    InheritedMessage(Message);
}

void TClLabel::CMBiDiModeChanged(TMessage& Message) {
    FParts.Changed("CMBiDiModeChanged");
    InheritedMessage(Message);
}

// ----- Text style -----

namespace {

// How a change of a look setting shows: laid out and repainted (it changes what is measured), repainted
// only, or not at all while the look it sets is not shown.
TPartChange Shown(bool Shows, TPartChange Change = pcPaint) {
    return Shows ? Change : pcNone;
}

} // namespace

void TClLabel::SetStyle(TClLabelTextStyle Value) {
    if (FParts.Set(KELVOR_PART(Options.Look.Style), Value, "SetStyle")) AdjustBounds();
}

void TClLabel::SetDarkColor(TColor Value) {
    const TClLabelTextStyle style = FParts.Options().Look.Style;
    FParts.Set(KELVOR_PART(Options.Look.DarkColor), Value, "SetDarkColor",
               Shown(style == ltsEmbossed || style == ltsRecessed));
}

void TClLabel::SetLightColor(TColor Value) {
    const TClLabelTextStyle style = FParts.Options().Look.Style;
    FParts.Set(KELVOR_PART(Options.Look.LightColor), Value, "SetLightColor",
               Shown(style == ltsEmbossed || style == ltsRecessed));
}

void TClLabel::SetOutlineColor(TColor Value) {
    FParts.Set(KELVOR_PART(Options.Look.OutlineColor), Value, "SetOutlineColor",
               Shown(FParts.Options().Look.Style == ltsOutlined));
}

void TClLabel::SetDisabledDarkColor(TColor Value) {
    FParts.Set(KELVOR_PART(Options.Look.DisabledDarkColor), Value, "SetDisabledDarkColor",
               Shown(!GetEnabled()));
}

void TClLabel::SetDisabledLightColor(TColor Value) {
    FParts.Set(KELVOR_PART(Options.Look.DisabledLightColor), Value, "SetDisabledLightColor",
               Shown(!GetEnabled()));
}

void TClLabel::SetUseXPThemes(bool Value) {
    FParts.Set(KELVOR_PART(Options.Look.UseXPThemes), Value, "SetUseXPThemes",
               Shown(Cluxtheme::ThemesAvailable));
}

// ----- Effect -----

void TClLabel::SetEffect(TClLabelEffectStyle Value) {
    if (FParts.Set(KELVOR_PART(Options.Effect.Effect), Value, "SetEffect")) AdjustBounds();
}

void TClLabel::SetShadowColor(TColor Value) {
    FParts.Set(KELVOR_PART(Options.Effect.ShadowColor), Value, "SetShadowColor",
               Shown(FParts.Options().Effect.Effect == lesShadow));
}

// The offsets move the shadow's measured area and repaint it there, but leave the size alone.
void TClLabel::SetXOffset(int32_t Value) {
    FParts.Set(KELVOR_PART(Options.Effect.XOffset), Value, "SetXOffset",
               Shown(FParts.Options().Effect.Effect == lesShadow, pcLayout));
}

void TClLabel::SetYOffset(int32_t Value) {
    FParts.Set(KELVOR_PART(Options.Effect.YOffset), Value, "SetYOffset",
               Shown(FParts.Options().Effect.Effect == lesShadow, pcLayout));
}

void TClLabel::SetDepth(int32_t Value) {
    if (Value < 0) return;
    const bool extruded = FParts.Options().Effect.Effect == lesExtrude;
    if (FParts.Set(KELVOR_PART(Options.Effect.Depth), Value, "SetDepth", Shown(extruded, pcLayout)) &&
        extruded)
        AdjustBounds();
}

void TClLabel::SetExtrudePosition(TClLabelExtrudePosition Value) {
    const bool extruded = FParts.Options().Effect.Effect == lesExtrude;
    if (FParts.Set(KELVOR_PART(Options.Effect.ExtrudePosition), Value, "SetExtrudePosition",
                   Shown(extruded, pcLayout)) &&
        extruded)
        AdjustBounds();
}

void TClLabel::SetNearColor(TColor Value) {
    FParts.Set(KELVOR_PART(Options.Effect.NearColor), Value, "SetNearColor",
               Shown(FParts.Options().Effect.Effect == lesExtrude));
}

void TClLabel::SetFarColor(TColor Value) {
    FParts.Set(KELVOR_PART(Options.Effect.FarColor), Value, "SetFarColor",
               Shown(FParts.Options().Effect.Effect == lesExtrude));
}

void TClLabel::SetStriated(bool Value) {
    FParts.Set(KELVOR_PART(Options.Effect.Striated), Value, "SetStriated",
               Shown(FParts.Options().Effect.Effect == lesExtrude));
}

// ----- Property table -----

const TClassInfo& TClLabel::ClassTypeInfo() {
    using P = TClLabel;
    static const TClassInfo info(
        "TClLabel", &TClCustomLabel::ClassTypeInfo(),
        {TypInfo::Property("Caption", &P::GetCaption,
                           static_cast<void (P::*)(const WideString&)>(&P::SetCaption)),
         TypInfo::Property("Hint", &P::GetHint, &P::SetHint),
         KELVOR_PROPERTY(P, DarkColor).SetDefault(clBtnShadow), KELVOR_PROPERTY(P, Depth).SetDefault(10),
         KELVOR_PROPERTY(P, DisabledDarkColor).SetDefault(clBtnShadow),
         KELVOR_PROPERTY(P, DisabledLightColor).SetDefault(clBtnHighlight),
         KELVOR_PROPERTY(P, Effect).SetDefault(lesNone),
         KELVOR_PROPERTY(P, ExtrudePosition).SetDefault(lepRightBottom),
         KELVOR_PROPERTY(P, FarColor).SetDefault(0),
         KELVOR_PROPERTY(P, LightColor).SetDefault(clBtnHighlight),
         KELVOR_PROPERTY(P, NearColor).SetDefault(0), KELVOR_PROPERTY(P, OutlineColor).SetDefault(clWhite),
         KELVOR_PROPERTY(P, ShadowColor).SetDefault(clBtnShadow), KELVOR_PROPERTY(P, Striated).SetDefault(0),
         KELVOR_PROPERTY(P, Style).SetDefault(ltsNormal), KELVOR_PROPERTY(P, Transparent).SetDefault(1),
         KELVOR_PROPERTY(P, UseXPThemes).SetDefault(1), KELVOR_PROPERTY(P, XOffset).SetDefault(2),
         KELVOR_PROPERTY(P, YOffset).SetDefault(2)},
        TypInfo::ComponentFactory<TClLabel>());
    return info;
}

namespace {

// Forms name the class in their stored form.
[[maybe_unused]] const bool Registered = [] {
    Classes::RegisterClasses({&TClLabel::ClassTypeInfo()});
    return true;
}();

} // namespace
