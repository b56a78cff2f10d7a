// The tree's option setters (each stores a changed value and lets the update bracket redo what the
// change needs), the pictures and glyphs made on first read, the image lists, and the published
// properties of TClTree.
#include "controls/tree/cltree.h"
#include "controls/tree/cltree_internal.h"

#include "platform/gui/gdi.h"
#include "platform/gui/imglist.h"
#include "platform/gui/menus.h"

using namespace Cltree;

KELVOR_ENUM_TYPEINFO(TClDblClickMode, "dcmNone", "dcmExpand", "dcmEdit")
KELVOR_ENUM_TYPEINFO(TDragImgMode, "dimNever", "dimOne", "dimAll")
KELVOR_ENUM_TYPEINFO(TDragTargetDraw, "ColorFrame", "ColorRect", "SelColorRect", "dtdNone", "dtdUpColorLine",
                     "dtdDownColorLine", "dtdUpSelColorLine", "dtdDownSelColorLine")
KELVOR_ENUM_TYPEINFO(TClDragType, "dtOLE", "dtDelphi", "dtBoth")
KELVOR_ENUM_TYPEINFO(TClHintType, "shtHintOnly", "shtHintOrText", "shtTextOnly")
KELVOR_ENUM_TYPEINFO(THintModes, "shmNone", "shmLong", "shmAll")
KELVOR_ENUM_TYPEINFO(TLineHintType, "lhtMainTextOnly", "lhtCellTextOnly", "lhtSmart")
KELVOR_ENUM_TYPEINFO(TSTSelModes, "smSimple", "smUsual")
KELVOR_ENUM_TYPEINFO(TSortDirs, "sdAscend", "sdDescend")
KELVOR_ENUM_TYPEINFO(TSortTypes, "stCustom", "stText", "stNumber", "stFloating", "stDateTime", "stDate",
                     "stTime", "stBoolean", "stCurrency")
KELVOR_ENUM_TYPEINFO(TSortModes, "smNone", "smAdd", "smClick", "smAddClick")
KELVOR_ENUM_TYPEINFO(TVirtualityLevel, "vlNone", "vlTextAndStyles")

namespace {

constexpr TClTreeChanges RowsChanged{tchInvalidateRows, tchUpdatePending};
constexpr TClTreeChanges ClientChanged{tchInvalidateClient, tchUpdatePending};

int32_t Bits(TClBorderSides Sides) {
    return static_cast<int32_t>(Sides.ToBits());
}

int32_t Bits(TFontStyles Styles) {
    return static_cast<int32_t>(Styles.ToBits());
}

} // namespace

const TClassInfo& TClTree::ClassTypeInfo() {
    using P = TClTree;
    static const TClassInfo info(
        "TClTree", &TCustomControl::ClassTypeInfo(),
        {KELVOR_PROPERTY(P, ActiveBorderType).SetDefault(fbtSunken),
         KELVOR_PROPERTY(P, InactiveBorderType).SetDefault(fbtSunkenOuter),
         KELVOR_PROPERTY(P, AdjustMultilineHeight).SetDefault(1),
         KELVOR_PROPERTY(P, AlwaysKeepFocus).SetDefault(0),
         KELVOR_PROPERTY(P, AlwaysKeepSelection).SetDefault(1),
         KELVOR_PROPERTY(P, AutoCollapse).SetDefault(0),
         KELVOR_PROPERTY(P, AutoExpand).SetDefault(0),
         KELVOR_PROPERTY(P, AutoLookup).SetDefault(0),
         KELVOR_PROPERTY(P, AutoLineHeight).SetDefault(1),
         KELVOR_PROPERTY(P, AutoResizeColumns).SetDefault(1),
         KELVOR_PROPERTY(P, Background),
         KELVOR_PROPERTY(P, BackgroundType).SetDefault(bgtColorFill),
         KELVOR_PROPERTY(P, BarStyle).SetDefault(0),
         KELVOR_PROPERTY(P, BarStyleVerticalLines).SetDefault(0),
         KELVOR_PROPERTY(P, BkColor).SetDefault(clWindow),
         KELVOR_PROPERTY(P, BorderSides).SetDefault(Bits(Clvclutils::AllBorderSides)),
         KELVOR_PROPERTY(P, BorderStyle).SetDefault(bsSingle),
         KELVOR_PROPERTY(P, ChangeDelay).SetDefault(500),
         KELVOR_PROPERTY(P, ChangeStateImage).SetDefault(0),
         KELVOR_PROPERTY(P, CheckBoxGlyph),
         KELVOR_PROPERTY(P, CheckBoxSize).SetDefault(15),
         KELVOR_PROPERTY(P, Cursor).SetDefault(crDefault),
         KELVOR_PROPERTY(P, CustomCheckboxes).SetDefault(0),
         KELVOR_PROPERTY(P, CustomPlusMinus).SetDefault(0),
         KELVOR_PROPERTY(P, DblClickMode).SetDefault(dcmExpand),
         KELVOR_PROPERTY(P, DefaultSectionWidth).SetDefault(120),
         KELVOR_PROPERTY(P, DeselectChildrenOnCollapse).SetDefault(0),
         KELVOR_PROPERTY(P, DoInplaceEdit).SetDefault(1),
         KELVOR_PROPERTY(P, DoubleBuffered).SetDefault(1),
         KELVOR_PROPERTY(P, DoubleBufferedOnResize).SetDefault(1),
         KELVOR_PROPERTY(P, DragAllowed).SetDefault(0),
         KELVOR_PROPERTY(P, DragCursor).SetDefault(crDrag),
         KELVOR_PROPERTY(P, DragExpandDelay).SetDefault(500),
         KELVOR_PROPERTY(P, DragImageMode).SetDefault(dimNever),
         KELVOR_PROPERTY(P, DragRectAcceptColor).SetDefault(clGreen),
         KELVOR_PROPERTY(P, DragRectDenyColor).SetDefault(clRed),
         KELVOR_PROPERTY(P, DragScrollInterval).SetDefault(100),
         KELVOR_PROPERTY(P, DragTrgDrawMode).SetDefault(SelColorRect),
         KELVOR_PROPERTY(P, DragType).SetDefault(dtDelphi),
         KELVOR_PROPERTY(P, DraggableSections).SetDefault(0),
         KELVOR_PROPERTY(P, DrawFocusRect).SetDefault(1),
         KELVOR_PROPERTY(P, ExpandOnDblClick).SetDefault(1),
         KELVOR_PROPERTY(P, ExpandOnDragOver).SetDefault(0),
         KELVOR_PROPERTY(P, ExplorerEditMode).SetDefault(0),
         KELVOR_PROPERTY(P, FilteredVisibility).SetDefault(0),
         KELVOR_PROPERTY(P, Flat).SetDefault(0),
         KELVOR_PROPERTY(P, FlatFocusedScrollbars).SetDefault(1),
         KELVOR_PROPERTY(P, FocusedSelectColor).SetDefault(clHighlight),
         KELVOR_PROPERTY(P, FocusedSelectTextColor).SetDefault(clHighlightText),
         KELVOR_PROPERTY(P, ForcedScrollBars).SetDefault(ssNone),
         KELVOR_PROPERTY(P, FullRowSelect).SetDefault(1),
         KELVOR_PROPERTY(P, GradientEndColor).SetDefault(clBlack),
         KELVOR_PROPERTY(P, GradientStartColor).SetDefault(clBlack),
         KELVOR_PROPERTY(P, GradientSteps).SetDefault(64),
         KELVOR_PROPERTY(P, HeaderActiveFilterColor).SetDefault(0),
         KELVOR_PROPERTY(P, HeaderColor).SetDefault(clBtnFace),
         KELVOR_PROPERTY(P, HeaderFilterColor).SetDefault(clBtnText),
         KELVOR_PROPERTY(P, HeaderFlat).SetDefault(0),
         KELVOR_PROPERTY(P, HeaderFont).SetStoredIf([](TObject* O) {
             return !static_cast<TClTree*>(O)->GetHeaderUseTreeFont();
         }),
         KELVOR_PROPERTY(P, HeaderHeight),
         KELVOR_PROPERTY(P, HeaderHotTrack).SetDefault(1),
         KELVOR_PROPERTY(P, HeaderImages),
         KELVOR_PROPERTY(P, HeaderInvertSortArrows).SetDefault(0),
         KELVOR_PROPERTY(P, HeaderPopupMenu),
         KELVOR_PROPERTY(P, HeaderSections),
         KELVOR_PROPERTY(P, HeaderUseTreeFont).SetDefault(1),
         KELVOR_PROPERTY(P, HeaderWrapCaptions).SetDefault(0),
         KELVOR_PROPERTY(P, HideFocusRect).SetDefault(0),
         KELVOR_PROPERTY(P, HideHintOnMove).SetDefault(1),
         KELVOR_PROPERTY(P, HideHintOnTimer).SetDefault(0),
         KELVOR_PROPERTY(P, HideHorzScrollBar).SetDefault(0),
         KELVOR_PROPERTY(P, HideSelectColor).SetDefault(clBtnFace),
         KELVOR_PROPERTY(P, HideSelectTextColor).SetDefault(clBtnShadow),
         KELVOR_PROPERTY(P, HideSelection).SetDefault(0),
         KELVOR_PROPERTY(P, HideVertScrollBar).SetDefault(0),
         KELVOR_PROPERTY(P, HintType).SetDefault(shtHintOrText),
         KELVOR_PROPERTY(P, HorizontalLines).SetDefault(0),
         KELVOR_PROPERTY(P, HorzDivLinesColor).SetDefault(clBtnFace),
         KELVOR_PROPERTY(P, HorzScrollBarStyles),
         KELVOR_PROPERTY(P, IgnoreEnabled).SetDefault(0),
         KELVOR_PROPERTY(P, Images),
         KELVOR_PROPERTY(P, Images2),
         KELVOR_PROPERTY(P, IncrementalSearch).SetDefault(0),
         KELVOR_PROPERTY(P, IncrementalSearchTimeout).SetDefault(500),
         KELVOR_PROPERTY(P, InplaceEditorDelay).SetDefault(500),
         KELVOR_PROPERTY(P, ItemIndent).SetDefault(17),
         KELVOR_PROPERTY(P, KeepSelectionWithinLevel).SetDefault(0),
         KELVOR_PROPERTY(P, LeafPicture),
         KELVOR_PROPERTY(P, LeftPosition).SetDefault(0),
         KELVOR_PROPERTY(P, LineBorderActiveColor).SetDefault(clBlack),
         KELVOR_PROPERTY(P, LineBorderInactiveColor).SetDefault(clBlack),
         KELVOR_PROPERTY(P, LineHeight),
         KELVOR_PROPERTY(P, LineHintColor).SetDefault(clWindow),
         KELVOR_PROPERTY(P, LineHintMode).SetDefault(shmLong),
         KELVOR_PROPERTY(P, LineHintTimeout).SetDefault(3000),
         KELVOR_PROPERTY(P, LineHintType).SetDefault(lhtSmart),
         KELVOR_PROPERTY(P, LinesColor).SetDefault(clBtnFace),
         KELVOR_PROPERTY(P, LinesStyle).SetDefault(psDot),
         KELVOR_PROPERTY(P, LinkColor).SetDefault(clBlue),
         KELVOR_PROPERTY(P, LinkCursor).SetDefault(crHandPoint),
         KELVOR_PROPERTY(P, LinkStyle).SetDefault(Bits(TFontStyles{fsUnderline})),
         KELVOR_PROPERTY(P, LockHeaderHeight).SetDefault(0),
         KELVOR_PROPERTY(P, MainTextType).SetDefault(sftText),
         KELVOR_PROPERTY(P, MainTreeColumn).SetDefault(0),
         KELVOR_PROPERTY(P, MinusPicture),
         KELVOR_PROPERTY(P, MouseFrameSelect).SetDefault(1),
         KELVOR_PROPERTY(P, MouseFrameVisible).SetDefault(1),
         KELVOR_PROPERTY(P, MoveColumnOnDrag).SetDefault(0),
         KELVOR_PROPERTY(P, MoveFocusOnCollapse).SetDefault(0),
         KELVOR_PROPERTY(P, MultiSelect).SetDefault(1),
         KELVOR_PROPERTY(P, MultiSelectLevel).SetDefault(-1),
         KELVOR_PROPERTY(P, NoBlendSelected).SetDefault(0),
         KELVOR_PROPERTY(P, OwnerDrawByColumn).SetDefault(1),
         KELVOR_PROPERTY(P, OwnerDrawMask).SetStoredIf([](TObject* O) {
             return static_cast<TClTree*>(O)->GetOwnerDrawMask() != u"~~@~~";
         }),
         KELVOR_PROPERTY(P, PathSeparator).SetDefault('\\'),
         KELVOR_PROPERTY(P, PlusMinusTransparent).SetDefault(0),
         KELVOR_PROPERTY(P, PlusPicture),
         KELVOR_PROPERTY(P, QuickEditMode).SetDefault(0),
         KELVOR_PROPERTY(P, RadioButtonGlyph),
         KELVOR_PROPERTY(P, RightAlignedText).SetDefault(0),
         KELVOR_PROPERTY(P, RightAlignedTree).SetDefault(0),
         KELVOR_PROPERTY(P, RightClickSelect).SetDefault(1),
         KELVOR_PROPERTY(P, RowHotTrack).SetDefault(0),
         KELVOR_PROPERTY(P, RowSelect).SetDefault(1),
         KELVOR_PROPERTY(P, ScrollBackground).SetDefault(0),
         KELVOR_PROPERTY(P, ScrollbarOpposite).SetDefault(0),
         KELVOR_PROPERTY(P, ScrollTracking).SetDefault(0),
         KELVOR_PROPERTY(P, SelectColumn).SetDefault(-1),
         KELVOR_PROPERTY(P, SelectionMode).SetDefault(smUsual),
         KELVOR_PROPERTY(P, ShowButtons).SetDefault(1),
         KELVOR_PROPERTY(P, ShowCheckboxes).SetDefault(0),
         KELVOR_PROPERTY(P, ShowColumns).SetDefault(0),
         KELVOR_PROPERTY(P, ShowEmptyImages).SetDefault(0),
         KELVOR_PROPERTY(P, ShowEmptyImages2).SetDefault(0),
         KELVOR_PROPERTY(P, ShowImages).SetDefault(1),
         KELVOR_PROPERTY(P, ShowLeafButton).SetDefault(0),
         KELVOR_PROPERTY(P, ShowLines).SetDefault(1),
         KELVOR_PROPERTY(P, ShowRoot).SetDefault(0),
         KELVOR_PROPERTY(P, ShowRootButtons).SetDefault(1),
         KELVOR_PROPERTY(P, SortDir).SetDefault(sdAscend),
         KELVOR_PROPERTY(P, SortMode).SetDefault(smNone),
         KELVOR_PROPERTY(P, SortSection).SetDefault(0),
         KELVOR_PROPERTY(P, SortType).SetDefault(stText),
         KELVOR_PROPERTY(P, SortUseCase).SetDefault(1),
         KELVOR_PROPERTY(P, StickyHeaderSections).SetDefault(0),
         KELVOR_PROPERTY(P, StoragePath),
         KELVOR_PROPERTY(P, StripedEvenColor).SetDefault(clBtnHighlight).SetStoredIf([](TObject* O) {
             return static_cast<TClTree*>(O)->GetStripedItems();
         }),
         KELVOR_PROPERTY(P, StripedItems).SetDefault(0),
         KELVOR_PROPERTY(P, StripedOddColor).SetDefault(clBtnShadow).SetStoredIf([](TObject* O) {
             return static_cast<TClTree*>(O)->GetStripedItems();
         }),
         KELVOR_PROPERTY(P, TabStop).SetDefault(1),
         KELVOR_PROPERTY(P, TextColor).SetDefault(clWindowText),
         KELVOR_PROPERTY(P, TrackColor).SetDefault(clHighlight),
         KELVOR_PROPERTY(P, Tracking).SetDefault(1),
         KELVOR_PROPERTY(P, UnderlineTracked).SetDefault(1),
         KELVOR_PROPERTY(P, UseCustomScrollBars).SetDefault(1),
         KELVOR_PROPERTY(P, UseSystemHintColors).SetDefault(0),
         KELVOR_PROPERTY(P, UseXPThemes).SetDefault(1),
         KELVOR_PROPERTY(P, VertDivLinesColor).SetDefault(clBtnFace),
         KELVOR_PROPERTY(P, VertScrollBarStyles),
         KELVOR_PROPERTY(P, VerticalLines).SetDefault(0),
         KELVOR_PROPERTY(P, VerticalLinesLong).SetDefault(1),
         KELVOR_PROPERTY(P, VirtualityLevel).SetDefault(vlNone)},
        TypInfo::ComponentFactory<TClTree>());
    return info;
}

// ----- Helpers ---------------------------------------------------------------------------------------

void TCustomClTree::InvalidateView() {
    if (FView && FView->HandleAllocated()) FView->Invalidate();
}

TBitmap* TCustomClTree::LazyBitmap(std::unique_ptr<TBitmap>& Bitmap,
                                   void (TCustomClTree::*Handler)(TObject*)) {
    if (!Bitmap) {
        Bitmap = std::make_unique<TBitmap>();
        Bitmap->SetOnChange([this, Handler](TObject* Sender) { (this->*Handler)(Sender); });
    }
    return Bitmap.get();
}

// ----- Border and frame ------------------------------------------------------------------------------

void TCustomClTree::SetRightAlignedText(bool Value) {
    if (Value == FRightAlignedText) return;
    FRightAlignedText = Value;
    FHeader->SetRightAlignedText(Value);
    if (HandleAllocated()) RecreateWnd();
}

void TCustomClTree::SetUseXPThemes(bool Value) {
    TClXPThemedControl::SetUseXPThemes(Value);
    if (FHScrollBar) FHScrollBar->SetUseXPThemes(Value);
    if (FVScrollBar) FVScrollBar->SetUseXPThemes(Value);
    if (FHeader) FHeader->SetUseXPThemes(Value);
}

// ----- Rows, lines and images ------------------------------------------------------------------------

void TCustomClTree::SetAdjustMultilineHeight(bool Value) {
    if (Value == FAdjustMultilineHeight) return;
    // Every multi-line item changes its contribution to the count of rows of their own height.
    int32_t before = FItems->CountOwnHeightItems();
    FAdjustMultilineHeight = Value;
    FOwnHeightCount += FItems->CountOwnHeightItems() - before;
    for (int32_t i = 0; i < FItems->GetCount(); ++i)
        if (TClTreeItem* item = FItems->GetItem(i); item->GetMultiline()) item->RecalcHeight();
    Change({tchRecount, tchRebuildVisibleList, tchInvalidateClient, tchInvalidateRows, tchUpdatePending});
}

void TCustomClTree::SetShowButtons(bool Value) {
    if (Value == FShowButtons) return;
    TUpdateBracket bracket(this);
    FShowButtons = Value;
    StaleHRange();
    RequestChanges(RowsChanged);
}

void TCustomClTree::SetShowLines(bool Value) {
    if (Value == FShowLines) return;
    TUpdateBracket bracket(this);
    FShowLines = Value;
    StaleHRange();
    RequestChanges(RowsChanged);
}

void TCustomClTree::SetShowRoot(bool Value) {
    if (Value == FShowRoot) return;
    TUpdateBracket bracket(this);
    FShowRoot = Value;
    StaleHRange();
    RequestChanges(RowsChanged);
}

void TCustomClTree::SetShowRootButtons(bool Value) {
    if (Value == FShowRootButtons) return;
    TUpdateBracket bracket(this);
    FShowRootButtons = Value;
    StaleHRange();
    RequestChanges(RowsChanged);
}

void TCustomClTree::SetShowLeafButton(bool Value) {
    if (Value == FShowLeafButton) return;
    TUpdateBracket bracket(this);
    FShowLeafButton = Value;
    StaleHRange();
    RequestChanges(RowsChanged);
}

void TCustomClTree::SetShowEmptyImages(bool Value) {
    if (Value == FShowEmptyImages) return;
    FShowEmptyImages = Value;
    if (!FShowImages || !FImages) return;
    TUpdateBracket bracket(this);
    StaleHRange();
    RequestChanges(RowsChanged);
}

void TCustomClTree::SetShowEmptyImages2(bool Value) {
    if (Value == FShowEmptyImages2) return;
    FShowEmptyImages2 = Value;
    if (!FShowImages || !FImages) return;
    TUpdateBracket bracket(this);
    StaleHRange();
    RequestChanges(RowsChanged);
}

void TCustomClTree::SetShowImages(bool Value) {
    if (Value == FShowImages) return;
    TUpdateBracket bracket(this);
    FShowImages = Value;
    StaleHRange();
    if (ApplyLineHeight(false)) RequestChanges({tchInvalidateClient});
    RequestChanges(RowsChanged);
}

void TCustomClTree::SetShowCheckboxes(bool Value) {
    if (Value == FShowCheckboxes) return;
    TUpdateBracket bracket(this);
    FShowCheckboxes = Value;
    StaleHRange();
    ApplyLineHeight(false);
    RequestChanges(ClientChanged);
}

void TCustomClTree::SetCustomCheckboxes(bool Value) {
    if (Value == FCustomCheckboxes) return;
    FCustomCheckboxes = Value;
    if (Value) {
        GetCheckBoxGlyph();
        GetRadioButtonGlyph();
    }
    if (!FShowCheckboxes) return;
    TUpdateBracket bracket(this);
    ApplyLineHeight(false);
    RequestChanges(ClientChanged);
}

void TCustomClTree::SetCheckBoxSize(int32_t Value) {
    if (Value == FCheckBoxSize) return;
    TUpdateBracket bracket(this);
    FCheckBoxSize = Value;
    if (FShowCheckboxes) {
        StaleHRange();
        RequestChanges({tchInvalidateClient});
    }
    RequestChanges({tchUpdatePending});
}

void TCustomClTree::SetCustomPlusMinus(bool Value) {
    if (Value == FCustomPlusMinus) return;
    TUpdateBracket bracket(this);
    FCustomPlusMinus = Value;
    if (Value) {
        GetPlusPicture();
        GetMinusPicture();
        GetLeafPicture();
    }
    StaleHRange();
    RequestChanges(ClientChanged);
}

void TCustomClTree::SetPlusMinusTransparent(bool Value) {
    if (Value == FPlusMinusTransparent) return;
    FPlusMinusTransparent = Value;
    if (FShowButtons) Change(RowsChanged);
}

void TCustomClTree::SetChangeStateImage(bool Value) {
    if (Value == FChangeStateImage) return;
    TUpdateBracket bracket(this);
    FChangeStateImage = Value;
    RequestChanges(RowsChanged);
}

void TCustomClTree::SetHorizontalLines(bool Value) {
    if (Value == FHorizontalLines) return;
    TUpdateBracket bracket(this);
    FHorizontalLines = Value;
    if (ApplyLineHeight(false)) RequestChanges({tchInvalidateClient});
    RequestChanges(RowsChanged);
}

void TCustomClTree::SetVerticalLines(bool Value) {
    if (Value == FVerticalLines) return;
    TUpdateBracket bracket(this);
    FVerticalLines = Value;
    RequestChanges(ClientChanged);
}

void TCustomClTree::SetVerticalLinesLong(bool Value) {
    if (Value == FVerticalLinesLong) return;
    FVerticalLinesLong = Value;
    if (FVerticalLines) InvalidateView();
}

void TCustomClTree::SetHorzDivLinesColor(TColor Value) {
    if (Value == FHorzDivLinesColor) return;
    TUpdateBracket bracket(this);
    FHorzDivLinesColor = Value;
    if (FHorizontalLines) RequestChanges(ClientChanged);
}

void TCustomClTree::SetVertDivLinesColor(TColor Value) {
    if (Value == FVertDivLinesColor) return;
    TUpdateBracket bracket(this);
    FVertDivLinesColor = Value;
    if (FVerticalLines) RequestChanges(ClientChanged);
}

void TCustomClTree::SetLinesColor(TColor Value) {
    if (Value == FLinesColor) return;
    TUpdateBracket bracket(this);
    FLinesColor = Value;
    if (FShowLines) RequestChanges(ClientChanged);
}

void TCustomClTree::SetLinesStyle(TPenStyle Value) {
    if (Value == FLinesStyle) return;
    TUpdateBracket bracket(this);
    FLinesStyle = Value;
    if (FShowLines) RequestChanges(ClientChanged);
}

void TCustomClTree::SetBarStyle(bool Value) {
    if (Value == FBarStyle) return;
    TUpdateBracket bracket(this);
    FBarStyle = Value;
    if (Value) {
        SetBkColor(clBtnFace);
        SetTextColor(clBtnText);
        SetLinesColor(clBtnShadow);
    }
    if (FAutoLineHeight) FLineHeight = DefineLineHeight();
    StaleHRange();
    RequestChanges({tchRebuildVisibleList, tchInvalidateClient, tchUpdatePending});
}

void TCustomClTree::SetBarStyleVerticalLines(bool Value) {
    if (Value == FBarStyleVerticalLines) return;
    TUpdateBracket bracket(this);
    FBarStyleVerticalLines = Value;
    if (FBarStyle) RequestChanges(ClientChanged);
}

void TCustomClTree::SetImageList(TCustomImageList*& Field, TCustomImageList* Value, bool SizeMainColumn,
                                 bool Going) {
    if (Value == Field) return;
    TUpdateBracket bracket(this);
    // A list that is being destroyed has dropped its links already and is not touched again.
    if (Field && !Going) {
        Field->UnRegisterChanges(FImageChangeLink.get());
        Field->RemoveFreeNotification(this);
    }
    Field = Value;
    if (FDestroying) return;
    if (Field) {
        Field->RegisterChanges(FImageChangeLink.get());
        Field->FreeNotification(this);
    }
    if (ApplyLineHeight(false)) RequestChanges({tchInvalidateClient});
    if (!FShowColumns) {
        FView->DefineHRange();
    } else if (SizeMainColumn) {
        AutoSizeColumn(FMainTreeColumn);
    }
    RequestChanges(RowsChanged);
}

void TCustomClTree::SetImages(TCustomImageList* Value) {
    SetImageList(FImages, Value, true, false);
}

void TCustomClTree::SetImages2(TCustomImageList* Value) {
    SetImageList(FImages2, Value, false, false);
}

void TCustomClTree::ImageListChange(TObject*) {
    // The lists change while the view paints them (overlays, drawing styles): that is no change of
    // the rows.
    if (FView && FView->FPainting) return;
    TUpdateBracket bracket(this);
    ApplyLineHeight(true);
    RequestChanges(RowsChanged);
}

void TCustomClTree::OnSignChange(TObject*) {
    if (!FCustomPlusMinus) return;
    TUpdateBracket bracket(this);
    ApplyLineHeight(true);
    RequestChanges({tchRecount, tchInvalidateRows, tchUpdatePending});
}

void TCustomClTree::OnCheckSignChange(TObject*) {
    if (!FCustomCheckboxes || (FView && FView->FPainting)) return;
    TUpdateBracket bracket(this);
    ApplyLineHeight(true);
    RequestChanges({tchRecount, tchInvalidateRows, tchUpdatePending});
}

TBitmap* TCustomClTree::GetCheckBoxGlyph() {
    return LazyBitmap(FCheckBoxGlyph, &TCustomClTree::OnCheckSignChange);
}

TBitmap* TCustomClTree::GetRadioButtonGlyph() {
    return LazyBitmap(FRadioButtonGlyph, &TCustomClTree::OnCheckSignChange);
}

void TCustomClTree::SetCheckBoxGlyph(TBitmap* Value) {
    GetCheckBoxGlyph()->Assign(Value);
    if (!Value) SetCustomCheckboxes(false);
    if (FShowCheckboxes) Change(ClientChanged);
}

void TCustomClTree::SetRadioButtonGlyph(TBitmap* Value) {
    GetRadioButtonGlyph()->Assign(Value);
    if (!Value) SetCustomCheckboxes(false);
    if (FShowCheckboxes) Change(ClientChanged);
}

TBitmap* TCustomClTree::GetPlusPicture() {
    return LazyBitmap(FPlusPicture, &TCustomClTree::OnSignChange);
}

TBitmap* TCustomClTree::GetMinusPicture() {
    return LazyBitmap(FMinusPicture, &TCustomClTree::OnSignChange);
}

TBitmap* TCustomClTree::GetLeafPicture() {
    return LazyBitmap(FLeafPicture, &TCustomClTree::OnSignChange);
}

void TCustomClTree::SetPlusPicture(TBitmap* Value) {
    GetPlusPicture()->Assign(Value);
}

void TCustomClTree::SetMinusPicture(TBitmap* Value) {
    GetMinusPicture()->Assign(Value);
}

void TCustomClTree::SetLeafPicture(TBitmap* Value) {
    GetLeafPicture()->Assign(Value);
}

// ----- Colours ---------------------------------------------------------------------------------------

void TCustomClTree::SetBkColor(TColor Value) {
    if (Value == FBkColor) return;
    FBkColor = Value;
    Change({tchUpdatePending, tchRecount, tchRebuildVisibleList, tchInvalidateClient});
}

void TCustomClTree::SetTextColor(TColor Value) {
    if (Value == FTextColor) return;
    FTextColor = Value;
    Change({tchUpdatePending, tchRecount, tchRebuildVisibleList, tchInvalidateClient});
}

void TCustomClTree::SetFocusedSelectColor(TColor Value) {
    if (Value == FFocusedSelectColor) return;
    FFocusedSelectColor = Value;
    if (Focused() || !FHideSelection) InvalidateView();
}

void TCustomClTree::SetFocusedSelectTextColor(TColor Value) {
    if (Value == FFocusedSelectTextColor) return;
    FFocusedSelectTextColor = Value;
    if (Focused() || !FHideSelection) InvalidateView();
}

void TCustomClTree::SetHideSelectColor(TColor Value) {
    if (Value == FHideSelectColor) return;
    FHideSelectColor = Value;
    if (Focused() && FHideSelection) InvalidateView();
}

void TCustomClTree::SetHideSelectTextColor(TColor Value) {
    if (Value == FHideSelectTextColor) return;
    FHideSelectTextColor = Value;
    if (Focused() && FHideSelection) InvalidateView();
}

void TCustomClTree::SetHideSelection(bool Value) {
    if (Value == FHideSelection) return;
    FHideSelection = Value;
    if (!Focused() && HandleAllocated()) Change(RowsChanged);
}

void TCustomClTree::SetHideFocusRect(bool Value) {
    if (Value == FHideFocusRect) return;
    FHideFocusRect = Value;
    if (!Focused() && HandleAllocated()) Change(RowsChanged);
}

void TCustomClTree::SetNoBlendSelected(bool Value) {
    if (Value == FNoBlendSelected) return;
    FNoBlendSelected = Value;
    if (FBackgroundType != bgtColorFill) InvalidateView();
}

void TCustomClTree::SetRowHotTrack(bool Value) {
    if (Value == FRowHotTrack) return;
    FRowHotTrack = Value;
    if (FTracking && FView && FView->FTrackItem) FView->FTrackItem->RedrawItem(true);
}

void TCustomClTree::SetUnderlineTracked(bool Value) {
    if (Value == FUnderlineTracked) return;
    FUnderlineTracked = Value;
    if (FTracking && FView && FView->FTrackItem) FView->FTrackItem->RedrawItem(true);
}

void TCustomClTree::SetTrackColor(TColor Value) {
    if (Value == FTrackColor) return;
    FTrackColor = Value;
    if (FView && FView->FTrackItem) FView->FTrackItem->RedrawItem(true);
}

void TCustomClTree::SetDrawFocusRect(bool Value) {
    if (Value == FDrawFocusRect) return;
    FDrawFocusRect = Value;
    if (TClTreeItem* focused = GetFocused()) focused->RedrawItem(true);
}

void TCustomClTree::SetStripedItems(bool Value) {
    if (Value == FStripedItems) return;
    FStripedItems = Value;
    InvalidateView();
}

void TCustomClTree::SetStripedEvenColor(TColor Value) {
    if (Value == FStripedEvenColor) return;
    FStripedEvenColor = Value;
    if (FStripedItems) InvalidateView();
}

void TCustomClTree::SetStripedOddColor(TColor Value) {
    if (Value == FStripedOddColor) return;
    FStripedOddColor = Value;
    if (FStripedItems) InvalidateView();
}

void TCustomClTree::SetRowSelect(bool Value) {
    TUpdateBracket bracket(this);
    FRowSelect = Value;
    if (!Value) FFullRowSelect = false;
    RequestChanges({tchInvalidateClient, tchRebuildVisibleList, tchUpdatePending});
}

void TCustomClTree::DropColourChanged() {
    bool coloured = FDragTrgDrawMode == ColorFrame || FDragTrgDrawMode == ColorRect ||
                    FDragTrgDrawMode == dtdUpColorLine || FDragTrgDrawMode == dtdDownColorLine;
    if (coloured && FView && FView->FDropTarget) FView->FDropTarget->RedrawItem(true);
}

void TCustomClTree::SetDragRectAcceptColor(TColor Value) {
    if (Value == FDragRectAcceptColor) return;
    FDragRectAcceptColor = Value;
    DropColourChanged();
}

void TCustomClTree::SetDragRectDenyColor(TColor Value) {
    if (Value == FDragRectDenyColor) return;
    FDragRectDenyColor = Value;
    DropColourChanged();
}

void TCustomClTree::SetDragTrgDrawMode(TDragTargetDraw Value) {
    if (Value == FDragTrgDrawMode) return;
    FDragTrgDrawMode = Value;
    if (FView && FView->FDropTarget) FView->FDropTarget->RedrawItem(true);
}

// ----- Background ------------------------------------------------------------------------------------

void TCustomClTree::SetBackground(TBitmap* Value) {
    FBackground->Assign(Value);
}

void TCustomClTree::BackgroundChange(TObject*) {
    if (FBackground->GetEmpty()) {
        SetBackgroundType(bgtColorFill);
        return;
    }
    if (!FView) return;
    FView->RedoTmpBmp();
    if (FBackgroundType != bgtColorFill && !IsLoading()) InvalidateView();
}

void TCustomClTree::SetBackgroundType(TClBkGndType Value) {
    bool picture = Value == bgtTileBitmap || Value == bgtStretchBitmap || Value == bgtCenterBitmap;
    if (picture && FBackground->GetEmpty()) Value = bgtColorFill;
    if (Value == FBackgroundType) return;
    FBackgroundType = Value;
    if (!FView) return;
    FView->RedoTmpBmp();
    if (!IsLoading()) InvalidateView();
}

void TCustomClTree::GradientChanged() {
    if ((FBackgroundType == bgtHorzGradient || FBackgroundType == bgtVertGradient) && !GetUpdating()) {
        FView->RedoTmpBmp();
        InvalidateView();
    }
}

void TCustomClTree::SetGradientStartColor(TColor Value) {
    if (Value == FGradientStartColor) return;
    FGradientStartColor = Value;
    GradientChanged();
}

void TCustomClTree::SetGradientEndColor(TColor Value) {
    if (Value == FGradientEndColor) return;
    FGradientEndColor = Value;
    GradientChanged();
}

void TCustomClTree::SetGradientSteps(int32_t Value) {
    if (Value == FGradientSteps || Value < 1) return;
    FGradientSteps = Value;
    GradientChanged();
}

// ----- Header and columns ----------------------------------------------------------------------------

void TCustomClTree::SetHeaderHotTrack(bool Value) {
    FHeaderHotTrack = Value;
    if (FHeader) FHeader->SetTracking(Value);
}

void TCustomClTree::SetHeaderUseTreeFont(bool Value) {
    if (Value == FHeaderUseTreeFont) return;
    FHeaderUseTreeFont = Value;
    FHeader->GetFont()->Assign(Value ? GetFont() : FHeaderFont.get());
}

void TCustomClTree::HeaderFontChanged(TObject*) {
    if (!FHeaderUseTreeFont && FHeader) FHeader->GetFont()->Assign(FHeaderFont.get());
}

int32_t TCustomClTree::GetHeaderHeight() const {
    return IsLoading() && FLoadedHeaderHeight >= 0 ? FLoadedHeaderHeight : FHeader->GetHeight();
}

void TCustomClTree::SetHeaderHeight(int32_t Value) {
    TUpdateBracket bracket(this);
    if (IsLoading()) {
        FLoadedHeaderHeight = Value;
        return;
    }
    FHeader->SetHeight(Value);
    AlignPieces();
    if (FBackgroundType != bgtColorFill && FBackgroundType != bgtCenterBitmap) FView->RedoTmpBmp();
    RequestChanges({tchInvalidateClient, tchRebuildVisibleList, tchUpdatePending});
}

void TCustomClTree::SetHeaderSections(TClHeaderSections* Value) {
    TUpdateBracket bracket(this);
    FHeader->SetSections(Value);
    RequestChanges(RowsChanged);
}

void TCustomClTree::SetShowHeader(bool Value) {
    if (!FHeader || Value == FShowColumns) return;
    if (Value && !ComponentState().Contains(csReading) && FHeader->GetSections()->GetCount() == 0) return;
    FShowColumns = Value;
    if (!Value) FView->FHRange = -1;
    TUpdateBracket bracket(this);
    RequestChanges({tchUpdatePending, tchRecount, tchInvalidateClient, tchRebuildVisibleList});
    if (FBackgroundType != bgtColorFill && FBackgroundType != bgtCenterBitmap) FView->RedoTmpBmp();
    AlignPieces();
}

void TCustomClTree::SetMainTreeColumn(int32_t Value) {
    if (Value == FMainTreeColumn || Value < 0) return;
    if (Value >= GetSectionCount()) Value = 0;
    TUpdateBracket bracket(this);
    FMainTreeColumn = Value;
    RequestChanges(RowsChanged);
}

void TCustomClTree::SetSelectColumn(int32_t Value) {
    if (Value == FSelectColumn || Value < -1) return;
    if (Value >= GetSectionCount() && !IsLoading()) return;
    FSelectColumn = Value;
    if (FRowSelect) return;
    if (FMultiSelect) {
        Change(ClientChanged);
    } else if (TClTreeItem* focused = GetFocused()) {
        focused->RedrawItem(true);
    }
}

void TCustomClTree::SetOwnerDrawByColumn(bool Value) {
    if (Value == FOwnerDrawByColumn) return;
    FOwnerDrawByColumn = Value;
    Change(ClientChanged);
}

void TCustomClTree::SetOwnerDrawMask(const WideString& Value) {
    if (Value == FOwnerDrawMask) return;
    FOwnerDrawMask = Value;
    Change(ClientChanged);
}

// ----- Behaviour -------------------------------------------------------------------------------------

TCursor TCustomClTree::GetCursor() const {
    return FView ? FView->GetCursor() : TClXPThemedControl::GetCursor();
}

void TCustomClTree::SetCursor(TCursor Value) {
    if (FView) FView->SetCursor(Value);
    FLastCursor = Value;
}

TCursor TCustomClTree::GetDragCursor() const {
    return FView ? FView->GetDragCursor() : crDrag;
}

void TCustomClTree::SetDragCursor(TCursor Value) {
    if (FView) FView->SetDragCursor(Value);
}

void TCustomClTree::SetDblClickMode(TClDblClickMode Value) {
    FDblClickMode = Value;
    if (Value != dcmExpand) FExpandOnDblClick = false;
}

void TCustomClTree::SetExpandOnDblClick(bool Value) {
    FExpandOnDblClick = Value;
    if (Value) FDblClickMode = dcmExpand;
}

void TCustomClTree::SetFilteredVisibility(bool Value) {
    if (Value == FFilteredVisibility) return;
    TUpdateBracket bracket(this);
    FFilteredVisibility = Value;
    if (Value) UpdateDiffItems();
    StaleHRange();
    RequestChanges(
        {tchRecount, tchRebuildVisibleList, tchInvalidateClient, tchInvalidateRows, tchUpdatePending});
}

void TCustomClTree::SetLinkColor(TColor Value) {
    if (Value == FLinkColor) return;
    FLinkColor = Value;
    ReRenderAllHTMLItems();
    InvalidateView();
}

void TCustomClTree::SetLinkStyle(TFontStyles Value) {
    if (Value == FLinkStyle) return;
    FLinkStyle = Value;
    ReRenderAllHTMLItems();
    InvalidateView();
}

void TCustomClTree::SetRightAlignedTree(bool Value) {
    if (Value == FRightAlignedTree) return;
    FRightAlignedTree = Value;
    FHeader->SetRightAlignedOrder(Value);
    if (!FShowColumns) {
        if (FView->FHRange == -1) FView->DefineHRange();
        FView->SetHPosition(Value ? FView->FHRange - FLeftPosition : 0);
    }
    InvalidateView();
}

void TCustomClTree::SetVirtualityLevel(TVirtualityLevel Value) {
    if (Value == FVirtualityLevel) return;
    FVirtualityLevel = Value;
    if (Value == vlNone) FVirtualStyle.reset();
    Change({tchUpdatePending, tchRecount, tchRebuildVisibleList, tchInvalidateClient});
}
