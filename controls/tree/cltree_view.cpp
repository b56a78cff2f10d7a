// The tree's client window: the visible list and the row geometry, the vertical and horizontal
// positions with their clamping, the scroll bars' handlers, the horizontal range, the repaint at the
// end of an update bracket, and the selection of one item.
#include "controls/tree/cltree.h"
#include "controls/tree/cltree_internal.h"

#include "platform/gui/gdi.h"

#include <algorithm>

using namespace Cltree;

namespace {

// The owner a view must have; checked before anything of the view is built.
TComponent* RequireTree(TComponent* AOwner) {
    if (!dynamic_cast<TCustomClTree*>(AOwner)) throw EInvalidCast("Invalid class typecast");
    return AOwner;
}

} // namespace

const TMessageTable& TClTreeView::ClassMessages() {
    static const TMessageTable t(
        &TCustomControl::ClassMessages(),
        {KELVOR_ON(WM_ERASEBKGND, TClTreeView::WMEraseBkgnd), KELVOR_ON(WM_SIZE, TClTreeView::WMSize),
         KELVOR_ON(WM_GETDLGCODE, TClTreeView::WMGetDlgCode), KELVOR_ON(WM_SETFOCUS, TClTreeView::WMSetFocus),
         KELVOR_ON(WM_KILLFOCUS, TClTreeView::WMKillFocus)});
    return t;
}

TClTreeView::TClTreeView(TComponent* AOwner)
    : TCustomControl(RequireTree(AOwner)), FOwner(static_cast<TCustomClTree*>(AOwner)) {
    SetControlStyle(GetControlStyle() + TControlStyle{csOpaque, csDisplayDragImage});
    FTmpBmp = std::make_unique<TBitmap>();
}

TClTreeView::~TClTreeView() {
    Destroying();
    FHotItem = nullptr;
    DoEndEdit(true);
    FVisible.Clear();
}

// ----- Rows ------------------------------------------------------------------------------------------

bool TClTreeView::IndividualHeights() const {
    return FOwner->FOwnHeightCount > 0;
}

int32_t TClTreeView::RowHeight(TClTreeItem* Item) {
    return IndividualHeights() ? Item->GetHeight() : FOwner->FLineHeight;
}

void TClTreeView::FillVisFwd(int32_t StartIndex) {
    FVisible.Clear();
    if (!FItems) return;
    int32_t limit = GetHeight();
    int32_t sum = 0;
    int32_t visIndex = 0;
    bool filtered = FOwner->FFilteredVisibility;
    for (int32_t i = 0; i < FItems->GetCount();) {
        TClTreeItem* item = FItems->GetItem(i);
        int32_t afterSubtree = -1;
        auto skipSubtree = [&] {
            if (afterSubtree < 0) afterSubtree = FItems->GetAbsIndex(item->GetLastSubItem()) + 1;
            return afterSubtree;
        };
        if (filtered && item->GetHidden()) {
            i = skipSubtree();
            continue;
        }
        if (visIndex >= StartIndex) {
            if (sum > limit) break;
            FVisible.Add(item);
            sum += RowHeight(item);
            if (sum > limit) break;
        }
        i = item->GetHasChildren() && !item->IsExpanded() ? skipSubtree() : i + 1;
        ++visIndex;
    }
}

int32_t TClTreeView::LastTop() {
    if (FOwner->FTotalVisCount == 0) FOwner->GetTotalVisCount();
    int32_t total = FOwner->FTotalVisCount;
    return IndividualHeights() ? CalcPageUpPos(total - 1) : total - GetVisCount() + 1;
}

void TClTreeView::DoSetTopIndex(int32_t Value) {
    int32_t last = LastTop();
    if (Value < 0 || last < 0)
        Value = 0;
    else if (Value > last)
        Value = last;
    FOwner->FTopIndex = Value;
    if (Value == 0 && FItems && FItems->GetCount() == 0) {
        FOwner->FBottomIndex = 0;
        return;
    }
    FillVisFwd(Value);
    FOwner->FBottomIndex = FVisible.GetCount() + Value - 1;
}

void TClTreeView::SetVPosition(int32_t Value) {
    TUpdateBracket bracket(FOwner);
    FHotItem = nullptr;
    if (ComponentState().Contains(csReading)) {
        FOwner->FTopIndex = Value;
    } else {
        Value = std::max(std::min(Value, LastTop()), 0);
        if (Value != FOwner->FTopIndex) {
            FOwner->RequestChanges({tchUpdatePending, tchRebuildVisibleList, tchInvalidateClient});
            DoSetTopIndex(Value);
        }
    }
    if (TClScrollBar* bar = FOwner->FVScrollBar) {
        SCROLLINFO info;
        info.fMask = SIF_POS;
        info.nPos = FOwner->FTopIndex;
        if (bar->GetPosition() != FOwner->FTopIndex) bar->SetScrollInfo(info, true);
    }
}

void TClTreeView::SetHPosition(int32_t Value) {
    TUpdateBracket bracket(FOwner);
    if (ComponentState().Contains(csReading)) {
        FOwner->FLeftPosition = Value;
    } else {
        Value = std::max(std::min(Value, FHRange - GetWidth()), 0);
        if (Value != FOwner->FLeftPosition) {
            FOwner->FLeftPosition = Value;
            if (FHeader) FHeader->SetLeftPos(Value);
            FOwner->RequestChanges({tchInvalidateClient, tchUpdatePending, tchInvalidateRows});
        }
    }
    if (TClScrollBar* bar = FOwner->FHScrollBar) {
        SCROLLINFO info;
        info.fMask = SIF_POS;
        info.nPos = FOwner->FLeftPosition;
        if (bar->GetPosition() != FOwner->FLeftPosition) bar->SetScrollInfo(info, true);
    }
}

int32_t TClTreeView::GetVisCount() {
    // The tree keeps its line height positive; a zero one would still give one row per pixel.
    int32_t line = std::max(FOwner->FLineHeight, 1);
    int32_t height = GetHeight();
    return height / line + (height % line > 0 ? 1 : 0);
}

int32_t TClTreeView::GetVisCount2() {
    return GetHeight() / std::max(FOwner->FLineHeight, 1);
}

int32_t TClTreeView::GetVisiblesHeight() {
    int32_t sum = 0;
    for (int32_t i = 0; i < FVisible.GetCount(); ++i)
        sum += static_cast<TClTreeItem*>(FVisible.FastGet(i))->GetHeight();
    return sum;
}

TRect TClTreeView::GetItemRect(int32_t Index) {
    if (Index < 0 || Index >= FVisible.GetCount() || FOwner->FDestroying) return {};
    int32_t y = 0;
    for (int32_t i = 0; i < Index; ++i)
        y += static_cast<TClTreeItem*>(FVisible.FastGet(i))->GetHeight();
    int32_t h = static_cast<TClTreeItem*>(FVisible.FastGet(Index))->GetHeight();
    return TRect{0, y, GetWidth(), y + h};
}

TClTreeItem* TClTreeView::GetItemAtY(int32_t Y) {
    if (Y < 0) return nullptr;
    int32_t y = 0;
    for (int32_t i = 0; i < FVisible.GetCount(); ++i) {
        auto* item = static_cast<TClTreeItem*>(FVisible.FastGet(i));
        y += item->GetHeight();
        if (Y < y) return item;
    }
    return nullptr;
}

int32_t TClTreeView::CalcPagePos(int32_t Index, bool Up) {
    if (FVisible.GetCount() == 0 || !FItems || (Up && Index <= 0)) return 0;
    TClTreeItem* start = FItems->GetVisItem(Index);
    if (!start) return 0;
    int32_t limit = GetClientHeight();
    int32_t sum = 0;
    TClTreeItem* result = start;
    auto step = [&](TClTreeItem* Item, int32_t, bool& ContinueIterate, void*, TClTreeItemsOwner*) {
        sum += Item->GetHeight();
        if (sum > limit)
            ContinueIterate = false;
        else
            result = Item;
    };
    if (Up)
        FItems->IterateBackFrom(true, false, step, nullptr, start);
    else
        FItems->IterateFrom(true, false, step, nullptr, start);
    return result->GetVisIndex();
}

void TClTreeView::DefineHRange() {
    FHRange = 0;
    if (!FItems) return;
    bool filtered = FOwner->FFilteredVisibility;
    for (int32_t i = 0; i < FItems->GetCount();) {
        TClTreeItem* item = FItems->GetItem(i);
        if (filtered && item->GetHidden()) {
            i = FItems->GetAbsIndex(item->GetLastSubItem()) + 1;
            continue;
        }
        FHRange = std::max(FHRange, item->GetWidth());
        i = item->IsExpanded() ? i + 1 : FItems->GetAbsIndex(item->GetLastSubItem()) + 1;
    }
}

// ----- Painting --------------------------------------------------------------------------------------

void TClTreeView::UpdateView() {
    if (!HandleAllocated()) {
        FOwner->FUpdatePending = true;
        return;
    }
    if (FInvalidateRows || FInvalidateClient) {
        TRect r = GetClientRect();
        if (FInvalidateClient || (FOwner->FVerticalLines && FOwner->FShowColumns))
            FInvalidateClient = false;
        else
            r.Bottom = GetVisiblesHeight();
        Windows::InvalidateRect(GetHandle(), &r, true);
        FInvalidateRows = false;
    }
    Update();
}

void TClTreeView::RedoTmpBmp() {
    TClBkGndType kind = FOwner->FBackgroundType;
    if (kind == bgtColorFill || kind == bgtCenterBitmap) {
        FTmpBmp = std::make_unique<TBitmap>();
        return;
    }
    if (GetClientWidth() <= 0 || GetClientHeight() <= 0) return;
    FTmpBmp->SetSize(GetClientWidth() + 1, GetClientHeight() + 1);
    TCanvas* canvas = FTmpBmp->GetCanvas();
    canvas->GetBrush()->SetColor(FOwner->FBkColor);
    canvas->GetBrush()->SetStyle(bsSolid);
    canvas->FillRect(TRect{0, 0, GetClientWidth() + 1, GetClientHeight() + 1});
}

void TClTreeView::DoPaintBkgnd(HDC DC, const TRect& R) {
    HBRUSH brush = Windows::CreateSolidBrush(Graphics::ColorToRGB(FOwner->FBkColor));
    Windows::FillRect(DC, &R, brush);
    Windows::DeleteObject(brush);
}

void TClTreeView::Paint() {
    FPainting = true;
    TScopeExit done([this] { FPainting = false; });
    // The rows are drawn by the tree's row painting; the view fills what it covers.
    TRect r = GetClientRect();
    r.Right += 1;
    r.Bottom += 1;
    DoPaintBkgnd(GetCanvas()->GetHandle(), r);
}

void TClTreeView::WMEraseBkgnd(TMessage& Message) {
    Message.Result = 1;
}

void TClTreeView::WMSize(TMessage& Message) {
    InheritedMessage(Message);
    {
        TUpdateBracket bracket(FOwner);
        FOwner->RequestChanges({tchUpdatePending, tchRebuildVisibleList, tchInvalidateClient, tchRecount});
        DoSetTopIndex(FOwner->FTopIndex);
    }
    if (FOwner->FBackgroundType != bgtColorFill && FOwner->FBackgroundType != bgtCenterBitmap) RedoTmpBmp();
}

void TClTreeView::WMGetDlgCode(TMessage& Message) {
    Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
}

void TClTreeView::WMSetFocus(TMessage& Message) {
    InheritedMessage(Message);
    FHasFocus = true;
    if (HandleAllocated()) Invalidate();
}

void TClTreeView::WMKillFocus(TMessage& Message) {
    InheritedMessage(Message);
    FHasFocus = false;
    if (HandleAllocated()) Invalidate();
}

// ----- Selection -------------------------------------------------------------------------------------

void TClTreeView::SelectItem(TClTreeItem* Item, bool Value) {
    TClList* list = FOwner->FMultiSelect ? FOwner->FSelectedList.get() : nullptr;
    Item->SetStateBit(StateSelected, Value);
    Item->SetSelectionWord(Value ? Item->GetSelectionWord() | 2u : Item->GetSelectionWord() & ~2u);
    if (list) {
        if (Value)
            list->Add(Item);
        else if (list->GetCount() > 0)
            if (int32_t i = list->IndexOfBack(list->GetCount() - 1, Item); i >= 0) list->Delete(i);
    }
    if (!Value && FSelected == Item) FSelected = nullptr;
    FOwner->FSelectionChanged = true;
    FOwner->TriggerItemSelectedChangeEvent(Item);
}

void TClTreeView::DoSetSelected(TClTreeItem* Item) {
    TClTreeItemHold hold(Item);
    if (FOwner->FMultiSelect) {
        if (!Item) return;
        TClList* list = FOwner->FSelectedList.get();
        int32_t level = FOwner->FMultiSelectLevel;
        auto firstLevel = [list] {
            return list && list->GetCount() > 0 ? static_cast<TClTreeItem*>(list->First())->GetLevel() : -1;
        };
        if (level >= 0 &&
            (Item->GetLevel() != level || (list && list->GetCount() > 0 && firstLevel() != level)))
            FOwner->DeselectAll();
        if (Item->GetSelected()) {
            SelectItem(Item, false);
        } else {
            if (FOwner->FKeepSelectionWithinLevel && list && list->GetCount() > 0 &&
                firstLevel() != Item->GetLevel())
                return;
            SelectItem(Item, true);
        }
        Item->RedrawItem(true);
        return;
    }
    if (TClTreeItem* previous = FSelected) {
        TClTreeItemHold holdPrevious(previous);
        SelectItem(previous, false);
        previous->RedrawItem(true);
    }
    if (Item) {
        SelectItem(Item, true);
        FSelected = Item;
        Item->RedrawItem(true);
    }
}

void TClTreeView::DoEndEdit(bool /*Cancel*/) {
    // No in-place editor can be running yet.
}

// ----- Scroll bars -----------------------------------------------------------------------------------

namespace {

// The secondary buttons' codes as the bar's kind of secondary buttons gives them.
TClScrollCode Translate(TClScrollCode Code, TCustomClScrollBar* Bar) {
    TClSecButtonsKind kind = Bar ? Bar->GetSecondBtnKind() : sbkOpposite;
    if (Code == escSndLineDown) {
        if (kind == sbkOpposite) return escLineUp;
        if (kind == sbkPage) return escPageDown;
    } else if (Code == escSndLineUp) {
        if (kind == sbkOpposite) return escLineDown;
        if (kind == sbkPage) return escPageUp;
    }
    return Code;
}

} // namespace

void TClTreeView::OnVScroll(TObject* Sender, TClScrollCode ScrollCode, int32_t& ScrollPos, bool& DoChange) {
    TClScrollCode code = Translate(ScrollCode, dynamic_cast<TCustomClScrollBar*>(Sender));
    int32_t top = FOwner->FTopIndex;
    switch (code) {
    case escLineUp:
        SetVPosition(top - 1);
        break;
    case escLineDown:
        SetVPosition(top + 1);
        break;
    case escPageUp:
        SetVPosition(std::max(IndividualHeights() ? CalcPageUpPos(top) : top - GetVisCount() + 1, 0));
        break;
    case escPageDown: {
        int32_t pos = IndividualHeights() ? CalcPageDownPos(top) : top + GetVisCount() - 1;
        // A single row taller than the view would never be left behind.
        if (pos == top && FVisible.GetCount() == 1 && FOwner->FTotalVisCount != 1) ++pos;
        SetVPosition(pos);
        break;
    }
    case escPosition:
        SetVPosition(ScrollPos);
        break;
    case escTrack:
        if (FOwner->FScrollTracking) SetVPosition(ScrollPos);
        break;
    case escTop:
        SetVPosition(0);
        break;
    case escBottom:
        SetVPosition(FOwner->FTotalVisCount);
        break;
    default:
        break;
    }
    FOwner->TriggerScrollEvent(sbVertical, ScrollCode);
    DoChange = false;
}

void TClTreeView::OnHScroll(TObject* Sender, TClScrollCode ScrollCode, int32_t& ScrollPos, bool& DoChange) {
    TClScrollCode code = Translate(ScrollCode, dynamic_cast<TCustomClScrollBar*>(Sender));
    int32_t left = FOwner->FLeftPosition;
    switch (code) {
    case escLineUp:
        SetHPosition(left - 4);
        break;
    case escLineDown:
        SetHPosition(left + 4);
        break;
    case escPageUp:
        SetHPosition(left - GetWidth() / 2);
        break;
    case escPageDown:
        SetHPosition(left + GetWidth() / 2);
        break;
    case escPosition:
        SetHPosition(ScrollPos);
        break;
    case escTrack:
        if (FOwner->FScrollTracking) SetHPosition(ScrollPos);
        break;
    case escTop:
        SetHPosition(0);
        break;
    case escBottom:
        SetHPosition(FHRange);
        break;
    default:
        break;
    }
    FOwner->TriggerScrollEvent(sbHorizontal, ScrollCode);
    DoChange = false;
}
