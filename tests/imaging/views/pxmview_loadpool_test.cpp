// The thumbnail loader pool on its own: how many loads run at once, where and when results arrive,
// dropping and cancelling what is no longer wanted, clearing and shutting down in the middle of loads;
// and the storage rules (reduction to the cell, the loaders' JPEG scale, the missing-file picture).
#include "imaging/views/pxmview_loadpool.h"

#include "imaging/core/pxutils.h"
#include "tests/imaging/io/pxio_fixtures.h"
#include "tests/support/waitfor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <set>
#include <thread>

namespace pxmview_loadpool_test {

// A fake-codec file (see TFakeCodec) of W x H: 24-bit pixels of one grey, or 1-bit rows whose upper
// half is black and lower half white.
void WriteFakeFile(const std::string& Name, int32_t W, int32_t H, int Bits, uint8_t Grey = 0x80) {
    std::vector<uint8_t> b = {'F', 'A', 'K', 'E'};
    // Width and height go in as 32-bit values, lowest byte first, so a width of 40 becomes 28 00
    // 00 00. With the four letters before them and the two bytes after them the header is 14
    // bytes, and the pixel rows follow directly.
    for (int32_t v : {W, H})
        for (int k = 0; k < 4; ++k)
            b.push_back(uint8_t(uint32_t(v) >> (8 * k)));
    b.push_back(uint8_t(Bits));
    b.push_back(0);
    // A row is rounded up to whole bytes and gets no further padding: 40 pixels at 24 bits take
    // 120 bytes, 10 pixels at 1 bit take 2. The product is formed in 64 bits so that a large width
    // cannot overflow it.
    const size_t rowBytes = size_t((int64_t(W) * Bits + 7) / 8);
    for (int32_t y = 0; y < H; ++y)
        b.insert(b.end(), rowBytes, Bits == 1 ? (y < H / 2 ? 0x00 : 0xFF) : Grey);
    WriteAll(Name, b);
}

// Records what the pool hands over and where.
class TRecordingClient : public TPxThumbLoaderClient {
public:
    // Keeps everything by default; a test replaces it to make Purge treat some requests as out of
    // date.
    std::function<bool(const TPxThumbRequest&)> Wanted = [](const TPxThumbRequest&) { return true; };
    std::function<void(TPxThumbLoad&)> OnLoaded;
    std::vector<TPxThumbLoad> Loads;
    // A plain bool is enough while ThumbLoaded runs on the window thread, which is what it checks;
    // the two counters below are atomic because the workers raise them.
    bool AllOnMainThread = true;
    std::atomic<int> Waiting{0};
    std::atomic<int> WaitingOnMainThread{0};

    bool ThumbWanted(const TPxThumbRequest& R) override { return Wanted(R); }
    // Runs on a worker, so it touches nothing but atomics. The counters are raised before the
    // notify, so a waiter that wakes and tests them sees the new values.
    void ResultsWaiting() override {
        if (Thread::IsMainThread()) ++WaitingOnMainThread;
        ++Waiting;
        TestWait::Notify();
    }
    void ThumbLoaded(TPxThumbLoad& L) override {
        AllOnMainThread = AllOnMainThread && Thread::IsMainThread();
        // The handler sees the load before it is moved into Loads. It may even delete the pool:
        // what follows uses just the client and L, and the load is still recorded.
        if (OnLoaded) OnLoaded(L);
        Loads.push_back(std::move(L));
    }
    int Count(bool Cancelled) const {
        return int(std::count_if(Loads.begin(), Loads.end(),
                                 [&](const TPxThumbLoad& L) { return L.Cancelled == Cancelled; }));
    }
};

// Waits, taking over the results that have arrived as the window thread does, until Done holds.
bool RunUntil(TPxThumbLoaderPool& Pool, const std::function<bool()>& Done) {
    // Delivery has to happen inside the wait: results stay in the pool until DeliverResults hands
    // them over on the calling thread, so a wait on Client.Loads without it would run into its
    // limit.
    return TestWait::Until(Done, TestWait::DefaultLimit, [&] { Pool.DeliverResults(); });
}

// Gives each test 200 small files, a fake codec in charge of ioTGA and a recording client. Each
// test creates its pool in its own body, so the pool normally goes before the client and codec it
// uses. Scope is declared after Codec and is therefore destroyed before it.
class PxThumbPool : public ::testing::Test {
protected:
    void SetUp() override {
        // Widths run from 40 to 46, so a test can work out from a request's number which size must
        // come back and notice a mixed-up picture.
        for (int i = 0; i < Files; ++i)
            WriteFakeFile(Name(i), 40 + i % 7, 30, 24);
    }
    std::string Name(int I) const { return Dir.File("f" + std::to_string(I) + ".tga"); }
    TPxThumbRequest Request(int I) const {
        TPxThumbRequest r;
        // The key differs from the index on purpose: code that took one for the other would miss
        // in IsPending.
        r.Key = uint64_t(1000 + I);
        r.Index = I;
        r.FileName = Name(I);
        r.Background = TColor(0x123456);
        return r;
    }
    static constexpr int Files = 200;
    TScratchFolder Dir;
    TFakeCodec Codec;
    TFakeCodecScope Scope{Codec, {ioTGA}};
    TRecordingClient Client;
};

// Holding the codec freezes the pool at its limit, so the running and queued counts can be checked
// without a race; then the loads are released and every result is compared with the file it came
// from.
TEST_F(PxThumbPool, TwoHundredRequestsNeverRunMoreLoadsThanThePoolSizeAndEveryOneArrives) {
    TPxThumbLoaderPool pool(&Client);
    EXPECT_EQ(pool.GetPoolSize(), 5);
    TPxThumbStorage s;
    s.StoreType = pxtThumb;
    pool.SetStorage(s);
    // Must come before the first Enqueue, or early loads could finish and the counts below would
    // vary from run to run.
    Codec.Hold();
    for (int i = 0; i < Files; ++i)
        pool.Enqueue(Request(i));
    // Asking again for what is pending queues nothing twice.
    pool.Enqueue(Request(0));
    // The last request is still queued here, as five held loads occupy the pool. If repeats were
    // queued, the count below would exceed 200 - 5 = 195.
    pool.Enqueue(Request(Files - 1));
    ASSERT_TRUE(TestWait::Until([&] { return Codec.Entered.load() == 5; }));
    EXPECT_EQ(pool.GetRunningCount(), 5);
    EXPECT_EQ(pool.GetQueueCount(), Files - 5);
    EXPECT_TRUE(pool.IsPending(1000));
    EXPECT_TRUE(pool.IsPending(1000 + Files - 1));
    EXPECT_FALSE(pool.IsPending(1000 + Files));
    // Let them through a few at a time: the pool refills as loads end, never beyond five.
    for (int passed = 0; passed < Files; passed += 25)
        Codec.Pass(25);
    Codec.Open();
    ASSERT_TRUE(RunUntil(pool, [&] { return int(Client.Loads.size()) == Files; }));
    // The limit is measured twice, by the codec from the readers inside it and by the pool from
    // its own books, so a bookkeeping error in the pool cannot hide an extra load.
    EXPECT_EQ(Codec.MostRunning.load(), 5);
    EXPECT_EQ(pool.GetMostRunning(), 5);
    EXPECT_EQ(pool.GetStartedCount(), Files);
    EXPECT_TRUE(Client.AllOnMainThread) << "results are handed to the window thread";
    EXPECT_GE(Client.Waiting.load(), 1);
    EXPECT_EQ(Client.WaitingOnMainThread.load(), 0) << "the workers tell that results wait";
    // A set swallows repeats: 200 loads with 200 different keys mean that each request arrived
    // exactly once.
    std::set<uint64_t> keys;
    for (const TPxThumbLoad& l : Client.Loads) {
        keys.insert(l.Request.Key);
        EXPECT_FALSE(l.Cancelled);
        EXPECT_FALSE(l.Failed);
        ASSERT_NE(l.Picture, nullptr);
        // Reduced on the worker: the fitted size of the cell.
        const int32_t w = 40 + int32_t(l.Request.Key - 1000) % 7;
        EXPECT_EQ(l.Picture->GetWidth(), 100);
        // The width is the longer side and fills the 100-pixel cell; the height is cut down to a
        // whole number. A 40 x 30 file gives 30 * 2.5 = 75, a 46 x 30 file 65.2, so 65.
        EXPECT_EQ(l.Picture->GetHeight(), int32_t(30 * (100.0 / w)));
        EXPECT_EQ(l.OriginalWidth, w);
        EXPECT_EQ(l.OriginalHeight, 30);
        ASSERT_NE(l.Params, nullptr);
        EXPECT_EQ(l.Params->FileType, ioTGA);
        EXPECT_EQ(l.Background, TColor(0x123456));
    }
    EXPECT_EQ(int(keys.size()), Files);
    EXPECT_EQ(pool.GetQueueCount(), 0);
    EXPECT_EQ(pool.GetRunningCount(), 0);
}

TEST_F(PxThumbPool, ALoadWhoseResultWaitsForTheWindowThreadIsNotStartedAgain) {
    TPxThumbLoaderPool pool(&Client);
    pool.Enqueue(Request(0));
    // Waits with TestWait::Until and not RunUntil, since RunUntil would deliver the result and end
    // the state under test.
    ASSERT_TRUE(TestWait::Until([&] { return pool.GetResultCount() == 1; }));
    // The view has no picture yet and asks again before it takes the result over.
    EXPECT_TRUE(pool.IsPending(1000));
    pool.Enqueue(Request(0));
    EXPECT_EQ(pool.GetQueueCount(), 0);
    ASSERT_TRUE(RunUntil(pool, [&] { return Client.Loads.size() == 1; }));
    EXPECT_FALSE(pool.IsPending(1000));
    // The queue count alone could miss a second load that a worker had already picked up; one read
    // in the codec rules that out.
    EXPECT_EQ(Codec.Reads.load(), 1);
}

TEST_F(PxThumbPool, PurgeDropsQueuedRequestsAndCancelsRunningLoadsThatAreNoLongerWanted) {
    TPxThumbLoaderPool pool(&Client);
    // With two places, images 0 and 1 are running and 2 to 5 are queued when Purge is called, so
    // it meets wanted and unwanted requests in both states.
    pool.SetPoolSize(2);
    Codec.Hold();
    for (int i = 0; i < 6; ++i)
        pool.Enqueue(Request(i));
    ASSERT_TRUE(TestWait::Until([&] { return Codec.Entered.load() == 2; }));
    // The view moved on: only images 1 and 5 are still shown.
    Client.Wanted = [](const TPxThumbRequest& R) { return R.Index == 1 || R.Index == 5; };
    pool.Purge();
    EXPECT_EQ(pool.GetQueueCount(), 1) << "queued 2, 3 and 4 left the queue";
    // The worker of image 0 is still held in the codec, yet its key no longer counts as pending.
    EXPECT_FALSE(pool.IsPending(1000)) << "the load of image 0 is cancelled";
    EXPECT_TRUE(pool.IsPending(1001));
    Codec.Open();
    // Three come back: image 0 marked as cancelled, image 1 which ran on, and image 5 from the
    // queue.
    ASSERT_TRUE(RunUntil(pool, [&] { return Client.Loads.size() == 3; }));
    // The pointers stay valid because nothing is delivered, and so nothing is added to Loads,
    // after this point.
    std::map<int32_t, const TPxThumbLoad*> by;
    for (const TPxThumbLoad& l : Client.Loads)
        by[l.Request.Index] = &l;
    ASSERT_EQ(by.size(), 3u);
    ASSERT_TRUE(by.count(0) && by.count(1) && by.count(5));
    EXPECT_TRUE(by[0]->Cancelled) << "a cancelled load comes back marked, so that nothing is stored";
    EXPECT_FALSE(by[1]->Cancelled);
    EXPECT_FALSE(by[5]->Cancelled);
    // Image 0 counts among the reads, as it had entered the codec before it was cancelled.
    EXPECT_EQ(Codec.Reads.load(), 3) << "the dropped requests were never loaded";
}

TEST_F(PxThumbPool, ClearCancelsEveryLoadAndWaitsForItsWorker) {
    TPxThumbLoaderPool pool(&Client);
    Codec.Hold();
    for (int i = 0; i < 20; ++i)
        pool.Enqueue(Request(i));
    ASSERT_TRUE(TestWait::Until([&] { return Codec.Entered.load() == 5; }));
    // The clear blocks this thread until the workers end, and they are held in the codec, so
    // another thread must open it. The queue going from 15 to 0 is the sign that the clear is
    // under way.
    std::thread opener([&] {
        // The held readers are let go only once the clear has begun waiting for them.
        TestWait::Until([&] { return pool.GetQueueCount() == 0; });
        Codec.Open();
    });
    pool.ClearThreadsAndRequests();
    opener.join();
    EXPECT_EQ(pool.GetRunningCount(), 0);
    EXPECT_EQ(pool.GetQueueCount(), 0);
    EXPECT_EQ(pool.GetLoaderCount(), 0) << "the ended loaders are freed";
    // The five running loads are still handed over after the clear, marked as cancelled; the 15
    // queued requests yield no result at all.
    ASSERT_TRUE(RunUntil(pool, [&] { return Client.Loads.size() == 5; }));
    EXPECT_EQ(Client.Count(true), 5);
    // The pool works on after a clear.
    pool.Enqueue(Request(30));
    ASSERT_TRUE(RunUntil(pool, [&] { return Client.Loads.size() == 6; }));
    EXPECT_FALSE(Client.Loads.back().Cancelled);
}

TEST_F(PxThumbPool, ShuttingDownInTheMiddleOfLoadsJoinsEverythingAndDeliversNothingMore) {
    // Held by pointer so that the test can destroy the pool itself and then look at the codec.
    auto pool = std::make_unique<TPxThumbLoaderPool>(&Client);
    Codec.Hold();
    for (int i = 0; i < 12; ++i)
        pool->Enqueue(Request(i));
    ASSERT_TRUE(TestWait::Until([&] { return Codec.Entered.load() == 5; }));
    // Two loads end and wait for the window thread, which has not taken them yet.
    Codec.Pass(2);
    // Checked without delivering, so that two finished results are sitting in the pool when
    // Shutdown begins. Unlike a clear, the shutdown discards them.
    ASSERT_TRUE(TestWait::Until([&] { return pool->GetResultCount() == 2; }));
    std::thread opener([&] {
        TestWait::Until([&] { return pool->GetQueueCount() == 0; });
        Codec.Open();
    });
    pool->Shutdown();
    opener.join();
    EXPECT_EQ(pool->GetRunningCount(), 0);
    EXPECT_EQ(pool->GetLoaderCount(), 0);
    EXPECT_EQ(pool->GetResultCount(), 0);
    pool->Enqueue(Request(40));
    EXPECT_EQ(pool->GetQueueCount(), 0) << "a shut pool takes no requests";
    // Nothing that arrived before the shutdown reaches the client afterwards.
    pool->DeliverResults();
    EXPECT_TRUE(Client.Loads.empty());
    pool.reset();
    // With the pool gone, no worker may still be inside a reader.
    EXPECT_EQ(Codec.Running.load(), 0);
}

TEST_F(PxThumbPool, TheClientIsCalledOutsideThePoolsLock) {
    TPxThumbLoaderPool pool(&Client);
    std::atomic<bool> otherThreadGotIn{false};
    Client.OnLoaded = [&](TPxThumbLoad&) {
        // Another thread asks the pool while the handler runs: it would wait for ever if the handler
        // were called with the pool locked.
        std::thread t([&] {
            pool.GetQueueCount();
            pool.IsPending(7);
            otherThreadGotIn = true;
        });
        t.join();
    };
    // The same probe from the other callback: were the pool locked while asking, GetLoaderCount
    // would block and the join would not return.
    Client.Wanted = [&](const TPxThumbRequest&) {
        std::thread t([&] { pool.GetLoaderCount(); });
        t.join();
        return true;
    };
    pool.Enqueue(Request(0));
    ASSERT_TRUE(RunUntil(pool, [&] { return Client.Loads.size() == 1; }));
    pool.Purge();
    EXPECT_TRUE(otherThreadGotIn.load());
}

TEST_F(PxThumbPool, AHandlerThatFreesThePoolStopsTheDelivery) {
    auto* pool = new TPxThumbLoaderPool(&Client);
    Codec.Hold();
    for (int i = 0; i < 3; ++i)
        pool->Enqueue(Request(i));
    ASSERT_TRUE(TestWait::Until([&] { return Codec.Entered.load() == 3; }));
    Codec.Open();
    // All three results must be waiting, so that the single DeliverResults below has two more to
    // hand over after the handler has deleted the pool.
    ASSERT_TRUE(TestWait::Until([&] { return pool->GetResultCount() == 3; }));
    Client.OnLoaded = [&](TPxThumbLoad&) {
        delete pool;
        pool = nullptr;
    };
    pool->DeliverResults();
    // One load is recorded, because ThumbLoaded finishes its own work after the handler; the loop
    // in the pool must stop without touching its members again.
    EXPECT_EQ(Client.Loads.size(), 1u);
    EXPECT_EQ(pool, nullptr);
}

TEST_F(PxThumbPool, AFileThatCannotBeReadComesBackFailedAndAnUnknownFormatToo) {
    TPxThumbLoaderPool pool(&Client);
    TPxThumbRequest missing = Request(0);
    missing.FileName = Dir.File("missing.tga");
    TPxThumbRequest unknown = Request(1);
    // The contents are a well-formed fake file, so it is the extension that makes this load fail.
    WriteFakeFile(Dir.File("odd.xyz"), 4, 4, 24);
    unknown.FileName = Dir.File("odd.xyz");
    pool.Enqueue(missing);
    pool.Enqueue(unknown);
    ASSERT_TRUE(RunUntil(pool, [&] { return Client.Loads.size() == 2; }));
    for (const TPxThumbLoad& l : Client.Loads) {
        EXPECT_TRUE(l.Failed) << l.Request.FileName;
        EXPECT_FALSE(l.Cancelled);
    }
}

// ---- Storage rules ----

TEST(PxThumbStorage, FittedSizesFollowTheStoreTypeAndTheEnlargingSwitch) {
    TPxThumbStorage normal;
    TPxThumbStorage thumb;
    thumb.StoreType = pxtThumb;
    TPxThumbStorage noMinor = thumb;
    noMinor.EnableResamplingOnMinor = false;
    TPxThumbStorage wide = thumb;
    wide.ThumbWidth = 160;
    wide.ThumbHeight = 90;
    struct TCase {
        const TPxThumbStorage* S;
        int32_t W, H;
        Pximagemview::TPxThumbSize Expected;
    };
    // The smaller of the two scales applies and fractions are dropped: 1728 x 2200 gives 1728 *
    // 100 / 2200 = 78.5, so 78 x 100. A side does not fall below 1 (10000 x 1), an empty size
    // yields the whole cell, and without enlarging 16 x 16 stays as it is. In the 160 x 90 cell,
    // 320 x 90 is halved to 160 x 45.
    const TCase cases[] = {
        {&normal, 1810, 1000, {1810, 1000}}, {&thumb, 1810, 1000, {100, 55}}, {&thumb, 16, 16, {100, 100}},
        {&noMinor, 16, 16, {16, 16}},        {&noMinor, 400, 16, {100, 4}},   {&thumb, 1728, 2200, {78, 100}},
        {&thumb, 10000, 1, {100, 1}},        {&thumb, 0, 5, {100, 100}},      {&wide, 320, 90, {160, 45}},
        {&wide, 90, 180, {45, 90}},
    };
    for (const TCase& c : cases) {
        const Pximagemview::TPxThumbSize e = c.Expected;
        EXPECT_EQ(Pximagemview::ThumbSizeFor(c.W, c.H, *c.S), e) << c.W << " x " << c.H;
    }
}

TEST(PxThumbStorage, AFaxPageIsStoredAsFittedGreyAndASmallPictureEnlarged) {
    TPxThumbStorage thumb;
    thumb.StoreType = pxtThumb;
    // A 1-bit page, upper half black, lower half white.
    TPxBitmap page;
    page.Allocate(1728, 2200, px1g);
    // The corners are inclusive: rows 1100 to 2199 are the lower 1100 of 2200.
    page.FillRect(0, 1100, 1727, 2199, 1);
    auto t = Pximagemview::ReduceToThumb(&page, thumb);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetWidth(), 78);
    EXPECT_EQ(t->GetHeight(), 100);
    EXPECT_EQ(t->GetPixelFormat(), px24RGB);
    for (int32_t y = 0; y < 100; ++y)
        for (int32_t x = 0; x < 78; ++x) {
            const TRGB p = t->GetPixels_ie24RGB(x, y);
            ASSERT_TRUE(p.r == p.g && p.g == p.b) << "grey at " << x << "," << y;
            // Each thumbnail row covers 22 page rows, so the edge at row 1100 falls at thumbnail
            // row 50. Rows 49 and 50 may mix black and white and are checked just for being grey.
            if (y < 49) {
                ASSERT_EQ(p.r, 0) << x << "," << y;
            }
            if (y > 50) {
                ASSERT_EQ(p.r, 255) << x << "," << y;
            }
        }

    TPxBitmap small;
    small.Allocate(16, 16, px24RGB);
    small.Fill(int32_t(TColor(0x00FF00)));
    auto big = Pximagemview::ReduceToThumb(&small, thumb);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->GetWidth(), 100);
    EXPECT_EQ(big->GetHeight(), 100);
    EXPECT_EQ(big->GetPixels_ie24RGB(50, 50), (TRGB{0, 0xFF, 0}));

    // Unchanged pictures are not copied: no reduction under pxtNormal, nor at the fitted size already.
    TPxThumbStorage normal;
    // A null result tells the caller to go on using the source bitmap.
    EXPECT_EQ(Pximagemview::ReduceToThumb(&page, normal), nullptr);
    TPxBitmap fitted;
    fitted.Allocate(100, 40, px24RGB);
    EXPECT_EQ(Pximagemview::ReduceToThumb(&fitted, thumb), nullptr);
}

TEST(PxThumbStorage, LoadersDecodeJpegReducedUnderThumbnailsAndReportTheFullSize) {
    TScratchFolder dir;
    const std::string name = dir.File("photo.jpg");
    {
        TPxImageIO w(nullptr);
        w.GetPxBitmap()->Allocate(1810, 1000, px24RGB);
        w.GetPxBitmap()->Fill(int32_t(TColor(0x4080C0)));
        w.SaveToFileJpeg(name);
        ASSERT_FALSE(w.GetAborting());
    }
    TPxThumbStorage thumb;
    thumb.StoreType = pxtThumb;
    TPxBitmap target;
    TPxImageIO io(nullptr);
    Pximagemview::PrepareThumbLoader(&io, &target, TColor(0x010203), thumb);
    EXPECT_EQ(io.GetBackground(), TColor(0x010203));
    io.LoadFromFile(name);
    ASSERT_FALSE(io.GetAborting());
    // The largest reduction that still covers 100 x 100 is 1/8.
    EXPECT_EQ(target.GetWidth(), (1810 + 7) / 8);
    // The JPEG scale rounds up: 1810 / 8 = 226.25 gives 227, and 1000 / 8 is exactly 125, still no
    // smaller than the cell.
    EXPECT_EQ(target.GetHeight(), 1000 / 8);
    // The bitmap is only 227 x 125 here, so the full size has to come from the loader's
    // parameters.
    EXPECT_EQ(Pximagemview::LoadedSourceSize(*io.GetParams()), (Pximagemview::TPxThumbSize{1810, 1000}));

    // Under the default storage the same file must be decoded at full size, with no JPEG
    // reduction.
    TPxThumbStorage normal;
    TPxImageIO full(nullptr);
    TPxBitmap whole;
    Pximagemview::PrepareThumbLoader(&full, &whole, 0, normal);
    full.LoadFromFile(name);
    EXPECT_EQ(whole.GetWidth(), 1810);
    EXPECT_EQ(whole.GetHeight(), 1000);
}

} // namespace pxmview_loadpool_test
