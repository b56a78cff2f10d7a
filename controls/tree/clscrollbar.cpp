// The scroll bar: construction, the model (range, page, position) with its geometry, the options, the
// scroll-information messages, the shared background pattern, the image form link, the Unicode hint,
// and the styles object through which a host publishes its bar. Input is in clscrollbar_input.cpp,
// painting in clscrollbar_paint.cpp.
#include "controls/tree/clscrollbar.h"

#include "controls/foundation/clhintwnd.h"
#include "controls/foundation/climgfrm.h"
#include "controls/foundation/clstrutils.h"
#include "controls/foundation/cltmschema.h"
#include "controls/foundation/cluxtheme.h"
#include "controls/foundation/clvclutils.h"
#include "platform/gui/extctrls.h"
#include "platform/gui/gdi.h"

#include <algorithm>

// Holds a bar's range, page and position and turns them into pixels along its length. The setters
// correct and store a value, then call AdjustThumbPos, which derives FThumbPos from the model;
// PartRect and GetHitTest read that result, and UpdateThumbPos converts it back to a position.
// While the bar or its owner is loading, the range setters skip their corrections, and Loaded
// makes them once at the end. The bars share one background bitmap, counted by the constructor and
// destructor. TClScrollBarStyles keeps no copy of the settings handled here: it forwards them to
// the bar it was given.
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
    // Null before the first bar is constructed and again after the last one is destroyed.
    std::unique_ptr<TBitmap> Bitmap;
    // The number of living bars: raised at the end of construction, lowered in the destructor.
    int32_t Users = 0;
    // Not owned, and used here just for comparing addresses. The destructor clears it, so a later
    // bar allocated at the same address is not mistaken for the keeper.
    const TCustomClScrollBar* Keeper = nullptr;
};

// The static is built on the first call, so a bar constructed during another unit's start-up still
// finds it ready.
TSharedPattern& Pattern() {
    static TSharedPattern pattern;
    return pattern;
}

} // namespace

namespace Clscrollbar {

// The result is borrowed and null while no bar exists; it must not be kept beyond the life of the
// last bar.
TBitmap* BlendPattern() {
    return Pattern().Bitmap.get();
}

// Equals the number of bars alive, since each one counts itself in its constructor and out in its
// destructor.
int32_t BlendPatternUsers() {
    return Pattern().Users;
}

} // namespace Clscrollbar

// The table is chained to the themed base class's table. A handler named here takes the message
// over, so one that still needs the base behaviour has to call InheritedMessage itself, as
// WMGetDlgCode does and WMEraseBkgnd does not.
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

// Publishes the properties on top of those of TCustomControl, which is named as the parent entry
// here. Hint is registered with explicit accessors so that it goes through this class's
// wide-string SetHint. ButtonSize and ImageForm carry no default value.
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
                                  KELVOR_PROPERTY(P, UseXPThemes).SetDefault(1)},
                                 TypInfo::ComponentFactory<TClScrollBar>());
    return info;
}

// Unlike the bar's own table, this one registers no factory: a styles object cannot exist without
// the bar and the control that its constructor demands.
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
    // The bar keeps its own face colour instead of following its parent's.
    SetParentColor(false);
    SetColor(clBtnFace);
    // Created without an owner component, because the unique_ptr alone decides when the timer is
    // freed.
    FScrollTimer = std::make_unique<TTimer>(nullptr);
    // The timer stays quiet until scrolling input needs it; its handler reaches into this object.
    FScrollTimer->SetEnabled(false);
    FScrollTimer->SetOnTimer([this](TObject* Sender) { ScrollTimerTick(Sender); });
    SetWidth(121);
    // Only the frame: the bar captures the mouse itself, raises no clicks and takes a double click as
    // a second press.
    SetControlStyle(TControlStyle{csFramed});
    SetHeight(Windows::GetSystemMetrics(SM_CYHSCROLL));
    SetTabStop(true);
    SetCtl3D(false);
    // When this changes the flag, the button size and thickness are measured at once, unless the
    // owner is still loading; then the flag alone is stored and Loaded does the measuring.
    SetUseSystemMetrics(true);
    FImageFormLink = std::make_unique<TImgFormChangeLink>();
    FImageFormLink->SetOnChange([this](TObject* Sender) { ImageFormChange(Sender); });
    TSharedPattern& pattern = Pattern();
    if (!pattern.Bitmap) {
        pattern.Bitmap = std::make_unique<TBitmap>();
        // An even edge lets the two-colour checker run on without a seam where copies of the tile
        // meet.
        pattern.Bitmap->SetSize(8, 8);
        pattern.Keeper = this;
    }
    ++pattern.Users;
    // Draws the pattern if this bar is its keeper or nobody is; for a bar created while another is
    // keeper it does nothing.
    RebuildBackground();
}

TCustomClScrollBar::~TCustomClScrollBar() {
    TSharedPattern& pattern = Pattern();
    // Giving up the role lets the next bar that rebuilds the pattern become its keeper.
    if (pattern.Keeper == this) pattern.Keeper = nullptr;
    // The pattern stays while other bars paint with it.
    if (--pattern.Users == 0) pattern.Bitmap.reset();
    // The timer goes before the other members because its handler calls a method of this bar.
    FScrollTimer.reset();
    FHintWnd.reset();
    // Must come before the link is freed: SetImageForm hands the link's address to the form to
    // unregister it. Reversed, the form would keep a pointer to a deleted link.
    SetImageForm(nullptr);
    FImageFormLink.reset();
}

// The owner is asked as well because a bar that a host creates in code is not itself read from a
// stream, yet receives values while the host is. Just the direct owner is looked at, not the
// owners above it.
bool TCustomClScrollBar::IsLoading() const {
    if (ComponentState().Contains(csLoading)) return true;
    TComponent* owner = Owner();
    return owner && owner->ComponentState().Contains(csLoading);
}

// Makes the corrections the setters left out during loading, when a value could arrive before the
// one that limits it. The order matters: the range first, then the page cut to the range, then the
// position, since std::clamp requires FMin not to exceed FMax. A page of 500 on 0..100 becomes
// 101.
void TCustomClScrollBar::Loaded() {
    TClXPThemedControl::Loaded();
    if (FMin >= FMax) FMax = FMin;
    FPage = std::min(FPage, FMax - FMin + 1);
    FPosition = std::clamp(FPosition, FMin, FMax);
    // SetUseSystemMetrics stores the flag without measuring while loading, so the measuring is
    // done here.
    if (FUseSystemMetrics) ApplySystemMetrics();
    AdjustThumbPos();
    if (HandleAllocated()) Invalidate();
}

// A thumb placed before the window existed may rest on another client size; with the window there
// it is placed again.
void TCustomClScrollBar::CreateWnd() {
    TClXPThemedControl::CreateWnd();
    AdjustThumbPos();
}

// Without a window nothing is computed, as CreateWnd places the thumb later.
void TCustomClScrollBar::Resize() {
    TClXPThemedControl::Resize();
    if (!HandleAllocated()) return;
    AdjustThumbPos();
    Invalidate();
}

// Passes the design state on to bars this one owns as components, and through them to the bars
// they own. Components of other classes are left as they are.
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

// The client size along the scrolling direction. Together with Thickness it lets the rest of the
// geometry be written once for both orientations.
int32_t TCustomClScrollBar::Length() const {
    TPoint e = ClientExtent();
    return FKind == sbHorizontal ? e.X : e.Y;
}

int32_t TCustomClScrollBar::Thickness() const {
    TPoint e = ClientExtent();
    return FKind == sbHorizontal ? e.Y : e.X;
}

// A second button exists just beside a shown arrow, so hiding the arrows at this end removes both
// and gives 0.
int32_t TCustomClScrollBar::StartButtons() const {
    return FShowLeftArrows ? (FSecondaryButtons ? 2 : 1) : 0;
}

int32_t TCustomClScrollBar::EndButtons() const {
    return FShowRightArrows ? (FSecondaryButtons ? 2 : 1) : 0;
}

// With system metrics on, the size is asked for on each call and FButtonSize is not consulted.
int32_t TCustomClScrollBar::NominalButtonSize() const {
    if (FUseSystemMetrics)
        return Windows::GetSystemMetrics(FKind == sbHorizontal ? SM_CXHSCROLL : SM_CYVSCROLL);
    return FButtonSize;
}

// All buttons shrink alike when they do not fit. Four buttons of 17 need 68 pixels; on a bar 60
// long each gets 60 / 4 = 15. With no buttons the product is 0, which fits, so the division by
// zero is not reached.
int32_t TCustomClScrollBar::ButtonLength() const {
    int32_t buttons = StartButtons() + EndButtons();
    int32_t nominal = NominalButtonSize();
    int32_t length = Length();
    return buttons * nominal <= length ? nominal : length / buttons;
}

// What the buttons leave over: a bar 121 long with two buttons of 17 has a track of 87. When the
// buttons had to shrink, just the remainder of the division is left, so 62 pixels with four
// buttons of 15 give 2.
int32_t TCustomClScrollBar::TrackLength() const {
    return Length() - (StartButtons() + EndButtons()) * ButtonLength();
}

// The system's thumb size wins over the stored one when both system metrics and the fixed mode are
// on.
int32_t TCustomClScrollBar::FixedThumbSize() const {
    if (FUseSystemMetrics && FThumbMode == etmFixed)
        return Windows::GetSystemMetrics(FKind == sbHorizontal ? SM_CXHTHUMB : SM_CYVTHUMB);
    return FThumbSize;
}

// Reports the fixed size even in automatic mode; the length actually used comes from ThumbLength.
int32_t TCustomClScrollBar::GetThumbSize() const {
    return FixedThumbSize();
}

// The thumb takes the share of the track that the page takes of the range. On 0..100 with page 14
// and a track of 87 that is 14 * 87 / 101, rounded to 12. A page of 0 gives the system's thumb
// size, and a page larger than FMax - FMin, or a range of one value, fills the track.
int32_t TCustomClScrollBar::GetAutoThumbSize() const {
    int32_t track = TrackLength();
    if (track < 0) return 0;
    int32_t range = FMax - FMin;
    int32_t size;
    if (FPage == 0)
        size =
            range >= 1 ? Windows::GetSystemMetrics(FKind == sbHorizontal ? SM_CXHTHUMB : SM_CYVTHUMB) : track;
    else
        size = range >= 1 && range >= FPage ? Windows::MulDiv(FPage, track, range + 1) : track;
    size = std::max(size, FMinThumbSize);
    // Zero means that no thumb is shown: if the minimum is 4 and the track is 3 pixels, the thumb
    // is dropped rather than squeezed.
    return size > track ? 0 : size;
}

// The one place that chooses between the modes. Placement, hit testing and part rectangles all
// take the length from here, so they agree on it.
int32_t TCustomClScrollBar::ThumbLength() const {
    return FThumbMode == etmAuto ? GetAutoThumbSize() : FixedThumbSize();
}

// Maps the position onto the pixels the thumb can travel. With a bar 121 long, buttons of 17,
// range 0..100, page 14 and a thumb of 12, position 50 gives 75 * 50 / 87, rounded to 43, so
// FThumbPos is 17 + 43 = 60. Positions beyond 87, the last one with a full page, are treated as
// 87, and the thumb then ends at pixel 104, where the right button starts. It must be run after
// any change of range, page, position, size or buttons.
void TCustomClScrollBar::AdjustThumbPos() {
    int32_t bs = ButtonLength();
    int32_t start = StartButtons() * bs;
    int32_t thumb = ThumbLength();
    int32_t track = TrackLength();
    int32_t range = FMax - FMin;
    if (thumb + (StartButtons() + EndButtons()) * bs < Length() && FMax >= FMin) {
        // A page covering the whole range gives a zero divisor; MulDiv answers -1 and the thumb stays
        // at the start.
        int32_t at = Windows::MulDiv(track - thumb, std::min(FMax - FPage + 1, FPosition) - FMin,
                                     (range + 1) - std::min(FPage, range + 1));
        // The lower bound also turns MulDiv's -1 for a zero divisor into the start of the track.
        FThumbPos = start + std::max(0, at);
    } else {
        // Taken when the thumb has no room to move, or when the range is still inverted during
        // loading.
        FThumbPos = start;
    }
}

// The reverse of AdjustThumbPos; it returns a position and changes nothing. For a thumb at 60,
// with 17 before the track and 75 pixels of travel, 43 * 87 / 75 rounds to 50. Where there are
// more positions than pixels, some positions cannot be reached this way.
int32_t TCustomClScrollBar::UpdateThumbPos() const {
    int32_t room = TrackLength() - ThumbLength();
    // A thumb that fills the track can stand for nothing but the start.
    if (room <= 0) return FMin;
    int32_t range = FMax - FMin;
    return FMin + Windows::MulDiv(FThumbPos - StartButtons() * ButtonLength(),
                                  (range + 1) - std::min(FPage, range + 1), room);
}

// The rectangle from A up to but not including B along the bar, across its full thickness.
TRect TCustomClScrollBar::Along(int32_t A, int32_t B) const {
    TPoint e = ClientExtent();
    return FKind == sbHorizontal ? TRect{A, 0, B, e.Y} : TRect{0, A, e.X, B};
}

// Relies on FThumbPos being current. A part that is not shown gives an empty rectangle.
TRect TCustomClScrollBar::PartRect(TClScrollBarPart Part) const {
    int32_t bs = ButtonLength();
    int32_t length = Length();
    int32_t trackStart = StartButtons() * bs;
    int32_t trackEnd = length - EndButtons() * bs;
    int32_t thumb = ThumbLength();
    switch (Part) {
    case sbpLeftArrow:
        return FShowLeftArrows ? Along(0, bs) : TRect{};
    case sbpLeftSndArrow:
        return FShowLeftArrows && FSecondaryButtons ? Along(bs, 2 * bs) : TRect{};
    case sbpRightArrow:
        return FShowRightArrows ? Along(length - bs, length) : TRect{};
    case sbpRightSndArrow:
        return FShowRightArrows && FSecondaryButtons ? Along(length - 2 * bs, length - bs) : TRect{};
    case sbpLeftTop:
        return thumb > 0 ? Along(trackStart, FThumbPos) : TRect{};
    case sbpThumb:
        return thumb > 0 ? Along(FThumbPos, FThumbPos + thumb) : TRect{};
    case sbpRightBottom:
        // Without a thumb this part takes the whole track and sbpLeftTop is empty, so the page
        // area is still covered once.
        return thumb > 0 ? Along(FThumbPos + thumb, trackEnd) : Along(trackStart, trackEnd);
    default:
        return {};
    }
}

// The event handler is asked first. If it clears the default test, its part is returned unchecked,
// even for a point outside the bar.
TClScrollBarPart TCustomClScrollBar::GetHitTest(int32_t X, int32_t Y) {
    TClScrollBarPart part = sbpNowhere;
    bool defaultTest = true;
    TriggerHitTestEvent(X, Y, part, defaultTest);
    if (!defaultTest) return part;
    int32_t c = AlongOf(X, Y);
    int32_t d = FKind == sbHorizontal ? Y : X;
    int32_t length = Length();
    if (d < 0 || d >= Thickness() || c < 0 || c >= length) return sbpNowhere;
    // The parts as they are drawn: each button bs long from its end of the bar.
    int32_t b = ButtonLength();
    // The outer arrows are tested before the second ones, so a point that gets as far as the test
    // against 2 * b is already known to lie outside the first button.
    if (FShowLeftArrows && c < b) return sbpLeftArrow;
    if (FShowRightArrows && c >= length - b) return sbpRightArrow;
    if (FSecondaryButtons) {
        if (FShowLeftArrows && c < 2 * b) return sbpLeftSndArrow;
        if (FShowRightArrows && c >= length - 2 * b) return sbpRightSndArrow;
    }
    // The rest is the track, split at the thumb's two ends. With a thumb of 12 at pixel 60, pixel
    // 59 is before it, 60 to 71 are on it and 72 is after it. A thumb of length 0 cannot be hit.
    if (c < FThumbPos) return sbpLeftTop;
    if (c >= FThumbPos + ThumbLength()) return sbpRightBottom;
    return sbpThumb;
}

bool TCustomClScrollBar::LeftBtnsEnabled() const {
    return FPosition > FMin && FMax - FMin >= FPage;
}

bool TCustomClScrollBar::RightBtnsEnabled() const {
    if (FMax - FMin < FPage) return false;
    // The alternative rule stops at the last position that shows a full page, 87 on 0..100 with
    // page 14; the ordinary one lets the arrows go on to 100.
    return FAltDisablingArrows ? FPosition < FMax - FPage + 1 : FPosition < FMax;
}

// ----- Repainting ------------------------------------------------------------------------------------

void TCustomClScrollBar::InvalidateBar() {
    if (HandleAllocated()) Invalidate();
}

// For changes that move the thumb. If the bar is not ready, nothing is done here; CreateWnd and
// Loaded place the thumb on their own.
void TCustomClScrollBar::Changed() {
    if (!Ready()) return;
    AdjustThumbPos();
    Invalidate();
}

// Repaints the track at once and leaves the buttons alone, which suits changes that do not alter
// the look of the arrows. UpdateWindow paints now instead of waiting for the message queue, so the
// thumb keeps up with the scrolling.
void TCustomClScrollBar::UpdateScrollingRegion() {
    if (!HandleAllocated()) return;
    int32_t bs = ButtonLength();
    TRect r = GetClientRect();
    if (FKind == sbHorizontal) {
        r.Left += StartButtons() * bs;
        r.Right -= EndButtons() * bs;
    } else {
        r.Top += StartButtons() * bs;
        r.Bottom -= EndButtons() * bs;
    }
    Windows::InvalidateRect(GetHandle(), &r, false);
    Windows::UpdateWindow(GetHandle());
}

// ----- The model -------------------------------------------------------------------------------------

void TCustomClScrollBar::SetKind(TScrollBarKind Value) {
    if (Value == FKind) return;
    FKind = Value;
    // Bounds being loaded are taken as they come, so they are not swapped.
    if (IsLoading()) return;
    // Width and height change places: a bar of 121 by 17 becomes 17 by 121 with its corner where
    // it was.
    SetBounds(GetLeft(), GetTop(), GetHeight(), GetWidth());
    if (!HandleAllocated()) return;
    if (FUseSystemMetrics) {
        ApplySystemMetrics();
        AdjustThumbPos();
        Invalidate();
    } else {
        Changed();
    }
}

// Raising the minimum pulls the maximum along: a minimum of 150 on 0..100 gives 150..150, and a
// page of 14 becomes 1. During loading these corrections wait for Loaded, because the new maximum
// may not have arrived yet.
void TCustomClScrollBar::SetMin(int32_t Value) {
    if (Value == FMin) return;
    FMin = Value;
    if (!IsLoading()) {
        if (FMin >= FMax) FMax = FMin;
        FPage = std::min(FPage, FMax - FMin + 1);
        AdjustThumbPos();
    }
    // A position left below the range moves up through SetPosition, so changing the minimum can
    // raise a scroll event.
    if (FPosition < FMin)
        SetPosition(FMin);
    else
        Changed();
}

// Here the new value gives way instead: a maximum below the minimum is raised to it, and the
// minimum stays put. The page is cut as in SetMin, and a position above the range comes down
// through SetPosition with its event.
void TCustomClScrollBar::SetMax(int32_t Value) {
    if (Value == FMax) return;
    FMax = Value;
    if (!IsLoading()) {
        if (FMax < FMin) FMax = FMin;
        FPage = std::min(FPage, FMax - FMin + 1);
        AdjustThumbPos();
    }
    if (FPosition > FMax)
        SetPosition(FMax);
    else
        Changed();
}

// A negative page is ignored. A page larger than the range is kept as given; the geometry then
// treats it as covering the whole range.
void TCustomClScrollBar::SetPage(int32_t Value) {
    if (Value == FPage || Value < 0) return;
    FPage = Value;
    // The thumb is placed for the new page at once, so that the next press finds it where it is drawn.
    AdjustThumbPos();
    if (Ready()) Invalidate();
}

// Takes a position from code, limited to the range. Setting the current value again does nothing,
// event included. During loading the value is stored as given, and Loaded limits it once the range
// is complete.
void TCustomClScrollBar::SetPosition(int32_t Value) {
    if (Value == FPosition) return;
    int32_t old = FPosition;
    if (IsLoading()) {
        FPosition = Value;
    } else {
        // The inner maximum keeps the upper limit from falling below the lower one, which
        // std::clamp does not allow.
        FPosition = std::clamp(Value, FMin, std::max(FMin, FMax));
        AdjustThumbPos();
        if (HandleAllocated() && FPosition != old) {
            auto inner = [this](int32_t P) { return P >= FMin + 1 && P <= FMax - 1; };
            // Stepping between an end and the inside of the range changes whether an arrow looks
            // enabled, so the whole bar is repainted. On 0..100 a step from 5 to 6 needs just the
            // track, while a step from 0 to 1 repaints everything.
            if (FNoDisableButtons || inner(old) == inner(FPosition))
                UpdateScrollingRegion();
            else
                Invalidate();
        }
    }
    // The change is reported with the position asked for; the answers do not matter here.
    int32_t requested = Value;
    // The event comes even when the limit left the position unchanged: asking for 200 at position
    // 100 of 0..100 still reports 200. OnChange is not raised from here.
    bool doChange = true;
    TriggerScrollEvent(escPosition, requested, doChange);
}

// The second buttons take their room from the track, so the thumb has to be placed again and not
// just redrawn.
void TCustomClScrollBar::SetSecondaryButtons(bool Value) {
    if (Value == FSecondaryButtons) return;
    FSecondaryButtons = Value;
    Changed();
}

void TCustomClScrollBar::SetSecondBtnKind(TClSecButtonsKind Value) {
    if (Value == FSecondBtnKind) return;
    FSecondBtnKind = Value;
    // The kind does not affect the geometry, so a repaint is enough, and just while the second
    // buttons are shown.
    if (FSecondaryButtons && Ready()) Invalidate();
}

// Showing or hiding the left arrows moves the start of the track, and the thumb with it.
void TCustomClScrollBar::SetShowLeftArrows(bool Value) {
    if (Value == FShowLeftArrows) return;
    FShowLeftArrows = Value;
    Changed();
}

void TCustomClScrollBar::SetShowRightArrows(bool Value) {
    if (Value == FShowRightArrows) return;
    FShowRightArrows = Value;
    Changed();
}

void TCustomClScrollBar::SetThumbMode(TClScrollThumbMode Value) {
    if (Value == FThumbMode) return;
    FThumbMode = Value;
    // The system's size overwrites a thumb size set earlier, and it stays in FThumbSize when
    // system metrics are switched off later.
    if (Value == etmFixed && FUseSystemMetrics)
        FThumbSize = Windows::GetSystemMetrics(FKind == sbHorizontal ? SM_CXHTHUMB : SM_CYVTHUMB);
    Changed();
}

// Zero and negative sizes are ignored, so a size once set cannot be taken back to 0 through this
// method.
void TCustomClScrollBar::SetThumbSize(int32_t Value) {
    if (Value == FThumbSize || Value <= 0) return;
    FThumbSize = Value;
    Changed();
}

void TCustomClScrollBar::SetMinThumbSize(int32_t Value) {
    if (Value == FMinThumbSize || Value <= 0) return;
    FMinThumbSize = Value;
    // The minimum enters the automatic size alone; in fixed mode it is stored without a repaint.
    if (FThumbMode == etmAuto) Changed();
}

void TCustomClScrollBar::SetButtonSize(int32_t Value) {
    if (Value == FButtonSize || Value <= 0) return;
    // Once the window exists, a size is refused if two such buttons would not fit: on a bar 121
    // long 60 is taken and 61 is not. Before that the length is not settled, so the check is left
    // out.
    if (HandleAllocated() && Length() < 2 * Value) return;
    FButtonSize = Value;
    Changed();
}

// Sets the button size along the bar and the thickness across it, and leaves the bar's length
// alone. The theme's arrow size is preferred, and the system metrics step in if it cannot be had.
void TCustomClScrollBar::ApplySystemMetrics() {
    int32_t arrowWidth, arrowHeight;
    SIZE size{0, 0};
    // GetThemePartSize is a pointer to a function and may be null, so it is tested before the
    // call. The left arrow is measured for both orientations.
    if (IsThemeApplied() && Cluxtheme::GetThemePartSize &&
        Cluxtheme::GetThemePartSize(GetTheme(), nullptr, Cltmschema::SBP_ARROWBTN, Cltmschema::ABS_LEFTNORMAL,
                                    nullptr, TS_TRUE, &size) == S_OK) {
        arrowWidth = size.cx;
        arrowHeight = size.cy;
    } else if (FKind == sbHorizontal) {
        arrowWidth = Windows::GetSystemMetrics(SM_CXHSCROLL);
        arrowHeight = Windows::GetSystemMetrics(SM_CXVSCROLL);
    } else {
        arrowWidth = Windows::GetSystemMetrics(SM_CYHSCROLL);
        arrowHeight = Windows::GetSystemMetrics(SM_CYVSCROLL);
    }
    if (FKind == sbHorizontal) {
        FButtonSize = arrowWidth;
        SetHeight(arrowHeight);
    } else {
        FButtonSize = arrowHeight;
        SetWidth(arrowWidth);
    }
}

// Switching on measures at once. Switching off keeps the button size and thickness last stored,
// and during loading the measuring is left to Loaded.
void TCustomClScrollBar::SetUseSystemMetrics(bool Value) {
    if (Value == FUseSystemMetrics) return;
    FUseSystemMetrics = Value;
    if (IsLoading() || !Value) return;
    ApplySystemMetrics();
    if (HandleAllocated()) {
        AdjustThumbPos();
        Invalidate();
    }
}

void TCustomClScrollBar::SetNoDisableButtons(bool Value) {
    if (Value == FNoDisableButtons) return;
    FNoDisableButtons = Value;
    InvalidateBar();
}

void TCustomClScrollBar::SetAltDisablingArrows(bool Value) {
    if (Value == FAltDisablingArrows) return;
    FAltDisablingArrows = Value;
    InvalidateBar();
}

// ----- Look ------------------------------------------------------------------------------------------

void TCustomClScrollBar::SetFlat(bool Value) {
    if (Value == FFlat) return;
    FFlat = Value;
    if (Ready()) Invalidate();
}

void TCustomClScrollBar::SetActiveFlat(bool Value) {
    if (Value == FActiveFlat) return;
    FActiveFlat = Value;
    // The setting shows just while the mouse is over the bar or the bar has the focus. The window
    // is checked first, so that the focus is not asked of a bar without one.
    if (FMouseInControl || (HandleAllocated() && Focused())) InvalidateBar();
}

void TCustomClScrollBar::SetOwnerDraw(bool Value) {
    if (Value == FOwnerDraw) return;
    FOwnerDraw = Value;
    InvalidateBar();
}

void TCustomClScrollBar::SetBlendBackground(bool Value) {
    if (Value == FBlendBackground) return;
    FBlendBackground = Value;
    InvalidateBar();
}

void TCustomClScrollBar::SetSystemBkColor(bool Value) {
    if (Value == FSystemBkColor) return;
    FSystemBkColor = Value;
    InvalidateBar();
}

void TCustomClScrollBar::SetDrawFrames(bool Value) {
    if (Value == FDrawFrames) return;
    FDrawFrames = Value;
    // Turning the frames off turns the arrow frames off too; turning them on again does not bring
    // those back.
    if (!Value) FDrawArrowFrames = false;
    InvalidateBar();
}

void TCustomClScrollBar::SetDrawArrowFrames(bool Value) {
    if (Value == FDrawArrowFrames) return;
    FDrawArrowFrames = Value;
    InvalidateBar();
}

void TCustomClScrollBar::SetThinFrames(bool Value) {
    if (Value == FThinFrames) return;
    FThinFrames = Value;
    InvalidateBar();
}

void TCustomClScrollBar::SetDrawBars(bool Value) {
    if (Value == FDrawBars) return;
    FDrawBars = Value;
    InvalidateBar();
}

void TCustomClScrollBar::SetNoSunkenThumb(bool Value) {
    if (Value == FNoSunkenThumb) return;
    FNoSunkenThumb = Value;
    // Affects the look of a pressed thumb alone, so otherwise there is nothing to repaint.
    if (FPressed && FPressedPart == sbpThumb) InvalidateBar();
}

void TCustomClScrollBar::SetBarOffset(uint32_t Value) {
    if (Value == FBarOffset) return;
    FBarOffset = Value;
    InvalidateBar();
}

void TCustomClScrollBar::SetBarColor(TColor Value) {
    if (Value == FBarColor) return;
    FBarColor = Value;
    InvalidateBar();
}

void TCustomClScrollBar::SetArrowColor(TColor Value) {
    if (Value == FArrowColor) return;
    FArrowColor = Value;
    InvalidateBar();
}

void TCustomClScrollBar::SetArrowHotTrackColor(TColor Value) {
    if (Value == FArrowHotTrackColor) return;
    FArrowHotTrackColor = Value;
    InvalidateBar();
}

// A face in the system's button colour gets the system's own shadow. Any other colour is resolved
// to RGB first and loses a quarter of its lightness, which sits in the second byte of the packed
// value: 200 becomes 150, with hue and saturation kept.
TColor TCustomClScrollBar::ShadowColor() const {
    TColor color = GetColor();
    if (color == clBtnFace) return clBtnShadow;
    int32_t hls = Clvclutils::RGBtoHLS(TColor(Graphics::ColorToRGB(color)));
    int32_t l = (hls >> 8) & 0xFF;
    return Clvclutils::HLStoRGB((hls & ~0xFF00) | (std::min(255, l - l / 4) << 8));
}

// The counterpart of ShadowColor, adding a quarter: lightness 200 becomes 250. The cap at 255
// matters here, since 220 would give 275 and spill into the neighbouring byte.
TColor TCustomClScrollBar::LighterColor() const {
    TColor color = GetColor();
    if (color == clBtnFace) return clBtnHighlight;
    int32_t hls = Clvclutils::RGBtoHLS(TColor(Graphics::ColorToRGB(color)));
    int32_t l = (hls >> 8) & 0xFF;
    return Clvclutils::HLStoRGB((hls & ~0xFF00) | (std::min(255, l + l / 4) << 8));
}

void TCustomClScrollBar::RebuildBackground() {
    TSharedPattern& pattern = Pattern();
    // A colour change can arrive before the constructor has made the bitmap.
    if (!pattern.Bitmap) return;
    // One bar's colours serve all: a change in any other bar leaves the shared pattern as it is
    // for as long as the keeper lives.
    if (pattern.Keeper && pattern.Keeper != this) return;
    pattern.Keeper = this;
    COLORREF face = Graphics::ColorToRGB(GetColor());
    COLORREF light = Graphics::ColorToRGB(LighterColor());
    TCanvas* canvas = pattern.Bitmap->GetCanvas();
    // Draws the checker, with the lighter colour where x + y is even and the face colour where it
    // is odd. Resolved RGB values are stored, so a change of the system colours needs a new
    // drawing.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            canvas->SetPixel(x, y, TColor((x + y) % 2 ? face : light));
}

// ----- Image form ------------------------------------------------------------------------------------

void TCustomClScrollBar::SetImageForm(TCustomClImageForm* Value) {
    if (Value == FImageForm) return;
    // The old form is released completely before the new one is attached; otherwise it would go on
    // reporting changes to this bar. The form is not owned, which is why the free notification is
    // requested.
    if (FImageForm) {
        FImageForm->UnregisterChanges(FImageFormLink.get());
        FImageForm->RemoveFreeNotification(this);
    }
    FImageForm = Value;
    if (FImageForm) {
        FImageForm->RegisterChanges(FImageFormLink.get());
        FImageForm->FreeNotification(this);
    }
    // The destructor also comes through here, and a bar on its way out needs no repaint.
    if (!ComponentState().Contains(csDestroying)) InvalidateBar();
}

void TCustomClScrollBar::ImageFormChange(TObject*) {
    InvalidateBar();
}

void TCustomClScrollBar::Notification(TComponent* AComponent, TOperation Operation) {
    TClXPThemedControl::Notification(AComponent, Operation);
    // Drops the pointer when the form is being destroyed, so that it is not used afterwards. The
    // test of AComponent keeps a null argument from matching a bar that has no form.
    if (Operation == opRemove && AComponent && AComponent == FImageForm) {
        SetImageForm(nullptr);
        InvalidateBar();
    }
}

// ----- Scroll information ----------------------------------------------------------------------------

int32_t TCustomClScrollBar::SetScrollInfo(const SCROLLINFO& Info, bool Redraw) {
    // Takes the values straight into the fields and raises no scroll event, unlike SetPosition. A
    // record that is too small changes nothing. The answer is the position in force afterwards.
    if (Info.cbSize < ScrollInfoSize) return FPosition;
    bool taken = false;
    bool repaint = false;
    bool page = (Info.fMask & SIF_PAGE) != 0;
    if (Info.fMask & SIF_RANGE) {
        // An inverted range is ignored, together with any page or position sent with it.
        if (Info.nMin <= Info.nMax) {
            repaint = true;
            if (Info.fMask & SIF_POS) {
                // A position outside the new range, on either side, becomes its maximum.
                FPosition = Info.nPos >= Info.nMin && Info.nPos <= Info.nMax ? Info.nPos : Info.nMax;
                taken = true;
            } else {
                // Without a new position the range is accepted just if the current one fits. At
                // position 80, a range of 0..50 changes neither the range nor the page.
                taken = FPosition >= Info.nMin && FPosition <= Info.nMax;
            }
            if (taken) {
                FMin = Info.nMin;
                FMax = Info.nMax;
                if (page) FPage = static_cast<int32_t>(Info.nPage);
            }
        }
    } else if (Info.fMask & SIF_POS) {
        // A position outside the current range is ignored, and so is a page sent along with it.
        if (Info.nPos >= FMin && Info.nPos <= FMax) {
            if (page) FPage = static_cast<int32_t>(Info.nPage);
            FPosition = Info.nPos;
            taken = true;
        }
    } else if (page) {
        FPage = static_cast<int32_t>(Info.nPage);
        taken = true;
    }
    // A drag in progress keeps its thumb where the mouse holds it.
    if (!(FPressed && FPressedPart == sbpThumb)) AdjustThumbPos();
    if (Redraw && (taken || repaint) && HandleAllocated()) Invalidate();
    return FPosition;
}

bool TCustomClScrollBar::GetScrollInfo(SCROLLINFO& Info) const {
    // A record that is too small is refused untouched; in any other, just the fields its mask asks
    // for are filled.
    if (Info.cbSize < ScrollInfoSize) return false;
    if (Info.fMask & SIF_PAGE) Info.nPage = static_cast<UINT>(FPage);
    if (Info.fMask & SIF_POS) Info.nPos = FPosition;
    // Calculated from where the thumb stands, whereas nPos gives the stored position; the two can
    // differ while the thumb is dragged.
    if (Info.fMask & SIF_TRACKPOS) Info.nTrackPos = UpdateThumbPos();
    if (Info.fMask & SIF_RANGE) {
        Info.nMin = FMin;
        Info.nMax = FMax;
    }
    return true;
}

void TCustomClScrollBar::SBMSetScrollInfo(TMessage& Message) {
    const auto* info = reinterpret_cast<const SCROLLINFO*>(Message.LParam);
    // A null pointer is treated as a question and answered with the current position.
    Message.Result = info ? SetScrollInfo(*info, Message.WParam != 0) : FPosition;
}

void TCustomClScrollBar::SBMGetScrollInfo(TMessage& Message) {
    auto* info = reinterpret_cast<SCROLLINFO*>(Message.LParam);
    // Success is -1 and failure 0, so a sender has to test for nonzero and not compare with 1.
    Message.Result = info && GetScrollInfo(*info) ? -1 : 0;
}

// ----- Events ----------------------------------------------------------------------------------------

void TCustomClScrollBar::TriggerScrollEvent(TClScrollCode ScrollCode, int32_t& ScrollPos, bool& DoChange) {
    // The change is allowed unless a handler forbids it. The position goes by reference, so the
    // handler can replace it; what becomes of both answers is up to the caller.
    DoChange = true;
    if (FOnScroll) FOnScroll(this, ScrollCode, ScrollPos, DoChange);
}

void TCustomClScrollBar::TriggerChangeEvent() {
    if (FOnChange) FOnChange(this);
}

// The hint goes in with the caller's text, which stays as it is when no handler is set.
void TCustomClScrollBar::TriggerScrollHintNeededEvent(int32_t TrackPosition, WideString& Hint) {
    if (FOnScrollHintNeeded) FOnScrollHintNeeded(this, TrackPosition, Hint);
}

void TCustomClScrollBar::TriggerHitTestEvent(int32_t X, int32_t Y, TClScrollBarPart& Part,
                                             bool& DefaultTest) {
    // The part a handler supplies counts just if it also clears this flag, as GetHitTest otherwise
    // does its own test.
    DefaultTest = true;
    if (FOnHitTest) FOnHitTest(this, X, Y, Part, DefaultTest);
}

// ----- Messages --------------------------------------------------------------------------------------

void TCustomClScrollBar::WMEraseBkgnd(TMessage& Message) {
    // Tells the window system that the background is dealt with. The bar draws all of itself in
    // WM_PAINT, and erasing first would make it flicker.
    Message.Result = 1;
}

void TCustomClScrollBar::WMGetDlgCode(TMessage& Message) {
    InheritedMessage(Message);
    // Arrows only: the dialog keys (Tab and the others) stay with the dialog manager.
    Message.Result = DLGC_WANTARROWS;
}

void TCustomClScrollBar::WMWindowPosChanged(TMessage& Message) {
    InheritedMessage(Message);
    // After a move or a change of size, the bar and the windows inside it are drawn again through
    // the same message an image form uses.
    Perform(Climgfrm::IFMRepaintChildren, 0, 0);
}

void TCustomClScrollBar::IFMRepaintChildren(TMessage& Message) {
    Message.Result = Windows::DefWindowProc(GetHandle(), Message.Msg, Message.WParam, Message.LParam);
    InvalidateBar();
    // The message is handed on unchanged to child windows that already exist; a bar among them
    // passes it on to its own children in the same way.
    for (int i = 0; i < GetControlCount(); ++i)
        if (auto* child = dynamic_cast<TWinControl*>(GetControls(i)); child && child->HandleAllocated())
            child->Perform(Message.Msg, Message.WParam, Message.LParam);
}

void TCustomClScrollBar::WMSysColorChange(TMessage& Message) {
    InheritedMessage(Message);
    // The pattern holds resolved colours, so it would otherwise keep showing the old system
    // colours. Just the keeper redraws it.
    RebuildBackground();
}

void TCustomClScrollBar::CMColorChanged(TMessage& Message) {
    InheritedMessage(Message);
    if (FBlendBackground) RebuildBackground();
    InvalidateBar();
}

void TCustomClScrollBar::CMEnabledChanged(TMessage& Message) {
    InheritedMessage(Message);
    // A disabled bar shows no thumb and disabled arrows, themed or not.
    InvalidateBar();
}

void TCustomClScrollBar::CMEnter(TMessage& Message) {
    InheritedMessage(Message);
    // Gaining the focus alters the look just in these cases: a flat bar that is not flat when
    // active, or a themed one. CMExit uses the same test for the way back.
    if ((FFlat && !FActiveFlat) || IsThemeApplied()) InvalidateBar();
}

void TCustomClScrollBar::CMExit(TMessage& Message) {
    InheritedMessage(Message);
    if ((FFlat && !FActiveFlat) || IsThemeApplied()) InvalidateBar();
}

// ----- The Unicode hint ------------------------------------------------------------------------------

void TCustomClScrollBar::SetHint(const WideString& Value) {
    // The wide text is kept here as the real hint; the base class gets an encoded form that fits
    // its ANSI property. Both must be set together, because CMHintShow compares against the base's
    // copy.
    FWideHint = Value;
    TClXPThemedControl::SetHint(Clstrutils::CreateUnicodeHintString(Value));
}

void TCustomClScrollBar::CMHintShow(TCMHintShow& Message) {
    InheritedMessage(Message.Message);
    THintInfo* info = Message.HintInfo();
    if (!info) return;
    if (FWideHint.empty()) {
        info->HintStr.clear();
        return;
    }
    // The framework chose the short part of the ANSI hint, or the whole.
    bool shortPart = info->HintStr == Controls::GetShortHint(TClXPThemedControl::GetHint());
    // The same choice is repeated on the wide text: for "Up|Scroll up", a framework that took "Up"
    // gets the wide "Up". A hint without a separator gives the same text either way.
    info->HintStr =
        Clstrutils::CreateUnicodeHintString(shortPart ? Clvclutils::GetShortHintW(FWideHint) : FWideHint);
}

// ----- Styles ----------------------------------------------------------------------------------------

TClScrollBarStyles::TClScrollBarStyles(TCustomClScrollBar* AScrollBar, TControl* AControl)
    : FScrollBar(AScrollBar), FControl(AControl) {
    // Both pointers are demanded here because the methods below use them without checking. Neither
    // is owned, so the two objects must outlive this one.
    if (!AScrollBar || !AControl)
        throw Exception("No scrollbar specified when attempting to create TClScrollBarStyles instance");
    SetUseSystemMetrics(true);
}

// Copies through the setters, so the target's bar changes at once. What is not listed, such as the
// thickness, the button size and the image form, stays as the target has it. A source of another
// class is left to the base.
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
    // The mode comes before the size: switching to fixed mode under system metrics overwrites the
    // thumb size, which would undo a size copied earlier.
    SetThumbMode(source->GetThumbMode());
    SetThumbSize(source->GetThumbSize());
}

// Means the bar's thickness, whichever way it lies: 17 for a horizontal bar of 121 by 17.
int32_t TClScrollBarStyles::GetWidth() const {
    return FScrollBar->GetKind() == sbHorizontal ? FScrollBar->GetHeight() : FScrollBar->GetWidth();
}

void TClScrollBarStyles::SetUseSystemMetrics(bool Value) {
    // Leaving early for an equal value keeps Changed from running when nothing has changed.
    if (Value == FScrollBar->GetUseSystemMetrics()) return;
    FScrollBar->SetUseSystemMetrics(Value);
    Changed();
}

void TClScrollBarStyles::SetWidth(int32_t Value) {
    // While the host is loading, the stored thickness goes to the bar even with system metrics on.
    // At run time Value has no effect in that case.
    if (FScrollBar->GetUseSystemMetrics() && !FControl->ComponentState().Contains(csLoading)) {
        // At run time the system's thickness stays; switching the metrics off and on reads it again.
        SetUseSystemMetrics(false);
        SetUseSystemMetrics(true);
    } else if (FScrollBar->GetKind() == sbHorizontal) {
        FScrollBar->SetHeight(Value);
    } else {
        FScrollBar->SetWidth(Value);
    }
    // Runs on each path. When the metrics are switched off and on above, both switches have called
    // it already, so it runs three times for one assignment.
    Changed();
}
