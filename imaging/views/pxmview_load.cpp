// The thumbnail view's storing and loading: the store operations, the synchronous loads, the requests
// for background loads and the results of the pool (see pxmview_load.h).
#include "imaging/views/pxmview_load.h"

#include "imaging/io/pximageio.h"
#include "imaging/views/pxmview.h"
#include "platform/rtl/messages.h"
#include "platform/rtl/syncobjs.h"

#include <algorithm>

namespace {

// Loads a file or a stream with the synchronous loader into Bitmap; false when the reader failed.
bool PxMViewLoadNow(TPxImageIO* IO, TPxBitmap* Bitmap, TColor Background, const TPxThumbStorage& Storage,
                    const AnsiString* FileName, TStream* Stream) {
    Pximagemview::PrepareThumbLoader(IO, Bitmap, Background, Storage);
    try {
        if (FileName != nullptr)
            IO->LoadFromFile(*FileName);
        else
            IO->LoadFromStream(Stream);
    } catch (const Exception&) {
        IO->SetAborting(true);
    }
    const bool ok = !IO->GetAborting();
    IO->SetAttachedPxBitmap(nullptr);
    return ok;
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// The loading side

TPxMViewLoader::TPxMViewLoader(TPxImageMView* View)
    : FView(View), FSyncLoader(std::make_unique<TPxImageIO>(nullptr)),
      FPool(std::make_unique<TPxThumbLoaderPool>(this)) {}

TPxMViewLoader::~TPxMViewLoader() {
    FPool->Shutdown();
}

TPxThumbStorage TPxMViewLoader::Storage() const {
    const TPxMViewStoreOptions& o = FView->GetStoreOptions();
    TPxThumbStorage s;
    s.StoreType = o.StoreType;
    s.ThumbWidth = o.ThumbWidth;
    s.ThumbHeight = o.ThumbHeight;
    s.EnableResamplingOnMinor = o.EnableResamplingOnMinor;
    s.ThumbResampleFilter = o.ThumbResampleFilter;
    return s;
}

bool TPxMViewLoader::TakeFailed(uint64_t Serial) {
    return FFailed.erase(Serial) != 0;
}

bool TPxMViewLoader::ThumbWanted(const TPxThumbRequest& Request) {
    const int32_t idx = FView->IndexOfSerial(Request.Key);
    return idx >= 0 && FView->IsVisible(idx);
}

void TPxMViewLoader::ResultsWaiting() {
    // As an image I/O worker does for a view: the window thread takes the results over when it handles
    // the message.
    if (FView->HandleAllocated()) Windows::PostMessage(FView->GetHandle(), WM_PXVIEWUPDATE, 0, 0);
}

void TPxMViewLoader::ThumbLoaded(TPxThumbLoad& Load) {
    TPxImageMView* v = FView;
    if (Load.Cancelled) {
        // Nothing is stored; the program still hears of it, with no image.
        if (Load.Picture) v->DoWrongImage(Load.Picture.get(), -2);
        return;
    }
    const int32_t idx = v->IndexOfSerial(Load.Request.Key);
    TPxImageInfo* info = v->GetImageInfo(idx);
    // The image is gone, or shows another file now.
    if (info == nullptr || info->FileName != Load.Request.FileName) return;
    if (Load.Failed) {
        FFailed.insert(Load.Request.Key);
        v->InvalidatePictures();
        return;
    }
    // A picture handed over meanwhile stays.
    if (info->Image != nullptr || !Load.Picture) return;
    {
        Pxdefs::TThreadLock lock;
        info->Background = Load.Background;
    }
    v->SetPxBitmapEx(idx, Load.Picture.get());
    if (Load.OriginalWidth > 0 && Load.OriginalHeight > 0) {
        v->SetImageOriginalWidth(idx, Load.OriginalWidth);
        v->SetImageOriginalHeight(idx, Load.OriginalHeight);
    }
    v->InvalidatePictures();
}

// ---------------------------------------------------------------------------------------------------
// Storing

void TPxImageMView::SetPxBitmapEx(int32_t Index, TPxBaseBitmap* Bitmap) {
    TPxImageInfo* info = GetImageInfo(Index);
    if (info == nullptr || Bitmap == nullptr) return;
    const int32_t w = Bitmap->GetWidth(), h = Bitmap->GetHeight();
    // Reduced (or converted to a depth the store holds) outside the lock.
    std::unique_ptr<TPxBitmap> reduced = Pximagemview::ReduceToThumb(Bitmap, FLoader->Storage());
    TPxBaseBitmap* store = reduced ? static_cast<TPxBaseBitmap*>(reduced.get()) : Bitmap;
    if (store->GetPixelFormat() != px1g && store->GetPixelFormat() != px24RGB) {
        auto copy = std::make_unique<TPxBitmap>();
        copy->Assign(store);
        copy->ConvertToPixelFormat(px24RGB);
        reduced = std::move(copy);
        store = reduced.get();
    }
    {
        Pxdefs::TThreadLock lock;
        if (info->CacheImage != nullptr) FRenderCache->Delete(info->CacheImage);
        info->CacheImage = nullptr;
        if (info->Image != nullptr) FImageStore->Delete(info->Image);
        info->Image = FImageStore->AddPxBitmap(store);
        if (info->Image != nullptr) {
            FImageStore->SetImageOriginalWidth(info->Image, w);
            FImageStore->SetImageOriginalHeight(info->Image, h);
        }
    }
    if (Index == FParts.State().SelectedItem) {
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

void TPxImageMView::SetImageRect(int32_t Index, TBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2,
                                 int32_t y2) {
    TPxImageInfo* info = GetImageInfo(Index);
    if (info == nullptr || Bitmap == nullptr || Bitmap->GetWidth() <= 0 || Bitmap->GetHeight() <= 0) return;
    // Each corner inside the bitmap, at both ends.
    const int32_t lastX = Bitmap->GetWidth() - 1, lastY = Bitmap->GetHeight() - 1;
    x1 = std::clamp(x1, 0, lastX);
    x2 = std::clamp(x2, 0, lastX);
    y1 = std::clamp(y1, 0, lastY);
    y2 = std::clamp(y2, 0, lastY);
    if (x2 < x1 || y2 < y1) return;
    {
        Pxdefs::TThreadLock lock;
        PPxVirtualImageInfo image = FImageStore->AddBitmapRect(Bitmap, x1, y1, x2 - x1 + 1, y2 - y1 + 1);
        if (image == nullptr) return;
        if (info->CacheImage != nullptr) FRenderCache->Delete(info->CacheImage);
        info->CacheImage = nullptr;
        if (info->Image != nullptr) FImageStore->Delete(info->Image);
        info->Image = image;
        FImageStore->SetImageOriginalWidth(image, Bitmap->GetWidth());
        FImageStore->SetImageOriginalHeight(image, Bitmap->GetHeight());
    }
    if (Index == FParts.State().SelectedItem) {
        FSelectedBitmap = nullptr;
        CallBitmapChangeEvents();
    }
    Update();
}

bool TPxImageMView::LoadNowAndStore(int32_t Index, const AnsiString* FileName, TStream* Stream) {
    TPxImageInfo* info = GetImageInfo(Index);
    TPxBitmap bitmap;
    TPxImageIO* io = FLoader->GetSyncLoader();
    io->SetOnProgress(FParts.Events().OnIOProgress.Get());
    const bool ok = PxMViewLoadNow(io, &bitmap, info->Background, FLoader->Storage(), FileName, Stream);
    if (!ok) DoWrongImage(&bitmap, Index);
    // A handler may have changed the list.
    if (GetImageInfo(Index) != info) return ok;
    {
        Pxdefs::TThreadLock lock;
        info->Background = io->GetBackground();
    }
    SetPxBitmapEx(Index, &bitmap);
    return ok;
}

bool TPxImageMView::SetImageFromFile(int32_t Index, const AnsiString& FileName) {
    if (GetImageInfo(Index) == nullptr) return false;
    const bool ok = LoadNowAndStore(Index, &FileName, nullptr);
    Update();
    return ok;
}

bool TPxImageMView::SetImageFromStream(int32_t Index, TStream* Stream) {
    if (GetImageInfo(Index) == nullptr || Stream == nullptr) return false;
    const bool ok = LoadNowAndStore(Index, nullptr, Stream);
    Update();
    return ok;
}

void TPxImageMView::CopyToPxBitmap(int32_t Index, TPxBitmap* Bitmap) {
    TPxImageInfo* info = GetImageInfo(Index);
    if (info == nullptr || Bitmap == nullptr) return;
    if (info->Image == nullptr) ObtainImageNow(Index);
    // The program's handler may have changed the list.
    if (GetImageInfo(Index) != info) return;
    Pxdefs::TThreadLock lock;
    if (info->Image != nullptr) FImageStore->CopyToPxBitmap(info->Image, Bitmap);
}

TBitmap* TPxImageMView::GetBitmap(int32_t Index) {
    TPxImageInfo* info = GetImageInfo(Index);
    if (info == nullptr) return nullptr;
    if (info->Image == nullptr) ObtainImageNow(Index);
    if (GetImageInfo(Index) != info) return nullptr;
    Pxdefs::TThreadLock lock;
    return info->Image != nullptr ? FImageStore->GetBitmap(info->Image) : nullptr;
}

void TPxImageMView::ReleaseBitmap(int32_t Index) {
    TPxImageInfo* info = GetImageInfo(Index);
    if (info == nullptr || info->Image == nullptr) return;
    {
        Pxdefs::TThreadLock lock;
        FImageStore->ReleaseBitmapByImage(info->Image, true);
    }
    if (Index == FParts.State().SelectedItem) FSelectedBitmap = nullptr;
    ClearImageCache(Index);
}

TBitmap* TPxImageMView::GetFBitmap() {
    if (FParts.State().SelectedItem < 0) return nullptr;
    if (FSelectedBitmap == nullptr) FSelectedBitmap = GetBitmap(FParts.State().SelectedItem);
    return FSelectedBitmap;
}

void TPxImageMView::PrepareSpaceFor(int32_t Width, int32_t Height, int32_t BitCount, int32_t Count) {
    Pxdefs::TThreadLock lock;
    FImageStore->PrepareSpaceFor(Width, Height, BitCount, Count);
}

void TPxImageMView::SetImageCacheSize(int32_t Value) {
    // Applied to the store even when unchanged (a store made anew takes the limit again).
    FParts.Mutate("SetImageCacheSize", pcNone, [&](auto& parts) {
        parts.Options.Store.ImageCacheSize = Value;
        Pxdefs::TThreadLock lock;
        FImageStore->SetMappedLimit(Value);
    });
}

void TPxImageMView::ClearImageCache(int32_t Index) {
    TPxImageInfo* info = GetImageInfo(Index);
    if (info == nullptr) return;
    Pxdefs::TThreadLock lock;
    if (info->CacheImage != nullptr) FRenderCache->Delete(info->CacheImage);
    info->CacheImage = nullptr;
}

void TPxImageMView::ClearCache() {
    for (int32_t i = 0; i < GetImageCount(); ++i)
        ClearImageCache(i);
}

void TPxImageMView::SetEnableImageCaching(bool Value) {
    FParts.Set(KELVOR_PART(Options.Store.EnableImageCaching), Value, "SetEnableImageCaching", [&] {
        if (!Value) {
            ClearCache();
            Update();
        }
    });
}

// ---------------------------------------------------------------------------------------------------
// Loading

bool TPxImageMView::ObtainImageNow(int32_t Index) {
    TPxImageInfo* info = GetImageInfo(Index);
    if (info == nullptr) return false;
    if (info->ID >= 0 && FParts.Events().OnImageIDRequest) {
        // Fired with no lock held: the handler may do anything, this view's lists included.
        TBitmap* bitmap = nullptr;
        FParts.Fire(FParts.Events().OnImageIDRequest, "OnImageIDRequest", this, info->ID, bitmap);
        if (GetImageInfo(Index) == info) SetImageEx(Index, bitmap);
        return true;
    }
    if (info->FileName.empty()) return true;
    // The name is read once: a progress handler may change the record while the file loads.
    const AnsiString name = info->FileName;
    return LoadNowAndStore(Index, &name, nullptr);
}

bool TPxImageMView::ObtainImageThreaded(int32_t Index) {
    TPxImageInfo* info = GetImageInfo(Index);
    // Without loaders (a pool size of 0 or below) every picture is loaded by the caller.
    if (info == nullptr || FParts.Options().Store.ThreadPoolSize <= 0) return false;
    TPxThumbLoaderPool& pool = FLoader->GetPool();
    {
        Pxdefs::TThreadLock lock;
        if (info->Image != nullptr) return true;
    }
    // Requests and loads of cells that left the view go.
    pool.Purge();
    if (pool.IsPending(info->Serial)) return true;
    if ((info->ID >= 0 && FParts.Events().OnImageIDRequest) || info->FileName.empty()) return false;
    // A background load of it failed: the caller loads it now and meets the failure itself.
    if (FLoader->TakeFailed(info->Serial)) return false;
    pool.SetPoolSize(FParts.Options().Store.ThreadPoolSize);
    pool.SetStorage(FLoader->Storage());
    TPxThumbRequest r;
    r.Key = info->Serial;
    r.Index = Index;
    r.FileName = info->FileName;
    r.Background = info->Background;
    pool.Enqueue(std::move(r));
    return true;
}

void TPxImageMView::ClearThreadsAndRequests() {
    if (FLoader) FLoader->GetPool().ClearThreadsAndRequests();
}

void TPxImageMView::DoWrongImage(TPxBitmap* Bitmap, int32_t idx) {
    if (Bitmap == nullptr) return;
    if (FParts.Events().OnWrongImage) {
        Bitmap->Allocate(FParts.Options().Store.ThumbWidth, FParts.Options().Store.ThumbHeight, px24RGB);
        bool handled = false;
        FParts.Fire(FParts.Events().OnWrongImage, "OnWrongImage", this, Bitmap, idx, handled);
        if (handled) return;
    }
    Pximagemview::DrawMissingPicture(Bitmap, FParts.Options().Store.ThumbWidth,
                                     FParts.Options().Store.ThumbHeight);
}

void TPxImageMView::PXMUpdate(TMessage&) {
    // What the loaders finished: stored here, on the window thread, with the events it fires.
    if (FLoader) FLoader->GetPool().DeliverResults();
}
