// The tree's option setters (each stores a changed value and lets the update bracket redo what the
// change needs), the pictures and glyphs made on first read, the image lists, and the published
// properties of TClTree.
#include "controls/tree/cltree.h"

#include "controls/foundation/climgfrm.h"
#include "controls/foundation/clini.h"
#include "controls/foundation/clstrutils.h"
#include "controls/tree/cltree_internal.h"
#include "controls/tree/cltree_view.h"

#include "platform/gui/forms.h"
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
         KELVOR_PROPERTY(P, HeaderImageForm),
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
         KELVOR_PROPERTY(P, ImageForm),
         KELVOR_PROPERTY(P, Images),
         KELVOR_PROPERTY(P, Images2),
         KELVOR_PROPERTY(P, IncrementalSearch).SetDefault(0),
         KELVOR_PROPERTY(P, IncrementalSearchTimeout).SetDefault(500),
         KELVOR_PROPERTY(P, InplaceEditorDelay).SetDefault(500),
         KELVOR_PROPERTY(P, ItemIndent).SetDefault(17),
         KELVOR_PROPERTY(P, Items),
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
         KELVOR_PROPERTY(P, Storage),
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

// Forms name the class in their stored form.
[[maybe_unused]] static const bool ClTreeRegistered =
    (Classes::RegisterClass(TClTree::ClassTypeInfo()), true);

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
    if (Value == FOptions.Look.RightAlignedText) return;
    FOptions.Look.RightAlignedText = Value;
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
    if (Value == FOptions.Look.AdjustMultilineHeight) return;
    // Every multi-line item changes its contribution to the count of rows of their own height.
    int32_t before = FItems->CountOwnHeightItems();
    FOptions.Look.AdjustMultilineHeight = Value;
    FRows.OwnHeightCount += FItems->CountOwnHeightItems() - before;
    for (int32_t i = 0; i < FItems->GetCount(); ++i)
        if (TClTreeItem* item = FItems->GetItem(i); item->GetMultiline()) item->RecalcHeight();
    Change({tchRecount, tchRebuildVisibleList, tchInvalidateClient, tchInvalidateRows, tchUpdatePending});
}

void TCustomClTree::SetShowButtons(bool Value) {
    if (Value == FOptions.Look.ShowButtons) return;
    TUpdateBracket bracket(this);
    FOptions.Look.ShowButtons = Value;
    StaleHRange();
    RequestChanges(RowsChanged);
}

void TCustomClTree::SetShowLines(bool Value) {
    if (Value == FOptions.Look.ShowLines) return;
    TUpdateBracket bracket(this);
    FOptions.Look.ShowLines = Value;
    StaleHRange();
    RequestChanges(RowsChanged);
}

void TCustomClTree::SetShowRoot(bool Value) {
    if (Value == FOptions.Look.ShowRoot) return;
    TUpdateBracket bracket(this);
    FOptions.Look.ShowRoot = Value;
    StaleHRange();
    RequestChanges(RowsChanged);
}

void TCustomClTree::SetShowRootButtons(bool Value) {
    if (Value == FOptions.Look.ShowRootButtons) return;
    TUpdateBracket bracket(this);
    FOptions.Look.ShowRootButtons = Value;
    StaleHRange();
    RequestChanges(RowsChanged);
}

void TCustomClTree::SetShowLeafButton(bool Value) {
    if (Value == FOptions.Look.ShowLeafButton) return;
    TUpdateBracket bracket(this);
    FOptions.Look.ShowLeafButton = Value;
    StaleHRange();
    RequestChanges(RowsChanged);
}

void TCustomClTree::SetShowEmptyImages(bool Value) {
    if (Value == FOptions.Look.ShowEmptyImages) return;
    FOptions.Look.ShowEmptyImages = Value;
    if (!FOptions.Look.ShowImages || !FOptions.Look.Images) return;
    TUpdateBracket bracket(this);
    StaleHRange();
    RequestChanges(RowsChanged);
}

void TCustomClTree::SetShowEmptyImages2(bool Value) {
    if (Value == FOptions.Look.ShowEmptyImages2) return;
    FOptions.Look.ShowEmptyImages2 = Value;
    if (!FOptions.Look.ShowImages || !FOptions.Look.Images) return;
    TUpdateBracket bracket(this);
    StaleHRange();
    RequestChanges(RowsChanged);
}

void TCustomClTree::SetShowImages(bool Value) {
    if (Value == FOptions.Look.ShowImages) return;
    TUpdateBracket bracket(this);
    FOptions.Look.ShowImages = Value;
    StaleHRange();
    if (ApplyLineHeight(false)) RequestChanges({tchInvalidateClient});
    RequestChanges(RowsChanged);
}

void TCustomClTree::SetShowCheckboxes(bool Value) {
    if (Value == FOptions.Look.ShowCheckboxes) return;
    TUpdateBracket bracket(this);
    FOptions.Look.ShowCheckboxes = Value;
    StaleHRange();
    ApplyLineHeight(false);
    RequestChanges(ClientChanged);
}

void TCustomClTree::SetCustomCheckboxes(bool Value) {
    if (Value == FOptions.Look.CustomCheckboxes) return;
    FOptions.Look.CustomCheckboxes = Value;
    if (Value) {
        GetCheckBoxGlyph();
        GetRadioButtonGlyph();
    }
    if (!FOptions.Look.ShowCheckboxes) return;
    TUpdateBracket bracket(this);
    ApplyLineHeight(false);
    RequestChanges(ClientChanged);
}

void TCustomClTree::SetCheckBoxSize(int32_t Value) {
    if (Value == FOptions.Look.CheckBoxSize) return;
    TUpdateBracket bracket(this);
    FOptions.Look.CheckBoxSize = Value;
    if (FOptions.Look.ShowCheckboxes) {
        StaleHRange();
        RequestChanges({tchInvalidateClient});
    }
    RequestChanges({tchUpdatePending});
}

void TCustomClTree::SetCustomPlusMinus(bool Value) {
    if (Value == FOptions.Look.CustomPlusMinus) return;
    TUpdateBracket bracket(this);
    FOptions.Look.CustomPlusMinus = Value;
    if (Value) {
        GetPlusPicture();
        GetMinusPicture();
        GetLeafPicture();
    }
    StaleHRange();
    RequestChanges(ClientChanged);
}

void TCustomClTree::SetPlusMinusTransparent(bool Value) {
    if (Value == FOptions.Look.PlusMinusTransparent) return;
    FOptions.Look.PlusMinusTransparent = Value;
    if (FOptions.Look.ShowButtons) Change(RowsChanged);
}

void TCustomClTree::SetChangeStateImage(bool Value) {
    if (Value == FOptions.Look.ChangeStateImage) return;
    TUpdateBracket bracket(this);
    FOptions.Look.ChangeStateImage = Value;
    RequestChanges(RowsChanged);
}

void TCustomClTree::SetHorizontalLines(bool Value) {
    if (Value == FOptions.Look.HorizontalLines) return;
    TUpdateBracket bracket(this);
    FOptions.Look.HorizontalLines = Value;
    if (ApplyLineHeight(false)) RequestChanges({tchInvalidateClient});
    RequestChanges(RowsChanged);
}

void TCustomClTree::SetVerticalLines(bool Value) {
    if (Value == FOptions.Look.VerticalLines) return;
    TUpdateBracket bracket(this);
    FOptions.Look.VerticalLines = Value;
    RequestChanges(ClientChanged);
}

void TCustomClTree::SetVerticalLinesLong(bool Value) {
    if (Value == FOptions.Look.VerticalLinesLong) return;
    FOptions.Look.VerticalLinesLong = Value;
    if (FOptions.Look.VerticalLines) InvalidateView();
}

void TCustomClTree::SetHorzDivLinesColor(TColor Value) {
    if (Value == FOptions.Look.HorzDivLinesColor) return;
    TUpdateBracket bracket(this);
    FOptions.Look.HorzDivLinesColor = Value;
    if (FOptions.Look.HorizontalLines) RequestChanges(ClientChanged);
}

void TCustomClTree::SetVertDivLinesColor(TColor Value) {
    if (Value == FOptions.Look.VertDivLinesColor) return;
    TUpdateBracket bracket(this);
    FOptions.Look.VertDivLinesColor = Value;
    if (FOptions.Look.VerticalLines) RequestChanges(ClientChanged);
}

void TCustomClTree::SetLinesColor(TColor Value) {
    if (Value == FOptions.Look.LinesColor) return;
    TUpdateBracket bracket(this);
    FOptions.Look.LinesColor = Value;
    if (FOptions.Look.ShowLines) RequestChanges(ClientChanged);
}

void TCustomClTree::SetLinesStyle(TPenStyle Value) {
    if (Value == FOptions.Look.LinesStyle) return;
    TUpdateBracket bracket(this);
    FOptions.Look.LinesStyle = Value;
    if (FOptions.Look.ShowLines) RequestChanges(ClientChanged);
}

void TCustomClTree::SetBarStyle(bool Value) {
    if (Value == FOptions.Look.BarStyle) return;
    TUpdateBracket bracket(this);
    FOptions.Look.BarStyle = Value;
    if (Value) {
        SetBkColor(clBtnFace);
        SetTextColor(clBtnText);
        SetLinesColor(clBtnShadow);
    }
    if (FOptions.Look.AutoLineHeight) FRows.LineHeight = DefineLineHeight();
    StaleHRange();
    RequestChanges({tchRebuildVisibleList, tchInvalidateClient, tchUpdatePending});
}

void TCustomClTree::SetBarStyleVerticalLines(bool Value) {
    if (Value == FOptions.Look.BarStyleVerticalLines) return;
    TUpdateBracket bracket(this);
    FOptions.Look.BarStyleVerticalLines = Value;
    if (FOptions.Look.BarStyle) RequestChanges(ClientChanged);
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
    if (FUpdate.Destroying) return;
    if (Field) {
        Field->RegisterChanges(FImageChangeLink.get());
        Field->FreeNotification(this);
    }
    if (ApplyLineHeight(false)) RequestChanges({tchInvalidateClient});
    if (!FOptions.Columns.ShowColumns) {
        FView->DefineHRange();
        // A right-aligned tree takes its place again from the new range.
        if (FOptions.Look.RightAlignedTree) {
            SetRightAlignedTree(false);
            SetRightAlignedTree(true);
        }
    } else if (SizeMainColumn) {
        AutoSizeColumn(FOptions.Columns.MainTreeColumn);
    }
    RequestChanges(RowsChanged);
}

void TCustomClTree::SetImages(TCustomImageList* Value) {
    SetImageList(FOptions.Look.Images, Value, true, false);
}

void TCustomClTree::SetImages2(TCustomImageList* Value) {
    SetImageList(FOptions.Look.Images2, Value, false, false);
}

void TCustomClTree::ImageListChange(TObject*) {
    // The lists change while the view paints them (overlays, drawing styles): that is no change of
    // the rows.
    if (FView && FView->GetPainting()) return;
    TUpdateBracket bracket(this);
    ApplyLineHeight(true);
    RequestChanges(RowsChanged);
}

void TCustomClTree::OnSignChange(TObject*) {
    if (!FOptions.Look.CustomPlusMinus) return;
    TUpdateBracket bracket(this);
    ApplyLineHeight(true);
    RequestChanges({tchRecount, tchInvalidateRows, tchUpdatePending});
}

void TCustomClTree::OnCheckSignChange(TObject*) {
    if (!FOptions.Look.CustomCheckboxes || (FView && FView->GetPainting())) return;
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
    if (FOptions.Look.ShowCheckboxes) Change(ClientChanged);
}

void TCustomClTree::SetRadioButtonGlyph(TBitmap* Value) {
    GetRadioButtonGlyph()->Assign(Value);
    if (!Value) SetCustomCheckboxes(false);
    if (FOptions.Look.ShowCheckboxes) Change(ClientChanged);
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
    if (Value == FOptions.Look.BkColor) return;
    FOptions.Look.BkColor = Value;
    Change({tchUpdatePending, tchRecount, tchRebuildVisibleList, tchInvalidateClient});
}

void TCustomClTree::SetTextColor(TColor Value) {
    if (Value == FOptions.Look.TextColor) return;
    FOptions.Look.TextColor = Value;
    Change({tchUpdatePending, tchRecount, tchRebuildVisibleList, tchInvalidateClient});
}

void TCustomClTree::SetFocusedSelectColor(TColor Value) {
    if (Value == FOptions.Highlight.FocusedSelectColor) return;
    FOptions.Highlight.FocusedSelectColor = Value;
    if (Focused() || !FOptions.Highlight.HideSelection) InvalidateView();
}

void TCustomClTree::SetFocusedSelectTextColor(TColor Value) {
    if (Value == FOptions.Highlight.FocusedSelectTextColor) return;
    FOptions.Highlight.FocusedSelectTextColor = Value;
    if (Focused() || !FOptions.Highlight.HideSelection) InvalidateView();
}

void TCustomClTree::SetHideSelectColor(TColor Value) {
    if (Value == FOptions.Highlight.HideSelectColor) return;
    FOptions.Highlight.HideSelectColor = Value;
    if (Focused() && FOptions.Highlight.HideSelection) InvalidateView();
}

void TCustomClTree::SetHideSelectTextColor(TColor Value) {
    if (Value == FOptions.Highlight.HideSelectTextColor) return;
    FOptions.Highlight.HideSelectTextColor = Value;
    if (Focused() && FOptions.Highlight.HideSelection) InvalidateView();
}

void TCustomClTree::SetHideSelection(bool Value) {
    if (Value == FOptions.Highlight.HideSelection) return;
    FOptions.Highlight.HideSelection = Value;
    if (!Focused() && HandleAllocated()) Change(RowsChanged);
}

void TCustomClTree::SetHideFocusRect(bool Value) {
    if (Value == FOptions.Highlight.HideFocusRect) return;
    FOptions.Highlight.HideFocusRect = Value;
    if (!Focused() && HandleAllocated()) Change(RowsChanged);
}

void TCustomClTree::SetNoBlendSelected(bool Value) {
    if (Value == FOptions.Look.NoBlendSelected) return;
    FOptions.Look.NoBlendSelected = Value;
    if (FOptions.Look.BackgroundType != bgtColorFill) InvalidateView();
}

void TCustomClTree::SetRowHotTrack(bool Value) {
    if (Value == FOptions.Highlight.RowHotTrack) return;
    FOptions.Highlight.RowHotTrack = Value;
    if (FOptions.Highlight.Tracking && FView && FView->GetHotItem()) FView->GetHotItem()->RedrawItem(true);
}

void TCustomClTree::SetUnderlineTracked(bool Value) {
    if (Value == FOptions.Highlight.UnderlineTracked) return;
    FOptions.Highlight.UnderlineTracked = Value;
    if (FOptions.Highlight.Tracking && FView && FView->GetHotItem()) FView->GetHotItem()->RedrawItem(true);
}

void TCustomClTree::SetTrackColor(TColor Value) {
    if (Value == FOptions.Highlight.TrackColor) return;
    FOptions.Highlight.TrackColor = Value;
    if (FView && FView->GetHotItem()) FView->GetHotItem()->RedrawItem(true);
}

void TCustomClTree::SetDrawFocusRect(bool Value) {
    if (Value == FOptions.Highlight.DrawFocusRect) return;
    FOptions.Highlight.DrawFocusRect = Value;
    if (TClTreeItem* focused = GetFocused()) focused->RedrawItem(true);
}

void TCustomClTree::SetStripedItems(bool Value) {
    if (Value == FOptions.Look.StripedItems) return;
    FOptions.Look.StripedItems = Value;
    InvalidateView();
}

void TCustomClTree::SetStripedEvenColor(TColor Value) {
    if (Value == FOptions.Look.StripedEvenColor) return;
    FOptions.Look.StripedEvenColor = Value;
    if (FOptions.Look.StripedItems) InvalidateView();
}

void TCustomClTree::SetStripedOddColor(TColor Value) {
    if (Value == FOptions.Look.StripedOddColor) return;
    FOptions.Look.StripedOddColor = Value;
    if (FOptions.Look.StripedItems) InvalidateView();
}

void TCustomClTree::SetRowSelect(bool Value) {
    TUpdateBracket bracket(this);
    FOptions.Highlight.RowSelect = Value;
    if (!Value) FOptions.Highlight.FullRowSelect = false;
    RequestChanges({tchInvalidateClient, tchRebuildVisibleList, tchUpdatePending});
}

void TCustomClTree::DropColourChanged() {
    bool coloured =
        FOptions.Drag.DragTrgDrawMode == ColorFrame || FOptions.Drag.DragTrgDrawMode == ColorRect ||
        FOptions.Drag.DragTrgDrawMode == dtdUpColorLine || FOptions.Drag.DragTrgDrawMode == dtdDownColorLine;
    if (coloured && FView && FView->GetDropTargetItem()) FView->GetDropTargetItem()->RedrawItem(true);
}

void TCustomClTree::SetDragRectAcceptColor(TColor Value) {
    if (Value == FOptions.Drag.DragRectAcceptColor) return;
    FOptions.Drag.DragRectAcceptColor = Value;
    DropColourChanged();
}

void TCustomClTree::SetDragRectDenyColor(TColor Value) {
    if (Value == FOptions.Drag.DragRectDenyColor) return;
    FOptions.Drag.DragRectDenyColor = Value;
    DropColourChanged();
}

void TCustomClTree::SetDragTrgDrawMode(TDragTargetDraw Value) {
    if (Value == FOptions.Drag.DragTrgDrawMode) return;
    FOptions.Drag.DragTrgDrawMode = Value;
    if (FView && FView->GetDropTargetItem()) FView->GetDropTargetItem()->RedrawItem(true);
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
    if (FOptions.Look.BackgroundType != bgtColorFill && !IsLoading()) InvalidateView();
}

void TCustomClTree::SetBackgroundType(TClBkGndType Value) {
    bool picture = Value == bgtTileBitmap || Value == bgtStretchBitmap || Value == bgtCenterBitmap;
    if (picture && FBackground->GetEmpty()) Value = bgtColorFill;
    if (Value == FOptions.Look.BackgroundType) return;
    FOptions.Look.BackgroundType = Value;
    if (!FView) return;
    FView->RedoTmpBmp();
    if (!IsLoading()) InvalidateView();
}

void TCustomClTree::GradientChanged() {
    if ((FOptions.Look.BackgroundType == bgtHorzGradient ||
         FOptions.Look.BackgroundType == bgtVertGradient) &&
        !GetUpdating()) {
        FView->RedoTmpBmp();
        InvalidateView();
    }
}

void TCustomClTree::SetGradientStartColor(TColor Value) {
    if (Value == FOptions.Look.GradientStartColor) return;
    FOptions.Look.GradientStartColor = Value;
    GradientChanged();
}

void TCustomClTree::SetGradientEndColor(TColor Value) {
    if (Value == FOptions.Look.GradientEndColor) return;
    FOptions.Look.GradientEndColor = Value;
    GradientChanged();
}

void TCustomClTree::SetGradientSteps(int32_t Value) {
    if (Value == FOptions.Look.GradientSteps || Value < 1) return;
    FOptions.Look.GradientSteps = Value;
    GradientChanged();
}

void TCustomClTree::SetImageForm(TCustomClImageForm* Value) {
    if (Value == FOptions.Look.ImageForm) return;
    if (!FImageFormLink) {
        FImageFormLink = std::make_unique<TImgFormChangeLink>();
        FImageFormLink->SetOnChange([this](TObject*) { InvalidateView(); });
    }
    Climgfrm::Relink(FOptions.Look.ImageForm, Value, FImageFormLink.get(), this);
    InvalidateView();
}

void TCustomClTree::SetWideHint(const WideString& Value) {
    FOptions.Hints.Hint = Value;
    const AnsiString packed = Clstrutils::CreateUnicodeHintString(Value);
    SetHint(packed);
    if (FView) FView->SetHint(packed);
}

bool TCustomClTree::ImageFormPaints() const {
    const TCustomClImageForm* form = FOptions.Look.ImageForm;
    return form && !form->ComponentState().Contains(csDesigning) && !ComponentState().Contains(csDesigning);
}

// ----- Header and columns ----------------------------------------------------------------------------

void TCustomClTree::SetHeaderHotTrack(bool Value) {
    FOptions.Columns.HeaderHotTrack = Value;
    if (FHeader) FHeader->SetTracking(Value);
}

void TCustomClTree::SetHeaderUseTreeFont(bool Value) {
    if (Value == FOptions.Columns.HeaderUseTreeFont) return;
    FOptions.Columns.HeaderUseTreeFont = Value;
    FHeader->GetFont()->Assign(Value ? GetFont() : FHeaderFont.get());
}

void TCustomClTree::HeaderFontChanged(TObject*) {
    if (!FOptions.Columns.HeaderUseTreeFont && FHeader) FHeader->GetFont()->Assign(FHeaderFont.get());
}

int32_t TCustomClTree::GetHeaderHeight() const {
    return IsLoading() && FFrame.LoadedHeaderHeight >= 0 ? FFrame.LoadedHeaderHeight : FHeader->GetHeight();
}

void TCustomClTree::SetHeaderHeight(int32_t Value) {
    TUpdateBracket bracket(this);
    if (IsLoading()) {
        FFrame.LoadedHeaderHeight = Value;
        return;
    }
    FHeader->SetHeight(Value);
    AlignPieces();
    if (FOptions.Look.BackgroundType != bgtColorFill && FOptions.Look.BackgroundType != bgtCenterBitmap)
        FView->RedoTmpBmp();
    RequestChanges({tchInvalidateClient, tchRebuildVisibleList, tchUpdatePending});
}

void TCustomClTree::SetHeaderSections(TClHeaderSections* Value) {
    TUpdateBracket bracket(this);
    FHeader->SetSections(Value);
    RequestChanges(RowsChanged);
}

void TCustomClTree::SetShowHeader(bool Value) {
    if (!FHeader || Value == FOptions.Columns.ShowColumns) return;
    if (Value && !ComponentState().Contains(csReading) && FHeader->GetSections()->GetCount() == 0) return;
    FOptions.Columns.ShowColumns = Value;
    if (!Value) FView->SetHRange(-1);
    TUpdateBracket bracket(this);
    RequestChanges({tchUpdatePending, tchRecount, tchInvalidateClient, tchRebuildVisibleList});
    if (FOptions.Look.BackgroundType != bgtColorFill && FOptions.Look.BackgroundType != bgtCenterBitmap)
        FView->RedoTmpBmp();
    AlignPieces();
}

void TCustomClTree::SetMainTreeColumn(int32_t Value) {
    if (Value == FOptions.Columns.MainTreeColumn || Value < 0) return;
    if (Value >= GetSectionCount()) Value = 0;
    TUpdateBracket bracket(this);
    FOptions.Columns.MainTreeColumn = Value;
    RequestChanges(RowsChanged);
}

void TCustomClTree::SetSelectColumn(int32_t Value) {
    if (Value == FOptions.Highlight.SelectColumn || Value < -1) return;
    if (Value >= GetSectionCount() && !IsLoading()) return;
    FOptions.Highlight.SelectColumn = Value;
    if (FOptions.Highlight.RowSelect) return;
    if (FOptions.Selection.MultiSelect) {
        Change(ClientChanged);
    } else if (TClTreeItem* focused = GetFocused()) {
        focused->RedrawItem(true);
    }
}

void TCustomClTree::SetOwnerDrawByColumn(bool Value) {
    if (Value == FOptions.Look.OwnerDrawByColumn) return;
    FOptions.Look.OwnerDrawByColumn = Value;
    Change(ClientChanged);
}

void TCustomClTree::SetOwnerDrawMask(const WideString& Value) {
    if (Value == FOptions.Look.OwnerDrawMask) return;
    FOptions.Look.OwnerDrawMask = Value;
    Change(ClientChanged);
}

// ----- Behaviour -------------------------------------------------------------------------------------

TCursor TCustomClTree::GetCursor() const {
    return FView ? FView->GetCursor() : TClXPThemedControl::GetCursor();
}

void TCustomClTree::SetCursor(TCursor Value) {
    if (FView) FView->SetCursor(Value);
    FFrame.LastCursor = Value;
}

TCursor TCustomClTree::GetDragCursor() const {
    return FView ? FView->GetDragCursor() : crDrag;
}

void TCustomClTree::SetDragCursor(TCursor Value) {
    if (FView) FView->SetDragCursor(Value);
}

void TCustomClTree::SetDblClickMode(TClDblClickMode Value) {
    FOptions.Editing.DblClickMode = Value;
    if (Value != dcmExpand) FOptions.Editing.ExpandOnDblClick = false;
}

void TCustomClTree::SetExpandOnDblClick(bool Value) {
    FOptions.Editing.ExpandOnDblClick = Value;
    if (Value) FOptions.Editing.DblClickMode = dcmExpand;
}

void TCustomClTree::SetFilteredVisibility(bool Value) {
    if (Value == FOptions.Content.FilteredVisibility) return;
    TUpdateBracket bracket(this);
    FOptions.Content.FilteredVisibility = Value;
    if (Value) UpdateDiffItems();
    StaleHRange();
    RequestChanges(
        {tchRecount, tchRebuildVisibleList, tchInvalidateClient, tchInvalidateRows, tchUpdatePending});
}

void TCustomClTree::SetLinkColor(TColor Value) {
    if (Value == FOptions.Look.LinkColor) return;
    FOptions.Look.LinkColor = Value;
    ReRenderAllHTMLItems();
    InvalidateView();
}

void TCustomClTree::SetLinkStyle(TFontStyles Value) {
    if (Value == FOptions.Look.LinkStyle) return;
    FOptions.Look.LinkStyle = Value;
    ReRenderAllHTMLItems();
    InvalidateView();
}

void TCustomClTree::SetRightAlignedTree(bool Value) {
    if (Value == FOptions.Look.RightAlignedTree) return;
    FOptions.Look.RightAlignedTree = Value;
    FHeader->SetRightAlignedOrder(Value);
    if (!FOptions.Columns.ShowColumns) {
        if (FView->GetHRange() == -1) FView->DefineHRange();
        FView->SetHPosition(Value ? FView->GetHRange() - FView->GetLeftPosition() : 0);
    }
    InvalidateView();
}

void TCustomClTree::SetVirtualityLevel(TVirtualityLevel Value) {
    if (Value == FOptions.Content.VirtualityLevel) return;
    // At design time the items' data would be lost: the designer is asked first.
    const TComponentState state = ComponentState();
    if (FItems->GetCount() > 0 && Value != vlNone && state.Contains(csDesigning) &&
        !state.Contains(csLoading) && !state.Contains(csReading) && Forms::Application &&
        Forms::Application->MessageBox(
            "Changing Virtuality Level will clear all data of the items. Continue?", "Warning",
            MB_OKCANCEL | MB_ICONWARNING) == IDCANCEL)
        return;
    FOptions.Content.VirtualityLevel = Value;
    TUpdateBracket bracket(this);
    if (Value == vlTextAndStyles)
        FVirtualStyle = std::make_unique<TClCellStyle>(nullptr);
    else
        FVirtualStyle.reset();
    // A virtual tree keeps no texts, hints or styles of its own; a plain one starts them empty.
    for (int32_t i = 0; i < FItems->GetCount(); ++i) {
        TClTreeItem* item = FItems->GetItem(i);
        if (Value == vlTextAndStyles)
            item->DisposeStaticData();
        else
            item->NewStaticData();
    }
    RequestChanges({tchUpdatePending, tchRecount, tchRebuildVisibleList, tchInvalidateClient});
}
