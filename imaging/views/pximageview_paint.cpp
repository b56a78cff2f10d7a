// The single-image display control: painting. Paint copies from the 24-bit back buffer; PaintToEx
// renders the back buffer (or any 24-bit bitmap) from the layers over the background at the view's
// geometry, then the pixel grid. Both bring the layout up to date first and then only read it.
#include "imaging/views/pximageview.h"

#include "platform/gui/gdiguards.h"
#include "platform/gui/libraries.h"
#include "platform/rtl/scopeguard.h"
#include "platform/rtl/winbase.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>

using namespace Pximageview;

namespace Pximageview {

namespace {

using TGradientFill = BOOL (*)(HDC, const TRIVERTEX*, ULONG, const void*, ULONG, ULONG);

// The gradient routine of the blending library, bound on first use.
struct TGradientLibrary {
    // Set before the load is attempted and not cleared again, so a library or routine that cannot
    // be found is looked for once; later calls go straight to the null test in PxDrawGradient.
    bool Tried = false;
    HMODULE Module = nullptr;
    TGradientFill GradientFill = nullptr;
    ~TGradientLibrary() {
        // The holder is a function-local static, so the module stays loaded, and the GradientFill
        // pointer usable, until the program destroys its statics.
        if (Module != nullptr) Windows::FreeLibrary(Module);
    }
};

TGradientLibrary& GradientLibrary() {
    static TGradientLibrary library;
    if (!library.Tried) {
        library.Tried = true;
        library.Module = Windows::LoadLibrary("msimg32.dll");
        if (library.Module != nullptr)
            library.GradientFill =
                reinterpret_cast<TGradientFill>(Windows::GetProcAddress(library.Module, "GradientFill"));
    }
    return library;
}

// Builds one corner for the gradient call. A COLORREF has red in its lowest byte, green in the
// next and blue in the third, while a TRIVERTEX channel is 16 bits wide, so each byte is moved to
// the upper half: red 0x80 becomes 0x8000.
TRIVERTEX Vertex(int32_t X, int32_t Y, TColor Color) {
    const COLORREF c = Graphics::ColorToRGB(Color);
    TRIVERTEX v;
    v.x = X;
    v.y = Y;
    v.Red = uint16_t((c & 0xFF) << 8);
    v.Green = uint16_t(((c >> 8) & 0xFF) << 8);
    v.Blue = uint16_t(((c >> 16) & 0xFF) << 8);
    v.Alpha = 0;
    return v;
}

// The colour opposite to C: every bit of its red, green and blue inverted.
TColor Complement(TColor C) {
    // ColorToRGB comes first because a system colour is an index, not a colour, and inverting the
    // index would mean nothing. The mask drops the inverted top byte: pure red 0x0000FF gives
    // 0xFFFF00.
    return TColor(~Graphics::ColorToRGB(C) & 0xFFFFFF);
}

} // namespace

// Returns false without drawing when the routine could not be bound, and otherwise reports whether
// the call succeeded. Color1 belongs to the top left corner and Color2 to the bottom right;
// Vertical makes the colour change from top to bottom, otherwise it changes from left to right.
bool PxDrawGradient(const TRect& R, HDC DC, TColor Color1, bool Vertical, TColor Color2) {
    TGradientLibrary& library = GradientLibrary();
    if (library.GradientFill == nullptr) return false;
    const TRIVERTEX v[2] = {Vertex(R.Left, R.Top, Color1), Vertex(R.Right, R.Bottom, Color2)};
    // The two numbers are indexes into v, naming the upper left and lower right corners of the one
    // rectangle.
    GRADIENT_RECT rect{0, 1};
    return library.GradientFill(DC, v, 2, &rect, 1, Vertical ? GRADIENT_FILL_RECT_V : GRADIENT_FILL_RECT_H) !=
           0;
}

void SetSBPageSize(HWND Handle, int Bar, int32_t Page, bool Redraw) {
    SCROLLINFO info;
    // The size of SCROLLINFO: seven fields of four bytes. Windows reads it to recognise the
    // structure.
    info.cbSize = 28;
    // Only the page size is announced as valid, so the bar keeps its range and position and the
    // other fields need no values.
    info.fMask = SIF_PAGE;
    info.nPage = UINT(std::max(Page, 0));
    Windows::SetScrollInfo(Handle, Bar, info, Redraw);
}

} // namespace Pximageview

// ---------------------------------------------------------------------------------------------------
// Painting the window

void TPxImageView::WMEraseBkgnd(TMessage& Message) {
    // Everything is drawn by Paint from the back buffer.
    Message.Result = 0;
}

// Brings the layout up to date only when the coming paint will render. A back buffer that is still
// current is copied as it is, a locked view renders nothing, and the designer shows only the
// background.
void TPxImageView::LayOutUpdateArea(const TRect&) {
    // What is rendered for the paint shows the current layout.
    if (FParts.State().View.LockPaint == 0 && FPaint.NeedRender && !Designing()) EnsureLayout();
}

// Brings the window up to date in layers: first the picture from the back buffer, then the polygon
// being drawn, then the outlines, then whatever the program draws in OnPaint. Each covers the ones
// before it, so the order decides what stays visible.
void TPxImageView::Paint() {
    if (!HasParentWindow() || !HandleAllocated() || GetClientWidth() <= 0 || GetClientHeight() <= 0) return;
    if (Designing()) {
        // The designer has no picture rectangle to show, so an empty one is passed and the
        // background is drawn straight to the window.
        DrawBackground(GetCanvas(), GetWidth(), GetHeight(), TRect{});
        return;
    }
    // A lock holds back the rendering and the copy from the back buffer, but the outlines and the
    // program's own paint handler below still run.
    if (FParts.State().View.LockPaint == 0) {
        TRect r;
        if (FPaint.FullRepaint) {
            r = TRect{0, 0, GetClientWidth(), GetClientHeight()};
        } else {
            // Normally just the clip rectangle is refreshed. One whose right or bottom is 0
            // describes no usable area, so that paint is extended to the client area's far edges:
            // (0, 0, 0, 0) becomes the full client rectangle.
            r = GetCanvas()->GetClipRect();
            if (r.Right == 0 || r.Bottom == 0) {
                r.Right = GetClientWidth();
                r.Bottom = GetClientHeight();
            }
        }
        PaintRect(r);
        // Over the copied picture: the rubber band of a polygon being drawn.
        PolyDraw1(GetCanvas());
    }
    FPaint.FullRepaint = false;
    // The outlines go to the window's canvas and not into the back buffer, so a new dash position
    // can be shown without rendering the picture again.
    DrawOutlines(GetCanvas());
    // The program draws over the view in its paint: called directly, as part of the paint.
    if (const auto& paint = FParts.Events().OnPaint) paint.Get()(this);
}

// Rows holds a pointer to each row of the back buffer. A new size gives the bitmap new memory, so
// the pointers have to be collected again here and the picture rendered anew; an old pointer would
// lead into released memory.
void TPxImageView::ResizeBackBuffer() {
    FPaint.BackBuffer->SetSize(GetClientWidth(), GetClientHeight());
    FPaint.Rows.resize(size_t(std::max(FPaint.BackBuffer->GetHeight(), 0)));
    for (int32_t y = 0; y < FPaint.BackBuffer->GetHeight(); ++y)
        FPaint.Rows[size_t(y)] = static_cast<uint8_t*>(FPaint.BackBuffer->ScanLine(y));
    FPaint.NeedRender = true;
}

void TPxImageView::PaintRect(const TRect& R) {
    if (!HasParentWindow() || !FPaint.BackBuffer) return;
    // This test has to come before the one for NeedRender, because ResizeBackBuffer sets that flag
    // for the buffer it has just replaced.
    if (FPaint.BackBuffer->GetWidth() != GetClientWidth() ||
        FPaint.BackBuffer->GetHeight() != GetClientHeight())
        ResizeBackBuffer();
    if (FPaint.NeedRender) {
        const TRect r = R;
        PaintToEx(FPaint.BackBuffer.get(), &FPaint.Rows, &r);
        FPaint.NeedRender = false;
    }
    CopyToScreen(R);
}

// Copies R from the back buffer to the same place in the window, choosing the way by the screen's
// colour depth. The size is limited to the client area, and an empty rectangle or a buffer without
// rows copies nothing.
void TPxImageView::CopyToScreen(const TRect& R) {
    const int32_t cw = GetClientWidth(), ch = GetClientHeight();
    const int32_t w = std::min(R.Width(), cw), h = std::min(R.Height(), ch);
    if (w <= 0 || h <= 0 || FPaint.BackBuffer->GetHeight() <= 0) return;
    HDC dc = GetCanvas()->GetHandle();
    if (gSystemColors <= 8) {
        // Palette screens: through the DIB drawing, which maps the colours.
        BITMAPINFOHEADER header;
        header.biWidth = cw;
        header.biHeight = ch;
        header.biBitCount = 24;
        // The last scan line is the lowest address of a bottom-up bitmap, so it is where the pixel
        // data starts. Source rows are counted from the bottom for the same reason: with a client
        // height of 100, a top of 10 and a height of 20, the source row is 100 - 10 - 20 = 70.
        Pxutils::PxDrawDibDraw(FDrawDib, dc, R.Left, R.Top, w, h, &header,
                               FPaint.BackBuffer->ScanLine(FPaint.BackBuffer->GetHeight() - 1), R.Left,
                               ch - R.Top - h, w, h, 0);
    } else if (gSystemColors > 23) {
        Windows::BitBlt(dc, R.Left, R.Top, w, h, FPaint.BackBuffer->GetCanvas()->GetHandle(), R.Left, R.Top,
                        SRCCOPY);
    } else {
        // For values from 9 to 23 the copy keeps its size, and StretchBlt is used for its halftone
        // mode, which approximates the 24-bit colours on a screen that has fewer.
        Windows::SetStretchBltMode(dc, HALFTONE);
        Windows::StretchBlt(dc, R.Left, R.Top, w, h, FPaint.BackBuffer->GetCanvas()->GetHandle(), R.Left,
                            R.Top, w, h, SRCCOPY);
    }
}

// ---------------------------------------------------------------------------------------------------
// Rendering

TPxRenderTables TPxImageView::TablesFor(TBitmap* Target, const std::vector<uint8_t*>* Rows,
                                        TPxBitmap* Layer) const {
    // The renderer is handed the view's own screen-to-picture tables, so the picture lands exactly
    // where the coordinate conversion (and the grid) puts it.
    TPxRenderTables t;
    const int32_t tw = Target->GetWidth(), th = Target->GetHeight();
    t.Target = Target;
    t.TargetBits = Target->ScanLine(0);
    t.TargetWidth = tw;
    t.TargetHeight = th;
    t.Geometry = {FParts.Layout().Geometry.OffsetX,
                  FParts.Layout().Geometry.OffsetY,
                  FParts.Layout().Geometry.DestWidth,
                  FParts.Layout().Geometry.DestHeight,
                  FParts.Layout().Geometry.SrcX,
                  FParts.Layout().Geometry.SrcY,
                  FParts.Layout().Geometry.SrcWidth,
                  FParts.Layout().Geometry.SrcHeight,
                  Layer->GetWidth(),
                  Layer->GetHeight()};
    // The drawn rectangle starts at the scroll position of the zoomed picture; a filter resamples in
    // the whole picture's coordinates when the rectangle lies inside it.
    if (int64_t(FParts.State().View.ViewX) + FParts.Layout().Geometry.DestWidth <=
            FParts.Layout().Geometry.ZoomedWidth &&
        int64_t(FParts.State().View.ViewY) + FParts.Layout().Geometry.DestHeight <=
            FParts.Layout().Geometry.ZoomedHeight)
        t.Zoomed = {FParts.Layout().Geometry.ZoomedWidth, FParts.Layout().Geometry.ZoomedHeight,
                    FParts.State().View.ViewX, FParts.State().View.ViewY};
    // The caller's row pointers are used only if there is one for each row of the target;
    // otherwise they are collected from the bitmap itself.
    if (Rows != nullptr && int32_t(Rows->size()) == th) {
        t.Rows = *Rows;
    } else {
        t.Rows.resize(size_t(th));
        for (int32_t y = 0; y < th; ++y)
            t.Rows[size_t(y)] = static_cast<uint8_t*>(Target->ScanLine(y));
    }
    // Fills one axis table with the picture coordinate for each target pixel the picture covers.
    // The view's own lookup window answers first; the formula serves pixels outside it. With
    // offset -3, scale 0.25 and src 2, target pixel 1 gives trunc(4 * 0.25 + 2) = 3.
    auto fill = [](std::vector<int32_t>& table, int32_t& first, int32_t offset, int32_t dest, int32_t limit,
                   const TPxLutWindow& window, double scale, int32_t src, int32_t size) {
        // Entries start at the first visible pixel, not at the offset: offset -3, dest 10 and
        // limit 5 give first 0 and last 4, so five entries. A picture wholly outside the target
        // leaves the table empty.
        first = std::max(offset, 0);
        const int32_t last = std::min(offset + dest - 1, limit - 1);
        table.clear();
        for (int32_t x = first; x <= last; ++x) {
            int32_t v = 0;
            if (!window.Get(int64_t(x) - offset, v)) v = int32_t(std::trunc((x - offset) * scale + src));
            // Rounding at the far edge must not lead past the layer's last pixel, so the value is
            // held within 0 and size - 1. A layer of size 0 gets 0.
            table.push_back(std::clamp(v, 0, std::max(size - 1, 0)));
        }
    };
    fill(t.XTable, t.XFirst, FParts.Layout().Geometry.OffsetX, FParts.Layout().Geometry.DestWidth, tw,
         FParts.Layout().Tables.ScrToBmpXWin, FParts.State().View.D100Zoom, FParts.Layout().Geometry.SrcX,
         Layer->GetWidth());
    fill(t.YTable, t.YFirst, FParts.Layout().Geometry.OffsetY, FParts.Layout().Geometry.DestHeight, th,
         FParts.Layout().Tables.ScrToBmpYWin, FParts.State().View.D100Zoom, FParts.Layout().Geometry.SrcY,
         Layer->GetHeight());
    return t;
}

// Rows may be null, in which case the row pointers are taken from the bitmap. A null Rect leaves
// the background unclipped.
void TPxImageView::PaintToEx(TBitmap* ABitmap, const std::vector<uint8_t*>* Rows, const TRect* Rect) {
    if (ABitmap == nullptr) return;
    EnsureLayout();
    Render(ABitmap, Rows, Rect);
}

void TPxImageView::Render(TBitmap* ABitmap, const std::vector<uint8_t*>* Rows, const TRect* Rect) const {
    const TPxViewOptions& o = FParts.Options();
    const TPxViewLayout& l = FParts.Layout().Geometry;
    // A picture changed behind the view's back that the view has not taken over (Update) is not read.
    if (Designing() || FImage->GetWidth() == 0 || FImage->GetHeight() == 0 || !PictureReadable()) return;
    // This has to precede the collection of row pointers in TablesFor, since a change of pixel
    // format gives the bitmap new memory.
    ABitmap->SetPixelFormat(pf24bit);
    bool first = true;
    for (const auto& layer : FLayers) {
        // A skipped layer leaves the first flag set, so the background is still painted under the
        // next layer that is drawn.
        if (!layer->Visible || l.DestWidth == 0 || l.DestHeight == 0) continue;
        TPxBitmap* b = layer->Bitmap;
        if (first) {
            // An opaque first layer over the whole target leaves no background to show.
            const bool opaque =
                !o.EnableAlphaChannel || !b->GetHasAlphaChannel() || b->GetAlphaChannel()->GetFull();
            const bool covers = l.OffsetX <= 0 && l.OffsetY <= 0 && ABitmap->GetWidth() <= l.DestWidth &&
                                ABitmap->GetHeight() <= l.DestHeight && opaque && layer->Transparency >= 255;
            if (!covers) PaintBackground(ABitmap, Rect);
        }
        // While a filter delay is running the picture is drawn without resampling, and at 100
        // percent there is nothing to resample.
        const TResampleFilter filter =
            FParts.State().View.FilterDelay > 0 || FParts.State().View.Zoom == 100 ? rfNone : o.ZoomFilter;
        // The tables are built for each layer because their entries are limited to that layer's
        // own width and height.
        TPxRenderTables tables = TablesFor(ABitmap, Rows, b);
        b->RenderToTBitmap(ABitmap, &tables, Rect, l.OffsetX, l.OffsetY, l.DestWidth, l.DestHeight, l.SrcX,
                           l.SrcY, l.SrcWidth, l.SrcHeight, o.EnableAlphaChannel,
                           o.BackgroundStyle == pxbsSolid && first, layer->Transparency, filter, true);
        first = false;
    }
    // No layer was drawn, so nothing has painted the background yet.
    if (first) PaintBackground(ABitmap, Rect);
    PaintSelection(ABitmap);
    // The grid inverts what lies under it, so it has to come after the layers and the selection.
    PaintGrid(ABitmap);
}

void TPxImageView::PaintBackground(TBitmap* Target, const TRect* Rect) const {
    TCanvas* canvas = Target->GetCanvas();
    HDC dc = canvas->GetHandle();
    if (Rect != nullptr) {
        // A region leaves out its right and bottom edges, so one is added to take in the column
        // and row at Right and Bottom. Windows selects a copy of the region, which lets this one
        // be freed at the end of the block.
        const TGdiObject<HRGN> clip(
            Windows::CreateRectRgn(Rect->Left, Rect->Top, Rect->Right + 1, Rect->Bottom + 1));
        Windows::SelectClipRgn(dc, clip.Get());
    }
    // Removes the clip on every way out, also when drawing throws. Left in place, it would cut off
    // later drawing on the same device context.
    const TScopeExit unclip([&] {
        if (Rect != nullptr) Windows::SelectClipRgn(dc, nullptr);
    });
    const TPxViewLayout& l = FParts.Layout().Geometry;
    DrawBackground(canvas, Target->GetWidth(), Target->GetHeight(),
                   TRect{l.OffsetX, l.OffsetY, l.OffsetX + l.DestWidth, l.OffsetY + l.DestHeight});
}

// Paints the whole Width by Height area in the chosen style. Image is where the picture will lie
// and matters only to the two cropped styles, which draw an edge or a shadow around it.
void TPxImageView::DrawBackground(TCanvas* Canvas, int32_t Width, int32_t Height, const TRect& Image) const {
    TBrush* brush = Canvas->GetBrush();
    const TRect area{0, 0, Width, Height};
    auto fill = [&](TColor Color, TBrushStyle Style) {
        brush->SetColor(Color);
        brush->SetStyle(Style);
        Canvas->FillRect(area);
    };
    TPxBackgroundStyle style = FParts.Options().BackgroundStyle;
    // The cropped styles need a picture to frame, so the designer shows the plain colour instead.
    if (Designing() && (style == pxbsCropped || style == pxbsCropShadow)) style = pxbsSolid;
    switch (style) {
    case pxbsSolid:
        fill(GetBackground(), bsSolid);
        break;
    case pxbsHorizontal:
    case pxbsVertical:
    case pxbsFDiagonal:
    case pxbsBDiagonal:
    case pxbsCross:
    case pxbsDiagCross: {
        static constexpr TBrushStyle hatch[] = {bsHorizontal, bsVertical, bsFDiagonal,
                                                bsBDiagonal,  bsCross,    bsDiagCross};
        // The index relies on the six hatch styles being declared in the same order as this table,
        // beginning with pxbsHorizontal.
        fill(GetBackground(), hatch[style - pxbsHorizontal]);
        break;
    }
    case pxbsChessboard: {
        brush->SetStyle(FParts.Options().ChessboardBrushStyle);
        // A size below 1 would keep both loops from advancing.
        const int32_t box = std::max(FParts.Options().ChessboardSize, 1);
        const TColor colours[2] = {Complement(GetBackground()), GetBackground()};
        int32_t rowStart = 0;
        for (int32_t y = 0; y < Height; y += box, rowStart ^= 1) {
            // Each row starts with the colour the row above did not start with. With a box of 8,
            // the squares at (0, 0) and (8, 8) get the complement, and those at (8, 0) and (0, 8)
            // the background colour.
            int32_t c = rowStart;
            for (int32_t x = 0; x < Width; x += box, c ^= 1) {
                brush->SetColor(colours[c]);
                Canvas->FillRect(TRect{x, y, x + box, y + box});
            }
        }
        break;
    }
    case pxbsDiagonals: {
        fill(GetBackground(), bsSolid);
        TPen* pen = Canvas->GetPen();
        pen->SetColor(Complement(GetBackground()));
        pen->SetStyle(psSolid);
        pen->SetMode(pmCopy);
        pen->SetWidth(1);
        Canvas->MoveTo(0, 0);
        Canvas->LineTo(Width, Height);
        Canvas->MoveTo(Width, 0);
        Canvas->LineTo(0, Height);
        break;
    }
    case pxbsCropped:
        fill(clBtnFace, bsSolid);
        if (Image.Width() >= 2 && Image.Height() >= 2) {
            // The edge is drawn inside its rectangle, so the rectangle is grown by the edge's
            // thickness to keep the frame clear of the picture.
            TRect edge{Image.Left - gEdgeX, Image.Top - gEdgeY, Image.Right + gEdgeX, Image.Bottom + gEdgeY};
            Windows::DrawEdge(Canvas->GetHandle(), &edge, EDGE_SUNKEN, BF_RECT);
        }
        break;
    case pxbsCropShadow:
        fill(clBtnFace, bsSolid);
        if (Image.Width() >= 2 && Image.Height() >= 2) {
            Pxutils::PxRightShadow(Canvas, Image.Right, Image.Top, Image.Right + 5, Image.Bottom + 3,
                                   Pxutils::pxstSmooth1);
            Pxutils::PxBottomShadow(Canvas, Image.Left, Image.Bottom, Image.Right + 4, Image.Bottom + 5,
                                    Pxutils::pxstSmooth1);
        }
        break;
    case pxbsGradient:
        PxDrawGradient(area, Canvas->GetHandle(), GetBackground(), true, FParts.Options().GradientEndColor);
        break;
    }
}

// Draws a line at each boundary between picture pixels, at zooms of 400 percent and more. The
// positions come from BmpToScr, the same conversion the view uses elsewhere, so the lines meet the
// pixels' edges.
void TPxImageView::PaintGrid(TBitmap* Target) const {
    if (!FParts.Options().DisplayGrid || FParts.State().View.Zoom < 400) return;
    TCanvas* canvas = Target->GetCanvas();
    TPen* pen = canvas->GetPen();
    // The mode is put back on leaving, so later drawing with this pen does not invert as well.
    const TScopeExit restoreMode([pen, oldMode = pen->GetMode()] { pen->SetMode(oldMode); });
    // Inverting ignores the pen colour and lets the lines show on both dark and light pixels.
    pen->SetMode(pmNot);
    pen->SetStyle(psSolid);
    pen->SetWidth(1);
    const TPxViewLayout& l = FParts.Layout().Geometry;
    const int32_t x0 = BmpToScr(l.SrcX, false), x1 = BmpToScr(l.SrcX + l.SrcWidth, false);
    const int32_t y0 = BmpToScr(l.SrcY, true), y1 = BmpToScr(l.SrcY + l.SrcHeight, true);
    // The last boundary is included: three picture rows have four lines.
    for (int32_t r = l.SrcY; r <= l.SrcY + l.SrcHeight; ++r) {
        const int32_t y = BmpToScr(r, true);
        canvas->MoveTo(x0, y);
        canvas->LineTo(x1, y);
    }
    for (int32_t c = l.SrcX; c <= l.SrcX + l.SrcWidth; ++c) {
        const int32_t x = BmpToScr(c, false);
        canvas->MoveTo(x, y0);
        canvas->LineTo(x, y1);
    }
}

// ---------------------------------------------------------------------------------------------------
// Drawing onto another canvas

namespace {

// A bottom-up DIB of a whole 1-bit or 24-bit picture.
struct TDib {
    // The two colours must directly follow the header, because that is where the DIB drawing looks
    // for the palette of a 1-bit picture.
    struct {
        BITMAPINFOHEADER Header;
        RGBQUAD Colors[2];
    } Info;
    std::vector<uint8_t> Bits;
};

TDib DibOf(TPxBitmap& Picture) {
    TDib dib;
    const int32_t w = Picture.GetWidth(), h = Picture.GetHeight(), len = Picture.GetRowLen();
    dib.Info.Header.biWidth = w;
    dib.Info.Header.biHeight = h;
    dib.Info.Header.biBitCount = uint16_t(Picture.GetBitCount());
    dib.Info.Colors[1] = RGBQUAD{255, 255, 255, 0};
    dib.Bits.resize(size_t(len) * size_t(h));
    for (int32_t y = 0; y < h; ++y)
        std::memcpy(dib.Bits.data() + size_t(h - 1 - y) * size_t(len), Picture.GetScanLine(y), size_t(len));
    return dib;
}

} // namespace

// Draws the part of the picture that the view shows at the canvas's origin, in the visible size. A
// picture that is not held in memory or has no rows draws nothing, and a standard exception ends
// in the debug output instead of reaching the caller.
void TPxImageView::DrawTo(TCanvas* Canvas) {
    try {
        if (Canvas == nullptr || FImage->GetLocation() == pxFile || FImage->GetRowLen() == 0) return;
        const int32_t iw = FImage->GetWidth(), ih = FImage->GetHeight();
        int32_t sx = 0, sw = 0, sy = 0, sh = 0;
        if (FParts.Layout().Geometry.ZoomedWidth != 0) {
            // The scroll position is scaled back to picture pixels. A picture 1000 wide, zoomed to
            // 2000, scrolled by 500 and visible over 800 gives sx = 250 and sw = 400.
            sx = int32_t(
                System::Round(double(FParts.State().View.ViewX) * iw / FParts.Layout().Geometry.ZoomedWidth));
            sw = int32_t(System::Round(double(FParts.Layout().Geometry.VisibleWidth) * iw /
                                       FParts.Layout().Geometry.ZoomedWidth));
        }
        if (FParts.Layout().Geometry.ZoomedHeight != 0) {
            sy = int32_t(System::Round(double(FParts.State().View.ViewY) * ih /
                                       FParts.Layout().Geometry.ZoomedHeight));
            sh = int32_t(System::Round(double(FParts.Layout().Geometry.VisibleHeight) * ih /
                                       FParts.Layout().Geometry.ZoomedHeight));
        }
        // Start and size are rounded separately, so together they can pass the picture's edge by a
        // pixel; the size gives way.
        sw = std::min(sw, iw - sx);
        sh = std::min(sh, ih - sy);
        if (sw <= 0 || sh <= 0 || FParts.Layout().Geometry.VisibleWidth <= 0 ||
            FParts.Layout().Geometry.VisibleHeight <= 0)
            return;
        TPxBitmap part;
        const bool filtered = FParts.Options().ZoomFilter != rfNone && FParts.State().View.Zoom != 100;
        if (filtered) {
            // Resampled with the filter to the visible size, then drawn 1:1.
            part.Allocate(FParts.Layout().Geometry.VisibleWidth, FParts.Layout().Geometry.VisibleHeight,
                          px24RGB);
            FImage->StretchRectTo(&part, 0, 0, FParts.Layout().Geometry.VisibleWidth,
                                  FParts.Layout().Geometry.VisibleHeight, sx, sy, sw, sh,
                                  FParts.Options().ZoomFilter, 255);
            part.RemoveAlphaChannel();
            sw = FParts.Layout().Geometry.VisibleWidth;
            sh = FParts.Layout().Geometry.VisibleHeight;
        } else {
            // Without a filter the part keeps its picture size, and the DIB drawing stretches it.
            // A px1g picture stays 1-bit; other formats become 24-bit, because DibOf handles just
            // these two.
            part.Allocate(sw, sh, FImage->GetPixelFormat() == px1g ? px1g : px24RGB);
            if (FImage->GetPixelFormat() == px1g || FImage->GetPixelFormat() == px24RGB) {
                FImage->CopyRectTo(&part, sx, sy, 0, 0, sw, sh);
            } else {
                FImage->StretchRectTo(&part, 0, 0, sw, sh, sx, sy, sw, sh, rfNone, 255);
                part.RemoveAlphaChannel();
            }
        }
        TDib dib = DibOf(part);
        Pxutils::PxDrawDibDraw(FDrawDib, Canvas->GetHandle(), 0, 0, FParts.Layout().Geometry.VisibleWidth,
                               FParts.Layout().Geometry.VisibleHeight, &dib.Info.Header, dib.Bits.data(), 0,
                               0, sw, sh, 0);
    } catch (const std::exception& e) {
        Windows::OutputDebugString(("[DrawTo] " + AnsiString(e.what()) + "\r\n").c_str());
    }
}
