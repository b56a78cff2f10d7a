// Kelvor image library: loading the pictures of a thumbnail view in the background, and the rules by
// which a loaded picture is stored.
//
// A thumbnail view gets the picture of an image only when its cell is about to be shown. The current
// image is loaded at once on the window thread; every other file is queued with a loader pool
// (TPxThumbLoaderPool). The pool's starter thread (TPxStarter) takes the queued requests, oldest first,
// and hands each to an image I/O component of its own in asynchronous mode, at most PoolSize of them at
// a time. A finished load is reduced to thumbnail size on the loader's worker thread and handed over as
// the image I/O component's workers hand a view its picture: the worker leaves the result with the pool
// and tells the client, which wakes the window thread (the view posts itself its update message); the
// window thread takes the results over, and only then does the view store the picture, repaint, or
// fire OnWrongImage. So neither the starter nor a worker
// ever touches the view, its image store or its records, and the view's events fire on the window
// thread outside every lock.
//
// Requests and loads whose cells leave the view are dropped: a queued request leaves the queue, a
// running load is cancelled (its component's Aborting is set so that the reader stops early) and its
// result comes back marked Cancelled, so that nothing of it is stored.
//
// The pool knows nothing of the view: it asks its client (TPxThumbLoaderClient) whether a request is
// still wanted and hands it what the loads give.
#pragma once

#include "imaging/io/pximageio.h"
#include "imaging/views/pxmview.h"
#include "platform/rtl/thread.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class TPxBaseBitmap;
class TPxBitmap;

// What decides how a loaded picture is prepared and reduced.
struct TPxThumbStorage {
    TPxStoreType StoreType = pxtNormal;
    int32_t ThumbWidth = 100;
    int32_t ThumbHeight = 100;
    // Pictures smaller than the cell are enlarged to it too.
    bool EnableResamplingOnMinor = true;
    // rfNone: a plain nearest-pixel stretch.
    TResampleFilter ThumbResampleFilter = rfFastLinear;
    bool operator==(const TPxThumbStorage&) const = default;
};

namespace Pximagemview {

// The size a W x H picture is stored at: the fitted size (the largest that keeps the aspect and fits
// the cell, each side at least 1; the cell size for an empty picture), or W x H when the picture is
// stored unchanged.
struct TPxThumbSize {
    int32_t Width = 0;
    int32_t Height = 0;
    bool operator==(const TPxThumbSize&) const = default;
};
TPxThumbSize ThumbSizeFor(int32_t W, int32_t H, const TPxThumbStorage& Storage);

// The picture to store for Source: a new 24-bit picture of the fitted size (1-bit pictures by area
// averaging into grey, others with the storage's filter), or null when Source is stored as it is.
// Pixel formats other than px1g and px24RGB are converted to px24RGB first.
std::unique_ptr<TPxBitmap> ReduceToThumb(TPxBaseBitmap* Source, const TPxThumbStorage& Storage);

// Prepares a loader for one image: its background, its target bitmap, and the JPEG scale (the reduced
// decode that still covers the cell under pxtThumb, the full size under pxtNormal).
void PrepareThumbLoader(TPxImageIO* IO, TPxBitmap* Target, TColor Background, const TPxThumbStorage& Storage);

// The size of the source picture that a load read: the JPEG reader reports the file's own size apart
// from the (reduced) size it decoded.
TPxThumbSize LoadedSourceSize(const TIOParamsVals& Params);

// The picture of an image that cannot be loaded: a white Width x Height 24-bit picture with a bold "?"
// of Height points in the default sans face, drawn in grey ($808080) three pixels right of and below
// its centred place, then in blue at that place.
void DrawMissingPicture(TPxBitmap* Bitmap, int32_t Width, int32_t Height);

} // namespace Pximagemview

// One picture the view wants loaded in the background. Key identifies the image to the client (its
// index may change while the load runs); Index is where it stood when it was asked for.
struct TPxThumbRequest {
    uint64_t Key = 0;
    int32_t Index = -1;
    AnsiString FileName;
    TColor Background = 0;
};

// What a background load gives the window thread.
struct TPxThumbLoad {
    TPxThumbRequest Request;
    // The load was dropped because its cell left the view or the pool was cleared: store nothing.
    bool Cancelled = false;
    // The reader failed (or raised): Picture holds whatever it left.
    bool Failed = false;
    // The picture to store (already reduced as the storage says) when the load succeeded.
    std::unique_ptr<TPxBitmap> Picture;
    // The loader's parameters and background after the load.
    std::unique_ptr<TIOParamsVals> Params;
    TColor Background = 0;
    // The size of the source picture (see LoadedSourceSize).
    int32_t OriginalWidth = 0;
    int32_t OriginalHeight = 0;
};

// Where the pool's results go. Never called under a lock of the pool.
class TPxThumbLoaderClient {
public:
    virtual ~TPxThumbLoaderClient() = default;
    // Window thread: whether a queued or running request is still wanted (its cell is visible).
    virtual bool ThumbWanted(const TPxThumbRequest& Request) = 0;
    // A loader's worker thread: a result waits; arrange for DeliverResults to run on the window
    // thread. Must not wait for the window thread.
    virtual void ResultsWaiting() = 0;
    // Window thread, from DeliverResults: a background load has ended (loaded, failed or cancelled).
    virtual void ThumbLoaded(TPxThumbLoad& Load) = 0;
};

// The pool's starter thread: runs the pool's dispatch pass (queued requests to loaders while the pool
// has room), and sleeps otherwise; whoever queues a request or ends a load wakes it (a wake-up given
// while it is still looking is kept, so none is lost).
class TPxStarter : public TThread {
public:
    explicit TPxStarter(std::function<void()> Pass);
    ~TPxStarter() override;
    AnsiString ClassName() const override { return "TPxStarter"; }

protected:
    void Execute() override;

private:
    std::function<void()> FPass;
};

class TPxThumbLoaderPool {
public:
    // The client must outlive the pool, or shut it down first.
    explicit TPxThumbLoaderPool(TPxThumbLoaderClient* Client);
    // Shutdown.
    ~TPxThumbLoaderPool();
    TPxThumbLoaderPool(const TPxThumbLoaderPool&) = delete;
    TPxThumbLoaderPool& operator=(const TPxThumbLoaderPool&) = delete;

    // ---- Settings (window thread; they apply to the loads started after the change) ----
    // The most loads that run at once; 0 and below start none (requests then wait).
    int32_t GetPoolSize() const;
    void SetPoolSize(int32_t Value);
    TPxThumbStorage GetStorage() const;
    void SetStorage(const TPxThumbStorage& Value);

    // ---- Requests (window thread) ----
    // Whether a request for the key is queued, its load is running, or its result waits for the window
    // thread.
    bool IsPending(uint64_t Key) const;
    // Queues a request (nothing when one for the key is pending) and wakes the starter.
    void Enqueue(TPxThumbRequest Request);
    // Drops the queued requests and cancels the running loads that the client no longer wants.
    void Purge();
    // Drops every queued request, cancels every running load and waits until their workers have
    // ended. The results of the cancelled loads still come to the client, marked Cancelled.
    void ClearThreadsAndRequests();
    // Stops everything for good: the starter first, then every loader, cancelled and joined. Results
    // not yet handed over are dropped and none reach the client after this. Called by the destructor;
    // an owner calls it first thing in its own destructor.
    void Shutdown();

    // Window thread: hands the results that have arrived to the client.
    void DeliverResults();

    // ---- Counts (any thread) ----
    int32_t GetQueueCount() const;
    // Loaders in the pool: running, cancelled, or finished and not yet freed.
    int32_t GetLoaderCount() const;
    // Loads running (not yet ended, cancelled ones included).
    int32_t GetRunningCount() const;
    // The most loads that ever ran at once.
    int32_t GetMostRunning() const;
    // Results waiting for the window thread.
    int32_t GetResultCount() const;
    // Total loads started.
    int32_t GetStartedCount() const;

private:
    struct TLoader;
    enum TLoaderState : uint8_t { lsLoading, lsCancelled, lsFinished };

    // Starter thread: one dispatch pass; false when the starter should sleep.
    bool DispatchPass();
    // Worker thread: the end of a load (the loader's OnFinishWork).
    void ThreadFinish(TLoader* Loader);
    // Under FLock: takes the finished loaders out of the pool for the caller to free outside it.
    std::vector<std::unique_ptr<TLoader>> TakeFinished();
    void WakeStarter();
    // Under FLock: IsPending.
    bool PendingLocked(uint64_t Key) const;

    TPxThumbLoaderClient* FClient;
    // False once the pool is being freed: a delivery whose handler freed the pool stops at once.
    std::shared_ptr<bool> FAlive;
    std::unique_ptr<TPxStarter> FStarter;

    // Guards everything below. Never held while a client's callback or a loader's worker runs.
    mutable std::mutex FLock;
    int32_t FPoolSize = 5;
    TPxThumbStorage FStorage;
    std::vector<TPxThumbRequest> FQueue;
    std::vector<std::unique_ptr<TLoader>> FLoaders;
    std::vector<TPxThumbLoad> FResults;
    // Signalled whenever a load ends.
    std::condition_variable FLoadEnded;
    bool FShutDown = false;
    int32_t FRunning = 0;
    int32_t FMostRunning = 0;
    int32_t FStarted = 0;
};
