// The advanced memo: the advanced edit's borders and backgrounds on the framework's memo, flat scroll
// bars, and its own dialog keys.
#include "controls/standard/clactrls_edit.h"

#include "controls/foundation/climgfrm.h"
#include "controls/foundation/clstrutils.h"
#include "controls/foundation/cluxtheme.h"
#include "controls/foundation/clvclutils.h"
#include "platform/gui/forms.h"
#include "platform/gui/gdiguards.h"
#include "platform/rtl/scopeguard.h"
#include "platform/rtl/typinfo.h"

const TMessageTable& TClAdvancedMemo::ClassMessages() {
    using E = TClAdvancedMemo;
    static const TMessageTable t(
        &TClAdvancedMemoBase::ClassMessages(),
        {KELVOR_ON(CM_MOUSEENTER, E::CMMouseEnter), KELVOR_ON(CM_MOUSELEAVE, E::CMMouseLeave),
         KELVOR_ON(WM_GETDLGCODE, E::WMGetDlgCode), KELVOR_ON(WM_KILLFOCUS, E::WMKillFocus),
         KELVOR_ON(WM_PAINT, E::WMPaint), KELVOR_ON(WM_SETFOCUS, E::WMSetFocus),
         KELVOR_ON(WM_NCCALCSIZE, E::WMNCCalcSize), KELVOR_ON(WM_KEYDOWN, E::WMKeyDown),
         KELVOR_ON(WM_NCPAINT, E::WMNCPaint), KELVOR_ON(CM_ENABLEDCHANGED, E::CMEnabledChanged)});
    return t;
}

TClAdvancedMemo::TClAdvancedMemo(TComponent* AOwner)
    : TClAdvancedMemoBase(AOwner), FBackground(std::make_unique<TBitmap>()),
      FImageFormLink(std::make_unique<TImgFormChangeLink>()) {
    FBackground->SetOnChange([this](TObject* Sender) { BackgroundChanged(Sender); });
    FImageFormLink->SetOnChange([this](TObject*) { Invalidate(); });
}

TClAdvancedMemo::~TClAdvancedMemo() {
    SetImageForm(nullptr);
    DestroyHandle();
    FImageFormLink.reset();
}

void TClAdvancedMemo::Notification(TComponent* AComponent, TOperation Operation) {
    TMemo::Notification(AComponent, Operation);
    if (Clactrls::ImageFormRemoved(AComponent, Operation, FOptions.Background.ImageForm,
                                   FImageFormLink.get()))
        Invalidate();
}

void TClAdvancedMemo::BackgroundChanged(TObject*) {
    Invalidate();
    Perform(CM_COLORCHANGED, 0, 0);
}

bool TClAdvancedMemo::IsActive() {
    return Clflatborder::IsActive(this, FState.MouseOver);
}

bool TClAdvancedMemo::FlatFrame() const {
    return GetBorderStyle() == bsSingle && FOptions.Border.Flat &&
           !(Cluxtheme::ThemesAvailable && FOptions.UseXPThemes && Cluxtheme::QueryThemeData);
}

// ---------------------------------------------------------------------------------------------------
// Window

void TClAdvancedMemo::CreateParams(TCreateParams& Params) {
    TMemo::CreateParams(Params);
    // The memo makes a flat border itself (WM_NCCALCSIZE) on the sides that carry one.
    if (FlatFrame()) {
        Params.Style &= ~WS_BORDER;
        Params.ExStyle &= ~WS_EX_CLIENTEDGE;
    }
}

void TClAdvancedMemo::CreateWnd() {
    TMemo::CreateWnd();
    if (FOptions.UseXPThemes && !IsThemeApplied()) CreateThemeHandle();
}

void TClAdvancedMemo::DestroyWnd() {
    TMemo::DestroyWnd();
    if (IsThemeApplied()) FreeThemeHandle();
}

void TClAdvancedMemo::CreateThemeHandle() {
    const WideString classes = GetThemedClassName();
    FState.Theme = Cluxtheme::OpenControlTheme(GetHandle(), classes.c_str(), true);
}

void TClAdvancedMemo::FreeThemeHandle() {
    Cluxtheme::CloseControlTheme(FState.Theme);
}

// ---------------------------------------------------------------------------------------------------
// Properties

void TClAdvancedMemo::SetActiveBorderType(TClFlatBorderType Value) {
    Clactrls::SetBorderOption(this, FOptions.Border.ActiveBorderType, Value, [this] { return IsActive(); });
}

void TClAdvancedMemo::SetInactiveBorderType(TClFlatBorderType Value) {
    Clactrls::SetBorderOption(this, FOptions.Border.InactiveBorderType, Value,
                              [this] { return !IsActive(); });
}

void TClAdvancedMemo::SetBackground(TBitmap* Value) {
    FBackground->Assign(Value);
}

void TClAdvancedMemo::SetBorderSides(TClBorderSides Value) {
    if (FOptions.Border.BorderSides == Value) return;
    FOptions.Border.BorderSides = Value;
    if (HandleAllocated()) RecreateWnd();
}

void TClAdvancedMemo::SetFlat(bool Value) {
    if (FOptions.Border.Flat == Value) return;
    FOptions.Border.Flat = Value;
    RecreateWnd();
}

void TClAdvancedMemo::SetFlatFocusedScrollBars(bool Value) {
    // The bars' look changes while the border is active: focused, or under the mouse.
    Clactrls::SetBorderOption(this, FOptions.Border.FlatFocusedScrollBars, Value,
                              [this] { return IsActive(); });
}

void TClAdvancedMemo::SetImageForm(TCustomClImageForm* Value) {
    if (!Clactrls::LinkImageForm(this, FOptions.Background.ImageForm, Value, FImageFormLink.get())) return;
    if (ComponentState().Contains(csDestroying)) return;
    RecreateWnd();
    Perform(CM_COLORCHANGED, 0, 0);
}

void TClAdvancedMemo::SetLineBorderActiveColor(TColor Value) {
    Clactrls::SetBorderOption(this, FOptions.Border.LineBorderActiveColor, Value,
                              [this] { return FOptions.Border.Flat && IsActive(); });
}

void TClAdvancedMemo::SetLineBorderInactiveColor(TColor Value) {
    Clactrls::SetBorderOption(this, FOptions.Border.LineBorderInactiveColor, Value,
                              [this] { return FOptions.Border.Flat && !IsActive(); });
}

void TClAdvancedMemo::SetTransparent(bool Value) {
    if (FOptions.Background.Transparent == Value) return;
    FOptions.Background.Transparent = Value;
    RecreateWnd();
    Perform(CM_COLORCHANGED, 0, 0);
}

void TClAdvancedMemo::SetUseBackground(bool Value) {
    if (FOptions.Background.UseBackground == Value) return;
    FOptions.Background.UseBackground = Value;
    RecreateWnd();
    Perform(CM_COLORCHANGED, 0, 0);
}

void TClAdvancedMemo::SetUseXPThemes(bool Value) {
    if (FOptions.UseXPThemes == Value) return;
    FOptions.UseXPThemes = Value;
    if (!HandleAllocated()) return;
    Clflatborder::InvalidateFrame(this);
    Invalidate();
}

void TClAdvancedMemo::SetHint(const WideString& Value) {
    FOptions.Hint = Value;
    TWinControl::SetHint(Clstrutils::CreateUnicodeHintString(Value));
}

// ---------------------------------------------------------------------------------------------------
// Keys: the memo's own dialog keys

void TClAdvancedMemo::WMGetDlgCode(TMessage& Message) {
    Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
    if (GetWantReturns()) Message.Result |= DLGC_WANTALLKEYS;
    if (GetWantTabs()) Message.Result |= DLGC_WANTTAB;
    if (FOptions.HandleDialogKeys) Message.Result |= DLGC_WANTALLKEYS;
}

void TClAdvancedMemo::WMKeyDown(TWMKey& Message) {
    // Esc alone belongs to the dialog (its cancel button), even while the memo wants every key.
    const auto keyData = static_cast<int32_t>(Message.Message.LParam);
    if (Message.CharCode() == VK_ESCAPE && Controls::KeyDataToShiftState(keyData).Empty()) {
        if (TCustomForm* form = Forms::GetParentForm(this))
            form->Perform(CM_DIALOGKEY, Message.CharCode(), Message.Message.LParam);
        return;
    }
    InheritedMessage(Message.Message);
}

// ---------------------------------------------------------------------------------------------------
// Focus and the mouse

void TClAdvancedMemo::ActivityChanged() {
    if (HandleAllocated() && (IsThemeApplied() || Clflatborder::FollowsActivity(FOptions.Border)))
        Clflatborder::InvalidateFrame(this);
}

void TClAdvancedMemo::WMSetFocus(TMessage& Message) {
    InheritedMessage(Message);
    if (!FState.MouseOver) ActivityChanged();
}

void TClAdvancedMemo::WMKillFocus(TMessage& Message) {
    InheritedMessage(Message);
    if (!FState.MouseOver) ActivityChanged();
}

void TClAdvancedMemo::CMMouseEnter(TMessage& Message) {
    InheritedMessage(Message);
    FState.MouseOver = true;
    if (!HandleAllocated() || !Focused()) ActivityChanged();
    DoMouseEnter();
}

void TClAdvancedMemo::CMMouseLeave(TMessage& Message) {
    InheritedMessage(Message);
    FState.MouseOver = false;
    if (!HandleAllocated() || !Focused()) ActivityChanged();
    DoMouseLeave();
}

void TClAdvancedMemo::DoMouseEnter() {
    if (FOnMouseEnter) FOnMouseEnter(this);
}

void TClAdvancedMemo::DoMouseLeave() {
    if (FOnMouseLeave) FOnMouseLeave(this);
}

void TClAdvancedMemo::CMEnabledChanged(TMessage& Message) {
    InheritedMessage(Message);
    if (IsThemeApplied()) Invalidate();
}

// ---------------------------------------------------------------------------------------------------
// Borders

void TClAdvancedMemo::WMNCCalcSize(TWMNCCalcSize& Message) {
    InheritedMessage(Message.Message);
    if (GetBorderStyle() != bsSingle) return;
    // A flat frame lies on the sides that carry one; the 3-D edge gives way on the others.
    Clactrls::AdjustClientForSides(Message, FOptions.Border.BorderSides, !FlatFrame());
}

void TClAdvancedMemo::WMNCPaint(TMessage& Message) {
    InheritedMessage(Message);
    if (GetBorderStyle() != bsSingle) return;
    if (IsThemeApplied())
        Clactrls::PaintThemedFrame(GetHandle(), Message.WParam, FState.Theme, true);
    else if (FOptions.Border.Flat)
        Clflatborder::PaintFrame(this, Message.WParam,
                                 Clflatborder::LookOf(this, FOptions.Border, IsActive()));
}

void TClAdvancedMemo::DrawFlatBorder(HDC DC) {
    if (!HandleAllocated() || IsThemeApplied()) return;
    TClFlatBorderLook look = Clflatborder::LookOf(this, FOptions.Border, IsActive());
    look.Single = GetBorderStyle() == bsSingle;
    Clflatborder::Draw(this, DC, look);
}

// ---------------------------------------------------------------------------------------------------
// Backgrounds and painting

void TClAdvancedMemo::WMPaint(TWMPaint& Message) {
    InheritedMessage(Message.Message);
    if (InBackgroundMode() && !FState.Painting && !FState.Copying) DoPaint();
    // The window's own paint may have drawn its standard bars over the flat ones.
    if (FOptions.Border.Flat && !IsThemeApplied() && !FState.Copying)
        Clactrls::PaintOnWindowDC(this, [this](HDC DC) { DrawFlatBorder(DC); });
}

void TClAdvancedMemo::Change() {
    DoPaint();
    TMemo::Change();
}

void TClAdvancedMemo::DoPaint() {
    Clactrls::PaintOverBackground(this, InBackgroundMode(), FState.Painting, FState.Copying, [this](HDC DC) {
        if (IsThemeApplied() || FOptions.Border.Flat) DrawFlatBorder(DC);
    });
}

// ---------------------------------------------------------------------------------------------------
// Published properties

const TClassInfo& TClAdvancedMemo::ClassTypeInfo() {
    using P = TClAdvancedMemo;
    static const TClassInfo info(
        "TClAdvancedMemo", &TMemo::ClassTypeInfo(),
        {KELVOR_PROPERTY(P, ActiveBorderType).SetDefault(fbtSunken),
         TypInfo::Property("Background", &P::GetBackground, &P::SetBackground),
         KELVOR_PROPERTY(P, Flat).SetDefault(0), KELVOR_PROPERTY(P, FlatFocusedScrollBars).SetDefault(0),
         KELVOR_PROPERTY(P, InactiveBorderType).SetDefault(fbtSunkenOuter),
         KELVOR_PROPERTY(P, Transparent).SetDefault(0), KELVOR_PROPERTY(P, UseBackground).SetDefault(0),
         KELVOR_PROPERTY(P, ImageForm), KELVOR_PROPERTY(P, BorderSides),
         KELVOR_PROPERTY(P, HandleDialogKeys).SetDefault(0), KELVOR_PROPERTY(P, UseXPThemes).SetDefault(1),
         KELVOR_PROPERTY(P, LineBorderActiveColor).SetDefault(0),
         KELVOR_PROPERTY(P, LineBorderInactiveColor).SetDefault(0),
         TypInfo::Property("Hint", &P::GetHint, &P::SetHint)},
        TypInfo::ComponentFactory<TClAdvancedMemo>());
    return info;
}

namespace {

[[maybe_unused]] const bool ClAdvancedMemoRegistered = [] {
    Classes::RegisterClasses({&TClAdvancedMemo::ClassTypeInfo()});
    return true;
}();

} // namespace
