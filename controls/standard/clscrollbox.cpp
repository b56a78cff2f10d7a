// The library's scroll box: construction, properties, the theme handle, the image form link, the
// mouse enter and leave events and the Unicode hint. Setters and input change state and schedule the
// repaint of what changed; nothing here paints. Each setter and event marks its change for the paint
// check (Paintcheck::Changing), so that one made while a window paints is reported.
#include "controls/standard/clscrollbox.h"

#include "controls/foundation/climgfrm.h"
#include "controls/foundation/clstrutils.h"
#include "controls/foundation/cluxtheme.h"
#include "platform/gui/paintcheck.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/typinfo.h"

const TMessageTable& TClScrollBox::ClassMessages() {
    static const TMessageTable t(
        &TScrollBox::ClassMessages(),
        {KELVOR_ON(WM_SETFOCUS, TClScrollBox::WMSetFocus), KELVOR_ON(WM_KILLFOCUS, TClScrollBox::WMKillFocus),
         KELVOR_ON(WM_NCCALCSIZE, TClScrollBox::WMNCCalcSize), KELVOR_ON(WM_NCPAINT, TClScrollBox::WMNCPaint),
         KELVOR_ON(WM_PAINT, TClScrollBox::WMPaint), KELVOR_ON(WM_ERASEBKGND, TClScrollBox::WMEraseBkgnd),
         KELVOR_ON(WM_WINDOWPOSCHANGED, TClScrollBox::WMWindowPosChanged),
         KELVOR_ON(WM_THEMECHANGED, TClScrollBox::WMThemeChanged),
         KELVOR_ON(Climgfrm::IFMRepaintChildren, TClScrollBox::IFMRepaintChildren),
         KELVOR_ON(CM_MOUSEENTER, TClScrollBox::CMMouseEnter),
         KELVOR_ON(CM_MOUSELEAVE, TClScrollBox::CMMouseLeave),
         KELVOR_ON(CM_HINTSHOW, TClScrollBox::CMHintShow)});
    return t;
}

TClScrollBox::TClScrollBox(TComponent* AOwner)
    : TScrollBox(AOwner), FBackground(std::make_unique<TBitmap>()),
      FImageFormLink(std::make_unique<TImgFormChangeLink>()) {
    // The box paints its background (a picture or the image form's) itself.
    FControlStyle.Exclude(csOpaque);
    FBackground->SetOnChange([this](TObject* Sender) { BackgroundChanged(Sender); });
    FImageFormLink->SetOnChange([this](TObject* Sender) { ImageFormChange(Sender); });
}

TClScrollBox::~TClScrollBox() {
    SetImageForm(nullptr);
    FImageFormLink.reset();
    FBackground.reset();
    if (FState.Theme != nullptr) FreeThemeHandle();
}

// ---------------------------------------------------------------------------------------------------
// Properties

bool TClScrollBox::IsActive() {
    return Clflatborder::IsActive(this, FState.MouseOver);
}

void TClScrollBox::SetActiveBorderType(TClFlatBorderType Value) {
    if (FOptions.Border.ActiveBorderType == Value) return;
    Paintcheck::Changing(this, "SetActiveBorderType");
    FOptions.Border.ActiveBorderType = Value;
    if (IsActive()) Clflatborder::InvalidateFrame(this);
}

void TClScrollBox::SetInactiveBorderType(TClFlatBorderType Value) {
    if (FOptions.Border.InactiveBorderType == Value) return;
    Paintcheck::Changing(this, "SetInactiveBorderType");
    FOptions.Border.InactiveBorderType = Value;
    if (!IsActive()) Clflatborder::InvalidateFrame(this);
}

void TClScrollBox::SetBackground(TBitmap* Value) {
    Paintcheck::Changing(this, "SetBackground");
    // Assigning raises the bitmap's change event, which repaints.
    FBackground->Assign(Value);
}

void TClScrollBox::BackgroundChanged(TObject*) {
    Invalidate();
    // The children learn that their parent's look changed.
    Perform(CM_COLORCHANGED, 0, 0);
}

void TClScrollBox::SetUseBackground(bool Value) {
    if (FOptions.UseBackground == Value) return;
    Paintcheck::Changing(this, "SetUseBackground");
    FOptions.UseBackground = Value;
    RecreateWnd();
    Perform(CM_COLORCHANGED, 0, 0);
}

void TClScrollBox::SetBorderSides(TClBorderSides Value) {
    if (FOptions.Border.BorderSides == Value) return;
    Paintcheck::Changing(this, "SetBorderSides");
    FOptions.Border.BorderSides = Value;
    if (HandleAllocated()) RecreateWnd();
}

void TClScrollBox::SetFlat(bool Value) {
    if (FOptions.Border.Flat == Value) return;
    Paintcheck::Changing(this, "SetFlat");
    FOptions.Border.Flat = Value;
    Clflatborder::InvalidateFrame(this);
}

void TClScrollBox::SetFlatFocusedScrollBars(bool Value) {
    if (FOptions.Border.FlatFocusedScrollBars == Value) return;
    Paintcheck::Changing(this, "SetFlatFocusedScrollBars");
    FOptions.Border.FlatFocusedScrollBars = Value;
    // The bars' look changes while the border is active: focused, or under the mouse.
    if (IsActive()) Clflatborder::InvalidateFrame(this);
}

void TClScrollBox::SetLineBorderActiveColor(TColor Value) {
    if (FOptions.Border.LineBorderActiveColor == Value) return;
    Paintcheck::Changing(this, "SetLineBorderActiveColor");
    FOptions.Border.LineBorderActiveColor = Value;
    if (FOptions.Border.Flat && IsActive()) Clflatborder::InvalidateFrame(this);
}

void TClScrollBox::SetLineBorderInactiveColor(TColor Value) {
    if (FOptions.Border.LineBorderInactiveColor == Value) return;
    Paintcheck::Changing(this, "SetLineBorderInactiveColor");
    FOptions.Border.LineBorderInactiveColor = Value;
    if (FOptions.Border.Flat && !IsActive()) Clflatborder::InvalidateFrame(this);
}

void TClScrollBox::SetUseXPThemes(bool Value) {
    if (FOptions.UseXPThemes == Value) return;
    Paintcheck::Changing(this, "SetUseXPThemes");
    FOptions.UseXPThemes = Value;
    // Frame and client are repainted with the next paint.
    if (HandleAllocated()) Windows::RedrawWindow(GetHandle(), nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME);
}

// ---------------------------------------------------------------------------------------------------
// The image form

void TClScrollBox::SetImageForm(TCustomClImageForm* Value) {
    if (FImageForm == Value) return;
    Paintcheck::Changing(this, "SetImageForm");
    Climgfrm::Relink(FImageForm, Value, FImageFormLink.get(), this);
    if (!ComponentState().Contains(csDestroying)) {
        RecreateWnd();
        Perform(CM_COLORCHANGED, 0, 0);
    }
}

void TClScrollBox::ImageFormChange(TObject*) {
    Invalidate();
}

void TClScrollBox::Notification(TComponent* AComponent, TOperation Operation) {
    TScrollBox::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent != nullptr && AComponent == FImageForm) {
        // The departing image form has already let the link go; it is not touched again.
        FImageForm = nullptr;
        if (!ComponentState().Contains(csDestroying)) Invalidate();
    }
}

// ---------------------------------------------------------------------------------------------------
// The window and its theme handle

void TClScrollBox::CreateParams(TCreateParams& Params) {
    TScrollBox::CreateParams(Params);
    Params.Style |= WS_CLIPCHILDREN;
    if (FlatFrame()) {
        // The box draws its flat border itself, inside a non-client area of its own.
        Params.Style &= ~WS_BORDER;
        Params.ExStyle &= ~WS_EX_CLIENTEDGE;
    }
}

void TClScrollBox::CreateWnd() {
    // Kelvor's framework never turns the common controls' flat scroll bars on, so there is nothing to
    // turn off before the theme handle opens.
    TScrollBox::CreateWnd();
    if (FOptions.UseXPThemes && !IsThemeApplied()) CreateThemeHandle();
}

void TClScrollBox::DestroyWnd() {
    TScrollBox::DestroyWnd();
    if (FOptions.UseXPThemes && IsThemeApplied()) FreeThemeHandle();
}

void TClScrollBox::CreateThemeHandle() {
    const WideString classes = GetThemedClassName();
    FState.Theme = Cluxtheme::OpenControlTheme(GetHandle(), classes.c_str(), true);
}

void TClScrollBox::FreeThemeHandle() {
    Cluxtheme::CloseControlTheme(FState.Theme);
}

void TClScrollBox::WMThemeChanged(TMessage& Message) {
    if (Cluxtheme::ThemesAvailable && FOptions.UseXPThemes) {
        FreeThemeHandle();
        CreateThemeHandle();
        Cluxtheme::ThemeFrameChanged(GetHandle());
    }
    Message.Result = 1;
}

void TClScrollBox::WMWindowPosChanged(TMessage& Message) {
    InheritedMessage(Message);
    // Over a shared background, the part under the box and its children moved.
    if (FImageForm != nullptr) Perform(Climgfrm::IFMRepaintChildren, 0, 0);
}

void TClScrollBox::IFMRepaintChildren(TMessage& Message) {
    Clvclutils::RepaintChildren(this, Message);
}

// ---------------------------------------------------------------------------------------------------
// Focus and the mouse

void TClScrollBox::WMSetFocus(TMessage& Message) {
    InheritedMessage(Message);
    if (Clflatborder::FollowsActivity(FOptions.Border) && !FState.MouseOver && !IsThemeApplied())
        Clflatborder::InvalidateFrame(this);
}

void TClScrollBox::WMKillFocus(TMessage& Message) {
    InheritedMessage(Message);
    if (Clflatborder::FollowsActivity(FOptions.Border) && !FState.MouseOver)
        Clflatborder::InvalidateFrame(this);
}

void TClScrollBox::CMMouseEnter(TMessage& Message) {
    InheritedMessage(Message);
    FState.MouseOver = true;
    if (IsThemeApplied() || (Clflatborder::FollowsActivity(FOptions.Border) && !Focused()))
        Clflatborder::InvalidateFrame(this);
    DoMouseEnter();
}

void TClScrollBox::CMMouseLeave(TMessage& Message) {
    InheritedMessage(Message);
    FState.MouseOver = false;
    if (IsThemeApplied() || (Clflatborder::FollowsActivity(FOptions.Border) && !Focused()))
        Clflatborder::InvalidateFrame(this);
    DoMouseLeave();
}

void TClScrollBox::DoMouseEnter() {
    Paintcheck::Changing(this, "OnMouseEnter");
    if (FOnMouseEnter) FOnMouseEnter(this);
}

void TClScrollBox::DoMouseLeave() {
    Paintcheck::Changing(this, "OnMouseLeave");
    if (FOnMouseLeave) FOnMouseLeave(this);
}

// ---------------------------------------------------------------------------------------------------
// The Unicode hint

void TClScrollBox::SetHint(const WideString& Value) {
    Paintcheck::Changing(this, "SetHint");
    FWideHint = Value;
    TScrollBox::SetHint(Clstrutils::CreateUnicodeHintString(Value));
}

void TClScrollBox::CMHintShow(TCMHintShow& Message) {
    InheritedMessage(Message.Message);
    if (THintInfo* info = Message.HintInfo())
        Clvclutils::ApplyUnicodeHint(*info, TScrollBox::GetHint(), FWideHint);
}

const TClassInfo& TClScrollBox::ClassTypeInfo() {
    static const TClassInfo info(
        "TClScrollBox", &TScrollBox::ClassTypeInfo(),
        {KELVOR_PROPERTY(TClScrollBox, ActiveBorderType).SetDefault(fbtSunken),
         KELVOR_PROPERTY(TClScrollBox, Background),
         KELVOR_PROPERTY(TClScrollBox, BorderSides).SetDefault(int32_t(Clvclutils::AllBorderSides.ToBits())),
         KELVOR_PROPERTY(TClScrollBox, Flat).SetDefault(0),
         KELVOR_PROPERTY(TClScrollBox, FlatFocusedScrollBars).SetDefault(0),
         KELVOR_PROPERTY(TClScrollBox, ImageForm),
         KELVOR_PROPERTY(TClScrollBox, InactiveBorderType).SetDefault(fbtSunkenOuter),
         KELVOR_PROPERTY(TClScrollBox, LineBorderActiveColor).SetDefault(0),
         KELVOR_PROPERTY(TClScrollBox, LineBorderInactiveColor).SetDefault(0),
         KELVOR_PROPERTY(TClScrollBox, UseBackground).SetDefault(0),
         KELVOR_PROPERTY(TClScrollBox, UseXPThemes).SetDefault(1),
         TypInfo::Property("Hint", &TClScrollBox::GetHint, &TClScrollBox::SetHint)},
        TypInfo::ComponentFactory<TClScrollBox>());
    return info;
}

namespace {

// Forms name the class in their stored form.
[[maybe_unused]] const bool ClScrollBoxRegistered = [] {
    Classes::RegisterClasses({&TClScrollBox::ClassTypeInfo()});
    return true;
}();

} // namespace
