// What a tree item shows and how a change of it reaches the screen: texts, images and overlays, the
// check box, colours and frame, cell styles, the row height, HTML texts and the repaint requests.
#include "controls/tree/cltree_internal.h"
#include "controls/tree/cltree_items.h"

#include "controls/foundation/htmlrender.h"

#include <algorithm>

using namespace Cltree;

namespace {

// The requests raised together when a row's height may have changed. The horizontal range is not
// among them, so SetMultiline and SetIsHTML add tchStaleHRange themselves when no columns are
// shown and GetFullExpand holds.
constexpr TClTreeChanges HeightChanges{tchRecount, tchRebuildVisibleList, tchInvalidateClient,
                                       tchInvalidateRows, tchUpdatePending};

} // namespace

// ----- Cell styles -----------------------------------------------------------------------------------

void TClCellStyle::Assign(TPersistent* Source) {
    // The cast gives null for a null Source as well as for an object of another class; both are
    // handed to the base class.
    auto* source = dynamic_cast<TClCellStyle*>(Source);
    if (!source) {
        TPersistent::Assign(Source);
        return;
    }
    // The whole format goes over as one part with pcNone. The field setters are bypassed, so
    // FontChanged does not run and no column is sized for the new font; a caller that wants the
    // new look on screen calls Update.
    FParts.Set(KELVOR_PART(Options), source->FParts.Options(), "Assign", pcNone);
}

// Unlike UpdateItem, this does not ask whether the owner uses styles, and it invalidates the row
// without asking the tree to update its view.
void TClCellStyle::Update() {
    if (FOwner) FOwner->RedrawItem(true);
}

// FParts holds this as its callback for changes marked pcPaint. While the owner does not use
// styles the change is just stored; SetUseStyles requests the repaint when styles are switched on.
void TClCellStyle::UpdateItem() {
    if (FOwner && FOwner->GetUseStyles()) FOwner->UpdateItem();
}

// SetFont stores its value with pcNone, so the repaint has to come from here, after the column has
// been dealt with. For a cell that is not text the new font is stored and nothing else happens.
void TClCellStyle::FontChanged() {
    if (GetStyle() != ElhsText || !FOwner || !FOwner->GetUseStyles()) return;
    TClTreeItemsOwner* tree = FOwner->GetOwner();
    if (tree) {
        // A column is sized at once when columns are shown, no update is open and the tree is not
        // virtual. In the other cases the sizing is left as a request.
        if (tree->GetShowColumns() && !tree->GetUpdating() && tree->GetVirtualityLevel() == vlNone) {
            // The main style sizes the main column; style c' of the list stands for column c' + 1 from
            // the main column on, else for column c'.
            int32_t main = tree->GetMainTreeColumn();
            int32_t column = main;
            if (FOwner->GetMainStyle() != this) {
                int32_t index = -1;
                for (int32_t i = 0; i < FOwner->GetStylesCount(); ++i)
                    if (FOwner->GetStyles(i) == this) index = i;
                // With main column 1, styles 0, 1 and 2 stand for columns 0, 2 and 3. A style that
                // is neither the main style nor in the list gives -1, and no column is sized.
                column = index < 0 ? -1 : index >= main ? index + 1 : index;
            }
            if (column >= 0) tree->AutoSizeColumn(column);
        } else {
            tree->RequestChanges({tchAutoSizePending});
        }
    }
    FOwner->UpdateItem();
}

namespace {

// A style that takes its font from the tree and the item's own colours.
std::unique_ptr<TClCellStyle> NewItemStyle(TClTreeItem* Owner, TClTreeItemsOwner* Tree) {
    auto style = std::make_unique<TClCellStyle>(Owner);
    style->SetOwnerColors(true);
    // Without a tree or a tree font the format keeps its defaults: size 0, no font styles and an
    // empty name. The new style is not yet in the item while these setters run, so FontChanged
    // finds no column to size for it.
    if (TFont* font = Tree ? Tree->GetTreeFont() : nullptr) {
        style->SetFontSize(font->GetSize());
        style->SetFontStyles(font->GetStyle());
        style->SetFontName(font->GetName());
    }
    return style;
}

} // namespace

// Replaces a list that is already there, so callers test Styles first. The hook deletes an entry
// as a TClCellStyle, so the list may hold nothing but styles made with new.
void TClTreeItem::CreateStyles() {
    if (!FStaticData) return;
    FStaticData->Styles = std::make_unique<TClList>();
    FStaticData->Styles->SetOnDelete([](TObject*, void* Item) { delete static_cast<TClCellStyle*>(Item); });
}

// The result belongs to the item's list, not to the caller, and is null when the item has no
// static data. Adding a style neither switches UseStyles on nor repaints.
TClCellStyle* TClTreeItem::AddStyle() {
    if (!FStaticData) return nullptr;
    std::unique_ptr<TClCellStyle> style = NewItemStyle(this, Tree());
    // Assign overwrites the whole format, so the tree font and owner colours set by NewItemStyle
    // survive just when there is no main style to copy.
    if (FStaticData->MainStyle) style->Assign(FStaticData->MainStyle.get());
    if (!FStaticData->Styles) CreateStyles();
    TClCellStyle* result = style.release();
    FStaticData->Styles->Add(result);
    return result;
}

void TClTreeItem::RemoveStyle(TClCellStyle* Style) {
    if (!FStaticData || !FStaticData->Styles) return;
    FStaticData->Styles->Remove(Style);
    // An emptied list is dropped; GetStylesCount then gives 0 and the next AddStyle or SetStyles
    // makes a new list.
    if (FStaticData->Styles->GetCount() == 0) FStaticData->Styles.reset();
}

TClCellStyle* TClTreeItem::GetStyles(int32_t Index) const {
    if (!FStaticData || !FStaticData->Styles) return nullptr;
    return static_cast<TClCellStyle*>(FStaticData->Styles->Get(Index));
}

void TClTreeItem::SetStyles(int32_t Index, TClCellStyle* Style) {
    if (!FStaticData) return;
    Change("SetStyles", [&] {
        if (!FStaticData->Styles) CreateStyles();
        // Storing the style that already stands at Index is skipped, so the list is not asked to
        // replace an entry with itself.
        if (FStaticData->Styles->Get(Index) != Style) FStaticData->Styles->Put(Index, Style);
    });
}

int32_t TClTreeItem::GetStylesCount() const {
    return FStaticData && FStaticData->Styles ? FStaticData->Styles->GetCount() : 0;
}

void TClTreeItem::SetUseStyles(bool Value) {
    if (Value == GetUseStyles()) return;
    Change("SetUseStyles", [&] {
        TClTreeItemHold hold(this);
        SetFlag(FlagUseStyles, Value);
        TUpdateBracket bracket(Tree());
        // Switching styles off drops the list with its styles, so switching them on again starts
        // with an empty one. The main style is a separate member and keeps its format through
        // both.
        if (FStaticData) {
            if (Value && !FStaticData->Styles)
                CreateStyles();
            else if (!Value)
                FStaticData->Styles.reset();
        }
        TClTreeItemsOwner* tree = Tree();
        if (!tree) return;
        // New formats can change cell widths. With columns shown that calls for sizing them;
        // without columns it matters to the horizontal range, and just for an item where
        // GetFullExpand holds.
        if (tree->GetShowColumns())
            tree->RequestChanges({tchAutoSizePending});
        else if (GetFullExpand())
            tree->RequestChanges({tchStaleHRange});
        tree->RequestChanges({tchInvalidateRows, tchUpdatePending});
    });
}

// ----- Static data -----------------------------------------------------------------------------------

void TClTreeItem::NewStaticData() {
    // Replaces static data that is already there. The column text list reports its changes to
    // OnColTextChange through a captured this, so the list must not outlive the item.
    FStaticData = std::make_unique<TClTreeItemStaticData>();
    FStaticData->ColText = std::make_unique<TClWideStringList>();
    FStaticData->ColText->SetOnChange([this](TObject*) { OnColTextChange(); });
    FStaticData->MainStyle = NewItemStyle(this, Tree());
}

void TClTreeItem::DisposeStaticData() {
    FStaticData.reset();
}

// ----- Texts -----------------------------------------------------------------------------------------

WideString TClTreeItem::GetText() const {
    // An item without static data stores no text: each call asks the tree for it, with -1 for the
    // main text rather than a column. Without a tree the result is empty.
    if (FStaticData) return FStaticData->Text;
    WideString text;
    if (TClTreeItemsOwner* tree = Tree())
        tree->TriggerVirtualTextNeeded(const_cast<TClTreeItem*>(this), -1, text);
    return text;
}

// There is no test for an equal value, so setting the same text again still notifies the tree and
// requests the sizing and repaint.
void TClTreeItem::SetText(const WideString& Value) {
    Change("SetText", [&] {
        TClTreeItemHold hold(this);
        // Without static data there is nowhere to keep Value, so it is dropped. The repaint lets
        // the row show whatever the tree supplies for it next.
        if (!FStaticData) {
            UpdateItem();
            return;
        }
        FStaticData->Text = Value;
        if (TClTreeItemsOwner* tree = Tree()) tree->DoItemChange(this, icmText);
        {
            TUpdateBracket bracket(Tree());
            // The tree is asked for again, because the item may have lost it during the
            // notification above.
            TClTreeItemsOwner* tree = Tree();
            if (tree && !tree->GetShowColumns() && GetFullExpand())
                tree->RequestChanges({tchStaleHRange, tchInvalidateRows, tchUpdatePending});
            RequestSortOnChange(false);
            // The bracket opened above is open, so the main column is sized at its end.
            Changes({tchAutoSizePending});
            // An item outside a tree counts as adjusting, so its cached height is dropped here too
            // and cannot be taken for valid once it joins a tree.
            bool adjust = !tree || tree->GetAdjustMultilineHeight();
            if ((GetMultiline() && adjust) || GetIsHTML()) {
                if (GetIsHTML()) ReRenderMainText();
                // Sets the low 16 bits, the cached height, to the "not measured" mark and leaves
                // the explicit height in the high 16 bits alone: 0x00140030 becomes 0x0014FFFF.
                FHeightWord |= HeightNotMeasured;
                Changes({tchRecount, tchRebuildVisibleList, tchInvalidateClient, tchInvalidateRows});
            }
        }
        // The inner block has ended and closed its bracket, so UpdateItem can update the view
        // directly unless an outer update is still open.
        UpdateItem();
    });
}

WideString TClTreeItem::GetHint() const {
    if (FStaticData) return FStaticData->Hint;
    WideString hint;
    if (TClTreeItemsOwner* tree = Tree())
        tree->TriggerVirtualHintNeeded(const_cast<TClTreeItem*>(this), hint);
    return hint;
}

void TClTreeItem::SetHint(const WideString& Value) {
    Change("SetHint", [&] {
        // Without static data the hint is dropped. No repaint is requested for a hint.
        if (FStaticData) FStaticData->Hint = Value;
    });
}

// Runs on a change of the column text list made in NewStaticData. The list does not say which text
// changed, so all columns are sized and all HTML column texts are rendered again.
void TClTreeItem::OnColTextChange() {
    TClTreeItemsOwner* tree = Tree();
    if (!tree) return;
    TClTreeItemHold hold(this);
    tree->DoItemChange(this, icmColumnText);
    // The item may have left its tree during the notification, and the rest needs one.
    if (!(tree = Tree())) return;
    TSortModes mode = tree->GetSortMode();
    int32_t section = tree->GetSortSection();
    // Sorting follows a text change just in the two adding modes. The section may run from -1, the
    // main text, to the last section: with three sections, -1 to 2. A parent is needed because its
    // children are what gets sorted.
    if ((mode == smAdd || mode == smAddClick) && section >= -1 && section < tree->GetSectionCount() &&
        FParent) {
        if (tree->GetUpdating())
            tree->RequestChanges({tchSortPending});
        else
            tree->SortChildren(FParent);
    }
    if (tree->GetShowColumns() && !tree->GetUpdating())
        tree->AutoSizeAllColumns();
    else
        tree->RequestChanges({tchAutoSizePending});
    if ((GetMultiline() && tree->GetAdjustMultilineHeight()) || GetIsHTML()) {
        FHeightWord |= HeightNotMeasured;
        if (GetIsHTML()) ReRenderAllTexts();
        if (tree->GetUpdating()) tree->RequestChanges(HeightChanges);
    }
    UpdateItem();
}

// Measures the main text, cell -1, on each call; unlike the height, the width is not cached.
// Without a tree there is nothing to measure with and the result is 0.
int32_t TClTreeItem::GetWidth() {
    TClTreeItemsOwner* tree = Tree();
    if (!tree) return 0;
    TPoint size;
    tree->MeasureCell(this, -1, size);
    return size.X;
}

// ----- Simple appearance -----------------------------------------------------------------------------

void TClTreeItem::SetColor(int32_t Index, TColor Value) {
    // Index 1 selects FColor; any other index selects FBkColor.
    TColor& field = Index == 1 ? FColor : FBkColor;
    if (field == Value) return;
    Change("SetColor", [&] {
        field = Value;
        UpdateItem();
    });
}

void TClTreeItem::SetUseBkColor(bool Value) {
    if (Value == GetUseBkColor()) return;
    Change("SetUseBkColor", [&] {
        SetFlag(FlagUseBkColor, Value);
        UpdateItem();
    });
}

void TClTreeItem::SetParentColors(bool Value) {
    if (Value == GetParentColors()) return;
    Change("SetParentColors", [&] {
        SetFlag(FlagParentColors, Value);
        UpdateItem();
    });
}

void TClTreeItem::SetEnabled(bool Value) {
    if (Value == GetEnabled()) return;
    Change("SetEnabled", [&] {
        SetFlag(FlagEnabled, Value);
        UpdateItem();
    });
}

void TClTreeItem::SetStrikedOutLine(bool Value) {
    if (Value == GetStrikedOutLine()) return;
    Change("SetStrikedOutLine", [&] {
        SetFlag(FlagStrikedOutLine, Value);
        UpdateItem();
    });
}

void TClTreeItem::SetDrawHLine(bool Value) {
    if (Value == GetDrawHLine()) return;
    Change("SetDrawHLine", [&] {
        SetFlag(FlagDrawHLine, Value);
        UpdateItem();
    });
}

void TClTreeItem::SetBorderStyle(TClItemBorderStyle Value) {
    if (Value == FBorderStyle) return;
    Change("SetBorderStyle", [&] {
        FBorderStyle = Value;
        UpdateItem();
    });
}

void TClTreeItem::SetStrikedLineColor(TColor Value) {
    if (Value == FStrikedLineColor) return;
    Change("SetStrikedLineColor", [&] {
        FStrikedLineColor = Value;
        // The colour is stored in either case, but it shows just while the line is struck out.
        if (GetStrikedOutLine()) UpdateItem();
    });
}

void TClTreeItem::SetBorderSpaceColor(TColor Value) {
    if (Value == FBorderSpaceColor) return;
    Change("SetBorderSpaceColor", [&] {
        FBorderSpaceColor = Value;
        if (FBorderStyle == ibsSpace) UpdateItem();
    });
}

void TClTreeItem::SetAllowEdit(bool Value) {
    Change("SetAllowEdit", [&] { SetFlag(FlagAllowEdit, Value); });
}

void TClTreeItem::SetHintIsHTML(bool Value) {
    Change("SetHintIsHTML", [&] { SetFlag(FlagHintIsHTML, Value); });
}

void TClTreeItem::SetParentStyle(bool Value) {
    if (Value == GetParentStyle()) return;
    Change("SetParentStyle", [&] {
        TClTreeItemHold hold(this);
        SetFlag(FlagParentStyle, Value);
        {
            // The requests are gathered in this bracket, which closes before UpdateItem so that
            // the repaint works on the new sizes.
            TUpdateBracket bracket(Tree());
            if (TClTreeItemsOwner* tree = Tree()) {
                if (tree->GetShowColumns())
                    tree->RequestChanges({tchAutoSizePending});
                else if (GetFullExpand())
                    tree->RequestChanges({tchStaleHRange});
                tree->RequestChanges({tchInvalidateRows, tchUpdatePending});
            }
        }
        UpdateItem();
    });
}

void TClTreeItem::SetRowBkColor(TColor Value) {
    if (Value == FRowBkColor) return;
    Change("SetRowBkColor", [&] {
        FRowBkColor = Value;
        // The row colour is painted only while the item has its own colours and paints its background.
        if (!GetParentColors() && GetUseBkColor()) RedrawItem(true);
    });
}

// ----- Changes of the item's width -------------------------------------------------------------------

void TClTreeItem::WidthChanged(TColumnSizing Sizing, TRangeStep Range) {
    // Sizing and Range are independent steps. Now sizes the main column without looking at an open
    // update, so a caller that has to wait passes Pending. Define turns into a stale request by
    // itself while an update is open.
    TClTreeItemsOwner* tree = Tree();
    if (!tree) return;
    if (Sizing == TColumnSizing::Now)
        tree->AutoSizeColumn(tree->GetMainTreeColumn());
    else if (Sizing == TColumnSizing::Pending)
        tree->RequestChanges({tchAutoSizePending});
    if (Range != TRangeStep::None && !tree->GetShowColumns() && GetFullExpand()) {
        if (Range == TRangeStep::Define && !tree->GetUpdating())
            tree->DefineHRange();
        else
            tree->RequestChanges({tchStaleHRange});
    }
}

void TClTreeItem::SetImageField(int32_t& Field, int32_t Value, const char* What, bool Second, bool OwnBracket,
                                TRangeStep Range) {
    if (Value == Field) return;
    Change(What, [&] {
        Field = Value;
        // Without shown images the value is only stored (and read back by the application).
        TClTreeItemsOwner* tree = Tree();
        if (!tree || !tree->GetShowImages()) return;
        TClTreeItemHold hold(this);
        // A null tree means that no bracket is opened here, which leaves the range free to be
        // defined at once.
        TUpdateBracket bracket(OwnBracket ? tree : nullptr);
        bool showEmpty = Second ? tree->GetShowEmptyImages2() : tree->GetShowEmptyImages();
        WidthChanged(PendingIf(showEmpty || !tree->GetShowColumns()), Range);
        UpdateItem();
    });
}

void TClTreeItem::SetImageIndex(int32_t Value) {
    // This setter opens its own bracket, under which a Define step would end as a stale request
    // anyway, so Stale is passed directly.
    SetImageField(FImageIndex, Value, "SetImageIndex", false, true, TRangeStep::Stale);
}

void TClTreeItem::SetStImageIndex(int32_t Value) {
    SetImageField(FStImageIndex, Value, "SetStImageIndex", false, false, TRangeStep::Define);
}

void TClTreeItem::SetImageIndex2(int32_t Value) {
    SetImageField(FImageIndex2, Value, "SetImageIndex2", true, false, TRangeStep::Define);
}

void TClTreeItem::SetStImageIndex2(int32_t Value) {
    SetImageField(FStImageIndex2, Value, "SetStImageIndex2", true, false, TRangeStep::Define);
}

void TClTreeItem::SetOverlayIndex(int32_t Value) {
    // Values outside -1..3 are ignored without an error and the old index stays; the limits also
    // keep the value within int8_t.
    if (Value < -1 || Value > 3 || Value == FOverlayIndex) return;
    Change("SetOverlayIndex", [&] {
        FOverlayIndex = static_cast<int8_t>(Value);
        TClTreeItemsOwner* tree = Tree();
        if (!tree || !tree->GetShowImages()) return;
        TClTreeItemHold hold(this);
        TUpdateBracket bracket(tree);
        WidthChanged(TColumnSizing::None, TRangeStep::Stale);
        UpdateItem();
    });
}

void TClTreeItem::SetOverlayIndex2(int32_t Value) {
    if (Value < -1 || Value > 3 || Value == FOverlayIndex2) return;
    Change("SetOverlayIndex2", [&] {
        FOverlayIndex2 = static_cast<int8_t>(Value);
        TClTreeItemsOwner* tree = Tree();
        if (!tree || !tree->GetShowImages()) return;
        TClTreeItemHold hold(this);
        WidthChanged(TColumnSizing::None, TRangeStep::Define);
        UpdateItem();
    });
}

void TClTreeItem::SetForceButtons(bool Value) {
    if (Value == GetForceButtons()) return;
    Change("SetForceButtons", [&] {
        SetFlag(FlagForceButtons, Value);
        TClTreeItemsOwner* tree = Tree();
        if (!tree || !tree->GetShowButtons()) return;
        TClTreeItemHold hold(this);
        WidthChanged(PendingIf(!tree->GetShowColumns() || tree->GetUpdating()), TRangeStep::None);
        UpdateItem();
    });
}

void TClTreeItem::SetSuppressButtons(bool Value) {
    if (Value == Flag(FlagSuppressButtons)) return;
    Change("SetSuppressButtons", [&] {
        SetFlag(FlagSuppressButtons, Value);
        TClTreeItemsOwner* tree = Tree();
        if (!tree) return;
        TClTreeItemHold hold(this);
        // The column is sized at once just when buttons and columns are shown and no update is
        // open. Otherwise the sizing stays pending, even when the tree shows no buttons.
        bool now = tree->GetShowButtons() && tree->GetShowColumns() && !tree->GetUpdating();
        WidthChanged(now ? TColumnSizing::Now : TColumnSizing::Pending, TRangeStep::Define);
        // On a root-level item the flag moves the rows of the whole subtree.
        if (GetLevel() == 0 && IsExpanded() && GetHasChildren()) {
            TUpdateBracket bracket(tree);
            Changes({tchUpdatePending, tchInvalidateRows});
        }
        UpdateItem();
    });
}

void TClTreeItem::SetShowCheckBox(bool Value) {
    if (Value == GetShowCheckBox()) return;
    Change("SetShowCheckBox", [&] {
        SetFlag(FlagShowCheckBox, Value);
        TClTreeItemsOwner* tree = Tree();
        if (!tree || !tree->GetShowCheckboxes()) return;
        TClTreeItemHold hold(this);
        WidthChanged(PendingIf(!tree->GetShowColumns() || tree->GetUpdating()), TRangeStep::Define);
        UpdateItem();
    });
}

void TClTreeItem::SetIndentAdjust(int32_t Value) {
    if (Value == FIndentAdjust) return;
    Change("SetIndentAdjust", [&] {
        FIndentAdjust = Value;
        TClTreeItemsOwner* tree = Tree();
        if (!tree) return;
        TClTreeItemHold hold(this);
        WidthChanged(tree->GetShowColumns() ? TColumnSizing::Now : TColumnSizing::Pending,
                     TRangeStep::Define);
        UpdateItem();
    });
}

void TClTreeItem::SetSuppressLines(bool Value) {
    if (Value == GetSuppressLines()) return;
    Change("SetSuppressLines", [&] {
        SetFlag(FlagSuppressLines, Value);
        TClTreeItemsOwner* tree = Tree();
        if (!tree || !tree->GetShowLines()) return;
        TClTreeItemHold hold(this);
        // The tree lines run through every row from the parent down to the end of the tree.
        if (FOwnerItems && GetParent())
            FOwnerItems->IterateFrom(
                true, false,
                [](TClTreeItem* Item, int32_t, bool&, void*, TClTreeItemsOwner*) { Item->RedrawItem(true); },
                nullptr, GetParent());
        WidthChanged(PendingIf(!tree->GetShowColumns() || tree->GetUpdating()), TRangeStep::Define);
        // An item without a parent skips the walk above, so this is what repaints its own row.
        RedrawItem(true);
    });
}

// ----- Check box -------------------------------------------------------------------------------------

void TClTreeItem::CheckBoxChanged() {
    TClTreeItemsOwner* tree = Tree();
    if (!tree || !GetShowCheckBox() || !tree->GetShowCheckboxes()) return;
    int32_t left = 0, right = 0;
    // With columns shown, repainting the main column's strip is enough for the box. If the bounds
    // of that column cannot be had, the whole row is repainted.
    if (tree->GetShowColumns() && tree->GetSectionBounds(tree->GetMainTreeColumn(), left, right))
        RedrawItemPart(true, left, right);
    else
        RedrawItem(true);
    if (tree->GetUpdating())
        tree->RequestChanges({tchUpdatePending});
    else
        tree->UpdateView();
}

// Stores the state for this item alone; the unchecking of other radio buttons happens just in
// SetChecked.
void TClTreeItem::SetCheckBoxState(TCheckBoxState Value) {
    if (Value == FCheckBoxState) return;
    Change("SetCheckBoxState", [&] {
        FCheckBoxState = Value;
        CheckBoxChanged();
    });
}

void TClTreeItem::SetChecked(bool Value) {
    if (Value == GetChecked()) return;
    Change("SetChecked", [&] {
        TClTreeItemHold hold(this);
        FCheckBoxState = Value ? cbChecked : cbUnchecked;
        // Checking a radio button unchecks its radio siblings. If A is checked and C gets checked,
        // C is stored first, then A receives SetChecked(false); with false this loop is skipped,
        // so the calls go no deeper. Without a parent there is no group to clear.
        if (Value && FCheckBoxType == ectRadioButton && FParent)
            for (int32_t i = 0; i < FParent->GetCount(); ++i) {
                TClTreeItem* sibling = FParent->Child(i);
                if (sibling != this && sibling->FCheckBoxType == ectRadioButton) sibling->SetChecked(false);
            }
        CheckBoxChanged();
    });
}

void TClTreeItem::SetCheckBoxType(TClCheckBoxType Value) {
    if (Value == FCheckBoxType) return;
    Change("SetCheckBoxType", [&] {
        FCheckBoxType = Value;
        CheckBoxChanged();
    });
}

void TClTreeItem::SetCheckBoxEnabled(bool Value) {
    if (Value == GetCheckBoxEnabled()) return;
    Change("SetCheckBoxEnabled", [&] {
        SetFlag(FlagCheckBoxEnabled, Value);
        CheckBoxChanged();
    });
}

// ----- Height ----------------------------------------------------------------------------------------

void TClTreeItem::HeightChanged() {
    TClTreeItemsOwner* tree = Tree();
    if (!tree) return;
    // The bracket holds the requests together until its end, so they are handled as one change.
    TUpdateBracket bracket(tree);
    tree->RequestChanges(HeightChanges);
}

// The sources are tried in order: the tree's line height for an item with FlagOwnerHeight that
// needs no measuring, a nonzero explicit height for a plain single-line item, the cached height,
// and last a new measurement.
int32_t TClTreeItem::GetHeight() {
    TClTreeItemsOwner* tree = Tree();
    bool adjust = !tree || tree->GetAdjustMultilineHeight();
    bool measured = GetIsHTML() || (GetMultiline() && adjust);
    if (Flag(FlagOwnerHeight) && !measured) return tree ? tree->GetLineHeight() : 0;
    int32_t explicitHeight = GetExplicitHeight();
    if (explicitHeight != 0 && !GetMultiline() && !GetIsHTML()) return explicitHeight;
    uint32_t cached = FHeightWord & 0xFFFFu;
    if (cached != HeightNotMeasured) return static_cast<int32_t>(cached);
    // Returned without filling the cache, so the item is measured properly once it has a tree.
    if (!tree) return 0;
    int32_t height = 0;
    TPoint size;
    if (tree->GetShowColumns()) {
        // The tallest cell sets the row height: cells of 16, 30 and 22 give 30.
        for (int32_t section = 0; section < tree->GetSectionCount(); ++section) {
            tree->MeasureCell(this, section, size);
            height = std::max(height, size.Y);
        }
    } else {
        tree->MeasureCell(this, -1, size);
        height = size.Y;
    }
    // 0xFFFF in the cache means "not measured", so a measured height keeps below it.
    height = std::clamp(height, 0, static_cast<int32_t>(HeightNotMeasured) - 1);
    // Just the low half is replaced. An explicit height of 20 with a measured height of 48 gives
    // 0x00140030.
    FHeightWord = (FHeightWord & 0xFFFF0000u) | static_cast<uint32_t>(height);
    return height;
}

void TClTreeItem::SetOwnerHeight(bool Value) {
    if (Value == Flag(FlagOwnerHeight)) return;
    Change("SetOwnerHeight", [&] {
        // Read before the flag changes, because the tree's count is adjusted by the difference;
        // read afterwards, the difference would be 0.
        int32_t before = OwnHeightContribution();
        SetFlag(FlagOwnerHeight, Value);
        FHeightWord |= HeightNotMeasured;
        TClTreeItemsOwner* tree = Tree();
        if (!tree) return;
        if (InTree()) tree->AdjustOwnHeightCount(OwnHeightContribution() - before);
        HeightChanged();
    });
}

void TClTreeItem::SetHeight(int32_t Value) {
    Change("SetHeight", [&] {
        // The explicit height has 16 bits, and 0xFFFF would not fit beside the "not measured" mark's
        // meaning; out-of-range heights keep to 0..0xFFFE.
        auto height =
            static_cast<uint32_t>(std::clamp(Value, 0, static_cast<int32_t>(HeightNotMeasured) - 1));
        if (height == (FHeightWord >> 16)) return;
        FHeightWord = (FHeightWord & 0xFFFFu) | (height << 16);
        // While FlagOwnerHeight is set, GetHeight does not use the explicit height for a plain
        // item, so the value is just stored for the time the flag is cleared.
        if (!Flag(FlagOwnerHeight)) HeightChanged();
    });
}

void TClTreeItem::RecalcHeight() {
    // A height not measured yet has no stale value to drop, so no requests are raised. After the
    // mark is set, the next GetHeight measures again.
    if ((FHeightWord & 0xFFFFu) == HeightNotMeasured) return;
    FHeightWord |= HeightNotMeasured;
    HeightChanged();
}

void TClTreeItem::SetMultiline(bool Value) {
    if (Value == GetMultiline()) return;
    Change("SetMultiline", [&] {
        int32_t before = OwnHeightContribution();
        SetFlag(FlagMultiline, Value);
        FHeightWord |= HeightNotMeasured;
        TClTreeItemsOwner* tree = Tree();
        if (!tree) return;
        TClTreeItemHold hold(this);
        TUpdateBracket bracket(tree);
        if (InTree()) tree->AdjustOwnHeightCount(OwnHeightContribution() - before);
        if (!tree->GetShowColumns() && GetFullExpand()) tree->RequestChanges({tchStaleHRange});
        tree->RequestChanges(HeightChanges);
    });
}

// Gives the height of the visible rows below this item, without its own row; a collapsed item
// gives 0. Two children of 20, the second expanded with two children of 15, give 20 + 20 + 30 =
// 70.
int32_t TClTreeItem::CalcSubItemsHeight() {
    if (!IsExpanded() || !GetHasChildren()) return 0;
    TClTreeItemsOwner* tree = Tree();
    bool filtered = tree && tree->GetFilteredVisibility();
    int32_t sum = 0;
    for (int32_t i = 0; i < GetCount(); ++i) {
        TClTreeItem* child = Child(i);
        // A child hidden by the filter is skipped together with its whole subtree, even if it is
        // expanded.
        if (filtered && child->GetHidden()) continue;
        sum += child->GetHeight();
        if (child->IsExpanded()) sum += child->CalcSubItemsHeight();
    }
    return sum;
}

// ----- HTML texts ------------------------------------------------------------------------------------

TClHTMLData* TClTreeItem::GetColumnHTMLData(int32_t Index) const {
    return FHTMLArray ? static_cast<TClHTMLData*>(FHTMLArray->Get(Index)) : nullptr;
}

// The pointer is cleared before the data is destroyed, so the item does not refer to data that is
// going away. The tree destroys what it made; without a tree the data is deleted directly.
void TClTreeItem::FreeMainHTMLData() {
    TClHTMLData* data = FMainHTMLData;
    if (!data) return;
    FMainHTMLData = nullptr;
    if (TClTreeItemsOwner* tree = Tree())
        tree->DestroyHTMLData(data);
    else
        delete data;
}

void TClTreeItem::FreeHTMLArray() {
    if (!FHTMLArray) return;
    // Taken out of the member first, so GetColumnHTMLData gives null while Clear releases the
    // entries.
    std::unique_ptr<TClArray> array = std::move(FHTMLArray);
    array->Clear();
}

// The caller takes over the result. Null is a normal answer: there is no tree, the text is not
// HTML, or the tree gave no data object.
TClHTMLData* TClTreeItem::RenderHTML(const WideString& Text) {
    TClTreeItemsOwner* tree = Tree();
    if (!tree || !IsHTMLText(Text)) return nullptr;
    TClHTMLData* data = tree->CreateHTMLData();
    if (data) tree->PrepareHTMLData(data, Text);
    return data;
}

void TClTreeItem::ReRenderMainText() {
    TClTreeItemsOwner* tree = Tree();
    // While the tree is loading nothing is rendered and data already prepared is kept.
    if ((tree && tree->IsLoading()) || !GetIsHTML()) return;
    FreeMainHTMLData();
    FMainHTMLData = RenderHTML(GetText());
}

void TClTreeItem::ReRenderAllTexts() {
    TClTreeItemsOwner* tree = Tree();
    if ((tree && tree->IsLoading()) || !GetIsHTML() || !FHTMLArray) return;
    FHTMLArray->Clear();
    TClWideStringList* texts = GetColText();
    if (!texts) return;
    // Data is stored under the index of its column text. A plain text gets no entry, so the
    // indexes of the other columns do not shift.
    for (int32_t i = 0; i < texts->GetCount(); ++i)
        if (TClHTMLData* data = RenderHTML(texts->Get(i))) FHTMLArray->Put(i, data);
}

void TClTreeItem::SetIsHTML(bool Value) {
    if (Value == GetIsHTML()) return;
    Change("SetIsHTML", [&] {
        TClTreeItemHold hold(this);
        int32_t before = OwnHeightContribution();
        SetFlag(FlagIsHTML, Value);
        FHeightWord |= HeightNotMeasured;
        if (Value) {
            // HTML text turns HTML hints on as well; switching HTML off later leaves the hint flag
            // as it is.
            SetFlag(FlagHintIsHTML, true);
            FHTMLArray = std::make_unique<TClArray>();
            FHTMLArray->SetOnDelete([this](TObject*, void* Data) {
                // Each prepared column text goes through the renderer that made it.
                auto* data = static_cast<TClHTMLData*>(Data);
                if (TClTreeItemsOwner* tree = Tree())
                    tree->DestroyHTMLData(data);
                else
                    delete data;
            });
            // Both calls return early unless the HTML flag is set, and the second also needs the
            // array, so they come after those two steps.
            ReRenderMainText();
            ReRenderAllTexts();
        } else {
            FreeMainHTMLData();
            FreeHTMLArray();
        }
        TClTreeItemsOwner* tree = Tree();
        if (!tree) return;
        if (InTree()) tree->AdjustOwnHeightCount(OwnHeightContribution() - before);
        // The tree's count of own heights is still kept right during its destruction, but sizing
        // and repaint requests are no longer made.
        if (tree->IsDestroying()) return;
        TUpdateBracket bracket(tree);
        if (!tree->GetShowColumns() && GetFullExpand()) tree->RequestChanges({tchStaleHRange});
        tree->RequestChanges(HeightChanges);
    });
}

// ----- Repaint requests ------------------------------------------------------------------------------

void TClTreeItem::UpdateItem() {
    TClTreeItemsOwner* tree = Tree();
    if (!tree) return;
    // A row hidden by the filter has nothing to repaint, yet the view update below is still made
    // or requested.
    if (!(GetHidden() && tree->GetFilteredVisibility())) RedrawItem(true);
    if (!(tree = Tree())) return;
    if (!tree->GetUpdating())
        tree->UpdateView();
    else
        tree->RequestChanges({tchUpdatePending});
}

void TClTreeItem::RedrawItem(bool DoCheck) {
    TClTreeItemsOwner* tree = Tree();
    // An item being deleted is not handed to the tree for repainting; RedrawItemPart keeps the
    // same rule.
    if (!tree || Flag(FlagDeleting)) return;
    tree->InvalidateItem(this, DoCheck);
}

void TClTreeItem::RedrawItemPart(bool DoCheck, int32_t Left, int32_t Right) {
    TClTreeItemsOwner* tree = Tree();
    if (!tree || Flag(FlagDeleting)) return;
    tree->InvalidateItemPart(this, DoCheck, Left, Right);
}
