// Painting the cell controls into their cells: the check box (the tree's visual style, the system's
// frame control or the tree's own check-box pictures) with its caption, the push button with its glyph
// and caption, and the progress bar with its percentage. Each restores what it changes on the canvas.
#include "controls/tree/cltree_cellctl.h"

#include "controls/foundation/cltmschema.h"
#include "controls/foundation/cluxtheme.h"
#include "controls/foundation/clvclutils.h"
#include "controls/standard/clpopbtn.h"
#include "controls/tree/cltree.h"

#include "platform/gui/gdiguards.h"
#include "platform/rtl/codepages.h"

#include <algorithm>
#include <memory>

namespace {

// The canvas's brush, pen and font as they were, put back at the end of a paint.
class TSavedCanvas {
public:
    explicit TSavedCanvas(TCanvas* Canvas) : FCanvas(Canvas) {
        FBrush.Assign(Canvas->GetBrush());
        FPen.Assign(Canvas->GetPen());
        FFont.Assign(Canvas->GetFont());
    }
    ~TSavedCanvas() {
        FCanvas->GetBrush()->Assign(&FBrush);
        FCanvas->GetPen()->Assign(&FPen);
        FCanvas->GetFont()->Assign(&FFont);
    }
    TSavedCanvas(const TSavedCanvas&) = delete;
    TSavedCanvas& operator=(const TSavedCanvas&) = delete;

private:
    TCanvas* FCanvas;
    TBrush FBrush;
    TPen FPen;
    TFont FFont;
};

// Single-line text in R, transparent, in Font with Colour.
void DrawCaption(TCanvas* Canvas, TFont* Font, TColor Colour, const TRect& R, const WideString& Text,
                 uint32_t Flags) {
    TSavedCanvas saved(Canvas);
    Canvas->SetFont(Font);
    Canvas->GetFont()->SetColor(Colour);
    Canvas->GetBrush()->SetStyle(bsClear);
    TRect r = R;
    Clvclutils::DrawTextW(Canvas->GetHandle(), Text.c_str(), static_cast<int>(Text.size()), r, Flags);
}

// The width of a single line of Text in Font, measured on Canvas.
int32_t TextWidth(TCanvas* Canvas, TFont* Font, const WideString& Text) {
    TSavedCanvas saved(Canvas);
    Canvas->SetFont(Font);
    TRect r{0, 0, 0, 0};
    Clvclutils::DrawTextW(Canvas->GetHandle(), Text.c_str(), static_cast<int>(Text.size()), r,
                          DT_SINGLELINE | DT_CALCRECT | DT_NOPREFIX);
    return r.Width();
}

bool Themed(TCustomClTree* Tree) {
    return Tree && Tree->IsThemeApplied();
}

} // namespace

// ----- Check box -------------------------------------------------------------------------------------

void TClCellCheckBox::LayOut(const TRect& Rect) {
    TCustomClTree* tree = GetTree();
    const bool rightText = tree && tree->GetOptions().Look.RightAlignedText;
    const bool customGlyphs = tree && tree->GetOptions().Look.CustomCheckboxes && tree->GetCheckBoxGlyph() &&
                              !tree->GetCheckBoxGlyph()->GetEmpty();
    const TClCellBoxLook look = Themed(tree) ? cblThemed : customGlyphs ? cblGlyphs : cblFrame;
    // The box's size: the visual style's, the system's 15 pixels, or a frame of the tree's picture strip.
    int32_t w = 15, h = 15;
    if (look == cblThemed)
        w = h = tree->GetCheckBoxSize();
    else if (look == cblGlyphs)
        w = tree->GetCheckBoxGlyph()->GetWidth() / 6, h = tree->GetCheckBoxGlyph()->GetHeight();
    // The rectangle is taken one pixel larger to the right and bottom.
    const TSize cell{Rect.Width() + 1, Rect.Height() + 1};
    const TClCellCheckBoxLayout& laid = FBoxParts.Layout();
    if (!FBoxParts.LayoutDue() && laid.Cell == cell && laid.RightAlignedText == rightText &&
        laid.Look == look && laid.Box.Width() == w && laid.Box.Height() == h)
        return;
    TClCellCheckBoxLayout& layout = FBoxParts.LayingOut();
    layout.Cell = cell;
    layout.RightAlignedText = rightText;
    layout.Look = look;
    const TAlignment alignment = GetAlignment();
    const bool boxLeft = (alignment == taRightJustify) != rightText;
    const int32_t top = cell.cy / 2 - h / 2;
    int32_t left;
    if (boxLeft)
        left = 2;
    else if (alignment == taCenter)
        left = cell.cx / 2 - w / 2;
    else
        left = cell.cx - 2 - w;
    layout.Box = TRect{left, top, left + w, top + h};
    layout.Caption = TRect{0, 0, cell.cx, cell.cy};
    if (boxLeft)
        layout.Caption.Left += w + 4;
    else
        layout.Caption.Right -= w + 4;
    Types::InflateRect(layout.Caption, -1, -1);
}

void TClCellCheckBox::Paint(TCanvas* Canvas, const TRect& Rect) {
    // The places the layout made for the cell, moved to where it is painted.
    const TClCellCheckBoxLayout& layout = FBoxParts.Layout();
    TRect box = layout.Box, caption = layout.Caption;
    Types::OffsetRect(box, Rect.Left, Rect.Top);
    Types::OffsetRect(caption, Rect.Left, Rect.Top);
    const int32_t w = box.Width(), h = box.Height();
    TCustomClTree* tree = GetTree();
    const bool themed = layout.Look == cblThemed;
    const bool customGlyphs = layout.Look == cblGlyphs && tree && tree->GetCheckBoxGlyph();

    HDC dc = Canvas->GetHandle();
    const TCheckBoxState state = GetState();
    if (themed) {
        int themeState = state == cbChecked ? 5 : state == cbGrayed ? 9 : 1;
        RECT b = box;
        if (Cluxtheme::DrawThemeBackgroundTo(Cltmschema::ClassButton, dc, Cltmschema::BP_CHECKBOX, themeState,
                                             b, nullptr) == S_OK) {
            if (!GetCaption().empty()) {
                RECT c = caption;
                Cluxtheme::DrawThemeTextTo(Cltmschema::ClassButton, dc, Cltmschema::BP_CHECKBOX, themeState,
                                           GetCaption().c_str(), static_cast<int>(GetCaption().size()),
                                           DT_SINGLELINE | DT_VCENTER, 0, c);
            }
            return;
        }
    }
    if (customGlyphs) {
        TBitmap* strip = tree->GetCheckBoxGlyph();
        int32_t frame = (state == cbChecked ? 2 : state == cbGrayed ? 4 : 0) + (GetEnabled() ? 0 : 1);
        TRect source{frame * w, 0, (frame + 1) * w, h};
        Clvclutils::DrawTransparentBitmapEx(dc, strip->GetHandle(), box.Left, box.Top, source,
                                            strip->GetTransparentColor());
    } else {
        UINT flags = DFCS_BUTTONCHECK;
        if (state == cbChecked) flags |= DFCS_CHECKED;
        if (state == cbGrayed) flags |= DFCS_CHECKED | DFCS_BUTTON3STATE;
        if (!GetEnabled()) flags |= DFCS_INACTIVE;
        RECT b = box;
        Windows::DrawFrameControl(dc, &b, DFC_BUTTON, flags);
    }
    if (GetCaption().empty()) return;
    TSavedCanvas saved(Canvas);
    Canvas->SetFont(GetFont());
    Canvas->GetBrush()->SetStyle(bsClear);
    if (GetEnabled()) {
        Canvas->GetFont()->SetColor(CaptionColor());
        Clvclutils::DrawTypedTextW(Canvas, caption, GetCaption(), DT_SINGLELINE | DT_VCENTER, tdtNormal);
    } else {
        TRect shifted = caption;
        Types::OffsetRect(shifted, 1, 1);
        DrawCaption(Canvas, GetFont(), clBtnHighlight, shifted, GetCaption(), DT_SINGLELINE | DT_VCENTER);
        DrawCaption(Canvas, GetFont(), clBtnShadow, caption, GetCaption(), DT_SINGLELINE | DT_VCENTER);
    }
}

// ----- Button ----------------------------------------------------------------------------------------

void TClCellButton::LayOut(const TRect&) {
    FGlyph->CreateButtonGlyph(!GetEnabled() ? ebsDisabled : GetDown() ? ebsDown : ebsUp);
}

void TClCellButton::Paint(TCanvas* Canvas, const TRect& Rect) {
    TRect r = Rect;
    ++r.Right;
    ++r.Bottom;
    HDC dc = Canvas->GetHandle();
    bool themed = false;
    if (Themed(GetTree())) {
        RECT b = r;
        themed = Cluxtheme::DrawThemeBackgroundTo(Cltmschema::ClassButton, dc, Cltmschema::BP_PUSHBUTTON,
                                                  GetDown() ? 3 : 1, b, nullptr) == S_OK;
    }
    if (!themed) {
        RECT b = r;
        Windows::DrawFrameControl(dc, &b, DFC_BUTTON,
                                  DFCS_BUTTONPUSH | DFCS_ADJUSTRECT | (GetDown() ? DFCS_PUSHED : 0u));
        r = b;
        Types::InflateRect(r, 1, 1);
    }
    TClButtonState state = !GetEnabled() ? ebsDisabled : GetDown() ? ebsDown : ebsUp;
    TSavedCanvas saved(Canvas);
    Canvas->SetFont(GetFont());
    TClButtonFace face;
    face.Client = r;
    face.Offset = state == ebsDown ? TPoint{1, 1} : TPoint{0, 0};
    face.Caption = GetCaption();
    face.Layout = GetLayout();
    face.Margin = -1;
    face.Spacing = -1;
    face.GlyphState = face.TextState = state;
    face.Alignment = taCenter;
    face.MultiLine = GetCaption().find(u"\r\n") != WideString::npos;
    face.BackColor = clBtnFace;
    face.UseThemes = themed;
    TRect textBounds;
    GetGlyphEngine()->Draw(Canvas, face, textBounds);
}

// ----- Progress bar ----------------------------------------------------------------------------------

void TClCellProgressBar::LayOut(const TRect&) {
    TFont* font = GetFont();
    const TClCellFont measuredIn{font->GetName(), font->GetHeight(), font->GetStyle(),
                                 uint8_t(font->GetCharset())};
    const WideString text =
        !GetCaption().empty() ? GetCaption() : Codepages::AnsiToWide(Sysutils::IntToStr(Percent()) + "%");
    const WideString side = GetCaption().empty() ? WideString(u"100%") : GetCaption();
    const TClCellProgressBarLayout& laid = FBarParts.Layout();
    if (!FBarParts.LayoutDue() && laid.Font == measuredIn && laid.Text == text && laid.SideText == side)
        return;
    TClCellProgressBarLayout& layout = FBarParts.LayingOut();
    // The tree's measuring canvas; a control that no tree shows yet (a virtual tree's style) has one of
    // its own for the while.
    std::unique_ptr<TBitmap> own;
    TCustomClTree* tree = GetTree();
    TCanvas* canvas = tree ? tree->MeasureCanvas() : nullptr;
    if (!canvas) {
        own = std::make_unique<TBitmap>();
        own->SetSize(1, 1);
        canvas = own->GetCanvas();
    }
    layout.Font = measuredIn;
    layout.Text = text;
    layout.TextWidth = TextWidth(canvas, font, text);
    layout.SideText = side;
    layout.SideWidth = TextWidth(canvas, font, side);
}

void TClCellProgressBar::Paint(TCanvas* Canvas, const TRect& Rect) {
    // The bar stays inside its cell, whose right pixel column is the last before the column divider: its
    // frame's right line is drawn there, never on the divider.
    const TRect cell = Rect;
    TRect bar = cell;
    TCustomClTree* tree = GetTree();
    const bool rightTree = tree && tree->GetOptions().Look.RightAlignedTree;
    const bool hasText = GetShowProgressText() || !GetCaption().empty();
    // The text and its widths as the layout measured them.
    const TClCellProgressBarLayout& layout = FBarParts.Layout();
    const WideString& text = layout.Text;
    const TAlignment alignment = GetTextAlignment();
    const TColor textColor = CaptionColor();

    // A text at one side takes the room of the widest percentage (or of the caption) from the bar.
    if (hasText && (alignment == taLeftJustify || alignment == taRightJustify)) {
        const int32_t w = layout.SideWidth;
        if (w < cell.Width()) {
            bool left = (alignment == taLeftJustify) != rightTree;
            TRect place = left ? TRect{cell.Left, cell.Top, cell.Left + w, cell.Bottom}
                               : TRect{cell.Right - w, cell.Top, cell.Right, cell.Bottom};
            DrawCaption(Canvas, GetFont(), textColor, place, text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
            if (left)
                bar.Left += w + 2;
            else
                bar.Right -= w + 2;
        }
    }
    TRect filled{};
    if (bar.Left < bar.Right && bar.Top < bar.Bottom) {
        TSavedCanvas saved(Canvas);
        Canvas->GetPen()->SetColor(GetFrameColor());
        Canvas->GetPen()->SetStyle(psSolid);
        Canvas->GetBrush()->SetColor(GetColor());
        Canvas->GetBrush()->SetStyle(bsSolid);
        Canvas->Rectangle(bar);
        if (int32_t length = FilledLength(bar.Width()); length > 0) {
            // Inset by a pixel but for the far edge, which the filled length places inside the frame.
            filled = rightTree ? TRect{std::max(bar.Right - length, bar.Left + 1), bar.Top + 1, bar.Right - 1,
                                       bar.Bottom - 1}
                               : TRect{bar.Left + 1, bar.Top + 1, std::min(bar.Left + length, bar.Right - 1),
                                       bar.Bottom - 1};
            Canvas->GetBrush()->SetColor(GetBarColor());
            if (filled.Left < filled.Right && filled.Top < filled.Bottom)
                Canvas->FillRect(filled);
            else
                filled = TRect{};
        }
    }
    if (hasText && alignment == taCenter && layout.TextWidth < cell.Width())
        DrawCentredText(Canvas, cell, filled);
}

TColor TClCellProgressBar::FillTextColor() const {
    const TColor bar = GetBarColor();
    if (bar == clHighlight) return clHighlightText;
    // Black on a light fill, white on a dark one.
    const uint32_t rgb = static_cast<uint32_t>(Graphics::ColorToRGB(bar));
    const uint32_t r = rgb & 0xFF, g = (rgb >> 8) & 0xFF, b = (rgb >> 16) & 0xFF;
    return 299 * r + 587 * g + 114 * b >= 128000 ? clBlack : clWhite;
}

void TClCellProgressBar::DrawCentredText(TCanvas* Canvas, const TRect& Cell, const TRect& Filled) {
    // The text lies over the bar: over its face in the font's colour, and where it crosses the filled
    // part in the fill's text colour, as a desktop progress bar shows it. The row's selection colours do
    // not reach it: the bar covers the cell.
    const uint32_t format = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
    const WideString& text = FBarParts.Layout().Text;
    HDC dc = Canvas->GetHandle();
    {
        TSaveDC kept(dc);
        if (!Types::IsRectEmpty(Filled))
            Windows::ExcludeClipRect(dc, Filled.Left, Filled.Top, Filled.Right, Filled.Bottom);
        DrawCaption(Canvas, GetFont(), GetFont()->GetColor(), Cell, text, format);
    }
    if (Types::IsRectEmpty(Filled)) return;
    TSaveDC kept(dc);
    Windows::IntersectClipRect(dc, Filled.Left, Filled.Top, Filled.Right, Filled.Bottom);
    DrawCaption(Canvas, GetFont(), FillTextColor(), Cell, text, format);
}
