// Layout of the tree's pieces (header, view, scroll bars), the bars' ranges and visibility, the
// scroll messages of the tree's own window and the position operations that pass on to the view.
#include "controls/tree/cltree.h"
#include "controls/tree/cltree_internal.h"

#include "platform/gui/gdi.h"
#include "platform/rtl/messages.h"

#include <algorithm>

using namespace Cltree;

namespace {

constexpr UINT WM_UPDATESBFRAME = 0x0912;
// How often the bars may change the room left for the rows before the layout stops.
constexpr int MaxRealignments = 4;

bool Forced(TScrollStyle Style, TScrollStyle Axis) {
    return Style == Axis || Style == ssBoth;
}

} // namespace

void TCustomClTree::AlignPieces() {
    if (!HandleAllocated() || !FView || FAligning) return;
    FAligning = true;
    TScopeExit done([this] { FAligning = false; });
    TRect r = GetClientRect();
    TRect header{};
    if (FShowColumns) {
        FHeader->AdjustHeaderHeight();
        int32_t h = FHeader->GetHeight();
        FLayoutHeaderHeight = h;
        header = TRect{0, 0, r.Right + (FHeader->GetStickySections() ? 1 : 0), h};
        r.Top = h;
    }
    TRect corner{};
    TRect hbar{};
    TRect vbar{};
    bool custom = FUseCustomScrollBars;
    if (FHScrollShown && custom) {
        int32_t t = FHorzScrollBarStyles->GetWidth();
        r.Bottom -= t;
        hbar = TRect{0, r.Bottom, r.Right, r.Bottom + t};
    }
    if (FVScrollShown && custom) {
        int32_t w = FVertScrollBarStyles->GetWidth();
        if (FRightAlignedText == FScrollbarOpposite) {
            vbar = TRect{r.Right - w, 0, r.Right, r.Bottom};
            header.Right -= w;
            r.Right -= w;
            hbar.Right -= w;
            if (FHScrollShown) corner = TRect{vbar.Left, vbar.Bottom + 1, vbar.Right, hbar.Bottom};
        } else {
            vbar = TRect{r.Left, 0, r.Left + w, r.Bottom};
            header.Left += w;
            r.Left += w;
            hbar.Left += w;
            if (FHScrollShown) corner = TRect{0, vbar.Bottom + 1, vbar.Right, hbar.Bottom};
        }
    }
    if (FShowColumns) FHeader->SetBoundsRect(header);
    FHeader->SetVisible(FShowColumns);
    FView->SetBoundsRect(r);
    FView->SetVisible(true);
    if (FHScrollShown && custom) FHScrollBar->SetBoundsRect(hbar);
    FHScrollBar->SetVisible(FHScrollShown && custom);
    if (FVScrollShown && custom) {
        FVScrollBar->SetBoundsRect(vbar);
        FVScrollBar->BringToFront();
    }
    FVScrollBar->SetVisible(FVScrollShown && custom);
    if (!Types::IsRectEmpty(corner)) Windows::InvalidateRect(GetHandle(), &corner, true);
}

// The window's own bars get the same information as the custom ones; with the custom bars on, the
// frame makes no room for them, so they stay out of sight.
void TCustomClTree::UpdateScrollBars() {
    auto horizontalStep = [this] {
        bool old = FHScrollShown;
        int32_t range;
        if (FShowColumns) {
            range = FHeader->GetSections()->GetCount() > 0 ? FHeader->GetColumnsWidth() : 0;
            FView->FHRange = range;
        } else {
            range = FView->FHRange;
        }
        range = std::max(range, 0);
        int32_t page = FView->GetWidth() + 1;
        bool shown = range - page > 0 && !FHideHorzScrollBar;
        if (!shown) {
            range = 0;
            FLeftPosition = 0;
            FHeader->SetLeftPos(0);
        }
        bool changed = shown != old && !Forced(FForcedScrollBars, ssHorizontal);
        FLeftPosition = std::min(FLeftPosition, range);
        SCROLLINFO info;
        info.fMask = SIF_ALL;
        info.nMin = 0;
        info.nMax = range;
        info.nPage = static_cast<UINT>(page);
        info.nPos = FLeftPosition;
        info.nTrackPos = FLeftPosition;
        FHScrollBar->SetScrollInfo(info, true);
        if (FUseCustomScrollBars || Forced(FForcedScrollBars, ssHorizontal))
            info.fMask |= SIF_DISABLENOSCROLL;
        Windows::SetScrollInfo(GetHandle(), SB_HORZ, info, true);
        if (FHeader->GetLeftPos() != FLeftPosition) FHeader->SetLeftPos(FLeftPosition);
        FHScrollShown = shown || Forced(FForcedScrollBars, ssHorizontal);
        return changed;
    };
    auto verticalStep = [this] {
        if (FTotalVisCount == 0) GetTotalVisCount();
        int32_t total = FTotalVisCount;
        int32_t max = total - 1;
        if (FOwnHeightCount > 0) max = FView->CalcPageUpPos(total - 1);
        bool old = FVScrollShown;
        int32_t rows = FView->FVisible.GetCount();
        bool shown =
            !FHideVertScrollBar &&
            (FTopIndex > 0 || FView->GetVisiblesHeight() > FView->GetHeight() || (rows >= 1 && rows < max));
        int32_t page = FOwnHeightCount > 0 ? 1 : FView->GetVisCount() - 1;
        if (!shown) {
            max = 0;
            page = 1;
        }
        SCROLLINFO info;
        info.fMask = SIF_ALL;
        info.nMin = 0;
        info.nMax = max;
        info.nPage = static_cast<UINT>(std::max(page, 0));
        info.nPos = FTopIndex;
        info.nTrackPos = FTopIndex;
        FVScrollBar->SetScrollInfo(info, true);
        if (FUseCustomScrollBars || Forced(FForcedScrollBars, ssVertical)) info.fMask |= SIF_DISABLENOSCROLL;
        Windows::SetScrollInfo(GetHandle(), SB_VERT, info, true);
        bool changed = shown != old && !Forced(FForcedScrollBars, ssVertical);
        FVScrollShown = shown || Forced(FForcedScrollBars, ssVertical);
        return changed;
    };
    if (!HandleAllocated()) return;
    for (int realigned = 0; realigned < MaxRealignments;) {
        if (horizontalStep()) {
            AlignPieces();
            ++realigned;
            continue;
        }
        if (verticalStep()) {
            AlignPieces();
            ++realigned;
            continue;
        }
        break;
    }
    if (!FFrameMessagePosted) {
        FFrameMessagePosted = true;
        if (FUseCustomScrollBars) Windows::PostMessage(GetHandle(), WM_UPDATESBFRAME, 0, 0);
    }
    if (FUseCustomScrollBars && FBorderStyle == bsSingle) DrawFlatBorder(false, false);
}

void TCustomClTree::SBChanged(TObject*) {
    if (FAligning || IsLoading()) return;
    AlignPieces();
    UpdateScrollBars();
}

void TCustomClTree::ScrollBarMouseDown(TObject*, TMouseButton, TShiftState, int, int) {
    if (FView && !FView->GetHasFocus() && FView->CanFocus() && CanFocus()) FView->SetFocus();
}

void TCustomClTree::WMVScroll(TMessage& Message) {
    auto code = static_cast<TClScrollCode>(LOWORD(Message.WParam));
    if (code > escEndScroll) return;
    SCROLLINFO info;
    info.fMask = SIF_ALL;
    if (FUseCustomScrollBars)
        FVScrollBar->GetScrollInfo(info);
    else
        Windows::GetScrollInfo(GetHandle(), SB_VERT, info);
    int32_t pos = code == escPosition || code == escTrack ? info.nTrackPos : info.nPos;
    bool doChange = false;
    FView->OnVScroll(FVScrollBar, code, pos, doChange);
    Message.Result = 0;
}

void TCustomClTree::WMHScroll(TMessage& Message) {
    auto code = static_cast<TClScrollCode>(LOWORD(Message.WParam));
    if (code > escEndScroll) return;
    auto pos = static_cast<int32_t>(static_cast<int16_t>(HIWORD(Message.WParam)));
    bool doChange = false;
    FView->OnHScroll(FHScrollBar, code, pos, doChange);
    Message.Result = 0;
}

// ----- Positions -------------------------------------------------------------------------------------

void TCustomClTree::SetVPosition(int32_t Value) {
    if (FView) FView->SetVPosition(Value);
}

void TCustomClTree::SetHPosition(int32_t Value) {
    if (FView) FView->SetHPosition(Value);
}

TClTreeItem* TCustomClTree::GetTopItem() const {
    if (!FView || FView->FVisible.GetCount() == 0) return nullptr;
    return static_cast<TClTreeItem*>(FView->FVisible.First());
}

void TCustomClTree::SetTopItem(TClTreeItem* Item) {
    if (!Item) throw EClTreeError(SItemNotSpecified);
    SetVPosition(Item->GetVisIndex());
}

int32_t TCustomClTree::GetVisibleRowCount() {
    return FView ? FView->GetVisCount2() : 0;
}

TRect TCustomClTree::GetItemRectAt(int32_t Index) {
    if (!FView) return {};
    TRect r = FView->GetItemRect(Index);
    Types::OffsetRect(r, 0, FView->GetTop());
    return r;
}

TClTreeItem* TCustomClTree::GetItemAtY(int32_t Y) {
    return FView ? FView->GetItemAtY(Y - FView->GetTop()) : nullptr;
}

// ----- Options of the layout -------------------------------------------------------------------------

void TCustomClTree::SetHideHorzScrollBar(bool Value) {
    if (Value == FHideHorzScrollBar) return;
    FHideHorzScrollBar = Value;
    {
        TUpdateBracket bracket(this);
        RequestChanges({tchRecount, tchInvalidateClient, tchRebuildVisibleList, tchUpdatePending});
    }
    AlignPieces();
}

void TCustomClTree::SetHideVertScrollBar(bool Value) {
    if (Value == FHideVertScrollBar) return;
    FHideVertScrollBar = Value;
    {
        TUpdateBracket bracket(this);
        RequestChanges({tchRecount, tchInvalidateClient, tchRebuildVisibleList, tchUpdatePending});
    }
    AlignPieces();
}

void TCustomClTree::SetForcedScrollBars(TScrollStyle Value) {
    if (Value == FForcedScrollBars) return;
    FForcedScrollBars = Value;
    if (!HandleAllocated()) return;
    if (!FUseCustomScrollBars) RecreateWnd();
    Change({tchUpdatePending});
    // A forced bar never asks for a new layout by itself, so the layout takes it in here, and the
    // bars learn the room that is left.
    if (FUseCustomScrollBars) {
        AlignPieces();
        UpdateScrollBars();
    }
}

void TCustomClTree::SetScrollbarOpposite(bool Value) {
    if (Value == FScrollbarOpposite) return;
    FScrollbarOpposite = Value;
    if (FUseCustomScrollBars) AlignPieces();
}

void TCustomClTree::SetUseCustomScrollBars(bool Value) {
    if (Value == FUseCustomScrollBars) return;
    FUseCustomScrollBars = Value;
    if (HandleAllocated()) RecreateWnd();
}
