// The effect label: construction, the Unicode caption and hint, the effect and style properties and the
// property table. Drawing and measuring are in cllabel_paint.cpp.
#include "controls/standard/cllabel.h"

#include "controls/foundation/clstrutils.h"
#include "controls/foundation/cluxtheme.h"
#include "controls/foundation/clvclutils.h"
#include "platform/gui/paintcheck.h"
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
    Paintcheck::Changing(this, "SetCaption");
    const bool changed = Value != FText.Caption;
    FText.Caption = Value;
    if (changed) ScheduleLayout();
    const AnsiString ansi = Codepages::WideToAnsi(Value);
    // The framework repaints when the ANSI form changes; two captions may share their ANSI form (letters
    // outside the code page become '?'), and the label shows the wide one.
    const bool frameworkRepaints = ansi != TControl::GetCaption();
    TClCustomLabel::SetCaption(ansi);
    if (changed && !frameworkRepaints) Invalidate();
    AdjustBounds();
}

void TClLabel::SetCaption(const AnsiString& Value) {
    SetCaption(Codepages::AnsiToWide(Value));
}

void TClLabel::SetHint(const WideString& Value) {
    FText.Hint = Value;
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
        Clvclutils::ApplyUnicodeHint(*info, TControl::GetHint(), FText.Hint);
}

// ----- What the caption measures -----

// The framework's label sizes itself again on these; the measurement it reads must be made anew first.
void TClLabel::CMFontChanged(TMessage& Message) {
    ScheduleLayout();
    InheritedMessage(Message);
}

// A disabled label measures its text without the raised or outlined copies.
void TClLabel::CMEnabledChanged(TMessage& Message) {
    ScheduleLayout();
    InheritedMessage(Message);
}

void TClLabel::CMBiDiModeChanged(TMessage& Message) {
    ScheduleLayout();
    InheritedMessage(Message);
}

void TClLabel::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    if (AWidth != GetWidth() || AHeight != GetHeight()) ScheduleLayout();
    TClCustomLabel::SetBounds(ALeft, ATop, AWidth, AHeight);
}

// ----- Text style -----

void TClLabel::SetStyle(TClLabelTextStyle Value) {
    if (Value == FLook.Style) return;
    Paintcheck::Changing(this, "SetStyle");
    ScheduleLayout();
    FLook.Style = Value;
    AdjustBounds();
    Invalidate();
}

void TClLabel::SetDarkColor(TColor Value) {
    if (Value == FLook.DarkColor) return;
    Paintcheck::Changing(this, "SetDarkColor");
    FLook.DarkColor = Value;
    if (FLook.Style == ltsEmbossed || FLook.Style == ltsRecessed) Invalidate();
}

void TClLabel::SetLightColor(TColor Value) {
    if (Value == FLook.LightColor) return;
    Paintcheck::Changing(this, "SetLightColor");
    FLook.LightColor = Value;
    if (FLook.Style == ltsEmbossed || FLook.Style == ltsRecessed) Invalidate();
}

void TClLabel::SetOutlineColor(TColor Value) {
    if (Value == FLook.OutlineColor) return;
    Paintcheck::Changing(this, "SetOutlineColor");
    FLook.OutlineColor = Value;
    if (FLook.Style == ltsOutlined) Invalidate();
}

void TClLabel::SetDisabledDarkColor(TColor Value) {
    if (Value == FLook.DisabledDarkColor) return;
    Paintcheck::Changing(this, "SetDisabledDarkColor");
    FLook.DisabledDarkColor = Value;
    if (!GetEnabled()) Invalidate();
}

void TClLabel::SetDisabledLightColor(TColor Value) {
    if (Value == FLook.DisabledLightColor) return;
    Paintcheck::Changing(this, "SetDisabledLightColor");
    FLook.DisabledLightColor = Value;
    if (!GetEnabled()) Invalidate();
}

void TClLabel::SetUseXPThemes(bool Value) {
    if (Value == FLook.UseXPThemes) return;
    Paintcheck::Changing(this, "SetUseXPThemes");
    FLook.UseXPThemes = Value;
    if (Cluxtheme::ThemesAvailable) Invalidate();
}

// ----- Effect -----

void TClLabel::SetEffect(TClLabelEffectStyle Value) {
    if (Value == FEffect.Effect) return;
    Paintcheck::Changing(this, "SetEffect");
    ScheduleLayout();
    FEffect.Effect = Value;
    AdjustBounds();
    Invalidate();
}

void TClLabel::SetShadowColor(TColor Value) {
    if (Value == FEffect.ShadowColor) return;
    Paintcheck::Changing(this, "SetShadowColor");
    FEffect.ShadowColor = Value;
    if (FEffect.Effect == lesShadow) Invalidate();
}

// The offsets repaint the shadow at its new place but leave the size alone.
void TClLabel::SetXOffset(int32_t Value) {
    if (Value == FEffect.XOffset) return;
    Paintcheck::Changing(this, "SetXOffset");
    FEffect.XOffset = Value;
    if (FEffect.Effect != lesShadow) return;
    ScheduleLayout();
    Invalidate();
}

void TClLabel::SetYOffset(int32_t Value) {
    if (Value == FEffect.YOffset) return;
    Paintcheck::Changing(this, "SetYOffset");
    FEffect.YOffset = Value;
    if (FEffect.Effect != lesShadow) return;
    ScheduleLayout();
    Invalidate();
}

void TClLabel::SetDepth(int32_t Value) {
    if (Value == FEffect.Depth || Value < 0) return;
    Paintcheck::Changing(this, "SetDepth");
    FEffect.Depth = Value;
    if (FEffect.Effect != lesExtrude) return;
    ScheduleLayout();
    AdjustBounds();
    Invalidate();
}

void TClLabel::SetExtrudePosition(TClLabelExtrudePosition Value) {
    if (Value == FEffect.ExtrudePosition) return;
    Paintcheck::Changing(this, "SetExtrudePosition");
    FEffect.ExtrudePosition = Value;
    if (FEffect.Effect != lesExtrude) return;
    ScheduleLayout();
    AdjustBounds();
    Invalidate();
}

void TClLabel::SetNearColor(TColor Value) {
    if (Value == FEffect.NearColor) return;
    Paintcheck::Changing(this, "SetNearColor");
    FEffect.NearColor = Value;
    if (FEffect.Effect == lesExtrude) Invalidate();
}

void TClLabel::SetFarColor(TColor Value) {
    if (Value == FEffect.FarColor) return;
    Paintcheck::Changing(this, "SetFarColor");
    FEffect.FarColor = Value;
    if (FEffect.Effect == lesExtrude) Invalidate();
}

void TClLabel::SetStriated(bool Value) {
    if (Value == FEffect.Striated) return;
    Paintcheck::Changing(this, "SetStriated");
    FEffect.Striated = Value;
    if (FEffect.Effect == lesExtrude) Invalidate();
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
