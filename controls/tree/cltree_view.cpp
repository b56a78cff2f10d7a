// The tree's client window: what the tree changes in it, the visible list and the row geometry, the
// vertical and horizontal positions with their clamping, the scroll bars' handlers, the mouse wheel, the
// horizontal range and the selection of one item. The layout of the rows on screen is in
// cltree_rowlayout.cpp, painting in cltree_paint.cpp and cltree_paintcell.cpp, line hints in
// cltree_hints.cpp, hit testing and mouse input in cltree_input.cpp.
#include "controls/tree/cltree_view.h"
#include "controls/tree/cltree.h"
#include "controls/tree/cltree_internal.h"

#include "controls/foundation/clhintwnd.h"
#include "controls/foundation/climgfrm.h"
#include "controls/foundation/cltools.h"
#include "platform/gui/extctrls.h"
#include "platform/gui/gdi.h"
#include "platform/gui/imglist.h"

#include <algorithm>
#include <utility>

using namespace Cltree;

namespace {

// The library's own wheel message, handled as the window's wheel message is.
constexpr UINT CM_CLMOUSEWHEEL = 0xB20A;

// The owner a view must have; checked before anything of the view is built.
TComponent* RequireTree(TComponent* AOwner) {
    // The cast also yields null for a null owner, so a view without an owner is refused as well.
    // The check runs while the base class's argument is evaluated, before TCustomControl is
    // constructed.
    if (!dynamic_cast<TCustomClTree*>(AOwner)) throw EInvalidCast("Invalid class typecast");
    return AOwner;
}

} // namespace

// The table is built on the first call and then shared by every view. Three wheel messages have an
// entry here: WM_MOUSEWHEEL raises the events and then scrolls, CM_MOUSEWHEEL only raises the
// events, and CM_CLMOUSEWHEEL only scrolls.
const TMessageTable& TClTreeView::ClassMessages() {
    static const TMessageTable t(&TCustomControl::ClassMessages(),
                                 {KELVOR_ON(WM_PAINT, TClTreeView::WMPaint),
                                  KELVOR_ON(WM_ERASEBKGND, TClTreeView::WMEraseBkgnd),
                                  KELVOR_ON(WM_SIZE, TClTreeView::WMSize),
                                  KELVOR_ON(WM_GETDLGCODE, TClTreeView::WMGetDlgCode),
                                  KELVOR_ON(WM_SETFOCUS, TClTreeView::WMSetFocus),
                                  KELVOR_ON(WM_KILLFOCUS, TClTreeView::WMKillFocus),
                                  KELVOR_ON(WM_LBUTTONDOWN, TClTreeView::WMLButtonDown),
                                  KELVOR_ON(WM_LBUTTONUP, TClTreeView::WMLButtonUp),
                                  KELVOR_ON(WM_LBUTTONDBLCLK, TClTreeView::WMLButtonDblClk),
                                  KELVOR_ON(WM_RBUTTONDOWN, TClTreeView::WMRButtonDown),
                                  KELVOR_ON(WM_RBUTTONUP, TClTreeView::WMRButtonUp),
                                  KELVOR_ON(WM_RBUTTONDBLCLK, TClTreeView::WMRButtonDblClk),
                                  KELVOR_ON(WM_MOUSEMOVE, TClTreeView::WMMouseMove),
                                  KELVOR_ON(WM_WINDOWPOSCHANGED, TClTreeView::WMWindowPosChanged),
                                  KELVOR_ON(CM_MOUSELEAVE, TClTreeView::CMMouseLeave),
                                  KELVOR_ON(CM_HINTSHOW, TClTreeView::CMHintShow),
                                  KELVOR_ON(CM_DEACTIVATE, TClTreeView::CMDeactivate),
                                  KELVOR_ON(Climgfrm::IFMRepaintChildren, TClTreeView::IFMRepaintChildren),
                                  KELVOR_ON(WM_MOUSEWHEEL, TClTreeView::WMMouseWheel),
                                  KELVOR_ON(CM_MOUSEWHEEL, TClTreeView::CMWheelNotice),
                                  KELVOR_ON(CM_CLMOUSEWHEEL, TClTreeView::CMMouseWheel),
                                  KELVOR_ON(CM_SYSCOLORCHANGE, TClTreeView::CMSysColorChange),
                                  KELVOR_ON(CM_DRAG, TClTreeView::CMDrag),
                                  KELVOR_ON(WM_CANCELMODE, TClTreeView::WMCancelMode)});
    return t;
}

TClViewRows::TClViewRows(const TClViewRows& Other) {
    *this = Other;
}

// Copies the list entry by entry. The entries are item pointers, so both row sets refer to the
// same items afterwards.
TClViewRows& TClViewRows::operator=(const TClViewRows& Other) {
    // Without this test a self-assignment would clear the list it is about to read.
    if (this == &Other) return *this;
    Visible.Clear();
    for (int32_t i = 0; i < Other.Visible.GetCount(); ++i)
        Visible.Add(Other.Visible.FastGet(i));
    TopIndex = Other.TopIndex;
    BottomIndex = Other.BottomIndex;
    LeftPosition = Other.LeftPosition;
    HRange = Other.HRange;
    return *this;
}

// Two row sets are equal when their positions match and their lists hold the same item pointers in
// the same order. The contents of the items are not compared, so a changed text or height goes
// unnoticed here.
bool TClViewRows::operator==(const TClViewRows& Other) const {
    if (TopIndex != Other.TopIndex || BottomIndex != Other.BottomIndex ||
        LeftPosition != Other.LeftPosition || HRange != Other.HRange ||
        Visible.GetCount() != Other.Visible.GetCount())
        return false;
    for (int32_t i = 0; i < Visible.GetCount(); ++i)
        if (Visible.FastGet(i) != Other.Visible.FastGet(i)) return false;
    return true;
}

// The static cast of the owner relies on RequireTree, which has already thrown for anything that
// is not a tree.
TClTreeView::TClTreeView(TComponent* AOwner)
    : TCustomControl(RequireTree(AOwner)), FOwner(static_cast<TCustomClTree*>(AOwner)) {
    SetControlStyle(GetControlStyle() + TControlStyle{csOpaque, csDisplayDragImage});
    FTmpBmp = std::make_unique<TBitmap>();
}

// The order matters: hints, the pending click and the hot item go first, so that ending the edit
// and stopping the timers no longer find them. The row list and the bitmaps are released last.
TClTreeView::~TClTreeView() {
    Destroying();
    DoHideLineHint();
    FParts.Mutate("Destroy", pcNone, [](auto& p) {
        p.State.Mouse.PendingClick = false;
        p.State.Mouse.PendingItem = nullptr;
        p.State.Marks.Hot = nullptr;
    });
    FHintTimer.reset();
    // The member is null before the window's destructor runs, so code reached from that destructor
    // finds no hint window.
    delete std::exchange(FHintWindow, nullptr);
    DoEndEdit(true);
    StopEditTimer();
    StopClearSearchTimeoutThread();
    FParts.Mutate("Destroy", pcNone, [](auto& p) {
        p.State.Mouse.CapturedControl = nullptr;
        p.State.Rows.Visible.Clear();
    });
    FTmpBmp.reset();
    FDragImages.reset();
}

void TClTreeView::DestroyWnd() {
    // The edit is ended while the view's window still exists. True drops it, where scrolling
    // passes false to accept the text.
    DoEndEdit(true);
    TCustomControl::DestroyWnd();
}

// ----- What the tree changes in the view -------------------------------------------------------------

void TClTreeView::RequestChanges(TClTreeChanges Changes) {
    // Keeps only the four changes that the view redoes itself and adds them to those already
    // waiting. For example {tchUpdatePending, tchRecount} adds just tchRecount, and the sorting
    // and selection bits stay the tree's business.
    FPending = FPending + (Changes * TClTreeChanges{tchInvalidateRows, tchInvalidateClient, tchRecount,
                                                    tchRebuildVisibleList});
    // A stale range is not kept as a pending bit: the value -1 in HRange marks it until
    // DefineHRange measures again.
    if (Changes.Contains(tchStaleHRange)) SetHRange(-1);
}

// Tests and clears in one step, so a change asked for several times within a bracket is carried
// out once by whoever takes it.
bool TClTreeView::TakeChange(TClTreeChange Change) {
    if (!FPending.Contains(Change)) return false;
    FPending.Exclude(Change);
    return true;
}

void TClTreeView::SetHRange(int32_t Value) {
    if (FParts.Set(KELVOR_PART(State.Rows.HRange), Value, "SetHRange", pcNone)) InvalidateLayout();
}

// Only ever lowers the position: with a limit of 200, a position of 300 becomes 200 and one of 150
// stays. The tree's scroll bar and header are not told here, unlike in SetHPosition.
void TClTreeView::LimitLeftPosition(int32_t Range) {
    if (FParts.State().Rows.LeftPosition <= Range) return;
    FParts.Set(KELVOR_PART(State.Rows.LeftPosition), Range, "LimitLeftPosition", pcNone);
    InvalidateLayout();
}

// Must run before an item goes away, because the view keeps plain pointers to items in its marks,
// mouse state, edit state and hint. The row list is not touched here: RemoveFromVisibleList does
// that.
void TClTreeView::ForgetItem(TClTreeItem* Item) {
    if (!Item) return;
    const TClViewState& s = FParts.State();
    const bool marked = s.Marks.Hot == Item || s.Marks.DropTarget == Item || s.Marks.Anchor == Item ||
                        s.Mouse.PendingItem == Item || s.Mouse.ClickItem == Item ||
                        s.Mouse.HintedItem == Item;
    // The tests above spare opening a change of the parts for the many items that no mark refers
    // to.
    if (marked)
        FParts.Mutate("ForgetItem", pcNone, [Item](auto& p) {
            TClViewMarks& marks = p.State.Marks;
            if (marks.Hot == Item) marks.Hot = nullptr;
            if (marks.DropTarget == Item) marks.DropTarget = nullptr;
            if (marks.Anchor == Item) marks.Anchor = nullptr;
            TClViewMouseState& mouse = p.State.Mouse;
            // The pending click belongs to its item, so both are dropped together. A click left
            // pending would have no item to act on.
            if (mouse.PendingItem == Item) {
                mouse.PendingItem = nullptr;
                mouse.PendingClick = false;
            }
            if (mouse.ClickItem == Item) mouse.ClickItem = nullptr;
            if (mouse.HintedItem == Item) mouse.HintedItem = nullptr;
        });
    // An edit that is only waiting for its timer needs the timer stopped too, or it would fire for
    // an item that is gone.
    if (s.Edit.PendingItem == Item) {
        FParts.Set(KELVOR_PART(State.Edit.PendingItem), nullptr, "ForgetItem", pcNone);
        StopEditTimer();
    }
    // The item is cleared before the edit is ended, so DoEndEdit no longer finds it in the edit
    // state and cannot write to it from there.
    if (s.Edit.Item == Item) {
        FParts.Set(KELVOR_PART(State.Edit.Item), nullptr, "ForgetItem", pcNone);
        DoEndEdit(true);
    }
    if (FParts.State().Hint.Item == Item) DoHideLineHint();
    ForgetDragItem(Item);
    InvalidateLayout();
}

void TClTreeView::RemoveFromVisibleList(TClTreeItem* Item) {
    const TClList& visible = FParts.State().Rows.Visible;
    // The search runs backwards from the last row, so an empty list is excluded first: it has no
    // valid start index. An item that is not on screen gives a negative index and leaves the list
    // alone.
    if (visible.GetCount() > 0)
        if (int32_t i = visible.IndexOfBack(visible.GetCount() - 1, Item); i >= 0)
            FParts.Mutate("RemoveFromVisibleList", pcNone, [i](auto& p) { p.State.Rows.Visible.Delete(i); });
    InvalidateLayout();
}

void TClTreeView::ClearVisibleList() {
    if (FParts.State().Rows.Visible.GetCount() > 0)
        FParts.Mutate("ClearVisibleList", pcNone, [](auto& p) { p.State.Rows.Visible.Clear(); });
    InvalidateLayout();
}

// The layout is dropped even while there is no window, since it would be out of date when the
// window is created. The rectangle is in client coordinates.
void TClTreeView::InvalidateRows(const TRect& R) {
    InvalidateLayout();
    if (HandleAllocated()) Windows::InvalidateRect(GetHandle(), &R, true);
}

void TClTreeView::Invalidate() {
    InvalidateLayout();
    TCustomControl::Invalidate();
}

// ----- Rows ------------------------------------------------------------------------------------------

bool TClTreeView::IndividualHeights() const {
    // One item with its own height is enough to make the whole view measure row by row. Otherwise
    // positions come from plain division by the line height.
    return FOwner->GetRowState().OwnHeightCount > 0;
}

int32_t TClTreeView::RowHeight(TClTreeItem* Item) {
    return IndividualHeights() ? Item->GetHeight() : FOwner->GetRowState().LineHeight;
}

// Rebuilds the list of rows on screen from the given visible index. That index counts only rows
// that can be shown, while i runs over all items, so the walk starts at the top of the tree and
// keeps both counts.
void TClTreeView::FillVisFwd(int32_t StartIndex) {
    InvalidateLayout();
    FParts.Mutate("FillVisFwd", pcNone, [&](auto& p) {
        TClList& visible = p.State.Rows.Visible;
        visible.Clear();
        if (!FOwner->GetItems()) return;
        int32_t limit = GetHeight();
        int32_t sum = 0;
        int32_t visIndex = 0;
        bool filtered = FOwner->GetOptions().Content.FilteredVisibility;
        // The walk runs over the whole tree above the first row: it reads the all-items list directly
        // and jumps over collapsed and hidden sub-trees in one step.
        const TClList& all = FOwner->GetItems()->GetAllItems();
        const int32_t count = all.GetCount();
        // The state constants are bit numbers, so 7 becomes the mask 0x80. It is tested on the
        // state word directly because this loop may pass over very many items.
        constexpr uint16_t expanded = uint16_t(1u << StateExpanded);
        for (int32_t i = 0; i < count;) {
            auto* item = static_cast<TClTreeItem*>(all.FastGet(i));
            bool hidden = filtered && item->GetHidden();
            if (!hidden && visIndex >= StartIndex) {
                visible.Add(item);
                sum += RowHeight(item);
                // The row that crosses the lower edge is still listed, as part of it shows. With a
                // height of 100 and rows of 30 the sums are 30, 60, 90 and 120, so four rows are
                // kept.
                if (sum > limit) break;
            }
            // Skips a sub-tree by going to the item after its last descendant: if a collapsed item
            // at 5 has its last sub-item at 9, the walk continues at 10. This needs the last
            // sub-item never to lie before the item itself, or i would not advance.
            if (hidden || (item->GetHasChildren() && !(item->GetStateWord() & expanded)))
                i = FOwner->GetItems()->GetAbsIndex(item->GetLastSubItem()) + 1;
            else
                ++i;
            // A hidden item takes no visible index, but a collapsed one does, because its own row
            // is shown.
            if (!hidden) ++visIndex;
        }
    });
}

// Gives the highest top index that still fills the view. With 100 rows, a height of 95 and lines
// of 20, GetVisCount is 5 and the result is 96, so rows 96 to 99 are fully shown. With few rows
// the result can be negative, and the callers turn that into 0.
int32_t TClTreeView::LastTop() {
    // A count of zero stands for not counted yet. The call is made for its effect on the row
    // state, which is read again on the next line.
    if (FOwner->GetRowState().TotalVisCount == 0) FOwner->GetTotalVisCount();
    int32_t total = FOwner->GetRowState().TotalVisCount;
    return IndividualHeights() ? CalcPageUpPos(total - 1) : total - GetVisCount() + 1;
}

// Clamps the top row, refills the row list and derives the bottom row from it. It neither asks for
// a repaint nor moves the scroll bar, which SetVPosition does around it.
void TClTreeView::DoSetTopIndex(int32_t Value) {
    int32_t last = LastTop();
    if (Value < 0 || last < 0)
        Value = 0;
    else if (Value > last)
        Value = last;
    // The rows on screen change with the top row: what shows them was asked for by the caller.
    FParts.Mutate("DoSetTopIndex", pcNone, [&](auto& p) {
        p.State.Rows.TopIndex = Value;
        // An empty tree has no last row to compute: the formula below would give -1, so the bottom
        // index is set to 0 instead.
        if (Value == 0 && FOwner->GetItems() && FOwner->GetItems()->GetCount() == 0) {
            p.State.Rows.BottomIndex = 0;
            return;
        }
        FillVisFwd(Value);
        // Both ends are inclusive: five listed rows from top index 10 give a bottom index of 14.
        p.State.Rows.BottomIndex = p.State.Rows.Visible.GetCount() + Value - 1;
    });
}

// The positions change inside an update bracket: its outermost close rebuilds and repaints what they
// show, once.
void TClTreeView::SetVPosition(int32_t Value) {
    FParts.Mutate("SetVPosition", pcNone, [&] {
        TUpdateBracket bracket(FOwner);
        // The rows move under the pointer, so the hot item no longer has to be the one the mouse
        // is over. It is dropped even when the top row turns out not to change.
        FParts.Set(KELVOR_PART(State.Marks.Hot), nullptr, "SetVPosition", pcNone);
        // While the component is being read from a stream the value is stored as it comes.
        // Clamping would measure it against rows that may not be loaded yet.
        if (ComponentState().Contains(csReading)) {
            FParts.Set(KELVOR_PART(State.Rows.TopIndex), Value, "SetVPosition", pcNone);
        } else {
            // The lower bound is applied last, so a negative LastTop ends up as 0.
            Value = std::max(std::min(Value, LastTop()), 0);
            if (Value != FParts.State().Rows.TopIndex) {
                FParts.Changed("SetVPosition", pcNone);
                FOwner->RequestChanges({tchUpdatePending, tchRebuildVisibleList, tchInvalidateClient});
                DoSetTopIndex(Value);
            }
        }
        if (TClScrollBar* bar = FOwner->GetVScrollBar()) {
            SCROLLINFO info;
            // Only the position is passed, so the bar's range and page size are left as they are.
            // The comparison below avoids a needless update when the bar itself started the
            // scrolling.
            info.fMask = SIF_POS;
            info.nPos = FParts.State().Rows.TopIndex;
            if (bar->GetPosition() != FParts.State().Rows.TopIndex) bar->SetScrollInfo(info, true);
        }
    });
}

void TClTreeView::SetHPosition(int32_t Value) {
    FParts.Mutate("SetHPosition", pcNone, [&] {
        TUpdateBracket bracket(FOwner);
        if (ComponentState().Contains(csReading)) {
            FParts.Set(KELVOR_PART(State.Rows.LeftPosition), Value, "SetHPosition", pcNone);
        } else {
            // The right end of the contents stops at the right edge: a range of 500 in a width of
            // 300 allows at most 200. Contents narrower than the view give 0, and so does a stale
            // range of -1, so the range has to be measured before scrolling.
            Value = std::max(std::min(Value, FParts.State().Rows.HRange - GetWidth()), 0);
            if (FParts.Set(KELVOR_PART(State.Rows.LeftPosition), Value, "SetHPosition", pcNone)) {
                InvalidateLayout();
                // The header is scrolled to the same position, or its sections would no longer
                // stand above their columns.
                if (FOwner->GetHeader()) FOwner->GetHeader()->SetLeftPos(Value);
                FOwner->RequestChanges({tchInvalidateClient, tchUpdatePending, tchInvalidateRows});
            }
        }
        if (TClScrollBar* bar = FOwner->GetHScrollBar()) {
            SCROLLINFO info;
            info.fMask = SIF_POS;
            info.nPos = FParts.State().Rows.LeftPosition;
            if (bar->GetPosition() != FParts.State().Rows.LeftPosition) bar->SetScrollInfo(info, true);
        }
    });
}

int32_t TClTreeView::GetVisCount() {
    // The tree keeps its line height positive; a zero one would still give one row per pixel.
    int32_t line = std::max(FOwner->GetRowState().LineHeight, 1);
    int32_t height = GetHeight();
    // A row cut off at the lower edge counts: a height of 95 with lines of 20 gives 4 + 1 = 5.
    // GetVisCount2 gives 4 for the same view, counting whole rows only.
    return height / line + (height % line > 0 ? 1 : 0);
}

int32_t TClTreeView::GetVisCount2() {
    return GetHeight() / std::max(FOwner->GetRowState().LineHeight, 1);
}

int32_t TClTreeView::GetVisiblesHeight() {
    int32_t sum = 0;
    for (int32_t i = 0; i < FParts.State().Rows.Visible.GetCount(); ++i)
        sum += static_cast<TClTreeItem*>(FParts.State().Rows.Visible.FastGet(i))->GetHeight();
    return sum;
}

// The index is a place in the list of rows on screen, not in the tree. An index outside that list,
// or a tree being destroyed, gives an empty rectangle. The rectangle spans the full width of the
// view whatever the horizontal position.
TRect TClTreeView::GetItemRect(int32_t Index) {
    if (Index < 0 || Index >= FParts.State().Rows.Visible.GetCount() || FOwner->IsDestroying()) return {};
    int32_t y = 0;
    for (int32_t i = 0; i < Index; ++i)
        y += static_cast<TClTreeItem*>(FParts.State().Rows.Visible.FastGet(i))->GetHeight();
    int32_t h = static_cast<TClTreeItem*>(FParts.State().Rows.Visible.FastGet(Index))->GetHeight();
    return TRect{0, y, GetWidth(), y + h};
}

// A row owns its top pixel but not the one below its last: with rows of 20, Y = 19 finds the first
// and Y = 20 the second. Above the view or below the last listed row there is no item.
TClTreeItem* TClTreeView::GetItemAtY(int32_t Y) {
    if (Y < 0) return nullptr;
    int32_t y = 0;
    for (int32_t i = 0; i < FParts.State().Rows.Visible.GetCount(); ++i) {
        auto* item = static_cast<TClTreeItem*>(FParts.State().Rows.Visible.FastGet(i));
        y += item->GetHeight();
        if (Y < y) return item;
    }
    return nullptr;
}

// Finds the visible index one page away when rows differ in height. It adds up heights from the
// start item and keeps the last item that still fits the client height. If not even the first one
// fits, the start item's own index comes back. Without rows or without an item at the index the
// result is 0.
int32_t TClTreeView::CalcPagePos(int32_t Index, bool Up) {
    if (FParts.State().Rows.Visible.GetCount() == 0 || !FOwner->GetItems() || (Up && Index <= 0)) return 0;
    TClTreeItem* start = FOwner->GetItems()->GetVisItem(Index);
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
        FOwner->GetItems()->IterateBackFrom(true, false, step, nullptr, start);
    else
        FOwner->GetItems()->IterateFrom(true, false, step, nullptr, start);
    return result->GetVisIndex();
}

// Measures the widest item among those that can be shown, wherever they are scrolled to, and so
// replaces a stale -1. A tree without items gets 0.
void TClTreeView::DefineHRange() {
    int32_t range = 0;
    if (TClTreeItems* items = FOwner->GetItems()) {
        bool filtered = FOwner->GetOptions().Content.FilteredVisibility;
        for (int32_t i = 0; i < items->GetCount();) {
            TClTreeItem* item = items->GetItem(i);
            if (filtered && item->GetHidden()) {
                i = items->GetAbsIndex(item->GetLastSubItem()) + 1;
                continue;
            }
            range = std::max(range, item->GetWidth());
            // Only an expanded item lets the walk enter its children. Otherwise it goes on behind
            // the item's last descendant, as FillVisFwd does.
            i = item->IsExpanded() ? i + 1 : items->GetAbsIndex(item->GetLastSubItem()) + 1;
        }
    }
    FParts.Set(KELVOR_PART(State.Rows.HRange), range, "DefineHRange", pcNone);
    InvalidateLayout();
}

// ----- Cells and hit testing ------------------------------------------------------------------------

int32_t TClTreeView::LockedOffset(const TClHeaderSection* Section) const {
    return Section && FOwner->GetHeader() && FOwner->GetHeader()->GetLockedSection() == Section
               ? -FParts.State().Rows.LeftPosition
               : 0;
}

// With a left position of 100, a section at 250 to 330 is shown at 150 to 230. If it is the locked
// one, the shift is 100 - 100 = 0 and it stays at 250. The section must not be null.
void TClTreeView::CellSpan(const TClHeaderSection* Section, int32_t& Left, int32_t& Right) const {
    int32_t shift = FParts.State().Rows.LeftPosition + LockedOffset(Section);
    Left = Section->GetLeft() - shift;
    Right = Section->GetRight() - shift;
}

void TClTreeView::WMSize(TMessage& Message) {
    const TClTreeOptions& options = FOwner->GetOptions();
    InheritedMessage(Message);
    {
        TUpdateBracket bracket(FOwner);
        FOwner->RequestChanges({tchUpdatePending, tchRebuildVisibleList, tchInvalidateClient, tchRecount});
        // Setting the same top index again is not idle: a taller view has a lower LastTop, so the
        // top row may have to move up, and the row list is refilled for the new height.
        DoSetTopIndex(FParts.State().Rows.TopIndex);
    }
    // The temporary bitmap is redone after the bracket has closed, and only for the background
    // kinds other than a plain fill and a centred picture.
    if (options.Look.BackgroundType != bgtColorFill && options.Look.BackgroundType != bgtCenterBitmap)
        RedoTmpBmp();
}

// ----- Wheel -----------------------------------------------------------------------------------------

void TClTreeView::WMMouseWheel(TMessage& Message) {
    // The framework's routing first: the form's focused control gets the wheel notice, and through it
    // the tree raises its wheel events. The message stops here: handed on to the parent windows it
    // would reach the focused control again and scroll a scrolling parent as well.
    TMessage notice = Message;
    // The notice expects the framework's shift state in the low word instead of the Windows key
    // flags. The wheel delta in the high word is carried over unchanged. The changes are made on a
    // copy, because CMMouseWheel below still needs the original message.
    TShiftState shift = Controls::KeysToShiftState(LOWORD(Message.WParam));
    notice.WParam = MAKEWPARAM(static_cast<uint16_t>(shift.ToBits()), HIWORD(Message.WParam));
    notice.Result = 0;
    MouseWheelHandler(notice);
    CMMouseWheel(Message);
}

void TClTreeView::CMWheelNotice(TCMMouseWheel& Message) {
    // The view's wheel events reach the tree through its relays; the notice goes no further, or the
    // tree would hear it twice.
    Message.Message.Result =
        DoMouseWheel(TShiftState::FromBits(Message.Keys()), Message.WheelDelta(), Message.Pos()) ? 1 : 0;
}

void TClTreeView::CMMouseWheel(TMessage& Message) {
    // Three lines is the usual system setting and stays in force when the system is not asked or
    // the query fails.
    UINT lines = 3;
    if (Cltools::IsWinNTUp || Cltools::IsWin98Up)
        Windows::SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    int32_t delta = GET_WHEEL_DELTA_WPARAM(Message.WParam);
    // The wheel scrolls as the vertical bar does: an open in-place edit ends first, accepted.
    auto endEdit = [this] {
        if (IsEditing()) DoEndEdit(false);
    };
    bool moved;
    // This case has to come first: the constant is the largest unsigned value and would turn
    // negative in the conversion of the other branch.
    if (lines == WHEEL_PAGESCROLL) {
        // One page per notch, in the wheel's direction (away from the user: towards the top).
        int32_t notches = delta / int32_t(WHEEL_DELTA);
        moved = notches != 0;
        if (moved) endEdit();
        // One bracket spans all notches, so several pages cause a single repaint. Each step still
        // starts from the top row that the previous one set.
        TUpdateBracket bracket(FOwner);
        for (int32_t i = 0; i < std::abs(notches); ++i)
            SetVPosition(notches > 0 ? PageUpFrom(FParts.State().Rows.TopIndex)
                                     : PageDownFrom(FParts.State().Rows.TopIndex));
    } else {
        // Lines per notch above 120 scroll one row per unit of the wheel's delta.
        int32_t perNotch = int32_t(std::max<UINT>(lines, 1));
        // With three lines a step takes 120 / 3 = 40 units, so a delta of 120 gives 3 rows and one
        // of -120 gives -3. A delta of 30 gives 0 and does nothing, as the remainder is not
        // carried to the next message.
        int32_t steps = delta / std::max(int32_t(WHEEL_DELTA) / perNotch, 1);
        moved = steps != 0;
        if (moved) {
            endEdit();
            // A positive delta means away from the user, so it is subtracted to move towards the
            // top. SetVPosition clamps the result.
            SetVPosition(FParts.State().Rows.TopIndex - steps);
        }
    }
    if (!moved || !HandleAllocated()) return;
    // Hot tracking and line hints follow the rows that moved under the pointer.
    TPoint p = ScreenToClient(LParamToPoint(Message.LParam));
    // The wheel message carries screen coordinates and a mouse move needs client ones, hence the
    // conversion above. The casts keep the low 16 bits, so negative coordinates survive the
    // packing.
    Perform(WM_MOUSEMOVE, 0, MAKELPARAM(static_cast<uint16_t>(p.X), static_cast<uint16_t>(p.Y)));
}

// Invalidate only queues the painting, so the button pictures adjusted after it already have the
// new colours when the rows are drawn.
void TClTreeView::CMSysColorChange(TMessage& Message) {
    InheritedMessage(Message);
    if (HandleAllocated()) Invalidate();
    for (TBitmap* picture : {PlusBmp, MinusBmp, LeafBmp})
        AdjustBitmapColors(picture);
}

void TClTreeView::WMGetDlgCode(TMessage& Message) {
    // Inside a dialog the arrow keys and characters then come to the view instead of moving the
    // focus. Tab is not asked for and keeps its dialog meaning.
    Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
}

// ----- Selection -------------------------------------------------------------------------------------

void TClTreeView::SelectItem(TClTreeItem* Item, bool Value) {
    TClList* list = FOwner->GetOptions().Selection.MultiSelect ? FOwner->GetSelectionList() : nullptr;
    Item->SetSelectedState(Value);
    if (list) {
        if (Value)
            list->Add(Item);
        else if (list->GetCount() > 0)
            if (int32_t i = list->IndexOfBack(list->GetCount() - 1, Item); i >= 0) list->Delete(i);
    }
    if (!Value && FParts.State().Marks.Anchor == Item) SetSelectedItem(nullptr);
    FOwner->SetSelectionChanged(true);
    FOwner->TriggerItemSelectedChangeEvent(Item);
}

// With multiple selection a call toggles the item and null does nothing. With single selection it
// moves the selection to the item, and null just clears it.
void TClTreeView::DoSetSelected(TClTreeItem* Item) {
    const TClTreeOptions& options = FOwner->GetOptions();
    // SelectItem raises an event that may run application code, and the item is used again
    // afterwards for redrawing. The hold is therefore taken first.
    TClTreeItemHold hold(Item);
    if (options.Selection.MultiSelect) {
        if (!Item) return;
        TClList* list = FOwner->GetSelectionList();
        int32_t level = options.Selection.MultiSelectLevel;
        auto firstLevel = [list] {
            return list && list->GetCount() > 0 ? static_cast<TClTreeItem*>(list->First())->GetLevel() : -1;
        };
        // A negative level sets no bound. With a level of 1, choosing an item of level 2 or having
        // a first selected item of level 2 clears the selection. The item's state is read only
        // after that, so an item that was just deselected here is selected again.
        if (level >= 0 &&
            (Item->GetLevel() != level || (list && list->GetCount() > 0 && firstLevel() != level)))
            FOwner->DeselectAll();
        if (Item->GetSelected()) {
            SelectItem(Item, false);
        } else {
            // The first selected item sets the level for the rest. An item of another level is
            // refused without an event or a redraw.
            if (options.Selection.KeepSelectionWithinLevel && list && list->GetCount() > 0 &&
                firstLevel() != Item->GetLevel())
                return;
            SelectItem(Item, true);
        }
        Item->RedrawItem(true);
        return;
    }
    // In single selection the anchor is the selected item. Deselecting it makes SelectItem clear
    // the anchor, so the pointer is kept in a local for the redraw. Choosing the same item again
    // deselects and reselects it, with an event each time.
    if (TClTreeItem* previous = FParts.State().Marks.Anchor) {
        TClTreeItemHold holdPrevious(previous);
        SelectItem(previous, false);
        previous->RedrawItem(true);
    }
    if (Item) {
        SelectItem(Item, true);
        SetSelectedItem(Item);
        Item->RedrawItem(true);
    }
}

// ----- Scroll bars -----------------------------------------------------------------------------------

namespace {

// The secondary buttons' codes as the bar's kind of secondary buttons gives them.
TClScrollCode Translate(TClScrollCode Code, TCustomClScrollBar* Bar) {
    // A sender that is not one of the library's bars is treated as having opposite buttons. With
    // any further kind the secondary code passes through unchanged, and the handlers' switches
    // then scroll nothing for it.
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

// One row is kept from page to page: from top 50 with five rows the new top is 46, so the old
// first row becomes the last.
int32_t TClTreeView::PageUpFrom(int32_t Top) {
    return std::max(IndividualHeights() ? CalcPageUpPos(Top) : Top - GetVisCount() + 1, 0);
}

int32_t TClTreeView::PageDownFrom(int32_t Top) {
    // Mirrors PageUpFrom: top 50 with five rows leads to 54, the former last row. The result is
    // not limited at the end of the tree, which SetVPosition takes care of.
    int32_t pos = IndividualHeights() ? CalcPageDownPos(Top) : Top + GetVisCount() - 1;
    // A single row taller than the view would never be left behind.
    if (pos == Top && FParts.State().Rows.Visible.GetCount() == 1 && FOwner->GetRowState().TotalVisCount != 1)
        ++pos;
    return pos;
}

void TClTreeView::OnVScroll(TObject* Sender, TClScrollCode ScrollCode, int32_t& ScrollPos, bool& DoChange) {
    // Scrolling takes the running edit as it stands.
    if (IsEditing() && ScrollCode != escEndScroll) DoEndEdit(false);
    FParts.Set(KELVOR_PART(State.Mouse.ScrollToggle), false, "OnVScroll", pcNone);
    TClScrollCode code = Translate(ScrollCode, dynamic_cast<TCustomClScrollBar*>(Sender));
    int32_t top = FParts.State().Rows.TopIndex;
    switch (code) {
    case escLineUp:
        SetVPosition(top - 1);
        break;
    case escLineDown:
        SetVPosition(top + 1);
        break;
    case escPageUp:
        SetVPosition(PageUpFrom(top));
        break;
    case escPageDown:
        SetVPosition(PageDownFrom(top));
        break;
    case escPosition:
        SetVPosition(ScrollPos);
        break;
    case escTrack:
        // Without tracking, dragging the thumb moves nothing; the rows follow when the bar sends
        // escPosition.
        if (FOwner->GetOptions().Frame.ScrollTracking) SetVPosition(ScrollPos);
        break;
    case escTop:
        SetVPosition(0);
        break;
    case escBottom:
        // The count lies beyond the last allowed top row, and clamping brings it back to LastTop.
        SetVPosition(FOwner->GetRowState().TotalVisCount);
        break;
    default:
        break;
    }
    // The event gets the code as the bar sent it, not the translated one, so an application can
    // tell the secondary buttons apart.
    FOwner->TriggerScrollEvent(sbVertical, ScrollCode);
    if (FParts.State().Mouse.FrameSelecting && HandleAllocated()) {
        // The selection frame follows the rows that scrolled under the mouse.
        TPoint p;
        Windows::GetCursorPos(p);
        p = ScreenToClient(p);
        Perform(WM_MOUSEMOVE, 0, MAKELPARAM(static_cast<uint16_t>(p.X), static_cast<uint16_t>(p.Y)));
    }
    // SetVPosition has already written the clamped position to the bar. The bar must not apply its
    // own value over it.
    DoChange = false;
}

// Works as OnVScroll does, but in pixels: a line is 4 pixels and a page is half the view's width.
// Every code ends a running edit here, the end of scrolling included.
void TClTreeView::OnHScroll(TObject* Sender, TClScrollCode ScrollCode, int32_t& ScrollPos, bool& DoChange) {
    if (IsEditing()) DoEndEdit(false);
    TClScrollCode code = Translate(ScrollCode, dynamic_cast<TCustomClScrollBar*>(Sender));
    int32_t left = FParts.State().Rows.LeftPosition;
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
        if (FOwner->GetOptions().Frame.ScrollTracking) SetHPosition(ScrollPos);
        break;
    case escTop:
        SetHPosition(0);
        break;
    case escBottom:
        // SetHPosition reduces this to the range less the view's width, which brings the right end
        // of the contents to the right edge.
        SetHPosition(FParts.State().Rows.HRange);
        break;
    default:
        break;
    }
    FOwner->TriggerScrollEvent(sbHorizontal, ScrollCode);
    DoChange = false;
}
