// The scroll bar: construction, the model (range, page, position) with its geometry, the options, the
// scroll-information messages, the shared background pattern, the image form link, the Unicode hint,
// and the styles object through which a host publishes its bar. Input is in clscrollbar_input.cpp,
// painting in clscrollbar_paint.cpp.
#include "controls/foundation/clscrollbar.h"

#include "controls/foundation/clhintwnd.h"
#include "controls/foundation/climgfrm.h"
#include "controls/foundation/clstrutils.h"
#include "controls/foundation/cltmschema.h"
#include "controls/foundation/cluxtheme.h"
#include "controls/foundation/clvclutils.h"
#include "platform/gui/extctrls.h"
#include "platform/gui/gdi.h"

#include <algorithm>

KELVOR_ENUM_TYPEINFO(TClScrollBarPart, "sbpNowhere", "sbpLeftArrow", "sbpRightSndArrow", "sbpRightArrow",
                     "sbpLeftSndArrow", "sbpThumb", "sbpLeftTop", "sbpRightBottom")
KELVOR_ENUM_TYPEINFO(TClSecButtonsKind, "sbkOpposite", "sbkPage", "sbkCustom")
KELVOR_ENUM_TYPEINFO(TClScrollThumbMode, "etmFixed", "etmAuto")

namespace {

// The size of the scroll-information record as the window system defines it; a smaller one is refused.
constexpr UINT ScrollInfoSize = 28;

// The pattern every bar fills its page areas with. The bars hold it together: the last one to go
// frees it. The bar it was last built for keeps it up to date with its colours; when that bar goes,
// the next bar whose colours change takes it over.
struct TSharedPattern {
    std::unique_ptr<TBitmap> Bitmap;
    int32_t Users = 0;
    const TCustomClScrollBar* Keeper = nullptr;
};

TSharedPattern& Pattern() {
    static TSharedPattern pattern;
    return pattern;
}

} // namespace

namespace Clscrollbar {

TBitmap* BlendPattern() {
    return Pattern().Bitmap.get();
}

int32_t BlendPatternUsers() {
    return Pattern().Users;
}

} // namespace Clscrollbar

const TMessageTable& TCustomClScrollBar::ClassMessages() {
    static const TMessageTable t(
        &TClXPThemedControl::ClassMessages(),
        {KELVOR_ON(WM_LBUTTONDOWN, TCustomClScrollBar::WMLButtonDown),
         KELVOR_ON(WM_LBUTTONUP, TCustomClScrollBar::WMLButtonUp),
         KELVOR_ON(WM_MOUSEMOVE, TCustomClScrollBar::WMMouseMove),
         KELVOR_ON(WM_MOUSEWHEEL, TCustomClScrollBar::WMMouseWheel),
         KELVOR_ON(WM_PAINT, TCustomClScrollBar::WMPaint),
         KELVOR_ON(WM_ERASEBKGND, TCustomClScrollBar::WMEraseBkgnd),
         KELVOR_ON(WM_GETDLGCODE, TCustomClScrollBar::WMGetDlgCode),
         KELVOR_ON(WM_WINDOWPOSCHANGED, TCustomClScrollBar::WMWindowPosChanged),
         KELVOR_ON(Climgfrm::IFMRepaintChildren, TCustomClScrollBar::IFMRepaintChildren),
         KELVOR_ON(WM_SYSCOLORCHANGE, TCustomClScrollBar::WMSysColorChange),
         KELVOR_ON(SBM_SETSCROLLINFO, TCustomClScrollBar::SBMSetScrollInfo),
         KELVOR_ON(SBM_GETSCROLLINFO, TCustomClScrollBar::SBMGetScrollInfo),
         KELVOR_ON(CM_MOUSEENTER, TCustomClScrollBar::CMMouseEnter),
         KELVOR_ON(CM_MOUSELEAVE, TCustomClScrollBar::CMMouseLeave),
         KELVOR_ON(CM_ENTER, TCustomClScrollBar::CMEnter), KELVOR_ON(CM_EXIT, TCustomClScrollBar::CMExit),
         KELVOR_ON(CM_COLORCHANGED, TCustomClScrollBar::CMColorChanged),
         KELVOR_ON(CM_ENABLEDCHANGED, TCustomClScrollBar::CMEnabledChanged),
         KELVOR_ON(CM_HINTSHOW, TCustomClScrollBar::CMHintShow)});
    return t;
}

const TClassInfo& TClScrollBar::ClassTypeInfo() {
    using P = TClScrollBar;
    static const TClassInfo info("TClScrollBar", &TCustomControl::ClassTypeInfo(),
                                 {KELVOR_PROPERTY(P, Kind).SetDefault(sbHorizontal),
                                  KELVOR_PROPERTY(P, Min).SetDefault(0),
                                  KELVOR_PROPERTY(P, Max).SetDefault(100),
                                  KELVOR_PROPERTY(P, Page).SetDefault(14),
                                  KELVOR_PROPERTY(P, Position).SetDefault(0),
                                  KELVOR_PROPERTY(P, Step).SetDefault(1),
                                  KELVOR_PROPERTY(P, SecondaryButtons).SetDefault(0),
                                  KELVOR_PROPERTY(P, SecondBtnKind).SetDefault(sbkOpposite),
                                  KELVOR_PROPERTY(P, ShowLeftArrows).SetDefault(1),
                                  KELVOR_PROPERTY(P, ShowRightArrows).SetDefault(1),
                                  KELVOR_PROPERTY(P, ThumbMode).SetDefault(etmAuto),
                                  KELVOR_PROPERTY(P, ThumbSize).SetDefault(0),
                                  KELVOR_PROPERTY(P, MinThumbSize).SetDefault(4),
                                  KELVOR_PROPERTY(P, ButtonSize),
                                  KELVOR_PROPERTY(P, UseSystemMetrics).SetDefault(1),
                                  KELVOR_PROPERTY(P, NoDisableButtons).SetDefault(0),
                                  KELVOR_PROPERTY(P, AltDisablingArrows).SetDefault(0),
                                  KELVOR_PROPERTY(P, ShowTrackHint).SetDefault(0),
                                  KELVOR_PROPERTY(P, IsHTML).SetDefault(0),
                                  TypInfo::Property("Hint", &P::GetHint, &P::SetHint),
                                  KELVOR_PROPERTY(P, Flat).SetDefault(1),
                                  KELVOR_PROPERTY(P, ActiveFlat).SetDefault(0),
                                  KELVOR_PROPERTY(P, OwnerDraw).SetDefault(0),
                                  KELVOR_PROPERTY(P, BlendBackground).SetDefault(1),
                                  KELVOR_PROPERTY(P, SystemBkColor).SetDefault(1),
                                  KELVOR_PROPERTY(P, ChangeColorsOnScroll).SetDefault(1),
                                  KELVOR_PROPERTY(P, DrawFrames).SetDefault(1),
                                  KELVOR_PROPERTY(P, DrawArrowFrames).SetDefault(1),
                                  KELVOR_PROPERTY(P, ThinFrames).SetDefault(0),
                                  KELVOR_PROPERTY(P, DrawBars).SetDefault(1),
                                  KELVOR_PROPERTY(P, NoSunkenThumb).SetDefault(0),
                                  KELVOR_PROPERTY(P, BarOffset).SetDefault(2),
                                  KELVOR_PROPERTY(P, BarColor).SetDefault(clBtnShadow),
                                  KELVOR_PROPERTY(P, ArrowColor).SetDefault(clBtnText),
                                  KELVOR_PROPERTY(P, ArrowHotTrackColor).SetDefault(clHighlight),
                                  KELVOR_PROPERTY(P, ImageForm),
                                  KELVOR_PROPERTY(P, UseXPThemes).SetDefault(1),
                                  KELVOR_PROPERTY(P, TabStop).SetDefault(1),
                                  KELVOR_PROPERTY(P, ParentColor).SetDefault(0),
                                  KELVOR_PROPERTY(P, ParentCtl3D).SetDefault(0)},
                                 TypInfo::ComponentFactory<TClScrollBar>());
    return info;
}

// Forms name the class in their stored form.
[[maybe_unused]] static const bool ClScrollBarRegistered =
    (Classes::RegisterClass(TClScrollBar::ClassTypeInfo()), true);

const TClassInfo& TClScrollBarStyles::ClassTypeInfo() {
    using P = TClScrollBarStyles;
    static const TClassInfo info("TClScrollBarStyles", &TPersistent::ClassTypeInfo(),
                                 {KELVOR_PROPERTY(P, ActiveFlat).SetDefault(0),
                                  KELVOR_PROPERTY(P, BlendBackground).SetDefault(1),
                                  KELVOR_PROPERTY(P, Color).SetDefault(clBtnFace),
                                  KELVOR_PROPERTY(P, Flat).SetDefault(1),
                                  KELVOR_PROPERTY(P, MinThumbSize).SetDefault(4),
                                  KELVOR_PROPERTY(P, NoDisableButtons).SetDefault(0),
                                  KELVOR_PROPERTY(P, NoSunkenThumb).SetDefault(0),
                                  KELVOR_PROPERTY(P, OwnerDraw).SetDefault(0),
                                  KELVOR_PROPERTY(P, SecondaryButtons).SetDefault(0),
                                  KELVOR_PROPERTY(P, SecondBtnKind).SetDefault(sbkOpposite),
                                  KELVOR_PROPERTY(P, ShowLeftArrows).SetDefault(1),
                                  KELVOR_PROPERTY(P, ShowRightArrows).SetDefault(1),
                                  KELVOR_PROPERTY(P, ShowTrackHint),
                                  KELVOR_PROPERTY(P, ThumbMode).SetDefault(etmAuto),
                                  KELVOR_PROPERTY(P, ThumbSize).SetDefault(0),
                                  KELVOR_PROPERTY(P, Width),
                                  KELVOR_PROPERTY(P, ButtonSize),
                                  KELVOR_PROPERTY(P, UseSystemMetrics).SetDefault(1),
                                  KELVOR_PROPERTY(P, ArrowColor).SetDefault(clBtnText),
                                  KELVOR_PROPERTY(P, ArrowHotTrackColor).SetDefault(clHighlight),
                                  KELVOR_PROPERTY(P, DrawFrames).SetDefault(1),
                                  KELVOR_PROPERTY(P, DrawArrowFrames).SetDefault(1),
                                  KELVOR_PROPERTY(P, DrawBars).SetDefault(1),
                                  KELVOR_PROPERTY(P, BarOffset).SetDefault(2),
                                  KELVOR_PROPERTY(P, BarColor).SetDefault(clBtnShadow),
                                  KELVOR_PROPERTY(P, ThinFrames).SetDefault(0),
                                  KELVOR_PROPERTY(P, HintColor).SetDefault(clInfoBk),
                                  KELVOR_PROPERTY(P, HintTextColor).SetDefault(clInfoText),
                                  KELVOR_PROPERTY(P, SystemBkColor).SetDefault(1),
                                  KELVOR_PROPERTY(P, ImageForm),
                                  KELVOR_PROPERTY(P, UseXPThemes).SetDefault(1)});
    return info;
}

// ----- Construction ----------------------------------------------------------------------------------

TCustomClScrollBar::TCustomClScrollBar(TComponent* AOwner) : TClXPThemedControl(AOwner) {
    SetParentColor(false);
    SetColor(clBtnFace);
    FScrollTimer = std::make_unique<TTimer>(nullptr);
    FScrollTimer->SetEnabled(false);
    FScrollTimer->SetOnTimer([this](TObject* Sender) { ScrollTimerTick(Sender); });
    SetWidth(121);
    // Only the frame: the bar captures the mouse itself, raises no clicks and takes a double click as
    // a second press.
    SetControlStyle(TControlStyle{csFramed});
    SetHeight(Windows::GetSystemMetrics(SM_CYHSCROLL));
    SetTabStop(true);
    SetCtl3D(false);
    SetUseSystemMetrics(true);
    FImageFormLink = std::make_unique<TImgFormChangeLink>();
    FImageFormLink->SetOnChange([this](TObject* Sender) { ImageFormChange(Sender); });
    TSharedPattern& pattern = Pattern();
    if (!pattern.Bitmap) {
        pattern.Bitmap = std::make_unique<TBitmap>();
        pattern.Bitmap->SetSize(8, 8);
        pattern.Keeper = this;
    }
    ++pattern.Users;
    RebuildBackground();
}

TCustomClScrollBar::~TCustomClScrollBar() {
    TSharedPattern& pattern = Pattern();
    if (pattern.Keeper == this) pattern.Keeper = nullptr;
    // The pattern stays while other bars paint with it.
    if (--pattern.Users == 0) pattern.Bitmap.reset();
    FScrollTimer.reset();
    FHintWnd.reset();
    SetImageForm(nullptr);
    FImageFormLink.reset();
}

bool TCustomClScrollBar::IsLoading() const {
    if (ComponentState().Contains(csLoading)) return true;
    TComponent* owner = Owner();
    return owner && owner->ComponentState().Contains(csLoading);
}

void TCustomClScrollBar::Loaded() {
    TClXPThemedControl::Loaded();
    if (FRange.Min >= FRange.Max) FRange.Max = FRange.Min;
    FRange.Page = std::min(FRange.Page, FRange.Max - FRange.Min + 1);
    FRange.Position = std::clamp(FRange.Position, FRange.Min, FRange.Max);
    if (FParts.UseSystemMetrics) ApplySystemMetrics();
    AdjustThumbPos();
    if (HandleAllocated()) Invalidate();
}

void TCustomClScrollBar::CreateWnd() {
    TClXPThemedControl::CreateWnd();
    AdjustThumbPos();
}

void TCustomClScrollBar::Resize() {
    TClXPThemedControl::Resize();
    if (!HandleAllocated()) return;
    AdjustThumbPos();
    Invalidate();
}

void TCustomClScrollBar::SetIsDesigning(bool Value) {
    SetComponentStateItem(csDesigning, Value);
    for (int i = 0; i < ComponentCount(); ++i)
        if (auto* bar = dynamic_cast<TCustomClScrollBar*>(Components(i))) bar->SetIsDesigning(Value);
}

// ----- Geometry --------------------------------------------------------------------------------------

TPoint TCustomClScrollBar::ClientExtent() const {
    // Reading the client size changes nothing of the control.
    auto* self = const_cast<TCustomClScrollBar*>(this);
    return TPoint{self->GetClientWidth(), self->GetClientHeight()};
}

int32_t TCustomClScrollBar::Length() const {
    TPoint e = ClientExtent();
    return FParts.Kind == sbHorizontal ? e.X : e.Y;
}

int32_t TCustomClScrollBar::Thickness() const {
    TPoint e = ClientExtent();
    return FParts.Kind == sbHorizontal ? e.Y : e.X;
}

int32_t TCustomClScrollBar::StartButtons() const {
    return FParts.ShowLeftArrows ? (FParts.SecondaryButtons ? 2 : 1) : 0;
}

int32_t TCustomClScrollBar::EndButtons() const {
    return FParts.ShowRightArrows ? (FParts.SecondaryButtons ? 2 : 1) : 0;
}

int32_t TCustomClScrollBar::NominalButtonSize() const {
    if (FParts.UseSystemMetrics)
        return Windows::GetSystemMetrics(FParts.Kind == sbHorizontal ? SM_CXHSCROLL : SM_CYVSCROLL);
    return FParts.ButtonSize;
}

int32_t TCustomClScrollBar::ButtonLength() const {
    int32_t buttons = StartButtons() + EndButtons();
    int32_t nominal = NominalButtonSize();
    int32_t length = Length();
    return buttons * nominal <= length ? nominal : length / buttons;
}

int32_t TCustomClScrollBar::TrackLength() const {
    return Length() - (StartButtons() + EndButtons()) * ButtonLength();
}

int32_t TCustomClScrollBar::FixedThumbSize() const {
    if (FParts.UseSystemMetrics && FParts.ThumbMode == etmFixed)
        return Windows::GetSystemMetrics(FParts.Kind == sbHorizontal ? SM_CXHTHUMB : SM_CYVTHUMB);
    return FParts.ThumbSize;
}

int32_t TCustomClScrollBar::GetThumbSize() const {
    return FixedThumbSize();
}

int32_t TCustomClScrollBar::GetAutoThumbSize() const {
    int32_t track = TrackLength();
    if (track < 0) return 0;
    int32_t range = FRange.Max - FRange.Min;
    int32_t size;
    if (FRange.Page == 0)
        size = range >= 1 ? Windows::GetSystemMetrics(FParts.Kind == sbHorizontal ? SM_CXHTHUMB : SM_CYVTHUMB)
                          : track;
    else
        size = range >= 1 && range >= FRange.Page ? Windows::MulDiv(FRange.Page, track, range + 1) : track;
    size = std::max(size, FParts.MinThumbSize);
    return size > track ? 0 : size;
}

int32_t TCustomClScrollBar::ThumbLength() const {
    return FParts.ThumbMode == etmAuto ? GetAutoThumbSize() : FixedThumbSize();
}

void TCustomClScrollBar::AdjustThumbPos() {
    int32_t bs = ButtonLength();
    int32_t start = StartButtons() * bs;
    int32_t thumb = ThumbLength();
    int32_t track = TrackLength();
    int32_t range = FRange.Max - FRange.Min;
    if (thumb + (StartButtons() + EndButtons()) * bs < Length() && FRange.Max >= FRange.Min) {
        // A page covering the whole range gives a zero divisor; MulDiv answers -1 and the thumb stays
        // at the start.
        int32_t at = Windows::MulDiv(track - thumb,
                                     std::min(FRange.Max - FRange.Page + 1, FRange.Position) - FRange.Min,
                                     (range + 1) - std::min(FRange.Page, range + 1));
        FInput.ThumbPos = start + std::max(0, at);
    } else {
        FInput.ThumbPos = start;
    }
}

int32_t TCustomClScrollBar::UpdateThumbPos() const {
    int32_t room = TrackLength() - ThumbLength();
    // A thumb that fills the track can stand for nothing but the start.
    if (room <= 0) return FRange.Min;
    int32_t range = FRange.Max - FRange.Min;
    return FRange.Min + Windows::MulDiv(FInput.ThumbPos - StartButtons() * ButtonLength(),
                                        (range + 1) - std::min(FRange.Page, range + 1), room);
}

TRect TCustomClScrollBar::Along(int32_t A, int32_t B) const {
    TPoint e = ClientExtent();
    return FParts.Kind == sbHorizontal ? TRect{A, 0, B, e.Y} : TRect{0, A, e.X, B};
}

TRect TCustomClScrollBar::PartRect(TClScrollBarPart Part) const {
    int32_t bs = ButtonLength();
    int32_t length = Length();
    int32_t trackStart = StartButtons() * bs;
    int32_t trackEnd = length - EndButtons() * bs;
    int32_t thumb = ThumbLength();
    switch (Part) {
    case sbpLeftArrow:
        return FParts.ShowLeftArrows ? Along(0, bs) : TRect{};
    case sbpLeftSndArrow:
        return FParts.ShowLeftArrows && FParts.SecondaryButtons ? Along(bs, 2 * bs) : TRect{};
    case sbpRightArrow:
        return FParts.ShowRightArrows ? Along(length - bs, length) : TRect{};
    case sbpRightSndArrow:
        return FParts.ShowRightArrows && FParts.SecondaryButtons ? Along(length - 2 * bs, length - bs)
                                                                 : TRect{};
    case sbpLeftTop:
        return thumb > 0 ? Along(trackStart, FInput.ThumbPos) : TRect{};
    case sbpThumb:
        return thumb > 0 ? Along(FInput.ThumbPos, FInput.ThumbPos + thumb) : TRect{};
    case sbpRightBottom:
        return thumb > 0 ? Along(FInput.ThumbPos + thumb, trackEnd) : Along(trackStart, trackEnd);
    default:
        return {};
    }
}

TClScrollBarPart TCustomClScrollBar::GetHitTest(int32_t X, int32_t Y) {
    TClScrollBarPart part = sbpNowhere;
    bool defaultTest = true;
    TriggerHitTestEvent(X, Y, part, defaultTest);
    if (!defaultTest) return part;
    int32_t c = AlongOf(X, Y);
    int32_t d = FParts.Kind == sbHorizontal ? Y : X;
    int32_t length = Length();
    if (d < 0 || d >= Thickness() || c < 0 || c >= length) return sbpNowhere;
    // The parts as they are drawn: each button bs long from its end of the bar.
    int32_t b = ButtonLength();
    if (FParts.ShowLeftArrows && c < b) return sbpLeftArrow;
    if (FParts.ShowRightArrows && c >= length - b) return sbpRightArrow;
    if (FParts.SecondaryButtons) {
        if (FParts.ShowLeftArrows && c < 2 * b) return sbpLeftSndArrow;
        if (FParts.ShowRightArrows && c >= length - 2 * b) return sbpRightSndArrow;
    }
    if (c < FInput.ThumbPos) return sbpLeftTop;
    if (c >= FInput.ThumbPos + ThumbLength()) return sbpRightBottom;
    return sbpThumb;
}

bool TCustomClScrollBar::LeftBtnsEnabled() const {
    return FRange.Position > FRange.Min && FRange.Max - FRange.Min >= FRange.Page;
}

bool TCustomClScrollBar::RightBtnsEnabled() const {
    if (FRange.Max - FRange.Min < FRange.Page) return false;
    return FParts.AltDisablingArrows ? FRange.Position < FRange.Max - FRange.Page + 1
                                     : FRange.Position < FRange.Max;
}

// ----- Repainting ------------------------------------------------------------------------------------

void TCustomClScrollBar::InvalidateBar() {
    if (HandleAllocated()) Invalidate();
}

void TCustomClScrollBar::Changed() {
    if (!Ready()) return;
    AdjustThumbPos();
    Invalidate();
}

void TCustomClScrollBar::InvalidateTrack() {
    if (!HandleAllocated()) return;
    int32_t bs = ButtonLength();
    TRect r = GetClientRect();
    if (FParts.Kind == sbHorizontal) {
        r.Left += StartButtons() * bs;
        r.Right -= EndButtons() * bs;
    } else {
        r.Top += StartButtons() * bs;
        r.Bottom -= EndButtons() * bs;
    }
    Windows::InvalidateRect(GetHandle(), &r, false);
}

// ----- The model -------------------------------------------------------------------------------------

void TCustomClScrollBar::SetKind(TScrollBarKind Value) {
    if (Value == FParts.Kind) return;
    FParts.Kind = Value;
    if (IsLoading()) return;
    SetBounds(GetLeft(), GetTop(), GetHeight(), GetWidth());
    if (!HandleAllocated()) return;
    if (FParts.UseSystemMetrics) {
        ApplySystemMetrics();
        AdjustThumbPos();
        Invalidate();
    } else {
        Changed();
    }
}

void TCustomClScrollBar::SetMin(int32_t Value) {
    if (Value == FRange.Min) return;
    FRange.Min = Value;
    if (!IsLoading()) {
        if (FRange.Min >= FRange.Max) FRange.Max = FRange.Min;
        FRange.Page = std::min(FRange.Page, FRange.Max - FRange.Min + 1);
        AdjustThumbPos();
    }
    if (FRange.Position < FRange.Min)
        SetPosition(FRange.Min);
    else
        Changed();
}

void TCustomClScrollBar::SetMax(int32_t Value) {
    if (Value == FRange.Max) return;
    FRange.Max = Value;
    if (!IsLoading()) {
        if (FRange.Max < FRange.Min) FRange.Max = FRange.Min;
        FRange.Page = std::min(FRange.Page, FRange.Max - FRange.Min + 1);
        AdjustThumbPos();
    }
    if (FRange.Position > FRange.Max)
        SetPosition(FRange.Max);
    else
        Changed();
}

void TCustomClScrollBar::SetPage(int32_t Value) {
    if (Value == FRange.Page || Value < 0) return;
    FRange.Page = Value;
    // The thumb is placed for the new page at once, so that the next press finds it where it is drawn.
    AdjustThumbPos();
    if (Ready()) Invalidate();
}

void TCustomClScrollBar::SetPosition(int32_t Value) {
    if (Value == FRange.Position) return;
    int32_t old = FRange.Position;
    if (IsLoading()) {
        FRange.Position = Value;
    } else {
        FRange.Position = std::clamp(Value, FRange.Min, std::max(FRange.Min, FRange.Max));
        AdjustThumbPos();
        if (HandleAllocated() && FRange.Position != old) {
            auto inner = [this](int32_t P) { return P >= FRange.Min + 1 && P <= FRange.Max - 1; };
            if (FParts.NoDisableButtons || inner(old) == inner(FRange.Position))
                InvalidateTrack();
            else
                Invalidate();
        }
    }
    // The change is reported with the position asked for; the answers do not matter here.
    int32_t requested = Value;
    bool doChange = true;
    TriggerScrollEvent(escPosition, requested, doChange);
}

void TCustomClScrollBar::SetSecondaryButtons(bool Value) {
    if (Value == FParts.SecondaryButtons) return;
    FParts.SecondaryButtons = Value;
    Changed();
}

void TCustomClScrollBar::SetSecondBtnKind(TClSecButtonsKind Value) {
    if (Value == FParts.SecondBtnKind) return;
    FParts.SecondBtnKind = Value;
    if (FParts.SecondaryButtons && Ready()) Invalidate();
}

void TCustomClScrollBar::SetShowLeftArrows(bool Value) {
    if (Value == FParts.ShowLeftArrows) return;
    FParts.ShowLeftArrows = Value;
    Changed();
}

void TCustomClScrollBar::SetShowRightArrows(bool Value) {
    if (Value == FParts.ShowRightArrows) return;
    FParts.ShowRightArrows = Value;
    Changed();
}

void TCustomClScrollBar::SetThumbMode(TClScrollThumbMode Value) {
    if (Value == FParts.ThumbMode) return;
    FParts.ThumbMode = Value;
    if (Value == etmFixed && FParts.UseSystemMetrics)
        FParts.ThumbSize = Windows::GetSystemMetrics(FParts.Kind == sbHorizontal ? SM_CXHTHUMB : SM_CYVTHUMB);
    Changed();
}

void TCustomClScrollBar::SetThumbSize(int32_t Value) {
    if (Value == FParts.ThumbSize || Value <= 0) return;
    FParts.ThumbSize = Value;
    Changed();
}

void TCustomClScrollBar::SetMinThumbSize(int32_t Value) {
    if (Value == FParts.MinThumbSize || Value <= 0) return;
    FParts.MinThumbSize = Value;
    if (FParts.ThumbMode == etmAuto) Changed();
}

void TCustomClScrollBar::SetButtonSize(int32_t Value) {
    if (Value == FParts.ButtonSize || Value <= 0) return;
    if (HandleAllocated() && Length() < 2 * Value) return;
    FParts.ButtonSize = Value;
    Changed();
}

void TCustomClScrollBar::ApplySystemMetrics() {
    int32_t arrowWidth, arrowHeight;
    SIZE size{0, 0};
    if (IsThemeApplied() && Cluxtheme::GetThemePartSize &&
        Cluxtheme::GetThemePartSize(GetTheme(), nullptr, Cltmschema::SBP_ARROWBTN, Cltmschema::ABS_LEFTNORMAL,
                                    nullptr, TS_TRUE, &size) == S_OK) {
        arrowWidth = size.cx;
        arrowHeight = size.cy;
    } else if (FParts.Kind == sbHorizontal) {
        arrowWidth = Windows::GetSystemMetrics(SM_CXHSCROLL);
        arrowHeight = Windows::GetSystemMetrics(SM_CXVSCROLL);
    } else {
        arrowWidth = Windows::GetSystemMetrics(SM_CYHSCROLL);
        arrowHeight = Windows::GetSystemMetrics(SM_CYVSCROLL);
    }
    if (FParts.Kind == sbHorizontal) {
        FParts.ButtonSize = arrowWidth;
        SetHeight(arrowHeight);
    } else {
        FParts.ButtonSize = arrowHeight;
        SetWidth(arrowWidth);
    }
}

void TCustomClScrollBar::SetUseSystemMetrics(bool Value) {
    if (Value == FParts.UseSystemMetrics) return;
    FParts.UseSystemMetrics = Value;
    if (IsLoading() || !Value) return;
    ApplySystemMetrics();
    if (HandleAllocated()) {
        AdjustThumbPos();
        Invalidate();
    }
}

void TCustomClScrollBar::SetNoDisableButtons(bool Value) {
    if (Value == FParts.NoDisableButtons) return;
    FParts.NoDisableButtons = Value;
    InvalidateBar();
}

void TCustomClScrollBar::SetAltDisablingArrows(bool Value) {
    if (Value == FParts.AltDisablingArrows) return;
    FParts.AltDisablingArrows = Value;
    InvalidateBar();
}

// ----- Look ------------------------------------------------------------------------------------------

void TCustomClScrollBar::SetFlat(bool Value) {
    if (Value == FLook.Flat) return;
    FLook.Flat = Value;
    if (Ready()) Invalidate();
}

void TCustomClScrollBar::SetActiveFlat(bool Value) {
    if (Value == FLook.ActiveFlat) return;
    FLook.ActiveFlat = Value;
    if (FInput.MouseInControl || (HandleAllocated() && Focused())) InvalidateBar();
}

void TCustomClScrollBar::SetOwnerDraw(bool Value) {
    if (Value == FLook.OwnerDraw) return;
    FLook.OwnerDraw = Value;
    InvalidateBar();
}

void TCustomClScrollBar::SetBlendBackground(bool Value) {
    if (Value == FLook.BlendBackground) return;
    FLook.BlendBackground = Value;
    InvalidateBar();
}

void TCustomClScrollBar::SetSystemBkColor(bool Value) {
    if (Value == FLook.SystemBkColor) return;
    FLook.SystemBkColor = Value;
    InvalidateBar();
}

void TCustomClScrollBar::SetDrawFrames(bool Value) {
    if (Value == FLook.DrawFrames) return;
    FLook.DrawFrames = Value;
    if (!Value) FLook.DrawArrowFrames = false;
    InvalidateBar();
}

void TCustomClScrollBar::SetDrawArrowFrames(bool Value) {
    if (Value == FLook.DrawArrowFrames) return;
    FLook.DrawArrowFrames = Value;
    InvalidateBar();
}

void TCustomClScrollBar::SetThinFrames(bool Value) {
    if (Value == FLook.ThinFrames) return;
    FLook.ThinFrames = Value;
    InvalidateBar();
}

void TCustomClScrollBar::SetDrawBars(bool Value) {
    if (Value == FLook.DrawBars) return;
    FLook.DrawBars = Value;
    InvalidateBar();
}

void TCustomClScrollBar::SetNoSunkenThumb(bool Value) {
    if (Value == FLook.NoSunkenThumb) return;
    FLook.NoSunkenThumb = Value;
    if (FInput.Pressed && FInput.PressedPart == sbpThumb) InvalidateBar();
}

void TCustomClScrollBar::SetBarOffset(uint32_t Value) {
    if (Value == FLook.BarOffset) return;
    FLook.BarOffset = Value;
    InvalidateBar();
}

void TCustomClScrollBar::SetBarColor(TColor Value) {
    if (Value == FLook.BarColor) return;
    FLook.BarColor = Value;
    InvalidateBar();
}

void TCustomClScrollBar::SetArrowColor(TColor Value) {
    if (Value == FLook.ArrowColor) return;
    FLook.ArrowColor = Value;
    InvalidateBar();
}

void TCustomClScrollBar::SetArrowHotTrackColor(TColor Value) {
    if (Value == FLook.ArrowHotTrackColor) return;
    FLook.ArrowHotTrackColor = Value;
    InvalidateBar();
}

TColor TCustomClScrollBar::ShadowColor() const {
    TColor color = GetColor();
    if (color == clBtnFace) return clBtnShadow;
    int32_t hls = Clvclutils::RGBtoHLS(TColor(Graphics::ColorToRGB(color)));
    int32_t l = (hls >> 8) & 0xFF;
    return Clvclutils::HLStoRGB((hls & ~0xFF00) | (std::min(255, l - l / 4) << 8));
}

TColor TCustomClScrollBar::LighterColor() const {
    TColor color = GetColor();
    if (color == clBtnFace) return clBtnHighlight;
    int32_t hls = Clvclutils::RGBtoHLS(TColor(Graphics::ColorToRGB(color)));
    int32_t l = (hls >> 8) & 0xFF;
    return Clvclutils::HLStoRGB((hls & ~0xFF00) | (std::min(255, l + l / 4) << 8));
}

void TCustomClScrollBar::RebuildBackground() {
    TSharedPattern& pattern = Pattern();
    if (!pattern.Bitmap) return;
    if (pattern.Keeper && pattern.Keeper != this) return;
    pattern.Keeper = this;
    COLORREF face = Graphics::ColorToRGB(GetColor());
    COLORREF light = Graphics::ColorToRGB(LighterColor());
    TCanvas* canvas = pattern.Bitmap->GetCanvas();
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            canvas->SetPixel(x, y, TColor((x + y) % 2 ? face : light));
}

// ----- Image form ------------------------------------------------------------------------------------

void TCustomClScrollBar::SetImageForm(TCustomClImageForm* Value) {
    if (Value == FImageForm) return;
    Climgfrm::Relink(FImageForm, Value, FImageFormLink.get(), this);
    if (!ComponentState().Contains(csDestroying)) InvalidateBar();
}

void TCustomClScrollBar::ImageFormChange(TObject*) {
    InvalidateBar();
}

void TCustomClScrollBar::Notification(TComponent* AComponent, TOperation Operation) {
    TClXPThemedControl::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent && AComponent == FImageForm) {
        SetImageForm(nullptr);
        InvalidateBar();
    }
}

// ----- Scroll information ----------------------------------------------------------------------------

int32_t TCustomClScrollBar::SetScrollInfo(const SCROLLINFO& Info, bool Redraw) {
    if (Info.cbSize < ScrollInfoSize) return FRange.Position;
    bool taken = false;
    bool repaint = false;
    bool page = (Info.fMask & SIF_PAGE) != 0;
    if (Info.fMask & SIF_RANGE) {
        if (Info.nMin <= Info.nMax) {
            repaint = true;
            if (Info.fMask & SIF_POS) {
                FRange.Position = Info.nPos >= Info.nMin && Info.nPos <= Info.nMax ? Info.nPos : Info.nMax;
                taken = true;
            } else {
                taken = FRange.Position >= Info.nMin && FRange.Position <= Info.nMax;
            }
            if (taken) {
                FRange.Min = Info.nMin;
                FRange.Max = Info.nMax;
                if (page) FRange.Page = static_cast<int32_t>(Info.nPage);
            }
        }
    } else if (Info.fMask & SIF_POS) {
        if (Info.nPos >= FRange.Min && Info.nPos <= FRange.Max) {
            if (page) FRange.Page = static_cast<int32_t>(Info.nPage);
            FRange.Position = Info.nPos;
            taken = true;
        }
    } else if (page) {
        FRange.Page = static_cast<int32_t>(Info.nPage);
        taken = true;
    }
    // A drag in progress keeps its thumb where the mouse holds it.
    if (!(FInput.Pressed && FInput.PressedPart == sbpThumb)) AdjustThumbPos();
    if (Redraw && (taken || repaint) && HandleAllocated()) Invalidate();
    return FRange.Position;
}

bool TCustomClScrollBar::GetScrollInfo(SCROLLINFO& Info) const {
    if (Info.cbSize < ScrollInfoSize) return false;
    if (Info.fMask & SIF_PAGE) Info.nPage = static_cast<UINT>(FRange.Page);
    if (Info.fMask & SIF_POS) Info.nPos = FRange.Position;
    if (Info.fMask & SIF_TRACKPOS) Info.nTrackPos = UpdateThumbPos();
    if (Info.fMask & SIF_RANGE) {
        Info.nMin = FRange.Min;
        Info.nMax = FRange.Max;
    }
    return true;
}

void TCustomClScrollBar::SBMSetScrollInfo(TMessage& Message) {
    const auto* info = reinterpret_cast<const SCROLLINFO*>(Message.LParam);
    Message.Result = info ? SetScrollInfo(*info, Message.WParam != 0) : FRange.Position;
}

void TCustomClScrollBar::SBMGetScrollInfo(TMessage& Message) {
    auto* info = reinterpret_cast<SCROLLINFO*>(Message.LParam);
    Message.Result = info && GetScrollInfo(*info) ? -1 : 0;
}

// ----- Events ----------------------------------------------------------------------------------------

void TCustomClScrollBar::TriggerScrollEvent(TClScrollCode ScrollCode, int32_t& ScrollPos, bool& DoChange) {
    DoChange = true;
    if (FEvents.OnScroll) FEvents.OnScroll(this, ScrollCode, ScrollPos, DoChange);
}

void TCustomClScrollBar::TriggerChangeEvent() {
    if (FEvents.OnChange) FEvents.OnChange(this);
}

void TCustomClScrollBar::TriggerScrollHintNeededEvent(int32_t TrackPosition, WideString& Hint) {
    if (FEvents.OnScrollHintNeeded) FEvents.OnScrollHintNeeded(this, TrackPosition, Hint);
}

void TCustomClScrollBar::TriggerHitTestEvent(int32_t X, int32_t Y, TClScrollBarPart& Part,
                                             bool& DefaultTest) {
    DefaultTest = true;
    if (FEvents.OnHitTest) FEvents.OnHitTest(this, X, Y, Part, DefaultTest);
}

// ----- Messages --------------------------------------------------------------------------------------

void TCustomClScrollBar::WMEraseBkgnd(TMessage& Message) {
    Message.Result = 1;
}

void TCustomClScrollBar::WMGetDlgCode(TMessage& Message) {
    InheritedMessage(Message);
    // Arrows only: the dialog keys (Tab and the others) stay with the dialog manager.
    Message.Result = DLGC_WANTARROWS;
}

void TCustomClScrollBar::WMWindowPosChanged(TMessage& Message) {
    InheritedMessage(Message);
    Perform(Climgfrm::IFMRepaintChildren, 0, 0);
}

void TCustomClScrollBar::IFMRepaintChildren(TMessage& Message) {
    Message.Result = Windows::DefWindowProc(GetHandle(), Message.Msg, Message.WParam, Message.LParam);
    InvalidateBar();
    for (int i = 0; i < GetControlCount(); ++i)
        if (auto* child = dynamic_cast<TWinControl*>(GetControls(i)); child && child->HandleAllocated())
            child->Perform(Message.Msg, Message.WParam, Message.LParam);
}

void TCustomClScrollBar::WMSysColorChange(TMessage& Message) {
    InheritedMessage(Message);
    RebuildBackground();
}

void TCustomClScrollBar::CMColorChanged(TMessage& Message) {
    InheritedMessage(Message);
    if (FLook.BlendBackground) RebuildBackground();
    InvalidateBar();
}

void TCustomClScrollBar::CMEnabledChanged(TMessage& Message) {
    InheritedMessage(Message);
    // A disabled bar shows no thumb and disabled arrows, themed or not.
    InvalidateBar();
}

void TCustomClScrollBar::CMEnter(TMessage& Message) {
    InheritedMessage(Message);
    if ((FLook.Flat && !FLook.ActiveFlat) || IsThemeApplied()) InvalidateBar();
}

void TCustomClScrollBar::CMExit(TMessage& Message) {
    InheritedMessage(Message);
    if ((FLook.Flat && !FLook.ActiveFlat) || IsThemeApplied()) InvalidateBar();
}

// ----- The Unicode hint ------------------------------------------------------------------------------

void TCustomClScrollBar::SetHint(const WideString& Value) {
    FHints.WideHint = Value;
    TClXPThemedControl::SetHint(Clstrutils::CreateUnicodeHintString(Value));
}

void TCustomClScrollBar::CMHintShow(TCMHintShow& Message) {
    InheritedMessage(Message.Message);
    THintInfo* info = Message.HintInfo();
    if (!info) return;
    if (FHints.WideHint.empty()) {
        info->HintStr.clear();
        return;
    }
    // The framework chose the short part of the ANSI hint, or the whole.
    bool shortPart = info->HintStr == Controls::GetShortHint(TClXPThemedControl::GetHint());
    info->HintStr = Clstrutils::CreateUnicodeHintString(shortPart ? Clvclutils::GetShortHintW(FHints.WideHint)
                                                                  : FHints.WideHint);
}

// ----- Styles ----------------------------------------------------------------------------------------

TClScrollBarStyles::TClScrollBarStyles(TCustomClScrollBar* AScrollBar, TControl* AControl)
    : FScrollBar(AScrollBar), FControl(AControl) {
    if (!AScrollBar || !AControl)
        throw Exception("No scrollbar specified when attempting to create TClScrollBarStyles instance");
    SetUseSystemMetrics(true);
}

void TClScrollBarStyles::Assign(TPersistent* Source) {
    auto* source = dynamic_cast<TClScrollBarStyles*>(Source);
    if (!source) {
        TPersistent::Assign(Source);
        return;
    }
    SetActiveFlat(source->GetActiveFlat());
    SetBlendBackground(source->GetBlendBackground());
    SetColor(source->GetColor());
    SetFlat(source->GetFlat());
    SetMinThumbSize(source->GetMinThumbSize());
    SetOwnerDraw(source->GetOwnerDraw());
    SetSecondaryButtons(source->GetSecondaryButtons());
    SetSecondBtnKind(source->GetSecondBtnKind());
    SetShowTrackHint(source->GetShowTrackHint());
    SetThumbMode(source->GetThumbMode());
    SetThumbSize(source->GetThumbSize());
}

int32_t TClScrollBarStyles::GetWidth() const {
    return FScrollBar->GetKind() == sbHorizontal ? FScrollBar->GetHeight() : FScrollBar->GetWidth();
}

void TClScrollBarStyles::SetUseSystemMetrics(bool Value) {
    if (Value == FScrollBar->GetUseSystemMetrics()) return;
    FScrollBar->SetUseSystemMetrics(Value);
    Changed();
}

void TClScrollBarStyles::SetWidth(int32_t Value) {
    if (FScrollBar->GetUseSystemMetrics() && !FControl->ComponentState().Contains(csLoading)) {
        // At run time the system's thickness stays; switching the metrics off and on reads it again.
        SetUseSystemMetrics(false);
        SetUseSystemMetrics(true);
    } else if (FScrollBar->GetKind() == sbHorizontal) {
        FScrollBar->SetHeight(Value);
    } else {
        FScrollBar->SetWidth(Value);
    }
    Changed();
}
