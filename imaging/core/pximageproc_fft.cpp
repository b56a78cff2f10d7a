// The processing component's entry points to the image Fourier transform.
#include "imaging/core/pxfft.h"
#include "imaging/core/pximageproc.h"
#include "imaging/core/pximageproc_resample.h"

#include <algorithm>

namespace {

// The component's picture, wrapped again when it is a framework bitmap; null when there is none.
TPxBitmap* PictureOf(TPxImageProc& Proc) {
    TPxReSel sel;
    Proc.GetReSel(sel);
    TPxBitmap* b = Proc.GetPxBitmap();
    return b != nullptr && b->GetWidth() > 0 && b->GetHeight() > 0 ? b : nullptr;
}

} // namespace

std::unique_ptr<TPxFtImage> TPxImageProc::FTCreateImage(TPxFtImageType Type, int32_t Width, int32_t Height) {
    TPxBitmap* b = PictureOf(*this);
    if (b == nullptr || b->GetPixelFormat() != px24RGB) return nullptr;
    auto ft = std::make_unique<TPxFtImage>();
    ft->SetOnProgress(GetOnProgress());
    if (Width < 0 && Height < 0) return ft->BuildFT(b, Type) ? std::move(ft) : nullptr;
    int64_t w = Width, h = Height;
    if (w < 0) w = h * b->GetWidth() / b->GetHeight();
    if (h < 0) h = w * b->GetHeight() / b->GetWidth();
    // A size that rounds to nothing has no picture to transform, and one beyond the largest square
    // the transform takes is refused before the picture is stretched to it.
    if (w <= 0 || h <= 0 || std::max(w, h) > Pxfft::MaxSize) return nullptr;
    TPxBitmap stretched;
    stretched.Allocate(int32_t(w), int32_t(h), b->GetPixelFormat());
    Pximageproc::_PxBmpStretchEx(b, &stretched);
    return ft->BuildFT(&stretched, Type) ? std::move(ft) : nullptr;
}

void TPxImageProc::FTConvertFrom(TPxFtImage* Ft) {
    TPxBitmap* b = PictureOf(*this);
    if (b == nullptr || Ft == nullptr || Ft->GetOrgWidth() <= 0 || Ft->GetOrgHeight() <= 0) return;
    Ft->BuildBitmap(b);
    Update();
}

void TPxImageProc::FTDisplayFrom(TPxFtImage* Ft) {
    TPxBitmap* b = PictureOf(*this);
    if (b == nullptr || Ft == nullptr || Ft->GetSize() <= 0) return;
    Ft->GetFTImage(b);
    Update();
}
