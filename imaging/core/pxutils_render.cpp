// Drawing the pixel store: zoomed and scrolled into a 24-bit framework bitmap (the views' paint path),
// stretched into another pixel store with its alpha channel, and onto any canvas in strips.
//
// Scaling uses 14-bit fixed point (16384 is 1:1). Target columns and rows are mapped to source ones
// through tables built once per geometry, and blending is integer: a channel c blended toward v with
// weight a becomes c + floor((v - c) x a / 256).
#include "imaging/core/pximageproc_resample.h"
#include "imaging/core/pximageproc_routines.h"
#include "imaging/core/pxutils.h"
#include "imaging/core/pxutils_internal.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace Pxutils;
using namespace Pximageproc;

void TPxRenderTables::Clear() {
    Rows.clear();
    XTable.clear();
    YTable.clear();
    XFirst = YFirst = 0;
    Target = nullptr;
    TargetBits = nullptr;
    Zoomed = {};
    TargetWidth = TargetHeight = 0;
    Geometry = {};
}

namespace {

constexpr int64_t OneToOne = 16384;
// The sides of a missing update rectangle.
constexpr int64_t NoLimit = 2147483646;

// Source position of target index I (counted from the target rectangle's start) at a 14-bit step,
// kept inside the source. The product is 64-bit: a step above 1 times a target index overflows 32
// bits once the source is larger than about 131,000 pixels.
inline int32_t SourceIndex(int32_t Start, int64_t I, int64_t Step, int32_t Size) {
    return int32_t(std::clamp<int64_t>(Start + ((I * Step) >> 14), 0, Size - 1));
}

inline int64_t Step14(int32_t Src, int32_t Dst) {
    return int64_t(std::trunc(double(Src) / Dst * 16384));
}

inline void Blend(uint8_t* D, const TRGB& V, int32_t A) {
    D[0] = uint8_t(D[0] + (((int32_t(V.b) - D[0]) * A) >> 8));
    D[1] = uint8_t(D[1] + (((int32_t(V.g) - D[1]) * A) >> 8));
    D[2] = uint8_t(D[2] + (((int32_t(V.r) - D[2]) * A) >> 8));
}

// Writes N target pixels (3 bytes each from D) from a source row through the column table XT: copied,
// or blended with weight min(T, alpha) (T alone without an alpha row).
template <typename Fetch>
void SpanOf(Fetch F, const int32_t* XT, int32_t N, uint8_t* D, const uint8_t* Alpha, int32_t T,
            bool Blending) {
    if (!Blending) {
        for (int32_t k = 0; k < N; ++k, D += 3) {
            const TRGB c = F(XT[k]);
            D[0] = c.b;
            D[1] = c.g;
            D[2] = c.r;
        }
    } else if (Alpha == nullptr) {
        for (int32_t k = 0; k < N; ++k, D += 3)
            Blend(D, F(XT[k]), T);
    } else {
        for (int32_t k = 0; k < N; ++k, D += 3) {
            const int32_t x = XT[k];
            Blend(D, F(x), std::min<int32_t>(T, Alpha[x]));
        }
    }
}

void WriteSpan(TPxPixelFormat Format, const uint8_t* Row, const TRGB* Palette, const int32_t* XT, int32_t N,
               uint8_t* D, const uint8_t* Alpha, int32_t T, bool Blending) {
    switch (Format) {
    case px1g:
        SpanOf(
            [Row](int32_t x) {
                const uint8_t v = _GetPixelbw(Row, x) != 0 ? 255 : 0;
                return TRGB{v, v, v};
            },
            XT, N, D, Alpha, T, Blending);
        break;
    case px8p:
        SpanOf([Row, Palette](int32_t x) { return Palette[Row[x]]; }, XT, N, D, Alpha, T, Blending);
        break;
    case px8g:
        SpanOf(
            [Row](int32_t x) {
                const uint8_t v = Row[x];
                return TRGB{v, v, v};
            },
            XT, N, D, Alpha, T, Blending);
        break;
    case px16g:
        SpanOf(
            [Row](int32_t x) {
                const uint8_t v = Row[2 * size_t(x) + 1];
                return TRGB{v, v, v};
            },
            XT, N, D, Alpha, T, Blending);
        break;
    case px24RGB:
        SpanOf(
            [Row](int32_t x) {
                TRGB c;
                std::memcpy(&c, Row + 3 * size_t(x), 3);
                return c;
            },
            XT, N, D, Alpha, T, Blending);
        break;
    default:
        break;
    }
}

// The part of the target rectangle inside the target (and the update rectangle), inclusive.
struct TSpan {
    int32_t X0, X1, Y0, Y1;
    bool Empty() const { return X1 < X0 || Y1 < Y0; }
};

TSpan SpanOf(int32_t XDst, int32_t YDst, int32_t DXDst, int32_t DYDst, int32_t W, int32_t H,
             const TRect* Limit) {
    int64_t l = -NoLimit, t = -NoLimit, r = NoLimit, b = NoLimit;
    if (Limit != nullptr) {
        l = Limit->Left;
        t = Limit->Top;
        r = Limit->Right;
        b = Limit->Bottom;
    }
    TSpan s;
    s.X0 = int32_t(std::max({l, int64_t(XDst), int64_t(0)}));
    s.X1 = int32_t(std::min({r, int64_t(XDst) + DXDst - 1, int64_t(W) - 1}));
    s.Y0 = int32_t(std::max({t, int64_t(YDst), int64_t(0)}));
    s.Y1 = int32_t(std::min({b, int64_t(YDst) + DYDst - 1, int64_t(H) - 1}));
    return s;
}

// Source columns of the target columns First .. Last (and rows likewise).
void BuildTable(std::vector<int32_t>& Table, int32_t& First, int32_t From, int32_t To, int32_t Dst,
                int32_t Src, int64_t Step, int32_t Size) {
    First = From;
    Table.resize(size_t(std::max(0, To - From + 1)));
    for (int32_t x = From; x <= To; ++x)
        Table[size_t(x - From)] = SourceIndex(Src, int64_t(x) - Dst, Step, Size);
}

} // namespace

// ---------------------------------------------------------------------------------------------------

namespace {

// The source rectangle resampled with a filter to DXDst x DYDst (px24RGB, with the alpha channel when
// WithAlpha); null when there is nothing to draw.
std::unique_ptr<TPxBitmap> Resampled(TPxBitmap& Source, int32_t XSrc, int32_t YSrc, int32_t DXSrc,
                                     int32_t DYSrc, int32_t DXDst, int32_t DYDst, TResampleFilter Filter,
                                     bool WithAlpha, const TPxResampleWindow& Zoomed) {
    if (DXDst < 1 || DYDst < 1 || DXSrc < 1 || DYSrc < 1) return nullptr;
    auto out = std::make_unique<TPxBitmap>();
    out->Allocate(DXDst, DYDst, px24RGB);
    const bool oneBit = Source.GetPixelFormat() == px1g;
    if (Zoomed.Width > 0 && Zoomed.Height > 0) {
        // The whole picture's resampling, of which the target rectangle is a window.
        if (oneBit && DXSrc >= DXDst && !WithAlpha)
            _SubResample1bitWindowEx(&Source, out.get(), Zoomed);
        else if (oneBit)
            _Resample1bitWindowEx(&Source, out.get(), Filter, Zoomed);
        else
            _ResampleWindowEx(&Source, out.get(), Filter, Zoomed);
        if (WithAlpha) {
            TPxBitmap* a = Source.GetAlphaChannel();
            TPxBitmap* outAlpha = out->GetAlphaChannel();
            _ResampleAlphaWindowEx(a, outAlpha, Filter, Zoomed);
            outAlpha->SetFull(a->GetFull());
        }
        return out;
    }
    if (DXSrc < DXDst || !oneBit || WithAlpha) {
        TPxBitmap rect;
        rect.Allocate(DXSrc, DYSrc, Source.GetPixelFormat());
        Source.CopyRectTo(&rect, XSrc, YSrc, 0, 0, DXSrc, DYSrc);
        if (oneBit)
            _Resample1bitEx(&rect, out.get(), Filter);
        else
            _ResampleEx(&rect, out.get(), Filter);
        if (WithAlpha) {
            TPxBitmap* a = Source.GetAlphaChannel();
            TPxBitmap alpha(DXSrc, DYSrc, pxMemory);
            a->CopyRectTo(&alpha, XSrc, YSrc, 0, 0, DXSrc, DYSrc);
            TPxBitmap* outAlpha = out->GetAlphaChannel();
            _ResampleAlphaEx(&alpha, outAlpha, Filter);
            outAlpha->SetFull(a->GetFull());
        }
    } else {
        _SubResample1bitFilteredEx(&Source, XSrc, YSrc, XSrc + DXSrc - 1, YSrc + DYSrc - 1, out.get());
    }
    return out;
}

bool Resamples(TResampleFilter Filter, TPxPixelFormat Format, int32_t DXSrc, int32_t DYSrc, int32_t DXDst,
               int32_t DYDst) {
    return Filter != rfNone && (DXSrc != DXDst || DYSrc != DYDst) && (Format == px1g || Format == px24RGB);
}

} // namespace

void TPxBitmap::RenderToTBitmap(TBitmap* Target, TPxRenderTables* Tables, const TRect* UpdateRect,
                                int32_t XDst, int32_t YDst, int32_t DXDst, int32_t DYDst, int32_t XSrc,
                                int32_t YSrc, int32_t DXSrc, int32_t DYSrc, bool EnableAlpha,
                                bool SolidBackground, int32_t Transparency, TResampleFilter Filter,
                                bool Release) {
    // Every written pixel is a TRGB: other targets are not written.
    if (Target == nullptr || Target->GetPixelFormat() != pf24bit) return;
    const bool alphaUsed = EnableAlpha && FAlphaChannel && !FAlphaChannel->FFull;
    if (Resamples(Filter, FPixelFormat, DXSrc, DYSrc, DXDst, DYDst)) {
        std::unique_ptr<TPxBitmap> temp =
            Resampled(*this, XSrc, YSrc, DXSrc, DYSrc, DXDst, DYDst, Filter, EnableAlpha && FAlphaChannel,
                      Tables != nullptr ? Tables->Zoomed : TPxResampleWindow{});
        if (temp)
            temp->RenderToTBitmap(Target, nullptr, UpdateRect, XDst, YDst, DXDst, DYDst, 0, 0, DXDst, DYDst,
                                  EnableAlpha, SolidBackground, Transparency, rfNone, true);
        return;
    }
    if (DXDst <= 0 || DYDst <= 0 || DXSrc <= 0 || DYSrc <= 0 || FRowLen == 0) return;
    const int32_t tw = Target->GetWidth(), th = Target->GetHeight();
    if (tw <= 0 || th <= 0) return;
    const int32_t T = std::clamp(Transparency, 0, 255);
    const bool blending = T < 255 || alphaUsed;
    const int64_t ystep = Step14(DYSrc, DYDst), xstep = Step14(DXSrc, DXDst);

    TPxRenderTables local;
    TPxRenderTables& tab = Tables != nullptr ? *Tables : local;
    void* bits = Target->ScanLine(0);
    const std::array<int32_t, 10> geometry{XDst, YDst,  DXDst, DYDst,  XSrc,
                                           YSrc, DXSrc, DYSrc, FWidth, FHeight};
    if (tab.Target != Target || tab.TargetBits != bits || tab.TargetWidth != tw || tab.TargetHeight != th ||
        tab.Geometry != geometry) {
        tab.Clear();
        tab.Target = Target;
        tab.TargetBits = bits;
        tab.TargetWidth = tw;
        tab.TargetHeight = th;
        tab.Geometry = geometry;
    }
    if (tab.Rows.empty()) {
        tab.Rows.resize(size_t(th));
        for (int32_t y = 0; y < th; ++y)
            tab.Rows[size_t(y)] = static_cast<uint8_t*>(Target->ScanLine(y));
    }
    const TSpan span = SpanOf(XDst, YDst, DXDst, DYDst, tw, th, UpdateRect);
    if (!span.Empty()) {
        const int32_t n = span.X1 - span.X0 + 1;
        if (xstep == OneToOne && ystep == OneToOne && FPixelFormat == px24RGB && !blending) {
            // 1:1 and opaque: runs of source bytes, clipped to the source.
            int64_t sx = int64_t(span.X0) + XSrc - XDst, skip = 0;
            if (sx < 0) {
                skip = -sx;
                sx = 0;
            }
            const int64_t count = std::min<int64_t>(n - skip, int64_t(FWidth) - sx);
            for (int32_t y = span.Y0; y <= span.Y1 && count > 0; ++y) {
                const int64_t sy = int64_t(y) + YSrc - YDst;
                if (sy < 0 || sy >= FHeight) continue;
                std::memcpy(tab.Rows[size_t(y)] + 3 * (span.X0 + skip), RowAddress(int32_t(sy)) + 3 * sx,
                            size_t(count) * 3);
            }
        } else {
            // The tables cover every target column and row inside the target, whatever the update
            // rectangle, so that a caller can keep them across paints of parts of the view.
            const TSpan whole = SpanOf(XDst, YDst, DXDst, DYDst, tw, th, nullptr);
            if (tab.XTable.empty())
                BuildTable(tab.XTable, tab.XFirst, whole.X0, whole.X1, XDst, XSrc, xstep, FWidth);
            if (tab.YTable.empty())
                BuildTable(tab.YTable, tab.YFirst, whole.Y0, whole.Y1, YDst, YSrc, ystep, FHeight);
            const int32_t* xt = tab.XTable.data() + (span.X0 - tab.XFirst);
            // Equal source rows over a uniform background are copied from the row above.
            const bool repeat = SolidBackground && (FPixelFormat == px1g || FPixelFormat == px24RGB);
            int32_t previous = -1;
            for (int32_t y = span.Y0; y <= span.Y1; ++y) {
                const int32_t sy = tab.YTable[size_t(y - tab.YFirst)];
                uint8_t* d = tab.Rows[size_t(y)] + 3 * size_t(span.X0);
                if (repeat && y > span.Y0 && sy == previous) {
                    // Only the span is copied: pixels outside the update rectangle stay as they are.
                    std::memcpy(d, tab.Rows[size_t(y - 1)] + 3 * size_t(span.X0), size_t(n) * 3);
                    continue;
                }
                previous = sy;
                const uint8_t* alpha = alphaUsed ? FAlphaChannel->RowAddress(sy) : nullptr;
                WriteSpan(FPixelFormat, RowAddress(sy), FPalette.data(), xt, n, d, alpha, T, blending);
            }
        }
    }
    if (Release) tab.Clear();
}

void TPxBitmap::StretchRectTo(TPxBitmap* Target, int32_t XDst, int32_t YDst, int32_t DXDst, int32_t DYDst,
                              int32_t XSrc, int32_t YSrc, int32_t DXSrc, int32_t DYSrc,
                              TResampleFilter Filter, int32_t Transparency) {
    if (Target == nullptr || Target == this || Target->FPixelFormat != px24RGB) return;
    if (Resamples(Filter, FPixelFormat, DXSrc, DYSrc, DXDst, DYDst)) {
        std::unique_ptr<TPxBitmap> temp =
            Resampled(*this, XSrc, YSrc, DXSrc, DYSrc, DXDst, DYDst, Filter, FAlphaChannel != nullptr, {});
        if (temp)
            temp->StretchRectTo(Target, XDst, YDst, DXDst, DYDst, 0, 0, DXDst, DYDst, rfNone, Transparency);
        return;
    }
    if (DXDst <= 0 || DYDst <= 0 || DXSrc <= 0 || DYSrc <= 0 || FRowLen == 0) return;
    const int32_t T = std::clamp(Transparency, 0, 255);
    const TSpan span = SpanOf(XDst, YDst, DXDst, DYDst, Target->FWidth, Target->FHeight, nullptr);
    if (span.Empty()) return;
    const int64_t ystep = Step14(DYSrc, DYDst), xstep = Step14(DXSrc, DXDst);
    const bool alphaUsed = FAlphaChannel && !FAlphaChannel->FFull;
    std::vector<int32_t> xt, yt;
    int32_t xf = 0, yf = 0;
    BuildTable(xt, xf, span.X0, span.X1, XDst, XSrc, xstep, FWidth);
    BuildTable(yt, yf, span.Y0, span.Y1, YDst, YSrc, ystep, FHeight);
    const int32_t n = span.X1 - span.X0 + 1;
    // A 1:1 colour copy moves runs; every other case goes through the tables.
    const bool runs = xstep == OneToOne && ystep == OneToOne && FPixelFormat == px24RGB &&
                      xt.front() + n <= FWidth && xt.front() == int64_t(span.X0) + XSrc - XDst;

    TPxBitmap* targetAlpha = Target->GetAlphaChannel();
    if (alphaUsed) {
        for (int32_t y = span.Y0; y <= span.Y1; ++y) {
            const uint8_t* s = FAlphaChannel->RowAddress(yt[size_t(y - yf)]);
            uint8_t* d = targetAlpha->RowAddress(y) + span.X0;
            for (int32_t k = 0; k < n; ++k)
                d[k] = uint8_t(std::min<int32_t>(s[xt[size_t(k)]], T));
        }
        targetAlpha->FFull = false;
    } else {
        targetAlpha->FillRect(span.X0, span.Y0, span.X1, span.Y1, T);
    }
    for (int32_t y = span.Y0; y <= span.Y1; ++y) {
        const uint8_t* s = RowAddress(yt[size_t(y - yf)]);
        uint8_t* d = Target->RowAddress(y) + 3 * size_t(span.X0);
        if (runs)
            std::memcpy(d, s + 3 * size_t(xt.front()), size_t(n) * 3);
        else
            WriteSpan(FPixelFormat, s, FPalette.data(), xt.data(), n, d, nullptr, 255, false);
    }
}

namespace {

// The part of the rectangle (X, Y, Width x Height) that the canvas can show: inside its clip box (its
// surface when nothing else clips). Empty when none of it shows; the whole rectangle when the canvas
// cannot tell.
TRect VisiblePart(TCanvas* Canvas, int32_t X, int32_t Y, int32_t Width, int32_t Height) {
    int64_t l = X, t = Y, r = int64_t(X) + Width, b = int64_t(Y) + Height;
    RECT clip{};
    const int kind = Windows::GetClipBox(Canvas->GetHandle(), &clip);
    if (kind == NULLREGION) return TRect{};
    if (kind != RGN_ERROR) {
        l = std::max<int64_t>(l, clip.Left);
        t = std::max<int64_t>(t, clip.Top);
        r = std::min<int64_t>(r, clip.Right);
        b = std::min<int64_t>(b, clip.Bottom);
    }
    if (r <= l || b <= t) return TRect{};
    return TRect{int32_t(l), int32_t(t), int32_t(r), int32_t(b)};
}

} // namespace

void TPxBitmap::ScaledWindow(TPxBitmap& Out, const TPxResampleWindow& Window, int32_t DX, int32_t DY,
                             TResampleFilter Filter) {
    const bool same = Window.Width == FWidth && Window.Height == FHeight;
    const bool linear = Filter == rfFastLinear || Filter == rfBilinear || Filter == rfBicubic;
    if (Filter == rfNone) {
        Out.Allocate(DX, DY, FPixelFormat);
        for (int32_t i = 0; i < FPaletteCount; ++i)
            Out.SetPalette(i, FPalette[size_t(i)]);
        _PxBmpStretchWindowEx(this, &Out, Window);
    } else if (FPixelFormat == px1g && same && linear) {
        // The linear filters keep a 1-bit picture of its own size as it is.
        Out.Allocate(DX, DY, px1g);
        CopyRectTo(&Out, Window.X, Window.Y, 0, 0, DX, DY);
    } else if (FPixelFormat == px1g) {
        // The linear filters reduce a 1-bit picture shrinking both ways by counting its set bits.
        Out.Allocate(DX, DY, px24RGB);
        if (linear && Window.Width < FWidth && Window.Height < FHeight)
            _SubResample1bitWindowEx(this, &Out, Window);
        else
            _Resample1bitWindowEx(this, &Out, Filter, Window);
    } else if (FPixelFormat == px24RGB) {
        Out.Allocate(DX, DY, px24RGB);
        if (same && Filter == rfFastLinear)
            CopyRectTo(&Out, Window.X, Window.Y, 0, 0, DX, DY);
        else
            _ResampleWindowEx(this, &Out, Filter, Window);
    } else {
        TPxBitmap colour;
        colour.AssignImage(this);
        colour.ConvertToPixelFormat(px24RGB);
        colour.ScaledWindow(Out, Window, DX, DY, Filter);
    }
}

void TPxBitmap::RenderToCanvas(TCanvas* Canvas, int32_t X, int32_t Y, int32_t Width, int32_t Height,
                               TResampleFilter Filter, double Gamma) {
    if (Canvas == nullptr || Width <= 0 || Height <= 0 || FRowLen == 0) return;
    // Only what falls on the canvas is scaled and drawn, so that a picture printed far larger than the
    // page costs what the page holds; each pixel drawn is the one the whole scaled picture has there.
    const TRect shown = VisiblePart(Canvas, X, Y, Width, Height);
    if (shown.Right <= shown.Left || shown.Bottom <= shown.Top) return;
    const TPxResampleWindow window{Width, Height, shown.Left - X, shown.Top - Y};
    X = shown.Left;
    Y = shown.Top;
    Width = shown.Right - shown.Left;
    Height = shown.Bottom - shown.Top;
    // The scaled window, in this image's format without a filter (filters give 24-bit colour; an 8- or
    // 16-bit image is made 24-bit first, as the filters read only 24-bit colour).
    TPxBitmap scaled;
    ScaledWindow(scaled, window, Width, Height, Filter);
    if (scaled.FRowLen == 0) return;
    const bool mono = scaled.FPixelFormat == px1g;
    // A strip holds at least one row, however small the memory limit.
    const int64_t stripLimit = std::max<int64_t>(1, FMemoryLimit / _BitmapRowLen(Width, 24));
    int32_t stripH = int32_t(std::min<int64_t>(Height, stripLimit));
    uint8_t gamma[256];
    const bool correct = !mono && Gamma > 0 && Gamma != 1;
    if (correct)
        for (int32_t i = 0; i < 256; ++i)
            gamma[i] = uint8_t(
                std::clamp<int64_t>(System::Round(double(255 * PxPower(i / 255.0L, 1.0L / Gamma))), 0, 255));
    TBitmap strip;
    strip.SetPixelFormat(mono ? pf1bit : pf24bit);
    strip.SetSize(Width, stripH);
    struct {
        BITMAPINFOHEADER Header;
        RGBQUAD Colors[2];
    } info;
    info.Header.biWidth = Width;
    info.Header.biBitCount = mono ? 1 : 24;
    info.Colors[1] = RGBQUAD{255, 255, 255, 0};
    Canvas->SetCopyMode(cmSrcCopy);
    const size_t stripLen = size_t(_BitmapRowLen(Width, mono ? 1 : 24));
    int32_t cy = Y;
    for (int32_t top = 0; top < Height;) {
        const int32_t rows = std::min(stripH, Height - top);
        if (rows != strip.GetHeight()) strip.SetSize(Width, rows);
        for (int32_t r = 0; r < rows; ++r) {
            const uint8_t* s = scaled.RowAddress(top + r);
            auto* d = static_cast<uint8_t*>(strip.ScanLine(r));
            switch (scaled.FPixelFormat) {
            case px1g:
            case px24RGB:
                std::memcpy(d, s, stripLen);
                break;
            case px8p:
                for (int32_t x = 0; x < Width; ++x)
                    std::memcpy(d + 3 * size_t(x), &scaled.FPalette[s[x]], 3);
                break;
            case px8g:
                for (int32_t x = 0; x < Width; ++x)
                    std::memset(d + 3 * size_t(x), s[x], 3);
                break;
            case px16g:
                for (int32_t x = 0; x < Width; ++x)
                    std::memset(d + 3 * size_t(x), s[2 * size_t(x) + 1], 3);
                break;
            default:
                break;
            }
            if (correct)
                for (size_t k = 0; k < size_t(Width) * 3; ++k)
                    d[k] = gamma[d[k]];
        }
        info.Header.biHeight = rows;
        Canvas->Lock();
        Windows::StretchDIBits(Canvas->GetHandle(), X, cy, Width, rows, 0, 0, Width, rows,
                               strip.ScanLine(rows - 1), reinterpret_cast<const BITMAPINFO*>(&info),
                               DIB_RGB_COLORS, SRCCOPY);
        Windows::GdiFlush();
        Canvas->Unlock();
        cy += rows;
        top += rows;
    }
}
