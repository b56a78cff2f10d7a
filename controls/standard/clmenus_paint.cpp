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
    if (auto* m = dynamic_cast<TClMainMenu*>(Menu)) return m->GetRender();
    if (auto* p = dynamic_cast<TClPopupMenu*>(Menu)) return p->GetRender();
    return nullptr;
}

TFont* FontOf(TMenu* Menu) {
    if (auto* m = dynamic_cast<TClMainMenu*>(Menu)) return m->GetFont();
    if (auto* p = dynamic_cast<TClPopupMenu*>(Menu)) return p->GetFont();
    return nullptr;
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
    l.Style = o.DrawStyle;
    l.RightToLeft = o.RightToLeft;
    l.IsHTML = o.IsHTML && RenderOf(menu) != nullptr;
    l.Bar = dynamic_cast<TClMainMenu*>(GetParentComponent()) != nullptr;
    l.Separator = FState.Caption == u"-";
    if (auto* p = dynamic_cast<TClPopupMenu*>(menu))
        l.Alignment = p->GetAlignment() == paRight    ? DT_RIGHT
                      : p->GetAlignment() == paCenter ? DT_CENTER
                                                      : DT_LEFT;
    if (auto* m = dynamic_cast<TClMainMenu*>(menu))
        l.Images = m->GetImages();
    else if (menu != nullptr)
        l.Images = menu->GetImages();
    l.ValidListImage =
        l.Images != nullptr && FState.ImageIndex >= 0 && FState.ImageIndex < l.Images->GetCount();
    l.HasBitmapObject = FBitmap != nullptr;
    l.BitmapNonEmpty = FBitmap != nullptr && !FBitmap->GetEmpty();
    if (l.BitmapNonEmpty) {
        l.BitmapWidth = FBitmap->GetWidth();
        l.BitmapHeight = FBitmap->GetHeight();
    }
    if (FState.ShortCut != 0 && !l.Separator)
        l.ShortCutText = Codepages::AnsiToWide(Menus::ShortCutToText(FState.ShortCut));
    return l;
}

int TClMenuItem::GetImageWidth() {
    const TClMenuItemLook l = Look();
    if (l.Style == tdsOfficeXP) return -1;
    if (l.Images != nullptr) return 3 + l.Images->GetWidth();
    if (l.HasBitmapObject) return 3 + FBitmap->GetWidth();
    return 3 + (l.Bar ? 0 : Metric(SM_CXMENUCHECK));
}

void TClMenuItem::MeasureItem(TCanvas* ACanvas, int& Width, int& Height) {
    const TClMenuItemLook l = Look();
    // The disabled look of a list image is made here, before any painting needs it.
    UpdateDisabledImage();
    if (l.Bar) BarItemSize(Width, Height);
    if (TFont* f = FontOf(GetParentMenu())) ACanvas->SetFont(f);
    bool picture = false;
    if (l.Separator) {
        Height = l.Style != tdsNormal ? 2 : 7;
        Width = 0;
    } else if (l.Images != nullptr && (FState.ImageIndex > -1 || !l.Bar)) {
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
    if (!l.Bar && !picture && FState.Checked) {
        Width += 16;
        p += 16;
    }
    // Every entry of a popup gets three pixels more, separators too: without them a separator of the
    // flat styles (2 pixels) would have no room for its line, which lies 2 pixels below its top.
    if (!l.Bar) Height += 3;
    if (!l.Separator) {
        WideString text = FState.Caption;
        if (!l.ShortCutText.empty()) text += u" " + l.ShortCutText;
        TRect r{0, 0, 0, 0};
        DoDrawText(ACanvas, text, r, false,
                   DT_EXPANDTABS | DT_SINGLELINE | DT_NOCLIP | DT_CALCRECT | l.Alignment);
        Width += r.Width();
        Height = std::max(Height, r.Height());
    }
    if (!l.Bar) {
        Width += Metric(SM_CXMENUCHECK);
        if ((l.Images != nullptr || FState.Checked) && !picture) {
            Width += 16;
            p += 16;
        }
    }
    if (l.Style == tdsOfficeXP && !l.Bar) Width += Height - p;
    if (FOnMeasureItem) FOnMeasureItem(this, ACanvas, Width, Height);
}

void TClMenuItem::DoDrawText(TCanvas* ACanvas, const WideString& ACaption, TRect& Rect, bool Selected,
                             uint32_t Flags) {
    const TClMenuItemLook l = Look();
    if (l.RightToLeft) Flags |= DT_RIGHT | DT_RTLREADING;
    const bool measuring = (Flags & DT_CALCRECT) != 0;
    WideString s = ACaption;
    if (measuring && (s.empty() || s == u"&")) s += u" ";
    ACanvas->GetBrush()->SetStyle(bsClear);
    if (s == u"-") {
        if (measuring) return;
        TRect line = Rect;
        line.Top += l.Style == tdsNormal ? 4 : 2;
        Windows::DrawEdge(ACanvas->GetHandle(), &line, EDGE_ETCHED, BF_TOP);
        return;
    }
    TFont* font = ACanvas->GetFont();
    if (FState.Default) font->SetStyle(font->GetStyle() + TFontStyles{fsBold});
    if (l.IsHTML) {
        for (size_t i = 0; i < s.size(); ++i)
            if (s[i] == u'&') {
                if (i + 1 < s.size()) s = s.substr(0, i) + u"<u>" + s[i + 1] + u"</u>" + s.substr(i + 2);
                break;
            }
    }
    TClHTMLRender* render = RenderOf(GetParentMenu());
    auto output = [&](TRect& Into) {
        if (l.IsHTML) {
            TClHTMLData* data = render->GetOwnData();
            render->SetData(data);
            data->DefaultColor = font->GetColor();
            data->DefaultStyle = font->GetStyle();
            data->DefaultHeight = font->GetHeight();
            data->DefaultFont = font->GetName();
            data->Charset = static_cast<uint8_t>(font->GetCharset());
            render->PrepareText(s, 0, false);
            const TSize size = render->GetTextSize();
            TRect q = Into;
            if (l.Bar) q.Left += (q.Width() - size.cx) / 2;
            q.Top += (q.Height() - size.cy) / 2;
            if ((Flags & DT_RIGHT) != 0)
                q.Left = q.Right - size.cx;
            else
                q.Right = q.Left + size.cx;
            q.Bottom = q.Top + size.cy;
            if (measuring)
                Into = q;
            else
                render->DrawText(ACanvas, TPoint{0, 0}, q, clNone);
        } else {
            Clvclutils::DrawTextW(ACanvas->GetHandle(), s.data(), static_cast<int>(s.size()), Into, Flags);
        }
    };
    if (!FState.Enabled) {
        if ((!Selected || l.Bar) && l.Style == tdsNormal &&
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

void TClMenuItem::DrawItem(TCanvas* ACanvas, const TRect& ARect, bool Selected) {
    if (GetParentMenu() != nullptr && FOnDrawItem) {
        FOnDrawItem(this, ACanvas, ARect, Selected);
        return;
    }
    const TClMenuItemLook l = Look();
    const bool xp = l.Style == tdsOfficeXP;
    TRect r = ARect;
    ACanvas->FillRect(r);
    int w = GetImageWidth();
    if (w == -1) {
        if (l.Separator) {
            int barW = 0, barH = 0;
            BarItemSize(barW, barH);
            w = std::max(barH + 1, ACanvas->TextHeight("W"));
        } else {
            w = r.Height();
        }
    }
    TRect ir{r.Left + 1, r.Top + 1, r.Left + 1, r.Top + 1};
    const TRect gr{r.Left, r.Top, r.Left + w, r.Bottom};
    if (l.Separator) {
        Fill(ACanvas, r, l.Style == tdsWindowsXP ? clWindow : xp ? BrightColor(clBtnFace, 80) : clMenu);
        if (xp) Fill(ACanvas, gr, clBtnFace);
        ir.Left = 0;
        ir.Right = -2;
        DrawTexts(ACanvas, r, ARect, ir, l, Selected, w);
        return;
    }
    const bool glyph = l.ValidListImage || (FState.Checked && !l.BitmapNonEmpty);
    if (xp) {
        if (l.Bar && FState.Enabled) {
            TColor oldPen = ACanvas->GetPen()->GetColor();
            if (Selected) ACanvas->GetPen()->SetColor(clBtnShadow);
            ACanvas->Rectangle(r);
            ACanvas->GetPen()->SetColor(oldPen);
        } else if (!l.Bar) {
            Fill(ACanvas, gr, clBtnFace);
        }
    }
    if (Selected && !l.Bar && (FState.Enabled || l.Style == tdsNormal)) {
        TRect bar = r;
        if (l.Style == tdsNormal && ((FState.ImageIndex >= 0 && l.Images != nullptr) || l.HasBitmapObject))
            bar.Left = gr.Right;
        ACanvas->FillRect(bar);
        if (xp) ACanvas->Rectangle(bar);
    }
    if (xp && !l.Bar) ir = TRect{r.Left + 1, r.Top + 1, r.Left + r.Height(), r.Top + r.Height()};
    if (!glyph && !l.BitmapNonEmpty && !FState.Checked) {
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
        if (FState.Checked && !xp && !(Selected && FState.Enabled))
            Fill(ACanvas, ir, l.Style == tdsWindowsXP ? clWindow : clMenu);
        ir.Left += 1;
        ir.Top += 1;
        if (l.Style == tdsNormal && Selected && (glyph || !l.HasBitmapObject) && l.ValidListImage) {
            TRect edge = gr;
            Windows::DrawEdge(ACanvas->GetHandle(), &edge, BDR_RAISEDINNER, BF_RECT);
        }
        DrawPicture(ACanvas, r, ir, l, Selected, glyph);
    }
    DrawTexts(ACanvas, r, ARect, ir, l, Selected, w);
}

void TClMenuItem::DrawPicture(TCanvas* ACanvas, const TRect& R, TRect& IR, const TClMenuItemLook& L,
                              bool Selected, bool Glyph) {
    const bool xp = L.Style == tdsOfficeXP;
    HDC dc = ACanvas->GetHandle();
    if ((Glyph || !L.HasBitmapObject) && L.ValidListImage) {
        TCustomImageList* list = L.Images;
        if (xp && Selected && FState.Enabled && !FState.Checked)
            ACanvas->FillRect(TRect{IR.Left, IR.Top + 1, IR.Right, IR.Bottom});
        if (!FState.Enabled) {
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
        if (xp && Selected && !FState.Checked) {
            // Raised: a shadow of the picture one pixel right and down, the picture one up and left.
            TBitmap shadow;
            shadow.SetSize(list->GetWidth(), list->GetHeight());
            list->GetBitmap(FState.ImageIndex, &shadow);
            const TColor clear = static_cast<TColor>(RGB(254, 254, 254));
            TCanvas* sc = shadow.GetCanvas();
            const TColor ink = Clcolor::ColorToRGB(clBtnShadow);
            for (int y = 0; y < shadow.GetHeight(); ++y)
                for (int x = 0; x < shadow.GetWidth(); ++x)
                    sc->SetPixel(x, y, (sc->GetPixel(x, y) & 0xFFFFFF) == 0xFFFFFF ? clear : ink);
            shadow.SetTransparentColor(clear);
            shadow.SetTransparent(true);
            ACanvas->Draw(at.X + 1, at.Y + 1, &shadow);
            list->Draw(ACanvas, at.X - 1, at.Y - 1, FState.ImageIndex, true);
        } else {
            list->Draw(ACanvas, at.X, at.Y, FState.ImageIndex, true);
        }
        return;
    }
    if (Glyph || !L.HasBitmapObject) {
        DrawGlyph(ACanvas, R, IR, L, Selected);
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

void TClMenuItem::DrawGlyph(TCanvas* ACanvas, const TRect& R, TRect& IR, const TClMenuItemLook& L,
                            bool Selected) {
    const bool xp = L.Style == tdsOfficeXP;
    const bool active = Selected && FState.Enabled;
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
    if (!(xp && FState.ImageIndex >= 0)) {
        int raise = 0;
        if (L.RightToLeft) {
            OffsetRect(IR, R.Width() - IR.Width() - 2 * (IR.Left - R.Left), 0);
            raise = 2;
        }
        if (FState.RadioItem) {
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
            HBITMAP check = Windows::LoadBitmap(nullptr, OBM_CHECK);
            BITMAP bm;
            Windows::GetObject(check, sizeof bm, &bm);
            BlitInk(ACanvas->GetHandle(), IR.Left + (IR.Width() - bm.bmWidth) / 2,
                    IR.Top + (IR.Height() - bm.bmHeight) / 2 - raise, bm.bmWidth, bm.bmHeight, check,
                    font->GetColor(), InkRop);
            Windows::DeleteObject(check);
        }
    }
    font->SetColor(oldFont);
}

void TClMenuItem::DrawTexts(TCanvas* ACanvas, TRect R, const TRect& Given, TRect IR, const TClMenuItemLook& L,
                            bool Selected, int W) {
    const bool xp = L.Style == tdsOfficeXP;
    InflateRect(IR, 1, 1);
    IR.Right -= 3;
    if (Selected && FState.Enabled && L.Bar) {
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
        DoDrawText(ACanvas, u"-", t, Selected, flags);
        return;
    }
    TRect measured = R;
    TRect t = R;
    if (L.RightToLeft && !L.Bar) {
        flags |= DT_RIGHT;
        DoDrawText(ACanvas, FState.Caption, measured, Selected, flags | DT_CALCRECT | DT_NOCLIP);
        OffsetRect(t, -16, (t.Height() - measured.Height()) / 2);
    } else {
        DoDrawText(ACanvas, FState.Caption, measured, Selected, flags | DT_CALCRECT | DT_NOCLIP);
        OffsetRect(t, 0, (t.Height() - measured.Height()) / 2);
    }
    DoDrawText(ACanvas, FState.Caption, t, Selected, flags);
    if (L.Bar || L.ShortCutText.empty()) return;
    if (L.RightToLeft) {
        TRect s{Given.Left + 4, t.Top, t.Right + 32, t.Bottom};
        DoDrawText(ACanvas, L.ShortCutText, s, Selected, 0);
    } else {
        TRect s{measured.Right, t.Top, t.Right - Metric(SM_CXMENUCHECK), t.Bottom};
        WideString text = L.IsHTML ? u"<p align=\"right\">" + L.ShortCutText : L.ShortCutText;
        DoDrawText(ACanvas, text, s, Selected, DT_RIGHT);
    }
}
