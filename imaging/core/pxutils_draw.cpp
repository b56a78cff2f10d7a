// Drop shadows that the image views draw beside a picture, and raised or sunken frames.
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

// A shadow along one side of an image: Across runs away from the image (A1 .. A2, the shadow's depth
// A2 - A1 + 1), Along beside it (B1 .. B2). Transposed puts Across on the canvas's y axis and Along on
// its x axis (a shadow below the image); otherwise Across is x (a shadow to the right).
void Shadow(TCanvas* Canvas, int32_t A1, int32_t B1, int32_t A2, int32_t B2, TPxShadowType ShadowType,
            bool Transposed) {
    if (Canvas == nullptr) return;
    const int32_t depth = A2 - A1 + 1, length = B2 - B1 + 1;
    const auto point = [Transposed](int32_t A, int32_t B) {
        return Transposed ? TPoint{B, A} : TPoint{A, B};
    };
    switch (ShadowType) {
    case pxstNone:
        break;
    case pxstSolid: {
        const TPoint from = point(A1, B1 + depth), to = point(A2, B2 + 1);
        Canvas->FillRect(TRect{from.X, from.Y, to.X, to.Y});
        break;
    }
    case pxstSmooth1:
        SolidPen(Canvas);
        for (int32_t c = 0; c < depth; ++c) {
            const TPoint from = point(A1 + c, B1 + depth), to = point(A1 + c, B2 - depth + c + 3);
            Line(Canvas, from.X, from.Y, to.X, to.Y, Ramp(double(c) / depth));
        }
        break;
    case pxstSmooth2:
        Fade(depth, length, [&](int32_t i, int32_t j, int32_t g) {
            const TPoint p = point(A1 + i, B1 + j);
            Canvas->SetPixel(p.X, p.Y, Grey(g));
        });
        break;
    }
}

} // namespace

void PxRightShadow(TCanvas* Canvas, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2,
                   TPxShadowType ShadowType) {
    Shadow(Canvas, X1, Y1, X2, Y2, ShadowType, false);
}

void PxBottomShadow(TCanvas* Canvas, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2,
                    TPxShadowType ShadowType) {
    Shadow(Canvas, Y1, X1, Y2, X2, ShadowType, true);
}

void PxDraw3DRect(TCanvas* Canvas, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TColor Light,
                  TColor Dark) {
    SolidPen(Canvas);
    Canvas->GetPen()->SetColor(Light);
    Canvas->MoveTo(X1, Y2);
    Canvas->LineTo(X1, Y1);
    Canvas->LineTo(X2, Y1);
    Canvas->GetPen()->SetColor(Dark);
    Canvas->MoveTo(X1, Y2);
    Canvas->LineTo(X2, Y2);
    Canvas->LineTo(X2, Y1);
}

} // namespace Pxutils
