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

// The bar's range, options, input state and layout live in one store, FParts. A setter writes its
// part there and names the update it needs: pcNone, pcPaint, or a new layout. The geometry methods
// derive every size from the client area, the options and the range; Measure gathers them into a
// layout, EnsureLayout stores it, and hit testing reads the stored one. Window messages and the
// styles object end in the same setters. While a form is being read the setters keep values
// unchecked, and Loaded brings them into agreement.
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
    // Null before the first bar is made and again after the last has gone, so readers must allow
    // for null.
    std::unique_ptr<TBitmap> Bitmap;
    // One for each constructed bar, whether or not it blends its background.
    int32_t Users = 0;
    // Only compared with addresses, never followed. It is null between the end of one keeper and
    // the next rebuild.
    const TCustomClScrollBar* Keeper = nullptr;
};

// The local static is built on the first call, so a bar created during another file's static
// initialisation finds it ready.
TSharedPattern& Pattern() {
    static TSharedPattern pattern;
    return pattern;
}

} // namespace

namespace Clscrollbar {

// The bitmap stays owned by the shared pattern. A caller must not delete it or hold it past the
// life of the last bar.
TBitmap* BlendPattern() {
    return Pattern().Bitmap.get();
}

int32_t BlendPatternUsers() {
    return Pattern().Users;
}

} // namespace Clscrollbar

// The table is built once and linked to that of TClXPThemedControl. A handler listed here that
// still wants the ancestor's treatment has to call InheritedMessage itself, as CMEnter does and
// WMEraseBkgnd does not.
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

// The defaults have to agree with a newly constructed bar: in the VCL manner of storing forms, a
// property equal to its default is left out and comes back as whatever the constructor set.
// Changing a default here or an initial value there therefore needs the same change on the other
// side. ButtonSize and ImageForm state no default.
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

// No component factory is given, because an instance cannot be made without a bar and a control.
// ShowTrackHint, Width, ButtonSize and ImageForm state no default.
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
    // The bar takes its own colour, not the parent's. Button face matters as the start value:
    // ShadowColor and LighterColor answer it with the matching system colours instead of computing
    // shades.
    SetParentColor(false);
    SetColor(clBtnFace);
    // The timer has no owner, so the unique_ptr alone frees it. It is disabled before the handler
    // is attached and stays idle until a press needs repeating ticks.
    FScrollTimer = std::make_unique<TTimer>(nullptr);
    FScrollTimer->SetEnabled(false);
    FScrollTimer->SetOnTimer([this](TObject* Sender) { ScrollTimerTick(Sender); });
    SetWidth(121);
    // Only the frame: the bar captures the mouse itself, raises no clicks and takes a double click as
    // a second press.
    SetControlStyle(TControlStyle{csFramed});
    // A new bar is horizontal in shape: 121 long and as thick as the system's horizontal scroll
    // bar.
    SetHeight(Windows::GetSystemMetrics(SM_CYHSCROLL));
    SetTabStop(true);
    SetCtl3D(false);
    // When the owner is still loading, this only stores the flag; the sizes are then read in
    // Loaded.
    SetUseSystemMetrics(true);
    // SetImageForm hands this link to the image form, whose changes then reach ImageFormChange.
    FImageFormLink = std::make_unique<TImgFormChangeLink>();
    FImageFormLink->SetOnChange([this](TObject* Sender) { ImageFormChange(Sender); });
    TSharedPattern& pattern = Pattern();
    // The first bar makes the bitmap and becomes its keeper. Later bars find it present and leave
    // the keeper as it is.
    if (!pattern.Bitmap) {
        pattern.Bitmap = std::make_unique<TBitmap>();
        pattern.Bitmap->SetSize(8, 8);
        pattern.Keeper = this;
    }
    // Counted before the rebuild, which needs the colour set above. For a bar that finds another
    // keeper in place, RebuildBackground returns without drawing.
    ++pattern.Users;
    RebuildBackground();
}

TCustomClScrollBar::~TCustomClScrollBar() {
    // Giving up the keeper role leaves no pointer to a dead bar behind, and lets the next bar that
    // rebuilds take over.
    TSharedPattern& pattern = Pattern();
    if (pattern.Keeper == this) pattern.Keeper = nullptr;
    // The pattern stays while other bars paint with it.
    if (--pattern.Users == 0) pattern.Bitmap.reset();
    // The timer goes first, so that no tick reaches a bar whose other members are already gone.
    FScrollTimer.reset();
    FHintWnd.reset();
    // This must come before the link is freed, since unlinking from the image form uses the link.
    SetImageForm(nullptr);
    FImageFormLink.reset();
}

// The owner's loading counts too: a bar that a control creates for itself may not carry csLoading
// while its owner is being read. The setters use the answer to skip checks and resizing.
bool TCustomClScrollBar::IsLoading() const {
    if (ComponentState().Contains(csLoading)) return true;
    TComponent* owner = Owner();
    return owner && owner->ComponentState().Contains(csLoading);
}

// The properties arrive one by one, so the setters cannot check them against each other while
// loading. With the initial Max 100 and Page 14, a checked Min of 200 would raise Max to 200 and
// cut Page to 1, and a later Max of 300 would not bring the 14 back. The checks therefore run
// here, once, over the finished set.
void TCustomClScrollBar::Loaded() {
    TClXPThemedControl::Loaded();
    TClScrollBarRange range = FParts.State().Range;
    // This has to precede the two lines below: std::clamp requires Min not above Max, and the page
    // limit is computed from the corrected range. For 0 to 100 the page may be at most 101.
    if (range.Min >= range.Max) range.Max = range.Min;
    range.Page = std::min(range.Page, range.Max - range.Min + 1);
    range.Position = std::clamp(range.Position, range.Min, range.Max);
    FParts.Set(KELVOR_PART(State.Range), range, "Loaded");
    // The metrics were not applied by SetUseSystemMetrics or SetKind during loading, so they are
    // read now that the final kind is known.
    if (FParts.Options().Buttons.UseSystemMetrics) ApplySystemMetrics("Loaded");
    FParts.Changed("Loaded");
}

void TCustomClScrollBar::Resize() {
    TClXPThemedControl::Resize();
    // Before the window exists there is no layout on show to renew.
    if (HandleAllocated()) FParts.Changed("Resize");
}

// Bars owned by this bar are switched along with it, at any depth as long as each level is a bar.
// Components of other classes are left alone.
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

// The size along the scrolling direction; every pixel position in the geometry is measured on this
// axis. A horizontal bar of 121 by 17 has length 121 and thickness 17.
int32_t TCustomClScrollBar::Length() const {
    TPoint e = ClientExtent();
    return FParts.Options().Buttons.Kind == sbHorizontal ? e.X : e.Y;
}

int32_t TCustomClScrollBar::Thickness() const {
    TPoint e = ClientExtent();
    return FParts.Options().Buttons.Kind == sbHorizontal ? e.Y : e.X;
}

// Secondary buttons exist only beside a shown arrow, so an end has none, one or two buttons.
int32_t TCustomClScrollBar::StartButtons() const {
    return FParts.Options().Buttons.ShowLeftArrows ? (FParts.Options().Buttons.SecondaryButtons ? 2 : 1) : 0;
}

int32_t TCustomClScrollBar::EndButtons() const {
    return FParts.Options().Buttons.ShowRightArrows ? (FParts.Options().Buttons.SecondaryButtons ? 2 : 1) : 0;
}

// With the system metrics on, the metric is read at each call and the stored ButtonSize is not
// consulted.
int32_t TCustomClScrollBar::NominalButtonSize() const {
    if (FParts.Options().Buttons.UseSystemMetrics)
        return Windows::GetSystemMetrics(FParts.Options().Buttons.Kind == sbHorizontal ? SM_CXHSCROLL
                                                                                       : SM_CYVSCROLL);
    return FParts.Options().Buttons.ButtonSize;
}

// Buttons shrink evenly when they do not fit. Two of 17 fit a length of 121 and stay 17; in a
// length of 30 they become 15 each. Without buttons the test 0 <= length holds, so the division is
// never reached with zero.
int32_t TCustomClScrollBar::ButtonLength() const {
    int32_t buttons = StartButtons() + EndButtons();
    int32_t nominal = NominalButtonSize();
    int32_t length = Length();
    return buttons * nominal <= length ? nominal : length / buttons;
}

// With length 121 and two buttons of 17 this is 87. When the buttons had to shrink, only the
// remainder of the division is left, at most 3 pixels for four buttons.
int32_t TCustomClScrollBar::TrackLength() const {
    return Length() - (StartButtons() + EndButtons()) * ButtonLength();
}

// The system's thumb size applies only when the metrics are on and the mode is fixed. Otherwise
// the stored size is the answer, even in automatic mode.
int32_t TCustomClScrollBar::FixedThumbSize() const {
    if (FParts.Options().Buttons.UseSystemMetrics && FParts.Options().Buttons.ThumbMode == etmFixed)
        return Windows::GetSystemMetrics(FParts.Options().Buttons.Kind == sbHorizontal ? SM_CXHTHUMB
                                                                                       : SM_CYVTHUMB);
    return FParts.Options().Buttons.ThumbSize;
}

int32_t TCustomClScrollBar::GetThumbSize() const {
    return FixedThumbSize();
}

// The thumb takes the share of the track that the page has of the range. Both ends of the range
// count, hence range + 1: for 0 to 100, page 14 and track 87, MulDiv(14, 87, 101) gives 12. A page
// of 0 takes the system's thumb size, and a range that is empty or smaller than the page fills the
// track.
int32_t TCustomClScrollBar::GetAutoThumbSize() const {
    int32_t track = TrackLength();
    if (track < 0) return 0;
    int32_t range = FParts.State().Range.Max - FParts.State().Range.Min;
    int32_t size;
    if (FParts.State().Range.Page == 0)
        size = range >= 1 ? Windows::GetSystemMetrics(
                                FParts.Options().Buttons.Kind == sbHorizontal ? SM_CXHTHUMB : SM_CYVTHUMB)
                          : track;
    else
        size = range >= 1 && range >= FParts.State().Range.Page
                   ? Windows::MulDiv(FParts.State().Range.Page, track, range + 1)
                   : track;
    // The minimum keeps the thumb within reach in long ranges: page 1 of 0 to 1000 on a track of
    // 87 rounds to 0 and is raised to MinThumbSize.
    size = std::max(size, FParts.Options().Buttons.MinThumbSize);
    // A result of 0 means no thumb. Measure then gives the whole track to sbpRightBottom.
    return size > track ? 0 : size;
}

int32_t TCustomClScrollBar::ThumbLength() const {
    return FParts.Options().Buttons.ThumbMode == etmAuto ? GetAutoThumbSize() : FixedThumbSize();
}

// Maps the position to the pixel where the thumb starts. The last useful position is Max - Page +
// 1, so the thumb touches the end there and stays for anything higher. With 0 to 100, page 14,
// buttons of 17, track 87 and thumb 12, position 50 gives MulDiv(75, 50, 87) = 43, so the thumb
// starts at 60; position 87 gives 75, so it ends at 104, where the right button begins.
int32_t TCustomClScrollBar::ThumbPosOfPosition() const {
    const TClScrollBarRange& r = FParts.State().Range;
    int32_t bs = ButtonLength();
    int32_t start = StartButtons() * bs;
    int32_t thumb = ThumbLength();
    int32_t track = TrackLength();
    int32_t range = r.Max - r.Min;
    // A thumb with no room to move stays at the start of the track.
    if (thumb + (StartButtons() + EndButtons()) * bs >= Length() || r.Max < r.Min) return start;
    // A page covering the whole range gives a zero divisor; MulDiv answers -1 and the thumb stays at
    // the start.
    int32_t at = Windows::MulDiv(track - thumb, std::min(r.Max - r.Page + 1, r.Position) - r.Min,
                                 (range + 1) - std::min(r.Page, range + 1));
    return start + std::max(0, at);
}

// The reverse of ThumbPosOfPosition, taken from where the thumb stands now. With the figures used
// there, a thumb at 60 gives MulDiv(43, 87, 75) = 50. The highest answer for a thumb inside the
// track is Max - Page + 1, here 87, and not Max.
int32_t TCustomClScrollBar::UpdateThumbPos() const {
    const TClScrollBarRange& r = FParts.State().Range;
    int32_t room = TrackLength() - ThumbLength();
    // A thumb that fills the track can stand for nothing but the start.
    if (room <= 0) return r.Min;
    int32_t range = r.Max - r.Min;
    return r.Min + Windows::MulDiv(GetThumbPos() - StartButtons() * ButtonLength(),
                                   (range + 1) - std::min(r.Page, range + 1), room);
}

// Turns a stretch along the bar into a rectangle over its full thickness, so callers need not ask
// for the kind. B is exclusive: Along(0, 17) covers the pixels 0 to 16.
TRect TCustomClScrollBar::Along(int32_t A, int32_t B) const {
    TPoint e = ClientExtent();
    return FParts.Options().Buttons.Kind == sbHorizontal ? TRect{A, 0, B, e.Y} : TRect{0, A, e.X, B};
}

// Computes a layout without storing it, so it can be compared with the stored one. Parts that are
// not shown keep the rectangle of a fresh layout.
TClScrollBarLayout TCustomClScrollBar::Measure() const {
    const TClScrollBarButtons& b = FParts.Options().Buttons;
    TClScrollBarLayout l;
    l.Extent = ClientExtent();
    const int32_t bs = ButtonLength();
    const int32_t length = Length();
    const int32_t trackStart = StartButtons() * bs;
    const int32_t trackEnd = length - EndButtons() * bs;
    l.ButtonLength = bs;
    l.ThumbLength = ThumbLength();
    l.ThumbPos = GetThumbPos();
    l.Track = Along(trackStart, trackEnd);
    auto& r = l.PartRects;
    // The arrow sits at the outer end and the secondary button inside it. With length 121 and
    // buttons of 17, the right arrow covers 104 to 121 and its secondary button 87 to 104.
    if (b.ShowLeftArrows) r[sbpLeftArrow] = Along(0, bs);
    if (b.ShowLeftArrows && b.SecondaryButtons) r[sbpLeftSndArrow] = Along(bs, 2 * bs);
    if (b.ShowRightArrows) r[sbpRightArrow] = Along(length - bs, length);
    if (b.ShowRightArrows && b.SecondaryButtons) r[sbpRightSndArrow] = Along(length - 2 * bs, length - bs);
    // The page areas and the thumb join without gaps, from the end of the left buttons to the
    // start of the right ones.
    if (l.ThumbLength > 0) {
        r[sbpLeftTop] = Along(trackStart, l.ThumbPos);
        r[sbpThumb] = Along(l.ThumbPos, l.ThumbPos + l.ThumbLength);
        r[sbpRightBottom] = Along(l.ThumbPos + l.ThumbLength, trackEnd);
    } else {
        r[sbpRightBottom] = l.Track;
    }
    return l;
}

// Measures on every call, because the client size and the system metrics can change without a part
// of the store being set. The layout is stored only when one is due or the measures differ, so
// repeated calls cost no further update.
void TCustomClScrollBar::EnsureLayout() {
    TClScrollBarLayout layout = Measure();
    if (!FParts.LayoutDue() && layout == FParts.Layout()) return;
    FParts.LayingOut() = layout;
}

void TCustomClScrollBar::LayOutUpdateArea(const TRect&) {
    EnsureLayout();
}

// The OnHitTest handler is asked first. If it clears DefaultTest, its part is returned as it is,
// without a check against the bar's bounds.
TClScrollBarPart TCustomClScrollBar::GetHitTest(int32_t X, int32_t Y) {
    TClScrollBarPart part = sbpNowhere;
    bool defaultTest = true;
    TriggerHitTestEvent(X, Y, part, defaultTest);
    if (!defaultTest) return part;
    // The parts as they are laid out (the handler may have changed the bar).
    EnsureLayout();
    const TClScrollBarLayout& l = FParts.Layout();
    const TClScrollBarButtons& buttons = FParts.Options().Buttons;
    const bool horizontal = buttons.Kind == sbHorizontal;
    int32_t c = AlongOf(X, Y);
    int32_t d = horizontal ? Y : X;
    int32_t length = horizontal ? l.Extent.X : l.Extent.Y;
    // During a captured drag the mouse can be beyond either axis, so thickness is tested as well
    // as length.
    if (d < 0 || d >= (horizontal ? l.Extent.Y : l.Extent.X) || c < 0 || c >= length) return sbpNowhere;
    // Each button ButtonLength long from its end of the bar.
    int32_t b = l.ButtonLength;
    // The outer arrows must be tested before the secondary buttons: a point below b is also below
    // 2 * b and would otherwise count as the secondary button.
    if (buttons.ShowLeftArrows && c < b) return sbpLeftArrow;
    if (buttons.ShowRightArrows && c >= length - b) return sbpRightArrow;
    if (buttons.SecondaryButtons) {
        if (buttons.ShowLeftArrows && c < 2 * b) return sbpLeftSndArrow;
        if (buttons.ShowRightArrows && c >= length - 2 * b) return sbpRightSndArrow;
    }
    // What remains is the track. With the thumb at 60 and 12 long, 59 is sbpLeftTop, 60 to 71 are
    // the thumb and 72 is sbpRightBottom. A thumb of length 0 can never be hit.
    if (c < l.ThumbPos) return sbpLeftTop;
    if (c >= l.ThumbPos + l.ThumbLength) return sbpRightBottom;
    return sbpThumb;
}

// Besides standing above Min, the range must not be smaller than the page. For 0 to 100 a page of
// 101 shows everything, and both ends are disabled.
bool TCustomClScrollBar::LeftBtnsEnabled() const {
    return FParts.State().Range.Position > FParts.State().Range.Min &&
           FParts.State().Range.Max - FParts.State().Range.Min >= FParts.State().Range.Page;
}

// AltDisablingArrows chooses where the end lies. For 0 to 100 with page 14, the right buttons go
// off at position 87, where the last page is in view, or without the option only at 100.
bool TCustomClScrollBar::RightBtnsEnabled() const {
    if (FParts.State().Range.Max - FParts.State().Range.Min < FParts.State().Range.Page) return false;
    return FParts.Options().Buttons.AltDisablingArrows
               ? FParts.State().Range.Position < FParts.State().Range.Max - FParts.State().Range.Page + 1
               : FParts.State().Range.Position < FParts.State().Range.Max;
}

// ----- Repainting ------------------------------------------------------------------------------------

void TCustomClScrollBar::InvalidateBar(const char* What) {
    // Only a repaint is asked for; the layout is not marked as due. Before the window exists there
    // is nothing to repaint.
    if (HandleAllocated()) FParts.Changed(What, pcPaint);
}

void TCustomClScrollBar::InvalidateTrack(const char* What) {
    if (!HandleAllocated()) return;
    // Run as a change of kind pcNone, so the store asks for no update of its own and just the
    // rectangle computed here becomes invalid.
    FParts.Mutate(What, pcNone, [&](auto& parts) {
        int32_t bs = ButtonLength();
        // The button stretches are cut from both ends, so the buttons keep their pixels while the
        // thumb moves.
        TRect r = GetClientRect();
        if (parts.Options.Buttons.Kind == sbHorizontal) {
            r.Left += StartButtons() * bs;
            r.Right -= EndButtons() * bs;
        } else {
            r.Top += StartButtons() * bs;
            r.Bottom -= EndButtons() * bs;
        }
        // The background is not marked for erasing, as WMEraseBkgnd does not erase it either.
        Windows::InvalidateRect(GetHandle(), &r, false);
    });
}

// ----- The model -------------------------------------------------------------------------------------

void TCustomClScrollBar::SetKind(TScrollBarKind Value) {
    // Width and height are exchanged, so a bar of 121 by 17 becomes 17 by 121. While loading this
    // is left out, since the form brings its own bounds and a second exchange would spoil them.
    if (!FParts.Set(KELVOR_PART(Options.Buttons.Kind), Value, "SetKind")) return;
    if (IsLoading()) return;
    SetBounds(GetLeft(), GetTop(), GetHeight(), GetWidth());
    if (HandleAllocated() && FParts.Options().Buttons.UseSystemMetrics) ApplySystemMetrics("SetKind");
}

// Works on a copy, so Min, Max and Page reach the store as one change and no painter sees them
// disagree. A Min at or above Max takes Max along. For 0 to 100 with page 14, a Min of 95 leaves 6
// values and cuts the page to 6.
void TCustomClScrollBar::SetMin(int32_t Value) {
    TClScrollBarRange range = FParts.State().Range;
    if (Value == range.Min) return;
    range.Min = Value;
    if (!IsLoading()) {
        if (range.Min >= range.Max) range.Max = range.Min;
        range.Page = std::min(range.Page, range.Max - range.Min + 1);
    }
    FParts.Set(KELVOR_PART(State.Range), range, "SetMin");
    // Follows the store, because SetPosition clamps against the range it finds there. It also
    // reports the move through OnScroll.
    if (range.Position < range.Min) SetPosition(range.Min);
}

// The counterpart of SetMin, but Min never gives way: a Max below Min becomes Min. The page is cut
// to the new range and a position beyond it is moved back.
void TCustomClScrollBar::SetMax(int32_t Value) {
    TClScrollBarRange range = FParts.State().Range;
    if (Value == range.Max) return;
    range.Max = Value;
    if (!IsLoading()) {
        if (range.Max < range.Min) range.Max = range.Min;
        range.Page = std::min(range.Page, range.Max - range.Min + 1);
    }
    FParts.Set(KELVOR_PART(State.Range), range, "SetMax");
    if (range.Position > range.Max) SetPosition(range.Max);
}

// A negative page is ignored. A page larger than the range is kept as given; the automatic thumb
// then fills the track.
void TCustomClScrollBar::SetPage(int32_t Value) {
    if (Value < 0) return;
    FParts.Set(KELVOR_PART(State.Range.Page), Value, "SetPage");
}

// Clamps the position, repaints as little as it can and reports through OnScroll with escPosition;
// OnChange is not fired here. The event also comes when clamping leaves the position where it was:
// with Max 100 and position 100, asking for 150 stores nothing new but reports 150.
void TCustomClScrollBar::SetPosition(int32_t Value) {
    const TClScrollBarRange& range = FParts.State().Range;
    if (Value == range.Position) return;
    // Copied before the write, because range refers to the store itself and shows the new position
    // afterwards.
    const int32_t old = range.Position;
    const bool loading = IsLoading();
    // While loading the value is kept as it comes, since Min and Max may follow later. The inner
    // max keeps the bounds in order, which std::clamp requires.
    const int32_t taken = loading ? Value : std::clamp(Value, range.Min, std::max(range.Min, range.Max));
    if (FParts.Set(KELVOR_PART(State.Range.Position), taken, "SetPosition", pcNone) && !loading) {
        // The write itself asked for no update, so the new thumb place is made due here and the
        // area to repaint is chosen below.
        FParts.ScheduleLayout();
        // Only the track shows the move, unless an end button enables or disables with it.
        auto inner = [&range](int32_t P) { return P >= range.Min + 1 && P <= range.Max - 1; };
        // In a range of 0 to 100, a move from 50 to 60 stays inside and repaints the track alone,
        // while 50 to 100 reaches an end and repaints the buttons as well.
        if (FParts.Options().Buttons.NoDisableButtons || inner(old) == inner(taken))
            InvalidateTrack("SetPosition");
        else
            InvalidateBar("SetPosition");
    }
    // The change is reported with the position asked for; the answers do not matter here.
    int32_t requested = Value;
    bool doChange = true;
    TriggerScrollEvent(escPosition, requested, doChange);
}

void TCustomClScrollBar::SetStep(int32_t Value) {
    // Only input reads the step: nothing shows it.
    FParts.Set(KELVOR_PART(State.Range.Step), Value, "SetStep", pcNone);
}

void TCustomClScrollBar::SetSecondaryButtons(bool Value) {
    FParts.Set(KELVOR_PART(Options.Buttons.SecondaryButtons), Value, "SetSecondaryButtons");
}

// The kind is stored in either case, but is visible only while secondary buttons are shown.
void TCustomClScrollBar::SetSecondBtnKind(TClSecButtonsKind Value) {
    FParts.Set(KELVOR_PART(Options.Buttons.SecondBtnKind), Value, "SetSecondBtnKind",
               FParts.Options().Buttons.SecondaryButtons ? pcPaint : pcNone);
}

void TCustomClScrollBar::SetShowLeftArrows(bool Value) {
    FParts.Set(KELVOR_PART(Options.Buttons.ShowLeftArrows), Value, "SetShowLeftArrows");
}

void TCustomClScrollBar::SetShowRightArrows(bool Value) {
    FParts.Set(KELVOR_PART(Options.Buttons.ShowRightArrows), Value, "SetShowRightArrows");
}

// Going to a fixed thumb under the system metrics also stores the system's thumb size. Mode and
// size go in together, so there is a single layout for both. Going back to automatic leaves the
// stored size alone.
void TCustomClScrollBar::SetThumbMode(TClScrollThumbMode Value) {
    TClScrollBarButtons buttons = FParts.Options().Buttons;
    if (Value == buttons.ThumbMode) return;
    buttons.ThumbMode = Value;
    if (Value == etmFixed && buttons.UseSystemMetrics)
        buttons.ThumbSize =
            Windows::GetSystemMetrics(buttons.Kind == sbHorizontal ? SM_CXHTHUMB : SM_CYVTHUMB);
    FParts.Set(KELVOR_PART(Options.Buttons), buttons, "SetThumbMode");
}

// Zero and negative sizes are ignored and the former size stays.
void TCustomClScrollBar::SetThumbSize(int32_t Value) {
    if (Value <= 0) return;
    FParts.Set(KELVOR_PART(Options.Buttons.ThumbSize), Value, "SetThumbSize");
}

void TCustomClScrollBar::SetMinThumbSize(int32_t Value) {
    if (Value <= 0) return;
    // A fixed thumb does not show it.
    FParts.Set(KELVOR_PART(Options.Buttons.MinThumbSize), Value, "SetMinThumbSize",
               FParts.Options().Buttons.ThumbMode == etmAuto ? pcLayout : pcNone);
}

void TCustomClScrollBar::SetButtonSize(int32_t Value) {
    // Once the window exists, a size is refused when two such buttons would not fit: in a length
    // of 121, 60 is taken and 61 is not. Without a window there is no length to test, and
    // ButtonLength shrinks the buttons if needed.
    if (Value == FParts.Options().Buttons.ButtonSize || Value <= 0) return;
    if (HandleAllocated() && Length() < 2 * Value) return;
    FParts.Set(KELVOR_PART(Options.Buttons.ButtonSize), Value, "SetButtonSize");
}

// Reads the arrow size from the theme or else from the system, stores the part along the bar as
// ButtonSize and makes the other part the bar's thickness. The length is not touched. Callers pass
// the name under which the change is recorded.
void TCustomClScrollBar::ApplySystemMetrics(const char* What) {
    int32_t arrowWidth, arrowHeight;
    SIZE size{0, 0};
    const bool horizontal = FParts.Options().Buttons.Kind == sbHorizontal;
    // The theme function is reached through a pointer that is null when it could not be loaded. If
    // it is missing or fails, the system metrics serve instead.
    if (IsThemeApplied() && Cluxtheme::GetThemePartSize &&
        Cluxtheme::GetThemePartSize(GetTheme(), nullptr, Cltmschema::SBP_ARROWBTN, Cltmschema::ABS_LEFTNORMAL,
                                    nullptr, TS_TRUE, &size) == S_OK) {
        arrowWidth = size.cx;
        arrowHeight = size.cy;
    } else if (horizontal) {
        arrowWidth = Windows::GetSystemMetrics(SM_CXHSCROLL);
        arrowHeight = Windows::GetSystemMetrics(SM_CXVSCROLL);
    } else {
        arrowWidth = Windows::GetSystemMetrics(SM_CYHSCROLL);
        arrowHeight = Windows::GetSystemMetrics(SM_CYVSCROLL);
    }
    // Stored before the bar is resized, so a layout caused by the new height or width already
    // finds the new button size.
    FParts.Set(KELVOR_PART(Options.Buttons.ButtonSize), horizontal ? arrowWidth : arrowHeight, What);
    if (horizontal)
        SetHeight(arrowHeight);
    else
        SetWidth(arrowWidth);
}

void TCustomClScrollBar::SetUseSystemMetrics(bool Value) {
    // An unchanged flag stops here, so setting true twice does not read the metrics again;
    // TClScrollBarStyles::SetWidth has to switch off and on for that. Switching off keeps the last
    // ButtonSize and thickness.
    if (!FParts.Set(KELVOR_PART(Options.Buttons.UseSystemMetrics), Value, "SetUseSystemMetrics")) return;
    if (IsLoading() || !Value) return;
    ApplySystemMetrics("SetUseSystemMetrics");
}

void TCustomClScrollBar::SetNoDisableButtons(bool Value) {
    FParts.Set(KELVOR_PART(Options.Buttons.NoDisableButtons), Value, "SetNoDisableButtons", pcPaint);
}

void TCustomClScrollBar::SetAltDisablingArrows(bool Value) {
    FParts.Set(KELVOR_PART(Options.Buttons.AltDisablingArrows), Value, "SetAltDisablingArrows", pcPaint);
}

// ----- Look ------------------------------------------------------------------------------------------

void TCustomClScrollBar::SetFlat(bool Value) {
    FParts.Set(KELVOR_PART(Options.Look.Flat), Value, "SetFlat", pcPaint);
}

void TCustomClScrollBar::SetActiveFlat(bool Value) {
    // It changes the look of a bar under the mouse or focused only.
    const bool shown = FParts.State().Input.MouseInControl || (HandleAllocated() && Focused());
    FParts.Set(KELVOR_PART(Options.Look.ActiveFlat), Value, "SetActiveFlat", shown ? pcPaint : pcNone);
}

void TCustomClScrollBar::SetChangeColorsOnScroll(bool Value) {
    // It changes the look of a pressed page area only.
    FParts.Set(KELVOR_PART(Options.Look.ChangeColorsOnScroll), Value, "SetChangeColorsOnScroll",
               FParts.State().Input.Pressed ? pcPaint : pcNone);
}

void TCustomClScrollBar::SetOwnerDraw(bool Value) {
    FParts.Set(KELVOR_PART(Options.Look.OwnerDraw), Value, "SetOwnerDraw", pcPaint);
}

void TCustomClScrollBar::SetBlendBackground(bool Value) {
    FParts.Set(KELVOR_PART(Options.Look.BlendBackground), Value, "SetBlendBackground", pcPaint);
}

void TCustomClScrollBar::SetSystemBkColor(bool Value) {
    FParts.Set(KELVOR_PART(Options.Look.SystemBkColor), Value, "SetSystemBkColor", pcPaint);
}

// Frames off takes the arrow frames off too, in the same change. Frames on does not bring them
// back; that needs SetDrawArrowFrames.
void TCustomClScrollBar::SetDrawFrames(bool Value) {
    TClScrollBarLook look = FParts.Options().Look;
    if (Value == look.DrawFrames) return;
    look.DrawFrames = Value;
    if (!Value) look.DrawArrowFrames = false;
    FParts.Set(KELVOR_PART(Options.Look), look, "SetDrawFrames", pcPaint);
}

void TCustomClScrollBar::SetDrawArrowFrames(bool Value) {
    FParts.Set(KELVOR_PART(Options.Look.DrawArrowFrames), Value, "SetDrawArrowFrames", pcPaint);
}

void TCustomClScrollBar::SetThinFrames(bool Value) {
    FParts.Set(KELVOR_PART(Options.Look.ThinFrames), Value, "SetThinFrames", pcPaint);
}

void TCustomClScrollBar::SetDrawBars(bool Value) {
    FParts.Set(KELVOR_PART(Options.Look.DrawBars), Value, "SetDrawBars", pcPaint);
}

void TCustomClScrollBar::SetNoSunkenThumb(bool Value) {
    // It changes the look of a dragged thumb only.
    FParts.Set(KELVOR_PART(Options.Look.NoSunkenThumb), Value, "SetNoSunkenThumb",
               ThumbDragged() ? pcPaint : pcNone);
}

void TCustomClScrollBar::SetBarOffset(uint32_t Value) {
    FParts.Set(KELVOR_PART(Options.Look.BarOffset), Value, "SetBarOffset", pcPaint);
}

void TCustomClScrollBar::SetBarColor(TColor Value) {
    FParts.Set(KELVOR_PART(Options.Look.BarColor), Value, "SetBarColor", pcPaint);
}

void TCustomClScrollBar::SetArrowColor(TColor Value) {
    FParts.Set(KELVOR_PART(Options.Look.ArrowColor), Value, "SetArrowColor", pcPaint);
}

void TCustomClScrollBar::SetArrowHotTrackColor(TColor Value) {
    FParts.Set(KELVOR_PART(Options.Look.ArrowHotTrackColor), Value, "SetArrowHotTrackColor", pcPaint);
}

// A quarter less lightness, with hue and saturation kept. Lightness is the second byte of the
// packed value, so the mask clears that byte alone: 200 becomes 150. System colours are resolved
// to RGB before the conversion.
TColor TCustomClScrollBar::ShadowColor() const {
    TColor color = GetColor();
    if (color == clBtnFace) return clBtnShadow;
    int32_t hls = Clvclutils::RGBtoHLS(TColor(Graphics::ColorToRGB(color)));
    int32_t l = (hls >> 8) & 0xFF;
    return Clvclutils::HLStoRGB((hls & ~0xFF00) | (std::min(255, l - l / 4) << 8));
}

// A quarter more lightness: 160 becomes 200. The limit matters here, as 240 would become 300,
// which no longer fits the byte and would run into the one above.
TColor TCustomClScrollBar::LighterColor() const {
    TColor color = GetColor();
    if (color == clBtnFace) return clBtnHighlight;
    int32_t hls = Clvclutils::RGBtoHLS(TColor(Graphics::ColorToRGB(color)));
    int32_t l = (hls >> 8) & 0xFF;
    return Clvclutils::HLStoRGB((hls & ~0xFF00) | (std::min(255, l + l / 4) << 8));
}

void TCustomClScrollBar::RebuildBackground() {
    TSharedPattern& pattern = Pattern();
    // The constructor sets the colour before the bitmap is made, so a rebuild can come when there
    // is nothing to draw on.
    if (!pattern.Bitmap) return;
    // While another bar is the keeper, its colours stand, and this bar paints its page areas with
    // them.
    if (pattern.Keeper && pattern.Keeper != this) return;
    pattern.Keeper = this;
    COLORREF face = Graphics::ColorToRGB(GetColor());
    COLORREF light = Graphics::ColorToRGB(LighterColor());
    TCanvas* canvas = pattern.Bitmap->GetCanvas();
    // A checkerboard: an even sum of x and y gives the light colour, an odd one the face colour.
    // As the side of 8 is even, the tiles join without a visible seam.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            canvas->SetPixel(x, y, TColor((x + y) % 2 ? face : light));
}

// ----- Image form ------------------------------------------------------------------------------------

void TCustomClScrollBar::SetImageForm(TCustomClImageForm* Value) {
    TCustomClImageForm* old = FParts.Options().ImageForm;
    // Setting the same form again must not register the link a second time.
    if (Value == old) return;
    // The relinking and the new reference form one change, so nothing is updated while the two
    // disagree. A bar being destroyed asks for no repaint.
    FParts.Mutate("SetImageForm", pcNone, [&] {
        Climgfrm::Relink(old, Value, FImageFormLink.get(), this);
        FParts.Set(KELVOR_PART(Options.ImageForm), Value, "SetImageForm",
                   ComponentState().Contains(csDestroying) ? pcNone : pcPaint);
    });
}

void TCustomClScrollBar::ImageFormChange(TObject*) {
    FParts.Changed("ImageFormChange", pcPaint);
}

void TCustomClScrollBar::Notification(TComponent* AComponent, TOperation Operation) {
    TClXPThemedControl::Notification(AComponent, Operation);
    // When the image form is destroyed elsewhere, the reference is dropped here, before it could
    // point to a freed object.
    if (Operation == opRemove && AComponent && AComponent == FParts.Options().ImageForm)
        SetImageForm(nullptr);
}

// ----- Scroll information ----------------------------------------------------------------------------

int32_t TCustomClScrollBar::SetScrollInfo(const SCROLLINFO& Info, bool Redraw) {
    // All changes are made on a copy and stored at the end, so a refused request leaves the bar as
    // it was. Unlike SetPosition, this path does not call TriggerScrollEvent.
    TClScrollBarRange range = FParts.State().Range;
    if (Info.cbSize < ScrollInfoSize) return range.Position;
    bool page = (Info.fMask & SIF_PAGE) != 0;
    if (Info.fMask & SIF_RANGE) {
        // A reversed range is ignored together with the position and page sent with it.
        if (Info.nMin <= Info.nMax) {
            bool taken;
            if (Info.fMask & SIF_POS) {
                // A position outside the new range goes to its upper end, whichever side it
                // missed: with 0 to 50, both 70 and -5 become 50.
                range.Position = Info.nPos >= Info.nMin && Info.nPos <= Info.nMax ? Info.nPos : Info.nMax;
                taken = true;
            } else {
                // Without a new position, the present one has to lie in the new range. At position
                // 80 a range of 0 to 50 is refused, and its page with it.
                taken = range.Position >= Info.nMin && range.Position <= Info.nMax;
            }
            if (taken) {
                range.Min = Info.nMin;
                range.Max = Info.nMax;
                if (page) range.Page = static_cast<int32_t>(Info.nPage);
            }
        }
    } else if (Info.fMask & SIF_POS) {
        // Position without range is judged by the present range. If it lies outside, a page sent
        // along is not taken either.
        if (Info.nPos >= range.Min && Info.nPos <= range.Max) {
            if (page) range.Page = static_cast<int32_t>(Info.nPage);
            range.Position = Info.nPos;
        }
    } else if (page) {
        range.Page = static_cast<int32_t>(Info.nPage);
    }
    // Without Redraw the change shows with the bar's next paint. A drag in progress keeps its thumb
    // where the mouse holds it (the layout places a dragged thumb there).
    if (FParts.Set(KELVOR_PART(State.Range), range, "SetScrollInfo", Redraw ? pcLayout : pcNone))
        FParts.ScheduleLayout();
    // Read from the store, so the caller gets the position that now holds, whether or not the
    // request was taken.
    return FParts.State().Range.Position;
}

// Fills only the fields named in fMask. A record that is too small is left untouched and answered
// with false.
bool TCustomClScrollBar::GetScrollInfo(SCROLLINFO& Info) const {
    if (Info.cbSize < ScrollInfoSize) return false;
    if (Info.fMask & SIF_PAGE) Info.nPage = static_cast<UINT>(FParts.State().Range.Page);
    if (Info.fMask & SIF_POS) Info.nPos = FParts.State().Range.Position;
    // Computed from the thumb's place in pixels, so it can differ from nPos during a drag. It can
    // also differ at rest: for 0 to 100 with page 14, position 100 is reported as 87.
    if (Info.fMask & SIF_TRACKPOS) Info.nTrackPos = UpdateThumbPos();
    if (Info.fMask & SIF_RANGE) {
        Info.nMin = FParts.State().Range.Min;
        Info.nMax = FParts.State().Range.Max;
    }
    return true;
}

void TCustomClScrollBar::SBMSetScrollInfo(TMessage& Message) {
    const auto* info = reinterpret_cast<const SCROLLINFO*>(Message.LParam);
    // WParam is the redraw flag and LParam the record. A null record changes nothing and is
    // answered with the present position.
    Message.Result = info ? SetScrollInfo(*info, Message.WParam != 0) : FParts.State().Range.Position;
}

void TCustomClScrollBar::SBMGetScrollInfo(TMessage& Message) {
    auto* info = reinterpret_cast<SCROLLINFO*>(Message.LParam);
    // Success is answered with -1, which callers testing for non-zero read as true.
    Message.Result = info && GetScrollInfo(*info) ? -1 : 0;
}

// ----- Events ----------------------------------------------------------------------------------------

void TCustomClScrollBar::TriggerScrollEvent(TClScrollCode ScrollCode, int32_t& ScrollPos, bool& DoChange) {
    // Set before the event, so a bar without a handler gets consent. ScrollPos goes by reference:
    // a handler may replace it, and the caller decides what to do with both answers.
    DoChange = true;
    FParts.Fire(FParts.Events().OnScroll, "OnScroll", this, ScrollCode, ScrollPos, DoChange);
}

void TCustomClScrollBar::TriggerChangeEvent() {
    FParts.Fire(FParts.Events().OnChange, "OnChange", this);
}

void TCustomClScrollBar::TriggerScrollHintNeededEvent(int32_t TrackPosition, WideString& Hint) {
    // The handler writes its text into Hint; without a handler the caller's text stays.
    FParts.Fire(FParts.Events().OnScrollHintNeeded, "OnScrollHintNeeded", this, TrackPosition, Hint);
}

void TCustomClScrollBar::TriggerHitTestEvent(int32_t X, int32_t Y, TClScrollBarPart& Part,
                                             bool& DefaultTest) {
    // Without a handler the bar does its own hit test.
    DefaultTest = true;
    FParts.Fire(FParts.Events().OnHitTest, "OnHitTest", this, X, Y, Part, DefaultTest);
}

// ----- Messages --------------------------------------------------------------------------------------

void TCustomClScrollBar::WMEraseBkgnd(TMessage& Message) {
    // A non-zero result tells the system that the background is dealt with, so nothing is erased
    // ahead of WM_PAINT and the bar does not flicker.
    Message.Result = 1;
}

void TCustomClScrollBar::WMGetDlgCode(TMessage& Message) {
    InheritedMessage(Message);
    // Arrows only: the dialog keys (Tab and the others) stay with the dialog manager.
    Message.Result = DLGC_WANTARROWS;
}

void TCustomClScrollBar::WMWindowPosChanged(TMessage& Message) {
    InheritedMessage(Message);
    // Each move or resize goes through the same message an image form uses, so the bar and its
    // child windows repaint together.
    Perform(Climgfrm::IFMRepaintChildren, 0, 0);
}

void TCustomClScrollBar::IFMRepaintChildren(TMessage& Message) {
    // The default procedure sees the message first. The bar then repaints itself and passes the
    // message on to children that have a window; a child bar repeats this for its own.
    Message.Result = Windows::DefWindowProc(GetHandle(), Message.Msg, Message.WParam, Message.LParam);
    InvalidateBar("IFMRepaintChildren");
    for (int i = 0; i < GetControlCount(); ++i)
        if (auto* child = dynamic_cast<TWinControl*>(GetControls(i)); child && child->HandleAllocated())
            child->Perform(Message.Msg, Message.WParam, Message.LParam);
}

void TCustomClScrollBar::WMSysColorChange(TMessage& Message) {
    InheritedMessage(Message);
    // The pattern holds resolved RGB pixels, so a changed system colour reaches it only through a
    // rebuild.
    RebuildBackground();
}

void TCustomClScrollBar::CMColorChanged(TMessage& Message) {
    InheritedMessage(Message);
    // A bar that does not blend leaves the shared pattern alone, but it still has to repaint in
    // its new colour.
    if (FParts.Options().Look.BlendBackground) RebuildBackground();
    InvalidateBar("CMColorChanged");
}

void TCustomClScrollBar::CMEnabledChanged(TMessage& Message) {
    InheritedMessage(Message);
    // A disabled bar shows no thumb and disabled arrows, themed or not.
    InvalidateBar("CMEnabledChanged");
}

void TCustomClScrollBar::CMEnter(TMessage& Message) {
    InheritedMessage(Message);
    // Focus shows only on a flat bar that loses its flatness when active, or on a themed one.
    // Other bars are spared the repaint.
    if ((FParts.Options().Look.Flat && !FParts.Options().Look.ActiveFlat) || IsThemeApplied())
        InvalidateBar("CMEnter");
}

void TCustomClScrollBar::CMExit(TMessage& Message) {
    InheritedMessage(Message);
    // The same condition as in CMEnter, so the look given on entering is taken back on leaving.
    if ((FParts.Options().Look.Flat && !FParts.Options().Look.ActiveFlat) || IsThemeApplied())
        InvalidateBar("CMExit");
}

// ----- The Unicode hint ------------------------------------------------------------------------------

void TCustomClScrollBar::SetHint(const WideString& Value) {
    // The wide text is kept for CMHintShow, and the ancestor gets an ANSI string made from it. An
    // unchanged text stops here, so the ancestor's hint is not made anew.
    if (!FParts.Set(KELVOR_PART(Options.Hints.WideHint), Value, "SetHint", pcNone)) return;
    TClXPThemedControl::SetHint(Clstrutils::CreateUnicodeHintString(Value));
}

// The track hint's and the host's options: nothing of the bar shows them.

void TCustomClScrollBar::SetShowTrackHint(bool Value) {
    FParts.Set(KELVOR_PART(Options.Hints.ShowTrackHint), Value, "SetShowTrackHint", pcNone);
}

void TCustomClScrollBar::SetIsHTML(bool Value) {
    FParts.Set(KELVOR_PART(Options.Hints.IsHTML), Value, "SetIsHTML", pcNone);
}

void TCustomClScrollBar::SetHintColor(TColor Value) {
    FParts.Set(KELVOR_PART(Options.Hints.HintColor), Value, "SetHintColor", pcNone);
}

void TCustomClScrollBar::SetHintTextColor(TColor Value) {
    FParts.Set(KELVOR_PART(Options.Hints.HintTextColor), Value, "SetHintTextColor", pcNone);
}

void TCustomClScrollBar::SetNoScrollMessages(bool Value) {
    FParts.Set(KELVOR_PART(Options.Host.NoScrollMessages), Value, "SetNoScrollMessages", pcNone);
}

void TCustomClScrollBar::SetOwnedByControl(bool Value) {
    FParts.Set(KELVOR_PART(Options.Host.OwnedByControl), Value, "SetOwnedByControl", pcNone);
}

// The inherited handling runs first and leaves its choice of text in the record; that text is then
// replaced by one made from the wide hint.
void TCustomClScrollBar::CMHintShow(TCMHintShow& Message) {
    InheritedMessage(Message.Message);
    THintInfo* info = Message.HintInfo();
    if (!info) return;
    // Without a wide hint the text is emptied, so nothing taken from the ancestor remains.
    if (FParts.Options().Hints.WideHint.empty()) {
        info->HintStr.clear();
        return;
    }
    // The framework chose the short part of the ANSI hint, or the whole.
    bool shortPart = info->HintStr == Controls::GetShortHint(TClXPThemedControl::GetHint());
    // The part chosen before decides which part of the wide text is used, so a short hint stays
    // short.
    info->HintStr = Clstrutils::CreateUnicodeHintString(
        shortPart ? Clvclutils::GetShortHintW(FParts.Options().Hints.WideHint)
                  : FParts.Options().Hints.WideHint);
}

// ----- Styles ----------------------------------------------------------------------------------------

TClScrollBarStyles::TClScrollBarStyles(TCustomClScrollBar* AScrollBar, TControl* AControl)
    : FScrollBar(AScrollBar), FControl(AControl) {
    // The methods use both pointers without testing them, so a null is refused here, before the
    // first setter runs.
    if (!AScrollBar || !AControl)
        throw Exception("No scrollbar specified when attempting to create TClScrollBarStyles instance");
    SetUseSystemMetrics(true);
}

// A source of another class is left to TPersistent. From another styles object the options listed
// here are taken; the others, such as ButtonSize, BarColor and ImageForm, keep this bar's values.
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

// Width here means the bar's thickness, which is the height of a horizontal bar. SetWidth follows
// the same rule.
int32_t TClScrollBarStyles::GetWidth() const {
    return FScrollBar->GetKind() == sbHorizontal ? FScrollBar->GetHeight() : FScrollBar->GetWidth();
}

void TClScrollBarStyles::SetUseSystemMetrics(bool Value) {
    // An unchanged flag neither reaches the bar nor calls Changed.
    if (Value == FScrollBar->GetUseSystemMetrics()) return;
    FScrollBar->SetUseSystemMetrics(Value);
    Changed();
}

void TClScrollBarStyles::SetWidth(int32_t Value) {
    // With the metrics on, Value is not used at run time. While the control is loading, the
    // branches below take it as stored in the form.
    if (FScrollBar->GetUseSystemMetrics() && !FControl->ComponentState().Contains(csLoading)) {
        // At run time the system's thickness stays; switching the metrics off and on reads it again.
        SetUseSystemMetrics(false);
        // The bar ignores a flag it already has, so only the change from false to true makes it
        // apply the metrics.
        SetUseSystemMetrics(true);
    } else if (FScrollBar->GetKind() == sbHorizontal) {
        FScrollBar->SetHeight(Value);
    } else {
        FScrollBar->SetWidth(Value);
    }
    Changed();
}
