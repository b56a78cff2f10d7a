// Kelvor image library: the thumbnail view's storing and loading. A stand-in that stores pictures as
// they come and loads every picture on the window thread.
#include "imaging/views/pxmview_load.h"

#include "imaging/io/pximageio.h"
#include "imaging/views/pxmview.h"
#include "platform/rtl/syncobjs.h"

void TPxImageMView::SetPxBitmapEx(int32_t Index, TPxBaseBitmap* Bitmap) {
    TPxImageInfo* info = GetImageInfo(Index);
    if (info == nullptr || Bitmap == nullptr) return;
    Pxdefs::gThreadCS().Enter();
    if (info->CacheImage != nullptr) FRenderCache->Delete(info->CacheImage);
    info->CacheImage = nullptr;
    if (info->Image != nullptr) FImageStore->Delete(info->Image);
    info->Image = nullptr;
    if (Bitmap->GetPixelFormat() == px1g || Bitmap->GetPixelFormat() == px24RGB) {
        info->Image = FImageStore->AddPxBitmap(Bitmap);
    } else {
        TPxBitmap copy;
        copy.Assign(Bitmap);
        copy.SetPixelFormat(px24RGB);
        info->Image = FImageStore->AddPxBitmap(&copy);
    }
    if (info->Image != nullptr) {
        FImageStore->SetImageOriginalWidth(info->Image, Bitmap->GetWidth());
        FImageStore->SetImageOriginalHeight(info->Image, Bitmap->GetHeight());
    }
    Pxdefs::gThreadCS().Leave();
    if (Index == FView.SelectedItem) {
        FSelectedBitmap = nullptr;
        CallBitmapChangeEvents();
    }
}

void TPxImageMView::SetPxBitmap(int32_t Index, TPxBaseBitmap* Bitmap) {
    SetPxBitmapEx(Index, Bitmap);
    Update();
}

void TPxImageMView::SetImageEx(int32_t Index, TBitmap* Bitmap) {
    if (Bitmap == nullptr) return;
    TPxBitmap px;
    px.EncapsulateTBitmap(Bitmap, false);
    SetPxBitmapEx(Index, &px);
}

void TPxImageMView::SetImage(int32_t Index, TBitmap* Bitmap) {
    SetImageEx(Index, Bitmap);
    Update();
}

void TPxImageMView::SetImageRect(int32_t, TBitmap*, int32_t, int32_t, int32_t, int32_t) {}

bool TPxImageMView::SetImageFromFile(int32_t Index, const AnsiString& FileName) {
    if (GetImageInfo(Index) == nullptr) return false;
    TPxBitmap bitmap;
    TPxImageIO io(nullptr);
    io.SetAttachedPxBitmap(&bitmap);
    bool ok = true;
    try {
        io.LoadFromFile(FileName);
        ok = !io.GetAborting();
    } catch (const Exception&) {
        ok = false;
    }
    if (!ok) DoWrongImage(&bitmap, Index);
    SetPxBitmapEx(Index, &bitmap);
    Update();
    return ok;
}

bool TPxImageMView::SetImageFromStream(int32_t, TStream*) {
    return false;
}

void TPxImageMView::CopyToPxBitmap(int32_t Index, TPxBitmap* Bitmap) {
    TPxImageInfo* info = GetImageInfo(Index);
    if (info == nullptr || Bitmap == nullptr) return;
    if (info->Image == nullptr) ObtainImageNow(Index);
    if (info->Image != nullptr) FImageStore->CopyToPxBitmap(info->Image, Bitmap);
}

TBitmap* TPxImageMView::GetBitmap(int32_t Index) {
    TPxImageInfo* info = GetImageInfo(Index);
    if (info == nullptr) return nullptr;
    if (info->Image == nullptr) ObtainImageNow(Index);
    return info->Image != nullptr ? FImageStore->GetBitmap(info->Image) : nullptr;
}

void TPxImageMView::ReleaseBitmap(int32_t Index) {
    TPxImageInfo* info = GetImageInfo(Index);
    if (info == nullptr || info->Image == nullptr) return;
    FImageStore->ReleaseBitmapByImage(info->Image, true);
    ClearImageCache(Index);
}

TBitmap* TPxImageMView::GetFBitmap() {
    if (FView.SelectedItem < 0) return nullptr;
    if (FSelectedBitmap == nullptr) FSelectedBitmap = GetBitmap(FView.SelectedItem);
    return FSelectedBitmap;
}

void TPxImageMView::PrepareSpaceFor(int32_t Width, int32_t Height, int32_t BitCount, int32_t Count) {
    FImageStore->PrepareSpaceFor(Width, Height, BitCount, Count);
}

void TPxImageMView::SetImageCacheSize(int32_t Value) {
    FStore.ImageCacheSize = Value;
}

void TPxImageMView::ClearImageCache(int32_t Index) {
    TPxImageInfo* info = GetImageInfo(Index);
    if (info == nullptr) return;
    Pxdefs::gThreadCS().Enter();
    if (info->CacheImage != nullptr) FRenderCache->Delete(info->CacheImage);
    info->CacheImage = nullptr;
    Pxdefs::gThreadCS().Leave();
}

void TPxImageMView::ClearCache() {
    for (int32_t i = 0; i < GetImageCount(); ++i)
        ClearImageCache(i);
}

void TPxImageMView::SetEnableImageCaching(bool Value) {
    FStore.EnableImageCaching = Value;
    if (!Value) {
        ClearCache();
        Update();
    }
}

bool TPxImageMView::ObtainImageNow(int32_t Index) {
    TPxImageInfo* info = GetImageInfo(Index);
    if (info == nullptr) return false;
    if (info->ID >= 0 && FOnImageIDRequest) {
        TBitmap* bitmap = nullptr;
        FOnImageIDRequest(this, info->ID, bitmap);
        SetImageEx(Index, bitmap);
        return true;
    }
    if (info->FileName.empty()) return true;
    TPxBitmap bitmap;
    TPxImageIO io(nullptr);
    io.SetAttachedPxBitmap(&bitmap);
    io.SetBackground(info->Background);
    bool ok = true;
    try {
        io.LoadFromFile(info->FileName);
        ok = !io.GetAborting();
    } catch (const Exception&) {
        ok = false;
    }
    if (!ok) DoWrongImage(&bitmap, Index);
    SetPxBitmapEx(Index, &bitmap);
    return ok;
}

bool TPxImageMView::ObtainImageThreaded(int32_t) {
    return false;
}

void TPxImageMView::ClearThreadsAndRequests() {}

void TPxImageMView::DoWrongImage(TPxBitmap* Bitmap, int32_t idx) {
    Bitmap->Allocate(FStore.ThumbWidth, FStore.ThumbHeight, px24RGB);
    Bitmap->Fill(0xFFFFFF);
    if (FOnWrongImage) {
        bool handled = false;
        FOnWrongImage(this, Bitmap, idx, handled);
    }
}

void TPxImageMView::PXMUpdate(TMessage&) {
    InvalidatePictures();
}
