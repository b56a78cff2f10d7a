// TClMenuItem measuring and painting: one look of the item (Look) feeds both, in the three draw styles,
// with list images, the item's own bitmap, check and radio glyphs, the disabled look, right-to-left
// layout, HTML captions and shortcut texts.
#include "controls/standard/clmenus.h"

#include "controls/foundation/clcolor.h"
#include "controls/foundation/cltools.h"
#include "controls/foundation/cluxtheme.h"
#include "controls/foundation/clvclutils.h"
#include "platform/rtl/codepages.h"

#include <algorithm>
#include <memory>
#include <vector>

using namespace Types;
using Clcolor::BrightColor;

namespace {

int Metric(int Index) {
    return Windows::GetSystemMetrics(Index);
}

// The menu-bar item size of the non-client metrics; false when they cannot be read.
bool BarItemSize(int& Width, int& Height) {
    NONCLIENTMETRICS ncm;
    ncm.cbSize = sizeof ncm;
    if (!Windows::SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0)) return false;
    Width = ncm.iMenuWidth;
    Height = ncm.iMenuHeight;
    return true;
}

TClHTMLRender* RenderOf(TMenu* Menu) {
    auto* host = dynamic_cast<TClMenuHost*>(Menu);
    return host != nullptr ? host->GetRender() : nullptr;
}

TFont* FontOf(TMenu* Menu) {
    auto* host = dynamic_cast<TClMenuHost*>(Menu);
    return host != nullptr ? host->GetFont() : nullptr;
}

void Fill(TCanvas* Canvas, const TRect& R, TColor Color) {
    TColor old = Canvas->GetBrush()->GetColor();
    Canvas->GetBrush()->SetColor(Color);
    Canvas->FillRect(R);
    Canvas->GetBrush()->SetColor(old);
}

// Copies a monochrome picture onto the canvas: its black pixels in the brush colour, its white pixels
// leave what is there (PSDPxax).
void BlitInk(HDC DC, int X, int Y, int W, int H, HBITMAP Mono, TColor Ink, DWORD Rop) {
    HDC mem = Windows::CreateCompatibleDC(DC);
    HGDIOBJ oldBmp = Windows::SelectObject(mem, Mono);
    HBRUSH brush = Windows::CreateSolidBrush(Clcolor::ColorToRGB(Ink));
    HGDIOBJ oldBrush = Windows::SelectObject(DC, brush);
    COLORREF oldText = Windows::SetTextColor(DC, Rop == 0xB8074A ? RGB(0, 0, 0) : RGB(255, 255, 255));
    COLORREF oldBk = Windows::SetBkColor(DC, Rop == 0xB8074A ? RGB(255, 255, 255) : RGB(0, 0, 0));
    Windows::BitBlt(DC, X, Y, W, H, mem, 0, 0, Rop);
    Windows::SetBkColor(DC, oldBk);
    Windows::SetTextColor(DC, oldText);
    Windows::SelectObject(DC, oldBrush);
    Windows::DeleteObject(brush);
    Windows::SelectObject(mem, oldBmp);
    Windows::DeleteDC(mem);
}

// The text a caption shows: measured, an empty caption (or a lone "&") as one space; in HTML the
// hot-key mark as an underlined character.
WideString TextToShow(const WideString& Text, bool Measuring, bool IsHTML) {
    WideString s = Text;
    if (Measuring && (s.empty() || s == u"&")) s += u" ";
    if (IsHTML)
        for (size_t i = 0; i < s.size(); ++i)
            if (s[i] == u'&') {
                if (i + 1 < s.size()) s = s.substr(0, i) + u"<u>" + s[i + 1] + u"</u>" + s.substr(i + 2);
                break;
            }
    return s;
}

// Where an HTML text of Size goes in Into: centred across on a menu bar, centred down, and against
// the right or the left edge.
TRect HTMLPlace(const TRect& Into, TSize Size, bool Bar, uint32_t Flags) {
    TRect q = Into;
    if (Bar) q.Left += (q.Width() - Size.cx) / 2;
    q.Top += (q.Height() - Size.cy) / 2;
    if ((Flags & DT_RIGHT) != 0)
        q.Left = q.Right - Size.cx;
    else
        q.Right = q.Left + Size.cx;
    q.Bottom = q.Top + Size.cy;
    return q;
}

// The font colours an item's texts are drawn in: those the menus' colour table gives an enabled item
// of its style (the highlight's text colour for a selected or hot one, the button text of a classic
// menu bar's pressed entry), or a disabled item's engraved pair.
std::vector<TColor> TextColours(const TClMenuItemLook& L, bool Enabled) {
    if (!Enabled) return {clBtnShadow, clBtnHighlight};
    if (L.Style == tdsOfficeXP) return {clMenuText};
    std::vector<TColor> colours{clMenuText, clHighlightText};
    if (L.Bar && L.Style == tdsNormal) colours.push_back(clBtnText);
    return colours;
}

uint32_t AlignmentFlag(TPopupAlignment Alignment) {
    return Alignment == paRight ? DT_RIGHT : Alignment == paCenter ? DT_CENTER : DT_LEFT;
}

// The image column's width: -1 in the Office XP style.
int ImageWidthOf(const TClMenuItemLook& L, const TBitmap* Bitmap) {
    if (L.Style == tdsOfficeXP) return -1;
    if (L.Images != nullptr) return 3 + L.Images->GetWidth();
    if (L.HasBitmapObject) return 3 + Bitmap->GetWidth();
    return 3 + (L.Bar ? 0 : Metric(SM_CXMENUCHECK));
}

// The size of a plain caption as the items measure it.
TSize CaptionSize(HDC DC, const WideString& Text) {
    TRect r{0, 0, 0, 0};
    Clvclutils::DrawTextW(DC, Text.data(), static_cast<int>(Text.size()), r,
                          DT_EXPANDTABS | DT_SINGLELINE | DT_CALCRECT | DT_NOCLIP);
    return TSize{r.Width(), r.Height()};
}

// An HTML text prepared in Font with the colour Colour.
std::shared_ptr<TClHTMLData> PrepareHTML(TClHTMLRender* Render, TFont* Font, const WideString& Text,
                                         TColor Colour) {
    std::shared_ptr<TClHTMLData> data(Render->CreateData());
    data->DefaultColor = Colour;
    data->DefaultStyle = Font->GetStyle();
    data->DefaultHeight = Font->GetHeight();
    data->DefaultFont = Font->GetName();
    data->Charset = static_cast<uint8_t>(Font->GetCharset());
    Render->PrepareToData(Text, 0, false, data.get());
    return data;
}

// What ends a caption cut short.
const WideString Ellipsis = u"...";

// The length of the first start of a caption that the layout measures on its own before a longer one.
constexpr size_t FirstMeasuredStart = 1024;

// The first Length characters of Caption, an HTML one cut before a tag or character entity the cut
// would split.
WideString CaptionStart(const WideString& Caption, size_t Length, bool Html) {
    WideString s = Caption.substr(0, Length);
    if (Html) {
        const size_t open = s.rfind(u'<');
        if (open != WideString::npos && s.find(u'>', open) == WideString::npos) s.resize(open);
        const size_t entity = s.rfind(u'&');
        if (entity != WideString::npos && s.find(u';', entity) == WideString::npos && s.size() - entity <= 10)
            s.resize(entity);
    }
    return s;
}

constexpr DWORD InkRop = 0xB8074A;    // black source pixels take the brush
constexpr DWORD EmbossRop = 0xE20746; // with text white and background black: the same, inverted source

} // namespace

namespace Clmenus {

HFONT GetMenuFont() {
    NONCLIENTMETRICS ncm;
    ncm.cbSize = sizeof ncm;
    if (Windows::SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0))
        return Windows::CreateFontIndirect(&ncm.lfMenuFont);
    return static_cast<HFONT>(Windows::GetStockObject(SYSTEM_FONT));
}

} // namespace Clmenus

TClMenuItemLook TClMenuItem::Look() {
    TClMenuItemLook l;
    TMenu* menu = GetParentMenu();
    const TClMenuOptions o = Clmenus::MenuOptionsOf(menu);
    const TClMenuItemOptions& item = FParts.Options();
    l.Style = o.DrawStyle;
    l.RightToLeft = o.RightToLeft;
    l.IsHTML = o.IsHTML && RenderOf(menu) != nullptr;
    l.Bar = dynamic_cast<TClMainMenu*>(GetParentComponent()) != nullptr;
    l.Separator = item.Caption == u"-";
    if (auto* p = dynamic_cast<TClPopupMenu*>(menu)) l.Alignment = AlignmentFlag(p->GetAlignment());
    if (auto* m = dynamic_cast<TClMainMenu*>(menu))
        l.Images = m->GetImages();
    else if (menu != nullptr)
        l.Images = menu->GetImages();
    l.ValidListImage = l.Images != nullptr && item.ImageIndex >= 0 && item.ImageIndex < l.Images->GetCount();
    l.HasBitmapObject = FBitmap != nullptr;
    l.BitmapNonEmpty = FBitmap != nullptr && !FBitmap->GetEmpty();
    if (l.BitmapNonEmpty) {
        l.BitmapWidth = FBitmap->GetWidth();
        l.BitmapHeight = FBitmap->GetHeight();
    }
    if (item.ShortCut != 0 && !l.Separator)
        l.ShortCutText = Codepages::AnsiToWide(Menus::ShortCutToText(item.ShortCut));
    return l;
}

int TClMenuItem::GetImageWidth() {
    return ImageWidthOf(Look(), FBitmap.get());
}

void TClMenuItem::EnsureLayout(TCanvas* Canvas, TClMenuItemPictures& Pictures) {
    if (!FParts.LayoutDue()) return;
    TClMenuItemLayout& layout = FParts.LayingOut();
    layout = TClMenuItemLayout{};
    layout.Look = Look();
    // The disabled look of a list image is made here, before any painting needs it.
    UpdateDisabledImage();
    // A menu measures an item from the height of a menu bar row, as the system asks.
    int w = 0, h = 0;
    auto measure = [&](const WideString& Caption) {
        LayOutTexts(layout, Canvas, Caption);
        w = 0;
        h = Metric(SM_CYMENU);
        Measure(Canvas, layout.Look, layout.ShownCaption, &layout.Caption, w, h);
    };
    // An item is never wider than the screen, whatever its caption (a stored one may hold any number
    // of characters): a plain caption gives up its end for an ellipsis; the window system could make
    // neither the menu's window nor the item's picture that wide. A popup's window adds a check mark's
    // width (less one) to the item and its frame on each side: the item leaves room for them.
    int most = Metric(SM_CXSCREEN);
    if (!layout.Look.Bar) most -= Metric(SM_CXMENUCHECK) - 1 + 2 * Metric(SM_CXDLGFRAME);
    // A long caption is measured from its start, each start twice as long as the one before, until one
    // is wider than the item may be (the caption is cut inside it) or the whole caption is measured: the
    // work follows what the screen can show, not what the caption holds.
    const WideString& caption = GetCaption();
    size_t within = caption.size();
    for (size_t n = FirstMeasuredStart; n < caption.size() && !layout.Look.Separator; n *= 2) {
        measure(CaptionStart(caption, n, layout.Look.IsHTML));
        if (w > most) {
            within = n;
            break;
        }
    }
    if (within == caption.size()) measure(caption);
    if (w > most && !layout.Look.Separator)
        measure(ShortenedCaption(Canvas, layout.Caption.cx - (w - most), within));
    w = std::min(w, most);
    FParts.Fire(FParts.Events().OnMeasureItem, "OnMeasureItem", this, Canvas, w, h);
    layout.Width = w;
    layout.Height = h;
    LayOutPictures(layout, Pictures);
}

void TClMenuItem::LayOutTexts(TClMenuItemLayout& Layout, TCanvas* Canvas, const WideString& Caption) {
    const TClMenuItemLook& l = Layout.Look;
    if (TFont* f = FontOf(GetParentMenu())) Canvas->SetFont(f);
    if (l.Separator) {
        if (l.Style == tdsOfficeXP) {
            int barW = 0, barH = 0;
            BarItemSize(barW, barH);
            Layout.SeparatorGutter = std::max(barH + 1, Canvas->TextHeight("W"));
        }
        return;
    }
    TFont* font = Canvas->GetFont();
    if (GetDefault()) font->SetStyle(font->GetStyle() + TFontStyles{fsBold});
    Layout.CaptionHTML = TClMenuItemHTML{};
    Layout.ShortCutHTML = TClMenuItemHTML{};
    Layout.ShownCaption = Caption;
    const WideString measured = TextToShow(Caption, true, l.IsHTML);
    TClHTMLRender* render = l.IsHTML ? RenderOf(GetParentMenu()) : nullptr;
    if (render == nullptr) {
        Layout.Caption = CaptionSize(Canvas->GetHandle(), measured);
        return;
    }
    auto prepared = [&](const WideString& Text, TColor Colour) {
        return PrepareHTML(render, font, Text, Colour);
    };
    const std::vector<TColor> colours = TextColours(l, GetEnabled());
    auto prepare = [&](const WideString& Text, TClMenuItemHTML& Into) {
        for (TColor colour : colours)
            Into.ByColour.emplace_back(colour, prepared(Text, colour));
    };
    const WideString shown = TextToShow(Caption, false, true);
    prepare(shown, Layout.CaptionHTML);
    // The caption is measured as drawn, but for an empty one (or a lone "&"), which measures a space.
    const TClHTMLData* size = Layout.CaptionHTML.ByColour.front().second.get();
    std::shared_ptr<TClHTMLData> space;
    if (measured != shown) size = (space = prepared(measured, colours.front())).get();
    Layout.Caption = Layout.CaptionHTML.Size = TSize{size->TextWidth, size->TextHeight};
    if (!l.Bar && !l.ShortCutText.empty()) {
        const WideString shortcut = l.RightToLeft ? l.ShortCutText : u"<p align=\"right\">" + l.ShortCutText;
        prepare(TextToShow(shortcut, false, true), Layout.ShortCutHTML);
    }
}

WideString TClMenuItem::ShortenedCaption(TCanvas* Canvas, int Most, size_t Within) const {
    const WideString& caption = GetCaption();
    const bool html = FParts.Layout().Look.IsHTML;
    TClHTMLRender* render = html ? RenderOf(GetParentMenu()) : nullptr;
    auto shown = [&caption, html](size_t Length) {
        WideString s = CaptionStart(caption, Length, html);
        // A hot-key mark left last would mark the ellipsis.
        if (!s.empty() && s.back() == u'&') s.pop_back();
        return s + Ellipsis;
    };
    auto width = [&](const WideString& Text) {
        if (render == nullptr) return CaptionSize(Canvas->GetHandle(), TextToShow(Text, true, false)).cx;
        return PrepareHTML(render, Canvas->GetFont(), TextToShow(Text, false, true), clMenuText)->TextWidth;
    };
    // The longest start that fits, found by halving: the width grows with the start.
    size_t fits = 0, over = std::min(Within, caption.size());
    while (over - fits > 1) {
        const size_t mid = fits + (over - fits) / 2;
        if (width(shown(mid)) <= Most)
            fits = mid;
        else
            over = mid;
    }
    return shown(fits);
}

void TClMenuItem::LayOutPictures(TClMenuItemLayout& Layout, TClMenuItemPictures& Pictures) {
    const TClMenuItemLook& l = Layout.Look;
    if (GetChecked() && !GetRadioItem()) {
        if (Pictures.Check == nullptr)
            Pictures.Check = TClSharedBitmap(Windows::LoadBitmap(nullptr, OBM_CHECK),
                                             [](HBITMAP B) { Windows::DeleteObject(B); });
        Layout.Check = Pictures.Check;
        BITMAP bm;
        Windows::GetObject(Layout.Check.get(), sizeof bm, &bm);
        Layout.CheckSize = TSize{bm.bmWidth, bm.bmHeight};
    }
    if (l.Style != tdsOfficeXP || !l.ValidListImage || !GetEnabled() || GetChecked()) return;
    std::shared_ptr<TBitmap>& shadow = Pictures.Shadows[GetImageIndex()];
    if (shadow == nullptr) {
        // The raised look's shadow: the list image with every pure white pixel clear and every other
        // one in the shadow colour.
        TCustomImageList* list = l.Images;
        shadow = std::make_shared<TBitmap>();
        shadow->SetSize(list->GetWidth(), list->GetHeight());
        list->GetBitmap(GetImageIndex(), shadow.get());
        const TColor clear = static_cast<TColor>(RGB(254, 254, 254));
        TCanvas* sc = shadow->GetCanvas();
        const TColor ink = Clcolor::ColorToRGB(clBtnShadow);
        for (int y = 0; y < shadow->GetHeight(); ++y)
            for (int x = 0; x < shadow->GetWidth(); ++x)
                sc->SetPixel(x, y, (sc->GetPixel(x, y) & 0xFFFFFF) == 0xFFFFFF ? clear : ink);
        shadow->SetTransparentColor(clear);
        shadow->SetTransparent(true);
    }
    Layout.Shadow = shadow;
}

void TClMenuItem::MeasureItem(TCanvas* ACanvas, int& Width, int& Height) {
    Measure(ACanvas, Look(), GetCaption(), nullptr, Width, Height);
    FParts.Fire(FParts.Events().OnMeasureItem, "OnMeasureItem", this, ACanvas, Width, Height);
}

void TClMenuItem::Measure(TCanvas* ACanvas, const TClMenuItemLook& l, const WideString& Caption,
                          const TSize* CaptionSize, int& Width, int& Height) {
    const TClMenuItemOptions& o = FParts.Options();
    if (l.Bar) BarItemSize(Width, Height);
    if (TFont* f = FontOf(GetParentMenu())) ACanvas->SetFont(f);
    bool picture = false;
    if (l.Separator) {
        Height = l.Style != tdsNormal ? 2 : 7;
        Width = 0;
    } else if (l.Images != nullptr && (o.ImageIndex > -1 || !l.Bar)) {
        Width = l.Images->GetWidth();
        if (!l.Bar) Height = l.Images->GetHeight() + (l.Style == tdsOfficeXP ? 4 : 0);
        picture = true;
    } else if (l.BitmapNonEmpty) {
        Width = l.BitmapWidth;
        if (!l.Bar) Height = l.BitmapHeight + (l.Style == tdsOfficeXP ? 4 : 0);
        picture = true;
    } else if (l.Style == tdsOfficeXP && !l.Bar) {
        Width = 0;
        picture = true;
    } else {
        Width = 0;
        if (!l.Bar) {
            Width = Metric(SM_CXMENUCHECK);
            Height = Metric(SM_CYMENUCHECK);
        }
    }
    int p = Width;
    if (!l.Bar && !picture && o.Checked) {
        Width += 16;
        p += 16;
    }
    // Every entry of a popup gets three pixels more, separators too: without them a separator of the
    // flat styles (2 pixels) would have no room for its line, which lies 2 pixels below its top.
    if (!l.Bar) Height += 3;
    if (!l.Separator) {
        // The caption with its shortcut; the caption alone is the one the layout measured already.
        TSize text = CaptionSize != nullptr ? *CaptionSize : TSize{0, 0};
        if (CaptionSize == nullptr || !l.ShortCutText.empty()) {
            TRect r{0, 0, 0, 0};
            DrawText(ACanvas, l, Caption + (l.ShortCutText.empty() ? u"" : u" " + l.ShortCutText), nullptr, r,
                     false, DT_EXPANDTABS | DT_SINGLELINE | DT_NOCLIP | DT_CALCRECT | l.Alignment);
            text = TSize{r.Width(), r.Height()};
        }
        Width += text.cx;
        Height = std::max(Height, text.cy);
    }
    if (!l.Bar) {
        Width += Metric(SM_CXMENUCHECK);
        if ((l.Images != nullptr || o.Checked) && !picture) {
            Width += 16;
            p += 16;
        }
    }
    if (l.Style == tdsOfficeXP && !l.Bar) Width += Height - p;
}

void TClMenuItem::DoDrawText(TCanvas* ACanvas, const WideString& ACaption, TRect& Rect, bool Selected,
                             uint32_t Flags) {
    DrawText(ACanvas, Look(), ACaption, nullptr, Rect, Selected, Flags);
}

void TClMenuItem::DrawText(TCanvas* ACanvas, const TClMenuItemLook& L, const WideString& Text,
                           const TClMenuItemHTML* Prepared, TRect& Rect, bool Selected,
                           uint32_t Flags) const {
    if (L.RightToLeft) Flags |= DT_RIGHT | DT_RTLREADING;
    const bool measuring = (Flags & DT_CALCRECT) != 0;
    ACanvas->GetBrush()->SetStyle(bsClear);
    if (Text == u"-") {
        if (measuring) return;
        TRect line = Rect;
        line.Top += L.Style == tdsNormal ? 4 : 2;
        Windows::DrawEdge(ACanvas->GetHandle(), &line, EDGE_ETCHED, BF_TOP);
        return;
    }
    const WideString s = TextToShow(Text, measuring, L.IsHTML);
    TFont* font = ACanvas->GetFont();
    if (GetDefault()) font->SetStyle(font->GetStyle() + TFontStyles{fsBold});
    TClHTMLRender* render = L.IsHTML ? RenderOf(GetParentMenu()) : nullptr;
    auto output = [&](TRect& Into) {
        if (render == nullptr) {
            Clvclutils::DrawTextW(ACanvas->GetHandle(), s.data(), static_cast<int>(s.size()), Into, Flags);
            return;
        }
        // A laid-out text is drawn from the data prepared for the font's colour; any other text is
        // formatted now.
        TClHTMLData* data = nullptr;
        if (Prepared != nullptr && !Prepared->ByColour.empty()) {
            data = Prepared->ByColour.front().second.get();
            for (const auto& [colour, prepared] : Prepared->ByColour)
                if (colour == font->GetColor()) data = prepared.get();
        } else {
            data = render->GetOwnData();
            data->DefaultColor = font->GetColor();
            data->DefaultStyle = font->GetStyle();
            data->DefaultHeight = font->GetHeight();
            data->DefaultFont = font->GetName();
            data->Charset = static_cast<uint8_t>(font->GetCharset());
            render->PrepareToData(s, 0, false, data);
        }
        const TRect q = HTMLPlace(Into, TSize{data->TextWidth, data->TextHeight}, L.Bar, Flags);
        if (measuring) {
            Into = q;
            return;
        }
        render->SetData(data);
        render->DrawText(ACanvas, TPoint{0, 0}, q, clNone);
        render->SetData(nullptr);
    };
    if (!GetEnabled()) {
        if ((!Selected || L.Bar) && L.Style == tdsNormal &&
            !(Cltools::IsWinXPUp && Cluxtheme::QueryThemeData) && !measuring) {
            TRect lifted = Rect;
            OffsetRect(lifted, 1, 1);
            font->SetColor(clBtnHighlight);
            output(lifted);
        }
        font->SetColor(Selected && Clcolor::ColorToRGB(clHighlight) == Clcolor::ColorToRGB(clBtnShadow)
                           ? clBtnHighlight
                           : clBtnShadow);
    }
    output(Rect);
}

TRect TClMenuItem::CaptionRect(const TRect& R, uint32_t Flags) const {
    const TClMenuItemLayout& layout = FParts.Layout();
    if (layout.Look.RightToLeft) Flags |= DT_RIGHT;
    if (layout.Look.IsHTML && !layout.CaptionHTML.ByColour.empty())
        return HTMLPlace(R, layout.CaptionHTML.Size, layout.Look.Bar, Flags);
    return TRect{R.Left, R.Top, R.Left + layout.Caption.cx, R.Top + layout.Caption.cy};
}

void TClMenuItem::DrawItem(TCanvas* ACanvas, const TRect& ARect, bool Selected) {
    // The program's painting, a paint handler: it runs in the paint and only draws.
    if (GetParentMenu() != nullptr && GetOnDrawItem()) {
        const TMenuDrawItemEvent handler = GetOnDrawItem();
        handler(this, ACanvas, ARect, Selected);
        return;
    }
    const TClMenuItemLook& l = FParts.Layout().Look;
    const TClMenuItemOptions& o = FParts.Options();
    const bool xp = l.Style == tdsOfficeXP;
    TRect r = ARect;
    ACanvas->FillRect(r);
    int w = ImageWidthOf(l, FBitmap.get());
    if (w == -1) w = l.Separator ? FParts.Layout().SeparatorGutter : r.Height();
    TRect ir{r.Left + 1, r.Top + 1, r.Left + 1, r.Top + 1};
    const TRect gr{r.Left, r.Top, r.Left + w, r.Bottom};
    if (l.Separator) {
        Fill(ACanvas, r, l.Style == tdsWindowsXP ? clWindow : xp ? BrightColor(clBtnFace, 80) : clMenu);
        if (xp) Fill(ACanvas, gr, clBtnFace);
        ir.Left = 0;
        ir.Right = -2;
        DrawTexts(ACanvas, r, ARect, ir, Selected, w);
        return;
    }
    const bool glyph = l.ValidListImage || (o.Checked && !l.BitmapNonEmpty);
    if (xp) {
        if (l.Bar && o.Enabled) {
            TColor oldPen = ACanvas->GetPen()->GetColor();
            if (Selected) ACanvas->GetPen()->SetColor(clBtnShadow);
            ACanvas->Rectangle(r);
            ACanvas->GetPen()->SetColor(oldPen);
        } else if (!l.Bar) {
            Fill(ACanvas, gr, clBtnFace);
        }
    }
    if (Selected && !l.Bar && (o.Enabled || l.Style == tdsNormal)) {
        TRect bar = r;
        if (l.Style == tdsNormal && ((o.ImageIndex >= 0 && l.Images != nullptr) || l.HasBitmapObject))
            bar.Left = gr.Right;
        ACanvas->FillRect(bar);
        if (xp) ACanvas->Rectangle(bar);
    }
    if (xp && !l.Bar) ir = TRect{r.Left + 1, r.Top + 1, r.Left + r.Height(), r.Top + r.Height()};
    if (!glyph && !l.BitmapNonEmpty && !o.Checked) {
        if (!l.Bar && !xp) {
            int cx = Metric(SM_CXMENUCHECK);
            ir.Right = ir.Left + 1 + (l.Images != nullptr ? std::max(cx, l.Images->GetWidth()) : cx);
        }
    } else {
        int iw = 0, ih = 0;
        if (glyph && !(xp && !l.Bar)) {
            if (l.ValidListImage) {
                iw = l.Images->GetWidth();
                ih = l.Images->GetHeight();
            } else if (l.Images != nullptr) {
                iw = std::max(l.Images->GetWidth(), Metric(SM_CXMENUCHECK));
                ih = std::max(l.Images->GetHeight(), Metric(SM_CYMENUCHECK));
            } else {
                iw = Metric(SM_CXMENUCHECK);
                ih = Metric(SM_CYMENUCHECK);
            }
        } else if (glyph) {
            iw = ir.Width();
            ih = ir.Height();
        } else {
            iw = l.BitmapWidth;
            ih = l.BitmapHeight;
        }
        ir.Left += 1;
        ir.Right = ir.Left + iw;
        ir.Top = r.Top + (r.Height() - ih) / 2;
        ir.Bottom = ir.Top + ih;
        if (o.Checked && !xp && !(Selected && o.Enabled))
            Fill(ACanvas, ir, l.Style == tdsWindowsXP ? clWindow : clMenu);
        ir.Left += 1;
        ir.Top += 1;
        if (l.Style == tdsNormal && Selected && (glyph || !l.HasBitmapObject) && l.ValidListImage) {
            TRect edge = gr;
            Windows::DrawEdge(ACanvas->GetHandle(), &edge, BDR_RAISEDINNER, BF_RECT);
        }
        DrawPicture(ACanvas, r, ir, Selected, glyph);
    }
    DrawTexts(ACanvas, r, ARect, ir, Selected, w);
}

void TClMenuItem::DrawPicture(TCanvas* ACanvas, const TRect& R, TRect& IR, bool Selected, bool Glyph) {
    const TClMenuItemLook& L = FParts.Layout().Look;
    const TClMenuItemOptions& o = FParts.Options();
    const bool xp = L.Style == tdsOfficeXP;
    HDC dc = ACanvas->GetHandle();
    if ((Glyph || !L.HasBitmapObject) && L.ValidListImage) {
        TCustomImageList* list = L.Images;
        if (xp && Selected && o.Enabled && !o.Checked)
            ACanvas->FillRect(TRect{IR.Left, IR.Top + 1, IR.Right, IR.Bottom});
        if (!o.Enabled) {
            if (FDisabledImage != nullptr) {
                HBITMAP mono = FDisabledImage->GetHandle();
                int bw = FDisabledImage->GetWidth(), bh = FDisabledImage->GetHeight();
                dc = ACanvas->GetHandle();
                BlitInk(dc, IR.Left + 1, IR.Top + 1, bw, bh, mono, clBtnHighlight, EmbossRop);
                BlitInk(dc, IR.Left, IR.Top, bw, bh, mono, clBtnShadow, EmbossRop);
            }
            return;
        }
        TPoint at{IR.Left, IR.Top + (IR.Height() - list->GetHeight()) / 2};
        if (xp && Selected && !o.Checked) {
            // Raised: the shadow the layout made one pixel right and down, the picture one up and left.
            if (TBitmap* shadow = FParts.Layout().Shadow.get()) ACanvas->Draw(at.X + 1, at.Y + 1, shadow);
            list->Draw(ACanvas, at.X - 1, at.Y - 1, o.ImageIndex, true);
        } else {
            list->Draw(ACanvas, at.X, at.Y, o.ImageIndex, true);
        }
        return;
    }
    if (Glyph || !L.HasBitmapObject) {
        DrawGlyph(ACanvas, R, IR, Selected);
        return;
    }
    // The item's own bitmap, never wider or higher than it is.
    TRect saved = IR;
    const int bw = L.BitmapWidth, bh = L.BitmapHeight;
    if (bw < IR.Width()) {
        IR.Left += (IR.Width() - bw) / 2 + 1;
        IR.Right = IR.Left + bw;
    }
    if (bh < IR.Height()) {
        IR.Top += (IR.Height() - bh) / 2 + 1;
        IR.Bottom = IR.Top + bh;
    }
    if (L.RightToLeft) OffsetRect(IR, R.Width() - IR.Width() - 2 * (IR.Left - R.Left), 0);
    ACanvas->StretchDraw(IR, FBitmap.get());
    IR = saved;
}

void TClMenuItem::DrawGlyph(TCanvas* ACanvas, const TRect& R, TRect& IR, bool Selected) {
    const TClMenuItemLook& L = FParts.Layout().Look;
    const bool xp = L.Style == tdsOfficeXP;
    const bool active = Selected && GetEnabled();
    TFont* font = ACanvas->GetFont();
    const TColor oldFont = font->GetColor();
    font->SetColor(active ? clHighlightText : clMenuText);
    if (xp) {
        TBrush* brush = ACanvas->GetBrush();
        const TColor oldBrush = brush->GetColor();
        const TBrushStyle oldStyle = brush->GetStyle();
        const TColor oldPen = ACanvas->GetPen()->GetColor();
        brush->SetColor(BrightColor(clHighlight, active ? 55 : 85));
        ACanvas->GetPen()->SetColor(clHighlight);
        OffsetRect(IR, -2, 0);
        ACanvas->Rectangle(IR);
        InflateRect(IR, -1, -1);
        OffsetRect(IR, 1, 1);
        brush->SetColor(oldBrush);
        brush->SetStyle(oldStyle);
        ACanvas->GetPen()->SetColor(oldPen);
    }
    if (!(xp && GetImageIndex() >= 0)) {
        int raise = 0;
        if (L.RightToLeft) {
            OffsetRect(IR, R.Width() - IR.Width() - 2 * (IR.Left - R.Left), 0);
            raise = 2;
        }
        if (GetRadioItem()) {
            TBitmap dot;
            dot.SetSize(13, 13);
            const TColor clear = static_cast<TColor>(RGB(255, 0, 255));
            TCanvas* c = dot.GetCanvas();
            c->GetBrush()->SetColor(clear);
            c->FillRect(TRect{0, 0, 13, 13});
            const TColor ink = active && L.Style == tdsWindowsXP ? clHighlightText : clBlack;
            c->GetBrush()->SetColor(ink);
            c->GetPen()->SetColor(ink);
            c->Ellipse(2, 2, xp ? 9 : 11, xp ? 9 : 11);
            dot.SetTransparentColor(clear);
            dot.SetTransparent(true);
            ACanvas->Draw(IR.Left + (IR.Width() - 13) / 2, IR.Top + (IR.Height() - 13) / 2 - raise, &dot);
        } else {
            // The system's check mark, which the layout loaded.
            const TClMenuItemLayout& layout = FParts.Layout();
            if (HBITMAP check = layout.Check.get()) {
                const TSize size = layout.CheckSize;
                BlitInk(ACanvas->GetHandle(), IR.Left + (IR.Width() - size.cx) / 2,
                        IR.Top + (IR.Height() - size.cy) / 2 - raise, size.cx, size.cy, check,
                        font->GetColor(), InkRop);
            }
        }
    }
    font->SetColor(oldFont);
}

void TClMenuItem::DrawTexts(TCanvas* ACanvas, TRect R, const TRect& Given, TRect IR, bool Selected, int W) {
    const TClMenuItemLayout& layout = FParts.Layout();
    const TClMenuItemLook& L = layout.Look;
    const bool xp = L.Style == tdsOfficeXP;
    InflateRect(IR, 1, 1);
    IR.Right -= 3;
    if (Selected && GetEnabled() && L.Bar) {
        if (xp)
            ACanvas->FillRect(TRect{IR.Right + 2, R.Top + 1, R.Right - 1, R.Bottom});
        else
            ACanvas->FillRect(R);
    }
    R.Left = IR.Right + 1 + (L.Bar ? 0 : 4);
    R.Right -= 1;
    uint32_t flags = DT_EXPANDTABS | DT_SINGLELINE | (L.Bar ? uint32_t(DT_CENTER) : L.Alignment);
    if (L.Separator) {
        TRect t = R;
        if (xp) {
            if (L.RightToLeft && !L.Bar)
                t.Right -= W;
            else
                t.Left += W;
        }
        DrawText(ACanvas, L, u"-", nullptr, t, Selected, flags);
        return;
    }
    TRect t = R;
    if (L.RightToLeft && !L.Bar) flags |= DT_RIGHT;
    // The caption as the layout measured it, its line centred down the item: the texts are drawn into
    // that line's band alone, as an HTML text is centred again in the rectangle it is given.
    const TRect measured = CaptionRect(R, flags);
    OffsetRect(t, L.RightToLeft && !L.Bar ? -16 : 0, (t.Height() - measured.Height()) / 2);
    t.Bottom = t.Top + measured.Height();
    DrawText(ACanvas, L, layout.ShownCaption, &layout.CaptionHTML, t, Selected, flags);
    if (L.Bar || L.ShortCutText.empty()) return;
    if (L.RightToLeft) {
        TRect s{Given.Left + 4, t.Top, t.Right + 32, t.Bottom};
        DrawText(ACanvas, L, L.ShortCutText, &layout.ShortCutHTML, s, Selected, 0);
    } else {
        TRect s{measured.Right, t.Top, t.Right - Metric(SM_CXMENUCHECK), t.Bottom};
        WideString text = L.IsHTML ? u"<p align=\"right\">" + L.ShortCutText : L.ShortCutText;
        DrawText(ACanvas, L, text, &layout.ShortCutHTML, s, Selected, DT_RIGHT);
    }
}
