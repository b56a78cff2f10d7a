// The view's layout step: where the rows on screen, their cells and the parts of each main-tree cell
// lie, and the font, size, box and place of every cell's text. Painting, hit testing, line hints and
// the drag image read what it places; it is the only place where the item's main-text rectangle and
// image flags are written.
//
// The main-tree cell, from the near edge inwards: the item's indentation with the tree lines, the
// expand button's slot, the check box, the second and the first image, then the content (an
// owner-drawn area, the text or a picture). The other columns' cells each hold a text, an owner-drawn
// area or a picture.
#include "controls/tree/cltree.h"
#include "controls/tree/cltree_cellctl.h"
#include "controls/tree/cltree_painter.h"
#include "controls/tree/cltree_view.h"

#include "controls/foundation/cltmschema.h"
#include "controls/foundation/clvclutils.h"
#include "controls/foundation/htmlrender.h"
#include "platform/gui/gdi.h"
#include "platform/gui/imglist.h"

#include <algorithm>
#include <functional>
#include <vector>

using namespace Cltree;

namespace {

// A handler of the layout's events may delete rows or change the tree; the deletion waits for the
// end of the pass and makes the layout stale, so that the rows are laid out again, a few times at
// most.
constexpr int MaxLayoutPasses = 3;

TClCellLook LookOf(const TClCellStyle* Style) {
    TClCellLook look;
    if (!Style) return look;
    static_cast<TClCellFormat&>(look) = Style->GetFormat();
    look.Styled = true;
    return look;
}

// The canvas's font as it is after the cell's font was set on it.
TClCellFont FontOf(const TFont* Font) {
    return TClCellFont{Font->GetName(), Font->GetHeight(), Font->GetStyle(), uint8_t(Font->GetCharset())};
}

// HTML data of a virtual tree's cell: a copy of the renderer's current settings, prepared with Text in
// Font.
std::shared_ptr<TClHTMLData> PrepareVirtualHTML(TCustomClTree* Tree, TFont* Font, const WideString& Text) {
    TClHTMLRender* render = Tree->GetHTMLRender();
    TClHTMLData* current = render ? render->GetCurrentData() : nullptr;
    if (!current) return nullptr;
    std::shared_ptr<TClHTMLData> data(render->CreateData(),
                                      [Tree](TClHTMLData* Data) { Tree->DestroyHTMLData(Data); });
    data->LinkColor = current->LinkColor;
    data->LinkStyle = current->LinkStyle;
    data->DefaultBgColor = current->DefaultBgColor;
    data->HighlightColor = current->HighlightColor;
    data->HighlightBgColor = current->HighlightBgColor;
    data->SetDefaultFont(Font);
    data->DefaultColor = Tree->GetOptions().Look.TextColor;
    render->PrepareToData(Text, 0, false, data.get());
    return data;
}

} // namespace

bool Cltree::ThemedCheckSize(TCustomClTree* Tree, const TClTreeItem* Item, SIZE& Size) {
    if (!Cluxtheme::OpenThemeData || !Tree->HandleAllocated()) return false;
    TThemeData theme(Tree->GetHandle(), Cltmschema::ClassButton);
    if (!theme.Get()) return false;
    int part =
        Item->GetCheckBoxType() == ectRadioButton ? Cltmschema::BP_RADIOBUTTON : Cltmschema::BP_CHECKBOX;
    return SUCCEEDED(Cluxtheme::GetThemePartSize(theme.Get(), Tree->GetCanvas()->GetHandle(), part, 0,
                                                 nullptr, TS_TRUE, &Size));
}

// ----- Offsets and rows ------------------------------------------------------------------------------

int32_t TClTreeView::MainContentOffset() const {
    const TClTreeOptions& options = FOwner->GetOptions();
    int32_t offset = FParts.State().Rows.LeftPosition;
    if (options.Columns.ShowColumns && FOwner->GetHeader())
        offset +=
            LockedOffset(FOwner->GetHeader()->GetSections()->GetSection(options.Columns.MainTreeColumn));
    return offset;
}

TRect TClTreeView::PaintedItemRect(int32_t Index) {
    TRect row = GetItemRect(Index);
    if (Index < 0 || Index >= FParts.State().Rows.Visible.GetCount()) return row;
    const TClTreeLook& look = FOwner->GetOptions().Look;
    auto* item = static_cast<TClTreeItem*>(FParts.State().Rows.Visible.FastGet(Index));
    bool plain = !look.BarStyle && item->GetBorderStyle() == ibsNone;
    if (look.HorizontalLines && plain) row.Bottom -= 1;
    if (!FOwner->GetOptions().Columns.ShowColumns)
        row.Right = std::max(FParts.State().Rows.HRange, GetWidth() + FParts.State().Rows.LeftPosition);
    if (!plain) Types::InflateRect(row, -1, -1);
    return row;
}

const TClRowLayout* TClTreeView::RowAt(int32_t Y) const {
    if (Y < 0) return nullptr;
    for (const TClRowLayout& row : FParts.Layout().Rows)
        if (Y < row.Row.Bottom) return Y >= row.Row.Top ? &row : nullptr;
    return nullptr;
}

// ----- The parts of the main-tree cell ---------------------------------------------------------------

TClImageChoice TClTreeView::ImageChoice(TClTreeItem* Item, bool Second) {
    TCustomClTree* tree = FOwner;
    const TClTreeLook& look = tree->GetOptions().Look;
    TCustomImageList* list = Second && look.Images2 ? look.Images2 : look.Images;
    TClImageChoice choice;
    if (!list) return choice;
    bool state = Item->GetState(StateFocused) || Item->GetState(StateSelected) || Item->IsExpanded();
    if (Second) {
        choice.Index = state ? Item->GetStImageIndex2() : Item->GetImageIndex2();
        if (choice.Index == -1) choice.Index = tree->DoGetPicture2(Item);
        choice.Overlay = Item->GetOverlayIndex2();
    } else {
        choice.Index = state ? Item->GetStImageIndex() : Item->GetImageIndex();
        if (choice.Index == -1) choice.Index = tree->DoGetPicture(Item);
        choice.Overlay = Item->GetOverlayIndex();
    }
    // The list as the picture event leaves it.
    choice.List = Second && look.Images2 ? look.Images2 : look.Images;
    if (!choice.List) return choice;
    choice.Drawn = choice.Index >= 0 && choice.Index < choice.List->GetCount();
    choice.Kept = !choice.Drawn && (Second ? look.ShowEmptyImages2 : look.ShowEmptyImages);
    return choice;
}

int32_t TClTreeView::CheckBoxWidth(TClTreeItem* Item) {
    TCustomClTree* tree = FOwner;
    const TClTreeLook& look = tree->GetOptions().Look;
    if (look.CustomCheckboxes) {
        TBitmap* strip = Item->GetCheckBoxType() == ectRadioButton ? tree->GetRadioButtonGlyph()
                                                                   : tree->GetCheckBoxGlyph();
        return strip->GetWidth() / 6;
    }
    SIZE size;
    if (tree->IsThemeApplied() && ThemedCheckSize(tree, Item, size)) return size.cx;
    return look.CheckBoxSize;
}

TClMainCellLayout TClTreeView::MainCellLayout(TClTreeItem* Item, const TRect& ItemRect) {
    const TClTreeOptions& options = FOwner->GetOptions();
    const TClTreeLook& look = options.Look;
    TClHeader* header = FOwner->GetHeader();
    TClMainCellLayout layout;
    layout.RightAligned = look.RightAlignedTree;
    int32_t indent = layout.Indent = look.ItemIndent;
    int32_t lp = FParts.State().Rows.LeftPosition;
    TRect r{ItemRect.Left - lp, ItemRect.Top, ItemRect.Right - lp, ItemRect.Bottom};
    if (options.Columns.ShowColumns && header) {
        if (TClHeaderSection* main = header->GetSections()->GetSection(options.Columns.MainTreeColumn)) {
            CellSpan(main, r.Left, r.Right);
            if (DividerShown()) r.Right -= 1;
        }
    }
    layout.Cell = r;
    // Each part moves the near edge inwards.
    auto advance = [&](int32_t By) {
        if (layout.RightAligned)
            r.Right -= By;
        else
            r.Left += By;
    };
    advance(Item->GetIndentAdjust());
    advance((look.ShowRoot && look.ShowLines) || (look.ShowButtons && look.ShowRootButtons) ? indent
                                                                                            : indent / 5);
    layout.Lines = r;
    // A root-level item ends one step back: its button takes the root indent.
    int32_t level = Item->GetLevel();
    advance((level - 1) * indent);
    // A root-level ancestor without buttons moves its whole subtree one step towards the edge.
    if (TClTreeItem* ancestor = Item->GetAncestor(); ancestor && ancestor->GetSuppressButtons())
        advance(-indent);
    layout.Button = r;
    layout.HasButton = Item->GetHasVisibleChildren() || Item->GetForceButtons();
    layout.ShowsButton = look.ShowButtons && !Item->GetSuppressButtons() &&
                         (look.ShowRootButtons || level > 0) && (layout.HasButton || look.ShowLeafButton);
    advance(indent);
    layout.CheckBox = r;
    if (look.ShowCheckboxes && Item->GetShowCheckBox()) {
        layout.ShowsCheckBox = true;
        layout.CheckWidth = CheckBoxWidth(Item);
        advance(layout.CheckWidth);
    }
    layout.Image2 = layout.Image = r;
    // The images: nothing once the cell is used up.
    if (look.ShowImages && r.Left < r.Right) {
        int32_t gap = indent / 3;
        layout.Choice2 = ImageChoice(Item, true);
        if (layout.Choice2.Drawn && layout.ShowsCheckBox) advance(gap);
        layout.Image2 = r;
        if (layout.Choice2.TakesRoom()) advance(layout.Choice2.List->GetWidth());
        layout.Choice = ImageChoice(Item, false);
        bool second = layout.Choice2.TakesRoom();
        if ((layout.Choice.Drawn && (second || layout.ShowsCheckBox)) || (layout.Choice.Kept && second))
            advance(gap);
        layout.Image = r;
        if (layout.Choice.TakesRoom()) advance(layout.Choice.List->GetWidth());
    }
    layout.Content = r;
    return layout;
}

std::vector<TClHeaderSection*> TClTreeView::SectionsInPaintOrder() const {
    std::vector<TClHeaderSection*> order;
    TClHeader* header = FOwner->GetHeader();
    if (!header) return order;
    TClHeaderSections* sections = header->GetSections();
    TClHeaderSection* locked = header->GetLockedSection();
    for (int32_t pos = 0; pos < sections->GetCount(); ++pos)
        if (TClHeaderSection* section = sections->GetSectionByPos(pos);
            section != locked && section->GetVisible())
            order.push_back(section);
    if (locked && locked->GetVisible()) order.push_back(locked);
    return order;
}

// ----- The layout step -------------------------------------------------------------------------------

void TClTreeView::PlaceRows(TClTreeLayout& Layout, TRowHolds& Holds) {
    FOwner->CheckMainTreeColumn();
    if (TClHeader* header = FOwner->GetHeader();
        header && header->GetLeftPos() != FParts.State().Rows.LeftPosition)
        header->SetLeftPos(FParts.State().Rows.LeftPosition);
    const TClTreeOptions& options = FOwner->GetOptions();
    const TClTreeLook& look = options.Look;
    // Measuring a row's height may raise the tree's events; the rows stay meanwhile.
    TFlagScope busy(FLayoutBusy, true);
    Layout.Rows.assign(size_t(FParts.State().Rows.Visible.GetCount()), TClRowLayout{});
    int32_t y = 0;
    for (size_t i = 0; i < Layout.Rows.size(); ++i) {
        TClRowLayout& row = Layout.Rows[i];
        row.Item = static_cast<TClTreeItem*>(FParts.State().Rows.Visible.FastGet(int32_t(i)));
        Holds.Hold(row.Item);
        int32_t height = row.Item->GetHeight();
        row.Row = TRect{0, y, GetWidth(), y + height};
        y += height;
        bool plain = !look.BarStyle && row.Item->GetBorderStyle() == ibsNone;
        row.Painted = row.Row;
        if (look.HorizontalLines && plain) row.Painted.Bottom -= 1;
        if (!options.Columns.ShowColumns)
            row.Painted.Right =
                std::max(FParts.State().Rows.HRange, GetWidth() + FParts.State().Rows.LeftPosition);
        if (!plain) Types::InflateRect(row.Painted, -1, -1);
    }
}

bool TClTreeView::RowMeets(const TClRowLayout& Row, const TRect& Area) const {
    // Less the divider's pixel row, as painting tests it.
    TRect band = Row.Row;
    const TClTreeLook& look = FOwner->GetOptions().Look;
    if (look.HorizontalLines && !look.BarStyle && Row.Item->GetBorderStyle() == ibsNone) band.Bottom -= 1;
    TRect common;
    return Types::IntersectRect(common, band, Area);
}

void TClTreeView::LayOut(const std::function<bool(const TClRowLayout&)>& Wanted) {
    if (FLayoutBusy) return;
    for (int pass = 0; pass < MaxLayoutPasses; ++pass) {
        // The rows being placed and laid out stay until the layout (or the paint that asked for it)
        // is over; a deletion that a handler asks for meanwhile makes the layout stale.
        TRowHolds localHolds;
        TRowHolds& holds = PaintRowHolds() ? *PaintRowHolds() : localHolds;
        // The rows are placed again when the layout is due; a handler that makes it stale meanwhile
        // (the layout is no longer due from here on) has them placed once more in the next pass.
        if (FParts.LayoutDue()) PlaceRows(FParts.LayingOut(), holds);
        // Each row's cells are laid out the first time the row is shown or hit.
        std::vector<size_t> due;
        if (!FParts.LayoutDue())
            for (size_t i = 0; i < FParts.Layout().Rows.size(); ++i)
                if (!FParts.Layout().Rows[i].Valid && Wanted(FParts.Layout().Rows[i])) due.push_back(i);
        if (!due.empty()) {
            TClTreeLayout& layout = FParts.LayingOutPart();
            TFlagScope busy(FLayoutBusy, true);
            for (size_t i : due) {
                TClRowLayout& row = layout.Rows[i];
                LayoutRow(row);
                row.Valid = true;
            }
        }
        localHolds.Release();
        if (!FParts.LayoutDue() && due.empty()) return;
    }
}

void TClTreeView::EnsureLayout() {
    LayOut([](const TClRowLayout&) { return true; });
}

void TClTreeView::EnsureLayout(const TRect& Area) {
    LayOut([this, &Area](const TClRowLayout& Row) { return RowMeets(Row, Area); });
}

const TClRowLayout* TClTreeView::LayoutAt(int32_t Y) {
    LayOut([Y](const TClRowLayout& Row) { return Y >= Row.Row.Top && Y < Row.Row.Bottom; });
    const TClRowLayout* row = RowAt(Y);
    return row && row->Valid ? row : nullptr;
}

void TClTreeView::LayoutRow(TClRowLayout& Row) {
    const TClTreeOptions& options = FOwner->GetOptions();
    Row.Columns.clear();
    if (!options.Columns.ShowColumns || !FOwner->GetHeader()) {
        LayoutMainCell(Row);
        return;
    }
    // The cells in the order they are painted, so that the events come as they always came.
    bool mainShown = false;
    for (TClHeaderSection* section : SectionsInPaintOrder()) {
        if (section->GetIndex() == options.Columns.MainTreeColumn) {
            LayoutMainCell(Row);
            mainShown = true;
        } else {
            LayoutColumnCell(Row, section);
        }
    }
    // A hidden main column is not painted, but its parts are still where hit testing looks.
    if (!mainShown) Row.Main = MainCellLayout(Row.Item, Row.Painted);
}

// ----- Cell texts ------------------------------------------------------------------------------------

// The font and size of a cell's text: the style's font when the style gives the text its look, else
// the tree font with StyleOf's style; the hot row's underline; the tree font's charset. The text is
// measured in it: an HTML text by its prepared data (a virtual tree prepares it here), a plain one
// on the measuring canvas.
void TClTreeView::MeasureText(TClCellText& Text, const TClCellLook& Look, TFontStyles PlainStyle,
                              bool Underline, bool Multiline, TClHTMLData* Data) {
    TCustomClTree* tree = FOwner;
    TFont* treeFont = tree->GetFont();
    TCanvas* canvas = tree->MeasureCanvas();
    TFont* font = canvas->GetFont();
    font->Assign(treeFont);
    if (Look.OwnText()) {
        font->SetName(Look.FontName);
        font->SetStyle(Look.FontStyles);
        font->SetSize(Look.FontSize);
    } else {
        font->SetStyle(PlainStyle);
    }
    if (Underline) font->SetStyle(font->GetStyle() + TFontStyles{fsUnderline});
    font->SetCharset(treeFont->GetCharset());
    Text.Font = FontOf(font);
    TRect m{0, 0, 0, 0};
    if (Text.HTML) {
        if (tree->GetOptions().Content.VirtualityLevel != vlNone) {
            Text.OwnData = PrepareVirtualHTML(tree, font, Text.Text);
            Data = Text.OwnData.get();
        }
        Text.Data = Data;
        if (Data) m = TRect{0, 0, Data->TextWidth, Data->TextHeight};
    } else {
        WideString measured = Text.Text;
        Clvclutils::DrawTextW(canvas->GetHandle(), measured, m,
                              DT_CALCRECT | DT_NOPREFIX | (Multiline ? 0u : uint32_t(DT_SINGLELINE)));
    }
    Text.Size = TSize{m.Width(), m.Height()};
}

void TClTreeView::LayoutMainCell(TClRowLayout& Row) {
    TCustomClTree* tree = FOwner;
    const TClTreeOptions& options = tree->GetOptions();
    const TClTreeLook& look = options.Look;
    TClTreeItem* item = Row.Item;
    bool columns = options.Columns.ShowColumns;
    WideString text = item->GetText();
    TClCellStyle* style = nullptr;
    if (item->GetUseStyles())
        style = options.Content.VirtualityLevel != vlNone
                    ? tree->VirtualStyle(item, columns ? options.Columns.MainTreeColumn : -1)
                    : item->GetMainStyle();
    Row.MainLook = LookOf(style);
    Row.Main = MainCellLayout(item, Row.Painted);
    const TClMainCellLayout& layout = Row.Main;
    item->SetImageDrawn(false);
    item->SetImage2Drawn(false);
    if (look.ShowImages) {
        if (layout.Choice2.List) item->SetImage2Drawn(layout.Choice2.TakesRoom());
        if (layout.Choice.List) item->SetImageDrawn(layout.Choice.TakesRoom());
    }

    // The content, a third of the indent further in (the owner-drawn area starts before that gap).
    int32_t indent = layout.Indent;
    TRect room = layout.Content;
    if (layout.RightAligned)
        room.Right -= indent / 3;
    else
        room.Left += indent / 3;
    Row.MainRoom = room;
    TClHeaderSections* sections = tree->GetHeader() ? tree->GetHeader()->GetSections() : nullptr;
    TClHeaderSection* mainSection = sections ? sections->GetSection(options.Columns.MainTreeColumn) : nullptr;
    bool ownerDrawn = (look.OwnerDrawByColumn && sections && sections->GetCount() > 0 && mainSection &&
                       mainSection->GetStyle() == ElhsOwnerDraw) ||
                      (text == look.OwnerDrawMask && !look.OwnerDrawByColumn) ||
                      (Row.MainLook.Styled && Row.MainLook.Style == ElhsOwnerDraw);
    // Where the main text lies, in content coordinates; its top and bottom stay when only its sides
    // are known.
    int32_t offset = MainContentOffset();
    bool bare = !look.ShowButtons && !look.ShowLines && !look.ShowImages && !look.ShowCheckboxes;
    auto recordSides = [&](int32_t Left, int32_t Right, bool Bare) {
        TRect textRect = item->GetTextRect();
        textRect.Left = Left;
        textRect.Right = Right;
        if (Bare) {
            if (layout.RightAligned)
                textRect.Right += indent / 3;
            else
                textRect.Left -= indent / 3;
        }
        item->SetTextRect(textRect);
    };
    Row.MainText = TClCellText{};
    if (ownerDrawn) {
        Row.MainContent = ccOwnerDraw;
        recordSides(room.Left + offset, room.Right + offset, bare);
    } else if (!Row.MainLook.Styled || Row.MainLook.Style == ElhsText) {
        Row.MainContent = ccText;
        Row.MainText.Text = text;
        LayoutMainText(Row);
    } else if (Row.MainLook.Style == ElhsPictureOnly && Row.MainLook.Picture) {
        Row.MainContent = ccPicture;
        recordSides(room.Left + offset, room.Right + offset, false);
    } else {
        Row.MainContent = ccNothing;
    }
}

void TClTreeView::LayoutMainText(TClRowLayout& Row) {
    TCustomClTree* tree = FOwner;
    const TClTreeOptions& options = tree->GetOptions();
    const TClTreeLook& look = options.Look;
    TClTreeItem* item = Row.Item;
    TClCellText& cell = Row.MainText;
    const TClCellLook& style = Row.MainLook;
    bool multiline = item->GetMultiline();
    bool right = look.RightAlignedTree;

    // Format: the style's flags, or the tree's alignment (a styled item with OwnerColors follows the
    // main section's).
    uint32_t flags = 0, vertical = 0;
    if (style.OwnText()) {
        flags = style.TextFlags;
        vertical = flags & (DT_VCENTER | DT_BOTTOM);
    } else {
        if (style.Styled) {
            TClHeader* header = tree->GetHeader();
            TClHeaderSection* main = options.Columns.ShowColumns && header
                                         ? header->GetSections()->GetSection(options.Columns.MainTreeColumn)
                                         : nullptr;
            if (main && main->GetAlignment() == hsaCenter)
                flags = DT_CENTER;
            else if (main && main->GetAlignment() == hsaRight)
                flags = DT_RIGHT;
        } else {
            if (right) flags = DT_RIGHT;
            if (look.RightAlignedText) flags |= DT_RTLREADING;
        }
        flags |= DT_NOPREFIX;
        if (!multiline) flags |= DT_SINGLELINE | DT_END_ELLIPSIS;
    }
    const TClTreeHighlight& highlight = options.Highlight;
    bool underline = highlight.Tracking && item == FParts.State().Marks.Hot && highlight.UnderlineTracked;
    cell.HTML = item->GetIsHTML() && IsHTMLText(cell.Text);
    MeasureText(cell, style, ItemFontStyle(item, tree->GetFont()), underline, multiline,
                item->GetMainHTMLData());

    // The text box T in the content's room R.
    const TRect& r = Row.MainRoom;
    int32_t w = cell.Size.cx;
    TRect t = r;
    if (right) {
        t.Right += 2;
        t.Left = std::max(t.Left, t.Right - w - 4);
    } else {
        t.Left -= 1;
        t.Right = std::min(r.Right, t.Left + w + 4);
    }
    int32_t offset = MainContentOffset();
    if (t.Left >= t.Right) {
        // No room: the rectangle collapses at the box's left edge.
        TRect textRect = item->GetTextRect();
        textRect.Left = textRect.Right = t.Left + offset - 1;
        item->SetTextRect(textRect);
        cell.Shown = false;
        return;
    }

    // Placement.
    uint32_t v = DT_VCENTER;
    if ((multiline || item->GetIsHTML()) && vertical == 0 && t.Height() > tree->GetLineHeight()) v = 0;
    int32_t shown = std::min(w, t.Right - r.Left);
    TRect m{0, 0, 0, std::min(cell.Size.cy, t.Height())};
    if (look.RightAlignedText) {
        m.Right = t.Right;
        m.Left = t.Right - shown;
    } else {
        m.Left = t.Left;
        m.Right = t.Left + shown;
    }
    Types::OffsetRect(m, 0, v == DT_VCENTER ? t.Top + (t.Height() - m.Height()) / 2 : t.Top);
    cell.Box = cell.Place = m;
    cell.Format = v | DT_NOPREFIX | flags | DT_EXTERNALLEADING;
    cell.Shown = true;

    TRect textRect = m;
    Types::OffsetRect(textRect, offset, 0);
    textRect.Left -= 1;
    textRect.Right += 1;
    if (!look.ShowButtons && !look.ShowLines && !look.ShowImages && !look.ShowCheckboxes) {
        if (right)
            textRect.Right += look.ItemIndent / 3;
        else
            textRect.Left -= look.ItemIndent / 3;
    }
    item->SetTextRect(textRect);
}

void TClTreeView::LayoutColumnCell(TClRowLayout& Row, TClHeaderSection* Section) {
    TCustomClTree* tree = FOwner;
    const TClTreeOptions& options = tree->GetOptions();
    const TClTreeLook& look = options.Look;
    TClTreeItem* item = Row.Item;
    TClColumnCell cell;
    cell.Section = Section;
    cell.Index = Section->GetIndex();
    bool isVirtual = options.Content.VirtualityLevel != vlNone;
    int32_t idx = cell.TextIndex =
        !isVirtual && options.Columns.MainTreeColumn < cell.Index ? cell.Index - 1 : cell.Index;

    WideString& text = cell.Text.Text;
    if (isVirtual) {
        if (Section->GetPassword())
            text = u"******";
        else
            tree->TriggerVirtualTextNeeded(item, cell.Index, text);
    } else if (TClWideStringList* columnTexts = item->GetColText();
               columnTexts && idx < columnTexts->GetCount()) {
        text = Section->GetPassword() ? WideString(u"******") : columnTexts->Get(idx);
    }
    TClCellStyle* style = nullptr;
    if (item->GetUseStyles()) {
        if (isVirtual)
            style = tree->VirtualStyle(item, idx);
        else if (item->GetStylesCount() > idx && !Section->GetUseMainStyle())
            style = item->GetStyles(idx);
        else
            style = item->GetMainStyle();
    }
    cell.Look = LookOf(style);

    bool plain = item->GetBorderStyle() == ibsNone;
    int32_t left, right;
    CellSpan(Section, left, right);
    cell.Cell = TRect{left, Row.Painted.Top, right - (plain && DividerShown() ? 1 : 0), Row.Painted.Bottom};
    bool ownerDrawn = (look.OwnerDrawByColumn && Section->GetStyle() == ElhsOwnerDraw) ||
                      (!look.OwnerDrawByColumn && text == look.OwnerDrawMask) ||
                      (cell.Look.Styled && cell.Look.Style == ElhsOwnerDraw);
    if (ownerDrawn) {
        cell.Content = ccOwnerDraw;
    } else if (cell.Look.Styled && !cell.Look.OwnerColors && style->GetControl()) {
        cell.Content = ccControl;
        cell.Control = style->GetControl();
        // The control lays itself out in the rectangle it is painted in.
        TRect inner = cell.Cell;
        Types::InflateRect(inner, -cell.Control->GetBorderWidth(), -cell.Control->GetBorderWidth());
        cell.Control->LayOut(inner);
    } else if (!cell.Look.Styled || cell.Look.Style == ElhsText) {
        cell.Content = ccText;
        LayoutColumnText(Row, cell, left, right);
    } else {
        cell.Content = cell.Look.Style == ElhsPictureOnly && cell.Look.Picture ? ccPicture : ccNothing;
    }
    Row.Columns.push_back(std::move(cell));
}

void TClTreeView::LayoutColumnText(const TClRowLayout& Row, TClColumnCell& Cell, int32_t Left,
                                   int32_t Right) {
    TCustomClTree* tree = FOwner;
    const TClTreeOptions& options = tree->GetOptions();
    const TClTreeLook& look = options.Look;
    TClTreeItem* item = Row.Item;
    TClCellText& text = Cell.Text;
    bool multiline = item->GetMultiline();
    uint32_t flags = 0, vertical = 0;
    if (Cell.Look.OwnText()) {
        flags = Cell.Look.TextFlags;
        vertical = flags & (DT_VCENTER | DT_BOTTOM);
    } else {
        TClSAlignment alignment = Cell.Section->GetAlignment();
        if (alignment == hsaCenter)
            flags = DT_CENTER;
        else if ((alignment == hsaRight) != look.RightAlignedText)
            flags = DT_RIGHT;
        else
            flags = DT_LEFT;
        flags |= DT_NOPREFIX;
        if (!multiline) flags |= DT_SINGLELINE | DT_END_ELLIPSIS;
    }
    const TClTreeHighlight& highlight = options.Highlight;
    bool underline = highlight.Tracking && item == FParts.State().Marks.Hot && highlight.UnderlineTracked &&
                     highlight.RowHotTrack;
    text.HTML = item->GetIsHTML() && IsHTMLText(text.Text);
    MeasureText(text, Cell.Look, tree->GetFont()->GetStyle(), underline, multiline,
                item->GetColumnHTMLData(Cell.TextIndex));

    // The text box C inside the cell D, by the horizontal alignment.
    const TRect& row = Row.Painted;
    int32_t w = text.Size.cx + 2;
    int32_t indent = look.ItemIndent;
    TRect c{Left, row.Top, Right, row.Bottom};
    TRect d = c;
    if (flags & DT_RIGHT) {
        c.Left = std::max(c.Right - (indent / 3 + w), c.Left);
        c.Right = std::max(c.Right - indent / 5, c.Left);
    } else if (flags & DT_CENTER) {
        int32_t box = std::min(c.Width(), w + 3);
        c.Left += c.Width() / 2 - box / 2;
        c.Right = c.Left + std::min(c.Width(), w + 3);
    } else {
        c.Right = std::min(c.Left + indent / 3 + w, c.Right);
        c.Left = std::min(c.Left + indent / 5, c.Right);
    }
    c.Left = std::min(c.Left, d.Right);
    c.Right = std::max(c.Right, d.Left);
    text.Box = c;

    bool top = (multiline || text.HTML) && vertical == 0 && row.Height() > tree->GetLineHeight();
    int32_t mw = std::min(c.Width(), text.Size.cx);
    int32_t mh = std::min(text.Size.cy, row.Height());
    TRect place =
        look.RightAlignedText ? TRect{c.Right - mw, 0, c.Right, mh} : TRect{c.Left, 0, c.Left + mw, mh};
    Types::OffsetRect(place, 0, top ? c.Top : c.Top + (c.Height() - mh) / 2 - (text.HTML ? 0 : 1));
    text.Place = place;
    text.Format = (top ? 0u : uint32_t(DT_VCENTER)) | DT_NOPREFIX | flags | DT_EXTERNALLEADING;
    text.Shown = true;
}
