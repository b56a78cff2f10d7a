// The thumbnail view's loader pool and starter thread, the reduction of loaded pictures and the picture
// of an image that cannot be loaded.
#include "imaging/views/pxmview_loadpool.h"

#include "imaging/core/pximageproc_resample.h"
#include "imaging/core/pxutils.h"
#include "platform/gui/debuglog.h"
#include "platform/gui/graphics.h"

#include <algorithm>
#include <cmath>

namespace Pximagemview {

TPxThumbSize ThumbSizeFor(int32_t W, int32_t H, const TPxThumbStorage& Storage) {
    const int32_t tw = Storage.ThumbWidth, th = Storage.ThumbHeight;
    if (Storage.StoreType == pxtNormal) return {W, H};
    if (!Storage.EnableResamplingOnMinor && W <= tw && H <= th) return {W, H};
    if (W <= 0 || H <= 0) return {tw, th};
    const double f = std::min(double(th) / double(H), double(tw) / double(W));
    return {std::max<int32_t>(1, int32_t(std::trunc(W * f))),
            std::max<int32_t>(1, int32_t(std::trunc(H * f)))};
}

std::unique_ptr<TPxBitmap> ReduceToThumb(TPxBaseBitmap* Source, const TPxThumbStorage& Storage) {
    if (Source == nullptr) return nullptr;
    const int32_t w = Source->GetWidth(), h = Source->GetHeight();
    const TPxThumbSize size = ThumbSizeFor(w, h, Storage);
    if (size.Width == w && size.Height == h) return nullptr;
    if (size.Width <= 0 || size.Height <= 0) return nullptr;
    auto dest = std::make_unique<TPxBitmap>();
    dest->Allocate(size.Width, size.Height, px24RGB);
    if (w <= 0 || h <= 0) {
        // Nothing to scale: the cell-sized picture stays as allocated.
        return dest;
    }
    // The resamplers take 1-bit and 24-bit pictures; anything else goes through a 24-bit copy.
    std::unique_ptr<TPxBitmap> converted;
    TPxBaseBitmap* src = Source;
    const TPxPixelFormat format = Source->GetPixelFormat();
    if (format != px1g && format != px24RGB) {
        converted = std::make_unique<TPxBitmap>();
        converted->Assign(Source);
        converted->ConvertToPixelFormat(px24RGB);
        src = converted.get();
    }
    if (src->GetPixelFormat() == px1g)
        Pximageproc::_SubResample1bitFilteredEx(src, 0, 0, w - 1, h - 1, dest.get());
    else if (Storage.ThumbResampleFilter == rfNone)
        Pximageproc::_PxBmpStretchEx(src, dest.get());
    else
        Pximageproc::_ResampleEx(src, dest.get(), Storage.ThumbResampleFilter);
    return dest;
}

void PrepareThumbLoader(TPxImageIO* IO, TPxBitmap* Target, TColor Background,
                        const TPxThumbStorage& Storage) {
    IO->SetBackground(Background);
    IO->SetAttachedPxBitmap(Target);
    TIOParamsVals* p = IO->GetParams();
    if (Storage.StoreType == pxtThumb) {
        p->JPEG_Scale = ioJPEG_AUTOCALC;
        p->Width = Storage.ThumbWidth;
        p->Height = Storage.ThumbHeight;
    } else {
        p->JPEG_Scale = ioJPEG_FULLSIZE;
    }
}

TPxThumbSize LoadedSourceSize(const TIOParamsVals& Params) {
    if (Params.FileType == ioJPEG) return {Params.JPEG_OriginalWidth, Params.JPEG_OriginalHeight};
    return {Params.Width, Params.Height};
}

void DrawMissingPicture(TPxBitmap* Bitmap, int32_t Width, int32_t Height) {
    if (Bitmap == nullptr) return;
    TPxDibbitmap dib;
    dib.AllocateBits(std::max(1, Width), std::max(1, Height), 24);
    if (dib.GetHDC() == nullptr) {
        Bitmap->Allocate(std::max(1, Width), std::max(1, Height), px24RGB);
        Bitmap->Fill(int32_t(clWhite));
        return;
    }
    const int32_t w = dib.GetWidth(), h = dib.GetHeight();
    {
        TCanvas c;
        c.SetHandle(dib.GetHDC());
        c.GetBrush()->SetColor(clWhite);
        c.GetBrush()->SetStyle(bsSolid);
        c.FillRect(TRect{0, 0, w, h});
        c.GetFont()->SetName("Arial");
        c.GetFont()->SetStyle(TFontStyles() + fsBold);
        c.GetFont()->SetSize(Height);
        c.GetBrush()->SetStyle(bsClear);
        const int32_t tw = c.TextWidth("?"), th = c.TextHeight("?");
        const int32_t x = (w - tw) / 2, y = (h - th) / 2;
        c.GetFont()->SetColor(TColor(0x808080));
        c.TextOut(x + 3, y + 3, "?");
        c.GetFont()->SetColor(TColor(0xFF0000));
        c.TextOut(x, y, "?");
        c.SetHandle(nullptr);
    }
    Bitmap->CopyFromTDibBitmap(&dib);
}

} // namespace Pximagemview

// ---------------------------------------------------------------------------------------------------
// The starter

TPxStarter::TPxStarter(std::function<void()> Pass) : TThread(true), FPass(std::move(Pass)) {}

TPxStarter::~TPxStarter() {
    // Execute runs the pass, which uses the pool: stop it before the derived part goes.
    if (Started() && !Finished()) {
        Terminate();
        Resume();
        WaitFor();
    }
}

void TPxStarter::Execute() {
    while (!Terminated()) {
        FPass();
        if (Terminated()) break;
        // Whoever adds a request or frees a slot after the pass looked resumes the thread; a resume
        // given before this point is kept, so the sleep ends at once then.
        Suspend();
    }
}

// ---------------------------------------------------------------------------------------------------
// The pool

struct TPxThumbLoaderPool::TLoader {
    TPxThumbRequest Request;
    TPxThumbStorage Storage;
    // Guarded by the pool's lock.
    TLoaderState State = lsLoading;
    std::unique_ptr<TPxBitmap> Bitmap;
    // Freed first (declared last): freeing the component waits for its worker to end.
    std::unique_ptr<TPxImageIO> IO;
    ~TLoader() {
        IO.reset();
        Bitmap.reset();
    }
};

TPxThumbLoaderPool::TPxThumbLoaderPool(TPxThumbLoaderClient* Client)
    : FClient(Client), FAlive(std::make_shared<bool>(true)) {
    FStarter = std::make_unique<TPxStarter>([this] { DispatchPass(); });
    FStarter->Start();
}

TPxThumbLoaderPool::~TPxThumbLoaderPool() {
    Shutdown();
    *FAlive = false;
    FStarter.reset();
}

int32_t TPxThumbLoaderPool::GetPoolSize() const {
    std::lock_guard<std::mutex> g(FLock);
    return FPoolSize;
}

void TPxThumbLoaderPool::SetPoolSize(int32_t Value) {
    {
        std::lock_guard<std::mutex> g(FLock);
        if (Value == FPoolSize) return;
        FPoolSize = Value;
    }
    WakeStarter();
}

TPxThumbStorage TPxThumbLoaderPool::GetStorage() const {
    std::lock_guard<std::mutex> g(FLock);
    return FStorage;
}

void TPxThumbLoaderPool::SetStorage(const TPxThumbStorage& Value) {
    std::lock_guard<std::mutex> g(FLock);
    FStorage = Value;
}

bool TPxThumbLoaderPool::IsPending(uint64_t Key) const {
    std::lock_guard<std::mutex> g(FLock);
    return PendingLocked(Key);
}

bool TPxThumbLoaderPool::PendingLocked(uint64_t Key) const {
    for (const TPxThumbRequest& r : FQueue)
        if (r.Key == Key) return true;
    for (const auto& l : FLoaders)
        if (l->State == lsLoading && l->Request.Key == Key) return true;
    // A load that ended and waits for the window thread is still on its way: asking again would load
    // the file twice.
    for (const TPxThumbLoad& r : FResults)
        if (!r.Cancelled && r.Request.Key == Key) return true;
    return false;
}

void TPxThumbLoaderPool::Enqueue(TPxThumbRequest Request) {
    {
        std::lock_guard<std::mutex> g(FLock);
        if (FShutDown || PendingLocked(Request.Key)) return;
        FQueue.push_back(std::move(Request));
    }
    WakeStarter();
}

void TPxThumbLoaderPool::Purge() {
    // The client is asked outside the lock; what it says is applied to what is still there.
    std::vector<TPxThumbRequest> asked;
    {
        std::lock_guard<std::mutex> g(FLock);
        if (FShutDown) return;
        asked = FQueue;
        for (const auto& l : FLoaders)
            if (l->State == lsLoading) asked.push_back(l->Request);
    }
    std::vector<uint64_t> unwanted;
    for (const TPxThumbRequest& r : asked)
        if (FClient == nullptr || !FClient->ThumbWanted(r)) unwanted.push_back(r.Key);
    if (unwanted.empty()) return;
    auto isUnwanted = [&](uint64_t Key) {
        return std::find(unwanted.begin(), unwanted.end(), Key) != unwanted.end();
    };
    bool cancelled = false;
    {
        std::lock_guard<std::mutex> g(FLock);
        std::erase_if(FQueue, [&](const TPxThumbRequest& r) { return isUnwanted(r.Key); });
        for (const auto& l : FLoaders)
            if (l->State == lsLoading && isUnwanted(l->Request.Key)) {
                l->State = lsCancelled;
                l->IO->SetAborting(true);
                cancelled = true;
            }
    }
    // A reader that waits for the abort sees it now.
    if (cancelled) Thread::AnnounceProgress();
    WakeStarter();
}

void TPxThumbLoaderPool::ClearThreadsAndRequests() {
    std::vector<std::unique_ptr<TLoader>> finished;
    {
        std::unique_lock<std::mutex> g(FLock);
        FQueue.clear();
        for (const auto& l : FLoaders)
            if (l->State == lsLoading) {
                l->State = lsCancelled;
                l->IO->SetAborting(true);
            }
        Thread::AnnounceProgress();
        // The loads end on their workers, which never wait for this thread.
        FLoadEnded.wait(g, [this] { return FRunning == 0; });
        finished = TakeFinished();
    }
    // Freed outside the lock: freeing a component joins its worker.
    finished.clear();
}

void TPxThumbLoaderPool::Shutdown() {
    {
        std::lock_guard<std::mutex> g(FLock);
        if (FShutDown) return;
        FShutDown = true;
        FQueue.clear();
        for (const auto& l : FLoaders)
            if (l->State == lsLoading) {
                l->State = lsCancelled;
                l->IO->SetAborting(true);
            }
    }
    Thread::AnnounceProgress();
    // The starter first, so that it starts nothing more; it finishes the pass it is in.
    FStarter->Terminate();
    FStarter->Resume();
    FStarter->WaitFor();
    std::vector<std::unique_ptr<TLoader>> loaders;
    {
        std::unique_lock<std::mutex> g(FLock);
        FLoadEnded.wait(g, [this] { return FRunning == 0; });
        loaders.swap(FLoaders);
        FResults.clear();
    }
    loaders.clear();
}

bool TPxThumbLoaderPool::DispatchPass() {
    std::vector<std::unique_ptr<TLoader>> finished;
    std::vector<TLoader*> starting;
    {
        std::lock_guard<std::mutex> g(FLock);
        finished = TakeFinished();
        while (!FShutDown && !FQueue.empty() && int32_t(FLoaders.size()) < FPoolSize) {
            auto l = std::make_unique<TLoader>();
            l->Request = std::move(FQueue.front());
            FQueue.erase(FQueue.begin());
            l->Storage = FStorage;
            l->Bitmap = std::make_unique<TPxBitmap>();
            l->IO = std::make_unique<TPxImageIO>(nullptr);
            Pximagemview::PrepareThumbLoader(l->IO.get(), l->Bitmap.get(), l->Request.Background, l->Storage);
            TLoader* raw = l.get();
            l->IO->SetOnFinishWork([this, raw](TObject*) { ThreadFinish(raw); });
            l->IO->SetAsyncMode(true);
            ++FRunning;
            ++FStarted;
            FMostRunning = std::max(FMostRunning, FRunning);
            starting.push_back(raw);
            FLoaders.push_back(std::move(l));
        }
    }
    finished.clear();
    // Outside the lock: a load that fails at once (no such format) ends on this thread.
    for (TLoader* l : starting) {
        try {
            l->IO->LoadFromFile(l->Request.FileName);
        } catch (...) {
            // A load that could not even start (no worker thread) ends here as a failure.
            l->IO->SetAborting(true);
            bool ended;
            {
                std::lock_guard<std::mutex> g(FLock);
                ended = l->State == lsFinished;
            }
            if (!ended) ThreadFinish(l);
        }
    }
    return !starting.empty();
}

std::vector<std::unique_ptr<TPxThumbLoaderPool::TLoader>> TPxThumbLoaderPool::TakeFinished() {
    std::vector<std::unique_ptr<TLoader>> r;
    for (auto& l : FLoaders)
        if (l->State == lsFinished) r.push_back(std::move(l));
    std::erase(FLoaders, nullptr);
    return r;
}

void TPxThumbLoaderPool::ThreadFinish(TLoader* Loader) {
    TPxThumbLoad r;
    TPxImageIO* io = Loader->IO.get();
    {
        std::lock_guard<std::mutex> g(FLock);
        r.Request = Loader->Request;
        r.Cancelled = Loader->State == lsCancelled;
    }
    r.Failed = !r.Cancelled && io->GetAborting();
    if (r.Cancelled || r.Failed) Debuglog::Line("kelvor.imaging.thumbs", "Aborting " + r.Request.FileName);
    // Nothing below touches the view: the picture, its parameters and size go to the window thread.
    try {
        r.Picture = std::make_unique<TPxBitmap>();
        Loader->Bitmap->SwitchTo(r.Picture.get());
        r.Params = std::make_unique<TIOParamsVals>(nullptr);
        r.Params->Assign(io->GetParams());
        r.Background = io->GetBackground();
        const Pximagemview::TPxThumbSize source = Pximagemview::LoadedSourceSize(*r.Params);
        r.OriginalWidth = source.Width;
        r.OriginalHeight = source.Height;
        if (!r.Cancelled && !r.Failed)
            if (auto reduced = Pximagemview::ReduceToThumb(r.Picture.get(), Loader->Storage))
                r.Picture = std::move(reduced);
    } catch (...) {
        // Out of memory while copying or reducing: as a picture that cannot be loaded.
        r.Failed = !r.Cancelled;
    }
    bool tell = false;
    {
        std::lock_guard<std::mutex> g(FLock);
        Loader->State = lsFinished;
        --FRunning;
        if (!FShutDown) {
            FResults.push_back(std::move(r));
            tell = true;
            // The starter may fill the slot now; this worker's component is freed after it has ended.
            FStarter->Resume();
        }
        FLoadEnded.notify_all();
    }
    // A shutdown waits for this worker before its client goes, so the client is still there.
    if (tell && FClient != nullptr) FClient->ResultsWaiting();
    Thread::AnnounceProgress();
}

void TPxThumbLoaderPool::DeliverResults() {
    std::vector<TPxThumbLoad> got;
    {
        std::lock_guard<std::mutex> g(FLock);
        if (FShutDown) {
            FResults.clear();
            return;
        }
        got.swap(FResults);
    }
    // A handler may clear, shut down or free the pool (by freeing its view): look after each one.
    std::shared_ptr<bool> alive = FAlive;
    for (TPxThumbLoad& r : got) {
        if (!*alive) return;
        {
            std::lock_guard<std::mutex> g(FLock);
            if (FShutDown) return;
        }
        if (FClient != nullptr) FClient->ThumbLoaded(r);
    }
}

void TPxThumbLoaderPool::WakeStarter() {
    std::lock_guard<std::mutex> g(FLock);
    if (!FShutDown) FStarter->Resume();
}

int32_t TPxThumbLoaderPool::GetQueueCount() const {
    std::lock_guard<std::mutex> g(FLock);
    return int32_t(FQueue.size());
}

int32_t TPxThumbLoaderPool::GetLoaderCount() const {
    std::lock_guard<std::mutex> g(FLock);
    return int32_t(FLoaders.size());
}

int32_t TPxThumbLoaderPool::GetRunningCount() const {
    std::lock_guard<std::mutex> g(FLock);
    return FRunning;
}

int32_t TPxThumbLoaderPool::GetMostRunning() const {
    std::lock_guard<std::mutex> g(FLock);
    return FMostRunning;
}

int32_t TPxThumbLoaderPool::GetResultCount() const {
    std::lock_guard<std::mutex> g(FLock);
    return int32_t(FResults.size());
}

int32_t TPxThumbLoaderPool::GetStartedCount() const {
    std::lock_guard<std::mutex> g(FLock);
    return FStarted;
}
