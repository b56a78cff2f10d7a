// The control library's multi-column tree: the item model (TClTreeItem, one node with its state,
// options, texts and appearance; TClTreeItems, the collection under a hidden root item with the
// all-items list in pre-order; TClCellStyle, the format of one cell), TClTreeItemsOwner, the face of
// the tree control that the model talks to, and the control itself: TCustomClTree with its client
// window TClTreeView, published as TClTree.
//
// The model works without a window: everything it needs of the tree (the update bracket, focus and
// selection, the view's lists, measuring and the events) goes through TClTreeItemsOwner, which the
// tree control implements. A collection without an owner works as a plain data structure; the
// operations that need a tree then do nothing.
//
// The control owns its items, its view, a column header and two scroll bars. Every change reaches the
// screen through the update bracket: setters and item operations record what must be redone (recount,
// rebuild the rows, repaint) and the close of the outermost bracket does it once:
//
//     auto* tree = new TClTree(Form);
//     tree->SetParent(Form);
//     tree->GetItems()->BeginUpdate();
//     TClTreeItem* day = tree->GetItems()->AddChild(nullptr, u"2024-05-01");
//     tree->GetItems()->AddChild(day, u"12:00:00")->SetImageIndex(2);
//     tree->GetItems()->EndUpdate();      // recounts, lays out and repaints once
//     tree->SetFocused(day);              // OnChanging, OnItemSelectedChange, OnItemFocused
//
// The sources split by concern: cltree_item.cpp, cltree_items.cpp, cltree_structure.cpp and
// cltree_walks.cpp (the item model), cltree_content.cpp (texts, images, check boxes, colours, styles,
// heights, HTML), cltree_control.cpp (construction, the update bracket, line height, loading, window),
// cltree_options.cpp (the option setters and the published properties), cltree_focus.cpp (focus and
// selection), cltree_measure.cpp (cell measuring, column sizing), cltree_layout.cpp (the pieces' layout,
// the scroll bars, positions), cltree_view.cpp (the client window: rows, positions, wheel),
// cltree_hints.cpp (line hints), cltree_paint.cpp (the paint cycle, rows, column cells, drag
// image), cltree_paintcell.cpp (the main-tree cell and its layout), cltree_input.cpp (hit testing and
// mouse input) and cltree_resources.cpp (the shared button pictures and drag cursors).
#pragma once

#include "controls/foundation/clarray.h"
#include "controls/foundation/cllist.h"
#include "controls/foundation/clunicodestrings.h"
#include "controls/foundation/clvclutils.h"
#include "controls/foundation/clxpthemedcontrol.h"
#include "controls/foundation/htmlrender.h"
#include "controls/tree/clheader.h"
#include "controls/tree/clscrollbar.h"
#include "platform/gui/graphics.h"
#include "platform/gui/stdctrls.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/types.h"

#include <functional>
#include <memory>
#include <vector>

KELVOR_DECLARE_EXCEPTION(EClTreeError, Exception);

class TClTreeItem;
class TClTreeItems;
class TTimer;
class TClHook;

namespace Cltree {

inline constexpr const char* SItemIndexOutOfBounds = "ClTree item index out of bounds.";
inline constexpr const char* SItemNotSpecified = "ClTree item not specified";
inline constexpr const char* SCantMoveToSubitem = "Can't move Item to one of its subitems.";

// Bits of an item's state word (GetState / SetState take the bit number).
inline constexpr int32_t StateFocused = 1;
inline constexpr int32_t StateSelected = 2;
inline constexpr int32_t StateCut = 3;
inline constexpr int32_t StateUnderlined = 4;
inline constexpr int32_t StateBold = 5;
inline constexpr int32_t StateItalic = 6;
inline constexpr int32_t StateExpanded = 7;
inline constexpr int32_t StateStrikedOut = 8;

// Bits of an item's option flags.
inline constexpr uint32_t FlagParentColors = 1u << 0;
inline constexpr uint32_t FlagParentStyle = 1u << 1;
inline constexpr uint32_t FlagSuppressLines = 1u << 2;
inline constexpr uint32_t FlagImageDrawn = 1u << 3;
inline constexpr uint32_t FlagImage2Drawn = 1u << 4;
inline constexpr uint32_t FlagForceButtons = 1u << 5;
inline constexpr uint32_t FlagStrikedOutLine = 1u << 6;
inline constexpr uint32_t FlagDrawHLine = 1u << 7;
inline constexpr uint32_t FlagReserved8 = 1u << 8;
inline constexpr uint32_t FlagAllowEdit = 1u << 9;
inline constexpr uint32_t FlagUseBkColor = 1u << 10;
inline constexpr uint32_t FlagDeleting = 1u << 11;
inline constexpr uint32_t FlagUseStyles = 1u << 12;
inline constexpr uint32_t FlagMultiline = 1u << 13;
inline constexpr uint32_t FlagHidden = 1u << 14;
inline constexpr uint32_t FlagEnabled = 1u << 15;
inline constexpr uint32_t FlagSuppressButtons = 1u << 16;
inline constexpr uint32_t FlagCheckBoxEnabled = 1u << 17;
inline constexpr uint32_t FlagShowCheckBox = 1u << 18;
inline constexpr uint32_t FlagIsHTML = 1u << 19;
inline constexpr uint32_t FlagOwnerHeight = 1u << 20;
inline constexpr uint32_t FlagSorting = 1u << 21;
inline constexpr uint32_t FlagHintIsHTML = 1u << 22;

// The options of a new item.
inline constexpr uint32_t NewItemFlags = FlagParentColors | FlagParentStyle | FlagDrawHLine | FlagReserved8 |
                                         FlagAllowEdit | FlagUseBkColor | FlagEnabled | FlagCheckBoxEnabled |
                                         FlagOwnerHeight;

// Height word: the low half caches the measured height (this value while not measured), the high half
// holds the explicit height (0 = none).
inline constexpr uint32_t HeightNotMeasured = 0xFFFF;

// The unit's shared pictures of the expand, collapse and leaf buttons (9 by 9 pixels, from the
// program's resources "PlusBmp", "MinusBmp" and "LeafBmp"), in the system's colours; every tree
// draws with them. Nil until InitializeUnit has run.
extern TBitmap* PlusBmp;
extern TBitmap* MinusBmp;
extern TBitmap* LeafBmp;
// Loads the pictures; only the first call does anything. Every tree calls it as it is made.
void InitializeUnit();
// Frees the pictures (at the end of the program; a later InitializeUnit loads them again).
void FinalizeUnit();
// Replaces the stock colours of a picture by the current system colours: black by the window text
// colour, grey (128, 128, 128) by the button shadow, white by the window colour. Other colours stay,
// so a second call after a change of the system colours touches only pixels still in a stock colour.
void AdjustBitmapColors(TBitmap* Bitmap);

// The screen cursors of dragging between programs: the drop is refused, accepted (moving) and
// accepted with Ctrl held (copying).
inline constexpr TCursor crDragRefused = 20001;
inline constexpr TCursor crDragMove = 20002;
inline constexpr TCursor crDragCopy = 20003;

} // namespace Cltree

enum TClItemBorderStyle : uint8_t { ibsNone, ibsRaised, ibsFlat, ibsSunken, ibsSpace };
enum TClCheckBoxType : uint8_t { ectCheckBox, ect3SCheckBox, ectRadioButton };
enum TNodeAttachMode : uint8_t { naAdd, naAddFirst, naAddChild, naAddChildFirst, naInsert };
enum TItemChangeMode : uint8_t { icmText, icmState, icmCheckState, icmColumnText };
enum TVirtualityLevel : uint8_t { vlNone, vlTextAndStyles };
enum TSortModes : uint8_t { smNone, smAdd, smClick, smAddClick };

// What a change of the items leaves for the tree and its view to redo when the outermost update
// bracket closes.
enum TClTreeChange : uint8_t {
    tchUpdatePending,      // the tree: some change waits for the end of the bracket
    tchInvalidateRows,     // the view: repaint the rows
    tchInvalidateClient,   // the view: repaint the whole client area
    tchRecount,            // the view: recount the visible items
    tchRebuildVisibleList, // the view: rebuild its list of rows on screen
    tchStaleHRange,        // the view: its horizontal range must be recomputed
    tchSortPending,        // the tree: sort the whole tree
    tchAutoSizePending,    // the tree: size the columns to their contents
    tchSelectionChanged    // the tree: some item's selection changed
};
using TClTreeChanges = Set<TClTreeChange>;

// The tree control as the item model sees it. The tree implements every operation; a test or a
// window-less user may implement it as plainly as it likes. Calls that raise the tree's events may
// run application code, which may change or delete items (see TClTreeItemHold).
class TClTreeItemsOwner {
public:
    virtual ~TClTreeItemsOwner() = default;

    // Update bracket: true opens one, false closes one; closing the outermost runs the deferred work.
    virtual void SetUpdating(bool Value) = 0;
    virtual bool GetUpdating() const = 0;
    virtual bool IsDestroying() const = 0;
    // Records work for the end of the bracket.
    virtual void RequestChanges(TClTreeChanges Changes) = 0;
    // The view recomputes its horizontal range now.
    virtual void DefineHRange() = 0;
    virtual void AutoSizeColumn(int32_t SectionIndex) = 0;
    // The view paints what is invalid now.
    virtual void UpdateView() = 0;
    // Adds Delta to the count of items whose row height is their own.
    virtual void AdjustOwnHeightCount(int32_t Delta) = 0;
    // Adds Delta to the clearing counter (while above 0 the tree raises no OnChanging) and returns it.
    virtual int32_t ChangeClearingCount(int32_t Delta) = 0;
    // The count of visible items as recounted at the end of the last update.
    virtual int32_t GetTotalVisCount() = 0;

    // Options.
    virtual TVirtualityLevel GetVirtualityLevel() const = 0;
    virtual bool GetFilteredVisibility() const = 0;
    virtual bool GetShowRootButtons() const = 0;
    virtual bool GetAdjustMultilineHeight() const = 0;
    virtual bool GetShowColumns() const = 0;
    virtual bool GetMultiSelect() const = 0;
    virtual bool GetKeepSelectionWithinLevel() const = 0;
    virtual bool GetMoveFocusOnCollapse() const = 0;
    virtual bool GetDeselectChildrenOnCollapse() const = 0;
    virtual bool GetAutoExpand() const = 0;
    virtual void SetAutoExpand(bool Value) = 0;
    virtual int32_t GetMainTreeColumn() const = 0;
    virtual TSortModes GetSortMode() const = 0;
    virtual int32_t GetSortSection() const = 0;
    // A sort is running.
    virtual bool IsSorting() const = 0;

    // Focus and selection. The tree sets and clears the items' focused and selected state bits
    // (TClTreeItem::SetStateBit).
    virtual TClTreeItem* GetFocused() const = 0;
    virtual void SetFocused(TClTreeItem* Item) = 0;
    // Moves the focus; with Forced an OnChanging veto does not keep it. True when it moved.
    virtual bool DoSetFocused(TClTreeItem* Item, bool Forced) = 0;
    virtual TClTreeItem* GetSelected() const = 0;
    virtual void SetSelected(TClTreeItem* Item) = 0;
    // Clears the view's selected item when it is Item, without moving the focus.
    virtual void ForgetSelected(TClTreeItem* Item) = 0;
    virtual int32_t GetSelCount() const = 0;
    // The multi-selection list; nil while MultiSelect is off.
    virtual TClList* GetSelectionList() = 0;
    virtual TClTreeItem* GetDropTarget() const = 0;
    // Moves focus and selection off items hidden by the filter.
    virtual void UpdateDiffItems() = 0;
    virtual void EnsureVisible(TClTreeItem* Item) = 0;

    // The view.
    // Invalidates the row of Item; with DoCheck only when the row is on screen.
    virtual void InvalidateItem(TClTreeItem* Item, bool DoCheck) = 0;
    // Drops every reference the view keeps to Item (delayed edit, pending click, hot item) and ends
    // an in-place edit of it as cancelled.
    virtual void ForgetItem(TClTreeItem* Item) = 0;
    virtual void RemoveFromVisibleList(TClTreeItem* Item) = 0;
    virtual void ClearVisibleList() = 0;
    virtual bool IsInView(TClTreeItem* Item) = 0;
    virtual TRect GetItemRect(TClTreeItem* Item) = 0;
    virtual void EditItem(TClTreeItem* Item, int32_t SectionIndex) = 0;
    virtual void EndEditItem(bool Cancel) = 0;

    // Events.
    virtual void DoItemDelete(TClTreeItem* Item) = 0;
    virtual void DoItemChange(TClTreeItem* Item, TItemChangeMode ItemChangeMode) = 0;
    virtual void DoItemExpanding(TClTreeItem* Item, bool& CanProcess) = 0;
    virtual void DoItemExpand(TClTreeItem* Item) = 0;
    virtual void DoItemCollapsing(TClTreeItem* Item, bool& CanProcess) = 0;
    virtual void DoItemCollapse(TClTreeItem* Item) = 0;
    virtual void DoItemFocused() = 0;
    virtual void TriggerItemSelectedChangeEvent(TClTreeItem* Item) = 0;
    virtual void TriggerVirtualTextNeeded(TClTreeItem* Item, int32_t SectionIndex, WideString& Text) = 0;
    virtual void TriggerVirtualHintNeeded(TClTreeItem* Item, WideString& Hint) = 0;

    // ----- What an item's content and appearance need of the tree.
    virtual bool IsLoading() const = 0;
    virtual bool GetShowImages() const = 0;
    virtual bool GetShowEmptyImages() const = 0;
    virtual bool GetShowEmptyImages2() const = 0;
    virtual bool GetShowButtons() const = 0;
    virtual bool GetShowLines() const = 0;
    virtual bool GetShowCheckboxes() const = 0;
    // The uniform row height.
    virtual int32_t GetLineHeight() const = 0;
    // The number of header sections (the columns while ShowColumns is on).
    virtual int32_t GetSectionCount() const = 0;
    // The horizontal extent of the header section whose Index is SectionIndex; false when none.
    virtual bool GetSectionBounds(int32_t SectionIndex, int32_t& Left, int32_t& Right) = 0;
    // The size of Item's cell in a column (-1: the main column).
    virtual void MeasureCell(TClTreeItem* Item, int32_t SectionIndex, TPoint& Size) = 0;
    virtual void AutoSizeAllColumns() = 0;
    // Sorts Parent's children now (a sort on a changed column text outside an update bracket).
    virtual void SortChildren(TClTreeItem* Parent) = 0;
    // Invalidates the part of Item's row between two content x positions; with DoCheck only when the
    // row is on screen.
    virtual void InvalidateItemPart(TClTreeItem* Item, bool DoCheck, int32_t Left, int32_t Right) = 0;
    // The tree's font, from which new cell styles take their font (nil: none).
    virtual TFont* GetTreeFont() = 0;
    // HTML texts: a new data preset with the tree's font, colours and link style (nil without a
    // renderer); preparing a text into it; freeing it.
    virtual TClHTMLData* CreateHTMLData() = 0;
    virtual void PrepareHTMLData(TClHTMLData* Data, const WideString& Text) = 0;
    virtual void DestroyHTMLData(TClHTMLData* Data) = 0;
};

// The format of one cell of an item that uses styles: colours, text flags, a picture, a font and how
// the cell is drawn. The item owns its styles; the view owns one for virtual mode (no owner item).
class TClCellStyle : public TPersistent {
public:
    explicit TClCellStyle(TClTreeItem* Owner) : FOwner(Owner) {}
    AnsiString ClassName() const override { return "TClCellStyle"; }
    // Copies every field but the owner and the stream-only value.
    void Assign(TPersistent* Source) override;
    // Repaints the owner item.
    void Update();

    TClTreeItem* GetOwner() const { return FOwner; }
    TColor GetCellBkColor() const { return FCellBkColor; }
    void SetCellBkColor(TColor Value) { Set(FCellBkColor, Value); }
    TColor GetTextBkColor() const { return FTextBkColor; }
    void SetTextBkColor(TColor Value) { Set(FTextBkColor, Value); }
    TColor GetTextColor() const { return FTextColor; }
    void SetTextColor(TColor Value) { Set(FTextColor, Value); }
    uint32_t GetTextFlags() const { return FTextFlags; }
    void SetTextFlags(uint32_t Value) { Set(FTextFlags, Value); }
    // Referred to, not owned.
    TBitmap* GetPicture() const { return FPicture; }
    void SetPicture(TBitmap* Value) { Set(FPicture, Value); }
    TClFieldType GetCellType() const { return FCellType; }
    void SetCellType(TClFieldType Value) { FCellType = Value; }
    TClSectionStyle GetStyle() const { return FStyle; }
    void SetStyle(TClSectionStyle Value) { Set(FStyle, Value); }
    bool GetOwnerColors() const { return FOwnerColors; }
    void SetOwnerColors(bool Value) { Set(FOwnerColors, Value); }
    int32_t GetFontSize() const { return FFontSize; }
    void SetFontSize(int32_t Value) { Set(FFontSize, Value); }
    TFontStyles GetFontStyles() const { return FFontStyles; }
    void SetFontStyles(TFontStyles Value) { Set(FFontStyles, Value); }
    const AnsiString& GetFontName() const { return FFontName; }
    void SetFontName(const AnsiString& Value) { Set(FFontName, Value); }
    bool GetUseBkColor() const { return FUseBkColor; }
    void SetUseBkColor(bool Value) { Set(FUseBkColor, Value); }
    // The value that only the item stream carries.
    int32_t GetStreamValue() const { return FStreamValue; }
    void SetStreamValue(int32_t Value) { FStreamValue = Value; }

private:
    template <typename T> void Set(T& Field, const T& Value) {
        if (Field == Value) return;
        Field = Value;
        Update();
    }
    TClTreeItem* FOwner;
    TColor FCellBkColor = 0;
    TColor FTextBkColor = 0;
    TColor FTextColor = 0;
    uint32_t FTextFlags = 0x8824;
    TBitmap* FPicture = nullptr;
    TClFieldType FCellType = sftText;
    TClSectionStyle FStyle = ElhsText;
    bool FOwnerColors = false;
    int32_t FFontSize = 0;
    TFontStyles FFontStyles;
    AnsiString FFontName;
    bool FUseBkColor = false;
    int32_t FStreamValue = 0;
};

// The texts and styles of an item of a non-virtual tree.
struct TClTreeItemStaticData {
    WideString Text;
    std::unique_ptr<TClWideStringList> ColText;
    WideString Hint;
    std::unique_ptr<TClCellStyle> MainStyle;
    // The further styles, created on demand; the list frees the styles it loses.
    std::unique_ptr<TClList> Styles;
};

// Makes an item of a given class: the collection's item class.
using TClTreeItemClass = TClTreeItem* (*)(TClTreeItemsOwner* Owner);
template <class T> TClTreeItem* ClTreeItemClassOf(TClTreeItemsOwner* Owner) {
    return new T(Owner);
}

using TClIterateProc = std::function<void(TClTreeItem* Item, int32_t Index, bool& ContinueIterate,
                                          void* IterateData, TClTreeItemsOwner* Tree)>;
using TClLookupCompareProc = std::function<bool(TClTreeItem* Item, void* SearchDetails)>;

class TClTreeItem : public TPersistent {
public:
    explicit TClTreeItem(TClTreeItemsOwner* Owner);
    ~TClTreeItem() override;
    TClTreeItem(const TClTreeItem&) = delete;
    TClTreeItem& operator=(const TClTreeItem&) = delete;
    AnsiString ClassName() const override { return "TClTreeItem"; }

    // Copies Source's content and a copy of its sub-tree into this item, which keeps its place. Source
    // may lie inside this item's sub-tree or hold this item in its own: the copy is then taken from a
    // snapshot. A descendant that copies fields of its own does so before calling this one, because
    // Source may be freed by it when it lay in this item's sub-tree.
    void Assign(TPersistent* Source) override;

    // ----- Navigation -----
    TClTreeItem* GetParent() const { return FParent == FHiddenRoot ? nullptr : FParent; }
    int32_t GetLevel() const;
    TClTreeItem* GetAncestor() const;
    bool IsUnder(const TClTreeItem* Item) const;
    bool HasAsParent(const TClTreeItem* Item) const { return IsUnder(Item); }
    int32_t IndexOf(const TClTreeItem* Item) const;
    int32_t GetCount() const { return FChildren ? FChildren->GetCount() : 0; }
    TClTreeItem* GetItems(int32_t Index) const;
    TClTreeItem* GetChildByIndex(int32_t Index) const;
    int32_t GetChildIndex(const TClTreeItem* Child) const;
    int32_t GetIndex() const;
    bool GetHasChildren() const { return GetCount() > 0; }
    int32_t GetChildrenCount() const;
    TClTreeItem* GetFirstChild() const;
    TClTreeItem* GetLastChild() const;
    TClTreeItem* GetFirstSibling() const;
    TClTreeItem* GetLastSibling() const;
    TClTreeItem* GetNextSibling() const;
    TClTreeItem* GetPrevSibling() const;
    TClTreeItem* GetNextChild(const TClTreeItem* Child) const;
    TClTreeItem* GetPrevChild(const TClTreeItem* Child) const;
    TClTreeItem* GetLastSubItem() const;
    virtual TClTreeItem* GetNext() const;
    virtual TClTreeItem* GetPrev() const;
    TClTreeItem* GetNextVisible() const;
    TClTreeItem* GetPrevVisible() const;
    TClTreeItem* GetFirstVisibleChild() const;
    bool GetHasVisibleChildren() const;
    bool GetFullExpand() const;
    bool IsVisible() const;
    bool GetFullyVisible() const;
    int32_t GetVisIndex() const;
    int32_t GetAbsIndex() const;
    bool GetSelected() const { return (FSelectionWord & 2u) != 0; }
    bool IsExpanded() const { return GetState(Cltree::StateExpanded); }
    bool GetDropTarget() const;
    WideString GetFullName(const WideString& Separator) const;
    WideString GetFullNameEx(const WideString& Separator, bool AddRoot) const;

    // ----- State, selection, expansion, visibility -----
    bool GetState(int32_t Index) const;
    void SetState(int32_t Index, bool Value);
    void SetSelected(bool Value);
    void Expand(bool Recursive);
    void Collapse(bool Recursive);
    void SetExpanded(bool Value);
    void MakeFullyExpanded(bool Value);
    void SetHidden(bool Value);
    void SetFullyVisible(bool Value);
    void MakeVisible();
    void EditText();
    void EndEdit(bool Cancel);
    TRect DisplayRect(bool TextOnly) const;
    int32_t GetTextDim(int32_t Index) const;

    // Raw state for the tree's focus and selection bookkeeping: no events, no repaint.
    uint16_t GetStateWord() const { return FState; }
    void SetStateBit(int32_t Index, bool Value);
    uint32_t GetSelectionWord() const { return FSelectionWord; }
    void SetSelectionWord(uint32_t Value) { FSelectionWord = Value; }

    // ----- Structure -----
    int32_t AddChild(TClTreeItem* Child);
    int32_t AddLastChild(TClTreeItem* Child);
    int32_t InsertChild(int32_t Index, TClTreeItem* Child);
    void AddExistingChild(TClTreeItem* Child);
    void MoveTo(TClTreeItem* NewParent);
    void MoveToIns(TClTreeItem* NewParent, int32_t Index);
    virtual void MoveToItem(TClTreeItem* Item, TNodeAttachMode Mode);
    void SetIndex(int32_t Index);
    virtual void Delete();
    void DeleteChild(TClTreeItem* Child);
    void Clear();
    void RemoveChild(TClTreeItem* Child);
    void RemoveSubChild(TClTreeItem* Child);
    void ClearSubChild();
    void ExchangeItems(int32_t I, int32_t J);

    // ----- Texts -----
    WideString GetText() const;
    virtual void SetText(const WideString& Value);
    // The column texts; nil in a virtual tree.
    TClWideStringList* GetColText() const { return FStaticData ? FStaticData->ColText.get() : nullptr; }
    virtual WideString GetHint() const;
    void SetHint(const WideString& Value);
    // The column-text list's change event.
    virtual void OnColTextChange();
    void NewStaticData();
    void DisposeStaticData();
    void FillStaticData() {}
    TClTreeItemStaticData* GetStaticData() const { return FStaticData.get(); }

    // The width of the main cell as the tree measures it.
    virtual int32_t GetWidth();

    // ----- Appearance: each setter stores a changed value and repaints what it changes -----
    // Index 1 sets Color (the text colour), any other index BkColor (the text's background).
    void SetColor(int32_t Index, TColor Value);
    void SetUseBkColor(bool Value);
    void SetParentColors(bool Value);
    void SetEnabled(bool Value);
    void SetStrikedOutLine(bool Value);
    void SetDrawHLine(bool Value);
    void SetBorderStyle(TClItemBorderStyle Value);
    void SetStrikedLineColor(TColor Value);
    void SetBorderSpaceColor(TColor Value);
    void SetAllowEdit(bool Value);
    void SetHintIsHTML(bool Value);
    void SetParentStyle(bool Value);
    virtual void SetRowBkColor(TColor Value);
    // Images (-1: none, or the tree's picture event decides); overlays -1 to 3, others ignored.
    void SetImageIndex(int32_t Value);
    void SetStImageIndex(int32_t Value);
    void SetImageIndex2(int32_t Value);
    void SetStImageIndex2(int32_t Value);
    void SetOverlayIndex(int32_t Value);
    void SetOverlayIndex2(int32_t Value);
    void SetForceButtons(bool Value);
    void SetSuppressButtons(bool Value);
    void SetShowCheckBox(bool Value);
    void SetIndentAdjust(int32_t Value);
    void SetSuppressLines(bool Value);

    // ----- Check box (none of these raises OnItemChecked) -----
    void SetCheckBoxState(TCheckBoxState Value);
    bool GetChecked() const { return FCheckBoxState == cbChecked; }
    // Ticking a radio button clears the radio buttons among its siblings.
    void SetChecked(bool Value);
    void SetCheckBoxType(TClCheckBoxType Value);
    void SetCheckBoxEnabled(bool Value);

    // ----- Cell styles (nil and 0 in a virtual tree) -----
    void SetUseStyles(bool Value);
    TClCellStyle* GetMainStyle() const { return FStaticData ? FStaticData->MainStyle.get() : nullptr; }
    // A new style for a further column, a copy of the main style; appended to the style list.
    virtual TClCellStyle* AddStyle();
    // Removes Style from the style list, which frees it.
    virtual void RemoveStyle(TClCellStyle* Style);
    // A further style by index (the list's own range check applies); nil without a list.
    TClCellStyle* GetStyles(int32_t Index) const;
    void SetStyles(int32_t Index, TClCellStyle* Style);
    int32_t GetStylesCount() const;
    void CreateStyles();

    // ----- Height -----
    // The tree's LineHeight, the explicit height, or the measured one (cached).
    int32_t GetHeight();
    void SetOwnerHeight(bool Value);
    // The explicit height (0: none); kept in 16 bits, 0 to 0xFFFE.
    int32_t GetExplicitHeight() const { return static_cast<int32_t>(FHeightWord >> 16); }
    void SetHeight(int32_t Value);
    // Forgets the measured height.
    void RecalcHeight();
    virtual void SetMultiline(bool Value);
    // The height of the rows of the shown descendants.
    int32_t CalcSubItemsHeight();

    // ----- HTML texts -----
    void SetIsHTML(bool Value);
    void ReRenderMainText();
    void ReRenderAllTexts();
    // The prepared main text (nil when it is not HTML) and those of the column texts.
    TClHTMLData* GetMainHTMLData() const { return FMainHTMLData; }
    TClHTMLData* GetColumnHTMLData(int32_t Index) const;

    // Where the main text was last painted, in content coordinates (x plus LeftPosition, and for a
    // locked main column client x); the main cell's painting records it, hit testing and the focus
    // rectangle, the strike-out line and line hints read it.
    const TRect& GetTextRect() const { return FTextRect; }
    void SetTextRect(const TRect& Value) { FTextRect = Value; }
    // Whether the last paint of the row drew the first (second) image or kept its room; written by the
    // main cell's painting, no repaint.
    bool GetImageDrawn() const { return Flag(Cltree::FlagImageDrawn); }
    void SetImageDrawn(bool Value) { SetFlag(Cltree::FlagImageDrawn, Value); }
    bool GetImage2Drawn() const { return Flag(Cltree::FlagImage2Drawn); }
    void SetImage2Drawn(bool Value) { SetFlag(Cltree::FlagImage2Drawn, Value); }

    // Repaint requests of the item's row.
    void UpdateItem();
    void RedrawItem(bool DoCheck);
    // The part of the row between two content x positions.
    void RedrawItemPart(bool DoCheck, int32_t Left, int32_t Right);

    // ----- Fields -----
    TClTreeItemsOwner* GetOwner() const { return FOwner; }
    TClTreeItems* GetOwnerItems() const { return FOwnerItems; }
    int32_t GetTag() const { return FTag; }
    void SetTag(int32_t Value) { FTag = Value; }
    void* GetData() const { return FData; }
    void SetData(void* Value) { FData = Value; }
    void* GetUserPointer() const { return FUserPointer; }
    void SetUserPointer(void* Value) { FUserPointer = Value; }
    const std::shared_ptr<void>& GetDataInterface() const { return FDataInterface; }
    void SetDataInterface(std::shared_ptr<void> Value) { FDataInterface = std::move(Value); }
    uint32_t GetOptionFlags() const { return FFlags; }
    uint32_t GetHeightWord() const { return FHeightWord; }
    TClItemBorderStyle GetBorderStyle() const { return FBorderStyle; }
    TCheckBoxState GetCheckBoxState() const { return FCheckBoxState; }
    TClCheckBoxType GetCheckBoxType() const { return FCheckBoxType; }
    TColor GetColor() const { return FColor; }
    TColor GetBkColor() const { return FBkColor; }
    TColor GetRowBkColor() const { return FRowBkColor; }
    TColor GetStrikedLineColor() const { return FStrikedLineColor; }
    TColor GetBorderSpaceColor() const { return FBorderSpaceColor; }
    int32_t GetImageIndex() const { return FImageIndex; }
    int32_t GetStImageIndex() const { return FStImageIndex; }
    int32_t GetImageIndex2() const { return FImageIndex2; }
    int32_t GetStImageIndex2() const { return FStImageIndex2; }
    int32_t GetIndentAdjust() const { return FIndentAdjust; }
    int8_t GetOverlayIndex() const { return FOverlayIndex; }
    int8_t GetOverlayIndex2() const { return FOverlayIndex2; }

    // Option flags.
    bool GetParentColors() const { return Flag(Cltree::FlagParentColors); }
    bool GetParentStyle() const { return Flag(Cltree::FlagParentStyle); }
    bool GetSuppressLines() const { return Flag(Cltree::FlagSuppressLines); }
    bool GetForceButtons() const { return Flag(Cltree::FlagForceButtons); }
    bool GetStrikedOutLine() const { return Flag(Cltree::FlagStrikedOutLine); }
    bool GetDrawHLine() const { return Flag(Cltree::FlagDrawHLine); }
    bool GetAllowEdit() const { return Flag(Cltree::FlagAllowEdit); }
    bool GetUseBkColor() const { return Flag(Cltree::FlagUseBkColor); }
    bool GetUseStyles() const { return Flag(Cltree::FlagUseStyles); }
    bool GetMultiline() const { return Flag(Cltree::FlagMultiline); }
    bool GetHidden() const { return Flag(Cltree::FlagHidden); }
    bool GetEnabled() const { return Flag(Cltree::FlagEnabled); }
    bool GetSuppressButtons() const;
    bool GetCheckBoxEnabled() const { return Flag(Cltree::FlagCheckBoxEnabled); }
    bool GetShowCheckBox() const { return Flag(Cltree::FlagShowCheckBox); }
    bool GetIsHTML() const { return Flag(Cltree::FlagIsHTML); }
    bool GetOwnerHeight() const;
    bool GetHintIsHTML() const { return Flag(Cltree::FlagHintIsHTML); }

    // What this item adds to the tree's count of items of their own height.
    int32_t OwnHeightContribution() const;

protected:
    bool Flag(uint32_t Mask) const { return (FFlags & Mask) != 0; }
    // The tree behind the collection, or nil when there is none (or the collection is being torn
    // down and has stopped talking to it).
    TClTreeItemsOwner* Tree() const;
    bool IsHiddenRoot() const { return FHiddenRoot == this; }
    bool IsVirtualTree() const;

    // Content fields, in the order of the item record.
    int32_t FTag = 0;
    void* FUserPointer = nullptr;
    std::shared_ptr<void> FDataInterface;
    intptr_t FSortValue = 0;
    int32_t FSortValueKind = 0;
    int32_t FSortDataCount = 0;
    std::unique_ptr<TClTreeItemStaticData> FStaticData;
    TClItemBorderStyle FBorderStyle = ibsNone;
    uint32_t FHeightWord = Cltree::HeightNotMeasured;
    TCheckBoxState FCheckBoxState = cbUnchecked;
    TClCheckBoxType FCheckBoxType = ectCheckBox;
    uint16_t FState = 0;
    uint32_t FSelectionWord = 0;
    std::unique_ptr<TClList> FChildren;
    TClTreeItemsOwner* FOwner = nullptr;
    TClTreeItems* FOwnerItems = nullptr;
    void* FData = nullptr;
    TColor FRowBkColor = 0;
    TColor FColor = 0;
    TColor FBkColor = 0;
    TColor FStrikedLineColor = 0;
    uint32_t FFlags = Cltree::NewItemFlags;
    TRect FTextRect;
    int32_t FImageIndex = -1;
    int32_t FStImageIndex = -1;
    int32_t FImageIndex2 = -1;
    int32_t FStImageIndex2 = -1;
    TClTreeItem* FParent = nullptr;
    TClTreeItem* FHiddenRoot = nullptr;
    int32_t FIndentAdjust = 0;
    TColor FBorderSpaceColor = clWindow;
    int8_t FOverlayIndex = -1;
    int8_t FOverlayIndex2 = -1;
    // Prepared HTML texts: the main text and, while IsHTML is on, the column texts by index.
    TClHTMLData* FMainHTMLData = nullptr;
    std::unique_ptr<TClArray> FHTMLArray;

private:
    friend class TClTreeItems;
    friend class TClTreeItemHold;

    void SetFlag(uint32_t Mask, bool Value) { FFlags = Value ? FFlags | Mask : FFlags & ~Mask; }
    // After a change of the item's width: the main column is sized now, at the end of the bracket or
    // not at all; then the view's horizontal range is recomputed (outside a bracket; stale inside
    // one), made stale, or left alone; then the row is repainted.
    enum class TColumnSizing : uint8_t { None, Now, Pending };
    enum class TRangeStep : uint8_t { None, Stale, Define };
    void WidthChanged(TColumnSizing Sizing, TRangeStep Range);
    // The four image index setters: Field := Value; with the tree's ShowImages the width changed (the
    // second list's images with Second), inside a bracket of its own with OwnBracket.
    void SetImageField(int32_t& Field, int32_t Value, bool Second, bool OwnBracket, TRangeStep Range);
    // Sizing at the end of the bracket when the condition holds, else at once.
    static TColumnSizing PendingIf(bool Condition) {
        return Condition ? TColumnSizing::Pending : TColumnSizing::Now;
    }
    // After a change of the check box: repaints its cell.
    void CheckBoxChanged();
    // After a change that can alter the row's height: recount and rebuild the rows, repaint.
    void HeightChanged();
    void FreeMainHTMLData();
    void FreeHTMLArray();
    // A new HTML data holding Text prepared, or nil when Text is not HTML.
    TClHTMLData* RenderHTML(const WideString& Text);

    TClTreeItem* Child(int32_t Index) const { return static_cast<TClTreeItem*>(FChildren->FastGet(Index)); }
    // In the tree's all-items list (the hidden root item never is).
    bool InTree() const { return FInTree; }
    // This item is the hidden root item or is registered under it.
    bool IsAttached() const { return FInTree || IsHiddenRoot(); }
    // True when this item is Item or lies below it (the hidden root item counts).
    bool IsInSubtreeOf(const TClTreeItem* Item) const;
    // Links Child into the child list at Index (-1: last) and sets its parent.
    void LinkChild(TClTreeItem* Child, int32_t Index);
    // Takes Child out of the child list, freeing the list when it becomes empty.
    void UnlinkChild(TClTreeItem* Child);
    // Links Child at Index (-1: last) and, when this item is attached, registers it with its
    // sub-tree in the all-items list.
    void AttachChild(TClTreeItem* Child, int32_t Index);
    // Deletes Child with its sub-tree; false when the deletion was put off or refused.
    bool DoDeleteChild(TClTreeItem* Child);
    // Unregisters Child with its sub-tree (which stays linked) from the tree.
    void DoRemoveSubChild(TClTreeItem* Child);
    // Moves focus and selection off Child, which is leaving the tree, and raises OnItemDeletion.
    void ReleaseFromTree(TClTreeItem* Child);
    void AssignFrom(TClTreeItem* Source);
    // The first sibling after (Step 1) or before (Step -1) Child that is still in the tree.
    TClTreeItem* SiblingInTree(TClTreeItem* Child, int32_t Step) const;
    // Asks the tree to sort on a change when its sort mode says so.
    void RequestSortOnChange(bool SkipWhileSorting);
    void Changes(TClTreeChanges Value) const;
    // Stale horizontal range when the width of this item's row matters for it.
    void StaleHRangeIfShown() const;

    // Bookkeeping of the collection: position in the all-items list (valid while the list says so),
    // registration, and how many holds lie on this item and its sub-tree.
    int32_t FAbsIndex = -1;
    int32_t FHoldsBelow = 0;
    bool FInTree = false;
};

// Keeps an item and its ancestors from being freed while code that raised an event still works on
// them. A deletion of such an item that an event handler asks for meanwhile is carried out when the
// outermost hold of the collection ends (when it ends normally; after an exception it is dropped).
class TClTreeItemHold {
public:
    explicit TClTreeItemHold(TClTreeItem* Item);
    ~TClTreeItemHold() noexcept(false);
    TClTreeItemHold(const TClTreeItemHold&) = delete;
    TClTreeItemHold& operator=(const TClTreeItemHold&) = delete;
    // Ends the hold now; true when the item is still alive afterwards.
    bool Release();

private:
    void Drop();
    TClTreeItem* FItem;
    TClTreeItems* FItems;
    int FExceptions;
};

class TClTreeItems : public TPersistent {
public:
    explicit TClTreeItems(TClTreeItemsOwner* Owner);
    TClTreeItems(TClTreeItemsOwner* Owner, TClTreeItemClass ItemClass);
    ~TClTreeItems() override;
    TClTreeItems(const TClTreeItems&) = delete;
    TClTreeItems& operator=(const TClTreeItems&) = delete;
    AnsiString ClassName() const override { return "TClTreeItems"; }

    // From another collection: a copy of its whole tree; nothing is focused or selected afterwards.
    void Assign(TPersistent* Source) override;

    virtual TClTreeItem* CreateItem(TClTreeItemsOwner* Owner);

    // ----- Adding and inserting (Text is set after the item is attached, Data last) -----
    virtual TClTreeItem* Add(TClTreeItem* Item, const WideString& Text);
    virtual TClTreeItem* AddChild(TClTreeItem* Item, const WideString& Text);
    virtual TClTreeItem* AddChildFirst(TClTreeItem* Item, const WideString& Text);
    virtual TClTreeItem* AddChildObject(TClTreeItem* Item, const WideString& Text, void* Data);
    virtual TClTreeItem* AddChildObjectFirst(TClTreeItem* Item, const WideString& Text, void* Data);
    virtual TClTreeItem* AddFirst(TClTreeItem* Item, const WideString& Text);
    virtual TClTreeItem* AddObject(TClTreeItem* Item, const WideString& Text, void* Data);
    virtual TClTreeItem* AddObjectFirst(TClTreeItem* Item, const WideString& Text, void* Data);
    virtual TClTreeItem* Insert(TClTreeItem* Item, const WideString& Text);
    virtual TClTreeItem* InsertObject(TClTreeItem* Item, const WideString& Text, void* Data);
    virtual TClTreeItem* InsertAfter(TClTreeItem* Item, const WideString& Text);
    virtual TClTreeItem* InsertAfterObject(TClTreeItem* Item, const WideString& Text, void* Data);

    TClTreeItem* AddItem(TClTreeItem* Parent);
    TClTreeItem* AddLastItem(TClTreeItem* Parent);
    TClTreeItem* InsertItem(int32_t Index, TClTreeItem* Parent);
    void AddExistingItem(TClTreeItem* Item, TClTreeItem* Parent);
    void InsertExistingItem(TClTreeItem* Item, TClTreeItem* Parent, int32_t Index);

    virtual void Delete(TClTreeItem* Item) { DeleteItem(Item); }
    void DeleteItem(TClTreeItem* Item);
    // Takes Item with its sub-tree out of the tree without freeing them; Item can be attached again
    // with AddExistingItem or freed with DeleteItem.
    void RemoveItem(TClTreeItem* Item);
    void Clear();

    // ----- Indexing -----
    int32_t GetCount() const { return FItemCount; }
    TClTreeItem* GetItem(int32_t Index) const;
    void SetItem(int32_t Index, TClTreeItem* Value);
    int32_t GetAbsIndex(const TClTreeItem* Item) const;
    TClTreeItem* GetFirstNode() const { return GetItem(0); }
    int32_t GetRootCount() const { return FRoot->GetCount(); }
    TClTreeItem* GetRootItem(int32_t Index) const { return FRoot->GetItems(Index); }
    int32_t GetVisCount() const;
    TClTreeItem* GetVisItem(int32_t Index) const;
    int32_t GetVisIndex(const TClTreeItem* Item) const;
    void AllocateStorage(int32_t Count);

    virtual void BeginUpdate();
    virtual void EndUpdate();

    // ----- Walks and searches -----
    void Iterate(bool VisibleOnly, bool CheckCollapsed, const TClIterateProc& IterateProc, void* IterateData);
    void IterateFrom(bool VisibleOnly, bool CheckCollapsed, const TClIterateProc& IterateProc,
                     void* IterateData, TClTreeItem* StartFrom);
    void IterateBranch(bool VisibleOnly, const TClIterateProc& IterateProc, void* IterateData,
                       TClTreeItem* BranchParent);
    void IterateBack(bool VisibleOnly, bool CheckCollapsed, const TClIterateProc& IterateProc,
                     void* IterateData);
    void IterateBackFrom(bool VisibleOnly, bool CheckCollapsed, const TClIterateProc& IterateProc,
                         void* IterateData, TClTreeItem* StartFrom);
    TClTreeItem* LookForItem(TClTreeItem* StartItem, const WideString& SearchText, void* DataToFind,
                             int32_t ColumnNum, bool LookForData, bool CheckStartItem, bool SubItemsOnly,
                             bool VisibleOnly, bool NoCase);
    TClTreeItem* LookForItem2(TClTreeItem* StartItem, const WideString& SearchText, bool WholeTextOnly,
                              void* DataToFind, int32_t ColumnNum, bool LookForData, bool CheckStartItem,
                              bool SubItemsOnly, bool VisibleOnly, bool CheckCollapsed, bool NoCase);
    TClTreeItem* LookForItemEx(TClTreeItem* StartItem, int32_t ColumnNum, bool CheckStartItem,
                               bool SubItemsOnly, bool VisibleOnly, void* SearchDetails,
                               const TClLookupCompareProc& CompareProc);
    TClTreeItem* LookForItemEx2(TClTreeItem* StartItem, int32_t ColumnNum, bool CheckStartItem,
                                bool SubItemsOnly, bool VisibleOnly, bool CheckCollapsed, void* SearchDetails,
                                const TClLookupCompareProc& CompareProc);
    TClTreeItem* LookBackForItemEx2(TClTreeItem* StartItem, int32_t ColumnNum, bool CheckStartItem,
                                    bool SubItemsOnly, bool VisibleOnly, bool CheckCollapsed,
                                    void* SearchDetails, const TClLookupCompareProc& CompareProc);

    // ----- For the tree control -----
    TClTreeItemsOwner* GetOwner() const { return FOwner; }
    // The hidden root item.
    TClTreeItem* GetRoot() const { return FRoot; }
    // The all-items list: every item but the hidden root item, in pre-order. Read only; it is
    // brought up to date on each call.
    const TClList& GetAllItems() const;
    // Counts the items whose ancestors are all expanded (skipping hidden items and their sub-trees
    // while the tree's FilteredVisibility is on): what the tree caches as its visible count.
    int32_t CountVisibleItems() const;
    // The order of some child list changed behind the model's back (a sort): the all-items list is
    // rebuilt from the hierarchy when next read.
    void ChildOrderChanged() { InvalidateList(); }
    // Sum of the items' contributions to the tree's count of items of their own height.
    int32_t CountOwnHeightItems() const;
    // Checks the model's invariants (links, registration, the all-items list against a pre-order
    // walk, the cached positions, the holds); the empty string when they hold, else the first fault.
    AnsiString CheckIntegrity() const;

private:
    friend class TClTreeItem;
    friend class TCustomClTree;
    friend class TClTreeItemHold;

    TClTreeItemsOwner* Tree() const { return FQuiet ? nullptr : FOwner; }
    void Changes(TClTreeChanges Value) const;
    TClTreeItem* NewItem();
    TClTreeItem* FinishAdd(TClTreeItem* Item, const WideString& Text, bool SetData, void* Data);
    TClTreeItem* ParentOrRoot(TClTreeItem* Item) const { return Item ? Item : FRoot; }
    TClTreeItem* ParentOf(TClTreeItem* Item) const { return Item ? Item->FParent : FRoot; }
    void CheckOwnItem(const TClTreeItem* Item) const;

    // All-items list upkeep. The list is either exact (FListValid) or stale and rebuilt from the
    // hierarchy when next read. Positions cached in the items are right below FIndexedUpTo. Changes
    // are made in place while the work stays within a budget that a rebuild renews, so that long runs
    // of changes (bulk adds and deletes inside one bracket) cost linear time.
    void InvalidateList() const;
    void EnsureList() const;
    void RebuildList() const;
    // Position of an item of the tree in the exact list.
    int32_t PositionOf(const TClTreeItem* Item) const;
    bool Spend(int64_t Work) const;
    // Registers Item (already linked at its place) and its sub-tree after Pred (nil: at the start).
    void RegisterSubtree(TClTreeItem* Item, TClTreeItem* Pred);
    void UnregisterItem(TClTreeItem* Item);
    // The block of Item's sub-tree was moved in the hierarchy; Pred is its new predecessor.
    void MoveBlock(TClTreeItem* Item, int32_t First, int32_t Last, TClTreeItem* Pred);

    // Walk helpers.
    int32_t AfterSubtree(const TClTreeItem* Item) const;
    // The topmost ancestor-or-self of Item that keeps it from being walked (a collapsed strict
    // ancestor, or a hidden ancestor-or-self); nil when Item is walked.
    TClTreeItem* Blocker(const TClTreeItem* Item, bool SkipCollapsed, bool SkipHidden) const;
    void WalkForward(int32_t StartPos, int32_t Index, bool VisibleOnly, bool CheckCollapsed,
                     const TClTreeItem* Branch, const TClIterateProc& IterateProc, void* IterateData);
    void WalkBack(int32_t StartPos, bool VisibleOnly, bool CheckCollapsed, const TClIterateProc& IterateProc,
                  void* IterateData);
    WideString ColumnText(TClTreeItem* Item, int32_t ColumnNum) const;
    TClTreeItem* Search(TClTreeItem* StartItem, bool CheckStartItem, bool SubItemsOnly, bool VisibleOnly,
                        bool CheckCollapsed, bool Backwards, const std::function<bool(TClTreeItem*)>& Match);

    // Frees a detached item with its sub-tree, without events.
    static void FreeDetached(TClTreeItem* Item);

    // Holds and put-off deletions.
    void Hold(TClTreeItem* Item);
    void Unhold(TClTreeItem* Item);
    void Defer(TClTreeItem* Item);
    void RunDeferred();
    void ItemDestroyed(TClTreeItem* Item);

    TClTreeItemsOwner* FOwner;
    TClTreeItem* FRoot = nullptr;
    TClTreeItemClass FItemClass = nullptr;
    int32_t FItemCount = 0;
    mutable TClList FAllItems;
    mutable bool FListValid = true;
    mutable int32_t FIndexedUpTo = 0;
    mutable int64_t FBudget = 0;
    int32_t FHoldDepth = 0;
    bool FRunningDeferred = false;
    std::vector<TClTreeItem*> FDeferred;
    std::vector<TClTreeItem**> FWatches;
    bool FDestroying = false;
    bool FQuiet = false;
};

// ---------------------------------------------------------------------------------------------------
// The control.

enum TClDblClickMode : uint8_t { dcmNone, dcmExpand, dcmEdit };
enum TDragImgMode : uint8_t { dimNever, dimOne, dimAll };
enum TDragTargetDraw : uint8_t {
    ColorFrame,
    ColorRect,
    SelColorRect,
    dtdNone,
    dtdUpColorLine,
    dtdDownColorLine,
    dtdUpSelColorLine,
    dtdDownSelColorLine
};
enum TClDragType : uint8_t { dtOLE, dtDelphi, dtBoth };
// Where a line hint takes its text: the item's hint only, the hint or else the text, the text only.
enum TClHintType : uint8_t { shtHintOnly, shtHintOrText, shtTextOnly };
enum THintModes : uint8_t { shmNone, shmLong, shmAll };
enum TLineHintType : uint8_t { lhtMainTextOnly, lhtCellTextOnly, lhtSmart };
enum TSTSelModes : uint8_t { smSimple, smUsual };
enum TSortDirs : uint8_t { sdAscend, sdDescend };
enum TSortTypes : uint8_t {
    stCustom,
    stText,
    stNumber,
    stFloating,
    stDateTime,
    stDate,
    stTime,
    stBoolean,
    stCurrency
};

const TTypeInfo* TypeInfo(const TClDblClickMode*);
const TTypeInfo* TypeInfo(const TDragImgMode*);
const TTypeInfo* TypeInfo(const TDragTargetDraw*);
const TTypeInfo* TypeInfo(const TClDragType*);
const TTypeInfo* TypeInfo(const TClHintType*);
const TTypeInfo* TypeInfo(const THintModes*);
const TTypeInfo* TypeInfo(const TLineHintType*);
const TTypeInfo* TypeInfo(const TSTSelModes*);
const TTypeInfo* TypeInfo(const TSortDirs*);
const TTypeInfo* TypeInfo(const TSortTypes*);
const TTypeInfo* TypeInfo(const TSortModes*);
const TTypeInfo* TypeInfo(const TVirtualityLevel*);

using TClTreeChangingEvent = std::function<void(TObject* Sender, TClTreeItem* Item, bool& AllowChange)>;
using TItemSelChangeEvent = std::function<void(TObject* Sender, TClTreeItem* Item)>;
using TClTreeItemEvent = std::function<void(TObject* Sender, TClTreeItem* Item)>;
using TClTreeItemChangeEvent =
    std::function<void(TObject* Sender, TClTreeItem* Item, TItemChangeMode ItemChangeMode)>;
using TClTreeItemExpandingEvent = std::function<void(TObject* Sender, TClTreeItem* Item, bool& CanProcess)>;
using TClTreeItemPictureEvent = std::function<void(TObject* Sender, TClTreeItem* Item, int32_t& ImageIndex)>;
using TClTreeCompareEvent =
    std::function<void(TObject* Sender, TClTreeItem* Item1, TClTreeItem* Item2, int32_t& Res)>;
using TClMeasureItemPartEvent =
    std::function<void(TObject* Sender, TClTreeItem* Item, int32_t PartIndex, TPoint& Size)>;
using TClVirtualTextNeededEvent =
    std::function<void(TObject* Sender, TClTreeItem* Item, int32_t SectionIndex, WideString& Text)>;
using TClVirtualHintNeededEvent = std::function<void(TObject* Sender, TClTreeItem* Item, WideString& Hint)>;
using TClVirtualStyleNeededEvent =
    std::function<void(TObject* Sender, TClTreeItem* Item, int32_t SectionIndex, TClCellStyle* Style)>;
using TClTreeScrollEvent =
    std::function<void(TObject* Sender, TScrollBarKind ScrollBarKind, int32_t ScrollCode)>;
using TClTreeImageNeededEvent = std::function<void(TObject* Sender, const WideString& Src, TBitmap*& Image)>;

class TCustomClTree;
class TClHintWindow;
class THintWindow;

// The part of a row under a point.
enum TSTItemPart : uint8_t {
    ipButton,
    ipMainText,
    ipColumn,
    ipInside,
    ipPicture,
    ipPicture2,
    ipCheckBox,
    ipOutside
};

using TClTreeItemDrawEvent = std::function<void(TObject* Sender, TClTreeItem* Item, TCanvas* Surface,
                                                const TRect& R, int32_t SectionIndex)>;
using TClTreeItemPostDrawEvent = std::function<void(TObject* Sender, TCanvas* Canvas, TClTreeItem* Item,
                                                    const TRect& ItemRect, bool& DrawFocusRect)>;
using TClTreeShowLineHintEvent =
    std::function<void(TObject* Sender, TClTreeItem* Item, TClHeaderSection* Section, WideString& Text,
                       THintWindow* HintWindow, TPoint MousePos, bool& DoShowHint)>;

using TClTreeHotTrackEvent = std::function<void(TObject* Sender, TClTreeItem* OldItem, TClTreeItem* NewItem)>;
using TClTreeLinkClickEvent = std::function<void(TObject* Sender, const WideString& HRef)>;
using TClTreeFilterEvent = std::function<void(TObject* Sender, TClTreeItem* Item, bool& Hidden)>;
using TClSectionIndexEvent = std::function<void(TObject* Sender, int32_t SectionIndex)>;
using TClHeaderColumnDrawEvent =
    std::function<void(TObject* Sender, TCanvas* Canvas, TClHeaderSection* Section, TRect R, bool Pressed)>;
using TClHeaderColumnMoveEvent =
    std::function<void(TObject* Sender, TClHeaderSection* Section, int32_t OldPos, int32_t NewPos)>;
using TClHeaderLookupEvent =
    std::function<void(TObject* Sender, TClHeaderSection* Section, AnsiString& Text)>;
using TClHeaderLookupDoneEvent =
    std::function<void(TObject* Sender, TClHeaderSection* Section, const AnsiString& Text, bool Accepted)>;
using TClHeaderSectionMeasureEvent =
    std::function<void(TObject* Sender, TClHeaderSection* Section, TPoint& Size)>;

// The image of one of the two picture places of an item's main cell, as the cell shows it now.
struct TClImageChoice {
    TCustomImageList* List = nullptr;
    int32_t Index = -1;
    int32_t Overlay = -1;
    // The image is drawn (its index lies within the list).
    bool Drawn = false;
    // No image, but its room is kept (ShowEmptyImages, ShowEmptyImages2).
    bool Kept = false;
    bool TakesRoom() const { return Drawn || Kept; }
};

// Where the parts of a row's main-tree cell lie, in the view's client coordinates and between the
// row's top and bottom: painting draws each part there and hit testing finds it there. Each part's
// field is the room left in the cell when the part is placed; the part takes the near side of that
// room (the left, or the right with RightAlignedTree) as wide as the part is.
struct TClMainCellLayout {
    bool RightAligned = false;
    int32_t Indent = 0;
    // The whole cell.
    TRect Cell;
    // At the tree lines: the near edge is past the item's root indent.
    TRect Lines;
    // At the expand button, whose slot is Indent wide.
    TRect Button;
    // The item has children to show, or ForceButtons.
    bool HasButton = false;
    // A button (expand, collapse or leaf) is drawn in the slot.
    bool ShowsButton = false;
    // At the check box, CheckWidth wide.
    TRect CheckBox;
    bool ShowsCheckBox = false;
    int32_t CheckWidth = 0;
    // At the second and the first image (past their gaps).
    TRect Image2;
    TRect Image;
    TClImageChoice Choice2;
    TClImageChoice Choice;
    // At the content (the owner-drawn area; the text and the picture start a third of Indent further).
    TRect Content;
    // The span [Left, Right) that a part Width wide takes on the near side of Room.
    void Span(const TRect& Room, int32_t Width, int32_t& Left, int32_t& Right) const {
        Left = RightAligned ? Room.Right - Width : Room.Left;
        Right = RightAligned ? Room.Right : Room.Left + Width;
    }
};

// The colours of the row being painted, for the cells of that row. Set at the start of each row.
struct TClRowColors {
    TColor Background = clWindow;
    TColor Text = clWindowText;
    // The row has a background of its own (row colour, selection, stripe, drop target): cells fill.
    bool Own = false;
    // That background is the item's RowBkColor.
    bool ItemBackground = false;
};

// The tree's client window: it keeps the rows on screen (the visible list), the focused and the
// selected item, the scroll positions' clamping and the horizontal range; it scrolls by the bars and
// the wheel, shows line hints for cut-off texts, paints the rows through an off-screen buffer and
// turns the mouse into focus, selection, expansion, check-box and hint changes.
//
// The row layout is GetItemRect (rows) with CellSpan (the cells of the header's sections) and
// MainCellLayout (the parts of the main-tree cell): painting, hit testing, hints and invalidation all
// place rows, cells and parts through them.
//
// Mouse input changes the tree through the members a program calls (SetFocused, DeselectAll,
// SetExpanded, SetChecked ...), so the tree's events come in one order wherever a change comes from;
// OnAfterSelectionChange closes each press that changed the selection.
class TClTreeView : public TCustomControl {
    KELVOR_MESSAGES(TClTreeView, TCustomControl)

public:
    // AOwner must be a TCustomClTree (EInvalidCast otherwise).
    explicit TClTreeView(TComponent* AOwner);
    ~TClTreeView() override;
    AnsiString ClassName() const override { return "TClTreeView"; }

    TCustomClTree* GetOwnerTree() const { return FOwner; }
    // The items of the rows on screen, top row first.
    const TClList& GetVisibleList() const { return FVisible; }
    TClTreeItem* GetFocusedItem() const { return FFocused; }
    // The selected item: the only one in single-select mode, the anchor of ranges in multi-select mode.
    TClTreeItem* GetSelectedItem() const { return FAnchorItem; }
    // The hot-tracked item (the row under the mouse while Tracking is on).
    TClTreeItem* GetHotItem() const { return FTrackItem; }
    TClTreeItem* GetDropTargetItem() const { return FDropTarget; }
    bool GetDropAccepted() const { return FDropAccepted; }
    // The row shown as the target of a drag (nil: none) and whether the drop is accepted; the rows
    // that change are repainted.
    void SetDropTarget(TClTreeItem* Item, bool Accepted);
    bool GetHasFocus() const { return FViewFocused; }
    bool GetPainting() const { return FPainting; }

    // ----- Rows and positions -----
    // Rebuilds the visible list from the row at visible index StartIndex.
    void FillVisFwd(int32_t StartIndex);
    // Clamps Value to the possible top rows, stores it and rebuilds the visible list.
    void DoSetTopIndex(int32_t Value);
    void SetVPosition(int32_t Value);
    void SetHPosition(int32_t Value);
    // Rows the view can show, a cut-off last one included; GetVisCount2 counts whole rows only.
    virtual int32_t GetVisCount();
    virtual int32_t GetVisCount2();
    int32_t GetVisiblesHeight();
    // The rectangle of the row at a position of the visible list (empty outside it).
    virtual TRect GetItemRect(int32_t Index);
    virtual TClTreeItem* GetItemAtY(int32_t Y);
    // The item of the row at (X, Y), the part of the row and the position of the header section hit
    // (-1: none); nil and ipOutside where there is no row.
    virtual TClTreeItem* GetItemAt(int32_t X, int32_t Y, TSTItemPart& ItemPart, int32_t& HitColumn);
    // The parts of Item's main-tree cell in the row ItemRect (the row as it is painted). Asks the
    // tree's picture events for image indexes of -1.
    TClMainCellLayout MainCellLayout(TClTreeItem* Item, const TRect& ItemRect);
    // The row of Item at a position of the visible list as the rows are painted (empty outside it).
    TRect PaintedItemRect(int32_t Index);
    // The top row at which the row at visible index Index is the last full one, and the last row that
    // fits from Index on, when rows have heights of their own.
    int32_t CalcPageUpPos(int32_t Index) { return CalcPagePos(Index, true); }
    int32_t CalcPageDownPos(int32_t Index) { return CalcPagePos(Index, false); }
    // The widest shown row, in content pixels; -1 while stale.
    int32_t GetHRange() const { return FHRange; }
    void DefineHRange();
    // The client x span [Left, Right) of a header section's cell: its Left and Right less the scroll
    // position, except for the locked section, which does not scroll.
    void CellSpan(const TClHeaderSection* Section, int32_t& Left, int32_t& Right) const;
    // The offset that keeps a section in place: -LeftPosition for the header's locked section, else 0.
    int32_t LockedOffset(const TClHeaderSection* Section) const;

    // ----- Painting -----
    // The repaint at the end of an update bracket.
    void UpdateView();
    // Rebuilds the picture behind the rows (for picture and gradient backgrounds).
    void RedoTmpBmp();
    // Paints the rows of List onto Canvas as if the view were scrolled to LeftPos.
    void RedrawTree(TCanvas* Canvas, int32_t LeftPos, const TClList& List);
    // The colours of the row being painted (valid while a row paints).
    const TClRowColors& GetRowColors() const { return FRowColors; }
    // The drag image of the selected rows on screen (nil with DragImageMode dimNever or when dimOne
    // meets more than one selected row); the view keeps it until the next call.
    TDragImageList* FillDragImage();

    // ----- Wheel and line hints -----
    // Arms the line hint for the client point (X, Y): the hint shown goes, and the hint timer starts.
    void ArmLineHint(int32_t X, int32_t Y);
    // Shows a line hint for the row at (X, Y) when one is due.
    void TryStartHint(int32_t X, int32_t Y);
    // The text of Item's line hint over Section (nil: the main column); Section may change to the main
    // column's when the text comes from there.
    void GetHintText(TClTreeItem* Item, TClHeaderSection*& Section, WideString& Text);
    void DoShowLineHint(TClTreeItem* Item, TClHeaderSection* Section);
    void DoHideLineHint();
    void OnHintTimer(TObject* Sender);
    TClHintWindow* GetHintWindow() const { return FHintWindow; }
    TClTreeItem* GetHintItem() const { return FHintItem; }
    TTimer* GetHintTimer() const { return FHintTimer.get(); }

    // ----- Selection -----
    // Multi-select: toggles Item's selection (honouring MultiSelectLevel and KeepSelectionWithinLevel).
    // Single-select: Item becomes the one selected item.
    void DoSetSelected(TClTreeItem* Item);
    // After Item was expanded: scrolls down so that as many of its children show as fit, Item staying
    // on screen.
    void FitMostChildren(TClTreeItem* Item);
    // Takes the keyboard focus when the view can have it (a failure is ignored).
    void SetFocus() override;
    // The item a navigation key moves the focus to (nil: none), the visible index of that item
    // (IndexOut, when given) and its selection state; usable items only (enabled, or IgnoreEnabled).
    virtual TClTreeItem* FindNewFocused(uint16_t Key, int32_t* IndexOut, bool& Selected);

    // ----- Mouse state -----
    const TPoint& GetPressPoint() const { return FPressPoint; }
    bool GetButtonHeld() const { return FButtonHeld; }
    bool GetPendingClick() const { return FPendingClick; }
    TClTreeItem* GetPendingItem() const { return FPendingItem; }
    TClTreeItem* GetClickItem() const { return FClickItem; }
    int32_t GetClickColumn() const { return FClickColumn; }
    bool GetClickedOnce() const { return FClickedOnce; }
    TClTreeItem* GetHintedItem() const { return FHintedItem; }
    // Drops every reference the input keeps to Item (it is leaving the tree).
    void ForgetInputItem(TClTreeItem* Item);
    // An in-place editor is running (none can run yet).
    bool IsEditing() const { return false; }
    void DoEndEdit(bool Cancel);

    // The scroll bars' OnScroll handlers.
    void OnHScroll(TObject* Sender, TClScrollCode ScrollCode, int32_t& ScrollPos, bool& DoChange);
    void OnVScroll(TObject* Sender, TClScrollCode ScrollCode, int32_t& ScrollPos, bool& DoChange);

    void WndProc(TMessage& Message) override;

protected:
    friend class TCustomClTree;
    void DestroyWnd() override;
    void Paint() override;
    void DoPaintBkgnd(HDC DC, const TRect& R);
    // One row: its colours, its cells, the strike-out line, the focus rectangle and the drop marks.
    void DoRedrawItem(TCanvas* Canvas, TClTreeItem* Item, const TRect& ItemRect, const TRect& SurfRect);
    // The main-tree cell of a row.
    void DoRedrawItemTree(TCanvas* Canvas, TClTreeItem* Item, const TRect& ItemRect, const TRect& SurfRect);
    void WMPaint(TWMPaint& Message);
    void WMEraseBkgnd(TMessage& Message);
    void WMSize(TMessage& Message);
    void WMGetDlgCode(TMessage& Message);
    void WMSetFocus(TMessage& Message);
    void WMKillFocus(TMessage& Message);
    void WMLButtonDown(TWMMouse& Message);
    void WMLButtonUp(TWMMouse& Message);
    void WMLButtonDblClk(TWMMouse& Message);
    void WMRButtonDown(TWMMouse& Message);
    void WMRButtonUp(TWMMouse& Message);
    void WMRButtonDblClk(TWMMouse& Message);
    void WMMouseMove(TWMMouse& Message);
    void WMWindowPosChanged(TMessage& Message);
    void CMMouseLeave(TMessage& Message);
    void CMHintShow(TCMHintShow& Message);
    void CMDeactivate(TMessage& Message);
    void IFMRepaintChildren(TMessage& Message);
    void KeyDown(uint16_t& Key, TShiftState Shift) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    // The steps of the view before (or instead of) the framework's handling of a button message; a
    // false answer keeps the framework's handling (OnClick, OnDblClick, OnMouseUp, context menu) away.
    void IntLButtonDown(int32_t X, int32_t Y, TShiftState Shift);
    bool IntLButtonUp(int32_t X, int32_t Y, TShiftState Shift);
    bool IntLButtonDblClick(int32_t X, int32_t Y, TShiftState Shift);
    void IntRButtonDown(int32_t X, int32_t Y, TShiftState Shift);
    bool IntRButtonUp(int32_t X, int32_t Y, TShiftState Shift);
    bool IntRButtonDblClick(int32_t X, int32_t Y, TShiftState Shift);
    void IntMouseMove(int32_t X, int32_t Y, TShiftState Shift);
    // The selection work of a press on an already selected item, done at its release.
    void ProcessPassedClick();
    // An item that ignores presses (disabled while the tree's IgnoreEnabled is off).
    bool Disabled(const TClTreeItem* Item) const;
    // An item that keys and presses may act on.
    bool Usable(const TClTreeItem* Item) const;
    // The walk over visible items from From (nil: from the top going forward, from the bottom going
    // back) for the first usable item or, with Budget 0 or more, the Budget-th usable one after the
    // first (the last usable one when fewer follow). Index: the result's visible index; Selected: its
    // state (of a page walk: that of the last item visited).
    TClTreeItem* WalkUsable(TClTreeItem* From, bool Forward, bool IncludeFrom, int32_t Budget, int32_t& Index,
                            bool& Selected);
    // The arrow, page, Home and End keys; false when the key only expanded or collapsed, or found
    // nothing to move to.
    bool NavigationKey(uint16_t& Key, bool Ctrl, bool Shift);
    // Scrolls the focused row, which is off screen, into sight as the key asks (Index: its visible
    // index as found).
    void ScrollToFocused(uint16_t Key, int32_t Index);
    // The framework's handling of a button release was skipped: the mouse is let go all the same.
    void EndPress();
    // Hot tracking follows the row at Y (none: -1).
    void TrackItemAt(int32_t Y);
    // The HTML data of the cell of Item at a part and column (nil: none) and the client rectangle the
    // data was painted in.
    TClHTMLData* CellHTMLData(TClTreeItem* Item, TSTItemPart Part, int32_t Column, TRect& Where);
    void WMMouseWheel(TMessage& Message);
    void CMMouseWheel(TMessage& Message);
    void CMWheelNotice(TCMMouseWheel& Message);
    void CMSysColorChange(TMessage& Message);
    // The last top row that still fills the view.
    int32_t LastTop();
    bool IndividualHeights() const;
    int32_t RowHeight(TClTreeItem* Item);
    // The rows from Index up (or down) that fit in the view: the furthest visible index reached.
    int32_t CalcPagePos(int32_t Index, bool Up);
    // The top row one page up or down from Top, as the bar's page buttons scroll.
    int32_t PageUpFrom(int32_t Top);
    int32_t PageDownFrom(int32_t Top);
    // Selects or deselects one item as the view does (bits, list, flag, event, repaint).
    void SelectItem(TClTreeItem* Item, bool Value);
    // The colours of selected rows (focused, or with HideSelection off) and of the drop target.
    void SelectionColors(TColor& Background, TColor& Text) const;
    TColor DropColor() const;
    // The cells end one pixel before a vertical divider line.
    bool DividerShown() const;
    // A cell of a column other than the main one; Fill: the cell fills its rectangle.
    void DrawColumnCell(TCanvas* Canvas, TClTreeItem* Item, TClHeaderSection* Section, const TRect& Row,
                        bool Fill);
    void DrawCellText(TCanvas* Canvas, TClTreeItem* Item, TClHeaderSection* Section, const TRect& Row,
                      const WideString& Text, TClCellStyle* Style, int32_t ColumnIndex, bool Fill,
                      bool Transparent, bool ShowsSelection, bool DropHere);
    // The parts of the main-tree cell (DoRedrawItemTree), each at its place in Layout.
    void DrawItemLines(TCanvas* Canvas, TClTreeItem* Item, const TClMainCellLayout& Layout);
    void DrawButtons(TCanvas* Canvas, TClTreeItem* Item, bool HasButton, TBitmap* Work,
                     const TClMainCellLayout& Layout);
    void DrawCheckBoxes(TCanvas* Canvas, TClTreeItem* Item, TBitmap* Work, const TClMainCellLayout& Layout);
    void DrawImages(TCanvas* Canvas, TClTreeItem* Item, TBitmap* Work, const TClMainCellLayout& Layout);
    // The main text (or its HTML) in the content's room R; Fill and Transparent as the cell leaves them.
    void DrawMainText(TCanvas* Canvas, TClTreeItem* Item, const WideString& Text, TClCellStyle* Style,
                      TRect R, bool Fill, bool Transparent);
    // The picture of a picture-only style in the content's room R.
    void DrawMainPicture(TCanvas* Canvas, TClTreeItem* Item, TBitmap* Picture, const TRect& R);
    // The image of one of the picture places of Item (Second: the place of Images2).
    TClImageChoice ImageChoice(TClTreeItem* Item, bool Second);
    // The width of Item's check box as it is drawn.
    int32_t CheckBoxWidth(TClTreeItem* Item);
    // The offset from client x to the content x that main-text rectangles are kept in.
    int32_t MainContentOffset() const;

    TCustomClTree* FOwner;
    TClTreeItems* FItems = nullptr;
    TClHeader* FHeader = nullptr;
    TClHTMLRender* FRender = nullptr;
    TClList FVisible;
    TClTreeItem* FFocused = nullptr;
    TClTreeItem* FAnchorItem = nullptr;
    TClTreeItem* FTrackItem = nullptr;
    // Mouse input.
    TPoint FPressPoint;
    bool FButtonHeld = false;
    bool FNoClickEdit = false;
    bool FPendingClick = false;
    TClTreeItem* FPendingItem = nullptr;
    TShiftState FPendingShift;
    TClTreeItem* FClickItem = nullptr;
    int32_t FClickColumn = 0;
    TPoint FClickPoint;
    bool FClickedOnce = false;
    TClTreeItem* FHintedItem = nullptr;
    // A drag of the framework is over the view.
    bool FDragOver = false;
    TClTreeItem* FDropTarget = nullptr;
    bool FDropAccepted = false;
    std::unique_ptr<TBitmap> FTmpBmp;
    std::unique_ptr<TDragImageList> FDragImages;
    int32_t FDragImageTop = -1;
    TClRowColors FRowColors;
    // The position in the painted list of the row being painted (-1 outside a paint).
    int32_t FPaintRow = -1;
    int32_t FHRange = -1;
    bool FRebuildVisibleList = false;
    bool FInvalidateClient = false;
    bool FRecount = false;
    bool FInvalidateRows = false;
    bool FPainting = false;
    bool FViewFocused = false;
    bool FScrollToggle = false;
    // A mouse selection frame is being dragged.
    bool FFrameSelecting = false;
    // Line hints.
    std::unique_ptr<TTimer> FHintTimer;
    TClHintWindow* FHintWindow = nullptr;
    TPoint FHintPoint;
    TClTreeItem* FHintItem = nullptr;
};

// The tree control: the item collection, the view, the header and two scroll bars, with every option
// they share. TClTree publishes the properties.
class TCustomClTree : public TClXPThemedControl, public TClTreeItemsOwner {
    KELVOR_MESSAGES(TCustomClTree, TClXPThemedControl)

public:
    explicit TCustomClTree(TComponent* AOwner);
    // Makes the items with ItemClass (a descendant of TClTreeItem).
    TCustomClTree(TComponent* AOwner, TClTreeItemClass ItemClass);
    ~TCustomClTree() override;
    AnsiString ClassName() const override { return "TCustomClTree"; }

    // From another tree: the items and the options of the tree's look and behaviour (not the
    // selection colours, fonts or events).
    void Assign(TPersistent* Source) override;
    void Loaded() override;
    void Update() override;
    void SetParent(TWinControl* AParent) override;

    // ----- Parts -----
    TClTreeItems* GetItems() const { return FItems.get(); }
    // Assigns another collection into Items.
    void SetItems(TClTreeItems* Value);
    virtual TClTreeItem* GetRoot() const { return FItems->GetRoot(); }
    TClTreeView* GetView() const { return FView; }
    TClHeader* GetHeader() const { return FHeader; }
    TClScrollBar* GetHScrollBar() const { return FHScrollBar; }
    TClScrollBar* GetVScrollBar() const { return FVScrollBar; }
    TClScrollBarStyles* GetHorzScrollBarStyles() const { return FHorzScrollBarStyles.get(); }
    void SetHorzScrollBarStyles(TClScrollBarStyles* Value) { FHorzScrollBarStyles->Assign(Value); }
    TClScrollBarStyles* GetVertScrollBarStyles() const { return FVertScrollBarStyles.get(); }
    void SetVertScrollBarStyles(TClScrollBarStyles* Value) { FVertScrollBarStyles->Assign(Value); }
    TClHTMLRender* GetHTMLRender() const { return FRender.get(); }

    // ----- TClTreeItemsOwner -----
    // Update bracket: true opens one, false closes one; the outermost close does the deferred work. A
    // close without an open bracket is ignored.
    void SetUpdating(bool Value) override;
    bool GetUpdating() const override { return FUpdateCount > 0; }
    bool IsDestroying() const override { return FDestroying; }
    void RequestChanges(TClTreeChanges Changes) override;
    void DefineHRange() override;
    void AutoSizeColumn(int32_t SectionIndex) override;
    void UpdateView() override;
    void AdjustOwnHeightCount(int32_t Delta) override { FOwnHeightCount += Delta; }
    int32_t ChangeClearingCount(int32_t Delta) override { return FClearingCount += Delta; }
    // Counts the rows that expanding allows and caches the count.
    int32_t GetTotalVisCount() override;
    TVirtualityLevel GetVirtualityLevel() const override { return FVirtualityLevel; }
    bool GetFilteredVisibility() const override { return FFilteredVisibility; }
    bool GetShowRootButtons() const override { return FShowRootButtons; }
    bool GetAdjustMultilineHeight() const override { return FAdjustMultilineHeight; }
    bool GetShowColumns() const override { return FShowColumns; }
    bool GetMultiSelect() const override { return FMultiSelect; }
    bool GetKeepSelectionWithinLevel() const override { return FKeepSelectionWithinLevel; }
    bool GetMoveFocusOnCollapse() const override { return FMoveFocusOnCollapse; }
    bool GetDeselectChildrenOnCollapse() const override { return FDeselectChildrenOnCollapse; }
    bool GetAutoExpand() const override { return FAutoExpand; }
    void SetAutoExpand(bool Value) override { FAutoExpand = Value; }
    int32_t GetMainTreeColumn() const override { return FMainTreeColumn; }
    TSortModes GetSortMode() const override { return FSortMode; }
    int32_t GetSortSection() const override { return FSortSection; }
    bool IsSorting() const override { return FSorting; }
    TClTreeItem* GetFocused() const override;
    void SetFocused(TClTreeItem* Item) override { DoSetFocused(Item, false); }
    bool DoSetFocused(TClTreeItem* Item, bool Forced) override { return DoSetFocusedEx(Item, Forced, false); }
    TClTreeItem* GetSelected() const override;
    // Single-select: focuses Item. Multi-select: Item becomes the view's selected item (the anchor);
    // nothing is selected or deselected.
    void SetSelected(TClTreeItem* Item) override;
    void ForgetSelected(TClTreeItem* Item) override;
    int32_t GetSelCount() const override;
    TClList* GetSelectionList() override { return FSelectedList.get(); }
    TClTreeItem* GetDropTarget() const override;
    // Moves the focus and the selection off items that the filter hides.
    void UpdateDiffItems() override;
    // Scrolls so that Item is the top row (nothing when it is on screen already).
    void EnsureVisible(TClTreeItem* Item) override;
    void InvalidateItem(TClTreeItem* Item, bool DoCheck) override;
    void ForgetItem(TClTreeItem* Item) override;
    void RemoveFromVisibleList(TClTreeItem* Item) override;
    void ClearVisibleList() override;
    bool IsInView(TClTreeItem* Item) override;
    TRect GetItemRect(TClTreeItem* Item) override;
    void EditItem(TClTreeItem* Item, int32_t SectionIndex) override;
    void EndEditItem(bool Cancel) override;
    void DoItemDelete(TClTreeItem* Item) override;
    void DoItemChange(TClTreeItem* Item, TItemChangeMode ItemChangeMode) override;
    void DoItemExpanding(TClTreeItem* Item, bool& CanProcess) override;
    void DoItemExpand(TClTreeItem* Item) override;
    void DoItemCollapsing(TClTreeItem* Item, bool& CanProcess) override;
    void DoItemCollapse(TClTreeItem* Item) override;
    // Raises OnItemFocused (not while the tree goes or while focus events are muted).
    void DoItemFocused() override;
    // Raises OnItemSelectedChange (not while the tree goes).
    void TriggerItemSelectedChangeEvent(TClTreeItem* Item) override;
    void TriggerVirtualTextNeeded(TClTreeItem* Item, int32_t SectionIndex, WideString& Text) override;
    void TriggerVirtualHintNeeded(TClTreeItem* Item, WideString& Hint) override;
    bool IsLoading() const override { return ComponentState().Contains(csLoading); }
    bool GetShowImages() const override { return FShowImages; }
    bool GetShowEmptyImages() const override { return FShowEmptyImages; }
    bool GetShowEmptyImages2() const override { return FShowEmptyImages2; }
    bool GetShowButtons() const override { return FShowButtons; }
    bool GetShowLines() const override { return FShowLines; }
    bool GetShowCheckboxes() const override { return FShowCheckboxes; }
    int32_t GetLineHeight() const override { return FLineHeight; }
    int32_t GetSectionCount() const override;
    bool GetSectionBounds(int32_t SectionIndex, int32_t& Left, int32_t& Right) override;
    void MeasureCell(TClTreeItem* Item, int32_t SectionIndex, TPoint& Size) override;
    void AutoSizeAllColumns() override;
    void SortChildren(TClTreeItem* Parent) override;
    void InvalidateItemPart(TClTreeItem* Item, bool DoCheck, int32_t Left, int32_t Right) override;
    TFont* GetTreeFont() override { return GetFont(); }
    TClHTMLData* CreateHTMLData() override;
    void PrepareHTMLData(TClHTMLData* Data, const WideString& Text) override;
    void DestroyHTMLData(TClHTMLData* Data) override;

    // ----- Focus and selection -----
    // Moves the focus to Item: OnChanging (a veto keeps the focus unless Forced), the view selects
    // Item (OnItemSelectedChange), then OnItemFocused at once or, with Delayed, ChangeDelay ms after the
    // last of a run of changes. True when the focus moved.
    bool DoSetFocusedEx(TClTreeItem* Item, bool Forced, bool Delayed);
    bool GetFireFocusEvents() const { return FFocusEventsMuted == 0 && !FDestroying; }
    // False mutes OnChanging and OnItemFocused, true takes one muting back (calls nest).
    void SetFireFocusEvents(bool Value);
    bool GetSelectionChanged() const { return FSelectionChanged; }
    void SetSelectionChanged(bool Value) { FSelectionChanged = Value; }
    // The selected items in selection order after Prev (nil: the first); single-select: the focused item.
    virtual TClTreeItem* GetNextSelected(TClTreeItem* Prev) const;
    // List becomes the selected items (single-select: the focused item, if any).
    virtual void AllSelected(TClList* List) const;
    // With Order, appends the selected items to List in tree order (List is not cleared).
    void AllSelectedEx(TClList* List, bool Order) const;
    virtual void SelectAll();
    virtual void SelectAllEx(bool IncludeHidden);
    virtual void InvertSelection();
    virtual void InvertSelectionEx(bool IncludeHidden);
    // Deselects every selected item that the filter does not hide.
    virtual void DeselectAll();
    virtual void DeselectAllEx(bool IncludeHidden);
    // Selects the items from From to To, both included (nil stands for the first item).
    virtual void SelectRange(TClTreeItem* From, TClTreeItem* To);
    virtual void SelectRange2(TClTreeItem* From, TClTreeItem* To, bool IncludeCollapsed, bool SelectDisabled);
    virtual void SelectRangeEx(TClTreeItem* From, TClTreeItem* To, bool IncludeHidden);
    virtual void SelectRangeEx2(TClTreeItem* From, TClTreeItem* To, bool IncludeCollapsed,
                                bool SelectDisabled, bool IncludeHidden);
    // Scrolls so that Item is the last full row.
    void EnsureVisibleBottom(TClTreeItem* Item);
    void StartDelayedFocus(TClTreeItem* Item);
    void StopDelayedFocus();
    bool Focused();
    bool CanFocus() override;

    // ----- Rows, positions and layout -----
    int32_t GetTopIndex() const { return FTopIndex; }
    int32_t GetBottomIndex() const { return FBottomIndex; }
    virtual TClTreeItem* GetTopItem() const;
    // Item becomes the top row; nil raises EClTreeError "ClTree item not specified".
    virtual void SetTopItem(TClTreeItem* Item);
    void SetVPosition(int32_t Value);
    void SetHPosition(int32_t Value);
    int32_t GetVisibleRowCount();
    // The row at a position of the view's visible list, in the tree's client coordinates.
    virtual TRect GetItemRectAt(int32_t Index);
    virtual TClTreeItem* GetItemAtY(int32_t Y);
    int32_t IndexInView(TClTreeItem* Item) const;
    // Places the header, the view and the bars.
    void AlignPieces();
    // Decides which bars show and gives them their range, page and position.
    virtual void UpdateScrollBars();
    bool GetVertScrollBarShown() const { return FVScrollShown; }
    // The border into the window's own DC (DrawFlatBorder) or into DC; the tracking flags are those of
    // the flat standard bars.
    void DrawFlatBorder(bool HorzTracking, bool VertTracking);
    void DrawFlatBorderEx(HDC DC, bool HorzTracking, bool VertTracking);
    // The window redraws its frame now (with bsSingle).
    void UpdateFrame();
    // Stores the flag and lets the form hook watch the form's sizing only while it is on.
    void SetDoubleBuffered(bool Value);
    bool GetHorzScrollBarShown() const { return FHScrollShown; }
    // The number of items whose rows have heights of their own.
    int32_t GetOwnHeightCount() const { return FOwnHeightCount; }

    // ----- Line height and measuring -----
    // The row height from the fonts, the images, the indent and the check boxes.
    virtual int32_t DefineLineHeight();
    // True when text was measured (or, in the main column, owner-drawn).
    bool MeasureCellText(TClTreeItem* Item, int32_t SectionIndex, TPoint& Size);
    int32_t MeasureColumnWidth(int32_t SectionIndex, bool VisibleOnly);
    // The side of a check box: the visual style's when one is in effect, else CheckBoxSize.
    int32_t GetCheckBoxSize();

    // ----- Misc -----
    bool IsEditing() const { return FView && FView->IsEditing(); }
    virtual void FullExpand();
    virtual void FullCollapse();
    // Each item's text on a line, indented by its level less one, in ANSI.
    virtual void SaveStringsToStream(TStream* Stream);
    // The drag image of the selected rows (nil with DragImageMode dimNever).
    TDragImageList* GetDragImages() override { return FView ? FView->FillDragImage() : nullptr; }
    virtual void Sort(bool Recursive);

    // ----- Options (defaults in the constructor) -----
    TClFlatBorderType GetActiveBorderType() const { return FActiveBorderType; }
    void SetActiveBorderType(TClFlatBorderType Value);
    TClFlatBorderType GetInactiveBorderType() const { return FInactiveBorderType; }
    void SetInactiveBorderType(TClFlatBorderType Value);
    virtual void SetAdjustMultilineHeight(bool Value);
    bool GetAlwaysKeepFocus() const { return FAlwaysKeepFocus; }
    void SetAlwaysKeepFocus(bool Value) { FAlwaysKeepFocus = Value; }
    bool GetAlwaysKeepSelection() const { return FAlwaysKeepSelection; }
    void SetAlwaysKeepSelection(bool Value) { FAlwaysKeepSelection = Value; }
    bool GetAutoCollapse() const { return FAutoCollapse; }
    void SetAutoCollapse(bool Value) { FAutoCollapse = Value; }
    bool GetAutoLookup() const { return FAutoLookup; }
    void SetAutoLookup(bool Value) { FAutoLookup = Value; }
    bool GetAutoLineHeight() const { return FAutoLineHeight; }
    void SetAutoLineHeight(bool Value);
    bool GetAutoResizeColumns() const { return FAutoResizeColumns; }
    void SetAutoResizeColumns(bool Value) { FAutoResizeColumns = Value; }
    TBitmap* GetBackground() const { return FBackground.get(); }
    void SetBackground(TBitmap* Value);
    TClBkGndType GetBackgroundType() const { return FBackgroundType; }
    void SetBackgroundType(TClBkGndType Value);
    bool GetBarStyle() const { return FBarStyle; }
    void SetBarStyle(bool Value);
    bool GetBarStyleVerticalLines() const { return FBarStyleVerticalLines; }
    void SetBarStyleVerticalLines(bool Value);
    TColor GetBkColor() const { return FBkColor; }
    void SetBkColor(TColor Value);
    TColor GetTextColor() const { return FTextColor; }
    void SetTextColor(TColor Value);
    TClBorderSides GetBorderSides() const { return FBorderSides; }
    void SetBorderSides(TClBorderSides Value);
    TBorderStyle GetBorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle Value);
    int32_t GetChangeDelay() const { return FChangeDelay; }
    void SetChangeDelay(int32_t Value) { FChangeDelay = Value; }
    bool GetChangeStateImage() const { return FChangeStateImage; }
    void SetChangeStateImage(bool Value);
    TBitmap* GetCheckBoxGlyph();
    void SetCheckBoxGlyph(TBitmap* Value);
    TBitmap* GetRadioButtonGlyph();
    void SetRadioButtonGlyph(TBitmap* Value);
    void SetCheckBoxSize(int32_t Value);
    bool GetCustomCheckboxes() const { return FCustomCheckboxes; }
    void SetCustomCheckboxes(bool Value);
    bool GetCustomPlusMinus() const { return FCustomPlusMinus; }
    void SetCustomPlusMinus(bool Value);
    // The cursor and the drag cursor are the view's.
    TCursor GetCursor() const;
    void SetCursor(TCursor Value);
    TCursor GetDragCursor() const;
    void SetDragCursor(TCursor Value);
    TClDblClickMode GetDblClickMode() const { return FDblClickMode; }
    void SetDblClickMode(TClDblClickMode Value);
    int32_t GetDefaultSectionWidth() const { return FHeader->GetDefaultWidth(); }
    void SetDefaultSectionWidth(int32_t Value) { FHeader->SetDefaultWidth(Value); }
    void SetDeselectChildrenOnCollapse(bool Value) { FDeselectChildrenOnCollapse = Value; }
    bool GetDoInplaceEdit() const { return FDoInplaceEdit; }
    virtual void SetCanEdit(bool Value) { FDoInplaceEdit = Value; }
    void SetDoInplaceEdit(bool Value) { SetCanEdit(Value); }
    bool GetDoubleBufferedOnResize() const { return FDoubleBufferedOnResize; }
    void SetDoubleBufferedOnResize(bool Value) { FDoubleBufferedOnResize = Value; }
    bool GetDragAllowed() const { return FDragAllowed; }
    void SetDragAllowed(bool Value) { FDragAllowed = Value; }
    int32_t GetDragExpandDelay() const { return FDragExpandDelay; }
    void SetDragExpandDelay(int32_t Value) { FDragExpandDelay = Value; }
    TDragImgMode GetDragImageMode() const { return FDragImageMode; }
    void SetDragImageMode(TDragImgMode Value) { FDragImageMode = Value; }
    TColor GetDragRectAcceptColor() const { return FDragRectAcceptColor; }
    void SetDragRectAcceptColor(TColor Value);
    TColor GetDragRectDenyColor() const { return FDragRectDenyColor; }
    void SetDragRectDenyColor(TColor Value);
    int32_t GetDragScrollInterval() const { return FDragScrollInterval; }
    void SetDragScrollInterval(int32_t Value) { FDragScrollInterval = Value; }
    TDragTargetDraw GetDragTrgDrawMode() const { return FDragTrgDrawMode; }
    void SetDragTrgDrawMode(TDragTargetDraw Value);
    TClDragType GetDragType() const { return FDragType; }
    void SetDragType(TClDragType Value) { FDragType = Value; }
    bool GetDrawFocusRect() const { return FDrawFocusRect; }
    void SetDrawFocusRect(bool Value);
    bool GetExpandOnDblClick() const { return FExpandOnDblClick; }
    void SetExpandOnDblClick(bool Value);
    bool GetExpandOnDragOver() const { return FExpandOnDragOver; }
    void SetExpandOnDragOver(bool Value) { FExpandOnDragOver = Value; }
    bool GetExplorerEditMode() const { return FExplorerEditMode; }
    void SetExplorerEditMode(bool Value) { FExplorerEditMode = Value; }
    void SetFilteredVisibility(bool Value);
    bool GetFlat() const { return FFlat; }
    void SetFlat(bool Value);
    bool GetFlatFocusedScrollbars() const { return FFlatFocusedScrollbars; }
    void SetFlatFocusedScrollbars(bool Value);
    TColor GetFocusedSelectColor() const { return FFocusedSelectColor; }
    void SetFocusedSelectColor(TColor Value);
    TColor GetFocusedSelectTextColor() const { return FFocusedSelectTextColor; }
    void SetFocusedSelectTextColor(TColor Value);
    TColor GetHideSelectColor() const { return FHideSelectColor; }
    void SetHideSelectColor(TColor Value);
    TColor GetHideSelectTextColor() const { return FHideSelectTextColor; }
    void SetHideSelectTextColor(TColor Value);
    TScrollStyle GetForcedScrollBars() const { return FForcedScrollBars; }
    void SetForcedScrollBars(TScrollStyle Value);
    bool GetFullRowSelect() const { return FFullRowSelect; }
    void SetFullRowSelect(bool Value) { FFullRowSelect = Value; }
    TColor GetGradientStartColor() const { return FGradientStartColor; }
    void SetGradientStartColor(TColor Value);
    TColor GetGradientEndColor() const { return FGradientEndColor; }
    void SetGradientEndColor(TColor Value);
    int32_t GetGradientSteps() const { return FGradientSteps; }
    void SetGradientSteps(int32_t Value);
    bool GetHeaderHotTrack() const { return FHeaderHotTrack; }
    void SetHeaderHotTrack(bool Value);
    bool GetHeaderUseTreeFont() const { return FHeaderUseTreeFont; }
    void SetHeaderUseTreeFont(bool Value);
    TFont* GetHeaderFont() const { return FHeaderFont.get(); }
    void SetHeaderFont(TFont* Value) { FHeaderFont->Assign(Value); }
    // Forwarded to the header.
    TColor GetHeaderActiveFilterColor() const { return FHeader->GetActiveFilterColor(); }
    void SetHeaderActiveFilterColor(TColor Value) { FHeader->SetActiveFilterColor(Value); }
    TColor GetHeaderColor() const { return FHeader->GetColor(); }
    void SetHeaderColor(TColor Value) { FHeader->SetColor(Value); }
    TColor GetHeaderFilterColor() const { return FHeader->GetFilterColor(); }
    void SetHeaderFilterColor(TColor Value) { FHeader->SetFilterColor(Value); }
    bool GetHeaderFlat() const { return FHeader->GetFlat(); }
    void SetHeaderFlat(bool Value) { FHeader->SetFlat(Value); }
    int32_t GetHeaderHeight() const;
    void SetHeaderHeight(int32_t Value);
    TCustomImageList* GetHeaderImages() const { return FHeader->GetImages(); }
    void SetHeaderImages(TCustomImageList* Value) { FHeader->SetImages(Value); }
    bool GetHeaderInvertSortArrows() const { return FHeader->GetInvertSortArrows(); }
    void SetHeaderInvertSortArrows(bool Value) { FHeader->SetInvertSortArrows(Value); }
    TPopupMenu* GetHeaderPopupMenu() const { return FHeader->GetPopupMenu(); }
    void SetHeaderPopupMenu(TPopupMenu* Value) { FHeader->SetPopupMenu(Value); }
    TClHeaderSections* GetHeaderSections() const { return FHeader->GetSections(); }
    void SetHeaderSections(TClHeaderSections* Value);
    bool GetHeaderWrapCaptions() const { return FHeader->GetWrapCaptions(); }
    void SetHeaderWrapCaptions(bool Value) { FHeader->SetWrapCaptions(Value); }
    bool GetDraggableSections() const { return FHeader->GetAllowDrag(); }
    void SetDraggableSections(bool Value) { FHeader->SetAllowDrag(Value); }
    bool GetLockHeaderHeight() const { return FHeader->GetLockHeight(); }
    void SetLockHeaderHeight(bool Value) { FHeader->SetLockHeight(Value); }
    bool GetMoveColumnOnDrag() const { return FHeader->GetMoveOnDrag(); }
    void SetMoveColumnOnDrag(bool Value) { FHeader->SetMoveOnDrag(Value); }
    bool GetStickyHeaderSections() const { return FHeader->GetStickySections(); }
    void SetStickyHeaderSections(bool Value) { FHeader->SetStickySections(Value); }
    bool GetHideFocusRect() const { return FHideFocusRect; }
    void SetHideFocusRect(bool Value);
    bool GetHideSelection() const { return FHideSelection; }
    void SetHideSelection(bool Value);
    bool GetHideHintOnMove() const { return FHideHintOnMove; }
    void SetHideHintOnMove(bool Value) { FHideHintOnMove = Value; }
    bool GetHideHintOnTimer() const { return FHideHintOnTimer; }
    void SetHideHintOnTimer(bool Value) { FHideHintOnTimer = Value; }
    bool GetHideHorzScrollBar() const { return FHideHorzScrollBar; }
    void SetHideHorzScrollBar(bool Value);
    bool GetHideVertScrollBar() const { return FHideVertScrollBar; }
    void SetHideVertScrollBar(bool Value);
    TClHintType GetHintType() const { return FHintType; }
    void SetHintType(TClHintType Value) { FHintType = Value; }
    bool GetHorizontalLines() const { return FHorizontalLines; }
    void SetHorizontalLines(bool Value);
    bool GetVerticalLines() const { return FVerticalLines; }
    void SetVerticalLines(bool Value);
    bool GetVerticalLinesLong() const { return FVerticalLinesLong; }
    void SetVerticalLinesLong(bool Value);
    TColor GetHorzDivLinesColor() const { return FHorzDivLinesColor; }
    void SetHorzDivLinesColor(TColor Value);
    TColor GetVertDivLinesColor() const { return FVertDivLinesColor; }
    void SetVertDivLinesColor(TColor Value);
    bool GetIgnoreEnabled() const { return FIgnoreEnabled; }
    void SetIgnoreEnabled(bool Value) { FIgnoreEnabled = Value; }
    TCustomImageList* GetImages() const { return FImages; }
    void SetImages(TCustomImageList* Value);
    TCustomImageList* GetImages2() const { return FImages2; }
    void SetImages2(TCustomImageList* Value);
    bool GetIncrementalSearch() const { return FIncrementalSearch; }
    void SetIncrementalSearch(bool Value) { FIncrementalSearch = Value; }
    int32_t GetIncrementalSearchTimeout() const { return FIncrementalSearchTimeout; }
    void SetIncrementalSearchTimeout(int32_t Value) { FIncrementalSearchTimeout = Value; }
    int32_t GetInplaceEditorDelay() const { return FInplaceEditorDelay; }
    void SetInplaceEditorDelay(int32_t Value) { FInplaceEditorDelay = Value; }
    int32_t GetItemIndent() const { return FItemIndent; }
    void SetItemIndent(int32_t Value);
    void SetKeepSelectionWithinLevel(bool Value) { FKeepSelectionWithinLevel = Value; }
    TBitmap* GetLeafPicture();
    void SetLeafPicture(TBitmap* Value);
    TBitmap* GetMinusPicture();
    void SetMinusPicture(TBitmap* Value);
    TBitmap* GetPlusPicture();
    void SetPlusPicture(TBitmap* Value);
    int32_t GetLeftPosition() const { return FLeftPosition; }
    void SetLeftPosition(int32_t Value) { SetHPosition(Value); }
    TColor GetLineBorderActiveColor() const { return FLineBorderActiveColor; }
    void SetLineBorderActiveColor(TColor Value);
    TColor GetLineBorderInactiveColor() const { return FLineBorderInactiveColor; }
    void SetLineBorderInactiveColor(TColor Value);
    // Ignored while AutoLineHeight is on; 0 (or below) stands for DefineLineHeight.
    void SetLineHeight(int32_t Value);
    TColor GetLineHintColor() const { return FLineHintColor; }
    void SetLineHintColor(TColor Value) { FLineHintColor = Value; }
    THintModes GetLineHintMode() const { return FLineHintMode; }
    void SetLineHintMode(THintModes Value) { FLineHintMode = Value; }
    int32_t GetLineHintTimeout() const { return FLineHintTimeout; }
    void SetLineHintTimeout(int32_t Value) { FLineHintTimeout = Value; }
    TLineHintType GetLineHintType() const { return FLineHintType; }
    void SetLineHintType(TLineHintType Value) { FLineHintType = Value; }
    TColor GetLinesColor() const { return FLinesColor; }
    void SetLinesColor(TColor Value);
    TPenStyle GetLinesStyle() const { return FLinesStyle; }
    void SetLinesStyle(TPenStyle Value);
    TColor GetLinkColor() const { return FLinkColor; }
    virtual void SetLinkColor(TColor Value);
    TCursor GetLinkCursor() const { return FLinkCursor; }
    void SetLinkCursor(TCursor Value) { FLinkCursor = Value; }
    TFontStyles GetLinkStyle() const { return FLinkStyle; }
    virtual void SetLinkStyle(TFontStyles Value);
    TClFieldType GetMainTextType() const { return FMainTextType; }
    void SetMainTextType(TClFieldType Value) { FMainTextType = Value; }
    void SetMainTreeColumn(int32_t Value);
    bool GetMouseFrameSelect() const { return FMouseFrameSelect; }
    void SetMouseFrameSelect(bool Value) { FMouseFrameSelect = Value; }
    bool GetMouseFrameVisible() const { return FMouseFrameVisible; }
    void SetMouseFrameVisible(bool Value) { FMouseFrameVisible = Value; }
    void SetMoveFocusOnCollapse(bool Value) { FMoveFocusOnCollapse = Value; }
    void SetMultiSelect(bool Value);
    int32_t GetMultiSelectLevel() const { return FMultiSelectLevel; }
    void SetMultiSelectLevel(int32_t Value);
    bool GetNoBlendSelected() const { return FNoBlendSelected; }
    void SetNoBlendSelected(bool Value);
    bool GetOwnerDrawByColumn() const { return FOwnerDrawByColumn; }
    void SetOwnerDrawByColumn(bool Value);
    const WideString& GetOwnerDrawMask() const { return FOwnerDrawMask; }
    void SetOwnerDrawMask(const WideString& Value);
    char GetPathSeparator() const { return FPathSeparator; }
    void SetPathSeparator(char Value) { FPathSeparator = Value; }
    bool GetPlusMinusTransparent() const { return FPlusMinusTransparent; }
    void SetPlusMinusTransparent(bool Value);
    bool GetQuickEditMode() const { return FQuickEditMode; }
    void SetQuickEditMode(bool Value) { FQuickEditMode = Value; }
    bool GetRightAlignedText() const { return FRightAlignedText; }
    void SetRightAlignedText(bool Value);
    bool GetRightAlignedTree() const { return FRightAlignedTree; }
    void SetRightAlignedTree(bool Value);
    bool GetRightClickSelect() const { return FRightClickSelect; }
    void SetRightClickSelect(bool Value) { FRightClickSelect = Value; }
    bool GetRowHotTrack() const { return FRowHotTrack; }
    void SetRowHotTrack(bool Value);
    bool GetRowSelect() const { return FRowSelect; }
    void SetRowSelect(bool Value);
    bool GetScrollBackground() const { return FScrollBackground; }
    void SetScrollBackground(bool Value) { FScrollBackground = Value; }
    bool GetScrollbarOpposite() const { return FScrollbarOpposite; }
    void SetScrollbarOpposite(bool Value);
    bool GetScrollTracking() const { return FScrollTracking; }
    void SetScrollTracking(bool Value) { FScrollTracking = Value; }
    int32_t GetSelectColumn() const { return FSelectColumn; }
    void SetSelectColumn(int32_t Value);
    TSTSelModes GetSelectionMode() const { return FSelectionMode; }
    void SetSelectionMode(TSTSelModes Value) { FSelectionMode = Value; }
    void SetShowButtons(bool Value);
    void SetShowLines(bool Value);
    void SetShowImages(bool Value);
    bool GetShowRoot() const { return FShowRoot; }
    void SetShowRoot(bool Value);
    void SetShowRootButtons(bool Value);
    void SetShowCheckboxes(bool Value);
    // ShowColumns: the header with its columns (ignored while the header has no sections).
    virtual void SetShowHeader(bool Value);
    void SetShowColumns(bool Value) { SetShowHeader(Value); }
    void SetShowEmptyImages(bool Value);
    void SetShowEmptyImages2(bool Value);
    bool GetShowLeafButton() const { return FShowLeafButton; }
    void SetShowLeafButton(bool Value);
    TSortDirs GetSortDir() const { return FSortDir; }
    void SetSortDir(TSortDirs Value) { FSortDir = Value; }
    void SetSortMode(TSortModes Value) { FSortMode = Value; }
    void SetSortSection(int32_t Value) { FSortSection = Value; }
    TSortTypes GetSortType() const { return FSortType; }
    void SetSortType(TSortTypes Value) { FSortType = Value; }
    bool GetSortUseCase() const { return FSortUseCase; }
    void SetSortUseCase(bool Value) { FSortUseCase = Value; }
    const AnsiString& GetStoragePath() const { return FStoragePath; }
    void SetStoragePath(const AnsiString& Value) { FStoragePath = Value; }
    bool GetStripedItems() const { return FStripedItems; }
    void SetStripedItems(bool Value);
    TColor GetStripedEvenColor() const { return FStripedEvenColor; }
    void SetStripedEvenColor(TColor Value);
    TColor GetStripedOddColor() const { return FStripedOddColor; }
    void SetStripedOddColor(TColor Value);
    TColor GetTrackColor() const { return FTrackColor; }
    void SetTrackColor(TColor Value);
    bool GetTracking() const { return FTracking; }
    void SetTracking(bool Value) { FTracking = Value; }
    bool GetUnderlineTracked() const { return FUnderlineTracked; }
    void SetUnderlineTracked(bool Value);
    bool GetUseCustomScrollBars() const { return FUseCustomScrollBars; }
    void SetUseCustomScrollBars(bool Value);
    bool GetUseSystemHintColors() const { return FUseSystemHintColors; }
    void SetUseSystemHintColors(bool Value) { FUseSystemHintColors = Value; }
    void SetUseXPThemes(bool Value) override;
    void SetVirtualityLevel(TVirtualityLevel Value);

    // ----- Events -----
    const TClTreeChangingEvent& GetOnChanging() const { return FOnChanging; }
    void SetOnChanging(TClTreeChangingEvent Value) { FOnChanging = std::move(Value); }
    const TNotifyEvent& GetOnItemFocused() const { return FOnItemFocused; }
    void SetOnItemFocused(TNotifyEvent Value) { FOnItemFocused = std::move(Value); }
    const TItemSelChangeEvent& GetOnItemSelectedChange() const { return FOnItemSelectedChange; }
    void SetOnItemSelectedChange(TItemSelChangeEvent Value) { FOnItemSelectedChange = std::move(Value); }
    const TNotifyEvent& GetOnAfterSelectionChange() const { return FOnAfterSelectionChange; }
    void SetOnAfterSelectionChange(TNotifyEvent Value) { FOnAfterSelectionChange = std::move(Value); }
    const TClTreeItemChangeEvent& GetOnItemChange() const { return FOnItemChange; }
    void SetOnItemChange(TClTreeItemChangeEvent Value) { FOnItemChange = std::move(Value); }
    const TClTreeItemEvent& GetOnItemDeletion() const { return FOnItemDeletion; }
    void SetOnItemDeletion(TClTreeItemEvent Value) { FOnItemDeletion = std::move(Value); }
    const TClTreeItemEvent& GetOnItemExpand() const { return FOnItemExpand; }
    void SetOnItemExpand(TClTreeItemEvent Value) { FOnItemExpand = std::move(Value); }
    const TClTreeItemEvent& GetOnItemCollapse() const { return FOnItemCollapse; }
    void SetOnItemCollapse(TClTreeItemEvent Value) { FOnItemCollapse = std::move(Value); }
    const TClTreeItemExpandingEvent& GetOnItemExpanding() const { return FOnItemExpanding; }
    void SetOnItemExpanding(TClTreeItemExpandingEvent Value) { FOnItemExpanding = std::move(Value); }
    const TClTreeItemExpandingEvent& GetOnItemCollapsing() const { return FOnItemCollapsing; }
    void SetOnItemCollapsing(TClTreeItemExpandingEvent Value) { FOnItemCollapsing = std::move(Value); }
    const TClTreeItemEvent& GetOnItemChecked() const { return FOnItemChecked; }
    void SetOnItemChecked(TClTreeItemEvent Value) { FOnItemChecked = std::move(Value); }
    const TClTreeItemPictureEvent& GetOnItemPicDraw() const { return FOnItemPicDraw; }
    void SetOnItemPicDraw(TClTreeItemPictureEvent Value) { FOnItemPicDraw = std::move(Value); }
    const TClTreeItemPictureEvent& GetOnItemPicDraw2() const { return FOnItemPicDraw2; }
    void SetOnItemPicDraw2(TClTreeItemPictureEvent Value) { FOnItemPicDraw2 = std::move(Value); }
    const TClTreeCompareEvent& GetOnCompareItems() const { return FOnCompareItems; }
    void SetOnCompareItems(TClTreeCompareEvent Value) { FOnCompareItems = std::move(Value); }
    const TClMeasureItemPartEvent& GetOnMeasureItemPart() const { return FOnMeasureItemPart; }
    void SetOnMeasureItemPart(TClMeasureItemPartEvent Value) { FOnMeasureItemPart = std::move(Value); }
    const TClVirtualTextNeededEvent& GetOnVirtualTextNeeded() const { return FOnVirtualTextNeeded; }
    void SetOnVirtualTextNeeded(TClVirtualTextNeededEvent Value) { FOnVirtualTextNeeded = std::move(Value); }
    const TClVirtualHintNeededEvent& GetOnVirtualHintNeeded() const { return FOnVirtualHintNeeded; }
    void SetOnVirtualHintNeeded(TClVirtualHintNeededEvent Value) { FOnVirtualHintNeeded = std::move(Value); }
    const TClVirtualStyleNeededEvent& GetOnVirtualStyleNeeded() const { return FOnVirtualStyleNeeded; }
    void SetOnVirtualStyleNeeded(TClVirtualStyleNeededEvent Value) {
        FOnVirtualStyleNeeded = std::move(Value);
    }
    const TClTreeScrollEvent& GetOnScroll() const { return FOnScroll; }
    void SetOnScroll(TClTreeScrollEvent Value) { FOnScroll = std::move(Value); }
    const TNotifyEvent& GetOnSortBegin() const { return FOnSortBegin; }
    void SetOnSortBegin(TNotifyEvent Value) { FOnSortBegin = std::move(Value); }
    const TNotifyEvent& GetOnSortEnd() const { return FOnSortEnd; }
    void SetOnSortEnd(TNotifyEvent Value) { FOnSortEnd = std::move(Value); }
    const TClTreeItemDrawEvent& GetOnItemDraw() const { return FOnItemDraw; }
    void SetOnItemDraw(TClTreeItemDrawEvent Value) { FOnItemDraw = std::move(Value); }
    const TClTreeItemPostDrawEvent& GetOnItemPostDraw() const { return FOnItemPostDraw; }
    void SetOnItemPostDraw(TClTreeItemPostDrawEvent Value) { FOnItemPostDraw = std::move(Value); }
    const TClTreeShowLineHintEvent& GetOnShowLineHint() const { return FOnShowLineHint; }
    void SetOnShowLineHint(TClTreeShowLineHintEvent Value) { FOnShowLineHint = std::move(Value); }
    const TClTreeHotTrackEvent& GetOnHotTrack() const { return FOnHotTrack; }
    void SetOnHotTrack(TClTreeHotTrackEvent Value) { FOnHotTrack = std::move(Value); }
    const TClTreeLinkClickEvent& GetOnLinkClick() const { return FOnLinkClick; }
    void SetOnLinkClick(TClTreeLinkClickEvent Value) { FOnLinkClick = std::move(Value); }
    const TClTreeImageNeededEvent& GetOnHTMLImageNeeded() const { return FOnHTMLImageNeeded; }
    void SetOnHTMLImageNeeded(TClTreeImageNeededEvent Value) { FOnHTMLImageNeeded = std::move(Value); }
    const TClScrollDrawPartEvent& GetOnHorzScrollDrawPart() const { return FOnHorzScrollDrawPart; }
    void SetOnHorzScrollDrawPart(TClScrollDrawPartEvent Value) { FOnHorzScrollDrawPart = std::move(Value); }
    const TClScrollDrawPartEvent& GetOnVertScrollDrawPart() const { return FOnVertScrollDrawPart; }
    void SetOnVertScrollDrawPart(TClScrollDrawPartEvent Value) { FOnVertScrollDrawPart = std::move(Value); }
    const TClScrollHintNeededEvent& GetOnHorzScrollHintNeeded() const { return FOnHorzScrollHintNeeded; }
    void SetOnHorzScrollHintNeeded(TClScrollHintNeededEvent Value) {
        FOnHorzScrollHintNeeded = std::move(Value);
    }
    const TClScrollHintNeededEvent& GetOnVertScrollHintNeeded() const { return FOnVertScrollHintNeeded; }
    void SetOnVertScrollHintNeeded(TClScrollHintNeededEvent Value) {
        FOnVertScrollHintNeeded = std::move(Value);
    }
    const TNotifyEvent& GetOnHeaderResize() const { return FOnHeaderResize; }
    void SetOnHeaderResize(TNotifyEvent Value) { FOnHeaderResize = std::move(Value); }
    const TClSectionIndexEvent& GetOnHeaderColumnClick() const { return FOnHeaderColumnClick; }
    void SetOnHeaderColumnClick(TClSectionIndexEvent Value) { FOnHeaderColumnClick = std::move(Value); }
    const TClSectionIndexEvent& GetOnHeaderColumnResize() const { return FOnHeaderColumnResize; }
    void SetOnHeaderColumnResize(TClSectionIndexEvent Value) { FOnHeaderColumnResize = std::move(Value); }
    const TClSectionIndexEvent& GetOnHeaderSectionAutoSize() const { return FOnHeaderSectionAutoSize; }
    void SetOnHeaderSectionAutoSize(TClSectionIndexEvent Value) {
        FOnHeaderSectionAutoSize = std::move(Value);
    }
    const TClSectionIndexEvent& GetOnHeaderSectionFilterCall() const { return FOnHeaderSectionFilterCall; }
    void SetOnHeaderSectionFilterCall(TClSectionIndexEvent Value) {
        FOnHeaderSectionFilterCall = std::move(Value);
    }
    const TClHeaderColumnDrawEvent& GetOnHeaderColumnDraw() const { return FOnHeaderColumnDraw; }
    void SetOnHeaderColumnDraw(TClHeaderColumnDrawEvent Value) { FOnHeaderColumnDraw = std::move(Value); }
    const TClHeaderColumnMoveEvent& GetOnHeaderColumnMove() const { return FOnHeaderColumnMove; }
    void SetOnHeaderColumnMove(TClHeaderColumnMoveEvent Value) { FOnHeaderColumnMove = std::move(Value); }
    const TClHeaderLookupEvent& GetOnHeaderLookup() const { return FOnHeaderLookup; }
    void SetOnHeaderLookup(TClHeaderLookupEvent Value) { FOnHeaderLookup = std::move(Value); }
    const TClHeaderLookupDoneEvent& GetOnHeaderLookupDone() const { return FOnHeaderLookupDone; }
    void SetOnHeaderLookupDone(TClHeaderLookupDoneEvent Value) { FOnHeaderLookupDone = std::move(Value); }
    const TClHeaderSectionEvent& GetOnHeaderSectionExpand() const { return FOnHeaderSectionExpand; }
    void SetOnHeaderSectionExpand(TClHeaderSectionEvent Value) { FOnHeaderSectionExpand = std::move(Value); }
    const TClHeaderSectionEvent& GetOnHeaderSectionCollapse() const { return FOnHeaderSectionCollapse; }
    void SetOnHeaderSectionCollapse(TClHeaderSectionEvent Value) {
        FOnHeaderSectionCollapse = std::move(Value);
    }
    const TClHeaderSectionMeasureEvent& GetOnHeaderSectionMeasure() const { return FOnHeaderSectionMeasure; }
    void SetOnHeaderSectionMeasure(TClHeaderSectionMeasureEvent Value) {
        FOnHeaderSectionMeasure = std::move(Value);
    }
    const TMouseEvent& GetOnHeaderMouseDown() const { return FOnHeaderMouseDown; }
    void SetOnHeaderMouseDown(TMouseEvent Value) { FOnHeaderMouseDown = std::move(Value); }
    const TEndDragEvent& GetOnViewEndDrag() const { return FOnViewEndDrag; }
    void SetOnViewEndDrag(TEndDragEvent Value) { FOnViewEndDrag = std::move(Value); }
    const TClTreeFilterEvent& GetOnApplyVisFilter() const { return FOnApplyVisFilter; }
    void SetOnApplyVisFilter(TClTreeFilterEvent Value) { FOnApplyVisFilter = std::move(Value); }
    const TClScrollHitTestEvent& GetOnVertScrollHitTest() const { return FOnVertScrollHitTest; }
    void SetOnVertScrollHitTest(TClScrollHitTestEvent Value) { FOnVertScrollHitTest = std::move(Value); }
    const TClScrollHitTestEvent& GetOnHorzScrollHitTest() const { return FOnHorzScrollHitTest; }
    void SetOnHorzScrollHitTest(TClScrollHitTestEvent Value) { FOnHorzScrollHitTest = std::move(Value); }

    // ----- Triggers (a subclass may react without a handler) -----
    virtual void DoChanging(TClTreeItem* Item, bool& AllowChange);
    virtual void DoAfterSelectionChange();
    virtual void DoItemChecked(TClTreeItem* Item);
    virtual void DoCompareItems(TClTreeItem* Item1, TClTreeItem* Item2, int32_t& Res);
    // The item's image index as OnItemPicDraw (OnItemPicDraw2) leaves it.
    virtual int32_t DoGetPicture(TClTreeItem* Item);
    virtual int32_t DoGetPicture2(TClTreeItem* Item);
    virtual void TriggerMeasureItemPartEvent(TClTreeItem* Item, int32_t PartIndex, TPoint& Size);
    virtual void TriggerVirtualStyleNeeded(TClTreeItem* Item, int32_t SectionIndex, TClCellStyle* Style);
    virtual void TriggerImageNeededEvent(TObject* Sender, const WideString& Src, TBitmap*& Image);
    virtual void TriggerScrollEvent(TScrollBarKind ScrollBarKind, int32_t ScrollCode);
    // OnHotTrack: the hot-tracked row moved from OldItem to NewItem (either may be nil).
    virtual void TriggerHotTrackEvent(TClTreeItem* OldItem, TClTreeItem* NewItem);
    // OnLinkClick: a link of an HTML text was clicked.
    virtual void TriggerLinkClickEvent(const WideString& HRef);
    virtual void TriggerSortBegin();
    virtual void TriggerSortEnd();
    // OnItemDraw: an owner-drawn cell (SectionIndex: the header section's index).
    virtual void DoItemDraw(TClTreeItem* Item, TCanvas* Surface, const TRect& R, int32_t SectionIndex);
    // OnItemPostDraw: a row is painted; DrawFocusRect says whether its focus rectangle follows.
    virtual void TriggerItemPostDrawEvent(TCanvas* Canvas, TClTreeItem* Item, const TRect& ItemRect,
                                          bool& DrawFocusRect);
    // OnShowLineHint: a line hint is about to show Text; the handler may change it or stop the hint.
    virtual void DoShowHint(TClTreeItem* Item, TClHeaderSection* Section, WideString& Text,
                            THintWindow* HintWindow, TPoint MousePos, bool& DoShowHint);
    // Relays of the view's events, with the tree as Sender and positions in tree coordinates.
    void ClickTransfer(TObject* Sender);
    void DblClickTransfer(TObject* Sender);
    void EnterTransfer(TObject* Sender);
    void ExitTransfer(TObject* Sender);
    void KeyDownTransfer(TObject* Sender, uint16_t& Key, TShiftState Shift);
    void KeyPressTransfer(TObject* Sender, char& Key);
    void KeyUpTransfer(TObject* Sender, uint16_t& Key, TShiftState Shift);
    void MouseDownTransfer(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void MouseMoveTransfer(TObject* Sender, TShiftState Shift, int X, int Y);
    void MouseUpTransfer(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void DropTransfer(TObject* Sender, TObject* Source, int X, int Y);
    void OverTransfer(TObject* Sender, TObject* Source, int X, int Y, TDragState State, bool& Accept);
    void DragTransfer(TObject* Sender, TObject* Target, int X, int Y);
    void StartDragTransfer(TObject* Sender, TDragObject*& DragObject);
    void MouseWheelTransfer(TObject* Sender, TShiftState Shift, int WheelDelta, TPoint MousePos,
                            bool& Handled);
    void MouseWheelDownTransfer(TObject* Sender, TShiftState Shift, TPoint MousePos, bool& Handled);
    void MouseWheelUpTransfer(TObject* Sender, TShiftState Shift, TPoint MousePos, bool& Handled);
    // Relays of the bars' events, with the tree as Sender.
    void HorzScrollDrawPartTransfer(TObject* Sender, TCanvas* Canvas, TRect R, TClScrollBarPart Part,
                                    bool Enabled, bool Focused, bool Pressed, bool& DefaultDraw);
    void VertScrollDrawPartTransfer(TObject* Sender, TCanvas* Canvas, TRect R, TClScrollBarPart Part,
                                    bool Enabled, bool Focused, bool Pressed, bool& DefaultDraw);
    void HorzScrollHintNeededTransfer(TObject* Sender, int32_t TrackPosition, WideString& Hint);
    void VertScrollHintNeededTransfer(TObject* Sender, int32_t TrackPosition, WideString& Hint);
    void VertScrollHitTestTransfer(TObject* Sender, int32_t X, int32_t Y, TClScrollBarPart& Part,
                                   bool& DefaultTest);
    void HorzScrollHitTestTransfer(TObject* Sender, int32_t X, int32_t Y, TClScrollBarPart& Part,
                                   bool& DefaultTest);
    // The vertical bar's track hint: OnVertScrollHintNeeded, else the text of the row at TrackPosition
    // in the sort column.
    void VertScrollHintNeededHandler(TObject* Sender, int32_t TrackPosition, WideString& Hint);
    // Relays of the header's events (the header's draw event keeps the header as Sender).
    virtual void DoHeaderDraw(TObject* Sender, TCanvas* Canvas, TClHeaderSection* Section, TRect R,
                              bool Pressed);
    void HeaderResizeTransfer(TObject* Sender);
    virtual void DoOnColumnResize(int32_t SectionIndex);
    virtual void DoColumnClick(int32_t SectionIndex);
    void SectionAutoSizeTransfer(TObject* Sender, TClHeaderSection* Section);
    void SectionFilterCallTransfer(TObject* Sender, TClHeaderSection* Section);
    virtual void TriggerHeaderColumnMoveEvent(TClHeaderSection* Section, int32_t OldPos, int32_t NewPos);
    virtual void TriggerHeaderLookupEvent(TClHeaderSection* Section, AnsiString& Text);
    virtual void TriggerHeaderLookupDoneEvent(TClHeaderSection* Section, const AnsiString& Text,
                                              bool Accepted);
    virtual void TriggerHeaderSectionExpandEvent(TClHeaderSection* Section);
    virtual void TriggerHeaderSectionCollapseEvent(TClHeaderSection* Section);
    virtual void MeasureSectionTransfer(TObject* Sender, TClHeaderSection* Section, TPoint& Size);
    void DoHeaderMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void TriggerApplyVisFilterEvent(TClTreeItem* Item, bool& Hidden);

protected:
    friend class TClTreeView;
    virtual TClTreeItems* CreateItems();
    virtual TClTreeItems* CreateItemsExt(TClTreeItemClass ItemClass);
    virtual TClTreeView* CreateView();
    virtual TClHeader* CreateHeader();
    WideString GetThemedClassName() override { return u"TREEVIEW"; }
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void CreateParams(TCreateParams& Params) override;
    void CreateWindowHandle(const TCreateParams& Params) override;
    void CreateWnd() override;
    void AlignControls(TControl* AControl, TRect& Rect) override;
    void Resize() override;
    void Paint() override;
    void DoEnter() override;
    void DoExit() override;
    void OnDelayTimer(TObject* Sender);
    void ImageListChange(TObject* Sender);
    void BackgroundChange(TObject* Sender);
    void HeaderFontChanged(TObject* Sender);
    void OnSignChange(TObject* Sender);
    void OnCheckSignChange(TObject* Sender);
    void SBChanged(TObject* Sender);
    void ScrollBarMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    // Applies a new DefineLineHeight when AutoLineHeight is on (Smaller: a lower height also repaints
    // the whole client); true when it changed.
    bool ApplyLineHeight(bool WholeClientWhenSmaller);
    // Opens a bracket, records Changes and closes it.
    void Change(TClTreeChanges Changes);
    // The horizontal range is stale (when ShowColumns is off).
    void StaleHRange();
    // Every HTML item renders its texts again.
    void ReRenderAllHTMLItems();
    // Deselects one item of the selection (bits, flag, view, event, repaint) without touching the list.
    void DeselectOne(TClTreeItem* Item);
    // The shared walk of the select-all and invert operations.
    void WalkSelection(bool Invert, bool SkipHidden, bool SkipCollapsed);
    void WalkRange(TClTreeItem* From, TClTreeItem* To, bool IncludeCollapsed, bool SelectDisabled,
                   bool SkipHidden);
    void RefocusAndSelect();
    // Room in the selection list for More further items.
    void ReserveSelection(int32_t More);

    void WMSize(TMessage& Message);
    void WMSetFocus(TMessage& Message);
    void WMKillFocus(TMessage& Message);
    void WMEraseBkgnd(TMessage& Message);
    void WMSysColorChange(TMessage& Message);
    void WMUpdateSBFrame(TMessage& Message);
    void WMVScroll(TMessage& Message);
    void WMHScroll(TMessage& Message);
    void CMEnabledChanged(TMessage& Message);
    void CMFontChanged(TMessage& Message);
    void CMColorChanged(TMessage& Message);
    void CMCtl3DChanged(TMessage& Message);
    void CMMouseEnter(TMessage& Message);
    void CMMouseLeave(TMessage& Message);
    void WMMouseMove(TWMMouse& Message);
    void WMNCCalcSize(TWMNCCalcSize& Message);
    void WMNCHitTest(TMessage& Message);
    void WMNCPaint(TMessage& Message);
    void WMEnable(TMessage& Message);
    void WMThemeChanged(TMessage& Message);
    void WMWindowPosChanged(TMessage& Message);
    void IFMRepaintChildren(TMessage& Message);
    void IFMCanPaintBkgnd(TMessage& Message);
    // The form hook's handler: notes while the form is being sized or moved.
    void OnBeforeHook(TObject* Sender, TMessage& Message, bool& Handled);

private:
    void Construct(TClTreeItemClass ItemClass);
    void FinishUpdate();
    bool HiddenByFilter(const TClTreeItem* Item) const;
    void ScrollToRow(TClTreeItem* Item, bool AtBottom);
    TBitmap* LazyBitmap(std::unique_ptr<TBitmap>& Bitmap, void (TCustomClTree::*Handler)(TObject*));
    // The canvas that cells are measured on (a memory canvas: measuring needs no window).
    TCanvas* MeasureCanvas();
    // The one style that virtual mode fills for each use.
    TClCellStyle* VirtualStyle(TClTreeItem* Item, int32_t SectionIndex);
    // The border shows the active type: the view has the focus or the mouse is over the tree.
    bool BorderActive();
    // The shown bars as a scroll style.
    TScrollStyle ShownScrollStyle() const;
    // The drop target is drawn again when it shows the accept and deny colours.
    void DropColourChanged();
    // The gradient background is made again.
    void GradientChanged();
    // Auto-sizing waits for the end of the open bracket; true when one is open.
    bool AutoSizeLater();
    // The view repaints, when it has a window.
    void InvalidateView();
    // Images or Images2 := Value through the change link (Going: the old list is being destroyed).
    void SetImageList(TCustomImageList*& Field, TCustomImageList* Value, bool SizeMainColumn, bool Going);

    // Parts.
    std::unique_ptr<TClTreeItems> FItems;
    TClTreeView* FView = nullptr;
    TClHeader* FHeader = nullptr;
    TClScrollBar* FHScrollBar = nullptr;
    TClScrollBar* FVScrollBar = nullptr;
    std::unique_ptr<TClScrollBarStyles> FHorzScrollBarStyles;
    std::unique_ptr<TClScrollBarStyles> FVertScrollBarStyles;
    std::unique_ptr<TClList> FSelectedList;
    std::unique_ptr<TChangeLink> FImageChangeLink;
    std::unique_ptr<TBitmap> FBackground;
    std::unique_ptr<TFont> FHeaderFont;
    std::unique_ptr<TTimer> FDelayTimer;
    std::unique_ptr<TClHTMLRender> FRender;
    std::unique_ptr<TBitmap> FPlusPicture;
    std::unique_ptr<TBitmap> FMinusPicture;
    std::unique_ptr<TBitmap> FLeafPicture;
    std::unique_ptr<TBitmap> FCheckBoxGlyph;
    std::unique_ptr<TBitmap> FRadioButtonGlyph;
    std::unique_ptr<TBitmap> FMeasureBitmap;
    std::unique_ptr<TClCellStyle> FVirtualStyle;
    // Watches the parent form for its sizing (bound at the first frame painting).
    std::unique_ptr<TClHook> FFormHook;

    // State.
    int32_t FUpdateCount = 0;
    bool FUpdatePending = false;
    bool FSortPending = false;
    bool FFinishing = false;
    bool FAligning = false;
    bool FFrameMessagePosted = false;
    bool FVScrollShown = false;
    bool FHScrollShown = false;
    int32_t FTopIndex = 0;
    int32_t FBottomIndex = 0;
    int32_t FTotalVisCount = 0;
    int32_t FOwnHeightCount = 0;
    int32_t FLayoutHeaderHeight = 0;
    bool FAutoSizePending = false;
    bool FAutoSizing = false;
    int32_t FFocusEventsMuted = 0;
    bool FSelectionChanged = false;
    int32_t FLoadedHeaderHeight = -1;
    bool FMouseInside = false;
    bool FFormSizing = false;
    TCursor FLastCursor = crArrow;
    int32_t FCheckBoxSize = 15;
    int32_t FClearingCount = 0;
    bool FDestroying = false;
    bool FSorting = false;
    TClTreeItem* FDelayedItem = nullptr;

    // Options.
    TClFlatBorderType FActiveBorderType = fbtSunken;
    TClFlatBorderType FInactiveBorderType = fbtSunkenOuter;
    bool FAdjustMultilineHeight = true;
    bool FAlwaysKeepFocus = false;
    bool FAlwaysKeepSelection = true;
    bool FAutoCollapse = false;
    bool FAutoExpand = false;
    bool FAutoLookup = false;
    bool FAutoLineHeight = true;
    bool FAutoResizeColumns = true;
    TClBkGndType FBackgroundType = bgtColorFill;
    bool FBarStyle = false;
    bool FBarStyleVerticalLines = false;
    TColor FBkColor = clWindow;
    TColor FTextColor = clWindowText;
    TClBorderSides FBorderSides{ebsLeft, ebsRight, ebsTop, ebsBottom};
    TBorderStyle FBorderStyle = bsSingle;
    int32_t FChangeDelay = 500;
    bool FChangeStateImage = false;
    bool FCustomCheckboxes = false;
    bool FCustomPlusMinus = false;
    TClDblClickMode FDblClickMode = dcmExpand;
    bool FDeselectChildrenOnCollapse = false;
    bool FDoInplaceEdit = true;
    bool FDoubleBufferedOnResize = true;
    bool FDragAllowed = false;
    int32_t FDragExpandDelay = 500;
    TDragImgMode FDragImageMode = dimNever;
    TColor FDragRectAcceptColor = clGreen;
    TColor FDragRectDenyColor = clRed;
    int32_t FDragScrollInterval = 100;
    TDragTargetDraw FDragTrgDrawMode = SelColorRect;
    TClDragType FDragType = dtDelphi;
    bool FDrawFocusRect = true;
    bool FExpandOnDblClick = true;
    bool FExpandOnDragOver = false;
    bool FExplorerEditMode = false;
    bool FFilteredVisibility = false;
    bool FFlat = false;
    bool FFlatFocusedScrollbars = true;
    TColor FFocusedSelectColor = clHighlight;
    TColor FFocusedSelectTextColor = clHighlightText;
    TColor FHideSelectColor = clBtnFace;
    TColor FHideSelectTextColor = clBtnShadow;
    TScrollStyle FForcedScrollBars = ssNone;
    bool FFullRowSelect = true;
    TColor FGradientStartColor = clBlack;
    TColor FGradientEndColor = clBlack;
    int32_t FGradientSteps = 64;
    bool FHeaderHotTrack = true;
    bool FHeaderUseTreeFont = true;
    bool FHideFocusRect = false;
    bool FHideSelection = false;
    bool FHideHintOnMove = true;
    bool FHideHintOnTimer = false;
    bool FHideHorzScrollBar = false;
    bool FHideVertScrollBar = false;
    TClHintType FHintType = shtHintOrText;
    bool FHorizontalLines = false;
    bool FVerticalLines = false;
    bool FVerticalLinesLong = true;
    TColor FHorzDivLinesColor = clBtnFace;
    TColor FVertDivLinesColor = clBtnFace;
    bool FIgnoreEnabled = false;
    TCustomImageList* FImages = nullptr;
    TCustomImageList* FImages2 = nullptr;
    bool FIncrementalSearch = false;
    int32_t FIncrementalSearchTimeout = 500;
    int32_t FInplaceEditorDelay = 500;
    int32_t FItemIndent = 17;
    bool FKeepSelectionWithinLevel = false;
    int32_t FLeftPosition = 0;
    TColor FLineBorderActiveColor = clBlack;
    TColor FLineBorderInactiveColor = clBlack;
    int32_t FLineHeight = 0;
    TColor FLineHintColor = clWindow;
    THintModes FLineHintMode = shmLong;
    int32_t FLineHintTimeout = 3000;
    TLineHintType FLineHintType = lhtSmart;
    TColor FLinesColor = clBtnFace;
    TPenStyle FLinesStyle = psDot;
    TColor FLinkColor = clBlue;
    TCursor FLinkCursor = crHandPoint;
    TFontStyles FLinkStyle{fsUnderline};
    TClFieldType FMainTextType = sftText;
    int32_t FMainTreeColumn = 0;
    bool FMouseFrameSelect = true;
    bool FMouseFrameVisible = true;
    bool FMoveFocusOnCollapse = false;
    bool FMultiSelect = true;
    int32_t FMultiSelectLevel = -1;
    bool FNoBlendSelected = false;
    bool FOwnerDrawByColumn = true;
    WideString FOwnerDrawMask = u"~~@~~";
    char FPathSeparator = '\\';
    bool FPlusMinusTransparent = false;
    bool FQuickEditMode = false;
    bool FRightAlignedText = false;
    bool FRightAlignedTree = false;
    bool FRightClickSelect = true;
    bool FRowHotTrack = false;
    bool FRowSelect = true;
    bool FScrollBackground = false;
    bool FScrollbarOpposite = false;
    bool FScrollTracking = false;
    int32_t FSelectColumn = -1;
    TSTSelModes FSelectionMode = smUsual;
    bool FShowButtons = true;
    bool FShowLines = true;
    bool FShowImages = true;
    bool FShowRoot = false;
    bool FShowRootButtons = true;
    bool FShowCheckboxes = false;
    bool FShowColumns = false;
    bool FShowEmptyImages = false;
    bool FShowEmptyImages2 = false;
    bool FShowLeafButton = false;
    TSortDirs FSortDir = sdAscend;
    TSortModes FSortMode = smNone;
    int32_t FSortSection = 0;
    TSortTypes FSortType = stText;
    bool FSortUseCase = true;
    AnsiString FStoragePath = "\\Tree";
    bool FStripedItems = false;
    TColor FStripedEvenColor = clBtnHighlight;
    TColor FStripedOddColor = clBtnShadow;
    TColor FTrackColor = clHighlight;
    bool FTracking = true;
    bool FUnderlineTracked = true;
    bool FUseCustomScrollBars = true;
    bool FUseSystemHintColors = false;
    TVirtualityLevel FVirtualityLevel = vlNone;

    // Events.
    TClTreeChangingEvent FOnChanging;
    TNotifyEvent FOnItemFocused;
    TItemSelChangeEvent FOnItemSelectedChange;
    TNotifyEvent FOnAfterSelectionChange;
    TClTreeItemChangeEvent FOnItemChange;
    TClTreeItemEvent FOnItemDeletion;
    TClTreeItemEvent FOnItemExpand;
    TClTreeItemEvent FOnItemCollapse;
    TClTreeItemExpandingEvent FOnItemExpanding;
    TClTreeItemExpandingEvent FOnItemCollapsing;
    TClTreeItemEvent FOnItemChecked;
    TClTreeItemPictureEvent FOnItemPicDraw;
    TClTreeItemPictureEvent FOnItemPicDraw2;
    TClTreeCompareEvent FOnCompareItems;
    TClMeasureItemPartEvent FOnMeasureItemPart;
    TClVirtualTextNeededEvent FOnVirtualTextNeeded;
    TClVirtualHintNeededEvent FOnVirtualHintNeeded;
    TClVirtualStyleNeededEvent FOnVirtualStyleNeeded;
    TClTreeScrollEvent FOnScroll;
    TNotifyEvent FOnSortBegin;
    TNotifyEvent FOnSortEnd;
    TClTreeImageNeededEvent FOnHTMLImageNeeded;
    TClTreeItemDrawEvent FOnItemDraw;
    TClTreeItemPostDrawEvent FOnItemPostDraw;
    TClTreeShowLineHintEvent FOnShowLineHint;
    TClTreeHotTrackEvent FOnHotTrack;
    TClTreeLinkClickEvent FOnLinkClick;
    TClScrollDrawPartEvent FOnHorzScrollDrawPart;
    TClScrollDrawPartEvent FOnVertScrollDrawPart;
    TClScrollHintNeededEvent FOnHorzScrollHintNeeded;
    TClScrollHintNeededEvent FOnVertScrollHintNeeded;
    TNotifyEvent FOnHeaderResize;
    TClSectionIndexEvent FOnHeaderColumnClick;
    TClSectionIndexEvent FOnHeaderColumnResize;
    TClSectionIndexEvent FOnHeaderSectionAutoSize;
    TClSectionIndexEvent FOnHeaderSectionFilterCall;
    TClHeaderColumnDrawEvent FOnHeaderColumnDraw;
    TClHeaderColumnMoveEvent FOnHeaderColumnMove;
    TClHeaderLookupEvent FOnHeaderLookup;
    TClHeaderLookupDoneEvent FOnHeaderLookupDone;
    TClHeaderSectionEvent FOnHeaderSectionExpand;
    TClHeaderSectionEvent FOnHeaderSectionCollapse;
    TClHeaderSectionMeasureEvent FOnHeaderSectionMeasure;
    TMouseEvent FOnHeaderMouseDown;
    TEndDragEvent FOnViewEndDrag;
    TClTreeFilterEvent FOnApplyVisFilter;
    TClScrollHitTestEvent FOnVertScrollHitTest;
    TClScrollHitTestEvent FOnHorzScrollHitTest;
};

class TClTree : public TCustomClTree {
    KELVOR_PUBLISHED(TClTree)

public:
    using TCustomClTree::TCustomClTree;
    AnsiString ClassName() const override { return "TClTree"; }
};
