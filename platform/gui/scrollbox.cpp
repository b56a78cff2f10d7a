// The scrolling containers: the control scroll bars, the scrolling control and the scroll box.
#include "platform/gui/scrollbox.h"

#include "platform/gui/paintmarks.h"
#include "platform/rtl/scopeguard.h"
#include "platform/rtl/typinfo.h"

#include <algorithm>

// Keeps a container's two scroll bars, its children and its scroll position in step. A range comes
// either from the children (CalcAutoRange) or by hand (SetRange); both end in DoSetRange and
// UpdateScrollBars, which decides which bars are needed and has each one Update its window bar.
// Scroll messages go from the control to the bar's ScrollMessage and on to SetPosition, which
// clamps the value and moves the children through ScrollBy. The bars and the control work on each
// other's private state, and FUpdatingScrollBars and FAutoRangeCount stop the resulting calls from
// running in circles.
KELVOR_ENUM_TYPEINFO(TScrollBarKind, "sbHorizontal", "sbVertical")

using namespace Types;

// ---------------------------------------------------------------------------------------------------
// TControlScrollBar

TControlScrollBar::TControlScrollBar(TScrollingWinControl* Control, TScrollBarKind Kind)
    : FControl(Control), FKind(Kind) {}

// Copies the settings but not the owner or the kind, so a horizontal bar can take over a vertical
// one's values. The fields are written directly because SetRange would switch AutoScroll off; one
// UpdateScrollBars then applies them together. The position is read through GetScrollPos, which
// gives 0 when the source has nothing to scroll.
void TControlScrollBar::Assign(TPersistent* Source) {
    if (auto* s = dynamic_cast<TControlScrollBar*>(Source)) {
        FVisible = s->FVisible;
        FRange = s->FRange;
        FPosition = s->GetScrollPos();
        FIncrement = s->FIncrement;
        FMargin = s->FMargin;
        FTracking = s->FTracking;
        FControl->UpdateScrollBars();
        return;
    }
    TPersistent::Assign(Source);
}

void TControlScrollBar::SetMargin(int Value) {
    if (FMargin == Value) return;
    const Paintcheck::TChangeScope change(this, "SetMargin");
    FMargin = Value;
    // The margin counts only in an automatic range; with AutoScroll off CalcAutoRange returns at
    // once.
    if (FVisible) FControl->CalcAutoRange();
}

void TControlScrollBar::SetRange(int Value) {
    const Paintcheck::TChangeScope change(this, "SetRange");
    // A range set by hand ends the automatic one. The flag is written directly because
    // SetAutoScroll(false) would also zero the other bar's range.
    FControl->FAutoScroll = false;
    DoSetRange(Value);
}

// Sets the range without touching AutoScroll, which is why CalcAutoRange and SetAutoScroll come
// here and not to SetRange. Negative values become 0.
void TControlScrollBar::DoSetRange(int Value) {
    FRange = std::max(0, Value);
    FControl->UpdateScrollBars();
}

// Hiding a bar also scrolls its direction back to the start once there is a window: Update leaves
// FCalcRange at 0 for a hidden bar, and SetPosition then clamps the position to 0.
void TControlScrollBar::SetVisible(bool Value) {
    const Paintcheck::TChangeScope change(this, "SetVisible");
    FVisible = Value;
    FControl->UpdateScrollBars();
}

// The length of the view along this bar. The other bar takes its room from the client area, so the
// size depends on whether that bar is shown. ControlSB takes the client size as it is now;
// AssumeSB gives the size as if the other bar were shown; with neither, the size is as if it were
// not. With a client height of 300, a visible horizontal bar 17 high and no border, the three
// answers are 300, 300 and 317.
int TControlScrollBar::ControlSize(bool ControlSB, bool AssumeSB) {
    // Without a window there is no client area or style to ask for, so the full size stands in.
    if (!FControl->HandleAllocated())
        return FKind == sbVertical ? FControl->GetHeight() : FControl->GetWidth();
    HWND h = FControl->GetHandle();
    LONG_PTR style = Windows::GetWindowLong(h, GWL_STYLE);
    // In a bordered window the bar counts one pixel less than the system metric.
    int borderAdjust = (style & (WS_BORDER | WS_THICKFRAME)) != 0 ? 1 : 0;
    auto visible = [&](DWORD Bit) { return (style & Bit) != 0; };
    auto adjustment = [&](DWORD Bit, int Metric) {
        if (ControlSB) return 0;
        if (AssumeSB && !visible(Bit)) return -(Windows::GetSystemMetrics(Metric) - borderAdjust);
        if (!AssumeSB && visible(Bit)) return Windows::GetSystemMetrics(Metric) - borderAdjust;
        return 0;
    };
    if (FKind == sbVertical) return FControl->GetClientHeight() + adjustment(WS_HSCROLL, SM_CYHSCROLL);
    return FControl->GetClientWidth() + adjustment(WS_VSCROLL, SM_CXVSCROLL);
}

// Measured as if the other bar were absent, so the answer does not change merely because that bar
// is shown at the moment. A range exactly as long as the view needs no bar.
bool TControlScrollBar::NeedsScrollBarVisible() {
    return FRange > ControlSize(false, false);
}

bool TControlScrollBar::IsScrollBarVisible() {
    DWORD bit = FKind == sbVertical ? WS_VSCROLL : WS_HSCROLL;
    return FVisible && FControl->HandleAllocated() &&
           (Windows::GetWindowLong(FControl->GetHandle(), GWL_STYLE) & bit) != 0;
}

void TControlScrollBar::SetPosition(int Value) {
    // While properties are being read the range may not be known yet, so the value is kept
    // unclamped and nothing moves. A later Update brings it within bounds.
    if (FControl->ComponentState().Contains(csReading)) {
        FPosition = Value;
        return;
    }
    // FCalcRange is the farthest position, as computed by the last Update. With 300 there, 350
    // becomes 300 and -3 becomes 0.
    Value = std::clamp(Value, 0, std::max(0, FCalcRange));
    int code = FKind == sbHorizontal ? SB_HORZ : SB_VERT;
    if (Value != FPosition) {
        const Paintcheck::TChangeScope change(this, "SetPosition");
        int old = FPosition;
        // Stored before ScrollBy, because realigning the children reads the position again. The
        // contents move against it: going from 0 to 50 shifts the children by -50.
        FPosition = Value;
        if (FKind == sbHorizontal)
            FControl->ScrollBy(old - Value, 0);
        else
            FControl->ScrollBy(0, old - Value);
    }
    // The window's thumb is written only when it differs.
    if (FControl->HandleAllocated() && Windows::GetScrollPos(FControl->GetHandle(), code) != FPosition)
        Windows::SetScrollPos(FControl->GetHandle(), code, FPosition, true);
}

// Turns a scroll request into a position. No bounds are checked here because SetPosition clamps: a
// line up from 5 with an increment of 8 asks for -3 and gets 0.
void TControlScrollBar::ScrollMessage(TWMScroll& Msg) {
    // The position carried in a Win32 scroll message has 16 bits, so the full value is asked from
    // the bar; the message's own value is the fallback.
    auto trackPos = [&] {
        SCROLLINFO si;
        si.fMask = SIF_TRACKPOS;
        int pos = Msg.Pos();
        if (Windows::GetScrollInfo(FControl->GetHandle(), FKind == sbVertical ? SB_VERT : SB_HORZ, si))
            pos = si.nTrackPos;
        return pos;
    };
    switch (Msg.ScrollCode()) {
    case SB_LINEUP:
        SetPosition(FPosition - FIncrement);
        break;
    case SB_LINEDOWN:
        SetPosition(FPosition + FIncrement);
        break;
    case SB_PAGEUP:
        // A page is the client size as it is now, with the bars that are showing.
        SetPosition(FPosition - ControlSize(true, false));
        break;
    case SB_PAGEDOWN:
        SetPosition(FPosition + ControlSize(true, false));
        break;
    case SB_THUMBPOSITION:
        SetPosition(trackPos());
        break;
    case SB_THUMBTRACK:
        if (FTracking) SetPosition(trackPos());
        break;
    case SB_TOP:
        SetPosition(0);
        break;
    case SB_BOTTOM:
        SetPosition(FCalcRange);
        break;
    default:
        break;
    }
}

// Recomputes the farthest position and passes range, page and position to the window's bar. The
// parameters are those of ControlSize.
void TControlScrollBar::Update(bool ControlSB, bool AssumeSB) {
    if (!FControl->HandleAllocated()) return;
    FCalcRange = 0;
    int code = FKind == sbVertical ? SB_VERT : SB_HORZ;
    int size = ControlSize(ControlSB, AssumeSB);
    if (FVisible) FCalcRange = std::max(0, FRange - size);
    SCROLLINFO si;
    si.fMask = SIF_ALL;
    si.nMin = 0;
    si.nMax = FCalcRange > 0 ? FRange : 0;
    // Win32 lets a thumb go as far as nMax - (nPage - 1). With a range of 500 and a size of 200
    // the page is 201 and the end 300, equal to FCalcRange. When nothing can be scrolled nMax is
    // 0, the page covers it all and Windows hides the bar.
    si.nPage = static_cast<UINT>(std::max(0, size + 1));
    si.nPos = FPosition;
    si.nTrackPos = FPosition;
    Windows::SetScrollInfo(FControl->GetHandle(), code, si, true);
    // A shorter range may have left the position beyond the new end; setting it again clamps it
    // and moves the children back.
    SetPosition(FPosition);
}

// ---------------------------------------------------------------------------------------------------
// TScrollingWinControl

const TMessageTable& TScrollingWinControl::ClassMessages() {
    static const TMessageTable t(&TWinControl::ClassMessages(),
                                 {KELVOR_ON(WM_SIZE, TScrollingWinControl::WMSize),
                                  KELVOR_ON(WM_HSCROLL, TScrollingWinControl::WMHScroll),
                                  KELVOR_ON(WM_VSCROLL, TScrollingWinControl::WMVScroll)});
    return t;
}

TScrollingWinControl::TScrollingWinControl(TComponent* AOwner) : TWinControl(AOwner) {
    FHorzScrollBar = std::make_unique<TControlScrollBar>(this, sbHorizontal);
    FVertScrollBar = std::make_unique<TControlScrollBar>(this, sbVertical);
}

// The window is destroyed here and not left to the base destructor, since the two bars are members
// and gone by then, while messages sent during destruction can still reach handlers that use them.
TScrollingWinControl::~TScrollingWinControl() {
    Destroying();
    if (FHandle != nullptr) DestroyWindowHandle();
}

void TScrollingWinControl::CreateParams(TCreateParams& Params) {
    TWinControl::CreateParams(Params);
    // Without these class styles a resize does not repaint the whole window.
    Params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

void TScrollingWinControl::CreateWnd() {
    TWinControl::CreateWnd();
    // UpdateScrollBars does nothing without a window, so ranges set earlier reach the window's
    // bars here.
    UpdateScrollBars();
}

void TScrollingWinControl::SetAutoScroll(bool Value) {
    if (FAutoScroll == Value) return;
    const Paintcheck::TChangeScope change(this, "SetAutoScroll");
    FAutoScroll = Value;
    if (Value)
        CalcAutoRange();
    else {
        // Both ranges go to 0, so the bars disappear and the contents return to the start until
        // SetRange gives new ones.
        FHorzScrollBar->DoSetRange(0);
        FVertScrollBar->DoSetRange(0);
    }
}

// Calls nest: ranges stay as they are until EnableAutoRange has been called as often as this.
void TScrollingWinControl::DisableAutoRange() {
    ++FAutoRangeCount;
}

void TScrollingWinControl::EnableAutoRange() {
    // A surplus call is ignored, so the count cannot go negative.
    if (FAutoRangeCount <= 0) return;
    --FAutoRangeCount;
    if (FAutoRangeCount == 0 && (FHorzScrollBar->GetVisible() || FVertScrollBar->GetVisible()))
        CalcAutoRange();
}

// Does nothing while AutoScroll is off or the count is raised. Children aligned to the client
// area, or anchored to both sides, add nothing, as their size follows the container.
void TScrollingWinControl::CalcAutoRange() {
    if (!FAutoScroll || FAutoRangeCount > 0) return;
    // A bar's range reaches the far edge of the controls that keep to its near side (aligned there, or
    // anchored there and not to the far side), plus the room of the controls aligned to the far side.
    auto calc = [this](TControlScrollBar* Bar) {
        if (!Bar->GetVisible()) return;
        bool horz = Bar->GetKind() == sbHorizontal;
        TAlign nearAlign = horz ? alLeft : alTop, farAlign = horz ? alRight : alBottom;
        TAnchorKind nearAnchor = horz ? akLeft : akTop, farAnchor = horz ? akRight : akBottom;
        int range = 0, alignMargin = 0;
        for (int i = 0; i < GetControlCount(); ++i) {
            TControl* c = GetControls(i);
            if (!c->GetVisible()) continue;
            TAlign a = c->GetAlign();
            TAnchors an = c->GetAnchors();
            int start = horz ? c->GetLeft() : c->GetTop(), size = horz ? c->GetWidth() : c->GetHeight();
            // A child's Left or Top is relative to the scrolled view, so the position is added
            // back. At position 50, a child at 100 with size 40 reaches 190; a far-aligned child
            // of 20 and a margin of 10 make the range 220.
            if (a == nearAlign || (a == alNone && an.Contains(nearAnchor) && !an.Contains(farAnchor)))
                range = std::max(range, Bar->GetPosition() + start + size);
            else if (a == farAlign)
                alignMargin += size;
        }
        Bar->DoSetRange(range + alignMargin + Bar->GetMargin());
    };
    calc(FHorzScrollBar.get());
    calc(FVertScrollBar.get());
}

void TScrollingWinControl::UpdateScrollBars() {
    // Update can scroll and realign, which may lead back here through CalcAutoRange; the flag ends
    // that inner call.
    if (FUpdatingScrollBars || !HandleAllocated()) return;
    TFlagScope updating(FUpdatingScrollBars, true);
    // One bar's appearance shortens the other's view. So the other bar is updated first, assuming
    // this one is shown, and this one afterwards with the client size that results.
    if (FVertScrollBar->NeedsScrollBarVisible()) {
        FHorzScrollBar->Update(false, true);
        FVertScrollBar->Update(true, false);
    } else if (FHorzScrollBar->NeedsScrollBarVisible()) {
        FVertScrollBar->Update(false, true);
        FHorzScrollBar->Update(true, false);
    } else {
        FVertScrollBar->Update(false, false);
        FHorzScrollBar->Update(true, false);
    }
}

// The rectangle passed in is replaced by the whole scrollable contents, so aligned children fill
// the range and not only the visible part. With a client width of 200, a range of 500 and position
// 120 it starts at -120 and is 500 wide.
void TScrollingWinControl::AlignControls(TControl* AControl, TRect& Rect) {
    CalcAutoRange();
    TRect c = GetClientRect();
    Rect = Bounds(-FHorzScrollBar->GetPosition(), -FVertScrollBar->GetPosition(),
                  std::max(FHorzScrollBar->GetRange(), c.Width()),
                  std::max(c.Height(), FVertScrollBar->GetRange()));
    TWinControl::AlignControls(AControl, Rect);
}

void TScrollingWinControl::AutoScrollInView(TControl* AControl) {
    // Positions are not final while either side is still loading.
    if (AControl != nullptr && !AControl->ComponentState().Contains(csLoading) &&
        !ComponentState().Contains(csLoading))
        ScrollInView(AControl);
}

void TScrollingWinControl::ScrollInView(TControl* AControl) {
    // The control may sit deeper than a direct child; hence the conversion through screen
    // coordinates below.
    if (AControl == nullptr || !ContainsControl(AControl)) return;
    TRect r = AControl->GetClientRect();
    r.Left -= FHorzScrollBar->GetMargin();
    r.Right += FHorzScrollBar->GetMargin();
    r.Top -= FVertScrollBar->GetMargin();
    r.Bottom += FVertScrollBar->GetMargin();
    TPoint tl = ScreenToClient(AControl->ClientToScreen({r.Left, r.Top}));
    TPoint br = ScreenToClient(AControl->ClientToScreen({r.Right, r.Bottom}));
    r = TRect{tl.X, tl.Y, br.X, br.Y};
    int cw = GetClientWidth(), ch = GetClientHeight();
    // The near edge has precedence. In a view 200 wide, a control from 150 to 260 adds 60 to the
    // position.
    if (r.Left < 0) {
        FHorzScrollBar->SetPosition(FHorzScrollBar->GetPosition() + r.Left);
    } else if (r.Right > cw) {
        // A control wider than the view is cut to the view's width, so its left edge lands at 0
        // and does not scroll out.
        if (r.Width() > cw) r.Right = r.Left + cw;
        FHorzScrollBar->SetPosition(FHorzScrollBar->GetPosition() + r.Right - cw);
    }
    if (r.Top < 0) {
        FVertScrollBar->SetPosition(FVertScrollBar->GetPosition() + r.Top);
    } else if (r.Bottom > ch) {
        if (r.Height() > ch) r.Bottom = r.Top + ch;
        FVertScrollBar->SetPosition(FVertScrollBar->GetPosition() + r.Bottom - ch);
    }
}

void TScrollingWinControl::ScrollBy(int DeltaX, int DeltaY) {
    // ScrollWindow serves a visible window; in a hidden one the children's windows are moved one
    // by one below.
    bool visible = HandleAllocated() && Windows::IsWindowVisible(GetHandle());
    if (visible) Windows::ScrollWindow(GetHandle(), DeltaX, DeltaY, nullptr, nullptr);
    // The scroll moved the children's windows; the others move here.
    DisableAlign();
    for (int i = 0; i < GetControlCount(); ++i) {
        TControl* c = GetControls(i);
        auto* w = dynamic_cast<TWinControl*>(c);
        if (w == nullptr || !w->HandleAllocated())
            c->SetBounds(c->GetLeft() + DeltaX, c->GetTop() + DeltaY, c->GetWidth(), c->GetHeight());
        else if (!visible)
            Windows::SetWindowPos(w->GetHandle(), nullptr, w->GetLeft() + DeltaX, w->GetTop() + DeltaY,
                                  w->GetWidth(), w->GetHeight(), SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // Alignment was held back so that the children did not realign after each move; it now runs
    // once.
    EnableAlign();
    Realign();
}

void TScrollingWinControl::WMSize(TMessage& Message) {
    {
        // Keeps the inherited handling from recalculating the ranges while it aligns. The count is
        // changed directly because EnableAutoRange would recalculate on the way out.
        ++FAutoRangeCount;
        TScopeExit counted([this] { --FAutoRangeCount; });
        InheritedMessage(Message);
    }
    // CalcAutoRange sets the ranges one after the other; with the flag raised neither updates the
    // window's bars, and a single update follows.
    FUpdatingScrollBars = true;
    CalcAutoRange();
    FUpdatingScrollBars = false;
    if (FHorzScrollBar->GetVisible() || FVertScrollBar->GetVisible()) UpdateScrollBars();
}

void TScrollingWinControl::WMHScroll(TMessage& Message) {
    TWMScroll m(Message);
    // A null handle means the window's own bar sent the message; those of separate scroll bar
    // controls go to the inherited handler.
    if (m.ScrollBar() == nullptr && FHorzScrollBar->GetVisible())
        FHorzScrollBar->ScrollMessage(m);
    else
        InheritedMessage(Message);
}

void TScrollingWinControl::WMVScroll(TMessage& Message) {
    TWMScroll m(Message);
    if (m.ScrollBar() == nullptr && FVertScrollBar->GetVisible())
        FVertScrollBar->ScrollMessage(m);
    else
        InheritedMessage(Message);
}

// ---------------------------------------------------------------------------------------------------
// TScrollBox

const TMessageTable& TScrollBox::ClassMessages() {
    static const TMessageTable t(&TScrollingWinControl::ClassMessages(),
                                 {KELVOR_ON(WM_NCHITTEST, TScrollBox::WMNCHitTest),
                                  KELVOR_ON(CM_CTL3DCHANGED, TScrollBox::CMCtl3DChanged)});
    return t;
}

TScrollBox::TScrollBox(TComponent* AOwner) : TScrollingWinControl(AOwner) {
    // Being listed as accepting controls is what lets the box serve as a parent at design time.
    FControlStyle = {csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
    FWidth = 185;
    FHeight = 41;
}

void TScrollBox::SetBorderStyle(TBorderStyle Value) {
    if (FBorderStyle == Value) return;
    const Paintcheck::TChangeScope change(this, "SetBorderStyle");
    FBorderStyle = Value;
    // The border is part of the creation parameters, so a change needs a new window.
    RecreateWnd();
}

void TScrollBox::CreateParams(TCreateParams& Params) {
    TScrollingWinControl::CreateParams(Params);
    AddBorderStyle(Params, FBorderStyle);
}

void TScrollBox::WMNCHitTest(TMessage& Message) {
    // Goes straight to the default handler, passing over the handlers of the base classes.
    DefaultHandler(Message);
}

void TScrollBox::CMCtl3DChanged(TMessage& Message) {
    // Only the single border depends on the 3D setting, and it is fixed when the window is
    // created.
    if (Controls::NewStyleControls && FBorderStyle == bsSingle) RecreateWnd();
    InheritedMessage(Message);
}

// ---------------------------------------------------------------------------------------------------

const TClassInfo& TControlScrollBar::ClassTypeInfo() {
    // The defaults repeat the field initialisers in the header, such as Increment 8 and Visible
    // true; change both together.
    static const TClassInfo info(
        "TControlScrollBar", &TPersistent::ClassTypeInfo(),
        {KELVOR_PROPERTY(TControlScrollBar, Margin).SetDefault(0),
         KELVOR_PROPERTY(TControlScrollBar, Increment).SetDefault(8),
         // With AutoScroll the range follows the controls; a range read back would switch AutoScroll off.
         KELVOR_PROPERTY(TControlScrollBar, Range).SetDefault(0).SetStoredIf([](TObject* O) {
             return !static_cast<TControlScrollBar*>(O)->FControl->GetAutoScroll();
         }),
         KELVOR_PROPERTY(TControlScrollBar, Position).SetDefault(0),
         KELVOR_PROPERTY(TControlScrollBar, Tracking).SetDefault(0),
         KELVOR_PROPERTY(TControlScrollBar, Visible).SetDefault(1)});
    return info;
}

const TClassInfo& TScrollingWinControl::ClassTypeInfo() {
    // Has no component factory, unlike TScrollBox below, since it is a base class.
    static const TClassInfo info("TScrollingWinControl", &TWinControl::ClassTypeInfo(),
                                 {KELVOR_PROPERTY(TScrollingWinControl, AutoScroll).SetDefault(1),
                                  KELVOR_PROPERTY(TScrollingWinControl, HorzScrollBar),
                                  KELVOR_PROPERTY(TScrollingWinControl, VertScrollBar)});
    return info;
}

const TClassInfo& TScrollBox::ClassTypeInfo() {
    static const TClassInfo info("TScrollBox", &TScrollingWinControl::ClassTypeInfo(),
                                 {KELVOR_PROPERTY(TScrollBox, BorderStyle).SetDefault(bsSingle)},
                                 TypInfo::ComponentFactory<TScrollBox>());
    return info;
}

namespace {

// The unit's components are registered by class name, so that the component format can make them.
[[maybe_unused]] const bool ScrollBoxRegistered = [] {
    // Runs during static initialisation. ClassTypeInfo builds its object on first use, so the
    // order among source files does not matter.
    Classes::RegisterClasses({&TScrollBox::ClassTypeInfo()});
    return true;
}();

} // namespace

// Nothing needs updating: the increment is read at the next line step.
void TControlScrollBar::SetIncrement(TScrollBarInc Value) {
    Paintcheck::ChangeField(this, FIncrement, std::move(Value), "SetIncrement");
}

void TControlScrollBar::SetTracking(bool Value) {
    Paintcheck::ChangeField(this, FTracking, std::move(Value), "SetTracking");
}

void TScrollingWinControl::SetHorzScrollBar(TControlScrollBar* Value) {
    const Paintcheck::TChangeScope change(this, "SetHorzScrollBar");
    // The caller's bar is copied, never adopted, so pointers to this control's own bar stay valid.
    FHorzScrollBar->Assign(Value);
}

void TScrollingWinControl::SetVertScrollBar(TControlScrollBar* Value) {
    const Paintcheck::TChangeScope change(this, "SetVertScrollBar");
    FVertScrollBar->Assign(Value);
}
