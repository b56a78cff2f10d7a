// Mouse input of the tree's view: hit testing (which part of which row lies under a point), presses,
// releases and double clicks of both buttons, moves (link cursor, item hints, line hints, hot tracking),
// the item check boxes, and the focus and activation messages.
//
// A press changes the selection inside one update bracket and ends with OnAfterSelectionChange when it
// changed anything; a press on an item that is selected already in a multi-selection leaves its
// selection work to the release (a pending click), so that a drag can take the whole selection along.
// Handlers of the events raised on the way may delete the items involved: each step holds the item it
// works on, and the view forgets every item that leaves the tree (ForgetInputItem).
#include "controls/tree/cltree.h"
#include "controls/tree/cltree_internal.h"

#include "controls/foundation/climgfrm.h"
#include "controls/foundation/clstrutils.h"
#include "controls/foundation/clvclutils.h"
#include "platform/gui/forms.h"
#include "platform/gui/imglist.h"
#include "platform/rtl/codepages.h"

#include <algorithm>
#include <cmath>
#include <utility>

using namespace Cltree;

// ----- Hit testing -----------------------------------------------------------------------------------

TRect TClTreeView::PaintedItemRect(int32_t Index) {
    TRect row = GetItemRect(Index);
    if (Index < 0 || Index >= FVisible.GetCount()) return row;
    TCustomClTree* tree = FOwner;
    auto* item = static_cast<TClTreeItem*>(FVisible.FastGet(Index));
    bool plain = !tree->FBarStyle && item->GetBorderStyle() == ibsNone;
    if (tree->FHorizontalLines && plain) row.Bottom -= 1;
    if (!tree->FShowColumns) row.Right = std::max(FHRange, GetWidth() + tree->FLeftPosition);
    if (!plain) Types::InflateRect(row, -1, -1);
    return row;
}

TClTreeItem* TClTreeView::GetItemAt(int32_t X, int32_t Y, TSTItemPart& ItemPart, int32_t& HitColumn) {
    ItemPart = ipOutside;
    HitColumn = -1;
    TClTreeItem* item = GetItemAtY(Y);
    if (!item) return nullptr;
    TCustomClTree* tree = FOwner;
    if (tree->FShowColumns && FHeader) {
        TClHeaderSections* sections = FHeader->GetSections();
        for (int32_t pos = 0; pos < sections->GetCount(); ++pos) {
            TClHeaderSection* section = sections->GetSectionByPos(pos);
            int32_t left, right;
            CellSpan(section, left, right);
            if (X < left || X >= right) continue;
            HitColumn = pos;
            if (section->GetIndex() != tree->FMainTreeColumn) {
                ItemPart = ipColumn;
                return item;
            }
            ItemPart = ipInside;
            break;
        }
    }

    // The parts of the main cell, where painting puts them. The layout may ask the picture events,
    // whose handlers may delete the item.
    TClTreeItemHold hold(item);
    TClMainCellLayout layout = MainCellLayout(item, PaintedItemRect(FVisible.IndexOf(item)));
    if (!hold.Release()) {
        ItemPart = ipOutside;
        HitColumn = -1;
        return nullptr;
    }
    auto within = [&](const TRect& Room, int32_t Width) {
        int32_t left, right;
        layout.Span(Room, Width, left, right);
        return X >= left && X < right;
    };
    // The main text runs from where the images end to the right end of the painted text (and the
    // other way round in a right-aligned tree).
    const TRect& text = item->GetTextRect();
    int32_t x = X + MainContentOffset();
    bool onText = layout.RightAligned ? text.Left <= x && X < layout.Content.Right
                                      : X >= layout.Content.Left && x <= text.Right;
    TSTItemPart part = ItemPart;
    if (onText)
        part = ipMainText;
    else if (layout.Choice.TakesRoom() && within(layout.Image, layout.Choice.List->GetWidth()))
        part = ipPicture;
    else if (layout.Choice2.TakesRoom() && within(layout.Image2, layout.Choice2.List->GetWidth()))
        part = ipPicture2;
    else if (layout.ShowsCheckBox && within(layout.CheckBox, layout.CheckWidth))
        part = ipCheckBox;
    else if (within(layout.Button, layout.Indent) && tree->FShowButtons &&
             (layout.HasButton || tree->FShowLeafButton)) {
        // A button the item suppresses is no button.
        if (layout.ShowsButton)
            part = ipButton;
        else if (item->GetSuppressButtons())
            part = ipInside;
    }
    if (part != ItemPart) {
        ItemPart = part;
        HitColumn = tree->FMainTreeColumn;
    }
    return item;
}

// ----- Helpers ---------------------------------------------------------------------------------------

bool TClTreeView::Disabled(const TClTreeItem* Item) const {
    return Item && !Item->GetEnabled() && !FOwner->FIgnoreEnabled;
}

void TClTreeView::SetFocus() {
    // The view takes the focus where it can; a refusal is no error of a click.
    try {
        TCustomControl::SetFocus();
    } catch (const Exception&) {
    }
}

void TClTreeView::EndPress() {
    // Without the framework's handling of the release the mouse would stay captured and the next
    // release would count as a click.
    FControlState.Exclude(csClicked);
    if (GetMouseCapture()) SetMouseCapture(false);
}

void TClTreeView::ForgetInputItem(TClTreeItem* Item) {
    if (!Item) return;
    if (FTrackItem == Item) FTrackItem = nullptr;
    if (FPendingItem == Item) {
        FPendingItem = nullptr;
        FPendingClick = false;
    }
    if (FClickItem == Item) FClickItem = nullptr;
    if (FHintedItem == Item) FHintedItem = nullptr;
    if (FAnchorItem == Item) FAnchorItem = nullptr;
}

TClHTMLData* TClTreeView::CellHTMLData(TClTreeItem* Item, TSTItemPart Part, int32_t Column, TRect& Where) {
    TCustomClTree* tree = FOwner;
    // A virtual tree prepares its texts while it paints them and keeps none.
    if (!Item || !Item->GetIsHTML() || tree->FVirtualityLevel != vlNone) return nullptr;
    TClHTMLData* data = nullptr;
    if (Part == ipMainText) {
        data = Item->GetMainHTMLData();
    } else if (Part == ipColumn && FHeader) {
        TClHeaderSection* section = FHeader->GetSections()->GetSectionByPos(Column);
        if (!section) return nullptr;
        int32_t index = section->GetIndex();
        data = Item->GetColumnHTMLData(index > tree->FMainTreeColumn ? index - 1 : index);
    }
    if (data) Where = data->DrawRect;
    return data;
}

// ----- Left button -----------------------------------------------------------------------------------

void TClTreeView::WMLButtonDown(TWMMouse& Message) {
    IntLButtonDown(Message.XPos(), Message.YPos(), Controls::KeysToShiftState(Message.Keys()));
    // Capture, then MouseDown.
    InheritedMessage(Message.Message);
}

void TClTreeView::IntLButtonDown(int32_t X, int32_t Y, TShiftState) {
    DoHideLineHint();
    FNoClickEdit = false;
    if (!ComponentState().Contains(csDesigning) && !FViewFocused && CanFocus()) SetFocus();
    FPressPoint = TPoint{X, Y};
    FButtonHeld = true;
}

void TClTreeView::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TCustomClTree* tree = FOwner;
    if (Shift.Contains(ssDouble)) {
        TCustomControl::MouseDown(Button, Shift, X, Y);
        return;
    }
    tree->FSelectionChanged = false;
    TSTItemPart part;
    int32_t column;
    TClTreeItem* item = GetItemAt(X, Y, part, column);
    if (part == ipOutside && (tree->FShowColumns || !tree->FRowSelect)) item = nullptr;
    // The handlers of the events below may delete the item: that waits until the press is handled.
    TClTreeItemHold hold(item);
    bool right = Button == mbRight || Shift.Contains(ssRight);
    bool left = Button == mbLeft || Shift.Contains(ssLeft);
    bool ctrl = Shift.Contains(ssCtrl), shift = Shift.Contains(ssShift);
    bool multi = tree->FMultiSelect, usual = tree->FSelectionMode == smUsual;
    bool onPart = item && ((part != ipInside && part != ipOutside) || tree->FRowSelect);
    // Shift: the range from the anchor (kept) to the item, and nothing else.
    auto selectRange = [&] {
        TClTreeItem* anchor = FAnchorItem;
        tree->DeselectAll();
        FAnchorItem = anchor;
        if (anchor) anchor->SetSelected(true);
        tree->SelectRangeEx2(item, FAnchorItem, true, false, false);
    };
    auto closePress = [&](TUpdateBracket& Bracket) {
        Bracket.Close();
        if (tree->FSelectionChanged) {
            tree->FSelectionChanged = false;
            tree->DoAfterSelectionChange();
        }
    };

    if (item && Disabled(item)) {
        TCustomControl::MouseDown(Button, Shift, X, Y);
        return;
    }
    if (part == ipButton && right) part = ipMainText;
    if (part == ipButton) {
        if (item->IsExpanded()) {
            TClTreeItem* focused = FFocused;
            item->SetExpanded(false);
            if (tree->FMoveFocusOnCollapse && FFocused != focused) {
                tree->DoAfterSelectionChange();
                tree->DoItemFocused();
            }
        } else {
            item->SetExpanded(true);
            FitMostChildren(item);
        }
        TCustomControl::MouseDown(Button, Shift, X, Y);
        return;
    }

    if (left && part != ipCheckBox) {
        TUpdateBracket bracket(multi ? tree : nullptr);
        if (onPart) {
            int32_t count = multi ? tree->GetSelCount() : (FAnchorItem ? 1 : 0);
            if (multi && item->GetSelected() && !ctrl) {
                // The rest waits for the release (or goes with a drag).
                FPendingClick = true;
                FPendingItem = item;
                FPendingShift = Shift;
                bool wasSelected = item->GetSelected();
                tree->SetFocused(item);
                if (wasSelected || tree->FAlwaysKeepSelection) item->SetSelected(usual);
            } else {
                if (usual && multi) {
                    if (!ctrl && !shift) {
                        tree->DeselectAll();
                    } else if (shift) {
                        selectRange();
                        if (item != FFocused && item->GetSelected()) item->SetSelected(false);
                    }
                }
                if (item != FFocused)
                    tree->SetFocused(item);
                else if (!item->GetSelected() || !tree->FAlwaysKeepSelection || count > 1)
                    DoSetSelected(item);
                if ((!multi || (!ctrl && !shift)) && FFocused == item) FAnchorItem = item;
                if (ctrl && count <= 1 && multi && tree->GetSelCount() == 0 && FFocused == item)
                    DoSetSelected(item);
            }
        } else if (!item) {
            if (!tree->FAlwaysKeepFocus) tree->SetFocused(nullptr);
            if (multi && !tree->FAlwaysKeepSelection) tree->DeselectAll();
        }
        closePress(bracket);
    } else if (right && tree->FRightClickSelect) {
        TUpdateBracket bracket(multi ? tree : nullptr);
        TClList selected;
        if (multi) tree->AllSelected(&selected);
        if (multi && item && item->GetSelected()) {
            tree->SetFocused(item);
            if (!item->GetSelected()) item->SetSelected(true);
        } else if (!multi || (selected.GetCount() < 2 && usual) || !usual) {
            if (onPart) {
                if (usual && multi) {
                    if (!ctrl && !shift)
                        tree->DeselectAll();
                    else if (shift)
                        selectRange();
                }
                if (item != FFocused)
                    tree->SetFocused(item);
                else if (!item->GetSelected())
                    DoSetSelected(item);
                if (!multi || (!ctrl && !shift)) FAnchorItem = item;
            } else if (!item && !tree->FAlwaysKeepFocus) {
                tree->SetFocused(nullptr);
            }
        }
        closePress(bracket);
    }
    TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TClTreeView::WMLButtonUp(TWMMouse& Message) {
    if (IntLButtonUp(Message.XPos(), Message.YPos(), Controls::KeysToShiftState(Message.Keys())))
        InheritedMessage(Message.Message); // OnClick, then MouseUp
    else
        EndPress();
}

bool TClTreeView::IntLButtonUp(int32_t X, int32_t Y, TShiftState) {
    TCustomClTree* tree = FOwner;
    DoHideLineHint();
    FButtonHeld = false;
    if (FFrameSelecting) {
        FFrameSelecting = false;
        FNoClickEdit = false;
        return false;
    }
    TSTItemPart part;
    int32_t column;
    TClTreeItem* item = GetItemAt(X, Y, part, column);
    if (Disabled(item)) return false;
    if (X == FPressPoint.X && Y == FPressPoint.Y && part != ipInside && part != ipOutside &&
        part != ipButton && !FNoClickEdit) {
        FClickedOnce = true;
        FClickPoint = TPoint{X, Y};
        FClickItem = item;
        FClickColumn = column;
    }
    if (!item) FClickItem = nullptr;
    FNoClickEdit = false;
    // A link of an HTML text, wherever the press was.
    TRect where;
    if (TClHTMLData* data = CellHTMLData(item, part, column, where); data && FRender) {
        WideString href;
        FRender->SetData(data);
        bool overLink =
            FRender->IsCursorOverLink(TPoint{X - where.Left, Y - where.Top}, TPoint{0, 0}, where, href);
        FRender->SetData(nullptr);
        if (overLink) tree->TriggerLinkClickEvent(href);
    }
    return true;
}

void TClTreeView::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TCustomControl::MouseUp(Button, Shift, X, Y);
    TCustomClTree* tree = FOwner;
    TSTItemPart part;
    int32_t column;
    TClTreeItem* item = GetItemAt(X, Y, part, column);
    if (Disabled(item)) return;
    if (item && part == ipCheckBox && item->GetCheckBoxEnabled()) {
        TClTreeItemHold hold(item);
        if (item->GetCheckBoxType() == ect3SCheckBox) {
            TCheckBoxState state = item->GetCheckBoxState();
            item->SetCheckBoxState(state == cbUnchecked ? cbGrayed
                                   : state == cbGrayed  ? cbChecked
                                                        : cbUnchecked);
        } else if (item->GetCheckBoxType() == ectRadioButton) {
            item->SetChecked(true);
        } else {
            item->SetChecked(!item->GetChecked());
        }
        tree->DoItemChecked(item);
        tree->DoItemChange(item, icmCheckState);
    }
    if (FPendingClick) ProcessPassedClick();
}

void TClTreeView::ProcessPassedClick() {
    TCustomClTree* tree = FOwner;
    FPendingClick = false;
    TClTreeItem* item = FPendingItem;
    if (IsEditing() || !item) return;
    TClTreeItemHold hold(item);
    bool multi = tree->FMultiSelect, usual = tree->FSelectionMode == smUsual;
    bool ctrl = FPendingShift.Contains(ssCtrl), shift = FPendingShift.Contains(ssShift);
    {
        TUpdateBracket bracket(multi ? tree : nullptr);
        bool focusedWasSelected = false;
        if (usual && multi) {
            if (!ctrl && !shift) {
                focusedWasSelected = FFocused && FFocused->GetSelected();
                tree->DeselectAll();
            } else if (shift) {
                TClTreeItem* anchor = FAnchorItem;
                tree->DeselectAll();
                FAnchorItem = anchor;
                if (anchor) anchor->SetSelected(true);
                tree->SelectRangeEx2(item, anchor, true, false, false);
            }
        }
        if (FFocused != item)
            tree->SetFocused(item);
        else if (!item->GetSelected() && usual && (!focusedWasSelected || tree->FAlwaysKeepSelection))
            DoSetSelected(item);
        if (!multi || (!ctrl && !shift)) FAnchorItem = item;
    }
    tree->DoAfterSelectionChange();
}

void TClTreeView::WMLButtonDblClk(TWMMouse& Message) {
    if (IntLButtonDblClick(Message.XPos(), Message.YPos(), Controls::KeysToShiftState(Message.Keys())))
        InheritedMessage(Message.Message); // OnDblClick, then MouseDown with ssDouble
}

bool TClTreeView::IntLButtonDblClick(int32_t X, int32_t Y, TShiftState) {
    TCustomClTree* tree = FOwner;
    TSTItemPart part;
    int32_t column;
    TClTreeItem* item = GetItemAt(X, Y, part, column);
    if (Disabled(item)) return false;
    TClTreeItemHold hold(item);
    if ((part == ipMainText || (item && tree->FFullRowSelect && part != ipCheckBox)) &&
        tree->FDblClickMode == dcmExpand && item) {
        if (item->IsExpanded()) {
            item->SetExpanded(false);
        } else {
            item->SetExpanded(true);
            FitMostChildren(item);
        }
    }
    FClickedOnce = false;
    FClickItem = nullptr;
    FClickColumn = -2;
    FNoClickEdit = true;
    return part != ipButton && part != ipCheckBox;
}

// ----- Right button ----------------------------------------------------------------------------------

void TClTreeView::WMRButtonDown(TWMMouse& Message) {
    DoHideLineHint();
    FFrameSelecting = false;
    IntRButtonDown(Message.XPos(), Message.YPos(), Controls::KeysToShiftState(Message.Keys()));
    InheritedMessage(Message.Message);
}

void TClTreeView::IntRButtonDown(int32_t, int32_t, TShiftState) {
    if (ComponentState().Contains(csDesigning)) return;
    if (CanFocus() || !Forms::GetParentForm(this)) SetFocus();
}

void TClTreeView::WMRButtonUp(TWMMouse& Message) {
    if (IntRButtonUp(Message.XPos(), Message.YPos(), Controls::KeysToShiftState(Message.Keys())))
        InheritedMessage(Message.Message); // MouseUp, then the context menu
}

bool TClTreeView::IntRButtonUp(int32_t X, int32_t Y, TShiftState) {
    DoHideLineHint();
    TSTItemPart part;
    int32_t column;
    return !Disabled(GetItemAt(X, Y, part, column));
}

void TClTreeView::WMRButtonDblClk(TWMMouse& Message) {
    if (IntRButtonDblClick(Message.XPos(), Message.YPos(), Controls::KeysToShiftState(Message.Keys())))
        InheritedMessage(Message.Message);
}

bool TClTreeView::IntRButtonDblClick(int32_t X, int32_t Y, TShiftState) {
    TSTItemPart part;
    int32_t column;
    return !Disabled(GetItemAt(X, Y, part, column));
}

// ----- Moves -----------------------------------------------------------------------------------------

void TClTreeView::WMMouseMove(TWMMouse& Message) {
    // The framework's handling first (MouseMove: OnMouseMove, the application's hint tracking).
    InheritedMessage(Message.Message);
    IntMouseMove(Message.XPos(), Message.YPos(), Controls::KeysToShiftState(Message.Keys()));
}

void TClTreeView::MouseMove(TShiftState Shift, int X, int Y) {
    TCustomControl::MouseMove(Shift, X, Y);
}

void TClTreeView::IntMouseMove(int32_t X, int32_t Y, TShiftState) {
    TCustomClTree* tree = FOwner;
    TClTreeItem* row = GetItemAtY(Y);

    // The cursor: the link cursor over a link of an HTML text.
    TCursor cursor = tree->FLastCursor;
    if (row && row->GetIsHTML() && FRender) {
        TSTItemPart part;
        int32_t column;
        TClTreeItem* item = GetItemAt(X, Y, part, column);
        TRect where;
        if (TClHTMLData* data = CellHTMLData(item, part, column, where)) {
            WideString href;
            FRender->SetData(data);
            if (FRender->IsCursorOverLink(TPoint{X - where.Left, Y - where.Top}, TPoint{0, 0}, where, href))
                cursor = tree->FLinkCursor;
            FRender->SetData(nullptr);
        }
        row = GetItemAtY(Y);
    }
    if (GetCursor() != cursor) TCustomControl::SetCursor(cursor);

    // A drag starts once the held button has moved 5 pixels from the press over a row.
    if (FButtonHeld && !Dragging() && !FFrameSelecting && tree->FDragAllowed) {
        TSTItemPart part;
        int32_t column;
        GetItemAt(X, Y, part, column);
        bool selected = tree->FMultiSelect ? tree->GetSelCount() > 0 : FAnchorItem != nullptr;
        double dx = X - FPressPoint.X, dy = Y - FPressPoint.Y;
        if (part != ipOutside && selected && std::sqrt(dx * dx + dy * dy) >= 5.0) {
            FPendingClick = false;
            FPendingItem = nullptr;
            FNoClickEdit = true;
            FButtonHeld = false;
            if (tree->FDragType != dtOLE) BeginDrag(true, -1);
            return;
        }
        row = GetItemAtY(Y);
    }

    // Item hints: an item with a hint of its own shows it in place of the tree's.
    if ((FHintedItem || !GetShowHint()) && !FFrameSelecting && Forms::Application) {
        Forms::Application->SetHint(tree->GetHint());
        SetHint(tree->GetHint());
        if (row && row != FHintedItem) {
            WideString hint = row->GetHint();
            if (!hint.empty()) {
                AnsiString narrow = Codepages::WideToAnsi(hint);
                Forms::Application->SetHint(narrow);
                SetHint(narrow);
            }
            if (GetShowHint() && !FDragOver) Forms::Application->ActivateHint(ClientToScreen(TPoint{X, Y}));
        }
    }

    // Line hints wait for the mouse to rest; a hint shown stays while the mouse is over its row.
    if (tree->FLineHintMode != shmNone && !FFrameSelecting && (X != FHintPoint.X || Y != FHintPoint.Y) &&
        !(FHintItem && row == FHintItem))
        ArmLineHint(X, Y);

    if (tree->FTracking && !FFrameSelecting) TrackItemAt(IsEditing() ? -1 : Y);
}

void TClTreeView::TrackItemAt(int32_t Y) {
    TCustomClTree* tree = FOwner;
    TClTreeItem* candidate = Y >= 0 ? GetItemAtY(Y) : nullptr;
    if (candidate == FTrackItem) return;
    if (Disabled(candidate)) candidate = nullptr;
    if (candidate == FTrackItem) return;
    TClTreeItem* old = FTrackItem;
    FTrackItem = candidate;
    // The whole row, or only the main cell where the hot item shows.
    TClHeaderSection* main =
        tree->FShowColumns && FHeader ? FHeader->GetSections()->GetSection(tree->FMainTreeColumn) : nullptr;
    for (TClTreeItem* item : {old, candidate}) {
        if (!item) continue;
        if (!main || tree->FRowHotTrack)
            item->RedrawItem(true);
        else
            item->RedrawItemPart(true, main->GetLeft(), main->GetRight());
    }
    TClTreeItemHold holdOld(old);
    TClTreeItemHold holdNew(candidate);
    tree->TriggerHotTrackEvent(old, candidate);
}

void TClTreeView::FitMostChildren(TClTreeItem* Item) {
    TCustomClTree* tree = FOwner;
    if (!Item || !Item->GetFullExpand() || !Item->GetFullyVisible() || FVisible.GetCount() == 0) return;
    int32_t index = FVisible.IndexOf(Item);
    if (index < 0) return;
    int32_t first = tree->FTopIndex;
    int32_t at = Item->GetVisIndex();
    if (first >= at) return;
    int32_t below = Item->CalcSubItemsHeight();
    int32_t bottom = GetItemRect(index).Bottom;
    int32_t height = GetClientHeight();
    int32_t dropped = 0;
    while (bottom + below >= height && first < at && dropped < index) {
        bottom -= static_cast<TClTreeItem*>(FVisible.FastGet(dropped))->GetHeight();
        ++dropped;
        ++first;
    }
    if (dropped == 0) return;
    tree->GetTotalVisCount();
    tree->SetVPosition(tree->FTopIndex + dropped);
}

// ----- Hints, leaving, focus and activation ----------------------------------------------------------

void TClTreeView::CMHintShow(TCMHintShow& Message) {
    THintInfo* info = Message.HintInfo();
    if (!info) return;
    TCustomClTree* tree = FOwner;
    TClTreeItem* item = GetItemAtY(info->CursorPos.Y);
    FHintedItem = item;
    WideString itemHint = item ? item->GetHint() : WideString();
    if (!itemHint.empty()) info->HintStr = Codepages::WideToAnsi(itemHint);
    WideString text = !itemHint.empty() ? itemHint : Codepages::AnsiToWide(tree->GetHint());
    if (text.empty()) {
        info->HintStr.clear();
        return;
    }
    if (info->HintStr == Controls::GetShortHint(tree->GetHint())) text = Clvclutils::GetShortHintW(text);
    info->HintStr = Clstrutils::CreateUnicodeHintString(text);
}

void TClTreeView::CMMouseLeave(TMessage& Message) {
    if (!IsEditing()) {
        if (TClTreeItem* old = std::exchange(FTrackItem, nullptr)) {
            old->RedrawItem(true);
            if (HandleAllocated()) Update();
        }
        FHintedItem = nullptr;
        DoHideLineHint();
    }
    InheritedMessage(Message);
}

void TClTreeView::WMSetFocus(TMessage& Message) {
    InheritedMessage(Message);
    FViewFocused = true;
    // The selection and the focus rectangle look different with the focus.
    if (HandleAllocated() && (FOwner->FHideSelection || FOwner->FHideFocusRect)) Invalidate();
}

void TClTreeView::WMKillFocus(TMessage& Message) {
    FFrameSelecting = false;
    FButtonHeld = false;
    FViewFocused = false;
    InheritedMessage(Message);
    FHintedItem = nullptr;
    DoHideLineHint();
    if (HandleAllocated() && (FOwner->FHideSelection || FOwner->FHideFocusRect)) Invalidate();
}

void TClTreeView::CMDeactivate(TMessage& Message) {
    InheritedMessage(Message);
    if (HandleAllocated() && FOwner->FHideSelection) Invalidate();
}

void TClTreeView::WMWindowPosChanged(TMessage& Message) {
    InheritedMessage(Message);
    Perform(Climgfrm::IFMRepaintChildren, 0, 0);
}

void TClTreeView::IFMRepaintChildren(TMessage& Message) {
    InheritedMessage(Message);
    if (HandleAllocated()) Invalidate();
    for (int i = 0; i < GetControlCount(); ++i)
        if (auto* child = dynamic_cast<TWinControl*>(GetControls(i)); child && child->HandleAllocated())
            child->Perform(Message.Msg, Message.WParam, Message.LParam);
}
