// In-place editing: the editor base with its start and end, the tree's list of editors, and the view's
// side: the edit timer that a second click or a double click arms, the start of an edit (the cell's
// type, the editor, the value and where the editor goes) and the value written back when it ends.
#include "controls/tree/cltree.h"
#include "controls/tree/cltree_internal.h"
#include "controls/tree/cltree_view.h"

#include "platform/gui/extctrls.h"
#include "platform/gui/forms.h"

#include <algorithm>
#include <limits>
#include <utility>

using namespace Cltree;

// ----- The editor ------------------------------------------------------------------------------------

TClTreeInplaceEditor::TClTreeInplaceEditor(TComponent* AOwner) : TComponent(AOwner) {}

TClTreeInplaceEditor::~TClTreeInplaceEditor() {
    // The derived editor is gone already: the view drops the edit without asking the editor anything.
    TCustomClTree* tree = GetTree();
    if (tree && tree->GetView() && tree->GetView()->GetEditState().Editor == this)
        tree->GetView()->EditOperationCancelled();
    FParts.Set(KELVOR_PART(State.Editing), false, "Destroy", pcNone);
    Unregister();
}

void TClTreeInplaceEditor::Unregister() {
    TCustomClTree* tree = GetTree();
    if (!tree) return;
    FParts.Set(KELVOR_PART(State.Tree), nullptr, "SetTree", pcNone);
    if (TClTreeInplaceManager* manager = tree->GetInplaceManager()) manager->UnregisterEditor(this);
    if (!ComponentState().Contains(csDestroying)) tree->RemoveFreeNotification(this);
}

void TClTreeInplaceEditor::SetTree(TCustomClTree* Value) {
    if (Value == GetTree()) return;
    if (GetTree() && GetVisible()) CompleteOperation(false);
    Unregister();
    FParts.Set(KELVOR_PART(State.Tree), Value, "SetTree", pcNone);
    if (!Value) return;
    Value->FreeNotification(this);
    if (TClTreeInplaceManager* manager = Value->GetInplaceManager()) manager->RegisterEditor(this);
}

void TClTreeInplaceEditor::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation != opRemove || !GetTree()) return;
    // The tree goes: its view has ended the edit already.
    if (AComponent == GetTree()) FParts.Set(KELVOR_PART(State.Tree), nullptr, "SetTree", pcNone);
}

void TClTreeInplaceEditor::ManagerGone() {
    if (GetTree() && GetVisible()) CompleteOperation(false);
    Unregister();
}

void TClTreeInplaceEditor::StartOperation() {
    SetEditorParent();
    bool defaultConversion = true;
    TriggerBeforeOperation(defaultConversion);
    DoStartOperation();
    FParts.Set(KELVOR_PART(State.Editing), true, "StartOperation", pcNone);
}

void TClTreeInplaceEditor::TriggerBeforeOperation(bool& DefaultConversion) {
    DefaultConversion = true;
    FParts.Fire(FParts.Events().OnBeforeOperation, "OnBeforeOperation", this, DefaultConversion);
    if (DefaultConversion && GetValueAsText().empty()) SetValueAsText(GetDefaultValueAsText());
}

void TClTreeInplaceEditor::CompleteOperation(bool Accepted) {
    // Whoever ends the edit accepted (the user's Enter, or the tree), what the editor holds is taken.
    if (Accepted && FParts.State().Editing)
        FParts.Set(KELVOR_PART(State.ValueAsText), CurrentValueAsText(), "CompleteOperation", pcNone);
    FParts.Set(KELVOR_PART(State.Editing), false, "CompleteOperation", pcNone);
    bool defaultConversion = true;
    TriggerAfterOperation(Accepted, defaultConversion);
    // A handler may have moved the editor to another tree or none.
    TCustomForm* form = GetTree() ? Forms::GetParentForm(GetTree()) : nullptr;
    FParts.Set(KELVOR_PART(State.RefocusTree), form && form->GetActiveControl(), "CompleteOperation", pcNone);
    DoStopOperation(true);
    // The view ends the edit only when it is this editor's (a tree may have gone or started another).
    TClTreeView* view = GetTree() ? GetTree()->GetView() : nullptr;
    if (!view || view->GetEditState().Editor != this) return;
    if (Accepted)
        view->EditOperationAccepted();
    else
        view->EditOperationCancelled();
}

void TClTreeInplaceEditor::TriggerAfterOperation(bool& Accepted, bool& DefaultConversion) {
    DefaultConversion = true;
    FParts.Fire(FParts.Events().OnAfterOperation, "OnAfterOperation", this, Accepted, DefaultConversion);
}

void TClTreeInplaceEditor::TriggerValidateResult(bool& InputValid) {
    FParts.Fire(FParts.Events().OnValidateResult, "OnValidateResult", this, InputValid);
}

void TClTreeInplaceEditor::DoStopOperation(bool) {
    TCustomClTree* tree = GetTree();
    if (!tree || !GetRefocusTree() || tree->IsDestroying()) return;
    TClTreeView* view = tree->GetView();
    TWinControl* parent = tree->GetParent();
    if (!view || !parent || !view->CanFocus() || !tree->CanFocus() || !parent->CanFocus()) return;
    // Giving the focus back is a courtesy: a refusal ends nothing.
    try {
        view->SetFocus();
    } catch (const Exception&) {
    }
}

// ----- The manager -----------------------------------------------------------------------------------

TClTreeInplaceManager::TClTreeInplaceManager(TComponent* AOwner) : TComponent(AOwner) {}

TClTreeInplaceManager::~TClTreeInplaceManager() {
    // Each editor is told while the list still stands; it leaves the list itself.
    while (FEditors.GetCount() > 0) {
        auto* editor = static_cast<TClTreeInplaceEditor*>(FEditors.Last());
        editor->ManagerGone();
        if (FEditors.GetCount() > 0 && FEditors.Last() == editor) UnregisterEditor(editor);
    }
}

void TClTreeInplaceManager::RegisterEditor(TClTreeInplaceEditor* Editor) {
    if (!Editor || FEditors.IndexOf(Editor) >= 0) return;
    FEditors.Add(Editor);
    Editor->FreeNotification(this);
}

void TClTreeInplaceManager::UnregisterEditor(TClTreeInplaceEditor* Editor) {
    if (FEditors.Remove(Editor) < 0) return;
    if (!Editor->ComponentState().Contains(csDestroying)) Editor->RemoveFreeNotification(this);
}

TClTreeInplaceEditor* TClTreeInplaceManager::GetSuitableEditor(TClFieldType FieldType) const {
    if (FieldType > 15) return nullptr;
    for (int32_t i = 0; i < FEditors.GetCount(); ++i) {
        auto* editor = static_cast<TClTreeInplaceEditor*>(FEditors.Get(i));
        if (editor->GetTypes().Contains(FieldType)) return editor;
    }
    return nullptr;
}

void TClTreeInplaceManager::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove) FEditors.Remove(AComponent);
}

// ----- The tree --------------------------------------------------------------------------------------

void TCustomClTree::EditItem(TClTreeItem* Item, int32_t SectionIndex) {
    if (!FParts.Options().Editing.DoInplaceEdit || !FView) return;
    if (FView->IsEditing()) {
        // Whatever the running editor raises on the way out does not stop the new edit.
        try {
            FView->DoEndEdit(true);
        } catch (const Exception&) {
        }
    }
    FView->DoEditItem(Item, SectionIndex);
}

void TCustomClTree::TriggerTryEditEvent(TClTreeItem* Item, int32_t SectionIndex, TClFieldType& CellType,
                                        bool& CanEdit) {
    FParts.Fire(FParts.Events().OnTryEdit, "OnTryEdit", this, Item, SectionIndex, CellType, CanEdit);
}

void TCustomClTree::TriggerInplaceEditorNeeded(TClTreeItem* Item, int32_t SectionIndex,
                                               TClFieldType SupposedFieldType,
                                               TClTreeInplaceEditor*& Editor) {
    Editor = FInplaceManager ? FInplaceManager->GetSuitableEditor(SupposedFieldType) : nullptr;
    FParts.Fire(FParts.Events().OnInplaceEditorNeeded, "OnInplaceEditorNeeded", this, Item, SectionIndex,
                SupposedFieldType, Editor);
}

// ----- The view --------------------------------------------------------------------------------------

bool TClTreeView::IsEditing() const {
    return FParts.State().Edit.Editor && FParts.State().Edit.Editor->GetVisible();
}

void TClTreeView::StopEditTimer() {
    if (FEditTimer) FEditTimer->SetEnabled(false);
}

void TClTreeView::InitiateEditOp(TClTreeItem* Item, int32_t SectionIndex, bool Immediate) {
    const TClTreeOptions& options = FOwner->GetOptions();
    if (ComponentState().Contains(csDesigning)) return;
    if (options.Columns.ShowColumns) {
        TClHeaderSections* sections = FOwner->GetHeader()->GetSections();
        TClHeaderSection* section = sections->GetSection(SectionIndex);
        TClHeaderSection* clicked = sections->GetSectionByPos(FParts.State().Mouse.ClickColumn);
        if (!section || (section != clicked && !options.Editing.QuickEditMode) || !section->GetEditable())
            return;
    } else {
        SectionIndex = -1;
    }
    if (!FEditTimer) {
        FEditTimer = std::make_unique<TTimer>(nullptr);
        FEditTimer->SetEnabled(false);
        FEditTimer->SetOnTimer([this](TObject* Sender) { OnEditTimer(Sender); });
    }
    FEditTimer->SetEnabled(false);
    FEditTimer->SetInterval(
        Immediate ? 1u : static_cast<uint32_t>(std::max(1, options.Editing.InplaceEditorDelay)));
    FParts.Mutate("InitiateEditOp", pcNone, [&](auto& p) {
        p.State.Edit.PendingItem = Item;
        p.State.Edit.PendingColumn = SectionIndex;
    });
    FEditTimer->SetEnabled(true);
}

void TClTreeView::OnEditTimer(TObject*) {
    StopEditTimer();
    TClTreeItem* item = FParts.State().Edit.PendingItem;
    FParts.Set(KELVOR_PART(State.Edit.PendingItem), nullptr, "OnEditTimer", pcNone);
    if (FParts.State().Mouse.FrameSelecting || !item) return;
    DoEditItem(item, FParts.State().Edit.PendingColumn);
}

namespace {

// The cell type of Item's cell under Section (nil: the main text without columns).
TClFieldType CellTypeOf(TCustomClTree* Tree, TClTreeItem* Item, TClHeaderSection* Section,
                        int32_t SectionIndex) {
    const TClTreeOptions& options = Tree->GetOptions();
    int32_t main = options.Columns.MainTreeColumn;
    if (Item->GetUseStyles()) {
        int32_t styleIndex = SectionIndex > main ? SectionIndex - 1 : SectionIndex;
        TClCellStyle* style = nullptr;
        if (options.Content.VirtualityLevel != vlNone)
            style = Tree->VirtualStyle(Item, SectionIndex == -1 ? main : styleIndex);
        else if (SectionIndex != main && SectionIndex != -1 && styleIndex < Item->GetStylesCount())
            style = Item->GetStyles(styleIndex);
        else
            style = Item->GetMainStyle();
        if (style) return style->GetCellType();
    }
    return Section ? Section->GetFieldType() : options.Look.MainTextType;
}

} // namespace

void TClTreeView::DoEditItem(TClTreeItem* Item, int32_t SectionIndex) {
    TCustomClTree* tree = FOwner;
    const TClTreeOptions& options = tree->GetOptions();
    if (!Item) throw EClTreeError("ClTree item not specified");
    TClTreeItemHold hold(Item);
    // The running edit ends cancelled before the scroll to the new item, which would end it accepted.
    if (FParts.State().Edit.Editor) DoEndEdit(true);
    if (FParts.State().Rows.Visible.IndexOf(Item) < 0) tree->EnsureVisible(Item);
    if (options.Columns.ShowColumns && SectionIndex == -1) SectionIndex = options.Columns.MainTreeColumn;
    TClHeaderSection* section = SectionIndex != -1 && tree->GetHeader()
                                    ? tree->GetHeader()->GetSections()->GetSection(SectionIndex)
                                    : nullptr;
    if (!section) SectionIndex = -1;
    if (section && !section->GetVisible()) return;

    TClFieldType cellType = CellTypeOf(tree, Item, section, SectionIndex);
    bool canEdit = true;
    tree->TriggerTryEditEvent(Item, SectionIndex, cellType, canEdit);
    if (!canEdit) return;
    TClTreeInplaceEditor* editor = nullptr;
    tree->TriggerInplaceEditorNeeded(Item, SectionIndex, cellType, editor);
    if (!editor) return;

    // The value: the main text, or the column text the cell shows.
    int32_t main = options.Columns.MainTreeColumn;
    WideString value;
    if (!section || SectionIndex == main) {
        value = Item->GetText();
    } else if (options.Content.VirtualityLevel != vlNone) {
        tree->TriggerVirtualTextNeeded(Item, SectionIndex, value);
    } else {
        int32_t index = SectionIndex > main ? SectionIndex - 1 : SectionIndex;
        TClWideStringList* texts = Item->GetColText();
        if (texts && index < texts->GetCount()) value = texts->Get(index);
    }

    // Where the editor goes: the item's row, from the main text or the column's cell on, scrolled into
    // sight first.
    EnsureLayout();
    const TRect& text = Item->GetTextRect();
    const int32_t width = GetClientWidth();
    const bool columns = section && options.Columns.ShowColumns;
    int32_t target;
    if (!columns)
        target = text.Left;
    else if (options.Look.RightAlignedTree)
        target = (SectionIndex == main ? text.Right : section->GetRight()) - width;
    else
        target = SectionIndex == main ? text.Left : section->GetLeft();
    if (target < FParts.State().Rows.LeftPosition || target > FParts.State().Rows.LeftPosition + width)
        SetHPosition(target);
    const TEditCell cell = EditCell(Item, SectionIndex);

    FParts.Mutate("DoEditItem", pcNone, [&](auto& p) {
        p.State.Edit.Editor = editor;
        p.State.Edit.Item = Item;
        p.State.Edit.CellLeft = cell.Left;
        p.State.Edit.CellRight = cell.Right;
    });
    editor->SetTree(tree);
    editor->SetValueAsText(value);
    editor->SetItem(Item);
    editor->SetSectionIndex(SectionIndex);
    editor->SetFieldType(cellType);
    editor->SetCellRect(cell.Box);
    editor->StartOperation();
}

void TClTreeView::DoEndEdit(bool ByCancel) {
    if (FParts.State().Edit.Editor) FParts.State().Edit.Editor->CompleteOperation(!ByCancel);
}

TClTreeView::TEditCell TClTreeView::EditCell(TClTreeItem* Item, int32_t SectionIndex) {
    const TClTreeOptions& options = FOwner->GetOptions();
    TClHeaderSection* section = SectionIndex != -1 && FOwner->GetHeader()
                                    ? FOwner->GetHeader()->GetSections()->GetSection(SectionIndex)
                                    : nullptr;
    const int32_t index = FParts.State().Rows.Visible.IndexOf(Item);
    const TRect row = index >= 0 ? GetItemRect(index) : TRect{};
    const TRect& text = Item->GetTextRect();
    const int32_t left = FParts.State().Rows.LeftPosition;
    const int32_t main = options.Columns.MainTreeColumn;
    const bool rightAligned = options.Look.RightAlignedTree;
    // Without columns the cell runs from the text to the view's edge, whatever the view's width.
    constexpr int32_t edge = std::numeric_limits<int32_t>::max() / 2;
    TEditCell cell;
    if (!section || !options.Columns.ShowColumns) {
        cell.Left = rightAligned ? -edge : text.Left - left;
        cell.Right = rightAligned ? text.Right - left : edge;
    } else if (!section->GetVisible()) {
        cell.Left = cell.Right = -edge;
    } else {
        cell.Left = (!rightAligned && SectionIndex == main ? text.Left : section->GetLeft()) - left;
        cell.Right = (rightAligned && SectionIndex == main ? text.Right : section->GetRight()) - left;
    }
    // The box is the cell kept inside the view on the side the tree's text starts from.
    cell.Box = TRect{rightAligned ? std::max(0, cell.Left) : cell.Left, row.Top,
                     rightAligned ? cell.Right : std::min(cell.Right, GetClientWidth() - 1), row.Bottom};
    return cell;
}

void TClTreeView::EndEditIfMoved() {
    if (!IsEditing() || !FParts.State().Edit.Item) return;
    EnsureLayout();
    const TClViewEditState& edit = FParts.State().Edit;
    const int32_t index = FParts.State().Rows.Visible.IndexOf(edit.Item);
    const TEditCell now = EditCell(edit.Item, edit.Editor->GetSectionIndex());
    const TRect& box = edit.Editor->GetCellRect();
    // The row moved up or down, or the cell sideways (a scroll, a column before it resized, moved or
    // hidden, the cell's own column resized, moved or hidden): the box is no longer over the cell.
    if (index < 0 || now.Box.Top != box.Top || now.Box.Bottom != box.Bottom || now.Left != edit.CellLeft ||
        now.Right != edit.CellRight)
        DoEndEdit(false);
}

void TClTreeView::EditOperationAccepted() {
    TClTreeInplaceEditor* editor = FParts.State().Edit.Editor;
    TClTreeItem* item = FParts.State().Edit.Item;
    EditOperationCancelled();
    const TClTreeOptions& options = FOwner->GetOptions();
    if (!editor || !item || options.Content.VirtualityLevel != vlNone) return;
    int32_t column = editor->GetSectionIndex();
    int32_t main = options.Columns.MainTreeColumn;
    if (column == main || column == -1) {
        item->SetText(editor->GetValueAsText());
        return;
    }
    // The column texts grow with empty texts up to the edited one.
    int32_t index = column > main ? column - 1 : column;
    TClWideStringList* texts = item->GetColText();
    if (!texts) return;
    texts->BeginUpdate();
    while (texts->GetCount() <= index)
        texts->Add(WideString());
    texts->Put(index, editor->GetValueAsText());
    texts->EndUpdate();
}

void TClTreeView::EditOperationCancelled() {
    FParts.Mutate("EndEdit", pcNone, [](auto& p) {
        p.State.Edit.Editor = nullptr;
        p.State.Edit.Item = nullptr;
        p.State.Edit.CellLeft = 0;
        p.State.Edit.CellRight = 0;
    });
}
