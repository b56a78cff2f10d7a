// Layout of the tree's pieces (header, view, scroll bars), the bars' ranges and visibility, the
// scroll messages of the tree's own window and the position operations that pass on to the view.
#include "controls/tree/cltree.h"
#include "controls/tree/cltree_internal.h"
#include "controls/tree/cltree_view.h"

#include "platform/gui/gdi.h"
#include "platform/rtl/messages.h"

#include <algorithm>

using namespace Cltree;

namespace {

// How often the bars may change the room left for the rows before the layout stops.
constexpr int MaxRealignments = 4;

// ssBoth forces either axis, so with it both ssHorizontal and ssVertical give true; a style naming
// one axis matches only that one.
bool Forced(TScrollStyle Style, TScrollStyle Axis) {
    return Style == Axis || Style == ssBoth;
}

} // namespace

// Cuts the client rectangle down step by step: the header takes the top, a custom horizontal bar
// the bottom, a custom vertical bar one side, and the view gets what is left. It only reads which
// bars are shown; UpdateScrollBars decides that and calls back here when it changes.
void TCustomClTree::AlignPieces() {
    if (!HandleAllocated() || !FView || FParts.State().Frame.Aligning) return;
    // Raised before any piece moves, because SBChanged and this method both return early while it
    // is set. Without it, a bar resized below could start a nested layout.
    const auto aligning = FParts.Hold(KELVOR_PART(State.Frame.Aligning), true, "AlignPieces");
    TRect r = GetClientRect();
    TRect header{};
    if (FParts.Options().Columns.ShowColumns) {
        // The height has to be adjusted before it is read, as h sets both the header's rectangle
        // and the top of the view.
        FHeader->AdjustHeaderHeight();
        int32_t h = FHeader->GetHeight();
        FParts.Set(KELVOR_PART(State.Frame.LayoutHeaderHeight), h, "AlignPieces", pcNone);
        header = TRect{0, 0, r.Right + (FHeader->GetStickySections() ? 1 : 0), h};
        r.Top = h;
    }
    TRect corner{};
    TRect hbar{};
    TRect vbar{};
    bool custom = FParts.Options().Frame.UseCustomScrollBars;
    // Only custom bars are cut out of the client area. The window's own bars lie outside the
    // rectangle GetClientRect returns, so they need no room here.
    if (FParts.State().Frame.HScrollShown && custom) {
        // The style's width is the bar's thickness, used here as a height. With a client height of
        // 200 and a thickness of 17, the view ends at 183 and the bar covers 183 to 200.
        int32_t t = FHorzScrollBarStyles->GetWidth();
        r.Bottom -= t;
        hbar = TRect{0, r.Bottom, r.Right, r.Bottom + t};
    }
    if (FParts.State().Frame.VScrollShown && custom) {
        int32_t w = FVertScrollBarStyles->GetWidth();
        // Equal flags, both on or both off, put the bar on the right; exactly one of them on puts
        // it on the left.
        if (FParts.Options().Look.RightAlignedText == FParts.Options().Frame.ScrollbarOpposite) {
            // The bar starts at 0, beside the header and not below it, so the header gives up w as
            // well as the view. hbar is moved even when no horizontal bar is shown, but its bounds
            // are not applied then.
            vbar = TRect{r.Right - w, 0, r.Right, r.Bottom};
            header.Right -= w;
            r.Right -= w;
            hbar.Right -= w;
            if (FParts.State().Frame.HScrollShown)
                corner = TRect{vbar.Left, vbar.Bottom + 1, vbar.Right, hbar.Bottom};
        } else {
            vbar = TRect{r.Left, 0, r.Left + w, r.Bottom};
            header.Left += w;
            r.Left += w;
            hbar.Left += w;
            if (FParts.State().Frame.HScrollShown)
                corner = TRect{0, vbar.Bottom + 1, vbar.Right, hbar.Bottom};
        }
    }
    // Bounds are applied only now because the vertical bar may still have narrowed the header and
    // the horizontal bar above.
    if (FParts.Options().Columns.ShowColumns) FHeader->SetBoundsRect(header);
    FHeader->SetVisible(FParts.Options().Columns.ShowColumns);
    FView->SetBoundsRect(r);
    FView->SetVisible(true);
    if (FParts.State().Frame.HScrollShown && custom) FHScrollBar->SetBoundsRect(hbar);
    FHScrollBar->SetVisible(FParts.State().Frame.HScrollShown && custom);
    // With sticky sections the header is one pixel wider and reaches under a bar on the right: for
    // a client width of 300 and a bar of 17 it ends at 284 while the bar starts at 283. Bringing
    // the bar to the front keeps that column visible.
    if (FParts.State().Frame.VScrollShown && custom) {
        FVScrollBar->SetBoundsRect(vbar);
        FVScrollBar->BringToFront();
    }
    FVScrollBar->SetVisible(FParts.State().Frame.VScrollShown && custom);
    // The corner is filled in only when both custom bars are shown. None of the pieces is laid
    // over it, so the tree's own window has to repaint it.
    if (!Types::IsRectEmpty(corner)) Windows::InvalidateRect(GetHandle(), &corner, true);
}

// The window's own bars get the same information as the custom ones; with the custom bars on, the
// frame makes no room for them, so they stay out of sight.
void TCustomClTree::UpdateScrollBars() {
    // Works out the horizontal range, hands it to both kinds of bar and returns true when the bar
    // came or went, which means the room for the rows has changed and the pieces must be aligned
    // again.
    auto horizontalStep = [this] {
        bool old = FParts.State().Frame.HScrollShown;
        int32_t range;
        if (FParts.Options().Columns.ShowColumns) {
            range = FHeader->GetSections()->GetCount() > 0 ? FHeader->GetColumnsWidth() : 0;
            FView->SetHRange(range);
        } else {
            range = FView->GetHRange();
        }
        range = std::max(range, 0);
        // The page is one more than the view's width, so contents one pixel too wide still bring
        // up no bar. For a view of 300 the page is 301: a range of 301 shows nothing, a range of
        // 302 shows the bar.
        int32_t page = FView->GetWidth() + 1;
        bool shown = range - page > 0 && !FParts.Options().Frame.HideHorzScrollBar;
        if (!shown) range = 0;
        // The stored flag also counts forcing, so a forced bar that the contents do not need would
        // differ from shown on each pass and use up all realignments. Forced axes therefore report
        // no change.
        bool changed = shown != old && !Forced(FParts.Options().Frame.ForcedScrollBars, ssHorizontal);
        // Must come before the position is read below, so that the bars and the header get the
        // position after limiting.
        FView->LimitLeftPosition(range);
        SCROLLINFO info;
        info.fMask = SIF_ALL;
        info.nMin = 0;
        info.nMax = range;
        info.nPage = static_cast<UINT>(page);
        info.nPos = FView->GetLeftPosition();
        info.nTrackPos = FView->GetLeftPosition();
        FHScrollBar->SetScrollInfo(info, true);
        // The flag is added after the custom bar has taken the information, so only the window's
        // own bar sees it. It makes Windows disable a bar that has nothing to scroll instead of
        // removing it.
        if (FParts.Options().Frame.UseCustomScrollBars ||
            Forced(FParts.Options().Frame.ForcedScrollBars, ssHorizontal))
            info.fMask |= SIF_DISABLENOSCROLL;
        Windows::SetScrollInfo(GetHandle(), SB_HORZ, info, true);
        if (FHeader->GetLeftPos() != FView->GetLeftPosition()) FHeader->SetLeftPos(FView->GetLeftPosition());
        FParts.Set(KELVOR_PART(State.Frame.HScrollShown),
                   shown || Forced(FParts.Options().Frame.ForcedScrollBars, ssHorizontal), "UpdateScrollBars",
                   pcNone);
        return changed;
    };
    auto verticalStep = [this] {
        // Zero is taken as not counted yet; the count is then read back from the state, not from
        // the call's result.
        if (FParts.State().Rows.TotalVisCount == 0) GetTotalVisCount();
        int32_t total = FParts.State().Rows.TotalVisCount;
        int32_t max = total - 1;
        // When rows have heights of their own, the last position is the one that paging up from
        // the last row gives, and the page is 1. Windows lets a bar reach nMax - nPage + 1, which
        // is then nMax itself. With equal rows, 100 rows and a page of 20 end at 99 - 20 + 1 = 80.
        if (FParts.State().Rows.OwnHeightCount > 0) max = FView->CalcPageUpPos(total - 1);
        bool old = FParts.State().Frame.VScrollShown;
        int32_t rows = FView->GetVisibleList().GetCount();
        // A top index above zero keeps the bar even if all rows would now fit, so the user can
        // still scroll back up.
        bool shown = !FParts.Options().Frame.HideVertScrollBar &&
                     (FView->GetTopIndex() > 0 || FView->GetVisiblesHeight() > FView->GetHeight() ||
                      (rows >= 1 && rows < max));
        int32_t page = FParts.State().Rows.OwnHeightCount > 0 ? 1 : FView->GetVisCount() - 1;
        if (!shown) {
            max = 0;
            page = 1;
        }
        SCROLLINFO info;
        info.fMask = SIF_ALL;
        info.nMin = 0;
        info.nMax = max;
        info.nPage = static_cast<UINT>(std::max(page, 0));
        info.nPos = FView->GetTopIndex();
        info.nTrackPos = FView->GetTopIndex();
        FVScrollBar->SetScrollInfo(info, true);
        if (FParts.Options().Frame.UseCustomScrollBars ||
            Forced(FParts.Options().Frame.ForcedScrollBars, ssVertical))
            info.fMask |= SIF_DISABLENOSCROLL;
        Windows::SetScrollInfo(GetHandle(), SB_VERT, info, true);
        bool changed = shown != old && !Forced(FParts.Options().Frame.ForcedScrollBars, ssVertical);
        FParts.Set(KELVOR_PART(State.Frame.VScrollShown),
                   shown || Forced(FParts.Options().Frame.ForcedScrollBars, ssVertical), "UpdateScrollBars",
                   pcNone);
        return changed;
    };
    if (!HandleAllocated()) return;
    // Each change starts again with the horizontal step, since a bar that appears takes room from
    // the other axis. Columns 300 wide fit a view of 300, but a vertical bar of 17 leaves 283, a
    // page of 284, and now the horizontal bar is needed. The counter ends the loop if the bars
    // keep pushing each other in and out.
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
    if (FParts.Set(KELVOR_PART(State.Frame.FrameMessagePosted), true, "UpdateScrollBars", pcNone)) {
        if (FParts.Options().Frame.UseCustomScrollBars)
            Windows::PostMessage(GetHandle(), WM_UPDATESBFRAME, 0, 0);
    }
    if (FParts.Options().Frame.UseCustomScrollBars) UpdateFrame();
}

// Aligning comes first because UpdateScrollBars takes its pages from the size of the view that
// AlignPieces has just set.
void TCustomClTree::SBChanged(TObject*) {
    if (FParts.State().Frame.Aligning || IsLoading()) return;
    AlignPieces();
    UpdateScrollBars();
}

void TCustomClTree::ScrollBarMouseDown(TObject*, TMouseButton, TShiftState, int, int) {
    if (FView && !FView->GetHasFocus() && FView->CanFocus() && CanFocus()) FView->SetFocus();
}

// The position is read from the scroll information because the message carries only 16 bits of it:
// row 70000 would arrive as 4464.
void TCustomClTree::WMVScroll(TMessage& Message) {
    auto code = static_cast<TClScrollCode>(LOWORD(Message.WParam));
    if (code > escEndScroll) return;
    SCROLLINFO info;
    info.fMask = SIF_ALL;
    if (FParts.Options().Frame.UseCustomScrollBars)
        FVScrollBar->GetScrollInfo(info);
    else
        Windows::GetScrollInfo(GetHandle(), SB_VERT, info);
    // During a thumb drag nPos still holds the old position, and only nTrackPos follows the thumb.
    int32_t pos = code == escPosition || code == escTrack ? info.nTrackPos : info.nPos;
    bool doChange = false;
    FView->OnVScroll(FVScrollBar, code, pos, doChange);
    Message.Result = 0;
}

// Here the position comes from the message's high word and is sign-extended, so 0xFFF6 is passed
// on as -10.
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
    FParts.Mutate("SetVPosition", pcNone, [&] {
        if (FView) FView->SetVPosition(Value);
    });
}

void TCustomClTree::SetHPosition(int32_t Value) {
    FParts.Mutate("SetHPosition", pcNone, [&] {
        if (FView) FView->SetHPosition(Value);
    });
}

TClTreeItem* TCustomClTree::GetTopItem() const {
    if (!FView || FView->GetVisibleList().GetCount() == 0) return nullptr;
    return static_cast<TClTreeItem*>(FView->GetVisibleList().First());
}

// A null item throws before anything is touched. Otherwise the item's index among the visible rows
// becomes the vertical position.
void TCustomClTree::SetTopItem(TClTreeItem* Item) {
    if (!Item) throw EClTreeError(SItemNotSpecified);
    FParts.Mutate("SetTopItem", pcNone, [&] { SetVPosition(Item->GetVisIndex()); });
}

int32_t TCustomClTree::GetVisibleRowCount() {
    return FView ? FView->GetVisCount2() : 0;
}

// The view reports the row in its own coordinates, and adding its top turns y into the tree's:
// below a header of 20, a row at 40 is returned at 60. GetItemAtY does the reverse.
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
    // The inner block closes the update bracket before AlignPieces runs, so the pieces are placed
    // after the bracket has ended and not in the middle of it. SetHideVertScrollBar keeps the same
    // order.
    FParts.Set(KELVOR_PART(Options.Frame.HideHorzScrollBar), Value, "SetHideHorzScrollBar", [&] {
        {
            TUpdateBracket bracket(this);
            RequestChanges({tchRecount, tchInvalidateClient, tchRebuildVisibleList, tchUpdatePending});
        }
        AlignPieces();
    });
}

void TCustomClTree::SetHideVertScrollBar(bool Value) {
    FParts.Set(KELVOR_PART(Options.Frame.HideVertScrollBar), Value, "SetHideVertScrollBar", [&] {
        {
            TUpdateBracket bracket(this);
            RequestChanges({tchRecount, tchInvalidateClient, tchRebuildVisibleList, tchUpdatePending});
        }
        AlignPieces();
    });
}

void TCustomClTree::SetForcedScrollBars(TScrollStyle Value) {
    FParts.Set(KELVOR_PART(Options.Frame.ForcedScrollBars), Value, "SetForcedScrollBars", [&] {
        // Without a window only the option is stored. The window's own bars need the window to be
        // created again, while the custom ones just need a new layout.
        if (!HandleAllocated()) return;
        if (!FParts.Options().Frame.UseCustomScrollBars) RecreateWnd();
        Change({tchUpdatePending});
        // A forced bar never asks for a new layout by itself, so the layout takes it in here, and the
        // bars learn the room that is left.
        if (FParts.Options().Frame.UseCustomScrollBars) {
            AlignPieces();
            UpdateScrollBars();
        }
    });
}

void TCustomClTree::SetScrollbarOpposite(bool Value) {
    // AlignPieces looks at this option only when it places a custom vertical bar, so with the
    // window's own bars there is nothing to lay out again.
    FParts.Set(KELVOR_PART(Options.Frame.ScrollbarOpposite), Value, "SetScrollbarOpposite", [&] {
        if (FParts.Options().Frame.UseCustomScrollBars) AlignPieces();
    });
}

void TCustomClTree::SetUseCustomScrollBars(bool Value) {
    FParts.Set(KELVOR_PART(Options.Frame.UseCustomScrollBars), Value, "SetUseCustomScrollBars", [&] {
        if (HandleAllocated()) RecreateWnd();
    });
}
