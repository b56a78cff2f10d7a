// The tree's options, grouped by concern: every published property of TClTree that is not a part of
// its own (header, bars, pictures) lives in one of these structs, with the constructed default. The
// painter, the layout and the hit tester read them through TCustomClTree::GetOptions.
#pragma once

#include "controls/foundation/clflatborder.h"
#include "controls/foundation/clvclutils.h"
#include "controls/tree/cltree_types.h"
#include "platform/gui/stdctrls.h"

class TClIniFile;
class TCustomClImageForm;
class TCustomImageList;

// How the rows look: colours, divider and tree lines, buttons, check boxes, images, stripes, the
// background, links and owner drawing.
struct TClTreeLook {
    TColor BkColor = clWindow;
    TColor TextColor = clWindowText;
    bool BarStyle = false;
    bool BarStyleVerticalLines = false;
    bool HorizontalLines = false;
    bool VerticalLines = false;
    bool VerticalLinesLong = true;
    TColor HorzDivLinesColor = clBtnFace;
    TColor VertDivLinesColor = clBtnFace;
    bool ShowButtons = true;
    bool ShowLines = true;
    bool ShowImages = true;
    bool ShowRoot = false;
    bool ShowRootButtons = true;
    bool ShowCheckboxes = false;
    bool ShowEmptyImages = false;
    bool ShowEmptyImages2 = false;
    bool ShowLeafButton = false;
    TColor LinesColor = clBtnFace;
    TPenStyle LinesStyle = psDot;
    int32_t ItemIndent = 17;
    bool AutoLineHeight = true;
    bool AdjustMultilineHeight = true;
    bool RightAlignedText = false;
    bool RightAlignedTree = false;
    bool StripedItems = false;
    TColor StripedEvenColor = clBtnHighlight;
    TColor StripedOddColor = clBtnShadow;
    bool ChangeStateImage = false;
    bool CustomCheckboxes = false;
    bool CustomPlusMinus = false;
    bool PlusMinusTransparent = false;
    int32_t CheckBoxSize = 15;
    TClBkGndType BackgroundType = bgtColorFill;
    TColor GradientStartColor = clBlack;
    TColor GradientEndColor = clBlack;
    int32_t GradientSteps = 64;
    bool ScrollBackground = false;
    bool NoBlendSelected = false;
    TColor LinkColor = clBlue;
    TCursor LinkCursor = crHandPoint;
    TFontStyles LinkStyle{fsUnderline};
    bool OwnerDrawByColumn = true;
    WideString OwnerDrawMask = u"~~@~~";
    TClFieldType MainTextType = sftText;
    TCustomImageList* Images = nullptr;
    TCustomImageList* Images2 = nullptr;
    // The shared background picture of the form, painted behind the rows in place of the tree's own.
    TCustomClImageForm* ImageForm = nullptr;
    bool operator==(const TClTreeLook&) const = default;
};

// How the selected, focused and hot rows show.
struct TClTreeHighlight {
    TColor FocusedSelectColor = clHighlight;
    TColor FocusedSelectTextColor = clHighlightText;
    TColor HideSelectColor = clBtnFace;
    TColor HideSelectTextColor = clBtnShadow;
    bool HideSelection = false;
    bool HideFocusRect = false;
    bool DrawFocusRect = true;
    bool RowSelect = true;
    bool FullRowSelect = true;
    int32_t SelectColumn = -1;
    bool Tracking = true;
    bool RowHotTrack = false;
    bool UnderlineTracked = true;
    TColor TrackColor = clHighlight;
    bool operator==(const TClTreeHighlight&) const = default;
};

// How focus and selection behave.
struct TClTreeSelectionOptions {
    bool MultiSelect = true;
    int32_t MultiSelectLevel = -1;
    bool KeepSelectionWithinLevel = false;
    TSTSelModes SelectionMode = smUsual;
    bool AlwaysKeepFocus = false;
    bool AlwaysKeepSelection = true;
    bool RightClickSelect = true;
    bool DeselectChildrenOnCollapse = false;
    bool MoveFocusOnCollapse = false;
    bool AutoExpand = false;
    bool AutoCollapse = false;
    int32_t ChangeDelay = 500;
    bool IgnoreEnabled = false;
    bool MouseFrameSelect = true;
    bool MouseFrameVisible = true;
    bool operator==(const TClTreeSelectionOptions&) const = default;
};

// The columns and the header.
struct TClTreeColumnOptions {
    bool ShowColumns = false;
    int32_t MainTreeColumn = 0;
    bool AutoResizeColumns = true;
    bool HeaderHotTrack = true;
    bool HeaderUseTreeFont = true;
    bool operator==(const TClTreeColumnOptions&) const = default;
};

// Dragging and the drop target.
struct TClTreeDragOptions {
    bool DragAllowed = false;
    int32_t DragExpandDelay = 500;
    TDragImgMode DragImageMode = dimNever;
    TColor DragRectAcceptColor = clGreen;
    TColor DragRectDenyColor = clRed;
    int32_t DragScrollInterval = 100;
    TDragTargetDraw DragTrgDrawMode = SelColorRect;
    TClDragType DragType = dtDelphi;
    bool ExpandOnDragOver = false;
    bool operator==(const TClTreeDragOptions&) const = default;
};

// Line hints.
struct TClTreeHintOptions {
    WideString Hint;
    TClHintType HintType = shtHintOrText;
    TColor LineHintColor = clWindow;
    THintModes LineHintMode = shmLong;
    int32_t LineHintTimeout = 3000;
    TLineHintType LineHintType = lhtSmart;
    bool HideHintOnMove = true;
    bool HideHintOnTimer = false;
    bool UseSystemHintColors = false;
    bool operator==(const TClTreeHintOptions&) const = default;
};

// Double clicks, in-place editing and incremental search.
struct TClTreeEditOptions {
    bool DoInplaceEdit = true;
    TClDblClickMode DblClickMode = dcmExpand;
    bool ExpandOnDblClick = true;
    bool ExplorerEditMode = false;
    bool QuickEditMode = false;
    int32_t InplaceEditorDelay = 500;
    bool AutoLookup = false;
    bool IncrementalSearch = false;
    int32_t IncrementalSearchTimeout = 500;
    bool operator==(const TClTreeEditOptions&) const = default;
};

// Sorting.
struct TClTreeSortOptions {
    TSortDirs SortDir = sdAscend;
    TSortModes SortMode = smNone;
    int32_t SortSection = 0;
    TSortTypes SortType = stText;
    bool SortUseCase = true;
    bool operator==(const TClTreeSortOptions&) const = default;
};

// Where the tree keeps its settings.
struct TClTreeStorageOptions {
    TClIniFile* Storage = nullptr;
    AnsiString StoragePath = "\\Tree";
    char PathSeparator = '\\';
    bool operator==(const TClTreeStorageOptions&) const = default;
};

// The border and the scroll bars.
struct TClTreeFrameOptions {
    // The tree's standard bars stay flat while it is active too (FlatFocusedScrollbars).
    TClFlatBorderOptions Border = [] {
        TClFlatBorderOptions o;
        o.FlatFocusedScrollBars = true;
        return o;
    }();
    TBorderStyle BorderStyle = bsSingle;
    bool UseCustomScrollBars = true;
    TScrollStyle ForcedScrollBars = ssNone;
    bool HideHorzScrollBar = false;
    bool HideVertScrollBar = false;
    bool ScrollbarOpposite = false;
    bool ScrollTracking = false;
    bool DoubleBufferedOnResize = true;
    bool operator==(const TClTreeFrameOptions&) const = default;
};

// Where the rows' texts come from and which rows show.
struct TClTreeContentOptions {
    TVirtualityLevel VirtualityLevel = vlNone;
    bool FilteredVisibility = false;
    bool operator==(const TClTreeContentOptions&) const = default;
};

struct TClTreeOptions {
    TClTreeLook Look;
    TClTreeHighlight Highlight;
    TClTreeSelectionOptions Selection;
    TClTreeColumnOptions Columns;
    TClTreeDragOptions Drag;
    TClTreeHintOptions Hints;
    TClTreeEditOptions Editing;
    TClTreeSortOptions Sorting;
    TClTreeStorageOptions Storage;
    TClTreeFrameOptions Frame;
    TClTreeContentOptions Content;
    bool operator==(const TClTreeOptions&) const = default;
};
