// Measuring of cells (the main cell with its indentation, check box and pictures, and the texts of
// every column) and the sizing of columns to their contents.
#include "controls/tree/cltree.h"
#include "controls/tree/cltree_internal.h"

#include "controls/foundation/htmlrender.h"

#include "platform/gui/gdi.h"
#include "platform/gui/imglist.h"

#include <algorithm>

using namespace Cltree;

namespace {

// Without DT_SINGLELINE, line breaks in the text start new lines, so the measured height grows
// with their number.
uint32_t MultiLineFlags(bool Multiline) {
    return Multiline ? 0u : DT_SINGLELINE;
}

// Within the list, or shown empty.
bool PictureCounts(TCustomImageList* List, int32_t Index, bool ShowEmpty) {
    // ShowEmpty lets an index outside the list take up room too, even -1, but without a list
    // nothing counts.
    return List && ((Index >= 0 && Index < List->GetCount()) || ShowEmpty);
}

} // namespace

// The canvas is made on first use and then shared by all measurements. Its font is whatever the
// last one left, so a font has to be assigned before text is measured.
TCanvas* TCustomClTree::MeasureCanvas() {
    // A memory canvas: measuring needs no window of the tree's own.
    if (!FMeasureBitmap) {
        FMeasureBitmap = std::make_unique<TBitmap>();
        FMeasureBitmap->SetSize(1, 1);
    }
    return FMeasureBitmap->GetCanvas();
}

// One style object serves all virtual cells and is filled again on each call. The returned pointer
// is good only until the next call, so use it at once and do not keep it.
TClCellStyle* TCustomClTree::VirtualStyle(TClTreeItem* Item, int32_t SectionIndex) {
    if (!FVirtualStyle) FVirtualStyle = std::make_unique<TClCellStyle>(nullptr);
    TriggerVirtualStyleNeeded(Item, SectionIndex, FVirtualStyle.get());
    return FVirtualStyle.get();
}

// Adds up what stands left of the text in the main cell, then the text or other content from
// MeasureCellText. The height comes from that method alone; pictures and check boxes only widen
// the cell.
void TCustomClTree::MeasureCell(TClTreeItem* Item, int32_t SectionIndex, TPoint& Size) {
    Size = TPoint{0, FParts.State().Rows.LineHeight};
    if (!Item) return;
    if (SectionIndex == -1 || SectionIndex == FParts.Options().Columns.MainTreeColumn) {
        // Root lines or root buttons need a full indent at level 0; otherwise a fifth is left as
        // margin. With an indent of 20, an item at level 2 starts at 20 + 40 = 60 in the first
        // case and at 4 + 40 = 44 in the second.
        int32_t x = (FParts.Options().Look.ShowRoot && FParts.Options().Look.ShowLines) ||
                            (FParts.Options().Look.ShowButtons && FParts.Options().Look.ShowRootButtons)
                        ? FParts.Options().Look.ItemIndent
                        : FParts.Options().Look.ItemIndent / 5;
        x += Item->GetLevel() * FParts.Options().Look.ItemIndent;
        bool checkBox = FParts.Options().Look.ShowCheckboxes && Item->GetShowCheckBox();
        if (checkBox)
            x += FParts.Options().Look.CustomCheckboxes ? GetRadioButtonGlyph()->GetWidth() / 6
                                                        : GetCheckBoxSize();
        if (FParts.Options().Look.ShowImages) {
            // Focused, selected and cut items, and expanded ones with visible children, use the
            // state picture indexes. The same choice holds for both pictures.
            bool stateImage = Item->GetState(StateFocused) || Item->GetState(StateSelected) ||
                              Item->GetState(StateCut) ||
                              (Item->IsExpanded() && Item->GetHasVisibleChildren());
            bool second = false;
            TCustomImageList* list2 =
                FParts.Options().Look.Images2 ? FParts.Options().Look.Images2 : FParts.Options().Look.Images;
            int32_t index2 = stateImage ? Item->GetStImageIndex2() : Item->GetImageIndex2();
            // An index of -1 means the item names no picture, so DoGetPicture2 is asked before the
            // list is checked.
            if (index2 == -1) index2 = DoGetPicture2(Item);
            if (PictureCounts(list2, index2, FParts.Options().Look.ShowEmptyImages2)) {
                x += list2->GetWidth();
                // The gap of a third of the indent is added only if something already stands to
                // the left. With an indent of 18, a check box of 13 and two pictures of 16 take 13
                // + 16 + 6 + 16 + 6 = 57.
                if (checkBox) x += FParts.Options().Look.ItemIndent / 3;
                second = true;
            }
            if (FParts.Options().Look.Images) {
                int32_t index = stateImage ? Item->GetStImageIndex() : Item->GetImageIndex();
                if (index == -1) index = DoGetPicture(Item);
                if (PictureCounts(FParts.Options().Look.Images, index,
                                  FParts.Options().Look.ShowEmptyImages)) {
                    x += FParts.Options().Look.Images->GetWidth();
                    if (second || checkBox) x += FParts.Options().Look.ItemIndent / 3;
                }
            }
        }
        Size.X = x;
    }
    TPoint text;
    // True means the content is set off like text and gets three fifths of the indent as spacing,
    // 10 for an indent of 18. Pictures, controls and owner-drawn cells of other columns return
    // false and get none.
    if (MeasureCellText(Item, SectionIndex, text)) Size.X += FParts.Options().Look.ItemIndent * 3 / 5;
    Size.X += text.X;
    Size.Y = text.Y;
}

// Size is filled in whatever the result; the result only tells MeasureCell whether to add the
// spacing. A null item or an unknown section leaves zero width and the line height.
bool TCustomClTree::MeasureCellText(TClTreeItem* Item, int32_t SectionIndex, TPoint& Size) {
    Size = TPoint{0, FParts.State().Rows.LineHeight};
    if (!Item) return false;
    bool virtualTree = FParts.Options().Content.VirtualityLevel != vlNone;
    TClHeaderSections* sections = FHeader ? FHeader->GetSections() : nullptr;
    TCanvas* canvas = MeasureCanvas();
    TFont* font = canvas->GetFont();
    // DT_CALCRECT makes the call compute the rectangle without drawing, and DT_NOPREFIX counts an
    // ampersand as an ordinary character.
    uint32_t flags = DT_CALCRECT | DT_NOPREFIX | DT_VCENTER |
                     (FParts.Options().Look.RightAlignedText ? DT_RTLREADING : 0u);
    // The lambda captures flags by reference, so the multiline choice made further down still
    // reaches it. HTML text takes its size from the renderer's prepared data and ignores the
    // flags.
    auto measureText = [&](const WideString& Text, TRect& R) {
        R = TRect{};
        if (Item->GetIsHTML() && IsHTMLText(Text) && FRender) {
            TClHTMLData* data = FRender->GetOwnData();
            if (data) {
                data->SetDefaultFont(font);
                FRender->PrepareToData(Text, 0, false, data);
                R = TRect{0, 0, data->TextWidth, data->TextHeight};
            }
            return;
        }
        WideString text = Text;
        Clvclutils::DrawTextW(canvas->GetHandle(), text, R, flags);
    };

    if (SectionIndex == -1 || SectionIndex == FParts.Options().Columns.MainTreeColumn) {
        TClCellStyle* style = nullptr;
        if (Item->GetUseStyles())
            style = virtualTree ? VirtualStyle(Item, SectionIndex) : Item->GetMainStyle();
        TClHeaderSection* mainSection =
            sections ? sections->GetSection(FParts.Options().Columns.MainTreeColumn) : nullptr;
        // The main cell is owner-drawn in one of three ways: by its section's style, by the item
        // text matching the mask when drawing is not chosen by column, or by its own cell style.
        bool ownerDrawn = (FParts.Options().Look.OwnerDrawByColumn && sections && sections->GetCount() > 0 &&
                           mainSection && mainSection->GetStyle() == ElhsOwnerDraw) ||
                          (!FParts.Options().Look.OwnerDrawByColumn &&
                           Item->GetText() == FParts.Options().Look.OwnerDrawMask) ||
                          (style && style->GetStyle() == ElhsOwnerDraw);
        if (ownerDrawn) {
            // Only the width the handler reports is used here; the height stays at the line
            // height.
            TPoint part;
            TriggerMeasureItemPartEvent(Item, SectionIndex, part);
            Size.X += part.X;
            return true;
        }
        if (style && style->GetStyle() == ElhsPictureOnly) {
            if (style->GetPicture()) Size.X += style->GetPicture()->GetWidth() + 3;
            return false;
        }
        TFont* treeFont = GetFont();
        font->Assign(treeFont);
        // Without a style, or with one that has OwnerColors set, the tree's font is kept and only
        // the item's state may change its font style. Otherwise the style's font applies, where an
        // empty name or a size of 0 keeps the tree's value.
        if (!style || style->GetOwnerColors()) {
            if (!Item->GetParentStyle()) font->SetStyle(ItemStateStyle(Item));
        } else {
            if (!style->GetFontName().empty()) font->SetName(style->GetFontName());
            font->SetStyle(style->GetFontStyles());
            if (style->GetFontSize() != 0) font->SetSize(style->GetFontSize());
        }
        flags |= MultiLineFlags(Item->GetMultiline());
        TRect r;
        measureText(Item->GetText(), r);
        // One pixel is added to the text height, but a row is never measured lower than the line
        // height: with a line height of 17, a text of 13 gives 17 and a text of 18 gives 19.
        Size.Y = std::max(FParts.State().Rows.LineHeight, r.Height() + 1);
        Size.X += r.Width();
        return true;
    }

    TClHeaderSection* section = sections ? sections->GetSection(SectionIndex) : nullptr;
    if (!section) return false;
    // The lists of column texts and styles have no entry for the main column, so sections after it
    // move down by one. With the main column at 1, section 0 uses entry 0, section 2 entry 1 and
    // section 3 entry 2.
    int32_t index = SectionIndex > FParts.Options().Columns.MainTreeColumn ? SectionIndex - 1 : SectionIndex;
    TClCellStyle* style = nullptr;
    WideString text;
    if (virtualTree) {
        if (Item->GetUseStyles()) style = VirtualStyle(Item, index);
        TriggerVirtualTextNeeded(Item, SectionIndex, text);
    } else {
        if (Item->GetUseStyles()) {
            // A column with no style entry of its own falls back to the main style, as does a
            // section set to use it.
            style = !section->GetUseMainStyle() && index < Item->GetStylesCount() ? Item->GetStyles(index)
                                                                                  : Item->GetMainStyle();
        }
        TClWideStringList* texts = Item->GetColText();
        if (texts && index >= 0 && index < texts->GetCount()) text = texts->Get(index);
    }
    bool ownerDrawn =
        (FParts.Options().Look.OwnerDrawByColumn && section->GetStyle() == ElhsOwnerDraw) ||
        (!FParts.Options().Look.OwnerDrawByColumn && text == FParts.Options().Look.OwnerDrawMask) ||
        (style && style->GetStyle() == ElhsOwnerDraw);
    if (ownerDrawn) {
        // Size still holds zero width and the line height here, so a handler that sets nothing
        // leaves these defaults.
        TriggerMeasureItemPartEvent(Item, SectionIndex, Size);
        return false;
    }
    if (style && style->GetControl()) {
        // A cell control fills whatever width its column has.
        Size = TPoint{section->GetWidth(), FParts.State().Rows.LineHeight};
        return false;
    }
    if (style && style->GetStyle() == ElhsPictureOnly && style->GetPicture()) {
        Size = TPoint{style->GetPicture()->GetWidth(), style->GetPicture()->GetHeight()};
        return false;
    }
    // A picture-only cell without a picture also ends up here and measures as empty.
    if (style && style->GetStyle() != ElhsText) {
        Size = TPoint{0, FParts.State().Rows.LineHeight};
        return false;
    }
    font->Assign(GetFont());
    if (style && Item->GetUseStyles() && !Item->GetParentStyle()) {
        if (!style->GetFontName().empty()) font->SetName(style->GetFontName());
        font->SetStyle(style->GetFontStyles());
        if (style->GetFontSize() != 0) font->SetSize(style->GetFontSize());
    }
    flags |= MultiLineFlags(Item->GetMultiline());
    TRect r;
    // A password column is measured with a fixed row of asterisks, so its width does not depend on
    // the real text.
    measureText(section->GetPassword() ? WideString(u"******") : text, r);
    // Two pixels are added on each side and three to the height: a text of 80 by 15 with a line
    // height of 17 gives 84 by 18.
    Size = TPoint{r.Width() + 2 + 2, std::max(FParts.State().Rows.LineHeight, r.Height() + 2 + 1)};
    return true;
}

// Returns the widest cell of the column, or 0 for an index past the last section. An index of -1
// passes the check and measures the main cell.
int32_t TCustomClTree::MeasureColumnWidth(int32_t SectionIndex, bool VisibleOnly) {
    if (SectionIndex >= GetSectionCount()) return 0;
    int32_t widest = 0;
    for (int32_t i = 0; i < FItems->GetCount();) {
        TClTreeItem* item = FItems->GetItem(i);
        // A hidden item takes its whole subtree with it: if its last sub-item has absolute index
        // 9, the loop goes on at 10. Filtering must be on for this to apply.
        if (VisibleOnly && FParts.Options().Content.FilteredVisibility && item->GetHidden()) {
            i = FItems->GetAbsIndex(item->GetLastSubItem()) + 1;
            continue;
        }
        TPoint size;
        MeasureCell(item, SectionIndex, size);
        widest = std::max(widest, size.X);
        // A collapsed item has been measured itself, but its sub-items are jumped over when only
        // visible rows count.
        i = VisibleOnly && !item->IsExpanded() ? FItems->GetAbsIndex(item->GetLastSubItem()) + 1 : i + 1;
    }
    return widest;
}

// While an update is running, the request is only recorded and true tells the caller to stop, so
// columns are not measured against items that are still changing.
bool TCustomClTree::AutoSizeLater() {
    if (!GetUpdating()) return false;
    RequestChanges({tchAutoSizePending, tchUpdatePending});
    return true;
}

void TCustomClTree::AutoSizeColumn(int32_t SectionIndex) {
    if (AutoSizeLater()) return;
    TClHeaderSection* section = FHeader ? FHeader->GetSections()->GetSection(SectionIndex) : nullptr;
    if (!section || !section->GetAutoSize()) return;
    // The header's own width is the lower limit, so a column with no rows or only short texts
    // still has room for its caption.
    section->SetWidth(
        std::max(FHeader->MeasureSectionWidth(section), MeasureColumnWidth(SectionIndex, true)));
    TUpdateBracket bracket(this);
    RequestChanges({tchUpdatePending, tchInvalidateRows, tchRebuildVisibleList});
    if (FParts.Options().Look.VerticalLines) RequestChanges({tchInvalidateClient});
}

void TCustomClTree::AutoSizeAllColumns() {
    // A call that comes in while columns are already being sized returns at once, before it can
    // record another request.
    if (FParts.State().Update.AutoSizing) return;
    if (AutoSizeLater()) return;
    const auto sizing = FParts.Hold(KELVOR_PART(State.Update.AutoSizing), true, "AutoSizeAllColumns");
    // Sections without AutoSize need no check here, as AutoSizeColumn leaves them alone.
    for (int32_t index = 0; index < GetSectionCount(); ++index)
        AutoSizeColumn(index);
}
