// Kelvor image library: the thumbnail view's loading side.
//
// TPxMViewLoader is what a TPxImageMView keeps for getting its pictures: the synchronous loader (the
// selected image, and every image while ThreadPoolSize is 0), the pool of background loaders with its
// starter (pxmview_loadpool.h), and what it needs to put the pool's results in the right place. It is
// the pool's client: it tells the pool which requests still show, wakes the window thread with the
// view's update message when results wait, and stores them there.
//
// Background results are keyed by the image record's Serial, so that a load that ends after images
// were inserted, deleted or moved lands on its own image (or nowhere, when that image is gone).
//
// A background load that fails stores nothing: the image is marked, and the next layout pass loads it
// on the window thread, where the failure takes the one path every failure takes (the placeholder or
// OnWrongImage, and with RemoveCorrupted the image leaves the list).
#pragma once

#include "imaging/views/pxmview_loadpool.h"

#include <memory>
#include <set>

class TPxImageMView;
class TPxImageIO;

class TPxMViewLoader : public TPxThumbLoaderClient {
public:
    explicit TPxMViewLoader(TPxImageMView* View);
    // Shuts the pool down first (cancels and joins every load and the starter).
    ~TPxMViewLoader() override;
    TPxMViewLoader(const TPxMViewLoader&) = delete;
    TPxMViewLoader& operator=(const TPxMViewLoader&) = delete;
    TPxImageMView* GetView() const { return FView; }
    TPxThumbLoaderPool& GetPool() { return *FPool; }
    // The view's synchronous loader.
    TPxImageIO* GetSyncLoader() { return FSyncLoader.get(); }

    // The storage rule the view's options give.
    TPxThumbStorage Storage() const;
    // Whether the last background load of the record failed; the mark goes with the answer.
    bool TakeFailed(uint64_t Serial);

    // ---- TPxThumbLoaderClient ----
    bool ThumbWanted(const TPxThumbRequest& Request) override;
    void ResultsWaiting() override;
    void ThumbLoaded(TPxThumbLoad& Load) override;

private:
    TPxImageMView* FView;
    std::unique_ptr<TPxImageIO> FSyncLoader;
    // Window thread: the records whose background load failed.
    std::set<uint64_t> FFailed;
    // Last: freed first, so that no load outlives what it reports to.
    std::unique_ptr<TPxThumbLoaderPool> FPool;
};
