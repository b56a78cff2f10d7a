// The library's scroll box: construction, properties, the theme handle, the image form link, the
// mouse enter and leave events and the Unicode hint. Setters and input change the parts and schedule the
// repaint of what changed (the parts mark each change for the paint check, so that one made while a
// window paints is reported); nothing here paints.
#include "controls/standard/clscrollbox.h"

#include "controls/foundation/climgfrm.h"
#include "controls/foundation/clstrutils.h"
#include "controls/foundation/cluxtheme.h"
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
    if (FParts.State().Theme != nullptr) FreeThemeHandle();
}

// ---------------------------------------------------------------------------------------------------
// Properties

bool TClScrollBox::IsActive() {
    return Clflatborder::IsActive(this, FParts.State().MouseOver);
}

// A change of the border shows in the frame while the look it sets is in force.
void TClScrollBox::SetActiveBorderType(TClFlatBorderType Value) {
    FParts.Set(KELVOR_PART(Options.Border.ActiveBorderType), Value, "SetActiveBorderType",
               IsActive() ? pcFrame : pcNone);
}

void TClScrollBox::SetInactiveBorderType(TClFlatBorderType Value) {
    FParts.Set(KELVOR_PART(Options.Border.InactiveBorderType), Value, "SetInactiveBorderType",
               IsActive() ? pcNone : pcFrame);
}

void TClScrollBox::SetBackground(TBitmap* Value) {
    FParts.Mutate("SetBackground", pcNone, [&] {
        // Assigning raises the bitmap's change event, which repaints.
        FBackground->Assign(Value);
    });
}

void TClScrollBox::BackgroundChanged(TObject*) {
    FParts.Changed("SetBackground", pcPaint);
    // The children learn that their parent's look changed.
    Perform(CM_COLORCHANGED, 0, 0);
}

void TClScrollBox::SetUseBackground(bool Value) {
    FParts.Set(KELVOR_PART(Options.UseBackground), Value, "SetUseBackground", [&] {
        RecreateWnd();
        Perform(CM_COLORCHANGED, 0, 0);
    });
}

void TClScrollBox::SetBorderSides(TClBorderSides Value) {
    FParts.Set(KELVOR_PART(Options.Border.BorderSides), Value, "SetBorderSides", [&] {
        if (HandleAllocated()) RecreateWnd();
    });
}

void TClScrollBox::SetFlat(bool Value) {
    FParts.Set(KELVOR_PART(Options.Border.Flat), Value, "SetFlat", pcFrame);
}

void TClScrollBox::SetFlatFocusedScrollBars(bool Value) {
    // The bars' look changes while the border is active: focused, or under the mouse.
    FParts.Set(KELVOR_PART(Options.Border.FlatFocusedScrollBars), Value, "SetFlatFocusedScrollBars",
               IsActive() ? pcFrame : pcNone);
}

void TClScrollBox::SetLineBorderActiveColor(TColor Value) {
    const bool seen = FParts.Options().Border.Flat && IsActive();
    FParts.Set(KELVOR_PART(Options.Border.LineBorderActiveColor), Value, "SetLineBorderActiveColor",
               seen ? pcFrame : pcNone);
}

void TClScrollBox::SetLineBorderInactiveColor(TColor Value) {
    const bool seen = FParts.Options().Border.Flat && !IsActive();
    FParts.Set(KELVOR_PART(Options.Border.LineBorderInactiveColor), Value, "SetLineBorderInactiveColor",
               seen ? pcFrame : pcNone);
}

void TClScrollBox::SetUseXPThemes(bool Value) {
    // Frame and client are repainted with the next paint.
    if (FParts.Set(KELVOR_PART(Options.UseXPThemes), Value, "SetUseXPThemes", pcPaint))
        FParts.Changed("SetUseXPThemes", pcFrame);
}

// ---------------------------------------------------------------------------------------------------
// The image form

void TClScrollBox::SetImageForm(TCustomClImageForm* Value) {
    TCustomClImageForm* old = FParts.Options().ImageForm;
    if (old == Value) return;
    FParts.Mutate("SetImageForm", pcNone, [&] {
        Climgfrm::Relink(old, Value, FImageFormLink.get(), this);
        FParts.Set(KELVOR_PART(Options.ImageForm), Value, "SetImageForm", pcNone);
        if (!ComponentState().Contains(csDestroying)) {
            RecreateWnd();
            Perform(CM_COLORCHANGED, 0, 0);
        }
    });
}

void TClScrollBox::ImageFormChange(TObject*) {
    FParts.Changed("ImageFormChange", pcPaint);
}

void TClScrollBox::Notification(TComponent* AComponent, TOperation Operation) {
    TScrollBox::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent != nullptr && AComponent == FParts.Options().ImageForm) {
        // The departing image form has already let the link go; it is not touched again.
        const bool shown = !ComponentState().Contains(csDestroying);
        FParts.Set(KELVOR_PART(Options.ImageForm), nullptr, "SetImageForm", shown ? pcPaint : pcNone);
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
    if (FParts.Options().UseXPThemes && !IsThemeApplied()) CreateThemeHandle();
}

void TClScrollBox::DestroyWnd() {
    TScrollBox::DestroyWnd();
    if (FParts.Options().UseXPThemes && IsThemeApplied()) FreeThemeHandle();
}

void TClScrollBox::CreateThemeHandle() {
    const WideString classes = GetThemedClassName();
    FParts.Set(KELVOR_PART(State.Theme), Cluxtheme::OpenControlTheme(GetHandle(), classes.c_str(), true),
               "CreateThemeHandle", pcNone);
}

void TClScrollBox::FreeThemeHandle() {
    FParts.Mutate("FreeThemeHandle", pcNone,
                  [&](auto& parts) { Cluxtheme::CloseControlTheme(parts.State.Theme); });
}

void TClScrollBox::WMThemeChanged(TMessage& Message) {
    if (Cluxtheme::ThemesAvailable && FParts.Options().UseXPThemes) {
        FreeThemeHandle();
        CreateThemeHandle();
        Cluxtheme::ThemeFrameChanged(GetHandle());
    }
    Message.Result = 1;
}

void TClScrollBox::WMWindowPosChanged(TMessage& Message) {
    InheritedMessage(Message);
    // Over a shared background, the part under the box and its children moved.
    if (FParts.Options().ImageForm != nullptr) Perform(Climgfrm::IFMRepaintChildren, 0, 0);
}

void TClScrollBox::IFMRepaintChildren(TMessage& Message) {
    Clvclutils::RepaintChildren(this, Message);
}

// ---------------------------------------------------------------------------------------------------
// Focus and the mouse

// The frame follows the focus and the mouse where its look changes with them.
void TClScrollBox::ActivityChanged(const char* What, bool Shows) {
    if (Shows) FParts.Changed(What, pcFrame);
}

void TClScrollBox::WMSetFocus(TMessage& Message) {
    InheritedMessage(Message);
    ActivityChanged("WMSetFocus", Clflatborder::FollowsActivity(FParts.Options().Border) &&
                                      !FParts.State().MouseOver && !IsThemeApplied());
}

void TClScrollBox::WMKillFocus(TMessage& Message) {
    InheritedMessage(Message);
    ActivityChanged("WMKillFocus",
                    Clflatborder::FollowsActivity(FParts.Options().Border) && !FParts.State().MouseOver);
}

void TClScrollBox::CMMouseEnter(TMessage& Message) {
    InheritedMessage(Message);
    FParts.Set(KELVOR_PART(State.MouseOver), true, "CMMouseEnter", pcNone);
    ActivityChanged("CMMouseEnter",
                    IsThemeApplied() ||
                        (Clflatborder::FollowsActivity(FParts.Options().Border) && !Focused()));
    DoMouseEnter();
}

void TClScrollBox::CMMouseLeave(TMessage& Message) {
    InheritedMessage(Message);
    FParts.Set(KELVOR_PART(State.MouseOver), false, "CMMouseLeave", pcNone);
    ActivityChanged("CMMouseLeave",
                    IsThemeApplied() ||
                        (Clflatborder::FollowsActivity(FParts.Options().Border) && !Focused()));
    DoMouseLeave();
}

void TClScrollBox::DoMouseEnter() {
    FParts.Fire(FParts.Events().OnMouseEnter, "OnMouseEnter", this);
}

void TClScrollBox::DoMouseLeave() {
    FParts.Fire(FParts.Events().OnMouseLeave, "OnMouseLeave", this);
}

// ---------------------------------------------------------------------------------------------------
// The Unicode hint

void TClScrollBox::SetHint(const WideString& Value) {
    // The framework's hint takes the packed form even of the same text.
    if (!FParts.Set(KELVOR_PART(Options.Hint), Value, "SetHint", pcNone)) FParts.Changed("SetHint", pcNone);
    TScrollBox::SetHint(Clstrutils::CreateUnicodeHintString(Value));
}

void TClScrollBox::CMHintShow(TCMHintShow& Message) {
    InheritedMessage(Message.Message);
    if (THintInfo* info = Message.HintInfo())
        Clvclutils::ApplyUnicodeHint(*info, TScrollBox::GetHint(), FParts.Options().Hint);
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
