// The tree unit's shared vocabulary: its error and texts, the bits of an item's state word and option
// flags, the enumerations of the item model and of the control, the change set of the update bracket,
// the parts of a row and the tree's event types. Every header of the unit includes it.
#pragma once

#include "controls/tree/clheader.h"
#include "platform/gui/controls.h"
#include "platform/gui/graphics.h"
#include "platform/gui/scrollbox.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/types.h"
#include "platform/rtl/variants.h"

#include <functional>

KELVOR_DECLARE_EXCEPTION(EClTreeError, Exception);
class TClTreeItem;
class TClTreeItems;
class TClTreeItemsOwner;
class TClCellStyle;
class TCustomClTree;
class TClTreeView;
class TClHintWindow;
class THintWindow;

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
using TClHeaderSectionMeasureEvent =
    std::function<void(TObject* Sender, TClHeaderSection* Section, TPoint& Size)>;

// Sorting
// A virtual tree's sort value of an item's column: VarType 0 asks for an integer, 1 a Boolean, 3 a
// floating-point number or date, 12 a currency amount, 4 a text.
using TClVirtualValueNeededEvent = std::function<void(TObject* Sender, TClTreeItem* Item,
                                                      int32_t SectionIndex, int32_t VarType, Variant& Value)>;

// Stream and text exchange: the application's data of an item in the item stream, and cell styles that
// the application writes and reads itself.
using TClItemSaveEvent = std::function<void(TObject* Sender, TStream* Stream, TClTreeItem* Item)>;
using TClCellStyleSaveEvent = std::function<void(TObject* Sender, TStream* Stream, TClCellStyle* Style)>;
