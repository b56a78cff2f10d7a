// The HTML renderer's measuring, line layout, painting and hit testing.
#include "controls/foundation/htmlrender.h"

#include "controls/foundation/cltools.h"
#include "controls/foundation/clvclutils.h"
#include "platform/rtl/codepages.h"

#include <algorithm>

using Cltools::Max;
using Htmlrender::AsBreak;

namespace {

// Widths and heights are stored in 16 bits; a larger value stays at the largest.
uint16_t Clamp16(int64_t Value) {
    // Negative values become 0, and the 64-bit parameter lets a sum be formed before it is cut
    // down: 70000 is stored as 65535.
    return uint16_t(std::clamp<int64_t>(Value, 0, 0xFFFF));
}

// The part of Area that the device context can show (its clip box); all of Area when the context gives
// no clip box.
TRect VisiblePart(HDC DC, const TRect& Area) {
    TRect clip{};
    if (Windows::GetClipBox(DC, &clip) == RGN_ERROR) return Area;
    // When Area and the clip box do not meet, the result has Right below Left or Bottom below Top,
    // so a caller must test the size before using it.
    return TRect{std::max(Area.Left, clip.Left), std::max(Area.Top, clip.Top),
                 std::min(Area.Right, clip.Right), std::min(Area.Bottom, clip.Bottom)};
}

// The font height of a run: sub- and superscript two units smaller whatever the sign.
int32_t RunFontHeight(const TClHTMLItem* Item) {
    int32_t h = Item->FontHeight;
    // Taking the sign into account shrinks both conventions of font height: -11 becomes -9 and 11
    // becomes 9.
    if (Item->GetIsSub() || Item->GetIsSuper()) h -= 2 * Cltools::Sign(h);
    return h;
}

// Measuring and painting both set their font up here, so the widths found by the layout fit the
// characters that are drawn. For a link the data's LinkStyle replaces the run's own style rather
// than adding to it. Data must not be null.
void SetUpFont(TFont* Font, const TClHTMLItem* Item, const TClHTMLData* Data) {
    Font->SetStyle(Item->GetIsLink() ? Data->LinkStyle : Item->FontStyle);
    Font->SetName(Codepages::WideToAnsi(Item->FontName));
    Font->SetHeight(RunFontHeight(Item));
    Font->SetCharset(Data->Charset);
}

// The x of a line's first item when painting (W: the wider of the previous line and the area).
int32_t LineX(const TClHTMLBreakItem* B, int32_t W) {
    switch (B->GetAlign()) {
    case 1:
        return (W - 1 - B->TokenWidth) / 2;
    case 2:
        return W - B->TokenWidth - 1;
    default:
        return B->Indent;
    }
}

} // namespace

namespace Htmlrender {

int32_t ScreenLogPixelsY() {
    // The value is kept for the life of the process, so a later change of the screen's resolution
    // is not seen. 96 stands in when the device reports nothing usable.
    static const int32_t pixels = [] {
        HDC dc = Windows::GetDC(nullptr);
        int32_t v = Windows::GetDeviceCaps(dc, LOGPIXELSY);
        Windows::ReleaseDC(nullptr, dc);
        return v > 0 ? v : 96;
    }();
    return pixels;
}

} // namespace Htmlrender

// ---------------------------------------------------------------------------------------------------
// Measures.

int32_t TClHTMLItem::GetWidth() {
    TClHTMLRender* render = Owner != nullptr ? Owner->Render : nullptr;
    if (render == nullptr) return 0;
    switch (ItemType) {
    case hitChar:
        // 0xFFFF means "not measured yet". Only that value triggers a measurement, so code that
        // alters the text or the font of an item already measured must call TextChanged, or the
        // old width stays.
        if (WidthCache == 0xFFFF) {
            render->SelectItemFont(this);
            TRect r{0, 0, 0, 0};
            // DT_CALCRECT only fills in r and draws nothing; DT_NOPREFIX keeps an "&" as a
            // character instead of turning it into an underline mark.
            Clvclutils::DrawTextW(render->FMeasureCanvas->GetHandle(), Text.data(), int(Text.size()), r,
                                  DT_SINGLELINE | DT_BOTTOM | DT_CALCRECT | DT_NOPREFIX);
            // The cap is 0xFFFE, not 0xFFFF, so that a very long run is not taken for an
            // unmeasured one and measured again on each call.
            WidthCache = uint16_t(std::clamp<int64_t>(int64_t(r.Right) - r.Left + 1, 0, 0xFFFE));
        }
        return WidthCache;
    case hitBitmap:
    case hitHR:
        // The width stored in the item is itself the measure here. CalcTokenSizes writes it back
        // unchanged, so laying the data out again gives the same result.
        return TokenWidth;
    case hitUL: {
        render->SelectItemFont(this);
        TEXTMETRICW tm;
        render->GetMetrics(tm);
        return tm.tmMaxCharWidth;
    }
    default:
        return 0;
    }
}

int32_t TClHTMLItem::GetHeight(int32_t& Descent) {
    Descent = 0;
    TClHTMLRender* render = Owner != nullptr ? Owner->Render : nullptr;
    if (render == nullptr) return 0;
    switch (ItemType) {
    case hitChar: {
        render->SelectItemFont(this);
        TEXTMETRICW tm;
        render->GetMetrics(tm);
        Descent = tm.tmDescent;
        return tm.tmHeight < 0 ? -tm.tmHeight : tm.tmHeight;
    }
    case hitBitmap:
        return TokenHeight;
    default:
        // A rule has no height of its own; the line it stands on gets its height from the break
        // item and the other items.
        return 0;
    }
}

int32_t TClHTMLBreakItem::GetWidth() {
    TClHTMLRender* render = Owner != nullptr ? Owner->Render : nullptr;
    if (render == nullptr || ItemType != hitLI) return 0;
    render->SelectItemFont(this);
    TEXTMETRICW tm;
    render->GetMetrics(tm);
    // This is also the diameter of the bullet that DrawTextEx paints.
    return tm.tmAveCharWidth;
}

int32_t TClHTMLBreakItem::GetHeight(int32_t& Descent) {
    Descent = 0;
    if (Owner == nullptr || Owner->Render == nullptr) return 0;
    // This gives a line without any text a height. With a DefaultHeight of -11 a break is 11 high,
    // and a paragraph that is not the first item is MulDiv(11, 3, 2) = 17, since MulDiv rounds
    // 16.5 up.
    int32_t h = Owner->DefaultHeight < 0 ? -Owner->DefaultHeight : Owner->DefaultHeight;
    if (ItemType == hitPara && Owner->Items->GetCount() > 0 && Owner->Items->First() != this)
        h = Windows::MulDiv(h, 3, 2);
    return h;
}

// ---------------------------------------------------------------------------------------------------
// Construction.

TClHTMLRender::TClHTMLRender() : FOwnData(std::make_unique<TClHTMLData>()) {
    // Without the back pointer every item of the data would measure as 0.
    FOwnData->Render = this;
    FCurrentData = FOwnData.get();
    FPaintBitmap = std::make_unique<TBitmap>();
    FPaintBitmap->SetPixelFormat(pf32bit);
    // Measuring needs only a device context of the screen's kind with the item's font selected.
    FMeasureDC = Windows::CreateCompatibleDC(nullptr);
    FMeasureBitmap = Windows::CreateCompatibleBitmap(FMeasureDC, 1, 1);
    // The bitmap that was selected before is kept because the destructor has to put it back.
    FSavedBitmap = Windows::SelectObject(FMeasureDC, FMeasureBitmap);
    FMeasureCanvas = std::make_unique<TCanvas>();
    FMeasureCanvas->SetHandle(FMeasureDC);
}

TClHTMLRender::~TClHTMLRender() {
    // The order matters: the canvas lets go of the device context before the context is deleted,
    // and the old bitmap is selected again first because GDI does not delete a bitmap that is
    // still selected in a context.
    FMeasureCanvas->SetHandle(nullptr);
    FMeasureCanvas.reset();
    Windows::SelectObject(FMeasureDC, FSavedBitmap);
    Windows::DeleteObject(FMeasureBitmap);
    Windows::DeleteDC(FMeasureDC);
}

void TClHTMLRender::SelectItemFont(TClHTMLItem* Item) {
    // Item->Owner is dereferenced in SetUpFont, so callers check it first, as GetWidth and
    // GetHeight do.
    SetUpFont(FMeasureCanvas->GetFont(), Item, Item->Owner);
}

void TClHTMLRender::GetMetrics(TEXTMETRICW& Metrics) {
    // On failure all metrics are zero, so the item measures 0 instead of using uninitialised
    // values.
    if (!Windows::GetTextMetricsW(FMeasureCanvas->GetHandle(), &Metrics)) Metrics = TEXTMETRICW();
}

// ---------------------------------------------------------------------------------------------------
// Layout.

void TClHTMLRender::CalcTokenSizes(TClHTMLData* Data) {
    if (Data == nullptr) return;
    const int32_t count = Data->Items->GetCount();
    int32_t i = 0;
    // Each pass of the outer loop handles one line. The inner loop tests for a break item only
    // after measuring an item, so the break that opens the line is included and the next one ends
    // it. Items ahead of the first break are measured but count towards no line.
    while (i < count) {
        TClHTMLBreakItem* line = AsBreak(Data->Item(i));
        int64_t lineWidth = 0;
        int32_t lineDescent = 0, lineHeight = 0;
        do {
            TClHTMLItem* item = Data->Item(i);
            int32_t width = item->GetWidth();
            item->TokenWidth = Clamp16(width);
            lineWidth += width;
            int32_t descent = 0;
            int32_t height = item->GetHeight(descent);
            if (item->ItemType == hitChar) {
                // A subscript extends the line downwards and a superscript upwards. For a height
                // of 12 and a descent of 3, a subscript gives descent 6 and height 15, a
                // superscript descent -3 and height 20. The shifts of height / 4 and height / 2
                // must match those in DrawTextEx, or the run leaves the room reserved for it.
                if (item->GetIsSub()) {
                    descent += height / 4;
                    height += height / 4;
                } else if (item->GetIsSuper()) {
                    descent -= height / 2;
                    height += 2 * height / 3;
                }
            }
            item->TokenHeight = Clamp16(height);
            lineDescent = Max(lineDescent, descent);
            lineHeight = Max(lineHeight, item->TokenHeight);
            ++i;
        } while (i < count && AsBreak(Data->Item(i)) == nullptr);
        if (line != nullptr) {
            // The break item's own measures are replaced by those of the line after they took part
            // in the maximum and the sum. Repeating the layout is harmless, because the GetWidth
            // and GetHeight of a break item do not read these fields.
            line->TokenHeight = Clamp16(lineHeight);
            line->TokenWidth = Clamp16(line->Indent + lineWidth);
            line->SetLineDescent(Clamp16(lineDescent));
        }
    }
    int32_t width = 0, height = 0;
    for (int32_t k = 0; k < count; ++k)
        if (TClHTMLBreakItem* b = AsBreak(Data->Item(k))) {
            width = Max(width, b->TokenWidth);
            height += b->TokenHeight;
        }
    Data->TextWidth = width;
    Data->TextHeight = height;
}

TSize TClHTMLRender::GetTextSize() {
    // The size is added up from the break items, so it is meaningful only after CalcTokenSizes has
    // run on the current data.
    TSize size{0, 0};
    if (FCurrentData == nullptr) return size;
    for (int32_t i = 0; i < FCurrentData->Items->GetCount(); ++i)
        if (TClHTMLBreakItem* b = AsBreak(FCurrentData->Item(i))) {
            size.cx = Max(size.cx, b->TokenWidth);
            size.cy += b->TokenHeight;
        }
    return size;
}

// ---------------------------------------------------------------------------------------------------
// Painting.

void TClHTMLRender::DrawText(TCanvas* Canvas, const TPoint& S, const TRect& R, TColor AdjustColor) {
    // The zeros are placeholders: with UseColors false none of the caller's colours is read.
    DrawTextEx(Canvas, S, R, false, 0, 0, 0, 0, AdjustColor);
}

void TClHTMLRender::DrawTextEx(TCanvas* Canvas, const TPoint& S, const TRect& R, bool UseColors,
                               TColor TextColor, TColor BackColor, TColor HighlightColor,
                               TColor HighlightBgColor, TColor AdjustColor) {
    TClHTMLData* data = FCurrentData;
    if (data == nullptr) return;
    data->DrawRect = R;
    // Right and Bottom count as part of the area, so an R from 0 to 99 is 100 pixels wide.
    const int32_t w = R.Right - R.Left + 1, h = R.Bottom - R.Top + 1;
    if (w <= 0 || h <= 0) return;
    // Only the part of R that the canvas shows goes through the paint bitmap (a line with a large indent,
    // rule or picture would ask for a bitmap larger than any surface); the lines are aligned in R all the
    // same. In the bitmap the text point p is at p - s.
    const TRect v = VisiblePart(Canvas->GetHandle(), TRect{R.Left, R.Top, R.Left + w, R.Top + h});
    const int32_t vw = v.Right - v.Left, vh = v.Bottom - v.Top;
    if (vw <= 0 || vh <= 0) return;
    // The scroll position is moved by what the clip box cuts off. With R.Left 10, v.Left 50 and
    // S.X 0, s.X is 40: text column 40 lands in bitmap column 0, which is copied back to canvas
    // column 50 = 10 + 40.
    const TPoint s{S.X + (v.Left - R.Left), S.Y + (v.Top - R.Top)};

    // Whatever the text does not cover keeps the canvas's pixels.
    FPaintBitmap->SetSize(vw, vh);
    TCanvas* bc = FPaintBitmap->GetCanvas();
    Windows::BitBlt(bc->GetHandle(), 0, 0, vw, vh, Canvas->GetHandle(), v.Left, v.Top, SRCCOPY);
    bc->GetFont()->SetCharset(data->Charset);
    bc->GetBrush()->SetStyle(bsClear);

    const bool adjust = AdjustColor != clNone;
    const bool darken = adjust && ((Clvclutils::RGBtoHLS(AdjustColor) >> 8) & 0xFF) > 128;
    int32_t x = 0, y = 0;
    TClHTMLBreakItem* prev = nullptr;
    for (int32_t i = 0; i < data->Items->GetCount(); ++i) {
        TClHTMLItem* item = data->Item(i);
        if (TClHTMLBreakItem* b = AsBreak(item)) {
            // At this point prev is still the line just finished, and its height moves y down to
            // the new one. For the first line prev becomes the line itself, so y stays 0 and the
            // width test below has a line to read.
            if (prev != nullptr)
                y += prev->TokenHeight;
            else
                prev = b;
            // Both y and s.Y are text coordinates, so a line starting below the visible part ends
            // the loop. Lines above it still have to be walked, because y is the sum of their
            // heights.
            if (y > vh + s.Y) break;
            x = LineX(b, Max(prev->TokenWidth, w));
            prev = b;
            if (b->ItemType == hitLI) {
                // The bullet lies just left of the line's start and does not move x. For a line at
                // bitmap row 0 with height 16, descent 4 and d 6, its top is 4 + (16 - 4 - 6) / 2
                // = 7.
                int32_t d = b->GetWidth(), descent = b->GetLineDescent();
                TColor fill = UseColors && b->ColorCount == 0 ? TextColor : b->FontColor;
                bc->GetBrush()->SetStyle(bsSolid);
                bc->GetBrush()->SetColor(fill);
                int32_t left = x - s.X - d - 1;
                int32_t top = y - s.Y + descent + (b->TokenHeight - descent - d) / 2;
                bc->Ellipse(left, top, left + d, top + d);
                bc->GetBrush()->SetStyle(bsClear);
            }
            continue;
        }
        if (prev == nullptr) continue; // items before the first line start are not laid out
        switch (item->ItemType) {
        case hitBitmap: {
            // The picture the program gave while the text was parsed.
            TBitmap* image = item->Picture;
            if (image != nullptr && !image->GetEmpty()) {
                // The bottom left pixel of the picture names the colour that is left out when
                // drawing.
                TColor transparent = image->GetCanvas()->GetPixel(0, image->GetHeight() - 1);
                Clvclutils::DrawTransparentBitmapEx(bc->GetHandle(), image->GetHandle(), x - s.X, y - s.Y,
                                                    TRect{0, 0, item->TokenWidth, item->TokenHeight},
                                                    transparent);
            }
            // The room is used up even when there is no picture, so the items that follow stay
            // where the layout counted them.
            x += item->TokenWidth;
            break;
        }
        case hitHR: {
            // A rule without a width runs to the right edge of the area or of its line, whichever
            // is further. That edge is a position in R, so only the part of R cut off on the left
            // is subtracted: with w 200, R.Left 10 and v.Left 30 it is 200 - 20 = 180 in the
            // bitmap.
            int32_t right = item->TokenWidth != 0 ? x + item->TokenWidth - s.X
                                                  : Max(prev->TokenWidth, w) - (v.Left - R.Left);
            int32_t top = y - s.Y + prev->TokenHeight / 2;
            Clvclutils::DrawBevel(bc->GetHandle(), TRect{x - s.X, top, right, top + 2}, clBtnShadow,
                                  clBtnFace, TClBorderSides{ebsTop, ebsBottom});
            break;
        }
        case hitChar: {
            TColor back, fore;
            // The selected item takes the highlight colours ahead of everything else. Otherwise a
            // link keeps LinkColor for its text even when the caller gives colours, though its
            // background follows the same rule as other runs.
            if (item == data->SelectedItem) {
                back = UseColors ? HighlightBgColor : data->HighlightBgColor;
                fore = UseColors ? HighlightColor : data->HighlightColor;
            } else {
                back = UseColors && item->ColorCount == 0 ? BackColor : item->FontBgColor;
                fore = item->GetIsLink()                    ? data->LinkColor
                       : UseColors && item->ColorCount == 0 ? TextColor
                                                            : item->FontColor;
            }
            if (adjust)
                fore = darken ? Clvclutils::ColorDarker(fore, 50) : Clvclutils::ColorLighter(fore, 50);
            int32_t dy = y - s.Y;
            if (item->GetIsSuper() || item->GetIsSub()) {
                // GetHeight is asked again because TokenHeight already contains the extra room of
                // the shift. A font height of 12 moves a superscript up by 6 and a subscript down
                // by 3.
                int32_t descent = 0, height = item->GetHeight(descent);
                dy += item->GetIsSuper() ? -(height / 2) : height / 4;
            }
            SetUpFont(bc->GetFont(), item, data);
            HDC dc = bc->GetHandle();
            Windows::SetTextAlign(dc, TA_BASELINE);
            Windows::SetTextColor(dc, Graphics::ColorToRGB(fore));
            if (back == clNone) {
                Windows::SetBkMode(dc, TRANSPARENT);
            } else {
                Windows::SetBkMode(dc, OPAQUE);
                Windows::SetBkColor(dc, Graphics::ColorToRGB(back));
            }
            // With TA_BASELINE the y given is the baseline, which is the line's bottom less its
            // largest descent, so runs of different sizes stand on one line. A line at row 30 with
            // height 16 and descent 4 has it at row 42.
            Windows::ExtTextOutW(dc, x - s.X, dy + prev->TokenHeight - prev->GetLineDescent(), 0, nullptr,
                                 item->Text.data(), UINT(item->Text.size()), nullptr);
            x += item->TokenWidth;
            break;
        }
        default:
            break;
        }
    }
    // The canvas changes only here, in one copy, so half-drawn text does not show on it.
    Windows::BitBlt(Canvas->GetHandle(), v.Left, v.Top, vw, vh, bc->GetHandle(), 0, 0, SRCCOPY);
}

// ---------------------------------------------------------------------------------------------------
// Hit testing and links.

TClHTMLItem* TClHTMLRender::FindItemAt(const TPoint& Point, const TPoint& S, const TRect& R) {
    TClHTMLData* data = FCurrentData;
    if (data == nullptr) return nullptr;
    // Point counts from the top left corner of R, and adding S turns it into a text coordinate. R
    // itself serves only for its width.
    const TPoint q{Point.X + S.X, Point.Y + S.Y};
    const int32_t count = data->Items->GetCount();
    int32_t top = 0, i = 0;
    TClHTMLBreakItem* line = nullptr;
    for (; i < count; ++i)
        if (TClHTMLBreakItem* b = AsBreak(data->Item(i))) {
            // The line chosen is the first whose bottom lies below the point: with heights 16 and
            // 20, y 15 is in the first line and y 16 in the second. A point below the last line
            // finds none.
            if (top + b->TokenHeight > q.Y) {
                line = b;
                break;
            }
            top += b->TokenHeight;
        }
    if (line == nullptr) return nullptr;

    // With w 200 and a line of 100, space is 99, so a centred line starts at 49 and a
    // right-aligned one at 99. A line wider than the area gives -1, which halves to 0 when
    // centred.
    const int32_t w = R.Right - R.Left, space = Max(w, line->TokenWidth) - line->TokenWidth - 1;
    int32_t x = line->GetAlign() == 1 ? space / 2 : line->GetAlign() == 2 ? space : line->Indent;
    const int32_t bottom = top + line->TokenHeight;
    for (++i; i < count; ++i) {
        TClHTMLItem* item = data->Item(i);
        if (AsBreak(item) != nullptr) break;
        int32_t h = item->TokenHeight;
        // The layout enlarged the TokenHeight of these runs, so the plain font height is taken for
        // the hit area.
        if (item->ItemType == hitChar && (item->GetIsSub() || item->GetIsSuper())) {
            int32_t descent = 0;
            h = item->GetHeight(descent);
        }
        int32_t raise = item->ItemType == hitChar && item->GetIsSuper() ? h / 2 : 0;
        // Items are taken to stand on the bottom of the line, and a superscript is raised by half
        // its height: with bottom 20 and height 12 it covers 2 to 14. Both side edges count, so on
        // a shared edge the left item is found.
        if (x <= q.X && q.X <= x + item->TokenWidth && bottom - h - raise <= q.Y && q.Y <= bottom - raise)
            return item;
        x += item->TokenWidth;
    }
    return nullptr;
}

bool TClHTMLRender::IsCursorOverLink(const TPoint& Point, const TPoint& S, const TRect& R, WideString& HRef) {
    // Cleared first, so the caller gets an empty address whenever the result is false.
    HRef.clear();
    TClHTMLItem* item = FindItemAt(Point, S, R);
    if (item == nullptr || !item->GetIsLink()) return false;
    HRef = item->LinkRef;
    return true;
}

void TClHTMLRender::SelectLinkAt(const TPoint& Point, const TPoint& S, const TRect& R) {
    // A point over no item clears the selection, because FindItemAt then returns null.
    if (FCurrentData != nullptr) FCurrentData->SelectedItem = FindItemAt(Point, S, R);
}

void TClHTMLRender::SelectPrevLink() {
    TClHTMLData* data = FCurrentData;
    if (data == nullptr) return;
    // The search goes item by item, so a link made of several runs takes several steps. When no
    // earlier link exists the selection stays as it is.
    for (int32_t i = data->Items->IndexOf(data->SelectedItem) - 1; i >= 0; --i)
        if (data->Item(i)->GetIsLink()) {
            data->SelectedItem = data->Item(i);
            return;
        }
}

void TClHTMLRender::SelectNextLink() {
    TClHTMLData* data = FCurrentData;
    if (data == nullptr) return;
    // Without a selection the search starts at the first item. It does not wrap round: past the
    // last link the selection is kept.
    int32_t start = data->SelectedItem != nullptr ? data->Items->IndexOf(data->SelectedItem) + 1 : 0;
    for (int32_t i = start; i < data->Items->GetCount(); ++i)
        if (data->Item(i)->GetIsLink()) {
            data->SelectedItem = data->Item(i);
            return;
        }
}
