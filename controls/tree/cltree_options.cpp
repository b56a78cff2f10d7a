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

// Turns writes to the tree's options into the rework they call for, and publishes those options by
// name with their defaults. Most setters store through FParts and then ask for change flags, which
// pick between a repaint, a recount and a rebuild of the visible list; settings that only affect
// drawing often repaint the view or a single row directly. Setters that shift row content mark the
// horizontal range stale, and those that can alter row height go through ApplyLineHeight. Changes
// inside a picture or image list arrive through handlers that feed the same update path.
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

// Asks for the rows to be painted again, with no recount and no rebuild of the visible list. A
// change that affects which rows exist or how tall they are has to add those flags itself.
constexpr TClTreeChanges RowsChanged{tchInvalidateRows, tchUpdatePending};
// Takes in the whole client area instead of the rows alone, for settings whose drawing may reach
// beyond the rows or move them.
constexpr TClTreeChanges ClientChanged{tchInvalidateClient, tchUpdatePending};

// Flattens a set to an integer, the form in which SetDefault takes its value, so that a set-valued
// property can have a default like the scalar ones.
int32_t Bits(TClBorderSides Sides) {
    return static_cast<int32_t>(Sides.ToBits());
}

// Used for LinkStyle, whose default is the bits of a set holding just fsUnderline.
int32_t Bits(TFontStyles Styles) {
    return static_cast<int32_t>(Styles.ToBits());
}

} // namespace

// The table is built on the first call and shared by later ones, since a function-local static is
// initialised once. The registration below makes that first call during static initialisation, so
// whatever the table refers to must be usable that early.
const TClassInfo& TClTree::ClassTypeInfo() {
    using P = TClTree;
    // A value equal to its default is left out of a stored form. Each default therefore has to
    // agree with the value a new tree starts with: if the two differ, a form saved at the default
    // loads with something else. Changing a default here also changes what forms that omit the
    // property mean.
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
             // While the header follows the tree's font, its own font has no effect on the screen,
             // so it is written only when HeaderUseTreeFont is off.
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
             // A mask equal to this literal is not written, so the literal plays the part of a
             // default for a string property and must agree with the mask a new tree starts with.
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
             // The stripe colours are written only while striping is on. A colour chosen with
             // StripedItems off is therefore not kept in the stored form, even when it differs
             // from the default.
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
    // Without a window handle there is nothing on screen to repaint. Because a missing view is
    // accepted too, setters can call this without testing FView first.
    if (FView && FView->HandleAllocated()) FView->Invalidate();
}

// Fills the given slot on the first call and returns the same bitmap from then on, never null. The
// slot keeps ownership, so callers must not delete the result. Handler is attached to the bitmap
// itself, which lets edits made through the returned pointer reach the tree without passing a
// setter.
TBitmap* TCustomClTree::LazyBitmap(std::unique_ptr<TBitmap>& Bitmap,
                                   void (TCustomClTree::*Handler)(TObject*)) {
    if (!Bitmap) {
        Bitmap = std::make_unique<TBitmap>();
        // The handler is attached after construction, so making the empty bitmap reports no
        // change. The closure holds a plain pointer to the tree, so the bitmap must not outlive
        // it.
        Bitmap->SetOnChange([this, Handler](TObject* Sender) { (this->*Handler)(Sender); });
    }
    return Bitmap.get();
}

// ----- Border and frame ------------------------------------------------------------------------------

void TCustomClTree::SetRightAlignedText(bool Value) {
    FParts.Set(KELVOR_PART(Options.Look.RightAlignedText), Value, "SetRightAlignedText", [&] {
        FHeader->SetRightAlignedText(Value);
        // The window is created again for the new alignment; without a handle there is no window
        // to replace, and storing the option and telling the header is enough.
        if (HandleAllocated()) RecreateWnd();
    });
}

void TCustomClTree::SetUseXPThemes(bool Value) {
    FParts.Mutate("SetUseXPThemes", pcNone, [&] {
        // The value is handed to the base class and not stored as an option part, which is why
        // this setter uses Mutate. The scroll bars and the header have a theme setting of their
        // own and must be told too, or the pieces of one tree would be drawn in different styles.
        TClXPThemedControl::SetUseXPThemes(Value);
        if (FHScrollBar) FHScrollBar->SetUseXPThemes(Value);
        if (FVScrollBar) FVScrollBar->SetUseXPThemes(Value);
        if (FHeader) FHeader->SetUseXPThemes(Value);
    });
}

// ----- Rows, lines and images ------------------------------------------------------------------------

void TCustomClTree::SetAdjustMultilineHeight(bool Value) {
    // Leaves early because the work below goes over the items several times: two counts and a pass
    // that measures heights.
    if (Value == FParts.Options().Look.AdjustMultilineHeight) return;
    // Every multi-line item changes its contribution to the count of rows of their own height.
    FParts.Mutate("SetAdjustMultilineHeight", pcNone, [&](auto& p) {
        // The count must be taken before the option changes, as the same call gives another answer
        // afterwards.
        const int32_t before = FItems->CountOwnHeightItems();
        p.Options.Look.AdjustMultilineHeight = Value;
        // Moves the running total by the difference between the two counts. With a total of 3, a
        // count of 3 before and 8 after, it becomes 3 + 8 - 3 = 8. The old count has to be the one
        // taken under the old option, or the total would drift.
        p.State.Rows.OwnHeightCount += FItems->CountOwnHeightItems() - before;
        // Runs after the new option is stored, so that the heights are worked out under it.
        // Single-line items are passed over because the option does not concern them.
        for (int32_t i = 0; i < FItems->GetCount(); ++i)
            if (TClTreeItem* item = FItems->GetItem(i); item->GetMultiline()) item->RecalcHeight();
        // Row heights have changed, so a repaint alone would leave the rows at their old places:
        // the count and the visible list have to be made again as well.
        Change({tchRecount, tchRebuildVisibleList, tchInvalidateClient, tchInvalidateRows, tchUpdatePending});
    });
}

// Buttons take up width in front of an item's content, so the horizontal range is marked stale
// before the rows are repainted. The setters for lines, root, root buttons and leaf buttons follow
// the same pattern.
void TCustomClTree::SetShowButtons(bool Value) {
    FParts.Set(KELVOR_PART(Options.Look.ShowButtons), Value, "SetShowButtons", [&] {
        // RequestChanges is called in this code only while a TUpdateBracket is in scope, and the
        // bracket sees to the requested work. Setters that open no bracket of their own call
        // Change instead. Keep to that pairing when adding a setter.
        TUpdateBracket bracket(this);
        StaleHRange();
        RequestChanges(RowsChanged);
    });
}

void TCustomClTree::SetShowLines(bool Value) {
    FParts.Set(KELVOR_PART(Options.Look.ShowLines), Value, "SetShowLines", [&] {
        TUpdateBracket bracket(this);
        StaleHRange();
        RequestChanges(RowsChanged);
    });
}

void TCustomClTree::SetShowRoot(bool Value) {
    FParts.Set(KELVOR_PART(Options.Look.ShowRoot), Value, "SetShowRoot", [&] {
        TUpdateBracket bracket(this);
        StaleHRange();
        RequestChanges(RowsChanged);
    });
}

void TCustomClTree::SetShowRootButtons(bool Value) {
    FParts.Set(KELVOR_PART(Options.Look.ShowRootButtons), Value, "SetShowRootButtons", [&] {
        TUpdateBracket bracket(this);
        StaleHRange();
        RequestChanges(RowsChanged);
    });
}

void TCustomClTree::SetShowLeafButton(bool Value) {
    FParts.Set(KELVOR_PART(Options.Look.ShowLeafButton), Value, "SetShowLeafButton", [&] {
        TUpdateBracket bracket(this);
        StaleHRange();
        RequestChanges(RowsChanged);
    });
}

void TCustomClTree::SetShowEmptyImages(bool Value) {
    FParts.Set(KELVOR_PART(Options.Look.ShowEmptyImages), Value, "SetShowEmptyImages", [&] {
        // With images switched off, or no list assigned, room for empty images makes no difference
        // on screen, so the value is stored and no update is asked for.
        if (!FParts.Options().Look.ShowImages || !FParts.Options().Look.Images) return;
        TUpdateBracket bracket(this);
        StaleHRange();
        RequestChanges(RowsChanged);
    });
}

void TCustomClTree::SetShowEmptyImages2(bool Value) {
    FParts.Set(KELVOR_PART(Options.Look.ShowEmptyImages2), Value, "SetShowEmptyImages2", [&] {
        if (!FParts.Options().Look.ShowImages || !FParts.Options().Look.Images) return;
        TUpdateBracket bracket(this);
        StaleHRange();
        RequestChanges(RowsChanged);
    });
}

void TCustomClTree::SetShowImages(bool Value) {
    FParts.Set(KELVOR_PART(Options.Look.ShowImages), Value, "SetShowImages", [&] {
        TUpdateBracket bracket(this);
        StaleHRange();
        // Images can count towards the line height. ApplyLineHeight tells whether the height
        // changed; if so every row below the first moves and the whole client area must be
        // repainted, otherwise the rows alone are enough.
        if (ApplyLineHeight(false)) RequestChanges({tchInvalidateClient});
        RequestChanges(RowsChanged);
    });
}

void TCustomClTree::SetShowCheckboxes(bool Value) {
    FParts.Set(KELVOR_PART(Options.Look.ShowCheckboxes), Value, "SetShowCheckboxes", [&] {
        TUpdateBracket bracket(this);
        StaleHRange();
        // The result is ignored here because ClientChanged repaints the whole client area whether
        // the height changed or not.
        ApplyLineHeight(false);
        RequestChanges(ClientChanged);
    });
}

void TCustomClTree::SetCustomCheckboxes(bool Value) {
    FParts.Set(KELVOR_PART(Options.Look.CustomCheckboxes), Value, "SetCustomCheckboxes", [&] {
        if (Value) {
            // Both getters are called for their side effect: they create the bitmaps, so that both
            // exist once custom drawing is on, even if nothing has been assigned to them yet.
            GetCheckBoxGlyph();
            GetRadioButtonGlyph();
        }
        // Hidden check boxes take no part in the layout, so nothing needs measuring. The test
        // comes after the bitmaps are made, so they exist even when the boxes are shown later.
        if (!FParts.Options().Look.ShowCheckboxes) return;
        TUpdateBracket bracket(this);
        ApplyLineHeight(false);
        RequestChanges(ClientChanged);
    });
}

void TCustomClTree::SetCheckBoxSize(int32_t Value) {
    FParts.Set(KELVOR_PART(Options.Look.CheckBoxSize), Value, "SetCheckBoxSize", [&] {
        TUpdateBracket bracket(this);
        // The size shifts the row content only while check boxes are shown. Otherwise the new size
        // is just kept, and no repaint or new range is requested.
        if (FParts.Options().Look.ShowCheckboxes) {
            StaleHRange();
            RequestChanges({tchInvalidateClient});
        }
        RequestChanges({tchUpdatePending});
    });
}

void TCustomClTree::SetCustomPlusMinus(bool Value) {
    FParts.Set(KELVOR_PART(Options.Look.CustomPlusMinus), Value, "SetCustomPlusMinus", [&] {
        TUpdateBracket bracket(this);
        // Creates the three pictures by reading them, as SetCustomCheckboxes does with its glyphs.
        // Switching the option off leaves them in place, so switching it on again finds the same
        // pictures.
        if (Value) {
            GetPlusPicture();
            GetMinusPicture();
            GetLeafPicture();
        }
        StaleHRange();
        RequestChanges(ClientChanged);
    });
}

void TCustomClTree::SetPlusMinusTransparent(bool Value) {
    FParts.Set(KELVOR_PART(Options.Look.PlusMinusTransparent), Value, "SetPlusMinusTransparent", [&] {
        // With no buttons drawn, their transparency cannot be seen, so storing the value is
        // enough.
        if (FParts.Options().Look.ShowButtons) Change(RowsChanged);
    });
}

void TCustomClTree::SetChangeStateImage(bool Value) {
    FParts.Set(KELVOR_PART(Options.Look.ChangeStateImage), Value, "SetChangeStateImage", [&] {
        TUpdateBracket bracket(this);
        RequestChanges(RowsChanged);
    });
}

void TCustomClTree::SetHorizontalLines(bool Value) {
    FParts.Set(KELVOR_PART(Options.Look.HorizontalLines), Value, "SetHorizontalLines", [&] {
        TUpdateBracket bracket(this);
        // Dividing lines can change the row height, so it is worked out again first. Only a
        // changed height moves the rows and calls for the full client area.
        if (ApplyLineHeight(false)) RequestChanges({tchInvalidateClient});
        RequestChanges(RowsChanged);
    });
}

void TCustomClTree::SetVerticalLines(bool Value) {
    FParts.Set(KELVOR_PART(Options.Look.VerticalLines), Value, "SetVerticalLines", [&] {
        TUpdateBracket bracket(this);
        RequestChanges(ClientChanged);
    });
}

void TCustomClTree::SetVerticalLinesLong(bool Value) {
    FParts.Set(KELVOR_PART(Options.Look.VerticalLinesLong), Value, "SetVerticalLinesLong", [&] {
        // The length of the lines moves no row, so the view is repainted directly without a
        // bracket, and only when vertical lines are drawn at all.
        if (FParts.Options().Look.VerticalLines) InvalidateView();
    });
}

void TCustomClTree::SetHorzDivLinesColor(TColor Value) {
    FParts.Set(KELVOR_PART(Options.Look.HorzDivLinesColor), Value, "SetHorzDivLinesColor", [&] {
        TUpdateBracket bracket(this);
        // The colour is stored in either case. While the lines are off nothing on screen uses it,
        // and SetHorizontalLines asks for a repaint when they are switched on. The other line
        // colour setters and SetLinesStyle test their own show option in the same way.
        if (FParts.Options().Look.HorizontalLines) RequestChanges(ClientChanged);
    });
}

void TCustomClTree::SetVertDivLinesColor(TColor Value) {
    FParts.Set(KELVOR_PART(Options.Look.VertDivLinesColor), Value, "SetVertDivLinesColor", [&] {
        TUpdateBracket bracket(this);
        if (FParts.Options().Look.VerticalLines) RequestChanges(ClientChanged);
    });
}

void TCustomClTree::SetLinesColor(TColor Value) {
    FParts.Set(KELVOR_PART(Options.Look.LinesColor), Value, "SetLinesColor", [&] {
        TUpdateBracket bracket(this);
        if (FParts.Options().Look.ShowLines) RequestChanges(ClientChanged);
    });
}

void TCustomClTree::SetLinesStyle(TPenStyle Value) {
    FParts.Set(KELVOR_PART(Options.Look.LinesStyle), Value, "SetLinesStyle", [&] {
        TUpdateBracket bracket(this);
        if (FParts.Options().Look.ShowLines) RequestChanges(ClientChanged);
    });
}

void TCustomClTree::SetBarStyle(bool Value) {
    FParts.Set(KELVOR_PART(Options.Look.BarStyle), Value, "SetBarStyle", [&] {
        TUpdateBracket bracket(this);
        // Bar style brings its own colours and overwrites the background, text and line colours.
        // Switching it off does not bring the former colours back, so a caller that wants them
        // must save them first. The three nested setters run inside the open bracket.
        if (Value) {
            SetBkColor(clBtnFace);
            SetTextColor(clBtnText);
            SetLinesColor(clBtnShadow);
        }
        // Only an automatic line height is derived again; a height fixed by the user is left as it
        // is.
        if (FParts.Options().Look.AutoLineHeight)
            FParts.Set(KELVOR_PART(State.Rows.LineHeight), DefineLineHeight(), "SetBarStyle", pcNone);
        StaleHRange();
        // A new line height changes how many rows fit in the view, hence the rebuilt visible list
        // on top of the repaint.
        RequestChanges({tchRebuildVisibleList, tchInvalidateClient, tchUpdatePending});
    });
}

void TCustomClTree::SetBarStyleVerticalLines(bool Value) {
    FParts.Set(KELVOR_PART(Options.Look.BarStyleVerticalLines), Value, "SetBarStyleVerticalLines", [&] {
        TUpdateBracket bracket(this);
        if (FParts.Options().Look.BarStyle) RequestChanges(ClientChanged);
    });
}

// The common body of SetImages and SetImages2, with Second choosing the option. It unhooks the old
// list, stores the new one, hooks it up and only then measures, because the measuring has to see
// the new list.
void TCustomClTree::SetImageList(bool Second, TCustomImageList* Value, bool Going) {
    TCustomImageList* old = Second ? FParts.Options().Look.Images2 : FParts.Options().Look.Images;
    // Assigning the same list again must do nothing, or it would be unhooked and hooked up for no
    // gain and the columns sized again.
    if (Value == old) return;
    FParts.Mutate(Second ? "SetImages2" : "SetImages", pcNone, [&] {
        TUpdateBracket bracket(this);
        // A list that is being destroyed has dropped its links already and is not touched again.
        if (old && !Going) {
            // Undoes both hooks made when the list was assigned. If either were left, the old list
            // would go on reporting its changes or its destruction to a tree that no longer uses
            // it.
            old->UnRegisterChanges(FImageChangeLink.get());
            old->RemoveFreeNotification(this);
        }
        // The member is chosen at run time, so a lambda returning a reference to one of the two
        // options takes the place of KELVOR_PART, which names a fixed path.
        FParts.Set(
            [&](auto& p) -> auto& { return Second ? p.Options.Look.Images2 : p.Options.Look.Images; }, Value,
            Second ? "SetImages2" : "SetImages", pcNone);
        // While the tree is being destroyed the pointer is still replaced, but no new hooks are
        // made and neither the view nor the columns are used.
        if (FParts.State().Update.Destroying) return;
        if (Value) {
            // The change link reports edits to the list, and the free notification reports its
            // destruction, which the tree needs to know about so that it does not keep a dangling
            // pointer.
            Value->RegisterChanges(FImageChangeLink.get());
            Value->FreeNotification(this);
        }
        if (ApplyLineHeight(false)) RequestChanges({tchInvalidateClient});
        // Without columns the rows decide the horizontal range, so it is measured at once. With
        // columns only the main column is sized again, and only for the first list, not for
        // Images2.
        if (!FParts.Options().Columns.ShowColumns) {
            FView->DefineHRange();
            // A right-aligned tree takes its place again from the new range.
            if (FParts.Options().Look.RightAlignedTree) {
                // Setting the option to the value it already has would move nothing, so it is
                // switched off and on again. The second call scrolls the view to the position that
                // follows from the newly measured range.
                SetRightAlignedTree(false);
                SetRightAlignedTree(true);
            }
        } else if (!Second) {
            AutoSizeColumn(FParts.Options().Columns.MainTreeColumn);
        }
        RequestChanges(RowsChanged);
    });
}

void TCustomClTree::SetImages(TCustomImageList* Value) {
    SetImageList(false, Value, false);
}

void TCustomClTree::SetImages2(TCustomImageList* Value) {
    SetImageList(true, Value, false);
}

// Serves both image lists, since SetImageList registers the same change link with each. A list may
// have changed the size of its images, so the line height is applied again before the rows are
// repainted.
void TCustomClTree::ImageListChange(TObject*) {
    // The lists change while the view paints them (overlays, drawing styles): that is no change of
    // the rows.
    if (FView && FView->GetPainting()) return;
    TUpdateBracket bracket(this);
    ApplyLineHeight(true);
    RequestChanges(RowsChanged);
}

// The shared handler of the plus, minus and leaf pictures. While custom signs are off the pictures
// are not drawn, so they can be prepared without causing any update.
void TCustomClTree::OnSignChange(TObject*) {
    if (!FParts.Options().Look.CustomPlusMinus) return;
    TUpdateBracket bracket(this);
    ApplyLineHeight(true);
    RequestChanges({tchRecount, tchInvalidateRows, tchUpdatePending});
}

// The shared handler of the check box and radio button glyphs. Changes that arrive during painting
// are dropped, because reacting to them would ask for another repaint from inside the paint.
void TCustomClTree::OnCheckSignChange(TObject*) {
    if (!FParts.Options().Look.CustomCheckboxes || (FView && FView->GetPainting())) return;
    TUpdateBracket bracket(this);
    ApplyLineHeight(true);
    RequestChanges({tchRecount, tchInvalidateRows, tchUpdatePending});
}

// The first read creates an empty bitmap, so a caller gets an object it can draw into or assign
// to, never null. The other glyph and picture getters work alike.
TBitmap* TCustomClTree::GetCheckBoxGlyph() {
    return LazyBitmap(FCheckBoxGlyph, &TCustomClTree::OnCheckSignChange);
}

TBitmap* TCustomClTree::GetRadioButtonGlyph() {
    return LazyBitmap(FRadioButtonGlyph, &TCustomClTree::OnCheckSignChange);
}

void TCustomClTree::SetCheckBoxGlyph(TBitmap* Value) {
    FParts.Mutate("SetCheckBoxGlyph", pcNone, [&] {
        // Goes through the getter so that the bitmap and its handler exist before the assignment.
        // The contents are copied, so the caller keeps its own bitmap.
        GetCheckBoxGlyph()->Assign(Value);
        // Assigning null clears the glyph and also ends custom drawing. One option governs check
        // boxes and radio buttons together, so clearing either glyph affects both.
        if (!Value) SetCustomCheckboxes(false);
        if (FParts.Options().Look.ShowCheckboxes) Change(ClientChanged);
    });
}

void TCustomClTree::SetRadioButtonGlyph(TBitmap* Value) {
    FParts.Mutate("SetRadioButtonGlyph", pcNone, [&] {
        GetRadioButtonGlyph()->Assign(Value);
        if (!Value) SetCustomCheckboxes(false);
        if (FParts.Options().Look.ShowCheckboxes) Change(ClientChanged);
    });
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

// Asks for no update itself: the assignment changes the bitmap, and OnSignChange then does the
// work if custom signs are on. Unlike the check box glyph, a null picture leaves CustomPlusMinus
// as it was. The minus and leaf setters behave the same.
void TCustomClTree::SetPlusPicture(TBitmap* Value) {
    FParts.Mutate("SetPlusPicture", pcNone, [&] { GetPlusPicture()->Assign(Value); });
}

void TCustomClTree::SetMinusPicture(TBitmap* Value) {
    FParts.Mutate("SetMinusPicture", pcNone, [&] { GetMinusPicture()->Assign(Value); });
}

void TCustomClTree::SetLeafPicture(TBitmap* Value) {
    FParts.Mutate("SetLeafPicture", pcNone, [&] { GetLeafPicture()->Assign(Value); });
}

// ----- Colours ---------------------------------------------------------------------------------------

void TCustomClTree::SetBkColor(TColor Value) {
    FParts.Set(KELVOR_PART(Options.Look.BkColor), Value, "SetBkColor", [&] {
        Change({tchUpdatePending, tchRecount, tchRebuildVisibleList, tchInvalidateClient});
    });
}

void TCustomClTree::SetTextColor(TColor Value) {
    FParts.Set(KELVOR_PART(Options.Look.TextColor), Value, "SetTextColor", [&] {
        Change({tchUpdatePending, tchRecount, tchRebuildVisibleList, tchInvalidateClient});
    });
}

void TCustomClTree::SetFocusedSelectColor(TColor Value) {
    FParts.Set(KELVOR_PART(Options.Highlight.FocusedSelectColor), Value, "SetFocusedSelectColor", [&] {
        // These colours are on screen while the tree has the focus, and also without it as long as
        // HideSelection is off. In the remaining case no repaint is needed. The text colour below
        // follows the same rule.
        if (Focused() || !FParts.Options().Highlight.HideSelection) InvalidateView();
    });
}

void TCustomClTree::SetFocusedSelectTextColor(TColor Value) {
    FParts.Set(KELVOR_PART(Options.Highlight.FocusedSelectTextColor), Value, "SetFocusedSelectTextColor",
               [&] {
                   if (Focused() || !FParts.Options().Highlight.HideSelection) InvalidateView();
               });
}

void TCustomClTree::SetHideSelectColor(TColor Value) {
    FParts.Set(KELVOR_PART(Options.Highlight.HideSelectColor), Value, "SetHideSelectColor", [&] {
        if (Focused() && FParts.Options().Highlight.HideSelection) InvalidateView();
    });
}

void TCustomClTree::SetHideSelectTextColor(TColor Value) {
    FParts.Set(KELVOR_PART(Options.Highlight.HideSelectTextColor), Value, "SetHideSelectTextColor", [&] {
        if (Focused() && FParts.Options().Highlight.HideSelection) InvalidateView();
    });
}

void TCustomClTree::SetHideSelection(bool Value) {
    FParts.Set(KELVOR_PART(Options.Highlight.HideSelection), Value, "SetHideSelection", [&] {
        // The option changes only how the selection looks without the focus. With the focus the
        // rows look the same either way, so no repaint is requested.
        if (!Focused() && HandleAllocated()) Change(RowsChanged);
    });
}

void TCustomClTree::SetHideFocusRect(bool Value) {
    FParts.Set(KELVOR_PART(Options.Highlight.HideFocusRect), Value, "SetHideFocusRect", [&] {
        if (!Focused() && HandleAllocated()) Change(RowsChanged);
    });
}

void TCustomClTree::SetNoBlendSelected(bool Value) {
    FParts.Set(KELVOR_PART(Options.Look.NoBlendSelected), Value, "SetNoBlendSelected", [&] {
        // Over a plain colour fill the option makes no visible difference, so only picture and
        // gradient backgrounds cause a repaint.
        if (FParts.Options().Look.BackgroundType != bgtColorFill) InvalidateView();
    });
}

void TCustomClTree::SetRowHotTrack(bool Value) {
    FParts.Set(KELVOR_PART(Options.Highlight.RowHotTrack), Value, "SetRowHotTrack", [&] {
        // One item at most is hot at a time, so redrawing that row replaces a repaint of the view.
        // With tracking off, or nothing under the pointer, there is nothing to correct.
        if (FParts.Options().Highlight.Tracking && FView && FView->GetHotItem())
            FView->GetHotItem()->RedrawItem(true);
    });
}

void TCustomClTree::SetUnderlineTracked(bool Value) {
    FParts.Set(KELVOR_PART(Options.Highlight.UnderlineTracked), Value, "SetUnderlineTracked", [&] {
        if (FParts.Options().Highlight.Tracking && FView && FView->GetHotItem())
            FView->GetHotItem()->RedrawItem(true);
    });
}

void TCustomClTree::SetTrackColor(TColor Value) {
    FParts.Set(KELVOR_PART(Options.Highlight.TrackColor), Value, "SetTrackColor", [&] {
        if (FView && FView->GetHotItem()) FView->GetHotItem()->RedrawItem(true);
    });
}

void TCustomClTree::SetDrawFocusRect(bool Value) {
    FParts.Set(KELVOR_PART(Options.Highlight.DrawFocusRect), Value, "SetDrawFocusRect", [&] {
        // The focus rectangle belongs to the focused item alone, so one row is redrawn; with no
        // focused item the value is simply stored.
        if (TClTreeItem* focused = GetFocused()) focused->RedrawItem(true);
    });
}

void TCustomClTree::SetStripedItems(bool Value) {
    FParts.Set(KELVOR_PART(Options.Look.StripedItems), Value, "SetStripedItems", [&] { InvalidateView(); });
}

void TCustomClTree::SetStripedEvenColor(TColor Value) {
    FParts.Set(KELVOR_PART(Options.Look.StripedEvenColor), Value, "SetStripedEvenColor", [&] {
        if (FParts.Options().Look.StripedItems) InvalidateView();
    });
}

void TCustomClTree::SetStripedOddColor(TColor Value) {
    FParts.Set(KELVOR_PART(Options.Look.StripedOddColor), Value, "SetStripedOddColor", [&] {
        if (FParts.Options().Look.StripedItems) InvalidateView();
    });
}

void TCustomClTree::SetRowSelect(bool Value) {
    // Writes the option without comparing it to the old value, so setting the same value again
    // still requests the full update.
    FParts.Mutate("SetRowSelect", pcNone, [&](auto& p) {
        TUpdateBracket bracket(this);
        p.Options.Highlight.RowSelect = Value;
        // FullRowSelect cannot stand without RowSelect and is cleared along with it. Switching
        // RowSelect back on does not restore it, so the two have to be set in that order.
        if (!Value) p.Options.Highlight.FullRowSelect = false;
        RequestChanges({tchInvalidateClient, tchRebuildVisibleList, tchUpdatePending});
    });
}

// The accept and deny colours matter to the modes that draw a coloured frame, rectangle or line.
// The modes using the selection colour, and dtdNone, do not show them, so no redraw follows there.
// Only the current drop target carries the mark, so its row alone is redrawn.
void TCustomClTree::DropColourChanged() {
    bool coloured = FParts.Options().Drag.DragTrgDrawMode == ColorFrame ||
                    FParts.Options().Drag.DragTrgDrawMode == ColorRect ||
                    FParts.Options().Drag.DragTrgDrawMode == dtdUpColorLine ||
                    FParts.Options().Drag.DragTrgDrawMode == dtdDownColorLine;
    if (coloured && FView && FView->GetDropTargetItem()) FView->GetDropTargetItem()->RedrawItem(true);
}

void TCustomClTree::SetDragRectAcceptColor(TColor Value) {
    FParts.Set(KELVOR_PART(Options.Drag.DragRectAcceptColor), Value, "SetDragRectAcceptColor",
               [&] { DropColourChanged(); });
}

void TCustomClTree::SetDragRectDenyColor(TColor Value) {
    FParts.Set(KELVOR_PART(Options.Drag.DragRectDenyColor), Value, "SetDragRectDenyColor",
               [&] { DropColourChanged(); });
}

void TCustomClTree::SetDragTrgDrawMode(TDragTargetDraw Value) {
    FParts.Set(KELVOR_PART(Options.Drag.DragTrgDrawMode), Value, "SetDragTrgDrawMode", [&] {
        // Unlike a colour change, a change of mode can add, remove or reshape the mark, so the
        // drop target is redrawn whatever the mode is.
        if (FView && FView->GetDropTargetItem()) FView->GetDropTargetItem()->RedrawItem(true);
    });
}

// ----- Background ------------------------------------------------------------------------------------

void TCustomClTree::SetBackground(TBitmap* Value) {
    // Copies the picture into the tree's own bitmap and does not take over the pointer, so the
    // caller still owns Value.
    FParts.Mutate("SetBackground", pcNone, [&] { FBackground->Assign(Value); });
}

void TCustomClTree::BackgroundChange(TObject*) {
    // With no picture left there is nothing to tile, stretch or centre, so the type falls back to
    // a plain fill. SetBackgroundType does the rework that this needs, and the rest is skipped.
    if (FBackground->GetEmpty()) {
        SetBackgroundType(bgtColorFill);
        return;
    }
    if (!FView) return;
    // The view's temporary bitmap is made again before the repaint, since painting first would
    // still show the former picture. During loading the repaint is left out but the bitmap is
    // renewed.
    FView->RedoTmpBmp();
    if (FParts.Options().Look.BackgroundType != bgtColorFill && !IsLoading()) InvalidateView();
}

void TCustomClTree::SetBackgroundType(TClBkGndType Value) {
    bool picture = Value == bgtTileBitmap || Value == bgtStretchBitmap || Value == bgtCenterBitmap;
    // The three picture types need a picture. Asking for bgtTileBitmap with an empty background
    // stores bgtColorFill without any error, so the picture must be assigned before the type. The
    // gradient types pass through unchanged.
    if (picture && FBackground->GetEmpty()) Value = bgtColorFill;
    FParts.Set(KELVOR_PART(Options.Look.BackgroundType), Value, "SetBackgroundType", [&] {
        if (!FView) return;
        FView->RedoTmpBmp();
        if (!IsLoading()) InvalidateView();
    });
}

void TCustomClTree::GradientChanged() {
    // Gradient colours and steps are visible only with the two gradient types. With another type
    // the setters just keep the value, and SetBackgroundType renews the bitmap once a gradient is
    // chosen.
    if ((FParts.Options().Look.BackgroundType == bgtHorzGradient ||
         FParts.Options().Look.BackgroundType == bgtVertGradient) &&
        !GetUpdating()) {
        FView->RedoTmpBmp();
        InvalidateView();
    }
}

void TCustomClTree::SetGradientStartColor(TColor Value) {
    FParts.Set(KELVOR_PART(Options.Look.GradientStartColor), Value, "SetGradientStartColor",
               [&] { GradientChanged(); });
}

void TCustomClTree::SetGradientEndColor(TColor Value) {
    FParts.Set(KELVOR_PART(Options.Look.GradientEndColor), Value, "SetGradientEndColor",
               [&] { GradientChanged(); });
}

void TCustomClTree::SetGradientSteps(int32_t Value) {
    // Fewer than one step cannot make a gradient, so 0 and negative values are ignored and the
    // former count stays.
    if (Value < 1) return;
    FParts.Set(KELVOR_PART(Options.Look.GradientSteps), Value, "SetGradientSteps",
               [&] { GradientChanged(); });
}

void TCustomClTree::SetImageForm(TCustomClImageForm* Value) {
    if (Value == FParts.Options().Look.ImageForm) return;
    // The link is created with the first form and used again for later ones. Its handler repaints
    // the view, so edits to the form show without a new assignment.
    if (!FImageFormLink) {
        FImageFormLink = std::make_unique<TImgFormChangeLink>();
        FImageFormLink->SetOnChange([this](TObject*) { InvalidateView(); });
    }
    FParts.Mutate("SetImageForm", pcNone, [&](auto& p) {
        // Relink receives the option itself along with the new form, the link and the tree, which
        // is why no separate store of the value appears here.
        Climgfrm::Relink(p.Options.Look.ImageForm, Value, FImageFormLink.get(), this);
        InvalidateView();
    });
}

void TCustomClTree::SetWideHint(const WideString& Value) {
    FParts.Set(KELVOR_PART(Options.Hints.Hint), Value, "SetWideHint", pcNone);
    // The wide text stays in the options, while the ordinary Hint property takes an AnsiString. A
    // packed form of the Unicode text goes there, and to the view as well, because it is a
    // separate control with a hint of its own.
    const AnsiString packed = Clstrutils::CreateUnicodeHintString(Value);
    SetHint(packed);
    if (FView) FView->SetHint(packed);
}

// True only at run time with a form assigned. If either the form or the tree is open in a designer
// the answer is false, and so it is without a form.
bool TCustomClTree::ImageFormPaints() const {
    const TCustomClImageForm* form = FParts.Options().Look.ImageForm;
    return form && !form->ComponentState().Contains(csDesigning) && !ComponentState().Contains(csDesigning);
}

// ----- Header and columns ----------------------------------------------------------------------------

void TCustomClTree::SetHeaderHotTrack(bool Value) {
    FParts.Mutate("SetHeaderHotTrack", pcNone, [&] {
        FParts.Set(KELVOR_PART(Options.Columns.HeaderHotTrack), Value, "SetHeaderHotTrack", pcNone);
        // The header keeps a tracking setting of its own, so the option and the header have to be
        // changed together to stay in step.
        if (FHeader) FHeader->SetTracking(Value);
    });
}

// The header's font object stays the same and takes on the contents of one of two fonts. The
// header's own choice lives on in FHeaderFont, so following the tree's font for a while does not
// lose it.
void TCustomClTree::SetHeaderUseTreeFont(bool Value) {
    FParts.Set(KELVOR_PART(Options.Columns.HeaderUseTreeFont), Value, "SetHeaderUseTreeFont",
               [&] { FHeader->GetFont()->Assign(Value ? GetFont() : FHeaderFont.get()); });
}

void TCustomClTree::HeaderFontChanged(TObject*) {
    // Marked here, where every change of the header font arrives (SetHeaderFont, or the font changed).
    FParts.Mutate("SetHeaderFont", pcNone, [&] {
        // While the header follows the tree's font, a change to its own font stays in FHeaderFont
        // and shows only after SetHeaderUseTreeFont(false) copies it over.
        if (!FParts.Options().Columns.HeaderUseTreeFont && FHeader)
            FHeader->GetFont()->Assign(FHeaderFont.get());
    });
}

int32_t TCustomClTree::GetHeaderHeight() const {
    // During loading the height read from the form is only set aside, and this answers with it. A
    // negative value means none was read. With 24 set aside and a header 17 high, the result is 24
    // while loading and the header's own height afterwards.
    return IsLoading() && FParts.State().Frame.LoadedHeaderHeight >= 0
               ? FParts.State().Frame.LoadedHeaderHeight
               : FHeader->GetHeight();
}

void TCustomClTree::SetHeaderHeight(int32_t Value) {
    FParts.Mutate("SetHeaderHeight", pcNone, [&] {
        TUpdateBracket bracket(this);
        // While a form loads the header is left untouched and the value is kept for
        // GetHeaderHeight to report. The return leaves just the lambda, and the bracket closes on
        // the way out.
        if (IsLoading()) {
            FParts.Set(KELVOR_PART(State.Frame.LoadedHeaderHeight), Value, "SetHeaderHeight", pcNone);
            return;
        }
        FHeader->SetHeight(Value);
        // The header's height changes the room that is left for the view, so the pieces are laid
        // out again.
        AlignPieces();
        // Tiled, stretched and gradient backgrounds depend on the size of the view and need a new
        // bitmap. A plain fill and a centred picture keep theirs.
        if (FParts.Options().Look.BackgroundType != bgtColorFill &&
            FParts.Options().Look.BackgroundType != bgtCenterBitmap)
            FView->RedoTmpBmp();
        RequestChanges({tchInvalidateClient, tchRebuildVisibleList, tchUpdatePending});
    });
}

void TCustomClTree::SetHeaderSections(TClHeaderSections* Value) {
    FParts.Mutate("SetHeaderSections", pcNone, [&] {
        TUpdateBracket bracket(this);
        FHeader->SetSections(Value);
        RequestChanges(RowsChanged);
    });
}

void TCustomClTree::SetShowHeader(bool Value) {
    if (!FHeader || Value == FParts.Options().Columns.ShowColumns) return;
    // Columns cannot be switched on without any sections. The check is waived while a form is
    // being read, since the sections may not have arrived by then.
    if (Value && !ComponentState().Contains(csReading) && FHeader->GetSections()->GetCount() == 0) return;
    FParts.Mutate("SetShowColumns", pcNone, [&] {
        FParts.Set(KELVOR_PART(Options.Columns.ShowColumns), Value, "SetShowColumns", pcNone);
        // A range of -1 means not measured, which is what SetRightAlignedTree tests for. With the
        // columns gone the rows decide the width again, so a range left from before must not be
        // used.
        if (!Value) FView->SetHRange(-1);
        TUpdateBracket bracket(this);
        RequestChanges({tchUpdatePending, tchRecount, tchInvalidateClient, tchRebuildVisibleList});
        if (FParts.Options().Look.BackgroundType != bgtColorFill &&
            FParts.Options().Look.BackgroundType != bgtCenterBitmap)
            FView->RedoTmpBmp();
        AlignPieces();
    });
}

void TCustomClTree::SetMainTreeColumn(int32_t Value) {
    if (Value == FParts.Options().Columns.MainTreeColumn || Value < 0) return;
    // An index past the last section falls back to the first column: with 3 sections, 2 is kept
    // and 3 becomes 0. Negative values were turned away above and leave the option unchanged.
    if (Value >= GetSectionCount()) Value = 0;
    FParts.Mutate("SetMainTreeColumn", pcNone, [&] {
        TUpdateBracket bracket(this);
        FParts.Set(KELVOR_PART(Options.Columns.MainTreeColumn), Value, "SetMainTreeColumn", pcNone);
        RequestChanges(RowsChanged);
    });
}

void TCustomClTree::SetSelectColumn(int32_t Value) {
    // The lowest accepted value is -1, which is also the published default.
    if (Value == FParts.Options().Highlight.SelectColumn || Value < -1) return;
    // An index past the last section is refused, not reset to 0 as SetMainTreeColumn does: with 3
    // sections, 2 is taken and 3 ignored. While loading the bound is not applied, since the
    // sections may not be there yet.
    if (Value >= GetSectionCount() && !IsLoading()) return;
    FParts.Mutate("SetSelectColumn", pcNone, [&] {
        FParts.Set(KELVOR_PART(Options.Highlight.SelectColumn), Value, "SetSelectColumn", pcNone);
        // With RowSelect on, the selection is not tied to one column, so the new column makes no
        // visible difference.
        if (FParts.Options().Highlight.RowSelect) return;
        // With multiple selection, rows anywhere in the view may show the selected column, so the
        // whole client area is repainted. With single selection the focused row is the only one to
        // redraw.
        if (FParts.Options().Selection.MultiSelect) {
            Change(ClientChanged);
        } else if (TClTreeItem* focused = GetFocused()) {
            focused->RedrawItem(true);
        }
    });
}

void TCustomClTree::SetOwnerDrawByColumn(bool Value) {
    FParts.Set(KELVOR_PART(Options.Look.OwnerDrawByColumn), Value, "SetOwnerDrawByColumn",
               [&] { Change(ClientChanged); });
}

void TCustomClTree::SetOwnerDrawMask(const WideString& Value) {
    FParts.Set(KELVOR_PART(Options.Look.OwnerDrawMask), Value, "SetOwnerDrawMask",
               [&] { Change(ClientChanged); });
}

// ----- Behaviour -------------------------------------------------------------------------------------

TCursor TCustomClTree::GetCursor() const {
    // The view covers the rows and holds the cursor in use there; the base class answers only
    // while there is no view.
    return FView ? FView->GetCursor() : TClXPThemedControl::GetCursor();
}

void TCustomClTree::SetCursor(TCursor Value) {
    FParts.Mutate("SetCursor", pcNone, [&](auto& p) {
        if (FView) FView->SetCursor(Value);
        // The cursor is recorded even when there is no view to give it to.
        p.State.Frame.LastCursor = Value;
    });
}

TCursor TCustomClTree::GetDragCursor() const {
    // Without a view this answers crDrag, the same value as the published default.
    return FView ? FView->GetDragCursor() : crDrag;
}

void TCustomClTree::SetDragCursor(TCursor Value) {
    FParts.Mutate("SetDragCursor", pcNone, [&] {
        if (FView) FView->SetDragCursor(Value);
    });
}

void TCustomClTree::SetDblClickMode(TClDblClickMode Value) {
    FParts.Mutate("SetDblClickMode", pcNone, [&](auto& p) {
        p.Options.Editing.DblClickMode = Value;
        // Keeps the two double-click options in agreement: ExpandOnDblClick must not stay set with
        // a mode other than dcmExpand. Choosing dcmEdit clears it, while choosing dcmExpand leaves
        // it as it was.
        if (Value != dcmExpand) p.Options.Editing.ExpandOnDblClick = false;
    });
}

void TCustomClTree::SetExpandOnDblClick(bool Value) {
    FParts.Mutate("SetExpandOnDblClick", pcNone, [&](auto& p) {
        p.Options.Editing.ExpandOnDblClick = Value;
        // The other half of the rule: switching expansion on forces dcmExpand, while switching it
        // off leaves the mode alone. Both setters write the fields directly, so neither calls the
        // other.
        if (Value) p.Options.Editing.DblClickMode = dcmExpand;
    });
}

void TCustomClTree::SetFilteredVisibility(bool Value) {
    FParts.Set(KELVOR_PART(Options.Content.FilteredVisibility), Value, "SetFilteredVisibility", [&] {
        TUpdateBracket bracket(this);
        // Needed only when the filter comes into force, and done before the recount and the new
        // visible list are requested.
        if (Value) UpdateDiffItems();
        StaleHRange();
        RequestChanges(
            {tchRecount, tchRebuildVisibleList, tchInvalidateClient, tchInvalidateRows, tchUpdatePending});
    });
}

void TCustomClTree::SetLinkColor(TColor Value) {
    FParts.Set(KELVOR_PART(Options.Look.LinkColor), Value, "SetLinkColor", [&] {
        // The HTML items are rendered again before the repaint, as a repaint alone would go on
        // showing links in their former colour. SetLinkStyle needs the same order.
        ReRenderAllHTMLItems();
        InvalidateView();
    });
}

void TCustomClTree::SetLinkStyle(TFontStyles Value) {
    FParts.Set(KELVOR_PART(Options.Look.LinkStyle), Value, "SetLinkStyle", [&] {
        ReRenderAllHTMLItems();
        InvalidateView();
    });
}

void TCustomClTree::SetRightAlignedTree(bool Value) {
    FParts.Set(KELVOR_PART(Options.Look.RightAlignedTree), Value, "SetRightAlignedTree", [&] {
        FHeader->SetRightAlignedOrder(Value);
        // With columns shown, the header's reversed order does the work. Without them the rows are
        // placed by scrolling the view sideways.
        if (!FParts.Options().Columns.ShowColumns) {
            // The range must be known before it enters the calculation below, where the -1 that
            // stands for not measured would give a wrong position.
            if (FView->GetHRange() == -1) FView->DefineHRange();
            // Switching on moves to the range less the present left position: with a range of 500
            // and a left position of 120 that is 380, and from 0 it is 500. Switching off returns
            // to 0.
            FView->SetHPosition(Value ? FView->GetHRange() - FView->GetLeftPosition() : 0);
        }
        InvalidateView();
    });
}

void TCustomClTree::SetVirtualityLevel(TVirtualityLevel Value) {
    // Comes before the question below, so that setting the present level again never asks the
    // designer anything.
    if (Value == FParts.Options().Content.VirtualityLevel) return;
    // At design time the items' data would be lost: the designer is asked first.
    const TComponentState state = ComponentState();
    // Asks only when there are items to lose, the new level is a virtual one and a designer is at
    // work, not a form being loaded. Going to vlNone needs no question. Cancel returns before
    // anything is stored, so the old level stays whole.
    if (FItems->GetCount() > 0 && Value != vlNone && state.Contains(csDesigning) &&
        !state.Contains(csLoading) && !state.Contains(csReading) && Forms::Application &&
        Forms::Application->MessageBox(
            "Changing Virtuality Level will clear all data of the items. Continue?", "Warning",
            MB_OKCANCEL | MB_ICONWARNING) == IDCANCEL)
        return;
    FParts.Mutate("SetVirtualityLevel", pcNone, [&] {
        FParts.Set(KELVOR_PART(Options.Content.VirtualityLevel), Value, "SetVirtualityLevel", pcNone);
        TUpdateBracket bracket(this);
        // FVirtualStyle exists only at the vlTextAndStyles level and is released for any other, so
        // code using it must depend on the level or test for null.
        if (Value == vlTextAndStyles)
            FVirtualStyle = std::make_unique<TClCellStyle>(nullptr);
        else
            FVirtualStyle.reset();
        // A virtual tree keeps no texts, hints or styles of its own; a plain one starts them empty.
        for (int32_t i = 0; i < FItems->GetCount(); ++i) {
            // Each item is switched over, whether visible or not, so that none is left holding
            // data of the other kind. Going virtual and back does not recover the former texts.
            TClTreeItem* item = FItems->GetItem(i);
            if (Value == vlTextAndStyles)
                item->DisposeStaticData();
            else
                item->NewStaticData();
        }
        // The items' texts and styles have been replaced, so nothing counted or listed from them
        // still holds and all of it is made again.
        RequestChanges({tchUpdatePending, tchRecount, tchRebuildVisibleList, tchInvalidateClient});
    });
}
