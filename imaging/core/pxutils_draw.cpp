// Drop shadows that the image views draw beside a picture.
#include "imaging/core/pxutils.h"

#include <algorithm>
#include <cmath>

namespace Pxutils {

namespace {

// The grey of the shadow ramp at T (0 next to the image, 1 at the far side): Trunc(e^T / e x 255),
// 93 at 0 and 255 at 1.
int32_t Ramp(double T) {
    return int32_t(std::trunc(std::exp(T) / std::exp(1.0) * 255));
}

TColor Grey(int32_t G) {
    const int32_t g = std::clamp(G, 0, 255);
    return TColor(g | (g << 8) | (g << 16));
}

void Line(TCanvas* Canvas, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t G) {
    Canvas->GetPen()->SetColor(Grey(G));
    Canvas->MoveTo(X1, Y1);
    Canvas->LineTo(X2, Y2);
}

void SolidPen(TCanvas* Canvas) {
    TPen* pen = Canvas->GetPen();
    pen->SetStyle(psSolid);
    pen->SetMode(pmCopy);
    pen->SetWidth(1);
}

// The fading shadow: Across is the shadow's depth (its pixels run 0 .. Across away from the image),
// Along its length; Set(i, j) paints the pixel i across and j along.
template <typename SetPixel> void Fade(int32_t Across, int32_t Along, SetPixel Set) {
    if (Across <= 0 || Along <= 0) return;
    int32_t k = 0;
    for (int32_t j = 0; j <= Along; ++j) {
        const int32_t rowLevel = std::clamp(Ramp(double(Along - 3 * j) / Along), 0, 255);
        if (j > Along - Across + 1) ++k;
        for (int32_t i = k; i <= Across; ++i)
            Set(i, j, std::max(Ramp(double(i) / Across), rowLevel));
    }
}

} // namespace

void PxRightShadow(TCanvas* Canvas, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2,
                   TPxShadowType ShadowType) {
    if (Canvas == nullptr) return;
    const int32_t w = X2 - X1 + 1, h = Y2 - Y1 + 1;
    switch (ShadowType) {
    case pxstNone:
        break;
    case pxstSolid:
        Canvas->FillRect(TRect{X1, Y1 + w, X2, Y2 + 1});
        break;
    case pxstSmooth1:
        SolidPen(Canvas);
        for (int32_t c = 0; c < w; ++c)
            Line(Canvas, X1 + c, Y1 + w, X1 + c, Y2 - w + c + 3, Ramp(double(c) / w));
        break;
    case pxstSmooth2:
        Fade(w, h, [&](int32_t i, int32_t j, int32_t g) { Canvas->SetPixel(X1 + i, Y1 + j, Grey(g)); });
        break;
    }
}

void PxBottomShadow(TCanvas* Canvas, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2,
                    TPxShadowType ShadowType) {
    if (Canvas == nullptr) return;
    const int32_t w = X2 - X1 + 1, h = Y2 - Y1 + 1;
    switch (ShadowType) {
    case pxstNone:
        break;
    case pxstSolid:
        Canvas->FillRect(TRect{X1 + h, Y1, X2 + 1, Y2});
        break;
    case pxstSmooth1:
        SolidPen(Canvas);
        for (int32_t c = 0; c < h; ++c)
            Line(Canvas, X1 + h, Y1 + c, X2 - h + c + 3, Y1 + c, Ramp(double(c) / h));
        break;
    case pxstSmooth2:
        Fade(h, w, [&](int32_t i, int32_t j, int32_t g) { Canvas->SetPixel(X1 + j, Y1 + i, Grey(g)); });
        break;
    }
}

} // namespace Pxutils
