// The scroll bar's model: range, page and position, the scroll-information messages, and the styles
// object through which a host publishes its bar.
#include "controls/tree/clscrollbar.h"

#include "platform/gui/gdi.h"

#include <algorithm>

KELVOR_ENUM_TYPEINFO(TClSecButtonsKind, "sbkOpposite", "sbkPage", "sbkCustom")
KELVOR_ENUM_TYPEINFO(TClScrollThumbMode, "etmFixed", "etmAuto")

namespace {

// The size of the scroll-information record as the window system defines it; a smaller one is refused.
constexpr UINT ScrollInfoSize = 28;

} // namespace

const TMessageTable& TCustomClScrollBar::ClassMessages() {
    static const TMessageTable t(&TClXPThemedControl::ClassMessages(),
                                 {KELVOR_ON(SBM_SETSCROLLINFO, TCustomClScrollBar::SBMSetScrollInfo),
                                  KELVOR_ON(SBM_GETSCROLLINFO, TCustomClScrollBar::SBMGetScrollInfo),
                                  KELVOR_ON(WM_ERASEBKGND, TCustomClScrollBar::WMEraseBkgnd)});
    return t;
}

const TClassInfo& TClScrollBar::ClassTypeInfo() {
    static const TClassInfo info("TClScrollBar", &TCustomControl::ClassTypeInfo(),
                                 {KELVOR_PROPERTY(TClScrollBar, Kind).SetDefault(sbHorizontal),
                                  KELVOR_PROPERTY(TClScrollBar, Min).SetDefault(0),
                                  KELVOR_PROPERTY(TClScrollBar, Max).SetDefault(100),
                                  KELVOR_PROPERTY(TClScrollBar, Page).SetDefault(14),
                                  KELVOR_PROPERTY(TClScrollBar, Position).SetDefault(0),
                                  KELVOR_PROPERTY(TClScrollBar, Step).SetDefault(1),
                                  KELVOR_PROPERTY(TClScrollBar, SecondaryButtons).SetDefault(0),
                                  KELVOR_PROPERTY(TClScrollBar, SecondBtnKind).SetDefault(sbkOpposite),
                                  KELVOR_PROPERTY(TClScrollBar, AltDisablingArrows).SetDefault(0),
                                  KELVOR_PROPERTY(TClScrollBar, ShowTrackHint).SetDefault(0),
                                  KELVOR_PROPERTY(TClScrollBar, IsHTML).SetDefault(0),
                                  KELVOR_PROPERTY(TClScrollBar, UseXPThemes).SetDefault(1)},
                                 TypInfo::ComponentFactory<TClScrollBar>());
    return info;
}

const TClassInfo& TClScrollBarStyles::ClassTypeInfo() {
    static const TClassInfo info(
        "TClScrollBarStyles", &TPersistent::ClassTypeInfo(),
        {KELVOR_PROPERTY(TClScrollBarStyles, Width),
         KELVOR_PROPERTY(TClScrollBarStyles, ShowTrackHint).SetDefault(0),
         KELVOR_PROPERTY(TClScrollBarStyles, SecondaryButtons).SetDefault(0),
         KELVOR_PROPERTY(TClScrollBarStyles, SecondBtnKind).SetDefault(sbkOpposite)});
    return info;
}

// ----- The bar ---------------------------------------------------------------------------------------

TCustomClScrollBar::TCustomClScrollBar(TComponent* AOwner) : TClXPThemedControl(AOwner) {
    SetControlStyle(TControlStyle{csFramed});
    SetColor(clBtnFace);
    SetParentColor(false);
    SetCtl3D(false);
    SetTabStop(true);
    SetBounds(0, 0, 121, Windows::GetSystemMetrics(SM_CYHSCROLL));
}

TCustomClScrollBar::~TCustomClScrollBar() = default;

void TCustomClScrollBar::Changed() {
    if (!IsLoading() && HandleAllocated()) Invalidate();
}

void TCustomClScrollBar::SetKind(TScrollBarKind Value) {
    if (Value == FKind) return;
    FKind = Value;
    if (!IsLoading()) SetBounds(GetLeft(), GetTop(), GetHeight(), GetWidth());
    Changed();
}

void TCustomClScrollBar::SetMin(int32_t Value) {
    if (Value == FMin) return;
    FMin = Value;
    if (!IsLoading()) {
        if (FMin >= FMax) FMax = FMin;
        FPage = std::min(FPage, FMax - FMin + 1);
    }
    if (FPosition < FMin)
        SetPosition(FMin);
    else
        Changed();
}

void TCustomClScrollBar::SetMax(int32_t Value) {
    if (Value == FMax) return;
    FMax = Value;
    if (!IsLoading()) {
        if (FMax < FMin) FMax = FMin;
        FPage = std::min(FPage, FMax - FMin + 1);
    }
    if (FPosition > FMax)
        SetPosition(FMax);
    else
        Changed();
}

void TCustomClScrollBar::SetPage(int32_t Value) {
    if (Value == FPage || Value < 0) return;
    FPage = Value;
    Changed();
}

void TCustomClScrollBar::SetPosition(int32_t Value) {
    if (Value == FPosition) return;
    int32_t requested = Value;
    FPosition = IsLoading() ? Value : std::clamp(Value, FMin, std::max(FMin, FMax));
    Changed();
    // The change is reported with the position asked for; the answers do not matter here.
    bool doChange = true;
    TriggerScrollEvent(escPosition, requested, doChange);
}

void TCustomClScrollBar::SetSecondaryButtons(bool Value) {
    if (Value == FSecondaryButtons) return;
    FSecondaryButtons = Value;
    Changed();
}

void TCustomClScrollBar::SetSecondBtnKind(TClSecButtonsKind Value) {
    if (Value == FSecondBtnKind) return;
    FSecondBtnKind = Value;
    if (FSecondaryButtons) Changed();
}

void TCustomClScrollBar::SetAltDisablingArrows(bool Value) {
    if (Value == FAltDisablingArrows) return;
    FAltDisablingArrows = Value;
    Changed();
}

int32_t TCustomClScrollBar::SetScrollInfo(const SCROLLINFO& Info, bool Redraw) {
    if (Info.cbSize < ScrollInfoSize) return FPosition;
    bool taken = false;
    bool repaint = false;
    bool page = (Info.fMask & SIF_PAGE) != 0;
    if (Info.fMask & SIF_RANGE) {
        if (Info.nMin <= Info.nMax) {
            repaint = true;
            if (Info.fMask & SIF_POS) {
                FPosition = Info.nPos >= Info.nMin && Info.nPos <= Info.nMax ? Info.nPos : Info.nMax;
                taken = true;
            } else {
                taken = FPosition >= Info.nMin && FPosition <= Info.nMax;
            }
            if (taken) {
                FMin = Info.nMin;
                FMax = Info.nMax;
                if (page) FPage = static_cast<int32_t>(Info.nPage);
            }
        }
    } else if (Info.fMask & SIF_POS) {
        if (Info.nPos >= FMin && Info.nPos <= FMax) {
            if (page) FPage = static_cast<int32_t>(Info.nPage);
            FPosition = Info.nPos;
            taken = true;
        }
    } else if (page) {
        FPage = static_cast<int32_t>(Info.nPage);
        taken = true;
    }
    if (Redraw && (taken || repaint) && HandleAllocated()) Invalidate();
    return FPosition;
}

bool TCustomClScrollBar::GetScrollInfo(SCROLLINFO& Info) const {
    if (Info.cbSize < ScrollInfoSize) return false;
    if (Info.fMask & SIF_PAGE) Info.nPage = static_cast<UINT>(FPage);
    if (Info.fMask & SIF_POS) Info.nPos = FPosition;
    // Without a thumb that can be dragged the track position is the position.
    if (Info.fMask & SIF_TRACKPOS) Info.nTrackPos = FPosition;
    if (Info.fMask & SIF_RANGE) {
        Info.nMin = FMin;
        Info.nMax = FMax;
    }
    return true;
}

void TCustomClScrollBar::EndScroll() {
    // No press can be in progress: the bar takes no mouse input yet.
}

void TCustomClScrollBar::TriggerScrollEvent(TClScrollCode ScrollCode, int32_t& ScrollPos, bool& DoChange) {
    DoChange = true;
    if (FOnScroll) FOnScroll(this, ScrollCode, ScrollPos, DoChange);
}

void TCustomClScrollBar::TriggerChangeEvent() {
    if (FOnChange) FOnChange(this);
}

void TCustomClScrollBar::Paint() {
    TCanvas* canvas = GetCanvas();
    canvas->GetBrush()->SetColor(GetColor());
    canvas->GetBrush()->SetStyle(bsSolid);
    canvas->FillRect(GetClientRect());
}

void TCustomClScrollBar::SBMSetScrollInfo(TMessage& Message) {
    const auto* info = reinterpret_cast<const SCROLLINFO*>(Message.LParam);
    Message.Result = info ? SetScrollInfo(*info, Message.WParam != 0) : FPosition;
}

void TCustomClScrollBar::SBMGetScrollInfo(TMessage& Message) {
    auto* info = reinterpret_cast<SCROLLINFO*>(Message.LParam);
    Message.Result = info && GetScrollInfo(*info) ? -1 : 0;
}

void TCustomClScrollBar::WMEraseBkgnd(TMessage& Message) {
    Message.Result = 1;
}

// ----- Styles ----------------------------------------------------------------------------------------

void TClScrollBarStyles::Assign(TPersistent* Source) {
    auto* source = dynamic_cast<TClScrollBarStyles*>(Source);
    if (!source) {
        TPersistent::Assign(Source);
        return;
    }
    SetWidth(source->GetWidth());
    SetShowTrackHint(source->GetShowTrackHint());
    SetSecondaryButtons(source->GetSecondaryButtons());
    SetSecondBtnKind(source->GetSecondBtnKind());
}

int32_t TClScrollBarStyles::GetWidth() const {
    return FScrollBar->GetKind() == sbHorizontal ? FScrollBar->GetHeight() : FScrollBar->GetWidth();
}

void TClScrollBarStyles::SetWidth(int32_t Value) {
    if (Value == GetWidth() || Value < 0) return;
    if (FScrollBar->GetKind() == sbHorizontal)
        FScrollBar->SetHeight(Value);
    else
        FScrollBar->SetWidth(Value);
    Changed();
}

void TClScrollBarStyles::SetShowTrackHint(bool Value) {
    if (Value == GetShowTrackHint()) return;
    FScrollBar->SetShowTrackHint(Value);
    Changed();
}

void TClScrollBarStyles::SetSecondaryButtons(bool Value) {
    if (Value == GetSecondaryButtons()) return;
    FScrollBar->SetSecondaryButtons(Value);
    Changed();
}

void TClScrollBarStyles::SetSecondBtnKind(TClSecButtonsKind Value) {
    if (Value == GetSecondBtnKind()) return;
    FScrollBar->SetSecondBtnKind(Value);
    Changed();
}
