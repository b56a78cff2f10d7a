// The processing component's entry points to the image Fourier transform.
#include "imaging/core/pxfft.h"
#include "imaging/core/pximageproc.h"
#include "imaging/core/pximageproc_resample.h"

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
    if (Width < 0) Width = int32_t(int64_t(Height) * b->GetWidth() / b->GetHeight());
    if (Height < 0) Height = int32_t(int64_t(Width) * b->GetHeight() / b->GetWidth());
    // A size that rounds to nothing has no picture to transform.
    if (Width <= 0 || Height <= 0) return nullptr;
    TPxBitmap stretched;
    stretched.Allocate(Width, Height, b->GetPixelFormat());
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
