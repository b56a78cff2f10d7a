// Mouse input of the tree's view: hit testing (which part of which row lies under a point), presses,
// releases and double clicks of both buttons, moves (link cursor, item hints, line hints, hot tracking),
// the item check boxes, and the focus and activation messages.
//
// A press changes the selection inside one update bracket and ends with OnAfterSelectionChange when it
// changed anything; a press on an item that is selected already in a multi-selection leaves its
// selection work to the release (a pending click), so that a drag can take the whole selection along.
// Handlers of the events raised on the way may delete the items involved: each step holds the item it
// works on, and the view forgets every item that leaves the tree (ForgetItem).
#include "controls/tree/cltree.h"
#include "controls/tree/cltree_internal.h"
#include "controls/tree/cltree_view.h"

#include "controls/foundation/htmlrender.h"

#include "controls/foundation/climgfrm.h"
#include "controls/foundation/clstrutils.h"
#include "controls/foundation/cltools.h"
#include "controls/foundation/clvclutils.h"
#include "platform/gui/forms.h"
#include "platform/gui/imglist.h"
#include "platform/gui/menus.h"
#include "platform/rtl/codepages.h"

#include <algorithm>
#include <cmath>
#include <utility>

using namespace Cltree;

// ----- Hit testing -----------------------------------------------------------------------------------

TClTreeItem* TClTreeView::GetItemAt(int32_t X, int32_t Y, TSTItemPart& ItemPart, int32_t& HitColumn) {
    const TClTreeOptions& options = FOwner->GetOptions();
    ItemPart = ipOutside;
    HitColumn = -1;
    // The parts lie where the layout puts them for painting. Laying the rows out may raise the
    // picture and virtual events, whose handlers may delete rows: those leave the layout.
    const TClRowLayout* row = LayoutAt(Y);
    if (!row) return nullptr;
    TClTreeItem* item = row->Item;
    TClHeader* header = FOwner->GetHeader();
    if (options.Columns.ShowColumns && header) {
        TClHeaderSections* sections = header->GetSections();
        // The sections are walked in display order, while MainTreeColumn is a section index. That
        // is why the loop counts positions but compares GetIndex. Spans are half open: with cells
        // 0 to 100 and 100 to 180, X = 100 belongs to the second.
        for (int32_t pos = 0; pos < sections->GetCount(); ++pos) {
            TClHeaderSection* section = sections->GetSectionByPos(pos);
            int32_t left, right;
            CellSpan(section, left, right);
            if (X < left || X >= right) continue;
            HitColumn = pos;
            // A hit outside the main column is final. In the main column ipInside is a first
            // answer that the tests below may refine to text, picture, check box or button.
            if (section->GetIndex() != options.Columns.MainTreeColumn) {
                ItemPart = ipColumn;
                return item;
            }
            ItemPart = ipInside;
            break;
        }
    }

    // The parts of the main cell.
    const TClMainCellLayout& layout = row->Main;
    // Tests X against the span that the layout works out for a part of the given width in its
    // room, so the hit test follows the same placing in left- and right-aligned trees.
    auto within = [&](const TRect& Room, int32_t Width) {
        int32_t left, right;
        layout.Span(Room, Width, left, right);
        return X >= left && X < right;
    };
    // The main text runs from where the images end to the right end of the painted text (and the
    // other way round in a right-aligned tree).
    const TRect& text = item->GetTextRect();
    // The text rectangle is compared with X shifted by the content offset, the layout's own
    // rectangles with X as it came.
    int32_t x = X + MainContentOffset();
    bool onText = layout.RightAligned ? text.Left <= x && X < layout.Content.Right
                                      : X >= layout.Content.Left && x <= text.Right;
    // The first match in this chain wins, so where the text overlaps another part the text is hit.
    // Without a match the part and column found above stay as they are.
    TSTItemPart part = ItemPart;
    if (onText)
        part = ipMainText;
    else if (layout.Choice.TakesRoom() && within(layout.Image, layout.Choice.List->GetWidth()))
        part = ipPicture;
    else if (layout.Choice2.TakesRoom() && within(layout.Image2, layout.Choice2.List->GetWidth()))
        part = ipPicture2;
    else if (layout.ShowsCheckBox && within(layout.CheckBox, layout.CheckWidth))
        part = ipCheckBox;
    else if (within(layout.Button, layout.Indent) && options.Look.ShowButtons &&
             (layout.HasButton || options.Look.ShowLeafButton)) {
        // A button the item suppresses is no button.
        if (layout.ShowsButton)
            part = ipButton;
        else if (item->GetSuppressButtons())
            part = ipInside;
    }
    if (part != ItemPart) {
        ItemPart = part;
        HitColumn = options.Columns.MainTreeColumn;
    }
    return item;
}

// ----- Helpers ---------------------------------------------------------------------------------------

bool TClTreeView::Disabled(const TClTreeItem* Item) const {
    // No item counts as not disabled, so callers can pass the result of a hit test without a null
    // check. With IgnoreEnabled a disabled item takes part in mouse work like the others.
    return Item && !Item->GetEnabled() && !FOwner->GetOptions().Selection.IgnoreEnabled;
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

// Finds the laid-out HTML text of the main cell or of a column cell. Null means there is nothing
// to test for links: no item, plain text, a virtual tree, or a part that carries no text. Where is
// written only when data is returned, and the callers subtract its corner to get a point within
// the text.
TClHTMLData* TClTreeView::CellHTMLData(TClTreeItem* Item, TSTItemPart Part, int32_t Column, TRect& Where) {
    TCustomClTree* tree = FOwner;
    // A virtual tree prepares its texts for each layout and gives them no links to click.
    if (!Item || !Item->GetIsHTML() || tree->GetOptions().Content.VirtualityLevel != vlNone) return nullptr;
    // The row as it is laid out now (nothing when the hit test before has laid it out already).
    LayOut([Item](const TClRowLayout& Row) { return Row.Item == Item; });
    auto row = std::find_if(FParts.Layout().Rows.begin(), FParts.Layout().Rows.end(),
                            [Item](const TClRowLayout& Row) { return Row.Item == Item; });
    if (row == FParts.Layout().Rows.end()) return nullptr;
    const TClCellText* text = nullptr;
    if (Part == ipMainText) {
        text = &row->MainText;
    } else if (Part == ipColumn && tree->GetHeader()) {
        // Column is a display position, so it is turned into its section first; the cells of the
        // row are matched by section.
        TClHeaderSection* section = tree->GetHeader()->GetSections()->GetSectionByPos(Column);
        for (const TClColumnCell& cell : row->Columns)
            if (cell.Section == section) text = &cell.Text;
    }
    if (!text || !text->HTML || !text->Data) return nullptr;
    Where = text->Place;
    return text->Data;
}

// ----- Left button -----------------------------------------------------------------------------------

void TClTreeView::WMLButtonDown(TWMMouse& Message) {
    // The press is recorded before the framework's handling, because that runs MouseDown and its
    // event, and these must find the focus and the press point up to date.
    IntLButtonDown(Message.XPos(), Message.YPos(), Controls::KeysToShiftState(Message.Keys()));
    // Capture, then MouseDown.
    InheritedMessage(Message.Message);
}

// Prepares a press: a waiting edit and the line hint end, the view takes the focus, and the point
// is noted. IntLButtonUp compares the release with that point, and IntMouseMove measures the drag
// distance from it.
void TClTreeView::IntLButtonDown(int32_t X, int32_t Y, TShiftState) {
    StopEditTimer();
    DoHideLineHint();
    // A new press may lead to an edit again. The flag is set by a double click and by the start of
    // a drag, whose following release must not open the editor.
    FParts.Set(KELVOR_PART(State.Mouse.NoClickEdit), false, "IntLButtonDown", pcNone);
    if (!ComponentState().Contains(csDesigning) && !FParts.State().Marks.HasFocus && CanFocus()) SetFocus();
    FParts.Mutate("IntLButtonDown", pcNone, [X, Y](auto& p) {
        p.State.Mouse.PressPoint = TPoint{X, Y};
        p.State.Mouse.ButtonHeld = true;
    });
}

// Does the selection work of a press of either button. The cases are tried in order: double click,
// disabled item, expand button, cell control, then left or right selection. The inherited call
// that raises the mouse event comes after the selection is settled, so its handler sees the new
// state.
void TClTreeView::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TCustomClTree* tree = FOwner;
    const TClTreeOptions& options = tree->GetOptions();
    // IntLButtonDblClick has done the work of a double click by now; running the selection again
    // would toggle items a second time.
    if (Shift.Contains(ssDouble)) {
        TCustomControl::MouseDown(Button, Shift, X, Y);
        return;
    }
    // Cleared first, so that closePress reports what this press changed and not something left
    // from before.
    tree->SetSelectionChanged(false);
    TSTItemPart part;
    int32_t column;
    TClTreeItem* item = GetItemAt(X, Y, part, column);
    // A press beside the columns, or beside the parts without RowSelect, is treated as a press on
    // empty space: the item is dropped, and the left button then clears focus and selection as the
    // options allow.
    if (part == ipOutside && (options.Columns.ShowColumns || !options.Highlight.RowSelect)) item = nullptr;
    // The handlers of the events below may delete the item: that waits until the press is handled.
    TClTreeItemHold hold(item);
    // The held buttons count too. A right press while the left button is down makes both flags
    // true, and the left branch below then wins, except on a check box.
    bool right = Button == mbRight || Shift.Contains(ssRight);
    bool left = Button == mbLeft || Shift.Contains(ssLeft);
    bool ctrl = Shift.Contains(ssCtrl), shift = Shift.Contains(ssShift);
    bool multi = options.Selection.MultiSelect, usual = options.Selection.SelectionMode == smUsual;
    // Blank space inside the row selects the item only with RowSelect; otherwise the press must
    // hit text, picture, check box, button or a column.
    bool onPart = item && ((part != ipInside && part != ipOutside) || options.Highlight.RowSelect);
    // Shift: the range from the anchor (kept) to the item, and nothing else.
    auto selectRange = [&] {
        // The anchor is read before DeselectAll and put back after it, so that the range still
        // starts at the same item however deselecting affects the mark.
        TClTreeItem* anchor = FParts.State().Marks.Anchor;
        tree->DeselectAll();
        SetSelectedItem(anchor);
        if (anchor) anchor->SetSelected(true);
        tree->SelectRangeEx2(item, FParts.State().Marks.Anchor, true, false, false);
    };
    auto closePress = [&](TUpdateBracket& Bracket) {
        // The bracket is closed before the event, so handlers run outside the update. The flag is
        // reset before the call as well; a change made by the handler then stays noted instead of
        // being wiped out afterwards.
        Bracket.Close();
        if (tree->GetSelectionChanged()) {
            tree->SetSelectionChanged(false);
            tree->DoAfterSelectionChange();
        }
    };

    if (item && Disabled(item)) {
        TCustomControl::MouseDown(Button, Shift, X, Y);
        return;
    }
    // The right button does not expand or collapse: on a button it acts as on the text and can
    // select the item.
    if (part == ipButton && right) part = ipMainText;
    if (part == ipButton) {
        if (item->IsExpanded()) {
            // Collapsing can move the focus away from a hidden child. The mark is compared before
            // and after, and the two events are raised only if it really moved.
            TClTreeItem* focused = FParts.State().Marks.Focused;
            item->SetExpanded(false);
            if (options.Selection.MoveFocusOnCollapse && FParts.State().Marks.Focused != focused) {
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

    if (part == ipColumn && item) {
        // A cell control takes the press; one that passes clicks lets the row be selected as well.
        TRect cell;
        if (TClCellControl* control = ControlAt(item, column, &cell)) {
            FParts.Set(KELVOR_PART(State.Mouse.CapturedControl), control, "MouseDown", pcNone);
            control->TriggerMouseDownEvent(Button, Shift, X - cell.Left, Y - cell.Top);
            // The mark is compared before the control is used again. ForgetControl clears it when
            // the handler frees the control, so the pointer is not followed after that; the press
            // then ends here without selecting the row.
            if (FParts.State().Mouse.CapturedControl != control || !control->PassClicks()) {
                TCustomControl::MouseDown(Button, Shift, X, Y);
                return;
            }
        }
        TClHeaderSection* section = tree->GetHeader()->GetSections()->GetSectionByPos(column);
        if (section && !section->GetClickSelect()) return;
    }

    // A left press on a check box leaves the selection alone; the box changes in MouseUp.
    if (left && part != ipCheckBox) {
        // Only a multi-select tree needs the bracket, as one press can change many items there.
        // Otherwise it gets null.
        TUpdateBracket bracket(multi ? tree : nullptr);
        if (onPart) {
            // Counted before anything changes, because the tests further down need to know how
            // many items were selected when the press came. A single-select tree has no count, so
            // an anchor stands for one.
            int32_t count = multi ? tree->GetSelCount() : (FParts.State().Marks.Anchor ? 1 : 0);
            // With Ctrl the press goes to the other branch, since it concerns this item alone and
            // need not wait for the release.
            if (multi && item->GetSelected() && !ctrl) {
                // The rest waits for the release (or goes with a drag).
                FParts.Mutate("MouseDown", pcNone, [&](auto& p) {
                    p.State.Mouse.PendingClick = true;
                    p.State.Mouse.PendingItem = item;
                    p.State.Mouse.PendingShift = Shift;
                });
                bool wasSelected = item->GetSelected();
                tree->SetFocused(item);
                // In the usual mode the item stays selected for a possible drag; in the other mode
                // this press deselects it.
                if (wasSelected || options.Selection.AlwaysKeepSelection) item->SetSelected(usual);
            } else {
                if (usual && multi) {
                    // A plain press starts from an empty selection, Shift rebuilds the range from
                    // the anchor, and Ctrl alone keeps what is selected.
                    if (!ctrl && !shift) {
                        tree->DeselectAll();
                    } else if (shift) {
                        selectRange();
                        // The range has just selected the item. It is deselected again so that
                        // SetFocused below meets it unselected, as it does after a plain press.
                        if (item != FParts.State().Marks.Focused && item->GetSelected())
                            item->SetSelected(false);
                    }
                }
                // An item that has the focus already needs DoSetSelected, as its focus does not
                // change. With AlwaysKeepSelection it is left alone if it is the one selected
                // item: selected and count = 1 makes all three conditions false, while count = 3
                // lets the call through.
                if (item != FParts.State().Marks.Focused)
                    tree->SetFocused(item);
                else if (!item->GetSelected() || !options.Selection.AlwaysKeepSelection || count > 1)
                    DoSetSelected(item);
                // Ctrl and Shift keep the old anchor in a multi-select tree, so that a later Shift
                // press still extends from it. The focus is checked because the change may not
                // have ended on this item.
                if ((!multi || (!ctrl && !shift)) && FParts.State().Marks.Focused == item)
                    SetSelectedItem(item);
                // Covers a Ctrl press that would end with an empty selection: if at most one item
                // was selected before and none is now, the item is selected after all.
                if (ctrl && count <= 1 && multi && tree->GetSelCount() == 0 &&
                    FParts.State().Marks.Focused == item)
                    DoSetSelected(item);
            }
        } else if (!item) {
            // A press on empty space. Focus and selection are governed by separate options, so one
            // can be kept while the other goes.
            if (!options.Selection.AlwaysKeepFocus) tree->SetFocused(nullptr);
            if (multi && !options.Selection.AlwaysKeepSelection) tree->DeselectAll();
        }
        closePress(bracket);
    } else if (right && options.Selection.RightClickSelect) {
        TUpdateBracket bracket(multi ? tree : nullptr);
        // The selection is listed before it changes, since its size decides below whether a right
        // press may replace it.
        TClList selected;
        if (multi) tree->AllSelected(&selected);
        if (multi && item && item->GetSelected()) {
            tree->SetFocused(item);
            // Moving the focus may have deselected the item. It is selected again, so that a menu
            // opened by this press still applies to the selection it was opened on.
            if (!item->GetSelected()) item->SetSelected(true);
        } else if (!multi || (selected.GetCount() < 2 && usual) || !usual) {
            if (onPart) {
                if (usual && multi) {
                    if (!ctrl && !shift)
                        tree->DeselectAll();
                    else if (shift)
                        selectRange();
                }
                if (item != FParts.State().Marks.Focused)
                    tree->SetFocused(item);
                else if (!item->GetSelected())
                    DoSetSelected(item);
                if (!multi || (!ctrl && !shift)) SetSelectedItem(item);
            } else if (!item && !options.Selection.AlwaysKeepFocus) {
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

// Ends a press and returns whether the framework should see the release. False, after a frame
// selection or on a disabled item, suppresses the click, and WMLButtonUp then frees the capture
// itself.
bool TClTreeView::IntLButtonUp(int32_t X, int32_t Y, TShiftState) {
    TCustomClTree* tree = FOwner;
    const TClTreeOptions& options = tree->GetOptions();
    StopEditTimer();
    DoHideLineHint();
    FParts.Set(KELVOR_PART(State.Mouse.ButtonHeld), false, "IntLButtonUp", pcNone);
    // The release belongs to the selection frame, so it neither edits nor clicks whatever item
    // happens to lie under its end.
    if (FParts.State().Mouse.FrameSelecting) {
        CancelMouseSel();
        FParts.Set(KELVOR_PART(State.Mouse.NoClickEdit), false, "IntLButtonUp", pcNone);
        return false;
    }
    TSTItemPart part;
    int32_t column;
    TClTreeItem* item = GetItemAt(X, Y, part, column);
    if (Disabled(item)) return false;
    // Editing asks for a release on the very pixel of the press: pressed at (10, 10) and released
    // at (11, 10) records no click. The release still goes on to links and cell controls.
    if (X == FParts.State().Mouse.PressPoint.X && Y == FParts.State().Mouse.PressPoint.Y &&
        part != ipInside && part != ipOutside && part != ipButton && !FParts.State().Mouse.NoClickEdit) {
        // A second click on the same cell edits it once the delay has passed.
        const TClTreeEditOptions& editing = options.Editing;
        // ClickItem and ClickedOnce still describe the click before this one. The first click on
        // an item therefore only records itself below, and the next one starts the edit;
        // QuickEditMode skips that wait. With dcmEdit editing is left to the double click.
        if ((part == ipMainText || part == ipColumn) && item &&
            (item == FParts.State().Mouse.ClickItem || editing.QuickEditMode) && item->GetAllowEdit() &&
            editing.DoInplaceEdit && (FParts.State().Mouse.ClickedOnce || editing.QuickEditMode) &&
            editing.DblClickMode != dcmEdit)
            InitiateEditOp(item, part == ipColumn ? SectionIndexAt(column) : options.Columns.MainTreeColumn,
                           false);
        // Written after the test above; written earlier, the first click would pass as its own
        // predecessor.
        FParts.Mutate("IntLButtonUp", pcNone, [&](auto& p) {
            p.State.Mouse.ClickedOnce = true;
            p.State.Mouse.ClickPoint = TPoint{X, Y};
            p.State.Mouse.ClickItem = item;
            p.State.Mouse.ClickColumn = column;
        });
    }
    // A release on empty space breaks the series: the next click on an item finds no matching
    // ClickItem and counts as a first one again.
    if (!item) FParts.Set(KELVOR_PART(State.Mouse.ClickItem), nullptr, "IntLButtonUp", pcNone);
    FParts.Set(KELVOR_PART(State.Mouse.NoClickEdit), false, "IntLButtonUp", pcNone);
    // A link of an HTML text, wherever the press was.
    TRect where;
    if (TClHTMLData* data = CellHTMLData(item, part, column, where); data && FOwner->GetHTMLRender()) {
        WideString href;
        FOwner->GetHTMLRender()->SetData(data);
        bool overLink = FOwner->GetHTMLRender()->IsCursorOverLink(TPoint{X - where.Left, Y - where.Top},
                                                                  TPoint{0, 0}, where, href);
        // The renderer lets go of the data before the link event is raised, because the handler
        // may change the tree and with it the laid-out texts. The link's address is in href by
        // then.
        FOwner->GetHTMLRender()->SetData(nullptr);
        if (overLink) tree->TriggerLinkClickEvent(href);
    }
    ReleaseControl(mbLeft, X, Y);
    return true;
}

// Turns a display position from the hit test into the section index that editing expects. Without
// columns, or for a position without a section, the result is -1.
int32_t TClTreeView::SectionIndexAt(int32_t Column) const {
    TClHeader* header = FOwner->GetHeader();
    TClHeaderSection* section = FOwner->GetOptions().Columns.ShowColumns && header
                                    ? header->GetSections()->GetSectionByPos(Column)
                                    : nullptr;
    return section ? section->GetIndex() : -1;
}

// Ends the press of a cell control and returns the control under the mouse, or null when there is
// none or its own handler freed it. IntRButtonUp relies on that before it asks the control for its
// menu.
TClCellControl* TClTreeView::ReleaseControl(TMouseButton Button, int32_t X, int32_t Y) {
    TShiftState shift = Cltools::GetShiftState();
    TSTItemPart part;
    int32_t column;
    TClTreeItem* item = GetItemAt(X, Y, part, column);
    // The handlers below may delete the item: that waits until the release is handled.
    TClTreeItemHold hold(item);
    TRect cell;
    TClCellControl* control = part == ipColumn && item ? ControlAt(item, column, &cell) : nullptr;
    // The control that had the press comes up wherever the button does (a button would stay down).
    TClCellControl* captured = FParts.State().Mouse.CapturedControl;
    // The mark is cleared before any handler runs, so a move or release arriving during the event
    // does not find the old press still open.
    FParts.Set(KELVOR_PART(State.Mouse.CapturedControl), nullptr, "ReleaseControl", pcNone);
    if (captured && captured != control) {
        // The point (-1, -1) lies outside the control and tells it that the button came up
        // elsewhere.
        captured->TriggerMouseUpEvent(Button, shift, -1, -1);
        // Its handler may have changed the cells.
        control = part == ipColumn && item ? ControlAt(item, column, &cell) : nullptr;
        // Rules out a click: pressed on A and released on B, A hears of the release outside, B
        // gets its mouse-up event, and neither is clicked.
        captured = nullptr;
    }
    if (!control) return nullptr;
    // The view notices when a handler frees the control (ForgetControl).
    FParts.Set(KELVOR_PART(State.Mouse.CapturedControl), control, "ReleaseControl", pcNone);
    control->TriggerMouseUpEvent(Button, shift, X - cell.Left, Y - cell.Top);
    bool alive = FParts.State().Mouse.CapturedControl == control;
    FParts.Set(KELVOR_PART(State.Mouse.CapturedControl), nullptr, "ReleaseControl", pcNone);
    // A click needs press and release on the same control, and the control must have survived its
    // mouse-up handler.
    if (alive && control == captured) control->TriggerClickEvent();
    return alive ? control : nullptr;
}

// Finds the visible, enabled control in the cell at a display position. Hidden and disabled
// controls are passed over, so the press falls through to the row. Cell is optional and written
// only on success; callers use its corner to give the control coordinates of its own.
TClCellControl* TClTreeView::ControlAt(TClTreeItem* Item, int32_t Column, TRect* Cell) {
    TClHeader* header = FOwner->GetHeader();
    if (!Item || !header || !FOwner->GetOptions().Columns.ShowColumns) return nullptr;
    TClHeaderSection* section = header->GetSections()->GetSectionByPos(Column);
    // The controls are read from the laid-out rows, so the layout must be current before the loop.
    EnsureLayout();
    for (const TClRowLayout& row : FParts.Layout().Rows) {
        if (row.Item != Item) continue;
        for (const TClColumnCell& cell : row.Columns) {
            // The content kind is tested before the control is touched, as other kinds of cell
            // need not have one.
            if (cell.Section != section || cell.Content != ccControl || !cell.Control->GetVisible() ||
                !cell.Control->GetEnabled())
                continue;
            if (Cell) *Cell = cell.Cell;
            return cell.Control;
        }
    }
    return nullptr;
}

void TClTreeView::ForgetControl(TClCellControl* Control) {
    if (FParts.State().Mouse.CapturedControl == Control)
        FParts.Set(KELVOR_PART(State.Mouse.CapturedControl), nullptr, "ForgetControl", pcNone);
    // The laid-out cells hold pointers to controls. Dropping the layout makes the next ControlAt
    // build it anew instead of returning this control.
    InvalidateLayout();
}

void TClTreeView::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    // The event comes first and its handler may change the tree; the hit test below therefore
    // looks at the rows as they are afterwards.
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
            // A radio button is set and not toggled, so clicking the checked one leaves it
            // checked.
            item->SetChecked(true);
        } else {
            item->SetChecked(!item->GetChecked());
        }
        // Both events follow the change, so handlers read the new state. The hold above keeps the
        // item valid for the second if the first deletes it.
        tree->DoItemChecked(item);
        tree->DoItemChange(item, icmCheckState);
    }
    // Set by a press on a selected item. A drag clears the flag when it starts, so the selection
    // taken along is not reduced by the release.
    if (FParts.State().Mouse.PendingClick) ProcessPassedClick();
}

// Does on release the selection work that MouseDown put off, with the Shift and Ctrl keys as they
// were at the press, not as they are now.
void TClTreeView::ProcessPassedClick() {
    TCustomClTree* tree = FOwner;
    const TClTreeOptions& options = tree->GetOptions();
    FParts.Set(KELVOR_PART(State.Mouse.PendingClick), false, "ProcessPassedClick", pcNone);
    TClTreeItem* item = FParts.State().Mouse.PendingItem;
    // The item may have left the tree since the press, in which case its mark is empty. During an
    // edit the selection stays as it is.
    if (IsEditing() || !item) return;
    TClTreeItemHold hold(item);
    bool multi = options.Selection.MultiSelect, usual = options.Selection.SelectionMode == smUsual;
    bool ctrl = FParts.State().Mouse.PendingShift.Contains(ssCtrl),
         shift = FParts.State().Mouse.PendingShift.Contains(ssShift);
    {
        TUpdateBracket bracket(multi ? tree : nullptr);
        bool focusedWasSelected = false;
        if (usual && multi) {
            if (!ctrl && !shift) {
                // Has to be read before DeselectAll, after which the answer would be lost.
                focusedWasSelected =
                    FParts.State().Marks.Focused && FParts.State().Marks.Focused->GetSelected();
                tree->DeselectAll();
            } else if (shift) {
                TClTreeItem* anchor = FParts.State().Marks.Anchor;
                tree->DeselectAll();
                SetSelectedItem(anchor);
                if (anchor) anchor->SetSelected(true);
                tree->SelectRangeEx2(item, anchor, true, false, false);
            }
        }
        if (FParts.State().Marks.Focused != item)
            tree->SetFocused(item);
        else if (!item->GetSelected() && usual &&
                 (!focusedWasSelected || options.Selection.AlwaysKeepSelection))
            DoSetSelected(item);
        // As in MouseDown, Ctrl and Shift keep the old anchor in a multi-select tree.
        if (!multi || (!ctrl && !shift)) SetSelectedItem(item);
    }
    // The inner block has ended the update by now, so handlers run outside the bracket.
    tree->DoAfterSelectionChange();
}

void TClTreeView::WMLButtonDblClk(TWMMouse& Message) {
    if (IntLButtonDblClick(Message.XPos(), Message.YPos(), Controls::KeysToShiftState(Message.Keys())))
        InheritedMessage(Message.Message); // OnDblClick, then MouseDown with ssDouble
}

// Edits or expands according to DblClickMode and returns whether the framework should raise its
// double click event. A cell control that takes the double click, an expand button and a check box
// return false.
bool TClTreeView::IntLButtonDblClick(int32_t X, int32_t Y, TShiftState) {
    TCustomClTree* tree = FOwner;
    const TClTreeOptions& options = tree->GetOptions();
    TSTItemPart part;
    int32_t column;
    StopEditTimer();
    TClTreeItem* item = GetItemAt(X, Y, part, column);
    if (Disabled(item)) return false;
    TClTreeItemHold hold(item);
    const TClTreeEditOptions& editing = options.Editing;
    if (editing.DblClickMode == dcmEdit && editing.DoInplaceEdit && item && item->GetAllowEdit() &&
        (part == ipMainText || part == ipColumn) &&
        (item == FParts.State().Mouse.ClickItem || editing.QuickEditMode)) {
        InitiateEditOp(item, part == ipColumn ? SectionIndexAt(column) : options.Columns.MainTreeColumn,
                       true);
    } else if ((part == ipMainText || (item && options.Highlight.FullRowSelect && part != ipCheckBox)) &&
               options.Editing.DblClickMode == dcmExpand && item) {
        // With FullRowSelect a double click anywhere on the row expands or collapses it, except on
        // the check box; without it only the main text does.
        if (item->IsExpanded()) {
            item->SetExpanded(false);
        } else {
            item->SetExpanded(true);
            FitMostChildren(item);
        }
    }
    if (part == ipColumn) {
        if (TClCellControl* control = ControlAt(item, column)) {
            control->TriggerDblClickEvent();
            return false;
        }
    }
    // The double click ends the series of clicks. Its own release is still to come, and
    // NoClickEdit keeps that one from opening the editor; the next click then counts as a first
    // one. Column -2 differs from the -1 that a miss gives.
    FParts.Mutate("IntLButtonDblClick", pcNone, [](auto& p) {
        p.State.Mouse.ClickedOnce = false;
        p.State.Mouse.ClickItem = nullptr;
        p.State.Mouse.ClickColumn = -2;
        p.State.Mouse.NoClickEdit = true;
    });
    return part != ipButton && part != ipCheckBox;
}

// ----- Right button ----------------------------------------------------------------------------------

void TClTreeView::WMRButtonDown(TWMMouse& Message) {
    StopEditTimer();
    DoHideLineHint();
    // The right button breaks off a selection frame that the left one is drawing, before its own
    // press is handled.
    if (FParts.State().Mouse.FrameSelecting) CancelMouseSel();
    IntRButtonDown(Message.XPos(), Message.YPos(), Controls::KeysToShiftState(Message.Keys()));
    InheritedMessage(Message.Message);
}

void TClTreeView::IntRButtonDown(int32_t, int32_t, TShiftState) {
    if (ComponentState().Contains(csDesigning)) return;
    // A view without a parent form tries for the focus even when CanFocus says no; SetFocus
    // swallows the refusal.
    if (CanFocus() || !Forms::GetParentForm(this)) SetFocus();
}

void TClTreeView::WMRButtonUp(TWMMouse& Message) {
    if (IntRButtonUp(Message.XPos(), Message.YPos(), Controls::KeysToShiftState(Message.Keys())))
        InheritedMessage(Message.Message); // MouseUp, then the context menu
}

// Returns true to let the framework finish the release and show the tree's menu. False means that
// the item is disabled or that a cell control's own menu has been shown in its place.
bool TClTreeView::IntRButtonUp(int32_t X, int32_t Y, TShiftState) {
    StopEditTimer();
    DoHideLineHint();
    TSTItemPart part;
    int32_t column;
    if (Disabled(GetItemAt(X, Y, part, column))) return false;
    // A control's own menu stands in for the tree's.
    TClCellControl* control = ReleaseControl(mbRight, X, Y);
    TPopupMenu* menu = control ? control->GetPopupMenu() : nullptr;
    if (!menu || !menu->GetAutoPopup()) return true;
    // The framework will not see this release, so the capture is given up here, and before the
    // menu opens, as the menu needs the mouse for itself.
    EndPress();
    menu->SetPopupComponent(control);
    TPoint at = ClientToScreen(TPoint{X, Y});
    // The menu is placed in screen coordinates. Nothing of the view or the control is used after
    // this call, since a menu command may have changed either.
    menu->Popup(at.X, at.Y);
    return false;
}

void TClTreeView::WMRButtonDblClk(TWMMouse& Message) {
    if (IntRButtonDblClick(Message.XPos(), Message.YPos(), Controls::KeysToShiftState(Message.Keys())))
        InheritedMessage(Message.Message);
}

// A double click on a cell control goes to that control and stops there; elsewhere the framework
// handles it.
bool TClTreeView::IntRButtonDblClick(int32_t X, int32_t Y, TShiftState) {
    StopEditTimer();
    TSTItemPart part;
    int32_t column;
    TClTreeItem* item = GetItemAt(X, Y, part, column);
    if (Disabled(item)) return false;
    TClTreeItemHold hold(item);
    if (TClCellControl* control = part == ipColumn ? ControlAt(item, column) : nullptr) {
        control->TriggerDblClickEvent();
        return false;
    }
    return true;
}

// ----- Moves -----------------------------------------------------------------------------------------

void TClTreeView::WMMouseMove(TWMMouse& Message) {
    // The framework's handling first (MouseMove: OnMouseMove, the application's hint tracking).
    InheritedMessage(Message.Message);
    IntMouseMove(Message.XPos(), Message.YPos(), Controls::KeysToShiftState(Message.Keys()));
}

void TClTreeView::MouseMove(TShiftState Shift, int X, int Y) {
    // Over a cell control the control hears of the move, and the tree does not.
    TSTItemPart part = ipOutside;
    int32_t column = -1;
    // Cell controls exist only in columns, so a tree without them is spared the hit test on each
    // move.
    TClTreeItem* item = FOwner->GetOptions().Columns.ShowColumns ? GetItemAt(X, Y, part, column) : nullptr;
    TRect cell;
    TClTreeItemHold hold(item);
    if (TClCellControl* control = item && part == ipColumn ? ControlAt(item, column, &cell) : nullptr) {
        control->TriggerMouseMoveEvent(Cltools::GetShiftState(), X - cell.Left, Y - cell.Top);
        return;
    }
    TCustomControl::MouseMove(Shift, X, Y);
}

// Runs the effects of a move in a fixed order: cursor, start of a drag, selection frame, item
// hint, line hint, hot tracking. A drag ends the handling at once. Steps that can raise events are
// followed by a fresh GetItemAtY, because the row found before may be gone.
void TClTreeView::IntMouseMove(int32_t X, int32_t Y, TShiftState) {
    TCustomClTree* tree = FOwner;
    const TClTreeOptions& options = tree->GetOptions();
    TClTreeItem* row = GetItemAtY(Y);

    // The cursor: the link cursor over a link of an HTML text.
    TCursor cursor = tree->GetFrameState().LastCursor;
    // The full hit test is made for HTML rows only; plain rows have no links to look for.
    if (row && row->GetIsHTML() && FOwner->GetHTMLRender()) {
        TSTItemPart part;
        int32_t column;
        TClTreeItem* item = GetItemAt(X, Y, part, column);
        TRect where;
        if (TClHTMLData* data = CellHTMLData(item, part, column, where)) {
            WideString href;
            FOwner->GetHTMLRender()->SetData(data);
            if (FOwner->GetHTMLRender()->IsCursorOverLink(TPoint{X - where.Left, Y - where.Top}, TPoint{0, 0},
                                                          where, href))
                cursor = options.Look.LinkCursor;
            FOwner->GetHTMLRender()->SetData(nullptr);
        }
        row = GetItemAtY(Y);
    }
    if (GetCursor() != cursor) TCustomControl::SetCursor(cursor);

    // A drag starts once the held button has moved 5 pixels from the press over a row.
    if (FParts.State().Mouse.ButtonHeld && !Dragging() && !FParts.State().Mouse.FrameSelecting &&
        options.Drag.DragAllowed) {
        TSTItemPart part;
        int32_t column;
        GetItemAt(X, Y, part, column);
        // There must be something to drag. A single-select tree has no selection count to ask, so
        // its anchor answers.
        bool selected =
            options.Selection.MultiSelect ? tree->GetSelCount() > 0 : FParts.State().Marks.Anchor != nullptr;
        double dx = X - FParts.State().Mouse.PressPoint.X, dy = Y - FParts.State().Mouse.PressPoint.Y;
        // The distance is measured in a straight line: 3 across and 4 down gives 5.0 and starts
        // the drag, 4 across and 2 down gives about 4.5 and does not.
        if (part != ipOutside && selected && std::sqrt(dx * dx + dy * dy) >= 5.0) {
            StopEditTimer();
            // Clearing PendingClick keeps the selection whole for the drag, and clearing
            // ButtonHeld keeps later moves from starting a second one. Both are done before
            // StartItemDrag, which may already handle further messages.
            FParts.Mutate("IntMouseMove", pcNone, [](auto& p) {
                p.State.Mouse.PendingClick = false;
                p.State.Mouse.PendingItem = nullptr;
                p.State.Mouse.NoClickEdit = true;
                p.State.Mouse.ButtonHeld = false;
            });
            StartItemDrag();
            return;
        }
        row = GetItemAtY(Y);
    }
    // Without a drag the held button draws the mouse selection frame.
    if (FParts.State().Mouse.ButtonHeld && !Dragging() && FrameMouseMove(X, Y)) row = GetItemAtY(Y);

    // Item hints: an item with a hint of its own shows it in place of the tree's.
    if ((FParts.State().Mouse.HintedItem || !GetShowHint()) && !FParts.State().Mouse.FrameSelecting &&
        Forms::Application) {
        // The tree's hint is set first, so a row without a hint of its own falls back to it
        // instead of keeping the text of the row before.
        Forms::Application->SetHint(tree->GetHint());
        SetHint(tree->GetHint());
        if (row && row != FParts.State().Mouse.HintedItem) {
            WideString hint = row->GetHint();
            if (!hint.empty()) {
                AnsiString narrow = Codepages::WideToAnsi(hint);
                Forms::Application->SetHint(narrow);
                SetHint(narrow);
            }
            if (GetShowHint() && !FParts.State().Mouse.DragOver)
                Forms::Application->ActivateHint(ClientToScreen(TPoint{X, Y}));
        }
    }

    // Line hints wait for the mouse to rest; a hint shown stays while the mouse is over its row.
    if (options.Hints.LineHintMode != shmNone && !FParts.State().Mouse.FrameSelecting &&
        (X != FParts.State().Hint.Point.X || Y != FParts.State().Hint.Point.Y) &&
        !(FParts.State().Hint.Item && row == FParts.State().Hint.Item))
        ArmLineHint(X, Y);

    // During an edit the point -1 is passed, which lies on no row and so clears the hot item.
    if (options.Highlight.Tracking && !FParts.State().Mouse.FrameSelecting) TrackItemAt(IsEditing() ? -1 : Y);
}

// Moves the hot mark to the row at Y and redraws what changed. A negative Y, empty space and a
// disabled row all mean no hot item.
void TClTreeView::TrackItemAt(int32_t Y) {
    TCustomClTree* tree = FOwner;
    const TClTreeOptions& options = tree->GetOptions();
    TClTreeItem* candidate = Y >= 0 ? GetItemAtY(Y) : nullptr;
    if (candidate == FParts.State().Marks.Hot) return;
    if (Disabled(candidate)) candidate = nullptr;
    // Compared again because a disabled row has just become null: going from empty space to a
    // disabled row is no change and raises no event.
    if (candidate == FParts.State().Marks.Hot) return;
    TClTreeItem* old = FParts.State().Marks.Hot;
    // The mark moves before the redraws, so that both rows are painted with the new state.
    FParts.Set(KELVOR_PART(State.Marks.Hot), candidate, "TrackItemAt", pcNone);
    // The whole row, or only the main cell where the hot item shows.
    TClHeaderSection* main =
        options.Columns.ShowColumns && FOwner->GetHeader()
            ? FOwner->GetHeader()->GetSections()->GetSection(options.Columns.MainTreeColumn)
            : nullptr;
    for (TClTreeItem* item : {old, candidate}) {
        if (!item) continue;
        if (!main || options.Highlight.RowHotTrack)
            item->RedrawItem(true);
        else
            item->RedrawItemPart(true, main->GetLeft(), main->GetRight());
    }
    // Both items are held, as the handler receives both and may delete either.
    TClTreeItemHold holdOld(old);
    TClTreeItemHold holdNew(candidate);
    tree->TriggerHotTrackEvent(old, candidate);
}

// Scrolls down after an expansion to show as many of the new children as fit, without pushing the
// item itself off the top.
void TClTreeView::FitMostChildren(TClTreeItem* Item) {
    TCustomClTree* tree = FOwner;
    if (!Item || !Item->GetFullExpand() || !Item->GetFullyVisible() ||
        FParts.State().Rows.Visible.GetCount() == 0)
        return;
    // Two counts are in play: index is the item's place among the rows on screen, at its place
    // among the tree's visible items. An item that is not on screen leaves the view where it is.
    int32_t index = FParts.State().Rows.Visible.IndexOf(Item);
    if (index < 0) return;
    int32_t first = FParts.State().Rows.TopIndex;
    int32_t at = Item->GetVisIndex();
    if (first >= at) return;
    int32_t below = Item->CalcSubItemsHeight();
    int32_t bottom = GetItemRect(index).Bottom;
    int32_t height = GetClientHeight();
    int32_t dropped = 0;
    // Drops rows from the top until the children fit or the item is the top row. With height 200,
    // rows of 20, an item at index 5 (bottom 120) and 100 of children: 220 drops one row, 200
    // another, and 180 fits, so the view moves by two rows.
    while (bottom + below >= height && first < at && dropped < index) {
        bottom -= static_cast<TClTreeItem*>(FParts.State().Rows.Visible.FastGet(dropped))->GetHeight();
        ++dropped;
        ++first;
    }
    if (dropped == 0) return;
    tree->GetTotalVisCount();
    tree->SetVPosition(FParts.State().Rows.TopIndex + dropped);
}

// ----- Hints, leaving, focus and activation ----------------------------------------------------------

void TClTreeView::CMHintShow(TCMHintShow& Message) {
    THintInfo* info = Message.HintInfo();
    if (!info) return;
    TCustomClTree* tree = FOwner;
    TClTreeItem* item = GetItemAtY(info->CursorPos.Y);
    // Remembered so that IntMouseMove can tell when the mouse has moved on to another row and the
    // hint must change.
    FParts.Set(KELVOR_PART(State.Mouse.HintedItem), item, "CMHintShow", pcNone);
    WideString itemHint = item ? item->GetHint() : WideString();
    if (!itemHint.empty()) info->HintStr = Codepages::WideToAnsi(itemHint);
    WideString text = !itemHint.empty() ? itemHint : Codepages::AnsiToWide(tree->GetHint());
    // With neither an item hint nor a tree hint the string is emptied, so no hint is shown.
    if (text.empty()) {
        info->HintStr.clear();
        return;
    }
    // A hint may hold a short and a long text divided by a bar. If the framework asks with the
    // short one, the wide text is shortened as well, so the long part does not appear in the hint
    // window.
    if (info->HintStr == Controls::GetShortHint(tree->GetHint())) text = Clvclutils::GetShortHintW(text);
    info->HintStr = Clstrutils::CreateUnicodeHintString(text);
}

void TClTreeView::CMMouseLeave(TMessage& Message) {
    // While an item is being edited the marks stay, and the inherited handling alone runs.
    if (!IsEditing()) {
        if (TClTreeItem* old = FParts.State().Marks.Hot) {
            FParts.Set(KELVOR_PART(State.Marks.Hot), nullptr, "CMMouseLeave", pcNone);
            old->RedrawItem(true);
            // Paints at once, so the row does not look hot after the mouse has gone.
            if (HandleAllocated()) Update();
        }
        FParts.Set(KELVOR_PART(State.Mouse.HintedItem), nullptr, "CMMouseLeave", pcNone);
        DoHideLineHint();
        if (TClCellControl* captured = FParts.State().Mouse.CapturedControl) {
            // Cleared before the event, so that a later release does not tell the control a second
            // time. The point (-1, -1) again means outside, and a pressed button comes up.
            FParts.Set(KELVOR_PART(State.Mouse.CapturedControl), nullptr, "CMMouseLeave", pcNone);
            captured->TriggerMouseUpEvent(mbLeft, Cltools::GetShiftState(), -1, -1);
        }
    }
    InheritedMessage(Message);
}

void TClTreeView::WMSetFocus(TMessage& Message) {
    const TClTreeOptions& options = FOwner->GetOptions();
    InheritedMessage(Message);
    SetHasFocus(true);
    // The selection and the focus rectangle look different with the focus, and so does the tree's border.
    if (HandleAllocated() && (options.Highlight.HideSelection || options.Highlight.HideFocusRect))
        Invalidate();
    FOwner->ViewFocusChanged();
}

void TClTreeView::WMKillFocus(TMessage& Message) {
    const TClTreeOptions& options = FOwner->GetOptions();
    // The release may go to another window once the focus is lost, so the frame and the held
    // button end here; otherwise the next move could start a drag with no button down.
    if (FParts.State().Mouse.FrameSelecting) CancelMouseSel();
    FParts.Set(KELVOR_PART(State.Mouse.ButtonHeld), false, "WMKillFocus", pcNone);
    SetHasFocus(false);
    InheritedMessage(Message);
    FParts.Set(KELVOR_PART(State.Mouse.HintedItem), nullptr, "WMKillFocus", pcNone);
    DoHideLineHint();
    if (HandleAllocated() && (options.Highlight.HideSelection || options.Highlight.HideFocusRect))
        Invalidate();
    FOwner->ViewFocusChanged();
}

void TClTreeView::CMDeactivate(TMessage& Message) {
    InheritedMessage(Message);
    // The window may keep its focus mark when its form is deactivated, so a selection that depends
    // on activity is repainted here as well.
    if (HandleAllocated() && FOwner->GetOptions().Highlight.HideSelection) Invalidate();
}

void TClTreeView::WMWindowPosChanged(TMessage& Message) {
    InheritedMessage(Message);
    // After a move or resize the view sends itself the repaint message, which IFMRepaintChildren
    // passes on to its child windows.
    Perform(Climgfrm::IFMRepaintChildren, 0, 0);
}

// Repaints the view and hands the same message to its child windows, so that they can pass it
// further down. Children that are no windows, or have no handle yet, have nothing to repaint by
// message and are skipped.
void TClTreeView::IFMRepaintChildren(TMessage& Message) {
    InheritedMessage(Message);
    if (HandleAllocated()) Invalidate();
    for (int i = 0; i < GetControlCount(); ++i)
        if (auto* child = dynamic_cast<TWinControl*>(GetControls(i)); child && child->HandleAllocated())
            child->Perform(Message.Msg, Message.WParam, Message.LParam);
}
